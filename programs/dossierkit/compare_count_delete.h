#pragma once

// The texts and checks of the "Compare 2 Files" and "Count and/or Delete" pages, and the list
// of file names that every page's report uses. The comparing
// is TFileComparer's, the listing and deleting the runtime's (platform/runtime/
// matching_files.h); the page keeps the controls, the cursor and the message boxes.

#include "platform/files/matching_files.h"

#include <QString>

class TFileComparer;

namespace dossierkit {

// The result label of a comparison: the matching share, and a line that line ends were
// ignored when they were.
QString CompareResultLabel(const TFileComparer &comparer);

// The question before "Delete now": what is deleted, and where.
QString DeleteQuestionText(const QString &specifications, const QString &root, bool subFolders);

// The report after "Delete now": the number deleted, then the files that could not be deleted
// (named as NamedFileLines names them).
QString DeletedReport(const lx::DeletedFiles &result);

// File names for a page's report, each on a line of its own (a line break before each), as the
// user reads them (lx::files::DisplayName): at most 20, then a line with how many more.
QString NamedFileLines(const QStringList &names);

// Whether file `keep` still is a perfect duplicate of `remove` (so that deleting `remove`
// leaves one copy): both exist, are different files and have equal contents.
bool StillDuplicates(const QString &keep, const QString &remove);

} // namespace dossierkit
