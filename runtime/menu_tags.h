#pragma once

// Sets of menu command tags as the suite keeps them (29 bytes over the tags 0 to 231: bit n of
// byte n div 8 stands for tag n), the runtime's set of checkable tags, and which command tags
// the main menu shows for each kind of result list.

#include "runtime/signatures.h"

#include <bitset>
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
    constexpr void exclude(int tag)
    {
        if (tag >= 0 && tag <= kMaxTag)
            bits[tag / 8] = static_cast<std::uint8_t>(bits[tag / 8] & ~(1u << (tag % 8)));
    }
    constexpr int count() const
    {
        int n = 0;
        for (int tag = 0; tag <= kMaxTag; ++tag)
            n += contains(tag) ? 1 : 0;
        return n;
    }
    constexpr bool empty() const { return count() == 0; }

    constexpr TMenuTagSet &operator|=(const TMenuTagSet &other)
    {
        for (int i = 0; i < 29; ++i)
            bits[i] = static_cast<std::uint8_t>(bits[i] | other.bits[i]);
        return *this;
    }
    constexpr TMenuTagSet &operator-=(const TMenuTagSet &other)
    {
        for (int i = 0; i < 29; ++i)
            bits[i] = static_cast<std::uint8_t>(bits[i] & ~other.bits[i]);
        return *this;
    }
    friend constexpr TMenuTagSet operator|(TMenuTagSet a, const TMenuTagSet &b) { return a |= b; }
    friend constexpr TMenuTagSet operator-(TMenuTagSet a, const TMenuTagSet &b) { return a -= b; }
    friend constexpr bool operator==(const TMenuTagSet &a, const TMenuTagSet &b)
    {
        for (int i = 0; i < 29; ++i)
            if (a.bits[i] != b.bits[i])
                return false;
        return true;
    }
};
static_assert(sizeof(TMenuTagSet) == 29);

// The tags whose menu items are options with a check mark kept in the settings library: the
// view and display switches and the tag-display, number-display and typing-mode choices.
const TMenuTagSet &CheckableMenuItems();

// Commands kept for a coming version (the moving-window file); off in this version.
extern bool Global_Reserved_For_Next_version;

// The list kinds whose entries can be joined as lemmas (kinds 0 to 47): the word lists, the
// key-word list, detailed consistency and the index's word list.
const std::bitset<lxlist::count> &LemmatisableListTypes();

// The commands shown whatever the list: open, new, settings, customising, status bar, exit
// and help; for the word-list tool (tool 0) also the index, and the moving-window file when
// reserved commands are on; while a log is kept also tag 56. Reads current_tool_var,
// Global_Reserved_For_Next_version and global_keeping_log.
TMenuTagSet BaseVisibleMenuTags();
// The commands shown for a list kind in a grid alternative.
TMenuTagSet VisibleMenuTagsForListType(TLantrovexList kind, TGrid_alternatives alternative);
// The kind whose name stands for a family of kinds: 0 and 19 give 0; 1, 11, 18 and 24 give 1;
// 5, 10, 12, 13 and 14 give 10; every other kind gives itself.
TLantrovexList RepresentativeListType(TLantrovexList kind);
