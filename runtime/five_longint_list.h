#pragma once

// A list of records of five 32-bit integers, owned by its creator: the runtime's small value
// list for rows of a few numbers each, sorted on any one of them.

#include <array>
#include <cstdint>
#include <vector>

class T5LongintList
{
public:
    using Record = std::array<std::int32_t, 5>;

    // Appends the record and gives its index.
    int Add(const Record &r)
    {
        m_items.push_back(r);
        return Count() - 1;
    }
    int Count() const { return int(m_items.size()); }
    const Record &At(int i) const { return m_items[std::size_t(i)]; }
    Record &At(int i) { return m_items[std::size_t(i)]; }
    // Field f (0 to 4) of record i.
    std::int32_t Value(int i, int f) const { return m_items[std::size_t(i)][std::size_t(f)]; }
    void SetValue(int i, int f, std::int32_t v) { m_items[std::size_t(i)][std::size_t(f)] = v; }
    // The index of the first record whose field f is v, or -1.
    int IndexOfValue(int f, std::int32_t v) const;
    // Orders the records on field f; records with equal values keep their order.
    void SortOnField(int f, bool descending);
    // Keeps the first n records (all when there are no more).
    void Truncate(int n);
    void Clear() { m_items.clear(); }

private:
    std::vector<Record> m_items;
};
