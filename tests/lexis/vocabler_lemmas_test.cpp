// The word list's lemmas (folding, their lines, their texts through an index), the stop-list
// tally by length, and the finding and merging of words that compare equal.

#include "framework/batch_procs.h"
#include "framework/chosenfilesbaseU_new.h"
#include "framework/tag_handling_general.h"
#include "lexis/index_handler.h"
#include "lexis/vocabler_holder.h"
#include "model/stats_unit.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/settings_library/settings_file.h"
#include "platform/system/globals.h"
#include "runtime/lists/lem_match_stop_rel_lists.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/suite_home.h"

#include <QFile>

#include <array>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace vocabler_lemmas_test {

// Ceiling for frequencies. Rows whose sums would pass it, such as kMax - 1 with 3 and 2 added,
// expect exactly this value and no wrap to a negative number.
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// One input entry for fill. The affixes default to empty, so a row names them only where they
// matter.
struct Word
{
    const char *word;
    std::int32_t freq;
    const char *prefix = "";
    const char *suffix = "";
};

// Entries must land in the order given, because tests address them by index straight afterwards,
// as in Join(0, 1). Every entry starts with a text count of 1, which lets the merge tests show
// that merging leaves that count alone.
void fill(TLXVocabler &list, const std::vector<Word> &words)
{
    for (const Word &w : words) {
        TVocabler_entry_rec rec;
        rec.word = QString::fromUtf8(w.word);
        rec.freq = w.freq;
        rec.n_texts = 1;
        rec.prefix = QString::fromUtf8(w.prefix);
        rec.suffix = QString::fromUtf8(w.suffix);
        list.AddEntry(rec);
    }
}

// An index without an entry shows up as a marker word, so a hole in the list fails the comparison
// with readable output and no null pointer is followed.
QStringList wordsOf(const TLXVocabler &list)
{
    QStringList out;
    for (int i = 0; i < list.Count(); ++i)
        out.append(list.At(i) ? list.At(i)->data.word : QStringLiteral("<none>"));
    return out;
}

class VocablerLemmas : public ::testing::Test
{
protected:
    // The tool, the panic state and the lemma settings are set through global calls, so each test
    // sets them afresh and does not depend on what an earlier test left behind.
    void SetUp() override
    {
        SetCurrentTool(0);
        global_panic_state = 0;
        SetLemmaListSettings(current_tool_var, 0x0001);
    }

    void setCaseSensitive(bool on)
    {
        // The current settings are read first and written back whole, so only the case flag
        // changes.
        TVocabler_settings_rec s{};
        GetVocablerSettings(&s);
        s.case_sensitive = on ? 1 : 0;
        SetVocablerSettings(s);
    }

    lxtest::SuiteHome home;
    lxtest::ScopedRecordingDialogs dialogs;
};

// ---------------------------------------------------------------------------------------------
// Folding lemmas and their lines.

struct FoldRow
{
    const char *name;
    bool fold;
    // Frequency of "go" before the check. Its forms "goes" (3) and "went" (2) add 5 to it in every
    // row.
    std::int32_t headFreq;
    std::int32_t headAfter;       // the head's own frequency afterwards
    // What CorrectFreq gives when asked to include joined forms. It equals the head's own
    // frequency once the forms are folded in, since nothing is left joined to add.
    std::int32_t withJoinedAfter; // with its joined forms
    // Forms still attached to the head afterwards: both when joined, none when folded.
    int formsKept;
};

class VocablerFold : public VocablerLemmas, public ::testing::WithParamInterface<FoldRow>
{
};

