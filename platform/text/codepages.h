#pragma once

// Code pages: 8-bit and multi-byte encodings by their Windows number, through ICU.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace lx::text {

// The code pages the suite names: 1250-1258, 874, 932, 936, 949, 950, 437, 850, 20127 (ASCII),
// 28591 (Latin-1), 65001 (UTF-8), 1200 (UTF-16 LE), 1201 (UTF-16 BE).
bool IsKnownCodePage(int codePage);
// True for a known page of one byte a character (not 932, 936, 949, 950, 65001, 1200, 1201).
bool IsSingleByteCodePage(int codePage);
// The ICU converter name of a code page; Windows-1252's for an unknown page.
const char *IcuConverterName(int codePage);

// Decodes bytes of the code page. Bytes the page does not map become U+FFFD; *undecodable
// (optional) counts them. An unknown page decodes as Windows-1252. room: units the result should
// have the capacity for beyond its length (for a caller that lengthens it in place; a hint).
QString DecodeCodePage(QByteArrayView bytes, int codePage, qsizetype *undecodable = nullptr,
                       qsizetype room = 0);

// Encodes text in the code page. Characters the page lacks become "?"; *lossy (optional) is
// set true when that happened.
QByteArray EncodeCodePage(QStringView text, int codePage, bool *lossy = nullptr);

// Decodes bytes as UTF-8 when they are well-formed UTF-8 (as IsValidUtf8); false, with *out
// left empty, at the first ill-formed sequence. room as for DecodeCodePage.
bool TryDecodeUtf8(QByteArrayView bytes, QString *out, qsizetype room = 0);

// Decoding into the buffer that holds the bytes (a file read into the second half of its own
// text buffer): src[0, n) is decoded to UTF-16 at dst, where (char *)dst + n <= src, so that the
// result never overtakes the bytes still to be read.
// UTF-8: the number of units written, or -1 at the first ill-formed sequence (*written, when
// given, then holds how many units had been written).
qsizetype DecodeUtf8Overlapping(const unsigned char *src, qsizetype n, char16_t *dst,
                                qsizetype *written = nullptr);
// A single-byte code page: false (nothing written) when the page is not a single-byte page.
bool DecodeSingleByteOverlapping(const unsigned char *src, qsizetype n, char16_t *dst, int codePage,
                                 qsizetype *undecodable = nullptr);

// True when bytes are well-formed UTF-8 (no overlongs, no surrogates, nothing above U+10FFFF).
bool IsValidUtf8(QByteArrayView bytes);
// True when every byte is below 0x80.
bool IsPlainAscii(QByteArrayView bytes);

// A byte-order mark at the start of bytes.
enum class Bom { None, Utf8, Utf16LE, Utf16BE };
Bom DetectBom(QByteArrayView bytes);
int BomLength(Bom bom);

// The bytes a UTF-8 lead byte announces: 1 to 4, or 0 for a continuation byte or a byte that
// leads no sequence.
inline int Utf8SequenceLength(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

} // namespace lx::text
