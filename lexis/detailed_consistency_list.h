#pragma once

// The detailed consistency list: for every word found in a set of saved word lists, its
// frequency in each of them, in how many it occurs and its total; beside it the relations list
// with, for every pair of word lists, the word types they share and their Dice coefficient; and
// the word tree that gathers the frequencies while the list is made. Saved inside the ".lst"
// file of list kind 4.

#include "model/general_trees.h"
#include "model/work_base.h"
#include "platform/settings_library/records.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class TDetailedConsistencyList;
class TDetailedConsistencyRelationsList;

namespace lxconsist {
// The relations list's list kind.
inline constexpr TLantrovexList RelationsKind = 22;
// Versions of the saved list: relations from 10, the settings block from 11, the per-file
// counts from 22, the 16-bit most-frequent column from 23.
inline constexpr int WithRelations = 10;
inline constexpr int WithSettings = 11;
inline constexpr int WithPerFileCounts = 22;
inline constexpr int Current = 23;
inline constexpr int RelationsCurrent = 10;
// The most frequent column is a 16-bit index, so a list holds at most this many word lists.
inline constexpr std::int32_t MaxWordLists = 32767;
// Memory the relations of one list may take (n x (n - 1) / 2 of them): 1 GiB. 1,000 word lists
// take about 50 MB; about 4,700 reach the limit.
inline constexpr std::int64_t MaxRelationsBytes = std::int64_t(1) << 30;
// Grid columns of the consistency list; word list f is shown in column FirstFileColumn + f.
inline constexpr int N = 0;
inline constexpr int Word = 1;
inline constexpr int Total = 2;
inline constexpr int WordLists = 3;
inline constexpr int Lemmas = 4;
inline constexpr int Set = 5;
inline constexpr int FirstFileColumn = 6;
// Grid columns of the relations list.
inline constexpr int RelFile1Name = 1;
inline constexpr int RelFile1Total = 2;
inline constexpr int RelFile2Name = 3;
inline constexpr int RelFile2Total = 4;
inline constexpr int RelMatches = 5;
inline constexpr int RelRelation = 6;
inline constexpr int RelSet = 7;
} // namespace lxconsist

// The base headings of list kinds 4 and 22; registered once, at first use.
void RegisterDetailedConsistencyHeadings();

// The number of relations of n word lists, one per unordered pair: n x (n - 1) / 2.
std::int64_t SingleArrayLengthForXInterRelationships(std::int64_t n);
// The place (from 0) of the pair of word lists x and y (0-based, x != y, either order) among
// those relations: the pairs (0,1), (0,2) ... (0,n-1), (1,2) ... in that order. -1 outside.
std::int64_t SingleArrayPosForXYValue(std::int64_t x, std::int64_t y, std::int64_t n);
// The memory that the relations of n word lists take, in bytes.
std::int64_t RelationsBytesNeeded(std::int64_t n);

// One word's row.
struct TDetailedConsistency_rec_Jan2020
{
    std::int16_t most_frequent_column = 0; // 0-based word list where the word is relatively
                                           // most frequent
    std::uint8_t is_current_grid_row = 0;
    std::uint8_t spares = 0;
    std::int32_t lemma_count = 0;   // forms joined to the word
    std::int32_t n_vlist_files = 0; // word lists the word occurs in
    std::int32_t row_total = 0;     // total frequency over all word lists
    std::vector<std::int32_t> freqs;
    QString w;
};

class TDetailedConsistencyEntry : public TLXBaseListObject
{
public:
    TDetailedConsistencyEntry(TLXBaseDataClass *list, TLXBaseHolder *holder);

    TDetailedConsistency_rec_Jan2020 data;

    void ZeroTheDataRec() override;
    bool IsCurrentGridRow() const override { return data.is_current_grid_row != 0; }
    void SetCurrentGridRow(bool on) override { data.is_current_grid_row = on ? 1 : 0; }
    TNumberDisplayAndSinglesRec GetAValueAsSingle(int row, int column) const override;
    QString MainWordOnly() const override { return data.w; }
    QStringView MainWordAsPointer() const override { return data.w; }
    std::int32_t MainWordFrequency() const override { return data.row_total; }
    std::int32_t MainNTexts() const override { return data.n_vlist_files; }
    // Text kind 1 the word, 5 the category, others the base's text.
    QString GetAWordAsString(int row, int column) const override;
    void SetAWordAsString(int row, int column, const QString &text) override;
    // The 16-byte head (the older 32-bit column layout below version 23), the owning list's n
    // frequencies, then the word in the list's string width. A stream too short for the
    // entries still to come fails before anything is allocated.
    [[nodiscard]] bool ReadFromStream(QIODevice &s) override;
    [[nodiscard]] bool SaveToStream(QIODevice &s) const override;

private:
    TDetailedConsistencyList *List() const;
};