TEST_P(VocablerFold, HeadsTakeTheirFormsAndTheFormsLeaveTheList)
{
    const FoldRow &row = GetParam();
    TLXVocabler list(nullptr);
    fill(list, {{"goes", 3}, {"went", 2}, {"go", row.headFreq}, {"zebra", 1}});
    TLemMatchStopRelHolder store;
    store.SetLemmaVariants({{QStringLiteral("go"), QStringLiteral("goes")},
                            {QStringLiteral("go"), QStringLiteral("went")}});
    // Sorted as a run leaves it, with a frequency order of all four entries.
    list.SortWithProgress();
    // The order must hold all four entries here. Otherwise the later size check could not show
    // that the order was brought down to the two that remain.
    ASSERT_EQ(list.fFreqNums.size(), 4u);
    // The last argument chooses the mode. When false, the forms stay attached to the head with
    // their own frequencies; when true, their frequencies go into the head and the forms are
    // dropped.
    list.CheckLemmas(store, 3, false, row.fold);

    // In both modes the forms stop being entries of their own, while "zebra", which no variant
    // names, stays.
    EXPECT_EQ(wordsOf(list), (QStringList{QStringLiteral("go"), QStringLiteral("zebra")}));
    const int go = list.Find_WordStr(QStringLiteral("go"), false);
    ASSERT_GE(go, 0);
    EXPECT_EQ(list.At(go)->data.freq, row.headAfter);
    EXPECT_EQ(list.CorrectFreq(go, true), row.withJoinedAfter);
    EXPECT_EQ(list.At(go)->JoinCount(), row.formsKept);
    // The frequency order covers the entries as they now are, the head first.
    ASSERT_EQ(list.fFreqNums.size(), size_t(list.Count()));
    // The order holds indexes into the list, not frequencies, so its first element is compared
    // with the position of "go".
    EXPECT_EQ(list.fFreqNums.front(), go);

    // Both exports draw on the attached forms, so a folded head yields nothing from either.
    const QStringList lemmaLines = list.LemmaListFromThisList();
    QStringList formLines;
    list.AddJoinedWordDataToStringlist(go, formLines);
    if (row.formsKept > 0) {
        // A head gives one line with its forms separated by commas. "zebra" has no forms and so
        // gets no line.
        EXPECT_EQ(lemmaLines, QStringList{QStringLiteral("go -> goes,went")});
        // The bare words as every list gives them, then each form with its affixes.
        EXPECT_EQ(formLines, (QStringList{QStringLiteral("goes"), QStringLiteral("went"),
                                          QStringLiteral("goes"), QStringLiteral("went")}));
    } else {
        EXPECT_TRUE(lemmaLines.isEmpty());
        EXPECT_TRUE(formLines.isEmpty());
    }
}

// With 10 to start from, the head reaches 10 + 3 + 2 = 15, held apart in the first row and folded
// in the second. In the third, kMax - 1 + 5 would not fit in 32 bits, so the result stops at kMax.
INSTANTIATE_TEST_SUITE_P(Cases, VocablerFold,
                         ::testing::Values(FoldRow{"Joined", false, 10, 10, 15, 2},
                                           FoldRow{"Folded", true, 10, 15, 15, 0},
                                           FoldRow{"FoldedToTheLargestCount", true, kMax - 1, kMax,
                                                   kMax, 0}),
                         [](const auto &row) { return std::string(row.param.name); });

// The list is never sorted here, so CheckLemmas meets both an empty list and an empty frequency
// order, with a variant in the store that matches nothing.
TEST_F(VocablerLemmas, AnEmptyListFoldsToNothing)
{
    TLXVocabler list(nullptr);
    TLemMatchStopRelHolder store;
    store.SetLemmaVariants({{QStringLiteral("go"), QStringLiteral("went")}});
    list.CheckLemmas(store, 3, false, true);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_TRUE(list.fFreqNums.empty());
    EXPECT_TRUE(list.LemmaListFromThisList().isEmpty());
}

TEST_F(VocablerLemmas, LemmaLinesCarryTheAffixesOfHeadsAndForms)
{
    TLXVocabler list(nullptr);
    fill(list, {{"cat", 4, "(", ""}, {"cats", 2, "", "'s"}, {"dog", 1}});
    // The head's index comes first, then the form's, so "cats" goes under "cat".
    ASSERT_TRUE(list.Join(0, 1, uNotUndoable));
    // Packing closes the gap left by the joined entry, so index 1 below is "dog".
    list.Pack();
    EXPECT_EQ(list.LemmaListFromThisList(), QStringList{QStringLiteral("(cat -> cats's")});
    QStringList lines;
    list.AddJoinedWordDataToStringlist(0, lines);
    // The form is given twice: first bare, then with its affixes, here the suffix 's.
    EXPECT_EQ(lines, (QStringList{QStringLiteral("cats"), QStringLiteral("cats's")}));
    lines.clear();
    // Neither an entry without forms (1) nor an index past the end (7) may add a line.
    list.AddJoinedWordDataToStringlist(1, lines);
    list.AddJoinedWordDataToStringlist(7, lines);
    EXPECT_TRUE(lines.isEmpty());
}

