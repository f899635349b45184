#include "framework/lantro_minimal.h"
#include "framework/multi_tool_base.h"
#include "framework/tool_startup.h"
#include "framework/ui/tool_data_module.h"
#include "platform/dialogs/status_panels.h"
#include "platform/resources/resources.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/system/globals.h"
#include "platform/system/units.h"
#include "platform/testing/test_peer.h"
#include "platform/text/fixed_field_text.h"
#include "platform/widgets/office_status_bar.h"
#include "platform/windows_services/windows_services.h"
#include "programs/tonguepick/ChooseLangsU.h"
#include "programs/tonguepick/font_stuff.h"
#include "tests/programs/tonguepick/fontconfig_answers.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/suite_home.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The form with its handlers that the program's window messages reach.
class TestableChooseLangs : public TFormChooseLangs
{
public:
    using TFormChooseLangs::OtherWindowMessage;
};

class ChooseLangsFormTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        lx::ResetUnitsForTests();
        lx::InitialiseFrameworkUnits(lxtool::tonguepick);
        m_dataModule = std::make_unique<TDataModuleLantrovex>();
        m_savedHelp = helpOpeners();
        helpOpeners().showLocalHelp = [this](const QString &, std::int32_t context) {
            helpContexts.append(context);
        };
        SetLXHelpAccessMode(0);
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

    void openForm()
    {
        form = std::make_unique<TestableChooseLangs>();
        form->create();
        form->show();
        QCoreApplication::processEvents();
    }

    // Selects the available locales of these LCIDs (only them).
    void selectLocale(std::initializer_list<std::uint32_t> lcids)
    {
        QListWidget *list = form->ui.ListBoxAvailableLanguages;
        list->clearSelection();
        int found = 0;
        for (int i = 0; i < list->count(); ++i) {
            const auto lcid =
                static_cast<std::uint32_t>(list->item(i)->data(Qt::UserRole).toULongLong());
            if (std::find(lcids.begin(), lcids.end(), lcid) != lcids.end()) {
                list->item(i)->setSelected(true);
                ++found;
            }
        }
        EXPECT_EQ(found, static_cast<int>(lcids.size()));
    }

    void selectChosen(const QString &name)
    {
        const int row = GetIndexOfFavouriteLanguageName(name);
        ASSERT_GE(row, 0) << name.toStdString();
        form->ui.ListViewChosenLanguages->selectRow(row);
        QCoreApplication::processEvents();
    }

    Tfixed_lang_details32 favourite(const QString &name)
    {
        Tfixed_lang_details32 rec{};
        EXPECT_TRUE(GetAFavouriteLanguage(GetIndexOfFavouriteLanguageName(name), &rec));
        return rec;
    }

    lxtest::SuiteHome home;
    lxtest::ScopedRecordingDialogs dialogs;
    std::unique_ptr<TestableChooseLangs> form;
    QList<std::int32_t> helpContexts;

private:
    std::unique_ptr<TDataModuleLantrovex> m_dataModule;
    HelpOpeners m_savedHelp;
};

TEST(CharsetOfLCID, FollowsThePrimaryLanguageExceptSerbianCyrillic)
{
    const std::pair<std::uint32_t, int> cases[] = {
        {3098, 204}, {26, 238},   {2074, 238}, {1025, 178}, {1065, 178}, {1026, 204}, {1049, 204},
        {1058, 204}, {1059, 204}, {1028, 136}, {2052, 136}, {1029, 238}, {1038, 238}, {1045, 238},
        {1048, 238}, {1050, 238}, {1051, 238}, {1060, 238}, {1032, 161}, {1037, 177}, {1041, 128},
        {1042, 130}, {1054, 222}, {1055, 162}, {1061, 186}, {1062, 186}, {1063, 186}, {1066, 163},
        {511, 254},  {1033, 0},   {1036, 0},   {1027, 0},   {0, 0},      {1081, 0},
    };
    for (const auto &[lcid, charset] : cases)
        EXPECT_EQ(CharsetOfLCID(lcid), charset) << lcid;
}

