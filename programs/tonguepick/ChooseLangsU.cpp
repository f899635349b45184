#include "programs/tonguepick/ChooseLangsU.h"

#include "framework/lantro_minimal.h"
#include "framework/multi_tool_base.h"
#include "framework/ui/tool_data_module.h"
#include "platform/dialogs/dialogs.h"
#include "platform/dialogs/status_panels.h"
#include "platform/resources/resources.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/styles/styles.h"
#include "platform/system/globals.h"
#include "platform/system/logging.h"
#include "platform/system/tools.h"
#include "platform/text/fixed_field_text.h"
#include "platform/text/locales.h"
#include "platform/widgets/office_status_bar.h"
#include "platform/windows_services/windows_services.h"
#include "programs/tonguepick/font_stuff.h"
#include "runtime/search/search_syntax.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDropEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <unicode/uloc.h>

namespace {

constexpr std::uint32_t kHelpRequest = lx::WM_USER + 144;
constexpr std::uint16_t kLanguagesChosen = 560;

QString NameOf(const Tfixed_lang_details32 &rec)
{
    return lx::fixedFieldText(rec.name);
}

Tfixed_lang_details32 TextSettingsLanguage()
{
    TTextsett_rec32 ts{};
    GetTextSettings(&ts);
    return ts.lang;
}

// Gives a language being added an installed font for it: the one fontconfig matches best for
// its locale, or with keepInstalled its own font when its bucket holds that. A bucket without
// fonts leaves the font as it is.
void SetStartingFont(Tfixed_lang_details32 &rec, bool keepInstalled)
{
    const auto lcid = static_cast<std::uint32_t>(rec.lcid);
    if (keepInstalled && FontTable()
                             .BucketForCharset(CharsetOfLCID(lcid))
                             .names.contains(lx::fixedFieldText(rec.font.name)))
        return;
    const QString font = FontTable().StartingFontOfLocale(lcid);
    if (!font.isEmpty())
        lx::setFixedFieldText(rec.font.name, font.left(100));
}

} // namespace

QString LocaleDisplayName(std::uint32_t lcid)
{
    const lx::text::LocaleRow *row = lx::text::FindLocale(lcid);
    if (!row)
        return {};
    UChar buffer[160];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n = uloc_getDisplayName(row->icuLocale, "en", buffer, 160, &status);
    if (U_FAILURE(status) || n <= 0)
        return QString::fromLatin1(row->icuLocale);
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(buffer), std::min(n, 159));
}

// The chosen list.

TChosenLanguagesModel::TChosenLanguagesModel(TFormChooseLangs *form)
    : QAbstractTableModel(form), m_form(form)
{
}

int TChosenLanguagesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int TChosenLanguagesModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 5;
}

QVariant TChosenLanguagesModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    const QStringList texts = m_form->ListViewChosenLanguagesData(index.row());
    return index.column() < texts.size() ? texts[index.column()] : QString();
}

QVariant TChosenLanguagesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    static const char *const kColumns[] = {"Name", "Status", "Font", "Size", "Word-letters"};
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 5)
        return QString::fromLatin1(kColumns[section]);
    return {};
}

void TChosenLanguagesModel::SetRowCount(int n)
{
    beginResetModel();
    m_rows = std::max(0, n);
    endResetModel();
}

void TChosenLanguagesModel::Refresh()
{
    if (m_rows > 0)
        Q_EMIT dataChanged(index(0, 0), index(m_rows - 1, 4));
}

// The form.

TFormChooseLangs::TFormChooseLangs(QWidget *parent) : TUtilitiesBaseRepositoryForm(parent)
{
    setObjectName(QStringLiteral("FormChooseLangs"));
    setWindowTitle(QStringLiteral("Languages & Fonts"));
    setupUi();
}

TFormChooseLangs::~TFormChooseLangs()
{
    shutdown();
}

