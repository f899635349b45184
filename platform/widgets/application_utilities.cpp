#include "platform/widgets/application_utilities.h"

#include "platform/settings_library/pivotlib.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QString>

#include <algorithm>
#include <iterator>

std::function<void()> Global_HelpProc;

bool CallGlobalHelpProc()
{
    if (!Global_HelpProc)
        return false;
    Global_HelpProc();
    return true;
}

void SetAppFontNameAndSize()
{
    TTextsett_rec32 settings{};
    GetTextSettings(&settings);
    const auto &field = settings.lang.font.name;
    // The name is zero-terminated inside its field, never beyond it.
    const auto *end = std::find(std::begin(field), std::end(field), u'\0');
    const QString name =
        QString::fromUtf16(std::begin(field), static_cast<qsizetype>(end - std::begin(field)))
            .trimmed();
    if (name.isEmpty() || !QFontDatabase::hasFamily(name))
        return;
    QFont font = QApplication::font();
    font.setFamily(name);
    const int size = settings.lang.font.size;
    if (size >= 6 && size <= 36)
        font.setPointSize(size);
    if (font != QApplication::font())
        QApplication::setFont(font);
}
