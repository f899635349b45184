#include "programs/pagepeek/file_viewerU.h"

#include "framework/lantro_minimal.h"
#include "framework/multi_tool_base.h"
#include "framework/ui/tool_data_module.h"
#include "framework/ui/user_input_settings.h"
#include "platform/dialogs/dialogs.h"
#include "platform/dialogs/status_panels.h"
#include "platform/resources/resources.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/styled_forms/button_images.h"
#include "platform/styles/styles.h"
#include "platform/system/logging.h"
#include "platform/system/native_names.h"
#include "platform/system/tools.h"
#include "platform/text/codepages.h"
#include "platform/widgets/choosers.h"
#include "platform/widgets/named.h"
#include "platform/widgets/office_status_bar.h"
#include "programs/pagepeek/parameter_handling.h"
#include "programs/pagepeek/unicode_names.h"
#include "runtime/search/search_syntax.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFontComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSettings>
#include <QSpinBox>
#include <QSplitter>
#include <QStyleOptionFocusRect>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

using lx::named;

// The colour list: one item per code unit, drawn in the unit's colours.
class TColourListModel final : public QAbstractListModel
{
public:
    TColourListModel(TColourTables &tables, QObject *parent)
        : QAbstractListModel(parent), m_tables(tables)
    {
    }
    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : TColourTables::kUnits;
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid())
            return {};
        const int i = index.row();
        switch (role) {
        case Qt::DisplayRole:
            return ItemText(i);
        case Qt::ForegroundRole:
            return ColorFromWin(m_tables.character_colours[std::size_t(i)]);
        case Qt::BackgroundRole:
            return ColorFromWin(m_tables.background_colours[std::size_t(i)]);
        default:
            return {};
        }
    }
    // Item i: four hexadecimal digits, a blank and the character or its name.
    static QString ItemText(int i)
    {
        QString text = QStringLiteral("%1 ").arg(i, 4, 16, QLatin1Char('0')).toUpper();
        if (i > 32)
            text += QChar(char16_t(i));
        else if (i == 0)
            text += QChar(u'\0');
        else if (i == 9)
            text += lx::Res(u"_LXTab");
        else if (i == 10)
            text += lx::Res(u"_LXLineFeed");
        else if (i == 13)
            text += lx::Res(u"_LXCarriageReturn");
        else if (i == 11)
            text += QStringLiteral("vertical tab");
        else if (i == 12)
            text += QStringLiteral("formfeed");
        return text;
    }
    void refresh() { Q_EMIT dataChanged(index(0), index(TColourTables::kUnits - 1)); }

private:
    TColourTables &m_tables;
};

namespace {
// The columns spin edit: its arrows report themselves after stepping.
class HexColumnsSpinBox final : public QSpinBox
{
public:
    using QSpinBox::QSpinBox;
    std::function<void(int steps)> onStepped;
    void stepBy(int steps) override
    {
        QSpinBox::stepBy(steps);
        if (onStepped)
            onStepped(steps);
    }
};

// The colours of the colour boxes: Windows colour values and names.
struct NamedColour
{
    std::uint32_t value;
    const char *name;
};
constexpr NamedColour kColours[] = {
    {0x000000, "Black"},  {0x000080, "Maroon"},  {0x008000, "Green"}, {0x008080, "Olive"},
    {0x800000, "Navy"},   {0x800080, "Purple"},  {0x808000, "Teal"},  {0x808080, "Gray"},
    {0xC0C0C0, "Silver"}, {0x0000FF, "Red"},     {0x00FF00, "Lime"},  {0x00FFFF, "Yellow"},
    {0xFF0000, "Blue"},   {0xFF00FF, "Fuchsia"}, {0xFFFF00, "Aqua"},  {0xFFFFFF, "White"},
};

void fillColourBox(QComboBox *box)
{
    for (const NamedColour &c : kColours) {
        QPixmap swatch(14, 14);
        swatch.fill(ColorFromWin(c.value));
        box->addItem(QIcon(swatch), QString::fromLatin1(c.name), QVariant::fromValue(c.value));
    }
}

void setColourBox(QComboBox *box, std::uint32_t value)
{
    int i = box->findData(QVariant::fromValue(value));
    if (i < 0) {
        QPixmap swatch(14, 14);
        swatch.fill(ColorFromWin(value));
        box->addItem(QIcon(swatch), QStringLiteral("#%1").arg(value, 6, 16, QLatin1Char('0')),
                     QVariant::fromValue(value));
        i = box->count() - 1;
    }
    box->setCurrentIndex(i);
}

std::uint32_t colourBoxValue(const QComboBox *box)
{
    return box->currentData().value<std::uint32_t>();
}

void showInformation(QObject *owner, const QString &text, int helpContext = 0)
{
    lx::BoxRequest r;
    r.owner = owner;
    r.caption = QCoreApplication::applicationName();
    r.text = text;
    r.helpContext = helpContext;
    lx::ShowBox(r);
}
} // namespace

TFormUtilitiesFileViewer::TFormUtilitiesFileViewer(QWidget *parent)
    : TUtilitiesBaseRepositoryForm(parent)
{
    setObjectName(QStringLiteral("FormUtilitiesFileViewer"));
    static_cast<TUtilitiesBaseRepositoryForm::Ui &>(ui) = TUtilitiesBaseRepositoryForm::ui;
    HelpContext = kHelpContext;
    SetHelpContext(kHelpContext);
    setupUi();
}

TFormUtilitiesFileViewer::~TFormUtilitiesFileViewer()
{
    m_destroying = true;
    shutdown();
}

