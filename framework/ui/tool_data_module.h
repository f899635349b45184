#pragma once

// The shared data module every program but teacher creates before its main form: the suite's
// main menu (commands known by tag 0 to 224, submenu headers by negative tags), shortcuts and
// check states kept in the settings library and shared by every tool, the right-click item
// list, captions by tag, undo/redo captions, the menu and application styles and context help.

#include "framework/ui/customise_menuU.h"
#include "platform/widgets/vcl_shortcuts.h"
#include "runtime/menu_tags.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QMainWindow;
class QMenuBar;
class TLXBaseDataClass;

// The last fit of the menu: list kind, kind of page and grid alternative.
struct TMenuFittingRec
{
    TLantrovexList for_list = 0;
    std::uint8_t for_page = 0;
    TGrid_alternatives for_grid = 0;
};

// Where the commands of a fitted menu go: the form, which is the context of every connection
// (a freed or closed form is never called), the command tags it carries out, and its handler,
// which is given the menu item clicked.
struct TMenuClickTarget
{
    QObject *form = nullptr;
    TMenuTagSet commands;
    std::function<void(QAction *item)> onClick;
};

// Settings of a menu item in the table below.
namespace lxmenu {
inline constexpr unsigned AC = 1; // auto-check
inline constexpr unsigned RI = 2; // radio item
inline constexpr unsigned CH = 4; // checked
} // namespace lxmenu

