/*
 * Keeps one state record in a memory-mapped file that several processes share, or in a heap object
 * of this process when the file cannot be used. open() maps or repairs the file under an flock;
 * after that read(), write() and the generation calls run ensureMapped() before they touch the
 * mapping. Writers exclude each other with the flock and mark their change with an odd sequence
 * number, while readers copy without a lock and check that number. m_fd tells the two forms apart:
 * below 0, m_file is owned heap memory and locking does nothing.
 */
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
#include <utility>

namespace lxsettings {

// The state is copied with memcpy and lives in memory shared by processes, so a member such as a
// QString must not get in.
static_assert(std::is_trivially_copyable_v<SessionState>);

struct SessionMap::File
{
    char magic[8];
    std::uint32_t version;
    std::uint32_t size;
    // Odd while a writer changes the state.
    std::uint32_t seq;
    // Fills bytes 20 to 23, so that the 64-bit generation starts at offset 24, a multiple of 8, as
    // its atomic access needs.
    std::uint32_t reserved;
    std::uint64_t settings_generation;
    SessionState state;
};

namespace {

constexpr char kSessionMagic[8] = {'L', 'X', 'S', 'E', 'S', 'S', 'N', '1'};
constexpr std::uint32_t kSessionVersion = 1;
constexpr std::size_t kFileSize = sizeof(SessionMap::File);
const char kSessionName[] = "/pivotlib_session.v1";

// An atomic that is not lock-free would use a lock in this process's own memory, which other
// processes mapping the file would not see.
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

// Runs in the child after fork(), which would otherwise go on using the parent's cached id.
void forgetOwnPid()
{
    g_ownPid.store(0, std::memory_order_relaxed);
}

// Sizes the file to hold the whole session, reserving its blocks where the file system can.
bool growFile(int fd)
{
    // posix_fallocate returns its error number instead of setting errno, hence the comparison with
    // the result.
    const int reserved = ::posix_fallocate(fd, 0, static_cast<off_t>(kFileSize));
    return reserved == 0 ||
           (reserved == EOPNOTSUPP && ::ftruncate(fd, static_cast<off_t>(kFileSize)) == 0);
}

} // namespace

std::int32_t OwnPid()
{
    std::int32_t pid = g_ownPid.load(std::memory_order_relaxed);
    if (pid == 0) {
        static std::once_flag atFork;
        // The handler is registered before the id is cached, so that no child can inherit a cached
        // id without it.
        std::call_once(atFork, [] { ::pthread_atfork(nullptr, nullptr, forgetOwnPid); });
        pid = static_cast<std::int32_t>(::getpid());
        g_ownPid.store(pid, std::memory_order_relaxed);
    }
    return pid;
}

bool ProcessAlive(std::int32_t pid)
{
    // kill() takes 0 and negative numbers as process groups, so they must not reach it.
    if (pid <= 0)
        return false;
    if (pid == OwnPid())
        return true;
    // Signal 0 sends nothing and only checks the target; EPERM means that the process exists but
    // may not be signalled.
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

SessionMap::~SessionMap()
{
    close();
}

// Clears the state, sequence and generation too, so a caller that wants to keep the generation
// must save it first, as ensureMapped() does.
void SessionMap::initialiseHeader(File *file)
{
    std::memset(static_cast<void *>(file), 0, kFileSize);
    std::memcpy(file->magic, kSessionMagic, sizeof kSessionMagic);
    file->version = kSessionVersion;
    file->size = kFileSize;
}

// The shared state is not carried over: the private session starts zeroed. Callers build why
// before the call, so errno is read before munmap() and close() can change it.
void SessionMap::goPrivate(const QString &why)
{
    if (m_file && m_fd >= 0)
        ::munmap(static_cast<void *>(m_file), kFileSize);
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_file = new File{};
    initialiseHeader(m_file);
    m_problem = why + QStringLiteral("; the session is not shared with other tools");
}

void SessionMap::open(const QString &dir, QString *problem)
{
    close();
    m_problem.clear();
    problem->clear();
    if (dir.isEmpty()) {
        goPrivate(QStringLiteral("no private runtime folder"));
        *problem = takeProblem();
        return;
    }
    m_path = dir + QLatin1String(kSessionName);
    const QByteArray name = QFile::encodeName(m_path);
    m_fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_fd < 0) {
        goPrivate(m_path + QStringLiteral(" cannot be opened: ") + errnoText());
        *problem = takeProblem();
        return;
    }
    // Held from before the size check until the header is written, so a process opening the same
    // new file waits and then finds it valid.
    flockRetrying(m_fd, LOCK_EX);
    struct stat st
    {
    };
    if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        goPrivate(m_path + QStringLiteral(" is not a file"));
        *problem = takeProblem();
        return;
    }
    const auto size = static_cast<std::size_t>(st.st_size);
    // Grow, never shrink: another process may map the first kFileSize bytes. Space is reserved
    // where the file system can, so that a full disk cannot fault a later write to the mapping.
    if (size < kFileSize && !growFile(m_fd)) {
        goPrivate(m_path + QStringLiteral(" cannot be sized"));
        *problem = takeProblem();
        return;
    }
    void *p = ::mmap(nullptr, kFileSize, PROT_READ | PROT_WRITE, MAP_SHARED, m_fd, 0);
    if (p == MAP_FAILED) {
        goPrivate(m_path + QStringLiteral(" cannot be mapped: ") + errnoText());
        *problem = takeProblem();
        return;
    }
    m_file = static_cast<File *>(p);
    // size is the length before growing: a new file, with size 0, gets its header without a
    // message, while one of 10 bytes is reported as damaged.
    const bool valid = size >= kFileSize &&
                       std::memcmp(m_file->magic, kSessionMagic, sizeof kSessionMagic) == 0 &&
                       m_file->version == kSessionVersion && m_file->size == kFileSize;
    if (!valid) {
        if (size != 0)
            *problem = m_path + QStringLiteral(" was damaged; a new session was started");
        initialiseHeader(m_file);
    }
    flockRetrying(m_fd, LOCK_UN);
}

