#pragma once

// A small list of (value, frequency) pairs kept sorted by value: the distinct words of a stretch
// of text with their counts, as the moving window keeps them.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

struct TCardinalAndFreq
{
    std::uint32_t cardinal = 0;
    std::int32_t freq = 0;
};

class TCardinalAndFreqList
{
public:
    // Adds n to the value's frequency, inserting the value in order when it is new; gives its
    // index.
    int AddOne(std::uint32_t value, std::int32_t n = 1);
    // The index of value, or -1.
    int IndexOf(std::uint32_t value) const;
    bool Contains(std::uint32_t value) const { return IndexOf(value) >= 0; }
    int Count() const { return int(m_items.size()); }
    std::uint32_t Cardinal(int i) const { return m_items[size_t(i)].cardinal; }
    std::int32_t Freq(int i) const { return m_items[size_t(i)].freq; }
    const std::vector<TCardinalAndFreq> &Items() const { return m_items; }
    void Delete(int i) { m_items.erase(m_items.begin() + i); }
    // Removes every pair for which drop answers true; gives the number removed.
    int RemoveIf(const std::function<bool(const TCardinalAndFreq &)> &drop);
    void Clear() { m_items.clear(); }
    // Makes room for n pairs in all.
    void Reserve(int n) { m_items.reserve(size_t(std::max(n, 0))); }
    // Takes pairs already sorted by value, with no value twice, in place of those held.
    void Assign(std::vector<TCardinalAndFreq> items) { m_items = std::move(items); }

private:
    std::vector<TCardinalAndFreq> m_items;
};
