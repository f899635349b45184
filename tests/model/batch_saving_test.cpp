/*
 * Exercises saving batch results to disk and packing them into zip archives, using real files
 * below the fixture's home folder. A test adjusts the global batch record, writes results through
 * save(), then calls BatchZipFromTempDir and compares the folder tree and the archive with what it
 * noted beforehand. The callbacks in the record log what the zipping reports, and the recorded
 * dialogs supply the user's answers. Because the record is global, the fixture resets it before
 * and after each test, and a test must change its settings before the save or zipping they affect.
 * Parameterized fixtures run the same steps over tables of folder layouts, archive names and
 * failures.
 */
#include "framework/batch_procs.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/system/native_names.h"
#include "runtime/signatures.h"
#include "tests/model/test_lists.h"
#include "tests/support/file_bytes.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/suite_home.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <zip.h>

using lxtest::FileBytes;
using lxtest::TestHolder;
using lxtest::WriteFileBytes;

namespace {

// Subfolder names differ in their leading digit, which is the file number divided by 512: file 511
// is expected under 0, file 512 under 1.
const QString kSub0 = QStringLiteral("0yQy4sxv");
const QString kSub1 = QStringLiteral("1yQy4sxv");
const QString kSub2 = QStringLiteral("2yQy4sxv");

// The entries of an archive by their stored bytes, with their contents, and its comment.
struct ZipContents
{
    // Keyed by the raw stored name, so names that are not UTF-8 compare exactly. Two entries with
    // one name would collapse into one and show up as a size that is too small.
    QMap<QByteArray, QByteArray> entries;
    QByteArray comment;
    bool opened = false;
};

// Reads a whole archive into memory. An archive that cannot be opened gives empty contents instead
// of stopping the test, so the caller's checks on entries report it.
ZipContents readZip(const QString &name)
{
    ZipContents c;
    int err = 0;
    zip_t *za = zip_open(lx::files::NativeFromName(name).constData(), ZIP_RDONLY, &err);
    if (!za)
        return c;
    c.opened = true;
    int len = 0;
    // ZIP_FL_ENC_RAW returns the stored bytes without converting them, here and for the names
    // below. The length comes back in len, and a null pointer means there is no comment.
    if (const char *comment = zip_get_archive_comment(za, &len, ZIP_FL_ENC_RAW))
        c.comment = QByteArray(comment, len);
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(za, zip_uint64_t(i), ZIP_FL_ENC_RAW, &st);
        // st.size is the uncompressed size, which is what zip_fread delivers. An entry that cannot
        // be opened keeps its zero bytes, so it still appears and fails the comparison with the
        // saved text.
        QByteArray bytes(qsizetype(st.size), '\0');
        zip_file_t *f = zip_fopen_index(za, zip_uint64_t(i), 0);
        if (f) {
            zip_fread(f, bytes.data(), st.size);
            zip_fclose(f);
        }
        c.entries.insert(QByteArray(zip_get_name(za, zip_uint64_t(i), ZIP_FL_ENC_RAW)), bytes);
    }
    // Frees the handle without writing anything back, as nothing was changed.
    zip_discard(za);
    return c;
}

// Every file below folder (relative name, bytes).
QMap<QString, QByteArray> filesBelow(const QString &folder)
{
    // The map is sorted by name, so the lists of keys in the tests have to be written in sorted
    // order.
    QMap<QString, QByteArray> out;
    QDir d(folder);
    // Hidden and system entries are listed too, so a temporary file left behind under a dot name
    // would be noticed.
    for (const QString &name : d.entryList(QDir::Files | QDir::Hidden | QDir::System))
        out.insert(name, FileBytes(d.filePath(name)));
    // Each inner name gets its subfolder as a prefix, giving names such as sub/t0 with the
    // extension. An empty folder leaves no trace in the map, so tests that expect a folder to be
    // removed also ask QDir::exists.
    for (const QString &sub : d.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const auto inner = filesBelow(d.filePath(sub));
        for (auto it = inner.begin(); it != inner.end(); ++it)
            out.insert(sub + u'/' + it.key(), it.value());
    }
    return out;
}

