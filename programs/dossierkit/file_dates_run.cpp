/*
 * Walks a folder in one of two ways: listing files with the date found in their names, or counting
 * them per hour of modification. Both runs go through collect, which empties the last results and
 * hands each file to the per-file step. TimeDateJustListing selects the branch there, so it must
 * be set before collect is called. The list run fills DatesAndTimesStringlist directly, while the
 * counting run fills m_counts and turns it into lines after the walk.
 */
#include "programs/dossierkit/file_dates_run.h"

#include "platform/files/file_and_dir_iterator.h"
#include "platform/files/file_dates.h"
#include "platform/resources/resources.h"
#include "platform/system/native_names.h"

#include <QDate>

namespace dossierkit {

namespace {

// Gives the field letter in upper case, or a null QChar for any other mask character, which the
// parser takes as "stay in the current field".
QChar fieldOf(QChar c)
{
    switch (c.toUpper().unicode()) {
    case u'Y':
        return u'Y';
    case u'M':
        return u'M';
    case u'D':
        return u'D';
    default:
        return {};
    }
}

// The name without its folder and extension.
QString bareName(const QString &fileName)
{
    QString name = fileName.mid(fileName.lastIndexOf(u'/') + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    // A dot at position 0 is kept, so a name like ".2019" is not emptied.
    if (dot > 0)
        name.truncate(dot);
    return name;
}

// Position of the first ASCII digit, or -1 when there is none; digits of other scripts do not
// count.
qsizetype firstDigit(const QString &s)
{
    for (qsizetype i = 0; i < s.size(); ++i)
        if (s[i] >= u'0' && s[i] <= u'9')
            return i;
    return -1;
}

} // namespace

void StoreDateDigits(QChar field, QString &digits, TFoundDate &date, CenturyChoice century)
{
    bool ok = false;
    const int n = digits.toInt(&ok);
    digits.clear();
    // Empty digits and numbers too large for int both end here, leaving the field as it was.
    if (!ok)
        return;
    switch (field.unicode()) {
    case u'Y':
        date.year = n;
        // With choice 1, "87" becomes 1987; with choice 2, "05" becomes 2005. Years of 100 and
        // above stay as read.
        if (n < 100)
            date.year += century == 0 ? 1800 : century == 1 ? 1900 : 2000;
        break;
    case u'M':
        date.month = n;
        break;
    case u'D':
        date.day = n;
        break;
    default:
        break;
    }
}

TFoundDate ParseDateFromFileName(const QString &mask, const QString &fileName,
                                 CenturyChoice century)
{
    TFoundDate date;
    QString name = bareName(fileName);
    const qsizetype first = firstDigit(name);
    if (mask.isEmpty() || name.isEmpty() || first < 0)
        return date;
    QString m = mask;
    // For mask "*YYYYMMDD" and name "IMG_20190704", the name is cut to "20190704" and the mask to
    // "YYYYMMDD", so both start at the same place.
    if (m.startsWith(u'*')) {
        name = name.mid(first);
        m.remove(0, 1);
    }
    QChar field;
    QString digits;
    // 0-based i; the walk goes at most one position past the name's end.
    for (qsizetype i = 0; i < m.size() && i <= name.size(); ++i) {
        const QChar f = fieldOf(m[i]);
        // A new field letter closes the field before it. With "YYYY-MM-DD" and "2019-07-04", the
        // first M stores 2019 and the first D stores 7. The very first letter closes a null field
        // with no digits, which stores nothing.
        if (!f.isNull() && f != field) {
            StoreDateDigits(field, digits, date, century);
            field = f;
        }
        // Digits below a character other than Y, M or D still join the current field, so "Y..."
        // reads 2019 just as "YYYY" does.
        if (!field.isNull() && i < name.size() && name[i] >= u'0' && name[i] <= u'9')
            digits += name[i];
    }
    // No later letter closes the last field, so its digits are stored here.
    StoreDateDigits(field, digits, date, century);
    if (date.year != -4001) {
        if (date.day == -1)
            date.day = 15;
        if (date.month == -1)
            date.month = 7;
        // The whole result is reset, not just the wrong part, so callers need to test only the
        // year.
        if (!QDate(date.year, date.month, date.day).isValid())
            date = TFoundDate();
    }
    return date;
}

int FileDatesRun::collect(TFileAndDirIterator &walker, const QString &folder, bool subFolders)
{
    failure.clear();
    m_counts.clear();
    DatesAndTimesStringlist.clear();
    m_walker = &walker;
    walker.Clear();
    walker.SubFolders = subFolders;
    walker.HeadDir = folder;
    walker.FileMask = QStringLiteral("*.*");
    walker.OnProcessingAFile = [this](const TFileAndDirSearchRec &f) {
        FileAndDirIteratorTimeDateProcessingAFile(f);
    };
    const int found = walker.IterateFindingFiles();
    if (found > 0)
        walker.ProcessAllFilesFound();
    // The pointer is valid only during the walk; the per-file step uses it to stop the walker.
    m_walker = nullptr;
    return found;
}

int FileDatesRun::MakeList(TFileAndDirIterator &walker, const QString &folder, bool subFolders)
{
    TimeDateJustListing = false;
    const int found = collect(walker, folder, subFolders);
    // A list that a counting run made sorted stays sorted.
    if (m_sorted)
        DatesAndTimesStringlist.sort();
    return found;
}

int FileDatesRun::ShowDatesAndTimes(TFileAndDirIterator &walker, const QString &folder,
                                    bool subFolders)
{
    TimeDateJustListing = true;
    m_sorted = true;
    const int found = collect(walker, folder, subFolders);
    // After a failure the list stays empty, as collect left it, because counts from part of the
    // files would look complete.
    if (found > 0 && failure.isEmpty())
        DatesAndTimesStringlist = CountLines(m_counts);
    return found;
}

void FileDatesRun::FileAndDirIteratorTimeDateProcessingAFile(const TFileAndDirSearchRec &file)
{
    // Files that still arrive after a failure are ignored, which keeps the first reason.
    if (!failure.isEmpty())
        return;
    if (TimeDateJustListing) {
        QString error;
        const QDateTime when = lx::FileLastWriteTimeUtc(file.FullName, &error);
        if (!when.isValid()) {
            failure = lx::files::DisplayName(file.FullName) + QStringLiteral(": ") + error;
            if (m_walker)
                m_walker->Stop();
            return;
        }
        ++m_counts[lx::FormatDateTime(QStringLiteral("yyyy mm dd hh:00"), when)];
        return;
    }
    const TFoundDate date = ParseDateFromFileName(DatesAndTimeMask, file.FullName, century);
    if (date.year == -4001) {
        DatesAndTimesStringlist.append(file.FullName + u'\t' + lx::Res(u"_LXUnknown_date_str"));
        return;
    }
    DatesAndTimesStringlist.append(
        file.FullName + u'\t' +
        lx::FormatDateTime(QStringLiteral("yyyy-mm-dd"),
                           QDateTime(QDate(date.year, date.month, date.day), QTime(0, 0))));
    // Earlier dates are only listed: a name dated 1965 gets its line, but the file keeps its time.
    if (date.year >= 1970)
        (void)lx::SetFileDate(file.FullName, date.day, date.month, date.year);
}

QStringList FileDatesRun::CountLines(const QMap<QString, int> &counts)
{
    QStringList gaps;
    QStringList keys;
    QDate previous;
    QString previousKey;
    // QMap iterates in key order, and with fixed-width keys that run from year to hour this is
    // also time order, which the gap search relies on.
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const QString &key = it.key();
        const QDate date(key.mid(0, 4).toInt(), key.mid(5, 2).toInt(), key.mid(8, 2).toInt());
        if (previous.isValid() && date.isValid()) {
            // Whole dates are compared, without the hour: 1 July 23:00 to 5 July 00:00 is 4 days
            // and no gap, while 1 July to 6 July is 5 and is reported.
            const qint64 days = previous.daysTo(date);
            if (days > 4)
                gaps.append(lx::Format(QStringLiteral("%d %s "), {days, lx::Res(u"_LXDays")}) +
                            lx::FormatRes(u"_LXBetweenXandY", {previousKey, key}));
        }
        previous = date;
        previousKey = key;
        keys.append(key + u'\t' + lx::Format(QStringLiteral("(%d)"), {it.value()}));
    }
    QStringList lines;
    if (!gaps.isEmpty())
        lines << lx::Res(u"_LXGaps").toUpper() << gaps << QString();
    return lines + keys;
}

} // namespace dossierkit
