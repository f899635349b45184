/*
 * Converts text between code pages and UTF-16, and tests bytes for UTF-8, ASCII or a byte order
 * mark. UTF-8 has a strict decoder and single-byte pages have lookup tables, which singleBytePage
 * builds from ICU and caches behind a mutex. Input that the strict decoder or the encoding tables
 * reject, and text in other pages, goes through an ICU converter that substitutes and reports the
 * loss. Converters are opened for a single call and not shared. The overlapping variants decode
 * within one buffer and depend on the output not overtaking the unread input.
 */
#include "platform/text/codepages.h"

#include "platform/system/large_buffers.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <unicode/ucnv.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>
#include <unordered_map>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace lx::text {
namespace {
// Ties a code page number to the converter name ICU knows. The table's last entry has a null name,
// which icuName skips, so number 0 counts as unknown.
struct PageName
{
    int codePage;
    const char *icuName;
};

constexpr std::array<PageName, 22> kPages{{
    {1250, "windows-1250"},    {1251, "windows-1251"},
    {1252, "windows-1252"},    {1253, "windows-1253"},
    {1254, "windows-1254"},    {1255, "windows-1255"},
    {1256, "windows-1256"},    {1257, "windows-1257"},
    {1258, "windows-1258"},    {874, "windows-874-2000"},
    {932, "windows-932"},      {936, "windows-936-2000"},
    {949, "windows-949-2000"}, {950, "windows-950-2000"},
    {437, "ibm-437"},          {850, "ibm-850"},
    {20127, "US-ASCII"},       {28591, "ISO-8859-1"},
    {65001, "UTF-8"},          {1200, "UTF-16LE"},
    {1201, "UTF-16BE"},        {0, nullptr},
}};

const char *icuName(int codePage)
{
    for (const auto &p : kPages)
        if (p.icuName && p.codePage == codePage)
            return p.icuName;
    return nullptr;
}

struct ConverterCloser
{
    void operator()(UConverter *c) const { ucnv_close(c); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

ConverterPtr open(int codePage)
{
    // An unknown number falls back to windows-1252, so a null result means that ICU could not open
    // the converter. Code that must tell unknown numbers apart has to ask icuName first.
    const char *name = icuName(codePage);
    if (!name)
        name = "windows-1252";
    UErrorCode err = U_ZERO_ERROR;
    ConverterPtr c(ucnv_open(name, &err));
    if (U_FAILURE(err))
        return nullptr;
    return c;
}

// Counts substitutions made while decoding.
void countingToU(const void *context, UConverterToUnicodeArgs *args, const char *codeUnits,
                 int32_t length, UConverterCallbackReason reason, UErrorCode *err)
{
    // ICU also calls this when a converter is reset or closed, with reasons above UCNV_IRREGULAR.
    // Those calls must not touch context: singleBytePage resets its converter while context still
    // points at the counter of the previous byte.
    if (reason <= UCNV_IRREGULAR) {
        auto *count = static_cast<qsizetype *>(const_cast<void *>(context));
        ++*count;
    }
    // The counter is not passed on, because ICU's callback reads its context as an option string;
    // null makes it substitute for unassigned and illegal input alike.
    UCNV_TO_U_CALLBACK_SUBSTITUTE(nullptr, args, codeUnits, length, reason, err);
}

void flaggingFromU(const void *context, UConverterFromUnicodeArgs *args, const UChar *codeUnits,
                   int32_t length, UChar32 codePoint, UConverterCallbackReason reason,
                   UErrorCode *err)
{
    if (reason <= UCNV_IRREGULAR)
        *static_cast<bool *>(const_cast<void *>(context)) = true;
    UCNV_FROM_U_CALLBACK_SUBSTITUTE(nullptr, args, codeUnits, length, codePoint, reason, err);
}

// A single-byte page as tables, built once from ICU itself so that the fast paths give exactly
// ICU's results: every byte's character (and whether ICU substitutes it), and the bytes of the
// characters that round-trip.
struct SingleBytePage
{
    // For a byte that ICU cannot map, toU holds the substitute character and bad is set.
    std::array<char16_t, 256> toU{};
    std::array<bool, 256> bad{};
    // Holds characters from U+0100 up; lower ones are in fromLow, which needs no hashing.
    std::unordered_map<char16_t, char> fromU;
    std::array<std::int16_t, 256> fromLow{}; // bytes of U+0000 to U+00FF, -1 when none
    bool asciiIdentity = false;              // bytes below 0x80 are their own characters
};

// Returns null when the page is not single-byte, which sends DecodeCodePage and EncodeCodePage on
// to the converter.
const SingleBytePage *singleBytePage(int codePage);

// Decodes strict UTF-8 into d (room for n units); returns the number of units written, or -1
// at the first ill-formed sequence (*written then holds the units written so far). d may lie
// before s in the same buffer (see DecodeUtf8Overlapping): every block is read before it is
// written, and never more units are written than bytes were read.
qsizetype decodeUtf8Strict(const unsigned char *s, qsizetype n, char16_t *d,
                           qsizetype *written = nullptr)
{
    qsizetype i = 0;
    char16_t *const d0 = d;
    while (i < n) {
#ifdef __SSE2__
        while (i + 16 <= n) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i));
            // A byte from 0x80 up leaves the block to the code below, which takes one character
            // and then comes back to try sixteen bytes again.
            if (_mm_movemask_epi8(x) != 0)
                break;
            const __m128i z = _mm_setzero_si128();
            _mm_storeu_si128(reinterpret_cast<__m128i *>(d), _mm_unpacklo_epi8(x, z));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(d + 8), _mm_unpackhi_epi8(x, z));
            d += 16;
            i += 16;
        }
        if (i >= n)
            break;
#endif
        const unsigned char b = s[i];
        if (b < 0x80) {
            *d++ = b;
            ++i;
            continue;
        }
        UChar32 c;
        int32_t at = 0;
        // U8_NEXT takes a 32-bit length, which n - i may exceed; four bytes suffice because no
        // UTF-8 character is longer. A sequence cut off by the end of the input gives a negative
        // c, as do overlong forms and encoded surrogates.
        const int32_t chunk = static_cast<int32_t>(std::min<qsizetype>(n - i, 4));
        U8_NEXT(s + i, at, chunk, c);
        if (c < 0) {
            if (written)
                *written = d - d0;
            return -1;
        }
        i += at;
        // One to three bytes become one unit and four bytes become two, so n units are enough: F0
        // 9F 98 80 is U+1F600 and is written as D83D DE00.
        if (c < 0x10000) {
            *d++ = static_cast<char16_t>(c);
        } else {
            *d++ = U16_LEAD(c);
            *d++ = U16_TRAIL(c);
        }
    }
    return d - d0;
}

