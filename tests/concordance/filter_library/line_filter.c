/* A user filter for the tests: drops every concordance line whose text holds "drop". */

#include <stdint.h>

/* Reads the text as 16-bit or 8-bit units, as isUtf16 says, up to its zero terminator. */
static int holdsDrop(const void *text, uint16_t isUtf16)
{
    static const char word[] = "drop";
    const uint16_t *wide = (const uint16_t *)text;
    const unsigned char *narrow = (const unsigned char *)text;
    for (int i = 0;; ++i) {
        const unsigned c = isUtf16 ? wide[i] : narrow[i];
        if (c == 0)
            return 0;
        int k = 0;
        /* The terminator matches no letter of word, so the comparison stops there and never reads
           beyond it: a text ending in "dr" stops at k = 2. */
        while (k < 4 && (isUtf16 ? wide[i + k] : narrow[i + k]) == (unsigned char)word[k])
            ++k;
        if (k == 4)
            return 1;
    }
}

int32_t HandleConcordanceLine(const void *text, uint16_t midpoint, uint16_t hitChars,
                              int32_t bytePosition, uint32_t lcid, uint16_t isUtf16,
                              const uint16_t *fileName)
{
    (void)midpoint;
    (void)hitChars;
    (void)bytePosition;
    (void)lcid;
    (void)fileName;
    /* 0 drops the line, 1 keeps it. */
    return holdsDrop(text, isUtf16) ? 0 : 1;
}
