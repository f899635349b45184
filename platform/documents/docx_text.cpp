#include "platform/documents/docx_text.h"

#include "platform/documents/doc_text.h"
#include "platform/files/native_names.h"
#include "platform/runtime/plain_text_file.h"
#include "platform/zip/zip_archive.h"

#include <QXmlStreamReader>

namespace lx::documents {

namespace {

const QString kMainPart = QStringLiteral("word/document.xml");

// Entity expansion stays limited: a document is untrusted input.
constexpr int kEntityExpansionLimit = 4096;

bool IsWordNamespace(QStringView uri)
{
    return uri == u"http://schemas.openxmlformats.org/wordprocessingml/2006/main" ||
           uri == u"http://purl.oclc.org/ooxml/wordprocessingml/main";
}

// Elements whose contents are no text of the document: deleted and moved-away runs, field
// codes, property groups, and the fallback copy of content given twice.
bool IsSkippedElement(const QXmlStreamReader &xml)
{
    const QStringView name = xml.name();
    if (IsWordNamespace(xml.namespaceUri()))
        return name == u"del" || name == u"moveFrom" || name == u"delText" ||
               name == u"instrText" || name == u"delInstrText" || name == u"rPr" ||
               name == u"pPr" || name == u"tblPr" || name == u"trPr" || name == u"tcPr" ||
               name == u"sectPr";
    return name == u"Fallback" &&
           xml.namespaceUri() == u"http://schemas.openxmlformats.org/markup-compatibility/2006";
}

} // namespace

bool DOCXDocumentXmlText(const QByteArray &xmlBytes, QString &text, QString &error)
{
    text.clear();
    error.clear();
    text.reserve(xmlBytes.size() / 4);
    QXmlStreamReader xml(xmlBytes);
    xml.setEntityExpansionLimit(kEntityExpansionLimit);
    int cellDepth = 0;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (IsSkippedElement(xml)) {
                xml.skipCurrentElement();
                continue;
            }
            if (!IsWordNamespace(xml.namespaceUri()))
                continue;
            const QStringView name = xml.name();
            if (name == u"t") {
                text += xml.readElementText(QXmlStreamReader::SkipChildElements);
            } else if (name == u"tab" || name == u"ptab") {
                text += QLatin1Char('\t');
            } else if (name == u"br" || name == u"cr") {
                text += QLatin1String("\r\n");
            } else if (name == u"noBreakHyphen") {
                text += QLatin1Char('-');
            } else if (name == u"tc") {
                ++cellDepth;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            if (!IsWordNamespace(xml.namespaceUri()))
                continue;
            const QStringView name = xml.name();
            if (name == u"p") {
                // Paragraphs of a cell stay on the row's line.
                text += cellDepth > 0 ? QStringLiteral(" ") : QStringLiteral("\r\n");
            } else if (name == u"tc") {
                if (cellDepth > 0)
                    --cellDepth;
                if (text.endsWith(QLatin1Char(' ')))
                    text.chop(1);
                text += QLatin1Char('\t');
            } else if (name == u"tr") {
                if (text.endsWith(QLatin1Char('\t')))
                    text.chop(1);
                text += cellDepth > 0 ? QStringLiteral(" ") : QStringLiteral("\r\n");
            }
        }
    }
    if (xml.hasError()) {
        error = QStringLiteral("broken XML in %1 (line %2): %3")
                    .arg(kMainPart)
                    .arg(xml.lineNumber())
                    .arg(xml.errorString());
        text.clear();
        return false;
    }
    return true;
}

bool DOCXFileText(const QString &fileName, QString &text, QString &error)
{
    text.clear();
    lx::zip::ZipArchive archive;
    if (!archive.open(fileName)) {
        QByteArray bytes;
        if (lx::files::ReadFileBytes(fileName, bytes, lx::PlainTextFile::kMaxFileBytes) &&
            IsEncryptedOfficePackage(bytes))
            error = QStringLiteral("the document is password-protected");
        else
            error = QStringLiteral("not a .docx document (not a zip archive): ") +
                    archive.errorString();
        return false;
    }
    const qint64 count = archive.entryCount();
    for (qint64 i = 0; i < count; ++i) {
        if (archive.entryName(i) != kMainPart)
            continue;
        QByteArray xml;
        if (!archive.extract(i, xml)) {
            error = kMainPart + QStringLiteral(": ") + archive.errorString();
            return false;
        }
        return DOCXDocumentXmlText(xml, text, error);
    }
    error = QStringLiteral("not a .docx document (no %1)").arg(kMainPart);
    return false;
}

} // namespace lx::documents
