#include "platform/text/file_format.h"

#include "platform/files/native_names.h"
#include "platform/text/codepages.h"
#include "platform/text/stream_decoder.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lx::text {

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
    const bool utf8 = truncated ? checker.wellFormedSoFar() : checker.valid();
    if (!utf8)
        return detected::EightBit;
    return checker.plainAscii() ? detected::PlainAscii : detected::Utf8;
}

bool ReadFileStart(QStringView fileName, QByteArray &out, qint64 maxBytes)
{
    out.clear();
    const QByteArray native = lx::files::NativeFromName(fileName);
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
    out.truncate(got);
    return true;
}

TLXFileFormat FileContentsFormat(QStringView fileName)
{
    QByteArray start;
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

} // namespace lx::text
