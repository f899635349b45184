/*
 * Keeps the list of source texts behind a concordance: each entry holds a text's full name, word
 * count, date, disk status and original number, and the list looks them up, sorts, searches,
 * renames, saves and reloads them. A text can be addressed by its present row or by its original
 * number; PlaceOf turns the second into the first, and the paired getters and setters go through
 * it. Sorting moves the rows and then refills OriginalFilenumbers from the entries, which is what
 * keeps original numbers usable afterwards. Reading a saved list ends with a disk check that
 * replaces the saved statuses.
 */
#include "concordance/kwicker_filenamelist.h"

#include "framework/chosenfilesbase_types.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/system/globals.h"
#include "platform/system/native_names.h"
#include "platform/system/paths.h"
#include "platform/text/dates.h"
#include "runtime/search/char_classes.h"
#include "runtime/streams.h"

#include <QSet>

#include <algorithm>

namespace {

// Stands for the program's folder in a saved name, so that texts shipped beside the program
// are found after it moves.

// Folder (without a trailing "/") and file name of a full name.
std::pair<QString, QString> splitName(const QString &name)
{
    // The last slash divides the name: "a/b/c.txt" gives "a/b" and "c.txt", while "c.txt" alone
    // gives an empty folder.
    const qsizetype slash = name.lastIndexOf(u'/');
    if (slash < 0)
        return {QString(), name};
    return {name.left(slash), name.mid(slash + 1)};
}

} // namespace

// --- TKwickerFilenameEntry ---

TKwickerFilenameEntry::TKwickerFilenameEntry(TLXBaseDataClass *list, TLXBaseHolder *holder)
    : TLXBaseListObject(list, holder)
{
}

// The holder comes from the list, so a null list is accepted and leaves the entry without a
// holder.
TKwickerFilenameEntry::TKwickerFilenameEntry(TLXBaseDataClass *list, std::int64_t size,
                                             const QString &fullFilename, double textualDateAndTime,
                                             std::int32_t version, std::uint8_t kindOfFile,
                                             std::int32_t filenum)
    : TLXBaseListObject(list, list ? list->Holder() : nullptr)
{
    fData.other_data.zero_based_filename_num = filenum;
    fData.other_data.file_size = size;
    fData.full_filename = fullFilename;
    fData.other_data.TextualDateAndTime = textualDateAndTime;
    // The status starts as Found without a look at the disk; FilesStillExisting replaces it with a
    // checked one.
    fData.filestatus = lxfilestatus::Found;
    // Zero would be a valid count for an empty text, so -1 marks an entry whose words have not
    // been set.
    fData.words_in_source_file = -1;
    fData.other_data.version = version;
    fData.other_data.KindOfFile = kindOfFile;
}

// The whole record is copied, original number and status included, but the new entry belongs to
// the caller: it is tied to the list as its owner without being inserted there.
std::unique_ptr<TKwickerFilenameEntry>
TKwickerFilenameEntry::CreateCopy(TLXBaseDataClass *list, const TKwickerFilenameEntryRecPlus &e)
{
    auto entry = std::make_unique<TKwickerFilenameEntry>(list, list ? list->Holder() : nullptr);
    entry->fData = e;
    return entry;
}

TKwickerFilenamelist *TKwickerFilenameEntry::List() const
{
    // Gives null when the entry has no owner or its owner is another kind of list, so callers must
    // test the result.
    return dynamic_cast<TKwickerFilenamelist *>(Owner());
}

TChosenFileDetailsFullRec TKwickerFilenameEntry::DataAsChosenFileRec() const
{
    TChosenFileDetailsFullRec rec;
    rec.base = TChosenFile_BaseRec{};
    // The folder travels as text in rec.folder, so the index field is set to -1 rather than to a
    // place in some folder table.
    rec.base.folder = -1;
    rec.base.size = fData.other_data.file_size;
    rec.base.wanted = 1;
    rec.base.text_date = fData.other_data.TextualDateAndTime;
    const auto [folder, name] = splitName(fData.full_filename);
    rec.base.name = name;
    rec.folder = folder;
    return rec;
}

void TKwickerFilenameEntry::ZeroTheDataRec()
{
    TLXBaseListObject::ZeroTheDataRec();
    fData = TKwickerFilenameEntryRecPlus{};
}

