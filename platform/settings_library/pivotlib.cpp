/*
 * Keeps the settings in one file shared between processes, and passing state such as windows and
 * progress in a mapped session. Getters go through readSettings, which answers from the thread's
 * pinned copy or from the Store's copy, read again when the session's settings generation has
 * moved. Setters go through changeSettings, which rereads the file under a file lock, applies the
 * change, writes the file if something changed and moves the generation so that other processes
 * notice. Window, progress and menu-flag calls use readSession and writeSession instead. The store
 * opens itself on first use.
 */
#include "platform/settings_library/pivotlib.h"

#include "platform/dialogs/dialogs.h"
#include "platform/settings_library/session_map.h"
#include "platform/settings_library/settings_file.h"
#include "platform/system/logging.h"
#include "platform/system/paths.h"
#include "platform/text/fixed_field_text.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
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
    // The text is passed as an argument and not as the format, so a percent sign in a path or an
    // error message is printed as it stands.
    qWarning("%s", qUtf8Printable(line));
}

// Gates the per-tool arrays, whose entries run from 0 to kTools - 1. The setters ignore a tool
// outside that range and the getters answer a default, so a new per-tool call needs this check
// before it indexes.
bool validTool(tool_type tool)
{
    return tool < kTools;
}

bool validTag(int tag)
{
    return tag >= 0 && tag < kMenuTags;
}

// The copy of the persistent settings that this thread's reads answer from while a
// PinnedSettings lives on it (null otherwise); this thread's own changes update it.
thread_local std::unique_ptr<PersistentSettings> t_pinned;
// Counts the PinnedSettings alive on this thread: the first one makes the copy, nested ones share
// it, and the copy goes when the count is back at 0.
thread_local int t_pinDepth = 0;

// The shared state as this process sees it: the mapped session, and a copy of the persistent
// settings that is read again whenever the session's settings generation moves.
class Store
{
public:
    // Every public member runs under the process lock.
    template <typename F> auto run(F &&f)
    {
        // Taken before ensureOpen, because opening replaces the paths, the session and the
        // settings copy that another thread could be reading.
        std::lock_guard guard(m_mutex);
        ensureOpen();
        // A destructor does the reporting so that it runs after f on each way out, including an
        // exception. It is declared after guard and so destroyed before it: the session is still
        // locked while its problem is taken.
        struct ReportSessionProblem
        {
            SessionMap &session;
            ~ReportSessionProblem()
            {
                const QString problem = session.takeProblem();
                if (!problem.isEmpty())
                    logLine(problem);
            }
        } report{m_session};
        // The return type is a plain auto, so a reference returned by f is copied here, while the
        // lock is held. Callers therefore get a value that a later reload cannot change under
        // them.
        return f(*this);
    }

    void setup()
    {
        std::lock_guard guard(m_mutex);
        const QString configDir = lx::SuiteConfigDir();
        const QString runtimeDir = lx::SuiteRuntimeDir();
        // Compares the folders themselves, where ensureOpen compares the environment variable.
        // With the same folders the session stays mapped and just the settings file is read again.
        if (!m_session.isOpen() || configDir != m_configDir || runtimeDir != m_runtimeDir)
            openAt(configDir, runtimeDir);
        else
            reload();
    }

    void close()
    {
        std::lock_guard guard(m_mutex);
        m_session.close();
        // The emptied folders no longer match the real ones. Closing is not final: the next call
        // that goes through run finds the session closed and opens it again.
        m_configDir.clear();
        m_runtimeDir.clear();
    }

    // The persistent settings, read again when another process has changed them.
    const PersistentSettings &settings()
    {
        // The usual read costs one comparison of generations, not a file read. The reference
        // returned is good just while the lock is held, since a reload overwrites the object
        // behind it.
        if (m_session.settingsGeneration() != m_generation)
            reload();
        return m_settings;
    }

    // Changes the persistent settings under the file lock, starting from the file's current
    // contents so that no other process's change is lost. change returns whether anything
    // changed; only then is the file written. This process's view follows the file: when the
    // file cannot be written, the view keeps what the file holds. False when the change was not
    // kept.
    template <typename F> bool modify(F &&change)
    {
        // Held from the read to the bump of the generation, so two processes changing different
        // settings take turns: the second one reads the first one's result and adds to it.
        const int lockFd = lockSettingsFile();
        QString why;
        // The change is applied to what the file holds now, not to m_settings or the pinned copy,
        // which may both be older. A change function must therefore look at the settings it is
        // given and not at values read earlier.
        PersistentSettings current = LoadSettingsFile(m_settingsPath, &why);
        if (!why.isEmpty())
            logLine(m_settingsPath + QStringLiteral(": ") + why +
                    QStringLiteral("; using defaults"));
        // Taken before change runs, because change edits current in place and a failed save has to
        // bring back what the file holds.
        PersistentSettings before = current;
        bool kept = true;
        // A change that reports false skips the save and the bump, so setting a value to what it
        // already is costs no write and makes no other process reload. The result is still true,
        // as nothing was lost.
        if (change(current)) {
            if (SaveSettingsFile(m_settingsPath, current, &why)) {
                // Bumped after the save: the other way round, a process could see the new
                // generation, read the old contents and take them for current. Keeping the
                // returned number spares this process a reload of its own change.
                m_generation = m_session.bumpSettingsGeneration();
                m_saveFailed = false;
                m_failureReported = false;
            } else {
                logLine(m_settingsPath +
                        QStringLiteral(" could not be written, the change is "
                                       "not kept: ") +
                        why);
                current = std::move(before);
                m_saveFailed = true;
                kept = false;
            }
        }
        // Done on each path, so a call that changed nothing still picks up what other processes
        // have written. In that case m_generation stays behind, and the next read may load the
        // file once more.
        m_settings = std::move(current);
        // The pinned copy takes the whole new view, not just the changed member. A thread that
        // writes while pinned sees its own change, and with it whatever other processes had put in
        // the file by then.
        if (t_pinned)
            *t_pinned = m_settings;
        // Closing the descriptor releases the lock, as no other descriptor refers to this opening
        // of the file. It comes last so that the save and the bump are both covered.
        if (lockFd >= 0)
            ::close(lockFd);
        return kept;
    }

    bool saveFailed() const { return m_saveFailed; }
    const QString &settingsPath() const { return m_settingsPath; }
    // Whether the user is to be told of a failed save now: once until a save succeeds.
    bool takeFailureReport()
    {
        // The report is used up by asking, so a caller should ask just when it can show it. A
        // successful save or a newly opened folder sets both flags back.
        if (!m_saveFailed || m_failureReported)
            return false;
        m_failureReported = true;
        return true;
    }

