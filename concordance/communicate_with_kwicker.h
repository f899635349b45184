#pragma once

// Where in which texts the contexts of a word stand: the list the word-list index fills so
// that the concordancing tool can jump to those places instead of searching every text.

#include "runtime/string_lists.h"

#include <QIODevice>

#include <cstdint>
#include <vector>

#pragma pack(push, 1)
struct TKwickerJumpTo
{
    std::int32_t file_number;
    std::uint32_t byte_position;
};
#pragma pack(pop)
static_assert(sizeof(TKwickerJumpTo) == 8);

class TKwickerJumpToList
{
public:
    void Clear() { m_items.clear(); }
    int Count() const { return int(m_items.size()); }
    void Add(const TKwickerJumpTo &pair) { m_items.push_back(pair); }
    const TKwickerJumpTo &At(int i) const { return m_items[size_t(i)]; }
    // Each file number once, in the order of first appearance.
    T1LongintList Filenumbers() const;
    // Sorts the pairs by position (unsigned), then writes the int32 count and every pair.
    // False after the first write that fails.
    [[nodiscard]] bool SaveToStream(QIODevice &s);
    // Appends the pairs of a stream to what the list holds. False when the count or a pair is
    // cut short; the pairs read whole before that are kept.
    [[nodiscard]] bool ReadFromStream(QIODevice &s);

private:
    std::vector<TKwickerJumpTo> m_items;
};
