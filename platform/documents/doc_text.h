#pragma once

// The plain text of a Word 97–2003 document (".doc"). The compound file is opened through
// CompoundFile; the rest is our own reading of the file information block, the table stream it
// names and the piece table there, with pieces in Windows-1252 or UTF-16. Only the main text
// is taken: paragraph and line marks become CR LF, table cells are joined by tabs and each
// row is a line, field codes are dropped and their results kept (but not those of fields
// nested in another field's code), and text marked as a tracked deletion in the runs'
// character properties is left out. Files come from anywhere: every offset and length is
// checked against its stream.

#include <QByteArray>
#include <QString>

namespace lx::documents {

// Reads the file's text, lines ending in CR LF. False with error set when the file cannot be
// read, is not a Word 97–2003 document (Word 95 and older are reported as unsupported), is
// password-protected, or is damaged.
[[nodiscard]] bool DocFileText(const QString &fileName, QString &text, QString &error);

// The same for a document held in memory.
[[nodiscard]] bool DocText(const QByteArray &document, QString &text, QString &error);

// True when the bytes are a compound file holding an encrypted package: the form in which
// password-protected ".docx" and ".xlsx" files are saved.
bool IsEncryptedOfficePackage(const QByteArray &bytes);

} // namespace lx::documents
