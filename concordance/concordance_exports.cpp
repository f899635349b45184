// The concordance list's exports in columns: a line's words by context position, the search
// words copied to the set column, and the text shown for a line exported as text only.

#include "concordance/concordance_list.h"
#include "framework/html_utils.h"
#include "model/work_derived.h"
#include "platform/dialogs/dialogs.h"
#include "platform/resources/resources.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/styles/styles.h"
#include "platform/system/globals.h"
#include "platform/text/utf16_text.h"
#include "platform/workbook/excel_calls.h"
#include "runtime/lists/lxbaseholderunit.h"

#include <QDateTime>
#include <QHash>

#include <algorithm>

// Clamps the allowance to 0 because QString::left returns the whole string for a negative count,
// so without the clamp a negative result would give the full line instead of an empty text.
QString TConcordanceList::ALineAsTextOnly(const QString &line) const
{
    return line.left(std::max(0, ConcCharactersToExport(false, int(line.size()))));
}

// Overwrites column 2 of the lines with the middle one of the three sections the display cuts from
// them. The cell record is fetched by row number before the line itself, and a row without a line
// is skipped.
void TConcordanceList::CopySearchWordHitsToSetColumn()
{
    const TGrid_alternatives alt = GridAlternative();
    ThrottledYield yield;
    for (int i = 0; i < Count(); ++i) {
        yield();
        int row = i;
        const TGrid_data_rec cell = DrawgridDataRec(1, row, alt);
        if (TConcordanceEntry *line = Line(i))
            line->SetAWordAsString(i, 2, ConcLinein3Sections(cell).search_word);
    }
}

// Writes a workbook only when the holder is a TLantrovexholder and the name ends in .xls or .xlsx;
// otherwise it writes tab-separated UTF-16 text. "a.XLSX" therefore gets the text form.
bool TConcordanceList::ExportedInColumnsTo(const QString &aFname)
{
    // Both limits are inclusive and index the 102 words directly below, so they must lie within 0
    // to 101.
    const int left = MinSpan(m_horizons);
    const int right = MaxSpan(m_horizons);
    // The extension decides, compared exactly.
    auto *holder = dynamic_cast<TLantrovexholder *>(Holder());
    if (holder &&
        (aFname.endsWith(QStringLiteral(".xls")) || aFname.endsWith(QStringLiteral(".xlsx")))) {
        holder->StartAndDefineHeaderExcelFile(this);
        const int first = excel_formats.row_offset + 3;
        const TGrid_alternatives alt = GridAlternative();
        ThrottledYield yield;
        for (int i = 0; i < Count(); ++i) {
            yield();
            int row = i;
            const TGrid_data_rec cell = DrawgridDataRec(1, row, alt);
            const std::array<QString, 102> words = ConcLineinAllSections(cell, left, right);
            const TColRowAndSheet at = ExcelFileCell(first + i - 1, {});
            // Folds sheet and row back into one running row number, with sheets counted from 1:
            // row 5 of sheet 2 becomes kMaxRows + 5.
            const int r = (at.sheet - 1) * lx::workbook::kMaxRows + at.row;
            SetACellStringWithFormat(r, 1, lx::Format(QStringLiteral("%0.n"), {i + 1}),
                                     excel_formats.text);
            // Column 1 holds the line number, so the leftmost position goes to column 2. With left
            // 45 and right 55, position 50 lands in column 7 and the last in column 12.
            for (int p = left; p <= right; ++p)
                SetACellString(r, 2 + p - left, words[std::size_t(p)]);
        }
        return holder->DoCloseAnExcelfile(aFname);
    }
    QStringList lines;
    lines.append(lx::Format(QStringLiteral("%s: %s (%s)"),
                            {LantrovexControllerCaption(), ListTypeAsString(ListType()),
                             QDateTime::currentDateTime().toString(Qt::ISODate)}));
    // value(0) yields an empty text when there are no search words, so the heading is still
    // written.
    lines.append(lx::Res(u"_LXSearchWord") +
                 lx::Format(QStringLiteral(": %s"), {SearchWordsAsStringlist().value(0).left(80)}));
    lines.append(QString(60, u'*'));
    const TGrid_alternatives alt = GridAlternative();
    ThrottledYield yield;
    for (int i = 0; i < Count(); ++i) {
        yield();
        int row = i;
        const TGrid_data_rec cell = DrawgridDataRec(1, row, alt);
        const std::array<QString, 102> words = ConcLineinAllSections(cell, left, right);
        QStringList cells;
        // An empty position still adds a cell, which keeps the same position in the same column on
        // each row.
        for (int p = left; p <= right; ++p)
            cells.append(TabDelimitedSafe(words[std::size_t(p)]));
        lines.append(lx::Format(QStringLiteral("%.0n\t%s"), {i + 1, cells.join(u'\t')}));
    }
    if (!lx::SaveLinesAsUtf16(aFname, lines)) {
        lx::FailedToSave(nullptr, aFname);
        return false;
    }
    return true;
}

