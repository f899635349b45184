// The list base's exports: its grid rows as cells, single cells as text and XML, and a
// concordance line cut into sections or words.

#include "framework/html_utils.h"
#include "model/work_base.h"
#include "platform/resources/resources.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/styles/styles.h"
#include "platform/system/globals.h"
#include "runtime/lists/lxbaseholderunit.h"
#include "runtime/text/sort_and_tag_merged_list.h"
#include "runtime/text_forms.h"

#include <algorithm>
#include <bit>
#include <memory>
#include <new>

namespace {

// Heading kinds whose cells are texts: 0 and 4 texts, 6 a concordance line, 8 the set column.
bool isTextHeading(std::uint8_t kind)
{
    return kind == 0 || kind == 4 || kind == 6 || kind == 8;
}

// A word-handling colour of the current style (kind, part 0: text), or the style's own.
std::int32_t wordColour(int kind, const QColor &own)
{
    const int style = GetCurrentTMSStyle();
    const std::int32_t c = GetWordHandling4Colour(style, kind, 0);
    return IsOKColour(c, true) ? c : ColourAsBGR(own);
}

// Makes rec again from what make returns, built in rec's own place rather than moved in
// (placement new of the returned value builds it there; construct_at would move it).
template <class Make> void remakeInPlace(TGrid_data_rec &rec, Make &&make)
{
    std::destroy_at(&rec);
    try {
        ::new (static_cast<void *>(&rec)) TGrid_data_rec(make());
    } catch (...) {
        ::new (static_cast<void *>(&rec)) TGrid_data_rec();
        throw;
    }
}

// Whether rec is the blank a column that is not exported gets, as the row before left it: such
// a cell is kept rather than made again, which costs as much as a whole cell. Every field of the
// record is looked at; the size check below fails when a field is added, so that it is looked at
// here too.
static_assert(sizeof(void *) != 8 || sizeof(TGrid_data_rec) == 248,
              "a field of the cell record is not checked by isBlankOfColumn");
bool isBlankOfColumn(const TGrid_data_rec &rec, int column)
{
    const TGridPlotCell &p = rec.plot;
    return !rec.exported && rec.data_column == column && rec.column == 0 && rec.row == 0 &&
           rec.text.isNull() && std::bit_cast<std::uint64_t>(rec.value) == 0 &&
           rec.display_kind == 0 && !rec.is_main_word_column &&
           std::bit_cast<std::uint64_t>(rec.julian_date) == 0 && rec.file_status == 0 &&
           rec.decimals == 0 && !rec.no_value && rec.colour == -1 && rec.data_kind == 0 &&
           p.positions.isEmpty() && p.words == 0 && p.divisions == 0 &&
           std::all_of(p.segments.begin(), p.segments.end(), [](auto v) { return v == 0; }) &&
           !p.percent && p.words_in_largest_file == 0 && p.words_in_all_relevant_files == 0 &&
           !rec.is_overall_row && !rec.numeric && rec.data_type == 0 && !rec.angle_brackets &&
           !rec.angle_brackets_in_text && rec.search_word_position == 0 &&
           rec.search_word_length == 0 && rec.left_context_start == 0 && !rec.lemma_mark &&
           rec.timeline.word.isNull() && rec.timeline.periods.empty();
}

} // namespace

bool TLXBaseLemmaMatchCapableList::IsAnExportableGridRow(int row) const
{
    return row >= 0 && row <= TotalRowCount();
}

