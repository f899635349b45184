#include "programs/dossierkit/file_utilitiesU.h"

#include "framework/lantro_minimal_progress.h"
#include "framework/ui/ini_styleable_form.h"
#include "framework/ui/tool_data_module.h"
#include "platform/dialogs/dialogs.h"
#include "platform/dialogs/file_editing.h"
#include "platform/dialogs/status_panels.h"
#include "platform/files/matching_files.h"
#include "platform/resources/resources.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/styled_forms/button_images.h"
#include "platform/system/globals.h"
#include "platform/system/native_names.h"
#include "platform/system/tools.h"
#include "platform/text/utf16_text.h"
#include "platform/widgets/choosers.h"
#include "platform/widgets/named.h"
#include "platform/widgets/office_status_bar.h"
#include "programs/dossierkit/compare_count_delete.h"
#include "programs/dossierkit/file_joiner.h"
#include "programs/dossierkit/file_splitter.h"
#include "programs/dossierkit/rename_move.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSettings>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <filesystem>
#include <system_error>
#include <utility>

using lx::named;
using lx::TCheckGroup;
using lx::TFileOrFolderEdit;
using lx::TFilterComboBox;
using lx::TRadioGroup;

namespace {

constexpr std::int32_t kHelpForm = 4150;
// Help contexts of the pages, in page order.
constexpr std::array<std::int32_t, 12> kPageHelp{4160, 5600, 6050, 5980, 5990, 5500,
                                                 5890, 4190, 2450, 4670, 4180, 5630};

// The filter of the results and lemma files.
const QString kTextFileFilter = QStringLiteral("Text files (*.txt)|*.txt|All files (*.*)|*.*|");

void setHelpContext(QWidget *w, std::int32_t context)
{
    w->setProperty("helpContext", context);
}

QSpinBox *setRange(QSpinBox *spin, int low, int high, int value, int step = 1)
{
    spin->setRange(low, high);
    spin->setSingleStep(step);
    spin->setValue(value);
    return spin;
}

// A row of buttons, left-aligned.
QHBoxLayout *buttonRow(std::initializer_list<QPushButton *> buttons)
{
    auto *row = new QHBoxLayout;
    for (QPushButton *b : buttons) {
        // Room on both sides of the caption.
        b->setMinimumWidth(b->sizeHint().width() + 16);
        row->addWidget(b);
    }
    row->addStretch(1);
    return row;
}

} // namespace

// Keeps one run at a time: while it lives, every run button is disabled; when it ends, the
// buttons get their states back, the busy display ends and a close asked for meanwhile runs.
class TFormFileUtilities::RunScope
{
public:
    explicit RunScope(TFormFileUtilities &form) : m_form(form)
    {
        m_form.m_running = true;
        m_form.m_buttonStates.clear();
        for (QPushButton *b : m_form.RunButtons()) {
            m_form.m_buttonStates.insert(b, b->isEnabled());
            b->setEnabled(false);
        }
    }
    ~RunScope()
    {
        m_form.EndBusy();
        for (auto it = m_form.m_buttonStates.cbegin(); it != m_form.m_buttonStates.cend(); ++it)
            it.key()->setEnabled(it.value());
        m_form.m_buttonStates.clear();
        m_form.m_running = false;
        (void)m_form.CloseIfPutOff();
    }
    RunScope(const RunScope &) = delete;
    RunScope &operator=(const RunScope &) = delete;

private:
    TFormFileUtilities &m_form;
};

TFormFileUtilities::TFormFileUtilities(QWidget *parent) : TUtilitiesBaseRepositoryForm(parent)
{
    setObjectName(QStringLiteral("FormFileUtilities"));
    static_cast<TUtilitiesBaseRepositoryForm::Ui &>(ui) = TUtilitiesBaseRepositoryForm::ui;
    HelpContext = kHelpForm;
    setHelpContext(this, kHelpForm);
    setupUi();
    setUpWalkers();
}

TFormFileUtilities::~TFormFileUtilities()
{
    // The shut-down steps run while this class's virtuals (the ini values) still dispatch.
    shutdown();
}

template <class T> T *TFormFileUtilities::input(T *control)
{
    m_inputs.append(control);
    return control;
}

QWidget *TFormFileUtilities::addPage(const QString &name, const QString &caption,
                                     QGridLayout *&grid)
{
    auto *page = named<QWidget>(ui.PageControl1, name);
    grid = new QGridLayout(page);
    grid->setColumnStretch(1, 1);
    ui.PageControl1->addTab(page, caption);
    return page;
}

void TFormFileUtilities::setupUi()
{
    setWindowTitle(Tool_Name(lxtool::dossierkit));
    auto *central = named<QWidget>(this, QStringLiteral("PanelClient"));
    setCentralWidget(central);
    ui.PageControl1 = named<QTabWidget>(central, QStringLiteral("PageControl1"));
    auto *layout = new QVBoxLayout(central);
    layout->addWidget(ui.PageControl1);

    ui.TabSheetCompare = setupComparePage();
    ui.TabSheetDates = setupDatesPage();
    ui.TabSheetHighlighter = setupHighlighterPage();
    ui.TabSheetLemmaFile = setupLemmaPage();
    ui.TabSheetTags = setupTagsPage();
    ui.TabSheetMoveFiles = setupMovePage();
    ui.TabSheetCountDelete = setupCountDeletePage();
    ui.TabSheetRename = setupRenamePage();
    ui.TabSheetSplitter = setupSplitterPage();
    ui.TabSheetJoiner = setupJoinerPage();
    ui.TabSheetChunker = setupChunkerPage();
    ui.TabSheetFindHoles = setupFindHolesPage();

    connect(ui.PageControl1, &QTabWidget::currentChanged, this, [this] { PageControl1Change(); });
    connect(ui.AdvOfficeRadioGroupMoveFilesAction, &TRadioGroup::clicked, this,
            [this] { AdvOfficeRadioGroupMoveFilesActionClick(); });
    connect(ui.AdvOfficeRadioGroupMoveFilesTemplateUse, &TRadioGroup::clicked, this,
            [this] { AdvOfficeRadioGroupMoveFilesActionClick(); });
    connect(ui.ElFileNameEditCompare1, &TFileOrFolderEdit::chosen, this,
            [this] { ElFileNameEditCompareDialogExecute(ui.ElFileNameEditCompare1); });
    connect(ui.ElFileNameEditCompare2, &TFileOrFolderEdit::chosen, this,
            [this] { ElFileNameEditCompareDialogExecute(ui.ElFileNameEditCompare2); });

    connect(ui.CheckBoxOneFilePerFolder, &QCheckBox::toggled, this,
            [this] { CheckBoxOneFilePerFolderClick(); });

    for (QRadioButton *radio : {ui.AdvOfficeRadioSplitFiles, ui.AdvOfficeRadioSplitFolders})
        connect(radio, &QRadioButton::toggled, this, [this] { AdvOfficeRadioSplitClick(); });
    connect(ui.ElFolderNameEditSplitterSource, &TFileOrFolderEdit::chosen, this,
            [this](const QString &name) { ElFolderNameEditSplitterSourceDialogExecute(name); });
    AdvOfficeRadioSplitClick();

    FileAndDirIteratorLemmaFile.OnFilesProgress = [this](int percent) {
        return SetStatusProgressBar2(percent);
    };

    // Buttons that run a handler of their own.
    using Handler = void (TFormFileUtilities::*)();
    const std::pair<QPushButton *, Handler> buttons[] = {
        {ui.AdvGlowButtonTagMismatches, &TFormFileUtilities::AdvGlowButtonTagMismatchesClick},
        {ui.AdvGlowButtonMakeDatesTimesList,
         &TFormFileUtilities::AdvGlowButtonMakeDatesTimesListClick},
        {ui.AdvGlowButtonShowDatesTimes, &TFormFileUtilities::AdvGlowButtonShowDatesTimesClick},
        {ui.ButtonCompare, &TFormFileUtilities::ButtonCompareClick},
        {ui.AdvGlowButtonHighlight, &TFormFileUtilities::AdvGlowButtonHighlightClick},
        {ui.AdvGlowButtonHighlighterEdit, &TFormFileUtilities::AdvGlowButtonHighlighterEditClick},
        {ui.ButtonDeleteFile1, &TFormFileUtilities::ButtonDeleteFile1Click},
        {ui.ButtonDeleteFile2, &TFormFileUtilities::ButtonDeleteFile2Click},
        {ui.AdvGlowButtonCount, &TFormFileUtilities::AdvGlowButtonCountClick},
        {ui.AdvGlowButtonDeleteNow, &TFormFileUtilities::AdvGlowButtonDeleteNowClick},
        {ui.ButtonJoin, &TFormFileUtilities::ButtonJoinClick},
        {ui.ButtonSplitterOK, &TFormFileUtilities::ButtonSplitterOKClick},
        {ui.ButtonFindRenames, &TFormFileUtilities::ButtonFindRenamesClick},
        {ui.ButtonRename, &TFormFileUtilities::ButtonRenameClick},
        {ui.AdvGlowButtonMoveToSubFolders, &TFormFileUtilities::AdvGlowButtonMoveToSubFoldersClick},
        {ui.AdvGlowButtonBuildLemmaFile, &TFormFileUtilities::AdvGlowButtonBuildLemmaFileClick},
        {ui.ButtonCopyBigFile, &TFormFileUtilities::ButtonCopyBigFileClick},
        {ui.ButtonRestoreBigFile, &TFormFileUtilities::ButtonRestoreBigFileClick},
    };
    for (const auto &[button, handler] : buttons)
        connect(button, &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });

    // Wide enough for every page's tab.
    const int tabsWidth = ui.PageControl1->tabBar()->sizeHint().width() + 40;
    resize(std::max(760, tabsWidth), 500);
}

QWidget *TFormFileUtilities::setupComparePage()
{
    QGridLayout *g = nullptr;
    QWidget *p = addPage(QStringLiteral("TabSheetCompare"), tr("Compare 2 Files"), g);
    ui.LabelCompare1 = named<QLabel>(p, QStringLiteral("LabelCompare1"), tr("File 1"));
    ui.ElFileNameEditCompare1 =
        input(named<TFileOrFolderEdit>(p, QStringLiteral("ElFileNameEditCompare1")));
    ui.ElFileNameEditCompare1->setKind(TFileOrFolderEdit::Kind::OpenFile);
    ui.LabelCompare2 = named<QLabel>(p, QStringLiteral("LabelCompare2"), tr("File 2"));
    ui.ElFileNameEditCompare2 =
        input(named<TFileOrFolderEdit>(p, QStringLiteral("ElFileNameEditCompare2")));
    ui.ElFileNameEditCompare2->setKind(TFileOrFolderEdit::Kind::OpenFile);
    ui.ElCheckGroupCompareResults =
        named<TCheckGroup>(p, QStringLiteral("ElCheckGroupCompareResults"));
    ui.ElCheckGroupCompareResults->SetItems({tr("same size"), tr("same contents"),
                                             tr("same file attributes"), tr("same time && date")});
    ui.ElCheckGroupCompareResults->SetReadOnly(true);
    ui.LabelMatchPercent = named<QLabel>(p, QStringLiteral("LabelMatchPercent"));
    ui.LabelMatchPercent->setWordWrap(true);
    ui.ButtonCompare = named<QPushButton>(p, QStringLiteral("ButtonCompare"), tr("Compare"));
    ui.ButtonDeleteFile1 =
        named<QPushButton>(p, QStringLiteral("ButtonDeleteFile1"), tr("Delete File 1"));
    ui.ButtonDeleteFile2 =
        named<QPushButton>(p, QStringLiteral("ButtonDeleteFile2"), tr("Delete File 2"));

    g->addWidget(ui.LabelCompare1, 0, 0);
    g->addWidget(ui.ElFileNameEditCompare1, 0, 1, 1, 2);
    g->addWidget(ui.LabelCompare2, 1, 0);
    g->addWidget(ui.ElFileNameEditCompare2, 1, 1, 1, 2);
    g->addWidget(ui.ElCheckGroupCompareResults, 2, 1, Qt::AlignLeft);
    g->addWidget(ui.LabelMatchPercent, 2, 2);
    g->addLayout(buttonRow({ui.ButtonCompare, ui.ButtonDeleteFile1, ui.ButtonDeleteFile2}), 3, 0, 1,
                 3);
    g->setRowStretch(4, 1);
    return p;
}

