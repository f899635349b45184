#pragma once

// The relationships list of a word-list index (list kind 28): one entry per word pair with its
// counts and eleven association measures. It sorts by any column, searches by either word and is
// saved inside the word-list holder's file.

#include "model/work_base.h"
#include "platform/text/locale_collation.h"
#include "runtime/stats/maths_routines.h"

#include <QIODevice>
#include <QString>
#include <QStringList>

#include <array>
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
// The relationship settings (180 bytes) that an index keeps inside its settings record.
struct TRelation_settings32
{
    std::uint8_t reserved0;
    std::uint8_t stop_at;              // 0 to 5, as the collocates' stop-at setting
    std::uint8_t omit_word1_is_word2;  // leave out a pair whose collocate is the node itself
    std::uint8_t numbers_removed;      // words holding "#" are left out
    std::uint8_t show_pairs_both_ways; // add the reversed pair too
    std::uint8_t reserved5;            // the index's recount-tokens flag
    std::uint8_t left_and_right;       // look both ways; otherwise only to the right
    std::uint8_t stop_list_handling;   // 1 node, 2 collocate, 3 either stop-listed: left out
    std::uint8_t one_measure_suffices; // a pair passes when any measure reaches its minimum
    std::uint8_t reserved9[7];
    std::int32_t span;      // words on each side (low 16 bits; 0 reads as 5)
    std::int32_t min_joint; // minimum joint frequency
    std::int32_t reserved24;
    float min_strength[RelationshipStatsCount]; // in measure order
    std::uint8_t reserved72[24];
    std::int32_t min_texts;          // minimum number of texts of a pair
    std::int32_t min_collocate_freq; // minimum frequency of the collocate
    std::uint8_t reserved104[76];
};
#pragma pack(pop)
static_assert(sizeof(TRelation_settings32) == 180);
static_assert(offsetof(TRelation_settings32, left_and_right) == 6);
static_assert(offsetof(TRelation_settings32, one_measure_suffices) == 8);
static_assert(offsetof(TRelation_settings32, span) == 16);
static_assert(offsetof(TRelation_settings32, min_joint) == 20);
static_assert(offsetof(TRelation_settings32, min_strength) == 28);
static_assert(offsetof(TRelation_settings32, min_texts) == 96);
static_assert(offsetof(TRelation_settings32, min_collocate_freq) == 100);

// The span of the settings: its low 16 bits, 5 when they are 0.
int RelationshipSpanOf(const TRelation_settings32 &s);

// The relationship statistics of one word pair.
struct TRelationshipStatsRec
{
    std::int32_t texts = 0;
    std::int32_t freq1 = 0;
    std::int32_t freq2 = 0;
    std::int32_t joint = 0;
    std::int32_t gap = 0;                                 // the distance with the highest count
    std::array<float, RelationshipStatsCount> measures{}; // in measure order
    std::array<std::int32_t, 5> further{};                // kept at 0
    std::int32_t type1 = 0;
    std::int32_t type2 = 0;
    QString word1;
    QString word2;
};

namespace lxrelat {
// The saved image of a record's numbers (texts up to the five further fields).
inline constexpr int ImageBytes = 84;
// Older records: 56 bytes from version 4, 12 bytes below; type numbers from version 14.
inline constexpr int OldImageBytes = 56;
inline constexpr int OldestImageBytes = 12;
inline constexpr int FirstOldImageVersion = 4;
inline constexpr int TypeNumbersVersion = 14;
inline constexpr int Current = 16;
// The mark that starts a saved list.
inline constexpr std::uint32_t StreamMark = 0xABCDFEDCu;
// Grid columns.
inline constexpr int N = 0;
inline constexpr int Word1 = 1;
inline constexpr int Freq1 = 2;
inline constexpr int Word2 = 3;
inline constexpr int Freq2 = 4;
inline constexpr int Texts = 5;
inline constexpr int Gap = 6;
inline constexpr int Joint = 7;
inline constexpr int FirstMeasureColumn = 8; // MI, Z, MI3, LogL, T, Dice, LogRatio, ...
inline constexpr int LastMeasureColumn = 18;
inline constexpr int Category = 19;
} // namespace lxrelat

// The 84-byte little-endian image of a record's numbers, and the numbers of an image.
std::array<std::uint8_t, lxrelat::ImageBytes> RelationshipImage(const TRelationshipStatsRec &r);
void RelationshipFromImage(const std::uint8_t *image, TRelationshipStatsRec &r);

