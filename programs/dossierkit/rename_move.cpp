/*
 * Works out new paths for found files and renames, moves or copies them there. RenameFilesFound
 * goes through files its walker has already collected, gets each target from BuildNewFileName
 * (which leaves date parts to ReformatNameDate) and raises one running number while targets clash.
 * MoveFiles starts the walker's search itself, chooses by template or mask what happens to each
 * file and passes it to copyOrMove, which handles plain files and zip members differently. A file
 * that fails does not stop either run: a rename adds a line to the result, a move is just not
 * counted.
 */
#include "programs/dossierkit/rename_move.h"

#include "platform/files/file_and_dir_iterator.h"
#include "platform/files/file_dates.h"
#include "platform/files/file_masks.h"
#include "platform/files/file_moving.h"
#include "platform/resources/resources.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/system/globals.h"
#include "platform/system/native_names.h"
#include "platform/zip/zip_archive.h"
#include "programs/dossierkit/text_reading.h"
#include "runtime/user_dates.h"

#include <QDate>
#include <QDir>
#include <QFile>

#include <filesystem>

namespace dossierkit {

namespace {

// Limit for raising the number on a clash. A run started at or above it still tries its first
// name, but gets no second try.
constexpr std::int64_t kHighestNumber = 50000;

// The extension of a name (with its dot), or empty.
QString extensionOf(const QString &name)
{
    // A dot at position 0 does not count, so ".profile" has no extension, while "a.tar.gz" gives
    // ".gz".
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 ? name.mid(dot) : QString();
}

// Cuts at the same dot as extensionOf, so the two results joined always give the name back; keep
// both tests alike.
QString withoutExtension(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 ? name.left(dot) : name;
}

struct MaskParts
{
    QString fixedStart;
    int width = 1;
    QString extension;
};

// Splits at the first run of "#": "img###.jpg" gives the start "img", width 3 and extension
// ".jpg".
MaskParts maskParts(const QString &mask)
{
    MaskParts parts;
    const qsizetype hash = mask.indexOf(u'#');
    qsizetype end = 0;
    if (hash >= 0) {
        parts.fixedStart = mask.left(hash);
        end = hash;
        while (end < mask.size() && mask[end] == u'#')
            ++end;
        parts.width = int(end - hash);
    }
    const qsizetype dot = mask.lastIndexOf(u'.');
    // Only a dot after the "#" run starts an extension; in "a.b##" the dot belongs to the fixed
    // start.
    if (dot >= end && dot >= 0)
        parts.extension = mask.mid(dot);
    return parts;
}

// Tests the name before its extension is added. An empty name fails too, which is how settings
// without mask and template end in no target.
bool isOnePlainName(const QString &name)
{
    return !name.isEmpty() && !name.contains(u'/') && !name.contains(QChar(0)) && name != u"." &&
           name != u"..";
}

} // namespace

// Clears date before the first return, so a caller that reuses its variable never sees the date of
// an earlier name.
QString ReformatNameDate(qsizetype position, const QString &name, const QString &oldFormat,
                         const QString &newFormat, TRenameDate &date)
{
    date = TRenameDate();
    if (position < 0 || position >= name.size())
        return name;
    // Near the end of the name this is shorter than oldFormat, so the replacement below uses the
    // part's own length. In "IMG_20240305" an 8-character format at position 4 takes "20240305".
    const QString part = name.mid(position, oldFormat.size());
    lx::UserDate parsed;
    if (!lx::ParseUserDate(part, oldFormat, parsed))
        return name;
    date = {parsed.year, parsed.month, parsed.day, parsed.hour, parsed.minute};
    const QDateTime when(QDate(parsed.year, parsed.month, parsed.day),
                         QTime(parsed.hour, parsed.minute));
    QString out = name;
    return out.replace(position, part.size(), lx::FormatDateTime(newFormat, when));
}

// Joins the mask's number and the characters kept by the template, in that order, then adds folder
// and extension. When moving by date it also creates the target folder, so even a call that only
// tries out a name can leave a new folder on disk.
QString BuildNewFileName(const TRenameSettings &settings, const QString &fileFolder,
                         const QString &ownExtension, const QString &oldName, std::int64_t number,
                         TRenameDate &date)
{
    date = TRenameDate();
    QString name;
    QString folder = fileFolder;
    QString extension;
    if (!settings.mask.isEmpty()) {
        const MaskParts parts = maskParts(settings.mask);
        // The width is a minimum: with width 3, number 7 becomes "007" and 1234 stays "1234".
        name =
            parts.fixedStart + QStringLiteral("%1").arg(number, parts.width, 10, QLatin1Char('0'));
        extension = parts.extension;
    }
    if (!settings.templ.isEmpty()) {
        const QString templExtension = extensionOf(settings.templ);
        const QString body = withoutExtension(settings.templ);
        if (extension.isEmpty())
            extension = templExtension;
        // Stays -1 when no "^" is reached, which ReformatNameDate answers with the unchanged name.
        qsizetype datePosition = -1;
        const qsizetype n = std::min(body.size(), oldName.size());
        // Template and old name are compared position by position: "~" drops the old character,
        // anything else keeps it, and the first "^" marks where the date starts in the new name.
        // With "~~~~^^^^^^^^", "IMG_20240305" becomes "20240305" with the date at 0, or at 3 after
        // a mask number "007". Old characters beyond the template's length are dropped.
        for (qsizetype i = 0; i < n; ++i) {
            if (body[i] == u'~')
                continue;
            if (body[i] == u'^' && datePosition < 0)
                datePosition = name.size();
            name += oldName[i];
        }
        // The date is only tried when there are as many "^" as characters in the old format, since
        // that length decides how much of the name is read.
        if (body.count(u'^') == settings.oldDateFormat.size())
            name = ReformatNameDate(datePosition, name, settings.oldDateFormat,
                                    settings.newDateFormat, date);
    }
    // A typed date format can bring a "/"; the result must stay one name in its folder.
    if (!isOnePlainName(name)) {
        // No name means no date either, so the date parsed above is taken back.
        date = TRenameDate();
        return {};
    }
    // A year above 0 shows that a date was parsed. March 2024 gives the sub-folders "2024/03"
    // under headDir.
    if (date.year > 0 && settings.moveByDate) {
        folder = lx::files::WithoutTrailingSlash(settings.headDir) +
                 QStringLiteral("/%1/%2")
                     .arg(date.year, 4, 10, QLatin1Char('0'))
                     .arg(date.month, 2, 10, QLatin1Char('0'));
        std::error_code ec;
        std::filesystem::create_directories(lx::files::PathFromName(folder), ec);
    }
    return lx::files::WithoutTrailingSlash(folder) + u'/' + name +
           (ownExtension.isEmpty() ? extension : ownExtension);
}

// The number is not raised after a success; the next file in the same folder finds that name taken
// and moves on by one. It is never set back between folders, so a later folder starts from the
// number reached so far.
QStringList RenameFilesFound(const TFileAndDirIterator &walker, const TRenameSettings &settings,
                             std::int64_t startNumber, const std::function<void(int)> &progress)
{
    QStringList lines;
    std::int64_t number = startNumber;
    // At least 1, so the share below never divides by zero.
    const int total = std::max(1, walker.FilesFound());
    int done = 0;
    ThrottledYield yield;
    for (int f = 0; f < walker.FolderfulCount(); ++f) {
        const TFolderful *folder = walker.fGetOneFolderful(f);
        for (int i = 0; i < folder->fGetTotalFiles(); ++i) {
            ++done;
            if (progress)
                progress(int(qint64(done) * 100 / total));
            yield();
            const QString full = folder->fGetAFullname(i);
            // A file that has gone since the search is passed over without a line in the result.
            if (!lx::files::FileExists(full))
                continue;
            const qsizetype slash = full.lastIndexOf(u'/');
            const QString fileName = full.mid(slash + 1);
            const QString own = extensionOf(fileName);
            const QString base = withoutExtension(fileName);
            TRenameDate date;
            QString target = BuildNewFileName(settings, full.left(slash), own, base, number, date);
            // Ends with a free target or an empty one, and empty means the file keeps its name.
            while (!target.isEmpty() && QFileInfo::exists(target)) {
                if (number >= kHighestNumber) {
                    target.clear();
                    break;
                }
                TRenameDate nextDate;
                const QString next =
                    BuildNewFileName(settings, full.left(slash), own, base, number + 1, nextDate);
                // A name that does not change with the number cannot solve the clash.
                if (next == target) {
                    target.clear();
                    break;
                }
                ++number;
                // Number, target and date change together, so the date set on the file below
                // belongs to the name really used.
                target = next;
                date = nextDate;
            }
            const bool moved = !target.isEmpty() && lx::MoveFileNoReplace(full, target);
            // Files dated before 1970 still go into their year folder, but no file date is set for
            // them.
            if (moved && settings.moveByDate && date.year >= 1970)
                (void)lx::SetFileDate(target, date.day, date.month, date.year);
            if (!moved)
                lines.append(lx::FormatRes(u"_LXSNotRenamed", {lx::files::DisplayName(full)}));
        }
    }
    lines.append(lx::Res(u"_LXFinished"));
    return lines;
}

QString SubFolderNameFromTemplate(const QString &templ, const QString &fileName)
{
    const qsizetype star = templ.indexOf(u'*');
    const QString pattern = star >= 0 ? templ.left(star) : templ;
    const QString base = withoutExtension(fileName.mid(fileName.lastIndexOf(u'/') + 1));
    QString out;
    for (qsizetype i = 0; i < pattern.size() && i < base.size(); ++i)
        if (pattern[i] != u'?')
            out += base[i];
    return out;
}

void TAcceptableTemplateStringlist::Add(const QString &line)
{
    // Trimming also removes the CR that splitting at LF leaves on lines ending in CR LF.
    QString s = line.trimmed();
    if (s.isEmpty() || s.startsWith(u';') || s.startsWith(QStringLiteral("//")))
        return;
    const qsizetype comment = s.indexOf(QStringLiteral("//"));
    if (comment >= 0)
        s = s.left(comment).trimmed();
    if (!s.isEmpty())
        append(s);
}

bool TAcceptableTemplateStringlist::LoadFromFile(const QString &fileName)
{
    QByteArray bytes;
    if (!lx::files::ReadFileBytes(fileName, bytes, kMaxTextFileBytes))
        return false;
    // Cleared only once the file has been read, so a failed read keeps the old entries.
    clear();
    const QString text = DecodeTextBytes(bytes, GetSystemAnsiCodePage());
    for (const QString &line : text.split(u'\n'))
        Add(line);
    return true;
}

namespace {

bool copyOrMove(const TFileAndDirSearchRec &file, const QString &subFolder,
                const TMoveSettings &settings)
{
    // ZipIndex counts members from 1, with 0 or less for a plain file; extract below counts from
    // 0, hence the minus 1.
    if (file.ZipIndex <= 0)
        return lx::CopyOrMoveKeepingStructure(file.FullName, subFolder, settings.source,
                                              settings.destination, settings.copy);
    // A zip member can be copied out, never moved.
    if (!settings.copy)
        return false;
    const QString target =
        lx::StructureKeepingTarget(file.FullName, subFolder, settings.source, settings.destination);
    QByteArray bytes;
    lx::zip::ZipArchive zip;
    // The target is tested first, so the archive is not opened for a file that has nowhere to go.
    if (target.isEmpty() || !zip.open(file.ZipArchive) || !zip.extract(file.ZipIndex - 1, bytes))
        return false;
    std::error_code ec;
    std::filesystem::create_directories(lx::files::PathFromName(target).parent_path(), ec);
    return !ec && lx::WriteNewFileNoReplace(target, bytes);
}

} // namespace

// Resets the walker and sets its folder and mask, so whatever it held before the call is lost.
int MoveFiles(TFileAndDirIterator &walker, const TMoveSettings &settings,
              const std::function<void(const QString &folder, int done)> &folderful,
              const std::function<void(int)> &progress)
{
    walker.Clear();
    walker.HeadDir = settings.source;
    walker.FileMask = QStringLiteral("*.*");
    walker.SubFolders = true;
    walker.IterateFindingFiles();
    const lx::files::FileMaskList patternMask(settings.pattern);
    // The masks are built once here rather than again for every file.
    std::vector<lx::files::FileMaskList> specMasks;
    for (const QString &spec : settings.specs)
        specMasks.emplace_back(spec);
    const int total = std::max(1, walker.FilesFound());
    int done = 0;
    int count = 0;
    ThrottledYield yield;
    for (int f = 0; f < walker.FolderfulCount() && global_panic_state == 0; ++f) {
        const TFolderful *folder = walker.fGetOneFolderful(f);
        if (folderful)
            folderful(folder->fGetDirName(), -1);
        for (int i = 0; i < folder->fGetTotalFiles(); ++i) {
            ++done;
            if (progress)
                progress(int(qint64(done) * 100 / total));
            yield();
            const TFileAndDirSearchRec file = folder->SearchRec(i);
            const QString shortName = file.Name.mid(file.Name.lastIndexOf(u'/') + 1);
            bool ok = false;
            // Exactly one way applies to the whole run: the template, else the specs, else the
            // pattern as a mask. Only the template gives a sub-folder name, and a file for which
            // that name is empty is left alone.
            if (settings.firstUse) {
                const QString sub = SubFolderNameFromTemplate(settings.pattern, shortName);
                ok = !sub.isEmpty() && copyOrMove(file, sub, settings);
            } else if (!specMasks.empty()) {
                for (const lx::files::FileMaskList &spec : specMasks)
                    if (spec.matches(shortName)) {
                        ok = copyOrMove(file, QString(), settings);
                        // The first match settles the file, even if the copy fails, so no file is
                        // handled or counted twice.
                        break;
                    }
            } else if (patternMask.matches(shortName)) {
                ok = copyOrMove(file, QString(), settings);
            }
            if (ok)
                ++count;
        }
        // Second call for the folder, with an empty name and the count of the whole run so far;
        // the first call had the name and -1.
        if (folderful)
            folderful(QString(), count);
    }
    return count;
}

} // namespace dossierkit
