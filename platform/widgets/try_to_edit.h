#pragma once

// Opens a file the tool produced in the user's editor.

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

namespace lx {

// How TryToEdit starts a program or hands a file to the desktop; tests replace them to record.
struct EditorOpeners
{
    // Starts program with args, detached and without a shell, in folder; false when it cannot.
    std::function<bool(const QString &program, const QStringList &args, const QString &folder)>
        startDetached;
    std::function<bool(const QUrl &url)> openUrl;
};
EditorOpeners &editorOpeners();

// Opens fileName in the user's editor: the command in $VISUAL, else in $EDITOR, split into a
// program and its arguments and run without a shell, with the file's absolute name as the last
// argument and folder as its working folder; without such a command, or when it cannot start,
// the desktop's default opener. False when the file does not exist or nothing could open it.
bool TryToEdit(const QString &fileName, const QString &folder);

} // namespace lx
