#pragma once

// The customisable menu items: a list of holders, each standing for one menu item (not owned)
// with its tag, caption and shortcut. Captions compare exactly.

#include <QList>
#include <QString>

#include <cstdint>
#include <functional>

class QAction;

struct TMyMenuItemHolder
{
    QAction *data = nullptr;
};

class TCustomisableMenuItemsList
{
public:
    void Clear();
    int Count() const { return static_cast<int>(m_items.size()); }
    const QList<TMyMenuItemHolder> &Items() const { return m_items; }

    void AddOne(QAction *item);
    // Adds the first item of source whose caption equals caption; nothing when none does.
    void AddAString(const QString &caption, const TCustomisableMenuItemsList &source);
    // -1 when no item has the caption (or tag).
    int CaptionIndexOf(const QString &caption) const;
    int TagIndexOf(std::int32_t tag) const;
    // The tag of the first item with the caption; -1 when none.
    std::int32_t TagIndexOfACaption(const QString &caption) const;
    // Null outside 0 to Count() - 1.
    QAction *ItemAt(int index) const;
    // 0 outside 0 to Count() - 1.
    std::int32_t TagAt(int index) const;

    // Sorts the holders by compare (negative, 0 or positive), keeping the order of equal ones.
    void
    Sort(const std::function<int(const TMyMenuItemHolder &, const TMyMenuItemHolder &)> &compare);

private:
    QList<TMyMenuItemHolder> m_items;
};
