/*
 * Builds and serves the grid of dispersion plots, in which each row holds one plot record and may
 * be headed by an overall row. Rows come from the base list or a stream. RebuildOverallEntry then
 * derives the overall record, the two word totals and whether that row is shown. Drawing, numeric
 * values and plot lookup take a grid row, which CPlotDatum turns into a record, while sorting and
 * name searches work on the entries themselves. One composed row name serves for display, sorting
 * and lookup. Saving and reading walk the same parts in the same order, with the list's version
 * deciding which parts an older stream holds.
 */
#include "concordance/concordance_plots.h"

#include "concordance/concordance_holder.h"
#include "platform/resources/resources.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/system/globals.h"
#include "runtime/lists/percent_cells.h"
#include "runtime/stats/maths_routines.h"
#include "runtime/streams.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <new>

namespace {

// The concordance plot's list kind and its grid alternative.
constexpr TLantrovexList kPlotListKind = 12;
constexpr TGrid_alternatives kPlotGridAlternative = 2;
// The columns of the grid.
constexpr int kNameColumn = 1;
// These numbers are also the sort kinds that sortValue and CompareWithBase switch on, and the
// headings are registered in the same order after N, which is column 0. Moving a column means
// changing all of these together.
constexpr int kWordsColumn = 2;
constexpr int kHitsColumn = 3;
constexpr int kRelativeColumn = 4;
constexpr int kDispersionColumn = 5;
constexpr int kPlotColumn = 6;
// The heading kind of a set (category) column.
constexpr std::uint8_t kSetHeading = 8;

// The display kind of column 4's cells: per million when the settings library asks for it.
std::uint8_t relativeDisplayKind()
{
    // Headings, cell values and their display kind all ask here, so the heading and the numbers
    // under it stay in the same unit.
    return GetDisplayWordsPerMillion() ? lxcell::PerMillion : lxcell::Percent;
}

int compareNumbers(double a, double b)
{
    // A NaN on either side fails both tests and so compares as equal.
    return a < b ? -1 : a > b ? 1 : 0;
}

} // namespace

void RegisterConcordancePlotHeadings()
{
    static std::once_flag once;
    // The constructor of each plot list comes through here, so the guard keeps later lists from
    // registering the headings again.
    std::call_once(once, [] {
        RegisterBaseHeadings(kPlotListKind, [](std::uint8_t) {
            constexpr std::uint8_t text = 0;
            constexpr std::uint8_t number = 1;
            // The position in this list is the column number: N is 0, the file name 1, and so on
            // to the plot at 6.
            return QList<TGrid_head32>{GridHeading(lx::Res(u"_LXN"), number, 40),
                                       GridHeading(lx::Res(u"_LXFilename"), text, 150),
                                       GridHeading(lx::Res(u"_LXWords"), number),
                                       GridHeading(lx::Res(u"_LXHits"), number),
                                       GridHeading(QStringLiteral("%"), number, 64, 2),
                                       GridHeading(lx::Res(u"_LXDispersion"), number, 64, 3),
                                       GridHeading(lx::Res(u"_LXPlots"), text, 300)};
        });
    });
}

bool PlotRowsByTextInSettings()
{
    TConcSettingsRec32 current{};
    GetConcSaveRec(&current);
    return current.plot_row_order != 0;
}

QString PlotSearchWordName(const TBaseSearchItems &items, int i)
{
    const QString plain = PlainSearchWord(items.TypedInWord(i));
    return plain.isEmpty() ? items.TypedInWord(i) : plain;
}

QStringList PlotSearchWordNames(const TBaseSearchItems &items)
{
    QStringList names;
    for (int i = 0; i < items.Count(); ++i)
        names.append(PlotSearchWordName(items, i));
    return names;
}

TConcordancePlotEntry::TConcordancePlotEntry(TLXBaseDataClass *list, TLXBaseHolder *holder,
                                             TVersion21PlotEntryRec rec, bool overall)
    : TConcOrSLPlotEntry(list, holder), data(std::move(rec))
{
    // Clear, SaveToStream and the drawing code dereference this list without a test, so a row must
    // never be left without one.
    if (!data.general_PlotEntryList)
        data.general_PlotEntryList = std::make_shared<TGeneralPlotDataList>(0, 8);
    // The parameter overrides whatever flag the incoming record carries.
    data.fixed.IsOverallEntryRec = overall ? 1 : 0;
}