namespace {

// The colours of the first, second and third sort word in a workbook cell.
constexpr std::int32_t kSortColours[3] = {0x0000C0, 0xC00000, 0x008000};

} // namespace

void TConcordanceList::ExportConcLineToExcel(const TGrid_data_rec &rec, TColRowAndSheet &cell)
{
    const int row = (cell.sheet - 1) * lx::workbook::kMaxRows + cell.row;
    const int style = GetCurrentTMSStyle();
    const TLXExportSettings *settings = Holder() ? &Holder()->export_settings : nullptr;
    std::int32_t hitColour = GetWordHandling4Colour(style, 1, 0);
    // Falls back to the style's own search word colour, converted to BGR, when the first choice is
    // not usable.
    if (!IsOKColour(hitColour, true))
        hitColour = ColourAsBGR(GetABaseTMSTextColour_SEARCHWORD(style));
    // The starting column's format serves all the section columns too; -1 stands for a column with
    // none.
    const int format = excel_formats.columns.value(cell.col, -1);
    if (settings && settings->conc_lines_in_sections) {
        const int first = settings->first_section;
        const int last = settings->last_section;
        const std::array<QString, 102> words = ConcLineinAllSections(rec, first, last);
        QHash<int, std::int32_t> colours{{lxspan::Centre, hitColour}};
        // Runs from the last level down because insert replaces an earlier entry: if levels 0 and
        // 2 both sort on position 51, level 0's colour wins. The centre is skipped so that it
        // keeps the hit colour, and levels above 2 share the third colour.
        for (int level = SortLevelsInUse() - 1; level >= 0; --level) {
            const TConcordance_span span = SortSpanFromSort(SortSystem(level));
            if (span != lxspan::Centre && span != lxspan::Any)
                colours.insert(span, kSortColours[std::min(level, 2)]);
        }
        // The bound of 102 keeps the index inside the array even if last_section is larger.
        for (int s = first; s <= last && s < 102; ++s) {
            const int col = cell.col + (s - first);
            const QString &word = words[std::size_t(s)];
            if (colours.contains(s) && !word.isEmpty()) {
                QString escaped;
                // The word is placed inside markup, so characters such as < must be escaped first;
                // the plain branch passes the word unchanged.
                EscapeHTMLText(word, escaped);
                SetACellHTMLStringWithFormat(
                    row, col,
                    QStringLiteral("<b><font color = \"#") + BGRAsHTMLHex(colours.value(s)) +
                        QStringLiteral("\">") + escaped + QStringLiteral("</font></b>"),
                    format);
            } else {
                SetACellStringWithFormat(row, col, word, format);
            }
        }
        return;
    }
    const TThreeSectionsOFConcLine s = ConcLinein3Sections(rec);
    const std::int32_t tagColour = ColourAsBGR(GetABaseTMSTextColour_TAGS(style));
    QString left;
    QString right;
    QString hit;
    TagsInColourAsHTML(s.left, tagColour, left);
    TagsInColourAsHTML(s.right, tagColour, right);
    EscapeHTMLText(s.search_word, hit);
    // The whole line goes into one cell here, hence the wrapping format, which the sections layout
    // does not use. The spaces outside the bold part separate the hit from its context.
    SetACellHTMLStringWithFormat(row, cell.col,
                                 left + QStringLiteral(" <b><font color = \"#") +
                                     BGRAsHTMLHex(hitColour) + QStringLiteral("\">") + hit +
                                     QStringLiteral("</font></b> ") + right,
                                 WrappingFormatOf(format));
}
