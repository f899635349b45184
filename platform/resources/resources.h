#pragma once

// The suite's user texts ("_LX…" resource strings) and the Delphi-style format routines that
// fill their placeholders.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <initializer_list>
#include <span>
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
// Beyond Delphi: an integer given to %e %f %g %n %m and a floating-point value given to
// %d %u %x (rounded to the nearest integer) are converted. Numbers use the user's default
// format settings: "," groups thousands, "." marks decimals, "$" is the currency.
QString Format(const QString &pattern, std::initializer_list<FormatArg> args);
QString Format(const QString &pattern, std::span<const FormatArg> args);
// Format with the resource string id as the pattern.
QString FormatRes(QStringView id, std::initializer_list<FormatArg> args);

// Delphi FormatDateTime patterns: yyyy yy m mm mmm mmmm d dd ddd dddd ddddd dddddd c t tt
// h hh n nn s ss z zzz am/pm a/p ampm, quoted literals, "/" and ":" separators ("nn" is
// minutes; "m" or "mm" straight after an hour is minutes too). English names and the user's
// default formats: short date "dd/mm/yyyy", long date "dddd, d mmmm yyyy", short time
// "hh:nn", long time "hh:nn:ss". An invalid date-time counts as 30/12/1899 00:00.
QString FormatDateTime(const QString &pattern, const QDateTime &when);

// One row of the compiled resource table: the identifier, its text and the Format conversions
// its callers fill, in order ("s", "d", "n", ...).
struct ResourceRow
{
    QString id;
    QString text;
    QStringList argKinds;
};
// Every row of the table, in file order.
const QList<ResourceRow> &ResourceRows();
// Lines of the table that could not be read, and identifiers given twice; empty when sound.
const QStringList &ResourceTableProblems();

} // namespace lx
