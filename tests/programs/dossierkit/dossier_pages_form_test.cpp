#include "framework/multi_tool_base.h"
#include "framework/tool_startup.h"
#include "framework/ui/tool_data_module.h"
#include "platform/dialogs/file_editing.h"
#include "platform/dialogs/status_panels.h"
#include "platform/files/file_dates.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/system/globals.h"
#include "platform/system/native_names.h"
#include "platform/system/units.h"
#include "platform/widgets/choosers.h"
#include "platform/widgets/office_status_bar.h"
#include "programs/dossierkit/compare_count_delete.h"
#include "programs/dossierkit/file_utilitiesU.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/suite_home.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>

using lx::TFileOrFolderEdit;

namespace {

// A running dossierkit without a controller, with recorded message boxes and editor openings
// and a private suite home; files are made under it.
class DossierPagesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        lx::ResetUnitsForTests();
        lx::InitialiseFrameworkUnits(lxtool::dossierkit);
        m_dataModule = std::make_unique<TDataModuleLantrovex>();
        m_savedOpen = lx::openHooks();
        lx::openHooks().startDetached = [this](const QString &, const QStringList &args) {
            opened.append(args.value(args.size() - 1));
            return true;
        };
        lx::openHooks().openUrl = [this](const QString &url) {
            opened.append(QUrl(url).toLocalFile());
            return true;
        };
        global_panic_state = 0;
        form = std::make_unique<TFormFileUtilities>();
        form->create();
        form->show();
        QCoreApplication::processEvents();
    }

    void TearDown() override
    {
        form.reset();
        m_dataModule.reset();
        lx::openHooks() = m_savedOpen;
        lx::FinaliseUnits();
        lx::ResetUnitsForTests();
        lx::ResetClosingFlagForTests();
        Global_YieldProcessProc = nullptr;
        global_panic_state = 0;
    }

    QString write(const QString &relative, const QByteArray &bytes = "x")
    {
        const QString name = home.file(relative);
        QDir().mkpath(QFileInfo(name).absolutePath());
        QFile f(name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return name;
    }
    QString status() const { return form->ui.AdvOfficeStatusBar1->panelText(lx::spLongMessage); }
    QStringList boxTexts()
    {
        QStringList texts;
        for (const lx::BoxRequest &b : dialogs->boxes)
            texts.append(b.text);
        return texts;
    }
    static QStringList utf16Lines(const QString &name)
    {
        QFile f(name);
        if (!f.open(QIODevice::ReadOnly))
            return {QStringLiteral("<unreadable>")};
        const QByteArray bytes = f.readAll();
        if (!bytes.startsWith("\xFF\xFE"))
            return {QStringLiteral("<no BOM>")};
        QString text = QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData() + 2),
                                          (bytes.size() - 2) / 2);
        QStringList lines = text.split(QStringLiteral("\r\n"));
        if (lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }

    lxtest::SuiteHome home;
    lxtest::ScopedRecordingDialogs dialogs;
    QStringList opened;
    std::unique_ptr<TFormFileUtilities> form;

private:
    std::unique_ptr<TDataModuleLantrovex> m_dataModule;
    lx::OpenHooks m_savedOpen;
};

// ---- Dates ----

TEST_F(DossierPagesTest, DatesListByMaskSetsTheDatesFrom1970On)
{
    const QString folder = home.file(QStringLiteral("dated"));
    const QString d2019 = write(QStringLiteral("dated/20190517.txt"));
    const QString d1960 = write(QStringLiteral("dated/19600101.txt"));
    const QString notes = write(QStringLiteral("dated/sub/notes.txt"));
    const QDateTime before(QDate(2022, 3, 3), QTime(8, 0));
    for (const QString &f : {d2019, d1960, notes})
        ASSERT_TRUE(lx::SetFileLastWriteTime(f, before));
    const QString results = home.file(QStringLiteral("dates.txt"));
    form->ui.ElFolderNameEditTimeDate->setText(folder);
    form->ui.AdvFileNameEditDatesResults->setText(results);
    form->ui.AdvEditDatesMask->setText(QStringLiteral("YYYYMMDD"));
    form->ui.AdvGlowButtonMakeDatesTimesList->click();

    EXPECT_TRUE(dialogs->boxes.isEmpty()) << boxTexts().join(u'|').toStdString();
    EXPECT_EQ(utf16Lines(results), (QStringList{d1960 + QStringLiteral("\t1960-01-01"),
                                                d2019 + QStringLiteral("\t2019-05-17"),
                                                notes + QStringLiteral("\tdate unknown")}));
    EXPECT_EQ(opened, QStringList{results});
    EXPECT_EQ(QFileInfo(d2019).lastModified().date(), QDate(2019, 5, 17));
    EXPECT_EQ(QFileInfo(d1960).lastModified(), before);
    EXPECT_EQ(QFileInfo(notes).lastModified(), before);
}

