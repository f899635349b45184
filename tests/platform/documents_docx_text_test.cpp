#include "platform/documents/docx_text.h"
#include "platform/zip/zip_archive.h"
#include "tests/platform/documents_fixtures.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using lx::documents::DOCXDocumentXmlText;
using lx::documents::DOCXFileText;
using namespace lx_test_documents;

const char kOpen[] = "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/"
                     "2006/main\" xmlns:mc=\"http://schemas.openxmlformats.org/"
                     "markup-compatibility/2006\"><w:body>";
const char kClose[] = "</w:body></w:document>";

QByteArray Body(const char *body)
{
    return QByteArray(kOpen) + body + kClose;
}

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
    };
    for (const Case &c : cases) {
        for (const bool drop : {true, false}) {
            QString text;
            QString error;
            EXPECT_TRUE(DOCXDocumentXmlText(Body(c.body), text, error, drop))
                << c.name << error.toStdString();
            EXPECT_EQ(text, c.text) << c.name << " dropping properties " << drop;
        }
    }
}

// Property elements are cut out of the bytes before parsing: markup that could mislead the
// cut gives the same answer as parsing every element.
TEST(DOCXText, CuttingPropertiesAgreesWithFullParsing)
{
    const char *const bodies[] = {
        "<w:p><w:pPr><w:rPr><w:b/></w:rPr><w:spacing w:val=\"a>b\"/></w:pPr><w:r><w:rPr/>"
        "<w:t>x</w:t></w:r></w:p><w:sectPr><w:pgSz w:w='1'/></w:sectPr>",
        "<w:p><w:pPr><w:rPr><w:b/></w:rPr><w:spacing w:val=\"a>b\" w:x='<'/></w:pPr>"
        "<w:r><w:rPr/><w:t>x&gt;y &amp; z</w:t></w:r></w:p>",
        "<w:p><!-- <w:rPr> --><w:r><w:t><![CDATA[a<w:rPr>b]]></w:t></w:r><?pi <w:pPr>?></w:p>",
        "<w:p><w:pPr xmlns:w=\"urn:other\"><w:t>other</w:t></w:pPr><w:r><w:t>t</w:t></w:r>"
        "</w:p>",
        "<w:p><w:pPr><w:b></w:pPr></w:b><w:r><w:t>mismatched</w:t></w:r></w:p>",
        "<w:p><w:pPr><w:b>",
        "<w:p><w:pPr><w:b w:val=\"open></w:pPr></w:p>",
        "<w:p><!-- open comment <w:r><w:t>t</w:t></w:r></w:p>",
        "<w:p><w:rPrX><w:t>kept</w:t></w:rPrX><x:pPr xmlns:x=\"urn:x\"/></w:p>",
        "<w:p><w:pPr><w:x/>\t<w:y a='1'/></w:pPr  ><w:r><w:t>spaces</w:t></w:r></w:p >",
    };
    for (const char *body : bodies) {
        QString cut, full, cutError, fullError;
        const bool cutOk = DOCXDocumentXmlText(Body(body), cut, cutError, true);
        const bool fullOk = DOCXDocumentXmlText(Body(body), full, fullError, false);
        EXPECT_EQ(cutOk, fullOk) << body;
        EXPECT_EQ(cut, full) << body;
        EXPECT_EQ(cutError, fullError) << body;
    }
    const QByteArray doctype =
        "<!DOCTYPE d [<!ENTITY e \"ent\">]>" + Body("<w:p><w:pPr/><w:r><w:t>&e;</w:t></w:r></w:p>");
    QString text, error;
    EXPECT_TRUE(DOCXDocumentXmlText(doctype, text, error)) << error.toStdString();
    EXPECT_EQ(text, QStringLiteral("ent\r\n"));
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
        Body("<w:p><w:r><w:t>&e;&e;&e;&e;</w:t></w:r></w:p>");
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
        {"no_main_part", zipWith("d.docx", QStringLiteral("word/other.xml"), Body("")),
         "no word/document.xml"},
        {"broken_xml",
         zipWith("e.docx", QStringLiteral("word/document.xml"),
                 Body("<w:p><w:r><w:t>a</w:r></w:p>")),
         "broken XML"},
        {"cut_xml",
         zipWith("f.docx", QStringLiteral("word/document.xml"),
                 Body("<w:p><w:r><w:t>a</w:t>").left(60)),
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
