#include "programs/dossierkit/text_highlighting.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <map>

using namespace dossierkit;

namespace {

struct HitCase
{
    const char *name;
    const char16_t *words; // one a line
    const char16_t *text;
    std::vector<std::pair<qsizetype, qsizetype>> hits; // (start, length) in text order
};

const HitCase kHitCases[] = {
    {"whole_word_only", u"cat", u"cat concatenate cat. Cat", {{0, 3}, {16, 3}, {21, 3}}},
    {"case_ignored", u"straße", u"STRAßE strasse Straße", {{0, 6}, {15, 6}}},
    {"end_asterisk_lifts_boundary", u"colour*", u"colours colour watercolour", {{0, 6}, {8, 6}}},
    {"front_asterisk", u"*colour", u"colours watercolour", {{13, 6}}},
    {"question_mark_one_char", u"c?t", u"cat cut ct coat", {{0, 3}, {4, 3}}},
    {"number_wildcard", u"page #", u"page 12 page x page 7", {{0, 7}, {15, 6}}},
    {"regex_chars_are_literal", u"a.b\n(x)", u"a.b axb (x) x", {{0, 3}, {8, 3}}},
    {"chr_gives_literal_asterisk", u"{CHR(42)}", u"a * b", {{2, 1}}},
    {"two_words_in_text_order", u"dog\ncat", u"cat dog cat", {{0, 3}, {4, 3}, {8, 3}}},
    {"blank_lines_and_spaces_skipped", u"\r\n  dog  \r\n\r\n", u"dog hotdog", {{0, 3}}},
    {"no_hits", u"zebra", u"nothing here", {}},
};

class HitPositions : public ::testing::TestWithParam<HitCase>
{
};

TEST_P(HitPositions, MatchTheSearchSyntax)
{
    const HitCase &c = GetParam();
    TSearchWordItems items;
    AddSearchWordLines(items, QString::fromUtf16(c.words));
    const QString text = QString::fromUtf16(c.text);
    const QList<THighlightHit> hits = FindAllHits(text, items);
    std::vector<std::pair<qsizetype, qsizetype>> got;
    for (const THighlightHit &h : hits)
        got.emplace_back(h.start, h.length);
    EXPECT_EQ(got, c.hits);
    std::int64_t counted = 0;
    for (int i = 0; i < items.Count(); ++i)
        counted += items.GetSWR(i).hits;
    EXPECT_EQ(counted, qsizetype(c.hits.size()));
}

INSTANTIATE_TEST_SUITE_P(Table, HitPositions, ::testing::ValuesIn(kHitCases),
                         [](const auto &param_info) { return std::string(param_info.param.name); });

TEST(TextHighlighting, WordListFileKeepsTypedWordsAndReadsUtf16)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("words.txt"));
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    const QString content = QStringLiteral("\uFEFFcolo*r\r\nÉté\r\n");
    f.write(reinterpret_cast<const char *>(content.utf16()), content.size() * 2);
    f.close();

    TSearchWordItems items;
    items.AddedSearchWords(QStringLiteral("old"));
    ASSERT_TRUE(ReadSearchWordsFromFile(name, items));
    ASSERT_EQ(items.Count(), 2);
    EXPECT_EQ(items.TypedInWord(0), QStringLiteral("colo*r"));
    EXPECT_EQ(items.TypedInWord(1), QStringLiteral("Été"));
    const QList<THighlightHit> hits = FindAllHits(QStringLiteral("color ÉTÉ colouring"), items);
    ASSERT_EQ(hits.size(), 2);
    EXPECT_EQ(hits[0], (THighlightHit{0, 5, 0}));
    EXPECT_EQ(hits[1], (THighlightHit{6, 3, 1}));

    EXPECT_FALSE(ReadSearchWordsFromFile(dir.filePath(QStringLiteral("missing.txt")), items));
    EXPECT_EQ(items.Count(), 0);
}

TEST(TextHighlighting, RankingSummaryAndStepping)
{
    TSearchWordItems items;
    AddSearchWordLines(items, u"one\ntwo\nnone\nthree");
    const QString text = QStringLiteral("three two three one three two");
    const QList<THighlightHit> hits = FindAllHits(text, items);
    const QList<TNumberAndTotalHolder> ranked = WordsRankedByHits(items);
    // "none" has no hit and is left out; most hits first.
    ASSERT_EQ(ranked.size(), 3);
    EXPECT_EQ(ranked[0], (TNumberAndTotalHolder{3, 3}));
    EXPECT_EQ(ranked[1], (TNumberAndTotalHolder{1, 2}));
    EXPECT_EQ(ranked[2], (TNumberAndTotalHolder{0, 1}));
    EXPECT_EQ(HitSummary(items), QStringLiteral("Total: 6\rone (1),two (2),three (3)"));

    EXPECT_EQ(NextHitIndex(hits, -1), 0);
    EXPECT_EQ(NextHitIndex(hits, 0), 1);
    EXPECT_EQ(NextHitIndex(hits, hits.last().start), -1);
    EXPECT_EQ(PreviousHitIndex(hits, hits[2].start), 1);
    EXPECT_EQ(PreviousHitIndex(hits, 0), -1);
    // Limited to "two" (word 1): from the start, its first and, back from the end, its last.
    EXPECT_EQ(hits[NextHitIndex(hits, 0, 1)].start, 6);
    EXPECT_EQ(hits[PreviousHitIndex(hits, text.size(), 1)].start, 26);
}

TEST(TextHighlighting, StopEndsTheSearchAndPercentIsSixtyFourBit)
{
    TSearchWordItems items;
    AddSearchWordLines(items, u"a\nb");
    QString text;
    for (int i = 0; i < 20000; ++i)
        text += QStringLiteral("a b ");
    int asked = 0;
    bool stopped = false;
    const QList<THighlightHit> hits = FindAllHits(
        text, items, [&](int) { return ++asked < 2; }, &stopped);
    EXPECT_TRUE(stopped);
    EXPECT_LT(hits.size(), 40000);

    EXPECT_EQ(PercentOf(std::int64_t{3'000'000'000}, std::int64_t{4'000'000'000}), 75);
    EXPECT_EQ(PercentOf(5, 0), 0);
}

// Hit counts against a plain matcher: whole words of ASCII letters, case ignored.
TEST(TextHighlighting, CountsAgreeWithAPlainMatcher)
{
    const QStringList vocabulary = {QStringLiteral("alpha"), QStringLiteral("beta"),
                                    QStringLiteral("Gamma"), QStringLiteral("alphabet"),
                                    QStringLiteral("be"),    QStringLiteral("delta")};
    QRandomGenerator rng(1234);
    QString text;
    std::map<QString, std::int64_t> expected;
    for (int i = 0; i < 5000; ++i) {
        QString w = vocabulary[rng.bounded(vocabulary.size())];
        if (rng.bounded(3) == 0)
            w = w.toUpper();
        ++expected[w.toLower()];
        text += w;
        text += QStringLiteral(" ,.\n-").at(rng.bounded(5));
    }
    TSearchWordItems items;
    AddSearchWordLines(items, u"alpha\nbeta\ngamma\nalphabet\nbe\nepsilon");
    const QList<THighlightHit> hits = FindAllHits(text, items);
    for (int i = 0; i < items.Count(); ++i)
        EXPECT_EQ(items.GetSWR(i).hits, expected[items.TypedInWord(i)])
            << items.TypedInWord(i).toStdString();
    for (qsizetype i = 1; i < hits.size(); ++i)
        ASSERT_LE(hits[i - 1].start, hits[i].start);
}

} // namespace
