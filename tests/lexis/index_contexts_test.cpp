// Contexts, clusters, relationships and the export of a word-list index, each checked against a
// plain reference computed from the tokens that made the index.

#include "framework/lantro_minimal_progress.h"
#include "lexis/index_contexts.h"
#include "lexis/vocabler_holder.h"
#include "model/stats_unit.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/system/globals.h"
#include "runtime/stats/maths_routines.h"
#include "tests/support/file_bytes.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/suite_home.h"

#include <QMap>

#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <random>

namespace index_contexts_test {

// One token of the synthetic corpus. SetUp files these tokens in the index, and the references in
// the tests are computed from the same vector, so an error in the saved index shows up as a
// difference between the two.
struct Tok
{
    QString word;
    // 0 for none, or a single mark: 1, 2 or 4 from makeTokens, or lxindex::TextEnd on a text's
    // last token.
    std::uint8_t marker;
    std::int32_t text; // from 1
    // Restarts at 0 in each text, so a place in the corpus needs both text and position.
    std::int32_t position;
};

// Three texts of words from a small vocabulary with punctuation, sentence and paragraph ends;
// the last token of each text ends it.
std::vector<Tok> makeTokens()
{
    // The fixed seed makes the corpus the same on each run. The numbers are reduced with % rather
    // than a standard distribution, because the standard fixes the output of mt19937 but not that
    // of the distributions.
    std::mt19937 random(40);
    const char *vocabulary[] = {"the", "lord",  "said",   "unto", "moses", "and",
                                "of",  "house", "israel", "god",  "#",     "day"};
    std::vector<Tok> out;
    // 707 tokens in all. The text of 7 is shorter than the long cluster sizes and spans used
    // below, so those windows meet a text's end. The export test spells out these three lengths.
    const int lengths[] = {400, 7, 300};
    for (int text = 1; text <= 3; ++text) {
        std::int32_t position = 0;
        for (int i = 0; i < lengths[text - 1]; ++i) {
            // The 12 must match the number of words in vocabulary. The word and the marker are
            // drawn in separate statements, so the order of the two draws is fixed.
            const int w = int(random() % 12);
            const int m = int(random() % 20);
            // Markers 1, 2 and 4 come up once in 20 draws on average each; the other 17 values of
            // m leave the token unmarked.
            std::uint8_t marker = m == 0 ? 1 : m == 1 ? 2 : m == 2 ? 4 : 0;
            // Replaces whatever marker was drawn, so each text ends with TextEnd.
            if (i == lengths[text - 1] - 1)
                marker = lxindex::TextEnd;
            out.push_back({QString::fromLatin1(vocabulary[w]), marker, text, position});
            // A fixed step whatever the word's length: the tenth token of a text is at 54, and the
            // last of the 400 is at 2394.
            position += 6;
        }
    }
    return out;
}

// Writes the tokens to an index through maker, then opens the saved files through a second holder,
// reader. The tests thus read what was stored and not what the writer still had in memory. A
// failed ASSERT in SetUp keeps the test body from running, so index can be used without a check
// there.
class IndexContexts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A stop left behind by an earlier test in the same process would otherwise cut the runs
        // here short.
        global_panic_state = 0;
        tokens = makeTokens();
        const QString name = home.file(QStringLiteral("bible.tokens"));
        {
            // The writing handler lives in its own block, so it is destroyed before the same files
            // are opened for reading.
            TIndexHandler h(&maker, 0, name, maker.StatsList(),
                            maker.MainListOfKind(lxlist::IndexWordList));
            ASSERT_TRUE(h.LoadedTheFiles());
            ASSERT_TRUE(h.ReadyToStartComputing());
            std::int32_t newTypes = 0;
            int text = 0;
            for (size_t i = 0; i < tokens.size(); ++i) {
                const Tok &t = tokens[i];
                // Runs once per text, at its first token. The running word count handed over is
                // the number of tokens before the text: 0, 400 and 407.
                if (t.text != text) {
                    text = t.text;
                    h.SetRunningWordsAtFileStart(std::int32_t(i));
                    TOne_text_stats_rec one;
                    one.file_name = QStringLiteral("text%1.txt").arg(text);
                    maker.StatsList()->AddText(one);
                }
                const bool last = t.marker == lxindex::TextEnd;
                // Token numbers are passed counting from 1. A text's last token goes in with
                // marker 0, and the end mark is put on it by MakeLastEntryEOT straight afterwards,
                // while it is still the latest entry.
                ASSERT_TRUE(h.HandleAWord(newTypes, t.word, last ? 0 : t.marker,
                                          std::int32_t(i) + 1, t.position, t.text));
                if (last) {
                    ASSERT_TRUE(h.MakeLastEntryEOT());
                }
            }
            ASSERT_TRUE(h.Save());
        }
        index = std::make_unique<TIndexHandler>(&reader, 2, name, reader.StatsList(),
                                                reader.MainListOfKind(lxlist::IndexWordList));
        ASSERT_TRUE(index->LoadedTheFiles());
        // All 707 tokens must have come back from the files before the tests compare anything.
        ASSERT_EQ(index->TotalTokensInIndex(), std::int32_t(tokens.size()));
    }
    void TearDown() override { global_panic_state = 0; }

    // Counts by a plain scan with an exact, case-sensitive match; a word that does not occur gives
    // 0. This is the reference frequency for the whole fixture.
    std::int32_t freq(const QString &w) const
    {
        return std::int32_t(std::count_if(tokens.begin(), tokens.end(),
                                          [&w](const Tok &t) { return t.word == w; }));
    }

    lxtest::SuiteHome home;
    lxtest::ScopedRecordingDialogs dialogs;
    T_WholeVocablerHolder maker;
    T_WholeVocablerHolder reader;
    // Declared after reader and home: members are destroyed in reverse order, so the handler goes
    // before the holder whose lists it was given and before the folder with its files.
    std::unique_ptr<TIndexHandler> index;
    std::vector<Tok> tokens;
};