TConcPlotList *TConcordancePlotEntry::plotList() const
{
    // Null when the row has no owner or the owner is another kind of list; callers fall back to an
    // empty value or the bare file name.
    return dynamic_cast<TConcPlotList *>(Owner());
}

void TConcordancePlotEntry::Clear()
{
    // The list object may be shared with copies of this record, so emptying it empties theirs too.
    // The overall flag is zeroed with the rest of the fixed part.
    data.general_PlotEntryList->Clear();
    data.fixed = TPlotEntryFixedRec{};
    data.plot_filename.clear();
    data.plot_sw_string.clear();
}

void TConcordancePlotEntry::ZeroTheDataRec()
{
    TConcOrSLPlotEntry::ZeroTheDataRec();
    Clear();
}

TNumberDisplayAndSinglesRec TConcordancePlotEntry::GetAValueAsSingle(int row, int column) const
{
    // The list takes the column first, this method the row first.
    const TConcPlotList *list = plotList();
    return list ? list->NumericalData(column, row) : TNumberDisplayAndSinglesRec{};
}

QString TConcordancePlotEntry::MainWordOnly() const
{
    const TConcPlotList *list = plotList();
    return list ? list->FilenameWithSW(data) : data.plot_filename;
}

bool TConcordancePlotEntry::SaveToStream(QIODevice &s) const
{
    try {
        // The fixed part goes out as its memory image, which is why its layout is packed and
        // asserted in the header. ReadFromStream expects this exact order, and the first failed
        // write stops the rest.
        return lx::writeBytes(s, &data.fixed, sizeof data.fixed) &&
               WriteAString(s, data.plot_filename) && WriteAString(s, data.plot_sw_string) &&
               data.general_PlotEntryList->SaveToStream(s);
    } catch (const std::bad_alloc &) {
        return false;
    }
}

bool TConcordancePlotEntry::ReadFromStream(QIODevice &s)
{
    try {
        // A row that belongs to no list is read in the newest layout.
        const int version = Owner() ? Owner()->GetVersionNumber() : lxversion::PlotList;
        // Kept because the fixed part is wiped next. A row built as the overall row stays one
        // whatever the stream says.
        const bool overall = data.IsOverallEntryRec();
        data.fixed = TPlotEntryFixedRec{};
        data.plot_filename.clear();
        data.plot_sw_string.clear();
        bool ok = false;
        if (version >= 15) {
            ok = lx::readBytes(s, &data.fixed, sizeof data.fixed) &&
                 ReadAString(s, data.plot_filename) &&
                 (version < 21 || ReadAString(s, data.plot_sw_string));
        } else {
            // The oldest layout starts with dispersion, hits and a signed word count, whose sign
            // tells how long the row is.
            std::int32_t x = 0;
            ok = lx::readLE(s, data.fixed.dispersion_value) && lx::readLE(s, data.fixed.hits) &&
                 lx::readLE(s, x);
            // A negative count of words says that the text and search-word numbers follow;
            // the int32 minimum has no positive counterpart and is damage.
            if (ok && x < 0) {
                // A stored -1200, for example, means 1200 words with two more numbers to read,
                // while a stored 1200 means 1200 words and no numbers. Negating the minimum would
                // overflow, so it is refused before the negation below.
                ok = x != std::numeric_limits<std::int32_t>::min() &&
                     lx::readLE(s, data.fixed.plot_file_number) &&
                     lx::readLE(s, data.fixed.plot_search_word_number);
                data.fixed.words_in_file = ok ? -x : 0;
            } else if (ok) {
                data.fixed.words_in_file = x;
                // With -1 the numbers count as unknown: FilenameWithSW looks up no search word and
                // FullFilenameFromPlot returns an empty name.
                data.fixed.plot_file_number = -1;
                data.fixed.plot_search_word_number = -1;
            }
            // These old rows store no division count, so they get the same 8 that a new empty list
            // starts with.
            data.fixed.divisions = 8;
            // Versions 12 to 14 store the name as a string that ReadAString understands; earlier
            // ones use a short string of Latin-1 bytes.
            if (ok && version > 11) {
                ok = ReadAString(s, data.plot_filename);
            } else if (ok) {
                QByteArray name;
                ok = ReadShortString(s, name);
                data.plot_filename = QString::fromLatin1(name);
            }
            // Old rows have no overall flag either, so the row is recognised by its name.
            if (ok && data.plot_filename == lx::Res(u"_LXOverall"))
                data.fixed.IsOverallEntryRec = 1;
        }
        if (overall)
            data.fixed.IsOverallEntryRec = 1;
        // Each division takes a value of its own when the segments are counted.
        if (ok && (data.fixed.divisions < 0 || data.fixed.divisions > lxplot::MaxDivisions))
            ok = false;
        // Replaced before the failure test, so a row that failed to read still has a valid, empty
        // list. A new object also leaves the old list untouched for record copies that share it.
        data.general_PlotEntryList = std::make_shared<TGeneralPlotDataList>(
            data.fixed.words_in_file, ok ? data.fixed.divisions : 0);
        if (!ok)
            return false;
        if (!data.general_PlotEntryList->ReadFromStream(s))
            return false;
        data.general_PlotEntryList->SortByPosition();
        return true;
    } catch (const std::bad_alloc &) {
        return false;
    }
}

