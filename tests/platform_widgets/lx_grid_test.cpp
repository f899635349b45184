// The result grid: cells asked only in view, the ready flag, the styles, the vertical lines
// its cell handler draws, and the printer organiser.

#include "platform/styles/styles.h"
#include "platform/widgets/lx_grid.h"

#include <QImage>
#include <QPrinter>
#include <QTemporaryDir>

#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Rows of numbered words; counts the cells asked for.
class CountingData : public TLXGridData
{
public:
    explicit CountingData(int rows) : m_rows(rows) {}
    QStringList Headings() const override
    {
        return {QStringLiteral("N"), QStringLiteral("Word"), QStringLiteral("Freq.")};
    }
    int RowCount(std::uint8_t) const override { return m_rows; }
    lx::GridCell Cell(int column, int entry, std::uint8_t alternative) override
    {
        ++asked;
        highestEntry = std::max(highestEntry, entry);
        lastAlternative = alternative;
        return {QStringLiteral("w%1.%2").arg(entry).arg(column), {}, Qt::AlignLeft};
    }
    int asked = 0;
    int highestEntry = -1;
    int lastAlternative = -1;

private:
    int m_rows;
};

TEST(LXGrid, AsksOnlyForTheCellsInView)
{
    CountingData data(1000000);
    TLX_Grid grid;
    grid.resize(320, 200);
    EXPECT_FALSE(grid.Ready());
    MatchGridToListType(&grid, 10, 2, &data);
    EXPECT_TRUE(grid.Ready());
    EXPECT_EQ(grid.ListType(), 10);
    EXPECT_EQ(grid.GridAlternative(), 2);
    EXPECT_EQ(grid.ColumnCount(), 3);
    EXPECT_EQ(grid.Model()->rowCount(), 1000000);
    grid.show();
    (void)grid.grab();
    EXPECT_GT(data.asked, 0);
    EXPECT_LT(data.highestEntry, 40) << "only rows in view are asked";
    EXPECT_EQ(data.lastAlternative, 2);

    // Without data the grid is empty and not ready.
    MatchGridToListType(&grid, 25, 29, nullptr);
    EXPECT_FALSE(grid.Ready());
    EXPECT_EQ(grid.Model()->rowCount(), 0);
    EXPECT_EQ(grid.Data(), nullptr);
}

TEST(LXGrid, VerticalLinesAreDrawnOnlyWithTheOption)
{
    CountingData data(5);
    TLX_Grid grid;
    TLXGridCellHandler handler(TPrinterListSource{});
    handler.Attach(&grid);
    TRulerPlotWordCloudFeatures ruler{};
    ruler.ruler_colour = 0x0000FFu; // red, as 0x00BBGGRR
    handler.SetRulerPlotWordCloudFeatures(ruler);
    grid.resize(400, 200);
    MatchGridToListType(&grid, 0, 0, &data);
    grid.setColumnWidth(0, 80);
    grid.show();
    const auto edgePixel = [&] {
        const QImage image = grid.viewport()->grab().toImage();
        const int x = grid.columnViewportPosition(0) + grid.columnWidth(0) - 1;
        const int y = grid.rowViewportPosition(1) + grid.rowHeight(1) / 2;
        return image.pixelColor(x * image.width() / grid.viewport()->width(),
                                y * image.height() / grid.viewport()->height());
    };
    EXPECT_FALSE(grid.showGrid());
    EXPECT_NE(edgePixel(), QColor(Qt::red));
    grid.SetOption(lxgrid::goVertLine, true);
    EXPECT_TRUE(grid.HasOption(lxgrid::goVertLine));
    EXPECT_EQ(edgePixel(), QColor(Qt::red));
    grid.SetOption(lxgrid::goVertLine, false);
    EXPECT_NE(edgePixel(), QColor(Qt::red));
}