// Gives each test an empty batch root, recording dialogs and a holder to save from. The callbacks
// installed here write into the members events and added.
class BatchSaving : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetCurrentTool(0);
        // Has to come before the assignments below, which it would otherwise wipe. Counters such
        // as ExtraFoldersUsed start afresh here as well.
        global_batch_rec = TBatchProceduresRec{};
        root = home.file(QStringLiteral("batch"));
        ASSERT_TRUE(QDir().mkpath(root));
        global_batch_rec.BatchRootFolder = root;
        global_batch_rec.mode = TBatchMode::bm_one_per_text;
        // Each report becomes one line of text, so a test can compare the whole sequence of calls,
        // with its order, against a single list.
        global_batch_rec.OnBatchFileNameAndMaxN = [this](const QString &a, const QString &b,
                                                         std::int32_t n) {
            events << QStringLiteral("name %1 %2 %3").arg(a, b).arg(n);
        };
        global_batch_rec.OnZippingASection = [this](std::int32_t a, std::int32_t b, bool multi,
                                                    bool last) {
            // The two flags print as 0 or 1. Zipping the root ends in "0 1", while three
            // subfolders end in "1 0", "1 0" and "1 1".
            events << QStringLiteral("section %1 %2 %3 %4").arg(a).arg(b).arg(multi).arg(last);
        };
        global_batch_rec.OnAddingToZip = [this](const QString &f, std::int64_t, std::int64_t,
                                                std::int64_t) { added << QFileInfo(f).fileName(); };
        ext = DefaultExtFromListType(holder.ListType());
    }
    // The callbacks capture the fixture, and in some tests local variables by reference. Clearing
    // the record drops them before the fixture is destroyed; googletest calls this after a failed
    // ASSERT or a skip as well.
    void TearDown() override { global_batch_rec = TBatchProceduresRec{}; }

    // Saves a result of the given source as file n of out_of, with some notes to zip.
    bool save(const QString &source, std::int32_t n, std::int32_t out_of)
    {
        // Emptied first, so the notes depend on this call's arguments and not on earlier saves.
        holder.MainNotes().clear();
        // The source and the number are part of each note, so two results with the same file name
        // still have different contents and cannot be mistaken for each other.
        for (int i = 0; i < 40; ++i)
            holder.MainNotes() << QStringLiteral("%1 note %2 of %3").arg(source).arg(i).arg(n);
        // The current time stands in as the source date. A test that cares about dates calls
        // BatchSaveToTempDir itself.
        return holder.BatchSaveToTempDir(source, n, out_of, QDateTime::currentDateTime());
    }
    QString inRoot(const QString &name) const { return root + u'/' + name; }

    // Members are built in this order and destroyed in reverse, so the home folder and the
    // recording dialogs exist before the holder and outlive it.
    lxtest::SuiteHome home;
    lxtest::ScopedRecordingDialogs dialogs;
    TestHolder holder;
    QString root;
    QString ext;
    QStringList events;
    QStringList added;
};

// One save, file n of out_of in the given mode, and where it is expected to land.
struct LayoutRow
{
    const char *name;
    std::int32_t n;
    std::int32_t out_of;
    TBatchMode mode;
    const char16_t *folder; // "" for the root folder
    // Expected ExtraFoldersUsed after that single save. It follows from the file number, not from
    // how many files were saved: file 512 alone gives 2.
    std::int32_t folders;
};

// The first two rows sit on either side of the switch: 511 files stay in the root, 512 files use
// subfolders. The next row crosses into the second folder, since 512 / 512 is 1. The last shows
// that bm_one_per_folder ignores the count, even at 5000.
const LayoutRow kLayoutRows[] = {
    {"out_of_511_in_root", 510, 511, TBatchMode::bm_one_per_text, u"", 0},
    {"out_of_512_first_folder", 511, 512, TBatchMode::bm_one_per_text, u"0yQy4sxv", 1},
    {"file_512_second_folder", 512, 1024, TBatchMode::bm_one_per_text, u"1yQy4sxv", 2},
    {"mode_0_uses_folders", 0, 600, TBatchMode::bm_none, u"0yQy4sxv", 1},
    {"mode_2_always_root", 700, 5000, TBatchMode::bm_one_per_folder, u"", 0},
};

