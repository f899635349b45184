#pragma once

// Chargrams: runs of a fixed number of consecutive word characters, each kept with where it
// stands in its word. The tree merges equal chargrams during a run; the list holds the rows
// after it.

#include "model/general_trees.h"
#include "runtime/lists/sort_yielding_list.h"

#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <vector>

enum TInitialMedialFinal : std::uint8_t { word_initial, word_medial, word_final };

struct TCharGramRec
{
    QString chargram; // a blank inside a chargram is written "_"
    std::int64_t freq = 0;
    TInitialMedialFinal word_position = word_initial;
};

class TCharGramList;

class TChargramHolder
{
public:
    TChargramHolder(const TCharGramRec &rec, TCharGramList *APatrao) : data(rec), fPatrao(APatrao)
    {
    }

    TCharGramRec data;
    TCharGramList *fPatrao;
};

enum TCharGramSortKey : int { gsChargram = 0, gsFreq = 1, gsPosition = 2 };

class TCharGramList : public T3SortYieldingList<TChargramHolder>
{
public:
    void Clear() override;
    void AddRow(const TCharGramRec &rec);
    const TCharGramRec &Row(int i) const { return Get(i)->data; }
    // Writes every row's text, one a line, as UTF-16 LE with a byte-order mark. Throws when
    // the file cannot be written.
    bool SavedToText(const QString &fileName) const;
    // Sorts for a click on header column k (0 row number, 1 chargram, 2 frequency,
    // 3 percentage, 4 position); the main direction toggles at every click.
    void SortForHeaderColumn(int column);

    // The keys of the sort levels (-1: no level) and their directions.
    std::array<int, 3> currentsort{gsChargram, -1, -1};
    std::array<bool, 3> descending{false, false, false};
    std::int64_t total_chargrams = 0;
    bool main_descending = false; // the direction of the last click

    int SortLevelsInUse() const override;
    bool SortLevelAscending(int level) const override;
    void SetBase(const TChargramHolder &item, int level) override;
    int CompareWithBase(const TChargramHolder &item, int level) const override;

private:
    std::array<std::int64_t, 3> base_int{};
    std::array<QString, 3> base_str;
};

// The tree of a run's chargrams, keyed by chargram (ordinal UTF-16 order) and then by word
// position. Its items are TCharGramRec records that the tree owns. A hash index over the same
// records finds a repeated chargram without a descent, so counting costs one probe. A chargram
// of up to kPackedUnits units is looked up by its packed key (its units, length and position in
// one integer), so that counting it needs no string at all.
class TCharGramTree : public TLXGeneralTree
{
public:
    explicit TCharGramTree(void *owner = nullptr);
    ~TCharGramTree() override;

    void Do_Found_Match(anything_ptr &item) override;
    void Do_In_Order(anything_ptr &item) override;
    void Do_Deleting(anything_ptr &item) override;
    int CompareItems(const void *a, const void *b) override;

    // Counts one chargram (blanks already written "_"): a new record with freq 1, or the
    // existing record's freq + 1. True when a record was added.
    bool CountChargram(QStringView chargram, TInitialMedialFinal position);

    // The packed key of a chargram of 1 to kPackedUnits units (blanks already written "_").
    static constexpr qsizetype kPackedUnits = 3;
    static std::uint64_t PackedKey(const char16_t *units, qsizetype n, TInitialMedialFinal position)
    {
        std::uint64_t key = kPackedMark | std::uint64_t(n) << 50 | std::uint64_t(position) << 48;
        for (qsizetype j = 0; j < n; ++j)
            key |= std::uint64_t(units[j]) << (16 * (n - 1 - j));
        return key;
    }
    // Counts the chargram of a packed key, as CountChargram does.
    bool CountPacked(std::uint64_t key)
    {
        if (m_used != 0 && Count() != 0) [[likely]] {
            const std::size_t mask = m_index.size() - 1;
            for (std::size_t at = slotOf(key) & mask; m_index[at].key; at = (at + 1) & mask) {
                if (m_index[at].key == key) {
                    ++m_index[at].freq;
                    return false;
                }
            }
        }
        return addPacked(key);
    }

    // The in-order walk, with every record's freq brought up to date from the index first.
    using TBase_Tree::Traverse;
    void Traverse();

    // The in-order walk appends a copy of each record to this list and adds its freq to the
    // list's total_chargrams.
    TCharGramList *CharGramList = nullptr;

    // An estimate of the memory the tree's records, nodes and index take, in bytes.
    std::int64_t BytesUsed() const { return Count() == 0 ? 0 : m_bytes; }

private:
    // A slot's key: a packed key (top bit set), or the hash of a longer chargram (top bit
    // clear, never 0); 0 marks an empty slot. The counts are kept in the index, beside the
    // keys, so that counting a chargram reads one place; the records' freq follow them when the
    // tree is walked. The records are in m_records, at the same places.
    struct Slot
    {
        std::uint64_t key = 0;
        std::int64_t freq = 0;
    };
    static constexpr std::uint64_t kPackedMark = std::uint64_t(1) << 63;
    static std::size_t slotOf(std::uint64_t key)
    {
        // Every bit of the key reaches the low bits that pick the slot.
        const std::uint64_t h = (key ^ (key >> 31)) * 0x9E3779B97F4A7C15ull;
        return std::size_t(h ^ (h >> 29));
    }
    void resetIndex();
    void growIndex();
    bool addPacked(std::uint64_t key);
    // Adds a record for a chargram not in the index; at is the empty slot its probe ended on.
    bool addRecord(QStringView chargram, TInitialMedialFinal position, std::uint64_t key,
                   std::size_t at);

    ThrottledYield m_yield;
    std::vector<Slot> m_index;
    std::vector<TCharGramRec *> m_records;
    std::size_t m_used = 0;
    std::int64_t m_bytes = 0;
};

// "%.2n %%" of freq × 100 / total (freq × 100 when the total is 0).
QString ChargramPercentText(std::int64_t freq, std::int64_t total);
QString WordPositionText(TInitialMedialFinal position);
// One row: chargram, freq, percentage and position name, joined by tabs.
QString ChargramRowText(const TCharGramRec &rec, std::int64_t total);
