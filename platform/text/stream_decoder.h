#pragma once

// Decoding of texts that arrive in pieces (files read in blocks, buffers cut for the cache):
// the result is the same wherever the pieces are cut.

#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <memory>

namespace lx::text {

// Checks that a byte stream is well-formed UTF-8 (the rules of IsValidUtf8) and whether it is
// plain ASCII, piece by piece.
class Utf8Checker
{
public:
    // Where the processor has AVX2, long runs are checked 32 bytes at a time.
    void feed(QByteArrayView bytes);
    // True when every byte fed so far is well-formed and no sequence is left open.
    bool valid() const { return m_valid && m_need == 0; }
    // False once an ill-formed byte was fed (an open sequence at the end is not yet one).
    bool wellFormedSoFar() const { return m_valid; }
    // Every byte so far below 0x80 (of a well-formed stream).
    bool plainAscii() const { return m_ascii; }

private:
    // Checks bytes one at a time from the current state; returns where it stopped: at the end,
    // at an error, or (untilBoundary) at the first character boundary.
    qsizetype feedScalar(const std::uint8_t *s, qsizetype n, bool untilBoundary);

    bool m_valid = true;
    bool m_ascii = true;
    int m_need = 0;           // continuation bytes still expected
    std::uint8_t m_lo = 0x80; // the range of the next continuation byte
    std::uint8_t m_hi = 0xBF;
};

// Decodes UTF-8, UTF-16 or a code page to UTF-16 code units, carrying an open multi-byte
// sequence (or the odd byte of UTF-16) from one piece to the next.
//   UTF-8: each maximal ill-formed part becomes one U+FFFD (as the Unicode standard
//   recommends); a leading byte-order mark is kept as U+FEFF.
//   UTF-16: code units are taken as they are, lone surrogates included; an odd last byte is
//   dropped.
//   Code page: through ICU by Windows number (see codepages.h); unmapped bytes become U+FFFD.
class StreamDecoder
{
public:
    enum class Kind { Utf8, Utf16LE, Utf16BE, CodePage };

    explicit StreamDecoder(Kind kind, int codePage = 1252);
    ~StreamDecoder();
    StreamDecoder(const StreamDecoder &) = delete;
    StreamDecoder &operator=(const StreamDecoder &) = delete;

    Kind kind() const { return m_kind; }
    // Appends the code units of bytes to out. last: no bytes follow; an open sequence is then
    // completed with U+FFFD (UTF-8, code pages) or dropped (the odd byte of UTF-16).
    void decode(QByteArrayView bytes, bool last, QString &out);
    // UTF-8, of the bytes decoded so far: whether an ill-formed part was met (by the rules of
    // Utf8Checker; each became U+FFFD), and whether a byte from 0x80 on was. A stream that
    // ended without the first is well-formed, and without the second plain ASCII.
    bool utf8IllFormed() const { return m_illFormed; }
    bool utf8BeyondAscii() const { return m_beyondAscii; }
    // UTF-8: a multi-byte sequence is open (its next byte is a continuation byte still due).
    bool utf8SequenceOpen() const { return m_need > 0; }

private:
    struct Icu;
    qsizetype decodeUtf8(QByteArrayView bytes, bool last, char16_t *out);

    Kind m_kind;
    std::unique_ptr<Icu> m_icu;
    // UTF-8: the open sequence.
    char32_t m_cp = 0;
    int m_need = 0;
    std::uint8_t m_lo = 0x80;
    std::uint8_t m_hi = 0xBF;
    int m_oddByte = -1; // UTF-16: the first byte of a unit cut by a piece boundary
    bool m_illFormed = false;
    bool m_beyondAscii = false;
};

} // namespace lx::text
