#include "programs/glyphcensus/char_census.h"

#include "platform/resources/resources.h"
#include "platform/system/large_buffers.h"
#include "platform/text/char_types.h"
#include "platform/text/locales.h"
#include "platform/text/word_chars.h"

#include <cstring>
#include <new>
#include <unistd.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

using namespace lx::text;
using glyphcensus::ByteSource;
using glyphcensus::TextEncoding;

namespace {

constexpr std::uint16_t kMiddleMark = 0x8000;
constexpr std::uint16_t kSurrogateMark = 0x4000;
constexpr std::size_t kUnits = 65536;
constexpr std::size_t kSlots = 16; // counters per unit (see m_counts)

// Units counted between two looks at the yield routine and the stop flag.
constexpr qsizetype kYieldUnits = 16384;
constexpr unsigned kYieldStarts = 1024;

// Buffers of at least this many units are given whole huge pages (lx::ReserveHugePages).
constexpr qsizetype kHugeUnits = qsizetype(1) << 20;

bool isHigh(char16_t c)
{
    return (c & 0xFC00) == 0xD800;
}

bool isLow(char16_t c)
{
    return (c & 0xFC00) == 0xDC00;
}

char32_t pairOf(char16_t hi, char16_t lo)
{
    return 0x10000 + ((char32_t(hi) - 0xD800) << 10) + (char32_t(lo) - 0xDC00);
}

// Upper-cases text code point by code point (full case mapping, so ß becomes SS), keeping lone
// surrogates as they are (QString::toUpper would turn them into U+FFFD only sometimes).
QString upperCased(QStringView text)
{
    QString out;
    out.reserve(text.size());
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (isHigh(c) && i + 1 < n && isLow(text[i + 1].unicode())) {
            ++i;
            continue;
        }
        if (isHigh(c) || isLow(c)) {
            out += text.sliced(start, i - start).toString().toUpper();
            out += QChar(c);
            start = i + 1;
        }
    }
    out += text.sliced(start).toString().toUpper();
    return out;
}

#if defined(__x86_64__)
#define LX_CENSUS_BLOCKS 1

bool haveSsse3()
{
    static const bool have = __builtin_cpu_supports("ssse3");
    return have;
}

// Counts blocks of 16 units from i while every unit of a block is below 0x100, sixteen at a
// time: the units' kinds come from two 256-bit maps (a letter; a middle character, whose kind
// exactLetter gives), each unit's word position from the last non-letter before it (lastBreak,
// carried from block to block as in the unit-by-unit loop), and each counter's place is the
// unit times 16 plus its position. Returns where it stopped (at a block it cannot take, or at
// fewer than 16 units before to).
// 0xFF in the lanes whose bit is set in a 256-bit map (lo: its first half, hi: its second),
// given each lane's byte of the half and bit.
__attribute__((target("ssse3"), always_inline)) inline __m128i
inMap(__m128i lo, __m128i hi, __m128i upper, __m128i row16, __m128i bit)
{
    const __m128i v = _mm_or_si128(_mm_andnot_si128(upper, _mm_shuffle_epi8(lo, row16)),
                                   _mm_and_si128(upper, _mm_shuffle_epi8(hi, row16)));
    return _mm_cmpeq_epi8(_mm_and_si128(v, bit), bit);
}

template <typename ExactLetter>
__attribute__((target("ssse3"))) qsizetype
countLatinBlocks(const char16_t *w, qsizetype i, qsizetype to, const std::uint8_t *letterBits,
                 const std::uint8_t *markBits, std::int64_t *counts, std::int64_t delta,
                 qsizetype &lastBreakOut, ExactLetter exactLetter)
{
    const auto load = [](const void *p) {
        return _mm_loadu_si128(static_cast<const __m128i *>(p));
    };
    const __m128i letterLo = load(letterBits);
    const __m128i letterHi = load(letterBits + 16);
    const __m128i markLo = load(markBits);
    const __m128i markHi = load(markBits + 16);
    const __m128i bitOf = _mm_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
    const __m128i lane16 =
        _mm_setr_epi8(16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31);
    const __m128i zero = _mm_setzero_si128();
    const __m128i seven = _mm_set1_epi8(7);
    const __m128i fifteen = _mm_set1_epi8(15);
    const __m128i eleven = _mm_set1_epi8(11);
    alignas(16) std::uint16_t slot[16];
    // Kept in a register: the caller's variable would be stored and loaded again at every
    // block (the barrier before the counts below is one for all memory).
    qsizetype lastBreak = lastBreakOut;
    for (; i + 16 <= to; i += 16) {
        const __m128i a = load(w + i);
        const __m128i b = load(w + i + 8);
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_srli_epi16(_mm_or_si128(a, b), 8), zero)) !=
            0xFFFF)
            break;
        const __m128i bytes = _mm_packus_epi16(a, b);
        // The byte of the map (unit / 8, 0 to 31) and the bit in it (unit % 8).
        const __m128i row = _mm_and_si128(_mm_srli_epi16(bytes, 3), _mm_set1_epi8(0x1F));
        const __m128i upper = _mm_cmpgt_epi8(row, fifteen);
        const __m128i row16 = _mm_and_si128(row, fifteen);
        const __m128i bit = _mm_shuffle_epi8(bitOf, _mm_and_si128(bytes, seven));
        __m128i letter = inMap(letterLo, letterHi, upper, row16, bit);
        if (const unsigned marked = unsigned(
                _mm_movemask_epi8(inMap(markLo, markHi, upper, row16, bit)))) [[unlikely]] {
            unsigned mask = unsigned(_mm_movemask_epi8(letter));
            for (unsigned m = marked; m != 0; m &= m - 1) {
                const int j = __builtin_ctz(m);
                if (exactLetter(i + j))
                    mask |= 1u << j;
            }
            const __m128i spread =
                _mm_shuffle_epi8(_mm_cvtsi32_si128(int(mask)),
                                 _mm_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1));
            letter = _mm_cmpeq_epi8(_mm_and_si128(spread, bitOf), bitOf);
        }
        // Each lane's last non-letter at or before it, as its lane + 16 (the one before the
        // block as a lane from 4 to 15: a position is at most 11), by a running maximum. The
        // maximum within the block does not wait for the blocks before it; only the last
        // non-letter is carried from block to block, taken from the mask.
        __m128i at = _mm_andnot_si128(letter, lane16);
        at = _mm_max_epu8(at, _mm_slli_si128(at, 1));
        at = _mm_max_epu8(at, _mm_slli_si128(at, 2));
        at = _mm_max_epu8(at, _mm_slli_si128(at, 4));
        at = _mm_max_epu8(at, _mm_slli_si128(at, 8));
        at = _mm_max_epu8(at, _mm_set1_epi8(char(std::max<qsizetype>(lastBreak - i, -12) + 16)));
        const __m128i position = _mm_min_epu8(_mm_sub_epi8(lane16, at), eleven);
        const unsigned breaks = ~unsigned(_mm_movemask_epi8(letter)) & 0xFFFFu;
        if (breaks != 0)
            lastBreak = i + 31 - __builtin_clz(breaks);
        _mm_store_si128(reinterpret_cast<__m128i *>(slot),
                        _mm_or_si128(_mm_slli_epi16(a, 4), _mm_unpacklo_epi8(position, zero)));
        _mm_store_si128(reinterpret_cast<__m128i *>(slot + 8),
                        _mm_or_si128(_mm_slli_epi16(b, 4), _mm_unpackhi_epi8(position, zero)));
        // The places are read back from memory: loads keep the shuffle unit free for the next
        // block, where sixteen extractions would queue on it.
        asm volatile("" : : "r"(slot) : "memory");
        for (int j = 0; j < 16; ++j)
            counts[slot[j]] += delta;
    }
    lastBreakOut = lastBreak;
    return i;
}

