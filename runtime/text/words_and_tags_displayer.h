#pragma once

// What a grid cell draws of a line of words and tags: the cell's text cut into consecutive
// runs, each either plain text or one coloured stretch (a sort word, the search word, a
// highlighted collocate, a context word or a tag, see sort_and_tag_merged_list.h).

#include "runtime/text/sort_and_tag_merged_list.h"

#include <vector>

class TWordsAndTagsDisplayer
{
public:
    // One run; kind 0 is plain text, the other kinds and the tag data are the stretch's.
    struct Run
    {
        int start = 0;
        int length = 0;
        std::uint8_t kind = 0;
        int tag_number = 0;
        std::int32_t colours[2] = {0, 0};
    };

    void Clear() { m_runs.clear(); }
    int Count() const { return int(m_runs.size()); }
    const std::vector<Run> &Runs() const { return m_runs; }
    // Cuts a text of textLength characters into runs from the stretches, which must be
    // disjoint and sorted (as ResolveOverlaps leaves them). Stretches and parts of them beyond
    // the text are left out; the runs cover the text from its first character to its last.
    void Build(int textLength, const TSortAndTagMergedList &stretches);

private:
    std::vector<Run> m_runs;
};
