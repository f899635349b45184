#include "framework/multi_tool_base.h"
#include "framework/tool_startup.h"
#include "framework/ui/tool_data_module.h"
#include "platform/system/globals.h"
#include "platform/system/units.h"
#include "platform/widgets/choosers.h"
#include "platform/zip/zip_archive.h"
#include "programs/glyphcensus/CharacterProfilerF.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/suite_home.h"

#include <QDir>
#include <QFile>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

// Screenshots of every page after a run over a folder with a zip, for a person to look at:
// set LX_SCREENSHOT_DIR (and run under a real display server) to write them.
TEST(CharProfilerScreens, PagesAfterARun)
{
    const QString out = qEnvironmentVariable("LX_SCREENSHOT_DIR");
    if (out.isEmpty())
        GTEST_SKIP() << "LX_SCREENSHOT_DIR not set";
    lxtest::SuiteHome home;
    lxtest::ScopedRecordingDialogs dialogs;
    lx::ResetUnitsForTests();
    lx::InitialiseFrameworkUnits(lxtool::glyphcensus);
    auto dataModule = std::make_unique<TDataModuleLantrovex>();
    const QString folder = home.file(QStringLiteral("texts"));
    QDir().mkpath(folder);
    {
        QFile f(folder + QStringLiteral("/a.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("Déjà vu, l'été « naïf » — 12 cafés.\r\nΑλφα βήτα; Привет мир!\r\n"
                               "日本語のテキスト\tand plain English words.\r\n")
                    .toUtf8());
    }
    lx::zip::ZipArchive zip;
    ASSERT_TRUE(zip.open(folder + QStringLiteral("/more.zip"), lx::zip::ZipArchive::Mode::Create));
    ASSERT_TRUE(zip.addBuffer(QStringLiteral("b.txt"),
                              QStringLiteral("Straße über Öl; ça va? ¿Qué tal?").toUtf8()));
    ASSERT_TRUE(zip.close());
    QDir().mkpath(out);
    {
        TFormCharProfiler form;
        form.create();
        form.show();
        QTest::qWait(100);
        form.ui.ElFolderNameEdit1->setText(folder);
        // The characters page after a characters run, the others after a chargram run.
        form.ButtonAnalyseClick();
        QTest::qWait(150);
        EXPECT_TRUE(form.grab().save(out + QStringLiteral("/characters.png")));
        form.ui.PageControl1->setCurrentWidget(form.ui.AdvOfficePageCharGrams);
        form.ButtonAnalyseClick();
        const QList<QPair<QWidget *, QString>> pages{
            {form.ui.AdvOfficePageCharGrams, QStringLiteral("chargrams")},
            {form.ui.TabSheetSettings, QStringLiteral("settings")},
            {form.ui.TabSheetSourceText, QStringLiteral("source_text")}};
        for (const auto &[page, name] : pages) {
            form.ui.PageControl1->setCurrentWidget(page);
            QTest::qWait(150);
            EXPECT_TRUE(form.grab().save(out + u'/' + name + QStringLiteral(".png")));
        }
    }
    dataModule.reset();
    lx::FinaliseUnits();
    lx::ResetUnitsForTests();
    lx::ResetClosingFlagForTests();
    Global_YieldProcessProc = nullptr;
}
