/*
 * Drives the recaster's form through its widgets and handlers and checks the message boxes, the
 * files on disk and the rows of results. The fixture starts the framework units, turns editor
 * openings and the program's end into records, and puts the shared hooks back afterwards. A test
 * writes its sources, fills in the form, queues the answers to the coming boxes and calls
 * ButtonGoClick, which returns when the run is over. Global_YieldProcessProc lets a test act in
 * the middle of a run, and whileShown does so for a modal option dialog, whose result the form
 * passes to its TextConverter.
 */
#include "framework/multi_tool_base.h"
#include "framework/tool_startup.h"
#include "framework/ui/tool_data_module.h"
#include "framework/ui/user_input_settings.h"
#include "platform/dialogs/file_editing.h"
#include "platform/resources/resources.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/system/globals.h"
#include "platform/system/units.h"
#include "platform/widgets/choosers.h"
#include "platform/widgets/virtual_grid.h"
#include "programs/recaster/column_tagged_form.h"
#include "programs/recaster/file_conversion.h"
#include "programs/recaster/insert_numbering_form.h"
#include "programs/recaster/mwu_handling_form.h"
#include "programs/recaster/replace_chars_or_words_form.h"
#include "programs/recaster/simplify_xml_form.h"
#include "programs/recaster/text_convert_form.h"
#include "runtime/scrambling.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/suite_home.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGroupBox>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>
#include <memory>
#include <ostream>

// Stands outside the unnamed namespace because GoogleTest looks for PrintTo in the namespace of
// the printed type, and QString is in the global one. Failures then show the text instead of its
// bytes.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Builds the bytes expected of an output in Unicode: the mark FF FE, then two bytes for each
// 16-bit unit in the machine's own order, so a little-endian machine is taken for granted. A
// character beyond the basic plane counts as two units in size() and so takes four bytes.
QByteArray utf16leWithBom(const QString &text)
{
    QByteArray out("\xFF\xFE", 2);
    out.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    return out;
}

// Makes the missing folders first, so a test can write sub/b.txt straight away. A failed open ends
// this helper but not the test that called it.
void writeBytes(const QString &name, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(name).absolutePath());
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Gives an empty array for a file that cannot be opened, so a comparison with expected text fails
// instead of crashing when the output is missing.
QByteArray readBytes(const QString &name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The files under root, relative, sorted.
QStringList filesUnder(const QString &root)
{
    // A root that does not exist gives an empty list, which the tests use to show that a run
    // stopped before it wrote anything. Sorting makes the result independent of the order in which
    // the file system lists its entries.
    QStringList out;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        out.append(QDir(root).relativeFilePath(it.next()));
    out.sort();
    return out;
}

// A running recaster without a controller: its units, its data module, recorded message boxes
// and editor openings, a private suite home, and the program's end recorded.
class RecasterFormTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Units keep state for the whole process, so whatever an earlier test left is dropped
        // before they are started again. The data module comes after them here and goes before
        // them in TearDown.
        lx::ResetUnitsForTests();
        lx::InitialiseFrameworkUnits(lxtool::recaster);
        m_dataModule = std::make_unique<TDataModuleLantrovex>();
        // The whole set of hooks is copied before two of them are replaced. The replacements
        // capture this fixture, so they must not outlive it; TearDown puts the copy back.
        m_savedOpen = lx::openHooks();
        lx::openHooks().startDetached = [this](const QString &program, const QStringList &args) {
            opened.append(program + u' ' + args.join(u' '));
            return true;
        };
        lx::openHooks().openUrl = [this](const QString &url) {
            opened.append(url);
            return true;
        };
        m_savedTerminate = TFormTextConvert::terminateHook();
        TFormTextConvert::terminateHook() = [this] { ++terminated; };
        // TearDown restores 20. With 0 the run yields without waiting for an interval to pass,
        // which the tests that press Esc, close the window or press Go from the yield hook depend
        // on: their small files would be finished before a longer interval was up.
        TFormTextConvert::RunYieldIntervalMs = 0;
        // One test ends with this at 1 after stopping a run, so it is cleared both here and in
        // TearDown.
        global_panic_state = 0;
        ASSERT_TRUE(work.isValid());
        source = work.path() + QStringLiteral("/source");
        target = work.path() + QStringLiteral("/target");
        // Only the source is made. The target is left to the run, so its absence shows that
        // nothing was written.
        QDir().mkpath(source);
    }

    void TearDown() override
    {
        // Undoes SetUp from the end: the data module goes while the units still stand. The forms
        // are local to the tests and so are gone already.
        m_dataModule.reset();
        lx::openHooks() = m_savedOpen;
        TFormTextConvert::terminateHook() = m_savedTerminate;
        TFormTextConvert::RunYieldIntervalMs = 20;
        lx::FinaliseUnits();
        lx::ResetUnitsForTests();
        lx::ResetClosingFlagForTests();
        // A hook left here by a test that ended early would hold references to that test's dead
        // local variables.
        Global_YieldProcessProc = nullptr;
        global_panic_state = 0;
    }

public:
    // The form has a second construction step in create(), and the events are processed once after
    // show() so that work queued during start-up is done before a test looks at the controls. The
    // caller owns the form, and dropping it ends that session.
    std::unique_ptr<TFormTextConvert> makeForm()
    {
        auto form = std::make_unique<TFormTextConvert>();
        form->create();
        form->show();
        QCoreApplication::processEvents();
        return form;
    }

    // A one-change conversion of the source folder into the target folder.
    void setUpOneChange(TFormTextConvert &f, const QString &from, const QString &to)
    {
        // Setting a check box from code sends no clicked signal, so the click handler is called by
        // hand; it is what enables the controls of the conversion half. The output is kept out of
        // Unicode so that it can be compared with plain bytes. Passing empty texts gives a form
        // with everything but the rule, for tests that then choose another option.
        f.ui.MyOpenFolderDialogSource->setText(source);
        f.ui.CheckBoxTextConvert->setChecked(true);
        f.CheckBoxTextConvertClick();
        f.ui.ElFolderNameEditTarget->setText(target);
        f.ui.PageControlConversion->setCurrentWidget(f.ui.TabSheetWithinFiles);
        f.ui.ElComboBoxAntes->setEditText(from);
        f.ui.ElComboBoxDepois->setEditText(to);
        f.ui.RadioButtonOneChange->setChecked(true);
        f.ui.ElCheckBoxWithinFileIntoUnicode->setChecked(false);
    }

    // A whole-file conversion of the source folder's files that mask takes into the target
    // folder, on the alternatives page given.
    void setUpWholeFileRun(TFormTextConvert &f, QWidget *alternatives, const QString &mask)
    {
        // Fills in the folders and brings the right pages to the front, because the visible page
        // decides which options the run reads. The option on the alternatives page is left to the
        // caller.
        f.ui.MyOpenFolderDialogSource->setText(source);
        f.ui.CheckBoxTextConvert->setChecked(true);
        f.CheckBoxTextConvertClick();
        f.ui.ElFolderNameEditTarget->setText(target);
        f.ui.PageControlConversion->setCurrentWidget(f.ui.TabSheetWholeFiles);
        f.ui.AdvOfficePagerWholeFileAlternatives->setCurrentWidget(alternatives);
        f.ui.myAdvFilterCombo1->SetCurrentMask(mask);
    }

    // Answers with an empty text when no box was shown, so a test that expected one fails on the
    // comparison and not on an empty list.
    QString lastBoxText()
    {
        return dialogs->boxes.isEmpty() ? QString() : dialogs->boxes.last().text;
    }

    // Members are built before SetUp and destroyed after TearDown, so the private home is in place
    // for the whole life of the units and the form, and settings saved by one form can be read by
    // the next form of the same test.
    lxtest::SuiteHome home;
    // Records each message box and takes its replies from the front of answers. A test that queues
    // nothing still gets through the summary, so a queue is needed just where a particular reply
    // matters, and then in the order in which the boxes come up.
    lxtest::ScopedRecordingDialogs dialogs;
    QTemporaryDir work;
    QString source;
    QString target;
    // One entry for each opening: the program with its arguments joined by blanks, or a bare
    // address. Tests therefore compare the end of an entry with the file name.
    QStringList opened;
    // Counts instead of flagging, so a program end asked for twice would be noticed.
    int terminated = 0;

private:
    std::unique_ptr<TDataModuleLantrovex> m_dataModule;
    lx::OpenHooks m_savedOpen;
    std::function<void()> m_savedTerminate;
};

TEST_F(RecasterFormTest, StartsWithItsDefaultsAndKeepsUnbuiltStepsOff)
{
    // No click handler has been called on this form yet, so the first half of the test sees the
    // state as create() leaves it.
    auto f = makeForm();
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Alter or filter lots of files"));
    EXPECT_EQ(f->ui.PageControlMain->count(), 3);
    EXPECT_EQ(f->ui.ComboBoxWinCodepage->count(), 15);
    EXPECT_EQ(f->ui.ComboBoxWinCodepage->itemText(0), QStringLiteral("none"));
    // The list shows names but carries the code-page number as data. Index 2 is 1251, the entry
    // later tests pick for Cyrillic text.
    EXPECT_EQ(f->ui.ComboBoxWinCodepage->itemData(2).toInt(), 1251);
    EXPECT_EQ(f->ui.ElFolderNameEditTarget->text(),
              QDir(GetUserReadWriteFolder()).filePath(QStringLiteral("temp")));
    EXPECT_EQ(f->ui.ElFolderNameEditCopyOrMove->text(), f->ui.ElFolderNameEditTarget->text());
    EXPECT_TRUE(f->ui.MyOpenFolderDialogSource->text().isEmpty());
    EXPECT_TRUE(f->ui.RadioButtonConvertCopy->isChecked());
    EXPECT_TRUE(f->ui.CheckBoxRemoveHeader->isChecked());
    EXPECT_TRUE(f->ui.ElCheckBoxCurlies->isChecked());
    EXPECT_TRUE(f->ui.ElCheckBoxTXT->isChecked());
    EXPECT_FALSE(f->ui.ElCheckBoxRemoveLineBreaks->isChecked());
    EXPECT_TRUE(f->ui.AdvOfficeRadioButtonNoOtherChanges->isChecked());
    EXPECT_EQ(f->ui.ElSpinEditMarkupSpan->value(), 250);
    EXPECT_EQ(f->ui.ElSpinEditMarkupSpan->minimum(), 10);
    EXPECT_EQ(f->ui.ElSpinEditMarkupSpan->maximum(), 100000);
    EXPECT_EQ(f->ui.ButtonOK->text(), lx::Res(u"_LXOK"));
    // The user's file-dialog option reaches the choosers.
    EXPECT_EQ(f->ui.ElFolderNameEditTarget->property(kOpenAndSaveDialogOptionProperty).toInt(),
              GetOpenAndSaveDialogOption());
    EXPECT_TRUE(f->ui.ElFolderNameEditTarget->property(kOpenAndSaveDialogOptionProperty).isValid());
    // Both "activated" boxes start cleared, their controls disabled.
    EXPECT_FALSE(f->ui.CheckBoxTextConvert->isChecked());
    // Options are disabled until their half of the form is activated, while the activating box
    // itself must stay usable.
    EXPECT_FALSE(f->ui.RadioButtonOneChange->isEnabled());
    EXPECT_FALSE(f->ui.RadioButtonDelete->isEnabled());
    EXPECT_TRUE(f->ui.CheckBoxTextConvert->isEnabled());

    // Both halves are switched on, so that a control still disabled after this is off for its own
    // reason and not because its half is.
    f->ui.CheckBoxTextConvert->setChecked(true);
    f->CheckBoxTextConvertClick();
    f->ui.CheckBoxFilter->setChecked(true);
    f->CheckBoxFilterClick();
    EXPECT_TRUE(f->ui.RadioButtonOneChange->isEnabled());
    EXPECT_TRUE(f->ui.RadioCodepageConvert->isEnabled());
    EXPECT_TRUE(f->ui.RadioButtonDelete->isEnabled());
    // The list must not be empty, or the loop below would pass without checking anything.
    EXPECT_FALSE(f->UnbuiltControls().isEmpty());
    for (QWidget *w : f->UnbuiltControls()) {
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
        // A disabled option that was ticked could not be cleared by the user and would still be
        // read by the run, so each button in the list has to be off as well.
        if (auto *b = qobject_cast<QAbstractButton *>(w)) {
            EXPECT_FALSE(b->isChecked()) << w->objectName().toStdString();
        }
    }
    EXPECT_TRUE(f->ui.AdvOfficeRadioButtonMWUs->isEnabled());
    EXPECT_TRUE(f->ui.ElCheckBoxCurlies->isEnabled());
    EXPECT_TRUE(f->ui.RadioSwapTagAndWord->isEnabled());
    // The options of this group are switched off one by one: button 2 is disabled while 0 and 1 of
    // the same group work.
    EXPECT_FALSE(f->ui.AdvOfficeRadioGroupOtherOPtions1->Button(2)->isEnabled());
    EXPECT_TRUE(f->ui.AdvOfficeRadioGroupOtherOPtions1->Button(1)->isEnabled());
    EXPECT_TRUE(f->ui.ElEditEncrypt->isEnabled());
    EXPECT_TRUE(f->ui.AdvOfficeRadioGroupOtherOPtions1->Button(0)->isEnabled());
    EXPECT_TRUE(f->ui.PageControlConversion->isTabEnabled(
        f->ui.PageControlConversion->indexOf(f->ui.TabSheetExtract)));
    EXPECT_TRUE(f->ui.ElEditExtractBegin->isEnabled());
    EXPECT_TRUE(f->ui.ElEditExtractChunkMarker->isEnabled());
}

