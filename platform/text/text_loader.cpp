#include "platform/text/text_loader.h"

#include "platform/system/large_buffers.h"
#include "platform/text/codepages.h"
#include "platform/text/file_format.h"

#include <algorithm>
#include <cstring>

static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "UTF-16 LE code units are copied as they are");

namespace lx::text {
namespace {

// The detector's answer for a whole text: judged on its first chunk.
TLXFileFormat detectedFormat(QByteArrayView bytes, int *bomLength)
{
    const bool truncated = bytes.size() > kFirstChunkBytes;
    return FileBufferType(truncated ? bytes.first(kFirstChunkBytes) : bytes, truncated, bomLength);
}

bool isUtf16(TLXFileFormat format)
{
    return format == detected::Utf16LE || format == detected::Utf16BE;
}

// Big-endian code units to the string's own order; dst never overtakes src (dst <= src).
void swapUnits(const unsigned char *src, qsizetype count, char16_t *dst)
{
    for (qsizetype i = 0; i < count; ++i)
        dst[i] = static_cast<char16_t>((src[2 * i] << 8) | src[2 * i + 1]);
}

} // namespace

QString DecodeWholeText(QByteArrayView bytes, int eightBitCodePage, TextDecoding *how,
                        qsizetype room)
{
    TextDecoding local;
    TextDecoding &h = how ? *how : local;
    h = TextDecoding{};
    int bomLength = 0;
    const TLXFileFormat format = detectedFormat(bytes, &bomLength);
    const QByteArrayView body = bytes.sliced(bomLength);
    QString text;
    if (isUtf16(format)) {
        const qsizetype count = body.size() / 2;
        h.oddByte = body.size() % 2 != 0;
        text = lx::LargeUninitializedString(count + room);
        auto *units = reinterpret_cast<char16_t *>(text.data());
        if (format == detected::Utf16LE) {
            h.encoding = TextFileEncoding::Utf16LE;
            std::memcpy(units, body.data(), static_cast<std::size_t>(count) * 2);
        } else {
            h.encoding = TextFileEncoding::Utf16BE;
            swapUnits(reinterpret_cast<const unsigned char *>(body.data()), count, units);
        }
        text.resize(count); // the room stays as capacity
        return text;
    }
    if (format == detected::Utf8 && bomLength != 0) {
        h.encoding = TextFileEncoding::Utf8Bom;
        return DecodeCodePage(body, 65001, &h.undecodable, room);
    }
    if (format != detected::EightBit && TryDecodeUtf8(body, &text, room)) {
        h.encoding = TextFileEncoding::Utf8;
        return text;
    }
    h.encoding = TextFileEncoding::EightBit;
    h.codePage = eightBitCodePage;
    return DecodeCodePage(body, eightBitCodePage, &h.undecodable, room);
}

QString DecodeWholeText(QByteArrayView bytes, int eightBitCodePage, TextDecoding *how,
                        const std::function<bool(qsizetype decoded)> &goOn, bool *stopped)
{
    TextDecoding local;
    TextDecoding &h = how ? *how : local;
    *stopped = false;
    int bomLength = 0;
    const TLXFileFormat format = detectedFormat(bytes, &bomLength);
    const bool maybeUtf8 = format != detected::EightBit && !isUtf16(format) && bomLength == 0;
    const bool singleByte = IsSingleByteCodePage(eightBitCodePage);
    if (bytes.size() <= kDecodePieceBytes || (!maybeUtf8 && (bomLength != 0 || !singleByte))) {
        QString text = DecodeWholeText(bytes, eightBitCodePage, &h);
        if (goOn(bytes.size()))
            return text;
        *stopped = true;
        return QString();
    }
    // A line feed never lies inside a UTF-8 sequence, and single-byte pages keep no state, so
    // pieces ending at line feeds decode as the whole would.
    const auto *src = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype n = bytes.size();
    QString text = lx::LargeUninitializedString(n);
    auto *dst = reinterpret_cast<char16_t *>(text.data());
    qsizetype units = 0;
    qsizetype bad = 0;
    enum class Pieces { Whole, Stopped, Failed };
    const auto byPieces = [&](bool utf8) {
        units = 0;
        for (qsizetype from = 0; from < n;) {
            qsizetype to = std::min(n, from + kDecodePieceBytes);
            if (to < n) {
                const void *feed = std::memchr(src + to, '\n', std::size_t(n - to));
                to = feed ? static_cast<const unsigned char *>(feed) - src + 1 : n;
            }
            qsizetype written = to - from;
            qsizetype pieceBad = 0;
            if (utf8)
                written = DecodeUtf8Overlapping(src + from, to - from, dst + units);
            else
                DecodeSingleByteOverlapping(src + from, to - from, dst + units, eightBitCodePage,
                                            &pieceBad);
            bad += pieceBad;
            if (written < 0)
                return Pieces::Failed;
            units += written;
            from = to;
            if (!goOn(from))
                return Pieces::Stopped;
        }
        return Pieces::Whole;
    };
    h = TextDecoding{};
    Pieces done = Pieces::Failed;
    if (maybeUtf8) {
        done = byPieces(true);
        h.encoding = TextFileEncoding::Utf8;
    }
    if (done == Pieces::Failed) {
        h.encoding = TextFileEncoding::EightBit;
        h.codePage = eightBitCodePage;
        if (singleByte) {
            done = byPieces(false);
            h.undecodable = bad;
        } else {
            text = DecodeCodePage(bytes, eightBitCodePage, &h.undecodable);
            units = text.size();
            done = goOn(n) ? Pieces::Whole : Pieces::Stopped;
        }
    }
    if (done == Pieces::Stopped) {
        h = TextDecoding{};
        *stopped = true;
        return QString();
    }
    text.truncate(units);
    return text;
}

bool DecodeWholeTextInPlace(QString &buffer, qsizetype n, int eightBitCodePage, TextDecoding &how)
{
    how = TextDecoding{};
    char *base = reinterpret_cast<char *>(buffer.data());
    const auto *bytes = reinterpret_cast<const unsigned char *>(base + n);
    auto *units = reinterpret_cast<char16_t *>(base);
    int bomLength = 0;
    const TLXFileFormat format = detectedFormat(QByteArrayView(base + n, n), &bomLength);
    const qsizetype bodyBytes = n - bomLength;
    if (isUtf16(format)) {
        const qsizetype count = bodyBytes / 2;
        how.oddByte = bodyBytes % 2 != 0;
        if (format == detected::Utf16LE) {
            how.encoding = TextFileEncoding::Utf16LE;
            std::memmove(units, bytes + bomLength, static_cast<std::size_t>(count) * 2);
        } else {
            how.encoding = TextFileEncoding::Utf16BE;
            swapUnits(bytes + bomLength, count, units);
        }
        buffer.truncate(count);
        return true;
    }
    if (format != detected::EightBit) {
        qsizetype written = 0;
        const qsizetype count =
            DecodeUtf8Overlapping(bytes + bomLength, bodyBytes, units, &written);
        if (count >= 0) {
            how.encoding = bomLength != 0 ? TextFileEncoding::Utf8Bom : TextFileEncoding::Utf8;
            buffer.truncate(count);
            return true;
        }
        // Ill-formed UTF-8 after a mark is decoded with replacements from a copy; a text that
        // breaks UTF-8 late is read in the code page, from a copy when its bytes are no longer
        // whole.
        if (bomLength != 0 || 2 * written > n)
            return false;
    }
    qsizetype bad = 0;
    if (!DecodeSingleByteOverlapping(bytes, n, units, eightBitCodePage, &bad))
        return false;
    how.encoding = TextFileEncoding::EightBit;
    how.codePage = eightBitCodePage;
    how.undecodable = bad;
    buffer.truncate(n);
    return true;
}

} // namespace lx::text
