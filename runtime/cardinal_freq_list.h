#pragma once

// A small list of (value, frequency) pairs kept sorted by value: the distinct words of a stretch
// of text with their counts, as the moving window keeps them.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <memory_resource>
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
    TCardinalAndFreqList() = default;
    // Takes its room from room, which it keeps alive as long as it needs it.
    explicit TCardinalAndFreqList(std::shared_ptr<std::pmr::memory_resource> room)
        : m_room(std::move(room)), m_items(m_room.get())
    {
    }
    // A copy takes its room from the heap.
    TCardinalAndFreqList(const TCardinalAndFreqList &other)
        : m_items(other.m_items.begin(), other.m_items.end())
    {
    }
    TCardinalAndFreqList(TCardinalAndFreqList &&other) noexcept
        : m_room(other.m_room), m_items(std::move(other.m_items))
    {
    }
    // Assigned pairs move into this list's own room.
    TCardinalAndFreqList &operator=(const TCardinalAndFreqList &other)
    {
        if (this != &other)
            m_items.assign(other.m_items.begin(), other.m_items.end());
        return *this;
    }
    TCardinalAndFreqList &operator=(TCardinalAndFreqList &&other)
    {
        m_items = std::move(other.m_items);
        return *this;
    }
    ~TCardinalAndFreqList() = default;

    // Adds n to the value's frequency, inserting the value in order when it is new; gives its
    // index.
    int AddOne(std::uint32_t value, std::int32_t n = 1);
    // The index of value, or -1.
    int IndexOf(std::uint32_t value) const;
    bool Contains(std::uint32_t value) const { return IndexOf(value) >= 0; }
    int Count() const { return int(m_items.size()); }
    std::uint32_t Cardinal(int i) const { return m_items[size_t(i)].cardinal; }
    std::int32_t Freq(int i) const { return m_items[size_t(i)].freq; }
    const std::pmr::vector<TCardinalAndFreq> &Items() const { return m_items; }
    void Delete(int i) { m_items.erase(m_items.begin() + i); }
    // Removes every pair for which drop answers true; gives the number removed.
    int RemoveIf(const std::function<bool(const TCardinalAndFreq &)> &drop);
    void Clear() { m_items.clear(); }
    // Makes room for n pairs in all.
    void Reserve(int n) { m_items.reserve(size_t(std::max(n, 0))); }
    // Appends a value above every value held.
    void Append(std::uint32_t value, std::int32_t n) { m_items.push_back({value, n}); }

private:
    std::shared_ptr<std::pmr::memory_resource> m_room; // before the items, which it outlives
    std::pmr::vector<TCardinalAndFreq> m_items;
};