void TFormChooseLangs::setupUi()
{
    static_cast<TUtilitiesBaseRepositoryForm::Ui &>(ui) = TUtilitiesBaseRepositoryForm::ui;
    auto *central = new QWidget(this);
    auto *outer = new QHBoxLayout(central);
    auto *splitter = new QSplitter(Qt::Horizontal, central);
    outer->addWidget(splitter);

    // The available locales, with the button that adds the selected ones.
    auto *left = new QWidget(splitter);
    auto *leftLayout = new QVBoxLayout(left);
    ui.ListBoxAvailableLanguages = new QListWidget(left);
    ui.ListBoxAvailableLanguages->setObjectName(QStringLiteral("ListBoxAvailableLanguages"));
    ui.ListBoxAvailableLanguages->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ui.ListBoxAvailableLanguages->setDragEnabled(true);
    ui.ListBoxAvailableLanguages->setSortingEnabled(true);
    ui.ButtonSplitter1 = new QPushButton(QStringLiteral(">>"), left);
    ui.ButtonSplitter1->setObjectName(QStringLiteral("ButtonSplitter1"));
    leftLayout->addWidget(ui.ListBoxAvailableLanguages);
    leftLayout->addWidget(ui.ButtonSplitter1);

    // The chosen languages and the details of the shown one.
    auto *right = new QWidget(splitter);
    auto *rightLayout = new QVBoxLayout(right);
    ui.ListViewChosenLanguages = new QTableView(right);
    ui.ListViewChosenLanguages->setObjectName(QStringLiteral("ListViewChosenLanguages"));
    m_chosenModel = new TChosenLanguagesModel(this);
    ui.ListViewChosenLanguages->setModel(m_chosenModel);
    ui.ListViewChosenLanguages->setSelectionBehavior(QAbstractItemView::SelectRows);
    ui.ListViewChosenLanguages->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ui.ListViewChosenLanguages->verticalHeader()->hide();
    ui.ListViewChosenLanguages->horizontalHeader()->setStretchLastSection(true);
    ui.ListViewChosenLanguages->setAcceptDrops(true);
    ui.ListViewChosenLanguages->viewport()->setAcceptDrops(true);
    ui.ListViewChosenLanguages->viewport()->installEventFilter(this);
    ui.ListViewChosenLanguages->setContextMenuPolicy(Qt::CustomContextMenu);
    rightLayout->addWidget(ui.ListViewChosenLanguages, 2);

    ui.GroupBoxLanguage = new QGroupBox(QStringLiteral("Language"), right);
    ui.GroupBoxLanguage->setObjectName(QStringLiteral("GroupBoxLanguage"));
    auto *grid = new QGridLayout(ui.GroupBoxLanguage);
    ui.RadioMainLanguage = new QRadioButton(QStringLiteral("main language"));
    ui.RadioMainLanguage->setObjectName(QStringLiteral("RadioMainLanguage"));
    ui.RadioAvailableLanguage = new QRadioButton(QStringLiteral("available language"));
    ui.RadioAvailableLanguage->setObjectName(QStringLiteral("RadioAvailableLanguage"));
    ui.CheckBoxAllowAtStart = new QCheckBox(QStringLiteral("allow at start of word"));
    ui.CheckBoxAllowAtStart->setObjectName(QStringLiteral("CheckBoxAllowAtStart"));
    ui.CheckBoxAllowAtEnd = new QCheckBox(QStringLiteral("allow to right end of word"));
    ui.CheckBoxAllowAtEnd->setObjectName(QStringLiteral("CheckBoxAllowAtEnd"));
    ui.CheckBoxHyphens = new QCheckBox(QStringLiteral("hyphens allowed in words"));
    ui.CheckBoxHyphens->setObjectName(QStringLiteral("CheckBoxHyphens"));
    ui.EditMidWord = new QLineEdit;
    ui.EditMidWord->setObjectName(QStringLiteral("EditMidWord"));
    ui.ElFontComboBox = new QComboBox;
    ui.ElFontComboBox->setObjectName(QStringLiteral("ElFontComboBox"));
    ui.SpinEditFontSize = new QSpinBox;
    ui.SpinEditFontSize->setObjectName(QStringLiteral("SpinEditFontSize"));
    ui.SpinEditFontSize->setRange(1, 255);
    ui.LabelSample = new QLabel;
    ui.LabelSample->setObjectName(QStringLiteral("LabelSample"));
    ui.LabelSample->setMinimumHeight(40);
    ui.ListBoxFontInfo = new QListWidget;
    ui.ListBoxFontInfo->setObjectName(QStringLiteral("ListBoxFontInfo"));
    grid->addWidget(ui.RadioMainLanguage, 0, 0);
    grid->addWidget(ui.RadioAvailableLanguage, 0, 1);
    grid->addWidget(ui.CheckBoxAllowAtStart, 1, 0);
    grid->addWidget(ui.CheckBoxAllowAtEnd, 1, 1);
    grid->addWidget(ui.CheckBoxHyphens, 2, 0);
    grid->addWidget(new QLabel(QStringLiteral("symbols within word")), 3, 0);
    grid->addWidget(ui.EditMidWord, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("font")), 4, 0);
    grid->addWidget(ui.ElFontComboBox, 4, 1);
    grid->addWidget(new QLabel(QStringLiteral("size")), 5, 0);
    grid->addWidget(ui.SpinEditFontSize, 5, 1);
    grid->addWidget(ui.LabelSample, 6, 0, 1, 2);
    grid->addWidget(ui.ListBoxFontInfo, 7, 0, 1, 2);
    rightLayout->addWidget(ui.GroupBoxLanguage, 3);

    ui.GroupBoxNewLanguage = new QGroupBox(QStringLiteral("New language"), right);
    ui.GroupBoxNewLanguage->setObjectName(QStringLiteral("GroupBoxNewLanguage"));
    auto *newLayout = new QHBoxLayout(ui.GroupBoxNewLanguage);
    ui.EditNewLanguage = new QLineEdit;
    ui.EditNewLanguage->setObjectName(QStringLiteral("EditNewLanguage"));
    ui.ButtonNewLanguageOK = new QPushButton(QStringLiteral("OK"));
    ui.ButtonNewLanguageOK->setObjectName(QStringLiteral("ButtonNewLanguageOK"));
    newLayout->addWidget(ui.EditNewLanguage);
    newLayout->addWidget(ui.ButtonNewLanguageOK);
    rightLayout->addWidget(ui.GroupBoxNewLanguage);
    splitter->setStretchFactor(1, 2);
    setCentralWidget(central);

    // The form's own menu; the suite's menus come from the data module.
    QMenu *languages = new QMenu(QStringLiteral("&Languages"), this);
    languages->setObjectName(QStringLiteral("MenuLanguages"));
    auto add = [this](QMenu *menu, const char *name, const QString &caption, auto handler) {
        QAction *a = menu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, handler);
        return a;
    };
    ui.Open1 =
        add(languages, "Open1", QStringLiteral("Load custom data"), [this] { Open1Click(); });
    ui.MenuItemEdit = add(languages, "MenuItemEdit", QStringLiteral("Edit/New language"),
                          [this] { MenuItemEditClick(); });
    ui.SetasDefaultLanguage =
        add(languages, "SetasDefaultLanguage", QStringLiteral("Set as #1 default (**)"),
            [this] { SetasDefaultLanguageClick(); });
    ui.SetasAvailableLanguage =
        add(languages, "SetasAvailableLanguage", QStringLiteral("Set as subsidiary default (*)"),
            [this] { SetasAvailableLanguageClick(); });
    ui.Delete1 = add(languages, "Delete1", QStringLiteral("Delete"), [this] { Delete1Click(); });
    languages->addSeparator();
    ui.Save1 = add(languages, "Save1", QStringLiteral("Save"), [this] { Save1Click(); });
    ui.Exit1 = add(languages, "Exit1", QStringLiteral("Exit"), [this] { Exit1Click(); });
    ui.Help1 = add(languages, "Help1", QStringLiteral("Help"), [this] { Help1Click(); });
    m_languagesMenu = languages;

    auto *popup = new QMenu(this);
    popup->setObjectName(QStringLiteral("PopupMenuChosen"));
    ui.SetasDefaultLanguagePopup =
        add(popup, "SetasDefaultLanguagePopup", QStringLiteral("set as #1 default (**)"),
            [this] { SetasDefaultLanguageClick(); });
    ui.SetasAvailableLanguagePopup =
        add(popup, "SetasAvailableLanguagePopup", QStringLiteral("set as an alternative (*)"),
            [this] { SetasAvailableLanguageClick(); });
    ui.DeletePopup =
        add(popup, "DeletePopup", QStringLiteral("delete"), [this] { Delete1Click(); });
    ui.ContextHelpPopup = add(popup, "ContextHelpPopup", QStringLiteral("Context help"), [this] {
        if (auto *dm = TDataModuleLantrovex::instance())
            (void)dm->HandleAHelpFileChoice(dm->GetTheBestHelpContext(ActiveHelpContext()));
    });
    connect(ui.ListViewChosenLanguages, &QWidget::customContextMenuRequested, this,
            [this, popup](const QPoint &at) {
                popup->popup(ui.ListViewChosenLanguages->viewport()->mapToGlobal(at));
            });

    connect(ui.ButtonSplitter1, &QPushButton::clicked, this,
            [this] { ButtonSplitter1ButtonPressed(); });
    connect(ui.ButtonNewLanguageOK, &QPushButton::clicked, this,
            [this] { ButtonNewLanguageOKClick(); });
    connect(ui.RadioMainLanguage, &QRadioButton::clicked, this,
            [this] { ElRadioGroupStatusClick(); });
    connect(ui.RadioAvailableLanguage, &QRadioButton::clicked, this,
            [this] { ElRadioGroupStatusClick(); });
    for (QCheckBox *box : {ui.CheckBoxAllowAtStart, ui.CheckBoxAllowAtEnd, ui.CheckBoxHyphens})
        connect(box, &QCheckBox::toggled, this, [this] { AFontOrTreatmentDetailChange(); });
    connect(ui.EditMidWord, &QLineEdit::textEdited, this,
            [this] { AFontOrTreatmentDetailChange(); });
    connect(ui.SpinEditFontSize, &QSpinBox::valueChanged, this,
            [this] { AFontOrTreatmentDetailChange(); });
    connect(ui.ElFontComboBox, &QComboBox::currentIndexChanged, this,
            [this] { AFontOrTreatmentDetailChange(); });
    connect(ui.ListViewChosenLanguages->selectionModel(), &QItemSelectionModel::selectionChanged,
            this, [this] {
                ListViewChosenLanguagesSelectItem(ui.ListViewChosenLanguages->currentIndex().row());
            });
    resize(900, 640);
}

