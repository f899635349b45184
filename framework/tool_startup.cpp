/*
 * Registers the framework's start and end steps through InitUnit, pairing under a unit name what
 * runs at start-up with what runs at shut-down. Because the ends run in reverse,
 * exception_handling_unit, registered first, writes its line of asterisks after the other units
 * here have ended. The steps share globals such as current_tool_var, global_own_HWnd and
 * my_temp_path, so their order matters.
 */
#include "framework/tool_startup.h"

#include "framework/batch_procs.h"
#include "framework/html_utils.h"
#include "framework/lantro_minimal.h"
#include "framework/lantro_minimal_progress.h"
#include "framework/multi_tool_base.h"
#include "platform/resources/resources.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/system/logging.h"
#include "platform/system/paths.h"
#include "platform/system/tools.h"
#include "platform/system/units.h"

namespace lx {
namespace {
void logIfKeeping(const QString &line, bool flush)
{
    if (global_keeping_log)
        AddToLogFile(line, flush);
}

void unsetMainWindowAtQuit()
{
    logIfKeeping(Format(QStringLiteral("unset %s main window and quit lantro_minimal"),
                        {GetShortToolFilename(current_tool_var)}),
                 false);
    // The controller skips UnSetWnd, but both globals are cleared whatever the tool, so a second
    // call would unset nothing.
    if (global_own_HWnd != 0 && current_tool_var != lxtool::controller)
        UnSetWnd(current_tool_var, global_own_HWnd);
    global_own_HWnd = 0;
    global_bug_rec = TBugRec{};
}
} // namespace

void InitialiseFrameworkUnits(tool_type tool)
{
    InitUnit("exception_handling_unit", {}, [] {
        logIfKeeping(QStringLiteral("quitting exception_handling_unit\r\n") +
                         QString(50, QLatin1Char('*')),
                     true);
    });
    InitUnit("batch_procs", InitBatchProcs, FinaliseBatchProcs);
    InitUnit(
        "TEXTBUF8",
        [tool] {
            SetCurrentTool(tool);
            SetupPivotlibSharing();
            // Defaults are set here only for the controller, and then only while GetShellWnd gives
            // 0.
            if (current_tool_var == lxtool::controller && GetShellWnd() == 0)
                SetAllDefaults();
            SetLogFilename(GetLogFilename());
        },
        [] { logIfKeeping(QStringLiteral("quit TEXTBUF8"), true); });
    InitUnit(
        "lantro_minimal", [] { global_own_HWnd = 0; }, unsetMainWindowAtQuit);
    InitUnit("lantro_minimal_progress", InitProgressUnit, FinaliseProgressUnit);
    InitUnit(
        "my_TagSwapLists",
        [] {
            // An empty directory keeps the temporary path empty; adding the slash regardless would
            // make it "/", the root.
            const QString dir = SuiteRuntimeDir();
            my_temp_path = dir.isEmpty() ? QString() : dir + QLatin1Char('/');
        },
        [] { logIfKeeping(QStringLiteral("quit myTagSwapLists, "), false); });
    InitUnit("chosenfilesBaseU", {},
             [] { logIfKeeping(QStringLiteral("quit chosenfilesBaseU, "), false); });
    InitHtmlUtilsUnit();
    InitUnit("multi_tool_base", InitStyleNames, [] {
        FinaliseMultiToolBase();
        FinaliseStyleNames();
    });
}

} // namespace lx
