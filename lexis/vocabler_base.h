#pragma once

// The word list: rows of a word with its prefix, suffix, frequency, number of texts and
// dispersion; its saved form, look-up, merging, import from text lines, its sort column kinds
// and the values and texts of its grid cells.

#include "model/work_base.h"
#include "platform/text/locale_collation.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <vector>

class T_WholeVocablerHolder;
class TIndexHandler;
class TLXVocabler;
class TVocablerEntry;

// The data of one row. The entry owns its strings; an absent string is an empty one.
struct TVocabler_entry_rec
{
    std::int32_t n_texts = 0; // texts the word occurs in
    std::int32_t freq = 0;    // occurrences
    float dispersion = 0;     // over the texts; 0 when not computed
    QString word;             // a cluster holds several words separated by spaces
    QString prefix;
    QString suffix;
};

// Versions of a stored word list and of its entries.
namespace lxvocversion {
inline constexpr int Affixes = 11;    // prefix and suffix are stored; lists are written with 11+
inline constexpr int Dispersion = 22; // the entry stores its dispersion
inline constexpr int Current = 24;    // written by this program
} // namespace lxvocversion

// Column kinds of the entry's text accessors.
namespace lxcolkind {
inline constexpr int Word = 1;
inline constexpr int Frequency = 2;
inline constexpr int Texts = 4;
inline constexpr int Category = 8;
} // namespace lxcolkind

// Sort column kinds of the word list: what a sort level compares.
namespace lxvocsort {
inline constexpr std::uint8_t Alphabetical = 0;
inline constexpr std::uint8_t Capitals = 1;
inline constexpr std::uint8_t Reverse = 2;
inline constexpr std::uint8_t Length = 3;
inline constexpr std::uint8_t Prefix = 4;
inline constexpr std::uint8_t Suffix = 5;
inline constexpr std::uint8_t Texts = 6;
inline constexpr std::uint8_t Dispersion = 7;
inline constexpr std::uint8_t Category = 8;
inline constexpr std::uint8_t Lemmas = 9;
inline constexpr std::uint8_t Extra = 10;
inline constexpr std::uint8_t Frequency = 11;
inline constexpr std::uint8_t RelativeEntropy = 12;
inline constexpr std::uint8_t WordsInCluster = 13;
inline constexpr std::uint8_t Last = 13;
} // namespace lxvocsort

// Grid columns of the word list, its heading kinds and the cells' display kinds.
namespace lxvoccol {
inline constexpr int N = 0;
inline constexpr int Word = 1;
inline constexpr int Frequency = 2;
inline constexpr int FrequencyPercent = 3;
inline constexpr int Texts = 4;
inline constexpr int TextsPercent = 5;
inline constexpr int Dispersion = 6;
inline constexpr int Lemmas = 7;
inline constexpr int Set = 8;
// Heading kinds (TGrid_head32::kind_code) of the word list's columns.
inline constexpr std::uint8_t TextHeading = 0;
inline constexpr std::uint8_t NumberHeading = 1;
inline constexpr std::uint8_t SetHeading = 8;
// An extra column's heading kind is 16 plus its extra-column type (0 computed: a user column
// whose heading is its formula; 2 relative entropy).
inline constexpr std::uint8_t ExtraHeading = lxcell::ComputedHeading;
// The value of a cell that has none.
inline constexpr float NotApplicable = lxcell::NotApplicable;
// Display kinds of a numeric cell.
inline constexpr std::uint8_t Integer = lxcell::Integer;
inline constexpr std::uint8_t Decimal = lxcell::Decimal;
inline constexpr std::uint8_t Percent = lxcell::Percent;
inline constexpr std::uint8_t PerMillion = lxcell::PerMillion;
// The frequency-ordered view and the plain view.
inline constexpr TGrid_alternatives PlainView = 6;
inline constexpr TGrid_alternatives FrequencyView = 7;
} // namespace lxvoccol

// The base headings of the word list (kinds 0 and 23); registered once, at first use.
void RegisterVocablerHeadings();

class TVocablerEntry : public TLXBaseListObject
{
public:
    // The record's strings are taken over.
    TVocablerEntry(TLXBaseDataClass *list, TLXBaseHolder *holder,
                   TVocabler_entry_rec rec = TVocabler_entry_rec());

    TVocabler_entry_rec data;

