/*
 * Maintains an ordered list of chosen files, a table of the folders they refer to by index, and
 * hash indexes for finding both. New files from a single name, a folder search or another set pass
 * through AddedAFile(), which filters them, settles the folder index and appends the record. Steps
 * that reorder or remove files call filesChanged(), after which FileIndex() rebuilds its hash when
 * it finds it stale. The whole set can be written to a stream and read back, where the folder
 * table must keep its order because the records store positions in it.
 */
#include "framework/chosenfilesbase_private.h"

#include "platform/dialogs/dialogs.h"
#include "platform/files/file_moving.h"
#include "platform/resources/resources.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/system/globals.h"
#include "platform/system/logging.h"
#include "platform/system/native_names.h"
#include "platform/system/safe_save.h"
#include "platform/text/codepages.h"
#include "platform/text/dates.h"
#include "platform/text/file_format.h"
#include "platform/zip/zip_archive.h"
#include "runtime/shuffled_numbers.h"
#include "runtime/streams.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sys/stat.h>

namespace {

// Both the signature number and the mark text of a saved set are made from this, and
// ReadFromStream() compares them, so it has to stay the same for saved sets to be accepted.
constexpr tool_type kChosenTextsSignatureTool = 16;

// The separator keeps neighbouring numbers apart: entry 1 in folder 23 and entry 12 in folder 3
// would otherwise both start with "123". The folder enters by index, so a file whose folder index
// changes needs a new key.
QString fileKey(std::int32_t zipEntry, std::int32_t folder, const QString &name)
{
    return QString::number(zipEntry) + u'\x1' + QString::number(folder) + u'\x1' + name;
}

// The folder as the list keeps it: "/" as delimiter, no trailing delimiter (but "/").
QString cleanFolder(QString folder)
{
    // The size test spares the root: "/a//" becomes "/a", but "/" stays. Without this, one folder
    // could enter the table under two spellings.
    while (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    return folder;
}

QString pathPart(const QString &fullName)
{
    const qsizetype slash = fullName.lastIndexOf(u'/');
    // A slash at 0 or none at all gives "/", so "/x.txt" belongs to the root and the result is
    // never empty.
    return slash <= 0 ? QStringLiteral("/") : fullName.left(slash);
}

QString namePart(const QString &fullName)
{
    // Without a slash the search gives -1, and adding 1 makes it the whole name.
    return fullName.mid(fullName.lastIndexOf(u'/') + 1);
}

QString chosenTextsMark()
{
    // The cut to 40 characters is what bounds the copy into the header's list_signature in
    // chosenTextsHeader().
    return lx::Format(QStringLiteral("LANTROVEX_CHOSEN_TEXTS_(%d)"),
                      {CurrentSignature(kChosenTextsSignatureTool)})
        .left(40);
}

// The set's version travels in the height field. Reading builds the expected header from the
// height it has just read, so a different version alone does not make a stream foreign.
TCheckSignature chosenTextsHeader(std::int32_t version)
{
    TCheckSignature h{};
    h.signature = CurrentSignature(kChosenTextsSignatureTool);
    h.height = version;
    const QByteArray mark = chosenTextsMark().toLatin1();
    h.list_signature_len = std::uint8_t(mark.size());
    std::memcpy(h.list_signature, mark.constData(), size_t(mark.size()));
    return h;
}

// The list's text: each line followed by a line break.
QString linesText(const QStringList &lines)
{
    QString text;
    for (const QString &line : lines)
        text += line + QStringLiteral("\r\n");
    return text;
}

QStringList linesOf(const QString &text)
{
    // Trimming removes the break after the last line, which would otherwise give an extra empty
    // entry: "a\r\nb\r\n" becomes two lines.
    QStringList lines = text.trimmed().split(QStringLiteral("\n"));
    for (QString &line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
    }
    // Splitting an empty text still gives one empty string, which would turn into a folder or note
    // that was never there.
    if (lines.size() == 1 && lines.front().isEmpty())
        lines.clear();
    return lines;
}

// Lists of version 0 kept their folders as 8-bit text in the system code page; every other
// text is as WriteAString writes it.
[[nodiscard]] bool readText(QIODevice &s, bool eightBit, QString &text)
{
    if (!eightBit)
        return ReadAString(s, text);
    text.clear();
    std::int32_t n = 0;
    // The length is checked against the bytes left before the buffer is made, so a damaged count
    // cannot ask for a huge allocation.
    if (!lx::readLE(s, n) || n < 0 || n > lx::bytesRemaining(s))
        return false;
    QByteArray raw(n, '\0');
    if (!lx::readBytes(s, raw.data(), n))
        return false;
    text = lx::text::DecodeCodePage(raw, GetSystemAnsiCodePage());
    return true;
}

bool hasLineBreak(const QString &s)
{
    // Either character does harm: linesOf() splits at a line feed and drops a carriage return at
    // the end of a line.
    return s.contains(u'\n') || s.contains(u'\r');
}

} // namespace

// Puts each file's positions in ascending order, so that FirstJumpPosition() and
// PopFirstJumpPosition(), which work from the front, go through the text forwards.
void TChosenFilesList::SortTheJumps()
{
    ThrottledYield yield;
    for (auto &holder : *this) {
        std::sort(holder->jumps.begin(), holder->jumps.end());
        yield();
    }
}

TSharedChosenFilesClass::TSharedChosenFilesClass(bool restrictTo3LetterExtensions, tool_type tool,
                                                 TNotifyEvent errorEvent)
    : fErrorEvent(std::move(errorEvent)), RestrictTo3LetterExtensions(restrictTo3LetterExtensions),
      fTool(tool)
{
}

TSharedChosenFilesClass::~TSharedChosenFilesClass()
{
    ClearThem();
}

void TSharedChosenFilesClass::ClearThem()
{
    fNotes.clear();
    fFiles.Clear();
    fFolders.clear();
    m_folderIndex.clear();
    m_fileIndex.clear();
    // Empty hashes are correct for an empty list, so nothing has to be rebuilt and appendHolder()
    // can go on adding to them. m_refusedFolders is left alone, so a folder already reported is
    // not reported again.
    m_indexStale = false;
}

// Takes ownership of the record and keeps the running byte total. While the index is current it is
// extended here; while it is stale the work is left to FileIndex(), which rebuilds it whole.
void TSharedChosenFilesClass::appendHolder(std::unique_ptr<TChosenFileHolder> holder)
{
    const TChosenFile_BaseRec &d = holder->data;
    if (!m_indexStale) {
        const QString key = fileKey(d.zip_entry, d.folder, d.name);
        // The count before the append is the new file's position. A key already present keeps its
        // entry, so a lookup finds the first of equal files.
        if (!m_fileIndex.contains(key))
            m_fileIndex.insert(key, fFiles.Count());
    }
    fExtraStats.total_bytes += d.size;
    fFiles.push_back(std::move(holder));
}

// Gives false when the name or folder is refused. It does not look for an equal file already in
// the list; callers that need this use AddIfNotInAlready() or run CheckDuplicates() afterwards.
bool TSharedChosenFilesClass::AddedAFile(TChosenFile_BaseRec rec, const QString &folder)
{
    m_yield();
    const qsizetype dot = rec.name.lastIndexOf(u'.');
    const QString ext = dot >= 0 ? rec.name.mid(dot) : QString();
    // The extension is counted with its dot, so ".txt" has 4 characters and skips these tests,
    // while ".html" has 5 and is examined.
    if (ext.size() > 4) {
        if (ext == QLatin1String(".LXpreparsed"))
            return false;
        const QString lower = ext.toLower();
        // Looks for the extension inside the joined text, which lets ".html" and ".lxencrypted"
        // through under the restriction and refuses ".docx".
        if (RestrictTo3LetterExtensions && !QStringLiteral(".html.lxencrypted").contains(lower))
            return false;
        if (lower == QLatin1String(".lxencrypted"))
            rec.scrambled = true;
    }
    // A negative index means that the caller knows the folder by name only. An index of 0 or more
    // is taken as it is and the name is ignored.
    if (rec.folder < 0) {
        const QString clean = cleanFolder(folder);
        // The stream keeps the folders as lines of one text: a line break would split one.
        if (hasLineBreak(clean)) {
            // The set of refused folders limits the message to one for each folder, however many
            // files in it are offered.
            if (!m_refusedFolders.contains(clean)) {
                m_refusedFolders.insert(clean);
                lx::ErrorMessage(nullptr,
                                 QStringLiteral("Texts in a folder whose name holds a line break "
                                                "cannot be chosen: %1")
                                     .arg(lx::files::DisplayName(clean)));
            }
            return false;
        }
        // Enters the folder in the table if it is new, after the line-break test, so a refused
        // folder never gets an index.
        rec.folder = GetFolderInfo(clean).index;
    }
    auto holder = std::make_unique<TChosenFileHolder>();
    holder->data = std::move(rec);
    appendHolder(std::move(holder));
    return true;
}

bool TSharedChosenFilesClass::AddIfNotInAlready(const TChosenFile_BaseRec &rec,
                                                const QString &folder)
{
    // An index in the record takes precedence over the name passed, as it does in AddedAFile(), so
    // that the test and the adding speak of the same folder.
    const QString f = rec.folder >= 0 ? FolderName(rec.folder) : folder;
    if (FileIndex(rec.zip_entry, f, rec.name) >= 0)
        return false;
    return AddedAFile(rec, folder);
}

// Takes a regular file that is not empty and not yet in the list; in every other case it gives
// false. The error-code forms of the file system calls are used so that a file vanishing meanwhile
// leads to false and not to an exception.
bool TSharedChosenFilesClass::ToolAddAFile(const QString &fullName)
{
    const QString absolute = QFileInfo(fullName).absoluteFilePath();
    std::error_code ec;
    const auto path = lx::files::PathFromName(absolute);
    if (!std::filesystem::is_regular_file(path, ec))
        return false;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec || size == 0)
        return false;
    struct stat st
    {
    };
    if (::stat(lx::files::NativeFromName(absolute).constData(), &st) != 0)
        return false;
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(qint64(st.st_mtim.tv_sec) * 1000 +
                                                          st.st_mtim.tv_nsec / 1000000);
    TChosenFile_BaseRec rec;
    // Leaves the folder to be found by name; AddedAFile() fills in the index, adding the folder if
    // need be.
    rec.folder = -1;
    rec.zip_entry = 0;
    rec.last_write = lx::DateTimeToDays(when);
    rec.text_date = lx::DateTimeToJulianAddingConst(when);
    rec.size = std::int64_t(size);
    rec.words = -1;
    rec.format = 0;
    rec.name = namePart(absolute);
    return AddIfNotInAlready(rec, pathPart(absolute));
}