TConcPlotList::TConcPlotList(TLXBaseHolder *holder, TLXEldestSister *elderSister,
                             std::int32_t toolSignature)
    : TLXPlottingList(
          holder, elderSister,
          [](TLXBaseDataClass *list, TLXBaseHolder *h) {
              // The base list creates its rows through this function. They start with no record,
              // so the entry constructor gives each an empty plot data list.
              return std::make_unique<TConcordancePlotEntry>(list, h);
          },
          toolSignature, kPlotListKind, kPlotGridAlternative)
{
    RegisterConcordancePlotHeadings();
    TVersion21PlotEntryRec overall;
    overall.general_PlotEntryList = std::make_shared<TGeneralPlotDataList>(0, 8);
    // The overall entry is held apart from the base list's entries, so Count() and Entry() do not
    // include it; OverallCount accounts for it in grid rows.
    Overall_PlotEntry =
        std::make_unique<TConcordancePlotEntry>(this, holder, std::move(overall), true);
    TConcPlotList::SetSortSettingsToDefault(true);
}

TConcPlotList::~TConcPlotList() = default;

TConcordanceHolder *TConcPlotList::concHolder() const
{
    return dynamic_cast<TConcordanceHolder *>(Holder());
}

TConcordancePlotEntry *TConcPlotList::Entry(int i) const
{
    // The index is that of an entry, not of a grid row. The two differ by one while the overall
    // row is shown.
    return dynamic_cast<TConcordancePlotEntry *>(Get(i));
}

int TConcPlotList::OverallCount(TGrid_alternatives) const
{
    return overall_row_wanted ? 1 : 0;
}

int TConcPlotList::Converted_Freq_Overall(int frequency, TGrid_alternatives alt) const
{
    // With the overall row shown, 12 grid rows stand for 11 entries; the floor keeps 0 from
    // becoming -1.
    return std::max(0, frequency - OverallCount(alt));
}

TVersion21PlotEntryRec TConcPlotList::CPlotDatum(int row) const
{
    // While the overall row is shown it is grid row 0, so grid row 3 is entry 2; otherwise grid
    // row 3 is entry 3. The returned copy still shares the plot data list with the row itself.
    const int overall = OverallCount(GridAlternative());
    if (overall > 0 && row == 0)
        return Overall_PlotEntry->data;
    const TConcordancePlotEntry *e = Entry(row - overall);
    // This empty record has a null plot data list, so callers that dereference the list check the
    // row's range first.
    return e ? e->data : TVersion21PlotEntryRec{};
}

