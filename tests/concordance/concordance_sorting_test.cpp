/*
 * Checks the concordance's sort by building lists of lines and comparing the order it gives with
 * one worked out by simpler code. generate() fills a list with random lines, refKey() derives a
 * line's key straight from its record before the sort, and refCompare() orders two keys by the
 * rule for their kind. The parameterised test sorts in both directions for a given system; the
 * tests after it cover the mapping between columns and systems, a three-level sort, and long words
 * that are much alike. Sorting moves the lines, so where original places matter they travel in
 * merge_num.
 */
#include "concordance/concordance_list.h"
#include "concordance/concordance_word_lists.h"
#include "concordance/kwicker_filenamelist.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <numeric>
#include <random>

namespace {

// Several words differ only by case or accent, and "cat" stands at both 0 and 9, so ties are
// frequent. A search from the front finds "cat" at 0, which is the place its rank comes from.
const QStringList kWords = {QStringLiteral("cat"),    QStringLiteral("Cat"),
                            QStringLiteral("apple"),  QStringLiteral("\u00e9t\u00e9"),
                            QStringLiteral("ete"),    QStringLiteral("zebra"),
                            QStringLiteral("Apple"),  QStringLiteral("b"),
                            QStringLiteral("banana"), QStringLiteral("cat")};

// Supplies the ranks that the average-rank system (27) needs: a word's rank follows from its place
// in kWords, while the frequencies and text counts are plain zeros.
class RankedWords final : public TConcordanceWordLists
{
public:
    bool LoadSavedWordList(const QString &) override { return true; }
    int MainListCount() const override { return int(kWords.size()); }
    int FindWord(const QString &word) const override { return int(kWords.indexOf(word)); }
    double CorrectedFrequency(int) const override { return 0; }
    // Ranks run 1, 8, 15 and so on, so "apple" at index 2 has rank 15. refKey() repeats this
    // formula, so the two must change together.
    int Rank(int index) const override { return index * 7 + 1; }
    QString EntryWord(int i) const override { return kWords.value(i); }
    int EntryTexts(int) const override { return 0; }
    std::int64_t EntryFrequency(int) const override { return 0; }
    std::int64_t RunningWords() const override { return 0; }
    std::int64_t RecountRunningWords() override { return 0; }
};

// The list keeps the addresses of files and words once generate() has run, so a filled object must
// stay where it is; that is why generate() takes it by reference instead of returning it.
struct Generated
{
    TConcordanceList list{nullptr, 0};
    TKwickerFilenamelist files{nullptr, 0};
    RankedWords words;
    // The words of each line (by original index), for the reference keys.
    QList<QStringList> lineWords;
};

// Lines of 11 words each (the hit in the middle), with random attributes; some floats are NaN
// or infinite.
void generate(Generated &g, int n, unsigned seed)
{
    std::mt19937 rng(seed);
    // Gives a number from 0 to k - 1. The engine's sequence is fixed by its seed, so the same n
    // and seed build the same lines again.
    const auto pick = [&](int k) { return int(rng() % unsigned(k)); };
    g.list.fileNames = &g.files;
    g.list.referenceWordLists = &g.words;
    g.list.SetLCID(1033);
    // The names run backwards, c.txt, b.txt, a.txt, so that sorting by file name gives a different
    // order from sorting by file number.
    for (int f = 0; f < 3; ++f)
        g.files.Add(std::make_unique<TKwickerFilenameEntry>(
            &g.files, 1, QStringLiteral("/t/%1.txt").arg(QChar(u'c' - f)), 0.0, 22, 3, f));
    const double odd[] = {std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity()};
    for (int i = 0; i < n; ++i) {
        TKwickerEntryRec r;
        QStringList ws;
        QList<int> starts;
        QString text;
        for (int k = 0; k < 11; ++k) {
            ws << kWords[pick(int(kWords.size()))];
            if (k)
                text += u' ';
            starts << int(text.size());
            text += ws.last();
        }
        r.conc_line = text;
        // Word positions are stored relative to the hit, so words to its left have negative
        // starts. After five times "cat" the hit starts at 20, which gives word 0 the start -20
        // and the length 3.
        r.base.midpoint = std::int16_t(starts[5]);
        for (int k = 0; k < 11; ++k)
            r.base.fixed_sort_positions[k] = {std::int16_t(starts[k] - starts[5]),
                                              std::int16_t(ws[k].size()), 0, 0};
        // About half the lines get no context word, so system 11 also has to place lines whose key
        // is empty.
        if (pick(2)) {
            r.other_context_words.Add(r.base.fixed_sort_positions[pick(11)]);
        }
        r.base.filenum_1_based_original = 1 + pick(3);
        // Values are drawn from small ranges so that many lines tie. Apart from the odd values,
        // dates run from 0 to 6 in steps of 1.5.
        r.base.textfile_date = pick(10) == 0 ? odd[pick(3)] : pick(5) * 1.5;
        r.tagfile_tag_context = kWords[pick(int(kWords.size()))];
        r.base.tag_context_sort_Ptrpos = std::uint8_t(pick(4)); // may lie beyond the text
        r.base.tag_context_distance_from_SW = pick(5) - 2;
        r.base.percent_of_file = pick(10) == 0 ? float(odd[pick(3)]) : float(pick(50)) / 3;
        r.base.word_num = pick(20);
        r.base.byte_position = pick(1000);
        // Values of 0 to 3 make some totals zero, which the percentage systems must cope with.
        for (int v = 0; v < 15; ++v)
            r.base.extras.values[v] = pick(4);
        auto e = std::make_unique<TConcordanceEntry>(&g.list, nullptr, std::move(r));
        e->SetCategoryString(kWords[pick(3)]);
        g.list.Add(std::move(e));
        // Added in step with the list, so that a line's index before the sort also finds its
        // words.
        g.lineWords << ws;
    }
    g.list.HighlightRec.active = true;
    g.list.HighlightRec.colloc_w = QStringLiteral("cat");
}

// The plain key of a line for a system, by simple loops over its record.
struct RefKey
{
    int kind = 0; // 0 locale text, 1 text, 2 integer, 3 float
    QString s;
    qint64 i = 0;
    double f = 0;
};

// Valid only while the line still stands at its original index, because lineWords is not reordered
// by a sort. A system that no branch names keeps the integer key 0, so all its lines tie.
RefKey refKey(const Generated &g, const TConcordanceEntry &line, int lineIndex, int system)
{
    const TKwickerEntryRec &d = line.data();
    const QStringList &ws = g.lineWords[lineIndex];
    RefKey k;
    // Percentage of a value against the total five slots after it, or 0 when that total is zero.
    // System 24 asks for kind 3: values[8] = 1 against values[13] = 2 gives 50.
    const auto pct = [&](int kind) {
        const int size = d.base.extras.values[10 + kind];
        return size > 0 ? 100.0 * d.base.extras.values[5 + kind] / size : 0.0;
    };
    if (system <= 10) {
        k.s = ws[system];
    } else if (system == 11) {
        k.kind = 1;
        if (d.other_context_words.Count()) {
            // The stored start counts from the midpoint, so the midpoint is added back to cut the
            // word out of the whole line.
            const TSortInfoRec w = d.other_context_words.SortInfoRecordAt(0);
            k.s = d.conc_line.mid(d.base.midpoint + w.start_position, w.coll_length);
        }
    } else if (system == 12) {
        k.kind = 1;
        k.s = line.GetCategory();
    } else if (system == 13) {
        k.kind = 1;
        k.s = QStringLiteral("/t/%1.txt").arg(QChar(u'c' - (d.base.filenum_1_based_original - 1)));
    } else if (system == 15) {
        k.s = d.tagfile_tag_context.mid(
            std::min<int>(d.base.tag_context_sort_Ptrpos, int(d.tagfile_tag_context.size())));
    } else if (system == 29) {
        k.s = d.conc_line;
    } else if (system == 14 || system == 17) {
        k.kind = 3;
        k.f = system == 14 ? d.base.textfile_date : d.base.percent_of_file;
    } else if (system >= 20 && system <= 26 && system % 2 == 0) {
        k.kind = 3;
        k.f = pct((system - 20) / 2 + 1);
    } else {
        k.kind = 2;
        if (system == 16)
            k.i = d.base.tag_context_distance_from_SW;
        else if (system == 18)
            k.i = d.base.word_num;
        else if (system >= 19 && system <= 25)
            k.i = d.base.extras.values[(system - 19) / 2 + 1];
        else if (system == 30)
            k.i = d.base.byte_position;
        else if (system == 27) {
            // Mean rank of the words that do not begin with a capital, rounded to a whole number.
            // "cat" (1) and "zebra" (36) average 18.5, which nearbyint() takes to the even 18 in
            // the default rounding mode. If no word counts, the divisor is 1 and the key is 0.
            double sum = 0;
            for (const QString &w : ws)
                if (!w[0].isUpper())
                    sum += kWords.indexOf(w) * 7 + 1;
            int counted = 0;
            for (const QString &w : ws)
                counted += !w[0].isUpper();
            k.i = qint64(std::nearbyint(float(sum) / float(std::max(counted, 1))));
        } else if (system == 28) {
            for (const QString &w : ws)
                k.i += w.compare(QStringLiteral("cat"), Qt::CaseInsensitive) == 0;
        }
    }
    return k;
}

int refCompare(const TLocaleCollator &c, const RefKey &a, const RefKey &b)
{
    switch (a.kind) {
    case 0:
        return c.Compare(a.s, b.s);
    case 1:
        return Compare2Strings(a.s, b.s);
    case 2:
        return a.i < b.i ? -1 : a.i > b.i;
    default: {
        const bool na = std::isnan(a.f), nb = std::isnan(b.f);
        // NaN compares as neither less nor greater than a number, which would break the strict
        // ordering std::stable_sort requires. Here it goes below minus infinity, and two NaNs tie.
        if (na || nb)
            return int(nb) - int(na);
        return a.f < b.f ? -1 : a.f > b.f;
    }
    }
}

} // namespace

