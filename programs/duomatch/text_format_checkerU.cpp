/*
 * Previews the start of a text file in a grid and lets the user set a first row and a word column,
 * painting the cells in the chosen block white and the rest grey. The file name and a positive
 * column range must be set after the create step and before showing, because creation resets the
 * range to 0 and showing checks both before it loads. Loading fills the cells and paints them. A
 * change in either spin box paints them again from the current values, so the boxes themselves
 * hold the choice.
 */
#include "programs/duomatch/text_format_checkerU.h"

#include "platform/dialogs/dialogs.h"
#include "platform/resources/resources.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/styled_forms/button_images.h"
#include "platform/widgets/named.h"
#include "programs/duomatch/minimal_pairs_run.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace {
// Not owned. A picker registers itself only while this is null, so a second one does not displace
// the first.
TFormChooseColsAndRows *g_instance = nullptr;

// The grid shows the lines numbered 0 to 20 at most.
constexpr int kLinesShown = 21;
constexpr int kDefaultColumnWidth = 150;

// Removes every character up to the blank from both ends.
QString trimmedLine(const QString &s)
{
    // The text kept is the half-open range from b to e; a line of blanks alone ends with b equal
    // to e and gives an empty string. Tabs are trimmed too, so "cat", tab, "5", tab, tab splits
    // into two cells, not four.
    qsizetype b = 0, e = s.size();
    while (b < e && s[b].unicode() <= 0x20)
        ++b;
    while (e > b && s[e - 1].unicode() <= 0x20)
        --e;
    return s.mid(b, e - b);
}
} // namespace

TFormChooseColsAndRows::TFormChooseColsAndRows(QWidget *parent)
    : TTMSStyleableRepositoryForm(parent)
{
    setObjectName(QStringLiteral("FormChooseColsAndRows"));
    if (!g_instance)
        g_instance = this;
    setupUi();
}

TFormChooseColsAndRows::~TFormChooseColsAndRows()
{
    if (g_instance == this)
        g_instance = nullptr;
}

TFormChooseColsAndRows *TFormChooseColsAndRows::instance()
{
    return g_instance;
}

void TFormChooseColsAndRows::setupUi()
{
    setWindowTitle(tr("Choose columns and rows for processing"));
    setWindowFlag(Qt::Dialog);
    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("PanelClient"));
    setCentralWidget(central);

    ui.StringGrid1 = lx::named<QTableWidget>(central, QStringLiteral("StringGrid1"));
    ui.StringGrid1->horizontalHeader()->hide();
    ui.StringGrid1->verticalHeader()->hide();
    ui.StringGrid1->horizontalHeader()->setDefaultSectionSize(kDefaultColumnWidth);
    ui.StringGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    ui.StringGrid1->setShowGrid(true);
    ui.StringGrid1->setSelectionMode(QAbstractItemView::ContiguousSelection);
    ui.StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui.StringGrid1->setColumnCount(1);
    ui.StringGrid1->setRowCount(20);

    ui.LabelRows = lx::named<QLabel>(central, QStringLiteral("LabelRows"), tr("Rows"));
    ui.ElSpinEditRowStart = lx::named<QSpinBox>(central, QStringLiteral("ElSpinEditRowStart"));
    ui.ElSpinEditRowStart->setRange(1, 10000000);
    ui.ElSpinEditRowStart->setValue(1);
    ui.LabelToTheEnd =
        lx::named<QLabel>(central, QStringLiteral("LabelToTheEnd"), tr("to the end"));
    ui.LabelColumn = lx::named<QLabel>(central, QStringLiteral("LabelColumn"), tr("Column"));
    ui.ElSpinEditColumnStart =
        lx::named<QSpinBox>(central, QStringLiteral("ElSpinEditColumnStart"));
    // The maximum stays one below the largest int because CellInRange and the label both compute
    // this value plus 1, which would otherwise overflow.
    ui.ElSpinEditColumnStart->setRange(1, std::numeric_limits<int>::max() - 1);
    ui.ElSpinEditColumnStart->setValue(1);
    ui.Label4 = lx::named<QLabel>(central, QStringLiteral("Label4"), tr("and 2"));
    ui.Button1 = lx::named<QPushButton>(central, QStringLiteral("Button1"), tr("OK"));
    lx::SetButtonImage(ui.Button1, lx::kImageOK);
    ui.LabelRows->setBuddy(ui.ElSpinEditRowStart);
    ui.LabelColumn->setBuddy(ui.ElSpinEditColumnStart);

    auto *values = new QGridLayout;
    values->addWidget(ui.LabelRows, 0, 0);
    values->addWidget(ui.ElSpinEditRowStart, 0, 1);
    values->addWidget(ui.LabelToTheEnd, 0, 2);
    values->addWidget(ui.LabelColumn, 1, 0);
    values->addWidget(ui.ElSpinEditColumnStart, 1, 1);
    values->addWidget(ui.Label4, 1, 2);
    values->setColumnStretch(3, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addLayout(values, 1);
    bottom->addWidget(ui.Button1, 0, Qt::AlignBottom);
    auto *layout = new QVBoxLayout(central);
    layout->addWidget(ui.StringGrid1, 1);
    layout->addLayout(bottom);
    resize(560, 460);

    // Connected only after the widgets exist and hold their starting values, so setup itself
    // triggers no repainting.
    connect(ui.ElSpinEditRowStart, &QSpinBox::valueChanged, this,
            [this] { ElSpinEditChange(ui.ElSpinEditRowStart); });
    connect(ui.ElSpinEditColumnStart, &QSpinBox::valueChanged, this,
            [this] { ElSpinEditChange(ui.ElSpinEditColumnStart); });
    connect(ui.Button1, &QPushButton::clicked, this, [this] { button1Click(); });
}

