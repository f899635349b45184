// The file filter: one file is looked at and, when it holds one of the strings, deleted,
// copied or moved; files without them may go to a folder of their own.

#include "platform/system/globals.h"
#include "platform/system/logging.h"
#include "platform/system/native_names.h"
#include "platform/system/safe_save.h"
#include "programs/recaster/converter_routines.h"
#include "programs/recaster/file_conversion.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <limits>
#include <system_error>

namespace {

// A folder that already ends in a slash comes back as it is, so "out" and "out/" both give "out/".
QString withSlash(const QString &folder)
{
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

bool makeFolder(const QString &folder)
{
    std::error_code ec;
    const std::filesystem::path p = lx::files::PathFromName(folder);
    // The answer of create_directories is ignored because it is false for a folder that already
    // exists. The is_directory test decides instead: an existing folder succeeds, and a plain file
    // of that name fails.
    std::filesystem::create_directories(p, ec);
    return std::filesystem::is_directory(p, ec);
}

// Whether two names are the same file on disk (links resolved).
bool sameFile(const QString &a, const QString &b)
{
    std::error_code ec;
    // A destination that does not exist yet cannot be equivalent to the source, and an error in
    // the comparison counts as "not the same".
    const bool same =
        std::filesystem::equivalent(lx::files::PathFromName(a), lx::files::PathFromName(b), ec);
    return !ec && same;
}

bool deleteFile(const QString &name, QString *reason)
{
    std::error_code ec;
    // remove can answer false without an error, when there was nothing of that name. That case
    // still needs a reason, hence the fixed text "not deleted".
    if (std::filesystem::remove(lx::files::PathFromName(name), ec) && !ec)
        return true;
    *reason = ec ? QString::fromLocal8Bit(ec.message()) : QStringLiteral("not deleted");
    return false;
}

// Copies the bytes of source to dest as one atomic write.
bool copyFile(const QString &source, const QString &dest, QString *reason)
{
    QByteArray bytes;
    if (!lx::files::ReadFileBytes(source, bytes, std::numeric_limits<qint64>::max())) {
        *reason = QStringLiteral("cannot be read");
        return false;
    }
    return lx::SaveFileAtomically(dest, {QByteArrayView(bytes)}, reason);
}

// The part of text the test looks in; false when a marker is missing.
bool regionOf(const QString &text, TFileFilterPlaceType place, const QString &before,
              const QString &between1, const QString &between2, QStringView *region)
{
    switch (place) {
    case TFFP_anywhere:
        *region = QStringView(text);
        return true;
    case TFFP_before: {
        // indexOf finds an empty string at 0, so an empty marker is turned into "missing" here
        // rather than into an empty region.
        const qsizetype at = before.isEmpty() ? -1 : text.indexOf(before);
        if (at < 0)
            return false;
        *region = QStringView(text).left(at);
        return true;
    }
    case TFFP_between: {
        if (between1.isEmpty() || between2.isEmpty())
            return false;
        // Only the first opening marker and the first closing marker after it count. With "<t>"
        // and "</t>" in "a<t>cat</t>b", open is 1, from is 4 and close is 7, which leaves "cat".
        // Searching from the end of the opening marker lets both markers be the same string.
        const qsizetype open = text.indexOf(between1);
        if (open < 0)
            return false;
        const qsizetype from = open + between1.size();
        const qsizetype close = text.indexOf(between2, from);
        if (close < 0)
            return false;
        *region = QStringView(text).mid(from, close - from);
        return true;
    }
    }
    return false;
}

} // namespace

// Answers true when the file was deleted, copied or moved, or when a string was found and there
// was nothing to do. False alone does not mean failure: FilterFailed tells a folder, delete, copy
// or move that failed from a file that was merely passed over. Files that cannot be loaded are
// logged but leave FilterFailed false.
bool TTextConverter::FilteredAFile(const QString &fullname, const QString &alternate_dir_,
                                   const QStringList &search_strings, const QString &text_string,
                                   const QString &before_string, const QString &between1_string,
                                   const QString &between2_string, TFileFilterType action_wanted,
                                   TFileFilterPlaceType place, bool HandleMissing,
                                   const QString &PutMissingTo, bool BuildASubDir,
                                   bool try_all_search_strings, bool addTXT, bool filterintoUnicode)
{
    FilterFailed = false;
    std::error_code ec;
    const std::filesystem::path sourcePath = lx::files::PathFromName(fullname);
    if (!std::filesystem::is_regular_file(sourcePath, ec))
        return false;
    MyYieldProcess();

    QString matched = text_string;
    bool found = false;
    try {
        plain.Clear();
        plain.SetEightBitCodePage(SystemCodePage);
        QString reason;
        QByteArray bytes;
        if (!lx::files::ReadFileBytes(fullname, bytes, lx::PlainTextFile::kMaxFileBytes)) {
            logLine(QStringLiteral("FAILED %1: cannot be read (or over 256 MiB)").arg(fullname));
            return false;
        }
        if (!plain.LoadFromBytes(bytes, &reason)) {
            logLine(QStringLiteral("FAILED %1: %2").arg(fullname, reason));
            return false;
        }
        const QString &text = plain.Text();
        // An empty text leaves before the search, so it never counts as missing and is not put in
        // the folder for files without the strings.
        if (text.isEmpty())
            return false;
        // Without "try all" the typed text is the string looked for, whatever the list holds.
        QStringView region;
        // The region is a view into the text held by plain, so that text must stay unchanged until
        // the search is over. A missing marker leaves found false, just as a missing string does.
        if (regionOf(text, place, before_string, between1_string, between2_string, &region)) {
            if (try_all_search_strings) {
                // The order of the list matters: the first string found ends the search and later
                // names the subfolder. Empty entries are skipped because every text contains them.
                for (const QString &s : search_strings) {
                    if (!s.isEmpty() && region.contains(s)) {
                        matched = s;
                        found = true;
                        break;
                    }
                }
            } else {
                found = !matched.isEmpty() && region.contains(matched);
            }
        }
    } catch (...) {
        return false;
    }

    const bool missing = !found;
    if (missing) {
        if (!HandleMissing)
            return false;
        if (!makeFolder(PutMissingTo)) {
            logLine(
                QStringLiteral("FAILED %1: cannot make the folder %2").arg(fullname, PutMissingTo));
            FilterFailed = true;
            return false;
        }
        matched.clear();
    }

    // Subdir is a member, so the name left by the previous file has to go first.
    Subdir.clear();
    if (BuildASubDir && !missing) {
        QString name = matched;
        name.replace(u':', u' ');
        name = CleanedUpFilename(name);
        // When nothing usable is left of the matched string, the file goes straight into
        // alternate_dir_.
        if (!name.isEmpty()) {
            Subdir = name + u'/';
            if (!makeFolder(withSlash(alternate_dir_) + Subdir)) {
                logLine(QStringLiteral("FAILED %1: cannot make the folder %2")
                            .arg(fullname, withSlash(alternate_dir_) + Subdir));
                FilterFailed = true;
                return false;
            }
        }
    }

    const QString filePart = QFileInfo(fullname).fileName();
    QString dest = missing ? withSlash(PutMissingTo) + filePart
                           : withSlash(alternate_dir_) + Subdir + filePart;
    if (addTXT) {
        // A dot in first place does not count as an extension: "README" and ".notes" both gain
        // ".txt", while "a.doc" keeps its name.
        const qsizetype dot = filePart.lastIndexOf(u'.');
        if (dot <= 0)
            dest += QStringLiteral(".txt");
    }

    QString reason;
    switch (action_wanted) {
    case TFno_filtering:
        return found;
    case TFdelete:
        // Files without the string are copied to their folder and kept, never deleted.
        if (missing)
            break;
        if (!deleteFile(fullname, &reason)) {
            logLine(QStringLiteral("FAILED %1: %2").arg(fullname, reason));
            FilterFailed = true;
            return false;
        }
        return true;
    case TFCopy:
    case TFMove:
        break;
    }

    // Copy (or move) to dest.
    if (sameFile(fullname, dest) ||
        QFileInfo(dest).absoluteFilePath() == QFileInfo(fullname).absoluteFilePath())
        return found;
    // Sources from different folders can share a file name: with "/x/a.txt" and "/y/a.txt" both
    // bound for "/out/a.txt", the second is refused instead of replacing the first.
    const QString destKey = QFileInfo(dest).absoluteFilePath();
    if (FilterDestinationsFilled.contains(destKey)) {
        logLine(
            QStringLiteral("FAILED %1: %2 was already written in this run").arg(fullname, dest));
        FilterFailed = true;
        return false;
    }
    // Files without the strings follow the same action, so a move takes them out of their folder
    // too. Under TFdelete this is false, and they are copied.
    const bool moving = action_wanted == TFMove;
    bool done = false;
    if (moving) {
        // Within one file system a rename; across file systems a copy, then a delete.
        std::filesystem::rename(sourcePath, lx::files::PathFromName(dest), ec);
        done = !ec;
    }
    if (!done) {
        if (!copyFile(fullname, dest, &reason)) {
            logLine(QStringLiteral("FAILED %1: %2").arg(fullname, reason));
            FilterFailed = true;
            return false;
        }
        // The source is deleted only once the copy has been written, so a failed copy leaves it in
        // place.
        if (moving && !deleteFile(fullname, &reason)) {
            logLine(QStringLiteral("FAILED %1: copied to %2, but the source was not deleted: %3")
                        .arg(fullname, dest, reason));
            // The copy stands although the move failed, so its name is taken for the rest of the
            // run.
            FilterDestinationsFilled.insert(QFileInfo(dest).absoluteFilePath());
            FilterFailed = true;
            return false;
        }
    }
    // Recorded only after success: a copy that failed leaves the name free for a later file.
    FilterDestinationsFilled.insert(destKey);
    if (filterintoUnicode)
        SaveInUnicode = true;
    return true;
}
