// A whole minimal-pairs run: reading the word list, the results file byte by byte, stopping,
// and input that must be refused or read with care.

#include "platform/resources/resources.h"
#include "platform/settings_library/pivotlib.h"
#include "programs/duomatch/minimal_pairs_run.h"
#include "tests/platform/settings_fixture.h"
#include "tests/programs/duomatch/results_golden.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/suite_home.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <string_view>

using duomatch::MinimalPairsSettings;
using duomatch::TMinimalPairsRun;
using Outcome = duomatch::TMinimalPairsRun::Outcome;

namespace {

// Holds one run with its settings, a recorder for message boxes and a home folder for files. Tests
// write an input file, adjust settings or hooks, call Compute, then check its outcome, the run's
// counters, the recorded boxes and the results file. GoogleTest builds a new fixture for each
// test, so a changed setting lasts only within one test.
class RunFixture : public ::testing::Test
{
protected:
    // Pins locale, date and first row, so expected results don't depend on the machine or the day.
    // Only the two file names are set here; the input file comes from writeInput.
    void SetUp() override
    {
        run.locale = QLocale::c();
        run.today = QDate(2024, 3, 5);
        run.first_row = 1;
        settings.input_name = home.file(QStringLiteral("words.txt"));
        settings.output_name = home.file(QStringLiteral("pairs.txt"));
    }

