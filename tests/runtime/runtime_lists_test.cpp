// The plot data list, the search items' stream form and the standard number of headings.

#include "runtime/lists/headingsu.h"
#include "runtime/search/search_engine.h"
#include "runtime/stats/plot_data_list.h"

#include <QBuffer>

#include <gtest/gtest.h>

namespace {

// Each context is made from its position, so a sort or a stream that parts the two shows up in the
// comparisons.
TGeneralPlotDataList listOf(std::int32_t length, std::int32_t divisions,
                            std::initializer_list<std::int32_t> positions)
{
    TGeneralPlotDataList list(length, divisions);
    for (const std::int32_t p : positions)
        list.Add(TV2GeneralPlotDataRec{p, QStringLiteral("at %1").arg(p)});
    return list;
}

TEST(PlotDataList, PositionsAndTheirShares)
{
    // With 1000 words and 4 divisions a segment is 250 words wide: 10 falls in the first, 255 and
    // 260 in the second, 700 in the third and 990 in the fourth, which gives 1, 2, 1, 1.
    TGeneralPlotDataList list = listOf(1000, 4, {700, 10, 260, 990, 255});
    EXPECT_EQ(list.Count(), 5);
    EXPECT_EQ(list.GetAPlot(0).position, 700);
    list.SortByPosition();
    EXPECT_EQ(list.GetAPlot(0).position, 10);
    EXPECT_EQ(list.GetAPlot(0).context, QStringLiteral("at 10"));
    EXPECT_EQ(list.GetAPlot(4).position, 990);
    // An index past the end gives a record with position 0 instead of failing.
    EXPECT_EQ(list.GetAPlot(5).position, 0);
    EXPECT_EQ(list.GetFirstPlot(), 10);
    EXPECT_EQ(list.GetLastPlot(), 990);
    EXPECT_FLOAT_EQ(list.FirstPlotPosAsPercentageOfWords(), 1.0f);
    EXPECT_FLOAT_EQ(list.LastPlotPosAsPercentageOfWords(), 99.0f);
    EXPECT_EQ(list.PlotFrequencies(), (std::vector<double>{1, 2, 1, 1}));
    // Juilland's D of 1, 2, 1, 1.
    EXPECT_NEAR(list.ComputedDispersion(), 1 - (std::sqrt(0.1875) / 1.25) / std::sqrt(3.0), 1e-6);
}

TEST(PlotDataList, EvenAndBurstyHits)
{
    // Each segment of 100 words holds exactly one hit, so the frequencies do not vary and the
    // dispersion reaches its top value of 1. The equal gaps of 100 words form no burst.
    const TGeneralPlotDataList even = listOf(800, 8, {50, 150, 250, 350, 450, 550, 650, 750});
    EXPECT_FLOAT_EQ(even.ComputedDispersion(), 1.0f);
    EXPECT_DOUBLE_EQ(even.ComputedBurstiness(0.5f, 3), 0.0);
    // Four hits close together and four spread: half of the hits lie in a burst.
    const TGeneralPlotDataList bursty = listOf(800, 8, {100, 101, 103, 104, 300, 500, 650, 790});
    EXPECT_DOUBLE_EQ(bursty.ComputedBurstiness(0.5f, 3), 50.0);
    // The run of four hits counts when 3 are asked for, 4 of 8 being 50 percent, but no longer
    // when 5 are.
    EXPECT_DOUBLE_EQ(bursty.ComputedBurstiness(0.5f, 5), 0.0);
    EXPECT_LT(bursty.ComputedDispersion(), even.ComputedDispersion());
}

TEST(PlotDataList, EmptyAndUnknownLengths)
{
    // A list without hits or length must answer 0 for every statistic here rather than divide by
    // zero, yet it still gives one zero frequency for each of its 8 divisions.
    const TGeneralPlotDataList empty(0, 8);
    EXPECT_EQ(empty.GetFirstPlot(), 0);
    EXPECT_EQ(empty.LastPlotPosAsPercentageOfWords(), 0.0f);
    EXPECT_EQ(empty.ComputedDispersion(), 0.0f);
    EXPECT_EQ(empty.ComputedBurstiness(1.0f, 2), 0.0);
    EXPECT_EQ(empty.PlotFrequencies(), std::vector<double>(8, 0.0));
    // A length of -1 (not known): the last position spans the ruler.
    const TGeneralPlotDataList unknown = listOf(-1, 2, {0, 1, 9});
    // Positions 0 and 1 lie in the first half of the ruler and 9 in the second.
    EXPECT_EQ(unknown.PlotFrequencies(), (std::vector<double>{2, 1}));
    EXPECT_EQ(unknown.FirstPlotPosAsPercentageOfWords(), 0.0f);
    // No divisions: no frequencies, no division by 0; a position past the length stays in the
    // last segment.
    EXPECT_TRUE(listOf(100, 0, {5}).PlotFrequencies().empty());
    // A position below 0 is held in the first segment in the same way, so -3 and 150 count once
    // each.
    EXPECT_EQ(listOf(100, 2, {150, -3}).PlotFrequencies(), (std::vector<double>{1, 1}));
}

TEST(PlotDataList, StreamRoundTripAndDamage)
{
    const TGeneralPlotDataList list = listOf(5000, 6, {4, 77, 4999});
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    ASSERT_TRUE(list.SaveToStream(buffer));
    // The intact bytes are kept apart because the truncated and altered streams below are all made
    // from them.
    const QByteArray bytes = buffer.data();

    buffer.seek(0);
    // The list starts with length 0 and no divisions, so the 5000 and 6 checked below can only
    // come from the stream.
    TGeneralPlotDataList back(0, 0);
    ASSERT_TRUE(back.ReadFromStream(buffer));
    EXPECT_EQ(back.length_in_words, 5000);
    EXPECT_EQ(back.divisions, 6);
    ASSERT_EQ(back.Count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(back.GetAPlot(i).position, list.GetAPlot(i).position);
        EXPECT_EQ(back.GetAPlot(i).context, list.GetAPlot(i).context);
    }
    // Every truncation fails and leaves the list empty; a huge count allocates nothing.
    for (qsizetype cut = 0; cut < bytes.size(); ++cut) {
        QBuffer part;
        part.setData(bytes.left(cut));
        part.open(QIODevice::ReadOnly);
        // One record is put in beforehand; otherwise a count of 0 after the failed read would not
        // show that the list was emptied.
        TGeneralPlotDataList damaged = listOf(1, 1, {1});
        EXPECT_FALSE(damaged.ReadFromStream(part)) << cut;
        EXPECT_EQ(damaged.Count(), 0) << cut;
    }
    // The first four bytes become FF FF FF 7F, which read low byte first is 0x7FFFFFFF, the
    // largest positive 32-bit number. The read has to fail on it although the rest of the stream
    // is intact.
    QByteArray huge = bytes;
    huge[0] = '\xFF';
    huge[1] = '\xFF';
    huge[2] = '\xFF';
    huge[3] = '\x7F';
    QBuffer hugeBuffer(&huge);
    hugeBuffer.open(QIODevice::ReadOnly);
    EXPECT_FALSE(back.ReadFromStream(hugeBuffer));
}

TEST(SearchItems, StreamRoundTripAndDamage)
{
    TSearchWordItems items(1033, true);
    // The slash parts the typed text into two items, cat* at index 0 and dog at index 1, and each
    // gets settings of its own below so that a mix-up between items would be noticed.
    ASSERT_TRUE(items.AddedSearchWords(QStringLiteral("cat*/dog")));
    items.SetAFlag(1, lxsearch::sfCaseSensitive);
    items.SetASpan(0, 12);
    // 5,000,000,000 does not fit in 32 bits, so the round trip also fails if the hits are cut to
    // that size anywhere.
    items.AddHits(0, 5000000000LL);
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    ASSERT_TRUE(items.SaveToStream(buffer));
    const QByteArray bytes = buffer.data();

    buffer.seek(0);
    // The stream is written by a TSearchWordItems and read by a TBaseSearchItems, so both must
    // keep to one stream form.
    TBaseSearchItems back;
    ASSERT_TRUE(back.ReadFromStream(buffer));
    ASSERT_EQ(back.Count(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(back.TypedInWord(i), items.TypedInWord(i));
        EXPECT_EQ(back.GetSWR(i).second, items.GetSWR(i).second);
        EXPECT_EQ(back.GetSWR(i).flags, items.GetSWR(i).flags);
        EXPECT_EQ(back.GetSWR(i).span, items.GetSWR(i).span);
        EXPECT_EQ(back.GetSWR(i).hits, items.GetSWR(i).hits);
    }
    for (qsizetype cut = 0; cut < bytes.size(); ++cut) {
        QBuffer part;
        part.setData(bytes.left(cut));
        part.open(QIODevice::ReadOnly);
        TBaseSearchItems damaged;
        // An item is there before the read, so the count of 0 below proves that a failed read
        // clears the list.
        ASSERT_TRUE(damaged.AddedSearchWords(QStringLiteral("x")));
        EXPECT_FALSE(damaged.ReadFromStream(part)) << cut;
        EXPECT_EQ(damaged.Count(), 0) << cut;
    }
}

TEST(SearchItems, AnAdditionalEngineSearchesLikeTheMainOne)
{
    TAdditionalSearchAndDoEngine engine(true, 1033);
    engine.SetContext_exact_gap_required(-2);
    EXPECT_EQ(engine.Context_exact_gap_required(), -2);
    EXPECT_TRUE(engine.IsAdditional());
    TBaseSearchItems items;
    ASSERT_TRUE(items.AddedSearchWords(QStringLiteral("cat")));
    const QString window = QStringLiteral("the cat and the other cat");
    int found = 0;
    // A length of -1 leaves the engine to find the end of the text, which works because utf16()
    // gives a zero-terminated string. The handler counts the hit and always answers true, so the
    // search runs to the end.
    engine.PrepareFirst(reinterpret_cast<const char16_t *>(window.utf16()), -1,
                        [&](const TSearchFound &) { return ++found > 0; });
    EXPECT_EQ(engine.SearchAndDo(items, 0), 2);
    EXPECT_EQ(found, 2);
}

TEST(Headings, StandardNumberIsTheBaseHeadingsCount)
{
    constexpr TLantrovexList kind = 61;
    // The number of headings is taken from the list this function returns. Only its size, 5,
    // matters here; the headings are left at their defaults and the argument is ignored.
    RegisterBaseHeadings(kind, [](std::uint8_t) {
        QList<TGrid_head32> h(5);
        return h;
    });
    EXPECT_EQ(OfficialStandardNOfHeaders(kind), 5);
    // A kind without headings of its own has the one column "N".
    EXPECT_EQ(OfficialStandardNOfHeaders(62), 1);
}

} // namespace
