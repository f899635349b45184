#include "programs/pagepeek/unicode_names.h"

#include <QFile>
#include <QLibrary>

#include <gtest/gtest.h>

namespace {

bool namesLibraryMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libLX8UnicodeNames");
}

TEST(UnicodeNames, LooksUpAndDoesNotStayLoaded)
{
    QString name = QStringLiteral("unchanged");
    ASSERT_TRUE(LookUpUnicodeName(0x41, name)) << UnicodeNamesLibraryPath().toStdString();
    EXPECT_EQ(name, QStringLiteral("LATIN CAPITAL LETTER A"));
    EXPECT_FALSE(namesLibraryMapped());
    ASSERT_TRUE(LookUpUnicodeName(0x7, name));
    EXPECT_EQ(name, QStringLiteral("<control-0007>"));
    ASSERT_TRUE(LookUpUnicodeName(0x110000, name));
    EXPECT_TRUE(name.isEmpty());
}

// Every named code point has the name of the Unicode Character Database; the bracketed lines
// take ICU's extended forms.
TEST(UnicodeNames, EqualTheCharacterDatabase)
{
    QFile data(QStringLiteral("/usr/share/unicode/UnicodeData.txt"));
    if (!data.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "unicode-data is not installed";
    QLibrary library(UnicodeNamesLibraryPath());
    ASSERT_TRUE(library.load());
    using NameFunction = void (*)(std::uint32_t, char16_t *);
    const auto function = reinterpret_cast<NameFunction>(library.resolve("CardinalToUnicodeName"));
    ASSERT_NE(function, nullptr);
    auto nameOf = [&](std::uint32_t code) {
        char16_t buffer[101];
        function(code, buffer);
        return QString::fromUtf16(buffer);
    };
    int named = 0;
    int bracketed = 0;
    qsizetype longestInPlane0 = 0;
    while (!data.atEnd()) {
        const QList<QByteArray> fields = data.readLine().split(';');
        if (fields.size() < 2)
            continue;
        const std::uint32_t code = fields[0].toUInt(nullptr, 16);
        const QString field = QString::fromLatin1(fields[1]);
        const QString label = nameOf(code);
        if (!field.startsWith(u'<')) {
            ++named;
            EXPECT_EQ(label, field) << std::hex << code;
            if (code <= 0xFFFF)
                longestInPlane0 = std::max(longestInPlane0, label.size());
            continue;
        }
        ++bracketed;
        const QString hex = QStringLiteral("%1").arg(code, 4, 16, QLatin1Char('0')).toUpper();
        if (field == QLatin1String("<control>"))
            EXPECT_EQ(label, QStringLiteral("<control-") + hex + u'>');
        else if (field.endsWith(QLatin1String(", Last>")))
            EXPECT_FALSE(label.isEmpty()) << std::hex << code;
        else if (field.startsWith(QLatin1String("<CJK Ideograph")))
            EXPECT_EQ(label, QStringLiteral("CJK UNIFIED IDEOGRAPH-") + hex);
        else if (field.startsWith(QLatin1String("<Hangul Syllable")))
            EXPECT_TRUE(label.startsWith(QLatin1String("HANGUL SYLLABLE "))) << std::hex << code;
        else
            EXPECT_TRUE((label.startsWith(u'<') && label.endsWith(hex + u'>')) ||
                        label.endsWith(u'-' + hex))
                << label.toStdString();
    }
    EXPECT_EQ(named, 34823);
    EXPECT_EQ(bracketed, 101);
    EXPECT_EQ(longestInPlane0, 83);
    EXPECT_EQ(nameOf(0x4E00), QStringLiteral("CJK UNIFIED IDEOGRAPH-4E00"));
    EXPECT_EQ(nameOf(0xAC00), QStringLiteral("HANGUL SYLLABLE GA"));
    library.unload();
}

} // namespace
