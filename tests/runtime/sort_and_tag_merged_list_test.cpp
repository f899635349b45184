#include "runtime/text/sort_and_tag_merged_list.h"
#include "runtime/text/words_and_tags_displayer.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <gtest/gtest.h>
#include <iterator>
#include <random>
#include <tuple>
#include <vector>

namespace {

// Stretches in a short notation, one "start+length:kind" each, separated by blanks; kind 7 is
// a tag, kind 3 the search word (its span 50).
TSortAndTagMergedList stretchesFrom(const char *notation)
{
    TSortAndTagMergedList list;
    const QStringList items = QString::fromLatin1(notation).split(u' ', Qt::SkipEmptyParts);
    for (const QString &item : items) {
        const qsizetype plus = item.indexOf(u'+', 1);
        const qsizetype colon = item.indexOf(u':');
        TSortAndTagRec r;
        r.start = item.left(plus).toInt();
        r.length = item.mid(plus + 1, colon - plus - 1).toInt();
        r.kind = std::uint8_t(item.mid(colon + 1).toInt());
        if (r.kind == lxstretch::SearchWord)
            r.span = lxspan::Centre;
        list.Add(r);
    }
    return list;
}

QString notationOf(const TSortAndTagMergedList &list)
{
    QStringList out;
    for (const TSortAndTagRec &r : list.Items())
        out.append(QStringLiteral("%1+%2:%3").arg(r.start).arg(r.length).arg(r.kind));
    return out.join(u' ');
}

struct MergeCase
{
    const char *name;
    int lineLength;
    const char *added;
    const char *want;
};

class SortAndTagMergedList : public ::testing::TestWithParam<MergeCase>
{
};

} // namespace

TEST_P(SortAndTagMergedList, ResolvesOverlaps)
{
    const MergeCase &c = GetParam();
    TSortAndTagMergedList list = stretchesFrom(c.added);
    list.ResolveOverlaps(c.lineLength);
    EXPECT_EQ(notationOf(list).toStdString(), std::string(c.want));
}

INSTANTIATE_TEST_SUITE_P(
    Table, SortAndTagMergedList,
    ::testing::Values(
        MergeCase{"disjoint_kept_sorted", 20, "8+3:4 0+3:1 4+3:3", "0+3:1 4+3:3 8+3:4"},
        MergeCase{"touching_stay_apart", 20, "0+3:1 3+3:1", "0+3:1 3+3:1"},
        // A word inside a word of lower rank cuts it in two; inside one of higher rank it goes.
        MergeCase{"nested_higher_inside", 20, "0+10:1 3+3:3", "0+3:1 3+3:3 6+4:1"},
        MergeCase{"nested_lower_inside", 20, "0+10:3 3+3:1", "0+10:3"},
        MergeCase{"equal_starts", 20, "2+5:4 2+3:3", "2+3:3 5+2:4"},
        MergeCase{"equal_stretches", 20, "2+3:4 2+3:3", "2+3:3"},
        MergeCase{"highlight_over_hit", 20, "2+3:3 2+3:2", "2+3:2"},
        MergeCase{"first_sort_over_second", 20, "0+5:5 2+5:4", "0+2:5 2+5:4"},
        MergeCase{"partial_overlap_same_rank", 20, "0+4:1 2+4:1", "0+4:1 4+2:1"},
        // A tag inside the search word stays whole; the hit goes on after it.
        MergeCase{"tag_inside_search_word", 20, "0+9:3 3+3:7", "0+3:3 3+3:7 6+3:3"},
        MergeCase{"tag_over_tag", 20, "0+4:7 2+4:7", "0+4:7 4+2:7"},
        MergeCase{"past_line_end_clipped", 10, "8+5:1", "8+2:1"},
        MergeCase{"beyond_line_end_dropped", 10, "10+2:1 12+3:7", ""},
        MergeCase{"before_line_start_clipped", 10, "-2+4:1", "0+2:1"},
        MergeCase{"empty_not_added", 10, "3+0:7 4+-2:1", ""}),
    [](const ::testing::TestParamInfo<MergeCase> &i) { return std::string(i.param.name); });

