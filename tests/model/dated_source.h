// A source list for timeline tests: each entry is a line (or a text) with its search word, a date
// and a count of running words.

#pragma once

#include <QDate>
#include <QList>
#include <QString>

#include <cstdint>

#include "test_lists.h"

namespace lxtest {

inline double jd(int y, int m = 1, int d = 1)
{
    return double(QDate(y, m, d).toJulianDay());
}

class DatedSource : public TestEldest
{
public:
    explicit DatedSource(TLXBaseHolder *holder) : TestEldest(holder) {}

    QList<double> dates;
    int AddDated(const QString &word, double date, std::int32_t words = 0)
    {
        dates.append(date);
        return AddWord(word, words);
    }
    double TextualDateAndTime(int i) const override { return dates.value(i); }
    int TimelineWordCount(int i) const override { return At(i) ? At(i)->freq : 0; }
    QString TimelineSearchword(int i) const override { return At(i) ? At(i)->word : QString(); }
};

} // namespace lxtest
