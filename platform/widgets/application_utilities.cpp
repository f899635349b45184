#include "platform/widgets/application_utilities.h"

#include "platform/settings_library/pivotlib.h"
#include "platform/text/fixed_field_text.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QString>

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
    const QString name = lx::fixedFieldText(settings.lang.font.name).trimmed();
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
