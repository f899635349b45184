// Concordance lines exported: cut into three sections or into words by context position, as
// text through the holder, in columns, and their hits copied to the set column.

#include "concordance/concordance_holder.h"
#include "concordance/concordance_list.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/workbook/excel_calls.h"
#include "tests/support/capturing_writers.h"
#include "tests/support/file_bytes.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/suite_home.h"

#include <QMap>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// A line of left context, hit and right context; the midpoint is the hit's start.
TKwickerEntryRec lineOf(const QString &left, const QString &hit, const QString &right)
{
    TKwickerEntryRec r;
    r.conc_line = left + hit + right;
    // The length of the left context is also the index, from 0, where the hit begins: with left "
    // one two " it is 9, and conc_line[9] is the c of "cat". Both casts narrow to 16 bits, so a
    // line built here has to stay below 32768 characters.
    r.base.midpoint = std::int16_t(left.size());
    r.base.hit_characters = std::int16_t(hit.size());
    r.base.fixed_sort_positions[5] = {0, std::int16_t(hit.size()), 0, 0};
    return r;
}

// A concordance-line cell with its hit at start (from 1).
TGrid_data_rec cellOf(const QString &text, int start, int length)
{
    TGrid_data_rec cell;
    cell.text = text;
    cell.data_type = kConcLineDataType;
    // The position counts from 1, unlike the midpoint of lineOf, which counts from 0. A test that
    // moves the hit within the text must change start with it.
    cell.search_word_position = start;
    cell.search_word_length = length;
    return cell;
}

// Reads an exported text back as a string for comparison. The code units are taken in the host's
// byte order, and a single odd byte at the end is dropped by the division by two.
QString utf16Text(const QString &name)
{
    const QByteArray bytes = lxtest::FileBytes(name).mid(2);
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData()),
                              bytes.size() / 2);
}

// GoogleTest builds a new fixture object for each test, so files go under that test's home, and
// message boxes raised by an export are recorded in dialogs, where a test can count them.
class ConcordanceExports : public ::testing::Test
{
protected:
    lxtest::SuiteHome home;
    lxtest::ScopedRecordingDialogs dialogs;
};

TEST_F(ConcordanceExports, ThreeSectionsFollowTheCharactersToExport)
{
    // One row gives the character setting and the left-context start with the two contexts
    // expected from them. The hit is the same in every row and is therefore checked against a
    // fixed word.
    struct Case
    {
        int setting;
        int leftStart;
        const char *left;
        const char *right;
    };
    const Case cases[] = {
        {0, 0, "  alpha beta ", " gamma delta  "}, // the setting 0: both contexts whole
        {10, 0, "beta ", " gamm"},                 // each keeps 10 div 2 characters
        {7, 0, "ta ", " ga"},
        {0, 6, "ha beta ", " gamma delta"}, // from the left-context start, trimmed
    };
    TConcordanceList list(nullptr, 0);
    for (const Case &c : cases) {
        SetConcCharactersForTextOnly(c.setting);
        // Two blanks, "alpha", a blank, "beta" and a blank fill positions 1 to 13, so HIT starts
        // at 14. Counting the same way, a left-context start of 6 falls on the h of "alpha", which
        // gives "ha beta ". For setting 7 the half is rounded down to 3, hence "ta " and " ga".
        TGrid_data_rec cell = cellOf(QStringLiteral("  alpha beta HIT gamma delta  "), 14, 3);
        cell.left_context_start = c.leftStart;
        const TThreeSectionsOFConcLine s = list.ConcLinein3Sections(cell);
        EXPECT_EQ(s.left, QString::fromLatin1(c.left)) << c.setting << ' ' << c.leftStart;
        EXPECT_EQ(s.search_word, QStringLiteral("HIT"));
        EXPECT_EQ(s.right, QString::fromLatin1(c.right)) << c.setting << ' ' << c.leftStart;
    }
    // With the setting at 0 the first argument decides the result: false falls back on the 80
    // passed in, true hands the 0 on. Once the setting is 60, both calls return 60 and the 80 no
    // longer counts.
    SetConcCharactersForTextOnly(0);
    EXPECT_EQ(TLXBaseLemmaMatchCapableList::ConcCharactersToExport(false, 80), 80);
    EXPECT_EQ(TLXBaseLemmaMatchCapableList::ConcCharactersToExport(true, 80), 0);
    SetConcCharactersForTextOnly(60);
    EXPECT_EQ(TLXBaseLemmaMatchCapableList::ConcCharactersToExport(false, 80), 60);
    EXPECT_EQ(TLXBaseLemmaMatchCapableList::ConcCharactersToExport(true, 80), 60);
    EXPECT_EQ(list.ALineAsTextOnly(QString(100, u'x')).size(), 60);
}

