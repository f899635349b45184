#include "platform/files/file_comparer.h"

#include "platform/system/native_names.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Blocks that stay in the processor's cache between the read and the comparison.
constexpr std::size_t kBlock = 1 << 17;

// A file read forward in blocks, once.
class BlockReader
{
public:
    ~BlockReader()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool open(const QString &name, struct stat &st, QString &error)
    {
        const std::filesystem::path path = lx::files::PathFromName(name);
        m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (m_fd < 0 || ::fstat(m_fd, &st) != 0) {
            error = lx::files::DisplayName(name) + QStringLiteral(": ") +
                    QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        if (!S_ISREG(st.st_mode)) {
            error = lx::files::DisplayName(name) + QStringLiteral(": not a regular file");
            return false;
        }
        ::posix_fadvise(m_fd, 0, 0, POSIX_FADV_SEQUENTIAL);
        m_buffer.resize(kBlock);
        return true;
    }
    // The bytes not yet taken; refills when empty. Empty at the end; false on a read error.
    bool available(const char *&data, std::size_t &size)
    {
        if (m_pos == m_end) {
            m_pos = m_end = 0;
            ssize_t n;
            do
                n = ::read(m_fd, m_buffer.data(), m_buffer.size());
            while (n < 0 && errno == EINTR);
            if (n < 0)
                return false;
            m_end = static_cast<std::size_t>(n);
        }
        data = m_buffer.data() + m_pos;
        size = m_end - m_pos;
        return true;
    }
    void take(std::size_t n) { m_pos += n; }
    // The next byte, or -1 at the end; -2 on a read error.
    int next()
    {
        const char *data = nullptr;
        std::size_t size = 0;
        if (!available(data, size))
            return -2;
        if (size == 0)
            return -1;
        take(1);
        return static_cast<unsigned char>(data[0]);
    }

private:
    int m_fd = -1;
    std::vector<char> m_buffer;
    std::size_t m_pos = 0;
    std::size_t m_end = 0;
};

// Reads a stream with CR LF and a lone CR as LF.
class LineEndReader
{
public:
    LineEndReader(BlockReader &in, bool afterCR) : m_in(in), m_afterCR(afterCR) {}
    int next()
    {
        int c = m_in.next();
        if (m_afterCR && c == '\n')
            c = m_in.next();
        m_afterCR = c == '\r';
        return m_afterCR ? '\n' : c;
    }

private:
    BlockReader &m_in;
    bool m_afterCR;
};

} // namespace

bool TFileComparer::Compare()
{
    m_percent = 0;
    m_sameSize = m_sameContents = m_sameAttributes = m_sameTime = false;
    m_lineEndsIgnored = m_sameFile = false;
    m_error.clear();

    BlockReader a, b;
    struct stat sa
    {
    };
    struct stat sb
    {
    };
    if (!a.open(FileName1, sa, m_error) || !b.open(FileName2, sb, m_error))
        return false;
    m_sameFile = sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    m_sameSize = sa.st_size == sb.st_size;
    m_sameAttributes = sa.st_mode == sb.st_mode;
    m_sameTime = sa.st_mtim.tv_sec == sb.st_mtim.tv_sec;

    // The common start, block by block.
    std::int64_t common = 0;
    bool differ = false;
    bool lastWasCR = false;
    for (;;) {
        const char *da = nullptr, *db = nullptr;
        std::size_t na = 0, nb = 0;
        if (!a.available(da, na) || !b.available(db, nb)) {
            m_error = QStringLiteral("read error");
            return false;
        }
        if (na == 0 || nb == 0) {
            differ = na != nb;
            break;
        }
        const std::size_t n = std::min(na, nb);
        const void *diff = nullptr;
        std::size_t same = n;
        if (std::memcmp(da, db, n) != 0) {
            for (same = 0; da[same] == db[same]; ++same) {
            }
            diff = da + same;
        }
        common += static_cast<std::int64_t>(same);
        if (same > 0)
            lastWasCR = da[same - 1] == '\r';
        a.take(same);
        b.take(same);
        if (diff) {
            differ = true;
            break;
        }
    }
    const double total = double(sa.st_size) + double(sb.st_size);
    m_sameContents = !differ;
    m_percent = total == 0 ? 100.0 : 100.0 * 2.0 * double(common) / total;
    if (!differ || !IgnoreLineEnds)
        return true;

    LineEndReader la(a, lastWasCR), lb(b, lastWasCR);
    for (;;) {
        const int ca = la.next();
        const int cb = lb.next();
        if (ca == -2 || cb == -2) {
            m_error = QStringLiteral("read error");
            return false;
        }
        if (ca != cb)
            return true;
        if (ca == -1)
            break;
    }
    m_lineEndsIgnored = true;
    m_percent = 100.0;
    return true;
}
