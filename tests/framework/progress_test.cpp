/*
 * Drives a progress object wired to a status bar and reads back what the bar's panels show. The
 * fixture puts a counter in the global yield hook, so a test can also see how often a report lets
 * the process run. The cases cover the panels, the skipping of unchanged percentages, positions
 * beyond 32 bits, and error boxes, which depend on whether the progress is hidden.
 */
#include "framework/lantro_minimal_progress.h"
#include "platform/system/globals.h"
#include "platform/system/units.h"
#include "platform/widgets/office_status_bar.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/suite_home.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace {
class ProgressInTool : public ::testing::Test
{
protected:
    ProgressInTool()
    {
        bar.initPanels();
        progress.SetProgressStatusBar(&bar);
        // The hook is global and the lambda holds this, so the destructor clears it before the
        // counter goes away.
        Global_YieldProcessProc = [this] { ++yields; };
    }
    ~ProgressInTool() override { Global_YieldProcessProc = nullptr; }

    lxtest::SuiteHome home;
    TAdvOfficeStatusBar bar;
    TProgressClass progress;
    int yields = 0;
};
} // namespace

TEST_F(ProgressInTool, PanelsFollowTheReports)
{
    progress.ClearAllAndShow(10, 20, sot_tool);
    EXPECT_EQ(bar.panelStyle(lx::spTaskBar), lx::PanelStyle::ProgressBar);
    EXPECT_TRUE(progress.ThisPercent(40));
    EXPECT_EQ(bar.panelProgress(lx::spTaskBar), 40);
    EXPECT_TRUE(progress.OverallPercent(70));
    EXPECT_EQ(bar.panelProgress(lx::spOverallBar), 70);
    // A short message is cut to 200 characters, so the 250 sent here lose their last 50.
    progress.ProgressShortMessage(QString(250, QLatin1Char('x')));
    EXPECT_EQ(bar.panelText(lx::spShortMessage), QString(200, QLatin1Char('x')));
    progress.ProgressLongMessage(QStringLiteral("long"));
    EXPECT_EQ(bar.panelText(lx::spLongMessage), QStringLiteral("long"));

    // Text style for the current task: a percentage shows as text in panel 0.
    progress.SetUsing_statusbar_progress_THIS(false);
    EXPECT_TRUE(progress.ThisPercent(55));
    EXPECT_EQ(bar.panelText(lx::spPercentText), QStringLiteral("55%"));

    progress.Hide();
    EXPECT_TRUE(progress.Hidden);
    EXPECT_EQ(bar.panelProgress(lx::spOverallBar), 0);
    EXPECT_EQ(bar.panelText(lx::spLongMessage), QString());
}

TEST_F(ProgressInTool, AnUnchangedPercentageDoesNothing)
{
    progress.ClearAllAndShow(0, 0, sot_tool);
    progress.ThisPercent(5);
    const int before = yields;
    EXPECT_FALSE(progress.ThisPercent(5));
    EXPECT_EQ(yields, before);
    EXPECT_TRUE(progress.ThisPercent(6));
    EXPECT_EQ(yields, before + 2); // once before, once after the work
}

TEST_F(ProgressInTool, PercentagesOfLargePositionsDoNotOverflow)
{
    progress.ClearAllAndShow(0, 0, sot_tool);
    // 3,000,000,000 is above the 32-bit maximum of 2,147,483,647 even before it is multiplied by
    // 100; three quarters of the total must give 75.
    progress.ProgressShortMessageOutOf(QStringLiteral("reading"), 3'000'000'000LL, 4'000'000'000LL);
    EXPECT_EQ(progress.CurrentPercent(), 75);
    // A total of 0 allows no division: the text is still taken and the percentage stays at 75.
    progress.ProgressShortMessageOutOf(QStringLiteral("no total"), 10, 0);
    EXPECT_EQ(progress.CurrentPercent(), 75);
    EXPECT_EQ(progress.ShortMessage(), QStringLiteral("no total"));
}

TEST_F(ProgressInTool, ErrorsAreBoxesAndAFatalErrorHaltsEvenWhenHidden)
{
    lxtest::ScopedRecordingDialogs dialogs;
    int haltCode = -1;
    lx::SetHaltHandler([&](int code) { haltCode = code; });

    progress.ClearAllAndShow(0, 0, sot_tool);
    progress.ShowError(QStringLiteral("bad thing"));
    ASSERT_EQ(dialogs->boxes.size(), 1);
    EXPECT_EQ(dialogs->boxes[0].text, QStringLiteral("bad thing"));

    progress.Hide();
    // A hidden progress opens no box for an ordinary error, so the count stays at 1. FatalError
    // below opens its box all the same, passes 1 to the halt handler and throws.
    progress.ShowError(QStringLiteral("hidden error"));
    EXPECT_EQ(dialogs->boxes.size(), 1);

    EXPECT_THROW(progress.FatalError(QStringLiteral("fatal")), std::runtime_error);
    ASSERT_EQ(dialogs->boxes.size(), 2);
    EXPECT_EQ(dialogs->boxes[1].text, QStringLiteral("fatal"));
    EXPECT_EQ(haltCode, 1);
    lx::SetHaltHandler({});
}
