/*
 * Checks the test peer that plays the controller, both as a separate process and as an object
 * inside the test. In each form it must be found as the shell window, receive posted messages in
 * order, and be gone after it ends. The process form writes its messages to a record file, which
 * the tests read back. A SuiteHome is made first in each test, before the peer starts, and so
 * outlives it.
 */
#include "platform/settings_library/pivotlib.h"
#include "platform/system/tools.h"
#include "platform/testing/test_peer.h"
#include "platform/windows_services/windows_services.h"
#include "tests/support/suite_home.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QThread>

#include <functional>
#include <gtest/gtest.h>

namespace {

using lx::WindowMessage;

// Events are processed between the checks, so conditions that depend on this process's own event
// loop can come true. The condition is tested before the deadline, so it gets one more chance
// after the last sleep.
bool waitUntil(const std::function<bool()> &done, int timeoutMs = 10000)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(5);
    }
    return true;
}

// Sets an environment variable for the lifetime of the object.
class ScopedEnv
{
public:
    // The old state is read in the initialisers, before the body overwrites it. Only the pointer
    // to the name is kept, so the name must outlive the object; the string literals used here do.
    ScopedEnv(const char *name, const QString &value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        qputenv(name, value.toLocal8Bit());
    }
    ~ScopedEnv()
    {
        // A variable that was set but empty is put back as empty, not removed, which the old value
        // alone could not tell apart.
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
    // A copy would restore the variable a second time, at the end of its own life.
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};

TEST(TestPeerProcess, RegistersRecordsEveryMessageInOrderAndLeavesOnSigterm)
{
    lxtest::SuiteHome home;
    const QString mutex = lxtest::SuiteMutexName();
    EXPECT_FALSE(lx::NamedMutexIsHeld(mutex));

    lxtest::PeerProcess peer;
    ASSERT_TRUE(peer.start(home.file(QStringLiteral("record.txt"))));
    const HWND shell = peer.handle();
    EXPECT_EQ(GetShellWnd(), shell);
    EXPECT_TRUE(GetLXShellInitialised());
    EXPECT_TRUE(lx::NamedMutexIsHeld(mutex));

    // A burst far beyond the socket's short kernel queue: nothing is lost or reordered.
    QList<WindowMessage> sent;
    for (std::uint32_t i = 0; i < 300; ++i) {
        // The second message packs two numbers into wParam: 7 in the upper 16 bits and a code from
        // 6100 to 6113 in the lower ones. For i = 0 that is 458752 + 6100 = 464852. The changing
        // code makes swapped messages visible.
        const WindowMessage pair[2] = {{lx::WM_USER + 228, 7, 42},
                                       {lx::WM_USER + 1, (7u << 16) | (6100 + i % 14), 42}};
        for (const WindowMessage &m : pair) {
            ASSERT_TRUE(lx::PostMessageW(shell, m.msg, m.wParam, m.lParam));
            sent.append(m);
        }
    }
    // All 600 messages must be in the record before the lists are compared, because the peer
    // writes them in its own process and time.
    ASSERT_TRUE(peer.waitForRecorded(sent.size(), 20000));
    EXPECT_EQ(peer.recorded(), sent);

    EXPECT_TRUE(peer.stop()); // a clean exit on SIGTERM
    EXPECT_FALSE(QFileInfo::exists(lx::WindowSocketPath(shell)));
    EXPECT_FALSE(lx::PostMessageW(shell, lx::WM_USER + 1, 4600, 42));
    EXPECT_EQ(GetShellWnd(), 0u);
    EXPECT_FALSE(lx::NamedMutexIsHeld(mutex));
}

TEST(TestPeerProcess, MutexHeldByAnotherProcessCannotBeTaken)
{
    lxtest::SuiteHome home;
    lxtest::PeerProcess peer;
    ASSERT_TRUE(peer.start(home.file(QStringLiteral("record.txt"))));
    // The peer process holds the mutex while it runs. After stop() the same call succeeds, so the
    // name is free again once its holder has ended.
    EXPECT_FALSE(lx::AcquireNamedMutex(lxtest::SuiteMutexName()));
    ASSERT_TRUE(peer.stop());
    EXPECT_TRUE(lx::AcquireNamedMutex(lxtest::SuiteMutexName()));
}

// Started the way a tool starts the controller: its program file, no arguments, detached.
TEST(TestPeerProcess, StartsDetachedAsTheControllersProgramFile)
{
    lxtest::SuiteHome home;
    const QString binDir = home.file(QStringLiteral("bin"));
    ASSERT_FALSE(lxtest::InstallTestPeerAsController(binDir).isEmpty());
    const QString record = home.file(QStringLiteral("record.txt"));
    // The variables must be set before the start, since the child gets its environment then and no
    // arguments are passed. They are restored at the end of the test.
    const ScopedEnv bin("LANTROVEX_BIN_DIR", binDir);
    const ScopedEnv recordEnv("LX_TEST_PEER_RECORD", record);
    // The peer ends after 1.5 seconds, so finding its window, posting and reading the record must
    // all fit into that time.
    const ScopedEnv lifetime("LX_TEST_PEER_LIFETIME_MS", QStringLiteral("1500"));

    ASSERT_TRUE(lx::StartProgramDetached(GetFullToolFilename(lxtool::controller)));
    // A detached start says nothing about readiness, so the handle is asked for only after the
    // shell reports itself initialised.
    ASSERT_TRUE(waitUntil([] { return GetLXShellInitialised(); }));
    const HWND shell = GetShellWnd();
    ASSERT_NE(shell, 0u);
    ASSERT_TRUE(lx::PostMessageW(shell, lx::WM_USER + 1, 4601, 9));
    ASSERT_TRUE(waitUntil([&] { return lxtest::ReadPeerRecord(record).size() == 1; }));
    EXPECT_EQ(lxtest::ReadPeerRecord(record), (QList<WindowMessage>{{lx::WM_USER + 1, 4601, 9}}));
    // It ends by itself at the end of its lifetime and takes its window away.
    EXPECT_TRUE(waitUntil([&] { return !QFileInfo::exists(lx::WindowSocketPath(shell)); }));
}

TEST(TestPeer, InProcessPeerIsTheControllerUntilDestroyed)
{
    lxtest::SuiteHome home;
    // Kept outside the inner block so that the last check can post to the old handle after the
    // peer is destroyed.
    HWND handle = 0;
    {
        lxtest::TestPeer peer;
        ASSERT_TRUE(peer.start());
        handle = peer.handle();
        EXPECT_EQ(GetShellWnd(), handle);
        EXPECT_TRUE(GetLXShellInitialised());
        ASSERT_TRUE(lx::PostMessageW(GetShellWnd(), lx::WM_USER + 228, 7, 5));
        ASSERT_TRUE(peer.waitForMessages(1));
        EXPECT_EQ(peer.messages(), (QList<WindowMessage>{{lx::WM_USER + 228, 7, 5}}));
    }
    EXPECT_EQ(GetShellWnd(), 0u);
    EXPECT_FALSE(GetLXShellInitialised());
    EXPECT_FALSE(lx::PostMessageW(handle, lx::WM_USER + 1, 4600, 5));
}

} // namespace
