#pragma once

// Windows of the suite on Linux. A window is a handle from the settings library; a window that
// receives messages binds a datagram socket named after its handle in the private runtime
// folder. Posting never blocks and never waits for the receiver.

#include "platform/runtime/globals.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

namespace lx {

inline constexpr std::uint32_t WM_USER = 0x0400;

// A receiving window. Messages arrive on the thread that made the object, inside the event
// loop (and inside every yield), through onMessage.
class WindowEndpoint : public QObject
{
    Q_OBJECT
public:
    // Binds the endpoint of handle (removing a stale socket of a dead process).
    explicit WindowEndpoint(HWND handle, QObject *parent = nullptr);
    ~WindowEndpoint() override;

    HWND handle() const { return m_handle; }
    // Whether the socket is bound.
    bool isListening() const;

    std::function<void(std::uint32_t msg, std::uint32_t wParam, std::uint32_t lParam)> onMessage;

protected:
    bool event(QEvent *e) override;

private:
    void readPending();

    HWND m_handle;
    int m_fd = -1;
    QString m_path;
    class QSocketNotifier *m_notifier = nullptr;
};

// Posts (msg, wParam, lParam) to a window: to an endpoint of this process through the event
// queue, to another process's endpoint as a datagram. False when no such window listens or the
// receiver's queue is full. Never blocks.
bool PostMessageW(HWND wnd, std::uint32_t msg, std::uint32_t wParam, std::uint32_t lParam);

// Starts a program file detached, with the given arguments and no shell. False when it cannot.
bool StartProgramDetached(const QString &file, const QStringList &args = {});

// The named mutex of the suite ("Lantrovex Tools mutex"): held by the controller while it runs.
// Acquire: take it (true when taken). IsHeld: whether another process holds it.
bool AcquireNamedMutex(const QString &name);
bool NamedMutexIsHeld(const QString &name);

} // namespace lx
