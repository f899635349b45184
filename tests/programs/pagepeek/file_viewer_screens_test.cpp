#include "framework/multi_tool_base.h"
#include "framework/tool_startup.h"
#include "framework/ui/tool_data_module.h"
#include "platform/dialogs/dialogs.h"
#include "platform/system/globals.h"
#include "platform/system/units.h"
#include "platform/widgets/choosers.h"
#include "programs/pagepeek/file_viewerU.h"
#include "programs/pagepeek/parameter_handling.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/suite_home.h"

#include <QDir>
#include <QFile>
#include <QListView>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

// Screenshots of a UTF-16 file in both modes and of the Settings page, for a person to look
// at: set LX_SCREENSHOT_DIR (and run under a real display server) to write them.
TEST(FileViewerScreens, MainInBothModesAndSettings)
{
    const QString out = qEnvironmentVariable("LX_SCREENSHOT_DIR");
    if (out.isEmpty())
        GTEST_SKIP() << "LX_SCREENSHOT_DIR not set";
    lxtest::SuiteHome home;
    lxtest::ScopedRecordingDialogs dialogs;
    lx::ResetUnitsForTests();
    lx::InitialiseFrameworkUnits(lxtool::pagepeek);
    SetProgramParameters({});
    ResetConsumedParameters();
    auto dataModule = std::make_unique<TDataModuleLantrovex>();
    const QString name = home.file(QStringLiteral("utf16.txt"));
    {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        const QString text = QStringLiteral("\uFEFFDéjà vu, l'été « naïf » — 12 cafés.\r\n"
                                            "Αλφα βήτα; Привет мир!\r\n日本語のテキスト\tand "
                                            "plain English words.\r\n");
        f.write(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
        f.write(QByteArray("\x01\0\0\0", 4));
    }
    QDir().mkpath(out);
    {
        TFormUtilitiesFileViewer form;
        form.create();
        form.resize(1400, 600);
        form.show();
        QTest::qWait(100);
        form.ui.AdvFileNameEdit1->setText(name);
        dialogs->answers = {lx::mrYes};
        form.ButtonLoadClick();
        QTest::qWait(150);
        EXPECT_TRUE(form.grab().save(out + QStringLiteral("/main_2_bytes.png")));
        form.ui.RadioButtonBytes->click();
        QTest::qWait(150);
        EXPECT_TRUE(form.grab().save(out + QStringLiteral("/main_1_byte.png")));
        form.ui.PageControl1->setCurrentWidget(form.ui.AdvOfficePageSettings);
        form.ui.ListBoxCharacterColours->setCurrentIndex(
            form.ui.ListBoxCharacterColours->model()->index(0xE9, 0));
        form.ui.ListBoxCharacterColours->scrollTo(form.ui.ListBoxCharacterColours->currentIndex());
        QTest::qWait(150);
        EXPECT_TRUE(form.grab().save(out + QStringLiteral("/settings.png")));
        form.colours_altered = false;
    }
    dataModule.reset();
    lx::FinaliseUnits();
    lx::ResetUnitsForTests();
    lx::ResetClosingFlagForTests();
    Global_YieldProcessProc = nullptr;
}
