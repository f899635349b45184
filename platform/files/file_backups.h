#pragma once

// The one backup of a text that is about to be changed in place: a copy beside it named
// "<name>.bak", made once and never overwritten, so that it keeps the text as it first was.
// Names are suite names (platform/system/native_names.h).

#include <QString>

namespace lx::files {

// The backup's name for a text.
QString BackupNameOf(const QString &fileName);
// Makes the backup unless one exists. True when a backup is there afterwards (made now or
// before); false when the text is missing or the copy failed (nothing is left behind).
[[nodiscard]] bool EnsureBackup(const QString &fileName, QString *error = nullptr);
// True when the name is an existing regular file that this process may write.
bool FileIsWritable(const QString &fileName);
// The size of an existing regular file (symbolic links followed); -1 when there is none.
qint64 FileSizeOf(const QString &fileName);

} // namespace lx::files