TEST(LXGrid, ColoursMatchEachOfTheThirteenStyles)
{
    TLX_Grid grid;
    TLXGridCellHandler handler(TPrinterListSource{});
    TWordHandling1ColourRecs one{};
    TWordHandling4ColourRecs four{};
    for (int style = 0; style < lx::kStyleCount; ++style) {
        SCOPED_TRACE(style);
        const QColor background = GetABaseTMSBackgroundColour(style);
        EXPECT_FALSE(handler.AllColoursMatchStyle(&grid, style, background));
        grid.SetComponentStyle(style);
        EXPECT_FALSE(handler.AllColoursMatchStyle(&grid, style, background))
            << "the handler's colours are still those of another style";
        handler.SetWordHandlingColours(style, one, four);
        EXPECT_TRUE(handler.AllColoursMatchStyle(&grid, style, background));
        const int other = (style + 1) % lx::kStyleCount;
        if (GetABaseTMSBackgroundColour(other) != background) {
            EXPECT_FALSE(
                handler.AllColoursMatchStyle(&grid, style, GetABaseTMSBackgroundColour(other)));
        }
        EXPECT_FALSE(handler.AllColoursMatchStyle(nullptr, style, background));
    }
    // A colour of -1 is the style's own; others are 0x00BBGGRR.
    four.colour[0][0] = -1;
    four.colour[0][1] = 0x00FF0000;
    handler.SetWordHandlingColours(0, one, four);
    EXPECT_EQ(handler.ColourOf(0, 0, QColor(Qt::green)), QColor(Qt::green));
    EXPECT_EQ(handler.ColourOf(0, 1, QColor()), QColor(Qt::blue));
    EXPECT_EQ(handler.ColourOf(9, 0, QColor(Qt::green)), QColor(Qt::green));
}

TEST(PrinterOrganiser, ChoosesTheDefaultPrinterOfTheList)
{
    TPrinterOrganiser organiser(
        {[] {
             return QStringList{QStringLiteral("Alpha"), QStringLiteral("Beta")};
         },
         [] { return QStringLiteral("Beta"); }});
    EXPECT_EQ(organiser.PrinterCount(), 0);
    organiser.GetCurrentPrinterInfo();
    EXPECT_EQ(organiser.PrinterCount(), 2);
    EXPECT_EQ(organiser.Rec().printer_chosen, 2);
    EXPECT_EQ(organiser.CurrentPrinterName(), QStringLiteral("Beta"));

    // A default that is not in the list gives the first printer.
    TPrinterOrganiser first({[] { return QStringList{QStringLiteral("Only")}; },
                             [] { return QStringLiteral("Gone"); }});
    first.GetCurrentPrinterInfo();
    EXPECT_EQ(first.Rec().printer_chosen, 1);
    EXPECT_EQ(first.CurrentPrinterName(), QStringLiteral("Only"));

    // A PDF printer keeps writing its file.
    QTemporaryDir dir;
    QPrinter pdf(QPrinter::HighResolution);
    pdf.setOutputFormat(QPrinter::PdfFormat);
    const QString file = dir.filePath(QStringLiteral("out.pdf"));
    pdf.setOutputFileName(file);
    EXPECT_TRUE(organiser.ApplyTo(pdf));
    EXPECT_EQ(pdf.outputFormat(), QPrinter::PdfFormat);
    EXPECT_EQ(pdf.outputFileName(), file);
}

TEST(PrinterOrganiser, WithoutPrintersNothingIsChosen)
{
    TPrinterOrganiser organiser({[] { return QStringList{}; }, [] { return QString(); }});
    organiser.GetCurrentPrinterInfo();
    EXPECT_EQ(organiser.PrinterCount(), 0);
    EXPECT_EQ(organiser.Rec().printer_chosen, 0);
    EXPECT_TRUE(organiser.CurrentPrinterName().isEmpty());
    QPrinter native;
    native.setOutputFormat(QPrinter::NativeFormat);
    if (native.outputFormat() == QPrinter::NativeFormat) {
        EXPECT_FALSE(organiser.ApplyTo(native));
    }
}

} // namespace
