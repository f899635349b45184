/*
 * Searches, sorts and cuts the list in place. Records move as wholes, so an index from Add or
 * IndexOfValue holds only until the next sort or cut.
 */
#include "runtime/five_longint_list.h"

#include <algorithm>

int T5LongintList::IndexOfValue(int f, std::int32_t v) const
{
    for (int i = 0; i < Count(); ++i)
        if (Value(i, f) == v)
            return i;
    return -1;
}

void T5LongintList::SortOnField(int f, bool descending)
{
    const std::size_t k = std::size_t(f);
    // Strict comparisons both ways keep equal records in order; reversing an ascending sort would
    // not.
    if (descending)
        std::stable_sort(m_items.begin(), m_items.end(),
                         [k](const Record &a, const Record &b) { return a[k] > b[k]; });
    else
        std::stable_sort(m_items.begin(), m_items.end(),
                         [k](const Record &a, const Record &b) { return a[k] < b[k]; });
}

void T5LongintList::Truncate(int n)
{
    // A negative n changes nothing.
    if (n >= 0 && std::size_t(n) < m_items.size())
        m_items.resize(std::size_t(n));
}
