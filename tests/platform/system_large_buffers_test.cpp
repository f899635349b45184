// Room in whole huge pages: at least what was asked, the content kept, a buffer with room
// enough left as it is.

#include "platform/system/large_buffers.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

// Four things are held in turn to the same promise: growth may move the memory, but the content
// comes along and the capacity covers the request.
TEST(LargeBuffers, HugePageRoomKeepsTheContentAndIsAtLeastWhatWasAsked)
{
    // The sizes are zero, one, a size well below 2 MiB, and 3 << 20 = 3145728, which no single 2
    // MiB page can hold.
    for (const qsizetype n : {qsizetype(0), qsizetype(1), qsizetype(5000), qsizetype(3) << 20}) {
        SCOPED_TRACE(n);
        QString s = QStringLiteral("kept");
        lx::ReserveHugePages(s, n);
        EXPECT_GE(s.capacity(), n);
        EXPECT_EQ(s, QStringLiteral("kept"));
        // With n = 0 or 1 a plain resize would cut the text, so the size is at least the four
        // characters compared next.
        s.resize(std::max<qsizetype>(n, 4), u'x'); // the room is there to be written
        EXPECT_EQ(s.left(4), QStringLiteral("kept"));

        QByteArray b("kept");
        lx::ReserveHugePages(b, n);
        EXPECT_GE(b.capacity(), n);
        EXPECT_EQ(b, QByteArray("kept"));

        std::vector<std::uint16_t> v{1, 2, 3};
        // The vector is asked in elements, not bytes: 3 << 20 elements of two bytes are 6 MiB.
        lx::ReserveHugePages(v, std::size_t(n));
        EXPECT_GE(v.capacity(), std::size_t(n));
        EXPECT_EQ(v, (std::vector<std::uint16_t>{1, 2, 3}));
    }
    // A buffer with room enough keeps its memory.
    QString s;
    s.reserve(100);
    // constData() does not detach, so the address is that of the buffer itself and a changed
    // pointer means a reallocation.
    const QChar *before = s.constData();
    lx::ReserveHugePages(s, 50);
    EXPECT_EQ(s.constData(), before);
}

TEST(LargeBuffers, HugePageBlocksAreWholeAlignedZeroedAndMoveTheirMemory)
{
    constexpr std::size_t huge = std::size_t(2) << 20;
    // Sizes round up to whole 2 MiB blocks: 1 gives one block, an exact block stays one, one byte
    // more gives two, and 0 gives no block.
    const struct
    {
        std::size_t asked, size;
    } cases[] = {{0, 0}, {1, huge}, {huge, huge}, {huge + 1, 2 * huge}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.asked);
        lx::HugePageBlock block(c.asked);
        EXPECT_EQ(block.size(), c.size);
        EXPECT_EQ(block.data() == nullptr, c.size == 0);
        // A null pointer passes too, as 0 % huge is 0.
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block.data()) % huge, 0u);
        auto *bytes = static_cast<unsigned char *>(block.data());
        // One byte in each 4096 is enough to reach all small pages: 512 probes for 2 MiB. The 7
        // written there marks the memory, so that after the moves it can be told from a new zeroed
        // block.
        for (std::size_t i = 0; i < c.size; i += 4096) {
            EXPECT_EQ(bytes[i], 0);
            bytes[i] = 7;
        }
        lx::HugePageBlock moved(std::move(block));
        // The source is read after the move on purpose: it must be empty, or two blocks would own
        // the same memory.
        EXPECT_EQ(block.data(), nullptr);
        EXPECT_EQ(moved.data(), bytes);
        // The target already owns a block, so the assignment is tried on one that has memory of
        // its own to give up.
        lx::HugePageBlock other(1);
        other = std::move(moved);
        EXPECT_EQ(other.data(), bytes);
        EXPECT_EQ(other.size(), c.size);
        // c.size - 4096 is the last place the loop marked; for size 0 the subtraction would wrap
        // round.
        if (c.size != 0) {
            EXPECT_EQ(bytes[c.size - 4096], 7);
        }
    }
}
