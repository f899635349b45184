/*
 * Appends each log line by opening the file, writing and closing it again, so that no descriptor
 * or buffer lives between calls. Yikes and StartNewLogSection go through AddToLogFile and so
 * follow its switch. Until SetLogFilename has given a name, lines are dropped.
 */
#include "platform/system/logging.h"

#include "platform/system/globals.h"
#include "platform/system/native_names.h"
#include "platform/system/safe_save.h"

#include <QDateTime>

#include <fcntl.h>
#include <fstream>
#include <unistd.h>

namespace {
QString &logName()
{
    static QString name;
    return name;
}
} // namespace

void SetLogFilename(const QString &fileName)
{
    logName() = fileName;
}

QString GetLogFilename()
{
    return logName();
}

void Yikes(const QString &what)
{
    AddToLogFile(QStringLiteral("Yikes: ") + what);
}

void AddToLogFile(const QString &line, bool flush)
{
    if (!global_keeping_log || logName().isEmpty())
        return;
    // O_APPEND puts each write at the current end of the file, also when another process has added
    // lines since.
    const int fd = ::open(lx::files::NativeFromName(logName()).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return;
    // Each line goes to the file at once, unbuffered, so a closing line (flush) needs nothing
    // more.
    (void)flush;
    (void)lx::StreamingWriter(fd, false).write(line.toUtf8() + '\n');
    ::close(fd);
}

void StartNewLogSection()
{
    AddToLogFile(QString::fromUtf16(kLogSectionMark) + u' ' +
                     QDateTime::currentDateTime().toString(Qt::ISODate),
                 true);
}

bool StartsWithLogSectionLine(const QString &fileName)
{
    // Only a regular file is opened: a pipe of that name would block.
    if (!lx::files::FileExists(fileName))
        return false;
    std::ifstream in(lx::files::PathFromName(fileName), std::ios::binary);
    if (!in)
        return false;
    const QByteArray mark = QString::fromUtf16(kLogSectionMark).toUtf8();
    QByteArray head(mark.size(), '\0');
    in.read(head.data(), head.size());
    // The comparison is on bytes; a file shorter than the mark leaves gcount() below the mark's
    // size and gives false.
    return in.gcount() == head.size() && head == mark;
}
