// The pages of a tool window: the current page and grid, lists taken off pages, styles,
// printers, and the shared menu fitted to the page's list with its clicks sent to the form.

#include "framework/lantro_minimal_progress.h"
#include "framework/ui/tool_pages.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/styles/styles.h"
#include "platform/system/globals.h"
#include "runtime/lists/work_lx_base.h"
#include "tests/framework/data_module_fixture.h"

#include <QMainWindow>
#include <QPlainTextEdit>
#include <QTabWidget>

#include <memory>

namespace {

using lxtest::DataModuleTest;

// A list entry that gives the same text through both overrides. MainWordAsPointer returns a view
// into word, so the view is good only while the entry lives and word is unchanged.
class Word : public TLXBaseListObject
{
public:
    using TLXBaseListObject::TLXBaseListObject;
    QString word;
    QString MainWordOnly() const override { return word; }
    QStringView MainWordAsPointer() const override { return word; }
};

// A list of a kind with the headings "N" and "Word" and the given words.
std::unique_ptr<TLXBaseDataClass> makeList(TLantrovexList kind, TGrid_alternatives alt,
                                           const QStringList &words)
{
    auto list = std::make_unique<TLXBaseDataClass>(nullptr, TLXEntryClass{}, alt, kind, 0);
    list->GridHeadings().Add(GridHeading(QStringLiteral("N"), 0));
    list->GridHeadings().Add(GridHeading(QStringLiteral("Word"), 0));
    for (const QString &w : words) {
        // The entry is built with a raw pointer to its list and then moved into that list, which
        // takes it over. Its word has to be set before the move, because e is null afterwards.
        auto e = std::make_unique<Word>(list.get(), nullptr);
        e->word = w;
        list->Add(std::move(e));
    }
    return list;
}

// Describes a grid page through raw pointers, so the caller keeps the grid and the list. A null
// list gives NoList as the list type. The tab argument is the number that SetCurrentGridToTab
// looks for, which need not be the position of the page in the list.
TOneToolWindowDataRec gridPage(TLX_Grid *grid, TLXBaseDataClass *list, std::int32_t tab,
                               TGrid_alternatives display = 0)
{
    TOneToolWindowDataRec rec;
    rec.ListType = list ? list->ListType() : lxlist::NoList;
    rec.GridType = display;
    rec.KindOfDisplay = display;
    rec.datatype = tw_grid;
    rec.the_object = grid;
    rec.LXList = list;
    rec.page_index = tab;
    return rec;
}

// A source with no printer names and an empty single name, so tests built on it don't depend on
// the printers of the machine they run on.
TPrinterListSource noPrinters()
{
    return {[] { return QStringList{}; }, [] { return QString(); }};
}

class ToolPagesTest : public DataModuleTest
{
protected:
    // GoogleTest builds a new fixture for each test, so pages added in one test are not seen by
    // the next.
    TOneToolWindowList pages{noPrinters()};
};

TEST_F(ToolPagesTest, CurrentPageAndGrid)
{
    QPlainTextEdit memo;
    TLX_Grid first;
    TLX_Grid second;
    auto words = makeList(lxlist::WordList, 0, {QStringLiteral("cat"), QStringLiteral("dog")});
    // The tab numbers 7, 3 and 5 differ from the page positions 0, 1 and 2, so a lookup that mixed
    // up the two would fail here.
    pages.Add(gridPage(&first, words.get(), 7)); // page 0
    TOneToolWindowDataRec memoRec;
    memoRec.datatype = tw_Memo;
    memoRec.the_object = &memo;
    memoRec.page_index = 3;
    pages.Add(memoRec);                       // page 1
    pages.Add(gridPage(&second, nullptr, 5)); // page 2
    // Still 1 after three pages were added: this count does not follow the number of pages.
    EXPECT_EQ(pages.DLLN_Lines, 1);
    EXPECT_EQ(pages.Last_actions, 0);

    // No current page: no current grid.
    EXPECT_EQ(pages.CurrentGrid(), nullptr);
    // A tab number no page has: 0 and no current page.
    EXPECT_EQ(pages.SetCurrentGridToTab(99), tw_mainscreen);
    EXPECT_EQ(pages.CurrentToolWindowHolder, nullptr);

    // The memo page is current: the grid comes from page 1 on, never page 0.
    EXPECT_EQ(pages.SetCurrentGridToTab(3), tw_Memo);
    EXPECT_EQ(pages.CurrentGrid(), &second);

    // Page 0 is current: its own grid, matched to its list.
    EXPECT_EQ(pages.SetCurrentGridToTab(7), tw_grid);
    EXPECT_EQ(pages.CurrentGrid(), &first);
    EXPECT_EQ(pages.GeneralCellHandler().CurrentGrid(), &first);
    EXPECT_TRUE(first.Ready());
    EXPECT_EQ(first.Model()->rowCount(), 2);
    // Both indexes count from 0, so this is the column headed "Word" in the second row: the entry
    // "dog".
    EXPECT_EQ(first.Model()->Cell(1, 1).text, QStringLiteral("dog"));

    // A grid page without a list is empty and not ready.
    EXPECT_EQ(pages.SetCurrentGridToTab(5), tw_grid);
    EXPECT_FALSE(second.Ready());
    EXPECT_EQ(second.Model()->rowCount(), 0);

    // Page 0 was found by its tab above. Clearing must drop the current page too, or CurrentGrid
    // would still answer with a grid.
    pages.Clear();
    EXPECT_EQ(pages.Count(), 0);
    EXPECT_EQ(pages.CurrentGrid(), nullptr);
}

TEST_F(ToolPagesTest, ClearBaseListKeepsPageZeroAndEmptiesTheGridOfTheOthers)
{
    TLX_Grid grid0;
    TLX_Grid grid1;
    auto list0 = makeList(lxlist::WordList, 0, {QStringLiteral("a")});
    auto list1 = makeList(lxlist::Concordance, 0, {QStringLiteral("b"), QStringLiteral("c")});
    pages.Add(gridPage(&grid0, list0.get(), 0));
    pages.Add(gridPage(&grid1, list1.get(), 1));
    pages.SetCurrentGridToTab(1);
    ASSERT_EQ(grid1.Model()->rowCount(), 2);

    // With two pages, 0 is the page that keeps its list, -1 lies below the range, 2 is the first
    // position past the end and 99 is far past it. None of them may change a page.
    for (int n : {0, -1, 2, 99})
        pages.ClearBaseList(n);
    EXPECT_EQ(pages.Page(0)->data.LXList, list0.get());
    EXPECT_EQ(pages.Page(1)->data.LXList, list1.get());

    pages.ClearBaseList(1);
    EXPECT_EQ(pages.Page(1)->data.LXList, nullptr);
    // The grid no longer reads the list, which its owner may now free.
    EXPECT_EQ(grid1.Data(), nullptr);
    list1.reset();
    // Grabbing the widget paints it after the list has been freed, so a paint that still read the
    // list would touch freed memory. The size gives it an area to paint.
    grid1.resize(200, 100);
    (void)grid1.grab();
    pages.TellAllGrids(0);
    EXPECT_EQ(grid1.Model()->rowCount(), 0);
}

TEST_F(ToolPagesTest, FreedPagesLeaveNoGridReadingTheirList)
{
    TLX_Grid grid;
    auto list = makeList(lxlist::WordList, 0, {QStringLiteral("a")});
    pages.Add(gridPage(&grid, list.get(), 0));
    pages.SetCurrentGridToTab(0);
    ASSERT_NE(grid.Data(), nullptr);
    // The list is still alive here, so the check rests on the grid's own pointer being null and
    // not on a crash.
    pages.Clear();
    EXPECT_EQ(grid.Data(), nullptr);
    EXPECT_FALSE(grid.Ready());
}

TEST_F(ToolPagesTest, TellAllGridsRedrawsOnlyReadyGrids)
{
    TLX_Grid ready;
    TLX_Grid idle;
    auto list = makeList(lxlist::WordList, 0, {QStringLiteral("a")});
    pages.Add(gridPage(&ready, list.get(), 0));
    pages.Add(gridPage(&idle, nullptr, 1));
    pages.SetCurrentGridToTab(0);
    // This entry goes straight into the list, past the page and its grid. The model therefore
    // still reports 1 row until TellAllGrids makes it count again and find 2.
    auto e = std::make_unique<Word>(list.get(), nullptr);
    e->word = QStringLiteral("b");
    list->Add(std::move(e));
    EXPECT_EQ(ready.Model()->rowCount(), 1);
    pages.TellAllGrids(0);
    EXPECT_EQ(ready.Model()->rowCount(), 2);
    EXPECT_EQ(idle.Model()->rowCount(), 0);
}

TEST_F(ToolPagesTest, SetNLinesAnnouncesTheLoading)
{
    global_progress = std::make_unique<TProgressClass>();
    global_progress->Hidden = true;
    pages.SetNLines(0, QStringLiteral("words.lst"));
    // A count of 0 is stored as 1, while 250 and 3 below are stored as given.
    EXPECT_EQ(pages.DLLN_Lines, 1);
    EXPECT_EQ(global_progress->LongMessage(), QStringLiteral("Loading words.lst"));
    pages.SetNLines(250, QStringLiteral("x"));
    EXPECT_EQ(pages.DLLN_Lines, 250);
    global_progress.reset();
    // Without a progress reporter only the count changes.
    pages.SetNLines(3, QStringLiteral("y"));
    EXPECT_EQ(pages.DLLN_Lines, 3);
    // There is no progress reporter at this point, so the call passes if it simply returns.
    pages.ShowDLLProgress(1);
}

TEST_F(ToolPagesTest, EveryGridTakesTheStyleAndTheStylesWordColours)
{
    // The style is a global that later tests also see, so it is put back at the end. The checks in
    // between are EXPECTs, which carry on after a failure, so the last line is still reached.
    const std::uint8_t savedStyle = Global_TMSStyle;
    Global_TMSStyle = 6;
    TWordHandling4ColourRecs four{};
    // Both loops take references, since copies would leave the record unchanged. After them only
    // colour[0][0] gets a colour of its own, which shows below that the handler took its colours
    // from the record of style 6.
    for (auto &kind : four.colour)
        for (auto &c : kind)
            c = lxwordcolour::StyleOwn;
    four.colour[0][0] = 0x00123456;
    SetAllWordHandling4ColourRecsOfStyle(6, four);
    TLX_Grid a;
    TLX_Grid b;
    QPlainTextEdit memo;
    pages.Add(gridPage(&a, nullptr, 0));
    pages.Add(gridPage(&b, nullptr, 1));
    TOneToolWindowDataRec memoRec;
    memoRec.datatype = tw_Memo;
    memoRec.the_object = &memo;
    // A page whose object is a text editor and not a grid: SetAllGridsToStyle has to pass over it.
    pages.Add(memoRec);
    pages.SetAllGridsToStyle(6);
    // Each grid is styled, not only the first one the handler's colours were taken for.
    EXPECT_EQ(a.ComponentStyle(), 6);
    EXPECT_EQ(b.ComponentStyle(), 6);
    EXPECT_EQ(pages.GeneralCellHandler().FourColours().colour[0][0], 0x00123456);
    EXPECT_TRUE(
        pages.GeneralCellHandler().AllColoursMatchStyle(&b, 6, GetABaseTMSBackgroundColour(6)));
    Global_TMSStyle = savedStyle;
}

TEST_F(ToolPagesTest, NoPrinterMeansNoValidPrinterAndNothingStored)
{
    TPrinterRec before{};
    GetPrinterRec(&before);
    // The next test shows that a valid choice is written to the library. Here the stored record
    // must be the same, byte for byte, before and after the call.
    EXPECT_FALSE(pages.ValidPrinterChosen());
    TPrinterRec after{};
    GetPrinterRec(&after);
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
}

TEST_F(ToolPagesTest, AChosenPrinterIsStoredAndThenKeptUpToDate)
{
    // Counts how often the printer names are asked for. The lambda holds a reference to it, so it
    // is declared before the page list that keeps the lambda.
    int reads = 0;
    TOneToolWindowList withPrinters(
        {[&] {
             ++reads;
             return QStringList{QStringLiteral("Office"), QStringLiteral("Lab")};
         },
         [] { return QStringLiteral("Lab"); }});
    EXPECT_TRUE(withPrinters.ValidPrinterChosen());
    TPrinterRec stored{};
    GetPrinterRec(&stored);
    // The stored number counts from 1: "Lab" is at index 1 of the names and is stored as 2.
    EXPECT_EQ(stored.printer_chosen, 2);
    EXPECT_EQ(reads, 1);
    // In step with the library: the printers are not read again.
    EXPECT_TRUE(withPrinters.ValidPrinterChosen());
    EXPECT_EQ(reads, 1);
    // A scale of 0 in the preferences: no valid printer.
    TPrinterPrefs prefs{};
    // The preferences are read first and written back with one field changed, so the others keep
    // their values.
    GetPrinterPrefs(&prefs);
    prefs.scale = 0;
    SetPrinterPrefs(prefs);
    EXPECT_FALSE(withPrinters.ValidPrinterChosen());
}

TEST_F(ToolPagesTest, WithoutAGridTheMenuFitsNoList)
{
    pages.FitMenuToListType(nullptr, {}, nullptr);
    // An ASSERT, because the lines below dereference the optional, which must not be done when it
    // is empty.
    ASSERT_TRUE(dm->LastMenuFit().has_value());
    EXPECT_EQ(dm->LastMenuFit()->for_list, lxlist::NoList);
    EXPECT_EQ(dm->LastMenuFit()->for_grid, 29);
    EXPECT_FALSE(dm->ui.activecolumn1->isVisible());

    // This overload is given the list type directly, so the menu can be fitted to a kind of list
    // without any grid or page.
    pages.FitMenuToListType(nullptr, {}, lxlist::FileNames, 0);
    EXPECT_EQ(dm->LastMenuFit()->for_list, lxlist::FileNames);
}

TEST_F(ToolPagesTest, TheRulerOptionGivesVerticalLinesInRulerAlternatives)
{
    const tool_type savedTool = current_tool_var;
    current_tool_var = 1;
    TRulerPlotWordCloudFeatures features{};
    features.divisions = 5;
    features.ruler_colour = 0x0000FF;
    SetRulerPlotWordCloudFeatures(features);
    struct Case
    {
        TGrid_alternatives alt;
        bool checked;
        bool lines;
    };
    // Alternatives 2 and 10 get lines when item 46 is checked. Alternative 2 without the check and
    // alternative 3 with it get none, so both the option and the alternative must agree. The
    // Ruler1 item is visible in all four cases.
    for (const Case c :
         {Case{2, true, true}, Case{2, false, false}, Case{10, true, true}, Case{3, true, false}}) {
        SCOPED_TRACE(int(c.alt));
        SetMenuItemChecked(46, c.checked);
        TLX_Grid grid;
        auto list = makeList(11, c.alt, {QStringLiteral("a")});
        pages.Clear();
        pages.Add(gridPage(&grid, list.get(), 0, c.alt));
        pages.SetCurrentGridToTab(0);
        pages.FitMenuToListType(nullptr, {}, pages.CurrentGrid());
        EXPECT_TRUE(dm->ui.Ruler1->isVisible());
        EXPECT_EQ(grid.HasOption(lxgrid::goVertLine), c.lines);
        if (c.lines) {
            EXPECT_EQ(pages.GeneralCellHandler().RulerFeatures().divisions, 5);
        }
        // The grid and the list end with this turn of the loop while pages lives on, so the page
        // that points to them is removed first.
        pages.Clear();
    }
    current_tool_var = savedTool;
}

// A tool form with three pages: a word list, a concordance and the statistics.
class ThreePageForm : public QMainWindow
{
public:
    // The form owns the lists and the tab widget owns the grids; the page list only points to
    // them. The signal is connected after the tabs are added, because adding the first tab already
    // changes the current one. So showPage does not run during construction, and a test calls it
    // for the first page.
    explicit ThreePageForm(TOneToolWindowList &pages) : m_pages(pages)
    {
        auto *tabs = new QTabWidget(this);
        setCentralWidget(tabs);
        const struct
        {
            TLantrovexList kind;
            const char *name;
        } kinds[] = {{lxlist::WordList, "words"},
                     {lxlist::Concordance, "concordance"},
                     {lxlist::TextStatistics, "statistics"}};
        for (const auto &k : kinds) {
            auto *grid = new TLX_Grid(tabs);
            grid->setObjectName(QString::fromLatin1(k.name));
            lists.push_back(makeList(k.kind, 0, {QStringLiteral("the"), QStringLiteral("of")}));
            lists.back()->SetCurrentSetColumn(1);
            // addTab returns the index of the new tab, the same number that currentChanged later
            // passes to showPage.
            const int tab = tabs->addTab(grid, QString::fromLatin1(k.name));
            m_pages.Add(gridPage(grid, lists.back().get(), tab));
        }
        connect(tabs, &QTabWidget::currentChanged, this, [this](int tab) { showPage(tab); });
    }

