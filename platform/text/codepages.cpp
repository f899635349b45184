#include "platform/text/codepages.h"

#include <unicode/ucnv.h>
#include <unicode/utf8.h>

#include <array>
#include <memory>

namespace lx::text {
namespace {
struct PageName
{
    int codePage;
    const char *icuName;
};

constexpr std::array<PageName, 22> kPages{{
    {1250, "windows-1250"}, {1251, "windows-1251"}, {1252, "windows-1252"},
    {1253, "windows-1253"}, {1254, "windows-1254"}, {1255, "windows-1255"},
    {1256, "windows-1256"}, {1257, "windows-1257"}, {1258, "windows-1258"},
    {874, "windows-874-2000"}, {932, "windows-932"}, {936, "windows-936-2000"},
    {949, "windows-949-2000"}, {950, "windows-950-2000"}, {437, "ibm-437"},
    {850, "ibm-850"}, {20127, "US-ASCII"}, {28591, "ISO-8859-1"},
    {65001, "UTF-8"}, {1200, "UTF-16LE"}, {1201, "UTF-16BE"}, {0, nullptr},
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
void countingToU(const void *context, UConverterToUnicodeArgs *args,
                             const char *codeUnits, int32_t length, UConverterCallbackReason reason,
                             UErrorCode *err)
{
    if (reason <= UCNV_IRREGULAR) {
        auto *count = static_cast<qsizetype *>(const_cast<void *>(context));
        ++*count;
    }
    UCNV_TO_U_CALLBACK_SUBSTITUTE(nullptr, args, codeUnits, length, reason, err);
}

void flaggingFromU(const void *context, UConverterFromUnicodeArgs *args,
                               const UChar *codeUnits, int32_t length, UChar32 codePoint,
                               UConverterCallbackReason reason, UErrorCode *err)
{
    if (reason <= UCNV_IRREGULAR)
        *static_cast<bool *>(const_cast<void *>(context)) = true;
    UCNV_FROM_U_CALLBACK_SUBSTITUTE(nullptr, args, codeUnits, length, codePoint, reason, err);
}
} // namespace

bool IsKnownCodePage(int codePage)
{
    return icuName(codePage) != nullptr;
}

QString DecodeCodePage(QByteArrayView bytes, int codePage, qsizetype *undecodable)
{
    qsizetype bad = 0;
    QString out;
    if (bytes.isEmpty()) {
        if (undecodable)
            *undecodable = 0;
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
    err = U_ZERO_ERROR;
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
    ConverterPtr c = open(codePage);
    if (!c || text.isEmpty()) {
        if (lossy)
            *lossy = false;
        return out;
    }
    UErrorCode err = U_ZERO_ERROR;
    ucnv_setFromUCallBack(c.get(), flaggingFromU, &lost, nullptr, nullptr, &err);
    err = U_ZERO_ERROR;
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

bool IsValidUtf8(QByteArrayView bytes)
{
    const auto *s = reinterpret_cast<const uint8_t *>(bytes.data());
    const int64_t n = bytes.size();
    int64_t i = 0;
    while (i < n) {
        // Skip ASCII quickly.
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
    for (const char ch : bytes)
        if (static_cast<unsigned char>(ch) >= 0x80)
            return false;
    return true;
}

Bom DetectBom(QByteArrayView b)
{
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