#define LX_CENSUS_UTF8 1

bool haveAvx512Utf8()
{
    static const bool have =
        __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi") &&
        __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("bmi2") &&
        __builtin_cpu_supports("bmi") && __builtin_cpu_supports("lzcnt") &&
        __builtin_cpu_supports("popcnt");
    return have;
}

// The bytes of v whose bits under andMask are value.
__attribute__((target("avx512f,avx512bw"), always_inline)) inline __mmask64
bytesWhere(__m512i v, int andMask, int value)
{
    return _mm512_cmpeq_epi8_mask(_mm512_and_si512(v, _mm512_set1_epi8(char(andMask))),
                                  _mm512_set1_epi8(char(value)));
}

// Units from U+0100 on that a block counted straight from UTF-8 may hold: a text of other
// scripts (most of whose units are) goes to the window, which counts them faster.
constexpr int kMostWide = 4;

// What counting straight from UTF-8 carries from block to block.
struct Utf8Carry
{
    unsigned position = 0;  // word position of the last unit counted (0: not a letter), <= 11
    bool letter = false;    // that unit is a letter by the table (before the middle rules)
    char16_t unit = 0;      // that unit
    bool counted = false;   // a unit has been counted
    bool high = false;      // a byte from 0x80 on was counted
    std::int64_t units = 0; // units counted
};

