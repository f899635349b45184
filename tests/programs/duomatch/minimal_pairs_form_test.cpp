// duomatch's main form: its controls and defaults, the inputs kept between sessions, the
// status bar, and whole runs driven through it with the column picker answered as a user would.

#include "framework/ui/tool_data_module.h"
#include "platform/dialogs/file_editing.h"
#include "platform/resources/resources.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/widgets/choosers.h"
#include "platform/widgets/office_status_bar.h"
#include "programs/duomatch/minimal_pairsU.h"
#include "programs/duomatch/text_format_checkerU.h"
#include "runtime/signatures.h"
#include "tests/programs/duomatch/results_golden.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/suite_home.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>

namespace {

void writeFile(const QString &name, const QByteArray &bytes)
{
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QByteArray readFile(const QString &name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Answers every column picker that shows while it lives, as a user would: sets the first row
// and the word column and clicks OK. Records what the picker offered and showed.
class PickerAnswerer
{
public:
    PickerAnswerer(int row, int column) : m_row(row), m_column(column)
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { answer(); });
        m_timer.start();
    }

    // Called once the picker shows, before it is answered.
    std::function<void()> onShown;
    int shown = 0;
    int offeredRow = 0, offeredColumn = 0;
    int gridRows = 0, gridColumns = 0;
    QString firstCell;

private:
    void answer()
    {
        auto *picker = qobject_cast<TFormChooseColsAndRows *>(QApplication::activeModalWidget());
        if (!picker || !picker->isVisible())
            return;
        ++shown;
        if (onShown)
            onShown();
        offeredRow = picker->ui.ElSpinEditRowStart->value();
        offeredColumn = picker->ui.ElSpinEditColumnStart->value();
        gridRows = picker->ui.StringGrid1->rowCount();
        gridColumns = picker->ui.StringGrid1->columnCount();
        const QTableWidgetItem *item = picker->ui.StringGrid1->item(0, 0);
        firstCell = item ? item->text() : QString();
        picker->ui.ElSpinEditRowStart->setValue(m_row);
        picker->ui.ElSpinEditColumnStart->setValue(m_column);
        QTest::mouseClick(picker->ui.Button1, Qt::LeftButton);
    }

    QTimer m_timer;
    int m_row, m_column;
};

// Records what the Results button asks to open instead of opening it; no editor is set.
class RecordingEditor
{
public:
    RecordingEditor() : m_saved(lx::openHooks())
    {
        for (const char *name : kVariables) {
            m_values.append(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name))
                                                            : std::nullopt);
            qunsetenv(name);
        }
        lx::openHooks().startDetached = [this](const QString &p, const QStringList &) {
            programs.append(p);
            return true;
        };
        lx::openHooks().openUrl = [this](const QString &url) {
            urls.append(url);
            return true;
        };
    }
    ~RecordingEditor()
    {
        lx::openHooks() = m_saved;
        for (int i = 0; i < 3; ++i)
            if (m_values[i])
                qputenv(kVariables[i], *m_values[i]);
    }

    QStringList programs;
    QStringList urls;

private:
    static constexpr const char *kVariables[3] = {"LANTROVEX_EDITOR", "VISUAL", "EDITOR"};
    lx::OpenHooks m_saved;
    QList<std::optional<QByteArray>> m_values;
};

class FormFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetCurrentTool(lxtool::duomatch);
        form = makeForm();
        input = home.file(QStringLiteral("words.txt"));
        output = home.file(QStringLiteral("pairs.txt"));
    }
    void TearDown() override { form.reset(); }

    std::unique_ptr<TFormMinimalPairs> makeForm()
    {
        auto f = std::make_unique<TFormMinimalPairs>();
        f->create();
        f->run().locale = QLocale::c();
        f->run().today = golden::kToday;
        f->show();
        return f;
    }

    // The golden run's input, output and settings, typed into the form.
    void fillGoldenRun()
    {
        writeFile(input, golden::kWordList);
        auto &ui = form->ui;
        ui.ElFilenameEditInput->lineEdit()->clear();
        QTest::keyClicks(ui.ElFilenameEditInput->lineEdit(), input);
        ui.ElFilenameEditOutput->setText(output);
        QTest::mouseClick(ui.CheckBoxAnagrams, Qt::LeftButton);
        QTest::keyClicks(ui.EditSuffixes, QStringLiteral("s"));
        ui.SpinEditMinLength->setValue(3);
        ui.SpinEditMaxFreq->setValue(100);
    }

    QString panelText(int panel) const { return form->ui.AdvOfficeStatusBar1->panelText(panel); }

    lxtest::SuiteHome home;
    lxtest::ScopedRecordingDialogs dialogs;
    std::unique_ptr<TFormMinimalPairs> form;
    QString input, output;
};

