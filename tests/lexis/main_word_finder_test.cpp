// The hashed main-word look-up against the word list's own look-up: the same answer for every
// word, with and without case, on lists in order, out of order, claiming an order they lack,
// with places empty before and after the look-up is built.

#include "lexis/vocabler_base.h"
#include "model/main_word_finder.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// Words that a locale comparison puts together or apart in ways a plain comparison does not:
// case, accents (precomposed and combining), ignorable characters (soft hyphen, zero-width
// space), full folding that differs from simple folding, title-case digraphs, letters beyond
// the 16-bit range, a word twice, the empty word.
const QStringList kFinderWords = {
    QStringLiteral("the"),
    QStringLiteral("The"),
    QStringLiteral("THE"),
    QStringLiteral("th\u00E9"),
    QStringLiteral("Th\u00C9"),
    QStringLiteral("cafe"),
    QStringLiteral("caf\u00E9"),
    QStringLiteral("cafe\u0301"),
    QStringLiteral("Caf\u00E9"),
    QStringLiteral("coop"),
    QStringLiteral("co-op"),
    QStringLiteral("co\u00ADop"),
    QStringLiteral("co\u200Bop"),
    QStringLiteral("stra\u00DFe"),
    QStringLiteral("strasse"),
    QStringLiteral("STRASSE"),
    QStringLiteral("\u01C4a"),
    QStringLiteral("\u01C5a"),
    QStringLiteral("\u01C6a"),
    QStringLiteral("\U00010400x"),
    QStringLiteral("\U00010428x"),
    QStringLiteral("the"),
    QStringLiteral(""),
    QStringLiteral("zebra"),
    QStringLiteral("\u212Aelvin"),
    QStringLiteral("kelvin"),
};

// Words looked for besides the list's own: case and accent variants of them and words absent.
const QStringList kFinderAlsoAsked = {
    QStringLiteral("tHe"),       QStringLiteral("TH\u00C9"),    QStringLiteral("CAFE"),
    QStringLiteral("CAF\u00C9"), QStringLiteral("coOp"),        QStringLiteral("STRA\u00DFE"),
    QStringLiteral("Strasse"),   QStringLiteral("\U00010400X"), QStringLiteral("KELVIN"),
    QStringLiteral("zzz"),       QStringLiteral("a"),           QStringLiteral("th"),
};

enum class FinderOrder { Sorted, Unsorted, ClaimsSorted };

struct FinderCase
{
    const char *name;
    FinderOrder order;
    QList<int> emptiedBefore; // places emptied before the finder is built
    QList<int> emptiedAfter;  // and after
};

void fillFinderList(TLXVocabler &list, FinderOrder order)
{
    list.SetLCID(1033);
    for (int i = 0; i < kFinderWords.size(); ++i)
        list.AddEntry({1, i + 1, 0, kFinderWords[i], {}, {}});
    if (order == FinderOrder::Unsorted) {
        list.SortBlock().whole_list_ascending = 0;
        return;
    }
    list.SetSortAlphAscending();
    if (order == FinderOrder::Sorted)
        list.DoASort(-1, 0, list.Count() - 1);
    list.SortBlock().whole_list_ascending = 1;
}

class MainWordFinderAgrees : public ::testing::TestWithParam<FinderCase>
{
};

TEST_P(MainWordFinderAgrees, WithTheListsOwnLookUp)
{
    const FinderCase &c = GetParam();
    for (const bool ignoreCase : {false, true}) {
        TLXVocabler list(nullptr);
        fillFinderList(list, c.order);
        for (const int i : c.emptiedBefore)
            list.Put(i, nullptr);
        TMainWordFinder finder(list, ignoreCase);
        for (const int i : c.emptiedAfter)
            list.Put(i, nullptr);
        EXPECT_EQ(finder.Direct(), c.order != FinderOrder::ClaimsSorted || ignoreCase);
        EXPECT_EQ(TMainWordFinder::AnswersFirstPlace(list), c.order != FinderOrder::ClaimsSorted);
        for (int i = 0; i < list.Count(); ++i)
            EXPECT_EQ(finder.FirstPlaceOf(i),
                      list.At(i) ? list.Find_WordStr(list.At(i)->data.word, ignoreCase) : -1)
                << c.name << " ignoreCase " << ignoreCase << " place " << i;
        int found = 0;
        for (const QStringList &words : {kFinderWords, kFinderAlsoAsked})
            for (const QString &w : words) {
                const int expected = list.Find_WordStr(w, ignoreCase);
                EXPECT_EQ(finder.Find(w), expected)
                    << c.name << " ignoreCase " << ignoreCase << " word " << w.toStdString();
                found += expected >= 0;
            }
        // The table finds most words, so agreement is not agreement on "absent" (a list out of
        // the order it claims misses many with either look-up).
        if (c.order != FinderOrder::ClaimsSorted) {
            EXPECT_GT(found, kFinderWords.size() / 2) << c.name;
        }
    }
}

const FinderCase kFinderCases[] = {
    {"Sorted", FinderOrder::Sorted, {}, {}},
    {"SortedWithEmptyPlaces", FinderOrder::Sorted, {0, 3, 4, 11}, {}},
    {"SortedEmptiedAfter", FinderOrder::Sorted, {2}, {0, 1, 5, 6, 7, 20, 21}},
    {"Unsorted", FinderOrder::Unsorted, {}, {}},
    {"UnsortedEmptiedAfter", FinderOrder::Unsorted, {4}, {0, 1, 2, 6, 14}},
    {"ClaimsSortedButIsNot", FinderOrder::ClaimsSorted, {}, {}},
    {"ClaimsSortedEmptied", FinderOrder::ClaimsSorted, {3}, {0, 9}},
};

INSTANTIATE_TEST_SUITE_P(Lists, MainWordFinderAgrees, ::testing::ValuesIn(kFinderCases),
                         [](const auto &row) { return std::string(row.param.name); });

TEST(MainWordFinder, CaseFoldingMatchesCaseInsensitiveComparison)
{
    const QStringList words = kFinderWords + kFinderAlsoAsked;
    for (const QString &a : words)
        for (const QString &b : words)
            EXPECT_EQ(TMainWordFinder::CaseFolded(a) == TMainWordFinder::CaseFolded(b),
                      a.compare(b, Qt::CaseInsensitive) == 0)
                << a.toStdString() << " / " << b.toStdString();
}

TEST(MainWordFinder, FindsTheFirstPlaceOfAWordAndNothingWithoutAList)
{
    TLXVocabler list(nullptr);
    fillFinderList(list, FinderOrder::Unsorted);
    const TMainWordFinder finder(list, false);
    EXPECT_EQ(finder.Find(QStringLiteral("the")), 0);
    EXPECT_EQ(finder.Find(QStringLiteral("THE")), 2);
    EXPECT_EQ(finder.Find(QStringLiteral("zzz")), -1);
    EXPECT_EQ(TMainWordFinder().Find(QStringLiteral("the")), -1);
}

} // namespace
