#include "platform/settings_library/pivotlib.h"

#include "platform/runtime/logging.h"
#include "platform/runtime/paths.h"
#include "platform/settings_library/session_map.h"
#include "platform/settings_library/settings_file.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/file.h>
#include <unistd.h>

using namespace lxsettings;

namespace {

// Damage is also reported on stderr: it is mostly met at start, before logging is on.
void logLine(const QString &text)
{
    const QString line = QStringLiteral("settings library: ") + text;
    AddToLogFile(line);
    qWarning("%s", qUtf8Printable(line));
}

bool validTool(tool_type tool)
{
    return tool < kTools;
}

bool validTag(int tag)
{
    return tag >= 0 && tag < kMenuTags;
}

// The shared state as this process sees it: the mapped session, and a copy of the persistent
// settings that is read again whenever the session's settings generation moves.
class Store
{
public:
    // Every public member runs under the process lock.
    template <typename F> auto run(F &&f)
    {
        std::lock_guard guard(m_mutex);
        ensureOpen();
        return f(*this);
    }

    void setup()
    {
        std::lock_guard guard(m_mutex);
        const QString configDir = lx::SuiteConfigDir();
        const QString runtimeDir = lx::SuiteRuntimeDir();
        if (!m_session.isOpen() || configDir != m_configDir || runtimeDir != m_runtimeDir)
            openAt(configDir, runtimeDir);
        else
            reload();
    }

    void close()
    {
        std::lock_guard guard(m_mutex);
        m_session.close();
        m_configDir.clear();
        m_runtimeDir.clear();
    }

    // The persistent settings, read again when another process has changed them.
    const PersistentSettings &settings()
    {
        if (m_session.settingsGeneration() != m_generation)
            reload();
        return m_settings;
    }

    // Changes the persistent settings under the file lock, starting from the file's current
    // contents so that no other process's change is lost. change returns whether anything
    // changed; only then is the file written.
    template <typename F> void modify(F &&change)
    {
        const int lockFd = lockSettingsFile();
        QString why;
        PersistentSettings current = LoadSettingsFile(m_settingsPath, &why);
        if (!why.isEmpty())
            logLine(m_settingsPath + QStringLiteral(": ") + why +
                    QStringLiteral("; using defaults"));
        const bool changed = change(current);
        if (changed) {
            if (SaveSettingsFile(m_settingsPath, current, &why))
                m_generation = m_session.bumpSettingsGeneration();
            else
                logLine(m_settingsPath + QStringLiteral(" could not be written: ") + why);
        }
        m_settings = std::move(current);
        if (lockFd >= 0)
            ::close(lockFd);
    }

    SessionMap &session() { return m_session; }
    const QString &runtimeDir() const { return m_runtimeDir; }

private:
    // Sets up on first use, and again when LANTROVEX_HOME has changed (tests move it).
    void ensureOpen()
    {
        if (!m_session.isOpen() || !sameHome())
            openAt(lx::SuiteConfigDir(), lx::SuiteRuntimeDir());
    }

    bool sameHome() const
    {
        const char *home = std::getenv("LANTROVEX_HOME");
        return home ? m_homeSet && m_home == home : !m_homeSet;
    }

    void openAt(const QString &configDir, const QString &runtimeDir)
    {
        const char *home = std::getenv("LANTROVEX_HOME");
        m_homeSet = home != nullptr;
        m_home = home ? home : "";
        m_configDir = configDir;
        m_runtimeDir = runtimeDir;
        m_settingsPath = configDir + QStringLiteral("/settings.dat");
        QString problem;
        m_session.open(runtimeDir, &problem);
        if (!problem.isEmpty())
            logLine(problem);
        reload();
    }

    void reload()
    {
        // The generation is taken first: a change made while the file is read moves it again.
        m_generation = m_session.settingsGeneration();
        QString why;
        m_settings = LoadSettingsFile(m_settingsPath, &why);
        if (!why.isEmpty())
            logLine(m_settingsPath + QStringLiteral(": ") + why +
                    QStringLiteral("; using defaults"));
    }

