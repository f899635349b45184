#pragma once

// The chosen texts of a tool in memory: files with their folders, sizes, dates and formats,
// the folders they come from, notes and totals; adding files and folders (zip members
// included), sorting, dropping repeats and missing files, finding text formats, and the
// chosen-texts stream behind the 57-byte signature header.

#include "framework/chosenfilesbase_types.h"
#include "platform/files/file_and_dir_iterator.h"
#include "platform/system/globals.h"

#include <QHash>
#include <QIODevice>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

// One chosen text and its jump list (positions within the file at which reading starts).
struct TChosenFileHolder
{
    TChosenFile_BaseRec data;
    T1LongintList jumps;
};

// The holders, owned, in list order.
class TChosenFilesList : public std::vector<std::unique_ptr<TChosenFileHolder>>
{
public:
    void Clear() { clear(); }
    int Count() const { return int(size()); }
    // Sorts every jump list ascending.
    void SortTheJumps();
};

using TChosenFoldersList = QStringList;
using TChosenNotesList = QStringList;

class TSharedChosenFilesClass
{
public:
    using TNotifyEvent = std::function<void()>;
    using TFolderEvent = std::function<void(const QString &folder)>;
    using TPercentEvent = std::function<void(int percent)>;

    TSharedChosenFilesClass(bool restrictTo3LetterExtensions, tool_type tool,
                            TNotifyEvent errorEvent = {});
    virtual ~TSharedChosenFilesClass();
    TSharedChosenFilesClass(const TSharedChosenFilesClass &) = delete;
    TSharedChosenFilesClass &operator=(const TSharedChosenFilesClass &) = delete;

    // Empties the notes, the files and the folders (the totals stay).
    void ClearThem();

    // Adds one file (the extension rules, the folder looked up when rec.folder is below 0).
    // False when refused: a ".LXpreparsed" file, a long extension under
    // RestrictTo3LetterExtensions, or a folder name holding a line break (which the stream's
    // folder text could not keep; a message names it once per folder).
    bool AddedAFile(TChosenFile_BaseRec rec, const QString &folder);
    // AddedAFile unless FileIndex finds the file.
    bool AddIfNotInAlready(const TChosenFile_BaseRec &rec, const QString &folder);
    // Builds the record from the file on disk and adds it when new; false for a missing file
    // or one of size 0.
    bool ToolAddAFile(const QString &fullName);
    // Adds every file below folder (zip members too when readZips); gives the number added.
    int AddedFolderContents(const QString &folder, bool readZips, bool withSubfolders);

    // Updates file index from details: words, the value at offset 48, wanted status and text
    // format; a file unpacked from an archive moves to its folder's _LXTemp sub-folder.
    void AdjustDetailsOf(int index, const TChosenFileDetailsFullRec &details);
    // Drops files repeated by folder, zip entry, size, last write time and name (keeping the
    // first), then sorts again by the current sort.
    void CheckDuplicates();
    // Drops files repeated by size, folder and name (keeping the first); leaves the list
    // sorted by size.
    void RemoveDuplicates();
    // Drops files that no longer exist; gives the new count.
    int CheckFilesExist();
    // Stores each file's text format; see the flags' meaning in the implementation.
    void CheckForUnicode(bool &mixedFormats, bool &anyUtf8, bool &anyEightBit);
    // Converts each file of format 1 to 3 into UTF-16 on disk (codePage for 8-bit texts); a
    // file gets format 4 only when its conversion succeeded. Gives the number converted.
    int ConvertUTF8sToUnicode(int codePage);
    void CopyFrom(const TSharedChosenFilesClass &other);
    void Delete(int index);
    void DoASort();
    // The index of the first file with that entry number, folder and name, else -1.
    int FileIndex(std::int32_t zipEntry, const QString &folder, const QString &name) const;
    int GetFolderIndex(const QString &folder) const;
    TChosenDirRec GetFolderInfo(const QString &folder);
    QString FolderName(int index) const;
    QString FullFilename(int index) const;
    // Out of range: a zeroed record, and fErrorEvent fires.
    TChosenFileDetailsFullRec GetFullFileDetails(int index) const;
    std::vector<std::int64_t> ComputedByteDivisions(int count) const;
    void SetSortTo(const TChosenFileStage &stage) { CurrentSort = stage; }
    void StopCollecting();
    QString SuggestedFilename() const;
    // For a zip member: extracts it into GetTempZipFolder() under its cleaned entry path
    // (a new file; an existing one is never written over) and gives that name in fileName.
    // False (fileName empty) for a plain file or when extraction failed.
    bool TempFilewithZipOpened(int index, QString &fileName) const;

