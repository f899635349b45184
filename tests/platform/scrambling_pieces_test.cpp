#include "platform/runtime/scrambling.h"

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

} // namespace
