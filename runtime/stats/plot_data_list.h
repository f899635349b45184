#pragma once

// The hit positions of a dispersion plot: an ordered list of data (a word position and the
// context kept with it), the length in words that the plot's ruler spans and the ruler's number
// of divisions, with the values that the plot lists show and sort by.

#include <QIODevice>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace lxplot {
// The most ruler divisions a plot has; a saved plot that claims more is damaged, since each
// division takes a value of its own when the segments are counted.
inline constexpr std::int32_t MaxDivisions = 10000;
} // namespace lxplot

// One datum: the word number from the text's start and its context (empty when none was kept).
struct TV2GeneralPlotDataRec
{
    std::int32_t position = 0;
    QString context;
};

// One item of the list.
class TGeneralPlotDataHolder
{
public:
    explicit TGeneralPlotDataHolder(TV2GeneralPlotDataRec rec) : data(std::move(rec)) {}
    TV2GeneralPlotDataRec data;
};

class TGeneralPlotDataList
{
public:
    // An empty list whose ruler spans lengthInWords words in `divisions` segments.
    TGeneralPlotDataList(std::int32_t lengthInWords, std::int32_t divisions);

    // The plot classes read and assign both directly.
    std::int32_t length_in_words;
    std::int32_t divisions;

    int Count() const { return static_cast<int>(m_items.size()); }
    // Item i in the current order; an empty datum outside 0 to Count - 1.
    TV2GeneralPlotDataRec GetAPlot(int i) const;
    // Takes the item over.
    void Add(std::unique_ptr<TGeneralPlotDataHolder> item);
    void Add(const TV2GeneralPlotDataRec &rec);
    void Clear() { m_items.clear(); }

    // Ascending position; data at equal positions keep their order.
    void SortByPosition();

    // The smallest and the largest position; 0 for an empty list.
    std::int32_t GetFirstPlot() const;
    std::int32_t GetLastPlot() const;
    // Those positions as a percentage of the length in words (0 when the length is 0 or
    // below).
    float FirstPlotPosAsPercentageOfWords() const;
    float LastPlotPosAsPercentageOfWords() const;

    // The hits of each ruler segment: a position p falls in segment p x divisions / length,
    // kept within 0 to divisions - 1. With a length of 0 or below, the largest position + 1
    // stands for it. Empty when divisions is 0 or below.
    std::vector<double> PlotFrequencies() const;

    // The share (per cent of all hits) of hits that lie in bursts: runs of at least minRun hits
    // (at least 2) in which each hit follows the one before within gapFactor x the mean gap
    // (the ruler's length / the number of hits). 0 for fewer than minRun hits or a length that
    // cannot be known.
    double ComputedBurstiness(float gapFactor, std::int32_t minRun) const;

    // The dispersion of the hits over the ruler's segments (DispersionValue of
    // PlotFrequencies); 0 for an empty list.
    float ComputedDispersion() const;

    // Stream form: int32 count, int32 length in words, int32 divisions, then per datum the
    // int32 position and the context (WriteAString). False on a short write or read, and on a
    // read of divisions outside 0 to lxplot::MaxDivisions; a failed read leaves the list empty.
    [[nodiscard]] bool SaveToStream(QIODevice &s) const;
    [[nodiscard]] bool ReadFromStream(QIODevice &s);

private:
    std::int32_t effectiveLength() const;
    std::vector<std::unique_ptr<TGeneralPlotDataHolder>> m_items;
};
