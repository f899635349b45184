#pragma once

// The collocate list of a concordance: one row per collocate with its total, left and right
// totals, texts, a count per position of the collocate span and eleven association measures.
// It sorts by any column, joins lemma forms, gives word-cloud data and is saved inside the
// concordance file after the concordance lines.

#include "concordance/collocate_tree.h"
#include "model/work_base.h"
#include "runtime/lists/collocate_records.h"

#include <QIODevice>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

class TConcordanceHolder;
class TConcordanceList;
class TCollocateList;

namespace lxcolloc {
// The list kind of collocate lists.
inline constexpr TLantrovexList ListKind = 5;
// Grid columns; the position columns start at the kind's standard number of headings.
inline constexpr int N = 0;
inline constexpr int Word = 1;
inline constexpr int With = 2;
inline constexpr int FirstMeasure = 3;
inline constexpr int LastMeasure = 13;
inline constexpr int Set = 14;
inline constexpr int Texts = 15;
inline constexpr int Total = 16;
inline constexpr int TotalLeft = 17;
inline constexpr int TotalRight = 18;
inline constexpr int FirstPosition = 19;
// Sort kinds beyond the column numbers 2 to 18.
inline constexpr std::uint8_t SortAlphabetical = 0;
inline constexpr std::uint8_t SortCapitalsFirst = 1;
inline constexpr std::uint8_t SortReversed = 20;
inline constexpr std::uint8_t SortLength = 21;
inline constexpr std::uint8_t SortPosition = 19;
// Versions of the saved list: the search word's text from 12, lemma data and the whole record
// from 13; 23 and above written now.
inline constexpr int OldRecords = 11;
inline constexpr int WithSearchWord = 12;
inline constexpr int Current = 23;
// The lowest version a saved concordance writes.
inline constexpr int SavedAtLeast = 13;
} // namespace lxcolloc

// The base headings of list kind 5; registered once, at first use.
void RegisterCollocateHeadings();

// Reads a collocate record of the older layout (lists below version 11) into a zeroed rec:
// the first five numbers, the word, n position counts (n bounded by the bytes left and by the
// widest span), then the search word's index when level > 0 and the texts when level > 1.
// False when nothing came or the record is damaged.
[[nodiscard]] bool ReadOldCollocateRecord(QIODevice &s, bool wide, int level,
                                          TCollocateEntryRec32 &rec);

// The list's settings (16 bytes in the original layout).
struct TCollocateSettings
{
    Tdouble_colloc_span setting_of_spans;
    std::int32_t Current_CollocFreqnum = 0; // position index of the current position sort
    bool current_has_set_column = false;
    bool current_most_frequent = false; // set while a position cell shows the row's highest count
    bool saved_relationships_computed = false;
    bool saved_relations_computed_before21_04_16 = false;
    bool spare_setting_of_showing_percentage = false;
};

class TCollocateEntry : public TLXBaseListObject
{
public:
    TCollocateEntry(TLXBaseDataClass *list, TLXBaseHolder *holder);
    TCollocateEntry(TLXBaseDataClass *list, TLXBaseHolder *holder, TCollocateEntryRec32 d);

    TCollocateEntryRec32 data;

    bool IsCurrentGridRow() const override { return data.is_current_grid_row; }
    void SetCurrentGridRow(bool on) override { data.is_current_grid_row = on; }
    void ZeroTheDataRec() override;
    void ConvertEntryToUnicode(int codePage) override;
    TNumberDisplayAndSinglesRec GetAValueAsSingle(int row, int column) const override;
    QString MainWordOnly() const override { return data.word; }
    QString MainWordPrefix() const override { return data.prefix; }
    QString MainWordSuffix() const override { return data.suffix; }
    QString GetAWordAsString(int row, int column) const override;
    void SetAWordAsString(int row, int column, const QString &text) override;
    QString GetAPrefixAsString(int column) const override;
    void SetAPrefixAsString(int row, int column, const QString &text) override;
    QString GetASuffixAsString(int column) const override;
    void SetASuffixAsString(int row, int column, const QString &text) override;
    // Bytes 0 to 27, 48 to 67 and 72 to 271 of the record, the three texts in the list's
    // width, the search word, then the position counts and lemma position counts, each after
    // its int32 length. Lists below version 11 hold the older record.
    [[nodiscard]] bool ReadFromStream(QIODevice &s) override;
    [[nodiscard]] bool SaveToStream(QIODevice &s) const override;
    QStringView MainWordAsPointer() const override { return data.word; }
    std::int32_t MainNTexts() const override { return data.text_count; }
    std::int32_t MainWordFrequency() const override { return data.total; }
    int MainWordLength() const override
    {
        return int(data.prefix.size() + data.word.size() + data.suffix.size());
    }

    // The five lemma totals := 0 and the lemma position counts emptied.
    void ClearLemmaData();

private:
    TCollocateList *List() const;
    // A text in the list's width (8-bit lists keep Latin-1 text).
    QString inListWidth(const QString &text) const;
};

