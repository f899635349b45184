/* The plain peer of glyphcensus's Characters mode: a bare C code-point counter. It reads a
 * UTF-8 file in blocks, decodes it byte by byte and counts every code point in a table, then
 * prints what it counted in the words of `glyphcensus_bench --job chars` and the time it took.
 * It trusts its input (no check of the UTF-8) and has no word positions.
 *
 *   glyphcensus_peer_chars FILE
 */
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <time.h>
#include <unistd.h>

static uint64_t counts[0x110000];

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
    const int fd = open(argv[1], O_RDONLY);
    if (fd < 0) {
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
                ++counts[b];
                need = 0;
            } else if (b < 0xC0) {
                if (need > 0) {
                    cp = (cp << 6) | (b & 0x3F);
                    if (--need == 0 && cp < 0x110000)
                        ++counts[cp];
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
    uint64_t total = 0;
    long distinct = 0;
    for (uint32_t c = 0; c < 0x110000; ++c) {
        if (counts[c]) {
            total += counts[c];
            ++distinct;
        }
    }
    printf("%llu characters, %ld distinct\n", (unsigned long long)total, distinct);
    printf("work %.6f s\n", seconds() - t0);
    return n < 0;
}
