#include "concordance/concordance_holder.h"
#include "concordance/concordance_list.h"
#include "concordance/kwicker_filenamelist.h"
#include "platform/files/file_backups.h"
#include "platform/system/native_names.h"
#include "platform/text/codepages.h"
#include "runtime/run_notes.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/suite_home.h"

#include <QTemporaryDir>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

void writeFile(const QString &name, const QByteArray &bytes)
{
    const int fd =
        ::open(lx::files::NativeFromName(name).constData(), O_CREAT | O_WRONLY | O_TRUNC, 0640);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
    ::close(fd);
}

QByteArray readFile(const QString &name)
{
    QByteArray out;
    EXPECT_TRUE(lx::files::ReadFileBytes(name, out, 1 << 20));
    return out;
}

QByteArray utf16le(const QString &text)
{
    QByteArray out;
    for (QChar c : text)
        out.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    return out;
}

struct ModifyCase
{
    const char *name;
    std::uint8_t kindOfFile; // the text's own encoding
    bool listUnicode;
    bool converted; // the lines were converted to UTF-16 in memory
};

// Lines of one text: the hits "cat" and "dog" in "the cat and the dog.", with set texts.
struct TextFixture
{
    QTemporaryDir dir;
    TKwickerFilenamelist files{nullptr, 0};
    TConcordanceList list{nullptr, 0};
    QString name;
    QByteArray original;
    QList<qint64> fileOffsets; // of the hits, in the file's bytes

    explicit TextFixture(const ModifyCase &c, const QByteArray &fileName = "caf\xe9.txt")
    {
        name = dir.path() + u'/' + lx::files::NameFromNative(fileName);
        const QString text = QStringLiteral("the cat and the dog. \u00e9t\u00e9");
        const bool wide = c.kindOfFile == lxformat::Unicode;
        original = wide ? QByteArray("\xff\xfe", 2) + utf16le(text) : text.toLatin1();
        const int bom = wide ? 2 : 0;
        const int unit = wide ? 2 : 1;
        fileOffsets = {bom + 4 * unit, bom + 16 * unit};
        writeFile(name, original);
        files.Add(std::make_unique<TKwickerFilenameEntry>(&files, original.size(), name, 0.0, 22,
                                                          c.kindOfFile, 0));
        list.SetUnicode(c.listUnicode);
        list.fileNames = &files;
        const char16_t *sets[] = {u"<n>", u"<\u00e9>"};
        for (int i = 0; i < 2; ++i) {
            TKwickerEntryRec r;
            r.base.filenum_1_based_original = 1;
            r.base.converted_to_Unicode = c.converted ? 1 : 0;
            r.base.byte_position = std::int32_t(c.converted ? fileOffsets[i] * 2 : fileOffsets[i]);
            r.conc_line = QStringLiteral("the cat and the dog.");
            auto e = std::make_unique<TConcordanceEntry>(&list, nullptr, std::move(r));
            e->SetCategoryString(QString::fromUtf16(sets[i]));
            list.Add(std::move(e));
        }
    }
};

// The plain reference: each piece inserted by hand, the last offset first.
QByteArray referenceInsertion(QByteArray bytes, const QList<qint64> &offsets,
                              const QList<QByteArray> &pieces)
{
    for (qsizetype i = offsets.size() - 1; i >= 0; --i)
        bytes.insert(offsets[i], pieces[i]);
    return bytes;
}

} // namespace

class ConcordanceModifySourceTexts : public ::testing::TestWithParam<ModifyCase>
{
};

// 8-bit, UTF-16 and converted texts get the set texts in their own encoding at their own
// offsets, once, and the lines move on in their own units.
TEST_P(ConcordanceModifySourceTexts, InsertAsAPlainInsertionDoes)
{
    const ModifyCase &c = GetParam();
    TextFixture f(c);
    const bool wide = c.kindOfFile == lxformat::Unicode;
    const QList<QByteArray> pieces = {wide ? utf16le(QStringLiteral("<n>")) : QByteArray("<n>"),
                                      wide ? utf16le(QStringLiteral("<\u00e9>"))
                                           : QByteArray("<\xe9>")};
    const QByteArray want = referenceInsertion(f.original, f.fileOffsets, pieces);
    EXPECT_EQ(f.list.ModifySourceTexts(1, QString(), QString(), false), 2);
    EXPECT_EQ(f.list.ModifySkippedTexts(), 0);
    EXPECT_EQ(readFile(f.name).toHex().toStdString(), want.toHex().toStdString());
    EXPECT_EQ(readFile(lx::files::BackupNameOf(f.name)), f.original);
    EXPECT_EQ(f.files.FilenameRecordAt(0, false).other_data.file_size, want.size());
    // Each hit now stands right after its inserted text.
    const int scale = c.converted ? 2 : 1;
    const qint64 first = f.fileOffsets[0] + pieces[0].size();
    const qint64 second = f.fileOffsets[1] + pieces[0].size() + pieces[1].size();
    EXPECT_EQ(f.list.Line(0)->data().base.byte_position, first * scale);
    EXPECT_EQ(f.list.Line(1)->data().base.byte_position, second * scale);
    EXPECT_EQ(want.mid(second, wide ? 6 : 3),
              wide ? utf16le(QStringLiteral("dog")) : QByteArray("dog"));
}

