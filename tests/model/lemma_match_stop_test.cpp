#include "model/work_base.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/system/globals.h"
#include "platform/text/locale_collation.h"
#include "tests/model/test_lists.h"
#include "tests/support/suite_home.h"

#include <QFile>

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <initializer_list>
#include <memory>

using lxtest::TestEldest;

namespace {

QStringList split(const char *words)
{
    return QString::fromUtf8(words).split(u' ', Qt::SkipEmptyParts);
}

// A list of the words, each with frequency 2 unless given as "word:n".
void fill(TestEldest &list, const char *words)
{
    for (const QString &w : split(words)) {
        const qsizetype colon = w.indexOf(u':');
        if (colon < 0)
            list.AddWord(w, 2);
        else
            list.AddWord(w.left(colon), w.mid(colon + 1).toInt());
    }
}

struct StopRow
{
    const char *name;
    const char *entries;
    const char *stops;
    const char *left; // the entries kept, alphabetically
};

class StopWords : public ::testing::TestWithParam<StopRow>
{
};

TEST_P(StopWords, RemoveTheEntriesTheyFind)
{
    const StopRow &r = GetParam();
    TestEldest list(nullptr);
    fill(list, r.entries);
    TLemMatchStopRelHolder store;
    store.SetWords(lmsrStop, split(r.stops));
    list.CheckStops(store, false);
    EXPECT_EQ(list.Words(), split(r.left));
}

const StopRow kStops[] = {
    {"whole_word", "the cat theme", "the", "cat theme"},
    {"ending", "walking sing ingot", "*ing", "ingot"},
    {"beginning", "unkind kind run", "un*", "kind run"},
    {"containing", "cabin able cbin", "*ab*", "cbin"},
    {"hash_alone_numbers_and_their_mark", "# 1999 7 a1 x", "#", "a1 x"},
    {"hash_then_letters", "4th 21th #th th 4x tenth", "#th", "4x tenth th"},
    {"hash_not_leading_is_literal", "a#b 123 ab", "*#*", "123 ab"},
    {"lone_star_finds_nothing", "a b", "*", "a b"},
    {"two_stars_find_nothing", "a b", "**", "a b"},
    {"word_not_in_list", "a b", "zzz", "a b"},
    {"case_kept", "The the", "the", "The"},
};

INSTANTIATE_TEST_SUITE_P(LemmaMatchStop, StopWords, ::testing::ValuesIn(kStops),
                         [](const auto &p) { return std::string(p.param.name); });

TEST(LemmaMatchStop, StopCountsTakeEachEntryOnceARun)
{
    TestEldest list(nullptr);
    fill(list, "singing:5 going:0 stay:3 up:1");
    TLemMatchStopRelHolder store;
    // "singing" is hit by a pattern and by its whole word, "up" is listed twice.
    store.SetWords(lmsrStop, split("*ing singing up up"));
    list.CheckStops(store, false);
    EXPECT_EQ(list.Words(), split("stay"));
    EXPECT_EQ(list.stop_listed_types, 3);
    EXPECT_EQ(list.stop_listed_tokens, 5 + 1 + 1); // frequency 0 counts 1
    EXPECT_EQ(list.stop_listed_by_length[7], 1);
    EXPECT_EQ(list.stop_listed_by_length[5], 1);
    EXPECT_EQ(list.stop_listed_by_length[2], 1);
    ASSERT_FALSE(list.UndoSteps().isEmpty());
    EXPECT_EQ(list.UndoSteps().last().action, udDelete);
}

TEST(LemmaMatchStop, StopWordsWithAffixesCheckedLoseTheirPunctuation)
{
    TestEldest list(nullptr);
    fill(list, "cat dog");
    TLemMatchStopRelHolder store;
    store.SetWords(lmsrStop, split("\"cat\","));
    list.CheckStops(store, false);
    EXPECT_EQ(list.Words(), split("cat dog"));
    store.SetLemmaMatchRelationStoplistCheckAffixes(lmsrStop, true);
    list.CheckStops(store, false);
    EXPECT_EQ(list.Words(), split("dog"));
}

class Lemmas : public ::testing::Test
{
protected:
    Lemmas() { SetLemmaListSettings(current_tool_var, 0x0001); }

