/*
 * Pins the stream layout of TUnusedFileList and the lookups of it and of TConcEntryMergeRecList.
 * The uf helpers build the expected bytes by hand, without the class, so an error made alike in
 * SaveToStream and ReadFromStream still shows. Streams go through QBuffer in both directions:
 * saved bytes are compared with golden ones, then read into a fresh list. The damaged streams come
 * from the same helpers, cut short or given a false count.
 */
#include "concordance/unused_file_list.h"

#include <QBuffer>
#include <QByteArray>
#include <QtEndian>

#include <cstdint>
#include <gtest/gtest.h>

namespace {

// Appends the low byte first whatever the host's byte order: -2 becomes FE FF FF FF. The cast to
// unsigned makes the shift of a negative value well defined.
void ufAppendInt32(QByteArray &b, std::int32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.append(char(std::uint32_t(v) >> (8 * i) & 0xFF));
}

// 56 bytes: the date, the word count, zeroed spare.
QByteArray ufOldPart(double date, std::int32_t words)
{
    QByteArray b(56, '\0');
    qToLittleEndian<double>(date, b.data());
    qToLittleEndian<std::int32_t>(words, b.data() + 8);
    return b;
}

// Writes UTF-16 units low byte first and ends them with a two-byte zero, so "b.txt" takes 12
// bytes. The text must itself end in a zero unit, which stops the loop.
QByteArray ufWide(const char16_t *text)
{
    QByteArray b;
    for (const char16_t *p = text; *p; ++p)
        b.append(char(*p & 0xFF)).append(char(*p >> 8));
    return b.append('\0').append('\0');
}

bool ufReadInto(TUnusedFileList &list, const QByteArray &bytes)
{
    // QBuffer works on a QByteArray it does not own and needs a non-const one, so the copy has to
    // live until the read is over.
    QByteArray copy = bytes;
    QBuffer buf(&copy);
    buf.open(QIODevice::ReadOnly);
    return list.ReadFromStream(buf, true);
}

TUnusedFileRec ufRec(const QString &name, std::int32_t words, double date = 0)
{
    TUnusedFileRec r;
    r.filename = name;
    r.old.wordcount = words;
    r.old.Juliandate = date;
    return r;
}

} // namespace

TEST(UnusedFileList, SavesItsTextsAsTheGoldenBytesAndReadsThemBack)
{
    TUnusedFileList list;
    list.Add(ufRec(QStringLiteral("b.txt"), 12, 2451545.0));
    list.Add(ufRec(QStringLiteral("\u00e9.txt"), 0));
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    ASSERT_TRUE(list.SaveToStream(out, false));
    EXPECT_EQ(list.fversion_num, 1);

    QByteArray golden;
    ufAppendInt32(golden, -2); // count mark: minus the number of texts
    ufAppendInt32(golden, 1);  // version
    golden += ufOldPart(2451545.0, 12) + ufWide(u"b.txt");
    golden += ufOldPart(0, 0) + ufWide(u"\u00e9.txt");
    // Each text takes 56 + 12 bytes after the 8 of the two marks, 144 in all. Hex keeps the zero
    // bytes readable when the comparison fails.
    EXPECT_EQ(bytes.toHex(), golden.toHex());

    TUnusedFileList back;
    ASSERT_TRUE(ufReadInto(back, bytes));
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back.Items(0)->data.filename, QStringLiteral("b.txt"));
    EXPECT_EQ(back.Items(0)->data.old.wordcount, 12);
    EXPECT_EQ(back.Items(0)->data.old.Juliandate, 2451545.0);
    EXPECT_EQ(back.Items(1)->data.filename, QStringLiteral("\u00e9.txt"));
}

TEST(UnusedFileList, EmptyAndOldestLayouts)
{
    TUnusedFileList empty;
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    ASSERT_TRUE(empty.SaveToStream(out, true));
    QByteArray golden;
    // Minus the number of texts would be 0 here; an empty list is marked with 0x7FFFFFFF instead
    // and still carries its version.
    ufAppendInt32(golden, 0x7FFFFFFF);
    ufAppendInt32(golden, 1);
    EXPECT_EQ(bytes.toHex(), golden.toHex());
    TUnusedFileList back;
    ASSERT_TRUE(ufReadInto(back, bytes));
    EXPECT_EQ(back.Count(), 0);
    EXPECT_EQ(back.fversion_num, 1);

    // A positive count mark: that many 56-byte records, no version and no names.
    QByteArray oldest;
    ufAppendInt32(oldest, 2);
    oldest += ufOldPart(1.0, 5) + ufOldPart(2.0, 6);
    TUnusedFileList old;
    // A value that is neither 0 nor 1 shows that reading the oldest layout sets the version
    // itself.
    old.fversion_num = 3;
    ASSERT_TRUE(ufReadInto(old, oldest));
    EXPECT_EQ(old.fversion_num, 0);
    ASSERT_EQ(old.Count(), 2);
    // The second record proves the 56-byte step: its word count lies at 4 + 56 + 8 = 68.
    EXPECT_EQ(old.Items(1)->data.old.wordcount, 6);
    EXPECT_TRUE(old.Items(1)->data.filename.isEmpty());
}

