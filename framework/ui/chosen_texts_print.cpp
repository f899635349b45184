/*
 * Turns a set of chosen files into a printed table in three stages: ChosenTextsPrintRows makes the
 * strings, ChosenTextsPrintLayout gives them a page, position and clip range, and Print draws
 * them. The layout knows fonts only through textWidth and lineHeight, so these must be in the same
 * units as the page size. Items leave the layout in page order, which the drawing loop relies on.
 */
#include "framework/ui/chosen_texts_print.h"

#include "platform/resources/resources.h"
#include "platform/system/tools.h"
#include "platform/text/dates.h"
#include "runtime/signatures.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>

#include <array>

TChosenPrintRows ChosenTextsPrintRows(const TLXFileDetails &chosen, tool_type tool)
{
    TChosenPrintRows r;
    r.title = lx::FormatRes(u"_LXXTextFiles", {Tool_Name(tool)});
    r.headings = {lx::Res(u"_LXFilename"), lx::Res(u"_LXSize"), lx::Res(u"_LXWords"),
                  lx::Res(u"_LXUnicode"),  lx::Res(u"_LXDate"), lx::Res(u"_LXWanted")};
    for (int i = 0; i < chosen.FileCount(); ++i) {
        const TChosenFile_BaseRec &d = chosen.File(i).data;
        r.rows.append({chosen.FullFilename(i), TLXFileDetails::SizeAsString(d.size),
                       TLXFileDetails::WordsAsString(d.words), TextFormatAsString(d.format),
                       lx::JulianToStringRemovingConst(d.text_date),
                       TLXFileDetails::WantedAsString(d.wanted)});
    }
    return r;
}

QList<TChosenPrintItem>
ChosenTextsPrintLayout(const TChosenPrintRows &rows, QSizeF page, double lineHeight,
                       const std::function<double(const QString &, bool bold)> &textWidth)
{
    const double mx = page.width() / 10, my = page.height() / 10;
    std::array<double, 7> p{};
    p[0] = mx;
    // On a page 1000 wide the margin is 100, so p0 is 100, p1 is 500 and p2 to p6 run from 600 to
    // 1000.
    p[1] = (mx + (page.width() - mx)) / 2;
    for (int k = 2; k <= 6; ++k)
        p[size_t(k)] = p[1] + (k - 1) * mx;
    QList<TChosenPrintItem> items;
    int pageNo = 0;
    double y = my;
    const auto place = [&](int column, const QString &text, bool bold) {
        TChosenPrintItem it;
        it.page = pageNo;
        it.column = column;
        it.bold = bold;
        it.text = text;
        it.y = y;
        if (column == 0) {
            it.x = p[0];
            it.clipLeft = p[0];
            it.clipRight = p[1];
        } else {
            // A text wider than its column loses its beginning, not its end: with p0 at 100 and p1
            // at 500, a filename 450 wide starts at 50 and is hidden up to 100.
            it.x = p[size_t(column)] - textWidth(text, bold);
            it.clipLeft = p[size_t(column - 1)];
            it.clipRight = p[size_t(column)];
        }
        items.append(it);
    };
    place(0, rows.title, true);
    y += 2 * lineHeight;
    // Column 1 is skipped because the filename heading, left-aligned in column 0, covers the same
    // p0 to p1 band as the right-aligned names.
    const int headingColumns[] = {0, 2, 3, 4, 5, 6};
    for (int i = 0; i < rows.headings.size() && i < 6; ++i)
        place(headingColumns[i], rows.headings.at(i), true);
    y += lineHeight;
    for (const QList<QString> &row : rows.rows) {
        // With a height of 1000, a row at exactly 900 stays on the page; one below that starts a
        // new page at 100, without title or headings.
        if (y > page.height() - my) {
            ++pageNo;
            y = my;
        }
        for (int c = 0; c < row.size() && c < 6; ++c)
            place(c + 1, row.at(c), false);
        y += lineHeight;
    }
    return items;
}

bool Print(const TLXFileDetails &chosen, const QFont &font, tool_type tool, QPrinter &printer)
{
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    QFont plain(font.family());
    // pointSizeF gives -1 for a font sized in pixels, which also ends up as 8 here.
    plain.setPointSizeF(std::max<qreal>(font.pointSizeF(), 8));
    QFont bold = plain;
    bold.setBold(true);
    painter.setFont(plain);
    const QFontMetricsF plainMetrics(plain, &printer), boldMetrics(bold, &printer);
    const QRectF pageRect = printer.pageLayout().paintRectPixels(printer.resolution());
    const QList<TChosenPrintItem> items = ChosenTextsPrintLayout(
        ChosenTextsPrintRows(chosen, tool), pageRect.size(), plainMetrics.height(),
        [&](const QString &text, bool isBold) {
            return (isBold ? boldMetrics : plainMetrics).horizontalAdvance(text);
        });
    int page = 0;
    for (const TChosenPrintItem &it : items) {
        if (it.page != page) {
            printer.newPage();
            page = it.page;
        }
        painter.setFont(it.bold ? bold : plain);
        const QFontMetricsF &m = it.bold ? boldMetrics : plainMetrics;
        painter.save();
        painter.setClipRect(QRectF(it.clipLeft, it.y, it.clipRight - it.clipLeft, m.height()));
        // drawText takes the baseline, while y is the top of the line, hence the ascent.
        painter.drawText(QPointF(it.x, it.y + m.ascent()), it.text);
        painter.restore();
    }
    return painter.end();
}
