/*
 * Finds where each positive key word occurs in one study text and keeps the result as a sortable,
 * drawable and savable list of plots. Grid row 0 is an overall row held apart from the entries, so
 * grid row r shows entry r - 1; cell values, drawing and plot look-up all follow this offset. A
 * computation builds a temporary concordance with the key words as search words, turns its plot
 * rows into entries and merges their positions into the overall row. Records hold their positions
 * through a shared pointer, so a copied record still points at the same position list. Saving and
 * reading go through the list, its entries, the overall row and the plot settings in one fixed
 * order.
 */
#include "lexis/salienta_plots.h"

#include "concordance/concordance_holder.h"
#include "framework/tag_handling_general.h"
#include "lexis/vocabler_tree.h"
#include "platform/dialogs/dialogs.h"
#include "platform/resources/resources.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/system/globals.h"
#include "platform/system/logging.h"
#include "runtime/signatures.h"
#include "runtime/streams.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>

namespace {

// Compares without subtracting, so the fractional difference between 0.4 and 0.6 still gives -1
// and is not rounded away to 0. A NaN on either side compares as equal.
int compareSLPlotNumbers(double a, double b)
{
    return a < b ? -1 : a > b ? 1 : 0;
}

// Every list constructor calls this, and the once flag makes the registration happen a single time
// even when lists are made on several threads.
void registerSLPlotHeadings()
{
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterBaseHeadings(lxslplot::ListKind, [](std::uint8_t) {
            constexpr std::uint8_t text = 0;
            constexpr std::uint8_t number = 1;
            return QList<TGrid_head32>{GridHeading(lx::Res(u"_LXN"), number, 40),
                                       GridHeading(lx::Res(u"_LXWord"), text, 150),
                                       GridHeading(lx::Res(u"_LXDispersion"), number, 64, 3),
                                       GridHeading(lx::Res(u"_LXSalientas"), number, 64, 2),
                                       GridHeading(lx::Res(u"_LXLinks"), number),
                                       GridHeading(lx::Res(u"_LXHits"), number),
                                       GridHeading(lx::Res(u"_LXPlots"), text, 300)};
        });
    });
}

// The clamp keeps the user's ruler setting within the range that TSLPlotEntry::ReadFromStream
// accepts; a computed row with more divisions would be saved but refused when read back.
std::int32_t slPlotRulerDivisions()
{
    TRulerPlotWordCloudFeatures features{};
    GetRulerPlotWordCloudFeatures(&features);
    return std::clamp<std::int32_t>(features.divisions, 0, lxplot::MaxDivisions);
}

} // namespace

// After construction the position list is never null, which ClearData and SaveToStream rely on
// when they use it without a test. The overall flag comes from the argument and replaces whatever
// the record carried.
TSLPlotEntry::TSLPlotEntry(TLXBaseDataClass *list, TLXBaseHolder *holder, TSLPlot_entry_rec rec,
                           bool overall)
    : TConcOrSLPlotEntry(list, holder), data(std::move(rec))
{
    if (!data.plot_positions)
        data.plot_positions = std::make_shared<TGeneralPlotDataList>(-1, 0);
    data.fixed.IsOverallEntryRec = overall ? 1 : 0;
}

// Null when the owner is missing or is another kind of list, so callers test the result.
TSLPlotList *TSLPlotEntry::plotList() const
{
    return dynamic_cast<TSLPlotList *>(Owner());
}

// Tells which width the word is saved and read in. An entry with no owning list, or whose owner is
// not a TLXSister, counts as Unicode.
bool TSLPlotEntry::unicode() const
{
    const auto *list = dynamic_cast<const TLXSister *>(Owner());
    return !list || list->GetTextFormat() == lxformat::Unicode;
}

// The positions are emptied in place, so every record copy sharing this list sees it empty too. To
// leave other holders alone, put a new list in the pointer instead.
void TSLPlotEntry::ClearData()
{
    data.w.clear();
    data.plot_positions->Clear();
}

