#pragma once

// Date references that a change to a source text leaves in the text: the time of the run as
// a number, the marker that carries it, and a log line that says what the number stands for.
// Both read the run clock (RunClockNow), which tests set.

#include <QString>

#include <cstdint>

// The run clock's local date and time as the number yyyymmddhhnn (202612172105 for 17 December
// 2026, 21:05).
std::int64_t NowAsInteger();
// The text between the runtime's start and close markers: "<" + text + ">".
QString WithStartAndCloseMarkers(const QString &text);
// Logs what the date reference stands for (while a log is kept) and gives its marker text.
QString LogDateReference(std::int64_t reference);
