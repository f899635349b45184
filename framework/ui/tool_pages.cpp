/*
 * Keeps the pages of a tool window, joins each result list to the grid that draws it, and fits
 * styles, printer settings and menus to what is shown. Adding a page hands its grid to the shared
 * cell handler; choosing its tab wraps its list in a TLXListGridData and passes that to the grid
 * through MatchGridToListType. Pages own the wrappers but neither the grids nor the lists, so a
 * page takes its wrapper out of the grid before the wrapper goes away. A grid has to be detached
 * before the list it draws is freed.
 */
#include "framework/ui/tool_pages.h"

#include "framework/lantro_minimal_progress.h"
#include "platform/resources/resources.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/styles/styles.h"
#include "platform/system/globals.h"
#include "platform/system/units.h"
#include "runtime/lists/work_lx_base.h"

#include <algorithm>
#include <cstring>

std::unique_ptr<TOneToolWindowList> OneToolWindowList;

namespace {

// The lowest byte is red and the third is blue: 0x0080FF gives red 255, green 128 and blue 0.
// Higher bits are ignored.
QColor fromBGR(std::int64_t bgr)
{
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

// The alternatives whose grids show the ruler as vertical lines.
bool showsRuler(TGrid_alternatives alternative)
{
    return alternative == 2 || alternative == 10 || alternative == 16 || alternative == 26;
}

// Compares raw memory, padding included, so T must be trivially copyable. A difference in padding
// alone counts as a change, which costs ValidPrinterChosen one more refresh.
template <typename T> bool sameBytes(const T &a, const T &b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

QStringList TLXListGridData::Headings() const
{
    QStringList out;
    const TGridHeaderList &headings = m_list->GridHeadings();
    for (int i = 0; i < headings.Count(); ++i)
        out << headings.GetDatum(i).text;
    return out;
}

// Overall rows and entries share one numbering, so 2 overall rows and 10 entries give 12 rows.
int TLXListGridData::RowCount(std::uint8_t alternative) const
{
    return m_list->OverallCount(alternative) + m_list->Count();
}

lx::GridCell TLXListGridData::Cell(int column, int entry, std::uint8_t alternative)
{
    int row = entry;
    const TGrid_data_rec rec = m_list->DrawgridDataRec(column, row, alternative);
    lx::GridCell cell;
    cell.text = rec.text;
    // A negative colour means that the list gave none, and the cell keeps its default.
    if (rec.colour >= 0)
        cell.colour = fromBGR(rec.colour);
    return cell;
}

// The body runs before m_gridData is freed, while the grid may still point to it.
TOneToolWindowHolder::~TOneToolWindowHolder()
{
    DetachGrid();
}

TLX_Grid *TOneToolWindowHolder::Grid() const
{
    // the_object is a QPointer, so a widget that Qt has already destroyed reads as null here, as
    // does a memo.
    return qobject_cast<TLX_Grid *>(data.the_object.data());
}

TLXListGridData *TOneToolWindowHolder::GridData()
{
    if (!data.LXList)
        return nullptr;
    // The wrapper is kept while the page has the same list, so DetachGrid can recognise it by
    // address; another list gets a new wrapper.
    if (!m_gridData || m_gridData->List() != data.LXList)
        m_gridData = std::make_unique<TLXListGridData>(data.LXList);
    return m_gridData.get();
}

void TOneToolWindowHolder::DetachGrid()
{
    // A grid that has since been given other data is left alone.
    TLX_Grid *grid = Grid();
    if (grid && m_gridData && grid->Data() == m_gridData.get())
        MatchGridToListType(grid, grid->ListType(), grid->GridAlternative(), nullptr);
}

TOneToolWindowList::TOneToolWindowList(TPrinterListSource printers)
    : m_cellHandler(std::make_unique<TLXGridCellHandler>(std::move(printers)))
{
}

TOneToolWindowList::~TOneToolWindowList()
{
    SubPageLists.clear();
    // m_cellHandler is declared after m_pages and would be destroyed first; clearing the pages
    // here lets their grids detach while the handler still exists.
    m_pages.clear();
}

int TOneToolWindowList::Add(const TOneToolWindowDataRec &rec)
{
    m_pages.push_back(std::make_unique<TOneToolWindowHolder>(rec));
    if (TLX_Grid *grid = m_pages.back()->Grid())
        m_cellHandler->Attach(grid);
    return Count() - 1;
}

TOneToolWindowHolder *TOneToolWindowList::Page(int n) const
{
    return n >= 0 && n < Count() ? m_pages[static_cast<std::size_t>(n)].get() : nullptr;
}

void TOneToolWindowList::Clear()
{
    // This points into m_pages without owning, so it is reset before the pages are freed.
    CurrentToolWindowHolder = nullptr;
    m_cellHandler->SetCurrentGrid(nullptr);
    m_pages.clear();
    SubPageLists.clear();
}

void TOneToolWindowList::ClearBaseList(int n)
{
    if (n < 1 || n >= Count())
        return;
    TOneToolWindowHolder *page = Page(n);
    // A grid must not go on drawing a list that its owner is about to free.
    page->DetachGrid();
    page->data.LXList = nullptr;
}

TLX_Grid *TOneToolWindowList::CurrentGrid() const
{
    if (!CurrentToolWindowHolder)
        return nullptr;
    if (TLX_Grid *grid = CurrentToolWindowHolder->Grid())
        return grid;
    // Reached when the current page has no grid: with a grid on page 0, a memo on page 1 and a
    // grid on page 2, making page 1 current gives the grid of page 2.
    for (int n = 1; n < Count(); ++n)
        if (TLX_Grid *grid = Page(n)->Grid())
            return grid;
    return nullptr;
}

TTool_window_type TOneToolWindowList::SetCurrentGridToTab(std::int32_t n)
{
    // Reset first, so that an unknown tab number leaves no page current. The search goes by
    // page_index, which need not equal the position that Page takes.
    CurrentToolWindowHolder = nullptr;
    const auto found = std::find_if(m_pages.begin(), m_pages.end(),
                                    [n](const auto &page) { return page->data.page_index == n; });
    if (found == m_pages.end())
        return tw_mainscreen;
    TOneToolWindowHolder *page = found->get();
    CurrentToolWindowHolder = page;
    if (page->data.datatype == tw_grid) {
        TLX_Grid *grid = page->Grid();
        m_cellHandler->SetCurrentGrid(grid);
        MatchGridToListType(grid, page->data.ListType, page->data.KindOfDisplay, page->GridData());
    }
    return page->data.datatype;
}

void TOneToolWindowList::SetNLines(std::int32_t lines, const QString &message)
{
    // Zero and negative counts become 1, while 250 stays 250.
    DLLN_Lines = std::max(lines, 1);
    if (global_progress) {
        global_progress->ClearBarsOnly();
        global_progress->ProgressLongMessage(lx::FormatRes(u"_LXLoadingX", {message}));
    }
    MyYieldProcess();
}

void TOneToolWindowList::ShowDLLProgress(std::int32_t /*count*/)
{
    MyYieldProcess();
}

void TOneToolWindowList::TellAllGrids(std::int32_t /*Atag*/)
{
    for (const auto &page : m_pages) {
        TLX_Grid *grid = page->Grid();
        if (grid && grid->Ready())
            grid->Refresh();
    }
}

void TOneToolWindowList::SetAllGridsToStyle(int AStyle)
{
    const int style = Global_TMSStyle;
    const QColor background = GetABaseTMSBackgroundColour(style);
    for (const auto &page : m_pages) {
        TLX_Grid *grid = page->Grid();
        if (page->data.datatype != tw_grid || !grid ||
            m_cellHandler->AllColoursMatchStyle(grid, style, background))
            continue;
        grid->SetComponentStyle(AStyle);
        TWordHandling1ColourRecs one{};
        TWordHandling4ColourRecs four{};
        GetAllWordHandling1ColourRecsOfStyle(style, &one);
        GetAllWordHandling4ColourRecsOfStyle(style, &four);
        m_cellHandler->SetWordHandlingColours(style, one, four);
    }
}

bool TOneToolWindowList::ValidPrinterChosen()
{
    TPrinterOrganiser &organiser = m_cellHandler->PrinterOrganiser();
    TPrinterPrefs prefs{};
    TPrinterRec rec{};
    GetPrinterPrefs(&prefs);
    GetPrinterRec(&rec);
    // The settings count as current when a printer is known and chosen, the scale is positive and
    // both records equal the organiser's copies. Otherwise the organiser is refreshed.
    const bool upToDate = organiser.PrinterCount() > 0 && sameBytes(organiser.Prefs(), prefs) &&
                          rec.printer_chosen != 0 && prefs.scale > 0 &&
                          sameBytes(organiser.Rec(), rec);
    if (!upToDate) {
        organiser.GetCurrentPrinterInfo();
        organiser.Prefs() = prefs;
        // With no printer known there is nothing to keep.
        if (organiser.PrinterCount() > 0) {
            // The record is stored and read back, so the result below is judged by what the
            // settings library now holds.
            SetPrinterRec(organiser.Rec());
            GetPrinterRec(&rec);
        }
    }
    // prefs is still the copy read at the start, so a scale of 0 gives false even after a refresh.
    return organiser.PrinterCount() > 0 && rec.printer_chosen != 0 && prefs.scale > 0;
}

void TOneToolWindowList::FitMenuToListType(QMenuBar *AMenu, const TMenuClickTarget &AOnClick,
                                           TLX_Grid *Agrid)
{
    FitMenuToListType(AMenu, AOnClick, Agrid, false);
}

void TOneToolWindowList::FitMenuToListType(QMenuBar *AMenu, const TMenuClickTarget &AOnClick,
                                           TLX_Grid *Agrid, bool HasMediaTags)
{
    TDataModuleLantrovex *dm = TDataModuleLantrovex::instance();
    if (!dm)
        return;
    TLantrovexList kind = lxlist::NoList;
    TGrid_alternatives alternative = 29;
    const TLXBaseDataClass *list = nullptr;
    if (Agrid) {
        kind = Agrid->ListType();
        alternative = Agrid->GridAlternative();
        // The cast gives null for a grid without data or with data of another class, and the menu
        // is then fitted without a list.
        if (Agrid->ColumnCount() > 1)
            if (const auto *data = dynamic_cast<const TLXListGridData *>(Agrid->Data()))
                list = data->List();
    }
    dm->FitMenuToListType(AMenu, AOnClick, kind, alternative, list, HasMediaTags);
    // Item 46 is read only after a fitting that produced tags; otherwise the grid's lines stay as
    // they are.
    if (!Agrid || dm->FittedTags().empty() || !showsRuler(alternative))
        return;
    if (GetMenuItemChecked(46)) {
        Agrid->SetOption(lxgrid::goVertLine, true);
        TRulerPlotWordCloudFeatures features{};
        GetRulerPlotWordCloudFeatures(&features);
        m_cellHandler->SetRulerPlotWordCloudFeatures(features);
    } else {
        Agrid->SetOption(lxgrid::goVertLine, false);
    }
}

// Works from kind and alternative alone: no list is passed and no grid's lines change.
void TOneToolWindowList::FitMenuToListType(QMenuBar *AMenu, const TMenuClickTarget &AOnClick,
                                           TLantrovexList LT, TGrid_alternatives GK)
{
    if (TDataModuleLantrovex *dm = TDataModuleLantrovex::instance())
        dm->FitMenuToListType(AMenu, AOnClick, LT, GK, nullptr, false);
}

void InitToolPagesUnit()
{
    // Freeing the list in the finaliser, not at static destruction, lets the pages detach their
    // grids while the application object exists.
    lx::InitUnit(
        "ToolPagesU", [] { OneToolWindowList = std::make_unique<TOneToolWindowList>(); },
        [] { OneToolWindowList.reset(); });
}
