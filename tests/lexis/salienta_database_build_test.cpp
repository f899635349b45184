// Building a key-word database in a key-words holder from saved key-words files and zip archives
// of them; the holder's saved database file.

#include "lexis/salienta_database.h"
#include "lexis/salienta_holder.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/system/globals.h"
#include "platform/zip/zip_archive.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/suite_home.h"

#include <QFile>

#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Fixture for building through the holder. Each test writes its input as real saved files in a
// temporary suite folder, so a build runs the whole path of saving, reading back, filtering and
// counting. The thresholds below are low enough that two or three tiny files can pass or miss
// them.
class SalientaDatabaseBuild : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Key-words files are written and read as files of the key-words tool.
        m_tool = current_tool_var;
        current_tool_var = 2;
        TSalienta_Database_settings s{};
        // The current settings are read first so that the fields not named here keep their values
        // when the record is written back whole.
        GetSalientaDatabaseSettings(&s);
        s.min_texts_key_key = 2;
        // A file with one key word falls below this limit and is left out of the database, while a
        // file with two is taken.
        s.min_key_words_per_text = 2;
        s.min_shared_texts = 1;
        SetSalientaDatabaseSettings(s);
    }
    void TearDown() override
    {
        // This state and the tool number are global to the process, so a value left behind by one
        // test would reach the next one.
        global_panic_state = 0;
        current_tool_var = m_tool;
    }

    // A saved key-words file of the text with the given words (frequency 2 each).
    QString slaFile(const QString &name, const QStringList &words)
    {
        T_WholeSalientaHolder h;
        TOne_text_stats_rec text;
        text.file_name = QStringLiteral("/texts/") + name + QStringLiteral(".txt");
        text.SetInt(lxstats::Tokens, 500);
        h.SLs()->SLStats()->AddText(text);
        for (const QString &w : words) {
            // Value-initialised, so every field apart from the frequency and the keyness is zero.
            TSalienta_entry_rec r{};
            r.freq = 2;
            r.keyness = 30.0f;
            h.SLs()->AddSalientaEntry(r, w);
        }
        const QString path = home.file(name + QStringLiteral(".sla"));
        // EXPECT is used because a fatal gtest assertion returns without a value and cannot stand
        // in a function that returns one.
        EXPECT_TRUE(h.SaveToFile(path, 0, 0, 96));
        return path;
    }

    // A file that cannot be opened gives the same empty array as an empty file, so callers pass
    // paths that slaFile has just written.
    static QByteArray bytesOf(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    lxtest::SuiteHome home;
    lxtest::ScopedRecordingDialogs dialogs;
    tool_type m_tool = 0;
};

TEST_F(SalientaDatabaseBuild, FilesWithTooFewKeyWordsAreMarkedAndTheDatabaseIsSaved)
{
    // Files a and c hold two key words each and reach the minimum of 2. File b holds one and is
    // refused, which leaves x and y each key in two texts.
    const QStringList names = {
        slaFile(QStringLiteral("a"), {QStringLiteral("x"), QStringLiteral("y")}),
        slaFile(QStringLiteral("b"), {QStringLiteral("x")}),
        slaFile(QStringLiteral("c"), {QStringLiteral("x"), QStringLiteral("y")})};
    T_WholeSalientaHolder h;
    ASSERT_TRUE(h.ComputeSLDatabase(names));
    EXPECT_EQ(h.ListType(), lxlist::KeyWordDatabase);
    TSLDBList &db = *h.SLDB();
    // Only accepted files are counted, so three names give a total of 2.
    EXPECT_EQ(db.database_total_text_files, 2);
    EXPECT_EQ(db.Count(), 2);
    ASSERT_EQ(db.fComputeSLDBFiles.Count(), 1);
    EXPECT_EQ(db.fComputeSLDBFiles.Strings(0), names[1]);
    // The refused file is listed by its path, and the number kept beside it is -1.
    EXPECT_EQ(db.fComputeSLDBFiles.Integers(0).value(0), -1);

    // Saved and read back, the file holds the database.
    const QString sdb = home.file(QStringLiteral("db.sdb"));
    ASSERT_TRUE(h.SaveToFile(sdb, 0, 0, 96));
    T_WholeSalientaHolder back;
    ASSERT_TRUE(back.ReadWholeFromFile(sdb, 2).ok);
    EXPECT_EQ(back.ListType(), lxlist::KeyWordDatabase);
    EXPECT_EQ(back.SLDB()->Count(), 2);
    // Entries refer to their words by number in this list, so the words have to come back in the
    // same order and not just as the same set.
    EXPECT_EQ(back.SLDB()->BaseWords.Words(), db.BaseWords.Words());
    EXPECT_EQ(back.SLDB()->StatsFileList()->Count(), 2);
}

