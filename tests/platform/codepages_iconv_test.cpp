// Each code page recaster offers decodes like iconv wherever iconv maps the byte: every byte
// value of the 8-bit pages, and a CJK sample of the double-byte pages.

#include "platform/text/codepages.h"

#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>
#include <optional>

namespace {

// iconv's output for bytes, as UTF-16 LE text; null when iconv failed.
std::optional<QString> iconvDecode(const QByteArray &bytes, const QString &from, bool skipInvalid)
{
    QProcess p;
    QStringList args{QStringLiteral("-f"), from, QStringLiteral("-t"), QStringLiteral("UTF-16LE")};
    if (skipInvalid)
        args.prepend(QStringLiteral("-c"));
    p.start(QStringLiteral("iconv"), args);
    if (!p.waitForStarted())
        return std::nullopt;
    p.write(bytes);
    p.closeWriteChannel();
    p.waitForFinished();
    const QByteArray out = p.readAllStandardOutput();
    if (!skipInvalid && p.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(out.constData()), out.size() / 2);
}

QByteArray iconvEncode(const QString &text, const QString &to)
{
    QProcess p;
    p.start(QStringLiteral("iconv"),
            {QStringLiteral("-f"), QStringLiteral("UTF-8"), QStringLiteral("-t"), to});
    p.waitForStarted();
    p.write(text.toUtf8());
    p.closeWriteChannel();
    p.waitForFinished();
    return p.exitCode() == 0 ? p.readAllStandardOutput() : QByteArray();
}

struct PageCase
{
    const char *name;
    int codePage;
    const char *iconvName;
};

class CodePagesAgainstIconv : public testing::TestWithParam<PageCase>
{
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("iconv")).isEmpty())
            GTEST_SKIP() << "iconv is not installed";
    }
};

TEST_P(CodePagesAgainstIconv, EveryByteDecodesAsIconvDoes)
{
    const PageCase &c = GetParam();
    // Each byte on a line of its own: iconv -c drops the bytes it does not map, leaving an
    // empty line, so line k always belongs to byte k.
    QByteArray input;
    QList<int> order;
    for (int b = 0; b < 256; ++b) {
        if (b == '\n')
            continue;
        input.append(static_cast<char>(b)).append('\n');
        order.append(b);
    }
    const auto decoded = iconvDecode(input, QString::fromLatin1(c.iconvName), true);
    ASSERT_TRUE(decoded.has_value());
    const QStringList lines = decoded->split(u'\n');
    ASSERT_GE(lines.size(), order.size());
    int compared = 0;
    for (int k = 0; k < order.size(); ++k) {
        if (lines[k].isEmpty())
            continue; // iconv does not map this byte
        const char byte = static_cast<char>(order[k]);
        EXPECT_EQ(lx::text::DecodeCodePage(QByteArrayView(&byte, 1), c.codePage), lines[k])
            << "byte " << order[k];
        ++compared;
    }
    EXPECT_GE(compared, 200);
    // The whole run at once (the fast path) gives the same as byte by byte.
    QString joined;
    for (int k = 0; k < order.size(); ++k) {
        const char byte = static_cast<char>(order[k]);
        joined += lx::text::DecodeCodePage(QByteArrayView(&byte, 1), c.codePage) + u'\n';
    }
    EXPECT_EQ(lx::text::DecodeCodePage(input, c.codePage), joined);
}

const PageCase kEightBitPages[] = {
    {"cp1250", 1250, "CP1250"}, {"cp1251", 1251, "CP1251"}, {"cp1252", 1252, "CP1252"},
    {"cp1253", 1253, "CP1253"}, {"cp1254", 1254, "CP1254"}, {"cp1255", 1255, "CP1255"},
    {"cp1256", 1256, "CP1256"}, {"cp1257", 1257, "CP1257"}, {"cp1258", 1258, "CP1258"},
    {"cp874", 874, "CP874"},
};

INSTANTIATE_TEST_SUITE_P(EightBit, CodePagesAgainstIconv, testing::ValuesIn(kEightBitPages),
                         [](const auto &row) { return std::string(row.param.name); });

class DoubleBytePagesAgainstIconv : public CodePagesAgainstIconv
{
};

TEST_P(DoubleBytePagesAgainstIconv, SampleDecodesAsIconvDoes)
{
    const PageCase &c = GetParam();
    static const char16_t *samples[] = {
        u"\u65E5\u672C\u8A9E\u306E\u6587\u7AE0\u3001\u30AB\u30BF\u30AB\u30CA\u3002 ABC 123",
        u"\u4E2D\u6587\u7B80\u4F53\u5B57\u7B26\uFF0C\u6D4B\u8BD5\u3002 abc",
        u"\uD55C\uAD6D\uC5B4 \uBB38\uC7A5\uC785\uB2C8\uB2E4. xyz",
        u"\u7E41\u9AD4\u4E2D\u6587\u6E2C\u8A66\uFF0C\u81FA\u7063\u3002 q",
    };
    int tried = 0;
    for (const char16_t *s : samples) {
        const QByteArray bytes =
            iconvEncode(QString::fromUtf16(s), QString::fromLatin1(c.iconvName));
        if (bytes.isEmpty())
            continue; // iconv cannot write this sample in the page
        const auto expected = iconvDecode(bytes, QString::fromLatin1(c.iconvName), false);
        ASSERT_TRUE(expected.has_value());
        qsizetype bad = -1;
        EXPECT_EQ(lx::text::DecodeCodePage(bytes, c.codePage, &bad), *expected) << c.name;
        EXPECT_EQ(bad, 0);
        ++tried;
    }
    EXPECT_GE(tried, 1);
}

const PageCase kDoubleBytePages[] = {
    {"cp932", 932, "CP932"},
    {"cp936", 936, "CP936"},
    {"cp949", 949, "CP949"},
    {"cp950", 950, "CP950"},
};

INSTANTIATE_TEST_SUITE_P(DoubleByte, DoubleBytePagesAgainstIconv,
                         testing::ValuesIn(kDoubleBytePages),
                         [](const auto &row) { return std::string(row.param.name); });

TEST(CodePageFastPaths, Utf8AndEightBitRoundTrip)
{
    QString all;
    for (char32_t c : {U'a', U'\u00E9', U'\u20AC', U'\u0416', U'\U0001F600'})
        all += QString::fromUcs4(&c, 1);
    const QByteArray utf8 = all.toUtf8();
    QString out;
    EXPECT_TRUE(lx::text::TryDecodeUtf8(utf8 + QByteArray(40, 'x'), &out));
    EXPECT_EQ(out, all + QString(40, u'x'));
    EXPECT_FALSE(lx::text::TryDecodeUtf8(QByteArray(40, 'x') + "\xC3", &out));
    EXPECT_TRUE(out.isEmpty());
    EXPECT_FALSE(lx::text::IsValidUtf8(QByteArray(40, 'x') + "\xE9"));
    bool lossy = true;
    EXPECT_EQ(lx::text::EncodeCodePage(u"caf\u00E9 \u20AC", 1252, &lossy),
              QByteArray("caf\xE9 \x80"));
    EXPECT_FALSE(lossy);
    EXPECT_EQ(lx::text::EncodeCodePage(u"\u0416", 1251, &lossy), QByteArray("\xC6"));
    EXPECT_EQ(lx::text::EncodeCodePage(u"\u0416", 1252, &lossy), QByteArray("?"));
    EXPECT_TRUE(lossy);
}

} // namespace
