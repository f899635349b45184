#include "framework/lantro_minimal_progress.h"
#include "framework/multi_tool_base.h"
#include "framework/tool_startup.h"
#include "framework/ui/tool_data_module.h"
#include "framework/ui/utilities_base_repository_form.h"
#include "platform/resources/resources.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/system/units.h"
#include "platform/testing/test_peer.h"
#include "platform/widgets/office_status_bar.h"
#include "tests/support/suite_home.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <memory>

namespace {
// A form whose run the test starts and ends by hand.
class FormWithARun : public TUtilitiesBaseRepositoryForm
{
public:
    bool running = false;
    bool mayClose = true;
    int stopsAsked = 0;

    bool Running() const override { return running; }
    void endRun()
    {
        running = false;
        (void)CloseIfPutOff();
    }

protected:
    void StopRunForClose() override { ++stopsAsked; }
    bool FormCloseQuery() override { return mayClose; }
};
} // namespace

TEST(BaseForm, LinksTheToolToTheControllerAndUnlinksItAtShutDown)
{
    lxtest::SuiteHome home;
    lx::ResetUnitsForTests();
    lx::InitialiseFrameworkUnits(lxtool::duomatch);
    lxtest::PeerProcess peer;
    ASSERT_TRUE(peer.start(home.file(QStringLiteral("record.txt"))));
    {
        TDataModuleLantrovex dm;
        TUtilitiesBaseRepositoryForm form;
        form.create();
        ASSERT_NE(global_own_HWnd, 0u);
        EXPECT_EQ(GetActiveMainToolWindow(), global_own_HWnd);
        EXPECT_TRUE(GetToolWindows(lxtool::duomatch).contains(global_own_HWnd));
        EXPECT_EQ(QFileInfo(form.TheIniName()).fileName(), QStringLiteral("duomatch.ini"));

        // The status bar is the progress reporter's, idle: bars at 0 and Stop disabled.
        auto *bar = form.ui.AdvOfficeStatusBar1;
        EXPECT_EQ(global_progress->ProgressStatusBar(), bar);
        EXPECT_FALSE(bar->stopEnabled(lx::spStop));
        form.ResetProgressAndStopButton(false);
        EXPECT_TRUE(bar->stopEnabled(lx::spStop));
        EXPECT_TRUE(form.SetStatusProgressBar2(30));
        EXPECT_FALSE(form.SetStatusProgressBar2(30));
        form.SetStatusPanelText(QStringLiteral("ready"));
        EXPECT_EQ(bar->panelText(lx::spLongMessage), QStringLiteral("ready"));
        form.ShowCountOutOfTotal(3, 1200);
        EXPECT_EQ(bar->panelText(lx::spLongMessage),
                  lx::FormatRes(u"_LXNManyOutOfN", {3.0, 1200.0}));
        EXPECT_TRUE(bar->panelText(lx::spLongMessage).contains(QStringLiteral("1,200")));

        ASSERT_TRUE(peer.waitForRecorded(2));

        // The progress reporter in the form's own status bar, then at the controller.
        global_progress->ClearAllAndShow(0, 0, sot_tool);
        global_progress->ThisPercent(40);
        global_progress->OverallPercent(60);
        global_progress->ProgressShortMessage(QStringLiteral("counting"));
        EXPECT_EQ(bar->panelProgress(lx::spTaskBar), 40);
        EXPECT_EQ(bar->panelProgress(lx::spOverallBar), 60);
        EXPECT_EQ(bar->panelText(lx::spShortMessage), QStringLiteral("counting"));
        EXPECT_EQ(peer.recorded().size(), 2);              // nothing went to the controller
        global_progress->ClearAllAndShow(0, 0, sot_shell); // 6100, 6112
        global_progress->ThisPercent(10);                  // 6104
        ASSERT_TRUE(peer.waitForRecorded(8));
        const auto progress = peer.recorded();
        EXPECT_EQ(progress[3].wParam & 0xFFFF, 6100u);
        EXPECT_EQ(progress[5].wParam & 0xFFFF, 6112u);
        EXPECT_EQ(progress[7].wParam & 0xFFFF, 6104u);
        form.shutdown();
        form.shutdown(); // once only
        EXPECT_TRUE(ToolIsClosing());
    }
    ASSERT_TRUE(peer.waitForRecorded(10));
    const auto got = peer.recorded();
    ASSERT_EQ(got.size(), 10);
    EXPECT_EQ(got[1].wParam & 0xFFFF, 4601u);
    EXPECT_EQ(got[9].wParam & 0xFFFF, 4600u);
    lx::FinaliseUnits();
    lx::ResetUnitsForTests();
    lx::ResetClosingFlagForTests();
    Global_YieldProcessProc = nullptr;
}

