#pragma once

// What the text readers of this folder share: taking in a file's bytes, and the stop check
// made while they work.

#include <QByteArray>
#include <QString>

class ThrottledYield;

namespace lx::documents {

// The file's bytes, at most lx::PlainTextFile::kMaxFileBytes (256 MiB). False, with error
// set, when the file cannot be read or is larger.
[[nodiscard]] bool ReadDocumentBytes(const QString &fileName, QByteArray &bytes, QString &error);

// Yields (as often as yield allows) and then tells whether a stop was asked for
// (global_panic_state): true with error set to "stopped", the reader then to fail.
[[nodiscard]] bool StopAsked(ThrottledYield &yield, QString &error);

} // namespace lx::documents
