#include "framework/multi_tool_base.h"
#include "framework/tool_startup.h"
#include "framework/ui/general_input_dlg.h"
#include "framework/ui/tool_data_module.h"
#include "platform/dialogs/status_panels.h"
#include "platform/resources/resources.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/system/globals.h"
#include "platform/system/native_names.h"
#include "platform/system/units.h"
#include "platform/widgets/choosers.h"
#include "platform/widgets/office_status_bar.h"
#include "platform/zip/zip_archive.h"
#include "programs/glyphcensus/CharacterProfilerF.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/suite_home.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRawFont>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <unistd.h>

namespace {

QByteArray readAll(const QString &fileName)
{
    QFile f(fileName);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &fileName, const QByteArray &bytes)
{
    QFile f(fileName);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A glyphcensus form without a controller, over a folder holding a.txt and a zip with b.txt.
class CharProfilerFormTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        lx::ResetUnitsForTests();
        lx::InitialiseFrameworkUnits(lxtool::glyphcensus);
        m_dataModule = std::make_unique<TDataModuleLantrovex>();
        m_savedHelp = helpOpeners();
        helpOpeners().showLocalHelp = [this](const QString &, std::int32_t context) {
            helpContexts.append(context);
        };
        SetLXHelpAccessMode(0);
        global_panic_state = 0;
        folder = home.file(QStringLiteral("texts"));
        QDir().mkpath(folder);
        writeFile(folder + QStringLiteral("/a.txt"), QByteArray("d\xC3\xA9j\xC3\xA0 vu\r\n"));
        lx::zip::ZipArchive zip;
        ASSERT_TRUE(
            zip.open(folder + QStringLiteral("/more.zip"), lx::zip::ZipArchive::Mode::Create));
        ASSERT_TRUE(zip.addBuffer(QStringLiteral("b.txt"), QByteArray("ab\tba")));
        ASSERT_TRUE(zip.close());
        form = std::make_unique<TFormCharProfiler>();
        form->create();
        form->show();
        QCoreApplication::processEvents();
        form->ui.ElFolderNameEdit1->setText(folder);
    }

    void TearDown() override
    {
        form.reset();
        m_dataModule.reset();
        helpOpeners() = m_savedHelp;
        lx::FinaliseUnits();
        lx::ResetUnitsForTests();
        lx::ResetClosingFlagForTests();
        Global_YieldProcessProc = nullptr;
    }

    // The row of a code unit in the characters grid; -1 when none.
    int rowOf(char16_t unit) const
    {
        const TCharDataList &rows = form->census.CharDataList;
        for (qsizetype i = 0; i < rows.Count(); ++i)
            if (rows.Row(i).code_number == unit)
                return int(i);
        return -1;
    }

    // Selects the replacement cells of the given rows, the first one current.
    void selectReplacementCells(const QList<int> &rows)
    {
        QTableView *grid = form->ui.StringGridCharacters;
        grid->setCurrentIndex(grid->model()->index(rows.front(), 2));
        for (int r : rows)
            grid->selectionModel()->select(grid->model()->index(r, 2), QItemSelectionModel::Select);
    }

    // Answers the next input dialog with text, pressing its OK button once it is visible.
    void answerInputDialog(const QString &text)
    {
        auto *timer = new QTimer(form.get());
        QObject::connect(timer, &QTimer::timeout, timer, [this, timer, text] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *dlg = qobject_cast<TGeneralInputDlg *>(w);
                if (dlg && dlg->isVisible()) {
                    prompt = dlg->PromptText();
                    dlg->SetInputText(text);
                    dlg->ui.ButtonOK->click();
                    timer->deleteLater();
                    return;
                }
            }
        });
        timer->start(10);
    }

    void clickReplacePanel()
    {
        auto *button =
            qobject_cast<QAbstractButton *>(form->ui.AdvOfficeStatusBar1->panelWidget(lx::spStop));
        ASSERT_NE(button, nullptr);
        button->click();
    }

    lxtest::SuiteHome home;
    lxtest::ScopedRecordingDialogs dialogs;
    QString folder;
    QString prompt;
    QList<std::int32_t> helpContexts;
    std::unique_ptr<TFormCharProfiler> form;

private:
    std::unique_ptr<TDataModuleLantrovex> m_dataModule;
    HelpOpeners m_savedHelp;
};

