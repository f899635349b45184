/*
 * Checks the workbook model at two levels. Three table-driven suites test the pure helpers: sheet
 * naming, HTML cell markup and the carrying of rows to further sheets. The FlatCalls tests drive
 * the calls that all act on one current workbook: the fixture starts it, the test writes through
 * the calls without passing a handle, and the result is read back from the model. Sheets, rows and
 * columns count from 1, while format numbers and lists such as sheetNames() count from 0. Saving
 * goes through a writer slot shared by the whole process, so the fixture empties it after each
 * test.
 */
#include "platform/workbook/document_writers.h"
#include "platform/workbook/excel_calls.h"
#include "platform/workbook/html_cell.h"
#include "platform/workbook/workbook.h"

#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace lx::workbook;

namespace {

// One row for SafeSheetName. The name becomes part of the generated test's name, so it must be
// unique in its table and hold only letters, digits and underscores.
struct NameCase
{
    const char *name;
    // The wanted name, and the names already in use that the result must differ from even when
    // case is ignored.
    QString given;
    QStringList taken;
    QString expected;
};

// Numbering starts at 2, and the number counts towards the length limit. In
// numbered_long_name_still_fits the 36 characters are first cut to 31, which is taken; the base is
// then cut to 27 so that the four characters of " (2)" bring it back to 31. The reserved name is
// numbered although nothing is taken.
const NameCase kNameCases[] = {
    {"plain_kept", QStringLiteral("Word list"), {}, QStringLiteral("Word list")},
    {"forbidden_characters",
     QStringLiteral("a[b]c:d*e?f/g\\h"),
     {},
     QStringLiteral("a_b_c_d_e_f_g_h")},
    {"end_apostrophes_go", QStringLiteral("'quoted'"), {}, QStringLiteral("quoted")},
    {"inner_apostrophe_stays", QStringLiteral("it's"), {}, QStringLiteral("it's")},
    {"empty_and_apostrophes_only", QStringLiteral("''"), {}, QStringLiteral("Sheet")},
    {"cut_to_31",
     QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"),
     {},
     QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ01234")},
    {"duplicate_ignoring_case",
     QStringLiteral("NOTES.LST"),
     {QStringLiteral("notes.lst")},
     QStringLiteral("NOTES.LST (2)")},
    {"numbered_until_unique",
     QStringLiteral("x"),
     {QStringLiteral("X"), QStringLiteral("x (2)")},
     QStringLiteral("x (3)")},
    {"numbered_long_name_still_fits",
     QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"),
     {QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ01234")},
     QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0 (2)")},
    {"reserved_history", QStringLiteral("history"), {}, QStringLiteral("history (2)")},
};

class SheetNames : public ::testing::TestWithParam<NameCase>
{
};

TEST_P(SheetNames, FollowTheRules)
{
    const NameCase &c = GetParam();
    const QString got = SafeSheetName(c.given, c.taken);
    EXPECT_EQ(got, c.expected);
    // Checked for each row, so a numbered name that outgrew the limit fails here too.
    // QString::size() counts UTF-16 units, not visible characters.
    EXPECT_LE(got.size(), kMaxSheetNameLength);
}

// The lambda names each test after its row, as in
// WorkbookModel/SheetNames.FollowTheRules/cut_to_31, so a failure shows its case without counting
// indices.
INSTANTIATE_TEST_SUITE_P(WorkbookModel, SheetNames, ::testing::ValuesIn(kNameCases),
                         [](const auto &param_info) { return std::string(param_info.param.name); });

struct HtmlCase
{
    const char *name;
    const char16_t *html;
    // Expected runs as "text|colour|bold" joined by "/" (colour as 0x00BBGGRR, - for none).
    const char *runs;
};

// Markup gives red first, the model keeps red in the lowest byte: "#010203" comes out as 030201. A
// tag inside a font splits the run but keeps the colour, neighbours of the same look become one
// run, and what cannot be read as an entity or a tag stays as text. &#xD800; is kept literally
// because a lone surrogate is no character.
const HtmlCase kHtmlCases[] = {
    {"plain_text", u"word", "word|-|0"},
    {"one_font_run", u"<font color = \"#FF0000\">red</font>", "red|0000ff|0"},
    {"web_colour_name", u"<font color=\"blue\">b</font>", "b|ff0000|0"},
    {"hex_without_hash_single_quotes", u"<font color='00FF00'>g</font>", "g|00ff00|0"},
    {"two_runs", u"<font color = \"#010203\">a</font><font color = \"#0A0B0C\">b</font>",
     "a|030201|0/b|0c0b0a|0"},
    {"bold_inside_font", u"<font color = \"#FF0000\">x<b>y</b></font>z",
     "x|0000ff|0/y|0000ff|1/z|-|0"},
    {"entities", u"&lt;a&gt; &amp; &quot;&#233;&#x1F600;", "<a> & \"é😀|-|0"},
    {"unknown_entity_kept", u"&zork; &#xD800;", "&zork; &#xD800;|-|0"},
    {"stray_angle_is_text", u"a < b", "a < b|-|0"},
    {"unclosed_font_runs_on", u"<font color=\"#FF0000\">a", "a|0000ff|0"},
    {"unknown_colour_keeps_outer", u"<font color=\"nonsense\">a</font>", "a|-|0"},
    {"same_look_joined", u"<b>a</b><b>b</b>", "ab|-|1"},
    {"unknown_tag_dropped", u"<i>a</i>", "a|-|0"},
    {"empty", u"", ""},
};

class HtmlCells : public ::testing::TestWithParam<HtmlCase>
{
};

TEST_P(HtmlCells, GiveTheirRuns)
{
    const HtmlCase &c = GetParam();
    QStringList got;
    for (const HtmlRun &r : HtmlCellRuns(QStringView(c.html))) {
        // Padded to six hex digits, so 0x0000FF is compared as 0000ff and not as ff.
        const QString colour = r.colour == kNoColour
                                   ? QStringLiteral("-")
                                   : QStringLiteral("%1").arg(r.colour, 6, 16, QChar(u'0'));
        got << QStringLiteral("%1|%2|%3").arg(r.text, colour).arg(r.bold ? 1 : 0);
    }
    // No runs at all join to an empty string, which the empty row expects; a single run with empty
    // text would show as "|-|0" and fail.
    EXPECT_EQ(got.join(u'/'), QString::fromUtf8(c.runs));
}

INSTANTIATE_TEST_SUITE_P(WorkbookModel, HtmlCells, ::testing::ValuesIn(kHtmlCases),
                         [](const auto &param_info) { return std::string(param_info.param.name); });

struct AddressCase
{
    const char *name;
    // The values are in the order column, row, sheet; the row may lie beyond the end of the sheet.
    TColRowAndSheet in;
    TColRowAndSheet out;
};

// Rows count from 1, so row 1048576 must stay on its sheet and not turn into row 0 of the next. In
// two_sheets_on, row 2 * 1048576 + 5 from sheet 2 passes two full sheets and lands on sheet 4, row
// 5.
const AddressCase kAddressCases[] = {
    {"first_row", {3, 1, 1}, {3, 1, 1}},
    {"last_row_of_sheet", {3, 1048576, 1}, {3, 1048576, 1}},
    {"one_past", {3, 1048577, 1}, {3, 1, 2}},
    {"two_sheets_on", {2, 2 * 1048576 + 5, 2}, {2, 5, 4}},
};

class Addresses : public ::testing::TestWithParam<AddressCase>
{
};

TEST_P(Addresses, GoOnToFurtherSheets)
{
    const AddressCase &c = GetParam();
    const TColRowAndSheet got = ComputedExcelColAndsheet(c.in);
    EXPECT_EQ(got.col, c.out.col);
    EXPECT_EQ(got.row, c.out.row);
    EXPECT_EQ(got.sheet, c.out.sheet);
}

INSTANTIATE_TEST_SUITE_P(WorkbookModel, Addresses, ::testing::ValuesIn(kAddressCases),
                         [](const auto &param_info) { return std::string(param_info.param.name); });

class FlatCalls : public ::testing::Test
{
protected:
    void SetUp() override { StartAnExcelFile(1); }
    void TearDown() override
    {
        // A test may have closed the workbook itself, as the first one does, so this call must
        // also work with none open.
        CloseAnExcelFile();
        // A writer installed by a test can hold references to that test's local variables, which
        // are gone by now; left in place, it could be called by a later test.
        lx::InstalledDocumentWriters() = {};
    }
    // Looks up the current workbook on each call, so it follows a restart within a test. Use it
    // only while a workbook is open.
    static const Workbook &book() { return *CurrentExcelWorkbook(); }
};

TEST_F(FlatCalls, SheetsAreAddedNamedAndActivated)
{
    EXPECT_TRUE(ExcelFileAssigned());
    EXPECT_EQ(ExcelSheetCount(), 1);
    EXPECT_EQ(AddASheet(), 2);
    SetAnActiveSheetname(1, QStringLiteral("Lantrovex list: word/list"));
    // Differs only in case from what the first name became once its colon and slash were replaced,
    // so this sheet gets a number.
    SetAnActiveSheetname(2, QStringLiteral("LANTROVEX LIST_ WORD_LIST"));
    EXPECT_EQ(book().sheetNames(), (QStringList{QStringLiteral("Lantrovex list_ word_list"),
                                                QStringLiteral("LANTROVEX LIST_ WORD_LIST (2)")}));
    // A sheet's own name is no other sheet's: in another case it is taken as it is.
    SetAnActiveSheetname(2, QStringLiteral("lantrovex list_ word_list (2)"));
    EXPECT_EQ(book().sheetNames()[1], QStringLiteral("lantrovex list_ word_list (2)"));
    SetAnActiveSheet(2);
    SetACellString(1, 1, QStringLiteral("second"));
    SetAnActiveSheet(7); // no such sheet: the second stays active
    SetACellString(2, 1, QStringLiteral("still second"));
    EXPECT_EQ(book().cellAt(2, 1, 1).text, QStringLiteral("second"));
    EXPECT_EQ(book().cellAt(2, 2, 1).text, QStringLiteral("still second"));
    // The same address on the first sheet is untouched: writes go to the active sheet alone.
    EXPECT_EQ(book().cellAt(1, 1, 1).kind, CellKind::Blank);
    CloseAnExcelFile();
    EXPECT_FALSE(ExcelFileAssigned());
    EXPECT_EQ(ExcelSheetCount(), 0);
    SetACellString(1, 1, QStringLiteral("nowhere")); // no workbook: nothing happens
}

TEST_F(FlatCalls, FormatsAreInternedAndKeepTheirArguments)
{
    const int a = DefinedFormatNum0Based(0, QStringLiteral("#,##0.00"), 2, 1, 0x00FFFFFF,
                                         0x000000FF, 536870911, -1, 0, 1);
    const int b = DefinedFormatNum0Based(0, QStringLiteral("#,##0"), 1, 1, 0x00FFFFFF, 0x000000FF,
                                         536870911, 300, 1, 0);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    // The same arguments give the first number again instead of a third format.
    EXPECT_EQ(DefinedFormatNum0Based(0, QStringLiteral("#,##0.00"), 2, 1, 0x00FFFFFF, 0x000000FF,
                                     536870911, -1, 0, 1),
              a);
    const CellFormat &f = book().formats()[std::size_t(b)];
    EXPECT_EQ(f.numberFormat, QStringLiteral("#,##0"));
    EXPECT_EQ(f.alignment, 1);
    EXPECT_EQ(f.fontHeight, 300);
    EXPECT_EQ(f.bold, 1);
    // The colour was given as 0x000000FF, red in the lowest byte; as RGB it is 0xFF0000.
    EXPECT_EQ(BgrToRgb(f.fontColour), 0xFF0000u);
    // Neither of the two refused values fits in the 24 bits of a colour. Zero does: it is black,
    // and must not be mistaken for "no colour".
    EXPECT_FALSE(IsWritableColour(536870911));
    EXPECT_FALSE(IsWritableColour(std::int32_t(0x80000005)));
    EXPECT_TRUE(IsWritableColour(0));
}

TEST_F(FlatCalls, HtmlCellsOfOneRunArePlainStringsInThatRunsFormat)
{
    const int cell =
        DefinedFormatNum0Based(0, QStringLiteral("@"), 1, 1, 0x00FFFFFF, 0, 536870911, -1, 0, 0);
    // A single run needs no rich text: the cell becomes a plain string whose format is the given
    // one with the run's font colour.
    SetACellHTMLStringWithFormat(1, 1, QStringLiteral("<font color = \"#00FF00\">one</font>"),
                                 cell);
    SetACellHTMLStringWithFormat(
        1, 2,
        QStringLiteral("<font color = \"#FF0000\">a&lt;</font><font color = \"#0000FF\">b</font>"),
        cell);
    const CellValue one = book().cellAt(1, 1, 1);
    ASSERT_EQ(one.kind, CellKind::String);
    EXPECT_EQ(one.text, QStringLiteral("one"));
    const CellFormat &oneFormat = book().formats()[std::size_t(one.format)];
    EXPECT_EQ(BgrToRgb(oneFormat.fontColour), 0x00FF00u);
    EXPECT_EQ(oneFormat.numberFormat, QStringLiteral("@")); // the cell's own format underneath
    const CellValue two = book().cellAt(1, 1, 2);
    ASSERT_EQ(two.kind, CellKind::Rich);
    // A rich cell keeps the format it was given; the colours sit in the formats of its runs.
    EXPECT_EQ(two.format, cell);
    ASSERT_EQ(two.runs.size(), 2);
    EXPECT_EQ(two.runs[0].text, QStringLiteral("a<"));
    EXPECT_EQ(BgrToRgb(book().formats()[std::size_t(two.runs[1].format)].fontColour), 0x0000FFu);
}

// Coloured runs handed over directly are the cell that the HTML of the same runs gives.
TEST_F(FlatCalls, RunsGiveTheCellOfTheirHtml)
{
    using lx::workbook::HtmlRun;
    const int cell =
        DefinedFormatNum0Based(0, QStringLiteral("@"), 1, 1, 0x00FFFFFF, 0, 536870911, -1, 0, 0);
    const QString longText(lx::workbook::kMaxCellText + 5, u'x');
    // Besides plain and escaped text, the cases cover neighbours of one colour, empty runs around
    // a single real one, nothing but an empty run, and texts that pass the cell limit in the first
    // or in the second run.
    const QList<QList<HtmlRun>> cases = {
        {{QStringLiteral("word"), 0x0000FF}},
        {{QStringLiteral("<"), 0x00FF00},
         {QStringLiteral("w\u00E9\\&\"\U0001F600"), 0x0000FF},
         {QStringLiteral(">+"), 0x00FF00}},
        {{QStringLiteral("a"), 0x112233}, {QStringLiteral("b"), 0x112233}},
        {{QString(), 0x00FF00}, {QStringLiteral("only"), 0x0000FF}, {QString(), 0x00FF00}},
        {{QString(), 0x00FF00}},
        {{longText, 0x0000FF}},
        {{QStringLiteral("ab"), 0x0000FF}, {longText, 0x00FF00}},
    };
    const auto html = [](const QList<HtmlRun> &runs) {
        QString out;
        for (const HtmlRun &r : runs) {
            // Left out of the markup, so the direct call has to drop empty runs by itself to give
            // the same cell.
            if (r.text.isEmpty())
                continue;
            QString escaped = r.text;
            // The ampersand must be replaced first; done later, it would turn the "&lt;" made from
            // "<" into "&amp;lt;".
            escaped.replace(u'&', QStringLiteral("&amp;"))
                .replace(u'<', QStringLiteral("&lt;"))
                .replace(u'>', QStringLiteral("&gt;"))
                .replace(u'"', QStringLiteral("&quot;"));
            // The run's colour has red lowest and the markup has it first, so 0x0000FF is written
            // as #ff0000. The text is appended after arg(), which keeps a percent sign in it from
            // being read as a placeholder.
            out += QStringLiteral("<font color = \"#%1\">")
                       .arg(BgrToRgb(r.colour), 6, 16, QChar(u'0')) +
                   escaped + QStringLiteral("</font>");
        }
        return out;
    };
    for (int i = 0; i < cases.size(); ++i) {
        // Case i fills row i + 1, with the direct cell in column 1 and the parsed one in column 2.
        SetACellRunsWithFormat(i + 1, 1, cases[i], cell);
        SetACellHTMLStringWithFormat(i + 1, 2, html(cases[i]), cell);
        const CellValue direct = book().cellAt(1, i + 1, 1);
        const CellValue parsed = book().cellAt(1, i + 1, 2);
        EXPECT_EQ(direct.kind, parsed.kind) << i;
        // Comparing numbers is enough because equal formats are interned under one number.
        EXPECT_EQ(direct.format, parsed.format) << i;
        EXPECT_EQ(direct.text, parsed.text) << i;
        // Fatal on a mismatch, since the loop below indexes both lists by the length of one.
        ASSERT_EQ(direct.runs.size(), parsed.runs.size()) << i;
        for (int r = 0; r < direct.runs.size(); ++r) {
            EXPECT_EQ(direct.runs[r].text, parsed.runs[r].text) << i;
            EXPECT_EQ(direct.runs[r].format, parsed.runs[r].format) << i;
        }
    }
    // Fixed expectations for the joined and the cut case, so that both ways being wrong alike does
    // not pass.
    EXPECT_EQ(book().cellAt(1, 3, 1).text, QStringLiteral("ab"));
    EXPECT_EQ(book().cellAt(1, 6, 1).text.size(), lx::workbook::kMaxCellText);
}

TEST_F(FlatCalls, NumbersAndTheirLimits)
{
    SetACellIntWithFormat(1, 1, 42, 0);
    SetACellDouble(1, 2, 2.5);
    // NaN and infinity cannot be kept as numbers and leave a blank cell, which still carries the
    // format it was given.
    SetACellDouble(1, 3, std::numeric_limits<double>::quiet_NaN());
    SetACellDoubleWithFormat(1, 4, std::numeric_limits<double>::infinity(), 0);
    EXPECT_EQ(book().cellAt(1, 1, 1).number, 42.0);
    EXPECT_EQ(book().cellAt(1, 1, 1).format, 0);
    EXPECT_EQ(book().cellAt(1, 1, 2).number, 2.5);
    EXPECT_EQ(book().cellAt(1, 1, 3).kind, CellKind::Blank);
    EXPECT_EQ(book().cellAt(1, 1, 4).kind, CellKind::Blank);
    EXPECT_EQ(book().cellAt(1, 1, 4).format, 0);
}

TEST_F(FlatCalls, TextsKeepTheirCharactersAndLoneSurrogatesBecomeReplacements)
{
    const char16_t lone[] = {u'a', 0xD800, u'b', 0xDC00, 0};
    SetACellString(1, 1, QString::fromUtf16(u"é€😀\t\x01"));
    SetACellString(1, 2, QString::fromUtf16(lone));
    EXPECT_EQ(book().cellAt(1, 1, 1).text, QString::fromUtf16(u"é€😀\t\x01"));
    EXPECT_EQ(book().cellAt(1, 1, 2).text, QString::fromUtf16(u"a\uFFFDb\uFFFD"));
}

TEST_F(FlatCalls, CellsPastTheSheetsLimits)
{
    SetACellString(1, kMaxColumns, QStringLiteral("last column"));
    // Columns past the last are dropped, unlike rows, which go on to another sheet.
    SetACellString(1, kMaxColumns + 1, QStringLiteral("past it"));
    SetACellString(1, 0, QStringLiteral("before it"));
    EXPECT_EQ(book().cellAt(1, 1, kMaxColumns).text, QStringLiteral("last column"));
    EXPECT_EQ(book().sheet(1).cells.size(), 1u);

    // A text past the cell limit is cut without splitting the pair at the cut.
    QString longText(kMaxCellText - 1, u'a');
    // The emoji takes two UTF-16 units, the first of them the last that fits. Keeping it alone
    // would leave half a pair, so the text ends one unit short of the limit.
    longText += QStringLiteral("😀tail");
    SetACellString(2, 1, longText);
    EXPECT_EQ(book().cellAt(1, 2, 1).text, QString(kMaxCellText - 1, u'a'));

    // Rows past the last go on to a further sheet, named after this one.
    SetAnActiveSheetname(1, QStringLiteral("List"));
    // Three rows past the end is row 3 of the next sheet, which this write has to create.
    SetACellString(kMaxRows + 3, 2, QStringLiteral("overflow"));
    ASSERT_EQ(ExcelSheetCount(), 2);
    EXPECT_EQ(book().sheetNames()[1], QStringLiteral("List (2)"));
    EXPECT_EQ(book().cellAt(2, 3, 2).text, QStringLiteral("overflow"));
}

TEST_F(FlatCalls, MergesWidthsAndRewrites)
{
    // Row and column of one corner, then of the other. The lower right corner comes first here,
    // and the stored merge must still run from 1,1 to 3,4.
    MergeCells(3, 4, 1, 1, -1);
    MergeCells(5, 5, 5, 5, -1); // one cell: no merge
    ASSERT_EQ(book().sheet(1).merges.size(), 1u);
    const Merge m = book().sheet(1).merges[0];
    EXPECT_EQ(m.firstRow, 1);
    EXPECT_EQ(m.firstColumn, 1);
    EXPECT_EQ(m.lastRow, 3);
    EXPECT_EQ(m.lastColumn, 4);
    MergeCells(1, 1, 3, 4, -1); // the same range again: still one
    MergeCells(10, 1, 10, 4, -1);
    // Shares columns 3 and 4 of row 10 with the merge above; overlapping merges may not both stay.
    MergeCells(10, 3, 11, 6, -1); // overlaps the one before and replaces it
    ASSERT_EQ(book().sheet(1).merges.size(), 2u);
    EXPECT_EQ(book().sheet(1).merges[1].firstColumn, 3);
    SetAColumnWidthInChars(2, 12);
    EXPECT_EQ(book().sheet(1).widths.back(), (std::pair<int, double>(2, 12.0)));

    // Written out of order and twice: the writer's order has each address once, its last
    // write, by row and column.
    SetACellString(2, 2, QStringLiteral("b"));
    SetACellString(1, 3, QStringLiteral("a"));
    SetACellString(2, 2, QStringLiteral("b2"));
    // Gives 2,1 a format and no text; such a cell has its place in the order too.
    FormatACellDefinedFormatNum(0, 2, 1);
    // Belongs to the workbook open now, so it must not be used after the restart further down.
    const Sheet &s = book().sheet(1);
    QStringList order;
    // The order is a list of indices into cells, which itself stays in the order of writing.
    for (std::size_t i : s.orderedCells())
        order << QStringLiteral("%1,%2").arg(s.cells[i].row).arg(s.cells[i].col);
    EXPECT_EQ(order.join(u' '), QStringLiteral("1,3 2,1 2,2"));
    EXPECT_EQ(book().cellAt(1, 2, 2).text, QStringLiteral("b2"));
    EXPECT_FALSE(s.cellsInOrder());

    // Cells written row by row are their own order until an address is written again.
    StartAnExcelFile(1);
    SetACellString(1, 1, QStringLiteral("a"));
    SetACellInt(1, 2, 1);
    SetACellString(2, 1, QStringLiteral("b"));
    EXPECT_TRUE(book().sheet(1).cellsInOrder());
    // Writing the last address again is enough to end the plain order, as one address then has two
    // entries.
    SetACellString(2, 1, QStringLiteral("c"));
    EXPECT_FALSE(book().sheet(1).cellsInOrder());
}

TEST_F(FlatCalls, SavingGoesThroughTheInstalledWriter)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("list.xls"));
    EXPECT_FALSE(SaveAnExcelFile(target)); // no writer installed
    EXPECT_FALSE(LastExcelError().isEmpty());

    int writes = 0;
    QString written;
    // Stands in for a real writer: it counts its calls and notes the name it is handed. It
    // captures locals by reference, so it must not outlive this test.
    lx::InstalledDocumentWriters().writeWorkbook = [&](const Workbook &, const QString &name,
                                                       QString *) {
        ++writes;
        written = name;
        QFile f(name);
        return f.open(QIODevice::WriteOnly) && f.write("x") == 1;
    };
    SetACellString(1, 1, QStringLiteral("a"));
    ASSERT_TRUE(SaveAnExcelFile(target));
    // The x is added before the writer is called: list.xls is written, and reported, as list.xlsx.
    EXPECT_EQ(written, target + u'x');
    EXPECT_EQ(LastSavedExcelFileName(), target + u'x');
    ASSERT_TRUE(SaveAnExcelFile(target)); // unchanged: not written again
    EXPECT_EQ(writes, 1);
    // A change after a save makes the next save write again.
    SetACellString(1, 2, QStringLiteral("b"));
    ASSERT_TRUE(SaveAnExcelFile(target));
    EXPECT_EQ(writes, 2);

    lx::InstalledDocumentWriters().writeWorkbook = [](const Workbook &, const QString &,
                                                      QString *error) {
        *error = QStringLiteral("disk full");
        return false;
    };
    // Without this change the save would count as already done and succeed without reaching the
    // failing writer.
    SetACellString(1, 3, QStringLiteral("c"));
    EXPECT_FALSE(SaveAnExcelFile(target));
    EXPECT_EQ(LastExcelError(), QStringLiteral("disk full"));
}

} // namespace