// ---------------------------------------------------------------------------------------------
// Equal strings and their merge.

struct EqualRow
{
    const char *name;
    std::vector<Word> words;
    bool caseSensitive;
    int deletedBefore; // an entry marked deleted first (-1: none)
    // Expected pairs as list indexes, the less frequent entry first, in the order the search
    // reports them.
    std::vector<std::pair<int, int>> pairs;
    // Expected result of merging each pair, in the same order as the pairs.
    std::vector<bool> merged;
    // Frequencies by list index. The entry that gives way keeps its old number: 5 and 9 become 5
    // and 14, not 0 and 14.
    std::vector<std::int32_t> freqsAfter;
    // Merging only marks the less frequent entry as deleted. It stays in the list, so the indexes
    // held by later pairs remain valid.
    std::vector<bool> deletedAfter;
};

class VocablerEqualStrings : public VocablerLemmas, public ::testing::WithParamInterface<EqualRow>
{
};

TEST_P(VocablerEqualStrings, PairsAreFoundAndMergedOnce)
{
    const EqualRow &row = GetParam();
    // Case handling is settled before the list is built, so every later step sees the row's
    // choice.
    setCaseSensitive(row.caseSensitive);
    TLXVocabler list(nullptr);
    fill(list, row.words);
    if (row.deletedBefore >= 0)
        list.SetDeleted(row.deletedBefore, true);
    // Cleared after the optional deletion, so that the modification bit tested at the end can come
    // only from the search and the merges.
    list.ClearModifications();

    const std::vector<TLXVocabler::TEqualWordsPair> pairs = list.CheckForEqualStrings();
    // The sizes must agree before the loop, which uses one index for both vectors.
    ASSERT_EQ(pairs.size(), row.pairs.size());
    for (size_t k = 0; k < pairs.size(); ++k) {
        EXPECT_EQ(pairs[k].less_frequent, row.pairs[k].first) << k;
        EXPECT_EQ(pairs[k].other, row.pairs[k].second) << k;
        // A pair also carries the two words themselves. They are checked against the entries at
        // the expected indexes, so words and indexes cannot be swapped unnoticed.
        EXPECT_EQ(pairs[k].less_frequent_word, list.At(row.pairs[k].first)->data.word);
        EXPECT_EQ(pairs[k].other_word, list.At(row.pairs[k].second)->data.word);
    }
    // The pairs are merged in the order found, which matters when they share an entry: in the
    // chain row, entry 1 goes into entry 0 first, and its second pair is then refused.
    for (size_t k = 0; k < pairs.size(); ++k)
        EXPECT_EQ(list.MergeEqualWords(pairs[k]), bool(row.merged[k])) << k;
    for (int i = 0; i < list.Count(); ++i) {
        EXPECT_EQ(list.At(i)->data.freq, row.freqsAfter[size_t(i)]) << i;
        EXPECT_EQ(list.At(i)->data.n_texts, 1) << i;
        EXPECT_EQ(list.GetDeleted(i), bool(row.deletedAfter[size_t(i)])) << i;
    }
    // Bit 16 must be set exactly when there were pairs. In every row with pairs at least one merge
    // succeeds.
    EXPECT_EQ((list.Modifications() & 16) != 0, !pairs.empty());
}