    // Replaces whatever the file held, so a test may call it again between runs. The file is
    // closed when f goes out of scope, before Compute opens it. A failed ASSERT leaves only this
    // helper, not the calling test.
    void writeInput(const QByteArray &bytes, const QString &name = {})
    {
        QFile f(name.isEmpty() ? settings.input_name : name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }

    // A file that can't be opened gives the same empty result as an empty one, so callers check
    // the outcome of Compute as well.
    QByteArray outputBytes() const
    {
        QFile f(settings.output_name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // The output's lines, from UTF-16 LE after the byte-order mark, split at CR LF.
    QStringList outputLines() const
    {
        const QByteArray bytes = outputBytes();
        // Anything shorter than the two-byte mark has no text. The mark is skipped here, not
        // checked; the byte-for-byte test compares the complete file.
        if (bytes.size() < 2)
            return {};
        // Reads the bytes in place as UTF-16 units, which relies on a little-endian host. The size
        // is in units, not bytes: a 10-byte file gives (10 - 2) / 2 = 4.
        QString text(reinterpret_cast<const QChar *>(bytes.constData() + 2),
                     (bytes.size() - 2) / 2);
        QStringList lines = text.split(QStringLiteral("\r\n"));
        // A text ending in CR LF splits into one empty string too many: "a", CR LF, "b", CR LF
        // gives "a", "b" and "". Only that one is dropped, so an extra blank line at the end would
        // still show up in a comparison.
        if (!lines.isEmpty() && lines.back().isEmpty())
            lines.removeLast();
        return lines;
    }

    // Every kept word as "word:frequency", shortest lists first, each in list order.
    QStringList keptWords() const
    {
        QStringList out;
        for (int len = 1; len <= duomatch::max_word_length; ++len)
            for (const auto &w : run.work().length_lists(len))
                out.append(w.w + u':' + QString::number(w.f));
        return out;
    }

    // Members are destroyed in reverse order, so the run goes before the dialog recorder and the
    // home folder it was used with. Keep these two declared ahead of it.
    lxtest::SuiteHome home;
    lxtest::ScopedRecordingDialogs dialogs;
    TMinimalPairsRun run;
    MinimalPairsSettings settings;
};

// Every rule, an end letter that blocks one insertion and one that does not, the comma and
// space between matches, numbered lines and the closing line.
TEST_F(RunFixture, WritesTheResultsFileByteForByte)
{
    // The golden values replace the first row and date from SetUp, and must all be in place before
    // Compute.
    writeInput(golden::kWordList);
    run.first_row = golden::kFirstRow;
    run.today = golden::kToday;
    golden::applySettings(settings);

    ASSERT_EQ(run.Compute(settings), Outcome::Saved);
    EXPECT_TRUE(dialogs->boxes.isEmpty());
    const QByteArray bytes = outputBytes();
    // The header names the input file, so the expected bytes are built from the path used in this
    // test.
    EXPECT_EQ(bytes, golden::expectedFile(settings.input_name));
    // The closing star, CR and LF take two bytes each, low byte first. The explicit length 6 is
    // needed because the literal contains NULs, at the first of which a plain C string would end.
    EXPECT_EQ(bytes.right(6), QByteArray("*\0\r\0\n\0", 6));
    EXPECT_EQ(run.lines_saved, golden::kResultCount);
    EXPECT_EQ(run.n_words, golden::kWords);
    EXPECT_FALSE(run.computing);
}

TEST_F(RunFixture, HeaderFollowsTheFilters)
{
    // Only the header matters here. A frequency of 12 is above the default maximum of 10, yet the
    // run still saves its file.
    writeInput("cat\t12\n");
    settings.min_freq = 3;
    ASSERT_EQ(run.Compute(settings), Outcome::Saved);
    const QStringList lines = outputLines();
    // Built from the same resources as the header, so the check doesn't depend on the wording of
    // the texts.
    const QString checking = QStringLiteral("\t") + lx::Res(u"_LXCheckingAllWords") +
                             QStringLiteral(" (") + lx::FormatRes(u"_LXMinFrequencyX", {3}) +
                             QStringLiteral(")");
    EXPECT_TRUE(lines.contains(checking));
    EXPECT_FALSE(lines.contains(QStringLiteral("\t") +
                                lx::FormatRes(u"_LXEndLettersToIgnore", {QString()})));

    // The minimum frequency of 3 is still set for this second run. Since indexOf compares whole
    // lines, finding the heading below also shows that no frequency note was added to it.
    settings.all_words = true;
    settings.start_letters = QStringLiteral("A,B");
    ASSERT_EQ(run.Compute(settings), Outcome::Saved);
    const QStringList lines2 = outputLines();
    const qsizetype at =
        lines2.indexOf(QStringLiteral("\t") +
                       lx::FormatRes(u"_LXCheckingAllWordsBeginningWith", {QStringLiteral("A,B")}));
    ASSERT_GE(at, 0);
    // The maximum-frequency line is left out and the stars follow at once.
    EXPECT_EQ(lines2.value(at + 1), QStringLiteral("**************************"));
}

TEST_F(RunFixture, StopWhileFindingAddsTheStoppedLine)
{
    writeInput("cat\t1\nbat\t1\ncart\t1\ncard\t1\n");
    settings.min_length = 3;
    // Waits until at least one word has been handled, so the stop falls within pair finding and
    // some results are already there. The words go by length: bat and cat get their lines, while
    // card and cart, a pair of their own, never get theirs.
    run.hooks.progress_label = [this](const QString &) {
        if (run.words_handled > 0)
            run.work().stop_pressed = true;
    };
    ASSERT_EQ(run.Compute(settings), Outcome::Saved);
    const QStringList lines = outputLines();
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines.mid(lines.size() - 4),
              (QStringList{QStringLiteral("1\tbat\t(1)\tcat(1)[1-letter]"),
                           QStringLiteral("2\tcat\t(1)\tbat(1)[1-letter],cart(1)[Insert] "),
                           QStringLiteral("***** ") + lx::Res(u"_LXStopped"),
                           QStringLiteral("**************************")}));
}

TEST_F(RunFixture, StopWhileReadingGivesHeaderStoppedAndClosingLines)
{
    writeInput("cat\t1\nbat\t1\n");
    settings.min_length = 3;
    // Returning true lets the run go on with the stop already pressed, so it ends before a word is
    // counted. Hence the count of 0 in the header and no result lines between the two rows of
    // stars.
    run.hooks.choose_columns_and_rows = [this](const QString &, int &row, int &) {
        row = 1;
        run.work().stop_pressed = true;
        return true;
    };
    ASSERT_EQ(run.Compute(settings), Outcome::Saved);
    const QStringList lines = outputLines();
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[1], lx::FormatRes(u"_LXNWordsInFileX", {0.0, settings.input_name}));
    EXPECT_EQ(lines.mid(lines.size() - 3),
              (QStringList{QStringLiteral("**************************"),
                           QStringLiteral("***** ") + lx::Res(u"_LXStopped"),
                           QStringLiteral("**************************")}));
}

TEST_F(RunFixture, SecondComputeDuringARunIsRefused)
{
    writeInput("cat\t1\nbat\t1\n");
    settings.min_length = 3;
    // Starts as Saved so that the test fails if the hook is never called.
    Outcome inner = Outcome::Saved;
    // Calls Compute again from inside the outer run. The inner call must come back at once with
    // Busy and leave the outer run's results untouched, which the line count below confirms.
    run.hooks.progress_label = [&](const QString &) { inner = run.Compute(settings); };
    ASSERT_EQ(run.Compute(settings), Outcome::Saved);
    EXPECT_EQ(inner, Outcome::Busy);
    EXPECT_EQ(outputLines().size(), 14 + 2 + 1); // header without end letters, two lines, stars
}

// Files and names the run must refuse, each with its message and without a results file.
struct BadRunRow
{
    const char *name;
    // Called after the input is written and the settings are made. Settings and run are passed
    // separately because they are protected in the fixture, out of reach for the lambdas in the
    // table. A plain function pointer means those lambdas can't capture anything.
    void (*prepare)(RunFixture &fixture, MinimalPairsSettings &s, TMinimalPairsRun &run);
    Outcome outcome;
    // Number of error boxes expected: one for each refusal, none when the user cancels.
    int boxes;
};

class BadRuns : public RunFixture, public ::testing::WithParamInterface<BadRunRow>
{
};

// Each row spoils one thing in a run that would otherwise succeed. The names become part of the
// test names, so they must be unique and made of letters, digits and underscores.
const BadRunRow kBadRuns[] = {
    {"input_missing",
     [](RunFixture &, MinimalPairsSettings &s, TMinimalPairsRun &) {
         s.input_name += QStringLiteral(".gone");
     },
     Outcome::InputMissing, 1},
    {"input_is_a_folder",
     [](RunFixture &, MinimalPairsSettings &s, TMinimalPairsRun &) {
         s.input_name = QFileInfo(s.input_name).absolutePath();
     },
     Outcome::InputMissing, 1},
    {"output_empty",
     [](RunFixture &, MinimalPairsSettings &s, TMinimalPairsRun &) {
         // Blanks alone count as no name.
         s.output_name = QStringLiteral("  ");
     },
     Outcome::OutputNeeded, 1},
    {"output_is_a_folder",
     [](RunFixture &, MinimalPairsSettings &s, TMinimalPairsRun &) {
         s.output_name = QFileInfo(s.output_name).absolutePath();
     },
     Outcome::OutputNeeded, 1},
    {"output_not_writable",
     [](RunFixture &, MinimalPairsSettings &s, TMinimalPairsRun &) {
         // Its folder is a plain file, so nothing can be created there, not even as root.
         s.output_name = s.input_name + QStringLiteral("/pairs.txt");
     },
     Outcome::SaveFailed, 1},
    {"input_unreadable_after_choosing",
     [](RunFixture &, MinimalPairsSettings &, TMinimalPairsRun &run) {
         // The hook runs after the input has passed its first check, so swapping the file for a
         // folder here makes the reading itself fail, giving ReadFailed instead of InputMissing.
         // If mkdir failed, the hook would return false and the row would end as Cancelled,
         // failing the test.
         run.hooks.choose_columns_and_rows = [](const QString &name, int &, int &) {
             QFile::remove(name);
             return QDir().mkdir(name); // a folder where the file was cannot be read as one
         };
     },
     Outcome::ReadFailed, 1},
    {"picker_cancelled",
     [](RunFixture &, MinimalPairsSettings &, TMinimalPairsRun &run) {
         run.hooks.choose_columns_and_rows = [](const QString &, int &, int &) { return false; };
     },
     Outcome::Cancelled, 0},
};

TEST_P(BadRuns, RefusesWithItsMessageAndLeavesNoResults)
{
    const BadRunRow &row = GetParam();
    // Good input with words long enough to pass, so only the row's own change can cause the
    // refusal.
    writeInput("cat\t1\nbat\t1\n");
    settings.min_length = 3;
    row.prepare(*this, settings, run);
    EXPECT_EQ(run.Compute(settings), row.outcome);
    EXPECT_EQ(dialogs->boxes.size(), row.boxes);
    for (const auto &box : dialogs->boxes)
        EXPECT_EQ(box.icon, lx::BoxIcon::Error);
    // A row may have changed the output name, so both that name and the fixture's usual one are
    // checked. isFile is used here because the name may be that of a folder that does exist.
    EXPECT_FALSE(QFileInfo(settings.output_name.trimmed()).isFile());
    EXPECT_FALSE(QFileInfo::exists(home.file(QStringLiteral("pairs.txt"))));
    EXPECT_FALSE(run.computing);
}

INSTANTIATE_TEST_SUITE_P(Input, BadRuns, ::testing::ValuesIn(kBadRuns),
                         [](const auto &row) { return std::string(row.param.name); });

// A byte string literal with every byte, NULs included.
template <std::size_t N> constexpr std::string_view bytesOf(const char (&text)[N])
{
    // N counts the closing NUL, so an empty literal has N = 1 and gives length 0. Building the
    // view from a bare pointer would cut the UTF-16 rows at their first NUL.
    return {text, N - 1};
}

// What reading keeps of a word list.
struct ReadRow
{
    const char *name;
    std::string_view input; // "a^100" stands for 100 letters a
    const char16_t *kept;   // "word:freq" separated by blanks, shortest lists first
    // Counts the lines read from the first row on, blank ones excepted, whether or not their word
    // is kept: "abcd" and "abcde" with a minimum length of 5 give 2, though one is kept.
    int nWords;
    void (*adjust)(MinimalPairsSettings &s, TMinimalPairsRun &run) = nullptr;
    // Null means that no box at all may appear.
    const char16_t *invalidNumber = nullptr; // the subject of the one InvalidNumber box
};

// Rows start from a minimum length of 5, first row 1 and a maximum frequency of 10, hence the
// raised maximum where larger numbers must be kept. Some literals are split on purpose: in "\xBF"
// "caf" the c would otherwise be read as another hex digit, and in "\0" "2" the 2 as another octal
// one.
const ReadRow kReads[] = {
    {"thousands_separators", bytesOf("alpha\t1,234\nbravo\t1.234\n"), u"alpha:1234 bravo:1234", 2,
     [](MinimalPairsSettings &s, TMinimalPairsRun &) { s.max_freq = 10000; }},
    {"default_maximum_frequency", bytesOf("alpha\t10\nbravo\t11\n"), u"alpha:10", 2},
    {"start_letters_searched_literally", bytesOf("Apple\t1\nCherry\t1\nBanana\t1\n,comma\t1\n"),
     u"Apple:1 ,comma:1 Banana:1", 4,
     [](MinimalPairsSettings &s, TMinimalPairsRun &) {
         // The comma in "A,B" is a start letter like the others, so ",comma" is kept and only
         // "Cherry" drops out.
         s.all_words = true;
         s.start_letters = QStringLiteral("A,B");
     }},
    {"rows_before_first_and_empty_lines_not_counted",
     bytesOf("title\nnotes\n\n\nalpha\t2\n  \nbravo\t3\n"), u"alpha:2 bravo:3", 2,
     [](MinimalPairsSettings &, TMinimalPairsRun &run) { run.first_row = 3; }},
    {"empty_word_column_adds_nothing", bytesOf("\t5\nalpha\t5\n"), u"alpha:5", 2},
    {"one_field_lines_add_nothing", bytesOf("alpha\nbravo\n"), u"", 2},
    {"empty_frequency_adds_nothing", bytesOf("alpha\t,.\nbravo\t\t3\n"), u"", 2},
    {"extra_fields_ignored", bytesOf("alpha\t3\textra\t9\n"), u"alpha:3", 1},
    {"word_column_two", bytesOf("x\talpha\t4\ty\n"), u"alpha:4", 1,
     [](MinimalPairsSettings &, TMinimalPairsRun &run) { run.word_column = 2; }},
    {"fields_trimmed", bytesOf("  alpha  \t 6\n"), u"alpha:6", 1},
    {"negative_frequency_not_kept", bytesOf("alpha\t-3\n"), u"", 1},
    {"non_numeric_frequency_reported_reading_goes_on", bytesOf("alpha\tx12\nbravo\t3\n"),
     u"bravo:3", 2, nullptr, u"\"alpha\" + (\"x12\")"},
    {"frequency_beyond_32_bits_reported", bytesOf("alpha\t9999999999\n"), u"", 1, nullptr,
     u"\"alpha\" + (\"9999999999\")"},
    {"plain_digits_up_to_the_32_bit_limit",
     bytesOf("alpha\t000000007\nbravo\t999999999\ncharlie\t2147483647\ndelta\t+5\n"),
     u"alpha:7 bravo:999999999 delta:5 charlie:2147483647", 4,
     [](MinimalPairsSettings &s, TMinimalPairsRun &) { s.max_freq = 2147483647; }},
    {"longest_words", bytesOf("a^100\t1\na^101\t1\n"), u"a^100:1", 2},
    {"control_letters_left_out", bytesOf("al\x01pha\t1\nbravo\t1\n"), u"bravo:1", 2},
    {"minimum_length", bytesOf("abcd\t1\nabcde\t1\n"), u"abcde:1", 2},
    {"sorted_ignoring_case_stable", bytesOf("bravo\t1\nAlpha\t1\nalpha\t2\nBRAVO\t3\n"),
     u"Alpha:1 alpha:2 bravo:1 BRAVO:3", 4},
    {"utf8_without_mark", bytesOf("caf\xC3\xA9s\t1\n"), u"caf\u00E9s:1", 1},
    {"windows_1252_when_not_utf8", bytesOf("caf\xE9s\t1\r\nna\xEFve\t2\r"),
     u"caf\u00E9s:1 na\u00EFve:2", 2},
    {"settings_code_page_when_not_utf8", bytesOf("\xEF\xF0\xE8\xE2\xE5\xF2\t1\n"),
     u"\u043F\u0440\u0438\u0432\u0435\u0442:1", 1,
     [](MinimalPairsSettings &, TMinimalPairsRun &) { SetSystemAnsiCodePage(1251); }},
    {"utf8_mark",
     bytesOf("\xEF\xBB\xBF"
             "caf\xC3\xA9s\t1\n"),
     u"caf\u00E9s:1", 1},
    {"utf16le_mark",
     bytesOf("\xFF\xFE"
             "a\0l\0p\0h\0\xE9\0\t\0"
             "2\0\r\0\n\0"),
     u"alph\u00E9:2", 1},
    {"utf16be_mark",
     bytesOf("\xFE\xFF\0a\0l\0p\0h\0\xE9\0\t\0"
             "2"),
     u"alph\u00E9:2", 1},
    {"empty_file", bytesOf(""), u"", 0},
};

QString expandRepeats(QString text)
{
    // Stops when no mark is left, or when one stands first with no letter before it to repeat.
    // Each pass removes one mark, so the loop ends.
    for (qsizetype at = text.indexOf(u'^'); at > 0; at = text.indexOf(u'^')) {
        qsizetype end = at + 1;
        while (end < text.size() && text[end].isDigit())
            ++end;
        const int n = text.mid(at + 1, end - at - 1).toInt();
        // Replaces the letter, the mark and the digits together. For "a^100" at is 1 and end is 5,
        // so 5 characters from position 0 become 100 letters a.
        text.replace(at - 1, end - at + 1, QString(n, text[at - 1]));
    }
    return text;
}

class Reading : public RunFixture, public ::testing::WithParamInterface<ReadRow>
{
};

TEST_P(Reading, KeepsTheWordsThatPassTheFilters)
{
    const ReadRow &row = GetParam();
    // The size is passed along because the UTF-16 rows contain NULs.
    QByteArray bytes(row.input.data(), qsizetype(row.input.size()));
    // Latin-1 maps each byte to one character and back, so the detour through QString changes
    // nothing but the repeats.
    if (bytes.contains('^'))
        bytes = expandRepeats(QString::fromLatin1(bytes)).toLatin1();
    writeInput(bytes);
    // Set before the row's own adjustment, which may therefore override it.
    settings.min_length = 5;
    if (row.adjust)
        row.adjust(settings, run);

    ASSERT_EQ(run.Compute(settings), Outcome::Saved);
    EXPECT_EQ(run.n_words, row.nWords);
    const QString kept = expandRepeats(QString::fromUtf16(row.kept));
    EXPECT_EQ(keptWords().join(u' '), kept);
    if (row.invalidNumber) {
        // Must be an ASSERT, since the next check reads the first box.
        ASSERT_EQ(dialogs->boxes.size(), 1);
        EXPECT_TRUE(dialogs->boxes[0].text.contains(QString::fromUtf16(row.invalidNumber)))
            << dialogs->boxes[0].text.toStdString();
    } else {
        EXPECT_TRUE(dialogs->boxes.isEmpty());
    }
    // Whatever was read, the file is whole: header first, closing stars last.
    const QStringList lines = outputLines();
    // Guards front and back, which need a list that isn't empty.
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines.front().startsWith(lx::Res(u"_LXMinimalPairsAnalysis")));
    EXPECT_EQ(lines.back(), QStringLiteral("**************************"));
}

INSTANTIATE_TEST_SUITE_P(Input, Reading, ::testing::ValuesIn(kReads),
                         [](const auto &row) { return std::string(row.param.name); });

// A letter is one UTF-16 code unit, lone surrogates too: two words that differ only in one
// stay two words, and their pair is found.
TEST_F(RunFixture, Utf16CodeUnitsAreTakenAsTheyAre)
{
    const QString high = QStringLiteral("ab") + QChar(0xD800) + QStringLiteral("cd");
    const QString low = QStringLiteral("ab") + QChar(0xDC00) + QStringLiteral("cd");
    const QString text = high + QStringLiteral("\t1\r\n") + low + QStringLiteral("\t1\r\n");
    // The same two words go through both byte orders and must give the same result. The second
    // pass overwrites the files of the first.
    for (const bool bigEndian : {false, true}) {
        QByteArray bytes = bigEndian ? QByteArray("\xFE\xFF", 2) : QByteArray("\xFF\xFE", 2);
        for (const QChar c : text) {
            // For 0xD800 the high byte is D8 and the low byte 00, written as 00 D8 in
            // little-endian order and D8 00 in big-endian.
            const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
            bytes.append(bigEndian ? hi : lo).append(bigEndian ? lo : hi);
        }
        writeInput(bytes);
        ASSERT_EQ(run.Compute(settings), Outcome::Saved);
        EXPECT_EQ(keptWords(),
                  (QStringList{high + QStringLiteral(":1"), low + QStringLiteral(":1")}));
        const QStringList lines = outputLines();
        EXPECT_TRUE(lines.contains(QStringLiteral("1\t") + high + QStringLiteral("\t(1)\t") + low +
                                   QStringLiteral("(1)[1-letter]")))
            << lines.join(u'|').toStdString();
    }
}

// A file full of bad frequency fields: a box for each of the first few, then one question
// with the count of the rest that offers to stop; the log has every one.
TEST_F(RunFixture, ManyBadNumbersAskOnceWhetherToStop)
{
    QByteArray bytes;
    // Twelve more than get a box of their own, which is the number the question must show.
    const int bad = TMinimalPairsRun::kInvalidNumberBoxes + 12;
    // The number in both fields makes each bad line distinct, so its log entry can be counted
    // separately.
    for (int i = 0; i < bad; ++i)
        bytes += "word" + QByteArray::number(i) + "\tx" + QByteArray::number(i) + "\n";
    bytes += "alpha\t2\n";
    writeInput(bytes);
    // Opened once around both runs, so it gathers the entries of the two together.
    lxtest::ScopedLogCapture log(home.file(QStringLiteral("log.txt")));
    for (const bool stop : {false, true}) {
        dialogs->boxes.clear();
        // Answers are listed in the order the boxes appear: OK for each single report, then Yes or
        // No for the question.
        dialogs->answers.assign(std::size_t(TMinimalPairsRun::kInvalidNumberBoxes), lx::mrOk);
        dialogs->answers.push_back(stop ? lx::mrYes : lx::mrNo);
        ASSERT_EQ(run.Compute(settings), Outcome::Saved);
        // Holds for both answers: the bad numbers beyond the last single box are all counted even
        // when the user then chooses to stop. It also shows that the count starts afresh with each
        // run.
        EXPECT_EQ(run.invalid_numbers, bad);
        ASSERT_EQ(dialogs->boxes.size(), TMinimalPairsRun::kInvalidNumberBoxes + 1);
        EXPECT_TRUE(dialogs->boxes[0].text.contains(QStringLiteral("\"word0\" + (\"x0\")")));
        const lx::BoxRequest &question = dialogs->boxes.back();
        EXPECT_EQ(question.buttons, unsigned(lx::bbYes | lx::bbNo));
        EXPECT_TRUE(question.text.contains(QStringLiteral("12 more")))
            << question.text.toStdString();
        // Stopping skips the pair finding, as a stop while reading does.
        EXPECT_EQ(outputLines().contains(QStringLiteral("***** ") + lx::Res(u"_LXStopped")), stop);
    }
    const QString logged = log.text();
    // Two entries each, one per run. The closing quote in the pattern keeps "word1" from also
    // matching "word10".
    for (int i = 0; i < bad; ++i)
        EXPECT_EQ(logged.count(QStringLiteral("\"word%1\" + (\"x%1\")").arg(i)), 2) << i;
}

TEST(TimeToGo, SplitsTheRemainingTime)
{
    // The arguments are the seconds elapsed, the total and the number done; the rest is taken to
    // go at the same pace. Here 10 * (100 - 50) / 50 = 10 seconds.
    EXPECT_EQ(TMinimalPairsRun::TimeToGo(10, 100, 50), QTime(0, 0, 10));
    EXPECT_EQ(TMinimalPairsRun::TimeToGo(60, 3725 * 2, 3725), QTime(0, 1, 0));
    // One second for one of 3726 leaves 3725 seconds, which is 1 h 2 min 5 s.
    EXPECT_EQ(TMinimalPairsRun::TimeToGo(1, 3726, 1), QTime(1, 2, 5));
    // With no time elapsed, or nothing done in the next case, there is no pace to reckon from, so
    // no time is given.
    EXPECT_EQ(TMinimalPairsRun::TimeToGo(0, 100, 50), std::nullopt);
    EXPECT_EQ(TMinimalPairsRun::TimeToGo(10, 100, 0), std::nullopt);
    EXPECT_EQ(TMinimalPairsRun::TimeToGo(1, 100000, 1), std::nullopt); // a day or more
}

} // namespace