TEST_F(RecasterFormTest, EachFailedCheckShowsItsMessageAndWritesNothing)
{
    // The set-up functions receive the fixture and the form as arguments, since they capture
    // nothing. An empty message means that the box is only searched for the name of the missing
    // file.
    struct Case
    {
        const char *name;
        std::function<void(RecasterFormTest &, TFormTextConvert &)> setUp;
        QString message;
    };
    const QString notFilled = lx::Res(u"_LXFormNotFilledInRight") + u' ';
    // Most rows begin with a complete one-change form and then spoil or switch one thing, so the
    // message can come from that one gap alone. The extraction row leaves the one-change page
    // properly filled in and brings the Extract page to the front: the page in front is the one
    // that is checked, and the other page must not make up for it. The rows for options that have
    // their own dialog tick the option directly, which leaves the dialog's result missing.
    const std::vector<Case> cases{
        {"neither activated",
         [](RecasterFormTest &t, TFormTextConvert &f) {
             f.ui.MyOpenFolderDialogSource->setText(t.source);
         },
         lx::Res(u"_LXNeitherConversionNorFilteringActivated")},
        {"no source",
         [](RecasterFormTest &t, TFormTextConvert &f) {
             t.setUpOneChange(f, QStringLiteral("a"), QStringLiteral("b"));
             f.ui.MyOpenFolderDialogSource->setText(QString());
         },
         notFilled + lx::Res(u"_LXFilesToAlter")},
        {"one change without its text",
         [](RecasterFormTest &t, TFormTextConvert &f) {
             t.setUpOneChange(f, QString(), QString());
         },
         notFilled + lx::Res(u"_LXTextFileChangesNotSpecified")},
        {"copy filter without a folder",
         [](RecasterFormTest &t, TFormTextConvert &f) {
             f.ui.MyOpenFolderDialogSource->setText(t.source);
             f.ui.CheckBoxFilter->setChecked(true);
             f.CheckBoxFilterClick();
             f.ui.RadioButtonCopyTo->setChecked(true);
             f.ui.ElFolderNameEditCopyOrMove->setText(QString());
         },
         notFilled +
             lx::FormatRes(u"_LXNounToVerbTo", {lx::Res(u"_LXFolder"),
                                                lx::Res(u"_LXCopy") + u'/' + lx::Res(u"_LXMove")})},
        {"filter without a string to look for",
         [](RecasterFormTest &t, TFormTextConvert &f) {
             f.ui.MyOpenFolderDialogSource->setText(t.source);
             f.ui.CheckBoxFilter->setChecked(true);
             f.CheckBoxFilterClick();
             f.ui.RadioButtonDelete->setChecked(true);
             f.ui.ElComboBoxContaining->setEditText(QString());
         },
         notFilled + QStringLiteral("if containing")},
        {"extraction without its end, other pages filled in",
         [](RecasterFormTest &t, TFormTextConvert &f) {
             t.setUpOneChange(f, QStringLiteral("a"), QStringLiteral("b"));
             f.ui.PageControlConversion->setCurrentWidget(f.ui.TabSheetExtract);
             f.ui.ElEditExtractBegin->setText(QStringLiteral("{"));
         },
         notFilled + lx::Res(u"_LXExtractionStringNotSpecified")},
        {"entity file missing",
         [](RecasterFormTest &t, TFormTextConvert &f) {
             t.setUpOneChange(f, QStringLiteral("a"), QStringLiteral("b"));
             f.ui.PageControlConversion->setCurrentWidget(f.ui.TabSheetWholeFiles);
             f.ui.AdvOfficePagerWholeFileAlternatives->setCurrentWidget(f.ui.AdvOfficePageMarkup);
             f.ui.RadioEntityTranslate->setChecked(true);
             f.ui.ElFileNameEditHTMLEntities->setText(t.work.path() + QStringLiteral("/no.ent"));
         },
         notFilled + lx::Res(u"_LXHTMLEntityFilenameNotFound")},
        {"no files found",
         [](RecasterFormTest &t, TFormTextConvert &f) {
             t.setUpOneChange(f, QStringLiteral("a"), QStringLiteral("b"));
             f.ui.MyOpenFolderDialogSource->setText(t.work.path() + QStringLiteral("/empty"));
             QDir().mkpath(t.work.path() + QStringLiteral("/empty"));
         },
         lx::FormatRes(u"_LXXNotFound", {lx::Res(u"_LXTextFiles")}) + u' ' + work.path() +
             QStringLiteral("/empty")},
        {"conversion file missing",
         [](RecasterFormTest &t, TFormTextConvert &f) {
             t.setUpOneChange(f, QStringLiteral("a"), QStringLiteral("b"));
             f.ui.RadioButtonTransFile->setChecked(true);
             f.ui.ElFileNameEditConversionFile->setText(t.work.path() +
                                                        QStringLiteral("/none.txt"));
         },
         QString()},
        {"numbering without its dialog",
         [](RecasterFormTest &t, TFormTextConvert &f) {
             t.setUpOneChange(f, QStringLiteral("a"), QStringLiteral("b"));
             f.ui.ElRadioButtonInsertNumbering->setChecked(true);
         },
         notFilled + QStringLiteral("specify numbering")},
        {"replacement without its dialog",
         [](RecasterFormTest &t, TFormTextConvert &f) {
             t.setUpOneChange(f, QStringLiteral("a"), QStringLiteral("b"));
             f.ui.AdvOfficeRadioButtonReplaceChars->setChecked(true);
         },
         notFilled + QStringLiteral("replace characters or words")},
        {"column tagged without its dialog",
         [](RecasterFormTest &t, TFormTextConvert &f) {
             t.setUpOneChange(f, QStringLiteral("a"), QStringLiteral("b"));
             f.ui.PageControlConversion->setCurrentWidget(f.ui.TabSheetWholeFiles);
             f.ui.AdvOfficePagerWholeFileAlternatives->setCurrentWidget(f.ui.AdvOfficePageMarkup);
             f.ui.RadioFromColumnedText->setChecked(true);
         },
         notFilled + QStringLiteral("template")},
        {"xml without removals",
         [](RecasterFormTest &t, TFormTextConvert &f) {
             t.setUpOneChange(f, QStringLiteral("a"), QStringLiteral("b"));
             f.ui.PageControlConversion->setCurrentWidget(f.ui.TabSheetWholeFiles);
             f.ui.AdvOfficePagerWholeFileAlternatives->setCurrentWidget(f.ui.AdvOfficePageMarkup);
             f.ui.AdvOfficeRadioButtonXMLSimplification->setChecked(true);
         },
         notFilled + lx::Res(u"_LXSimplifyingXML")},
    };
    // A file that could be converted is needed here: without one the run would have nothing to
    // write, and the check for an output would prove nothing.
    writeBytes(source + QStringLiteral("/a.txt"), "a text");
    for (const Case &c : cases) {
        // The boxes are cleared and a new form is made for each row, so no message or choice of an
        // earlier row can satisfy a later one.
        dialogs->boxes.clear();
        auto f = makeForm();
        c.setUp(*this, *f);
        f->ButtonGoClick();
        ASSERT_FALSE(dialogs->boxes.isEmpty()) << c.name;
        if (!c.message.isEmpty())
            EXPECT_EQ(lastBoxText(), c.message) << c.name;
        else
            EXPECT_TRUE(lastBoxText().contains(QStringLiteral("none.txt"))) << c.name;
        // A finished run turns this button into Close, so the unchanged caption shows that the run
        // was refused before it started.
        EXPECT_EQ(f->ui.ButtonOK->text(), lx::Res(u"_LXOK")) << c.name;
        EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral("/a.txt"))) << c.name;
        EXPECT_FALSE(f->Running());
    }
}

TEST_F(RecasterFormTest, SummaryNamesTheChoicesInOrder)
{
    // One file in the source and one below it, so the count reads 2 with 1 in sub-folders, and
    // falls to 1 as soon as sub-folders are left out.
    writeBytes(source + QStringLiteral("/a.txt"), "a text");
    writeBytes(source + QStringLiteral("/sub/b.txt"), "b text");
    {
        auto f = makeForm();
        setUpOneChange(*f, QStringLiteral("a"), QStringLiteral("b"));
        f->ui.ElCheckBoxWithinFileIntoUnicode->setChecked(true);
        // The summary is a question, and cancelling it ends the attempt, so the three blocks
        // compare wordings without converting anything.
        dialogs->answers = {lx::mrCancel};
        f->ButtonGoClick();
        EXPECT_EQ(lastBoxText(),
                  QStringLiteral("2 files to process (including 1 in sub-folders)\r-- Filters: none"
                                 "\rConversion: One change,Into Unicode\rCopying to ") +
                      target + QStringLiteral("?"));
        EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral("/a.txt")));
    }
    {
        auto f = makeForm();
        f->ui.MyOpenFolderDialogSource->setText(source);
        // With sub-folders off, the wording also loses its bracketed part and not just one from
        // the count.
        f->ui.CheckBoxIncludeSubFolders->setChecked(false);
        f->ui.CheckBoxFilter->setChecked(true);
        f->CheckBoxFilterClick();
        // The filter is activated alone here, and the summary must still name the conversion half,
        // as none, after the filter's own lines. The last line names the conversion's target even
        // so.
        f->ui.RadioButtonCopyTo->setChecked(true);
        f->ui.ElFolderNameEditCopyOrMove->setText(target);
        f->ui.ElComboBoxContaining->setEditText(QStringLiteral("text"));
        f->ui.CheckBoxBuildSubFolder->setChecked(true);
        f->ui.ElCheckBoxFilterIntoUnicode->setChecked(false);
        dialogs->answers = {lx::mrCancel};
        f->ButtonGoClick();
        EXPECT_EQ(lastBoxText(),
                  QStringLiteral("1 files to process\rFilters: Copy files containing\r"
                                 "text\ranywhere in each text\r to \r") +
                      target +
                      QStringLiteral(", adding .txt if necessary, building "
                                     "sub-folders\r-- Conversion: none\r"
                                     "Copying to ") +
                      f->ui.ElFolderNameEditTarget->text() + QStringLiteral("?"));
    }
    {
        auto f = makeForm();
        f->ui.MyOpenFolderDialogSource->setText(source);
        f->ui.CheckBoxTextConvert->setChecked(true);
        f->CheckBoxTextConvertClick();
        f->ui.RadioButtonConvertOverwrite->setChecked(true);
        f->ui.PageControlConversion->setCurrentWidget(f->ui.TabSheetWholeFiles);
        // With this box left ticked another question comes before the summary on the whole-file
        // pages, and it would use up the one answer queued below.
        f->ui.ElCheckBoxTXT->setChecked(false);
        f->ui.AdvOfficePagerWholeFileAlternatives->setCurrentWidget(f->ui.AdvOfficePagePreUnicode);
        f->ui.ComboBoxWinCodepage->setCurrentIndex(2);
        // The handler is called by hand because a change of index made from code is not a choice
        // made by the user.
        f->ElComboBoxDOStoANSIChange();
        dialogs->answers = {lx::mrCancel};
        f->ButtonGoClick();
        EXPECT_EQ(lastBoxText(),
                  QStringLiteral("2 files to process (including 1 in sub-folders)\r-- Filters: none"
                                 "\rConversion: Code-page change (Unicode),Into Unicode,"
                                 "Straightening curly quotes and dashes\r"
                                 "*** Conversion in place ***?"));
        // The run was cancelled at the summary, yet the converter has its code page: the form
        // hands its settings over before it asks.
        EXPECT_EQ(f->TextConverter->WinCodepageConvert(), 1251);
    }
}

TEST_F(RecasterFormTest, ATargetThatIsTheSourceAsksTheInPlaceQuestion)
{
    writeBytes(source + QStringLiteral("/a.txt"), "a text");
    // The target names the source folder through a link.
    ASSERT_TRUE(QFile::link(source, target));
    auto f = makeForm();
    setUpOneChange(*f, QStringLiteral("a"), QStringLiteral("b"));
    // The first answer accepts the summary and the second refuses the separate warning that the
    // originals will be changed for good. Paths that differ as text but lead to the same folder
    // must bring up that warning, as a plain overwrite would.
    dialogs->answers = {lx::mrYesToAll, lx::mrNo};
    f->ButtonGoClick();
    ASSERT_GE(dialogs->boxes.size(), 2);
    EXPECT_TRUE(dialogs->boxes[0].text.endsWith(QStringLiteral("*** Conversion in place ***?")));
    EXPECT_EQ(dialogs->boxes[1].text, lx::Res(u"_LXConvertThemPermanently") + u'?');
    EXPECT_EQ(dialogs->boxes[1].helpContext, 2550);
    // The rule would have made b text of it, so the unchanged bytes show that the second refusal
    // stopped the run.
    EXPECT_EQ(readBytes(source + QStringLiteral("/a.txt")), QByteArray("a text"));
}

TEST_F(RecasterFormTest, ConvertsCodePageFilesIntoUnicodeAndMirrorsTheTree)
{
    // "Привет,\r\nмир" in code page 1251.
    const QByteArray cp1251("\xCF\xF0\xE8\xE2\xE5\xF2,\r\n\xEC\xE8\xF0");
    const QString text = QStringLiteral(u"Привет,\r\nмир");
    // The same bytes lie in the source folder and two levels down, so a difference between the
    // outputs could come from the folder alone.
    writeBytes(source + QStringLiteral("/one.txt"), cp1251);
    writeBytes(source + QStringLiteral("/deep/er/two.txt"), cp1251);
    // A UTF-8 file with its own mark, among files read as 1251. Its mark must win over the chosen
    // code page, or the first letter would turn into two Cyrillic characters.
    const QByteArray bom = QByteArray("\xEF\xBB\xBF") + QStringLiteral(u"ÿes ok").toUtf8();
    writeBytes(source + QStringLiteral("/deep/bom.txt"), bom);

    auto f = makeForm();
    f->ui.MyOpenFolderDialogSource->setText(source);
    f->ui.CheckBoxTextConvert->setChecked(true);
    f->CheckBoxTextConvertClick();
    f->ui.ElFolderNameEditTarget->setText(target);
    f->ui.PageControlConversion->setCurrentWidget(f->ui.TabSheetWholeFiles);
    f->ui.AdvOfficePagerWholeFileAlternatives->setCurrentWidget(f->ui.AdvOfficePagePreUnicode);
    f->ui.ComboBoxWinCodepage->setCurrentIndex(2);
    f->ElComboBoxDOStoANSIChange();
    // The .txt question, then the summary.
    dialogs->answers = {lx::mrNo, lx::mrYesToAll};
    f->ButtonGoClick();

    EXPECT_EQ(filesUnder(target),
              (QStringList{QStringLiteral("deep/bom.txt"), QStringLiteral("deep/er/two.txt"),
                           QStringLiteral("one.txt")}));
    EXPECT_EQ(readBytes(target + QStringLiteral("/one.txt")), utf16leWithBom(text));
    EXPECT_EQ(readBytes(target + QStringLiteral("/deep/er/two.txt")), utf16leWithBom(text));
    EXPECT_EQ(readBytes(target + QStringLiteral("/deep/bom.txt")),
              utf16leWithBom(QStringLiteral(u"ÿes ok")));
    // The sources are untouched.
    EXPECT_EQ(readBytes(source + QStringLiteral("/one.txt")), cp1251);

    // One row per output, then the two summary rows.
    ASSERT_EQ(f->ResultsList.size(), 5);
    // The head folder's files come first.
    EXPECT_EQ(f->CellText(0, 0), source + QStringLiteral("/one.txt"));
    // CellText takes the column first and the row second. Column 0 is the source, 1 the output, 2
    // the number of alterations and 3 the reason for a failure.
    EXPECT_EQ(f->CellText(1, 1), target + QStringLiteral("/deep/bom.txt"));
    EXPECT_EQ(f->CellText(2, 1), QStringLiteral("1"));
    EXPECT_EQ(f->CellText(0, 3), lx::Res(u"_LXConversion"));
    EXPECT_EQ(f->CellText(0, 4), QStringLiteral("3 successfully processed out of 3"));
    EXPECT_EQ(f->ui.LXSimpleVirtualGridResults->Model()->rowCount(), 5);
    EXPECT_EQ(f->ui.ButtonOK->text(), lx::Res(u"_LXClose"));
    // A finished run brings the results page to the front, so a test that wants a second run on
    // the same form has to go back to an options page first.
    EXPECT_EQ(f->ui.PageControlConversion->currentWidget(), f->ui.AdvOfficePageResults);

    // Double-clicks: the output opens; the alterations column and a summary row do not.
    f->LXSimpleVirtualGridResults_DoubleClickedCell(2, 1);
    f->LXSimpleVirtualGridResults_DoubleClickedCell(0, 4);
    EXPECT_TRUE(opened.isEmpty());
    // The grid counts its heading as row 0, while ResultsList starts with the first file. Grid row
    // 3 is therefore entry 2, the file two levels down, and the grid row 4 tried above is the
    // first of the two closing rows.
    f->LXSimpleVirtualGridResults_DoubleClickedCell(1, 3);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened[0].endsWith(target + QStringLiteral("/deep/er/two.txt")));

    // The next press ends the program; a page change first allows another run.
    f->ButtonGoClick();
    // With the button reading Close, the same handler ends the program instead of starting a run;
    // the hook counts it.
    EXPECT_EQ(terminated, 1);
}

