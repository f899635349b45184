#include "programs/recaster/converter_routines.h"

#include <QDir>
#include <QFileInfo>

bool SetWalkerFromPath(const QString &path, QString *maskText, TFileAndDirIterator &walker)
{
    if (path.isEmpty())
        return false;
    const QFileInfo fi(path);
    if (fi.isDir()) {
        walker.HeadDir = QDir::cleanPath(fi.absoluteFilePath());
        return true;
    }
    if (!fi.isFile())
        return false;
    walker.HeadDir = QDir::cleanPath(fi.absolutePath());
    if (maskText)
        *maskText = fi.fileName();
    walker.FileMask = fi.fileName();
    return true;
}

QString CleanedUpFilename(const QString &name)
{
    QString out = name;
    for (QChar &c : out)
        if (c == u'/' || c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = u'_';
    out = out.trimmed();
    if (out == u"." || out == u"..")
        return QStringLiteral("_");
    return out;
}

QString LXFormattedWorkStringToReadableString(const QString &work, int maxLength)
{
    QString out;
    for (qsizetype i = 0; i < work.size(); ++i) {
        const QChar c = work.at(i);
        if (c == u'\r') {
            if (i + 1 < work.size() && work.at(i + 1) == u'\n')
                ++i;
            out += QStringLiteral("<Enter>");
        } else if (c == u'\n') {
            out += QStringLiteral("<Enter>");
        } else if (c == u'\t') {
            out += QStringLiteral("<Tab>");
        } else {
            out += c;
        }
    }
    if (maxLength >= 0 && out.size() > maxLength)
        out.truncate(maxLength);
    return out;
}
