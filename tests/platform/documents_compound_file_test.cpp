#include "platform/documents/compound_file.h"
#include "platform/documents/doc_text.h"
#include "platform/documents/workbook_text.h"
#include "tests/platform/documents_fixtures.h"

#include <QTemporaryDir>

#include <functional>
#include <gtest/gtest.h>

namespace compound_file_test {

using lx::documents::CompoundFile;

constexpr quint32 kFree = 0xFFFFFFFF;
constexpr quint32 kEnd = 0xFFFFFFFE;
constexpr quint32 kFatSector = 0xFFFFFFFD;

void put16(QByteArray &b, qsizetype at, quint16 v)
{
    b[at] = char(v & 0xFF);
    b[at + 1] = char(v >> 8);
}

void put32(QByteArray &b, qsizetype at, quint32 v)
{
    put16(b, at, quint16(v & 0xFFFF));
    put16(b, at + 2, quint16(v >> 16));
}

// A compound file laid out by hand, so that a test can spoil any table: 512-byte sectors, the
// FAT in sector 0, the directory in sector 1 (the root, "Workbook", "Small"), the mini FAT in
// sector 2, the mini stream in sector 3, and the 16 sectors of "Workbook" from sector 4 on.
struct HandMade
{
    static constexpr int kBigSectors = 16;
    QByteArray header;
    QByteArray fat;       // sector 0
    QByteArray directory; // sector 1
    QByteArray miniFat;   // sector 2
    QByteArray mini;      // sector 3
    QByteArray big;       // sectors 4 to 19
    QByteArray small;

    static qsizetype entry(int id) { return id * 128; }

    HandMade()
    {
        for (int i = 0; i < kBigSectors * 512; ++i)
            big += char('a' + i % 26);
        small = QByteArray("a small stream in three mini sectors, ").repeated(4);
        header = QByteArray::fromHex("D0CF11E0A1B11AE1") + QByteArray(504, '\0');
        put16(header, 0x18, 0x3E);
        put16(header, 0x1A, 3);
        put16(header, 0x1C, 0xFFFE);
        put16(header, 0x1E, 9);
        put16(header, 0x20, 6);
        put32(header, 0x2C, 1);    // FAT sectors
        put32(header, 0x30, 1);    // the directory's first sector
        put32(header, 0x38, 4096); // the mini stream cutoff
        put32(header, 0x3C, 2);    // the mini FAT's first sector
        put32(header, 0x40, 1);    // mini FAT sectors
        put32(header, 0x44, kEnd); // no DIFAT sectors
        put32(header, 0x48, 0);
        for (int i = 0; i < 109; ++i)
            put32(header, 0x4C + 4 * i, i == 0 ? 0 : kFree);
        fat = QByteArray(512, '\xFF');
        put32(fat, 0, kFatSector);
        put32(fat, 4, kEnd);
        put32(fat, 8, kEnd);
        put32(fat, 12, kEnd);
        for (int s = 4; s < 4 + kBigSectors; ++s)
            put32(fat, 4 * s, s + 1 < 4 + kBigSectors ? s + 1 : kEnd);
        miniFat = QByteArray(512, '\xFF');
        const int miniSectors = int((small.size() + 63) / 64);
        for (int m = 0; m < miniSectors; ++m)
            put32(miniFat, 4 * m, m + 1 < miniSectors ? m + 1 : kEnd);
        mini = small + QByteArray(512 - small.size(), '\0');
        directory = QByteArray(512, '\0');
        const auto name = [&](int id, const QString &n) {
            for (int i = 0; i < n.size(); ++i)
                put16(directory, entry(id) + 2 * i, n[i].unicode());
            put16(directory, entry(id) + 64, quint16(2 * (n.size() + 1)));
        };
        for (int id = 0; id < 4; ++id) {
            put32(directory, entry(id) + 68, kFree);
            put32(directory, entry(id) + 72, kFree);
            put32(directory, entry(id) + 76, kFree);
        }
        name(0, QStringLiteral("Root Entry"));
        directory[entry(0) + 66] = 5;
        put32(directory, entry(0) + 76, 1); // its children's tree starts at entry 1
        put32(directory, entry(0) + 116, 3);
        put32(directory, entry(0) + 120, 512);
        name(1, QStringLiteral("Workbook"));
        directory[entry(1) + 66] = 2;
        put32(directory, entry(1) + 72, 2); // "Small" to its right
        put32(directory, entry(1) + 116, 4);
        put32(directory, entry(1) + 120, quint32(big.size()));
        name(2, QStringLiteral("Small"));
        directory[entry(2) + 66] = 2;
        put32(directory, entry(2) + 116, 0);
        put32(directory, entry(2) + 120, quint32(small.size()));
    }