TNumberDisplayAndSinglesRec TKwickerFilenameEntry::GetAValueAsSingle(int row, int column) const
{
    const TLXBaseDataClass *list = Owner();
    // The list takes column before row, the reverse of this method's own order; swapping them
    // would still compile.
    return list ? list->NumericalData(column, row) : TNumberDisplayAndSinglesRec{};
}

QString TKwickerFilenameEntry::GetAWordAsString(int row, int column) const
{
    if (column == 1)
        return fData.full_filename;
    return TLXBaseListObject::GetAWordAsString(row, column);
}

void TKwickerFilenameEntry::SetAWordAsString(int /*row*/, int /*column*/, const QString &text)
{
    // Row and column are ignored: whatever cell was edited, the text becomes the full name.
    fData.full_filename = text;
}

bool TKwickerFilenameEntry::SaveToStream(QIODevice &s) const
{
    // An 8-byte block: the status in byte 0, three zero bytes, then the word count at offset 4.
    // ReadFromStream relies on the same offsets.
    std::uint8_t fixed[8] = {};
    fixed[0] = fData.filestatus;
    lx::putInt32(fixed, 4, fData.words_in_source_file);
    return lx::writeBytes(s, fixed, 8) &&
           WriteAString(s, ConvertedAppFolderInFilename(fData.full_filename, true)) &&
           lx::writeBytes(s, &fData.other_data, qint64(sizeof(fData.other_data)));
}

bool TKwickerFilenameEntry::ReadFromStream(QIODevice &s)
{
    fData = TKwickerFilenameEntryRecPlus{};
    TKwickerFilenamelist *list = List();
    // The list's version decides how each entry is laid out; an entry without a list is read as
    // the current version.
    const int v = list ? list->GetVersionNumber() : lxversion::FilenameList;
    std::uint8_t fixed[8] = {};
    if (!lx::readBytes(s, fixed, 8))
        return false;
    fData.filestatus = fixed[0];
    fData.words_in_source_file = lx::getInt32(fixed, 4);
    // Below version 11 the name is a Latin-1 short string and ends the entry. Version 11 has the
    // longer name form but no other_data; from 12 on other_data follows. Reading a field the
    // version lacks would eat into the next entry.
    if (v < 11) {
        QByteArray shortName;
        if (!ReadShortString(s, shortName))
            return false;
        fData.full_filename = QString::fromLatin1(shortName);
        return true;
    }
    QString name;
    if (!ReadAString(s, name))
        return false;
    fData.full_filename = ConvertedAppFolderInFilename(name, false);
    if (v >= 12) {
        if (!lx::readBytes(s, &fData.other_data, qint64(sizeof(fData.other_data))))
            return false;
        // Number 0 proves nothing, as it is also what a first text has, so one number above 0 is
        // needed to show that the saved list carried original numbers.
        if (list && fData.other_data.zero_based_filename_num > 0)
            list->OriginalFilenumbersKnown = true;
    }
    return true;
}

// --- TKwickerFilenamelist ---

TKwickerFilenamelist::TKwickerFilenamelist(TLXBaseHolder *holder, std::int32_t toolSignature,
                                           TLantrovexList listKind)
    : TLXEldestSister(
          holder,
          [](TLXBaseDataClass *list, TLXBaseHolder *h) {
              return std::make_unique<TKwickerFilenameEntry>(list, h);
          },
          toolSignature, listKind, 9)
{
    SetSortSettingsToDefault(true);
    SetUnicode(true);
}

TKwickerFilenameEntry *TKwickerFilenamelist::Entry(int i) const
{
    // The unchecked cast holds because the list's factory makes only TKwickerFilenameEntry
    // objects; anything else put in the list would break it.
    return static_cast<TKwickerFilenameEntry *>(Get(i));
}

// Turns an original number into the row where that text now stands. With OriginalFilenumbers {2,
// 0, 1}, text 2 is in row 0, so PlaceOf(2, true) gives 0 and PlaceOf(0, true) gives 1. An index
// outside the table comes back unchanged, and a number no row carries gives -1, which is why
// callers test the entry for null.
int TKwickerFilenamelist::PlaceOf(int index, bool byOriginal) const
{
    if (!byOriginal || index < 0 || index >= OriginalFilenumbers.size())
        return index;
    // The kept table shares its data with OriginalFilenumbers until one of them is written to, and
    // writing detaches it to a new address. Comparing address and size therefore detects a changed
    // order without comparing the numbers.
    if (fIndexedOrderTable.constData() != OriginalFilenumbers.constData() ||
        fIndexedOrderTable.size() != OriginalFilenumbers.size())
        RebuildPlaceIndex();
    return fPlaceIndex[std::size_t(index)];
}