// The caller must make sure that from + n does not pass the end of tokens; there is no check here.
QString joined(const std::vector<Tok> &tokens, size_t from, int n)
{
    QStringList words;
    for (int i = 0; i < n; ++i)
        words << tokens[from + size_t(i)].word;
    return words.join(u' ');
}

// Compares markers by rank, not by bit: a stronger mark also stops at a weaker setting. Marker 4
// stops a cluster at stopAt 1, 2 and 3, marker 1 only at stopAt 1, and 8 or more at every setting.
// The relationship tests below test single bits instead, so there marker 4 does not stop at stopAt
// 2.
bool clusterStopsRef(std::uint8_t m, int stopAt)
{
    return m >= 8 || (stopAt == 1 && m != 0) || (stopAt == 2 && m >= 2) || (stopAt >= 3 && m >= 4);
}

} // namespace index_contexts_test

using namespace index_contexts_test;

TEST_F(IndexContexts, ContextsOfWordsAndPhrases)
{
    // Both ways of asking must agree with the plain count, the "#" entry included.
    for (const char *w : {"the", "lord", "israel", "#", "day"}) {
        const QString word = QString::fromLatin1(w);
        TKwickerJumpToList list;
        AddListOfAllContextsTo(*index, word, list);
        EXPECT_EQ(list.Count(), freq(word)) << w;
        EXPECT_EQ(std::int32_t(ListOfAllContextsToAWord(*index, word).size()), freq(word));
    }
    EXPECT_TRUE(ListOfAllContextsToAWord(*index, QStringLiteral("absent")).empty());

    // A phrase: every place where its words follow each other, even across a text's end.
    const QString phrase = QStringLiteral("the lord");
    QStringList want;
    // Markers are not looked at, so punctuation between the two words does not break the phrase.
    // The text number is lowered by one because file_number counts from 0, and the place is that
    // of the phrase's first word.
    for (size_t i = 0; i + 1 < tokens.size(); ++i)
        if (tokens[i].word == u"the" && tokens[i + 1].word == u"lord")
            want << QStringLiteral("%1:%2").arg(tokens[i].text - 1).arg(tokens[i].position);
    const TKwickerJumpToList got = AllContextsOf(*index, phrase);
    QStringList gotText;
    for (int i = 0; i < got.Count(); ++i)
        gotText << QStringLiteral("%1:%2").arg(got.At(i).file_number).arg(got.At(i).byte_position);
    EXPECT_EQ(gotText, want);
    // Without this the comparison above could pass with two empty lists.
    EXPECT_FALSE(want.isEmpty());

    // One word missing from the index is enough to leave the phrase without contexts, although
    // "the" is frequent.
    EXPECT_EQ(AllContextsOf(*index, QStringLiteral("the absent")).Count(), 0);
    QStringList many;
    // 200 words are more than the 102 records one read holds, and no such run occurs in the
    // tokens, so an empty list is expected.
    for (int i = 0; i < 200; ++i)
        many << QStringLiteral("the");
    EXPECT_EQ(AllContextsOf(*index, many.join(u' ')).Count(), 0);
}