TEST_F(DossierPagesTest, DatesCountPerHourInUtcWithGaps)
{
    const QString folder = home.file(QStringLiteral("counted"));
    const QList<QDateTime> times{QDateTime(QDate(2020, 1, 1), QTime(10, 5), Qt::UTC),
                                 QDateTime(QDate(2020, 1, 1), QTime(10, 55), Qt::UTC),
                                 QDateTime(QDate(2020, 1, 10), QTime(9, 0), Qt::UTC)};
    for (int i = 0; i < times.size(); ++i)
        ASSERT_TRUE(
            lx::SetFileLastWriteTime(write(QStringLiteral("counted/f%1.txt").arg(i)), times[i]));
    const QString results = home.file(QStringLiteral("dates.txt"));
    form->ui.ElFolderNameEditTimeDate->setText(folder);
    form->ui.AdvFileNameEditDatesResults->setText(results);
    form->ui.AdvGlowButtonShowDatesTimes->click();

    EXPECT_TRUE(dialogs->boxes.isEmpty());
    EXPECT_EQ(utf16Lines(results),
              (QStringList{QStringLiteral("GAPS"),
                           QStringLiteral("9 days between 2020 01 01 10:00 and 2020 01 10 09:00"),
                           QString(), QStringLiteral("2020 01 01 10:00\t(2)"),
                           QStringLiteral("2020 01 10 09:00\t(1)")}));
}

TEST_F(DossierPagesTest, DatesWithAMissingFolderOrNoFilesSaySoAndWriteNothing)
{
    const QString results = home.file(QStringLiteral("dates.txt"));
    form->ui.ElFolderNameEditTimeDate->setText(home.file(QStringLiteral("missing")));
    form->ui.AdvFileNameEditDatesResults->setText(results);
    form->ui.AdvGlowButtonShowDatesTimes->click();
    ASSERT_EQ(dialogs->boxes.size(), 1);
    EXPECT_TRUE(dialogs->boxes[0].text.contains(QStringLiteral("Select a folder.")));

    QDir().mkpath(home.file(QStringLiteral("empty")));
    form->ui.ElFolderNameEditTimeDate->setText(home.file(QStringLiteral("empty")));
    form->ui.AdvGlowButtonMakeDatesTimesList->click();
    ASSERT_EQ(dialogs->boxes.size(), 2);
    EXPECT_EQ(dialogs->boxes[1].text, QStringLiteral("No files selected"));
    EXPECT_FALSE(QFileInfo::exists(results));
    EXPECT_TRUE(opened.isEmpty());
}

// ---- Compare ----

class ComparePageTest : public DossierPagesTest
{
protected:
    void compare(const QString &a, const QString &b)
    {
        form->ui.PageControl1->setCurrentWidget(form->ui.TabSheetCompare);
        form->ui.ElFileNameEditCompare1->setText(a);
        form->ui.ElFileNameEditCompare2->setText(b);
        form->ui.ButtonCompare->click();
    }
    QString checks() const
    {
        QString s;
        for (int i = 0; i < 4; ++i)
            s += form->ui.ElCheckGroupCompareResults->Checked(i) ? u'x' : u'.';
        return s;
    }
    bool deleteEnabled() const
    {
        return form->ui.ButtonDeleteFile1->isEnabled() || form->ui.ButtonDeleteFile2->isEnabled();
    }
    // Two files with equal bytes, permission bits and times.
    std::pair<QString, QString> duplicates()
    {
        const QString a = write(QStringLiteral("a.txt"), "same text\r\n");
        const QString b = write(QStringLiteral("b.txt"), "same text\r\n");
        const QDateTime when(QDate(2021, 2, 3), QTime(4, 5, 6));
        EXPECT_TRUE(lx::SetFileLastWriteTime(a, when));
        EXPECT_TRUE(lx::SetFileLastWriteTime(b, when));
        return {a, b};
    }
};

TEST_F(ComparePageTest, DuplicatesEnableBothDeletesUntilThePageChanges)
{
    const auto [a, b] = duplicates();
    compare(a, b);
    EXPECT_EQ(checks(), QStringLiteral("xxxx"));
    EXPECT_EQ(status(), QStringLiteral("Perfect duplicates"));
    EXPECT_EQ(form->ui.LabelMatchPercent->text(), QStringLiteral("The first 100.0% matches"));
    EXPECT_TRUE(form->ui.ButtonDeleteFile1->isEnabled());
    EXPECT_TRUE(form->ui.ButtonDeleteFile2->isEnabled());
    form->ui.PageControl1->setCurrentWidget(form->ui.TabSheetDates);
    EXPECT_FALSE(deleteEnabled());
}