TGeneralPlotDataList *TConcPlotList::PlotDataListOfEntry(int row) const
{
    if (row < 0 || row >= TotalRowCount())
        return nullptr;
    // The record copy dies here, but the row still owns the list. The pointer holds only until
    // that row is removed, read again or, for the overall row, rebuilt.
    return CPlotDatum(row).general_PlotEntryList.get();
}

// The result is also the key for sorting, selection and lookup, so a change to its format or to
// the text order changes what those searches match.
QString TConcPlotList::FilenameWithSW(const TVersion21PlotEntryRec &rec) const
{
    const QString f = rec.plot_filename.toUpper();
    QString sw = rec.plot_sw_string;
    const TConcordanceHolder *holder = concHolder();
    const int n = rec.fixed.plot_search_word_number;
    // Rows saved before version 21 carry no search word of their own.
    if (holder && GetVersionNumber() < 21 && holder->SearchWords().Count() > 1 && n >= 0 &&
        n < holder->SearchWords().Count())
        sw = PlotSearchWordName(holder->SearchWords(), n);
    const bool textFirst = holder && holder->plot_options.text_order;
    return textFirst ? lx::Format(QStringLiteral("%s %s"), {f, sw})
                     : lx::Format(QStringLiteral("%s %s"), {sw, f});
}

QString TConcPlotList::FullFilenameFromPlot(const TVersion21PlotEntryRec &rec) const
{
    const TConcordanceHolder *holder = concHolder();
    // File numbers count from 1 and the holder's list from 0, so number 1 is record 0. The -1 of
    // the overall row and the -2 of a group name no single text and give an empty result.
    if (!holder || rec.fixed.plot_file_number < 1)
        return {};
    return holder->fTextFilesWithSearchWord()
        ->FilenameRecordAt(rec.fixed.plot_file_number - 1, true)
        .full_filename;
}

// Works in two passes: the first finds the totals and the largest text, the second places each
// row's hits on that text's scale, which is not known until the first has ended.
void TConcPlotList::RebuildOverallEntry()
{
    words_in_all_relevant_files = 0;
    words_in_largest_file = 0;
    TVersion21PlotEntryRec overall;
    overall.general_PlotEntryList = std::make_shared<TGeneralPlotDataList>(0, 8);
    overall.fixed.plot_file_number = -1;
    overall.fixed.plot_search_word_number = -1;
    TGeneralPlotDataList &list = *overall.general_PlotEntryList;
    bool severalTexts = false;
    bool severalSearchWords = false;
    std::int32_t lastSearchWord = -1;
    std::int32_t lastText = -1;
    // Summed in 64 bits and clamped when stored, so many large texts stop at the int32 maximum
    // instead of overflowing.
    std::int64_t allWords = 0;
    std::int64_t hits = 0;
    for (int i = 0; i < Count(); ++i) {
        MyYieldProcess();
        const TConcordancePlotEntry *e = Entry(i);
        if (!e)
            continue;
        const TPlotEntryFixedRec &d = e->data.fixed;
        if (d.plot_search_word_number != lastSearchWord) {
            // A change counts only when the previous row had a number from 0 up, so the starting
            // -1 does not make the first row look like a second word. Rows numbered 0, 0, 1 set
            // the flag at the third. Texts are tested the same way below.
            if (lastSearchWord >= 0)
                severalSearchWords = true;
            lastSearchWord = d.plot_search_word_number;
        }
        if (d.plot_file_number != lastText) {
            if (lastText >= 0)
                severalTexts = true;
            lastText = d.plot_file_number;
        }
        allWords += d.words_in_file;
        hits += d.hits;
        overall.fixed.divisions = d.divisions;
        list.divisions = d.divisions;
        words_in_largest_file = std::max(words_in_largest_file, d.words_in_file);
    }
    words_in_all_relevant_files = std::int32_t(
        std::clamp<std::int64_t>(allWords, 0, std::numeric_limits<std::int32_t>::max()));
    overall.fixed.hits =
        std::int32_t(std::clamp<std::int64_t>(hits, 0, std::numeric_limits<std::int32_t>::max()));
    for (int i = 0; i < Count(); ++i) {
        MyYieldProcess();
        const TConcordancePlotEntry *e = Entry(i);
        // A row without words has no length to scale its positions from.
        if (!e || e->data.fixed.words_in_file <= 0)
            continue;
        const TGeneralPlotDataList &rowList = *e->data.general_PlotEntryList;
        for (int k = 0; k < rowList.Count(); ++k) {
            TV2GeneralPlotDataRec datum = rowList.GetAPlot(k);
            // A hit halfway through a short text lands halfway along the largest one. The datum is
            // a local copy, so the row's own positions stay as they were.
            datum.position = ScaledPlotPosition(datum.position, words_in_largest_file,
                                                e->data.fixed.words_in_file);
            list.Add(datum);
        }
    }
    overall.fixed.IsOverallEntryRec = 1;
    // The overall row keeps two lengths: the total of words, used for its relative frequency, and
    // the length of the largest text, used for drawing its plot.
    overall.fixed.words_in_file = words_in_all_relevant_files;
    list.length_in_words = words_in_largest_file;
    // The hits were added row after row, so their positions are out of order until this sort; the
    // dispersion is computed after it and after the length is set.
    list.SortByPosition();
    overall.plot_filename = lx::Res(u"_LXOverall");
    overall.fixed.dispersion_value = list.ComputedDispersion();
    // The new record is moved in whole at the end, so the previous overall record stays intact
    // while the loops above yield.
    Overall_PlotEntry->data = std::move(overall);
    // With a single text and a single search word the overall row would only repeat the one row,
    // so it is not shown.
    overall_row_wanted = severalTexts || severalSearchWords;
}

