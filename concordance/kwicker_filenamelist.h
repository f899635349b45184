#pragma once

// The source texts of a concordance: one entry per text with its status, size, date and
// original number, which the lines' file numbers name while the entries may be sorted.

#include "model/work_base.h"
#include "runtime/app_folder_names.h"

#include <QList>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

struct TChosenFileDetailsFullRec;

// A text's status: not checked, found, missing or unreadable.
using TLXFilestatus = std::uint8_t;
namespace lxfilestatus {
inline constexpr TLXFilestatus NotChecked = 0;
inline constexpr TLXFilestatus Found = 1;
inline constexpr TLXFilestatus Missing = 2;
} // namespace lxfilestatus

namespace lxversion {
// The file-name list is saved at least at this version; names are short strings below 11
// and the 112-byte block follows them from 12 on.
inline constexpr int FilenameList = 22;
} // namespace lxversion

#pragma pack(push, 1)
// The saved 112 bytes after an entry's name.
struct TKwickerFilenameEntryAdditionalRec
{
    std::int32_t version;
    std::uint8_t spare_IsUTF16;
    std::uint8_t StillInConcordance;
    std::uint8_t spare2;
    std::uint8_t spare3;
    std::uint8_t KindOfFile;
    std::uint8_t padding9[7];
    double TextualDateAndTime; // a Julian day number
    std::int32_t hits_this_file;
    std::uint8_t padding28[4];
    std::int64_t file_size;
    std::int32_t zero_based_filename_num;
    std::uint8_t spare[68];
};
#pragma pack(pop)
static_assert(sizeof(TKwickerFilenameEntryAdditionalRec) == 112);
static_assert(offsetof(TKwickerFilenameEntryAdditionalRec, spare_IsUTF16) == 4);
static_assert(offsetof(TKwickerFilenameEntryAdditionalRec, StillInConcordance) == 5);
static_assert(offsetof(TKwickerFilenameEntryAdditionalRec, KindOfFile) == 8);
static_assert(offsetof(TKwickerFilenameEntryAdditionalRec, TextualDateAndTime) == 16);
static_assert(offsetof(TKwickerFilenameEntryAdditionalRec, hits_this_file) == 24);
static_assert(offsetof(TKwickerFilenameEntryAdditionalRec, file_size) == 32);
static_assert(offsetof(TKwickerFilenameEntryAdditionalRec, zero_based_filename_num) == 40);
static_assert(offsetof(TKwickerFilenameEntryAdditionalRec, spare) == 44);

struct TKwickerFilenameEntryRecPlus
{
    TLXFilestatus filestatus = 0;          // saved with 3 bytes of padding
    std::int32_t words_in_source_file = 0; // -1 until known
    QString full_filename;
    TKwickerFilenameEntryAdditionalRec other_data{};
};

class TKwickerFilenamelist;

class TKwickerFilenameEntry : public TLXBaseListObject
{
public:
    TKwickerFilenameEntry(TLXBaseDataClass *list, TLXBaseHolder *holder);
    TKwickerFilenameEntry(TLXBaseDataClass *list, std::int64_t size, const QString &fullFilename,
                          double textualDateAndTime, std::int32_t version, std::uint8_t kindOfFile,
                          std::int32_t filenum);
    // An entry holding a copy of the record.
    static std::unique_ptr<TKwickerFilenameEntry> CreateCopy(TLXBaseDataClass *list,
                                                             const TKwickerFilenameEntryRecPlus &e);

    const TKwickerFilenameEntryRecPlus &EntryRec() const { return fData; }
    TKwickerFilenameEntryRecPlus &mutableRec() { return fData; }
    QString FullFilename() const { return fData.full_filename; }
    void SetFullFilename(const QString &name) { fData.full_filename = name; }
    TLXFilestatus filestatus() const { return fData.filestatus; }
    void setFilestatus(TLXFilestatus s) { fData.filestatus = s; }
    void SetHits(std::int32_t hits) { fData.other_data.hits_this_file = hits; }
    void SetStillInConcordance(bool on) { fData.other_data.StillInConcordance = on ? 1 : 0; }
    void SetWordsInFile(std::int32_t words) { fData.words_in_source_file = words; }
    void SetOriginalNumber(std::int32_t n) { fData.other_data.zero_based_filename_num = n; }
    // The chosen-text record of the entry: its name, folder, size, date, status found.
    TChosenFileDetailsFullRec DataAsChosenFileRec() const;

