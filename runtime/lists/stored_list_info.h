#pragma once

// What a saved list states before its entries: the entry count and the flags that tell a
// reader what the entries hold.

#include <QIODevice>

#include <cstddef>
#include <cstdint>

// Flags of a stored list.
namespace lxstored {
inline constexpr std::uint32_t HasWords = 1u << 0;
inline constexpr std::uint32_t HasDispersion = 1u << 1;
inline constexpr std::uint32_t HasAffixes = 1u << 2;
inline constexpr std::uint32_t BasedOnClusters = 1u << 3;
inline constexpr std::uint32_t SomeDataFieldsMissing = 1u << 4;
inline constexpr std::uint32_t IsLemmatised = 1u << 5;
inline constexpr std::uint32_t TextsChecked = 1u << 6;
inline constexpr std::uint32_t TagsMet = 1u << 7;
} // namespace lxstored

#pragma pack(push, 1)
struct TStoredListInfo
{
    std::int32_t entries;        // entry records that follow the list's common part
    std::uint32_t flags;         // lxstored flags
    std::int32_t not_for_saving; // entries left out of the saved list
    std::uint8_t spare[20];
};
#pragma pack(pop)
static_assert(sizeof(TStoredListInfo) == 32);
static_assert(offsetof(TStoredListInfo, flags) == 4);
static_assert(offsetof(TStoredListInfo, not_for_saving) == 8);

class TStoredListInfoHolder
{
public:
    TStoredListInfo &Info() { return m_info; }
    const TStoredListInfo &Info() const { return m_info; }
    std::int32_t Entries() const { return m_info.entries; }
    void SetEntries(std::int32_t n) { m_info.entries = n; }
    bool Has(std::uint32_t flag) const { return (m_info.flags & flag) != 0; }
    void Set(std::uint32_t flag, bool on)
    {
        m_info.flags = on ? (m_info.flags | flag) : (m_info.flags & ~flag);
    }
    void Clear() { m_info = {}; }

    // Writes the record at the stream's position and remembers where, for ResaveEntries.
    [[nodiscard]] bool SaveToStream(QIODevice &s);
    [[nodiscard]] bool ReadFromStream(QIODevice &s);
    // Writes the entry count again where SaveToStream put it and returns to the position the
    // stream had. False when the record was not written to this stream's current run.
    [[nodiscard]] bool ResaveEntries(QIODevice &s);

private:
    TStoredListInfo m_info{};
    qint64 m_savedAt = -1;
};