TEST_F(RecasterFormTest, SplitsAMemoryAndTranscribesSubtitlesIntoTheTarget)
{
    const QString userFolder = GetUserReadWriteFolder() + u'/';
    // Written before the form is made, because the form reads its lists while it starts. The first
    // entry becomes the chosen spoken language, which decides that film.en is the master and
    // film.fr its translation.
    writeBytes(userFolder + QStringLiteral("SRT languages.txt"), "en English\r\nfr French\r\n");
    // The second code tries to leave the folder: its two dots and the slash each become an
    // underscore, which gives mem.___fr.txt.
    writeBytes(source + QStringLiteral("/mem.tmx"),
               "<tmx><body><tu><tuv xml:lang=\"en\"><seg>Hello</seg></tuv>"
               "<tuv xml:lang=\"../fr\"><seg>Bonjour</seg></tuv></tu></body></tmx>");
    writeBytes(source + QStringLiteral("/film.en.srt"),
               "1\r\n00:00:20,000 --> 00:00:21,000\r\nHello\r\n\r\n"
               "2\r\n00:00:30,000 --> 00:00:31,000\r\nHow are you\r\n\r\n"
               "3\r\n00:00:40,000 --> 00:00:41,000\r\nBye\r\n");
    writeBytes(source + QStringLiteral("/film.fr.srt"),
               "1\r\n00:00:20,000 --> 00:00:21,000\r\nBonjour\r\n\r\n"
               "2\r\n00:00:40,000 --> 00:00:41,000\r\nAu revoir\r\n");
    // Taken before any run, as the base for the last check: the listing covers the whole work
    // folder, so an output that landed beside the target would also be found.
    const QStringList sources = filesUnder(work.path());

    // The memory: one UTF-16 text per language, one row each.
    {
        auto f = makeForm();
        setUpWholeFileRun(*f, f->ui.AdvOfficePageWord_Excel_PDF_RTF_TMX, QStringLiteral("*.tmx"));
        ASSERT_TRUE(f->ui.AdvOfficeRadioButtonTMXFiles->isEnabled());
        EXPECT_TRUE(f->ui.RadioFromWordOrExcel->isEnabled());
        f->ui.AdvOfficeRadioButtonTMXFiles->setChecked(true);
        f->ButtonGoClick();
        // One source gives two outputs, so there are two rows and two closing rows, while the
        // closing count below speaks of one file: it counts sources, not outputs.
        ASSERT_EQ(f->ResultsList.size(), 4) << lastBoxText().toStdString();
        EXPECT_EQ(f->CellText(0, 0), source + QStringLiteral("/mem.tmx"));
        EXPECT_EQ(f->CellText(1, 0), target + QStringLiteral("/mem.en.txt"));
        EXPECT_EQ(f->CellText(1, 1), target + QStringLiteral("/mem.___fr.txt"));
        EXPECT_EQ(f->CellText(0, 3), QStringLiteral("1 successfully processed out of 1"));
        EXPECT_EQ(readBytes(target + QStringLiteral("/mem.en.txt")),
                  utf16leWithBom(QStringLiteral("Hello\r\n")));
    }
    // The subtitles: a transcript per file, the translation lined up with the spoken language.
    {
        auto f = makeForm();
        setUpWholeFileRun(*f, f->ui.AdvOfficePageOther, QStringLiteral("*.srt"));
        // Shows that the list was loaded, without which the language would be empty and neither
        // subtitle could be recognised as the master.
        ASSERT_EQ(f->ui.AdvComboBoxSRTLanguage->currentText(), QStringLiteral("en English"));
        lx::TRadioGroup *other = f->ui.AdvOfficeRadioGroupOtherOPtions1;
        ASSERT_TRUE(other->Button(3)->isEnabled());
        EXPECT_TRUE(f->ui.AdvComboBoxSRTLanguage->isEnabled());
        EXPECT_TRUE(f->ui.AdvSpinEditSRTSeconds->isEnabled());
        other->SetItemIndex(3);
        // One second is added to each start, so 20, 30 and 40 become 21, 31 and 41. The line
        // inserted into the French text carries the moved time as well, since it is taken from the
        // finished master transcript.
        f->ui.AdvSpinEditSRTSeconds->setValue(1);
        f->ButtonGoClick();
        // Two transcripts and two closing rows: the lining-up rewrites the French text after the
        // run through the files and adds no row of its own.
        ASSERT_EQ(f->ResultsList.size(), 4) << lastBoxText().toStdString();
        EXPECT_EQ(f->CellText(1, 0), target + QStringLiteral("/film.en_srt"));
        EXPECT_EQ(f->CellText(1, 1), target + QStringLiteral("/film.fr_srt"));
        // "into Unicode" is on by default: the transcripts and the lined-up translation are
        // UTF-16.
        EXPECT_EQ(readBytes(target + QStringLiteral("/film.en_srt")),
                  utf16leWithBom(QStringLiteral("<start=21>\r\nHello\r\n\r\n<start=31>\r\nHow "
                                                "are you\r\n\r\n<start=41>\r\nBye")));
        EXPECT_EQ(readBytes(target + QStringLiteral("/film.fr_srt")),
                  utf16leWithBom(QStringLiteral("<start=21>\r\nBonjour\r\n\r\n<***><start=31>\r\n"
                                                "<start=41>\r\nAu revoir")));
    }
    // Nothing outside the target, and the sources as they were.
    QStringList expected = sources;
    for (const char *name : {"film.en_srt", "film.fr_srt", "mem.___fr.txt", "mem.en.txt"})
        expected.append(QStringLiteral("target/") + QString::fromUtf8(name));
    // Both runs wrote into the same target, so the list holds the outputs of the memory and of the
    // subtitles together.
    expected.sort();
    EXPECT_EQ(filesUnder(work.path()), expected);
}

// A first run on documents: a folder holding a Word 97 and a Word 2007 document, an RTF, a PDF,
// two workbooks and a ".docx" that is no document, converted "from MS Word, .RTF, .PDF or
// Excel to .txt" into another folder.
TEST_F(RecasterFormTest, ConvertsEachKindOfDocumentIntoATextInTheTarget)
{
    // The stem of name has to be unique, because each output drops the extension: two documents
    // called sample would ask for the same sample.txt. The text in holds is a part of the result
    // and not the whole of it.
    struct Document
    {
        const char *fixture;
        const char *name; // in the source folder; stems differ, as each output is stem.txt
        const char16_t *holds;
    };
    // The same table stands in the .doc, the .docx and the .rtf, and the two workbooks share their
    // contents too, so each pair of readers must agree on the tabs and line ends they produce.
    const Document documents[] = {
        {"sample.doc", "word97.doc", u"Word\tCount\tLanguage\r\nhouse\t12\tEnglish"},
        {"sample.docx", "word.docx", u"Word\tCount\tLanguage\r\nhouse\t12\tEnglish"},
        {"sample.rtf", "rich.rtf", u"Word\tCount\tLanguage\r\nhouse\t12\tEnglish"},
        {"sample.pdf", "print.pdf", u"<page 2>\r\n\r\n</page 2>\r\n<page 3>\r\n"},
        {"sheets.xls", "book97.xls", u"\u043C\u0438\u0440\t2.5\t1\r\nwhen\twhat"},
        {"sheets.xlsx", "book.xlsx", u"\u043C\u0438\u0440\t2.5\t1\r\nwhen\twhat"},
    };
    for (const Document &d : documents)
        writeBytes(source + u'/' + QLatin1String(d.name),
                   readBytes(QStringLiteral(LX_SOURCE_DIR "/tests/data/documents/") +
                             QLatin1String(d.fixture)));
    writeBytes(source + QStringLiteral("/fake.docx"), "plain text named as a document");
    const QStringList sources = filesUnder(work.path());

    auto f = makeForm();
    // The mask takes in everything, so the reader is chosen for each file of a mixed folder and
    // the false document is tried too.
    setUpWholeFileRun(*f, f->ui.AdvOfficePageWord_Excel_PDF_RTF_TMX, QStringLiteral("*.*"));
    ASSERT_TRUE(f->ui.RadioFromWordOrExcel->isEnabled());
    f->ui.RadioFromWordOrExcel->setChecked(true);
    f->ButtonGoClick();

    // One row per output, the failed file's row, then the two summary rows.
    ASSERT_EQ(f->ResultsList.size(), 9) << lastBoxText().toStdString();
    // Keyed by the source, so the test does not depend on the order in which the files are met.
    // The check before each insertion makes sure that a source has one row only, which a plain
    // insert would hide by overwriting.
    QHash<QString, QString> outputs; // by source
    for (int row = 0; row < 7; ++row) {
        EXPECT_FALSE(outputs.contains(f->CellText(0, row)));
        outputs.insert(f->CellText(0, row), f->CellText(1, row));
    }
    EXPECT_EQ(outputs.value(source + QStringLiteral("/fake.docx")), QStringLiteral("FAILED"));
    // Seven files were tried and fake.docx failed. A failure takes a row and counts in the total
    // but does not stop the others.
    EXPECT_EQ(f->CellText(0, 8), QStringLiteral("6 successfully processed out of 7"));
    QStringList expected = sources;
    for (const Document &d : documents) {
        // Takes what stands before the first dot, so word97.doc gives word97 and its output
        // word97.txt.
        const QString stem = QString::fromLatin1(d.name).section(u'.', 0, 0);
        const QString output = target + u'/' + stem + QStringLiteral(".txt");
        EXPECT_EQ(outputs.value(source + u'/' + QLatin1String(d.name)), output) << d.name;
        expected.append(QStringLiteral("target/") + stem + QStringLiteral(".txt"));
        // Greek, Cyrillic and Chinese: every output is UTF-16.
        const QByteArray written = readBytes(output);
        // Fatal, because the next step skips two bytes and halves the rest, which makes sense for
        // a marked UTF-16 file only.
        ASSERT_TRUE(written.startsWith("\xFF\xFE")) << d.name;
        const QString text = QString::fromUtf16(
            reinterpret_cast<const char16_t *>(written.constData() + 2), (written.size() - 2) / 2);
        EXPECT_TRUE(text.contains(QString::fromUtf16(d.holds))) << d.name;
    }
    // Nothing outside the target, and the sources as they were.
    expected.sort();
    EXPECT_EQ(filesUnder(work.path()), expected);
}

// The Extract page: each file keeps its marked chunks, numbered, one a line in the file's own
// line end; a file without a whole chunk fails.
TEST_F(RecasterFormTest, ExtractsTheMarkedChunks)
{
    // The first file has two whole chunks, the second of them running over a line end; the other
    // file opens a chunk and does not close it.
    writeBytes(source + QStringLiteral("/a.txt"), "x {a} y\n{b\nkey} z\n");
    writeBytes(source + QStringLiteral("/b.txt"), "x {open only\n");
    auto f = makeForm();
    f->ui.MyOpenFolderDialogSource->setText(source);
    f->ui.CheckBoxTextConvert->setChecked(true);
    f->CheckBoxTextConvertClick();
    f->ui.ElFolderNameEditTarget->setText(target);
    f->ui.PageControlConversion->setCurrentWidget(f->ui.TabSheetExtract);
    // The fields are typed into key by key, so the handlers that follow a user's typing run as
    // well.
    QTest::keyClicks(f->ui.ElEditExtractBegin, QStringLiteral("{"));
    QTest::keyClicks(f->ui.ElEditExtractEnd, QStringLiteral("}"));
    QTest::keyClicks(f->ui.ElEditExtractContains, QStringLiteral("key"));
    QTest::keyClicks(f->ui.ElEditExtractChunkMarker, QStringLiteral("<c>"));
    f->ButtonGoClick();
    EXPECT_TRUE(dialogs->boxes.first().text.contains(QStringLiteral("Conversion: Extracting\r")));
    // The failed file leaves no empty output behind.
    EXPECT_EQ(filesUnder(target), QStringList{QStringLiteral("a.txt")});
    EXPECT_EQ(readBytes(target + QStringLiteral("/a.txt")),
              QByteArray("<c 1>{a}</c>\n<c 2>{b\nkey}</c>"));
    // Two files and two closing rows. In a.txt both chunks are kept, though only the second holds
    // the word key. The marker c is written with a running number before each chunk and closed
    // after it; the text between the chunks is dropped, the line end inside the second stays, and
    // none follows the last.
    ASSERT_EQ(f->ResultsList.size(), 4);
    EXPECT_EQ(f->CellText(1, 1), QStringLiteral("FAILED"));
    EXPECT_EQ(f->CellText(3, 1),
              QStringLiteral("no chunk from \"{\" to \"}\" followed by every word of \"key\""));
    EXPECT_EQ(f->CellText(0, 3), QStringLiteral("1 successfully processed out of 2"));
}

