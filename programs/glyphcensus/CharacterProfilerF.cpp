/*
 * Counts the characters and chargrams of texts in a file or folder, shows them in two sortable
 * grids and can write converted copies of the texts. A run goes from ButtonAnalyseClick through
 * PrepareRun, which finds the files, to FileAndDirIterator1FoundFile, which feeds each one to the
 * shared census object. The two table models read the census lists in place, so code that changes
 * a list must call refresh() afterwards. Events are processed during a run, so m_running,
 * m_stopAsked and m_replaceMode decide what a click means at any moment. FitGridColumns sets the
 * final column widths whenever fonts, rows or sizes change.
 */
#include "programs/glyphcensus/CharacterProfilerF.h"

#include "framework/multi_tool_base.h"
#include "framework/ui/general_input_dlg.h"
#include "framework/ui/tool_data_module.h"
#include "platform/dialogs/dialogs.h"
#include "platform/resources/resources.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/styled_forms/button_images.h"
#include "platform/system/globals.h"
#include "platform/system/logging.h"
#include "platform/system/native_names.h"
#include "platform/system/tools.h"
#include "platform/text/locales.h"
#include "platform/widgets/choosers.h"
#include "platform/widgets/named.h"
#include "platform/widgets/office_status_bar.h"
#include "platform/zip/zip_archive.h"
#include "programs/glyphcensus/char_conversion.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFileInfo>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRawFont>
#include <QSet>
#include <QSettings>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>
#include <vector>

using lx::named;

namespace {

// These counts must agree with the header lists filled in DoCreateStuff (14 and 5 entries), with
// the column switches in the models' data() and with the column numbers tested in GridDelegate and
// FitGridColumns. A new column needs a change in all of them.
constexpr int kCharColumns = 14;
constexpr int kGramColumns = 5;
// The characters grid's position columns (its column count less 6).
constexpr int kPositionColumns = kCharColumns - 6;

// The code unit a characters-grid row stands for (Qt::UserRole).
constexpr int kUnitRole = Qt::UserRole + 1;

// The floor of 48 keeps the fractions of an inch taken in FitGridColumns usable when the screen
// reports a tiny resolution: a sixth of an inch is then still 8 pixels.
int pixelsPerInch(const QWidget *w)
{
    return std::max(48, w->logicalDpiX());
}

// Draws the grids' cells: highlighted selected rows, text coloured by code unit (characters)
// and inset by 2 pixels.
class GridDelegate final : public QStyledItemDelegate
{
public:
    GridDelegate(bool characters, QObject *parent)
        : QStyledItemDelegate(parent), m_characters(characters)
    {
    }

    void paint(QPainter *p, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        const auto *view = qobject_cast<const QTableView *>(option.widget);
        const QPalette &pal = option.palette;
        // The current row is highlighted across all its cells, although the grid selects single
        // cells. With no current cell, currentIndex().row() is -1 and matches no row. The
        // characters grid also allows multiple selection, so there a selected cell outside the
        // current row is highlighted on its own.
        bool highlighted = view && view->currentIndex().row() == index.row();
        if (m_characters && (option.state & QStyle::State_Selected))
            highlighted = true;
        // The view passes the same painter from cell to cell, so the pen and font set below must
        // be undone by the restore() at the end, or they would leak into the next cell.
        p->save();
        p->fillRect(option.rect, highlighted ? pal.highlight() : pal.base());
        QColor colour;
        if (m_characters) {
            // The colour follows the code unit, not the kind of character: 65 takes the window
            // text colour, 233 dark blue and 8364 dark green, while control codes below 32 take
            // the plain text colour. A highlighted cell ignores all this, so that its text stays
            // readable on the highlight.
            const int unit = index.data(kUnitRole).toInt();
            if (highlighted)
                colour = pal.highlightedText().color();
            else if (unit < 32)
                colour = pal.text().color();
            else if (unit <= 127)
                colour = pal.windowText().color();
            else if (unit <= 256)
                colour = QColor(0, 0, 128);
            else
                colour = QColor(0, 100, 0);
        } else {
            colour = highlighted ? pal.highlightedText().color() : pal.text().color();
        }
        p->setPen(colour);
        QFont font = option.font;
        const int col = index.column();
        // Column 1 holds the character or chargram itself. FitGridColumns measures this column
        // with a bold font as well; change both together, or the text is cut off early.
        const bool bold = col == 1;
        font.setBold(bold);
        p->setFont(font);
        Qt::Alignment align = Qt::AlignVCenter;
        if (m_characters) {
            if (col == 1 || col == 2)
                align |= Qt::AlignHCenter;
            else if (col == 3)
                align |= Qt::AlignLeft;
            else
                align |= Qt::AlignRight;
        } else {
            align |= col == 1 ? Qt::AlignHCenter : (col == 4 ? Qt::AlignLeft : Qt::AlignRight);
        }
        // The 2 pixels at each side are part of the 8 pixels that FitGridColumns adds to each
        // cell's text width.
        const QRect r = option.rect.adjusted(2, 0, -2, 0);
        // A cell narrower than its text (a narrow window) ends in an ellipsis rather than
        // showing part of a number; its tooltip holds the whole text.
        const QString text = QFontMetrics(font).elidedText(index.data(Qt::DisplayRole).toString(),
                                                           Qt::ElideRight, r.width());
        p->drawText(r, int(align), text);
        p->restore();
    }

private:
    bool m_characters;
};

// Gives a grid its model, delegate and fixed behaviour. Neither setModel nor setItemDelegate takes
// ownership, so the delegate is freed through its parent, the grid, and the models are deleted by
// the form. Headers are clickable because a click on one sorts the list.
void setUpGrid(QTableView *grid, QAbstractItemModel *model, bool characters)
{
    grid->setModel(model);
    grid->setItemDelegate(new GridDelegate(characters, grid));
    grid->verticalHeader()->hide();
    grid->setSelectionMode(characters ? QAbstractItemView::ExtendedSelection
                                      : QAbstractItemView::SingleSelection);
    grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setWordWrap(false);
    grid->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    grid->horizontalHeader()->setTextElideMode(Qt::ElideRight);
    grid->horizontalHeader()->setSectionsClickable(true);
    grid->horizontalHeader()->setHighlightSections(false);
    // The last section fills whatever width is left over, so FitGridColumns has to make the
    // columns fit but need not use up every pixel.
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
}

// A control's caption at its left, in a grid layout row.
void addRow(QGridLayout *grid, int row, const QString &caption, QWidget *control, QWidget *owner)
{
    auto *label = new QLabel(caption, owner);
    label->setBuddy(control);
    grid->addWidget(label, row, 0);
    grid->addWidget(control, row, 1);
}

} // namespace

// ---- the grid models ----

int TCharactersModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_list.Count());
}

int TCharactersModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : kCharColumns;
}