// The sort keys of the relationships list.
enum TRelationship_Sort_system : std::uint8_t {
    RelatSort_by_word1,
    RelatSort_by_freq1,
    RelatSort_by_word2,
    RelatSort_by_freq2,
    RelatSort_by_n_files,
    RelatSort_by_gap,
    RelatSort_by_joint,
    RelatSort_by_MI_score,
    RelatSort_by_Z_score,
    RelatSort_by_MI3_score,
    RelatSort_by_LogL_score,
    RelatSort_by_T_score,
    RelatSort_by_Dice,
    RelatSort_by_LogRatio,
    RelatSort_by_category,
    RelatSort_by_CondProbA,
    RelatSort_by_CondProbB,
    RelatSort_by_DeltaPA,
    RelatSort_by_DEltaPB,
};

// The measure a grid column 8 to 18 shows (-1 for another column).
int RelationshipMeasureOfColumn(int column);

class TRelationshipsList;

class TRelationshipEntry : public TLXBaseListObject
{
public:
    TRelationshipEntry(TLXBaseDataClass *list, TLXBaseHolder *holder);

    TRelationshipStatsRec data;

    void ZeroTheDataRec() override { data = TRelationshipStatsRec(); }
    TNumberDisplayAndSinglesRec GetAValueAsSingle(int row, int column) const override;
    // Column 1 word 1, column 3 word 2, column 19 the category; otherwise empty.
    QString GetAWordAsString(int row, int column) const override;
    void SetAWordAsString(int row, int column, const QString &text) override;
    QString MainWordOnly() const override { return data.word1; }
    QStringView MainWordAsPointer() const override { return data.word1; }
    std::int32_t MainWordFrequency() const override { return data.freq1; }
    std::int32_t MainNTexts() const override { return data.texts; }
    // The record image, both words in the list's width, then both type numbers; reading
    // follows the list's version.
    [[nodiscard]] bool ReadFromStream(QIODevice &s) override;
    [[nodiscard]] bool SaveToStream(QIODevice &s) const override;

private:
    const TRelationshipsList *List() const;
};

class TRelationshipsList : public TLXYoungerSister
{
public:
    // indexWordList: the index's word list, whose text format the entries' words follow.
    // handler: the index handler that owns the list (kept, never used here).
    TRelationshipsList(TLXBaseHolder *holder, TLXEldestSister *indexWordList,
                       std::int32_t toolSignature, const TRelation_settings32 &settings,
                       const QString &name, void *handler = nullptr);

    TRelationshipEntry *At(int i) const { return static_cast<TRelationshipEntry *>(Get(i)); }
    void *Handler() const { return m_handler; }
    const QString &Name() const { return m_name; }
    void SetName(const QString &name) { m_name = name; }
    const TRelation_settings32 &Settings() const { return m_settings; }
    void SetSettings(const TRelation_settings32 &s) { m_settings = s; }
    // The working percent maximum that the settings text states.
    float working_percent_max = 100.0f;
    // Whether the entries' words are UTF-16 (else 8-bit, Latin-1 characters).
    bool Wide() const;

    // Adds an entry holding rec; gives its index.
    int AddRelationship(const TRelationshipStatsRec &rec);
    // A copy of entry i's record; an empty record outside the list.
    TRelationshipStatsRec MIData(int i) const;
    // Kind 2 searches by word 2, anything else by word 1.
    void SetCompareFunct(int kind) { m_searchByWord2 = kind == 2; }
    bool SearchesByWord2() const { return m_searchByWord2; }
    int Find_Word(const QString &word, bool ignoreCase) const override;
    // The holder's locale := lcid, then a full sort on the level's current settings.
    void CompleteResort(std::uint32_t lcid, int level);
    QString GetStatusbarDataAsString(int i) const;

    TNumberDisplayAndSinglesRec NumericalData(int column, int row) const override;
    TGrid_data_rec DrawgridDataRec(int column, int &row, TGrid_alternatives alt) override;
    std::uint8_t HeaderColumnToSortNeeded(TSortLevel level, int column) const override;
    int CompareWithBase(const TLXBaseListObject &entry, int level) const override;
    int CompareMainWords(const QString &a, const QString &b) const override;
    // Levels 0, 1 and 2 on word 1, MI and texts, ascending.
    void SetSortSettingsToDefault(bool clearAll) override;
    QStringList DetailsOfCurrentSettings() const override;
    // Version at least 16, the mark, the name, then the base list with the entries.
    [[nodiscard]] bool SaveToStream(QIODevice &s) override;
    // Also reads the two older forms that began with the name; false for any other start.
    [[nodiscard]] bool ReadFromStream(QIODevice &s) override;
    void Remove(int i) override;
    // Empties the list; the headings stay.
    void Clear() override;

private:
    void *m_handler;
    QString m_name;
    TRelation_settings32 m_settings{};
    bool m_searchByWord2 = false;
    mutable TLocaleCollator m_collator;
};
