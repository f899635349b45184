#pragma once

// Opening a produced file in the user's editor, and a web or mail address in the user's
// programs. When nothing can open it the user is told, with the file's full path.

#include <QString>
#include <QStringList>

#include <functional>

class QObject;

namespace lx {
// The editor command: the LANTROVEX_EDITOR setting (environment), else $VISUAL, else $EDITOR;
// split into program and arguments (no shell). Empty when none is set.
QStringList EditorCommand();
// Replaces how files and pages are opened (tests record instead). Each answers whether the
// program was started.
struct OpenHooks
{
    std::function<bool(const QString &program, const QStringList &args)> startDetached;
    std::function<bool(const QString &url)> openUrl;
};
OpenHooks &openHooks();
// Whether TryToVisit opens the address: http, https and mailto only.
bool IsAVisitableAddress(const QString &address);
// Whether the desktop's default opener may be given the file: not a launcher (".desktop") and
// not an executable file, which the opener would run rather than show.
bool IsSafeToOpenWithTheDesktop(const QString &fileName);
} // namespace lx

// Opens the file in the user's editor: the editor command with the file's full path as its last
// argument, started directly (never through a shell); without an editor, or when it cannot be
// started, the desktop's default opener, which is never given an executable or a launcher.
// When nothing opens it, a box names the file's full path and how to set an editor. True when a
// program was started.
bool TryToEdit(QObject *owner, const QString &fileName);
// Opens a web page or a mail address. Only http, https and mailto addresses are opened: any
// other (file, javascript, smb, a bare path) is refused, logged and the user told. When no
// program opens it, a box names the address. True when a program was started.
bool TryToVisit(QObject *owner, const QString &address);