// Searches a folder and adds each file found without comparing it with the list, then removes
// duplicates in one pass if the search met a folder that was known before. The result is the net
// growth of the list after that pass.
int TSharedChosenFilesClass::AddedFolderContents(const QString &folder, bool readZips,
                                                 bool withSubfolders)
{
    const int before = fFiles.Count();
    const int foldersBefore = FolderCount();
    check_duplicates_needed = false;
    global_panic_state = 0;
    TFileAndDirIterator peruse;
    peruse.HeadDir = folder;
    peruse.SubFolders = withSubfolders;
    peruse.ReadZips = readZips;
    QString lastArchive;
    // Runs when the archive changes and once more after the search, since no further file follows
    // the last archive to reveal its end. Plain files carry an empty archive name and count
    // nothing.
    const auto archiveDone = [&] {
        if (!lastArchive.isEmpty()) {
            ++fExtraStats.zips_added;
            if (fOnZipRead)
                fOnZipRead();
        }
    };
    peruse.OnProcessingAFolder = [&](const QString &dir, int) {
        starting_a_folder = true;
        if (fOnFolder)
            fOnFolder(dir);
    };
    peruse.OnProcessingAFile = [&](const TFileAndDirSearchRec &found) {
        if (found.ZipArchive != lastArchive) {
            archiveDone();
            lastArchive = found.ZipArchive;
        }
        TChosenFile_BaseRec rec;
        rec.size = found.Size;
        rec.last_write = lx::DateTimeToDays(found.Time);
        rec.text_date = lx::DateTimeToJulianAddingConst(found.Time);
        rec.zip_entry = found.ZipIndex;
        rec.words = -1;
        rec.name = namePart(found.FullName);
        const QString dir = pathPart(found.FullName);
        const int known = GetFolderIndex(dir);
        // Folders entered during this search have indexes from foldersBefore on. With 3 folders
        // known at the start, a file in folder 1 may repeat an old one and asks for the check,
        // while one in folder 3 does not.
        if (known >= 0 && known < foldersBefore)
            check_duplicates_needed = true;
        tempfolderPos = known;
        AddedAFile(std::move(rec), dir);
    };
    if (peruse.IterateFindingFiles() > 0)
        peruse.ProcessAllFilesFound();
    archiveDone();
    lx::zip::CloseKeptArchive();
    if (check_duplicates_needed)
        CheckDuplicates();
    return fFiles.Count() - before;
}

