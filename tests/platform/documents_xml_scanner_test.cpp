/*
 * Feeds small XML inputs to a pull scanner and checks the tokens it hands out. trace() calls
 * next() until End or Invalid and joins what it saw into one string, so a table row needs only an
 * input and the expected string. A row that ends in "!" also pins how far the scanner got before
 * it refused. Attribute lookup has its own test because the trace does not show attributes.
 */
#include "platform/documents/xml_scanner.h"

#include <gtest/gtest.h>

namespace xml_scanner_test {

using lx::documents::XmlScanner;
using Token = XmlScanner::Token;

// The tokens of a part written out: "<name>" for a start, "</name>" for an end, the decoded
// text as it stands, "!" and the stop for an invalid part.
QString trace(const QByteArray &xml)
{
    XmlScanner x(xml);
    QString out;
    for (;;) {
        switch (x.next()) {
        case Token::StartElement:
            out += u'<' + QString::fromUtf8(x.name()) + u'>';
            break;
        case Token::EndElement:
            out += QStringLiteral("</") + QString::fromUtf8(x.name()) + u'>';
            break;
        case Token::Text:
            // A false return ends the trace just as Invalid does, so a row such as unknown_entity
            // does not tell which of the two calls refused the text.
            if (!x.appendText(out))
                return out + u'!';
            break;
        case Token::End:
            return out;
        case Token::Invalid:
            return out + u'!';
        }
    }
}

struct ScanRow
{
    const char *name;
    QByteArray xml;
    // Read up to the terminating zero, as fromUtf16 gets no length.
    const char16_t *tokens;
};

const ScanRow kScanRows[] = {
    {"declaration_comment_and_self_closing",
     "<?xml version=\"1.0\"?>\n<!-- c --><a x='1'><b/>t</a>\n", u"<a><b></b>t</a>"},
    {"prefixes_give_local_names", "<x:a xmlns:x=\"u\"><x:b>t</x:b></x:a>", u"<a><b>t</b></a>"},
    {"references_decoded", "<a>&lt;&gt;&amp;&quot;&apos;&#65;&#x3B1;&#x1F600;</a>",
     u"<a><>&\"'A\u03B1\U0001F600</a>"},
    {"line_ends_made_lf", "<a>one\r\ntwo\rthree</a>", u"<a>one\ntwo\nthree</a>"},
    {"cdata_kept_as_it_stands", "<a><![CDATA[<b>&amp;]]></a>", u"<a><b>&amp;</a>"},
    {"utf8_text", "<a>caf\xC3\xA9 \xE4\xBD\xA0</a>", u"<a>caf\u00E9 \u4F60</a>"},
    {"mismatched_end", "<a><b></a></b>", u"<a><b>!"},
    {"unclosed_root", "<a><b></b>", u"<a><b></b>!"},
    {"text_outside_the_root", "x<a/>", u"!"},
    {"second_root", "<a/><b/>", u"<a></a>!"},
    {"document_type_refused", "<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>", u"!"},
    {"unknown_entity", "<a>&e;</a>", u"<a>!"},
    {"character_reference_zero", "<a>&#0;</a>", u"<a>!"},
    {"surrogate_reference", "<a>&#xD800;</a>", u"<a>!"},
    {"unquoted_attribute", "<a x=1/>", u"!"},
    {"attributes_run_together", "<a x=\"1\"y=\"2\"/>", u"!"},
    {"lt_in_attribute", "<a x=\"<\"/>", u"!"},
    {"empty_part", "", u"!"},
    {"cut_inside_a_tag", "<a><b x=\"1", u"<a>!"},
};

class XmlScan : public ::testing::TestWithParam<ScanRow>
{
};

TEST_P(XmlScan, Tokens)
{
    EXPECT_EQ(trace(GetParam().xml), QString::fromUtf16(GetParam().tokens));
}

INSTANTIATE_TEST_SUITE_P(Documents, XmlScan, ::testing::ValuesIn(kScanRows),
                         [](const auto &p) { return std::string(p.param.name); });

TEST(XmlScanner, AttributesByLocalName)
{
    XmlScanner x("<c r=\"B2\" s='3' x:t=\"s\" empty=\"\"/>");
    ASSERT_EQ(x.next(), Token::StartElement);
    EXPECT_EQ(x.attribute("r"), QByteArrayView("B2"));
    EXPECT_EQ(x.attribute("s"), QByteArrayView("3"));
    EXPECT_EQ(x.attribute("t"), QByteArrayView("s"));
    // An attribute that is present but empty is told from a missing one by isNull() alone;
    // isEmpty() is true for both.
    EXPECT_TRUE(x.attribute("empty").isEmpty());
    EXPECT_FALSE(x.attribute("empty").isNull());
    EXPECT_TRUE(x.attribute("none").isNull());
    // A self-closing element still yields its own end token, so callers need no special case.
    EXPECT_EQ(x.next(), Token::EndElement);
    EXPECT_EQ(x.next(), Token::End);
}

TEST(XmlScanner, NestingIsCapped)
{
    const int deep = lx::documents::kMaxXmlDepth;
    EXPECT_FALSE(
        trace(QByteArray("<a>").repeated(deep) + QByteArray("</a>").repeated(deep)).endsWith(u'!'));
    // The tags balance here too, so the one extra level is the only reason to refuse this input.
    EXPECT_TRUE(trace(QByteArray("<a>").repeated(deep + 1) + QByteArray("</a>").repeated(deep + 1))
                    .endsWith(u'!'));
}

} // namespace xml_scanner_test
