#pragma once

// Changing a text file at several places in one write: bytes inserted at offsets, and hits
// whose blanks are replaced by one character. The new content goes to a temporary file beside
// the text and replaces it whole (mode kept, a symbolic link followed), so a failure leaves
// the text byte for byte as it was. Names are suite names.

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

namespace lx::files {

struct TextInsertion
{
    qint64 offset = 0; // in bytes from the start of the file
    QByteArray bytes;
};

// Inserts every piece at its offset of the file as it is now (pieces at one offset keep their
// order). False, with the file unchanged and a reason in *error, when the file cannot be read,
// an offset lies beyond its end, or the write fails. *newSize gets the size written.
[[nodiscard]] bool InsertedIntoSourceText(const QString &fileName, QList<TextInsertion> pieces,
                                          qint64 *newSize = nullptr, QString *error = nullptr);

// A hit to alter: count characters from a 1-based position (UTF-16 units for AlterFileW,
// bytes for AlterFileA).
struct HitAlteration
{
    qint64 position = 1;
    int count = 0;
};
// Called once for each hit that was altered, in the order of the hits, with the hit's index
// and its altered text: gives the bytes to insert right before the hit (empty: none).
using AlteredHitW = std::function<QByteArray(int hit, const QString &altered)>;
using AlteredHitA = std::function<QByteArray(int hit, const QByteArray &altered)>;

// Alters the hits of a UTF-16 text (little-endian, or big-endian when bigEndian) and inserts
// what the callback gives, in one write: every blank (white space) of a hit becomes ch, so the
// file keeps its length but for the insertions. A hit without a blank, or not wholly inside
// the file, is left as it is and not reported. False, with the file unchanged and a reason in
// *error, when the file cannot be read or the write fails; nothing is written when no hit was
// altered. *newSize gets the file's size afterwards.
[[nodiscard]] bool AlterFileW(const QString &fileName, const QList<HitAlteration> &hits,
                              char16_t ch, bool bigEndian, const AlteredHitW &insertion,
                              qint64 *newSize = nullptr, QString *error = nullptr);
// The same for an 8-bit text: the blanks are the bytes 9 to 13 and 32, ch is one byte of the
// text's code page. With utf8 a character is a whole UTF-8 sequence, and ch must be below 128
// (the text keeps its length only then; with another ch no hit is altered).
[[nodiscard]] bool AlterFileA(const QString &fileName, const QList<HitAlteration> &hits, char ch,
                              bool utf8, const AlteredHitA &insertion, qint64 *newSize = nullptr,
                              QString *error = nullptr);

} // namespace lx::files
