#pragma once

// The base of every dispersion-plot list and of its rows: a row holds the hit positions of one
// text and search word (or of a group) in a plot data list; the list adds the plot sort
// preferences, the plot settings block of a saved list, and what the plot window asks of it:
// the hit nearest to a word, stepping from hit to hit across rows, and pixel to word.

#include "model/work_base.h"
#include "platform/settings_library/records.h"
#include "runtime/stats/plot_data_list.h"

#include <QIODevice>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

// The hit that the nearest-hit search found, and the state of hit stepping.
struct TContextHitnumAndWordnum_rec
{
    QString ctx;
    // The grid row, counted from 1 while stepping.
    std::int32_t grid_row_number = 0;
    // The data of that row.
    std::int32_t total_hits = 0;
    // The datum's index within the row's plot data list, and its position.
    std::int32_t hitnum = 0;
    std::int32_t wrdnum = 0;
};

// Offsets of the plot sort preferences (shared with the timeline) that the plot lists use.
namespace lxplotsort {
inline constexpr int Segments = 164;         // 5 x int32: chosen ruler segments from 0
inline constexpr int BurstinessFactor = 184; // single
inline constexpr int BurstinessRun = 188;    // int32
inline constexpr int PercentValues = 192;    // Boolean: the sort values are percentages
inline constexpr int PlotSortChoice = 194;   // 0 segments, 1 burstiness, 2 first, 3+ last
static_assert(PlotSortChoice < int(sizeof(TTimelineOrPlotMainSortPreferencesRec)));
} // namespace lxplotsort

std::array<std::int32_t, 5> PlotSortSegments(const TTimelineOrPlotMainSortPreferencesRec &rec);
float PlotSortBurstinessFactor(const TTimelineOrPlotMainSortPreferencesRec &rec);
std::int32_t PlotSortBurstinessRun(const TTimelineOrPlotMainSortPreferencesRec &rec);
bool PlotSortPercent(const TTimelineOrPlotMainSortPreferencesRec &rec);
void SetPlotSortPercent(TTimelineOrPlotMainSortPreferencesRec &rec, bool on);
std::uint8_t PlotSortChoice(const TTimelineOrPlotMainSortPreferencesRec &rec);

// x x (numerator / denominator), the quotient and the product in single precision, rounded to
// the nearest integer with halves to the even one; kept within the int32 range.
std::int32_t ScaledPlotPosition(std::int32_t x, std::int32_t numerator, std::int32_t denominator);
// A single rounded so, kept within the int32 range (0 for a value that is not a number).
std::int32_t RoundedPlotSingle(float value);

// The plot settings fields (the 60-byte block of the holder) the plot lists read.
bool PlotCarriesContext(const TGeneralPlotSettings &s);
std::int32_t PlotContextChars(const TGeneralPlotSettings &s);
std::int32_t PlotContextMaxLines(const TGeneralPlotSettings &s);

// The hits of the list's chosen ruler segments (indexes from 0); an index outside the ruler
// adds nothing, one given twice counts twice.
double SegmentsHitsSum(const TGeneralPlotDataList &list,
                       const std::array<std::int32_t, 5> &segments);
// What a plot column sorts by, as the preferences choose: the chosen segments' hits, the
// burstiness, or the first or last hit (its word position, or its share of the words when
// positionsAsPercent).
double PlotSortValue(const TGeneralPlotDataList &list,
                     const TTimelineOrPlotMainSortPreferencesRec &rec, bool positionsAsPercent);

// A plot row: its plot values come from its plot data list.
class TConcOrSLPlotEntry : public TLXBaseListObject
{
public:
    using TLXBaseListObject::TLXBaseListObject;

    // The row's plot data list (owned by the row); never null in a constructed row.
    virtual TGeneralPlotDataList *PlotDataList() const = 0;
    virtual std::int32_t PrimeiraPosition() const;
    virtual std::int32_t UltimaPosition() const;
    virtual float FirstPositionAsPercent() const;
    virtual float LastPositionAsPercent() const;
    // The burstiness of the row's data with run length n and gap factor f.
    virtual double Burstiness(std::int32_t n, float f) const;

    // The hits of the chosen ruler segments (indexes from 0); an index outside the ruler adds
    // nothing, one given twice counts twice.
    double RulerSegmentsHitsPercent(const std::array<std::int32_t, 5> &segments) const;
};

// The base of the plot lists. Its grid shows OverallCount overall rows, then the entries.
class TLXPlottingList : public TLXYoungerSister_W_Overall
{
public:
    TLXPlottingList(TLXBaseHolder *holder, TLXEldestSister *elderSister, TLXEntryClass entryClass,
                    std::int32_t toolSignature, TLantrovexList listKind,
                    TGrid_alternatives gridAlternative);

    std::int32_t last_period_chosen = -1;
    TTimelineOrPlotMainSortPreferencesRec plot_data_sort{};
    TContextHitnumAndWordnum_rec LastGoodContextHitnumAndWordNumRec;

    virtual bool CloudDataNeedsSorting() const { return true; }
    // Whether the level's sort column differs from column while the first chosen segment is
    // still the one last sorted by.
    virtual bool SortColumnChanged(TSortLevel level, int column) const;
    // The base's lines, then whether plots carry context, the most lines with context and the
    // context length.
    QStringList DetailsOfCurrentSettings() const override;
    // The plot data list that grid row shows; none in the base.
    virtual TGeneralPlotDataList *PlotDataListOfEntry(int /*row*/) const { return nullptr; }
    // The cell of the heading row above a column.
    virtual void GetTopRowDataRec(int column, TGrid_data_rec &cell) const;

    // The cell becomes a plot cell with one (position, context) pair per datum, in order.
    static void PlotDataToGridRec(TGrid_data_rec &cell, const TGeneralPlotDataList &list);

    // The holder's 60 plot settings bytes; true only when all 60 moved. A list without a
    // holder reads the bytes and keeps none.
    [[nodiscard]] bool ReadPlotSettings(QIODevice &s);
    [[nodiscard]] bool SavePlotSettings(QIODevice &s) const;

    // The datum of the list (sorted by position) nearest to targetWord within a tolerance of
    // totalWords / 100 words; the earlier datum wins a tie. All zero when none lies within it;
    // a found one is also kept as LastGoodContextHitnumAndWordNumRec.
    TContextHitnumAndWordnum_rec NearestContextWord(const TGeneralPlotDataList &list,
                                                    std::int32_t totalWords,
                                                    std::int32_t targetWord, std::int32_t gridRow);
    // Steps step data on from LastGoodContextHitnumAndWordNumRec: past a row's last datum to the
    // first of the next row with data, before its first to the last of the previous one. Gives
    // the list of the row reached (row: its grid row from 0) or null when the rows run out.
    TGeneralPlotDataList *NextGeneralPlotList(std::int32_t step, std::int32_t &row);
    // The word under pixel x of a ruler |width| pixels wide spanning the list's length in words
    // (useListLength) or totalWords; rounded to the nearest word, halves to even.
    static std::int32_t WordNumFromPlotPixelPosition(const TGeneralPlotDataList &list,
                                                     bool useListLength, std::int32_t totalWords,
                                                     std::int32_t x, std::int32_t width);

protected:
    // The holder's plot settings; null when the list has no result holder.
    TGeneralPlotSettings *HolderPlotSettings() const;
};
