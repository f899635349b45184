/*
 * Reads a date by walking the format and the text side by side. Each run of a format letter takes
 * digits through readNumber, which moves the shared position pos, while other characters are
 * matched one for one. The fields gather in a copy, which is checked as a real date and time
 * before it reaches the caller.
 */
#include "runtime/user_dates.h"

#include <QDate>
#include <QTime>

#include <algorithm>

namespace lx {

namespace {

// Reads exactly `width` digits (or 1 to 2 when width is 0) at pos.
bool readNumber(const QString &text, qsizetype &pos, int width, int &value)
{
    const int most = width == 0 ? 2 : width;
    int n = 0;
    int v = 0;
    while (n < most && pos < text.size() && text[pos] >= u'0' && text[pos] <= u'9') {
        v = v * 10 + (text[pos].unicode() - u'0');
        ++pos;
        ++n;
    }
    // A fixed width needs all its digits: "7" fails for dd but passes for d.
    if (n == 0 || (width != 0 && n != width))
        return false;
    value = v;
    return true;
}

} // namespace

bool ParseUserDate(const QString &text, const QString &format, UserDate &date)
{
    UserDate d = date;
    qsizetype pos = 0;
    bool afterHour = false;
    for (qsizetype f = 0; f < format.size();) {
        const QChar c = format[f].toLower();
        qsizetype run = 1;
        while (f + run < format.size() && format[f + run].toLower() == c)
            ++run;
        int value = 0;
        switch (c.unicode()) {
        case u'y':
            if (run >= 4) {
                if (!readNumber(text, pos, 4, value))
                    return false;
                d.year = value;
                // Only four letters are used up, so the rest of a longer run is read as a new year
                // part: yyyyyy takes four digits, then two.
                run = 4;
            } else {
                if (!readNumber(text, pos, 2, value))
                    return false;
                d.year = 2000 + value;
                run = std::min<qsizetype>(run, 2);
            }
            break;
        case u'm':
        case u'd':
        case u'h':
        case u'n':
            run = std::min<qsizetype>(run, 2);
            if (!readNumber(text, pos, run == 2 ? 2 : 0, value))
                return false;
            if (c == u'm' && !afterHour)
                d.month = value;
            else if (c == u'm' || c == u'n')
                d.minute = value;
            else if (c == u'd')
                d.day = value;
            else
                d.hour = value;
            break;
        default:
            run = 1;
            if (pos >= text.size() || text[pos].toLower() != c)
                return false;
            ++pos;
            break;
        }
        // Separators keep the hour in force, so in hh:mm the mm is minutes; any other letter ends
        // it, so in hh dd.mm the mm is the month.
        afterHour = c == u'h' || (afterHour && !c.isLetter());
        f += run;
    }
    if (pos != text.size())
        return false;
    if (!QDate(d.year, d.month, d.day).isValid() || !QTime(d.hour, d.minute).isValid())
        return false;
    date = d;
    return true;
}

} // namespace lx
