#pragma once

// Locales by their Windows identifier (LCID): the matching ICU locale and the locale's 8-bit
// code page.

#include <QString>

#include <cstdint>
#include <span>

namespace lx::text {

struct LocaleRow
{
    std::uint32_t lcid;
    const char *icuLocale; // ICU's canonical id, for example "fr_FR", "sr_Cyrl_RS"
    int codePage;          // the locale's 8-bit (ANSI) code page; 0 for Unicode-only locales
};

// Every locale the table knows, by ascending LCID.
std::span<const LocaleRow> LocaleTable();

// The row of an LCID; null when the table does not know it.
const LocaleRow *FindLocale(std::uint32_t lcid);

// The ICU locale id of an LCID; empty when unknown.
QString IcuLocaleOfLCID(std::uint32_t lcid);
// The LCID of an ICU locale id ("de_CH", "de-CH"): the exact row, else the row of its language
// alone ("de"); 0 when unknown.
std::uint32_t LCIDOfIcuLocale(const QString &icuLocale);

// The 8-bit code page of a locale. A Unicode-only or unknown locale answers fallbackCodePage,
// which callers take from the system's 8-bit code page setting.
int LCIDToCodePage(std::uint32_t lcid, int fallbackCodePage = 1252);

} // namespace lx::text