// Documents whose texts would all be sample.txt: the first is written, each other one is a
// FAILED row that says why, with the log off; so does a document that cannot be read.
TEST_F(RecasterFormTest, AFailedRowSaysWhy)
{
    // The fixtures keep their own names here, so all three ask for sample.txt in the same target.
    for (const char *name : {"sample.docx", "sample.pdf", "sample.rtf"})
        writeBytes(source + u'/' + QLatin1String(name),
                   readBytes(QStringLiteral(LX_SOURCE_DIR "/tests/data/documents/") +
                             QLatin1String(name)));
    writeBytes(source + QStringLiteral("/fake.docx"), "plain text named as a document");
    // The reasons have to show without the log, so the test is worth something only while logging
    // is off.
    ASSERT_FALSE(global_keeping_log);
    auto f = makeForm();
    setUpWholeFileRun(*f, f->ui.AdvOfficePageWord_Excel_PDF_RTF_TMX, QStringLiteral("*.*"));
    f->ui.RadioFromWordOrExcel->setChecked(true);
    f->ButtonGoClick();
    // Four files, of which one succeeds, and two closing rows.
    ASSERT_EQ(f->ResultsList.size(), 6);
    EXPECT_EQ(f->ui.LXSimpleVirtualGridResults->Model()->columnCount(), 4);
    const QString taken = target + QStringLiteral("/sample.txt: written already in this run from "
                                                  "another file, not overwritten");
    // Listed in the order of the rows, which goes by name: that is why sample.docx is the one that
    // gets the output and the .pdf and the .rtf find it taken. The output column holds either a
    // bare name, completed with the target below, or FAILED as it stands.
    const struct
    {
        const char *source, *output;
        QString reason;
    } rows[] = {
        {"fake.docx", "FAILED", QString()},
        {"sample.docx", "sample.txt", QString()},
        {"sample.pdf", "FAILED", taken},
        {"sample.rtf", "FAILED", taken},
    };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(rows[i].source);
        EXPECT_EQ(f->CellText(0, i), source + u'/' + QLatin1String(rows[i].source));
        const QString output = QLatin1String(rows[i].output);
        EXPECT_EQ(f->CellText(1, i), output == u"FAILED" ? output : target + u'/' + output);
        // The wording of the reader's message is left open: it must exist, and must not repeat the
        // path in column 0.
        if (i == 0) {
            // The reader's own reason, without the name the row shows already.
            EXPECT_FALSE(f->CellText(3, i).isEmpty());
            EXPECT_FALSE(f->CellText(3, i).contains(source));
        } else {
            EXPECT_EQ(f->CellText(3, i), rows[i].reason);
        }
    }
}

// The results give the source and output names the room and the alterations what they need;
// widths the user sets stay for the next run.
TEST_F(RecasterFormTest, TheResultsGiveTheNamesTheRoom)
{
    writeBytes(source + QStringLiteral("/a.txt"), "x a");
    auto f = makeForm();
    setUpOneChange(*f, QStringLiteral("a"), QStringLiteral("b"));
    f->ButtonGoClick();
    // The widths are set once the grid has its final size, so pending layout events are let
    // through before measuring.
    QCoreApplication::processEvents();
    lx::VirtualGrid *grid = f->ui.LXSimpleVirtualGridResults;
    QHeaderView *header = grid->horizontalHeader();
    const int room = grid->viewport()->width();
    // The comparisons with a quarter of the room mean little in a very narrow grid, where minimum
    // widths would rule.
    ASSERT_GT(room, 400);
    EXPECT_EQ(header->sectionSize(0), header->sectionSize(1));
    EXPECT_GE(header->sectionSize(0), room / 4);
    EXPECT_LT(header->sectionSize(2), header->sectionSize(0));
    // All four columns together must fit, so the grid needs no sideways scrolling.
    EXPECT_LE(header->sectionSize(0) + header->sectionSize(1) + header->sectionSize(2) +
                  header->sectionSize(3),
              room);

    // Stands for a user dragging the border of the first column. The second run fills the grid
    // again and must leave that width alone.
    header->resizeSection(0, 150);
    f->PageControlMainChange();
    f->ui.PageControlConversion->setCurrentWidget(f->ui.TabSheetWithinFiles);
    f->ButtonGoClick();
    QCoreApplication::processEvents();
    // One file and two closing rows: the list starts afresh for the second run instead of growing
    // to six.
    EXPECT_EQ(f->ResultsList.size(), 3);
    EXPECT_EQ(header->sectionSize(0), 150);
}

TEST_F(RecasterFormTest, TheRowsStartAgainAfterAThousand)
{
    // The numbers are padded to four digits, f0000 to f1002, so that the order by name is the
    // order by number.
    for (int i = 0; i < 1003; ++i)
        writeBytes(source + QStringLiteral("/f%1.txt").arg(i, 4, 10, QChar(u'0')), "x a");
    auto f = makeForm();
    setUpOneChange(*f, QStringLiteral("a"), QStringLiteral("b"));
    f->ButtonGoClick();
    // Row 1001 emptied the list; two more files, then the two summary rows.
    ASSERT_EQ(f->ResultsList.size(), 4);
    EXPECT_EQ(f->CellText(0, 0), source + QStringLiteral("/f1001.txt"));
    // The total is kept apart from the list, so it still counts the files whose rows have gone.
    EXPECT_EQ(f->CellText(0, 3), QStringLiteral("1,003 successfully processed out of 1,003"));
    // The last file was converted as usual: emptying the list touches the rows and not the run.
    EXPECT_EQ(readBytes(target + QStringLiteral("/f1002.txt")), QByteArray("x b"));
}

TEST_F(RecasterFormTest, FilterRowsAndFailures)
{
    // Two files of the same name in different folders. The move puts both straight into the
    // target, where they collide.
    writeBytes(source + QStringLiteral("/one/x.txt"), "1 foo");
    writeBytes(source + QStringLiteral("/two/x.txt"), "2 foo");
    auto f = makeForm();
    f->ui.MyOpenFolderDialogSource->setText(source);
    f->ui.CheckBoxFilter->setChecked(true);
    f->CheckBoxFilterClick();
    f->ui.RadioButtonMove->setChecked(true);
    f->ui.ElFolderNameEditCopyOrMove->setText(target);
    f->ui.ElComboBoxContaining->addItem(QStringLiteral("foo"));
    f->ui.ElComboBoxContaining->setEditText(QStringLiteral("foo"));
    f->ButtonGoClick();
    // Two files and two closing rows. A filtered row shows its source in quotes, followed by the
    // word filtered.
    ASSERT_EQ(f->ResultsList.size(), 4);
    EXPECT_EQ(f->CellText(0, 0),
              QStringLiteral("\"") + source + QStringLiteral("/one/x.txt\" filtered"));
    EXPECT_EQ(f->CellText(1, 1), QStringLiteral("FAILED"));
    // The first file moved, so its reason is empty and the second one names the path that was
    // taken.
    EXPECT_EQ(f->CellText(3, 1), target + QStringLiteral("/x.txt was already written in this run"));
    EXPECT_EQ(f->CellText(3, 0), QString());
    EXPECT_EQ(f->CellText(0, 3), QStringLiteral("1 successfully processed out of 2"));
    EXPECT_EQ(readBytes(target + QStringLiteral("/x.txt")), QByteArray("1 foo"));
    // A move that fails must leave the source where it was; together with the check before it this
    // shows that neither text was lost or overwritten.
    EXPECT_EQ(readBytes(source + QStringLiteral("/two/x.txt")), QByteArray("2 foo"));
}

// A word typed into "if containing" is what the filter looks for, with no list loaded or with
// a list that lacks it; files in UTF-8 and in the 8-bit code page alike.
TEST_F(RecasterFormTest, FilterLooksForTheTypedWord)
{
    // The same word in two encodings: é is the two bytes C3 A9 in the first file and the single
    // byte E9 in the second. The third file has a plain e and must not be taken, which a search
    // that ignored accents would do.
    writeBytes(source + QStringLiteral("/utf8.txt"), "un caf\xC3\xA9 noir");
    writeBytes(source + QStringLiteral("/eight.txt"), "un caf\xE9 cr\xE8me");
    writeBytes(source + QStringLiteral("/other.txt"), "un cafe");
    const QString folder = GetUserReadWriteFolder() + u'/';
    // The order matters: the list written in the second pass stays in the private home, so a pass
    // without a list could not come after it.
    for (const bool withList : {false, true}) {
        SCOPED_TRACE(withList);
        // Both passes expect the same two files, so those of the first are removed; otherwise the
        // second would pass without copying anything.
        QDir(target).removeRecursively();
        if (withList)
            writeBytes(folder + QStringLiteral("BNC World categories.txt"), "alpha\r\nbeta\r\n");
        auto f = makeForm();
        ASSERT_EQ(f->ui.ElComboBoxContaining->count(), withList ? 2 : 0);
        f->ui.MyOpenFolderDialogSource->setText(source);
        f->ui.CheckBoxFilter->setChecked(true);
        f->CheckBoxFilterClick();
        f->ui.RadioButtonCopyTo->setChecked(true);
        f->ui.ElFolderNameEditCopyOrMove->setText(target);
        // Loading a list leaves one of its entries in the box, and the typed word would be added
        // to that.
        f->ui.ElComboBoxContaining->setEditText(QString());
        // Typed: the test's key clicks take ASCII only.
        QTest::keyClicks(f->ui.ElComboBoxContaining, QStringLiteral("caf"));
        // Goes in at the cursor, which stands after the three typed letters, and so completes the
        // word.
        f->ui.ElComboBoxContaining->lineEdit()->insert(QString::fromUtf16(u"\u00e9"));
        f->ButtonGoClick();
        EXPECT_EQ(filesUnder(target),
                  (QStringList{QStringLiteral("eight.txt"), QStringLiteral("utf8.txt")}));
        ASSERT_FALSE(f->ResultsList.isEmpty());
        // The last closing row is read through its name field, whatever number of rows precede it.
        EXPECT_EQ(f->ResultsList.last().name, QStringLiteral("2 successfully processed out of 3"));
    }
}

TEST_F(RecasterFormTest, SwitchingTheSourceModeKeepsTheFilter)
{
    writeBytes(source + QStringLiteral("/a.txt"), "a");
    auto f = makeForm();
    // Picks the text-file filter, so that the value restored later differs from the one the form
    // starts with.
    f->ui.myAdvFilterCombo1->setCurrentIndex(1);
    f->myAdvFilterCombo1Change();
    // Item 1 takes a single file and item 0 a whole folder. Setting the item from code does not
    // run the handler, so it is called after the name is in place: it reads both.
    f->ui.AdvOfficeRadioGroupWholeFolder->SetItemIndex(1);
    f->ui.MyOpenFolderDialogSource->setText(source + QStringLiteral("/a.txt"));
    f->AdvOfficeRadioGroupWholeFolderClick();
    EXPECT_EQ(f->ui.MyOpenFolderDialogSource->kind(), lx::TFileOrFolderEdit::Kind::OpenFile);
    EXPECT_FALSE(f->ui.CheckBoxIncludeSubFolders->isChecked());
    EXPECT_FALSE(f->ui.CheckBoxIncludeSubFolders->isEnabled());
    // In file mode the mask box holds the name of that one file and sub-folders make no sense, so
    // that box is cleared and disabled too.
    EXPECT_EQ(f->ui.myAdvFilterCombo1->currentText(), QStringLiteral("a.txt"));
    // Called a second time without a change. The remembered filter must still be the text-file
    // one: saving again at this point would store a.txt, and the way back to folder mode would
    // then restore that.
    f->AdvOfficeRadioGroupWholeFolderClick();
    EXPECT_EQ(f->previous_filter, QStringLiteral("Text files (*.txt)"));

    f->ui.AdvOfficeRadioGroupWholeFolder->SetItemIndex(0);
    f->ui.MyOpenFolderDialogSource->setText(source);
    f->AdvOfficeRadioGroupWholeFolderClick();
    EXPECT_EQ(f->ui.MyOpenFolderDialogSource->kind(), lx::TFileOrFolderEdit::Kind::Folder);
    EXPECT_TRUE(f->ui.CheckBoxIncludeSubFolders->isEnabled());
    EXPECT_EQ(f->ui.myAdvFilterCombo1->currentText(), QStringLiteral("Text files (*.txt)"));
}

