// The search engine prepared for concordancing: word boundaries from the kinds, the found
// record's statistics and unit ends, 8-bit chunks through a UTF-16 copy, and the item lists.

#include "platform/system/globals.h"
#include "runtime/search/search_engine.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// Kinds for a test text: letters and digits are word characters, "'" too when asked (a middle
// character), "|" a sentence end mark and "#" a paragraph end mark; others are blanks.
std::vector<std::uint16_t> KindsOf(const std::u16string &t, bool apostropheInWords = false)
{
    std::vector<std::uint16_t> k(t.size() + 2, 0);
    for (std::size_t i = 0; i < t.size(); ++i) {
        const char16_t c = t[i];
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'))
            k[i] = 0x302;
        else if (c >= u'0' && c <= u'9')
            k[i] = 0x284;
        else if (c == u'\'' && apostropheInWords)
            k[i] = 0x302;
        else if (c == u'|')
            k[i] = 0x880F;
        else if (c == u'#')
            k[i] = 0x8811;
        else
            k[i] = 0x248;
    }
    return k;
}

struct Finds
{
    std::vector<TSearchFound> hits;
    std::vector<TSearchStatsRec> ends;
};

Finds Search(TSearchAndDoEngine &e, TSearchWordItems &items, const std::u16string &t,
             const std::vector<std::uint16_t> &k, std::int64_t bytePos = 0)
{
    Finds r;
    e.PrepareForConcordancing(
        QStringLiteral("t.txt"), t.data(), k.data(), k.data() + t.size() + 1, 1000,
        std::int32_t(t.size()), bytePos, true, false,
        [&](const TSearchFound &f) {
            r.hits.push_back(f);
            return true;
        },
        [&](const TSearchStatsRec &s) { r.ends.push_back(s); });
    e.ClearChunkTextStats();
    e.SearchAndDo(items, 0);
    return r;
}

} // namespace

TEST(SearchConcordancing, WordBoundariesComeFromTheKinds)
{
    TSearchAndDoEngine e(1033);
    TSearchWordItems items;
    items.AddedSearchWords(QStringLiteral("don"));
    const std::u16string t = u"don't Don don";
    // With the apostrophe inside words, "don" of "don't" is no whole word.
    Finds r = Search(e, items, t, KindsOf(t, true));
    ASSERT_EQ(r.hits.size(), 2u);
    EXPECT_EQ(r.hits[0].CharIndex, 6);
    EXPECT_EQ(r.hits[1].CharIndex, 10);
    r = Search(e, items, t, KindsOf(t, false));
    EXPECT_EQ(r.hits.size(), 3u);
}

TEST(SearchConcordancing, StatisticsAndUnitEndsAcrossChunks)
{
    Global_OneFilesStats.fill(0);
    TSearchAndDoEngine e(1033);
    e.ClearTextStats();
    TSearchWordItems items;
    items.AddedSearchWords(QStringLiteral("lord"));
    // Sentences: "a lord b" | "c d lord" # (paragraph 1 ends) "lord e" (goes on).
    const std::u16string c1 = u"a lord b| c d lord.#lord e ";
    Finds r = Search(e, items, c1, KindsOf(c1), 100);
    ASSERT_EQ(r.hits.size(), 3u);
    EXPECT_EQ(r.hits[0].Stats.values[0], 1); // one word before it in the chunk
    EXPECT_EQ(r.hits[0].Stats.values[1], 1); // sentence 1
    EXPECT_EQ(r.hits[0].Stats.values[6], 2); // second word of its sentence
    EXPECT_EQ(r.hits[1].Stats.values[1], 2);
    EXPECT_EQ(r.hits[1].Stats.values[6], 3);
    EXPECT_EQ(r.hits[1].Stats.values[2], 1); // paragraph 1
    EXPECT_EQ(r.hits[1].Stats.values[7], 6);
    EXPECT_EQ(r.hits[2].Stats.values[1], 2); // no sentence mark since
    EXPECT_EQ(r.hits[2].Stats.values[2], 2);
    EXPECT_EQ(r.hits[2].Stats.values[7], 1);
    EXPECT_EQ(r.hits[0].BufferByteOffset, 100);
    EXPECT_FLOAT_EQ(r.hits[0].Percent, float((100 + 2 * 2) * 100.0 / 1000));
    // The ends, each before the hits after it: sentence 1 (3 words), paragraph 1 (6 words).
    ASSERT_EQ(r.ends.size(), 2u);
    EXPECT_EQ(r.ends[0].values[1], 1);
    EXPECT_EQ(r.ends[0].values[11], 3);
    EXPECT_EQ(r.ends[0].values[12], 0);
    EXPECT_EQ(r.ends[1].values[2], 1);
    EXPECT_EQ(r.ends[1].values[12], 6);
    e.CopyAChunkTextStats();
    EXPECT_EQ(Global_OneFilesStats[0], 8);

    // The next chunk goes on with sentence 2 (5 words so far) and paragraph 2 (2 words).
    const std::u16string c2 = u"f lord| g#";
    r = Search(e, items, c2, KindsOf(c2), 200);
    ASSERT_EQ(r.hits.size(), 1u);
    EXPECT_EQ(r.hits[0].Stats.values[1], 2);
    EXPECT_EQ(r.hits[0].Stats.values[6], 7);
    EXPECT_EQ(r.hits[0].Stats.values[2], 2);
    EXPECT_EQ(r.hits[0].Stats.values[7], 4);
    ASSERT_EQ(r.ends.size(), 2u);
    EXPECT_EQ(r.ends[0].values[1], 2);
    EXPECT_EQ(r.ends[0].values[11], 7);
    EXPECT_EQ(r.ends[1].values[2], 2);
    EXPECT_EQ(r.ends[1].values[12], 5);
    e.CopyAChunkTextStats();

    // The text's last chunk: after sentence 3 ("g h lord i") its open units are told as ended,
    // each with its number and words: sentence 4, paragraph 3, heading and section 1.
    const std::u16string c3 = u"h lord i| j";
    const std::vector<std::uint16_t> k3 = KindsOf(c3);
    r = {};
    e.PrepareForConcordancing(
        QStringLiteral("t.txt"), c3.data(), k3.data(), k3.data() + c3.size() + 1, 1000,
        std::int32_t(c3.size()), 300, true, false, [](const TSearchFound &) { return true; },
        [&](const TSearchStatsRec &st) { r.ends.push_back(st); });
    e.ClearChunkTextStats();
    e.SearchAndDo(items, 0);
    e.ReportOpenUnitEnds();
    ASSERT_EQ(r.ends.size(), 5u);
    EXPECT_EQ(r.ends[0].values[1], 3);
    EXPECT_EQ(r.ends[0].values[11], 4);
    const int kind[4] = {1, 2, 3, 4};
    const int number[4] = {4, 3, 1, 1};
    const int words[4] = {1, 4, 15, 15};
    for (int j = 0; j < 4; ++j) {
        const TSearchStatsRec &end = r.ends[std::size_t(j + 1)];
        EXPECT_EQ(end.values[kind[j]], number[j]) << j;
        EXPECT_EQ(end.values[10 + kind[j]], words[j]) << j;
        for (int other = 1; other <= 4; ++other) {
            if (other != kind[j]) {
                EXPECT_EQ(end.values[10 + other], 0) << j;
            }
        }
    }
    // Told again after another search of the same chunk, the same units and values.
    r.ends.clear();
    e.ClearChunkTextStats();
    e.ReportOpenUnitEnds();
    EXPECT_EQ(r.ends.size(), 4u);
}