// Decodes n bytes of a single-byte page; returns how many were undecodable. d may lie before s
// in the same buffer as for decodeUtf8Strict.
qsizetype decodeSingleByte(const SingleBytePage &page, const unsigned char *s, qsizetype n,
                           char16_t *d)
{
    qsizetype bad = 0;
    qsizetype i = 0;
    while (i < n) {
#ifdef __SSE2__
        // Widening with zero bytes is right only where bytes below 0x80 stand for the same code;
        // on other pages each byte is looked up.
        if (page.asciiIdentity) {
            // Sixteen bytes are widened at once; those of 0x80 or above among them (a few
            // accented letters in a Latin text) are then looked up one by one. The stores may
            // overwrite the block's own bytes (d just before s), so those are taken from the
            // register.
            while (i + 16 <= n) {
                const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i));
                auto high = static_cast<unsigned>(_mm_movemask_epi8(x));
                alignas(16) unsigned char block[16];
                _mm_store_si128(reinterpret_cast<__m128i *>(block), x);
                const __m128i z = _mm_setzero_si128();
                _mm_storeu_si128(reinterpret_cast<__m128i *>(d + i), _mm_unpacklo_epi8(x, z));
                _mm_storeu_si128(reinterpret_cast<__m128i *>(d + i + 8), _mm_unpackhi_epi8(x, z));
                // Bit k stands for byte k of the block, and high & (high - 1) clears the lowest
                // set bit: binary 1001 visits k = 0, then k = 3.
                for (; high != 0; high &= high - 1) {
                    const int k = __builtin_ctz(high);
                    d[i + k] = page.toU[block[k]];
                    bad += page.bad[block[k]];
                }
                i += 16;
            }
        }
#endif
        // After the block loop fewer than 16 bytes are left. Without that loop, this one handles
        // the whole input in runs of 16.
        const qsizetype stop = std::min(n, i + 16);
        for (; i < stop; ++i) {
            const unsigned char b = s[i];
            d[i] = page.toU[b];
            bad += page.bad[b];
        }
    }
    return bad;
}
} // namespace

const char *IcuConverterName(int codePage)
{
    const char *name = icuName(codePage);
    return name ? name : "windows-1252";
}

