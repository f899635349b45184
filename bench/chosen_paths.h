#pragma once

// How the headless bench drivers choose their texts from the paths on their command line.

#include "framework/chosenfilesbaseU_new.h"
#include "platform/zip/zip_archive.h"

#include <QFileInfo>
#include <QString>

namespace lxbench {

// Adds a path: a folder with its sub-folders and zips, a zip archive's members, or a text.
// Gives the number of texts added.
inline int AddPath(TLXFileDetails &chosen, const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir())
        return chosen.AddedFolderContents(info.absoluteFilePath(), true, true);
    if (info.suffix().compare(QLatin1String("zip"), Qt::CaseInsensitive) == 0) {
        lx::zip::ZipArchive zip;
        if (!zip.open(info.absoluteFilePath(), lx::zip::ZipArchive::Mode::Read))
            return 0;
        int added = 0;
        for (qint64 i = 0; i < zip.entryCount(); ++i) {
            if (zip.isFolderEntry(i))
                continue;
            TChosenFile_BaseRec rec;
            rec.size = zip.uncompressedSize(i);
            rec.zip_entry = std::int32_t(i + 1);
            rec.name = zip.entryName(i);
            added += chosen.AddedAFile(rec, info.absoluteFilePath()) ? 1 : 0;
        }
        return added;
    }
    return chosen.ToolAddAFile(info.absoluteFilePath()) ? 1 : 0;
}

} // namespace lxbench