// Copies the word count, details value, wanted state and format into the file's record; its name,
// size and dates stay. An index outside the list is ignored.
void TSharedChosenFilesClass::AdjustDetailsOf(int index, const TChosenFileDetailsFullRec &details)
{
    if (index < 0 || index >= fFiles.Count())
        return;
    TChosenFile_BaseRec &d = File(index).data;
    // Details with an archive entry move the file to a temporary subfolder of its folder. The
    // folder index is part of the lookup key, so the file index has to be renewed.
    if (details.base.zip_entry > 0) {
        const QString temp = cleanFolder(FolderName(d.folder)) + u'/' + lx::Res(u"_LXTemp");
        d.folder = GetFolderInfo(temp).index;
        filesChanged();
    }
    d.words = details.base.words;
    d.details_value = details.base.details_value;
    d.wanted = details.base.wanted;
    d.format = details.base.format;
}

// Keeps the first of files that agree in archive entry, folder, name, size and write time. Holders
// left behind are freed with the old list when the function ends.
void TSharedChosenFilesClass::CheckDuplicates()
{
    QSet<QString> seen;
    TChosenFilesList kept;
    kept.reserve(fFiles.size());
    for (auto &holder : fFiles) {
        const TChosenFile_BaseRec &d = holder->data;
        const QString key = fileKey(d.zip_entry, d.folder, d.name) + u'\x1' +
                            QString::number(d.size) + u'\x1' +
                            QString::number(d.last_write, 'g', 17);
        if (seen.contains(key)) {
            fExtraStats.total_bytes -= d.size;
            continue;
        }
        seen.insert(key);
        kept.push_back(std::move(holder));
    }
    fFiles.swap(kept);
    filesChanged();
    // Files added since the last sort stand at the end, so a list that had been sorted is put in
    // order again.
    if (Has_Sorted)
        DoASort();
}

