#pragma once

// duomatch's column and row picker: shows the first lines of a tab-separated text in a grid so
// that the user can say in which column the words stand (the next column holds the
// frequencies) and from which row on the text is read. Made at start-up and reused for every
// run; the main form shows it modally.

#include "platform/styled_forms/styleable_form.h"

#include <QString>

#include <cstdint>

class QEventLoop;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableWidget;

class TFormChooseColsAndRows : public TTMSStyleableRepositoryForm
{
    Q_OBJECT
public:
    explicit TFormChooseColsAndRows(QWidget *parent = nullptr);
    ~TFormChooseColsAndRows() override;

    // The picker the program made (the first one alive); null when there is none.
    static TFormChooseColsAndRows *instance();

    struct Ui
    {
        QTableWidget *StringGrid1 = nullptr;
        QLabel *LabelRows = nullptr;
        QSpinBox *ElSpinEditRowStart = nullptr;
        QLabel *LabelToTheEnd = nullptr;
        QLabel *LabelColumn = nullptr;
        QSpinBox *ElSpinEditColumnStart = nullptr;
        QLabel *Label4 = nullptr;
        QPushButton *Button1 = nullptr;
    };
    Ui ui;

    // The number of columns in the range to choose; 0: none was set.
    std::int32_t column_range_allowed = 0;
    // The text file to show.
    QString filename;

    void SetColumnRangeAllowed(std::int32_t count);
    // Fills the grid with the first 21 lines of filename; always true.
    bool LoadedTheText();
    // Shows the picker and waits until it closes: 1 (OK) by its button or Esc, 0 when the
    // window was closed.
    // Whether the cell (0-based column and row) lies in the chosen block: the word column and
    // the next one, from the first row down.
    bool CellInRange(int column, int row) const;
    // Colours one cell: white inside the chosen block, mid grey outside.
    void StringGrid1DrawCell(int column, int row);
    void ElSpinEditChange(QObject *sender);

protected:
    void DoCreateStuff() override;
    void DoShowStuff() override;
    void DoActivateStuff() override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void setupUi();
    void redrawGrid();
    void button1Click();
};
