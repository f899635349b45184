/*
 * Judges a text's format from its first bytes and rewrites 8-bit or UTF-8 files as UTF-16.
 * Detection from a file reads a bounded start and passes it to the buffer detector. The conversion
 * detects no format itself: it relies on the caller's format and code page, and writes only after
 * checking that the text encodes back to the same bytes.
 */
#include "platform/text/file_format.h"

#include "platform/system/native_names.h"
#include "platform/system/safe_save.h"
#include "platform/text/codepages.h"
#include "platform/text/stream_decoder.h"

#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lx::text {

namespace {
// The conversion holds the whole file in memory, with its decoded text and output beside it, so
// the input size is bounded.
constexpr qint64 kMaxConvertedBytes = qint64(256) * 1024 * 1024;
}

TLXFileFormat FileBufferType(QByteArrayView bytes, bool truncated, int *bomLength)
{
    const Bom bom = DetectBom(bytes);
    if (bomLength)
        *bomLength = BomLength(bom);
    switch (bom) {
    case Bom::Utf8:
        return detected::Utf8;
    case Bom::Utf16LE:
        return detected::Utf16LE;
    case Bom::Utf16BE:
        return detected::Utf16BE;
    case Bom::None:
        break;
    }
    if (bytes.isEmpty())
        return detected::Unknown;
    Utf8Checker checker;
    checker.feed(bytes);
    // A first chunk ending in E2 82, the start of a three-byte sequence, still passes when
    // truncated; at the real end of a text it makes the result EightBit.
    const bool utf8 = truncated ? checker.wellFormedSoFar() : checker.valid();
    if (!utf8)
        return detected::EightBit;
    return checker.plainAscii() ? detected::PlainAscii : detected::Utf8;
}

bool ReadFileStart(QStringView fileName, QByteArray &out, qint64 maxBytes)
{
    out.clear();
    const QByteArray native = lx::files::NativeFromName(fileName);
    // Without O_NONBLOCK, opening a FIFO that has no writer would hang before fstat can reject it.
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    const qint64 want = std::min<qint64>(maxBytes, std::max<qint64>(st.st_size, 0));
    out.resize(want);
    qint64 got = 0;
    while (got < want) {
        const ssize_t n = ::read(fd, out.data() + got, size_t(want - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            out.clear();
            return false;
        }
        if (n == 0)
            break; // the file shrank meanwhile
        got += n;
    }
    ::close(fd);
    // Cuts off the tail that no read filled when the file ended early.
    out.truncate(got);
    return true;
}

TLXFileFormat FileContentsFormat(QStringView fileName)
{
    QByteArray start;
    // The extra byte tells a longer file from one that exactly fills the chunk: 2097152 bytes are
    // judged as complete, 2097153 as truncated.
    if (!ReadFileStart(fileName, start, kFirstChunkBytes + 1))
        return detected::Unknown;
    const bool truncated = start.size() > kFirstChunkBytes;
    if (truncated)
        start.truncate(kFirstChunkBytes);
    return FileBufferType(start, truncated);
}

bool VariantFlavoursOfUTF16(TLXFileFormat a, TLXFileFormat b)
{
    const auto utf16 = [](TLXFileFormat f) {
        return f == detected::Utf16LE || f == detected::Utf16BE;
    };
    return utf16(a) && utf16(b);
}

bool ConvertTextFileToUnicode(const QString &fileName, TLXFileFormat format, int codePage,
                              QString *error)
{
    const auto refuse = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (format < detected::PlainAscii || format > detected::Utf8)
        return refuse(QStringLiteral("not an 8-bit or UTF-8 text"));
    QByteArray bytes;
    if (!lx::files::ReadFileBytes(fileName, bytes, kMaxConvertedBytes))
        return refuse(QStringLiteral("cannot read the text"));
    // In an 8-bit text, leading bytes that look like a mark are characters and stay in the body.
    const int bomLength = format == detected::Utf8 ? BomLength(DetectBom(bytes)) : 0;
    const QByteArrayView body = QByteArrayView(bytes).sliced(bomLength);
    const int page = format == detected::Utf8 ? 65001 : codePage;
    qsizetype bad = 0;
    const QString text = DecodeCodePage(body, page, &bad);
    bool lossy = false;
    // The comparison also catches bytes that decode without error but encode back differently.
    // lossy must be tested after the call that sets it.
    if (bad != 0 || EncodeCodePage(text, page, &lossy) != body || lossy)
        return refuse(QStringLiteral("the text's bytes would not come back from UTF-16"));
    // Two bytes for the mark and two per UTF-16 unit: "Hi" gives FF FE 48 00 69 00.
    QByteArray out(2 + text.size() * 2, Qt::Uninitialized);
    out[0] = char(0xFF);
    out[1] = char(0xFE);
    qToLittleEndian<char16_t>(text.utf16(), text.size(), out.data() + 2);
    return lx::SaveFileAtomically(fileName, {QByteArrayView(out)}, error);
}

} // namespace lx::text
