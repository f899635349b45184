// Room in whole huge pages: at least what was asked, the content kept, a buffer with room
// enough left as it is.

#include "platform/system/large_buffers.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

TEST(LargeBuffers, HugePageRoomKeepsTheContentAndIsAtLeastWhatWasAsked)
{
    for (const qsizetype n : {qsizetype(0), qsizetype(1), qsizetype(5000), qsizetype(3) << 20}) {
        SCOPED_TRACE(n);
        QString s = QStringLiteral("kept");
        lx::ReserveHugePages(s, n);
        EXPECT_GE(s.capacity(), n);
        EXPECT_EQ(s, QStringLiteral("kept"));
        s.resize(std::max<qsizetype>(n, 4), u'x'); // the room is there to be written
        EXPECT_EQ(s.left(4), QStringLiteral("kept"));

        QByteArray b("kept");
        lx::ReserveHugePages(b, n);
        EXPECT_GE(b.capacity(), n);
        EXPECT_EQ(b, QByteArray("kept"));

        std::vector<std::uint16_t> v{1, 2, 3};
        lx::ReserveHugePages(v, std::size_t(n));
        EXPECT_GE(v.capacity(), std::size_t(n));
        EXPECT_EQ(v, (std::vector<std::uint16_t>{1, 2, 3}));
    }
    // A buffer with room enough keeps its memory.
    QString s;
    s.reserve(100);
    const QChar *before = s.constData();
    lx::ReserveHugePages(s, 50);
    EXPECT_EQ(s.constData(), before);
}