QWidget *TFormFileUtilities::setupDatesPage()
{
    QGridLayout *g = nullptr;
    QWidget *p = addPage(QStringLiteral("TabSheetDates"), tr("Dates"), g);
    ui.LabelDatesFolder =
        named<QLabel>(p, QStringLiteral("LabelDatesFolder"), tr("Folder to process"));
    ui.ElFolderNameEditTimeDate =
        input(named<TFileOrFolderEdit>(p, QStringLiteral("ElFolderNameEditTimeDate")));
    ui.LabelDatesResults =
        named<QLabel>(p, QStringLiteral("LabelDatesResults"), tr("Results file"));
    ui.AdvFileNameEditDatesResults =
        input(named<TFileOrFolderEdit>(p, QStringLiteral("AdvFileNameEditDatesResults")));
    ui.AdvFileNameEditDatesResults->setKind(TFileOrFolderEdit::Kind::SaveFile);
    ui.LabelDatesMask = named<QLabel>(p, QStringLiteral("LabelDatesMask"), tr("Mask"));
    ui.AdvEditDatesMask =
        input(named<QLineEdit>(p, QStringLiteral("AdvEditDatesMask"), QStringLiteral("YYYY")));
    ui.AdvOfficeCheckBoxDatesSubFolders = input(named<QCheckBox>(
        p, QStringLiteral("AdvOfficeCheckBoxDatesSubFolders"), tr("and sub-folders too")));
    ui.AdvOfficeCheckBoxDatesSubFolders->setChecked(true);
    ui.AdvOfficeRadioGroupCentury = input(named<TRadioGroup>(
        p, QStringLiteral("AdvOfficeRadioGroupCentury"), tr("Century if two characters")));
    ui.AdvOfficeRadioGroupCentury->SetItems({tr("19th"), tr("20th"), tr("21st")});
    // No choice reads as "21st", so that is the choice shown.
    ui.AdvOfficeRadioGroupCentury->SetItemIndex(2);
    ui.AdvGlowButtonMakeDatesTimesList = named<QPushButton>(
        p, QStringLiteral("AdvGlowButtonMakeDatesTimesList"), tr("Make list using Mask"));
    ui.AdvGlowButtonShowDatesTimes = named<QPushButton>(
        p, QStringLiteral("AdvGlowButtonShowDatesTimes"), tr("Show file Dates && Times"));

    g->addWidget(ui.LabelDatesFolder, 0, 0);
    g->addWidget(ui.ElFolderNameEditTimeDate, 0, 1, 1, 2);
    g->addWidget(ui.LabelDatesResults, 1, 0);
    g->addWidget(ui.AdvFileNameEditDatesResults, 1, 1, 1, 2);
    g->addWidget(ui.AdvOfficeCheckBoxDatesSubFolders, 2, 1);
    g->addWidget(ui.LabelDatesMask, 3, 0);
    g->addWidget(ui.AdvEditDatesMask, 3, 1, Qt::AlignLeft);
    g->addWidget(ui.AdvOfficeRadioGroupCentury, 4, 1, Qt::AlignLeft);
    g->addLayout(buttonRow({ui.AdvGlowButtonMakeDatesTimesList, ui.AdvGlowButtonShowDatesTimes}), 5,
                 0, 1, 3);
    g->setRowStretch(6, 1);
    return p;
}

QWidget *TFormFileUtilities::setupHighlighterPage()
{
    QGridLayout *g = nullptr;
    QWidget *p = addPage(QStringLiteral("TabSheetHighlighter"), tr("Highlighter"), g);
    ui.LabelHighlighterSource =
        named<QLabel>(p, QStringLiteral("LabelHighlighterSource"), tr("Source text"));
    ui.AdvFileNameEditHighlighter =
        input(named<TFileOrFolderEdit>(p, QStringLiteral("AdvFileNameEditHighlighter")));
    ui.AdvFileNameEditHighlighter->setKind(TFileOrFolderEdit::Kind::OpenFile);
    ui.LabelHighlightWords =
        named<QLabel>(p, QStringLiteral("LabelHighlightWords"), tr("list of highlight words"));
    ui.AdvFileNameEditHighlightWords =
        input(named<TFileOrFolderEdit>(p, QStringLiteral("AdvFileNameEditHighlightWords")));
    ui.AdvFileNameEditHighlightWords->setKind(TFileOrFolderEdit::Kind::OpenFile);
    ui.AdvGlowButtonHighlight =
        named<QPushButton>(p, QStringLiteral("AdvGlowButtonHighlight"), tr("Load text && words"));
    ui.AdvGlowButtonHighlighterEdit =
        named<QPushButton>(p, QStringLiteral("AdvGlowButtonHighlighterEdit"), tr("Edit"));
    lx::SetButtonImage(ui.AdvGlowButtonHighlight, lx::kImageFind);
    lx::SetButtonImage(ui.AdvGlowButtonHighlighterEdit, lx::kImageEdit);

    g->addWidget(ui.LabelHighlighterSource, 0, 0);
    g->addWidget(ui.AdvFileNameEditHighlighter, 0, 1);
    g->addWidget(ui.LabelHighlightWords, 1, 0);
    g->addWidget(ui.AdvFileNameEditHighlightWords, 1, 1);
    g->addLayout(buttonRow({ui.AdvGlowButtonHighlight, ui.AdvGlowButtonHighlighterEdit}), 2, 0, 1,
                 2);
    g->setRowStretch(3, 1);
    return p;
}

QWidget *TFormFileUtilities::setupLemmaPage()
{
    QGridLayout *g = nullptr;
    QWidget *p = addPage(QStringLiteral("TabSheetLemmaFile"), tr("Lemma file"), g);
    ui.LabelLemmaFolder = named<QLabel>(p, QStringLiteral("LabelLemmaFolder"), tr("Folder"));
    ui.ElFolderNameEditLemmaFile =
        input(named<TFileOrFolderEdit>(p, QStringLiteral("ElFolderNameEditLemmaFile")));
    ui.LabelLemmaFileTypes =
        named<QLabel>(p, QStringLiteral("LabelLemmaFileTypes"), tr("Type of files"));
    ui.FilterComboBoxLemmaFile =
        input(named<TFilterComboBox>(p, QStringLiteral("FilterComboBoxLemmaFile")));
    ui.FilterComboBoxLemmaFile->SetFileTypeItems(false);
    ui.LabelLemmaMarkupContext =
        named<QLabel>(p, QStringLiteral("LabelLemmaMarkupContext"), tr("mark-up context"));
    ui.AdvEditLemmaMarkupContext = input(named<QLineEdit>(
        p, QStringLiteral("AdvEditLemmaMarkupContext"), QStringLiteral("<w* </w>")));
    ui.LabelLemmaAttributeContext = named<QLabel>(p, QStringLiteral("LabelLemmaAttributeContext"),
                                                  tr("lemma attribute context"));
    ui.AdvEditLemmaAttributeContext = input(named<QLineEdit>(
        p, QStringLiteral("AdvEditLemmaAttributeContext"), QStringLiteral("hw=\"*\"")));
    ui.LabelLemmaExtraAttributeContext = named<QLabel>(
        p, QStringLiteral("LabelLemmaExtraAttributeContext"), tr("optional extra attributes"));
    ui.AdvEditLemmaExtraAttributeContext = input(named<QLineEdit>(
        p, QStringLiteral("AdvEditLemmaExtraAttributeContext"), QStringLiteral("c5=\"*\"")));
    ui.LabelLemmaWordContext =
        named<QLabel>(p, QStringLiteral("LabelLemmaWordContext"), tr("word context"));
    ui.AdvEditLemmaWordContext =
        input(named<QLineEdit>(p, QStringLiteral("AdvEditLemmaWordContext"), QStringLiteral(">*")));
    ui.LabelLemmaFilename =
        named<QLabel>(p, QStringLiteral("LabelLemmaFilename"), tr("Lemma filename"));
    ui.AdvFileNameEditLemmaFile =
        input(named<TFileOrFolderEdit>(p, QStringLiteral("AdvFileNameEditLemmaFile")));
    ui.AdvFileNameEditLemmaFile->setKind(TFileOrFolderEdit::Kind::SaveFile);
    ui.LabelLemmaHeadwordFreq =
        named<QLabel>(p, QStringLiteral("LabelLemmaHeadwordFreq"), tr("min. headword freq."));
    ui.ElSpinEditLemmaHeadwordFreq = input(
        setRange(named<QSpinBox>(p, QStringLiteral("ElSpinEditLemmaHeadwordFreq")), 1, 5000, 2));
    ui.LabelLemmaMemberFreq =
        named<QLabel>(p, QStringLiteral("LabelLemmaMemberFreq"), tr("min. member freq."));
    ui.ElSpinEditLemmaMemberFreq = input(
        setRange(named<QSpinBox>(p, QStringLiteral("ElSpinEditLemmaMemberFreq")), 1, 5000, 2));
    ui.LabelLemmaInfo = named<QLabel>(p, QStringLiteral("LabelLemmaInfo"));
    ui.LabelLemmaInfo->setWordWrap(true);
    ui.AdvGlowButtonBuildLemmaFile = named<QPushButton>(
        p, QStringLiteral("AdvGlowButtonBuildLemmaFile"), tr("Build lemma file"));

    int r = 0;
    const auto row = [&](QLabel *label, QWidget *w) {
        g->addWidget(label, r, 0);
        g->addWidget(w, r++, 1, 1, 3);
    };
    row(ui.LabelLemmaFolder, ui.ElFolderNameEditLemmaFile);
    g->addWidget(ui.LabelLemmaFileTypes, r, 0);
    g->addWidget(ui.FilterComboBoxLemmaFile, r++, 1, Qt::AlignLeft);
    row(ui.LabelLemmaMarkupContext, ui.AdvEditLemmaMarkupContext);
    row(ui.LabelLemmaAttributeContext, ui.AdvEditLemmaAttributeContext);
    row(ui.LabelLemmaExtraAttributeContext, ui.AdvEditLemmaExtraAttributeContext);
    row(ui.LabelLemmaWordContext, ui.AdvEditLemmaWordContext);
    row(ui.LabelLemmaFilename, ui.AdvFileNameEditLemmaFile);
    auto *freqs = new QHBoxLayout;
    freqs->addWidget(ui.ElSpinEditLemmaHeadwordFreq);
    freqs->addSpacing(12);
    freqs->addWidget(ui.LabelLemmaMemberFreq);
    freqs->addWidget(ui.ElSpinEditLemmaMemberFreq);
    freqs->addStretch(1);
    g->addWidget(ui.LabelLemmaHeadwordFreq, r, 0);
    g->addLayout(freqs, r++, 1, 1, 3);
    g->addLayout(buttonRow({ui.AdvGlowButtonBuildLemmaFile}), r++, 0, 1, 4);
    g->addWidget(ui.LabelLemmaInfo, r++, 0, 1, 4);
    g->setRowStretch(r, 1);
    return p;
}