// Generated stretches against a plain reference that gives each character to the stretch of
// highest rank, then earliest start, then the one added first.
TEST(SortAndTagMergedListOracle, AgreesWithCharacterByCharacterOwners)
{
    static const std::uint8_t kinds[] = {1, 2, 3, 4, 5, 6, 7};
    const auto rank = [](std::uint8_t kind) {
        static const std::uint8_t order[] = {7, 2, 3, 4, 5, 6, 1};
        return int(std::find(std::begin(order), std::end(order), kind) - std::begin(order));
    };
    std::mt19937 random(20261217);
    for (int round = 0; round < 400; ++round) {
        const int lineLength = int(random() % 40);
        std::vector<TSortAndTagRec> added;
        TSortAndTagMergedList list;
        for (int n = int(random() % 8); n > 0; --n) {
            TSortAndTagRec r;
            r.start = int(random() % 50) - 5;
            r.length = int(random() % 12);
            r.kind = kinds[random() % std::size(kinds)];
            r.tag_number = int(added.size()) + 1; // who the piece came from
            added.push_back(r);
            list.Add(r);
        }
        list.ResolveOverlaps(lineLength);

        std::vector<int> want(size_t(lineLength), 0);
        for (int c = 0; c < lineLength; ++c) {
            const TSortAndTagRec *best = nullptr;
            for (const TSortAndTagRec &r : added) {
                if (r.length <= 0 || c < r.start || c >= r.start + r.length)
                    continue;
                if (!best || std::tuple(rank(r.kind), r.start, r.tag_number) <
                                 std::tuple(rank(best->kind), best->start, best->tag_number))
                    best = &r;
            }
            want[size_t(c)] = best ? best->tag_number : 0;
        }
        std::vector<int> got(size_t(lineLength), 0);
        int lastEnd = 0;
        for (const TSortAndTagRec &r : list.Items()) {
            ASSERT_GT(r.length, 0);
            ASSERT_GE(r.start, lastEnd) << "round " << round;
            lastEnd = r.start + r.length;
            ASSERT_LE(lastEnd, lineLength);
            for (int c = r.start; c < lastEnd; ++c)
                got[size_t(c)] = r.tag_number;
        }
        ASSERT_EQ(got, want) << "round " << round;
    }
}

// The edits the display makes after the stretches are resolved: a hidden tag inside the hit,
// markers put in, then the window of the cell.
TEST(SortAndTagMergedList, EditsMoveTheStretchesWithTheText)
{
    TSortAndTagMergedList list = stretchesFrom("0+2:1 4+9:3 7+3:7 15+3:4");
    list.ResolveOverlaps(30);
    ASSERT_EQ(notationOf(list), QStringLiteral("0+2:1 4+3:3 7+3:7 10+3:3 15+3:4"));
    EXPECT_EQ(list.IndexOfNonTagCentreSpan(), 1);

    list.ChangeLength(2, 0); // the tag taken out
    EXPECT_EQ(notationOf(list), QStringLiteral("0+2:1 4+3:3 7+0:7 7+3:3 12+3:4"));
    list.Widen(0, 9); // stops where the hit starts
    EXPECT_EQ(list.GetADataRec(0).length, 4);
    list.InsertCharacters(5, 2); // inside the hit: it grows
    list.InsertCharacters(0, 1); // before everything: all move
    EXPECT_EQ(notationOf(list), QStringLiteral("1+4:1 5+5:3 10+0:7 10+3:3 15+3:4"));
    list.Window(3, 12);
    EXPECT_EQ(notationOf(list), QStringLiteral("0+2:1 2+5:3 7+3:3"));
    EXPECT_EQ(list.GetADataRec(99).length, 0);
    EXPECT_EQ(list.GetADataRec(-1).kind, 0);
    list.Window(-4, 12); // blanks put in front
    EXPECT_EQ(notationOf(list), QStringLiteral("4+2:1 6+5:3 11+1:3"));

    TSortAndTagMergedList tagsOnly = stretchesFrom("0+3:7");
    tagsOnly.ResolveOverlaps(5);
    EXPECT_EQ(tagsOnly.IndexOfNonTagCentreSpan(), -1);
}

TEST(WordsAndTagsDisplayer, RunsCoverTheTextOnce)
{
    TSortAndTagMergedList list = stretchesFrom("2+3:3 5+2:7 9+4:1");
    list.ResolveOverlaps(20);
    TWordsAndTagsDisplayer d;
    d.Build(11, list); // the text ends inside the last stretch
    QStringList runs;
    for (const TWordsAndTagsDisplayer::Run &r : d.Runs())
        runs.append(QStringLiteral("%1+%2:%3").arg(r.start).arg(r.length).arg(r.kind));
    EXPECT_EQ(runs.join(u' '), QStringLiteral("0+2:0 2+3:3 5+2:7 7+2:0 9+2:1"));
    d.Build(0, list);
    EXPECT_EQ(d.Count(), 0);
    d.Build(3, TSortAndTagMergedList{});
    ASSERT_EQ(d.Count(), 1);
    EXPECT_EQ(d.Runs()[0].length, 3);
    d.Clear();
    EXPECT_EQ(d.Count(), 0);
}
