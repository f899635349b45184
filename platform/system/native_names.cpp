/*
 * Converts file names between native bytes and QString without loss, and looks up, opens and reads
 * files by such names. NameFromNative asks validSequence at each position and either decodes a
 * character or escapes one byte; NativeFromName reverses this. The file routines turn the name
 * back into bytes with NativeFromName just before the system call, so a name that is not UTF-8
 * still reaches its file.
 */
#include "platform/system/native_names.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lx::files {
namespace {

constexpr char16_t kEscapeBase = 0xDC00;

bool isContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

// Length of the valid UTF-8 sequence at bytes[i], or 0 when it is not one (overlongs,
// surrogates and values above U+10FFFF are invalid). *cp receives the code point.
int validSequence(QByteArrayView bytes, qsizetype i, char32_t *cp)
{
    const auto b = [&](qsizetype k) { return static_cast<unsigned char>(bytes[k]); };
    const unsigned char c = b(i);
    // Each branch tests left before it looks at a following byte, so a sequence cut off at the end
    // of the name is invalid and nothing past the end is read.
    const qsizetype left = bytes.size() - i;
    if (c < 0x80) {
        *cp = c;
        return 1;
    }
    // C0 and C1 are no lead bytes, as they could only spell values below 0x80 in two bytes. C3 A9
    // gives (3 << 6) | 0x29 = 0xE9.
    if (c >= 0xC2 && c <= 0xDF && left >= 2 && isContinuation(b(i + 1))) {
        *cp = ((c & 0x1Fu) << 6) | (b(i + 1) & 0x3Fu);
        return 2;
    }
    if (c >= 0xE0 && c <= 0xEF && left >= 3 && isContinuation(b(i + 1)) &&
        isContinuation(b(i + 2))) {
        const char32_t v = ((c & 0x0Fu) << 12) | ((b(i + 1) & 0x3Fu) << 6) | (b(i + 2) & 0x3Fu);
        // E0 80 AF would give 0x2F, an overlong slash. ED B2 80 would give 0xDC80, which is also
        // the escape of byte 80; refusing it keeps the two apart, so the name still round-trips.
        if (v < 0x800 || (v >= 0xD800 && v <= 0xDFFF))
            return 0;
        *cp = v;
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4 && left >= 4 && isContinuation(b(i + 1)) &&
        isContinuation(b(i + 2)) && isContinuation(b(i + 3))) {
        const char32_t v = ((c & 0x07u) << 18) | ((b(i + 1) & 0x3Fu) << 12) |
                           ((b(i + 2) & 0x3Fu) << 6) | (b(i + 3) & 0x3Fu);
        // The lead byte F4 alone does not bound the value: F4 90 80 80 gives 0x110000, one above
        // the highest code point.
        if (v < 0x10000 || v > 0x10FFFF)
            return 0;
        *cp = v;
        return 4;
    }
    return 0;
}

void appendUtf8(QByteArray &out, char32_t cp)
{
    if (cp < 0x80) {
        out.append(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.append(static_cast<char>(0xC0 | (cp >> 6)));
        out.append(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.append(static_cast<char>(0xE0 | (cp >> 12)));
        out.append(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.append(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.append(static_cast<char>(0xF0 | (cp >> 18)));
        out.append(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.append(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.append(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Escapes start at U+DC80 because a byte below 0x80 is valid UTF-8 by itself and is never escaped.
bool isEscape(char16_t u)
{
    return u >= kEscapeBase + 0x80 && u <= kEscapeBase + 0xFF;
}

} // namespace

QString NameFromNative(QByteArrayView bytes)
{
    QString out;
    // Enough for any name: a sequence of one to three bytes gives one unit and one of four bytes
    // gives two.
    out.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size();) {
        char32_t cp = 0;
        const int n = validSequence(bytes, i, &cp);
        if (n == 0) {
            // Only one byte is consumed, so decoding picks up again at the very next one. A lone
            // byte E9 becomes U+DCE9.
            out.append(
                QChar(static_cast<char16_t>(kEscapeBase + static_cast<unsigned char>(bytes[i]))));
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            // U+1F480 gives v = 0xF480, stored as the pair D83D DC80.
            const char32_t v = cp - 0x10000;
            out.append(QChar(static_cast<char16_t>(0xD800 + (v >> 10))));
            out.append(QChar(static_cast<char16_t>(0xDC00 + (v & 0x3FF))));
        } else {
            out.append(QChar(static_cast<char16_t>(cp)));
        }
        i += n;
    }
    return out;
}

QByteArray NativeFromName(QStringView name)
{
    QByteArray out;
    out.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t u = name[i].unicode();
        // Pairs must be taken before the escape test: the low half of U+1F480 is DC80, which alone
        // would mean the raw byte 80.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < name.size()) {
            const char16_t lo = name[i + 1].unicode();
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
                appendUtf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (lo - 0xDC00));
                ++i;
                continue;
            }
        }
        if (isEscape(u))
            out.append(static_cast<char>(u - kEscapeBase));
        else if (u >= 0xD800 && u <= 0xDFFF)
            appendUtf8(out, 0xFFFD); // a lone surrogate that no file name decodes to
        else
            appendUtf8(out, u);
    }
    return out;
}

std::filesystem::path PathFromName(QStringView name)
{
    const QByteArray native = NativeFromName(name);
    return std::filesystem::path(
        std::string(native.constData(), static_cast<size_t>(native.size())));
}

QString NameFromPath(const std::filesystem::path &path)
{
    const std::string &native = path.native();
    return NameFromNative(QByteArrayView(native.data(), static_cast<qsizetype>(native.size())));
}

bool HasEscapedBytes(QStringView name)
{
    // Surrogate pairs are stepped over whole, since a low half may lie in the escape range without
    // being an escape.
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t u = name[i].unicode();
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        if (isEscape(u))
            return true;
    }
    return false;
}

QString DisplayName(QStringView name)
{
    // Each escape is replaced in place by one unit, so the text keeps its length. The result is
    // for showing only: the original bytes can't be recovered from it.
    QString out = name.toString();
    for (qsizetype i = 0; i < out.size(); ++i) {
        const char16_t u = out[i].unicode();
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < out.size() && out[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        if (isEscape(u))
            out[i] = QChar(QChar::ReplacementCharacter);
    }
    return out;
}

bool FileExists(QStringView name)
{
    if (name.isEmpty())
        return false;
    struct stat st
    {
    };
    // Any failure of stat, such as a missing file or a folder that may not be searched, counts as
    // not existing.
    return ::stat(NativeFromName(name).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirExists(QStringView name)
{
    if (name.isEmpty())
        return false;
    struct stat st
    {
    };
    return ::stat(NativeFromName(name).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

QString WithoutTrailingSlash(QString folder)
{
    // The size test keeps "/" and stops at one character: "/a//" becomes "/a" and "//" becomes
    // "/".
    while (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    return folder;
}

int OpenRegularFileForReading(QStringView name, qint64 maxBytes, qint64 *size)
{
    if (name.isEmpty())
        return -1;
    // O_NONBLOCK keeps a FIFO from blocking the open; only regular files are read.
    const int fd = ::open(NativeFromName(name).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return -1;
    struct stat st
    {
    };
    // The checks are made on the open descriptor, not on the name, so they hold for the very file
    // that will be read even if the name is given to another one meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > maxBytes) {
        ::close(fd);
        return -1;
    }
    if (size)
        *size = st.st_size;
    return fd;
}

bool ReadFileBytes(QStringView name, QByteArray &out, qint64 maxBytes)
{
    // Cleared first, so that out is empty after every failure.
    out.clear();
    qint64 size = 0;
    const int fd = OpenRegularFileForReading(name, maxBytes, &size);
    if (fd < 0)
        return false;
    out.resize(static_cast<qsizetype>(size));
    qsizetype got = 0;
    // One read may return less than asked for, so reading goes on until the size taken at opening
    // is reached. An interrupted call is repeated; 0 means that the file ended early. Bytes added
    // after the opening are not read.
    while (got < out.size()) {
        const ssize_t n = ::read(fd, out.data() + got, static_cast<size_t>(out.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += n;
    }
    ::close(fd);
    // A file that shrank while read counts as unreadable.
    const bool ok = got == size;
    if (!ok)
        out.clear();
    return ok;
}

} // namespace lx::files
