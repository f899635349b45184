#pragma once

// Numeric cells that show a count as a share of its basis, and the captions of the text units
// that the text statistics count (words, sentences, paragraphs, headings, sections).

#include "runtime/lists/work_lx_base.h"

#include <QString>

#include <cstdint>

// The display kinds of a numeric cell that these routines give (the grids' integer and
// percentage kinds).
namespace lxdisplay {
inline constexpr std::uint8_t Integer = 0;
inline constexpr std::uint8_t Percent = 2;
inline constexpr std::uint8_t PerMillion = 3;
} // namespace lxdisplay

// The cell of count against basis, captioned: number, total and label always hold count, basis
// and caption. asPercent: the value is count as a percentage of basis (0 when the basis is 0
// or below) shown as a percentage; otherwise the value is the count itself.
TNumberDisplayAndSinglesRec IntegerAsPercent(bool asPercent, std::int32_t count, std::int32_t basis,
                                             const QString &caption);

// The caption of text-unit kind k: 0 words, 1 sentences, 2 paragraphs, 3 headings, 4 sections;
// empty for any other k.
QString TextStatsStrings(int k);

// A share column's heading for the display kind of its cells: per million shows "PPM" where
// the heading has "%", a percentage "%" where it has "PPM"; other kinds keep the heading.
QString ConvertedHeading(const QString &heading, std::uint8_t displayKind);
