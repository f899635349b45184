// The holder's whole-list exports as a workbook and as rich text.

#include "model/work_derived.h"
#include "platform/dialogs/dialogs.h"
#include "platform/resources/resources.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/system/globals.h"
#include "platform/system/logging.h"
#include "platform/text/rich_text.h"
#include "platform/workbook/document_writers.h"
#include "platform/workbook/excel_calls.h"
#include "runtime/lists/export_cells.h"

#include <QFileInfo>

#include <algorithm>

// Builds a list's workbook from the top down, and its rich text in a document the caller supplies.
// For a workbook, the title block and column totals are written first and leave their height in
// the list's excel_formats.row_offset, from which SaveListAsExcel works out the heading row; the
// header step must therefore run before the rows. Both exports walk grid rows from 0, the
// headings, to the row count, refilling one row record, and write the cells marked as exported.
// The workbook calls pass no handle, so they act on one current workbook that has to be started
// before cells are set.
void TLantrovexholder::DoStartAnExcelFile(TExcel_job_task /*disambiguator*/,
                                          TLXBaseLemmaMatchCapableList *aList)
{
    StartAnExcelFile(1);
    if (aList)
        aList->DefineExcelFormats();
}

// A name that is empty or only a folder is refused before the workbook is touched, so it is then
// still open. Otherwise it is closed whether or not the save worked, and the save's result is kept
// for the message and the caller.
bool TLantrovexholder::DoCloseAnExcelfile(const QString &aFilename,
                                          std::int32_t /*aprocedure_signal*/)
{
    if (aFilename.isEmpty() || QFileInfo(aFilename).fileName().isEmpty())
        return false;
    const bool ok = SaveAnExcelFile(aFilename);
    CloseAnExcelFile();
    if (!ok)
        lx::FailedToSave(nullptr, aFilename);
    return ok;
}

// The list must not be null here, though DoStartAnExcelFile accepts that. Rows 1 to 3 hold the
// title, the added header takes row 4 when given, and the extra caption takes the next free row.
void TLantrovexholder::StartAndDefineHeaderExcelFile(TLXBaseLemmaMatchCapableList *aList,
                                                     const QString &added_header_str)
{
    DoStartAnExcelFile(TExcel_job_task::exc_saveas, aList);
    const QString kind = ListTypeAsString(aList->ListType());
    SetAnActiveSheetname(1, lx::FormatRes(u"_LXLantrovexList", {kind}));
    aList->DefineExcelFormats();
    const int totals = std::max(0, aList->ColumnTotalRows());
    QString title =
        totals > 0 ? lx::Format(QStringLiteral("%s (%s)"), {kind, lx::Res(u"_LXWithColumnTotals")})
                   : lx::Format(QStringLiteral("%s %s"),
                                {lx::Format(QStringLiteral("%s %d.0"),
                                            {QStringLiteral("Lantrovex Tools"), 8}),
                                 kind});
    if (!OpenedFilename.isEmpty())
        title += QStringLiteral(" (") + QFileInfo(OpenedFilename).fileName() + u')';
    // A setting outside the range is brought to its nearer end: 0 gives 7 columns and 250 gives
    // 100.
    const int span = std::clamp(export_settings.title_column_span, 7, 100);
    const int titleFormat = aList->excel_formats.title;
    MergeCells(1, 1, 3, span, -1);
    SetACellStringWithFormat(1, 1, title, titleFormat);
    int lines = 3;
    if (!added_header_str.isEmpty()) {
        MergeCells(4, 1, 4, span, -1);
        SetACellStringWithFormat(4, 1, added_header_str, titleFormat);
        lines = 4;
    }
    if (!export_settings.extra_caption.isEmpty())
        SetACellString(++lines, 1, export_settings.extra_caption);
    // The totals go below the heading lines, so that neither overwrites the other.
    const int below = totals > 0 ? lines - 3 : 0;
    const TGridHeaderList &headings = aList->GridHeadings();
    // With no headings this is -1 and the loop over columns does not run.
    const int last = std::min(headings.Count() - 1, lx::workbook::kMaxColumns - 1);
    for (int t = 1; t <= totals; ++t) {
        const int row = 3 + below + t;
        for (int c = 0; c <= last; ++c) {
            if (!export_settings.export_all_columns &&
                !export_settings.columns_to_export.contains(c))
                continue;
            TGrid_data_rec total = aList->ColumnTotal(t, c);
            // Column 0 supplies the label of the totals row, which is written under the main word
            // column instead of the first. The record is formatted first because the label is
            // taken from its text.
            if (c == 0) {
                FormatDataAsString(total);
                SetACellString(row, aList->MainWordColumn() + 1,
                               RelevantAffixesOfStringData(total) + QStringLiteral(": "));
            } else if (headings.GetDatum(c).kind_code != 0 && total.numeric && !total.no_value) {
                // Grid column c keeps worksheet column c + 1, as in the rows.
                SetACellDoubleWithFormat(row, c + 1, total.value,
                                         aList->excel_formats.default_number);
            }
        }
    }
    // With two totals and a caption in row 4, below is 1, the totals fill rows 5 and 6, and the
    // offset is 3 + 2 + 1 = 6. SaveListAsExcel then puts the headings in row 8, leaving row 7
    // blank.
    aList->excel_formats.row_offset = 3 + totals + below;
}