// Uses a looser test than CheckDuplicates(): archive entry and write time do not count, so files
// with the same folder, name and size are taken as one. It also replaces the chosen first sort
// column by the size and sorts the list.
void TSharedChosenFilesClass::RemoveDuplicates()
{
    QSet<QString> seen;
    TChosenFilesList kept;
    kept.reserve(fFiles.size());
    for (auto &holder : fFiles) {
        const TChosenFile_BaseRec &d = holder->data;
        // The constant 0 stands where the archive entry would be, which makes entries with
        // different numbers equal.
        const QString key = fileKey(0, d.folder, d.name) + u'\x1' + QString::number(d.size);
        if (seen.contains(key))
            continue;
        seen.insert(key);
        kept.push_back(std::move(holder));
    }
    fFiles.swap(kept);
    filesChanged();
    CurrentSort[0] = chosen_tamanho;
    DoASort();
}

void TSharedChosenFilesClass::reportProgress(int done, int startCount, int &lastPercent) const
{
    if (!fOnFilesPercent || startCount <= 0)
        return;
    // The figure is passed on when it differs from the last one: of 300 files, the first gives 0
    // and the second 1. Callers start lastPercent at -1 so that a first 0 is reported too.
    const int percent = int(std::lround(double(done) * 100.0 / startCount));
    if (percent != lastPercent) {
        lastPercent = percent;
        fOnFilesPercent(percent);
    }
}

bool TSharedChosenFilesClass::zipFileExists(int index) const
{
    if (AvoidDodgyRoutine(QStringLiteral("ZipFileExists")))
        return false;
    const QString full = FullFilename(index);
    if (global_keeping_log)
        AddToLogFile(QStringLiteral("checking zip %1").arg(full));
    const QString archive = ZipArchiveNameOf(full);
    if (archive.isEmpty() || !lx::files::FileExists(archive))
        return false;
    // Skips the archive's name and the slash after it: "/a/b.zip/c/d.txt" with the archive
    // "/a/b.zip" leaves "c/d.txt".
    const QString member = full.mid(archive.size() + 1);
    lx::zip::ZipArchive z;
    if (!z.open(archive))
        return false;
    // Records count entries from 1, with 0 for a file outside an archive, while the archive counts
    // from 0.
    const qint64 entry = File(index).data.zip_entry - 1;
    // The name at the recorded position has to match, so a member that has moved to another
    // position in a rewritten archive counts as missing.
    return lx::zip::SanitisedEntryPath(z.entryName(entry)) == member;
}

