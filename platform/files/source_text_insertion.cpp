/*
 * Reads a whole text into memory, changes it there and writes it back in one go. The alter
 * functions overwrite blanks in the buffer without changing its length, so the byte offsets they
 * collect for insertions still hold when both are merged. Changed text goes through
 * writtenWithInsertions, which commits an AtomicFileWriter as its last step; when an alter
 * function changes no hit, nothing is opened for writing.
 */
#include "platform/files/source_text_insertion.h"

#include "platform/system/native_names.h"
#include "platform/system/safe_save.h"
#include "platform/text/codepages.h"

#include <QChar>

#include <algorithm>

namespace lx::files {

namespace {

constexpr qint64 kMaxSourceTextBytes = qint64(1) << 31;

bool readText(const QString &fileName, QByteArray &out, QString *error)
{
    if (ReadFileBytes(fileName, out, kMaxSourceTextBytes))
        return true;
    if (error)
        *error = QStringLiteral("cannot read %1").arg(DisplayName(fileName));
    return false;
}

// Writes old with the pieces inserted in place of the file, through a temporary file.
bool writtenWithInsertions(const QString &fileName, const QByteArray &old,
                           QList<TextInsertion> pieces, qint64 *newSize, QString *error)
{
    // The copy loop below runs forward through old, so the offsets must rise.
    std::stable_sort(
        pieces.begin(), pieces.end(),
        [](const TextInsertion &a, const TextInsertion &b) { return a.offset < b.offset; });
    // After the sort the first and last piece bound all the others. An offset equal to the size is
    // allowed and appends.
    if (!pieces.isEmpty() && (pieces.front().offset < 0 || pieces.back().offset > old.size())) {
        if (error)
            *error = QStringLiteral("an insertion lies outside %1").arg(DisplayName(fileName));
        return false;
    }
    AtomicFileWriter out;
    if (!out.Open(fileName, error))
        return false;
    qint64 at = 0;
    qint64 written = 0;
    bool ok = true;
    for (const TextInsertion &p : pieces) {
        // Copies the old bytes up to the piece, then the piece. With "abcdef" and X and Y at 2 and
        // Z at 5, this writes "ab" X, nothing Y, "cde" Z, and the tail "f" follows the loop:
        // "abXYcdeZf", 9 bytes.
        ok = ok && out.Write(QByteArrayView(old).sliced(at, p.offset - at)) && out.Write(p.bytes);
        written += (p.offset - at) + p.bytes.size();
        at = p.offset;
    }
    ok = ok && out.Write(QByteArrayView(old).sliced(at));
    written += old.size() - at;
    if (!ok || !out.Commit(error)) {
        out.Cancel();
        return false;
    }
    if (newSize)
        *newSize = written;
    return true;
}

// Bytes from 128 on fail here whether char is signed (negative) or not (above 13), so no part of a
// multi-byte UTF-8 sequence counts as blank.
bool isBlankByte(char c)
{
    return c == ' ' || (c >= 9 && c <= 13);
}

} // namespace

bool InsertedIntoSourceText(const QString &fileName, QList<TextInsertion> pieces, qint64 *newSize,
                            QString *error)
{
    QByteArray old;
    if (!readText(fileName, old, error))
        return false;
    return writtenWithInsertions(fileName, old, std::move(pieces), newSize, error);
}

bool AlterFileW(const QString &fileName, const QList<HitAlteration> &hits, char16_t ch,
                bool bigEndian, const AlteredHitW &insertion, qint64 *newSize, QString *error)
{
    QByteArray text;
    if (!readText(fileName, text, error))
        return false;
    // An odd last byte belongs to no unit: no hit reaches it, and it is written back as it was.
    const qint64 units = text.size() / 2;
    const auto unitAt = [&](qint64 u) {
        const auto lo = std::uint8_t(text[2 * u + (bigEndian ? 1 : 0)]);
        const auto hi = std::uint8_t(text[2 * u + (bigEndian ? 0 : 1)]);
        return char16_t(lo | hi << 8);
    };
    const auto setUnit = [&](qint64 u, char16_t c) {
        text[2 * u + (bigEndian ? 1 : 0)] = char(c & 0xFF);
        text[2 * u + (bigEndian ? 0 : 1)] = char(c >> 8);
    };
    QList<TextInsertion> pieces;
    bool altered = false;
    for (int h = 0; h < hits.size(); ++h) {
        const qint64 from = hits[h].position - 1;
        const int count = hits[h].count;
        if (from < 0 || count <= 0 || from + count > units)
            continue;
        QString hit(count, Qt::Uninitialized);
        bool blank = false;
        for (int i = 0; i < count; ++i) {
            char16_t c = unitAt(from + i);
            // Hits read the buffer as altered so far: where two overlap, a blank replaced for the
            // first is seen by the second as ch.
            if (QChar(c).isSpace()) {
                c = ch;
                setUnit(from + i, c);
                blank = true;
            }
            hit[i] = QChar(c);
        }
        if (!blank)
            continue;
        altered = true;
        if (insertion) {
            // Insertion offsets are in bytes, two for each unit: a hit at position 4 starts at
            // byte 6.
            QByteArray bytes = insertion(h, hit);
            if (!bytes.isEmpty())
                pieces.append({2 * from, std::move(bytes)});
        }
    }
    if (!altered) {
        if (newSize)
            *newSize = text.size();
        return true;
    }
    return writtenWithInsertions(fileName, text, std::move(pieces), newSize, error);
}

bool AlterFileA(const QString &fileName, const QList<HitAlteration> &hits, char ch, bool utf8,
                const AlteredHitA &insertion, qint64 *newSize, QString *error)
{
    QByteArray text;
    if (!readText(fileName, text, error))
        return false;
    // The cast matters where char is signed: a byte such as 0xB7 would be negative there and pass
    // as below 128.
    const bool usable = !utf8 || std::uint8_t(ch) < 0x80;
    QList<TextInsertion> pieces;
    bool altered = false;
    for (int h = 0; usable && h < hits.size(); ++h) {
        const qint64 from = hits[h].position - 1;
        if (from < 0 || hits[h].count <= 0 || from >= text.size())
            continue;
        // The hit's end: count characters on, each one byte or (utf8) one sequence.
        qint64 end = from;
        int counted = 0;
        for (; counted < hits[h].count && end < text.size(); ++counted)
            // A stray byte counts as one character.
            end += utf8 ? std::max(1, lx::text::Utf8SequenceLength(std::uint8_t(text[end]))) : 1;
        // Either the text ended before count characters were found, or the last sequence runs past
        // its end.
        if (counted < hits[h].count || end > text.size())
            continue;
        bool blank = false;
        for (qint64 i = from; i < end; ++i)
            if (isBlankByte(text[i])) {
                text[i] = ch;
                blank = true;
            }
        if (!blank)
            continue;
        altered = true;
        if (insertion) {
            QByteArray bytes = insertion(h, text.mid(from, end - from));
            if (!bytes.isEmpty())
                pieces.append({from, std::move(bytes)});
        }
    }
    if (!altered) {
        if (newSize)
            *newSize = text.size();
        return true;
    }
    return writtenWithInsertions(fileName, text, std::move(pieces), newSize, error);
}

} // namespace lx::files
