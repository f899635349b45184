#pragma once

// A small list of counters, one per 32-bit value, kept in the order the values first came:
// IncOne counts a value, and the counters can then be ordered by their counts.

#include <QHash>
#include <QList>

#include <cstdint>

class TMultiLongintList
{
public:
    struct Item
    {
        std::int32_t value = 0;
        std::int32_t count = 0;
    };

    // Appends a counter of value at 0 unless value has one; gives the counter's index.
    int Add(std::int32_t value);
    // Adds 1 to the counter of value, appending one for a new value; gives the counter's index.
    // A count at the int32 maximum stays there.
    int IncOne(std::int32_t value);
    // The index of value's counter, or -1.
    int IndexOf(std::int32_t value) const { return m_index.value(value, -1); }
    // The count of value (0 when it has no counter).
    std::int32_t CountOf(std::int32_t value) const;
    int Count() const { return static_cast<int>(m_items.size()); }
    const Item &At(int i) const { return m_items.at(i); }
    // Counters by count descending; equal counts keep their order.
    void SortByCountDescending();
    void Clear();

private:
    QList<Item> m_items;
    QHash<std::int32_t, int> m_index;
};
