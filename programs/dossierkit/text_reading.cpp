#include "programs/dossierkit/text_reading.h"

#include "platform/files/file_and_dir_iterator.h"
#include "platform/system/large_buffers.h"
#include "platform/system/native_names.h"
#include "platform/text/text_loader.h"
#include "platform/zip/zip_archive.h"

#include <QFile>

#include <cstring>
#include <unistd.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace dossierkit {
namespace {

// The first CR or LF of s at or after from (n when none), and the last before to (-1 when
// none). Lines are long and line ends few: eight units are looked at a time.
qsizetype nextLineEnd(const char16_t *s, qsizetype from, qsizetype n)
{
    qsizetype i = from;
#ifdef __SSE2__
    const __m128i lf = _mm_set1_epi16(u'\n');
    const __m128i cr = _mm_set1_epi16(u'\r');
    for (; i + 8 <= n; i += 8) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i));
        const int m =
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(x, lf), _mm_cmpeq_epi16(x, cr)));
        if (m != 0)
            return i + __builtin_ctz(unsigned(m)) / 2;
    }
#endif
    for (; i < n; ++i)
        if (s[i] == u'\n' || s[i] == u'\r')
            return i;
    return n;
}

qsizetype previousLineEnd(const char16_t *s, qsizetype to)
{
    qsizetype i = to;
#ifdef __SSE2__
    const __m128i lf = _mm_set1_epi16(u'\n');
    const __m128i cr = _mm_set1_epi16(u'\r');
    for (; i >= 8; i -= 8) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i - 8));
        const int m =
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(x, lf), _mm_cmpeq_epi16(x, cr)));
        if (m != 0)
            return i - 8 + (31 - __builtin_clz(unsigned(m))) / 2;
    }
#endif
    while (i > 0)
        if (s[--i] == u'\n' || s[i] == u'\r')
            return i;
    return -1;
}

// Ends every line of text with CR LF. Where the text has the room, it is rewritten in place
// from its end, so that no second copy is made. A large decoded text has no room to spare, and
// growing it may copy it whole (its mapping cannot always be extended where it lies); the
// lines are then written once, forwards, into a text of the final size. The lines between
// their ends are moved whole.
void joinLinesInPlace(QString &text)
{
    const qsizetype n = text.size();
    if (n == 0)
        return;
    const char16_t *s = reinterpret_cast<const char16_t *>(text.constData());
    qsizetype added = 0;
    for (qsizetype i = nextLineEnd(s, 0, n); i < n; i = nextLineEnd(s, i, n)) {
        // A lone CR or LF gains one unit; CR LF stays as it is.
        if (s[i] == u'\r' && i + 1 < n && s[i + 1] == u'\n')
            i += 2;
        else {
            ++added;
            ++i;
        }
    }
    const bool open = s[n - 1] != u'\r' && s[n - 1] != u'\n';
    if (open)
        added += 2;
    if (added == 0)
        return;
    if (text.capacity() < n + added) {
        QString out = lx::LargeUninitializedString(n + added);
        char16_t *d = reinterpret_cast<char16_t *>(out.data());
        qsizetype w = 0;
        qsizetype from = 0; // the first unit not yet copied
        for (qsizetype i = nextLineEnd(s, 0, n); i < n; i = nextLineEnd(s, from, n)) {
            std::memcpy(d + w, s + from, std::size_t(i - from) * sizeof(char16_t));
            w += i - from;
            d[w++] = u'\r';
            d[w++] = u'\n';
            if (s[i] == u'\r' && i + 1 < n && s[i + 1] == u'\n')
                ++i;
            from = i + 1;
        }
        std::memcpy(d + w, s + from, std::size_t(n - from) * sizeof(char16_t));
        w += n - from;
        if (open) {
            d[w++] = u'\r';
            d[w++] = u'\n';
        }
        text = std::move(out);
        return;
    }
    text.resize(n + added);
    char16_t *d = reinterpret_cast<char16_t *>(text.data());
    qsizetype w = n + added; // one past the next unit to write
    qsizetype r = n;         // one past the next unit to read
    if (open) {
        d[--w] = u'\n';
        d[--w] = u'\r';
    }
    // Everything before the first line end that adds a unit stays where it is. Units before r
    // are never written over: w stays at or beyond r.
    while (w > r) {
        const qsizetype end = previousLineEnd(d, r);
        const qsizetype line = r - end - 1; // the units after that line end
        w -= line;
        std::memmove(d + w, d + end + 1, std::size_t(line) * sizeof(char16_t));
        r = end;
        if (end < 0)
            break;
        if (d[end] == u'\n' && end > 0 && d[end - 1] == u'\r')
            --r;
        d[--w] = u'\n';
        d[--w] = u'\r';
    }
}

} // namespace

