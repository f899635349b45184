#pragma once

#include <QString>

namespace lxtest {
// A QString of a UTF-16 literal, for tables of texts.
inline QString q16(const char16_t *s)
{
    return QString::fromUtf16(s);
}
} // namespace lxtest