// Every component by its name, the pages in order, and both grids' headers.
TEST_F(CharProfilerFormTest, ComponentsPagesAndHeaders)
{
    for (const char *name : {"ElFolderNameEdit1",
                             "ElComboBoxFileSpecs",
                             "CheckBoxZips",
                             "CheckBoxFolders",
                             "ButtonAnalyse",
                             "ButtonStop",
                             "ElPopupButtonCopy",
                             "ButtonHelp",
                             "LabelResults",
                             "LabelFileInfo",
                             "LabelTotalCharacters",
                             "PCProgressBar1",
                             "PageControl1",
                             "TabSheetCharacters",
                             "AdvOfficePageCharGrams",
                             "TabSheetSettings",
                             "TabSheetSourceText",
                             "StringGridCharacters",
                             "StringGridCharGrams",
                             "AdvSpinEditCharGramLength",
                             "AdvOfficeCheckBoxIncludeSpacesInCharGrams",
                             "ElEditHeaderToCut",
                             "AdvOfficeCheckBoxCaseINsensitive",
                             "ElFontComboBox1",
                             "ElSpinEditFontSize",
                             "Memo"})
        EXPECT_NE(form->findChild<QWidget *>(QString::fromLatin1(name)), nullptr) << name;
    QStringList pages;
    for (int i = 0; i < form->ui.PageControl1->count(); ++i)
        pages.append(form->ui.PageControl1->tabText(i));
    EXPECT_EQ(pages.join(u'|'), QStringLiteral("Characters|CharGrams|Settings|Source Text"));
    EXPECT_EQ(form->ui.ElComboBoxFileSpecs->currentText(), QStringLiteral("*.txt"));
    EXPECT_EQ(form->ui.ElComboBoxFileSpecs->count(), 4);
    EXPECT_TRUE(form->ui.CheckBoxZips->isChecked());
    EXPECT_EQ(form->ui.ElSpinEditFontSize->value(), 10);

    auto headers = [](const QTableView *grid) {
        QStringList out;
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            out.append(grid->model()->headerData(c, Qt::Horizontal).toString());
        return out;
    };
    const QStringList chars = headers(form->ui.StringGridCharacters);
    ASSERT_EQ(chars.size(), 14);
    EXPECT_EQ(chars.at(0), lx::Res(u"_LXCode"));
    EXPECT_EQ(chars.at(2), lx::Res(u"_LXQ"));
    EXPECT_EQ(chars.at(4), QStringLiteral("%"));
    EXPECT_EQ(chars.at(6), lx::Res(u"_LXPosition1"));
    EXPECT_EQ(chars.at(13), lx::Res(u"_LX8th"));
    EXPECT_EQ(headers(form->ui.StringGridCharGrams),
              (QStringList{lx::Res(u"_LXN"), lx::Res(u"_LXChargram"), lx::Res(u"_LXFreq"),
                           QStringLiteral("%"), lx::Res(u"_LXPosition")}));
}