// Paths typed one after another that name no folder (missing ones, or files), then a folder:
// the filter in the mask box before the first of them comes back, and the run finds the files.
TEST_F(RecasterFormTest, NamesThatAreNoFolderLeaveNoMaskBehind)
{
    writeBytes(source + QStringLiteral("/a.txt"), "x a");
    writeBytes(source + QStringLiteral("/b.txt"), "x a");
    auto f = makeForm();
    QLineEdit *edit = f->ui.MyOpenFolderDialogSource->lineEdit();
    // Replaces the text like a user and ends with Return, which makes the box take the path. Each
    // call is one complete entry.
    const auto type = [&](const QString &path) {
        edit->setFocus();
        edit->clear();
        QTest::keyClicks(edit, path);
        QTest::keyClick(edit, Qt::Key_Return);
    };
    // A path that names no folder is treated as a file name, so its last part becomes the mask
    // although folder mode is on.
    type(work.path() + QStringLiteral("/missing"));
    EXPECT_EQ(f->ui.myAdvFilterCombo1->currentText(), QStringLiteral("missing"));
    f->ui.AdvOfficeRadioGroupWholeFolder->Button(1)->click();
    // Two more names follow while a mask made from a name is already showing. The filter saved
    // before the first one has to survive all three.
    type(work.path() + QStringLiteral("/missing.txt"));
    type(source + QStringLiteral("/b.txt"));
    f->ui.AdvOfficeRadioGroupWholeFolder->Button(0)->click();
    type(source);
    // The filter the form started with is back; with one of the typed names still in force the run
    // below would miss a.txt or b.txt.
    EXPECT_EQ(f->ui.myAdvFilterCombo1->currentText(), QStringLiteral("All files (*.*)"));
    EXPECT_TRUE(f->ui.CheckBoxIncludeSubFolders->isEnabled());
    setUpOneChange(*f, QStringLiteral("a"), QStringLiteral("b"));
    f->ButtonGoClick();
    EXPECT_EQ(filesUnder(target), (QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt")}));
}

// Closing the program with the cursor in the source box runs no handler on the form as it goes
// (the sanitizer build would stop on it).
TEST_F(RecasterFormTest, ClosingWithTheCursorInTheSourceBoxIsQuiet)
{
    auto f = makeForm();
    // A box can take the focus only in an active window.
    f->activateWindow();
    f->ui.MyOpenFolderDialogSource->lineEdit()->setFocus();
    QTest::keyClicks(f->ui.MyOpenFolderDialogSource->lineEdit(), source + QStringLiteral("/a"));
    // Fatal, because without the focus the form would close with no unfinished entry in the box,
    // and the test would show nothing.
    ASSERT_TRUE(f->ui.MyOpenFolderDialogSource->lineEdit()->hasFocus());
    // Destroying the form takes the focus away from a box whose text has not been committed, the
    // moment at which a handler could still run on a form that is half gone.
    f.reset();
    EXPECT_TRUE(dialogs->boxes.isEmpty());
}

TEST_F(RecasterFormTest, NoOtherChangesClearsTheOtherAlternatives)
{
    auto f = makeForm();
    f->ui.CheckBoxTextConvert->setChecked(true);
    f->CheckBoxTextConvertClick();
    // The two options sit on different pages, where the buttons do not clear each other by
    // themselves, so the form has to do it.
    for (QRadioButton *r : {f->ui.RadioButtonRemoveTags, f->ui.RadioCodepageConvert}) {
        r->setChecked(true);
        EXPECT_FALSE(f->ui.AdvOfficeRadioButtonNoOtherChanges->isChecked());
        // A real click is used, since it is the click on this button that clears the others.
        f->ui.AdvOfficeRadioButtonNoOtherChanges->click();
        EXPECT_FALSE(r->isChecked());
        EXPECT_TRUE(f->ui.AdvOfficeRadioButtonNoOtherChanges->isChecked());
    }
    // Choosing across pages keeps one option only.
    f->ui.RadioButtonRemoveTags->setChecked(true);
    f->ui.RadioCodepageConvert->setChecked(true);
    EXPECT_FALSE(f->ui.RadioButtonRemoveTags->isChecked());
    // Ticking "activated" empties the action set.
    f->TextConverter->conversion_actions.insert(TC_from_Unix);
    f->CheckBoxTextConvertClick();
    EXPECT_TRUE(f->TextConverter->conversion_actions.isEmpty());
}

// Esc out of a run (the release of the key that closed a menu or cancelled a question) asks
// nothing; during a run it asks twice: yes and yes stop the run and keep the program open, no
// goes on.
TEST_F(RecasterFormTest, EscAsksOnlyDuringARun)
{
    for (int i = 0; i < 3; ++i)
        writeBytes(source + QStringLiteral("/f%1.txt").arg(i), "x a");
    auto f = makeForm();
    // Tried both ways, through the handler and as a key press on the form, before any run has
    // started.
    f->EscapeKey();
    QTest::keyClick(f.get(), Qt::Key_Escape);
    EXPECT_TRUE(dialogs->boxes.isEmpty());
    EXPECT_EQ(global_panic_state, 0);
    EXPECT_EQ(terminated, 0);

    for (const bool stop : {false, true}) {
        SCOPED_TRACE(stop);
        QDir(target).removeRecursively();
        // After the first pass the button reads Close, and another press would end the program; a
        // change of page makes a further run possible.
        f->PageControlMainChange();
        setUpOneChange(*f, QStringLiteral("a"), QStringLiteral("b"));
        dialogs->boxes.clear();
        int pressed = 0;
        // Called again and again during the run. The conditions are tried from left to right, so
        // pressed is counted only once f0.txt exists, and the questions are asked on the first
        // such call and not again.
        Global_YieldProcessProc = [&] {
            // Once the first file is written: no further file starts.
            if (f->Running() && QFileInfo::exists(target + QStringLiteral("/f0.txt")) &&
                pressed++ == 0) {
                // The queue is replaced in the middle of the run, when the answer to the summary
                // is used up. One no goes on at once; the second question comes only after a yes.
                dialogs->answers =
                    stop ? std::deque<int>{lx::mrYes, lx::mrYes} : std::deque<int>{lx::mrNo};
                f->EscapeKey();
            }
        };
        dialogs->answers = {lx::mrYesToAll};
        f->ButtonGoClick();
        Global_YieldProcessProc = nullptr;
        // The summary, then one or two questions.
        EXPECT_EQ(dialogs->boxes.size(), stop ? 3 : 2);
        // Stopped after f0.txt there is one output. The file being worked on is finished and the
        // next is not begun; without the stop all three are there.
        EXPECT_EQ(filesUnder(target).size(), stop ? 1 : 3);
        // The stopped run leaves the state at 1 and nothing in this test clears it; TearDown does.
        EXPECT_EQ(global_panic_state, stop ? 1 : 0);
        EXPECT_EQ(terminated, 0);
        EXPECT_FALSE(f->Running());
    }
}

TEST_F(RecasterFormTest, EscDuringARunLetsNoFurtherFileStart)
{
    for (int i = 0; i < 5; ++i)
        writeBytes(source + QStringLiteral("/f%1.txt").arg(i),
                   QByteArray("x a ") + QByteArray::number(i));
    auto f = makeForm();
    setUpOneChange(*f, QStringLiteral("a"), QStringLiteral("b"));
    // Esc answered yes and no while the second file is being written: the run ends after it
    // and the program then ends.
    int files = 0;
    Global_YieldProcessProc = [&] {
        // The text held by the converter shows how far the run is: x b 1 is f1.txt after the
        // change of its a. Esc thus comes when the second file is altered but the run has not
        // moved on.
        if (f->Running() && f->TextConverter->plain.Text() == QStringLiteral("x b 1") &&
            files++ == 0) {
            // Yes stops the run; the no that follows refuses to keep the program open, so it ends
            // as well.
            dialogs->answers = {lx::mrYes, lx::mrNo};
            f->EscapeKey();
        }
    };
    f->ButtonGoClick();
    // The end of the program is queued and not carried out inside the run, so the events have to
    // be processed before it can be counted.
    QCoreApplication::processEvents();
    Global_YieldProcessProc = nullptr;
    // The second file is completed although Esc came while it was in hand; f2 to f4 are not
    // started.
    EXPECT_EQ(filesUnder(target),
              (QStringList{QStringLiteral("f0.txt"), QStringLiteral("f1.txt")}));
    EXPECT_EQ(terminated, 1);
}

// Closing the window during a run lets no further file start, and the program ends once the
// run has returned: also when the close comes while the files are still being counted.
TEST_F(RecasterFormTest, CloseDuringARunEndsTheProgramAfterIt)
{
    for (int i = 0; i < 3; ++i)
        writeBytes(source + QStringLiteral("/f%1.txt").arg(i), "x a");
    auto f = makeForm();
    // Taken once, before the loop: in the second pass the iterator already holds the wrapper of
    // the first, whose captured variables are gone by then.
    const auto showDir = f->FileAndDirIterator1.OnFoundDir;
    for (const bool whileCounting : {false, true}) {
        SCOPED_TRACE(whileCounting);
        QDir(target).removeRecursively();
        f->PageControlMainChange();
        setUpOneChange(*f, QStringLiteral("a"), QStringLiteral("b"));
        terminated = 0;
        int closes = 0;
        // Wraps the form's own handler and calls it first, so the display during the count works
        // as usual. Only the counting pass closes the window from here.
        f->FileAndDirIterator1.OnFoundDir = [&](const QString &dir) {
            showDir(dir);
            if (whileCounting && closes == 0) {
                ++closes;
                // The window refuses to close while the run is on, which close() reports as false;
                // the wish is remembered until the run has returned.
                EXPECT_FALSE(f->close());
            }
        };
        Global_YieldProcessProc = [&] {
            // In the other pass the window is closed once the first output exists, so exactly one
            // file has been written when the run stops.
            if (!whileCounting && f->Running() &&
                QFileInfo::exists(target + QStringLiteral("/f0.txt")) && closes == 0) {
                ++closes;
                EXPECT_FALSE(f->close());
            }
        };
        f->ButtonGoClick();
        Global_YieldProcessProc = nullptr;
        EXPECT_EQ(closes, 1);
        EXPECT_FALSE(f->Running());
        // A close during the count leaves the target empty, since no file has been started yet.
        EXPECT_EQ(filesUnder(target).size(), whileCounting ? 0 : 1);
        EXPECT_EQ(terminated, 0); // not under the returning run
        // The end was queued during the run and is carried out here, with the run no longer on the
        // stack.
        QCoreApplication::processEvents();
        EXPECT_EQ(terminated, 1);
        // Cleared so that nothing the close left behind can stop the run of the next pass.
        global_panic_state = 0;
    }
}

TEST_F(RecasterFormTest, DroppedMarkersGoInAsReadableText)
{
    auto f = makeForm();
    QListWidget *list = f->ui.ElListBox1;
    // The check looks at where the drag comes from: the list of markers is accepted, a button is
    // not.
    EXPECT_TRUE(TFormTextConvert::ElComboBoxDragOver(list));
    EXPECT_FALSE(TFormTextConvert::ElComboBoxDragOver(f->ui.ButtonOK));
    // The cursor is put between the two letters, so the result shows that the marker goes in there
    // and does not replace the text.
    f->ui.ElComboBoxAntes->setEditText(QStringLiteral("ab"));
    f->ui.ElComboBoxAntes->lineEdit()->setCursorPosition(1);
    list->setCurrentRow(1); // <Enter><Enter>
    f->ElComboBoxDragDrop(f->ui.ElComboBoxAntes, list);
    EXPECT_EQ(f->ui.ElComboBoxAntes->currentText(), QStringLiteral("a<Enter><Enter>b"));
    list->setCurrentRow(4); // *
    // With an empty box the marker is the whole text.
    f->ElComboBoxDragDrop(f->ui.ElComboBoxDepois, list);
    EXPECT_EQ(f->ui.ElComboBoxDepois->currentText(), QStringLiteral("*"));
    // Only the two rule boxes take a drop.
    f->ElComboBoxDragDrop(f->ui.ElComboBoxHeader, list);
    EXPECT_EQ(f->ui.ElComboBoxHeader->currentText(), QString());
}

// Typed inputs come back at the next start, but never the scrambling string; the source and
// the target start afresh every time (no source, the default target).
TEST_F(RecasterFormTest, TheKeptValuesNeverHoldTheScramblingStringSourceOrTarget)
{
    const QString rules = work.path() + QStringLiteral("/rules.txt");
    QString defaultTarget;
    {
        auto f = makeForm();
        // Read before anything is typed; the default is compared with what the next session shows.
        defaultTarget = f->ui.ElFolderNameEditTarget->text();
        f->ui.ElEditEncrypt->setText(QStringLiteral("secret-scramble"));
        f->ui.ElFileNameEditConversionFile->setText(rules);
        f->ui.MyOpenFolderDialogSource->setText(source);
        f->ui.ElFolderNameEditTarget->setText(target);
        // The values are saved here, so the next form can be made without the program having
        // ended.
        f->shutdown();
    }
    const QString iniName = QDir(GetUserReadWriteFolder()).filePath(QStringLiteral("recaster.ini"));
    QFile kept(iniName);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly)) << iniName.toStdString();
    const QByteArray bytes = kept.readAll();
    // The file is searched as raw bytes, so the string would be found whatever key it was stored
    // under.
    EXPECT_FALSE(bytes.contains("secret-scramble"));
    // Shows that the values were really saved; without it the check above would also pass on an
    // empty file.
    EXPECT_TRUE(bytes.contains(rules.toUtf8()));
    auto f = makeForm();
    EXPECT_EQ(f->ui.ElFileNameEditConversionFile->text(), rules);
    EXPECT_TRUE(f->ui.ElEditEncrypt->text().isEmpty());
    // Source and target were both set to real folders before the shutdown, so an empty source and
    // the default target here mean that they were left out on purpose and not just blank.
    EXPECT_TRUE(f->ui.MyOpenFolderDialogSource->text().isEmpty());
    EXPECT_EQ(f->ui.ElFolderNameEditTarget->text(), defaultTarget);
}

TEST_F(RecasterFormTest, GoDuringARunStartsNoSecondRun)
{
    for (int i = 0; i < 3; ++i)
        writeBytes(source + QStringLiteral("/f%1.txt").arg(i), "x a");
    auto f = makeForm();
    setUpOneChange(*f, QStringLiteral("a"), QStringLiteral("b"));
    int presses = 0;
    // Go is pressed from inside the run, at most three times. The limit keeps the handler from
    // being entered without end should the presses take effect.
    Global_YieldProcessProc = [&] {
        if (f->Running() && presses++ < 3)
            f->ButtonGoClick();
    };
    f->ButtonGoClick();
    Global_YieldProcessProc = nullptr;
    // One summary box, one row per file and the two summary rows.
    EXPECT_EQ(dialogs->boxes.size(), 1);
    EXPECT_EQ(f->ResultsList.size(), 5);
    EXPECT_EQ(filesUnder(target).size(), 3);
}

