#include "platform/documents/docx_text.h"

#include "platform/documents/doc_text.h"
#include "platform/documents/reader_support.h"
#include "platform/runtime/globals.h"
#include "platform/zip/zip_archive.h"

#include <QXmlStreamReader>

#include <algorithm>
#include <string_view>
#include <vector>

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

// The prefix the root element binds to the word-processing namespace; empty when there is
// none or the namespace is the default one.
QByteArray WordPrefixOfRoot(const QByteArray &xmlBytes)
{
    QXmlStreamReader xml(xmlBytes);
    xml.setEntityExpansionLimit(kEntityExpansionLimit);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        for (const QXmlStreamNamespaceDeclaration &d : xml.namespaceDeclarations()) {
            if (!d.prefix().isEmpty() && IsWordNamespace(d.namespaceUri()))
                return d.prefix().toUtf8();
        }
        break;
    }
    return {};
}

// The property elements of paragraphs, runs, tables and sections hold no text but most of the
// markup of a typical document: dropping them whole before the XML reader sees the bytes more
// than halves its work. False (out unusable) when dropping is not safe: a document type
// declaration, a namespace declared below the root, quotes, comments or sections left open,
// a "<" in an attribute value, or tags that do not nest inside a dropped element. The caller
// then parses the bytes as they are, and the XML reader judges them. The attributes of the
// dropped elements are not checked beyond their quotes.
bool DropPropertyElements(const QByteArray &xmlBytes, const QByteArray &prefix, QByteArray &out)
{
    const std::string_view xml(xmlBytes.constData(), static_cast<std::size_t>(xmlBytes.size()));
    const std::string_view names[] = {"pPr", "rPr", "tblPr", "trPr", "tcPr", "sectPr"};
    auto isDropped = [&](std::string_view name) {
        if (name.size() <= static_cast<std::size_t>(prefix.size()) + 1 ||
            name.substr(0, static_cast<std::size_t>(prefix.size())) != prefix.constData() ||
            name[static_cast<std::size_t>(prefix.size())] != ':')
            return false;
        const std::string_view local = name.substr(static_cast<std::size_t>(prefix.size()) + 1);
        return std::find(std::begin(names), std::end(names), local) != std::end(names);
    };
    out.clear();
    out.reserve(xmlBytes.size());
    std::vector<std::string_view> dropping; // open elements of the part being dropped
    bool rootSeen = false;
    std::size_t copyFrom = 0; // the kept bytes not yet copied start here
    std::size_t i = 0;
    while (i < xml.size()) {
        const std::size_t lt = xml.find('<', i);
        if (lt == std::string_view::npos) {
            if (!dropping.empty())
                return false;
            break;
        }
        std::size_t end; // one past the markup that starts at lt
        const std::string_view rest = xml.substr(lt);
        if (rest.substr(0, 4) == "<!--" || rest.substr(0, 9) == "<![CDATA[" ||
            rest.substr(0, 2) == "<?") {
            const std::string_view close = rest[1] == '?' ? "?>" : rest[2] == '-' ? "-->" : "]]>";
            const std::size_t at = xml.find(close, lt + 2);
            if (at == std::string_view::npos)
                return false;
            end = at + close.size();
        } else if (rest.substr(0, 2) == "<!") {
            return false; // a document type declaration may define entities
        } else {
            const bool endTag = rest.substr(0, 2) == "</";
            const std::size_t nameStart = lt + (endTag ? 2 : 1);
            std::size_t nameEnd = nameStart;
            while (nameEnd < xml.size() && xml[nameEnd] != '>' && xml[nameEnd] != '/' &&
                   xml[nameEnd] != ' ' && xml[nameEnd] != '\t' && xml[nameEnd] != '\r' &&
                   xml[nameEnd] != '\n')
                ++nameEnd;
            std::size_t k = nameEnd;
            while (k < xml.size() && xml[k] != '>') {
                if (xml[k] == '"' || xml[k] == '\'') {
                    const std::size_t open = k;
                    k = xml.find(xml[k], k + 1);
                    // A "<" in a value is broken XML: left for the XML reader to report.
                    if (k == std::string_view::npos ||
                        xml.substr(open, k - open).find('<') != std::string_view::npos)
                        return false;
                }
                ++k;
            }
            if (k >= xml.size())
                return false;
            end = k + 1;
            const std::string_view name = xml.substr(nameStart, nameEnd - nameStart);
            const bool empty = !endTag && xml[k - 1] == '/';
            if (!endTag && !rootSeen) {
                rootSeen = true;
                if (xml.find("xmlns", end) != std::string_view::npos)
                    return false; // maybe a namespace declared below the root
            }
            if (!dropping.empty()) {
                if (endTag) {
                    if (dropping.back() != name)
                        return false;
                    dropping.pop_back();
                    if (dropping.empty())
                        copyFrom = end;
                } else if (!empty) {
                    dropping.push_back(name);
                }
            } else if (!endTag && isDropped(name)) {
                out.append(xml.data() + copyFrom, static_cast<qsizetype>(lt - copyFrom));
                copyFrom = end;
                if (!empty)
                    dropping.push_back(name);
            }
        }
        i = end;
    }
    if (!dropping.empty())
        return false;
    out.append(xml.data() + copyFrom, static_cast<qsizetype>(xml.size() - copyFrom));
    return true;
}

// Reads the text of the main part's XML as it is.
bool ParsedDocumentXml(const QByteArray &xmlBytes, QString &text, QString &error)
{
    text.clear();
    error.clear();
    text.reserve(xmlBytes.size() / 4);
    QXmlStreamReader xml(xmlBytes);
    xml.setEntityExpansionLimit(kEntityExpansionLimit);
    int cellDepth = 0;
    ThrottledYield yield;
    int countdown = 0;
    while (!xml.atEnd()) {
        if (--countdown < 0) {
            countdown = 4096;
            if (StopAsked(yield, error)) {
                text.clear();
                return false;
            }
        }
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

} // namespace

bool DOCXDocumentXmlText(const QByteArray &xmlBytes, QString &text, QString &error,
                         bool dropProperties)
{
    if (dropProperties) {
        const QByteArray prefix = WordPrefixOfRoot(xmlBytes);
        QByteArray reduced;
        // A reduced text that does not parse is parsed again as it was, for the true reason.
        if (!prefix.isEmpty() && DropPropertyElements(xmlBytes, prefix, reduced) &&
            ParsedDocumentXml(reduced, text, error))
            return true;
    }
    return ParsedDocumentXml(xmlBytes, text, error);
}

bool DOCXFileText(const QString &fileName, QString &text, QString &error)
{
    text.clear();
    lx::zip::ZipArchive archive;
    if (!archive.open(fileName)) {
        QByteArray bytes;
        if (ReadDocumentBytes(fileName, bytes, error) && IsEncryptedOfficePackage(bytes))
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