// One pair of word lists. The names live once, in the relations list's name list; a relation
// holds their indices.
struct TInterFileRelation
{
    float relation = 0; // Dice coefficient
    std::int32_t word_type_matches = 0;
    std::int32_t file1_Total = 0;
    std::int32_t file2_total = 0;
    std::int32_t file1_name = -1;
    std::int32_t file2_name = -1;
};

class TDetailedConsistencyRelationsEntry : public TLXBaseListObject
{
public:
    TDetailedConsistencyRelationsEntry(TLXBaseDataClass *list, TLXBaseHolder *holder);

    TInterFileRelation data;

    void ZeroTheDataRec() override;
    TNumberDisplayAndSinglesRec GetAValueAsSingle(int row, int column) const override;
    // Text kind 1 the first word list's name, 3 the second's.
    QString GetAWordAsString(int row, int column) const override;
    QString MainWordOnly() const override;
    // The four numbers (16 bytes), then the two names as texts.
    [[nodiscard]] bool ReadFromStream(QIODevice &s) override;
    [[nodiscard]] bool SaveToStream(QIODevice &s) const override;

private:
    TDetailedConsistencyRelationsList *List() const;
};

// The relations list (list kind 22): one relation per pair of word lists.
class TDetailedConsistencyRelationsList : public TLXYoungerSister
{
public:
    TDetailedConsistencyRelationsList(TLXBaseHolder *holder, TLXEldestSister *elder);

    TDetailedConsistencyRelationsEntry *At(int i) const
    {
        return static_cast<TDetailedConsistencyRelationsEntry *>(Get(i));
    }
    // The shared name list: the index of name, added when new.
    std::int32_t NameIndex(const QString &name);
    QString Name(std::int32_t index) const;
    const QStringList &Names() const { return m_names; }
    // Makes count empty relations (after clearing the list).
    void MakeRelations(std::int64_t count);
    // The number of word lists the relations were made for.
    std::int32_t n_files = 0;

    TNumberDisplayAndSinglesRec NumericalData(int column, int row) const override;
    TGrid_data_rec DrawgridDataRec(int column, int &row, TGrid_alternatives alt) override;
    std::uint8_t HeaderColumnToSortNeeded(TSortLevel level, int column) const override;
    int CompareWithBase(const TLXBaseListObject &entry, int level) const override;
    void SetSortSettingsToDefault(bool clearAll) override;
    // Raises the version to 10, then the list base's body. Reading also checks the relation
    // count against the bytes left.
    [[nodiscard]] bool ReadFromStream(QIODevice &s) override;
    [[nodiscard]] bool SaveToStream(QIODevice &s) override;
    void Clear() override;

private:
    QStringList m_names;
    QHash<QString, std::int32_t> m_nameIndex;
};

class TDetailedConsistencyList : public TLXEldestSister
{
public:
    explicit TDetailedConsistencyList(TLXBaseHolder *holder);
    ~TDetailedConsistencyList() override;

    TDetailedConsistencyEntry *At(int i) const
    {
        return static_cast<TDetailedConsistencyEntry *>(Get(i));
    }
    TDetailedConsistencyRelationsList *Relations() const { return m_relations.get(); }

    // The number of word lists: this list's own count, which no other list changes.
    std::int32_t NFiles() const { return m_nFiles; }
    // Sets the count, its settings field and the sizes of the per-file arrays. False, and
    // nothing changed, for a count below 0 or above lxconsist::MaxWordLists.
    [[nodiscard]] bool SetNFiles(std::int32_t n);

    // The consistency settings; n_files mirrors NFiles when the list saves.
    TDetConsistSettings settings{};
    // Per word list: the running words of its texts (saved), and the grid column totals (not).
    std::vector<std::int32_t> per_file_counts;
    std::vector<std::int32_t> per_file_column_totals;
    // The list shows relative values in the word-list columns.
    bool show_relative = false;
    // How the word column sorts at the first level: 1 backwards, 2 by length, 3 capitals first.
    std::uint8_t word_sort_mode = 0;
    std::int32_t lowest_freq = 0;
    std::int32_t highest_freq = 0;

    // Every entry's row total and most frequent column: the first word list with the highest
    // share of its column total (the frequency itself when the total is 0), strictly above 0.
    void FinalUpdate(std::int32_t n);
    // The per-file column totals from the grid's columns, then FinalUpdate.
    void ComputeColumnTotals(int column) override;
    // Entry i's record; false (rec empty) out of range.
    bool DetailedConsistencyData(int i, TDetailedConsistency_rec_Jan2020 &rec) const;
    // Sorts the whole list under the holder's locale, with the sort's name as progress for a
    // long list.
    void CompleteResort();