QWidget *TFormFileUtilities::setupTagsPage()
{
    QGridLayout *g = nullptr;
    QWidget *p = addPage(QStringLiteral("TabSheetTags"), tr("Tags"), g);
    ui.LabelTagsFolder = named<QLabel>(p, QStringLiteral("LabelTagsFolder"), tr("Folder"));
    ui.ElFolderNameEditTags =
        input(named<TFileOrFolderEdit>(p, QStringLiteral("ElFolderNameEditTags")));
    ui.LabelTagsFileTypes =
        named<QLabel>(p, QStringLiteral("LabelTagsFileTypes"), tr("Type of files"));
    ui.FilterComboBoxTags = input(named<TFilterComboBox>(p, QStringLiteral("FilterComboBoxTags")));
    ui.FilterComboBoxTags->SetFileTypeItems(true);
    ui.LabelTagMismatchOn = named<QLabel>(p, QStringLiteral("LabelTagMismatchOn"), tr("start"));
    ui.AdvEditTagMismatchOn = input(named<QLineEdit>(p, QStringLiteral("AdvEditTagMismatchOn")));
    ui.LabelTagMismatchOff = named<QLabel>(p, QStringLiteral("LabelTagMismatchOff"), tr("end"));
    ui.AdvEditTagMismatchOff = input(named<QLineEdit>(p, QStringLiteral("AdvEditTagMismatchOff")));
    ui.LabelTagResults = named<QLabel>(p, QStringLiteral("LabelTagResults"), tr("Save results to"));
    ui.AdvFileNameEditTagResults =
        input(named<TFileOrFolderEdit>(p, QStringLiteral("AdvFileNameEditTagResults")));
    ui.AdvFileNameEditTagResults->setKind(TFileOrFolderEdit::Kind::SaveFile);
    ui.LabelTagSpan = named<QLabel>(p, QStringLiteral("LabelTagSpan"), tr("allowed span"));
    ui.ElSpinEditTagSpan =
        input(setRange(named<QSpinBox>(p, QStringLiteral("ElSpinEditTagSpan")), 1, 5000, 2));
    ui.AdvOfficeCheckBoxUppercaseTags = input(named<QCheckBox>(
        p, QStringLiteral("AdvOfficeCheckBoxUppercaseTags"), tr("check all uppercase tags")));
    ui.LabelTagComment = named<QLabel>(p, QStringLiteral("LabelTagComment"), tr("comment"));
    ui.AdvEditTagComment = input(named<QLineEdit>(p, QStringLiteral("AdvEditTagComment")));
    ui.AdvGlowButtonTagMismatches =
        named<QPushButton>(p, QStringLiteral("AdvGlowButtonTagMismatches"), tr("Find mismatches"));

    g->addWidget(ui.LabelTagsFolder, 0, 0);
    g->addWidget(ui.ElFolderNameEditTags, 0, 1, 1, 3);
    g->addWidget(ui.LabelTagsFileTypes, 1, 0);
    g->addWidget(ui.FilterComboBoxTags, 1, 1, 1, 3, Qt::AlignLeft);
    g->addWidget(ui.LabelTagMismatchOn, 2, 0);
    g->addWidget(ui.AdvEditTagMismatchOn, 2, 1);
    g->addWidget(ui.LabelTagMismatchOff, 2, 2);
    g->addWidget(ui.AdvEditTagMismatchOff, 2, 3);
    g->addWidget(ui.LabelTagSpan, 3, 0);
    g->addWidget(ui.ElSpinEditTagSpan, 3, 1, Qt::AlignLeft);
    g->addWidget(ui.AdvOfficeCheckBoxUppercaseTags, 3, 2, 1, 2);
    g->addWidget(ui.LabelTagComment, 4, 0);
    g->addWidget(ui.AdvEditTagComment, 4, 1);
    g->addWidget(ui.LabelTagResults, 5, 0);
    g->addWidget(ui.AdvFileNameEditTagResults, 5, 1, 1, 3);
    g->addLayout(buttonRow({ui.AdvGlowButtonTagMismatches}), 6, 0, 1, 4);
    g->setColumnStretch(3, 1);
    g->setRowStretch(7, 1);
    return p;
}

QWidget *TFormFileUtilities::setupMovePage()
{
    QGridLayout *g = nullptr;
    QWidget *p = addPage(QStringLiteral("TabSheetMoveFiles"), tr("Move files"), g);
    ui.LabelMoveSource =
        named<QLabel>(p, QStringLiteral("LabelMoveSource"), tr("Source files folder"));
    ui.AdvDirectoryEditMoveSubFolders =
        input(named<TFileOrFolderEdit>(p, QStringLiteral("AdvDirectoryEditMoveSubFolders")));
    ui.LabelMoveTemplate =
        named<QLabel>(p, QStringLiteral("LabelMoveTemplate"), tr("Template (e.g. ??AAAA*)"));
    ui.AdvEditMoveSubFoldersTemplate = input(named<QLineEdit>(
        p, QStringLiteral("AdvEditMoveSubFoldersTemplate"), QStringLiteral("AAAA*")));
    ui.AdvOfficeRadioGroupMoveFilesAction = input(
        named<TRadioGroup>(p, QStringLiteral("AdvOfficeRadioGroupMoveFilesAction"), tr("Action")));
    ui.AdvOfficeRadioGroupMoveFilesAction->SetItems({tr("copy"), tr("move")});
    ui.AdvOfficeRadioGroupMoveFilesAction->SetItemIndex(0);
    ui.LabelMoveDestination =
        named<QLabel>(p, QStringLiteral("LabelMoveDestination"), tr("Destination folder"));
    ui.MyOpenFolderDialogMoveFilesDestin =
        input(named<TFileOrFolderEdit>(p, QStringLiteral("MyOpenFolderDialogMoveFilesDestin")));
    ui.LabelMoveExamples = named<QLabel>(
        p, QStringLiteral("LabelMoveExamples"),
        tr("Examples:\nAAAA* will use the first four characters to generate a folder-name.\n"
           "??AA* will take the third and fourth characters only to generate a folder-name."));
    ui.AdvOfficeRadioGroupMoveFilesTemplateUse = input(named<TRadioGroup>(
        p, QStringLiteral("AdvOfficeRadioGroupMoveFilesTemplateUse"), tr("Template use")));
    ui.AdvOfficeRadioGroupMoveFilesTemplateUse->SetItems(
        {tr("as explained at left"), tr("Windows file-specifications")});
    ui.AdvOfficeRadioGroupMoveFilesTemplateUse->SetItemIndex(0);
    ui.AdvGlowButtonMoveToSubFolders =
        named<QPushButton>(p, QStringLiteral("AdvGlowButtonMoveToSubFolders"), tr("Copy/Move now"));

    // The examples stand at the left of the template use they explain.
    auto *choices = new QHBoxLayout;
    choices->addWidget(ui.AdvOfficeRadioGroupMoveFilesAction, 0, Qt::AlignTop);
    choices->addSpacing(12);
    choices->addWidget(ui.LabelMoveExamples, 0, Qt::AlignTop);
    choices->addSpacing(12);
    choices->addWidget(ui.AdvOfficeRadioGroupMoveFilesTemplateUse, 0, Qt::AlignTop);
    choices->addStretch(1);
    g->addWidget(ui.LabelMoveSource, 0, 0);
    g->addWidget(ui.AdvDirectoryEditMoveSubFolders, 0, 1, 1, 2);
    g->addWidget(ui.LabelMoveTemplate, 1, 0);
    g->addWidget(ui.AdvEditMoveSubFoldersTemplate, 1, 1, Qt::AlignLeft);
    g->addWidget(ui.LabelMoveDestination, 2, 0);
    g->addWidget(ui.MyOpenFolderDialogMoveFilesDestin, 2, 1, 1, 2);
    g->addLayout(choices, 3, 0, 1, 3);
    g->addLayout(buttonRow({ui.AdvGlowButtonMoveToSubFolders}), 4, 0, 1, 3);
    g->setColumnStretch(2, 1);
    g->setRowStretch(5, 1);
    return p;
}

QWidget *TFormFileUtilities::setupCountDeletePage()
{
    QGridLayout *g = nullptr;
    QWidget *p = addPage(QStringLiteral("TabSheetCountDelete"), tr("Count and/or Delete"), g);
    ui.LabelRootDelete = named<QLabel>(p, QStringLiteral("LabelRootDelete"), tr("Root folder"));
    ui.ElFolderNameEditRootDelete =
        input(named<TFileOrFolderEdit>(p, QStringLiteral("ElFolderNameEditRootDelete")));
    ui.LabelDeleteFileSpecs = named<QLabel>(p, QStringLiteral("LabelDeleteFileSpecs"),
                                            tr("Files to find (e.g. *.txt;*.xml;baby??.doll)"));
    ui.AdvEditDeleteFileSpecs =
        input(named<QLineEdit>(p, QStringLiteral("AdvEditDeleteFileSpecs"), QStringLiteral("*.*")));
    ui.AdvOfficeCheckBoxDeleteSubFolders = input(named<QCheckBox>(
        p, QStringLiteral("AdvOfficeCheckBoxDeleteSubFolders"), tr("in sub-folders too")));
    ui.AdvOfficeCheckBoxDeleteRemoveSubFolders =
        input(named<QCheckBox>(p, QStringLiteral("AdvOfficeCheckBoxDeleteRemoveSubFolders"),
                               tr("remove sub-folders if empty")));
    ui.AdvGlowButtonCount =
        named<QPushButton>(p, QStringLiteral("AdvGlowButtonCount"), tr("Count"));
    ui.AdvGlowButtonDeleteNow =
        named<QPushButton>(p, QStringLiteral("AdvGlowButtonDeleteNow"), tr("Delete now"));

    g->addWidget(ui.LabelRootDelete, 0, 0);
    g->addWidget(ui.ElFolderNameEditRootDelete, 0, 1);
    g->addWidget(ui.LabelDeleteFileSpecs, 1, 0);
    g->addWidget(ui.AdvEditDeleteFileSpecs, 1, 1);
    g->addWidget(ui.AdvOfficeCheckBoxDeleteSubFolders, 2, 1);
    g->addWidget(ui.AdvOfficeCheckBoxDeleteRemoveSubFolders, 3, 1);
    g->addLayout(buttonRow({ui.AdvGlowButtonCount, ui.AdvGlowButtonDeleteNow}), 4, 0, 1, 2);
    g->setRowStretch(5, 1);
    return p;
}

QWidget *TFormFileUtilities::setupRenamePage()
{
    QGridLayout *g = nullptr;
    QWidget *p = addPage(QStringLiteral("TabSheetRename"), tr("Rename"), g);
    ui.LabelRenameFolder = named<QLabel>(p, QStringLiteral("LabelRenameFolder"), tr("Folder"));
    ui.ElFolderNameEditRename =
        input(named<TFileOrFolderEdit>(p, QStringLiteral("ElFolderNameEditRename")));
    ui.LabelRenameFindMask = named<QLabel>(p, QStringLiteral("LabelRenameFindMask"),
                                           tr("Files to find (e.g. *.txt;*.xml;baby??.doll)"));
    ui.ElEditRenameFindMask =
        input(named<QLineEdit>(p, QStringLiteral("ElEditRenameFindMask"), QStringLiteral("*.TXT")));
    ui.AdvOfficeCheckBoxRenameSubFolders = input(named<QCheckBox>(
        p, QStringLiteral("AdvOfficeCheckBoxRenameSubFolders"), tr("and sub-folders too")));
    ui.LabelRenameMask =
        named<QLabel>(p, QStringLiteral("LabelRenameMask"), tr("Mask for new name (e.g. SUN###)"));
    ui.LabeledEditRenameMask = input(named<QLineEdit>(p, QStringLiteral("LabeledEditRenameMask")));
    ui.LabelRenameMask->setBuddy(ui.LabeledEditRenameMask);
    ui.LabelRenameStartNumber =
        named<QLabel>(p, QStringLiteral("LabelRenameStartNumber"), tr("Start number"));
    ui.ElSpinEditRename =
        input(setRange(named<QSpinBox>(p, QStringLiteral("ElSpinEditRename")), 0, 999999999, 0));
    ui.LabelRenameTemplate =
        named<QLabel>(p, QStringLiteral("LabelRenameTemplate"), tr("Template for new name"));
    ui.AdvEditRenameTemplate = input(named<QLineEdit>(p, QStringLiteral("AdvEditRenameTemplate")));
    ui.LabelRenameDateFormatOLD =
        named<QLabel>(p, QStringLiteral("LabelRenameDateFormatOLD"), tr("dates"));
    ui.AdvEditRenameDateFormatOLD = input(named<QLineEdit>(
        p, QStringLiteral("AdvEditRenameDateFormatOLD"), QStringLiteral("yyyy_mm_dd")));
    ui.LabelRenameDateFormatNEW =
        named<QLabel>(p, QStringLiteral("LabelRenameDateFormatNEW"), tr("new format"));
    ui.AdvEditRenameDateFormatNEW = input(named<QLineEdit>(
        p, QStringLiteral("AdvEditRenameDateFormatNEW"), QStringLiteral("yyyy_mm_dd")));
    ui.AdvOfficeCheckBoxRenameMoveByDate = input(named<QCheckBox>(
        p, QStringLiteral("AdvOfficeCheckBoxRenameMoveByDate"), tr("move by date")));
    ui.MemoRename = named<QPlainTextEdit>(p, QStringLiteral("MemoRename"));
    ui.MemoRename->setReadOnly(true);
    ui.ButtonFindRenames =
        named<QPushButton>(p, QStringLiteral("ButtonFindRenames"), tr("Find Files"));
    lx::SetButtonImage(ui.ButtonFindRenames, lx::kImageFind);
    ui.ButtonRename = named<QPushButton>(p, QStringLiteral("ButtonRename"), tr("Rename"));
    ui.ButtonRename->setEnabled(false);

    g->addWidget(ui.LabelRenameFolder, 0, 0);
    g->addWidget(ui.ElFolderNameEditRename, 0, 1, 1, 4);
    g->addWidget(ui.LabelRenameFindMask, 1, 0);
    g->addWidget(ui.ElEditRenameFindMask, 1, 1, 1, 2);
    g->addWidget(ui.AdvOfficeCheckBoxRenameSubFolders, 1, 3, 1, 2);
    g->addWidget(ui.LabelRenameMask, 2, 0);
    g->addWidget(ui.LabeledEditRenameMask, 2, 1, 1, 2);
    g->addWidget(ui.LabelRenameStartNumber, 2, 3);
    g->addWidget(ui.ElSpinEditRename, 2, 4, Qt::AlignLeft);
    g->addWidget(ui.LabelRenameTemplate, 3, 0);
    g->addWidget(ui.AdvEditRenameTemplate, 3, 1, 1, 2);
    g->addWidget(ui.AdvOfficeCheckBoxRenameMoveByDate, 3, 3, 1, 2);
    g->addWidget(ui.LabelRenameDateFormatOLD, 4, 0);
    g->addWidget(ui.AdvEditRenameDateFormatOLD, 4, 1);
    g->addWidget(ui.LabelRenameDateFormatNEW, 4, 2);
    g->addWidget(ui.AdvEditRenameDateFormatNEW, 4, 3, 1, 2);
    g->addLayout(buttonRow({ui.ButtonFindRenames, ui.ButtonRename}), 5, 0, 1, 5);
    g->addWidget(ui.MemoRename, 6, 0, 1, 5);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(4, 1);
    g->setRowStretch(6, 1);
    return p;
}

