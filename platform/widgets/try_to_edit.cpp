#include "platform/widgets/try_to_edit.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace lx {

EditorOpeners &editorOpeners()
{
    static EditorOpeners openers{
        [](const QString &program, const QStringList &args, const QString &folder) {
            return QProcess::startDetached(program, args, folder);
        },
        [](const QUrl &url) { return QDesktopServices::openUrl(url); }};
    return openers;
}

namespace {
// The program and arguments of the user's editor command; empty when none is set or its
// program cannot be found.
QStringList editorCommand()
{
    for (const char *variable : {"VISUAL", "EDITOR"}) {
        QStringList command = QProcess::splitCommand(qEnvironmentVariable(variable));
        if (command.isEmpty())
            continue;
        const QString program = QStandardPaths::findExecutable(command.front());
        const QFileInfo direct(command.front());
        if (!program.isEmpty())
            command.front() = program;
        else if (!(direct.isAbsolute() && direct.isFile() && direct.isExecutable()))
            continue;
        return command;
    }
    return {};
}
} // namespace

bool TryToEdit(const QString &fileName, const QString &folder)
{
    const QFileInfo file(fileName);
    if (fileName.isEmpty() || !file.isFile())
        return false;
    // An absolute name never starts with "-", so the editor cannot take it for an option.
    const QString path = file.absoluteFilePath();
    EditorOpeners &openers = editorOpeners();
    QStringList command = editorCommand();
    if (!command.isEmpty() && openers.startDetached) {
        const QString program = command.takeFirst();
        command.append(path);
        const QString workIn = QFileInfo(folder).isDir() ? folder : file.absolutePath();
        if (openers.startDetached(program, command, workIn))
            return true;
    }
    return openers.openUrl && openers.openUrl(QUrl::fromLocalFile(path));
}

} // namespace lx
