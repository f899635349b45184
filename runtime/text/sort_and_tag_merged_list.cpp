/*
 * Keeps the coloured stretches of a display line in order of start and adjusts them as the line is
 * cut or changed. Add may leave stretches overlapping; ResolveOverlaps then clips them and gives
 * each character one owner. ChangeLength and Widen count on that order, as they treat the
 * stretches after index i as lying to its right.
 */
#include "runtime/text/sort_and_tag_merged_list.h"

#include <algorithm>

namespace {

// Lower ranks win a character.
int stretchRank(std::uint8_t kind)
{
    switch (kind) {
    case lxstretch::Tag:
        return 0;
    case lxstretch::Highlighted:
        return 1;
    case lxstretch::SearchWord:
        return 2;
    case lxstretch::FirstSort:
    case lxstretch::FirstSort + 1:
    case lxstretch::FirstSort + 2:
        // The three sorts take ranks 3, 4 and 5, just ahead of the other context words at 6.
        return 3 + (kind - lxstretch::FirstSort);
    case lxstretch::ContextWord:
        return 6;
    default:
        return 7;
    }
}

} // namespace

TSortAndTagRec TSortAndTagMergedList::GetADataRec(int i) const
{
    return i >= 0 && i < Count() ? m_items[size_t(i)] : TSortAndTagRec{};
}

void TSortAndTagMergedList::Add(const TSortAndTagRec &rec)
{
    if (rec.length <= 0)
        return;
    // The upper bound puts a new stretch after those with an equal start, so the order of adding
    // survives as the index that ResolveOverlaps uses to settle ties.
    const auto at =
        std::upper_bound(m_items.begin(), m_items.end(), rec.start,
                         [](int start, const TSortAndTagRec &item) { return start < item.start; });
    m_items.insert(at, rec);
}

void TSortAndTagMergedList::ResolveOverlaps(int lineLength)
{
    std::vector<TSortAndTagRec> clipped;
    clipped.reserve(m_items.size());
    for (TSortAndTagRec r : m_items) {
        // With lineLength 5, a stretch at -3 of length 10 becomes 0 to 5. Clipping keeps the
        // starts ascending, which the sweep below needs.
        const int from = std::max(r.start, 0);
        // In 64 bits: a start near the int maximum plus its length must not wrap.
        const int to = int(std::min<std::int64_t>(std::int64_t(r.start) + r.length, lineLength));
        if (to <= from)
            continue;
        r.start = from;
        r.length = to - from;
        clipped.push_back(r);
    }
    std::vector<int> bounds;
    bounds.reserve(clipped.size() * 2);
    for (const TSortAndTagRec &r : clipped) {
        bounds.push_back(r.start);
        bounds.push_back(r.start + r.length);
    }
    // A word over 0 to 10 and a tag over 4 to 6 give the bounds 0, 4, 6, 10. The word owns the
    // first and last pieces, the tag the middle one.
    std::sort(bounds.begin(), bounds.end());
    bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());

    // A sweep over the pieces between two bounds: the stretches covering a piece are those
    // that started at or before it and end after it; the one of lowest rank (then lowest
    // index, which is the earliest start) owns it.
    std::vector<TSortAndTagRec> out;
    std::vector<int> active;
    size_t next = 0;
    int lastOwner = -1;
    for (size_t b = 0; b + 1 < bounds.size(); ++b) {
        const int from = bounds[b];
        const int to = bounds[b + 1];
        while (next < clipped.size() && clipped[next].start <= from)
            active.push_back(int(next++));
        // Every end is a bound, so a stretch that ends after from covers the whole piece.
        std::erase_if(active, [&](int i) {
            return clipped[size_t(i)].start + clipped[size_t(i)].length <= from;
        });
        int owner = -1;
        for (int i : active) {
            if (owner < 0 || std::pair(stretchRank(clipped[size_t(i)].kind), i) <
                                 std::pair(stretchRank(clipped[size_t(owner)].kind), owner))
                owner = i;
        }
        if (owner < 0) {
            lastOwner = -1;
            continue;
        }
        // A bound set by a losing stretch must not cut the winner in two, so neighbouring pieces
        // of one owner are joined again.
        if (owner == lastOwner && !out.empty() && out.back().start + out.back().length == from) {
            out.back().length += to - from;
        } else {
            TSortAndTagRec piece = clipped[size_t(owner)];
            piece.start = from;
            piece.length = to - from;
            out.push_back(piece);
        }
        lastOwner = owner;
    }
    m_items = std::move(out);
}

int TSortAndTagMergedList::IndexOfNonTagCentreSpan() const
{
    for (int i = 0; i < Count(); ++i)
        if (m_items[size_t(i)].kind != lxstretch::Tag && m_items[size_t(i)].span == lxspan::Centre)
            return i;
    return -1;
}

void TSortAndTagMergedList::ChangeLength(int i, int newLength)
{
    if (i < 0 || i >= Count())
        return;
    newLength = std::max(newLength, 0);
    // Negative when the stretch shrinks: going from 6 to 4 characters moves the later ones 2 to
    // the left.
    const int delta = newLength - m_items[size_t(i)].length;
    m_items[size_t(i)].length = newLength;
    for (size_t j = size_t(i) + 1; j < m_items.size(); ++j)
        m_items[j].start += delta;
}

void TSortAndTagMergedList::Widen(int i, int length)
{
    if (i < 0 || i >= Count())
        return;
    TSortAndTagRec &r = m_items[size_t(i)];
    if (i + 1 < Count())
        length = std::min(length, m_items[size_t(i) + 1].start - r.start);
    // A length below the present one changes nothing.
    r.length = std::max(r.length, length);
}

void TSortAndTagMergedList::InsertCharacters(int pos, int count)
{
    for (TSortAndTagRec &r : m_items) {
        // For a stretch at 4 of length 4, inserting 2 characters at 4 moves it to 6, at 6 makes
        // its length 6, and at 8 leaves it alone.
        if (r.start >= pos)
            r.start += count;
        else if (pos < r.start + r.length)
            r.length += count;
    }
}

void TSortAndTagMergedList::Window(int from, int width)
{
    std::erase_if(m_items, [&](TSortAndTagRec &r) {
        // Both edges are worked out from the old start before it is overwritten. With from 4 and
        // width 10, a stretch at 3 of length 5 becomes 0 to 4.
        const int start = std::max(r.start - from, 0);
        const int end = std::min(r.start - from + r.length, width);
        r.start = start;
        r.length = end - start;
        return r.length <= 0;
    });
}