// Counts UTF-8 from s straight into the table, 64 bytes at a time, while a block holds only
// ASCII, whole two-byte sequences below U+0100 (C2 or C3 and a continuation byte) and at most
// kMostWide other two- and three-byte sequences (a sequence that the block's end cuts waits
// for the next block). The units of a block are packed together, their kinds come from kinds
// (bit 0 a letter, bit 1 a middle character whose kind depends on its neighbours, resolved
// from the masks as HandleMiddleChars does; wideKinds for units from U+0100 on), each unit's
// word position from the last non-letter before it by a running maximum, and each counter's
// place is the unit times 16 plus its position. A block is taken only when at least one byte
// follows it before end (the next unit decides the kind of a middle character in the last
// place). Blocks start before limit. Returns the bytes counted (always whole characters).
__attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi,avx512vbmi2,bmi,bmi2,popcnt,lzcnt")))
qsizetype
countUtf8Blocks(const std::uint8_t *s, qsizetype limit, qsizetype end, const std::uint8_t *kinds,
                const std::uint16_t *wideKinds, bool atEnd, bool atStart, std::int64_t *counts,
                std::uint8_t *seen, std::int64_t delta, Utf8Carry &carry)
{
    struct Big
    {
        int lane;
        char16_t unit;
        bool letter;
    };
    Big big[kMostWide];
    alignas(64) static constexpr std::array<std::uint8_t, 64> kIota = [] {
        std::array<std::uint8_t, 64> a{};
        for (int j = 0; j < 64; ++j)
            a[std::size_t(j)] = std::uint8_t(j);
        return a;
    }();
    const __m512i iota = _mm512_load_si512(kIota.data());
    const __m512i iota16 = _mm512_add_epi8(iota, _mm512_set1_epi8(16));
    const __m512i k0 = _mm512_loadu_si512(kinds);
    const __m512i k1 = _mm512_loadu_si512(kinds + 64);
    const __m512i k2 = _mm512_loadu_si512(kinds + 128);
    const __m512i k3 = _mm512_loadu_si512(kinds + 192);
    const __m512i one = _mm512_set1_epi8(1);
    const __m512i two = _mm512_set1_epi8(2);
    const __m512i eleven = _mm512_set1_epi8(11);
    const __m512i fifteen = _mm512_set1_epi8(15);
    const __m512i space = _mm512_set1_epi8(' ');
    const __mmask64 spaceBreaks = kinds[' '] == 0 ? ~__mmask64(0) : 0;
    std::int64_t spaces = 0;
    const __m512i before1 = _mm512_sub_epi8(iota, one);
    const __m512i back2 = _mm512_sub_epi8(iota, _mm512_set1_epi8(2));
    const __m512i back4 = _mm512_sub_epi8(iota, _mm512_set1_epi8(4));
    const __m512i back8 = _mm512_sub_epi8(iota, _mm512_set1_epi8(8));
    // The places of a batch of blocks, counted together after it: the increments then run
    // in a loop of their own, and the blocks' own work overlaps from block to block.
    constexpr int kBatch = 64;
    alignas(64) std::uint16_t places[kBatch * 64 + 32];
    std::uint16_t *slot = places;
    __m512i lastUnits = _mm512_setzero_si512(); // the units of the last block counted
    int lastWide = -1;                          // its last unit, when from U+0100 on
    unsigned position = carry.position;
    bool letter = carry.letter;
    char16_t unit = carry.unit;
    bool counted = carry.counted;
    bool high = carry.high;
    std::int64_t units = 0;
    int lastCount = 0;
    qsizetype i = 0;
    const auto countBatch = [&] {
        // The places are read back from memory (see countLatinBlocks).
        asm volatile("" : : "r"(places) : "memory");
        const std::uint16_t *p = places;
        for (; p + 8 <= slot; p += 8) {
#pragma GCC unroll 8
            for (int j = 0; j < 8; ++j)
                counts[p[j]] += delta;
        }
        for (; p != slot; ++p)
            counts[*p] += delta;
        slot = places;
    };
    while (i < limit && i + 65 <= end) {
        if (slot > places + (kBatch - 1) * 64)
            countBatch();
        const __m512i v = _mm512_loadu_si512(s + i);
        const __mmask64 highBytes = _mm512_movepi8_mask(v);
        __m512i u = v;
        qsizetype bytes = 64;
        int n = 64;
        __mmask64 bigLanes = 0; // packed lanes of units from U+0100 on
        int bigCount = 0;
        if (highBytes != 0) {
            __mmask64 lead2 = bytesWhere(v, 0xE0, 0xC0); // two-byte leads
            __mmask64 lead3 = bytesWhere(v, 0xF0, 0xE0); // three-byte leads
            const __mmask64 cont = bytesWhere(v, 0xC0, 0x80);
            const __mmask64 latin = bytesWhere(v, 0xFE, 0xC2); // leads of U+0080 to U+00FF
            // Overlong leads (C0, C1), four-byte sequences and bytes above: the window's.
            if ((bytesWhere(v, 0xFE, 0xC0) | (highBytes & ~lead2 & ~lead3 & ~cont)) != 0)
                break;
            // A sequence the block's end cuts waits for the next block.
            int cut = 0;
            if ((lead2 | lead3) >> 63)
                cut = 1;
            else if ((lead3 >> 62) & 1)
                cut = 2;
            const __mmask64 valid = ~__mmask64(0) >> cut;
            bytes = 64 - cut;
            lead2 &= valid;
            lead3 &= valid;
            if ((cont & valid) != ((lead2 << 1) | (lead3 << 1) | (lead3 << 2)))
                break;
            const __mmask64 kept = valid & ~(lead2 | lead3 | (lead3 << 1));
            // A two-byte sequence below U+0100: the lead's low two bits, then six of its own.
            const __m512i prev = _mm512_mask_permutexvar_epi8(v, ~__mmask64(0), before1, v);
            const __m512i decoded =
                _mm512_or_si512(_mm512_slli_epi16(_mm512_and_si512(prev, _mm512_set1_epi8(3)), 6),
                                _mm512_and_si512(v, _mm512_set1_epi8(0x3F)));
            u = _mm512_maskz_compress_epi8(kept, _mm512_mask_mov_epi8(v, latin << 1, decoded));
            n = int(_mm_popcnt_u64(kept));
            high = true;
            // Units from U+0100 on (two bytes from C4, three bytes), decoded one by one: they
            // are rare, and their kinds come from the whole table. A middle character among
            // them, and the leads E0 and ED (whose second bytes have narrower ranges), are the
            // window's.
            if (const __mmask64 bigLast = ((lead2 & ~latin) << 1) | (lead3 << 2)) [[unlikely]] {
                if ((lead3 & (bytesWhere(v, 0xFF, 0xE0) | bytesWhere(v, 0xFF, 0xED))) != 0 ||
                    _mm_popcnt_u64(bigLast) > kMostWide)
                    break;
                bigLanes = _pext_u64(bigLast, kept);
                bool middle = false;
                for (__mmask64 m = bigLast, q = bigLanes; m != 0; m &= m - 1, q &= q - 1) {
                    const int b = int(_tzcnt_u64(m));
                    const std::uint8_t *at = s + i + b;
                    const char16_t c = b >= 2 && ((lead3 >> (b - 2)) & 1)
                                           ? char16_t(((at[-2] & 0x0F) << 12) |
                                                      ((at[-1] & 0x3F) << 6) | (at[0] & 0x3F))
                                           : char16_t(((at[-1] & 0x1F) << 6) | (at[0] & 0x3F));
                    const std::uint16_t k = wideKinds[c];
                    middle = middle || (k & (kMiddleMark | kSurrogateMark)) != 0;
                    big[bigCount].lane = int(_tzcnt_u64(q));
                    big[bigCount].unit = c;
                    big[bigCount].letter = (k & C1_ALPHA) != 0;
                    ++bigCount;
                }
                if (middle)
                    break;
            }
        }
        const __mmask64 lanes = _bzhi_u64(~std::uint64_t(0), unsigned(n));
        const __m512i kind =
            _mm512_mask_blend_epi8(_mm512_movepi8_mask(u), _mm512_permutex2var_epi8(k0, u, k1),
                                   _mm512_permutex2var_epi8(k2, u, k3));
        __mmask64 table = _mm512_test_epi8_mask(kind, one) & lanes & ~bigLanes;
        for (int b = 0; b < bigCount; ++b)
            table |= __mmask64(big[b].letter) << big[b].lane;
        __mmask64 letters = table;
        if (const __mmask64 middle = _mm512_test_epi8_mask(kind, two) & lanes & ~bigLanes)
            [[unlikely]] {
            bool nextLetter = false;
            if ((middle >> (n - 1)) & 1) {
                // The unit after the block: ASCII, or a two-byte sequence below U+0100.
                const std::uint8_t b = s[i + bytes];
                if (b < 0x80)
                    nextLetter = kinds[b] & 1;
                else if ((b & 0xFE) == 0xC2 && i + bytes + 1 < end &&
                         (s[i + bytes + 1] & 0xC0) == 0x80)
                    nextLetter = kinds[((b & 3) << 6) | (s[i + bytes + 1] & 0x3F)] & 1;
                else
                    break;
            }
            const __mmask64 prevLetter = (table << 1) | __mmask64(letter);
            const __mmask64 nextLetterMask = (table >> 1) | (__mmask64(nextLetter) << (n - 1));
            letters |= middle & ((prevLetter & nextLetterMask) | (atEnd ? prevLetter : 0) |
                                 (atStart ? nextLetterMask : 0));
        }
        // Each unit's last non-letter at or before it, as its lane + 16 (the one before the
        // block as a lane from 4 to 15), by a running maximum over the 15 lanes before it:
        // a letter with none among them is beyond the tenth whatever lies further back.
        const __mmask64 breaks = lanes & ~letters;
        __m512i at = _mm512_maskz_mov_epi8(breaks, iota16);
        at = _mm512_max_epu8(at, _mm512_maskz_permutexvar_epi8(~__mmask64(0) << 1, before1, at));
        at = _mm512_max_epu8(at, _mm512_maskz_permutexvar_epi8(~__mmask64(0) << 2, back2, at));
        at = _mm512_max_epu8(at, _mm512_maskz_permutexvar_epi8(~__mmask64(0) << 4, back4, at));
        at = _mm512_max_epu8(at, _mm512_maskz_permutexvar_epi8(~__mmask64(0) << 8, back8, at));
        at = _mm512_max_epu8(at, _mm512_set1_epi8(char(15 - position)));
        const __m512i pos = _mm512_min_epu8(_mm512_sub_epi8(iota16, at), eleven);
        lastUnits = u;
        // Spaces, the most frequent unit by far, are counted here (unless they may be
        // letters: a middle character).
        const __mmask64 spaceLanes = _mm512_cmpeq_epi8_mask(u, space) & lanes & spaceBreaks;
        spaces += std::int64_t(_mm_popcnt_u64(spaceLanes));
        const __mmask64 countedLanes = lanes & ~spaceLanes & ~bigLanes;
        // Each place (unit * 16 + position) as its low and high bytes, put together in an
        // order of their own (the order of the increments does not matter): the 16-bit lanes
        // of the first half hold the bytes 0-7, 16-23, 32-39 and 48-55, those of the second
        // the rest. Only the places to count are kept.
        const __m512i low = _mm512_or_si512(
            _mm512_and_si512(_mm512_slli_epi16(u, 4), _mm512_set1_epi8(char(0xF0))), pos);
        const __m512i highPart = _mm512_and_si512(_mm512_srli_epi16(u, 4), fifteen);
        const auto keepFirst = __mmask32(_pext_u64(countedLanes, 0x00FF00FF00FF00FFull));
        const auto keepSecond = __mmask32(_pext_u64(countedLanes, 0xFF00FF00FF00FF00ull));
        _mm512_storeu_si512(
            slot, _mm512_maskz_compress_epi16(keepFirst, _mm512_unpacklo_epi8(low, highPart)));
        slot += _mm_popcnt_u32(keepFirst);
        _mm512_storeu_si512(
            slot, _mm512_maskz_compress_epi16(keepSecond, _mm512_unpackhi_epi8(low, highPart)));
        slot += _mm_popcnt_u32(keepSecond);
        if (breaks != 0)
            position = std::min(unsigned(n - 1 - (63 - int(_lzcnt_u64(breaks)))), 11u);
        else
            position = std::min(position + unsigned(n), 11u);
        letter = (table >> (n - 1)) & 1;
        lastWide = -1;
        if (bigCount > 0) [[unlikely]] {
            alignas(64) std::uint8_t positionOf[64];
            _mm512_store_si512(positionOf, pos);
            for (int b = 0; b < bigCount; ++b) {
                counts[std::size_t(big[b].unit) * 16 + positionOf[big[b].lane]] += delta;
                seen[big[b].unit >> 8] = 1;
            }
            if ((bigLanes >> (n - 1)) & 1)
                lastWide = big[bigCount - 1].unit;
        }
        counted = true;
        lastCount = n;
        units += n;
        i += bytes;
    }
    countBatch();
    counts[std::size_t(' ') * 16] += spaces * delta;
    if (units > 0) {
        alignas(64) std::uint8_t unitOf[64];
        _mm512_store_si512(unitOf, lastUnits);
        unit = lastWide >= 0 ? char16_t(lastWide) : char16_t(unitOf[lastCount - 1]);
    }
    carry.position = position;
    carry.letter = letter;
    carry.unit = unit;
    carry.counted = counted;
    carry.high = high;
    carry.units += units;
    return i;
}
#endif