    // The page is made current first, because the menu is then fitted to whatever CurrentGrid
    // returns. The braces pass the form, the numbers of the commands it carries out and the
    // function that receives clicks. An item outside those numbers can be visible yet disabled.
    void showPage(int tab)
    {
        m_pages.SetCurrentGridToTab(tab);
        m_pages.FitMenuToListType(menuBar(),
                                  {this, {22, 10, 40}, [this](QAction *item) { clicks << item; }},
                                  m_pages.CurrentGrid());
    }

    QList<QAction *> clicks;
    std::vector<std::unique_ptr<TLXBaseDataClass>> lists;

private:
    TOneToolWindowList &m_pages;
};

TEST_F(ToolPagesTest, EachPageFitsTheMenuAndClicksReachTheCurrentForm)
{
    const tool_type savedTool = current_tool_var;
    current_tool_var = 1;
    SetMenuItemChecked(101, true);
    auto form = std::make_unique<ThreePageForm>(pages);
    dm->AttachMainMenuTo(form.get());
    form->show();
    auto *tabs = qobject_cast<QTabWidget *>(form->centralWidget());

    form->showPage(0);
    EXPECT_EQ(dm->LastMenuFit()->for_list, lxlist::WordList);
    EXPECT_TRUE(dm->ui.Copy1->isEnabled());
    EXPECT_TRUE(dm->ui.Resort1->isEnabled());
    EXPECT_TRUE(dm->ui.Sourcetext1->isVisible());
    // The form set column 1, counted from 0; the caption counts from 1 and adds the heading, hence
    // "2 (Word)".
    EXPECT_EQ(menuItemCaption(dm->ui.activecolumn1), QStringLiteral("Active column: 2 (Word)"));
    EXPECT_EQ(menuItemCaption(dm->ui.SaveAsSameType1), ListTypeAsString(lxlist::WordList));

    // Changing the tab emits currentChanged, so showPage runs through the signal here and not by a
    // direct call.
    tabs->setCurrentIndex(1);
    EXPECT_EQ(dm->LastMenuFit()->for_list, lxlist::Concordance);
    EXPECT_TRUE(dm->ui.Sentenceonly1->isVisible());
    EXPECT_TRUE(dm->ui.Sentenceonly1->isChecked()) << "the library's check is shown";
    EXPECT_TRUE(dm->ui.Clusters1->isVisible());
    EXPECT_EQ(menuItemCaption(dm->ui.SaveAsSameType1), ListTypeAsString(lxlist::Concordance));
    dm->ui.Sourcetext1->trigger();
    ASSERT_EQ(form->clicks.size(), 1);
    EXPECT_EQ(form->clicks.front(), dm->ui.Sourcetext1);

    tabs->setCurrentIndex(2);
    EXPECT_EQ(dm->LastMenuFit()->for_list, lxlist::TextStatistics);
    EXPECT_FALSE(dm->ui.Sourcetext1->isVisible());
    EXPECT_FALSE(dm->ui.Sourcetext1->isEnabled());
    EXPECT_TRUE(dm->ui.Changefiledates1->isVisible());
    EXPECT_FALSE(dm->ui.Changefiledates1->isEnabled()) << "the form does not carry it out";
    dm->ui.Copy1->trigger();
    EXPECT_EQ(form->clicks.size(), 2);

    // Once the form is closed no click reaches it, and the next form gets them.
    form->close();
    dm->ui.Copy1->trigger();
    EXPECT_EQ(form->clicks.size(), 2);
    EXPECT_FALSE(dm->ui.Copy1->isEnabled());
    // The second form gets its own page list because its tabs are numbered 0 to 2 as well, and
    // those numbers already belong to the first form's pages.
    TOneToolWindowList otherPages(noPrinters());
    ThreePageForm other(otherPages);
    // The new form is not attached to the menu by hand: fitting the menu from showPage is enough
    // to send it the clicks. The first form stays at 2.
    other.showPage(2);
    dm->ui.Copy1->trigger();
    EXPECT_EQ(other.clicks.size(), 1);
    EXPECT_EQ(form->clicks.size(), 2);
    current_tool_var = savedTool;
}

} // namespace
