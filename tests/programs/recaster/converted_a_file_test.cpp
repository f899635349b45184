// Converting one file: outcome, output name and folder, and the bytes written.

#include "platform/system/native_names.h"
#include "programs/recaster/file_conversion.h"
#include "tests/support/file_size_limit.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {
using namespace std::literals;

enum Option : unsigned {
    kOtherDir = 1u << 0,
    kForceTxt = 1u << 1,
    kCopyUnconverted = 1u << 2,
    kRestoreDate = 1u << 3,
    kNoSource = 1u << 4, // the source is not created
};

struct FileCase
{
    const char *name;
    const char *source; // under the source folder S
    std::string_view bytes;
    TSetOfTFileConvertType actions;
    unsigned options;
    TTextConversionResult outcome;
    const char *output; // "S/..." or "D/..."; "" when nothing is written
    std::string_view written;
    int alterations; // -1: not checked
    int codePage = 0;
    const char16_t *rules = u"";
};

QByteArray bytesOf(std::string_view s)
{
    return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

class ConvertingAFile : public testing::TestWithParam<FileCase>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QDir(m_dir.path()).mkpath(QStringLiteral("S"));
        QDir(m_dir.path()).mkpath(QStringLiteral("D"));
    }
    QString path(const QString &rel) const { return m_dir.filePath(rel); }
    static void write(const QString &file, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(file).path());
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    static QByteArray read(const QString &file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QStringList filesUnder(const QString &rel) const
    {
        QStringList out;
        QDirIterator it(path(rel), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            out.append(QDir(m_dir.path()).relativeFilePath(it.next()));
        out.sort();
        return out;
    }

    QTemporaryDir m_dir;
};

TEST_P(ConvertingAFile, GivesOutcomeNameAndBytes)
{
    const FileCase &c = GetParam();
    const QString source = path(QStringLiteral("S/") + QString::fromUtf8(c.source));
    if (!(c.options & kNoSource))
        write(source, bytesOf(c.bytes));
    TTextConverter conv(0x0409);
    conv.conversion_actions = c.actions;
    conv.force_TXT_regardless = c.options & kForceTxt;
    conv.CopyUnconverted = c.options & kCopyUnconverted;
    conv.CopyConvertedFolder = QStringLiteral("unchanged");
    conv.SetWinCodepageConvert(c.codePage);
    const QDateTime stamp = QDateTime::fromSecsSinceEpoch(1000000000);
    conv.RestoringDateTime = c.options & kRestoreDate;
    conv.ThisFilesDateTime = stamp;
    if (*c.rules) {
        conv.conversionlist.mode = TC_multiple_changes;
        ASSERT_TRUE(conv.conversionlist.LoadFromStream(QString::fromUtf16(c.rules).toUtf8()));
        ASSERT_TRUE(conv.PreparedForConversion());
    }
    const QStringList before = filesUnder(QStringLiteral("S"));

    const TTextConversionResult r =
        conv.ConvertedAFile(source, path(QStringLiteral("S")), path(QStringLiteral("D")), 1000,
                            0x0409, true, c.options & kOtherDir);

    EXPECT_EQ(r, c.outcome);
    if (c.alterations >= 0) {
        EXPECT_EQ(conv.alterations_made, c.alterations);
    }
    QStringList expectedFiles = before;
    const QString output = QString::fromUtf8(c.output);
    if (!output.isEmpty()) {
        if (!expectedFiles.contains(output))
            expectedFiles.append(output);
        EXPECT_EQ(read(path(output)), bytesOf(c.written));
        EXPECT_EQ(conv.resultsfilenames, QStringList{path(output)});
        if (c.options & (kRestoreDate | kCopyUnconverted)) {
            EXPECT_EQ(QFileInfo(path(output)).lastModified(), stamp);
        }
    } else {
        EXPECT_TRUE(conv.resultsfilenames.isEmpty());
    }
    expectedFiles.sort();
    QStringList after = filesUnder(QStringLiteral("S")) + filesUnder(QStringLiteral("D"));
    after.sort();
    EXPECT_EQ(after, expectedFiles);
    if (!(c.options & kNoSource) && !output.startsWith(QStringLiteral("S/"))) {
        EXPECT_EQ(read(source), bytesOf(c.bytes)); // the source is never touched
    }
}

const TSetOfTFileConvertType kUnicode{TC_into_Unicode};
const TSetOfTFileConvertType kUnix{TC_from_Unix};

// clang-format off
const FileCase kFileCases[] = {
    // A document its reader cannot read fails under the reader action and writes nothing.
    {"document_without_reader_fails", "Report.DOCX", "PK", {TC_from_Word_Excel_PDF_RTF},
     kOtherDir, tcr_failed, "", "", -1},
    {"reader_action_on_text_file_fails", "notes.txt", "hello", {TC_from_Word_Excel_PDF_RTF},
     kOtherDir, tcr_failed, "", "", 0},
    {"pdf_without_reader_action_is_unsure", "a.pdf", "x", {TC_multiple_changes}, kOtherDir,
     tcr_unsure, "", "", 1, 0, u"\"x\" -> \"y\""},
    {"extension_compared_whole", "notes.r", "x", kUnix, kOtherDir, tcr_looksOK, "D/notes.r", "x",
     0},
    {"no_extension_is_no_document", "README", "x", kUnix, kOtherDir, tcr_looksOK, "D/README",
     "x", 0},
    {"subfolders_mirrored", "x/y/f.txt", "a\nb\n", kUnix, kOtherDir, tcr_looksOK, "D/x/y/f.txt",
     "a\r\nb", 2},
    {"file_in_source_folder", "f.txt", "a", kUnix, kOtherDir, tcr_looksOK, "D/f.txt", "a", 0},
    {"txt_added_without_extension", "readme", "a", {TC_adding_TXT}, kOtherDir, tcr_looksOK,
     "D/readme.txt", "a", 0},
    {"txt_not_added_to_htm", "page.htm", "a", {TC_adding_TXT}, kOtherDir, tcr_looksOK,
     "D/page.htm", "a", 0},
    {"txt_forced", "page.htm", "a", {TC_adding_TXT}, kOtherDir | kForceTxt, tcr_looksOK,
     "D/page.txt", "a", 0},
    // Scrambling without a scrambling string: a plain text is never saved as a scrambled one.
    {"scrambling_refused_without_a_string", "page", "a", {TC_adding_TXT, TC_encrypting},
     kOtherDir | kForceTxt, tcr_failed, "", "", -1},
    // In place, a file no step changed keeps every byte (the trim too).
    {"in_place_unchanged_file_keeps_its_bytes", "c.txt", "a\r\nb \r\n\x01", kUnix, 0,
     tcr_unchanged, "", "", 0},
    {"white_space_only_gives_empty_file", "w.txt", " \r\n\t ", kUnix, kOtherDir, tcr_looksOK,
     "D/w.txt", "", 0},
    {"crlf_file_unchanged_by_unix_action", "c.txt", "a\r\nb\r\n", kUnix, kOtherDir, tcr_looksOK,
     "D/c.txt", "a\r\nb", 0},
    {"into_unicode_from_utf8", "u.txt", "caf\xC3\xA9\n", kUnicode, kOtherDir, tcr_looksOK,
     "D/u.txt", "\xFF\xFE" "c\0a\0f\0\xE9\0"sv, 1},
    {"eight_bit_file_saved_back_in_its_page", "p.txt", "caf\xE9\n", kUnix, kOtherDir, tcr_looksOK,
     "D/p.txt", "caf\xE9", 1},
    {"page_lacking_characters_saves_utf16", "z.txt", "\xE9 &#1046;", {TC_from_HTML_entities},
     kOtherDir, tcr_looksOK, "D/z.txt", "\xFF\xFE\xE9\0 \0\x16\x04"sv, 1},
    {"code_page_decodes_the_files_bytes", "r.txt", "\xC0\xC1", {TC_from_Codepage}, kOtherDir,
     tcr_looksOK, "D/r.txt", "\xFF\xFE\x10\x04\x11\x04"sv, 2, 1251},
    {"code_page_leaves_a_utf16_text_alone", "w16.txt", "\xFF\xFE\x16\x04"sv, {TC_from_Codepage},
     kOtherDir, tcr_looksOK, "D/w16.txt", "\xFF\xFE\x16\x04"sv, 0, 1251},
    {"users_filler_and_nul_kept", "n.txt", "a\0b\xEF\xA3\xBF"sv, kUnicode, kOtherDir, tcr_looksOK,
     "D/n.txt", "\xFF\xFE" "a\0\0\0b\0\xFF\xF8"sv, 1},
    {"undecodable_bytes_counted_and_kept_as_fffd", "bad.txt", "\xEF\xBB\xBF" "a\xFF"sv, kUnicode,
     kOtherDir, tcr_looksOK, "D/bad.txt", "\xFF\xFE" "a\0\xFD\xFF"sv, 1},
    {"missing_file_fails", "missing.txt", "", kUnix, kOtherDir | kNoSource, tcr_failed, "", "", 0},
    {"empty_file_fails", "e.txt", "", kUnix, kOtherDir, tcr_failed, "", "", 0},
    {"odd_length_utf16_fails", "o.txt", "\xFF\xFE" "a"sv, kUnix, kOtherDir, tcr_failed, "", "", 0},
    {"in_place_overwrites_the_source", "f.txt", "a\nb", kUnix, 0, tcr_looksOK, "S/f.txt",
     "a\r\nb", 1},
    {"in_place_with_new_extension_keeps_source", "f", "a", {TC_adding_TXT}, 0, tcr_looksOK,
     "S/f.txt", "a", 0},
    {"date_restored", "d.txt", "a", kUnix, kOtherDir | kRestoreDate, tcr_looksOK, "D/d.txt", "a",
     0},
    {"unchanged_copied_with_its_date", "m.txt", "  a ", {TC_MWU_Underscoring},
     kOtherDir | kCopyUnconverted, tcr_unchanged, "D/unchanged/m.txt", "a", 0},
    {"unchanged_not_copied_unless_asked", "m.txt", "a", {TC_MWU_Underscoring}, kOtherDir,
     tcr_unchanged, "", "", 0},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Files, ConvertingAFile, testing::ValuesIn(kFileCases),
                         [](const auto &row) { return std::string(row.param.name); });

class ConvertingAFileSpecial : public ConvertingAFile
{
};

TEST_F(ConvertingAFileSpecial, FolderGivenAsFileFails)
{
    QDir().mkpath(path(QStringLiteral("S/dir.txt")));
    TTextConverter conv(0x0409);
    conv.conversion_actions = kUnix;
    EXPECT_EQ(conv.ConvertedAFile(path(QStringLiteral("S/dir.txt")), path(QStringLiteral("S")),
                                  path(QStringLiteral("D")), 1000, 0x0409, true, true),
              tcr_failed);
    EXPECT_TRUE(filesUnder(QStringLiteral("D")).isEmpty());
}

TEST_F(ConvertingAFileSpecial, FileOverTheSizeLimitFails)
{
    const QString big = path(QStringLiteral("S/big.txt"));
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(lx::PlainTextFile::kMaxFileBytes + 1)); // sparse
    }
    TTextConverter conv(0x0409);
    conv.conversion_actions = kUnix;
    EXPECT_EQ(conv.ConvertedAFile(big, path(QStringLiteral("S")), path(QStringLiteral("D")), 1000,
                                  0x0409, true, true),
              tcr_failed);
    EXPECT_TRUE(filesUnder(QStringLiteral("D")).isEmpty());
}