TEST(FontTable, BucketsHoldTheirCharsetsFontsAndNoVerticalFaces)
{
    const TFontTable &table = FontTable();
    int withFonts = 0;
    for (int i = 0; i < kFontBuckets; ++i) {
        const TFontBucket &b = table.Bucket(i);
        EXPECT_EQ(b.charset, TFontTable::Charsets()[static_cast<std::size_t>(i)]);
        EXPECT_EQ(b.names.size(), b.fontTypes.size());
        EXPECT_EQ(b.hasFonts, !b.names.isEmpty());
        for (const QString &name : b.names)
            EXPECT_FALSE(name.startsWith(QLatin1Char('@')));
        withFonts += b.hasFonts ? 1 : 0;
    }
    EXPECT_GT(withFonts, 0);
    EXPECT_EQ(TFontTable::BucketOfCharset(204), 8);
    EXPECT_EQ(TFontTable::BucketOfCharset(0), 14);
    EXPECT_EQ(TFontTable::BucketOfCharset(254), 14);
}

// A new user's session: add French and Catalan, make Catalan the main language, change its
// font, size and mid-word characters, save; the languages file gives the same records back.
TEST_F(ChooseLangsFormTest, AddChooseChangeAndSaveLanguages)
{
    openForm();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Languages & Fonts"));
    EXPECT_TRUE(form->TheIniName().isEmpty());
    EXPECT_FALSE(form->ui.Open1->isEnabled()); // no languages file yet
    EXPECT_GT(form->ui.ListBoxAvailableLanguages->count(), 100);
    EXPECT_TRUE(form->ui.ListBoxAvailableLanguages->selectedItems().isEmpty());

    selectLocale({1036, 1027}); // two at once
    form->ButtonSplitter1ButtonPressed();
    ASSERT_EQ(GetFavouriteLanguageCount(), 2);
    EXPECT_TRUE(form->modificado);
    const QString french = LocaleDisplayName(1036);
    const QString catalan = LocaleDisplayName(1027);
    EXPECT_EQ(french, QStringLiteral("French (France)"));
    EXPECT_EQ(catalan, QStringLiteral("Catalan (Spain)"));
    EXPECT_EQ(favourite(catalan).preference, 2);
    EXPECT_EQ(favourite(catalan).lcid, 1027);
    EXPECT_EQ(favourite(catalan).code_page, 1252);
    // Adding a chosen locale again does nothing.
    form->ButtonSplitter1ButtonPressed();
    EXPECT_EQ(GetFavouriteLanguageCount(), 2);
    EXPECT_EQ(form->ChosenModel()->rowCount(), 2);

    selectChosen(catalan);
    EXPECT_TRUE(form->modificado); // a selection sets it
    EXPECT_EQ(form->ui.AdvOfficeStatusBar1->panelText(lx::spPercentText), catalan);
    EXPECT_EQ(form->ui.AdvOfficeStatusBar1->panelText(lx::spLongMessage),
              QStringLiteral("1027 1252"));
    form->SetasDefaultLanguageClick();
    EXPECT_EQ(favourite(catalan).preference, 3);
    EXPECT_TRUE(form->ui.RadioMainLanguage->isChecked());
    EXPECT_EQ(GetFavouriteLanguageIndexOfPreferred(), GetIndexOfFavouriteLanguageName(catalan));
    const int row = GetIndexOfFavouriteLanguageName(catalan);
    EXPECT_EQ(form->ListViewChosenLanguagesData(row)[1], QStringLiteral("#1"));
    EXPECT_EQ(form->ListViewChosenLanguagesData(GetIndexOfFavouriteLanguageName(french))[1],
              QStringLiteral("*"));

    if (form->ui.ElFontComboBox->count() > 1) {
        form->ui.ElFontComboBox->setCurrentIndex(1);
        EXPECT_EQ(lx::fixedFieldText(favourite(catalan).font.name),
                  form->ui.ElFontComboBox->itemText(1));
    }
    form->ui.SpinEditFontSize->setValue(14);
    EXPECT_EQ(favourite(catalan).font.size, 14);
    // The mid-word characters: the readable form, cut to ten characters.
    form->ui.EditMidWord->setText(QStringLiteral("\u00b7'abcdefghijkl"));
    Q_EMIT form->ui.EditMidWord->textEdited(form->ui.EditMidWord->text());
    EXPECT_EQ(lx::fixedFieldText(favourite(catalan).mid_word_chars),
              QStringLiteral("\u00b7'abcdefgh"));
    form->ui.CheckBoxHyphens->setChecked(true);
    EXPECT_EQ(favourite(catalan).hyphen_breaks, 0);
    EXPECT_TRUE(form->ListViewChosenLanguagesData(row)[4].startsWith(QStringLiteral("-\u00b7'")));
    EXPECT_TRUE(form->modificado);

    form->Save1Click();
    EXPECT_FALSE(form->modificado);
    ASSERT_EQ(dialogs->boxes.size(), 1);
    EXPECT_EQ(dialogs->boxes[0].text,
              lx::FormatRes(u"_LXXSavedOK", {GetFavouriteLanguagesFilename()}));
    EXPECT_EQ(QFileInfo(GetFavouriteLanguagesFilename()).fileName(),
              QStringLiteral("LX8_language_choices.ini"));
    EXPECT_TRUE(form->ui.Open1->isEnabled());
    const Tfixed_lang_details32 saved = favourite(catalan);

    // Another tool that keeps no languages reads them from the file.
    ClearAFavouriteLanguage(catalan);
    ClearAFavouriteLanguage(french);
    ASSERT_EQ(GetFavouriteLanguageCount(), 0);
    ASSERT_TRUE(GetFavouriteLanguagesLoaded());
    EXPECT_EQ(GetFavouriteLanguageCount(), 2);
    const Tfixed_lang_details32 read = favourite(catalan);
    EXPECT_EQ(std::memcmp(&read, &saved, sizeof read), 0);
}