INSTANTIATE_TEST_SUITE_P(Encodings, ConcordanceModifySourceTexts,
                         ::testing::Values(ModifyCase{"eight_bit", 2, false, false},
                                           ModifyCase{"utf16", lxformat::Unicode, true, false},
                                           ModifyCase{"converted", 2, true, true}),
                         [](const ::testing::TestParamInfo<ModifyCase> &i) {
                             return std::string(i.param.name);
                         });

// A write that fails leaves the text as it was, byte for byte, and counts it as skipped.
TEST(ConcordanceModifySourceTextsFailures, AFailedWriteLeavesTheText)
{
    TextFixture f(ModifyCase{"eight_bit", 2, false, false});
    ASSERT_TRUE(lx::files::EnsureBackup(f.name));
    {
        lxtest::FileSizeLimit limit(rlim_t(f.original.size() + 1));
        ASSERT_TRUE(limit.Set());
        EXPECT_EQ(f.list.ModifySourceTexts(1, QString(), QString(), false), 0);
    }
    EXPECT_EQ(f.list.ModifySkippedTexts(), 1);
    EXPECT_EQ(readFile(f.name), f.original);
    EXPECT_EQ(f.list.Line(1)->data().base.byte_position, f.fileOffsets[1]);
}

// A text whose size no longer matches its entry, a missing one and a zip member are skipped.
TEST(ConcordanceModifySourceTextsFailures, ChangedMissingAndZippedTextsAreSkipped)
{
    {
        TextFixture f(ModifyCase{"eight_bit", 2, false, false});
        writeFile(f.name, f.original + "more");
        EXPECT_EQ(f.list.ModifySourceTexts(1, QString(), QString(), false), 0);
        EXPECT_EQ(f.list.ModifySkippedTexts(), 1);
        EXPECT_EQ(readFile(f.name), f.original + "more");
    }
    {
        TextFixture f(ModifyCase{"eight_bit", 2, false, false});
        f.files.Entry(0)->SetFullFilename(f.name + QStringLiteral(".zip/member.txt"));
        EXPECT_EQ(f.list.ModifySourceTexts(1, QString(), QString(), false), 0);
        EXPECT_EQ(f.list.ModifySkippedTexts(), 1);
        EXPECT_EQ(readFile(f.name), f.original);
    }
}

namespace {

struct AlterCase
{
    const char *name;
    std::uint8_t kindOfFile; // the text's own encoding: 2 8-bit, 4 UTF-16 LE, 8 UTF-16 BE
    bool listUnicode;
    bool converted;
    const char *initials;
    bool dated;
};

// A text with the hits "New York" (twice, once with a tab) of the search word "New York" and
// "cat" of the search word "cat", as the lines of a concordance holder.
struct AlterFixture
{
    lxtest::SuiteHome home;
    TConcordanceHolder holder{nullptr, nullptr, nullptr, nullptr};
    TConcordanceList &list = *holder.Concordance();
    TKwickerFilenamelist &files = *holder.fTextFilesWithSearchWord();
    QString text = QStringLiteral("in New York, a cat; New\tYork. \u00e9t\u00e9");
    QList<int> hits = {3, 15, 20}; // characters
    QList<int> lengths = {8, 3, 8};
    QString name;
    QByteArray original;
    const AlterCase c;

    explicit AlterFixture(const AlterCase &ac) : c(ac)
    {
        name = home.file(QStringLiteral("text.txt"));
        original = encoded(text);
        writeFile(name, original);
        files.Add(std::make_unique<TKwickerFilenameEntry>(&files, original.size(), name, 0.0, 22,
                                                          c.kindOfFile, 0));
        list.SetUnicode(c.listUnicode);
        EXPECT_TRUE(holder.SearchWords().AddedSearchWords(QStringLiteral("New York")));
        EXPECT_TRUE(holder.SearchWords().AddedSearchWords(QStringLiteral("cat")));
        for (int i = 0; i < hits.size(); ++i) {
            TKwickerEntryRec r;
            r.base.filenum_1_based_original = 1;
            r.base.sw_number = i == 1 ? 1 : 0;
            r.base.hit_characters = lengths[i];
            r.base.converted_to_Unicode = c.converted ? 1 : 0;
            r.base.byte_position =
                std::int32_t(c.converted ? 2 * fileOffset(hits[i]) : fileOffset(hits[i]));
            r.conc_line = text;
            list.Add(std::make_unique<TConcordanceEntry>(&list, &holder, std::move(r)));
        }
    }
    bool wide() const { return c.kindOfFile == 4 || c.kindOfFile == 8; }
    qint64 fileOffset(int character) const { return wide() ? 2 + 2 * character : character; }
    QByteArray encoded(const QString &t) const
    {
        if (!wide())
            return lx::text::EncodeCodePage(t, 1252);
        QByteArray out = c.kindOfFile == 4 ? QByteArray("\xff\xfe", 2) : QByteArray("\xfe\xff", 2);
        for (QChar ch : t) {
            const char lo = char(ch.unicode() & 0xFF);
            const char hi = char(ch.unicode() >> 8);
            out.append(c.kindOfFile == 4 ? lo : hi).append(c.kindOfFile == 4 ? hi : lo);
        }
        return out;
    }
};

class ConcordanceAlterSourceTexts : public ::testing::TestWithParam<AlterCase>
{
protected:
    void SetUp() override
    {
        Global_run_clock = [] { return QDateTime(QDate(2026, 3, 4), QTime(5, 6)); };
    }
    void TearDown() override { Global_run_clock = {}; }
};

} // namespace

