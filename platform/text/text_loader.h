#pragma once

// The one whole-text loader: the bytes of a whole text decoded by the format detector's answer
// (file_format.h). A byte-order mark decides. Without one, the detector judges the first chunk;
// its UTF-8 (or plain ASCII) answer is confirmed on the rest while decoding, and a text that
// breaks UTF-8 after the first chunk is read in the 8-bit code page like any text that is not
// UTF-8, so that no text with a lossless reading is decoded with replacement characters.

#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <functional>

// How a text's bytes were decoded (and how a plain save writes it back).
enum class TextFileEncoding : std::uint8_t {
    None,     // nothing loaded
    EightBit, // an 8-bit code page
    Utf8,     // UTF-8 without a byte-order mark (also plain ASCII and the empty text)
    Utf8Bom,
    Utf16LE, // with a byte-order mark
    Utf16BE, // with a byte-order mark
};

namespace lx::text {

struct TextDecoding
{
    TextFileEncoding encoding = TextFileEncoding::None;
    int codePage = 0;          // EightBit: the code page of the decoding
    qsizetype undecodable = 0; // ill-formed sequences or unmapped bytes that became U+FFFD
    bool oddByte = false;      // UTF-16 of odd length: the last byte was dropped
};

// Decodes a whole text's bytes. UTF-16 is taken code unit by code unit (lone surrogates kept);
// ill-formed UTF-8 after a UTF-8 mark becomes U+FFFD (one per maximal ill-formed part).
// eightBitCodePage: the page of texts that are not UTF-8 (GetSystemAnsiCodePage in programs).
// room: units the text should have the capacity for beyond its length, for a caller that
// lengthens it in place (a hint).
QString DecodeWholeText(QByteArrayView bytes, int eightBitCodePage, TextDecoding *how = nullptr,
                        qsizetype room = 0);

// Bytes decoded between two calls of the progress callback below.
inline constexpr qsizetype kDecodePieceBytes = qsizetype(4) << 20;

// The same, for large texts that must stay responsive: UTF-8 and single-byte code pages are
// decoded by pieces of about kDecodePieceBytes ending at line feeds, with goOn called after each
// with the bytes decoded so far (the count starts again when a text turns out not to be UTF-8
// late); other texts are decoded at once, with one call of goOn after. The result is the same
// as DecodeWholeText's. When goOn answers false: a null string, *stopped set.
QString DecodeWholeText(QByteArrayView bytes, int eightBitCodePage, TextDecoding *how,
                        const std::function<bool(qsizetype decoded)> &goOn, bool *stopped);

// The same, decoding in place: buffer holds n code units, and the second half of its storage
// ((char *)buffer.data() + n) the text's n bytes. On success the buffer holds the text. False,
// with the buffer's contents undefined, when the bytes were overwritten before they were known
// not to be UTF-8, or the page is not single-byte: the caller then decodes a fresh copy of the
// bytes with DecodeWholeText.
[[nodiscard]] bool DecodeWholeTextInPlace(QString &buffer, qsizetype n, int eightBitCodePage,
                                          TextDecoding &how);

} // namespace lx::text