void TFormUtilitiesFileViewer::setupUi()
{
    setWindowTitle(Tool_Name(lxtool::pagepeek));
    auto *central = named<QWidget>(this, QStringLiteral("PanelClient"));
    setCentralWidget(central);
    auto *outer = new QVBoxLayout(central);
    ui.PageControl1 = named<QTabWidget>(central, QStringLiteral("PageControl1"));
    outer->addWidget(ui.PageControl1);

    // Main page: the controls on top, the dump and the text below.
    ui.AdvOfficePageMain = named<QWidget>(ui.PageControl1, QStringLiteral("AdvOfficePageMain"));
    auto *main = new QVBoxLayout(ui.AdvOfficePageMain);
    ui.PanelTop = named<QWidget>(ui.AdvOfficePageMain, QStringLiteral("PanelTop"));
    auto *top = new QGridLayout(ui.PanelTop);
    top->setContentsMargins(0, 0, 0, 0);
    ui.AdvFileNameEdit1 =
        named<lx::TFileOrFolderEdit>(ui.PanelTop, QStringLiteral("AdvFileNameEdit1"));
    ui.AdvFileNameEdit1->setKind(lx::TFileOrFolderEdit::Kind::OpenFile);
    ui.AdvFileNameEdit1->setFilter(QStringLiteral("Text files (*.txt)|*.txt|All files (*.*)|*.*|"));
    ui.AdvFileNameEdit1->setDefaultExt(QStringLiteral(".txt"));
    // A file dropped on the name box goes to the form, which loads it.
    ui.AdvFileNameEdit1->lineEdit()->setAcceptDrops(false);
    ui.ButtonLoad = named<QPushButton>(ui.PanelTop, QStringLiteral("ButtonLoad"), tr("Load"));
    ui.ButtonStop = named<QPushButton>(ui.PanelTop, QStringLiteral("ButtonStop"), tr("Stop"));
    ui.ButtonStop->setEnabled(false);
    ui.ElEdit1 = named<QLineEdit>(ui.PanelTop, QStringLiteral("ElEdit1"));
    ui.ElEdit1->setToolTip(tr("Text to find; empty: look for control characters and holes"));
    ui.ElPopupButtonSearch =
        named<QPushButton>(ui.PanelTop, QStringLiteral("ElPopupButtonSearch"), tr("Search"));
    lx::SetButtonImage(ui.ButtonStop, lx::kImageStop);
    lx::SetButtonImage(ui.ElPopupButtonSearch, lx::kImageFind);
    ui.ElRadioGroup1 =
        named<QGroupBox>(ui.PanelTop, QStringLiteral("ElRadioGroup1"), tr("characters"));
    auto *radios = new QHBoxLayout(ui.ElRadioGroup1);
    ui.RadioButtonBytes =
        named<QRadioButton>(ui.ElRadioGroup1, QStringLiteral("RadioButtonBytes"), tr("1 byte"));
    ui.RadioButtonWords =
        named<QRadioButton>(ui.ElRadioGroup1, QStringLiteral("RadioButtonWords"), tr("2 bytes"));
    ui.RadioButtonBytes->setChecked(true);
    radios->addWidget(ui.RadioButtonBytes);
    radios->addWidget(ui.RadioButtonWords);
    ui.AdvGlowButtonSynch =
        named<QPushButton>(ui.PanelTop, QStringLiteral("AdvGlowButtonSynch"), tr("Synch"));
    ui.ElCheckBoxRightToLeft = named<QCheckBox>(
        ui.PanelTop, QStringLiteral("ElCheckBoxRightToLeft"), tr("display right-to-left"));
    ui.AdvOfficeCheckBoxShowTextToo = named<QCheckBox>(
        ui.PanelTop, QStringLiteral("AdvOfficeCheckBoxShowTextToo"), tr("display text"));
    ui.AdvOfficeCheckBoxShowTextToo->setChecked(true);
    top->addWidget(ui.AdvFileNameEdit1, 0, 0, 1, 4);
    top->addWidget(ui.ButtonLoad, 0, 4);
    top->addWidget(ui.ButtonStop, 0, 5);
    top->addWidget(ui.ElEdit1, 1, 0, 1, 2);
    top->addWidget(ui.ElPopupButtonSearch, 1, 2);
    top->addWidget(ui.AdvGlowButtonSynch, 1, 3);
    top->addWidget(ui.ElRadioGroup1, 0, 6, 2, 1);
    top->addWidget(ui.ElCheckBoxRightToLeft, 1, 4, 1, 2);
    top->addWidget(ui.AdvOfficeCheckBoxShowTextToo, 2, 4, 1, 2);
    top->setColumnStretch(0, 1);
    main->addWidget(ui.PanelTop);

    ui.PanelSplitter = named<QSplitter>(ui.AdvOfficePageMain, QStringLiteral("PanelSplitter"));
    ui.PanelLeft = named<QWidget>(ui.PanelSplitter, QStringLiteral("PanelLeft"));
    auto *left = new QVBoxLayout(ui.PanelLeft);
    left->setContentsMargins(0, 0, 0, 0);
    ui.ListBoxLeft = named<TDumpListView>(ui.PanelLeft, QStringLiteral("ListBoxLeft"));
    left->addWidget(ui.ListBoxLeft);
    ui.TextStringGridVirtual1 =
        named<TTextGridView>(ui.PanelSplitter, QStringLiteral("TextStringGridVirtual1"));
    ui.PanelSplitter->addWidget(ui.PanelLeft);
    ui.PanelSplitter->addWidget(ui.TextStringGridVirtual1);
    main->addWidget(ui.PanelSplitter, 1);
    ui.PageControl1->addTab(ui.AdvOfficePageMain, tr("Main"));

    setupSettingsPage();

    ui.ListBoxLeft->OnDrawItem = [this](QPainter &p, std::int64_t row, const QRect &rect,
                                        bool selected, bool focused) {
        ListBoxLeftDrawItem(p, row, rect, selected, focused);
    };
    connect(ui.ButtonLoad, &QPushButton::clicked, this, [this] { ButtonLoadClick(); });
    connect(ui.ButtonStop, &QPushButton::clicked, this, [this] { ButtonStopClick(); });
    connect(ui.ElPopupButtonSearch, &QPushButton::clicked, this,
            [this] { ElPopupButtonSearchClick(); });
    connect(ui.ElEdit1, &QLineEdit::returnPressed, this, [this] { ElPopupButtonSearchClick(); });
    connect(ui.AdvGlowButtonSynch, &QPushButton::clicked, this,
            [this] { AdvGlowButtonSynchClick(); });
    connect(ui.RadioButtonBytes, &QRadioButton::clicked, this,
            [this] { RadioButtonDelicacyClick(); });
    connect(ui.RadioButtonWords, &QRadioButton::clicked, this,
            [this] { RadioButtonDelicacyClick(); });
    connect(ui.ElCheckBoxRightToLeft, &QCheckBox::clicked, this,
            [this] { ElCheckBoxRightToLeftClick(); });
    connect(ui.AdvOfficeCheckBoxShowTextToo, &QCheckBox::clicked, this,
            [this] { AdvOfficeCheckBoxShowTextTooClick(); });
    connect(ui.ListBoxLeft, &TRowScrollView::clicked, this, [this] { ListBoxLeftClick(); });
    connect(ui.ListBoxLeft, &TRowScrollView::keyReleased, this,
            [this](int key) { ListBoxLeftKeyUp(key); });
    connect(ui.TextStringGridVirtual1, &TRowScrollView::clicked, this,
            [this] { TextStringGridVirtual1Click(); });
    // A confirmed file dialog loads its file.
    connect(ui.AdvFileNameEdit1, &lx::TFileOrFolderEdit::chosen, this,
            [this] { AdvFileNameEdit1DialogExit(); });
    resize(1400, 700);
}

