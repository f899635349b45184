/* The plain peer of glyphcensus's char 3-grams: a C program that counts the 3-grams inside
 * words in an open-addressing hash keyed as glyphcensus keys them (the gram's code points and
 * its place in the word: initial, medial, final). It reads a UTF-8 file in blocks and works
 * as a stream, one code point at a time; letters are what iswalpha says in C.UTF-8 (looked
 * up in a table for the BMP), and an apostrophe (straight or curly) or hyphen between two
 * letters is a letter, as under the bench's French settings. It prints what it counted in
 * the words of `glyphcensus_bench --job grams` and the time it took.
 *
 *   glyphcensus_peer_grams FILE
 */
#include <fcntl.h>
#include <locale.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>
#include <wctype.h>

enum { initial, medial, final };

/* The hash: a key is ((c0 * 0x110000 + c1) * 0x110000 + c2) * 3 + place, never 0 (code point
 * 0 is no letter). */
static uint64_t *keys;
static uint64_t *freqs;
static uint64_t mask;
static uint64_t used;
static uint64_t total;

static uint64_t slotOf(uint64_t key)
{
    return (key * 0x9E3779B97F4A7C15ull) >> 20;
}

static void grow(void)
{
    const uint64_t oldSize = mask + 1;
    uint64_t *oldKeys = keys;
    uint64_t *oldFreqs = freqs;
    mask = oldSize * 2 - 1;
    keys = calloc(mask + 1, sizeof *keys);
    freqs = calloc(mask + 1, sizeof *freqs);
    if (!keys || !freqs) {
        fputs("out of memory\n", stderr);
        exit(1);
    }
    for (uint64_t i = 0; i < oldSize; ++i) {
        if (!oldKeys[i])
            continue;
        uint64_t at = slotOf(oldKeys[i]) & mask;
        while (keys[at])
            at = (at + 1) & mask;
        keys[at] = oldKeys[i];
        freqs[at] = oldFreqs[i];
    }
    free(oldKeys);
    free(oldFreqs);
}

static void count(uint64_t key)
{
    uint64_t at = slotOf(key) & mask;
    while (keys[at] && keys[at] != key)
        at = (at + 1) & mask;
    ++total;
    if (keys[at]) {
        ++freqs[at];
        return;
    }
    keys[at] = key;
    freqs[at] = 1;
    if (++used * 2 > mask + 1)
        grow();
}

static unsigned char alpha[0x10000];

static int isLetter(uint32_t c)
{
    return c < 0x10000 ? alpha[c] : iswalpha((wint_t)c) != 0;
}

static int isMiddle(uint32_t c)
{
    return c == 0x27 || c == 0x2D || c == 0x2019;
}

/* The stream: the last two code points with their letter flags, the state of the current
 * word, and the gram that waits for the next unit to know whether it ends the word. */
static uint32_t before, last;
static int beforeAlpha, lastAlpha;
static uint64_t run;     /* word characters so far in the current word */
static uint32_t g1, g2;  /* the two word characters before the current one */
static uint64_t pending; /* a gram (key without place) waiting for its place; 0 none */

/* One unit of the text, known to be a word character or not. */
static void wordChar(uint32_t c, int word)
{
    if (pending) {
        count(pending * 3 + (word ? medial : final));
        pending = 0;
    }
    if (!word) {
        run = 0;
        return;
    }
    ++run;
    if (run >= 3) {
        const uint64_t gram = ((uint64_t)g1 * 0x110000 + g2) * 0x110000 + c;
        if (run == 3)
            count(gram * 3 + initial);
        else
            pending = gram;
    }
    g1 = g2;
    g2 = c;
}

/* The next code point: it settles whether the one before it is a word character. */
static void codePoint(uint32_t c, int known)
{
    const int a = known && isLetter(c);
    if (known || last) {
        const int word = lastAlpha || (isMiddle(last) && beforeAlpha && a);
        wordChar(last, word);
    }
    before = last;
    beforeAlpha = lastAlpha;
    last = c;
    lastAlpha = a;
}

static double seconds(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

int main(int argc, char **argv)
{
    static unsigned char buf[1 << 16];
    const double t0 = seconds();
    if (argc != 2) {
        fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    if (!setlocale(LC_CTYPE, "C.UTF-8")) {
        fputs("no C.UTF-8 locale\n", stderr);
        return 1;
    }
    for (uint32_t c = 0; c < 0x10000; ++c)
        alpha[c] = iswalpha((wint_t)c) != 0;
    mask = (1u << 16) - 1;
    keys = calloc(mask + 1, sizeof *keys);
    freqs = calloc(mask + 1, sizeof *freqs);
    const int fd = open(argv[1], O_RDONLY);
    if (!keys || !freqs || fd < 0) {
        perror(argv[1]);
        return 1;
    }
    uint32_t cp = 0;
    int need = 0;
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) {
        for (ssize_t i = 0; i < n; ++i) {
            const unsigned b = buf[i];
            if (b < 0x80) {
                codePoint(b, 1);
                need = 0;
            } else if (b < 0xC0) {
                if (need > 0) {
                    cp = (cp << 6) | (b & 0x3F);
                    if (--need == 0)
                        codePoint(cp, 1);
                }
            } else if (b < 0xE0) {
                cp = b & 0x1F;
                need = 1;
            } else if (b < 0xF0) {
                cp = b & 0x0F;
                need = 2;
            } else {
                cp = b & 0x07;
                need = 3;
            }
        }
    }
    close(fd);
    codePoint(0, 0); /* past the end: no letter */
    wordChar(0, 0);
    printf("%llu 3-grams, %llu distinct\n", (unsigned long long)total, (unsigned long long)used);
    printf("work %.6f s\n", seconds() - t0);
    return n < 0;
}
