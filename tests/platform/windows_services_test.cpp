/*
 * Checks messages posted between windows over Unix datagram sockets, named mutexes, and the
 * starting of programs. Each window handle has a socket file; PostMessageW packs a message into 16
 * bytes and sends it there, and the endpoint's handler runs when the receiving side processes
 * events. What the kernel queue cannot take waits in the sender, which also needs its event loop
 * or a flush to send it on. Raw sockets stand in for foreign senders, dead processes and receivers
 * that do not read. Each test makes its SuiteHome before any socket path is used.
 */
#include "platform/windows_services/windows_services.h"
#include "tests/support/suite_home.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QThread>

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

using lx::WindowMessage;

// A plain datagram socket, to play a foreign sender or a receiver that does not read.
class RawSocket
{
public:
    RawSocket() : m_fd(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {}
    ~RawSocket() { close(); }
    RawSocket(const RawSocket &) = delete;
    RawSocket &operator=(const RawSocket &) = delete;

    // Binding creates the socket file, and close() does not remove it. The tests rely on this to
    // leave the file of a dead process behind.
    bool bindTo(const QString &path)
    {
        sockaddr_un addr = address(path);
        return ::bind(m_fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
    }
    // True only when the kernel took the whole datagram, so a missing receiver shows up as false.
    bool sendTo(const QString &path, const QByteArray &bytes)
    {
        sockaddr_un addr = address(path);
        return ::sendto(m_fd, bytes.constData(), static_cast<size_t>(bytes.size()), 0,
                        reinterpret_cast<sockaddr *>(&addr), sizeof addr) == bytes.size();
    }
    // One datagram, waiting at most timeoutMs; empty when none came.
    QByteArray receive(int timeoutMs)
    {
        // The time is split into seconds and microseconds: 5000 ms gives 5 and 0, 20 ms gives 0
        // and 20000. Zero would mean waiting without limit, so callers must pass a positive time.
        timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        // Large enough for the 16 bytes of a message; the rest of a datagram longer than 64 bytes
        // is cut off by the kernel.
        char buffer[64];
        const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
        return n > 0 ? QByteArray(buffer, n) : QByteArray();
    }
    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        // Marks the socket as closed, so that the destructor after an explicit close() does not
        // close the same number again, which might by then belong to another file.
        m_fd = -1;
    }

private:
    static sockaddr_un address(const QString &path)
    {
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const QByteArray p = QFile::encodeName(path);
        // At most all but one byte of sun_path is filled, and the structure was zeroed, so the
        // path always ends with a zero. A longer path would be cut and name another file.
        std::memcpy(addr.sun_path, p.constData(),
                    std::min(sizeof addr.sun_path - 1, static_cast<size_t>(p.size())));
        return addr;
    }

    int m_fd;
};

// An endpoint that keeps what it receives.
struct Receiver
{
    // The handler holds a pointer to this object, so a Receiver must stay where it was made.
    explicit Receiver(HWND handle) : endpoint(handle)
    {
        endpoint.onMessage = [this](std::uint32_t m, std::uint32_t w, std::uint32_t l) {
            got.append({m, w, l});
        };
    }
    // Messages are delivered only while events are processed, so this loop does both the waiting
    // and the receiving. It returns true also when more than count have come; tests that want an
    // exact number compare the list afterwards.
    bool waitFor(qsizetype count, int timeoutMs = 5000)
    {
        const QDeadlineTimer deadline(timeoutMs);
        while (got.size() < count && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(1);
        }
        return got.size() >= count;
    }
    lx::WindowEndpoint endpoint;
    QList<WindowMessage> got;
};

TEST(WindowMessagePacking, SixteenLittleEndianBytes)
{
    // The three numbers differ in all their byte patterns, so a swapped field or byte order
    // changes the result. For example 1025 is 0x0401 and is stored as 01 04 00 00.
    const QByteArray bytes = lx::EncodeWindowMessage({1025, 0x07001191, 0xA1B2C3D4});
    const QByteArray expected = QByteArray::fromHex("4c584d31"   // magic "LXM1"
                                                    "01040000"   // msg 1025
                                                    "91110007"   // code 4497, tool 7
                                                    "d4c3b2a1"); // lParam
    EXPECT_EQ(bytes.toHex(), expected.toHex());

    WindowMessage back;
    ASSERT_TRUE(lx::DecodeWindowMessage(bytes.constData(), bytes.size(), &back));
    EXPECT_EQ(back, (WindowMessage{1025, 0x07001191, 0xA1B2C3D4}));
    // The length must be exactly 16: one byte less and one byte more are both refused, as is a
    // changed last byte of the magic.
    EXPECT_FALSE(lx::DecodeWindowMessage(bytes.constData(), 15, &back));
    EXPECT_FALSE(lx::DecodeWindowMessage((bytes + 'x').constData(), 17, &back));
    QByteArray otherMagic = bytes;
    otherMagic[3] = '2';
    EXPECT_FALSE(lx::DecodeWindowMessage(otherMagic.constData(), 16, &back));
}

TEST(WindowEndpoint, PostsBetweenTwoEndpointsOfOneProcessInOrder)
{
    lxtest::SuiteHome home;
    Receiver a(101);
    Receiver b(102);
    ASSERT_TRUE(a.endpoint.isListening());
    ASSERT_TRUE(b.endpoint.isListening());
    EXPECT_TRUE(QFileInfo::exists(lx::WindowSocketPath(101)));

    // All fifty are posted before any event is processed, so some may have to wait in the sender;
    // the rising wParam then proves the order.
    for (std::uint32_t i = 0; i < 50; ++i)
        ASSERT_TRUE(lx::PostMessageW(102, 1025, i, 101));
    ASSERT_TRUE(lx::PostMessageW(101, 1252, 7, 102));
    ASSERT_TRUE(b.waitFor(50));
    ASSERT_TRUE(a.waitFor(1));
    for (std::uint32_t i = 0; i < 50; ++i)
        EXPECT_EQ(b.got[i], (WindowMessage{1025, i, 101}));
    EXPECT_EQ(a.got, (QList<WindowMessage>{{1252, 7, 102}}));
}

TEST(WindowEndpoint, IgnoresForeignDatagrams)
{
    lxtest::SuiteHome home;
    Receiver receiver(201);
    ASSERT_TRUE(receiver.endpoint.isListening());
    const QString path = lx::WindowSocketPath(201);
    RawSocket foreign;
    // A well-formed message: 0x64, 0xc8 and 0x12c are 100, 200 and 300 in little-endian order.
    const QByteArray valid = QByteArray::fromHex("4c584d31"
                                                 "64000000"
                                                 "c8000000"
                                                 "2c010000");
    QByteArray wrongMagic = valid;
    wrongMagic[0] = 'M';
    ASSERT_TRUE(foreign.sendTo(path, valid.left(15)));
    ASSERT_TRUE(foreign.sendTo(path, valid + QByteArray(1, '\0')));
    ASSERT_TRUE(foreign.sendTo(path, wrongMagic));
    ASSERT_TRUE(foreign.sendTo(path, QByteArray(200, '\x4c')));
    // The good message is sent last from the same socket. Once it has arrived, the four bad ones
    // before it have been read too, so the list shows that none of them got through.
    ASSERT_TRUE(foreign.sendTo(path, valid));
    ASSERT_TRUE(receiver.waitFor(1));
    QCoreApplication::processEvents();
    EXPECT_EQ(receiver.got, (QList<WindowMessage>{{100, 200, 300}}));
}

TEST(WindowEndpoint, TakesOverAStaleSocketButNeverALiveOne)
{
    lxtest::SuiteHome home;
    {
        RawSocket dead;
        ASSERT_TRUE(dead.bindTo(lx::WindowSocketPath(301)));
    } // closed without removing its file, as a crashed process leaves it
    // The file left by the dead socket is still there, so the endpoint has to replace it before it
    // can listen.
    Receiver stale(301);
    EXPECT_TRUE(stale.endpoint.isListening());

    RawSocket live;
    ASSERT_TRUE(live.bindTo(lx::WindowSocketPath(302)));
    // The live socket never reads, but it is bound, and that must be enough to refuse the
    // newcomer. Its file must also survive the failed attempt.
    lx::WindowEndpoint intruder(302);
    EXPECT_FALSE(intruder.isListening());
    EXPECT_TRUE(QFileInfo::exists(lx::WindowSocketPath(302)));

    lx::WindowEndpoint twin(301); // the same handle twice in one process
    EXPECT_FALSE(twin.isListening());
    // The failed twin must not have taken the socket from the first endpoint, which still
    // receives.
    ASSERT_TRUE(lx::PostMessageW(301, 1, 2, 3));
    ASSERT_TRUE(stale.waitFor(1));
}

TEST(PostMessageW, MissingOrDeadWindowIsFalseAtOnce)
{
    lxtest::SuiteHome home;
    {
        RawSocket dead;
        ASSERT_TRUE(dead.bindTo(lx::WindowSocketPath(402)));
    }
    // Held by pointer so that it can be destroyed in the middle of the test; the destructor must
    // remove the socket file.
    auto closed = std::make_unique<lx::WindowEndpoint>(403);
    ASSERT_TRUE(closed->isListening());
    closed.reset();
    EXPECT_FALSE(QFileInfo::exists(lx::WindowSocketPath(403)));

    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(lx::PostMessageW(0, 1025, 1, 1));
    EXPECT_FALSE(lx::PostMessageW(401, 1025, 1, 1)); // never existed
    EXPECT_FALSE(lx::PostMessageW(402, 1025, 1, 1)); // socket file of a dead process
    EXPECT_FALSE(lx::PostMessageW(403, 1025, 1, 1)); // endpoint destroyed
    // Four failed posts share half a second, so none of them may wait for a receiver to appear.
    EXPECT_LT(timer.elapsed(), 500);
}

// The kernel queue of a datagram socket is short (often 10); messages beyond it wait in the
// sender, in order, and a receiver that never reads makes posting fail without blocking.
TEST(PostMessageW, FullReceiverQueueWaitsInOrderThenFails)
{
    lxtest::SuiteHome home;
    RawSocket receiver;
    ASSERT_TRUE(receiver.bindTo(lx::WindowSocketPath(501)));

    QElapsedTimer timer;
    timer.start();
    std::uint32_t accepted = 0;
    // The number of messages accepted so far is also the wParam, so each message carries its place
    // in the order. The loop ends at the first refusal; the limit of 20000 stops it if posting
    // never fails.
    while (accepted < 20000 && lx::PostMessageW(501, 1025, accepted, 0))
        ++accepted;
    EXPECT_LT(timer.elapsed(), 2000);
    // The sender must hold more than 10000 messages in all but still have a limit below 20000.
    EXPECT_GT(accepted, 10000u);
    EXPECT_LT(accepted, 20000u);

    for (std::uint32_t i = 0; i < accepted; ++i) {
        QByteArray bytes;
        for (int tries = 0; bytes.isEmpty() && tries < 100; ++tries) {
            // Every message read makes room in the kernel queue, and processing events lets the
            // sender move waiting messages into it. Without this the queue would run dry after the
            // first few. A message gets up to 100 tries of 20 ms.
            QCoreApplication::processEvents();
            bytes = receiver.receive(20);
        }
        WindowMessage message;
        ASSERT_TRUE(lx::DecodeWindowMessage(bytes.constData(), bytes.size(), &message)) << i;
        ASSERT_EQ(message, (WindowMessage{1025, i, 0}));
    }
    // With everything read, posting must work again: the earlier refusal is not permanent.
    EXPECT_TRUE(lx::PostMessageW(501, 1025, 0, 0));
}

TEST(PostMessageW, FlushSendsWhatWaitsOrGivesUpAtTheTimeout)
{
    lxtest::SuiteHome home;
    RawSocket receiver;
    ASSERT_TRUE(receiver.bindTo(lx::WindowSocketPath(601)));
    // A hundred messages are more than a short kernel queue holds, yet posting succeeds because
    // the rest wait in this process.
    for (std::uint32_t i = 0; i < 100; ++i)
        ASSERT_TRUE(lx::PostMessageW(601, 1025, i, 0));

    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(lx::FlushPostedMessages(50)); // nobody reads
    EXPECT_LT(timer.elapsed(), 1000);

    QList<std::uint32_t> seen;
    // The flush keeps the main thread busy, so a second thread has to do the reading. An empty
    // result after five seconds cannot be decoded and ends the thread early, which the count below
    // then shows.
    std::thread reader([&] {
        for (int i = 0; i < 100; ++i) {
            const QByteArray bytes = receiver.receive(5000);
            WindowMessage message;
            if (!lx::DecodeWindowMessage(bytes.constData(), bytes.size(), &message))
                return;
            seen.append(message.wParam);
        }
    });
    const bool flushed = lx::FlushPostedMessages(5000);
    // The result of the flush is kept and checked only after the join. Until then the list belongs
    // to the reader thread, and leaving the test with the thread still joinable would end the
    // whole program.
    reader.join();
    EXPECT_TRUE(flushed);
    ASSERT_EQ(seen.size(), 100);
    for (std::uint32_t i = 0; i < 100; ++i)
        EXPECT_EQ(seen[i], i);
}

// A handler that runs long and yields sees the messages that arrive meanwhile, as a Stop
// request would arrive during a long run.
TEST(WindowEndpoint, MessagesArriveInsideAHandlersYield)
{
    lxtest::SuiteHome home;
    lx::WindowEndpoint endpoint(701);
    QList<std::uint32_t> order;
    // The handler is entered again from its own processEvents call. Message 1 stays inside the
    // loop until the inner call has recorded 2, and only then adds 99; the deadline keeps it from
    // hanging if 2 never comes.
    endpoint.onMessage = [&](std::uint32_t msg, std::uint32_t, std::uint32_t) {
        order.append(msg);
        if (msg == 1) {
            const QDeadlineTimer deadline(5000);
            while (!order.contains(2u) && !deadline.hasExpired())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            order.append(99); // the end of the long handler
        }
    };
    RawSocket sender;
    const QString path = lx::WindowSocketPath(701);
    ASSERT_TRUE(sender.sendTo(path, lx::EncodeWindowMessage({1, 0, 0})));
    // Both datagrams are in the socket before any event is processed, so 2 is already waiting when
    // the handler of 1 begins.
    ASSERT_TRUE(sender.sendTo(path, lx::EncodeWindowMessage({2, 0, 0})));
    ASSERT_TRUE(lx::PostMessageW(701, 3, 0, 0)); // through the event queue
    const QDeadlineTimer deadline(5000);
    // Four entries are three messages and the end mark. Both 1, 3, 2, 99 and 3, 1, 2, 99 meet the
    // checks.
    while (order.size() < 4 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // The event queue and the socket are two senders: only the long handler's end is fixed.
    ASSERT_EQ(order.size(), 4);
    EXPECT_GT(order.indexOf(2u), order.indexOf(1u));
    EXPECT_TRUE(order.contains(3u));
    EXPECT_EQ(order.last(), 99u);
}

TEST(NamedMutex, HeldOnceAcquiredInThisProcess)
{
    lxtest::SuiteHome home;
    const QString name = QStringLiteral("Lantrovex Tools mutex");
    EXPECT_FALSE(lx::NamedMutexIsHeld(name));
    ASSERT_TRUE(lx::AcquireNamedMutex(name));
    // Taking a mutex that this process already holds succeeds again and is not an error.
    EXPECT_TRUE(lx::AcquireNamedMutex(name));
    EXPECT_TRUE(lx::NamedMutexIsHeld(name));
    EXPECT_FALSE(lx::NamedMutexIsHeld(QStringLiteral("another mutex")));
    // An empty name, a name with a slash and the parent folder's name are refused by both
    // functions, so a refused name can never look held.
    for (const QString &bad : {QString(), QStringLiteral("a/b"), QStringLiteral("..")}) {
        EXPECT_FALSE(lx::AcquireNamedMutex(bad)) << bad.toStdString();
        EXPECT_FALSE(lx::NamedMutexIsHeld(bad)) << bad.toStdString();
    }
}

struct NotStartableRow
{
    const char *name;
    const char *file; // relative to the test's folder; "" for an empty name
};

class StartProgramDetachedNotStartable : public ::testing::TestWithParam<NotStartableRow>
{
};

TEST_P(StartProgramDetachedNotStartable, IsFalse)
{
    lxtest::SuiteHome home;
    // The content is a working script, but the file is created without permission to execute, so
    // that permission is the only thing missing.
    QFile plain(home.file(QStringLiteral("notes.txt")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.write("#!/bin/sh\nexit 0\n");
    plain.close();
    QDir(home.path()).mkdir(QStringLiteral("folder"));
    const QString relative = QString::fromLatin1(GetParam().file);
    // An empty name is passed on as empty. Joined to the test's folder it would no longer test the
    // case of a missing name.
    const QString file = relative.isEmpty() ? QString() : home.file(relative);
    EXPECT_FALSE(lx::StartProgramDetached(file, {}));
}

// The folder row matters because folders normally carry execute permission too, so looking at that
// permission alone would not be enough.
const NotStartableRow kNotStartable[] = {
    {"Missing", "no-such-program"},
    {"NotExecutable", "notes.txt"},
    {"Folder", "folder"},
    {"EmptyName", ""},
};

INSTANTIATE_TEST_SUITE_P(Files, StartProgramDetachedNotStartable,
                         ::testing::ValuesIn(kNotStartable),
                         [](const auto &row) { return std::string(row.param.name); });

} // namespace