// An apply that changes nothing clears the unsaved mark that a selection set.
TEST_F(ChooseLangsFormTest, AnApplyWithoutChangesClearsTheMark)
{
    openForm();
    selectLocale({1033});
    form->ButtonSplitter1ButtonPressed();
    selectChosen(LocaleDisplayName(1033));
    EXPECT_TRUE(form->modificado);
    form->AFontOrTreatmentDetailChange(); // the controls show the record: nothing differs
    EXPECT_FALSE(form->modificado);
    form->ui.CheckBoxAllowAtStart->setChecked(true);
    EXPECT_TRUE(form->modificado);
    EXPECT_EQ(favourite(LocaleDisplayName(1033)).allow_at_start, 1);
}

TEST_F(ChooseLangsFormTest, NewLanguagesNeedAFreeNameAndAYes)
{
    openForm();
    selectLocale({1036});
    form->ButtonSplitter1ButtonPressed();
    const QString french = LocaleDisplayName(1036);
    selectChosen(french);
    form->MenuItemEditClick();
    EXPECT_EQ(form->ui.EditNewLanguage->text(), lx::FormatRes(u"_LXBasedOnStr", {french}));

    form->ui.EditNewLanguage->setText(QStringLiteral("  ") + french + QStringLiteral(" "));
    form->ButtonNewLanguageOKClick();
    ASSERT_EQ(dialogs->boxes.size(), 1);
    EXPECT_EQ(dialogs->boxes[0].text,
              lx::FormatRes(u"_LXXIsAlreadyInUse", {QLatin1Char('"') + french + QLatin1Char('"')}) +
                  QLatin1Char('\n') + lx::Res(u"_LXChooseAnother"));
    EXPECT_EQ(dialogs->boxes[0].buttons, unsigned(lx::bbOk));
    EXPECT_EQ(dialogs->boxes[0].helpContext, TFormChooseLangs::kHelpNewLanguage);
    EXPECT_EQ(GetFavouriteLanguageCount(), 1);

    dialogs->answers = {lx::mrNo};
    form->ui.EditNewLanguage->setText(QStringLiteral("Classroom French"));
    form->ButtonNewLanguageOKClick();
    EXPECT_EQ(GetFavouriteLanguageCount(), 1);
    ASSERT_EQ(dialogs->boxes.size(), 2);
    EXPECT_EQ(dialogs->boxes[1].helpContext, TFormChooseLangs::kHelpNewLanguage);

    dialogs->answers = {lx::mrYes};
    form->ButtonNewLanguageOKClick();
    ASSERT_EQ(GetFavouriteLanguageCount(), 2);
    const Tfixed_lang_details32 added = favourite(QStringLiteral("Classroom French"));
    EXPECT_EQ(added.preference, 2);
    EXPECT_TRUE(form->modificado);

    // It keeps the text settings' font where that is installed for its language, else it gets
    // the one fontconfig matches best (when the language's fonts hold it).
    TTextsett_rec32 ts{};
    GetTextSettings(&ts);
    ASSERT_EQ(ts.lang.lcid, 1033);
    const QString font = lx::fixedFieldText(added.font.name);
    const QStringList &english = FontTable().BucketForCharset(CharsetOfLCID(1033)).names;
    const QStringList best = lxtest::FcMatchFamilies(QStringLiteral("en"));
    if (english.contains(lx::fixedFieldText(ts.lang.font.name))) {
        EXPECT_EQ(font, lx::fixedFieldText(ts.lang.font.name));
    } else if (lxtest::FontconfigToolsInstalled() &&
               std::any_of(english.begin(), english.end(), [&](const QString &name) {
                   return best.contains(lxtest::BareFamily(name));
               })) {
        EXPECT_TRUE(best.contains(lxtest::BareFamily(font))) << font.toStdString();
    }
}