    QStringList DetailsOfCurrentSettings() const override;
    void GetNextCloudDatum(TCloudDatum &datum) override;
    TNumberDisplayAndSinglesRec NumericalData(int column, int row) const override;
    TGrid_data_rec DrawgridDataRec(int column, int &row, TGrid_alternatives alt) override;
    std::uint8_t HeaderColumnToSortNeeded(TSortLevel level, int column) const override;
    bool Set1Sort(TSortLevel level, int column, TToggle toggle) override;
    int CompareWithBase(const TLXBaseListObject &entry, int level) const override;
    void SetSortSettingsToDefault(bool clearAll) override;
    void SetSortAlphAscending() override;
    int LemmaWordColumn() const override { return lxconsist::Lemmas; }
    // Whether the other list has as many word lists as this one (the rows line up).
    bool DonePreMergeChecks(const TLXSister &other) const override;
    [[nodiscard]] bool ReadFromStream(QIODevice &s) override;
    [[nodiscard]] bool SaveToStream(QIODevice &s) override;
    void Clear() override;

private:
    friend class TDetailedConsistencyEntry;
    // The word list a level of sort kind 5 compares by.
    std::array<int, 3> m_sortFile{};
    std::int32_t m_nFiles = 0;
    int m_cloudCursor = 0;
    std::unique_ptr<TDetailedConsistencyRelationsList> m_relations;
};

// One word while the list is made: its lemma count and its row of frequencies (one per word
// list) in the tree's table.
struct TDetailedConsistencyTreeItem
{
    QString word;
    std::int32_t lemma_count = 0;
    std::int64_t row = 0;
};

// The word tree that gathers the frequencies of every word list while a consistency list is
// made. Its walk (Traverse) turns each word into an entry of the list; FinishRelations then
// gives every relation the word types its two word lists share. The tree balances itself, so
// it needs no seed words.
class TDetailedConsistencyTree : public TLXGeneralTree
{
public:
    // n: the number of word lists (slots per item).
    TDetailedConsistencyTree(TDetailedConsistencyList *list, std::int32_t n,
                             TDetailedConsistencyRelationsList *relations);
    ~TDetailedConsistencyTree() override;

    // The word list (0-based) whose values the words added next carry.
    std::int32_t current_file = 0;

    // Adds a word's value for the current word list. A word already present adds the value to
    // that word list's slot (two entries of one list that meet once capitalised add up) and
    // adds the lemma count.
    void AddWord(const QString &word, std::int32_t value, std::int32_t lemmaCount);
    // The same in two steps, for a caller that keeps the items of words it met: the word's
    // item (added, with empty slots, when new; owned by the tree), then the value added to it.
    TDetailedConsistencyTreeItem *ItemOfWord(const QString &word);
    void AddToItem(TDetailedConsistencyTreeItem &item, std::int32_t value, std::int32_t lemmaCount);

    // Sets word_type_matches of every relation (at SingleArrayPosForXYValue) to the number
    // of words that both its word lists contain, as counted by the walk.
    void FinishRelations();

    void Do_Found_Match(anything_ptr &item) override;
    void Do_In_Order(anything_ptr &item) override;
    void Do_Deleting(anything_ptr &item) override;
    int CompareItems(const void *a, const void *b) override;
    void Seed_Tree() override;

private:
    TDetailedConsistencyList *m_list;
    TDetailedConsistencyRelationsList *m_relations;
    std::int32_t m_n;
    // The value and lemma count that Do_Found_Match adds.
    std::int32_t m_pendingValue = 0;
    std::int32_t m_pendingLemmas = 0;
    // The frequencies: row r of the table holds the word lists' values of the item with row r,
    // m_n of them, in chunks of RowsPerChunk rows. Chunks rather than an array per word keep the
    // many words of a run from costing an allocation each.
    static constexpr std::int64_t RowsPerChunk = 1024;
    std::vector<std::vector<std::int32_t>> m_table;
    std::int64_t m_rows = 0;
    std::int32_t *rowOf(std::int64_t row)
    {
        return m_table[size_t(row / RowsPerChunk)].data() + (row % RowsPerChunk) * m_n;
    }
    // Per word list, a bit per word of the walk that the word list contains.
    std::vector<std::vector<std::uint64_t>> m_wordBits;
    // Widens every row to n word lists.
    void widen(std::int32_t n);
    std::int64_t m_wordsWalked = 0;
};
