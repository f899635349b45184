/*
 * Keeps the counters in a list and, beside it, a hash from each value to its index, so that a
 * lookup needs no scan. Add, the sort and Clear change both together, because lookups trust the
 * stored index.
 */
#include "runtime/multi_longint_list.h"

#include <algorithm>
#include <limits>

int TMultiLongintList::Add(std::int32_t value)
{
    const auto found = m_index.constFind(value);
    if (found != m_index.constEnd())
        return found.value();
    const int i = Count();
    m_items.append(Item{value, 0});
    m_index.insert(value, i);
    return i;
}

int TMultiLongintList::IncOne(std::int32_t value)
{
    const int i = Add(value);
    std::int32_t &count = m_items[i].count;
    if (count < std::numeric_limits<std::int32_t>::max())
        ++count;
    return i;
}

std::int32_t TMultiLongintList::CountOf(std::int32_t value) const
{
    const int i = IndexOf(value);
    return i < 0 ? 0 : m_items.at(i).count;
}

void TMultiLongintList::SortByCountDescending()
{
    std::stable_sort(m_items.begin(), m_items.end(),
                     [](const Item &a, const Item &b) { return a.count > b.count; });
    // The sort moved the items, so the stored indexes may point at other values; the hash is built
    // again from the new order.
    m_index.clear();
    for (int i = 0; i < Count(); ++i)
        m_index.insert(m_items.at(i).value, i);
}

void TMultiLongintList::Clear()
{
    m_items.clear();
    m_index.clear();
}