// Drops the files that are no longer there and gives the number left. When global_panic_state
// stops the loop early, the files not yet looked at stay and are counted as well.
int TSharedChosenFilesClass::CheckFilesExist()
{
    global_panic_state = 0;
    const int startCount = fFiles.Count();
    int lastPercent = -1, done = 0;
    // The index moves on only past a file that exists; after a removal the next file has slid into
    // the same position.
    for (int i = 0; i < fFiles.Count() && global_panic_state == 0;) {
        m_yield();
        reportProgress(++done, startCount, lastPercent);
        // Then the figure against the files left, every file: the count shrinks as missing
        // files go, and this one reaches 100 at the last file.
        if (fOnFilesPercent)
            fOnFilesPercent(int(std::lround(double(i + 1) * 100.0 / fFiles.Count())));
        const bool exists =
            File(i).data.zip_entry > 0 ? zipFileExists(i) : lx::files::FileExists(FullFilename(i));
        if (exists)
            ++i;
        else
            Delete(i);
    }
    return fFiles.Count();
}

// Finds and stores the format of each file it can read, and tells through its arguments what kinds
// occur. A change of global_panic_state ends the loop, leaving the remaining formats and the
// answers as they are by then.
void TSharedChosenFilesClass::CheckForUnicode(bool &mixedFormats, bool &anyUtf8, bool &anyEightBit)
{
    using namespace lx::text;
    mixedFormats = anyUtf8 = anyEightBit = false;
    global_panic_state = 0;
    int lastPercent = -1;
    TLXFileFormat previous = 0;
    for (int i = 0; i < fFiles.Count() && global_panic_state == 0; ++i) {
        m_yield();
        reportProgress(i + 1, fFiles.Count(), lastPercent);
        TChosenFile_BaseRec &d = File(i).data;
        const QString full = FullFilename(i);
        TLXFileFormat format = detected::Unknown;
        if (d.zip_entry <= 0) {
            // A missing file keeps its stored format and has no influence on the answers.
            if (!lx::files::FileExists(full))
                continue;
            format = FileContentsFormat(full);
        } else {
            if (AvoidDodgyRoutine(QStringLiteral("CheckForUnicode")))
                continue;
            if (global_keeping_log)
                AddToLogFile(QStringLiteral("unzipping within %1").arg(full));
            // Only the first chunk is inflated: the format is judged on it.
            QByteArray start;
            if (!lx::zip::ExtractEntryStartOf(ZipArchiveNameOf(full), d.zip_entry - 1, start,
                                              kFirstChunkBytes + 1))
                continue;
            // One byte more than the chunk was asked for: getting it proves that the member goes
            // on. The extra byte is then cut off, and the detector is told that the text is
            // incomplete.
            const bool truncated = start.size() > kFirstChunkBytes;
            if (truncated)
                start.truncate(kFirstChunkBytes);
            format = FileBufferType(start, truncated);
        }
        d.format = format;
        // Comparing neighbours is enough to notice a mixture, as a list with two formats has a
        // place where they meet. Variants of UTF-16 count as the same format.
        if (i > 0 && format != previous && !VariantFlavoursOfUTF16(format, previous))
            mixedFormats = true;
        if (format == detected::Utf8)
            anyUtf8 = true;
        if (format == detected::EightBit)
            anyEightBit = true;
        previous = format;
    }
    lx::zip::CloseKeptArchive();
    if (fOnFilesPercent)
        fOnFilesPercent(100);
}

// Rewrites the files on disk whose stored format is 1 to 3 and gives the number converted, so the
// formats must have been determined before. A file whose conversion fails keeps its format and is
// not counted.
int TSharedChosenFilesClass::ConvertUTF8sToUnicode(int codePage)
{
    int converted = 0;
    for (int i = 0; i < fFiles.Count(); ++i) {
        TChosenFile_BaseRec &d = File(i).data;
        if (d.format < 1 || d.format > 3 || d.zip_entry > 0)
            continue; // never inside an archive
        m_yield();
        if (lx::text::ConvertTextFileToUnicode(FullFilename(i), d.format, codePage)) {
            d.format = lxformat::Unicode;
            ++converted;
        }
    }
    return converted;
}

void TSharedChosenFilesClass::CopyFrom(const TSharedChosenFilesClass &other)
{
    for (int i = 0; i < other.FileCount(); ++i) {
        TChosenFile_BaseRec rec = other.File(i).data;
        const QString folder = other.FolderName(rec.folder);
        // The index belongs to the other set's folder table and would point to a different folder
        // here, so the folder is passed by name and gets an index of its own.
        rec.folder = -1;
        AddedAFile(std::move(rec), folder);
    }
}

