/*
 * Converts between Qt date-times and floating-point day counts, and parses typed dates. The Julian
 * functions only shift by kJulianConst around the day-count pair, so the range check in
 * DaysToDateTime bounds them too.
 */
#include "platform/text/dates.h"

#include "platform/resources/resources.h"

#include <QRegularExpression>

#include <cmath>

namespace lx {

namespace {

const QDate kDayZero(1899, 12, 30);
constexpr double kMsPerDay = 86400000.0;

} // namespace

double DateTimeToDays(const QDateTime &when)
{
    if (!when.isValid())
        return 0;
    const double days = double(kDayZero.daysTo(when.date()));
    const double ms = double(when.time().msecsSinceStartOfDay());
    return days + ms / kMsPerDay;
}

QDateTime DaysToDateTime(double days)
{
    // NaN, infinities and huge counts stop here, before the casts to qint64 below could go out of
    // range.
    if (!std::isfinite(days) || std::fabs(days) > 3e6)
        return {};
    // Rounding down keeps the time of day positive before day zero: -1.25 splits into day -2 and
    // 0.75, giving 28/12/1899 18:00.
    const double whole = std::floor(days);
    const auto ms = qint64(std::llround((days - whole) * kMsPerDay));
    return QDateTime(kDayZero.addDays(qint64(whole)), QTime(0, 0)).addMSecs(ms);
}

double DateTimeToJulianAddingConst(const QDateTime &when)
{
    return DateTimeToDays(when) + kJulianConst;
}

QDateTime JulianToDateTimeRemovingConst(double julian)
{
    return DaysToDateTime(julian - kJulianConst);
}

QString JulianToStringRemovingConst(double julian)
{
    // Written as a negation so that NaN is refused along with zero and negatives.
    if (!(julian > 0))
        return {};
    const QDateTime when = JulianToDateTimeRemovingConst(julian);
    return when.isValid() ? FormatDateTime(QStringLiteral("ddddd"), when) : QString();
}

bool UserStrDateAndTimeParsed(QStringView text, QDateTime &out)
{
    static const QRegularExpression kDate(QStringLiteral(
        R"re(^\s*(?:(\d{1,2})[/.-](\d{1,2})[/.-](\d{2}|\d{4})|(\d{4})-(\d{1,2})-(\d{1,2})|(\d{4})))re"
        R"re((?:[ T]+(\d{1,2}):(\d{2})(?::(\d{2}))?)?\s*$)re"));
    const QRegularExpressionMatch m = kDate.match(text.toString());
    if (!m.hasMatch())
        return false;
    int y = 0, mo = 1, d = 1;
    if (m.hasCaptured(1)) {
        d = m.captured(1).toInt();
        mo = m.captured(2).toInt();
        y = m.captured(3).toInt();
        // The test is on the digits typed, not the value: "49" becomes 2049 and "50" 1950, but
        // "0049" stays year 49.
        if (m.captured(3).size() == 2)
            y += y < 50 ? 2000 : 1900;
    } else if (m.hasCaptured(4)) {
        y = m.captured(4).toInt();
        mo = m.captured(5).toInt();
        d = m.captured(6).toInt();
    } else {
        y = m.captured(7).toInt();
    }
    const QDate date(y, mo, d);
    QTime time(0, 0);
    if (m.hasCaptured(8))
        time = QTime(m.captured(8).toInt(), m.captured(9).toInt(), m.captured(10).toInt());
    // The pattern limits only digit counts, so 31/02 or 25:00 is caught here, before out is
    // assigned.
    if (!date.isValid() || !time.isValid())
        return false;
    out = QDateTime(date, time);
    return true;
}

} // namespace lx
