#pragma once

// Where the suite keeps its files on Linux. LANTROVEX_HOME, when set, holds all of them
// (config/, data/, run/), so that tests and a portable install can point elsewhere.

#include <QString>

namespace lx {

// Persistent shared settings: $XDG_CONFIG_HOME/lantrovex (or $LANTROVEX_HOME/config).
QString SuiteConfigDir();
// The user's read-write folder: $XDG_DATA_HOME/lantrovex (or $LANTROVEX_HOME/data).
QString SuiteDataDir();
// The private per-user runtime and temporary folder, mode 0700, created when missing and
// checked to belong to the user: $XDG_RUNTIME_DIR/lantrovex, else /tmp/lantrovex-<uid>
// (or $LANTROVEX_HOME/run). Ends without "/". Empty when it cannot be made safe.
QString SuiteRuntimeDir();
// The folder that holds the suite's program files: $LANTROVEX_BIN_DIR, else the folder of
// the running program.
QString SuiteProgramDir();
// Creates dir (and parents) with the given mode when missing; true when it exists after.
bool EnsureDir(const QString &dir, int mode = 0700);

} // namespace lx
