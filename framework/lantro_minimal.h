#pragma once

// The tool's link to the suite: logging set-up, the controller's window, posts to the
// controller and to the tool's own window, starting a tool, notes for bug reports.

#include "platform/system/globals.h"

#include <QString>

#include <cstdint>

// The message codes the framework posts.
namespace lxmsg {
inline constexpr std::uint16_t MainFormCreated = 4601;
inline constexpr std::uint16_t MainFormDestroyed = 4600;
inline constexpr std::uint16_t ScriptedRunProgress = 5640;
} // namespace lxmsg

struct TBugRec
{
    QString caption;
    QString routine;
};
extern TBugRec global_bug_rec;

// Whether list kind (0 lemma, 1 match, 2 stop) is switched on for the tool.
bool ListKindWanted(tool_type tool, std::uint8_t listKind);
// The log file becomes the settings' log file name (also an empty one), and logging is on
// exactly when the settings ask for it and that name is an existing regular file: an empty
// name or a folder keeps it off. Every set-up of logging from the settings goes through here.
void SetUpLoggingFromSettings();
// The help web page of a context: "<help url>index.html?contextid=<n>".
QString HelpPageURL(int helpContext);
void NoteCurrentActivity(const QString &caption, const QString &routine);
QString BugReportText();
void RegisterToolWindow();
void AnnounceToolWindowToShell();
// Posts WM_USER+228 and WM_USER+1 (code, tool) to the controller. False when nothing could be
// posted: no own window, no controller, the controller is this window, or the post failed.
bool PostToShellWindow(std::uint16_t code);
// Posts WM_USER+1 (code, tool) to the tool's own main window.
bool PostToOwnWindow(std::uint16_t code);
// Starts a tool of the suite (see the implementation for the steps). Yields while it waits
// for the controller, up to 30 seconds.
bool StartATool(tool_type tool, const QString &parameters, bool appendMark, bool runElevated);
// The wait of StartATool in milliseconds (30,000; tests shorten it).
void SetStartAToolWaitForTests(int milliseconds);
