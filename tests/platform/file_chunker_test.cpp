/*
 * Cuts a file into numbered chunks, joins them again, and checks the bytes on disk at each stage.
 * The fixture holds a temporary folder with "chunks" and "out" inside it: cut() fills the first
 * and remembers the first chunk's name, and restore() starts from that name and fills the second,
 * so cut() has to run before restore(). Other tests read the chunk header at fixed offsets, or
 * damage chunks between the two steps and expect a failure that leaves no output behind.
 */
#include "platform/files/file_chunker.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

namespace {

class ChunkerTest : public ::testing::Test
{
public:
    // With the chunk size of 100000 used in cut(), the 250000 bytes make three pieces of 100000,
    // 100000 and 50000, so the last one is short.
    void SetUp() override
    {
        QDir().mkpath(dir.filePath(QStringLiteral("chunks")));
        QDir().mkpath(dir.filePath(QStringLiteral("out")));
        original.resize(250000);
        // The pattern repeats every 251 bytes, which does not divide 100000, so the pieces start
        // at different points of it and a swapped piece changes the result. The largest product,
        // 249999 * 7919, still fits a 32-bit int.
        for (int i = 0; i < original.size(); ++i)
            original[i] = char((i * 7919) % 251);
        source = write(QStringLiteral("big.bin"), original);
    }
    QString write(const QString &relative, const QByteArray &bytes)
    {
        QFile f(dir.filePath(relative));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }
    QByteArray read(const QString &relative)
    {
        QFile f(dir.filePath(relative));
        // The marker keeps a file that cannot be opened from passing as an empty one.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    int cut(bool compress)
    {
        TFileChunker chunker;
        chunker.ChunkSize = 100000;
        chunker.Compress = compress;
        const int n = chunker.MakeChunkFiles(source, dir.filePath(QStringLiteral("chunks")));
        first = chunker.FirstChunk();
        return n;
    }
    // Uses a new chunker, so nothing carries over from the cutting except the files and the name
    // in first. The result and the error are copied out before the chunker goes away.
    bool restore(bool deleteChunks = false)
    {
        TFileChunker chunker;
        chunker.DeleteChunksAfterRestoring = deleteChunks;
        const bool ok = chunker.RestoreAllChunks(first, dir.filePath(QStringLiteral("out")));
        restored = chunker.RestoredFile();
        error = chunker.Error();
        return ok;
    }
    QStringList entries(const QString &relative)
    {
        // Hidden files are listed as well, so a leftover under a dot name would show up; folders
        // are not listed.
        return QDir(dir.filePath(relative))
            .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    // NOLINTBEGIN(misc-non-private-member-variables-in-classes)
    QTemporaryDir dir;
    QByteArray original;
    QString source, first, restored, error;
    // NOLINTEND(misc-non-private-member-variables-in-classes)
};

TEST_F(ChunkerTest, RoundTripPlainAndCompressed)
{
    for (const bool compress : {false, true}) {
        // The second pass needs an empty folder, since a restore does not replace an existing
        // file. The chunks of the first pass stay and are cut over.
        QDir(dir.filePath(QStringLiteral("out"))).removeRecursively();
        QDir().mkpath(dir.filePath(QStringLiteral("out")));
        ASSERT_EQ(cut(compress), 3);
        EXPECT_EQ(first, dir.filePath(QStringLiteral("chunks/big.bin.001")));
        EXPECT_EQ(entries(QStringLiteral("chunks")),
                  (QStringList{QStringLiteral("big.bin.001"), QStringLiteral("big.bin.002"),
                               QStringLiteral("big.bin.003")}));
        // The flag does double duty: the plain pass keeps its chunks and the compressed pass asks
        // for them to be deleted, which gives the 3 and the 0 expected below.
        ASSERT_TRUE(restore(compress)) << error.toStdString();
        EXPECT_EQ(restored, dir.filePath(QStringLiteral("out/big.bin")));
        EXPECT_EQ(read(QStringLiteral("out/big.bin")), original);
        // "delete chunks afterwards" after a restore that succeeded.
        EXPECT_EQ(entries(QStringLiteral("chunks")).size(), compress ? 0 : 3);
    }
}

TEST_F(ChunkerTest, HeaderFields)
{
    // The last chunk is read because its piece size, 250000 - 2 * 100000 = 50000, differs from the
    // chunk size. Without compression the payload equals the piece, so it can be compared
    // directly: it starts at 58 + 7 = 65.
    ASSERT_EQ(cut(false), 3);
    const QByteArray chunk = read(QStringLiteral("chunks/big.bin.003"));
    const char *p = chunk.constData();
    EXPECT_EQ(QByteArray(p, 8), QByteArray("LXCHUNK\0", 8)); // magic
    EXPECT_EQ(qFromLittleEndian<quint16>(p + 8), 1);         // version
    EXPECT_EQ(qFromLittleEndian<quint16>(p + 10), 0);        // flags
    EXPECT_EQ(qFromLittleEndian<quint64>(p + 20), 250000u);  // total size
    EXPECT_EQ(qFromLittleEndian<quint32>(p + 28), 3u);       // index
    EXPECT_EQ(qFromLittleEndian<quint32>(p + 32), 3u);       // count
    EXPECT_EQ(qFromLittleEndian<quint64>(p + 36), 50000u);   // piece size
    EXPECT_EQ(qFromLittleEndian<quint64>(p + 44), 50000u);   // payload size
    EXPECT_EQ(qFromLittleEndian<quint16>(p + 56), 7);        // name length
    EXPECT_EQ(QByteArray(p + 58, 7), "big.bin");             // name
    EXPECT_EQ(chunk.size(), 58 + 7 + 50000);
    EXPECT_EQ(chunk.mid(65), original.mid(200000));
}

// The CRC-32 of zlib and of the gzip format, bit by bit: the reference for the header's CRC.
quint32 referenceCrc(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        // Without the cast a negative char would be sign-extended and disturb the upper 24 bits.
        crc ^= static_cast<unsigned char>(c);
        // Subtracting the low bit from zero gives all ones or all zeros, so the polynomial is
        // applied only when the bit shifted out was 1.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Each chunk's CRC is the CRC-32 of its piece, for piece sizes around the block sizes that
// the fast path folds (16 and 64 bytes) and past its block reads.
TEST_F(ChunkerTest, HeaderCrcIsTheCrc32OfThePiece)
{
    QByteArray bytes(3 * 1000003, Qt::Uninitialized);
    quint32 seed = 12345;
    for (char &c : bytes) {
        // A fixed seed gives the same bytes in each run, and the unsigned arithmetic wraps by
        // definition. The byte is taken from high bits because the low bits of such a generator
        // repeat after short periods.
        seed = seed * 1103515245u + 12345u;
        c = char(seed >> 23);
    }
    for (const std::int64_t size :
         {std::int64_t(1), std::int64_t(15), std::int64_t(16), std::int64_t(63), std::int64_t(64),
          std::int64_t(65), std::int64_t(127), std::int64_t(4113), std::int64_t(1000003),
          std::int64_t(3 * 1000003)}) {
        // Three pieces and 5 bytes more, limited to the buffer: size 16 gives 53 bytes in four
        // chunks, size 1 gives 8 bytes in eight, and the largest size gives just one. The count
        // stays below ten, which the "00" in the chunk name below relies on.
        const QByteArray whole = bytes.left(std::min<qsizetype>(bytes.size(), 3 * size + 5));
        source = write(QStringLiteral("crc.bin"), whole);
        QDir(dir.filePath(QStringLiteral("chunks"))).removeRecursively();
        QDir().mkpath(dir.filePath(QStringLiteral("chunks")));
        TFileChunker chunker;
        chunker.ChunkSize = size;
        const int count = chunker.MakeChunkFiles(source, dir.filePath(QStringLiteral("chunks")));
        ASSERT_GT(count, 0);
        // The second chunk, where there is one, shows that the CRC starts afresh for each piece.
        for (int index = 1; index <= std::min(count, 2); ++index) {
            const QByteArray chunk =
                read(QStringLiteral("chunks/crc.bin.00") + QString::number(index));
            const QByteArray piece = whole.mid((index - 1) * size, size);
            ASSERT_EQ(chunk.size(), 58 + 7 + piece.size()) << size;
            EXPECT_EQ(qFromLittleEndian<quint32>(chunk.constData() + 52), referenceCrc(piece))
                << "piece size " << size << ", chunk " << index;
        }
    }
}

// A chunk that cannot be written fails the cutting: the chunks written before it are removed,
// and the error names it.
TEST_F(ChunkerTest, AFailedChunkRemovesTheChunksWritten)
{
    for (const char *blocked : {"big.bin.002", "big.bin.003"}) {
        QDir(dir.filePath(QStringLiteral("chunks"))).removeRecursively();
        // A folder in the chunk's place stops the file from being created, whatever rights the
        // test runs with. entries() lists files only, so this folder does not upset the check for
        // an empty result.
        QDir().mkpath(dir.filePath(QStringLiteral("chunks/") + QLatin1String(blocked)));
        TFileChunker chunker;
        chunker.ChunkSize = 100000;
        EXPECT_EQ(chunker.MakeChunkFiles(source, dir.filePath(QStringLiteral("chunks"))), 0);
        EXPECT_TRUE(chunker.Error().contains(QLatin1String(blocked)))
            << chunker.Error().toStdString();
        EXPECT_EQ(entries(QStringLiteral("chunks")), QStringList()) << blocked;
        EXPECT_TRUE(chunker.FirstChunk().isEmpty());
    }
}

// Each way the chunks can be wrong: the restore fails and leaves nothing in the folder.
struct DamageRow
{
    const char *name;
    std::function<void(ChunkerTest &)> damage;
};

// The parameter is just a row's name, so a new row in damageRows() runs only once its name is also
// in the list of values below.
class ChunkerDamage : public ChunkerTest, public ::testing::WithParamInterface<const char *>
{
};

const std::vector<DamageRow> &damageRows()
{
    static const std::vector<DamageRow> rows{
        {"missing",
         [](ChunkerTest &t) {
             QFile::remove(t.dir.filePath(QStringLiteral("chunks/big.bin.002")));
         }},
        {"reordered",
         [](ChunkerTest &t) {
             const QString two = t.dir.filePath(QStringLiteral("chunks/big.bin.002"));
             const QString three = t.dir.filePath(QStringLiteral("chunks/big.bin.003"));
             // QFile::rename does not overwrite, so the swap goes through a third name. Each chunk
             // stays intact and only its place is wrong.
             QFile::rename(two, two + QStringLiteral(".x"));
             QFile::rename(three, two);
             QFile::rename(two + QStringLiteral(".x"), three);
         }},
        {"foreign",
         [](ChunkerTest &t) {
             // This chunk comes from the compressed cutting in the test body, while the other two
             // will come from the plain cutting that follows.
             const QByteArray keep = t.read(QStringLiteral("chunks/big.bin.001"));
             ASSERT_EQ(t.cut(false), 3); // a second cutting: another file id
             t.write(QStringLiteral("chunks/big.bin.001"), keep);
         }},
        {"damaged_payload",
         [](ChunkerTest &t) {
             QByteArray c = t.read(QStringLiteral("chunks/big.bin.002"));
             // One flipped bit leaves the length as it was, so a check of sizes alone would miss
             // it.
             c[c.size() - 10] = char(c[c.size() - 10] ^ 1);
             t.write(QStringLiteral("chunks/big.bin.002"), c);
         }},
        {"truncated",
         [](ChunkerTest &t) {
             const QByteArray c = t.read(QStringLiteral("chunks/big.bin.003"));
             t.write(QStringLiteral("chunks/big.bin.003"), c.left(c.size() - 5));
         }},
        {"not_a_chunk",
         [](ChunkerTest &t) { t.write(QStringLiteral("chunks/big.bin.002"), "hello"); }},
    };
    return rows;
}

TEST_P(ChunkerDamage, RestoreFailsCleanly)
{
    ASSERT_EQ(cut(true), 3);
    // A name that matches no row would damage nothing; the restore would then succeed and fail the
    // test.
    for (const DamageRow &row : damageRows())
        if (std::string(row.name) == GetParam())
            row.damage(*this);
    EXPECT_FALSE(restore(true));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(entries(QStringLiteral("out")).isEmpty());
    // "delete chunks afterwards" waits for a restore that succeeded.
    EXPECT_FALSE(entries(QStringLiteral("chunks")).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Chunks, ChunkerDamage,
                         ::testing::Values("missing", "reordered", "foreign", "damaged_payload",
                                           "truncated", "not_a_chunk"),
                         [](const ::testing::TestParamInfo<const char *> &row) {
                             return std::string(row.param);
                         });

TEST_F(ChunkerTest, RestoreNeverReplacesAnExistingFile)
{
    ASSERT_EQ(cut(false), 3);
    write(QStringLiteral("out/big.bin"), "keep me");
    EXPECT_FALSE(restore());
    EXPECT_EQ(read(QStringLiteral("out/big.bin")), "keep me");
    // Also shows that the refused restore left no partial file beside the old one.
    EXPECT_EQ(entries(QStringLiteral("out")), QStringList{QStringLiteral("big.bin")});
}

// The name in a header is outside input: only its last part is used, inside the folder.
TEST_F(ChunkerTest, HeaderNameStaysInsideTheRestoreFolder)
{
    source = write(QStringLiteral("abcd"), original);
    ASSERT_EQ(cut(false), 3);
    QByteArray c = read(QStringLiteral("chunks/abcd.001"));
    // The new name has the same four bytes of length, so the name length and the payload offset
    // still hold, and the CRC covers the piece and not the name. Only the first chunk is changed,
    // so its name is the one that decides the restored file's.
    c.replace(58, 4, "../e");
    write(QStringLiteral("chunks/abcd.001"), c);
    ASSERT_TRUE(restore()) << error.toStdString();
    EXPECT_EQ(restored, dir.filePath(QStringLiteral("out/e")));
    EXPECT_EQ(read(QStringLiteral("out/e")), original);
}

TEST_F(ChunkerTest, RefusesFoldersAndFifos)
{
    // Opening a FIFO for reading blocks until a writer comes, so a chunker that simply opened its
    // source would hang here.
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    for (const QString &name : {fifo, dir.filePath(QStringLiteral("chunks"))}) {
        TFileChunker chunker;
        EXPECT_EQ(chunker.MakeChunkFiles(name, dir.filePath(QStringLiteral("out"))), 0);
        EXPECT_FALSE(chunker.Error().isEmpty());
    }
    EXPECT_TRUE(entries(QStringLiteral("out")).isEmpty());
}

} // namespace
