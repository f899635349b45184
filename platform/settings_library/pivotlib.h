#pragma once

// The suite's settings library: one state shared live by every running tool of the suite and
// the controller, across processes. Record getters fill a record the caller owns; text getters
// return copies. Persistent settings live in the config folder; the live session (window list,
// controller and progress windows, progress record) lives in the runtime folder.
//
// Every call is safe from any thread. Getters cost no system call while nothing has changed,
// except the window getters, which check that the window's owner still runs.

#include "platform/runtime/globals.h"
#include "platform/settings_library/records.h"

#include <QList>
#include <QString>

#include <cstdint>

// Start, windows and session state.
// Maps the shared state for this process (creating defaults when none exist or the stored state
// is damaged, with a logged line). Every other call sets sharing up on first use, and again when
// LANTROVEX_HOME has changed. Calling it again reads the stored settings again, and moves to
// other folders when the suite's folders have changed.
void SetupPivotlibSharing();
// Releases this process's view of the shared state; the next call sets it up again.
void ClosePivotlibSharing();
// Resets every persistent setting to its default (the controller's first start).
void SetAllDefaults();
// Allocates a new, never reused, non-zero window handle for this process.
HWND AllocateWindowHandle();
// Enters a window of this process in the window list (once).
void SetNewWnd(tool_type tool, HWND wnd);
void SetActiveMainToolWindow(tool_type tool, HWND wnd);
// Takes the window out of the list (and clears it as the active main tool window).
void UnSetWnd(tool_type tool, HWND wnd);
// The controller's window; 0 when there is none or its process has gone.
HWND GetShellWnd();
// Makes wnd (owned by this process) the controller's window; 0 clears it.
void SetShellWnd(HWND wnd);
// The controller's progress window; 0 when there is none or its process has gone.
HWND GetProgressWnd();
void SetProgressWnd(HWND wnd);
// Whether the controller has finished starting; false once its process has gone.
bool GetLXShellInitialised();
void SetLXShellInitialised(bool initialised);
// The windows in the list for a tool whose processes still run, oldest first.
QList<HWND> GetToolWindows(tool_type tool);
// The active main tool window; 0 when none or its process has gone.
HWND GetActiveMainToolWindow();

// Progress handed to the controller.
void SetProgressParams(const tProgressParams &params);
void GetProgressParams(tProgressParams *params);
// The two numbers (n, out of) of a scripted run.
void SetTemp2Longint(std::int32_t n, std::int32_t outOf);
void GetTemp2Longint(std::int32_t *n, std::int32_t *outOf);

// Logging, folders, help.
bool GetLogging();
void SetLogging(bool on);
// The log file (default: "LXlog.txt" in the runtime folder).
QString GetTheLogFilename();
void SetTheLogFilename(const QString &fileName);
// The user's read-write folder (lx::SuiteDataDir()).
QString GetUserReadWriteFolder();
// A private folder for unpacked zip members inside the runtime folder; made when missing.
QString GetTempZipFolder();
// The tool's default folder for texts and results (default: the read-write folder). An empty
// folder restores the default.
QString GetDefaultFolder(tool_type tool);
void SetDefaultFolder(tool_type tool, const QString &folder);
// The folder of the suite's instructions: share/lantrovex beside the program folder.
QString GetInstructionsFolder();
// The local help file (default: help/index.html in the instructions folder). An empty name
// restores the default.
QString GetHelpfilename();
void SetHelpfilename(const QString &fileName);
// 0: local help by context; 1: the help web page.
int GetLXHelpAccessMode();
void SetLXHelpAccessMode(int mode);
// The 8-bit code page used where Windows would use the system's ANSI code page (default 1252).
int GetSystemAnsiCodePage();
void SetSystemAnsiCodePage(int codePage);

// Lemma, match and stop lists by tool (0 to 17; other tools read 0 and are not stored).
// Lemma: low byte the lemma moment, second byte lemma list on.
std::uint32_t GetLemmaListSettings(tool_type tool);
void SetLemmaListSettings(tool_type tool, std::uint32_t value);
// Stop: top byte stop list on.
std::uint32_t GetStopListSettings(tool_type tool);
void SetStopListSettings(tool_type tool, std::uint32_t value);
void GetMatchListSettings(tool_type tool, TMatchListSettings108 *rec);
void SetMatchListSettings(tool_type tool, const TMatchListSettings108 &rec);

// Style (0 to 12; other values are not stored).
std::uint8_t GetCurrentTMSStyle();
void SetCurrentTMSStyle(std::uint8_t style);

// Text settings (default: English, LCID 1033, code page 1252).
void GetTextSettings(TTextsett_rec32 *rec);
void SetTextSettings(const TTextsett_rec32 &rec);

// Menus: check states, shortcuts and right-click items by tag (0 to 224; other tags read as
// false or 0 and are not stored). Shortcuts are 16-bit words: virtual-key code plus Shift 8192,
// Ctrl 16384, Alt 32768.
bool GetMenuItemChecked(int tag);
// Also raises the menu-altered flag, so that every tool takes the new state.
void SetMenuItemChecked(int tag, bool checked);
void GetAllMenuCheckStates(TMenuCheckStates225 *rec);
bool GetMenuAltered();
void SetMenuAltered(bool altered);
// which: 0 the main menu's shortcut; other values read 0 and are not stored.
std::uint16_t GetMenuShortcut(int tag, int which);
void SetMenuShortcut(int tag, int which, std::uint16_t shortcut);
void GetMenuCurrentShortcuts(TMenuShortcuts225 *rec);
// Whether the command of tag is offered on the right-click menu.
bool GetPopupMenuTagInUse(int tag);
void SetPopupMenuTagInUse(int tag);
void ClearPopupMenuTagsInUse();
