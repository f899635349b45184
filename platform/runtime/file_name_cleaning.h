#pragma once

// File names made from outside text (a title line of a text, part of another name).

#include <QString>

namespace lx {

// The text cleaned for use as (the start of) one file name: "/", "\", NUL and every other
// control character (C0, DEL, C1) are removed, then blanks and dots at the start and blanks at
// the end. So a cleaned text never names a folder step ("." or "..") nor a hidden file.
QString CleanedForFileName(const QString &text);

// The name with every "." removed ("bible.txt" gives "bibletxt").
QString WithoutDots(const QString &name);

} // namespace lx
