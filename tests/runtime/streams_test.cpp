/*
 * Sends strings, string lists and raw bytes through in-memory buffers and feeds the readers
 * damaged data. Where the layout matters, exact bytes or sizes are compared: a string is a 32-bit
 * count followed by its characters, a short string has a single length byte. Readers report
 * failure by returning false, and several tests also check what the output holds then. The block
 * reader and writer wrap a device and are driven by the same helper functions as a plain device,
 * so their results can be compared with direct access at several block sizes.
 */
#include "runtime/streams.h"
#include "runtime/string_lists.h"

#include <QBuffer>

#include <gtest/gtest.h>

namespace {

// Takes ints so that values above 127, such as 0xFF, can stand in the braces without a narrowing
// error; each is cut to one byte.
QByteArray bytesOf(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

struct StringRow
{
    const char *name;
    QString text;
};

class AStringRoundTrip : public ::testing::TestWithParam<StringRow>
{
};

TEST_P(AStringRoundTrip, ReadGivesBackWhatWasWritten)
{
    QBuffer buf;
    buf.open(QIODevice::ReadWrite);
    ASSERT_TRUE(WriteAString(buf, GetParam().text));
    // A second string behind the first shows that the first read stops exactly at its own end.
    ASSERT_TRUE(WriteAString(buf, QStringLiteral("next")));
    // Each string takes 4 bytes of count and 2 per UTF-16 unit. For "word list", with 9 units,
    // that is 4 + 18 + 4 + 8 = 34.
    EXPECT_EQ(buf.size(), 4 + 2 * GetParam().text.size() + 4 + 8);
    buf.seek(0);
    QString back;
    QString next;
    ASSERT_TRUE(ReadAString(buf, back));
    ASSERT_TRUE(ReadAString(buf, next));
    EXPECT_EQ(back, GetParam().text);
    EXPECT_EQ(next, QStringLiteral("next"));
}

// The last text has 6 units: a, the two halves of a surrogate pair, U+00E9, a zero and b. Its
// length is passed because fromUtf16 would otherwise stop at the zero.
const StringRow kStrings[] = {
    {"empty", QString()},
    {"ascii", QStringLiteral("word list")},
    {"surrogates_and_nul", QString::fromUtf16(u"a\U0001F600\u00e9\0b", 6)},
};

// The row's name becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Streams, AStringRoundTrip, ::testing::ValuesIn(kStrings),
                         [](const auto &p) { return std::string(p.param.name); });

TEST(Streams, AStringGoldenBytes)
{
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    ASSERT_TRUE(WriteAString(buf, QString::fromUtf16(u"a\u00e9")));
    // int32 count 2, then "a" and "é" as UTF-16LE.
    EXPECT_EQ(buf.data(), bytesOf({2, 0, 0, 0, 0x61, 0, 0xE9, 0}));
}

struct DamagedRow
{
    const char *name;
    QByteArray bytes;
};

class DamagedAString : public ::testing::TestWithParam<DamagedRow>
{
};

TEST_P(DamagedAString, FailsWithoutReadingPastTheEnd)
{
    QByteArray data = GetParam().bytes;
    QBuffer buf(&data);
    buf.open(QIODevice::ReadOnly);
    // Old contents show that a failed read empties the output instead of leaving it as it was.
    QString text = QStringLiteral("old");
    EXPECT_FALSE(ReadAString(buf, text));
    EXPECT_TRUE(text.isEmpty());
}

// In order: 2 of the 4 count bytes; a count of -1; a count of 2147483647, whose 4294967294 bytes
// do not fit a signed 32-bit number; 3 units needing 6 bytes with 4 left; 1 unit with a single
// byte left.
const DamagedRow kDamaged[] = {
    {"no_count", bytesOf({1, 0})},
    {"negative_count", bytesOf({0xFF, 0xFF, 0xFF, 0xFF, 0x61, 0})},
    {"huge_count", bytesOf({0xFF, 0xFF, 0xFF, 0x7F, 0x61, 0})},
    {"count_beyond_end", bytesOf({3, 0, 0, 0, 0x61, 0, 0x62, 0})},
    {"odd_byte_short", bytesOf({1, 0, 0, 0, 0x61})},
};

INSTANTIATE_TEST_SUITE_P(Streams, DamagedAString, ::testing::ValuesIn(kDamaged),
                         [](const auto &p) { return std::string(p.param.name); });

TEST(Streams, UnknownLengthPointerInBothWidths)
{
    QBuffer buf;
    buf.open(QIODevice::ReadWrite);
    // The width is not stored: the 23 bytes are all counts and characters. A reader must therefore
    // pass the same flags in the same order.
    ASSERT_TRUE(WriteUnknownLengthPointer(buf, QStringLiteral("caf\u00e9"), false));
    ASSERT_TRUE(WriteUnknownLengthPointer(buf, QStringLiteral("\u0436\u0443\u043a"), true));
    // U+0436 lies above the 8-bit range, so the narrow form holds a question mark. The call still
    // succeeds, but the letter is lost.
    ASSERT_TRUE(WriteUnknownLengthPointer(buf, QStringLiteral("\u0436"), false));
    // 8-bit: count 4 and 4 bytes; UTF-16: count 3 and 6 bytes; 8-bit again: "?".
    EXPECT_EQ(buf.size(), 8 + 10 + 5);
    buf.seek(0);
    QString a, b, c;
    ASSERT_TRUE(ReadUnknownLengthPointer(buf, a, false));
    ASSERT_TRUE(ReadUnknownLengthPointer(buf, b, true));
    ASSERT_TRUE(ReadUnknownLengthPointer(buf, c, false));
    EXPECT_EQ(a, QStringLiteral("caf\u00e9"));
    EXPECT_EQ(b, QStringLiteral("\u0436\u0443\u043a"));
    EXPECT_EQ(c, QStringLiteral("?"));

    QByteArray huge = bytesOf({0x00, 0x00, 0x00, 0x40, 1, 2});
    QBuffer bad(&huge);
    bad.open(QIODevice::ReadOnly);
    EXPECT_FALSE(ReadUnknownLengthPointer(bad, a, false));
}

// The characters of a text read in either width, little-endian; a text cut short gives false
// and no text.
TEST(Streams, CharactersInBothWidths)
{
    for (const bool unicode : {false, true}) {
        SCOPED_TRACE(unicode);
        // The same four bytes are four narrow characters or two wide ones: 61 62 becomes 0x6261
        // and E9 04 becomes 0x04E9.
        QByteArray bytes = bytesOf({'a', 'b', 0xE9, 0x04});
        QBuffer buf(&bytes);
        buf.open(QIODevice::ReadOnly);
        QString text = QStringLiteral("old");
        ASSERT_TRUE(lx::readCharacters(buf, unicode ? 2 : 4, unicode, text));
        EXPECT_EQ(text,
                  unicode ? QStringLiteral("\u6261\u04e9") : QStringLiteral("ab\u00e9\u0004"));
        // Starting over leaves the count as the only reason to fail: 3 wide characters need 6
        // bytes and 5 narrow ones need 5, but there are 4.
        buf.seek(0);
        EXPECT_FALSE(lx::readCharacters(buf, unicode ? 3 : 5, unicode, text));
        EXPECT_TRUE(text.isEmpty());
    }
}

TEST(Streams, ShortStringTakesAtMost255Characters)
{
    QBuffer buf;
    buf.open(QIODevice::ReadWrite);
    // The length is one byte, so 300 characters are cut to 255 and the call still succeeds; 1 +
    // 255 gives 256 bytes.
    ASSERT_TRUE(WriteShortString(buf, QByteArray(300, 'x')));
    EXPECT_EQ(buf.size(), 256);
    buf.seek(0);
    QByteArray back;
    ASSERT_TRUE(ReadShortString(buf, back));
    EXPECT_EQ(back, QByteArray(255, 'x'));
    EXPECT_FALSE(ReadShortString(buf, back));
}

TEST(Streams, StreamableStringListRoundTripAndDamage)
{
    TMyStreamableStringlist notes{QStringLiteral("first"), QString(), QStringLiteral("\tthird")};
    QBuffer buf;
    buf.open(QIODevice::ReadWrite);
    ASSERT_TRUE(notes.SaveToStream(buf));
    buf.seek(0);
    // Reading must replace this entry, not append to it.
    TMyStreamableStringlist back{QStringLiteral("stale")};
    ASSERT_TRUE(back.ReadFromStream(buf));
    EXPECT_EQ(back, notes);

    // A count that the remaining bytes cannot hold fails before anything is allocated.
    QByteArray huge = bytesOf({0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0});
    QBuffer bad(&huge);
    bad.open(QIODevice::ReadOnly);
    EXPECT_FALSE(back.ReadFromStream(bad));
    EXPECT_TRUE(back.isEmpty());

    // Cut inside the last string: false, the strings before it stay.
    QByteArray cut = buf.data().left(buf.size() - 2);
    QBuffer cutBuf(&cut);
    cutBuf.open(QIODevice::ReadOnly);
    // The failed read before left the list empty, so the two strings come from this one. Only the
    // result tells a caller that the list is incomplete.
    EXPECT_FALSE(back.ReadFromStream(cutBuf));
    EXPECT_EQ(back, (QStringList{QStringLiteral("first"), QString()}));
}

TEST(Streams, StringListWithIntegersKeepsFirstOrder)
{
    TStringlistWithIntegerList heads;
    // The second "be" finds the index of the first, so 3 and 7 land in one list. Integers must
    // give access to the stored list, or the added numbers would be lost.
    heads.Integers(heads.AddOrFind(QStringLiteral("be"))).Add(3);
    heads.Integers(heads.AddOrFind(QStringLiteral("go"))).Add(1);
    heads.Integers(heads.AddOrFind(QStringLiteral("be"))).Add(7);
    ASSERT_EQ(heads.Count(), 2);
    EXPECT_EQ(heads.Strings(0), QStringLiteral("be"));
    EXPECT_EQ(heads.Integers(0), (T1LongintList{3, 7}));
    EXPECT_EQ(heads.IndexOf(QStringLiteral("go")), 1);
    EXPECT_EQ(heads.IndexOf(QStringLiteral("do")), -1);
}

// Small reads, skips and seeks through a reader of a few bytes' block give what the device
// holds from where it stood, the length checks see the device's end, and the device is left
// just after what was read.
TEST(BlockStreams, ReaderGivesTheDevicesBytesAcrossBlocks)
{
    QByteArray data;
    // Each byte equals its offset, so a read from the wrong place shows at once.
    for (int i = 0; i < 100; ++i)
        data.append(char(i));
    // With blocks of 1, reads longer than a byte cross blocks; with 1000, all 100 bytes fit in
    // one.
    for (const qint64 blockBytes : {1, 3, 7, 64, 1000}) {
        QBuffer device(&data);
        device.open(QIODevice::ReadOnly);
        // Starting at 10 shows that the reader's positions are the device's own, not counted from
        // where it was opened.
        ASSERT_TRUE(device.seek(10));
        {
            lx::BlockReader in(device, blockBytes);
            ASSERT_TRUE(in.open());
            EXPECT_EQ(in.pos(), 10);
            EXPECT_EQ(lx::bytesRemaining(in), 90);
            char two[2];
            ASSERT_TRUE(lx::readBytes(in, two, 2));
            EXPECT_EQ(QByteArray(two, 2), data.mid(10, 2)) << blockBytes;
            // Goes from 12 to 17. The number then takes 17 to 20, and the seek to 12 goes back
            // over bytes already read.
            ASSERT_TRUE(lx::skipBytes(in, 5));
            std::int32_t v = 0;
            ASSERT_TRUE(lx::readLE(in, v));
            EXPECT_EQ(v, lx::getInt32(data.constData(), 17)) << blockBytes;
            ASSERT_TRUE(in.seek(12));
            char back[11];
            ASSERT_TRUE(lx::readBytes(in, back, 11));
            EXPECT_EQ(QByteArray(back, 11), data.mid(12, 11)) << blockBytes;
            // The position is 12 + 11 = 23 with 77 bytes left, so 78 is one too many for the skip
            // and for the read.
            EXPECT_FALSE(lx::skipBytes(in, 78));
            char rest[80];
            EXPECT_FALSE(lx::readBytes(in, rest, 78)) << blockBytes;
            // Set again so that the next read does not depend on where a failed one left the
            // position.
            ASSERT_TRUE(in.seek(23));
            ASSERT_TRUE(lx::readBytes(in, rest, 77));
            EXPECT_EQ(QByteArray(rest, 77), data.mid(23)) << blockBytes;
            EXPECT_FALSE(lx::readBytes(in, rest, 1));
            // The reader's life ends with this block. The device must then stand at 40, however
            // far a block was read ahead.
            ASSERT_TRUE(in.seek(40));
        }
        EXPECT_EQ(device.pos(), 40) << blockBytes;
    }
    QByteArray empty;
    QBuffer writeOnly(&empty);
    writeOnly.open(QIODevice::WriteOnly);
    lx::BlockReader cannotRead(writeOnly, 8);
    EXPECT_FALSE(cannotRead.open());
}

// Writes through a writer of a few bytes' block, with a seek back to patch a count as saved
// lists do, leave the same bytes as writing directly, and the device just after them.
TEST(BlockStreams, WriterLeavesTheBytesOfDirectWrites)
{
    const auto write = [](QIODevice &s) {
        bool ok = lx::writeBytes(s, "head", 4);
        // Taken before the placeholder is written, since the count is patched here later. It is an
        // absolute position: 3 + 4 = 7 after "pre" and "head".
        const qint64 countAt = s.pos();
        ok = ok && lx::writeLE<std::int32_t>(s, 0);
        for (int i = 0; i < 20; ++i)
            ok = ok && lx::writeLE<std::int16_t>(s, std::int16_t(i * 257));
        ok = ok && lx::writeBytes(s, QByteArray(40, 'x').constData(), 40);
        const qint64 end = s.pos();
        // Patches the count at 7 and returns to 91. Without the last seek, "tail" would overwrite
        // the numbers behind the count.
        ok = ok && s.seek(countAt) && lx::writeLE<std::int32_t>(s, 20) && s.seek(end);
        return ok && lx::writeBytes(s, "tail", 4);
    };
    QBuffer direct;
    direct.open(QIODevice::WriteOnly);
    ASSERT_TRUE(direct.write("pre", 3) == 3);
    ASSERT_TRUE(write(direct));
    // The function writes 92 bytes: a block of 4096 can hold them all, patch included, while 1, 5
    // and 16 cannot.
    for (const qint64 blockBytes : {1, 5, 16, 4096}) {
        QBuffer device;
        device.open(QIODevice::WriteOnly);
        ASSERT_TRUE(device.write("pre", 3) == 3);
        lx::BlockWriter out(device, blockBytes);
        ASSERT_TRUE(out.open());
        EXPECT_EQ(out.pos(), 3);
        ASSERT_TRUE(write(out));
        // Bytes may still sit in the writer's block until this call, so the device is compared
        // only afterwards.
        ASSERT_TRUE(out.flush());
        EXPECT_EQ(device.data(), direct.data()) << blockBytes;
        EXPECT_EQ(device.pos(), direct.pos()) << blockBytes;
    }
}

// A device that takes no bytes makes the writer's flush fail.
TEST(BlockStreams, WriterTellsAFailedWrite)
{
    QByteArray bytes;
    QBuffer readOnly(&bytes);
    readOnly.open(QIODevice::ReadOnly);
    lx::BlockWriter refused(readOnly, 8);
    EXPECT_FALSE(refused.open());

    QBuffer device;
    device.open(QIODevice::WriteOnly);
    lx::BlockWriter out(device, 8);
    ASSERT_TRUE(out.open());
    // Three bytes fit in the block of 8, so success here does not prove that they reached the
    // device.
    ASSERT_TRUE(lx::writeBytes(out, "abc", 3));
    device.close();
    // Reopened for reading under the writer, so the device takes no more bytes.
    device.open(QIODevice::ReadOnly);
    EXPECT_FALSE(out.flush());
    // Ten bytes are more than the block holds, so they cannot just be kept for later and the write
    // itself must fail.
    EXPECT_FALSE(lx::writeBytes(out, "abcdefghij", 10));
}

} // namespace