// The main menu in order: level (0 a menu of the menu bar, 1 its item, 2 an item of a
// submenu), tag, item name, caption ("&" marks the hotkey, "&&" shows "&"), shortcut text,
// settings, radio group, hint.
// clang-format off
#define LX_MAIN_MENU_ITEMS(X) \
    X(0, -999, File1, u"File", u"", 0, 0, u"") \
    X(1, 8, New1, u"New...", u"Ctrl+N", 0, 0, u"") \
    X(1, 3, Open1, u"Open...", u"Ctrl+O", 0, 0, u"") \
    X(1, 146, OpenMovingWindow1, u"Open Moving Window", u"", 0, 0, u"") \
    X(1, 78, Merge1, u"Merge with ...", u"", 0, 0, u"") \
    X(1, 26, Close1, u"Close", u"Ctrl+W", 0, 0, u"") \
    X(1, 1, Save1, u"Save", u"Ctrl+F2", 0, 0, u"") \
    X(1, -79, SaveAs1, u"Save &As", u"", 0, 0, u"") \
    X(2, 2, PlainText1, u"Plain Text", u"", 0, 0, u"") \
    X(2, 24, XMLText1, u"XML Text", u"", 0, 0, u"") \
    X(2, 28, Excelspreadsheet1, u"Excel spreadsheet", u"", 0, 0, u"") \
    X(2, 184, RichTextRTF1, u"Rich Text (RTF)", u"", 0, 0, u"") \
    X(2, 147, Images1, u"Images (BMP)", u"", 0, 0, u"") \
    X(2, 79, SaveAsSameType1, u"o", u"", 0, 0, u"") \
    X(1, 113, Exportbatchdata1, u"Export batch data", u"", 0, 0, u"") \
    X(1, 175, Exportdata1, u"Export data...", u"", 0, 0, u"") \
    X(1, 4, Print1, u"&Print...", u"Ctrl+P", 0, 0, u"") \
    X(1, 84, PageSetup1, u"Page Setup", u"", 0, 0, u"") \
    X(1, 5, PrintSetup1, u"Print Preview", u"F3", 0, 0, u"") \
    X(1, 6, FindFiles1, u"Find Files...", u"", 0, 0, u"") \
    X(1, 89, Compare2vocablers1, u"Compare 2 vocablers", u"", 0, 0, u"") \
    X(1, 90, CompareWithTXT1, u"Compare with a .txt file...", u"", 0, 0, u"") \
    X(1, 95, Play1, u"Play media file...", u"Ctrl+M", 0, 0, u"") \
    X(1, 91, Exit1, u"Exit", u"Alt+X", 0, 0, u"") \
    X(1, -1, FastExit1, u"Fast Exit", u"", 0, 0, u"") \
    X(0, -999, Edit1, u"Edit", u"", 0, 0, u"") \
    X(1, 82, Undo1, u"&Undo", u"Ctrl+U", 0, 0, u"") \
    X(1, 83, ReDo1, u"&Redo", u"", 0, 0, u"") \
    X(1, 22, Copy1, u"Copy", u"Ctrl+C", 0, 0, u"") \
    X(1, -12, OtherDeletes1, u"Deleting", u"", 0, 0, u"") \
    X(2, 12, Delete1, u"Delete", u"", 0, 0, u"press Del") \
    X(2, 13, Deletetoend1, u"Delete to end", u"", 0, 0, u"") \
    X(2, 85, DeleteIf1, u"Delete If ...", u"", 0, 0, u"") \
    X(2, 76, Deletestoplistitems1, u"Delete stoplist items", u"", 0, 0, u"") \
    X(2, 21, ReducetoN1, u"Reduce to N ...", u"", 0, 0, u"") \
    X(2, 198, Reversedelete1, u"Reverse-delete", u"", 0, 0, u"") \
    X(2, 14, Restoredeleted1, u"Restore deleted", u"", 0, 0, u"") \
    X(2, 15, Restoretoend2, u"Restore to end", u"", 0, 0, u"") \
    X(1, 73, Inserttags1, u"Insert tags", u"", 0, 0, u"") \
    X(1, -19, Join1, u"Joining", u"", 0, 0, u"") \
    X(2, 19, Joinrows1, u"Join rows", u"F4", 0, 0, u"") \
    X(2, 104, AutoJoin1, u"Auto-Join", u"", 0, 0, u"") \
    X(2, 20, Unjoin1, u"Unjoin", u"Ctrl+F4", 0, 0, u"") \
    X(2, 47, Unjoinall1, u"Unjoin all", u"", 0, 0, u"") \
    X(2, 48, JoinClusters1, u"Join Clusters", u"", 0, 0, u"") \
    X(1, -18, Marking1, u"Marking", u"", 0, 0, u"") \
    X(2, 18, Mark1, u"Mark", u"Alt+F5", 0, 0, u"") \
    X(2, 167, Unmark1, u"Unmark", u"Shift+Alt+F5", 0, 0, u"") \
    X(2, 153, Mergemarkeditems1, u"Merge marked items", u"Shift+Ctrl+F5", 0, 0, u"") \
    X(1, 10, Resort1, u"Resort", u"F6", 0, 0, u"") \
    X(1, -10, Othersorts1, u"Other sorts", u"", 0, 0, u"") \
    X(2, 96, Alphabetical1, u"Alphabetical", u"", 0, 0, u"") \
    X(2, 99, Casesensitive1, u"Case sensitive", u"", 0, 0, u"") \
    X(2, 126, Prefix1, u"Prefix", u"", 0, 0, u"") \
    X(2, 127, Suffix1, u"Suffix", u"", 0, 0, u"") \
    X(2, 97, Reversewordsort2, u"Reverse word", u"Ctrl+F6", 0, 0, u"") \
    X(2, 98, Wordlengthsort1, u"Word length", u"Shift+Ctrl+F6", 0, 0, u"") \
    X(2, 202, Checkvocabler1, u"Check word list", u"", 0, 0, u"") \
    X(1, 11, Zap1, u"Zap", u"Ctrl+Z", 0, 0, u"") \
    X(1, 23, EditData1, u"Edit data", u"", 0, 0, u"") \
    X(1, -170, Search1, u"Searching", u"", 0, 0, u"") \
    X(2, 170, Find1, u"Find", u"Ctrl+F", 0, 0, u"") \
    X(2, 16, SearchText1, u"Search text", u"Ctrl+F3", 0, 0, u"") \
    X(2, 17, SearchReplace1, u"Search + Replace", u"", 0, 0, u"") \
    X(1, 86, Removeduplicates1, u"Remove duplicates", u"", 0, 0, u"") \
    X(1, 185, Changefiledates1, u"Change file-dates", u"", 0, 0, u"") \
    X(1, 164, Changelanguage1, u"Change language", u"", 0, 0, u"") \
    X(0, -999, View1, u"View", u"", 0, 0, u"") \
    X(1, 38, Filenames1, u"Filenames", u"", 0, 0, u"") \
    X(1, 40, Sourcetext1, u"Source text", u"F7", 0, 0, u"") \
    X(1, 70, LoadSalientas1, u"Load Salientas", u"", 0, 0, u"") \
    X(1, 9, Bookmark1, u"Bookmark", u"Ctrl+1", 0, 0, u"") \
    X(1, 29, Layout1, u"Layout", u"Ctrl+L", 0, 0, u"") \
    X(1, -329, GrowShrinkentries1, u"Grow/Shrink entries", u"", 0, 0, u"") \
    X(2, 30, Grow1, u"Grow", u"F8", 0, 0, u"") \
    X(2, 31, Shrink1, u"Shrink", u"Ctrl+F8", 0, 0, u"") \
    X(2, 199, Growcurrentrow1, u"Grow current row", u"Shift+Ctrl+F8", 0, 0, u"") \
    X(2, 200, Shrinkcurrentrow1, u"Shrink current row", u"Ctrl+Alt+F8", 0, 0, u"") \
    X(1, 32, Autosize1, u"Auto row height", u"Shift+Ctrl+F8", 0, 0, u"") \
    X(1, 195, Freezecolumns1, u"Freeze top rows...", u"", 0, 0, u"") \
    X(1, 33, Refresh1, u"Refresh", u"F5", 0, 0, u"") \
    X(1, -344, Concordanceview1, u"Concordance view", u"", 0, 0, u"") \
    X(2, 112, Tagstringonly1, u"Tag section only", u"", AC, 0, u"") \
    X(2, 101, Sentenceonly1, u"Sentence only", u"", AC, 0, u"") \
    X(1, -64, tagdisplayVocabler1, u"Tag display", u"", 0, 0, u"") \
    X(2, 219, Vocabler_tag_display_hidden1, u"tags hidden", u"", RI|AC, 0, u"") \
    X(2, 220, Vocabler_tag_display_asprefix1, u"tags as prefix", u"", RI|AC, 0, u"") \
    X(2, 221, Vocabler_tag_display_assuffix1, u"tags as suffix", u"", RI|AC, 0, u"") \
    X(2, 223, Vocabler_tag_display_hidethewords1, u"words hidden", u"", RI|AC, 0, u"") \
    X(1, -64, TagDisplayKwicker1, u"Tag display", u"", 0, 0, u"") \
    X(2, 77, KwickerTagListColours1, u"Tag List (colours)", u"", AC, 0, u"") \
    X(2, 165, Kwickerwordscoloured1, u"words coloured", u"", AC, 0, u"") \
    X(2, 138, Kwickertagscoloured1, u"tags coloured", u"", AC, 0, u"") \
    X(2, 100, KwickerHideTagFileTags1, u"hide Tag file tags", u"", AC, 0, u"") \
    X(2, 117, KwickerHideEmptyTags1, u"hide Undefined ones", u"", AC, 0, u"") \
    X(2, 118, KwickerHideSentences1, u"hide Sentence tag", u"", AC, 0, u"") \
    X(2, 119, KwickerHideParagraphs1, u"hide Paragraph tag", u"", AC, 0, u"") \
    X(2, 120, KwickerHideHeadings1, u"hide Heading tag", u"", AC, 0, u"") \
    X(2, 121, KwickerHideSections1, u"hide Section tag", u"", AC, 0, u"") \
    X(1, -16, Searchword1, u"Search-word", u"", 0, 0, u"") \
    X(2, 181, Blanking1, u"Hidden", u"", AC, 0, u"") \
    X(2, 87, Padding1, u"Padding", u"", AC, 0, u"") \
    X(2, 182, Moveleft1, u"Move left", u"", 0, 0, u"") \
    X(2, 183, Moveright1, u"Move right", u"", 0, 0, u"") \
    X(2, 197, SWToCentre1, u"To centre", u"", 0, 0, u"") \
    X(2, 154, CopytoSetcolumn1, u"Copy to Set column", u"", 0, 0, u"") \
    X(1, 114, ColumnTotals1, u"Column Totals", u"", AC, 0, u"") \
    X(1, 166, Autocolumnwidth1, u"Default column widths", u"", 0, 0, u"") \
    X(1, 92, Dicecoefficients1, u"Dice coefficients", u"", 0, 0, u"") \
    X(1, -88, Normalisednumbers1, u"Number display", u"", 0, 0, u"") \
    X(2, 108, Numbers_Raw1, u"default", u"", RI|AC|CH, 7, u"") \
    X(2, 105, Numbers_percent1, u"percent", u"", RI|AC, 7, u"") \
    X(2, 106, Numbers_perthousand1, u"per thousand", u"", RI|AC, 7, u"") \
    X(2, 107, Numbers_permillion1, u"per million", u"", RI|AC, 7, u"") \
    X(1, 196, Rowpercentages1, u"Row percentages", u"", 0, 0, u"") \
    X(1, 75, showrelatedtxts1, u"Show related txts", u"", 0, 0, u"") \
    X(1, 186, Play2, u"Play", u"", 0, 0, u"") \
    X(1, 46, Ruler1, u"Ruler", u"", AC, 0, u"") \
    X(1, 55, Uniformplot1, u"Uniform plot", u"", AC, 0, u"") \
    X(1, 80, Statusbar1, u"Status bar", u"", AC, 0, u"") \
    X(1, 131, FindUnusual1, u"Find Unusual Toolbar", u"", AC, 0, u"") \
    X(1, 81, Toolbar2, u"Main Toolbar", u"", AC, 0, u"") \
    X(0, -999, Compute1, u"Compute", u"", 0, 0, u"") \
    X(1, 50, Concordance1, u"Concordance", u"", 0, 0, u"") \
    X(1, 49, Salienta1, u"Salienta", u"", 0, 0, u"") \
    X(1, 51, Vocabler1, u"Vocabler", u"", 0, 0, u"") \
    X(1, 52, Newcolumn1, u"New column", u"", 0, 0, u"") \
    X(1, 130, Align1, u"Align", u"", 0, 0, u"") \
    X(1, -45, Associates1, u"Associates", u"", 0, 0, u"") \
    X(2, 43, Followup1, u"follow-up", u"", 0, 0, u"") \
    X(2, 45, recompute_associates1, u"recompute", u"", 0, 0, u"") \
    X(1, 37, Breakdown1, u"Breakdown", u"", 0, 0, u"") \
    X(1, 42, Clusters1, u"Clusters", u"", 0, 0, u"") \
    X(1, 194, Categorise1, u"Colour categories...", u"", 0, 0, u"") \
    X(1, 67, Compoundwords1, u"Compounds", u"", 0, 0, u"") \
    X(1, -34, Collocates2, u"Collocates...", u"", 0, 0, u"") \
    X(2, 34, Collocates1, u"Recompute", u"F10", 0, 0, u"") \
    X(2, 150, Highlightselectedcollocate1, u"Highlight selected collocate", u"", 0, 0, u"") \
    X(2, 155, Follow1, u"Follow collocate", u"", 0, 0, u"") \
    X(1, 160, Concgrams1, u"Concgrams", u"", 0, 0, u"") \
    X(1, 93, Dispersion1, u"Dispersion", u"", 0, 0, u"") \
    X(1, 211, SLDBtextcentrality1, u"SLDB text centrality", u"", 0, 0, u"") \
    X(1, -25, Lemmas1, u"Lemmas", u"", 0, 0, u"") \
    X(2, 25, Lemmamatch1, u"Lemma matches", u"", 0, 0, u"") \
    X(2, 193, Savelemmafile1, u"Save lemma-file", u"", 0, 0, u"") \
    X(2, 201, Checkconsistency1, u"Check consistency", u"", 0, 0, u"") \
    X(1, 41, Links1, u"Links", u"", 0, 0, u"") \
    X(1, 163, FilenamesCompute1, u"List of file-names", u"", 0, 0, u"") \
    X(1, -7, Matchlist1, u"Matches", u"", 0, 0, u"") \
    X(2, 7, computeMatches1, u"mark any matches", u"", RI, 0, u"") \
    X(2, 209, unmarkallmatches1, u"clear all matches", u"", RI, 0, u"") \
    X(2, 156, deleteallmatched1, u"delete all matched", u"", RI, 0, u"") \
    X(2, 157, deleteallUNmatched1, u"delete all UNmatched", u"", RI, 0, u"") \
    X(2, 208, copytoSEtcolumn2, u"copy to Set column", u"", 0, 0, u"") \
    X(1, 151, Movingwindow1, u"Moving window", u"", 0, 0, u"") \
    X(1, -38, ModifySourceTexts1, u"Modify Source Texts", u"", 0, 0, u"") \
    X(2, 141, ModifySet1, u"Set", u"", 0, 0, u"") \
    X(2, 142, ModifySearchphrase1, u"Search-phrase", u"", 0, 0, u"") \
    X(2, 143, UndoModifications1, u"Undo modifications", u"", 0, 0, u"") \
    X(1, 53, Mutualinformation1, u"Relationships", u"", 0, 0, u"eg. Mutual Information") \
    X(1, 210, Relativeentropy1, u"Relative entropy", u"", 0, 0, u"") \
    X(1, 44, Patterns1, u"Patterns", u"", 0, 0, u"") \
    X(1, 39, Plot1, u"Plot", u"", 0, 0, u"") \
    X(1, 58, Timeline1, u"Timeline", u"", 0, 0, u"") \
    X(1, 162, Tokens1, u"Tokens", u"", 0, 0, u"") \
    X(1, 179, WordCloud1, u"Word Cloud", u"", 0, 0, u"") \
    X(0, -999, Settings1, u"Settings", u"", 0, 0, u"") \
    X(1, 69, Choosetexts1, u"Choose texts", u"F11", 0, 0, u"") \
    X(1, 66, Specific1, u"Specific to this Tool", u"", 0, 0, u"") \
    X(1, -177, SetColumns1, u"Set Column(s)", u"", 0, 0, u"") \
    X(2, 54, ClearSetColumn, u"clear", u"", 0, 0, u"") \
    X(2, 180, edit2, u"edit", u"Ctrl+Alt+E", 0, 0, u"") \
    X(2, 207, activecolumn1, u"active column", u"", 0, 0, u"") \
    X(1, -1, SelectingRows1, u"Selecting Rows", u"", 0, 0, u"") \
    X(2, 185, Ctrlkeyneeded1, u"Ctrl required", u"", AC|CH, 0, u"") \
    X(1, -218, TypingMode1, u"Typing Mode", u"", 0, 0, u"") \
    X(2, 176, typeinchoice1, u"type-in", u"", RI|CH, 1, u"") \
    X(2, 177, SetCategoriesChoice1, u"set categories", u"", RI, 1, u"") \
    X(2, 178, editingdataChoice1, u"editing data", u"", RI, 1, u"") \
    X(1, 60, Colours1, u"Colours", u"", 0, 0, u"") \
    X(1, 61, Font1, u"Font", u"", 0, 0, u"") \
    X(1, 72, Index1, u"Index", u"", 0, 0, u"") \
    X(1, 62, Language1, u"Language", u"", 0, 0, u"") \
    X(1, 63, Folders1, u"Folders", u"", 0, 0, u"") \
    X(1, 65, Stoplist1, u"Stop-, Lemma- && Matchlists", u"", 0, 0, u"") \
    X(1, 64, Tags1, u"Tags", u"", 0, 0, u"") \
    X(1, 71, Customise1, u"Customise", u"", 0, 0, u"") \
    X(0, -999, Windows1, u"Windows", u"", 0, 0, u"") \
    X(1, 110, TileVertically1, u"Tile Vertically", u"", 0, 0, u"") \
    X(1, 111, TileHorizontally1, u"Tile Horizontally", u"", 0, 0, u"") \
    X(0, -999, Help1, u"Help", u"", 0, 0, u"") \
    X(1, 144, LantrovexHelp1, u"Lantrovex Help", u"F1", 0, 0, u"") \
    X(1, 103, ContextHelp1, u"Context Help", u"", 0, 0, u"") \
    X(1, 145, AboutMemory1, u"About and Memory", u"F9", 0, 0, u"")

