#pragma once

// The "plot" step of derived_bench: the concordance's dispersion plot computed from its lines
// (one row per text and search word, the overall row beside them). Its line adds the rows made,
// whether a plot was made and any error, e.g.
//   {"plot", [&] { return lxbench::PlotStep(holder); }},

#include "concordance/concordance_holder.h"

#include <QString>

namespace lxbench {

inline QString PlotStep(TConcordanceHolder &holder)
{
    QString error;
    const bool made = holder.ComputePlot(false, &error);
    QString out =
        QStringLiteral("rows=%1 made=%2").arg(holder.ConcPlotList()->Count()).arg(made ? 1 : 0);
    if (!error.isEmpty())
        out += QStringLiteral(" error=") + error;
    return out;
}

} // namespace lxbench