void TSharedChosenFilesClass::Delete(int index)
{
    if (index < 0 || index >= fFiles.Count())
        return;
    // Later files move up by one, which makes their indexed positions wrong. The folder table
    // stays as it is, so the folder indexes of the other records remain valid.
    fFiles.erase(fFiles.begin() + index);
    filesChanged();
}

// Gives a negative, zero or positive result for one sort level, turned round when that level
// descends.
int TSharedChosenFilesClass::compareAt(int level, const TChosenFile_BaseRec &a,
                                       const TChosenFile_BaseRec &b) const
{
    const auto cmp = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
    int c = 0;
    switch (CurrentSort[size_t(level)]) {
    case chosen_caminho:
        // Folders compare by index, that is by their order in the table and not by name.
        c = cmp(a.folder, b.folder);
        break;
    case chosen_nome_arquivo:
        c = a.name.compare(b.name, Qt::CaseInsensitive);
        break;
    case chosen_tamanho:
        c = cmp(a.size, b.size);
        break;
    case chosen_palavras:
        c = cmp(a.words, b.words);
        break;
    case chosen_tipo_de_arquivo:
        c = cmp(a.format, b.format);
        break;
    case chosen_data_textual:
        c = cmp(a.text_date, b.text_date);
        break;
    // DoASort() shuffles when this is the first level, so from there the comparison of the wanted
    // state serves it at the second level.
    case chosen_randomico:
    case chosen_whether_unwanted:
        c = cmp(a.wanted, b.wanted);
        break;
    }
    return SortsAscending[size_t(level)] ? c : -c;
}

// Sorts by the first two levels, or shuffles. The direction of the first level is kept as chosen,
// while the other two are set back to ascending.
void TSharedChosenFilesClass::DoASort()
{
    Sorting = true;
    SortsAscending[1] = SortsAscending[2] = true;
    SortsWanted = {true, true, false};
    if (fFiles.size() > 1) {
        Has_Sorted = true;
        if (CurrentSort[0] == chosen_randomico) {
            // The numbers must hold each position from 0 once, because the holders are moved out:
            // a repeated number would put an empty pointer into the list.
            const TShuffledNumbers order(fFiles.Count());
            TChosenFilesList shuffled;
            shuffled.reserve(fFiles.size());
            for (const std::int32_t n : order.Numbers())
                shuffled.push_back(std::move(fFiles[size_t(n)]));
            fFiles.swap(shuffled);
        } else {
            std::stable_sort(fFiles.begin(), fFiles.end(), [this](const auto &a, const auto &b) {
                const int c = compareAt(0, a->data, b->data);
                // The second level decides only between files equal at the first; files equal at
                // both keep their earlier order, as the sort is stable.
                return c != 0 ? c < 0 : compareAt(1, a->data, b->data) < 0;
            });
        }
        filesChanged();
    }
    Sorting = false;
}

// Gives the position of a file, or -1. The hash is rebuilt here and not at each change, so many
// removals in a row cost a single rebuild at the next lookup.
int TSharedChosenFilesClass::FileIndex(std::int32_t zipEntry, const QString &folder,
                                       const QString &name) const
{
    if (m_indexStale) {
        m_fileIndex.clear();
        // Walking back keeps the first of repeated keys.
        for (int i = fFiles.Count() - 1; i >= 0; --i) {
            const TChosenFile_BaseRec &d = File(i).data;
            m_fileIndex.insert(fileKey(d.zip_entry, d.folder, d.name), i);
        }
        m_indexStale = false;
    }
    // An unknown folder gives -1 as part of the key. Files added through AddedAFile() have an
    // index of 0 or more, so none of them matches.
    const int f = GetFolderIndex(cleanFolder(folder));
    return m_fileIndex.value(fileKey(zipEntry, f, name), -1);
}

int TSharedChosenFilesClass::GetFolderIndex(const QString &folder) const
{
    return m_folderIndex.value(cleanFolder(folder), -1);
}

// Finds a folder or appends it, telling the two apart by brand_new. New folders go at the end, so
// indexes already held by records stay right.
TChosenDirRec TSharedChosenFilesClass::GetFolderInfo(const QString &folder)
{
    const QString clean = cleanFolder(folder);
    TChosenDirRec r;
    r.index = GetFolderIndex(clean);
    if (r.index < 0) {
        r.brand_new = true;
        r.index = FolderCount();
        fFolders.append(clean);
        m_folderIndex.insert(clean, r.index);
    }
    return r;
}