TEST_F(SalientaDatabaseBuild, ASecondBuildOnTheSameHolderIsTheOneSaved)
{
    T_WholeSalientaHolder h;
    ASSERT_TRUE(h.ComputeSLDatabase(
        {slaFile(QStringLiteral("a"), {QStringLiteral("one"), QStringLiteral("two")}),
         slaFile(QStringLiteral("b"), {QStringLiteral("one"), QStringLiteral("two")})}));
    // The second build shares no word with the first. A total of 5, or "one" or "two" among the
    // saved words, would show that something of the first build was left over.
    ASSERT_TRUE(h.ComputeSLDatabase(
        {slaFile(QStringLiteral("c"), {QStringLiteral("p"), QStringLiteral("q")}),
         slaFile(QStringLiteral("d"), {QStringLiteral("p"), QStringLiteral("r")}),
         slaFile(QStringLiteral("e"), {QStringLiteral("p"), QStringLiteral("q")})}));
    const QString sdb = home.file(QStringLiteral("db.sdb"));
    ASSERT_TRUE(h.SaveToFile(sdb, 0, 0, 96));
    T_WholeSalientaHolder back;
    ASSERT_TRUE(back.ReadWholeFromFile(sdb, 2).ok);
    TSLDBList &db = *back.SLDB();
    EXPECT_EQ(db.database_total_text_files, 3);
    QStringList words;
    for (int i = 0; i < db.Count(); ++i)
        words << db.At(i)->MainWordOnly();
    // Sorted because the order of the rows is not what is tested. The word p is key in three texts
    // and q in two, while r is key in one text and misses the minimum of 2.
    words.sort();
    EXPECT_EQ(words, (QStringList{QStringLiteral("p"), QStringLiteral("q")}));
}

TEST_F(SalientaDatabaseBuild, ZippedFilesAndEmptyOrShortMembersThatFailToRead)
{
    const QString a = slaFile(QStringLiteral("a"), {QStringLiteral("x"), QStringLiteral("y")});
    const QString b = slaFile(QStringLiteral("b"), {QStringLiteral("x"), QStringLiteral("y")});
    const QString zipName = home.file(QStringLiteral("lists.zip"));
    {
        // The archive object lives in its own block, so it is closed and destroyed before the
        // build opens the same file.
        lx::zip::ZipArchive zip;
        ASSERT_TRUE(zip.open(zipName, lx::zip::ZipArchive::Mode::Create));
        ASSERT_TRUE(zip.addBuffer(QStringLiteral("a.sla"), bytesOf(a)));
        ASSERT_TRUE(zip.addBuffer(QStringLiteral("empty.sla"), QByteArray()));
        // Twenty bytes that are no key-words file, placed before a good member, so that b is
        // reached only if a failed read does not stop the archive.
        ASSERT_TRUE(zip.addBuffer(QStringLiteral("short.sla"), QByteArray(20, 'z')));
        ASSERT_TRUE(zip.addBuffer(QStringLiteral("b.sla"), bytesOf(b)));
        ASSERT_TRUE(zip.close());
    }
    T_WholeSalientaHolder h;
    ASSERT_TRUE(h.ComputeSLDatabase({zipName, home.file(QStringLiteral("missing.sla"))}));
    EXPECT_EQ(h.SLDB()->database_total_text_files, 2);
    EXPECT_EQ(h.SLDB()->Count(), 2);
    // A member that fails is named by the archive's path, a slash and the member's name. A plain
    // file is named by its own path. The order is the one in which they were met.
    EXPECT_EQ(h.dud_compute_files, (QStringList{zipName + QStringLiteral("/empty.sla"),
                                                zipName + QStringLiteral("/short.sla"),
                                                home.file(QStringLiteral("missing.sla"))}));
    const QString notes = h.MainNotes().join(u'\n');
    for (const QString &dud : h.dud_compute_files)
        EXPECT_TRUE(notes.contains(dud)) << dud.toStdString();
}

