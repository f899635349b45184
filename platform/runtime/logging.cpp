#include "platform/runtime/logging.h"

#include "platform/files/native_names.h"
#include "platform/runtime/globals.h"

#include <QDateTime>
#include <QFile>

#include <fstream>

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

void AddToLogFile(const QString &line, bool flush)
{
    if (!global_keeping_log || logName().isEmpty())
        return;
    QFile f(logName());
    if (!f.open(QIODevice::Append | QIODevice::WriteOnly))
        return;
    f.write(line.toUtf8());
    f.write("\n", 1);
    if (flush)
        f.flush();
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
    return in.gcount() == head.size() && head == mark;
}
