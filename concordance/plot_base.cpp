/*
 * Reads plot settings out of raw byte blocks, turns plot data into sort keys, grid cells and word
 * positions, and moves a remembered hit from row to row. Sort preferences and plot settings are
 * kept as bytes and read at named offsets, so the small reader functions are how the rest of the
 * code sees them. The plotting list takes its settings from its holder when that holder has them,
 * and works with zeroed ones otherwise. NearestContextWord and NextGeneralPlotList share
 * LastGoodContextHitnumAndWordNumRec: the first sets the current hit, the second steps on from it.
 */
#include "concordance/plot_base.h"

#include "model/work_derived.h"
#include "platform/resources/resources.h"
#include "platform/settings_library/pivotlib.h"
#include "runtime/streams.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// Copying the bytes out lets a value sit at an unaligned offset, where reading through a cast
// pointer would be undefined. Nothing checks the range, so offset plus the size of T must stay
// inside the record.
template <typename T> T fieldAt(const void *rec, int offset)
{
    T value{};
    std::memcpy(&value, static_cast<const std::uint8_t *>(rec) + offset, sizeof value);
    return value;
}

QString yesOrNo(bool value)
{
    return value ? QStringLiteral("yes") : QStringLiteral("no");
}

} // namespace

std::array<std::int32_t, 5> PlotSortSegments(const TTimelineOrPlotMainSortPreferencesRec &rec)
{
    std::array<std::int32_t, 5> segments{};
    std::memcpy(segments.data(),
                reinterpret_cast<const std::uint8_t *>(&rec) + lxplotsort::Segments,
                sizeof segments);
    return segments;
}

float PlotSortBurstinessFactor(const TTimelineOrPlotMainSortPreferencesRec &rec)
{
    return fieldAt<float>(&rec, lxplotsort::BurstinessFactor);
}

std::int32_t PlotSortBurstinessRun(const TTimelineOrPlotMainSortPreferencesRec &rec)
{
    return fieldAt<std::int32_t>(&rec, lxplotsort::BurstinessRun);
}

bool PlotSortPercent(const TTimelineOrPlotMainSortPreferencesRec &rec)
{
    return fieldAt<std::uint8_t>(&rec, lxplotsort::PercentValues) != 0;
}

void SetPlotSortPercent(TTimelineOrPlotMainSortPreferencesRec &rec, bool on)
{
    reinterpret_cast<std::uint8_t *>(&rec)[lxplotsort::PercentValues] = on ? 1 : 0;
}

std::uint8_t PlotSortChoice(const TTimelineOrPlotMainSortPreferencesRec &rec)
{
    return fieldAt<std::uint8_t>(&rec, lxplotsort::PlotSortChoice);
}