// One control as the form shows it after creation (factory defaults applied).
struct ControlRow
{
    const char *name;
    const char16_t *caption; // text, title or page caption
    const char16_t *hint;
    const char16_t *value; // "on"/"off", a number, a text, or "index:items"
    int minimum = 0, maximum = 0;
    bool enabled = true;
};

const ControlRow kControls[] = {
    {"TabSheetFiles", u"&Files", u"", u""},
    {"TabSheetRules", u"&Rules", u"", u""},
    {"GroupBoxInput", u"List to analyse", u"", u""},
    {"LabelInput", u"input word list:", u"", u""},
    {"GroupBoxResults", u"Results", u"", u""},
    {"LabelOutput", u"save in:", u"", u""},
    {"CheckBoxNumberOutput", u"number each &line", u"number result lines", u"on"},
    {"CheckBoxShowFrequency", u"show frequencies", u"", u"on"},
    {"CheckBoxShowRule", u"show rule", u"", u"on"},
    {"LabelSeparator", u"separate multiple corrections with:", u"", u""},
    {"AdvComboBoxSeparator", u"", u"", u"0:comma|space|tab"},
    {"CheckBoxInsertions", u"Insertions (abxcd v. abcd)", u"insertion rule", u"on"},
    {"CheckBoxSwappedLetters", u"Swapped letters (abcd v. acbd)", u"swapped letters rule", u"on"},
    {"CheckBox1LetterDifference", u"1 letter difference (abcd v. abxd)", u"1 letter rule", u"on"},
    {"CheckBoxAnagrams", u"Anagrams too (abcd v. adbc)", u"anagram rule", u"off"},
    {"LabelSuffixes", u"end letters to ignore if at last letter:", u"", u""},
    {"EditSuffixes", u"", u"case sensitive", u""},
    {"LabelMinLength", u"minimum word length:", u"", u""},
    {"SpinEditMinLength", u"", u"", u"5", 1, 50},
    {"LabelStartMatch", u"letters to ignore at start of word", u"", u""},
    {"SpinEditStartMatch", u"", u"", u"1", 1, 100},
    {"CheckBoxAllWords", u"only words starting with",
     u"leave unchecked for all words, or e.g. do all words starting A,B,E", u"off"},
    {"EditAllWordsStartLetters", u"", u"case sensitive. Example: A,B,F", u"A"},
    {"LabelMinWordFreq", u"min. word frequency:", u"", u""},
    {"ElSpinEditMinFreq", u"", u"", u"1", 1, 1000000},
    {"LabelMaxWordFreq", u"max. word frequency:", u"", u""},
    {"SpinEditMaxFreq", u"", u"", u"10", 1, 1000000},
    {"ButtonFactoryDefaults", u"Factory Defaults", u"", u""},
    {"ButtonCompute", u"Compute", u"", u""},
    {"ButtonStop", u"Stop", u"", u""},
    {"ButtonResults", u"Results", u"", u"", 0, 0, false},
    {"LabelProgress", u"", u"", u""},
};

class Controls : public FormFixture, public ::testing::WithParamInterface<ControlRow>
{
};

