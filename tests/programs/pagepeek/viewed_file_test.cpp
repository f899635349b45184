#include "platform/system/native_names.h"
#include "programs/pagepeek/dump_rows.h"
#include "programs/pagepeek/viewed_file.h"
#include "programs/pagepeek/viewer_views.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void writeFile(const QString &name, const QByteArray &bytes)
{
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST(ViewedFile, RefusesWhatIsNotARegularFileWithoutHanging)
{
    QTemporaryDir dir;
    ViewedFile f;
    EXPECT_EQ(f.open(dir.filePath(QStringLiteral("missing"))), ViewedFile::OpenResult::Missing);
    EXPECT_EQ(f.open(dir.path()), ViewedFile::OpenResult::NotRegular);
    const QString fifo = dir.filePath(QStringLiteral("pipe"));
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    EXPECT_EQ(f.open(fifo), ViewedFile::OpenResult::NotRegular);
    EXPECT_EQ(f.open(QStringLiteral("/dev/zero")), ViewedFile::OpenResult::NotRegular);
    EXPECT_FALSE(f.isOpen());
}

TEST(ViewedFile, OpensANameThatIsNotUtf8)
{
    QTemporaryDir dir;
    const QByteArray native = QFile::encodeName(dir.path()) + "/caf\xE9.txt";
    const int fd = ::open(native.constData(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "xyz", 3), 3);
    ::close(fd);
    ViewedFile f;
    ASSERT_EQ(f.open(lx::files::NameFromNative(native)), ViewedFile::OpenResult::Opened);
    EXPECT_EQ(f.size(), 3);
    EXPECT_EQ(f.byteAt(2), 'z');
}

TEST(ViewedFile, StaysConsistentWhenTheFileShrinksAndReloadSeesTheNewSize)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("f.bin"));
    writeFile(name, QByteArray(200000, 'a'));
    ViewedFile f;
    ASSERT_EQ(f.open(name), ViewedFile::OpenResult::Opened);
    EXPECT_EQ(f.byteAt(10), 'a');
    ASSERT_EQ(::truncate(name.toLocal8Bit().constData(), 100), 0);
    // The size stays as opened; bytes the file lost read as 0, never as garbage or a fault.
    EXPECT_EQ(f.size(), 200000);
    std::uint8_t tail[4];
    EXPECT_EQ(f.readDirect(199990, tail, 4), 4);
    EXPECT_EQ(tail[0], 0);
    EXPECT_EQ(f.byteAt(150000), 0);
    EXPECT_EQ(f.byteAt(200000), 0xFF);
    ASSERT_EQ(f.open(name), ViewedFile::OpenResult::Opened);
    EXPECT_EQ(f.size(), 100);
}

TEST(ViewedFile, ReadsTheLastRowOfASparseFileBeyondFourGiB)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("sparse.bin"));
    const std::int64_t size = std::int64_t(5) << 30;
    const int fd = ::open(name.toLocal8Bit().constData(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, "END", 3, off_t(size - 3)), 3);
    ::close(fd);
    ViewedFile f;
    ASSERT_EQ(f.open(name), ViewedFile::OpenResult::Opened);
    EXPECT_EQ(f.size(), size);
    std::uint8_t row[16];
    f.read(size - 16, row, 16);
    EXPECT_EQ(QByteArray(reinterpret_cast<char *>(row + 13), 3), QByteArray("END"));
    char16_t text[256];
    const int n = FormatDumpRow(row, 16, size - 16, 16, TDelicacy::as_bytes, true, text);
    EXPECT_TRUE(QString::fromUtf16(text, n).startsWith(QStringLiteral(" 13FFFFFF0  00 00")))
        << QString::fromUtf16(text, n).toStdString();
    EXPECT_TRUE(QString::fromUtf16(text, n).endsWith(QStringLiteral("45 4E 44  ") +
                                                     QString(13, u' ') + QStringLiteral("END")));
}

