/*
 * Checks the messages a tool window posts to the controller's window, and the starting of the
 * controller program. A peer process plays the controller: once started, its window is what
 * GetShellWnd returns, and it records what it receives. One post arrives as two records, an
 * announcement with the tool and its window and then the message proper, so post i is found at 2*i
 * and 2*i+1. A peer has to be running before the posts, and the tests wait for the expected number
 * of records before reading them.
 */
#include "framework/lantro_minimal.h"
#include "framework/lantro_minimal_progress.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/system/globals.h"
#include "platform/testing/test_peer.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/suite_home.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

namespace {
constexpr std::uint32_t kAnnounce = 0x400 + 228;
constexpr std::uint32_t kToolMessage = 0x400 + 1;

// A tool with its own window, as the base form sets it up.
class ToolWindow : public ::testing::Test
{
protected:
    ToolWindow()
    {
        SetCurrentTool(lxtool::duomatch);
        // Posting needs this handle: while it is 0, PostToShellWindow returns false. It also
        // travels as lParam in both records of a post.
        global_own_HWnd = AllocateWindowHandle();
    }
    ~ToolWindow() override
    {
        // Both settings belong to the process, not to the test. Clearing them here also covers a
        // test that leaves early at an ASSERT.
        global_own_HWnd = 0;
        qunsetenv("LANTROVEX_BIN_DIR");
    }
    lxtest::SuiteHome home;
};
} // namespace

TEST_F(ToolWindow, PostsThePairToTheControllerWithItsPacking)
{
    lxtest::PeerProcess peer;
    ASSERT_TRUE(peer.start(home.file(QStringLiteral("record.txt"))));
    ASSERT_EQ(GetShellWnd(), peer.handle());

    EXPECT_TRUE(PostToShellWindow(lxmsg::MainFormCreated));
    ASSERT_TRUE(peer.waitForRecorded(2));
    const auto got = peer.recorded();
    EXPECT_EQ(got[0].msg, kAnnounce);
    EXPECT_EQ(got[0].wParam, lxtool::duomatch);
    EXPECT_EQ(got[0].lParam, global_own_HWnd);
    EXPECT_EQ(got[1].msg, kToolMessage);
    // Two numbers share wParam: 4601 in the low 16 bits and 7 in the high 16 bits, 463353
    // together.
    EXPECT_EQ(got[1].wParam, 4601u | (7u << 16));
    EXPECT_EQ(got[1].lParam, global_own_HWnd);
}

TEST_F(ToolWindow, ProgressAtTheControllerPostsItsCodesInOrder)
{
    lxtest::PeerProcess peer;
    ASSERT_TRUE(peer.start(home.file(QStringLiteral("record.txt"))));
    TProgressClass progress;
    progress.ClearAllAndShow(0, 0, sot_shell);                 // 6100, 6112
    progress.ThisPercent(10);                                  // 6104
    progress.OverallPercent(20);                               // 6105
    progress.ProgressShortMessage(QStringLiteral("counting")); // 6113
    progress.ProgressLongMessage(QStringLiteral("details"));   // 6106
    progress.RunningWords(5);                                  // 6108
    progress.Memory();                                         // 6101
    progress.ShowTimeToGo();                                   // 6102
    progress.Hide(); // clears both bars (6104, 6105), then 6107
    const std::uint32_t expected[] = {6100, 6112, 6104, 6105, 6113, 6106,
                                      6108, 6101, 6102, 6104, 6105, 6107};
    // Twelve codes make 24 records, because each post brings its own announcement.
    ASSERT_TRUE(peer.waitForRecorded(2 * std::size(expected)));
    const auto got = peer.recorded();
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(got[2 * i].msg, kAnnounce) << i;
        // The mask keeps the low 16 bits, where the code is; the high half is not compared here.
        EXPECT_EQ(got[2 * i + 1].wParam & 0xFFFF, expected[i]) << i;
    }
    // The controller reads the record the tool handed over before the post.
    tProgressParams params{};
    GetProgressParams(&params);
    // 'c' begins "counting", so the short message is expected at byte 28 even after the later
    // calls, Hide included.
    EXPECT_EQ(params.bytes[28], 'c');
}

TEST_F(ToolWindow, PostsNothingWithoutAWindowOrAController)
{
    EXPECT_FALSE(PostToShellWindow(lxmsg::MainFormCreated)); // no controller
    {
        // The inner block ends this peer before the separate process takes over as controller.
        lxtest::TestPeer self({QString(), global_own_HWnd, true});
        ASSERT_TRUE(self.start());
        EXPECT_FALSE(PostToShellWindow(lxmsg::MainFormCreated)); // the controller is this window
    }
    lxtest::PeerProcess peer;
    ASSERT_TRUE(peer.start(home.file(QStringLiteral("record.txt"))));
    global_own_HWnd = 0;
    EXPECT_FALSE(PostToShellWindow(lxmsg::MainFormCreated));
    EXPECT_TRUE(peer.recorded().isEmpty());
}

TEST_F(ToolWindow, StartsTheControllerOnlyFromAnExecutableProgramFile)
{
    lxtest::ScopedRecordingDialogs dialogs;
    const QString bin = home.file(QStringLiteral("bin"));
    ASSERT_TRUE(QDir().mkpath(bin));
    qputenv("LANTROVEX_BIN_DIR", bin.toLocal8Bit());
    SetStartAToolWaitForTests(5000);

    // Missing: false at once, no box.
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(StartATool(lxtool::controller, QString(), false, false));
    // The timer counts milliseconds, so the limit of one second shows that the call did not sit
    // out the wait.
    EXPECT_LT(t.elapsed(), 1000);

    // Not executable: false, no box.
    const QString file = bin + QStringLiteral("/lantrovex");
    {
        // The block closes the file before the start is tried. A file created this way gets no
        // execute permission by default.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a program");
    }
    EXPECT_FALSE(StartATool(lxtool::controller, QString(), false, false));
    EXPECT_TRUE(dialogs->boxes.isEmpty());
    QFile::remove(file);

    // Startable: the peer registers itself as the controller and the wait ends.
    qputenv("LX_TEST_PEER_RECORD", home.file(QStringLiteral("started.txt")).toLocal8Bit());
    // The started program inherits the environment, which is how it learns its record file and
    // lifetime. It must still be running at the second StartATool call below.
    qputenv("LX_TEST_PEER_LIFETIME_MS", "3000");
    ASSERT_FALSE(lxtest::InstallTestPeerAsController(bin).isEmpty());
    EXPECT_TRUE(StartATool(lxtool::controller, QString(), false, false));
    EXPECT_NE(GetShellWnd(), 0u);
    // Running now: true at once, nothing started.
    t.restart();
    EXPECT_TRUE(StartATool(lxtool::controller, QString(), false, false));
    EXPECT_LT(t.elapsed(), 1000);
    qunsetenv("LX_TEST_PEER_RECORD");
    qunsetenv("LX_TEST_PEER_LIFETIME_MS");
    EXPECT_TRUE(dialogs->boxes.isEmpty());

    SetStartAToolWaitForTests(30000);
}