TEST_F(SalientaDatabaseBuild, AMemberOfAnotherKindIsReportedAndEndsItsArchiveOnly)
{
    const QStringList xy{QStringLiteral("x"), QStringLiteral("y")};
    const QByteArray a = bytesOf(slaFile(QStringLiteral("a"), xy));
    const QByteArray b = bytesOf(slaFile(QStringLiteral("b"), xy));
    const QByteArray c = bytesOf(slaFile(QStringLiteral("c"), xy));
    // A key-words file whose header names a word list.
    QByteArray other = a;
    // The header is decoded, given another list kind and written back over the same bytes. The
    // rest of the file stays a key-words body, so the kind in the header is the one thing that
    // differs from a.
    TCheckSignature header =
        CheckSignatureFromBytes(reinterpret_cast<const std::uint8_t *>(other.constData()));
    SetListSignature(header, lxlist::WordList);
    const auto headerBytes = CheckSignatureToBytes(header);
    // The non-const begin() detaches the shared QByteArray, so a keeps its own header.
    std::copy(headerBytes.begin(), headerBytes.end(), other.begin());
    auto zipOf = [&](const QString &name, const QList<std::pair<QString, QByteArray>> &members) {
        const QString path = home.file(name);
        lx::zip::ZipArchive zip;
        EXPECT_TRUE(zip.open(path, lx::zip::ZipArchive::Mode::Create));
        for (const auto &[member, bytes] : members)
            EXPECT_TRUE(zip.addBuffer(member, bytes));
        EXPECT_TRUE(zip.close());
        return path;
    };
    // From this archive a is taken and the build stops at the second member. With c from the next
    // archive that makes two texts, and x and y both just reach the minimum of 2.
    const QString first = zipOf(QStringLiteral("first.zip"), {{QStringLiteral("a.sla"), a},
                                                              {QStringLiteral("list.sla"), other},
                                                              {QStringLiteral("b.sla"), b}});
    const QString second = zipOf(QStringLiteral("second.zip"), {{QStringLiteral("c.sla"), c}});
    T_WholeSalientaHolder h;
    ASSERT_TRUE(h.ComputeSLDatabase({first, second}));
    // "b.sla" after the other member is not read; the next archive is.
    EXPECT_EQ(h.SLDB()->database_total_text_files, 2);
    EXPECT_EQ(h.SLDB()->Count(), 2);
    // A file of another kind is reported in a dialog and is not counted among the files that
    // failed to read.
    EXPECT_TRUE(h.dud_compute_files.isEmpty());
    int reports = 0;
    for (const lx::BoxRequest &box : dialogs->boxes)
        reports += box.text.contains(ListTypeAsString(lxlist::WordList)) ? 1 : 0;
    EXPECT_EQ(reports, 1);
}

TEST_F(SalientaDatabaseBuild, NoNamesOrEveryFileRefusedBuildsNothing)
{
    T_WholeSalientaHolder h;
    // With no names the call fails at once and adds nothing to the list of failed files, which is
    // why the count below is 2.
    EXPECT_FALSE(h.ComputeSLDatabase({}));
    EXPECT_FALSE(h.ComputeSLDatabase(
        {home.file(QStringLiteral("none1.sla")), home.file(QStringLiteral("none2.sla"))}));
    EXPECT_EQ(h.dud_compute_files.size(), 2);
    // A build that takes no file leaves the holder with the kind of a key-words list.
    EXPECT_EQ(h.ListType(), lxlist::KeyWords);
}

TEST_F(SalientaDatabaseBuild, MergingHoldersMapsTheOthersTextsAfterTheirFiles)
{
    QStringList seven, five;
    for (int k = 0; k < 7; ++k)
        seven << slaFile(QStringLiteral("s%1").arg(k),
                         {QStringLiteral("both"), QStringLiteral("mine")});
    for (int k = 0; k < 5; ++k)
        five << slaFile(QStringLiteral("f%1").arg(k),
                        {QStringLiteral("both"), QStringLiteral("theirs")});
    T_WholeSalientaHolder h;
    T_WholeSalientaHolder other;
    ASSERT_TRUE(h.ComputeSLDatabase(seven));
    ASSERT_TRUE(other.ComputeSLDatabase(five));
    ASSERT_TRUE(h.MergeWith(other, QStringLiteral("other.sdb")));
    TSLDBList &db = *h.SLDB();
    EXPECT_EQ(db.database_total_text_files, 12);
    EXPECT_EQ(db.StatsFileList()->Count(), 12);
    // A word is found in two steps, from its text to its number in the word list and from that
    // number to its row. The returned vector is a copy.
    const auto texts = [&](const char *w) {
        return db.At(db.RowOfWordNumber(db.BaseWords.IndexOf(QString::fromUtf8(w))))
            ->SLDB_file_numbers_1Based;
    };
    // The holder's own seven texts keep the numbers 1 to 7, so text 1 of the other becomes 8 and
    // its text 5 becomes 12.
    EXPECT_EQ(texts("theirs"), (std::vector<std::int32_t>{8, 9, 10, 11, 12}));
    EXPECT_EQ(texts("both").size(), 12u);
    // Each text number names the text it came from.
    for (const std::int32_t t : texts("theirs"))
        EXPECT_TRUE(
            db.StatsFileList()->StatsRowFullFilename(t - 1).contains(QStringLiteral("/texts/f")));
}

} // namespace
