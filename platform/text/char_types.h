#pragma once

// Character types of UTF-16 code units: the C1 flag words that the suite's scanners classify
// text with, built from ICU's character properties, and the names of Unicode categories.

#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>

namespace lx::text {

// C1 character-type flags, one 16-bit word per code unit.
enum : std::uint16_t {
    C1_UPPER = 0x1,
    C1_LOWER = 0x2,
    C1_DIGIT = 0x4,
    C1_SPACE = 0x8,
    C1_PUNCT = 0x10,
    C1_CNTRL = 0x20,
    C1_BLANK = 0x40,
    C1_XDIGIT = 0x80,
    C1_ALPHA = 0x100,
    C1_DEFINED = 0x200,
};

using CharTypeTable = std::array<std::uint16_t, 65536>;

// The flags of one code point, from ICU:
//   upper / lower: the Uppercase / Lowercase properties; digit: decimal digits (Nd);
//   space: White_Space; punct: punctuation and symbols (P*, S*); control: Cc, Cf, Zl, Zp;
//   blank: tab and space separators (Zs); xdigit: hexadecimal digits, ASCII and full-width;
//   alpha: the Alphabetic property, and combining marks (Mn, Mc), so that viramas, nuktas
//   and tone marks stay inside their words; defined: every assigned code point.
std::uint16_t CharTypeOfCodePoint(char32_t codePoint);

// The flags of every UTF-16 code unit for a locale (LCID). ICU's properties do not depend on
// the locale, so every locale shares one table, built on first use. Surrogate code units get
// the flags of the surrogate category (defined only).
const CharTypeTable &CharTypesOfLocale(std::uint32_t lcid);

// Fills kinds[0 .. text.size()) with the flags of each code unit. A well-formed surrogate pair
// gives both of its units the flags of the code point it encodes; a lone surrogate keeps the
// table's flags.
void GetStringTypes(std::uint32_t lcid, QStringView text, std::uint16_t *kinds);

// For languages whose words hold zero-width joiners and non-joiners: every U+200D in
// text[0, n) gets the kind 0x200 (defined only, which the scanners read as a word character)
// and every U+200C the kind 0x300 (defined and alphabetic).
void SetZeroWidthJoinersToDefined(const char16_t *text, qsizetype n, std::uint16_t *kinds);
void SetZeroWidthNonJoinersToDefinedAlpha(const char16_t *text, qsizetype n, std::uint16_t *kinds);

// The flags of every byte of an 8-bit code page (a Windows number): each byte decoded through
// the code page, then classified as above (the table's entry for the character). A byte the
// code page does not map gets 0. One small table per code page, built on first use (also from
// several threads at once); an unknown code page gives the table of Windows-1252.
using CharTypeTable8 = std::array<std::uint16_t, 256>;
const CharTypeTable8 &CharTypesOfCodePage(int codePage);
// Fills kinds[0 .. n) with the flags of each byte.
void GetStringTypesA(int codePage, const char *text, qsizetype n, std::uint16_t *kinds);

// ICU's long name of the code point's general category without its underscores, for example
// "SpaceSeparator", "UppercaseLetter", "Unassigned".
QString CategoryText(char32_t codePoint);

// The plain tests behind a character row's kind: the alpha flag (letters and combining marks),
// decimal digits, punctuation (P*).
bool IsUnicodeLetter(char32_t codePoint);
bool IsUnicodeDigit(char32_t codePoint);
bool IsUnicodePunctuation(char32_t codePoint);

} // namespace lx::text
