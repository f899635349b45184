// The word list's sort column kinds checked against a plain stable sort with the same rules,
// on generated entries full of ties; the frequency order; look-up after sorting.

#include "lexis/vocabler_base.h"
#include "platform/system/globals.h"

#include <QStringList>

#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <tuple>
#include <unicode/ucol.h>
#include <vector>

namespace {

// The reference comparison of words: ICU's own collator for American English.
class ReferenceCollator
{
public:
    // The collator is opened here and closed in the destructor, so each object owns exactly one
    // handle. Hand the object on by reference, as `referenceCompare` does; a copy would close the
    // same handle twice.
    ReferenceCollator()
    {
        UErrorCode status = U_ZERO_ERROR;
        m_c = ucol_open("en_US", &status);
    }
    ~ReferenceCollator() { ucol_close(m_c); }
    int operator()(const QString &a, const QString &b) const
    {
        // QString stores UTF-16, which is what ICU reads, so the text needs only a cast. The
        // lengths are passed explicitly, so ICU does not look for a terminator.
        const UCollationResult r =
            ucol_strcoll(m_c, reinterpret_cast<const UChar *>(a.utf16()), int32_t(a.size()),
                         reinterpret_cast<const UChar *>(b.utf16()), int32_t(b.size()));
        return r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0);
    }

private:
    UCollator *m_c = nullptr;
};

