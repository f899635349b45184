#pragma once

// Windows of the suite on Linux. A window is a handle from the settings library; a window that
// receives messages binds a datagram socket named after its handle in the private runtime
// folder. Posting never blocks and never waits for the receiver. Everything here is for the
// thread that runs the application's event loop.

#include "platform/system/globals.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class QSocketNotifier;

namespace lx {

inline constexpr std::uint32_t WM_USER = 0x0400;

// One posted message.
struct WindowMessage
{
    std::uint32_t msg = 0;
    std::uint32_t wParam = 0;
    std::uint32_t lParam = 0;

    bool operator==(const WindowMessage &) const = default;
};

// The datagram of a message: 16 bytes, little-endian: magic and version ("LXM1"), msg, wParam,
// lParam. Receivers ignore every datagram of another size or magic.
inline constexpr std::uint32_t kWindowMessageMagic = 0x314D584C;
inline constexpr int kWindowMessageSize = 16;
QByteArray EncodeWindowMessage(const WindowMessage &message);
// False (and *message untouched) when data is not a message datagram.
bool DecodeWindowMessage(const char *data, qsizetype size, WindowMessage *message);

// The socket file of a window: <runtime folder>/w<handle>.sock; empty for handle 0 or when the
// runtime folder cannot be made safe.
QString WindowSocketPath(HWND handle);

// A receiving window. Messages arrive on the thread that made the object, inside the event
// loop (and inside every yield), through onMessage, in the order they were posted by each
// sender. Delete the endpoint with deleteLater when onMessage decides to close it.
class WindowEndpoint : public QObject
{
    Q_OBJECT
public:
    // Binds the endpoint of handle, removing a stale socket left by a dead process. Never takes
    // over the socket of a live endpoint: it then does not listen.
    explicit WindowEndpoint(HWND handle, QObject *parent = nullptr);
    ~WindowEndpoint() override;
    Q_DISABLE_COPY_MOVE(WindowEndpoint)

    HWND handle() const { return m_handle; }
    // Whether the socket is bound.
    bool isListening() const;

    std::function<void(std::uint32_t msg, std::uint32_t wParam, std::uint32_t lParam)> onMessage;

protected:
    bool event(QEvent *e) override;

private:
    void readPending();
    void deliver(const WindowMessage &message);

    HWND m_handle;
    int m_fd = -1;
    std::uint64_t m_inode = 0;
    QString m_path;
    QSocketNotifier *m_notifier = nullptr;
};

// Posts (msg, wParam, lParam) to a window: to an endpoint of this process through the event
// queue, to another process's endpoint as a datagram. A receiver whose socket queue is full gets
// the message later: it waits in this process's queue for that window (up to 10,000 messages,
// sent from the event loop in order). False for handle 0, when no such window listens, or when
// that queue is full. Never blocks.
bool PostMessageW(HWND wnd, std::uint32_t msg, std::uint32_t wParam, std::uint32_t lParam);

// Sends what waits in this process's queues for other windows, waiting at most timeoutMs.
// True when nothing is left. Runs by itself when the application object is destroyed.
bool FlushPostedMessages(int timeoutMs);

// Starts a program file detached, with the given arguments and no shell. False when the file
// is not an executable regular file or cannot be started.
bool StartProgramDetached(const QString &file, const QStringList &args = {});

// A named mutex ("Lantrovex Tools mutex", held by the controller while it runs): a lock on
// <runtime folder>/<name>.lock. Acquire takes it for the rest of the process's life (true when
// taken or already held here). IsHeld: whether a process, this one included, holds it. A name
// with "/" or an empty name is never a mutex.
bool AcquireNamedMutex(const QString &name);
bool NamedMutexIsHeld(const QString &name);

} // namespace lx
