// The list base's workbook and rich-text cell writers: formats and widths of the worksheet
// columns, numbers, coloured texts, plot positions on a second worksheet, and cells as rich
// text.

#include "model/work_base.h"
#include "platform/resources/resources.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/styles/styles.h"
#include "platform/system/globals.h"
#include "platform/system/logging.h"
#include "platform/text/rich_text.h"
#include "platform/workbook/excel_calls.h"
#include "runtime/lists/lxbaseholderunit.h"
#include "runtime/text/text_conversions.h"

#include <array>
#include <cmath>
#include <tuple>

namespace {

// Given to DefinedFormatNum0Based in the argument after the two style colours, with the same value
// in both formats defined here.
constexpr std::int32_t kNoBorder = 536870911;
// The most plot positions a row of the second worksheet takes (columns 3 to 16,384).
constexpr int kMostPlotPositions = 16382;

// The current style is asked for on each call and not kept, so calls on either side of a style
// change can give different colours.
std::int32_t styleColour(int kind, int part)
{
    return GetWordHandling4Colour(GetCurrentTMSStyle(), kind, part);
}

// Period k (from 0) of a timeline goes to column k + 4 of its worksheet; the sheet's last
// column takes the last period written.
constexpr int kFirstPeriodColumn = 4;
// With a sheet of 16,384 columns this comes to 16,381: period 0 sits in column 4 and period 16,380
// in column 16,384.
constexpr int kMostTimelinePeriods = lx::workbook::kMaxColumns - kFirstPeriodColumn + 1;
// The most periods the timeline's own limit lets through, before the sheet's.
constexpr int kTimelinePeriodLimit = 16383;

// A row of the flat calls: rows on a further sheet counted on from the first sheet's, which
// the workbook carries on to that sheet.
int flatRow(const TColRowAndSheet &cell)
{
    // Sheets and rows count from 1, so a cell on sheet 1 keeps its row. With 1,048,576 rows to a
    // sheet, row 5 of sheet 2 becomes 1,048,581.
    return (cell.sheet - 1) * lx::workbook::kMaxRows + cell.row;
}

// The text colour of a style (0x00BBGGRR); the styles' colours are fixed, so the last one
// asked for is kept.
std::int32_t styleTextColour(int style)
{
    // Each thread keeps its own pair, so no lock is needed; -1 means that nothing has been looked
    // up yet.
    thread_local int lastStyle = -1;
    thread_local std::int32_t lastColour = 0;
    // A negative style is looked up on each call. Without that test, a first call with style -1
    // would match the starting value and return colour 0 unasked.
    if (style != lastStyle || lastStyle < 0) {
        lastColour = ColourAsBGR(lx::StyleColoursOf(style).text);
        lastStyle = style;
    }
    return lastColour;
}

} // namespace

// Fills excel_formats, which the cell writers below read for their formats and colours, so it has
// to run before cells are exported.
void TLXBaseLemmaMatchCapableList::DefineExcelFormats()
{
    excel_formats.default_number = DefineDefaultExcelFormat();
    excel_formats.header_style = QStringLiteral("excelheader");
    TTextsett_rec32 text{};
    GetTextSettings(&text);
    // The cast comes before the multiplication, so the height is a whole multiple of 30: size 10
    // gives 300.
    const int height = int(text.lang.font.size) * 30;
    // The pattern shows whole numbers with a thousands separator, 1234567 as 1,234,567; "@" below
    // is Excel's code for a text cell.
    excel_formats.integer =
        DefinedFormatNum0Based(0, QStringLiteral("#,##0"), 1, 1, styleColour(10, 0),
                               styleColour(10, 2), kNoBorder, height, 1, 0);
    excel_formats.text = DefinedFormatNum0Based(0, QStringLiteral("@"), 1, 1, styleColour(10, 0),
                                                styleColour(10, 2), kNoBorder, height, 1, 0);
    excel_formats.title = excel_formats.text;
    // Kept for the coloured runs of text cells; DoExportaCellToExcel asks for them again if either
    // turns out unusable.
    std::tie(excel_formats.affix_colour, excel_formats.word_colour) = CellTextColours();
    // This goes last because it fills the column table with default_number, which must be set by
    // then.
    GetExtraColsAndDefineXLColWidthsAndColFormats();
}