void TFormChooseLangs::DoCreateStuff()
{
    TUtilitiesBaseRepositoryForm::DoCreateStuff();
    // The form's own menu stands before the suite's Help menu.
    const QList<QAction *> bar = menuBar()->actions();
    menuBar()->insertMenu(bar.isEmpty() ? nullptr : bar.last(), m_languagesMenu);
    all_set_up = false;
    Busy = true;
    Resetting = false;
    StartATool(lxtool::controller, QString(), false, false);
    PostToShellWindow(lxmsg::MainFormCreated);
    SetUpToolFromSettings();
    AddToLogFile(QStringLiteral("creating language chooser form .."));
    ui.Open1->setEnabled(QFileInfo::exists(GetFavouriteLanguagesFilename()));
    AddToLogFile(QStringLiteral("Current Language name= ") + NameOf(TextSettingsLanguage()));

    ui.ListBoxAvailableLanguages->clear();
    for (const lx::text::LocaleRow &row : lx::text::LocaleTable()) {
        auto *item = new QListWidgetItem(LocaleDisplayName(row.lcid));
        item->setData(Qt::UserRole, static_cast<qulonglong>(row.lcid));
        ui.ListBoxAvailableLanguages->addItem(item);
    }
    ui.ListBoxAvailableLanguages->sortItems();
    ui.ListBoxAvailableLanguages->clearSelection();

    if (GetFavouriteLanguageCount() == 0)
        (void)GetFavouriteLanguagesLoaded();
    SetChosenRowCount();
    SetUpDetails();
    AddToLogFile(QStringLiteral("created language chooser form"));
}

