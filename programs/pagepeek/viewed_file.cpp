#include "programs/pagepeek/viewed_file.h"

#include "platform/system/native_names.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

ViewedFile::~ViewedFile()
{
    close();
}

ViewedFile::OpenResult ViewedFile::open(const QString &name)
{
    close();
    m_error = 0;
    const std::string path = lx::files::PathFromName(name).string();
    struct stat st
    {
    };
    if (::stat(path.c_str(), &st) != 0) {
        m_error = errno;
        return m_error == ENOENT || m_error == ENOTDIR ? OpenResult::Missing
                                                       : OpenResult::Unreadable;
    }
    if (!S_ISREG(st.st_mode))
        return OpenResult::NotRegular;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        m_error = errno;
        return m_error == ENOENT ? OpenResult::Missing : OpenResult::Unreadable;
    }
    // The name may have been replaced between the two calls: judge what was opened.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return OpenResult::NotRegular;
    }
    m_fd = fd;
    m_size = std::int64_t(st.st_size);
    return OpenResult::Opened;
}

void ViewedFile::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_size = 0;
    for (Block &b : m_blocks) {
        b.index = -1;
        b.used = 0;
    }
}

std::int64_t ViewedFile::readDirect(std::int64_t offset, std::uint8_t *dest, std::int64_t len) const
{
    if (m_fd < 0 || offset < 0 || offset >= m_size || len <= 0)
        return 0;
    const std::int64_t want = std::min(len, m_size - offset);
    std::int64_t got = 0;
    while (got < want) {
        const ssize_t n = ::pread(m_fd, dest + got, std::size_t(want - got), off_t(offset + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += n;
    }
    if (got < want)
        std::memset(dest + got, 0, std::size_t(want - got));
    return want;
}

const std::uint8_t *ViewedFile::blockFor(std::int64_t index)
{
    Block *victim = &m_blocks[0];
    for (Block &b : m_blocks) {
        if (b.index == index) {
            b.used = ++m_clock;
            return b.bytes.data();
        }
        if (b.used < victim->used)
            victim = &b;
    }
    victim->bytes.resize(std::size_t(kBlockSize));
    const std::int64_t start = index * kBlockSize;
    const std::int64_t n = readDirect(start, victim->bytes.data(), kBlockSize);
    std::fill(victim->bytes.begin() + n, victim->bytes.end(), std::uint8_t(0xFF));
    victim->index = index;
    victim->used = ++m_clock;
    return victim->bytes.data();
}

void ViewedFile::read(std::int64_t offset, std::uint8_t *dest, std::int64_t len)
{
    while (len > 0) {
        if (offset < 0 || offset >= m_size || m_fd < 0) {
            std::memset(dest, 0xFF, std::size_t(len));
            return;
        }
        const std::int64_t index = offset / kBlockSize;
        const std::int64_t within = offset % kBlockSize;
        const std::int64_t n = std::min(len, kBlockSize - within);
        std::memcpy(dest, blockFor(index) + within, std::size_t(n));
        dest += n;
        offset += n;
        len -= n;
    }
}

std::uint8_t ViewedFile::byteAt(std::int64_t offset)
{
    std::uint8_t b = 0xFF;
    read(offset, &b, 1);
    return b;
}
