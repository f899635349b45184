// A list exported whole as a workbook and as rich text through the holder: what lands in which
// cell (read back from the workbook the writer was given), numbers, column totals below the
// heading lines, plot positions, and failures.

#include "lexis/vocabler_holder.h"
#include "platform/resources/resources.h"
#include "platform/system/globals.h"
#include "platform/text/rich_text.h"
#include "platform/workbook/document_writers.h"
#include "platform/workbook/excel_calls.h"
#include "tests/support/capturing_writers.h"
#include "tests/support/file_bytes.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/suite_home.h"

#include <QFileInfo>

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <optional>

namespace {

using lx::workbook::CellKind;
using lx::workbook::Workbook;

class WorkbookExports : public ::testing::Test
{
protected:
    void SetUp() override { SetCurrentTool(0); }
    // Tests that call StartAnExcelFile themselves leave the workbook open; without this the next
    // test would begin with it still current.
    void TearDown() override { CloseAnExcelFile(); }

    // Appends to the main list the holder owns and returns that same list, so a second call in one
    // test would add the words again.
    TLXVocabler &threeWords()
    {
        TLXVocabler &list = *holder.MainListOfKind(lxlist::WordList);
        list.AddEntry({1, 10, 0, QStringLiteral("the"), {}, {}});
        list.AddEntry({1, 5, 0, QStringLiteral("a&b"), {}, {}});
        list.AddEntry({1, 1, 0, QStringLiteral("<x>dog"), {}, {}});
        return list;
    }
    // The text of a cell of the captured workbook's sheet 1 (numbers as their value).
    QString at(int row, int col, int sheet = 1) const
    {
        // Dereferences the captured workbook unchecked: call this only after an export has
        // succeeded.
        const lx::workbook::CellValue v = writers.workbook->cellAt(sheet, row, col);
        return v.kind == CellKind::Number ? QString::number(v.number) : v.text;
    }

