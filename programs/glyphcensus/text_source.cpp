/*
 * Reads bytes from memory or a file, works out their encoding and decodes them piece by piece.
 * DetectTextEncoding fills a TextEncoding, which TextReader then follows for its decoder, its
 * first byte and whether a zero byte ends the text. TextReader asks the source for blocks and cuts
 * these into smaller pieces; one decoder sees all pieces in order, so a character may straddle two
 * of them. DecodeText drives a reader and hands each decoded piece to a sink.
 */
#include "programs/glyphcensus/text_source.h"

#include "platform/system/native_names.h"

#include <cstring>
#include <limits>
#include <unistd.h>

namespace glyphcensus {

using lx::text::StreamDecoder;

namespace {
// Bytes read or checked between two calls of the go-on or stop routine.
constexpr qint64 kReadPart = qint64(1) << 20;
} // namespace

bool BufferSource::read(qint64 offset, qint64 maxBytes, QByteArrayView &out)
{
    // An offset equal to the size is allowed and gives an empty view; only one beyond it fails.
    if (offset < 0 || offset > m_bytes.size())
        return false;
    out = m_bytes.sliced(offset, std::min(maxBytes, m_bytes.size() - offset));
    return true;
}

bool FileSource::open()
{
    qint64 size = 0;
    const int fd =
        lx::files::OpenRegularFileForReading(m_fileName, std::numeric_limits<qint64>::max(), &size);
    if (fd < 0)
        return false;
    // Once this succeeds, AutoCloseHandle makes m_file close the descriptor; until then closing it
    // falls to this method.
    if (!m_file.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered,
                     QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    m_size = size;
    return true;
}

bool FileSource::read(qint64 offset, qint64 maxBytes, QByteArrayView &out)
{
    const qint64 want = std::min(maxBytes, m_size - offset);
    if (want < 0)
        return false;
    // A range within the held bytes needs no file access, as when the reader asks for the block
    // that detection has just read. The view points into m_buffer, so a later read that goes to
    // the file can overwrite or move what it shows.
    if (offset >= m_heldAt && offset + want <= m_heldAt + m_heldBytes) {
        out = QByteArrayView(m_buffer->constData() + (offset - m_heldAt), want);
        return true;
    }
    m_heldAt = -1;
    if (!m_file.seek(offset))
        return false;
    if (m_buffer->size() < want)
        m_buffer->resize(want);
    char *data = m_buffer->data();
    qint64 got = 0;
    while (got < want) {
        // A read may return less than asked, hence the loop. Parts of at most 1 MiB let m_goOn
        // cancel a large block midway; a file that ends before want bytes have come counts as a
        // failure.
        const qint64 n = m_file.read(data + got, std::min(want - got, kReadPart));
        if (n <= 0 || (m_goOn && !m_goOn()))
            return false;
        got += n;
    }
    m_heldAt = offset;
    m_heldBytes = want;
    out = QByteArrayView(data, want);
    return true;
}

bool DetectTextEncoding(ByteSource &source, qint64 blockBytes, int codePage, bool keepUtf8Mark,
                        TextEncoding &encoding, const std::function<bool()> &stop,
                        bool firstBlockOnly)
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
        // A kept mark is decoded as part of the text, and the text then ends at the first zero
        // byte.
        encoding.start = keepUtf8Mark ? 0 : 3;
        encoding.stopAtZero = keepUtf8Mark;
        return true;
    }
    if (head.size() >= 2 && ((h[0] == 0xFF && h[1] == 0xFE) || (h[0] == 0xFE && h[1] == 0xFF))) {
        const bool le = h[0] == 0xFF;
        encoding.signature =
            le ? TextEncoding::Signature::Utf16LE : TextEncoding::Signature::Utf16BE;
        encoding.kind = le ? StreamDecoder::Kind::Utf16LE : StreamDecoder::Kind::Utf16BE;
        encoding.start = 2;
        return true;
    }
    lx::text::Utf8Checker checker;
    // A block size of 0 would keep the loop below from advancing.
    blockBytes = std::max<qint64>(1, blockBytes);
    if (firstBlockOnly && source.size() > blockBytes) {
        QByteArrayView block;
        if (!source.read(0, blockBytes, block))
            return false;
        checker.feed(block);
        // The block may end inside a multi-byte sequence, so being well formed so far must
        // suffice. The bytes after it are unchecked, hence tentative; plain ASCII gets this result
        // too.
        if (checker.wellFormedSoFar()) {
            encoding.kind = StreamDecoder::Kind::Utf8;
            encoding.utf8WithoutSignature = true;
            encoding.tentative = true;
        }
        return !(stop && stop());
    }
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
    // Plain ASCII does not count as evidence of UTF-8: it keeps the default kind, as malformed
    // text does.
    if (checker.valid() && !checker.plainAscii()) {
        encoding.kind = StreamDecoder::Kind::Utf8;
        encoding.utf8WithoutSignature = true;
    }
    return true;
}