// Sets the width and format of each exported heading's worksheet column and returns how many
// further columns a concordance line split into sections takes. A running shift moves the headings
// after such a line to the right.
int TLXBaseLemmaMatchCapableList::GetExtraColsAndDefineXLColWidthsAndColFormats()
{
    // Without a holder there are no settings: every heading is exported and no line is split.
    const TLXExportSettings *settings = Holder() ? &Holder()->export_settings : nullptr;
    const bool sections = settings && ListType() == lxlist::Concordance &&
                          settings->conc_lines_in_sections &&
                          settings->last_section >= settings->first_section;
    // The first section uses the line's own column, so sections 1 to 4 add 3 columns, and a single
    // section adds none.
    const int extra = sections ? settings->last_section - settings->first_section : 0;
    const TGridHeaderList &headings = GridHeadings();
    // Indexed by worksheet column from 1, so entry 0 belongs to no column. Columns that get no
    // format in the loop keep default_number.
    excel_formats.columns = QList<int>(headings.Count() + 2 + extra, excel_formats.default_number);
    int added = 0;
    // Headings beyond the last column a worksheet can hold are not set up.
    const int last = std::min(headings.Count() - 1, lx::workbook::kMaxColumns - 1);
    for (int c = 0; c <= last; ++c) {
        // A heading left out does not close the gap: columns are worked out from c, so the later
        // headings keep the places they would have had.
        if (settings && !settings->export_all_columns && !settings->columns_to_export.contains(c))
            continue;
        const TGrid_head32 heading = headings.GetDatum(c);
        const int column = c + 1 + added;
        const int format = DefineExcelColumnFormat(heading);
        excel_formats.columns[column] = format;
        // A hidden heading is squeezed to one character. Leaving the loop body here also means
        // that a hidden concordance line adds no section columns.
        if (!heading.visible) {
            SetAColumnWidthInChars(column, 1);
            continue;
        }
        const bool concLine = heading.kind_code == kConcLineDataType;
        double width = 0;
        // The first case that fits decides. Splitting into sections gives 12 to every column with
        // data, not just the line's; otherwise a line limited to 80 characters gets 80 * 11 / 10 =
        // 88.
        if (IsEmptyDataColumn(c))
            width = 1;
        else if (extra > 0)
            width = 12;
        else if (concLine && GetConcCharactersForTextOnly() > 0)
            width = GetConcCharactersForTextOnly() * 11 / 10;
        else // a line's whole text (characters setting 0) is as wide as its grid column
            width = AColumnWidthInChars(96, heading.pixel_size);
        // A heading with hardly any pixel width still gets one character, so its column does not
        // vanish.
        SetAColumnWidthInChars(column, std::max(width, 1.0));
        if (concLine && extra > 0) {
            for (int k = 1; k <= extra + 1; ++k) {
                if (column + k < excel_formats.columns.size())
                    excel_formats.columns[column + k] = format;
                SetAColumnWidthInChars(column + k, 12);
            }
            // With extra 3, a line in column 2 fills columns 2 to 5, and the next heading goes to
            // column 6.
            added += extra;
        }
    }
    return extra;
}

void TLXBaseLemmaMatchCapableList::DoExportAHeadingCell(const TColRowAndSheet &cell,
                                                        const QString &text)
{
    SetACellStringWithFormat(flatRow(cell), cell.col, text, excel_formats.text);
}

// Turns a list index from 0 into a worksheet row from 1. The row and sheet passed in are
// overwritten and only the column counts; ComputedExcelColAndsheet then makes the final placing
// from sheet 1.
TColRowAndSheet TLXBaseLemmaMatchCapableList::ExcelFileCell(int index, TColRowAndSheet cell)
{
    cell.row = index + 1;
    cell.sheet = 1;
    return ComputedExcelColAndsheet(cell);
}