    // Virtual operations, in slot order.
    void ZeroTheDataRec() override;
    // Replaces the three strings by their decoding from the 8-bit code page.
    void ConvertEntryToUnicode(int codePage) override;
    TNumberDisplayAndSinglesRec GetAValueAsSingle(int row, int column) const override;
    float GetDispersion() const override { return data.dispersion; }
    QString MainWordOnly() const override { return data.word; }
    QString MainWordPrefix() const override { return data.prefix; }
    QString MainWordSuffix() const override { return data.suffix; }
    // The text of a column kind (lxcolkind) of the entry that the row shows (EntryForRow);
    // empty when the row shows none.
    QString GetAWordAsString(int row, int column) const override;
    QString GetAWordPlusAffixesAsString(int row, int column) const override;
    // Sets a column kind of the row's entry and marks the list's words edited. A text that is
    // not a number sets the frequency or number of texts to 0.
    void SetAWordAsString(int row, int column, const QString &text) override;
    QString GetAPrefixAsString(int column) const override;
    void SetAPrefixAsString(int row, int column, const QString &text) override;
    QString GetASuffixAsString(int column) const override;
    void SetASuffixAsString(int row, int column, const QString &text) override;
    // The entry record in the owning list's version and string width.
    [[nodiscard]] bool ReadFromStream(QIODevice &s) override;
    [[nodiscard]] bool SaveToStream(QIODevice &s) const override;
    QStringView MainWordAsPointer() const override { return data.word; }
    std::int32_t MainNTexts() const override { return data.n_texts; }
    std::int32_t MainWordFrequency() const override { return data.freq; }
    // Characters of prefix, word and suffix together.
    int MainWordLength() const override;

    // Words in the word: a cluster of three words gives 3.
    int WordsInMainWord() const;
    // The entry that a grid row shows: in the frequency-ordered view the entry at that place
    // of the frequency order (none beyond its end); in any other view this entry.
    TVocablerEntry *EntryForRow(int row) const;
    // The frequency plus the total frequency of the forms joined to the entry.
    std::int64_t FrequencyWithJoined() const;

    // The entry's place among the sort keys while its list sorts (-1 otherwise), and the
    // first eight bytes of its key, which settle most comparisons.
    int sort_slot = -1;
    std::uint64_t sort_prefix = 0;

private:
    TLXVocabler *List() const;
    // The text as the list's string width holds it.
    QString InListWidth(const QString &text) const;
    // The record's fields from in (the stream, or the bytes of a list read from memory).
    template <typename Fields> bool readFields(Fields &in, TLXVocabler *list);
};

// The word list. Its frequency order (fFreqNums) lists the entry indices from the most
// frequent down; the frequency-ordered view (grid alternative 7) shows the entries that way.
class TLXVocabler : public TLXEldestSister
{
public:
    // noDispersion: the list starts without dispersion data.
    explicit TLXVocabler(TLXBaseHolder *holder, bool noDispersion = false,
                         TLantrovexList listKind = lxlist::WordList,
                         TGrid_alternatives gridAlternative = lxvoccol::PlainView);
    ~TLXVocabler() override;

    TVocablerEntry *At(int i) const { return static_cast<TVocablerEntry *>(Get(i)); }
    // Appends a new entry with the record; gives its index.
    int AddEntry(TVocabler_entry_rec rec);

    // Own data.
    // The cluster settings in force when the list was filled from an index.
    std::array<std::uint8_t, 40> fClusterSettings{};
    // The rank of each entry in frequency order (ComputedRankOrdersOfWords).
    std::vector<std::int32_t> fRankOrders;
    // The frequency order: element i is the index of the entry at place i.
    std::vector<std::int32_t> fFreqNums;
    // Rows are mapped through the frequency order.
    bool freq_order_in_use = false;
    // The list's smallest and largest frequency.
    std::int32_t smallest_freq = 0;
    std::int32_t largest_freq = 0;
    // How the word column sorts at the first level: 0 alphabetical, 1 backwards, 2 by length
    // (by words in the entry for a multi-word-unit list), 3 capitals first, 4 by prefix,
    // 5 by suffix.
    std::uint8_t word_sort_mode = 0;
    bool multi_word_unit_list = false;
    // Reverses alphabetical results when the first level descends.
    bool reversal_flag = false;
    // The predefined column set in use (0: the first, which shows dispersion).
    std::uint8_t predefined_column_set = 0;
    // Display style 3 shows lemma rows with the entries' own values.
    std::uint8_t display_style = 0;
    // Words keep their case (byte 20 of the word-list settings).
    std::uint8_t case_option = 0;

