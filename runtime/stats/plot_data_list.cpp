/*
 * Holds the hits as owned items and works out each plot value afresh from them, so a change to the
 * public length or divisions shows at the next call. The two percentages divide by length_in_words
 * as it stands, while the segment counts and the burstiness take their length from
 * effectiveLength. ComputedDispersion feeds the segment counts to DispersionValue. None of these
 * values depends on the order of the items; SortByPosition changes only what GetAPlot returns and
 * the order in which data are saved.
 */
#include "runtime/stats/plot_data_list.h"

#include "runtime/stats/maths_routines.h"
#include "runtime/streams.h"

#include <algorithm>
#include <cmath>

TGeneralPlotDataList::TGeneralPlotDataList(std::int32_t lengthInWords, std::int32_t divisionCount)
    : length_in_words(lengthInWords), divisions(divisionCount)
{
}

TV2GeneralPlotDataRec TGeneralPlotDataList::GetAPlot(int i) const
{
    return i >= 0 && i < Count() ? m_items[std::size_t(i)]->data : TV2GeneralPlotDataRec{};
}

void TGeneralPlotDataList::Add(std::unique_ptr<TGeneralPlotDataHolder> item)
{
    // A null item is dropped here, so the loops below can read each item's data without a test.
    if (item)
        m_items.push_back(std::move(item));
}

void TGeneralPlotDataList::Add(const TV2GeneralPlotDataRec &rec)
{
    m_items.push_back(std::make_unique<TGeneralPlotDataHolder>(rec));
}

void TGeneralPlotDataList::SortByPosition()
{
    std::stable_sort(m_items.begin(), m_items.end(), [](const auto &a, const auto &b) {
        return a->data.position < b->data.position;
    });
}

std::int32_t TGeneralPlotDataList::GetFirstPlot() const
{
    if (m_items.empty())
        return 0;
    std::int32_t first = m_items.front()->data.position;
    // The list may be unsorted, so every item is looked at and not just the front one.
    for (const auto &item : m_items)
        first = std::min(first, item->data.position);
    return first;
}

std::int32_t TGeneralPlotDataList::GetLastPlot() const
{
    if (m_items.empty())
        return 0;
    std::int32_t last = m_items.front()->data.position;
    for (const auto &item : m_items)
        last = std::max(last, item->data.position);
    return last;
}

float TGeneralPlotDataList::FirstPlotPosAsPercentageOfWords() const
{
    return float(PercentageOfTotal(GetFirstPlot(), length_in_words));
}

float TGeneralPlotDataList::LastPlotPosAsPercentageOfWords() const
{
    return float(PercentageOfTotal(GetLastPlot(), length_in_words));
}

std::int32_t TGeneralPlotDataList::effectiveLength() const
{
    if (length_in_words > 0)
        return length_in_words;
    if (m_items.empty())
        return 0;
    const std::int32_t last = GetLastPlot();
    // Positions count from 0, so a last hit at 99 gives a length of 100 and stays inside the last
    // segment. At 2147483647 the + 1 would overflow, so the result is 0, which callers take as
    // unknown.
    return last >= 0 && last < 2147483647 ? last + 1 : 0;
}

std::vector<double> TGeneralPlotDataList::PlotFrequencies() const
{
    if (divisions <= 0)
        return {};
    std::vector<double> counts(std::size_t(divisions), 0.0);
    const std::int64_t length = effectiveLength();
    if (length <= 0)
        return counts;
    for (const auto &item : m_items) {
        const std::int64_t p = std::max<std::int64_t>(0, item->data.position);
        // The product is taken in 64 bits. With length 1000 and 8 divisions, position 130 gives
        // 1040 / 1000 = segment 1; position 1000 gives 8, which is held to 7.
        const std::int64_t segment = std::min<std::int64_t>(p * divisions / length, divisions - 1);
        counts[std::size_t(segment)] += 1;
    }
    return counts;
}

double TGeneralPlotDataList::ComputedBurstiness(float gapFactor, std::int32_t minRun) const
{
    // A run of 1 would make every lone hit a burst.
    const std::int32_t run = std::max<std::int32_t>(2, minRun);
    const std::int64_t length = effectiveLength();
    if (Count() < run || length <= 0 || !std::isfinite(gapFactor))
        return 0.0;
    std::vector<std::int32_t> positions;
    positions.reserve(m_items.size());
    for (const auto &item : m_items)
        positions.push_back(item->data.position);
    std::sort(positions.begin(), positions.end());
    // With gapFactor 0.5, length 1000 and hits at 10, 50, 120, 600 and 900, the mean gap is 200
    // and 100 is allowed. The first three hits form a run, so minRun 3 gives 3 of 5, or 60.
    const double allowed = double(gapFactor) * double(length) / double(positions.size());
    std::int64_t inBursts = 0;
    std::int64_t current = 1;
    // Goes one step past the last hit, where joins is false, so that a run reaching the end is
    // closed and counted too.
    for (std::size_t i = 1; i <= positions.size(); ++i) {
        const bool joins =
            i < positions.size() && double(positions[i]) - double(positions[i - 1]) <= allowed;
        if (joins) {
            ++current;
            continue;
        }
        if (current >= run)
            inBursts += current;
        current = 1;
    }
    return PercentageOfTotal(double(inBursts), double(positions.size()));
}

float TGeneralPlotDataList::ComputedDispersion() const
{
    if (m_items.empty())
        return 0.0f;
    const std::vector<double> counts = PlotFrequencies();
    return float(DispersionValue(counts));
}

bool TGeneralPlotDataList::SaveToStream(QIODevice &s) const
{
    if (!lx::writeLE<std::int32_t>(s, Count()) || !lx::writeLE<std::int32_t>(s, length_in_words) ||
        !lx::writeLE<std::int32_t>(s, divisions))
        return false;
    for (const auto &item : m_items) {
        if (!lx::writeLE<std::int32_t>(s, item->data.position) ||
            !WriteAString(s, item->data.context))
            return false;
    }
    return true;
}

bool TGeneralPlotDataList::ReadFromStream(QIODevice &s)
{
    m_items.clear();
    std::int32_t n = 0;
    std::int32_t length = 0;
    std::int32_t segments = 0;
    if (!lx::readLE(s, n) || !lx::readLE(s, length) || !lx::readLE(s, segments))
        return false;
    // Each datum takes at least 8 bytes: a count beyond what remains is damage.
    if (n < 0 || qint64(n) * 8 > lx::bytesRemaining(s))
        return false;
    if (segments < 0 || segments > lxplot::MaxDivisions)
        return false;
    // Set only once the header has passed its checks; a failure in the data below empties the list
    // but leaves these two at the values read.
    length_in_words = length;
    divisions = segments;
    m_items.reserve(std::size_t(n));
    for (std::int32_t i = 0; i < n; ++i) {
        TV2GeneralPlotDataRec rec;
        if (!lx::readLE(s, rec.position) || !ReadAString(s, rec.context)) {
            m_items.clear();
            return false;
        }
        Add(rec);
    }
    return true;
}
