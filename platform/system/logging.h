#pragma once

// The suite's log file: one line per call, appended as UTF-8, written only while
// global_keeping_log is on.

#include <QString>

// Appends one line. flush: make sure it reaches the disk now (closing lines pass true).
void AddToLogFile(const QString &line, bool flush = false);
void SetLogFilename(const QString &fileName);
// Something went wrong that the user need not be told of: one log line, never a box.
void Yikes(const QString &what);
QString GetLogFilename();

// The first words of the line that opens each section of the log; a log file begins with one.
inline constexpr char16_t kLogSectionMark[] = u"===== Lantrovex Tools log section";
// Opens a new section of the log: the section mark, a blank and the local date and time.
void StartNewLogSection();
// Whether the file's first line is a log-section line (false when it cannot be read).
bool StartsWithLogSectionLine(const QString &fileName);
