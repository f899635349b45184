/*
 * Answers two questions about a file: whether it exists as a regular file, and whether its first
 * four bytes are a zip signature.
 */
#include "platform/files/file_tests.h"

#include "platform/system/native_names.h"

#include <cerrno>
#include <cstdint>
#include <unistd.h>

bool DriveAndFileExist(QStringView fileName)
{
    return lx::files::FileExists(fileName);
}

bool IsAZipFile(QStringView fileName)
{
    qint64 size = 0;
    const int fd = lx::files::OpenRegularFileForReading(fileName, INT64_MAX, &size);
    if (fd < 0)
        return false;
    char head[4] = {};
    // A shorter file cannot hold a signature, so it is not read at all, but the descriptor is
    // still closed below.
    bool ok = size >= 4;
    if (ok) {
        ssize_t got = 0;
        // read may return fewer bytes than asked for, so it is repeated until four have arrived;
        // end of file or an error leaves got below 4 and the answer false.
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
