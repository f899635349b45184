#pragma once

// The pages of a tool window (grids, memos, rich-text views), each bound to one result list:
// which page is current, the shared cell handler that paints the grids, the grids' style, the
// printer settings kept in step with the settings library, and the shared menu fitted to the
// kind of list on a page.

#include "framework/ui/tool_data_module.h"
#include "platform/widgets/lx_grid.h"
#include "runtime/signatures.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <vector>

class QMenuBar;
class TLXBaseDataClass;

enum TTool_window_type : std::uint8_t {
    tw_mainscreen = 0,
    tw_grid = 1,
    tw_Memo = 2,
    tw_Richedit = 3
};

// One page: its list kind, grid alternatives, kind of page, its control and the list it shows
// (neither owned) and its tab number.
struct TOneToolWindowDataRec
{
    TLantrovexList ListType = lxlist::NoList;
    TGrid_alternatives GridType = 0;
    TGrid_alternatives KindOfDisplay = 0;
    TTool_window_type datatype = tw_mainscreen;
    QPointer<QWidget> the_object;
    TLXBaseDataClass *LXList = nullptr;
    std::int32_t page_index = 0;
};

// A result list as a grid shows it: the list's headings, its overall rows and entries, and
// each cell from the list's DrawgridDataRec.
class TLXListGridData : public TLXGridData
{
public:
    explicit TLXListGridData(TLXBaseDataClass *list) : m_list(list) {}
    TLXBaseDataClass *List() const { return m_list; }
    QStringList Headings() const override;
    int RowCount(std::uint8_t alternative) const override;
    lx::GridCell Cell(int column, int entry, std::uint8_t alternative) override;

private:
    TLXBaseDataClass *m_list;
};

class TOneToolWindowHolder
{
public:
    explicit TOneToolWindowHolder(const TOneToolWindowDataRec &rec) : data(rec) {}
    // A grid that still shows this page's list is emptied first.
    ~TOneToolWindowHolder();
    TOneToolWindowHolder(const TOneToolWindowHolder &) = delete;
    TOneToolWindowHolder &operator=(const TOneToolWindowHolder &) = delete;

    TOneToolWindowDataRec data;
    // The page's object as a grid; null when it is none (or was freed).
    TLX_Grid *Grid() const;
    // The grid data over the page's list, made on first use; null without a list.
    TLXListGridData *GridData();
    // Empties a grid that shows this page's list data.
    void DetachGrid();

private:
    std::unique_ptr<TLXListGridData> m_gridData;
};

class TOneToolWindowList
{
public:
    explicit TOneToolWindowList(TPrinterListSource printers = TPrinterListSource::System());
    virtual ~TOneToolWindowList();
    TOneToolWindowList(const TOneToolWindowList &) = delete;
    TOneToolWindowList &operator=(const TOneToolWindowList &) = delete;

    // Adds a page; gives its number.
    int Add(const TOneToolWindowDataRec &rec);
    int Count() const { return static_cast<int>(m_pages.size()); }
    // Page n (from 0); null outside the pages.
    TOneToolWindowHolder *Page(int n) const;
    // Frees every page and empties the sub-page lists; no page is current.
    virtual void Clear();

    // For 1 <= n < Count: the page no longer shows a list (its grid is emptied). Page 0 and
    // numbers out of range: nothing.
    void ClearBaseList(int n);
    // The current page's grid; else the first grid of the pages from number 1 on; null
    // without a current page or without such a grid.
    TLX_Grid *CurrentGrid() const;
    // Makes the first page with tab number n current and gives its kind of page (0 when no
    // page has the number: then none is current). A grid page becomes the cell handler's
    // current grid and shows its list in its kind of display.
    TTool_window_type SetCurrentGridToTab(std::int32_t n);
    // Lines announced (at least 1); shows "Loading …" as the long message and yields.
    void SetNLines(std::int32_t lines, const QString &message);
    // Yields once.
    void ShowDLLProgress(std::int32_t count);
    // Redraws every grid page that is ready.
    void TellAllGrids(std::int32_t Atag);
    // Gives every grid page the style, with the word-handling colours of the current style,
    // unless the grid already shows them.
    void SetAllGridsToStyle(int AStyle);
    // Whether a printer is chosen: brings the printer organiser and the settings library's
    // printer record in step when they differ (nothing is stored while no printer is known).
    bool ValidPrinterChosen();

    // Fits the shared menu to the grid's list kind and alternative (without a grid: kind 25,
    // alternative 29), the grid's list when it has more than one column, and sends the
    // commands to AOnClick's form. With the Ruler item shown, a grid in alternative 2, 10, 16
    // or 26 shows vertical lines exactly when the Ruler option is checked.
    void FitMenuToListType(QMenuBar *AMenu, const TMenuClickTarget &AOnClick, TLX_Grid *Agrid);
    void FitMenuToListType(QMenuBar *AMenu, const TMenuClickTarget &AOnClick, TLX_Grid *Agrid,
                           bool HasMediaTags);
    void FitMenuToListType(QMenuBar *AMenu, const TMenuClickTarget &AOnClick, TLantrovexList LT,
                           TGrid_alternatives GK);

    TOneToolWindowHolder *CurrentToolWindowHolder = nullptr;
    bool fHasData = false;
    std::int32_t DLLN_Lines = 1;
    std::int32_t Last_actions = 0;
    TLXGridCellHandler &GeneralCellHandler() { return *m_cellHandler; }
    // Lists of sub-pages, emptied with the pages.
    std::vector<std::vector<TOneToolWindowDataRec>> SubPageLists;

private:
    std::vector<std::unique_ptr<TOneToolWindowHolder>> m_pages;
    std::unique_ptr<TLXGridCellHandler> m_cellHandler;
};

// The one list of the tool window's pages: made by InitToolPagesUnit, freed by its finaliser.
extern std::unique_ptr<TOneToolWindowList> OneToolWindowList;
// Makes the list (once per process) and registers its finaliser with the units.
void InitToolPagesUnit();
