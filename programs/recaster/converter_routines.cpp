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
