#pragma once

// A stand-in for the suite's controller, for tests: it owns a window, registers it as the
// controller's window in the settings library and records every message posted to it. Tests
// use it in-process (TestPeer) or run it as a separate program (PeerProcess, lx_test_peer).

#include "platform/windows_services/windows_services.h"

#include <QFile>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QString>

#include <memory>

namespace lxtest {

// The program's options, from its command line or (when it is started as the controller's
// program file, with no arguments) from LX_TEST_PEER_RECORD and LX_TEST_PEER_LIFETIME_MS.
struct PeerOptions
{
    // Each message is appended to this file as a line "msg wParam lParam" (decimal) and
    // flushed at once. Empty: messages are only kept in memory.
    QString recordFile;
    // The window handle to use; 0 allocates one from the settings library.
    HWND handle = 0;
    // Registers the window as the controller's and the controller as initialised.
    bool registerAsController = true;
};

// The controller stand-in in this process.
class TestPeer : public QObject
{
    Q_OBJECT
public:
    explicit TestPeer(PeerOptions options = {}, QObject *parent = nullptr);
    // Takes the registration back when the controller's window is still this one.
    ~TestPeer() override;
    Q_DISABLE_COPY_MOVE(TestPeer)

    // Binds the window and registers it; false when the window cannot listen.
    [[nodiscard]] bool start();
    HWND handle() const;
    const QList<lx::WindowMessage> &messages() const { return m_messages; }
    // Handles events until at least count messages have arrived; false at the timeout.
    bool waitForMessages(qsizetype count, int timeoutMs = 5000);

private:
    void record(const lx::WindowMessage &message);

    PeerOptions m_options;
    std::unique_ptr<lx::WindowEndpoint> m_endpoint;
    std::unique_ptr<QFile> m_record;
    QList<lx::WindowMessage> m_messages;
    bool m_registered = false;
};

// The messages of a record file, in order; lines that do not parse are skipped.
QList<lx::WindowMessage> ReadPeerRecord(const QString &file);

// The lx_test_peer program: in $LX_TEST_BIN_DIR, else beside the running program.
QString TestPeerProgram();

// Makes lx_test_peer startable as the controller's program file in binDir (a symbolic link
// named like the controller's program), so that a test can point LANTROVEX_BIN_DIR there.
// Returns the link's path, empty on failure.
QString InstallTestPeerAsController(const QString &binDir);

// The name of the suite's mutex that the peer program holds while it runs.
QString SuiteMutexName();

// lx_test_peer as a child process. The destructor stops it.
class PeerProcess
{
public:
    PeerProcess() = default;
    ~PeerProcess();
    PeerProcess(const PeerProcess &) = delete;
    PeerProcess &operator=(const PeerProcess &) = delete;

    // Runs the peer recording to recordFile, with further arguments, and waits until it
    // reports its window listening. False when it does not start or report in time.
    [[nodiscard]] bool start(const QString &recordFile, const QStringList &extraArgs = {},
                             int timeoutMs = 10000);
    HWND handle() const { return m_handle; }
    QList<lx::WindowMessage> recorded() const { return ReadPeerRecord(m_record); }
    // Handles this process's events while it waits until the record holds at least count
    // messages; false at the timeout.
    bool waitForRecorded(qsizetype count, int timeoutMs = 5000) const;
    // Ends the peer with SIGTERM; true when it has exited (killed after the timeout).
    bool stop(int timeoutMs = 5000);
    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }

private:
    QProcess m_process;
    QString m_record;
    HWND m_handle = 0;
};

} // namespace lxtest