void TKwickerFilenamelist::RebuildPlaceIndex() const
{
    fIndexedOrderTable = OriginalFilenumbers;
    const int n = int(fIndexedOrderTable.size());
    // Numbers that no row carries keep -1. For {0, 0, 1} the index becomes {0, 2, -1}.
    fPlaceIndex.assign(std::size_t(n), -1);
    // Walked from the end, so that a number met twice keeps its first place.
    for (int p = n - 1; p >= 0; --p) {
        const std::int32_t original = fIndexedOrderTable.at(p);
        // A number from outside 0 to n - 1, possible once the list holds fewer texts than it was
        // numbered for, is passed over so that it cannot write beyond the index.
        if (original >= 0 && original < n)
            fPlaceIndex[std::size_t(original)] = p;
    }
}

TLXFilestatus TKwickerFilenamelist::GetAFileStatus(int index, bool byOriginal) const
{
    const TKwickerFilenameEntry *e = Entry(PlaceOf(index, byOriginal));
    // An index with no entry reads as NotChecked, which keeps it distinct from a text found to be
    // missing.
    return e ? e->filestatus() : lxfilestatus::NotChecked;
}

void TKwickerFilenamelist::SetAFileStatus(int index, bool byOriginal, TLXFilestatus status)
{
    if (TKwickerFilenameEntry *e = Entry(PlaceOf(index, byOriginal)))
        e->setFilestatus(status);
}

bool TKwickerFilenamelist::StillInConcordanceAt(int index, bool byOriginal) const
{
    const TKwickerFilenameEntry *e = Entry(PlaceOf(index, byOriginal));
    return e && e->EntryRec().other_data.StillInConcordance != 0;
}

void TKwickerFilenamelist::SetStillInConcordanceAt(int index, bool byOriginal, bool on)
{
    if (TKwickerFilenameEntry *e = Entry(PlaceOf(index, byOriginal)))
        e->SetStillInConcordance(on);
}

QString TKwickerFilenamelist::FilenameAt(int index, bool byOriginal) const
{
    const TKwickerFilenameEntry *e = Entry(PlaceOf(index, byOriginal));
    return e ? e->FullFilename() : QString();
}

TKwickerFilenameEntryRecPlus TKwickerFilenamelist::FilenameRecordAt(int index,
                                                                    bool byOriginal) const
{
    const TKwickerFilenameEntry *e = Entry(PlaceOf(index, byOriginal));
    return e ? e->EntryRec() : TKwickerFilenameEntryRecPlus{};
}

void TKwickerFilenamelist::SetWordsInFileAt(int index, bool byOriginal, std::int32_t words)
{
    if (TKwickerFilenameEntry *e = Entry(PlaceOf(index, byOriginal)))
        e->SetWordsInFile(words);
}

void TKwickerFilenamelist::SetHitsAt(int index, bool byOriginal, std::int32_t hits)
{
    if (TKwickerFilenameEntry *e = Entry(PlaceOf(index, byOriginal)))
        e->SetHits(hits);
}

