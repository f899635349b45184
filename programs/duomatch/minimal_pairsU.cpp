#include "programs/duomatch/minimal_pairsU.h"

#include "framework/multi_tool_base.h"
#include "framework/ui/tool_data_module.h"
#include "platform/dialogs/dialogs.h"
#include "platform/dialogs/file_editing.h"
#include "platform/dialogs/status_panels.h"
#include "platform/resources/resources.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/styled_forms/button_images.h"
#include "platform/system/tools.h"
#include "platform/widgets/choosers.h"
#include "platform/widgets/named.h"
#include "platform/widgets/office_status_bar.h"
#include "programs/duomatch/text_format_checkerU.h"
#include "runtime/signatures.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

using duomatch::MinimalPairsSettings;
using duomatch::TMinimalPairsRun;

namespace {

// Help contexts of the form, its pages and its button panel.
constexpr int kHelpForm = 4200;
constexpr int kHelpFiles = 4220;
constexpr int kHelpRules = 4240;
constexpr int kHelpPanel = 4250;

void setHelpContext(QWidget *w, int context)
{
    w->setProperty("helpContext", context);
}

// A time of day (elapsed or remaining time) in the user's long time format.
QString timeText(const QTime &time)
{
    return lx::FormatDateTime(QStringLiteral("tt"), QDateTime(QDate(1899, 12, 30), time));
}

// The file dialog's filter of the input: saved word lists, texts, everything.
QString inputFilter()
{
    const QString ext = DotlessDefaultExtFromListType(lxlist::WordList);
    return lx::Format(QStringLiteral("%s files (*.%s)|*.%s|"),
                      {ListSignature(lxlist::WordList), ext, ext}) +
           QStringLiteral("Text files (*.txt)|*.txt|All files (*.*)|*.*|");
}
// The filter the input's dialog opens on (counted from 1): the texts.
constexpr int kTextFilesFilter = 2;

QChar separatorOf(int item)
{
    switch (item) {
    case 1:
        return u' ';
    case 2:
        return u'\t';
    default:
        return u',';
    }
}

} // namespace

TFormMinimalPairs::TFormMinimalPairs(QWidget *parent) : TUtilitiesBaseRepositoryForm(parent)
{
    setObjectName(QStringLiteral("FormMinimalPairs"));
    static_cast<TUtilitiesBaseRepositoryForm::Ui &>(ui) = TUtilitiesBaseRepositoryForm::ui;
    HelpContext = kHelpForm;
    setHelpContext(this, kHelpForm);
    setupUi();
    m_run.owner = this;
}

TFormMinimalPairs::~TFormMinimalPairs()
{
    // Runs the shut-down steps while this class's virtuals (the ini values) still dispatch.
    shutdown();
}