    SessionMap &session() { return m_session; }
    const QString &runtimeDir() const { return m_runtimeDir; }

private:
    // Sets up on first use, and again when LANTROVEX_HOME has changed (tests move it).
    void ensureOpen()
    {
        // Tested on each call through run. While the session is not open the opening is tried
        // again, so an early failure need not last for the life of the process.
        if (!m_session.isOpen() || !sameHome())
            openAt(lx::SuiteConfigDir(), lx::SuiteRuntimeDir());
    }

    bool sameHome() const
    {
        // An unset variable and one set to an empty text count as different, which is why
        // m_homeSet is kept beside m_home: m_home is empty in both cases.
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
        // Set before the reload at the end, which reads from this path. The failure flags are
        // cleared with it because they spoke of the file in the previous folder.
        m_settingsPath = configDir + QStringLiteral("/settings.dat");
        m_saveFailed = false;
        m_failureReported = false;
        QString problem;
        m_session.open(runtimeDir, &problem);
        if (!problem.isEmpty())
            logLine(problem);
        // Comes after the session is opened, since the reload records the session's generation
        // next to the settings it reads.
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
        // A file of its own carries the lock, so readers, which take no lock, are not held up by a
        // writer. The name goes through encodeName to get the bytes that the system call expects.
        const QByteArray name = QFile::encodeName(m_configDir + QStringLiteral("/settings.lock"));
        // O_CLOEXEC keeps a started child program from inheriting the descriptor, which would hold
        // the lock for as long as the child ran. O_NOFOLLOW makes the opening fail when the name
        // is a symbolic link, and 0600 limits a newly created file to its owner.
        const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            logLine(QStringLiteral("the settings lock cannot be opened: ") +
                    QString::fromLocal8Bit(std::strerror(errno)));
            return -1;
        }
        // LOCK_EX waits until the other holder lets go. A signal can end the wait early with
        // EINTR, and the loop then waits again.
        while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
        }
        return fd;
    }

    // Recursive because logLine is called with the mutex held: if the logging asks for a setting,
    // the same thread comes back through run, and a plain mutex would deadlock there.
    std::recursive_mutex m_mutex;
    SessionMap m_session;
    std::string m_home;
    bool m_homeSet = false;
    QString m_configDir;
    QString m_runtimeDir;
    QString m_settingsPath;
    PersistentSettings m_settings;
    // The session generation that m_settings belongs to. Any difference from the session's number,
    // not just a larger one, leads to a reload.
    std::uint64_t m_generation = 0;
    bool m_saveFailed = false;
    bool m_failureReported = false;
};

Store &store()
{
    // Built at the first call, which the language makes safe between threads, and so not dependent
    // on the order in which global objects are initialised.
    static Store s;
    return s;
}

// The result is the "anything changed" answer that modify expects, so a setter's lambda can simply
// return it.
template <typename T> bool assign(T &field, const T &value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

// For plain records without a comparison of their own. Bytes are compared, padding included, so
// records that differ in padding alone count as changed and are saved. The types must be ones that
// may be copied with memcpy.
bool assignBytes(void *field, const void *value, std::size_t size)
{
    if (std::memcmp(field, value, size) == 0)
        return false;
    std::memcpy(field, value, size);
    return true;
}

// Reads one value of the persistent settings.
template <typename F> auto readSettings(F &&f)
{
    // A pinned thread answers without the lock and without looking at the generation, so it does
    // not see other processes' changes until the pin ends or it makes a change itself.
    if (t_pinned)
        return f(*t_pinned);
    return store().run([&](Store &s) { return f(s.settings()); });
}

bool onGuiThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    // False before the application object exists, so a save that fails that early leaves its
    // report for a later failure.
    return app && QThread::currentThread() == app->thread();
}

// Changes the persistent settings; f returns whether anything changed. A change that could not
// be saved is reported to the user once (from the GUI thread, outside the store's lock).
template <typename F> bool changeSettings(F &&f)
{
    QString reportFile;
    const bool kept = store().run([&](Store &s) {
        const bool ok = s.modify(f);
        // The order matters: takeFailureReport uses up the report, so it is asked last. A failure
        // on a worker thread leaves it unused, and the next failure on the GUI thread can still
        // show it.
        if (!ok && onGuiThread() && s.takeFailureReport())
            reportFile = s.settingsPath();
        return ok;
    });
    // The path was copied under the lock and is shown after its release, so a message waiting for
    // the user does not stop other threads from reading settings. A non-empty path doubles as the
    // sign that a report is due.
    if (!reportFile.isEmpty())
        lx::FailedToSave(nullptr, reportFile);
    return kept;
}

// Record getters and setters over a member chosen by sel (a lambda returning a reference).
template <typename T, typename Sel> void getRecord(T *rec, Sel sel)
{
    // The size comes from *rec, so sel must return a reference to a member of that same type; a
    // temporary or a smaller type would make the copy read the wrong memory. The 0 is just a
    // result to return.
    readSettings([&](const PersistentSettings &s) {
        std::memcpy(static_cast<void *>(rec), &sel(s), sizeof *rec);
        return 0;
    });
}

template <typename T, typename Sel> void setRecord(const T &rec, Sel sel)
{
    changeSettings([&](PersistentSettings &s) { return assignBytes(&sel(s), &rec, sizeof rec); });
}

template <typename T, typename Sel> T getValue(Sel sel)
{
    return readSettings([&](const PersistentSettings &s) { return T(sel(s)); });
}

template <typename T, typename Sel> void setValue(const T &value, Sel sel)
{
    changeSettings([&](PersistentSettings &s) { return assign(sel(s), value); });
}

SessionState readSession()
{
    // Gives a snapshot by value. Callers that need several members take them from one snapshot, so
    // the members belong together.
    return store().run([](Store &s) { return s.session().read(); });
}

void writeSession(const std::function<void(SessionState &)> &change)
{
    // change runs with the store locked and should do no more than edit the state it is given;
    // results are carried out through captured variables, as AllocateWindowHandle does.
    store().run([&](Store &s) { s.session().write(change); });
}

QString runtimeFile(const QString &name)
{
    // The folder is fetched under the lock and the name joined afterwards. Without a runtime
    // folder the result is empty, not "/name", which would point to the root folder.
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
    // Replaces the whole structure, so file names, folders, menu shortcuts and favourite languages
    // go back as well. It returns true without comparing, so the file is written even if it
    // already held the defaults.
    changeSettings([](PersistentSettings &s) {
        s = DefaultSettings();
        return true;
    });
    // Raised after the settings are stored, so that a program which sees the flag and reads the
    // menu states finds the new ones.
    SetMenuAltered(true);
}