QString DecodeTextBytes(QByteArrayView bytes, int fallbackCodePage)
{
    return lx::text::DecodeWholeText(bytes, fallbackCodePage);
}

QString DecodeTextBytes(QByteArrayView bytes, const std::function<bool(qsizetype)> &goOn,
                        bool *stopped, int fallbackCodePage)
{
    return lx::text::DecodeWholeText(bytes, fallbackCodePage, nullptr, goOn, stopped);
}

QString JoinLinesWithCRLF(QStringView text)
{
    QString out = text.toString();
    joinLinesInPlace(out);
    return out;
}

namespace {

enum class InPlace { Decoded, Unreadable, FromACopy };

// Reads a plain file into the second half of the text's own buffer and decodes it forward into
// it, so that no second buffer of the file's size is needed. The buffer has a sixteenth more
// room, for the line ends the join adds. FromACopy: the bytes could not be decoded in place
// (see DecodeWholeTextInPlace).
InPlace readInPlace(const QString &name, QString &text, int fallbackCodePage)
{
    qint64 size = 0;
    const int fd = lx::files::OpenRegularFileForReading(name, kMaxTextFileBytes, &size);
    if (fd < 0)
        return InPlace::Unreadable;
    QFile f;
    if (!f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return InPlace::Unreadable;
    }
    const auto n = qsizetype(size);
    if (n == 0)
        return InPlace::Decoded;
    text = lx::LargeUninitializedString(n + n / 16);
    text.truncate(n);
    char *base = reinterpret_cast<char *>(text.data());
    // A file that shrank while read counts as unreadable, as for ReadFileBytes.
    if (f.read(base + n, n) != n) {
        text.clear();
        return InPlace::Unreadable;
    }
    lx::text::TextDecoding how;
    if (!lx::text::DecodeWholeTextInPlace(text, n, fallbackCodePage, how)) {
        text.clear();
        return InPlace::FromACopy;
    }
    return InPlace::Decoded;
}

} // namespace

bool ReadTextWithCRLF(const TFileAndDirSearchRec &file, QString &text, int fallbackCodePage)
{
    text.clear();
    QByteArray bytes;
    if (file.ZipIndex > 0) {
        if (!lx::zip::ExtractEntryOf(file.ZipArchive, file.ZipIndex - 1, bytes))
            return false;
    } else {
        switch (readInPlace(file.FullName, text, fallbackCodePage)) {
        case InPlace::Decoded:
            joinLinesInPlace(text);
            return true;
        case InPlace::Unreadable:
            return false;
        case InPlace::FromACopy:
            break;
        }
        if (!lx::files::ReadFileBytes(file.FullName, bytes, kMaxTextFileBytes))
            return false;
    }
    // Large texts: at most the bytes and one text are held at once. The text gets the room
    // for what its line ends may add: each CR or LF character holds a CR or LF byte in every
    // encoding read here, so their bytes (and a last CR LF) bound it.
    qsizetype lineEnds = 2;
    for (const char c : std::as_const(bytes))
        lineEnds += (c == '\n') | (c == '\r');
    text = lx::text::DecodeWholeText(bytes, fallbackCodePage, nullptr, lineEnds);
    bytes = QByteArray();
    joinLinesInPlace(text);
    return true;
}

} // namespace dossierkit
