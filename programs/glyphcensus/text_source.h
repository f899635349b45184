#pragma once

// Where a text's bytes come from (a buffer, a file read in blocks) and how they are decoded:
// shared by the analysis and the conversion so both read a file the same way.

#include "platform/text/stream_decoder.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <functional>

namespace glyphcensus {

// Files up to this size are read whole; larger ones in blocks of this size, into one buffer
// that stays in the processor's cache (reading a large file whole costs more in copying and
// page faults than reading it twice in small blocks: detecting UTF-8 reads it once first).
inline constexpr qint64 kDefaultBlockBytes = qint64(1) << 18;
// Decoded text is handled in pieces of this many bytes, so the working set stays in cache.
inline constexpr qint64 kDefaultPieceBytes = 64 * 1024;

class ByteSource
{
public:
    virtual ~ByteSource() = default;
    virtual qint64 size() const = 0;
    // The bytes at offset, at most maxBytes (fewer only at the end). False on a read error.
    // The view stays valid until the next read.
    [[nodiscard]] virtual bool read(qint64 offset, qint64 maxBytes, QByteArrayView &out) = 0;
};

class BufferSource final : public ByteSource
{
public:
    explicit BufferSource(QByteArrayView bytes) : m_bytes(bytes) {}
    qint64 size() const override { return m_bytes.size(); }
    bool read(qint64 offset, qint64 maxBytes, QByteArrayView &out) override;

private:
    QByteArrayView m_bytes;
};

// A file read in blocks into a buffer (the caller's, to reuse it from file to file, or its
// own). Large blocks are read in parts; between two parts goOn (when given) may yield, and
// stops the read by answering false. Reading the block just read again costs nothing, so a
// file that fits in one block is read once however many times it is gone through.
class FileSource final : public ByteSource
{
public:
    // fileName is a suite name (lx::files): one that is not UTF-8 on disk is opened by its bytes.
    explicit FileSource(const QString &fileName, QByteArray *buffer = nullptr,
                        std::function<bool()> goOn = {})
        : m_fileName(fileName), m_buffer(buffer ? buffer : &m_own), m_goOn(std::move(goOn))
    {
    }
    // False when the name is no regular file or cannot be opened.
    [[nodiscard]] bool open();
    qint64 size() const override { return m_size; }
    bool read(qint64 offset, qint64 maxBytes, QByteArrayView &out) override;

private:
    QString m_fileName;
    QFile m_file;
    QByteArray m_own;
    QByteArray *m_buffer;
    std::function<bool()> m_goOn;
    qint64 m_size = 0;
    qint64 m_heldAt = -1; // the block in the buffer
    qint64 m_heldBytes = 0;
};

// How a text is decoded.
struct TextEncoding
{
    enum class Signature { None, Utf8, Utf16LE, Utf16BE };
    Signature signature = Signature::None;
    lx::text::StreamDecoder::Kind kind = lx::text::StreamDecoder::Kind::CodePage;
    int codePage = 1252;
    qint64 start = 0;        // bytes before the text (a byte-order mark that is dropped)
    bool stopAtZero = false; // the text ends at the first zero byte
    bool utf8WithoutSignature = false;
    // UTF-8 judged on the first block only: the rest must be checked while it is decoded.
    bool tentative = false;
};

// Decides the encoding: a byte-order mark (UTF-8, UTF-16 either order); without one, UTF-8
// when the bytes are well-formed UTF-8 and not plain ASCII, else codePage. For UTF-8 the
// mark stays part of the text (as U+FEFF) and the text ends at the first zero byte when
// keepUtf8Mark is set; otherwise the mark is dropped. A UTF-16 mark is always dropped.
// Reads the whole source once when there is no mark; with firstBlockOnly, a source larger than
// one block is judged on its first block (tentative UTF-8 when that is well-formed). False on
// a read error or when stop() answered true.
[[nodiscard]] bool DetectTextEncoding(ByteSource &source, qint64 blockBytes, int codePage,
                                      bool keepUtf8Mark, TextEncoding &encoding,
                                      const std::function<bool()> &stop = {},
                                      bool firstBlockOnly = false);

// Reads and decodes a text piece by piece; the pieces joined are the whole text, wherever the
// blocks and pieces are cut.
class TextReader
{
public:
    TextReader(ByteSource &source, const TextEncoding &encoding, qint64 blockBytes,
               qint64 pieceBytes);
    // Appends the next piece's code units to out. False at the end of the text, or on a read
    // error (then failed() is true).
    bool next(QString &out);
    // The next piece's bytes, not decoded (the caller decodes them through decoder(), in
    // order); last: no bytes follow. False at the end of the text, or on a read error.
    bool nextBytes(QByteArrayView &piece, bool &last);
    bool failed() const { return m_failed; }
    // What the decoder met so far (for UTF-8, whether the bytes were well-formed).
    const lx::text::StreamDecoder &decoder() const { return m_decoder; }
    lx::text::StreamDecoder &decoder() { return m_decoder; }

private:
    ByteSource &m_source;
    const TextEncoding m_encoding;
    lx::text::StreamDecoder m_decoder;
    const qint64 m_blockBytes;
    const qint64 m_pieceBytes;
    qint64 m_blockAt;       // the file offset of the current block
    QByteArrayView m_block; // its bytes (cut at a zero byte when the text ends there)
    qint64 m_pieceAt = 0;   // the next piece within the block
    bool m_lastBlock = false;
    bool m_done = false;
    bool m_failed = false;
};

// Decodes the whole text, handing each piece's code units to sink in order; sink answers
// false to stop. False on a read error.
[[nodiscard]] bool DecodeText(ByteSource &source, const TextEncoding &encoding, qint64 blockBytes,
                              qint64 pieceBytes, const std::function<bool(QStringView)> &sink);

} // namespace glyphcensus