TextReader::TextReader(ByteSource &source, const TextEncoding &encoding, qint64 blockBytes,
                       qint64 pieceBytes)
    : m_source(source), m_encoding(encoding), m_decoder(encoding.kind, encoding.codePage),
      m_blockBytes(std::max<qint64>(1, blockBytes)), m_pieceBytes(std::max<qint64>(1, pieceBytes)),
      m_blockAt(encoding.start - m_blockBytes)
{
}

bool TextReader::next(QString &out)
{
    QByteArrayView piece;
    bool last = false;
    // A piece can yield no units, for instance when it holds only part of a character, so the loop
    // goes on until out grows. False means the end or a failed read; failed() tells which.
    while (nextBytes(piece, last)) {
        const qsizetype before = out.size();
        m_decoder.decode(piece, last, out);
        if (out.size() > before)
            return true;
    }
    return false;
}

bool TextReader::nextBytes(QByteArrayView &piece, bool &last)
{
    if (m_done)
        return false;
    if (m_pieceAt >= m_block.size() && !m_lastBlock) {
        // The next block.
        m_blockAt += m_blockBytes;
        // With nothing left to read, an empty block still produces one empty piece marked last, so
        // the decoder gets its closing call.
        if (m_blockAt >= m_source.size()) {
            m_lastBlock = true;
            m_block = {};
        } else {
            if (!m_source.read(m_blockAt, m_blockBytes, m_block)) {
                m_failed = m_done = true;
                return false;
            }
            m_lastBlock = m_blockAt + m_block.size() >= m_source.size();
            if (m_encoding.stopAtZero) {
                if (const void *zero =
                        std::memchr(m_block.data(), 0, std::size_t(m_block.size()))) {
                    // The zero byte and all after it are dropped, and no further block is read.
                    m_block = m_block.first(static_cast<const char *>(zero) - m_block.data());
                    m_lastBlock = true;
                }
            }
        }
        m_pieceAt = 0;
    }
    piece = m_block.sliced(m_pieceAt, std::min(m_pieceBytes, m_block.size() - m_pieceAt));
    m_pieceAt += piece.size();
    // True only for the final piece of the final block: 10 bytes in pieces of 4 go out as 4, 4 and
    // 2, and the 2 carry the flag.
    last = m_lastBlock && m_pieceAt >= m_block.size();
    if (last)
        m_done = true;
    return true;
}

bool DecodeText(ByteSource &source, const TextEncoding &encoding, qint64 blockBytes,
                qint64 pieceBytes, const std::function<bool(QStringView)> &sink)
{
    TextReader reader(source, encoding, blockBytes, pieceBytes);
    QString units;
    for (;;) {
        // The string is reused for each piece, so the sink must copy any units it wants to keep.
        units.resize(0);
        if (!reader.next(units))
            break;
        // A sink that returns false ends the decoding early, which still counts as success; only a
        // failed read gives false.
        if (!sink(units))
            return true;
    }
    return !reader.failed();
}

} // namespace glyphcensus