class ConcordanceSortSystems : public ::testing::TestWithParam<int>
{
};

// Each system sorts the lines into the order of its keys as a plain sort gives it, ascending
// and descending.
TEST_P(ConcordanceSortSystems, GiveTheOrderOfAPlainReferenceSort)
{
    const int system = GetParam();
    for (const bool ascending : {true, false}) {
        Generated g;
        // The seed differs for each system and direction but stays the same from run to run:
        // system 3 uses 94 ascending and 93 descending.
        generate(g, 300, unsigned(system * 31 + ascending));
        TLocaleCollator collator;
        collator.Configure(1033, true);
        QList<RefKey> keys;
        for (int i = 0; i < g.list.Count(); ++i)
            keys << refKey(g, *g.list.Line(i), i, system);
        QList<int> order(g.list.Count());
        std::iota(order.begin(), order.end(), 0);
        // Descending order reverses the comparison, not the finished order, so equal keys keep
        // their original sequence in both directions.
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            const int c = refCompare(collator, keys[a], keys[b]);
            return ascending ? c < 0 : c > 0;
        });
        // Original places travel with the lines through their byte positions.
        for (int i = 0; i < g.list.Count(); ++i)
            g.list.Line(i)->mutableData().base.merge_num = i;

        // Column 1 serves systems 0 to 11 and takes its actual system from sort_systems, so this
        // has to be set before Set1Sort().
        g.list.concSettings.sort_systems[0] = std::uint8_t(system);
        ASSERT_TRUE(g.list.Set1Sort(0, TConcordanceList::HeaderColumnFromConcSort(system), false));
        g.list.SortBlock().sort_system[0] = std::uint8_t(system); // also 16, which no column sorts
        g.list.SetSortAscending(0, ascending);
        g.list.DoASort(-1, 0, g.list.Count() - 1);
        for (int i = 0; i < g.list.Count(); ++i) {
            const int was = g.list.Line(i)->data().base.merge_num;
            // The keys at each place are compared, not the line indexes, so lines with equal keys
            // may come in any order among themselves.
            ASSERT_EQ(refCompare(collator, keys[was], keys[order[i]]), 0)
                << "system " << system << " place " << i << " ascending " << ascending;
        }
    }
}

