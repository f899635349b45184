/*
 * Answers word, digit and upper-case questions from tables built once over the 65536 BMP units, so
 * that a test inside a loop is an array read. Code points above the BMP are put to ICU at each
 * call. The digit and case functions share one UnitTables object, which also holds the reverse map
 * from an upper-case unit to the units that give it; the word bits live in WordCharacters.
 * Upper-casing keeps the number of UTF-16 units, so an index into the result is also valid in the
 * source.
 */
#include "runtime/search/char_classes.h"

#include "platform/text/codepages.h"

#include <QString>

#include <memory>
#include <unicode/uchar.h>
#include <unicode/utf16.h>
#include <vector>

namespace lxsearch {
namespace {
bool wordProperty(UChar32 c)
{
    if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC))
        return true;
    switch (u_charType(c)) {
    case U_DECIMAL_DIGIT_NUMBER:
    case U_NON_SPACING_MARK:
    case U_COMBINING_SPACING_MARK:
    case U_ENCLOSING_MARK:
        return true;
    default:
        return false;
    }
}

struct UnitTables
{
    std::array<char16_t, 65536> upper{};
    std::array<std::uint64_t, 1024> digits{};
    UnitTables()
    {
        for (UChar32 c = 0; c < 65536; ++c) {
            char16_t u = static_cast<char16_t>(c);
            if (!U_IS_SURROGATE(c)) {
                const UChar32 up = u_toupper(c);
                if (up < 0x10000 && !U_IS_SURROGATE(up))
                    u = static_cast<char16_t>(up);
                // One bit a unit: c >> 6 picks the 64-bit word and c & 63 the bit, so U+0030 is
                // bit 48 of word 0.
                if (u_charType(c) == U_DECIMAL_DIGIT_NUMBER)
                    digits[c >> 6] |= std::uint64_t{1} << (c & 63);
            }
            upper[c] = u;
        }
        // The units by their upper case, each run ascending.
        for (std::size_t c = 0; c < 65536; ++c)
            ++upperedStart[std::size_t(upper[c]) + 1];
        // The counts were stored one slot up, so after this running sum the units of x lie from
        // upperedStart[x] up to, but not including, upperedStart[x + 1].
        for (std::size_t c = 1; c < upperedStart.size(); ++c)
            upperedStart[c] += upperedStart[c - 1];
        // Filling moves the start of each run along, so it works on a copy; UnitsUpperCasingTo
        // needs the real starts later.
        std::vector<std::uint32_t> fill(upperedStart.begin(), upperedStart.end() - 1);
        for (std::size_t c = 0; c < 65536; ++c)
            uppered[fill[upper[c]]++] = static_cast<char16_t>(c);
    }
    std::array<std::uint32_t, 65537> upperedStart{};
    std::array<char16_t, 65536> uppered{};
};

const UnitTables &tables()
{
    // Built at the first call; the language initialises a local static once, even when several
    // threads arrive together.
    static const UnitTables t;
    return t;
}
} // namespace

WordCharacters::WordCharacters()
{
    for (UChar32 c = 0; c < 65536; ++c)
        if (!U_IS_SURROGATE(c) && wordProperty(c))
            m_bits[c >> 6] |= std::uint64_t{1} << (c & 63);
}

const WordCharacters &WordCharacters::standard()
{
    static const WordCharacters w;
    return w;
}

bool WordCharacters::isWordChar(char32_t c) const
{
    if (c < 0x10000)
        return isWordUnit(static_cast<char16_t>(c));
    return c <= 0x10FFFF && wordProperty(static_cast<UChar32>(c));
}

bool WordCharacters::wordAt(const char16_t *text, qsizetype n, qsizetype i) const
{
    if (i < 0 || i >= n)
        return false;
    const char16_t u = text[i];
    if (!U16_IS_SURROGATE(u))
        return isWordUnit(u);
    if (U16_IS_LEAD(u) && i + 1 < n && U16_IS_TRAIL(text[i + 1]))
        return isWordChar(U16_GET_SUPPLEMENTARY(u, text[i + 1]));
    return false;
}

bool WordCharacters::wordBefore(const char16_t *text, qsizetype n, qsizetype i) const
{
    if (i <= 0 || i > n)
        return false;
    const char16_t u = text[i - 1];
    if (!U16_IS_SURROGATE(u))
        return isWordUnit(u);
    // A trail unit ends a character only when a lead unit stands before it, and i >= 2 keeps that
    // read inside the text. A lone surrogate is no word character.
    if (U16_IS_TRAIL(u) && i >= 2 && U16_IS_LEAD(text[i - 2]))
        return isWordChar(U16_GET_SUPPLEMENTARY(text[i - 2], u));
    return false;
}

char16_t UpperUnit(char16_t u)
{
    return tables().upper[u];
}

const char16_t *UpperUnitTable()
{
    return tables().upper.data();
}

int UnitsUpperCasingTo(char16_t upper, const char16_t **units)
{
    const UnitTables &t = tables();
    *units = t.uppered.data() + t.upperedStart[upper];
    return static_cast<int>(t.upperedStart[std::size_t(upper) + 1] - t.upperedStart[upper]);
}

char32_t UpperCodePoint(char32_t c)
{
    if (c < 0x10000)
        return UpperUnit(static_cast<char16_t>(c));
    if (c > 0x10FFFF)
        return c;
    const UChar32 up = u_toupper(static_cast<UChar32>(c));
    return up >= 0x10000 ? static_cast<char32_t>(up) : c;
}

QString UpperKeepingPositions(QStringView text)
{
    QString out(text.size(), Qt::Uninitialized);
    const char16_t *s = text.utf16();
    auto *d = reinterpret_cast<char16_t *>(out.data());
    const auto &up = tables().upper;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = s[i];
        if (U16_IS_LEAD(u) && i + 1 < n && U16_IS_TRAIL(s[i + 1])) {
            const char32_t c = UpperCodePoint(U16_GET_SUPPLEMENTARY(u, s[i + 1]));
            d[i] = U16_LEAD(c);
            d[i + 1] = U16_TRAIL(c);
            ++i;
            continue;
        }
        d[i] = up[u];
    }
    return out;
}

std::array<unsigned char, 256> UpperBytesOfCodePage(int codePage)
{
    std::array<unsigned char, 256> out{};
    QByteArray bytes(256, Qt::Uninitialized);
    for (int b = 0; b < 256; ++b) {
        out[b] = static_cast<unsigned char>(b);
        bytes[b] = static_cast<char>(b);
    }
    const QString chars = lx::text::DecodeCodePage(bytes, codePage);
    // The loop below takes character b as the meaning of byte b. A code page that decodes the 256
    // bytes to another number of characters, as a double-byte one can, gets the table that maps
    // each byte to itself.
    if (chars.size() != 256)
        return out;
    for (int b = 0; b < 256; ++b) {
        const char16_t u = UpperUnit(chars[b].unicode());
        if (u == chars[b].unicode())
            continue;
        bool lossy = false;
        const QByteArray up = lx::text::EncodeCodePage(QStringView(&u, 1), codePage, &lossy);
        if (!lossy && up.size() == 1)
            out[b] = static_cast<unsigned char>(up[0]);
    }
    return out;
}

bool IsDigitUnit(char16_t u)
{
    return (tables().digits[u >> 6] >> (u & 63)) & 1u;
}

} // namespace lxsearch
