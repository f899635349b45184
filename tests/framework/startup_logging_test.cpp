/*
 * Checks when a tool keeps its log and what the log holds after the framework units have started
 * and closed. Logging needs both the setting and an existing log file, so the tests create the
 * file themselves before they expect logging to start. The second test starts the units, switches
 * logging on, registers a window, closes, and compares the log line by line. Units, log flag and
 * closing flag are global, so it resets them at its end.
 */
#include "framework/lantro_minimal.h"
#include "framework/lantro_minimal_progress.h"
#include "framework/multi_tool_base.h"
#include "framework/tool_startup.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/system/globals.h"
#include "platform/system/logging.h"
#include "platform/system/units.h"
#include "tests/support/suite_home.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {
// Gives an empty list when the file cannot be opened. Splitting at the line feed alone leaves a
// carriage return on its line, which is why one of the expected lines below ends in one.
QStringList readLines(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void touch(const QString &path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}
} // namespace

TEST(ToolLogging, StartsOnlyWhenAskedForAndTheLogFileExists)
{
    lxtest::SuiteHome home;
    const QString log = home.file(QStringLiteral("LXlog.txt"));
    SetTheLogFilename(log);

    SetLogging(true);
    SetUpLoggingFromSettings();
    EXPECT_FALSE(global_keeping_log); // the file is not there yet

    touch(log);
    SetUpLoggingFromSettings();
    EXPECT_TRUE(global_keeping_log);
    EXPECT_EQ(GetLogFilename(), log);

    SetLogging(false);
    SetUpLoggingFromSettings();
    EXPECT_FALSE(global_keeping_log);
}

TEST(ToolLogging, UnitsCloseWithTheirLinesInOrder)
{
    lxtest::SuiteHome home;
    const QString log = home.file(QStringLiteral("LXlog.txt"));
    touch(log);
    SetTheLogFilename(log);
    SetLogging(true);

    lx::ResetUnitsForTests();
    lx::InitialiseFrameworkUnits(lxtool::duomatch);
    EXPECT_EQ(current_tool_var, lxtool::duomatch);
    ASSERT_TRUE(global_progress);
    EXPECT_FALSE(my_temp_path.isEmpty());
    SetUpLoggingFromSettings();
    ASSERT_TRUE(global_keeping_log);
    global_own_HWnd = AllocateWindowHandle();
    RegisterToolWindow();
    EXPECT_TRUE(GetToolWindows(lxtool::duomatch).contains(global_own_HWnd));
    // Kept apart because finalising sets global_own_HWnd to 0, and the old value is needed to see
    // that the window was taken off the tool's list.
    const HWND own = global_own_HWnd;

    LogToolClosing();
    lx::FinaliseUnits();

    const QStringList expected{
        QStringLiteral("********** ") + QStringLiteral("CLOSING"),
        QStringLiteral("quit multi_tool_base, "),
        QStringLiteral("quit chosenfilesBaseU, "),
        QStringLiteral("quit myTagSwapLists, "),
        QStringLiteral("quit lantro_minimal_progress, "),
        QStringLiteral("unset duomatch main window and quit lantro_minimal"),
        QStringLiteral("quit TEXTBUF8"),
        QStringLiteral("quitting exception_handling_unit\r"),
        QString(50, QLatin1Char('*')),
    };
    QStringList lines = readLines(log);
    ASSERT_EQ(lines.size(), expected.size()) << lines.join(QLatin1Char('|')).toStdString();
    // The first line is compared by its stars only; the CLOSING entry in expected just holds its
    // place in the count of 9.
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("********** ")));
    for (int i = 1; i < expected.size(); ++i)
        EXPECT_EQ(lines[i], expected[i]) << i;
    EXPECT_EQ(global_own_HWnd, 0u);
    EXPECT_FALSE(GetToolWindows(lxtool::duomatch).contains(own));
    EXPECT_FALSE(global_progress);

    global_keeping_log = false;
    lx::ResetUnitsForTests();
    lx::ResetClosingFlagForTests();
}
