// The Unicode names library: CardinalToUnicodeName fills a buffer of 101 UTF-16 units with the
// zero-ended name of a code point, in ICU's extended form, so that a code point without a
// name of its own gets a bracketed label ("<control-0007>", "<unassigned-0378>") and
// algorithmic names are spelt out ("CJK UNIFIED IDEOGRAPH-4E00", "HANGUL SYLLABLE GA").

#include <cstdint>
#include <unicode/uchar.h>

extern "C" __attribute__((visibility("default"))) void CardinalToUnicodeName(std::uint32_t code,
                                                                             char16_t name[101])
{
    name[0] = 0;
    if (code > 0x10FFFF)
        return;
    char ascii[101];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n =
        u_charName(UChar32(code), U_EXTENDED_CHAR_NAME, ascii, int32_t(sizeof ascii), &status);
    if (U_FAILURE(status) || n < 0 || n > 100)
        return;
    // Names are plain ASCII.
    for (int32_t i = 0; i < n; ++i)
        name[i] = char16_t(static_cast<unsigned char>(ascii[i]));
    name[n] = 0;
}
