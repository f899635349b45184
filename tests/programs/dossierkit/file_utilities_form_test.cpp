#include "framework/multi_tool_base.h"
#include "framework/tool_startup.h"
#include "framework/ui/tool_data_module.h"
#include "platform/dialogs/file_editing.h"
#include "platform/dialogs/status_panels.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/system/globals.h"
#include "platform/system/units.h"
#include "platform/widgets/choosers.h"
#include "platform/widgets/office_status_bar.h"
#include "programs/dossierkit/file_utilitiesU.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/suite_home.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>
#include <memory>
#include <ostream>

using lx::TCheckGroup;
using lx::TFileOrFolderEdit;
using lx::TFilterComboBox;
using lx::TRadioGroup;

namespace {

// A running dossierkit without a controller: its units, its data module, recorded message
// boxes, help and editor openings, and a private suite home (settings and ini file).
class DossierFormTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        lx::ResetUnitsForTests();
        lx::InitialiseFrameworkUnits(lxtool::dossierkit);
        m_dataModule = std::make_unique<TDataModuleLantrovex>();
        m_savedHelp = helpOpeners();
        helpOpeners().showLocalHelp = [this](const QString &, std::int32_t context) {
            helpContexts.append(context);
        };
        SetLXHelpAccessMode(0);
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
    }

    void TearDown() override
    {
        m_dataModule.reset();
        helpOpeners() = m_savedHelp;
        lx::openHooks() = m_savedOpen;
        lx::FinaliseUnits();
        lx::ResetUnitsForTests();
        lx::ResetClosingFlagForTests();
        Global_YieldProcessProc = nullptr;
        global_panic_state = 0;
    }

    std::unique_ptr<TFormFileUtilities> makeForm(bool show = true)
    {
        auto form = std::make_unique<TFormFileUtilities>();
        form->create();
        if (show) {
            form->show();
            QCoreApplication::processEvents();
        }
        return form;
    }

    lxtest::SuiteHome home;
    lxtest::ScopedRecordingDialogs dialogs;
    QList<std::int32_t> helpContexts;
    QStringList opened;

private:
    std::unique_ptr<TDataModuleLantrovex> m_dataModule;
    HelpOpeners m_savedHelp;
    lx::OpenHooks m_savedOpen;
};

// A control's caption and state as one line, so a table row can state what the page shows.
QString describe(const QWidget *w)
{
    if (const auto *edit = qobject_cast<const TFileOrFolderEdit *>(w)) {
        static const char *kinds[] = {"folder", "open", "save", "file or folder"};
        return QString::fromLatin1(kinds[int(edit->kind())]) + u' ' + edit->filter() + u' ' +
               edit->defaultExt();
    }
    if (const auto *combo = qobject_cast<const TFilterComboBox *>(w)) {
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items.append(combo->itemText(i));
        return items.join(u'|') + QStringLiteral(" = ") + combo->currentText();
    }
    if (const auto *group = qobject_cast<const TRadioGroup *>(w)) {
        QStringList items;
        for (int i = 0; i < group->Count(); ++i)
            items.append(group->Item(i));
        return group->title() + QStringLiteral(": ") + items.join(u'|') + QStringLiteral(" = ") +
               QString::number(group->ItemIndex());
    }
    if (const auto *group = qobject_cast<const TCheckGroup *>(w)) {
        QStringList items;
        for (int i = 0; i < group->Count(); ++i)
            items.append(group->Box(i)->text() +
                         (group->Checked(i) ? QStringLiteral("[x]") : QStringLiteral("[ ]")));
        return items.join(u'|');
    }
    if (const auto *spin = qobject_cast<const QSpinBox *>(w))
        return QStringLiteral("%1 [%2..%3] step %4")
            .arg(spin->value())
            .arg(spin->minimum())
            .arg(spin->maximum())
            .arg(spin->singleStep());
    if (const auto *line = qobject_cast<const QLineEdit *>(w))
        return line->text();
    if (const auto *label = qobject_cast<const QLabel *>(w))
        return label->text();
    if (const auto *button = qobject_cast<const QAbstractButton *>(w)) {
        QString s = button->text();
        if (button->isCheckable())
            s += button->isChecked() ? QStringLiteral(" [x]") : QStringLiteral(" [ ]");
        if (!button->isEnabled())
            s += QStringLiteral(" (disabled)");
        return s;
    }
    return QStringLiteral("?");
}