TEST_F(ComparePageTest, DifferentBytesOfEqualSizeDiffer)
{
    const QString a = write(QStringLiteral("a.txt"), "abcd");
    const QString b = write(QStringLiteral("b.txt"), "abXd");
    compare(a, b);
    EXPECT_EQ(checks().left(2), QStringLiteral("x."));
    EXPECT_EQ(status(), QStringLiteral("a.txt and b.txt differ"));
    EXPECT_EQ(form->ui.LabelMatchPercent->text(), QStringLiteral("The first 50.0% matches"));
    EXPECT_FALSE(deleteEnabled());

    const QString lf = write(QStringLiteral("lf.txt"), "line\nline\n");
    const QString crlf = write(QStringLiteral("crlf.txt"), "line\r\nline\r\n");
    compare(crlf, lf);
    EXPECT_EQ(form->ui.LabelMatchPercent->text(),
              QStringLiteral("The first 100.0% matches\rLine ends were ignored."));
    EXPECT_FALSE(deleteEnabled());

    // A missing file only clears the results.
    compare(a, home.file(QStringLiteral("missing")));
    EXPECT_EQ(checks(), QStringLiteral("...."));
    EXPECT_TRUE(form->ui.LabelMatchPercent->text().isEmpty());
    EXPECT_TRUE(dialogs->boxes.isEmpty());
}

// A file compared with itself, under its own name or a link, is not a pair of duplicates.
TEST_F(ComparePageTest, OneFileUnderTwoNamesOffersNoDelete)
{
    const QString a = write(QStringLiteral("a.txt"), "only copy");
    const QString link = home.file(QStringLiteral("link.txt"));
    std::filesystem::create_symlink(a.toStdString(), link.toStdString());
    for (const QString &other : {a, link}) {
        compare(a, other);
        EXPECT_EQ(status(), QStringLiteral("File 1 and File 2 are the same file."));
        EXPECT_FALSE(deleteEnabled());
    }
    EXPECT_TRUE(QFileInfo::exists(a));
}

TEST_F(ComparePageTest, DeletingOneCopyDisablesBothButtons)
{
    const auto [a, b] = duplicates();
    compare(a, b);
    dialogs->answers.push_back(lx::mrYes);
    form->ui.ButtonDeleteFile2->click();
    EXPECT_TRUE(QFileInfo::exists(a));
    EXPECT_FALSE(QFileInfo::exists(b));
    EXPECT_FALSE(deleteEnabled());

    // Declining deletes nothing.
    const auto [c, d] = duplicates();
    compare(c, d);
    form->ui.ButtonDeleteFile1->click();
    EXPECT_TRUE(QFileInfo::exists(c));
    EXPECT_TRUE(QFileInfo::exists(d));
}

// The other file changed after the comparison: deleting would lose the only copy of the text.
TEST_F(ComparePageTest, DeleteRechecksTheOtherFileFirst)
{
    const auto [a, b] = duplicates();
    compare(a, b);
    write(QStringLiteral("b.txt"), "changed!!!!");
    dialogs->answers.push_back(lx::mrYes);
    form->ui.ButtonDeleteFile1->click();
    EXPECT_TRUE(QFileInfo::exists(a));
    EXPECT_TRUE(QFileInfo::exists(b));
    EXPECT_EQ(dialogs->boxes.size(), 2);
    EXPECT_FALSE(deleteEnabled());

    compare(a, b);
    QFile::remove(b);
    dialogs->answers.push_back(lx::mrYes);
    form->ui.ButtonDeleteFile1->click();
    EXPECT_TRUE(QFileInfo::exists(a));
}

TEST_F(ComparePageTest, ChoosingFile1StartsFile2sDialogInItsFolder)
{
    const QString a = write(QStringLiteral("deep/a.txt"));
    form->ui.ElFileNameEditCompare1->setText(a);
    Q_EMIT form->ui.ElFileNameEditCompare1->chosen(a);
    EXPECT_EQ(form->ui.ElFileNameEditCompare2->initialDir(), home.file(QStringLiteral("deep")));
}

// ---- Count and Delete ----

TEST_F(DossierPagesTest, CountAndDeleteSeeTheSameFiles)
{
    for (const char *n : {"r/a.txt", "r/b.xml", "r/c.doc", "r/.hidden.txt", "r/s/d.txt"})
        write(QString::fromLatin1(n));
    form->ui.ElFolderNameEditRootDelete->setText(home.file(QStringLiteral("r")));
    form->ui.AdvEditDeleteFileSpecs->setText(QStringLiteral("*.txt;*.xml"));
    form->ui.AdvGlowButtonCount->click();
    form->ui.AdvOfficeCheckBoxDeleteSubFolders->setChecked(true);
    form->ui.AdvGlowButtonCount->click();
    ASSERT_EQ(boxTexts(), (QStringList{QStringLiteral("2 files to process"),
                                       QStringLiteral("3 files to process")}));

    // Declined: nothing goes.
    form->ui.AdvGlowButtonDeleteNow->click();
    ASSERT_EQ(dialogs->boxes.size(), 3);
    EXPECT_EQ(dialogs->boxes[2].helpContext, 5890);
    EXPECT_TRUE(dialogs->boxes[2].text.contains(QStringLiteral("*.txt;*.xml text files")));
    EXPECT_TRUE(QFileInfo::exists(home.file(QStringLiteral("r/a.txt"))));

    form->ui.AdvOfficeCheckBoxDeleteRemoveSubFolders->setChecked(true);
    dialogs->answers.push_back(lx::mrYes);
    form->ui.AdvGlowButtonDeleteNow->click();
    ASSERT_EQ(dialogs->boxes.size(), 5);
    EXPECT_EQ(dialogs->boxes[4].text, QStringLiteral("3 deleted"));
    EXPECT_FALSE(QFileInfo::exists(home.file(QStringLiteral("r/s"))));
    EXPECT_TRUE(QFileInfo::exists(home.file(QStringLiteral("r/c.doc"))));
    EXPECT_TRUE(QFileInfo::exists(home.file(QStringLiteral("r/.hidden.txt"))));
    EXPECT_TRUE(QFileInfo::exists(home.file(QStringLiteral("r"))));
}