    QByteArray bytes() const { return header + fat + directory + miniFat + mini + big; }
};

struct Damage
{
    const char *name;
    std::function<void(HandMade &)> spoil;
    const char *reason; // a part of the reason given
};

const Damage kDamage[] = {
    {"fat_count_beyond_the_files_sectors", [](HandMade &m) { put32(m.header, 0x2C, 1000); },
     "claim more sectors"},
    {"difat_count_beyond_the_files_sectors", [](HandMade &m) { put32(m.header, 0x48, 21); },
     "claim more sectors"},
    {"mini_fat_count_beyond_the_files_sectors", [](HandMade &m) { put32(m.header, 0x40, 21); },
     "claim more sectors"},
    {"fat_sector_named_twice",
     [](HandMade &m) {
         put32(m.header, 0x2C, 2);
         put32(m.header, 0x4C + 4, 0);
     },
     "loops"},
    {"fat_sector_past_the_end", [](HandMade &m) { put32(m.header, 0x4C, 5000); }, "cut short"},
    {"stream_chain_loops", [](HandMade &m) { put32(m.fat, 4 * 9, 5); }, "loops"},
    {"stream_chain_past_the_end", [](HandMade &m) { put32(m.fat, 4 * 9, 5000); }, "cut short"},
    {"stream_chain_ends_early", [](HandMade &m) { put32(m.fat, 4 * 9, kEnd); }, "ends early"},
    {"stream_longer_than_the_file",
     [](HandMade &m) { put32(m.directory, HandMade::entry(1) + 120, 100000); }, "cut short"},
    {"directory_chain_loops", [](HandMade &m) { put32(m.fat, 4, 1); }, "loops"},
    {"directory_entry_out_of_range",
     [](HandMade &m) { put32(m.directory, HandMade::entry(0) + 76, 1000); },
     "directory is damaged"},
    {"root_entry_missing", [](HandMade &m) { m.directory[HandMade::entry(0) + 66] = 1; },
     "directory is damaged"},
    {"mini_chain_loops", [](HandMade &m) { put32(m.miniFat, 4, 0); }, "loops"},
    {"mini_chain_past_the_mini_stream", [](HandMade &m) { put32(m.miniFat, 4, 100); }, "cut short"},
    {"mini_fat_chain_loops", [](HandMade &m) { put32(m.fat, 8, 2); }, "loops"},
    {"sector_size_unknown", [](HandMade &m) { put16(m.header, 0x1E, 10); }, "header is damaged"},
};

class CompoundDamage : public ::testing::TestWithParam<Damage>
{
};

// A damaged table fails with its reason: when the file is opened, or when a stream whose chain
// it spoils is read.
TEST_P(CompoundDamage, FailsWithItsReason)
{
    HandMade made;
    GetParam().spoil(made);
    const QByteArray bytes = made.bytes();
    CompoundFile file;
    QString error;
    bool failed = !file.open(bytes, error);
    QByteArray out;
    for (const char16_t *name : {u"Workbook", u"Small"}) {
        if (!failed && !file.readStream(name, out, 1 << 20, error)) {
            failed = true;
            EXPECT_TRUE(out.isEmpty());
        }
    }
    EXPECT_TRUE(failed);
    EXPECT_TRUE(error.contains(QLatin1String(GetParam().reason))) << error.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Compound, CompoundDamage, ::testing::ValuesIn(kDamage),
                         [](const auto &p) { return std::string(p.param.name); });

// The hand-made file reads whole: a stream in sectors, a stream in the mini stream, names
// compared without case; a sibling that points back into the tree ends the walk, no more.
TEST(CompoundFile, HandMadeStreamsReadBack)
{
    HandMade made;
    put32(made.directory, HandMade::entry(2) + 68, 1);
    CompoundFile file;
    QString error;
    ASSERT_TRUE(file.open(made.bytes(), error)) << error.toStdString();
    QByteArray out;
    ASSERT_TRUE(file.readStream(u"WORKBOOK", out, 1 << 20, error)) << error.toStdString();
    EXPECT_EQ(out, made.big);
    ASSERT_TRUE(file.readStream(u"small", out, 1 << 20, error)) << error.toStdString();
    EXPECT_EQ(out, made.small);
    EXPECT_FALSE(file.readStream(u"Workbook", out, 100, error));
    EXPECT_TRUE(error.contains(QLatin1String("larger than 100 bytes"))) << error.toStdString();
    EXPECT_FALSE(file.readStream(u"Book", out, 1 << 20, error));
    EXPECT_TRUE(error.contains(QLatin1String("no stream Book"))) << error.toStdString();
    EXPECT_FALSE(file.hasStream(u"Root Entry"));
}

// A stream in one run of sectors is seen in the file's bytes without a copy; one whose chain
// runs out of order is copied in the chain's order.
TEST(CompoundFile, StreamsAreReadInChainOrder)
{
    for (const bool shuffled : {false, true}) {
        HandMade made;
        QByteArray stored = made.big;
        if (shuffled) { // the chain 4, 6, 5, 7: sector 5 holds the third block, 6 the second
            put32(made.fat, 4 * 4, 6);
            put32(made.fat, 4 * 6, 5);
            put32(made.fat, 4 * 5, 7);
            made.big =
                stored.left(512) + stored.mid(1024, 512) + stored.mid(512, 512) + stored.mid(1536);
        }
        const QByteArray bytes = made.bytes();
        CompoundFile file;
        QString error;
        ASSERT_TRUE(file.open(bytes, error)) << error.toStdString();
        QByteArrayView view;
        QByteArray storage;
        ASSERT_TRUE(file.streamView(u"Workbook", view, storage, 1 << 20, error))
            << error.toStdString();
        EXPECT_EQ(view, stored) << shuffled;
        EXPECT_EQ(view.data() == storage.constData(), shuffled);
        QByteArray out;
        ASSERT_TRUE(file.readStream(u"Workbook", out, 1 << 20, error)) << error.toStdString();
        EXPECT_EQ(out, stored) << shuffled;
    }
}

// Files written by another writer (libgsf) read back stream for stream, whether a stream
// lies in the mini stream, in sectors, or across both sides of the cutoff.
TEST(CompoundFile, StreamsOfAnotherWriterReadBack)
{
    QList<QPair<const char *, QByteArray>> streams;
    const char *names[] = {"Empty", "Tiny", "Under", "Cutoff", "Large", "Odd"};
    const qsizetype sizes[] = {0, 1, 4095, 4096, 300000, 70001};
    for (int i = 0; i < 6; ++i) {
        QByteArray bytes;
        for (qsizetype k = 0; k < sizes[i]; ++k)
            bytes += char((k * 7 + i) % 251);
        streams.append({names[i], bytes});
    }
    const QByteArray file = lx_test_documents::CompoundFile(streams);
    CompoundFile read;
    QString error;
    ASSERT_TRUE(read.open(file, error)) << error.toStdString();
    for (const auto &[name, bytes] : streams) {
        QByteArray out;
        ASSERT_TRUE(read.readStream(QString::fromLatin1(name), out, 1 << 20, error))
            << name << ": " << error.toStdString();
        EXPECT_EQ(out, bytes) << name;
    }
}

// A 1 MB file whose header claims two thousand FAT sectors, all of them one sector, and a
// DIFAT chain that points back at itself: .xls and .doc alike are refused with the reason,
// before any table is built from it.
TEST(CompoundFile, FatSectorsNamedOverAndOverAreRefused)
{
    constexpr int kSectors = 2048;
    QByteArray bytes = QByteArray::fromHex("D0CF11E0A1B11AE1") + QByteArray(504, '\0');
    put16(bytes, 0x1A, 3);
    put16(bytes, 0x1C, 0xFFFE);
    put16(bytes, 0x1E, 9);
    put16(bytes, 0x20, 6);
    put32(bytes, 0x2C, 2000);
    put32(bytes, 0x44, 7); // the DIFAT's first sector
    put32(bytes, 0x48, 18);
    bytes += QByteArray(kSectors * 512, '\0');
    const qsizetype difat = (7 + 1) * 512;
    struct Case
    {
        const char *name;
        quint32 next; // the DIFAT sector's link
        quint32 fatCount;
        const char *reason;
    };
    const Case cases[] = {
        {"difat_chain_points_at_itself", 7, 2000, "loops"},
        {"fat_sectors_all_one_sector", kEnd, 200, "loops"},
        {"difat_chain_ends_early", kEnd, 300, "ends early"},
        {"fat_count_beyond_the_files_sectors", kEnd, 5000, "claim more sectors"},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        put32(bytes, difat + 508, c.next);
        put32(bytes, 0x2C, c.fatCount);
        QString text = QStringLiteral("stale");
        QString error;
        EXPECT_FALSE(lx::documents::DocText(bytes, text, error)) << c.name;
        EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << c.name << error.toStdString();
        EXPECT_TRUE(text.isEmpty());
        const QString xls = dir.filePath(QStringLiteral("fat.xls"));
        lx_test_documents::WriteFileBytes(xls, bytes);
        text = QStringLiteral("stale");
        EXPECT_FALSE(lx::documents::WorkbookText(xls, text, error)) << c.name;
        EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << c.name << error.toStdString();
        EXPECT_TRUE(error.startsWith(QLatin1String("damaged workbook"))) << error.toStdString();
        EXPECT_TRUE(text.isEmpty());
    }
}

} // namespace compound_file_test
