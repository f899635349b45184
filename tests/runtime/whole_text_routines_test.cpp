// The whole-text routines: line ends, mark-up, title case, counts and code pages.

#include "runtime/text/text_conversions.h"

#include <gtest/gtest.h>

namespace {

// A plain function pointer holds the routine, so those with further parameters are wrapped below
// to fit one signature.
struct TextCase
{
    const char *name;
    QString (*routine)(const QString &);
    const char16_t *in;
    const char16_t *out;
};

QString unix(const QString &s)
{
    return UnixStringToWindowsStringW(s);
}
QString markup(const QString &s)
{
    // The breaks have to be put in first, because removing the mark-up takes away the closing tags
    // they depend on. The limit of 10 keeps "<abcdefghijk>", which has 11 characters between its
    // brackets.
    return WithoutMarkup(ParaDivHeadingEndToCRLF(s), u'<', u'>', 10);
}
QString title(const QString &s)
{
    return TitleCasedString(s, false);
}

class WholeTextRoutines : public testing::TestWithParam<TextCase>
{
};

TEST_P(WholeTextRoutines, GiveTheExpectedText)
{
    const TextCase &c = GetParam();
    EXPECT_EQ(c.routine(QString::fromUtf16(c.in)), QString::fromUtf16(c.out));
}

// A line feed that already follows a carriage return is left alone, and a "<" that is not closed
// stays as text.
const TextCase kTextCases[] = {
    {"lone_line_feeds", unix, u"a\nb\r\nc\n", u"a\r\nb\r\nc\r\n"},
    {"line_feed_first", unix, u"\n\nx", u"\r\n\r\nx"},
    {"no_line_feeds", unix, u"a\r\nb", u"a\r\nb"},
    {"tags_removed", markup, u"<s n=\"1\">Hi</s> 1 < 2", u"Hi 1 < 2"},
    {"paragraph_ends_become_breaks", markup, u"<p>a</P><h2>b</h2 ><div>c</div>x",
     u"a\r\nb\r\nc\r\nx"},
    {"long_tag_kept", markup, u"<abcdefghijk>x", u"<abcdefghijk>x"},
    {"tag_across_lines", markup, u"a<b\r\nc>d", u"ad"},
    {"title_case", title, u"the CAT's \u00E9t\u00E9", u"The Cat's \u00C9t\u00E9"},
};

INSTANTIATE_TEST_SUITE_P(Texts, WholeTextRoutines, testing::ValuesIn(kTextCases),
                         [](const auto &row) { return std::string(row.param.name); });

TEST(WholeTextRoutines, CountsAndCodePages)
{
    qsizetype changes = 0;
    UnixStringToWindowsStringW(QStringLiteral("a\nb\n"), &changes);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(LCIDToCodePage(0x0419), 1251);
    // This identifier and the next share the low ten bits, 0x01A, but need different code pages,
    // so the language part alone cannot decide. The same holds for 0x0404 and 0x0804.
    EXPECT_EQ(LCIDToCodePage(0x0C1A), 1251);
    EXPECT_EQ(LCIDToCodePage(0x041A), 1250);
    EXPECT_EQ(LCIDToCodePage(0x0411), 932);
    EXPECT_EQ(LCIDToCodePage(0x0404), 950);
    EXPECT_EQ(LCIDToCodePage(0x0804), 936);
    EXPECT_EQ(LCIDToCodePage(0x0409), 1252);
}

} // namespace
