/* A word-list user filter for the tests: drops DROP, keeps SAME as it is, renames COLOUR to
   COLOR and ALPHA to OMEGA, and answers HUGE with a text of 100,000 units. */

#include <stdint.h>
#include <string.h>

static uint16_t wideResult[100001];
static char narrowResult[100001];

static int equals(const void *word, uint8_t isUtf16, const char *what)
{
    const uint16_t *wide = (const uint16_t *)word;
    const unsigned char *narrow = (const unsigned char *)word;
    size_t i = 0;
    for (; what[i]; ++i)
        if ((isUtf16 ? wide[i] : narrow[i]) != (unsigned char)what[i])
            return 0;
    return (isUtf16 ? wide[i] : narrow[i]) == 0;
}

static const void *answer(const char *text, uint8_t isUtf16)
{
    size_t n = strlen(text);
    if (!isUtf16) {
        memcpy(narrowResult, text, n + 1);
        return narrowResult;
    }
    for (size_t i = 0; i <= n; ++i)
        wideResult[i] = (unsigned char)text[i];
    return wideResult;
}

const void *VocablerChangeWord(const void *word, uint32_t lcid, uint8_t isUtf16)
{
    (void)lcid;
    if (equals(word, isUtf16, "DROP"))
        return 0;
    if (equals(word, isUtf16, "COLOUR"))
        return answer("COLOR", isUtf16);
    if (equals(word, isUtf16, "ALPHA"))
        return answer("OMEGA", isUtf16);
    if (equals(word, isUtf16, "HUGE")) {
        for (int i = 0; i < 100000; ++i) {
            wideResult[i] = 'H';
            narrowResult[i] = 'H';
        }
        wideResult[100000] = 0;
        narrowResult[100000] = 0;
        return isUtf16 ? (const void *)wideResult : (const void *)narrowResult;
    }
    return word;
}
