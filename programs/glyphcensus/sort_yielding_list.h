#pragma once

// A list of owned rows sortable on up to three keys, yielding to the message loop every few
// milliseconds while it sorts.

#include "platform/runtime/globals.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

template <typename Holder> class T3SortYieldingList
{
public:
    virtual ~T3SortYieldingList() = default;

    qsizetype Count() const { return qsizetype(m_items.size()); }
    Holder &Get(qsizetype i) { return *m_items[std::size_t(i)]; }
    const Holder &Get(qsizetype i) const { return *m_items[std::size_t(i)]; }
    void Add(std::unique_ptr<Holder> item) { m_items.push_back(std::move(item)); }
    virtual void Clear() { m_items.clear(); }

    // The keys of the three sort levels (-1: no level) and their directions.
    std::array<int, 3> currentsort{0, -1, -1};
    std::array<bool, 3> descending{false, false, false};

    // Sorts by currentsort (stable: rows equal on every level keep their order).
    void DoSort()
    {
        ThrottledYield yield;
        std::uint32_t tick = 0;
        std::stable_sort(m_items.begin(), m_items.end(),
                         [&](const std::unique_ptr<Holder> &a, const std::unique_ptr<Holder> &b) {
                             if ((++tick & 4095) == 0)
                                 yield();
                             for (int level = 0; level < 3; ++level) {
                                 const int key = currentsort[std::size_t(level)];
                                 if (key < 0)
                                     break;
                                 int c = CompareKey(key, *a, *b);
                                 if (descending[std::size_t(level)])
                                     c = -c;
                                 if (c != 0)
                                     return c < 0;
                             }
                             return false;
                         });
    }

protected:
    // Compares two rows on one key: negative, 0 or positive.
    virtual int CompareKey(int key, const Holder &a, const Holder &b) const = 0;

    std::vector<std::unique_ptr<Holder>> m_items;
};

// Three-way comparison of two values.
template <typename T> int CompareValues(const T &a, const T &b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}
