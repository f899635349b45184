#pragma once

// The patterns of a concordance: for each position from five left of the hit to five right of
// it, the words found there, most frequent first. One word tree per position counts the words;
// row r of the pattern list holds the r-th most frequent word of every position.

#include "model/general_trees.h"
#include "model/work_base.h"
#include "runtime/conc_spans.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class TConcordanceHolder;

// A pattern row: for positions 45 to 55 (index 0 to 10) a word and its frequency; 0 and an
// empty word where the row has none.
struct TPatternEntryRec
{
    std::array<std::int32_t, 11> freqs{};
    std::array<QString, 11> ws;
    std::int32_t sw_number = 0;
};

class TPatternEntry final : public TLXBaseListObject
{
public:
    TPatternEntry(TLXBaseDataClass *list, TLXBaseHolder *holder, TPatternEntryRec d = {});

    TPatternEntryRec data;

    void ZeroTheDataRec() override;
    // In a 8-bit list each word's Latin-1 characters become the code page's characters.
    void ConvertEntryToUnicode(int codePage) override;
    // Column k gives word index k (position 45 + k), mirrored in a right-to-left list; empty
    // outside 0 to 10.
    QString GetAWordAsString(int row, int k) const override;
    void SetAWordAsString(int row, int k, const QString &text) override;
    // The 44 bytes of freqs, the eleven words in the list's width, then (list version 11 on)
    // sw_number. False when the stream ends inside the row.
    [[nodiscard]] bool ReadFromStream(QIODevice &s) override;
    [[nodiscard]] bool SaveToStream(QIODevice &s) const override;
    QString MainWordOnly() const override { return data.ws[5]; }
};

// The lowest list version whose rows carry sw_number.
namespace lxpattern {
inline constexpr int SwNumberVersion = 11;
inline constexpr int Positions = 11;
} // namespace lxpattern

class TPatternsList final : public TLXYoungerSister
{
public:
    TPatternsList(TLXBaseHolder *holder, TLXEldestSister *elder);

    std::int32_t lowest_freq = 0;
    std::int32_t highest_freq = 0;
    // The grid column (1 to 11) whose words the cloud gives.
    int cloud_column = 6;
    // The holder's locale is a right-to-left one: column c shows position 56 - c in the words,
    // the numbers and the cloud alike.
    bool right_to_left = false;

    bool IsUnicode() const { return GetTextFormat() == lxformat::Unicode; }
    TPatternEntry *Row(int row) const;
    // A copy of the record of row (empty outside the list).
    TPatternEntryRec PatternData(int row) const;
    // The word index (0 to 10) that grid column c (1 to 11) shows; -1 for any other column.
    int WordIndexOfColumn(int column) const;

    bool CloudDataNeedsSorting() const { return true; }
    // The word at the cloud column of row i with its frequency; an empty datum for a row or
    // cloud column outside the list.
    TCloudDatum GetOneCloudDatum(int i) const;
    void GetNextCloudDatum(TCloudDatum &datum) override;
    // Column 0 the row number, 1 to 11 the frequencies, from 12 the added columns.
    TNumberDisplayAndSinglesRec NumericalData(int column, int row) const override;
    TGrid_data_rec DrawgridDataRec(int column, int &row, TGrid_alternatives alt) override;
    // Raises the version to at least 11 first: every row is written with its sw_number.
    [[nodiscard]] bool SaveToStream(QIODevice &s) override;
    [[nodiscard]] bool ReadFromStream(QIODevice &s) override;
    void Clear() override;

private:
    int m_cloudCursor = 0;
};

// A word counted in a pattern tree.
struct TPatternTreeRec
{
    QString w;
    std::int32_t freq = 0;
};

// A copy of a tree item that passed the walk; rank is {position, order in the walk, frequency}.
struct TPatternTreeRecHolder
{
    TPatternTreeRecHolder(TPatternTreeRec e, std::int32_t position, std::int32_t order)
        : data(std::move(e)), rank{position, order, data.freq}
    {
    }
    TPatternTreeRec data;
    std::int32_t rank[3];
};

