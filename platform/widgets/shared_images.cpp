/*
 * Maps an index of the shared image list to an icon from the application's style, or to a null
 * icon for other indices.
 */
#include "platform/widgets/shared_images.h"

#include <QApplication>
#include <QStyle>

namespace lx {

QIcon SharedImage(int index)
{
    QStyle *style = QApplication::style();
    if (!style)
        return {};
    switch (index) {
    case kImageOK:
        return style->standardIcon(QStyle::SP_DialogOkButton);
    case kImageHelp:
        return style->standardIcon(QStyle::SP_DialogHelpButton);
    case kImageEdit:
        // The style's icon is the fallback when the theme lacks this name.
        return QIcon::fromTheme(QStringLiteral("document-edit"),
                                style->standardIcon(QStyle::SP_FileDialogDetailedView));
    default:
        return {};
    }
}

} // namespace lx