    static QStringList joined(const TestEldest &list, const QString &head)
    {
        const int i = list.Find_WordStr(head, false);
        QStringList out;
        if (i >= 0)
            list.AddJoinedWordDataToStringlist(i, out);
        return out;
    }

    lxtest::SuiteHome home;
};

TEST_F(Lemmas, FormsJoinUnderHeadsAndMissingHeadsAreAddedOnce)
{
    TestEldest list(nullptr);
    fill(list, "went go gone walks walked cats zebra");
    TLemMatchStopRelHolder store;
    store.SetLemmaVariants({{QStringLiteral("go"), QStringLiteral("went")},
                            {QStringLiteral("go"), QStringLiteral("gone")},
                            {QStringLiteral("go"), QStringLiteral("goes")}, // not in the list
                            {QStringLiteral("walk"), QStringLiteral("walks")},
                            {QStringLiteral("walk"), QStringLiteral("walked")},
                            {QStringLiteral("cat"), QStringLiteral("cats")}});
    list.CheckLemmas(store, 3, false, false);
    EXPECT_EQ(list.lemma_forms_found, 5);
    EXPECT_EQ(list.Words(), split("cat go walk zebra"));
    EXPECT_EQ(joined(list, QStringLiteral("go")), split("went gone"));
    EXPECT_EQ(joined(list, QStringLiteral("walk")), split("walks walked"));
    EXPECT_EQ(joined(list, QStringLiteral("cat")), split("cats"));
    EXPECT_EQ(list.TempLemmaAddList.Count(), 2);
}

TEST_F(Lemmas, AFormNamedUnderTwoHeadsGoesToTheFirstAndCountsOnce)
{
    for (bool firstHeadListed : {false, true}) {
        TestEldest list(nullptr);
        fill(list, firstHeadListed ? "saw see" : "saw");
        list.AddWord(QStringLiteral("saws"), 1);
        TLemMatchStopRelHolder store;
        store.SetLemmaVariants({{QStringLiteral("see"), QStringLiteral("saw")},
                                {QStringLiteral("saw"), QStringLiteral("saws")},
                                {QStringLiteral("sawn"), QStringLiteral("saw")}});
        list.CheckLemmas(store, 3, false, false);
        EXPECT_EQ(list.lemma_forms_found, 2) << firstHeadListed;
        EXPECT_EQ(joined(list, QStringLiteral("see")), split("saw")) << firstHeadListed;
        EXPECT_LT(list.Find_WordStr(QStringLiteral("sawn"), false), 0) << firstHeadListed;
    }
}

// A word listed twice: once the first entry is joined away, the next variant naming the word
// finds the second, and a head whose entries are all joined away is added as a new head.
TEST_F(Lemmas, AWordListedTwiceIsFoundAgainAfterItsFirstEntryIsJoined)
{
    TestEldest list(nullptr);
    fill(list, "walks run walk walks");
    TLemMatchStopRelHolder store;
    store.SetLemmaVariants({{QStringLiteral("walk"), QStringLiteral("walks")},
                            {QStringLiteral("run"), QStringLiteral("walks")},
                            {QStringLiteral("walks"), QStringLiteral("walk")}});
    list.CheckLemmas(store, 3, false, false);
    EXPECT_EQ(list.lemma_forms_found, 3);
    EXPECT_EQ(list.Words(), split("run walks"));
    EXPECT_EQ(joined(list, QStringLiteral("run")), split("walks"));
    EXPECT_EQ(list.TempLemmaAddList.Count(), 1);
}

TEST_F(Lemmas, TheMomentDecidesWhetherJoiningRuns)
{
    TLemMatchStopRelHolder store;
    store.SetLemmaVariants({{QStringLiteral("go"), QStringLiteral("went")}});
    struct Case
    {
        std::uint8_t moment;
        bool runs;
    };
    for (const Case c : {Case{2, false}, Case{1, true}, Case{3, true}}) {
        TestEldest list(nullptr);
        fill(list, "go went");
        list.CheckLemmas(store, c.moment, false, false);
        EXPECT_EQ(list.Count(), c.runs ? 1 : 2) << int(c.moment);
    }
}

TEST_F(Lemmas, CaseIsIgnoredWithTheFindFlagAcrossJoinedPlaces)
{
    TestEldest list(nullptr);
    for (int i = 0; i < 200; ++i)
        list.AddWord(QStringLiteral("w%1").arg(i, 3, 10, QLatin1Char('0')), 1);
    fill(list, "Went GO");
    TLemMatchStopRelHolder store;
    QList<T2_Strings> variants;
    for (int i = 0; i < 200; i += 2) // every other place is emptied by a join
        variants.append({QStringLiteral("w%1").arg(i + 1, 3, 10, QLatin1Char('0')),
                         QStringLiteral("w%1").arg(i, 3, 10, QLatin1Char('0'))});
    variants.append({QStringLiteral("go"), QStringLiteral("went")});
    store.SetLemmaVariants(variants);
    list.CheckLemmas(store, 3, true, false);
    EXPECT_EQ(list.lemma_forms_found, 101);
    EXPECT_EQ(list.Count(), 101);
    EXPECT_EQ(joined(list, QStringLiteral("GO")), split("Went"));
}

struct MatchRow
{
    const char *name;
    int tag;
    std::uint8_t mode;
    int hits;
    const char *matched; // entries marked matched
    const char *deleted; // entries marked deleted
    const char *setColumn;
};

class MatchActions : public ::testing::TestWithParam<MatchRow>
{
};

TEST_P(MatchActions, MarkDeleteKeepCopyAndClear)
{
    const MatchRow &r = GetParam();
    TestEldest list(nullptr);
    fill(list, "apple banana cherry grape");
    list.SetMatched(3, true); // grape was matched before
    TLemMatchStopRelHolder store;
    store.SetWords(lmsrMatch, split("*an* cherry"));
    TMatchListSettingsRec settings{};
    settings.mode = r.mode;
    const QString typed = QStringLiteral("cherry");
    std::copy(typed.utf16(), typed.utf16() + typed.size(), settings.words);
    const std::int32_t hits = list.CheckMatches(store, false, r.tag, settings, {});
    EXPECT_EQ(hits, r.hits);
    QStringList matched, deleted, setColumn;
    for (int i = 0; i < list.Count(); ++i) {
        if (list.GetMatched(i))
            matched.append(list.At(i)->word);
        if (list.GetDeleted(i))
            deleted.append(list.At(i)->word);
        if (!list.At(i)->GetCategory().isEmpty())
            setColumn.append(list.At(i)->GetCategory());
    }
    EXPECT_EQ(matched, split(r.matched));
    EXPECT_EQ(deleted, split(r.deleted));
    EXPECT_EQ(setColumn, split(r.setColumn));
    EXPECT_EQ(list.fmatch_settings.action, TagToMatchAction(r.tag));
}

const MatchRow kMatches[] = {
    {"file_mark", 7, 0, 2, "banana cherry grape", "", ""},
    {"file_delete", 156, 0, 2, "grape", "banana cherry", ""},
    {"file_keep_only", 157, 0, 2, "grape", "apple grape", ""},
    {"file_copy_to_set_column", 154, 0, 2, "grape", "", "banana cherry"},
    {"file_clear", 209, 0, 0, "", "", ""},
    {"typed_delete", 156, 1, 1, "grape", "cherry", ""},
    {"typed_clear", 209, 1, 0, "", "", ""},
    {"unknown_mode", 7, 2, 0, "grape", "", ""},
};

INSTANTIATE_TEST_SUITE_P(LemmaMatchStop, MatchActions, ::testing::ValuesIn(kMatches),
                         [](const auto &p) { return std::string(p.param.name); });

TEST(LemmaMatchStop, MatchListPassIsOneUndoStepOfItsKind)
{
    TestEldest list(nullptr);
    fill(list, "banana cherry");
    TLemMatchStopRelHolder store;
    // "banana" is found by two words and listed twice.
    store.SetWords(lmsrMatch, split("*an* banana"));
    EXPECT_EQ(list.CheckMatches(store, false, 7, TMatchListSettingsRec{}, {}), 2);
    EXPECT_EQ(list.items_matched, (T1LongintList{0, 0}));
    ASSERT_EQ(list.UndoSteps().size(), 1);
    EXPECT_EQ(list.UndoSteps()[0].action, udMatchList);
}

TEST(LemmaMatchStop, TypedWordsFillingAllTheirUnitsAreReadWithinTheField)
{
    TestEldest list(nullptr);
    fill(list, "cherry");
    TMatchListSettingsRec settings{};
    settings.mode = 1;
    std::fill(std::begin(settings.words), std::end(settings.words), u'r');
    settings.in_use = 'x'; // the byte after the field is no part of the words
    TLemMatchStopRelHolder store;
    EXPECT_EQ(list.CheckMatches(store, false, 7, settings, {}), 0);
}

TEST(LemmaMatchStop, ItemsWhichMatchTakeDeletedEntriesOnlyWhenAsked)
{
    TestEldest list(nullptr);
    fill(list, "cat catalogue dog hotdog");
    list.SetDeleted(1, true);
    TSearchWordItems items(0, false);
    ASSERT_TRUE(items.AddedSearchWords(QStringLiteral("cat*")));
    ASSERT_TRUE(items.AddedSearchWords(QStringLiteral("dog")));
    for (int i = 0; i < items.Count(); ++i) {
        TSearchWordRec rec = items.GetSWR(i);
        rec.second = DoMainParse_Translates(rec.first, true);
        items.PutSWR(i, rec);
    }
    EXPECT_EQ(list.ItemsWhichMatch(items, 0, list.DataMainColumn(), false), (T1LongintList{0, 2}));
    EXPECT_EQ(list.ItemsWhichMatch(items, 0, list.DataMainColumn(), true),
              (T1LongintList{0, 1, 2}));
}

// Entries are searched a few hundred at a time: hits on either side of such a border, in any
// case, and a word whose first and last letters lie in two neighbouring entries ("xc", "t").
TEST(LemmaMatchStop, ItemsWhichMatchFindWholeWordsThroughoutALongList)
{
    TestEldest list(nullptr);
    for (int i = 0; i < 700; ++i)
        list.AddWord(QStringLiteral("w%1").arg(i), 1);
    const std::pair<int, const char *> placed[] = {{0, "cat"},   {255, "xc"},   {256, "t"},
                                                   {257, "Cat"}, {400, "cats"}, {511, "hotdog"},
                                                   {512, "DOG"}, {699, "cat"}};
    for (const auto &[i, word] : placed)
        list.At(i)->word = QString::fromUtf8(word);
    list.SetDeleted(512, true);
    TSearchWordItems items(0, false);
    ASSERT_TRUE(items.AddedSearchWords(QStringLiteral("cat")));
    ASSERT_TRUE(items.AddedSearchWords(QStringLiteral("dog")));
    for (int i = 0; i < items.Count(); ++i) {
        TSearchWordRec rec = items.GetSWR(i);
        rec.second = DoMainParse_Translates(rec.first, true);
        items.PutSWR(i, rec);
    }
    EXPECT_EQ(list.ItemsWhichMatch(items, 0, list.DataMainColumn(), true),
              (T1LongintList{0, 257, 512, 699}));
    EXPECT_EQ(list.ItemsWhichMatch(items, 0, list.DataMainColumn(), false),
              (T1LongintList{0, 257, 699}));
}

// Search items for typed-in words, made ready as the match pass makes them.
void addSearchWords(TSearchWordItems &items, std::initializer_list<const char *> words)
{
    for (const char *w : words)
        ASSERT_TRUE(items.AddedSearchWords(QString::fromUtf8(w)));
    for (int i = 0; i < items.Count(); ++i) {
        TSearchWordRec rec = items.GetSWR(i);
        rec.second = DoMainParse_Translates(rec.first, true);
        items.PutSWR(i, rec);
    }
}

struct BreakdownRow
{
    const char *name;
    const char *value; // the breakdown column must read exactly this
    const char *search;
    T1LongintList found;
};

class Breakdown : public ::testing::TestWithParam<BreakdownRow>
{
};

// Entries "word/set column"; entry 0 is marked deleted and is searched all the same.
TEST_P(Breakdown, SearchesOnlyTheEntriesWhoseBreakdownColumnReadsTheValue)
{
    const BreakdownRow &row = GetParam();
    TestEldest list(nullptr);
    for (const char *entry :
         {"cat/noun", "catalogue/noun", "cat/verb", "dog/noun", "cat/Noun", "cat/noun ", "cat/"}) {
        const QStringList parts = QString::fromUtf8(entry).split(u'/');
        const int i = list.AddWord(parts[0], 1);
        list.At(i)->SetCategoryString(parts[1]);
    }
    list.SetDeleted(0, true);
    TSearchWordItems items(0, false);
    addSearchWords(items, {row.search});
    const int breakdownColumn = list.DataMainColumn() + 1;
    EXPECT_EQ(list.ItemsWhichMatchBreakdown(items, 0, list.DataMainColumn(), breakdownColumn,
                                            QString::fromUtf8(row.value)),
              row.found);
}

const BreakdownRow kBreakdowns[] = {
    {"ValueSelectsDeletedToo", "noun", "cat", {0}},
    {"PatternWithinTheValue", "noun", "cat*", {0, 1}},
    {"PatternOpenAtTheStart", "noun", "*logue", {1}},
    {"OtherValue", "verb", "cat", {2}},
    {"CaseOfTheValueCounts", "Noun", "cat", {4}},
    {"BlanksOfTheValueCount", "noun ", "cat", {5}},
    {"EmptyValue", "", "cat", {6}},
    {"NoEntryWithTheValue", "adverb", "cat", {}},
    {"ValueButNoHit", "noun", "bird", {}},
};
INSTANTIATE_TEST_SUITE_P(LemmaMatchStop, Breakdown, ::testing::ValuesIn(kBreakdowns),
                         [](const auto &p) { return std::string(p.param.name); });

// Raises the stop request at the stopAfter-th call of one kind that the list makes to its
// entries.
struct StopCounter
{
    enum Kind { Text, Frequency, Copy };
    Kind kind = Text;
    int calls = 0;
    int stopAfter = 1 << 30;
    void count(Kind k)
    {
        if (k == kind && ++calls == stopAfter)
            global_panic_state = 1;
    }
};

class CountingEntry : public lxtest::WordEntry
{
public:
    CountingEntry(TLXBaseDataClass *list, StopCounter &counter)
        : WordEntry(list, nullptr), m_counter(counter)
    {
    }
    QString GetAWordAsString(int row, int column) const override
    {
        m_counter.count(StopCounter::Text);
        return WordEntry::GetAWordAsString(row, column);
    }
    std::int32_t MainWordFrequency() const override
    {
        m_counter.count(StopCounter::Frequency);
        return WordEntry::MainWordFrequency();
    }
    void MainWordCopiedToSetColumn() override
    {
        m_counter.count(StopCounter::Copy);
        WordEntry::MainWordCopiedToSetColumn();
    }

private:
    StopCounter &m_counter;
};

struct StopRunRow
{
    const char *name;
    // Runs the pass on a list of 200 entries "w000" to "w199"; gives the entries (or lemma
    // forms) it handled.
    std::function<int(TestEldest &list, TLemMatchStopRelHolder &store)> run;
    // What raises the stop: the yield routine at the loop's first yield, or the 20th call of
    // this kind to the entries.
    bool byYield;
    StopCounter::Kind counted = StopCounter::Text;
};

class StopDuringALoop : public ::testing::TestWithParam<StopRunRow>
{
protected:
    ~StopDuringALoop() override
    {
        global_panic_state = 0;
        Global_YieldProcessProc = nullptr;
    }
};

TEST_P(StopDuringALoop, EndsWithinAFewEntriesOfTheRequest)
{
    const StopRunRow &row = GetParam();
    StopCounter counter;
    TestEldest list(nullptr);
    QStringList words;
    for (int i = 0; i < 200; ++i) {
        auto e = std::make_unique<CountingEntry>(&list, counter);
        e->word = QStringLiteral("w%1").arg(i, 3, 10, QLatin1Char('0'));
        e->freq = 1;
        words.append(e->word);
        list.Add(std::move(e));
    }
    TLemMatchStopRelHolder store;
    QList<T2_Strings> variants;
    for (int i = 0; i + 1 < words.size(); i += 2)
        variants.append(T2_Strings{words[i], words[i + 1]});
    store.SetLemmaVariants(variants);
    store.SetWords(lmsrMatch, {QStringLiteral("w*")});
    if (row.byYield) {
        Global_YieldProcessProc = [] { global_panic_state = 1; };
    } else {
        counter.kind = row.counted;
        counter.stopAfter = 20;
    }
    const int handled = row.run(list, store);
    ASSERT_EQ(global_panic_state, 1) << "the stop was never requested";
    // Without the stop every entry (or lemma form) would be handled.
    EXPECT_LE(handled, row.byYield ? 1 : 21);
}

const StopRunRow kStopRuns[] = {
    {"LemmaVariants",
     [](TestEldest &list, TLemMatchStopRelHolder &store) {
         list.CheckLemmas(store, 3, false, false);
         return list.lemma_forms_found;
     },
     true},
    {"StopWholeWords",
     [](TestEldest &list, TLemMatchStopRelHolder &store) {
         QStringList all;
         for (int i = 0; i < list.Count(); ++i)
             all.append(list.At(i)->word);
         store.SetWords(lmsrStop, all);
         list.CheckStops(store, false);
         return list.stop_listed_types;
     },
     false, StopCounter::Frequency},
    {"StopPatterns",
     [](TestEldest &list, TLemMatchStopRelHolder &store) {
         store.SetWords(lmsrStop, {QStringLiteral("w*")});
         list.CheckStops(store, false);
         return list.stop_listed_types;
     },
     false, StopCounter::Frequency},
    {"MatchListPatterns",
     [](TestEldest &list, TLemMatchStopRelHolder &store) {
         TMatchListSettingsRec settings{};
         return int(list.CheckMatches(store, false, 154, settings, {}));
     },
     false, StopCounter::Copy},
    {"KeepOnlyTheMatchedMarksAllFirst",
     [](TestEldest &list, TLemMatchStopRelHolder &store) {
         TMatchListSettingsRec settings{};
         store.ClearList(lmsrMatch);
         (void)list.CheckMatches(store, false, 157, settings, {});
         int deleted = 0;
         for (int i = 0; i < list.Count(); ++i)
             deleted += list.GetDeleted(i) ? 1 : 0;
         return deleted;
     },
     true},
    {"ItemsWhichMatch",
     [](TestEldest &list, TLemMatchStopRelHolder &) {
         TSearchWordItems items(0, false);
         addSearchWords(items, {"w*"});
         return int(list.ItemsWhichMatch(items, 0, list.DataMainColumn(), true).size());
     },
     false, StopCounter::Text},
};
INSTANTIATE_TEST_SUITE_P(LemmaMatchStop, StopDuringALoop, ::testing::ValuesIn(kStopRuns),
                         [](const auto &p) { return std::string(p.param.name); });

// A list with its own order of main words (shorter first, then the base order reversed) and,
// when asked, its own pattern test (case ignored whatever the flag): the passes must follow
// them, not a copy of the words compared the base's way.
class OwnRulesList : public TestEldest
{
public:
    explicit OwnRulesList(bool ownPatterns) : TestEldest(nullptr), m_ownPatterns(ownPatterns) {}
    int CompareMainWords(const QString &a, const QString &b) const override
    {
        if (a.size() != b.size())
            return a.size() < b.size() ? -1 : 1;
        return -Compare2Strings(a, b);
    }
    int Find_PosWord(const QString &pattern, bool ignoreCase, bool anchoredStart, bool anchoredEnd,
                     bool hash, int index) const override
    {
        return TestEldest::Find_PosWord(pattern, ignoreCase || m_ownPatterns, anchoredStart,
                                        anchoredEnd, hash, index);
    }

private:
    bool m_ownPatterns;
};

TEST(LemmaMatchStop, PassesFollowTheListsOwnOrderAndPatternTest)
{
    {
        OwnRulesList list(false);
        fill(list, "walks apple walk ran Zebra run");
        TLemMatchStopRelHolder store;
        store.SetLemmaVariants({{QStringLiteral("walk"), QStringLiteral("walks")},
                                {QStringLiteral("run"), QStringLiteral("ran")},
                                {QStringLiteral("go"), QStringLiteral("went")}});
        list.CheckLemmas(store, 3, false, false);
        EXPECT_EQ(list.lemma_forms_found, 2);
        EXPECT_EQ(list.Words(), split("run walk Zebra apple"));
        EXPECT_EQ(list.GetJoinListAndDetails(1).size(), 1u);
    }
    {
        OwnRulesList list(true);
        fill(list, "bb a ccc Ab ab B");
        TLemMatchStopRelHolder store;
        store.SetWords(lmsrStop, {QStringLiteral("A*")});
        list.CheckStops(store, false);
        EXPECT_EQ(list.stop_listed_types, 3);
        EXPECT_EQ(list.Words(), split("B bb ccc"));
    }
}

// The passes sort by main word first. Against the base's order (Compare2Strings, stable) on
// words whose folding is not plain: case pairs, letters that fold to another letter (long s,
// Kelvin sign, final sigma, title-case digraphs), letters with no simple fold, and, in the
// second list, letters outside the basic plane, which fold by code point.
TEST(LemmaMatchStop, SortingFirstGivesTheBaseOrder)
{
    const QString plain = QString::fromUtf8(
        "apple Apple APPLE apples ß ss SS ſ s S \u212A k K Σ σ ς İ i I ı é É e\u0301 10 9 a-b "
        "ǅ ǆ Ǆ \uE000 \uFFFD zebra Zebra apple");
    const QString outside = plain + QString::fromUtf8(" \U00010400 \U00010428 x\U0001F600 x\uFFFD");
    for (const QString &words : {plain, outside}) {
        TestEldest list(nullptr);
        const QStringList all = words.split(u' ');
        // Added last first, each numbered by its place of adding ("apple" comes twice).
        QList<std::pair<QString, int>> added;
        for (qsizetype k = all.size() - 1; k >= 0; --k) {
            list.AddWord(all[k], int(added.size()));
            added.append({all[k], int(added.size())});
        }
        auto expected = added;
        std::stable_sort(expected.begin(), expected.end(), [](const auto &a, const auto &b) {
            return Compare2Strings(a.first, b.first) < 0;
        });
        TLemMatchStopRelHolder store;
        list.CheckStops(store, false);
        ASSERT_EQ(list.Count(), expected.size());
        for (int i = 0; i < list.Count(); ++i) {
            EXPECT_EQ(list.At(i)->word, expected[i].first) << i;
            EXPECT_EQ(list.At(i)->freq, expected[i].second) << i;
        }
    }
}

TEST(LemmaMatchStop, TagsGiveTheirMatchActions)
{
    const std::pair<int, std::uint8_t> rows[] = {{7, 0},   {156, 1}, {157, 2}, {154, 3},
                                                 {208, 3}, {209, 4}, {65, 0},  {-1, 0}};
    for (const auto &[tag, action] : rows)
        EXPECT_EQ(TagToMatchAction(tag), action) << tag;
}

class ListsOfAHolder : public ::testing::Test
{
protected:
    ListsOfAHolder()
    {
        current_tool_var = lxtool::duomatch;
        SetLemmaMatchStopRelFilename(current_tool_var, lmsrStop, home.file(QStringLiteral("s")));
    }
    ~ListsOfAHolder() override { current_tool_var = m_tool; }

