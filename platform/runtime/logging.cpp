#include "platform/runtime/logging.h"

#include "platform/runtime/globals.h"

#include <QFile>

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