// The data module's menu items, one field per item, named as the item.
struct TDataModuleLantrovexUi
{
#define LX_DECLARE_MENU_ITEM(level, tag, name, caption, shortcut, flags, group, hint) \
    QAction *name = nullptr;
    LX_MAIN_MENU_ITEMS(LX_DECLARE_MENU_ITEM)
#undef LX_DECLARE_MENU_ITEM
};
// clang-format on

class TDataModuleLantrovex : public QObject
{
    Q_OBJECT
public:
    // Runs the create steps: top-level items refreshed from the settings library, the list of
    // all items, and the customisable lists built.
    explicit TDataModuleLantrovex(QObject *parent = nullptr);
    ~TDataModuleLantrovex() override;

    // The one data module of the program (null before it is made and after it is freed).
    static TDataModuleLantrovex *instance();

    // One field per menu item, named as the item.
    using Ui = TDataModuleLantrovexUi;
    Ui ui;

    // The main menu: its actions are the top-level items. It is never shown itself: a main
    // form shows the menus through AttachMainMenuTo.
    QMenuBar *MainMenuDModule() const { return m_mainMenu.get(); }
    // Adds the top-level menus to the form's menu bar and fits them to a form that holds no
    // result list (list kind 25, grid alternative 29).
    void AttachMainMenuTo(QMainWindow *form);
    // Every menu item in component order (depth first, headers before their items).
    const QList<QAction *> &Components() const { return m_components; }
    const QList<QAction *> &MainMenuList() const { return main_menu_list; }
    const TCustomisableMenuItemsList &CustomisableItems() const { return CustomisableMenuItems; }
    const TCustomisableMenuItemsList &PopupItems() const { return PopupMenuItems; }
    // The first item with the tag in component order; null when none.
    QAction *MenuItemByTag(std::int32_t tag) const;

