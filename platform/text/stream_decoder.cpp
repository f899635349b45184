#include "platform/text/stream_decoder.h"

#include "platform/text/codepages.h"

#include <cstring>
#include <unicode/ucnv.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace lx::text {

namespace {

#if defined(__x86_64__) || defined(__i386__)
#define LX_HAVE_AVX2_PATH 1

// The UTF-8 check of Keiser and Lemire ("Validating UTF-8 in less than one instruction per
// byte"): each byte is judged with the three before it through three 16-entry tables.
// Checks n bytes (a multiple of 32) that begin at a character boundary. Sequences left open
// at the end are not judged here. Returns false on an ill-formed sequence; *highBits gets the
// bytes' high bits or-ed together.
__attribute__((target("avx2"))) bool avx2Utf8(const std::uint8_t *s, qsizetype n, bool *highBits)
{
    // clang-format off
    constexpr char TOO_SHORT = 1 << 0, TOO_LONG = 1 << 1, OVERLONG_3 = 1 << 2,
                   TOO_LARGE = 1 << 3, SURROGATE = 1 << 4, OVERLONG_2 = 1 << 5,
                   TOO_LARGE_1000 = 1 << 6, OVERLONG_4 = 1 << 6, TWO_CONTS = char(1 << 7);
    constexpr char CARRY = TOO_SHORT | TOO_LONG | TWO_CONTS;
    const __m256i byte1High = _mm256_setr_epi8(
        TOO_LONG, TOO_LONG, TOO_LONG, TOO_LONG, TOO_LONG, TOO_LONG, TOO_LONG, TOO_LONG,
        TWO_CONTS, TWO_CONTS, TWO_CONTS, TWO_CONTS, TOO_SHORT | OVERLONG_2, TOO_SHORT,
        TOO_SHORT | OVERLONG_3 | SURROGATE, TOO_SHORT | TOO_LARGE | TOO_LARGE_1000 | OVERLONG_4,
        TOO_LONG, TOO_LONG, TOO_LONG, TOO_LONG, TOO_LONG, TOO_LONG, TOO_LONG, TOO_LONG,
        TWO_CONTS, TWO_CONTS, TWO_CONTS, TWO_CONTS, TOO_SHORT | OVERLONG_2, TOO_SHORT,
        TOO_SHORT | OVERLONG_3 | SURROGATE, TOO_SHORT | TOO_LARGE | TOO_LARGE_1000 | OVERLONG_4);
    constexpr char L = CARRY | TOO_LARGE | TOO_LARGE_1000;
    const __m256i byte1Low = _mm256_setr_epi8(
        CARRY | OVERLONG_3 | OVERLONG_2 | OVERLONG_4, CARRY | OVERLONG_2, CARRY, CARRY,
        CARRY | TOO_LARGE, L, L, L, L, L, L, L, L, L | SURROGATE, L, L,
        CARRY | OVERLONG_3 | OVERLONG_2 | OVERLONG_4, CARRY | OVERLONG_2, CARRY, CARRY,
        CARRY | TOO_LARGE, L, L, L, L, L, L, L, L, L | SURROGATE, L, L);
    constexpr char C8 = TOO_LONG | OVERLONG_2 | TWO_CONTS | OVERLONG_3 | TOO_LARGE_1000 | OVERLONG_4;
    constexpr char C9 = TOO_LONG | OVERLONG_2 | TWO_CONTS | OVERLONG_3 | TOO_LARGE;
    constexpr char CA = TOO_LONG | OVERLONG_2 | TWO_CONTS | SURROGATE | TOO_LARGE;
    const __m256i byte2High = _mm256_setr_epi8(
        TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT,
        C8, C9, CA, CA, TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT,
        TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT,
        C8, C9, CA, CA, TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT);
    // A lead byte in the last three places whose sequence does not fit.
    const __m256i maxValue = _mm256_setr_epi8(
        -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
        -1, -1, -1, -1, -1, -1, -1, char(0xF0 - 1), char(0xE0 - 1), char(0xC0 - 1));
    // clang-format on
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    __m256i prev = _mm256_setzero_si256();
    __m256i error = _mm256_setzero_si256();
    __m256i prevIncomplete = _mm256_setzero_si256();
    __m256i any = _mm256_setzero_si256();
    for (qsizetype i = 0; i < n; i += 32) {
        const __m256i in = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(s + i));
        any = _mm256_or_si256(any, in);
        if (_mm256_movemask_epi8(in) == 0) {
            // ASCII: fine unless the block before left a sequence open.
            error = _mm256_or_si256(error, prevIncomplete);
            prevIncomplete = _mm256_setzero_si256();
            prev = in;
            continue;
        }
        const __m256i shifted = _mm256_permute2x128_si256(prev, in, 0x21);
        const __m256i prev1 = _mm256_alignr_epi8(in, shifted, 15);
        const __m256i prev2 = _mm256_alignr_epi8(in, shifted, 14);
        const __m256i prev3 = _mm256_alignr_epi8(in, shifted, 13);
        const __m256i b1h =
            _mm256_shuffle_epi8(byte1High, _mm256_and_si256(_mm256_srli_epi16(prev1, 4), nibble));
        const __m256i b1l = _mm256_shuffle_epi8(byte1Low, _mm256_and_si256(prev1, nibble));
        const __m256i b2h =
            _mm256_shuffle_epi8(byte2High, _mm256_and_si256(_mm256_srli_epi16(in, 4), nibble));
        const __m256i special = _mm256_and_si256(_mm256_and_si256(b1h, b1l), b2h);
        const __m256i must23 =
            _mm256_or_si256(_mm256_subs_epu8(prev2, _mm256_set1_epi8(char(0xE0 - 0x80))),
                            _mm256_subs_epu8(prev3, _mm256_set1_epi8(char(0xF0 - 0x80))));
        const __m256i must23x80 = _mm256_and_si256(must23, _mm256_set1_epi8(char(0x80)));
        error = _mm256_or_si256(error, _mm256_xor_si256(must23x80, special));
        prevIncomplete = _mm256_subs_epu8(in, maxValue);
        prev = in;
    }
    *highBits = _mm256_movemask_epi8(any) != 0;
    return _mm256_testz_si256(error, error) != 0;
}

