/*
 * Exercises the list base classes through small test lists, covering sort levels, word lookup,
 * joining, deletion and renumbering, and also checks the member count of zip archives. Typically a
 * test fills a TestEldest with AddWord, runs one operation and reads the result back through
 * Words, At or Get. Call order matters: Set1Sort fixes the levels before DoASort uses them, and
 * Join or DeleteARange leaves the entries in place until Pack or Zap closes the gaps. The two
 * larger tests compare with a plain reference and use fixed random seeds, so a failure repeats.
 */
#include "model/model_hooks.h"
#include "tests/model/test_lists.h"
#include "tests/support/recording_dialogs.h"

#include <QTemporaryDir>

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <zip.h>

using lxtest::TestEldest;
using lxtest::TestYounger;

namespace {

TEST(ListBase, YoungerSisterTakesTheTextFormatOfItsElder)
{
    // Installed before the first list is built, so the emptiness check below also covers the
    // elder's construction.
    lxtest::ScopedRecordingDialogs dialogs;
    TestEldest elder(nullptr);
    elder.SetTextFormat(lxformat::Unicode);
    TestYounger younger(nullptr, &elder);
    EXPECT_TRUE(younger.HasElderSister());
    EXPECT_EQ(younger.GetTextFormat(), lxformat::Unicode);
    EXPECT_TRUE(dialogs->boxes.isEmpty());

    // A null elder still yields a usable list, with the format NotKnown and exactly one assertion
    // box. The expected text includes a unit name and line number, so changing that message in the
    // model breaks this test.
    TestYounger orphan(nullptr, nullptr);
    EXPECT_FALSE(orphan.HasElderSister());
    EXPECT_EQ(orphan.GetTextFormat(), lxformat::NotKnown);
    ASSERT_EQ(dialogs->boxes.size(), 1);
    EXPECT_TRUE(dialogs->boxes[0].text.contains(QStringLiteral("Assertion failure")));
    EXPECT_TRUE(dialogs->boxes[0].text.contains(QStringLiteral("work_base, line 1511")));
}

// Adds no behaviour of its own; it fixes the other base constructor arguments so that a test
// supplies only the elder.
class OverallList : public TLXYoungerSister_W_Overall
{
public:
    explicit OverallList(TLXEldestSister *elder)
        : TLXYoungerSister_W_Overall(nullptr, elder, lxtest::wordEntryClass(), 0, 12, 0)
    {
    }
};

TEST(ListBase, OverallRowOnlyAboveTwoOrMoreEntries)
{
    TestEldest elder(nullptr);
    OverallList list(&elder);
    // Indexed by the number of entries already present, because Add comes last in the loop: 0 or 1
    // entries give no overall row, 2 or 3 give one.
    const int expected[] = {0, 0, 1, 1};
    for (int n = 0; n < 4; ++n) {
        EXPECT_EQ(list.OverallCount(0), expected[n]) << n << " entries";
        EXPECT_EQ(list.Converted_Freq_Overall(0, 0), 0);
        // The overall row takes up one place, so row 5 maps to 5 with one entry but to 4 with two.
        // Row 0 stays 0 in both cases and does not become -1.
        EXPECT_EQ(list.Converted_Freq_Overall(5, 0), 5 - expected[n]);
        list.Add(list.NewEntry());
    }
}

// Collects progress percentages through the shared model hooks. The hook captures this object's
// address, so the recorder must stay in place while lists are working.
struct PercentRecorder
{
    PercentRecorder()
    {
        lx::modelHooks().thisPercent = [this](int p) { percents.append(p); };
        lx::modelHooks().progressHidden = [] { return false; };
    }
    // Resets the whole hook set to its defaults, not to what was installed before, so recorders
    // must not be nested.
    ~PercentRecorder() { lx::modelHooks() = lx::ModelHooks{}; }
    QList<int> percents;
};

TEST(ListBase, DoASortKeepsColumnStateOnlyForAClickedColumn)
{
    PercentRecorder progress;
    TestEldest list(nullptr);
    list.AddWord(QStringLiteral("b"), 1);
    list.AddWord(QStringLiteral("a"), 3);
    list.AddWord(QStringLiteral("c"), 2);

    // Column 7 and the false state of column 1 are markers: a sort with column -1 must order the
    // words yet leave both untouched.
    list.current_sort_column = 7;
    list.SetColumnSortStateAscending(1, tbFalse);
    list.DoASort(-1, 0, list.Count() - 1);
    EXPECT_EQ(list.Words(),
              (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    EXPECT_EQ(list.current_sort_column, 7);
    EXPECT_EQ(list.GetColumnSortState(1), tbFalse);
    EXPECT_EQ(progress.percents.value(0), 0);

    // Level 0 now sorts on column 2, the frequency, in ascending order: b has 1, c has 2 and a has
    // 3.
    ASSERT_TRUE(list.Set1Sort(0, 2, false));
    list.DoASort(2, 0, list.Count() - 1);
    EXPECT_EQ(list.Words(),
              (QStringList{QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("a")}));
    EXPECT_EQ(list.current_sort_column, 2);
    EXPECT_EQ(list.GetColumnSortState(2), tbTrue);
    EXPECT_EQ(list.SortBlock().whole_list_ascending, 0); // level 0 is not by word

    ASSERT_TRUE(list.Set1Sort(0, 2, true)); // toggles to descending
    list.DoASort(2, 0, list.Count() - 1);
    EXPECT_EQ(list.Words(),
              (QStringList{QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("b")}));
    EXPECT_EQ(list.GetColumnSortState(2), tbFalse);

    // The sort still runs on the existing levels, but column 5 has no direction to report, so its
    // state becomes unknown.
    list.DoASort(5, 0, list.Count() - 1); // no level sorts on column 5
    EXPECT_EQ(list.GetColumnSortState(5), tbUnknown);
    EXPECT_EQ(std::memcmp(&list.LastSortBlock(), &list.SortBlock(), sizeof(TListSortBlock)), 0);
}

TEST(ListBase, SortLevelsAgreeWithAStableSortReference)
{
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> pick(0, 9);
    TestEldest list(nullptr);
    struct Row
    {
        QString word;
        int freq;
        int id;
    };
    std::vector<Row> rows;
    for (int i = 0; i < 2500; ++i) {
        // The remainder is taken before the addition, so the second letter is a, b or c. That
        // gives at most 30 words and 10 frequencies, 300 combinations for 2500 rows, which
        // guarantees many full ties.
        const QString w = QString(QChar(u'a' + pick(rng))) + QChar(u'a' + pick(rng) % 3);
        const int f = pick(rng);
        list.AddWord(w, f);
        // The insertion number travels with the entry as its category, which tells apart rows with
        // equal word and frequency.
        list.Get(i)->SetCategoryString(QString::number(i));
        rows.push_back(Row{w, f, i});
    }
    // Level 0: frequency descending; level 1: word ascending; ties keep their order.
    ASSERT_TRUE(list.Set1Sort(0, 2, false));
    // Repeating the call with true flips level 0 from ascending to descending; the first call
    // alone would leave the lowest frequency on top.
    ASSERT_TRUE(list.Set1Sort(0, 2, true));
    ASSERT_TRUE(list.Set1Sort(1, 1, false));
    EXPECT_EQ(list.GetSortLevelsAvailable(), 1);
    list.DoASort(2, 0, list.Count() - 1);
    std::stable_sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) {
        if (a.freq != b.freq)
            return a.freq > b.freq;
        return Compare2Strings(a.word, b.word) < 0;
    });
    for (int i = 0; i < list.Count(); ++i)
        ASSERT_EQ(list.Get(i)->GetCategory(), QString::number(rows[size_t(i)].id)) << "at " << i;
}

TEST(ListBase, WholeListAscendingOnlyForAFullAlphabeticalSort)
{
    TestEldest list(nullptr);
    for (const char *w : {"d", "b", "a", "c"})
        list.AddWord(QString::fromLatin1(w), 0);
    list.SetSortSettingsToDefault(true);
    // Starting at index 1 leaves "d" in front of the sorted rest, so the list as a whole is not
    // ascending and the flag must stay 0.
    list.DoASort(-1, 1, list.Count() - 1);
    EXPECT_EQ(list.SortBlock().whole_list_ascending, 0);
    list.DoASort(-1, 0, list.Count() - 1);
    EXPECT_EQ(list.SortBlock().whole_list_ascending, 1);
    list.AddWord(QStringLiteral("aa"), 0); // appending breaks the order
    EXPECT_EQ(list.SortBlock().whole_list_ascending, 0);
}

TEST(ListBase, FindWordBySearchAgreesWithAScan)
{
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> letter(0, 5);
    TestEldest list(nullptr);
    for (int i = 0; i < 3000; ++i) {
        QString w;
        // Lengths run from 1 to 4 over six letters, so short words recur many times, while "zz"
        // can never occur.
        for (int k = 0; k < 1 + i % 4; ++k)
            w += QChar(u'a' + letter(rng));
        if (i % 7 == 0)
            w = w.toUpper();
        list.AddWord(w, i);
    }
    auto scan = [&](const QString &w) {
        for (int i = 0; i < list.Count(); ++i) {
            if (list.At(i)->word == w)
                return i;
        }
        return -1;
    };
    const QStringList probes{QStringLiteral("a"),   QStringLiteral("abc"), QStringLiteral("ABC"),
                             QStringLiteral("fff"), QStringLiteral("zz"),  QString(),
                             QStringLiteral("bad"), QStringLiteral("E")};
    // The unsorted pass has to come first, since sorting changes the list for good.
    for (bool sorted : {false, true}) {
        if (sorted)
            list.DoAlphabeticalAscendingSort();
        for (const QString &w : probes) {
            const int found = list.Find_WordStr(w, false);
            const int expected = scan(w);
            if (expected < 0) {
                EXPECT_EQ(found, -1) << qPrintable(w);
            } else {
                ASSERT_GE(found, 0) << qPrintable(w);
                // Compares the word, not the index: with duplicates, a search in the sorted list
                // may land on a different copy from the one the scan meets first.
                EXPECT_EQ(list.At(found)->word, w) << qPrintable(w);
            }
        }
    }
    EXPECT_EQ(list.SortBlock().whole_list_ascending, 1);
    const int ci = list.Find_WordStr(QStringLiteral("AbC"), true);
    if (ci >= 0) {
        EXPECT_EQ(list.At(ci)->word.toLower(), QStringLiteral("abc"));
    }
}

struct PosRow
{
    const char *name;
    const char *word;
    const char *pattern;
    bool start, end, hash;
    bool matches;
};

class FindPosWord : public ::testing::TestWithParam<PosRow>
{
};

TEST_P(FindPosWord, MatchesByAnchors)
{
    const PosRow &r = GetParam();
    TestEldest list(nullptr);
    // Filler that matches none of the patterns, so a hit must report index 1 and cannot be
    // confused with a default of 0.
    list.AddWord(QStringLiteral("x"), 0);
    list.AddWord(QString::fromUtf8(r.word), 0);
    EXPECT_EQ(list.Find_PosWordStr(QString::fromUtf8(r.pattern), false, r.start, r.end, r.hash, 1),
              r.matches ? 1 : -1);
}

// With the hash flag on, # stands for a whole run of digits or for a literal #. In "21st" it takes
// 21 and leaves "st" to match; in "1999" it takes all four digits, so the 9 in "#9" finds nothing
// left.
const PosRow kPos[] = {
    {"whole", "walking", "walking", true, true, false, true},
    {"whole_longer", "walking", "walk", true, true, false, false},
    {"prefix", "unkind", "un", true, false, false, true},
    {"prefix_not", "kind", "un", true, false, false, false},
    {"suffix", "walking", "ing", false, true, false, true},
    {"suffix_not", "ingot", "ing", false, true, false, false},
    {"contains", "cabin", "ab", false, false, false, true},
    {"contains_not", "cbin", "ab", false, false, false, false},
    {"hash_run_of_digits", "1999", "#", true, true, true, true},
    {"hash_mark_of_a_number", "#", "#", true, true, true, true},
    {"hash_needs_a_digit", "th", "#th", true, true, true, false},
    {"hash_then_letters", "21st", "#st", true, true, true, true},
    {"hash_takes_the_whole_run", "1999", "#9", true, true, true, false},
    {"hash_letter", "19x9", "#", true, true, true, false},
    {"hash_literal_without_flag", "a#b", "#", false, false, false, true},
    {"pattern_longer_than_word", "ab", "abc", false, false, false, false},
};

// The name column becomes part of the test name, so each must be unique and use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(ListBase, FindPosWord, ::testing::ValuesIn(kPos),
                         [](const auto &p) { return std::string(p.param.name); });

