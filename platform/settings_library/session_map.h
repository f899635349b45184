#pragma once

// The live session of the settings library: a small file in the private runtime folder that
// every process of the suite maps into memory. Writers take an flock on it and bump a sequence
// number around their change; readers copy the state and retry when the sequence moved
// (a sequence lock). The session also carries the generation of the persistent settings file,
// raised by every writer of that file.
//
// Before each access the file's size is checked (one fstat): a mapping whose file was cut short
// would fault. A short file is grown back and started anew, as at start-up; when that fails the
// session goes on in this process alone.

#include "platform/settings_library/records.h"
#include "platform/system/globals.h"

#include <QString>

#include <cstdint>
#include <functional>

namespace lxsettings {

inline constexpr int kMaxWindows = 128;

struct WindowEntry
{
    HWND wnd;
    std::int32_t pid;
    tool_type tool;
    std::uint8_t used;
    std::uint8_t reserved[2];
};

// Everything the session shares; plain bytes, copied whole by readers.
struct SessionState
{
    HWND shell_wnd;
    std::int32_t shell_pid;
    HWND progress_wnd;
    std::int32_t progress_pid;
    // The pid of the controller that reported itself initialised; 0 when not.
    std::int32_t shell_initialised_pid;
    HWND active_wnd;
    std::int32_t active_pid;
    tool_type active_tool;
    std::uint8_t menu_altered;
    std::uint8_t reserved[2];
    std::int32_t temp2_n;
    std::int32_t temp2_out_of;
    // The last window handle given out; handles are never reused within one session file.
    std::uint32_t last_handle;
    WindowEntry windows[kMaxWindows];
    tProgressParams progress;
};

// This process's id, without a system call after the first.
std::int32_t OwnPid();
// Whether the process pid still runs (this process always does; 0 and below never).
bool ProcessAlive(std::int32_t pid);

class SessionMap
{
public:
    SessionMap() = default;
    ~SessionMap();
    SessionMap(const SessionMap &) = delete;
    SessionMap &operator=(const SessionMap &) = delete;

    // Maps the session file in dir (made or repaired when missing or damaged). When that is
    // impossible the session lives in this process alone. problem tells what went wrong
    // (empty when nothing did).
    void open(const QString &dir, QString *problem);
    void close();
    bool isOpen() const { return m_file != nullptr; }
    // Whether the session is only this process's (no usable runtime folder).
    bool isPrivate() const { return m_fd < 0; }
    QString path() const { return m_path; }

    // A consistent copy of the state.
    SessionState read();
    // Runs change on the state under the lock, as one step that readers see whole.
    void write(const std::function<void(SessionState &)> &change);

    std::uint64_t settingsGeneration();
    // Raises the settings generation by one and returns the new value.
    std::uint64_t bumpSettingsGeneration();
    // What the last access repaired or why the session went private; empty when nothing. Reading
    // clears it.
    QString takeProblem();

    // The mapped file: header, sequence, settings generation, state.
    struct File;

private:
    void lock() const;
    void unlock() const;
    void repairSequence() const;
    // Makes sure the mapped file is whole before the mapping is touched.
    void ensureMapped();
    void goPrivate(const QString &why);
    static void initialiseHeader(File *file);

    File *m_file = nullptr;
    int m_fd = -1;
    QString m_path;
    QString m_problem;
};

} // namespace lxsettings
