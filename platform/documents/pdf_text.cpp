#include "platform/documents/pdf_text.h"

#include "platform/documents/reader_support.h"
#include "platform/system/globals.h"
#include "platform/system/logging.h"
#include "platform/system/native_names.h"

#include <algorithm>
#include <fstream>
#include <memory>
#include <mutex>
#include <new>
#include <poppler-document.h>
#include <poppler-page.h>
#include <string>

namespace lx::documents {

namespace {

// The engine reports damage it repairs or skips on standard error by default; the suite keeps
// such messages in its log instead.
void logEngineMessage(const std::string &message, void *)
{
    AddToLogFile(QStringLiteral("PDF reader: ") + QString::fromStdString(message));
}

void routeEngineMessagesToLog()
{
    static std::once_flag once;
    std::call_once(once, [] { poppler::set_debug_error_function(logEngineMessage, nullptr); });
}

// A page's text in reading order, its line breaks as CR LF, without trailing line breaks.
QString pageText(const poppler::page &page)
{
    const poppler::ustring u =
        page.text(poppler::rectf(), poppler::page::non_raw_non_physical_layout);
    QString text(reinterpret_cast<const QChar *>(u.data()), static_cast<qsizetype>(u.size()));
    qsizetype end = text.size();
    while (end > 0 && (text[end - 1] == u'\n' || text[end - 1] == u'\r' || text[end - 1] == u'\f'))
        --end;
    text.truncate(end);
    text.remove(u'\r');
    text.replace(u'\n', QStringLiteral("\r\n"));
    return text;
}

bool hasVisibleText(const QString &text)
{
    for (const QChar c : text)
        if (!c.isSpace())
            return true;
    return false;
}

// A complete PDF ends with "%%EOF" within its last 1,024 bytes; the engine would otherwise
// rebuild a file cut short and give the text of whatever pages survived.
bool endsLikeAPdf(const QString &fileName)
{
    std::ifstream in(lx::files::PathFromName(fileName), std::ios::binary | std::ios::ate);
    const std::streamoff size = in ? std::streamoff(in.tellg()) : -1;
    if (size < 0)
        return false;
    const std::streamoff tail = std::min<std::streamoff>(size, 1024);
    std::string bytes(static_cast<size_t>(tail), '\0');
    in.seekg(size - tail);
    in.read(bytes.data(), tail);
    return in && bytes.find("%%EOF") != std::string::npos;
}

bool failed(QStringList &lines, QString &error, const QString &why)
{
    lines.clear();
    error = why;
    return false;
}

} // namespace

bool ExtractPdfText(const QString &fileName, QStringList &lines, QString &error)
{
    lines.clear();
    error.clear();
    routeEngineMessagesToLog();
    if (!lx::files::FileExists(fileName))
        return failed(lines, error, QStringLiteral("the file does not exist"));
    if (!endsLikeAPdf(fileName))
        return failed(lines, error, QStringLiteral("not a complete PDF file (no end marker)"));
    try {
        const QByteArray native = lx::files::NativeFromName(fileName);
        const std::unique_ptr<poppler::document> doc(
            poppler::document::load_from_file(std::string(native.constData(), native.size())));
        if (!doc)
            return failed(lines, error, QStringLiteral("not a readable PDF file"));
        if (doc->is_locked())
            return failed(lines, error, QStringLiteral("the PDF file is locked by a password"));
        const int count = doc->pages();
        lines.append(QStringLiteral("<DOCUMENT: %1: %2 pages>").arg(fileName).arg(count));
        bool anyText = false;
        ThrottledYield yield;
        for (int p = 0; p < count; ++p) {
            if (StopAsked(yield, error)) {
                lines.clear();
                return false;
            }
            lines.append(QStringLiteral("<page %1>").arg(p + 1));
            // A page without text keeps its place, so later pages still follow.
            const std::unique_ptr<poppler::page> page(doc->create_page(p));
            QString text = page ? pageText(*page) : QString();
            anyText = anyText || hasVisibleText(text);
            lines.append(std::move(text));
            lines.append(QStringLiteral("</page %1>").arg(p + 1));
        }
        if (StopAsked(yield, error)) {
            lines.clear();
            return false;
        }
        lines.append(QStringLiteral("</DOCUMENT>"));
        if (!anyText)
            lines.clear();
        return true;
    } catch (const std::bad_alloc &) {
        return failed(lines, error, QStringLiteral("not enough memory for the PDF file"));
    }
}

bool PdfText(const QString &fileName, QString &text, QString &error)
{
    text.clear();
    QStringList lines;
    if (!ExtractPdfText(fileName, lines, error))
        return false;
    qsizetype size = 0;
    for (const QString &line : lines)
        size += line.size() + 2;
    text.reserve(size);
    for (const QString &line : lines) {
        text += line;
        text += QStringLiteral("\r\n");
    }
    return true;
}

} // namespace lx::documents
