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

// Files up to this size are read whole; larger ones in blocks of this size.
inline constexpr qint64 kDefaultBlockBytes = qint64(1) << 30;
// Decoded text is handled in pieces of this many bytes, so the working set stays in cache.
inline constexpr qint64 kDefaultPieceBytes = 256 * 1024;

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

// A file read in blocks into one reused buffer. Large blocks are read in parts; between two
// parts goOn (when given) may yield, and stops the read by answering false.
class FileSource final : public ByteSource
{
public:
    explicit FileSource(const QString &fileName, std::function<bool()> goOn = {})
        : m_file(fileName), m_goOn(std::move(goOn))
    {
    }
    [[nodiscard]] bool open();
    qint64 size() const override { return m_size; }
    bool read(qint64 offset, qint64 maxBytes, QByteArrayView &out) override;

private:
    QFile m_file;
    std::function<bool()> m_goOn;
    qint64 m_size = 0;
    QByteArray m_block;
};

// How a text is decoded.
struct TextEncoding
{
    enum class Signature { None, Utf8, Utf16LE, Utf16BE };
    Signature signature = Signature::None;
    lx::text::StreamDecoder::Kind kind = lx::text::StreamDecoder::Kind::CodePage;
    int codePage = 1252;
    qint64 start = 0;         // bytes before the text (a byte-order mark that is dropped)
    bool stopAtZero = false;  // the text ends at the first zero byte
    bool utf8WithoutSignature = false;
};

// Decides the encoding: a byte-order mark (UTF-8, UTF-16 either order); without one, UTF-8
// when the bytes are well-formed UTF-8 and not plain ASCII, else codePage. For UTF-8 the
// mark stays part of the text (as U+FEFF) and the text ends at the first zero byte when
// keepUtf8Mark is set; otherwise the mark is dropped. A UTF-16 mark is always dropped.
// Reads the whole source once when there is no mark. False on a read error or when stop()
// answered true.
[[nodiscard]] bool DetectTextEncoding(ByteSource &source, qint64 blockBytes, int codePage,
                                      bool keepUtf8Mark, TextEncoding &encoding,
                                      const std::function<bool()> &stop = {});

// Decodes the text in pieces of about pieceBytes, handing each piece's code units to sink in
// order; the pieces joined are the whole text, wherever the blocks and pieces are cut. sink
// answers false to stop. False on a read error.
[[nodiscard]] bool DecodeText(ByteSource &source, const TextEncoding &encoding, qint64 blockBytes,
                              qint64 pieceBytes, const std::function<bool(QStringView)> &sink);

} // namespace glyphcensus