TEST_F(IndexContexts, ClustersEqualAPlainNGramCount)
{
    struct Case
    {
        int stopAt;
        bool chosen;
        int minSize, maxSize;
        bool perText = false; // one tree per text, clusters keeping their places
    };
    // The largest size is cut to the 102 records one read holds (no such long cluster repeats
    // here: the case shows that nothing runs past the block).
    for (const Case c : {Case{0, false, 2, 4}, Case{2, false, 2, 5}, Case{3, true, 2, 3},
                         Case{0, false, 100, 200}, Case{1, true, 1, 4, true}}) {
        // The chosen words are filled in for every case but count only with chosen_words_mode on.
        // The minimum of 2 applies twice in the reference: to the node word's own frequency and to
        // each cluster's.
        TIndexComputeOptions o;
        o.stop_at = std::uint8_t(c.stopAt);
        o.cluster_min = c.minSize;
        o.cluster_max = c.maxSize;
        o.chosen_words_mode = c.chosen;
        o.chosen_words = {QStringLiteral("lord"), QStringLiteral("moses")};
        o.min_frequency = 2;
        o.clusters_per_text = c.perText;
        o.dispersion = c.perText;
        // Turns the sizes 100 to 200 into 100 to 102, as the computation is expected to do.
        const int maxSize = std::min(c.maxSize, 102);

        // The reference: per node word (and tree), each cluster's frequency and texts, and its
        // places in the order filed.
        std::map<QString, std::map<QString, std::pair<int, QSet<int>>>> want;
        std::map<QString, std::map<QString, QStringList>> wantPlaces;
        for (size_t t = 0; t < tokens.size(); ++t) {
            const QString &node = tokens[t].word;
            if (freq(node) < 2 || (c.chosen && !o.chosen_words.contains(node)))
                continue;
            // Normally the node word is the cluster's first word, so the only start is t. For
            // chosen words the starts go back maxSize - 1 tokens: with sizes 2 to 3 and t = 10,
            // starts 8, 9 and 10 are each tried with both sizes. The arithmetic is signed because
            // t = 0 gives -2, which is then raised to 0. A start within reach of two occurrences
            // of the node is filed once for each.
            const std::int64_t from = c.chosen ? std::int64_t(t) - (maxSize - 1) : std::int64_t(t);
            for (std::int64_t s = std::max<std::int64_t>(from, 0); s <= std::int64_t(t); ++s)
                for (int n = c.minSize; n <= maxSize && size_t(s) + size_t(n) <= tokens.size();
                     ++n) {
                    // Texts lie one after another in tokens, so equal text numbers at both ends
                    // mean that the whole cluster is in one text.
                    bool ok = tokens[size_t(s)].text == tokens[size_t(s) + size_t(n) - 1].text;
                    // The last word's marker is not tested, as it comes after the cluster: a
                    // cluster may end at a sentence end but not run across one.
                    for (int i = 0; ok && i < n - 1; ++i)
                        ok = !clusterStopsRef(tokens[size_t(s) + size_t(i)].marker, c.stopAt);
                    if (!ok)
                        continue;
                    // With one tree per text the key starts with the tree number, counted from 0,
                    // as in "0|the lord". The callback's tree argument gives the same prefix, so
                    // equal clusters of different texts stay apart.
                    const QString key =
                        (c.perText ? QStringLiteral("%1|").arg(tokens[size_t(s)].text - 1)
                                   : QString()) +
                        joined(tokens, size_t(s), n);
                    auto &entry = want[node][key];
                    ++entry.first;
                    entry.second.insert(tokens[size_t(s)].text);
                    // Text numbers count from 1 here, unlike the tree number in the key, because
                    // r.places gives them that way.
                    wantPlaces[node][key] << QStringLiteral("%1:%2")
                                                 .arg(tokens[size_t(s)].text)
                                                 .arg(tokens[size_t(s)].position);
                }
        }
        std::map<QString, std::map<QString, std::pair<int, QSet<int>>>> expected;
        for (const auto &[node, clusters] : want)
            for (const auto &[words, counts] : clusters)
                if (counts.first >= 2)
                    expected[node][words] = counts;

        std::map<QString, std::map<QString, std::pair<int, int>>> got;
        std::map<QString, std::map<QString, QStringList>> gotPlaces;
        // Each node's clusters come tree by tree, the shorter first, then by type numbers.
        const TIndexTypeRec *lastNode = nullptr;
        std::pair<int, TTypeRecArray> last;
        // The callback receives one cluster per call. It checks the order of arrival and collects
        // counts and places for the comparison afterwards.
        ASSERT_TRUE(ComputeClusters(
            *index, o,
            [&](const TIndexTypeRec &node, int trees, int tree, const TNeighbourRec &r, float) {
                EXPECT_EQ(trees, c.perText ? 3 : 1);
                // Nodes are told apart by address, and the order is checked only between clusters
                // of one node. The comparison is strict, so the same cluster delivered twice in a
                // row fails here; the map below would hide it by overwriting the entry.
                if (lastNode == &node) {
                    EXPECT_TRUE(
                        last.first < tree ||
                        (last.first == tree && CompareTypeRecArrays(last.second, r.words) < 0))
                        << node.word.toStdString();
                }
                lastNode = &node;
                last = {tree, r.words};
                QStringList words;
                for (const std::int32_t w : r.words)
                    words << *index->WordFromWordType(w);
                const QString key =
                    (c.perText ? QStringLiteral("%1|").arg(tree) : QString()) + words.join(u' ');
                got[node.word][key] = {r.frequency, r.texts};
                if (c.perText)
                    for (const auto &[text, position] : r.places)
                        gotPlaces[node.word][key]
                            << QStringLiteral("%1:%2").arg(text).arg(position);
                else
                    EXPECT_TRUE(r.places.empty());
            }));
        // Reduces each set of texts to its size, since the computation reports only the number of
        // texts.
        std::map<QString, std::map<QString, std::pair<int, int>>> wantCounts;
        for (const auto &[node, clusters] : expected)
            for (const auto &[words, counts] : clusters)
                wantCounts[node][words] = {counts.first, int(counts.second.size())};
        EXPECT_EQ(got, wantCounts) << c.stopAt << c.chosen << c.maxSize;
        if (c.perText) {
            // wantPlaces also holds clusters that occurred once, so only the places of those that
            // reached the minimum are taken over.
            std::map<QString, std::map<QString, QStringList>> placesOfExpected;
            for (const auto &[node, clusters] : expected)
                for (const auto &[words, counts] : clusters)
                    placesOfExpected[node][words] = wantPlaces[node][words];
            EXPECT_EQ(gotPlaces, placesOfExpected);
        }
        // Sizes from 100 up must give nothing and the other cases must give something, so that an
        // empty result cannot pass for agreement.
        EXPECT_EQ(got.empty(), c.minSize >= 100);
    }
}

