/*
 * Defines the process-wide variables and the small routines around them. A hot loop calls a
 * ThrottledYield, which reads a monotonic clock and goes on to MyYieldProcess when its interval is
 * over; the clock starts at its first use.
 */
#include "platform/system/globals.h"

#include <QElapsedTimer>

tool_type current_tool_var = 0;
HWND global_own_HWnd = 0;
std::uint8_t global_panic_state = 0;
bool global_keeping_log = false;
bool Global_run_without_error_messages = false;
QString Global_FailureMessage;
bool Global_batch_mode = false;
bool Global_Busy_Dont_Show_Data = false;
QString my_temp_path;
QString Global_user_ReadWrite_folder;
std::uint8_t Global_TMSStyle = 0;
std::function<void()> Global_YieldProcessProc;

void SetCurrentTool(tool_type tool)
{
    current_tool_var = tool;
}

void MyYieldProcess()
{
    if (Global_YieldProcessProc)
        Global_YieldProcessProc();
}

namespace {
std::int64_t monotonicMs()
{
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    return timer.elapsed();
}
} // namespace

ThrottledYield::ThrottledYield(int intervalMs) : m_interval(intervalMs) {}

void ThrottledYield::operator()()
{
    const std::int64_t now = monotonicMs();
    if (now >= m_next) {
        // Set before the yield, so that a call made from inside it returns at once. With an
        // interval of 20, a yield at 100 ms holds back calls until 120.
        m_next = now + m_interval;
        MyYieldProcess();
    }
}

std::int32_t Global_LowestJumpTo = 0;
std::array<std::int64_t, 4> Global_OneFilesStats{};

void ClearGlobalOneTextStats()
{
    Global_OneFilesStats.fill(0);
}

QString FileNameWithParentFolderOnly(const QString &fullFilename)
{
    const qsizetype last = fullFilename.lastIndexOf(u'/');
    if (last <= 0)
        return fullFilename;
    // For "/a/b/c.txt" last is 4 and parent 2, which gives "b/c.txt"; without a second slash
    // parent is -1 and the whole name stays.
    const qsizetype parent = fullFilename.lastIndexOf(u'/', last - 1);
    return fullFilename.mid(parent + 1);
}
