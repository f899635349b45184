// The detailed consistency list: its saved form at every version it reads, inside the ".lst"
// file of list kind 4, damaged streams that must fail cleanly, the most frequent column and the
// place of each pair among the relations.

#include "lexis/detailed_consistency_list.h"
#include "lexis/vocabler_holder.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/system/globals.h"
#include "runtime/streams.h"
#include "tests/support/file_bytes.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/suite_home.h"

#include <QBuffer>
#include <QFile>

#include <cstring>
#include <gtest/gtest.h>

namespace {

// Every entry as "word total lists lemmas column: f0 f1 ...".
QStringList rowsOf(const TDetailedConsistencyList &list)
{
    QStringList out;
    for (int i = 0; i < list.Count(); ++i) {
        const TDetailedConsistency_rec_Jan2020 &d = list.At(i)->data;
        QStringList freqs;
        for (const std::int32_t f : d.freqs)
            freqs.append(QString::number(f));
        out.append(QStringLiteral("%1 %2 %3 %4 %5: %6")
                       .arg(d.w)
                       .arg(d.row_total)
                       .arg(d.n_vlist_files)
                       .arg(d.lemma_count)
                       .arg(d.most_frequent_column)
                       .arg(freqs.join(u' ')));
    }
    return out;
}

// Every relation as "name1 total1 name2 total2 matches dice".
QStringList relationsOf(const TDetailedConsistencyRelationsList &rel)
{
    QStringList out;
    for (int i = 0; i < rel.Count(); ++i) {
        const TInterFileRelation &r = rel.At(i)->data;
        out.append(QStringLiteral("%1 %2 %3 %4 %5 %6")
                       .arg(rel.Name(r.file1_name))
                       .arg(r.file1_Total)
                       .arg(rel.Name(r.file2_name))
                       .arg(r.file2_total)
                       .arg(r.word_type_matches)
                       .arg(double(r.relation)));
    }
    return out;
}

// A list of three word lists: three words and the three relations between the lists.
void fillThree(TDetailedConsistencyList &list)
{
    ASSERT_TRUE(list.SetNFiles(3));
    const struct
    {
        const char16_t *word;
        std::int32_t freqs[3];
        std::int32_t lemmas;
    } rows[] = {{u"CAT", {2, 0, 1}, 0}, {u"DOG", {0, 5, 5}, 1}, {u"\u00c9T\u00c9", {1, 1, 1}, 0}};
    for (const auto &r : rows) {
        auto e = std::make_unique<TDetailedConsistencyEntry>(&list, list.Holder());
        e->data.w = QString::fromUtf16(r.word);
        e->data.freqs.assign(std::begin(r.freqs), std::end(r.freqs));
        e->data.lemma_count = r.lemmas;
        e->data.n_vlist_files = int(std::count_if(std::begin(r.freqs), std::end(r.freqs),
                                                  [](std::int32_t f) { return f > 0; }));
        list.Add(std::move(e));
    }
    list.per_file_column_totals.assign(3, 0);
    list.FinalUpdate(3);
    list.settings.count_texts = 0;
    list.settings.min_overall_frequency = 1;
    list.settings.min_individual_frequency = 2;
    list.settings.min_word_lists = 1;
    list.settings.reserved24[0] = 0x5A;
    list.per_file_counts = {100, 200, 300};
    TDetailedConsistencyRelationsList &rel = *list.Relations();
    rel.MakeRelations(3);
    const char16_t *names[] = {u"a.lst", u"b.lst", u"c.lst"};
    const std::int32_t entries[] = {2, 2, 3};
    const std::int32_t shared[] = {1, 2, 2};
    for (int i = 0; i < 3; ++i) {
        for (int j = i + 1; j < 3; ++j) {
            TInterFileRelation &r = rel.At(int(SingleArrayPosForXYValue(i, j, 3)))->data;
            r.file1_name = rel.NameIndex(QString::fromUtf16(names[i]));
            r.file2_name = rel.NameIndex(QString::fromUtf16(names[j]));
            r.file1_Total = entries[i];
            r.file2_total = entries[j];
            r.word_type_matches = shared[SingleArrayPosForXYValue(i, j, 3)];
            r.relation = float(2.0 * r.word_type_matches / (r.file1_Total + r.file2_total));
        }
    }
}

QByteArray savedList(TDetailedConsistencyList &list)
{
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    EXPECT_TRUE(list.SaveToStream(b));
    return b.data();
}

// A body in the layout of an older version: the list's count, the list base's body at that
// version, then the settings block (from 11), the per-file counts (from 22) and the relations
// (from 10).
QByteArray handMadeBody(TDetailedConsistencyList &list, int version)
{
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    list.SetVersionNumber(version);
    bool ok = lx::writeLE(b, list.NFiles()) && list.TLXEldestSister::SaveToStream(b);
    if (version >= lxconsist::WithSettings)
        ok = ok && lx::writeBytes(b, &list.settings, sizeof list.settings);
    if (version >= lxconsist::WithPerFileCounts) {
        for (const std::int32_t c : list.per_file_counts)
            ok = ok && lx::writeLE(b, c);
    }
    if (version >= lxconsist::WithRelations)
        ok = ok && list.Relations()->SaveToStream(b);
    EXPECT_TRUE(ok);
    return b.data();
}

class ConsistencyListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetCurrentTool(0);
        TTextsett_rec32 text{};
        GetTextSettings(&text);
        text.lang.lcid = 1033;
        std::memcpy(text.lang.name, u"English", 16);
        SetTextSettings(text);
    }
    void TearDown() override { global_panic_state = 0; }

    lxtest::SuiteHome home;
    lxtest::ScopedRecordingDialogs dialogs;
};

} // namespace