    // Maps a row through the frequency order when asked and possible (row then holds the
    // entry index) and gives that entry's record; an empty record when there is no entry.
    // The strings are the entry's own.
    TVocabler_entry_rec VocablerData(bool byFrequency, std::int32_t &row) const;
    // Entry index's frequency, plus its joined forms' total frequency when withJoined.
    std::int32_t CorrectFreq(int index, bool withJoined) const;
    // The sum of all frequencies.
    std::int64_t ComputedCurrentTokens() const;
    // Appends the zero-width space U+200B to the word of entry index.
    void AddASpaceToWordNumber(int index);
    // Marks every entry whose prefix, word and suffix hold both "<" and ">" deleted with mark,
    // every other entry with the opposite mark.
    void DeleteAllTaggedWords(bool mark);
    // Whether prefixes and suffixes take part in alphabetical comparisons.
    bool CanCompareAffix() const;
    // Sorts every row by the sort levels, showing what it sorts by for a long list.
    void SortWithProgress();
    // The name of a sort column kind (the text of its resource string).
    static QString SortKindName(std::uint8_t kind);
    // The locale comparison of words (ignoring case while ignoreCase is set).
    int CompareWords(QStringView a, QStringView b) const;
    // The relative entropy of the forms joined to an entry (0 without two forms or more).
    static double LemmasRelativeEntropy(const TVocablerEntry &entry);

    // Virtual operations of the list bases.
    void AdjustEntryCount() override;
    void CheckedPPMFormatHeading(int column, std::uint8_t kind, TGrid_data_rec &rec,
                                 TGrid_head32 &heading) override;
    // Rebuilds the frequency order; runs at the end of every sort.
    void DoAnyFreqSorting() override;
    bool BasedOnOneTextFile() const override;
    int Converted_Freq_Overall(int row, TGrid_alternatives alt) const override;
    int ConvertedToFrequency(int index, TGrid_alternatives alt) const override;
    int Cumulative_distinguisher() const override;
    bool DataHasAssociatedIndexData() const override;
    TGrid_data_rec DrawgridDataRec(int column, int &row, TGrid_alternatives alt) override;
    void DoASort(int column, int from, int to) override;
    void GetNextCloudDatum(TCloudDatum &datum) override;
    std::uint8_t HeaderColumnToSortNeeded(TSortLevel level, int column) const override;
    // Replaces the entries by the words and frequencies; gives the larger of the frequencies'
    // sum and givenTotal.
    std::int64_t ImportDataFromStringList(const TWordFrequencyLines &lines,
                                          std::int64_t givenTotal) override;
    // The value of a cell (row: an entry row of the grid alternative shown).
    TNumberDisplayAndSinglesRec NumericalData(int column, int row) const override;
    void RecomputeTokens() override;
    int LemmaWordColumn() const override { return lxvoccol::Lemmas; }
    // The flag byte, the frequency order, then the list base's body.
    [[nodiscard]] bool ReadFromStream(QIODevice &s) override;
    [[nodiscard]] bool SaveToStream(QIODevice &s) override;
    void SetBase(const TLXBaseListObject &entry, int level) override;
    void SetSortAlphAscending() override;
    int CompareWordsReverse(const TLXBaseListObject &entry, int level) const override;
    QStringList DetailsOfCurrentSettings() const override;
    // Adds the other list's entries: counts of equal words (with equal affixes) are added, new
    // words move over. The other list is left with what was not moved.
    bool MergeWith(TLXSister &other) override;
    int CompareWithBase(const TLXBaseListObject &entry, int level) const override;
    int CompareMainWords(const QString &a, const QString &b) const override;
    void Clear() override;

    // The holder when it is a word-list holder.
    T_WholeVocablerHolder *VocablerHolder() const;
    // Bytes left in the stream the list is reading (its size is asked once per read).
    qint64 BytesLeftToRead(const QIODevice &s) const;
    // Joins every pair of entries whose word is a whole-word run of the other's word, pair by
    // pair in index order (i, then each later j); with longerAsHead the containing cluster
    // becomes the head, else the contained one. Not undoable; stops at a panic state.
    void JoinClusters(bool longerAsHead);
    // Writes the compound words of the list (a word that splits into a head and a tail that are
    // both words of the list, each at least minPart letters and minFreq frequent) to output: a
    // workbook when its name ends exactly in ".xls" or ".xlsx", else UTF-16 text. Heads in the
    // prefix file and tails in the suffix file are not taken; either file may be missing.
    // False when the list has no entries, or when output could not be written (the
    // failed-to-save message says so).
    [[nodiscard]] bool ExportedCompounds(const QString &output, const QString &prefixFile,
                                         int minPart, std::int32_t minFreq,
                                         const QString &suffixFile);

