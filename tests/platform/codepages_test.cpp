#include "platform/text/codepages.h"

#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <vector>

using namespace lx::text;

TEST(CodePages, DecodesAndEncodesWindowsPages)
{
    EXPECT_EQ(DecodeCodePage("\x80\xE9", 1252), QString::fromUtf16(u"\u20AC\u00E9"));
    EXPECT_EQ(DecodeCodePage("\xC0", 1251), QString::fromUtf16(u"\u0410"));
    bool lossy = true;
    EXPECT_EQ(EncodeCodePage(u"caf\u00E9", 1252, &lossy), QByteArray("caf\xE9"));
    EXPECT_FALSE(lossy);
    EXPECT_EQ(EncodeCodePage(u"\u0416x", 1252, &lossy), QByteArray("?x"));
    EXPECT_TRUE(lossy);
    qsizetype bad = 0;
    DecodeCodePage("a\xFF", 65001, &bad); // not UTF-8
    EXPECT_EQ(bad, 1);
}

TEST(CodePages, RecognisesUtf8AndByteOrderMarks)
{
    EXPECT_TRUE(IsValidUtf8("plain"));
    EXPECT_TRUE(IsValidUtf8("caf\xC3\xA9"));
    EXPECT_FALSE(IsValidUtf8("caf\xE9"));
    EXPECT_FALSE(IsValidUtf8("\xC0\xAF"));     // overlong
    EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80")); // surrogate
    EXPECT_EQ(DetectBom("\xEF\xBB\xBFx"), Bom::Utf8);
    EXPECT_EQ(DetectBom("\xFF\xFEx"), Bom::Utf16LE);
    EXPECT_EQ(DetectBom("\xFE\xFF"), Bom::Utf16BE);
    EXPECT_EQ(DetectBom("x"), Bom::None);
}

// One byte of 0x80 or above anywhere, in the word-wise part or the tail, is found.
TEST(CodePages, PlainAsciiSeesEveryHighByte)
{
    for (const qsizetype size : {qsizetype(0), qsizetype(1), qsizetype(63), qsizetype(64),
                                 qsizetype(65), qsizetype(200)}) {
        const QByteArray ascii(size, 'a');
        EXPECT_TRUE(IsPlainAscii(ascii)) << size;
        for (qsizetype at = 0; at < size; ++at) {
            QByteArray high = ascii;
            high[at] = char(0x80 | (at & 0x7F));
            EXPECT_FALSE(IsPlainAscii(high)) << size << " at " << at;
        }
    }
}

// Single-byte pages are decoded sixteen bytes at a time with the high bytes looked up; at every
// share of high bytes and every length, the result and the count of unmapped bytes are those of
// byte-by-byte decoding, also when the bytes are decoded in place (read into the second half of
// the text's own buffer, the widened units overwrite them).
TEST(CodePages, SingleByteDecodingAgreesWithByteByByte)
{
    std::mt19937 rng(20240611);
    for (const int codePage : {1252, 1251, 874}) {
        for (const unsigned highPercent : {0u, 3u, 20u, 60u, 100u}) {
            for (const qsizetype n : {1, 15, 16, 17, 31, 32, 33, 48, 100, 1000}) {
                QByteArray bytes(n, Qt::Uninitialized);
                for (char &b : bytes)
                    b = static_cast<char>(rng() % 100 < highPercent ? 0x80 + rng() % 0x80
                                                                    : rng() % 0x80);
                QString expected;
                qsizetype expectedBad = 0;
                for (const char b : bytes) {
                    qsizetype bad = 0;
                    expected += DecodeCodePage(QByteArrayView(&b, 1), codePage, &bad);
                    expectedBad += bad;
                }
                const std::string where = std::to_string(codePage) + ", " +
                                          std::to_string(highPercent) + "% high, " +
                                          std::to_string(n) + " bytes";
                qsizetype bad = -1;
                EXPECT_EQ(DecodeCodePage(bytes, codePage, &bad), expected) << where;
                EXPECT_EQ(bad, expectedBad) << where;
                std::vector<char16_t> buffer(static_cast<std::size_t>(n));
                auto *half = reinterpret_cast<unsigned char *>(buffer.data()) + n;
                std::memcpy(half, bytes.constData(), static_cast<std::size_t>(n));
                qsizetype inPlaceBad = -1;
                ASSERT_TRUE(
                    DecodeSingleByteOverlapping(half, n, buffer.data(), codePage, &inPlaceBad));
                EXPECT_EQ(QStringView(buffer.data(), n), expected) << where;
                EXPECT_EQ(inPlaceBad, expectedBad) << where;
            }
        }
    }
}