std::int64_t halfPhysicalMemory()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0)
        return std::int64_t(1) << 31;
    return std::int64_t(pages) * pageSize / 2;
}

} // namespace

CharCensus::CharCensus() : m_budget(halfPhysicalMemory())
{
    PrepareRun();
}

CharCensus::~CharCensus() = default;

void CharCensus::PrepareRun()
{
    if (!m_counts || m_countsTouched) {
        m_counts.reset(); // the old table goes before the new one comes
        m_counts.reset(
            static_cast<std::int64_t *>(std::calloc(kUnits * kSlots, sizeof(std::int64_t))));
        if (!m_counts)
            throw std::bad_alloc();
        m_countsTouched = false;
    }
    m_blockSeen.fill(0);
    m_lastText.clear();
    m_lastSource = {};
    unicode_texts = unicode_reversed_texts = UTF8_Texts = files_processed = 0;
    CharGramTree.Clear();
    CharGramList.Clear();
    CharDataList.Clear();
    m_stop = false;
    m_budgetExceeded = false;
    m_middle = MiddleCharsOf(li.middle_chars, li.hyphen_breaks);
    // Built when characters are first counted: a chargram run never reads it.
    m_fastKindsBuilt = false;
}

void CharCensus::buildFastKinds()
{
    const CharTypeTable &table = CharTypesOfLocale(li.lcid);
    m_fastKinds.assign(table.begin(), table.end());
    for (std::size_t c = 0xD800; c <= 0xDFFF; ++c)
        m_fastKinds[c] |= kSurrogateMark;
    for (const QChar m : m_middle)
        if ((table[m.unicode()] & C1_ALPHA) == 0)
            m_fastKinds[m.unicode()] |= kMiddleMark;
    m_letterBits.fill(0);
    m_markBits.fill(0);
    for (unsigned c = 0; c < 256; ++c) {
        const std::uint8_t bit = std::uint8_t(1u << (c & 7));
        m_byteKinds[c] = 0;
        if (m_fastKinds[c] & (kMiddleMark | kSurrogateMark)) {
            m_markBits[c >> 3] |= bit;
            m_byteKinds[c] = 2;
        } else if (m_fastKinds[c] & C1_ALPHA) {
            m_letterBits[c >> 3] |= bit;
            m_byteKinds[c] = 1;
        }
    }
}

std::int64_t CharCensus::CharacterCount(char16_t unit) const
{
    if (!m_blockSeen[unit >> 8])
        return 0;
    const std::int64_t *slots = m_counts.get() + std::size_t(unit) * kSlots;
    std::int64_t n = 0;
    for (int s = 0; s <= 11; ++s)
        n += slots[s];
    return n;
}

std::int64_t CharCensus::PositionCount(int position, char16_t unit) const
{
    if (position < 1 || position > 10 || !m_blockSeen[unit >> 8])
        return 0;
    return m_counts[std::size_t(unit) * kSlots + std::size_t(position)];
}

void CharCensus::yieldNow()
{
    m_yield();
}

bool CharCensus::isMiddle(char16_t c) const
{
    for (const QChar m : m_middle)
        if (m.unicode() == c)
            return true;
    return false;
}

bool CharCensus::AnalyseBuffer(QByteArrayView bytes)
{
    glyphcensus::BufferSource source(bytes);
    return analyseSource(source) != SourceResult::Stopped;
}

CharCensus::FileOutcome CharCensus::AnalyseFile(const QString &fileName)
{
    glyphcensus::FileSource source(fileName, &m_readBuffer, [this] {
        yieldNow();
        return !stopping();
    });
    if (!source.open())
        return FileOutcome::FailedToRead;
    // A file read in blocks is read into one buffer, reused from file to file.
    if (source.size() > m_blockBytes && m_blockBytes >= kHugeUnits / 2)
        lx::ReserveHugePages(m_readBuffer, qsizetype(m_blockBytes));
    if (source.size() == 0)
        return FileOutcome::Empty;
    m_sourceFile = fileName;
    const SourceResult result = analyseSource(source);
    m_sourceFile.clear();
    switch (result) {
    case SourceResult::Counted:
        ++files_processed;
        return FileOutcome::Analysed;
    case SourceResult::Stopped:
        return FileOutcome::Stopped;
    case SourceResult::ReadError:
        break;
    }
    return FileOutcome::FailedToRead;
}

CharCensus::SourceResult CharCensus::analyseSource(ByteSource &source)
{
    if (m_stop)
        return SourceResult::Stopped;
    if (source.size() < 3)
        return SourceResult::Counted;
    TextEncoding encoding;
    const int codePage = LCIDToCodePage(li.lcid, fallback_code_page);
    // Characters are counted as the text is read, so a large text without a mark can be taken
    // for UTF-8 on its first block and checked on the way (one read instead of two); should
    // it turn out not to be UTF-8, what was counted is taken back.
    const bool mayGuess = analysis == TMyAnalysis::characters && header_to_cut.isEmpty();
    if (!glyphcensus::DetectTextEncoding(
            source, m_blockBytes, codePage, true, encoding,
            [this] {
                yieldNow();
                return m_stop;
            },
            mayGuess))
        return m_stop ? SourceResult::Stopped : SourceResult::ReadError;

    qsizetype firm = 0;
    if (encoding.tentative) {
        const TextRun run = countText(source, encoding, -1, true, 1, -1);
        if (run.result != SourceResult::Counted || m_stop)
            return run.result; // a stop keeps what was counted, as it was read
        if (run.completed && run.wellFormed) {
            if (run.beyondAscii) {
                ++UTF8_Texts;
                return SourceResult::Counted;
            }
            if (asciiTransparent(codePage))
                return SourceResult::Counted; // plain ASCII reads the same in the code page
        }
        // Not UTF-8 after all: the count is taken back and the text counted again in the code
        // page. What was counted stays counted: a Stop from here on ends the new count only
        // once it has gone as far as the first one did.
        const qsizetype counted = run.completed ? -1 : run.pieces;
        m_ignoreStop = true;
        const TextRun back = countText(source, encoding, -1, false, -1, counted);
        firm = counted;
        m_ignoreStop = false;
        if (back.result == SourceResult::ReadError)
            return back.result;
        encoding.kind = lx::text::StreamDecoder::Kind::CodePage;
        encoding.utf8WithoutSignature = false;
        encoding.tentative = false;
    }

    switch (encoding.signature) {
    case TextEncoding::Signature::Utf8:
        ++UTF8_Texts;
        break;
    case TextEncoding::Signature::Utf16BE:
        ++unicode_reversed_texts;
        ++unicode_texts;
        break;
    case TextEncoding::Signature::Utf16LE:
        ++unicode_texts;
        break;
    case TextEncoding::Signature::None:
        if (encoding.utf8WithoutSignature)
            ++UTF8_Texts;
        break;
    }

    std::int64_t cutAt = -1;
    if (!header_to_cut.isEmpty() && !findHeader(source, encoding, cutAt))
        return m_stop ? SourceResult::Stopped : SourceResult::ReadError;
    return countText(source, encoding, cutAt, false, 1, -1, firm).result;
}

