/*
 * Sets and reads modification times with utimensat and stat, converting between Qt's milliseconds
 * since 1970 and the system's seconds plus nanoseconds, with SetFileDate going through
 * SetFileLastWriteTime.
 */
#include "platform/files/file_dates.h"

#include "platform/system/native_names.h"

#include <QDate>
#include <QTime>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>

namespace lx {

bool SetFileLastWriteTime(const QString &fileName, const QDateTime &when)
{
    if (!when.isValid())
        return false;
    const qint64 ms = when.toMSecsSinceEpoch();
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(ms / 1000);
    times[1].tv_nsec = static_cast<long>((ms % 1000) * 1000000);
    // Division and remainder round toward zero, so a time before 1970 can give negative
    // nanoseconds, which utimensat rejects; one second is borrowed. -1500 ms gives -1 s and
    // -500000000 ns, which becomes -2 s and 500000000 ns.
    if (times[1].tv_nsec < 0) {
        times[1].tv_sec -= 1;
        times[1].tv_nsec += 1000000000L;
    }
    const std::filesystem::path path = files::PathFromName(fileName);
    return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

bool SetFileDate(const QString &fileName, int day, int month, int year)
{
    const QDate date(year, month, day);
    if (!date.isValid())
        return false;
    return SetFileLastWriteTime(fileName, QDateTime(date, QTime(12, 0)));
}

QDateTime FileLastWriteTimeUtc(const QString &fileName, QString *error)
{
    struct stat st
    {
    };
    const std::filesystem::path path = files::PathFromName(fileName);
    if (::stat(path.c_str(), &st) != 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return {};
    }
    // tv_nsec counts forward from tv_sec even before 1970, so a plain sum is right; parts of a
    // millisecond are cut off.
    return QDateTime::fromMSecsSinceEpoch(
        qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000, Qt::UTC);
}

} // namespace lx
