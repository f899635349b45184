// User entity files and the HTML text functions.

#include "framework/html_utils.h"

#include <gtest/gtest.h>
#include <string_view>

namespace {
using namespace std::literals;

// Builds a byte order mark followed by two bytes per code unit. "A" (0x0041) becomes FF FE 41 00
// in little-endian order and FE FF 00 41 in big-endian order.
QByteArray utf16(const QString &text, bool bigEndian)
{
    QByteArray out = bigEndian ? QByteArray("\xFE\xFF", 2) : QByteArray("\xFF\xFE", 2);
    for (const QChar c : text) {
        const char hi = static_cast<char>(c.unicode() >> 8);
        const char lo = static_cast<char>(c.unicode() & 0xFF);
        out.append(bigEndian ? hi : lo).append(bigEndian ? lo : hi);
    }
    return out;
}

TEST(EntityFiles, BothUtf16OrdersReadTheSameEntries)
{
    // The comma inside the comment must not start a new entry, and both CR LF and the tab must
    // work as separators.
    const QString text = QStringLiteral("&eacute;\t233\r\n; a comment, with a comma\r\n&x (y) 5");
    TEntityRecList le;
    TEntityRecList be;
    ASSERT_TRUE(le.LoadedFromStream(utf16(text, false)));
    ASSERT_TRUE(be.LoadedFromStream(utf16(text, true)));
    ASSERT_EQ(le.Count(), be.Count());
    for (int i = 0; i < le.Count(); ++i) {
        EXPECT_EQ(le.Item(i).data.human, be.Item(i).data.human);
        EXPECT_EQ(le.Item(i).data.char_num, be.Item(i).data.char_num);
    }
    // "(" ends an entry in UTF-16 text: "&x (y) 5" gives "&x" (dropped: no value) and "5".
    ASSERT_EQ(le.Count(), 1);
    EXPECT_EQ(le.Item(0).data.human, QStringLiteral("&eacute;"));
    EXPECT_EQ(le.Item(0).data.char_num, 233);
    // The length counts the ampersand and the semicolon: "&eacute;" has 8 characters.
    EXPECT_EQ(le.Item(0).data.len, 8);
}

TEST(EntityFiles, EightBitCommentsAndParentheses)
{
    TEntityRecList list;
    ASSERT_TRUE(list.LoadedFromStream(QByteArray("&gt; 62\n;&lt; 60, &amp; 38\n&p(x) 112")));
    ASSERT_EQ(list.Count(), 2); // the comment line goes whole; "(" does not end 8-bit entries
    EXPECT_EQ(list.Item(1).data.human, QStringLiteral("&p(x)"));
    EXPECT_EQ(list.Item(1).data.char_num, 112);
    // A stream that yields no entry counts as a failed load, just like a file that cannot be
    // opened.
    EXPECT_FALSE(list.LoadedFromStream(QByteArray("x")));
    EXPECT_FALSE(list.LoadedFromFile(QStringLiteral("/nonexistent/entities.txt")));
}

TEST(EntityFiles, ValueMayBeACharacter)
{
    TEntityRecList list;
    // Only the first line makes an entry: "-" is not a number, so its own code, 45, is the value.
    // The second line has no value and the third does not start with "&".
    ASSERT_TRUE(list.LoadedFromStream(QByteArray("&dash;\t-\n&none \nnot an entity 5")));
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Item(0).data.char_num, u'-');
}

struct DecodeCase
{
    const char *name;
    std::u16string_view in;
    std::u16string_view out;
};

class EntityDecoding : public testing::TestWithParam<DecodeCase>
{
};

TEST_P(EntityDecoding, UsesTheGlobalList)
{
    const DecodeCase &c = GetParam();
    // The list is shared by the whole process, so each row starts again from the defaults and does
    // not depend on what an earlier test loaded.
    GlobalEntityList().Clear();
    GlobalEntityList().LoadUpDefaults();
    // The explicit size keeps text after a NUL, which a conversion that looks for the terminator
    // would cut off.
    const QString in = QString::fromUtf16(c.in.data(), static_cast<qsizetype>(c.in.size()));
    const QString out = QString::fromUtf16(c.out.data(), static_cast<qsizetype>(c.out.size()));
    EXPECT_EQ(HTMLEntitiesDecoded(in), out);
    // The in-place function gets a bare pointer and no length, so a text with a NUL inside cannot
    // be passed to it whole.
    if (!in.contains(QChar(0))) {
        QString buffer = in;
        EXPECT_EQ(DecodeHTMLEntitiesInPlace(reinterpret_cast<char16_t *>(buffer.data())),
                  out.size());
    }
}

