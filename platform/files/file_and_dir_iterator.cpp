/*
 * Finds the files of a folder tree that match the masks, members of zip archives included if
 * asked, and then hands them to callbacks in a second pass. IterateFindingFiles() takes folders
 * from a stack; listFolder() fills one TFolderful for each and returns its sub-folders, and
 * addZipMembers() adds the contents of archives. The stored items are small, and record() builds
 * the full search record from one when it is needed. ProcessAllFilesFound() goes through the
 * stored folders and takes its percentages from the count of the walk, so the walk comes first.
 * Both passes end early once shouldStop() is true.
 */
#include "platform/files/file_and_dir_iterator.h"

#include "platform/system/globals.h"
#include "platform/system/logging.h"
#include "platform/system/native_names.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <utility>

namespace fs = std::filesystem;
using lx::files::NameFromNative;

namespace {

// Sort key of the walker: names without regard to case, then exactly, so the order is total.
// The leading ASCII part is compared here (ASCII letters fold to lower case, as in Qt's
// case-insensitive comparison); from the first other character on Qt compares the rest.
bool nameLess(const QString &a, const QString &b)
{
    const qsizetype n = std::min(a.size(), b.size());
    const char16_t *pa = reinterpret_cast<const char16_t *>(a.constData());
    const char16_t *pb = reinterpret_cast<const char16_t *>(b.constData());
    qsizetype i = 0;
    int c = 0;
    for (; i < n; ++i) {
        char16_t x = pa[i];
        char16_t y = pb[i];
        if (x >= 0x80 || y >= 0x80)
            break;
        if (x >= u'A' && x <= u'Z')
            x = char16_t(x + 32);
        if (y >= u'A' && y <= u'Z')
            y = char16_t(y + 32);
        if (x != y) {
            c = x < y ? -1 : 1;
            break;
        }
    }
    // No difference so far means that either a non-ASCII character was met at i, or one name
    // begins with the other and the shorter goes first: "ab" before "ABC".
    if (c == 0) {
        if (i < n)
            c = QStringView(a).sliced(i).compare(QStringView(b).sliced(i), Qt::CaseInsensitive);
        else
            c = a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
    }
    // Names that differ only in case are ordered exactly, so "A.txt" comes before "a.txt" on every
    // run.
    return c != 0 ? c < 0 : a < b;
}

QDateTime fromMs(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms);
}

// One part with a leading dot hides the whole path: "a/.b/c.txt" is hidden. Members of archives
// need this, while folders on disk are tested one level at a time.
bool isHiddenPath(QStringView path)
{
    for (QStringView part : path.split(u'/'))
        if (part.startsWith(u'.'))
            return true;
    return false;
}

} // namespace

// For a zip member this is the archive's name, a '/' and the path inside it, which is not a file
// on disk. An index out of range gives an empty string.
QString TFolderful::fGetAFullname(int n) const
{
    if (n < 0 || n >= fGetTotalFiles())
        return {};
    return m_dir + m_files[static_cast<size_t>(n)].name;
}

TFileAndDirSearchRec TFolderful::SearchRec(int n) const
{
    if (n < 0 || n >= fGetTotalFiles())
        return {};
    return record(m_files[static_cast<size_t>(n)], true);
}

// Builds the full record from a stored item. withStat is false during the walk, so the acceptance
// callback sees a plain file without its size and time, and no stat is spent on files it refuses.
TFileAndDirSearchRec TFolderful::record(const Item &item, bool withStat) const
{
    TFileAndDirSearchRec r;
    r.DirName = m_dir;
    r.FullName = m_dir + item.name;
    if (item.zipIndex > 0) {
        // With name "a.zip/docs/b.txt" and archiveLen 5, archive is "a.zip" and Name is
        // "docs/b.txt". Path leads to the archive itself.
        const QString archive = item.name.left(item.archiveLen);
        r.Name = item.name.mid(item.archiveLen + 1);
        r.ZipArchive = m_dir + archive;
        r.Path = m_path / lx::files::PathFromName(archive);
        r.ZipIndex = item.zipIndex;
        r.Size = item.size;
        if (item.mtimeMs != 0)
            r.Time = fromMs(item.mtimeMs);
        return r;
    }
    r.Name = item.name;
    r.Path = m_path / lx::files::PathFromName(item.name);
    if (withStat) {
        struct stat st
        {
        };
        // A file that has gone since the walk is still reported, with size and time left at their
        // defaults. For a symbolic link the target is measured.
        if (::stat(r.Path.c_str(), &st) == 0) {
            r.Size = st.st_size;
            // 5 s and 250000000 ns give 5250 ms.
            r.Time = fromMs(qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000);
        }
    }
    return r;
}