TEST_F(ConcordanceExports, WordsByContextPositionLeaveOutCutWords)
{
    // Positions are indexes into a result of 102 strings. The hit belongs at 50, the nearest word
    // on its left at 49 and the nearest on its right at 51. The leftmost and rightmost limits are
    // themselves included.
    struct Case
    {
        const char *name;
        const char *line;
        int hitStart; // from 1
        int leftmost;
        int rightmost;
        QList<std::pair<int, const char *>> words;
    };
    // A word that touches either end of the line without a blank counts as cut, so "agment" and
    // "fragm" get no position, while the other lines begin and end with blanks and lose nothing
    // that way. With the start at 40 in a line of five characters no word is the hit: position 50
    // stays empty and the words still count back from it, y at 49 and x at 48.
    const Case cases[] = {
        {"CutWordsAtBothEnds",
         "agment one two HIT three four fragm",
         16,
         0,
         101,
         {{48, "one"}, {49, "two"}, {50, "HIT"}, {51, "three"}, {52, "four"}}},
        {"SectionsStopAtTheirPositions",
         " a b c d HIT e f g h ",
         10,
         48,
         52,
         {{48, "c"}, {49, "d"}, {50, "HIT"}, {51, "e"}, {52, "f"}}},
        {"HitInsideAWordTakesTheWholeWord",
         " x unHITted y ",
         6,
         0,
         101,
         {{49, "x"}, {50, "unHITted"}, {51, "y"}}},
        {"HitOutsideTheLineIsKeptInIt", " x y ", 40, 0, 101, {{48, "x"}, {49, "y"}}},
        {"BlankLine", "    ", 2, 0, 101, {}},
    };
    TConcordanceList list(nullptr, 0);
    for (const Case &c : cases) {
        const auto words = list.ConcLineinAllSections(
            cellOf(QString::fromLatin1(c.line), c.hitStart, 3), c.leftmost, c.rightmost);
        // The strings start empty and the listed words fill their places. The index is not
        // checked, so a position in the table must lie between 0 and 101.
        std::array<QString, 102> expected;
        for (const auto &[pos, word] : c.words)
            expected[std::size_t(pos)] = QString::fromLatin1(word);
        // The comparison runs over the whole array and not just over the listed words, so a cut
        // word or one beyond the limits that slips into some position fails the test as well.
        for (int p = 0; p < 102; ++p)
            EXPECT_EQ(words[std::size_t(p)], expected[std::size_t(p)]) << c.name << " at " << p;
    }
}