TEST_F(ConvertingAFileSpecial, OutputNameThatIsAFolderFails)
{
    write(path(QStringLiteral("S/f.txt")), "a\nb");
    QDir().mkpath(path(QStringLiteral("D/f.txt")));
    TTextConverter conv(0x0409);
    conv.conversion_actions = kUnix;
    EXPECT_EQ(conv.ConvertedAFile(path(QStringLiteral("S/f.txt")), path(QStringLiteral("S")),
                                  path(QStringLiteral("D")), 1000, 0x0409, true, true),
              tcr_failed);
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("D/f.txt"))).isDir());
    EXPECT_TRUE(conv.resultsfilenames.isEmpty());
}

TEST_F(ConvertingAFileSpecial, InPlaceKeepsPermissionsAndSymlinks)
{
    const QString real = path(QStringLiteral("S/real.txt"));
    const QString link = path(QStringLiteral("S/link.txt"));
    write(real, "a\nb");
    ASSERT_EQ(::chmod(QFile::encodeName(real).constData(), 0640), 0);
    ASSERT_TRUE(QFile::link(real, link));
    TTextConverter conv(0x0409);
    conv.conversion_actions = kUnix;
    EXPECT_EQ(conv.ConvertedAFile(link, path(QStringLiteral("S")), path(QStringLiteral("D")), 1000,
                                  0x0409, true, false),
              tcr_looksOK);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(read(real), QByteArray("a\r\nb"));
    struct stat st
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(real).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(filesUnder(QStringLiteral("S")),
              (QStringList{QStringLiteral("S/link.txt"), QStringLiteral("S/real.txt")}));
}

