#pragma once

// The runs of a cell written as HTML: text in <font color = "..."> (hex "#RRGGBB", "RRGGBB" or a
// web colour name) and <b>, with character entities. The reading is lenient: an unknown tag is
// left out, a tag that never closes runs to the end, a "<" that opens no tag stays text, and an
// unknown entity stays as written.

#include <QList>
#include <QString>
#include <QStringView>

#include <cstdint>

namespace lx::workbook {

struct HtmlRun
{
    QString text;
    std::int32_t colour = 0x1FFFFFFF; // 0x00BBGGRR; 0x1FFFFFFF: the cell's own colour
    bool bold = false;
};

// Neighbouring runs of the same look are joined; empty runs are dropped.
QList<HtmlRun> HtmlCellRuns(QStringView html);

} // namespace lx::workbook