// Analyse flips the button to Convert with a Replace panel; Replace on two selected rows sets
// both; Convert asks, writes the converted copy of the plain file only and flips back.
TEST_F(CharProfilerFormTest, AnalyseReplaceConvertFlip)
{
    const QString analyse = lx::Res(u"_LXAnalyse");
    const QString convert = lx::Res(u"_LXConvert");
    ASSERT_EQ(form->ui.ButtonAnalyse->text(), analyse);
    const QString stopCaption = form->ui.AdvOfficeStatusBar1->panelText(lx::spStop);
    form->ButtonAnalyseClick();
    EXPECT_EQ(form->census.files_processed, 2); // a.txt and the zip member
    EXPECT_EQ(form->ui.ButtonAnalyse->text(), convert);
    EXPECT_EQ(form->ui.AdvOfficeStatusBar1->panelText(lx::spStop), lx::Res(u"_LXReplace"));

    const int eAcute = rowOf(u'\u00E9');
    const int aGrave = rowOf(u'\u00E0');
    ASSERT_GE(eAcute, 0);
    ASSERT_GE(aGrave, 0);
    selectReplacementCells({eAcute, aGrave});
    answerInputDialog(QStringLiteral("e"));
    clickReplacePanel();
    EXPECT_EQ(prompt, lx::Res(u"_LXReplaceAllSelected"));
    EXPECT_EQ(form->census.CharDataList.Row(eAcute).replacement, QStringLiteral("e"));
    EXPECT_EQ(form->census.CharDataList.Row(aGrave).replacement, QStringLiteral("e"));
    EXPECT_EQ(form->CharactersModel()->index(aGrave, 2).data().toString(), QStringLiteral("e"));

    // One row: its own prompt, and only that row changes.
    form->ui.StringGridCharacters->selectionModel()->clear();
    selectReplacementCells({aGrave});
    answerInputDialog(QStringLiteral("a"));
    clickReplacePanel();
    EXPECT_EQ(prompt, lx::Res(u"_LXReplace"));
    EXPECT_EQ(form->census.CharDataList.Row(aGrave).replacement, QStringLiteral("a"));
    EXPECT_EQ(form->census.CharDataList.Row(eAcute).replacement, QStringLiteral("e"));

    dialogs->answers.push_back(lx::mrYes);
    form->ButtonAnalyseClick();
    EXPECT_EQ(form->ui.ButtonAnalyse->text(), analyse);
    EXPECT_EQ(form->ui.AdvOfficeStatusBar1->panelText(lx::spStop), stopCaption);
    const QByteArray golden = QByteArray::fromHex("fffe"
                                                  "6400"
                                                  "6500"
                                                  "6a00"
                                                  "6100"
                                                  "2000"
                                                  "7600"
                                                  "7500"
                                                  "0d00"
                                                  "0a00");
    EXPECT_EQ(readAll(folder + QStringLiteral("/a.chars_converted.txt")).toHex(), golden.toHex());
    EXPECT_EQ(readAll(folder + QStringLiteral("/a.txt")), QByteArray("d\xC3\xA9j\xC3\xA0 vu\r\n"));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 3); // no copy for the zip member

    // The next run is an analysis again (no question asked).
    const auto asked = dialogs->boxes.size();
    form->ButtonAnalyseClick();
    EXPECT_EQ(form->ui.ButtonAnalyse->text(), convert);
    form->ButtonAnalyseClick();
    EXPECT_EQ(form->ui.ButtonAnalyse->text(), analyse);
    EXPECT_GT(dialogs->boxes.size(), asked); // the Convert question
}

// Replace does nothing outside the replacement column or before an analysis.
TEST_F(CharProfilerFormTest, ReplaceOnlyInReplacementColumnAfterAnalysis)
{
    clickReplacePanel(); // before a run panel 8 is the Stop panel
    form->ButtonAnalyseClick();
    const int row = rowOf(u'b');
    ASSERT_GE(row, 0);
    const QString before = form->census.CharDataList.Row(row).replacement;
    form->ui.StringGridCharacters->setCurrentIndex(form->CharactersModel()->index(row, 1));
    clickReplacePanel(); // column 1: no dialog (it would hang the test)
    EXPECT_EQ(form->census.CharDataList.Row(row).replacement, before);
}

// Stop ends the walk at the next file; the rows are still built from what was counted.
TEST_F(CharProfilerFormTest, StopEndsTheWalkAndKeepsTheRows)
{
    writeFile(folder + QStringLiteral("/c.txt"), QByteArray("zzz"));
    // The user presses Stop once the first file is counted.
    Global_YieldProcessProc = [this] {
        if (form->census.files_processed == 1 && !form->FileAndDirIterator1.Stopped())
            form->ui.ButtonStop->click();
    };
    form->ButtonAnalyseClick();
    EXPECT_EQ(form->census.files_processed, 1);
    EXPECT_GE(rowOf(u'\u00E9'), 0); // a.txt, the first file, was counted
    EXPECT_LT(rowOf(u'z'), 0);
}

