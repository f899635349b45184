/*
 * Edits a display line together with its array of 16-bit kinds, and measures words and the gaps
 * between them by walking those kinds. A line is copied with its kinds, tag text away from the hit
 * is overwritten, and the line is then squeezed so that text and kinds keep the same index. The
 * two backward scans move the caller's index and alternate: a word scan stops on the gap before
 * the word, and a gap scan stops on the previous word's last character. Each scan leaves the tag
 * number it met in LastTagNumber, which the next scan resets, so it has to be read in between.
 */
#include "model/conc_assembly.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint16_t kStructureMark = 0x8000;
constexpr std::uint16_t kTagChar = 0x800;
constexpr std::uint16_t kTagNumberMask = 0x7FF;
constexpr std::uint16_t kKeptTagChar = 0x400;
constexpr std::uint16_t kPunct = 0x10;
constexpr std::uint16_t kGapFlags = 0x68; // space, control, blank

inline bool isStructureMark(std::uint16_t k)
{
    // Kinds from 0x8800 up also carry the tag bit, so this test must come before isTagChar or such
    // a mark would be taken for a tag character.
    return (k & kStructureMark) != 0;
}

inline bool isTagChar(std::uint16_t k)
{
    return (k & kTagChar) != 0;
}

inline bool isWordChar(std::uint16_t k)
{
    // Tag numbers share bits with these flags: 0x804 is a character of tag 4, yet 0x804 & 0x104 is
    // not zero. Callers therefore rule out marks and tags first.
    return (k & 0x104) != 0 || k == 0x200;
}

// The character at index i of a line of either width.
inline char16_t charAt(const void *text, std::int32_t i, bool wide)
{
    // Going through unsigned char keeps bytes above 127 positive: 0xE9 becomes 233 and not a
    // sign-extended 0xFFE9.
    return wide ? static_cast<const char16_t *>(text)[i]
                : static_cast<char16_t>(static_cast<const unsigned char *>(text)[i]);
}

inline void putChar(void *text, std::int32_t i, char16_t c, bool wide)
{
    if (wide)
        static_cast<char16_t *>(text)[i] = c;
    else
        static_cast<unsigned char *>(text)[i] = static_cast<unsigned char>(c);
}

} // namespace

std::int32_t TConcAssembly::CopyKindsAndText(const std::uint16_t *sourceKinds,
                                             std::uint16_t *targetKinds, const void *sourceText,
                                             void *targetText, std::int32_t count, bool wide)
{
    if (count <= 0)
        return count;
    // Both copies use memmove, so the source and target windows may overlap.
    std::memmove(targetKinds, sourceKinds, std::size_t(count) * sizeof(std::uint16_t));
    std::memmove(targetText, sourceText, std::size_t(count) * (wide ? 2 : 1));
    return count;
}

void TConcAssembly::HideUntaggedTagText(std::int32_t hitStart, void *lineStart,
                                        std::uint16_t *lineKinds, std::uint16_t k, char16_t f,
                                        std::int32_t hitLength, std::int32_t count, bool wide)
{
    // The tag characters just before the hit stay with it; the walk ends at the line's start.
    std::int32_t start = hitStart;
    // With k at indexes 3 and 4 and the hit at 5, start becomes 3. These characters now have kind
    // 0x400, so the loop below no longer sees them as k.
    while (start > 0 && lineKinds[start - 1] == k) {
        lineKinds[start - 1] = kKeptTagChar;
        --start;
    }
    const std::int32_t hitEnd = hitStart + hitLength;
    std::int32_t j = 0;
    while (j < count) {
        if (lineKinds[j] != k) {
            ++j;
            continue;
        }
        // The upper bound is inclusive: for a hit at 5 with length 4, a closing tag that starts at
        // 9 is still kept. The run is kept to its end, even where it passes hitEnd.
        if (j >= start && j <= hitEnd) {
            while (j < count && lineKinds[j] == k)
                lineKinds[j++] = kKeptTagChar;
        } else {
            // A run outside the hit: its text is hidden; it stops at the extended start.
            do {
                // Only the text changes here; the hidden characters keep kind k.
                putChar(lineStart, j, f, wide);
                ++j;
            } while (j < count && lineKinds[j] == k && j != start);
        }
    }
}

