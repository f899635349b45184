/*
 * Asks the user before a result file replaces an existing one.
 */
#include "runtime/file_checks.h"

#include "platform/dialogs/dialogs.h"

#include <QFileInfo>

bool CheckedForOverWrite(const QString &fileName)
{
    const QFileInfo info(fileName);
    // exists() follows a link and is false when its target is gone, so links are tested
    // separately.
    if (!info.exists() && !info.isSymLink())
        return true;
    return lx::OKToDoX(nullptr, QStringLiteral("%1 already exists. Overwrite it?").arg(fileName));
}