// Resets the stop flag too, so an earlier stop does not end the next walk at once. Masks, options
// and callbacks stay as set.
void TFileAndDirIterator::Clear()
{
    m_folders.clear();
    m_filesFound = 0;
    m_filesDone = 0;
    m_stopped = false;
}

bool TFileAndDirIterator::shouldStop() const
{
    return m_stopped || global_panic_state > 0;
}

// The head folder is walked first and so is the front one; files in its sub-folders are not
// counted.
int TFileAndDirIterator::FilesInHeadDir() const
{
    return m_folders.empty() ? 0 : m_folders.front().fGetTotalFiles();
}

QStringList TFileAndDirIterator::Folders() const
{
    QStringList out;
    out.reserve(static_cast<qsizetype>(m_folders.size()));
    for (const auto &f : m_folders)
        out.append(f.m_dir);
    return out;
}

// The pointer leads into m_folders, so it is good only until the next walk or Clear().
const TFolderful *TFileAndDirIterator::fGetOneFolderful(int index) const
{
    if (index < 0 || index >= FolderfulCount())
        return nullptr;
    return &m_folders[static_cast<size_t>(index)];
}

// Drops the earlier results first. Returns the number of files found: 0 if the head folder is
// empty or missing, and the count so far if the walk was stopped.
int TFileAndDirIterator::IterateFindingFiles()
{
    Clear();
    m_fileMasks = lx::files::FileMaskList(FileMask);
    m_folderMasks = lx::files::FileMaskList(FolderMask);
    m_zipMasks = lx::files::FileMaskList(ZipMask);

    QString head = HeadDir;
    if (head.isEmpty() || !lx::files::DirExists(head))
        return 0;
    // Folder names end in '/' throughout, because full names are made by simply appending the
    // leaf.
    if (!head.endsWith(u'/'))
        head += u'/';

    // Folders already walked, by device and inode: a bind mount or other loop that leads
    // back into the tree is not walked twice.
    std::set<std::pair<dev_t, ino_t>> seen;
    // Used as a stack. The string serves names and callbacks, the path the system calls.
    std::vector<std::pair<QString, fs::path>> pending{{head, lx::files::PathFromName(head)}};
    ThrottledYield yield;
    while (!pending.empty() && !shouldStop()) {
        auto [dir, path] = std::move(pending.back());
        pending.pop_back();
        struct stat st
        {
        };
        // A folder that has vanished, or was seen before, is passed over without a callback. The
        // set is touched only after the first two tests have passed.
        if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
            !seen.emplace(st.st_dev, st.st_ino).second)
            continue;

        TFolderful folder;
        folder.m_dir = dir;
        folder.m_path = path;
        if (OnFoundDir)
            OnFoundDir(dir);
        std::vector<std::pair<QString, fs::path>> subDirs;
        listFolder(folder, subDirs);
        // Read before the folder is moved into m_folders, since it can't be counted on afterwards.
        const int found = folder.fGetTotalFiles();
        m_filesFound += found;
        m_folders.push_back(std::move(folder));
        if (OnDirProgress)
            OnDirProgress(FolderfulCount() - 1, m_filesFound);
        if (OnDirExamined)
            OnDirExamined(dir, found);
        // Depth first, in name order: the first sub-folder is taken next.
        for (auto it = subDirs.rbegin(); it != subDirs.rend(); ++it)
            pending.push_back(std::move(*it));
        yield();
    }
    return m_filesFound;
}

