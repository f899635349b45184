// Checks against outside references: fontconfig's language coverage for the font table (both
// ways), and CLDR's exemplar characters for the word characters of the languages tonguepick
// adds.

#include "platform/settings_library/pivotlib.h"
#include "platform/text/char_types.h"
#include "platform/text/fixed_field_text.h"
#include "platform/text/locales.h"
#include "platform/text/word_chars.h"
#include "programs/tonguepick/font_stuff.h"
#include "tests/programs/tonguepick/fontconfig_answers.h"
#include "tests/support/suite_home.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <cstdio>
#include <gtest/gtest.h>
#include <map>
#include <unicode/uchar.h>
#include <unicode/uniset.h>
#include <unicode/unistr.h>
#include <unicode/usetiter.h>

namespace {

TEST(FontTableOracle, EveryFontOfABucketCoversItsLanguage)
{
    if (!lxtest::FontconfigToolsInstalled())
        GTEST_SKIP() << "fontconfig's tools are not installed";
    const std::pair<int, const char *> languages[] = {
        {163, "vi"}, {130, "ko"}, {129, "ko"}, {136, "zh-tw"}, {134, "zh-cn"},
        {128, "ja"}, {178, "ar"}, {161, "el"}, {204, "ru"},    {238, "pl"},
        {186, "lt"}, {162, "tr"}, {177, "he"}, {222, "th"},    {0, "en"}};
    QElapsedTimer fcTime;
    fcTime.start();
    std::map<int, QSet<QString>> covered;
    for (const auto &[charset, lang] : languages)
        covered[charset] = lxtest::FcListFamilies(QString::fromLatin1(lang));
    const qint64 fcMs = fcTime.elapsed();

    const TFontTable &table = FontTable();
    QSet<QString> fonts; // every family the table holds: fonts of their own
    for (int i = 0; i < kFontBuckets; ++i) {
        for (const QString &name : table.Bucket(i).names)
            fonts.insert(name);
    }
    for (const auto &[charset, lang] : languages) {
        const TFontBucket &bucket = table.BucketForCharset(charset);
        for (const QString &name : bucket.names)
            EXPECT_TRUE(covered[charset].contains(lxtest::BareFamily(name)))
                << name.toStdString() << " is not listed for " << lang;
        // The other way round, where no code page's letters narrow the bucket further.
        if (charset == 238 || charset == 186 || charset == 162)
            continue;
        for (const QString &name : std::as_const(fonts)) {
            if (covered[charset].contains(lxtest::BareFamily(name))) {
                EXPECT_TRUE(bucket.names.contains(name))
                    << name.toStdString() << " is listed for " << lang << " but not in its bucket";
            }
        }
    }
    QElapsedTimer buildTime;
    buildTime.start();
    TFontTable again;
    again.Build();
    std::printf("font table: %lld ms; the same 15 fc-list calls: %lld ms\n",
                static_cast<long long>(buildTime.elapsed()), static_cast<long long>(fcMs));
}

// The main exemplar set of a CLDR locale: from the most specific file that has one.
QString ExemplarPattern(const QString &cldrMain, QString locale)
{
    static const QRegularExpression element(
        QStringLiteral("<exemplarCharacters>([^<]*)</exemplarCharacters>"));
    while (!locale.isEmpty()) {
        QFile f(cldrMain + QLatin1Char('/') + locale + QStringLiteral(".xml"));
        if (f.open(QIODevice::ReadOnly)) {
            const auto m = element.match(QString::fromUtf8(f.readAll()));
            if (m.hasMatch()) {
                QString p = m.captured(1);
                p.replace(QStringLiteral("&amp;"), QStringLiteral("&"))
                    .replace(QStringLiteral("&lt;"), QStringLiteral("<"))
                    .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
                    .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
                    .replace(QStringLiteral("&apos;"), QStringLiteral("'"));
                return p;
            }
        }
        const qsizetype cut = locale.lastIndexOf(QLatin1Char('_'));
        locale = cut < 0 ? QString() : locale.left(cut);
    }
    return {};
}

// Every main exemplar character of every locale of the table is a word character under the
// record tonguepick adds (the text settings' word rules): a letter, or a mid-word character.
// What is left is listed: the Catalan middle dot, native digits, U+09FA and a few more.
TEST(CldrOracle, ExemplarCharactersAreWordCharacters)
{
    const QString cldrMain = QStringLiteral("/usr/share/unicode/cldr/common/main");
    if (!QDir(cldrMain).exists())
        GTEST_SKIP() << "unicode-cldr-core is not installed";
    lxtest::SuiteHome home;
    TTextsett_rec32 ts{};
    GetTextSettings(&ts);
    const QString middle = lx::text::MiddleCharsOf(lx::fixedFieldText(ts.lang.mid_word_chars),
                                                   ts.lang.hyphen_breaks != 0);
    std::map<char32_t, QStringList> leftOver;
    int checked = 0;
    for (const lx::text::LocaleRow &row : lx::text::LocaleTable()) {
        const QString pattern = ExemplarPattern(cldrMain, QString::fromLatin1(row.icuLocale));
        if (pattern.isEmpty())
            continue;
        UErrorCode status = U_ZERO_ERROR;
        const icu::UnicodeSet set(
            icu::UnicodeString(reinterpret_cast<const UChar *>(pattern.utf16()),
                               static_cast<int32_t>(pattern.size())),
            status);
        if (U_FAILURE(status)) {
            ADD_FAILURE() << row.icuLocale << ": " << u_errorName(status);
            continue;
        }
        ++checked;
        const lx::text::CharTypeTable &types = lx::text::CharTypesOfLocale(row.lcid);
        auto check = [&](UChar32 c) {
            const std::uint16_t kind =
                c <= 0xFFFF ? types[static_cast<std::size_t>(c)] : lx::text::CharTypeOfCodePoint(c);
            if ((kind & lx::text::C1_ALPHA) || (c <= 0xFFFF && middle.contains(QChar(c))))
                return;
            leftOver[static_cast<char32_t>(c)].append(QString::fromLatin1(row.icuLocale));
        };
        for (int32_t i = 0; i < set.getRangeCount(); ++i) {
            for (UChar32 c = set.getRangeStart(i); c <= set.getRangeEnd(i); ++c)
                check(c);
        }
        icu::UnicodeSetIterator strings(set);
        while (strings.nextRange()) {
            if (!strings.isString())
                continue;
            const icu::UnicodeString &s = strings.getString();
            for (int32_t i = 0; i < s.length(); i = s.moveIndex32(i, 1))
                check(s.char32At(i));
        }
    }
    EXPECT_GT(checked, 100);
    for (const auto &[c, locales] : leftOver) {
        std::printf("not a word character: U+%04X in %s\n", static_cast<unsigned>(c),
                    qPrintable(locales.join(QLatin1Char(' '))));
        const bool middleDot = c == 0x00B7;
        const bool digit = u_charType(static_cast<UChar32>(c)) == U_DECIMAL_DIGIT_NUMBER;
        // Also left in this CLDR (41): the Myanmar genitive sign (Po) and the zero-width
        // joiners (Cf) of Malayalam.
        const bool known = c == 0x09FA || c == 0x104F || c == 0x200C || c == 0x200D;
        EXPECT_TRUE(middleDot || digit || known)
            << "U+" << std::hex << static_cast<unsigned>(c) << " in "
            << locales.join(QLatin1Char(' ')).toStdString();
        if (middleDot) {
            for (const QString &l : locales)
                EXPECT_TRUE(l.startsWith(QStringLiteral("ca"))) << l.toStdString();
        }
    }
}

} // namespace