// Languages added at once each get an installed font for their language: the one fontconfig
// matches best, where their bucket holds it; before, the one shown got its bucket's first font
// and the others the text settings' font, installed or not.
TEST_F(ChooseLangsFormTest, AddedLanguagesGetTheFontFontconfigMatchesBest)
{
    if (!lxtest::FontconfigToolsInstalled())
        GTEST_SKIP() << "fontconfig's tools are not installed";
    const std::pair<std::uint32_t, const char *> languages[] = {
        {1036, "fr"}, {1027, "ca"}, {1049, "ru"}, {1041, "ja"}, {1037, "he"}};
    openForm();
    selectLocale({1036, 1027, 1049, 1041, 1037});
    form->ButtonSplitter1ButtonPressed();
    int checked = 0;
    for (const auto &[lcid, lang] : languages) {
        const QString font = lx::fixedFieldText(favourite(LocaleDisplayName(lcid)).font.name);
        const QStringList &fonts = FontTable().BucketForCharset(CharsetOfLCID(lcid)).names;
        const QStringList best = lxtest::FcMatchFamilies(QString::fromLatin1(lang));
        const bool held = std::any_of(fonts.begin(), fonts.end(), [&](const QString &name) {
            return best.contains(lxtest::BareFamily(name));
        });
        if (held) {
            ++checked;
            EXPECT_TRUE(best.contains(lxtest::BareFamily(font)))
                << lang << ": " << font.toStdString()
                << ", fc-match: " << best.join(QLatin1Char(',')).toStdString();
            EXPECT_TRUE(fonts.contains(font)) << lang << ": " << font.toStdString();
        } else if (!fonts.isEmpty()) {
            EXPECT_TRUE(fonts.contains(font)) << lang << ": " << font.toStdString();
        }
    }
    EXPECT_GT(checked, 0);
}

// After Delete the details show the main language, else the first one left; with none left
// they show the text settings' language, which cannot be edited.
TEST_F(ChooseLangsFormTest, DeleteMovesTheDetailsOffTheDeletedLanguage)
{
    openForm();
    selectLocale({1036, 1027, 1040});
    form->ButtonSplitter1ButtonPressed();
    const QString french = LocaleDisplayName(1036);
    const QString catalan = LocaleDisplayName(1027);
    const QString italian = LocaleDisplayName(1040);
    selectChosen(catalan);
    form->SetasDefaultLanguageClick();
    const auto deleteShown = [this](const QString &shown) {
        form->ui.ListViewChosenLanguages->clearSelection();
        selectChosen(shown);
        ASSERT_EQ(lx::fixedFieldText(form->current_lang.name), shown);
        dialogs->answers = {lx::mrOk};
        form->Delete1Click();
        EXPECT_LT(GetIndexOfFavouriteLanguageName(shown), 0);
    };
    const auto expectShown = [this](const QString &name) {
        EXPECT_EQ(lx::fixedFieldText(form->current_lang.name), name);
        if (form->ui.ElFontComboBox->currentIndex() >= 0) {
            EXPECT_EQ(form->ui.GroupBoxLanguage->title(), name);
        }
    };

    deleteShown(french); // the main language is shown next
    expectShown(catalan);
    EXPECT_TRUE(form->ui.GroupBoxLanguage->isEnabled());
    form->ui.CheckBoxAllowAtEnd->setChecked(!form->ui.CheckBoxAllowAtEnd->isChecked());
    EXPECT_EQ(favourite(catalan).allow_at_end != 0, form->ui.CheckBoxAllowAtEnd->isChecked());

    deleteShown(catalan); // no main language: the first one left
    expectShown(italian);
    EXPECT_TRUE(form->ui.GroupBoxLanguage->isEnabled());

    deleteShown(italian);
    EXPECT_EQ(GetFavouriteLanguageCount(), 0);
    TTextsett_rec32 ts{};
    GetTextSettings(&ts);
    expectShown(lx::fixedFieldText(ts.lang.name));
    EXPECT_FALSE(form->ui.GroupBoxLanguage->isEnabled());
}

