// The locale order of words: comparison by an LCID, with and without case, and sort keys that
// order as the comparison does.

#include "platform/text/locale_collation.h"

#include <QStringList>

#include <cstring>
#include <gtest/gtest.h>

namespace {

// The LCIDs in decimal: 1033 is 0x0409 and 1053 is 0x041D.
constexpr std::int32_t kEnglishUS = 1033;
constexpr std::int32_t kSwedish = 1053;

TEST(LocaleCollation, ComparesByLocaleAndCase)
{
    // One collator is configured three times, so each Configure must fully replace the locale and
    // case rule before it.
    TLocaleCollator c;
    EXPECT_EQ(TLocaleCollator::LocaleNameOfLCID(kEnglishUS), QByteArray("en_US"));
    EXPECT_TRUE(TLocaleCollator::LocaleNameOfLCID(0).isEmpty());

    // The second argument true means that case is ignored: "Apple" and "apple" then compare as 0,
    // and with false they differ.
    c.Configure(kEnglishUS, true);
    EXPECT_EQ(c.Compare(u"Apple", u"apple"), 0);
    EXPECT_LT(c.Compare(u"apple", u"Banana"), 0);
    EXPECT_GT(c.Compare(u"zebra", u"\u00E4pple"), 0); // ä sorts with a in English
    c.Configure(kEnglishUS, false);
    EXPECT_NE(c.Compare(u"Apple", u"apple"), 0);
    // Swedish puts ä after z.
    c.Configure(kSwedish, true);
    EXPECT_LT(c.Compare(u"zebra", u"\u00E4pple"), 0);
}

TEST(LocaleCollation, SortKeysOrderAsTheComparison)
{
    TLocaleCollator c;
    c.Configure(kEnglishUS, true);
    // The words differ by case, by accent or by letter, and include an empty one and one of 300
    // characters, whose key is long.
    const QStringList words = {QStringLiteral("cote"), QStringLiteral("C\u00F4te"),
                               QStringLiteral("coté"), QStringLiteral("b"),
                               QStringLiteral(""),     QString(300, u'x')};
    for (const QString &a : words) {
        for (const QString &b : words) {
            // AppendSortKey adds to what the vector holds, so each key starts from an empty one.
            std::vector<std::uint8_t> ka;
            std::vector<std::uint8_t> kb;
            ASSERT_TRUE(c.AppendSortKey(a, ka));
            ASSERT_TRUE(c.AppendSortKey(b, kb));
            // strcmp compares as unsigned bytes and stops at a zero, so a key must end in one and
            // hold none before it, even for the empty word.
            const int byKeys = std::strcmp(reinterpret_cast<const char *>(ka.data()),
                                           reinterpret_cast<const char *>(kb.data()));
            const int byCompare = c.Compare(a, b);
            // Only the sign and equality are compared, since the sizes of the two results mean
            // nothing. The loops take each pair in both orders and each word with itself.
            EXPECT_EQ(byKeys < 0, byCompare < 0) << a.toStdString() << " " << b.toStdString();
            EXPECT_EQ(byKeys == 0, byCompare == 0) << a.toStdString() << " " << b.toStdString();
        }
    }
}

} // namespace