void TFormUtilitiesFileViewer::setupSettingsPage()
{
    ui.AdvOfficePageSettings =
        named<QWidget>(ui.PageControl1, QStringLiteral("AdvOfficePageSettings"));
    QWidget *page = ui.AdvOfficePageSettings;
    auto *grid = new QGridLayout(page);
    ui.ListBoxCharacterColours = named<QListView>(page, QStringLiteral("ListBoxCharacterColours"));
    m_colourModel = new TColourListModel(colours, this);
    ui.ListBoxCharacterColours->setModel(m_colourModel);
    ui.ListBoxCharacterColours->setUniformItemSizes(true);
    ui.ListBoxCharacterColours->setSelectionMode(QAbstractItemView::SingleSelection);
    ui.LMDColorListBoxFore = named<QComboBox>(page, QStringLiteral("LMDColorListBoxFore"));
    ui.LMDColorListBoxBack = named<QComboBox>(page, QStringLiteral("LMDColorListBoxBack"));
    fillColourBox(ui.LMDColorListBoxFore);
    fillColourBox(ui.LMDColorListBoxBack);
    ui.ButtonFromHereDown =
        named<QPushButton>(page, QStringLiteral("ButtonFromHereDown"), tr("Colour from here down"));
    ui.LabelSelectedCharacter = named<QLabel>(page, QStringLiteral("LabelSelectedCharacter"));
    ui.LabelSelectedCharacter->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *columns = new HexColumnsSpinBox(page);
    columns->setObjectName(QStringLiteral("ElSpinEditHexColumns"));
    columns->setRange(2, 16);
    columns->setValue(16);
    columns->onStepped = [this](int steps) {
        if (steps > 0)
            ElSpinEditHexColumnsUpClick();
        else
            ElSpinEditHexColumnsDownClick();
    };
    ui.ElSpinEditHexColumns = columns;
    ui.ElCheckBoxMarginHex = named<QCheckBox>(page, QStringLiteral("ElCheckBoxMarginHex"),
                                              tr("show file-byte numbers in hex"));
    ui.LMDFontComboBox1 = named<QFontComboBox>(page, QStringLiteral("LMDFontComboBox1"));
    ui.LMDFontSizeComboBox1 = named<QComboBox>(page, QStringLiteral("LMDFontSizeComboBox1"));
    ui.LMDFontSizeComboBox1->setEditable(true);
    for (int size : {6, 7, 8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72})
        ui.LMDFontSizeComboBox1->addItem(QString::number(size));
    ui.LMDFontSizeComboBox1->setCurrentText(QStringLiteral("10"));
    ui.ElCheckBoxDummy = named<QCheckBox>(page, QStringLiteral("ElCheckBoxDummy"));
    ui.ElSpinEditDummyLeftPane = named<QSpinBox>(page, QStringLiteral("ElSpinEditDummyLeftPane"));
    ui.ElSpinEditDummyLeftPane->setRange(50, 10000);
    ui.ElSpinEditDummyLeftPane->setValue(300);
    ui.ElSpinEditDummyTotalWidth =
        named<QSpinBox>(page, QStringLiteral("ElSpinEditDummyTotalWidth"));
    ui.ElSpinEditDummyTotalWidth->setRange(50, 10000);
    ui.ElSpinEditDummyTotalWidth->setValue(200);
    // Until the ini file says otherwise: the form's width, and half of it for the dump.
    ui.ElSpinEditDummyTotalWidth->setValue(1400);
    ui.ElSpinEditDummyLeftPane->setValue(700);
    for (QWidget *hidden : {static_cast<QWidget *>(ui.ElCheckBoxDummy),
                            static_cast<QWidget *>(ui.ElSpinEditDummyLeftPane),
                            static_cast<QWidget *>(ui.ElSpinEditDummyTotalWidth)})
        hidden->hide();

    auto *colourBoxes = new QGridLayout;
    colourBoxes->addWidget(new QLabel(tr("foreground"), page), 0, 0);
    colourBoxes->addWidget(ui.LMDColorListBoxFore, 0, 1);
    colourBoxes->addWidget(new QLabel(tr("background"), page), 1, 0);
    colourBoxes->addWidget(ui.LMDColorListBoxBack, 1, 1);
    colourBoxes->addWidget(ui.ButtonFromHereDown, 2, 0, 1, 2);
    colourBoxes->addWidget(ui.LabelSelectedCharacter, 3, 0, 1, 2);
    colourBoxes->setRowStretch(4, 1);
    auto *view = new QGridLayout;
    view->addWidget(new QLabel(tr("2-digit columns"), page), 0, 0);
    view->addWidget(ui.ElSpinEditHexColumns, 0, 1);
    view->addWidget(ui.ElCheckBoxMarginHex, 1, 0, 1, 2);
    view->addWidget(new QLabel(tr("font"), page), 2, 0);
    view->addWidget(ui.LMDFontComboBox1, 2, 1);
    view->addWidget(new QLabel(tr("size"), page), 3, 0);
    view->addWidget(ui.LMDFontSizeComboBox1, 3, 1);
    view->setRowStretch(4, 1);
    grid->addWidget(ui.ListBoxCharacterColours, 0, 0);
    grid->addLayout(colourBoxes, 0, 1);
    grid->addLayout(view, 0, 2);
    grid->setColumnStretch(0, 1);
    ui.PageControl1->addTab(page, tr("Settings"));

    connect(ui.ListBoxCharacterColours->selectionModel(), &QItemSelectionModel::currentChanged,
            this, [this] { ListboxCharacterColoursClick(); });
    connect(ui.LMDColorListBoxFore, &QComboBox::activated, this, [this] { ColorGrid1Click(); });
    connect(ui.LMDColorListBoxBack, &QComboBox::activated, this, [this] { ColorGrid1Click(); });
    connect(ui.ButtonFromHereDown, &QPushButton::clicked, this,
            [this] { ButtonFromHereDownClick(); });
    connect(ui.ElSpinEditHexColumns, &QSpinBox::valueChanged, this,
            [this] { ElSpinEditColumnsChange(); });
    connect(ui.ElCheckBoxMarginHex, &QCheckBox::clicked, this, [this] { RefreshViews(); });
    connect(ui.LMDFontComboBox1, &QFontComboBox::currentFontChanged, this,
            [this] { LMDFontComboBox1SelectionChange(); });
    connect(ui.LMDFontSizeComboBox1, &QComboBox::currentTextChanged, this,
            [this] { LMDFontComboBox1SelectionChange(); });
}