QString SessionMap::takeProblem()
{
    return std::exchange(m_problem, QString());
}

// open() must have run before. The lock must not be held here: flock locks do not nest, so the
// unlock below would release the caller's.
void SessionMap::ensureMapped()
{
    if (m_fd < 0)
        return;
    struct stat st
    {
    };
    if (::fstat(m_fd, &st) == 0 && static_cast<std::size_t>(st.st_size) >= kFileSize)
        return;
    // Cut short (or unreadable): grow it back under the lock and start a new session in it. The
    // pages beyond the old end read as zeros once the file is long enough again.
    flockRetrying(m_fd, LOCK_EX);
    // Checked again under the lock, since another process may have repaired the file during the
    // wait.
    const bool statOk = ::fstat(m_fd, &st) == 0;
    if (statOk && static_cast<std::size_t>(st.st_size) >= kFileSize) {
        flockRetrying(m_fd, LOCK_UN);
        return;
    }
    if (!statOk || !growFile(m_fd)) {
        flockRetrying(m_fd, LOCK_UN);
        goPrivate(m_path + QStringLiteral(" was cut short and cannot be sized again"));
        return;
    }
    const std::uint64_t generation = m_file->settings_generation;
    initialiseHeader(m_file);
    // A new generation: every process reads the settings again.
    m_file->settings_generation = generation + 1;
    flockRetrying(m_fd, LOCK_UN);
    m_problem = m_path + QStringLiteral(" was cut short; a new session was started");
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
    // Callers must hold the lock, or a live writer's number would turn even in mid-change. A 7
    // left behind becomes 8, and the next write goes through 9 to 10.
    std::atomic_ref<std::uint32_t> seq(m_file->seq);
    if (seq.load(std::memory_order_relaxed) & 1u)
        seq.fetch_add(1, std::memory_order_release);
}

SessionState SessionMap::read()
{
    ensureMapped();
    SessionState copy;
    std::atomic_ref<std::uint32_t> seq(m_file->seq);
    // Attempts 0 to 19 retry at once, later ones yield the processor, and attempt 1000 reads under
    // the lock, so a stream of writers cannot hold a reader here forever.
    for (int attempt = 0;; ++attempt) {
        const std::uint32_t before = seq.load(std::memory_order_acquire);
        if ((before & 1u) == 0) {
            std::memcpy(static_cast<void *>(&copy), &m_file->state, sizeof copy);
            // Keeps the second load of the sequence from moving ahead of the copy it has to
            // confirm.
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

// change runs with the lock held and the sequence odd, so it must not call this map again: a
// nested read() would end up making the sequence even and releasing the lock.
void SessionMap::write(const std::function<void(SessionState &)> &change)
{
    ensureMapped();
    lock();
    repairSequence();
    std::atomic_ref<std::uint32_t> seq(m_file->seq);
    seq.fetch_add(1, std::memory_order_seq_cst);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    change(m_file->state);
    seq.fetch_add(1, std::memory_order_release);
    unlock();
}

std::uint64_t SessionMap::settingsGeneration()
{
    ensureMapped();
    return std::atomic_ref<std::uint64_t>(m_file->settings_generation)
        .load(std::memory_order_acquire);
}

std::uint64_t SessionMap::bumpSettingsGeneration()
{
    ensureMapped();
    // One atomic step without the flock: two processes raising 4 at the same time get 5 and 6, not
    // 5 twice.
    return std::atomic_ref<std::uint64_t>(m_file->settings_generation)
               .fetch_add(1, std::memory_order_acq_rel) +
           1;
}

} // namespace lxsettings