void TConcPlotList::SetSelectedSortDataTo(const QString &name)
{
    selected_entry = -1;
    for (int i = 0; i < Count(); ++i) {
        const TConcordancePlotEntry *e = Entry(i);
        // The name must match in full, search word and upper-cased file name included.
        if (e && FilenameWithSW(e->data) == name) {
            selected_entry = i;
            return;
        }
    }
}

void TConcPlotList::GetTopRowDataRec(int column, TGrid_data_rec &cell) const
{
    TLXPlottingList::GetTopRowDataRec(column, cell);
    if (column == kRelativeColumn)
        cell.text = ConvertedHeading(cell.text, relativeDisplayKind());
    if (column != kPlotColumn)
        return;
    cell.plot.percent = PlotSortPercent(plot_data_sort);
    // Taken from the overall entry whether or not its row is shown.
    cell.plot.divisions = Overall_PlotEntry->data.fixed.divisions;
    cell.plot.segments = PlotSortSegments(plot_data_sort);
}

void TConcPlotList::CheckedPPMFormatHeading(int column, std::uint8_t, TGrid_data_rec &,
                                            TGrid_head32 &heading)
{
    if (column == kRelativeColumn)
        heading.text = ConvertedHeading(heading.text, relativeDisplayKind());
}

TLXBaseListObject *TConcPlotList::GetEntryWhoseMainWordIs(const QString &word) const
{
    for (int i = 0; i < Count(); ++i) {
        TConcordancePlotEntry *e = Entry(i);
        if (e && FilenameWithSW(e->data) == word)
            return e;
    }
    // The base lookup is tried only when no composed row name matches.
    return TLXPlottingList::GetEntryWhoseMainWordIs(word);
}

TNumberDisplayAndSinglesRec TConcPlotList::NumericalData(int column, int row) const
{
    TNumberDisplayAndSinglesRec r;
    const TVersion21PlotEntryRec rec = CPlotDatum(row);
    const TPlotEntryFixedRec &d = rec.fixed;
    switch (column) {
    case 0:
        // The number shown is the grid row from 1, so the overall row, when shown, is number 1 and
        // the first entry number 2.
        r.value = float(row + 1);
        break;
    case kWordsColumn:
        r.value = float(d.words_in_file);
        break;
    case kHitsColumn:
        r.value = float(d.hits);
        break;
    case kRelativeColumn:
        if (d.words_in_file > 0) {
            // The raw counts travel with the rate: 5 hits in 2000 words give 0.25 as a percentage
            // or 2500 per million.
            r.label = lx::Res(u"_LXTokens");
            r.total = d.words_in_file;
            r.number = d.hits;
            r.display_kind = relativeDisplayKind();
            r.value = float(AsPercentOrPPMOfTotal(d.hits, d.words_in_file,
                                                  r.display_kind == lxcell::PerMillion));
        } else {
            // Marks the cell as having no rate, which differs from a rate of 0 in a text that has
            // words but no hits.
            r.value = lxcell::NotApplicable;
        }
        break;
    case kDispersionColumn:
        r.display_kind = lxcell::Decimal;
        r.value = d.dispersion_value;
        break;
    default:
        if (column > kPlotColumn && !rec.IsOverallEntryRec())
            // The formula's column references are cells of the same grid row.
            return GetParsedValue(column - StandardNOfHeaders(), row);
        // Columns without a number of their own, and added columns on the overall row, give 1.
        r.value = 1;
        break;
    }
    return r;
}

