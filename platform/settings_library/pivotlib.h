#pragma once

// The suite's settings library: one state shared live by every running tool of the suite and
// the controller, across processes. Record getters fill a record the caller owns; text getters
// return copies. Persistent settings live in the config folder; the live session (window list,
// controller and progress windows, progress record) lives in the runtime folder.

#include "platform/runtime/globals.h"
#include "platform/settings_library/records.h"

#include <QString>

#include <cstdint>

// Start, windows and session state.
// Maps the shared state for this process (creating defaults when none exist or the stored state
// is damaged, with a logged line). Every other call sets sharing up on first use.
void SetupPivotlibSharing();
// Resets every persistent setting to its default (the controller's first start).
void SetAllDefaults();
// Allocates a new, never reused, non-zero window handle for this process.
HWND AllocateWindowHandle();
void SetNewWnd(tool_type tool, HWND wnd);
void SetActiveMainToolWindow(tool_type tool, HWND wnd);
void UnSetWnd(tool_type tool, HWND wnd);
// The controller's window; 0 when there is none or its process has gone.
HWND GetShellWnd();
void SetShellWnd(HWND wnd);
HWND GetProgressWnd();
void SetProgressWnd(HWND wnd);
bool GetLXShellInitialised();
void SetLXShellInitialised(bool initialised);
// The windows in the list for a tool (read-back for tests and the controller).
QList<HWND> GetToolWindows(tool_type tool);
HWND GetActiveMainToolWindow();

// Progress handed to the controller.
void SetProgressParams(const tProgressParams &params);
void GetProgressParams(tProgressParams *params);
void SetTemp2Longint(std::int32_t n, std::int32_t outOf);
void GetTemp2Longint(std::int32_t *n, std::int32_t *outOf);

// Logging, folders, help.
bool GetLogging();
void SetLogging(bool on);
QString GetTheLogFilename();
void SetTheLogFilename(const QString &fileName);
QString GetUserReadWriteFolder();
QString GetTempZipFolder();
QString GetDefaultFolder(tool_type tool);
QString GetInstructionsFolder();
QString GetHelpfilename();
void SetHelpfilename(const QString &fileName);
// 0: local help by context; 1: the help web page.
int GetLXHelpAccessMode();
// The 8-bit code page used where Windows would use the system's ANSI code page (default 1252).
int GetSystemAnsiCodePage();
void SetSystemAnsiCodePage(int codePage);

// Lemma, match and stop lists by tool.
std::uint32_t GetLemmaListSettings(tool_type tool);
std::uint32_t GetStopListSettings(tool_type tool);
void GetMatchListSettings(tool_type tool, TMatchListSettings108 *rec);

// Style.
std::uint8_t GetCurrentTMSStyle();
void SetCurrentTMSStyle(std::uint8_t style);

// Text settings.
void GetTextSettings(TTextsett_rec32 *rec);
void SetTextSettings(const TTextsett_rec32 &rec);