CharCensus::TextRun CharCensus::countText(ByteSource &source, const TextEncoding &encoding,
                                          std::int64_t cutAt, bool verify, int delta,
                                          qsizetype pieces, qsizetype firm)
{
    const bool ignoring = m_ignoreStop;
    TextRun run;
    beginText();
    m_delta = delta;
    if (!m_sourceFile.isEmpty()) {
        m_lastSource.file = m_sourceFile;
        m_lastSource.encoding = encoding;
        m_lastSource.cutAt = cutAt;
        m_lastSource.caseInsensitive = case_insensitive;
        m_lastSource.blockBytes = m_blockBytes;
        m_lastSource.pieceBytes = m_pieceBytes;
    } else {
        // Room for the copy at once: growing it later would copy it all in one go. It is
        // written once, front to back, so huge pages spare most of its page faults.
        const qsizetype keep = qsizetype(std::min<std::int64_t>(source.size(), m_lastTextLimit));
        if (keep >= kHugeUnits)
            lx::ReserveHugePages(m_lastText, keep);
        else
            m_lastText.reserve(keep);
    }
    // The window holds a piece and the units carried over; a large text gets it in huge pages
    // at once, as it would otherwise fault in page by page.
    if (source.size() >= 2 * m_pieceBytes && m_pieceBytes >= kHugeUnits / 4) {
        const qsizetype room = qsizetype(m_pieceBytes) + 2 * chargram_length + 64;
        lx::ReserveHugePages(m_window, room);
        // The kinds follow the window's size: their room too at once, not grown window by
        // window into new memory.
        if (analysis == TMyAnalysis::chargrams)
            lx::ReserveHugePages(fwchar_kinds, std::size_t(room) + 2);
    }
    // The text resumes at the marker's second character.
    m_skipUnits = cutAt >= 0 ? cutAt + 1 : 0;
    glyphcensus::TextReader reader(source, encoding, m_blockBytes, m_pieceBytes);
    // The UTF-8 decoder judges the bytes as it decodes them (no pass of their own).
    const lx::text::StreamDecoder &decoder = reader.decoder();
    QString piece;
    bool ended = false;
    const bool direct = countsUtf8Directly(encoding);
    for (;;) {
        m_ignoreStop = ignoring || firm < 0 || run.pieces < firm;
        if (stopping() || (pieces >= 0 && run.pieces == pieces))
            break;
        if (direct) {
            // A piece counts as one once it gave units, as TextReader::next hands them out.
            QByteArrayView bytes;
            bool last = false;
            if (!reader.nextBytes(bytes, last)) {
                ended = true;
                break;
            }
            if (countUtf8Piece(reader.decoder(), bytes, last) > 0)
                ++run.pieces;
        } else if (m_skipUnits == 0 && !case_insensitive) {
            // Decoded straight into the window.
            const qsizetype before = m_window.size();
            if (!reader.next(m_window)) {
                ended = true;
                break;
            }
            ++run.pieces;
            unitsAdded(before);
        } else {
            piece.resize(0);
            if (!reader.next(piece)) {
                ended = true;
                break;
            }
            ++run.pieces;
            takeDecoded(piece);
        }
        if (verify && decoder.utf8IllFormed())
            break;
    }
    run.completed = ended && !reader.failed() && !stopping();
    run.wellFormed = !decoder.utf8IllFormed();
    run.beyondAscii = decoder.utf8BeyondAscii() || m_directHigh;
    if (run.completed || (pieces < 0 && !verify)) {
        if (!m_caseCarry.isEmpty()) {
            const QString rest = m_caseCarry;
            m_caseCarry.clear();
            pushUnits(rest);
        }
        if (!stopping())
            CountLastText(true);
    }
    m_ignoreStop = ignoring;
    m_window.clear();
    m_done = 0;
    m_delta = 1;
    run.result = !reader.failed() || m_stop ? SourceResult::Counted : SourceResult::ReadError;
    return run;
}

bool CharCensus::countsUtf8Directly(const TextEncoding &encoding) const
{
#if defined(LX_CENSUS_UTF8)
    return encoding.kind == lx::text::StreamDecoder::Kind::Utf8 &&
           analysis == TMyAnalysis::characters && m_skipUnits == 0 && !case_insensitive &&
           m_vectorCounting && haveAvx512Utf8();
#else
    (void)encoding;
    return false;
#endif
}

