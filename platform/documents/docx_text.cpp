#include "platform/documents/docx_text.h"

#include "platform/documents/doc_text.h"
#include "platform/documents/reader_support.h"
#include "platform/system/globals.h"
#include "platform/text/codepages.h"
#include "platform/zip/zip_archive.h"

#include <QXmlStreamReader>

#include <algorithm>
#include <array>
#include <cstdint>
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
// codes, property groups (other than those of paragraphs and rows, which are read for their
// deletion marks), and the fallback copy of content given twice.
bool IsSkippedElement(const QXmlStreamReader &xml)
{
    const QStringView name = xml.name();
    if (IsWordNamespace(xml.namespaceUri()))
        return name == u"del" || name == u"moveFrom" || name == u"delText" ||
               name == u"instrText" || name == u"delInstrText" || name == u"rPr" ||
               name == u"tblPr" || name == u"tcPr" || name == u"sectPr";
    return name == u"Fallback" &&
           xml.namespaceUri() == u"http://schemas.openxmlformats.org/markup-compatibility/2006";
}

// The namespace prefixes the root element declares (and "xml", always declared), and the one
// it binds to the word-processing namespace (empty when there is none or the namespace is the
// default one). Nothing when the root element is broken.
struct RootPrefixes
{
    QByteArray word;
    QList<QByteArray> declared;

    bool isDeclared(std::string_view prefix) const
    {
        const QByteArrayView view(prefix.data(), qsizetype(prefix.size()));
        return view == word || std::find(declared.begin(), declared.end(), view) != declared.end();
    }
};

RootPrefixes PrefixesOfRoot(const QByteArray &xmlBytes)
{
    RootPrefixes prefixes;
    QXmlStreamReader xml(xmlBytes);
    xml.setEntityExpansionLimit(kEntityExpansionLimit);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        for (const QXmlStreamNamespaceDeclaration &d : xml.namespaceDeclarations()) {
            if (d.prefix().isEmpty())
                continue;
            prefixes.declared.append(d.prefix().toUtf8());
            if (prefixes.word.isEmpty() && IsWordNamespace(d.namespaceUri()))
                prefixes.word = prefixes.declared.back();
        }
        if (!prefixes.word.isEmpty())
            prefixes.declared.append(QByteArrayLiteral("xml"));
        break;
    }
    return prefixes;
}

// Byte classes of the plain markup that may be dropped: name starts (ASCII letters and "_"),
// name characters (those, digits, "-" and "."), white space, and bytes an attribute value may
// hold as they stand (printable ASCII but "<", "&" and quotes; tab and line ends).
enum : std::uint8_t { kNameStart = 1, kNameChar = 2, kSpace = 4, kValueByte = 8 };
constexpr std::array<std::uint8_t, 256> kByteClass = [] {
    std::array<std::uint8_t, 256> t{};
    for (int c = 0x20; c < 0x7F; ++c) {
        if (c != '<' && c != '&' && c != '"' && c != '\'')
            t[c] = kValueByte;
    }
    for (const int c : {'\t', '\r', '\n'})
        t[c] = kSpace | kValueByte;
    t[' '] |= kSpace;
    for (int c = 'a'; c <= 'z'; ++c)
        t[c] |= kNameStart | kNameChar;
    for (int c = 'A'; c <= 'Z'; ++c)
        t[c] |= kNameStart | kNameChar;
    t['_'] |= kNameStart | kNameChar;
    for (int c = '0'; c <= '9'; ++c)
        t[c] |= kNameChar;
    t['-'] |= kNameChar;
    t['.'] |= kNameChar;
    return t;
}();

bool HasClass(char c, std::uint8_t byteClass)
{
    return (kByteClass[static_cast<unsigned char>(c)] & byteClass) != 0;
}

bool IsXmlSpaceOnly(std::string_view bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return HasClass(c, kSpace); });
}

// The end of the plain name that starts at p: an ASCII name, or a prefix declared on the root,
// ":" and an ASCII name. npos when there is none.
std::size_t PlainNameEnd(std::string_view xml, std::size_t p, const RootPrefixes &prefixes)
{
    const auto localEnd = [&](std::size_t q) {
        if (q >= xml.size() || !HasClass(xml[q], kNameStart))
            return std::string_view::npos;
        while (++q < xml.size() && HasClass(xml[q], kNameChar)) {
        }
        return q;
    };
    const std::size_t end = localEnd(p);
    if (end == std::string_view::npos || end >= xml.size() || xml[end] != ':')
        return end;
    return prefixes.isDeclared(xml.substr(p, end - p)) ? localEnd(end + 1) : std::string_view::npos;
}