TEST_F(ConcordanceExports, LinesInColumnsAndTheirHitsInTheSetColumn)
{
    TConcordanceList list(nullptr, 0);
    list.SetUnicode(true);
    // Two words on each side give five word columns after the line number. In the first line
    // "five" would be third on the right, so it must not appear in the row.
    list.SetupCollocHorizons({2, 2});
    list.Add(std::make_unique<TConcordanceEntry>(&list, nullptr,
                                                 lineOf(QStringLiteral(" one two "),
                                                        QStringLiteral("cat"),
                                                        QStringLiteral(" three\tfour five "))));
    list.Add(std::make_unique<TConcordanceEntry>(
        &list, nullptr,
        lineOf(QStringLiteral(" six "), QStringLiteral("dog"), QStringLiteral(" seven "))));
    const QString file = home.file(QStringLiteral("columns.txt"));
    ASSERT_TRUE(list.ExportedInColumnsTo(file));
    const QStringList lines = utf16Text(file).split(QStringLiteral("\r\n"));
    // Splitting at the line breaks gives three heading lines, two rows and whatever follows the
    // last break, six parts in all. The check comes first because the indexes below rely on it.
    ASSERT_EQ(lines.size(), 6);
    EXPECT_TRUE(lines[0].contains(QStringLiteral(": concordance (")));
    EXPECT_EQ(lines[2], QString(60, u'*'));
    // The tab inside a line's text is a blank there, so it is a word separator here.
    EXPECT_EQ(lines[3], QStringLiteral("1\tone\ttwo\tcat\tthree\tfour"));
    // This line has one word on each side. The outer columns stay empty but keep their tabs, so
    // "dog" is in the same column as "cat" in the row above.
    EXPECT_EQ(lines[4], QStringLiteral("2\t\tsix\tdog\tseven\t"));

    list.CopySearchWordHitsToSetColumn();
    EXPECT_EQ(list.Line(0)->GetCategory(), QStringLiteral("cat"));
    EXPECT_EQ(list.Line(1)->GetCategory(), QStringLiteral("dog"));

    // A target that cannot be written.
    EXPECT_FALSE(list.ExportedInColumnsTo(home.file(QString())));
    // The count covers the whole test: the failed export raises one box, and the export and the
    // copying before it must have added none.
    EXPECT_EQ(dialogs->boxes.size(), 1);
}

TEST_F(ConcordanceExports, TextExportPutsTheHitsPlaceBeforeTheLine)
{
    TConcordanceHolder h(nullptr, nullptr, nullptr, nullptr);
    TConcordanceList &list = *h.Concordance();
    list.SetUnicode(true);
    list.Add(std::make_unique<TConcordanceEntry>(
        &list, &h,
        lineOf(QStringLiteral("the big grey "), QStringLiteral("horse"), QStringLiteral(" ran"))));
    TGridHeaderList &headings = list.GridHeadings();
    headings.Clear();
    headings.Add(GridHeading(QStringLiteral("N"), 1));
    headings.Add(GridHeading(QStringLiteral("Concordance"), 6, 400));
    h.export_settings.export_all_columns = false;
    // Column numbers count from 0 here, so 1 selects "Concordance" and leaves "N" out. The list is
    // used because export_all_columns is switched off above.
    h.export_settings.columns_to_export = {1};
    const QString file = home.file(QStringLiteral("lines.txt"));
    ASSERT_TRUE(h.SaveListAsTXT(&list, file));
    const QStringList lines = utf16Text(file).split(QStringLiteral("\r\n"));
    ASSERT_GE(lines.size(), 2);
    // A tab follows the last cell of a row too, which is why the heading ends in one and the
    // pattern below expects one before the end.
    EXPECT_EQ(lines[0], QStringLiteral("Concordance\t"));
    // The line as the grid shows it (centred in the holder's window), after the hit's place.
    static const QRegularExpression value(
        QStringLiteral("^\\(search_word_position (\\d+), length 5\\) (.*)\t$"));
    const QRegularExpressionMatch m = value.match(lines[1]);
    ASSERT_TRUE(m.hasMatch()) << lines[1].toStdString();
    const QString text = m.captured(2);
    // The exported position counts from 1 within the text after the bracket, while mid counts from
    // 0. Taking five characters there must give the hit whatever padding the window width adds;
    // the next check trims that padding away.
    EXPECT_EQ(text.mid(m.captured(1).toInt() - 1, 5), QStringLiteral("horse"));
    EXPECT_EQ(text.trimmed(), QStringLiteral("the big grey horse ran"));
}