// ---- create, show, activate, destroy ----

void TFormUtilitiesFileViewer::DoCreateStuff()
{
    TUtilitiesBaseRepositoryForm::DoCreateStuff();
    setAcceptDrops(true);
    colours_altered = false;
    StartATool(lxtool::controller, QString(), false, false);
    PostToShellWindow(lxmsg::MainFormCreated);
    SetUpToolFromSettings();
    ApplyUserInputSettingsToForm(this);
    list_clicked = TListClicked::none;
    loading = false;
    delicacy = TDelicacy::as_bytes;
    ui.LabelSelectedCharacter->clear();
    ui.AdvFileNameEdit1->setText(QString());
    ui.ElEdit1->clear();
    colours.SetDefaults(WinFromColor(lx::StyleColoursOf(Global_TMSStyle).text));
    (void)colours.ReadColourTables(ColourFileName());
    m_colourModel->refresh();
    if (ui.ElCheckBoxDummy->isChecked())
        ui.RadioButtonWords->setChecked(true);
    else
        ui.RadioButtonBytes->setChecked(true);
    RadioButtonDelicacyClick();
    buffer_size = 1;
    text_size = 0;
    ui.PageControl1->setCurrentIndex(0);
    QString fileName;
    if (!ProgramParameters().value(0).isEmpty())
        fileName = ParseCommandLine().formatted_params;
    ui.AdvFileNameEdit1->setText(fileName);
    // Once the program runs: the parsed file name is loaded when it exists.
    QTimer::singleShot(0, this, [this, fileName] {
        SetStatusProgressBar2(0);
        if (fileName.isEmpty())
            return;
        ui.AdvFileNameEdit1->setText(fileName);
        if (lx::files::FileExists(fileName))
            ButtonLoadClick();
    });
}

void TFormUtilitiesFileViewer::DoShowStuff()
{
    TUtilitiesBaseRepositoryForm::DoShowStuff();
    if (ui.LMDFontComboBox1->currentText().isEmpty())
        ui.LMDFontComboBox1->setCurrentFont(QFont(QStringLiteral("Arial")));
    if (ui.LMDFontSizeComboBox1->currentText().toInt() <= 6)
        ui.LMDFontSizeComboBox1->setCurrentText(QStringLiteral("10"));
    ApplyFonts();
    const int total = ui.ElSpinEditDummyTotalWidth->value();
    const int leftPane = ui.ElSpinEditDummyLeftPane->value();
    if (total > leftPane)
        resize(std::max(width(), total), height());
    FitToScreen();
    // A window narrowed to its screen keeps the panes' shares.
    const int left =
        width() < total ? static_cast<int>(std::int64_t(leftPane) * width() / total) : leftPane;
    ui.PanelSplitter->setSizes({left, std::max(50, width() - left)});
}

void TFormUtilitiesFileViewer::FitToScreen()
{
    const QScreen *shown = screen();
    if (!shown)
        return;
    const QRect area = shown->availableGeometry();
    // The frame is known once the window has been shown; before, it counts as none.
    const int frameWidth = frameGeometry().width() - width();
    const int frameHeight = frameGeometry().height() - height();
    const QSize fitted(std::min(width(), area.width() - frameWidth),
                       std::min(height(), area.height() - frameHeight));
    if (fitted != size())
        resize(fitted);
    const QRect frame = frameGeometry();
    const QPoint at(std::clamp(frame.left(), area.left(),
                               std::max(area.left(), area.right() + 1 - frame.width())),
                    std::clamp(frame.top(), area.top(),
                               std::max(area.top(), area.bottom() + 1 - frame.height())));
    if (at != frame.topLeft())
        move(at);
}

void TFormUtilitiesFileViewer::DoActivateStuff()
{
    TUtilitiesBaseRepositoryForm::DoActivateStuff();
    StyleTextGridColours();
}

void TFormUtilitiesFileViewer::StyleTextGridColours()
{
    // The grid's fixed parts take the top panel's colour; its text the style's view colours.
    const lx::StyleColours style = lx::StyleColoursOf(Global_TMSStyle);
    QPalette pal = ui.TextStringGridVirtual1->palette();
    pal.setColor(QPalette::Button, ui.PanelTop->palette().color(QPalette::Window));
    pal.setColor(QPalette::Text, style.text);
    pal.setColor(QPalette::Base, style.background);
    pal.setColor(QPalette::Highlight, style.highlight);
    ui.TextStringGridVirtual1->setPalette(pal);
}

void TFormUtilitiesFileViewer::LinkStatusBarToForm()
{
    TUtilitiesBaseRepositoryForm::LinkStatusBarToForm();
    ui.AdvOfficePageMain->setProperty("helpContext", kHelpContext);
    ui.AdvOfficePageSettings->setProperty("helpContext", kHelpContext);
}

void TFormUtilitiesFileViewer::StatusPanelClick(int panel)
{
    TUtilitiesBaseRepositoryForm::StatusPanelClick(panel);
    if (panel == lx::spStop)
        ButtonStopClick();
    else if (panel == lx::spHelp)
        if (auto *dm = TDataModuleLantrovex::instance())
            (void)dm->HandleAHelpFileChoice(
                ui.PageControl1->currentWidget()->property("helpContext").toInt());
}

void TFormUtilitiesFileViewer::MessageFromCallingProgram(std::uint32_t wParam, std::uint32_t lParam)
{
    // Code 233 (settings changed) reaches the base's hook, which does nothing further here.
    TUtilitiesBaseRepositoryForm::MessageFromCallingProgram(wParam, lParam);
}

void TFormUtilitiesFileViewer::DoDestroyStuff()
{
    m_destroying = true;
    escaping = true;
    ui.ElCheckBoxDummy->setChecked(delicacy == TDelicacy::as_words);
    ui.ElSpinEditDummyLeftPane->setValue(ui.PanelLeft->width());
    ui.ElSpinEditDummyTotalWidth->setValue(width());
    if (colours_altered) {
        QString why;
        if (!colours.SaveColourTables(ColourFileName(), &why)) {
            // The program still closes; the user learns that the colours were not kept.
            AddToLogFile(QStringLiteral("pagepeek: the colours could not be saved to %1: %2")
                             .arg(ColourFileName(), why));
            lx::FailedToSave(this, ColourFileName());
        }
    }
    file.close();
    // The base's shut-down posts 4600 again and writes the closing line (once).
    PostToShellWindow(lxmsg::MainFormDestroyed);
}

