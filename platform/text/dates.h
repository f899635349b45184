#pragma once

// Dates as the suite's files hold them: a date and time as a floating-point count of days since
// 30/12/1899 (local time), Julian dates, and the parser of dates the user types.

#include <QDateTime>
#include <QString>
#include <QStringView>

namespace lx {

// Days between the Julian epoch and day 0 (30/12/1899 00:00) of the suite's date-times.
inline constexpr double kJulianConst = 2415018.5;

// A date and time as days since 30/12/1899 00:00 (fractions are the time of day); an invalid
// one gives 0.
double DateTimeToDays(const QDateTime &when);
QDateTime DaysToDateTime(double days);

// The Julian date of a date and time (days since the Julian epoch, noon-based).
double DateTimeToJulianAddingConst(const QDateTime &when);
QDateTime JulianToDateTimeRemovingConst(double julian);
// The date of a Julian date in the user's short date form ("dd/mm/yyyy"); empty for 0 or less.
QString JulianToStringRemovingConst(double julian);

// A date (and optional time) typed by the user: "dd/mm/yyyy", "d/m/yy", "yyyy-mm-dd", each
// optionally followed by "hh:nn" or "hh:nn:ss", or a year alone ("1998", read as 1 January).
// Two-digit years below 50 are 20xx. False (out untouched) when the text is no such date.
[[nodiscard]] bool UserStrDateAndTimeParsed(QStringView text, QDateTime &out);

} // namespace lx
