/*
 * Turns outside text into usable file names and compares folders by their names. The folder
 * functions work on text alone after QDir::cleanPath, so they neither touch the disk nor resolve
 * symbolic links. FolderIsInside is the base for NewSubFolderFrom, which cuts off the head folder
 * only once that test has passed.
 */
#include "platform/files/file_name_cleaning.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace lx {

QString CleanedForFileName(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'/' || u == u'\\' || u < 0x20 || (u >= 0x7F && u <= 0x9F))
            continue;
        out += c;
    }
    // Runs after the removal above, since dropping a character can expose a dot: "/../etc" becomes
    // "....etc" without its slashes only if dots remain, and the loop then strips every leading
    // one.
    qsizetype from = 0;
    while (from < out.size() && (out[from] == u'.' || out[from].isSpace()))
        ++from;
    return out.mid(from).trimmed();
}

// Counts the UTF-8 bytes each character will need and cuts before the first that does not fit.
// With maxBytes 5, "ab€d" counts 1, 1 and 3, so "ab€" is kept and "d" dropped.
QString AcceptableFilename(const QString &text, const QString &fallback, int maxBytes)
{
    const QString cleaned = CleanedForFileName(text);
    qsizetype bytes = 0;
    qsizetype keep = 0;
    for (qsizetype i = 0; i < cleaned.size();) {
        const char16_t u = cleaned[i].unicode();
        qsizetype units = 1;
        int width = 0;
        // A surrogate pair is one character of four bytes and is taken whole, so the cut never
        // splits it.
        if (QChar::isHighSurrogate(u) && i + 1 < cleaned.size() &&
            QChar::isLowSurrogate(cleaned[i + 1].unicode())) {
            units = 2;
            width = 4;
        } else if (u >= 0xDC80 && u <= 0xDCFF) {
            width = 1; // a byte of a name that is not UTF-8
        } else {
            width = u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
        }
        if (bytes + width > maxBytes)
            break;
        bytes += width;
        i += units;
        keep = i;
    }
    // The cut may fall right after a blank, so the end is trimmed again.
    const QString out = cleaned.left(keep).trimmed();
    return out.isEmpty() ? fallback : out;
}

QString WithoutDots(const QString &name)
{
    QString out = name;
    return out.remove(u'.');
}

QString SafeRelativeFolder(const QString &typed)
{
    QStringList kept;
    for (const QString &part : typed.split(u'/', Qt::SkipEmptyParts))
        if (part != u"." && part != u"..")
            kept.append(part);
    return kept.join(u'/');
}

namespace {
// cleanPath also drops trailing "/" (the root "/" stays).
QString cleanFolder(const QString &folder)
{
    return QDir::cleanPath(folder);
}
} // namespace

bool FolderProposedIsOriginalFolder(const QString &folder, const QString &original)
{
    return cleanFolder(folder) == cleanFolder(original);
}

bool FolderIsInside(const QString &folder, const QString &headDir)
{
    const QString f = cleanFolder(folder);
    const QString h = cleanFolder(headDir);
    if (f == h)
        return true;
    // The root already ends in "/", so the component test below would look one character too far.
    if (h == u"/")
        return f.startsWith(u'/');
    // The character after the common start must be "/": "/a/bc" starts with "/a/b" but is not
    // inside it.
    return f.size() > h.size() && f.startsWith(h) && f[h.size()] == u'/';
}

QString NewSubFolderFrom(const QString &fileName, const QString &headDir)
{
    const QString folder = cleanFolder(QFileInfo(fileName).path());
    const QString h = cleanFolder(headDir);
    if (folder == h || !FolderIsInside(folder, h))
        return {};
    // The extra 1 skips the slash: "/a/b/c" under "/a" gives "b/c". The root is itself that slash,
    // so only one character goes.
    return h == u"/" ? folder.mid(1) : folder.mid(h.size() + 1);
}

} // namespace lx
