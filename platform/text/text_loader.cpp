#include "platform/text/text_loader.h"

#include "platform/runtime/large_buffers.h"
#include "platform/text/codepages.h"
#include "platform/text/file_format.h"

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

QString DecodeWholeText(QByteArrayView bytes, int eightBitCodePage, TextDecoding *how)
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
        text = lx::LargeUninitializedString(count);
        auto *units = reinterpret_cast<char16_t *>(text.data());
        if (format == detected::Utf16LE) {
            h.encoding = TextFileEncoding::Utf16LE;
            std::memcpy(units, body.data(), static_cast<std::size_t>(count) * 2);
        } else {
            h.encoding = TextFileEncoding::Utf16BE;
            swapUnits(reinterpret_cast<const unsigned char *>(body.data()), count, units);
        }
        return text;
    }
    if (format == detected::Utf8 && bomLength != 0) {
        h.encoding = TextFileEncoding::Utf8Bom;
        return DecodeCodePage(body, 65001, &h.undecodable);
    }
    if (format != detected::EightBit && TryDecodeUtf8(body, &text)) {
        h.encoding = TextFileEncoding::Utf8;
        return text;
    }
    h.encoding = TextFileEncoding::EightBit;
    h.codePage = eightBitCodePage;
    return DecodeCodePage(body, eightBitCodePage, &h.undecodable);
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
