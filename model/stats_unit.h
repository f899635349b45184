#pragma once

// The statistics of the texts behind a result: one row per text and an overall row, as a
// saved word list or key-words result carries them. This holds the record, the rows, the
// overall row, their merging and the list's stream form; the list's grid and sorting are not
// here.

#include "model/work_base.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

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
inline constexpr int Lengths = 116;                       // int32 x 51: words of length 0 to 50
inline constexpr int FolderIndex = 324;                   // int32
inline constexpr int Marker = 344;                        // int32: written as SentinelConst
inline constexpr std::int32_t SentinelConst = 0x4C585354; // "TSXL"
// Lowest version of a saved statistics list.
inline constexpr int ListVersion = 22;
} // namespace lxstats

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
    void Clear() override;

    // The common list part, the overall record, the folders and the overall caption. Reading
    // replaces the rows.
    [[nodiscard]] bool SaveToStream(QIODevice &s) override;
    [[nodiscard]] bool ReadFromStream(QIODevice &s) override;
};