bool TLXBaseLemmaMatchCapableList::EntryDetailsAsGridDataRecs(int row, bool includeHidden,
                                                              TGridDataArrayRec &out)
{
    // The cells' list keeps its cells from row to row: each is filled again in place.
    out.deleted = false;
    out.lemma_variant = false;
    if (!IsAnExportableGridRow(row)) {
        out.cells.clear();
        return false;
    }
    const TGridHeaderList &headings = GridHeadings();
    const TGrid_alternatives alt = GridAlternative();
    const TLXExportSettings *settings = Holder() ? &Holder()->export_settings : nullptr;
    const bool all = !settings || settings->export_all_columns;
    qsizetype used = 0;
    for (int c = 0; c < headings.Count(); ++c) {
        const TGrid_head32 &heading = headings.DatumRef(c);
        if (!heading.visible && !includeHidden)
            continue;
        const bool exported = all || settings->columns_to_export.contains(c);
        if (used == out.cells.size())
            out.cells.emplaceBack();
        TGrid_data_rec &rec = out.cells[used++];
        if (!exported && isBlankOfColumn(rec, c) && rec.hidden == !heading.visible &&
            rec.heading.isSharedWith(heading.text))
            continue;
        // The heading the cell had in the row before is most often the same string.
        QString headingText = std::move(rec.heading);
        if (!exported) {
            // A column that is not exported keeps its place but is not asked for its cell.
            remakeInPlace(rec, [] { return TGrid_data_rec(BlankGridDataRec()); });
        } else if (row == 0) {
            remakeInPlace(rec, [] { return TGrid_data_rec(BlankGridDataRec()); });
            rec.text = heading.text;
            if (heading.kind_code == kConcLineDataType)
                rec.data_type = kConcLineDataType;
        } else {
            int r = row - 1;
            remakeInPlace(rec, [&] { return DrawgridDataRec(c, r, alt); });
            rec.numeric = !isTextHeading(heading.kind_code);
        }
        rec.heading = std::move(headingText);
        if (!rec.heading.isSharedWith(heading.text))
            rec.heading = heading.text;
        rec.data_column = c;
        rec.hidden = !heading.visible;
        rec.exported = exported;
    }
    out.cells.resize(used);
    if (row > 0) {
        const int index = Converted_Freq_Overall(ConvertedForOverallCount(row - 1, alt), alt);
        out.deleted = GetDeleted(index);
        out.lemma_variant = GetJoinedElsewhere(index);
    }
    return !out.cells.isEmpty();
}

int TLXBaseLemmaMatchCapableList::ConcCharactersToExport(bool textOnly, int def)
{
    const std::int32_t chars = GetConcCharactersForTextOnly();
    if (chars != 0)
        return chars;
    return textOnly ? 0 : def;
}

namespace {

// The hit's start (from 1) in a concordance-line cell: the stretch of the hit in the list's
// last displayed line when there is one, else the cell's own.
int hitStartOf(const TGrid_data_rec &cell, const TSortAndTagMergedList *stretches)
{
    if (stretches) {
        const int i = stretches->IndexOfNonTagCentreSpan();
        if (i >= 0)
            return stretches->GetADataRec(i).start + 1;
    }
    return cell.search_word_position;
}

} // namespace

TThreeSectionsOFConcLine
TLXBaseLemmaMatchCapableList::ConcLinein3Sections(const TGrid_data_rec &cell) const
{
    TThreeSectionsOFConcLine s =
        LineInThreeSections(cell.text, hitStartOf(cell, SortAndTagList()), cell.search_word_length);
    if (cell.left_context_start > 1) {
        s.left = s.left.mid(cell.left_context_start - 1);
        while (!s.left.isEmpty() && s.left.front().isSpace())
            s.left.remove(0, 1);
        while (!s.right.isEmpty() && s.right.back().isSpace())
            s.right.chop(1);
    } else {
        const int left = std::max(0, ConcCharactersToExport(false, int(2 * s.left.size())) / 2);
        const int right = std::max(0, ConcCharactersToExport(false, int(2 * s.right.size())) / 2);
        s.left = s.left.right(left);
        s.right = s.right.left(right);
    }
    return s;
}

