// Joining clusters that contain one another, and the export of compound words.

#include "lexis/vocabler_base.h"
#include "platform/system/globals.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/suite_home.h"
#include "tests/support/text_literals.h"

#include <QRandomGenerator>

#include <functional>
#include <gtest/gtest.h>

namespace {

void fill(TLXVocabler &list, const QStringList &words)
{
    for (const QString &w : words)
        list.AddEntry(TVocabler_entry_rec{1, 1, 0, w, {}, {}});
}

// An entry with the forms joined under it, nested: "in the end{the end}"; "-" for a place
// left empty by a join.
QString shapeOf(const TLXBaseListObject *e)
{
    if (!e)
        return QStringLiteral("-");
    QString s = e->MainWordOnly();
    if (e->JoinCount() == 0)
        return s;
    QStringList forms;
    for (const auto &f : e->Joins())
        forms.append(shapeOf(f.get()));
    return s + u'{' + forms.join(u',') + u'}';
}

QStringList shapesOf(const TLXVocabler &list)
{
    QStringList out;
    for (int i = 0; i < list.Count(); ++i)
        out.append(shapeOf(list.Get(i)));
    return out;
}

// a occurs in b at b's start or after a space (both end with a space).
bool occursAsWords(const QString &a, const QString &b)
{
    for (qsizetype p = b.indexOf(a); p >= 0; p = b.indexOf(a, p + 1)) {
        if (p == 0 || b[p - 1] == u' ')
            return true;
    }
    return false;
}

// The plain pairwise joining of clusters, for outer entries below stopBefore.
void pairwiseJoins(TLXVocabler &list, bool longerAsHead, int stopBefore = INT_MAX)
{
    for (int i = 0; i < list.Count() && i < stopBefore; ++i) {
        if (!list.At(i))
            continue;
        const QString a = list.At(i)->data.word + u' ';
        if (a.size() == 1)
            continue;
        for (int j = i + 1; j < list.Count(); ++j) {
            if (!list.At(j))
                continue;
            const QString b = list.At(j)->data.word + u' ';
            if (occursAsWords(a, b)) {
                if (longerAsHead)
                    list.Join(j, i, uNotUndoable);
                else
                    list.Join(i, j, uNotUndoable);
            } else if (occursAsWords(b, a)) {
                if (longerAsHead)
                    list.Join(i, j, uNotUndoable);
                else
                    list.Join(j, i, uNotUndoable);
            }
        }
    }
}

class ClusterJoins : public ::testing::Test
{
protected:
    void TearDown() override
    {
        Global_YieldProcessProc = nullptr;
        global_panic_state = 0;
    }

    lxtest::SuiteHome home;
    lxtest::ScopedRecordingDialogs dialogs;
};

struct JoinRow
{
    const char *name;
    QStringList words;
    bool longerAsHead;
    QStringList shapes;
};

TEST_F(ClusterJoins, JoinsWholeWordRunsOnly)
{
    using lxtest::Texts;
    const JoinRow rows[] = {
        {"longer_as_head", Texts({"in the end", "the end"}), true,
         Texts({"in the end{the end}", "-"})},
        {"shorter_as_head", Texts({"in the end", "the end"}), false,
         Texts({"-", "the end{in the end}"})},
        {"shorter_first", Texts({"the end", "in the end"}), true,
         Texts({"-", "in the end{the end}"})},
        {"not_inside_a_word", Texts({"he said", "she said", "said he"}), true,
         Texts({"he said", "she said", "said he"})},
        {"not_a_word_end", Texts({"the end", "the ending"}), true,
         Texts({"the end", "the ending"})},
        {"equal_words_first_is_head", Texts({"a b", "a b"}), false, Texts({"a b{a b}", "-"})},
        {"nested_heads_move_with_their_forms", Texts({"a b", "a b c", "b"}), false,
         Texts({"-", "-", "b{a b{a b c}}"})},
        {"empty_list", {}, true, {}},
    };
    for (const JoinRow &row : rows) {
        SCOPED_TRACE(row.name);
        TLXVocabler list(nullptr);
        fill(list, row.words);
        list.JoinClusters(row.longerAsHead);
        EXPECT_EQ(shapesOf(list), row.shapes);
    }
}

// Random clusters of a few short words, with repeats, against the pairwise test.
TEST_F(ClusterJoins, EqualsThePairwiseJoinsInTheirOrder)
{
    const QStringList vocabulary =
        lxtest::Texts({"he", "she", "said", "the", "end", "s", "a", "he's"});
    QRandomGenerator random(41);
    QStringList words;
    for (int i = 0; i < 2000; ++i) {
        QStringList parts;
        const int n = 1 + int(random.bounded(4));
        for (int k = 0; k < n; ++k)
            parts.append(vocabulary[int(random.bounded(vocabulary.size()))]);
        words.append(parts.join(u' '));
    }
    for (const bool longerAsHead : {true, false}) {
        SCOPED_TRACE(longerAsHead);
        TLXVocabler mine(nullptr);
        TLXVocabler reference(nullptr);
        fill(mine, words);
        fill(reference, words);
        mine.JoinClusters(longerAsHead);
        pairwiseJoins(reference, longerAsHead);
        const QStringList expected = shapesOf(reference);
        EXPECT_EQ(shapesOf(mine), expected);
        EXPECT_GT(expected.count(QStringLiteral("-")), 100); // joins were made
    }
}

TEST_F(ClusterJoins, PanicStateStopsBeforeTheNextEntry)
{
    const QStringList words = lxtest::Texts({"a b", "c", "a", "c d", "b"});
    int yields = 0;
    Global_YieldProcessProc = [&yields] {
        if (++yields == 2)
            global_panic_state = 1;
    };
    global_panic_state = 1; // a stop left over from before does not keep it from starting
    TLXVocabler mine(nullptr);
    fill(mine, words);
    mine.JoinClusters(false);
    TLXVocabler reference(nullptr);
    fill(reference, words);
    pairwiseJoins(reference, false, 2);
    EXPECT_EQ(shapesOf(mine), shapesOf(reference));
    EXPECT_EQ(shapesOf(mine), lxtest::Texts({"-", "c{c d}", "a{a b}", "-", "b"}));
}

} // namespace