// A Stop ends the run wherever it comes: before the finding pass, in it, or part-way through a
// large text. The run then shows what it counted like any other run (rows, totals, the
// button's flip) and says nothing of files not found.
TEST_F(CharProfilerFormTest, StopAnywhereShowsWhatWasCounted)
{
    writeFile(folder + QStringLiteral("/big.txt"), QByteArray(1 << 20, 'x'));
    form->census.setPieceBytes(4096);
    form->census.setYieldInterval(0);
    const struct
    {
        const char *name;
        std::function<bool(int yield)> stopNow;
    } cases[] = {
        {"before_finding", [](int yield) { return yield == 1; }},
        {"while_finding", [](int yield) { return yield == 3; }}, // the first name listed
        {"in_a_large_text", [this](int) { return form->census.CharacterCount(u'x') > 0; }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString caption = form->ui.ButtonAnalyse->text();
        if (caption == lx::Res(u"_LXConvert"))
            dialogs->answers.push_back(lx::mrNo);
        dialogs->boxes.clear();
        int yields = 0;
        Global_YieldProcessProc = [&] {
            if (c.stopNow(++yields) && !form->census.StopRequested())
                form->ui.ButtonStop->click();
        };
        form->ButtonAnalyseClick();
        Global_YieldProcessProc = nullptr;
        ASSERT_TRUE(form->census.StopRequested());
        for (const lx::BoxRequest &box : dialogs->boxes)
            EXPECT_EQ(box.icon, lx::BoxIcon::Question) << box.text.toStdString();
        EXPECT_NE(form->ui.ButtonAnalyse->text(), caption);
        EXPECT_EQ(form->ui.LabelTotalCharacters->text(), form->census.CharactersTotalText());
        const std::int64_t x = form->census.CharacterCount(u'x');
        if (std::string(c.name) == "in_a_large_text") {
            EXPECT_GT(x, 0);
            EXPECT_LT(x, 1 << 20);
            ASSERT_GE(rowOf(u'x'), 0);
            EXPECT_EQ(form->census.CharDataList.Row(rowOf(u'x')).freq, x);
        } else {
            EXPECT_EQ(form->census.files_processed, 0);
            EXPECT_EQ(form->ui.StringGridCharacters->model()->rowCount(), 2); // tab and CR
        }
    }
}

// Closing the window during a run stops the run; the window closes once the run has returned.
TEST_F(CharProfilerFormTest, CloseDuringARunWaitsForIt)
{
    writeFile(folder + QStringLiteral("/c.txt"), QByteArray("zzz"));
    Global_YieldProcessProc = [this] {
        if (form->census.files_processed == 1 && form->isVisible())
            form->close();
    };
    form->ButtonAnalyseClick();
    EXPECT_EQ(form->census.files_processed, 1);
    EXPECT_TRUE(form->isVisible()); // not closed under the running walk
    QCoreApplication::processEvents();
    EXPECT_FALSE(form->isVisible());
}

// The grid font: the box's family at the box's size, "Tahoma" when the box is empty, and the
// application font where that family is missing.
TEST_F(CharProfilerFormTest, GridFontFollowsTheFontBoxes)
{
    QTableView *grid = form->ui.StringGridCharacters;
    const int rowHeight = grid->verticalHeader()->defaultSectionSize();
    form->ui.ElFontComboBox1->setEditText(QString());
    form->ui.ElSpinEditFontSize->setValue(20);
    const QString expected = QFontDatabase::hasFamily(QStringLiteral("Tahoma"))
                                 ? QStringLiteral("Tahoma")
                                 : QApplication::font().family();
    EXPECT_EQ(form->GridFontFamily(), expected);
    EXPECT_EQ(grid->font().family(), expected);
    EXPECT_EQ(form->ui.StringGridCharGrams->font().pointSize(), 20);
    EXPECT_GT(grid->verticalHeader()->defaultSectionSize(), rowHeight);
}

// The help button and the help panel: the form's context, then the page's.
TEST_F(CharProfilerFormTest, HelpContexts)
{
    form->ui.ButtonHelp->click();
    form->ui.PageControl1->setCurrentWidget(form->ui.AdvOfficePageCharGrams);
    Q_EMIT form->ui.AdvOfficeStatusBar1->panelClicked(lx::spHelp);
    form->ui.PageControl1->setCurrentWidget(form->ui.TabSheetSettings);
    Q_EMIT form->ui.AdvOfficeStatusBar1->panelClicked(lx::spHelp);
    EXPECT_EQ(helpContexts, (QList<std::int32_t>{5410, 5420, 5430}));
}

// The file-or-folder edit offers a file and a folder to choose, each in its own dialog.
TEST_F(CharProfilerFormTest, FileOrFolderEditChoosesEither)
{
    lx::TFileOrFolderEdit *edit = form->ui.ElFolderNameEdit1;
    const QMenu *menu = edit->browseButton()->menu();
    ASSERT_NE(menu, nullptr);
    struct Choice
    {
        const char *action;
        QFileDialog::FileMode mode;
        QString chosen;
    };
    const Choice choices[] = {
        {"chooseFolder", QFileDialog::Directory, folder},
        {"chooseFile", QFileDialog::ExistingFile, folder + QStringLiteral("/a.txt")}};
    for (const Choice &choice : choices) {
        edit->setText(QString());
        std::optional<QFileDialog::FileMode> mode;
        QTimer chooser;
        chooser.setInterval(5);
        QObject::connect(&chooser, &QTimer::timeout, [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog || mode)
                return;
            mode = dialog->fileMode();
            dialog->selectFile(choice.chosen);
            QMetaObject::invokeMethod(dialog, "accept");
        });
        chooser.start();
        auto *action = menu->findChild<QAction *>(QString::fromLatin1(choice.action));
        ASSERT_NE(action, nullptr) << choice.action;
        action->trigger();
        EXPECT_EQ(mode, choice.mode) << choice.action;
        EXPECT_EQ(QFileInfo(edit->text()).absoluteFilePath(), choice.chosen) << choice.action;
    }
}