TEST(ConsistencyPairs, EveryPairHasItsOwnPlaceInOrder)
{
    for (const std::int64_t n : {2, 3, 5, 40}) {
        std::int64_t expected = 0;
        for (std::int64_t x = 0; x < n; ++x) {
            for (std::int64_t y = x + 1; y < n; ++y) {
                EXPECT_EQ(SingleArrayPosForXYValue(x, y, n), expected) << n;
                EXPECT_EQ(SingleArrayPosForXYValue(y, x, n), expected) << n;
                ++expected;
            }
        }
        EXPECT_EQ(SingleArrayLengthForXInterRelationships(n), expected);
        EXPECT_EQ(SingleArrayPosForXYValue(1, 1, n), -1);
        EXPECT_EQ(SingleArrayPosForXYValue(0, n, n), -1);
    }
    EXPECT_EQ(SingleArrayLengthForXInterRelationships(1), 0);
    // The 10,000 lists of a batch would need far more than the documented limit.
    EXPECT_GT(RelationsBytesNeeded(10000), lxconsist::MaxRelationsBytes);
    EXPECT_LT(RelationsBytesNeeded(1000), lxconsist::MaxRelationsBytes / 4);
}

// The stream of three word lists, byte for byte.
TEST_F(ConsistencyListTest, GoldenBytesOfThreeWordLists)
{
    T_WholeVocablerHolder h;
    TDetailedConsistencyList &list = *h.ConsistencyList();
    fillThree(list);
    const QByteArray bytes = savedList(list);
    // clang-format off
    const QByteArray expected = QByteArray::fromHex(
        // n: three word lists
        "03000000"
        // list base: mark, kind 4, grid alternative, UTF-16, spare, locale 1033
        "4c420400040009040000"
        // stored-list information: 3 entries
        "0300000000000000000000000000000000000000000000000000000000000000"
        // sort and version block: the word column ascending, version 23
        "0100010000000000000000001700000000010100000000000000000000000000"
        "0000000000000000000000000000000000000000000000000000000000000000"
        "0000000000000000000000000000000000000000000000000000000000000000"
        "0000000000000000"
        // UTF-16 flag, reserved byte
        "0100"
        // CAT: column, grid byte, spare, lemmas, word lists, total
        "00000000000000000200000003000000"
        // CAT: frequencies in the three word lists
        "020000000000000001000000"
        // CAT: the word
        "03000000430041005400"
        // CAT: no private data, no joined forms
        "0000"
        // DOG: column, grid byte, spare, lemmas, word lists, total
        "0100000001000000020000000a000000"
        // DOG: frequencies in the three word lists
        "000000000500000005000000"
        // DOG: the word
        "0300000044004f004700"
        // DOG: no private data, no joined forms
        "0000"
        // ETE: column, grid byte, spare, lemmas, word lists, total
        "00000000000000000300000003000000"
        // ETE: frequencies in the three word lists
        "010000000100000001000000"
        // ETE: the word
        "03000000c9005400c900"
        // ETE: no private data, no joined forms
        "0000"
        // consistency settings: n, count texts, minimums 1, 2 and 1, a carried byte
        "0300000000000000000000000100000002000000010000005a00000000000000"
        "000000000000000000000000000000000000000000000000"
        // per-file running words
        "64000000c80000002c010000"
        // relations list base: mark, kind 22, grid alternative, UTF-16, spare, locale
        "4c421600040009040000"
        // stored-list information: 3 entries
        "0300000000000000000000000000000000000000000000000000000000000000"
        // sort and version block: the relation column, version 10
        "0600010000000000000000000a00000000010100000000000000000000000000"
        "0000000000000000000000000000000000000000000000000000000000000000"
        "0000000000000000000000000000000000000000000000000000000000000000"
        "0000000000000000"
        // UTF-16 flag, reserved byte
        "0100"
        // a-b: Dice, shared types, the two entry counts
        "0000003f010000000200000002000000"
        // a-b: the two names
        "0500000061002e006c00730074000500000062002e006c0073007400"
        // a-b: no private data, no joined forms
        "0000"
        // a-c: Dice, shared types, the two entry counts
        "cdcc4c3f020000000200000003000000"
        // a-c: the two names
        "0500000061002e006c00730074000500000063002e006c0073007400"
        // a-c: no private data, no joined forms
        "0000"
        // b-c: Dice, shared types, the two entry counts
        "cdcc4c3f020000000200000003000000"
        // b-c: the two names
        "0500000062002e006c00730074000500000063002e006c0073007400"
        // b-c: no private data, no joined forms
        "0000");
    // clang-format on
    EXPECT_EQ(bytes.toHex().toStdString(), expected.toHex().toStdString());
}

