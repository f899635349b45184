#include "platform/windows_services/windows_services.h"

#include "platform/system/paths.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <QProcess>
#include <QSocketNotifier>
#include <QtEndian>

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <unordered_map>

namespace lx {
namespace {

using Datagram = std::array<char, kWindowMessageSize>;

// Messages waiting for one remote window whose socket queue was full (a posted-message queue
// holds this many on the original platform too).
constexpr std::size_t kMaxWaitingMessages = 10000;
// Datagrams read in one go before the event loop gets control back.
constexpr int kMaxReadsPerWakeUp = 256;

bool makeAddress(const QString &path, sockaddr_un *addr, socklen_t *length)
{
    const QByteArray encoded = QFile::encodeName(path);
    std::memset(addr, 0, sizeof *addr);
    if (encoded.isEmpty() || static_cast<std::size_t>(encoded.size()) >= sizeof addr->sun_path)
        return false;
    addr->sun_family = AF_UNIX;
    std::memcpy(addr->sun_path, encoded.constData(), static_cast<std::size_t>(encoded.size()));
    *length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + encoded.size() + 1);
    return true;
}

int datagramSocket()
{
    return ::socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
}

// A datagram socket connected to path; -1 when nothing listens there.
int connectTo(const QString &path)
{
    sockaddr_un addr;
    socklen_t length = 0;
    if (!makeAddress(path, &addr, &length))
        return -1;
    const int fd = datagramSocket();
    if (fd < 0)
        return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&addr), length) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// -1 on error (errno set), else the bytes sent.
ssize_t sendDatagram(int fd, const Datagram &datagram)
{
    ssize_t sent = 0;
    do {
        sent = ::send(fd, datagram.data(), datagram.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    return sent;
}

bool wouldBlock()
{
    return errno == EAGAIN || errno == EWOULDBLOCK;
}

QEvent::Type messageEventType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

class WindowMessageEvent final : public QEvent
{
public:
    explicit WindowMessageEvent(const WindowMessage &m) : QEvent(messageEventType()), message(m) {}
    WindowMessage message;
};

// The endpoints of this process by handle.
QHash<HWND, WindowEndpoint *> &endpoints()
{
    static QHash<HWND, WindowEndpoint *> map;
    return map;
}

// Datagrams for one remote window that found its socket queue full, with a socket connected
// to it and a notifier that sends them when the queue has room again.
struct Outbox
{
    int fd = -1;
    std::unique_ptr<QSocketNotifier> notifier;
    std::deque<Datagram> waiting;

    void disconnect()
    {
        if (notifier)
            notifier->setEnabled(false);
        if (fd >= 0)
            ::close(fd);
        fd = -1;
        waiting.clear();
    }
    ~Outbox() { disconnect(); }
};

std::unordered_map<HWND, Outbox> &outboxes()
{
    static std::unordered_map<HWND, Outbox> map;
    return map;
}

void dropOutboxesAtExit()
{
    FlushPostedMessages(500);
    outboxes().clear();
}

// Sends waiting datagrams until the receiver's queue is full again; called by the notifier.
void sendWaiting(HWND wnd)
{
    const auto it = outboxes().find(wnd);
    if (it == outboxes().end())
        return;
    Outbox &box = it->second;
    while (!box.waiting.empty()) {
        if (sendDatagram(box.fd, box.waiting.front()) == kWindowMessageSize) {
            box.waiting.pop_front();
            continue;
        }
        if (!wouldBlock())
            box.disconnect(); // the receiver has gone: its messages go with it
        return;
    }
    box.notifier->setEnabled(false);
}

// Keeps a datagram until the receiver's queue has room; false when it cannot wait.
bool keepWaiting(HWND wnd, Outbox &box, const Datagram &datagram)
{
    if (box.waiting.size() >= kMaxWaitingMessages)
        return false;
    if (!box.notifier) {
        if (!QCoreApplication::instance())
            return false;
        static bool routineAdded = false;
        if (!routineAdded) {
            qAddPostRoutine(dropOutboxesAtExit);
            routineAdded = true;
        }
        box.notifier = std::make_unique<QSocketNotifier>(QSocketNotifier::Write);
        QObject::connect(box.notifier.get(), &QSocketNotifier::activated,
                         [wnd] { sendWaiting(wnd); });
    }
    if (box.notifier->socket() != box.fd)
        box.notifier->setSocket(box.fd);
    box.waiting.push_back(datagram);
    box.notifier->setEnabled(true);
    return true;
}

bool postToOtherProcess(HWND wnd, const Datagram &datagram)
{
    Outbox &box = outboxes()[wnd];
    if (box.fd >= 0 && !box.waiting.empty())
        return keepWaiting(wnd, box, datagram);
    // A second try reconnects a socket whose receiver went away: a new endpoint may be there.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (box.fd < 0) {
            box.fd = connectTo(WindowSocketPath(wnd));
            if (box.fd < 0) {
                if (!box.notifier)
                    outboxes().erase(wnd);
                return false;
            }
        }
        if (sendDatagram(box.fd, datagram) == kWindowMessageSize)
            return true;
        if (wouldBlock())
            return keepWaiting(wnd, box, datagram);
        box.disconnect();
    }
    return false;
}