bool haveAvx2()
{
    static const bool have = __builtin_cpu_supports("avx2");
    return have;
}
#endif

#if defined(LX_HAVE_AVX2_PATH)
bool haveSsse3()
{
    static const bool have = __builtin_cpu_supports("ssse3");
    return have;
}

// Shuffles that keep the 16-bit lanes whose bit is clear in an 8-bit mask, in order, at the
// front (the rest zero), and how many they keep.
struct CompactTable
{
    alignas(16) std::uint8_t shuffle[256][16];
    std::uint8_t kept[256];
    CompactTable()
    {
        for (int mask = 0; mask < 256; ++mask) {
            int out = 0;
            for (int lane = 0; lane < 8; ++lane) {
                if (mask & (1 << lane))
                    continue;
                shuffle[mask][2 * out] = std::uint8_t(2 * lane);
                shuffle[mask][2 * out + 1] = std::uint8_t(2 * lane + 1);
                ++out;
            }
            for (int b = 2 * out; b < 16; ++b)
                shuffle[mask][b] = 0x80;
            kept[mask] = std::uint8_t(out);
        }
    }
};
const CompactTable kCompact;

// Decodes whole 16-byte blocks of ASCII and two-byte sequences (the text of most Latin,
// Greek and Cyrillic scripts) without a branch per character, from a character boundary.
// Stops at the first block holding anything else (longer sequences, ill-formed bytes), which
// the caller decodes byte by byte. Advances i and d; writes up to 16 units past d.
__attribute__((target("ssse3"))) void ssse3TwoByteBlocks(const std::uint8_t *s, qsizetype &i,
                                                         qsizetype n, char16_t *&d)
{
    const __m128i c0 = _mm_set1_epi8(char(0xC0));
    const __m128i c80 = _mm_set1_epi8(char(0x80));
    const __m128i lowFive = _mm_set1_epi16(0x1F);
    const __m128i lowSix = _mm_set1_epi16(0x3F);
    const __m128i lowByte = _mm_set1_epi16(0xFF);
    while (i + 16 <= n) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i));
        const unsigned high = unsigned(_mm_movemask_epi8(v));
        // Continuation bytes 10xxxxxx; leads of two bytes C2 to DF; anything from C0 up that
        // is not such a lead (C0, C1, longer sequences, F5 to FF).
        const unsigned cont =
            unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(v, c0), c80)));
        const __m128i sv = _mm_sub_epi8(v, _mm_set1_epi8(char(0xC2 - 0x80)));
        // 0xC2..0xDF map to 0x80..0x9D: the only bytes below -98 (signed) after the shift.
        const unsigned lead =
            unsigned(_mm_movemask_epi8(_mm_cmplt_epi8(sv, _mm_set1_epi8(char(0x9E)))));
        const unsigned leads = lead & high & ~cont;
        const unsigned others = high & ~cont & ~leads;
        unsigned lastLead = leads & 0x8000; // its second byte is in the next block
        if (others != 0 || cont != ((leads << 1) & 0xFFFF))
            return;
        const unsigned removed = cont | lastLead;
        // Lanes of (byte k, byte k + 1).
        const __m128i next = _mm_srli_si128(v, 1);
        const __m128i pairsLo = _mm_unpacklo_epi8(v, next);
        const __m128i pairsHi = _mm_unpackhi_epi8(v, next);
        const __m128i leadBytes =
            _mm_cmpeq_epi8(_mm_and_si128(v, _mm_set1_epi8(char(0xE0))), c0); // 110xxxxx
        const __m128i leadLo = _mm_unpacklo_epi8(leadBytes, leadBytes);
        const __m128i leadHi = _mm_unpackhi_epi8(leadBytes, leadBytes);
        auto units = [&](__m128i pairs, __m128i isLead) {
            const __m128i two = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(pairs, lowFive), 6),
                                             _mm_and_si128(_mm_srli_epi16(pairs, 8), lowSix));
            const __m128i one = _mm_and_si128(pairs, lowByte);
            return _mm_or_si128(_mm_and_si128(isLead, two), _mm_andnot_si128(isLead, one));
        };
        const __m128i lo = units(pairsLo, leadLo);
        const __m128i hi = units(pairsHi, leadHi);
        const unsigned maskLo = removed & 0xFF;
        const unsigned maskHi = (removed >> 8) & 0xFF;
        _mm_storeu_si128(reinterpret_cast<__m128i *>(d),
                         _mm_shuffle_epi8(lo, _mm_load_si128(reinterpret_cast<const __m128i *>(
                                                  kCompact.shuffle[maskLo]))));
        d += kCompact.kept[maskLo];
        _mm_storeu_si128(reinterpret_cast<__m128i *>(d),
                         _mm_shuffle_epi8(hi, _mm_load_si128(reinterpret_cast<const __m128i *>(
                                                  kCompact.shuffle[maskHi]))));
        d += kCompact.kept[maskHi];
        i += lastLead ? 15 : 16;
    }
}
#endif

} // namespace

