/*
 * Runs a tag check over the files of a folder tree and turns what it finds into report lines.
 * FindMismatches gives the walker a handler; the handler reads each file and runs a checker on its
 * text, and the checker reports back through WriteFinding. The fields must hold their values
 * before the run, as a new checker is built from them for each file.
 */
#include "programs/dossierkit/tag_mismatch_run.h"

#include "platform/files/file_and_dir_iterator.h"
#include "platform/resources/resources.h"
#include "platform/system/native_names.h"
#include "programs/dossierkit/text_reading.h"
#include "runtime/text/markup.h"

#include <QSaveFile>

namespace dossierkit {

int TagMismatchRun::FindMismatches(TFileAndDirIterator &walker, const QString &folder,
                                   const QString &fileMask)
{
    tag_mismatches.clear();
    walker.Clear();
    walker.FileMask = fileMask;
    walker.HeadDir = folder;
    walker.SubFolders = true;
    // The handler keeps the address of this object and stays set on the walker after the return,
    // so the object must outlive further processing by that walker.
    walker.OnProcessingAFile = [this](const TFileAndDirSearchRec &f) {
        FileAndDirIteratorTagsProcessingAFile(f);
    };
    const int found = walker.IterateFindingFiles();
    if (found > 0)
        walker.ProcessAllFilesFound();
    return found;
}

void TagMismatchRun::FileAndDirIteratorTagsProcessingAFile(const TFileAndDirSearchRec &file)
{
    // Set before the read, because both the failure line and WriteFinding take the file's name
    // from here.
    current_Filename = file.FullName;
    QString text;
    if (!ReadTextWithCRLF(file, text, fallback_code_page)) {
        tag_mismatches.append(
            lx::FormatRes(u"_LXFailedToReadX", {lx::files::DisplayName(current_Filename)}));
        return;
    }
    TTagChecker checker(comment_tag, tag_allowed_span,
                        [this](const T2StringsAnd2IntegersRec &f) { return WriteFinding(f); });
    if (check_uppercase_tags)
        checker.CheckUppercaseTags(text);
    checker.CheckWholeText(text, tag_mismatch_on, tag_mismatch_off);
}

QString FindingText(const T2StringsAnd2IntegersRec &finding)
{
    using lx::markup::flattenedControls;
    switch (finding.code) {
    case 100:
        return QStringLiteral("*** too long: ") + flattenedControls(finding.first) +
               QStringLiteral(" ***");
    case 200:
        return QStringLiteral("*** unmatched tag(s): ") + flattenedControls(finding.first) +
               QStringLiteral(" (context ") + flattenedControls(finding.second) +
               QStringLiteral(") from about ") + QString::number(finding.percent) +
               QStringLiteral("% ***");
    case 300:
        return QStringLiteral("*** different counts of ") + flattenedControls(finding.first) +
               QStringLiteral(" and ") + flattenedControls(finding.second) + QStringLiteral(" ***");
    // An unknown code gives no text, so WriteFinding then adds a line with just the tab.
    default:
        return {};
    }
}

bool TagMismatchRun::WriteFinding(const T2StringsAnd2IntegersRec &finding)
{
    // A finding takes two entries of the list and an unreadable file takes one, so the list's size
    // is not the number of findings.
    tag_mismatches.append(lx::files::DisplayName(current_Filename));
    tag_mismatches.append(u'\t' + FindingText(finding));
    return false;
}

} // namespace dossierkit
