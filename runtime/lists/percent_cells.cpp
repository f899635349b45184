/*
 * Fills a numeric cell with a count or its percentage of a basis, and looks up the captions of
 * text units.
 */
#include "runtime/lists/percent_cells.h"

#include "platform/resources/resources.h"
#include "runtime/stats/maths_routines.h"

#include <iterator>

TNumberDisplayAndSinglesRec IntegerAsPercent(bool asPercent, std::int32_t count, std::int32_t basis,
                                             const QString &caption)
{
    TNumberDisplayAndSinglesRec rec;
    rec.number = count;
    rec.total = basis;
    rec.label = caption;
    if (asPercent) {
        rec.value = float(PercentageOfTotal(double(count), double(basis)));
        rec.display_kind = lxdisplay::Percent;
    } else {
        // A float holds every whole number only up to 16,777,216, so a larger count may be rounded
        // here.
        rec.value = float(count);
        rec.display_kind = lxdisplay::Integer;
    }
    return rec;
}

QString TextStatsStrings(int k)
{
    // The order sets the numbers that callers pass as k.
    static const char16_t *const ids[] = {u"_LXWords", u"_LXSentences", u"_LXParagraphs",
                                          u"_LXHeadings", u"_LXSections"};
    return k >= 0 && k < int(std::size(ids)) ? lx::Res(ids[k]) : QString();
}