// The overall flag is taken before the record is wiped and put back afterwards; without that the
// overall row would turn into an ordinary one when TSLPlotList::EmptyPlots resets it.
void TSLPlotEntry::ZeroTheDataRec()
{
    TConcOrSLPlotEntry::ZeroTheDataRec();
    const bool overall = data.IsOverall();
    ClearData();
    data.fixed = TSLPlotEntryFixedRec{};
    data.fixed.IsOverallEntryRec = overall ? 1 : 0;
}

// The row is a grid row, with 0 for the overall row; the list looks the record up by row, so the
// answer need not concern this entry.
TNumberDisplayAndSinglesRec TSLPlotEntry::GetAValueAsSingle(int row, int column) const
{
    const TSLPlotList *list = plotList();
    return list ? list->NumericalData(column, row) : TNumberDisplayAndSinglesRec{};
}

QString TSLPlotEntry::GetAWordAsString(int, int column) const
{
    return column == lxslplot::Word ? data.w : QString();
}

void TSLPlotEntry::SetAWordAsString(int, int column, const QString &text)
{
    if (column != lxslplot::Word)
        return;
    // An 8-bit list keeps what its width can hold, as its saved form would.
    data.w = unicode() ? text : QString::fromLatin1(text.toLatin1());
}

// Writes the fixed record, the word, then the positions, the order in which ReadFromStream takes
// them. The record goes out as its bytes in memory, so changing its layout changes the file
// format. Running out of memory gives false instead of an exception.
bool TSLPlotEntry::SaveToStream(QIODevice &s) const
{
    try {
        return lx::writeBytes(s, &data.fixed, sizeof data.fixed) &&
               WriteUnknownLengthPointer(s, data.w, unicode()) &&
               data.plot_positions->SaveToStream(s);
    } catch (const std::bad_alloc &) {
        return false;
    }
}

// Reads a row in the form given by the owning list's version, so the list must know its version
// before its entries are read. Each step runs only if those before it succeeded, and a failure
// still leaves a usable, non-null position list.
bool TSLPlotEntry::ReadFromStream(QIODevice &s)
{
    try {
        // An entry without an owner is read in the newest form named here.
        const int version = Owner() ? Owner()->GetVersionNumber() : lxslplot::ReliableLinkNumbers;
        data.fixed = TSLPlotEntryFixedRec{};
        data.w.clear();
        bool ok = false;
        if (version >= lxslplot::WithFullRow) {
            ok = lx::readBytes(s, &data.fixed, sizeof data.fixed);
        } else {
            // The older row: keyness, dispersion, links, words and hits.
            ok = lx::readLE(s, data.fixed.plot_keyness) && lx::readLE(s, data.fixed.dispersion) &&
                 lx::readLE(s, data.fixed.link_tokens) && lx::readLE(s, data.fixed.words_in_file) &&
                 lx::readLE(s, data.fixed.hits);
            // The older row does not store its number of divisions, so it gets this fixed one.
            data.fixed.divisions = 8;
        }
        ok = ok && ReadUnknownLengthPointer(s, data.w, unicode());
        // Each division takes a value of its own when the segments are counted.
        ok = ok && data.fixed.divisions >= 0 && data.fixed.divisions <= lxplot::MaxDivisions;
        // A new list is made instead of refilling the old one, so records sharing the old
        // positions keep them. A failed read passes 0 divisions, which keeps an out-of-range count
        // from the file out of the new list.
        data.plot_positions = std::make_shared<TGeneralPlotDataList>(data.fixed.words_in_file,
                                                                     ok ? data.fixed.divisions : 0);
        // A position list that does not read whole is a damaged row.
        return ok && data.plot_positions->ReadFromStream(s);
    } catch (const std::bad_alloc &) {
        return false;
    }
}

