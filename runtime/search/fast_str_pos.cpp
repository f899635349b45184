/*
 * Looks for a pattern by trying start positions from left to right, over bytes or UTF-16 units,
 * exactly or ignoring case. Each function first turns down an empty pattern and a start outside 0
 * to n - m, the last place where the pattern fits. The forms that ignore case also need the
 * upper-cased pattern to have the pattern's length, since one index reads both.
 */
#include "runtime/search/fast_str_pos.h"

#include "runtime/search/char_classes.h"

#include <cstring>
#include <string_view>

qsizetype FastStrPos(const char *text, qsizetype n, qsizetype from, QByteArrayView pattern)
{
    const qsizetype m = pattern.size();
    // This also covers a pattern longer than the text: n = 3 and m = 5 give -2, which is below any
    // from that is not negative.
    if (m == 0 || from < 0 || from > n - m)
        return -1;
    const std::string_view hay(text, static_cast<std::size_t>(n));
    const std::size_t at = hay.find(std::string_view(pattern.data(), m), from);
    return at == std::string_view::npos ? -1 : static_cast<qsizetype>(at);
}

qsizetype FastStrPosW(const char16_t *text, qsizetype n, qsizetype from, QStringView pattern)
{
    const qsizetype m = pattern.size();
    if (m == 0 || from < 0 || from > n - m)
        return -1;
    const char16_t *p = reinterpret_cast<const char16_t *>(pattern.utf16());
    const char16_t first = p[0];
    // One past the last start: n = 10 and m = 3 give text + 8, so the last start tried is 7.
    const char16_t *end = text + n - m + 1;
    for (const char16_t *s = text + from; s < end; ++s) {
        if (*s != first)
            continue;
        // The first unit is already known to be equal, so m - 1 units of two bytes remain; for a
        // one-unit pattern that is zero bytes, which compare as equal.
        if (std::memcmp(s + 1, p + 1, static_cast<std::size_t>(m - 1) * 2) == 0)
            return s - text;
    }
    return -1;
}

qsizetype FastStrIPosW(const char16_t *text, qsizetype n, qsizetype from, QStringView pattern,
                       QStringView upperPattern)
{
    const qsizetype m = pattern.size();
    if (m == 0 || upperPattern.size() != m || from < 0 || from > n - m)
        return -1;
    const char16_t *p = reinterpret_cast<const char16_t *>(pattern.utf16());
    const char16_t *u = reinterpret_cast<const char16_t *>(upperPattern.utf16());
    // The two direct compares come first, so the upper-case table is read only when both fail.
    const auto same = [](char16_t t, char16_t pc, char16_t uc) {
        return t == pc || t == uc || lxsearch::UpperUnit(t) == uc;
    };
    for (qsizetype s = from, last = n - m; s <= last; ++s) {
        qsizetype j = 0;
        while (j < m && same(text[s + j], p[j], u[j]))
            ++j;
        if (j == m)
            return s;
    }
    return -1;
}

qsizetype FastStrIPos(const char *text, qsizetype n, qsizetype from, QByteArrayView pattern,
                      QByteArrayView upperPattern, const std::array<unsigned char, 256> &upperOf)
{
    const qsizetype m = pattern.size();
    if (m == 0 || upperPattern.size() != m || from < 0 || from > n - m)
        return -1;
    const auto *t = reinterpret_cast<const unsigned char *>(text);
    const auto *p = reinterpret_cast<const unsigned char *>(pattern.data());
    const auto *u = reinterpret_cast<const unsigned char *>(upperPattern.data());
    for (qsizetype s = from, last = n - m; s <= last; ++s) {
        qsizetype j = 0;
        while (j < m && (t[s + j] == p[j] || upperOf[t[s + j]] == u[j]))
            ++j;
        if (j == m)
            return s;
    }
    return -1;
}
