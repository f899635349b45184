// Joining clusters that contain one another, and the export of compound words.

#include "lexis/vocabler_holder.h"
#include "platform/resources/resources.h"
#include "platform/system/globals.h"
#include "platform/text/text_lines.h"
#include "platform/text/text_loader.h"
#include "platform/workbook/excel_calls.h"
#include "tests/support/capturing_writers.h"
#include "tests/support/file_bytes.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/suite_home.h"
#include "tests/support/text_literals.h"

#include <QDir>
#include <QRandomGenerator>

#include <functional>
#include <gtest/gtest.h>
#include <optional>

namespace {

// Checks the cluster joining and the compound export of TLXVocabler on small word lists. The
// cluster tests fill bare lists, join them and turn the result into strings, so that nesting and
// emptied places compare as text; a plain pairwise loop builds the reference result. The compound
// tests export a list held by their fixture, then read back the lines after the header or the
// cells of the captured workbook. The yield callback and the panic flag are process-wide, so the
// cluster fixture resets both after a test.
void addClusterWords(TLXVocabler &list, const QStringList &words)
{
    for (const QString &w : words)
        list.AddEntry(TVocabler_entry_rec{1, 1, 0, w, {}, {}});
}

// An entry with the forms joined under it, nested: "in the end{the end}"; "-" for a place
// left empty by a join.
QString joinShape(const TLXBaseListObject *e)
{
    if (!e)
        return QStringLiteral("-");
    QString s = e->MainWordOnly();
    if (e->JoinCount() == 0)
        return s;
    QStringList forms;
    // Recursion ends at an entry without joins. Three levels come out as "b{a b{a b c}}".
    for (const auto &f : e->Joins())
        forms.append(joinShape(f.get()));
    return s + u'{' + forms.join(u',') + u'}';
}

QStringList joinShapes(const TLXVocabler &list)
{
    QStringList out;
    // An emptied place still gives a string, so positions in the result are positions in the list
    // and the shapes also show which place an entry kept.
    for (int i = 0; i < list.Count(); ++i)
        out.append(joinShape(list.Get(i)));
    return out;
}

// a occurs in b at b's start or after a space (both end with a space).
bool occursAsWords(const QString &a, const QString &b)
{
    // The trailing spaces guard the word's end: "the end " is not in "the ending ". The character
    // before the match guards its start: "he " is found in "she said " at 1, behind an "s", and is
    // refused. The search moves on by one character, so a later match can still count.
    for (qsizetype p = b.indexOf(a); p >= 0; p = b.indexOf(a, p + 1)) {
        // The test for 0 has to come first, since b[p - 1] would otherwise read before the string.
        if (p == 0 || b[p - 1] == u' ')
            return true;
    }
    return false;
}

// The plain pairwise joining of clusters, for outer entries below stopBefore.
void pairwiseJoins(TLXVocabler &list, bool longerAsHead, int stopBefore = INT_MAX)
{
    for (int i = 0; i < list.Count() && i < stopBefore; ++i) {
        // Earlier joins empty places, so an entry has to be looked up again before its word is
        // read.
        if (!list.At(i))
            continue;
        // This copy outlives the entry: once entry i has been joined under another, the inner loop
        // goes on comparing with its text.
        const QString a = list.At(i)->data.word + u' ';
        // An empty word leaves just the added space, which is nothing to look for.
        if (a.size() == 1)
            continue;
        for (int j = i + 1; j < list.Count(); ++j) {
            if (!list.At(j))
                continue;
            const QString b = list.At(j)->data.word + u' ';
            // Equal clusters contain one another and are caught by this first branch. With
            // longerAsHead false the earlier entry i is then the head; with true it is the later
            // entry j.
            if (occursAsWords(a, b)) {
                // Join takes the head first and the form to go under it second. Here b contains a,
                // so j is the longer one.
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
        // The callback set by the panic test refers to a local variable of that test, so it must
        // not stay installed once the test has returned.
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
    // One shape for each word, in the order of words, with "-" where the word went under another.
    QStringList shapes;
};

TEST_F(ClusterJoins, JoinsWholeWordRunsOnly)
{
    using lxtest::Texts;
    // In the nested row "a b" first takes "a b c". It then meets "b", which it contains, and moves
    // under it together with its own form, giving "b{a b{a b c}}".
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
        addClusterWords(list, row.words);
        list.JoinClusters(row.longerAsHead);
        EXPECT_EQ(joinShapes(list), row.shapes);
    }
}

// Random clusters of a few short words, with repeats, against the pairwise test.
TEST_F(ClusterJoins, EqualsThePairwiseJoinsInTheirOrder)
{
    // Several of these are parts of others, such as "he" in "she", "the" and "he's", or "a" in
    // "said", so a match on bare characters would give other joins than a match on words.
    const QStringList vocabulary =
        lxtest::Texts({"he", "she", "said", "the", "end", "s", "a", "he's"});
    // The fixed seed gives the same clusters in each run, so a failure can be repeated.
    QRandomGenerator random(41);
    QStringList words;
    for (int i = 0; i < 2000; ++i) {
        QStringList parts;
        // One to four words. Single words come from a vocabulary of eight, so among 2000 clusters
        // there are many equal ones.
        const int n = 1 + int(random.bounded(4));
        for (int k = 0; k < n; ++k)
            parts.append(vocabulary[int(random.bounded(vocabulary.size()))]);
        words.append(parts.join(u' '));
    }
    for (const bool longerAsHead : {true, false}) {
        SCOPED_TRACE(longerAsHead);
        // Joining changes a list, so both directions start from freshly filled ones.
        TLXVocabler mine(nullptr);
        TLXVocabler reference(nullptr);
        addClusterWords(mine, words);
        addClusterWords(reference, words);
        mine.JoinClusters(longerAsHead);
        pairwiseJoins(reference, longerAsHead);
        const QStringList expected = joinShapes(reference);
        EXPECT_EQ(joinShapes(mine), expected);
        // Two lists without joins would also be equal; this shows that the comparison had joins to
        // compare.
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
    addClusterWords(mine, words);
    mine.JoinClusters(false);
    TLXVocabler reference(nullptr);
    addClusterWords(reference, words);
    // The reference handles outer entries 0 and 1, matching the flag that the callback raises at
    // its second call.
    pairwiseJoins(reference, false, 2);
    EXPECT_EQ(joinShapes(mine), joinShapes(reference));
    // "a b" goes under "a" first. It also contains "b", but its place is empty by then, so "b"
    // stays alone. Then "c" takes "c d".
    EXPECT_EQ(joinShapes(mine), lxtest::Texts({"-", "c{c d}", "a{a b}", "-", "b"}));
}

// ---------------------------------------------------------------------------------------------
// Compounds.

struct CompoundWord
{
    const char *word;
    std::int32_t freq;
};

// The list the compound cases split, in this order.
const CompoundWord kCompoundList[] = {
    {"football", 5}, {"foot", 3},         {"ball", 4},    {"unhappy", 2},   {"un", 9},
    {"happy", 3},    {"doghouseboat", 2}, {"dog", 2},     {"houseboat", 2}, {"doghouse", 2},
    {"boat", 1},     {"o'clockwork", 1},  {"o'clock", 1}, {"work", 1},      {"Football", 1},
};

struct CompoundRow
{
    const char *name;
    // Shortest part allowed, in letters: 3 rules out "un" + "happy", 2 lets it in.
    int minPart;
    // Both parts must reach this frequency. At 4, "ball" (4) would do but "foot" (3) does not, so
    // "football" is not split.
    std::int32_t minFreq;
    std::optional<QByteArray> prefixes; // the files' bytes; none: no file
    std::optional<QByteArray> suffixes;
    QStringList lines; // the compound lines written
};

QStringList compoundFileLines(const QString &file)
{
    const QString text = lx::text::DecodeWholeText(lxtest::FileBytes(file), 1252);
    QStringList out;
    // The views point into text, so they are copied to strings before it goes out of scope.
    for (const QStringView line : lx::text::LineViewsOf(text))
        out.append(line.toString());
    return out;
}

class Compounds : public ::testing::Test
{
protected:
    Compounds()
    {
        // The members are built before this body runs, so the holder is ready to give its list.
        list = holder.MainListOfKind(lxlist::WordList);
        for (const CompoundWord &w : kCompoundList)
            list->AddEntry(TVocabler_entry_rec{1, w.freq, 0, QString::fromUtf8(w.word), {}, {}});
    }
    // A file holding the bytes, or a name without a file.
    QString fileOf(const char *name, const std::optional<QByteArray> &bytes)
    {
        const QString path = home.file(QString::fromUtf8(name));
        // The rows of a test reuse the same names. Without this, a row that wants no file would
        // read the affixes left by the row before.
        QFile::remove(path);
        // An empty byte array still counts as a value and gives an empty file; only nullopt leaves
        // the path without one.
        if (bytes) {
            EXPECT_TRUE(lxtest::WriteFileBytes(path, *bytes));
        }
        return path;
    }
    // The lines after the header's second line of stars.
    static QStringList compoundLines(const QStringList &all)
    {
        const QString stars(60, u'*');
        // The second search starts just after the first line of stars. With no such line the first
        // search gives -1, the second starts at 0 and fails too, so the answer is "<no header>"
        // and cannot pass for an export without compounds.
        const qsizetype second = all.indexOf(stars, all.indexOf(stars) + 1);
        return second < 0 ? QStringList{QStringLiteral("<no header>")} : all.mid(second + 1);
    }

    lxtest::SuiteHome home;
    lxtest::ScopedRecordingDialogs dialogs;
    T_WholeVocablerHolder holder;
    // Belongs to the holder; not to be deleted here.
    TLXVocabler *list = nullptr;
};

// A listed prefix drops just the split it heads: "dog" removes {dog,houseboat} and leaves
// {doghouse,boat}. A listed suffix ends the tries for that word: "HouseBoat", matched without
// regard to case, stops at {dog,houseboat}, so {doghouse,boat} is not given either.
TEST_F(Compounds, SplitsIntoHeadsAndTailsThatAreWords)
{
    using lxtest::Texts;
    const QStringList football = Texts({"football\t{foot,ball}"});
    const auto none = std::nullopt;
    // The UTF-16 bytes need their length, 2 + 4 * 2 + 2 = 12, because they contain zeros. Their
    // literal is split after \xFE since the following "b" would be read as another hex digit.
    const CompoundRow rows[] = {
        {"no_files", 3, 1, none, none,
         Texts({"football\t{foot,ball}", "doghouseboat\t{dog,houseboat}\t{doghouse,boat}"})},
        {"tail_below_min_frequency", 3, 2, none, none,
         Texts({"football\t{foot,ball}", "doghouseboat\t{dog,houseboat}"})},
        {"head_below_min_frequency", 3, 4, none, none, Texts({})},
        {"short_head_at_min_part_2", 2, 1, none, none,
         Texts({"football\t{foot,ball}", "unhappy\t{un,happy}",
                "doghouseboat\t{dog,houseboat}\t{doghouse,boat}"})},
        {"min_part_0", 0, 1, none, none,
         Texts({"football\t{foot,ball}", "unhappy\t{un,happy}",
                "doghouseboat\t{dog,houseboat}\t{doghouse,boat}"})},
        {"min_part_above_longest_word", 13, 1, none, none, Texts({})},
        {"suffix_ends_the_tries", 3, 1, none, QByteArray("; tails\r\n\r\nHouseBoat\r\n"), football},
        {"prefix_skips_one_split", 3, 1, QByteArray("dog\n"), none,
         Texts({"football\t{foot,ball}", "doghouseboat\t{doghouse,boat}"})},
        {"empty_files", 3, 1, QByteArray(), QByteArray(),
         Texts({"football\t{foot,ball}", "doghouseboat\t{dog,houseboat}\t{doghouse,boat}"})},
        {"only_comments_and_short_lines", 3, 1, QByteArray(";dog\nun\n"),
         QByteArray("; houseboat\n  \nat\n"),
         Texts({"football\t{foot,ball}", "doghouseboat\t{dog,houseboat}\t{doghouse,boat}"})},
        {"utf16_suffix_file", 3, 1, none,
         QByteArray("\xFF\xFE"
                    "b\0o\0a\0t\0\n\0",
                    12),
         Texts({"football\t{foot,ball}", "doghouseboat\t{dog,houseboat}"})},
    };
    for (const CompoundRow &row : rows) {
        SCOPED_TRACE(row.name);
        const QString prefixes = fileOf("prefixes.txt", row.prefixes);
        const QString suffixes = fileOf("suffixes.txt", row.suffixes);
        const QString out = home.file(QStringLiteral("compounds.txt"));
        EXPECT_TRUE(list->ExportedCompounds(out, prefixes, row.minPart, row.minFreq, suffixes));
        // Comparing the whole list also covers words that give no line: "houseboat" and "doghouse"
        // lack an entry "house", and "o'clockwork" is not split although "o'clock" and "work" are
        // entries.
        EXPECT_EQ(compoundLines(compoundFileLines(out)), row.lines);
    }
}

// A 1 MB line in a suffix file is skipped; the file's other lines count.
TEST_F(Compounds, OverlongAffixLinesAreSkipped)
{
    const QString suffixes = home.file(QStringLiteral("suffixes.txt"));
    ASSERT_TRUE(lxtest::WriteFileBytes(suffixes, QByteArray(1 << 20, 'b') + "\nboat\n"));
    const QString out = home.file(QStringLiteral("c.txt"));
    ASSERT_TRUE(list->ExportedCompounds(out, {}, 3, 1, suffixes));
    const QStringList all = compoundFileLines(out);
    EXPECT_EQ(compoundLines(all),
              lxtest::Texts({"football\t{foot,ball}", "doghouseboat\t{dog,houseboat}"}));
    // The count in the header is 1, so the long line is left out of it as well.
    EXPECT_TRUE(all.contains(lx::FormatRes(u"_LXXList", {lx::Res(u"_LXSuffix")}) +
                             QStringLiteral(": ") + lx::FormatRes(u"_LXNEntries", {1})));
}

TEST_F(Compounds, TextHeaderNamesTheSettings)
{
    // "foot" heads the one split of "football", so that word drops out; "dog" leaves
    // "doghouseboat" its second split.
    const QString prefixes = fileOf("p.txt", QByteArray("dog\nfoot\n"));
    const QString out = home.file(QStringLiteral("c.XLS")); // capitals: a text file
    ASSERT_TRUE(list->ExportedCompounds(out, prefixes, 3, 1, home.file(QStringLiteral("none"))));
    const QStringList all = compoundFileLines(out);
    // The list type, the six header lines compared below and one compound line make eight.
    ASSERT_GE(all.size(), 8);
    EXPECT_TRUE(all[0].contains(ListTypeAsString(lxlist::WordList)));
    // The suffix file does not exist, and the header has no line for it.
    EXPECT_EQ(all.mid(1, 6),
              QStringList({lx::Res(u"_LXCompounds").toUpper(), QString(60, u'*'),
                           lx::FormatRes(u"_LXMinFrequencyX", {1}),
                           lx::FormatRes(u"_LXMinimumLengthLetters", {3}),
                           lx::FormatRes(u"_LXXList", {lx::Res(u"_LXPrefix")}) +
                               QStringLiteral(": ") + lx::FormatRes(u"_LXNEntries", {2}),
                           QString(60, u'*')}));
    EXPECT_EQ(compoundLines(all), lxtest::Texts({"doghouseboat\t{doghouse,boat}"}));
}

TEST_F(Compounds, WorkbookForXlsAndXlsxNames)
{
    lxtest::CapturingWriters writers;
    for (const char *name : {"c.xlsx", "c.xls"}) {
        SCOPED_TRACE(name);
        // Emptied for each name, so the second export cannot pass on the workbook captured from
        // the first.
        writers.workbook.reset();
        const QString out = home.file(QString::fromUtf8(name));
        ASSERT_TRUE(list->ExportedCompounds(out, {}, 3, 1, {}));
        ASSERT_TRUE(writers.workbook.has_value());
        // A ".xls" name is written as the workbook exports write it.
        EXPECT_TRUE(QFileInfo::exists(ExcelTargetName(out)));
        const lx::workbook::Workbook &book = *writers.workbook;
        EXPECT_EQ(book.sheet(1).name, lx::Res(u"_LXCompounds").toUpper());
        const auto text = [&book](int r, int c) {
            const lx::workbook::CellValue v = book.cellAt(1, r, c);
            return v.kind == lx::workbook::CellKind::Number ? QString::number(v.number) : v.text;
        };
        EXPECT_EQ(text(1, 1), lx::FormatRes(u"_LXMinFrequencyX", {1}));
        EXPECT_EQ(text(2, 1), lx::FormatRes(u"_LXMinimumLengthLetters", {3}));
        // Compounds start in row 3, below the two settings: a running number, the word, then a
        // head and a tail for each split. "football" has one split, so column 5 is empty.
        const QStringList row3 = {text(3, 1), text(3, 2), text(3, 3), text(3, 4), text(3, 5)};
        EXPECT_EQ(row3, lxtest::Texts({"1", "football", "foot", "ball", ""}));
        const QStringList row4 = {text(4, 1), text(4, 2), text(4, 3),
                                  text(4, 4), text(4, 5), text(4, 6)};
        EXPECT_EQ(row4,
                  lxtest::Texts({"2", "doghouseboat", "dog", "houseboat", "doghouse", "boat"}));
        EXPECT_EQ(text(5, 2), QString());
    }
}

// An output that cannot be written gives false and the failed-to-save message.
TEST_F(Compounds, UnwritableOutputAnswersFalse)
{
    lxtest::CapturingWriters writers;
    const QString folder = home.file(QStringLiteral("folder"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // A text file in a missing folder, a path that is itself a folder, and a workbook in a missing
    // folder.
    for (const QString &out : {home.file(QStringLiteral("missing/c.txt")), folder,
                               home.file(QStringLiteral("missing/c.xlsx"))}) {
        SCOPED_TRACE(out.toStdString());
        // Cleared so that the single box counted below belongs to this output.
        dialogs->boxes.clear();
        EXPECT_FALSE(list->ExportedCompounds(out, {}, 3, 1, {}));
        ASSERT_EQ(dialogs->boxes.size(), 1);
        EXPECT_TRUE(dialogs->boxes[0].text.contains(out));
    }
}

TEST_F(Compounds, EmptyListAnswersFalse)
{
    TLXVocabler empty(&holder);
    const QString out = home.file(QStringLiteral("c.txt"));
    EXPECT_FALSE(empty.ExportedCompounds(out, {}, 3, 1, {}));
    // An empty result, not "<no header>", shows that the file was written with its full header
    // even though the answer was false.
    EXPECT_EQ(compoundLines(compoundFileLines(out)), QStringList());
    EXPECT_TRUE(dialogs->boxes.isEmpty());
}

} // namespace
