#pragma once

// Searching the viewed file and scanning it for anomalies (control characters, zero units).
// Both read the file in large sequential pieces past the view cache, so they run at the speed
// of memory, and call keepGoing between pieces: it yields (ThrottledYield) and returns false to
// stop, so a Stop click answers at once.

#include "programs/pagepeek/dump_rows.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>

class ViewedFile;

// Called between pieces with the offset reached; false stops the run.
using KeepGoing = std::function<bool(std::int64_t offset)>;

// The first offset at or after from, below end, where either pattern starts (the nearer of
// the two); -1 when neither occurs or the run was stopped. An empty pattern never matches.
std::int64_t FindEitherPattern(ViewedFile &file, std::int64_t from, std::int64_t end,
                               const QByteArray &a, const QByteArray &b,
                               const KeepGoing &keepGoing = {});

// The first match of text as UTF-16 little-endian units among the units that start at from,
// from + 2, from + 4 … below end, up to the first zero unit among them; -1 when none.
std::int64_t FindUtf16Units(ViewedFile &file, std::int64_t from, std::int64_t end,
                            const QString &text, const KeepGoing &keepGoing = {});

// The search text's bytes for the byte mode: each UTF-16 unit's low byte, then its high byte
// when that is not 0.
QByteArray SearchBytesOf(const QString &text);

struct AnomalyScan
{
    std::int64_t anomalies = 0;
    std::array<std::int64_t, 32> counters{};
    bool has_zeroes = false;
    // Where the first zero unit is: the offset just past it × 100 div the file size.
    int zero_percent = 0;
    // The text of up to 100 bytes before the first zero unit.
    QString text_before_zero;
    bool stopped = false;
};

// Scans the units from offset 0 while the offset is below textSize - 1 (so in the byte mode
// the file's last byte is not examined): units 1 to 31 other than 9, 10 and 13 are anomalies,
// counted by code; the first zero unit is remembered. codePage decodes the text before it in
// the byte mode.
AnomalyScan ScanUnitsForAnomalies(ViewedFile &file, std::int64_t textSize, TDelicacy d,
                                  int codePage, const KeepGoing &keepGoing = {});
