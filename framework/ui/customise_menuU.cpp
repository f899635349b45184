/*
 * Keeps an ordered list of menu actions that can be searched by caption or tag, filled from
 * another list and sorted. Searches run from the front, so the first of several equal items wins.
 * Adding from another list copies only the pointer, so both lists then refer to the same action.
 */
#include "framework/ui/customise_menuU.h"

#include "framework/ui/menu_utils.h"

#include <algorithm>

void TCustomisableMenuItemsList::Clear()
{
    m_items.clear();
}

void TCustomisableMenuItemsList::AddOne(QAction *item)
{
    m_items.append(TMyMenuItemHolder{item});
}

void TCustomisableMenuItemsList::AddAString(const QString &caption,
                                            const TCustomisableMenuItemsList &source)
{
    // A missing caption gives index -1, which ItemAt turns into null, so nothing is added.
    if (QAction *item = source.ItemAt(source.CaptionIndexOf(caption)))
        AddOne(item);
}

int TCustomisableMenuItemsList::CaptionIndexOf(const QString &caption) const
{
    for (int i = 0; i < Count(); ++i)
        if (menuItemCaption(m_items[i].data) == caption)
            return i;
    return -1;
}

int TCustomisableMenuItemsList::TagIndexOf(std::int32_t tag) const
{
    for (int i = 0; i < Count(); ++i)
        if (menuItemTag(m_items[i].data) == tag)
            return i;
    return -1;
}

std::int32_t TCustomisableMenuItemsList::TagIndexOfACaption(const QString &caption) const
{
    const int i = CaptionIndexOf(caption);
    // TagAt alone would give 0 for a missing caption, which could pass for a real tag.
    return i < 0 ? -1 : TagAt(i);
}

QAction *TCustomisableMenuItemsList::ItemAt(int index) const
{
    return index >= 0 && index < Count() ? m_items[index].data : nullptr;
}

std::int32_t TCustomisableMenuItemsList::TagAt(int index) const
{
    const QAction *item = ItemAt(index);
    return item ? menuItemTag(item) : 0;
}

void TCustomisableMenuItemsList::Sort(
    const std::function<int(const TMyMenuItemHolder &, const TMyMenuItemHolder &)> &compare)
{
    // compare must be consistent for all pairs, since std::stable_sort needs a strict weak
    // ordering.
    std::stable_sort(
        m_items.begin(), m_items.end(),
        [&](const TMyMenuItemHolder &a, const TMyMenuItemHolder &b) { return compare(a, b) < 0; });
}