TEST(SearchConcordancing, EightBitChunkIsSearchedWithTheSameIndices)
{
    TSearchAndDoEngine e(1033);
    TSearchWordItems items;
    items.AddedSearchWords(QStringLiteral("caf\u00e9"));
    const QByteArray t("x CAF\xc9 y caf\xe9", 13);
    std::vector<std::uint16_t> k(t.size() + 2, 0);
    for (int i = 0; i < t.size(); ++i)
        k[std::size_t(i)] = t[i] == ' ' ? 0x248 : 0x302;
    std::vector<qsizetype> at;
    e.PrepareForConcordancing(QString(), t.constData(), k.data(), k.data() + t.size() + 1, t.size(),
                              std::int32_t(t.size()), 0, false, false,
                              [&](const TSearchFound &f) {
                                  at.push_back(f.CharIndex);
                                  return true;
                              },
                              {});
    e.SearchAndDo(items, 0);
    EXPECT_EQ(at, (std::vector<qsizetype>{2, 9}));
}

TEST(SearchConcordancing, ItemListsAndPlannedSearches)
{
    TSearchWordItems items;
    items.AddedSearchWords(QStringLiteral("new york"));
    items.AddedSearchWords(QStringLiteral("lord"));
    EXPECT_EQ(items.GetSpacesInSW(0), 1);
    EXPECT_EQ(items.GetSpacesInSW(1), 0);
    EXPECT_EQ(items.GetSpacesInSW(5), 0);
    EXPECT_EQ(SearchesPlannedCount(items), 2);
    items.SelectedIndex = 1;
    EXPECT_EQ(SearchesPlannedCount(items), 1);
    EXPECT_FALSE(items.AnyContainsATag());
    TSearchWordRec r = items.GetSWR(0);
    r.contains_a_tag = true;
    items.PutSWR(0, r);
    EXPECT_TRUE(items.AnyContainsATag());
    TSearchFoundList found;
    TSearchFound f;
    f.CharIndex = 4;
    found.Add(f);
    EXPECT_EQ(found.Count(), 1);
    EXPECT_EQ(found.Item(0).found.CharIndex, 4);
}

TEST(SearchConcordancing, TagCharactersNeitherStartNorEndAWord)
{
    TSearchAndDoEngine e(1033);
    TSearchWordItems items;
    items.AddedSearchWords(QStringLiteral("lord"));
    // "a", a tag character, "b" is one word; a tag character after a blank starts none.
    const std::u16string t = u"a\u0001b \u0002x lord";
    std::vector<std::uint16_t> k = KindsOf(t);
    k[1] = 0x801;
    k[4] = 0x802;
    const Finds r = Search(e, items, t, k);
    ASSERT_EQ(r.hits.size(), 1u);
    EXPECT_EQ(r.hits[0].Stats.values[0], 2);
}