struct ControlRow
{
    const char *name;
    const char *object;
    const char16_t *shows;
};

const ControlRow kControlRows[] = {
    {"compare_file_1", "LabelCompare1", u"File 1"},
    {"compare_file_box", "ElFileNameEditCompare1", u"open  "},
    {"compare_results", "ElCheckGroupCompareResults",
     u"same size[ ]|same contents[ ]|same file attributes[ ]|same time && date[ ]"},
    {"compare_delete_1", "ButtonDeleteFile1", u"Delete File 1 (disabled)"},
    {"compare_delete_2", "ButtonDeleteFile2", u"Delete File 2 (disabled)"},
    {"dates_results_label", "LabelDatesResults", u"Results file"},
    {"dates_mask", "AdvEditDatesMask", u"YYYY"},
    {"dates_sub_folders", "AdvOfficeCheckBoxDatesSubFolders", u"and sub-folders too [x]"},
    {"dates_century", "AdvOfficeRadioGroupCentury",
     u"Century if two characters: 19th|20th|21st = 2"},
    {"dates_list", "AdvGlowButtonMakeDatesTimesList", u"Make list using Mask"},
    {"dates_show", "AdvGlowButtonShowDatesTimes", u"Show file Dates && Times"},
    {"highlighter_load", "AdvGlowButtonHighlight", u"Load text && words"},
    {"highlighter_words", "LabelHighlightWords", u"list of highlight words"},
    {"lemma_types", "FilterComboBoxLemmaFile",
     u"All files (*.*)|Text files (*.txt)|Web files (*.xml;*.htm;*.html) = All files (*.*)"},
    {"lemma_markup", "AdvEditLemmaMarkupContext", u"<w* </w>"},
    {"lemma_attribute", "AdvEditLemmaAttributeContext", u"hw=\"*\""},
    {"lemma_extra", "AdvEditLemmaExtraAttributeContext", u"c5=\"*\""},
    {"lemma_word", "AdvEditLemmaWordContext", u">*"},
    {"lemma_file", "AdvFileNameEditLemmaFile",
     u"save Text files (*.txt)|*.txt|All files (*.*)|*.*| txt"},
    {"lemma_headword_freq", "ElSpinEditLemmaHeadwordFreq", u"2 [1..5000] step 1"},
    {"lemma_member_freq", "ElSpinEditLemmaMemberFreq", u"2 [1..5000] step 1"},
    {"tags_types", "FilterComboBoxTags",
     u"All files (*.*)|Text files (*.txt)|Web files (*.xml;*.htm;*.html)|"
     u"Excel files (*.xls;*.xlsx)|Word files (*.doc;*.docx) = All files (*.*)"},
    {"tags_start", "LabelTagMismatchOn", u"start"},
    {"tags_results", "AdvFileNameEditTagResults",
     u"save Text files (*.txt)|*.txt|All files (*.*)|*.*| txt"},
    {"tags_span", "ElSpinEditTagSpan", u"2 [1..5000] step 1"},
    {"tags_uppercase", "AdvOfficeCheckBoxUppercaseTags", u"check all uppercase tags [ ]"},
    {"tags_run", "AdvGlowButtonTagMismatches", u"Find mismatches"},
    {"move_template_label", "LabelMoveTemplate", u"Template (e.g. ??AAAA*)"},
    {"move_template", "AdvEditMoveSubFoldersTemplate", u"AAAA*"},
    {"move_action", "AdvOfficeRadioGroupMoveFilesAction", u"Action: copy|move = 0"},
    {"move_use", "AdvOfficeRadioGroupMoveFilesTemplateUse",
     u"Template use: as explained at left|Windows file-specifications = 0"},
    {"move_button_follows_action", "AdvGlowButtonMoveToSubFolders", u"Copy now"},
    {"count_specs", "AdvEditDeleteFileSpecs", u"*.*"},
    {"count_sub_folders", "AdvOfficeCheckBoxDeleteSubFolders", u"in sub-folders too [ ]"},
    {"count_remove", "AdvOfficeCheckBoxDeleteRemoveSubFolders", u"remove sub-folders if empty [ ]"},
    {"rename_specs", "ElEditRenameFindMask", u"*.TXT"},
    {"rename_mask_label", "LabelRenameMask", u"Mask for new name (e.g. SUN###)"},
    {"rename_start", "ElSpinEditRename", u"0 [0..999999999] step 1"},
    {"rename_old_dates", "AdvEditRenameDateFormatOLD", u"yyyy_mm_dd"},
    {"rename_new_dates", "AdvEditRenameDateFormatNEW", u"yyyy_mm_dd"},
    {"rename_button", "ButtonRename", u"Rename (disabled)"},
    {"splitter_folderfuls", "AdvOfficeRadioSplitFolders", u"folderful(s) [x]"},
    {"splitter_min", "ElSpinEditSplitterMin", u"5 [5..100000] step 1"},
    {"splitter_max", "ElSpinEditSplitterMax", u"30000 [1..10000000] step 1"},
    {"splitter_titles", "ElSpinEditSplitterTitleLines", u"0 [0..1000] step 1"},
    {"splitter_after", "AdvOfficeCheckBoxSplitAfter", u"split AFTER separator [x]"},
    {"splitter_bracket", "AdvOfficeCheckBoxBracketFirstLine", u"<bracket first line> [x]"},
    {"joiner_specs", "AdvEditJoinerFileSpecs", u"*.*"},
    {"joiner_destination", "LabelJoinerDestination", u"Destination folder: "},
    {"joiner_max", "ElSpinEditJoinerMaxSize", u"1000 [10..10000000] step 1"},
    {"joiner_structure", "CheckBoxSameStructure", u"recreate same sub-folders as source [x]"},
    {"joiner_one_file", "CheckBoxOneFilePerFolder", u"one text file for each folderful [ ]"},
    {"chunker_size", "ElSpinEditChunkSize", u"1000 [100..10000000] step 100"},
    {"chunker_compress", "CheckBoxCompressWhileChunking", u"compress while chunking [ ]"},
    {"chunker_delete", "CheckBoxDeleteChunks", u"delete chunks afterwards [ ]"},
    {"holes_specs", "LabelHolesFileSpecs", u"File specifications"},
    {"holes_delete_all", "AdvOfficeCheckBoxHolesDeleteAll", u"delete all found [x]"},
    {"holes_button_has_no_operation", "ButtonFindHoles", u"Find Holes (disabled)"},
};