// ---- The status after a stopped run ----

TEST_F(DossierPagesTest, StoppedRunShowsTheFilesDoneAndTheNextRunStartsClear)
{
    const QString folder = home.file(QStringLiteral("texts"));
    for (const char *n : {"a.txt", "b.txt", "c.txt", "d.txt"})
        write(QStringLiteral("texts/") + QString::fromLatin1(n), "<a>");
    form->ui.ElFolderNameEditTags->setText(folder);
    form->ui.AdvEditTagMismatchOn->setText(QStringLiteral("<"));
    form->ui.AdvEditTagMismatchOff->setText(QStringLiteral(">"));
    form->ui.AdvFileNameEditTagResults->setText(home.file(QStringLiteral("tags.txt")));
    Global_YieldProcessProc = [&] {
        if (form->FileAndDirIteratorTags.FilesDone() == 2)
            global_panic_state = 1;
    };
    form->ui.AdvGlowButtonTagMismatches->click();
    EXPECT_EQ(status(), QStringLiteral("Done: 2"));

    QString statusAtStart = QStringLiteral("<no yield>");
    Global_YieldProcessProc = [&] {
        if (statusAtStart == QStringLiteral("<no yield>"))
            statusAtStart = status();
    };
    form->ui.AdvGlowButtonTagMismatches->click();
    EXPECT_TRUE(statusAtStart.isEmpty()) << statusAtStart.toStdString();
    EXPECT_EQ(status(), QStringLiteral("Done: 4"));
}

// ---- Joiner ----

class JoinerPageTest : public DossierPagesTest
{
protected:
    void fill(const QString &source, const QString &destination, const QString &marker)
    {
        form->ui.ElFolderNameEditJoinerSource->setText(source);
        form->ui.ElFolderNameEditJoinerDestination->setText(destination);
        form->ui.AdvEditJoinerMarker->setText(marker);
    }
};

TEST_F(JoinerPageTest, ChecksInTheirOrderWithHelp)
{
    const QString texts = home.file(QStringLiteral("texts"));
    const QString upper = home.file(QStringLiteral("Texts"));
    QDir().mkpath(texts);
    QDir().mkpath(upper);
    fill(texts, home.file(QStringLiteral("missing")), QStringLiteral("#"));
    form->ui.ButtonJoin->click();
    fill(home.file(QStringLiteral("missing")), texts, QStringLiteral("#"));
    form->ui.ButtonJoin->click();
    fill(texts, upper, QString());
    form->ui.ButtonJoin->click();
    fill(texts, texts + QStringLiteral("/."), QStringLiteral("#"));
    form->ui.ButtonJoin->click();
    // Names that differ only in case are two folders: the run goes ahead.
    fill(texts, upper, QStringLiteral("#"));
    form->ui.ButtonJoin->click();
    EXPECT_EQ(boxTexts(), (QStringList{QStringLiteral("Choose a destination folder."),
                                       QStringLiteral("Choose a folder of source texts."),
                                       QStringLiteral("Choose an end-of-text separator."),
                                       QStringLiteral("Source and destination must differ."),
                                       QStringLiteral("No files to process.")}));
    for (const lx::BoxRequest &b : dialogs->boxes) {
        EXPECT_EQ(b.helpContext, 4670);
        EXPECT_EQ(b.icon, lx::BoxIcon::Error);
    }
}

TEST_F(JoinerPageTest, JoinsAndReportsTheCount)
{
    write(QStringLiteral("src/a.txt"), "a");
    write(QStringLiteral("src/b.txt"), "b");
    QDir().mkpath(home.file(QStringLiteral("out")));
    fill(home.file(QStringLiteral("src")), home.file(QStringLiteral("out")),
         QStringLiteral(" <TEXT #> "));
    form->ui.ButtonJoin->click();
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("2 files joined")});
    EXPECT_EQ(form->ui.ProgressBarJoiner->value(), 100);
    QFile out(home.file(QStringLiteral("out/0.txt")));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(out.readAll(), QByteArray("<TEXT 1>\r\na\r\n<TEXT 2>\r\nb\r\n"));
}