// Text that cannot be decoded must come out unchanged, not dropped. 128512 is 0x1F600 and needs
// two UTF-16 units, so its decoded length is 2; 55296 is 0xD800, half of a pair, and stays as
// written.
const DecodeCase kDecodeCases[] = {
    {"named", u"a &gt; b", u"a > b"},
    {"named_any_case", u"&GT;&Lt;", u"><"},
    {"decimal_and_hex", u"&#65;&#x42;", u"AB"},
    {"hex_upper_x_without_semicolon", u"&#X43 d", u"C d"},
    {"lone_ampersand", u"a & b", u"a & b"},
    {"no_digits", u"&#;", u"&#;"},
    {"unknown_name", u"&nbsp;x", u"&nbsp;x"},
    {"ampersand_at_end", u"x&", u"x&"},
    {"above_bmp_as_pair", u"&#128512;", u"\U0001F600"},
    {"surrogate_not_decoded", u"&#55296;", u"&#55296;"},
    {"no_entities", u"plain text", u"plain text"},
    {"text_after_nul_kept", u"&gt;\u0000&lt;"sv, u">\u0000<"sv},
};

INSTANTIATE_TEST_SUITE_P(Texts, EntityDecoding, testing::ValuesIn(kDecodeCases),
                         [](const auto &row) { return std::string(row.param.name); });

TEST(HtmlText, EscapingAndTagsInColour)
{
    QString out;
    EscapeHTMLText(QStringLiteral("<a href=\"x\">&\u00E9\\"), out);
    EXPECT_EQ(out, QStringLiteral("&lt;a href=&quot;x&quot;&gt;&amp;&#233;&#92;"));
    // The colour value is 0x00BBGGRR; HTML wants RRGGBB.
    TagsInColourAsHTML(QStringLiteral("a<b>c<d"), 0x00FF10, out);
    // 0x00FF10 has blue 00, green FF and red 10, hence #10FF00. The last "<" has no closing ">",
    // so it is neither coloured nor escaped.
    EXPECT_EQ(out, QStringLiteral("a<font color = \"#10FF00\">&lt;b&gt;</font>c<d"));
    // The top byte, 80, must be ignored: blue 12, green 34 and red 56 give #563412.
    TagsInColourAsHTML(QStringLiteral("<x>"), std::int32_t(0x80123456), out);
    EXPECT_EQ(out, QStringLiteral("<font color = \"#563412\">&lt;x&gt;</font>"));
}

TEST(HtmlText, DecodingEscapedTextGivesItBack)
{
    // Loads exactly the four names the escaping writes; other escaped characters come as numbers,
    // which need no entry.
    GlobalEntityList().Clear();
    ASSERT_TRUE(
        GlobalEntityList().LoadedFromStream(QByteArray("&amp; 38\n&quot; 34\n&lt; 60\n&gt; 62\n")));
    const QString texts[] = {
        QStringLiteral("<a href=\"x\">&amp;</a>"),
        QStringLiteral("\u00A0\u00E9\u00FF \\ & ; #"),
        QStringLiteral("&&#;&#x;\"\""),
        QString(),
    };
    // "&amp;" is escaped to "&amp;amp;" and must decode to "&amp;", not "&", so decoded output may
    // not be decoded again.
    for (const QString &text : texts) {
        QString escaped;
        EscapeHTMLText(text, escaped);
        EXPECT_EQ(HTMLEntitiesDecoded(escaped), text) << escaped.toStdString();
    }
    // Puts the defaults back for later tests in this process.
    GlobalEntityList().Clear();
    GlobalEntityList().LoadUpDefaults();
}

} // namespace