// Deleting the main language and closing asks to select one; Cancel keeps the form, No closes
// it, and the controller hears 560 and then 4600.
TEST_F(ChooseLangsFormTest, ClosingAsksAndTellsTheController)
{
    lxtest::PeerProcess peer;
    ASSERT_TRUE(peer.start(home.file(QStringLiteral("record.txt"))));
    openForm();
    selectLocale({1036});
    form->ButtonSplitter1ButtonPressed();
    const QString french = LocaleDisplayName(1036);
    selectChosen(french);
    form->SetasDefaultLanguageClick();
    dialogs->answers = {lx::mrOk};
    form->Delete1Click();
    EXPECT_EQ(GetFavouriteLanguageCount(), 0);
    EXPECT_EQ(dialogs->boxes.back().text, lx::FormatRes(u"_LXDeleteXOK", {french}));
    EXPECT_EQ(dialogs->boxes.back().helpContext, TFormChooseLangs::kHelpForm);

    dialogs->boxes.clear();
    dialogs->answers = {lx::mrCancel};
    EXPECT_FALSE(form->close());
    ASSERT_EQ(dialogs->boxes.size(), 1);
    const lx::BoxRequest &ask = dialogs->boxes[0];
    EXPECT_EQ(ask.text, lx::FormatRes(u"_LXDoYouWantToX", {lx::Res(u"_LXSelectOneLanguage")}) +
                            QLatin1Char('\n') + lx::Res(u"_LXAnd") +
                            lx::Res(u"_LXSaveSelectionFirst") + QLatin1Char('?'));
    EXPECT_EQ(ask.buttons, unsigned(lx::bbYes | lx::bbNo | lx::bbCancel));
    EXPECT_EQ(ask.helpContext, TFormChooseLangs::kHelpForm);

    dialogs->answers = {lx::mrNo};
    EXPECT_TRUE(form->close());
    form.reset();
    // Two 4601 at create, then 560 and 4600, each as a pair of posts: wait for all of them, not
    // only the first ones to arrive.
    ASSERT_TRUE(peer.waitForRecorded(8));
    QList<std::uint32_t> codes;
    for (const auto &m : peer.recorded()) {
        if (m.msg == lx::WM_USER + 1)
            codes.append(m.wParam & 0xFFFF);
    }
    ASSERT_GE(codes.size(), 3);
    EXPECT_EQ(codes.front(), 4601u);
    EXPECT_EQ(codes[codes.size() - 2], 560u);
    EXPECT_EQ(codes.back(), 4600u);
}

TEST_F(ChooseLangsFormTest, UnsavedChangesAloneAskToSaveAndYesSaves)
{
    openForm();
    selectLocale({1036});
    form->ButtonSplitter1ButtonPressed();
    selectChosen(LocaleDisplayName(1036));
    form->SetasDefaultLanguageClick();
    dialogs->answers = {lx::mrYes};
    EXPECT_TRUE(form->close());
    ASSERT_GE(dialogs->boxes.size(), 1);
    EXPECT_EQ(dialogs->boxes[0].text, lx::Res(u"_LXSaveSelectionFirst") + QLatin1Char('?'));
    EXPECT_TRUE(QFileInfo::exists(GetFavouriteLanguagesFilename()));
}

