/*
 * Classifies text into C1 flag words, mostly by table lookup. CharTypeOfCodePoint derives the
 * flags from ICU, CharTypesOfLocale stores them for the 65536 UTF-16 code units, and
 * CharTypesOfCodePage builds a 256-entry table for a code page from that one. GetStringTypes and
 * GetStringTypesA fill a caller's array from these tables; the zero-width functions overwrite
 * entries of such an array, so they must run after it is filled.
 */
#include "platform/text/char_types.h"

#include "platform/text/codepages.h"

#include <map>
#include <memory>
#include <mutex>
#include <unicode/uchar.h>

namespace lx::text {

std::uint16_t CharTypeOfCodePoint(char32_t codePoint)
{
    const auto c = static_cast<UChar32>(codePoint);
    const auto gc = static_cast<UCharCategory>(u_charType(c));
    if (gc == U_UNASSIGNED)
        return 0;
    // The flags add up: "A" gives 0x381 (upper, hexadecimal, alphabetic, defined) and a tab 0x268
    // (space, control, blank, defined).
    std::uint16_t k = C1_DEFINED;
    if (u_isUUppercase(c))
        k |= C1_UPPER;
    if (u_isULowercase(c))
        k |= C1_LOWER;
    if (gc == U_DECIMAL_DIGIT_NUMBER)
        k |= C1_DIGIT;
    if (u_isUWhiteSpace(c))
        k |= C1_SPACE;
    if (u_ispunct(c) || (U_GET_GC_MASK(c) & U_GC_S_MASK) != 0)
        k |= C1_PUNCT;
    if (u_iscntrl(c))
        k |= C1_CNTRL;
    if (u_isblank(c))
        k |= C1_BLANK;
    if (u_hasBinaryProperty(c, UCHAR_HEX_DIGIT))
        k |= C1_XDIGIT;
    if (u_isUAlphabetic(c) || gc == U_NON_SPACING_MARK || gc == U_COMBINING_SPACING_MARK)
        k |= C1_ALPHA;
    return k;
}

const CharTypeTable &CharTypesOfLocale(std::uint32_t /*lcid*/)
{
    // The static initializer runs once even when several threads arrive together. The loop counter
    // is a char32_t because a 16-bit one could never reach 65536.
    static const std::unique_ptr<CharTypeTable> table = [] {
        auto t = std::make_unique<CharTypeTable>();
        for (char32_t c = 0; c < 65536; ++c)
            (*t)[c] = CharTypeOfCodePoint(c);
        return t;
    }();
    return *table;
}

void GetStringTypes(std::uint32_t lcid, QStringView text, std::uint16_t *kinds)
{
    const CharTypeTable &table = CharTypesOfLocale(lcid);
    const char16_t *s = reinterpret_cast<const char16_t *>(text.constData());
    const qsizetype n = text.size();
    // One tight pass through the table; the rare surrogate pairs are fixed after it.
    bool surrogates = false;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s[i];
        kinds[i] = table[c];
        surrogates |= (c & 0xF800) == 0xD800;
    }
    if (!surrogates)
        return;
    for (qsizetype i = 0; i + 1 < n; ++i) {
        const char16_t c = s[i];
        // High surrogate followed by a low one: both units take the pair's flags.
        if ((c & 0xFC00) == 0xD800 && (s[i + 1] & 0xFC00) == 0xDC00) {
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, a symbol, so both units
            // get 0x210.
            const char32_t cp = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            kinds[i] = kinds[i + 1] = CharTypeOfCodePoint(cp);
            ++i;
        }
    }
}

const CharTypeTable8 &CharTypesOfCodePage(int codePage)
{
    // Replaced before the lookup, so that unknown numbers share the entry of 1252.
    if (!IsKnownCodePage(codePage))
        codePage = 1252;
    static std::mutex mutex;
    static std::map<int, std::unique_ptr<CharTypeTable8>> tables;
    // Held while a table is built. DecodeCodePage may take the lock of its own page cache
    // meanwhile, so nothing there may call back into this function. The returned reference
    // outlives the lock because a finished table is neither changed nor removed.
    const std::lock_guard lock(mutex);
    std::unique_ptr<CharTypeTable8> &t = tables[codePage];
    if (!t) {
        t = std::make_unique<CharTypeTable8>();
        const CharTypeTable &wide = CharTypesOfLocale(0);
        for (int b = 0; b < 256; ++b) {
            const char byte = static_cast<char>(b);
            qsizetype undecodable = 0;
            // A byte that has no meaning alone also ends up with 0; in UTF-8 that is every byte
            // from 0x80 up.
            const QString s = DecodeCodePage(QByteArrayView(&byte, 1), codePage, &undecodable);
            (*t)[b] = (s.size() == 1 && undecodable == 0) ? wide[s[0].unicode()] : 0;
        }
    }
    return *t;
}

void GetStringTypesA(int codePage, const char *text, qsizetype n, std::uint16_t *kinds)
{
    const CharTypeTable8 &table = CharTypesOfCodePage(codePage);
    // Where char is signed, a byte from 0x80 up would be a negative index without the cast.
    for (qsizetype i = 0; i < n; ++i)
        kinds[i] = table[static_cast<unsigned char>(text[i])];
}

QString CategoryText(char32_t codePoint)
{
    const char *name = u_getPropertyValueName(
        UCHAR_GENERAL_CATEGORY, u_charType(static_cast<UChar32>(codePoint)), U_LONG_PROPERTY_NAME);
    QString out = QString::fromLatin1(name ? name : "Unassigned");
    out.remove(QLatin1Char('_'));
    return out;
}

bool IsUnicodeLetter(char32_t codePoint)
{
    return (CharTypeOfCodePoint(codePoint) & C1_ALPHA) != 0;
}

bool IsUnicodeDigit(char32_t codePoint)
{
    return u_charType(static_cast<UChar32>(codePoint)) == U_DECIMAL_DIGIT_NUMBER;
}

bool IsUnicodePunctuation(char32_t codePoint)
{
    // Narrower than C1_PUNCT, which also covers symbols: "+" has that flag but gives false here.
    return u_ispunct(static_cast<UChar32>(codePoint)) != 0;
}

void SetZeroWidthJoinersToDefined(const char16_t *text, qsizetype n, std::uint16_t *kinds)
{
    // U+200D is a format character, for which the table holds 0x220; assigning instead of or-ing
    // removes the control flag.
    for (qsizetype i = 0; i < n; ++i)
        if (text[i] == u'\u200D')
            kinds[i] = C1_DEFINED;
}

void SetZeroWidthNonJoinersToDefinedAlpha(const char16_t *text, qsizetype n, std::uint16_t *kinds)
{
    for (qsizetype i = 0; i < n; ++i)
        if (text[i] == u'\u200C')
            kinds[i] = C1_DEFINED | C1_ALPHA;
}

} // namespace lx::text
