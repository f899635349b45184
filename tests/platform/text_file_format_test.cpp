/*
 * Checks the guess of a text's format from its bytes, first on buffers in memory and then on files
 * read by name. A table gives the expected format and the length of the byte-order mark for whole
 * texts and for chunks cut from longer ones. The file test shows that the verdict rests on the
 * first chunk alone.
 */
#include "platform/text/file_format.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace lx::text;

struct FormatRow
{
    const char *name;
    QByteArray bytes;
    // True when the bytes are only the start of a longer text. A sequence left open at the end is
    // then no fault: "caf\xC3" is UTF-8 as a chunk but 8-bit as a whole text.
    bool truncated;
    TLXFileFormat format;
    int bomLength;
};

// Rows with zero bytes give their length, as QByteArray would otherwise stop at the first zero.
const FormatRow kRows[] = {
    {"empty", QByteArray(), false, detected::Unknown, 0},
    {"ascii", QByteArray("plain text\r\n"), false, detected::PlainAscii, 0},
    {"utf8", QByteArray("caf\xC3\xA9"), false, detected::Utf8, 0},
    {"utf8_mark", QByteArray("\xEF\xBB\xBFx"), false, detected::Utf8, 3},
    {"utf16le_mark", QByteArray("\xFF\xFEx\0", 4), false, detected::Utf16LE, 2},
    {"utf16be_mark", QByteArray("\xFE\xFF\0x", 4), false, detected::Utf16BE, 2},
    // UTF-16 without a mark is never guessed: its bytes are well-formed ASCII with zeros.
    {"utf16_unmarked", QByteArray("a\0b\0", 4), false, detected::PlainAscii, 0},
    {"latin1", QByteArray("caf\xE9 au lait"), false, detected::EightBit, 0},
    {"utf8_cut_whole_text", QByteArray("caf\xC3"), false, detected::EightBit, 0},
    {"utf8_cut_by_chunk_end", QByteArray("caf\xC3"), true, detected::Utf8, 0},
    {"bad_byte_in_chunk", QByteArray("a\xC3(b"), true, detected::EightBit, 0},
};

class FileBufferTypeTest : public ::testing::TestWithParam<FormatRow>
{
};

TEST_P(FileBufferTypeTest, JudgesTheBytes)
{
    const FormatRow &row = GetParam();
    // No mark has length -1, so the check below also proves that the length is written when it is
    // 0.
    int bom = -1;
    EXPECT_EQ(FileBufferType(row.bytes, row.truncated, &bom), row.format);
    EXPECT_EQ(bom, row.bomLength);
}

INSTANTIATE_TEST_SUITE_P(Rows, FileBufferTypeTest, ::testing::ValuesIn(kRows),
                         [](const auto &row) { return std::string(row.param.name); });

TEST(FileContentsFormat, JudgesOnlyTheFirstChunk)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("t.txt"));
    // An ASCII first chunk with a UTF-8 sequence cut by its end, then a byte that is no UTF-8:
    // what lies after the first chunk does not decide.
    QByteArray bytes(kFirstChunkBytes - 1, 'a');
    // The letters fill all but one byte of the first chunk, so 0xC3 is its last byte while 0xA9
    // and 0xFF lie beyond it.
    bytes += "\xC3\xA9\xFF";
    {
        // The file is closed at the end of this block, which flushes the bytes before they are
        // read back by name.
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    EXPECT_EQ(FileContentsFormat(name), detected::Utf8);
    EXPECT_EQ(FileContentsFormat(dir.filePath(QStringLiteral("missing"))), detected::Unknown);
    EXPECT_EQ(FileContentsFormat(dir.path()), detected::Unknown); // a folder
}

TEST(FileBufferType, Utf16FlavoursGoTogether)
{
    EXPECT_TRUE(VariantFlavoursOfUTF16(detected::Utf16LE, detected::Utf16BE));
    // Two equal flavours count as going together too, not only opposite ones.
    EXPECT_TRUE(VariantFlavoursOfUTF16(detected::Utf16LE, detected::Utf16LE));
    EXPECT_FALSE(VariantFlavoursOfUTF16(detected::Utf16LE, detected::Utf8));
}

} // namespace