qsizetype Utf8Checker::feedScalar(const std::uint8_t *s, qsizetype n, bool untilBoundary)
{
    qsizetype i = 0;
    while (i < n) {
        if (m_need == 0) {
            if (untilBoundary)
                return i;
                // ASCII runs, sixteen bytes at a time, up to the next byte above 0x7F.
#if defined(__SSE2__)
            while (i + 16 <= n) {
                const int mask =
                    _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i)));
                if (mask != 0) {
                    i += __builtin_ctz(unsigned(mask));
                    break;
                }
                i += 16;
            }
#else
            while (i + 8 <= n) {
                std::uint64_t w;
                std::memcpy(&w, s + i, 8);
                if (w & 0x8080808080808080ull)
                    break;
                i += 8;
            }
#endif
            if (i >= n)
                break;
            const std::uint8_t b = s[i++];
            if (b < 0x80)
                continue;
            m_ascii = false;
            if (b >= 0xC2 && b <= 0xDF && i < n) {
                // The common two-byte sequence, whole.
                if ((s[i] & 0xC0) != 0x80) {
                    m_valid = false;
                    return i;
                }
                ++i;
                continue;
            }
            m_lo = 0x80;
            m_hi = 0xBF;
            if (b >= 0xC2 && b <= 0xDF) {
                m_need = 1;
            } else if (b >= 0xE0 && b <= 0xEF) {
                m_need = 2;
                if (b == 0xE0)
                    m_lo = 0xA0; // no overlongs
                else if (b == 0xED)
                    m_hi = 0x9F; // no surrogates
            } else if (b >= 0xF0 && b <= 0xF4) {
                m_need = 3;
                if (b == 0xF0)
                    m_lo = 0x90;
                else if (b == 0xF4)
                    m_hi = 0x8F; // nothing above U+10FFFF
            } else {
                m_valid = false;
                return i;
            }
        } else {
            const std::uint8_t b = s[i++];
            if (b < m_lo || b > m_hi) {
                m_valid = false;
                return i;
            }
            m_lo = 0x80;
            m_hi = 0xBF;
            --m_need;
        }
    }
    return i;
}