// Writes a number as its display kind asks: kind 0 as a whole number, kinds 1 to 4 with their
// fraction. For a higher kind nothing is written and the cell stays as it was.
void TLXBaseLemmaMatchCapableList::SetExcelCellFromNumberDisplay(double value,
                                                                 std::uint8_t displayKind, int row,
                                                                 int col, int formatIndex)
{
    // An index outside the table gets default_number instead of failing.
    const int format = excel_formats.columns.value(formatIndex, excel_formats.default_number);
    // So 2.5 is written as 2 and 3.5 as 4. Infinity and NaN have no integer form, and converting
    // them would be undefined, so they go out as doubles.
    if (displayKind == 0) {
        // nearbyint rounds to the nearest integer, halves to even.
        if (std::isfinite(value))
            SetACellIntWithFormat(row, col, std::int64_t(std::nearbyint(value)), format);
        else
            SetACellDoubleWithFormat(row, col, value, format);
    } else if (displayKind <= 4) {
        SetACellDoubleWithFormat(row, col, value, format);
    }
}

void TLXBaseLemmaMatchCapableList::EnsureSecondWorksheet(const QString &name)
{
    // A workbook that already has two sheets is left alone, with the name its second sheet has.
    while (ExcelSheetCount() < 2) {
        const int before = ExcelSheetCount();
        const int sheet = AddASheet();
        // A number no higher than the old count means that no sheet was added; without this return
        // the loop would never end.
        if (sheet <= before)
            return;
        SetAnActiveSheetname(sheet, name);
    }
}

// Writes one timeline as a row of the second worksheet. The first call also puts a pointer to that
// sheet in the main one and sets up the headings. The cell writers take no sheet number, so the
// active sheet must be switched before and after.
void TLXBaseLemmaMatchCapableList::DoExportTimelineCellToExcel(const TColRowAndSheet &cell,
                                                               const TGrid_data_rec &rec, int row)
{
    // Bound by reference because the started flag has to outlast the call. With no holder the flag
    // lives in dummy and is gone on return.
    TLXExportSettings dummy;
    TLXExportSettings &settings = Holder() ? Holder()->export_settings : dummy;
    const std::vector<THitAndWordCountRec> &periods = rec.timeline.periods;
    const int integer = excel_formats.integer;
    const int text = excel_formats.text;
    // This note belongs on the main sheet, so it is written before the switch to sheet 2.
    if (!settings.timeline_sheet_started) {
        SetACellString(flatRow(cell), 7,
                       lx::FormatRes(u"_LXPlotDetails", {lx::Res(u"_LXNextWorksheet")}));
        // The key-words tool (2) names the sheet after its key-word timelines.
        const TLantrovexList kind = current_tool_var == 2 ? 6 : 20;
        EnsureSecondWorksheet(TitleCasedString(ListTypeAsString(kind), false));
        SetAnActiveSheet(2);
        SetACellStringWithFormat(2, 1, lx::Res(u"_LXN"), text);
        SetACellStringWithFormat(2, 2, SearchWordTitle(), text);
        SetACellStringWithFormat(2, 3, QStringLiteral(" "), text);
        SetACellStringWithFormat(3, 3, lx::Res(u"_LXWords"), text);
        SetACellStringWithFormat(4, 3, lx::Res(u"_LXHits"), text);
        const QStringList headings = TimeLineDataDateHeaders();
        // The smallest of the three counts keeps both headings[k] and periods[k] in range. With
        // 20,000 of each, wanted is 16,383 and a sheet of 16,384 columns cuts n to 16,381, which
        // is logged.
        const int wanted = std::min<qsizetype>(
            {qsizetype(kTimelinePeriodLimit), qsizetype(periods.size()), headings.size()});
        const int n = std::min(wanted, kMostTimelinePeriods);
        if (n < wanted)
            AddToLogFile(QStringLiteral("A timeline of %1 periods was cut to the %2 that fit in "
                                        "a worksheet's columns")
                             .arg(wanted)
                             .arg(n));
        const double width = AColumnWidthInChars(96, 50.0);
        for (int k = 0; k < n; ++k) {
            const int col = k + kFirstPeriodColumn;
            SetAColumnWidthInChars(col, width);
            SetACellStringWithFormat(2, col, headings[k], text);
            SetACellIntWithFormat(3, col, periods[std::size_t(k)].words, integer);
            SetACellIntWithFormat(4, col, periods[std::size_t(k)].hits, integer);
        }
        settings.timeline_sheet_started = true;
    }
    SetAnActiveSheet(2);
    // Row 0's words go into the row below its hits, so later rows start one row further down.
    const int at = row + 4 + (row > 0 ? 1 : 0);
    // Row 0 thus takes worksheet rows 4 and 5, row 1 takes row 6 and row 2 takes row 7.
    SetACellInt(at, 1, row);
    SetACellString(at, 2, rec.timeline.word);
    // The period counts borrow the format of the main sheet's column 2, whatever column they stand
    // in here.
    const int format = excel_formats.columns.value(2, excel_formats.default_number);
    const int n = std::min<std::size_t>(periods.size(), kMostTimelinePeriods);
    for (int k = 0; k < n; ++k) {
        const int col = k + kFirstPeriodColumn;
        SetACellIntWithFormat(at, col, periods[std::size_t(k)].hits, format);
        if (row == 0)
            SetACellIntWithFormat(at + 1, col, periods[std::size_t(k)].words, format);
    }
    // The main sheet must be active again, since the next cell's writer does not choose a sheet
    // itself.
    SetAnActiveSheet(1);
}

