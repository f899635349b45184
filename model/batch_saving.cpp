// Saving each result of a batch run into the batch folders and zipping them at the end.

#include "framework/batch_procs.h"
#include "framework/lantro_minimal_progress.h"
#include "model/work_derived.h"
#include "platform/dialogs/dialogs.h"
#include "platform/files/file_backups.h"
#include "platform/files/file_dates.h"
#include "platform/files/file_name_cleaning.h"
#include "platform/files/new_file_names.h"
#include "platform/resources/resources.h"
#include "platform/system/globals.h"
#include "platform/system/logging.h"
#include "platform/system/native_names.h"
#include "platform/zip/zip_archive.h"
#include "runtime/signatures.h"

#include <QList>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using lx::files::NativeFromName;

// An empty name is no folder, so an unset root is turned down before the file system is asked.
bool isFolder(const QString &name)
{
    return !name.isEmpty() && lx::files::DirExists(name);
}

// Success means that the folder is there afterwards, whether this call made it or it stood there
// already.
bool madeFolder(const QString &name)
{
    if (::mkdir(NativeFromName(name).constData(), 0777) == 0)
        return true;
    // EEXIST also comes back when a plain file has the name, so the folder test must follow it.
    return errno == EEXIST && lx::files::DirExists(name);
}

// The part of a name after its last "/".
QString namePart(const QString &fileName)
{
    // Without a "/" lastIndexOf gives -1, so mid(0) returns the whole name.
    return fileName.mid(fileName.lastIndexOf(u'/') + 1);
}

bool endsWithExt(const QString &name, const QString &ext)
{
    // The name must be longer than the extension: "a.txt" counts for ".txt", but a file called
    // just ".txt" does not.
    return name.size() > ext.size() && name.endsWith(ext, Qt::CaseInsensitive);
}

// The regular files directly in folder whose names end in ext, sorted, leaving out the
// names in skip.
QStringList resultFilesIn(const QString &folder, const QString &ext, const QStringList &skip)
{
    QStringList found;
    const std::unique_ptr<DIR, int (*)(DIR *)> dir(::opendir(NativeFromName(folder).constData()),
                                                   ::closedir);
    // A folder that cannot be opened gives the same empty list as one without matching files.
    if (!dir)
        return found;
    while (const dirent *e = ::readdir(dir.get())) {
        const QString name = lx::files::NameFromNative(QByteArrayView(e->d_name));
        if (!endsWithExt(name, ext) || skip.contains(name))
            continue;
        const QString full = folder + u'/' + name;
        if (lx::files::FileExists(full))
            found.append(full);
    }
    // readdir promises no order. Sorting makes the order of the entries repeatable, and with it
    // the choice of which of two clashing names gets changed.
    found.sort();
    return found;
}

// One archive being written: its name and the result files it takes in.
struct BatchArchive
{
    QString fileName;
    QStringList sources;
};

// Adds each file flat under its own name; a name already in the archive gets the next free
// name of the ForcedToBeNewFile rule, so no entry replaces another.
void addFlat(lx::zip::ZipArchive &zip, const QStringList &sources)
{
    for (const QString &source : sources) {
        // The archive itself is asked, so names added from earlier folders count as taken too, not
        // just those of this list.
        const QString entry = lx::files::NameNotTaken(
            namePart(source), [&](const QString &n) { return zip.hasEntry(n); });
        if (!zip.addNewFile(entry, source)) {
            Yikes(QStringLiteral("batch zip: %1: %2")
                      .arg(lx::files::DisplayName(source), zip.errorString()));
            continue;
        }
        if (global_batch_rec.OnAddingToZip)
            global_batch_rec.OnAddingToZip(source, lx::files::FileSizeOf(source), 0, 0);
    }
}

} // namespace

