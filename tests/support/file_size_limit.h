#pragma once

// Lowers the process's file-size limit for a scope, so that writes past it fail (EFBIG) as on
// a full disk; the signal such a write raises is ignored meanwhile.

#include <csignal>
#include <sys/resource.h>

namespace lxtest {

class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit low = m_old;
        low.rlim_cur = bytes;
        m_set = ::setrlimit(RLIMIT_FSIZE, &low) == 0;
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

    bool Set() const { return m_set; }

private:
    struct rlimit m_old
    {
    };
    void (*m_oldHandler)(int) = nullptr;
    bool m_set = false;
};

} // namespace lxtest