// Nothing process-wide points into a form once it is gone: progress reported afterwards (which
// brings the application to the front) touches no freed form, and a form that goes leaves the
// hook of the form that came after it in place.
TEST(BaseForm, LeavesNoHookIntoItselfOnceGone)
{
    lxtest::SuiteHome home;
    lx::ResetUnitsForTests();
    lx::InitialiseFrameworkUnits(lxtool::duomatch);
    auto &toFront = lx::frameworkHooks().bringApplicationToFront;
    {
        TUtilitiesBaseRepositoryForm form;
        form.create();
        EXPECT_TRUE(toFront);
        EXPECT_EQ(global_progress->ProgressStatusBar(), form.ui.AdvOfficeStatusBar1);
    }
    EXPECT_FALSE(toFront);
    EXPECT_EQ(global_progress->ProgressStatusBar(), nullptr);
    global_progress->ClearAllAndShow(0, 0, sot_tool);
    global_progress->ThisPercent(50);
    global_progress->Hide();
    EXPECT_TRUE(HideProgressTemporarily());
    EXPECT_TRUE(ShowProgressAgain());

    auto first = std::make_unique<TUtilitiesBaseRepositoryForm>();
    first->create();
    auto second = std::make_unique<TUtilitiesBaseRepositoryForm>();
    second->create();
    first.reset();
    ASSERT_TRUE(toFront);
    toFront();
    second.reset();
    EXPECT_FALSE(toFront);

    lx::FinaliseUnits();
    lx::ResetUnitsForTests();
    lx::ResetClosingFlagForTests();
    Global_YieldProcessProc = nullptr;
}

// A close asked during a run asks the run to stop and waits for it: the form closes from the
// event loop once the run has returned. Out of a run the form's close query decides.
TEST(BaseForm, CloseDuringARunWaitsForTheRun)
{
    lxtest::SuiteHome home;
    lx::ResetUnitsForTests();
    lx::InitialiseFrameworkUnits(lxtool::duomatch);
    {
        FormWithARun form;
        form.create();
        form.show();
        form.running = true;
        EXPECT_FALSE(form.close());
        EXPECT_FALSE(form.close());
        EXPECT_EQ(form.stopsAsked, 2);
        QCoreApplication::processEvents();
        EXPECT_TRUE(form.isVisible());
        form.endRun();
        EXPECT_TRUE(form.isVisible()); // not closed under the returning run
        QCoreApplication::processEvents();
        EXPECT_FALSE(form.isVisible());

        // The close was carried out once: a later run that nobody closes leaves the form open.
        form.show();
        form.running = true;
        form.endRun();
        QCoreApplication::processEvents();
        EXPECT_TRUE(form.isVisible());
        form.mayClose = false;
        EXPECT_FALSE(form.close());
        EXPECT_TRUE(form.isVisible());
        form.mayClose = true;
        EXPECT_TRUE(form.close());
        EXPECT_EQ(form.stopsAsked, 2);
    }
    lx::FinaliseUnits();
    lx::ResetUnitsForTests();
    lx::ResetClosingFlagForTests();
    Global_YieldProcessProc = nullptr;
}
