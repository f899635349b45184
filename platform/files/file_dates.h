#pragma once

// Reading and setting a file's times. Linux keeps no settable birth time, so "the file's date"
// is its modification time. Names are suite names (platform/system/native_names.h).

#include <QDateTime>
#include <QString>

namespace lx {

// Sets the modification time of fileName (the access time stays). A symbolic link's target
// is changed. False when the time is invalid or the file cannot be changed.
[[nodiscard]] bool SetFileLastWriteTime(const QString &fileName, const QDateTime &when);

// Sets the file's date to year, month and day at 12:00 local time, so that the date reads
// the same in UTC in nearly every time zone. False for an invalid date or when the file
// cannot be changed.
[[nodiscard]] bool SetFileDate(const QString &fileName, int day, int month, int year);

// The modification time of fileName in UTC, as the file system stores it; invalid when the
// file cannot be read (then *error, when given, holds the system's reason).
QDateTime FileLastWriteTimeUtc(const QString &fileName, QString *error = nullptr);

} // namespace lx