    [[nodiscard]] bool SaveToStream(QIODevice &s) const;
    // False (and an empty set) when the stream is short, damaged or of another tool.
    [[nodiscard]] bool ReadFromStream(QIODevice &s);

    int ChosenFileCount() const { return fFiles.Count(); }
    int FileCount() const { return fFiles.Count(); }
    int FolderCount() const { return int(fFolders.size()); }
    double ChosenFileDateTime(int index) const;
    TLXFileFormat FileFormat(int index) const;
    void SetFileFormat(int index, TLXFileFormat format);
    std::int64_t TotalBytes() const { return fExtraStats.total_bytes; }
    void SetTotalBytes(std::int64_t n) { fExtraStats.total_bytes = n; }
    std::int32_t ZipsAdded() const { return fExtraStats.zips_added; }
    void SetZipsAdded(std::int32_t n) { fExtraStats.zips_added = n; }
    TChosenFileSort_type MainSort() const { return CurrentSort[0]; }
    void SetMainSort(TChosenFileSort_type t) { CurrentSort[0] = t; }
    TChosenFileSort_type Sort2() const { return CurrentSort[1]; }
    void SetSort2(TChosenFileSort_type t) { CurrentSort[1] = t; }
    bool ThoroughCheckOfFileType() const { return fthorough_check; }
    void SetThoroughCheckOfFileType(bool on) { fthorough_check = on; }
    tool_type Tool() const { return fTool; }

    const TChosenFilesList &Files() const { return fFiles; }
    TChosenFileHolder &File(int index) { return *fFiles.at(size_t(index)); }
    const TChosenFileHolder &File(int index) const { return *fFiles.at(size_t(index)); }
    const TChosenFoldersList &Folders() const { return fFolders; }
    TChosenNotesList &Notes() { return fNotes; }
    const TChosenNotesList &Notes() const { return fNotes; }

    std::int32_t version = 1;
    TCheckSignature fCheck{};
    TNotifyEvent fErrorEvent;
    TNotifyEvent fOnZipRead;
    TFolderEvent fOnFolder;
    TPercentEvent fOnFilesPercent;
    bool RestrictTo3LetterExtensions = false;
    bool fthorough_check = false;
    bool check_duplicates_needed = false;
    std::int32_t tempfolderPos = -1;
    tool_type fTool = 0;
    std::array<bool, 3> SortsAscending{true, true, true};
    std::array<bool, 3> SortsWanted{true, true, false};
    TChosenFileStage CurrentSort{chosen_caminho, chosen_caminho, chosen_caminho};
    bool Has_Sorted = false;
    bool Sorting = false;
    bool starting_a_folder = false;
    bool finishing_a_folder = false;

protected:
    TChosenFilesList fFiles;
    TChosenNotesList fNotes;
    TChosenFoldersList fFolders;
    TFileInfoExtraStatsRec fExtraStats;
    // Loops yield through this, every few milliseconds rather than on every file.
    mutable ThrottledYield m_yield;

private:
    void appendHolder(std::unique_ptr<TChosenFileHolder> holder);
    void rebuildFolderIndex();
    void filesChanged() { m_indexStale = true; }
    int compareAt(int level, const TChosenFile_BaseRec &a, const TChosenFile_BaseRec &b) const;
    void sortRange(std::size_t from, std::size_t to, int level);
    bool zipFileExists(int index) const;
    void reportProgress(int done, int startCount, int &lastPercent) const;

    QHash<QString, int> m_folderIndex;
    mutable QHash<QString, int> m_fileIndex;
    mutable bool m_indexStale = false;
    QSet<QString> m_refusedFolders;
};
