/*
 * Shows an owner's data in a table view, storing only the headers and the last row count. The
 * owner sets the two callbacks and calls Refresh, which reads the count; cells are then fetched as
 * the view asks for them. The model counts entries from 0, and the grid's signal and row methods
 * count from 1.
 */
#include "platform/widgets/virtual_grid.h"

#include <QFontMetrics>
#include <QHeaderView>

#include <algorithm>

namespace lx {

VirtualGridModel::VirtualGridModel(QObject *parent) : QAbstractTableModel(parent) {}

void VirtualGridModel::DefineHeaders(const QStringList &headers)
{
    beginResetModel();
    m_headers = headers;
    endResetModel();
}

void VirtualGridModel::Refresh()
{
    // The reset also clears the view's current row, so a caller who wants to keep it must set it
    // again afterwards.
    beginResetModel();
    // The count is held until the next Refresh, because a view must not see it change without a
    // reset.
    m_rows = RowCount ? std::max(0, RowCount()) : 0;
    endResetModel();
}

int VirtualGridModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent asks for the children of a cell, and a flat table has none.
    return parent.isValid() ? 0 : m_rows;
}

int VirtualGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_headers.size());
}

GridCell VirtualGridModel::Cell(int column, int entry) const
{
    GridCell cell;
    // The cell starts with defaults, so the owner sets only what differs.
    if (CellData)
        CellData(column, entry, cell);
    return cell;
}

QVariant VirtualGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return Cell(index.column(), index.row()).text;
    case Qt::ForegroundRole: {
        const QColor c = Cell(index.column(), index.row()).colour;
        return c.isValid() ? QVariant(c) : QVariant();
    }
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Cell(index.column(), index.row()).alignment);
    default:
        return {};
    }
}

QVariant VirtualGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return m_headers.value(section);
    return section + 1;
}

VirtualGrid::VirtualGrid(QWidget *parent) : QTableView(parent), m_model(new VirtualGridModel(this))
{
    setModel(m_model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    horizontalHeader()->setStretchLastSection(true);
    connect(this, &QTableView::doubleClicked, this, [this](const QModelIndex &index) {
        Q_EMIT DoubleClickedCell(index.column(), index.row() + 1);
    });
}

void VirtualGrid::SetCurrentGridRow(int gridRow)
{
    // A row outside the grid leaves the current one unchanged.
    if (gridRow >= 1 && gridRow <= m_model->rowCount())
        setCurrentIndex(m_model->index(gridRow - 1, 0));
}

int VirtualGrid::SelectedGridRow() const
{
    const QModelIndex index = currentIndex();
    return index.isValid() ? index.row() + 1 : 0;
}

void VirtualGrid::SetUsefulItemHeight()
{
    // Uses the font of the moment, so call it again after a font change.
    verticalHeader()->setDefaultSectionSize(QFontMetrics(font()).height() + 6);
}

} // namespace lx