TEST(ListBase, JoinLeavesIndicesValidUntilPacked)
{
    TestEldest list(nullptr);
    for (const char *w : {"go", "went", "gone", "be"})
        list.AddWord(QString::fromLatin1(w), 1);
    ASSERT_TRUE(list.Join(0, 1, uUndoable));
    ASSERT_TRUE(list.Join(0, 2, uNotUndoable));
    EXPECT_FALSE(list.Join(0, 1, uNotUndoable)); // already gone
    EXPECT_FALSE(list.Join(3, 3, uNotUndoable));
    // Get returns null for a joined entry, yet its slot remains until Pack, which is why "be" is
    // still at index 3 here and moves to 1 afterwards.
    EXPECT_EQ(list.Get(1), nullptr);
    EXPECT_EQ(list.At(3)->word, QStringLiteral("be")); // later indices still valid
    EXPECT_TRUE(list.GetHasJoined(0));
    ASSERT_EQ(list.GetJoinListAndDetails(0).size(), 2u);
    EXPECT_EQ(list.GetJoinListAndDetails(0)[0]->MainWordOnly(), QStringLiteral("went"));
    EXPECT_EQ(list.GetJoinListAndDetails(0)[0]->JoinedTo(), list.Get(0));
    EXPECT_TRUE(list.GetNotForSaving(1));
    list.Pack();
    EXPECT_EQ(list.Words(), (QStringList{QStringLiteral("go"), QStringLiteral("be")}));
    // Two joins succeeded, but only the first was made with uUndoable, so one step is kept.
    ASSERT_EQ(list.UndoSteps().size(), 1);
    EXPECT_EQ(list.UndoSteps()[0].action, udJoin);
}