void TSharedChosenFilesClass::rebuildFolderIndex()
{
    m_folderIndex.clear();
    // Walking backwards lets the lowest index overwrite the others: a name at 0 and at 2 is found
    // as 0.
    for (int i = FolderCount() - 1; i >= 0; --i)
        m_folderIndex.insert(fFolders.at(i), i);
}

QString TSharedChosenFilesClass::FolderName(int index) const
{
    return index >= 0 && index < FolderCount() ? fFolders.at(index) : QString();
}

QString TSharedChosenFilesClass::FullFilename(int index) const
{
    if (index < 0 || index >= fFiles.Count())
        return {};
    const TChosenFile_BaseRec &d = File(index).data;
    QString folder = FolderName(d.folder);
    // The root already ends in a slash, so a file there becomes "/x.txt" and not "//x.txt".
    if (!folder.endsWith(u'/'))
        folder += u'/';
    // "A full network name": on Linux the absolute path.
    return folder.startsWith(u'/') ? folder + d.name
                                   : QDir::cleanPath(QDir(folder).absolutePath()) + u'/' + d.name;
}

TChosenFileDetailsFullRec TSharedChosenFilesClass::GetFullFileDetails(int index) const
{
    TChosenFileDetailsFullRec r;
    // A bad index gives a blank record with folder, words and version at 0, and raises the error
    // event if one is set.
    if (index < 0 || index >= fFiles.Count()) {
        r.base = TChosenFile_BaseRec{};
        r.base.folder = 0;
        r.base.words = 0;
        r.base.version = 0;
        if (fErrorEvent)
            fErrorEvent();
        return r;
    }
    r.base = File(index).data;
    r.folder = FolderName(r.base.folder);
    return r;
}

std::vector<std::int64_t> TSharedChosenFilesClass::ComputedByteDivisions(int count) const
{
    // The leading colons are needed: without them the name would find this member and not the free
    // function with two arguments.
    return ::ComputedByteDivisions(fExtraStats.total_bytes, count);
}

void TSharedChosenFilesClass::StopCollecting()
{
    // Asks the loops of CheckFilesExist() and CheckForUnicode() to end before their next file.
    // Each of them sets the state back to 0 when it starts, so a request made earlier has no
    // effect on them.
    ++global_panic_state;
    MyYieldProcess();
}

QString TSharedChosenFilesClass::SuggestedFilename() const
{
    // A single file lends its name without the last extension, "a.b.txt" giving "a.b".
    if (fFiles.Count() == 1)
        return QFileInfo(File(0).data.name).completeBaseName();
    // The cut to 60 characters can fall just after a slash, so trailing slashes are removed after
    // it and not before.
    QString text = FolderNamesAsText(fFolders, 4).left(60);
    while (text.endsWith(u'/'))
        text.chop(1);
    return lx::FormatRes(u"_LXTheseFiles", {text});
}

// Extracts an archive member into the temporary folder and gives the name of the copy. On false,
// fileName is empty.
bool TSharedChosenFilesClass::TempFilewithZipOpened(int index, QString &fileName) const
{
    fileName.clear();
    if (index < 0 || index >= fFiles.Count() || File(index).data.zip_entry <= 0)
        return false;
    const QString archive = ZipArchiveNameOf(FullFilename(index));
    lx::zip::ZipArchive z;
    if (archive.isEmpty() || !z.open(archive))
        return false;
    const qint64 entry = File(index).data.zip_entry - 1;
    const QString relative = lx::zip::SanitisedEntryPath(z.entryName(entry));
    QByteArray bytes;
    if (relative.isEmpty() || !z.extract(entry, bytes))
        return false;
    const QString folder = GetTempZipFolder();
    if (folder.isEmpty())
        return false;
    const QFileInfo target(folder + u'/' + relative);
    // The member keeps its relative path, so its subfolders have to exist before the file can be
    // created.
    if (!QDir().mkpath(target.absolutePath()))
        return false;
    // A new file only: an existing one (or a link planted there) is never written through.
    for (int n = 0; n < 1000; ++n) {
        // The first try uses the plain name, later ones a number before the extension: "b.txt",
        // then "b (1).txt", up to 999.
        const QString candidate =
            n == 0 ? target.filePath()
                   : target.absolutePath() + u'/' + target.completeBaseName() +
                         QStringLiteral(" (%1)").arg(n) +
                         (target.suffix().isEmpty() ? QString() : u'.' + target.suffix());
        if (lx::files::FileExists(candidate) || lx::files::DirExists(candidate))
            continue;
        // The member can be extracted again, so the copy need not reach the disk first.
        if (!lx::WriteNewFileNoReplace(
                candidate, [&bytes](const lx::NewFileSink &sink) { return sink(bytes); }, nullptr,
                false)) {
            // Another file took the name meanwhile: try the next one.
            if (lx::files::FileExists(candidate))
                continue;
            return false;
        }
        fileName = candidate;
        return true;
    }
    return false;
}