// A three-way result built from `<` alone, so it serves bools, integers, sizes and floats alike.
// For bools, false comes before true.
template <typename T> int cmp(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Takes its own copy, so the caller's word stays as it was. It reverses UTF-16 units, which keeps
// "é" whole because the generated words hold it as one unit.
QString reversedText(QString s)
{
    std::reverse(s.begin(), s.end());
    return s;
}

int wordsIn(const QString &s)
{
    // Empty parts are skipped, so leading, trailing or doubled spaces add nothing: " a  b" counts
    // 2 and a word of spaces only counts 0.
    return int(s.split(u' ', Qt::SkipEmptyParts).size());
}

// Gives the ascending result for one sort column kind, with 0 for a tie. Direction is left to the
// caller, which reads the sign the other way for a descending level.
int referenceCompare(int kind, const TVocablerEntry &a, const TVocablerEntry &b, bool affixes,
                     const ReferenceCollator &coll)
{
    const TVocabler_entry_rec &x = a.data;
    const TVocabler_entry_rec &y = b.data;
    switch (kind) {
    case 0: {
        int c = coll(x.word, y.word);
        // Affixes only break ties between words that collate as equal, the prefix before the
        // suffix. With `affixes` false, "un" + "done" and "re" + "done" are a tie.
        if (c == 0 && affixes)
            c = coll(x.prefix, y.prefix);
        if (c == 0 && affixes)
            c = coll(x.suffix, y.suffix);
        return c;
    }
    case 1:
        // The emptiness test guards the index into the word. An ascending sort puts words without
        // a leading capital first, because false is less than true.
        return cmp(!x.word.isEmpty() && x.word[0].isUpper(),
                   !y.word.isEmpty() && y.word[0].isUpper());
    case 2:
        return coll(reversedText(x.word), reversedText(y.word));
    case 3:
        // The length covers prefix, word and suffix together, whatever `affixes` says: "un" + "ab"
        // + "s" counts 5.
        return cmp((x.prefix + x.word + x.suffix).size(), (y.prefix + y.word + y.suffix).size());
    case 4:
        return coll(x.prefix, y.prefix);
    case 5:
        return coll(x.suffix, y.suffix);
    case 6:
        return cmp(x.n_texts, y.n_texts);
    case 7:
        return cmp(x.dispersion, y.dispersion);
    case 8:
        return Compare2Strings(a.GetCategory(), b.GetCategory());
    case 9:
        return cmp(a.JoinCount(), b.JoinCount());
    case 11:
        return cmp(x.freq, y.freq);
    case 13:
        return cmp(wordsIn(x.word), wordsIn(y.word));
    default:
        // This records a failure without leaving the function, so a value must still be returned.
        // Calling the entries equal lets the sort run to its end. Kinds 10 and 12 land here, so a
        // table row that uses one needs a case above first.
        ADD_FAILURE() << "no reference for kind " << kind;
        return 0;
    }
}

// Entries with few distinct values, so that every level meets ties.
void generate(TLXVocabler &list, int n, unsigned seed)
{
    // The standard fixes this engine's sequence, and plain `%` is used instead of a library
    // distribution, so a seed draws the same numbers on every platform and a failing list can be
    // made again.
    std::mt19937 rng(seed);
    auto pick = [&rng](const QStringList &from) {
        return from.at(int(rng() % unsigned(from.size())));
    };
    const QStringList pieces = {QStringLiteral("a"),      QStringLiteral("A"), QStringLiteral("b"),
                                QStringLiteral("\u00e9"), QStringLiteral("e"), QStringLiteral("ab"),
                                QStringLiteral("Ba"),     QStringLiteral("'"), QStringLiteral(" ")};
    // Repeated empty strings weight the draw: three prefixes in five and two suffixes in four are
    // empty.
    const QStringList prefixes = {{}, {}, {}, QStringLiteral("un"), QStringLiteral("Un")};
    const QStringList suffixes = {{}, {}, QStringLiteral("s"), QStringLiteral("'s")};
    const QStringList categories = {
        {}, QStringLiteral("x"), QStringLiteral("X"), QStringLiteral("y")};
    const float dispersions[] = {0.0f, 0.25f, 0.5f};
    // Makes an eighth more entries than asked: 13 for 12, 450 for 400. The joins and `Pack` below
    // take some out again, so the tests go by `list.Count()` and not by `n`.
    for (int i = 0; i < n + n / 8; ++i) {
        TVocabler_entry_rec rec;
        const int parts = 1 + int(rng() % 3);
        for (int p = 0; p < parts; ++p)
            rec.word += pick(pieces);
        rec.prefix = pick(prefixes);
        rec.suffix = pick(suffixes);
        rec.freq = 1 + int(rng() % 5);
        rec.n_texts = int(rng() % 4);
        rec.dispersion = dispersions[rng() % 3];
        const int at = list.AddEntry(rec);
        const QString category = pick(categories);
        if (!category.isEmpty())
            list.Get(at)->SetCategoryString(category);
    }
    // Some entries take one or two forms.
    for (int i = 0; i + 2 < list.Count(); i += 9) {
        // Steps of 9 with at most two forms keep the groups apart, so no entry is joined twice.
        // The loop bound keeps `i + 2` inside the list. A failed assertion leaves only this
        // function, and the calling test goes on.
        ASSERT_TRUE(list.Join(i, i + 1, uNotUndoable));
        if (rng() % 2) {
            ASSERT_TRUE(list.Join(i, i + 2, uNotUndoable));
        }
    }
    // Packing waits until all joins are done, because removing entries earlier would shift the
    // positions that the loop uses.
    list.Pack();
}

struct Level
{
    // One column can stand for different kinds, depending on the level and the list's mode. In the
    // "Capitals" row, column 1 gives kind 1 at level 0 and kind 0 at level 1.
    int column;
    bool ascending;
    int kind; // the sort column kind the column must give at this level
};

struct SortRow
{
    // Also becomes the last part of the test's name, so GoogleTest needs it to be unique and made
    // of letters, digits and underscores.
    const char *name;
    // Decides what column 1 means at the first level. In the table, 0 gives kind 0, 1 gives 2, 3
    // gives 1, 4 gives 4 and 5 gives 5, while 2 gives 3, or 13 when `multi_word` is set.
    std::uint8_t word_sort_mode;
    bool multi_word;
    bool affixes;
    std::vector<Level> levels;
};

class VocablerSortOracle : public ::testing::TestWithParam<SortRow>
{
};

TEST_P(VocablerSortOracle, AgreesWithAStableSort)
{
    const SortRow &row = GetParam();
    const ReferenceCollator coll;
    for (const int n : {12, 400}) {
        TLXVocabler list(nullptr);
        // 1033 is the Windows identifier for American English, so the list follows the same
        // language as `ReferenceCollator`. Change one and the other must follow.
        list.SetLCID(1033);
        generate(list, n, 7u + unsigned(n));
        // The mode and the multi-word flag are set before the levels, since the kind checked
        // through `SortSystem` depends on them.
        list.word_sort_mode = row.word_sort_mode;
        list.multi_word_unit_list = row.multi_word;
        list.StoredListInfo().Set(lxstored::HasAffixes, row.affixes);
        list.SetSortSettingsToDefault(true);
        for (size_t l = 0; l < row.levels.size(); ++l) {
            ASSERT_TRUE(list.Set1Sort(int(l), row.levels[l].column, false));
            list.SetSortAscending(int(l), row.levels[l].ascending);
            EXPECT_EQ(list.SortSystem(int(l)), row.levels[l].kind) << "level " << l;
        }
        // Takes the index of the last level in use, not a count: one level gives 0, three give 2.
        list.SetSortLevelsAvailable(int(row.levels.size()) - 1);

        // The pointers are collected in the order before sorting. That gives `stable_sort` the
        // same starting order as the list, and lets the final check compare entries by identity,
        // so two swapped entries with equal words are still noticed.
        std::vector<const TVocablerEntry *> expected;
        for (int i = 0; i < list.Count(); ++i)
            expected.push_back(list.At(i));
        std::stable_sort(expected.begin(), expected.end(),
                         [&](const TVocablerEntry *a, const TVocablerEntry *b) {
                             for (const Level &level : row.levels) {
                                 const int c =
                                     referenceCompare(level.kind, *a, *b, row.affixes, coll);
                                 // The first level that differs decides. Descending flips the test
                                 // for each pair instead of reversing the finished order, so ties
                                 // keep their original order. With frequencies 3, 5, 3 the result
                                 // is 5, then the two 3s as they stood.
                                 if (c != 0)
                                     return level.ascending ? c < 0 : c > 0;
                             }
                             return false;
                         });

        list.DoASort(-1, 0, list.Count() - 1);
        // Must stop the test on a mismatch, because the loop below indexes `expected` by the
        // list's count.
        ASSERT_EQ(list.Count(), int(expected.size()));
        for (int i = 0; i < list.Count(); ++i) {
            ASSERT_EQ(list.At(i), expected[size_t(i)])
                << "n " << n << ", place " << i << ": " << list.At(i)->data.word.toStdString()
                << " instead of " << expected[size_t(i)]->data.word.toStdString();
        }
    }
}

// In the "Set" and "Lemmas" rows the second level repeats the first in the other direction. It can
// never decide, as a tie at one is a tie at the other, so tied entries must keep their order.
const SortRow kSortRows[] = {
    {"AlphabeticalAscending", 0, false, false, {{1, true, 0}}},
    {"AlphabeticalDescending", 0, false, false, {{1, false, 0}}},
    {"AlphabeticalWithAffixes", 0, false, true, {{1, true, 0}}},
    {"Capitals", 3, false, false, {{1, true, 1}, {1, true, 0}}},
    {"Reverse", 1, false, false, {{1, true, 2}}},
    {"Length", 2, false, false, {{1, false, 3}, {1, true, 0}}},
    {"WordsInCluster", 2, true, false, {{1, true, 13}}},
    {"Prefix", 4, false, false, {{1, true, 4}}},
    {"Suffix", 5, false, false, {{1, false, 5}}},
    {"Texts", 0, false, false, {{4, false, 6}, {1, true, 0}}},
    {"TextsPercentColumn", 0, false, false, {{5, true, 6}}},
    {"Dispersion", 0, false, false, {{6, true, 7}}},
    {"Set", 0, false, false, {{8, true, 8}, {8, false, 8}}},
    {"Lemmas", 0, false, false, {{7, false, 9}, {7, true, 9}}},
    {"Frequency", 0, false, false, {{2, false, 11}}},
    {"FrequencyPercentColumn", 0, false, true, {{3, true, 11}}},
    {"FrequencyThenWordThenSet", 0, false, true, {{2, false, 11}, {2, true, 0}, {8, true, 8}}},
};

INSTANTIATE_TEST_SUITE_P(Kinds, VocablerSortOracle, ::testing::ValuesIn(kSortRows),
                         [](const auto &row) { return std::string(row.param.name); });

TEST(VocablerSort, WordsAreFoundInAnAlphabeticalList)
{
    TLXVocabler list(nullptr);
    list.SetLCID(1033);
    generate(list, 300, 3u);
    list.SetSortAlphAscending();
    list.DoASort(-1, 0, list.Count() - 1);
    for (int i = 0; i < list.Count(); ++i) {
        const QString word = list.At(i)->data.word;
        // Generated words repeat, so the position found may differ from `i`; only the word there
        // is compared.
        const int found = list.Find_WordStr(word, false);
        ASSERT_GE(found, 0) << word.toStdString();
        EXPECT_EQ(list.At(found)->data.word, word);
    }
    // No generated piece contains a "z", so this word cannot be in the list, and a miss must give
    // a negative position.
    EXPECT_LT(list.Find_WordStr(QStringLiteral("zzz"), false), 0);
}

TEST(VocablerSort, EqualWordsWithOtherPrefixesSortByPrefixOnlyWhenAffixesCompare)
{
    for (const bool affixes : {false, true}) {
        TLXVocabler list(nullptr);
        // Both entries have the same word and "un" is added first. Without affixes they tie and
        // "un" stays in front; with them "re" sorts before "un".
        list.AddEntry({1, 1, 0, QStringLiteral("done"), QStringLiteral("un"), {}});
        list.AddEntry({1, 1, 0, QStringLiteral("done"), QStringLiteral("re"), {}});
        list.StoredListInfo().Set(lxstored::HasAffixes, affixes);
        list.DoASort(-1, 0, 1);
        EXPECT_EQ(list.At(0)->data.prefix, affixes ? QStringLiteral("re") : QStringLiteral("un"));
    }
}

TEST(VocablerSort, FrequencyOrderPutsTheLaterOfEqualFrequenciesFirst)
{
    TLXVocabler list(nullptr);
    list.AddEntry({1, 5, 0, QStringLiteral("a"), {}, {}});
    list.AddEntry({1, 9, 0, QStringLiteral("b"), {}, {}});
    list.AddEntry({1, 3, 0, QStringLiteral("c"), {}, {}});
    list.AddEntry({1, 6, 0, QStringLiteral("d"), {}, {}});
    list.AddEntry({1, 9, 0, QStringLiteral("e"), {}, {}});
    ASSERT_TRUE(list.Join(2, 3, uNotUndoable)); // c takes d: 3 + 6 = 9
    list.Pack();
    list.DoAnyFreqSorting();
    // Holds list positions in frequency order. Packing removed d, leaving a=5, b=9, c=9, e=9 at
    // positions 0 to 3. The three nines come out latest first, as 3, 2, 1, and then a at 0.
    EXPECT_EQ(list.fFreqNums, (std::vector<std::int32_t>{3, 2, 1, 0}));

    list.SetGridAlternative(lxvoccol::FrequencyView);
    int row = 0;
    EXPECT_EQ(list.DrawgridDataRec(lxvoccol::Word, row, lxvoccol::FrequencyView).text,
              QStringLiteral("e"));
    // Passed in as a frequency row and changed by the call to the entry's list position: row 1 is
    // c, which stands at 2.
    std::int32_t r = 1;
    EXPECT_EQ(list.VocablerData(true, r).word, QStringLiteral("c"));
    EXPECT_EQ(r, 2);
    EXPECT_EQ(list.ConvertedToFrequency(0, lxvoccol::FrequencyView), 3);
    // A row at the end of the frequency order shows no entry.
    EXPECT_EQ(list.At(0)->EntryForRow(4), nullptr);
    // Four entries remain, so row 4 is one past the end. Reading it gives an empty text, and
    // writing to it must leave the Edited bit clear.
    EXPECT_TRUE(list.At(0)->GetAWordAsString(4, lxcolkind::Word).isEmpty());
    list.At(0)->SetAWordAsString(4, lxcolkind::Word, QStringLiteral("changed"));
    EXPECT_EQ(list.Modifications() & lxmod::bit(lxmod::Edited), 0);
}

// The direct one-level sort of a longer span has the list base's other effects: the current
// sort column, the clicked column's sort state and whether the whole list is in ascending word
// order.
TEST(VocablerSort, DirectSortHasTheListBasesEffects)
{
    struct Case
    {
        const char *name;
        int clicked; // -1: no clicked column
        int sortColumn;
        int from;
        bool ascending;
        // Expected to be 1 just for the cases that sort by word, ascending, from position 0.
        // Having no clicked column does not alter that.
        int wholeListAscending;
    };
    const Case cases[] = {
        {"word_whole_list", 1, 1, 0, true, 1},    {"word_part", 1, 1, 1, true, 0},
        {"word_descending", 1, 1, 0, false, 0},   {"frequency", 2, 2, 0, false, 0},
        {"no_clicked_column", -1, 1, 0, true, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::tuple<int, int, int>> effects;
        // 8 entries sort through the list base, 60 directly.
        for (const int n : {8, 60}) {
            TLXVocabler list(nullptr);
            list.SetLCID(1033);
            generate(list, n, 3u);
            list.SetSortSettingsToDefault(true);
            ASSERT_TRUE(list.Set1Sort(0, c.sortColumn, false));
            list.SetSortAscending(0, c.ascending);
            list.SetSortLevelsAvailable(0);
            // A starting value that no case clicks or sorts by, so a change made by the sort shows
            // up in the recorded effects.
            list.current_sort_column = 9;
            list.DoASort(c.clicked, c.from, list.Count() - 1);
            effects.emplace_back(list.current_sort_column, list.SortBlock().whole_list_ascending,
                                 int(list.GetColumnSortState(c.sortColumn)));
            EXPECT_EQ(list.SortBlock().whole_list_ascending, c.wholeListAscending) << n;
        }
        // Compares the effects of the short list with those of the long one, so the two ways of
        // sorting must agree even on values that no case spells out.
        EXPECT_EQ(effects[0], effects[1]);
    }
}

} // namespace

// Sort keys are made once per word and kept between lists: lists of the same words sorted in
// turn for locales whose orders differ (Swedish puts Å, Ä and Ö after Z) each take their own
// locale's order, however often the words came before.
TEST(VocablerSort, KeptSortKeysFollowEachListsLocale)
{
    const QStringList words = {
        QStringLiteral("zebra"),    QStringLiteral("\u00e4pple"), QStringLiteral("apple"),
        QStringLiteral("Apple"),    QStringLiteral("\u00f6l"),    QStringLiteral("ox"),
        QStringLiteral("\u00e5r"),  QStringLiteral("ar"),         QStringLiteral("az"),
        QStringLiteral("v\u00e5g"), QStringLiteral("wag"),        QStringLiteral("vag"),
        QStringLiteral("\u00c4ra"), QStringLiteral("era"),        QStringLiteral("\u00e9ra"),
        QStringLiteral("o"),        QStringLiteral("\u00d6"),     QStringLiteral("z"),
        QStringLiteral("zz"),       QStringLiteral("a"),          QStringLiteral("\u00e5")};
    // Alternating the locales means that from the second run on, every word was last sorted under
    // the other one. Swedish puts "äpple" after "zz", while English puts it between "Apple" and
    // "ar", so a key reused across locales would misplace it.
    const struct
    {
        std::int32_t lcid;
        const char *locale;
    } runs[] = {{1053, "sv_SE"}, {1033, "en_US"}, {1053, "sv_SE"}, {1033, "en_US"}};
    for (const auto &run : runs) {
        UErrorCode status = U_ZERO_ERROR;
        UCollator *reference = ucol_open(run.locale, &status);
        ASSERT_TRUE(U_SUCCESS(status)) << run.locale;
        QStringList expected = words;
        std::stable_sort(expected.begin(), expected.end(), [&](const QString &a, const QString &b) {
            return ucol_strcoll(reference, reinterpret_cast<const UChar *>(a.utf16()),
                                int32_t(a.size()), reinterpret_cast<const UChar *>(b.utf16()),
                                int32_t(b.size())) == UCOL_LESS;
        });
        ucol_close(reference);

        TLXVocabler list(nullptr);
        list.SetLCID(run.lcid);
        // Entries differ only in their word and are added in the order that `expected` started
        // from.
        for (const QString &w : words)
            list.AddEntry({1, 1, 0, w, {}, {}});
        list.SetSortAlphAscending();
        list.DoASort(-1, 0, list.Count() - 1);
        QStringList sorted;
        for (int i = 0; i < list.Count(); ++i)
            sorted << list.At(i)->data.word;
        EXPECT_EQ(sorted, expected) << run.locale;
    }
}