// A languages file that cannot be written: the failed-to-save message, the changes kept, and
// closing still asks.
TEST_F(ChooseLangsFormTest, AFailedSaveKeepsTheChanges)
{
    openForm();
    selectLocale({1036});
    form->ButtonSplitter1ButtonPressed();
    // A folder where the file should be makes the write fail.
    QDir().mkpath(GetFavouriteLanguagesFilename() + QStringLiteral("/x"));
    form->Save1Click();
    ASSERT_EQ(dialogs->boxes.size(), 1);
    EXPECT_TRUE(dialogs->boxes[0].text.contains(GetFavouriteLanguagesFilename()));
    EXPECT_TRUE(form->modificado);
    dialogs->boxes.clear();
    dialogs->answers = {lx::mrYes};
    EXPECT_FALSE(form->close()); // Yes tried to save, failed again, and kept the form
    EXPECT_GE(dialogs->boxes.size(), 2);
    dialogs->answers = {lx::mrNo};
    EXPECT_TRUE(form->close());
}

TEST_F(ChooseLangsFormTest, ACorruptLanguagesFileGivesNoLanguages)
{
    QDir().mkpath(QFileInfo(GetFavouriteLanguagesFilename()).path());
    QFile f(GetFavouriteLanguagesFilename());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a languages file");
    f.close();
    openForm();
    EXPECT_EQ(GetFavouriteLanguageCount(), 0);
    EXPECT_EQ(form->ChosenModel()->rowCount(), 0);
    EXPECT_TRUE(form->ui.Open1->isEnabled());
}

// The language's own font is shown when its bucket has it, even as the bucket's first name;
// a font the bucket lacks gives "Tahoma" when installed, else the first font, and that is stored.
TEST_F(ChooseLangsFormTest, TheFontBoxShowsTheOwnFontElseTahomaElseTheFirst)
{
    const TFontBucket &bucket = FontTable().BucketForCharset(0);
    if (bucket.names.size() < 2)
        GTEST_SKIP() << "fewer than two Latin fonts here";
    openForm();
    selectLocale({1033});
    form->ButtonSplitter1ButtonPressed();
    const QString english = LocaleDisplayName(1033);
    for (const QString &font : {bucket.names.first(), bucket.names.last()}) {
        SetAFavouriteLanguageFontname(english, font);
        form->ui.ListViewChosenLanguages->clearSelection();
        selectChosen(english);
        EXPECT_EQ(form->ui.ElFontComboBox->currentText(), font);
    }
    SetAFavouriteLanguageFontname(english, QStringLiteral("No Such Font Family"));
    form->ui.ListViewChosenLanguages->clearSelection();
    selectChosen(english);
    const QString expected = bucket.names.contains(QStringLiteral("Tahoma"))
                                 ? QStringLiteral("Tahoma")
                                 : bucket.names.first();
    EXPECT_EQ(form->ui.ElFontComboBox->currentText(), expected);
    EXPECT_EQ(lx::fixedFieldText(favourite(english).font.name), expected);
}

// Help: the form's context, the new-language context, and a help request from another
// process kept to the form's own contexts.
TEST_F(ChooseLangsFormTest, HelpContexts)
{
    openForm();
    EXPECT_EQ(form->HelpContext, TFormChooseLangs::kHelpForm);
    form->Help1Click();
    const std::uint32_t request = lx::WM_USER + 144;
    form->OtherWindowMessage(request, TFormChooseLangs::kHelpNewLanguage, 0);
    form->OtherWindowMessage(request, 999999, 0);
    form->OtherWindowMessage(lx::WM_USER + 2, 4290, 0); // not a help request
    EXPECT_EQ(helpContexts, (QList<std::int32_t>{4280, 4290, 4280}));
}