TEST_F(ConsistencyListTest, MostFrequentColumnIsTheFirstWithTheHighestShare)
{
    T_WholeVocablerHolder h;
    TDetailedConsistencyList &list = *h.ConsistencyList();
    ASSERT_TRUE(list.SetNFiles(2));
    const struct
    {
        const char *name;
        std::int32_t freqs[2];
        std::int32_t columnTotals[2];
        int expected;
    } rows[] = {
        {"plain_frequencies_without_totals", {3, 7}, {0, 0}, 1},
        {"equal_shares_first_wins", {5, 10}, {50, 100}, 0},
        {"share_not_frequency", {5, 10}, {10, 1000}, 0},
        {"all_zero_gives_column_0", {0, 0}, {10, 10}, 0},
        // 30 M x 100 overflows 32 bits: 96.8 % must beat 80 %.
        {"large_frequencies_do_not_overflow", {30000000, 80}, {31000000, 100}, 0},
    };
    for (const auto &row : rows) {
        list.Clear();
        auto e = std::make_unique<TDetailedConsistencyEntry>(&list, list.Holder());
        e->data.freqs.assign(std::begin(row.freqs), std::end(row.freqs));
        e->data.most_frequent_column = 7;
        list.Add(std::move(e));
        list.per_file_column_totals.assign(std::begin(row.columnTotals),
                                           std::end(row.columnTotals));
        list.FinalUpdate(2);
        EXPECT_EQ(list.At(0)->data.most_frequent_column, row.expected) << row.name;
        EXPECT_EQ(list.At(0)->data.row_total, row.freqs[0] + row.freqs[1]) << row.name;
    }
}

TEST_F(ConsistencyListTest, KindFourFileRoundTripsWithItsRelations)
{
    T_WholeVocablerHolder h;
    fillThree(*h.ConsistencyList());
    h.SetListType(lxlist::DetailedConsistency);
    const QString path = home.file(QStringLiteral("three.lst"));
    ASSERT_TRUE(h.SaveToFile(path, 0, 0, 0));

    T_WholeVocablerHolder back;
    ASSERT_TRUE(back.ReadWholeFromFile(path, 0).ok);
    EXPECT_EQ(back.ListType(), lxlist::DetailedConsistency);
    const TDetailedConsistencyList &list = *back.ConsistencyList();
    EXPECT_EQ(list.NFiles(), 3);
    EXPECT_EQ(rowsOf(list), rowsOf(*h.ConsistencyList()));
    EXPECT_EQ(relationsOf(*list.Relations()), relationsOf(*h.ConsistencyList()->Relations()));
    EXPECT_EQ(list.per_file_counts, (std::vector<std::int32_t>{100, 200, 300}));
    EXPECT_EQ(std::memcmp(&list.settings, &h.ConsistencyList()->settings, sizeof list.settings), 0);
    // The names are kept once, whatever the number of relations naming them.
    EXPECT_EQ(list.Relations()->Names().size(), 3);

    // Every cut of the file fails cleanly.
    const QByteArray whole = lxtest::FileBytes(path);
    const QString cut = home.file(QStringLiteral("cut.lst"));
    for (qsizetype n = 0; n < whole.size(); n += (n > whole.size() - 700) ? 1 : 13) {
        ASSERT_TRUE(lxtest::WriteFileBytes(cut, whole.left(n)));
        T_WholeVocablerHolder shortened;
        EXPECT_FALSE(shortened.ReadWholeFromFile(cut, 0).ok) << "cut at " << n;
    }
}

