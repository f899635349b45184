// The search syntax routines and the engine's matches, written with [brackets] around each
// expected match.

#include "runtime/search/search_engine.h"
#include "runtime/search/search_syntax.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <tuple>
#include <vector>

namespace {

struct TranslateCase
{
    const char *name;
    const char16_t *typed;
    const char16_t *work; // the text to find in work form
};

class SearchSyntax : public testing::TestWithParam<TranslateCase>
{
};

// The pipeline a rule's text to find goes through.
QString workForm(const QString &typed)
{
    // Characters named by {CHR(n)} are set aside before the translation and put back after it, in
    // the reverse order. That is why {CHR(42)} ends as a literal asterisk while a typed asterisk
    // ends as U+001D; restoring them earlier would turn them into wildcards.
    QString s = Parse_Retain(Parse_RetainOne(typed));
    // With true the wildcard characters are translated as well; with false, as for replacement
    // texts, they stay as typed.
    s = LXFormattedReadableStringToWorkString(DoMainParse_Translates(s, true));
    return Parse_RestoreOne(Parse_Restore(s));
}

TEST_P(SearchSyntax, TranslatesToWorkForm)
{
    const TranslateCase &c = GetParam();
    EXPECT_EQ(workForm(QString::fromUtf16(c.typed)), QString::fromUtf16(c.work));
}

// {CHR(29)} stays as typed because 29 is 0x1D, the work code of the asterisk wildcard, and a
// literal one could not be told from it. 128512 is 0x1F600, which needs a surrogate pair, and a
// placeholder without its closing bracket is ordinary text.
const TranslateCase kTranslateCases[] = {
    {"plain", u"cat", u"cat"},
    {"wildcard", u"c*t", u"c\u001Dt"},
    {"any_character", u"c?t", u"c\u001Ct"},
    {"number", u"p#", u"p\u001B"},
    {"span", u"a~b", u"a\u0015\u001D\u0015b"},
    {"enter_and_tab", u"a<Enter>b<TAB>", u"a\r\nb\t"},
    {"placeholders_literal", u"{CHR(42)}{CHR(35)}{CHR(39)}{CHR(126)}", u"*#'~"},
    {"any_chr_literal", u"{CHR(63)}{CHR(65)}", u"?A"},
    {"chr_protects_enter", u"{CHR(60)}Enter>", u"<Enter>"},
    {"chr_of_internal_code_stays", u"{CHR(29)}", u"{CHR(29)}"},
    {"chr_above_bmp", u"{CHR(128512)}", u"\U0001F600"},
    {"chr_unfinished", u"{CHR(42", u"{CHR(42"},
};

INSTANTIATE_TEST_SUITE_P(Texts, SearchSyntax, testing::ValuesIn(kTranslateCases),
                         [](const auto &row) { return std::string(row.param.name); });

// The plain form drops the wildcards and keeps what {CHR(n)} names literally.
TEST(SearchSyntax, PlainFormsOfSearchWords)
{
    TSearchWordItems items;
    for (const char16_t *typed :
         {u"lord*", u" New York ", u"c?t~d#", u"{CHR(42)}star{CHR(63)}", u"*", u"<b>lord</b>"})
        ASSERT_TRUE(items.AddedSearchWords(QString::fromUtf16(typed)));
    // There is one entry for each item, in the same order, so an item made only of a wildcard
    // gives an empty string instead of being skipped. Outer spaces go, and c?t~d# loses its three
    // special characters and becomes ctd.
    EXPECT_EQ(
        items.ComputePlainSearchWords(),
        (QStringList{QStringLiteral("lord"), QStringLiteral("New York"), QStringLiteral("ctd"),
                     QStringLiteral("*star?"), QString(), QStringLiteral("<b>lord</b>")}));
    EXPECT_TRUE(TSearchWordItems().ComputePlainSearchWords().isEmpty());
}

TEST(SearchSyntax, ReplacementTextsKeepWildcardCharacters)
{
    EXPECT_EQ(DoMainParse_Translates(QStringLiteral("*?#~"), false), QStringLiteral("*?#~"));
    EXPECT_EQ(EncodedCRLFTABToReadableStr(EncodedCRLFTAB(QStringLiteral("x<Enter><Tab>"))),
              QStringLiteral("x<Enter><Tab>"));
    QString sw = QStringLiteral("a");
    EXPECT_EQ(FlagsFromSW(sw, 0xFF), lxsearch::sfConfirm | lxsearch::sfCaseSensitive);
}

struct MatchCase
{
    const char *name;
    const char16_t *work; // work form
    TMySearchFlags flags;
    // Brackets must come in pairs, not nested, and cannot be part of the searched text itself.
    const char16_t *marked; // the text with each expected match in brackets
};

class SearchMatches : public testing::TestWithParam<MatchCase>
{
};

TEST_P(SearchMatches, FindsTheMarkedMatches)
{
    const MatchCase &c = GetParam();
    // The marked string is taken apart into the plain text and the expected pairs of start and
    // length. Starts are counted without brackets: [cat]s concat [cat] gives the text "cats concat
    // cat" with the matches (0, 3) and (12, 3).
    QString text;
    QList<std::pair<qsizetype, qsizetype>> expected;
    for (const char16_t *p = c.marked; *p; ++p) {
        if (*p == u'[')
            expected.append({text.size(), 0});
        else if (*p == u']')
            expected.back().second = text.size() - expected.back().first;
        else
            text += QChar(*p);
    }
    TSearchWordItems items;
    ASSERT_TRUE(items.AddedSearchWords(QString::fromUtf16(c.work)));
    items.SetAFlag(0, c.flags);
    TSearchAndDoEngine engine(0x0409);
    QList<std::pair<qsizetype, qsizetype>> found;
    engine.PrepareFirst(reinterpret_cast<const char16_t *>(text.utf16()), text.size(),
                        [&](const TSearchFound &f) {
                            found.append({f.CharIndex, f.HitLength});
                            return true;
                        });
    // The returned number, the matches told to the handler and the hits stored in the item are
    // three separate results and must agree.
    EXPECT_EQ(engine.SearchAndDo(items, 0), expected.size());
    EXPECT_EQ(found, expected);
    EXPECT_EQ(items.GetSWR(0).hits, expected.size());
}

constexpr TMySearchFlags kCase = lxsearch::sfCaseSensitive;

// Without a wildcard at an end, a match must begin and end at a word boundary if its outer
// character is a word character. An open end lifts that, but the hit covers only the literal part.
// In "axbc b x" the first b is followed by c, so the wildcard reaches on to the second. Turning
// the sharp s into ss would move cat from index 7 to 8. U+1D400 is a letter, so an x right after
// it starts no word. In "an isl" the pattern isle would run past the end of the text.
const MatchCase kMatchCases[] = {
    {"whole_words_only", u"cat", 0, u"[cat] concat [Cat] cats [CAT]."},
    {"case_sensitive", u"cat", kCase, u"[cat] Cat"},
    {"open_end", u"cat\u001D", 0, u"[cat]s concat [cat]"},
    {"open_start", u"\u001Dcat", 0, u"con[cat] cats [cat]"},
    {"open_both", u"\u001Dcat\u001D", 0, u"con[cat]enate"},
    {"inner_wildcard_shortest", u"<\u001D>", 0, u"[<a>] and [<b c>]>"},
    {"inner_wildcard_backtracks_for_boundary", u"a\u001Db", 0, u"[axbc b] x"},
    {"any_character", u"c\u001Ct", 0, u"[cat] [c t] ct"},
    {"number_whole_run", u"p\u001B", 0, u"[p12] p p3x [p3]"},
    {"non_word_ends_need_no_boundary", u"--", 0, u"a[--]b"},
    {"sharp_s_keeps_positions", u"cat", 0, u"Stra\u00DFe [cat]"},
    {"accented_case", u"\u00E9t\u00E9", 0, u"[\u00C9T\u00C9] [\u00E9t\u00E9]"},
    {"surrogate_word_character", u"x", 0, u"\U0001D400x [x]"},
    {"empty_text", u"a", 0, u""},
    // Starts are looked for by the first and the last unit of the first literal.
    {"last_unit_case_variants", u"is", 0, u"[\u0131\u017F] [Is] iss [iS] xxxxxxxxxxxxxxx [IS]"},
    {"last_unit_micro_sign", u"a\u03BC", 0, u"[a\u00B5] [A\u039C] [a\u03BC] a\u03BCb"},
    {"last_unit_past_the_end", u"isle", 0, u"an isl"},
    {"last_unit_surrogate", u"a\U0001D41A", 0, u"[a\U0001D41A] [A\U0001D41A] a\U0001D41Ab"},
    {"last_unit_case_sensitive", u"abc", kCase, u"abC xxxxxxxxxxxx [abc] Abc"},
};

INSTANTIATE_TEST_SUITE_P(Patterns, SearchMatches, testing::ValuesIn(kMatchCases),
                         [](const auto &row) { return std::string(row.param.name); });

TEST(SearchEngine, HandlerCanStopTheSearch)
{
    TSearchWordItems items(0, true);
    ASSERT_TRUE(items.AddedSearchWords(QStringLiteral("a/b")));
    EXPECT_EQ(items.Count(), 2);
    const QString text = QStringLiteral("a a a");
    TSearchAndDoEngine engine(0x0409);
    int calls = 0;
    engine.PrepareFirst(reinterpret_cast<const char16_t *>(text.utf16()), -1,
                        [&](const TSearchFound &) {
                            ++calls;
                            // The text has three matches, but after FoundEnough the handler is not
                            // called again, although it still returns true.
                            engine.FoundEnough();
                            return true;
                        });
    engine.SearchAndDo(items, 0);
    EXPECT_EQ(calls, 1);
    // An empty text is refused and the call says so by returning false.
    EXPECT_FALSE(items.AddedSearchWords(QString()));
}

// Asked to go on every few units, the engine finds the same matches (one may run on past the
// window its start lies in); answering false ends the search there.
TEST(SearchEngine, KeepGoingWindowsChangeNoMatch)
{
    // Since i * 7 mod 5 runs through 0, 2, 4, 1, 3, the five pieces repeat in a fixed order, 27
    // units with their spaces. The 400 pieces make 2160 units, far more than the 100-unit window
    // used at the end.
    QString text;
    for (int i = 0; i < 400; ++i)
        text += QStringLiteral("%1 ").arg(
            QStringLiteral("cat,catalogue,a b,axxb,dog").split(u',')[(i * 7) % 5]);
    TSearchWordItems items;
    for (const QString &w : {QStringLiteral("cat"), QStringLiteral("a\u001Db"),
                             QStringLiteral("\u001Dog"), QStringLiteral("c\u001Ct")})
        ASSERT_TRUE(items.AddedSearchWords(w));
    // With every at 0 no question is set and the search runs through. A negative answers value
    // always says yes; otherwise that many questions get a yes and the next one ends the search.
    const auto run = [&](int i, qsizetype every, int answers) {
        TSearchAndDoEngine engine(0x0409);
        QList<std::pair<qsizetype, qsizetype>> found;
        engine.PrepareFirst(reinterpret_cast<const char16_t *>(text.utf16()), text.size(),
                            [&](const TSearchFound &f) {
                                found.append({f.CharIndex, f.HitLength});
                                return true;
                            });
        int asked = 0;
        if (every > 0)
            engine.SetKeepGoing([&] { return answers < 0 || ++asked <= answers; }, every);
        engine.SearchAndDo(items, i);
        return found;
    };
    for (int i = 0; i < items.Count(); ++i) {
        SCOPED_TRACE(i);
        const auto whole = run(i, 0, -1);
        ASSERT_FALSE(whole.isEmpty());
        // Windows of 1 and 3 units are shorter than some matches, so those have to run on over
        // several windows.
        for (const qsizetype every : {1, 3, 7, 64})
            EXPECT_EQ(run(i, every, -1), whole);
        // Stopped after the first window of 100 units: only matches starting there.
        const auto stopped = run(i, 100, 0);
        EXPECT_LT(stopped.size(), whole.size());
        for (const auto &m : stopped)
            EXPECT_LT(m.first, 100);
        // The matches before the stop must be the same as in the full run and in the same order,
        // with none missing between them.
        EXPECT_EQ(stopped, whole.mid(0, stopped.size()));
    }
}

// All items in one pass find what each finds alone: generated texts, items of every kind
// (literal, case-sensitive, open ends, inner wildcards, a leading any-character or number).
TEST(SearchEngine, OnePassFindsWhatEachItemFindsAlone)
{
    const QStringList vocabulary = {QStringLiteral("cat"),           QStringLiteral("Cat"),
                                    QStringLiteral("cats"),          QStringLiteral("concat"),
                                    QStringLiteral("\u00E9t\u00E9"), QStringLiteral("12"),
                                    QStringLiteral("a-b"),           QStringLiteral("x"),
                                    QStringLiteral("\U0001D400")};
    // Here cat stands twice, at index 0 and at index 10, and only the second is made
    // case-sensitive below. The same place can thus belong to several items, and each must report
    // it.
    const QStringList works = {QStringLiteral("cat"),
                               QStringLiteral("\u001Dcat"),
                               QStringLiteral("cat\u001D"),
                               QStringLiteral("c\u001Dt"),
                               QStringLiteral("\u001Cat"),
                               QStringLiteral("\u001B"),
                               QStringLiteral("\u00C9T\u00C9"),
                               QStringLiteral("a-b"),
                               QStringLiteral("-"),
                               QStringLiteral("x"),
                               QStringLiteral("cat"),
                               QStringLiteral("\U0001D400")};
    // The fixed seed gives the same 30 texts on each run, so a failure can be repeated.
    std::uint32_t seed = 11;
    const auto next = [&seed] {
        // The unsigned product wraps by design. The low 8 bits are dropped because in this kind of
        // generator they repeat after short periods.
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    for (int round = 0; round < 30; ++round) {
        QString text;
        for (int k = 0; k < 200; ++k) {
            text += vocabulary[next() % vocabulary.size()];
            // A space follows two times out of three and a comma otherwise, so words are parted in
            // more than one way.
            text += QChar(next() % 3 ? u' ' : u',');
        }
        TSearchWordItems items;
        for (int w = 0; w < works.size(); ++w) {
            items.AddedSearchWords(works[w]);
            if (w == 10)
                items.SetAFlag(w, lxsearch::sfCaseSensitive);
        }
        using Hit = std::tuple<qsizetype, qsizetype, int>;
        QList<Hit> alone;
        QList<Hit> together;
        TSearchAndDoEngine engine(0x0409);
        // The handler writes through this pointer, so the engine prepared once can fill first one
        // list and then the other.
        QList<Hit> *into = &alone;
        engine.PrepareFirst(reinterpret_cast<const char16_t *>(text.utf16()), text.size(),
                            [&](const TSearchFound &f) {
                                into->append({f.CharIndex, f.HitLength, f.SearchWordIndex});
                                return true;
                            });
        for (int i = 0; i < items.Count(); ++i)
            engine.SearchAndDo(items, i);
        // The hits are saved before they are cleared, to compare the counts per item of both ways
        // as well as the matches.
        std::vector<std::int64_t> hitsAlone;
        for (int i = 0; i < items.Count(); ++i)
            hitsAlone.push_back(items.GetSWR(i).hits);
        // Hits add up over searches in the same list, so without this the second way would start
        // from the counts of the first.
        items.ClearHits();
        into = &together;
        // The single pass is also cut into windows of 37 units, which must not lose or double a
        // match.
        engine.SetKeepGoing([] { return true; }, 37);
        EXPECT_EQ(engine.SearchAndDoAll(items), alone.size());
        // The searches one by one give their matches item after item, while a single pass may mix
        // the items. Sorting by start, length and item makes the two lists comparable.
        std::sort(alone.begin(), alone.end());
        std::sort(together.begin(), together.end());
        ASSERT_EQ(together, alone) << text.toStdString();
        for (int i = 0; i < items.Count(); ++i)
            EXPECT_EQ(items.GetSWR(i).hits, hitsAlone[std::size_t(i)]);
    }
}

TEST(SearchEngine, OnePassEndsWhenTheHandlerSaysSo)
{
    TSearchWordItems items;
    items.AddedSearchWords(QStringLiteral("a"));
    items.AddedSearchWords(QStringLiteral("\u001Cb")); // run after the pass
    const QString text = QStringLiteral("a b a b a b");
    TSearchAndDoEngine engine(0x0409);
    int calls = 0;
    // The handler refuses at its second call, and that match still counts, so the search returns
    // 2.
    engine.PrepareFirst(reinterpret_cast<const char16_t *>(text.utf16()), text.size(),
                        [&](const TSearchFound &) { return ++calls < 2; });
    EXPECT_EQ(engine.SearchAndDoAll(items), 2);
    EXPECT_EQ(calls, 2);
    // From -100 the handler cannot reach 2 in this short text, so it always agrees to go on.
    calls = -100;
    items.ClearHits();
    // Both items have three matches, and the total of 6 shows that the engine searches fully again
    // after an ended pass, without being prepared anew.
    EXPECT_EQ(engine.SearchAndDoAll(items), 6);
    EXPECT_EQ(items.GetSWR(1).hits, 3);
}

} // namespace
