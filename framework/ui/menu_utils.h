#pragma once

// Menu items of the suite as Qt actions, and walks over them. An item carries a tag (32-bit,
// commands 0 to 224, negative for submenu headers), a caption whose "&" marks the hotkey and
// "&&" shows one ampersand, a 16-bit shortcut word, and checked, auto-check, radio-item and
// group settings. The settings are kept as properties of the action; read and change them only
// through these functions so that the action's text, shortcut and check mark follow.

#include "platform/widgets/vcl_shortcuts.h"

#include <QChar>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>

class QAction;
class QMenu;
class TCustomisableMenuItemsList;
struct TMyMenuItemHolder;

// Gives a new action the suite's click behaviour: an auto-check item that shows a check mark
// flips its checked state when clicked; any other item keeps its state.
void initMenuItem(QAction *item);

std::int32_t menuItemTag(const QAction *item);
void setMenuItemTag(QAction *item, std::int32_t tag);

QString menuItemCaption(const QAction *item);
// A caption with "&" hotkey markers, shown as it stands.
void setMenuItemCaption(QAction *item, const QString &caption);
// Takes the hotkey marker out of the caption (StripHotkey). The item then shows its caption
// without a hotkey and with every remaining "&" as a plain ampersand. Stripping again does
// nothing, so that "Stop-, Lemma- & Matchlists" keeps its ampersand.
void stripMenuItemHotkey(QAction *item);

// The shortcut word; the action's key sequence follows it (none when Qt has no such key).
TShortCut menuItemShortCut(const QAction *item);
void setMenuItemShortCut(QAction *item, TShortCut shortcut);

bool menuItemChecked(const QAction *item);
// Checking a radio item unchecks the other radio items of its group in the same menu.
void setMenuItemChecked(QAction *item, bool checked);
bool menuItemAutoCheck(const QAction *item);
void setMenuItemAutoCheck(QAction *item, bool autoCheck);
// Whether the item shows a check box (or radio mark) also while it is unchecked: options do,
// commands do not. A command shows its mark only while it is checked.
bool menuItemShowsCheck(const QAction *item);
void setMenuItemShowsCheck(QAction *item, bool shows);
bool menuItemRadioItem(const QAction *item);
int menuItemGroupIndex(const QAction *item);
// Makes the item a radio item of group groupIndex among the items of its menu. The item must
// already be in its menu.
void setMenuItemRadio(QAction *item, int groupIndex);

bool menuItemIsSeparator(const QAction *item);
// The items of the item's submenu (none for a plain item).
QList<QAction *> menuSubItems(const QAction *item);
// The header of the menu that holds the item; null for a top-level item.
QAction *menuItemParent(const QAction *item);

// The caption without its hotkey marker: each "&" is dropped and "&&" becomes "&".
QString StripHotkey(const QString &caption);

// Visits every item of components, each visit going on into the item's sub-items. An item with
// a tag of 0 to 224 is handled only the first time its tag is met in the walk; other items
// (headers with negative tags) are handled every time. Handling calls method with the item and
// then visits its sub-items. So of two items with one tag only the first in component order is
// reached.
void ForEachMenuItemOnce(const QList<QAction *> &components,
                         const std::function<void(QAction *)> &method);
void ForEachMenuItemOnceWithFlag(const QList<QAction *> &components, int flag,
                                 const std::function<void(QAction *, int)> &method);

// Sort order of customisable items: by the parent's caption followed by the item's own caption
// (the own caption alone for a top-level item), without case. Negative, 0 or positive.
int CompareMenuItemHolders(const TMyMenuItemHolder &a, const TMyMenuItemHolder &b);

// Brings a "caption<separator>shortcut" text in line with the items of list: when another item
// has the text's shortcut, the text becomes the caption alone; then, when the item of that
// caption has another shortcut, the text becomes the caption, ":" and that item's shortcut.
// A text without the separator, or with it only as the last character, stays as it is.
void MatchCaptionShortcutText(QChar separator, QString &text,
                              const TCustomisableMenuItemsList &list);
