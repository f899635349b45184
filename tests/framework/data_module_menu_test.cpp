// The main menu as the data module builds it, and the customisable lists.

#include "platform/system/exit_flags.h"
#include "tests/framework/data_module_fixture.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include <algorithm>
#include <map>
#include <vector>

using lxtest::DataModuleTest;

namespace {

// Expected state of one menu item right after the data module is built. The rows are compared
// field by field in MenuItemTable below.
struct MenuItemRow
{
    // Object name used for the lookup, and also the suffix of the generated test name. It must
    // therefore be unique in the table and hold only letters, digits and underscores.
    const char *name;
    // Not a unique key: top-level headers share -999 and two items have 185, so rows are looked up
    // by name.
    std::int32_t tag;
    const char16_t *caption; // after the customisable lists were built
    const char16_t *shortcut;
    const char *parent; // "" for a top-level menu
    // This flag alone does not give an item a check mark: New1 has it and stays unchecked after a
    // click.
    bool autoCheck;
    bool radio;
    // Compared for radio items only; in other rows the value has no effect.
    int group;
    bool checked; // on fresh settings
};

// A spot-check of the table: headers, hotkeys, shortcuts with every modifier, radio groups,
// the two items of tag 185, and captions with ampersands.
const MenuItemRow kItems[] = {
    {"File1", -999, u"File", u"", "", false, false, 0, false},
    {"New1", 8, u"New...", u"Ctrl+N", "File1", true, false, 0, false},
    {"Save1", 1, u"Save", u"Ctrl+F2", "File1", true, false, 0, false},
    {"SaveAs1", -79, u"Save &As", u"", "File1", false, false, 0, false},
    {"SaveAsSameType1", 79, u"o", u"", "SaveAs1", false, false, 0, false},
    {"Images1", 147, u"Images (BMP)", u"", "SaveAs1", false, false, 0, false},
    {"Print1", 4, u"Print...", u"Ctrl+P", "File1", true, false, 0, false},
    {"Exit1", 91, u"Exit", u"Alt+X", "File1", true, false, 0, false},
    {"FastExit1", -1, u"Fast Exit", u"", "File1", false, false, 0, false},
    {"Undo1", 82, u"Undo", u"Ctrl+U", "Edit1", true, false, 0, false},
    {"ReDo1", 83, u"Redo", u"", "Edit1", true, false, 0, false},
    {"Delete1", 12, u"Delete", u"", "OtherDeletes1", true, false, 0, false},
    {"Unmark1", 167, u"Unmark", u"Shift+Alt+F5", "Marking1", true, false, 0, false},
    {"Mergemarkeditems1", 153, u"Merge marked items", u"Shift+Ctrl+F5", "Marking1", true, false, 0,
     false},
    {"Checkvocabler1", 202, u"Check word list", u"", "Othersorts1", false, false, 0, false},
    {"Changefiledates1", 185, u"Change file-dates", u"", "Edit1", false, false, 0, false},
    {"Shrinkcurrentrow1", 200, u"Shrink current row", u"Ctrl+Alt+F8", "GrowShrinkentries1", true,
     false, 0, false},
    {"Vocabler_tag_display_asprefix1", 220, u"tags as prefix", u"", "tagdisplayVocabler1", true,
     true, 0, false},
    {"KwickerHideSections1", 121, u"hide Section tag", u"", "TagDisplayKwicker1", true, false, 0,
     false},
    {"Numbers_Raw1", 108, u"default", u"", "Normalisednumbers1", true, true, 7, true},
    {"Numbers_permillion1", 107, u"per million", u"", "Normalisednumbers1", true, true, 7, false},
    {"Statusbar1", 80, u"Status bar", u"", "View1", true, false, 0, false},
    {"Collocates1", 34, u"Recompute", u"F10", "Collocates2", true, false, 0, false},
    {"computeMatches1", 7, u"mark any matches", u"", "Matchlist1", true, true, 0, false},
    {"deleteallmatched1", 156, u"delete all matched", u"", "Matchlist1", false, true, 0, false},
    {"edit2", 180, u"edit", u"Ctrl+Alt+E", "SetColumns1", true, false, 0, false},
    {"Ctrlkeyneeded1", 185, u"Ctrl required", u"", "SelectingRows1", true, false, 0, true},
    {"typeinchoice1", 176, u"type-in", u"", "TypingMode1", true, true, 1, true},
    {"editingdataChoice1", 178, u"editing data", u"", "TypingMode1", true, true, 1, false},
    {"Stoplist1", 65, u"Stop-, Lemma- & Matchlists", u"", "Settings1", true, false, 0, false},
    {"LantrovexHelp1", 144, u"Lantrovex Help", u"F1", "Help1", true, false, 0, false},
    {"AboutMemory1", 145, u"About and Memory", u"F9", "Help1", true, false, 0, false},
};

// Each row runs as a test of its own, so it gets a fresh data module and no row sees the clicks or
// settings of another.
class MenuItemTable : public DataModuleTest, public ::testing::WithParamInterface<MenuItemRow>
{
};

TEST_P(MenuItemTable, ItemHasItsSettings)
{
    const MenuItemRow &r = GetParam();
    QAction *a = item(r.name);
    // Stops the row here when the name is not found, as the calls below need a real action.
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(menuItemTag(a), r.tag);
    // The caption is the plain text. The action's own text can differ, since a literal ampersand
    // is doubled there for Qt.
    EXPECT_EQ(menuItemCaption(a), QString::fromUtf16(r.caption));
    EXPECT_EQ(ShortCutToText(menuItemShortCut(a)), QString::fromUtf16(r.shortcut));
    // The library keeps its own shortcut value beside the one Qt acts on, and the two must agree.
    EXPECT_EQ(a->shortcut(), ShortCutToKeySequence(menuItemShortCut(a)));
    const QAction *parent = menuItemParent(a);
    // A top-level item has no parent. Its null string equals the row's "", because QString treats
    // null and empty as equal in comparisons.
    EXPECT_EQ(parent ? parent->objectName() : QString(), QString::fromLatin1(r.parent));
    EXPECT_EQ(menuItemAutoCheck(a), r.autoCheck);
    EXPECT_EQ(menuItemRadioItem(a), r.radio);
    if (r.radio) {
        EXPECT_EQ(menuItemGroupIndex(a), r.group);
    }
    // The check mark is kept twice, by the menu library and by the QAction. Both are compared so
    // that a change which updates only one of them shows up.
    EXPECT_EQ(menuItemChecked(a), r.checked);
    EXPECT_EQ(a->isChecked(), r.checked);
}

// Names each test after its row, for example MainMenu/MenuItemTable.ItemHasItsSettings/File1, so a
// failure tells which item is wrong.
INSTANTIATE_TEST_SUITE_P(MainMenu, MenuItemTable, ::testing::ValuesIn(kItems),
                         [](const auto &row) { return std::string(row.param.name); });

// Every item of the menu, in order, by tag.
const std::int32_t kAllTags[] = {
    -999, 8,   3,   146,  78,  26,   1,   -79, 2,    24,   28,  184, 147, 79,   113, 175, 4,
    84,   5,   6,   89,   90,  95,   91,  -1,  -999, 82,   83,  22,  -12, 12,   13,  85,  76,
    21,   198, 14,  15,   73,  -19,  19,  104, 20,   47,   48,  -18, 18,  167,  153, 10,  -10,
    96,   99,  126, 127,  97,  98,   202, 11,  23,   -170, 170, 16,  17,  86,   185, 164, -999,
    38,   40,  70,  9,    29,  -329, 30,  31,  199,  200,  32,  195, 33,  -344, 112, 101, -64,
    219,  220, 221, 223,  -64, 77,   165, 138, 100,  117,  118, 119, 120, 121,  -16, 181, 87,
    182,  183, 197, 154,  114, 166,  92,  -88, 108,  105,  106, 107, 196, 75,   186, 46,  55,
    80,   131, 81,  -999, 50,  49,   51,  52,  130,  -45,  43,  45,  37,  42,   194, 67,  -34,
    34,   150, 155, 160,  93,  211,  -25, 25,  193,  201,  41,  163, -7,  7,    209, 156, 157,
    208,  151, -38, 141,  142, 143,  53,  210, 44,   39,   58,  162, 179, -999, 69,  66,  -177,
    54,   180, 207, -1,   185, -218, 176, 177, 178,  60,   61,  72,  62,  63,   65,  64,  71,
    -999, 110, 111, -999, 144, 103,  145};

TEST_F(DataModuleTest, MenuHoldsEveryItemInOrder)
{
    // Components() is the whole tree as a flat list, with a header ahead of its own items: -79 for
    // Save As comes before 147 and 79, which belong to it.
    std::vector<std::int32_t> tags;
    for (QAction *a : dm->Components())
        tags.push_back(menuItemTag(a));
    // Comparing the vectors checks number and order together. A new menu item therefore needs its
    // tag at the matching place in kAllTags.
    EXPECT_EQ(tags, std::vector<std::int32_t>(std::begin(kAllTags), std::end(kAllTags)));
    EXPECT_EQ(dm->MainMenuList(), dm->Components());

    // The menu's own actions are just the top-level headers, unlike the flat list above.
    QStringList menus;
    for (QAction *a : dm->MainMenuDModule()->actions())
        menus << menuItemCaption(a);
    EXPECT_EQ(menus,
              (QStringList{QStringLiteral("File"), QStringLiteral("Edit"), QStringLiteral("View"),
                           QStringLiteral("Compute"), QStringLiteral("Settings"),
                           QStringLiteral("Windows"), QStringLiteral("Help")}));
    // Every item can be found by name and is the one the data module's field holds.
    EXPECT_EQ(item("Stoplist1"), dm->ui.Stoplist1);
    EXPECT_EQ(item("Statusbar1"), dm->ui.Statusbar1);
}

TEST_F(DataModuleTest, CustomisableListsHoldTheCustomisableCommandsSorted)
{
    // This counts tags, while the 129 below counts items. The numbers differ because some tags
    // bring no entry, such as 35, which no item has, and 79, the "o" item.
    EXPECT_EQ(TDataModuleLantrovex::CustomisableMenuTags().count(), 136);
    const TCustomisableMenuItemsList &list = dm->CustomisableItems();

    // Every customisable command of the menu but the "o" item.
    int expected = 0;
    // Works out the expected number from the menu itself: the tag must be customisable, the item
    // must have no submenu, and its caption must not be "o". The fixed 129 then catches a change
    // that moves both sides alike.
    for (QAction *a : dm->Components())
        if (TDataModuleLantrovex::CustomisableMenuTags().contains(menuItemTag(a)) &&
            menuSubItems(a).isEmpty() && menuItemCaption(a) != u"o")
            ++expected;
    EXPECT_EQ(list.Count(), expected);
    EXPECT_EQ(list.Count(), 129);
    // TagIndexOf answers -1 for a tag that is not in the list.
    EXPECT_EQ(list.TagIndexOf(79), -1);
    EXPECT_EQ(list.TagIndexOf(35), -1);  // customisable, but no item has it
    EXPECT_EQ(list.TagIndexOf(146), -1); // not customisable

    // Sorted by parent caption and caption, without case.
    EXPECT_TRUE(std::is_sorted(list.Items().begin(), list.Items().end(),
                               [](const TMyMenuItemHolder &a, const TMyMenuItemHolder &b) {
                                   // is_sorted needs a strict "less than", so the three-way result
                                   // is tested with < 0. Using <= would report two equal
                                   // neighbours as unsorted.
                                   return CompareMenuItemHolders(a, b) < 0;
                               }));
    EXPECT_EQ(list.ItemAt(0), dm->ui.Followup1);                      // "Associates" + "follow-up"
    EXPECT_EQ(list.ItemAt(list.Count() - 1), dm->ui.TileVertically1); // "Windows" + ...
    EXPECT_EQ(dm->PopupItems().Count(), 0);
}

TEST_F(DataModuleTest, CaptionsByTag)
{
    // Two items have tag 185, one under Edit and one under Settings. The search reaches the Edit
    // menu first, so "Ctrl required" is not what comes back.
    EXPECT_EQ(dm->GetAMainMenuCaptionByTag(185), QStringLiteral("Change file-dates"));
    // All seven top-level headers have -999, and File is the first of them.
    EXPECT_EQ(dm->GetAMainMenuCaptionByTag(-999), QStringLiteral("File"));
    // -1 in File (Fast Exit) and in Settings: the last match of the first menu that has one.
    EXPECT_EQ(dm->GetAMainMenuCaptionByTag(-1), QStringLiteral("Fast Exit"));
    EXPECT_EQ(dm->GetAMainMenuCaptionByTag(-64), QStringLiteral("Tag display"));
    EXPECT_EQ(dm->GetAMainMenuCaptionByTag(4), QStringLiteral("Print..."));
    // An unknown tag gives an empty string, not an error.
    EXPECT_EQ(dm->GetAMainMenuCaptionByTag(35), QString());

    EXPECT_EQ(dm->TagToCustomisableMenuCaption(65), QStringLiteral("Stop-, Lemma- & Matchlists"));
    // Tag 146 is in the main menu but not customisable, and 79 is left out of the list as the "o"
    // item. This lookup answers from the customisable list, so both give an empty string.
    EXPECT_EQ(dm->TagToCustomisableMenuCaption(146), QString());
    EXPECT_EQ(dm->TagToCustomisableMenuCaption(79), QString());
}

TEST_F(DataModuleTest, StrippedCaptionsShowTheirAmpersands)
{
    // Qt takes a single & in an action's text as a hotkey marker and does not show it. A literal
    // one has to be doubled to appear in the menu.
    EXPECT_EQ(dm->ui.Stoplist1->text(), QStringLiteral("Stop-, Lemma- && Matchlists"));
    EXPECT_EQ(dm->ui.Print1->text(), QStringLiteral("Print..."));
    EXPECT_EQ(dm->ui.SaveAs1->text(), QStringLiteral("Save &As")); // a header keeps its hotkey
    EXPECT_EQ(StripHotkey(QStringLiteral("&Undo")), QStringLiteral("Undo"));
    // The doubled pair becomes one literal ampersand, while the single one at the end is a marker
    // with no letter after it and is dropped.
    EXPECT_EQ(StripHotkey(QStringLiteral("a && b&")), QStringLiteral("a & b"));
}

TEST_F(DataModuleTest, WalkVisitsEachTagOnceAndHeadersEveryTime)
{
    std::map<std::int32_t, int> visits;
    QList<QAction *> seen;
    ForEachMenuItemOnce(dm->Components(), [&](QAction *a) {
        ++visits[menuItemTag(a)];
        seen << a;
    });
    // Of two items with the same tag only the first in menu order is visited. Work done through
    // this walk therefore reaches Changefiledates1 but not Ctrlkeyneeded1.
    EXPECT_EQ(visits[185], 1);
    EXPECT_TRUE(seen.contains(dm->ui.Changefiledates1));
    EXPECT_FALSE(seen.contains(dm->ui.Ctrlkeyneeded1));
    EXPECT_EQ(visits[8], 1);
    // A header is handled when reached from its menu and again as a component of its own.
    EXPECT_EQ(visits[-79], 2);
    // Negative tags are left out, since headers share them and are visited repeatedly. For the
    // others one visit is the rule, even where two items have the tag.
    for (const auto &[tag, n] : visits)
        if (tag >= 0) {
            EXPECT_EQ(n, 1) << tag;
        }

    int flagged = 0;
    ForEachMenuItemOnceWithFlag(dm->Components(), 42, [&](QAction *, int flag) {
        EXPECT_EQ(flag, 42);
        ++flagged;
    });
    // The variant with a flag must make as many visits as the plain walk, repeated headers
    // included.
    EXPECT_EQ(flagged, static_cast<int>(seen.size()));
}

TEST_F(DataModuleTest, ClickingFollowsTheItemsCheckSettings)
{
    // An option flips.
    dm->ui.Ruler1->trigger();
    // trigger() acts like a click by the user. Both the library's mark and Qt's own state are
    // looked at, because Qt flips a checkable action by itself on a trigger.
    EXPECT_TRUE(menuItemChecked(dm->ui.Ruler1));
    dm->ui.Ruler1->trigger();
    EXPECT_FALSE(menuItemChecked(dm->ui.Ruler1));
    EXPECT_FALSE(dm->ui.Ruler1->isChecked());

    // A command gets no check mark.
    dm->ui.New1->trigger();
    // New1 has auto-check set in the table above, yet as a command it must stay without a mark.
    EXPECT_FALSE(menuItemChecked(dm->ui.New1));
    EXPECT_FALSE(dm->ui.New1->isChecked());

    // A radio item unchecks the others of its group.
    dm->ui.Numbers_percent1->trigger();
    // Numbers_Raw1 is the checked item of group 7 on fresh settings, so this click has to move the
    // mark away from it, in the library and in Qt alike.
    EXPECT_TRUE(dm->ui.Numbers_percent1->isChecked());
    EXPECT_FALSE(menuItemChecked(dm->ui.Numbers_Raw1));
    EXPECT_FALSE(dm->ui.Numbers_Raw1->isChecked());

    // A radio item without auto-check changes nothing, also in its group.
    dm->ui.computeMatches1->trigger();
    // Makes sure a mark is there to lose; without it the checks after the next click would prove
    // nothing about the group.
    ASSERT_TRUE(menuItemChecked(dm->ui.computeMatches1));
    dm->ui.unmarkallmatches1->trigger();
    EXPECT_FALSE(menuItemChecked(dm->ui.unmarkallmatches1));
    EXPECT_FALSE(dm->ui.unmarkallmatches1->isChecked());
    EXPECT_TRUE(menuItemChecked(dm->ui.computeMatches1));
    EXPECT_TRUE(dm->ui.computeMatches1->isChecked());
}

TEST_F(DataModuleTest, UndoAndRedoCaptions)
{
    // The bool picks the item, false for Undo and true for Redo. The last number decides whether
    // it is enabled: 3 enables it here and 0 disables it below.
    dm->HandleUnOrRedoAction(QStringLiteral("Undo delete"), false, 3);
    EXPECT_EQ(menuItemCaption(dm->ui.Undo1), QStringLiteral("Undo delete"));
    EXPECT_TRUE(dm->ui.Undo1->isEnabled());

    // An empty caption with 0 disables the item but leaves its old caption in place.
    dm->HandleUnOrRedoAction(QString(), false, 0);
    EXPECT_EQ(menuItemCaption(dm->ui.Undo1), QStringLiteral("Undo delete"));
    EXPECT_FALSE(dm->ui.Undo1->isEnabled());

    dm->HandleUnOrRedoAction(QStringLiteral("Redo zap"), true, 1);
    EXPECT_TRUE(dm->ui.ReDo1->isEnabled());
    // The Redo call must not touch the Undo item, which still has its earlier caption and stays
    // disabled.
    EXPECT_EQ(menuItemCaption(dm->ui.Undo1), QStringLiteral("Undo delete"));

    dm->HandleUnOrRedoAction(QStringLiteral("Undo sort"), false, 2);
    // Resetting disables both items and keeps the captions they had last.
    dm->ResetUnOrRedoActions();
    EXPECT_FALSE(dm->ui.Undo1->isEnabled());
    EXPECT_FALSE(dm->ui.ReDo1->isEnabled());
    EXPECT_EQ(menuItemCaption(dm->ui.Undo1), QStringLiteral("Undo sort"));
    EXPECT_EQ(menuItemCaption(dm->ui.ReDo1), QStringLiteral("Redo zap"));
}

TEST_F(DataModuleTest, TypingModeAndMatchItem)
{
    // Fresh settings have typeinchoice1 checked, so this shows the mark moving from it to the
    // second choice.
    dm->SetTypeSetEditMenuItems(1);
    EXPECT_FALSE(dm->ui.typeinchoice1->isChecked());
    EXPECT_TRUE(dm->ui.SetCategoriesChoice1->isChecked());
    EXPECT_FALSE(dm->ui.editingdataChoice1->isChecked());
    dm->SetTypeSetEditMenuItems(2);
    EXPECT_FALSE(menuItemChecked(dm->ui.SetCategoriesChoice1));
    EXPECT_TRUE(menuItemChecked(dm->ui.editingdataChoice1));
    // A number that fits none of the three choices leaves them all unchecked; it does not keep the
    // previous one.
    dm->SetTypeSetEditMenuItems(7);
    EXPECT_FALSE(menuItemChecked(dm->ui.typeinchoice1) ||
                 menuItemChecked(dm->ui.SetCategoriesChoice1) ||
                 menuItemChecked(dm->ui.editingdataChoice1));

    // The first argument is a tag: 7 belongs to computeMatches1.
    dm->SetMenuItemVisible(7, false);
    EXPECT_FALSE(dm->ui.computeMatches1->isVisible());
    // Tag 8 is New, which stays visible: the method does not hide an item for just any tag.
    dm->SetMenuItemVisible(8, false);
    EXPECT_TRUE(dm->ui.New1->isVisible());
    dm->SetMenuItemVisible(7, true);
    EXPECT_TRUE(dm->ui.computeMatches1->isVisible());
}

// Two items ship with Shift+Ctrl+F8: the key goes to the first, the second only shows it.
TEST_F(DataModuleTest, ASharedShortcutGoesToTheFirstItem)
{
    // Confirms that the two items really share a key, which the rest of the test depends on.
    ASSERT_EQ(menuItemShortCut(dm->ui.Growcurrentrow1), menuItemShortCut(dm->ui.Autosize1));
    EXPECT_EQ(dm->ui.Growcurrentrow1->shortcutContext(), Qt::WindowShortcut);
    // Two window-wide shortcuts with the same key would be ambiguous to Qt, and neither item would
    // be triggered. The narrower context avoids that and still lets the menu show the key.
    EXPECT_EQ(dm->ui.Autosize1->shortcutContext(), Qt::WidgetShortcut);
    EXPECT_EQ(dm->ui.Autosize1->shortcut(), dm->ui.Growcurrentrow1->shortcut());
}

TEST_F(DataModuleTest, AMainFormShowsTheMenus)
{
    QMainWindow form;
    dm->AttachMainMenuTo(&form);
    const QList<QAction *> bar = form.menuBar()->actions();
    ASSERT_EQ(bar.size(), 7);
    // The bar holds the data module's own actions, not copies, so a change made through dm->ui
    // shows in the form.
    EXPECT_EQ(bar.front(), dm->ui.File1);
    EXPECT_EQ(bar.front()->menu()->actions().front(), dm->ui.New1);

    // The style is a process-wide value and has to be set before the call that applies it. It goes
    // back to 0 at the end for the tests that follow.
    Global_TMSStyle = 3;
    dm->SetMenuAndAppStylerToGLobalStyle();
    EXPECT_EQ(dm->MenuStylerStyle(), 3);
    for (const auto &g : dm->MenuStylerGradients()) {
        // Each gradient runs from a lighter colour to a darker one.
        EXPECT_GT(g.from.lightness(), g.to.lightness());
    }
    // The form was attached before the style changed, so the new style must reach menu bars
    // already in use.
    EXPECT_TRUE(form.menuBar()->styleSheet().contains(QStringLiteral("qlineargradient")));
    Global_TMSStyle = 0;
}

TEST_F(DataModuleTest, FastExitSkipsTheExitChecks)
{
    // Starts from false, so that the true found after the loop can only come from the Fast Exit
    // item.
    global_no_check_exit = false;
    // Inside the running application loop, as in a program: leaving it clears the quit
    // request, which would otherwise end every later modal loop of this process at once.
    QTimer::singleShot(0, [this] { dm->ui.FastExit1->trigger(); });
    // The timer fires once this loop is running. The item then ends the loop with exit code 0.
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_TRUE(global_no_check_exit);
    // The flag is global and would otherwise stay set for later tests.
    global_no_check_exit = false;
}

// The visible items, and of them the enabled ones, by name.
struct ShownItems
{
    QStringList visible;
    QStringList enabled;
};

// Collects names in menu order. An item hidden by a closed-off header is left out even if its own
// flag says visible, and headers can appear among the visible names but not among the enabled
// ones.
ShownItems shownItems(const TDataModuleLantrovex &dm)
{
    ShownItems shown;
    for (QAction *a : dm.Components()) {
        bool visible = a->isVisible();
        // Climbs from the item to its top-level menu and stops at the first hidden ancestor. With
        // SetColumns1 hidden, for example, its item edit2 is not listed.
        for (const QAction *p = menuItemParent(a); p && visible; p = menuItemParent(p))
            visible = p->isVisible();
        if (!visible)
            continue;
        shown.visible << a->objectName();
        // Headers are skipped because they only open a submenu and run no command.
        if (a->isEnabled() && menuSubItems(a).isEmpty())
            shown.enabled << a->objectName();
    }
    return shown;
}

TEST_F(DataModuleTest, AFormWithoutAListShowsTheBaseCommandsAndOnlyThoseWithAnAction)
{
    const tool_type saved = current_tool_var;
    // The tool must be set while the menu is attached, since the menu is fitted to it: the caption
    // of Specific1 checked below contains its name. It is put back before the first check, so a
    // failure cannot leave it changed.
    current_tool_var = lxtool::glyphcensus;
    QMainWindow form;
    dm->AttachMainMenuTo(&form);
    current_tool_var = saved;

    const ShownItems shown = shownItems(*dm);
    EXPECT_EQ(
        shown.visible,
        (QStringList{QStringLiteral("File1"), QStringLiteral("New1"), QStringLiteral("Open1"),
                     QStringLiteral("Exit1"), QStringLiteral("View1"), QStringLiteral("Statusbar1"),
                     QStringLiteral("Settings1"), QStringLiteral("Choosetexts1"),
                     QStringLiteral("Specific1"), QStringLiteral("Colours1"),
                     QStringLiteral("Font1"), QStringLiteral("Language1"),
                     QStringLiteral("Folders1"), QStringLiteral("Stoplist1"),
                     QStringLiteral("Tags1"), QStringLiteral("Customise1"), QStringLiteral("Help1"),
                     QStringLiteral("LantrovexHelp1"), QStringLiteral("AboutMemory1")}));
    // Only three of the 19 visible items can be chosen. New1 and Open1, for example, are shown but
    // stay disabled until a command is set for them.
    EXPECT_EQ(shown.enabled, (QStringList{QStringLiteral("Exit1"), QStringLiteral("LantrovexHelp1"),
                                          QStringLiteral("AboutMemory1")}));
    // The active column needs a list: its submenu goes with it.
    EXPECT_FALSE(dm->ui.SetColumns1->isVisible());
    EXPECT_EQ(menuItemCaption(dm->ui.Specific1),
              QStringLiteral("glyphcensus settings in the controller"));
    // The menu bar shows the four menus that have commands.
    int menus = 0;
    // Hidden menus remain among the bar's actions, so the visible ones are counted instead of
    // taking the size, which is 7.
    for (QAction *a : form.menuBar()->actions())
        menus += a->isVisible() ? 1 : 0;
    EXPECT_EQ(menus, 4);
}

TEST_F(DataModuleTest, ACommandIsEnabledOnceItHasAnAction)
{
    // Shows the word list's commands. Copy1 becomes visible but not enabled, because being visible
    // and having an action are separate conditions.
    dm->FitMenuToListType(lxlist::WordList, 0);
    EXPECT_TRUE(dm->ui.Edit1->isVisible());
    EXPECT_TRUE(dm->ui.Copy1->isVisible());
    EXPECT_FALSE(dm->ui.Copy1->isEnabled());
    int copies = 0;
    dm->ui.Copy1->trigger();
    EXPECT_EQ(copies, 0);

    dm->SetMenuCommand(22, [&] { ++copies; });
    // The menu is fitted again after the command is set, and Copy1 is expected to be enabled from
    // then on.
    dm->FitMenuToListType(lxlist::WordList, 0);
    EXPECT_TRUE(dm->ui.Copy1->isEnabled());
    dm->ui.Copy1->trigger();
    EXPECT_EQ(copies, 1);

    // Hidden commands cannot be chosen, whatever their action.
    dm->FitMenuToListType(lxlist::NoList, 29);
    EXPECT_FALSE(dm->ui.Copy1->isVisible());
    EXPECT_FALSE(dm->ui.Copy1->isEnabled());
    // A null command removes the entry. The lambda refers to the local `copies`, which is gone
    // once the test returns, while the data module lives on until TearDown.
    dm->SetMenuCommand(22, nullptr);
    EXPECT_FALSE(dm->HasMenuCommand(22));

    // A visible option shows the library's check.
    SetMenuItemChecked(105, true);
    dm->FitMenuToListType(lxlist::WordList, 0);
    EXPECT_TRUE(dm->ui.Numbers_percent1->isChecked());
    EXPECT_TRUE(dm->ui.Normalisednumbers1->isVisible());
}

} // namespace