// Saves the result of text n, counted from 0, under a new name in the batch root or in one of its
// numbered subfolders. On success the name is left in OneBatchFname. With subfolders it also
// records what BatchZipFromTempDir will need later: how many folders are in use and the full name
// of each result.
bool TLantrovexholder::BatchSaveToTempDir(const QString &OriginalSourceFilename, std::int32_t n,
                                          std::int32_t out_of, const QDateTime &aFileDate)
{
    TBatchProceduresRec &batch = global_batch_rec;
    batch.UseExtraFolders =
        out_of >= kBatchFilesPerFolder &&
        (batch.mode == TBatchMode::bm_none || batch.mode == TBatchMode::bm_one_per_text);
    const QString root = lx::files::WithoutTrailingSlash(batch.BatchRootFolder);
    // Whole division makes the section count from 0: n up to kBatchFilesPerFolder - 1 gives 0, and
    // n equal to kBatchFilesPerFolder gives 1.
    const std::int32_t section = n / kBatchFilesPerFolder;
    const QString folder = batch.UseExtraFolders ? BatchSubfolderOf(section) : root;
    // A folder listed for new names existed already: the file system is asked only once.
    if (!batch.NewNames.knows(folder)) {
        // The test of n comes first, so a negative number never gets as far as making a folder.
        if (n < 0 || !isFolder(root) || (batch.UseExtraFolders && !madeFolder(folder)))
            return false;
    }
    // Needed for a folder that is already known, where the block above and its test of n are
    // skipped.
    if (n < 0)
        return false;

    const QString ext = DefaultExtFromListType(ListType());
    QString stem = namePart(OriginalSourceFilename);
    // Only the last extension goes: "a.b.txt" becomes "a.b". A dot in first place is no extension,
    // so ".notes" stays whole.
    const qsizetype dot = stem.lastIndexOf(u'.');
    if (dot > 0)
        stem.truncate(dot);
    // Room for the extension and a "_<number>" that makes the name new.
    stem = lx::AcceptableFilename(stem, QStringLiteral("untitled"),
                                  lx::kMaxFileNameBytes - int(ext.toUtf8().size()) - 12);
    const QString fileName =
        lx::files::ForcedToBeNewFile(folder + u'/' + stem + ext, &batch.NewNames);
    if (!SaveToFile(fileName, 0, 0, 0))
        return false;
    // The date is set after the save because writing the file would change it again. A failure
    // here does not fail the save.
    if (batch.Preserve_FileDates)
        (void)lx::SetFileLastWriteTime(fileName, aFileDate);
    if (batch.UseExtraFolders) {
        // section + 1 turns an index into a count, and max keeps it from falling when results come
        // out of order: sections 2 and then 0 leave 3. The zipping walks folders 0 to this count -
        // 1.
        batch.ExtraFoldersUsed = std::max(batch.ExtraFoldersUsed, section + 1);
        batch.BatchTempFileNames.append(fileName);
    }
    OneBatchFname = fileName;
    if (batch.OnProgressing)
        batch.OnProgressing(n);
    return true;
}