HWND AllocateWindowHandle()
{
    HWND handle = 0;
    writeSession([&](SessionState &st) {
        // The counter lives in the shared session, so processes draw from one series of numbers. 0
        // stands for "no window" throughout, hence the second step: when the counter wraps from
        // its highest value to 0, the handle given is 1.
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
            // The return leaves just the lambda. A window entered twice for the same tool keeps
            // its first entry, so GetToolWindows does not list it twice.
            if (e.used && e.wnd == wnd && e.tool == tool)
                return;
            // Entries of processes that ended without UnSetWnd are cleared here, before the test
            // for a free slot, so such a slot can be used at once. With a live entry, a dead one
            // and an empty one, the new window goes into the second slot.
            if (e.used && !ProcessAlive(e.pid))
                e = WindowEntry{};
            // The first free slot is remembered but the loop goes on, because the same window may
            // still turn up further along.
            if (!e.used && !freeSlot)
                freeSlot = &e;
        }
        if (!freeSlot) {
            full = true;
            return;
        }
        *freeSlot = WindowEntry{wnd, OwnPid(), tool, 1, {}};
    });
    // Reported after the write has ended, so that logging does not run while the session is being
    // changed.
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
        // The process id is stored beside the handle so that GetActiveMainToolWindow can drop the
        // handle when the process has ended without clearing it. Handle 0 clears both.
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
        // Both window and tool must match: when another window has become active in the meantime,
        // closing this one must not clear it. active_tool is left as it was.
        if (st.active_wnd == wnd && st.active_tool == tool) {
            st.active_wnd = 0;
            st.active_pid = 0;
        }
    });
}

HWND GetShellWnd()
{
    const SessionState st = readSession();
    // A handle left by a process that has ended is answered as 0 but stays in the session until
    // the next SetShellWnd. The progress window works the same way.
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
    // The flag is kept as the id of the process that set it, so it lapses by itself when that
    // process ends, even after a crash.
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
        // Entries of dead processes are skipped here but not cleared; SetNewWnd does that. The
        // list follows the slots, and since freed slots are used again, this need not be the order
        // in which the windows were opened.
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
    // Both numbers go in with one write, and GetTemp2Longint takes both from one snapshot, so a
    // reader does not pair a new count with an old total.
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
    // With no name stored, the log goes to the runtime folder. The result is empty when there is
    // no such folder either, so callers must allow for that.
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
    // The folder is made on request and open to its owner alone. Empty means that there is no
    // runtime folder or that the folder could not be made.
    if (dir.isEmpty() || !lx::EnsureDir(dir, 0700))
        return {};
    return dir;
}

QString GetDefaultFolder(tool_type tool)
{
    // An unknown tool and a tool without a folder of its own end alike, with the user's data
    // folder, so the array is not indexed before the tool has been checked.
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
    // cleanPath works on the text alone and folds the "..": a program folder of /usr/bin leads to
    // a folder under /usr/share. Whether that folder exists is not checked.
    return QDir::cleanPath(programDir + QStringLiteral("/../share/lantrovex"));
}

QString GetHelpfilename()
{
    // A stored file wins. Otherwise the start page under the instructions folder is named without
    // a check that it exists; the result is empty when the program folder is unknown.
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
    // Just 0 and 1 are stored; another mode is ignored and the old one stays.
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
    // Accepts 1 to 65535. Other values leave the stored code page as it was, with no sign to the
    // caller.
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
    // The caller's record is filled on both paths, with a blank one for an unknown tool, so it
    // does not keep earlier contents.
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
    // Styles 0 to 12 are accepted, and a higher number leaves the current style in place.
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
    // Raised even when the check mark was already as asked. It follows the change, so a program
    // that reacts to the flag reads the new state.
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
    // One shortcut is kept for each tag, so which must be 0; another value reads as 0, the same
    // answer as for an unknown tag.
    if (!validTag(tag) || which != 0)
        return 0;
    return readSettings([&](const PersistentSettings &s) { return s.shortcuts.shortcut[tag]; });
}

void SetMenuShortcut(int tag, int which, std::uint16_t shortcut)
{
    if (!validTag(tag) || which != 0)
        return;
    // Unlike SetMenuItemChecked, this does not raise the menu-altered flag.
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
        // Looked up before the fill, because afterwards each entry is 0 and the change would be
        // reported as none and not saved.
        const bool any = std::any_of(s.popup.begin(), s.popup.end(), [](auto p) { return p; });
        s.popup.fill(0);
        return any;
    });
}

// Saving.

bool GetSettingsSaveFailed()
{
    // Speaks of this process's own last save, not of other processes. It turns false again with
    // the next successful save, but not with a change that had nothing to write.
    return store().run([](Store &s) { return s.saveFailed(); });
}

QString GetSettingsFilename()
{
    return store().run([](Store &s) { return s.settingsPath(); });
}

// Tag lists.

#define LX_VALUE_PAIR(Type, Getter, Setter, member)                                                \
    Type Getter()                                                                                  \
    {                                                                                              \
        return getValue<Type>([](const PersistentSettings &s) { return s.member; });               \
    }                                                                                              \
    void Setter(Type value)                                                                        \
    {                                                                                              \
        setValue(value, [](PersistentSettings &s) -> Type & { return s.member; });                 \
    }

// Each use makes a getter and a setter over one member. The setter stores its value unchecked, so
// a member with a range rule needs a hand-written setter, as SetLXHelpAccessMode has. The lambda
// names its return type as a reference; without it, assign would work on a copy.
LX_VALUE_PAIR(std::int32_t, GetTagsWanted, SetTagsWanted, tagsWanted)
LX_VALUE_PAIR(std::int32_t, GetTagsExcludeWanted, SetTagsExcludeWanted, tagsExcludeWanted)
LX_VALUE_PAIR(std::int32_t, GetTagsTranslateWanted, SetTagsTranslateWanted, tagsTranslateWanted)
LX_VALUE_PAIR(bool, GetTagModified, SetTagModified, tagModified)
LX_VALUE_PAIR(bool, GetTagsExcludeModified, SetTagsExcludeModified, tagsExcludeModified)
LX_VALUE_PAIR(bool, GetTagTranslateModified, SetTagTranslateModified, tagTranslateModified)
LX_VALUE_PAIR(std::uint8_t, GetTagPreferences, SetTagPreferences, tagPreferences)
LX_VALUE_PAIR(std::int32_t, GetIgnoreTagsSpan, SetIgnoreTagsSpan, ignoreTagsSpan)
LX_VALUE_PAIR(bool, GetTextSelectingWithin, SetTextSelectingWithin, textSelectingWithin)
LX_VALUE_PAIR(std::int32_t, GetCutStartOfTextLine, SetCutStartOfTextLine, cutStartOfTextLine)

// One of the settings' arrays of select contexts.
template <std::size_t N>
using SelectContexts = std::array<Ttext_select_W_WITHIN, N> PersistentSettings::*;

