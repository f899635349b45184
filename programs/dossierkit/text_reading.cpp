#include "programs/dossierkit/text_reading.h"

#include "platform/files/file_and_dir_iterator.h"
#include "platform/system/large_buffers.h"
#include "platform/system/native_names.h"
#include "platform/text/text_loader.h"
#include "platform/zip/zip_archive.h"

#include <QFile>

#include <cstring>
#include <unistd.h>

namespace dossierkit {
namespace {

// Ends every line of text with CR LF. Where the text has the room, it is rewritten in place
// from its end, so that no second copy is made. A large decoded text has no room to spare, and
// growing it may copy it whole (its mapping cannot always be extended where it lies); the
// lines are then written once, forwards, into a text of the final size.
void joinLinesInPlace(QString &text)
{
    const qsizetype n = text.size();
    if (n == 0)
        return;
    const char16_t *s = reinterpret_cast<const char16_t *>(text.constData());
    qsizetype added = 0;
    for (qsizetype i = 0; i < n; ++i) {
        // A lone CR or LF gains one unit; CR LF stays as it is.
        if (s[i] == u'\n' ? i == 0 || s[i - 1] != u'\r'
                          : s[i] == u'\r' && (i + 1 == n || s[i + 1] != u'\n'))
            ++added;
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
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t c = s[i];
            if (c != u'\n' && c != u'\r')
                continue;
            std::memcpy(d + w, s + from, std::size_t(i - from) * sizeof(char16_t));
            w += i - from;
            d[w++] = u'\r';
            d[w++] = u'\n';
            if (c == u'\r' && i + 1 < n && s[i + 1] == u'\n')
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
    // Everything before the first line end that adds a unit stays where it is.
    while (w > r) {
        const char16_t c = d[--r];
        if (c == u'\n' || c == u'\r') {
            if (c == u'\n' && r > 0 && d[r - 1] == u'\r')
                --r;
            d[--w] = u'\n';
            d[--w] = u'\r';
        } else {
            d[--w] = c;
        }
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
