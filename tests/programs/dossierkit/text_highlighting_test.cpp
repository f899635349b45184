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

struct MarkupCase
{
    const char *name;
    const char16_t *pairs; // start and end characters, pair after pair
    int span;
    const char16_t *text;
    std::vector<std::pair<qsizetype, qsizetype>> markup; // (start, length)
};

const MarkupCase kMarkupCases[] = {
    {"tags", u"<>", 500, u"<p>a <b>c</b>", {{0, 3}, {5, 3}, {9, 4}}},
    {"end_beyond_span_is_text", u"<>", 4, u"<abc> <abcd>", {{0, 5}}},
    {"start_without_end", u"<>", 500, u"a < b <c>", {{2, 7}}},
    {"lone_starts_then_tag", u"<>", 3, u"<<<<<<x>", {{4, 4}}},
    {"inner_start_belongs_to_outer", u"<>", 500, u"<a <b> c>", {{0, 6}}},
    {"two_pairs", u"<>[]", 500, u"[n] <t> ]x[", {{0, 3}, {4, 3}}},
    {"end_before_start_ignored", u"<>", 500, u"> x <y>", {{4, 3}}},
    {"no_pairs_nothing", u"", 500, u"<p>", {}},
};

class MarkupStretches : public ::testing::TestWithParam<MarkupCase>
{
};

TEST_P(MarkupStretches, FollowTheSpanRule)
{
    const MarkupCase &c = GetParam();
    QList<TMarkupPair> pairs;
    for (const char16_t *p = c.pairs; p[0] && p[1]; p += 2)
        pairs.append({p[0], p[1]});
    std::vector<std::pair<qsizetype, qsizetype>> got;
    for (const THighlightHit &h : FindMarkup(QString::fromUtf16(c.text), pairs, c.span))
        got.emplace_back(h.start, h.length);
    EXPECT_EQ(got, c.markup);
}

INSTANTIATE_TEST_SUITE_P(Table, MarkupStretches, ::testing::ValuesIn(kMarkupCases),
                         [](const auto &param_info) { return std::string(param_info.param.name); });

TEST(TextHighlighting, MarkupPairsComeFromTheTextSettings)
{
    TTextsett_rec32 settings{};
    ASSERT_EQ(MarkupPairsOf(settings).size(), 1);
    EXPECT_EQ(MarkupPairsOf(settings)[0].start, u'<');
    settings.ignore_tags.opening[0] = u'[';
    settings.ignore_tags.closing[0] = u']';
    settings.ignore_tags.opening[1] = u'{';
    settings.ignore_tags.closing[1] = u'}';
    const QList<TMarkupPair> pairs = MarkupPairsOf(settings);
    ASSERT_EQ(pairs.size(), 2);
    EXPECT_EQ(pairs[1].start, u'{');
    EXPECT_EQ(pairs[1].end, u'}');
    // A long stretch without an end is read once, and the search can be stopped.
    const QString lone(1 << 20, u'<');
    bool stopped = false;
    EXPECT_TRUE(FindMarkup(
                    lone, {TMarkupPair{}}, 500, [](qsizetype) { return false; }, &stopped)
                    .isEmpty());
    EXPECT_TRUE(stopped);
}

struct ReshapeCase
{
    const char *name;
    qsizetype limit; // 0: trimming, else the long-line limit
    const char16_t *text;
    const char16_t *expected;
};

const ReshapeCase kReshapeCases[] = {
    {"trim_line_ends", 0, u"a  \t\nb \r\nc\t", u"a\nb\nc"},
    {"trim_empty_runs_to_one", 0, u"a\n\n \n\t\nb\n\nc", u"a\n\nb\n\nc"},
    {"trim_empty_start_and_end", 0, u"\n \n  x\n\n\n", u"  x"},
    {"trim_cr_only", 0, u"a\r\rb\r", u"a\n\nb"},
    {"trim_nothing_left", 0, u" \n\t", u""},
    {"short_lines_stay", 5, u"abcde\nfg", u"abcde\nfg"},
    {"break_at_last_blank", 5, u"ab cd ef gh", u"ab cd\nef gh"},
    {"break_without_blank", 4, u"abcdefghij\nxy", u"abcd\nefgh\nij\nxy"},
    {"break_keeps_surrogate_pair", 3, u"ab\U0001F600cd", u"ab\n\U0001F600c\nd"},
    {"blank_at_the_limit", 3, u"abc def", u"abc\ndef"},
};

class TextReshaping : public ::testing::TestWithParam<ReshapeCase>
{
};

TEST_P(TextReshaping, FollowsTheRule)
{
    const ReshapeCase &c = GetParam();
    const QString text = QString::fromUtf16(c.text);
    EXPECT_EQ(c.limit == 0 ? TrimmedText(text) : WithLongLinesBroken(text, c.limit),
              QString::fromUtf16(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Table, TextReshaping, ::testing::ValuesIn(kReshapeCases),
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

    // Asked also inside one word's search of a long text without hits.
    const QString empty(4 << 20, u'x');
    asked = 0;
    EXPECT_TRUE(FindAllHits(
                    empty, items, [&](int) { return ++asked < 3; }, &stopped)
                    .isEmpty());
    EXPECT_TRUE(stopped);
    EXPECT_EQ(asked, 3);
    asked = 0;
    EXPECT_TRUE(FindWordHits(
                    empty, items, 1, [&](int) { return ++asked < 2; }, &stopped)
                    .isEmpty());
    EXPECT_TRUE(stopped);
    EXPECT_EQ(asked, 2);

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