TEST_P(Controls, HaveTheirCaptionHintRangeAndDefault)
{
    const ControlRow &row = GetParam();
    auto *w = form->findChild<QWidget *>(QString::fromLatin1(row.name));
    ASSERT_NE(w, nullptr);
    QString caption, value;
    int minimum = 0, maximum = 0;
    if (auto *b = qobject_cast<QCheckBox *>(w)) {
        caption = b->text();
        value = b->isChecked() ? QStringLiteral("on") : QStringLiteral("off");
    } else if (auto *button = qobject_cast<QPushButton *>(w)) {
        caption = button->text();
    } else if (auto *label = qobject_cast<QLabel *>(w)) {
        caption = label->text();
    } else if (auto *group = qobject_cast<QGroupBox *>(w)) {
        caption = group->title();
    } else if (auto *edit = qobject_cast<QLineEdit *>(w)) {
        value = edit->text();
    } else if (auto *spin = qobject_cast<QSpinBox *>(w)) {
        value = QString::number(spin->value());
        minimum = spin->minimum();
        maximum = spin->maximum();
    } else if (auto *combo = qobject_cast<QComboBox *>(w)) {
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items.append(combo->itemText(i));
        value = QString::number(combo->currentIndex()) + u':' + items.join(u'|');
    } else if (const int page = form->ui.PageControl->indexOf(w); page >= 0) {
        caption = form->ui.PageControl->tabText(page);
    } else {
        FAIL() << "unexpected kind of control";
    }
    EXPECT_EQ(caption, QString::fromUtf16(row.caption));
    EXPECT_EQ(w->toolTip(), QString::fromUtf16(row.hint));
    EXPECT_EQ(value, QString::fromUtf16(row.value));
    EXPECT_EQ(minimum, row.minimum);
    EXPECT_EQ(maximum, row.maximum);
    EXPECT_EQ(w->isEnabled(), row.enabled);
}

INSTANTIATE_TEST_SUITE_P(Form, Controls, ::testing::ValuesIn(kControls),
                         [](const auto &row) { return std::string(row.param.name); });

TEST_F(FormFixture, CreationSetsFoldersStatusBarAndTimers)
{
    QString folder = GetUserReadWriteFolder();
    if (!folder.endsWith(u'/'))
        folder += u'/';
    EXPECT_EQ(form->ui.ElFilenameEditInput->text(), GetDefaultFolder(lxtool::duomatch));
    EXPECT_EQ(form->ui.ElFilenameEditOutput->text(), folder + QStringLiteral("temp/typos.txt"));
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("temp")).isDir());
    EXPECT_EQ(form->ui.PageControl->currentWidget(), form->ui.TabSheetFiles);
    EXPECT_EQ(panelText(lx::spLongMessage), lx::Res(u"_LXFactoryDefaults"));
    EXPECT_EQ(form->wordPanel(), form->ui.AdvOfficeStatusBar1->panelCount() - 1);
    EXPECT_EQ(form->ui.Timer1->interval(), 60000);
    EXPECT_EQ(form->ui.Timer2->interval(), 1000);
    EXPECT_TRUE(form->ui.Timer1->isActive() && form->ui.Timer2->isActive());
    EXPECT_FALSE(form->ui.AdvOfficeStatusBar1->stopEnabled(lx::spStop));
}

// The inputs are kept in the ini file; factory defaults reset the rules, filters and files
// but leave the display boxes and the start-letter filter as they are.
TEST_F(FormFixture, InputsSurviveASessionAndFactoryDefaultsResetTheRules)
{
    auto &ui = form->ui;
    ui.ElFilenameEditInput->setText(input);
    ui.ElFilenameEditOutput->setText(output);
    ui.CheckBoxShowRule->setChecked(false);
    ui.CheckBoxAnagrams->setChecked(true);
    ui.CheckBoxInsertions->setChecked(false);
    ui.EditSuffixes->setText(QStringLiteral("se"));
    ui.SpinEditMinLength->setValue(7);
    ui.SpinEditStartMatch->setValue(2);
    ui.CheckBoxAllWords->setChecked(true);
    ui.EditAllWordsStartLetters->setText(QStringLiteral("B,C"));
    ui.ElSpinEditMinFreq->setValue(3);
    ui.SpinEditMaxFreq->setValue(300);
    ui.AdvComboBoxSeparator->setCurrentIndex(2);
    EXPECT_FALSE(ui.SpinEditMaxFreq->isEnabled());
    EXPECT_FALSE(ui.LabelMaxWordFreq->isEnabled());
    form->shutdown();
    form.reset();

    form = makeForm();
    const duomatch::MinimalPairsSettings s = form->SettingsFromControls();
    EXPECT_EQ(s.input_name, input);
    EXPECT_EQ(s.output_name, output);
    EXPECT_FALSE(s.show_rule);
    EXPECT_TRUE(s.anagrams);
    EXPECT_FALSE(s.insertions);
    EXPECT_EQ(s.end_letters, QStringLiteral("se"));
    EXPECT_EQ(s.min_length, 7);
    EXPECT_EQ(s.start_match, 2);
    EXPECT_TRUE(s.all_words);
    EXPECT_EQ(s.start_letters, QStringLiteral("B,C"));
    EXPECT_EQ(s.min_freq, 3);
    EXPECT_EQ(s.max_freq, 300);
    EXPECT_EQ(s.separator_char, u'\t');
    EXPECT_FALSE(form->ui.SpinEditMaxFreq->isEnabled());

    QTest::mouseClick(form->ui.ButtonFactoryDefaults, Qt::LeftButton);
    const duomatch::MinimalPairsSettings d = form->SettingsFromControls();
    EXPECT_EQ(d.separator_char, u',');
    EXPECT_FALSE(d.anagrams);
    EXPECT_TRUE(d.insertions && d.swapped_letters && d.one_letter_difference);
    EXPECT_TRUE(d.end_letters.isEmpty());
    EXPECT_EQ(d.min_length, 5);
    EXPECT_EQ(d.start_match, 1);
    EXPECT_EQ(d.min_freq, 1);
    EXPECT_EQ(d.max_freq, 10);
    EXPECT_EQ(d.input_name, GetDefaultFolder(lxtool::duomatch));
    EXPECT_FALSE(d.show_rule);
    EXPECT_TRUE(d.all_words);
    EXPECT_EQ(d.start_letters, QStringLiteral("B,C"));
}