// The lock files of named mutexes held by this process, by path, with their descriptors.
QHash<QString, int> &heldMutexes()
{
    static QHash<QString, int> map;
    return map;
}

QString mutexPath(const QString &name)
{
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String(".") ||
        name == QLatin1String(".."))
        return {};
    const QString dir = SuiteRuntimeDir();
    return dir.isEmpty() ? QString() : dir + QLatin1Char('/') + name + QStringLiteral(".lock");
}

} // namespace

QByteArray EncodeWindowMessage(const WindowMessage &message)
{
    QByteArray out(kWindowMessageSize, Qt::Uninitialized);
    char *p = out.data();
    qToLittleEndian<quint32>(kWindowMessageMagic, p);
    qToLittleEndian<quint32>(message.msg, p + 4);
    qToLittleEndian<quint32>(message.wParam, p + 8);
    qToLittleEndian<quint32>(message.lParam, p + 12);
    return out;
}

bool DecodeWindowMessage(const char *data, qsizetype size, WindowMessage *message)
{
    if (size != kWindowMessageSize || qFromLittleEndian<quint32>(data) != kWindowMessageMagic)
        return false;
    message->msg = qFromLittleEndian<quint32>(data + 4);
    message->wParam = qFromLittleEndian<quint32>(data + 8);
    message->lParam = qFromLittleEndian<quint32>(data + 12);
    return true;
}

QString WindowSocketPath(HWND handle)
{
    if (handle == 0)
        return {};
    const QString dir = SuiteRuntimeDir();
    return dir.isEmpty() ? QString() : dir + QStringLiteral("/w%1.sock").arg(handle);
}

WindowEndpoint::WindowEndpoint(HWND handle, QObject *parent) : QObject(parent), m_handle(handle)
{
    if (handle == 0 || endpoints().contains(handle))
        return;
    const QString path = WindowSocketPath(handle);
    sockaddr_un addr;
    socklen_t length = 0;
    if (path.isEmpty() || !makeAddress(path, &addr, &length))
        return;
    const QByteArray encoded = QFile::encodeName(path);
    struct stat st
    {
    };
    if (::lstat(encoded.constData(), &st) == 0) {
        const int probe = connectTo(path);
        if (probe >= 0) {
            ::close(probe); // a live endpoint owns this handle
            return;
        }
        if (!S_ISDIR(st.st_mode))
            ::unlink(encoded.constData());
    }
    const int fd = datagramSocket();
    if (fd < 0)
        return;
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&addr), length) != 0 ||
        ::lstat(encoded.constData(), &st) != 0) {
        ::close(fd);
        return;
    }
    m_fd = fd;
    m_inode = st.st_ino;
    m_path = path;
    m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &WindowEndpoint::readPending);
    endpoints().insert(handle, this);
}