    // The fixed set of customisable tags (136 tags).
    static const TMenuTagSet &CustomisableMenuTags();

    void BuildCustomisableMenuItemsLists();

    // What a command does in this program. A command item is enabled exactly when it is
    // visible and has an action; an action of null takes the action away.
    void SetMenuCommand(std::int32_t tag, std::function<void()> action);
    bool HasMenuCommand(std::int32_t tag) const;
    // Fits the menu to a list kind in a grid alternative: an item is visible when its tag is in
    // VisibleMenuTagsForListType, a submenu when one of its own items is; visible options show
    // the library's check; captions and visibility follow the rules by tag (see the .cpp). A
    // command is enabled when visible and either SetMenuCommand gave it an action or the click
    // target carries it out. The click target always becomes AOnClick's form, even when the
    // kind and alternative equal the last fit's: then captions and visibility are kept as that
    // fit set them. AMenu (may be null) does not repaint during the fit. dataList (may be null)
    // gives the active column's caption.
    void FitMenuToListType(QMenuBar *AMenu, const TMenuClickTarget &AOnClick, TLantrovexList kind,
                           TGrid_alternatives alternative, const TLXBaseDataClass *dataList,
                           bool HasMediaTags);
    // The fit above with no menu to suspend, no click target, no data list and no media tags.
    void FitMenuToListType(TLantrovexList kind, TGrid_alternatives alternative);
    // Shows the commands of the given set for a list kind (the fit above for any set of tags,
    // always carried out).
    void FitMenuToTags(const TMenuTagSet &visible, TLantrovexList kind = lxlist::NoList,
                       const TLXBaseDataClass *dataList = nullptr, bool HasMediaTags = false);
    // The last fit's list kind and grid alternative; none before the first fit.
    const std::optional<TMenuFittingRec> &LastMenuFit() const { return last_menu_fit; }
    // Tag 46 when the last full fit left the Ruler item visible; else empty.
    const TMenuTagSet &FittedTags() const { return m_fittedTags; }
    // The form the commands go to now (null when none, or once it was closed or freed).
    QObject *ClickTargetForm() const { return m_target.data(); }

