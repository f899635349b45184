#pragma once

// The work of the Tags page's "Find mismatches" once its inputs have passed the page's checks:
// walk the folder, check every text, gather the report lines. The page keeps the controls,
// the cursor, the status bar and the editor.

#include "programs/dossierkit/tag_checker.h"

#include <QString>
#include <QStringList>

class TFileAndDirIterator;
struct TFileAndDirSearchRec;

namespace dossierkit {

class TagMismatchRun
{
public:
    // The page's values for one run (already trimmed where the page trims them).
    QString comment_tag;
    bool check_uppercase_tags = false;
    int tag_allowed_span = 2;
    QString tag_mismatch_on;
    QString tag_mismatch_off;
    // Code page of texts that have no byte-order mark and are not UTF-8.
    int fallback_code_page = 1252;

    // The report lines of the last run, and the file in hand.
    QStringList tag_mismatches;
    QString current_Filename;

    // Empties the report, sets the walker to the folder and mask with sub-folders on, collects
    // the files and checks each. The caller binds the walker's progress event and clears the
    // global panic state before (a Stop ends the run). Returns the number of files found.
    int FindMismatches(TFileAndDirIterator &walker, const QString &folder, const QString &fileMask);

    // The per-file step: reads the text (a report line when it cannot) and checks it.
    void FileAndDirIteratorTagsProcessingAFile(const TFileAndDirSearchRec &file);

    // The report writer, the checker's problem reporter: the file's name as a line, then a tab
    // and the finding's text. Returns false (the search goes on).
    bool WriteFinding(const T2StringsAnd2IntegersRec &finding);
};

// The text of a finding: code 100 "*** too long: %s ***", 200 "*** unmatched tag(s): %s
// (context %s) from about %d%% ***", 300 "*** different counts of %s and %s ***". Line breaks
// and other control characters in the strings become blanks, so a finding stays one line.
QString FindingText(const T2StringsAnd2IntegersRec &finding);

} // namespace dossierkit