bool TLantrovexholder::SaveListAsExcel(TLXBaseLemmaMatchCapableList *aList, const QString &fname)
{
    if (!aList)
        return false;
    const PinnedSettings pinned;
    CheckExportSettings();
    const bool sections =
        aList->ListType() == lxlist::Concordance && export_settings.conc_lines_in_sections;
    // These two flags live in the holder's settings and outlast one export, so each workbook
    // starts with them cleared.
    export_settings.plot_sheet_started = false;
    export_settings.timeline_sheet_started = false;
    StartAndDefineHeaderExcelFile(aList);
    // An empty span, first above last, for exports that do not cut the line into sections.
    int first = 0;
    int last = -1;
    int further = 0;
    if (sections) {
        const auto spans = CurrentContextSpans();
        first = spans.first;
        last = spans.second;
        export_settings.first_section = spans.first;
        export_settings.last_section = spans.second;
        further = aList->GetExtraColsAndDefineXLColWidthsAndColFormats();
    }
    // The heading row follows the title rows and column totals.
    const int start = 2 + aList->excel_formats.row_offset;
    int exported = 0;
    TGridDataArrayRec row;
    ThrottledYield yield;
    const int rows = aList->TotalRowCount();
    for (int r = 0; rows > 0 && r <= rows; ++r) {
        // The clock is read every 64 rows.
        if (r % 64 == 0)
            yield();
        if (!aList->IsAnExportableGridRow(r) || !aList->EntryDetailsAsGridDataRecs(r, false, row))
            continue;
        if (exported == 1) {
            // Room for the cells of the rows to come, as many to a row as this one gives.
            const auto columns = std::count_if(row.cells.cbegin(), row.cells.cend(),
                                               [](const TGrid_data_rec &c) { return c.exported; });
            ReserveExcelCells(std::int64_t(rows) * (columns + (sections ? further : 0)));
        }
        // Counting the rows written, not the grid rows, leaves no gaps: with start at 5 and grid
        // row 2 skipped, rows 0, 1 and 3 go to worksheet rows 5, 6 and 7.
        TColRowAndSheet cell = TLXBaseLemmaMatchCapableList::ExcelFileCell(start + exported, {});
        ++exported;
        int added = 0;
        for (TGrid_data_rec &rec : row.cells) {
            // The cells come in rising column order, so the first one beyond the sheet's width
            // ends the row.
            if (rec.data_column >= lx::workbook::kMaxColumns)
                break;
            // Worksheet columns count from 1, and added moves what follows a line cut into
            // sections. With further at 4 and an exported line in grid column 1, the line starts
            // in column 2 and grid column 2 goes to column 7.
            cell.col = rec.data_column + 1 + added;
            const bool line = sections && rec.data_type == kConcLineDataType;
            if (r == 0) {
                if (!rec.exported)
                    continue;
                if (line) {
                    for (int s = first; s <= last; ++s, ++cell.col)
                        aList->DoExportAHeadingCell(cell, ConcordanceSpanStr(TConcordance_span(s)));
                    added += further;
                } else {
                    aList->DoExportAHeadingCell(cell, rec.text);
                }
                continue;
            }
            if (line)
                added += further;
            if (rec.exported) {
                // The call gets a copy, so the position kept for the rest of the row does not
                // depend on what it does with it.
                TColRowAndSheet at = cell;
                aList->DoExportaCellToExcel(at, rec, r, rec.data_column);
            }
        }
    }
    if (!SaveAnExcelFile(fname)) {
        // The error text is read before the workbook is closed, while it still belongs to the
        // failed save.
        AddToLogFile(
            QStringLiteral("Workbook export to %1 failed: %2").arg(fname, LastExcelError()));
        CloseAnExcelFile();
        lx::FailedToSave(nullptr, ExcelTargetName(fname));
        return false;
    }
    return true;
}