// Range() leaves out its end value, so the last system run is kConcordanceSortSystems - 1.
INSTANTIATE_TEST_SUITE_P(All, ConcordanceSortSystems, ::testing::Range(0, kConcordanceSortSystems));

TEST(ConcordanceSortColumns, ColumnsAndSystemsMap)
{
    TConcordanceList list(nullptr, 0);
    // Column 1 has no system of its own: it gives whatever the settings hold for the level asked
    // about, here 9 for level 1.
    list.concSettings.sort_systems[1] = 9;
    EXPECT_EQ(list.HeaderColumnToSortNeeded(0, 4), 18);
    EXPECT_EQ(list.HeaderColumnToSortNeeded(0, 0), kNoConcordanceSort);
    EXPECT_EQ(list.HeaderColumnToSortNeeded(1, 1), 9);
    EXPECT_EQ(list.HeaderColumnToSortNeeded(0, -5), 6);
    EXPECT_EQ(list.HeaderColumnToSortNeeded(0, 12), 26);
    for (int s = 0; s <= 11; ++s)
        EXPECT_EQ(TConcordanceList::HeaderColumnFromConcSort(s), 1);
    EXPECT_EQ(TConcordanceList::HeaderColumnFromConcSort(15), 3);
    EXPECT_EQ(TConcordanceList::HeaderColumnFromConcSort(16), 3);
    EXPECT_EQ(TConcordanceList::HeaderColumnFromConcSort(31), 1);
    // Ties a word system to its span number: system 6 has span 51, the number the tests below pass
    // to SortWordAt() to read the word they sorted by.
    for (int s = 0; s <= 10; ++s)
        EXPECT_EQ(SortSpanFromSort(TConcordance_sort_system(s)), 45 + s);
    list.concSettings.case_sensitive = 1;
    // The last argument is the index of the deepest level in use, not a count: 2 means three
    // levels.
    list.Set3ConcSorts(5, 18, 30, 2);
    EXPECT_EQ(list.my_default_sort, 0);
    EXPECT_EQ(list.SortSystem(0), 5);
    EXPECT_EQ(list.SortSystem(1), 18);
    EXPECT_EQ(list.SortSystem(2), 30);
    EXPECT_EQ(list.GetSortLevelsAvailable(), 2);
}

