#pragma once

// The folder walker that every program drives: a counting pass collects the matching files of
// a folder (and its sub-folders, and optionally the members of zip archives), sorted by name,
// folder by folder; a processing pass then hands each file found to the caller. The processing
// pass works on the list the counting pass made, so files a run creates are never walked.

#include "platform/files/file_masks.h"
#include "platform/zip/zip_archive.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <functional>
#include <vector>

// One file found. Names are suite names (platform/system/native_names.h): a name that is not
// UTF-8 on disk round-trips through Path or lx::files::PathFromName(FullName).
struct TFileAndDirSearchRec
{
    // The file's own name; for a zip member its sanitised path inside the archive.
    QString Name;
    // The folder's name (ending with "/") followed by Name; for a member the archive's full
    // name, "/" and the member's path (a name that is no file on disk).
    QString FullName;
    // The folder of the folderful that holds the file, ending with "/".
    QString DirName;
    // The file on disk; for a member, the archive.
    std::filesystem::path Path;
    // Bytes (uncompressed for a member); -1 when unknown. Plain files get Size and Time in the
    // processing pass and from TFolderful::SearchRec, not in the counting pass.
    qint64 Size = -1;
    // Last modification, local time; invalid when unknown.
    QDateTime Time;
    // 0 for a plain file; above 0 for a zip member: 1 + the member's index in its archive.
    int ZipIndex = 0;
    // The archive's full name for a member; empty for a plain file.
    QString ZipArchive;
};

// The files found in one folder, in the walker's order (sorted by name when the walker sorts).
class TFolderful
{
public:
    // The folder's full name, ending with "/".
    QString fGetDirName() const { return m_dir; }
    int fGetTotalFiles() const { return static_cast<int>(m_files.size()); }
    // The full name of file n (from 0); empty when n is out of range.
    QString fGetAFullname(int n) const;
    // The record of file n (from 0), with Size and Time read from the disk.
    TFileAndDirSearchRec SearchRec(int n) const;

private:
    friend class TFileAndDirIterator;
    struct Item
    {
        QString name;     // relative to the folder; "archive.zip/member/path" for a member
        qint64 size = -1; // members only
        qint64 mtimeMs = 0;
        int zipIndex = 0;
        int archiveLen = 0; // length of the archive's own name inside name, for a member
    };
    TFileAndDirSearchRec record(const Item &item, bool withStat) const;

    QString m_dir;
    std::filesystem::path m_path;
    std::vector<Item> m_files;
};

// The walker. Set the options, then IterateFindingFiles, then ProcessAllFilesFound (or read
// the folderfuls). Hidden names are those beginning with "."; symbolic links to folders are
// never followed (links to files are taken); devices, pipes and sockets are never taken.
class TFileAndDirIterator
{
public:
    // The folder to walk.
    QString HeadDir;
    // ";"-separated Windows file specifications for the files (platform/files/file_masks.h).
    QString FileMask = QStringLiteral("*.*");
    // Sub-folders are walked only when their names match; zip archives are read only when
    // their names match.
    QString FolderMask = QStringLiteral("*.*");
    QString ZipMask = QStringLiteral("*.*");
    bool SubFolders = false;
    bool SortByName = true;
    bool AcceptHiddenFiles = false;
    bool AcceptHiddenFolders = false;
    // On: the members of ".zip" archives are taken (matched by FileMask against the member's
    // own name) and the archive itself is not a file of the walk. Off (plain files only): an
    // archive is a file like any other.
    bool ReadZips = false;
    // Members larger than this are skipped with a log line.
    qint64 MaxZipMemberSize = lx::zip::kDefaultMaxEntrySize;

    // Counting pass: each matching file; false leaves it out. Unset accepts every file.
    std::function<bool(const TFileAndDirSearchRec &)> OnCheckFileAcceptable;
    // Counting pass: each folder as it is entered (its full name, ending with "/").
    std::function<void(const QString &dir)> OnFoundDir;
    // Counting pass: after each folder, its index in Folders() and the files found so far.
    std::function<void(int dirIndex, int filesFound)> OnDirProgress;
    // Counting pass: after each folder, its name and the number of its files found.
    std::function<void(const QString &dir, int files)> OnDirExamined;
    // Processing pass: before the files of each folderful (also one with no files).
    std::function<void(const QString &dir, int files)> OnProcessingAFolder;
    // Processing pass: each file found. Read a zip member through lx::zip::ExtractEntryOf
    // (ZipArchive, ZipIndex - 1): the members of an archive come in a row, and its archive is
    // then opened once for them all.
    std::function<void(const TFileAndDirSearchRec &)> OnProcessingAFile;
    // Processing pass: the share of files done (0 to 100), called when it changes. True means
    // the display changed; the walker then lets the window repaint.
    std::function<bool(int percent)> OnFilesProgress;

    // Forgets what the last counting pass found (not the options).
    void Clear();
    // The counting pass; returns the number of files found (0 when HeadDir is no folder).
    // Yields to the message loop every few milliseconds; ends early on Stop or a global panic
    // state above 0, keeping what it found so far.
    int IterateFindingFiles();
    // The processing pass over the files found, folderful by folderful. Yields like the
    // counting pass; false when Stop or a panic state above 0 ended it early.
    bool ProcessAllFilesFound();
    // Ends the pass under way at its next file (and any processing pass after it, until the
    // next counting pass or Clear).
    void Stop() { m_stopped = true; }
    bool Stopped() const { return m_stopped; }

    int FilesFound() const { return m_filesFound; }
    int FilesInHeadDir() const;
    // Files handed over so far by the processing pass (inside OnProcessingAFile: the number
    // of the current file, from 1).
    int FilesDone() const { return m_filesDone; }
    // Every folder walked, in order, each with its folderful (which may be empty).
    int FolderfulCount() const { return static_cast<int>(m_folders.size()); }
    QStringList Folders() const;
    // Folderful i (from 0); null when out of range.
    const TFolderful *fGetOneFolderful(int index) const;

private:
    bool shouldStop() const;
    void listFolder(TFolderful &folder,
                    std::vector<std::pair<QString, std::filesystem::path>> &subDirs);
    void addZipMembers(TFolderful &folder, const QString &archiveLeaf);

    std::vector<TFolderful> m_folders;
    lx::files::FileMaskList m_fileMasks, m_folderMasks, m_zipMasks;
    int m_filesFound = 0;
    int m_filesDone = 0;
    bool m_stopped = false;
};

// The archive's full name of a member's full name: the longest leading part that is an
// existing regular file. Empty when there is none.
QString ZipArchiveNameOf(const QString &memberFullName);