// The hits of a search word with a blank get "_" for their blanks and the marker before them,
// as a plain edit of the text does; the text is written once and the lines move on.
TEST_P(ConcordanceAlterSourceTexts, AsAPlainEditDoes)
{
    const AlterCase &c = GetParam();
    AlterFixture f(c);
    QString want = f.text;
    QList<qint64> inserted; // bytes inserted before each line
    qint64 total = 0;
    QList<QString> markers;
    for (int i = 0, n = 0; i < f.hits.size(); ++i) {
        QString marker;
        if (i != 1) {
            ++n;
            marker = c.dated ? QStringLiteral("<202603040506>")
                     : *c.initials
                         ? QStringLiteral("<%1%2>").arg(QString::fromUtf8(c.initials)).arg(n)
                         : QString();
        }
        markers.append(marker);
        total += f.wide() ? 2 * marker.size() : marker.size();
        inserted.append(total);
    }
    for (qsizetype i = f.hits.size() - 1; i >= 0; --i) {
        if (i == 1)
            continue;
        want.replace(f.hits[i], f.lengths[i],
                     want.mid(f.hits[i], f.lengths[i]).replace(u' ', u'_').replace(u'\t', u'_'));
        want.insert(f.hits[i], markers[i]);
    }
    const QByteArray wantBytes = f.encoded(want);
    EXPECT_EQ(
        f.list.ModifySourceTexts(2, QStringLiteral("_x"), QString::fromUtf8(c.initials), c.dated),
        2);
    EXPECT_EQ(f.list.ModifySkippedTexts(), 0);
    EXPECT_EQ(readFile(f.name).toHex().toStdString(), wantBytes.toHex().toStdString());
    EXPECT_EQ(readFile(lx::files::BackupNameOf(f.name)), f.original);
    EXPECT_EQ(f.files.FilenameRecordAt(0, false).other_data.file_size, wantBytes.size());
    // Each line stands after what went in before it, the "cat" line too.
    const int scale = c.converted ? 2 : 1;
    for (int i = 0; i < f.hits.size(); ++i)
        EXPECT_EQ(f.list.Line(i)->data().base.byte_position,
                  (f.fileOffset(f.hits[i]) + inserted[i]) * scale)
            << i;
}

INSTANTIATE_TEST_SUITE_P(
    Encodings, ConcordanceAlterSourceTexts,
    ::testing::Values(AlterCase{"eight_bit_initials", 2, false, false, "AB", false},
                      AlterCase{"eight_bit_dated", 2, false, false, "AB", true},
                      AlterCase{"utf16_initials", lxformat::Unicode, true, false, "AB", false},
                      AlterCase{"utf16_big_endian_dated", 8, true, false, "", true},
                      AlterCase{"converted_initials", 2, true, true, "AB", false},
                      AlterCase{"converted_no_marker", 2, true, true, "", false}),
    [](const ::testing::TestParamInfo<AlterCase> &i) { return std::string(i.param.name); });

// A failed write leaves the text byte for byte and the lines where they were; without a
// character to put in nothing is done.
TEST(ConcordanceAlterSourceTextsFailures, AFailedWriteLeavesTheText)
{
    AlterFixture f(AlterCase{"eight_bit", 2, false, false, "AB", false});
    EXPECT_EQ(f.list.ModifySourceTexts(2, QString(), QStringLiteral("AB"), false), 0);
    EXPECT_EQ(f.list.ModifySkippedTexts(), 0);
    EXPECT_EQ(readFile(f.name), f.original);
    ASSERT_TRUE(lx::files::EnsureBackup(f.name));
    {
        lxtest::FileSizeLimit limit(rlim_t(f.original.size() + 1));
        ASSERT_TRUE(limit.Set());
        EXPECT_EQ(f.list.ModifySourceTexts(2, QStringLiteral("_"), QStringLiteral("AB"), false), 0);
    }
    EXPECT_EQ(f.list.ModifySkippedTexts(), 1);
    EXPECT_EQ(readFile(f.name), f.original);
    EXPECT_EQ(f.list.Line(2)->data().base.byte_position, f.fileOffset(f.hits[2]));
}