// The frequency moves to the more frequent entry, whichever comes first in the list: 5 and 9 give
// 14 at index 1, while 3 and 2 give 5 at index 0. On a tie the earlier entry gives way, so 4 and 4
// give 8 at index 1; "rome" shows that an equal count alone makes no pair.
INSTANTIATE_TEST_SUITE_P(
    Cases, VocablerEqualStrings,
    ::testing::Values(
        EqualRow{"CaseIgnored",
                 {{"Paris", 5}, {"paris", 9}},
                 false,
                 -1,
                 {{0, 1}},
                 {true},
                 {5, 14},
                 {true, false}},
        EqualRow{"NonAsciiCaseIgnored",
                 {{"\u00c4rger", 3}, {"\u00e4rger", 2}},
                 false,
                 -1,
                 {{1, 0}},
                 {true},
                 {5, 2},
                 {false, true}},
        EqualRow{
            "CaseKept", {{"Paris", 5}, {"paris", 9}}, true, -1, {}, {}, {5, 9}, {false, false}},
        EqualRow{"EqualCountsTheEarlierGoes",
                 {{"Paris", 4}, {"paris", 4}, {"rome", 4}},
                 false,
                 -1,
                 {{0, 1}},
                 {true},
                 {4, 8, 4},
                 {true, false, false}},
        // The second pair's less frequent entry went with the first: merged once only.
        EqualRow{"AChainCountsEachOnce",
                 {{"Paris", 9}, {"paris", 5}, {"PARIS", 20}},
                 false,
                 -1,
                 {{1, 0}, {1, 2}},
                 {true, false},
                 {14, 5, 20},
                 {false, true, false}},
        EqualRow{"ADeletedEntryIsNoPartner",
                 {{"Paris", 5}, {"paris", 9}},
                 false,
                 0,
                 {},
                 {},
                 {5, 9},
                 {true, false}},
        EqualRow{"TheSumStopsAtTheLargestCount",
                 {{"Paris", kMax - 2}, {"paris", 9}},
                 false,
                 -1,
                 {{1, 0}},
                 {true},
                 {kMax, 9},
                 {false, true}},
        EqualRow{"OneEntry", {{"Paris", 5}}, false, -1, {}, {}, {5}, {false}},
        EqualRow{"NoEntries", {}, false, -1, {}, {}, {}, {}}),
    [](const auto &row) { return std::string(row.param.name); });

// The three pairs are an entry paired with itself, an index past the end of a two-entry list, and
// a negative index. Each must be refused without touching a frequency or the modification flags.
TEST_F(VocablerLemmas, AMergeOfAPairThatNoLongerFitsChangesNothing)
{
    TLXVocabler list(nullptr);
    fill(list, {{"Paris", 5}, {"paris", 9}});
    list.ClearModifications();
    for (const TLXVocabler::TEqualWordsPair &pair :
         {TLXVocabler::TEqualWordsPair{0, 0, {}, {}}, TLXVocabler::TEqualWordsPair{0, 5, {}, {}},
          TLXVocabler::TEqualWordsPair{-1, 1, {}, {}}})
        EXPECT_FALSE(list.MergeEqualWords(pair));
    EXPECT_EQ(list.At(0)->data.freq, 5);
    EXPECT_EQ(list.At(1)->data.freq, 9);
    EXPECT_EQ(list.Modifications(), 0);
}

// ---------------------------------------------------------------------------------------------
// The stop-list tally.

TEST_F(VocablerLemmas, TheStopListTallyAddsFrequenciesByLengthWithAffixes)
{
    TLXVocabler list(nullptr);
    // Longer than the highest length the tally has a slot for.
    const QByteArray longWord(60, 'a');
    // The prefix on "it" makes it count as three characters, and "cat" is the one word not on the
    // stop list, so it must survive and add nothing to the tally.
    fill(list, {{"the", 9},
                {"and", 4},
                {"it", 2, "(", ""},
                {"of", 2},
                {"x", 0},
                {longWord.constData(), 3},
                {"cat", 7}});
    TLemMatchStopRelHolder store;
    store.SetWords(lmsrStop,
                   {QStringLiteral("the"), QStringLiteral("and"), QStringLiteral("it"),
                    QStringLiteral("of"), QStringLiteral("x"), QString::fromLatin1(longWord)});
    list.CheckStops(store, false);
    EXPECT_EQ(wordsOf(list), QStringList{QStringLiteral("cat")});
    // Slots 0 to 50 are indexed by word length. The last one also takes longer words, which is why
    // the 60-letter word appears there.
    std::array<int, 51> expected{};
    expected[3] = 9 + 4 + 2; // "the", "and", "(it"
    expected[2] = 2;
    expected[1] = 1; // a word never met counts once, as among the tokens
    expected[50] = 3;
    EXPECT_EQ(list.stop_listed_by_length, expected);
    // Types count each stopped word once, whatever its frequency; tokens add up to 9 + 4 + 2 + 2 +
    // 1 + 3 = 21.
    EXPECT_EQ(list.stop_listed_types, 6);
    EXPECT_EQ(list.stop_listed_tokens, 9 + 4 + 2 + 2 + 1 + 3);
}

// ---------------------------------------------------------------------------------------------
// Lemmas through an index.

