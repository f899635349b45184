#pragma once

// The coloured stretches of the concordance line being displayed: its sort words, search word,
// highlighted collocates, other context words and tags, each a run of characters of the line.
// Once ResolveOverlaps has run, the stretches are sorted by start and no character belongs to
// two of them, so a cell colours each character once.

#include "runtime/conc_spans.h"

#include <cstdint>
#include <vector>

// What a stretch is; the kinds 1 to 6 are those the concordance display names.
namespace lxstretch {
inline constexpr std::uint8_t ContextWord = 1;
inline constexpr std::uint8_t Highlighted = 2; // a position of the highlighted collocate
inline constexpr std::uint8_t SearchWord = 3;
inline constexpr std::uint8_t FirstSort = 4; // 5 and 6: the second and third sort
inline constexpr std::uint8_t Tag = 7;
} // namespace lxstretch

// One stretch. Characters are counted from 0 in the line as it is displayed.
struct TSortAndTagRec
{
    int start = 0;
    int length = 0;
    std::uint8_t kind = 0;
    // The context position of the word (50: the hit); Any for tags and other context words.
    TConcordance_span span = lxspan::Any;
    // A tag's number from 1 and its colours (foreground, background); 0 for words.
    int tag_number = 0;
    std::int32_t colours[2] = {0, 0};
    // A tag that the display takes out of the line.
    bool hide = false;
};

class TSortAndTagMergedList
{
public:
    void Clear() { m_items.clear(); }
    int Count() const { return int(m_items.size()); }
    // Stretch i; an all-zero stretch when i is outside 0 .. Count() - 1.
    TSortAndTagRec GetADataRec(int i) const;
    const std::vector<TSortAndTagRec> &Items() const { return m_items; }

    // Adds a stretch in order of start, after those that start at the same place. A stretch
    // without characters is not added.
    void Add(const TSortAndTagRec &rec);
    // Cuts every stretch to the characters 0 .. lineLength - 1 and makes the stretches
    // disjoint: where stretches overlap, each character goes to the one of highest rank (a tag,
    // then the highlighted collocate, the search word, the first, second and third sort, the
    // other context words); between equal ranks the one that starts first (then the one added
    // first) keeps it. A stretch that loses characters inside itself is split into pieces with
    // the same data; a tag therefore stays whole unless another tag overlaps it.
    void ResolveOverlaps(int lineLength);
    // The index of the first stretch of the word at position 50 that is no tag; -1 when there
    // is none.
    int IndexOfNonTagCentreSpan() const;
    // The characters of stretch i were replaced by newLength others: the stretch takes that
    // length and every later stretch moves by the difference.
    void ChangeLength(int i, int newLength);
    // Stretch i grows to length characters without moving the others; it stops where the
    // next stretch starts.
    void Widen(int i, int length);
    // count characters were inserted before character pos: stretches from pos on move right,
    // a stretch with pos strictly inside grows.
    void InsertCharacters(int pos, int count);
    // The line was cut to the characters from .. from + width - 1 (from may be negative: blanks
    // were put in front): every stretch moves left by from and keeps what lies in the window;
    // one with nothing left there is removed.
    void Window(int from, int width);

private:
    std::vector<TSortAndTagRec> m_items;
};