void TFormChooseLangs::DoShowStuff()
{
    TUtilitiesBaseRepositoryForm::DoShowStuff();
    const int preferred = GetFavouriteLanguageIndexOfPreferred();
    if (preferred >= 0)
        ui.ListViewChosenLanguages->selectRow(preferred);
    modificado = false;
    Busy = false;
    m_chosenModel->Refresh();
}

void TFormChooseLangs::LinkStatusBarToForm()
{
    TUtilitiesBaseRepositoryForm::LinkStatusBarToForm();
    HelpContext = kHelpForm;
    ui.GroupBoxNewLanguage->setProperty("helpContext", kHelpNewLanguage);
}

void TFormChooseLangs::StatusPanelClick(int panel)
{
    TUtilitiesBaseRepositoryForm::StatusPanelClick(panel);
    if (panel == lx::spHelp) {
        if (auto *dm = TDataModuleLantrovex::instance())
            (void)dm->HandleAHelpFileChoice(HelpContext);
    }
}

std::int32_t TFormChooseLangs::ActiveHelpContext() const
{
    const QWidget *focus = QApplication::focusWidget();
    if (focus && (focus == ui.GroupBoxNewLanguage || ui.GroupBoxNewLanguage->isAncestorOf(focus)))
        return kHelpNewLanguage;
    return kHelpForm;
}

