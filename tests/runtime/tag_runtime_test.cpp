// Runtime pieces of tag handling: 8-bit character kinds per code page, tag wildcards, the plain
// substring search and web colour names.

#include "platform/styles/styles.h"
#include "platform/text/char_types.h"
#include "runtime/search/fast_str_pos.h"
#include "runtime/search/search_syntax.h"

#include <gtest/gtest.h>
#include <random>
#include <string>

namespace {

using namespace lx::text;

TEST(CharTypes8, OneTablePerCodePageFromTheWideTable)
{
    // Asking for 1252 again must give back the same table object, even after 1251 was asked for in
    // between, so both references stay usable to the end of the test.
    const CharTypeTable8 &w1252 = CharTypesOfCodePage(1252);
    const CharTypeTable &wide = CharTypesOfLocale(0);
    EXPECT_EQ(w1252['A'], wide[u'A']);
    EXPECT_EQ(w1252[0xE9], wide[0xE9]);   // é
    EXPECT_EQ(w1252[0x97], wide[0x2014]); // the em dash, not the control character 0x97
    const CharTypeTable8 &w1251 = CharTypesOfCodePage(1251);
    EXPECT_EQ(w1251[0xC0], wide[0x0410]); // Cyrillic A
    EXPECT_EQ(&CharTypesOfCodePage(1252), &w1252);
    const char text[] = "a1 ";
    std::uint16_t kinds[3];
    GetStringTypesA(1252, text, 3, kinds);
    EXPECT_EQ(kinds[0], wide[u'a']);
    EXPECT_EQ(kinds[1], wide[u'1']);
    EXPECT_EQ(kinds[2], wide[u' ']);
}

TEST(TagWildcards, FivePairs)
{
    // The letter and the angle brackets pass through unchanged. The five marks become 0x15, 0x1B,
    // 0x1C, 0x1D and 0x1E in the order written, so the 30 tested below is the code of the caret.
    EXPECT_EQ(TagWildcardConverted(QStringLiteral("<a~#?*^>")),
              QString::fromUtf16(u"<a\x15\x1B\x1C\x1D\x1E>"));
    EXPECT_TRUE(lxsearch::IsTagWildcardCode(30));
    EXPECT_FALSE(lxsearch::IsTagWildcardCode(u'*'));
}

TEST(FastStrPos, AgreesWithAPlainSearch)
{
    std::mt19937 rng(7);
    // With just three letters, short patterns match often and also fail part of the way through.
    std::uniform_int_distribution<int> ch(0, 2);
    for (int round = 0; round < 500; ++round) {
        std::string hay(std::uniform_int_distribution<int>(0, 40)(rng), 'a');
        for (char &c : hay)
            c = static_cast<char>('a' + ch(rng));
        std::string pat(std::uniform_int_distribution<int>(0, 4)(rng), 'a');
        for (char &c : pat)
            c = static_cast<char>('a' + ch(rng));
        // Only the first n characters count as text, so a match running past n must not be
        // reported; from may even be n + 1.
        const qsizetype n = std::uniform_int_distribution<int>(0, int(hay.size()))(rng);
        const qsizetype from = std::uniform_int_distribution<int>(0, int(n) + 1)(rng);
        qsizetype expect = -1;
        // With n = 5 and a pattern of 2, the last start tried is 3. An empty pattern leaves expect
        // at -1.
        for (qsizetype p = from; !pat.empty() && p + qsizetype(pat.size()) <= n; ++p)
            if (hay.compare(p, pat.size(), pat) == 0) {
                expect = p;
                break;
            }
        EXPECT_EQ(FastStrPos(hay.data(), n, from, QByteArrayView(pat.data(), pat.size())), expect);
        const QString wh = QString::fromLatin1(hay.data(), qsizetype(hay.size()));
        const QString wp = QString::fromLatin1(pat.data(), qsizetype(pat.size()));
        EXPECT_EQ(FastStrPosW(reinterpret_cast<const char16_t *>(wh.utf16()), n, from, wp), expect);
    }
}

TEST(WebColours, NamesAndUnknowns)
{
    bool known = false;
    // Red lies in the low byte. DARKSEAGREEN reads the same in both byte orders, so this line
    // alone pins the order down.
    EXPECT_EQ(NameToWebColour(QStringLiteral("Red"), &known), 0x0000FF);
    EXPECT_TRUE(known);
    EXPECT_EQ(NameToWebColour(QStringLiteral("DARKSEAGREEN")), 0x8FBC8F);
    // The 0 for an unknown name is also the value of black, so the flag has to tell them apart.
    EXPECT_EQ(NameToWebColour(QStringLiteral("NoSuchColour"), &known), 0);
    EXPECT_FALSE(known);
    EXPECT_EQ(NameToWebColour(QStringLiteral("#FF0000"), &known), 0);
    EXPECT_FALSE(known);
}

} // namespace
