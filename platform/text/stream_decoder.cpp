#include "platform/text/stream_decoder.h"

#include <unicode/ucnv.h>

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lx::text {

void Utf8Checker::feed(QByteArrayView bytes)
{
    if (!m_valid)
        return;
    const auto *s = reinterpret_cast<const std::uint8_t *>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        if (m_need == 0) {
            // ASCII runs, eight bytes at a time.
            while (i + 8 <= n) {
                std::uint64_t w;
                std::memcpy(&w, s + i, 8);
                if (w & 0x8080808080808080ull)
                    break;
                i += 8;
            }
            if (i >= n)
                break;
            const std::uint8_t b = s[i++];
            if (b < 0x80)
                continue;
            m_ascii = false;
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
                return;
            }
        } else {
            const std::uint8_t b = s[i++];
            if (b < m_lo || b > m_hi) {
                m_valid = false;
                return;
            }
            m_lo = 0x80;
            m_hi = 0xBF;
            --m_need;
        }
    }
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

namespace {
const char *icuNameOf(int codePage)
{
    switch (codePage) {
    case 874: return "windows-874-2000";
    case 932: return "windows-932";
    case 936: return "windows-936-2000";
    case 949: return "windows-949-2000";
    case 950: return "windows-950-2000";
    case 437: return "ibm-437";
    case 850: return "ibm-850";
    case 20127: return "US-ASCII";
    case 28591: return "ISO-8859-1";
    case 65001: return "UTF-8";
    default: break;
    }
    if (codePage >= 1250 && codePage <= 1258) {
        static const char *const names[] = {"windows-1250", "windows-1251", "windows-1252",
                                            "windows-1253", "windows-1254", "windows-1255",
                                            "windows-1256", "windows-1257", "windows-1258"};
        return names[codePage - 1250];
    }
    return "windows-1252";
}
} // namespace

StreamDecoder::StreamDecoder(Kind kind, int codePage) : m_kind(kind)
{
    if (kind == Kind::CodePage) {
        m_icu = std::make_unique<Icu>();
        UErrorCode err = U_ZERO_ERROR;
        m_icu->converter = ucnv_open(icuNameOf(codePage), &err);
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
        out.resize(old + decodeUtf8(bytes, last, d));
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
            std::memcpy(d, s + i, pairs * 2); // little-endian host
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
    while (i < n) {
        if (m_need == 0) {
#if defined(__SSE2__)
            // ASCII runs, sixteen bytes at a time.
            while (i + 16 <= n) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i));
                if (_mm_movemask_epi8(v) != 0)
                    break;
                const __m128i zero = _mm_setzero_si128();
                _mm_storeu_si128(reinterpret_cast<__m128i *>(d), _mm_unpacklo_epi8(v, zero));
                _mm_storeu_si128(reinterpret_cast<__m128i *>(d + 8), _mm_unpackhi_epi8(v, zero));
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
            }
            continue;
        }
        const std::uint8_t b = s[i];
        if (b < m_lo || b > m_hi) {
            // The open sequence ends here; the byte starts afresh.
            *d++ = 0xFFFD;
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
        m_need = 0;
    }
    return d - out;
}

} // namespace lx::text