// The end of the quoted attribute value that starts at p (its opening quote) when the XML
// reader takes the value as it stands: characters XML allows (well-formed UTF-8, no control
// characters but tab and line ends, neither U+FFFE nor U+FFFF), no "<", and "&" only in the
// five predefined entities. npos otherwise.
std::size_t PlainValueEnd(std::string_view xml, std::size_t p)
{
    const char quote = xml[p];
    const std::size_t start = ++p;
    bool ascii = true;
    for (;; ++p) {
        if (p >= xml.size())
            return std::string_view::npos;
        const char c = xml[p];
        if (HasClass(c, kValueByte))
            continue;
        if (c == quote)
            break;
        if (c == '"' || c == '\'')
            continue; // the other kind of quote
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            continue;
        }
        if (c != '&')
            return std::string_view::npos; // "<" or a control character
        const std::string_view rest = xml.substr(p + 1, 5);
        std::size_t length = 0;
        for (const std::string_view entity : {"amp;", "lt;", "gt;", "quot;", "apos;"}) {
            if (rest.substr(0, entity.size()) == entity)
                length = entity.size();
        }
        if (length == 0)
            return std::string_view::npos;
        p += length;
    }
    const std::string_view value = xml.substr(start, p - start);
    if (!ascii && (!lx::text::IsValidUtf8(QByteArrayView(value.data(), qsizetype(value.size()))) ||
                   value.find("\xEF\xBF\xBE") != std::string_view::npos ||
                   value.find("\xEF\xBF\xBF") != std::string_view::npos))
        return std::string_view::npos;
    return p + 1;
}

// A tag read by ReadPlainTag.
struct PlainTag
{
    std::string_view name;
    bool endTag = false;
    bool empty = false;  // a self-closing start tag
    std::size_t end = 0; // one past its ">"
};

// Reads the tag that starts at lt when it is one the XML reader surely takes: a plain name,
// then (a start tag) attributes apart by white space, each a plain name given once (by its
// local name) with "=" and a quoted plain value. False for any other tag. attributeNames is
// scratch space.
bool ReadPlainTag(std::string_view xml, std::size_t lt, const RootPrefixes &prefixes,
                  std::vector<std::string_view> &attributeNames, PlainTag &tag)
{
    tag.endTag = lt + 1 < xml.size() && xml[lt + 1] == '/';
    std::size_t p = lt + (tag.endTag ? 2 : 1);
    const std::size_t nameEnd = PlainNameEnd(xml, p, prefixes);
    if (nameEnd == std::string_view::npos)
        return false;
    tag.name = xml.substr(p, nameEnd - p);
    p = nameEnd;
    const auto skipSpace = [&] {
        while (p < xml.size() && HasClass(xml[p], kSpace))
            ++p;
    };
    if (tag.endTag) {
        skipSpace();
        tag.empty = false;
        tag.end = p + 1;
        return p < xml.size() && xml[p] == '>';
    }
    attributeNames.clear();
    for (;;) {
        const std::size_t spaceStart = p;
        skipSpace();
        if (p >= xml.size())
            return false;
        if (xml[p] == '>' || xml[p] == '/') {
            tag.empty = xml[p] == '/';
            tag.end = p + (tag.empty ? 2 : 1);
            return !tag.empty || (p + 1 < xml.size() && xml[p + 1] == '>');
        }
        if (p == spaceStart)
            return false;
        const std::size_t attributeEnd = PlainNameEnd(xml, p, prefixes);
        if (attributeEnd == std::string_view::npos || attributeEnd + 1 >= xml.size() ||
            xml[attributeEnd] != '=' ||
            (xml[attributeEnd + 1] != '"' && xml[attributeEnd + 1] != '\''))
            return false;
        // Two attributes of one local name may be one by their namespace: left to the reader.
        const std::string_view name = xml.substr(p, attributeEnd - p);
        const std::string_view local = name.substr(name.find(':') + 1);
        for (const std::string_view seen : attributeNames) {
            if (seen.substr(seen.find(':') + 1) == local)
                return false;
        }
        attributeNames.push_back(name);
        p = PlainValueEnd(xml, attributeEnd + 1);
        if (p == std::string_view::npos)
            return false;
    }
}