// The whole road of a run: the picker over the input, the results file byte for byte, the
// status bar after it, and Results opening the file.
TEST_F(FormFixture, ComputeThroughThePickerWritesTheGoldenFileAndResultsOpensIt)
{
    fillGoldenRun();
    {
        PickerAnswerer picker(golden::kFirstRow, 1);
        QTest::mouseClick(form->ui.ButtonCompute, Qt::LeftButton);
        EXPECT_EQ(picker.shown, 1);
        EXPECT_EQ(picker.offeredRow, 4);
        EXPECT_EQ(picker.offeredColumn, 1);
        EXPECT_EQ(picker.gridRows, 10);
        EXPECT_EQ(picker.gridColumns, 2);
        EXPECT_EQ(picker.firstCell, QStringLiteral("Word"));
    }
    EXPECT_TRUE(dialogs->boxes.isEmpty());
    EXPECT_EQ(readFile(output), golden::expectedFile(input));
    EXPECT_TRUE(form->ui.ButtonResults->isEnabled());
    EXPECT_TRUE(form->ui.ButtonCompute->isEnabled());
    EXPECT_FALSE(form->Running());
    EXPECT_EQ(panelText(lx::spLongMessage),
              lx::FormatRes(u"_LXNLinesOfOutput", {double(golden::kResultCount)}));
    EXPECT_EQ(panelText(lx::spLineCount), QString::number(golden::kResultCount));
    EXPECT_EQ(panelText(form->wordPanel()), QStringLiteral("pass"));
    EXPECT_FALSE(form->ui.AdvOfficeStatusBar1->stopEnabled(lx::spStop));

    RecordingEditor editor;
    QTest::mouseClick(form->ui.ButtonResults, Qt::LeftButton);
    EXPECT_TRUE(editor.programs.isEmpty());
    EXPECT_EQ(editor.urls,
              QStringList{QUrl::fromLocalFile(QFileInfo(output).absoluteFilePath()).toString()});
}

TEST_F(FormFixture, ClosingThePickerEndsTheRunSilently)
{
    fillGoldenRun();
    QTimer closer;
    closer.setInterval(5);
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (auto *p = qobject_cast<TFormChooseColsAndRows *>(QApplication::activeModalWidget()))
            p->close();
    });
    closer.start();
    QTest::mouseClick(form->ui.ButtonCompute, Qt::LeftButton);
    EXPECT_TRUE(dialogs->boxes.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(output));
    EXPECT_FALSE(form->ui.ButtonResults->isEnabled());
    EXPECT_TRUE(form->ui.ButtonCompute->isEnabled());
}

// Ways to stop a run while it finds pairs; each is tried once the first length is done.
struct StopRow
{
    const char *name;
    void (*stop)(TFormMinimalPairs &form);
    bool closes;
};

