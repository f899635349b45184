#pragma once

// What the notes of a run say about its settings and its time: the lemma, match, stop and
// relation list lines, text-selection contexts and tags to ignore as text, and the run's timing
// per list type.

#include "platform/settings_library/records.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>

// The line of a lemma (0), match (1), stop (2) or relation (3) list with its file name; empty
// for another kind.
QString LemmaMatchStopRelFileTypeStr(int kind, const QString &fileName);
// A select-within or select-between context as text: its text, and " - " with its second text
// when there is one.
QString TSelectTextFile_RecWToString(const Ttext_select_W_WITHIN &rec);
// The tags to ignore as text: each opening character with its closing one, comma-separated,
// up to the first zero opening character.
QString IgnoreTagToString(const TIgnore_tag &tags);

// The start of the run of each list type (by TLantrovexList; invalid when none started).
inline constexpr int ProcessTimesCount = 48;
extern std::array<QDateTime, ProcessTimesCount> Global_process_times;
// The clock that timings read; tests set it (empty: the system clock).
extern std::function<QDateTime()> Global_run_clock;
QDateTime RunClockNow();
// Notes the start of a run of the list type (nothing for a type outside 0 to 47).
void StartTiming(int listType);
// Milliseconds since the run of the list type started; 0 when it did not start.
std::int64_t ElapsedSinceStartTiming(int listType);
// The timing note's text for a run of ms milliseconds: empty up to 200 ms when under a second;
// the milliseconds below a second, the seconds below a minute, else "hh:ss" as minutes and
// seconds with every hour (days included) counted as 60 minutes.
QString TimingText(std::int64_t ms);
