// The width of a concordance-line column in a workbook export: the characters setting when one
// is set, else the grid column's own width, never a sliver. The line's cell wraps in it.

#include "concordance/concordance_holder.h"
#include "concordance/concordance_list.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/workbook/excel_calls.h"
#include "runtime/lists/export_cells.h"
#include "tests/support/capturing_writers.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/suite_home.h"

#include <QMap>

#include <gtest/gtest.h>

namespace {

TEST(ConcordanceWorkbookWidths, LineColumnFollowsTheCharactersSettingOrTheGrid)
{
    lxtest::SuiteHome home;
    lxtest::ScopedRecordingDialogs dialogs;
    struct Case
    {
        int characters;
        double width;
    };
    const Case cases[] = {
        {0, double(AColumnWidthInChars(96, 400))}, // the whole line: as wide as the grid shows it
        {60, 66},
        {7, 7},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.characters);
        SetConcCharactersForTextOnly(c.characters);
        lxtest::CapturingWriters writers;
        TConcordanceHolder h(nullptr, nullptr, nullptr, nullptr);
        TConcordanceList &list = *h.Concordance();
        TKwickerEntryRec line;
        line.conc_line = QStringLiteral("the big grey horse ran");
        line.base.midpoint = 13;
        line.base.hit_characters = 5;
        list.Add(std::make_unique<TConcordanceEntry>(&list, &h, line));
        TGridHeaderList &headings = list.GridHeadings();
        headings.Clear();
        headings.Add(GridHeading(QStringLiteral("N"), 1));
        headings.Add(GridHeading(QStringLiteral("Concordance"), kConcLineDataType, 400));
        ASSERT_TRUE(h.SaveListAsExcel(&list, home.file(QStringLiteral("lines.xlsx"))));
        QMap<int, double> widths; // the last width given to a column counts
        for (const auto &[col, width] : writers.workbook->sheet(1).widths)
            widths.insert(col, width);
        EXPECT_DOUBLE_EQ(widths.value(2), c.width);
        int wrapped = 0;
        const lx::workbook::Workbook &book = *writers.workbook;
        for (int row = 1; row <= 10; ++row) {
            const lx::workbook::CellValue cell = book.cellAt(1, row, 2);
            if (cell.kind != lx::workbook::CellKind::Blank &&
                cell.text != QStringLiteral("Concordance")) {
                ASSERT_GE(cell.format, 0);
                wrapped += book.formats()[std::size_t(cell.format)].wrap;
            }
        }
        EXPECT_EQ(wrapped, 1);
        CloseAnExcelFile();
    }
    SetConcCharactersForTextOnly(0);
}

} // namespace