    // The lock file beside the settings file; -1 when it cannot be had (the change then goes
    // ahead unlocked, which only risks a concurrent change).
    int lockSettingsFile()
    {
        const QByteArray name = QFile::encodeName(m_configDir + QStringLiteral("/settings.lock"));
        const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            logLine(QStringLiteral("the settings lock cannot be opened: ") +
                    QString::fromLocal8Bit(std::strerror(errno)));
            return -1;
        }
        while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
        }
        return fd;
    }

    std::recursive_mutex m_mutex;
    SessionMap m_session;
    std::string m_home;
    bool m_homeSet = false;
    QString m_configDir;
    QString m_runtimeDir;
    QString m_settingsPath;
    PersistentSettings m_settings;
    std::uint64_t m_generation = 0;
};

Store &store()
{
    static Store s;
    return s;
}

// Reads one value of the persistent settings.
template <typename F> auto readSettings(F &&f)
{
    return store().run([&](Store &s) { return f(s.settings()); });
}

// Changes the persistent settings; f returns whether anything changed.
template <typename F> void changeSettings(F &&f)
{
    store().run([&](Store &s) { s.modify(f); });
}

template <typename T> bool assign(T &field, const T &value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

bool assignBytes(void *field, const void *value, std::size_t size)
{
    if (std::memcmp(field, value, size) == 0)
        return false;
    std::memcpy(field, value, size);
    return true;
}

SessionState readSession()
{
    return store().run([](Store &s) { return s.session().read(); });
}

void writeSession(const std::function<void(SessionState &)> &change)
{
    store().run([&](Store &s) { s.session().write(change); });
}

QString runtimeFile(const QString &name)
{
    const QString dir = store().run([](Store &s) { return s.runtimeDir(); });
    return dir.isEmpty() ? QString() : dir + QLatin1Char('/') + name;
}

} // namespace

// Start, windows and session state.

void SetupPivotlibSharing()
{
    store().setup();
}

void ClosePivotlibSharing()
{
    store().close();
}

void SetAllDefaults()
{
    changeSettings([](PersistentSettings &s) {
        s = DefaultSettings();
        return true;
    });
    SetMenuAltered(true);
}

HWND AllocateWindowHandle()
{
    HWND handle = 0;
    writeSession([&](SessionState &st) {
        if (++st.last_handle == 0)
            ++st.last_handle;
        handle = st.last_handle;
    });
    return handle;
}

void SetNewWnd(tool_type tool, HWND wnd)
{
    if (wnd == 0)
        return;
    bool full = false;
    writeSession([&](SessionState &st) {
        WindowEntry *freeSlot = nullptr;
        for (WindowEntry &e : st.windows) {
            if (e.used && e.wnd == wnd && e.tool == tool)
                return;
            if (e.used && !ProcessAlive(e.pid))
                e = WindowEntry{};
            if (!e.used && !freeSlot)
                freeSlot = &e;
        }
        if (!freeSlot) {
            full = true;
            return;
        }
        *freeSlot = WindowEntry{wnd, OwnPid(), tool, 1, {}};
    });
    if (full)
        logLine(QStringLiteral("the window list is full; window %1 of tool %2 was not entered")
                    .arg(wnd)
                    .arg(tool));
}

void SetActiveMainToolWindow(tool_type tool, HWND wnd)
{
    writeSession([&](SessionState &st) {
        st.active_tool = tool;
        st.active_wnd = wnd;
        st.active_pid = wnd ? OwnPid() : 0;
    });
}

void UnSetWnd(tool_type tool, HWND wnd)
{
    writeSession([&](SessionState &st) {
        for (WindowEntry &e : st.windows) {
            if (e.used && e.wnd == wnd && e.tool == tool)
                e = WindowEntry{};
        }
        if (st.active_wnd == wnd && st.active_tool == tool) {
            st.active_wnd = 0;
            st.active_pid = 0;
        }
    });
}

HWND GetShellWnd()
{
    const SessionState st = readSession();
    return ProcessAlive(st.shell_pid) ? st.shell_wnd : 0;
}

void SetShellWnd(HWND wnd)
{
    writeSession([&](SessionState &st) {
        st.shell_wnd = wnd;
        st.shell_pid = wnd ? OwnPid() : 0;
    });
}

HWND GetProgressWnd()
{
    const SessionState st = readSession();
    return ProcessAlive(st.progress_pid) ? st.progress_wnd : 0;
}

void SetProgressWnd(HWND wnd)
{
    writeSession([&](SessionState &st) {
        st.progress_wnd = wnd;
        st.progress_pid = wnd ? OwnPid() : 0;
    });
}