// Context n (from 1) of such an array; a zeroed record for another n, which is not stored.
template <std::size_t N>
void getSelectContext(SelectContexts<N> contexts, int n, Ttext_select_W_WITHIN *rec)
{
    if (!rec)
        return;
    // N comes from the array's own type, so the limit follows a change of the array's length
    // without an edit here.
    if (n < 1 || n > int(N)) {
        *rec = Ttext_select_W_WITHIN{};
        return;
    }
    // Counting starts at 1 outside and at 0 in the array: context 1 is element 0 and context N is
    // element N - 1. The lambda returns a reference, which getRecord needs to take the address.
    getRecord(rec, [&](const PersistentSettings &s) -> const Ttext_select_W_WITHIN & {
        return (s.*contexts)[n - 1];
    });
}

template <std::size_t N>
void setSelectContext(SelectContexts<N> contexts, int n, const Ttext_select_W_WITHIN &rec)
{
    // A number outside 1 to N is ignored here, while the getter blanks the caller's record for it.
    if (n < 1 || n > int(N))
        return;
    setRecord(rec, [&](PersistentSettings &s) -> Ttext_select_W_WITHIN & {
        return (s.*contexts)[n - 1];
    });
}

void GetTextSelectWithinContext(int n, Ttext_select_W_WITHIN *rec)
{
    // A pointer to the member picks the array, so the "within" and "between" contexts share one
    // set of range checks.
    getSelectContext(&PersistentSettings::selectWithinContexts, n, rec);
}

void SetTextSelectWithinContext(int n, const Ttext_select_W_WITHIN &rec)
{
    setSelectContext(&PersistentSettings::selectWithinContexts, n, rec);
}
LX_VALUE_PAIR(std::int32_t, GetTimesEndOfTextHeaderCut, SetTimesEndOfTextHeaderCut,
              timesEndOfTextHeaderCut)

void IncTimesEndOfTextHeaderCut()
{
    // Read and written under the one lock, so that two tools counting at once lose nothing.
    changeSettings([](PersistentSettings &s) {
        ++s.timesEndOfTextHeaderCut;
        // The count has always changed, so there is nothing to compare and each call saves the
        // file.
        return true;
    });
}

LX_VALUE_PAIR(bool, GetTextSelectingBetween, SetTextSelectingBetween, textSelectingBetween)
LX_VALUE_PAIR(std::uint8_t, GetConvertTextFileOptions, SetConvertTextFileOptions,
              convertTextFileOptions)
LX_VALUE_PAIR(QString, GetConcContextWordMarker, SetConcContextWordMarker, concContextWordMarker)
LX_VALUE_PAIR(QString, GetConcSearchWordMarker, SetConcSearchWordMarker, concSearchWordMarker)

void SetNewChoiceOfTextFiles(bool changed, bool toldTools)
{
    changeSettings([&](PersistentSettings &s) {
        // Both flags are compared and set in one change. Two separate setters would save twice and
        // let another process read the new first flag with the old second one.
        if (s.newChoiceOfTextFiles == changed && s.newChoiceOfTextFilesToldTools == toldTools)
            return false;
        s.newChoiceOfTextFiles = changed;
        s.newChoiceOfTextFilesToldTools = toldTools;
        return true;
    });
}

bool GetNewChoiceOfTextFiles()
{
    return getValue<bool>([](const PersistentSettings &s) { return s.newChoiceOfTextFiles; });
}

bool GetNewChoiceOfTextFilesToldTools()
{
    return getValue<bool>(
        [](const PersistentSettings &s) { return s.newChoiceOfTextFilesToldTools; });
}

void GetTextSelectBetweenContext(int n, Ttext_select_W_WITHIN *rec)
{
    getSelectContext(&PersistentSettings::selectBetweenCriteria, n, rec);
}

void SetTextSelectBetweenContext(int n, const Ttext_select_W_WITHIN &rec)
{
    setSelectContext(&PersistentSettings::selectBetweenCriteria, n, rec);
}
LX_VALUE_PAIR(bool, GetShouldColourPercentages, SetShouldColourPercentages, colourPercentages)
LX_VALUE_PAIR(bool, GetFastMinimalProcessing, SetFastMinimalProcessing, fastMinimalProcessing)
LX_VALUE_PAIR(bool, GetRandomising, SetRandomising, randomising)
LX_VALUE_PAIR(bool, GetRemoveDuplicatesAutomatically, SetRemoveDuplicatesAutomatically,
              removeDuplicatesAutomatically)
LX_VALUE_PAIR(bool, GetSaveFilenamesAfterProcessing, SetSaveFilenamesAfterProcessing,
              saveFilenamesAfterProcessing)
LX_VALUE_PAIR(bool, GetDisplayWordsPerMillion, SetDisplayWordsPerMillion, wordsPerMillion)
LX_VALUE_PAIR(bool, GetCutLowerCaseWordsFromVocablers, SetCutLowerCaseWordsFromVocablers,
              cutLowerCaseWords)
LX_VALUE_PAIR(bool, GetExactWordLength, SetExactWordLength, exactWordLength)
LX_VALUE_PAIR(bool, GetLemmaHeadWordFreqOnly, SetLemmaHeadWordFreqOnly, lemmaHeadWordFreqOnly)
LX_VALUE_PAIR(bool, GetLemmaOmitHeadWordInVocabler, SetLemmaOmitHeadWordInVocabler,
              lemmaOmitHeadWord)
LX_VALUE_PAIR(bool, GetNoPromptAfterSort, SetNoPromptAfterSort, noPromptAfterSort)
LX_VALUE_PAIR(bool, GetHasCustomDeadKeyList, SetHasCustomDeadKeyList, customDeadKeyList)
LX_VALUE_PAIR(std::int32_t, GetKeyboardChoice, SetKeyboardChoice, keyboardChoice)
LX_VALUE_PAIR(std::int32_t, GetOpenAndSaveDialogOption, SetOpenAndSaveDialogOption,
              openAndSaveDialogOption)
LX_VALUE_PAIR(std::int32_t, GetVocablerDispersionDivisions, SetVocablerDispersionDivisions,
              dispersionDivisions)

#undef LX_VALUE_PAIR

#define LX_TEXT_PAIR(Getter, Setter, member)                                                       \
    QString Getter()                                                                               \
    {                                                                                              \
        return getValue<QString>([](const PersistentSettings &s) { return s.member; });            \
    }                                                                                              \
    void Setter(const QString &value)                                                              \
    {                                                                                              \
        setValue(value, [](PersistentSettings &s) -> QString & { return s.member; });              \
    }

LX_TEXT_PAIR(GetEndOfDocHeader, SetEndOfDocHeader, endOfDocHeader)
LX_TEXT_PAIR(GetUserDLLFileName, SetUserDLLFileName, userFilterFile)
LX_TEXT_PAIR(GetVocablerClusterTag, SetVocablerClusterTag, vocablerClusterTag)