// Older bodies read as their version says: below 11 without settings and per-file counts,
// below 22 without per-file counts, below 10 without relations; below 23 the column is 32-bit.
TEST_F(ConsistencyListTest, OlderVersionsReadAsTheirLayoutSays)
{
    const struct
    {
        const char *name;
        int version;
        bool settings;
        bool counts;
        bool relations;
    } rows[] = {
        {"version_9", 9, false, false, false}, {"version_10", 10, false, false, true},
        {"version_11", 11, true, false, true}, {"version_22", 22, true, true, true},
        {"version_23", 23, true, true, true},
    };
    for (const auto &row : rows) {
        T_WholeVocablerHolder h;
        TDetailedConsistencyList &list = *h.ConsistencyList();
        fillThree(list);
        // In the older layout these two bytes are the high half of the 32-bit column.
        list.At(1)->data.is_current_grid_row = 1;
        list.At(1)->data.spares = 0;
        QByteArray body = handMadeBody(list, row.version);

        T_WholeVocablerHolder readerHolder;
        TDetailedConsistencyList &back = *readerHolder.ConsistencyList();
        QBuffer b(&body);
        b.open(QIODevice::ReadOnly);
        ASSERT_TRUE(back.ReadFromStream(b)) << row.name;
        EXPECT_EQ(b.pos(), body.size()) << row.name;
        list.At(1)->data.is_current_grid_row = row.version >= 23 ? 1 : 0;
        EXPECT_EQ(rowsOf(back), rowsOf(list)) << row.name;
        EXPECT_EQ(back.At(1)->data.is_current_grid_row, list.At(1)->data.is_current_grid_row)
            << row.name;
        EXPECT_EQ(back.settings.min_word_lists, row.settings ? 1 : 0) << row.name;
        EXPECT_EQ(back.settings.n_files, 3) << row.name;
        const std::vector<std::int32_t> counts =
            row.counts ? std::vector<std::int32_t>{100, 200, 300} : std::vector<std::int32_t>(3);
        EXPECT_EQ(back.per_file_counts, counts) << row.name;
        EXPECT_EQ(back.Relations()->Count(), row.relations ? 3 : 0) << row.name;
    }
}

// Damaged counts fail before anything large is allocated.
TEST_F(ConsistencyListTest, ImpossibleCountsFailCleanly)
{
    T_WholeVocablerHolder h;
    TDetailedConsistencyList &list = *h.ConsistencyList();
    fillThree(list);
    const QByteArray good = savedList(list);
    const auto putAt = [](QByteArray bytes, qsizetype at, std::int32_t v) {
        lx::putInt32(bytes.data(), int(at), v);
        return bytes;
    };
    // The relations' entry count: the relations list's body ends the stream; its base data
    // (10 bytes) comes before the stored-list information, which begins with the count.
    QBuffer relBytes;
    relBytes.open(QIODevice::WriteOnly);
    ASSERT_TRUE(list.Relations()->SaveToStream(relBytes));
    const qsizetype relCount = good.size() - relBytes.size() + 10;
    ASSERT_EQ(lx::getInt32(good.constData(), int(relCount)), 3);

    const struct
    {
        const char *name;
        QByteArray bytes;
    } rows[] = {
        {"n_of_32768_lists", putAt(good, 0, 32768)},
        {"n_negative", putAt(good, 0, -1)},
        {"n_huge", putAt(good, 0, 0x7FFFFFFF)},
        {"n_too_large_for_the_entries_left", putAt(good, 0, 30000)},
        {"relation_count_beyond_the_bytes", putAt(good, relCount, 100000000)},
        {"empty", QByteArray()},
    };
    for (const auto &row : rows) {
        T_WholeVocablerHolder reader;
        QByteArray bytes = row.bytes;
        QBuffer b(&bytes);
        b.open(QIODevice::ReadOnly);
        EXPECT_FALSE(reader.ConsistencyList()->ReadFromStream(b)) << row.name;
        EXPECT_EQ(reader.ConsistencyList()->Count(), 0) << row.name;
    }

    // A list of no word lists and no words is what it says.
    T_WholeVocablerHolder emptyHolder;
    QByteArray none = savedList(*emptyHolder.ConsistencyList());
    QBuffer b(&none);
    b.open(QIODevice::ReadOnly);
    T_WholeVocablerHolder reader;
    EXPECT_TRUE(reader.ConsistencyList()->ReadFromStream(b));
    EXPECT_EQ(reader.ConsistencyList()->NFiles(), 0);
    EXPECT_FALSE(list.SetNFiles(lxconsist::MaxWordLists + 1));
    EXPECT_EQ(list.NFiles(), 3);
}