bool GetLXShellInitialised()
{
    return ProcessAlive(readSession().shell_initialised_pid);
}

void SetLXShellInitialised(bool initialised)
{
    writeSession([&](SessionState &st) { st.shell_initialised_pid = initialised ? OwnPid() : 0; });
}

QList<HWND> GetToolWindows(tool_type tool)
{
    const SessionState st = readSession();
    QList<HWND> found;
    for (const WindowEntry &e : st.windows) {
        if (e.used && e.tool == tool && ProcessAlive(e.pid))
            found << e.wnd;
    }
    return found;
}

HWND GetActiveMainToolWindow()
{
    const SessionState st = readSession();
    return ProcessAlive(st.active_pid) ? st.active_wnd : 0;
}

// Progress.

void SetProgressParams(const tProgressParams &params)
{
    writeSession([&](SessionState &st) { st.progress = params; });
}

void GetProgressParams(tProgressParams *params)
{
    *params = readSession().progress;
}

void SetTemp2Longint(std::int32_t n, std::int32_t outOf)
{
    writeSession([&](SessionState &st) {
        st.temp2_n = n;
        st.temp2_out_of = outOf;
    });
}

void GetTemp2Longint(std::int32_t *n, std::int32_t *outOf)
{
    const SessionState st = readSession();
    *n = st.temp2_n;
    *outOf = st.temp2_out_of;
}

// Logging, folders, help.

bool GetLogging()
{
    return readSettings([](const PersistentSettings &s) { return s.logging; });
}

void SetLogging(bool on)
{
    changeSettings([&](PersistentSettings &s) { return assign(s.logging, on); });
}

QString GetTheLogFilename()
{
    const QString stored = readSettings([](const PersistentSettings &s) { return s.logFile; });
    return stored.isEmpty() ? runtimeFile(QStringLiteral("LXlog.txt")) : stored;
}

void SetTheLogFilename(const QString &fileName)
{
    changeSettings([&](PersistentSettings &s) { return assign(s.logFile, fileName); });
}

QString GetUserReadWriteFolder()
{
    return lx::SuiteDataDir();
}

QString GetTempZipFolder()
{
    const QString dir = runtimeFile(QStringLiteral("zip"));
    if (dir.isEmpty() || !lx::EnsureDir(dir, 0700))
        return {};
    return dir;
}

QString GetDefaultFolder(tool_type tool)
{
    const QString stored =
        validTool(tool)
            ? readSettings([&](const PersistentSettings &s) { return s.defaultFolders[tool]; })
            : QString();
    return stored.isEmpty() ? GetUserReadWriteFolder() : stored;
}

void SetDefaultFolder(tool_type tool, const QString &folder)
{
    if (!validTool(tool))
        return;
    changeSettings([&](PersistentSettings &s) { return assign(s.defaultFolders[tool], folder); });
}

QString GetInstructionsFolder()
{
    const QString programDir = lx::SuiteProgramDir();
    if (programDir.isEmpty())
        return {};
    return QDir::cleanPath(programDir + QStringLiteral("/../share/lantrovex"));
}

QString GetHelpfilename()
{
    const QString stored = readSettings([](const PersistentSettings &s) { return s.helpFile; });
    if (!stored.isEmpty())
        return stored;
    const QString folder = GetInstructionsFolder();
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/help/index.html");
}

void SetHelpfilename(const QString &fileName)
{
    changeSettings([&](PersistentSettings &s) { return assign(s.helpFile, fileName); });
}

int GetLXHelpAccessMode()
{
    return readSettings([](const PersistentSettings &s) { return s.helpAccessMode; });
}

void SetLXHelpAccessMode(int mode)
{
    if (mode < 0 || mode > 1)
        return;
    changeSettings([&](PersistentSettings &s) { return assign(s.helpAccessMode, mode); });
}

int GetSystemAnsiCodePage()
{
    return readSettings([](const PersistentSettings &s) { return s.ansiCodePage; });
}

void SetSystemAnsiCodePage(int codePage)
{
    if (codePage <= 0 || codePage > 65535)
        return;
    changeSettings([&](PersistentSettings &s) { return assign(s.ansiCodePage, codePage); });
}

// Lemma, match and stop lists.

std::uint32_t GetLemmaListSettings(tool_type tool)
{
    if (!validTool(tool))
        return 0;
    return readSettings([&](const PersistentSettings &s) { return s.lemma[tool]; });
}