// The function passed to the base makes the blank entries of this list. The overall entry is made
// here and owned separately, so it is not among the entries that Count() numbers and sorting
// moves.
TSLPlotList::TSLPlotList(TLXBaseHolder *holder, TLXEldestSister *eldest, std::int32_t toolSignature)
    : TLXPlottingList(
          holder, eldest,
          [](TLXBaseDataClass *list, TLXBaseHolder *h) {
              return std::make_unique<TSLPlotEntry>(list, h);
          },
          toolSignature, lxslplot::ListKind, lxslplot::GridAlternative)
{
    registerSLPlotHeadings();
    TSLPlot_entry_rec overall;
    overall.plot_positions = std::make_shared<TGeneralPlotDataList>(-1, slPlotRulerDivisions());
    Overall_PlotEntry = std::make_unique<TSLPlotEntry>(this, holder, std::move(overall), true);
    TSLPlotList::SetSortSettingsToDefault(true);
}

TSLPlotList::~TSLPlotList() = default;

TSLPlotEntry *TSLPlotList::Entry(int i) const
{
    return dynamic_cast<TSLPlotEntry *>(Get(i));
}

// The single overall row stands above the entries: with 3 entries the valid grid rows are 0 to 3.
int TSLPlotList::OverallCount(TGrid_alternatives) const
{
    return 1;
}

// Takes the overall row off a row count: 6 gives 5, and 0 stays 0 instead of becoming negative.
int TSLPlotList::Converted_Freq_Overall(int frequency, TGrid_alternatives) const
{
    return std::max(0, frequency - 1);
}

// Fills rec with a copy of the row's record, though its positions stay shared with the entry. A
// row with no entry gives a default record, not an error.
void TSLPlotList::PlotData(int row, TSLPlot_entry_rec &rec) const
{
    if (row == 0) {
        rec = Overall_PlotEntry->data;
        return;
    }
    const TSLPlotEntry *e = row > 0 ? Entry(row - 1) : nullptr;
    rec = e ? e->data : TSLPlot_entry_rec{};
}

// Gives the row's own position list, not a copy; null for a row outside the grid.
TGeneralPlotDataList *TSLPlotList::PlotDataListOfEntry(int row) const
{
    if (row < 0 || row >= Count() + OverallCount(GridAlternative()))
        return nullptr;
    if (row == 0)
        return Overall_PlotEntry->PlotDataList();
    const TSLPlotEntry *e = Entry(row - 1);
    return e ? e->PlotDataList() : nullptr;
}

// Leaves the entry index, not the grid row, in selected_entry: a match on grid row 1 gives 0. The
// match is exact, case included, the first one wins, and -1 means none.
void TSLPlotList::SetSelectedSortDataTo(const QString &word)
{
    selected_entry = -1;
    for (int i = 0; i < Count(); ++i)
        if (const TSLPlotEntry *e = Entry(i); e && e->data.w == word) {
            selected_entry = i;
            return;
        }
}

void TSLPlotList::EmptyPlots()
{
    Clear();
    // No figures of an earlier computation stay on the overall row.
    Overall_PlotEntry->ZeroTheDataRec();
}

// Call this before a run of GetNextCloudDatum calls; it sets the column they read and takes them
// back to the first entry.
void TSLPlotList::StartCloud(int column)
{
    m_cloudColumn = column;
    m_cloudCursor = 0;
}

// Hands out one entry per call and leaves the overall row out. The cursor moves on even when there
// is no entry, and past the end the datum stays blank.
void TSLPlotList::GetNextCloudDatum(TCloudDatum &datum)
{
    datum = {};
    if (m_cloudCursor >= 0 && m_cloudCursor < Count()) {
        if (const TSLPlotEntry *e = Entry(m_cloudCursor)) {
            float value = NumericalData(m_cloudColumn, m_cloudCursor + 1).value;
            // The frequency is a rounded figure, so a dispersion of 0.73 is scaled to 73 first;
            // unscaled, the differences between words would be lost.
            if (m_cloudColumn == lxslplot::Dispersion)
                value *= 100;
            datum.rank = m_cloudCursor + 1;
            datum.word = e->data.w;
            datum.frequency = RoundedPlotSingle(value);
        }
    }
    ++m_cloudCursor;
}

