#pragma once

// The text of a PDF, page by page in reading order, between wrapper lines:
//   "<DOCUMENT: name: n pages>", then per page "<page p>", its text, "</page p>", then
//   "</DOCUMENT>".
// A page without text keeps its place with an empty line between its wrapper lines; a PDF
// without any text at all gives no lines. The engine's own messages go to the log.

#include <QString>
#include <QStringList>

namespace lx::documents {

// Fills lines (a page's text is one entry and may hold line breaks of its own). False, with
// lines empty and error holding the reason, when the file cannot be opened, is locked by a
// password, or the run is stopped (global_panic_state); yields after each page.
[[nodiscard]] bool ExtractPdfText(const QString &fileName, QStringList &lines, QString &error);

// The same text as one string, every line ending in CR LF (a page's own line breaks included).
[[nodiscard]] bool PdfText(const QString &fileName, QString &text, QString &error);

} // namespace lx::documents