const StopRow kStops[] = {
    {"stop_button",
     [](TFormMinimalPairs &f) { QTest::mouseClick(f.ui.ButtonStop, Qt::LeftButton); }, false},
    {"stop_panel",
     [](TFormMinimalPairs &f) {
         QTest::mouseClick(f.ui.AdvOfficeStatusBar1->panelWidget(lx::spStop), Qt::LeftButton);
     },
     false},
    {"closing_the_form", [](TFormMinimalPairs &f) { EXPECT_FALSE(f.close()); }, true},
};

class Stopping : public FormFixture, public ::testing::WithParamInterface<StopRow>
{
};

TEST_P(Stopping, StopsAfterTheCurrentLengthAndComputeStaysOffMeanwhile)
{
    const StopRow &row = GetParam();
    fillGoldenRun();
    bool tried = false, computeEnabled = true, stopPanelEnabled = false;
    auto &hooks = form->run().hooks;
    const auto showLength = hooks.progress_label;
    hooks.progress_label = [&](const QString &text) {
        showLength(text);
        if (tried || form->run().words_handled == 0)
            return;
        tried = true;
        computeEnabled = form->ui.ButtonCompute->isEnabled();
        stopPanelEnabled = form->ui.AdvOfficeStatusBar1->stopEnabled(lx::spStop);
        // A second Compute while this one runs starts nothing.
        QTest::mouseClick(form->ui.ButtonCompute, Qt::LeftButton);
        form->ButtonComputeClick();
        row.stop(*form);
    };
    PickerAnswerer picker(golden::kFirstRow, 1);
    QTest::mouseClick(form->ui.ButtonCompute, Qt::LeftButton);

    ASSERT_TRUE(tried);
    EXPECT_FALSE(computeEnabled);
    EXPECT_TRUE(stopPanelEnabled);
    EXPECT_EQ(picker.shown, 1);
    EXPECT_TRUE(dialogs->boxes.isEmpty());
    // The words of three letters are done; the stop skips the longer ones.
    QString text;
    for (const QString &line : golden::expectedHeader(input, golden::kWords))
        text += line + QStringLiteral("\r\n");
    text += QStringLiteral("1\tcat\t(12)\ttca(7)[Anag.],cart(3)[Insert] ,crat(2)[Insert] \r\n"
                           "2\tpas\t(2)\tpass(9)[Insert]\r\n"
                           "3\ttca\t(7)\tcat(12)[Anag.]\r\n"
                           "***** ") +
            lx::Res(u"_LXStopped") + QStringLiteral("\r\n**************************\r\n");
    EXPECT_EQ(readFile(output), QByteArray("\xFF\xFE", 2) + golden::utf16le(text));
    EXPECT_TRUE(form->ui.ButtonCompute->isEnabled());
    // A close asked for during the run follows once Compute has returned.
    QTest::qWait(50);
    EXPECT_EQ(!form->isVisible(), row.closes);
}

INSTANTIATE_TEST_SUITE_P(Run, Stopping, ::testing::ValuesIn(kStops),
                         [](const auto &row) { return std::string(row.param.name); });

TEST_F(FormFixture, TimersShowElapsedAndRemainingTimeOnlyWhileComputing)
{
    auto &run = form->run();
    run.start_time = QDateTime::currentDateTime().addSecs(-3725);
    run.n_words = 20;
    run.words_handled = 10;
    form->Timer2Timer();
    form->Timer1Timer();
    EXPECT_EQ(panelText(lx::spElapsedTime), QString());
    EXPECT_EQ(panelText(lx::spTimeToGo), QString());

    run.computing = true;
    form->Timer2Timer();
    form->Timer1Timer();
    run.computing = false;
    EXPECT_EQ(panelText(lx::spElapsedTime), QStringLiteral("01:02:05"));
    EXPECT_EQ(panelText(lx::spTimeToGo), QStringLiteral("01:02:05"));
    EXPECT_LE(qAbs(run.last_time.secsTo(QDateTime::currentDateTime())), 1);
}