void TFormUtilitiesFileViewer::readFormSettings(QSettings &ini)
{
    TUtilitiesBaseRepositoryForm::readFormSettings(ini);
    ui.ElCheckBoxDummy->setChecked(ini.value(QStringLiteral("ElCheckBoxDummy"), false).toBool());
    ui.ElSpinEditDummyLeftPane->setValue(
        ini.value(QStringLiteral("ElSpinEditDummyLeftPane"), ui.ElSpinEditDummyLeftPane->value())
            .toInt());
    ui.ElSpinEditDummyTotalWidth->setValue(ini.value(QStringLiteral("ElSpinEditDummyTotalWidth"),
                                                     ui.ElSpinEditDummyTotalWidth->value())
                                               .toInt());
    ui.ElSpinEditHexColumns->setValue(
        ini.value(QStringLiteral("ElSpinEditHexColumns"), 16).toInt());
    ui.ElCheckBoxMarginHex->setChecked(
        ini.value(QStringLiteral("ElCheckBoxMarginHex"), false).toBool());
    ui.AdvOfficeCheckBoxShowTextToo->setChecked(
        ini.value(QStringLiteral("AdvOfficeCheckBoxShowTextToo"), true).toBool());
    ui.ElCheckBoxRightToLeft->setChecked(
        ini.value(QStringLiteral("ElCheckBoxRightToLeft"), false).toBool());
    const QString font = ini.value(QStringLiteral("LMDFontComboBox1")).toString();
    ui.LMDFontComboBox1->setCurrentFont(QFont(font.isEmpty() ? QStringLiteral("Arial") : font));
    ui.LMDFontSizeComboBox1->setCurrentText(
        ini.value(QStringLiteral("LMDFontSizeComboBox1"), QStringLiteral("10")).toString());
}

void TFormUtilitiesFileViewer::writeFormSettings(QSettings &ini)
{
    TUtilitiesBaseRepositoryForm::writeFormSettings(ini);
    ini.setValue(QStringLiteral("ElCheckBoxDummy"), ui.ElCheckBoxDummy->isChecked());
    ini.setValue(QStringLiteral("ElSpinEditDummyLeftPane"), ui.ElSpinEditDummyLeftPane->value());
    ini.setValue(QStringLiteral("ElSpinEditDummyTotalWidth"),
                 ui.ElSpinEditDummyTotalWidth->value());
    ini.setValue(QStringLiteral("ElSpinEditHexColumns"), ui.ElSpinEditHexColumns->value());
    ini.setValue(QStringLiteral("ElCheckBoxMarginHex"), ui.ElCheckBoxMarginHex->isChecked());
    ini.setValue(QStringLiteral("AdvOfficeCheckBoxShowTextToo"),
                 ui.AdvOfficeCheckBoxShowTextToo->isChecked());
    ini.setValue(QStringLiteral("ElCheckBoxRightToLeft"), ui.ElCheckBoxRightToLeft->isChecked());
    ini.setValue(QStringLiteral("LMDFontComboBox1"), ui.LMDFontComboBox1->currentFont().family());
    ini.setValue(QStringLiteral("LMDFontSizeComboBox1"), ui.LMDFontSizeComboBox1->currentText());
}

QString TFormUtilitiesFileViewer::ColourFileName() const
{
    QString name = TheIniName();
    if (name.endsWith(QLatin1String(".ini")))
        name.chop(4);
    return name + QStringLiteral(".colours");
}

// ---- fonts ----

QFont TFormUtilitiesFileViewer::UserFont() const
{
    QString family = ui.LMDFontComboBox1->currentFont().family();
    if (family.isEmpty())
        family = QStringLiteral("Arial");
    QFont font(family);
    font.setPointSize(std::max(8, ui.LMDFontSizeComboBox1->currentText().toInt()));
    return font;
}

void TFormUtilitiesFileViewer::LMDFontComboBox1SelectionChange()
{
    ApplyFonts();
}

void TFormUtilitiesFileViewer::ApplyFonts()
{
    const QFont font = UserFont();
    const int height = QFontMetrics(font).boundingRect(QStringLiteral("Yy")).height() + 2;
    const int mono = QFontMetrics(QFont(QStringLiteral("Courier New"), 10)).height() + 2;
    ui.ListBoxCharacterColours->setFont(font);
    ui.ListBoxLeft->setFont(font);
    ui.ListBoxLeft->setRowHeight(std::max(height, mono));
    ui.TextStringGridVirtual1->setFont(font);
    ui.TextStringGridVirtual1->setRowHeight(height);
    m_monoFont = QFont(QStringLiteral("Courier New"), 10);
    m_monoX = QFontMetrics(m_monoFont).horizontalAdvance(u'X');
    m_userFont = font;
    m_userM = QFontMetrics(font).horizontalAdvance(u'M');
    std::fill(m_noWidth.begin(), m_noWidth.end(), std::int8_t(-1));
    SetDumpContentWidth();
    QCoreApplication::processEvents();
}

// ---- loading ----