TEST(ListBase, ZapRemovesEveryDeletedEntry)
{
    TestEldest list(nullptr);
    for (int i = 0; i < 6; ++i)
        list.AddWord(QString::number(i), i);
    // Index 99 lies beyond the six entries and is ignored. Restoring 3 afterwards leaves 1 and 4
    // for Zap to remove, hence the count of 2.
    list.DeleteARange({1, 3, 4, 99}, uUndoable, true);
    list.SetDeleted(3, false);
    EXPECT_EQ(list.Zap(uUndoable), 2);
    EXPECT_EQ(list.Words(), (QStringList{QStringLiteral("0"), QStringLiteral("2"),
                                         QStringLiteral("3"), QStringLiteral("5")}));
    // Indices now refer to the list after Zap, where index 2 holds the word "3".
    list.MatchARange({0, 2}, uNotUndoable, true);
    EXPECT_TRUE(list.GetMatched(2));
    // The -1 is skipped and not counted; each valid entry is matched to its own word, so index 2
    // receives "3" as its category.
    EXPECT_EQ(list.CopiedMatchesToSetColumn({0, 2, -1}), 2);
    EXPECT_EQ(list.Get(2)->GetCategory(), QStringLiteral("3"));
    list.UnmatchAll();
    EXPECT_FALSE(list.GetMatched(0));
}