QWidget *TFormFileUtilities::setupSplitterPage()
{
    QGridLayout *g = nullptr;
    QWidget *p = addPage(QStringLiteral("TabSheetSplitter"), tr("Splitter"), g);
    ui.LabelSplitterSource =
        named<QLabel>(p, QStringLiteral("LabelSplitterSource"), tr("to split"));
    ui.ElFolderNameEditSplitterSource =
        input(named<TFileOrFolderEdit>(p, QStringLiteral("ElFolderNameEditSplitterSource")));
    ui.AdvOfficeRadioSplitFiles = input(
        named<QRadioButton>(p, QStringLiteral("AdvOfficeRadioSplitFiles"), tr("specific file(s)")));
    ui.AdvOfficeRadioSplitFolders = input(
        named<QRadioButton>(p, QStringLiteral("AdvOfficeRadioSplitFolders"), tr("folderful(s)")));
    // Folderfuls: the chooser takes folders, and the file types and sub-folders apply.
    ui.AdvOfficeRadioSplitFolders->setChecked(true);
    ui.FilterComboBoxSplitter =
        input(named<TFilterComboBox>(p, QStringLiteral("FilterComboBoxSplitter")));
    ui.FilterComboBoxSplitter->SetFileTypeItems(true);
    ui.AdvOfficeCheckBoxSplitterSubFolders = input(named<QCheckBox>(
        p, QStringLiteral("AdvOfficeCheckBoxSplitterSubFolders"), tr("sub-folders too")));
    ui.LabelSplitterDestination =
        named<QLabel>(p, QStringLiteral("LabelSplitterDestination"), tr("destination folder"));
    ui.ElFolderNameEditSplitterDestination =
        input(named<TFileOrFolderEdit>(p, QStringLiteral("ElFolderNameEditSplitterDestination")));
    ui.LabelSplitterMin =
        named<QLabel>(p, QStringLiteral("LabelSplitterMin"), tr("required sizes (min.)"));
    ui.ElSpinEditSplitterMin =
        input(setRange(named<QSpinBox>(p, QStringLiteral("ElSpinEditSplitterMin")), 5, 100000, 5));
    ui.LabelSplitterMax = named<QLabel>(p, QStringLiteral("LabelSplitterMax"), tr("to (max.)"));
    ui.ElSpinEditSplitterMax = input(
        setRange(named<QSpinBox>(p, QStringLiteral("ElSpinEditSplitterMax")), 1, 10000000, 30000));
    ui.LabelSplitterTitleLines =
        named<QLabel>(p, QStringLiteral("LabelSplitterTitleLines"), tr("title lines"));
    ui.ElSpinEditSplitterTitleLines = input(
        setRange(named<QSpinBox>(p, QStringLiteral("ElSpinEditSplitterTitleLines")), 0, 1000, 0));
    ui.LabelSplitterSeparator = named<QLabel>(p, QStringLiteral("LabelSplitterSeparator"),
                                              tr("start/end of text separator"));
    ui.AdvEditSplitterSeparator =
        input(named<QLineEdit>(p, QStringLiteral("AdvEditSplitterSeparator")));
    ui.AdvOfficeCheckBoxSplitAfter = input(named<QCheckBox>(
        p, QStringLiteral("AdvOfficeCheckBoxSplitAfter"), tr("split AFTER separator")));
    ui.AdvOfficeCheckBoxSplitAfter->setChecked(true);
    ui.AdvOfficeCheckBoxBracketFirstLine = input(named<QCheckBox>(
        p, QStringLiteral("AdvOfficeCheckBoxBracketFirstLine"), tr("<bracket first line>")));
    ui.AdvOfficeCheckBoxBracketFirstLine->setChecked(true);
    ui.LabelSplitterFolder = named<QLabel>(p, QStringLiteral("LabelSplitterFolder"));
    ui.ListBoxSplitterResults = named<QListWidget>(p, QStringLiteral("ListBoxSplitterResults"));
    ui.ButtonSplitterOK =
        named<QPushButton>(p, QStringLiteral("ButtonSplitterOK"), tr("Split now"));

    auto *sourceKind = new QHBoxLayout;
    sourceKind->addWidget(ui.AdvOfficeRadioSplitFiles);
    sourceKind->addWidget(ui.AdvOfficeRadioSplitFolders);
    sourceKind->addWidget(ui.FilterComboBoxSplitter);
    sourceKind->addWidget(ui.AdvOfficeCheckBoxSplitterSubFolders);
    sourceKind->addStretch(1);
    auto *sizes = new QHBoxLayout;
    sizes->addWidget(ui.ElSpinEditSplitterMin);
    sizes->addWidget(ui.LabelSplitterMax);
    sizes->addWidget(ui.ElSpinEditSplitterMax);
    sizes->addSpacing(12);
    sizes->addWidget(ui.LabelSplitterTitleLines);
    sizes->addWidget(ui.ElSpinEditSplitterTitleLines);
    sizes->addStretch(1);
    auto *options = new QHBoxLayout;
    options->addWidget(ui.AdvOfficeCheckBoxSplitAfter);
    options->addWidget(ui.AdvOfficeCheckBoxBracketFirstLine);
    options->addStretch(1);

    g->addWidget(ui.LabelSplitterSource, 0, 0);
    g->addWidget(ui.ElFolderNameEditSplitterSource, 0, 1);
    g->addLayout(sourceKind, 1, 1);
    g->addWidget(ui.LabelSplitterDestination, 2, 0);
    g->addWidget(ui.ElFolderNameEditSplitterDestination, 2, 1);
    g->addWidget(ui.LabelSplitterMin, 3, 0);
    g->addLayout(sizes, 3, 1);
    g->addWidget(ui.LabelSplitterSeparator, 4, 0);
    g->addWidget(ui.AdvEditSplitterSeparator, 4, 1);
    g->addLayout(options, 5, 1);
    g->addLayout(buttonRow({ui.ButtonSplitterOK}), 6, 0, 1, 2);
    g->addWidget(ui.LabelSplitterFolder, 7, 0, 1, 2);
    g->addWidget(ui.ListBoxSplitterResults, 8, 0, 1, 2);
    g->setRowStretch(8, 1);
    return p;
}

QWidget *TFormFileUtilities::setupJoinerPage()
{
    QGridLayout *g = nullptr;
    QWidget *p = addPage(QStringLiteral("TabSheetJoiner"), tr("Joiner"), g);
    ui.LabelJoinerSource =
        named<QLabel>(p, QStringLiteral("LabelJoinerSource"), tr("Folder with files to join"));
    ui.ElFolderNameEditJoinerSource =
        input(named<TFileOrFolderEdit>(p, QStringLiteral("ElFolderNameEditJoinerSource")));
    ui.LabelJoinerFileSpecs =
        named<QLabel>(p, QStringLiteral("LabelJoinerFileSpecs"), tr("file specifications:"));
    ui.AdvEditJoinerFileSpecs =
        input(named<QLineEdit>(p, QStringLiteral("AdvEditJoinerFileSpecs"), QStringLiteral("*.*")));
    ui.AdvOfficeCheckBoxJoinerSubFolders = input(named<QCheckBox>(
        p, QStringLiteral("AdvOfficeCheckBoxJoinerSubFolders"), tr("and sub-folders too")));
    ui.AdvOfficeCheckBoxJoinerSubFolders->setChecked(true);
    ui.LabelJoinerDestination =
        named<QLabel>(p, QStringLiteral("LabelJoinerDestination"), tr("Destination folder: "));
    ui.ElFolderNameEditJoinerDestination =
        input(named<TFileOrFolderEdit>(p, QStringLiteral("ElFolderNameEditJoinerDestination")));
    ui.LabelJoinerMaxSize =
        named<QLabel>(p, QStringLiteral("LabelJoinerMaxSize"), tr("Max. size (Kbytes) "));
    ui.ElSpinEditJoinerMaxSize = input(setRange(
        named<QSpinBox>(p, QStringLiteral("ElSpinEditJoinerMaxSize")), 10, 10000000, 1000));
    ui.CheckBoxSameStructure = input(named<QCheckBox>(p, QStringLiteral("CheckBoxSameStructure"),
                                                      tr("recreate same sub-folders as source")));
    ui.CheckBoxSameStructure->setChecked(true);
    ui.CheckBoxOneFilePerFolder = input(named<QCheckBox>(
        p, QStringLiteral("CheckBoxOneFilePerFolder"), tr("one text file for each folderful")));
    ui.LabelJoinerMarker =
        named<QLabel>(p, QStringLiteral("LabelJoinerMarker"), tr("End of text marker"));
    ui.AdvEditJoinerMarker = input(named<QLineEdit>(p, QStringLiteral("AdvEditJoinerMarker")));
    ui.ProgressBarJoiner = named<QProgressBar>(p, QStringLiteral("ProgressBarJoiner"));
    ui.ProgressBarJoiner->setRange(0, 100);
    ui.ProgressBarJoiner->setValue(0);
    ui.ButtonJoin = named<QPushButton>(p, QStringLiteral("ButtonJoin"), tr("Join now"));

    g->addWidget(ui.LabelJoinerSource, 0, 0);
    g->addWidget(ui.ElFolderNameEditJoinerSource, 0, 1, 1, 2);
    g->addWidget(ui.LabelJoinerFileSpecs, 1, 0);
    g->addWidget(ui.AdvEditJoinerFileSpecs, 1, 1);
    g->addWidget(ui.AdvOfficeCheckBoxJoinerSubFolders, 1, 2);
    g->addWidget(ui.LabelJoinerDestination, 2, 0);
    g->addWidget(ui.ElFolderNameEditJoinerDestination, 2, 1, 1, 2);
    g->addWidget(ui.LabelJoinerMaxSize, 3, 0);
    g->addWidget(ui.ElSpinEditJoinerMaxSize, 3, 1, Qt::AlignLeft);
    g->addWidget(ui.CheckBoxSameStructure, 4, 1, 1, 2);
    g->addWidget(ui.CheckBoxOneFilePerFolder, 5, 1, 1, 2);
    g->addWidget(ui.LabelJoinerMarker, 6, 0);
    g->addWidget(ui.AdvEditJoinerMarker, 6, 1);
    g->addLayout(buttonRow({ui.ButtonJoin}), 7, 0, 1, 3);
    g->addWidget(ui.ProgressBarJoiner, 8, 0, 1, 3);
    g->setRowStretch(9, 1);
    return p;
}

