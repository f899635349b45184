#pragma once

// The batch record shared by a calling tool and the holder's batch saving.

#include "platform/files/new_file_names.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

// The batch modes: 0 no batch; 1 one result per text; 2 one result per folder (every result
// file in the batch root folder); 3 one result per study zip archive. Every value above 0 is a
// batch run.
enum class TBatchMode : std::uint8_t {
    bm_none,
    bm_one_per_text,
    bm_one_per_folder,
    bm_one_per_zip_archive,
};

using TNotifyFilenameAndMaxN =
    std::function<void(const QString &aBatchFName, const QString &aProcess, std::int32_t MaxToDo)>;
using TNotifyBatchProgress = std::function<void(std::int32_t n)>;
using TZippingNotifySection = std::function<void(std::int32_t upto, std::int32_t end_of_section,
                                                 bool multiple_zips, bool is_last_of_all)>;
// A file is being added to an archive: its name and sizes.
using TZipStoreFileEvent =
    std::function<void(const QString &FName, std::int64_t UncompressedSize,
                       std::int64_t CompressedSize, std::int64_t CurrentZipSize)>;
using TZipProgressEvent = std::function<void(double percent)>;

struct TBatchProceduresRec
{
    TBatchMode mode = TBatchMode::bm_none;
    std::int32_t ExtraFoldersUsed = 0;
    std::int32_t Files_to_Process = 0;
    std::int32_t files_saved = 0;
    TZipStoreFileEvent OnAddingToZip;
    TZipProgressEvent OnZipProgress;
    TNotifyFilenameAndMaxN OnBatchFileNameAndMaxN;
    TZippingNotifySection OnZippingASection;
    TNotifyBatchProgress OnProgressing;
    QStringList BatchTempFileNames;
    QString BatchRootFolder;
    QString BatchRootCopyTo;
    QString ZipShortFilename;
    bool ZipToStream = false;
    bool Computations_In_Place_Not_temp_dir = false;
    bool UseExtraFolders = false;
    bool Delete_Results_After_Zipping = false;
    bool Zip_Too = false;
    bool Preserve_FileDates = false;
    // The names in the batch folders, each folder listed once (ForcedToBeNewFile); emptied
    // when the batch is zipped.
    lx::files::NewFileNames NewNames;
};

extern TBatchProceduresRec global_batch_rec;

// Default event handlers: they do nothing.
struct TDummy
{
    void Fred(const QString &, const QString &, std::int32_t) {}
    void Jim(std::int32_t) {}
    void Wally(std::int32_t, std::int32_t, bool, bool) {}
    void Mary(const QString &, std::int64_t, std::int64_t, std::int64_t) {}
};

// Sets the batch zip name: the name given (without a ".zip" ending) made one file-name
// component (lx::AcceptableFilename), or the resource pattern when nothing is left of it
// (empty, ".", ".."), then ".zip". The stem leaves room for a section number ("_12.zip").
void BatchZipFilename(const QString &name);
// A large batch keeps 512 result files in each numbered subfolder of its root folder, named by
// the number and this ending ("0yQy4sxv", "1yQy4sxv", ...).
inline constexpr std::int32_t kBatchFilesPerFolder = 512;
inline constexpr char16_t kBatchSubfolderEnding[] = u"yQy4sxv";
// The subfolder of section s: the root folder, "/", s and the ending.
QString BatchSubfolderOf(std::int32_t s);

// The zip name's stem: ZipShortFilename without its ".zip".
QString BatchZipStem();

namespace lx {
// Unit initialisation and finalisation of batch_procs.
void InitBatchProcs();
void FinaliseBatchProcs();
} // namespace lx