std::int32_t TConcAssembly::CompactLineText(std::int32_t hitStart, std::int32_t hitEnd,
                                            void *source, void *target, std::int32_t *outCount,
                                            const std::uint16_t *sourceKinds,
                                            const std::uint16_t *kindsEnd,
                                            std::uint16_t *targetKinds, std::int32_t count,
                                            bool wide)
{
    std::int32_t result = -1;
    std::int32_t r = 0; // read index
    std::int32_t w = 0; // write index
    bool lastWasSpace = false;
    const std::uint16_t *kp = sourceKinds;
    while (kp < kindsEnd && r < count) {
        const std::uint16_t kind = *kp;
        // The hit range is compared with the read index, while the result is a write index,
        // because characters dropped earlier have moved the line left.
        if (r >= hitStart && r < hitEnd) {
            if (kind & kGapFlags)
                ++*outCount;
            if (result < 0)
                result = w;
        }
        const char16_t c = charAt(source, r, wide);
        if (c == 0)
            break;
        ++r;
        ++kp;
        char16_t out;
        // Skipped without touching lastWasSpace, so spaces on both sides of a dropped character
        // still merge into one.
        if (c == 1)
            continue;
        // Characters 25 and 24 have to be tested before the range up to 32, which would turn them
        // into spaces.
        if (c == 25) {
            out = u'<';
        } else if (c == 24) {
            out = u'>';
        } else if (c <= 32) {
            // After a space, a blank of kind 0x800F is dropped, but one of kind 0x8801 is written,
            // so that its tag number stays in the line.
            if (lastWasSpace && kind <= 0x8800)
                continue;
            out = u' ';
        } else {
            out = c;
        }
        // The write index is below the advanced read index here, so working in place never
        // overwrites a character that is still to be read.
        putChar(target, w, out, wide);
        targetKinds[w] = kind;
        ++w;
        lastWasSpace = out == u' ';
    }
    if (wide) {
        putChar(target, w, u' ', true);
        putChar(target, w + 1, u' ', true);
        putChar(target, w + 2, 0, true);
    } else {
        for (std::int32_t i = w; i < r; ++i)
            putChar(target, i, u' ', false);
        putChar(target, r, 0, false);
    }
    return result;
}

std::int32_t TConcAssembly::ScanWordBack(const std::uint16_t *kinds, std::int32_t *i,
                                         std::int32_t *t)
{
    LastTagNumber = 0;
    std::int32_t length = 0;
    *t = 0;
    for (;;) {
        const std::uint16_t k = kinds[*i];
        if (isStructureMark(k))
            break;
        if (isTagChar(k)) {
            const std::uint16_t m = k & kTagNumberMask;
            // A first number of 0 does not count as a tag met, so an unnumbered tag followed by
            // tag 3 is accepted; tag 3 followed by tag 5 ends the word.
            if (LastTagNumber != 0 && LastTagNumber != m) {
                TwoTagsMet = 1;
                break;
            }
            LastTagNumber = m;
            TwoTagsMet = 0;
            ++*t;
        } else if (isWordChar(k)) {
            ++length;
        } else {
            break;
        }
        // The index -1 tells the caller that the text's start was reached; it must not be passed
        // on to ScanGapBack, which reads kinds[*i] at once.
        if (*i == 0) {
            *i = -1;
            break;
        }
        --*i;
    }
    return length;
}

std::int32_t TConcAssembly::ScanGapBack(const std::uint16_t *kinds, std::int32_t *i,
                                        std::int32_t *done)
{
    LastTagNumber = 0;
    std::int32_t level = 0;
    for (;;) {
        const std::uint16_t k = kinds[*i];
        // The flag is only ever set here, never cleared, so the caller has to zero it before the
        // scan.
        if (k == 0) {
            *done = 1;
            break;
        }
        if (isStructureMark(k)) {
            level = std::max(level, MarkLevel(k));
        } else if (isTagChar(k)) {
            LastTagNumber = k & kTagNumberMask;
        } else {
            // Punctuation raises the level to 1 at most and never lowers what a structure mark
            // gave.
            if ((k & kPunct) && level < 1)
                level = 1;
            if (isWordChar(k))
                break;
        }
        if (*i == 0) {
            *done = 1;
            break;
        }
        --*i;
    }
    return level;
}

std::int32_t TConcAssembly::MarkLevel(std::uint16_t kind)
{
    // The mask removes the mark and tag bits: 0x8013 leaves 19, which gives level 4.
    switch (kind & kTagNumberMask) {
    case 15:
        return 2;
    case 17:
        return 3;
    case 19:
        return 4;
    case 21:
        return 5;
    default:
        return 0;
    }
}
