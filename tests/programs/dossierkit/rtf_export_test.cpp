/*
 * Checks how text with highlighted hits is written as RTF. One test looks at the header, which
 * carries the font, size and colours. The table and the head line test compare the exact bytes
 * after it, which body() cuts out of the whole result.
 */
#include "programs/dossierkit/rtf_export.h"

#include <gtest/gtest.h>

using namespace dossierkit;

namespace {

// The body after the header (font and colour tables and the paragraph settings).
QByteArray body(const QByteArray &rtf)
{
    // The header ends with this marker of five bytes: a backslash, cf1 and the line feed. Without
    // it the result is empty and matches none of the expected bodies.
    const qsizetype at = rtf.indexOf("\\cf1\n");
    return at < 0 ? QByteArray() : rtf.mid(at + 5);
}

TEST(RtfExport, HeaderHasFontAndColourTables)
{
    TRtfLook look;
    look.fontName = QStringLiteral("Noto Sans");
    look.fontSizePt = 11;
    look.highlight = QColor(200, 10, 20);
    const QByteArray rtf = HighlightedTextToRtf(u"x", {}, look);
    EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi"));
    EXPECT_TRUE(rtf.contains("{\\fonttbl{\\f0\\fnil Noto Sans;}}"));
    // The empty first entry is colour 0, the reader's default. Black is therefore \cf1 and the
    // highlight \cf2, the number used in the bodies below.
    EXPECT_TRUE(rtf.contains("{\\colortbl ;\\red0\\green0\\blue0;\\red200\\green10\\blue20;}"));
    // RTF gives font sizes in half points, so 11 becomes 22.
    EXPECT_TRUE(rtf.contains("\\fs22"));
    EXPECT_TRUE(rtf.endsWith("}\n"));
}

struct RtfCase
{
    const char *name;
    const char16_t *text;
    QList<THighlightHit> hits;
    QByteArray expected;
};

const RtfCase kCases[] = {
    {"plain_escapes", u"a{b}\\c\td", {}, "a\\{b\\}\\\\c\\tab d\\par\n}\n"},
    {"line_breaks", u"one\r\ntwo\nthree", {}, "one\\par\ntwo\\par\nthree\\par\n}\n"},
    {"unicode_escapes", u"é€😀", {}, "\\u233?\\u8364?\\u-10179?\\u-8704?\\par\n}\n"},
    {"bold_runs",
     u"the cat and dog",
     {{4, 3, 0}, {12, 3, 1}},
     "the {\\b\\cf2 cat} and {\\b\\cf2 dog}\\par\n}\n"},
    {"overlapping_hits_one_run", u"abcdef", {{1, 3, 0}, {2, 3, 1}}, "a{\\b\\cf2 bcde}f\\par\n}\n"},
    {"hit_past_the_end_clipped", u"abc", {{2, 5, 0}}, "ab{\\b\\cf2 c}\\par\n}\n"},
};

class RtfBody : public ::testing::TestWithParam<RtfCase>
{
};

TEST_P(RtfBody, IsWrittenAsExpected)
{
    const RtfCase &c = GetParam();
    EXPECT_EQ(body(HighlightedTextToRtf(QString::fromUtf16(c.text), c.hits, TRtfLook{})),
              c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, RtfBody, ::testing::ValuesIn(kCases),
                         [](const auto &param_info) { return std::string(param_info.param.name); });

TEST(RtfExport, HeadLinesComeFirst)
{
    const QByteArray rtf =
        HighlightedTextToRtf(u"t", {}, TRtfLook{}, {QStringLiteral("A"), QStringLiteral("<b>")});
    // Each head line is a paragraph of its own before the text. Angle brackets mean nothing in RTF
    // and go through unescaped.
    EXPECT_EQ(body(rtf), QByteArray("A\\par\n<b>\\par\nt\\par\n}\n"));
}

} // namespace