struct OffsetCase
{
    const char *name;
    std::int64_t offset;
    bool hex;
    QString text;
};

class RowOffsetTest : public ::testing::TestWithParam<OffsetCase>
{
};

TEST_P(RowOffsetTest, Formats)
{
    EXPECT_EQ(RowOffsetText(GetParam().offset, GetParam().hex), GetParam().text);
}

const OffsetCase kOffsets[] = {
    {"zero_hex", 0, true, QStringLiteral("00000000")},
    {"small_hex", 0x1F0, true, QStringLiteral("000001F0")},
    {"past_4GiB_hex", 0x123456789, true, QStringLiteral("123456789")},
    {"zero_dec", 0, false, QStringLiteral("0")},
    {"thousands", 1234567, false, QStringLiteral("1,234,567")},
    {"past_2GiB_dec", 3221225472, false, QStringLiteral("3,221,225,472")},
};

INSTANTIATE_TEST_SUITE_P(Cases, RowOffsetTest, ::testing::ValuesIn(kOffsets),
                         [](const auto &row) { return std::string(row.param.name); });

TEST(DumpRow, WordsModeShowsUnitsAndBlanksForControlsAndTheMark)
{
    const std::uint8_t bytes[] = {0xFF, 0xFE, 'h', 0, 0x09, 0, 0x42, 0x01, 0xFF};
    char16_t text[256];
    const int n = FormatDumpRow(bytes, 8, 0, 16, TDelicacy::as_words, false, text);
    EXPECT_EQ(QString::fromUtf16(text, n),
              QStringLiteral("         0  FEFF 0068 0009 0142                      ") +
                  QStringLiteral(" h \u0142"));
}

TEST(TextEncoding, JudgedOnTheFirstChunk)
{
    QTemporaryDir dir;
    using Kind = lx::text::StreamDecoder::Kind;
    struct Case
    {
        QByteArray bytes;
        Kind kind;
        int bom;
    };
    // Valid UTF-8 in the first chunk with a bad byte far after it still reads as UTF-8.
    QByteArray late = QByteArray(kFirstChunk + 10, 'a');
    late.append('\xE9');
    const Case cases[] = {
        {QByteArray("\xEF\xBB\xBFx"), Kind::Utf8, 3},
        {QByteArray("\xFF\xFEx\0", 4), Kind::Utf16LE, 2},
        {QByteArray("\xFE\xFF\0x", 4), Kind::Utf16BE, 2},
        {QByteArray("d\xC3\xA9j\xC3\xA0"), Kind::Utf8, 0},
        {QByteArray("d\xE9j\xE0"), Kind::CodePage, 0},
        {QByteArray("cut \xC3"), Kind::CodePage, 0},
        {late, Kind::Utf8, 0},
    };
    for (const Case &c : cases) {
        const QString name = dir.filePath(QStringLiteral("t.bin"));
        writeFile(name, c.bytes);
        ViewedFile f;
        ASSERT_EQ(f.open(name), ViewedFile::OpenResult::Opened);
        const TextEncoding e = JudgeTextEncoding(f, 1252);
        EXPECT_EQ(e.kind, c.kind) << c.bytes.left(8).toHex().toStdString();
        EXPECT_EQ(e.bomLength, c.bom);
    }
}

TEST(TextRows, AreByteRangesThatKeepCharactersWhole)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("t.txt"));
    // "é" (2 bytes) straddles the row boundary at byte 4.
    writeFile(name, QByteArray("abc\xC3\xA9"
                               "def"));
    ViewedFile f;
    ASSERT_EQ(f.open(name), ViewedFile::OpenResult::Opened);
    const TextEncoding e = JudgeTextEncoding(f, 1252);
    EXPECT_EQ(DecodeTextRow(f, 0, 4, e), QStringLiteral("abc\u00E9"));
    EXPECT_EQ(DecodeTextRow(f, 4, 4, e), QStringLiteral("def"));
}

} // namespace