// Rounds in the current rounding mode, by default to even on a tie, so 2.5 gives 2 and 3.5 gives
// 4. NaN gives 0.
std::int32_t RoundedPlotSingle(float value)
{
    if (std::isnan(value))
        return 0;
    const float rounded = std::nearbyint(value);
    // The limits must be tested before the cast, because converting an out-of-range float to an
    // integer is undefined. The largest int32 becomes 2147483648 as a float, hence >= rather than
    // > in the upper test.
    if (rounded <= float(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    if (rounded >= float(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    return std::int32_t(rounded);
}

// Scales x by numerator / denominator in single precision: x 50 with 300 / 200 gives 75. A zero
// denominator yields infinity or NaN, which the rounding turns into an int32 limit or 0.
std::int32_t ScaledPlotPosition(std::int32_t x, std::int32_t numerator, std::int32_t denominator)
{
    const float ratio = float(numerator) / float(denominator);
    return RoundedPlotSingle(float(x) * ratio);
}

bool PlotCarriesContext(const TGeneralPlotSettings &s)
{
    return s.bytes[lxplotsett::CarryContext] != 0;
}

std::int32_t PlotContextChars(const TGeneralPlotSettings &s)
{
    return fieldAt<std::int32_t>(s.bytes, lxplotsett::ContextChars);
}

std::int32_t PlotContextMaxLines(const TGeneralPlotSettings &s)
{
    return fieldAt<std::int32_t>(s.bytes, lxplotsett::ContextMaxLines);
}

// This and the next four accessors dereference PlotDataList() unchecked, so an entry must have its
// plot data before they are called.
std::int32_t TConcOrSLPlotEntry::PrimeiraPosition() const
{
    return PlotDataList()->GetFirstPlot();
}

std::int32_t TConcOrSLPlotEntry::UltimaPosition() const
{
    return PlotDataList()->GetLastPlot();
}

float TConcOrSLPlotEntry::FirstPositionAsPercent() const
{
    return PlotDataList()->FirstPlotPosAsPercentageOfWords();
}

float TConcOrSLPlotEntry::LastPositionAsPercent() const
{
    return PlotDataList()->LastPlotPosAsPercentageOfWords();
}

double TConcOrSLPlotEntry::Burstiness(std::int32_t n, float f) const
{
    // The arguments swap places here: the list takes the factor first and the run second.
    return PlotDataList()->ComputedBurstiness(f, n);
}

// A segment that is negative, or at or past the division count or the end of the frequencies, adds
// nothing, so unused slots can hold such a number. A segment listed twice is counted twice.
double SegmentsHitsSum(const TGeneralPlotDataList &list,
                       const std::array<std::int32_t, 5> &segments)
{
    const std::vector<double> frequencies = list.PlotFrequencies();
    double sum = 0;
    for (const std::int32_t segment : segments)
        if (segment >= 0 && segment < list.divisions && std::size_t(segment) < frequencies.size())
            sum += frequencies[std::size_t(segment)];
    return sum;
}

// Gives the number a plot is sorted by. positionsAsPercent matters only for the first and last
// positions, and any choice other than 0, 1 or 2 sorts by the last position.
double PlotSortValue(const TGeneralPlotDataList &list,
                     const TTimelineOrPlotMainSortPreferencesRec &rec, bool positionsAsPercent)
{
    switch (PlotSortChoice(rec)) {
    case 0:
        return SegmentsHitsSum(list, PlotSortSegments(rec));
    case 1:
        return list.ComputedBurstiness(PlotSortBurstinessFactor(rec), PlotSortBurstinessRun(rec));
    case 2:
        return positionsAsPercent ? double(list.FirstPlotPosAsPercentageOfWords())
                                  : double(list.GetFirstPlot());
    default:
        return positionsAsPercent ? double(list.LastPlotPosAsPercentageOfWords())
                                  : double(list.GetLastPlot());
    }
}

double
TConcOrSLPlotEntry::RulerSegmentsHitsPercent(const std::array<std::int32_t, 5> &segments) const
{
    return SegmentsHitsSum(*PlotDataList(), segments);
}

TLXPlottingList::TLXPlottingList(TLXBaseHolder *holder, TLXEldestSister *elderSister,
                                 TLXEntryClass entryClass, std::int32_t toolSignature,
                                 TLantrovexList listKind, TGrid_alternatives gridAlternative)
    : TLXYoungerSister_W_Overall(holder, elderSister, std::move(entryClass), toolSignature,
                                 listKind, gridAlternative)
{
    GetTimeLineOrPlotSortPreferences(&plot_data_sort);
    TLXPlottingList::SetSortSettingsToDefault(true);
}

bool TLXPlottingList::SortColumnChanged(TSortLevel level, int column) const
{
    // The level is range-checked before it indexes the sort levels, so a bad level counts as
    // unchanged.
    const bool changed =
        level >= 0 && level < MaxSortLevels && SortBlock().levels[level].column != column;
    return changed && PlotSortSegments(plot_data_sort)[0] == last_period_chosen;
}

QStringList TLXPlottingList::DetailsOfCurrentSettings() const
{
    QStringList lines = TLXYoungerSister_W_Overall::DetailsOfCurrentSettings();
    // Without holder settings the zeroed block is reported: "no" for context and 0 for both
    // maxima.
    TGeneralPlotSettings settings{};
    if (const TGeneralPlotSettings *own = HolderPlotSettings())
        settings = *own;
    const QString computeContext =
        lx::FormatRes(u"_LXVerbNounNoun",
                      {lx::Res(u"_LXPlots"), lx::Res(u"_LXCompute"), lx::Res(u"_LXContextPlain")});
    lines.append(lx::Format(QStringLiteral("%s: %s"),
                            {computeContext, yesOrNo(PlotCarriesContext(settings))})
                     .toLower());
    lines.append(
        lx::FormatRes(u"_LXMaximumXIs", {lx::Res(u"_LXEntries"), PlotContextMaxLines(settings)}));
    lines.append(lx::FormatRes(u"_LXMaximumXIs",
                               {lx::Res(u"_LXContextLength"), PlotContextChars(settings)}));
    return lines;
}

void TLXPlottingList::GetTopRowDataRec(int column, TGrid_data_rec &cell) const
{
    cell.column = column;
    cell.row = 0;
    cell.text = OneGridHeading(column, GridAlternative()).text;
}

void TLXPlottingList::PlotDataToGridRec(TGrid_data_rec &cell, const TGeneralPlotDataList &list)
{
    cell.data_kind = 2;
    // The cell may arrive with positions from an earlier use, so they are dropped before this
    // list's are added.
    cell.plot.positions.clear();
    cell.plot.positions.reserve(list.Count());
    for (int i = 0; i < list.Count(); ++i) {
        const TV2GeneralPlotDataRec datum = list.GetAPlot(i);
        cell.plot.positions.append({datum.position, datum.context});
    }
}

// Null when the holder is absent or of another type, so callers must test it. The settings still
// belong to the holder.
TGeneralPlotSettings *TLXPlottingList::HolderPlotSettings() const
{
    auto *holder = dynamic_cast<TLantrovexholder *>(Holder());
    return holder ? &holder->plot_settings : nullptr;
}

bool TLXPlottingList::ReadPlotSettings(QIODevice &s)
{
    // The block is read into a local first, so a failed read leaves the holder's settings as they
    // were. It is consumed even when there is no holder to store it, which keeps the stream in
    // step for whatever follows.
    TGeneralPlotSettings settings{};
    if (!lx::readBytes(s, settings.bytes, sizeof settings.bytes))
        return false;
    if (TGeneralPlotSettings *own = HolderPlotSettings())
        *own = settings;
    return true;
}

bool TLXPlottingList::SavePlotSettings(QIODevice &s) const
{
    // A zeroed block is written when the holder has no settings, so the saved size is the same
    // either way and ReadPlotSettings can rely on it.
    TGeneralPlotSettings settings{};
    if (const TGeneralPlotSettings *own = HolderPlotSettings())
        settings = *own;
    return lx::writeBytes(s, settings.bytes, sizeof settings.bytes);
}

// Finds the hit closest to targetWord within 1% of the text's words. With 5000 words the tolerance
// is 50: for target 1000 and hits at 940, 980, 1030 and 1060, 940 is too far, 980 wins at distance
// 20, and 1060 ends the search. Under 100 words only an exact match counts. On a tie the earlier
// hit stays.
TContextHitnumAndWordnum_rec TLXPlottingList::NearestContextWord(const TGeneralPlotDataList &list,
                                                                 std::int32_t totalWords,
                                                                 std::int32_t targetWord,
                                                                 std::int32_t gridRow)
{
    const std::int64_t tolerance = totalWords / 100;
    int best = -1;
    std::int64_t bestDistance = 0;
    for (int i = 0; i < list.Count(); ++i) {
        const std::int64_t position = list.GetAPlot(i).position;
        // Stopping here relies on the positions being in ascending order.
        if (position - targetWord > tolerance)
            break;
        const std::int64_t distance = std::llabs(std::int64_t(targetWord) - position);
        if (distance <= tolerance && (best < 0 || distance < bestDistance)) {
            best = i;
            bestDistance = distance;
        }
    }
    // With no hit in range the result is empty and the remembered hit is left alone.
    if (best < 0)
        return {};
    // Starting from the remembered record keeps the fields not set below, such as total_hits.
    TContextHitnumAndWordnum_rec found = LastGoodContextHitnumAndWordNumRec;
    const TV2GeneralPlotDataRec datum = list.GetAPlot(best);
    found.grid_row_number = gridRow;
    found.hitnum = best;
    found.wrdnum = datum.position;
    found.ctx = datum.context;
    LastGoodContextHitnumAndWordNumRec = found;
    return found;
}

// Moves the remembered hit by step and gives the list it lands in, with row set to its zero-based
// row; null when there is no such list. Stepping 1 from hit 2 of a 3-hit row goes to hit 0 of the
// next row. Stepping -1 from hit 0 goes to the last hit of the row before. Steps left over at a
// row's end are not carried on.
TGeneralPlotDataList *TLXPlottingList::NextGeneralPlotList(std::int32_t step, std::int32_t &row)
{
    TContextHitnumAndWordnum_rec &state = LastGoodContextHitnumAndWordNumRec;
    if (state.grid_row_number == 0)
        state.grid_row_number = 1;
    // The remembered row is one-based, while row is zero-based.
    row = state.grid_row_number - 1;
    state.hitnum += step;
    const int total = TotalRowCount();
    while (true) {
        TGeneralPlotDataList *list = PlotDataListOfEntry(row);
        if (!list)
            return nullptr;
        state.total_hits = list->Count();
        // -99 marks "last hit of this row", set when moving back because that row's count isn't
        // known until its list is fetched. In an empty list it becomes -1, so the walk goes back
        // one more row.
        if (state.hitnum == -99)
            state.hitnum = list->Count() - 1;
        bool taken = true;
        if (state.hitnum >= list->Count()) {
            state.hitnum = 0;
            ++row;
            taken = false;
        } else if (state.hitnum < 0) {
            state.hitnum = -99;
            --row;
            taken = false;
        }
        if (taken) {
            state.grid_row_number = row + 1;
            return list;
        }
        if (row < 0 || row > total)
            return nullptr;
    }
}

// Maps pixel x to a word by proportion: x 150 in a width of 600 over 12000 words gives 3000. The
// sign of width is ignored and a zero width gives 0. The result isn't clamped, so an x outside the
// plot gives a word outside the text.
std::int32_t TLXPlottingList::WordNumFromPlotPixelPosition(const TGeneralPlotDataList &list,
                                                           bool useListLength,
                                                           std::int32_t totalWords, std::int32_t x,
                                                           std::int32_t width)
{
    const float w = std::fabs(float(width));
    if (w == 0.0f)
        return 0;
    const float words = float(useListLength ? list.length_in_words : totalWords);
    const float ratio = words / w;
    return RoundedPlotSingle(float(x) * ratio);
}