TEST_F(IndexContexts, AWordAboveTheWorkingPercentGetsNoClusters)
{
    // The most frequent word is just above the maximum.
    QString top = tokens.front().word;
    // On equal frequencies the word met first stays.
    for (const Tok &t : tokens)
        if (freq(t.word) > freq(top))
            top = t.word;
    TIndexComputeOptions o;
    // One token is about 0.14 % of the 707, so a margin of 0.001 shuts out the top word, and
    // others exactly as frequent, but not the next lower frequency.
    o.working_percent_max = float(PercentageOfTotal(freq(top), double(tokens.size()))) - 0.001f;
    QSet<QString> nodes;
    ASSERT_TRUE(ComputeClusters(*index, o,
                                [&](const TIndexTypeRec &node, int, int, const TNeighbourRec &,
                                    float) { nodes.insert(node.word); }));
    EXPECT_FALSE(nodes.contains(top));
    // The limit must drop single words and not end the whole run.
    EXPECT_FALSE(nodes.isEmpty());
}

TEST_F(IndexContexts, RelationshipsEqualABruteForceWindow)
{
    struct Case
    {
        bool both;
        int stopAt;
        int span;
        bool bothWays;
    };
    for (const Case c : {Case{true, 0, 4, false}, Case{false, 2, 4, false}, Case{true, 2, 5, true},
                         Case{true, 0, 65535, false}}) {
        // Strength limits of -1e30 let every pair through. Zero would not do, since MI is negative
        // for pairs that meet less often than expected.
        TRelation_settings32 s{};
        s.left_and_right = c.both;
        s.stop_at = std::uint8_t(c.stopAt);
        s.span = c.span;
        s.show_pairs_both_ways = c.bothWays;
        s.one_measure_suffices = 1;
        s.numbers_removed = 1;
        for (float &m : s.min_strength)
            m = -1e30f;
        // A span of 65535 is expected to be cut to 101; the reference and the MI formula below
        // must both use the cut value.
        const int span = std::min(c.span, 101);
        TIndexComputeOptions o;
        o.exclude_numbers = true;

        // The reference: node -> collocate -> (counts by distance, texts).
        std::map<std::pair<QString, QString>, std::pair<std::vector<int>, QSet<int>>> want;
        const auto stops = [&c](std::uint8_t m) {
            return (m & 8) || (c.stopAt == 1 && (m & 1)) || (c.stopAt == 2 && (m & 2)) ||
                   (c.stopAt >= 3 && (m & 4));
        };
        // Counts one meeting at distance d; slot 0 of the counts stays unused. A "#" is not filed
        // as a collocate, but the walks below still step over it, so it takes up a distance and
        // its marker can end the walk.
        const auto file = [&](size_t t, size_t at, int d) {
            if (tokens[at].word == u"#")
                return;
            auto &e = want[{tokens[t].word, tokens[at].word}];
            e.first.resize(size_t(span) + 1);
            ++e.first[size_t(d)];
            e.second.insert(tokens[at].text);
        };
        for (size_t t = 0; t < tokens.size(); ++t) {
            if (tokens[t].word == u"#")
                continue;
            // On the left a token's marker lies between it and the node, so it is tested before
            // the token is filed. The condition t >= d keeps the unsigned subtraction from
            // wrapping at the start of the corpus.
            for (int d = 1; c.both && d <= span && t >= size_t(d); ++d) {
                if (stops(tokens[t - size_t(d)].marker))
                    break;
                file(t, t - size_t(d), d);
            }
            // The node's own marker lies between it and everything to its right, so a stop here
            // leaves the right side empty.
            if (stops(tokens[t].marker))
                continue;
            for (int d = 1; d <= span && t + size_t(d) < tokens.size(); ++d) {
                file(t, t + size_t(d), d);
                // On the right the token is filed first, as its marker comes after it: a
                // sentence's last word still counts, and the word after it does not.
                if (stops(tokens[t + size_t(d)].marker))
                    break;
            }
        }

        TRelationshipsList list(&reader, reader.MainListOfKind(lxlist::IndexWordList), 0, s,
                                QStringLiteral("bible"));
        ASSERT_TRUE(ComputeMIAssociation(*index, s, o, list));
        // Each pair as "word1 word2 freq1 freq2 joint gap texts", both ways when asked.
        QStringList wantPairs;
        for (const auto &[key, counts] : want) {
            int joint = 0;
            int gap = 1;
            for (int d = 1; d <= span; ++d) {
                joint += counts.first[size_t(d)];
                // The gap is the distance with the most meetings. The strict comparison gives a
                // tie to the nearer one: counts of 2, 3, 3 at distances 1 to 3 give a joint of 8
                // and a gap of 2.
                if (counts.first[size_t(d)] > counts.first[size_t(gap)])
                    gap = d;
            }
            const auto line = [&](const QString &a, const QString &b) {
                return QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
                    .arg(a, b)
                    .arg(freq(a))
                    .arg(freq(b))
                    .arg(joint)
                    .arg(gap)
                    .arg(counts.second.size());
            };
            // With pairs shown both ways, each line is repeated with the words and their
            // frequencies swapped. The lists are compared with duplicates kept, so the number of
            // repeats matters too.
            wantPairs << line(key.first, key.second);
            if (c.bothWays)
                wantPairs << line(key.second, key.first);
        }
        QStringList gotPairs;
        const double N = double(tokens.size());
        for (int i = 0; i < list.Count(); ++i) {
            const TRelationshipStatsRec r = list.MIData(i);
            gotPairs << QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
                            .arg(r.word1, r.word2)
                            .arg(r.freq1)
                            .arg(r.freq2)
                            .arg(r.joint)
                            .arg(r.gap)
                            .arg(r.texts);
            if (c.bothWays)
                continue;
            // The module's formulas written out: Dice, MI over the window of 2 x span, and the
            // conditional probability.
            const double f1 = r.freq1;
            const double f2 = r.freq2;
            // The window is 2 x span even where only the right side is counted. For f1 = 60, f2 =
            // 50, span 4 and 707 tokens, e11 is 60 * 8 * 50 / 707, about 33.9, so a joint
            // frequency of 34 gives an MI close to 0.
            const double e11 = f1 * 2 * span * f2 / N;
            EXPECT_NEAR(r.measures[rs_Dice], 2.0 * r.joint / (f1 + f2), 1e-5);
            EXPECT_NEAR(r.measures[rs_MI], std::log2(r.joint / e11), 1e-4);
            EXPECT_NEAR(r.measures[rs_CondProbA], r.joint / f1, 1e-5);
        }
        // Sorting both sides leaves the list's own row order out of this comparison.
        wantPairs.sort();
        gotPairs.sort();
        EXPECT_EQ(gotPairs, wantPairs) << c.both << c.stopAt << c.span;
        EXPECT_GT(gotPairs.size(), 20);
    }
}