bool IsKnownCodePage(int codePage)
{
    return icuName(codePage) != nullptr;
}

QString DecodeCodePage(QByteArrayView bytes, int codePage, qsizetype *undecodable, qsizetype room)
{
    qsizetype bad = 0;
    QString out;
    if (bytes.isEmpty()) {
        if (undecodable)
            *undecodable = 0;
        return out;
    }
    if (codePage == 65001) {
        // A byte yields at most one unit, so bytes.size() units hold the result, and room comes on
        // top. The converter path below does not use room.
        out = lx::LargeUninitializedString(bytes.size() + room);
        const qsizetype written =
            decodeUtf8Strict(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(),
                             reinterpret_cast<char16_t *>(out.data()));
        if (written >= 0) {
            out.resize(written);
            if (undecodable)
                *undecodable = 0;
            return out;
        }
        // Ill-formed input is decoded again from the start by the converter, which substitutes and
        // counts what the strict decoder only rejects.
        out.clear();
    } else if (const SingleBytePage *page = singleBytePage(codePage)) {
        out = lx::LargeUninitializedString(bytes.size() + room);
        bad = decodeSingleByte(*page, reinterpret_cast<const unsigned char *>(bytes.data()),
                               bytes.size(), reinterpret_cast<char16_t *>(out.data()));
        out.resize(bytes.size()); // the room stays as capacity
        if (undecodable)
            *undecodable = bad;
        return out;
    }
    ConverterPtr c = open(codePage);
    if (!c)
        return QString::fromLatin1(bytes.data(), bytes.size());
    UErrorCode err = U_ZERO_ERROR;
    ucnv_setToUCallBack(c.get(), countingToU, &bad, nullptr, nullptr, &err);
    out.resize(bytes.size() * 2 + 16);
    const char *src = bytes.data();
    const char *srcEnd = src + bytes.size();
    auto *dst = reinterpret_cast<UChar *>(out.data());
    UChar *dstStart = dst;
    UChar *dstEnd = dst + out.size();
    // ICU functions return at once when err already holds a failure, so it is cleared before the
    // conversion.
    err = U_ZERO_ERROR;
    // The argument true marks the end of the input, so a sequence cut off there is reported to the
    // callback instead of being kept for a next call.
    ucnv_toUnicode(c.get(), &dst, dstEnd, &src, srcEnd, nullptr, true, &err);
    out.resize(dst - dstStart);
    if (undecodable)
        *undecodable = bad;
    return out;
}

QByteArray EncodeCodePage(QStringView text, int codePage, bool *lossy)
{
    bool lost = false;
    QByteArray out;
    if (codePage == 65001 && !text.isEmpty()) {
        // Lone surrogates are the only characters UTF-8 lacks.
        bool lone = false;
        const qsizetype n = text.size();
        const char16_t *u = text.utf16();
        // A lead followed by a trail is passed over as a pair; another surrogate ends the scan and
        // sends the text to the converter, which writes "?" for it.
        for (qsizetype i = 0; i < n && !lone; ++i) {
            if (U16_IS_LEAD(u[i]) && i + 1 < n && U16_IS_TRAIL(u[i + 1]))
                ++i;
            else if (U16_IS_SURROGATE(u[i]))
                lone = true;
        }
        if (!lone) {
            if (lossy)
                *lossy = false;
            return text.toUtf8();
        }
    } else if (const SingleBytePage *page = singleBytePage(codePage); page && !text.isEmpty()) {
        out.resize(text.size());
        const char16_t *u = text.utf16();
        const qsizetype n = text.size();
        qsizetype i = 0;
        for (; i < n; ++i) {
            const char16_t ch = u[i];
            std::int16_t b = -1;
            if (ch < 0x100) {
                b = page->fromLow[ch];
            } else if (auto it = page->fromU.find(ch); it != page->fromU.end()) {
                // Through unsigned char, byte 0x80 becomes 128; as a negative number it would look
                // like a missing character.
                b = static_cast<unsigned char>(it->second);
            }
            // The tables hold only exact round trips. At the first character outside them the
            // bytes so far are dropped and the whole text goes to the converter, which decides on
            // substitution and loss.
            if (b < 0)
                break;
            out[i] = static_cast<char>(b);
        }
        if (i == n) {
            if (lossy)
                *lossy = false;
            return out;
        }
        out.clear();
    }
    ConverterPtr c = open(codePage);
    if (!c || text.isEmpty()) {
        if (lossy)
            *lossy = false;
        return out;
    }
    UErrorCode err = U_ZERO_ERROR;
    ucnv_setFromUCallBack(c.get(), flaggingFromU, &lost, nullptr, nullptr, &err);
    err = U_ZERO_ERROR;
    // A page without one-byte characters refuses this and keeps ICU's own substitute; err is
    // cleared below so that the conversion still runs.
    ucnv_setSubstChars(c.get(), "?", 1, &err);
    out.resize(text.size() * ucnv_getMaxCharSize(c.get()) + 16);
    const auto *src = reinterpret_cast<const UChar *>(text.utf16());
    const UChar *srcEnd = src + text.size();
    char *dst = out.data();
    char *dstStart = dst;
    err = U_ZERO_ERROR;
    ucnv_fromUnicode(c.get(), &dst, dst + out.size(), &src, srcEnd, nullptr, true, &err);
    out.resize(dst - dstStart);
    if (lossy)
        *lossy = lost;
    return out;
}

