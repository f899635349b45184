/*
 * Exercises TMyMemoryStream, which brings a text, either a plain file or a zip member, into memory
 * in chunks of at most 2097152 bytes. Tests write known bytes into a temporary folder, build a
 * loader on them and compare what comes back with the source. The normal order of calls is in
 * loadAll: AnalyseTextSize first, then BytesLoadedFromAFile repeatedly, the end of one chunk
 * serving as the start of the next. Other tests make single loads from chosen starts, from damaged
 * archives or past 2 GiB. A zip member is addressed by archive path plus member name, and an entry
 * index counted from 1 decides between members.
 */
#include "model/file_buf_handler.h"
#include "platform/zip/zip_archive.h"
#include "runtime/scrambling.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

// A failed ASSERT_ here returns from this helper only: the test is marked as failed but carries on
// after the call.
void writeFile(const QString &name, const QByteArray &bytes)
{
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// The same seed gives the same bytes, so a failure can be repeated. Only the letters a to z occur,
// one byte each, so a chunk put in the wrong place shows up in the comparison while the text holds
// no byte order mark.
QByteArray randomBytes(qsizetype n, quint32 seed)
{
    QRandomGenerator gen(seed);
    QByteArray b(n, Qt::Uninitialized);
    for (qsizetype i = 0; i < n; ++i)
        b[i] = char('a' + gen.bounded(26));
    return b;
}

// Writes the low byte of each unit first whatever the machine's own byte order, to match the FF FE
// mark that the tests put in front.
QByteArray utf16(const QString &s)
{
    QByteArray b(s.size() * 2, Qt::Uninitialized);
    qToLittleEndian<char16_t>(s.utf16(), s.size(), b.data());
    return b;
}

// What a whole series of loads produced: the joined text, the position where each chunk began, and
// whether the blocks were closed properly. One bad block turns blocksEndRight false for good.
struct Joined
{
    QByteArray bytes;
    std::vector<qint64> starts;
    bool blocksEndRight = true;
};

// Loads chunk after chunk as the buffer processor does, joining the loaded bytes.
Joined loadAll(TMyMemoryStream &loader, bool force = false, std::int32_t entry = 0)
{
    Joined j;
    // A text that cannot be measured gives an empty result in which blocksEndRight is still true,
    // so callers have to check the bytes or starts as well.
    if (!loader.AnalyseTextSize(entry))
        return j;
    qint64 start = 0;
    // The guard ends the loop if a loader keeps returning data without moving forward; the texts
    // here need three chunks at the most.
    for (int guard = 0; guard < 10000; ++guard) {
        const TBytesLoadedRec got = loader.BytesLoadedFromAFile(force, entry, start);
        if (got.loaded <= 0)
            break;
        j.starts.push_back(loader.fGetChunkFrom);
        j.bytes.append(loader.Memory(), got.loaded);
        const char *tail = loader.Memory() + got.loaded;
        // A block is 12 bytes longer than its text, and the text is followed by a space and zeros.
        // For 3 loaded bytes that makes 15 allocated.
        j.blocksEndRight = j.blocksEndRight && got.allocated == got.loaded + 12 && tail[0] == ' ' &&
                           tail[1] == 0 && tail[2] == 0 && tail[3] == 0;
        // The loader's own end position is used, not start + loaded, so a chunk that was cut back
        // is continued from where it really ended.
        start = loader.Last_chunk_ended_at;
        if (start >= loader.fcomplete_file_size)
            break;
    }
    return j;
}

// GoogleTest builds a new fixture for each test, so files of the same name in two tests never
// meet. The folder is removed with the fixture, after the test body has ended.
class Loader : public ::testing::Test
{
protected:
    QString file(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }
    QTemporaryDir dir;
};

// Two full chunks and a part: 2 * 2097152 = 4194304, which leaves 805696 bytes for a third load.
constexpr qint64 kTextBytes = 5000000;

TEST_F(Loader, PlainTextComesInChunksThatJoinToItsBytes)
{
    const QByteArray text = randomBytes(kTextBytes, 1);
    writeFile(file("plain.txt"), text);
    TMyMemoryStream loader(file("plain.txt"), true, 0, 10000, false);
    const Joined j = loadAll(loader);
    // The count is 2 although three loads are needed: 5000000 / 2097152 gives 2 whole chunks, and
    // the remainder is not counted.
    EXPECT_EQ(loader.fchunks_altogether, 2);
    EXPECT_EQ(j.starts, (std::vector<qint64>{0, 2097152, 4194304}));
    EXPECT_TRUE(j.blocksEndRight);
    EXPECT_EQ(j.bytes, text);
}

// A member comes chunk by chunk like a plain file, each block one chunk long whatever the
// member's size; a chunk that starts inside the one before (cut back) or before it gets the
// member's own bytes.
TEST_F(Loader, ZipMemberComesInChunksByIndex)
{
    const QByteArray text = randomBytes(kTextBytes, 2);
    {
        lx::zip::ZipArchive z;
        ASSERT_TRUE(z.open(file("t.zip"), lx::zip::ZipArchive::Mode::Create));
        ASSERT_TRUE(z.addBuffer(QStringLiteral("first.txt"), QByteArray("first")));
        ASSERT_TRUE(z.addBuffer(QStringLiteral("text.txt"), text));
        ASSERT_TRUE(z.close());
    }
    TMyMemoryStream loader(file("t.zip") + QStringLiteral("/text.txt"), true, 0, 10000, true);
    // Entry 2 is text.txt, because first.txt was added before it and entries count from 1.
    const Joined j = loadAll(loader, false, 2);
    EXPECT_EQ(loader.fchunks_altogether, 2);
    EXPECT_EQ(j.starts, (std::vector<qint64>{0, 2097152, 4194304}));
    EXPECT_TRUE(j.blocksEndRight);
    EXPECT_EQ(j.bytes, text);

    // Starts inside the last chunk's end, before it, after a gap, and past the end.
    TMyMemoryStream again(file("t.zip") + QStringLiteral("/text.txt"), true, 0, 10000, true);
    ASSERT_TRUE(again.AnalyseTextSize(2));
    // The order matters, since each load follows the state left by the one before. After the load
    // at 0, the second start goes back 30000 bytes into that chunk; 1000 then lies before the
    // chunk last read, and 4500000 leaves a gap after its end at 2098152. The last two starts give
    // 7 bytes and none.
    for (const qint64 start : {qint64(0), qint64(2097152 - 30000), qint64(2097152 - 5),
                               qint64(1000), qint64(4500000), kTextBytes - 7, kTextBytes}) {
        SCOPED_TRACE(start);
        const TBytesLoadedRec got = again.BytesLoadedFromAFile(false, 2, start);
        EXPECT_EQ(again.fGetChunkFrom, start);
        EXPECT_EQ(QByteArray(again.Memory(), got.loaded), text.mid(start, 2097152));
        // Starting exactly at the end loads nothing but is no error, which sets it apart from a
        // damaged member.
        EXPECT_TRUE(again.ErrorString().isEmpty());
    }
}

// A member far larger than its archive is read whole, each block closed by the space and
// zeros; two members of the same name are told apart by their index.
TEST_F(Loader, ZipMemberFarLargerThanItsArchiveAndRepeatedNamesGoByIndex)
{
    {
        lx::zip::ZipArchive z;
        ASSERT_TRUE(z.open(file("r.zip"), lx::zip::ZipArchive::Mode::Create));
        ASSERT_TRUE(z.addBuffer(QStringLiteral("a.txt"), QByteArray(3000000, 'a')));
        ASSERT_TRUE(z.addBuffer(QStringLiteral("b.txt"), QByteArray("second")));
        ASSERT_TRUE(z.close());
    }
    QFile f(file("r.zip"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray bytes = f.readAll();
    f.close();
    // Proves that the member really was compressed: 3000000 bytes of text in an archive below
    // 100000 bytes.
    ASSERT_LT(bytes.size(), 100000);
    // Both names have five characters, so the replacement moves nothing and the archive's offsets
    // stay true. It changes the name in the local header and in the central directory alike, and
    // the checksum covers only the content.
    bytes.replace(QByteArray("b.txt"), QByteArray("a.txt"));
    writeFile(file("r.zip"), bytes);
    TMyMemoryStream big(file("r.zip") + QStringLiteral("/a.txt"), true, 0, 10000, true);
    const Joined j = loadAll(big, false, 1);
    EXPECT_EQ(j.bytes, QByteArray(3000000, 'a'));
    EXPECT_TRUE(j.blocksEndRight);
    EXPECT_EQ(big.Last_chunk_ended_at, 3000000);
    TMyMemoryStream second(file("r.zip") + QStringLiteral("/a.txt"), true, 0, 10000, true);
    EXPECT_EQ(loadAll(second, false, 2).bytes, QByteArray("second"));
    // Done while the fixture's folder still exists, as that folder is deleted after the test body.
    lx::zip::CloseKeptArchive();
}

// Damaged archives and lying records fail that text cleanly: loaded 0 and a reason.
TEST_F(Loader, DamagedArchivesFailCleanly)
{
    // 13 characters repeated 2000 times make 26000 bytes, well above the cap of 1000 used in one
    // row.
    const QByteArray content = QByteArray("hello world, ").repeated(2000);
    {
        lx::zip::ZipArchive z;
        ASSERT_TRUE(z.open(file("good.zip"), lx::zip::ZipArchive::Mode::Create));
        ASSERT_TRUE(z.addBuffer(QStringLiteral("m.txt"), content));
        ASSERT_TRUE(z.close());
    }
    QFile f(file("good.zip"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray good = f.readAll();
    const qsizetype central = good.indexOf("PK\x01\x02");
    ASSERT_GT(central, 0);
    // Writes a false uncompressed size in both places a zip keeps it: byte 22 of the local header
    // and byte 24 of the central directory record. Changing both keeps the two records in
    // agreement, so only the unpacked data can contradict them.
    const auto withSize = [&](quint32 size) {
        QByteArray b = good;
        qToLittleEndian<quint32>(size, b.data() + 22);
        qToLittleEndian<quint32>(size, b.data() + central + 24);
        return b;
    };
    QByteArray flipped = good;
    // 30 bytes of fixed header and 5 of the name m.txt come first, so with no extra field this is
    // the ninth byte of the compressed data.
    flipped[30 + 5 + 8] = char(flipped[30 + 5 + 8] ^ 0x55);
    struct Row
    {
        const char *name;
        QByteArray bytes;
        qint64 cap;
        std::int32_t entry;
    };
    const Row rows[] = {
        {"sound", good, lx::zip::kDefaultMaxEntrySize, 1},
        {"flipped_data", flipped, lx::zip::kDefaultMaxEntrySize, 1},
        {"record_too_small", withSize(100), lx::zip::kDefaultMaxEntrySize, 1},
        {"record_too_large", withSize(content.size() + 100), lx::zip::kDefaultMaxEntrySize, 1},
        {"above_the_cap", good, 1000, 1},
        {"truncated", good.left(good.size() / 2), lx::zip::kDefaultMaxEntrySize, 1},
        {"no_such_entry", good, lx::zip::kDefaultMaxEntrySize, 5},
        {"not_an_archive", QByteArray("plain text"), lx::zip::kDefaultMaxEntrySize, 1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QString name = dir.filePath(QString::fromLatin1(row.name) + QStringLiteral(".zip"));
        writeFile(name, row.bytes);
        TMyMemoryStream loader(name + QStringLiteral("/m.txt"), true, 0, 10000, true);
        loader.MaxEntrySize = row.cap;
        // AnalyseTextSize is not called first; the sound row shows that a load also works on its
        // own.
        const TBytesLoadedRec got = loader.BytesLoadedFromAFile(false, row.entry, 0);
        const bool sound = std::string(row.name) == "sound";
        EXPECT_EQ(got.loaded, sound ? content.size() : 0);
        EXPECT_EQ(loader.ErrorString().isEmpty(), sound);
        // The closing space is there after a failure too: loaded is then 0, so Memory() must still
        // point to a block that begins with a space.
        EXPECT_EQ(loader.Memory()[got.loaded], ' ');
    }
    lx::zip::CloseKeptArchive();
}

// A scrambled text is restored chunk by chunk by the place of each unit in the text (the
// second and third chunks too), and its mark never reaches the text.
TEST_F(Loader, ScrambledTextJoinsToTheOriginal)
{
    QString mark = QStringLiteral("the-mark-of-this-text");
    // U+FFFF ends the mark and x fills the field up to 51 units. The mark has 21 characters, so 21
    // + 1 + 29 = 51 units, or 102 bytes.
    QString markField = mark + QChar(0xFFFF);
    markField += QString(51 - markField.size(), QChar(u'x'));
    QString original;
    QRandomGenerator gen(3);
    // 104 is the 2-byte order mark plus the 102-byte mark field; the remaining 4999896 bytes hold
    // 2499948 units.
    const qsizetype units = (kTextBytes - 104) / 2;
    original.reserve(units);
    // Units run from 0x41 to 0x2040, below the surrogates, so each one is a whole character. A
    // line feed comes at every 97th place.
    for (qsizetype i = 0; i < units; ++i)
        original += QChar(char16_t(i % 97 == 0 ? 0x0A : 0x41 + gen.bounded(0x2000)));
    const QByteArray fileBytes = QByteArray("\xFF\xFE", 2) + utf16(markField) +
                                 utf16(TextFileContentsEsculhambado(original, mark));
    // Scrambling has to keep the length, or the chunk starts expected below would no longer hold.
    ASSERT_EQ(fileBytes.size(), kTextBytes);
    writeFile(file("s.LXencrypted"), fileBytes);
    TMyMemoryStream loader(file("s.LXencrypted"), true, 0, 10000, false);
    const Joined j = loadAll(loader);
    EXPECT_TRUE(loader.encrypted_stream);
    EXPECT_EQ(loader.encryption_mark_size, 102u);
    EXPECT_EQ(j.starts.size(), 3u);
    // The mark field comes back as 51 spaces rather than being cut out, so positions in the loaded
    // text equal positions in the file.
    const QByteArray expected =
        QByteArray("\xFF\xFE", 2) + utf16(QString(51, QChar(u' '))) + utf16(original);
    EXPECT_TRUE(j.bytes == expected);

    // The same as a zip member.
    {
        lx::zip::ZipArchive z;
        ASSERT_TRUE(z.open(file("s.zip"), lx::zip::ZipArchive::Mode::Create));
        ASSERT_TRUE(z.addBuffer(QStringLiteral("s.LXencrypted"), fileBytes));
        ASSERT_TRUE(z.close());
    }
    TMyMemoryStream member(file("s.zip") + QStringLiteral("/s.LXencrypted"), true, 0, 10000, true);
    const Joined m = loadAll(member, false, 1);
    EXPECT_TRUE(member.encrypted_stream);
    EXPECT_EQ(m.starts.size(), 3u);
    EXPECT_TRUE(m.bytes == expected);

    // Shorter than its mark: loaded as it is, the mark part blanked, nothing past the block.
    writeFile(file("short.lxENCRYPTED"), fileBytes.left(50));
    // The 50 bytes are the byte order mark and 24 units of the mark field, so 24 spaces are
    // expected after the FF FE.
    TMyMemoryStream tiny(file("short.lxENCRYPTED"), true, 0, 10000, false);
    EXPECT_EQ(loadAll(tiny).bytes, expected.left(50));
}

TEST(LoaderNames, WhichTextsCountAsScrambled)
{
    struct Row
    {
        const char *name;
        bool force;
        bool scrambled;
    };
    // The extension is matched without regard to case. Force adds other extensions but not .txt,
    // and the last row shows that an extension on the folder does not count for a file that has
    // none.
    const Row rows[] = {
        {"/t/a.LXencrypted", false, true}, {"/t/a.lxENCRYPTED", false, true},
        {"/t/a.txt", true, false},         {"/t/a.other", true, true},
        {"/t/a.other", false, false},      {"/t.LXencrypted/a", true, false},
    };
    for (const Row &row : rows)
        EXPECT_EQ(IsScrambledTextName(QString::fromLatin1(row.name), row.force), row.scrambled)
            << row.name;
}

TEST_F(Loader, BlocksWindowsAndBoundaries)
{
    writeFile(file("abc.txt"), "abc");
    TMyMemoryStream abc(file("abc.txt"), true, 0, 10000, false);
    const TBytesLoadedRec got = abc.BytesLoadedFromAFile(false, 0, 0);
    EXPECT_EQ(got.loaded, 3);
    EXPECT_EQ(got.allocated, 15);
    // The length is given because the expected bytes contain zeros, at which a plain C string
    // would end.
    EXPECT_EQ(QByteArray(abc.Memory(), 7), QByteArray("abc \0\0\0", 7));
    EXPECT_EQ(abc.BytesLoadedFromAFile(false, 0, 3).loaded, 0); // at the end

    const QByteArray text = randomBytes(20000, 4);
    writeFile(file("w.txt"), text);
    TMyMemoryStream window(file("w.txt"), false, 1000, 10000, false);
    const TBytesLoadedRec w = window.BytesLoadedFromAFile(false, 0, 0);
    // With false as second argument the loader reads one window instead of whole chunks. Asked for
    // 1000, it begins at 768 and loads 9998 bytes, and the zip member below must give the same
    // window.
    EXPECT_EQ(window.fGetChunkFrom, 768);
    EXPECT_EQ(w.loaded, 9998);
    EXPECT_EQ(QByteArray(window.Memory(), w.loaded), text.mid(768, 9998));
    {
        lx::zip::ZipArchive z;
        ASSERT_TRUE(z.open(file("w.zip"), lx::zip::ZipArchive::Mode::Create));
        ASSERT_TRUE(z.addBuffer(QStringLiteral("w.txt"), text));
        ASSERT_TRUE(z.close());
    }
    TMyMemoryStream zipWindow(file("w.zip") + QStringLiteral("/w.txt"), false, 1000, 10000, true);
    const TBytesLoadedRec zw = zipWindow.BytesLoadedFromAFile(false, 1, 0);
    EXPECT_EQ(QByteArray(zipWindow.Memory(), zw.loaded), text.mid(768, 9998));
    lx::zip::CloseKeptArchive();

    writeFile(file("exact.txt"), QByteArray(2097152, 'e'));
    TMyMemoryStream exact(file("exact.txt"), true, 0, 10000, false);
    ASSERT_TRUE(exact.AnalyseTextSize(0));
    // A text of exactly one chunk must not count an empty second one.
    EXPECT_EQ(exact.fchunks_altogether, 1);

    TMyMemoryStream folder(dir.path(), true, 0, 10000, false);
    // A folder is refused when measured and again when loaded, the second time with a reason in
    // ErrorString.
    EXPECT_FALSE(folder.AnalyseTextSize(0));
    EXPECT_EQ(folder.BytesLoadedFromAFile(false, 0, 0).loaded, 0);
    EXPECT_FALSE(folder.ErrorString().isEmpty());
    TMyMemoryStream missing(file("missing.txt"), true, 0, 10000, false);
    EXPECT_EQ(missing.BytesLoadedFromAFile(false, 0, 0).loaded, 0);
}

// Sizes and positions past 2 GiB are 64-bit: a sparse 3 GiB text is measured and read there.
TEST_F(Loader, TextsAbove2GiBKeepTheirPositions)
{
    // The cast comes before the shift because 3 << 30 does not fit in a 32-bit int.
    const qint64 size = qint64(3) << 30;
    QFile f(file("big.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    if (!f.resize(size))
        GTEST_SKIP() << "no sparse files here";
    // Only the last byte is written, so where sparse files work the 3 GiB take hardly any disk
    // space, and the z proves that the read reached the true end.
    ASSERT_TRUE(f.seek(size - 1));
    ASSERT_TRUE(f.putChar('z'));
    f.close();
    TMyMemoryStream loader(file("big.txt"), true, 0, 10000, false);
    ASSERT_TRUE(loader.AnalyseTextSize(0));
    EXPECT_EQ(loader.fcomplete_file_size, size);
    // 3221225472 / 2097152 = 1536 with nothing left over.
    EXPECT_EQ(loader.fchunks_altogether, 1536);
    EXPECT_FALSE(loader.FitsIn32BitPositions());
    const TBytesLoadedRec got = loader.BytesLoadedFromAFile(false, 0, size - 1000);
    EXPECT_EQ(got.loaded, 1000);
    EXPECT_EQ(loader.fGetChunkFrom, size - 1000);
    EXPECT_EQ(loader.Last_chunk_ended_at, size);
    EXPECT_EQ(loader.Memory()[999], 'z');
}

} // namespace
