/*
 * Checks the table that ties LCIDs to ICU locale names and code pages, and the lookups between
 * them. The table is compared row by row with ICU's own LCIDs, while the lookups are tried on
 * chosen locales and on unknown ones, where a fallback or an empty answer is expected.
 */
#include "platform/text/codepages.h"
#include "platform/text/locales.h"

#include <gtest/gtest.h>
#include <unicode/uloc.h>

using namespace lx::text;

TEST(Locales, TableAgreesWithIcuAndIsOrdered)
{
    std::uint32_t previous = 0;
    for (const LocaleRow &row : LocaleTable()) {
        // Strictly greater, so the rows are sorted, no LCID appears twice, and 0 is never one.
        EXPECT_GT(row.lcid, previous) << row.icuLocale;
        previous = row.lcid;
        EXPECT_EQ(uloc_getLCID(row.icuLocale), row.lcid) << row.icuLocale;
        // A row may carry 0 instead of a code page; any other number must be one the code page
        // functions know.
        EXPECT_TRUE(row.codePage == 0 || IsKnownCodePage(row.codePage)) << row.icuLocale;
    }
    // An empty or shortened table would pass the loop above, so the size is checked as well.
    EXPECT_GT(LocaleTable().size(), 300u);
}

TEST(Locales, CodePageOfALocale)
{
    struct Row
    {
        std::uint32_t lcid;
        int codePage;
    };
    const Row rows[] = {
        {0x0409, 1252}, {0x040C, 1252}, {0x0419, 1251}, {0x0405, 1250}, {0x0408, 1253},
        {0x041F, 1254}, {0x040D, 1255}, {0x0401, 1256}, {0x0426, 1257}, {0x042A, 1258},
        {0x041E, 874},  {0x0411, 932},  {0x0804, 936},  {0x0412, 949},  {0x0404, 950},
        {0x0C04, 950},  {0x281A, 1251}, {0x241A, 1250}, {0x082C, 1251}, {0x042C, 1254},
        {0x0439, 1250}, // Hindi has no 8-bit code page: the fallback
        {0x9999, 1250}, // unknown: the fallback
    };
    // 1250 is passed in as the fallback, so the rows that expect it do not by themselves tell a
    // found page from a missing one.
    for (const Row &r : rows)
        EXPECT_EQ(LCIDToCodePage(r.lcid, 1250), r.codePage) << std::hex << r.lcid;
}

TEST(Locales, IcuLocaleAndBack)
{
    EXPECT_EQ(IcuLocaleOfLCID(0x0409), QStringLiteral("en_US"));
    EXPECT_EQ(IcuLocaleOfLCID(0x281A), QStringLiteral("sr_Cyrl_RS"));
    EXPECT_EQ(IcuLocaleOfLCID(0x9999), QString());
    // A hyphen is accepted as well as an underscore.
    EXPECT_EQ(LCIDOfIcuLocale(QStringLiteral("de-CH")), 0x0807u);
    // An unknown region falls back to the language alone, 0x000C; an unknown language gives 0.
    EXPECT_EQ(LCIDOfIcuLocale(QStringLiteral("fr_XX")), 0x000Cu);
    EXPECT_EQ(LCIDOfIcuLocale(QStringLiteral("zz")), 0u);
}