void SetLemmaListSettings(tool_type tool, std::uint32_t value)
{
    if (!validTool(tool))
        return;
    changeSettings([&](PersistentSettings &s) { return assign(s.lemma[tool], value); });
}

std::uint32_t GetStopListSettings(tool_type tool)
{
    if (!validTool(tool))
        return 0;
    return readSettings([&](const PersistentSettings &s) { return s.stop[tool]; });
}

void SetStopListSettings(tool_type tool, std::uint32_t value)
{
    if (!validTool(tool))
        return;
    changeSettings([&](PersistentSettings &s) { return assign(s.stop[tool], value); });
}

void GetMatchListSettings(tool_type tool, TMatchListSettings108 *rec)
{
    if (!validTool(tool)) {
        *rec = TMatchListSettings108{};
        return;
    }
    readSettings([&](const PersistentSettings &s) {
        *rec = s.match[tool];
        return 0;
    });
}

void SetMatchListSettings(tool_type tool, const TMatchListSettings108 &rec)
{
    if (!validTool(tool))
        return;
    changeSettings(
        [&](PersistentSettings &s) { return assignBytes(&s.match[tool], &rec, sizeof rec); });
}

// Style.

std::uint8_t GetCurrentTMSStyle()
{
    return readSettings([](const PersistentSettings &s) { return s.tmsStyle; });
}

void SetCurrentTMSStyle(std::uint8_t style)
{
    if (style > 12)
        return;
    changeSettings([&](PersistentSettings &s) { return assign(s.tmsStyle, style); });
}

// Text settings.

void GetTextSettings(TTextsett_rec32 *rec)
{
    readSettings([&](const PersistentSettings &s) {
        *rec = s.text;
        return 0;
    });
}

void SetTextSettings(const TTextsett_rec32 &rec)
{
    changeSettings([&](PersistentSettings &s) { return assignBytes(&s.text, &rec, sizeof rec); });
}

// Menus.

bool GetMenuItemChecked(int tag)
{
    if (!validTag(tag))
        return false;
    return readSettings([&](const PersistentSettings &s) { return s.checks.checked[tag] != 0; });
}

void SetMenuItemChecked(int tag, bool checked)
{
    if (!validTag(tag))
        return;
    const std::uint8_t value = checked ? 1 : 0;
    changeSettings([&](PersistentSettings &s) { return assign(s.checks.checked[tag], value); });
    SetMenuAltered(true);
}

void GetAllMenuCheckStates(TMenuCheckStates225 *rec)
{
    readSettings([&](const PersistentSettings &s) {
        *rec = s.checks;
        return 0;
    });
}

bool GetMenuAltered()
{
    return readSession().menu_altered != 0;
}

void SetMenuAltered(bool altered)
{
    writeSession([&](SessionState &st) { st.menu_altered = altered ? 1 : 0; });
}

std::uint16_t GetMenuShortcut(int tag, int which)
{
    if (!validTag(tag) || which != 0)
        return 0;
    return readSettings([&](const PersistentSettings &s) { return s.shortcuts.shortcut[tag]; });
}

void SetMenuShortcut(int tag, int which, std::uint16_t shortcut)
{
    if (!validTag(tag) || which != 0)
        return;
    changeSettings([&](PersistentSettings &s) {
        if (s.shortcuts.shortcut[tag] == shortcut)
            return false;
        s.shortcuts.shortcut[tag] = shortcut;
        return true;
    });
}

void GetMenuCurrentShortcuts(TMenuShortcuts225 *rec)
{
    readSettings([&](const PersistentSettings &s) {
        *rec = s.shortcuts;
        return 0;
    });
}

bool GetPopupMenuTagInUse(int tag)
{
    if (!validTag(tag))
        return false;
    return readSettings([&](const PersistentSettings &s) { return s.popup[tag] != 0; });
}

void SetPopupMenuTagInUse(int tag)
{
    if (!validTag(tag))
        return;
    changeSettings([&](PersistentSettings &s) { return assign(s.popup[tag], std::uint8_t{1}); });
}

void ClearPopupMenuTagsInUse()
{
    changeSettings([](PersistentSettings &s) {
        const bool any = std::any_of(s.popup.begin(), s.popup.end(), [](auto p) { return p; });
        s.popup.fill(0);
        return any;
    });
}
