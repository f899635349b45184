#pragma once

#include <QString>
#include <QStringList>

#include <initializer_list>

namespace lxtest {
// A QString of a UTF-16 literal, for tables of texts.
inline QString q16(const char16_t *s)
{
    return QString::fromUtf16(s);
}
// A list of texts from UTF-8 literals.
inline QStringList Texts(std::initializer_list<const char *> items)
{
    QStringList out;
    for (const char *s : items)
        out << QString::fromUtf8(s);
    return out;
}
} // namespace lxtest