// Texts whose characters the outputs' code page cannot hold are named in the report.
TEST_F(JoinerPageTest, TextsNotJoinedAreNamed)
{
    write(QStringLiteral("src/a.txt"), "a");
    const QString day = write(QStringLiteral("src/day.txt"), "\xE6\x97\xA5"); // U+65E5
    QDir().mkpath(home.file(QStringLiteral("out")));
    fill(home.file(QStringLiteral("src")), home.file(QStringLiteral("out")), QStringLiteral("#"));
    form->ui.ButtonJoin->click();
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("1 files joined\n1 not joined: the outputs' "
                                                     "code page (%1) cannot hold their "
                                                     "characters:\n%2")
                                          .arg(GetSystemAnsiCodePage())
                                          .arg(day)});
}

// A report names at most 20 files, then how many more; a name that is not UTF-8 on disk is
// shown with U+FFFD for its bad bytes.
TEST(NamedFileLines, AtMostTwentyThenHowManyMore)
{
    EXPECT_EQ(dossierkit::NamedFileLines({}), QString());
    EXPECT_EQ(dossierkit::NamedFileLines({lx::files::NameFromNative("/t/caf\xE9")}),
              QStringLiteral("\n/t/caf\uFFFD"));
    QStringList names;
    for (int i = 1; i <= 22; ++i)
        names.append(QStringLiteral("/t/%1").arg(i));
    const QStringList lines = dossierkit::NamedFileLines(names).split(u'\n');
    ASSERT_EQ(lines.size(), 22);
    EXPECT_EQ(lines[20], QStringLiteral("/t/20"));
    EXPECT_EQ(lines[21], QStringLiteral("… and 2 more"));
}

TEST_F(JoinerPageTest, AFailedSaveNamesTheOutputAndTheSource)
{
    write(QStringLiteral("src/a.txt"), "a");
    QDir().mkpath(home.file(QStringLiteral("out/0.txt/inner")));
    fill(home.file(QStringLiteral("src")), home.file(QStringLiteral("out")), QStringLiteral("#"));
    form->ui.ButtonJoin->click();
    ASSERT_EQ(dialogs->boxes.size(), 2);
    EXPECT_TRUE(dialogs->boxes[0].text.contains(home.file(QStringLiteral("out/0.txt"))));
    EXPECT_TRUE(dialogs->boxes[0].text.contains(home.file(QStringLiteral("src/a.txt"))));
    EXPECT_EQ(dialogs->boxes[1].text, QStringLiteral("0 files joined"));
}

TEST_F(JoinerPageTest, OneFilePerFolderDisablesTheSizeLimit)
{
    form->ui.CheckBoxOneFilePerFolder->click();
    EXPECT_FALSE(form->ui.ElSpinEditJoinerMaxSize->isEnabled());
    form->ui.CheckBoxOneFilePerFolder->click();
    EXPECT_TRUE(form->ui.ElSpinEditJoinerMaxSize->isEnabled());
}

// ---- Splitter ----

class SplitterPageTest : public DossierPagesTest
{
protected:
    QStringList results() const
    {
        QStringList lines;
        for (int i = 0; i < form->ui.ListBoxSplitterResults->count(); ++i)
            lines.append(form->ui.ListBoxSplitterResults->item(i)->text());
        return lines;
    }
};

TEST_F(SplitterPageTest, SourceRadiosAndChooser)
{
    form->ui.AdvOfficeRadioSplitFiles->click();
    EXPECT_EQ(form->ui.ElFolderNameEditSplitterSource->kind(), TFileOrFolderEdit::Kind::OpenFile);
    EXPECT_FALSE(form->ui.FilterComboBoxSplitter->isEnabled());
    EXPECT_FALSE(form->ui.AdvOfficeCheckBoxSplitterSubFolders->isEnabled());
    const QString file = write(QStringLiteral("in/bible.txt"));
    Q_EMIT form->ui.ElFolderNameEditSplitterSource->chosen(file);
    EXPECT_EQ(form->ui.FilterComboBoxSplitter->CurrentMask(), QStringLiteral("bible.txt"));
    form->ui.AdvOfficeRadioSplitFolders->click();
    EXPECT_EQ(form->ui.ElFolderNameEditSplitterSource->kind(), TFileOrFolderEdit::Kind::Folder);
    EXPECT_TRUE(form->ui.FilterComboBoxSplitter->isEnabled());
    EXPECT_TRUE(form->ui.AdvOfficeCheckBoxSplitterSubFolders->isEnabled());
}

TEST_F(SplitterPageTest, EveryFailedCheckInOneBox)
{
    form->ui.ElFolderNameEditSplitterSource->setText(home.file(QStringLiteral("missing")));
    form->ui.AdvEditSplitterSeparator->setText(QStringLiteral("#END"));
    form->ui.ButtonSplitterOK->click();
    ASSERT_EQ(dialogs->boxes.size(), 1);
    EXPECT_EQ(dialogs->boxes[0].text,
              QStringLiteral("Choose a folder of source texts.\r\nChoose a destination folder.\r\n"
                             "The end-of-text separator must not start with #, *, ? or ^."));
    EXPECT_EQ(dialogs->boxes[0].helpContext, 2450);
}