void TSLPlotList::GetTopRowDataRec(int column, TGrid_data_rec &cell) const
{
    TLXPlottingList::GetTopRowDataRec(column, cell);
    if (column != lxslplot::Plot)
        return;
    cell.plot.percent = PlotSortPercent(plot_data_sort);
    cell.plot.divisions = Overall_PlotEntry->data.fixed.divisions;
    cell.plot.segments = PlotSortSegments(plot_data_sort);
}

// An exact match among the key words comes first; the base's own search is used only when there is
// none.
TLXBaseListObject *TSLPlotList::GetEntryWhoseMainWordIs(const QString &word) const
{
    for (int i = 0; i < Count(); ++i)
        if (TSLPlotEntry *e = Entry(i); e && e->data.w == word)
            return e;
    return TLXPlottingList::GetEntryWhoseMainWordIs(word);
}

// Works on a grid row, so the N column shows 1 for the overall row and 2 for the first key word.
// The Word and Plot columns have no number of their own and give 1.
TNumberDisplayAndSinglesRec TSLPlotList::NumericalData(int column, int row) const
{
    TNumberDisplayAndSinglesRec r;
    TSLPlot_entry_rec rec;
    PlotData(row, rec);
    const TSLPlotEntryFixedRec &d = rec.fixed;
    switch (column) {
    case lxslplot::N:
        r.value = float(row + 1);
        break;
    case lxslplot::Dispersion:
        r.display_kind = lxcell::Decimal;
        r.value = d.dispersion;
        break;
    case lxslplot::Keyness:
        r.display_kind = lxcell::Decimal;
        r.value = d.plot_keyness;
        break;
    case lxslplot::Links:
        r.value = float(d.link_tokens);
        break;
    case lxslplot::Hits:
        r.value = float(d.hits);
        break;
    default:
        // Columns past the plot are additional ones whose values the base parses, numbered from 0
        // after the standard headers. The overall row has no such values and falls through to 1.
        if (column > lxslplot::Plot && !rec.IsOverall())
            return GetParsedValue(column - StandardNOfHeaders(), row);
        r.value = 1;
        break;
    }
    return r;
}

TGrid_data_rec TSLPlotList::DrawgridDataRec(int column, int &row, TGrid_alternatives alt)
{
    // The base takes row by reference and may change it, so the range test and the record look-up
    // come after this call.
    TGrid_data_rec cell = TLXPlottingList::DrawgridDataRec(column, row, alt);
    if (row < 0 || row >= Count() + OverallCount(alt))
        return cell;
    TSLPlot_entry_rec rec;
    PlotData(row, rec);
    cell.is_overall_row = rec.IsOverall();
    switch (column) {
    case lxslplot::Word:
        cell.text = rec.w;
        cell.data_kind = 0;
        break;
    case lxslplot::Plot:
        cell.text = rec.w;
        PlotDataToGridRec(cell, *rec.plot_positions);
        cell.plot.words = rec.fixed.words_in_file;
        cell.plot.divisions = rec.plot_positions->divisions;
        cell.plot.percent = PlotSortPercent(plot_data_sort);
        cell.plot.segments = PlotSortSegments(plot_data_sort);
        break;
    default: {
        const TNumberDisplayAndSinglesRec value = NumericalData(column, row);
        cell.value = value.value;
        cell.display_kind = value.display_kind;
        CheckForDontShowConstAndDecimals(cell, OneGridHeading(column, alt));
        ColourPercentageCell(cell);
        break;
    }
    }
    return cell;
}

