/*
 * Stores a menu item's state as dynamic properties of its QAction and derives from them what Qt
 * shows. The setters write the property first and then bring text, shortcut or check mark into
 * line, so the properties are the reference and the QAction's own checked flag is only display.
 * Radio items are grouped by menu and group index, and a change to one redraws its whole group.
 * The walks, the sort order and the caption matching read items through the same accessors.
 */
#include "framework/ui/menu_utils.h"

#include "framework/ui/customise_menuU.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QVariant>

#include <array>

namespace {

constexpr char kTag[] = "tag";
constexpr char kCaption[] = "caption";
constexpr char kHotkeyStripped[] = "hotkeyStripped";
constexpr char kShortCut[] = "shortcutWord";
constexpr char kChecked[] = "itemChecked";
constexpr char kAutoCheck[] = "autoCheck";
constexpr char kShowsCheck[] = "showsCheck";
constexpr char kRadioItem[] = "radioItem";
constexpr char kGroupIndex[] = "groupIndex";

constexpr int kLastWalkedTag = 224;

// Searches the widgets the action was added to. A menu bar is no QMenu, so a top-level item gives
// null, which menuItemParent passes on as "no parent".
QMenu *containingMenu(const QAction *item)
{
    for (QObject *o : item->associatedObjects())
        if (auto *menu = qobject_cast<QMenu *>(o))
            return menu;
    return nullptr;
}

// The radio items of the item's group in its menu, the item included; the item alone when it
// is no radio item.
QList<QAction *> radioGroupOf(QAction *item)
{
    QMenu *menu = containingMenu(item);
    if (!menuItemRadioItem(item) || !menu)
        return {item};
    QList<QAction *> members;
    for (QAction *a : menu->actions())
        if (menuItemRadioItem(a) && menuItemGroupIndex(a) == menuItemGroupIndex(item))
            members.append(a);
    return members;
}

// Shows the checked state the item holds. An item shows a check box while it is checked, and
// also while unchecked when it is an option or a radio item.
void syncCheckDisplay(QAction *item)
{
    const bool checked = menuItemChecked(item);
    // Checkable comes first, because Qt shows a check mark only on a checkable action.
    item->setCheckable(checked || menuItemShowsCheck(item) || menuItemRadioItem(item));
    item->setChecked(checked);
}

// Unchecked members first, so that an exclusive group does not undo a checked one.
void syncGroupDisplay(QAction *item)
{
    const QList<QAction *> members = radioGroupOf(item);
    for (QAction *a : members)
        if (!menuItemChecked(a))
            syncCheckDisplay(a);
    for (QAction *a : members)
        if (menuItemChecked(a))
            syncCheckDisplay(a);
}

// Delphi's CompareText: ordinal, with only the ASCII letters folded.
int compareText(const QString &a, const QString &b)
{
    // Only a to z are folded, by subtracting 32: "a" (97) becomes "A" (65). Accented letters keep
    // their code, so they differ by case and sort after the ASCII letters.
    const auto fold = [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= u'a' && u <= u'z') ? static_cast<char16_t>(u - 32) : u;
    };
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = fold(a[i]);
        const char16_t y = fold(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    // When the common part is equal the shorter text comes first: "Open" against "Open file" gives
    // -1.
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

QString sortKey(const TMyMenuItemHolder &h)
{
    // The captions are joined without a separator, "File" and "Open" giving "FileOpen". They enter
    // as stored, so an "&" still in the parent's caption counts in the order.
    const QAction *parent = menuItemParent(h.data);
    return parent ? menuItemCaption(parent) + menuItemCaption(h.data) : menuItemCaption(h.data);
}

template <typename Handle>
void walkOnce(QAction *item, std::array<bool, kLastWalkedTag + 1> &handled, const Handle &handle)
{
    const std::int32_t tag = menuItemTag(item);
    if (tag >= 0 && tag <= kLastWalkedTag) {
        // A repeated tag returns before the loop below, so the sub-items of the repeated item are
        // not reached through it either. Negative tags are not recorded, since they would fall
        // outside the array.
        if (handled[static_cast<std::size_t>(tag)])
            return;
        handled[static_cast<std::size_t>(tag)] = true;
    }
    handle(item);
    for (QAction *sub : menuSubItems(item))
        walkOnce(sub, handled, handle);
}

} // namespace

void initMenuItem(QAction *item)
{
    // Call this once per action: with a second connection each click would flip the state twice
    // and leave it as it was.
    QObject::connect(item, &QAction::triggered, item, [item] {
        // Qt has already flipped the check box of a checkable item; the item's own state
        // decides what stays.
        const bool wasChecked = menuItemChecked(item);
        // Example: an unchecked option is clicked, wasChecked is false and true is stored. For a
        // command that does not auto-check, the else branch puts back the mark Qt has just
        // flipped.
        if (menuItemAutoCheck(item) && item->isCheckable())
            setMenuItemChecked(item, !wasChecked);
        else
            syncGroupDisplay(item);
    });
}

std::int32_t menuItemTag(const QAction *item)
{
    return item->property(kTag).toInt();
}

void setMenuItemTag(QAction *item, std::int32_t tag)
{
    item->setProperty(kTag, tag);
}

QString menuItemCaption(const QAction *item)
{
    // The action's own text serves only until a caption is set. After stripping the two differ:
    // the property holds "A & B" while the text holds "A && B".
    const QVariant caption = item->property(kCaption);
    return caption.isValid() ? caption.toString() : item->text();
}

void setMenuItemCaption(QAction *item, const QString &caption)
{
    item->setProperty(kCaption, caption);
    // Clearing the flag lets a newly set caption be stripped again.
    item->setProperty(kHotkeyStripped, false);
    item->setText(caption);
}

void stripMenuItemHotkey(QAction *item)
{
    // A stripped caption has no markers left: its ampersands are plain ones and stay.
    if (item->property(kHotkeyStripped).toBool())
        return;
    const QString plain = StripHotkey(menuItemCaption(item));
    item->setProperty(kCaption, plain);
    item->setProperty(kHotkeyStripped, true);
    // Shown without a hotkey: every ampersand left is a plain one.
    QString shown = plain;
    // Qt draws "&&" as one ampersand, whereas a single "&" would underline the next letter as a
    // hotkey.
    shown.replace(QLatin1Char('&'), QLatin1String("&&"));
    item->setText(shown);
}

TShortCut menuItemShortCut(const QAction *item)
{
    return static_cast<TShortCut>(item->property(kShortCut).toUInt());
}

void setMenuItemShortCut(QAction *item, TShortCut shortcut)
{
    item->setProperty(kShortCut, static_cast<unsigned>(shortcut));
    item->setShortcut(ShortCutToKeySequence(shortcut));
}

bool menuItemChecked(const QAction *item)
{
    return item->property(kChecked).toBool();
}

void setMenuItemChecked(QAction *item, bool checked)
{
    item->setProperty(kChecked, checked);
    // The states of the whole group are stored before anything is redrawn, so syncGroupDisplay
    // finds one checked member at most. Unchecking a radio item touches no other and can leave the
    // group with none checked.
    if (checked && menuItemRadioItem(item))
        for (QAction *other : radioGroupOf(item))
            if (other != item)
                other->setProperty(kChecked, false);
    syncGroupDisplay(item);
}

bool menuItemAutoCheck(const QAction *item)
{
    return item->property(kAutoCheck).toBool();
}

void setMenuItemAutoCheck(QAction *item, bool autoCheck)
{
    item->setProperty(kAutoCheck, autoCheck);
}

bool menuItemShowsCheck(const QAction *item)
{
    return item->property(kShowsCheck).toBool();
}

void setMenuItemShowsCheck(QAction *item, bool shows)
{
    item->setProperty(kShowsCheck, shows);
    syncCheckDisplay(item);
}

bool menuItemRadioItem(const QAction *item)
{
    return item->property(kRadioItem).toBool();
}

int menuItemGroupIndex(const QAction *item)
{
    return item->property(kGroupIndex).toInt();
}

void setMenuItemRadio(QAction *item, int groupIndex)
{
    item->setProperty(kRadioItem, true);
    item->setProperty(kGroupIndex, groupIndex);
    if (QMenu *menu = containingMenu(item)) {
        // The group is found again by its name among the menu's direct children, so items of group
        // 2 in one menu share "radioGroup2", while another menu has its own.
        const QString name = QStringLiteral("radioGroup%1").arg(groupIndex);
        auto *group = menu->findChild<QActionGroup *>(name, Qt::FindDirectChildrenOnly);
        if (!group) {
            // Optional: like the suite's radio items, clicking the checked one unchecks it.
            group = new QActionGroup(menu);
            group->setObjectName(name);
            group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
        }
        group->addAction(item);
    }
    syncGroupDisplay(item);
}

bool menuItemIsSeparator(const QAction *item)
{
    return item->isSeparator();
}

QList<QAction *> menuSubItems(const QAction *item)
{
    const QMenu *menu = item->menu();
    return menu ? menu->actions() : QList<QAction *>{};
}

QAction *menuItemParent(const QAction *item)
{
    QMenu *menu = containingMenu(item);
    return menu ? menu->menuAction() : nullptr;
}

QString StripHotkey(const QString &caption)
{
    QString plain;
    plain.reserve(caption.size());
    // Example: "&Save && e&xit" becomes "Save & exit". A lone "&" at the very end is dropped.
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == QLatin1Char('&')) {
            // Drop the marker and keep the character after it as it stands ("&&" gives "&").
            ++i;
            if (i >= caption.size())
                break;
        }
        plain += caption[i];
    }
    return plain;
}