// The property elements of paragraphs, runs, tables and sections hold no text but most of the
// markup of a typical document: dropping them whole before the XML reader sees the bytes more
// than halves its work. The result must be what parsing every element gives, broken input
// included, so only what the XML reader surely takes is dropped: false (out unusable) when a
// dropped element holds anything else (a character XML does not allow, an undeclared prefix,
// an attribute given twice, text, comments), when it is not inside the root element or has
// text before it, when it holds a deletion mark (which the full parse reads), and when
// dropping is not safe: a document type declaration, a namespace declared below the root,
// quotes, comments or sections left open, a "<" in an attribute value, or tags that do not
// nest inside a dropped element. The caller then parses the bytes as they are.
bool DropPropertyElements(const QByteArray &xmlBytes, const RootPrefixes &prefixes, QByteArray &out)
{
    const std::string_view xml(xmlBytes.constData(), static_cast<std::size_t>(xmlBytes.size()));
    const std::string_view wordPrefix(prefixes.word.constData(),
                                      static_cast<std::size_t>(prefixes.word.size()));
    const std::string_view names[] = {"pPr", "rPr", "tblPr", "trPr", "tcPr", "sectPr"};
    const auto localOf = [&](std::string_view name) -> std::string_view {
        if (name.size() <= wordPrefix.size() + 1 ||
            name.substr(0, wordPrefix.size()) != wordPrefix || name[wordPrefix.size()] != ':')
            return {};
        return name.substr(wordPrefix.size() + 1);
    };
    const auto isDropped = [&](std::string_view name) {
        const std::string_view local = localOf(name);
        return std::find(std::begin(names), std::end(names), local) != std::end(names);
    };
    out.clear();
    out.reserve(xmlBytes.size());
    std::vector<std::string_view> dropping; // open elements of the part being dropped
    std::vector<std::string_view> attributeNames;
    int keptDepth = 0; // open elements kept, exact whenever the kept bytes are well formed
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
        // Text inside a dropped element is left to the XML reader.
        if (!dropping.empty() && !IsXmlSpaceOnly(xml.substr(i, lt - i)))
            return false;
        std::size_t end; // one past the markup that starts at lt
        const std::string_view rest = xml.substr(lt);
        if (rest.substr(0, 4) == "<!--" || rest.substr(0, 9) == "<![CDATA[" ||
            rest.substr(0, 2) == "<?") {
            if (!dropping.empty())
                return false;
            const std::string_view close = rest[1] == '?' ? "?>" : rest[2] == '-' ? "-->" : "]]>";
            const std::size_t at = xml.find(close, lt + 2);
            if (at == std::string_view::npos)
                return false;
            end = at + close.size();
        } else if (rest.substr(0, 2) == "<!") {
            return false; // a document type declaration may define entities
        } else if (!dropping.empty()) {
            PlainTag tag;
            if (!ReadPlainTag(xml, lt, prefixes, attributeNames, tag))
                return false;
            const std::string_view local = localOf(tag.name);
            if (local == "del" || local == "moveFrom")
                return false;
            end = tag.end;
            if (tag.endTag) {
                if (dropping.back() != tag.name)
                    return false;
                dropping.pop_back();
                if (dropping.empty())
                    copyFrom = end;
            } else if (!tag.empty) {
                dropping.push_back(tag.name);
            }
        } else {
            const bool endTag = rest.substr(0, 2) == "</";
            const std::size_t nameStart = lt + (endTag ? 2 : 1);
            std::size_t nameEnd = nameStart;
            while (nameEnd < xml.size() && xml[nameEnd] != '>' && xml[nameEnd] != '/' &&
                   !HasClass(xml[nameEnd], kSpace))
                ++nameEnd;
            const std::string_view name = xml.substr(nameStart, nameEnd - nameStart);
            if (!endTag && keptDepth > 0 && isDropped(name)) {
                // Text before a dropped element would join the text after it, where it could
                // become a reference or a character: only white space may stand there.
                PlainTag tag;
                if (!IsXmlSpaceOnly(xml.substr(i, lt - i)) ||
                    !ReadPlainTag(xml, lt, prefixes, attributeNames, tag))
                    return false;
                end = tag.end;
                out.append(xml.data() + copyFrom, static_cast<qsizetype>(lt - copyFrom));
                copyFrom = end;
                if (!tag.empty)
                    dropping.push_back(tag.name);
                i = end;
                continue;
            }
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
            if (!endTag && !rootSeen) {
                rootSeen = true;
                if (xml.find("xmlns", end) != std::string_view::npos)
                    return false; // maybe a namespace declared below the root
            }
            if (endTag)
                --keptDepth;
            else if (xml[k - 1] != '/')
                ++keptDepth;
        }
        i = end;
    }
    if (!dropping.empty())
        return false;
    out.append(xml.data() + copyFrom, static_cast<qsizetype>(xml.size() - copyFrom));
    return true;
}

