/*
 * Works out the suite's folders from environment variables, with fallbacks, at each call. The
 * config and data folders are created by EnsureDir on the way; the runtime folder must also pass
 * isPrivateDir, or the caller gets an empty string. An empty variable counts as unset.
 */
#include "platform/system/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

namespace lx {
namespace {
QString homeRoot()
{
    return qEnvironmentVariable("LANTROVEX_HOME");
}

QString xdg(const char *var, const QString &fallbackUnderHome)
{
    QString base = qEnvironmentVariable(var);
    if (base.isEmpty())
        base = QDir::homePath() + fallbackUnderHome;
    return base + QStringLiteral("/lantrovex");
}

// True when path is a real folder (not a link) owned by us with no access for others.
bool isPrivateDir(const QString &path)
{
    struct stat st
    {
    };
    // lstat looks at the link itself, so a link to a private folder fails the S_ISDIR test.
    if (lstat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    // 077 covers the group and other bits: mode 0700 passes, while 0750 leaves 050 and is refused.
    return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}
} // namespace

bool EnsureDir(const QString &dir, int mode)
{
    // A folder that exists keeps its mode; the mode given applies to a new one only, and to the
    // last folder of the path, not to the parents made with it.
    if (QFileInfo(dir).isDir())
        return true;
    if (!QDir().mkpath(dir))
        return false;
    ::chmod(QFile::encodeName(dir).constData(), static_cast<mode_t>(mode));
    return true;
}

QString SuiteConfigDir()
{
    const QString home = homeRoot();
    const QString dir = home.isEmpty() ? xdg("XDG_CONFIG_HOME", QStringLiteral("/.config"))
                                       : home + QStringLiteral("/config");
    EnsureDir(dir);
    return dir;
}

QString SuiteDataDir()
{
    const QString home = homeRoot();
    const QString dir = home.isEmpty() ? xdg("XDG_DATA_HOME", QStringLiteral("/.local/share"))
                                       : home + QStringLiteral("/data");
    EnsureDir(dir, 0755);
    return dir;
}

QString SuiteRuntimeDir()
{
    QString dir;
    const QString home = homeRoot();
    if (!home.isEmpty()) {
        dir = home + QStringLiteral("/run");
    } else {
        const QString xdgRuntime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        dir = xdgRuntime.isEmpty() ? QStringLiteral("/tmp/lantrovex-%1").arg(geteuid())
                                   : xdgRuntime + QStringLiteral("/lantrovex");
    }
    if (!QFileInfo::exists(dir)) {
        if (!QDir().mkpath(dir))
            return {};
        ::chmod(QFile::encodeName(dir).constData(), 0700);
    }
    // Checked for a new folder too, so a failed chmod or a folder made by someone else in between
    // gives an empty result.
    return isPrivateDir(dir) ? dir : QString();
}

QString SuiteProgramDir()
{
    const QString fromEnv = qEnvironmentVariable("LANTROVEX_BIN_DIR");
    if (!fromEnv.isEmpty())
        return fromEnv;
    // applicationDirPath needs the application object, so before that exists the answer is empty.
    return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
}

} // namespace lx
