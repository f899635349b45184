#pragma once

// Process-wide state of a running tool that every layer shares: its identity, its main window,
// the stop signal of long runs, the logging switch and the message mode.

#include <QString>

#include <array>
#include <cstdint>
#include <functional>

// A window of the suite: a non-zero endpoint id allocated by the settings library; 0 = none.
using HWND = std::uint32_t;
// A tool number of the suite (0 to 17).
using tool_type = std::uint8_t;

// Tool numbers named by the framework.
namespace lxtool {
inline constexpr tool_type duomatch = 7;
inline constexpr tool_type dossierkit = 8;
inline constexpr tool_type glyphcensus = 9;
inline constexpr tool_type tonguepick = 10;
inline constexpr tool_type pagepeek = 12;
inline constexpr tool_type recaster = 15;
inline constexpr tool_type controller = 16;
inline constexpr tool_type teacher = 17;
inline constexpr int count = 18;
} // namespace lxtool

// The running tool's number; set once at start by SetCurrentTool.
extern tool_type current_tool_var;
void SetCurrentTool(tool_type tool);

// The main window of the running tool; 0 until the base form sets it.
extern HWND global_own_HWnd;

// 0 while a run goes; a stop request raises it (1 stop, 3 program ending).
extern std::uint8_t global_panic_state;

// Logging is written only while this is on.
extern bool global_keeping_log;

// No questions or error boxes: routines that would show one fill Global_FailureMessage instead.
extern bool Global_run_without_error_messages;
extern QString Global_FailureMessage;
extern bool Global_batch_mode;
extern bool Global_Busy_Dont_Show_Data;

// The per-user temporary folder (ends with "/") and the user's read-write folder.
extern QString my_temp_path;
extern QString Global_user_ReadWrite_folder;

// The text being read by a buffer processor: the lowest wanted position in the current chunk
// (0 = every chunk is wanted), and its statistics (element 0: running words of its chunks
// before the current one), cleared at each text's set-up.
extern std::int32_t Global_LowestJumpTo;
extern std::array<std::int64_t, 4> Global_OneFilesStats;
void ClearGlobalOneTextStats();

// "folder/name" of a full file name: the name with its parent folder only.
QString FileNameWithParentFolderOnly(const QString &fullFilename);

// The current style number (0 to 12).
extern std::uint8_t Global_TMSStyle;

// The yield routine: lets pending window messages be handled. Programs install the
// application's event processing; before that (and in tests) it does nothing.
extern std::function<void()> Global_YieldProcessProc;
void MyYieldProcess();

// Calls MyYieldProcess at most once every few milliseconds: for hot loops that must stay
// responsive (a Stop click answers within 100 ms) without yielding on every element.
class ThrottledYield
{
public:
    explicit ThrottledYield(int intervalMs = 20);
    void operator()();

private:
    std::int64_t m_next = 0;
    int m_interval;
};
