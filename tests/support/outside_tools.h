#pragma once

// Outside programs that read back what our writers make (soffice, xlsx2csv, pandoc, unrtf,
// xmllint). Each is optional: a test that finds it missing skips its check with a message.
// Each runs in a process group of its own and is ended, with everything it started, when it
// takes longer than its time limit.

#include <QByteArray>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace lxtest {

// The path of an outside program on PATH, or empty.
inline QString OutsideTool(const QString &name)
{
    return QStandardPaths::findExecutable(name);
}

struct OutsideRun
{
    bool finished = false; // ended within the time limit
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs program with arguments; after timeoutMs the whole process group is ended.
inline OutsideRun RunOutsideTool(const QString &program, const QStringList &arguments,
                                 int timeoutMs)
{
    OutsideRun run;
    QProcess p;
    p.setChildProcessModifier([] { ::setpgid(0, 0); });
    p.start(program, arguments);
    if (!p.waitForStarted(30000))
        return run;
    const qint64 group = p.processId();
    run.finished = p.waitForFinished(timeoutMs);
    if (!run.finished) {
        ::kill(-pid_t(group), SIGKILL);
        p.waitForFinished(10000);
    }
    run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    run.out = p.readAllStandardOutput();
    run.err = p.readAllStandardError();
    return run;
}

// LibreOffice headless converting file into outDir with the filter given (e.g. "pdf", or a
// CSV filter with its options), with a user profile of its own under profileDir so that runs
// never share or lock one another's profile.
inline OutsideRun ConvertWithSoffice(const QString &soffice, const QString &file,
                                     const QString &filter, const QString &outDir,
                                     const QString &profileDir, int timeoutMs = 300000)
{
    QDir().mkpath(profileDir);
    const QString profile = QUrl::fromLocalFile(QDir(profileDir).absolutePath()).toString();
    return RunOutsideTool(soffice,
                          {QStringLiteral("-env:UserInstallation=") + profile,
                           QStringLiteral("--headless"), QStringLiteral("--norestore"),
                           QStringLiteral("--convert-to"), filter, QStringLiteral("--outdir"),
                           outDir, file},
                          timeoutMs);
}

} // namespace lxtest