#undef LX_TEXT_PAIR

#define LX_RECORD_PAIR(Type, Getter, Setter, member)                                               \
    void Getter(Type *rec)                                                                         \
    {                                                                                              \
        getRecord(rec, [](const PersistentSettings &s) -> const Type & { return s.member; });      \
    }                                                                                              \
    void Setter(const Type &rec)                                                                   \
    {                                                                                              \
        setRecord(rec, [](PersistentSettings &s) -> Type & { return s.member; });                  \
    }

LX_RECORD_PAIR(TConcSettingsRec32, GetConcSaveRec, SetConcSaveRec, conc)
LX_RECORD_PAIR(TSalienta_Database_settings, GetSalientaDatabaseSettings,
               SetSalientaDatabaseSettings, salientaDatabase)
LX_RECORD_PAIR(TTimelineSettings, GetTimeLineSettings, SetTimeLineSettings, timeline)
LX_RECORD_PAIR(TTimelineOrPlotMainSortPreferencesRec, GetTimeLineOrPlotSortPreferences,
               SetTimeLineOrPlotSortPreferences, sortPreferences)
LX_RECORD_PAIR(TGeneralPlotSettings, GetPlotSettings, SetPlotSettings, plot)
LX_RECORD_PAIR(TRulerPlotWordCloudFeatures, GetRulerPlotWordCloudFeatures,
               SetRulerPlotWordCloudFeatures, rulerFeatures)
LX_RECORD_PAIR(TCollocateScriptSettings, GetCollocateScriptSettings, SetCollocateScriptSettings,
               collocateScript)
LX_RECORD_PAIR(TConcgramMutualChecks, GetConcgramMutualChecks, SetConcgramMutualChecks,
               mutualChecks)
LX_RECORD_PAIR(TPrinterPrefs, GetPrinterPrefs, SetPrinterPrefs, printerPrefs)
LX_RECORD_PAIR(TPrinterRec, GetPrinterRec, SetPrinterRec, printerRec)
LX_RECORD_PAIR(TVocabler_settings_rec, GetVocablerSettings, SetVocablerSettings, vocabler)
LX_RECORD_PAIR(TVocablerIndexSettings, GetVocablerIndexSettings, SetVocablerIndexSettings,
               vocablerIndex)
LX_RECORD_PAIR(TMovingWindowSettings, GetMovingWindowSettings, SetMovingWindowSettings,
               movingWindow)
LX_RECORD_PAIR(TDetConsistSettings, GetDetailedConsistencySettings, SetDetailedConsistencySettings,
               consistency)

#undef LX_RECORD_PAIR

namespace {
// Used before the casts to std::size_t below: a negative style would otherwise turn into a huge
// index.
bool validStyle(int style)
{
    return style >= 0 && style < kStyles;
}
} // namespace

void GetAllWordHandling1ColourRecsOfStyle(int style, TWordHandling1ColourRecs *rec)
{
    // For an unknown style each colour is set to StyleOwn, the same value that
    // GetWordHandling4Colour gives for a kind or part out of range. Callers need no separate test
    // for failure.
    if (!validStyle(style)) {
        std::fill(std::begin(rec->colour), std::end(rec->colour), lxwordcolour::StyleOwn);
        return;
    }
    getRecord(rec, [style](const PersistentSettings &s) -> const TWordHandling1ColourRecs & {
        return s.wordHandling1[static_cast<std::size_t>(style)];
    });
}

void SetAllWordHandling1ColourRecsOfStyle(int style, const TWordHandling1ColourRecs &rec)
{
    if (!validStyle(style))
        return;
    setRecord(rec, [style](PersistentSettings &s) -> TWordHandling1ColourRecs & {
        return s.wordHandling1[static_cast<std::size_t>(style)];
    });
}

void GetAllWordHandling4ColourRecsOfStyle(int style, TWordHandling4ColourRecs *rec)
{
    if (!validStyle(style)) {
        // The colours lie in two dimensions, kind and then part, so the fill goes row by row.
        for (auto &kind : rec->colour)
            std::fill(std::begin(kind), std::end(kind), lxwordcolour::StyleOwn);
        return;
    }
    getRecord(rec, [style](const PersistentSettings &s) -> const TWordHandling4ColourRecs & {
        return s.wordHandling4[static_cast<std::size_t>(style)];
    });
}

void SetAllWordHandling4ColourRecsOfStyle(int style, const TWordHandling4ColourRecs &rec)
{
    if (!validStyle(style))
        return;
    setRecord(rec, [style](PersistentSettings &s) -> TWordHandling4ColourRecs & {
        return s.wordHandling4[static_cast<std::size_t>(style)];
    });
}

std::int32_t GetWordHandling4Colour(int style, int kind, int part)
{
    // Kind and part are checked here because they index the local record. The style is not: the
    // call below checks it and fills the record with StyleOwn when it is unknown.
    if (kind < 0 || kind >= lxwordcolour::Kinds || part < 0 || part >= lxwordcolour::Parts)
        return lxwordcolour::StyleOwn;
    TWordHandling4ColourRecs rec;
    GetAllWordHandling4ColourRecsOfStyle(style, &rec);
    return rec.colour[kind][part];
}

namespace {

bool validListOption(int kind)
{
    return kind >= 0 && kind < kListOptions;
}

// Changes one member of the record and leaves the others as the file holds them, where
// SetConcSaveRec would put back a caller's older copy of the rest. T is deduced from both the
// value and the member, so the two types must match exactly.
template <typename T> void setConcField(T value, T TConcSettingsRec32::*field)
{
    changeSettings([&](PersistentSettings &s) { return assign(s.conc.*field, value); });
}

} // namespace

void GetLemmaMatchStopRelLoaded(tool_type tool, int kind, TLMSRLoadedRec *rec)
{
    *rec = TLMSRLoadedRec{};
    // The record was blanked first, so an unknown tool or kind leaves it blank and not as the
    // caller passed it in.
    if (!validTool(tool) || !validListOption(kind))
        return;
    getRecord(rec, [&](const PersistentSettings &s) -> const TLMSRLoadedRec & {
        return s.listsLoaded[tool][static_cast<std::size_t>(kind)];
    });
}

void SetLemmaMatchStopRelLoaded(tool_type tool, int kind, const TLMSRLoadedRec &rec)
{
    if (!validTool(tool) || !validListOption(kind))
        return;
    setRecord(rec, [&](PersistentSettings &s) -> TLMSRLoadedRec & {
        return s.listsLoaded[tool][static_cast<std::size_t>(kind)];
    });
}

