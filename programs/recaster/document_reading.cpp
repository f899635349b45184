#include "platform/documents/doc_text.h"
#include "platform/documents/docx_text.h"
#include "platform/documents/pdf_text.h"
#include "platform/documents/rtf_reader.h"
#include "platform/documents/workbook_text.h"
#include "platform/system/globals.h"
#include "platform/system/logging.h"
#include "programs/recaster/file_conversion.h"

// The readers of Word, RTF, PDF and spreadsheet files, chosen by the file's extension. Rich
// text sets SaveInUnicode; Word files leave it to the plain save, which keeps every character
// (it writes UTF-16 when the 8-bit code page cannot hold them). A file that cannot be read
// gives an empty text, which fails the file, and its reason goes to the log.
QString TTextConverter::ReadDocumentText(const QString &fullname, const QString &lowerExtension,
                                         bool *setsUnicode)
{
    *setsUnicode = false;
    QString text;
    QString error;
    bool ok = false;
    if (lowerExtension == u".rtf") {
        ok = lx::documents::RtfFileText(fullname, text, error);
        *setsUnicode = true;
    } else if (lowerExtension == u".doc") {
        ok = lx::documents::DocFileText(fullname, text, error);
    } else if (lowerExtension == u".docx") {
        ok = lx::documents::DOCXFileText(fullname, text, error);
    } else if (lowerExtension == u".pdf") {
        ok = lx::documents::PdfText(fullname, text, error);
        *setsUnicode = true;
    } else if (lowerExtension == u".xls" || lowerExtension == u".xlsx") {
        ok = lx::documents::WorkbookText(fullname, text, error);
        *setsUnicode = true;
    } else {
        error = QStringLiteral("not a document this converter reads");
    }
    if (!ok) {
        logLine(QStringLiteral("FAILED %1: %2").arg(fullname, error));
        return {};
    }
    return text;
}