void Utf8Checker::feed(QByteArrayView bytes)
{
    if (!m_valid)
        return;
    const auto *s = reinterpret_cast<const std::uint8_t *>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
#if defined(LX_HAVE_AVX2_PATH)
    if (n >= 256 && haveAvx2()) {
        // Finish an open sequence, check the whole blocks at once, then hand the bytes from
        // the last character the blocks leave open (if any) back to the byte-wise check.
        i = feedScalar(s, n, true);
        if (!m_valid)
            return;
        const qsizetype blocks = (n - i) / 32 * 32;
        if (blocks > 0) {
            bool high = false;
            const bool ok = avx2Utf8(s + i, blocks, &high);
            if (high)
                m_ascii = false;
            if (!ok) {
                m_valid = false;
                return;
            }
            qsizetype end = i + blocks;
            for (int k = 1; k <= 3; ++k) {
                const std::uint8_t b = s[end - k];
                if (b < 0x80)
                    break;
                if (b >= 0xC0) {
                    const int length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
                    if (length > k)
                        end -= k;
                    break;
                }
            }
            i = end;
        }
    }
#endif
    feedScalar(s + i, n - i, false);
}

struct StreamDecoder::Icu
{
    UConverter *converter = nullptr;
    ~Icu()
    {
        if (converter)
            ucnv_close(converter);
    }
};

StreamDecoder::StreamDecoder(Kind kind, int codePage) : m_kind(kind)
{
    if (kind == Kind::CodePage) {
        m_icu = std::make_unique<Icu>();
        UErrorCode err = U_ZERO_ERROR;
        m_icu->converter = ucnv_open(IcuConverterName(codePage), &err);
        if (U_FAILURE(err)) {
            err = U_ZERO_ERROR;
            m_icu->converter = ucnv_open("windows-1252", &err);
        }
    }
}

StreamDecoder::~StreamDecoder() = default;

void StreamDecoder::decode(QByteArrayView bytes, bool last, QString &out)
{
    const qsizetype old = out.size();
    switch (m_kind) {
    case Kind::Utf8: {
        out.resize(old + bytes.size() + 2);
        char16_t *d = reinterpret_cast<char16_t *>(out.data()) + old;
        const qsizetype made = decodeUtf8(bytes, last, d);
        // Only bytes below 0x80 give one unit each; any other well-formed byte belongs to a
        // sequence of two to four bytes that gives fewer units than it has bytes.
        if (made < bytes.size())
            m_beyondAscii = true;
        out.resize(old + made);
        break;
    }
    case Kind::Utf16LE:
    case Kind::Utf16BE: {
        const auto *s = reinterpret_cast<const std::uint8_t *>(bytes.data());
        qsizetype n = bytes.size();
        out.resize(old + (n + 1) / 2);
        char16_t *d = reinterpret_cast<char16_t *>(out.data()) + old;
        const bool le = m_kind == Kind::Utf16LE;
        qsizetype i = 0;
        if (m_oddByte >= 0 && n > 0) {
            const auto a = std::uint8_t(m_oddByte);
            *d++ = le ? char16_t(a | (s[0] << 8)) : char16_t((a << 8) | s[0]);
            m_oddByte = -1;
            i = 1;
        }
        if (le) {
            const qsizetype pairs = (n - i) / 2;
            if (pairs > 0) // an empty piece may have no bytes at all (a null pointer)
                std::memcpy(d, s + i, size_t(pairs) * 2); // little-endian host
            d += pairs;
            i += pairs * 2;
        } else {
            for (; i + 1 < n; i += 2)
                *d++ = char16_t((s[i] << 8) | s[i + 1]);
        }
        if (i < n)
            m_oddByte = s[i];
        if (last)
            m_oddByte = -1;
        out.resize(d - reinterpret_cast<const char16_t *>(out.constData()));
        break;
    }
    case Kind::CodePage: {
        const char *src = bytes.data();
        const char *srcEnd = src + bytes.size();
        for (;;) {
            const qsizetype at = out.size();
            out.resize(at + (srcEnd - src) + 16);
            auto *dst = reinterpret_cast<UChar *>(out.data()) + at;
            UChar *dstStart = reinterpret_cast<UChar *>(out.data());
            UErrorCode err = U_ZERO_ERROR;
            ucnv_toUnicode(m_icu->converter, &dst, dstStart + out.size(), &src, srcEnd, nullptr,
                           last, &err);
            out.resize(dst - dstStart);
            if (err != U_BUFFER_OVERFLOW_ERROR)
                break;
        }
        break;
    }
    }
}