    // Lemmas and equal words (vocabler_lemmas.cpp).
    // The base's lemma joining; with fold, every head then takes its forms' frequencies and
    // the forms leave the list for good.
    void CheckLemmas(TLemMatchStopRelHolder &store, std::uint8_t moment, bool findFlag, bool fold);
    void TellLemmasNoLongerJoined(int i) override;
    // One line "head -> form,form" (affixes included) per entry with joined forms.
    QStringList LemmaListFromThisList() const override;
    // One line per form joined to entry i: its prefix, word and suffix.
    void AddJoinedWordDataToStringlist(int i, QStringList &out) const override;
    // Hands each head and its forms to the index, which looks them up and keeps nothing.
    void CopyLemmasToIndex(TIndexHandler &index) const;
    // Two neighbouring entries whose words compare equal: the less frequent (the earlier of
    // two equally frequent) and the other.
    struct TEqualWordsPair
    {
        int less_frequent = -1;
        int other = -1;
        QString less_frequent_word;
        QString other_word;
    };
    // The pairs of neighbouring entries (deleted ones left out) whose words compare equal,
    // ignoring case unless the word-list settings keep it.
    std::vector<TEqualWordsPair> CheckForEqualStrings();
    // Marks the less frequent entry deleted and adds its frequency to the other's; false, and
    // nothing changes, when either is missing or the less frequent is already deleted.
    bool MergeEqualWords(const TEqualWordsPair &pair);
    // Adds the entry's frequency (at least 1, as the stop-listed tokens count it) to the
    // stop-list tally at its length (affixes included).
    void AdjustStopListWordLengths(const TLXBaseListObject &entry) override;

    // One join to make while the list is filled from an index: the entry, its lemma group (-1
    // for none) and whether the entry is a form of the group rather than its head.
    struct TIndexLemmaToAdd
    {
        int entry = -1;
        std::int32_t group = -1;
        bool form = false;
    };
    // Exists only while LoadedIndexData runs.
    std::unique_ptr<std::vector<TIndexLemmaToAdd>> fIndexLemmasToAdd;
    // Fills the list, emptied first, from the index's loaded types: one entry per type with its
    // frequency and texts (a type in the holder's stop list left out when that is in use), and
    // the list's smallest and largest frequency (2147483647 and 0 without entries). When the
    // holder's lemma list is in use, the forms of each of its head words are joined under the
    // head's entry. Keeps clusterBlock in fClusterSettings. True.
    bool LoadedIndexData(const TIndexHandler &index,
                         const std::array<std::uint8_t, 40> &clusterBlock);

private:
    struct Pivot
    {
        QString reversed;
        int caps = 0;
        QString category;
        double numeric = 0;
    };
    // Prepares the sort keys of the words of places from to to; false when there are none.
    void prepareSortKeys(int from, int to);
    void dropSortKeys();
    void sortOneLevelDirectly(int column, int from, int to);
    int compareAlphabetical(const TVocablerEntry &e, const TVocablerEntry &base) const;
    double extraValueOf(const TVocablerEntry &e) const;
    TNumberDisplayAndSinglesRec valueOfEntry(int column, int row, const TVocablerEntry &e) const;
    // A frequency as a percentage (or per million) of the holder's running words, when known.
    TNumberDisplayAndSinglesRec frequencyPercent(std::int32_t freq) const;
    const TLocaleCollator &collator() const;
    std::int32_t holderLCID() const;

    mutable TLocaleCollator m_collator;
    bool m_ignoreCase = false;
    std::array<Pivot, 3> m_pivots;
    std::vector<std::uint8_t> m_keys;
    std::vector<std::uint32_t> m_keyAt;
    bool m_keysReady = false;
    mutable int m_extraColumn = -1;
    int m_cloudCursor = 0;
    bool m_sawDispersion = false;
    qint64 m_readEnd = -1;
    // While a list is read from a buffer in memory: its bytes, which the entries read directly;
    // null otherwise.
    QByteArrayView m_readBytes;

    friend class TVocablerEntry;
};
