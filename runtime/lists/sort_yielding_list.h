#pragma once

// A list that owns its items and sorts them on up to three levels, yielding to the message
// loop while it sorts.

#include "platform/system/globals.h"

#include <QtGlobal>

#include <algorithm>
#include <memory>
#include <vector>

// The sort compares every item with a base item: SetBase loads the base's values for a level,
// CompareWithBase measures an item against them (below 0: the item sorts before the base).
// Levels are compared in turn; a descending level reverses its result. Items equal on every
// level keep their order, so the result is that of a stable sort.
template <class T> class T3SortYieldingList
{
public:
    static constexpr int MaxSortLevels = 3;

    T3SortYieldingList() = default;
    virtual ~T3SortYieldingList() = default;
    Q_DISABLE_COPY_MOVE(T3SortYieldingList)

    int Count() const { return static_cast<int>(m_items.size()); }
    // The item at i; null for an empty place or an index outside 0..Count-1.
    T *Get(int i) const { return inRange(i) ? m_items[size_t(i)].get() : nullptr; }
    // Replaces the item at i (the old one is freed); does nothing outside 0..Count-1.
    void Put(int i, std::unique_ptr<T> item)
    {
        if (inRange(i))
            m_items[size_t(i)] = std::move(item);
    }
    // Appends an item and gives its index.
    int AddItem(std::unique_ptr<T> item)
    {
        m_items.push_back(std::move(item));
        return Count() - 1;
    }
    // Takes the item at i out of the list and leaves its place empty.
    std::unique_ptr<T> Extract(int i)
    {
        return inRange(i) ? std::move(m_items[size_t(i)]) : nullptr;
    }
    // Frees the item at i and removes its place.
    void DeletePlace(int i)
    {
        if (inRange(i))
            m_items.erase(m_items.begin() + i);
    }
    // Removes every empty place.
    void Pack()
    {
        m_items.erase(std::remove(m_items.begin(), m_items.end(), nullptr), m_items.end());
    }
    virtual void Clear() { m_items.clear(); }

    // Levels compared, 1 to 3.
    virtual int SortLevelsInUse() const { return 1; }
    virtual bool SortLevelAscending(int /*level*/) const { return true; }
    virtual void SetBase(const T &item, int level) = 0;
    virtual int CompareWithBase(const T &item, int level) const = 0;

    // Sorts the places from to to (clamped to the list). Empty places move to the end of the
    // range first.
    void SortItems(int from, int to)
    {
        from = std::max(from, 0);
        to = std::min(to, Count() - 1);
        if (to <= from)
            return;
        auto first = m_items.begin() + from;
        auto last = m_items.begin() + to + 1;
        auto filled =
            std::stable_partition(first, last, [](const auto &p) { return p != nullptr; });
        const int n = static_cast<int>(filled - first);
        if (n < 2)
            return;
        m_order.resize(size_t(n));
        for (int i = 0; i < n; ++i)
            m_order[size_t(i)] = Slot{m_items[size_t(from + i)].get(), i};
        m_levels = std::clamp(SortLevelsInUse(), 1, MaxSortLevels);
        for (int l = 0; l < m_levels; ++l)
            m_ascending[l] = SortLevelAscending(l);
        quickSort(0, n - 1);
        std::vector<std::unique_ptr<T>> sorted(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            sorted[size_t(i)] = std::move(m_items[size_t(from + m_order[size_t(i)].pos)]);
        std::move(sorted.begin(), sorted.end(), m_items.begin() + from);
        m_order.clear();
    }

protected:
    std::vector<std::unique_ptr<T>> m_items;

private:
    struct Slot
    {
        T *item;
        int pos; // place before the sort: the final tie-break
    };

    bool inRange(int i) const { return i >= 0 && i < Count(); }

    void loadBase(const Slot &s)
    {
        for (int l = 0; l < m_levels; ++l)
            SetBase(*s.item, l);
        m_basePos = s.pos;
    }

    int compareToBase(const Slot &s) const
    {
        for (int l = 0; l < m_levels; ++l) {
            int c = CompareWithBase(*s.item, l);
            if (c != 0)
                return m_ascending[l] ? c : -c;
        }
        return s.pos < m_basePos ? -1 : (s.pos > m_basePos ? 1 : 0);
    }

    void insertionSort(int lo, int hi)
    {
        for (int k = lo + 1; k <= hi; ++k) {
            const Slot x = m_order[size_t(k)];
            loadBase(x);
            int j = k - 1;
            while (j >= lo && compareToBase(m_order[size_t(j)]) > 0) {
                m_order[size_t(j + 1)] = m_order[size_t(j)];
                --j;
            }
            m_order[size_t(j + 1)] = x;
        }
    }

    // Partitions around the middle item and recurses into the smaller side only, so the
    // depth stays logarithmic.
    void quickSort(int lo, int hi)
    {
        while (hi - lo > 12) {
            m_yield();
            loadBase(m_order[size_t(lo + (hi - lo) / 2)]);
            int i = lo;
            int j = hi;
            while (i <= j) {
                while (compareToBase(m_order[size_t(i)]) < 0)
                    ++i;
                while (compareToBase(m_order[size_t(j)]) > 0)
                    --j;
                if (i <= j) {
                    std::swap(m_order[size_t(i)], m_order[size_t(j)]);
                    ++i;
                    --j;
                }
            }
            if (j - lo < hi - i) {
                quickSort(lo, j);
                lo = i;
            } else {
                quickSort(i, hi);
                hi = j;
            }
        }
        insertionSort(lo, hi);
    }

    std::vector<Slot> m_order;
    int m_levels = 1;
    bool m_ascending[MaxSortLevels] = {true, true, true};
    int m_basePos = 0;
    ThrottledYield m_yield;
};