QVariant TCharactersModel::data(const QModelIndex &index, int role) const
{
    // The row is checked against the live list, not against what the view last saw: a run changes
    // the list while events are being handled, and a repaint may then ask for a row that has gone.
    if (!index.isValid() || index.row() >= m_list.Count())
        return {};
    const TCharDataRec &rec = m_list.Row(index.row());
    // The delegate asks for the unit as a number in every column, so this role is answered before
    // the filter that lets only display and tooltip text through.
    if (role == kUnitRole)
        return rec.code_number;
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    switch (index.column()) {
    case 0:
        return QString::number(rec.code_number);
    case 1:
        return rec.code_name;
    case 2:
        return rec.replacement;
    case 3:
        return CharKindText(rec);
    case 4:
        return CharPercentText(rec.freq, m_list.PercentTotalOf(rec));
    case 5:
        return QString::number(rec.freq);
    default:
        // Position cells only for letters.
        if (rec.charkind != c_letter)
            return QString();
        // Columns 6 to 13 map to positions 0 to 7, so column 6 reads word_positions[0] and column
        // 13 word_positions[7].
        return QString::number(rec.word_positions[std::size_t(index.column() - 6)]);
    }
}

QVariant TCharactersModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < m_headers.size())
        return m_headers.at(section);
    // Until setHeaders has been called, m_headers is too short and the request falls through to
    // Qt's default, which numbers the sections.
    return QAbstractTableModel::headerData(section, orientation, role);
}

// Tells the views to read everything again after the list was changed behind the model's back. A
// reset also clears the view's current cell and selection; a caller that wants to keep the current
// cell must set it again, as ReplaceSelected does.
void TCharactersModel::refresh()
{
    beginResetModel();
    endResetModel();
}

int TChargramsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_list.Count());
}

int TChargramsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : kGramColumns;
}

QVariant TChargramsModel::data(const QModelIndex &index, int role) const
{
    if ((role != Qt::DisplayRole && role != Qt::ToolTipRole) || !index.isValid() ||
        index.row() >= m_list.Count())
        return {};
    const TCharGramRec &rec = m_list.Row(index.row());
    switch (index.column()) {
    case 0:
        // The number is the row's place in the present order, not a property of the chargram:
        // after a sort by another column the first row is 1 again.
        return QString::number(index.row() + 1);
    case 1:
        return rec.chargram;
    case 2:
        return QString::number(rec.freq);
    case 3:
        // The share is worked out from the list's own total at the moment of painting, so
        // total_chargrams must match the rows whenever the grid is shown.
        return ChargramPercentText(rec.freq, m_list.total_chargrams);
    default:
        return WordPositionText(rec.word_position);
    }
}

QVariant TChargramsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < m_headers.size())
        return m_headers.at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

void TChargramsModel::refresh()
{
    beginResetModel();
    endResetModel();
}

// ---- the form ----

TFormCharProfiler::TFormCharProfiler(QWidget *parent) : TUtilitiesBaseRepositoryForm(parent)
{
    setObjectName(QStringLiteral("FormCharProfiler"));
    // The form has its own ui, derived from the base form's. The base constructor has already
    // filled its copy, so those pointers are copied over here; otherwise the shared controls, such
    // as the status bar, would not be reachable through this form's ui.
    static_cast<TUtilitiesBaseRepositoryForm::Ui &>(ui) = TUtilitiesBaseRepositoryForm::ui;
    HelpContext = kHelpForm;
    SetHelpContext(kHelpForm);
    setupUi();
    FileAndDirIterator1.SortByName = true;
    FileAndDirIterator1.AcceptHiddenFiles = false;
    FileAndDirIterator1.AcceptHiddenFolders = false;
    // Ties the iterator to the form: each file or zip member handed out during
    // ProcessAllFilesFound arrives in FileAndDirIterator1FoundFile.
    FileAndDirIterator1.OnProcessingAFile = [this](const TFileAndDirSearchRec &rec) {
        FileAndDirIterator1FoundFile(rec);
    };
}

TFormCharProfiler::~TFormCharProfiler()
{
    // Runs first, while the grids, models and census all still exist.
    shutdown();
    // The grids and models read the census, which goes before the form's children do.
    delete std::exchange(ui.StringGridCharacters, nullptr);
    // The field is set to null before the grid is deleted, so a resize or style change that
    // arrives in between meets a null pointer, which FormResize, eventFilter and MudancaDeEstilo
    // skip. The models go after the grids that show them.
    delete std::exchange(ui.StringGridCharGrams, nullptr);
    delete m_charModel;
    delete m_gramModel;
}

