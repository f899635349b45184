#pragma once

// Reading a source text of the workbench: one text with CR LF after every line.

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <functional>

struct TFileAndDirSearchRec;

namespace dossierkit {

// Texts larger than this on disk are not read (a zip member's cap is the walker's).
inline constexpr qint64 kMaxTextFileBytes = qint64(512) * 1024 * 1024;

// Bytes to text through the suite's one whole-text loader (lx::text::DecodeWholeText): a
// byte-order mark picks UTF-8, UTF-16 LE or UTF-16 BE; without one the bytes are UTF-8 when
// they are well-formed UTF-8, else the fallback code page.
QString DecodeTextBytes(QByteArrayView bytes, int fallbackCodePage = 1252);
// The same by pieces, with goOn called between them with the bytes decoded so far: a null
// string, *stopped set, when goOn answers false.
QString DecodeTextBytes(QByteArrayView bytes, const std::function<bool(qsizetype)> &goOn,
                        bool *stopped, int fallbackCodePage = 1252);

// The lines of a text (ending at CR LF, LF or CR) joined with CR LF after each line; a text
// without lines stays empty.
QString JoinLinesWithCRLF(QStringView text);

// Reads a file found by the walker, a plain file or a zip member, decodes it and joins its
// lines. False when it cannot be read.
[[nodiscard]] bool ReadTextWithCRLF(const TFileAndDirSearchRec &file, QString &text,
                                    int fallbackCodePage = 1252);

} // namespace dossierkit