TGrid_data_rec TConcPlotList::DrawgridDataRec(int column, int &row, TGrid_alternatives alt)
{
    // The base takes the row by reference and may change it, so the range test comes after the
    // call.
    TGrid_data_rec cell = TLXPlottingList::DrawgridDataRec(column, row, alt);
    if (row < 0 || row >= TotalRowCount())
        return cell;
    const TVersion21PlotEntryRec rec = CPlotDatum(row);
    cell.is_overall_row = rec.IsOverallEntryRec();
    switch (column) {
    case kNameColumn:
        cell.text = FilenameWithSW(rec);
        cell.data_kind = 0;
        break;
    case kPlotColumn:
        cell.text = FilenameWithSW(rec);
        PlotDataToGridRec(cell, *rec.general_PlotEntryList);
        // The overall row's word count is the sum over the rows, whereas its positions run only to
        // the length of the largest text, so that length is used here.
        cell.plot.words = rec.IsOverallEntryRec() ? rec.general_PlotEntryList->length_in_words
                                                  : rec.fixed.words_in_file;
        cell.plot.divisions = rec.general_PlotEntryList->divisions;
        cell.plot.percent = PlotSortPercent(plot_data_sort);
        cell.plot.segments = PlotSortSegments(plot_data_sort);
        cell.plot.words_in_largest_file = words_in_largest_file;
        cell.plot.words_in_all_relevant_files = words_in_all_relevant_files;
        break;
    default: {
        // Category columns are known by their heading kind, not by a fixed number. The overall row
        // has no category and goes on to the numeric branch.
        if (!rec.IsOverallEntryRec() && column < GridHeadings().Count() &&
            GridHeadings().GetDatum(column).kind_code == kSetHeading) {
            const TConcordancePlotEntry *e = Entry(row - OverallCount(alt));
            cell.text = e ? e->GetCategory() : QString();
            break;
        }
        const TNumberDisplayAndSinglesRec value = NumericalData(column, row);
        cell.value = value.value;
        cell.display_kind = value.display_kind;
        // A copy of the heading is put in the cell's unit first, because the decimal and constant
        // checks that follow work from it.
        TGrid_head32 heading = OneGridHeading(column, alt);
        CheckedPPMFormatHeading(column, value.display_kind, cell, heading);
        CheckForDontShowConstAndDecimals(cell, heading);
        ColourPercentageCell(cell);
        break;
    }
    }
    return cell;
}

QStringList TConcPlotList::SearchWordsAsStringlist() const
{
    QStringList names = TLXPlottingList::SearchWordsAsStringlist();
    for (int i = 0; i < Count(); ++i)
        if (const TConcordancePlotEntry *e = Entry(i))
            names.append(FilenameWithSW(e->data));
    return names;
}

void TConcPlotList::Remove(int i)
{
    if (i >= 0 && i < Count())
        TLXPlottingList::Remove(i);
}

bool TConcPlotList::Set1Sort(TSortLevel level, int column, TToggle toggle)
{
    const bool ok = TLXPlottingList::Set1Sort(level, column, toggle);
    // A new main sort first resets the plot percentage choice; if the column is the plot, the test
    // below then sees the state this reset left. A refused sort changes neither.
    if (ok && level == 0)
        SetPlotSortPercent(plot_data_sort, false);
    if (ok && column == kPlotColumn)
        SetPlotSortPercent(plot_data_sort, PlotSortChoice(plot_data_sort) == 0);
    return ok;
}