void ForEachMenuItemOnce(const QList<QAction *> &components,
                         const std::function<void(QAction *)> &method)
{
    // The array belongs to this call, so every walk starts with no tag handled.
    std::array<bool, kLastWalkedTag + 1> handled{};
    for (QAction *item : components)
        walkOnce(item, handled, method);
}

void ForEachMenuItemOnceWithFlag(const QList<QAction *> &components, int flag,
                                 const std::function<void(QAction *, int)> &method)
{
    std::array<bool, kLastWalkedTag + 1> handled{};
    for (QAction *item : components)
        walkOnce(item, handled, [&](QAction *a) { method(a, flag); });
}

int CompareMenuItemHolders(const TMyMenuItemHolder &a, const TMyMenuItemHolder &b)
{
    return compareText(sortKey(a), sortKey(b));
}

void MatchCaptionShortcutText(QChar separator, QString &text,
                              const TCustomisableMenuItemsList &list)
{
    // Only the first separator splits the text: "Save:Ctrl+S" gives the caption "Save" and the
    // shortcut Ctrl+S. Captions are compared exactly, with case and spaces.
    const qsizetype at = text.indexOf(separator);
    if (at < 0 || at == text.size() - 1)
        return;
    const TShortCut shortcut = TextToShortCut(text.mid(at + 1));
    const QString caption = text.left(at);
    for (const TMyMenuItemHolder &h : list.Items()) {
        if (menuItemShortCut(h.data) == shortcut && menuItemCaption(h.data) != caption) {
            text = caption;
            break;
        }
    }
    // This loop uses the split-off caption and not text, so it can overrule the first loop: if
    // "Sort" holds Ctrl+S and "Save" holds Ctrl+D, the text becomes "Save" and then "Save:Ctrl+D".
    // The result has ":" whatever separator came in.
    for (const TMyMenuItemHolder &h : list.Items()) {
        if (menuItemCaption(h.data) == caption && menuItemShortCut(h.data) != shortcut) {
            text = caption + QLatin1Char(':') + ShortCutToText(menuItemShortCut(h.data));
            break;
        }
    }
}
