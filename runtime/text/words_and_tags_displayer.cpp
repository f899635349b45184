/*
 * Turns sorted stretches into consecutive runs by moving a cursor through the text and filling the
 * gaps with plain runs.
 */
#include "runtime/text/words_and_tags_displayer.h"

#include <algorithm>

void TWordsAndTagsDisplayer::Build(int textLength, const TSortAndTagMergedList &stretches)
{
    m_runs.clear();
    int at = 0;
    for (const TSortAndTagRec &s : stretches.Items()) {
        // A stretch that begins before the cursor loses its front: with at 5, one from 3 to 8
        // becomes a run from 5 to 8.
        const int from = std::max(s.start, at);
        const int to = std::min(s.start + s.length, textLength);
        if (to <= from)
            continue;
        if (from > at)
            m_runs.push_back({at, from - at, 0, 0, {0, 0}});
        m_runs.push_back({from, to - from, s.kind, s.tag_number, {s.colours[0], s.colours[1]}});
        at = to;
    }
    if (at < textLength)
        m_runs.push_back({at, textLength - at, 0, 0, {0, 0}});
}
