#pragma once

// Characters that may stand inside words and numbers. The scanners classify a text with
// GetStringTypes first and then let these routines adjust the kinds.
//
// Our rules (the kinds of neighbours are always those before any adjustment, so the result
// does not depend on the order of the units; a position outside the text is not a letter):
//
// HandleMiddleChars(text, kinds, middle, allowAtEnd, allowAtStart)
//   A unit that is one of the middle characters and has no alpha flag becomes a letter when
//     - the units on both sides are letters ("don't", "rock'n'roll", "well-known"), or
//     - allowAtEnd is set and the unit before it is a letter ("students'"), or
//     - allowAtStart is set and the unit after it is a letter ("'tis").
//   Two middle characters in a row between letters ("a--b") stay as they were.
//   Becoming a letter: the alpha flag is set and the punctuation, space, blank and control
//   flags are cleared (so a blanker of mid-word punctuation leaves it); other flags stay.
//   Nothing else changes; no flag is ever taken away from a letter.
//
// HandleMiddleCharsInNumbers(separatorsInNumbers, text, kinds)
//   Only when separatorsInNumbers is set: a decimal or grouping separator (. , U+066B U+066C
//   U+00A0 U+202F) with a decimal digit on both sides ("3.14", "1,000", "1 000") becomes part
//   of the number: the digit flag is set, the punctuation, space and blank flags are cleared.
//
// CheckForCurlyApostrophes(middle)
//   The straight apostrophe (U+0027) and the right single quotation mark (U+2019), which
//   typesetting and word processors put for it, count as one character: when either is among
//   the middle characters the other is appended (once). Other characters are kept in order.

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <cstdint>

namespace lx::text {

void HandleMiddleChars(QStringView text, std::uint16_t *kinds, QStringView middle, bool allowAtEnd,
                       bool allowAtStart);
void HandleMiddleCharsInNumbers(bool separatorsInNumbers, QStringView text, std::uint16_t *kinds);
// The same rules over 8-bit text: middle holds the middle characters in the text's code page
// (one byte each); the number separators are those of the list above that the code page
// (a Windows number) has.
void HandleMiddleChars(QByteArrayView text, std::uint16_t *kinds, QByteArrayView middle,
                       bool allowAtEnd, bool allowAtStart);
void HandleMiddleCharsInNumbers(bool separatorsInNumbers, QByteArrayView text, std::uint16_t *kinds,
                                int codePage);
QString CheckForCurlyApostrophes(QStringView middle);

// The characters of a fixed ten-unit field: up to the first zero unit.
QString TenWideCharTostring(const char16_t (&units)[10]);
QString TenWideCharTostring(QStringView units);

// The middle characters a language's settings allow: its ten characters, "-" when hyphens do
// not separate words, then CheckForCurlyApostrophes.
QString MiddleCharsOf(QStringView tenChars, bool hyphenBreaks);

} // namespace lx::text