// The last argument has no effect: the stored name is returned whether it is true or false.
QString GetLemmaMatchStopRelFilename(tool_type tool, int kind, bool /*wanted*/)
{
    if (!validTool(tool) || !validListOption(kind))
        return {};
    return readSettings([&](const PersistentSettings &s) {
        return s.listFilenames[tool][static_cast<std::size_t>(kind)];
    });
}

void SetLemmaMatchStopRelFilename(tool_type tool, int kind, const QString &fileName)
{
    if (!validTool(tool) || !validListOption(kind))
        return;
    changeSettings([&](PersistentSettings &s) {
        return assign(s.listFilenames[tool][static_cast<std::size_t>(kind)], fileName);
    });
}

#ifndef LX_BUILD_VERSION
// Used when the build defines no version. It has to be a string literal, because QStringLiteral in
// GetVersionInfo takes nothing else.
#define LX_BUILD_VERSION "0"
#endif

QString GetVersionInfo()
{
    const QString v = readSettings([](const PersistentSettings &s) { return s.versionInfo; });
    // A stored version takes precedence; setting an empty one brings the built-in version back.
    return v.isEmpty() ? QStringLiteral(LX_BUILD_VERSION) : v;
}

void SetVersionInfo(const QString &version)
{
    changeSettings([&](PersistentSettings &s) { return assign(s.versionInfo, version); });
}

void SetConcSaveRecEntriesWantedPerSw(std::int32_t entries)
{
    setConcField(entries, &TConcSettingsRec32::entries_wanted_per_sw);
}

void SetConcSaveRecSkipPunctuation(bool skip)
{
    // The conditional gives an int, while the member is one byte; without the cast the two
    // deductions of T would disagree and the call would not compile.
    setConcField(std::uint8_t(skip ? 1 : 0), &TConcSettingsRec32::skip_punctuation);
}

void SetConcSaveRecColouringOptions(std::uint8_t options)
{
    setConcField(options, &TConcSettingsRec32::colouring_options);
}

void SetConcSaveRecDisplayOptions(std::uint8_t options)
{
    setConcField(options, &TConcSettingsRec32::display_options);
}

void SetConcSaveRecHideOptions(std::uint8_t options)
{
    setConcField(options, &TConcSettingsRec32::hide_options);
}

QColor GetAPercentageColour(int percentage)
{
    // Reading clamps, so -5 gives the colour of 0 and 130 that of 100. Writing ignores such
    // values, since clamping there would overwrite an end colour by mistake.
    const auto p = static_cast<std::size_t>(std::clamp(percentage, 0, 100));
    const TLXColour rgb =
        readSettings([&](const PersistentSettings &s) { return s.percentageColours[p]; });
    return QColor::fromRgb(static_cast<QRgb>(rgb));
}

void SetAPercentageColour(int percentage, const QColor &colour)
{
    if (percentage < 0 || percentage > 100 || !colour.isValid())
        return;
    // rgb() carries opacity in its top byte, which is cut off before storing: opaque red
    // 0xFFFF0000 is kept as 0xFF0000. The getter builds its colour with fromRgb, which makes it
    // opaque again.
    const TLXColour rgb = colour.rgb() & 0xFFFFFFu;
    changeSettings([&](PersistentSettings &s) {
        return assign(s.percentageColours[static_cast<std::size_t>(percentage)], rgb);
    });
}

void GetSalientaSettings(tool_type tool, TLX_salienta_settings_type32 *rec)
{
    // Tool 0 stands in for an unknown tool just to keep the index in range. The record read that
    // way is replaced below by the defaults, so the caller does not get tool 0's current settings.
    const tool_type t = validTool(tool) ? tool : 0;
    getRecord(rec, [&](const PersistentSettings &s) -> const TLX_salienta_settings_type32 & {
        return s.salienta[t];
    });
    if (!validTool(tool))
        *rec = DefaultSettings().salienta[0];
}

void SetSalientaSettings(tool_type tool, const TLX_salienta_settings_type32 &rec)
{
    if (!validTool(tool))
        return;
    setRecord(rec, [&](PersistentSettings &s) -> TLX_salienta_settings_type32 & {
        return s.salienta[tool];
    });
}

std::uint8_t GetTimelineChoice()
{
    // Goes through the whole timeline record, so the choice is changed with SetTimeLineSettings
    // and needs no storage of its own.
    TTimelineSettings t;
    GetTimeLineSettings(&t);
    return t.timeline_choice;
}

bool GetCarryoutProcedureTagBoolean(int procedure)
{
    if (procedure < 0 || procedure >= kProcedureSwitches)
        return false;
    return readSettings([&](const PersistentSettings &s) {
        return s.procedureSwitches[static_cast<std::size_t>(procedure)] != 0;
    });
}

void SetCarryoutProcedureTagBoolean(int procedure, bool on)
{
    if (procedure < 0 || procedure >= kProcedureSwitches)
        return;
    // The switches are stored as bytes, 0 or 1, while the getter takes anything but 0 as on.
    setValue(std::uint8_t(on ? 1 : 0), [&](PersistentSettings &s) -> std::uint8_t & {
        return s.procedureSwitches[static_cast<std::size_t>(procedure)];
    });
}

std::uint16_t GetRandomRange()
{
    return getValue<std::uint16_t>(
        [](const PersistentSettings &s) { return std::uint16_t(s.randomRange); });
}

void SetRandomRange(std::uint16_t range)
{
    // Stored as a 32-bit number although the range has 16 bits. What is stored here lies between 0
    // and 65535, so the getter's cast back loses nothing.
    setValue(std::int32_t(range),
             [](PersistentSettings &s) -> std::int32_t & { return s.randomRange; });
}

std::int32_t GetConcCharactersForTextOnly()
{
    return getValue<std::int32_t>(
        [](const PersistentSettings &s) { return s.concCharactersForTextOnly; });
}

void SetConcCharactersForTextOnly(std::int32_t chars)
{
    // A negative count is stored as 0 and not refused, so -3 replaces an earlier 40 with 0.
    setValue(std::max<std::int32_t>(chars, 0),
             [](PersistentSettings &s) -> std::int32_t & { return s.concCharactersForTextOnly; });
}

bool GetUseUserFilter(int use)
{
    if (use < 0 || use >= kUserFilterUses)
        return false;
    return readSettings([&](const PersistentSettings &s) {
        return s.useUserFilter[static_cast<std::size_t>(use)] != 0;
    });
}

void SetUseUserFilter(int use, bool on)
{
    if (use < 0 || use >= kUserFilterUses)
        return;
    setValue(std::uint8_t(on ? 1 : 0), [&](PersistentSettings &s) -> std::uint8_t & {
        return s.useUserFilter[static_cast<std::size_t>(use)];
    });
}