// BatchSaving already derives from Test, so just the parameter interface is added; TestWithParam
// would bring in a second Test base.
class BatchLayout : public BatchSaving, public ::testing::WithParamInterface<LayoutRow>
{
};

// Saves a single file per row, so the counters in the record reflect that one call.
TEST_P(BatchLayout, FileLiesInItsFolder)
{
    const LayoutRow &row = GetParam();
    global_batch_rec.mode = row.mode;
    QList<std::int32_t> progressed;
    // Refers to a local list, so it must not be called once the test body has ended.
    global_batch_rec.OnProgressing = [&](std::int32_t n) { progressed << n; };
    ASSERT_TRUE(save(QStringLiteral("/texts/ch1.txt"), row.n, row.out_of));
    const QString folder = QString::fromUtf16(row.folder);
    // The source's folder and its .txt are dropped: /texts/ch1.txt becomes ch1 with the result
    // extension.
    const QString expected = folder.isEmpty() ? inRoot(QStringLiteral("ch1") + ext)
                                              : inRoot(folder + QStringLiteral("/ch1") + ext);
    EXPECT_TRUE(lx::files::FileExists(expected));
    EXPECT_EQ(holder.OneBatchFname, expected);
    EXPECT_EQ(global_batch_rec.ExtraFoldersUsed, row.folders);
    EXPECT_EQ(global_batch_rec.UseExtraFolders, row.folders > 0);
    // A result is listed here when it goes into a subfolder; in the root the list stays empty.
    EXPECT_EQ(global_batch_rec.BatchTempFileNames,
              row.folders > 0 ? QStringList{expected} : QStringList{});
    EXPECT_EQ(progressed, QList<std::int32_t>{row.n});
}

// The row name becomes the end of the test name, so it has to be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Batch, BatchLayout, ::testing::ValuesIn(kLayoutRows),
                         [](const auto &p) { return std::string(p.param.name); });

// Two sources named ch1.txt from different folders meet in one results folder. The second must
// become ch1_1 and leave the first as it was.
TEST_F(BatchSaving, SameNameInOneFolderGetsANewNameAndTheDateIsKept)
{
    global_batch_rec.Preserve_FileDates = true;
    // Whole seconds in UTC compare exactly after the round trip through the file system, whatever
    // the local time zone. The year 2001 cannot be confused with the time of writing.
    const QDateTime when(QDate(2001, 2, 3), QTime(4, 5, 6), Qt::UTC);
    ASSERT_TRUE(holder.BatchSaveToTempDir(QStringLiteral("a/ch1.txt"), 0, 3, when));
    const QByteArray first = FileBytes(inRoot(QStringLiteral("ch1") + ext));
    ASSERT_TRUE(save(QStringLiteral("b/ch1.txt"), 1, 3));
    EXPECT_EQ(FileBytes(inRoot(QStringLiteral("ch1") + ext)), first);
    EXPECT_TRUE(lx::files::FileExists(inRoot(QStringLiteral("ch1_1") + ext)));
    // Read after the second save, so it also shows that the second save did not touch the first
    // file's date.
    EXPECT_EQ(QFileInfo(inRoot(QStringLiteral("ch1") + ext)).lastModified().toUTC(), when);
}

