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
// records finds a repeated chargram without a descent, so counting costs one probe.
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

    // The in-order walk appends a copy of each record to this list and adds its freq to the
    // list's total_chargrams.
    TCharGramList *CharGramList = nullptr;

    // An estimate of the memory the tree's records, nodes and index take, in bytes.
    std::int64_t BytesUsed() const { return Count() == 0 ? 0 : m_bytes; }

private:
    struct Slot
    {
        std::uint64_t hash = 0;
        TCharGramRec *rec = nullptr;
    };
    void resetIndex();
    void growIndex();

    ThrottledYield m_yield;
    std::vector<Slot> m_index;
    std::size_t m_used = 0;
    std::int64_t m_bytes = 0;
};

// "%.2n %%" of freq × 100 / total (freq × 100 when the total is 0).
QString ChargramPercentText(std::int64_t freq, std::int64_t total);
QString WordPositionText(TInitialMedialFinal position);
// One row: chargram, freq, percentage and position name, joined by tabs.
QString ChargramRowText(const TCharGramRec &rec, std::int64_t total);
