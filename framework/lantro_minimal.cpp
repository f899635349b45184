/*
 * Connects a tool with the rest of the suite: it sets up logging, records the current activity for
 * bug reports, posts window messages and starts other tools. Messages to the controller and to the
 * tool's own window share one form, a code packed with the tool number plus the window handle. The
 * posting functions rely on global_own_HWnd and current_tool_var, so these must be set beforehand.
 * StartATool launches a detached program and then polls until it is ready or the time runs out.
 */
#include "framework/lantro_minimal.h"

#include "platform/dialogs/dialogs.h"
#include "platform/resources/resources.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/system/logging.h"
#include "platform/system/native_names.h"
#include "platform/system/tools.h"
#include "platform/windows_services/windows_services.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <QUrl>

TBugRec global_bug_rec;

namespace {
// Cleared by StartATool after a start; a started tool would set it when it reports back.
bool g_startedToolReported = false;
int g_startWaitMs = 30000;
// The suite's start mark appended to a started tool's parameters.
const QString kStartMark = QStringLiteral("4711");

constexpr std::uint32_t kAnnounce = lx::WM_USER + 228;
constexpr std::uint32_t kToolMessage = lx::WM_USER + 1;

// The code takes the low 16 bits and the tool number the high 16: code 4601 (0x11F9) from tool 3
// gives 0x000311F9.
std::uint32_t packCode(std::uint16_t code)
{
    return static_cast<std::uint32_t>(code) | (static_cast<std::uint32_t>(current_tool_var) << 16);
}

// The help web pages: under the instructions folder, so help works without a network.
QString lantrovexHelpURL()
{
    return QUrl::fromLocalFile(GetInstructionsFolder() + QStringLiteral("/help/")).toString();
}
} // namespace

bool ListKindWanted(tool_type tool, std::uint8_t listKind)
{
    switch (listKind) {
    case 0:
        // The switch is held in the second lowest byte of the settings value, so 0x100 means on
        // and 0xFF alone means off. The stop list below uses the top byte instead.
        return ((GetLemmaListSettings(tool) >> 8) & 0xFF) != 0;
    case 1: {
        TMatchListSettings108 rec{};
        GetMatchListSettings(tool, &rec);
        return rec.match_list_on != 0;
    }
    case 2:
        return ((GetStopListSettings(tool) >> 24) & 0xFF) != 0;
    default:
        return false;
    }
}

void SetUpLoggingFromSettings()
{
    const QString logFile = GetTheLogFilename();
    SetLogFilename(logFile);
    global_keeping_log = GetLogging() && lx::files::FileExists(logFile);
}

QString HelpPageURL(int helpContext)
{
    return lantrovexHelpURL() + QStringLiteral("index.html") +
           lx::Format(QStringLiteral("?contextid=%d"), {helpContext});
}

void NoteCurrentActivity(const QString &caption, const QString &routine)
{
    if (global_keeping_log)
        AddToLogFile(lx::Format(QStringLiteral("%s: %s"), {caption, routine}));
    // The pair is stored whether or not a log is kept, and each call overwrites the last, so
    // BugReportText gives the latest activity only.
    global_bug_rec.caption = caption;
    global_bug_rec.routine = routine;
}

QString BugReportText()
{
    return lx::FormatRes(u"_LXBugReport", {global_bug_rec.caption, global_bug_rec.routine});
}

void RegisterToolWindow()
{
    SetNewWnd(current_tool_var, global_own_HWnd);
    SetActiveMainToolWindow(current_tool_var, global_own_HWnd);
}

void AnnounceToolWindowToShell()
{
    lx::PostMessageW(GetShellWnd(), kAnnounce, current_tool_var, global_own_HWnd);
}

bool PostToShellWindow(std::uint16_t code)
{
    const HWND shell = GetShellWnd();
    // The last test covers the controller running this code itself, which would otherwise post to
    // its own window.
    if (global_own_HWnd == 0 || shell == 0 || shell == global_own_HWnd)
        return false;
    // The announcement goes first so that the window handle is posted ahead of the code that
    // refers to it.
    AnnounceToolWindowToShell();
    // A failed post is reported as such, so callers never take it for a delivered message.
    return lx::PostMessageW(shell, kToolMessage, packCode(code), global_own_HWnd);
}

bool PostToOwnWindow(std::uint16_t code)
{
    lx::PostMessageW(global_own_HWnd, kToolMessage, packCode(code), global_own_HWnd);
    return true;
}

void SetStartAToolWaitForTests(int milliseconds)
{
    g_startWaitMs = milliseconds;
}

bool StartATool(tool_type tool, const QString &parameters, bool appendMark, bool runElevated)
{
    // A controller that already has a window is not started a second time, and the parameters are
    // then ignored.
    if (tool == lxtool::controller && GetShellWnd() != 0)
        return true;
    // Program paths are case-sensitive here and programs have no ".exe": the file must be an
    // executable regular file.
    const QString file = GetFullToolFilename(tool);
    const QFileInfo info(file);
    if (file.isEmpty() || !info.isFile() || !info.isExecutable())
        return false;
    if (runElevated)
        return false; // no elevated starts on this platform
    QString params = parameters;
    if (appendMark) {
        if (!params.isEmpty())
            params += QLatin1Char(' ');
        params += kStartMark;
    }
    // The parameters are split at blanks, so a value that contains a blank arrives as several
    // arguments. "a b" with the mark gives "a", "b" and "4711".
    const QStringList args =
        params.isEmpty() ? QStringList() : params.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const bool started = lx::StartProgramDetached(file, args);
    g_startedToolReported = false;
    if (!started) {
        lx::BoxRequest box;
        box.caption = QStringLiteral("Fatal Error");
        box.text = QStringLiteral("Can't start \r") + file;
        box.icon = lx::BoxIcon::Warning;
        lx::ShowBox(box);
        return false;
    }
    QElapsedTimer waited;
    waited.start();
    // The ready test comes before the clock, so even a wait of 0 checks once. For the controller,
    // ready means that GetLXShellInitialised answers true.
    for (;;) {
        if ((tool == lxtool::controller && GetLXShellInitialised()) || g_startedToolReported)
            return true;
        MyYieldProcess();
        QThread::msleep(5);
        // Nothing stops the program here: after a timeout the detached process may still be
        // running, so false does not prove that the start failed.
        if (waited.elapsed() > g_startWaitMs)
            return false;
    }
}
