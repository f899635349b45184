#pragma once

// The suite's user texts ("_LX…" resource strings) and the Delphi-style format routines that
// fill their placeholders.

#include <QDateTime>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <initializer_list>
#include <variant>

namespace lx {

// The text of a resource string by its identifier (u"_LXError"). An unknown identifier gives
// the identifier itself (and a logged line), never an empty text.
QString Res(QStringView id);
// Whether the table has the identifier.
bool HasRes(QStringView id);

// One argument of Format: an integer, a floating-point value or a text.
class FormatArg
{
public:
    FormatArg(int v) : m_value(static_cast<std::int64_t>(v)) {}
    FormatArg(unsigned v) : m_value(static_cast<std::int64_t>(v)) {}
    FormatArg(long v) : m_value(static_cast<std::int64_t>(v)) {}
    FormatArg(long long v) : m_value(static_cast<std::int64_t>(v)) {}
    FormatArg(unsigned long v) : m_value(static_cast<std::int64_t>(v)) {}
    FormatArg(unsigned long long v) : m_value(static_cast<std::int64_t>(v)) {}
    FormatArg(double v) : m_value(v) {}
    FormatArg(const QString &v) : m_value(v) {}
    FormatArg(const char16_t *v) : m_value(QString::fromUtf16(v)) {}
    FormatArg(QChar v) : m_value(QString(v)) {}

    const std::variant<std::int64_t, double, QString> &value() const { return m_value; }

private:
    std::variant<std::int64_t, double, QString> m_value;
};

// Delphi Format rules: %s %d %u %x %e %f %g %n %m %p, "%%", an optional index ("%1:s"),
// "-" for left alignment, width and precision ("%3.2n", "%.6x", "%0.n"); "*" takes the width
// or precision from the arguments. %n groups thousands. A missing or mismatched argument
// gives the placeholder unchanged rather than failing.
QString Format(const QString &pattern, std::initializer_list<FormatArg> args);
// Format with the resource string id as the pattern.
QString FormatRes(QStringView id, std::initializer_list<FormatArg> args);

// Delphi FormatDateTime patterns: yyyy yy m mm mmm mmmm d dd ddd dddd h hh n nn s ss z zzz
// am/pm, quoted literals, "/" and ":" separators ("nn" is minutes).
QString FormatDateTime(const QString &pattern, const QDateTime &when);

} // namespace lx