void TFormChooseColsAndRows::DoCreateStuff()
{
    TTMSStyleableRepositoryForm::DoCreateStuff();
    column_range_allowed = 0;
    ui.ElSpinEditRowStart->setValue(1);
    ui.ElSpinEditColumnStart->setValue(1);
}

void TFormChooseColsAndRows::DoShowStuff()
{
    TTMSStyleableRepositoryForm::DoShowStuff();
    // Loading needs both an existing file and a positive range. When both are missing, the range
    // message wins, because that test comes before the file message.
    if (!filename.isEmpty() && QFileInfo(filename).isFile() && column_range_allowed > 0)
        (void)LoadedTheText();
    else if (column_range_allowed == 0)
        lx::ErrorMessage(this, QStringLiteral("Must set column range"));
    else
        lx::ErrorMessage(this, u'"' + filename + QStringLiteral("\" not found"));
}

void TFormChooseColsAndRows::DoActivateStuff()
{
    TTMSStyleableRepositoryForm::DoActivateStuff();
}

void TFormChooseColsAndRows::SetColumnRangeAllowed(std::int32_t count)
{
    column_range_allowed = count;
}

bool TFormChooseColsAndRows::LoadedTheText()
{
    QTableWidget *grid = ui.StringGrid1;
    grid->clearContents();
    grid->setColumnCount(1);
    grid->setRowCount(20);
    QStringList lines;
    {
        QFile file(filename);
        if (file.open(QIODevice::ReadOnly))
            lines = duomatch::TMinimalPairsRun::SplitLines(
                duomatch::TMinimalPairsRun::DecodeInput(file.readAll(), GetSystemAnsiCodePage()));
    }
    // The minimum is taken in qsizetype, so a huge line count is cut to 21 before it is narrowed
    // to int. A file that cannot be opened leaves lines empty and ends as a grid with no rows and
    // one column.
    const int shown = int(std::min<qsizetype>(kLinesShown, lines.size()));
    QList<QStringList> rows;
    int columns = 1;
    for (int r = 0; r < shown; ++r) {
        rows.append(trimmedLine(lines[r]).split(u'\t'));
        // The widest row shown sets the grid's width: rows of 2, 5 and 3 cells give 5 columns.
        columns = std::max(columns, int(rows.back().size()));
    }
    grid->setRowCount(shown);
    grid->setColumnCount(columns);
    for (int r = 0; r < shown; ++r)
        for (int c = 0; c < columns; ++c)
            grid->setItem(r, c, new QTableWidgetItem(rows[r].value(c)));
    grid->scrollToTop();
    redrawGrid();
    return true;
}

bool TFormChooseColsAndRows::CellInRange(int column, int row) const
{
    // The spin boxes count from 1, the grid from 0. With column 2 and row 3 chosen, grid columns 1
    // and 2 are inside from grid row 2 down. A start row beyond the lines shown leaves the whole
    // grid outside.
    const int first = ui.ElSpinEditColumnStart->value();
    return column + 1 >= first && column + 1 <= first + 1 &&
           row >= ui.ElSpinEditRowStart->value() - 1;
}

void TFormChooseColsAndRows::StringGrid1DrawCell(int column, int row)
{
    QTableWidgetItem *item = ui.StringGrid1->item(row, column);
    if (!item)
        return;
    item->setBackground(CellInRange(column, row) ? QColor(Qt::white) : QColor(128, 128, 128));
    item->setForeground(QColor(Qt::black));
}

void TFormChooseColsAndRows::redrawGrid()
{
    for (int r = 0; r < ui.StringGrid1->rowCount(); ++r)
        for (int c = 0; c < ui.StringGrid1->columnCount(); ++c)
            StringGrid1DrawCell(c, r);
}

void TFormChooseColsAndRows::ElSpinEditChange(QObject *sender)
{
    // Only the column box changes the label, which names the second column of the pair: choosing 4
    // shows 5. Both boxes move the block, so the repaint runs for either.
    if (sender == ui.ElSpinEditColumnStart)
        ui.Label4->setText(
            (lx::Res(u"_LXAnd") +
             lx::Format(QStringLiteral("%d"), {ui.ElSpinEditColumnStart->value() + 1}))
                .trimmed());
    redrawGrid();
}

void TFormChooseColsAndRows::button1Click()
{
    SetModalResult(lx::mrOk);
}

void TFormChooseColsAndRows::keyPressEvent(QKeyEvent *event)
{
    // The OK button is the cancel button too: Esc confirms.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Goes through the button so that Esc takes the same path as a mouse click. Returning here
        // keeps the key from the base form; Esc with a modifier still reaches it.
        ui.Button1->click();
        return;
    }
    TTMSStyleableRepositoryForm::keyPressEvent(event);
}
