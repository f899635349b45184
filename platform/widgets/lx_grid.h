#pragma once

// The suite's result grid: a virtual grid that shows one list kind in one grid alternative and
// asks its data only for the cells in view, with the cell handler that paints the cells in the
// style's word-handling colours, draws the vertical lines and holds the printer organiser.

#include "platform/settings_library/records.h"
#include "platform/widgets/printer_organiser.h"
#include "platform/widgets/virtual_grid.h"

#include <QColor>
#include <QPointer>
#include <QStringList>

#include <cstdint>

namespace lxgrid {
// Grid options, as bit values.
inline constexpr int goVertLine = 4;
} // namespace lxgrid

// What a grid shows: the columns and rows of a result list. Entries count from 0 below the
// heading row; the grid asks for a cell only when it comes into view.
class TLXGridData
{
public:
    virtual ~TLXGridData() = default;
    virtual QStringList Headings() const = 0;
    virtual int RowCount(std::uint8_t alternative) const = 0;
    virtual lx::GridCell Cell(int column, int entry, std::uint8_t alternative) = 0;
};

class TLX_Grid : public lx::VirtualGrid
{
    Q_OBJECT
public:
    explicit TLX_Grid(QWidget *parent = nullptr);

    std::uint8_t ListType() const { return m_listType; }
    std::uint8_t GridAlternative() const { return m_alternative; }
    // The data shown (not owned); null when none.
    TLXGridData *Data() const { return m_data; }
    // Columns of the data's headings (0 without data).
    int ColumnCount() const { return Model()->columnCount(); }

    // Set once the grid has data to show; a grid that is not ready is never refreshed.
    bool Ready() const { return m_ready; }
    void SetReady(bool ready) { m_ready = ready; }

    // Colours of one of the 13 styles (others give style 0).
    void SetComponentStyle(int style);
    int ComponentStyle() const { return m_style; }

    // Options as bits (lxgrid::goVertLine): the lines are drawn by the cell handler's painter.
    void SetOption(int option, bool on);
    bool HasOption(int option) const { return (m_options & option) != 0; }

private:
    friend void MatchGridToListType(TLX_Grid *grid, std::uint8_t listType, std::uint8_t alternative,
                                    TLXGridData *data);
    std::uint8_t m_listType = 25;
    std::uint8_t m_alternative = 29;
    TLXGridData *m_data = nullptr;
    bool m_ready = false;
    int m_style = -1;
    int m_options = 0;
};

// Shows data of a list kind in a grid alternative: headings, row count and cells from the
// data. With data the grid becomes ready; null data empties the grid and clears the flag.
void MatchGridToListType(TLX_Grid *grid, std::uint8_t listType, std::uint8_t alternative,
                         TLXGridData *data);

// Paints the cells of the grids it is attached to, keeps the word-handling colours of the style
// they were taken for and the ruler features, and holds the printer organiser.
class TLXGridCellHandler : public QObject
{
    Q_OBJECT
public:
    explicit TLXGridCellHandler(TPrinterListSource printers = TPrinterListSource::System(),
                                QObject *parent = nullptr);

    // The grid's cells are painted by this handler from now on.
    void Attach(TLX_Grid *grid);
    TLX_Grid *CurrentGrid() const { return m_currentGrid.data(); }
    void SetCurrentGrid(TLX_Grid *grid) { m_currentGrid = grid; }

    // Takes the style's word-handling colours (colours of -1: the style's own).
    void SetWordHandlingColours(int style, const TWordHandling1ColourRecs &one,
                                const TWordHandling4ColourRecs &four);
    const TWordHandling4ColourRecs &FourColours() const { return m_four; }
    const TWordHandling1ColourRecs &OneColours() const { return m_one; }
    // Whether the handler's colours were taken for the style and the grid already shows that
    // style on the background given.
    bool AllColoursMatchStyle(const TLX_Grid *grid, int style, const QColor &background) const;

    void SetRulerPlotWordCloudFeatures(const TRulerPlotWordCloudFeatures &features)
    {
        m_ruler = features;
    }
    const TRulerPlotWordCloudFeatures &RulerFeatures() const { return m_ruler; }

    TPrinterOrganiser &PrinterOrganiser() { return m_printer; }

    // The colour of a kind's part for a style-own default (0x00BBGGRR or -1).
    QColor ColourOf(int kind, int part, const QColor &styleOwn) const;

private:
    QPointer<TLX_Grid> m_currentGrid;
    int m_colourStyle = -1;
    TWordHandling1ColourRecs m_one{};
    TWordHandling4ColourRecs m_four{};
    TRulerPlotWordCloudFeatures m_ruler{};
    TPrinterOrganiser m_printer;
};
