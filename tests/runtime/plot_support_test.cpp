// What the plot lists take from the runtime: abbreviated number lists and the plot data's
// stream, which refuses more ruler divisions than a plot may have.

#include "runtime/stats/plot_data_list.h"
#include "runtime/streams.h"
#include "runtime/string_lists.h"

#include <QBuffer>

#include <gtest/gtest.h>
#include <limits>

TEST(PlotSupport, AbbreviatedNumberLists)
{
    // The expected texts show the input sorted and its duplicates dropped: 5, 1, 2, 3, 9, 3
    // becomes 1-3,5,9. Two neighbours already make a range, and a negative start keeps its sign
    // beside the range hyphen.
    const struct
    {
        QList<std::int32_t> numbers;
        const char *text;
    } cases[] = {
        {{}, ""},
        {{4}, "4"},
        {{5, 1, 2, 3, 9, 3}, "1-3,5,9"},
        {{7, 8}, "7-8"},
        {{-1, 0, 2}, "-1-0,2"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(HumanAbbreviatedNumberListString(c.numbers), QString::fromUtf8(c.text)) << c.text;
}

TEST(PlotSupport, PlotDataStreamChecksItsDivisions)
{
    for (const std::int32_t divisions : {0, 8, lxplot::MaxDivisions, lxplot::MaxDivisions + 1, -1,
                                         std::numeric_limits<std::int32_t>::max()}) {
        TGeneralPlotDataList out(100, divisions);
        out.Add(TV2GeneralPlotDataRec{5, QStringLiteral("x")});
        QBuffer buf;
        buf.open(QIODevice::ReadWrite);
        // Writing succeeds for a refused number of divisions too, so the limit is enforced on
        // reading: 0 and MaxDivisions pass, while -1 and MaxDivisions + 1 fail.
        ASSERT_TRUE(out.SaveToStream(buf));
        buf.seek(0);
        TGeneralPlotDataList in(0, 0);
        const bool ok = divisions >= 0 && divisions <= lxplot::MaxDivisions;
        EXPECT_EQ(in.ReadFromStream(buf), ok) << divisions;
        // A refused stream must not leave its one record behind in the list.
        EXPECT_EQ(in.Count(), ok ? 1 : 0);
        if (ok) {
            EXPECT_EQ(in.PlotFrequencies().size(), std::size_t(divisions));
        }
    }
}