void TFormUtilitiesFileViewer::ButtonLoadClick()
{
    if (m_destroying || m_busy)
        return;
    escaping = false;
    ui.TextStringGridVirtual1->clear();
    {
        TTextsett_rec32 settings{};
        GetTextSettings(&settings);
        m_languageCodePage = settings.lang.code_page;
    }
    ui.TextStringGridVirtual1->setLayoutDirection(
        ui.ElCheckBoxRightToLeft->isChecked() ? Qt::RightToLeft : Qt::LeftToRight);
    ui.ListBoxLeft->setRowCount(0);
    ApplyFonts();
    hex_columns = ui.ElSpinEditHexColumns->value();
    const QString name = ui.AdvFileNameEdit1->text();
    std::error_code ec;
    if (name.isEmpty() || !std::filesystem::exists(lx::files::PathFromName(name), ec)) {
        lx::FailedToFind(this, name);
        return;
    }
    SetStatusPanelText(lx::FormatRes(u"_LXLoadingX", {lx::files::DisplayName(name)}));
    loading = true;
    file.close();
    loaded_name.clear();
    buffer_size = 1;
    text_size = 0;
    last_found_pos = 0;
    switch (file.open(name)) {
    case ViewedFile::OpenResult::Opened:
        break;
    case ViewedFile::OpenResult::Missing:
        lx::FailedToFind(this, name);
        break;
    case ViewedFile::OpenResult::NotRegular:
        lx::FailedToRead(this, name);
        break;
    case ViewedFile::OpenResult::Unreadable:
        lx::ErrorMessage(this, lx::FormatRes(u"_LXFailedToReadX", {lx::files::DisplayName(name)}) +
                                   QStringLiteral(": ") +
                                   QString::fromLocal8Bit(std::strerror(file.lastError())));
        break;
    }
    if (file.isOpen()) {
        loaded_name = name;
        text_size = file.size();
        if (text_size == 0) {
            showInformation(this, QStringLiteral("%1 is empty.").arg(lx::files::DisplayName(name)));
        } else {
            buffer_size = text_size + hex_columns;
            const TextEncoding encoding = JudgeTextEncoding(file, textCodePage());
            encodingsize = encoding.bomLength;
            const bool utf16 = encoding.kind == lx::text::StreamDecoder::Kind::Utf16LE ||
                               encoding.kind == lx::text::StreamDecoder::Kind::Utf16BE;
            delicacy = utf16 ? TDelicacy::as_words : TDelicacy::as_bytes;
            encodingsize = 0;
            if (delicacy == TDelicacy::as_words && ui.RadioButtonBytes->isChecked() &&
                lx::OKToDoX(this,
                            QStringLiteral("%1 is a Unicode file. Show it in Unicode (2 bytes a "
                                           "character)?")
                                .arg(lx::files::DisplayName(name)),
                            kHelpContext))
                ui.RadioButtonWords->setChecked(true);
            if (ui.AdvOfficeCheckBoxShowTextToo->isChecked())
                ui.TextStringGridVirtual1->setSource(&file, text_size, encoding);
        }
    }
    SetDumpRows();
    SetStatusPanelText(lx::Format(QStringLiteral("%s (%s)"),
                                  {lx::files::DisplayName(name),
                                   lx::Format(QStringLiteral("%.0n bytes"), {double(text_size)})}));
    SetStatusProgressBar2(0);
    loading = false;
    ui.ListBoxLeft->setTopRow(0);
    ui.ListBoxLeft->setCurrentRow(-1);
    RefreshViews();
}

void TFormUtilitiesFileViewer::SetDumpRows()
{
    ui.ListBoxLeft->setRowCount(file.isOpen() && text_size > 0 ? buffer_size / hex_columns + 1 : 0);
}

void TFormUtilitiesFileViewer::RefreshViews()
{
    SetDumpContentWidth();
    ui.ListBoxLeft->refresh();
    ui.TextStringGridVirtual1->refresh();
}

void TFormUtilitiesFileViewer::AdvFileNameEdit1DialogExit()
{
    ButtonLoadClick();
}

void TFormUtilitiesFileViewer::dragEnterEvent(QDragEnterEvent *event)
{
    event->acceptProposedAction();
}

void TFormUtilitiesFileViewer::dragMoveEvent(QDragMoveEvent *event)
{
    event->acceptProposedAction();
}

void TFormUtilitiesFileViewer::dropEvent(QDropEvent *event)
{
    if (event->mimeData() && DropFiles(event->mimeData()->urls()))
        event->acceptProposedAction();
}

bool TFormUtilitiesFileViewer::DropFiles(const QList<QUrl> &urls)
{
    // The first file of a drop, with its whole local path; other kinds of address are refused.
    if (urls.isEmpty() || !urls.first().isLocalFile())
        return false;
    ui.AdvFileNameEdit1->setText(
        lx::files::NameFromNative(QFile::encodeName(urls.first().toLocalFile())));
    ButtonLoadClick();
    return true;
}

// ---- drawing ----

void TFormUtilitiesFileViewer::ListBoxLeftDrawItem(QPainter &p, std::int64_t row, const QRect &rect,
                                                   bool selected, bool focused)
{
    if (loading)
        return;
    const QPalette &pal = ui.ListBoxLeft->palette();
    const QColor back = selected ? pal.color(QPalette::Highlight) : pal.color(QPalette::Base);
    const QColor text = selected ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::Text);
    p.fillRect(rect, back);
    if (focused) {
        QStyleOptionFocusRect o;
        o.initFrom(ui.ListBoxLeft);
        o.rect = rect;
        ui.ListBoxLeft->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &o, &p, ui.ListBoxLeft);
    }
    if (hex_columns <= 0 || row > text_size / hex_columns)
        return;
    p.setFont(m_monoFont);
    const int wX = m_monoX;
    const std::int64_t start = row * hex_columns;

    // The offset, right-aligned in ten places (more when it needs them).
    char16_t digits16[32];
    const int offsetLength = FormatRowOffset(start, ui.ElCheckBoxMarginHex->isChecked(), digits16);
    const DumpRowLayout layout = RowLayout(offsetLength);
    p.setPen(text);
    p.drawText(QRect(rect.left(), rect.top(), layout.offsetWidth, rect.height()),
               int(Qt::AlignRight | Qt::AlignVCenter), QString::fromUtf16(digits16, offsetLength));

    // The units in hexadecimal, each in its own colours.
    // The spin edit keeps hex_columns within 2 to 16.
    std::uint8_t bytes[18];
    file.read(start, bytes, hex_columns + 1);
    const int step = UnitBytes(delicacy);
    const int digits = layout.digits;
    int x = rect.left() + layout.hexStart;
    static constexpr char16_t kHex[] = u"0123456789ABCDEF";
    for (int i = 0; i < hex_columns; i += step) {
        const QRect cell(x, rect.top(), wX * digits, rect.height());
        if (start + i < text_size) {
            const std::uint16_t unit = UnitAt(bytes, i, delicacy);
            char16_t cellText[4];
            for (int k = 0; k < digits; ++k)
                cellText[k] = kHex[(unit >> (4 * (digits - 1 - k))) & 0xF];
            p.fillRect(cell, ColorFromWin(colours.background_colours[unit]));
            p.setPen(ColorFromWin(colours.character_colours[unit]));
            p.drawText(cell, int(Qt::AlignLeft | Qt::AlignVCenter),
                       QString::fromUtf16(cellText, digits));
        }
        x += wX * (digits + 1);
    }

    // The characters, on the light scroll-background colour, one "M" apart.
    p.setFont(m_userFont);
    const int wM = m_userM;
    const int count = int(std::min<std::int64_t>(hex_columns, text_size - start));
    x = rect.left() + layout.textStart;
    const QRect textArea(x, rect.top(), layout.textWidth, rect.height());
    p.fillRect(textArea, pal.color(QPalette::AlternateBase));
    p.setPen(pal.color(QPalette::Text));
    x += 2;
    for (int i = 0; i < count; i += step) {
        const char16_t c = DisplayedUnit(UnitAt(bytes, i, delicacy));
        if (c != u' ')
            p.drawText(QRect(x, rect.top(), wM, rect.height()),
                       int(Qt::AlignLeft | Qt::AlignVCenter), QString(QChar(ShownUnit(c))));
        x += wM;
    }
}

