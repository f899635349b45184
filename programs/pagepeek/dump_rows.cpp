#include "programs/pagepeek/dump_rows.h"

#include <algorithm>
#include <array>

namespace {
constexpr char16_t kHex[] = u"0123456789ABCDEF";
} // namespace

int FormatRowOffset(std::int64_t offset, bool hex, char16_t *out)
{
    char16_t tmp[32];
    int n = 0;
    std::uint64_t v = std::uint64_t(std::max<std::int64_t>(offset, 0));
    if (hex) {
        do {
            tmp[n++] = kHex[v & 0xF];
            v >>= 4;
        } while (v != 0 || n < 8);
    } else {
        int digits = 0;
        do {
            if (digits > 0 && digits % 3 == 0)
                tmp[n++] = u',';
            tmp[n++] = char16_t(u'0' + v % 10);
            v /= 10;
            ++digits;
        } while (v != 0);
    }
    for (int i = 0; i < n; ++i)
        out[i] = tmp[n - 1 - i];
    return n;
}

QString RowOffsetText(std::int64_t offset, bool hex)
{
    char16_t buf[32];
    const int n = FormatRowOffset(offset, hex, buf);
    return QString::fromUtf16(buf, n);
}

int RowTextCapacity(int columns)
{
    return 32 + columns * 6 + columns;
}

int FormatDumpRow(const std::uint8_t *rowBytes, int count, std::int64_t offset, int columns,
                  TDelicacy d, bool hexOffsets, char16_t *out)
{
    char16_t num[32];
    const int len = FormatRowOffset(offset, hexOffsets, num);
    int p = 0;
    for (int i = len; i < 10; ++i)
        out[p++] = u' ';
    for (int i = 0; i < len; ++i)
        out[p++] = num[i];
    out[p++] = u' ';
    out[p++] = u' ';
    if (d == TDelicacy::as_bytes) {
        // Bytes: two digits from a table, then the characters.
        static const auto pairs = [] {
            std::array<std::array<char16_t, 2>, 256> t{};
            for (int b = 0; b < 256; ++b)
                t[std::size_t(b)] = {kHex[b >> 4], kHex[b & 0xF]};
            return t;
        }();
        const int shown = std::min(count, columns);
        for (int i = 0; i < shown; ++i) {
            const auto &pair = pairs[rowBytes[i]];
            out[p] = pair[0];
            out[p + 1] = pair[1];
            out[p + 2] = u' ';
            p += 3;
        }
        for (int i = shown; i < columns; ++i) {
            out[p] = out[p + 1] = out[p + 2] = u' ';
            p += 3;
        }
        out[p++] = u' ';
        for (int i = 0; i < shown; ++i)
            out[p++] = DisplayedUnit(rowBytes[i]);
        return p;
    }
    for (int i = 0; i < columns; i += 2) {
        if (i < count) {
            const std::uint16_t u = UnitAt(rowBytes, i, d);
            for (int k = 3; k >= 0; --k)
                out[p++] = kHex[(u >> (4 * k)) & 0xF];
        } else {
            for (int k = 0; k < 4; ++k)
                out[p++] = u' ';
        }
        out[p++] = u' ';
    }
    out[p++] = u' ';
    for (int i = 0; i < count; i += 2)
        out[p++] = DisplayedUnit(UnitAt(rowBytes, i, d));
    return p;
}
