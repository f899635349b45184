#pragma once

// File names between the file system and the suite's strings. Linux file names are bytes; the
// suite holds names as QString. Valid UTF-8 decodes as usual; every byte that is not part of a
// valid UTF-8 sequence becomes the lone low surrogate U+DC00 + byte (U+DC80..U+DCFF), so that
// any name round-trips exactly. Code that opens a file by such a name must go through
// PathFromName (QFile would turn the escapes into different bytes).

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <filesystem>

namespace lx::files {

// Native name bytes to a suite name (escaping bytes that are not UTF-8).
QString NameFromNative(QByteArrayView bytes);
// A suite name back to its native bytes (undoing the escapes).
QByteArray NativeFromName(QStringView name);

std::filesystem::path PathFromName(QStringView name);
QString NameFromPath(const std::filesystem::path &path);

// True when the name holds escaped bytes (it is not valid UTF-8 on disk).
bool HasEscapedBytes(QStringView name);
// The name for display: escaped bytes shown as U+FFFD.
QString DisplayName(QStringView name);

// True when the name is an existing regular file (symbolic links followed).
bool FileExists(QStringView name);
// True when the name is an existing folder (symbolic links followed).
bool DirExists(QStringView name);
// The folder name without trailing "/" ("/" itself stays), ready for "/" + a name.
QString WithoutTrailingSlash(QString folder);

// Reads a whole regular file. False when it cannot be opened or read, is not a regular file,
// or is larger than maxBytes (then nothing is read).
[[nodiscard]] bool ReadFileBytes(QStringView name, QByteArray &out, qint64 maxBytes);
// Opens a regular file of at most maxBytes for reading (a FIFO never blocks the open): the
// descriptor, the caller closes it, and *size its size; -1 otherwise.
[[nodiscard]] int OpenRegularFileForReading(QStringView name, qint64 maxBytes, qint64 *size);

} // namespace lx::files