class VocablerLemmasIndex : public VocablerLemmas
{
protected:
    // Writes four small texts and builds an index from the first three. The fourth is left out so
    // that a count taken from the index differs from one taken from the word list.
    void SetUp() override
    {
        VocablerLemmas::SetUp();
        GetVocablerSettings(&vocab);
        // The limits are set as low as they go, because most words in these texts occur once, in a
        // single text, and must still reach the lists.
        vocab.min_word_length = 1;
        vocab.max_word_length = 50;
        vocab.min_freq = 1;
        vocab.min_texts = 1;
        vocab.case_sensitive = 0;
        SetUseUserFilter(0, false);
        SetTextSettings(settings);
        SetVocablerSettings(vocab);
        tags.LoadCurrentTextMarkers();
        const char *const bodies[] = {"go home now", "he goes home", "she went away went", "go on"};
        for (int t = 0; t < 4; ++t) {
            const QString name = home.file(QStringLiteral("t%1.txt").arg(t));
            // The file object ends with each pass of the loop, which closes the file and writes it
            // out before any run reads it.
            QFile f(name);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(bodies[t]);
            texts << name;
        }
        indexName = home.file(QStringLiteral("small.tokens"));
        // This holder lives only until the end of SetUp, so the index is released before a test
        // copies or opens it. Mode 0 is passed here, where no index exists yet; tests that open
        // the finished one pass 2.
        auto indexed = newHolder();
        indexed->StartAnIndexHandler(indexName, 0);
        ASSERT_TRUE(indexed->IndexHandler()->LoadedTheFiles());
        ASSERT_TRUE(run(*indexed, texts.mid(0, 3), lxlist::IndexWordList));
    }

    std::unique_ptr<T_WholeVocablerHolder> newHolder()
    {
        // Every holder gets a plain pointer to the fixture's tag handler, so a holder must not
        // outlive the fixture. The tests keep theirs local.
        return std::make_unique<T_WholeVocablerHolder>(nullptr, nullptr, &tags, nullptr);
    }

    // A file that cannot be added is recorded as a failure but does not stop the run; the caller
    // checks the returned result.
    bool run(T_WholeVocablerHolder &holder, const QStringList &names, TLantrovexList kind)
    {
        TLXFileDetails chosen(false, 0);
        for (const QString &t : names)
            EXPECT_TRUE(chosen.ToolAddAFile(t));
        std::int32_t caller = -1;
        return holder.MakeVocabler(chosen, TBatchMode::bm_none, kind, caller);
    }

    // Joins each form under its head in the list; both must be words of it.
    static void join(TLXVocabler &list, const char *head, std::initializer_list<const char *> forms)
    {
        // Both positions are looked up again for each form, because packing after the previous
        // join may have moved them. A failed ASSERT leaves only this helper, and the calling test
        // carries on.
        for (const char *form : forms) {
            const int h = list.Find_WordStr(QString::fromUtf8(head), false);
            const int f = list.Find_WordStr(QString::fromUtf8(form), false);
            ASSERT_TRUE(h >= 0 && f >= 0) << head << " " << form;
            ASSERT_TRUE(list.Join(h, f, uNotUndoable));
            list.Pack();
        }
    }

    // A missing word gives -1, which no real count can equal, so it cannot pass for a word found
    // in no text.
    static std::int32_t textsOf(const TLXVocabler &list, const char *word)
    {
        const int i = list.Find_WordStr(QString::fromUtf8(word), false);
        return i >= 0 ? list.At(i)->data.n_texts : -1;
    }

    TTextsett_rec32 settings = lxsettings::DefaultTextSettings();
    TVocabler_settings_rec vocab{};
    TTextTagHandler tags{1033, 1252};
    QStringList texts;
    QString indexName;
};