TEST_F(IndexContexts, RelationshipsKeepTheirPositionsAndMarkTheList)
{
    TRelation_settings32 s{};
    s.left_and_right = 1;
    s.stop_at = 2;
    s.span = 3;
    s.one_measure_suffices = 1;
    for (float &m : s.min_strength)
        m = -1e30f;
    // The reference: the token number of each co-occurrence, per occurrence of the node the
    // left side from the nearest outwards, then the right side.
    std::map<std::pair<QString, QString>, std::vector<std::int32_t>> want;
    // The bit test from the test above, fixed to stop_at 2. Numbers are not left out this time, so
    // "#" is an ordinary word in this reference.
    const auto stops = [](std::uint8_t m) { return (m & 8) || (m & 2); };
    for (size_t t = 0; t < tokens.size(); ++t) {
        // Token numbers count from 0, although SetUp handed them to the index counting from 1. The
        // vectors are compared in order, so left before right and nearest first are part of what
        // is checked.
        for (size_t d = 1; d <= 3 && t >= d && !stops(tokens[t - d].marker); ++d)
            want[{tokens[t].word, tokens[t - d].word}].push_back(std::int32_t(t - d));
        for (size_t d = 1; d <= 3 && !stops(tokens[t].marker) && t + d < tokens.size(); ++d) {
            want[{tokens[t].word, tokens[t + d].word}].push_back(std::int32_t(t + d));
            if (stops(tokens[t + d].marker))
                break;
        }
    }
    for (const bool keep : {true, false}) {
        TIndexComputeOptions o;
        o.dispersion = keep;
        std::map<std::pair<QString, QString>, std::vector<std::int32_t>> got;
        TRelationshipsList list(&reader, reader.MainListOfKind(lxlist::IndexWordList), 0, s,
                                QStringLiteral("bible"));
        ASSERT_TRUE(ComputeMIAssociation(
            *index, s, o, list, [&](const TIndexTypeRec &node, const TIndexCollocate &c) {
                // With dispersion on there is one position per co-occurrence; with it off the
                // vector must stay empty while the joint counts are still made.
                EXPECT_EQ(c.positions.size(), keep ? size_t(c.joint) : 0u);
                if (keep)
                    got[{node.word, *index->WordFromWordType(c.type)}] = c.positions;
            }));
        EXPECT_EQ(got, keep ? want : decltype(want){});
        EXPECT_GT(list.Count(), 0);
        EXPECT_TRUE(list.Modifications() & lxmod::bit(lxmod::Matched));
    }
    // No pair reaches the minimum joint frequency: the list is left unmarked.
    s.min_joint = 1000000;
    TRelationshipsList none(&reader, reader.MainListOfKind(lxlist::IndexWordList), 0, s,
                            QStringLiteral("bible"));
    // The result is true although no pair qualifies: it does not tell whether the list was filled,
    // which is what the Matched mark is for.
    ASSERT_TRUE(ComputeMIAssociation(*index, s, TIndexComputeOptions{}, none));
    EXPECT_EQ(none.Count(), 0);
    EXPECT_FALSE(none.Modifications() & lxmod::bit(lxmod::Matched));
}