// Picks a writer by the first test that fits: plot, timeline, concordance line, bare number,
// number shown as text, and last coloured text. The row is the list's own and sets the place on
// the second sheet; cell gives the place on the main one.
void TLXBaseLemmaMatchCapableList::DoExportaCellToExcel(TColRowAndSheet &cell, TGrid_data_rec &rec,
                                                        int row, int /*column*/)
{
    const int r = flatRow(cell);
    if (rec.data_kind == 2) {
        TLXExportSettings dummy;
        TLXExportSettings &settings = Holder() ? Holder()->export_settings : dummy;
        SetACellString(r, 1, rec.text);
        const int offset = excel_formats.row_offset;
        if (!settings.plot_sheet_started) {
            SetACellString(r, 6, lx::FormatRes(u"_LXPlotDetails", {lx::Res(u"_LXNextWorksheet")}));
            EnsureSecondWorksheet(lx::Res(u"_LXPositions"));
            SetAnActiveSheet(2);
            // The headings stand three rows above the first plot exported: with offset 0 and first
            // row 0 they are in row 1 and the data in row 4.
            const int headingRow = row + offset + 1;
            SetACellStringWithFormat(headingRow, 1, lx::Res(u"_LXN"), excel_formats.text);
            SetACellStringWithFormat(headingRow, 2, lx::Res(u"_LXFilename"), excel_formats.text);
            // Columns 3 to 20 are joined first, so that the heading written into column 3 spans
            // them.
            MergeCells(headingRow, 3, headingRow, 20, -1);
            SetACellStringWithFormat(headingRow, 3,
                                     TitleCasedString(lx::Res(u"_LXPositions"), false),
                                     excel_formats.text);
            settings.plot_sheet_started = true;
        }
        SetAnActiveSheet(2);
        const int plotRow = row + offset + 4;
        SetACellInt(plotRow, 1, row);
        SetACellString(plotRow, 2, rec.text);
        // Of 20,000 positions the first 16,382 are written, the last of them in column 3 + 16,381
        // = 16,384, and the cut is logged.
        const int n = std::min<int>(int(rec.plot.positions.size()), kMostPlotPositions);
        if (rec.plot.positions.size() > n)
            AddToLogFile(QStringLiteral("A plot row of %1 positions was cut to %2 columns")
                             .arg(rec.plot.positions.size())
                             .arg(n));
        for (int i = 0; i < n; ++i)
            SetACellInt(plotRow, 3 + i, rec.plot.positions[i].first);
        SetAnActiveSheet(1);
        return;
    }
    if (rec.data_kind == 4) {
        DoExportTimelineCellToExcel(cell, rec, row);
        return;
    }
    if (rec.data_type == kConcLineDataType) {
        ExportConcLineToExcel(rec, cell);
        return;
    }
    // A number without a text of its own. One marked as having no value leaves its cell unwritten.
    if (rec.numeric && rec.text.isEmpty()) {
        if (!rec.no_value)
            SetExcelCellFromNumberDisplay(rec.value, rec.display_kind, r, cell.col, cell.col);
        return;
    }
    // The finite test must precede qRound64, which has no valid result for NaN or infinity. A
    // value of 12 with text "12" passes; text "1,234" differs from "1234" and goes on as text.
    if (rec.numeric && !rec.no_value && std::isfinite(rec.value) && rec.display_kind <= 4 &&
        rec.text == QString::number(qRound64(rec.value))) {
        // A whole number shown as its text (a row number) stays a number.
        SetExcelCellFromNumberDisplay(rec.value, rec.display_kind, r, cell.col, cell.col);
        return;
    }
    // A column outside the table gets -1 here, not default_number as for numbers.
    const int format = excel_formats.columns.value(cell.col, -1);
    // The runs that CellAsColouredHTML would write, given without the HTML.
    const auto usable = [this] {
        return IsOKColour(excel_formats.affix_colour, true) &&
               IsOKColour(excel_formats.word_colour, true);
    };
    if (!usable())
        std::tie(excel_formats.affix_colour, excel_formats.word_colour) = CellTextColours();
    // If the fresh colours are unusable too, the cell is written from its HTML form instead of
    // from runs.
    if (!usable()) {
        SetACellHTMLStringWithFormat(r, cell.col, CellAsColouredHTML(rec), format);
        return;
    }
    const auto segments =
        DataStringSegments(rec.text, excel_formats.affix_colour, excel_formats.word_colour);
    const std::array<lx::workbook::HtmlRun, 3> runs{{{segments[0].text, segments[0].colour},
                                                     {segments[1].text, segments[1].colour},
                                                     {segments[2].text, segments[2].colour}}};
    SetACellRunsWithFormat(r, cell.col, runs, format);
}

