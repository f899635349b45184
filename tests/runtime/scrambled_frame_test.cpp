/*
 * Checks that scrambled text survives being stored in a frame that carries its own key.
 * ScrambledFramed puts a mark of fixed length before the scrambled units, and UnscrambledFrame
 * takes the bytes of a whole file and gives the text back. Between them fileBytes writes the units
 * low byte first behind a byte order mark. The offsets in the damaged cases are therefore in
 * bytes: 2 for the byte order mark and 102 for the mark's 51 units make 104.
 */
#include "runtime/scrambling.h"

#include <QtEndian>

#include <gtest/gtest.h>

namespace {

QByteArray fileBytes(const QString &units)
{
    QByteArray bytes("\xFF\xFE", 2);
    for (const QChar c : units)
        bytes.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    return bytes;
}

// A framed text reads back unit for unit, lone surrogates, line breaks and an empty text
// included.
TEST(ScrambledFrame, RoundTrip)
{
    const QString texts[] = {
        QString::fromUtf16(u"Caf\u00e9 \U0001F600\r\nline two\n"),
        QString(QChar(0xD800)) + QStringLiteral("lone"),
        QString(),
    };
    for (const QString &text : texts) {
        const QString framed = ScrambledFramed(text, QStringLiteral("0123abcd"));
        ASSERT_EQ(framed.size(), kScrambledMarkUnits + text.size());
        EXPECT_EQ(ScrambledMarkKey(reinterpret_cast<const char16_t *>(framed.utf16())),
                  QStringLiteral("0123abcd"));
        QString back = QStringLiteral("untouched");
        ASSERT_TRUE(UnscrambledFrame(fileBytes(framed), &back));
        EXPECT_EQ(back, text);
    }
}

// Damaged files fail and leave the text alone.
TEST(ScrambledFrame, DamagedFilesFail)
{
    const QByteArray good = fileBytes(ScrambledFramed(QStringLiteral("text"), QStringLiteral("k")));
    QByteArray noEnd = good;
    for (qsizetype i = 2; i < 104; i += 2) // a mark without its U+FFFF end
        noEnd[i] = 'x', noEnd[i + 1] = 0;
    QByteArray emptyKey = good;
    // Bytes 2 and 3 are the first unit of the mark, so its U+FFFF end now comes before any key.
    emptyKey[2] = char(0xFF), emptyKey[3] = char(0xFF);
    const struct
    {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"shorter_than_the_frame", good.left(103)},
        {"half_a_unit", good + 'x'},
        {"no_byte_order_mark", QByteArray("\xFE\xFF", 2) + good.mid(2)},
        {"mark_without_end", noEnd},
        {"empty_key", emptyKey},
    };
    for (const auto &c : cases) {
        // The text is filled beforehand so that one left alone can be told from one that was
        // cleared.
        QString text = QStringLiteral("untouched");
        EXPECT_FALSE(UnscrambledFrame(c.bytes, &text)) << c.name;
        EXPECT_EQ(text, QStringLiteral("untouched")) << c.name;
    }
    QString text;
    EXPECT_TRUE(UnscrambledFrame(good.left(104), &text)); // the frame alone: an empty text
    EXPECT_TRUE(text.isEmpty());
}

} // namespace
