#pragma once

// Small text forms of the runtime: numbers written with a hash or a brace ("#233", "#x00E9",
// "{233}"), angle-bracketed descriptions and strings split into arrays.

#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>

// Whether c introduces a number form: "#" or "{".
bool IsHashOrBrace(QChar c);

// The value of a number form, or -1 when the text is none. Accepted: "#" then decimal digits,
// "#x" / "#X" / "#$" then hexadecimal digits, and the same after "{" in place of "#" (a closing
// "}" may follow); one final ";" is allowed, blanks around the number are not. A value above
// 0x7FFFFFFF is refused (-1), so a long run of digits never overflows.
std::int64_t MyFormatValidNumberStr(QStringView text);

// "<text>"; an empty text stays empty.
QString Angle_Bracketed(const QString &text);

// The text split at every separator; empty parts (two separators in a row, or one at either
// end) are dropped.
QStringList StringArrayFromString(const QString &text, QChar separator);