// Each list keeps its own number of word lists: reading a second list does not change how the
// first one saves.
TEST_F(ConsistencyListTest, EachListKeepsItsOwnNumberOfWordLists)
{
    T_WholeVocablerHolder first;
    fillThree(*first.ConsistencyList());
    const QByteArray before = savedList(*first.ConsistencyList());

    T_WholeVocablerHolder second;
    ASSERT_TRUE(second.ConsistencyList()->SetNFiles(2));
    QByteArray two = savedList(*second.ConsistencyList());
    QBuffer b(&two);
    b.open(QIODevice::ReadOnly);
    T_WholeVocablerHolder third;
    ASSERT_TRUE(third.ConsistencyList()->ReadFromStream(b));
    EXPECT_EQ(third.ConsistencyList()->NFiles(), 2);

    EXPECT_EQ(savedList(*first.ConsistencyList()), before);
    // Lists of different widths do not merge.
    EXPECT_FALSE(first.ConsistencyList()->MergeWith(*third.ConsistencyList()));
}

// Each sortable column orders the rows by its own value; the word-list columns by that word
// list's frequency. Rows equal in the column may come in either order: the rows give the
// order's beginning up to the first tie.
TEST_F(ConsistencyListTest, ColumnsSortByTheirValues)
{
    const struct
    {
        const char *name;
        int column;
        bool ascending;
        const char *order;
    } rows[] = {
        {"word", lxconsist::Word, true, "CAT DOG \u00c9T\u00c9"},
        {"total_descending", lxconsist::Total, false, "DOG "},
        {"word_lists_descending", lxconsist::WordLists, false, "\u00c9T\u00c9 "},
        {"first_word_list", lxconsist::FirstFileColumn, false, "CAT \u00c9T\u00c9 DOG"},
        {"second_word_list", lxconsist::FirstFileColumn + 1, false, "DOG \u00c9T\u00c9 CAT"},
    };
    for (const auto &row : rows) {
        T_WholeVocablerHolder h;
        TDetailedConsistencyList &list = *h.ConsistencyList();
        fillThree(list);
        list.SetSortSettingsToDefault(false);
        list.Set1Sort(0, row.column, false);
        list.SetSortAscending(0, row.ascending);
        list.DoASort(row.column, 0, list.Count() - 1);
        QStringList words;
        for (int i = 0; i < list.Count(); ++i)
            words.append(list.At(i)->data.w);
        EXPECT_TRUE(words.join(u' ').startsWith(QString::fromUtf8(row.order)))
            << row.name << ": " << words.join(u' ').toStdString();
    }
}

// Column totals come from the word-list columns and decide the most frequent column.
TEST_F(ConsistencyListTest, ColumnTotalsMakeFrequenciesRelative)
{
    T_WholeVocablerHolder h;
    TDetailedConsistencyList &list = *h.ConsistencyList();
    fillThree(list);
    list.ComputeColumnTotals(0);
    EXPECT_EQ(list.per_file_column_totals, (std::vector<std::int32_t>{3, 6, 7}));
    // CAT: 2 of 3 in the first list beats 1 of 7 in the third.
    EXPECT_EQ(list.At(0)->data.most_frequent_column, 0);
    // ÉTÉ: 1 of 3 in the first list is its largest share.
    EXPECT_EQ(list.At(2)->data.most_frequent_column, 0);
    const QStringList notes = list.DetailsOfCurrentSettings();
    ASSERT_EQ(notes.size(), 3);
    EXPECT_TRUE(notes[2].endsWith(QStringLiteral(": 1"))) << notes[2].toStdString();
}