TEST_F(RecasterFormTest, TheViewCommandsAndEditOpenTheNamedFiles)
{
    writeBytes(source + QStringLiteral("/a.txt"), "x a");
    auto f = makeForm();
    setUpOneChange(*f, QStringLiteral("a"), QStringLiteral("b"));
    f->ButtonGoClick();
    ASSERT_EQ(f->ResultsList.size(), 3);
    // Grid row 1 is the first file, since the heading is row 0. The view commands work on the
    // current row.
    f->ui.LXSimpleVirtualGridResults->SetCurrentGridRow(1);
    f->ViewSource1Click();
    f->Viewconvertedfile1Click();
    writeBytes(work.path() + QStringLiteral("/rules.txt"), "\"a\" -> \"b\"");
    f->ui.ElFileNameEditConversionFile->setText(work.path() + QStringLiteral("/rules.txt"));
    f->ButtonEditConversionFileClick();
    // One opening for each of the three commands, in the order in which they were called: source,
    // output and rules file.
    ASSERT_EQ(opened.size(), 3);
    EXPECT_TRUE(opened[0].endsWith(source + QStringLiteral("/a.txt")));
    EXPECT_TRUE(opened[1].endsWith(target + QStringLiteral("/a.txt")));
    EXPECT_TRUE(opened[2].endsWith(work.path() + QStringLiteral("/rules.txt")));

    // The pop-up menu offers its commands for a row of files only; a summary row names none,
    // and its text never reaches the editor.
    lx::VirtualGrid *grid = f->ui.LXSimpleVirtualGridResults;
    // Sends the signal of a right click straight to the form. The row is made current first, as
    // that is what decides which commands are enabled; the menu is closed before the result is
    // returned.
    const auto popUpOn = [&](int gridRow) {
        grid->SetCurrentGridRow(gridRow);
        Q_EMIT grid->customContextMenuRequested(QPoint(1, 1));
        const bool offered =
            f->ui.ViewSource1->isEnabled() && f->ui.Viewconvertedfile1->isEnabled();
        EXPECT_EQ(f->ui.ViewSource1->isEnabled(), f->ui.Viewconvertedfile1->isEnabled());
        f->ui.PopupMenuConversionResults->close();
        return offered;
    };
    EXPECT_TRUE(popUpOn(1));
    // Grid row 3 is the second closing row: one file and two closing rows follow the heading.
    EXPECT_FALSE(popUpOn(3));
    EXPECT_EQ(f->CellText(0, 2), QStringLiteral("1 successfully processed out of 1"));
    // The commands are called past the menu while that row is current, and the number of openings
    // must stay at 3.
    f->ViewSource1Click();
    f->Viewconvertedfile1Click();
    EXPECT_EQ(opened.size(), 3);
}

TEST_F(RecasterFormTest, StartUpListsLoadAsTextOnly)
{
    const QString folder = GetUserReadWriteFolder() + u'/';
    QDir().mkpath(folder);
    // Line ends of both kinds and an empty line in one file: three entries come out of it, without
    // a blank one, and the last is left in the box.
    writeBytes(folder + QStringLiteral("BNC World categories.txt"), "alpha\r\nbeta\n\ngamma\n");
    // A binary file is no list: the box stays as it was, without a message.
    writeBytes(folder + QStringLiteral("BNC XML categories.txt"), QByteArray("x\0y", 3));
    auto f = makeForm();
    ASSERT_EQ(f->ui.ElComboBoxContaining->count(), 3);
    EXPECT_EQ(f->ui.ElComboBoxContaining->itemText(1), QStringLiteral("beta"));
    EXPECT_EQ(f->ui.ElComboBoxContaining->currentText(), QStringLiteral("gamma"));
    // No "SRT languages.txt": the language box stays empty.
    EXPECT_EQ(f->ui.AdvComboBoxSRTLanguage->count(), 0);
    // A load that finds a binary file must keep the three entries already there and stay silent,
    // both at the start and when asked for by the button.
    f->ElPopupButtonLoadBNCClick(false);
    EXPECT_EQ(f->ui.ElComboBoxContaining->count(), 3);
    EXPECT_TRUE(dialogs->boxes.isEmpty());
}

TEST_F(RecasterFormTest, ConfirmEachAsksWithFiveAnswers)
{
    writeBytes(source + QStringLiteral("/a.txt"), "x a y a");
    auto f = makeForm();
    setUpOneChange(*f, QStringLiteral("a"), QStringLiteral("b"));
    f->ui.CheckboxConfirm->setChecked(true);
    // The summary, then yes to the first replacement and no to all after it.
    dialogs->answers = {lx::mrYesToAll, lx::mrYes, lx::mrNoToAll};
    f->ButtonGoClick();
    ASSERT_GE(dialogs->boxes.size(), 2);
    // Box 0 is the summary, so the first question about a replacement is box 1.
    const lx::BoxRequest &ask = dialogs->boxes[1];
    // The buttons are bits joined into one number, so a missing or an extra one makes the
    // comparison fail.
    EXPECT_EQ(ask.buttons,
              unsigned(lx::bbYes | lx::bbIgnore | lx::bbNoToAll | lx::bbYesToAll | lx::bbHelp));
    EXPECT_EQ(ask.helpContext, 2550);
    EXPECT_TRUE(ask.caption.startsWith(lx::Res(u"_LXUsingTheRule")));
    EXPECT_EQ(readBytes(target + QStringLiteral("/a.txt")), QByteArray("x b y a"));
}

// Acts on the option dialog D once trigger has shown it modally; a dialog still shown after act
// is cancelled, so that no test waits on it. False when no such dialog was shown.
template <class D>
bool whileShown(const std::function<void(D &)> &act, const std::function<void()> &trigger)
{
    // Set from inside the timer, so false means that trigger came back without a dialog of the
    // wanted type.
    bool found = false;
    // Queued before trigger runs. A modal dialog keeps trigger from returning but processes events
    // itself, and that is when this function gets its turn.
    QTimer::singleShot(0, [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *d = qobject_cast<D *>(w);
            // The form keeps a dialog object after it closes, so one of the right type may exist
            // without being shown; it is passed over.
            if (!d || !d->isVisible())
                continue;
            found = true;
            act(*d);
            // Cancelling ends the dialog's own event loop; if act has closed it already, by OK or
            // Esc, its result is left alone.
            if (d->isVisible())
                d->ui.ButtonCancel->click();
            return;
        }
    });
    trigger();
    return found;
}

