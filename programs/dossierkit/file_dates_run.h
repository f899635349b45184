#pragma once

// The work of the Dates page once its inputs have passed the page's checks. "Make list using
// Mask" reads a date out of each file name and sets the file's date to it; "Show file Dates &&
// Times" counts the files per hour of their modification time (UTC, as stored) and lists the
// gaps of more than four days. The page keeps the controls, the cursor and the editor.

#include <QMap>
#include <QString>
#include <QStringList>

#include <cstdint>

class TFileAndDirIterator;
struct TFileAndDirSearchRec;

namespace dossierkit {

// A date read from a file name. Year -4001 means no date; month and day -1 mean not found.
struct TFoundDate
{
    std::int32_t year = -4001;
    std::int32_t month = -1;
    std::int32_t day = -1;
};

// The "Century if two characters" choice: its item index, 0 "19th", 1 "20th", 2 "21st";
// no choice (-1) counts as "21st".
using CenturyChoice = int;

// Ends the digits of one field ('Y', 'M' or 'D'; any other field stores nothing): when they
// form a number it goes into that field, a year below 100 getting its century by the choice.
// The digits are emptied in every case.
void StoreDateDigits(QChar field, QString &digits, TFoundDate &date, CenturyChoice century);

// Reads the date of a file name by a mask of Y, M and D (either case; any other character
// keeps the field before it). A mask beginning with "*" is aligned at the name's first
// number. Only the name without folder and extension is read. A year without day gets day
// 15, without month month 7. A date that does not exist (month 13, 31 April) is no date.
TFoundDate ParseDateFromFileName(const QString &mask, const QString &fileName,
                                 CenturyChoice century);

class FileDatesRun
{
public:
    // The run's values (already trimmed).
    bool TimeDateJustListing = false;
    QString DatesAndTimeMask;
    QString DatesAndTimesFilename;
    CenturyChoice century = 2;

    // The lines of the last run, ready to save.
    QStringList DatesAndTimesStringlist;
    // Why a counting run ended early (a file whose time could not be read); empty otherwise.
    QString failure;

    // The list run: a line per file with its date (or the date-not-found text), and the date
    // of each file from 1970 on set. Returns the number of files found.
    int MakeList(TFileAndDirIterator &walker, const QString &folder, bool subFolders);
    // The counting run. Returns the number of files found.
    int ShowDatesAndTimes(TFileAndDirIterator &walker, const QString &folder, bool subFolders);

    // The per-file step of both runs.
    void FileAndDirIteratorTimeDateProcessingAFile(const TFileAndDirSearchRec &file);

    // The counting run's output for the counts by key "yyyy mm dd hh:00": the gap header, the
    // gap lines and an empty line when there are gaps of more than four days, then each key
    // with a tab and "(count)".
    static QStringList CountLines(const QMap<QString, int> &counts);

private:
    int collect(TFileAndDirIterator &walker, const QString &folder, bool subFolders);

    QMap<QString, int> m_counts;
    TFileAndDirIterator *m_walker = nullptr;
    bool m_sorted = false;
};

} // namespace dossierkit