// The status bar during a run: the line count, the overall bar and the times each keep a
// panel of their own on screen; the next run starts with the last run's figures cleared.
TEST_F(FormFixture, EveryRunFigureKeepsItsOwnPanel)
{
    TAdvOfficeStatusBar *bar = form->ui.AdvOfficeStatusBar1;
    const auto shownText = [bar](const QString &text) {
        for (const QLabel *label : bar->findChildren<QLabel *>())
            if (label->isVisible() && label->text() == text)
                return true;
        return false;
    };
    const auto shownBar = [bar] {
        for (const QProgressBar *progress : bar->findChildren<QProgressBar *>())
            if (progress->isVisible() && progress->value() > 0)
                return true;
        return false;
    };
    fillGoldenRun();
    auto &hooks = form->run().hooks;
    const auto showLines = hooks.lines_saved;
    int checked = 0;
    hooks.lines_saved = [&](int lines) {
        showLines(lines);
        hooks.progress_bar2(50);
        form->run().start_time = QDateTime::currentDateTime().addSecs(-3725);
        form->Timer2Timer();
        EXPECT_TRUE(shownBar());
        EXPECT_TRUE(shownText(QString::number(lines))) << lines;
        EXPECT_TRUE(shownText(QStringLiteral("01:02:05")));
        ++checked;
    };
    {
        PickerAnswerer picker(golden::kFirstRow, 1);
        QTest::mouseClick(form->ui.ButtonCompute, Qt::LeftButton);
    }
    EXPECT_EQ(checked, golden::kResultCount);
    hooks.lines_saved = showLines;
    EXPECT_EQ(panelText(lx::spLineCount), QString::number(golden::kResultCount));
    EXPECT_EQ(panelText(lx::spElapsedTime), QStringLiteral("01:02:05"));
    lx::PutAStatusbarInfo(bar, QStringLiteral("00:00:07"), lx::spTimeToGo);

    QStringList whileReading;
    PickerAnswerer picker(golden::kFirstRow, 1);
    picker.onShown = [&] {
        for (int panel :
             {int(lx::spElapsedTime), int(lx::spLineCount), int(lx::spTimeToGo), form->wordPanel()})
            whileReading.append(panelText(panel));
    };
    QTest::mouseClick(form->ui.ButtonCompute, Qt::LeftButton);
    EXPECT_EQ(whileReading, QStringList(4, QString()));

    // The panels by function, one routine for every program: each function its own panel.
    QList<int> functions;
    for (int i = 0; i < bar->panelCount(); ++i)
        if (lx::PanelIndexToPanelFunction(i) != lx::spNoFunction)
            functions.append(lx::PanelIndexToPanelFunction(i));
    EXPECT_EQ(functions, (QList<int>{lx::spPercentText, lx::spShortMessage, lx::spOverallBar,
                                     lx::spTaskBar, lx::spElapsedTime, lx::spLineCount,
                                     lx::spTimeToGo, lx::spStop, lx::spHelp, lx::spLongMessage}));
    EXPECT_EQ(lx::PanelIndexToPanelFunction(form->wordPanel()), lx::spNoFunction);
}

// The input's file dialog lists saved word lists, texts and all files, in that order, and
// opens on the texts.
TEST_F(FormFixture, InputDialogOpensOnTheTexts)
{
    QStringList filters;
    QString selected;
    QTimer closer;
    closer.setInterval(5);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
            filters = dialog->nameFilters();
            selected = dialog->selectedNameFilter();
            dialog->reject();
        }
    });
    closer.start();
    form->ui.ElFilenameEditInput->browseButton()->click();
    const QString ext = DotlessDefaultExtFromListType(lxlist::WordList);
    EXPECT_EQ(
        filters,
        (QStringList{ListSignature(lxlist::WordList) + QStringLiteral(" files (*.") + ext + u')',
                     QStringLiteral("Text files (*.txt)"), QStringLiteral("All files (*)")}));
    EXPECT_EQ(selected, QStringLiteral("Text files (*.txt)"));
}

TEST_F(FormFixture, HelpPanelShowsTheActivePagesHelp)
{
    TDataModuleLantrovex dataModule;
    const HelpOpeners saved = helpOpeners();
    QList<int> contexts;
    helpOpeners().showLocalHelp = [&](const QString &, std::int32_t c) { contexts.append(c); };
    auto *help = form->ui.AdvOfficeStatusBar1->panelWidget(lx::spHelp);
    ASSERT_NE(help, nullptr);
    QTest::mouseClick(help, Qt::LeftButton);
    form->ui.PageControl->setCurrentWidget(form->ui.TabSheetRules);
    QTest::mouseClick(help, Qt::LeftButton);
    helpOpeners() = saved;
    EXPECT_EQ(contexts, (QList<int>{4220, 4240}));
}

} // namespace
