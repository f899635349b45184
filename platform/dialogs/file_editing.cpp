#include "platform/dialogs/file_editing.h"

#include "platform/dialogs/dialogs.h"
#include "platform/resources/resources.h"
#include "platform/system/logging.h"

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
    static OpenHooks hooks{[](const QString &program, const QStringList &args) {
                               return QProcess::startDetached(program, args);
                           },
                           [](const QString &url) { return QDesktopServices::openUrl(QUrl(url)); }};
    return hooks;
}

bool IsAVisitableAddress(const QString &address)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("mailto"))
        return !url.path().isEmpty();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

bool IsSafeToOpenWithTheDesktop(const QString &fileName)
{
    // The desktop's opener runs what it is given when the file is a program or a launcher, so
    // those are only ever opened in an editor the user named.
    const QFileInfo info(fileName);
    if (info.suffix().compare(QLatin1String("desktop"), Qt::CaseInsensitive) == 0)
        return false;
    if (info.exists() && !info.isDir() &&
        (info.permissions() & (QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther)))
        return false;
    return true;
}

} // namespace lx

bool TryToEdit(QObject *owner, const QString &name)
{
    if (name.trimmed().isEmpty())
        return false;
    // The full path, so that a name starting with "-" never reads as an editor option and the
    // user is told exactly which file it was.
    const QString fileName = QFileInfo(name).absoluteFilePath();
    QStringList command = lx::EditorCommand();
    if (!command.isEmpty()) {
        const QString program = command.takeFirst();
        const QString found = QStandardPaths::findExecutable(program);
        if (lx::openHooks().startDetached(found.isEmpty() ? program : found, command << fileName))
            return true;
        AddToLogFile(QStringLiteral("could not start the editor ") + program);
    }
    if (!lx::IsSafeToOpenWithTheDesktop(fileName))
        AddToLogFile(QStringLiteral("not opened with the desktop's opener, as it could run: ") +
                     fileName);
    else if (lx::openHooks().openUrl(QUrl::fromLocalFile(fileName).toString()))
        return true;
    else
        AddToLogFile(QStringLiteral("no program opened ") + fileName);
    lx::InformationMessage(owner, lx::FormatRes(u"_LXNoEditorForX", {fileName}));
    return false;
}

bool TryToVisit(QObject *owner, const QString &address)
{
    if (!lx::IsAVisitableAddress(address)) {
        AddToLogFile(QStringLiteral("refused to open the address ") + address);
        lx::InformationMessage(owner, lx::FormatRes(u"_LXAddressRefusedX", {address}));
        return false;
    }
    const QString url = QUrl(address.trimmed(), QUrl::StrictMode).toString();
    if (lx::openHooks().openUrl(url))
        return true;
    AddToLogFile(QStringLiteral("no program opened the address ") + url);
    lx::InformationMessage(owner, lx::FormatRes(u"_LXCannotVisitX", {url}));
    return false;
}