// A three-level sort: word right of the hit by locale, then file, then word number.
TEST(ConcordanceSortLevels, ThreeLevelsOrderLikeTheirKeys)
{
    Generated g;
    generate(g, 400, 7);
    g.list.Set3ConcSorts(6, 13, 18, 2);
    g.list.DoASort(-1, 0, g.list.Count() - 1);
    TLocaleCollator c;
    c.Configure(1033, true);
    for (int i = 1; i < g.list.Count(); ++i) {
        const TConcordanceEntry &a = *g.list.Line(i - 1);
        const TConcordanceEntry &b = *g.list.Line(i);
        int cmp = c.Compare(g.list.SortWordAt(a, 51), g.list.SortWordAt(b, 51));
        // A lower level is consulted only when the one above ties. Names decide here, not numbers,
        // so a line of file 3 (a.txt) belongs before a line of file 1 (c.txt).
        if (cmp == 0)
            cmp = a.data().base.filenum_1_based_original == b.data().base.filenum_1_based_original
                      ? 0
                      : Compare2Strings(
                            QStringLiteral("/t/%1.txt")
                                .arg(QChar(u'c' - (a.data().base.filenum_1_based_original - 1))),
                            QStringLiteral("/t/%1.txt")
                                .arg(QChar(u'c' - (b.data().base.filenum_1_based_original - 1))));
        if (cmp == 0)
            cmp = a.data().base.word_num - b.data().base.word_num;
        // Zero is allowed because word numbers run only from 0 to 19, so two lines can agree on
        // all three levels.
        ASSERT_LE(cmp, 0) << i;
    }
}

// Locale keys compare by their first 8 bytes and then the rest: words alike far into their
// keys, prefixes of each other, and equal but for case or accents order as the collator
// orders them, with equal words in their former order.
TEST(ConcordanceSortLevels, LongAndAlikeWordsOrderAsTheCollatorSays)
{
    const QStringList words = {QStringLiteral("internationalisation"),
                               QStringLiteral("internationalization"),
                               QStringLiteral("International"),
                               QStringLiteral("internationalisations"),
                               QStringLiteral("internat"),
                               QStringLiteral("intern"),
                               QStringLiteral("internation"),
                               QStringLiteral("INTERNATIONALISATION"),
                               QStringLiteral("\u00e9t\u00e9"),
                               QStringLiteral("ete"),
                               QStringLiteral("ETE"),
                               QStringLiteral("\u00e9t\u00e9s"),
                               QStringLiteral("a"),
                               QString()};
    TConcordanceList list(nullptr, 0);
    list.SetUnicode(true);
    list.SetLCID(1033);
    // 5 and 14 share no factor, so the 42 lines hold each of the 14 words exactly three times,
    // with equal words 14 lines apart.
    for (int i = 0; i < 3 * int(words.size()); ++i) {
        const QString &w = words[(i * 5) % words.size()];
        TKwickerEntryRec r;
        r.conc_line = QStringLiteral("x ") + w;
        // The word begins at character 2, after "x ". Slot 6 alone is filled because system 6 is
        // the one sorted by.
        r.base.fixed_sort_positions[6] = {2, std::int16_t(w.size()), 0, 0};
        r.base.merge_num = i;
        list.Add(std::make_unique<TConcordanceEntry>(&list, nullptr, r));
    }
    list.Set3ConcSorts(6, 0, 0, 0);
    list.DoASort(-1, 0, list.Count() - 1);
    TLocaleCollator c;
    c.Configure(1033, true);
    for (int i = 1; i < list.Count(); ++i) {
        const TConcordanceEntry &a = *list.Line(i - 1);
        const TConcordanceEntry &b = *list.Line(i);
        const int cmp = c.Compare(list.SortWordAt(a, 51), list.SortWordAt(b, 51));
        ASSERT_LE(cmp, 0) << i;
        // merge_num holds the order of adding, so it must rise within a run of equal words: this
        // is what shows the sort to be stable.
        if (cmp == 0) {
            ASSERT_LT(a.data().base.merge_num, b.data().base.merge_num) << i;
        }
    }
}
