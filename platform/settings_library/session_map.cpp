#include "platform/settings_library/session_map.h"

#include <QFile>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <type_traits>
#include <unistd.h>

namespace lxsettings {

static_assert(std::is_trivially_copyable_v<SessionState>);

struct SessionMap::File
{
    char magic[8];
    std::uint32_t version;
    std::uint32_t size;
    // Odd while a writer changes the state.
    std::uint32_t seq;
    std::uint32_t reserved;
    std::uint64_t settings_generation;
    SessionState state;
};

namespace {

constexpr char kSessionMagic[8] = {'L', 'X', 'S', 'E', 'S', 'S', 'N', '1'};
constexpr std::uint32_t kSessionVersion = 1;
constexpr std::size_t kFileSize = sizeof(SessionMap::File);
const char kSessionName[] = "/pivotlib_session.v1";

static_assert(std::atomic_ref<std::uint32_t>::is_always_lock_free);
static_assert(std::atomic_ref<std::uint64_t>::is_always_lock_free);

QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

void flockRetrying(int fd, int op)
{
    while (::flock(fd, op) != 0 && errno == EINTR) {
    }
}

std::atomic<std::int32_t> g_ownPid{0};

void forgetOwnPid()
{
    g_ownPid.store(0, std::memory_order_relaxed);
}

} // namespace

std::int32_t OwnPid()
{
    std::int32_t pid = g_ownPid.load(std::memory_order_relaxed);
    if (pid == 0) {
        static std::once_flag atFork;
        std::call_once(atFork, [] { ::pthread_atfork(nullptr, nullptr, forgetOwnPid); });
        pid = static_cast<std::int32_t>(::getpid());
        g_ownPid.store(pid, std::memory_order_relaxed);
    }
    return pid;
}

bool ProcessAlive(std::int32_t pid)
{
    if (pid <= 0)
        return false;
    if (pid == OwnPid())
        return true;
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

SessionMap::~SessionMap()
{
    close();
}

void SessionMap::open(const QString &dir, QString *problem)
{
    close();
    problem->clear();
    auto goPrivate = [&](const QString &why) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        m_file = new File{};
        std::memcpy(m_file->magic, kSessionMagic, sizeof kSessionMagic);
        m_file->version = kSessionVersion;
        m_file->size = kFileSize;
        *problem = why + QStringLiteral("; the session is not shared with other tools");
    };
    if (dir.isEmpty()) {
        goPrivate(QStringLiteral("no private runtime folder"));
        return;
    }
    m_path = dir + QLatin1String(kSessionName);
    const QByteArray name = QFile::encodeName(m_path);
    m_fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_fd < 0) {
        goPrivate(m_path + QStringLiteral(" cannot be opened: ") + errnoText());
        return;
    }
    flockRetrying(m_fd, LOCK_EX);
    struct stat st
    {
    };
    if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        goPrivate(m_path + QStringLiteral(" is not a file"));
        return;
    }
    const auto size = static_cast<std::size_t>(st.st_size);
    // Grow, never shrink: another process may map the first kFileSize bytes. Space is reserved
    // where the file system can, so that a full disk cannot fault a later write to the mapping.
    if (size < kFileSize) {
        const int reserved = ::posix_fallocate(m_fd, 0, static_cast<off_t>(kFileSize));
        const bool sized = reserved == 0 || (reserved == EOPNOTSUPP &&
                                             ::ftruncate(m_fd, static_cast<off_t>(kFileSize)) == 0);
        if (!sized) {
            goPrivate(m_path + QStringLiteral(" cannot be sized"));
            return;
        }
    }
    void *p = ::mmap(nullptr, kFileSize, PROT_READ | PROT_WRITE, MAP_SHARED, m_fd, 0);
    if (p == MAP_FAILED) {
        goPrivate(m_path + QStringLiteral(" cannot be mapped: ") + errnoText());
        return;
    }
    m_file = static_cast<File *>(p);
    const bool valid = size >= kFileSize &&
                       std::memcmp(m_file->magic, kSessionMagic, sizeof kSessionMagic) == 0 &&
                       m_file->version == kSessionVersion && m_file->size == kFileSize;
    if (!valid) {
        if (size != 0)
            *problem = m_path + QStringLiteral(" was damaged; a new session was started");
        std::memset(static_cast<void *>(m_file), 0, kFileSize);
        std::memcpy(m_file->magic, kSessionMagic, sizeof kSessionMagic);
        m_file->version = kSessionVersion;
        m_file->size = kFileSize;
    }
    flockRetrying(m_fd, LOCK_UN);
}

void SessionMap::close()
{
    if (!m_file)
        return;
    if (m_fd >= 0) {
        ::munmap(static_cast<void *>(m_file), kFileSize);
        ::close(m_fd);
    } else {
        delete m_file;
    }
    m_file = nullptr;
    m_fd = -1;
    m_path.clear();
}

void SessionMap::lock() const
{
    if (m_fd >= 0)
        flockRetrying(m_fd, LOCK_EX);
}

void SessionMap::unlock() const
{
    if (m_fd >= 0)
        flockRetrying(m_fd, LOCK_UN);
}

// Under the lock an odd sequence means a writer died inside its change.
void SessionMap::repairSequence() const
{
    std::atomic_ref<std::uint32_t> seq(m_file->seq);
    if (seq.load(std::memory_order_relaxed) & 1u)
        seq.fetch_add(1, std::memory_order_release);
}

SessionState SessionMap::read() const
{
    SessionState copy;
    std::atomic_ref<std::uint32_t> seq(m_file->seq);
    for (int attempt = 0;; ++attempt) {
        const std::uint32_t before = seq.load(std::memory_order_acquire);
        if ((before & 1u) == 0) {
            std::memcpy(static_cast<void *>(&copy), &m_file->state, sizeof copy);
            std::atomic_thread_fence(std::memory_order_acquire);
            if (seq.load(std::memory_order_relaxed) == before)
                return copy;
        }
        if (attempt >= 1000) {
            // A writer that stays odd this long has died; take the lock and read under it.
            lock();
            repairSequence();
            std::memcpy(static_cast<void *>(&copy), &m_file->state, sizeof copy);
            unlock();
            return copy;
        }
        if (attempt >= 20)
            ::sched_yield();
    }
}

void SessionMap::write(const std::function<void(SessionState &)> &change)
{
    lock();
    repairSequence();
    std::atomic_ref<std::uint32_t> seq(m_file->seq);
    seq.fetch_add(1, std::memory_order_seq_cst);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    change(m_file->state);
    seq.fetch_add(1, std::memory_order_release);
    unlock();
}

std::uint64_t SessionMap::settingsGeneration() const
{
    return std::atomic_ref<std::uint64_t>(m_file->settings_generation)
        .load(std::memory_order_acquire);
}

std::uint64_t SessionMap::bumpSettingsGeneration()
{
    return std::atomic_ref<std::uint64_t>(m_file->settings_generation)
               .fetch_add(1, std::memory_order_acq_rel) +
           1;
}

} // namespace lxsettings
