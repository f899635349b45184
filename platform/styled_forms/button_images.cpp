/*
 * Resolves an image index to an icon through a fixed table and a chain of fallbacks. Each table
 * row names a theme icon, a style pixmap and possibly a drawing function, and a lookup tries them
 * in that order until one gives a usable icon. The setter for buttons goes through the same lookup
 * and keeps no state between calls.
 */
#include "platform/styled_forms/button_images.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyle>

namespace lx {
namespace {

// A magnifying glass, for searching, where neither theme nor style offers one.
QIcon drawnFindImage()
{
    QPixmap pixmap(16, 16);
    // A new pixmap has undefined contents, so it is cleared before anything is drawn.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(40, 40, 40), 1.6));
    painter.drawEllipse(QRectF(2, 2, 8, 8));
    painter.setPen(QPen(QColor(40, 40, 40), 2.4, Qt::SolidLine, Qt::RoundCap));
    // The lens has centre (6, 6) and radius 4, so its rim crosses the diagonal near (8.8, 8.8);
    // the handle starts just beyond, and its round cap closes the gap.
    painter.drawLine(QPointF(9.5, 9.5), QPointF(14, 14));
    return QIcon(pixmap);
}

// A pencil, for editing a file, where neither theme nor style offers one.
QIcon drawnEditImage()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath body;
    body.moveTo(3, 11);
    body.lineTo(11, 3);
    body.lineTo(13, 5);
    body.lineTo(5, 13);
    body.closeSubpath();
    // Filled first, so that the outline and the tip drawn next stay on top.
    painter.fillPath(body, QColor(230, 180, 60));
    painter.setPen(QPen(QColor(40, 40, 40), 1));
    painter.drawPath(body);
    painter.drawLine(QPointF(3, 11), QPointF(2, 14));
    painter.drawLine(QPointF(2, 14), QPointF(5, 13));
    return QIcon(pixmap);
}

struct ImageSource
{
    int index;
    const char *themeName;
    QStyle::StandardPixmap standard; // QStyle::SP_CustomBase: none
    QIcon (*drawn)();
};

constexpr ImageSource kImages[] = {
    {kImageAnalyse, "media-playback-start", QStyle::SP_MediaPlay, nullptr},
    {kImageCopy, "edit-copy", QStyle::SP_FileIcon, nullptr},
    {kImageEdit, "document-edit", QStyle::SP_CustomBase, drawnEditImage},
    {kImageResults, "x-office-document", QStyle::SP_FileDialogContentsView, nullptr},
    {kImageOK, "dialog-ok", QStyle::SP_DialogOkButton, nullptr},
    {kImageHelp, "help-contents", QStyle::SP_DialogHelpButton, nullptr},
    {kImageStop, "process-stop", QStyle::SP_BrowserStop, nullptr},
    {kImageFind, "edit-find", QStyle::SP_CustomBase, drawnFindImage},
};

} // namespace

QIcon SharedButtonImage(int index)
{
    for (const ImageSource &source : kImages) {
        if (source.index != index)
            continue;
        QIcon icon = QIcon::fromTheme(QString::fromLatin1(source.themeName));
        if (!icon.isNull())
            return icon;
        // SP_CustomBase marks a row without a style pixmap: kImageFind (170) goes from "edit-find"
        // straight to drawnFindImage.
        if (source.standard != QStyle::SP_CustomBase && qApp != nullptr)
            icon = QApplication::style()->standardIcon(source.standard);
        if (!icon.isNull())
            return icon;
        return source.drawn != nullptr ? source.drawn() : icon;
    }
    return {};
}

void SetButtonImage(QAbstractButton *button, int index)
{
    const QIcon icon = SharedButtonImage(index);
    // An unknown index leaves the button's present icon in place.
    if (!icon.isNull())
        button->setIcon(icon);
}

} // namespace lx