// Each dialog's OK: what it refuses (with its message, the dialog staying open) and what it
// leaves in its result.
TEST_F(RecasterFormTest, EachOptionDialogChecksWhatOKIsGiven)
{
    // The value of run is compared with closes, and a refusal makes it false. For the rows with a
    // message the box and its help number are compared as well; a row with an empty message must
    // show no box at all.
    struct Case
    {
        const char *name;
        std::function<bool(RecasterFormTest &)> run; // true when closed with the result wanted
        bool closes;
        QString message; // the box shown, or none
        int helpContext = 0;
    };
    const QString notFilled = lx::Res(u"_LXFormNotFilledInRight") + u' ';
    // Stands in a template at the place where the column's digit was, so that the run can put the
    // column's text there: the entry 1 becomes this character alone, with column 1.
    const QChar at(0x0001);
    // The dialog is not shown: OK is called directly, and ModalResult tells whether it would have
    // closed. The parsed entries are copied out before the dialog goes.
    const auto columns = [](const QString &text, QList<TColumnTaggedTemplatePair> *out) {
        TFormColumnTagged d;
        d.create();
        d.ui.ElEditTemplate->setText(text);
        d.ButtonOKClick();
        *out = d.Templates;
        return d.ModalResult() == lx::mrOk;
    };
    // The sizes are compared first, as the loop reads both lists with the same index.
    const auto same = [](const QList<TColumnTaggedTemplatePair> &a,
                         const QList<std::pair<QString, int>> &b) {
        if (a.size() != b.size())
            return false;
        for (qsizetype i = 0; i < a.size(); ++i)
            if (a[i].template_ != b[i].first || a[i].column != b[i].second)
                return false;
        return true;
    };
    // True only if OK accepted the template and also stored it unchanged.
    const auto numbering = [](const QString &text) {
        TFormInsertNumbering d;
        d.create();
        d.ui.ElEditTemplate->setText(text);
        d.ElPopupButtonOKClick();
        return d.ModalResult() == lx::mrOk && d.specifications.template_ == text;
    };
    // Passing a name is enough here: the dialog itself does not look for the file, so units.txt
    // need not exist.
    const auto mwu = [](const QString &file, bool removing) {
        TFormMWUHandling d;
        d.create();
        d.ui.ElFileNameEditMWU->setText(file);
        d.ui.CheckBoxRemoving->setChecked(removing);
        d.ButtonOKClick();
        return d.ModalResult() == lx::mrOk && d.MWU_specifications.removing == removing;
    };
    const std::vector<Case> cases{
        {"column_pieces_without_digits",
         [&](RecasterFormTest &) {
             // Joins the two checks the other way round: the row expects false, which needs both a
             // refusal and an empty list of entries.
             QList<TColumnTaggedTemplatePair> t;
             return columns(QStringLiteral("a/b"), &t) || !t.isEmpty();
         },
         false, lx::Res(u"_LXNoValidColumns") + QStringLiteral(": a/b"), 4853},
        {"column_digit_then_none_keeps_an_empty_entry",
         [&](RecasterFormTest &) {
             // The pieces are split at the slash. 1 has a digit and gives column 1; x has none and
             // yet gives an entry, empty and with column 0, because an earlier piece was valid.
             QList<TColumnTaggedTemplatePair> t;
             return columns(QStringLiteral("1/x"), &t) && same(t, {{at, 1}, {QString(), 0}});
         },
         true, QString()},
        {"column_first_digit_of_each_piece",
         [&](RecasterFormTest &) {
             // The first digit of a piece is its column and the rest stays text: the third piece
             // has 3 between brackets followed by 9, so it gives column 3 and keeps the 9.
             QList<TColumnTaggedTemplatePair> t;
             return columns(QStringLiteral("<POS=\"2\">/1/<3>9"), &t) &&
                    same(t, {{QStringLiteral("<POS=\"") + at + QStringLiteral("\">"), 2},
                             {at, 1},
                             {QStringLiteral("<") + at + QStringLiteral(">9"), 3}});
         },
         true, QString()},
        {"numbering_template_without_hash",
         [&](RecasterFormTest &) { return numbering(QStringLiteral("<p>")); }, false,
         notFilled + lx::Res(u"_LXTemplateNeedsHash")},
        {"numbering_at_the_end",
         [&](RecasterFormTest &) {
             // Only the place of the numbers is changed; the least numbers of sentences and
             // characters come out as the defaults, 2 and 50.
             TFormInsertNumbering d;
             d.create();
             d.ui.RadioGroupParaLocation->SetItemIndex(1);
             d.ElPopupButtonOKClick();
             return d.ModalResult() == lx::mrOk && !d.specifications.at_para_start &&
                    d.specifications.min_sentences == 2 && d.specifications.min_characters == 50;
         },
         true, QString()},
        {"numbering_hash_alone", [&](RecasterFormTest &) { return numbering(QStringLiteral("#")); },
         true, QString()},
        {"mwu_without_a_file", [&](RecasterFormTest &) { return mwu(QString(), false); }, false,
         notFilled + lx::Res(u"_LXMultiWordFileNeeded")},
        {"mwu_removing_answered_no",
         [&](RecasterFormTest &t) {
             // Removing mark-up has to be confirmed, and a no leaves the dialog open, just like a
             // field that is not filled in.
             t.dialogs->answers = {lx::mrNo};
             return mwu(QStringLiteral("units.txt"), true);
         },
         false,
         lx::FormatRes(u"_LXDoYouWantToX",
                       {lx::FormatRes(u"_LXRemoveXQ", {lx::Res(u"_LXMarkup")})}) +
             u'?',
         6300},
        {"mwu_removing_answered_yes",
         [&](RecasterFormTest &t) {
             t.dialogs->answers = {lx::mrYes};
             return mwu(QStringLiteral("units.txt"), true);
         },
         true,
         lx::FormatRes(u"_LXDoYouWantToX",
                       {lx::FormatRes(u"_LXRemoveXQ", {lx::Res(u"_LXMarkup")})}) +
             u'?',
         6300},
        {"replace_nothing_ticked",
         [&](RecasterFormTest &) {
             TFormReplaceCharsOrWords d;
             d.create();
             // Characters are ticked from the start, so they have to be unticked to leave nothing
             // chosen.
             d.ui.GroupBoxCharacters->setChecked(false);
             d.ButtonOKClick();
             return d.ModalResult() == lx::mrOk;
         },
         false, notFilled + lx::FormatRes(u"_LXNoXSelected", {lx::Res(u"_LXItem")})},
        {"replace_blank_character_removes",
         [&](RecasterFormTest &) {
             TFormReplaceCharsOrWords d;
             d.create();
             // The blank in the first box counts as a character to replace and is not trimmed. The
             // second box is trimmed, which leaves it empty, and that is stored as 0, meaning
             // removal.
             d.ui.ElEditCharsToReplace->setText(QStringLiteral("a "));
             d.ui.ElEditReplaceChar->setText(QStringLiteral("   "));
             d.ButtonOKClick();
             return d.ModalResult() == lx::mrOk && d.replacing_characters && !d.replacing_words &&
                    d.replace_char == 0 && d.characters_to_replace == QStringLiteral("a ") &&
                    d.ui.ElEditReplaceChar->text().isEmpty();
         },
         true, QString()},
        {"replace_first_character_of_the_trimmed_box",
         [&](RecasterFormTest &) {
             TFormReplaceCharsOrWords d;
             d.create();
             // Trimmed to xy, of which the first character is taken.
             d.ui.ElEditReplaceChar->setText(QStringLiteral(" xy "));
             d.ButtonOKClick();
             return d.ModalResult() == lx::mrOk && d.replace_char == u'x';
         },
         true, QString()},
        {"replace_words_from_a_missing_list",
         [&](RecasterFormTest &t) {
             TFormReplaceCharsOrWords d;
             d.create();
             d.ui.GroupBoxCharacters->setChecked(false);
             // The group for words starts disabled, so it is enabled by hand to reach the check on
             // its list.
             d.ui.GroupBoxWords->setEnabled(true);
             d.ui.GroupBoxWords->setChecked(true);
             d.ui.ElFileNameEditMatchList->setText(t.work.path() + QStringLiteral("/no.txt"));
             d.ButtonOKClick();
             return d.ModalResult() == lx::mrOk;
         },
         false, lx::FormatRes(u"_LXCouldnTFindFileS", {work.path() + QStringLiteral("/no.txt")})},
        {"xml_start_gets_its_bracket_and_removals_their_cuts",
         [&](RecasterFormTest &) {
             TFormSimplifyXML d;
             d.create();
             // The missing bracket is put before the start, while the end, which nobody touched,
             // keeps its default.
             d.ui.ElEditXMLStart->setText(QStringLiteral("SONG"));
             // The text is cut at each quoted star. What stands before a cut is trimmed and loses
             // one leading separator, here a semicolon or an apostrophe, so the double semicolon
             // leaves one behind as an entry. The word after the last cut belongs to none and is
             // dropped.
             d.ui.ElEditRemovals->setText(
                 QStringLiteral(" singer=\"*\" ; duration=\"*\"'len=\"*\";;\"*\"tail"));
             d.ButtonOKClick();
             return d.ModalResult() == lx::mrOk &&
                    d.XML_Simplifications.XML_start == QStringLiteral("<SONG") &&
                    d.XML_Simplifications.XML_End == QStringLiteral("</WRD>") &&
                    d.XML_Simplifications.Removals ==
                        QStringList({QStringLiteral("singer="), QStringLiteral("duration="),
                                     QStringLiteral("len="), QStringLiteral(";")});
         },
         true, QString()},
        {"xml_default_removals",
         [&](RecasterFormTest &) {
             TFormSimplifyXML d;
             d.create();
             d.ButtonOKClick();
             return d.XML_Simplifications.XML_start == QStringLiteral("<WRD") &&
                    d.XML_Simplifications.Removals ==
                        QStringList({QStringLiteral("id="), QStringLiteral("lemma="),
                                     QStringLiteral("start=")});
         },
         true, QString()},
        {"xml_removals_without_a_cut",
         [&](RecasterFormTest &) {
             TFormSimplifyXML d;
             d.create();
             // There is no quoted star in this text, so there is no cut and no entry, and OK still
             // closes the dialog.
             d.ui.ElEditRemovals->setText(QStringLiteral("id=;lemma="));
             d.ButtonOKClick();
             return d.ModalResult() == lx::mrOk && d.XML_Simplifications.Removals.isEmpty();
         },
         true, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        dialogs->boxes.clear();
        EXPECT_EQ(c.run(*this), c.closes);
        if (c.message.isEmpty()) {
            EXPECT_TRUE(dialogs->boxes.isEmpty());
        } else {
            ASSERT_EQ(dialogs->boxes.size(), 1);
            EXPECT_EQ(dialogs->boxes[0].text, c.message);
            EXPECT_EQ(dialogs->boxes[0].helpContext, c.helpContext);
        }
    }
}

// A new user's run: cut the header and number the paragraphs, chosen through the dialog; the
// dialog's values are there again in the next session.
TEST_F(RecasterFormTest, NumberingChosenInItsDialogNumbersTheParagraphs)
{
    // The title and END go with the header. Of the three paragraphs left, the middle one has a
    // single sentence and so falls short of the two that are asked for.
    writeBytes(source + QStringLiteral("/a.txt"),
               "Title page\r\nEND\r\nFirst one. Second one.\r\nToo short.\r\nThird one here. "
               "And a fourth.\r\n");
    {
        auto f = makeForm();
        // A one-change run first: its rule must not come back in the numbering run.
        setUpOneChange(*f, QStringLiteral("one"), QStringLiteral("ONE"));
        dialogs->answers = {lx::mrYesToAll};
        f->ButtonGoClick();
        // Proves that the first run had its rule in force, so its absence from the later output
        // means something.
        EXPECT_TRUE(readBytes(target + QStringLiteral("/a.txt")).contains("ONE"));
        f->PageControlMainChange();

        // Esc cancels: the choice stays off and the result empty.
        EXPECT_TRUE(whileShown<TFormInsertNumbering>(
            [](TFormInsertNumbering &d) {
                // Esc is pressed in a field and not on the dialog itself, and has to reach the
                // dialog from there.
                QTest::keyClick(d.ui.ElEditRequired, Qt::Key_Escape);
                EXPECT_FALSE(d.isVisible());
            },
            [&] { f->ElPopupButtonNumberingClick(); }));
        EXPECT_FALSE(f->ui.ElRadioButtonInsertNumbering->isChecked());
        // The dialog object outlives its closing; its empty template is what makes the next run
        // refuse.
        ASSERT_TRUE(f->FormInsertNumbering);
        EXPECT_TRUE(f->FormInsertNumbering->specifications.template_.isEmpty());
        // Chosen directly, with nothing ever accepted in the dialog, the run is refused.
        f->ui.ElRadioButtonInsertNumbering->setChecked(true);
        // The first run left the results page in front, so the options page is brought back before
        // Go.
        f->ui.PageControlConversion->setCurrentWidget(f->ui.TabSheetWithinFiles);
        f->ButtonGoClick();
        EXPECT_EQ(lastBoxText(),
                  lx::Res(u"_LXFormNotFilledInRight") + QStringLiteral(" specify numbering"));

        EXPECT_TRUE(whileShown<TFormInsertNumbering>(
            [&](TFormInsertNumbering &d) {
                EXPECT_EQ(d.windowTitle(), QStringLiteral("Insert Numbering"));
                EXPECT_EQ(d.ui.RadioGroupParaLocation->ItemIndex(), 0);
                EXPECT_EQ(d.ui.ElEditTemplate->text(), QStringLiteral("<para \"#\">,<s \"#\">"));
                EXPECT_EQ(d.ui.ElSpinEditMinSentences->value(), 2);
                EXPECT_EQ(d.ui.ElSpinEditMinCharacters->value(), 50);
                for (QSpinBox *spin : {d.ui.ElSpinEditMinSentences, d.ui.ElSpinEditMinCharacters}) {
                    // A value far above the limit is cut to 100000 instead of being refused.
                    spin->setValue(1000000);
                    EXPECT_EQ(spin->value(), 100000);
                }
                // A template without the number sign is refused and the dialog stays open, so the
                // right one can be typed into the same dialog.
                d.ui.ElEditTemplate->setText(QStringLiteral("<p>"));
                d.ui.ElPopupButtonOK->click();
                EXPECT_TRUE(d.isVisible());
                d.ui.ElEditTemplate->setText(QStringLiteral("<p #>,<s #>"));
                // The blanks are kept in the field but trimmed in the result: the specification
                // holds one, while the next session shows the text as it was typed.
                d.ui.ElEditRequired->setText(QStringLiteral("  one "));
                d.ui.ElSpinEditMinSentences->setValue(2);
                d.ui.ElSpinEditMinCharacters->setValue(12);
                // Enter presses OK.
                QTest::keyClick(d.ui.ElEditTemplate, Qt::Key_Return);
                EXPECT_FALSE(d.isVisible());
            },
            [&] { f->ElPopupButtonNumberingClick(); }));
        EXPECT_TRUE(f->ui.ElRadioButtonInsertNumbering->isChecked());
        // Choosing through the dialog has to clear the one-change option set at the beginning, or
        // both would be taken as chosen.
        EXPECT_FALSE(f->ui.RadioButtonOneChange->isChecked());
        const TNumberInsertRec &spec = f->FormInsertNumbering->specifications;
        EXPECT_TRUE(spec.at_para_start);
        EXPECT_EQ(spec.required_text, QStringLiteral("one"));
        EXPECT_EQ(spec.min_characters, 12);

        f->ui.CheckBoxRemoveHeader->setChecked(true);
        f->ui.ElComboBoxHeader->setEditText(QStringLiteral("END"));
        f->ui.PageControlConversion->setCurrentWidget(f->ui.TabSheetWithinFiles);
        // A second folder keeps the output of the first run from being mistaken for that of this
        // one.
        f->ui.ElFolderNameEditTarget->setText(target + QStringLiteral("2"));
        dialogs->boxes.clear();
        dialogs->answers = {lx::mrYesToAll};
        f->ButtonGoClick();
        ASSERT_FALSE(dialogs->boxes.isEmpty());
        EXPECT_TRUE(dialogs->boxes[0].text.contains(lx::Res(u"_LXInsertingNumbering")));
        // The paragraph with too few sentences is passed over without using up a number, so the
        // third becomes paragraph 2 and its sentences start again at 1. The blank between two
        // numbered sentences goes, and so does the last line end. One is still in small letters:
        // the rule of the first run was not applied.
        EXPECT_EQ(readBytes(target + QStringLiteral("2/a.txt")),
                  QByteArray("<p 1><s 1>First one.<s 2>Second one.\r\nToo short.\r\n"
                             "<p 2><s 1>Third one here.<s 2>And a fourth."));
        // Saves the dialog's values along with the form's, for the session that starts below.
        f->shutdown();
    }
    auto f = makeForm();
    EXPECT_TRUE(whileShown<TFormInsertNumbering>(
        [](TFormInsertNumbering &d) {
            EXPECT_EQ(d.ui.ElEditTemplate->text(), QStringLiteral("<p #>,<s #>"));
            // Shows the field as typed, blanks included, and not the trimmed value that the run
            // used.
            EXPECT_EQ(d.ui.ElEditRequired->text(), QStringLiteral("  one "));
            EXPECT_EQ(d.ui.ElSpinEditMinCharacters->value(), 12);
        },
        [&] { f->ElPopupButtonNumberingClick(); }));
    EXPECT_TRUE(QFileInfo::exists(
        QDir(GetUserReadWriteFolder()).filePath(QStringLiteral("FormInsertNumbering.ini"))));
}

// A new user's runs through the form, each output compared with its expected bytes.

// A multi-word list chosen in its dialog joins each unit, in any case, with the underscore.
TEST_F(RecasterFormTest, MultiWordListUnderscoresItsUnits)
{
    const QString units = work.path() + QStringLiteral("/units.txt");
    writeBytes(units, "of course\r\n");
    writeBytes(source + QStringLiteral("/a.txt"), "Of course he came.\r\nWe knew, of course.");
    auto f = makeForm();
    // An empty rule is set, so the run can only succeed if the dialog moves the choice to the
    // multi-word option.
    setUpOneChange(*f, QString(), QString());
    EXPECT_TRUE(whileShown<TFormMWUHandling>(
        [&](TFormMWUHandling &d) {
            d.ui.ElFileNameEditMWU->setText(units);
            // Without regard to case the unit also matches at the start of the sentence. The
            // capital of the text is kept, as only the blank between the words is replaced.
            d.ui.CheckBoxCaseSensitive->setChecked(false);
            d.ui.CheckBoxInsertChar->setChecked(true);
            d.ui.ElEditUnderscoreChar->setText(QStringLiteral("_"));
            d.ui.CheckBoxAddTags->setChecked(false);
            d.ui.ButtonOK->click();
        },
        [&] { f->AdvGlowButtonMWUSpecsClick(); }));
    ASSERT_TRUE(f->ui.AdvOfficeRadioButtonMWUs->isChecked());
    dialogs->answers = {lx::mrYesToAll};
    f->ButtonGoClick();
    EXPECT_EQ(readBytes(target + QStringLiteral("/a.txt")),
              QByteArray("Of_course he came.\r\nWe knew, of_course."));
}

// XML simplification with its dialog's settings as they stand: id, lemma and start go.
TEST_F(RecasterFormTest, XMLDialogSimplifiesTheSpans)
{
    // The attributes come in a different order in the two spans, so the removal cannot depend on
    // their place. The one not listed, pos, must stay.
    writeBytes(source + QStringLiteral("/a.txt"),
               "<WRD id=\"1\" lemma=\"x\" pos=\"N\">dog</WRD> "
               "<WRD start=\"9\" id=\"2\" lemma=\"y\" pos=\"V\">ran</WRD>");
    auto f = makeForm();
    setUpOneChange(*f, QString(), QString());
    f->ui.PageControlConversion->setCurrentWidget(f->ui.TabSheetWholeFiles);
    f->ui.AdvOfficePagerWholeFileAlternatives->setCurrentWidget(f->ui.AdvOfficePageMarkup);
    // Unticked so that the summary is the first box; a single answer is queued for it.
    f->ui.ElCheckBoxTXT->setChecked(false);
    EXPECT_TRUE(whileShown<TFormSimplifyXML>([](TFormSimplifyXML &d) { d.ui.ButtonOK->click(); },
                                             [&] { f->AdvGlowButtonSimplifyXMLClick(); }));
    ASSERT_TRUE(f->ui.AdvOfficeRadioButtonXMLSimplification->isChecked());
    dialogs->answers = {lx::mrYesToAll};
    f->ButtonGoClick();
    // Whole-text steps write Unicode.
    EXPECT_EQ(readBytes(target + QStringLiteral("/a.txt")),
              utf16leWithBom(QStringLiteral("<WRD pos=\"N\">dog</WRD> <WRD pos=\"V\">ran</WRD>")));
}

// Scrambling writes the frame under ".LXencrypted"; scrambling that file again restores the
// original bytes, whatever string is given then (the key is in the file).
TEST_F(RecasterFormTest, ScramblesATextAndUnscramblesItAgain)
{
    // Holds an accented letter, a character made of two 16-bit units and a line end, each of which
    // has to come back unchanged after two passes.
    const QString text = QString::fromUtf16(u"Caf\u00e9 \U0001F600 one.\r\nLine two, \u00df.");
    writeBytes(source + QStringLiteral("/a.txt"), utf16leWithBom(text));
    // Each call uses a new form, so nothing but the file itself can carry the key from the
    // scrambling to the unscrambling.
    const auto runOther = [&](const QString &from, const QString &to, const QString &string) {
        auto f = makeForm();
        f->ui.MyOpenFolderDialogSource->setText(from);
        f->ui.CheckBoxTextConvert->setChecked(true);
        f->CheckBoxTextConvertClick();
        f->ui.ElFolderNameEditTarget->setText(to);
        f->ui.PageControlConversion->setCurrentWidget(f->ui.TabSheetWholeFiles);
        f->ui.AdvOfficePagerWholeFileAlternatives->setCurrentWidget(f->ui.AdvOfficePageOther);
        f->ui.AdvOfficeRadioGroupOtherOPtions1->SetItemIndex(1);
        f->ui.ElEditEncrypt->setText(string);
        dialogs->answers = {lx::mrYesToAll};
        f->ButtonGoClick();
    };
    runOther(source, target, QStringLiteral("pass"));
    ASSERT_EQ(filesUnder(target), QStringList{QStringLiteral("a.LXencrypted")});
    // The key is not the string as typed: it is the first 40 hexadecimal digits of its SHA-256
    // hash.
    const QByteArray key =
        QCryptographicHash::hash("pass", QCryptographicHash::Sha256).toHex().left(40);
    EXPECT_EQ(readBytes(target + QStringLiteral("/a.LXencrypted")),
              utf16leWithBom(ScrambledFramed(text, QString::fromLatin1(key))));

    const QString restored = work.path() + QStringLiteral("/restored");
    // The same option undoes the work when the file is already scrambled. The output has its .txt
    // name again, and the different string changes nothing.
    runOther(target, restored, QStringLiteral("another"));
    ASSERT_EQ(filesUnder(restored), QStringList{QStringLiteral("a.txt")});
    EXPECT_EQ(readBytes(restored + QStringLiteral("/a.txt")), utf16leWithBom(text));
}

// The column, replacement and XML dialogs: OK chooses their option and fills what the run
// hands the converter; a cancel leaves the converter's settings as they were.
TEST_F(RecasterFormTest, ColumnReplacementAndXMLDialogsFeedTheRun)
{
    writeBytes(source + QStringLiteral("/a.txt"), "a-b;c d");
    auto f = makeForm();
    setUpOneChange(*f, QString(), QString());
    // The form keeps one converter for all its runs, so the reference stays good through the whole
    // test.
    TTextConverter &tc = *f->TextConverter;
    // Goes as far as the summary and cancels it. The settings are with the converter by then, so
    // they can be checked without writing anything; the page change makes the form ready for the
    // next attempt.
    const auto checkRun = [&] {
        dialogs->boxes.clear();
        dialogs->answers = {lx::mrCancel};
        f->ButtonGoClick();
        f->PageControlMainChange();
    };

    // Replacement: characters, a blank replacement meaning removal.
    EXPECT_TRUE(whileShown<TFormReplaceCharsOrWords>(
        [](TFormReplaceCharsOrWords &d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Remove or replace words or characters"));
            EXPECT_FALSE(d.ui.GroupBoxWords->isEnabled());
            // Two characters to replace and nothing typed as their replacement, so both are to be
            // taken out.
            d.ui.ElEditCharsToReplace->setText(QStringLiteral("-;"));
            d.ui.ButtonOK->click();
        },
        [&] { f->AdvGlowButtonReplaceCharsOrWordsClick(); }));
    EXPECT_TRUE(f->ui.AdvOfficeRadioButtonReplaceChars->isChecked());
    f->ui.ElCheckBoxWithinFileIntoUnicode->setChecked(false);
    dialogs->answers = {lx::mrYesToAll};
    f->ButtonGoClick();
    EXPECT_TRUE(tc.conversion_actions.contains(TC_Replace_chars));
    EXPECT_EQ(tc.CharsToReplace, QStringLiteral("-;"));
    // The dialog marks removal with 0, whereas the converter gets U+FFFF for it. The text a-b;c d
    // loses both characters and keeps its blank.
    EXPECT_EQ(tc.ReplacementChar, u'\uFFFF');
    EXPECT_EQ(readBytes(target + QStringLiteral("/a.txt")), QByteArray("abc d"));
    f->PageControlMainChange();
    f->ui.PageControlConversion->setCurrentWidget(f->ui.TabSheetWithinFiles);
    // A cancel clears the choice.
    EXPECT_TRUE(whileShown<TFormReplaceCharsOrWords>(
        [](TFormReplaceCharsOrWords &) {}, [&] { f->AdvGlowButtonReplaceCharsOrWordsClick(); }));
    EXPECT_FALSE(f->ui.AdvOfficeRadioButtonReplaceChars->isChecked());

    f->ui.PageControlConversion->setCurrentWidget(f->ui.TabSheetWholeFiles);
    f->ui.AdvOfficePagerWholeFileAlternatives->setCurrentWidget(f->ui.AdvOfficePageMarkup);
    // Left ticked, it would bring another question before the summary and take the cancel meant
    // for that.
    f->ui.ElCheckBoxTXT->setChecked(false);

    // Column template: a cancel chooses nothing; OK chooses it and the run takes its entries.
    EXPECT_TRUE(whileShown<TFormColumnTagged>([](TFormColumnTagged &) {},
                                              [&] { f->AdvGlowButtonColumnTagClick(); }));
    EXPECT_FALSE(f->ui.RadioFromColumnedText->isChecked());
    EXPECT_TRUE(whileShown<TFormColumnTagged>(
        [](TFormColumnTagged &d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Column Tagged template"));
            EXPECT_EQ(d.HelpContext(), 4853);
            EXPECT_EQ(d.ui.ElEditTemplate->text(), QStringLiteral("<POS=\"2\">/1"));
            d.ui.ButtonOK->click();
        },
        [&] { f->AdvGlowButtonColumnTagClick(); }));
    EXPECT_TRUE(f->ui.RadioFromColumnedText->isChecked());
    checkRun();
    EXPECT_TRUE(tc.conversion_actions.contains(TC_from_columned_text));
    // The default template is cut at the slash into a piece with column 2 and a piece that is the
    // digit 1 alone, so the second entry is just the placeholder character.
    ASSERT_EQ(tc.ColumnTaggedTemplate.size(), 2);
    EXPECT_EQ(tc.ColumnTaggedTemplate[0].column, 2);
    EXPECT_EQ(tc.ColumnTaggedTemplate[1].template_, QString(QChar(0x0001)));

    // The Help buttons show each dialog's help.
    const HelpOpeners savedHelp = helpOpeners();
    QList<std::int32_t> helped;
    helpOpeners().showLocalHelp = [&](const QString &, std::int32_t context) {
        helped.append(context);
    };
    // A visit to a page is recorded as -1, which no dialog has as its number, so help that took
    // the wrong way would show in the comparison.
    helpOpeners().visitUrl = [&](const QString &) { helped.append(-1); };
    SetLXHelpAccessMode(0);
    EXPECT_TRUE(
        whileShown<TFormColumnTagged>([](TFormColumnTagged &d) { d.ui.ButtonHelp->click(); },
                                      [&] { f->AdvGlowButtonColumnTagClick(); }));
    EXPECT_TRUE(whileShown<TFormSimplifyXML>([](TFormSimplifyXML &d) { d.ui.ButtonHelp->click(); },
                                             [&] { f->AdvGlowButtonSimplifyXMLClick(); }));
    EXPECT_TRUE(whileShown<TFormMWUHandling>([](TFormMWUHandling &d) { d.ui.ButtonHelp->click(); },
                                             [&] { f->AdvGlowButtonMWUSpecsClick(); }));
    helpOpeners() = savedHelp;
    // Each dialog gives its own number, in the order in which the three were opened. Help does not
    // close a dialog; whileShown cancels it afterwards.
    EXPECT_EQ(helped, (QList<std::int32_t>{4853, 4857, 6300}));

    // XML: OK chooses it and hands over the dialog's result; a cancel clears both.
    EXPECT_TRUE(whileShown<TFormSimplifyXML>(
        [](TFormSimplifyXML &d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Simplify XML"));
            EXPECT_EQ(d.HelpContext(), 4857);
            d.ui.ButtonOK->click();
        },
        [&] { f->AdvGlowButtonSimplifyXMLClick(); }));
    EXPECT_TRUE(f->ui.AdvOfficeRadioButtonXMLSimplification->isChecked());
    EXPECT_FALSE(f->ui.RadioFromColumnedText->isChecked());
    // The converter has these values as soon as the dialog closes, before any run, unlike the
    // column entries, which are checked after one.
    EXPECT_EQ(tc.XML_Simplication.XML_start, QStringLiteral("<WRD"));
    EXPECT_EQ(tc.XML_Simplication.Removals.size(), 3);
    checkRun();
    EXPECT_TRUE(tc.conversion_actions.contains(TC_XML_simplify));
    // The only box is the summary, so the run was not refused for want of removals.
    EXPECT_EQ(dialogs->boxes.size(), 1);
    EXPECT_TRUE(whileShown<TFormSimplifyXML>([](TFormSimplifyXML &) {},
                                             [&] { f->AdvGlowButtonSimplifyXMLClick(); }));
    EXPECT_FALSE(f->ui.AdvOfficeRadioButtonXMLSimplification->isChecked());
    // A cancel empties what the earlier OK had handed over, so a run could not go on using it with
    // the option off.
    EXPECT_TRUE(tc.XML_Simplication.Removals.isEmpty());
}

// The multi-word dialog: its list is loaded when it closes with OK, its tag becomes the
// suite's cluster tag, its values are there again in the next session.
TEST_F(RecasterFormTest, MultiWordDialogLoadsItsListAndKeepsItsValues)
{
    // Not written yet: the first opening of the dialog has to find the list missing.
    const QString units = work.path() + QStringLiteral("/units.txt");
    {
        auto f = makeForm();
        TTextConverter &tc = *f->TextConverter;
        // A missing list: named in a message, nothing loaded, so the run is refused.
        EXPECT_TRUE(whileShown<TFormMWUHandling>(
            [&](TFormMWUHandling &d) {
                EXPECT_EQ(d.windowTitle(), QStringLiteral("Multi-word units"));
                EXPECT_EQ(d.HelpContext(), 6300);
                EXPECT_TRUE(d.ui.CheckBoxCaseSensitive->isChecked());
                EXPECT_EQ(d.ui.ElEditTag->text(), GetVocablerClusterTag());
                EXPECT_EQ(d.ui.ElFileNameEditMWU->SelectedDialogFilter(),
                          QStringLiteral("Text files (*.txt)"));
                d.ui.ElFileNameEditMWU->setText(units);
                d.ui.ButtonOK->click();
            },
            [&] { f->AdvGlowButtonMWUSpecsClick(); }));
        // The option counts as chosen although its list could not be read; what tells the two
        // states apart is the loaded flag.
        EXPECT_TRUE(f->ui.AdvOfficeRadioButtonMWUs->isChecked());
        EXPECT_FALSE(tc.MWU_Specs.loaded);
        ASSERT_EQ(dialogs->boxes.size(), 1);
        EXPECT_TRUE(dialogs->boxes[0].text.endsWith(units));

        // Has an empty line and a unit with blanks around it, so the list must come out with two
        // trimmed entries.
        writeBytes(units, "of course\r\n\r\n  in spite of \r\n");
        dialogs->boxes.clear();
        EXPECT_TRUE(whileShown<TFormMWUHandling>(
            [&](TFormMWUHandling &d) {
                // Opens the list in the editor while the dialog stays open, which accounts for the
                // one entry in opened.
                d.AdvGlowButtonEditClick();
                // Typing a character ticks its box and names it in the caption; typing a
                // tag ticks "insert mark-up".
                d.ui.ElEditUnderscoreChar->clear();
                // Typed key by key, because the ticking of the box and its new caption follow from
                // the user's change of the text.
                QTest::keyClicks(d.ui.ElEditUnderscoreChar, QStringLiteral("+"));
                EXPECT_TRUE(d.ui.CheckBoxInsertChar->isChecked());
                EXPECT_EQ(d.ui.CheckBoxInsertChar->text(),
                          lx::FormatRes(u"_LXInsertX", {QStringLiteral("+")}));
                EXPECT_FALSE(d.ui.CheckBoxAddTags->isChecked());
                d.ui.ElEditTag->clear();
                // Typed without brackets: unit is turned into an opening and a closing tag when OK
                // is pressed, and the opening one becomes the tag of the whole suite.
                QTest::keyClicks(d.ui.ElEditTag, QStringLiteral("unit"));
                EXPECT_TRUE(d.ui.CheckBoxAddTags->isChecked());
                d.ui.CheckBoxCaseSensitive->setChecked(false);
                d.ui.ButtonOK->click();
            },
            [&] { f->AdvGlowButtonMWUSpecsClick(); }));
        EXPECT_TRUE(dialogs->boxes.isEmpty());
        ASSERT_EQ(opened.size(), 1);
        EXPECT_TRUE(opened[0].endsWith(units));
        EXPECT_TRUE(tc.MWU_Specs.loaded);
        EXPECT_EQ(tc.MWU_List,
                  QStringList({QStringLiteral("of course"), QStringLiteral("in spite of")}));
        EXPECT_EQ(tc.MWU_Specs.underscore_character, u'+');
        EXPECT_FALSE(tc.MWU_Specs.case_sensitive);
        EXPECT_EQ(tc.MWU_Specs.tag_on, QStringLiteral("<unit>"));
        EXPECT_EQ(tc.MWU_Specs.tag_off, QStringLiteral("</unit>"));
        EXPECT_EQ(GetVocablerClusterTag(), QStringLiteral("<unit>"));

        writeBytes(source + QStringLiteral("/a.txt"), "of course");
        setUpOneChange(*f, QString(), QString());
        // Setting up the folders has chosen the one-change option, so the multi-word option is
        // chosen again; its list is still loaded.
        f->ui.AdvOfficeRadioButtonMWUs->setChecked(true);
        dialogs->answers = {lx::mrCancel};
        f->ButtonGoClick();
        // Two actions from one dialog: joining the words comes from the character and searching
        // for the units from the tag.
        EXPECT_TRUE(tc.conversion_actions.contains(TC_MWU_Underscoring));
        EXPECT_TRUE(tc.conversion_actions.contains(TC_MWU_search));
        EXPECT_TRUE(lastBoxText().contains(QStringLiteral("Multi-word search: <unit>,</unit>")));

        // Tagging without a tag is refused with its message; the run then joins units only.
        dialogs->boxes.clear();
        EXPECT_TRUE(whileShown<TFormMWUHandling>(
            [](TFormMWUHandling &d) {
                // Adding tags is still ticked from the last time, so an empty tag contradicts it.
                // The message appears, but the choice of joining stands.
                d.ui.ElEditTag->clear();
                d.ui.ButtonOK->click();
            },
            [&] { f->AdvGlowButtonMWUSpecsClick(); }));
        EXPECT_EQ(lastBoxText(),
                  lx::Res(u"_LXFormNotFilledInRight") + u' ' + lx::Res(u"_LXMultiWordTagNeeded"));
        f->PageControlMainChange();
        f->ui.PageControlConversion->setCurrentWidget(f->ui.TabSheetWithinFiles);
        dialogs->answers = {lx::mrCancel};
        f->ButtonGoClick();
        EXPECT_TRUE(tc.conversion_actions.contains(TC_MWU_Underscoring));
        // The tag is gone, so only the search is left out of the actions; the joining must not be
        // lost with it.
        EXPECT_FALSE(tc.conversion_actions.contains(TC_MWU_search));
        f->shutdown();
    }
    auto f = makeForm();
    EXPECT_TRUE(whileShown<TFormMWUHandling>(
        [&](TFormMWUHandling &d) {
            EXPECT_EQ(d.ui.ElFileNameEditMWU->text(), units);
            EXPECT_EQ(d.ui.ElEditUnderscoreChar->text(), QStringLiteral("+"));
            EXPECT_FALSE(d.ui.CheckBoxCaseSensitive->isChecked());
            EXPECT_TRUE(d.ui.CheckBoxAddTags->isChecked());
            // Compared with the suite's tag and not with a fixed text, since the field follows
            // that shared value.
            EXPECT_EQ(d.ui.ElEditTag->text(), GetVocablerClusterTag());
            EXPECT_FALSE(d.ui.CheckBoxRemoving->isChecked());
        },
        [&] { f->AdvGlowButtonMWUSpecsClick(); }));
}

} // namespace
