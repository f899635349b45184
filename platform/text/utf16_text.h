#pragma once

// Text files of lines as the suite writes its reports: UTF-16 LE with a byte-order mark and
// CR LF after every line.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace lx {

// The bytes of such a file.
QByteArray Utf16LinesWithBom(const QStringList &lines);
// Saves lines as such a file, replacing it in one step (a temporary file renamed over it), so
// a failed save leaves the old file whole. False when it could not be written.
[[nodiscard]] bool SaveLinesAsUtf16(const QString &fileName, const QStringList &lines);

} // namespace lx