// Builds the controls from top to bottom, then the models, then the signal connections. The
// connections come last because a font change leads to ApplyGridFont, which uses each grid's model
// without a check; a signal fired while the controls are being filled must not reach it.
void TFormCharProfiler::setupUi()
{
    setWindowTitle(Tool_Name(lxtool::glyphcensus));
    auto *central = named<QWidget>(this, QStringLiteral("PanelClient"));
    setCentralWidget(central);
    auto *outer = new QVBoxLayout(central);

    // The top panel: what to analyse, the buttons and the labels.
    auto *top = new QGridLayout;
    outer->addLayout(top);
    ui.ElFolderNameEdit1 =
        named<lx::TFileOrFolderEdit>(central, QStringLiteral("ElFolderNameEdit1"));
    ui.ElFolderNameEdit1->setKind(lx::TFileOrFolderEdit::Kind::FileOrFolder);
    ui.ElComboBoxFileSpecs = named<QComboBox>(central, QStringLiteral("ElComboBoxFileSpecs"));
    ui.ElComboBoxFileSpecs->setEditable(true);
    ui.ElComboBoxFileSpecs->addItems({QStringLiteral("*.txt"), QStringLiteral("*.xml"),
                                      QStringLiteral("*.htm"), QStringLiteral("*.*")});
    ui.CheckBoxZips =
        named<QCheckBox>(central, QStringLiteral("CheckBoxZips"), QStringLiteral(".zip files too"));
    ui.CheckBoxZips->setChecked(true);
    ui.CheckBoxFolders = named<QCheckBox>(central, QStringLiteral("CheckBoxFolders"),
                                          QStringLiteral("sub-folders too"));
    ui.ButtonAnalyse =
        named<QPushButton>(central, QStringLiteral("ButtonAnalyse"), lx::Res(u"_LXAnalyse"));
    ui.ButtonStop =
        named<QPushButton>(central, QStringLiteral("ButtonStop"), QStringLiteral("Stop"));
    ui.ElPopupButtonCopy =
        named<QPushButton>(central, QStringLiteral("ElPopupButtonCopy"), QStringLiteral("Copy"));
    ui.ButtonHelp =
        named<QPushButton>(central, QStringLiteral("ButtonHelp"), QStringLiteral("Help"));
    lx::SetButtonImage(ui.ButtonAnalyse, lx::kImageAnalyse);
    lx::SetButtonImage(ui.ButtonStop, lx::kImageStop);
    lx::SetButtonImage(ui.ElPopupButtonCopy, lx::kImageCopy);
    lx::SetButtonImage(ui.ButtonHelp, lx::kImageHelp);
    ui.LabelResults = named<QLabel>(central, QStringLiteral("LabelResults"));
    ui.LabelFileInfo = named<QLabel>(central, QStringLiteral("LabelFileInfo"));
    ui.LabelTotalCharacters =
        named<QLabel>(central, QStringLiteral("LabelTotalCharacters"), QStringLiteral("Total"));
    ui.PCProgressBar1 = named<QProgressBar>(central, QStringLiteral("PCProgressBar1"));
    ui.PCProgressBar1->setTextVisible(false);

    top->addWidget(ui.ElFolderNameEdit1, 0, 0, 1, 3);
    top->addWidget(ui.ElComboBoxFileSpecs, 0, 3);
    auto *checks = new QHBoxLayout;
    checks->addWidget(ui.CheckBoxZips);
    checks->addWidget(ui.CheckBoxFolders);
    checks->addStretch(1);
    top->addLayout(checks, 1, 0, 1, 4);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {ui.ButtonAnalyse, ui.ButtonStop, ui.ElPopupButtonCopy, ui.ButtonHelp})
        buttons->addWidget(b);
    buttons->addWidget(ui.PCProgressBar1, 1);
    top->addLayout(buttons, 2, 0, 1, 4);
    top->addWidget(ui.LabelResults, 3, 0, 1, 2);
    top->addWidget(ui.LabelTotalCharacters, 3, 2, 1, 2);
    top->addWidget(ui.LabelFileInfo, 4, 0, 1, 4);
    top->setColumnStretch(1, 1);
    top->setColumnStretch(2, 1);

    ui.PageControl1 = named<QTabWidget>(central, QStringLiteral("PageControl1"));
    outer->addWidget(ui.PageControl1, 1);

    ui.TabSheetCharacters = named<QWidget>(ui.PageControl1, QStringLiteral("TabSheetCharacters"));
    ui.StringGridCharacters =
        named<QTableView>(ui.TabSheetCharacters, QStringLiteral("StringGridCharacters"));
    (new QVBoxLayout(ui.TabSheetCharacters))->addWidget(ui.StringGridCharacters);
    ui.PageControl1->addTab(ui.TabSheetCharacters, QStringLiteral("Characters"));

    ui.AdvOfficePageCharGrams =
        named<QWidget>(ui.PageControl1, QStringLiteral("AdvOfficePageCharGrams"));
    ui.StringGridCharGrams =
        named<QTableView>(ui.AdvOfficePageCharGrams, QStringLiteral("StringGridCharGrams"));
    (new QVBoxLayout(ui.AdvOfficePageCharGrams))->addWidget(ui.StringGridCharGrams);
    ui.PageControl1->addTab(ui.AdvOfficePageCharGrams, QStringLiteral("CharGrams"));

    ui.TabSheetSettings = named<QWidget>(ui.PageControl1, QStringLiteral("TabSheetSettings"));
    auto *settings = new QGridLayout(ui.TabSheetSettings);
    ui.AdvSpinEditCharGramLength =
        named<QSpinBox>(ui.TabSheetSettings, QStringLiteral("AdvSpinEditCharGramLength"));
    // The spin box enforces these bounds, so PrepareRun can pass the value on as the chargram
    // length without checking it: it lies between 2 and 1000.
    ui.AdvSpinEditCharGramLength->setRange(2, 1000);
    ui.AdvSpinEditCharGramLength->setValue(3);
    ui.AdvOfficeCheckBoxIncludeSpacesInCharGrams = named<QCheckBox>(
        ui.TabSheetSettings, QStringLiteral("AdvOfficeCheckBoxIncludeSpacesInCharGrams"),
        QStringLiteral("include spaces in chargrams"));
    ui.ElEditHeaderToCut =
        named<QLineEdit>(ui.TabSheetSettings, QStringLiteral("ElEditHeaderToCut"));
    ui.AdvOfficeCheckBoxCaseINsensitive =
        named<QCheckBox>(ui.TabSheetSettings, QStringLiteral("AdvOfficeCheckBoxCaseINsensitive"),
                         QStringLiteral("merge lower and UPPER case"));
    ui.ElFontComboBox1 =
        named<QFontComboBox>(ui.TabSheetSettings, QStringLiteral("ElFontComboBox1"));
    ui.ElSpinEditFontSize =
        named<QSpinBox>(ui.TabSheetSettings, QStringLiteral("ElSpinEditFontSize"));
    ui.ElSpinEditFontSize->setRange(8, 40);
    ui.ElSpinEditFontSize->setValue(10);
    addRow(settings, 0, QStringLiteral("chargram length"), ui.AdvSpinEditCharGramLength,
           ui.TabSheetSettings);
    settings->addWidget(ui.AdvOfficeCheckBoxIncludeSpacesInCharGrams, 1, 1);
    addRow(settings, 2, QStringLiteral("header to cut"), ui.ElEditHeaderToCut, ui.TabSheetSettings);
    settings->addWidget(ui.AdvOfficeCheckBoxCaseINsensitive, 3, 1);
    addRow(settings, 4, QStringLiteral("font"), ui.ElFontComboBox1, ui.TabSheetSettings);
    addRow(settings, 5, QStringLiteral("font size"), ui.ElSpinEditFontSize, ui.TabSheetSettings);
    settings->setColumnStretch(2, 1);
    settings->setRowStretch(6, 1);
    ui.PageControl1->addTab(ui.TabSheetSettings, QStringLiteral("Settings"));

    ui.TabSheetSourceText = named<QWidget>(ui.PageControl1, QStringLiteral("TabSheetSourceText"));
    ui.Memo = named<QPlainTextEdit>(ui.TabSheetSourceText, QStringLiteral("Memo"));
    ui.Memo->setReadOnly(true);
    (new QVBoxLayout(ui.TabSheetSourceText))->addWidget(ui.Memo);
    ui.PageControl1->addTab(ui.TabSheetSourceText, QStringLiteral("Source Text"));

    m_charModel = new TCharactersModel(census.CharDataList, this);
    m_gramModel = new TChargramsModel(census.CharGramList, this);
    setUpGrid(ui.StringGridCharacters, m_charModel, true);
    setUpGrid(ui.StringGridCharGrams, m_gramModel, false);
    // The filter sits on the viewports, not on the grids, because the viewport's width is what the
    // columns have to fit: it leaves out the frame and a vertical scroll bar.
    ui.StringGridCharacters->viewport()->installEventFilter(this);
    ui.StringGridCharGrams->viewport()->installEventFilter(this);

    connect(ui.ButtonAnalyse, &QPushButton::clicked, this, [this] { ButtonAnalyseClick(); });
    connect(ui.ButtonStop, &QPushButton::clicked, this, [this] { ButtonStopClick(); });
    connect(ui.ElPopupButtonCopy, &QPushButton::clicked, this,
            [this] { ElPopupButtonCopyClick(); });
    connect(ui.ButtonHelp, &QPushButton::clicked, this, [this] { ButtonHelpClick(); });
    connect(ui.ElFontComboBox1, &QFontComboBox::currentFontChanged, this,
            [this] { FontComboBoxChange(); });
    connect(ui.ElSpinEditFontSize, &QSpinBox::valueChanged, this, [this] { FontComboBoxChange(); });
    connect(ui.StringGridCharacters->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { StringGridCharactersFixedCellClick(column); });
    connect(ui.StringGridCharGrams->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { StringGridCharGramsFixedCellClick(column); });
    resize(1040, 700);
}