class DossierControls : public DossierFormTest, public ::testing::WithParamInterface<ControlRow>
{
};

TEST_P(DossierControls, ShowsItsCaptionAndInitialValue)
{
    const ControlRow &row = GetParam();
    auto form = makeForm();
    const auto *w = form->findChild<QWidget *>(QString::fromLatin1(row.object));
    ASSERT_NE(w, nullptr) << row.object;
    EXPECT_EQ(describe(w).toStdString(), QString::fromUtf16(row.shows).toStdString());
}

INSTANTIATE_TEST_SUITE_P(Pages, DossierControls, ::testing::ValuesIn(kControlRows),
                         [](const ::testing::TestParamInfo<ControlRow> &row) {
                             return std::string(row.param.name);
                         });

TEST_F(DossierFormTest, TwelvePagesInOrderOpeningCentredOnDates)
{
    auto form = makeForm();
    const QStringList captions{QStringLiteral("Compare 2 Files"),
                               QStringLiteral("Dates"),
                               QStringLiteral("Highlighter"),
                               QStringLiteral("Lemma file"),
                               QStringLiteral("Tags"),
                               QStringLiteral("Move files"),
                               QStringLiteral("Count and/or Delete"),
                               QStringLiteral("Rename"),
                               QStringLiteral("Splitter"),
                               QStringLiteral("Joiner"),
                               QStringLiteral("File Chunker"),
                               QStringLiteral("Find Holes")};
    const QList<std::int32_t> help{4160, 5600, 6050, 5980, 5990, 5500,
                                   5890, 4190, 2450, 4670, 4180, 5630};
    QTabWidget *pages = form->ui.PageControl1;
    ASSERT_EQ(pages->count(), captions.size());
    for (int i = 0; i < pages->count(); ++i) {
        EXPECT_EQ(pages->tabText(i), captions[i]);
        EXPECT_EQ(pages->widget(i)->property("helpContext").toInt(), help[i]) << i;
    }
    EXPECT_EQ(form->property("helpContext").toInt(), 4150);
    EXPECT_EQ(pages->currentWidget(), form->ui.TabSheetDates);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("dossierkit"));
    EXPECT_TRUE(
        form->ui.AdvFileNameEditDatesResults->text().endsWith(QStringLiteral("/dates_listed.txt")));
    const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
    EXPECT_LE((form->geometry().center() - screenCentre).manhattanLength(), 4);
}

