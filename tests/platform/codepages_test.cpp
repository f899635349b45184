#include "platform/text/codepages.h"

#include <gtest/gtest.h>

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