qsizetype DecodeUtf8Overlapping(const unsigned char *src, qsizetype n, char16_t *dst,
                                qsizetype *written)
{
    // Works, for example, with the input in the last n bytes of a buffer of 2n bytes and dst at
    // its start: after i bytes the output ends at 2i at most, and the next unread byte is at n +
    // i, which is no less because i <= n.
    return decodeUtf8Strict(src, n, dst, written);
}

bool IsSingleByteCodePage(int codePage)
{
    // Testing the number first keeps unknown ones out of the page cache, where singleBytePage
    // would store a null entry for them.
    return IsKnownCodePage(codePage) && singleBytePage(codePage) != nullptr;
}

bool DecodeSingleByteOverlapping(const unsigned char *src, qsizetype n, char16_t *dst, int codePage,
                                 qsizetype *undecodable)
{
    const SingleBytePage *page = singleBytePage(codePage);
    // The refusal comes before dst is touched, so overlapping input is still intact. Bytes that
    // the page lacks are no refusal; they are decoded to the substitute and counted.
    if (!page)
        return false;
    const qsizetype bad = decodeSingleByte(*page, src, n, dst);
    if (undecodable)
        *undecodable = bad;
    return true;
}

bool TryDecodeUtf8(QByteArrayView bytes, QString *out, qsizetype room)
{
    out->clear();
    if (bytes.isEmpty())
        return true;
    *out = lx::LargeUninitializedString(bytes.size() + room);
    const qsizetype written =
        decodeUtf8Strict(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(),
                         reinterpret_cast<char16_t *>(out->data()));
    // Unlike DecodeCodePage, this does not substitute: one ill-formed sequence empties out and
    // fails, so a caller never sees a partly decoded text.
    if (written < 0) {
        out->clear();
        return false;
    }
    out->resize(written);
    return true;
}

bool IsValidUtf8(QByteArrayView bytes)
{
    const auto *s = reinterpret_cast<const uint8_t *>(bytes.data());
    const int64_t n = bytes.size();
    int64_t i = 0;
    // Takes the same steps as decodeUtf8Strict without output. The two must accept the same
    // sequences, or bytes found valid here could fail to decode there.
    while (i < n) {
        // Skip ASCII quickly.
#ifdef __SSE2__
        while (i + 16 <= n &&
               _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i))) == 0)
            i += 16;
        if (i >= n)
            break;
#endif
        if (s[i] < 0x80) {
            ++i;
            continue;
        }
        UChar32 c;
        int32_t at = 0;
        const int32_t chunk = static_cast<int32_t>(std::min<int64_t>(n - i, 4));
        U8_NEXT(s + i, at, chunk, c);
        if (c < 0)
            return false;
        i += at;
    }
    return true;
}

bool IsPlainAscii(QByteArrayView bytes)
{
    // Eight bytes at a time: their high bits, or-ed together.
    const char *p = bytes.data();
    qsizetype n = bytes.size();
    for (; n >= 64; p += 64, n -= 64) {
        // Or-ing keeps every set bit, so one mask test finds a byte from 0x80 up in any of the 64
        // places. Copying with memcpy lets p be unaligned.
        std::uint64_t any = 0;
        for (int k = 0; k < 64; k += 8) {
            std::uint64_t word;
            std::memcpy(&word, p + k, 8);
            any |= word;
        }
        if (any & 0x8080808080808080u)
            return false;
    }
    for (; n > 0; ++p, --n)
        if (static_cast<unsigned char>(*p) >= 0x80)
            return false;
    return true;
}

