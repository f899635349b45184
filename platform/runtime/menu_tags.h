#pragma once

// Sets of menu command tags as the suite keeps them (29 bytes over the tags 0 to 231: bit n of
// byte n div 8 stands for tag n), and the runtime's set of checkable tags.

#include <cstdint>
#include <initializer_list>

struct TMenuTagSet
{
    static constexpr int kMaxTag = 231;

    std::uint8_t bits[29] = {};

    constexpr TMenuTagSet() = default;
    constexpr TMenuTagSet(std::initializer_list<int> tags)
    {
        for (int tag : tags)
            include(tag);
    }
    // Tags outside 0 to 231 are never members.
    constexpr bool contains(int tag) const
    {
        return tag >= 0 && tag <= kMaxTag && (bits[tag / 8] >> (tag % 8)) & 1u;
    }
    constexpr void include(int tag)
    {
        if (tag >= 0 && tag <= kMaxTag)
            bits[tag / 8] = static_cast<std::uint8_t>(bits[tag / 8] | (1u << (tag % 8)));
    }
    constexpr int count() const
    {
        int n = 0;
        for (int tag = 0; tag <= kMaxTag; ++tag)
            n += contains(tag) ? 1 : 0;
        return n;
    }
};
static_assert(sizeof(TMenuTagSet) == 29);

// The tags whose menu items are options with a check mark kept in the settings library: the
// view and display switches and the tag-display, number-display and typing-mode choices.
const TMenuTagSet &CheckableMenuItems();