// The word list of four texts, three of them in the index: a lemma's texts are the distinct
// texts the index holds its head and forms in; the holder's own statistics stay.
TEST_F(VocablerLemmasIndex, ALemmaCountsTheDistinctTextsOfItsWords)
{
    auto holder = newHolder();
    ASSERT_TRUE(run(*holder, texts, lxlist::WordList));
    TLXVocabler &list = *holder->MainListOfKind(lxlist::WordList);
    join(list, "GO", {"GOES", "WENT"});
    join(list, "HE", {"SHE"});
    // These words are unrelated on purpose. "on" occurs only in the fourth text, outside the
    // index, so its count can come from "away" alone.
    join(list, "ON", {"AWAY"});
    ASSERT_EQ(textsOf(list, "GO"), 2); // the word list's own count: texts 1 and 4
    // Taken before the check, to show that opening the index adds no rows to this holder's
    // statistics.
    const int statsRows = holder->StatsList()->Count();
    // Cleared first, so that finding it set afterwards proves the check set it.
    list.StoredListInfo().Set(lxstored::HasDispersion, false);

    ASSERT_TRUE(holder->CheckLemmasForConsistency(indexName));
    // "go" in text 4 does not count, since the index lacks that text; otherwise GO would reach 4.
    // "went" twice in one text adds that text once.
    const struct
    {
        const char *head;
        std::int32_t texts;
    } expected[] = {
        {"GO", 3},   // "go" in text 1, "goes" in 2, "went" twice in 3
        {"HE", 2},   // texts 2 and 3
        {"ON", 1},   // only its form "away" is in the index
        {"HOME", 2}, // no forms: the word list's own count stays
        {"NOW", 1},
    };
    for (const auto &e : expected)
        EXPECT_EQ(textsOf(list, e.head), e.texts) << e.head;
    EXPECT_TRUE(list.StoredListInfo().Has(lxstored::HasDispersion));
    EXPECT_EQ(holder->StatsList()->Count(), statsRows);
    // The index is opened only for the length of the check, and the holder must come out without a
    // handler and with the same main list.
    EXPECT_FALSE(holder->HasIndexHandler());
    EXPECT_EQ(holder->EldestSister(), &list);
}

TEST_F(VocablerLemmasIndex, AMissingOrDamagedIndexChangesNothing)
{
    const QString damaged = home.file(QStringLiteral("damaged.tokens"));
    // All four files of the index are copied, so the shortened tokens file is the only thing wrong
    // with the copy.
    for (const char *ext : {"tokens", "types", "stats", "markup"})
        ASSERT_TRUE(QFile::copy(home.file(QStringLiteral("small.") + QLatin1String(ext)),
                                home.file(QStringLiteral("damaged.") + QLatin1String(ext))));
    {
        // The block closes the file before a holder tries to open the damaged index.
        QFile f(damaged);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.resize(f.size() / 2));
    }
    const QString typesOnly = home.file(QStringLiteral("lonely.types"));
    ASSERT_TRUE(QFile::copy(home.file(QStringLiteral("small.types")), typesOnly));

    // The cases are a name with no file, a tokens file cut in half, a types file without its
    // companions, and an empty name.
    for (const QString &name :
         {home.file(QStringLiteral("none.tokens")), damaged, typesOnly, QString()}) {
        // A new holder and list for each name keep one failed attempt from affecting the next.
        auto holder = newHolder();
        ASSERT_TRUE(run(*holder, texts, lxlist::WordList));
        TLXVocabler &list = *holder->MainListOfKind(lxlist::WordList);
        join(list, "GO", {"GOES", "WENT"});
        list.StoredListInfo().Set(lxstored::HasDispersion, false);
        EXPECT_FALSE(holder->CheckLemmasForConsistency(name)) << name.toStdString();
        // 2 is the word list's own count for "GO"; a partly applied check would have altered it.
        EXPECT_EQ(textsOf(list, "GO"), 2) << name.toStdString();
        EXPECT_FALSE(list.StoredListInfo().Has(lxstored::HasDispersion));
        EXPECT_FALSE(holder->HasIndexHandler());
    }
}

TEST_F(VocablerLemmasIndex, AnEmptyListOrAHolderWithItsOwnIndexIsLeftAlone)
{
    auto empty = newHolder();
    // With no entries there is nothing to count, which is reported as success.
    EXPECT_TRUE(empty->CheckLemmasForConsistency(indexName));
    EXPECT_EQ(empty->MainListOfKind(lxlist::WordList)->Count(), 0);

    auto withIndex = newHolder();
    ASSERT_TRUE(run(*withIndex, texts, lxlist::WordList));
    TLXVocabler &list = *withIndex->MainListOfKind(lxlist::WordList);
    join(list, "GO", {"GOES", "WENT"});
    // The handler is started after the run, so the holder already has an index of its own when the
    // check is asked for. The check then refuses, even though the name is that of a sound index.
    withIndex->StartAnIndexHandler(indexName, 2);
    EXPECT_FALSE(withIndex->CheckLemmasForConsistency(indexName));
    EXPECT_EQ(textsOf(list, "GO"), 2);
}

