#pragma once

// Opening a produced file in the user's editor, and a web page in the browser.

#include <QString>
#include <QStringList>

#include <functional>

class QObject;

namespace lx {
// The editor command: the LANTROVEX_EDITOR setting (environment), else $VISUAL, else $EDITOR;
// split into program and arguments (no shell). Empty when none is set.
QStringList EditorCommand();
// Replaces how files and pages are opened (tests record instead).
struct OpenHooks
{
    std::function<bool(const QString &program, const QStringList &args)> startDetached;
    std::function<bool(const QString &url)> openUrl;
};
OpenHooks &openHooks();
} // namespace lx

// Opens the file in the user's editor: the editor command with the file as its last argument,
// started directly (never through a shell); without an editor, the desktop's default opener.
// Nothing is reported back.
void TryToEdit(QObject *owner, const QString &fileName);
// Opens a web page in the browser; only http, https, mailto and file addresses are opened.
void TryToVisit(QObject *owner, const QString &address);
