#include "runtime/cardinal_freq_list.h"

#include <algorithm>

namespace {

bool valueBelow(const TCardinalAndFreq &item, std::uint32_t value)
{
    return item.cardinal < value;
}

} // namespace

int TCardinalAndFreqList::AddOne(std::uint32_t value, std::int32_t n)
{
    auto it = std::lower_bound(m_items.begin(), m_items.end(), value, valueBelow);
    if (it == m_items.end() || it->cardinal != value)
        it = m_items.insert(it, TCardinalAndFreq{value, 0});
    it->freq += n;
    return int(it - m_items.begin());
}

int TCardinalAndFreqList::IndexOf(std::uint32_t value) const
{
    const auto it = std::lower_bound(m_items.begin(), m_items.end(), value, valueBelow);
    return it != m_items.end() && it->cardinal == value ? int(it - m_items.begin()) : -1;
}

int TCardinalAndFreqList::RemoveIf(const std::function<bool(const TCardinalAndFreq &)> &drop)
{
    const auto before = m_items.size();
    std::erase_if(m_items, drop);
    return int(before - m_items.size());
}