// Goes through the unusable roots in turn: missing, empty name, a plain file, and a folder without
// write permission.
TEST_F(BatchSaving, ARootThatIsMissingAFileOrUnwritableSavesNothing)
{
    global_batch_rec.BatchRootFolder = home.file(QStringLiteral("missing"));
    EXPECT_FALSE(save(QStringLiteral("a.txt"), 0, 1));
    // The failed save and this failed zipping show one message box between them.
    EXPECT_FALSE(holder.BatchZipFromTempDir(ext, QStringLiteral("run"), 1));
    EXPECT_EQ(dialogs->boxes.size(), 1); // FailedToSave
    // Neither call may create the missing root as a side effect.
    EXPECT_FALSE(QDir(home.file(QStringLiteral("missing"))).exists());
    global_batch_rec.BatchRootFolder = QString();
    EXPECT_FALSE(save(QStringLiteral("a.txt"), 0, 1));
    const QString file = home.file(QStringLiteral("plain"));
    ASSERT_TRUE(WriteFileBytes(file, "x"));
    global_batch_rec.BatchRootFolder = file;
    EXPECT_FALSE(save(QStringLiteral("a.txt"), 0, 1));
    EXPECT_EQ(FileBytes(file), "x");
    // Root bypasses permission checks, so the rest would not fail as expected. The skip comes this
    // late so that the cases above still run for root.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    global_batch_rec.BatchRootFolder = root;
    // Without write permission the folder can be entered and listed, but nothing can be created in
    // it.
    ASSERT_TRUE(QFile::setPermissions(root, QFile::ReadOwner | QFile::ExeOwner));
    EXPECT_FALSE(save(QStringLiteral("a.txt"), 0, 1));
    EXPECT_FALSE(save(QStringLiteral("a.txt"), 0, 600)); // its subfolder cannot be made
    // Write permission has to come back, as nothing in the folder could be deleted without it.
    QFile::setPermissions(root, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_TRUE(filesBelow(root).isEmpty());
}

// Results in the root itself are moved: this test does not set Delete_Results_After_Zipping, yet
// they are expected to be gone afterwards. For subfolders that flag decides.
TEST_F(BatchSaving, ZippingTheRootMovesTheResultsIntoTheArchive)
{
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(save(QStringLiteral("t%1.txt").arg(i), i, 3));
    // Taken before notes.txt is written, so it holds just the three results. The user's file must
    // neither enter the archive nor disappear.
    const auto saved = filesBelow(root);
    ASSERT_TRUE(WriteFileBytes(inRoot(QStringLiteral("notes.txt")), "user file"));
    // Starts below zero so that a first report of 0 passes; after that no report may be lower than
    // the one before.
    double progress = -1;
    global_batch_rec.OnZipProgress = [&](double percent) {
        EXPECT_GE(percent, progress);
        progress = percent;
    };
    ASSERT_TRUE(holder.BatchZipFromTempDir(ext, QStringLiteral("corpus"), 3));
    EXPECT_DOUBLE_EQ(progress, 100.0);
    EXPECT_EQ(events, (QStringList{QStringLiteral("name corpus Zipping 3"),
                                   QStringLiteral("section 1 3 0 1")}));
    EXPECT_EQ(added.size(), 3);
    EXPECT_EQ(holder.ZipsAdded, 3);
    const ZipContents zip = readZip(inRoot(QStringLiteral("corpus.zip")));
    EXPECT_EQ(zip.comment, QByteArray("Lantro Batch file ") + ext.toLatin1());
    ASSERT_EQ(zip.entries.size(), 3);
    // These files lie directly in the root, so their relative names equal the entry names.
    for (auto it = saved.begin(); it != saved.end(); ++it)
        EXPECT_EQ(zip.entries.value(it.key().toUtf8()), it.value()) << it.key().toStdString();
    EXPECT_EQ(filesBelow(root).keys(),
              (QStringList{QStringLiteral("corpus.zip"), QStringLiteral("notes.txt")}));
}

TEST_F(BatchSaving, ThreeSubfoldersAreZippedInOrderAndRemoved)
{
    // The flag makes the zipping delete the results and their subfolders.
    global_batch_rec.Delete_Results_After_Zipping = true;
    // The folder stays empty here and is expected to be removed by the zipping; the next test puts
    // a file into its folder, which must survive.
    const QString copyTo = home.file(QStringLiteral("copyto"));
    ASSERT_TRUE(QDir().mkpath(copyTo));
    global_batch_rec.BatchRootCopyTo = copyTo;
    // 1536 is three times 512: files 0 and 1 go to the first subfolder, 512 to the second, 1024
    // and 1025 to the third.
    for (const std::int32_t n : {0, 1, 512, 1024, 1025})
        ASSERT_TRUE(save(QStringLiteral("t%1.txt").arg(n), n, 1536));
    ASSERT_EQ(global_batch_rec.ExtraFoldersUsed, 3);
    const auto saved = filesBelow(root);
    ASSERT_TRUE(holder.BatchZipFromTempDir(ext, QStringLiteral("run"), 1536));
    EXPECT_EQ(
        events,
        (QStringList{QStringLiteral("name run Zipping 1536"), QStringLiteral("section 1 3 1 0"),
                     QStringLiteral("section 2 3 1 0"), QStringLiteral("section 3 3 1 1")}));
    const ZipContents zip = readZip(inRoot(QStringLiteral("run.zip")));
    ASSERT_EQ(zip.entries.size(), 5);
    // Entries are stored by bare file name, while the keys of saved begin with the subfolder, so
    // the folder part is stripped first.
    for (auto it = saved.begin(); it != saved.end(); ++it)
        EXPECT_EQ(zip.entries.value(QFileInfo(it.key()).fileName().toUtf8()), it.value());
    EXPECT_EQ(filesBelow(root).keys(), QStringList{QStringLiteral("run.zip")});
    EXPECT_FALSE(QDir(inRoot(kSub0)).exists());
    EXPECT_FALSE(QDir(copyTo).exists());
}

// The deletion flag is left unset, so results in subfolders stay beside the new archive.
TEST_F(BatchSaving, ResultsStayWithoutDeletionAndAUsersCopyFolderIsUntouched)
{
    const QString copyTo = home.file(QStringLiteral("copyto"));
    ASSERT_TRUE(QDir().mkpath(copyTo));
    // A file of the same name as a result: the old zipping replaced and deleted it.
    ASSERT_TRUE(WriteFileBytes(copyTo + QStringLiteral("/t0") + ext, "user's own"));
    global_batch_rec.BatchRootCopyTo = copyTo;
    for (const std::int32_t n : {0, 600})
        ASSERT_TRUE(save(QStringLiteral("t%1.txt").arg(n), n, 1024));
    const auto saved = filesBelow(root);
    ASSERT_TRUE(holder.BatchZipFromTempDir(ext, QStringLiteral("run"), 1024));
    // A copy that can be changed: with the archive taken out, the tree must equal the earlier one
    // in names and bytes.
    auto after = filesBelow(root);
    after.remove(QStringLiteral("run.zip"));
    EXPECT_EQ(after, saved);
    EXPECT_EQ(FileBytes(copyTo + QStringLiteral("/t0") + ext), "user's own");
}

// The announced total decides, not the files present: three files out of 70000 give three
// archives, while five out of 1536 shared one.
TEST_F(BatchSaving, AboveTheLimitEachSubfolderGetsItsOwnArchive)
{
    for (const std::int32_t n : {0, 512, 1024})
        ASSERT_TRUE(save(QStringLiteral("t%1.txt").arg(n), n, 70000));
    global_batch_rec.Delete_Results_After_Zipping = true;
    // The name already ends in .zip; the number goes before the extension, giving big_1.zip and
    // not big.zip_1.zip.
    ASSERT_TRUE(holder.BatchZipFromTempDir(ext, QStringLiteral("big.zip"), 70000));
    EXPECT_EQ(filesBelow(root).keys(),
              (QStringList{QStringLiteral("big_1.zip"), QStringLiteral("big_2.zip"),
                           QStringLiteral("big_3.zip")}));
    for (int s = 1; s <= 3; ++s) {
        const ZipContents zip = readZip(inRoot(QStringLiteral("big_%1.zip").arg(s)));
        // Archive s holds the file whose number starts its folder: for s = 2 that is t512.
        EXPECT_EQ(
            zip.entries.keys(),
            QList<QByteArray>{QStringLiteral("t%1").arg((s - 1) * 512).toUtf8() + ext.toUtf8()});
    }
    EXPECT_EQ(holder.ZipsAdded, 3);
}

// On disk the two ch1 results lie in different subfolders and do not clash. They clash in the
// archive, which has no folder part in its names.
TEST_F(BatchSaving, ResultsOfTheSameNameInTwoFoldersAreBothKept)
{
    global_batch_rec.Delete_Results_After_Zipping = true;
    ASSERT_TRUE(save(QStringLiteral("a/ch1.txt"), 0, 1024));
    // Read right after its save, because the next save changes OneBatchFname and the zipping
    // deletes the file.
    const QByteArray first = FileBytes(holder.OneBatchFname);
    ASSERT_TRUE(save(QStringLiteral("b/ch1.txt"), 512, 1024));
    const QByteArray second = FileBytes(holder.OneBatchFname);
    // With equal contents the checks below could not tell which result went under which name.
    ASSERT_NE(first, second);
    ASSERT_TRUE(holder.BatchZipFromTempDir(ext, QStringLiteral("run"), 1024));
    const ZipContents zip = readZip(inRoot(QStringLiteral("run.zip")));
    EXPECT_EQ(zip.entries.value(QByteArray("ch1") + ext.toUtf8()), first);
    EXPECT_EQ(zip.entries.value(QByteArray("ch1_1") + ext.toUtf8()), second);
}

TEST_F(BatchSaving, AnExistingArchiveIsReplacedOnlyWhenTheUserAgrees)
{
    ASSERT_TRUE(save(QStringLiteral("t.txt"), 0, 1));
    const auto saved = filesBelow(root);
    const QString zipName = inRoot(QStringLiteral("run.zip"));
    ASSERT_TRUE(WriteFileBytes(zipName, "old archive"));
    // Occupies the first backup name, so the later replacement has to find another one.
    ASSERT_TRUE(WriteFileBytes(zipName + QStringLiteral(".bak"), "older archive"));
    dialogs->answers.push_back(lx::mrNo);
    // A refusal is not a failure: the call returns true, the old archive keeps its bytes and the
    // results stay.
    EXPECT_TRUE(holder.BatchZipFromTempDir(ext, QStringLiteral("run"), 1));
    EXPECT_EQ(dialogs->boxes.size(), 1);
    EXPECT_EQ(FileBytes(zipName), "old archive");
    auto now = filesBelow(root);
    now.remove(QStringLiteral("run.zip"));
    now.remove(QStringLiteral("run.zip.bak"));
    EXPECT_EQ(now, saved);

    dialogs->answers.push_back(lx::mrYes);
    EXPECT_TRUE(holder.BatchZipFromTempDir(ext, QStringLiteral("run"), 1));
    EXPECT_EQ(FileBytes(zipName + QStringLiteral(".bak")), "older archive");
    // The replaced archive is kept as run.zip_1.bak because run.zip.bak is taken.
    EXPECT_EQ(FileBytes(inRoot(QStringLiteral("run.zip_1.bak"))), "old archive");
    EXPECT_EQ(readZip(zipName).entries.size(), 1);
}

// A suggested archive name and the file name it must lead to.
struct ZipNameRow
{
    const char *name;
    const char16_t *suggested;
    const char16_t *archive;
};

// An extension in any letter case is replaced, not doubled. An empty name, "." and ".." fall back
// to Batch.zip. Separators and leading dots go, so ../up/corpus becomes the single name
// upcorpus.zip.
const ZipNameRow kZipNameRows[] = {
    {"plain", u"corpus", u"corpus.zip"}, {"with_extension", u"corpus.ZIP", u"corpus.zip"},
    {"empty", u"", u"Batch.zip"},        {"dot", u".", u"Batch.zip"},
    {"dot_dot", u"..", u"Batch.zip"},    {"path_is_one_name", u"../up/corpus", u"upcorpus.zip"},
};

class BatchZipName : public BatchSaving, public ::testing::WithParamInterface<ZipNameRow>
{
};

TEST_P(BatchZipName, ArchiveLiesDirectlyInTheRoot)
{
    ASSERT_TRUE(save(QStringLiteral("t.txt"), 0, 1));
    ASSERT_TRUE(holder.BatchZipFromTempDir(ext, QString::fromUtf16(GetParam().suggested), 1));
    // The one result was moved into the archive, which leaves the archive as the root's sole file.
    EXPECT_EQ(filesBelow(root).keys(), QStringList{QString::fromUtf16(GetParam().archive)});
    // Searches from the home folder, so an archive written outside the root by way of ".." would
    // be counted too.
    EXPECT_EQ(filesBelow(home.path()).keys().filter(QStringLiteral(".zip")).size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Batch, BatchZipName, ::testing::ValuesIn(kZipNameRows),
                         [](const auto &p) { return std::string(p.param.name); });

TEST_F(BatchSaving, NamesThatAreNotUtf8KeepTheirBytes)
{
    // The byte e9 followed by a dot is not valid UTF-8. The name must survive the way into a
    // QString, onto the disk and into the archive with that byte unchanged.
    const QString source = lx::files::NameFromNative(QByteArrayView("caf\xe9.txt"));
    ASSERT_TRUE(save(source, 0, 1));
    ASSERT_TRUE(holder.BatchZipFromTempDir(ext, QStringLiteral("run"), 1));
    const ZipContents zip = readZip(inRoot(QStringLiteral("run.zip")));
    EXPECT_EQ(zip.entries.keys(), QList<QByteArray>{QByteArray("caf\xe9") + ext.toUtf8()});
}

// An empty extension must be refused; it selects no results and leaves the tree as it was.
TEST_F(BatchSaving, AnEmptyExtensionZipsNothingAndTheArchiveNeverAddsItself)
{
    ASSERT_TRUE(save(QStringLiteral("t.txt"), 0, 1));
    const auto saved = filesBelow(root);
    EXPECT_FALSE(holder.BatchZipFromTempDir(QString(), QStringLiteral("run"), 1));
    EXPECT_EQ(filesBelow(root), saved);
    ASSERT_TRUE(WriteFileBytes(inRoot(QStringLiteral("other.zip")), "not ours"));
    // With .zip as the extension, run.zip itself matches the files being collected. It must be
    // left out, so other.zip is the one entry.
    ASSERT_TRUE(holder.BatchZipFromTempDir(QStringLiteral(".zip"), QStringLiteral("run"), 1));
    EXPECT_EQ(readZip(inRoot(QStringLiteral("run.zip"))).entries.keys(),
              QList<QByteArray>{"other.zip"});
}

// How a zipping is made to fail.
enum class Failure { FileSizeLimit, ReadOnlyRoot, ResultDeleted };

// One way of failing, tried with results in the root and in subfolders.
struct FailureRow
{
    const char *name;
    Failure how;
    bool subfolders;
};

const FailureRow kFailureRows[] = {
    {"file_size_limit_root", Failure::FileSizeLimit, false},
    {"file_size_limit_subfolders", Failure::FileSizeLimit, true},
    {"read_only_root", Failure::ReadOnlyRoot, false},
    {"read_only_root_subfolders", Failure::ReadOnlyRoot, true},
    {"result_deleted_root", Failure::ResultDeleted, false},
    {"result_deleted_subfolders", Failure::ResultDeleted, true},
};

class BatchZipFailure : public BatchSaving, public ::testing::WithParamInterface<FailureRow>
{
};

// Deletion is switched on, so a zipping that removed results before the archive was complete would
// lose them and be caught by the final comparison.
TEST_P(BatchZipFailure, EveryResultStaysAndNoArchiveIsLeft)
{
    const FailureRow &row = GetParam();
    if (row.how == Failure::ReadOnlyRoot && ::geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    global_batch_rec.Delete_Results_After_Zipping = true;
    const std::int32_t out_of = row.subfolders ? 1024 : 3;
    // In the subfolder rows the numbers are 0, 300 and 600, which puts two results in the first
    // folder and one in the second.
    for (const std::int32_t n : {0, 1, 2})
        ASSERT_TRUE(save(QStringLiteral("t%1.txt").arg(n), row.subfolders ? n * 300 : n, out_of));
    auto expected = filesBelow(root);
    ASSERT_EQ(expected.size(), 3);
    const QString victim = row.subfolders ? inRoot(kSub0 + QStringLiteral("/t0") + ext)
                                          : inRoot(QStringLiteral("t0") + ext);
    if (row.how == Failure::ResultDeleted) {
        // Deleted after it was added, before the archive is written.
        global_batch_rec.OnAddingToZip = [&](const QString &f, std::int64_t, std::int64_t,
                                             std::int64_t) {
            // f is compared as a full path, so victim is built with the root and, where used, the
            // subfolder.
            if (f == victim)
                QFile::remove(f);
        };
        // The test itself deletes this result, so it leaves the expected tree. The root and one
        // slash are cut off to get the relative key; remove() works in place, hence the copy.
        expected.remove(QString(victim).remove(0, root.size() + 1));
    }
    bool ok = true;
    if (row.how == Failure::FileSizeLimit) {
        // Set up after the results were saved, so it meets the zipping and not the saves.
        lxtest::FileSizeLimit limit(600);
        ASSERT_TRUE(limit.Set());
        ok = holder.BatchZipFromTempDir(ext, QStringLiteral("run"), out_of);
    } else if (row.how == Failure::ReadOnlyRoot) {
        ASSERT_TRUE(QFile::setPermissions(root, QFile::ReadOwner | QFile::ExeOwner));
        ok = holder.BatchZipFromTempDir(ext, QStringLiteral("run"), out_of);
        // Restored straight after the call, before any check can end the test.
        QFile::setPermissions(root, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    } else {
        ok = holder.BatchZipFromTempDir(ext, QStringLiteral("run"), out_of);
    }
    EXPECT_FALSE(ok);
    ASSERT_EQ(dialogs->boxes.size(), 1);
    EXPECT_TRUE(dialogs->boxes[0].text.contains(QStringLiteral("run.zip")));
    // One comparison covers both halves of the test: no result is missing, and neither an archive
    // nor a temporary file was added.
    EXPECT_EQ(filesBelow(root), expected);
}

INSTANTIATE_TEST_SUITE_P(Batch, BatchZipFailure, ::testing::ValuesIn(kFailureRows),
                         [](const auto &p) { return std::string(p.param.name); });

// The archive as the Info-ZIP tools read it.
TEST_F(BatchSaving, ZipinfoShowsTheCommentAndUnzipTestsTheArchive)
{
    const QString zipinfo = QStandardPaths::findExecutable(QStringLiteral("zipinfo"));
    const QString unzip = QStandardPaths::findExecutable(QStringLiteral("unzip"));
    // The tools may not be installed; findExecutable then returns an empty string and the test is
    // skipped instead of failing.
    if (zipinfo.isEmpty() || unzip.isEmpty())
        GTEST_SKIP() << "zipinfo and unzip are needed (package unzip)";
    // Files 0 and 600 lie in two subfolders, so the tools read an archive gathered from both.
    for (const std::int32_t n : {0, 600})
        ASSERT_TRUE(save(QStringLiteral("t%1.txt").arg(n), n, 1024));
    ASSERT_TRUE(holder.BatchZipFromTempDir(ext, QStringLiteral("run"), 1024));
    const QString zipName = inRoot(QStringLiteral("run.zip"));
    QProcess p;
    p.start(zipinfo, {QStringLiteral("-z"), zipName});
    // Returns false after 30 seconds, or when the program did not start.
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString listing = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(listing.contains(QStringLiteral("Lantro Batch file ") + ext))
        << listing.toStdString();
    EXPECT_TRUE(listing.contains(QStringLiteral("t0") + ext));
    EXPECT_TRUE(listing.contains(QStringLiteral("t600") + ext));
    // The first run has finished, so the same process object can be started again. unzip -t
    // unpacks each entry in memory and checks its CRC; exit code 0 means it found no error.
    p.start(unzip, {QStringLiteral("-t"), zipName});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardOutput().toStdString();
}

} // namespace