    void setInUse(int kind, bool on)
    {
        TLMSRLoadedRec rec{};
        rec.in_use = on ? 1 : 0;
        SetLemmaMatchStopRelLoaded(current_tool_var, kind, rec);
    }
    void writeStops(const QByteArray &bytes)
    {
        QFile f(home.file(QStringLiteral("s")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    lxtest::SuiteHome home;
    tool_type m_tool = current_tool_var;
    TLXBaseHolder holder;
};

TEST_F(ListsOfAHolder, AListIsNeededOnlyInUseAndWithWords)
{
    writeStops("the\n  a  \n\n");
    setInUse(lmsrStop, false);
    EXPECT_FALSE(IsLMSRListNeeded(holder, lmsrStop));
    EXPECT_EQ(holder.LemMatchStopRelLists().GetWordCount(lmsrStop), 0);
    setInUse(lmsrStop, true);
    EXPECT_FALSE(holder.Using_List(lmsrStop)); // nothing loaded yet
    EXPECT_TRUE(IsLMSRListNeeded(holder, lmsrStop));
    EXPECT_TRUE(holder.Using_List(lmsrStop));
    EXPECT_TRUE(holder.InStoplist(QStringLiteral("a")));
    EXPECT_FALSE(holder.InStoplist(QStringLiteral("A")));
    // Loaded once: a changed file is not read again while words are held.
    writeStops("other\n");
    CheckWhetherLMSRListNeeded(holder);
    EXPECT_TRUE(holder.InStoplist(QStringLiteral("the")));
}

TEST_F(ListsOfAHolder, TheResultHolderAsksThroughItsOwnMembers)
{
    lxtest::TestHolder result;
    writeStops("the\n");
    setInUse(lmsrStop, false);
    EXPECT_FALSE(result.IsLMSRListNeeded(lmsrStop));
    setInUse(lmsrStop, true);
    result.CheckWhetherLMSRListNeeded();
    EXPECT_TRUE(result.InStoplist(QStringLiteral("the")));
    EXPECT_TRUE(result.IsLMSRListNeeded(lmsrStop));
    EXPECT_FALSE(holder.Using_List(lmsrStop)); // each holder loads into its own store
}

TEST_F(ListsOfAHolder, AListThatGivesNoWordsIsNotNeeded)
{
    setInUse(lmsrStop, true);
    for (const QByteArray &bytes :
         {QByteArray(), QByteArray("\n \n"), QByteArray(1 << 20, 'x') + "\n"}) {
        writeStops(bytes);
        EXPECT_FALSE(IsLMSRListNeeded(holder, lmsrStop)) << bytes.size();
        EXPECT_FALSE(holder.Using_List(lmsrStop));
    }
    QFile::remove(home.file(QStringLiteral("s")));
    EXPECT_FALSE(IsLMSRListNeeded(holder, lmsrStop));
}

} // namespace