double TConcPlotList::sortValue(const TVersion21PlotEntryRec &rec, std::uint8_t kind,
                                bool forBase) const
{
    const TPlotEntryFixedRec &d = rec.fixed;
    switch (kind) {
    case kWordsColumn:
        return d.words_in_file;
    case kHitsColumn:
        return d.hits;
    case kRelativeColumn:
        if (forBase)
            return float(d.hits) * 1000.0f / float(std::max<std::int32_t>(1, d.words_in_file));
        // 5 hits in 2000 words sort as 2.5. The factor of 1000 is the same for row and base, so
        // the order does not depend on whether the grid shows percentages or per million.
        return d.words_in_file <= 0 ? -1.0f : float(d.hits) * 1000.0f / float(d.words_in_file);
    case kDispersionColumn:
        return d.dispersion_value;
    case kPlotColumn:
        return PlotSortValue(*rec.general_PlotEntryList, plot_data_sort, true);
    default:
        // CompareWithBase deals with names and added columns before it calls this, so they do not
        // rely on this value.
        return 0;
    }
}

void TConcPlotList::SetBase(const TLXBaseListObject &entry, int level)
{
    if (const auto *e = dynamic_cast<const TConcordancePlotEntry *>(&entry))
        base_compare_data = e->data;
    TLXPlottingList::SetBase(entry, level);
}

int TConcPlotList::CompareWithBase(const TLXBaseListObject &entry, int level) const
{
    const auto *base = dynamic_cast<const TConcordancePlotEntry *>(SortBase(level));
    const auto *e = dynamic_cast<const TConcordancePlotEntry *>(&entry);
    // Without two plot rows to compare, the entries count as equal.
    if (!base || !e)
        return 0;
    const std::uint8_t kind = SortSystem(level);
    // Kind 0 is ordered by row name, just like the name column.
    if (kind == 0 || kind == kNameColumn)
        return CompareMainWords(FilenameWithSW(e->data), FilenameWithSW(base->data));
    // Added columns have no value in the record, so the base list compares them.
    if (kind > kPlotColumn)
        return TLXPlottingList::CompareWithBase(entry, level);
    return compareNumbers(sortValue(e->data, kind, false), sortValue(base->data, kind, true));
}

void TConcPlotList::SetSortSettingsToDefault(bool clearAll)
{
    TLXPlottingList::SetSortSettingsToDefault(clearAll);
    Set1Sort(0, kNameColumn, false);
}

void TConcPlotList::SetSortAlphAscending()
{
    TLXPlottingList::SetSortAlphAscending();
    Set1Sort(0, kNameColumn, false);
    // The first call may leave the direction descending; only then does a second call, with the
    // toggle set, turn it round.
    if (!GetSortAscending(0))
        Set1Sort(0, kNameColumn, true);
}

bool TConcPlotList::SaveToStream(QIODevice &s)
{
    // A list that already has a higher version keeps it. The number is settled before anything is
    // written because readers choose the layout by it.
    SetVersionNumber(std::max(lxversion::PlotList, GetVersionNumber()));
    return TLXPlottingList::SaveToStream(s) && Overall_PlotEntry->SaveToStream(s) &&
           SavePlotSettings(s);
}

bool TConcPlotList::ReadFromStream(QIODevice &s)
{
    Clear();
    bool ok = TLXPlottingList::ReadFromStream(s);
    if (ok && GetVersionNumber() > 15) {
        // The overall entry asks this list for its version while reading, so the base part has to
        // be read first.
        ok = Overall_PlotEntry->ReadFromStream(s);
        // Set even after a failed read, since this entry stands for the overall row in any case.
        Overall_PlotEntry->data.fixed.IsOverallEntryRec = 1;
        // A version 18 list, for example, has an overall row but no plot settings, and reading
        // past its end would fail.
        if (ok && GetVersionNumber() > 21)
            ok = ReadPlotSettings(s);
    }
    return ok;
}
