#pragma once

// The one format detector of the suite: which text format a text's bytes are in, judged on the
// first chunk of the text (the bytes the buffer processor reads first).

#include "platform/text/text_format.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace lx::text {

// The first chunk of a text: the detector and the source-text loader read this many bytes.
inline constexpr qint64 kFirstChunkBytes = qint64(2) * 1024 * 1024;

// Text format values (TLXFileFormat) the detector gives.
namespace detected {
inline constexpr TLXFileFormat Unknown = 0;    // no bytes, or the file could not be read
inline constexpr TLXFileFormat PlainAscii = 1; // every byte below 0x80: 8-bit, decodes the same
inline constexpr TLXFileFormat EightBit = 2;   // 8-bit in the code page of the text's language
inline constexpr TLXFileFormat Utf8 = 3;       // a UTF-8 mark, or well-formed UTF-8
inline constexpr TLXFileFormat Utf16LE = 4;    // a UTF-16 little-endian mark
inline constexpr TLXFileFormat Utf16BE = 8;    // a UTF-16 big-endian mark
} // namespace detected

// The format of bytes that begin a text: a byte-order mark decides; without one, well-formed
// UTF-8 that is not plain ASCII is UTF-8, plain ASCII is PlainAscii, anything else EightBit.
// UTF-16 is never guessed without a mark. truncated: the bytes are the first chunk of a longer
// text, so a UTF-8 sequence cut open at their end does not count against UTF-8. *bomLength
// (optional) gets the length of the mark.
TLXFileFormat FileBufferType(QByteArrayView bytes, bool truncated = false,
                             int *bomLength = nullptr);

// Reads up to maxBytes from the start of a regular file (suite name). False when the file is
// missing, no regular file or unreadable.
[[nodiscard]] bool ReadFileStart(QStringView fileName, QByteArray &out,
                                 qint64 maxBytes = kFirstChunkBytes);

// FileBufferType of the file's first chunk; Unknown for a missing, unreadable or empty file.
TLXFileFormat FileContentsFormat(QStringView fileName);

// True when both formats are UTF-16 (little- and big-endian).
bool VariantFlavoursOfUTF16(TLXFileFormat a, TLXFileFormat b);

// Rewrites a text file of the given format (1 or 2: 8-bit in codePage; 3: UTF-8) as UTF-16
// little-endian with a byte-order mark, through lx::SaveFileAtomically (mode kept; a symbolic
// link is converted at its target). Refused, leaving the file as it was, when the format is
// another, the file is missing, larger than 256 MiB or unreadable, or its bytes would not
// come back from the converted text (ill-formed UTF-8, bytes the code page does not map).
[[nodiscard]] bool ConvertTextFileToUnicode(const QString &fileName, TLXFileFormat format,
                                            int codePage, QString *error = nullptr);

} // namespace lx::text