qsizetype CharCensus::countUtf8Piece(lx::text::StreamDecoder &decoder, QByteArrayView bytes,
                                     bool last)
{
    ensureFastKinds();
    const auto *s = reinterpret_cast<const std::uint8_t *>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype units = 0;
    qsizetype i = 0;
    // The text in memory keeps a copy of its first units, which only the window makes.
    const auto copyDone = [this] {
        return !m_lastSource.file.isEmpty() || m_lastText.size() >= m_lastTextLimit;
    };
    if (n == 0) {
        // The end of the text: an open sequence becomes U+FFFD.
        const qsizetype before = m_window.size();
        decoder.decode(bytes, last, m_window);
        units = m_window.size() - before;
        if (units > 0)
            unitsAdded(before);
        return units;
    }
    while (i < n) {
        if (!m_direct) {
            // Through the window, to a character boundary at least m_windowBytes on (the
            // whole piece while the copy of the text is being made).
            qsizetype j = copyDone() ? std::min(n, i + m_windowBytes) : n;
            while (j < n && (s[j] & 0xC0) == 0x80)
                ++j;
            const qsizetype before = m_window.size();
            decoder.decode(bytes.sliced(i, j - i), last && j == n, m_window);
            units += m_window.size() - before;
            unitsAdded(before);
            i = j;
            if (stopping())
                break;
            // Back to counting directly once the window's units can all be counted: at a
            // character boundary, with a block and a byte after it still to come, and a last
            // unit whose kind does not wait for the next one.
            if (i + 65 > n || decoder.utf8SequenceOpen() || !copyDone())
                continue;
            const qsizetype w = m_window.size();
            if (w > 0) {
                const char16_t c = m_window.at(w - 1).unicode();
                if (m_fastKinds[c] & (kMiddleMark | kSurrogateMark))
                    continue;
                if (w > m_done) {
                    countCharacters(m_done, w);
                    if (stopping())
                        break;
                    m_done = w;
                }
                m_directUnit = c;
                m_directLetter = (m_fastKinds[c] & C1_ALPHA) != 0;
            }
            m_directCounted = w > 0;
            m_direct = true;
            continue;
        }
#if defined(LX_CENSUS_UTF8)
        Utf8Carry carry;
        carry.position = m_position;
        carry.letter = m_directLetter;
        carry.unit = m_directUnit;
        carry.counted = m_directCounted;
        const qsizetype limit = std::min<qsizetype>(n - i, kYieldUnits);
        m_countsTouched = true;
        m_blockSeen[0] = 1;
        const qsizetype taken = countUtf8Blocks(
            s + i, limit, n - i, m_byteKinds.data(), m_fastKinds.data(), li.allow_at_end,
            li.allow_at_start, m_counts.get(), m_blockSeen.data(), m_delta, carry);
        i += taken;
        m_position = carry.position;
        m_directLetter = carry.letter;
        m_directUnit = carry.unit;
        m_directCounted = carry.counted;
        m_directHigh = m_directHigh || carry.high;
        units += qsizetype(carry.units);
        if (!m_lastSource.file.isEmpty())
            m_lastSource.units =
                std::min(m_lastTextLimit, m_lastSource.units + qsizetype(carry.units));
        yieldNow();
        if (stopping())
            break;
        if (taken >= limit)
            continue;
        // A text whose blocks it cannot take one after the other goes through the window in
        // longer and longer stretches.
        m_windowBytes = taken == 0
                            ? std::min<qsizetype>(2 * m_windowBytes, kDefaultWindowBytes << 10)
                            : kDefaultWindowBytes;
#endif
        // A block it cannot take: back to the window, with the last unit counted as its
        // context.
        m_direct = false;
        m_window.clear();
        m_done = 0;
        if (m_directCounted) {
            m_window.append(QChar(m_directUnit));
            m_done = 1;
            m_atTextStart = false;
        }
    }
    return units;
}

bool CharCensus::asciiTransparent(int codePage)
{
    if (codePage != m_transparentPage) {
        QByteArray ascii(128, Qt::Uninitialized);
        for (int b = 0; b < 128; ++b)
            ascii[b] = char(b);
        lx::text::StreamDecoder decoder(lx::text::StreamDecoder::Kind::CodePage, codePage);
        QString text;
        decoder.decode(ascii, true, text);
        m_transparent = text == QString::fromLatin1(ascii);
        m_transparentPage = codePage;
    }
    return m_transparent;
}

bool CharCensus::findHeader(ByteSource &source, const TextEncoding &encoding, std::int64_t &cutAt)
{
    cutAt = -1;
    QString carry;
    std::int64_t base = 0; // the text position of carry's first unit
    const qsizetype keep = header_to_cut.size() - 1;
    const bool read = glyphcensus::DecodeText(
        source, encoding, m_blockBytes, m_pieceBytes, [&](QStringView units) {
            QString text = carry;
            text += units;
            const qsizetype at = text.indexOf(header_to_cut);
            if (at >= 0) {
                cutAt = base + at;
                return false;
            }
            const qsizetype kept = std::min(keep, text.size());
            base += text.size() - kept;
            carry = text.right(kept);
            yieldNow();
            return !m_stop;
        });
    return read && !m_stop;
}

void CharCensus::beginText()
{
    m_lastText.clear();
    m_lastSource = {};
    m_window.clear();
    m_done = 0;
    m_atTextStart = true;
    m_position = 0;
    m_skipUnits = 0;
    m_caseCarry.clear();
    m_direct = false;
    m_directHigh = false;
    m_directCounted = false;
    m_directLetter = false;
    m_windowBytes = kDefaultWindowBytes;
}

bool CharCensus::takeDecoded(QStringView units)
{
    if (m_skipUnits > 0) {
        const qsizetype drop = qsizetype(std::min<std::int64_t>(m_skipUnits, units.size()));
        units = units.sliced(drop);
        m_skipUnits -= drop;
    }
    if (units.isEmpty())
        return !m_stop;
    if (case_insensitive) {
        // Upper-casing works on whole code points: a high surrogate at the end of a piece
        // waits for its low half.
        QString piece = m_caseCarry;
        piece += units;
        m_caseCarry.clear();
        if (isHigh(piece.back().unicode())) {
            m_caseCarry = piece.back();
            piece.chop(1);
        }
        pushUnits(upperCased(piece));
    } else {
        pushUnits(units);
    }
    return !m_stop;
}

void CharCensus::pushUnits(QStringView units)
{
    const qsizetype before = m_window.size();
    m_window.append(units);
    unitsAdded(before);
}

void CharCensus::unitsAdded(qsizetype from)
{
    if (!m_lastSource.file.isEmpty()) {
        m_lastSource.units = std::min(m_lastTextLimit, m_lastSource.units + m_window.size() - from);
    } else if (m_lastText.size() < m_lastTextLimit) {
        const QStringView added = QStringView(m_window).sliced(from);
        m_lastText.append(added.first(std::min(added.size(), m_lastTextLimit - m_lastText.size())));
    }
    CountLastText(false);
}

const QString &CharCensus::last_text() const
{
    if (!m_lastSource.file.isEmpty()) {
        m_lastText = decodedAgain(m_lastSource);
        m_lastSource = {};
    }
    return m_lastText;
}

QString CharCensus::decodedAgain(const LastTextSource &from) const
{
    // The pieces the run decoded, in the same sizes, through the same cut and upper-casing.
    QString text;
    glyphcensus::FileSource source(from.file);
    if (from.units == 0 || !source.open())
        return text;
    text.reserve(from.units);
    std::int64_t skip = from.cutAt >= 0 ? from.cutAt + 1 : 0;
    QString carry;
    (void)glyphcensus::DecodeText(
        source, from.encoding, from.blockBytes, from.pieceBytes, [&](QStringView units) {
            const qsizetype drop = qsizetype(std::min<std::int64_t>(skip, units.size()));
            units = units.sliced(drop);
            skip -= drop;
            if (units.isEmpty())
                return true;
            if (from.caseInsensitive) {
                QString piece = carry;
                piece += units;
                carry.clear();
                if (isHigh(piece.back().unicode())) {
                    carry = piece.back();
                    piece.chop(1);
                }
                text += upperCased(piece);
            } else {
                text += units;
            }
            return text.size() < from.units;
        });
    text += carry;
    text.truncate(from.units);
    return text;
}

void CharCensus::ClassifyLastText()
{
    const qsizetype n = m_window.size();
    fwchar_kinds.resize(std::size_t(n) + 2);
    GetStringTypes(li.lcid, m_window, fwchar_kinds.data());
    fwchar_kinds[std::size_t(n)] = 0;
    fwchar_kinds[std::size_t(n) + 1] = 0;
    HandleMiddleCharsInNumbers(li.separators_in_numbers, m_window, fwchar_kinds.data());
    HandleMiddleChars(m_window, fwchar_kinds.data(), m_middle, li.allow_at_end, li.allow_at_start);
}