WindowEndpoint::~WindowEndpoint()
{
    if (m_fd < 0)
        return;
    endpoints().remove(m_handle);
    delete m_notifier;
    ::close(m_fd);
    // Only our own socket file goes: never one that a later endpoint bound at the same path.
    const QByteArray encoded = QFile::encodeName(m_path);
    struct stat st
    {
    };
    if (::lstat(encoded.constData(), &st) == 0 && st.st_ino == m_inode)
        ::unlink(encoded.constData());
}

bool WindowEndpoint::isListening() const
{
    return m_fd >= 0;
}

bool WindowEndpoint::event(QEvent *e)
{
    if (e->type() == messageEventType()) {
        deliver(static_cast<WindowMessageEvent *>(e)->message);
        return true;
    }
    return QObject::event(e);
}

void WindowEndpoint::readPending()
{
    const QPointer<WindowEndpoint> self(this);
    for (int i = 0; i < kMaxReadsPerWakeUp; ++i) {
        char buffer[kWindowMessageSize + 1];
        // MSG_TRUNC reports a longer datagram's real size, so it cannot pass for a message.
        const ssize_t size = ::recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT | MSG_TRUNC);
        if (size < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        WindowMessage message;
        if (!DecodeWindowMessage(buffer, size, &message))
            continue;
        deliver(message);
        if (!self)
            return;
    }
}

void WindowEndpoint::deliver(const WindowMessage &message)
{
    // A copy, so that a handler that replaces onMessage runs to its end.
    const auto handler = onMessage;
    if (handler)
        handler(message.msg, message.wParam, message.lParam);
}

bool PostMessageW(HWND wnd, std::uint32_t msg, std::uint32_t wParam, std::uint32_t lParam)
{
    if (wnd == 0)
        return false;
    const WindowMessage message{msg, wParam, lParam};
    if (WindowEndpoint *own = endpoints().value(wnd)) {
        QCoreApplication::postEvent(own, new WindowMessageEvent(message));
        return true;
    }
    Datagram datagram;
    const QByteArray encoded = EncodeWindowMessage(message);
    std::memcpy(datagram.data(), encoded.constData(), datagram.size());
    return postToOtherProcess(wnd, datagram);
}

bool FlushPostedMessages(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    bool allSent = true;
    for (auto &[wnd, box] : outboxes()) {
        while (!box.waiting.empty()) {
            if (sendDatagram(box.fd, box.waiting.front()) == kWindowMessageSize) {
                box.waiting.pop_front();
                continue;
            }
            if (!wouldBlock()) {
                box.disconnect();
                break;
            }
            pollfd pfd{box.fd, POLLOUT, 0};
            const auto left = static_cast<int>(deadline.remainingTime());
            if (left <= 0 || ::poll(&pfd, 1, left) <= 0) {
                allSent = false;
                break;
            }
        }
        if (box.notifier && box.waiting.empty())
            box.notifier->setEnabled(false);
    }
    return allSent;
}

bool StartProgramDetached(const QString &file, const QStringList &args)
{
    if (file.isEmpty())
        return false;
    const QFileInfo info(file);
    if (!info.isFile() || !info.isExecutable())
        return false;
    // The absolute path keeps QProcess from searching PATH for a bare name.
    return QProcess::startDetached(info.absoluteFilePath(), args);
}

bool AcquireNamedMutex(const QString &name)
{
    const QString path = mutexPath(name);
    if (path.isEmpty())
        return false;
    if (heldMutexes().contains(path))
        return true;
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    heldMutexes().insert(path, fd);
    return true;
}

bool NamedMutexIsHeld(const QString &name)
{
    const QString path = mutexPath(name);
    if (path.isEmpty())
        return false;
    if (heldMutexes().contains(path))
        return true;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    // A shared probe: two processes probing at once never see each other as the holder.
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && wouldBlock();
    ::close(fd);
    return held;
}

} // namespace lx
