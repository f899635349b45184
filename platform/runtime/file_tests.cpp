#include "platform/runtime/file_tests.h"

#include "platform/files/native_names.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool DriveAndFileExist(QStringView fileName)
{
    return lx::files::FileExists(fileName);
}

bool IsAZipFile(QStringView fileName)
{
    if (fileName.isEmpty())
        return false;
    // O_NONBLOCK keeps a FIFO from blocking the open; only regular files are read.
    const int fd =
        ::open(lx::files::NativeFromName(fileName).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st
    {
    };
    char head[4] = {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 4;
    if (ok) {
        ssize_t got = 0;
        while (got < 4) {
            const ssize_t n = ::read(fd, head + got, std::size_t(4 - got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += n;
        }
        ok = got == 4;
    }
    ::close(fd);
    if (!ok || head[0] != 'P' || head[1] != 'K')
        return false;
    return (head[2] == 3 && head[3] == 4) || (head[2] == 5 && head[3] == 6) ||
           (head[2] == 7 && head[3] == 8);
}