void TFormChooseLangs::OtherWindowMessage(std::uint32_t msg, std::uint32_t wParam,
                                          std::uint32_t lParam)
{
    TUtilitiesBaseRepositoryForm::OtherWindowMessage(msg, wParam, lParam);
    if (msg != kHelpRequest)
        return;
    // The context comes from another process: only this form's own contexts are used.
    const std::int32_t asked = static_cast<std::int32_t>(wParam);
    const std::int32_t context =
        asked == kHelpForm || asked == kHelpNewLanguage ? asked : HelpContext;
    if (auto *dm = TDataModuleLantrovex::instance())
        (void)dm->HandleAHelpFileChoice(dm->GetTheBestHelpContext(context));
}

QStringList TFormChooseLangs::ListViewChosenLanguagesData(int row) const
{
    if (Busy)
        return {};
    Tfixed_lang_details32 rec{};
    if (!GetAFavouriteLanguage(row, &rec))
        return {};
    const QString status = rec.preference == 3   ? QStringLiteral("#1")
                           : rec.preference == 2 ? QStringLiteral("*")
                                                 : QString();
    QString letters = rec.hyphen_breaks ? QString() : QStringLiteral("-");
    letters += lx::fixedFieldText(rec.mid_word_chars);
    return {NameOf(rec), status, lx::fixedFieldText(rec.font.name), QString::number(rec.font.size),
            letters};
}

bool TFormChooseLangs::IsFavourite(const QString &name) const
{
    return GetIndexOfFavouriteLanguageName(name) >= 0;
}

void TFormChooseLangs::SetChosenRowCount()
{
    m_chosenModel->SetRowCount(GetFavouriteLanguageCount());
    // The available list draws favourites in the style's other colours.
    const lx::StyleColours colours = lx::StyleColoursOf(Global_TMSStyle);
    for (int i = 0; i < ui.ListBoxAvailableLanguages->count(); ++i) {
        QListWidgetItem *item = ui.ListBoxAvailableLanguages->item(i);
        const bool favourite = IsFavourite(item->text().left(50));
        item->setForeground(favourite ? colours.tagText : colours.text);
        item->setBackground(favourite ? colours.highlight : colours.background);
    }
}

void TFormChooseLangs::SetUpDetails()
{
    const int preferred = GetFavouriteLanguageIndexOfPreferred();
    if (!GetAFavouriteLanguage(preferred >= 0 ? preferred : 0, &current_lang))
        current_lang = TextSettingsLanguage();
    ShowDetails();
    all_set_up = true;
}

void TFormChooseLangs::ResetDetailControls()
{
    const bool was = Resetting;
    Resetting = true;
    ui.CheckBoxAllowAtStart->setChecked(false);
    ui.CheckBoxAllowAtEnd->setChecked(false);
    ui.CheckBoxHyphens->setChecked(false);
    ui.LabelSample->clear();
    ui.SpinEditFontSize->setValue(10);
    Resetting = was;
}

void TFormChooseLangs::FillFontBox(const QString &wanted)
{
    const TFontBucket &bucket = FontTable().BucketForCharset(current_lang.font.charset);
    ui.ElFontComboBox->clear();
    for (const QString &name : bucket.names) {
        if (!name.isEmpty())
            ui.ElFontComboBox->addItem(name);
    }
    int at = ui.ElFontComboBox->findText(wanted);
    if (at < 0)
        at = ui.ElFontComboBox->findText(QStringLiteral("Tahoma"));
    if (at < 0 && ui.ElFontComboBox->count() > 0)
        at = 0;
    ui.ElFontComboBox->setCurrentIndex(at);
    if (ui.ElFontComboBox->count() == 0)
        lx::InformationMessage(this,
                               lx::FormatRes(u"_LXNoFontsAvailableForX", {NameOf(current_lang)}));
}

