#include "programs/glyphcensus/text_source.h"

#include <cstring>

namespace glyphcensus {

using lx::text::StreamDecoder;

namespace {
// Bytes read or checked between two calls of the go-on or stop routine.
constexpr qint64 kReadPart = qint64(1) << 20;
} // namespace

bool BufferSource::read(qint64 offset, qint64 maxBytes, QByteArrayView &out)
{
    if (offset < 0 || offset > m_bytes.size())
        return false;
    out = m_bytes.sliced(offset, std::min(maxBytes, m_bytes.size() - offset));
    return true;
}

bool FileSource::open()
{
    if (!m_file.open(QIODevice::ReadOnly))
        return false;
    m_size = m_file.size();
    return true;
}

bool FileSource::read(qint64 offset, qint64 maxBytes, QByteArrayView &out)
{
    const qint64 want = std::min(maxBytes, m_size - offset);
    if (want < 0 || !m_file.seek(offset))
        return false;
    if (m_block.size() < want)
        m_block.resize(want);
    qint64 got = 0;
    while (got < want) {
        const qint64 n = m_file.read(m_block.data() + got, std::min(want - got, kReadPart));
        if (n <= 0 || (m_goOn && !m_goOn()))
            return false;
        got += n;
    }
    out = QByteArrayView(m_block.constData(), want);
    return true;
}

bool DetectTextEncoding(ByteSource &source, qint64 blockBytes, int codePage, bool keepUtf8Mark,
                        TextEncoding &encoding, const std::function<bool()> &stop)
{
    encoding = TextEncoding{};
    encoding.codePage = codePage;
    QByteArrayView head;
    if (!source.read(0, 3, head))
        return false;
    const auto *h = reinterpret_cast<const unsigned char *>(head.data());
    if (head.size() >= 3 && h[0] == 0xEF && h[1] == 0xBB && h[2] == 0xBF) {
        encoding.signature = TextEncoding::Signature::Utf8;
        encoding.kind = StreamDecoder::Kind::Utf8;
        encoding.start = keepUtf8Mark ? 0 : 3;
        encoding.stopAtZero = keepUtf8Mark;
        return true;
    }
    if (head.size() >= 2 && ((h[0] == 0xFF && h[1] == 0xFE) || (h[0] == 0xFE && h[1] == 0xFF))) {
        const bool le = h[0] == 0xFF;
        encoding.signature = le ? TextEncoding::Signature::Utf16LE
                                : TextEncoding::Signature::Utf16BE;
        encoding.kind = le ? StreamDecoder::Kind::Utf16LE : StreamDecoder::Kind::Utf16BE;
        encoding.start = 2;
        return true;
    }
    lx::text::Utf8Checker checker;
    for (qint64 at = 0; at < source.size() && checker.wellFormedSoFar(); at += blockBytes) {
        QByteArrayView block;
        if (!source.read(at, blockBytes, block))
            return false;
        for (qint64 p = 0; p < block.size() && checker.wellFormedSoFar(); p += kReadPart) {
            checker.feed(block.sliced(p, std::min(kReadPart, block.size() - p)));
            if (stop && stop())
                return false;
        }
    }
    if (checker.valid() && !checker.plainAscii()) {
        encoding.kind = StreamDecoder::Kind::Utf8;
        encoding.utf8WithoutSignature = true;
    }
    return true;
}

bool DecodeText(ByteSource &source, const TextEncoding &encoding, qint64 blockBytes,
                qint64 pieceBytes, const std::function<bool(QStringView)> &sink)
{
    StreamDecoder decoder(encoding.kind, encoding.codePage);
    QString units;
    const qint64 size = source.size();
    pieceBytes = std::max<qint64>(1, pieceBytes);
    blockBytes = std::max<qint64>(1, blockBytes);
    for (qint64 at = encoding.start; at < size; at += blockBytes) {
        QByteArrayView block;
        if (!source.read(at, blockBytes, block))
            return false;
        bool last = at + block.size() >= size;
        if (encoding.stopAtZero) {
            if (const void *zero = std::memchr(block.data(), 0, std::size_t(block.size()))) {
                block = block.first(static_cast<const char *>(zero) - block.data());
                last = true;
            }
        }
        for (qint64 p = 0; p < block.size() || (last && p == 0); p += pieceBytes) {
            const QByteArrayView piece = block.sliced(p, std::min(pieceBytes, block.size() - p));
            const bool lastPiece = last && p + piece.size() >= block.size();
            units.resize(0);
            decoder.decode(piece, lastPiece, units);
            if (!units.isEmpty() && !sink(units))
                return true;
            if (block.isEmpty())
                break;
        }
        if (last)
            break;
    }
    return true;
}

} // namespace glyphcensus
