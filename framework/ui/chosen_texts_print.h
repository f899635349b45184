#pragma once

// Printing the chosen texts: a title, headings and one line per text in seven columns. The
// layout is computed apart from the drawing, so that it can be checked without a printer.

#include "framework/chosenfilesbaseU_new.h"

#include <QFont>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>

class QPrinter;

// One text placed on a page: drawn from x (its left end) on the line at y, clipped to
// [clipLeft, clipRight].
struct TChosenPrintItem
{
    int page = 0;
    int column = 0;
    bool bold = false;
    QString text;
    double x = 0;
    double y = 0;
    double clipLeft = 0;
    double clipRight = 0;
};

// The lines to print: the title, the headings and one row of texts per file (full name, size,
// words, text format, date of text, wanted status).
struct TChosenPrintRows
{
    QString title;
    QList<QString> headings;    // columns 0, 2, 3, 4, 5, 6
    QList<QList<QString>> rows; // columns 1 to 6
};

// The rows of a set of chosen texts, titled after the tool.
TChosenPrintRows ChosenTextsPrintRows(const TLXFileDetails &chosen, tool_type tool);

// Places the rows on pages of the given size. Margins are a tenth of the page's width and
// height; p0 is the left margin, p1 the middle between the margins, p2 to p6 one to five
// margin widths right of p1. Column 0 is left-aligned at p0 and clipped to p0..p1; column k
// (1 to 6) right-aligned at pk and clipped to p(k-1)..pk. textWidth measures a text (bold or
// not); lineHeight is the height of a line.
QList<TChosenPrintItem>
ChosenTextsPrintLayout(const TChosenPrintRows &rows, QSizeF page, double lineHeight,
                       const std::function<double(const QString &, bool bold)> &textWidth);

// Prints the chosen texts on printer in the font (its size at least 8 points) under the tool's
// name. False when the printer could not start.
bool Print(const TLXFileDetails &chosen, const QFont &font, tool_type tool, QPrinter &printer);
