#pragma once

// The suite's log file: one line per call, appended as UTF-8, written only while
// global_keeping_log is on.

#include <QString>

// Appends one line. flush: make sure it reaches the disk now (closing lines pass true).
void AddToLogFile(const QString &line, bool flush = false);
void SetLogFilename(const QString &fileName);
QString GetLogFilename();