TFormUtilitiesFileViewer::DumpRowLayout TFormUtilitiesFileViewer::RowLayout(int offsetLength) const
{
    DumpRowLayout layout{};
    const int wX = m_monoX;
    const int step = UnitBytes(delicacy);
    layout.offsetWidth = wX * std::max(10, offsetLength);
    layout.hexStart = std::max(20 * wX, layout.offsetWidth + 2 * wX);
    layout.units = (hex_columns + step - 1) / step;
    layout.digits = 2 * step;
    layout.textStart = layout.hexStart + layout.units * wX * (layout.digits + 1);
    layout.textWidth = m_userM * layout.units + 4;
    return layout;
}

void TFormUtilitiesFileViewer::SetDumpContentWidth()
{
    const std::int64_t rows = ui.ListBoxLeft->rowCount();
    if (rows == 0 || hex_columns <= 0) {
        ui.ListBoxLeft->setContentWidth(0);
        return;
    }
    // The offset's text only grows down the rows: the last row's is the widest.
    char16_t digits[32];
    const int offsetLength =
        FormatRowOffset((rows - 1) * hex_columns, ui.ElCheckBoxMarginHex->isChecked(), digits);
    ui.ListBoxLeft->setContentWidth(RowLayout(offsetLength).width());
}

char16_t TFormUtilitiesFileViewer::ShownUnit(char16_t c)
{
    // A character the user's font draws with no width shows as U+007F; judged once per unit.
    std::int8_t &known = m_noWidth[c];
    if (known < 0)
        known = QFontMetrics(m_userFont).horizontalAdvance(QChar(c)) == 0 ? 1 : 0;
    return known ? u'\x7F' : c;
}

// ---- columns, mode, views ----

void TFormUtilitiesFileViewer::ElSpinEditColumnsChange()
{
    hex_columns = ui.ElSpinEditHexColumns->value();
    SetDumpRows();
    RefreshViews();
}

void TFormUtilitiesFileViewer::ElSpinEditHexColumnsUpClick()
{
    const int v = ui.ElSpinEditHexColumns->value();
    if (v % 2 != 0 && v < ui.ElSpinEditHexColumns->maximum())
        ui.ElSpinEditHexColumns->setValue(v + 1);
}

void TFormUtilitiesFileViewer::ElSpinEditHexColumnsDownClick()
{
    const int v = ui.ElSpinEditHexColumns->value();
    if (v % 2 != 0 && v > ui.ElSpinEditHexColumns->minimum())
        ui.ElSpinEditHexColumns->setValue(v - 1);
}

void TFormUtilitiesFileViewer::RadioButtonDelicacyClick()
{
    const TDelicacy chosen =
        ui.RadioButtonWords->isChecked() ? TDelicacy::as_words : TDelicacy::as_bytes;
    if (chosen == delicacy)
        return;
    delicacy = chosen;
    RefreshViews();
}

void TFormUtilitiesFileViewer::ElCheckBoxRightToLeftClick()
{
    ui.TextStringGridVirtual1->setLayoutDirection(
        ui.ElCheckBoxRightToLeft->isChecked() ? Qt::RightToLeft : Qt::LeftToRight);
    ui.TextStringGridVirtual1->refresh();
}

int TFormUtilitiesFileViewer::textCodePage() const
{
    return lx::text::IsSingleByteCodePage(m_languageCodePage) ? m_languageCodePage
                                                              : GetSystemAnsiCodePage();
}

void TFormUtilitiesFileViewer::AdvOfficeCheckBoxShowTextTooClick()
{
    if (ui.AdvOfficeCheckBoxShowTextToo->isChecked() && file.isOpen() && text_size > 0)
        ui.TextStringGridVirtual1->setSource(&file, text_size,
                                             JudgeTextEncoding(file, textCodePage()));
    else
        ui.TextStringGridVirtual1->clear();
}

void TFormUtilitiesFileViewer::ListBoxLeftClick()
{
    list_clicked = TListClicked::dump_list;
    last_found_pos = 0;
}

void TFormUtilitiesFileViewer::ListBoxLeftKeyUp(int key)
{
    if (key == Qt::Key_Home)
        last_found_pos = 0;
}

void TFormUtilitiesFileViewer::TextStringGridVirtual1Click()
{
    list_clicked = TListClicked::text_grid;
}

void TFormUtilitiesFileViewer::SelectDumpRowOnTop(std::int64_t row)
{
    ui.ListBoxLeft->setTopRow(row);
    ui.ListBoxLeft->setCurrentRow(row);
}

void TFormUtilitiesFileViewer::AdvGlowButtonSynchClick()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (list_clicked == TListClicked::text_grid) {
        TTextGridView *grid = ui.TextStringGridVirtual1;
        std::int64_t at = grid->highlightOffset();
        if (at < 0 && grid->currentRow() >= 0)
            at = grid->currentRow() * TTextGridView::kTextRowBytes;
        if (at >= 0) {
            const std::int64_t row = at / hex_columns;
            ui.ListBoxLeft->setCurrentRow(row);
            ui.ListBoxLeft->setTopRow(std::max<std::int64_t>(0, row - 10));
        }
    } else if (ui.ListBoxLeft->currentRow() >= 0) {
        ui.TextStringGridVirtual1->setHighlightOffset(ui.ListBoxLeft->currentRow() * hex_columns);
    }
    QApplication::restoreOverrideCursor();
}

// ---- search and scan ----

QString TFormUtilitiesFileViewer::SearchWorkingForm(const QString &readable)
{
    return Parse_Restore(LXFormattedReadableStringToWorkString(Parse_Retain(readable)));
}

bool TFormUtilitiesFileViewer::keepGoing(std::int64_t offset)
{
    m_yield();
    if (text_size > 0)
        ui.AdvOfficeStatusBar1->setPanelProgress(lx::spOverallBar, int(offset * 100 / text_size));
    return !escaping && global_panic_state == 0;
}