qsizetype StreamDecoder::decodeUtf8(QByteArrayView bytes, bool last, char16_t *out)
{
    // Each byte gives at most one unit, except a 4-byte sequence (two units for four bytes)
    // and a U+FFFD for an open sequence that a byte ends (one unit for it and the byte).
    const auto *s = reinterpret_cast<const std::uint8_t *>(bytes.data());
    const qsizetype n = bytes.size();
    char16_t *d = out;
    qsizetype i = 0;
#if defined(LX_HAVE_AVX2_PATH)
    const bool blocks = haveSsse3();
    qsizetype bytewiseUntil = 0; // after a block the fast path could not take
#endif
    while (i < n) {
        if (m_need == 0) {
#if defined(LX_HAVE_AVX2_PATH)
            if (blocks && i >= bytewiseUntil && i + 16 <= n) {
                const qsizetype at = i;
                ssse3TwoByteBlocks(s, i, n, d);
                if (i == at)
                    bytewiseUntil = i + 16;
                if (i >= n)
                    break;
            }
#endif
#if defined(__SSE2__)
            // ASCII runs, sixteen bytes at a time, up to the next byte above 0x7F. The
            // store may write past that byte's place; those units are written again (the
            // output has room: it is never more than one unit ahead of the input).
            while (i + 16 <= n) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i));
                const __m128i zero = _mm_setzero_si128();
                _mm_storeu_si128(reinterpret_cast<__m128i *>(d), _mm_unpacklo_epi8(v, zero));
                _mm_storeu_si128(reinterpret_cast<__m128i *>(d + 8), _mm_unpackhi_epi8(v, zero));
                const int mask = _mm_movemask_epi8(v);
                if (mask != 0) {
                    const int ascii = __builtin_ctz(unsigned(mask));
                    d += ascii;
                    i += ascii;
                    break;
                }
                d += 16;
                i += 16;
            }
            if (i >= n)
                break;
#endif
            const std::uint8_t b = s[i++];
            if (b < 0x80) {
                *d++ = b;
                continue;
            }
            if (b >= 0xC2 && b <= 0xDF && i < n && (s[i] & 0xC0) == 0x80) {
                // The common two-byte sequence, whole.
                *d++ = char16_t(((b & 0x1F) << 6) | (s[i++] & 0x3F));
                continue;
            }
            m_lo = 0x80;
            m_hi = 0xBF;
            if (b >= 0xC2 && b <= 0xDF) {
                m_need = 1;
                m_cp = b & 0x1F;
            } else if (b >= 0xE0 && b <= 0xEF) {
                m_need = 2;
                m_cp = b & 0x0F;
                if (b == 0xE0)
                    m_lo = 0xA0;
                else if (b == 0xED)
                    m_hi = 0x9F;
            } else if (b >= 0xF0 && b <= 0xF4) {
                m_need = 3;
                m_cp = b & 0x07;
                if (b == 0xF0)
                    m_lo = 0x90;
                else if (b == 0xF4)
                    m_hi = 0x8F;
            } else {
                *d++ = 0xFFFD;
                m_illFormed = true;
            }
            continue;
        }
        const std::uint8_t b = s[i];
        if (b < m_lo || b > m_hi) {
            // The open sequence ends here; the byte starts afresh.
            *d++ = 0xFFFD;
            m_illFormed = true;
            m_need = 0;
            continue;
        }
        ++i;
        m_cp = (m_cp << 6) | (b & 0x3F);
        m_lo = 0x80;
        m_hi = 0xBF;
        if (--m_need == 0) {
            if (m_cp >= 0x10000) {
                *d++ = char16_t(0xD800 + ((m_cp - 0x10000) >> 10));
                *d++ = char16_t(0xDC00 + ((m_cp - 0x10000) & 0x3FF));
            } else {
                *d++ = char16_t(m_cp);
            }
        }
    }
    if (last && m_need > 0) {
        *d++ = 0xFFFD;
        m_illFormed = true;
        m_need = 0;
    }
    return d - out;
}

} // namespace lx::text