void TFormChooseLangs::ShowDetails()
{
    if (Resetting)
        return;
    Resetting = true;
    const bool main = current_lang.preference == 3;
    const bool available = current_lang.preference == 2;
    for (QRadioButton *r : {ui.RadioMainLanguage, ui.RadioAvailableLanguage})
        r->setAutoExclusive(false);
    ui.RadioMainLanguage->setChecked(main);
    ui.RadioAvailableLanguage->setChecked(available);
    for (QRadioButton *r : {ui.RadioMainLanguage, ui.RadioAvailableLanguage})
        r->setAutoExclusive(true);
    ui.CheckBoxAllowAtStart->setChecked(current_lang.allow_at_start != 0);
    ui.CheckBoxAllowAtEnd->setChecked(current_lang.allow_at_end != 0);
    ui.CheckBoxHyphens->setChecked(current_lang.hyphen_breaks == 0);
    ui.EditMidWord->setText(
        EncodedCRLFTABToReadableStr(lx::fixedFieldText(current_lang.mid_word_chars)));
    ui.SpinEditFontSize->setValue(current_lang.font.size);
    current_lang.font.charset = CharsetOfLCID(static_cast<std::uint32_t>(current_lang.lcid));
    FillFontBox(lx::fixedFieldText(current_lang.font.name));
    const QString name = NameOf(current_lang);
    if (ui.ElFontComboBox->currentIndex() >= 0) {
        ui.GroupBoxLanguage->setTitle(name);
        QFont sample(ui.ElFontComboBox->currentText());
        sample.setPointSize(std::max(1, ui.SpinEditFontSize->value()));
        ui.LabelSample->setFont(sample);
        ui.LabelSample->setText(ui.ElFontComboBox->currentText());
    }
    ui.ListBoxFontInfo->clear();
    ui.ListBoxFontInfo->addItem(lx::FormatRes(u"_LXLanguageFonts", {name, current_lang.lcid}));
    const TFontBucket &bucket = FontTable().BucketForCharset(current_lang.font.charset);
    ui.ListBoxFontInfo->addItems(bucket.names);
    // Only a chosen language's details can be changed.
    ui.GroupBoxLanguage->setEnabled(IsFavourite(name));
    Resetting = false;
}

void TFormChooseLangs::ApplyDetails()
{
    if (!all_set_up)
        return;
    all_set_up = false;
    ui.ListViewChosenLanguages->setUpdatesEnabled(false);
    int changes = 0;
    const int boxSize = ui.SpinEditFontSize->value();
    if (boxSize != current_lang.font.size)
        ++changes;
    const int size = std::max(8, boxSize);
    current_lang.font.size = static_cast<std::uint8_t>(std::min(size, 255));
    QFont sample = ui.LabelSample->font();
    sample.setPointSize(size);
    if (ui.ElFontComboBox->currentIndex() >= 0) {
        const QString font = ui.ElFontComboBox->currentText();
        if (font != lx::fixedFieldText(current_lang.font.name)) {
            ++changes;
            lx::setFixedFieldText(current_lang.font.name, font.left(100));
        }
        sample.setFamilies({font});
        ui.LabelSample->setText(font);
    }
    ui.LabelSample->setFont(sample);
    const auto copyFlag = [&changes](std::uint8_t &field, bool value) {
        if ((field != 0) != value)
            ++changes;
        field = value ? 1 : 0;
    };
    copyFlag(current_lang.allow_at_start, ui.CheckBoxAllowAtStart->isChecked());
    copyFlag(current_lang.allow_at_end, ui.CheckBoxAllowAtEnd->isChecked());
    copyFlag(current_lang.hyphen_breaks, !ui.CheckBoxHyphens->isChecked());
    const QString mid = LXFormattedReadableStringToWorkString(ui.EditMidWord->text()).left(10);
    if (mid != lx::fixedFieldText(current_lang.mid_word_chars)) {
        ++changes;
        lx::setFixedFieldText(current_lang.mid_word_chars, mid);
    }
    modificado = changes > 0;
    if (changes > 0) {
        SetFavouriteLanguageDetails(current_lang);
        m_chosenModel->Refresh();
    }
    ui.ListViewChosenLanguages->setUpdatesEnabled(true);
    all_set_up = true;
}

void TFormChooseLangs::AFontOrTreatmentDetailChange()
{
    if (Resetting || !all_set_up)
        return;
    const QModelIndexList rows = ui.ListViewChosenLanguages->selectionModel()->selectedRows();
    for (const QModelIndex &row : rows) {
        Tfixed_lang_details32 rec{};
        if (!GetAFavouriteLanguage(row.row(), &rec))
            continue;
        const QString name = NameOf(rec);
        SetAFavouriteLanguageAllowAtLeft(name, ui.CheckBoxAllowAtStart->isChecked());
        SetAFavouriteLanguageAllowAtRight(name, ui.CheckBoxAllowAtEnd->isChecked());
        SetAFavouriteLanguageMidWordChars(name, ui.EditMidWord->text());
        SetAFavouriteLanguageHyphenBreaks(name, !ui.CheckBoxHyphens->isChecked());
        if (ui.ElFontComboBox->currentIndex() >= 0)
            SetAFavouriteLanguageFontname(name, ui.ElFontComboBox->currentText());
        SetAFavouriteLanguageFontSize(name, ui.SpinEditFontSize->value());
    }
    ApplyDetails();
}