// A language whose character set has no fonts gets the no-fonts message with its name.
TEST_F(ChooseLangsFormTest, NoFontsForACharsetNamesTheLanguage)
{
    int emptyCharset = -1;
    for (int i = 0; i < kFontBuckets - 1; ++i) {
        if (!FontTable().Bucket(i).hasFonts)
            emptyCharset = FontTable().Bucket(i).charset;
    }
    if (emptyCharset != 130 && emptyCharset != 128 && emptyCharset != 222)
        GTEST_SKIP() << "every tested character set has fonts here";
    const std::uint32_t lcid = emptyCharset == 130 ? 1042 : emptyCharset == 128 ? 1041 : 1054;
    openForm();
    selectLocale({lcid});
    form->ButtonSplitter1ButtonPressed();
    ASSERT_FALSE(dialogs->boxes.isEmpty());
    EXPECT_EQ(dialogs->boxes.back().text,
              lx::FormatRes(u"_LXNoFontsAvailableForX", {LocaleDisplayName(lcid)}));
    EXPECT_EQ(form->ui.ElFontComboBox->count(), 0);
}

// A screenshot after adding French and Catalan, for a person to look at: set
// LX_SCREENSHOT_DIR (and run under a real display server) to write it.
TEST_F(ChooseLangsFormTest, ScreenshotWithTwoLanguages)
{
    const QString out = qEnvironmentVariable("LX_SCREENSHOT_DIR");
    if (out.isEmpty())
        GTEST_SKIP() << "LX_SCREENSHOT_DIR not set";
    openForm();
    selectLocale({1036, 1027});
    form->ButtonSplitter1ButtonPressed();
    selectChosen(LocaleDisplayName(1027));
    form->SetasDefaultLanguageClick();
    QTest::qWait(150);
    QDir().mkpath(out);
    EXPECT_TRUE(form->grab().save(out + QStringLiteral("/tonguepick.png")));
}

// Another tool, in a process of its own with no languages kept, loads the saved languages
// file: it prints each language it read (run only by the test below).
TEST(LanguagesChild, Run)
{
    if (!qEnvironmentVariableIsSet("LX_LANGUAGES_CHILD"))
        GTEST_SKIP() << "runs only as the child of the languages file test";
    ASSERT_EQ(GetFavouriteLanguageCount(), 0);
    ASSERT_TRUE(GetFavouriteLanguagesLoaded());
    for (int i = 0; i < GetFavouriteLanguageCount(); ++i) {
        Tfixed_lang_details32 rec{};
        ASSERT_TRUE(GetAFavouriteLanguage(i, &rec));
        std::printf("language %s|%d|%s|%d|%s\n", qPrintable(lx::fixedFieldText(rec.name)),
                    rec.preference, qPrintable(lx::fixedFieldText(rec.font.name)), rec.font.size,
                    qPrintable(lx::fixedFieldText(rec.mid_word_chars)));
    }
    std::fflush(stdout);
}

TEST_F(ChooseLangsFormTest, ASecondToolProcessReadsTheLanguagesFile)
{
    openForm();
    selectLocale({1036, 1027});
    form->ButtonSplitter1ButtonPressed();
    const QString catalan = LocaleDisplayName(1027);
    selectChosen(catalan);
    form->SetasDefaultLanguageClick();
    form->ui.SpinEditFontSize->setValue(16);
    form->Save1Click();
    ASSERT_FALSE(form->modificado);

    // The child's own settings are new: it keeps no languages until it reads the file.
    QTemporaryDir other;
    QDir().mkpath(other.filePath(QStringLiteral("data")));
    ASSERT_TRUE(QFile::copy(GetFavouriteLanguagesFilename(),
                            other.filePath(QStringLiteral("data/LX8_language_choices.ini"))));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LX_LANGUAGES_CHILD"), QStringLiteral("1"));
    env.insert(QStringLiteral("LANTROVEX_HOME"), other.path());
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=LanguagesChild.Run")});
    ASSERT_TRUE(child.waitForFinished(60000));
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    const Tfixed_lang_details32 rec = favourite(catalan);
    EXPECT_TRUE(out.contains(QStringLiteral("language %1|3|%2|16|%3")
                                 .arg(catalan, lx::fixedFieldText(rec.font.name),
                                      lx::fixedFieldText(rec.mid_word_chars))))
        << out.toStdString();
    EXPECT_TRUE(
        out.contains(QStringLiteral("language ") + LocaleDisplayName(1036) + QStringLiteral("|2|")))
        << out.toStdString();
}

} // namespace
