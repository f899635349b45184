#pragma once

// Small routines over the array of 16-bit character kinds that goes with a loaded text buffer
// and with the line text cut from it: copying a window with its kinds, hiding tag text outside
// a hit, compacting a line, and finding word boundaries and the strength of the gap between
// words. They work on raw pointers and never allocate.
//
// Kinds: the C1 flags (upper 0x1, lower 0x2, digit 0x4, space 0x8, punctuation 0x10, control
// 0x20, blank 0x40, hex digit 0x80, alpha 0x100, defined 0x200), or a mark of the tag handling:
// 0x800 + n a character of tag n (n = kind & 0x7FF, 0 for a tag without number), 0x400 a tag
// character kept inside a hit, 0x8000 + code a structure mark (0x8800 + n one that carries tag
// number n). A structure mark is tested before a tag character. A word character has the alpha
// or digit flag (0x104) or is exactly 0x200; a kind of 0 ends the text.

#include <algorithm>
#include <cstdint>

// The unit's two variables live in this object: a scan sets them and the caller reads them
// right after that scan. One object serves one scanner (single-threaded).
class TConcAssembly
{
public:
    // The tag number met last by a scan; 0 = none.
    std::uint16_t LastTagNumber = 0;
    // 1 when a backward word scan met a second, different tag number.
    std::uint16_t TwoTagsMet = 0;

    // Copies count kinds, then count characters (2 bytes each when wide, else 1). Gives count.
    static std::int32_t CopyKindsAndText(const std::uint16_t *sourceKinds,
                                         std::uint16_t *targetKinds, const void *sourceText,
                                         void *targetText, std::int32_t count, bool wide);

    // Marks the tag characters (kind k) that touch the hit as kept (0x400) and overwrites the
    // text of every other run of k in the line with f. hitStart is an index into the line.
    // Kept: the run of k just before the hit (the walk left stops at the line's start) and
    // every run that starts inside the hit or right after it (index hitStart + hitLength).
    // count: kinds of the line searched.
    static void HideUntaggedTagText(std::int32_t hitStart, void *lineStart,
                                    std::uint16_t *lineKinds, std::uint16_t k, char16_t f,
                                    std::int32_t hitLength, std::int32_t count, bool wide);

    // Compacts a line in place (source and target are the same line, and so are the kinds):
    // drops character 1, writes 25 as "<" and 24 as ">", turns other characters up to 32 into
    // one space (a second one in a row is dropped unless its kind is above 0x8800), and stops
    // at a character 0, at count characters or at kindsEnd. outCount grows by the characters
    // of kind mask 0x68 read inside [hitStart, hitEnd). Gives the compacted index of the first
    // character read inside that range, -1 when none was. The line then ends: an 8-bit line is
    // filled with spaces up to the read position and a zero put there; a UTF-16 line gets two
    // spaces and a zero after its new end (the line needs room for three more characters).
    static std::int32_t CompactLineText(std::int32_t hitStart, std::int32_t hitEnd, void *source,
                                        void *target, std::int32_t *outCount,
                                        const std::uint16_t *sourceKinds,
                                        const std::uint16_t *kindsEnd, std::uint16_t *targetKinds,
                                        std::int32_t count, bool wide);

    // The scans: kinds is the start of the kind array, *i the index that the scan moves.
    //
    // Walks back over one word from *i, counting tag characters in *t. Gives the word's length
    // without its tag characters. Past index 0, *i becomes -1. Sets LastTagNumber; sets
    // TwoTagsMet at a second tag number (the scan stops on that character).
    std::int32_t ScanWordBack(const std::uint16_t *kinds, std::int32_t *i, std::int32_t *t);
    // Walks forward over one word (tag characters included, counted in *t). Gives the length
    // with its tag characters; *i is then just after the word.
    static std::int32_t ScanWordForward(const std::uint16_t *kinds, std::int32_t *i,
                                        std::int32_t *t);
    // Walks back over the gap before a word to the previous word's last character; *done := 1
    // when it reaches index 0 or a kind of 0 first. Gives the boundary level 0 to 5. Only
    // called with *i >= 0.
    std::int32_t ScanGapBack(const std::uint16_t *kinds, std::int32_t *i, std::int32_t *done);
    // Walks forward over the gap after a word to the next word's first character; *done := 1 at
    // a kind of 0. Gives the boundary level 0 to 5.
    std::int32_t ScanGapForward(const std::uint16_t *kinds, std::int32_t *i, std::int32_t *done);

    // The boundary level of a structure mark: code (kind & 0x7FF) 15 gives 2, 17 gives 3, 19
    // gives 4, 21 gives 5, anything else 0.
    static std::int32_t MarkLevel(std::uint16_t kind);
};

// The forward scans run for every word of every chunk a counting tool reads: inline, with
// their state in locals.

inline std::int32_t TConcAssembly::ScanWordForward(const std::uint16_t *kinds, std::int32_t *i,
                                                   std::int32_t *t)
{
    std::int32_t at = *i;
    std::int32_t tags = 0;
    const std::int32_t from = at;
    for (;;) {
        const std::uint16_t k = kinds[at];
        // A structure mark ends the word; so does anything but a tag or word character.
        if ((k & 0x8000) != 0 || !((k & 0x904) != 0 || k == 0x200))
            break;
        tags += (k & 0x800) != 0;
        ++at;
    }
    *i = at;
    *t = tags;
    return at - from;
}

inline std::int32_t TConcAssembly::ScanGapForward(const std::uint16_t *kinds, std::int32_t *i,
                                                  std::int32_t *done)
{
    std::uint16_t last = 0;
    std::int32_t level = 0;
    std::int32_t at = *i;
    for (;; ++at) {
        const std::uint16_t k = kinds[at];
        if (k == 0) {
            *done = 1;
            break;
        }
        if (k & 0x8000) {
            level = std::max(level, MarkLevel(k));
        } else if (k & 0x800) {
            last = k & 0x7FF;
        } else {
            if ((k & 0x10) && level < 1)
                level = 1;
            if ((k & 0x104) != 0 || k == 0x200)
                break;
        }
    }
    *i = at;
    LastTagNumber = last;
    return level;
}