TEST_F(SplitterPageTest, AFileSourceSplitsThatFileOnly)
{
    const QString text = QStringLiteral("a\nb\nEND\nc\nd\nEND\n");
    const QString one = write(QStringLiteral("in/one.txt"), text.toLatin1());
    write(QStringLiteral("in/two.txt"), text.toLatin1());
    form->ui.AdvOfficeRadioSplitFiles->click();
    form->ui.ElFolderNameEditSplitterSource->setText(one);
    form->ui.ElFolderNameEditSplitterDestination->setText(home.file(QStringLiteral("out")));
    form->ui.AdvEditSplitterSeparator->setText(QStringLiteral("END"));
    form->ui.ElSpinEditSplitterMin->setValue(5);
    // The destination does not exist: created on a yes.
    dialogs->answers.push_back(lx::mrYes);
    form->ui.ButtonSplitterOK->click();
    EXPECT_EQ(dialogs->boxes.size(), 1);
    EXPECT_EQ(results().value(0), QStringLiteral("END ****Not found in ") +
                                      home.file(QStringLiteral("in")) + QStringLiteral(" ****"));

    form->ui.ElSpinEditSplitterMin->setValue(5);
    form->ui.ElSpinEditSplitterMax->setValue(100);
    form->ui.AdvEditSplitterSeparator->setText(QStringLiteral("E?D"));
    write(QStringLiteral("in/one.txt"), "1\n2\n3\n4\nEND\n5\n6\n7\n8\nEXD\n");
    form->ui.ButtonSplitterOK->click();
    EXPECT_EQ(
        results(),
        (QStringList{QStringLiteral("Finished"),
                     QStringLiteral("FOLDER ") + home.file(QStringLiteral("out/onetxt")).toUpper(),
                     QStringLiteral("one.txt: 10 lines"), QStringLiteral("Chunk (1) lines 1 to 5"),
                     QStringLiteral("Chunk (2) lines 6 to 10")}));
    EXPECT_TRUE(QFileInfo::exists(home.file(QStringLiteral("out/onetxt/0002.txt"))));
    EXPECT_FALSE(QFileInfo::exists(home.file(QStringLiteral("out/twotxt"))));
    EXPECT_TRUE(form->ui.LabelSplitterFolder->text().startsWith(QStringLiteral("(1/1) ")));
}

// ---- Rename and Move ----

TEST_F(DossierPagesTest, FindFilesThenRenameByMask)
{
    for (const char *n : {"r/a.TXT", "r/b.txt", "r/c.doc"})
        write(QString::fromLatin1(n));
    form->ui.ButtonFindRenames->click();
    ASSERT_EQ(boxTexts(), QStringList{QStringLiteral("Choose a drive and folder.")});
    EXPECT_FALSE(form->ui.ButtonRename->isEnabled());

    form->ui.ElFolderNameEditRename->setText(home.file(QStringLiteral("r")));
    form->ui.ButtonFindRenames->click();
    EXPECT_TRUE(form->ui.ButtonRename->isEnabled());
    EXPECT_EQ(form->ui.MemoRename->toPlainText(), home.file(QStringLiteral("r/a.TXT")) + u'\n' +
                                                      home.file(QStringLiteral("r/b.txt")) +
                                                      QStringLiteral("\n2 files"));

    form->ui.LabeledEditRenameMask->setText(QStringLiteral("SUN###"));
    form->ui.ElSpinEditRename->setValue(1);
    dialogs->answers.push_back(lx::mrYes);
    form->ui.ButtonRename->click();
    EXPECT_EQ(dialogs->boxes.last().text, QStringLiteral("Use SUN### as the mask?"));
    EXPECT_EQ(dialogs->boxes.last().helpContext, 4190);
    EXPECT_EQ(form->ui.MemoRename->toPlainText(), QStringLiteral("Finished"));
    EXPECT_TRUE(QFileInfo::exists(home.file(QStringLiteral("r/SUN001.TXT"))));
    EXPECT_TRUE(QFileInfo::exists(home.file(QStringLiteral("r/SUN001.txt"))));
    EXPECT_TRUE(QFileInfo::exists(home.file(QStringLiteral("r/c.doc"))));

    // Nothing found: Rename is disabled again.
    form->ui.ElEditRenameFindMask->setText(QStringLiteral("*.none"));
    form->ui.ButtonFindRenames->click();
    EXPECT_FALSE(form->ui.ButtonRename->isEnabled());
}