void TFormCharProfiler::DoCreateStuff()
{
    TUtilitiesBaseRepositoryForm::DoCreateStuff();
    // Lets long work handle Qt events, so that Stop can be clicked and the window repainted in the
    // middle of a run. It also means that every click handler can be entered during a run, hence
    // the m_running checks. The lambda captures nothing, so the global stays valid after this form
    // has gone.
    Global_YieldProcessProc = [] { QCoreApplication::processEvents(); };
    SetUpToolFromSettings();
    census.analysis = TMyAnalysis::characters;
    ui.ElComboBoxFileSpecs->setCurrentIndex(0);

    CharactersColumnHeaders = {
        lx::Res(u"_LXCode"),      lx::Res(u"_LXCharacter"), lx::Res(u"_LXQ"),
        lx::Res(u"_LXType"),      QStringLiteral("%"),      lx::Res(u"_LXFreq"),
        lx::Res(u"_LXPosition1"), lx::Res(u"_LX2nd"),       QStringLiteral("3rd"),
        QStringLiteral("4th"),    QStringLiteral("5th"),    QStringLiteral("6th"),
        QStringLiteral("7th"),    lx::Res(u"_LX8th")};
    CharGramsColumnHeaders = {lx::Res(u"_LXN"), lx::Res(u"_LXChargram"), lx::Res(u"_LXFreq"),
                              QStringLiteral("%"), lx::Res(u"_LXPosition")};
    // The headers are set before the refresh and before ApplyGridFont, because the column widths
    // are measured from the header texts as well as from the cells.
    m_charModel->setHeaders(CharactersColumnHeaders);
    m_gramModel->setHeaders(CharGramsColumnHeaders);
    m_charModel->refresh();
    m_gramModel->refresh();
    ui.StringGridCharGrams->setColumnWidth(1, pixelsPerInch(this));
    ui.LabelResults->clear();
    ui.LabelFileInfo->clear();
    ui.PageControl1->setCurrentIndex(0);
    // The panel's own caption is kept because SetReplaceMode writes the Replace caption over it;
    // each return to Stop takes the text from here.
    if (ui.AdvOfficeStatusBar1)
        m_stopCaption = ui.AdvOfficeStatusBar1->panelText(lx::spStop);
    ApplyGridFont();
}

void TFormCharProfiler::DoShowStuff()
{
    TUtilitiesBaseRepositoryForm::DoShowStuff();
    ApplyGridFont();
}

void TFormCharProfiler::MudancaDeEstilo()
{
    TUtilitiesBaseRepositoryForm::MudancaDeEstilo();
    for (QTableView *grid : {ui.StringGridCharacters, ui.StringGridCharGrams}) {
        if (!grid)
            continue;
        // The grid headers take the form's Dark colour as their button colour, so they have to be
        // set again after each style change. The viewport update makes the delegate repaint the
        // cells with the new palette.
        QPalette pal = grid->horizontalHeader()->palette();
        pal.setColor(QPalette::Button, palette().color(QPalette::Dark));
        grid->horizontalHeader()->setPalette(pal);
        grid->viewport()->update();
    }
}

void TFormCharProfiler::LinkStatusBarToForm()
{
    TUtilitiesBaseRepositoryForm::LinkStatusBarToForm();
    // PageHelpContext makes the same choice from the page in front instead of reading these
    // properties, so a page that gets a help topic of its own needs a change in both.
    ui.AdvOfficePageCharGrams->setProperty("helpContext", kHelpPages);
    ui.TabSheetCharacters->setProperty("helpContext", kHelpPages);
    ui.TabSheetSourceText->setProperty("helpContext", kHelpPages);
    ui.TabSheetSettings->setProperty("helpContext", kHelpSettings);
}

std::int32_t TFormCharProfiler::PageHelpContext() const
{
    const QWidget *page = ui.PageControl1->currentWidget();
    return page == ui.TabSheetSettings ? kHelpSettings : kHelpPages;
}

void TFormCharProfiler::StatusPanelClick(int panel)
{
    const lx::StatusPanel function = lx::PanelIndexToPanelFunction(panel);
    // One panel serves as Stop and as Replace. It means Replace only when the last run left the
    // form in replace mode and nothing is running; the click then goes no further. In every other
    // case the base form handles the click first and the Stop or help action follows.
    if (function == lx::spStop && m_replaceMode && !m_running) {
        ReplaceSelected();
        return;
    }
    TUtilitiesBaseRepositoryForm::StatusPanelClick(panel);
    if (function == lx::spStop)
        ButtonStopClick();
    else if (function == lx::spHelp)
        if (auto *dm = TDataModuleLantrovex::instance())
            (void)dm->HandleAHelpFileChoice(PageHelpContext());
}

void TFormCharProfiler::DoDestroyStuff()
{
    // Empties the lists but keeps the list objects, since the models stay attached to them until
    // the destructor deletes them.
    census.CharGramTree.Clear();
    census.CharGramList.Clear();
    census.CharDataList.Clear();
    ConversionCharDataList.Clear();
    CharactersColumnHeaders.clear();
    CharGramsColumnHeaders.clear();
}

void TFormCharProfiler::readFormSettings(QSettings &ini)
{
    TUtilitiesBaseRepositoryForm::readFormSettings(ini);
    const QString font = ini.value(QStringLiteral("GridFont")).toString();
    if (!font.isEmpty())
        ui.ElFontComboBox1->setCurrentFont(QFont(font));
    // The spin box clamps whatever the settings hold: a stored 60 becomes 40, and text that is not
    // a number reads as 0 and becomes 8. A missing entry gives 10.
    ui.ElSpinEditFontSize->setValue(ini.value(QStringLiteral("GridFontSize"), 10).toInt());
}

void TFormCharProfiler::writeFormSettings(QSettings &ini)
{
    TUtilitiesBaseRepositoryForm::writeFormSettings(ini);
    ini.setValue(QStringLiteral("GridFont"), ui.ElFontComboBox1->currentFont().family());
    ini.setValue(QStringLiteral("GridFontSize"), ui.ElSpinEditFontSize->value());
}

TGeneralInputDlg *TFormCharProfiler::InputDialog()
{
    // Made on first use and then kept, so later replacements reuse the same dialog. The form is
    // its parent and deletes it.
    if (!m_inputDlg) {
        m_inputDlg = new TGeneralInputDlg(this);
        m_inputDlg->create();
    }
    return m_inputDlg;
}

