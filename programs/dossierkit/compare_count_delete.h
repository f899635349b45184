#pragma once

// The texts and checks of the "Compare 2 Files" and "Count and/or Delete" pages. The comparing
// is TFileComparer's, the listing and deleting the runtime's (platform/runtime/
// matching_files.h); the page keeps the controls, the cursor and the message boxes.

#include "platform/runtime/matching_files.h"

#include <QString>

class TFileComparer;

namespace dossierkit {

// The result label of a comparison: the matching share, and a line that line ends were
// ignored when they were.
QString CompareResultLabel(const TFileComparer &comparer);

// The question before "Delete now": what is deleted, and where.
QString DeleteQuestionText(const QString &specifications, const QString &root, bool subFolders);

// The report after "Delete now": the number deleted, then the files that could not be deleted
// (at most 20 named, then how many more).
QString DeletedReport(const lx::DeletedFiles &result);

// Whether file `keep` still is a perfect duplicate of `remove` (so that deleting `remove`
// leaves one copy): both exist, are different files and have equal contents.
bool StillDuplicates(const QString &keep, const QString &remove);

} // namespace dossierkit
