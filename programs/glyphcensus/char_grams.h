#pragma once

// Chargrams: runs of a fixed number of consecutive word characters, each kept with where it
// stands in its word. The tree merges equal chargrams during a run; the list holds the rows
// after it.

#include "model/general_trees.h"
#include "platform/system/large_buffers.h"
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

    // A list holds one per row: they come from shared blocks of huge pages, which cost a page
    // fault per 2 MiB instead of one per 4 KiB of rows.
    static void *operator new(std::size_t size);
    static void operator delete(void *p, std::size_t size) noexcept;
};

enum TCharGramSortKey : int { gsChargram = 0, gsFreq = 1, gsPosition = 2 };

class TCharGramList : public T3SortYieldingList<TChargramHolder>
{
public:
    void Clear() override;
    void AddRow(const TCharGramRec &rec);
    // Room for n more rows, so that appending them moves no row pointer.
    void ReserveRows(qsizetype n) { m_items.reserve(m_items.size() + std::size_t(n)); }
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
// position. A run counts into a hash index alone: a chargram of up to kPackedUnits units is
// found by its packed key (its units, length and position in one integer), a longer one by a
// hash of its text, which is kept once in a shared store. Nothing is allocated per chargram
// while counting; the in-order walk sorts the index and makes one row per entry.
class TCharGramTree
{
public:
    // owner is not consulted.
    explicit TCharGramTree(void *owner = nullptr);

    // Forgets every chargram. The index keeps its memory for the next run unless it grew.
    void Clear();
    // The number of distinct chargrams (chargram and position) counted.
    std::int64_t Count() const { return std::int64_t(m_used); }

    // Counts one chargram (blanks already written "_"): a new entry with freq 1, or the
    // existing entry's freq + 1. True when an entry was added.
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
    // Counts the chargram of a packed key, as CountChargram does. Before the first count the
    // index is two empty slots that are never written, so the loop needs no other test.
    bool CountPacked(std::uint64_t key)
    {
        for (std::size_t at = slotOf(key); m_slots[at].key; at = (at + 1) & m_mask) {
            if (m_slots[at].key == key) [[likely]] {
                ++m_slots[at].freq;
                return false;
            }
        }
        return addPacked(key);
    }

    // The in-order walk: appends a row for each chargram to CharGramList, in the tree's order,
    // and adds its freq to the list's total_chargrams.
    void Traverse();

    TCharGramList *CharGramList = nullptr;

    // An estimate of the memory the run's chargrams take, their rows included, in bytes.
    std::int64_t BytesUsed() const { return m_bytes; }

private:
    // A slot's key: a packed key (top bit set), or the hash of a longer chargram (top bit
    // clear, never 0); 0 marks an empty slot. The count sits beside the key, so that counting
    // a chargram reads one place.
    struct Slot
    {
        std::uint64_t key = 0;
        std::int64_t freq = 0;
    };
    // A chargram longer than kPackedUnits: its units in m_text and its position.
    struct LongGram
    {
        std::size_t from = 0;
        std::size_t units = 0;
        TInitialMedialFinal position = word_initial;
    };
    static constexpr std::uint64_t kPackedMark = std::uint64_t(1) << 63;
    // The slot a probe starts at: the top bits of the key times 2^64 / golden ratio, which
    // every bit of the key reaches.
    std::size_t slotOf(std::uint64_t key) const
    {
        return std::size_t((key * 0x9E3779B97F4A7C15ull) >> m_shift);
    }
    QStringView longText(std::uint32_t rec) const
    {
        const LongGram &g = m_long[rec];
        return QStringView(m_text.data() + g.from, qsizetype(g.units));
    }
    void allocateIndex(std::size_t size);
    void growIndex();
    bool addPacked(std::uint64_t key);
    // Takes the empty slot at for a new chargram; grows the index when it is half full.
    void addEntry(std::size_t at, std::uint64_t key, qsizetype units);

    ThrottledYield m_yield;
    lx::HugePageBlock m_index; // m_slotCount slots
    std::size_t m_slotCount = 0;
    // For each slot of a longer chargram, its place in m_long (sized with the index once the
    // first longer chargram comes).
    std::vector<std::uint32_t> m_longOf;
    std::vector<LongGram> m_long;
    std::vector<char16_t> m_text;
    // What probes of an index not yet allocated read: empty slots, never written.
    static Slot s_noSlots[2];
    Slot *m_slots = s_noSlots;
    std::size_t m_mask = 1;
    int m_shift = 63; // 64 - log2 of the number of slots
    std::size_t m_used = 0;
    std::int64_t m_bytes = 0;
};

// "%.2n %%" of freq × 100 / total (freq × 100 when the total is 0).
QString ChargramPercentText(std::int64_t freq, std::int64_t total);
QString WordPositionText(TInitialMedialFinal position);
// One row: chargram, freq, percentage and position name, joined by tabs.
QString ChargramRowText(const TCharGramRec &rec, std::int64_t total);
