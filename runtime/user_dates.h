#pragma once

// Reading a date written in a user's date format, the counterpart of lx::FormatDateTime for
// the parts a file name or a text carries: yyyy (four digits), yy (two: 2000 and later),
// mm or m (month; minutes when straight after an hour, as FormatDateTime writes them),
// dd or d, hh or h, nn or n (minutes). Letters are read without regard to case; a doubled
// letter takes exactly two digits, a single one one or two; every other format character must
// stand as it is in the text.

#include <QString>

namespace lx {

struct UserDate
{
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
};

// False when the text does not follow the format to its end, or the date or time does not
// exist (month 13, 31 April, hour 24); date is then untouched. Parts the format lacks stay as
// they were in date (a format without a year keeps date.year).
[[nodiscard]] bool ParseUserDate(const QString &text, const QString &format, UserDate &date);

} // namespace lx
