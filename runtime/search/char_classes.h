#pragma once

// Character classes of the search engine: which characters belong to words, and the
// length-keeping upper case that case-insensitive matching compares.

#include <QStringView>

#include <array>
#include <cstdint>

namespace lxsearch {

// The characters that make up words: letters (Unicode Alphabetic), decimal digits and
// combining marks. Tests on text take code points, so a surrogate pair counts as one character.
class WordCharacters
{
public:
    // The shared standard table (built on first use).
    static const WordCharacters &standard();

    bool isWordChar(char32_t c) const;
    // A BMP code unit that is a word character by itself (surrogates answer false).
    bool isWordUnit(char16_t u) const { return (m_bits[u >> 6] >> (u & 63)) & 1u; }
    // Whether the character that starts at index i (or ends just before index i) is a word
    // character; false outside the text.
    bool wordAt(const char16_t *text, qsizetype n, qsizetype i) const;
    bool wordBefore(const char16_t *text, qsizetype n, qsizetype i) const;

private:
    WordCharacters();
    std::array<std::uint64_t, 1024> m_bits{};
};

// Simple (one-to-one) upper case of a BMP code unit: u_toupper where the result is one BMP unit,
// otherwise the unit itself. Surrogates map to themselves.
char16_t UpperUnit(char16_t u);
// The table behind UpperUnit (65,536 units), for loops that upper-case many units.
const char16_t *UpperUnitTable();
// The units whose UpperUnit is upper, ascending: *units points at them; returns how many.
int UnitsUpperCasingTo(char16_t upper, const char16_t **units);
// Simple upper case of a code point (u_toupper), kept only when it has the same UTF-16 length.
char32_t UpperCodePoint(char32_t c);
// The text with every character upper-cased by itself: same length, same positions.
QString UpperKeepingPositions(QStringView text);
// The upper case of every byte of an 8-bit code page (a Windows number): the byte of the
// character's simple upper case where the code page has it, else the byte itself.
std::array<unsigned char, 256> UpperBytesOfCodePage(int codePage);
// Whether u is a decimal digit (Unicode Nd, BMP).
bool IsDigitUnit(char16_t u);

} // namespace lxsearch