TEST_F(IndexContexts, RunsShowTheirProgress)
{
    // The runs report to this global object, so it has to be in place before they start.
    global_progress = std::make_unique<TProgressClass>();
    TIndexComputeOptions o;
    // The words are processed in this order, so the last one is what the short message still shows
    // after the run.
    const std::vector<std::int32_t> working = WorkingWords(*index, o);
    ASSERT_FALSE(working.empty());
    const QString last = *index->WordFromWordType(working.back());
    const QString count = QString::number(working.size());
    ASSERT_TRUE(ComputeClusters(*index, o, {}));
    EXPECT_EQ(global_progress->LongMessage(), QStringLiteral("Computing Clusters"));
    // The two-argument arg() fills both places of %2 in one pass, giving a text such as "day (12
    // out of 12)".
    EXPECT_EQ(global_progress->ShortMessage(),
              QStringLiteral("%1 (%2 out of %2)").arg(last, count));
    EXPECT_EQ(global_progress->CurrentOverallPercent(), 0); // cleared at the end
    EXPECT_EQ(global_progress->CurrentPercent(), 0);

    TRelation_settings32 s{};
    s.span = 2;
    TRelationshipsList list(&reader, reader.MainListOfKind(lxlist::IndexWordList), 0, s,
                            QStringLiteral("bible"));
    ASSERT_TRUE(ComputeMIAssociation(*index, s, o, list));
    EXPECT_EQ(global_progress->LongMessage(), QStringLiteral("Computing Relationships (All)"));
    EXPECT_EQ(global_progress->CurrentOverallPercent(), 0);
    // The object is global, so it is released here and does not stay on for later tests.
    global_progress.reset();
}