    void Exit1Click() {}
    // Sets global_no_check_exit, then ends the application.
    void FastExit1Click();

    // Help: mode 0 shows the local help for the context (true); mode 1 opens the help web page
    // (false); other modes do nothing (false).
    bool HandleAHelpFileChoice(std::int32_t helpContext);
    // HandleAHelpFileChoice for a given access mode.
    static bool ShowHelpInMode(int accessMode, std::int32_t helpContext);
    void HandleAppHelp();
    std::int32_t GetTheBestHelpContext(std::int32_t suggested);
    // Help > Lantrovex Help (F1): the application's help for the context of the widget that has
    // the focus (else the active window).
    void LantrovexHelp1Click();
    // Help > Context Help: help for the control under the mouse pointer.
    void ContextHelp1Click();
    // Help > About and Memory (F9): the tool, the suite's version and the memory in use.
    void AboutMemory1Click();
    // The text that About and Memory shows.
    static QString AboutAndMemoryText();

    // The caption of the last item with the tag in the first top-level menu that has one;
    // empty when no item has the tag.
    QString GetAMainMenuCaptionByTag(std::int32_t tag) const;
    // The caption of the first customisable item with the tag; empty when none.
    QString TagToCustomisableMenuCaption(std::int32_t tag) const;

    // A non-empty caption replaces the undo (or redo) item's caption; the item is enabled
    // exactly when actions_in_list > 0.
    void HandleUnOrRedoAction(const QString &caption, bool IsARedoAction,
                              std::int32_t actions_in_list);
    // Disables redo and undo, keeping their captions.
    void ResetUnOrRedoActions();

