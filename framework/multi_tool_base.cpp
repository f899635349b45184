/*
 * Holds what a tool keeps outside its forms: the closing flag, the help file name, the style names
 * and the widget-layer hooks. RestyleOnActivation reapplies the current style through the hooks
 * until LogToolClosing sets the closing flag; from then on it returns at once.
 * SetUpToolFromSettings applies the settings in one pass: help file, logging, user folder and menu
 * shortcuts. InitStyleNames has to run before StyleNames can give a name.
 */
#include "framework/multi_tool_base.h"

#include "framework/lantro_minimal.h"
#include "platform/resources/resources.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/system/logging.h"
#include "platform/system/tools.h"

#include <QTime>

namespace {
bool g_closing = false;
QString g_helpFile;
QStringList g_styleNames;
} // namespace

namespace lx {
FrameworkHooks &frameworkHooks()
{
    // Built on first use, so forms can install their hooks at any time. A hook that is not
    // installed is an empty std::function, which throws when called, hence the test before each
    // call below.
    static FrameworkHooks hooks;
    return hooks;
}

const QStringList &StyleNames()
{
    return g_styleNames;
}

void InitStyleNames()
{
    // The position is the style number, so style 2 is the Olive entry; reordering the list would
    // give styles the wrong names.
    static const char16_t *const ids[] = {
        u"_LX_TMSStyleBlue",
        u"_LX_TMSStylePink",
        u"_LX_TMSStyleOlive",
        u"_LX_TMSStyleVeryLightBlue",
        u"_LX_TMSStyleLightBlue",
        u"_LX_TMSStyleBlueAndGrey",
        u"_LX_TMSStyleBlueAndYellow",
        u"_LX_TMSStyleSilverAndYellow",
        u"_LX_TMSStyleDarkGreyAndYellow",
        u"_LX_TMSStyleMidGreyAndYellow",
        u"_LX_TMSStyleLightGreyAndYellow",
        u"_LX_TMSStyleGreyAndGreen",
        u"_LX_TMSStyleGrey",
    };
    g_styleNames.clear();
    for (const char16_t *id : ids)
        g_styleNames << Res(QStringView(id));
}

void FinaliseStyleNames()
{
    g_styleNames.clear();
}

void FinaliseMultiToolBase()
{
    if (global_keeping_log)
        AddToLogFile(QStringLiteral("quit multi_tool_base, "), false);
}

void ResetClosingFlagForTests()
{
    g_closing = false;
}
} // namespace lx

void RestyleOnActivation(QObject *, bool hasMainMenu,
                         const std::function<void(std::int32_t)> &notify)
{
    if (g_closing)
        return;
    SetUpLoggingFromSettings();
    if (global_keeping_log)
        AddToLogFile(QTime::currentTime().toString() + QStringLiteral(": activating main form"));
    auto &hooks = lx::frameworkHooks();
    if (hooks.restyleAllGrids)
        hooks.restyleAllGrids(Global_TMSStyle);
    if (notify)
        notify(-1);
    // The styler is asked first so that activating the form again under an unchanged style does
    // not restyle the menu each time.
    if (hasMainMenu && hooks.menuStylerHasStyle && !hooks.menuStylerHasStyle(Global_TMSStyle)) {
        if (global_keeping_log) {
            // A style number beyond the list, as when the names are not loaded, is logged with an
            // empty name.
            const QString name = Global_TMSStyle < lx::StyleNames().size()
                                     ? lx::StyleNames().at(Global_TMSStyle)
                                     : QString();
            AddToLogFile(QTime::currentTime().toString() + QStringLiteral(" : menu style to ") +
                         name);
        }
        if (hooks.restyleMenuAndApp)
            hooks.restyleMenuAndApp();
    }
}

void LogToolClosing()
{
    // Set whether or not a log is kept, because RestyleOnActivation depends on it.
    g_closing = true;
    if (global_keeping_log)
        AddToLogFile(QString(10, QLatin1Char('*')) + QLatin1Char(' ') +
                     lx::FormatRes(u"_LXClosingATool", {Tool_Name(current_tool_var)}));
}

bool ToolIsClosing()
{
    return g_closing;
}

void SetHelpFileFromSettings()
{
    // The copy lets ApplicationHelpFile answer even when no hook is installed.
    g_helpFile = GetHelpfilename();
    if (lx::frameworkHooks().setApplicationHelpFile)
        lx::frameworkHooks().setApplicationHelpFile(g_helpFile);
}

QString ApplicationHelpFile()
{
    return g_helpFile;
}

void SetUpToolFromSettings()
{
    SetHelpFileFromSettings();
    SetUpLoggingFromSettings();
    RegisterToolWindow();
    Global_user_ReadWrite_folder = GetUserReadWriteFolder();
    if (lx::frameworkHooks().updateAllMenuShortcuts)
        lx::frameworkHooks().updateAllMenuShortcuts();
}
