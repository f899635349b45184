#pragma once

// The statistics of the texts behind a result: one row per text and an overall row, as a
// saved word list or key-words result carries them: the record, the rows, the overall row,
// their grid cells and sorting, merging, the list's stream form and its own statistics file.

#include "framework/chosenfilesbase_types.h"
#include "model/work_base.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>

// Field offsets of the 360-byte statistics record of one text.
namespace lxstats {
inline constexpr int RecordSize = 360;
inline constexpr int OldRecordSize = 328;
inline constexpr int Tokens = 0;              // int32: running words
inline constexpr int TokensMean = 4;          // single: carried with the tokens
inline constexpr int TokensSD = 8;            // single: carried with the tokens
inline constexpr int FileTokens = 60;         // int32: token total as the file list shows it
inline constexpr int StopTokens = 64;         // int32
inline constexpr int StopTypes = 68;          // int32
inline constexpr int Types = 76;              // int32: distinct words
inline constexpr int Basis = 80;              // int32: standardised type/token ratio basis
inline constexpr int RecountedTokens = 84;    // int32: running words after RecomputeTokens
inline constexpr int Date = 88;               // double: Julian day number
inline constexpr int Found = 96;              // byte
inline constexpr int Size = 100;              // uint32: bytes
inline constexpr int StandardisedCount = 104; // int32, then mean and deviation (singles)
inline constexpr int StandardisedMean = 108;
inline constexpr int StandardisedSD = 112;
inline constexpr int Lengths = 116;                       // int32 x 51: words of length 0 to 50
inline constexpr int FolderIndex = 324;                   // int32
inline constexpr int CentralityMean = 328;                // single
inline constexpr int CentralitySD = 332;                  // single
inline constexpr int Marker = 344;                        // int32: written as SentinelConst
inline constexpr std::int32_t SentinelConst = 0x4C585354; // "TSXL"
// Lowest version of a saved statistics list.
inline constexpr int ListVersion = 22;
// The first offset of the four count, mean and deviation triples of text units (kinds 1 to 4).
inline constexpr int TextUnits = 12;
inline constexpr int Offset72 = 72;
} // namespace lxstats

class TSharedChosenFilesClass;

// The statistics of one text: the stored record and the file name (without folder).
struct TOne_text_stats_rec
{
    std::array<std::uint8_t, lxstats::RecordSize> bytes{};
    QString file_name;

    std::int32_t Int(int offset) const;
    void SetInt(int offset, std::int32_t v);
    float Single(int offset) const;
    void SetSingle(int offset, float v);
    double Double(int offset) const;
    void SetDouble(int offset, double v);
    // Words of a length 0 to 50 (other lengths count as 50).
    std::int32_t LengthCount(int length) const;
    void AddToLengthCount(int length, std::int32_t n);
};

// The mean and standard deviation of the word lengths 1 to 50 of a record (length 0 is not
// used): both 0 without words; the deviation, taken around the single-precision mean, 0 for
// fewer than two words.
std::pair<float, float> WordLengthMeanAndSD(const TOne_text_stats_rec &rec);

// Sets texts' dates from a file list: one text a line, its full file name, a tab and its date
// as UserStrDateAndTimeParsed reads it. Lines of other texts, without a tab or with no date
// are passed over. The list reads its rows through the three callbacks.
class TFileDateUpdater
{
public:
    using CountEvent = std::function<int()>;
    using NameEvent = std::function<QString(int row)>;
    using SetDateEvent = std::function<void(int row, double julianDate)>;

    TFileDateUpdater(CountEvent count, NameEvent name, SetDateEvent setDate);
    // Gives the number of texts whose date was set; -1 when the list could not be read (missing,
    // not a regular file, above 64 MiB).
    int HandleAFileList(const QString &fileListName);

private:
    CountEvent m_count;
    NameEvent m_name;
    SetDateEvent m_setDate;
};

class TLXStatsList;

// One text's row.
class TLXBaseStatsEntry : public TLXBaseListObject
{
public:
    TLXBaseStatsEntry(TLXBaseDataClass *list, TLXBaseHolder *holder);

    TOne_text_stats_rec fdata;

    void ZeroTheDataRec() override;
    QString MainWordOnly() const override { return fdata.file_name; }
    QStringView MainWordAsPointer() const override { return fdata.file_name; }
    std::int32_t MainWordFrequency() const override { return fdata.Int(lxstats::Tokens); }
    // The record, then the file name; the record's layout follows the list's version.
    [[nodiscard]] bool ReadFromStream(QIODevice &s) override;
    [[nodiscard]] bool SaveToStream(QIODevice &s) const override;
    TNumberDisplayAndSinglesRec GetAValueAsSingle(int row, int column) const override;
    QString GetAWordAsString(int row, int column) const override;
    // The text as a chosen text: its size, date, name and folder, wanted, no folder index.
    TChosenFileDetailsFullRec DataAsChosenFileRec() const;
};

class TLXStatsList : public TLXEldestSister
{
public:
    // Holders make it with list kind 19 and grid alternative 8.
    explicit TLXStatsList(TLXBaseHolder *holder, TLantrovexList listKind = lxlist::TextStatistics,
                          TGrid_alternatives gridAlternative = 8);

    TOne_text_stats_rec Overall_stats;
    QStringList folderlist;