// ---- a run ----

int TFormCharProfiler::PrepareRun()
{
    // Returns the number of files found, or -1 if the name is empty or is not an existing file or
    // folder. On -1 it returns before touching the census, so the rows of the previous run are
    // still there and NothingCounted has to remove them.
    const QString name = ui.ElFolderNameEdit1->text().trimmed();
    if (name.isEmpty())
        return -1;
    const QFileInfo info(name);
    if (!info.exists() || !(info.isDir() || info.isFile()))
        return -1;
    FileAndDirIterator1.ReadZips = ui.CheckBoxZips->isChecked();
    FileAndDirIterator1.SubFolders = ui.CheckBoxFolders->isChecked();
    if (info.isDir()) {
        FileAndDirIterator1.HeadDir = info.absoluteFilePath();
        FileAndDirIterator1.FileMask = ui.ElComboBoxFileSpecs->currentText();
    } else {
        FileAndDirIterator1.HeadDir = info.absolutePath();
        FileAndDirIterator1.FileMask = info.fileName();
    }
    ui.LabelResults->setText(QStringLiteral("..."));
    // The options are copied from the controls once per run. Changes made on the settings page
    // while the run handles events therefore count only from the next run.
    census.chargram_length = ui.AdvSpinEditCharGramLength->value();
    census.header_to_cut = ui.ElEditHeaderToCut->text();
    census.case_insensitive = ui.AdvOfficeCheckBoxCaseINsensitive->isChecked();
    census.PrepareRun();
    // Refreshed at once because the census has just dropped its rows and the finding pass below
    // may repaint the grids.
    m_charModel->refresh();
    m_gramModel->refresh();
    FileAndDirIterator1.Clear();
    const int found = FileAndDirIterator1.IterateFindingFiles();
    // The finding pass starts afresh: a Stop from before it still ends the run.
    if (m_stopAsked) {
        FileAndDirIterator1.Stop();
        census.RequestStop();
    }
    ui.LabelResults->setText(QString::number(found));
    // A progress bar with the range 0 to 0 shows Qt's moving busy indicator, so the maximum is
    // kept at 1 or more even if nothing was found.
    ui.PCProgressBar1->setRange(0, std::max(1, found));
    return found;
}

// Ends a run that had nothing to count: it puts the form back into its empty state first and only
// then says why. The caller keeps m_running set until this returns, so no second run can start
// while a message is open.
void TFormCharProfiler::NothingCounted(int found)
{
    census.PrepareRun();
    m_charModel->refresh();
    m_gramModel->refresh();
    ui.LabelResults->clear();
    ui.LabelFileInfo->clear();
    ui.LabelTotalCharacters->setText(lx::Res(u"_LXTotal"));
    ui.Memo->clear();
    ui.PCProgressBar1->setValue(0);
    // No rows are left to replace: the button is Analyse again.
    SetReplaceMode(false);
    ResetProgressAndStopButton(true);

    const QString name = ui.ElFolderNameEdit1->text().trimmed();
    const QFileInfo info(name);
    // The order of the tests matters. An empty name also gives found == -1, so it has to be caught
    // before the test for a name that doesn't exist. The remaining cases have found == 0: a zip
    // archive named directly gets its own advice, anything else the folder and mask that matched
    // nothing.
    if (name.isEmpty())
        lx::FormNotFilled(this, QStringLiteral("Name a file or a folder to analyse."));
    else if (found < 0)
        lx::FailedToFind(this, name);
    else if (info.isFile() && FileAndDirIterator1.ReadZips &&
             lx::zip::IsAZipFileName(info.fileName()))
        lx::InformationMessage(this,
                               QStringLiteral("%1 is a zip archive. To count the texts in it, name "
                                              "the folder that holds it, with \".zip files too\" "
                                              "ticked.")
                                   .arg(name));
    else
        lx::InformationMessage(
            this, lx::Res(u"_LXNoFilesToProcess") + u' ' +
                      QStringLiteral("Nothing in %1 matches %2.")
                          .arg(FileAndDirIterator1.HeadDir, FileAndDirIterator1.FileMask));
}