Bom DetectBom(QByteArrayView b)
{
    // The cast makes 0xEF compare as 239 even where char is signed. The index is not checked here,
    // so each test looks at the size first; EF BB alone gives None.
    const auto u = [&](qsizetype i) { return static_cast<unsigned char>(b[i]); };
    if (b.size() >= 3 && u(0) == 0xEF && u(1) == 0xBB && u(2) == 0xBF)
        return Bom::Utf8;
    if (b.size() >= 2 && u(0) == 0xFF && u(1) == 0xFE)
        return Bom::Utf16LE;
    if (b.size() >= 2 && u(0) == 0xFE && u(1) == 0xFF)
        return Bom::Utf16BE;
    return Bom::None;
}

int BomLength(Bom bom)
{
    switch (bom) {
    case Bom::Utf8:
        return 3;
    case Bom::Utf16LE:
    case Bom::Utf16BE:
        return 2;
    case Bom::None:
        break;
    }
    return 0;
}

} // namespace lx::text

namespace lx::text {
namespace {
const SingleBytePage *singleBytePage(int codePage)
{
    static std::mutex mutex;
    static std::unordered_map<int, std::unique_ptr<SingleBytePage>> pages;
    // The lock covers the build, so a page is built once. Pointers handed out stay valid after it
    // is released, because each page has its own heap allocation and no entry is removed.
    const std::lock_guard lock(mutex);
    // A null entry is a hit too, so a page found unsuitable is not examined again.
    if (auto it = pages.find(codePage); it != pages.end())
        return it->second.get();
    std::unique_ptr<SingleBytePage> page;
    ConverterPtr c = icuName(codePage) ? open(codePage) : nullptr;
    // UTF-8 and the double-byte pages fail this test and keep a null page.
    if (c && ucnv_getMaxCharSize(c.get()) == 1 && ucnv_getMinCharSize(c.get()) == 1) {
        page = std::make_unique<SingleBytePage>();
        page->fromLow.fill(-1);
        ConverterPtr back = open(codePage);
        for (int b = 0; b < 256; ++b) {
            qsizetype bad = 0;
            UErrorCode err = U_ZERO_ERROR;
            ucnv_reset(c.get());
            ucnv_setToUCallBack(c.get(), countingToU, &bad, nullptr, nullptr, &err);
            const char in = static_cast<char>(b);
            const char *src = &in;
            UChar buf[4];
            UChar *dst = buf;
            err = U_ZERO_ERROR;
            ucnv_toUnicode(c.get(), &dst, buf + 4, &src, &in + 1, nullptr, true, &err);
            // toU has one unit per byte, so a page with a byte that gives none or several is left
            // to the converter.
            if (dst - buf != 1) {
                page.reset();
                break;
            }
            page->toU[b] = buf[0];
            page->bad[b] = bad > 0;
            // The substitute character must stay out of the encoding tables, or encoding it would
            // silently yield this unmapped byte.
            if (bad > 0)
                continue;
            // Keep only characters that encode back to the same byte.
            bool lost = false;
            err = U_ZERO_ERROR;
            ucnv_reset(back.get());
            ucnv_setFromUCallBack(back.get(), flaggingFromU, &lost, nullptr, nullptr, &err);
            const UChar *usrc = buf;
            char out[4];
            char *odst = out;
            err = U_ZERO_ERROR;
            ucnv_fromUnicode(back.get(), &odst, out + 4, &usrc, buf + 1, nullptr, true, &err);
            // In windows-1252, byte 0x80 is U+20AC, encodes back to 0x80 and goes to fromU, while
            // 0xE9 is U+00E9 and goes to fromLow. When two bytes share a character, only the one
            // that ICU encodes it to is kept.
            if (!lost && odst - out == 1 && static_cast<unsigned char>(out[0]) == b) {
                if (buf[0] < 0x100)
                    page->fromLow[buf[0]] = static_cast<std::int16_t>(b);
                else
                    page->fromU.emplace(buf[0], static_cast<char>(b));
            }
        }
    }
    if (page) {
        // A single byte below 0x80 that is unmapped or maps elsewhere turns off block widening in
        // decodeSingleByte for this page.
        page->asciiIdentity = true;
        for (int b = 0; b < 0x80; ++b)
            page->asciiIdentity = page->asciiIdentity && page->toU[b] == b && !page->bad[b];
    }
    return pages.emplace(codePage, std::move(page)).first->second.get();
}
} // namespace
} // namespace lx::text