    void SetMenuAndAppStylerToGLobalStyle();
    // The style the menu styler has now (255 before the first restyle).
    std::uint8_t MenuStylerStyle() const { return m_menuStyle; }
    // The menu styler's three gradient areas (selected item, menu bar, menu bar item), each
    // from its first colour to its second.
    struct Gradient
    {
        QColor from;
        QColor to;
    };
    const std::array<Gradient, 3> &MenuStylerGradients() const { return m_gradients; }

    // Only tag 7 (mark any matches) can be shown or hidden; other tags do nothing.
    void SetMenuItemVisible(std::int32_t tag, bool is_visible);
    // Checks type-in (0), set categories (1) or editing data (2).
    void SetTypeSetEditMenuItems(std::uint8_t mode);
    // The first ten texts ("caption" or "caption:shortcut") become the commands offered on the
    // right-click menu; null leaves the choice as it is.
    void SetRightClickMenuItems(const QStringList *texts);
    // Brings a "caption:shortcut" text in line with the customisable items.
    void CheckMenuCompatibility(QString &popupstr) const;
    // When the settings library says the menu changed: direction 0 copies the library's check
    // states to the checkable items, 1 writes the items' states to the library. Always false.
    bool RedoMenuItemsCheckStates(std::uint8_t direction);
    // Every item's shortcut from the settings library, then the customisable lists rebuilt.
    void UpdateAllMenuShortCutsFromTextbuf();