void CharCensus::CountLastText(bool textEnds)
{
    // Units held back: their kinds (and a chargram's end) depend on units still to come. A
    // unit's kind looks one unit further on, and a surrogate pair one more.
    const qsizetype n = m_window.size();
    const qsizetype hold =
        textEnds ? 0 : (analysis == TMyAnalysis::chargrams ? qsizetype(chargram_length) + 2 : 2);
    const qsizetype countEnd = n - hold;
    if (countEnd <= m_done)
        return;
    if (analysis == TMyAnalysis::chargrams) {
        ClassifyLastText();
        countChargrams(m_done, countEnd);
    } else {
        countCharacters(m_done, countEnd);
    }
    if (textEnds)
        return;
    // Keep three counted units as context: the last one's kind needs the one before it, and
    // that one's its surrogate partner.
    const qsizetype carryStart = std::max<qsizetype>(0, countEnd - 3);
    if (carryStart > 0) {
        // Moved to the front by hand: QString::remove would leave the room at the front, and
        // the next piece would then take a new buffer, with fresh pages to fault in.
        char16_t *w = reinterpret_cast<char16_t *>(m_window.data());
        const qsizetype rest = n - carryStart;
        std::memmove(w, w + carryStart, std::size_t(rest) * sizeof(char16_t));
        m_window.truncate(rest);
        m_atTextStart = false;
    }
    m_done = countEnd - carryStart;
}

std::uint16_t CharCensus::originalKind(qsizetype i) const
{
    const qsizetype n = m_window.size();
    if (i < 0 || i >= n)
        return 0;
    const char16_t *w = reinterpret_cast<const char16_t *>(m_window.constData());
    const char16_t c = w[i];
    if (isHigh(c) && i + 1 < n && isLow(w[i + 1]))
        return CharTypeOfCodePoint(pairOf(c, w[i + 1]));
    if (isLow(c) && i > 0 && isHigh(w[i - 1]))
        return CharTypeOfCodePoint(pairOf(w[i - 1], c));
    return CharTypesOfLocale(li.lcid)[c];
}

std::uint16_t CharCensus::exactKind(qsizetype i) const
{
    // The rules of HandleMiddleChars for one unit, on the kinds before any change.
    std::uint16_t k = originalKind(i);
    if ((k & C1_ALPHA) == 0 && isMiddle(m_window.at(i).unicode())) {
        const bool prev = (originalKind(i - 1) & C1_ALPHA) != 0;
        const bool next = (originalKind(i + 1) & C1_ALPHA) != 0;
        if ((prev && next) || (li.allow_at_end && prev) || (li.allow_at_start && next))
            k = std::uint16_t((k & ~(C1_PUNCT | C1_SPACE | C1_BLANK | C1_CNTRL)) | C1_ALPHA);
    }
    return k;
}

void CharCensus::countCharacters(qsizetype from, qsizetype to)
{
    ensureFastKinds();
    for (qsizetype chunk = from; chunk < to; chunk += kYieldUnits) {
        countChunk(chunk, std::min(to, chunk + kYieldUnits));
        yieldNow();
        if (stopping())
            break;
    }
}

void CharCensus::countChunk(qsizetype from, qsizetype to)
{
    // The hot loop: one table look-up and one increment per unit, at the counter of (unit,
    // word position). The word position is the distance from the last unit that was not a
    // letter (at most 11; 0 for a non-letter), so the only value carried from unit to unit is
    // that unit's index, through a conditional move: word ends are too frequent to predict.
    // Middle characters and surrogates are marked in the table and take the exact path, which
    // gives the same kinds as ClassifyLastText.
    const char16_t *w = reinterpret_cast<const char16_t *>(m_window.constData());
    const std::uint16_t *kinds = m_fastKinds.data();
    std::int64_t *counts = m_counts.get();
    std::uint8_t *seen = m_blockSeen.data();
    m_countsTouched = true;
    qsizetype lastBreak = from - 1 - qsizetype(m_position);
    const qsizetype eleven = 11;
    const std::int64_t delta = m_delta;
    auto count = [&](qsizetype i) __attribute__((always_inline))
    {
        const unsigned c = w[i];
        unsigned k = kinds[c];
        if (k & (kMiddleMark | kSurrogateMark)) [[unlikely]]
            k = exactKind(i);
        qsizetype position;
#if defined(__x86_64__)
        // lastBreak = letter ? lastBreak : i; position = min(i - lastBreak, 11).
        asm("test %[alpha], %[k]\n\tcmovz %[i], %[last]"
            : [last] "+r"(lastBreak)
            : [k] "r"(k), [i] "r"(i), [alpha] "i"(C1_ALPHA)
            : "cc");
        position = i - lastBreak;
        asm("cmp %[eleven], %[p]\n\tcmovg %[eleven], %[p]"
            : [p] "+r"(position)
            : [eleven] "r"(eleven)
            : "cc");
#else
        const qsizetype letterMask = -qsizetype((k >> 8) & 1u);
        lastBreak = (lastBreak & letterMask) | (i & ~letterMask);
        position = std::min(i - lastBreak, eleven);
#endif
        counts[std::size_t(c) * kSlots + std::size_t(position)] += delta;
    };
    // The blocks the units fall in, apart from the hot loop: eight units at a time, looked at
    // one by one only when one of them lies beyond the first block (a block marked without a
    // count costs a look at zeros, nothing more).
    auto markSeen = [&](qsizetype j, qsizetype end) {
        for (; j + 8 <= end; j += 8) {
            std::uint64_t a;
            std::uint64_t b;
            std::memcpy(&a, w + j, 8);
            std::memcpy(&b, w + j + 4, 8);
            if (((a | b) & 0xFF00FF00FF00FF00ull) != 0) [[unlikely]]
                for (qsizetype u = j; u < j + 8; ++u)
                    seen[w[u] >> 8] = 1;
        }
        for (; j < end; ++j)
            seen[w[j] >> 8] = 1;
    };
    seen[0] = 1;
    qsizetype i = from;
#if defined(LX_CENSUS_BLOCKS)
    // Text below U+0100 sixteen units at a time; a block with other units, unit by unit.
    if (m_vectorCounting && haveSsse3()) {
        const auto exactLetter = [this](qsizetype j) { return (exactKind(j) & C1_ALPHA) != 0; };
        while (i + 16 <= to) {
            qsizetype last = lastBreak; // a copy: the loop below keeps its own in a register
            i = countLatinBlocks(w, i, to, m_letterBits.data(), m_markBits.data(), counts, delta,
                                 last, exactLetter);
            lastBreak = last;
            if (i + 16 > to)
                break;
            markSeen(i, i + 16);
            for (const qsizetype end = i + 16; i < end; ++i)
                count(i);
        }
    }
#endif
    markSeen(i, to);
    for (; i + 4 <= to; i += 4) {
        count(i);
        count(i + 1);
        count(i + 2);
        count(i + 3);
    }
    for (; i < to; ++i)
        count(i);
    if (to > from)
        m_position = unsigned(std::min<qsizetype>(to - 1 - lastBreak, 11));
}

