#pragma once

// The runtime's boxes about the menus.

#include <QObject>
#include <QString>

namespace lx {

// Tells that shortcutText cannot be given to the command functionName because the command
// holderCaption already has it. A warning box with an OK button, through ShowBox.
void MenuShortcutAlreadyInUse(QObject *owner, const QString &shortcutText,
                              const QString &functionName, const QString &holderCaption);

} // namespace lx
