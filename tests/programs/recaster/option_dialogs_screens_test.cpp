#include "framework/multi_tool_base.h"
#include "framework/tool_startup.h"
#include "framework/ui/tool_data_module.h"
#include "platform/system/units.h"
#include "programs/recaster/column_tagged_form.h"
#include "programs/recaster/insert_numbering_form.h"
#include "programs/recaster/mwu_handling_form.h"
#include "programs/recaster/replace_chars_or_words_form.h"
#include "programs/recaster/simplify_xml_form.h"
#include "programs/recaster/text_convert_form.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/suite_home.h"

#include <QCheckBox>
#include <QDir>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>
#include <memory>

namespace {

template <class D> void saveShot(const QString &folder, const QString &name)
{
    D d;
    d.create();
    d.adjustSize();
    d.show();
    QTest::qWait(150);
    EXPECT_TRUE(d.grab().save(QDir(folder).filePath(name)));
    d.hide();
}

} // namespace

// Screenshots of the five option dialogs and of the main form's pages that open them, for a person
// to look at: set LX_SCREENSHOT_DIR (and run under a real display server) to write them.
TEST(OptionDialogScreens, AllFive)
{
    const QString out = qEnvironmentVariable("LX_SCREENSHOT_DIR");
    if (out.isEmpty())
        GTEST_SKIP() << "LX_SCREENSHOT_DIR not set";
    lxtest::SuiteHome home;
    lxtest::ScopedRecordingDialogs dialogs;
    lx::ResetUnitsForTests();
    lx::InitialiseFrameworkUnits(lxtool::recaster);
    auto dataModule = std::make_unique<TDataModuleLantrovex>();
    QDir().mkpath(out);
    saveShot<TFormColumnTagged>(out, QStringLiteral("column_tagged.png"));
    saveShot<TFormInsertNumbering>(out, QStringLiteral("insert_numbering.png"));
    saveShot<TFormMWUHandling>(out, QStringLiteral("mwu_handling.png"));
    saveShot<TFormReplaceCharsOrWords>(out, QStringLiteral("replace_chars_or_words.png"));
    saveShot<TFormSimplifyXML>(out, QStringLiteral("simplify_xml.png"));
    {
        TFormTextConvert form;
        form.create();
        form.show();
        form.ui.CheckBoxTextConvert->setChecked(true);
        form.CheckBoxTextConvertClick();
        form.ui.PageControlMain->setCurrentWidget(form.ui.TabSheetConversion);
        QTest::qWait(150);
        EXPECT_TRUE(form.grab().save(QDir(out).filePath(QStringLiteral("within_files.png"))));
        form.ui.PageControlConversion->setCurrentWidget(form.ui.TabSheetWholeFiles);
        form.ui.AdvOfficePagerWholeFileAlternatives->setCurrentWidget(form.ui.AdvOfficePageMarkup);
        QTest::qWait(150);
        EXPECT_TRUE(form.grab().save(QDir(out).filePath(QStringLiteral("markup.png"))));
        form.shutdown();
    }
    dataModule.reset();
    lx::FinaliseUnits();
    lx::ResetUnitsForTests();
    lx::ResetClosingFlagForTests();
}