    // Stores aShortcut for the tag in the settings library unless another tag has it: then a
    // box names the shortcut, FunctionName and the command that has it, and nothing is stored.
    // A shortcut of 0 or an empty FunctionName is stored without a check.
    bool TryToSetAShortCut(std::int32_t tag, const QString &FunctionName, TShortCut aShortcut);
    // The same for an item (its tag and caption); when stored, the item takes the shortcut.
    bool TryToSetAShortCut(QAction *AMenuItem, TShortCut aShortcut);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildMainMenu();
    // Points the commands the target carries out at its form, dropping the last form's.
    void pointCommandsAt(const TMenuClickTarget &target);
    void dropClickTarget();
    // Whether a command item can be chosen: visible, and an action or the target carries it.
    bool commandAvailable(const QAction *item) const;
    void refreshEnabledCommands();
    void refreshTopLevelItems();
    // Gives a later item with the same shortcut as an earlier one no active key binding, so
    // that the key reaches the first item instead of being ambiguous.
    void resolveShortcutClashes();
    void applyMenuStyleSheet();

    void dispatchCommand(QAction *item);

    std::unique_ptr<QMenuBar> m_mainMenu;
    QHash<std::int32_t, std::function<void()>> m_commands;
    QList<QAction *> m_components;
    QList<QAction *> main_menu_list;
    TCustomisableMenuItemsList PopupMenuItems;
    TCustomisableMenuItemsList CustomisableMenuItems;
    std::uint8_t m_menuStyle = 255;
    std::array<Gradient, 3> m_gradients{};
    std::optional<TMenuFittingRec> last_menu_fit;
    TMenuTagSet m_fittedTags;
    QPointer<QObject> m_target;
    TMenuTagSet m_targetCommands;
    QList<QMetaObject::Connection> m_targetConnections;
    // The target form got a close event; the hide that follows an accepted close drops it.
    bool m_targetClosing = false;
    // The form menu bars that show the menus, for the menu styler.
    QList<QPointer<QMenuBar>> m_attachedBars;
};

// The context of the message being shown (for HandleAppHelp).
extern std::int32_t Global_MessageHelpCtx;
// How help is shown: replaced by tests to record instead of opening anything. The default
// openers open the page with the desktop's opener; when the file is missing or nothing can show
// it, a box names the file with its full path.
struct HelpOpeners
{
    // Shows a local help file (a page of the help folder) at the context.
    std::function<void(const QString &helpFile, std::int32_t context)> showLocalHelp;
    // Opens a help page address: a local page (file:) or a web page (through TryToVisit).
    std::function<void(const QString &url)> visitUrl;
};
HelpOpeners &helpOpeners();