// The convert question is the runtime's are-you-sure question with its help, and the Replace
// dialog shows over the middle of the main form.
TEST_F(CharProfilerFormTest, ConvertQuestionAndReplaceDialogPlace)
{
    form->move(300, 200);
    QCoreApplication::processEvents();
    form->ButtonAnalyseClick();
    const int row = rowOf(u'\u00E9');
    ASSERT_GE(row, 0);
    selectReplacementCells({row});
    QPoint dialogCentre;
    auto *timer = new QTimer(form.get());
    QObject::connect(timer, &QTimer::timeout, timer, [&, timer] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *dlg = qobject_cast<TGeneralInputDlg *>(w);
            if (dlg && dlg->isVisible()) {
                dialogCentre = dlg->frameGeometry().center();
                dlg->ui.ButtonOK->click();
                timer->deleteLater();
                return;
            }
        }
    });
    timer->start(10);
    clickReplacePanel();
    const QPoint formCentre = form->frameGeometry().center();
    EXPECT_LE((dialogCentre - formCentre).manhattanLength(), 4)
        << dialogCentre.x() << "," << dialogCentre.y() << " v. " << formCentre.x() << ","
        << formCentre.y();

    dialogs->boxes.clear();
    dialogs->answers.push_back(lx::mrNo);
    form->ButtonAnalyseClick();
    ASSERT_FALSE(dialogs->boxes.isEmpty());
    const lx::BoxRequest &question = dialogs->boxes.front();
    EXPECT_EQ(question.text,
              lx::FormatRes(u"_LXDoYouWantToX", {lx::Res(u"_LXConvertThem")}) + u'?');
    EXPECT_EQ(question.helpContext, TFormCharProfiler::kHelpConvert);
    EXPECT_EQ(question.buttons, unsigned(lx::bbYes | lx::bbNo));
}

// A name that gives nothing to count clears the last run's figures and says why.
struct NothingCase
{
    const char *name;
    QString (*path)(const QString &folder);
    const char16_t *says; // a part of the message
};

class NothingCountedTest : public CharProfilerFormTest,
                           public ::testing::WithParamInterface<NothingCase>
{
};

TEST_P(NothingCountedTest, ClearsTheLastRunAndSaysWhy)
{
    const NothingCase &c = GetParam();
    form->ButtonAnalyseClick();
    ASSERT_GT(form->census.CharDataList.Count(), 2);
    ASSERT_FALSE(form->ui.Memo->toPlainText().isEmpty());
    dialogs->boxes.clear();
    dialogs->answers.push_back(lx::mrNo); // the button reads Convert: do not convert
    const QString path = c.path(folder);
    form->ui.ElFolderNameEdit1->setText(path);
    form->ButtonAnalyseClick();

    EXPECT_EQ(form->census.CharDataList.Count(), 0);
    EXPECT_EQ(form->ui.StringGridCharacters->model()->rowCount(), 0);
    EXPECT_EQ(form->census.files_processed, 0);
    EXPECT_TRUE(form->ui.LabelResults->text().isEmpty());
    EXPECT_TRUE(form->ui.LabelFileInfo->text().isEmpty());
    EXPECT_EQ(form->ui.LabelTotalCharacters->text(), lx::Res(u"_LXTotal"));
    EXPECT_TRUE(form->ui.Memo->toPlainText().isEmpty());
    EXPECT_EQ(form->ui.ButtonAnalyse->text(), lx::Res(u"_LXAnalyse"));
    ASSERT_FALSE(dialogs->boxes.isEmpty());
    const QString said = dialogs->boxes.back().text;
    EXPECT_TRUE(said.contains(QString::fromUtf16(c.says).arg(path))) << said.toStdString();
}

