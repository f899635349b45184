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
    qsizetype from = 0;
    while (from < out.size() && (out[from] == u'.' || out[from].isSpace()))
        ++from;
    return out.mid(from).trimmed();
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
    if (h == u"/")
        return f.startsWith(u'/');
    return f.size() > h.size() && f.startsWith(h) && f[h.size()] == u'/';
}

QString NewSubFolderFrom(const QString &fileName, const QString &headDir)
{
    const QString folder = cleanFolder(QFileInfo(fileName).path());
    const QString h = cleanFolder(headDir);
    if (folder == h || !FolderIsInside(folder, h))
        return {};
    return h == u"/" ? folder.mid(1) : folder.mid(h.size() + 1);
}

} // namespace lx
