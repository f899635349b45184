#pragma once

// The words of each concordance line at the positions 45 to 55 (five left of the hit, the hit,
// five right), one line per hit of the concordance, for the peers of the derived-list benches:
// eleven tab-separated fields, an empty field where a position holds no word, so that field i
// (from 1) is always position 44 + i and the hit is field 6.

#include "concordance/concordance_list.h"
#include "runtime/conc_spans.h"

#include <QFile>
#include <QString>
#include <QTextStream>

namespace lxbench {

// Writes the file; false when it cannot be written. Deleted lines are left out.
inline bool WriteHitWordsFile(const TConcordanceList &list, const QString &path)
{
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QTextStream s(&out);
    for (int i = 0; i < list.Count(); ++i) {
        if (list.GetDeleted(i))
            continue;
        const TKwickerEntryRec &d = list.Line(i)->data();
        const int limit = int(d.conc_line.size());
        for (int span = lxspan::L5; span <= lxspan::R5; ++span) {
            if (span > lxspan::L5)
                s << u'\t';
            if (const auto at = list.WordAtSpan(d, TConcordance_span(span), limit))
                s << QStringView(d.conc_line).mid(at->start, at->end - at->start);
        }
        s << u'\n';
    }
    s.flush();
    return s.status() == QTextStream::Ok && out.error() == QFileDevice::NoError;
}

} // namespace lxbench