class TCollocateList : public TLXYoungerSister
{
public:
    TCollocateList(TConcordanceHolder *APatrao, TConcordanceList *AMainList);
    ~TCollocateList() override;

    TCollocateEntry *At(int i) const { return static_cast<TCollocateEntry *>(Get(i)); }
    TConcordanceHolder *Patrao() const { return fpatrao; }

    TCollocateSettings CollocateSettings;
    // The column whose values weigh the word cloud.
    int cloud_column = lxcolloc::Total;
    // The lowest and highest totals read.
    std::int32_t lowest_freq = 0;
    std::int32_t highest_freq = 0;
    // How the word column sorts: 1 reversed, 2 by length, 3 capitals first, else alphabetically.
    std::uint8_t word_sort_choice = 0;
    // The display setting of counts: position, text and left/right cells show plain counts
    // when set, percentages when not.
    bool show_counts = false;
    // Told when a measure column is chosen for sorting before the measures exist.
    std::function<void()> OnAssociationNotComputed;
    // Lemma forms are joined (the holder's flag while the lemma check runs).
    bool lemmas_joined = false;
    // The number of search words that had collocates when the list was last computed.
    void SetNodeSWCount(int n) { m_nodeSWCount = n; }
    int NodeSWCount() const { return m_nodeSWCount; }

    // A copy of row ARow's record; a zeroed record outside the list.
    TCollocateEntryRec32 CollocateData(int ARow) const;
    // The sort position of a cell: 102 unless use_main is set and TrueCol is a position column
    // within the row's counts; then the left horizon + the column's position index.
    int ColToSpan(int TrueCol, int ARow, bool use_main) const;
    // The holder's locale := newLCID, a full sort on TrueCol, the progress cleared.
    void CompleteResort(std::uint32_t newLCID, int TrueCol);
    // setting_of_spans from the holder's collocate horizons; true.
    bool ComputeLeftAndRightSpan();
    // The lemma value of a cell.
    float LemmaFrequencies(int TrueCol, int ARow) const;
    // Clears every entry's lemma data, then gives each entry with joined forms its own values
    // plus theirs; sets lemmas_joined when some entry has forms.
    void DoPostJoinOrUnjoiningOperation();
    // Joins the lemma list's forms under their head words when stage is the current tool's
    // lemmatisation moment, then totals the lemmas.
    void CheckLemmas(TLemMatchStopRelHolder &store, std::uint8_t stage, bool case_sensitive,
                     bool adjusting);
    // Makes the headings hold the association measures' headings (after they were computed).
    void EnsureMIHeadingsIncludeWith();
    // The first position column: the kind's standard number of headings.
    int FirstPositionColumn() const;
    // Whether the measures of the rows are set (computed or read).
    bool RelationshipsComputed() const;

    bool CloudDataNeedsSorting() const { return cloud_column != lxcolloc::Total; }
    int Cumulative_distinguisher() const override { return -1; }
    TGrid_data_rec DrawgridDataRec(int column, int &row, TGrid_alternatives alt) override;
    std::uint8_t HeaderColumnToSortNeeded(TSortLevel level, int column) const override;
    void GetNextCloudDatum(TCloudDatum &datum) override;
    QStringList LemmaListFromThisList() const override;
    TNumberDisplayAndSinglesRec NumericalData(int column, int row) const override;
    // The base's list read, then the measures of old lists, the headings and the hidden
    // measure columns.
    [[nodiscard]] bool ReadFromStream(QIODevice &s) override;
    void Remove(int i) override;
    bool Set1Sort(TSortLevel level, int column, TToggle toggle) override;
    // Version := max(version, 23), then the base's list save.
    [[nodiscard]] bool SaveToStream(QIODevice &s) override;
    // Keeps the reversed word of a reversed sort's base, so that it is reversed once per base.
    void SetBase(const TLXBaseListObject &entry, int level) override;
    int CompareWithBase(const TLXBaseListObject &entry, int level) const override;
    // The entry's word reversed against the base's, by the holder's locale.
    int CompareWordsReverse(const TLXBaseListObject &entry, int level) const override;
    // Word order by the holder's locale.
    int CompareMainWords(const QString &a, const QString &b) const override;
    void SetSortAlphAscending() override;
    void SetSortSettingsToDefault(bool clearAll) override;
    void Clear() override;

private:
    friend class TCollocateEntry;
    TNumberDisplayAndSinglesRec cellValue(int column, int row, bool lemma) const;
    // The position index of a level's sort column.
    int sortPosition(int level) const;

    TConcordanceHolder *fpatrao;
    QString freverse_word;
    // The sort level freverse_word belongs to; -1 for none.
    int m_reverseLevel = -1;
    int m_cloudCursor = 0;
    int m_nodeSWCount = 0;
    mutable TLocaleCollator m_collator;
    mutable bool m_mostFrequent = false;
};