TEST_F(DossierPagesTest, MoveNowAsksThenReportsTheCount)
{
    write(QStringLiteral("s/report2019.txt"));
    write(QStringLiteral("s/x.xml"));
    form->ui.AdvDirectoryEditMoveSubFolders->setText(home.file(QStringLiteral("s")));
    form->ui.MyOpenFolderDialogMoveFilesDestin->setText(home.file(QStringLiteral("d")));
    form->ui.AdvGlowButtonMoveToSubFolders->click();
    ASSERT_EQ(dialogs->boxes.size(), 1);
    EXPECT_EQ(dialogs->boxes[0].helpContext, 5500);
    EXPECT_FALSE(QFileInfo::exists(home.file(QStringLiteral("d"))));

    dialogs->answers.push_back(lx::mrYes);
    form->ui.AdvGlowButtonMoveToSubFolders->click();
    EXPECT_EQ(status(), QStringLiteral("FINISHED. Done: 2"));
    EXPECT_TRUE(QFileInfo::exists(home.file(QStringLiteral("d/repo/report2019.txt"))));
    EXPECT_TRUE(QFileInfo::exists(home.file(QStringLiteral("d/x/x.xml"))));
    EXPECT_TRUE(QFileInfo::exists(home.file(QStringLiteral("s/x.xml"))));

    form->ui.AdvOfficeRadioGroupMoveFilesAction->SetItemIndex(1);
    form->ui.AdvOfficeRadioGroupMoveFilesTemplateUse->SetItemIndex(1);
    form->ui.AdvEditMoveSubFoldersTemplate->setText(QStringLiteral("*.xml"));
    form->ui.MyOpenFolderDialogMoveFilesDestin->setText(home.file(QStringLiteral("m")));
    dialogs->answers.push_back(lx::mrYes);
    form->ui.AdvGlowButtonMoveToSubFolders->click();
    EXPECT_EQ(status(), QStringLiteral("FINISHED. Done: 1"));
    EXPECT_TRUE(QFileInfo::exists(home.file(QStringLiteral("m/x.xml"))));
    EXPECT_FALSE(QFileInfo::exists(home.file(QStringLiteral("s/x.xml"))));
}

// ---- Lemma file ----

TEST_F(DossierPagesTest, LemmaFileFromTaggedTexts)
{
    const QByteArray element = "<w c5=\"VVD\" hw=\"go\" pos=\"VERB\">went </w>";
    write(QStringLiteral("bnc/a.xml"), element + element);
    write(QStringLiteral("bnc/sub/b.xml"), element);
    const QString lemmaFile = home.file(QStringLiteral("lemmas.txt"));
    form->ui.ElFolderNameEditLemmaFile->setText(home.file(QStringLiteral("bnc")));
    form->ui.AdvFileNameEditLemmaFile->setText(lemmaFile);
    // The initial word context ">*" has no right half.
    form->ui.AdvGlowButtonBuildLemmaFile->click();
    EXPECT_EQ(status(), QStringLiteral("The form is not filled in correctly. \"word context\" "
                                       "needs a \"*\" with text on both sides of it, as in >*<."));
    EXPECT_FALSE(QFileInfo::exists(lemmaFile));

    form->ui.AdvEditLemmaWordContext->setText(QStringLiteral(">*<"));
    form->ui.AdvGlowButtonBuildLemmaFile->click();
    EXPECT_EQ(status(), QStringLiteral("1 entries found"));
    EXPECT_EQ(form->ui.LabelLemmaInfo->text(), QStringLiteral("Done: 2"));
    EXPECT_EQ(utf16Lines(lemmaFile), QStringList{QStringLiteral("GO -> <VVD>WENT")});
    EXPECT_EQ(form->LemmaWordContextR, QStringLiteral("<"));

    // Emptying the extra attribute makes the next run use none.
    form->ui.AdvEditLemmaExtraAttributeContext->clear();
    form->ui.AdvGlowButtonBuildLemmaFile->click();
    EXPECT_EQ(utf16Lines(lemmaFile), QStringList{QStringLiteral("GO -> WENT")});
    EXPECT_TRUE(dialogs->boxes.isEmpty());
}