void TFormCharProfiler::ButtonAnalyseClick()
{
    // Events are handled during a run, so the button can be clicked again before the first call
    // has returned; that second call must not disturb the census.
    if (m_running)
        return;
    // In replace mode the same button converts. The conversion list has to be built here, from the
    // rows the user edited, because PrepareRun empties those rows later on. If the user declines,
    // or the list comes out empty, converting stays false and the run only analyses.
    converting = false;
    if (m_replaceMode) {
        if (lx::AreYouSureYouWantTo(this, lx::Res(u"_LXConvertThem"), kHelpConvert))
            converting = BuildConversionList(census.CharDataList, ConversionCharDataList) > 0;
    }
    census.allow_spaces_in_chargrams = ui.AdvOfficeCheckBoxIncludeSpacesInCharGrams->isChecked();
    TTextsett_rec32 settings{};
    GetTextSettings(&settings);
    census.li.allow_at_end = settings.lang.allow_at_end != 0;
    census.li.allow_at_start = settings.lang.allow_at_start != 0;
    // An lcid of 0 means none is set, so the census keeps the one it already has.
    if (settings.lang.lcid != 0)
        census.li.lcid = std::uint32_t(settings.lang.lcid);
    census.li.hyphen_breaks = settings.lang.hyphen_breaks != 0;
    // The characters sit in a fixed array that may or may not end in a null. The search stops at
    // the first null or at the array's end: two characters followed by nulls give a length of 2,
    // and a completely filled array is taken whole without reading past it.
    census.li.middle_chars = QString::fromUtf16(
        settings.lang.mid_word_chars, std::find(std::begin(settings.lang.mid_word_chars),
                                                std::end(settings.lang.mid_word_chars), u'\0') -
                                          std::begin(settings.lang.mid_word_chars));
    census.li.separators_in_numbers = settings.number_middle_chars != 0;
    ui.LabelTotalCharacters->setText(lx::Res(u"_LXTotal"));
    // The page in front when the button is clicked decides what is counted. Only the chargrams
    // page asks for chargrams; the settings and source text pages lead to a character analysis.
    census.analysis = ui.PageControl1->currentWidget() == ui.AdvOfficePageCharGrams
                          ? TMyAnalysis::chargrams
                          : TMyAnalysis::characters;

    // The run starts with the finding pass, which yields too: from here on Stop ends it, and a
    // stopped run shows what it counted, also when the stop came before any file was found.
    m_running = true;
    // Cleared before PrepareRun and not inside it, so that a Stop clicked during the finding pass
    // is still known when that pass ends.
    m_stopAsked = false;
    ResetProgressAndStopButton(false);
    // During the run panel 8 is the Stop button again.
    if (ui.AdvOfficeStatusBar1)
        ui.AdvOfficeStatusBar1->setPanelText(lx::spStop, m_stopCaption);
    const int found = PrepareRun();
    // No files and no Stop means there is nothing to show. No files after a Stop goes on below,
    // where the results are filled in as for any other run.
    if (found < 0 || (found == 0 && !m_stopAsked)) {
        converting = false;
        NothingCounted(found);
        m_running = false;
        (void)CloseIfPutOff();
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    (void)FileAndDirIterator1.ProcessAllFilesFound();
    ui.PCProgressBar1->setValue(0);
    // The character rows are filled for both kinds of analysis, the chargram rows further down
    // only when chargrams were asked for. The refresh of both models has to wait until this is
    // done.
    census.FillCharacterRows();
    QApplication::restoreOverrideCursor();

    // The button alternates: an analysis is followed by Convert, a conversion by Analyse.
    SetReplaceMode(!m_replaceMode);
    ui.LabelFileInfo->setText(census.EncodingSummaryText());
    if (census.analysis == TMyAnalysis::chargrams) {
        census.FillChargramRows();
        ui.LabelTotalCharacters->setText(census.ChargramsTotalText());
    } else {
        ui.LabelTotalCharacters->setText(census.CharactersTotalText());
    }
    // Only a run on a single file passes its full path to the results label; a run on a folder
    // passes an empty string. The local variable hides lx::named within this function.
    const QFileInfo named(ui.ElFolderNameEdit1->text().trimmed());
    ui.LabelResults->setText(
        census.ResultsLabelText(named.isFile() ? named.absoluteFilePath() : QString()));
    ui.Memo->setPlainText(census.last_text());
    m_charModel->refresh();
    m_gramModel->refresh();
    // Called after the refresh because the column widths depend on the new rows.
    ApplyGridFont();
    FormResize();
    ResetProgressAndStopButton(true);
    // SetReplaceMode has already enabled this panel, but ResetProgressAndStopButton has run since.
    // Enabling it again here makes sure the Replace button can be clicked.
    if (m_replaceMode && ui.AdvOfficeStatusBar1)
        ui.AdvOfficeStatusBar1->setStopEnabled(lx::spStop, true); // the Replace button
    m_running = false;
    // The messages below belong to a form that stays open, so they are skipped when a close that
    // was put off during the run goes ahead now. m_running has to be false by this point, as the
    // run is over.
    if (CloseIfPutOff())
        return;

    if (census.ChargramBudgetExceeded())
        lx::ErrorMessage(this, QStringLiteral("The chargram table outgrew the memory it may use: "
                                              "the run stopped there."));
    const QString unviewable = UnviewableCharacters();
    if (!unviewable.isEmpty())
        lx::InformationMessage(this, QStringLiteral("The texts hold characters that need a "
                                                    "different font than %1: %2")
                                         .arg(GridFontFamily(), unviewable));
    if (converting)
        lx::InformationMessage(this, QStringLiteral("Converted texts were saved with the "
                                                    "ending \".chars_converted.txt\"."));
}

void TFormCharProfiler::FileAndDirIterator1FoundFile(const TFileAndDirSearchRec &rec)
{
    // ZipIndex counts from 1, and 0 marks an ordinary file. ExtractEntryOf counts from 0, so a
    // ZipIndex of 3 reads entry 2.
    if (rec.ZipIndex > 0) {
        // Zip members are analysed, never converted.
        QByteArray bytes;
        QString why;
        if (!lx::zip::ExtractEntryOf(rec.ZipArchive, rec.ZipIndex - 1, bytes,
                                     FileAndDirIterator1.MaxZipMemberSize, &why)) {
            // A member that can't be read is logged with its reason, reported to the user and left
            // out of the count; the run goes on with the next one. An empty member is passed over
            // without a message, unlike an empty ordinary file.
            AddToLogFile(QStringLiteral("glyphcensus: cannot read %1: %2").arg(rec.FullName, why));
            lx::FailedToRead(this, lx::files::DisplayName(rec.FullName));
        } else if (!bytes.isEmpty() && census.AnalyseBuffer(bytes)) {
            ++census.files_processed;
        }
    } else {
        const QString fileName = rec.FullName;
        // The converted text goes to a file of its own, named by ConvertedFileName. The analysis
        // below still reads the original, so after a conversion the grids show the counts of the
        // unconverted text.
        if (converting) {
            const int codePage =
                lx::text::LCIDToCodePage(census.li.lcid, census.fallback_code_page);
            // A Stop ends the copy in hand too (no copy is left); the run then ends.
            if (!ConvertFile(fileName, ConversionCharDataList, codePage,
                             glyphcensus::kDefaultBlockBytes,
                             [this] { return !census.StopRequested(); }) &&
                !census.StopRequested())
                lx::FailedToSave(this, lx::files::DisplayName(ConvertedFileName(fileName)));
        }
        switch (census.AnalyseFile(fileName)) {
        case CharCensus::FileOutcome::Empty:
            lx::InformationMessage(
                this, QStringLiteral("%1 is empty.").arg(lx::files::DisplayName(fileName)));
            break;
        case CharCensus::FileOutcome::FailedToRead:
            lx::FailedToRead(this, lx::files::DisplayName(fileName));
            break;
        case CharCensus::FileOutcome::Analysed:
        case CharCensus::FileOutcome::Stopped:
            break;
        }
    }
    // The comparison is made in 64 bits and the result cut to the bar's maximum before it is
    // narrowed to int, so a large count can't overflow.
    ui.PCProgressBar1->setValue(
        int(std::min<std::int64_t>(census.files_processed, ui.PCProgressBar1->maximum())));
    // Gives waiting events their turn after each file, so that a click on Stop takes effect
    // between files.
    MyYieldProcess();
}

void TFormCharProfiler::ButtonStopClick()
{
    // Remembered only during a run. PrepareRun uses it to repeat the stop after the finding pass,
    // which would otherwise have wiped it out. A click while nothing is running leaves no mark for
    // the next run.
    if (m_running)
        m_stopAsked = true;
    // Both have to be told: the iterator decides whether another file is handed out, while the
    // census, through StopRequested, also ends the file being worked on.
    FileAndDirIterator1.Stop();
    census.RequestStop();
}

// Switches the two controls that change meaning together: the main button between Analyse and
// Convert, and the status panel between Stop and Replace. StatusPanelClick relies on m_replaceMode
// to tell which of the two the panel means.
void TFormCharProfiler::SetReplaceMode(bool on)
{
    m_replaceMode = on;
    auto *bar = ui.AdvOfficeStatusBar1;
    if (on) {
        ui.ButtonAnalyse->setText(lx::Res(u"_LXConvert"));
        if (bar) {
            bar->setPanelStyle(lx::spStop, lx::PanelStyle::Text);
            bar->setPanelText(lx::spStop, lx::Res(u"_LXReplace"));
            bar->setPanelWidth(lx::spStop, pixelsPerInch(this));
            bar->setStopEnabled(lx::spStop, true);
        }
    } else {
        ui.ButtonAnalyse->setText(lx::Res(u"_LXAnalyse"));
        if (bar)
            bar->setPanelText(lx::spStop, m_stopCaption);
    }
}

void TFormCharProfiler::ReplaceSelected()
{
    QTableView *grid = ui.StringGridCharacters;
    const QModelIndex current = grid->currentIndex();
    // The command works only from the replacement column (2). The other selected cells may lie in
    // any column, since only their rows are used.
    if (!current.isValid() || current.column() != 2)
        return;
    // The selected rows, each once (a selection may hold every row of a long list).
    std::vector<int> rows;
    for (const QModelIndex &i : grid->selectionModel()->selectedIndexes())
        rows.push_back(i.row());
    // The current cell may be outside the selection, for instance after a Ctrl+click has
    // deselected it, so its row is added separately. Selected cells in rows 7, 3 and 3 with the
    // current cell in row 5 become the rows 3, 5 and 7.
    rows.push_back(current.row());
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    if (rows.empty() || rows.front() < 0 || rows.front() >= census.CharDataList.Count())
        return;
    TGeneralInputDlg *dlg = InputDialog();
    dlg->setWindowTitle(lx::Res(u"_LXSearchAndReplace"));
    const QString prompt =
        rows.size() == 1 ? lx::Res(u"_LXReplace") : lx::Res(u"_LXReplaceAllSelected");
    dlg->SetCentreOn(this);
    // The dialog starts with the replacement of the topmost chosen row. If it is cancelled,
    // nothing changes. A confirmed text goes into all the chosen rows and is used when a
    // conversion list is built from them.
    if (!dlg->Execute(prompt, census.CharDataList.Row(rows.front()).replacement, kHelpConvert))
        return;
    const QString text = dlg->GetInputText();
    for (int r : rows)
        if (r < census.CharDataList.Count())
            census.CharDataList.Row(r).replacement = text;
    m_charModel->refresh();
    // The refresh has cleared the current cell. Only the replacement text has changed, not the
    // order of the rows, so the old index still points to the same character.
    grid->setCurrentIndex(current);
}

// ---- copy, help, fonts, sorting ----

QString TFormCharProfiler::GridClipboardText() const
{
    const QString crlf = QStringLiteral("\r\n");
    QString text;
    if (ui.PageControl1->currentWidget() == ui.AdvOfficePageCharGrams) {
        // The whole list is copied in its present order, whatever is selected, as tab-separated
        // lines with the headers first. On every page but the chargrams page the characters are
        // copied.
        text = CharGramsColumnHeaders.join(u'\t') + crlf;
        for (qsizetype i = 0; i < census.CharGramList.Count(); ++i)
            text += ChargramRowText(census.CharGramList.Row(int(i)),
                                    census.CharGramList.total_chargrams) +
                    crlf;
    } else {
        text = CharactersColumnHeaders.join(u'\t') + crlf;
        for (qsizetype i = 0; i < census.CharDataList.Count(); ++i) {
            const TCharDataRec &rec = census.CharDataList.Row(int(i));
            text += CharDataRowText(rec, census.CharDataList.PercentTotalOf(rec), true) + crlf;
        }
    }
    // A lone surrogate would make the clipboard text ill-formed.
    if (!text.isValidUtf16()) {
        QString clean;
        clean.reserve(text.size());
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text.at(i);
            // A full pair is copied as it is, and the inner ++i skips its second half. A single
            // half, which arises because the characters grid has a row per code unit, becomes
            // U+FFFD.
            if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
                clean += c;
                clean += text.at(++i);
            } else if (c.isSurrogate()) {
                clean += QChar(QChar::ReplacementCharacter);
            } else {
                clean += c;
            }
        }
        text = clean;
    }
    return text;
}

