#pragma once

// A virtual grid: a table view over a model that holds no cells. The owner answers the row
// count and each cell on demand, so a grid of a million rows costs nothing until it is shown.
// Grid row r (from 1, the header being row 0) shows entry r - 1 of the owner's data.

#include <QAbstractTableModel>
#include <QColor>
#include <QStringList>
#include <QTableView>

#include <functional>

namespace lx {

// One cell as the owner hands it over: text, colour (invalid: the view's own) and alignment.
struct GridCell
{
    QString text;
    QColor colour;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
};

class VirtualGridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit VirtualGridModel(QObject *parent = nullptr);

    // The number of entries; the cell of a column and an entry index.
    std::function<int()> RowCount;
    std::function<void(int column, int entry, GridCell &cell)> CellData;

    void DefineHeaders(const QStringList &headers);
    QStringList Headers() const { return m_headers; }
    // Asks the owner for the row count again and redraws every cell.
    void Refresh();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The cell as the view shows it.
    GridCell Cell(int column, int entry) const;

private:
    QStringList m_headers;
    int m_rows = 0;
};

class VirtualGrid : public QTableView
{
    Q_OBJECT
public:
    explicit VirtualGrid(QWidget *parent = nullptr);

    VirtualGridModel *Model() const { return m_model; }
    void DefineHeaders(const QStringList &headers) { m_model->DefineHeaders(headers); }
    // Row count from the owner; the current row becomes the grid row given (from 1) when the
    // grid has it.
    void Refresh() { m_model->Refresh(); }
    void SetCurrentGridRow(int gridRow);
    // The selected grid row (from 1); 0 when none.
    int SelectedGridRow() const;
    // Rows as tall as one line of text.
    void SetUsefulItemHeight();

Q_SIGNALS:
    // A cell was double-clicked: its column and grid row (from 1).
    void DoubleClickedCell(int column, int gridRow);

private:
    VirtualGridModel *m_model;
};

} // namespace lx