bool GetDefaultColumnVisible(std::uint8_t listKind, int column)
{
    // A list kind or column out of range counts as visible, the same answer as for a column nobody
    // has hidden.
    if (listKind >= kListKinds || column < 0 || column >= kColumns)
        return true;
    // The 1 is widened before the shift, as a plain int would fail for high columns. One 64-bit
    // mask serves each list kind, so kColumns must not go above 64.
    const std::uint64_t bit = std::uint64_t{1} << column;
    return readSettings(
        [&](const PersistentSettings &s) { return (s.columnsHidden[listKind] & bit) == 0; });
}

void SetDefaultColumnVisible(std::uint8_t listKind, int column, bool visible)
{
    if (listKind >= kListKinds || column < 0 || column >= kColumns)
        return;
    const std::uint64_t bit = std::uint64_t{1} << column;
    changeSettings([&](PersistentSettings &s) {
        std::uint64_t &hidden = s.columnsHidden[listKind];
        // A set bit means hidden, so a mask of 0 shows each column. From 0, hiding column 3 gives
        // 8 and hiding column 1 as well gives 10; showing column 3 again clears bit 8 and leaves
        // 2.
        return assign(hidden, visible ? hidden & ~bit : hidden | bit);
    });
}

int GetBaseHeadingsWidth(tool_type tool)
{
    // The defaults are built afresh here, so an unknown tool gets the default width even when tool
    // 0 has a changed one.
    if (!validTool(tool))
        return DefaultSettings().baseHeadingsWidth[0];
    return readSettings([&](const PersistentSettings &s) { return s.baseHeadingsWidth[tool]; });
}

void SetBaseHeadingsWidth(tool_type tool, int width)
{
    if (!validTool(tool) || width < 0)
        return;
    setValue(std::int32_t(width),
             [&](PersistentSettings &s) -> std::int32_t & { return s.baseHeadingsWidth[tool]; });
}

// Files and folders of a tool.

namespace {

QString toolText(tool_type tool, std::array<QString, kTools> PersistentSettings::*member)
{
    if (!validTool(tool))
        return {};
    // The member pointer chooses the array and tool the entry, which lets the last main file and
    // the last opened folder share the range check.
    return readSettings([&](const PersistentSettings &s) { return (s.*member)[tool]; });
}

void setToolText(tool_type tool, std::array<QString, kTools> PersistentSettings::*member,
                 const QString &value)
{
    if (!validTool(tool))
        return;
    changeSettings([&](PersistentSettings &s) { return assign((s.*member)[tool], value); });
}

} // namespace

void SetLastMainToolFileName(tool_type tool, const QString &fileName)
{
    setToolText(tool, &PersistentSettings::lastMainFile, fileName);
}

QString GetLastMainToolFileName(tool_type tool)
{
    return toolText(tool, &PersistentSettings::lastMainFile);
}

QString GetLastOpenedFolder(tool_type tool)
{
    return toolText(tool, &PersistentSettings::lastOpenedFolder);
}

void SetLastOpenedFolder(tool_type tool, const QString &folder)
{
    setToolText(tool, &PersistentSettings::lastOpenedFolder, folder);
}

void SetSettingsAlteredByTool(tool_type tool, bool altered)
{
    if (!validTool(tool))
        return;
    setValue(std::uint8_t(altered ? 1 : 0),
             [&](PersistentSettings &s) -> std::uint8_t & { return s.alteredByTool[tool]; });
}

bool GetSettingsAlteredByTool(tool_type tool)
{
    if (!validTool(tool))
        return false;
    return readSettings([&](const PersistentSettings &s) { return s.alteredByTool[tool] != 0; });
}

// Favourite languages.

namespace {

// The comparison is exact, including case, and the first match counts. The name is the key for the
// functions below, and AddAFavouriteLanguage keeps it unique among the languages it adds.
int indexOfName(const QList<Tfixed_lang_details32> &list, const QString &name)
{
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (lx::fixedFieldText(list[i].name) == name)
            return static_cast<int>(i);
    }
    return -1;
}

// At most one main language: the one given keeps preference 3, any other becomes available.
void demoteOtherMainLanguages(QList<Tfixed_lang_details32> &list, qsizetype keep)
{
    for (qsizetype i = 0; i < list.size(); ++i) {
        // With languages A at 3 and B at 2, giving B preference 3 takes A down to 2. Preferences
        // other than 3 are left alone.
        if (i != keep && list[i].preference == 3)
            list[i].preference = 2;
    }
}

// Changes the kept language of that name; nothing when there is none.
template <typename F> void changeLanguage(const QString &name, F &&f)
{
    changeSettings([&](PersistentSettings &s) {
        const int i = indexOfName(s.favourites, name);
        if (i < 0)
            return false;
        // f works on a copy, so the old record is still there to compare with and an edit without
        // effect does not lead to a save.
        Tfixed_lang_details32 changed = s.favourites[i];
        f(changed);
        if (std::memcmp(&changed, &s.favourites[i], sizeof changed) == 0)
            return false;
        s.favourites[i] = changed;
        // Done in the same change as the edit, so no other process reads a list in which two
        // languages have preference 3.
        if (changed.preference == 3)
            demoteOtherMainLanguages(s.favourites, i);
        return true;
    });
}

QList<Tfixed_lang_details32> favourites()
{
    // The callers search this snapshot after the lock has been released. An index they return
    // holds just until the list is next changed.
    return readSettings([](const PersistentSettings &s) { return s.favourites; });
}

} // namespace

int GetFavouriteLanguageCount()
{
    return readSettings(
        [](const PersistentSettings &s) { return static_cast<int>(s.favourites.size()); });
}

bool GetFavouriteLanguagesLoaded()
{
    // This is more than a question: with no language kept, it tries to take the list over from the
    // language file. Once there are languages in the settings the file is not looked at again.
    if (GetFavouriteLanguageCount() > 0)
        return true;
    const QString path = GetFavouriteLanguagesFilename();
    QFile f(path);
    if (!f.exists())
        return false;
    QList<Tfixed_lang_details32> loaded;
    QString why;
    // The order matters: the size is checked before readAll, so an oversized file is not pulled
    // into memory, and parsing starts just when both tests have passed. A failed opening leaves
    // why empty, hence the fallback word in the log line.
    if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxSettingsFileSize ||
        !ParseFavouriteLanguages(f.readAll(), &loaded, &why)) {
        logLine(path + QStringLiteral(" cannot be read: ") +
                (why.isEmpty() ? QStringLiteral("unreadable") : why));
        return false;
    }
    changeSettings([&](PersistentSettings &s) {
        // Tested again inside the change, because another process may have filled the list since
        // the first count; its languages are then kept and those from the file dropped.
        if (!s.favourites.isEmpty() || loaded.isEmpty())
            return false;
        s.favourites = loaded;
        return true;
    });
    // Counted again, not assumed: this is true when another process supplied the languages, and
    // false when the file held none or the save failed.
    return GetFavouriteLanguageCount() > 0;
}