// An input of the Lemma page that does not do is named in the status text with what it needs,
// the first one in the page's order; nothing is written.
TEST_F(DossierPagesTest, LemmaFileNamesTheInputThatDoesNotDo)
{
    write(QStringLiteral("bnc/a.xml"), "<w hw=\"go\">went</w>");
    const QString lemmaFile = home.file(QStringLiteral("lemmas.txt"));
    const struct
    {
        const char *name;
        void (*spoil)(TFormFileUtilities &);
        const char *says;
    } rows[] = {
        {"markup_without_star",
         [](TFormFileUtilities &f) {
             f.ui.AdvEditLemmaMarkupContext->setText(QStringLiteral("<w"));
         },
         "\"mark-up context\" needs a \"*\" with text on both sides of it, as in <w* </w>."},
        {"attribute_half_empty",
         [](TFormFileUtilities &f) {
             f.ui.AdvEditLemmaAttributeContext->setText(QStringLiteral("*\""));
         },
         "\"lemma attribute context\" needs a \"*\" with text on both sides of it, as in "
         "hw=\"*\"."},
        {"word_and_file_both_wrong_first_named",
         [](TFormFileUtilities &f) {
             f.ui.AdvEditLemmaWordContext->setText(QStringLiteral(">*"));
             f.ui.AdvFileNameEditLemmaFile->setText(QString());
         },
         "\"word context\" needs a \"*\" with text on both sides of it, as in >*<."},
        {"no_lemma_file",
         [](TFormFileUtilities &f) { f.ui.AdvFileNameEditLemmaFile->setText(QString()); },
         "\"Lemma filename\" needs the name of the file to write."},
        {"extra_attribute_without_star",
         [](TFormFileUtilities &f) {
             f.ui.AdvEditLemmaExtraAttributeContext->setText(QStringLiteral("c5="));
         },
         "\"optional extra attributes\" needs a \"*\" where the value stands, as in c5=\"*\", "
         "or nothing."},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        form->ui.ElFolderNameEditLemmaFile->setText(home.file(QStringLiteral("bnc")));
        form->ui.AdvFileNameEditLemmaFile->setText(lemmaFile);
        form->ui.AdvEditLemmaMarkupContext->setText(QStringLiteral("<w* </w>"));
        form->ui.AdvEditLemmaAttributeContext->setText(QStringLiteral("hw=\"*\""));
        form->ui.AdvEditLemmaExtraAttributeContext->clear();
        form->ui.AdvEditLemmaWordContext->setText(QStringLiteral(">*<"));
        row.spoil(*form);
        form->ui.AdvGlowButtonBuildLemmaFile->click();
        EXPECT_EQ(status(), QStringLiteral("The form is not filled in correctly. ") +
                                QString::fromUtf8(row.says));
        EXPECT_FALSE(QFileInfo::exists(lemmaFile));
    }
    EXPECT_TRUE(dialogs->boxes.isEmpty());
}

// ---- File Chunker ----

TEST_F(DossierPagesTest, ChunkerBoundaryProblemsAndRoundTrip)
{
    QDir().mkpath(home.file(QStringLiteral("chunks")));
    QDir().mkpath(home.file(QStringLiteral("restored")));
    const QString exact = write(QStringLiteral("exact.bin"), QByteArray(100000, 'x'));
    form->ui.ElSpinEditChunkSize->setValue(100);
    form->ui.ElFolderNameEditCopyChunks->setText(home.file(QStringLiteral("chunks")));
    form->ui.ElFileNameEditFileToChunk->setText(exact);
    form->ui.ButtonCopyBigFile->click();
    ASSERT_EQ(boxTexts(),
              QStringList{QStringLiteral("The file is not bigger than the chunk size.")});

    // An empty name and a missing folder: two lines in one message.
    form->ui.ElFileNameEditFileToChunk->setText(QString());
    form->ui.ElFolderNameEditCopyChunks->setText(home.file(QStringLiteral("missing")));
    form->ui.ButtonCopyBigFile->click();
    ASSERT_EQ(dialogs->boxes.size(), 2);
    EXPECT_EQ(dialogs->boxes[1].text, QStringLiteral("No file specified.\n& \"") +
                                          home.file(QStringLiteral("missing")) +
                                          QStringLiteral("\" is not a folder"));

    // One byte more is cut, and the restore side names the first chunk at once.
    QByteArray bytes(100001, 'y');
    bytes[50000] = 'z';
    const QString big = write(QStringLiteral("big.bin"), bytes);
    form->ui.ElFileNameEditFileToChunk->setText(big);
    form->ui.ElFolderNameEditCopyChunks->setText(home.file(QStringLiteral("chunks")));
    form->ui.CheckBoxCompressWhileChunking->setChecked(true);
    form->ui.ButtonCopyBigFile->click();
    EXPECT_EQ(dialogs->boxes.size(), 2);
    EXPECT_EQ(status(),
              QStringLiteral("2 chunks created in ") + home.file(QStringLiteral("chunks")));
    EXPECT_EQ(form->ui.ElFileNameEditRestoreFirstChunk->text(),
              home.file(QStringLiteral("chunks/big.bin.001")));

    form->ui.ElFolderNameEditRestoreChunks->setText(home.file(QStringLiteral("restored")));
    form->ui.CheckBoxDeleteChunks->setChecked(true);
    form->ui.ButtonRestoreBigFile->click();
    EXPECT_EQ(dialogs->boxes.size(), 2) << boxTexts().join(u'|').toStdString();
    EXPECT_EQ(status(), QStringLiteral("Chunks restored as ") +
                            home.file(QStringLiteral("restored/big.bin")));
    QFile restored(home.file(QStringLiteral("restored/big.bin")));
    ASSERT_TRUE(restored.open(QIODevice::ReadOnly));
    EXPECT_EQ(restored.readAll(), bytes);
    EXPECT_FALSE(QFileInfo::exists(home.file(QStringLiteral("chunks/big.bin.001"))));

    // Restoring again: the chunks are gone.
    form->ui.ButtonRestoreBigFile->click();
    ASSERT_EQ(dialogs->boxes.size(), 3);
    EXPECT_TRUE(dialogs->boxes[2].text.contains(QStringLiteral("not found")));
    // The failed run leaves no earlier success in the status.
    EXPECT_EQ(status(), QString());
}

} // namespace