// Writes the header, statistics, file count, then for each file its record, name and jumps, and
// last the folders and notes. ReadFromStream() depends on this order.
bool TSharedChosenFilesClass::SaveToStream(QIODevice &s) const
{
    if (!WriteCheckSignature(s, chosenTextsHeader(version)))
        return false;
    if (!ExtraStatsRecToStream(s, fExtraStats))
        return false;
    if (!lx::writeLE<std::int32_t>(s, fFiles.Count()))
        return false;
    for (const auto &holder : fFiles) {
        const QByteArray rec = ChosenRecordToBytes(holder->data);
        if (!lx::writeBytes(s, rec.constData(), rec.size()) ||
            !WriteAString(s, holder->data.name) || !WriteJumpList(s, holder->jumps))
            return false;
    }
    return WriteAString(s, linesText(fFolders)) && WriteAString(s, linesText(fNotes));
}

// Replaces the set by the one in the stream. Each failure empties the set again, so a caller never
// sees part of a list.
bool TSharedChosenFilesClass::ReadFromStream(QIODevice &s)
{
    ClearThem();
    const auto failed = [this] {
        ClearThem();
        return false;
    };
    TCheckSignature h{};
    if (!ReadCheckSignature(s, h))
        return failed();
    const TCheckSignature expected = chosenTextsHeader(h.height);
    // The lengths are compared before the bytes, so the comparison covers a mark of the same
    // length in both headers.
    if (h.signature != expected.signature || h.list_signature_len != expected.list_signature_len ||
        std::memcmp(h.list_signature, expected.list_signature, expected.list_signature_len) != 0)
        return failed();
    TFileInfoExtraStatsRec stats;
    if (!ExtraStatsRecFromStream(s, stats))
        return failed();
    std::int32_t n = 0;
    // Each file takes at least its record, an empty name and an empty jump list.
    if (!lx::readLE(s, n) || n < 0 ||
        qint64(n) * (lxchosen::RecordBytes + 8) > lx::bytesRemaining(s))
        return failed();
    fFiles.reserve(size_t(n));
    for (std::int32_t i = 0; i < n; ++i) {
        auto holder = std::make_unique<TChosenFileHolder>();
        if (!TChosenFileRecFromStream(s, holder->data) || !ReadAString(s, holder->data.name) ||
            !ReadJumpList(s, holder->jumps))
            return failed();
        // Goes past appendHolder(), since the byte total comes with the saved statistics and would
        // be counted twice.
        fFiles.push_back(std::move(holder));
    }
    QString folders, notes;
    // The statistics' version decides how the folders were stored, so it must have been read by
    // now; the notes have one form in all versions.
    if (!readText(s, stats.version == 0, folders) || !readText(s, false, notes))
        return failed();
    version = h.height;
    fExtraStats = stats;
    fFolders = linesOf(folders);
    fNotes = linesOf(notes);
    // ClearThem() left both hashes empty, and the folders and files were filled in without them,
    // so both have to be renewed before the next lookup.
    rebuildFolderIndex();
    filesChanged();
    return true;
}

double TSharedChosenFilesClass::ChosenFileDateTime(int index) const
{
    // An index outside the list gives 0 and does not raise the error event, unlike
    // GetFullFileDetails().
    return index >= 0 && index < fFiles.Count() ? File(index).data.text_date : 0;
}

TLXFileFormat TSharedChosenFilesClass::FileFormat(int index) const
{
    return index >= 0 && index < fFiles.Count() ? File(index).data.format : 0;
}

void TSharedChosenFilesClass::SetFileFormat(int index, TLXFileFormat format)
{
    // The format is not part of the lookup key, so the file index stays valid.
    if (index >= 0 && index < fFiles.Count())
        File(index).data.format = format;
}
