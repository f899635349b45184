#include "platform/documents/docx_text.h"
#include "platform/zip/zip_archive.h"
#include "tests/platform/documents_fixtures.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <random>
#include <string>

namespace {

using lx::documents::DOCXDocumentXmlText;
using lx::documents::DOCXFileText;
using namespace lx_test_documents;

// The sample's text with the two page breaks of its blank page as line ends of their own.
QString SampleDocxText()
{
    QString text = SampleText();
    text.replace(QStringLiteral("\r\n\r\nThe third"), QStringLiteral("\r\n\r\n\r\n\r\nThe third"));
    return text;
}

TEST(DOCXText, SampleGivesTheSourceText)
{
    QString text;
    QString error;
    ASSERT_TRUE(DOCXFileText(FixturePath("sample.docx"), text, error)) << error.toStdString();
    EXPECT_EQ(text, SampleDocxText());
}

TEST(DOCXText, RunsBreaksCellsAndDeletions)
{
    struct Case
    {
        const char *name;
        const char *body;
        QString text;
    };
    const Case cases[] = {
        {"runs_tabs_breaks",
         "<w:p><w:r><w:t>a</w:t><w:tab/><w:t xml:space=\"preserve\">b </w:t></w:r>"
         "<w:r><w:br/><w:t>c</w:t><w:noBreakHyphen/><w:t>d</w:t></w:r></w:p><w:p/>",
         QStringLiteral("a\tb \r\nc-d\r\n\r\n")},
        {"deleted_and_moved_text_left_out",
         "<w:p><w:r><w:t>kept</w:t></w:r><w:del><w:r><w:delText>gone</w:delText></w:r></w:del>"
         "<w:ins><w:r><w:t> new</w:t></w:r></w:ins><w:moveFrom><w:r><w:t>old</w:t></w:r>"
         "</w:moveFrom></w:p>",
         QStringLiteral("kept new\r\n")},
        {"field_code_dropped_result_kept",
         "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText>HYPERLINK "
         "x</w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>"
         "site</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r><w:fldSimple "
         "w:instr=\"PAGE\"><w:r><w:t>3</w:t></w:r></w:fldSimple></w:p>",
         QStringLiteral("site3\r\n")},
        {"table_rows_are_lines_cells_tabs",
         "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>a</w:t></w:r></w:p><w:p><w:r><w:t>b</w:t></w:r>"
         "</w:p></w:tc><w:tc><w:p/></w:tc><w:tc><w:p><w:r><w:t>c</w:t></w:r></w:p></w:tc>"
         "</w:tr><w:tr><w:tc><w:p><w:r><w:t>d</w:t></w:r></w:p></w:tc></w:tr></w:tbl>"
         "<w:p><w:r><w:t>after</w:t></w:r></w:p>",
         QStringLiteral("a b\t\tc\r\nd\r\nafter\r\n")},
        {"fallback_copy_left_out",
         "<w:p><mc:AlternateContent><mc:Choice><w:r><w:t>box</w:t></w:r></mc:Choice>"
         "<mc:Fallback><w:r><w:t>box</w:t></w:r></mc:Fallback></mc:AlternateContent></w:p>",
         QStringLiteral("box\r\n")},
        {"other_namespaces_ignored",
         "<w:p><x:t xmlns:x=\"urn:other\">no</x:t><w:r><w:t>yes</w:t></w:r></w:p>",
         QStringLiteral("yes\r\n")},
        {"deleted_paragraph_marks_join_paragraphs",
         "<w:p><w:pPr><w:jc w:val=\"left\"/><w:rPr><w:del w:id=\"1\" w:author=\"a\"/></w:rPr>"
         "</w:pPr><w:r><w:t>one</w:t></w:r></w:p><w:p><w:pPr><w:rPr><w:moveFrom w:id=\"2\"/>"
         "</w:rPr></w:pPr><w:r><w:t>two</w:t></w:r></w:p><w:p><w:pPr><w:pPrChange><w:pPr>"
         "<w:rPr><w:del/></w:rPr></w:pPr></w:pPrChange></w:pPr><w:r><w:t>three</w:t></w:r>"
         "</w:p>",
         QStringLiteral("onetwothree\r\n")},
        {"deleted_rows_left_out",
         "<w:tbl><w:tr><w:trPr><w:del w:id=\"1\"/></w:trPr><w:tc><w:p><w:pPr><w:rPr><w:del/>"
         "</w:rPr></w:pPr><w:del><w:r><w:delText>x</w:delText></w:r></w:del></w:p></w:tc>"
         "<w:tc><w:p/></w:tc></w:tr><w:tr><w:trPr><w:cantSplit/></w:trPr><w:tc><w:p><w:r>"
         "<w:t>kept</w:t></w:r></w:p></w:tc><w:tc><w:tbl><w:tr><w:trPr><w:del/></w:trPr><w:tc>"
         "<w:p/></w:tc></w:tr><w:tr><w:tc><w:p><w:r><w:t>inner</w:t></w:r></w:p></w:tc></w:tr>"
         "</w:tbl></w:tc></w:tr></w:tbl>",
         QStringLiteral("kept\tinner\r\n")},
        // IF { MERGEFIELD name } = "x" "yes" "no": the inner field's result is part of the
        // outer field's code.
        {"nested_field_result_in_code_left_out",
         "<w:p><w:r><w:t xml:space=\"preserve\">Nested </w:t></w:r><w:r><w:fldChar "
         "w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\"> IF "
         "</w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText>"
         "MERGEFIELD name</w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>"
         "<w:r><w:t>INNERRES</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r><w:r>"
         "<w:instrText xml:space=\"preserve\"> = \"x\" \"yes\" \"no\" </w:instrText></w:r>"
         "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>OUTERRES</w:t></w:r><w:r>"
         "<w:fldChar w:fldCharType=\"end\"/></w:r><w:r><w:t xml:space=\"preserve\"> tail."
         "</w:t></w:r></w:p>",
         QStringLiteral("Nested OUTERRES tail.\r\n")},
        {"fields_in_a_result_kept_in_a_code_not",
         "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/><w:instrText>HYPERLINK x</w:instrText>"
         "<w:fldSimple w:instr=\"REF a\"><w:r><w:t>hidden</w:t></w:r></w:fldSimple><w:tab/>"
         "<w:fldChar w:fldCharType=\"separate\"/><w:t xml:space=\"preserve\">see </w:t>"
         "<w:fldChar w:fldCharType=\"begin\"/><w:instrText>PAGEREF a</w:instrText><w:fldChar "
         "w:fldCharType=\"separate\"/><w:t>4</w:t><w:fldChar w:fldCharType=\"end\"/><w:fldChar "
         "w:fldCharType=\"end\"/><w:t>.</w:t></w:r></w:p>",
         QStringLiteral("see 4.\r\n")},
    };
    for (const Case &c : cases) {
        for (const bool drop : {true, false}) {
            QString text;
            QString error;
            EXPECT_TRUE(DOCXDocumentXmlText(DocxMainPart(c.body), text, error, drop))
                << c.name << error.toStdString();
            EXPECT_EQ(text, c.text) << c.name << " dropping properties " << drop;
        }
    }
}

// The bytes of a literal, NULs included.
template <std::size_t N> QByteArray Bytes(const char (&literal)[N])
{
    return QByteArray(literal, static_cast<qsizetype>(N - 1));
}

// Both ways of reading the main part (cutting the property elements out first, or parsing
// every element) give the same answer on these bytes: the text, or a failure and its reason.
void ExpectBothWaysAgree(const QByteArray &xml, const std::string &name)
{
    QString cut, full, cutError, fullError;
    const bool cutOk = DOCXDocumentXmlText(xml, cut, cutError, true);
    const bool fullOk = DOCXDocumentXmlText(xml, full, fullError, false);
    EXPECT_EQ(cutOk, fullOk) << name;
    EXPECT_EQ(cut, full) << name;
    EXPECT_EQ(cutError, fullError) << name;
}

// Markup that could mislead the cut, and damage inside or beside property elements that the
// XML reader refuses: the cut gives what parsing every element gives.
TEST(DOCXText, CuttingPropertiesAgreesWithFullParsing)
{
    struct Case
    {
        const char *name;
        QByteArray body;
    };
    const Case cases[] = {
        {"quoted_gt_in_values",
         "<w:p><w:pPr><w:rPr><w:b/></w:rPr><w:spacing w:val=\"a>b\"/></w:pPr><w:r><w:rPr/>"
         "<w:t>x</w:t></w:r></w:p><w:sectPr><w:pgSz w:w='1'/></w:sectPr>"},
        {"lt_in_a_value",
         "<w:p><w:pPr><w:rPr><w:b/></w:rPr><w:spacing w:val=\"a>b\" w:x='<'/></w:pPr>"
         "<w:r><w:rPr/><w:t>x&gt;y &amp; z</w:t></w:r></w:p>"},
        {"tags_in_comments_cdata_pis",
         "<w:p><!-- <w:rPr> --><w:r><w:t><![CDATA[a<w:rPr>b]]></w:t></w:r><?pi <w:pPr>?></w:p>"},
        {"prefix_declared_again",
         "<w:p><w:pPr xmlns:w=\"urn:other\"><w:t>other</w:t></w:pPr><w:r><w:t>t</w:t></w:r>"
         "</w:p>"},
        {"mismatched_tags",
         "<w:p><w:pPr><w:b></w:pPr></w:b><w:r><w:t>mismatched</w:t></w:r></w:p>"},
        {"cut_inside_properties", "<w:p><w:pPr><w:b>"},
        {"open_quote", "<w:p><w:pPr><w:b w:val=\"open></w:pPr></w:p>"},
        {"open_comment", "<w:p><!-- open comment <w:r><w:t>t</w:t></w:r></w:p>"},
        {"names_like_properties",
         "<w:p><w:rPrX><w:t>kept</w:t></w:rPrX><x:pPr xmlns:x=\"urn:x\"/></w:p>"},
        {"white_space_in_tags",
         "<w:p><w:pPr><w:x/>\t<w:y a='1'/></w:pPr  ><w:r><w:t>spaces</w:t></w:r></w:p >"},
        {"nul_in_a_cell_property",
         Bytes("<w:tbl><w:tr><w:tc><w:tcPr><w:tcW w:w=\"2\0\" w:type=\"dxa\"/></w:tcPr><w:p>"
               "<w:r><w:t>cell</w:t></w:r></w:p></w:tc></w:tr></w:tbl>")},
        {"control_character_in_a_value", "<w:p><w:pPr><w:jc w:val=\"le\x01ft\"/></w:pPr></w:p>"},
        {"broken_utf8_in_a_value", "<w:p><w:rPr><w:rFonts w:ascii=\"\xC3(\"/></w:rPr></w:p>"},
        {"noncharacter_in_a_value",
         "<w:p><w:rPr><w:rFonts w:ascii=\"\xEF\xBF\xBE\"/></w:rPr></w:p>"},
        {"non_ascii_value", "<w:p><w:rPr><w:rFonts w:eastAsia=\"\xE5\xAE\x8B\xE4\xBD\x93\"/>"
                            "</w:rPr><w:r><w:t>t</w:t></w:r></w:p>"},
        {"undeclared_prefix", "<w:p><w:pPr><v:shape/></w:pPr></w:p>"},
        {"undeclared_attribute_prefix", "<w:p><w:pPr><w:jc v:val=\"1\"/></w:pPr></w:p>"},
        {"attribute_twice", "<w:p><w:pPr><w:jc w:val=\"1\" w:val=\"2\"/></w:pPr></w:p>"},
        {"attributes_run_together", "<w:p><w:pPr><w:jc w:a=\"1\"w:b=\"2\"/></w:pPr></w:p>"},
        {"unknown_entity_in_a_value", "<w:p><w:pPr><w:jc w:val=\"&nbsp;\"/></w:pPr></w:p>"},
        {"entities_in_a_value",
         "<w:p><w:pPr><w:jc w:val=\"&amp;&lt;&gt;&quot;&apos;\"/></w:pPr><w:r><w:t>e</w:t>"
         "</w:r></w:p>"},
        {"text_in_properties", "<w:p><w:pPr>words &bad;</w:pPr></w:p>"},
        {"junk_in_an_end_tag", "<w:p><w:pPr></w:pPr junk></w:p>"},
        {"name_with_two_colons", "<w:p><w:pPr><w:a:b/></w:pPr></w:p>"},
        {"reference_split_by_properties", "<w:p><w:r><w:t>&am<w:rPr/>p;</w:t></w:r></w:p>"},
        {"character_split_by_properties", "<w:p><w:r><w:t>\xC3<w:rPr/>\xA9</w:t></w:r></w:p>"},
        {"comment_in_properties", "<w:p><w:pPr><!-- a -- b --></w:pPr></w:p>"},
        {"processing_instruction_in_properties", "<w:p><w:pPr><?xml version='1.0'?></w:pPr></w:p>"},
        {"deleted_paragraph_mark",
         "<w:p><w:pPr><w:rPr><w:del/></w:rPr></w:pPr><w:r><w:t>a</w:t></w:r></w:p><w:p><w:r>"
         "<w:t>b</w:t></w:r></w:p>"},
    };
    for (const Case &c : cases)
        ExpectBothWaysAgree(DocxMainPart(c.body), c.name);
    // Property elements outside the root element.
    ExpectBothWaysAgree(DocxMainPart("<w:p/>") + "<w:rPr/>", "properties_after_the_root");
    const QByteArray doctype = "<!DOCTYPE d [<!ENTITY e \"ent\">]>" +
                               DocxMainPart("<w:p><w:pPr/><w:r><w:t>&e;</w:t></w:r></w:p>");
    ExpectBothWaysAgree(doctype, "document_type");
    QString text, error;
    EXPECT_TRUE(DOCXDocumentXmlText(doctype, text, error)) << error.toStdString();
    EXPECT_EQ(text, QStringLiteral("ent\r\n"));
}

// Seeded byte changes of the sample's main part, to any byte or to bytes that break XML:
// both ways agree on every damaged copy.
TEST(DOCXText, CuttingPropertiesAgreesOnDamagedParts)
{
    lx::zip::ZipArchive archive;
    ASSERT_TRUE(archive.open(FixturePath("sample.docx")));
    QByteArray part;
    for (qint64 i = 0; i < archive.entryCount(); ++i) {
        if (archive.entryName(i) == QLatin1String("word/document.xml")) {
            ASSERT_TRUE(archive.extract(i, part));
        }
    }
    ASSERT_FALSE(part.isEmpty());
    const char breaking[] = {'\0', '\x01', '<', '>', '&', '"', '\'', ':', '/', ' ', '\xC3', '\xFF'};
    std::mt19937 random(4242);
    for (int i = 0; i < 2000; ++i) {
        QByteArray damaged = part;
        for (int k = 0; k < 1 + i % 4; ++k) {
            const auto at = static_cast<qsizetype>(random() % damaged.size());
            damaged[at] =
                i % 2 ? static_cast<char>(random() % 256) : breaking[random() % sizeof breaking];
        }
        ExpectBothWaysAgree(damaged, "flips " + std::to_string(i));
    }
}

class DOCXBadInput : public ::testing::Test
{
protected:
    QString write(const char *name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(QLatin1String(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    QString zipWith(const char *name, const QString &entry, const QByteArray &bytes)
    {
        const QString path = dir.filePath(QLatin1String(name));
        lx::zip::ZipArchive zip;
        EXPECT_TRUE(zip.open(path, lx::zip::ZipArchive::Mode::Create));
        EXPECT_TRUE(zip.addBuffer(entry, bytes));
        EXPECT_TRUE(zip.close());
        return path;
    }
    QTemporaryDir dir;
};

TEST_F(DOCXBadInput, FailsWithAReason)
{
    const QByteArray billionLaughs =
        "<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">"
        "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;"
        "&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\"><!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;"
        "&d;&d;&d;\">]>" +
        DocxMainPart("<w:p><w:r><w:t>&e;&e;&e;&e;</w:t></w:r></w:p>");
    struct Case
    {
        const char *name;
        QString path;
        const char *reason;
    };
    const QByteArray sample = FixtureBytes("sample.docx");
    const Case cases[] = {
        {"not_a_zip", write("a.docx", "plain text, not a zip"), "not a zip"},
        {"a_word97_file", write("b.docx", FixtureBytes("sample.doc")), "not a zip"},
        {"protected",
         write("p.docx", CompoundFile({{"EncryptionInfo", QByteArray(32, 'i')},
                                       {"EncryptedPackage", QByteArray(64, 'x')}})),
         "password-protected"},
        {"truncated", write("c.docx", sample.left(sample.size() / 2)), "not a zip"},
        {"no_main_part", zipWith("d.docx", QStringLiteral("word/other.xml"), DocxMainPart("")),
         "no word/document.xml"},
        {"broken_xml",
         zipWith("e.docx", QStringLiteral("word/document.xml"),
                 DocxMainPart("<w:p><w:r><w:t>a</w:r></w:p>")),
         "broken XML"},
        {"cut_xml",
         zipWith("f.docx", QStringLiteral("word/document.xml"),
                 DocxMainPart("<w:p><w:r><w:t>a</w:t>").left(60)),
         "broken XML"},
        {"entity_expansion", zipWith("g.docx", QStringLiteral("word/document.xml"), billionLaughs),
         "broken XML"},
        {"missing", dir.filePath(QStringLiteral("none.docx")), "not a zip"},
    };
    for (const Case &c : cases) {
        QString text = QStringLiteral("old");
        QString error;
        EXPECT_FALSE(DOCXFileText(c.path, text, error)) << c.name;
        EXPECT_TRUE(error.contains(QLatin1String(c.reason)))
            << c.name << ": " << error.toStdString();
        EXPECT_TRUE(text.isEmpty()) << c.name;
    }
}

TEST_F(DOCXBadInput, DamagedCopiesFailCleanly)
{
    // Thousands of writes: in memory where the system has a memory file system.
    QTemporaryDir memoryDir(QDir(QStringLiteral("/dev/shm")).exists()
                                ? QStringLiteral("/dev/shm/lx-docx-XXXXXX")
                                : QDir::tempPath() + QStringLiteral("/lx-docx-XXXXXX"));
    ASSERT_TRUE(memoryDir.isValid());
    const QString path = memoryDir.filePath(QStringLiteral("damaged.docx"));
    ExpectCleanOnDamage(
        FixtureBytes("sample.docx"), SampleDocxText(),
        [&](const QByteArray &bytes, QString &text, QString &error) {
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                return false;
            f.write(bytes);
            f.close();
            return DOCXFileText(path, text, error);
        },
        1000);
}

} // namespace