void TFormCharProfiler::ElPopupButtonCopyClick()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return;
    const QString text = GridClipboardText();
    clipboard->setText(text);
    // The clipboard belongs to the whole desktop and setting it can fail, so the text is read back
    // and success is reported only if it is the same. Otherwise no message appears.
    if (clipboard->text() == text)
        lx::InformationMessage(this, QStringLiteral("The clipboard has the text."));
}

void TFormCharProfiler::ButtonHelpClick()
{
    if (auto *dm = TDataModuleLantrovex::instance())
        (void)dm->HandleAHelpFileChoice(kHelpForm);
}

QString TFormCharProfiler::GridFontFamily() const
{
    QString family = ui.ElFontComboBox1->currentText().trimmed();
    // An empty box gives Tahoma, and a family that isn't installed gives the application's font.
    // The second test covers Tahoma too, so the result is usable on platforms without it.
    if (family.isEmpty())
        family = QStringLiteral("Tahoma");
    if (!QFontDatabase::hasFamily(family))
        family = QApplication::font().family();
    return family;
}

void TFormCharProfiler::FontComboBoxChange()
{
    ApplyGridFont();
}

void TFormCharProfiler::ApplyGridFont()
{
    QFont font(GridFontFamily());
    font.setPointSize(std::max(8, ui.ElSpinEditFontSize->value()));
    for (QTableView *grid : {ui.StringGridCharacters, ui.StringGridCharGrams}) {
        grid->setFont(font);
        const QFontMetrics fm(font);
        const QString sample = QString::number(grid->model()->rowCount()) + u' ';
        // Rows are a fifth taller than the font: a font height of 16 gives 19.2, rounded to 19.
        const int height = int(std::lround(fm.height() * 1.2));
        grid->verticalHeader()->setMinimumSectionSize(height);
        grid->verticalHeader()->setDefaultSectionSize(height);
        grid->setColumnWidth(
            0,
            std::max(3 * fm.horizontalAdvance(sample),
                     fm.horizontalAdvance(
                         grid->model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString()) +
                         12));
    }
    FormResize();
}

void TFormCharProfiler::resizeEvent(QResizeEvent *event)
{
    TUtilitiesBaseRepositoryForm::resizeEvent(event);
    FormResize();
}

bool TFormCharProfiler::eventFilter(QObject *watched, QEvent *event)
{
    // A grid on a page not shown gets its width only when it is shown: fit it then.
    if (event->type() == QEvent::Resize) {
        for (QTableView *grid : {ui.StringGridCharacters, ui.StringGridCharGrams})
            if (grid && watched == grid->viewport())
                FitGridColumns(grid);
    }
    // The resize event is only observed and still passed on; the grid needs it for its own layout.
    return TUtilitiesBaseRepositoryForm::eventFilter(watched, event);
}

void TFormCharProfiler::FormResize()
{
    for (QTableView *grid : {ui.StringGridCharacters, ui.StringGridCharGrams})
        if (grid)
            FitGridColumns(grid);
}