QWidget *TFormFileUtilities::setupChunkerPage()
{
    QGridLayout *g = nullptr;
    QWidget *p = addPage(QStringLiteral("TabSheetChunker"), tr("File Chunker"), g);
    ui.LabelFileToChunk = named<QLabel>(p, QStringLiteral("LabelFileToChunk"), tr("file to chunk"));
    ui.ElFileNameEditFileToChunk =
        input(named<TFileOrFolderEdit>(p, QStringLiteral("ElFileNameEditFileToChunk")));
    ui.ElFileNameEditFileToChunk->setKind(TFileOrFolderEdit::Kind::OpenFile);
    ui.LabelCopyChunks =
        named<QLabel>(p, QStringLiteral("LabelCopyChunks"), tr("drive and folder for chunks"));
    ui.ElFolderNameEditCopyChunks =
        input(named<TFileOrFolderEdit>(p, QStringLiteral("ElFolderNameEditCopyChunks")));
    ui.LabelChunkSize =
        named<QLabel>(p, QStringLiteral("LabelChunkSize"), tr("size of each chunk (Kb)"));
    // Arrows step by 100, Page Up and Page Down by 1000.
    ui.ElSpinEditChunkSize = input(setRange(
        named<QSpinBox>(p, QStringLiteral("ElSpinEditChunkSize")), 100, 10000000, 1000, 100));
    ui.CheckBoxCompressWhileChunking = input(named<QCheckBox>(
        p, QStringLiteral("CheckBoxCompressWhileChunking"), tr("compress while chunking")));
    ui.LabelRestoreFirstChunk =
        named<QLabel>(p, QStringLiteral("LabelRestoreFirstChunk"), tr("first chunk"));
    ui.ElFileNameEditRestoreFirstChunk =
        input(named<TFileOrFolderEdit>(p, QStringLiteral("ElFileNameEditRestoreFirstChunk")));
    ui.ElFileNameEditRestoreFirstChunk->setKind(TFileOrFolderEdit::Kind::OpenFile);
    ui.LabelRestoreChunks =
        named<QLabel>(p, QStringLiteral("LabelRestoreChunks"), tr("restore to"));
    ui.ElFolderNameEditRestoreChunks =
        input(named<TFileOrFolderEdit>(p, QStringLiteral("ElFolderNameEditRestoreChunks")));
    ui.CheckBoxDeleteChunks = input(named<QCheckBox>(p, QStringLiteral("CheckBoxDeleteChunks"),
                                                     tr("delete chunks afterwards")));
    ui.ButtonCopyBigFile = named<QPushButton>(p, QStringLiteral("ButtonCopyBigFile"), tr("Copy"));
    ui.ButtonRestoreBigFile =
        named<QPushButton>(p, QStringLiteral("ButtonRestoreBigFile"), tr("Restore"));

    g->addWidget(ui.LabelFileToChunk, 0, 0);
    g->addWidget(ui.ElFileNameEditFileToChunk, 0, 1, 1, 2);
    g->addWidget(ui.LabelCopyChunks, 1, 0);
    g->addWidget(ui.ElFolderNameEditCopyChunks, 1, 1, 1, 2);
    g->addWidget(ui.LabelChunkSize, 2, 0);
    g->addWidget(ui.ElSpinEditChunkSize, 2, 1, Qt::AlignLeft);
    g->addWidget(ui.CheckBoxCompressWhileChunking, 2, 2);
    g->addLayout(buttonRow({ui.ButtonCopyBigFile}), 3, 0, 1, 3);
    g->addItem(new QSpacerItem(0, 16), 4, 0);
    g->addWidget(ui.LabelRestoreFirstChunk, 5, 0);
    g->addWidget(ui.ElFileNameEditRestoreFirstChunk, 5, 1, 1, 2);
    g->addWidget(ui.LabelRestoreChunks, 6, 0);
    g->addWidget(ui.ElFolderNameEditRestoreChunks, 6, 1, 1, 2);
    g->addWidget(ui.CheckBoxDeleteChunks, 7, 1, 1, 2);
    g->addLayout(buttonRow({ui.ButtonRestoreBigFile}), 8, 0, 1, 3);
    g->setColumnStretch(2, 1);
    g->setRowStretch(9, 1);
    return p;
}

QWidget *TFormFileUtilities::setupFindHolesPage()
{
    QGridLayout *g = nullptr;
    QWidget *p = addPage(QStringLiteral("TabSheetFindHoles"), tr("Find Holes"), g);
    ui.ElFolderNameEditHoles =
        input(named<TFileOrFolderEdit>(p, QStringLiteral("ElFolderNameEditHoles")));
    ui.LabelHolesFileSpecs =
        named<QLabel>(p, QStringLiteral("LabelHolesFileSpecs"), tr("File specifications"));
    ui.FilterComboBoxHoles =
        input(named<TFilterComboBox>(p, QStringLiteral("FilterComboBoxHoles")));
    ui.FilterComboBoxHoles->SetFileTypeItems(true);
    ui.AdvOfficeCheckBoxHolesSubFolders = input(named<QCheckBox>(
        p, QStringLiteral("AdvOfficeCheckBoxHolesSubFolders"), tr("process sub-folders too")));
    ui.AdvOfficeCheckBoxHolesConfirm = input(
        named<QCheckBox>(p, QStringLiteral("AdvOfficeCheckBoxHolesConfirm"), tr("confirm first")));
    ui.AdvOfficeCheckBoxHolesDeleteAll = input(named<QCheckBox>(
        p, QStringLiteral("AdvOfficeCheckBoxHolesDeleteAll"), tr("delete all found")));
    for (QCheckBox *box : {ui.AdvOfficeCheckBoxHolesSubFolders, ui.AdvOfficeCheckBoxHolesConfirm,
                           ui.AdvOfficeCheckBoxHolesDeleteAll})
        box->setChecked(true);
    ui.ProgressBarHoles = named<QProgressBar>(p, QStringLiteral("ProgressBarHoles"));
    ui.ProgressBarHoles->setRange(0, 100);
    ui.ProgressBarHoles->setValue(0);
    ui.ListBoxHoles = named<QListWidget>(p, QStringLiteral("ListBoxHoles"));
    // The page has no working operation: its button stays disabled.
    ui.ButtonFindHoles = named<QPushButton>(p, QStringLiteral("ButtonFindHoles"), tr("Find Holes"));
    ui.ButtonFindHoles->setEnabled(false);

    auto *options = new QHBoxLayout;
    options->addWidget(ui.AdvOfficeCheckBoxHolesSubFolders);
    options->addWidget(ui.AdvOfficeCheckBoxHolesConfirm);
    options->addWidget(ui.AdvOfficeCheckBoxHolesDeleteAll);
    options->addStretch(1);
    g->addWidget(ui.ElFolderNameEditHoles, 0, 0, 1, 2);
    g->addWidget(ui.LabelHolesFileSpecs, 1, 0);
    g->addWidget(ui.FilterComboBoxHoles, 1, 1, Qt::AlignLeft);
    g->addLayout(options, 2, 0, 1, 2);
    g->addLayout(buttonRow({ui.ButtonFindHoles}), 3, 0, 1, 2);
    g->addWidget(ui.ProgressBarHoles, 4, 0, 1, 2);
    g->addWidget(ui.ListBoxHoles, 5, 0, 1, 2);
    g->setRowStretch(5, 1);
    return p;
}

void TFormFileUtilities::setUpWalkers()
{
    for (TFileAndDirIterator *w :
         {&FileAndDirIteratorRename, &FileAndDirIteratorMoveSubFolders, &FileAndDirIteratorSplitter,
          &FileAndDirIteratorTimeDate, &FileAndDirIteratorLemmaFile, &FileAndDirIteratorTags,
          &FileAndDirIteratorJoiner, &FileAndDirIteratorHoles, &FileAndDirIteratorCompareFiles}) {
        w->SortByName = true;
        w->AcceptHiddenFiles = false;
        w->AcceptHiddenFolders = false;
        w->ReadZips = true;
        w->ZipMask = QStringLiteral("*.*");
        w->FolderMask = QStringLiteral("*.*");
    }
    // Plain files only.
    FileAndDirIteratorRename.ReadZips = false;
    FileAndDirIteratorTimeDate.ReadZips = false;
    FileAndDirIteratorHoles.ReadZips = false;
    FileAndDirIteratorTimeDate.SubFolders = true;
    FileAndDirIteratorTags.OnFilesProgress = [this](int percent) {
        return FileAndDirIteratorTagsFilesProgress(percent);
    };
    FileAndDirIteratorTimeDate.OnFilesProgress = [this](int percent) {
        return SetStatusProgressBar2(percent);
    };
}

QList<QWidget *> TFormFileUtilities::Pages() const
{
    QList<QWidget *> pages;
    for (int i = 0; i < ui.PageControl1->count(); ++i)
        pages.append(ui.PageControl1->widget(i));
    return pages;
}

std::int32_t TFormFileUtilities::PageHelpContext(int pageIndex)
{
    return pageIndex >= 0 && pageIndex < int(kPageHelp.size()) ? kPageHelp[pageIndex] : 0;
}

QList<QPushButton *> TFormFileUtilities::RunButtons() const
{
    return {ui.ButtonCompare,
            ui.ButtonDeleteFile1,
            ui.ButtonDeleteFile2,
            ui.AdvGlowButtonMakeDatesTimesList,
            ui.AdvGlowButtonShowDatesTimes,
            ui.AdvGlowButtonHighlight,
            ui.AdvGlowButtonHighlighterEdit,
            ui.AdvGlowButtonBuildLemmaFile,
            ui.AdvGlowButtonTagMismatches,
            ui.AdvGlowButtonMoveToSubFolders,
            ui.AdvGlowButtonCount,
            ui.AdvGlowButtonDeleteNow,
            ui.ButtonFindRenames,
            ui.ButtonRename,
            ui.ButtonSplitterOK,
            ui.ButtonJoin,
            ui.ButtonCopyBigFile,
            ui.ButtonRestoreBigFile,
            ui.ButtonFindHoles};
}

void TFormFileUtilities::AdvGlowButtonHighlightClick()
{
    dossierkit::HighlighterLoadTextAndWords(this, ui.AdvFileNameEditHighlighter->text().trimmed(),
                                            ui.AdvFileNameEditHighlightWords->text().trimmed(),
                                            FormOneTextFileShower,
                                            TUtilitiesBaseRepositoryForm::ui.AdvOfficeStatusBar1);
}

void TFormFileUtilities::AdvGlowButtonHighlighterEditClick()
{
    dossierkit::HighlighterEditWords(this, ui.AdvFileNameEditHighlightWords->text().trimmed());
}