    void ZeroTheDataRec() override;
    TNumberDisplayAndSinglesRec GetAValueAsSingle(int row, int column) const override;
    QString MainWordOnly() const override { return fData.full_filename; }
    QString GetAWordAsString(int row, int column) const override;
    void SetAWordAsString(int row, int column, const QString &text) override;
    [[nodiscard]] bool ReadFromStream(QIODevice &s) override;
    [[nodiscard]] bool SaveToStream(QIODevice &s) const override;

private:
    TKwickerFilenamelist *List() const;
    TKwickerFilenameEntryRecPlus fData;
};

class TKwickerFilenamelist : public TLXEldestSister
{
public:
    TKwickerFilenamelist(TLXBaseHolder *holder, std::int32_t toolSignature,
                         TLantrovexList listKind = lxlist::FileNames);

    // The order table: element i is the original number of the entry now at place i.
    QList<std::int32_t> OriginalFilenumbers;
    bool OriginalFilenumbersKnown = false;
    // Whether the texts were checked: unknown, checked and none found, some found.
    TtriBool TextFilesStillInPlace() const { return fTextFilesStillInPlace; }

    TKwickerFilenameEntry *Entry(int i) const;
    // The place of an index: itself, or (byOriginal) the first place whose original number it
    // is (-1 when none). An index at or beyond the order table's length is used as it is.
    // Looked up in an index of the order table, rebuilt whenever the table has changed.
    int PlaceOf(int index, bool byOriginal) const;

    // Accessors by place or by original number; outside the list a getter gives its empty
    // value and a setter does nothing.
    TLXFilestatus GetAFileStatus(int index, bool byOriginal) const;
    void SetAFileStatus(int index, bool byOriginal, TLXFilestatus status);
    bool StillInConcordanceAt(int index, bool byOriginal) const;
    void SetStillInConcordanceAt(int index, bool byOriginal, bool on);
    QString FilenameAt(int index, bool byOriginal) const;
    TKwickerFilenameEntryRecPlus FilenameRecordAt(int index, bool byOriginal) const;
    void SetWordsInFileAt(int index, bool byOriginal, std::int32_t words);
    void SetHitsAt(int index, bool byOriginal, std::int32_t hits);

    // The first index whose name equals fname ignoring case, or -1.
    int IndexOfAFilename(const QString &fname, bool byOriginal) const;
    void EnsureOrderTableAllocated();
    void SetOriginalFilenumber(int n);
    // Replaces the first occurrence (ignoring case) of search in each entry's folder
    // (withinPathOnly) or file name; gives the number of entries changed. An empty search
    // changes nothing.
    int DoAFilenameSearchAndReplace(const QString &search, const QString &replace,
                                    bool withinPathOnly);
    // Checks every text: a missing folder is checked once and marks each of its texts
    // missing. Gives the number of texts found.
    int FilesStillExisting() const override;

    // Whether the full file name of entry index holds the pattern, at its start or its end
    // when anchored; without case, both are upper-cased first. "#" is an ordinary character
    // of a file name (hash is not used). Gives index, or -1.
    int Find_PosWord(const QString &pattern, bool ignoreCase, bool anchoredStart, bool anchoredEnd,
                     bool hash, int index) const override;
    int TimelineWordCount(int originalNumber) const override;
    double TextualDateAndTime(int originalNumber) const override;
    TNumberDisplayAndSinglesRec NumericalData(int column, int row) const override;
    TGrid_data_rec DrawgridDataRec(int column, int &row, TGrid_alternatives alt) override;
    void DoASort(int column, int from, int to) override;
    bool Set1Sort(TSortLevel level, int column, TToggle toggle) override;
    void SetSortSettingsToDefault(bool clearAll) override;
    std::uint8_t HeaderColumnToSortNeeded(TSortLevel level, int column) const override;
    int CompareWithBase(const TLXBaseListObject &entry, int level) const override;
    void Remove(int i) override;
    [[nodiscard]] bool ReadFromStream(QIODevice &s) override;
    [[nodiscard]] bool SaveToStream(QIODevice &s) override;

private:
    void RebuildPlaceIndex() const;

    mutable TtriBool fTextFilesStillInPlace = tbUnknown;
    // A copy sharing the order table's storage while fPlaceIndex describes it: any write to
    // the table detaches it into new storage, so differing storage means a stale index.
    mutable QList<std::int32_t> fIndexedOrderTable;
    // fPlaceIndex[n] is the first place whose original number is n, or -1; only numbers below
    // the table's length are ever looked up.
    mutable std::vector<int> fPlaceIndex;
};