void TFormChooseLangs::ListViewChosenLanguagesSelectItem(int row)
{
    if (Resetting || row < 0 || !ui.ListViewChosenLanguages->selectionModel()->isRowSelected(row))
        return;
    Tfixed_lang_details32 rec{};
    if (!GetAFavouriteLanguage(row, &rec))
        return;
    Busy = true;
    current_lang = rec;
    ShowDetails();
    ApplyDetails();
    ui.GroupBoxNewLanguage->setTitle(lx::FormatRes(u"_LXNewLanguageBasedOn", {current_lang.lcid}));
    lx::PutAStatusbarInfo(ui.AdvOfficeStatusBar1, NameOf(current_lang), lx::spPercentText);
    SetStatusPanelText(QStringLiteral("%1 %2").arg(current_lang.lcid).arg(current_lang.code_page));
    modificado = true;
    Busy = false;
    m_chosenModel->Refresh();
}

void TFormChooseLangs::AddSelectedLanguages()
{
    new_lang = TextSettingsLanguage();
    bool added = false;
    for (QListWidgetItem *item : ui.ListBoxAvailableLanguages->selectedItems()) {
        const QString name = item->text().left(50);
        if (IsFavourite(name))
            continue;
        const auto lcid = static_cast<std::uint32_t>(item->data(Qt::UserRole).toULongLong());
        lx::setFixedFieldText(new_lang.name, name);
        new_lang.lcid = static_cast<std::int32_t>(lcid);
        new_lang.code_page =
            static_cast<std::uint16_t>(lx::text::LCIDToCodePage(lcid, GetSystemAnsiCodePage()));
        new_lang.preference = 2;
        SetStartingFont(new_lang, false);
        ResetDetailControls();
        if (AddAFavouriteLanguage(new_lang)) {
            added = true;
            current_lang = new_lang;
        }
    }
    SetChosenRowCount();
    if (added) {
        ShowDetails();
        ApplyDetails();
        modificado = true;
    }
}

void TFormChooseLangs::ButtonSplitter1ButtonPressed()
{
    AddSelectedLanguages();
}

void TFormChooseLangs::ButtonNewLanguageOKClick()
{
    new_lang = TextSettingsLanguage();
    const QString name = ui.EditNewLanguage->text().trimmed();
    if (name.isEmpty())
        return;
    if (IsFavourite(name.left(50))) {
        lx::BoxRequest box;
        box.caption = QCoreApplication::applicationName();
        box.text =
            lx::FormatRes(u"_LXXIsAlreadyInUse", {QLatin1Char('"') + name + QLatin1Char('"')}) +
            QLatin1Char('\n') + lx::Res(u"_LXChooseAnother");
        box.icon = lx::BoxIcon::Warning;
        box.buttons = lx::bbOk;
        box.defaultResult = lx::mrOk;
        box.helpContext = kHelpNewLanguage;
        box.owner = this;
        lx::ShowBox(box);
        return;
    }
    if (!lx::OKToDoX(this, lx::FormatRes(u"_LXCreateNewLanguageBasedOn", {NameOf(new_lang)}),
                     kHelpNewLanguage))
        return;
    new_lang.preference = 2;
    lx::setFixedFieldText(new_lang.name, name.left(50));
    SetStartingFont(new_lang, true);
    if (AddAFavouriteLanguage(new_lang))
        current_lang = new_lang;
    SetChosenRowCount();
    ShowDetails();
    ApplyDetails();
    modificado = true;
}

void TFormChooseLangs::MenuItemEditClick()
{
    ui.EditNewLanguage->setText(lx::FormatRes(u"_LXBasedOnStr", {NameOf(current_lang)}));
}

void TFormChooseLangs::ElRadioGroupStatusClick()
{
    if (Resetting)
        return;
    if (ui.RadioMainLanguage->isChecked())
        SetStatus(3);
    else if (ui.RadioAvailableLanguage->isChecked())
        SetStatus(2);
}

void TFormChooseLangs::SetasDefaultLanguageClick()
{
    SetStatus(3);
}

void TFormChooseLangs::SetasAvailableLanguageClick()
{
    SetStatus(2);
}