// Whatever the caller's document held is cleared first, and it keeps the new content after the
// return, even when the file could not be written.
bool TLantrovexholder::SaveListAsRTF(TLXBaseLemmaMatchCapableList *aList, const QString &fname,
                                     lx::RichText &rtf)
{
    if (!aList)
        return false;
    const PinnedSettings pinned;
    CheckExportSettings();
    rtf.clear();
    rtf.setSize(12);
    rtf.insert(LantrovexControllerCaption());
    rtf.lineBreak();
    rtf.insert(ListTypeAsString(aList->ListType()));
    rtf.lineBreak();
    rtf.insert(OpenedFilename);
    rtf.lineBreak();
    TGridDataArrayRec row;
    ThrottledYield yield;
    const int rows = aList->TotalRowCount();
    for (int r = 0; rows > 0 && r <= rows; ++r) {
        // The clock is read every 64 rows.
        if (r % 64 == 0)
            yield();
        if (!aList->IsAnExportableGridRow(r) || !aList->EntryDetailsAsGridDataRecs(r, false, row))
            continue;
        // Both sizes are taken before the row goes in, so that the differences after it give what
        // one row adds.
        const qsizetype unitsBefore = rtf.length();
        const qsizetype runsBefore = rtf.runCount();
        for (TGrid_data_rec &rec : row.cells) {
            if (rec.exported)
                aList->DoExportaCellToRTF(rec, rec.data_column, rtf);
        }
        rtf.lineBreak();
        if (r == 1 && rows > 1) {
            // Room for the rows to come, each up to twice as long as the first, so that the
            // text is not copied again and again as it grows (room never written to takes no
            // memory).
            const qsizetype left = rows - 1;
            // With 1,000 rows and a first row of 80 units and 6 runs, this adds room for 999 * 80
            // * 2 = 159,840 units and 5,994 runs. Having left as a qsizetype keeps the products
            // out of int arithmetic. If row 1 is skipped nothing is reserved, which costs only
            // speed.
            rtf.reserve(rtf.length() + left * (rtf.length() - unitsBefore) * 2,
                        rtf.runCount() + left * (rtf.runCount() - runsBefore));
        }
    }
    rtf.setPlainText(false);
    if (rtf.isEmpty())
        return false;
    const auto &write = lx::InstalledDocumentWriters().writeRichText;
    QString error;
    // The writer may not be installed, so it is tested before the call. In that case error stays
    // empty and nothing is logged, but the user still gets the failure message.
    if (!write || !write(rtf, fname, &error)) {
        if (!error.isEmpty())
            AddToLogFile(QStringLiteral("Rich-text export to %1 failed: %2").arg(fname, error));
        lx::FailedToSave(nullptr, fname);
        return false;
    }
    return true;
}