void TFormMinimalPairs::setupUi()
{
    using lx::named;
    setWindowTitle(Tool_Name(lxtool::duomatch));
    auto *central = named<QWidget>(this, QStringLiteral("PanelClient"));
    setCentralWidget(central);

    ui.PageControl = named<QTabWidget>(central, QStringLiteral("PageControl"));

    // Files page.
    ui.TabSheetFiles = named<QWidget>(ui.PageControl, QStringLiteral("TabSheetFiles"));
    ui.PageControl->addTab(ui.TabSheetFiles, tr("&Files"));
    ui.GroupBoxInput =
        named<QGroupBox>(ui.TabSheetFiles, QStringLiteral("GroupBoxInput"), tr("List to analyse"));
    ui.LabelInput =
        named<QLabel>(ui.GroupBoxInput, QStringLiteral("LabelInput"), tr("input word list:"));
    ui.ElFilenameEditInput =
        named<lx::TFileOrFolderEdit>(ui.GroupBoxInput, QStringLiteral("ElFilenameEditInput"));
    ui.ElFilenameEditInput->setKind(lx::TFileOrFolderEdit::Kind::OpenFile);
    ui.LabelInput->setBuddy(ui.ElFilenameEditInput);
    auto *inputLayout = new QVBoxLayout(ui.GroupBoxInput);
    inputLayout->addWidget(ui.LabelInput);
    inputLayout->addWidget(ui.ElFilenameEditInput);

    ui.GroupBoxResults =
        named<QGroupBox>(ui.TabSheetFiles, QStringLiteral("GroupBoxResults"), tr("Results"));
    ui.LabelOutput =
        named<QLabel>(ui.GroupBoxResults, QStringLiteral("LabelOutput"), tr("save in:"));
    ui.ElFilenameEditOutput =
        named<lx::TFileOrFolderEdit>(ui.GroupBoxResults, QStringLiteral("ElFilenameEditOutput"));
    ui.ElFilenameEditOutput->setKind(lx::TFileOrFolderEdit::Kind::SaveFile);
    ui.ElFilenameEditOutput->setDefaultExt(QStringLiteral(".txt"));
    ui.LabelOutput->setBuddy(ui.ElFilenameEditOutput);
    ui.CheckBoxNumberOutput = named<QCheckBox>(
        ui.GroupBoxResults, QStringLiteral("CheckBoxNumberOutput"), tr("number each &line"));
    ui.CheckBoxNumberOutput->setToolTip(tr("number result lines"));
    ui.CheckBoxNumberOutput->setChecked(true);
    ui.CheckBoxShowFrequency = named<QCheckBox>(
        ui.GroupBoxResults, QStringLiteral("CheckBoxShowFrequency"), tr("show frequencies"));
    ui.CheckBoxShowFrequency->setChecked(true);
    ui.CheckBoxShowRule =
        named<QCheckBox>(ui.GroupBoxResults, QStringLiteral("CheckBoxShowRule"), tr("show rule"));
    ui.CheckBoxShowRule->setChecked(true);
    ui.LabelSeparator = named<QLabel>(ui.GroupBoxResults, QStringLiteral("LabelSeparator"),
                                      tr("separate multiple corrections with:"));
    ui.AdvComboBoxSeparator =
        named<QComboBox>(ui.GroupBoxResults, QStringLiteral("AdvComboBoxSeparator"));
    ui.AdvComboBoxSeparator->addItems({tr("comma"), tr("space"), tr("tab")});
    ui.AdvComboBoxSeparator->setCurrentIndex(0);
    ui.LabelSeparator->setBuddy(ui.AdvComboBoxSeparator);
    auto *separatorRow = new QHBoxLayout;
    separatorRow->addWidget(ui.LabelSeparator);
    separatorRow->addWidget(ui.AdvComboBoxSeparator);
    separatorRow->addStretch(1);
    auto *resultsLayout = new QVBoxLayout(ui.GroupBoxResults);
    resultsLayout->addWidget(ui.LabelOutput);
    resultsLayout->addWidget(ui.ElFilenameEditOutput);
    resultsLayout->addWidget(ui.CheckBoxNumberOutput);
    resultsLayout->addWidget(ui.CheckBoxShowFrequency);
    resultsLayout->addWidget(ui.CheckBoxShowRule);
    resultsLayout->addLayout(separatorRow);

    auto *filesLayout = new QVBoxLayout(ui.TabSheetFiles);
    filesLayout->addWidget(ui.GroupBoxInput);
    filesLayout->addWidget(ui.GroupBoxResults);
    filesLayout->addStretch(1);

    // Rules page.
    ui.TabSheetRules = named<QWidget>(ui.PageControl, QStringLiteral("TabSheetRules"));
    ui.PageControl->addTab(ui.TabSheetRules, tr("&Rules"));
    QWidget *rules = ui.TabSheetRules;
    const auto ruleBox = [rules](const char *name, const QString &caption, const QString &hint,
                                 bool checked) {
        auto *box = named<QCheckBox>(rules, QString::fromLatin1(name), caption);
        box->setToolTip(hint);
        box->setChecked(checked);
        return box;
    };
    ui.CheckBoxInsertions =
        ruleBox("CheckBoxInsertions", tr("Insertions (abxcd v. abcd)"), tr("insertion rule"), true);
    ui.CheckBoxSwappedLetters =
        ruleBox("CheckBoxSwappedLetters", tr("Swapped letters (abcd v. acbd)"),
                tr("swapped letters rule"), true);
    ui.CheckBox1LetterDifference =
        ruleBox("CheckBox1LetterDifference", tr("1 letter difference (abcd v. abxd)"),
                tr("1 letter rule"), true);
    ui.CheckBoxAnagrams =
        ruleBox("CheckBoxAnagrams", tr("Anagrams too (abcd v. adbc)"), tr("anagram rule"), false);

    ui.LabelSuffixes = named<QLabel>(rules, QStringLiteral("LabelSuffixes"),
                                     tr("end letters to ignore if at last letter:"));
    ui.EditSuffixes = named<QLineEdit>(rules, QStringLiteral("EditSuffixes"));
    ui.EditSuffixes->setToolTip(tr("case sensitive"));
    ui.LabelSuffixes->setBuddy(ui.EditSuffixes);
    ui.LabelMinLength =
        named<QLabel>(rules, QStringLiteral("LabelMinLength"), tr("minimum word length:"));
    ui.SpinEditMinLength = named<QSpinBox>(rules, QStringLiteral("SpinEditMinLength"));
    ui.SpinEditMinLength->setRange(1, 50);
    ui.SpinEditMinLength->setValue(5);
    ui.LabelMinLength->setBuddy(ui.SpinEditMinLength);
    ui.LabelStartMatch = named<QLabel>(rules, QStringLiteral("LabelStartMatch"),
                                       tr("letters to ignore at start of word"));
    ui.SpinEditStartMatch = named<QSpinBox>(rules, QStringLiteral("SpinEditStartMatch"));
    ui.SpinEditStartMatch->setRange(1, duomatch::max_word_length);
    ui.SpinEditStartMatch->setValue(1);
    ui.LabelStartMatch->setBuddy(ui.SpinEditStartMatch);
    ui.CheckBoxAllWords =
        named<QCheckBox>(rules, QStringLiteral("CheckBoxAllWords"), tr("only words starting with"));
    ui.CheckBoxAllWords->setToolTip(
        tr("leave unchecked for all words, or e.g. do all words starting A,B,E"));
    ui.EditAllWordsStartLetters =
        named<QLineEdit>(rules, QStringLiteral("EditAllWordsStartLetters"), QStringLiteral("A"));
    ui.EditAllWordsStartLetters->setToolTip(tr("case sensitive. Example: A,B,F"));
    ui.LabelMinWordFreq =
        named<QLabel>(rules, QStringLiteral("LabelMinWordFreq"), tr("min. word frequency:"));
    ui.ElSpinEditMinFreq = named<QSpinBox>(rules, QStringLiteral("ElSpinEditMinFreq"));
    ui.ElSpinEditMinFreq->setRange(1, 1000000);
    ui.ElSpinEditMinFreq->setValue(10);
    ui.LabelMinWordFreq->setBuddy(ui.ElSpinEditMinFreq);
    ui.LabelMaxWordFreq =
        named<QLabel>(rules, QStringLiteral("LabelMaxWordFreq"), tr("max. word frequency:"));
    ui.SpinEditMaxFreq = named<QSpinBox>(rules, QStringLiteral("SpinEditMaxFreq"));
    ui.SpinEditMaxFreq->setRange(1, 1000000);
    ui.SpinEditMaxFreq->setValue(10);
    ui.LabelMaxWordFreq->setBuddy(ui.SpinEditMaxFreq);
    ui.ButtonFactoryDefaults =
        named<QPushButton>(rules, QStringLiteral("ButtonFactoryDefaults"), tr("Factory Defaults"));

    auto *ruleBoxes = new QVBoxLayout;
    ruleBoxes->addWidget(ui.CheckBoxInsertions);
    ruleBoxes->addWidget(ui.CheckBoxSwappedLetters);
    ruleBoxes->addWidget(ui.CheckBox1LetterDifference);
    ruleBoxes->addWidget(ui.CheckBoxAnagrams);
    auto *values = new QGridLayout;
    int row = 0;
    const auto addRow = [values, &row](QWidget *label, QWidget *field) {
        values->addWidget(label, row, 0);
        values->addWidget(field, row, 1);
        ++row;
    };
    addRow(ui.LabelSuffixes, ui.EditSuffixes);
    addRow(ui.LabelMinLength, ui.SpinEditMinLength);
    addRow(ui.LabelStartMatch, ui.SpinEditStartMatch);
    addRow(ui.CheckBoxAllWords, ui.EditAllWordsStartLetters);
    addRow(ui.LabelMinWordFreq, ui.ElSpinEditMinFreq);
    addRow(ui.LabelMaxWordFreq, ui.SpinEditMaxFreq);
    values->setColumnStretch(2, 1);
    auto *defaultsRow = new QHBoxLayout;
    defaultsRow->addStretch(1);
    defaultsRow->addWidget(ui.ButtonFactoryDefaults);
    auto *rulesLayout = new QVBoxLayout(rules);
    rulesLayout->addLayout(ruleBoxes);
    rulesLayout->addSpacing(8);
    rulesLayout->addLayout(values);
    rulesLayout->addStretch(1);
    rulesLayout->addLayout(defaultsRow);

    // Right-hand panel.
    ui.PanelRight = named<QWidget>(central, QStringLiteral("PanelRight"));
    setHelpContext(ui.PanelRight, kHelpPanel);
    ui.ButtonCompute =
        named<QPushButton>(ui.PanelRight, QStringLiteral("ButtonCompute"), tr("Compute"));
    lx::SetButtonImage(ui.ButtonCompute, lx::kImageOK);
    ui.ButtonStop = named<QPushButton>(ui.PanelRight, QStringLiteral("ButtonStop"), tr("Stop"));
    lx::SetButtonImage(ui.ButtonStop, lx::kImageStop);
    ui.ButtonResults =
        named<QPushButton>(ui.PanelRight, QStringLiteral("ButtonResults"), tr("Results"));
    lx::SetButtonImage(ui.ButtonResults, lx::kImageResults);
    ui.ButtonResults->setEnabled(false);
    ui.LabelProgress = named<QLabel>(ui.PanelRight, QStringLiteral("LabelProgress"));
    ui.LabelProgress->setWordWrap(true);
    auto *panelLayout = new QVBoxLayout(ui.PanelRight);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(ui.ButtonCompute);
    panelLayout->addWidget(ui.ButtonStop);
    panelLayout->addWidget(ui.ButtonResults);
    panelLayout->addSpacing(8);
    panelLayout->addWidget(ui.LabelProgress);
    panelLayout->addStretch(1);

    // Wide enough for the longest word length, so the pages do not shift during a run.
    ui.PanelRight->setMinimumWidth(ui.LabelProgress->fontMetrics().horizontalAdvance(
        lx::Res(u"_LXWordLength") + QStringLiteral(": 100")));
    auto *layout = new QHBoxLayout(central);
    layout->addWidget(ui.PageControl, 1);
    layout->addWidget(ui.PanelRight);

    ui.Timer1 = named<QTimer>(this, QStringLiteral("Timer1"));
    ui.Timer1->setInterval(60000);
    ui.Timer2 = named<QTimer>(this, QStringLiteral("Timer2"));
    ui.Timer2->setInterval(1000);

    connect(ui.ButtonCompute, &QPushButton::clicked, this, [this] { ButtonComputeClick(); });
    connect(ui.ButtonStop, &QPushButton::clicked, this, [this] { ButtonStopClick(); });
    connect(ui.ButtonResults, &QPushButton::clicked, this, [this] { ButtonResultsClick(); });
    connect(ui.ButtonFactoryDefaults, &QPushButton::clicked, this,
            [this] { ButtonFactoryDefaultsClick(); });
    connect(ui.CheckBoxAllWords, &QCheckBox::toggled, this, [this] { CheckBoxAllWordsClick(); });
    connect(ui.AdvComboBoxSeparator, &QComboBox::currentIndexChanged, this,
            [this] { AdvComboBoxSeparatorChange(); });
    connect(ui.Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    connect(ui.Timer2, &QTimer::timeout, this, [this] { Timer2Timer(); });
    ui.Timer1->start();
    ui.Timer2->start();

    resize(760, 420);
}

void TFormMinimalPairs::DoCreateStuff()
{
    TUtilitiesBaseRepositoryForm::DoCreateStuff();
    ui.ElFilenameEditInput->setFilter(inputFilter());
    // Saved word lists come first in the list, but texts are what users pick most.
    ui.ElFilenameEditInput->setFilterIndex(kTextFilesFilter);
    ui.ElFilenameEditOutput->setFilter(
        QStringLiteral("Text files (*.txt)|*.txt|All files (*.*)|*.*|"));
    m_run.computing = false;
    m_run.work().ClearLengthLists();
    m_run.n_words = 0;
    ButtonFactoryDefaultsClick();
    // The inputs of the last session, kept in the ini file, replace the factory defaults.
    if (const QString name = TheIniName(); !name.isEmpty() && QFileInfo::exists(name)) {
        QSettings ini(name, QSettings::IniFormat);
        ini.beginGroup(objectName());
        readInputs(ini);
        ini.endGroup();
    }
    ui.PageControl->setCurrentWidget(ui.TabSheetFiles);

    TAdvOfficeStatusBar *bar = ui.AdvOfficeStatusBar1;
    const int width = logicalDpiX() * 3 / 4;
    // The progress reporter's message, percentage and current-task panels stay empty here: the
    // run shows the overall bar, its times and its line count.
    for (int panel : {lx::spPercentText, lx::spShortMessage, lx::spTaskBar})
        bar->setPanelShown(panel, false);
    for (int panel : {lx::spElapsedTime, lx::spLineCount, lx::spTimeToGo}) {
        bar->setPanelShown(panel, true);
        bar->setPanelStyle(panel, lx::PanelStyle::Text);
        bar->setPanelText(panel, QString());
        bar->setPanelWidth(panel, width);
        // The panel's label keeps the size it was first laid out with unless held to it.
        bar->panelWidget(panel)->setFixedWidth(width);
    }
    if (m_wordPanel < 0) {
        // A fixed width: the words change many times a second and must not move the panels.
        m_wordPanel = bar->addTextPanel(logicalDpiX() * 7 / 4);
        bar->panelWidget(m_wordPanel)->setFixedWidth(logicalDpiX() * 7 / 4);
    }
    // A long status text is cut rather than widening the form.
    bar->panelWidget(lx::spLongMessage)->setMinimumWidth(1);
    m_run.work().word_panel = [bar, panel = m_wordPanel](const QString &word) {
        bar->setPanelText(panel, word);
    };

    TMinimalPairsRun::Hooks &hooks = m_run.hooks;
    hooks.choose_columns_and_rows = [this](const QString &name, int &first_row, int &word_column) {
        return ChooseColumnsAndRows(name, first_row, word_column);
    };
    hooks.status_text = [this](const QString &text) { SetStatusPanelText(text); };
    // The run yields every few milliseconds by itself; a yield on every change of the bar
    // would cost more than the pair finding.
    hooks.progress_bar2 = [bar](int percent) {
        lx::PutAStatusbarProgressPercent(bar, percent, lx::spOverallBar);
    };
    hooks.progress_label = [this](const QString &text) { ui.LabelProgress->setText(text); };
    hooks.lines_saved = [bar](int lines) {
        lx::PutAStatusbarProgressInfo(bar, QString::number(lines), lx::spLineCount);
    };
    hooks.reset_progress = [this](bool busy) { ResetProgressAndStopButton(!busy); };
}

void TFormMinimalPairs::DoShowStuff()
{
    TUtilitiesBaseRepositoryForm::DoShowStuff();
}

void TFormMinimalPairs::DoActivateStuff()
{
    TUtilitiesBaseRepositoryForm::DoActivateStuff();
}

void TFormMinimalPairs::MudancaDeEstilo()
{
    TUtilitiesBaseRepositoryForm::MudancaDeEstilo();
}

void TFormMinimalPairs::LinkStatusBarToForm()
{
    TUtilitiesBaseRepositoryForm::LinkStatusBarToForm();
    setHelpContext(ui.TabSheetFiles, kHelpFiles);
    setHelpContext(ui.TabSheetRules, kHelpRules);
}

void TFormMinimalPairs::SetFormStylerRegistered(bool registered)
{
    TUtilitiesBaseRepositoryForm::SetFormStylerRegistered(registered);
}

void TFormMinimalPairs::MessageFromCallingProgram(std::uint32_t wParam, std::uint32_t lParam)
{
    TUtilitiesBaseRepositoryForm::MessageFromCallingProgram(wParam, lParam);
}

void TFormMinimalPairs::StatusPanelClick(int panel)
{
    TUtilitiesBaseRepositoryForm::StatusPanelClick(panel);
    switch (lx::PanelIndexToPanelFunction(panel)) {
    case lx::spStop:
        m_run.work().stop_pressed = true;
        break;
    case lx::spHelp:
        if (auto *dm = TDataModuleLantrovex::instance())
            (void)dm->HandleAHelpFileChoice(
                ui.PageControl->currentWidget()->property("helpContext").toInt());
        break;
    default:
        break;
    }
}

MinimalPairsSettings TFormMinimalPairs::SettingsFromControls() const
{
    MinimalPairsSettings s;
    s.input_name = ui.ElFilenameEditInput->text();
    s.output_name = ui.ElFilenameEditOutput->text();
    s.number_output = ui.CheckBoxNumberOutput->isChecked();
    s.show_frequency = ui.CheckBoxShowFrequency->isChecked();
    s.show_rule = ui.CheckBoxShowRule->isChecked();
    s.separator_char = separatorOf(ui.AdvComboBoxSeparator->currentIndex());
    s.insertions = ui.CheckBoxInsertions->isChecked();
    s.swapped_letters = ui.CheckBoxSwappedLetters->isChecked();
    s.one_letter_difference = ui.CheckBox1LetterDifference->isChecked();
    s.anagrams = ui.CheckBoxAnagrams->isChecked();
    s.end_letters = ui.EditSuffixes->text();
    s.min_length = ui.SpinEditMinLength->value();
    s.start_match = ui.SpinEditStartMatch->value();
    s.all_words = ui.CheckBoxAllWords->isChecked();
    s.start_letters = ui.EditAllWordsStartLetters->text();
    s.min_freq = ui.ElSpinEditMinFreq->value();
    s.max_freq = ui.SpinEditMaxFreq->value();
    return s;
}

void TFormMinimalPairs::ButtonComputeClick()
{
    // The run yields to the event loop: one run at a time.
    if (m_running)
        return;
    m_running = true;
    ui.ButtonCompute->setEnabled(false);
    // The last run's times, line count and word would otherwise stand while this one reads.
    for (int panel :
         {int(lx::spElapsedTime), int(lx::spLineCount), int(lx::spTimeToGo), m_wordPanel})
        lx::PutAStatusbarInfo(ui.AdvOfficeStatusBar1, QString(), panel);
    const TMinimalPairsRun::Outcome outcome = m_run.Compute(SettingsFromControls());
    if (outcome == TMinimalPairsRun::Outcome::Saved)
        ui.ButtonResults->setEnabled(true);
    ui.ButtonCompute->setEnabled(true);
    m_running = false;
    (void)CloseIfPutOff();
}

void TFormMinimalPairs::ButtonStopClick()
{
    m_run.work().stop_pressed = true;
}

void TFormMinimalPairs::ButtonResultsClick()
{
    const QFileInfo file(ui.ElFilenameEditOutput->text().trimmed());
    // The absolute name: a name starting with "-" would reach the editor as an option.
    if (file.isFile())
        TryToEdit(this, file.absoluteFilePath());
}

void TFormMinimalPairs::ButtonFactoryDefaultsClick()
{
    m_run.work().separator_char = u',';
    ui.LabelProgress->clear();
    ui.AdvComboBoxSeparator->setCurrentIndex(0);
    ui.CheckBoxAnagrams->setChecked(false);
    ui.CheckBox1LetterDifference->setChecked(true);
    ui.CheckBoxSwappedLetters->setChecked(true);
    ui.CheckBoxInsertions->setChecked(true);
    ui.SpinEditStartMatch->setValue(1);
    ui.SpinEditMinLength->setValue(5);
    ui.ElSpinEditMinFreq->setValue(1);
    ui.SpinEditMaxFreq->setValue(10);
    ui.EditSuffixes->clear();
    ui.ElFilenameEditInput->setText(GetDefaultFolder(lxtool::duomatch));
    QString folder = GetUserReadWriteFolder();
    if (!folder.endsWith(u'/'))
        folder += u'/';
    const QString output = folder + QStringLiteral("temp/typos.txt");
    QDir().mkpath(QFileInfo(output).absolutePath());
    ui.ElFilenameEditOutput->setText(output);
    ui.CheckBoxNumberOutput->setChecked(true);
    SetStatusPanelText(lx::Res(u"_LXFactoryDefaults"));
}

void TFormMinimalPairs::CheckBoxAllWordsClick()
{
    const bool enabled = !ui.CheckBoxAllWords->isChecked();
    ui.SpinEditMaxFreq->setEnabled(enabled);
    ui.LabelMaxWordFreq->setEnabled(enabled);
}

void TFormMinimalPairs::AdvComboBoxSeparatorChange()
{
    m_run.work().separator_char = separatorOf(ui.AdvComboBoxSeparator->currentIndex());
}

void TFormMinimalPairs::Timer2Timer()
{
    if (!m_run.computing)
        return;
    const qint64 elapsed = m_run.start_time.secsTo(QDateTime::currentDateTime());
    if (elapsed > 0)
        lx::PutAStatusbarInfo(ui.AdvOfficeStatusBar1,
                              timeText(QTime(0, 0).addSecs(int(elapsed % 86400))),
                              lx::spElapsedTime);
}

void TFormMinimalPairs::Timer1Timer()
{
    if (!m_run.computing)
        return;
    const QDateTime now = QDateTime::currentDateTime();
    const qint64 seconds = m_run.start_time.secsTo(now);
    m_run.last_time = now;
    if (const auto left = TMinimalPairsRun::TimeToGo(seconds, m_run.n_words, m_run.words_handled))
        lx::PutAStatusbarInfo(ui.AdvOfficeStatusBar1, timeText(*left), lx::spTimeToGo);
}

TFormChooseColsAndRows *TFormMinimalPairs::picker()
{
    if (auto *p = TFormChooseColsAndRows::instance())
        return p;
    m_ownPicker = std::make_unique<TFormChooseColsAndRows>();
    m_ownPicker->create();
    return m_ownPicker.get();
}

bool TFormMinimalPairs::ChooseColumnsAndRows(const QString &name, int &first_row, int &word_column)
{
    TFormChooseColsAndRows *p = picker();
    p->filename = name;
    p->SetColumnRangeAllowed(2);
    p->ui.ElSpinEditColumnStart->setValue(word_column);
    p->ui.ElSpinEditRowStart->setValue(first_row);
    const bool chosen = p->ShowModal() == lx::mrOk;
    first_row = p->ui.ElSpinEditRowStart->value();
    word_column = p->ui.ElSpinEditColumnStart->value();
    return chosen;
}

void TFormMinimalPairs::StopRunForClose()
{
    m_run.work().stop_pressed = true;
}

void TFormMinimalPairs::readInputs(QSettings &ini)
{
    const auto text = [&ini](const QString &key, auto *w) {
        if (ini.contains(key))
            w->setText(ini.value(key).toString());
    };
    const auto check = [&ini](QCheckBox *box) {
        if (ini.contains(box->objectName()))
            box->setChecked(ini.value(box->objectName()).toBool());
    };
    const auto spin = [&ini](QSpinBox *box) {
        if (ini.contains(box->objectName()))
            box->setValue(ini.value(box->objectName()).toInt());
    };
    text(ui.ElFilenameEditInput->objectName(), ui.ElFilenameEditInput);
    text(ui.ElFilenameEditOutput->objectName(), ui.ElFilenameEditOutput);
    text(ui.EditSuffixes->objectName(), ui.EditSuffixes);
    text(ui.EditAllWordsStartLetters->objectName(), ui.EditAllWordsStartLetters);
    for (QCheckBox *box : {ui.CheckBoxNumberOutput, ui.CheckBoxShowFrequency, ui.CheckBoxShowRule,
                           ui.CheckBoxInsertions, ui.CheckBoxSwappedLetters,
                           ui.CheckBox1LetterDifference, ui.CheckBoxAnagrams, ui.CheckBoxAllWords})
        check(box);
    for (QSpinBox *box :
         {ui.SpinEditMinLength, ui.SpinEditStartMatch, ui.ElSpinEditMinFreq, ui.SpinEditMaxFreq})
        spin(box);
    const QString separator = ui.AdvComboBoxSeparator->objectName();
    if (ini.contains(separator)) {
        const int item = ini.value(separator).toInt();
        if (item >= 0 && item < ui.AdvComboBoxSeparator->count())
            ui.AdvComboBoxSeparator->setCurrentIndex(item);
    }
    CheckBoxAllWordsClick();
}

void TFormMinimalPairs::writeFormSettings(QSettings &ini)
{
    TUtilitiesBaseRepositoryForm::writeFormSettings(ini);
    ini.setValue(ui.ElFilenameEditInput->objectName(), ui.ElFilenameEditInput->text());
    ini.setValue(ui.ElFilenameEditOutput->objectName(), ui.ElFilenameEditOutput->text());
    ini.setValue(ui.EditSuffixes->objectName(), ui.EditSuffixes->text());
    ini.setValue(ui.EditAllWordsStartLetters->objectName(), ui.EditAllWordsStartLetters->text());
    for (QCheckBox *box : {ui.CheckBoxNumberOutput, ui.CheckBoxShowFrequency, ui.CheckBoxShowRule,
                           ui.CheckBoxInsertions, ui.CheckBoxSwappedLetters,
                           ui.CheckBox1LetterDifference, ui.CheckBoxAnagrams, ui.CheckBoxAllWords})
        ini.setValue(box->objectName(), box->isChecked());
    for (QSpinBox *box :
         {ui.SpinEditMinLength, ui.SpinEditStartMatch, ui.ElSpinEditMinFreq, ui.SpinEditMaxFreq})
        ini.setValue(box->objectName(), box->value());
    ini.setValue(ui.AdvComboBoxSeparator->objectName(), ui.AdvComboBoxSeparator->currentIndex());
}