// A write that fails half-way (the file-size limit is reached) leaves the source as it was.
TEST_F(ConvertingAFileSpecial, FailedWriteInPlaceLeavesTheSourceByteForByte)
{
    const QString source = path(QStringLiteral("S/f.txt"));
    QByteArray original;
    for (int i = 0; i < 4000; ++i)
        original += "line of text\n";
    write(source, original);
    TTextConverter conv(0x0409);
    conv.conversion_actions = kUnicode; // doubles the size

    TTextConversionResult r{};
    {
        const lxtest::FileSizeLimit limit(static_cast<rlim_t>(original.size() + 100));
        ASSERT_TRUE(limit.Set());
        r = conv.ConvertedAFile(source, path(QStringLiteral("S")), path(QStringLiteral("D")), 1000,
                                0x0409, true, false);
    }

    EXPECT_EQ(r, tcr_failed);
    EXPECT_EQ(read(source), original);
    EXPECT_EQ(filesUnder(QStringLiteral("S")), QStringList{QStringLiteral("S/f.txt")});
}

// A pipe or a device is refused before anything is read (a pipe would block the run).
TEST_F(ConvertingAFileSpecial, RefusesAnythingButARegularFile)
{
    const QString fifo = path(QStringLiteral("S/pipe.txt"));
    QDir().mkpath(path(QStringLiteral("S")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString &name : {fifo, QStringLiteral("/dev/zero")}) {
        TTextConverter conv(0x0409);
        conv.conversion_actions = kUnix;
        EXPECT_EQ(conv.ConvertedAFile(name, path(QStringLiteral("S")), path(QStringLiteral("D")),
                                      1000, 0x0409, true, true),
                  tcr_failed)
            << name.toStdString();
        EXPECT_TRUE(conv.resultsfilenames.isEmpty());
    }
}

// A name holding a byte that is not UTF-8 is read as the walker hands it over.
TEST_F(ConvertingAFileSpecial, ReadsANameThatIsNotUtf8)
{
    QDir().mkpath(path(QStringLiteral("S")));
    const QByteArray native = QFile::encodeName(path(QStringLiteral("S/"))) + "caf\xE9.txt";
    {
        const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "a\n", 2), 2);
        ::close(fd);
    }
    const QString name = lx::files::NameFromNative(native);
    ASSERT_TRUE(lx::files::HasEscapedBytes(name));
    TTextConverter conv(0x0409);
    conv.conversion_actions = kUnix;
    EXPECT_EQ(conv.ConvertedAFile(name, path(QStringLiteral("S")), path(QStringLiteral("D")), 1000,
                                  0x0409, true, true),
              tcr_looksOK);
    ASSERT_EQ(conv.resultsfilenames.size(), 1);
    // The converted copy carries the source's bytes for a name (a listing through QDir would
    // not see it).
    std::vector<std::string> written;
    for (const auto &entry : std::filesystem::directory_iterator(
             QFile::encodeName(path(QStringLiteral("D"))).toStdString()))
        written.push_back(entry.path().filename().native());
    EXPECT_EQ(written, std::vector<std::string>{"caf\xE9.txt"});
}

// An output name that is a link leading outside the target folder is never written through.
TEST_F(ConvertingAFileSpecial, NeverWritesThroughALinkLeadingOutside)
{
    write(path(QStringLiteral("S/a.txt")), "a\n");
    write(path(QStringLiteral("S/b.txt")), "b\n");
    QDir().mkpath(path(QStringLiteral("D")));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("outside.txt")), path(QStringLiteral("D/a.txt"))));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("D/inside.txt")), path(QStringLiteral("D/b.txt"))));
    TTextConverter conv(0x0409);
    conv.conversion_actions = kUnix;
    EXPECT_EQ(conv.ConvertedAFile(path(QStringLiteral("S/a.txt")), path(QStringLiteral("S")),
                                  path(QStringLiteral("D")), 1000, 0x0409, true, true),
              tcr_failed);
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("outside.txt"))));
    EXPECT_EQ(conv.ConvertedAFile(path(QStringLiteral("S/b.txt")), path(QStringLiteral("S")),
                                  path(QStringLiteral("D")), 1000, 0x0409, true, true),
              tcr_looksOK);
}

} // namespace