void TFormFileUtilities::DoCreateStuff()
{
    TUtilitiesBaseRepositoryForm::DoCreateStuff();
    ui.LabelMatchPercent->clear();
    ui.LabelSplitterFolder->clear();
    ui.LabelLemmaInfo->clear();
    ui.ProgressBarJoiner->setValue(0);
    ui.ProgressBarHoles->setValue(0);
    ui.ButtonDeleteFile1->setEnabled(false);
    ui.ButtonDeleteFile2->setEnabled(false);
    FileDates.DatesAndTimesStringlist.clear();
    TagMismatches.tag_mismatches.clear();
    SplitResults.clear();

    QString folder = GetUserReadWriteFolder();
    if (!folder.isEmpty() && !folder.endsWith(u'/'))
        folder += u'/';
    ui.AdvFileNameEditDatesResults->setText(folder + QStringLiteral("dates_listed.txt"));
    // The chunker's work folder: the user's read-write data folder, never the runtime folder.
    FileChunker1.WorkFolder = folder;
    for (TFileOrFolderEdit *edit : {ui.AdvFileNameEditTagResults, ui.AdvFileNameEditLemmaFile}) {
        edit->setFilter(kTextFileFilter);
        edit->setDefaultExt(QStringLiteral("txt"));
    }

    // The inputs of the last session replace the initial values.
    ApplyKeptInputs(m_savedInputs, m_inputs);
    m_savedInputs.clear();

    ui.PageControl1->setCurrentWidget(ui.TabSheetDates);
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame = geometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void TFormFileUtilities::DoShowStuff()
{
    TUtilitiesBaseRepositoryForm::DoShowStuff();
    AdvOfficeRadioGroupMoveFilesActionClick();
    const QString file1 = ui.ElFileNameEditCompare1->text().trimmed();
    if (!file1.isEmpty())
        ui.ElFileNameEditCompare1->setInitialDir(QFileInfo(file1).absolutePath());
}

void TFormFileUtilities::DoActivateStuff()
{
    TUtilitiesBaseRepositoryForm::DoActivateStuff();
}

void TFormFileUtilities::CorrigeFormScreenRes()
{
    TUtilitiesBaseRepositoryForm::CorrigeFormScreenRes();
}

void TFormFileUtilities::LinkStatusBarToForm()
{
    TUtilitiesBaseRepositoryForm::LinkStatusBarToForm();
    // The help-context step: each page gets its own.
    const QList<QWidget *> pages = Pages();
    for (int i = 0; i < pages.size(); ++i)
        setHelpContext(pages[i], PageHelpContext(i));
}

void TFormFileUtilities::MessageFromCallingProgram(std::uint32_t wParam, std::uint32_t lParam)
{
    TUtilitiesBaseRepositoryForm::MessageFromCallingProgram(wParam, lParam);
}

void TFormFileUtilities::StatusPanelClick(int panel)
{
    TUtilitiesBaseRepositoryForm::StatusPanelClick(panel);
    switch (lx::PanelIndexToPanelFunction(panel)) {
    case lx::spStop:
        // Adds 1, staying at the highest state rather than wrapping round to "running".
        if (global_panic_state < 255)
            ++global_panic_state;
        break;
    case lx::spHelp:
        if (auto *dm = TDataModuleLantrovex::instance())
            (void)dm->HandleAHelpFileChoice(PageHelpContext(ui.PageControl1->currentIndex()));
        break;
    default:
        break;
    }
}

void TFormFileUtilities::PageControl1Change()
{
    ui.ButtonDeleteFile1->setEnabled(false);
    ui.ButtonDeleteFile2->setEnabled(false);
    // During a run they come back disabled too.
    if (m_running) {
        m_buttonStates.insert(ui.ButtonDeleteFile1, false);
        m_buttonStates.insert(ui.ButtonDeleteFile2, false);
    }
}

void TFormFileUtilities::AdvOfficeRadioGroupMoveFilesActionClick()
{
    const bool move = ui.AdvOfficeRadioGroupMoveFilesAction->ItemIndex() == 1;
    ui.AdvGlowButtonMoveToSubFolders->setText(
        lx::FormatRes(u"_LXXNow", {lx::Res(move ? u"_LXMove" : u"_LXCopy")}));
}

void TFormFileUtilities::StartBusy()
{
    // A close asked for while the checks yielded stops the run at once.
    global_panic_state = ClosePutOff() ? 1 : 0;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_busy = true;
    if (global_progress) {
        const QPoint centre = mapToGlobal(rect().center());
        global_progress->ClearAllAndShow(centre.x(), centre.y(), global_progress->AtShellOrTool);
    }
    lx::SetProcessStopButtonEnabled(ui.AdvOfficeStatusBar1, lx::spStop, true);
}

void TFormFileUtilities::EndBusy()
{
    if (!m_busy)
        return;
    m_busy = false;
    if (global_progress)
        global_progress->Hide();
    QApplication::restoreOverrideCursor();
    lx::SetProcessStopButtonEnabled(ui.AdvOfficeStatusBar1, lx::spStop, false);
}

bool TFormFileUtilities::FileAndDirIteratorTagsFilesProgress(int percent)
{
    return SetStatusProgressBar2(percent);
}

void TFormFileUtilities::AdvGlowButtonTagMismatchesClick()
{
    if (m_running)
        return;
    RunScope run(*this);
    SetStatusPanelText(QString());
    (void)SetStatusProgressBar2(0);
    const QString on = ui.AdvEditTagMismatchOn->text().trimmed();
    const QString off = ui.AdvEditTagMismatchOff->text().trimmed();
    const QString results = ui.AdvFileNameEditTagResults->text().trimmed();
    if (on.isEmpty() || off.isEmpty() || results.isEmpty())
        return;
    if (!QFileInfo(ui.ElFolderNameEditTags->text().trimmed()).isDir() &&
        !ui.ElFolderNameEditTags->CheckFileOrFolderExists())
        return;
    const QString folder = ui.ElFolderNameEditTags->text().trimmed();

    StartBusy();
    dossierkit::TagMismatchRun &tags = TagMismatches;
    tags.comment_tag = ui.AdvEditTagComment->text().trimmed();
    tags.check_uppercase_tags = ui.AdvOfficeCheckBoxUppercaseTags->isChecked();
    tags.tag_allowed_span = ui.ElSpinEditTagSpan->value();
    tags.tag_mismatch_on = on;
    tags.tag_mismatch_off = off;
    tags.fallback_code_page = GetSystemAnsiCodePage();
    (void)tags.FindMismatches(FileAndDirIteratorTags, folder, ui.FilterComboBoxTags->CurrentMask());
    EndBusy();

    // The files checked: after a Stop, fewer than were found.
    SetStatusPanelText(lx::FormatRes(u"_LXDoneN", {double(FileAndDirIteratorTags.FilesDone())}));
    (void)SetStatusProgressBar2(0);
    if (tags.tag_mismatches.isEmpty())
        return;
    if (!lx::SaveLinesAsUtf16(results, tags.tag_mismatches)) {
        lx::FailedToSave(this, results);
        return;
    }
    TryToEdit(this, results);
}

void TFormFileUtilities::AdvGlowButtonMakeDatesTimesListClick()
{
    runDates(false);
}

void TFormFileUtilities::AdvGlowButtonShowDatesTimesClick()
{
    runDates(true);
}

void TFormFileUtilities::runDates(bool justListing)
{
    if (m_running)
        return;
    RunScope run(*this);
    SetStatusPanelText(QString());
    (void)SetStatusProgressBar2(0);
    const QString folder = ui.ElFolderNameEditTimeDate->text().trimmed();
    const QString results = ui.AdvFileNameEditDatesResults->text().trimmed();
    if (folder.isEmpty() || results.isEmpty() || !lx::files::DirExists(folder) ||
        !lx::files::DirExists(QFileInfo(results).absolutePath())) {
        lx::FormNotFilled(this, lx::Res(u"_LXSelectFolder"));
        return;
    }

    StartBusy();
    dossierkit::FileDatesRun &dates = FileDates;
    dates.DatesAndTimesFilename = results;
    dates.DatesAndTimeMask = ui.AdvEditDatesMask->text();
    dates.century = ui.AdvOfficeRadioGroupCentury->ItemIndex();
    const bool subFolders = ui.AdvOfficeCheckBoxDatesSubFolders->isChecked();
    const int found = justListing
                          ? dates.ShowDatesAndTimes(FileAndDirIteratorTimeDate, folder, subFolders)
                          : dates.MakeList(FileAndDirIteratorTimeDate, folder, subFolders);
    EndBusy();
    (void)SetStatusProgressBar2(0);

    if (found == 0) {
        lx::InformationMessage(this, lx::FormatRes(u"_LXNoXSelected", {lx::Res(u"_LXFiles")}));
        return;
    }
    if (!dates.failure.isEmpty()) {
        lx::ErrorMessage(this, dates.failure);
        return;
    }
    if (!lx::SaveLinesAsUtf16(results, dates.DatesAndTimesStringlist)) {
        lx::FailedToSave(this, results);
        return;
    }
    TryToEdit(this, results);
}

void TFormFileUtilities::ButtonCompareClick()
{
    if (m_running)
        return;
    ui.LabelMatchPercent->clear();
    ui.ButtonDeleteFile1->setEnabled(false);
    ui.ButtonDeleteFile2->setEnabled(false);
    for (int i = 0; i < ui.ElCheckGroupCompareResults->Count(); ++i)
        ui.ElCheckGroupCompareResults->SetChecked(i, false);
    const QString file1 = ui.ElFileNameEditCompare1->text().trimmed();
    const QString file2 = ui.ElFileNameEditCompare2->text().trimmed();
    if (!lx::files::FileExists(file1) || !lx::files::FileExists(file2))
        return;

    RunScope run(*this);
    FileComparer1.FileName1 = file1;
    FileComparer1.FileName2 = file2;
    FileComparer1.IgnoreLineEnds = true;
    const auto shortName = [](const QString &name) {
        return lx::files::DisplayName(name.mid(name.lastIndexOf(u'/') + 1));
    };
    SetStatusPanelText(lx::FormatRes(u"_LXComparingS1S2", {shortName(file1), shortName(file2)}));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool compared = FileComparer1.Compare();
    QApplication::restoreOverrideCursor();
    if (!compared) {
        SetStatusPanelText(QString());
        lx::ErrorMessage(this, FileComparer1.Error());
        return;
    }
    ui.LabelMatchPercent->setText(dossierkit::CompareResultLabel(FileComparer1));
    ui.ElCheckGroupCompareResults->SetChecked(0, FileComparer1.SameSize());
    ui.ElCheckGroupCompareResults->SetChecked(1, FileComparer1.SameContents());
    ui.ElCheckGroupCompareResults->SetChecked(2, FileComparer1.SameAttributes());
    ui.ElCheckGroupCompareResults->SetChecked(3, FileComparer1.SameTimeAndDate());
    if (FileComparer1.SameFile()) {
        // Deleting "either copy" would delete the only one.
        SetStatusPanelText(tr("File 1 and File 2 are the same file."));
    } else if (FileComparer1.PerfectDuplicates()) {
        SetStatusPanelText(lx::Res(u"_LXPerfectDuplicates"));
        m_buttonStates.insert(ui.ButtonDeleteFile1, true);
        m_buttonStates.insert(ui.ButtonDeleteFile2, true);
    } else {
        SetStatusPanelText(lx::FormatRes(u"_LXS1S2Differ", {shortName(file1), shortName(file2)}));
    }
}

void TFormFileUtilities::ButtonDeleteFile1Click()
{
    deleteComparedFile(1);
}

void TFormFileUtilities::ButtonDeleteFile2Click()
{
    deleteComparedFile(2);
}

void TFormFileUtilities::deleteComparedFile(int which)
{
    if (m_running)
        return;
    const QString remove = which == 1 ? FileComparer1.FileName1 : FileComparer1.FileName2;
    const QString keep = which == 1 ? FileComparer1.FileName2 : FileComparer1.FileName1;
    if (!lx::OKToDoX(this, lx::FormatRes(u"_LXDeleteXOK", {lx::files::DisplayName(remove)}),
                     kPageHelp[0]))
        return;
    // The pair may have changed since the comparison: never delete the last copy.
    if (!dossierkit::StillDuplicates(keep, remove)) {
        lx::ErrorMessage(this, lx::FormatRes(u"_LXS1S2Differ", {lx::files::DisplayName(keep),
                                                                lx::files::DisplayName(remove)}));
    } else {
        std::error_code error;
        if (!std::filesystem::remove(lx::files::PathFromName(remove), error))
            lx::ErrorMessage(this, lx::files::DisplayName(remove) + QStringLiteral(": ") +
                                       QString::fromStdString(error.message()));
    }
    ui.ButtonDeleteFile1->setEnabled(false);
    ui.ButtonDeleteFile2->setEnabled(false);
}

void TFormFileUtilities::ElFileNameEditCompareDialogExecute(TFileOrFolderEdit *box)
{
    if (box != ui.ElFileNameEditCompare1)
        return;
    const QString file1 = ui.ElFileNameEditCompare1->text().trimmed();
    if (!file1.isEmpty())
        ui.ElFileNameEditCompare2->setInitialDir(QFileInfo(file1).absolutePath());
}

void TFormFileUtilities::AdvGlowButtonCountClick()
{
    if (m_running)
        return;
    if (global_progress)
        global_progress->Hide();
    const QString root = ui.ElFolderNameEditRootDelete->text().trimmed();
    const QString specs = ui.AdvEditDeleteFileSpecs->text().trimmed();
    if (!lx::files::DirExists(root) || specs.isEmpty())
        return;
    RunScope run(*this);
    global_panic_state = 0;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QStringList files =
        lx::ListMatchingFiles(root, specs, ui.AdvOfficeCheckBoxDeleteSubFolders->isChecked());
    QApplication::restoreOverrideCursor();
    lx::InformationMessage(this, lx::FormatRes(u"_LXNTotalFilesToProcess", {double(files.size())}));
}

void TFormFileUtilities::AdvGlowButtonDeleteNowClick()
{
    if (m_running)
        return;
    if (global_progress)
        global_progress->Hide();
    const QString root = ui.ElFolderNameEditRootDelete->text().trimmed();
    const QString specs = ui.AdvEditDeleteFileSpecs->text().trimmed();
    if (!lx::files::DirExists(root) || specs.isEmpty())
        return;
    const bool subFolders = ui.AdvOfficeCheckBoxDeleteSubFolders->isChecked();
    RunScope run(*this);
    const QString question = dossierkit::DeleteQuestionText(specs, root, subFolders);
    if (!lx::OKToDoX(this, lx::FormatRes(u"_LXDoYouWantToX", {question}) + u'?', kPageHelp[6]))
        return;
    global_panic_state = 0;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const lx::DeletedFiles result = lx::DeleteMatchingFiles(
        root, specs, subFolders, ui.AdvOfficeCheckBoxDeleteRemoveSubFolders->isChecked());
    QApplication::restoreOverrideCursor();
    lx::InformationMessage(this, dossierkit::DeletedReport(result));
}

void TFormFileUtilities::boxWithHelp(lx::BoxIcon icon, const QString &text,
                                     std::int32_t helpContext)
{
    lx::BoxRequest r;
    r.owner = this;
    r.text = text;
    r.icon = icon;
    r.caption =
        icon == lx::BoxIcon::Error ? lx::Res(u"_LXError") : QCoreApplication::applicationName();
    r.helpContext = helpContext;
    (void)lx::ShowBox(r);
}

void TFormFileUtilities::CheckBoxOneFilePerFolderClick()
{
    ui.ElSpinEditJoinerMaxSize->setEnabled(!ui.CheckBoxOneFilePerFolder->isChecked());
}

void TFormFileUtilities::ButtonJoinClick()
{
    if (m_running)
        return;
    RunScope run(*this);
    constexpr std::int32_t kHelp = 4670;
    SetStatusPanelText(QString());
    ui.ProgressBarJoiner->setValue(0);
    const QString destination = ui.ElFolderNameEditJoinerDestination->text().trimmed();
    const QString source = ui.ElFolderNameEditJoinerSource->text().trimmed();
    const QString marker = ui.AdvEditJoinerMarker->text().trimmed();
    const auto refuse = [&](const char16_t *id) {
        boxWithHelp(lx::BoxIcon::Error, lx::Res(id), kHelp);
    };
    if (destination.isEmpty() || !lx::files::DirExists(destination))
        return refuse(u"_LXChooseADestinationFolder");
    if (source.isEmpty() || !lx::files::DirExists(source))
        return refuse(u"_LXChooseASourceTextsFolder");
    if (marker.isEmpty())
        return refuse(u"_LXChooseAnEndOfTextSeparator");
    // Names that differ only in case are different folders here.
    std::error_code same;
    if (std::filesystem::equivalent(lx::files::PathFromName(source),
                                    lx::files::PathFromName(destination), same))
        return refuse(u"_LXSourceandDestinationMustDiffer");

    StartBusy();
    auto joiner = std::make_unique<dossierkit::TFileJoiner>(destination);
    dossierkit::TJoinerSettingsRec &settings = joiner->joiner_settings;
    settings.eot = marker;
    settings.base_input_dir = source;
    settings.base_output_dir = destination;
    settings.max_size = std::int64_t(ui.ElSpinEditJoinerMaxSize->value()) * 1000;
    settings.create_same_structure = ui.CheckBoxSameStructure->isChecked();
    settings.sub_folders_too = ui.AdvOfficeCheckBoxJoinerSubFolders->isChecked();
    settings.filemask = ui.AdvEditJoinerFileSpecs->text().trimmed();
    settings.one_file_per_folder = ui.CheckBoxOneFilePerFolder->isChecked();
    joiner->code_page = GetSystemAnsiCodePage();

    const int found = dossierkit::RunJoiner(
        FileAndDirIteratorJoiner, *joiner,
        [this](const QString &dir) { SetStatusPanelText(lx::files::DisplayName(dir)); },
        [this](int percent) { ui.ProgressBarJoiner->setValue(percent); });
    const std::int64_t joined = joiner->joiner_files_handled;
    const QString failedOutput = joiner->failed_output;
    const QString failedSource = joiner->failed_source;
    const QStringList notEncodable = joiner->not_encodable;
    const QStringList notRead = joiner->not_read;
    const int codePage = joiner->code_page;
    joiner.reset();
    EndBusy();

    if (found == 0)
        return refuse(u"_LXNoFilesToProcess");
    if (!failedOutput.isEmpty()) {
        lx::FailedToSave(this, failedSource.isEmpty()
                                   ? lx::files::DisplayName(failedOutput)
                                   : lx::files::DisplayName(failedOutput) + QStringLiteral(" (") +
                                         lx::files::DisplayName(failedSource) + u')');
    }
    QString report = lx::FormatRes(u"_LXNmanyJoined", {double(joined)});
    if (!notEncodable.isEmpty())
        report += u'\n' +
                  tr("%1 not joined: the outputs' code page (%2) cannot hold their characters:")
                      .arg(notEncodable.size())
                      .arg(codePage) +
                  dossierkit::NamedFileLines(notEncodable);
    if (!notRead.isEmpty())
        report += u'\n' + lx::FormatRes(u"_LXFailedToReadX", {QString()}).trimmed() +
                  dossierkit::NamedFileLines(notRead);
    boxWithHelp(lx::BoxIcon::Information, report, kHelp);
}

void TFormFileUtilities::AdvOfficeRadioSplitClick()
{
    const bool folders = ui.AdvOfficeRadioSplitFolders->isChecked();
    ui.ElFolderNameEditSplitterSource->setKind(folders ? TFileOrFolderEdit::Kind::Folder
                                                       : TFileOrFolderEdit::Kind::OpenFile);
    ui.FilterComboBoxSplitter->setEnabled(folders);
    ui.AdvOfficeCheckBoxSplitterSubFolders->setEnabled(folders);
}

void TFormFileUtilities::ElFolderNameEditSplitterSourceDialogExecute(const QString &chosen)
{
    if (!lx::files::DirExists(chosen))
        ui.FilterComboBoxSplitter->SetCurrentMask(chosen.mid(chosen.lastIndexOf(u'/') + 1));
}

void TFormFileUtilities::ButtonSplitterOKClick()
{
    if (m_running)
        return;
    RunScope run(*this);
    constexpr std::int32_t kHelp = 2450;
    SetStatusPanelText(QString());
    if (ui.FilterComboBoxSplitter->CurrentMask().isEmpty())
        ui.FilterComboBoxSplitter->SetCurrentMask(QStringLiteral("*.*"));

    QStringList problems;
    const QString sourceText = ui.ElFolderNameEditSplitterSource->text().trimmed();
    QString source, mask;
    bool subFolders = ui.AdvOfficeCheckBoxSplitterSubFolders->isChecked();
    if (!sourceText.isEmpty() && lx::files::DirExists(sourceText)) {
        source = sourceText;
        mask = ui.FilterComboBoxSplitter->CurrentMask();
    } else if (!sourceText.isEmpty() && lx::files::FileExists(sourceText)) {
        source = QFileInfo(sourceText).absolutePath();
        mask = sourceText.mid(sourceText.lastIndexOf(u'/') + 1);
        subFolders = false;
    } else {
        problems.append(lx::Res(u"_LXChooseASourceTextsFolder"));
    }
    const QString destination = ui.ElFolderNameEditSplitterDestination->text().trimmed();
    if (destination.isEmpty()) {
        problems.append(lx::Res(u"_LXChooseADestinationFolder"));
    } else if (!lx::files::DirExists(destination)) {
        if (!lx::OKToDoX(this, lx::Res(u"_LXCreating") + u' ' + destination + u'?', kHelp) ||
            !QDir().mkpath(destination))
            problems.append(lx::Res(u"_LXChooseADestinationFolder"));
    }
    const QString typed = ui.AdvEditSplitterSeparator->text();
    if (typed.isEmpty())
        problems.append(lx::Res(u"_LXChooseAnEndOfTextSeparator"));
    else if (QStringView(u"#*?^").contains(typed[0]))
        problems.append(lx::Res(u"_LXEndOfTextSeparatorMustntStartWild"));
    if (!problems.isEmpty())
        return boxWithHelp(lx::BoxIcon::Error, problems.join(QStringLiteral("\r\n")), kHelp);

    ui.LabelSplitterFolder->clear();
    ui.ListBoxSplitterResults->clear();
    dossierkit::TFileSplitter splitter;
    splitter.separator = dossierkit::TSplitSeparator::Prepare(typed);
    if (splitter.separator.literalStart.isEmpty() && splitter.separator.literalRest.isEmpty())
        return boxWithHelp(lx::BoxIcon::Error, lx::Res(u"_LXChooseAnEndOfTextSeparator"), kHelp);
    splitter.sourceFolder = source;
    splitter.destination = destination;
    splitter.options.minLines = ui.ElSpinEditSplitterMin->value();
    splitter.options.maxLines = ui.ElSpinEditSplitterMax->value();
    splitter.options.titleLines = ui.ElSpinEditSplitterTitleLines->value();
    splitter.options.splitAfter = ui.AdvOfficeCheckBoxSplitAfter->isChecked();
    splitter.options.bracketFirstLine = ui.AdvOfficeCheckBoxBracketFirstLine->isChecked();
    splitter.options.codePage = GetSystemAnsiCodePage();
    splitter.status = [this](const QString &text) { SetStatusPanelText(text); };

    StartBusy();
    FileAndDirIteratorSplitter.OnDirExamined = [this](const QString &dir, int files) {
        ui.LabelSplitterFolder->setText(
            QStringLiteral("%1 (%2)").arg(lx::files::DisplayName(dir)).arg(files));
    };
    const int total = dossierkit::RunSplitter(
        FileAndDirIteratorSplitter, splitter, mask, subFolders,
        [this](int index, int count, const QString &dir) {
            ui.ListBoxSplitterResults->clear();
            ui.LabelSplitterFolder->setText(QStringLiteral("(%1/%2) %3")
                                                .arg(index)
                                                .arg(count)
                                                .arg(lx::files::DisplayName(dir)));
        },
        [this](const QStringList &lines) {
            for (const QString &line : lines)
                ui.ListBoxSplitterResults->addItem(lx::files::DisplayName(line));
        });
    FileAndDirIteratorSplitter.OnDirExamined = nullptr;
    SplitResults = splitter.SplitResults;
    ui.ListBoxSplitterResults->insertItem(
        0, total == 0 ? typed + QStringLiteral(" ****") +
                            lx::FormatRes(u"_LXNotFoundIn", {lx::files::DisplayName(source)}) +
                            QStringLiteral(" ****")
                      : lx::Res(u"_LXFinished"));
    EndBusy();
    if (!splitter.failedToSave.isEmpty())
        lx::FailedToSave(this, lx::files::DisplayName(splitter.failedToSave));
}

void TFormFileUtilities::ButtonFindRenamesClick()
{
    if (m_running)
        return;
    const QString folder = ui.ElFolderNameEditRename->text().trimmed();
    if (folder.isEmpty()) {
        lx::ErrorMessage(this, lx::Res(u"_LXChooseADriveAndFolder"));
        return;
    }
    RunScope run(*this);
    ui.MemoRename->clear();
    TFileAndDirIterator &walker = FileAndDirIteratorRename;
    walker.Clear();
    walker.FileMask = ui.ElEditRenameFindMask->text().trimmed();
    walker.HeadDir = folder;
    walker.SubFolders = ui.AdvOfficeCheckBoxRenameSubFolders->isChecked();
    const int found = walker.IterateFindingFiles();
    m_buttonStates.insert(ui.ButtonRename, found > 0);
    QStringList lines;
    if (found < 1000) {
        for (int f = 0; f < walker.FolderfulCount(); ++f) {
            const TFolderful *folderful = walker.fGetOneFolderful(f);
            for (int i = 0; i < folderful->fGetTotalFiles(); ++i)
                lines.append(lx::files::DisplayName(folderful->fGetAFullname(i)));
            MyYieldProcess();
        }
    }
    lines.append(lx::FormatRes(u"_LXNManyX", {double(found), lx::Res(u"_LXFiles")}));
    ui.MemoRename->setPlainText(lines.join(u'\n'));
}

void TFormFileUtilities::ButtonRenameClick()
{
    if (m_running)
        return;
    constexpr std::int32_t kHelp = 4190;
    RunScope run(*this);
    ui.MemoRename->clear();
    dossierkit::TRenameSettings settings;
    settings.headDir = FileAndDirIteratorRename.HeadDir;
    settings.mask = ui.LabeledEditRenameMask->text().trimmed();
    settings.templ = ui.AdvEditRenameTemplate->text().trimmed();
    settings.oldDateFormat = ui.AdvEditRenameDateFormatOLD->text().trimmed();
    settings.newDateFormat = ui.AdvEditRenameDateFormatNEW->text().trimmed();
    settings.moveByDate = ui.AdvOfficeCheckBoxRenameMoveByDate->isChecked();
    bool go = false;
    if (!settings.mask.isEmpty()) {
        go = lx::OKToDoX(this, lx::FormatRes(u"_LXUseXasMask", {settings.mask}), kHelp);
    } else if (!settings.templ.isEmpty()) {
        go = lx::OKToDoX(this, lx::FormatRes(u"_LXUseXasTemplate", {settings.templ}), kHelp);
    }
    if (go && settings.moveByDate)
        go = lx::OKToDoX(this,
                         lx::FormatRes(u"_LXUseXOptionToDoY",
                                       {lx::Res(u"_LXYearAndMonth"),
                                        lx::Format(QStringLiteral("%s %s"),
                                                   {lx::Res(u"_LXMove"), lx::Res(u"_LXFiles")})}),
                         kHelp);
    QStringList lines;
    if (go) {
        lines = dossierkit::RenameFilesFound(
            FileAndDirIteratorRename, settings, ui.ElSpinEditRename->value(),
            [this](int percent) { (void)SetStatusProgressBar2(percent); });
        (void)SetStatusProgressBar2(0);
    } else {
        lines.append(lx::Res(u"_LXFinished"));
    }
    ui.MemoRename->setPlainText(lines.join(u'\n'));
}

void TFormFileUtilities::AdvGlowButtonMoveToSubFoldersClick()
{
    if (m_running)
        return;
    constexpr std::int32_t kHelp = 5500;
    const QString source = ui.AdvDirectoryEditMoveSubFolders->text().trimmed();
    const QString templ = ui.AdvEditMoveSubFoldersTemplate->text().trimmed();
    const bool copy = ui.AdvOfficeRadioGroupMoveFilesAction->ItemIndex() != 1;
    const auto finalStatus = [this](int count) {
        SetStatusPanelText(lx::Res(u"_LXFinished").toUpper() + QStringLiteral(". ") +
                           lx::FormatRes(u"_LXDoneN", {double(count)}));
    };
    if (source.isEmpty() || !lx::files::DirExists(source) || templ.isEmpty())
        return finalStatus(0);
    RunScope run(*this);
    SetStatusPanelText(QString());
    QString destination = ui.MyOpenFolderDialogMoveFilesDestin->text().trimmed();
    if (destination.isEmpty())
        destination = source;
    dossierkit::TMoveSettings settings;
    settings.source = source;
    settings.destination = destination;
    settings.copy = copy;
    settings.firstUse = ui.AdvOfficeRadioGroupMoveFilesTemplateUse->ItemIndex() != 1;
    settings.pattern = settings.firstUse ? templ.left(templ.indexOf(u'*')) : templ;
    if (settings.firstUse && !templ.contains(u'*'))
        settings.pattern = templ;
    if (settings.pattern.isEmpty()) {
        lx::FormNotFilled(this, lx::Res(u"_LXTemplate"));
        return;
    }
    const QString action = lx::Res(copy ? u"_LXCopy" : u"_LXMove");
    const QString question =
        lx::FormatRes(u"_LXVerbNounPrepNoun",
                      {action, lx::Res(u"_LXFiles"), lx::Res(u"_LXTo"), destination}) +
        u'\n' + lx::FormatRes(u"_LXUseXasTemplate", {settings.pattern});
    if (!lx::OKToDoX(this, question, kHelp))
        return;
    global_panic_state = 0;
    (void)SetStatusProgressBar2(0);
    lx::SetProcessStopButtonEnabled(ui.AdvOfficeStatusBar1, lx::spStop, true);
    if (!settings.firstUse && lx::files::FileExists(settings.pattern))
        (void)settings.specs.LoadFromFile(settings.pattern);
    const int count = dossierkit::MoveFiles(
        FileAndDirIteratorMoveSubFolders, settings,
        [this](const QString &folder, int done) {
            SetStatusPanelText(done < 0 ? lx::files::DisplayName(folder)
                                        : lx::FormatRes(u"_LXDoneN", {double(done)}));
        },
        [this](int percent) { (void)SetStatusProgressBar2(percent); });
    (void)SetStatusProgressBar2(0);
    lx::SetProcessStopButtonEnabled(ui.AdvOfficeStatusBar1, lx::spStop, false);
    finalStatus(count);
}

void TFormFileUtilities::AdvGlowButtonBuildLemmaFileClick()
{
    if (m_running)
        return;
    RunScope run(*this);
    (void)SetStatusProgressBar2(0);
    SetStatusPanelText(QString());
    dossierkit::LemmaListRun &lemma = LemmaList;
    const QString lemmaFile = ui.AdvFileNameEditLemmaFile->text().trimmed();
    // The first input that does not do names itself and what it needs.
    QString problem;
    const auto needs = [&problem](const QLabel *caption, const QString &what) {
        if (problem.isEmpty())
            problem = QStringLiteral("\"%1\" %2.").arg(caption->text(), what);
    };
    const auto context = [&](const QLineEdit *edit, const QLabel *caption,
                             dossierkit::LemmaContext &halves, const char16_t *example) {
        if (!dossierkit::SplitLemmaContext(edit->text(), halves))
            needs(caption, QStringLiteral("needs a \"*\" with text on both sides of it, as in %1")
                               .arg(QString::fromUtf16(example)));
    };
    context(ui.AdvEditLemmaMarkupContext, ui.LabelLemmaMarkupContext, lemma.markup, u"<w* </w>");
    context(ui.AdvEditLemmaAttributeContext, ui.LabelLemmaAttributeContext, lemma.attribute,
            u"hw=\"*\"");
    context(ui.AdvEditLemmaWordContext, ui.LabelLemmaWordContext, lemma.word, u">*<");
    if (lemmaFile.isEmpty())
        needs(ui.LabelLemmaFilename, QStringLiteral("needs the name of the file to write"));
    LemmaMarkupContextL = lemma.markup.left;
    LemmaMarkupContextR = lemma.markup.right;
    LemmaAttributeContextL = lemma.attribute.left;
    LemmaAttributeContextR = lemma.attribute.right;
    LemmaWordContextL = lemma.word.left;
    LemmaWordContextR = lemma.word.right;
    if (problem.isEmpty() &&
        !lx::files::DirExists(ui.ElFolderNameEditLemmaFile->text().trimmed()) &&
        !ui.ElFolderNameEditLemmaFile->CheckFileOrFolderExists())
        needs(ui.LabelLemmaFolder, QStringLiteral("needs a folder that exists"));
    const QString extra = ui.AdvEditLemmaExtraAttributeContext->text().trimmed();
    lemma.extraAttribute = {};
    if (problem.isEmpty() && !extra.isEmpty() &&
        !dossierkit::SplitLemmaContext(extra, lemma.extraAttribute, true))
        needs(ui.LabelLemmaExtraAttributeContext,
              QStringLiteral("needs a \"*\" where the value stands, as in c5=\"*\", or nothing"));
    if (!problem.isEmpty()) {
        SetStatusPanelText(lx::Res(u"_LXFormNotFilledInRight") + u' ' + problem);
        return;
    }
    LemmaExtraAttributeContextL = lemma.extraAttribute.left;
    LemmaExtraAttributeContextR = lemma.extraAttribute.right;

    StartBusy();
    lemma.lemma_pairs.minimum_headword_Freq = ui.ElSpinEditLemmaHeadwordFreq->value();
    lemma.lemma_pairs.min_variant_freq = ui.ElSpinEditLemmaMemberFreq->value();
    lemma.fallback_code_page = GetSystemAnsiCodePage();
    lemma.onFile = [this](const QString &name) {
        ui.LabelLemmaInfo->setText(lx::files::DisplayName(name));
    };
    const int found =
        lemma.Run(FileAndDirIteratorLemmaFile, ui.ElFolderNameEditLemmaFile->text().trimmed(),
                  ui.FilterComboBoxLemmaFile->CurrentMask());
    ui.LabelLemmaInfo->setText(lx::FormatRes(u"_LXDoneN", {double(found)}));
    int written = 0;
    if (lemma.lemma_pairs.Count() > 0)
        written = lemma.lemma_pairs.ProcessAndSaveToFile(lemmaFile);
    (void)SetStatusProgressBar2(0);
    (void)SetStatusProgressBar3(0);
    EndBusy();
    if (written < 0) {
        lx::FailedToSave(this, lemmaFile);
        return;
    }
    SetStatusPanelText(lx::FormatRes(u"_LXNmanyEntriesFound", {double(written)}));
    if (!lemma.notRead.isEmpty()) {
        QStringList lines;
        for (qsizetype i = 0; i < lemma.notRead.size() && i < 20; ++i)
            lines.append(
                lx::FormatRes(u"_LXFailedToReadX", {lx::files::DisplayName(lemma.notRead[i])}));
        lx::ErrorMessage(this, lines.join(u'\n'));
    }
}

namespace {

// The problems of a chunker page's inputs as one text, each after the first on a line of its
// own starting "& " (a box shows the text as it is: "&" is no mnemonic there).
QString joinedProblems(const QStringList &problems)
{
    return problems.join(QStringLiteral("\n& "));
}

} // namespace

void TFormFileUtilities::ButtonCopyBigFileClick()
{
    if (m_running)
        return;
    // A click's status is its own: a failure leaves no earlier success standing.
    SetStatusPanelText(QString());
    const QString file = ui.ElFileNameEditFileToChunk->text().trimmed();
    const QString folder =
        lx::files::WithoutTrailingSlash(ui.ElFolderNameEditCopyChunks->text().trimmed());
    const std::int64_t chunkSize = std::int64_t(ui.ElSpinEditChunkSize->value()) * 1000;
    QStringList problems;
    if (file.isEmpty())
        problems.append(lx::Res(u"_LXNoFileSpecified"));
    else if (!lx::files::FileExists(file))
        problems.append(lx::FormatRes(u"_LXXNotFound", {lx::files::DisplayName(file)}));
    else if (QFileInfo(file).size() <= chunkSize)
        problems.append(lx::Res(u"_LXFileIsntBiggerThanChunkSize"));
    if (folder.isEmpty() || !lx::files::DirExists(folder))
        problems.append(
            lx::FormatRes(u"_LXSIsntAFolder", {u'"' + lx::files::DisplayName(folder) + u'"'}));
    if (!problems.isEmpty()) {
        lx::ErrorMessage(this, joinedProblems(problems));
        return;
    }
    RunScope run(*this);
    FileChunker1.ChunkSize = chunkSize;
    FileChunker1.Compress = ui.CheckBoxCompressWhileChunking->isChecked();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int chunks = FileChunker1.MakeChunkFiles(file, folder);
    QApplication::restoreOverrideCursor();
    if (chunks == 0) {
        lx::ErrorMessage(this, FileChunker1.Error());
        return;
    }
    SetStatusPanelText(lx::FormatRes(u"_LXDChunksCreatedInS", {chunks, folder}));
    ui.ElFileNameEditRestoreFirstChunk->setText(FileChunker1.FirstChunk());
}

void TFormFileUtilities::ButtonRestoreBigFileClick()
{
    if (m_running)
        return;
    SetStatusPanelText(QString());
    const QString first = ui.ElFileNameEditRestoreFirstChunk->text().trimmed();
    const QString folder =
        lx::files::WithoutTrailingSlash(ui.ElFolderNameEditRestoreChunks->text().trimmed());
    QStringList problems;
    if (first.isEmpty())
        problems.append(lx::Res(u"_LXNoFileSpecified"));
    else if (!lx::files::FileExists(first))
        problems.append(lx::FormatRes(u"_LXXNotFound", {lx::files::DisplayName(first)}));
    if (folder.isEmpty() || !lx::files::DirExists(folder))
        problems.append(
            lx::FormatRes(u"_LXSIsntAFolder", {u'"' + lx::files::DisplayName(folder) + u'"'}));
    if (!problems.isEmpty()) {
        lx::ErrorMessage(this, joinedProblems(problems));
        return;
    }
    RunScope run(*this);
    FileChunker1.ChunkSize = std::int64_t(ui.ElSpinEditChunkSize->value()) * 1000;
    FileChunker1.DeleteChunksAfterRestoring = ui.CheckBoxDeleteChunks->isChecked();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool restored = FileChunker1.RestoreAllChunks(first, folder);
    QApplication::restoreOverrideCursor();
    if (!restored) {
        lx::ErrorMessage(this,
                         lx::FormatRes(u"_LXProblemRestoring",
                                       {lx::files::DisplayName(FileChunker1.RestoredFile())}) +
                             u'\r' + FileChunker1.Error());
        return;
    }
    SetStatusPanelText(lx::FormatRes(u"_LXChunksRestoredAs",
                                     {lx::files::DisplayName(FileChunker1.RestoredFile())}));
}

void TFormFileUtilities::StopRunForClose()
{
    if (global_panic_state == 0)
        global_panic_state = 1;
}

void TFormFileUtilities::DoDestroyStuff()
{
    SplitResults.clear();
    TagMismatches.tag_mismatches.clear();
    FileDates.DatesAndTimesStringlist.clear();
    TUtilitiesBaseRepositoryForm::DoDestroyStuff();
}

void TFormFileUtilities::readFormSettings(QSettings &ini)
{
    TUtilitiesBaseRepositoryForm::readFormSettings(ini);
    m_savedInputs = ReadKeptInputs(ini, m_inputs);
}

void TFormFileUtilities::writeFormSettings(QSettings &ini)
{
    TUtilitiesBaseRepositoryForm::writeFormSettings(ini);
    WriteKeptInputs(ini, m_inputs);
}