    // Members are destroyed in reverse order, so the holder goes first, while the writers, dialogs
    // and home folder still exist.
    lxtest::SuiteHome home;
    lxtest::ScopedRecordingDialogs dialogs;
    lxtest::CapturingWriters writers;
    T_WholeVocablerHolder holder;
};

TEST_F(WorkbookExports, TitleHeadingsAndCellsLandInTheirColumns)
{
    TLXVocabler &list = threeWords();
    holder.OpenedFilename = QStringLiteral("/data/words.lst");
    holder.export_settings.export_all_columns = false;
    // Grid column c lands in sheet column c + 1, and a column left out keeps its place: 1 and 3 go
    // to sheet columns 2 and 4, with 3 blank between them.
    holder.export_settings.columns_to_export = {1, 3};
    const QString file = home.file(QStringLiteral("words.xlsx"));
    ASSERT_TRUE(holder.SaveListAsExcel(&list, file));
    ASSERT_TRUE(writers.workbook.has_value());
    const Workbook &book = *writers.workbook;

    EXPECT_EQ(book.sheet(1).name, QStringLiteral("Lantrovex word list"));
    // The title shows the file name without its folder, unlike the rich text export, which gives
    // the whole path.
    EXPECT_EQ(at(1, 1), QStringLiteral("Lantrovex Tools 8.0 word list (words.lst)"));
    ASSERT_EQ(book.sheet(1).merges.size(), 1u);
    EXPECT_EQ(book.sheet(1).merges[0].lastRow, 3);
    EXPECT_EQ(book.sheet(1).merges[0].lastColumn, 7);
    // Headings in row 6, then a row per entry; grid columns 0 and 2 stay empty.
    EXPECT_EQ(at(6, 2), lx::Res(u"_LXWord"));
    EXPECT_EQ(book.cellAt(1, 6, 1).kind, CellKind::Blank);
    EXPECT_EQ(at(7, 2), QStringLiteral("the"));
    EXPECT_EQ(at(8, 2), QStringLiteral("a&b"));
    EXPECT_EQ(at(9, 2), QStringLiteral("<x>dog"));
    EXPECT_EQ(book.cellAt(1, 9, 2).kind, CellKind::Rich); // the tag and the word in two colours
    EXPECT_EQ(book.cellAt(1, 7, 1).kind, CellKind::Blank);
    EXPECT_EQ(book.cellAt(1, 7, 3).kind, CellKind::Blank);
    EXPECT_EQ(book.cellAt(1, 7, 4).kind, CellKind::Number);
    // Three entries fill rows 7 to 9, so nothing may follow in row 10.
    EXPECT_EQ(book.cellAt(1, 10, 2).kind, CellKind::Blank);
    EXPECT_TRUE(dialogs->boxes.isEmpty());
}

TEST_F(WorkbookExports, NumbersRoundHalvesToEvenAndNonFiniteValuesStayEmpty)
{
    TLXVocabler &list = threeWords();
    // No export runs here to set things up, so the workbook and its formats must exist before a
    // cell is written.
    StartAnExcelFile(1);
    list.DefineExcelFormats();
    struct Case
    {
        double value;
        std::uint8_t kind;
        CellKind expectKind;
        // Compared only when a number is expected; for blank cells it is a filler.
        double expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {2.5, 0, CellKind::Number, 2},
        {3.5, 0, CellKind::Number, 4},
        {-2.5, 0, CellKind::Number, -2},
        {2.5, 3, CellKind::Number, 2.5},
        {nan, 0, CellKind::Blank, 0},
        {std::numeric_limits<double>::infinity(), 1, CellKind::Blank, 0},
        {7.0, 5, CellKind::Blank, 0},
    };
    int row = 1;
    for (const Case &c : cases) {
        list.SetExcelCellFromNumberDisplay(c.value, c.kind, row, 2, 2);
        const lx::workbook::CellValue v = CurrentExcelWorkbook()->cellAt(1, row, 2);
        EXPECT_EQ(v.kind, c.expectKind) << c.value;
        if (c.expectKind == CellKind::Number)
            EXPECT_EQ(v.number, c.expected) << c.value;
        else
            EXPECT_TRUE(v.text.isEmpty());
        // A fresh row for each case, so that a value which is refused reads as blank and not as
        // the number before it.
        ++row;
    }
}

// A word list with two column-total rows.
class TotalledList : public TLXVocabler
{
public:
    using TLXVocabler::TLXVocabler;
    int ColumnTotalRows() const override { return 2; }
    // Total rows count from 1. Each value encodes its own place, 100 * t + column, so a total
    // written to the wrong cell shows at once: row 1, column 2 gives 102.
    TGrid_data_rec ColumnTotal(int t, int column) const override
    {
        TGrid_data_rec rec;
        rec.numeric = column != 0;
        rec.text = column == 0 ? QStringLiteral("Total %1").arg(t) : QString();
        rec.value = 100.0 * t + column;
        return rec;
    }
};

TEST_F(WorkbookExports, ColumnTotalsGoBelowTheHeadingLines)
{
    TotalledList list(&holder, false, lxlist::WordList);
    list.AddEntry({1, 10, 0, QStringLiteral("the"), {}, {}});
    holder.export_settings.extra_caption = QStringLiteral("caption");
    ASSERT_TRUE(holder.SaveListAsExcel(&list, home.file(QStringLiteral("totals.xlsx"))));
    EXPECT_TRUE(at(1, 1).endsWith(lx::Res(u"_LXWithColumnTotals") + u')'));
    EXPECT_EQ(at(4, 1), QStringLiteral("caption"));
    // The label comes from grid column 0 but is written in sheet column 2, with a colon and space
    // added; it stands where column 1's 101 would have gone.
    EXPECT_EQ(at(5, 2), QStringLiteral("Total 1: "));
    EXPECT_EQ(at(5, 3), QStringLiteral("102"));
    EXPECT_EQ(at(6, 2), QStringLiteral("Total 2: "));
    EXPECT_EQ(at(6, 3), QStringLiteral("202"));
    // The headings and the rows follow the totals.
    EXPECT_EQ(at(9, 2), lx::Res(u"_LXWord"));
    EXPECT_EQ(at(10, 2), QStringLiteral("the"));
    // The caption and the two totals push the headings to row 9, three below their row 6 in the
    // plain export.
    EXPECT_EQ(list.excel_formats.row_offset, 6);
}

TEST_F(WorkbookExports, PlotPositionsFillTheSecondSheetUpToItsLastColumn)
{
    TLXVocabler &list = threeWords();
    StartAnExcelFile(1);
    list.DefineExcelFormats();
    TGrid_data_rec rec;
    rec.data_kind = 2;
    rec.text = QStringLiteral("a.txt");
    // Each position equals its ordinal, so a cell's number tells which position reached it. 20000
    // is more than a sheet row can hold.
    for (int i = 0; i < 20000; ++i)
        rec.plot.positions.append({i + 1, QString()});
    TColRowAndSheet cell{1, 7, 1};
    list.DoExportaCellToExcel(cell, rec, 1, 0);
    list.DoExportaCellToExcel(cell, rec, 2, 0);
    const Workbook &book = *CurrentExcelWorkbook();
    ASSERT_EQ(book.sheetCount(), 2);
    EXPECT_EQ(book.sheet(2).name, lx::Res(u"_LXPositions"));
    EXPECT_EQ(book.cellAt(2, 2, 1).text, lx::Res(u"_LXN")); // headings once, above the rows
    EXPECT_EQ(book.cellAt(2, 5, 3).number, 1);
    // Positions start in column 3 and a sheet ends at column 16384, so 16384 - 2 = 16382 of them
    // fit and the rest are dropped.
    EXPECT_EQ(book.cellAt(2, 5, 16384).number, 16382);
    EXPECT_EQ(book.cellAt(2, 6, 2).text, QStringLiteral("a.txt"));
    // Writing positions switches sheets; sheet 1 must be current again afterwards, or the list's
    // next cells would land among the plots.
    EXPECT_EQ(CurrentExcelSheet(), 1);
    EXPECT_TRUE(holder.export_settings.plot_sheet_started);
}

TEST_F(WorkbookExports, WithoutAWriterOrAWritableTargetTheOldFileStays)
{
    TLXVocabler &list = threeWords();
    const QString file = home.file(QStringLiteral("kept.xlsx"));
    ASSERT_TRUE(lxtest::WriteFileBytes(file, QByteArray("old")));
    // With no writer the save must fail, report it in one box, leave the existing file's bytes
    // alone and let go of the workbook it had begun.
    lx::InstalledDocumentWriters().writeWorkbook = nullptr;
    EXPECT_FALSE(holder.SaveListAsExcel(&list, file));
    EXPECT_EQ(lxtest::FileBytes(file), QByteArray("old"));
    EXPECT_EQ(dialogs->boxes.size(), 1);
    EXPECT_FALSE(ExcelFileAssigned());
}

TEST_F(WorkbookExports, RichTextHasTheHeadingLinesThenARowPerLine)
{
    TLXVocabler &list = *holder.MainListOfKind(lxlist::WordList);
    holder.OpenedFilename = QStringLiteral("/data/words.lst");
    lx::RichText rtf;
    const QString file = home.file(QStringLiteral("words.rtf"));
    ASSERT_TRUE(holder.SaveListAsRTF(&list, file, rtf));
    // An empty list gives the three heading lines alone, without a line of column headings.
    EXPECT_EQ(writers.richText,
              LantrovexControllerCaption() + QStringLiteral("\nword list\n/data/words.lst\n"));

    threeWords();
    holder.export_settings.export_all_columns = false;
    holder.export_settings.columns_to_export = {1, 2};
    // The same document is passed again, and the line count below shows that the second export
    // replaces the first text rather than adding to it.
    ASSERT_TRUE(holder.SaveListAsRTF(&list, file, rtf));
    const QStringList lines = writers.richText.split(u'\n');
    // Three heading lines, the column headings, three words, and the empty piece that split leaves
    // after the final newline: 3 + 1 + 3 + 1 = 8.
    ASSERT_EQ(lines.size(), 8);
    EXPECT_EQ(lines[3], lx::Res(u"_LXWord") + u'\t' + lx::Res(u"_LXFreq") + u'\t');
    // A tab follows every cell, the last one included.
    EXPECT_EQ(lines[4], QStringLiteral("the\t10\t"));
    EXPECT_FALSE(rtf.isPlainText());
}

} // namespace