// Every page at the form's opening size: no two controls overlap and no caption is cut.
TEST_F(DossierFormTest, PagesLayOutWithoutOverlapsOrCutCaptions)
{
    auto form = makeForm();
    for (QWidget *page : form->Pages()) {
        form->ui.PageControl1->setCurrentWidget(page);
        QCoreApplication::processEvents();
        QList<QWidget *> controls;
        for (QWidget *w : page->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (w->isVisible())
                controls.append(w);
        for (int i = 0; i < controls.size(); ++i) {
            QWidget *a = controls[i];
            EXPECT_TRUE(page->rect().contains(a->geometry())) << a->objectName().toStdString();
            for (int j = i + 1; j < controls.size(); ++j)
                EXPECT_FALSE(a->geometry().intersects(controls[j]->geometry()))
                    << a->objectName().toStdString() << " overlaps "
                    << controls[j]->objectName().toStdString();
            const bool captioned = qobject_cast<QLabel *>(a) || qobject_cast<QAbstractButton *>(a);
            if (captioned) {
                EXPECT_GE(a->width(), a->minimumSizeHint().width())
                    << a->objectName().toStdString();
                EXPECT_GE(a->height(), a->minimumSizeHint().height())
                    << a->objectName().toStdString();
            }
        }
    }
}

TEST_F(DossierFormTest, PageChangeDisablesBothDeleteButtons)
{
    auto form = makeForm();
    form->ui.PageControl1->setCurrentWidget(form->ui.TabSheetCompare);
    form->ui.ButtonDeleteFile1->setEnabled(true);
    form->ui.ButtonDeleteFile2->setEnabled(true);
    form->ui.PageControl1->setCurrentWidget(form->ui.TabSheetRename);
    EXPECT_FALSE(form->ui.ButtonDeleteFile1->isEnabled());
    EXPECT_FALSE(form->ui.ButtonDeleteFile2->isEnabled());
}

TEST_F(DossierFormTest, HelpPanelOpensTheActivePagesTopic)
{
    auto form = makeForm();
    QWidget *help = form->ui.AdvOfficeStatusBar1->panelWidget(lx::spHelp);
    ASSERT_NE(help, nullptr);
    form->ui.PageControl1->setCurrentWidget(form->ui.TabSheetSplitter);
    QTest::mouseClick(help, Qt::LeftButton);
    form->ui.PageControl1->setCurrentWidget(form->ui.TabSheetFindHoles);
    QTest::mouseClick(help, Qt::LeftButton);
    EXPECT_EQ(helpContexts, (QList<std::int32_t>{2450, 5630}));
}

TEST_F(DossierFormTest, InputsWrittenAtCloseAreRestoredAtTheNextStart)
{
    QString ini;
    {
        auto form = makeForm();
        ini = form->TheIniName();
        form->ui.ElFolderNameEditTags->setText(home.path());
        form->ui.AdvEditTagMismatchOn->setText(QStringLiteral("<s>"));
        form->ui.ElSpinEditTagSpan->setValue(200);
        form->ui.AdvOfficeCheckBoxUppercaseTags->setChecked(true);
        form->ui.FilterComboBoxTags->setCurrentIndex(2);
        form->ui.AdvOfficeRadioGroupMoveFilesAction->SetItemIndex(1);
        form->ui.AdvOfficeRadioGroupCentury->SetItemIndex(0);
        form->ui.AdvOfficeRadioSplitFiles->setChecked(true);
        form->ui.AdvFileNameEditDatesResults->setText(home.file(QStringLiteral("d.txt")));
        form->ui.ElSpinEditChunkSize->setValue(2500);
        form->ui.AdvOfficeCheckBoxDatesSubFolders->setChecked(false);
        form->close();
    }
    ASSERT_TRUE(QFileInfo::exists(ini));
    EXPECT_EQ(QFileInfo(ini).fileName(), QStringLiteral("dossierkit.ini"));

    auto form = makeForm(false);
    EXPECT_EQ(form->ui.ElFolderNameEditTags->text(), home.path());
    EXPECT_EQ(form->ui.AdvEditTagMismatchOn->text(), QStringLiteral("<s>"));
    EXPECT_EQ(form->ui.ElSpinEditTagSpan->value(), 200);
    EXPECT_TRUE(form->ui.AdvOfficeCheckBoxUppercaseTags->isChecked());
    EXPECT_EQ(form->ui.FilterComboBoxTags->CurrentMask(), QStringLiteral("*.xml;*.htm;*.html"));
    EXPECT_EQ(form->ui.AdvOfficeRadioGroupMoveFilesAction->ItemIndex(), 1);
    EXPECT_EQ(form->ui.AdvOfficeRadioGroupCentury->ItemIndex(), 0);
    EXPECT_TRUE(form->ui.AdvOfficeRadioSplitFiles->isChecked());
    EXPECT_FALSE(form->ui.AdvOfficeRadioSplitFolders->isChecked());
    EXPECT_EQ(form->ui.AdvFileNameEditDatesResults->text(), home.file(QStringLiteral("d.txt")));
    EXPECT_EQ(form->ui.ElSpinEditChunkSize->value(), 2500);
    EXPECT_FALSE(form->ui.AdvOfficeCheckBoxDatesSubFolders->isChecked());
    // Untouched inputs keep their initial values; the form opens on Dates whatever was active.
    EXPECT_EQ(form->ui.ElEditRenameFindMask->text(), QStringLiteral("*.TXT"));
    EXPECT_EQ(form->ui.PageControl1->currentWidget(), form->ui.TabSheetDates);
}

// Fills the Tags page for a run over folder with the results file results.
void fillTagsPage(TFormFileUtilities &form, const QString &folder, const QString &results)
{
    form.ui.ElFolderNameEditTags->setText(folder);
    form.ui.AdvEditTagMismatchOn->setText(QStringLiteral("<"));
    form.ui.AdvEditTagMismatchOff->setText(QStringLiteral(">"));
    form.ui.ElSpinEditTagSpan->setValue(2);
    form.ui.AdvFileNameEditTagResults->setText(results);
}

TEST_F(DossierFormTest, StopWhileIdleThenATagsRunProcessesEveryFile)
{
    const QString folder = home.file(QStringLiteral("texts"));
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/sub")));
    const QStringList names{QStringLiteral("a.txt"), QStringLiteral("b.txt"),
                            QStringLiteral("c.txt"), QStringLiteral("sub/d.txt")};
    for (const QString &n : names) {
        QFile f(folder + u'/' + n);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("text <tag> text");
    }
    const QString results = home.file(QStringLiteral("tags.txt"));
    auto form = makeForm();
    TAdvOfficeStatusBar *bar = form->ui.AdvOfficeStatusBar1;

    // The Stop panel is idle (disabled) but a click on it still counts.
    EXPECT_FALSE(bar->stopEnabled(lx::spStop));
    Q_EMIT bar->panelClicked(lx::spStop);
    EXPECT_EQ(global_panic_state, 1);

    // While the run yields: every run button disabled, Stop enabled once the checks passed, a
    // second run refused.
    bool sawRun = false;
    bool allDisabled = true;
    bool stopEnabled = false;
    Global_YieldProcessProc = [&] {
        if (!form->Running())
            return;
        sawRun = true;
        for (QPushButton *b : form->RunButtons())
            allDisabled = allDisabled && !b->isEnabled();
        stopEnabled = stopEnabled || bar->stopEnabled(lx::spStop);
        form->AdvGlowButtonTagMismatchesClick();
    };
    fillTagsPage(*form, folder, results);
    form->ui.AdvGlowButtonTagMismatches->click();
    Global_YieldProcessProc = nullptr;

    EXPECT_TRUE(sawRun);
    EXPECT_TRUE(allDisabled);
    EXPECT_TRUE(stopEnabled);
    EXPECT_EQ(global_panic_state, 0);
    QStringList expected;
    for (const QString &n : names)
        expected << folder + u'/' + n << QStringLiteral("\t*** too long: <tag> ***");
    EXPECT_EQ(form->TagMismatches.tag_mismatches, expected);

    QFile report(results);
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    const QByteArray bytes = report.readAll();
    EXPECT_TRUE(bytes.startsWith("\xFF\xFE"));
    const QString text = QString::fromUtf16(
        reinterpret_cast<const char16_t *>(bytes.constData() + 2), (bytes.size() - 2) / 2);
    EXPECT_EQ(text, expected.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    EXPECT_EQ(opened, QStringList{results});
    EXPECT_EQ(bar->panelText(lx::spLongMessage), QStringLiteral("Done: 4"));

    // Afterwards the buttons are back as they were and Stop is idle again.
    EXPECT_TRUE(form->ui.AdvGlowButtonTagMismatches->isEnabled());
    EXPECT_FALSE(form->ui.ButtonRename->isEnabled());
    EXPECT_FALSE(form->ui.ButtonFindHoles->isEnabled());
    EXPECT_FALSE(bar->stopEnabled(lx::spStop));
    EXPECT_TRUE(dialogs->boxes.isEmpty());
}

TEST_F(DossierFormTest, TagsRunThatCannotSaveItsReportSaysSo)
{
    const QString folder = home.file(QStringLiteral("texts"));
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile f(folder + QStringLiteral("/a.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<a>");
    f.close();
    const QString results = home.file(QStringLiteral("missing/folder/tags.txt"));
    auto form = makeForm();
    fillTagsPage(*form, folder, results);
    form->AdvGlowButtonTagMismatchesClick();
    ASSERT_EQ(dialogs->boxes.size(), 1);
    EXPECT_TRUE(dialogs->boxes[0].text.contains(results));
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(results));
}

TEST_F(DossierFormTest, ClosingDuringARunStopsItAndClosesAfterwards)
{
    const QString results = home.file(QStringLiteral("tags.txt"));
    QFile f(home.file(QStringLiteral("a.txt")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<a>");
    f.close();
    auto form = makeForm();
    fillTagsPage(*form, home.path(), results);
    Global_YieldProcessProc = [&] {
        if (form->Running() && form->isVisible())
            form->close();
    };
    form->AdvGlowButtonTagMismatchesClick();
    Global_YieldProcessProc = nullptr;
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->TagMismatches.tag_mismatches.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(results));
    QCoreApplication::processEvents();
    EXPECT_FALSE(form->isVisible());
}

// Empty start, end or results file: the button does nothing.
TEST_F(DossierFormTest, TagsRunWithAnEmptyInputDoesNothing)
{
    auto form = makeForm();
    fillTagsPage(*form, home.path(), home.file(QStringLiteral("tags.txt")));
    form->ui.AdvEditTagMismatchOff->clear();
    global_panic_state = 1;
    form->AdvGlowButtonTagMismatchesClick();
    EXPECT_EQ(global_panic_state, 1);
    EXPECT_TRUE(form->ui.AdvOfficeStatusBar1->panelText(lx::spLongMessage).isEmpty());
    EXPECT_TRUE(dialogs->boxes.isEmpty());
}

} // namespace
