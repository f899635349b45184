#include "runtime/scrambling.h"

#include <gtest/gtest.h>

namespace {

// Restoring a scrambled text piece by piece, each piece by the place of its first unit, gives
// the same units as restoring it whole, wherever the pieces are cut.
TEST(ScramblingPieces, PiecesRestoreLikeTheWhole)
{
    QString original;
    for (int i = 0; i < 5000; ++i)
        original += QChar(char16_t(i % 50 == 0 ? 0x0A : 0x20 + (i * 7919) % 0xD000));
    original += QString::fromUtf16(u"\U0001F600 end");
    const QString key = QStringLiteral("key");
    const QString scrambled = TextFileContentsEsculhambado(original, key);
    for (const qsizetype cut : {qsizetype(1), qsizetype(777), qsizetype(4096)}) {
        QString pieces = scrambled;
        auto *units = reinterpret_cast<char16_t *>(pieces.data());
        for (qsizetype at = 0; at < pieces.size(); at += cut)
            DesculhambadoInPlace(units + at, std::min(cut, pieces.size() - at), at, key);
        EXPECT_EQ(pieces, original) << cut;
    }
}

// Files scrambled before must still restore: the scrambled units of every class stay as they
// were first made.
TEST(ScramblingPieces, ScrambledUnitsStayAsMade)
{
    const char16_t units[] = {u'A',   u'b', u' ',   0x00E9, u'\r', u'\n',  0xD83D, 0xDE00, 0xFFFF,
                              0x0000, u'z', 0xFEFF, 0xD800, u'x',  0xFFFD, u'w',   0x0001, 0xFFFC};
    const char16_t scrambled[] = {0x5628, 0x7FAF, 0xC51C, 0x2996, 0x000D, 0x000A,
                                  0xD9C2, 0xDEE4, 0xFFFF, 0x0000, 0x9325, 0xFEFF,
                                  0xD900, 0x7D2C, 0xAADD, 0x31F9, 0xFA22, 0xF540};
    const QString text = QString::fromUtf16(units, std::size(units));
    const QString expected = QString::fromUtf16(scrambled, std::size(scrambled));
    EXPECT_EQ(TextFileContentsEsculhambado(text, QStringLiteral("key")), expected);
    EXPECT_EQ(TextFileContentsDesculhambado(expected, QStringLiteral("key")), text);
    // The frame holds the same units after its mark.
    EXPECT_EQ(ScrambledFramed(text, QStringLiteral("key")).mid(kScrambledMarkUnits), expected);
}

} // namespace