struct DamagedUnused
{
    const char *name;
    QByteArray bytes;
    int kept; // texts that stay in the list
};

TEST(UnusedFileList, DamagedStreamsFailWithoutGrowing)
{
    auto header = [](std::int32_t mark) {
        QByteArray b;
        ufAppendInt32(b, mark);
        ufAppendInt32(b, 1);
        return b;
    };
    QByteArray smallestCount;
    // The int32 minimum has no positive counterpart, so it cannot be negated into a number of
    // texts.
    ufAppendInt32(smallestCount, std::int32_t(0x80000000u));
    ufAppendInt32(smallestCount, 1);
    QByteArray hugeOldest;
    // One below the mark of an empty list, so it counts as a positive number of oldest records,
    // with a single record behind it.
    ufAppendInt32(hugeOldest, 0x7FFFFFFE);
    hugeOldest += ufOldPart(0, 0);
    // A count that the remaining bytes cannot hold keeps nothing, even though its first text is
    // whole. Where the count is plausible, texts read before the damage stay, hence 1 in the last
    // two rows. Byte strings holding zeros need their length given.
    const DamagedUnused rows[] = {
        {"empty", QByteArray(), 0},
        {"short_mark", QByteArray("\xFE\xFF", 2), 0},
        {"no_version", QByteArray("\xFF\xFF\xFF\xFF", 4), 0},
        {"int32_minimum_count", smallestCount, 0},
        {"count_beyond_bytes", header(-1000000) + ufOldPart(0, 1) + ufWide(u"a"), 0},
        {"huge_oldest_count", hugeOldest, 0},
        {"second_record_short", header(-2) + ufOldPart(0, 1) + ufWide(u"a") + ufOldPart(0, 2), 1},
        {"name_without_end",
         header(-2) + ufOldPart(0, 1) + ufWide(u"a") + ufOldPart(0, 2) + QByteArray("b\0c", 3), 1},
    };
    for (const DamagedUnused &row : rows) {
        SCOPED_TRACE(row.name);
        TUnusedFileList list;
        EXPECT_FALSE(ufReadInto(list, row.bytes));
        EXPECT_EQ(list.Count(), row.kept);
    }
}

TEST(UnusedFileList, LooksUpSortsAndGivesRecords)
{
    TUnusedFileList list;
    list.Add(ufRec(QStringLiteral("Zeta.txt"), 1));
    list.Add(ufRec(QStringLiteral("alpha.TXT"), 2));
    list.Add(ufRec(QStringLiteral("Alpha.txt"), 3));
    // Two names match when case is ignored; the first of them, at 1, is the answer.
    EXPECT_EQ(list.IndexOfAFilename(QStringLiteral("ALPHA.txt")), 1);
    EXPECT_EQ(list.IndexOfAFilename(QStringLiteral("beta.txt")), -1);
    EXPECT_EQ(list.UnusedFileRecordAt(0).old.wordcount, 1);
    // Index 3 is one past the end and gives a blank record.
    const TUnusedFileRec past = list.UnusedFileRecordAt(3);
    EXPECT_TRUE(past.filename.isEmpty());
    EXPECT_EQ(past.old.wordcount, 0);
    list.SortAlphabetically();
    EXPECT_EQ(list.Items(2)->data.filename, QStringLiteral("Zeta.txt"));
    // The two alpha names differ in case alone, so their order between themselves is left open.
    EXPECT_TRUE(
        list.Items(0)->data.filename.startsWith(QStringLiteral("alpha"), Qt::CaseInsensitive));
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.fversion_num, 1);
}

TEST(ConcEntryMergeRecList, FindsRecordsByNumberInAnyOrder)
{
    TConcEntryMergeRecList list;
    for (std::int32_t n : {1, 2, 3})
        list.Add(TConcEntryMergeRec{n, QStringLiteral("f%1").arg(n), QString()});
    EXPECT_EQ(list.IndexOfN(2), 1);
    EXPECT_EQ(list.IndexOfN(4), -1);
    EXPECT_EQ(list.IndexOfN(0), -1);
    // Here number and position disagree: number 1 stands at index 1 and number 3 at index 0, so an
    // answer worked out as n - 1 would be wrong.
    TConcEntryMergeRecList shuffled;
    for (std::int32_t n : {3, 1, 2})
        shuffled.Add(TConcEntryMergeRec{n, QString(), QString()});
    EXPECT_EQ(shuffled.IndexOfN(1), 1);
    EXPECT_EQ(shuffled.IndexOfN(3), 0);
    shuffled.Clear();
    EXPECT_EQ(shuffled.IndexOfN(1), -1);
}
