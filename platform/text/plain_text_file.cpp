/*
 * Holds the whole content of one text file as UTF-16, together with the encoding it was decoded
 * from, so that a save can write that encoding again. LoadFromFile checks the file and then either
 * decodes it within the text's own buffer or reads it into a separate byte array that goes through
 * LoadFromBytes. A load clears the old content first and fills the fields only on success, so a
 * failed load leaves an empty list. Saving chooses by the stored encoding and turns to UTF-16 LE
 * where that encoding cannot hold the text.
 */
#include "platform/text/plain_text_file.h"

#include "platform/system/large_buffers.h"
#include "platform/system/safe_save.h"
#include "platform/text/codepages.h"

#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <QtEndian>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstring>
#include <utility>

static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "UTF-16 LE output writes the string's own bytes");

namespace {
void setText(QString *out, const QString &text)
{
    if (out)
        *out = text;
}
} // namespace

bool lx::PlainTextFile::LoadFromFile(const QString &fileName, QString *reason)
{
    Clear();
    const QFileInfo fi(fileName);
    if (!fi.exists()) {
        setText(reason, QStringLiteral("%1 does not exist").arg(fileName));
        return false;
    }
    if (fi.isDir()) {
        setText(reason, QStringLiteral("%1 is a folder").arg(fileName));
        return false;
    }
    if (fi.size() > kMaxFileBytes) {
        setText(reason,
                QStringLiteral("%1 is larger than %2 bytes").arg(fileName).arg(kMaxFileBytes));
        return false;
    }
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) {
        setText(reason, QStringLiteral("cannot read %1: %2").arg(fileName, f.errorString()));
        return false;
    }
    // Decoding in place overwrites the file's bytes, so a list that keeps them has to load by
    // copying.
    if (m_keepRaw)
        return loadCopying(f, fileName, reason);
    return loadInPlace(f, fileName, reason);
}

namespace {
// Reads up to size bytes at data; the number read, or -1.
qint64 readFully(QFile &f, char *data, qint64 size)
{
    qint64 got = 0;
    while (got < size) {
        const qint64 r = f.read(data + got, size - got);
        if (r < 0)
            return -1;
        if (r == 0)
            break;
        got += r;
    }
    return got;
}
} // namespace

// The buffer is one byte larger than the reported size, so that a read which leaves room proves
// the end of the file: 100 bytes in a buffer of 101 end the loop at once. A full buffer may mean
// more to come and is doubled, up to kMaxFileBytes + 1, where being full shows that the file is
// too large.
bool lx::PlainTextFile::loadCopying(QFile &f, const QString &fileName, QString *reason)
{
    // A file that grows while it is read is read up to the limit.
    QByteArray bytes(std::max<qint64>(f.size(), 0) + 1, Qt::Uninitialized);
    lx::AdviseLargeBuffer(bytes.data(), static_cast<std::size_t>(bytes.size()));
    qint64 got = 0;
    for (;;) {
        const qint64 r = readFully(f, bytes.data() + got, bytes.size() - got);
        if (r < 0) {
            setText(reason, QStringLiteral("cannot read %1: %2").arg(fileName, f.errorString()));
            return false;
        }
        got += r;
        if (got < bytes.size())
            break;
        if (got > kMaxFileBytes) {
            setText(reason,
                    QStringLiteral("%1 is larger than %2 bytes").arg(fileName).arg(kMaxFileBytes));
            return false;
        }
        bytes.resize(std::min<qint64>(bytes.size() * 2, kMaxFileBytes + 1));
    }
    bytes.truncate(got);
    return LoadFromBytes(bytes, reason);
}