void CharCensus::countChargrams(qsizetype from, qsizetype to)
{
    // The common lengths get a loop of their own, with the key built at a known length.
    switch (chargram_length) {
    case 2:
        countChargramsOf<2>(from, to);
        break;
    case 3:
        countChargramsOf<3>(from, to);
        break;
    default:
        countChargramsOf<0>(from, to);
        break;
    }
}

template <int FixedLength> void CharCensus::countChargramsOf(qsizetype from, qsizetype to)
{
    static_assert(FixedLength <= TCharGramTree::kPackedUnits);
    const qsizetype n = m_window.size();
    const qsizetype L = FixedLength > 0 ? FixedLength : std::max(1, chargram_length);
    const char16_t *w = reinterpret_cast<const char16_t *>(m_window.constData());
    const std::uint16_t *k = fwchar_kinds.data();
    const bool spaces = allow_spaces_in_chargrams;
    const bool atTextStart = m_atTextStart;
    const std::int64_t budget = m_budget;
    const bool packed = L <= TCharGramTree::kPackedUnits;
    auto isWord = [&](qsizetype j) { return (k[j] & C1_ALPHA) != 0 || (spaces && w[j] == u' '); };
    auto keyUnit = [&](qsizetype j) { return w[j] == u' ' ? u'_' : w[j]; };
    qsizetype nextBreak = -1; // the first unit from i on that is not a word unit
    // A look at the yield routine and the stop flag before every kYieldStarts-th unit.
    for (qsizetype stretch = from; stretch < to;) {
        const qsizetype stretchEnd =
            std::min(to, stretch + qsizetype(stretch == from ? kYieldStarts - 1 : kYieldStarts));
        if (stretch != from) {
            yieldNow();
            if (m_stop)
                return;
        }
        for (qsizetype i = stretch; i < stretchEnd; ++i) {
            if (!isWord(i))
                continue;
            if (nextBreak < i) {
                nextBreak = i;
                while (nextBreak < n && isWord(nextBreak))
                    ++nextBreak;
            }
            if (nextBreak - i < L)
                continue;
            TInitialMedialFinal position;
            if ((i == 0 && atTextStart) || (i > 0 && !isWord(i - 1)) || w[i] == u' ')
                position = word_initial;
            else if (i + L >= n || (k[i + L] & C1_ALPHA) == 0 || w[i + L - 1] == u' ')
                position = word_final;
            else
                position = word_medial;
            bool added;
            if (FixedLength > 0 || packed) {
                char16_t units[TCharGramTree::kPackedUnits];
                for (qsizetype j = 0; j < L; ++j)
                    units[j] = keyUnit(i + j);
                added = CharGramTree.CountPacked(TCharGramTree::PackedKey(units, L, position));
            } else {
                m_key.resize(L);
                char16_t *key = reinterpret_cast<char16_t *>(m_key.data());
                for (qsizetype j = 0; j < L; ++j)
                    key[j] = keyUnit(i + j);
                added = CharGramTree.CountChargram(m_key, position);
            }
            if (added && CharGramTree.BytesUsed() > budget) {
                m_budgetExceeded = true;
                m_stop = true;
                return;
            }
        }
        stretch = stretchEnd;
    }
}

void CharCensus::FillCharacterRows()
{
    CharDataList.Clear();
    ThrottledYield yield;
    std::int64_t total = 0;
    std::int64_t all = 0;
    for (std::size_t c = 0; c < kUnits; ++c) {
        const std::int64_t freq = CharacterCount(char16_t(c));
        all += freq;
        if (c >= 32)
            total += freq;
        if (freq == 0 && c != 9 && c != 13)
            continue;
        yield();
        TCharDataRec rec;
        rec.code_number = std::int32_t(c);
        rec.freq = freq;
        switch (c) {
        case 9:
            rec.code_name = lx::Res(u"_LXTab");
            break;
        case 10:
            rec.code_name = lx::Res(u"_LXLineFeed");
            break;
        case 13:
            rec.code_name = lx::Res(u"_LXCarriageReturn");
            break;
        case 32:
            rec.code_name = lx::Res(u"_LXSpace");
            break;
        default:
            // A surrogate code unit alone is not a character: it is shown as U+FFFD so that
            // copied and saved rows stay well-formed text.
            rec.code_name =
                QChar(isHigh(char16_t(c)) || isLow(char16_t(c)) ? char16_t(0xFFFD) : char16_t(c));
            break;
        }
        if (c < 32 && c != 9 && c != 10 && c != 13)
            rec.replacement = QStringLiteral(" ");
        else
            rec.replacement = rec.code_name;
        const auto cp = char32_t(c);
        if (IsUnicodeLetter(cp)) {
            rec.charkind = c_letter;
            for (int pos = 1; pos <= 10; ++pos)
                rec.word_positions[std::size_t(pos - 1)] = m_counts[c * kSlots + std::size_t(pos)];
        } else if (IsUnicodeDigit(cp)) {
            rec.charkind = c_digit;
        } else if (IsUnicodePunctuation(cp)) {
            rec.charkind = c_punct;
        } else {
            rec.charkind = c_other;
            rec.wd_class = CategoryText(cp);
        }
        CharDataList.AddRow(rec);
    }
    CharDataList.total_characters = total;
    CharDataList.total_all_units = all;
}

qsizetype CharCensus::FillChargramRows()
{
    CharGramList.Clear();
    CharGramTree.CharGramList = &CharGramList;
    CharGramTree.Traverse();
    return CharGramList.Count();
}

QString CharCensus::EncodingSummaryText() const
{
    if (files_processed == 1) {
        QString s = lx::Res(u"_LXAnsi");
        if (unicode_texts > 0)
            s = lx::Res(u"_LXUnicode");
        if (unicode_reversed_texts > 0)
            s = lx::Res(u"_LXUnicodeBigEndian");
        if (UTF8_Texts > 0)
            s = lx::Res(u"_LXUTF8");
        return s;
    }
    QStringList parts;
    auto entry = [](QStringView id, std::int64_t n) {
        return lx::Res(id) + QStringLiteral(": ") + QString::number(n);
    };
    const std::int64_t ansi = files_processed - unicode_texts - UTF8_Texts;
    if (ansi > 0)
        parts << entry(u"_LXAnsi", ansi);
    if (unicode_texts > 0) {
        if (unicode_reversed_texts == 0) {
            parts << entry(u"_LXUnicode", unicode_texts);
        } else {
            parts << entry(u"_LXUnicode", unicode_texts - unicode_reversed_texts);
            parts << entry(u"_LXUnicodeBigEndian", unicode_reversed_texts);
        }
    }
    if (UTF8_Texts > 0)
        parts << entry(u"_LXUTF8", UTF8_Texts);
    return parts.join(QStringLiteral("; "));
}

QString CharCensus::ResultsLabelText(const QString &fileName) const
{
    if (files_processed == 1)
        return fileName;
    return lx::FormatRes(u"_LXBasedOnNmanyFiles", {files_processed});
}

QString CharCensus::CharactersTotalText() const
{
    return lx::FormatRes(u"_LXNManyX",
                         {double(CharDataList.total_characters), lx::Res(u"_LXCharacters")});
}

QString CharCensus::ChargramsTotalText() const
{
    return lx::FormatRes(u"_LXNManyX", {double(CharGramList.Count()), lx::Res(u"_LXChargrams")});
}