std::array<QString, 102>
TLXBaseLemmaMatchCapableList::ConcLineinAllSections(const TGrid_data_rec &cell, int leftmost,
                                                    int rightmost) const
{
    std::array<QString, 102> out;
    const QString &line = cell.text;
    const int n = int(line.size());
    if (n == 0 || line.trimmed().isEmpty())
        return out;
    const int centre = std::clamp(hitStartOf(cell, SortAndTagList()) - 1, 0, n - 1);
    const int start = EndOfSameWord(line, centre, -1) + 1;
    const int end = EndOfSameWord(line, centre, 1);
    out[lxspan::Centre] = line.mid(start, end - start);

    int i = start - 1;
    for (int pos = lxspan::Centre - 1; pos >= std::max(leftmost, 0); --pos) {
        while (i >= 0 && line.at(i).isSpace())
            --i;
        if (i < 0)
            break;
        const int wordStart = EndOfSameWord(line, i, -1) + 1;
        if (wordStart == 0)
            break;
        out[pos] = line.mid(wordStart, i + 1 - wordStart);
        i = wordStart - 1;
    }
    i = end;
    for (int pos = lxspan::Centre + 1; pos <= std::min(rightmost, 101); ++pos) {
        while (i < n && line.at(i).isSpace())
            ++i;
        if (i >= n)
            break;
        const int wordEnd = EndOfSameWord(line, i, 1);
        if (wordEnd >= n)
            break;
        out[pos] = line.mid(i, wordEnd - i);
        i = wordEnd;
    }
    return out;
}

QString TLXBaseLemmaMatchCapableList::ExportedConcLineToTXT(const TGrid_data_rec &cell) const
{
    const TThreeSectionsOFConcLine s = ConcLinein3Sections(cell);
    return s.left + s.search_word + s.right;
}

QString TLXBaseLemmaMatchCapableList::DoExportaCellToTXT(TGrid_data_rec &cell, int /*column*/) const
{
    FormatDataAsString(cell);
    const QString text = cell.data_type == kConcLineDataType ? ExportedConcLineToTXT(cell)
                                                             : RelevantAffixesOfStringData(cell);
    return cell.angle_brackets ? Angle_Bracketed(text) : text;
}

QString TLXBaseLemmaMatchCapableList::DoExportaCellToXML(TGrid_data_rec &cell, int /*column*/) const
{
    FormatDataAsString(cell);
    const QString name = ColumnHeadingAsXMLName(cell.heading, cell.data_column + 1);
    return u'<' + name + QStringLiteral(">\"") + XMLSafeValue(RelevantAffixesOfStringData(cell)) +
           QStringLiteral("\"</") + name + u'>';
}

std::pair<std::int32_t, std::int32_t> TLXBaseLemmaMatchCapableList::CellTextColours()
{
    const lx::StyleColours own = lx::StyleColoursOf(GetCurrentTMSStyle());
    // Kinds of the word-handling colours: 0 ordinary words, 2 tags (the affixes).
    return {wordColour(2, own.tagText), wordColour(0, own.text)};
}

QString TLXBaseLemmaMatchCapableList::CellAsColouredHTML(const TGrid_data_rec &cell) const
{
    const auto [affix, word] = CellTextColours();
    const auto segments = DataStringSegments(cell.text, affix, word);
    QString out;
    QString escaped;
    for (const TDataStringSegment &s : segments) {
        if (s.text.isEmpty())
            continue;
        EscapeHTMLText(s.text, escaped);
        out += QStringLiteral("<font color = \"#") + BGRAsHTMLHex(s.colour) +
               QStringLiteral("\">") + escaped + QStringLiteral("</font>");
    }
    return out;
}

QStringList TLXBaseLemmaMatchCapableList::ExportAsTabDelimitedTextHeaders() const
{
    const QString pattern = QStringLiteral("<Name=\"%s\";Value=\"%s\">");
    const QString total =
        lx::FormatRes(u"_LXAdjNoun", {lx::Res(u"_LXTotal"), lx::Res(u"_LXEntries")}).toUpper();
    return {lx::Format(pattern, {lx::Res(u"_LXList").toUpper(), ListTypeAsString(ListType())}),
            lx::Format(QStringLiteral("<Name=\"%s\";Value=\"%d\">"), {total, Count()})};
}

QString TLXBaseLemmaMatchCapableList::SearchWordTitle()
{
    // Tool 2 is the key-words tool.
    return lx::Res(current_tool_var == 2 ? u"_LXSalienta" : u"_LXSearchWord");
}