const NothingCase kNothingCases[] = {
    {"missing_path", [](const QString &f) { return f + QStringLiteral("/gone"); },
     u"Could not find the file %1"},
    {"zip_named_directly", [](const QString &f) { return f + QStringLiteral("/more.zip"); },
     u"%1 is a zip archive"},
    {"no_matching_file",
     [](const QString &f) {
         QDir().mkpath(f + QStringLiteral("/none"));
         return f + QStringLiteral("/none");
     },
     u"Nothing in %1"},
    {"no_name", [](const QString &) { return QString(); }, u"Name a file or a folder"},
};

INSTANTIATE_TEST_SUITE_P(Names, NothingCountedTest, ::testing::ValuesIn(kNothingCases),
                         [](const auto &row) { return std::string(row.param.name); });

// Counts of a billion-word corpus: every column of the characters grid is in view without
// scrolling sideways, every number and the headers above them whole ("Code" and "8th" too),
// and the last column takes the rest of the width.
TEST_F(CharProfilerFormTest, LargeCountsFitTheCharactersGrid)
{
    form->ButtonAnalyseClick();
    TCharDataList &rows = form->census.CharDataList;
    ASSERT_GT(rows.Count(), 3);
    for (qsizetype i = 0; i < rows.Count(); ++i) {
        TCharDataRec &rec = rows.Row(int(i));
        rec.freq = 987654321;
        rec.word_positions.fill(987654321);
    }
    rows.total_characters = 9876543210;
    rows.total_all_units = 9876543210;
    form->CharactersModel()->refresh();
    form->FormResize();
    QCoreApplication::processEvents();

    QTableView *grid = form->ui.StringGridCharacters;
    const QHeaderView *header = grid->horizontalHeader();
    EXPECT_EQ(grid->horizontalScrollBar()->maximum(), 0);
    int sum = 0;
    const QFontMetrics headerText(header->font());
    const QFontMetrics cellText(grid->font());
    for (int c = 0; c < header->count(); ++c) {
        const int width = header->sectionSize(c);
        sum += width;
        if (c > 0 && c < 4)
            continue; // text columns may end in an ellipsis
        const QString title = grid->model()->headerData(c, Qt::Horizontal).toString();
        EXPECT_GE(width, headerText.horizontalAdvance(title) + 8) << title.toStdString();
        for (int r = 0; r < grid->model()->rowCount(); ++r) {
            const QString cell = grid->model()->index(r, c).data().toString();
            ASSERT_GE(width, cellText.horizontalAdvance(cell) + 4) << title.toStdString();
        }
    }
    EXPECT_EQ(sum, grid->viewport()->width());
}