TEST_F(IndexContexts, ExportGivesTextAndSentenceLengthsAndPositions)
{
    const QString out = home.file(QStringLiteral("export.txt"));
    // The word is given in capitals while the index holds "moses": the lookup must ignore case,
    // and the export's heading shows the capitals.
    ASSERT_TRUE(ExportData(*index, out, true, QStringLiteral("MOSES")));
    const QByteArray bytes = lxtest::FileBytes(out);
    // Skips the two bytes of the byte order mark and reads the rest as UTF-16, two bytes to a
    // unit.
    const QString text = QString::fromUtf16(
        reinterpret_cast<const char16_t *>(bytes.constData() + 2), (bytes.size() - 2) / 2);
    QStringList sentences;
    int inSentence = 0;
    for (const Tok &t : tokens) {
        // The count runs on until a marker with bit 2 turns up; a change of text number does not
        // reset it.
        ++inSentence;
        if (t.marker & 2) {
            sentences << QString::number(inSentence);
            inSentence = 0;
        }
    }
    // Tokens after the last sentence end make one more sentence.
    if (inSentence > 0)
        sentences << QString::number(inSentence);
    QStringList positions;
    for (const Tok &t : tokens)
        if (t.word == u"moses" && t.text == 1)
            positions << QString::number(t.position);
    EXPECT_TRUE(text.startsWith(QStringLiteral("3 texts\r\nWord lengths:\r\n400,7,300\r\n")))
        << text.toStdString();
    // The heading counts the entries of all three texts, while the positions checked next are
    // those of the first text alone.
    EXPECT_TRUE(text.contains(
        QStringLiteral("MOSES: %1 entries found\r\n").arg(freq(QStringLiteral("moses")))));
    // The number line is broken once it passes 200 characters, so only the first 200 are sure to
    // stand in one piece.
    EXPECT_TRUE(text.contains(QStringLiteral("text1.txt\r\nByte positions\r\n") +
                              positions.join(u',').left(200)));
    EXPECT_TRUE(
        text.contains(QStringLiteral("%1 sentences\r\nWord lengths:\r\n").arg(sentences.size())));
    // Each number line ends once it holds more than 200 characters.
    for (const QString &line : text.split(QStringLiteral("\r\n")))
        EXPECT_LE(line.size(), 206);

    // Without sentences and with an absent word: only the text lengths.
    ASSERT_TRUE(ExportData(*index, out, false, QStringLiteral("absent")));
    const QByteArray plain = lxtest::FileBytes(out);
    // The whole file is compared. It was written over the longer first export, so leftovers of
    // that one, or an empty section for the absent word, would show.
    EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t *>(plain.constData() + 2),
                                 (plain.size() - 2) / 2),
              QStringLiteral("3 texts\r\nWord lengths:\r\n400,7,300\r\n"));
}

