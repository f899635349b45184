#include "platform/runtime/file_editing.h"

#include "platform/runtime/logging.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace lx {

QStringList EditorCommand()
{
    for (const char *var : {"LANTROVEX_EDITOR", "VISUAL", "EDITOR"}) {
        const QString value = qEnvironmentVariable(var).trimmed();
        if (!value.isEmpty())
            return QProcess::splitCommand(value);
    }
    return {};
}

OpenHooks &openHooks()
{
    static OpenHooks hooks{
        [](const QString &program, const QStringList &args) {
            return QProcess::startDetached(program, args);
        },
        [](const QString &url) { return QDesktopServices::openUrl(QUrl(url)); }};
    return hooks;
}

} // namespace lx

void TryToEdit(QObject *, const QString &name)
{
    if (name.isEmpty())
        return;
    // An absolute name, so that a name starting with "-" never reads as an editor option.
    const QString fileName = QFileInfo(name).absoluteFilePath();
    QStringList command = lx::EditorCommand();
    if (!command.isEmpty()) {
        const QString program = command.takeFirst();
        const QString path = QStandardPaths::findExecutable(program).isEmpty()
                                 ? program
                                 : QStandardPaths::findExecutable(program);
        if (lx::openHooks().startDetached(path, command << fileName))
            return;
        AddToLogFile(QStringLiteral("could not start the editor ") + program);
    }
    lx::openHooks().openUrl(QUrl::fromLocalFile(fileName).toString());
}

void TryToVisit(QObject *, const QString &address)
{
    const QUrl url(address);
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
        scheme == QLatin1String("mailto") || scheme == QLatin1String("file"))
        lx::openHooks().openUrl(url.toString());
}