// A file whose name is not UTF-8 on disk is counted like any other, and its converted copy
// takes a name of the same bytes.
TEST_F(CharProfilerFormTest, NameThatIsNotUtf8IsCounted)
{
    const QByteArray native = QFile::encodeName(folder) + "/caf\xE9.txt";
    const QByteArray nativeCopy = QFile::encodeName(folder) + "/caf\xE9.chars_converted.txt";
    // Qt cannot name the files to remove them with the folder.
    const auto removeFile = qScopeGuard([&] {
        ::unlink(native.constData());
        ::unlink(nativeCopy.constData());
    });
    {
        QFile f;
        const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(f.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle));
        f.write("qqq");
    }
    form->ButtonAnalyseClick();
    EXPECT_EQ(form->census.files_processed, 3); // a.txt, caf\xE9.txt, the zip member
    EXPECT_EQ(form->census.CharacterCount(u'q'), 3);
    EXPECT_TRUE(dialogs->boxes.isEmpty()) << dialogs->boxes.value(0).text.toStdString();

    const int q = rowOf(u'q');
    ASSERT_GE(q, 0);
    form->census.CharDataList.Row(q).replacement = QStringLiteral("Q");
    dialogs->answers.push_back(lx::mrYes);
    form->ButtonAnalyseClick();
    EXPECT_EQ(form->census.CharacterCount(u'q'), 3);
    ASSERT_EQ(dialogs->boxes.size(), 2) << dialogs->boxes.value(1).text.toStdString();
    const auto files =
        std::distance(std::filesystem::directory_iterator(QFile::encodeName(folder).toStdString()),
                      std::filesystem::directory_iterator());
    EXPECT_EQ(files, 5); // the two texts, the zip and a copy of each text
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/a.chars_converted.txt")));
    QByteArray copy;
    ASSERT_TRUE(lx::files::ReadFileBytes(lx::files::NameFromNative(nativeCopy), copy, 1 << 20));
    EXPECT_EQ(copy, QByteArray("\xFF\xFEQ\0Q\0Q\0", 8));
}

// An empty file gets its message and is not counted; characters the grid font cannot show
// are listed, the list cut with the "etc." text.
TEST_F(CharProfilerFormTest, EmptyFileAndUnviewableCharacters)
{
    writeFile(folder + QStringLiteral("/empty.txt"), QByteArray());
    QString cjk;
    for (char16_t c = 0x4E00; c < 0x4E00 + 30; ++c)
        cjk += QChar(c);
    writeFile(folder + QStringLiteral("/cjk.txt"), cjk.toUtf8());
    form->ButtonAnalyseClick();
    EXPECT_EQ(form->census.files_processed, 3); // a.txt, cjk.txt, the zip member
    QStringList texts;
    for (const lx::BoxRequest &box : dialogs->boxes)
        texts.append(box.text);
    const QString all = texts.join(u'\n');
    EXPECT_TRUE(all.contains(QStringLiteral("empty.txt"))) << all.toStdString();
    if (QRawFont::fromFont(QFont(form->GridFontFamily())).supportsCharacter(QChar(0x4E00)))
        GTEST_SKIP() << "the grid font shows CJK";
    EXPECT_TRUE(all.contains(QStringLiteral("$4E00 $4E01 "))) << all.toStdString();
    EXPECT_TRUE(all.contains(lx::Res(u"_LXEtc"))) << all.toStdString();
    EXPECT_FALSE(all.contains(QStringLiteral("$4E1D"))) << all.toStdString();
}

// Copy puts the headers and the quoted rows of the active page's grid on the clipboard; the
// Settings page copies the characters grid. A unit below 32 is a share of every unit (5), the
// others of the units from 32 up (4).
TEST_F(CharProfilerFormTest, CopyGivesTabSeparatedGrid)
{
    QFile::remove(folder + QStringLiteral("/more.zip"));
    writeFile(folder + QStringLiteral("/a.txt"), QByteArray("ab b\r"));
    form->ButtonAnalyseClick();
    form->ui.PageControl1->setCurrentWidget(form->ui.TabSheetSettings);
    form->ElPopupButtonCopyClick();
    const QString headers = form->CharactersColumnHeaders.join(u'\t');
    const QString expected =
        headers + QStringLiteral("\r\n"
                                 "9\t<Tab>\t0.00 %\tControl\t0\t\r\n"
                                 "13\t<Carriage return>\t20.00 %\tControl\t1\t\r\n"
                                 "32\t<Space>\t25.00 %\tSpaceSeparator\t1\t\r\n"
                                 "97\t' a '\t25.00 %\tLetter\t1\t\t1\t0\t0\t0\t0\t0\t0\t0\r\n"
                                 "98\t' b '\t50.00 %\tLetter\t2\t\t1\t1\t0\t0\t0\t0\t0\t0\r\n");
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), expected.toStdString());

    // A chargram run copies the chargram grid.
    form->ui.PageControl1->setCurrentWidget(form->ui.AdvOfficePageCharGrams);
    form->ui.AdvSpinEditCharGramLength->setValue(2);
    form->ButtonAnalyseClick();
    form->ElPopupButtonCopyClick();
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(),
              (form->CharGramsColumnHeaders.join(u'\t') + QStringLiteral("\r\nab\t1\t100.00 %\t") +
               WordPositionText(word_initial) + QStringLiteral("\r\n"))
                  .toStdString());
}

