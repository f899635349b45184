#pragma once

// The character rows of a run: one row per UTF-16 code unit that occurred (tab and carriage
// return always), with its kind, count and counts at the first word positions.

#include "runtime/lists/sort_yielding_list.h"

#include <QString>

#include <array>
#include <cstdint>

enum TCharKind : std::uint8_t { c_letter, c_digit, c_punct, c_other, c_control };

// Counts at word positions 1 to 10; index 0 is position 1.
using TWordPositions = std::array<std::int64_t, 10>;

struct TCharDataRec
{
    TCharKind charkind = c_letter;
    QString code_name;   // the character, or the name text of tab, line feed, CR and space
    QString replacement; // what a conversion puts in its place
    QString wd_class;    // c_other rows: the Unicode category name
    std::int32_t code_number = 0;
    std::int64_t freq = 0;
    TWordPositions word_positions{};
};

class TCharDataList;

class TCharDataHolder
{
public:
    TCharDataHolder(const TCharDataRec &rec, TCharDataList *APatrao) : data(rec), fPatrao(APatrao)
    {
    }

    TCharDataRec data;
    TCharDataList *fPatrao;
};

// Sort keys (values of currentsort).
enum TCharSortKey : int {
    csCode = 0,
    csName = 1,
    csKind = 2,
    csFreq = 3,
    csFreq2 = 4,
    csColumnValue = 5, // the value chosen by the last header click: 0 freq, 1 to 8 positions
};

class TCharDataList : public T3SortYieldingList<TCharDataHolder>
{
public:
    void Clear() override;
    void AddRow(const TCharDataRec &rec);
    const TCharDataRec &Row(int i) const { return Get(i)->data; }
    TCharDataRec &Row(int i) { return Get(i)->data; }

    // Writes every row's unquoted text, one a line, as UTF-16 LE with a byte-order mark.
    // Throws when the file cannot be written.
    bool SavedToText(const QString &fileName) const;

    // Sorts for a click on header column k of the characters grid (0 code, 1 character,
    // 2 replacement, 3 type, 4 percentage, 5 frequency, 6 to 13 positions 1 to 8).
    void SortForHeaderColumn(int column);

    // The keys of the three sort levels (-1: no level) and their directions.
    std::array<int, 3> currentsort{csCode, -1, -1};
    std::array<bool, 3> descending{false, false, false};
    // The units from 32 up (the total shown); and every unit, those below 32 too.
    std::int64_t total_characters = 0;
    std::int64_t total_all_units = 0;
    // The total a row's percentage is taken of: a unit below 32 is no part of
    // total_characters, so its share is of the total that holds it.
    std::int64_t PercentTotalOf(const TCharDataRec &rec) const
    {
        return rec.code_number < 32 ? total_all_units : total_characters;
    }
    int column_value = 0; // 0 freq, 1 to 8 position counts

    int SortLevelsInUse() const override;
    bool SortLevelAscending(int level) const override;
    void SetBase(const TCharDataHolder &item, int level) override;
    int CompareWithBase(const TCharDataHolder &item, int level) const override;

private:
    // The compare base of each level: a number or a text, by the level's key.
    std::array<std::int64_t, 3> base_int{};
    std::array<QString, 3> base_str;
};

// The percentage of freq in total (freq × 100 when the total is 0).
double CharPercentValue(std::int64_t freq, std::int64_t total);
// "%.2n %%" of that percentage.
QString CharPercentText(std::int64_t freq, std::int64_t total);
// The type cell: letter, digit, punctuation, the category name, or empty for c_control.
QString CharKindText(const TCharDataRec &rec);
// Three-way comparison of two values.
template <typename T> int CompareValues(const T &a, const T &b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// One row's fields joined by tabs. quoted: the clipboard form, where a character above 32
// stands inside single quotes with a blank on each side.
QString CharDataRowText(const TCharDataRec &rec, std::int64_t total, bool quoted);
