#include "framework/ui/chosen_texts_print.h"
#include "tests/support/suite_home.h"

#include <QFile>
#include <QPrinter>

#include <gtest/gtest.h>

namespace {

// Pages of 1000 x 1000: margins 100, p0 100, p1 500, p2 600 ... p6 1000. Every character is
// 10 wide; a line is 20 high, so rows start at 160 and a page holds rows down to 900.
TEST(ChosenTextsPrint, LayoutPlacesColumnsAndPages)
{
    TChosenPrintRows rows;
    rows.title = QStringLiteral("T");
    rows.headings = {QStringLiteral("File"), QStringLiteral("Size"), QStringLiteral("W"),
                     QStringLiteral("U"),    QStringLiteral("D"),    QStringLiteral("OK")};
    const QString longName(60, QChar(u'n'));
    for (int i = 0; i < 40; ++i)
        rows.rows.append({i == 0 ? longName : QStringLiteral("/a/b.txt"), QStringLiteral("1,234"),
                          QStringLiteral("??"), QStringLiteral("Unicode"),
                          QStringLiteral("01/01/2000"), QStringLiteral("OK")});
    const auto items = ChosenTextsPrintLayout(
        rows, QSizeF(1000, 1000), 20, [](const QString &t, bool) { return 10.0 * t.size(); });
    ASSERT_EQ(items.size(), 1 + 6 + 40 * 6);
    struct Row
    {
        int item;
        int page, column;
        bool bold;
        double x, y, clipLeft, clipRight;
    };
    const Row expected[] = {
        {0, 0, 0, true, 100, 100, 100, 500},   // title
        {1, 0, 0, true, 100, 140, 100, 500},   // heading of the file names
        {2, 0, 2, true, 560, 140, 500, 600},   // "Size" right-aligned at p2
        {6, 0, 6, true, 980, 140, 900, 1000},  // "OK" at p6
        {7, 0, 1, false, -100, 160, 100, 500}, // a long name ends at the middle, clipped at p0
        {8, 0, 2, false, 550, 160, 500, 600},
        {13, 0, 1, false, 420, 180, 100, 500},
        // Row 37 starts at 160 + 37 * 20 = 900 (not below the margin); row 38 takes a new page.
        {7 + 37 * 6, 0, 1, false, 420, 900, 100, 500},
        {7 + 38 * 6, 1, 1, false, 420, 100, 100, 500},
    };
    for (const Row &r : expected) {
        SCOPED_TRACE(r.item);
        const TChosenPrintItem &it = items.at(r.item);
        EXPECT_EQ(it.page, r.page);
        EXPECT_EQ(it.column, r.column);
        EXPECT_EQ(it.bold, r.bold);
        EXPECT_DOUBLE_EQ(it.x, r.x);
        EXPECT_DOUBLE_EQ(it.y, r.y);
        EXPECT_DOUBLE_EQ(it.clipLeft, r.clipLeft);
        EXPECT_DOUBLE_EQ(it.clipRight, r.clipRight);
    }
}

TEST(ChosenTextsPrint, PrintsToAPdf)
{
    lxtest::SuiteHome home;
    TLXFileDetails chosen(false, lxtool::dossierkit);
    TChosenFile_BaseRec r;
    r.name = QStringLiteral("a.txt");
    r.size = 1234;
    ASSERT_TRUE(chosen.AddedAFile(r, QStringLiteral("/texts")));
    const TChosenPrintRows rows = ChosenTextsPrintRows(chosen, lxtool::dossierkit);
    ASSERT_EQ(rows.rows.size(), 1);
    EXPECT_EQ(rows.rows.at(0).at(0), QStringLiteral("/texts/a.txt"));
    EXPECT_EQ(rows.rows.at(0).at(1), QStringLiteral("1,234"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(home.file(QStringLiteral("list.pdf")));
    ASSERT_TRUE(Print(chosen, QFont(QStringLiteral("Sans"), 4), lxtool::dossierkit, printer));
    QFile pdf(home.file(QStringLiteral("list.pdf")));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(5) == "%PDF-");
}

} // namespace