// Reads a paragraph's or a table row's properties to their end. True when they mark the
// paragraph's mark or the row as deleted or moved away: a del or moveFrom element in the
// properties of the paragraph mark's run, or in the row's own properties.
bool MarksDeletion(QXmlStreamReader &xml, bool paragraph)
{
    int depth = 0;
    bool markProperties = false; // inside the paragraph mark's run properties
    bool deleted = false;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            if (!IsWordNamespace(xml.namespaceUri()))
                continue;
            const QStringView name = xml.name();
            if (paragraph && depth == 1 && name == u"rPr")
                markProperties = true;
            else if ((name == u"del" || name == u"moveFrom") &&
                     (paragraph ? depth == 2 && markProperties : depth == 1))
                deleted = true;
        } else if (token == QXmlStreamReader::EndElement) {
            if (depth == 0)
                break;
            if (--depth == 0)
                markProperties = false;
        }
    }
    return deleted;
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
    // Open fields, true while in their code; text shows only outside every field's code, so
    // the result of a field nested in another's code is left out as that code is.
    std::vector<bool> fields;
    int codeLevels = 0;
    std::vector<bool> paragraphs; // open paragraphs, true when their mark is deleted
    struct Row
    {
        qsizetype textStart;
        bool deleted;
    };
    std::vector<Row> rows; // open table rows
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
            const bool shown = codeLevels == 0;
            if (name == u"t") {
                if (shown)
                    text += xml.readElementText(QXmlStreamReader::SkipChildElements);
                else
                    xml.skipCurrentElement();
            } else if (name == u"tab" || name == u"ptab") {
                if (shown)
                    text += QLatin1Char('\t');
            } else if (name == u"br" || name == u"cr") {
                if (shown)
                    text += QLatin1String("\r\n");
            } else if (name == u"noBreakHyphen") {
                if (shown)
                    text += QLatin1Char('-');
            } else if (name == u"fldChar") {
                QStringView type;
                for (const QXmlStreamAttribute &a : xml.attributes()) {
                    if (a.name() == u"fldCharType" && IsWordNamespace(a.namespaceUri()))
                        type = a.value();
                }
                if (type == u"begin") {
                    fields.push_back(true);
                    ++codeLevels;
                } else if (type == u"separate") {
                    if (!fields.empty() && fields.back()) {
                        fields.back() = false;
                        --codeLevels;
                    }
                } else if (type == u"end" && !fields.empty()) {
                    if (fields.back())
                        --codeLevels;
                    fields.pop_back();
                }
            } else if (name == u"p") {
                paragraphs.push_back(false);
            } else if (name == u"pPr") {
                if (MarksDeletion(xml, true) && !paragraphs.empty())
                    paragraphs.back() = true;
            } else if (name == u"tr") {
                rows.push_back({text.size(), false});
            } else if (name == u"trPr") {
                if (MarksDeletion(xml, false) && !rows.empty())
                    rows.back().deleted = true;
            } else if (name == u"tc") {
                ++cellDepth;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            if (!IsWordNamespace(xml.namespaceUri()))
                continue;
            const QStringView name = xml.name();
            const bool shown = codeLevels == 0;
            if (name == u"p") {
                const bool markDeleted = !paragraphs.empty() && paragraphs.back();
                if (!paragraphs.empty())
                    paragraphs.pop_back();
                // Paragraphs of a cell stay on the row's line; a deleted mark joins the
                // paragraph to the next.
                if (shown && !markDeleted)
                    text += cellDepth > 0 ? QStringLiteral(" ") : QStringLiteral("\r\n");
            } else if (name == u"tc") {
                if (cellDepth > 0)
                    --cellDepth;
                if (shown) {
                    if (text.endsWith(QLatin1Char(' ')))
                        text.chop(1);
                    text += QLatin1Char('\t');
                }
            } else if (name == u"tr") {
                if (shown) {
                    if (text.endsWith(QLatin1Char('\t')))
                        text.chop(1);
                    text += cellDepth > 0 ? QStringLiteral(" ") : QStringLiteral("\r\n");
                }
                // A deleted row leaves nothing, its cells' tabs and its line end included.
                if (!rows.empty()) {
                    if (rows.back().deleted)
                        text.truncate(rows.back().textStart);
                    rows.pop_back();
                }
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
        const RootPrefixes prefixes = PrefixesOfRoot(xmlBytes);
        QByteArray reduced;
        // A reduced text that does not parse is parsed again as it was, for the true reason.
        if (!prefixes.word.isEmpty() && DropPropertyElements(xmlBytes, prefixes, reduced) &&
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
