/*
 * Builds the message texts of two pages from resource strings and checks a pair of files again
 * before one is deleted. DeletedReport passes its failures to NamedFileLines, which keeps a long
 * list short enough for a message. StillDuplicates makes a comparison of its own, so its answer
 * reflects the files as they are at the call.
 */
#include "programs/dossierkit/compare_count_delete.h"

#include "platform/files/file_comparer.h"
#include "platform/resources/resources.h"
#include "platform/system/native_names.h"

namespace dossierkit {

QString CompareResultLabel(const TFileComparer &comparer)
{
    QString text = lx::FormatRes(u"_LXFirstXPercentMatch", {comparer.PercentMatching()});
    if (comparer.LineEndsIgnored())
        text += u'\r' + lx::Res(u"_LXCRLFSWereIgnored");
    return text;
}

QString DeleteQuestionText(const QString &specifications, const QString &root, bool subFolders)
{
    QString where = lx::FormatRes(u"_LXInX", {root});
    if (subFolders)
        where += lx::Res(u"_LXAndAllSubFolders");
    return lx::FormatRes(u"_LXDeleteS", {lx::FormatRes(u"_LXXTextFiles", {specifications})}) +
           u' ' + where;
}

QString DeletedReport(const lx::DeletedFiles &result)
{
    QString text = lx::FormatRes(u"_LXNmanyDeleted", {double(result.deleted)});
    if (result.failed.isEmpty())
        return text;
    return text + u'\n' + QStringLiteral("Not deleted (%1):").arg(result.failed.size()) +
           NamedFileLines(result.failed);
}

QString NamedFileLines(const QStringList &names)
{
    constexpr qsizetype kNamed = 20;
    QString text;
    // With 23 names this gives 20 lines, and the line after them reads "… and 3 more".
    for (qsizetype i = 0; i < names.size() && i < kNamed; ++i)
        text += u'\n' + lx::files::DisplayName(names[i]);
    if (names.size() > kNamed)
        text += u'\n' + QStringLiteral("… and %1 more").arg(names.size() - kNamed);
    return text;
}

bool StillDuplicates(const QString &keep, const QString &remove)
{
    TFileComparer again;
    again.FileName1 = keep;
    again.FileName2 = remove;
    // Compare() has to run first, since the other three answers describe the comparison it made.
    return again.Compare() && !again.SameFile() && again.SameSize() && again.SameContents();
}

} // namespace dossierkit