TEST(ListBase, AddABlankEntryKeepsOtherEntriesInPlace)
{
    TestEldest list(nullptr);
    list.AddWord(QStringLiteral("b"), 4);
    // "a" would sort before "b", but the new entry goes to the end, so indices held by callers
    // stay valid.
    const int at = list.AddABlankEntryWithMainWord(QStringLiteral("a"));
    EXPECT_EQ(at, 1);
    EXPECT_EQ(list.At(0)->word, QStringLiteral("b"));
    EXPECT_EQ(list.At(1)->word, QStringLiteral("a"));
    EXPECT_EQ(list.At(1)->freq, 0);
}

TEST(ListBase, ZipMemberCount)
{
    QTemporaryDir dir;
    EXPECT_EQ(ZipMemberCount(dir.filePath(QStringLiteral("none.zip"))), 0);
    const QString path = dir.filePath(QStringLiteral("five.zip"));
    int error = 0;
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(z, nullptr);
    for (int i = 0; i < 5; ++i) {
        // The final 0 tells libzip not to free the buffer, which is a string literal. The data is
        // read only when the archive is closed, so a buffer used here must live until then.
        zip_source_t *src = zip_source_buffer(z, "text", 4, 0);
        zip_file_add(z, QByteArray("t" + QByteArray::number(i) + ".txt").constData(), src,
                     ZIP_FL_OVERWRITE);
    }
    // Closing is what writes the archive to disk, so the count can be taken only after it
    // succeeds.
    ASSERT_EQ(zip_close(z), 0);
    EXPECT_EQ(ZipMemberCount(path), 5);
    const QString notZip = dir.filePath(QStringLiteral("plain.zip"));
    QFile f(notZip);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not an archive");
    f.close();
    EXPECT_EQ(ZipMemberCount(notZip), 0);
}

} // namespace