void TFormUtilitiesFileViewer::ElPopupButtonSearchClick()
{
    if (m_busy || loading)
        return;
    const QString typed = ui.ElEdit1->text();
    if (typed.isEmpty()) {
        ScanForAnomalies();
        return;
    }
    const QString work = SearchWorkingForm(typed);
    if (work != last_search) {
        last_search = work;
        last_found_pos = 0;
    } else if (last_found_pos >= buffer_size) {
        last_found_pos = 0;
    }
    m_busy = true;
    escaping = false;
    global_panic_state = 0;
    ResetProgressAndStopButton(false);
    ui.ButtonStop->setEnabled(true);
    const KeepGoing go = [this](std::int64_t offset) { return keepGoing(offset); };
    std::int64_t found = -1;
    if (delicacy == TDelicacy::as_words) {
        found = FindUtf16Units(file, last_found_pos, text_size, work, go);
    } else {
        searchA = SearchBytesOf(work);
        found = FindEitherPattern(file, last_found_pos, text_size, searchA,
                                  InterspersedWithBlanks(work), go);
    }
    ui.ButtonStop->setEnabled(false);
    ResetProgressAndStopButton(true);
    m_busy = false;
    if (CloseIfPutOff())
        return;
    if (found >= 0) {
        last_found_pos = found + UnitBytes(delicacy);
        SelectDumpRowOnTop(found / hex_columns);
    } else if (!escaping) {
        lx::ShowBox(lx::BoxRequest{
            QCoreApplication::applicationName(), lx::FormatRes(u"_LXXNotFound", {typed}),
            lx::BoxIcon::Information, lx::bbOk, lx::mrOk, kHelpContext, this});
    }
}

void TFormUtilitiesFileViewer::ScanForAnomalies()
{
    const QString name = ui.AdvFileNameEdit1->text();
    if (m_busy || name.isEmpty() || !lx::files::FileExists(name))
        return;
    escaping = false;
    has_zeroes = false;
    global_panic_state = 0;
    m_busy = true;
    ResetProgressAndStopButton(false);
    ui.ButtonStop->setEnabled(true);
    const AnomalyScan scan =
        ScanUnitsForAnomalies(file, text_size, delicacy, textCodePage(),
                              [this](std::int64_t offset) { return keepGoing(offset); });
    ui.ButtonStop->setEnabled(false);
    ResetProgressAndStopButton(true);
    m_busy = false;
    has_zeroes = scan.has_zeroes;
    if (CloseIfPutOff())
        return;
    ShowScanOutcome(scan);
}

void TFormUtilitiesFileViewer::ShowScanOutcome(const AnomalyScan &scan)
{
    if (scan.anomalies > 0) {
        QStringList parts;
        for (int code = 0; code < 32; ++code)
            if (scan.counters[std::size_t(code)] > 0)
                parts.append(lx::Res(u"_LXCharacter") +
                             lx::Format(QStringLiteral(" (%d): %d"),
                                        {code, double(scan.counters[std::size_t(code)])}));
        showInformation(this, lx::FormatRes(u"_LXNAnomalousCharacters", {double(scan.anomalies)}) +
                                  QStringLiteral(" :") + parts.join(u','));
    }
    if (scan.has_zeroes) {
        lx::BoxRequest r;
        r.owner = this;
        r.caption = lx::Res(u"_LXFileHasaHole");
        r.icon = lx::BoxIcon::Warning;
        r.text = QStringLiteral("%1 has a zero at %2%: after \"%3\"")
                     .arg(lx::files::DisplayName(ui.AdvFileNameEdit1->text()))
                     .arg(scan.zero_percent)
                     .arg(scan.text_before_zero);
        r.helpContext = kHelpContext;
        lx::ShowBox(r);
    }
    if (scan.anomalies == 0 && !scan.has_zeroes && !scan.stopped)
        showInformation(this,
                        lx::Res(u"_LXNoAnomalies") + QStringLiteral(": ") +
                            lx::files::DisplayName(ui.AdvFileNameEdit1->text()),
                        kHelpContext);
}

void TFormUtilitiesFileViewer::ButtonStopClick()
{
    escaping = true;
    global_panic_state = 1;
}

// ---- colours and names ----

int TFormUtilitiesFileViewer::SelectedColourUnit() const
{
    const QModelIndex current = ui.ListBoxCharacterColours->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void TFormUtilitiesFileViewer::ListboxCharacterColoursClick()
{
    const int unit = SelectedColourUnit();
    if (unit < 0) {
        ui.LabelSelectedCharacter->clear();
        setColourBox(ui.LMDColorListBoxBack, 0x000000);
        setColourBox(ui.LMDColorListBoxFore, 0xFFFFFF);
        return;
    }
    colours_altered = true;
    ShowUnicodeName(std::uint32_t(unit));
    setColourBox(ui.LMDColorListBoxFore, colours.character_colours[std::size_t(unit)]);
    setColourBox(ui.LMDColorListBoxBack, colours.background_colours[std::size_t(unit)]);
}

void TFormUtilitiesFileViewer::ColorGrid1Click()
{
    const int unit = SelectedColourUnit();
    if (unit < 0) {
        showInformation(this, QStringLiteral("Please choose a character number first."),
                        kHelpContext);
        return;
    }
    colours_altered = true;
    colours.character_colours[std::size_t(unit)] = colourBoxValue(ui.LMDColorListBoxFore);
    colours.background_colours[std::size_t(unit)] = colourBoxValue(ui.LMDColorListBoxBack);
    m_colourModel->refresh();
    RefreshViews();
}

void TFormUtilitiesFileViewer::ButtonFromHereDownClick()
{
    const int unit = SelectedColourUnit();
    if (unit < 0)
        return;
    const std::uint32_t fore = colourBoxValue(ui.LMDColorListBoxFore);
    const std::uint32_t back = colourBoxValue(ui.LMDColorListBoxBack);
    for (int i = unit; i < TColourTables::kUnits; ++i) {
        colours.character_colours[std::size_t(i)] = fore;
        colours.background_colours[std::size_t(i)] = back;
    }
    m_colourModel->refresh();
    RefreshViews();
}

void TFormUtilitiesFileViewer::ShowUnicodeName(std::uint32_t unit)
{
    if (Getting_Library_info)
        return;
    Getting_Library_info = true;
    QString name;
    if (LookUpUnicodeName(unit, name))
        ui.LabelSelectedCharacter->setText(name.left(101));
    Getting_Library_info = false;
}
