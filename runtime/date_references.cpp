/*
 * Packs the run clock's minute into one decimal number and unpacks such a number again for the
 * log. LogDateReference takes the digits from the places where NowAsInteger puts them, so the two
 * must change together.
 */
#include "runtime/date_references.h"

#include "platform/resources/resources.h"
#include "platform/system/logging.h"
#include "runtime/run_notes.h"

std::int64_t NowAsInteger()
{
    // One reading serves both date and time, so they cannot fall on different sides of midnight.
    const QDateTime now = RunClockNow();
    const QDate d = now.date();
    const QTime t = now.time();
    // The cast comes first because twelve digits do not fit in 32 bits.
    return ((std::int64_t(d.year()) * 100 + d.month()) * 100 + d.day()) * 10000 + t.hour() * 100 +
           t.minute();
}

QString WithStartAndCloseMarkers(const QString &text)
{
    return QLatin1Char('<') + text + QLatin1Char('>');
}

QString LogDateReference(std::int64_t reference)
{
    const QString number = QString::number(reference);
    // For 202612172105 the divisions give 2026, 12, 17, 21 and 5.
    const QDateTime when(QDate(int(reference / 100000000), int(reference / 1000000 % 100),
                               int(reference / 10000 % 100)),
                         QTime(int(reference / 100 % 100), int(reference % 100)));
    AddToLogFile(lx::FormatRes(u"_LXDateReferenceXIsY",
                               {number, when.toString(QStringLiteral("yyyy-MM-dd hh:mm"))}));
    return WithStartAndCloseMarkers(number);
}