TEST_F(IndexContexts, MovingWindowWalksTheIndexTokens)
{
    // Reads the settings first and changes one field, so the others keep their values when the
    // record is written back.
    TMovingWindowSettings settings{};
    GetMovingWindowSettings(&settings);
    settings.min_freq = 2;
    SetMovingWindowSettings(settings);
    // "absent" is not in the index and has to be passed over: the plain source below lists only
    // the other two as grammar words.
    const QStringList grammar{QStringLiteral("the"), QStringLiteral("and"),
                              QStringLiteral("absent")};
    QString message;
    // A window of 0 tokens is refused with a null result and a message for the user.
    EXPECT_EQ(ComputeMovingWindow(*index, 0, 2, grammar, &message), nullptr);
    EXPECT_FALSE(message.isEmpty());
    auto mw = ComputeMovingWindow(*index, 100, 3, grammar);
    ASSERT_NE(mw, nullptr);

    // The same walk over the words that made the index.
    std::vector<std::uint32_t> types;
    for (const Tok &t : tokens)
        types.push_back(std::uint32_t(index->WordNumberFromWord(t.word)));
    // type_of refers to the types vector, which must therefore outlive the call that walks this
    // source. The limit of 2 repeats the min_freq set above; if they differed, the two walks would
    // no longer be comparable.
    TMovingWindowSource plain;
    plain.token_count = std::int64_t(types.size());
    plain.type_of = [&types](std::int64_t t) { return types[size_t(t)]; };
    plain.grammar_types = {std::uint32_t(index->WordNumberFromWord(QStringLiteral("the"))),
                           std::uint32_t(index->WordNumberFromWord(QStringLiteral("and")))};
    plain.low_freq_limit = 2;
    auto want = ComputeMovingWindowOver(plain, 100, 3, {});
    EXPECT_EQ(mw->PlotData().overlaps, want->PlotData().overlaps);
    // Has to be an ASSERT, because the next line indexes into the series.
    ASSERT_EQ(mw->PlotData().windows.size(), 3u);
    const TMovingWindowRec &w = mw->PlotData().windows[1][2];
    // The three series are shifted by 100 / 3 = 33 tokens, so the third window of the second
    // series starts at 33 + 2 * 100 = 233.
    EXPECT_EQ(w.start_token, 33 + 200);
    for (const TCardinalAndFreq &word : w.words.Items()) {
        EXPECT_GE(word.freq, 2);
        EXPECT_NE(*index->WordFromWordType(std::int32_t(word.cardinal)), u"the");
    }
    EXPECT_FALSE(w.first_words.isEmpty());
}

TEST(ClusterDispersion, PlacesInOneDivisionOrSpreadEvenly)
{
    lxtest::SuiteHome home;
    // Four divisions of the 2,000 bytes added below make quarters of 500 bytes.
    SetVocablerDispersionDivisions(4);
    T_WholeVocablerHolder holder;
    TLXStatsList &stats = *holder.StatsList();
    for (int i = 0; i < 2; ++i) {
        TOne_text_stats_rec rec;
        rec.SetInt(lxstats::Size, 1000);
        stats.AddText(rec);
    }
    TNeighbourRec cluster;
    // A cluster without places gives 0 and no division by zero.
    EXPECT_EQ(NeighbourDispersion(stats, cluster), 0.0f);
    // Text 2 starts at byte 1,000 of the corpus of 2,000: one place in each quarter.
    cluster.places = {{1, 10}, {1, 600}, {2, 100}, {2, 900}};
    // The places fall at bytes 10, 600, 1100 and 1900 of the corpus, one in each quarter, which is
    // a perfectly even spread.
    EXPECT_FLOAT_EQ(NeighbourDispersion(stats, cluster), 1.0f);
    // Bytes 1010, 1020 and 1030 all lie in the third quarter. The last place names a text 3 that
    // the statistics do not have; the expected 0 shows that it adds to no other quarter.
    cluster.places = {{2, 10}, {2, 20}, {2, 30}, {3, 0}};
    EXPECT_FLOAT_EQ(NeighbourDispersion(stats, cluster), 0.0f);
}
