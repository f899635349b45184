#include "platform/settings_library/pivotlib.h"
#include "platform/system/globals.h"
#include "platform/system/logging.h"
#include "programs/pagepeek/parameter_handling.h"
#include "tests/support/suite_home.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// One command line: the words, what the parse gives, and where the log goes ("" none,
// "default" the settings' log file, else a file in the test folder).
struct CommandLineCase
{
    const char *name;
    QStringList words;
    QString formatted;
    std::uint16_t flags;
    std::uint8_t tool;
    QString log;
};

class ParseCommandLineTest : public ::testing::TestWithParam<CommandLineCase>
{
protected:
    void SetUp() override
    {
        ResetConsumedParameters();
        savedLog = GetLogFilename();
        savedKeeping = global_keeping_log;
        global_keeping_log = false;
        // notes.txt exists and is the user's; old.log is a log of ours.
        writeFile(home.file(QStringLiteral("notes.txt")), "my notes\n");
        writeFile(home.file(QStringLiteral("old.log")),
                  QString::fromUtf16(kLogSectionMark).toUtf8() + " earlier\n");
    }
    void TearDown() override
    {
        SetLogFilename(savedLog);
        global_keeping_log = savedKeeping;
        SetProgramParameters({});
        ResetConsumedParameters();
    }
    static void writeFile(const QString &name, const QByteArray &bytes)
    {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    static QByteArray readFile(const QString &name)
    {
        QFile f(name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Words naming files in the test folder are given with their full path.
    QString inHome(const QString &word) const
    {
        return word.endsWith(QLatin1String(".txt")) || word.endsWith(QLatin1String(".log"))
                   ? home.file(word)
                   : word;
    }

    lxtest::SuiteHome home;
    QString savedLog;
    bool savedKeeping = false;
};

TEST_P(ParseCommandLineTest, GivesFlagsFileNameAndLog)
{
    const CommandLineCase &c = GetParam();
    QStringList words;
    for (const QString &w : c.words)
        words.append(inHome(w));
    SetProgramParameters(words);
    const TLXParamsFound found = ParseCommandLine();
    QStringList expected;
    for (const QString &w : c.formatted.split(u' ', Qt::SkipEmptyParts))
        expected.append(inHome(w));
    EXPECT_EQ(found.formatted_params, expected.join(u' '));
    EXPECT_EQ(found.parms_found, c.flags);
    EXPECT_EQ(found.tool_wanted, c.tool);
    if (c.log.isEmpty()) {
        EXPECT_TRUE(found.logfilename.isEmpty());
    } else {
        const QString log =
            c.log == QLatin1String("default") ? GetTheLogFilename() : home.file(c.log);
        EXPECT_EQ(found.logfilename, log);
        EXPECT_TRUE(global_keeping_log);
        EXPECT_TRUE(readFile(log).contains(QString::fromUtf16(kLogSectionMark).toUtf8()));
    }
    // The user's notes are never written to.
    EXPECT_EQ(readFile(home.file(QStringLiteral("notes.txt"))), QByteArray("my notes\n"));
}

using P = QStringList;
const CommandLineCase kCases[] = {
    {"lone_log_goes_to_default", P{QStringLiteral("/log")}, QString(), lxparam::Log,
     lxparam::NoTool, QStringLiteral("default")},
    {"log_then_file", P{QStringLiteral("/log"), QStringLiteral("x.txt"), QStringLiteral("a.txt")},
     QStringLiteral("a.txt"), lxparam::Log, lxparam::NoTool, QStringLiteral("x.txt")},
    {"log_before_users_notes", P{QStringLiteral("/log"), QStringLiteral("notes.txt")},
     QStringLiteral("notes.txt"), lxparam::Log, lxparam::NoTool, QStringLiteral("default")},
    {"log_into_our_old_log", P{QStringLiteral("/log"), QStringLiteral("old.log")}, QString(),
     lxparam::Log, lxparam::NoTool, QStringLiteral("old.log")},
    {"lower_case_switch_ignored", P{QStringLiteral("/c")}, QString(), 0, lxparam::NoTool,
     QString()},
    {"upper_case_switch", P{QStringLiteral("/C")}, QString(), lxparam::SwitchC, lxparam::NoTool,
     QString()},
    {"f_after_y_clears_y", P{QStringLiteral("-Y"), QStringLiteral("-F")}, QString(),
     lxparam::SwitchFOrY, lxparam::NoTool, QString()},
    {"y_after_f", P{QStringLiteral("-F"), QStringLiteral("\\Y")}, QString(),
     lxparam::SwitchFOrY | lxparam::SwitchY, lxparam::NoTool, QString()},
    {"all_switches",
     P{QStringLiteral("/K"), QStringLiteral("/W"), QStringLiteral("/I"), QStringLiteral("/G")},
     QString(), lxparam::SwitchK | lxparam::SwitchW | lxparam::SwitchI | lxparam::SwitchG,
     lxparam::NoTool, QString()},
    {"unknown_switch_ignored", P{QStringLiteral("/Z")}, QString(), 0, lxparam::NoTool, QString()},
    {"double_slashes_are_words", P{QStringLiteral("//"), QStringLiteral("\\\\")},
     QStringLiteral("// \\\\"), 0, lxparam::NoTool, QString()},
    {"words_joined_by_one_blank", P{QStringLiteral("my"), QString(), QStringLiteral("file.txt")},
     QStringLiteral("my file.txt"), 0, lxparam::NoTool, QString()},
    {"tool_name_is_a_word_too", P{QStringLiteral("pagepeek")}, QStringLiteral("pagepeek"),
     lxparam::ToolName, 12, QString()},
    {"empty_words_skipped", P{QString(), QString()}, QString(), 0, lxparam::NoTool, QString()},
};

INSTANTIATE_TEST_SUITE_P(Cases, ParseCommandLineTest, ::testing::ValuesIn(kCases),
                         [](const auto &row) { return std::string(row.param.name); });

TEST(ParseCommandLineCount, ASecondCallStartsAfterTheConsumedWords)
{
    ResetConsumedParameters();
    SetProgramParameters({QStringLiteral("a.txt"), QStringLiteral("/C")});
    EXPECT_EQ(ParseCommandLine().formatted_params, QStringLiteral("a.txt"));
    const TLXParamsFound again = ParseCommandLine();
    EXPECT_TRUE(again.formatted_params.isEmpty());
    EXPECT_EQ(again.parms_found, 0);
    SetProgramParameters({});
    ResetConsumedParameters();
}

} // namespace
