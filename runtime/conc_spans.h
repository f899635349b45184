#pragma once

// Context positions of a concordance line and the concordance sort systems. Position 50 is
// the hit; 45 to 49 are the fifth to the first word left of it, 51 to 55 the first to the
// fifth word right of it; positions below 45 and above 55 are further collocates; 101 stands
// for any position.

#include <QString>

#include <cstdint>

using TConcordance_span = std::uint8_t;

namespace lxspan {
inline constexpr TConcordance_span FurthestLeft = 0;
inline constexpr TConcordance_span L5 = 45;
inline constexpr TConcordance_span Centre = 50;
inline constexpr TConcordance_span R5 = 55;
inline constexpr TConcordance_span FurthestRight = 100;
inline constexpr TConcordance_span Any = 101;
} // namespace lxspan

// What stops collocates at a word: 0 nothing, then rising strengths of boundary.
using Tcollocates_stop_at = std::uint8_t;
// The settings line of a stop-at setting: "Stop at: " with its boundary (none, punctuation,
// sentences, paragraphs, headings, sections; another value as its number).
QString CollocateStopAtStr(Tcollocates_stop_at stopAt);

// The 31 concordance sort systems (0 to 10: the words at the positions 45 to 55).
using TConcordance_sort_system = std::uint8_t;
inline constexpr int kConcordanceSortSystems = 31;

// The context position whose word sort system 0 to 10 compares: 45 + system. Any other value
// gives the hit (50).
TConcordance_span SortSpanFromSort(TConcordance_sort_system system);

// The collocate horizons of a concordance, in words left and right of the hit (1 to 50 each).
struct TCollocHorizons
{
    int left = 5;
    int right = 5;
};
// The positions of the horizons: MinSpan is 50 - left, MaxSpan 50 + right (clamped to 0 and
// 100), CollocSpan(true) the right one and CollocSpan(false) the left one.
TConcordance_span MinSpan(const TCollocHorizons &h);
TConcordance_span MaxSpan(const TCollocHorizons &h);
TConcordance_span CollocSpan(const TCollocHorizons &h, bool right);

// Whether a kind of tag (its number or mark-up kind) is selected by two option bytes: kinds 0
// and 1024 by bit 1 of a; 2062/2063 by bit 2, 2064/2065 by bit 4, 2066/2067 by bit 8,
// 2068/2069 by bit 16 of a; any other kind by bit 1 of b.
bool KindSelected(int kind, std::uint8_t a, std::uint8_t b);
inline int NextAfter(int a, int b)
{
    return a + b + 1;
}

// Orders two ranked records by a count, the larger first: below 0 when a's count is larger,
// above 0 when b's is. A record is read as consecutive int32 values; CompareBySecondDesc takes
// the second (a cluster's {order, frequency}), CompareByThirdDesc the third (a pattern word's
// {position, order, frequency}). Both yield to the message loop now and then.
int CompareBySecondDesc(const std::int32_t *a, const std::int32_t *b);
int CompareByThirdDesc(const std::int32_t *a, const std::int32_t *b);
// The runtime's order of two zero-ended texts, code unit by code unit (UTF-16 or 8-bit),
// given as pointers to the text pointers; a null text sorts as empty.
int ComparePCharW(const char16_t *const *a, const char16_t *const *b);
int ComparePCharA(const char *const *a, const char *const *b);

// The text pointer p moved on by n characters: 2n bytes when wide, n bytes otherwise. A null p
// stands for the runtime's empty text, which comes back whatever n is (never null).
const void *AdvanceTextPointer(const void *p, bool wide, int n);

// The case value of a word look-up as the log names it: "case-sensitive" for a value other than
// 0, "not case-sensitive" for 0.
QString CaseSensitivityToStr(std::uint8_t caseSensitivity);