// Writes the line as three runs and ends the cell with a tab. A colour applies to what is inserted
// after it, so each must be set before its run.
void TLXBaseLemmaMatchCapableList::ExportConcLineToRTF(const TGrid_data_rec &cell,
                                                       lx::RichText &rtf) const
{
    const int style = GetCurrentTMSStyle();
    const std::int32_t text = styleTextColour(style);
    const TThreeSectionsOFConcLine s = ConcLinein3Sections(cell);
    rtf.setColour(text);
    rtf.insert(TabDelimitedSafe(s.left));
    rtf.setColour(ColourAsBGR(GetABaseTMSTextColour_SEARCHWORD(style)));
    rtf.insert(TabDelimitedSafe(s.search_word));
    rtf.setColour(text);
    rtf.insert(TabDelimitedSafe(s.right));
    rtf.insert(u"\t");
}

void TLXBaseLemmaMatchCapableList::DoExportaCellToRTF(TGrid_data_rec &cell, int column,
                                                      lx::RichText &rtf) const
{
    const int style = GetCurrentTMSStyle();
    if (column <= 0) {
        rtf.setSize(12);
        // The first column takes its own style colour if that is usable, otherwise the ordinary
        // text colour.
        const std::int32_t c = styleColour(10, 0);
        rtf.setColour(IsOKColour(c, true) ? c : styleTextColour(style));
    } else {
        rtf.setSize(10);
        rtf.setColour(styleTextColour(style));
    }
    // ExportConcLineToRTF adds its own closing tab, so returning here keeps the cell from getting
    // two.
    if (cell.data_type == kConcLineDataType) {
        ExportConcLineToRTF(cell, rtf);
        return;
    }
    // The cell's text, written straight into the rich text.
    rtf.insertBy([&cell](QString &text) {
        // A cell without text, such as a plain number, is formatted from its data. Both ways end
        // in the tab that closes the cell.
        if (cell.text.isEmpty())
            AppendDataAsString(text, cell);
        else
            AppendTabDelimitedSafe(text, RelevantAffixesOfStringData(cell));
        text += u'\t';
    });
}