// The key words follow the base's words in entry order; the overall row's label is left out.
QStringList TSLPlotList::SearchWordsAsStringlist() const
{
    QStringList words = TLXPlottingList::SearchWordsAsStringlist();
    for (int i = 0; i < Count(); ++i)
        if (const TSLPlotEntry *e = Entry(i))
            words.append(e->data.w);
    return words;
}

bool TSLPlotList::Set1Sort(TSortLevel level, int column, TToggle toggle)
{
    const bool ok = TLXPlottingList::Set1Sort(level, column, toggle);
    // The order of these two steps matters. A new main sort first resets the plot choice, and a
    // sort on the plot column then switches according to the choice it finds. At level 0 that is
    // the value just reset; at a lower level it is the one left by earlier sorts.
    if (ok && level == 0)
        SetPlotSortPercent(plot_data_sort, false);
    if (ok && column == lxslplot::Plot)
        SetPlotSortPercent(plot_data_sort, PlotSortChoice(plot_data_sort) == 0);
    return ok;
}

// Gives the number a sort kind compares. Kinds without one give 0, so such rows tie; words never
// come here, as CompareWithBase handles them first.
double TSLPlotList::sortValue(const TSLPlot_entry_rec &rec, std::uint8_t kind) const
{
    const TSLPlotEntryFixedRec &d = rec.fixed;
    switch (kind) {
    case lxslplot::Dispersion:
        return d.dispersion;
    case lxslplot::Keyness:
        return d.plot_keyness;
    case lxslplot::Links:
        return d.link_tokens;
    case lxslplot::Hits:
        return d.hits;
    case lxslplot::Plot:
        return PlotSortValue(*rec.plot_positions, plot_data_sort, false);
    default:
        return 0;
    }
}

// base_compare_data is a single copy, overwritten at every level. CompareWithBase takes its base
// from SortBase(level), so the base class must still be told.
void TSLPlotList::SetBase(const TLXBaseListObject &entry, int level)
{
    if (const auto *e = dynamic_cast<const TSLPlotEntry *>(&entry))
        base_compare_data = e->data;
    TLXPlottingList::SetBase(entry, level);
}

// Negative when the entry comes before the base in rising order: a keyness of 30 against a base of
// 45 gives -1. Kind 0 and the word kind compare words, kinds past the plot go to the base class,
// and the rest compare numbers. Entries of another type count as equal.
int TSLPlotList::CompareWithBase(const TLXBaseListObject &entry, int level) const
{
    const auto *base = dynamic_cast<const TSLPlotEntry *>(SortBase(level));
    const auto *e = dynamic_cast<const TSLPlotEntry *>(&entry);
    if (!base || !e)
        return 0;
    const std::uint8_t kind = SortSystem(level);
    if (kind == 0 || kind == lxslplot::Word)
        return CompareMainWords(e->data.w, base->data.w);
    if (kind > lxslplot::Plot)
        return TLXPlottingList::CompareWithBase(entry, level);
    return compareSLPlotNumbers(sortValue(e->data, kind), sortValue(base->data, kind));
}

void TSLPlotList::SetSortSettingsToDefault(bool clearAll)
{
    TLXPlottingList::SetSortSettingsToDefault(clearAll);
    Set1Sort(0, DefaultMainSortColumn(), false);
}

// Set1Sort may leave the word sort descending, so the direction is checked and, if need be,
// toggled by a second call. The list is then sorted at once, unless it has fewer than two entries.
void TSLPlotList::SetSortAlphAscending()
{
    SetSortSettingsToDefault(false);
    Set1Sort(0, lxslplot::Word, false);
    if (!GetSortAscending(0))
        Set1Sort(0, lxslplot::Word, true);
    if (Count() > 1)
        DoASort(-1, 0, Count() - 1);
}