// Sorts the entries into files, archives and sub-folders and closes the listing before it opens
// archives or calls back. A folder that cannot be opened is logged and stays in the results with
// no files.
void TFileAndDirIterator::listFolder(TFolderful &folder,
                                     std::vector<std::pair<QString, fs::path>> &subDirs)
{
    struct Candidate
    {
        QString name;
        bool archive;
    };
    std::vector<Candidate> candidates;
    std::vector<std::pair<QString, fs::path>> dirs;

    // Listed with readdir: the entry's own type comes from the listing where the file system
    // gives it (no stat per file); a symbolic link is followed only to learn whether it leads
    // to a regular file (links to folders are not followed).
    DIR *const listing = ::opendir(folder.m_path.c_str());
    if (listing == nullptr) {
        AddToLogFile(QStringLiteral("cannot list folder %1: %2")
                         .arg(lx::files::DisplayName(folder.m_dir),
                              QString::fromLocal8Bit(std::strerror(errno))));
        return;
    }
    // Belongs to listing and is closed with it. The fstatat calls below use it to look entries up
    // by leaf name alone.
    const int dirFd = ::dirfd(listing);
    ThrottledYield yield;
    int listError = 0;
    for (;;) {
        if (shouldStop())
            break;
        // readdir returns null both at the end and on an error, and only errno tells them apart,
        // so it is cleared before each call.
        errno = 0;
        const dirent *entry = ::readdir(listing);
        if (entry == nullptr) {
            listError = errno;
            break;
        }
        yield();
        const char *native = entry->d_name;
        if (native[0] == '.' && (native[1] == 0 || (native[1] == '.' && native[2] == 0)))
            continue;
        unsigned char type = entry->d_type;
        if (type == DT_UNKNOWN) {
            struct stat st
            {
            };
            // Not following links here keeps a link a link, so the next step treats it the same as
            // one whose type came from the listing.
            if (::fstatat(dirFd, native, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            type = S_ISLNK(st.st_mode)   ? DT_LNK
                   : S_ISDIR(st.st_mode) ? DT_DIR
                   : S_ISREG(st.st_mode) ? DT_REG
                                         : DT_UNKNOWN;
        }
        if (type == DT_LNK) {
            struct stat st
            {
            };
            // Dangling links and links to folders become DT_UNKNOWN and are dropped below,
            // together with sockets, pipes and devices.
            type =
                ::fstatat(dirFd, native, &st, 0) == 0 && S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
        }
        if (type != DT_DIR && type != DT_REG)
            continue;
        const QString leaf = NameFromNative(QByteArrayView(native, qsizetype(std::strlen(native))));
        const bool hidden = native[0] == '.';
        if (type == DT_DIR) {
            // The path is extended with the native bytes and not with leaf, so it names the entry
            // exactly as the file system does.
            if (SubFolders && (!hidden || AcceptHiddenFolders) && m_folderMasks.matches(leaf))
                dirs.emplace_back(folder.m_dir + leaf + u'/', folder.m_path / native);
            continue;
        }
        if (hidden && !AcceptHiddenFiles)
            continue;
        // With ReadZips on, an archive is judged by the zip mask alone and is not listed as a file
        // itself. With it off, it goes through the file mask like any other name.
        if (ReadZips && lx::zip::IsAZipFileName(leaf)) {
            if (m_zipMasks.matches(leaf))
                candidates.push_back({leaf, true});
            continue;
        }
        if (m_fileMasks.matches(leaf))
            candidates.push_back({leaf, false});
    }
    ::closedir(listing);
    // Entries read before the error are still used.
    if (listError != 0)
        AddToLogFile(QStringLiteral("error listing folder %1: %2")
                         .arg(lx::files::DisplayName(folder.m_dir),
                              QString::fromLocal8Bit(std::strerror(listError))));

    if (SortByName) {
        std::sort(candidates.begin(), candidates.end(),
                  [](const Candidate &a, const Candidate &b) { return nameLess(a.name, b.name); });
        std::sort(dirs.begin(), dirs.end(),
                  [](const auto &a, const auto &b) { return nameLess(a.first, b.first); });
    }
    for (const Candidate &c : candidates) {
        if (c.archive) {
            // The members take the archive's place in the order of the folder's files.
            addZipMembers(folder, c.name);
            continue;
        }
        TFolderful::Item item;
        item.name = c.name;
        if (OnCheckFileAcceptable && !OnCheckFileAcceptable(folder.record(item, false)))
            continue;
        folder.m_files.push_back(std::move(item));
    }
    subDirs = std::move(dirs);
}

// An archive that cannot be opened is logged and left out, and the walk goes on.
void TFileAndDirIterator::addZipMembers(TFolderful &folder, const QString &archiveLeaf)
{
    const QString archiveName = folder.m_dir + archiveLeaf;
    lx::zip::ZipArchive zip;
    if (!zip.open(archiveName)) {
        AddToLogFile(QStringLiteral("zip archive skipped, %1: %2")
                         .arg(lx::files::DisplayName(archiveName), zip.errorString()));
        return;
    }
    std::vector<TFolderful::Item> members;
    const qint64 count = zip.entryCount();
    // zipIndex is an int that holds i + 1, so the bound keeps the conversion in range.
    for (qint64 i = 0; i < count && i < INT_MAX - 1; ++i) {
        const QString raw = zip.entryName(i);
        if (raw.isEmpty() || raw.endsWith(u'/'))
            continue;
        const QString path = lx::zip::SanitisedEntryPath(raw);
        if (path.isEmpty() || (!AcceptHiddenFiles && isHiddenPath(path)))
            continue;
        // The mask sees the last part only: "docs/b.txt" is tested as "b.txt". Folder masks are
        // not applied inside archives.
        const QStringView leaf = QStringView(path).mid(path.lastIndexOf(u'/') + 1);
        if (!m_fileMasks.matches(leaf))
            continue;
        const qint64 size = zip.uncompressedSize(i);
        if (size > MaxZipMemberSize) {
            AddToLogFile(
                QStringLiteral("zip member skipped, %1 bytes: %2/%3")
                    .arg(size)
                    .arg(lx::files::DisplayName(archiveName), lx::files::DisplayName(path)));
            continue;
        }
        TFolderful::Item item;
        item.name = archiveLeaf + u'/' + path;
        item.archiveLen = static_cast<int>(archiveLeaf.size());
        // Counted from 1, because record() takes an index above 0 as the mark of a zip member;
        // entry 0 is stored as 1.
        item.zipIndex = static_cast<int>(i) + 1;
        item.size = size;
        members.push_back(std::move(item));
    }
    zip.discard();
    if (SortByName)
        std::sort(members.begin(), members.end(),
                  [](const TFolderful::Item &a, const TFolderful::Item &b) {
                      // All these names begin with the same archive name, so the path inside the
                      // archive decides.
                      return nameLess(a.name, b.name);
                  });
    for (auto &m : members) {
        if (OnCheckFileAcceptable && !OnCheckFileAcceptable(folder.record(m, false)))
            continue;
        folder.m_files.push_back(std::move(m));
    }
}

// Hands over the files in the order of the walk. True only if the pass reached its end with no
// stop asked for, even during the last file.
bool TFileAndDirIterator::ProcessAllFilesFound()
{
    // The callers read members through lx::zip::ExtractEntryOf, which keeps the archive of the
    // members handed over in a row open; it is closed when the pass ends, however it ends.
    struct CloseArchiveAtEnd
    {
        ~CloseArchiveAtEnd() { lx::zip::CloseKeptArchive(); }
    } closeArchiveAtEnd;
    m_filesDone = 0;
    // No real percentage is -1, so the first file always reports one, even if it is 0.
    int lastPercent = -1;
    ThrottledYield yield;
    for (const TFolderful &folder : m_folders) {
        if (shouldStop())
            return false;
        if (OnProcessingAFolder)
            OnProcessingAFolder(folder.m_dir, folder.fGetTotalFiles());
        for (const TFolderful::Item &item : folder.m_files) {
            if (shouldStop())
                return false;
            ++m_filesDone;
            if (OnProcessingAFile)
                OnProcessingAFile(folder.record(item, true));
            // The product is made in 64 bits, since 30 million files times 100 would overflow an
            // int. The max keeps the divisor from being 0.
            const int percent =
                static_cast<int>(qint64(m_filesDone) * 100 / std::max(1, m_filesFound));
            // Reports only a changed value: 1000 files give 101 calls, from 0 to 100. A true
            // result asks for MyYieldProcess().
            if (percent != lastPercent) {
                lastPercent = percent;
                if (OnFilesProgress && OnFilesProgress(percent))
                    MyYieldProcess();
            }
            yield();
        }
    }
    return !shouldStop();
}

// Tries ever longer prefixes and returns the first that is an existing file: for "/a/b.zip/c.txt"
// first "/a", then "/a/b.zip". The full name itself is not tried, so an ordinary file gives an
// empty string.
QString ZipArchiveNameOf(const QString &memberFullName)
{
    for (qsizetype at = memberFullName.indexOf(u'/', 1); at > 0;
         at = memberFullName.indexOf(u'/', at + 1)) {
        const QString prefix = memberFullName.left(at);
        if (lx::files::FileExists(prefix))
            return prefix;
    }
    return {};
}
