#include "platform/text/text_lines.h"

#include <gtest/gtest.h>
#include <random>

// Lines end at CR LF, LF or CR; a line end at the very end adds no empty line but is told.
TEST(TextLines, EndsAtCrLfLfOrCr)
{
    const struct
    {
        const char16_t *text;
        QStringList lines;
        bool endsWithBreak;
    } rows[] = {
        {u"", {}, false},
        {u"a", {QStringLiteral("a")}, false},
        {u"a\r\n", {QStringLiteral("a")}, true},
        {u"a\r\nb", {QStringLiteral("a"), QStringLiteral("b")}, false},
        {u"a\nb\rc\r\n", {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, true},
        {u"\n\r", {QString(), QString()}, true}, // LF then CR: two line ends
        {u"\r\n\r\n", {QString(), QString()}, true},
        {u"a\r\r\nb", {QStringLiteral("a"), QString(), QStringLiteral("b")}, false},
        {u"tab\tand\fform", {QStringLiteral("tab\tand\fform")}, false},
    };
    for (const auto &row : rows) {
        const QString text = QString::fromUtf16(row.text);
        bool endsWithBreak = !row.endsWithBreak;
        const std::vector<QStringView> views = lx::text::LineViewsOf(text, &endsWithBreak);
        EXPECT_EQ(lx::text::LinesOf(text), row.lines) << text.toStdString();
        ASSERT_EQ(qsizetype(views.size()), row.lines.size());
        for (std::size_t i = 0; i < views.size(); ++i)
            EXPECT_EQ(views[i], row.lines[qsizetype(i)]);
        EXPECT_EQ(endsWithBreak, row.endsWithBreak) << text.toStdString();
    }
}

// Line breaks in bytes: the first CR or LF, and the line count of bytes given piece by piece,
// checked against the text routine on texts of CRs, LFs and letters cut at every place.
TEST(TextLines, BytesCountAsTheirText)
{
    std::mt19937 random(7);
    for (int round = 0; round < 300; ++round) {
        QByteArray bytes;
        const int size = int(random() % 70);
        for (int i = 0; i < size; ++i)
            bytes += "\r\nab"[random() % 4];
        const char *const begin = bytes.constData();
        const char *const end = begin + bytes.size();
        for (const char *from = begin; from <= end; ++from) {
            const char *naive = from;
            while (naive < end && *naive != '\r' && *naive != '\n')
                ++naive;
            ASSERT_EQ(lx::text::FirstLineBreak(from, end), naive) << bytes.toStdString();
        }
        const qint64 expected = qint64(lx::text::LineViewsOf(QString::fromLatin1(bytes)).size());
        for (qsizetype cut = 0; cut <= bytes.size(); ++cut) {
            lx::text::LineCounter counter;
            counter.Add(QByteArrayView(bytes).first(cut));
            counter.Add(QByteArrayView(bytes).sliced(cut));
            ASSERT_EQ(counter.Lines(), expected) << bytes.toStdString() << " cut at " << cut;
        }
    }
}