// How two neighbouring rows must stand after a click on a header.
using CharOrder = std::function<bool(const TCharDataRec &, const TCharDataRec &)>;
using GramOrder = std::function<bool(const TCharGramRec &, const TCharGramRec &)>;
struct SortCase
{
    std::string name;
    int column;
    CharOrder chars; // set for the characters grid
    GramOrder grams; // set for the chargrams grid
};

class CharProfilerSortTest : public CharProfilerFormTest,
                             public ::testing::WithParamInterface<SortCase>
{
};

TEST_P(CharProfilerSortTest, HeaderClickOrdersRows)
{
    const SortCase &c = GetParam();
    writeFile(folder + QStringLiteral("/c.txt"),
              QByteArray("the cat sat on the mat, then the rat ate 12 bananas. \xC3\xA9t\xC3\xA9"));
    if (c.grams)
        form->ui.PageControl1->setCurrentWidget(form->ui.AdvOfficePageCharGrams);
    form->ButtonAnalyseClick();
    QTableView *grid = c.grams ? form->ui.StringGridCharGrams : form->ui.StringGridCharacters;
    const int rows = grid->model()->rowCount();
    ASSERT_GT(rows, 5);
    Q_EMIT grid->horizontalHeader()->sectionClicked(c.column);
    ASSERT_EQ(grid->model()->rowCount(), rows);
    for (int r = 0; r + 1 < rows; ++r) {
        const bool ok =
            c.grams
                ? c.grams(form->census.CharGramList.Row(r), form->census.CharGramList.Row(r + 1))
                : c.chars(form->census.CharDataList.Row(r), form->census.CharDataList.Row(r + 1));
        ASSERT_TRUE(ok) << "rows " << r << " and " << r + 1;
    }
    // The grid shows the rows in the list's new order.
    const QString first = grid->model()->index(0, 1).data().toString();
    EXPECT_EQ(first, c.grams ? form->census.CharGramList.Row(0).chargram
                             : form->census.CharDataList.Row(0).code_name);
}

std::vector<SortCase> sortCases()
{
    const auto byFreq = [](const TCharDataRec &a, const TCharDataRec &b) {
        return a.freq >= b.freq;
    };
    std::vector<SortCase> cases{
        {"code", 0, [](auto &a, auto &b) { return a.code_number <= b.code_number; }, {}},
        {"character", 1, [](auto &a, auto &b) { return a.code_name <= b.code_name; }, {}},
        {"replacement", 2, [](auto &a, auto &b) { return a.charkind >= b.charkind; }, {}},
        {"type", 3, byFreq, {}},
        {"percent", 4, byFreq, {}},
        {"freq",
         5,
         [](auto &a, auto &b) {
             return a.charkind < b.charkind || (a.charkind == b.charkind && a.freq >= b.freq);
         },
         {}},
    };
    for (int col = 6; col < 14; ++col) {
        const std::size_t p = std::size_t(col - 6);
        cases.push_back({"position" + std::to_string(p + 1),
                         col,
                         [p](auto &a, auto &b) {
                             return a.charkind < b.charkind ||
                                    (a.charkind == b.charkind &&
                                     a.word_positions[p] >= b.word_positions[p]);
                         },
                         {}});
    }
    const auto gramFreq = [](const TCharGramRec &a, const TCharGramRec &b) {
        return a.freq >= b.freq;
    };
    cases.push_back({"grams_n", 0, {}, gramFreq});
    cases.push_back(
        {"grams_chargram", 1, {}, [](auto &a, auto &b) { return a.chargram >= b.chargram; }});
    cases.push_back({"grams_freq", 2, {}, gramFreq});
    cases.push_back({"grams_percent", 3, {}, gramFreq});
    cases.push_back({"grams_position", 4, {}, [](auto &a, auto &b) {
                         return a.word_position > b.word_position ||
                                (a.word_position == b.word_position && a.freq >= b.freq);
                     }});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Columns, CharProfilerSortTest, ::testing::ValuesIn(sortCases()),
                         [](const ::testing::TestParamInfo<SortCase> &row) {
                             return row.param.name;
                         });

} // namespace