// Works in stages: choose the archives, clear their names with the user, write them, then delete
// the results. Failing to write an archive returns false before any result is deleted. True means
// that nothing failed, which includes a user who refused to replace an archive and a root folder
// with nothing to zip.
bool TLantrovexholder::BatchZipFromTempDir(const QString &TheseDataFileExts,
                                           const QString &SuggestedShortZipname,
                                           std::int32_t NumberofFiles)
{
    TBatchProceduresRec &batch = global_batch_rec;
    if (global_progress)
        global_progress->Hide();
    ZipsAdded = 0;
    if (batch.OnBatchFileNameAndMaxN)
        batch.OnBatchFileNameAndMaxN(SuggestedShortZipname, lx::Res(u"_LXZipping"), NumberofFiles);
    BatchZipFilename(SuggestedShortZipname);
    // The folders' names were wanted for this batch only.
    batch.NewNames.clear();

    const QString root = lx::files::WithoutTrailingSlash(batch.BatchRootFolder);
    const QString zipName = root + u'/' + batch.ZipShortFilename;
    if (!isFolder(root)) {
        lx::FailedToSave(nullptr, zipName);
        return false;
    }
    // An empty extension would take every file of the folder: nothing is zipped.
    if (TheseDataFileExts.isEmpty()) {
        Yikes(QStringLiteral("batch zip: no extension given"));
        return false;
    }

    // Which results go into which archive.
    const bool inSubfolders = batch.UseExtraFolders && batch.ExtraFoldersUsed > 0;
    // With more files than kMaxFilesInOneBatchZip each section folder gets an archive of its own;
    // otherwise all sections share zipName.
    const bool inSections = inSubfolders && NumberofFiles > kMaxFilesInOneBatchZip;
    QList<BatchArchive> archives;
    if (!inSubfolders) {
        archives.append({zipName, {}});
    } else {
        // In sections, archives[s] belongs to folder s, and the writing loop relies on that. Three
        // folders give names ending in _1, _2 and _3. Without sections only the first pass adds an
        // entry.
        for (std::int32_t s = 0; s < batch.ExtraFoldersUsed; ++s) {
            if (inSections)
                archives.append({root + u'/' + BatchZipStem() + u'_' + QString::number(s + 1) +
                                     QStringLiteral(".zip"),
                                 {}});
            else if (archives.isEmpty())
                archives.append({zipName, {}});
        }
    }

    // An archive of the same name is replaced only when the user agrees, and kept as a backup.
    for (const BatchArchive &a : archives) {
        struct stat st
        {
        };
        // lstat does not follow links, so a link whose target is gone still counts as a name in
        // use.
        if (::lstat(NativeFromName(a.fileName).constData(), &st) != 0)
            continue;
        // A refusal is no error: the run ends here with nothing zipped and the results still in
        // their folders.
        if (!lx::OKtoReplaceWithNewVersion(nullptr, a.fileName, true, false))
            return true;
        if (!lx::files::DeleteFileKeepingBackup(a.fileName)) {
            lx::FailedToSave(nullptr, a.fileName);
            return false;
        }
    }

    const QString comment =
        QStringLiteral("Lantro Batch file ") + DefaultExtFromListType(ListType());
    std::unique_ptr<lx::zip::ZipArchive> zip;
    QStringList toDelete;
    // On failure zip still holds the half-opened archive, so the callers reset it before they
    // report.
    auto openArchive = [&](const QString &fileName) {
        zip = std::make_unique<lx::zip::ZipArchive>();
        if (!zip->open(fileName, lx::zip::ZipArchive::Mode::Create) || !zip->setComment(comment))
            return false;
        zip->setCompressionLevel(1);
        // The handler gets a fraction and passes on a percentage: 0.25 becomes 25.
        zip->setProgressHandler([&batch](double done) {
            if (batch.OnZipProgress)
                batch.OnZipProgress(done * 100.0);
            MyYieldProcess();
        });
        return true;
    };
    // Writes the archive; on failure nothing is left of it and the results all stay.
    auto closedArchive = [&](const QString &fileName) {
        // The count is read while the archive is still open, as zip is gone after the reset.
        // ZipsAdded therefore counts entries, not archives.
        const qint64 added = zip->entryCount();
        const bool ok = zip->close();
        zip.reset();
        if (!ok) {
            lx::FailedToSave(nullptr, fileName);
            return false;
        }
        ZipsAdded += std::int32_t(added);
        return true;
    };

    if (!inSubfolders) {
        if (batch.OnZippingASection)
            batch.OnZippingASection(ZipsAdded + 1, NumberofFiles, false, true);
        MyYieldProcess();
        // Leaving out the archive's own name matters when the wanted extension is itself .zip.
        const QStringList sources = resultFilesIn(root, TheseDataFileExts, {namePart(zipName)});
        if (!sources.isEmpty()) {
            if (!openArchive(zipName)) {
                zip.reset();
                lx::FailedToSave(nullptr, zipName);
                return false;
            }
            addFlat(*zip, sources);
            if (!closedArchive(zipName))
                return false;
            // The results moved into the archive.
            toDelete = sources;
        }
    } else {
        const std::int32_t last = batch.ExtraFoldersUsed - 1;
        for (std::int32_t s = 0; s <= last; ++s) {
            MyYieldProcess();
            const QString archiveName = inSections ? archives[s].fileName : zipName;
            // zip outlives a pass when the sections share one archive, so it is opened only on the
            // first. In sections closedArchive has emptied it, and each pass opens the next one.
            if (!zip && !openArchive(archiveName)) {
                zip.reset();
                lx::FailedToSave(nullptr, archiveName);
                return false;
            }
            const QString folder = BatchSubfolderOf(s) + u'/';
            QStringList sources;
            for (const QString &name : std::as_const(batch.BatchTempFileNames)) {
                // The "/" at the end of folder keeps one section from taking the files of another
                // whose name merely starts the same way. The indexOf test turns down anything
                // lying deeper.
                if (name.startsWith(folder) && name.indexOf(u'/', folder.size()) < 0 &&
                    endsWithExt(name, TheseDataFileExts) && lx::files::FileExists(name))
                    sources.append(name);
            }
            if (batch.OnZippingASection)
                batch.OnZippingASection(s + 1, batch.ExtraFoldersUsed, true, s == last);
            addFlat(*zip, sources);
            // Here the results are deleted only if the setting asks for it, while the case without
            // subfolders always deletes them.
            if (batch.Delete_Results_After_Zipping)
                toDelete += sources;
            // With three folders and one shared archive only s == 2 closes it; in sections each
            // pass does.
            if ((inSections || s == last) && !closedArchive(archiveName))
                return false;
        }
    }

    // Every archive was written: only now are the results deleted.
    for (const QString &name : std::as_const(toDelete)) {
        // A result that cannot be deleted is only logged, since the archives are complete by now.
        if (::unlink(NativeFromName(name).constData()) != 0)
            Yikes(QStringLiteral("batch zip: cannot delete %1").arg(lx::files::DisplayName(name)));
    }
    // This has to follow the deletions, because until then the folders still hold the results.
    if (inSubfolders) {
        for (std::int32_t s = 0; s < batch.ExtraFoldersUsed; ++s)
            lx::files::RemovedEmptyFolder(BatchSubfolderOf(s));
    }
    lx::files::RemovedEmptyFolder(batch.BatchRootCopyTo);
    return true;
}