// A word-list run with a stop list: the statistics' word counts by length lose every token of
// the stop-listed words, not one per word.
TEST_F(VocablerLemmasIndex, TheStatisticsLoseTheStopListedTokensByLength)
{
    // The counts lie one after another as 32-bit integers, so the count for length k is read 4 * k
    // bytes past the start.
    const auto lengths = [](const T_WholeVocablerHolder &h) {
        std::array<std::int32_t, 6> out{};
        for (int k = 0; k < 6; ++k)
            out[size_t(k)] = h.StatsList()->Overall_stats.Int(lxstats::Lengths + 4 * k);
        return out;
    };
    // A run without a stop list gives the baseline from which the expected losses are subtracted.
    auto plain = newHolder();
    ASSERT_TRUE(run(*plain, texts, lxlist::WordList));
    const std::array<std::int32_t, 6> before = lengths(*plain);
    EXPECT_EQ(before[2], 4); // go, he, go, on
    EXPECT_EQ(before[4], 6); // home, goes, home, went, away, went

    const QString stops = home.file(QStringLiteral("stops.txt"));
    {
        QFile f(stops);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("GO\nWENT\n");
    }
    // Both the file name and the in-use mark are set before the run that should apply the stop
    // list.
    SetLemmaMatchStopRelFilename(current_tool_var, lmsrStop, stops);
    TLMSRLoadedRec inUse{};
    inUse.in_use = 1;
    SetLemmaMatchStopRelLoaded(current_tool_var, lmsrStop, inUse);
    auto stopped = newHolder();
    ASSERT_TRUE(run(*stopped, texts, lxlist::WordList));
    // Reset straight after the run, since the setting is global and would otherwise reach later
    // runs.
    SetLemmaMatchStopRelLoaded(current_tool_var, lmsrStop, TLMSRLoadedRec{});
    std::array<std::int32_t, 6> expected = before;
    // "go" occurs once each in texts 1 and 4, so length 2 falls from 4 to 2. "went" occurs twice
    // in text 3, so length 4 falls from 6 to 4. Together these are the 4 stop tokens checked
    // below.
    expected[2] -= 2;
    expected[4] -= 2;
    EXPECT_EQ(lengths(*stopped), expected);
    EXPECT_EQ(stopped->StatsList()->Overall_stats.Int(lxstats::StopTokens), 4);
}

// Saving an index whose word list holds lemmas hands them to the index, which keeps every word.
TEST_F(VocablerLemmasIndex, SavingAnIndexWithLemmasKeepsEveryWord)
{
    auto holder = newHolder();
    holder->StartAnIndexHandler(indexName, 2);
    ASSERT_TRUE(holder->IndexHandler()->LoadedTheFiles());
    TLXVocabler &words = *holder->MainListOfKind(lxlist::IndexWordList);
    // The list is replaced by a chosen one that lacks most of the index's words and holds one the
    // texts never contain.
    words.Clear();
    fill(words, {{"GO", 1}, {"GOES", 1}, {"WENT", 2}, {"NOSUCHWORD", 1}});
    join(words, "GO", {"GOES", "WENT", "NOSUCHWORD"});
    // No run was made with this holder, so its list type has to be set by hand before saving.
    holder->SetListType(lxlist::IndexWordList);
    // Noted before saving, to be compared with the total in the reopened index.
    const std::int32_t tokens = holder->IndexHandler()->TotalTokensInIndex();
    ASSERT_TRUE(holder->SaveToFile(home.file(QStringLiteral("small.lst")), 0, 0, 0));
    // The first holder is destroyed before the same index is opened again, so the checks read what
    // was saved and not what it still held in memory.
    holder.reset();

    auto opened = newHolder();
    opened->StartAnIndexHandler(indexName, 2);
    ASSERT_TRUE(opened->IndexHandler()->LoadedTheFiles());
    const TIndexHandler &h = *opened->IndexHandler();
    EXPECT_EQ(h.TotalTokensInIndex(), tokens);
    // "GOES" and "WENT" were joined under "GO", and "HOME" was not in the replaced list at all,
    // yet the index must still know each of them.
    for (const char *w : {"GO", "GOES", "WENT", "HOME"})
        EXPECT_GE(h.WordNumberFromWord(QString::fromUtf8(w)), 0) << w;
    // A joined form that the index never held must not be added to it by the save.
    EXPECT_EQ(h.WordNumberFromWord(QStringLiteral("NOSUCHWORD")), -1);
}

} // namespace vocabler_lemmas_test