bool GetAFavouriteLanguage(int index, Tfixed_lang_details32 *rec)
{
    *rec = Tfixed_lang_details32{};
    return readSettings([&](const PersistentSettings &s) {
        // The record was blanked before, so for an index out of range the caller has a blank one
        // and the result false.
        if (index < 0 || index >= s.favourites.size())
            return false;
        *rec = s.favourites[index];
        return true;
    });
}

int GetIndexOfFavouriteLanguageName(const QString &name)
{
    return indexOfName(favourites(), name);
}

int GetIndexOfFavouriteLanguageLCID(std::int32_t lcid)
{
    const QList<Tfixed_lang_details32> list = favourites();
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list[i].lcid == lcid)
            return static_cast<int>(i);
    }
    return -1;
}

int GetFavouriteLanguageIndexOfPreferred()
{
    const QList<Tfixed_lang_details32> list = favourites();
    for (qsizetype i = 0; i < list.size(); ++i) {
        // Preference 3 marks the main language. The result is -1 when there is none, for instance
        // after the main language has been removed.
        if (list[i].preference == 3)
            return static_cast<int>(i);
    }
    return -1;
}

bool AddAFavouriteLanguage(const Tfixed_lang_details32 &rec)
{
    Tfixed_lang_details32 copy = rec;
    // A zero at these places ends the texts after at most 50, 10 and 100 characters, even if the
    // caller filled a field completely. It is done on a copy and before the name is read.
    copy.name[50] = 0;
    copy.mid_word_chars[10] = 0;
    copy.font.name[100] = 0;
    const QString name = lx::fixedFieldText(copy.name);
    if (name.isEmpty())
        return false;
    bool added = false;
    const bool kept = changeSettings([&](PersistentSettings &s) {
        // Tested on the file's current list inside the change, so two processes adding the same
        // language cannot both succeed, nor can the list grow past its limit.
        if (indexOfName(s.favourites, name) >= 0 || s.favourites.size() >= kMaxFavouriteLanguages)
            return false;
        s.favourites.append(copy);
        if (copy.preference == 3)
            demoteOtherMainLanguages(s.favourites, s.favourites.size() - 1);
        added = true;
        return true;
    });
    // Both are needed. A refused duplicate changes nothing, which gives kept as true and added as
    // false; a failed save gives added as true and kept as false. Just true with true means that
    // the language is stored.
    return kept && added;
}

void ClearAFavouriteLanguage(const QString &name)
{
    changeSettings([&](PersistentSettings &s) {
        const int i = indexOfName(s.favourites, name);
        if (i < 0)
            return false;
        // Later languages move down by one, so the one at index 4 is then at 3 and indexes read
        // earlier are out of date. Removing the main language does not promote another.
        s.favourites.removeAt(i);
        return true;
    });
}

void SetAFavouriteLanguagePreference(const QString &name, std::uint8_t preference)
{
    // Giving 3 takes the main role from the language that had it, by way of changeLanguage. The
    // value is not checked here.
    changeLanguage(name, [&](Tfixed_lang_details32 &l) { l.preference = preference; });
}

void SetAFavouriteLanguageAllowAtLeft(const QString &name, bool allow)
{
    changeLanguage(name, [&](Tfixed_lang_details32 &l) { l.allow_at_start = allow ? 1 : 0; });
}

void SetAFavouriteLanguageAllowAtRight(const QString &name, bool allow)
{
    changeLanguage(name, [&](Tfixed_lang_details32 &l) { l.allow_at_end = allow ? 1 : 0; });
}

void SetAFavouriteLanguageMidWordChars(const QString &name, const QString &chars)
{
    changeLanguage(
        name, [&](Tfixed_lang_details32 &l) { lx::setFixedFieldText(l.mid_word_chars, chars); });
}

void SetAFavouriteLanguageHyphenBreaks(const QString &name, bool breaks)
{
    changeLanguage(name, [&](Tfixed_lang_details32 &l) { l.hyphen_breaks = breaks ? 1 : 0; });
}

void SetAFavouriteLanguageFontname(const QString &name, const QString &fontName)
{
    changeLanguage(name,
                   [&](Tfixed_lang_details32 &l) { lx::setFixedFieldText(l.font.name, fontName); });
}

void SetAFavouriteLanguageFontSize(const QString &name, int size)
{
    // The size is kept in one byte, so 256 would turn into 0; sizes outside 1 to 255 are ignored.
    if (size < 1 || size > 255)
        return;
    changeLanguage(
        name, [&](Tfixed_lang_details32 &l) { l.font.size = static_cast<std::uint8_t>(size); });
}

void SetFavouriteLanguageDetails(const Tfixed_lang_details32 &rec)
{
    Tfixed_lang_details32 copy = rec;
    copy.name[50] = 0;
    copy.mid_word_chars[10] = 0;
    copy.font.name[100] = 0;
    // The record's own name finds the entry to replace, so this cannot rename a language, and a
    // name that is not in the list changes nothing. A preference of 3 in the record demotes the
    // others, as in the single setters.
    changeLanguage(lx::fixedFieldText(copy.name), [&](Tfixed_lang_details32 &l) { l = copy; });
}

bool SavedFavouriteLanguages()
{
    const QString path = GetFavouriteLanguagesFilename();
    QString why;
    // The folder is made first, as the file cannot be written into a missing one. The
    // short-circuit skips the writing when that fails, and why is then empty in the log line. An
    // empty list is written too.
    if (!QDir().mkpath(QFileInfo(path).path()) ||
        !WriteFileAtomically(path, SerialiseFavouriteLanguages(favourites()), &why)) {
        logLine(path + QStringLiteral(" could not be written: ") + why);
        return false;
    }
    return true;
}

QString GetFavouriteLanguagesFilename()
{
    // The number replaces %1, giving LX8_language_choices.ini in the user's data folder.
    // GetFavouriteLanguagesLoaded and SavedFavouriteLanguages both take the name from here, so
    // reading and writing meet at the same file.
    return GetUserReadWriteFolder() + QStringLiteral("/LX%1_language_choices.ini").arg(8);
}

PinnedSettings::PinnedSettings()
{
    // The first pin on the thread copies the settings under the lock, reading the file again if it
    // has changed. A nested pin just raises the count and shares the older copy, so it does not
    // bring fresher values.
    if (t_pinDepth++ == 0)
        t_pinned = std::make_unique<PersistentSettings>(
            store().run([](Store &s) { return s.settings(); }));
}

PinnedSettings::~PinnedSettings()
{
    // The copy and its count belong to the thread, so a pin has to end on the thread where it
    // began. With two pins the count goes from 2 to 1 and the copy stays; at 0 it is dropped and
    // reads go to the store again.
    if (--t_pinDepth == 0)
        t_pinned.reset();
}