// The words that passed a tree's walk; sorts by descending frequency (ties keep the walk's
// order).
class TPatternFreqList final : public T3SortYieldingList<TPatternTreeRecHolder>
{
public:
    TPatternTreeRec &At(int i) const { return Get(i)->data; }
    void SortByFrequency() { SortItems(0, Count() - 1); }
    void SetBase(const TPatternTreeRecHolder &item, int level) override;
    int CompareWithBase(const TPatternTreeRecHolder &item, int level) const override;

private:
    const TPatternTreeRecHolder *m_base = nullptr;
};

// A word at every position, counted over all lines: its text (upper-cased unless the
// concordance is case-sensitive) and its frequency at positions 45 to 55 (index 0 to 10).
struct TPatternCountedWord
{
    QString w;
    std::array<std::int32_t, lxpattern::Positions> freqs{};
};

// Counts the words at one position. A word passes the walk when at least fminimum_frequency
// (a value below 1 counts as 1, so the 19 seeds never pass), longer than fMinimum_length
// characters and not stop-listed.
class TPatternTree final : public TLXGeneralTree
{
public:
    TPatternTree(TConcordance_span span, TConcordanceHolder *holder, int minimumLength,
                 int minimumFrequency, bool unicode, std::uint32_t lcid);
    ~TPatternTree() override;

    TConcordance_span fspan;
    int fMinimum_length;
    int fminimum_frequency;
    TConcordanceHolder *fpatrao;
    TPatternFreqList fFreqList;
    // When set, a word it answers true for does not pass.
    std::function<bool(const QString &word)> stopListed;

    // The characters of w; 0 for an empty word.
    int WordLength(const QString &w) const { return int(w.size()); }
    // Whether an item of this text and frequency passes the walk.
    bool Passes(const QString &w, std::int32_t freq) const;
    // Counts one more occurrence of word (a new item, or the item's freq grows by 1).
    void AddWord(QStringView word);
    // Fills fFreqList as the walk would from words already counted: words holds every word
    // in the walk's order (code unit by code unit); those found at the tree's position that
    // pass are appended.
    void TakeCounted(const std::vector<TPatternCountedWord> &words);

    void Do_Found_Match(anything_ptr &item) override;
    void Do_In_Order(anything_ptr &item) override;
    void Do_Deleting(anything_ptr &item) override;
    int CompareItems(const void *a, const void *b) override;
    using TLXGeneralTree::Seed_Tree;
    void Seed_Tree(std::uint32_t locale);
};

// The words at positions 45 to 55 of every line, counted in one pass. Each distinct text is
// kept once, with its counts by position beside it, in an open-addressed table shared by the
// eleven positions: a word met again costs one hash look-up and no copy. Texts are compared
// as found in the line and upper-cased once per distinct text when the counts are taken.
class TPatternWordCounts
{
public:
    explicit TPatternWordCounts(bool caseSensitive) : m_caseSensitive(caseSensitive) {}

    // Counts the word at line[from, to) at position index k (0 to 10).
    void Add(int k, QStringView line, qsizetype from, qsizetype to);
    // Every word counted, upper-cased unless case-sensitive (spellings that upper-case alike
    // become one word), in the order of the pattern trees' walk (code unit by code unit).
    std::vector<TPatternCountedWord> TakeCounted();

private:
    // One cache line per text.
    struct alignas(64) Entry
    {
        std::uint64_t hash;
        std::uint32_t offset; // into text
        std::uint32_t length;
        std::array<std::int32_t, lxpattern::Positions> counts;
    };
    // A table of distinct texts. A slot holds entry index + 1 in its low half (0 when free)
    // and the high half of the text's hash in its high half, so that a slot of another text
    // is mostly passed over without reading its entry.
    struct Table
    {
        std::vector<Entry> entries;
        std::vector<char16_t> text;
        std::vector<std::uint64_t> slots;
        void count(int k, const char16_t *s, std::uint32_t n);
        void grow();
    };
    bool m_caseSensitive;
    // Texts as found in the lines.
    Table m_found;
    // Texts already upper-cased in their line: a word beginning or ending inside a surrogate
    // pair, which the line's upper-casing treats as one character.
    Table m_upper;
};