// The file's bytes are read into the second half of the text's own buffer and decoded forward
// into it, so that no second buffer of the file's size is needed.
bool lx::PlainTextFile::loadInPlace(QFile &f, const QString &fileName, QString *reason)
{
    qint64 n = std::max<qint64>(f.size(), 0);
    // Some files, such as those under /proc, report size 0 and still have content; the copying
    // load reads until no more comes.
    if (n == 0) {
        f.seek(0);
        return loadCopying(f, fileName, reason);
    }
    // Room at the end lets later steps that lengthen the text a little (line ends, replacements)
    // work in place; it costs memory only where it is used.
    QString text = lx::LargeUninitializedString(n + n / 16);
    text.truncate(n);
    char *base = reinterpret_cast<char *>(text.data());
    // For a file of 1600 bytes the text has 3200, and the file goes into bytes 1600 to 3199. While
    // a byte gives at most one character of two bytes, the writing position, at most 2k after k
    // bytes, cannot pass the reading position, 1600 + k.
    const qint64 got = readFully(f, base + n, n);
    if (got < 0) {
        setText(reason, QStringLiteral("cannot read %1: %2").arg(fileName, f.errorString()));
        return false;
    }
    if (got < n) { // the file shrank meanwhile: keep what is there at the half of its size
        // The bytes must again fill the second half of 2n bytes for the new n. With 600 of 1000
        // bytes read, they move from offset 1000 to 600; the two ranges overlap, hence memmove.
        std::memmove(base + got, base + n, static_cast<std::size_t>(got));
        n = got;
    }
    lx::text::TextDecoding how;
    if (!lx::text::DecodeWholeTextInPlace(text, n, m_eightBitPage, how)) {
        f.seek(0);
        return loadCopying(f, fileName, reason);
    }
    if (how.oddByte) {
        setText(reason, QStringLiteral("UTF-16 text of odd length (%1 bytes)").arg(n));
        return false;
    }
    m_encoding = how.encoding;
    m_codePage = how.codePage;
    m_undecodable = how.undecodable;
    m_text = std::move(text);
    return true;
}

bool lx::PlainTextFile::LoadFromBytes(const QByteArray &bytes, QString *reason)
{
    Clear();
    lx::text::TextDecoding how;
    QString text = lx::text::DecodeWholeText(bytes, m_eightBitPage, &how);
    // Saved back, a text without its odd last byte would silently lose it.
    if (how.oddByte) {
        setText(reason, QStringLiteral("UTF-16 text of odd length (%1 bytes)").arg(bytes.size()));
        return false;
    }
    m_text = std::move(text);
    m_encoding = how.encoding;
    m_codePage = how.codePage;
    m_undecodable = how.undecodable;
    if (m_keepRaw &&
        (m_encoding == TextFileEncoding::Utf8 || m_encoding == TextFileEncoding::EightBit)) {
        m_raw = bytes;
        m_rawValid = true;
    }
    return true;
}

bool lx::PlainTextFile::SaveToFile(const QString &fileName, QString *reason, QString *note) const
{
    return SaveTextToFile(fileName, m_text, reason, note);
}

// The text goes out as its own memory, two bytes a character, after the two bytes of the mark:
// three characters make a file of 8 bytes. Unpaired surrogates pass unchanged, so SaveTextToFile
// can turn here when another encoding falls short.
bool lx::PlainTextFile::SaveAsUtf16LE(const QString &fileName, QStringView text, QString *reason)
{
    static const char bom[2] = {'\xFF', '\xFE'};
    return lx::SaveFileAtomically(
        fileName,
        {QByteArrayView(bom, 2),
         QByteArrayView(reinterpret_cast<const char *>(text.utf16()), text.size() * 2)},
        reason);
}

namespace {
// The text in pieces of about chunk characters that never split a surrogate pair.
template <typename F> bool forEachChunk(QStringView text, F &&f)
{
    constexpr qsizetype chunk = qsizetype{1} << 18;
    qsizetype i = 0;
    while (i < text.size()) {
        qsizetype end = std::min(text.size(), i + chunk);
        // A pair at 262143 and 262144 would be cut by the end of the first piece, so that piece
        // takes one character more. For an empty text f is not called and the result is true.
        if (end < text.size() && text[end - 1].isHighSurrogate())
            ++end;
        if (!f(text.sliced(i, end - i)))
            return false;
        i = end;
    }
    return true;
}

// True when a high surrogate has no low one right after it, or a low one no high one before it:
// D83D DE00 passes as a pair, DE00 alone does not.
bool hasLoneSurrogates(QStringView text)
{
    const qsizetype n = text.size();
    const char16_t *t = text.utf16();
    qsizetype i = 0;
    while (i < n) {
#ifdef __SSE2__
        // Blocks without any surrogate are passed over eight characters at a time.
        const __m128i mask = _mm_set1_epi16(static_cast<short>(0xF800));
        const __m128i surrogate = _mm_set1_epi16(static_cast<short>(0xD800));
        while (i + 8 <= n) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(t + i));
            // Masked with 0xF800, D800 to DFFF all become D800, so one comparison finds both
            // halves. It does not tell paired from unpaired; the loop below does that for the
            // block.
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(x, mask), surrogate)) != 0)
                break;
            i += 8;
        }
