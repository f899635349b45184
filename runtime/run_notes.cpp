/*
 * Turns a run's settings and its elapsed time into note text. StartTiming stores a clock reading
 * per list type in a global array, ElapsedSinceStartTiming subtracts it from a later reading of
 * the same clock, and TimingText puts a number of milliseconds into words.
 */
#include "runtime/run_notes.h"

#include "platform/resources/resources.h"
#include "platform/text/fixed_field_text.h"

#include <QStringList>

std::array<QDateTime, ProcessTimesCount> Global_process_times{};
std::function<QDateTime()> Global_run_clock;

QString LemmaMatchStopRelFileTypeStr(int kind, const QString &fileName)
{
    static const char16_t *const ids[] = {u"_LXLemmaListFileX", u"_LXMatchListFileX",
                                          u"_LXStopListFileX", u"_LXRelationListFileX"};
    if (kind < 0 || kind > 3)
        return {};
    return lx::FormatRes(ids[kind], {fileName});
}

QString TSelectTextFile_RecWToString(const Ttext_select_W_WITHIN &rec)
{
    const QString first = lx::fixedFieldText(rec.text);
    const QString second = lx::fixedFieldText(rec.second_text);
    return second.isEmpty() ? first : first + QStringLiteral(" - ") + second;
}

QString IgnoreTagToString(const TIgnore_tag &tags)
{
    QStringList parts;
    // The array bound is tested first, so an array filled to its last place, with no zero in it,
    // is not read past its end.
    for (size_t i = 0; i < std::size(tags.opening) && tags.opening[i] != 0; ++i) {
        QString pair(QChar(tags.opening[i]));
        if (tags.closing[i] != 0)
            pair += QChar(tags.closing[i]);
        parts.append(pair);
    }
    return parts.join(QStringLiteral(", "));
}

QDateTime RunClockNow()
{
    return Global_run_clock ? Global_run_clock() : QDateTime::currentDateTime();
}

void StartTiming(int listType)
{
    if (listType >= 0 && listType < ProcessTimesCount)
        Global_process_times[size_t(listType)] = RunClockNow();
}

std::int64_t ElapsedSinceStartTiming(int listType)
{
    if (listType < 0 || listType >= ProcessTimesCount)
        return 0;
    const QDateTime &start = Global_process_times[size_t(listType)];
    // A clock that was set back during the run would give a negative time, which becomes 0.
    return start.isValid() ? std::max<std::int64_t>(start.msecsTo(RunClockNow()), 0) : 0;
}

QString TimingText(std::int64_t ms)
{
    const std::int64_t hours = ms / 3600000;
    const std::int64_t minutes = ms / 60000 % 60;
    const std::int64_t seconds = ms / 1000 % 60;
    const std::int64_t millis = ms % 1000;
    if (hours == 0 && minutes == 0 && seconds == 0)
        return millis > 200 ? lx::FormatRes(u"_LXTookNMs", {double(millis)}) : QString();
    // For example, 3725000 ms splits into 1 hour, 2 minutes and 5 seconds, which is shown as
    // 62:05.
    if (hours > 0 || minutes > 0)
        return lx::FormatRes(u"_LXTookX", {QStringLiteral("%1:%2")
                                               .arg(hours * 60 + minutes, 2, 10, QLatin1Char('0'))
                                               .arg(seconds, 2, 10, QLatin1Char('0'))});
    return lx::FormatRes(u"_LXTookNSeconds", {double(seconds)});
}