    // Adds a row; the record's file name may hold its folder, which goes to the folder list.
    // A date of 0 becomes today's. Gives the row's index.
    int AddText(const TOne_text_stats_rec &rec);
    // Row i's folder and name; empty outside 0..Count-1.
    QString StatsRowFullFilename(int i) const;
    void ClearFolders() { folderlist.clear(); }
    // Overall types := n.
    void SetOverallEntries(std::int32_t n) { Overall_stats.SetInt(lxstats::Types, n); }
    // Overall tokens := the sum of every row's tokens (2,147,483,647 when it overflows).
    void ComputeTotalWordStats();
    std::int32_t TotalTokens() const { return Overall_stats.Int(lxstats::Tokens); }
    // Adds the other list's texts that this one lacks (by full file name) and merges the
    // overall rows: counts, sizes and word lengths summed, means and deviations pooled, types
    // := mergedTypes; the standardised values only when both lists have the same basis, else
    // the standardised mean becomes 0. True.
    bool MergeWith(TLXStatsList &other, std::int32_t mergedTypes, std::int16_t basis,
                   std::int16_t otherBasis);
    using TLXEldestSister::MergeWith;
    int OverallCount(TGrid_alternatives alt) const override;
    bool ShowsOverallRow() const { return GridAlternative() == 8; }
    void Clear() override;

    // Row i's record with its folder in front of the name; false (rec empty) out of range.
    bool StatsEntryRecordWithPath(int i, TOne_text_stats_rec &rec) const;
    // Row i's date (Julian day); 0 out of range.
    double StatsEntryJulianDate(int i) const;
    // Column 3 of grid row i (the overall row first while it is shown), rounded; 0 outside
    // 0..Count-1.
    std::int32_t TokensOfText(int i) const;
    void ClearCentralityScores();
    // Mean and deviation; zeros out of range.
    std::pair<float, float> GetCentralityScores(int i) const;
    void SetCentralityScores(int i, float mean, float sd);
    // Shows the list as a plain file list (list kind 17, grid alternative 9).
    void ConvertToFilenamesList();
    // Every row's full file name.
    QStringList AllFilenamesASList() const;
    // Offers each text to chosen; stops at the first refusal. False when chosen is null or a
    // text was refused.
    bool BuildLXFileDetails(TSharedChosenFilesClass *chosen) const;
    // Takes stop-listed words off the overall row (types, tokens, words by length 0 to 50),
    // stopping at 0 and the fields' maximum; keeps the stop-listed tokens and types.
    void SetStopListInfo(std::int32_t types, std::int32_t tokens,
                         const std::array<std::int32_t, 51> &counts);
    // Marks the dates changed; stores no date.
    void SetSelectedToJulianDate(double) { AddModification(lxmod::Edited); }
    // Sets the dates from a file list (TFileDateUpdater's form) when it exists.
    void DateAllFromFileList(const QString &fileListName);
    // Every existing text's date := its file's modification date.
    void ReReadFileDates();
    // Replaces the first occurrence of search (letters compared by their simple upper case,
    // positions kept) in each folder (inFolders) or text name; gives the number changed. An
    // empty search changes nothing. Yields per item.
    int DoAFilenameSearchAndReplace(const QString &search, const QString &replace, bool inFolders);

    TNumberDisplayAndSinglesRec NumericalData(int column, int row) const override;
    TGrid_data_rec DrawgridDataRec(int column, int &row, TGrid_alternatives alt) override;
    TGrid_head32 OneGridHeading(int column, TGrid_alternatives alt) const override;
    bool IsEmptyDataColumn(int column) const override;
    void ComputeColumnTotals(int) override {}
    void SetBase(const TLXBaseListObject &entry, int level) override;
    int CompareWithBase(const TLXBaseListObject &entry, int level) const override;
    // Search by full file name (ignoreCase: letters A to Z without case).
    int Find_Word(const QString &word, bool ignoreCase) const override;
    int Find_PosWord(const QString &pattern, bool ignoreCase, bool anchoredStart, bool anchoredEnd,
                     bool hash, int index) const override;
    // Frees row i; nothing outside 0..Count-1.
    void Remove(int i) override;
    // Entry i's token total (offset 60), whether the overall row is shown or not.
    int TimelineWordCount(int i) const override;
    double TextualDateAndTime(int i) const override { return StatsEntryJulianDate(i); }
    // Sets each row's found flag and gives the number of texts found. A folder that is itself
    // missing is remembered, so its further texts are not looked for.
    int FilesStillExisting() const override;

    // The statistics file: the 57-byte header of the current tool and list kind 19, then the
    // list. Saving replaces an existing file only when everything was written (false leaves
    // it). Reading gives false for a file that is missing, of another tool or kind, or damaged.
    [[nodiscard]] bool SaveToFile(const QString &fileName);
    [[nodiscard]] bool ReadFromFile(const QString &fileName);

    // The common list part, the overall record, the folders and the overall caption. Reading
    // replaces the rows.
    [[nodiscard]] bool SaveToStream(QIODevice &s) override;
    [[nodiscard]] bool ReadFromStream(QIODevice &s) override;

private:
    QString fullNameOf(const TLXBaseStatsEntry &e) const;
    const TLXBaseStatsEntry *StatsEntry(int i) const;
    const TOne_text_stats_rec *GridRecord(int row) const;

    std::array<TOne_text_stats_rec, 3> base_one_stats_rec{};
};