bool TSLPlotList::SaveToStream(QIODevice &s)
{
    // The saved width of the words is the key-word list's, as a reader takes it.
    SetUnicode(GetTextFormat() == lxformat::Unicode);
    // Raises an older version to the form written here and never lowers a newer one. It is set
    // before anything is written, because a reader decides from it what follows the entries.
    SetVersionNumber(std::max(lxslplot::ReliableLinkNumbers, GetVersionNumber()));
    return TLXPlottingList::SaveToStream(s) && Overall_PlotEntry->SaveToStream(s) &&
           SavePlotSettings(s);
}

// The base reads first, since the version decides whether an overall row and plot settings follow.
bool TSLPlotList::ReadFromStream(QIODevice &s)
{
    Clear();
    bool ok = TLXPlottingList::ReadFromStream(s);
    const int version = GetVersionNumber();
    if (ok && version >= lxslplot::WithOverallRow) {
        ok = Overall_PlotEntry->ReadFromStream(s);
        // The record just read has overwritten the flag, so it is set again whatever the file
        // held.
        Overall_PlotEntry->data.fixed.IsOverallEntryRec = 1;
        if (ok && version >= lxslplot::WithPlotSettings)
            ok = ReadPlotSettings(s);
    }
    reliable_Sllink_numbers = version >= lxslplot::ReliableLinkNumbers;
    // Entry numbers in older lists cannot be relied on, so the rows are numbered from 1 in their
    // stored order.
    if (!reliable_Sllink_numbers)
        for (int i = 0; i < Count(); ++i)
            if (TSLPlotEntry *e = Entry(i))
                e->data.fixed.wd_entry_number = i + 1;
    return ok;
}

namespace {

// Puts the user's concordance settings back on every way out.
class SLPlotConcSettingsKeeper
{
public:
    SLPlotConcSettingsKeeper() { GetConcSaveRec(&m_saved); }
    ~SLPlotConcSettingsKeeper() { SetConcSaveRec(m_saved); }
    SLPlotConcSettingsKeeper(const SLPlotConcSettingsKeeper &) = delete;
    SLPlotConcSettingsKeeper &operator=(const SLPlotConcSettingsKeeper &) = delete;

private:
    TConcSettingsRec32 m_saved{};
};

} // namespace

