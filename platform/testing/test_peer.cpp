#include "platform/testing/test_peer.h"

#include "platform/settings_library/pivotlib.h"
#include "platform/system/tools.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

namespace lxtest {

TestPeer::TestPeer(PeerOptions options, QObject *parent)
    : QObject(parent), m_options(std::move(options))
{
}

TestPeer::~TestPeer()
{
    // Another peer may have registered its window since, so the registration is cleared only while
    // it still names this one.
    if (m_registered && m_endpoint && GetShellWnd() == m_endpoint->handle()) {
        SetLXShellInitialised(false);
        SetShellWnd(0);
    }
}

bool TestPeer::start()
{
    // A second call opens and registers nothing; it only reports whether the endpoint listens.
    if (m_endpoint)
        return m_endpoint->isListening();
    const HWND handle = m_options.handle != 0 ? m_options.handle : AllocateWindowHandle();
    m_endpoint = std::make_unique<lx::WindowEndpoint>(handle);
    if (!m_endpoint->isListening())
        return false;
    if (!m_options.recordFile.isEmpty()) {
        m_record = std::make_unique<QFile>(m_options.recordFile);
        if (!m_record->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
            return false;
    }
    m_endpoint->onMessage = [this](std::uint32_t msg, std::uint32_t wParam, std::uint32_t lParam) {
        record({msg, wParam, lParam});
    };
    // Registration comes last, because other processes can find the window from then on: by now it
    // listens, the record file is open and the callback is set.
    if (m_options.registerAsController) {
        SetShellWnd(handle);
        SetLXShellInitialised(true);
        m_registered = true;
    }
    return true;
}

HWND TestPeer::handle() const
{
    return m_endpoint ? m_endpoint->handle() : 0;
}

bool TestPeer::waitForMessages(qsizetype count, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (m_messages.size() < count) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // The sleep keeps the loop from spinning when processEvents finds nothing to do.
        if (m_messages.size() < count)
            QThread::msleep(1);
    }
    return true;
}

void TestPeer::record(const lx::WindowMessage &message)
{
    m_messages.append(message);
    if (m_record) {
        m_record->write(QStringLiteral("%1 %2 %3\n")
                            .arg(message.msg)
                            .arg(message.wParam)
                            .arg(message.lParam)
                            .toLatin1());
        // Without the flush the line could stay in QFile's buffer, unseen by a test that polls the
        // file from another process.
        m_record->flush();
    }
}

QList<lx::WindowMessage> ReadPeerRecord(const QString &file)
{
    QList<lx::WindowMessage> messages;
    QFile in(file);
    // An unopenable file gives an empty list, so polling may begin before the peer has created it.
    if (!in.open(QIODevice::ReadOnly | QIODevice::Text))
        return messages;
    // Only whole lines: the peer may be writing the next one.
    const QList<QByteArray> lines = in.readAll().split('\n');
    // The last piece of the split is empty or an unfinished line, so it is left out: "16 1 0\n16
    // 2" gives two pieces, of which only "16 1 0" is read.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].split(' ');
        if (fields.size() != 3)
            continue;
        bool ok[3] = {};
        const lx::WindowMessage message{fields[0].toUInt(&ok[0]), fields[1].toUInt(&ok[1]),
                                        fields[2].toUInt(&ok[2])};
        if (ok[0] && ok[1] && ok[2])
            messages.append(message);
    }
    return messages;
}

QString TestPeerProgram()
{
    QString dir = qEnvironmentVariable("LX_TEST_BIN_DIR");
    if (dir.isEmpty())
        dir = QCoreApplication::applicationDirPath();
    return dir + QStringLiteral("/lx_test_peer");
}

QString InstallTestPeerAsController(const QString &binDir)
{
    if (!QDir().mkpath(binDir))
        return {};
    const QString link = binDir + QLatin1Char('/') + GetShortToolFilename(lxtool::controller);
    // QFile::link does not replace an existing file, so a link from an earlier call has to go
    // first.
    QFile::remove(link);
    return QFile::link(TestPeerProgram(), link) ? link : QString();
}

QString SuiteMutexName()
{
    return QStringLiteral("Lantrovex Tools mutex");
}

PeerProcess::~PeerProcess()
{
    stop();
}

bool PeerProcess::start(const QString &recordFile, const QStringList &extraArgs, int timeoutMs)
{
    m_record = recordFile;
    m_handle = 0;
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start(TestPeerProgram(),
                    QStringList{QStringLiteral("--record"), recordFile} + extraArgs);
    // Starting and becoming ready each get the full timeoutMs, so a call can take about twice
    // that.
    if (!m_process.waitForStarted(timeoutMs))
        return false;
    // The peer writes "ready <handle>" once its window listens and it is registered.
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        while (m_process.canReadLine()) {
            const QByteArray line = m_process.readLine().trimmed();
            if (line.startsWith("ready ")) {
                bool ok = false;
                // "ready " is six characters, so "ready 42" leaves "42". A handle of 0, or text
                // that is no number, makes the start fail.
                m_handle = line.mid(6).toUInt(&ok);
                return ok && m_handle != 0;
            }
        }
        if (m_process.state() == QProcess::NotRunning)
            return false;
        m_process.waitForReadyRead(static_cast<int>(qMax<qint64>(1, deadline.remainingTime())));
    }
    return false;
}

bool PeerProcess::waitForRecorded(qsizetype count, int timeoutMs) const
{
    const QDeadlineTimer deadline(timeoutMs);
    // Each round reads the whole file again. Lines that were in it before this run count too,
    // since the peer appends.
    while (recorded().size() < count) {
        if (deadline.hasExpired())
            return false;
        // Messages that waited for room in the peer's queue are sent from this event loop.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
    return true;
}

bool PeerProcess::stop(int timeoutMs)
{
    // A peer that ended by itself counts as stopped unless it crashed; the exit code matters only
    // when it ends within this call.
    if (m_process.state() == QProcess::NotRunning)
        return m_process.exitStatus() == QProcess::NormalExit;
    m_process.terminate();
    if (m_process.waitForFinished(timeoutMs))
        return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    // Having to kill the peer counts as failure even though it is gone afterwards.
    m_process.kill();
    m_process.waitForFinished(timeoutMs);
    return false;
}

} // namespace lxtest
