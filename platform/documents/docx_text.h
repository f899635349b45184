#pragma once

// The plain text of a Word 2007 and later document (".docx"): the main part,
// word/document.xml, read from the zip archive with a streaming XML reader. Runs of text,
// tabs and breaks are kept, each paragraph is a line, table cells are joined by tabs and each
// row is a line; deleted text (runs, paragraph marks, table rows) and field codes are left out.
// Field results are kept, but not those of fields nested in another field's code.

#include <QByteArray>
#include <QString>

namespace lx::documents {

// Reads the file's text, lines ending in CR LF. False with error set when the file cannot be
// read, is not a zip archive (a password-protected document is reported as such), has no
// main part, or its XML is broken.
[[nodiscard]] bool DOCXFileText(const QString &fileName, QString &text, QString &error);

// The text of a main part held in memory (the XML of word/document.xml). With dropProperties
// the property elements (of paragraphs, runs, tables, sections), which hold no text, are cut
// out of the bytes before they are parsed, which is faster; false parses every element and is
// the reference the faster way is tested against. Both give the same answer on any bytes,
// broken ones included.
[[nodiscard]] bool DOCXDocumentXmlText(const QByteArray &xml, QString &text, QString &error,
                                       bool dropProperties = true);

} // namespace lx::documents