#endif
        const qsizetype stop = std::min(n, i + 8);
        for (; i < stop; ++i) {
            const char16_t u = t[i];
            if ((u & 0xF800) != 0xD800)
                continue;
            // Steps over the low half. When a pair straddles the block's end, i ends one past stop
            // and the next round goes on from there.
            if (u < 0xDC00 && i + 1 < n && (t[i + 1] & 0xFC00) == 0xDC00)
                ++i;
            else
                return true;
        }
    }
    return false;
}
} // namespace

// The object stays as it was: after a turn to UTF-16 the stored encoding still stands, and the
// next save tries it again.
bool lx::PlainTextFile::SaveTextToFile(const QString &fileName, QStringView text, QString *reason,
                                       QString *note) const
{
    switch (m_encoding) {
    case TextFileEncoding::None:
        setText(note, QStringLiteral("nothing was loaded: saved as UTF-16"));
        return SaveAsUtf16LE(fileName, text, reason);
    case TextFileEncoding::Utf16LE:
        return SaveAsUtf16LE(fileName, text, reason);
    case TextFileEncoding::Utf16BE:
        return lx::SaveFileAtomically(
            fileName,
            [&](const lx::ChunkSink &sink) {
                if (!sink(QByteArrayView("\xFE\xFF", 2)))
                    return false;
                return forEachChunk(text, [&](QStringView piece) {
                    QByteArray out(piece.size() * 2, Qt::Uninitialized);
                    qToBigEndian<char16_t>(piece.utf16(), piece.size(), out.data());
                    return sink(out);
                });
            },
            reason);
    case TextFileEncoding::Utf8:
    case TextFileEncoding::Utf8Bom:
        // UTF-8 has no form for an unpaired surrogate, so the whole text is checked before any of
        // it is written.
        if (hasLoneSurrogates(text)) {
            setText(note, QStringLiteral("the text holds unpaired surrogates: saved as UTF-16"));
            return SaveAsUtf16LE(fileName, text, reason);
        }
        return lx::SaveFileAtomically(
            fileName,
            [&](const lx::ChunkSink &sink) {
                if (m_encoding == TextFileEncoding::Utf8Bom &&
                    !sink(QByteArrayView("\xEF\xBB\xBF", 3)))
                    return false;
                QStringEncoder encoder(QStringEncoder::Utf8);
                QByteArray buffer;
                return forEachChunk(text, [&](QStringView piece) {
                    buffer.resize(encoder.requiredSpace(piece.size()));
                    const char *end = encoder.appendToBuffer(buffer.data(), piece);
                    return sink(QByteArrayView(buffer.constData(), end - buffer.constData()));
                });
            },
            reason);
    case TextFileEncoding::EightBit: {
        bool lossy = false;
        const bool ok = lx::SaveFileAtomically(
            fileName,
            [&](const lx::ChunkSink &sink) {
                return forEachChunk(text, [&](QStringView piece) {
                    const QByteArray bytes = lx::text::EncodeCodePage(piece, m_codePage, &lossy);
                    return !lossy && sink(bytes);
                });
            },
            reason);
        // Tested before ok is used, since a piece that does not fit ends the write by returning
        // false; the UTF-16 save then decides the result.
        if (lossy) {
            setText(note,
                    QStringLiteral("code page %1 lacks characters of the text: saved as UTF-16")
                        .arg(m_codePage));
            return SaveAsUtf16LE(fileName, text, reason);
        }
        return ok;
    }
    }
    return false;
}

void lx::PlainTextFile::SetText(QString text)
{
    m_text = std::move(text);
    m_rawValid = false;
    m_raw.clear();
}

// The encoding is left alone, so a caller can take the text, change it and give it back through
// SetText, and a save still uses the file's encoding.
QString lx::PlainTextFile::TakeText()
{
    m_rawValid = false;
    m_raw.clear();
    return std::exchange(m_text, QString());
}

// m_eightBitPage and m_keepRaw are settings for coming loads, not content, so they survive.
void lx::PlainTextFile::Clear()
{
    m_text.clear();
    m_raw.clear();
    m_rawValid = false;
    m_encoding = TextFileEncoding::None;
    m_codePage = 0;
    m_undecodable = 0;
}

// Only later saves are affected; the text is not decoded again. A page given with another encoding
// is dropped, while EightBit needs one, since the default of 0 is stored as it is.
void lx::PlainTextFile::SetEncoding(TextFileEncoding encoding, int codePage)
{
    m_encoding = encoding;
    m_codePage = encoding == TextFileEncoding::EightBit ? codePage : 0;
}

void ConvertedStringlistToUnicode(lx::PlainTextFile &list)
{
    list.SetEncoding(TextFileEncoding::Utf16LE);
}