// A linear search that ignores case. The result is in the numbering asked for: a row when
// byOriginal is false, an original number when it is true, so pass it on with the same flag.
int TKwickerFilenamelist::IndexOfAFilename(const QString &fname, bool byOriginal) const
{
    for (int i = 0; i < Count(); ++i)
        if (FilenameAt(i, byOriginal).compare(fname, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Refills the whole table, row by row, from the numbers the entries carry, so it must run after
// the rows have moved. Writing here also makes PlaceOf rebuild its index at the next lookup by
// original number.
void TKwickerFilenamelist::EnsureOrderTableAllocated()
{
    OriginalFilenumbers.resize(Count());
    for (int i = 0; i < Count(); ++i) {
        const TKwickerFilenameEntry *e = Entry(i);
        OriginalFilenumbers[i] = e ? e->EntryRec().other_data.zero_based_filename_num : i;
    }
}

void TKwickerFilenamelist::SetOriginalFilenumber(int n)
{
    // The same n picks the row and becomes its number, so this suits rows still in their original
    // order.
    if (TKwickerFilenameEntry *e = Entry(n))
        e->SetOriginalNumber(n);
}

int TKwickerFilenamelist::DoAFilenameSearchAndReplace(const QString &search, const QString &replace,
                                                      bool withinPathOnly)
{
    if (search.isEmpty())
        return 0;
    int changed = 0;
    ThrottledYield yield;
    for (int i = 0; i < Count(); ++i) {
        yield();
        TKwickerFilenameEntry *e = Entry(i);
        if (!e)
            continue;
        auto [folder, name] = splitName(e->FullFilename());
        // A reference into the split pair: changing it changes the piece that is joined again
        // below, and the other piece stays as it was.
        QString &part = withinPathOnly ? folder : name;
        const qsizetype at = part.indexOf(search, 0, Qt::CaseInsensitive);
        if (at < 0)
            continue;
        // Only the first match in each name is replaced: "old" to "new" turns the folder
        // "/old/old2" into "/new/old2". The count returned is thus of texts changed, not of
        // replacements.
        part.replace(at, search.size(), replace);
        e->SetFullFilename(folder + u'/' + name);
        ++changed;
    }
    return changed;
}

// Checks each text on disk, stores Found or Missing in its entry although the method is const, and
// returns how many were found.
int TKwickerFilenamelist::FilesStillExisting() const
{
    fTextFilesStillInPlace = tbTrue;
    // Folders already known to be gone. A hundred texts from one absent folder cost one directory
    // test, which matters on slow or disconnected drives.
    QSet<QString> missingFolders;
    int found = 0;
    ThrottledYield yield;
    for (int i = 0; i < Count(); ++i) {
        yield();
        TKwickerFilenameEntry *e = Entry(i);
        if (!e)
            continue;
        const QString folder = splitName(e->FullFilename()).first;
        if (missingFolders.contains(folder)) {
            e->setFilestatus(lxfilestatus::Missing);
        } else if (!folder.isEmpty() && !lx::files::DirExists(folder)) {
            e->setFilestatus(lxfilestatus::Missing);
            missingFolders.insert(folder);
        } else if (lx::files::FileExists(e->FullFilename())) {
            e->setFilestatus(lxfilestatus::Found);
            ++found;
            fTextFilesStillInPlace = tbFalse;
        } else {
            e->setFilestatus(lxfilestatus::Missing);
        }
    }
    return found;
}

int TKwickerFilenamelist::TimelineWordCount(int originalNumber) const
{
    const TKwickerFilenameEntry *e = Entry(PlaceOf(originalNumber, true));
    // No entry counts as 0 words, but an entry whose words were never set gives its starting value
    // of -1.
    return e ? e->EntryRec().words_in_source_file : 0;
}

double TKwickerFilenamelist::TextualDateAndTime(int originalNumber) const
{
    const TKwickerFilenameEntry *e = Entry(PlaceOf(originalNumber, true));
    return e ? e->EntryRec().other_data.TextualDateAndTime : 0;
}

TNumberDisplayAndSinglesRec TKwickerFilenamelist::NumericalData(int column, int row) const
{
    TNumberDisplayAndSinglesRec rec;
    const TKwickerFilenameEntry *e = Entry(row);
    if (!e)
        return rec;
    if (column == 0)
        rec.value = float(row + 1);
    else if (column == 2)
        rec.value = float(e->EntryRec().words_in_source_file);
    rec.number = std::int32_t(rec.value);
    return rec;
}

TGrid_data_rec TKwickerFilenamelist::DrawgridDataRec(int column, int &row, TGrid_alternatives alt)
{
    // The row is passed by reference and the base may adjust it, so the entry is looked up only
    // after this call.
    TGrid_data_rec rec = TLXEldestSister::DrawgridDataRec(column, row, alt);
    const TKwickerFilenameEntry *e = Entry(row);
    if (!e)
        return rec;
    switch (column) {
    case 0:
        rec.value = row + 1;
        rec.text = QString::number(row + 1);
        break;
    case 1:
        rec.text = e->FullFilename();
        // The disk is asked each time the cell is drawn, so the display can differ from the status
        // stored in the entry.
        rec.file_status =
            lx::files::FileExists(e->FullFilename()) ? lxfilestatus::Found : lxfilestatus::Missing;
        break;
    case 2:
        rec.value = e->EntryRec().words_in_source_file;
        rec.text = QString::number(e->EntryRec().words_in_source_file);
        break;
    case 3: {
        rec.julian_date = e->EntryRec().other_data.TextualDateAndTime;
        const QDateTime when = lx::JulianToDateTimeRemovingConst(rec.julian_date);
        // A date of 0 or below counts as no date and shows an empty cell.
        rec.text = rec.julian_date > 0 ? when.toString(QStringLiteral("yyyy.MM.dd")) : QString();
        break;
    }
    default:
        break;
    }
    return rec;
}

void TKwickerFilenamelist::DoASort(int column, int from, int to)
{
    TLXEldestSister::DoASort(column, from, to);
    // The base has just moved the rows, so the order table must be refilled; otherwise lookups by
    // original number would reach the wrong texts.
    EnsureOrderTableAllocated();
}

// The numbers returned are the sort systems that CompareWithBase switches on: 2 by word count, 3
// by date, and 0 for the other columns, which falls to its default, the name.
std::uint8_t TKwickerFilenamelist::HeaderColumnToSortNeeded(TSortLevel /*level*/, int column) const
{
    switch (column) {
    case 2:
        return 2;
    case 3:
        return 3;
    default:
        return 0;
    }
}

bool TKwickerFilenamelist::Set1Sort(TSortLevel level, int column, TToggle toggle)
{
    return TLXEldestSister::Set1Sort(level, column, toggle);
}

void TKwickerFilenamelist::SetSortSettingsToDefault(bool clearAll)
{
    TLXEldestSister::SetSortSettingsToDefault(clearAll);
}

// Negative when the entry sorts before the base entry of this level, positive when after. Names
// that differ only in case compare as equal, as does a pair where either side is not a filename
// entry.
int TKwickerFilenamelist::CompareWithBase(const TLXBaseListObject &entry, int level) const
{
    const auto *base = dynamic_cast<const TKwickerFilenameEntry *>(SortBase(level));
    const auto *e = dynamic_cast<const TKwickerFilenameEntry *>(&entry);
    if (!base || !e)
        return 0;
    switch (SortSystem(level)) {
    case 2: {
        const std::int32_t a = e->EntryRec().words_in_source_file;
        const std::int32_t b = base->EntryRec().words_in_source_file;
        return a < b ? -1 : a > b ? 1 : 0;
    }
    case 3: {
        const double a = e->EntryRec().other_data.TextualDateAndTime;
        const double b = base->EntryRec().other_data.TextualDateAndTime;
        return a < b ? -1 : a > b ? 1 : 0;
    }
    default:
        return e->FullFilename().compare(base->FullFilename(), Qt::CaseInsensitive);
    }
}

void TKwickerFilenamelist::Remove(int i)
{
    TLXEldestSister::Remove(i);
}

bool TKwickerFilenamelist::SaveToStream(QIODevice &s)
{
    // Entries are written in the newest layout whatever version the list was read from. A list
    // read as version 10 and saved under that number would be misread next time, so the version is
    // raised first; a higher one is kept.
    SetVersionNumber(std::max(lxversion::FilenameList, GetVersionNumber()));
    return TLXEldestSister::SaveToStream(s);
}

bool TKwickerFilenamelist::ReadFromStream(QIODevice &s)
{
    const bool ok = TLXEldestSister::ReadFromStream(s);
    // Texts may have moved or gone since the list was saved, so the statuses just read are checked
    // again. This runs even after a failed read, and ok still reports the read alone.
    FilesStillExisting();
    SetNewChoiceOfTextFiles(true, true);
    return ok;
}

// Tests the one entry at index and returns that index on a match, otherwise -1; walking the list
// is left to the caller. An empty pattern matches nothing.
int TKwickerFilenamelist::Find_PosWord(const QString &pattern, bool ignoreCase, bool anchoredStart,
                                       bool anchoredEnd, bool /*hash*/, int index) const
{
    const TKwickerFilenameEntry *e = Entry(index);
    if (!e || pattern.isEmpty())
        return -1;
    const QString name =
        ignoreCase ? lxsearch::UpperKeepingPositions(e->FullFilename()) : e->FullFilename();
    // The pattern gets the same upper-casing as the name; converting only one side would lose
    // matches.
    const QString sought = ignoreCase ? lxsearch::UpperKeepingPositions(pattern) : pattern;
    bool found = false;
    // Both anchors together ask for the whole full name, folder included, so "c.txt" does not
    // match "a/c.txt" here though it does with the end anchor alone.
    if (anchoredStart && anchoredEnd)
        found = name == sought;
    else if (anchoredStart)
        found = name.startsWith(sought);
    else if (anchoredEnd)
        found = name.endsWith(sought);
    else
        found = name.contains(sought);
    return found ? index : -1;
}