void TFormChooseLangs::SetStatus(std::uint8_t preference)
{
    if (Resetting)
        return;
    const QString name = NameOf(current_lang);
    if (!IsFavourite(name))
        return;
    current_lang.preference = preference;
    SetAFavouriteLanguagePreference(name, preference);
    SetFavouriteLanguageDetails(current_lang);
    modificado = true;
    ShowDetails();
    m_chosenModel->Refresh();
}

void TFormChooseLangs::Delete1Click()
{
    const QString name = NameOf(current_lang);
    if (!IsFavourite(name))
        return;
    lx::BoxRequest box;
    box.caption = QCoreApplication::applicationName();
    box.text = lx::FormatRes(u"_LXDeleteXOK", {name});
    box.icon = lx::BoxIcon::Question;
    box.buttons = lx::bbOk | lx::bbCancel;
    box.defaultResult = lx::mrCancel;
    box.helpContext = kHelpForm;
    box.owner = this;
    if (lx::ShowBox(box) != lx::mrOk)
        return;
    modificado = true;
    ClearAFavouriteLanguage(name);
    SetChosenRowCount();
    // The details move to the main language, else the first; with none left they show the
    // text settings' language, which cannot be edited here.
    const int preferred = GetFavouriteLanguageIndexOfPreferred();
    const int next = preferred >= 0 ? preferred : GetFavouriteLanguageCount() > 0 ? 0 : -1;
    if (next >= 0) {
        ui.ListViewChosenLanguages->selectRow(next);
    } else {
        current_lang = TextSettingsLanguage();
        ShowDetails();
    }
}

void TFormChooseLangs::Save1Click()
{
    SetFavouriteLanguageDetails(current_lang);
    const QString file = GetFavouriteLanguagesFilename();
    if (SavedFavouriteLanguages()) {
        modificado = false;
        ui.Open1->setEnabled(true);
        lx::InformationMessage(this, lx::FormatRes(u"_LXXSavedOK", {file}));
    } else {
        lx::FailedToSave(this, file);
    }
}

void TFormChooseLangs::Exit1Click()
{
    close();
}

void TFormChooseLangs::Help1Click()
{
    if (auto *dm = TDataModuleLantrovex::instance())
        (void)dm->HandleAHelpFileChoice(kHelpForm);
}

bool TFormChooseLangs::FormCloseQuery()
{
    const bool noneMain = GetFavouriteLanguageIndexOfPreferred() < 0;
    if (!noneMain && !modificado)
        return true;
    QString question;
    if (noneMain) {
        question = lx::FormatRes(u"_LXDoYouWantToX", {lx::Res(u"_LXSelectOneLanguage")});
        if (modificado)
            question += QLatin1Char('\n') + lx::Res(u"_LXAnd") + lx::Res(u"_LXSaveSelectionFirst");
    } else {
        question = lx::Res(u"_LXSaveSelectionFirst");
    }
    question += QLatin1Char('?');
    lx::BoxRequest box;
    box.caption = QCoreApplication::applicationName();
    box.text = question;
    box.icon = lx::BoxIcon::Question;
    box.buttons = lx::bbYes | lx::bbNo | lx::bbCancel;
    box.defaultResult = lx::mrCancel;
    box.helpContext = kHelpForm;
    box.owner = this;
    const int answer = lx::ShowBox(box);
    if (answer == lx::mrYes) {
        Save1Click();
        // A failed save keeps the form open, so that the changes are not lost.
        return !modificado;
    }
    return answer == lx::mrNo;
}

void TFormChooseLangs::closeEvent(QCloseEvent *event)
{
    TUtilitiesBaseRepositoryForm::closeEvent(event);
    if (event->isAccepted() && !m_closePosted) {
        m_closePosted = true;
        PostToShellWindow(kLanguagesChosen);
    }
}

bool TFormChooseLangs::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui.ListViewChosenLanguages->viewport()) {
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            auto *drag = static_cast<QDropEvent *>(event);
            if (drag->source() == ui.ListBoxAvailableLanguages) {
                drag->acceptProposedAction();
                return true;
            }
        } else if (event->type() == QEvent::Drop) {
            auto *drop = static_cast<QDropEvent *>(event);
            if (drop->source() == ui.ListBoxAvailableLanguages) {
                drop->acceptProposedAction();
                AddSelectedLanguages();
                return true;
            }
        }
    }
    return TUtilitiesBaseRepositoryForm::eventFilter(watched, event);
}