TEST_F(ConcordanceExports, WorkbookInSectionsGivesEachPositionItsColumn)
{
    lxtest::CapturingWriters writers;
    TConcordanceHolder h(nullptr, nullptr, nullptr, nullptr);
    TConcordanceList &list = *h.Concordance();
    list.SetUnicode(true);
    list.Add(std::make_unique<TConcordanceEntry>(&list, &h,
                                                 lineOf(QStringLiteral("x one two "),
                                                        QStringLiteral("cat"),
                                                        QStringLiteral(" three four y"))));
    TGridHeaderList &headings = list.GridHeadings();
    headings.Clear();
    headings.Add(GridHeading(QStringLiteral("N"), 1));
    headings.Add(GridHeading(QStringLiteral("Concordance"), kConcLineDataType, 400));
    headings.Add(GridHeading(QStringLiteral("Set"), 8));
    h.fSettings.collocate_horizons[0] = 2;
    h.fSettings.collocate_horizons[1] = 2;
    h.fSettings.context_horizons[0] = 1;
    h.fSettings.context_horizons[1] = 1;
    h.export_settings.conc_lines_in_sections = true;
    // The hit is position 50 and the collocate horizons are 2, so the span is 48 to 52. The
    // context horizons are set to a different value, 1, which would give 49 to 51, so the two
    // settings cannot be mistaken for each other.
    ASSERT_EQ(h.CurrentContextSpans(), (std::pair<std::uint8_t, std::uint8_t>{48, 52}));
    ASSERT_TRUE(h.SaveListAsExcel(&list, home.file(QStringLiteral("lines.xlsx"))));
    const lx::workbook::Workbook &book = *writers.workbook;
    // Five positions take the place of one concordance column, which makes four extra columns.
    // Headings to the right of it move by that number, so "Set" goes from column 3 to column 7.
    EXPECT_EQ(list.GetExtraColsAndDefineXLColWidthsAndColFormats(), 4);
    // The line's column and the five after it are 12 characters wide.
    QMap<int, double> widths; // the last width given to a column counts
    for (const auto &[col, width] : book.sheet(1).widths)
        widths.insert(col, width);
    for (int col = 2; col <= 7; ++col)
        EXPECT_EQ(widths.value(col), 12) << col;
    const QStringList headingsShown = {QStringLiteral("L2"), QStringLiteral("L1"),
                                       QStringLiteral("*"), QStringLiteral("R1"),
                                       QStringLiteral("R2")};
    const QStringList words = {QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("cat"),
                               QStringLiteral("three"), QStringLiteral("four")};
    // Column 1 holds the line number, so position 48 + k is in column 2 + k, from L2 in column 2
    // to R2 in column 6. Row 6 has the headings and row 7 the first line.
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(book.cellAt(1, 6, 2 + k).text, headingsShown[k]);
        EXPECT_EQ(book.cellAt(1, 7, 2 + k).text, words[k]) << k;
    }
    // The hit is bold in its colour; the set column follows the sections.
    EXPECT_EQ(book.cellAt(1, 7, 4).kind, lx::workbook::CellKind::String);
    EXPECT_TRUE(book.formats()[std::size_t(book.cellAt(1, 7, 4).format)].bold);
    EXPECT_EQ(book.cellAt(1, 6, 7).text, QStringLiteral("Set"));
    CloseAnExcelFile();

    // In columns: a workbook for ".xlsx", a text for ".XLS" (the extension test is exact).
    list.SetupCollocHorizons({1, 1});
    ASSERT_TRUE(list.ExportedInColumnsTo(home.file(QStringLiteral("cols.xlsx"))));
    const lx::workbook::Workbook &cols = *writers.workbook;
    // The first line is looked up relative to the list's own row offset, so the check still holds
    // if the heading block above the rows is moved by that offset.
    const int row = list.excel_formats.row_offset + 3;
    EXPECT_EQ(cols.cellAt(1, row, 1).text, QStringLiteral("1"));
    EXPECT_EQ(cols.cellAt(1, row, 2).text, QStringLiteral("two"));
    EXPECT_EQ(cols.cellAt(1, row, 3).text, QStringLiteral("cat"));
    EXPECT_EQ(cols.cellAt(1, row, 4).text, QStringLiteral("three"));
    const QString upper = home.file(QStringLiteral("cols.XLS"));
    ASSERT_TRUE(list.ExportedInColumnsTo(upper));
    EXPECT_TRUE(utf16Text(upper).contains(QStringLiteral("1\ttwo\tcat\tthree")));
}

} // namespace
