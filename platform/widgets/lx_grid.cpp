#include "platform/widgets/lx_grid.h"

#include "platform/styles/styles.h"

#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

QColor fromBGR(std::int32_t bgr)
{
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

// Paints a cell in the handler's colours for ordinary words and, with the grid's goVertLine
// option, a vertical line at the cell's right edge in the ruler colour.
class CellPainter : public QStyledItemDelegate
{
public:
    CellPainter(TLXGridCellHandler *handler, TLX_Grid *grid)
        : QStyledItemDelegate(grid), m_handler(handler), m_grid(grid)
    {
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt = option;
        if (m_handler) {
            const QColor background = m_handler->ColourOf(0, 1, QColor());
            if (background.isValid())
                painter->fillRect(opt.rect, background);
            const QColor text = m_handler->ColourOf(0, 0, QColor());
            if (text.isValid() && !index.data(Qt::ForegroundRole).isValid())
                opt.palette.setColor(QPalette::Text, text);
        }
        QStyledItemDelegate::paint(painter, opt, index);
        if (m_grid->HasOption(lxgrid::goVertLine)) {
            const QColor line =
                m_handler
                    ? fromBGR(static_cast<std::int32_t>(m_handler->RulerFeatures().ruler_colour))
                    : QColor(Qt::gray);
            painter->save();
            painter->setPen(line);
            painter->drawLine(opt.rect.topRight(), opt.rect.bottomRight());
            painter->restore();
        }
    }

private:
    QPointer<TLXGridCellHandler> m_handler;
    TLX_Grid *m_grid;
};

} // namespace

TLX_Grid::TLX_Grid(QWidget *parent) : lx::VirtualGrid(parent)
{
    // Only the vertical lines of the goVertLine option are drawn, by the cell painter.
    setShowGrid(false);
}

void TLX_Grid::SetComponentStyle(int style)
{
    m_style = style >= 0 && style < lx::kStyleCount ? style : 0;
    setPalette(lx::StylePalette(m_style));
    viewport()->update();
}

void TLX_Grid::SetOption(int option, bool on)
{
    const int before = m_options;
    m_options = on ? (m_options | option) : (m_options & ~option);
    if (m_options != before)
        viewport()->update();
}

void MatchGridToListType(TLX_Grid *grid, std::uint8_t listType, std::uint8_t alternative,
                         TLXGridData *data)
{
    if (!grid)
        return;
    grid->m_listType = listType;
    grid->m_alternative = alternative;
    grid->m_data = data;
    lx::VirtualGridModel *model = grid->Model();
    if (data) {
        model->RowCount = [data, alternative] { return data->RowCount(alternative); };
        model->CellData = [data, alternative](int column, int entry, lx::GridCell &cell) {
            cell = data->Cell(column, entry, alternative);
        };
        grid->DefineHeaders(data->Headings());
    } else {
        model->RowCount = nullptr;
        model->CellData = nullptr;
        grid->DefineHeaders({});
    }
    grid->Refresh();
    grid->SetReady(data != nullptr);
}

TLXGridCellHandler::TLXGridCellHandler(TPrinterListSource printers, QObject *parent)
    : QObject(parent), m_printer(std::move(printers))
{
    std::fill(std::begin(m_one.colour), std::end(m_one.colour), lxwordcolour::StyleOwn);
    for (auto &kind : m_four.colour)
        std::fill(std::begin(kind), std::end(kind), lxwordcolour::StyleOwn);
    m_ruler.ruler_colour = 0x808080u;
}

void TLXGridCellHandler::Attach(TLX_Grid *grid)
{
    if (grid)
        grid->setItemDelegate(new CellPainter(this, grid));
}

void TLXGridCellHandler::SetWordHandlingColours(int style, const TWordHandling1ColourRecs &one,
                                                const TWordHandling4ColourRecs &four)
{
    m_colourStyle = style;
    m_one = one;
    m_four = four;
}

bool TLXGridCellHandler::AllColoursMatchStyle(const TLX_Grid *grid, int style,
                                              const QColor &background) const
{
    return grid && m_colourStyle == style && grid->ComponentStyle() == style &&
           grid->palette().color(QPalette::Window) == background;
}

QColor TLXGridCellHandler::ColourOf(int kind, int part, const QColor &styleOwn) const
{
    if (kind < 0 || kind >= lxwordcolour::Kinds || part < 0 || part >= lxwordcolour::Parts)
        return styleOwn;
    const std::int32_t c = m_four.colour[kind][part];
    return c == lxwordcolour::StyleOwn ? styleOwn : fromBGR(c);
}