// Returns false with the existing plots untouched when there are several texts, the file is
// missing or the list is busy. Once past those tests the old plots are emptied, so a later failure
// leaves an empty list. True means the concordance and its plot were made, even if no row came out
// of them.
bool ComputeSLPlots(TSLPlotList &plots, const QList<TSLPlotKeyWord> &keyWords,
                    const TSLPlotSource &source, bool &failedToFindAText)
{
    Global_FailureMessage.clear();
    if (source.several_texts)
        return false;
    const QFileInfo text(source.study_text);
    if (source.study_text.isEmpty() || !text.isFile()) {
        if (global_keeping_log)
            AddToLogFile(lx::Format(QStringLiteral("Failed to find %s"), {source.study_text}));
        // A run without error messages leaves the text in Global_FailureMessage. Otherwise a
        // dialog appears, and the caller's flag stops it from appearing again on later calls that
        // pass the same flag.
        if (Global_run_without_error_messages) {
            Global_FailureMessage = lx::FormatRes(u"_LXCouldnTFindFileS", {source.study_text});
        } else if (!failedToFindAText) {
            lx::FailedToFind(nullptr, source.study_text);
            failedToFindAText = true;
        }
        return false;
    }
    if (plots.busy != 0) {
        if (global_keeping_log)
            AddToLogFile(QStringLiteral("Quitting ComputePlots because busy"));
        return false;
    }

    // The destructor frees the list on every way out, exceptions included. It is declared before
    // the settings keeper and the concordance, so those are gone before the list stops being busy.
    struct BusyMark
    {
        TSLPlotList &list;
        ~BusyMark() { list.SetListBusy(0); }
    } busy{plots};
    plots.SetListBusy(16);
    // The user's entries wanted per search word and skip-punctuation come back however this
    // ends; the concordance holder takes the changed values when it is made.
    const SLPlotConcSettingsKeeper keeper;
    // With the largest possible limit, the user's usual cap on entries cannot cut a frequent key
    // word's plot short.
    SetConcSaveRecEntriesWantedPerSw(std::numeric_limits<std::int32_t>::max());
    SetConcSaveRecSkipPunctuation(true);

    const TTextsett_rec32 &settings = source.text_settings;
    const auto lcid = std::uint32_t(settings.lang.lcid);
    TKwickerTextTagHandler tags(lcid, settings.lang.code_page);
    const TLantrovexholder *from = source.holder;
    TConcordanceHolder conc(from ? from->OnGetCentreOfMainForm() : plots.OnGetCentreOfMainForm(),
                            nullptr, &tags, from ? from->TextTranslateTagHandler : nullptr);
    if (from)
        conc.CopyUnicodeSettingsFrom(*from);
    conc.SetTextSettings(settings);
    // The plot concordance is never a batch result: a saved and emptied list would leave no
    // rows to plot.
    conc.RunBatchMode = TBatchMode::bm_none;
    TSearchAndDoEngine engine(lcid);

    TChosenFileDetailsFullRec d;
    d.folder = text.absolutePath();
    d.base.name = text.fileName();
    d.base.size = text.size();
    d.base.folder = -1;
    d.base.words = -1;

    // The key word (its index in keyWords) of each search word.
    QList<int> keyWordOfSearchWord;
    TSearchWordItems &searchWords = conc.SearchWords();
    for (int i = 0; i < keyWords.size() && global_panic_state < 2; ++i) {
        const TSLPlotKeyWord &k = keyWords.at(i);
        if (k.deleted)
            continue;
        MyYieldProcess();
        if (k.negative)
            continue;
        // One key word may add several search words, and each gets the key word's index. If key
        // word 0 adds two, key word 1 is negative and key word 2 adds one, the list becomes 0, 0,
        // 2, so search word 2 leads back to key word 2.
        if (searchWords.AddedSearchWords(k.word))
            while (keyWordOfSearchWord.size() < searchWords.Count())
                keyWordOfSearchWord.append(i);
    }

    // With no search words, as when every key word is negative or deleted, the result stays false
    // and the plots stay empty.
    plots.EmptyPlots();
    bool result = false;
    if (searchWords.Count() > 0) {
        TConcordanceList &lines = *conc.Concordance();
        // One counter per search word, so this must wait until all the search words have been
        // added.
        lines.sws_found_counter = QList<std::int32_t>(searchWords.Count(), 0);
        lines.fsearch_words_to_seek = SearchesPlannedCount(searchWords);
        TContextWordItems contextWords(lcid);
        TExclusionWordItems exclusionWords(lcid);
        TTagContextWordItems tagContextWords(lcid);
        conc.StartProcessUsingTextTagHandler();
        result = conc.MadeOneFileConcordance(0, 1, -1, LanguageHasCombiningCharacters(lcid), d, {},
                                             engine, searchWords, contextWords, exclusionWords,
                                             tagContextWords, 555, lxlist::Concordance) &&
                 conc.ComputePlot(false);
    }

    if (result) {
        const std::int32_t divisions = slPlotRulerDivisions();
        TSLPlot_entry_rec overall;
        overall.fixed.IsOverallEntryRec = 1;
        overall.fixed.divisions = divisions;
        overall.w = lx::Res(u"_LXOverall");
        // The overall row has a position list of its own, since every key word's positions are
        // added to it and a shared list would mix them into that word's row.
        overall.plot_positions = std::make_shared<TGeneralPlotDataList>(-1, divisions);
        plots.sw_limit_reached = conc.Concordance()->sw_limit_reached;
        plots.spare_words_in_the_file = source.running_words;
        std::int64_t hits = 0;
        const TConcPlotList &rows = *conc.ConcPlotList();
        for (int k = 0; k < rows.Count(); ++k) {
            const TConcordancePlotEntry *row = rows.Entry(k);
            if (!row)
                continue;
            const TPlotEntryFixedRec &f = row->data.fixed;
            const int sw = f.plot_search_word_number;
            if (sw < 0 || sw >= keyWordOfSearchWord.size())
                continue;
            const TSLPlotKeyWord &key = keyWords.at(keyWordOfSearchWord.at(sw));
            // The rows all come from one text, so its length is the largest value seen, not a sum.
            // Hits are added up, in 64 bits.
            overall.fixed.words_in_file = std::max(overall.fixed.words_in_file, f.words_in_file);
            hits += f.hits;
            const TGeneralPlotDataList &positions = *row->data.general_PlotEntryList;
            for (int p = 0; p < positions.Count(); ++p)
                overall.plot_positions->Add(
                    std::make_unique<TGeneralPlotDataHolder>(positions.GetAPlot(p)));
            TSLPlot_entry_rec rec;
            rec.fixed.plot_keyness = source.use_bic ? key.bic : key.keyness;
            rec.fixed.dispersion = f.dispersion_value;
            rec.fixed.divisions = divisions;
            rec.fixed.words_in_file = f.words_in_file;
            rec.fixed.hits = f.hits;
            // Numbered by the concordance's plot row, so a skipped row leaves a gap: if rows 0 and
            // 2 are used, the numbers are 1 and 3.
            rec.fixed.wd_entry_number = k + 1;
            rec.w = searchWords.TypedInWord(sw);
            // Shared, not copied: the pointer keeps the positions alive after the concordance is
            // destroyed at the end of this function.
            rec.plot_positions = row->data.general_PlotEntryList;
            plots.Add(std::make_unique<TSLPlotEntry>(&plots, plots.Holder(), std::move(rec)));
        }
        // A total too large for the field is held at its maximum: 3,000,000,000 hits are stored as
        // 2,147,483,647.
        overall.fixed.hits =
            std::int32_t(std::min<std::int64_t>(hits, std::numeric_limits<std::int32_t>::max()));
        // The list was made with a length of -1 and filled word by word, so the real length and
        // the sorting by position come before the dispersion is worked out.
        overall.plot_positions->length_in_words = overall.fixed.words_in_file;
        overall.plot_positions->SortByPosition();
        overall.fixed.dispersion = overall.plot_positions->ComputedDispersion();
        plots.Overall_PlotEntry->ClearData();
        plots.Overall_PlotEntry->data = std::move(overall);
        plots.reliable_Sllink_numbers = true;
    }
    return result;
}

// Takes the source's options from the settings block, runs ComputeSLPlots and records in the same
// block whether plots are present.
bool ComputeSLPlotsOfSettings(TSLPlotList &plots, const QList<TSLPlotKeyWord> &keyWords,
                              TLX_salienta_settings_type32 &settings, const QString &studyText,
                              const TTextsett_rec32 &textSettings, std::int32_t runningWords,
                              bool &failedToFindAText, const TLantrovexholder *holder)
{
    TSLPlotSource source;
    source.study_text = studyText;
    source.several_texts = settings.bytes[lxsalsett::MultiText] != 0;
    source.use_bic = settings.bytes[lxslplot::UseBic] != 0;
    source.text_settings = textSettings;
    source.running_words = runningWords;
    source.holder = holder;
    // Only a computation that got under way changes the flag.
    const bool ran = !source.several_texts && QFileInfo(studyText).isFile() && plots.busy == 0;
    const bool made = ComputeSLPlots(plots, keyWords, source, failedToFindAText);
    if (ran)
        settings.bytes[lxslplot::PlotsPresent] = made ? 1 : 0;
    return made;
}