// Gives each column the width it wants, then takes back what doesn't fit in the viewport. Each
// column has a least width it keeps and a wanted width; the difference is what it can give up. If
// even the least widths add up to more than the viewport, the columns stay at those.
void TFormCharProfiler::FitGridColumns(QTableView *grid)
{
    const int ppi = pixelsPerInch(this);
    const bool characters = grid == ui.StringGridCharacters;
    const QAbstractItemModel *model = grid->model();
    const int columns = model->columnCount();
    if (columns < 2)
        return;
    QFont bold = grid->font();
    bold.setBold(true);
    const QFontMetrics fm(grid->font());
    // Column 1 is painted in bold and needs metrics of its own, since bold text is usually wider
    // than the regular text.
    const QFontMetrics fmBold(bold);
    const QFontMetrics header(grid->horizontalHeader()->font());
    const auto headerWidth = [&](int c) {
        return header.horizontalAdvance(
                   model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString()) +
               16;
    };
    // What the cells of the first rows ask for (a bounded sample, so a long list costs no
    // more than a short one).
    const int sample = std::min(model->rowCount(), 500);
    const auto cellsWidth = [&](int c) {
        const QFontMetrics &cell = (c == 1) ? fmBold : fm;
        int w = 0;
        for (int r = 0; r < sample; ++r)
            w = std::max(w, cell.horizontalAdvance(model->index(r, c).data().toString()) + 8);
        return w;
    };
    // The columns of text (characters and their names, types, chargrams, positions in a word);
    // the others hold numbers.
    const std::vector<int> textColumns =
        characters ? std::vector<int>{1, 2, 3} : std::vector<int>{1, columns - 1};
    const auto isText = [&textColumns](int c) {
        return std::find(textColumns.begin(), textColumns.end(), c) != textColumns.end();
    };
    // Each column's least width (at least half an inch, a sixth for the replacement column;
    // the header whole above the numbers) and the width its header and cells ask for.
    std::vector<int> least(static_cast<std::size_t>(columns));
    std::vector<int> wanted(least.size());
    for (int c = 0; c < columns; ++c) {
        const auto i = std::size_t(c);
        if (c == 0) {
            // Column 0 never shrinks, as the rounds below start at column 1. Its least width
            // therefore serves only as a lower bound for the wanted one.
            least[i] = std::max(fm.horizontalAdvance(QString::number(model->rowCount())) + 10,
                                headerWidth(0));
            wanted[i] = std::max(least[i], cellsWidth(0));
            continue;
        }
        // At 96 pixels per inch the replacement column keeps at least 16 pixels and the others 48.
        least[i] = (characters && c == 2) ? ppi / 6 : ppi / 2;
        if (!isText(c))
            least[i] = std::max(least[i], headerWidth(c));
        wanted[i] = std::max({least[i], headerWidth(c), cellsWidth(c)});
        // The percentage column always has room for the longest usual value, so a wide figure
        // below the sampled rows isn't cut off and the width doesn't jump from run to run.
        if ((characters && c == 4) || (!characters && c == 3))
            wanted[i] = std::max(wanted[i], fm.horizontalAdvance(QStringLiteral("100.00 %")) + 8);
    }
    // Too wide for the grid: the text columns give way first (their cells and headers end in
    // an ellipsis), then the numbers, each share by share and none below its least width, so
    // that every column stays in view and nothing scrolls sideways.
    std::vector<int> width = wanted;
    // Zero or negative when everything fits, and then neither round below changes anything. With
    // 900 pixels wanted and 760 available the excess is 140: text columns with 100 to spare give
    // all of it, and the number columns give the other 40.
    int excess = std::accumulate(width.begin(), width.end(), 0) - grid->viewport()->width();
    for (const bool text : {true, false}) {
        std::vector<int> shrinkable;
        int room = 0;
        for (int c = 1; c < columns; ++c) {
            if (isText(c) == text) {
                shrinkable.push_back(c);
                room += width[std::size_t(c)] - least[std::size_t(c)];
            }
        }
        // A room of 0 must also end the round because the shares below are divided by it.
        if (excess <= 0 || room <= 0)
            continue;
        const int cut = std::min(excess, room);
        int given = 0;
        // Each column gives in proportion to what it has to spare. With a cut of 10 and three
        // columns that can spare 5 each, the first two give 3.33 rounded to 3, and the last takes
        // the remaining 4.
        for (std::size_t k = 0; k < shrinkable.size(); ++k) {
            const auto i = std::size_t(shrinkable[k]);
            const int spare = width[i] - least[i];
            // The last column of the round takes what rounding left over.
            const int share = k + 1 == shrinkable.size()
                                  ? cut - given
                                  : int(std::llround(double(cut) * spare / room));
            // Rounding up could ask for more than is left of the cut or more than this column can
            // spare. The clamp prevents both, so no column falls below its least width and the
            // round never takes more than the cut.
            const int taken = std::clamp(share, 0, std::min(spare, cut - given));
            width[i] -= taken;
            given += taken;
        }
        excess -= given;
    }
    // The last column takes the rest of the width (the header stretches it, also when a scroll
    // bar comes or goes); its width here is the least it keeps.
    grid->horizontalHeader()->setMinimumSectionSize(std::min(ppi / 6, 24));
    for (int c = 0; c < columns; ++c)
        grid->setColumnWidth(c, width[std::size_t(c)]);
}

void TFormCharProfiler::StringGridCharactersFixedCellClick(int column)
{
    // Sorting reorders the very list the run is filling, so header clicks are ignored until the
    // run is over.
    if (m_running || column < 0 || column >= kCharColumns)
        return;
    census.CharDataList.SortForHeaderColumn(column);
    m_charModel->refresh();
}

void TFormCharProfiler::StringGridCharGramsFixedCellClick(int column)
{
    if (m_running || column < 0 || column >= kGramColumns)
        return;
    // Sorts the list itself, not a view of it, so the new order also shows up in the text copied
    // to the clipboard.
    census.CharGramList.SortForHeaderColumn(column);
    m_gramModel->refresh();
}

// Lists the counted characters that the grid's font has no glyph for, as hexadecimal codes such as
// "$20AC ". An empty result means no message, and it is also what an unusable font gives.
QString TFormCharProfiler::UnviewableCharacters() const
{
    QFont font(GridFontFamily());
    font.setPointSize(std::max(8, ui.ElSpinEditFontSize->value()));
    // A raw font answers for this one font only. An ordinary QFont may borrow glyphs from other
    // fonts, which would hide exactly the gaps looked for here.
    const QRawFont raw = QRawFont::fromFont(font);
    if (!raw.isValid())
        return {};
    QString list;
    // Codes below 256 are not checked. The count is tested before the font, so the glyph lookup is
    // made only for characters that occur in the texts.
    for (int unit = 256; unit < 65536; ++unit) {
        if (census.CharacterCount(char16_t(unit)) <= 0)
            continue;
        if (raw.supportsCharacter(QChar(char16_t(unit))))
            continue;
        list += u'$' + QStringLiteral("%1").arg(unit, 4, 16, QLatin1Char('0')).toUpper() + u' ';
        // Keeps the message short. An entry takes 6 characters, so the 17th brings the list to 102
        // and ends it.
        if (list.size() > 100) {
            list += lx::Res(u"_LXEtc");
            break;
        }
    }
    return list;
}
