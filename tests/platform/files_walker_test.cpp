/*
 * Checks the folder walker, which works in two passes: a counting pass collects folders and
 * matching files, and a processing pass then hands the collected files to callbacks. A table
 * builds small trees from a text notation and compares the flattened result of the counting pass.
 * A fixture with a fixed tree covers events, progress, stopping and yielding in both passes. The
 * remaining tests look at odd names, sort order, zip members, open descriptors and pipes. The
 * panic state and the yield hook are globals, so the fixture resets them after each test.
 */
#include "platform/files/file_and_dir_iterator.h"
#include "platform/files/file_masks.h"
#include "platform/system/globals.h"
#include "platform/system/native_names.h"
#include "platform/zip/zip_archive.h"
#include "tests/support/timing.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>
#include <zip.h>

namespace fs = std::filesystem;

namespace {

// Builds a tree under root from lines of a small notation (names are native bytes):
//   "a/b.txt"            a file holding "x"
//   "a/"                 a folder
//   "l -> target"        a symbolic link
//   "z.zip: m1, s/m2"    a zip archive with those members, in that order (names stored as given)
//   "bad.zip!"           a file of bytes that is no archive
void buildTree(const fs::path &root, const std::vector<std::string> &lines)
{
    for (const std::string &line : lines) {
        // The order of these checks matters. A zip line whose last member is a folder ends in a
        // slash and would be taken for a plain folder if that check came first.
        if (const auto arrow = line.find(" -> "); arrow != std::string::npos) {
            const fs::path link = root / line.substr(0, arrow);
            fs::create_directories(link.parent_path());
            // The link text is stored as written and resolved from the link's own folder, so it
            // may point upwards, at itself or at nothing. The 4 skips " -> ".
            fs::create_symlink(line.substr(arrow + 4), link);
        } else if (const auto colon = line.find(".zip: "); colon != std::string::npos) {
            const fs::path archive = root / line.substr(0, colon + 4);
            fs::create_directories(archive.parent_path());
            int err = 0;
            zip_t *z = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
            // A fatal assertion returns from this function alone, which must therefore be void;
            // the calling test goes on and fails on its own checks.
            ASSERT_NE(z, nullptr);
            // The match starts at the dot: adding 4 above keeps ".zip" in the archive name, and
            // adding 6 here skips ".zip: " to reach the first member.
            std::string rest = line.substr(colon + 6);
            size_t from = 0;
            // With "m1, s/m2" the first round takes "m1" and moves to 4; the second finds no
            // comma, takes "s/m2" up to 8 and moves to 10, which ends the loop. Members must not
            // be empty, as the last character of each is looked at.
            while (from <= rest.size()) {
                size_t comma = rest.find(", ", from);
                if (comma == std::string::npos)
                    comma = rest.size();
                const std::string member = rest.substr(from, comma - from);
                if (member.back() == '/') {
                    zip_dir_add(z, member.c_str(), ZIP_FL_ENC_RAW);
                } else {
                    // The final 0 tells libzip not to free the buffer, which is a string literal.
                    // libzip reads it when the archive is closed, so a buffer used here has to
                    // live until then.
                    zip_source_t *src = zip_source_buffer(z, "x", 1, 0);
                    zip_file_add(z, member.c_str(), src, ZIP_FL_ENC_RAW);
                }
                from = comma + 2;
            }
            ASSERT_EQ(zip_close(z), 0);
        } else if (line.back() == '!') {
            const fs::path p = root / line.substr(0, line.size() - 1);
            fs::create_directories(p.parent_path());
            // The bytes open like a zip entry, so neither the name nor the first bytes give the
            // damage away; it shows when the archive is read.
            std::ofstream(p) << "PK\x03\x04 this is not an archive";
        } else if (line.back() == '/') {
            fs::create_directories(root / line);
        } else {
            const fs::path p = root / line;
            fs::create_directories(p.parent_path());
            std::ofstream(p) << "x";
        }
    }
}

// What a walk found, as native names relative to the head folder joined by "|"; a zip member
// carries "#" and its zip index.
std::string listing(const TFileAndDirIterator &w, const QString &head)
{
    // Folders and files are taken in the walker's own order and not sorted here, so the expected
    // strings also pin down that order.
    std::string out;
    for (int i = 0; i < w.FolderfulCount(); ++i) {
        const TFolderful *f = w.fGetOneFolderful(i);
        for (int n = 0; n < f->fGetTotalFiles(); ++n) {
            const TFileAndDirSearchRec r = f->SearchRec(n);
            // The head is passed with its closing slash, so cutting off its length leaves a
            // relative name. It goes back to native bytes so that names which are not UTF-8 can be
            // compared exactly.
            const QByteArray rel = lx::files::NativeFromName(r.FullName.mid(head.size()));
            if (!out.empty())
                out += '|';
            out += rel.toStdString();
            // Indexes of zip members start at 1, so 0 marks an ordinary file and adds no suffix.
            if (r.ZipIndex > 0)
                out += '#' + std::to_string(r.ZipIndex);
        }
    }
    return out;
}

struct WalkerRow
{
    const char *name;
    std::vector<std::string> tree;
    const char16_t *mask;
    bool subFolders;
    bool readZips;
    std::string expected;
};

// In the zip row the index counts the archive's entries as stored, including the folder, the
// hidden name and the one the mask rejects, so the fifth entry is "#5". The upward steps of
// "../../evil.txt" are dropped, and members come sorted by name. The archive is opened although
// its own name does not match "*.txt". With zip reading on, a damaged archive is not listed as a
// plain file either.
const WalkerRow kWalkerRows[] = {
    {"star_dot_star_takes_names_without_dot",
     {"README", "a.txt"},
     u"*.*",
     false,
     false,
     "a.txt|README"},
    {"mask_ignores_case", {"a.txt", "b.doc", "C.TxT"}, u"*.TXT", false, false, "a.txt|C.TxT"},
    {"question_mark_is_one_character",
     {"baby12.doll", "baby1.doll", "baby123.doll", "baby12.dolls", "babyxy.doll"},
     u"baby??.doll",
     false,
     false,
     "baby12.doll|babyxy.doll"},
    {"mask_list",
     {"a.txt", "b.XML", "c.htm", "d.doc"},
     u" *.txt ; *.xml;",
     false,
     false,
     "a.txt|b.XML"},
    {"name_without_wildcards",
     {"one.txt", "one.txt.bak", "two.txt"},
     u"ONE.TXT",
     false,
     false,
     "one.txt"},
    {"dot_names_are_hidden",
     {".hidden", ".dir/x.txt", "vis/.h.txt", "vis/y.txt"},
     u"*.*",
     true,
     false,
     "vis/y.txt"},
    {"symlink_loop_walked_once",
     {"top.txt", "a/x.txt", "a/loop -> ..", "a/self -> .", "lnk.txt -> top.txt",
      "dangling.txt -> nowhere"},
     u"*.*",
     true,
     false,
     "lnk.txt|top.txt|a/x.txt"},
    {"order_files_then_sorted_sub_folders",
     {"b/2.txt", "a/1.txt", "B.txt", "a.txt", "c/", "a/z/3.txt"},
     u"*.*",
     true,
     false,
     "a.txt|B.txt|a/1.txt|a/z/3.txt|b/2.txt"},
    {"sub_folders_off", {"x.txt", "a/y.txt"}, u"*.*", false, false, "x.txt"},
    {"zip_members_with_indexes",
     {"a.txt", "z.zip: m2.txt, dir/, sub/m1.txt, .hid.txt, ../../evil.txt, notes.doc", "b.txt"},
     u"*.txt",
     false,
     true,
     "a.txt|b.txt|z.zip/evil.txt#5|z.zip/m2.txt#1|z.zip/sub/m1.txt#3"},
    {"zip_reading_off_lists_archive",
     {"z.zip: m.txt", "a.txt"},
     u"*.*",
     false,
     false,
     "a.txt|z.zip"},
    {"damaged_zip_skipped", {"bad.zip!", "a.txt"}, u"*.*", false, true, "a.txt"},
    {"non_utf8_name", {"caf\xE9.txt", "ok.txt"}, u"*.txt", false, false, "caf\xE9.txt|ok.txt"},
};

class WalkerTable : public ::testing::TestWithParam<WalkerRow>
{
};

TEST_P(WalkerTable, FindsTheRightFilesInOrder)
{
    const WalkerRow &row = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    buildTree(lx::files::PathFromName(dir.path()), row.tree);

    TFileAndDirIterator w;
    w.HeadDir = dir.path();
    w.FileMask = QString::fromUtf16(row.mask);
    w.SubFolders = row.subFolders;
    w.ReadZips = row.readZips;
    const int found = w.IterateFindingFiles();
    EXPECT_EQ(listing(w, dir.path() + u'/'), row.expected);
    // The number of files is one more than the number of separators; an empty listing has to be
    // told apart, since it has no separators but also no file.
    EXPECT_EQ(found, row.expected.empty()
                         ? 0
                         : 1 + int(std::count(row.expected.begin(), row.expected.end(), '|')));
}

INSTANTIATE_TEST_SUITE_P(Walker, WalkerTable, ::testing::ValuesIn(kWalkerRows),
                         [](const auto &p) { return std::string(p.param.name); });

class WalkerRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Five files in five folders counting the head, with s2 empty. The tests below rely on
        // both counts and on the order head, s1, s1/deep, s2, s3.
        buildTree(lx::files::PathFromName(m_dir.path()),
                  {"a.txt", "b.txt", "s1/c.txt", "s1/deep/d.txt", "s2/", "s3/e.txt"});
        w.HeadDir = m_dir.path();
        w.SubFolders = true;
    }
    // A yield hook set by a test refers to that test's local variables, so it must not outlive the
    // test. A panic state left set would end runs in later tests.
    void TearDown() override
    {
        global_panic_state = 0;
        Global_YieldProcessProc = nullptr;
    }

    QTemporaryDir m_dir;
    TFileAndDirIterator w;
};

TEST_F(WalkerRun, ProcessesFolderByFolderWithEvents)
{
    std::vector<std::string> events;
    const auto rel = [&](const QString &s) { return s.mid(m_dir.path().size()).toStdString(); };
    w.OnFoundDir = [&](const QString &d) { events.push_back("dir " + rel(d)); };
    w.OnDirExamined = [&](const QString &d, int n) {
        events.push_back("examined " + rel(d) + " " + std::to_string(n));
    };
    ASSERT_EQ(w.IterateFindingFiles(), 5);
    EXPECT_EQ(w.FilesInHeadDir(), 2);
    EXPECT_EQ(w.FolderfulCount(), 5);
    // A folder is announced before its files are counted, and reported as examined with its count
    // afterwards.
    EXPECT_EQ(events.front(), "dir /");
    EXPECT_EQ(events[1], "examined / 2");

    // The counting callbacks stay set, yet the expected list below holds none of their events: the
    // processing pass does not call them again.
    events.clear();
    w.OnProcessingAFolder = [&](const QString &d, int n) {
        events.push_back("folder " + rel(d) + " " + std::to_string(n));
    };
    std::vector<int> numbers;
    w.OnProcessingAFile = [&](const TFileAndDirSearchRec &r) {
        events.push_back("file " + rel(r.FullName));
        // The file being handled is already counted here, so the first call sees 1 and not 0.
        numbers.push_back(w.FilesDone());
        EXPECT_EQ(r.Size, 1);
        EXPECT_TRUE(r.Time.isValid());
        EXPECT_EQ(r.DirName + r.Name, r.FullName);
    };
    std::vector<int> percents;
    w.OnFilesProgress = [&](int p) {
        percents.push_back(p);
        // Returning false lets the run go on to its end.
        return false;
    };
    ASSERT_TRUE(w.ProcessAllFilesFound());
    // The empty folder s2 still gets its event, with a count of 0, and each folder's event comes
    // before those of its files.
    const std::vector<std::string> expected{
        "folder / 2",     "file /a.txt",        "file /b.txt",         "folder /s1/ 1",
        "file /s1/c.txt", "folder /s1/deep/ 1", "file /s1/deep/d.txt", "folder /s2/ 0",
        "folder /s3/ 1",  "file /s3/e.txt"};
    EXPECT_EQ(events, expected);
    EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3, 4, 5}));
    // With five files each one adds 20 percent, and the last reaches exactly 100.
    EXPECT_EQ(percents, (std::vector<int>{20, 40, 60, 80, 100}));

    const TFolderful *s1 = w.fGetOneFolderful(1);
    ASSERT_NE(s1, nullptr);
    EXPECT_EQ(s1->fGetDirName(), m_dir.path() + QStringLiteral("/s1/"));
    EXPECT_EQ(s1->fGetTotalFiles(), 1);
    EXPECT_EQ(s1->fGetAFullname(0), m_dir.path() + QStringLiteral("/s1/c.txt"));
    // An index past the last file gives an empty name, and a folder index past the end gives a
    // null pointer, so callers can probe without a range check.
    EXPECT_EQ(s1->fGetAFullname(1), QString());
    EXPECT_EQ(w.fGetOneFolderful(5), nullptr);
}

TEST_F(WalkerRun, FilesCreatedDuringTheRunAreNotWalked)
{
    ASSERT_EQ(w.IterateFindingFiles(), 5);
    int seen = 0;
    w.OnProcessingAFile = [&](const TFileAndDirSearchRec &r) {
        ++seen;
        std::ofstream(r.Path.string() + ".out") << "y"; // beside the file, in the same folder
        // s2 comes after s1 in the walk, so most of these files appear in a folder the run has yet
        // to reach. The list fixed by the counting pass must still hold.
        std::ofstream(lx::files::PathFromName(m_dir.path()) / "s2" / ("new" + std::to_string(seen)))
            << "z";
    };
    ASSERT_TRUE(w.ProcessAllFilesFound());
    EXPECT_EQ(seen, 5);
}

TEST_F(WalkerRun, StopAndPanicStateEndTheRunUntilTheNextCount)
{
    ASSERT_EQ(w.IterateFindingFiles(), 5);
    int seen = 0;
    w.OnProcessingAFile = [&](const TFileAndDirSearchRec &) {
        // The stop is asked for inside the second callback; that callback finishes and no third
        // one follows.
        if (++seen == 2)
            w.Stop();
    };
    EXPECT_FALSE(w.ProcessAllFilesFound());
    EXPECT_EQ(seen, 2);
    // The stop lasts beyond the run it ended, so a caller has to count again before processing.
    EXPECT_FALSE(w.ProcessAllFilesFound()); // still stopped

    ASSERT_EQ(w.IterateFindingFiles(), 5); // a new count clears the stop
    seen = 0;
    w.OnProcessingAFile = [&](const TFileAndDirSearchRec &) {
        if (++seen == 3)
            global_panic_state = 1;
    };
    EXPECT_FALSE(w.ProcessAllFilesFound());
    EXPECT_EQ(seen, 3);
    // Cleared before the next count, which would otherwise start with the panic state still set.
    global_panic_state = 0;

    // A stop in the counting pass keeps what was found so far.
    w.OnFoundDir = [&](const QString &d) {
        // The callback runs before the files of that folder are taken, so d.txt is missed and
        // a.txt, b.txt and c.txt make 3.
        if (d.endsWith(u"/deep/"))
            w.Stop();
    };
    EXPECT_EQ(w.IterateFindingFiles(), 3);
}

TEST_F(WalkerRun, YieldsEveryFewMillisecondsNotPerFile)
{
    // 150 files that take 1 ms each: the yield hook must run often enough for a Stop click to
    // be seen within 100 ms, and far less often than once per file.
    buildTree(lx::files::PathFromName(m_dir.path()), {"many/"});
    for (int i = 0; i < 150; ++i)
        std::ofstream(lx::files::PathFromName(m_dir.path()) / "many" /
                      std::to_string(i).insert(0, 1, 'f'))
            << "x";
    ASSERT_EQ(w.IterateFindingFiles(), 155);
    QElapsedTimer clock;
    std::vector<qint64> yields;
    // The hook is set after the count, so just the processing pass is timed. It stores the time
    // since the clock started, which happens right before that pass.
    Global_YieldProcessProc = [&] { yields.push_back(clock.elapsed()); };
    w.OnProcessingAFile = [](const TFileAndDirSearchRec &) { QThread::msleep(1); };
    clock.start();
    ASSERT_TRUE(w.ProcessAllFilesFound());
    // The end of the run is added as a last stamp so that the stretch after the final yield is
    // measured too. The lower bound of 3 thus asks for at least two real yields.
    yields.push_back(clock.elapsed());
    ASSERT_GE(yields.size(), 3u);
    EXPECT_LT(yields.size(), 80u);
    // Starting from the first stamp covers the wait between the start of the run and the first
    // yield.
    qint64 gap = yields.front();
    for (size_t i = 1; i < yields.size(); ++i)
        gap = std::max(gap, yields[i] - yields[i - 1]);
    EXPECT_LT(gap, lxtest::kWallClockSlackMs);
}

TEST(Walker, NonUtf8NameRoundTrips)
{
    QTemporaryDir dir;
    const fs::path root = lx::files::PathFromName(dir.path());
    const std::string raw = "na\xEFve\xFF.txt";
    std::ofstream(root / raw) << "bytes";
    TFileAndDirIterator w;
    w.HeadDir = dir.path();
    ASSERT_EQ(w.IterateFindingFiles(), 1);
    const TFileAndDirSearchRec r = w.fGetOneFolderful(0)->SearchRec(0);
    // The path keeps the native bytes, while the full name holds them in escaped form; both have
    // to lead to the same file.
    EXPECT_EQ(r.Path, root / raw);
    EXPECT_EQ(lx::files::PathFromName(r.FullName), root / raw);
    EXPECT_TRUE(lx::files::HasEscapedBytes(r.Name));
    QByteArray content;
    ASSERT_TRUE(lx::files::ReadFileBytes(r.FullName, content, 100));
    EXPECT_EQ(content, QByteArray("bytes"));
    // For display each escaped byte becomes one replacement character. Such text no longer holds
    // the original byte and cannot be used to open the file.
    EXPECT_EQ(lx::files::DisplayName(r.Name), QString::fromUtf16(u"na\uFFFDve\uFFFD.txt"));
}

// Files come in name order without regard to case, then exactly; names with letters beyond
// ASCII (the Kelvin sign folds to "k", "é" sorts after every ASCII letter) order as Qt's
// case-insensitive comparison orders them.
TEST(Walker, NamesSortWithoutCaseThenExactly)
{
    QTemporaryDir dir;
    QStringList names;
    for (const char16_t *n :
         {u"b.txt", u"B.txt", u"a.txt", u"\u212Aa.txt", u"ka.txt", u"KB.txt", u"\u00E9.txt",
          u"e.txt", u"\u00C9.txt", u"a1.txt", u"A10.txt", u"a2.TXT", u"_x.txt", u"Z.txt", u"zz.txt",
          u"\u03A3.txt", u"\u03C3.txt"}) {
        names << QString::fromUtf16(n);
        std::ofstream(lx::files::PathFromName(dir.path() + u'/' + names.back())) << "x";
    }
    TFileAndDirIterator w;
    w.HeadDir = dir.path();
    ASSERT_EQ(w.IterateFindingFiles(), names.size());
    QStringList found;
    for (int i = 0; i < names.size(); ++i)
        found << w.fGetOneFolderful(0)->SearchRec(i).Name;
    // The expected order is computed with Qt rather than written out. Names equal without case are
    // settled by their code units: "B.txt" comes before "b.txt", and "ka.txt" before the name that
    // starts with the Kelvin sign.
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    EXPECT_EQ(found, names);
}

TEST(Walker, ZipMembersAboveTheCapAreSkippedAndMembersCanBeRead)
{
    QTemporaryDir dir;
    lx::zip::ZipArchive z;
    ASSERT_TRUE(z.open(dir.filePath(QStringLiteral("a.zip")), lx::zip::ZipArchive::Mode::Create));
    ASSERT_TRUE(z.addBuffer(QStringLiteral("big.txt"), QByteArray(200, 'b')));
    ASSERT_TRUE(z.addBuffer(QStringLiteral("small.txt"), QByteArray("tiny")));
    ASSERT_TRUE(z.close());

    TFileAndDirIterator w;
    w.HeadDir = dir.path();
    w.ReadZips = true;
    // The cap lies between the two members of 200 and 4 bytes. The skipped member still keeps its
    // place, so the small one has index 2.
    w.MaxZipMemberSize = 100;
    ASSERT_EQ(w.IterateFindingFiles(), 1);
    const TFileAndDirSearchRec r = w.fGetOneFolderful(0)->SearchRec(0);
    EXPECT_EQ(r.Name, QStringLiteral("small.txt"));
    EXPECT_EQ(r.ZipIndex, 2);
    EXPECT_EQ(r.ZipArchive, dir.path() + QStringLiteral("/a.zip"));
    EXPECT_EQ(ZipArchiveNameOf(r.FullName), r.ZipArchive);
    // The full name of a member continues past the archive's own name, so it is no path on disk;
    // the bytes have to be fetched through the archive.
    EXPECT_FALSE(lx::files::FileExists(r.FullName));

    lx::zip::ZipArchive in;
    ASSERT_TRUE(in.open(r.ZipArchive));
    QByteArray bytes;
    // The archive class counts entries from 0 and the walker from 1, hence the subtraction.
    ASSERT_TRUE(in.extract(r.ZipIndex - 1, bytes));
    EXPECT_EQ(bytes, QByteArray("tiny"));
}

// How many of this process's file descriptors are open on path.
int openDescriptorsOn(const fs::path &path)
{
    int n = 0;
    std::error_code ec;
    // Linux shows each open descriptor here as a link to its file. With the error code given, a
    // folder that cannot be opened yields no entries instead of an exception.
    for (const auto &fd : fs::directory_iterator("/proc/self/fd", ec)) {
        std::error_code lec;
        // The comparison is textual, so the path must be absolute and free of symbolic links, as
        // the system reports it. A link that cannot be read gives an empty path and does not
        // count.
        if (fs::read_symlink(fd.path(), lec) == path)
            ++n;
    }
    return n;
}

// The members of a pass are read through the archive kept open for them; it is closed when
// the pass ends, also when the pass is stopped.
TEST(Walker, ArchiveOfTheMembersIsClosedWhenThePassEnds)
{
    QTemporaryDir dir;
    const fs::path root = lx::files::PathFromName(dir.path());
    buildTree(root, {"a.zip: m1.txt, m2.txt, m3.txt"});
    // Each round uses a new walker, so the stop of the second cannot be confused with state from
    // the first.
    for (const bool stop : {false, true}) {
        TFileAndDirIterator w;
        w.HeadDir = dir.path();
        w.ReadZips = true;
        ASSERT_EQ(w.IterateFindingFiles(), 3);
        int read = 0;
        int openDuring = 0;
        w.OnProcessingAFile = [&](const TFileAndDirSearchRec &r) {
            QByteArray bytes;
            if (lx::zip::ExtractEntryOf(r.ZipArchive, r.ZipIndex - 1, bytes) && bytes == "x")
                ++read;
            // Counted right after a member was read, when the archive is expected to be open. The
            // maximum must be exactly 1: reading three members may not open the archive three
            // times.
            openDuring = std::max(openDuring, openDescriptorsOn(r.Path));
            if (stop)
                w.Stop();
        };
        EXPECT_EQ(w.ProcessAllFilesFound(), !stop);
        EXPECT_EQ(read, stop ? 1 : 3);
        EXPECT_EQ(openDuring, 1);
        // The walker still exists at this point, so the descriptor must have been closed by the
        // end of the pass and not by the walker's destruction.
        EXPECT_EQ(openDescriptorsOn(root / "a.zip"), 0) << "stopped: " << stop;
    }
}

TEST(Walker, MissingHeadFolderFindsNothing)
{
    TFileAndDirIterator w;
    w.HeadDir = QStringLiteral("/nonexistent/folder/for/walker");
    EXPECT_EQ(w.IterateFindingFiles(), 0);
    EXPECT_EQ(w.FolderfulCount(), 0);
    // Nothing to process counts as a completed run; false is kept for runs that were ended early.
    EXPECT_TRUE(w.ProcessAllFilesFound());
}

TEST(Walker, PipesAndOtherSpecialFilesAreNeverTaken)
{
    QTemporaryDir dir;
    const fs::path root = lx::files::PathFromName(dir.path());
    // The pipe's name would pass as a text file, so its file type is what has to exclude it.
    ASSERT_EQ(::mkfifo((root / "pipe.txt").c_str(), 0600), 0);
    std::ofstream(root / "real.txt") << "x";
    TFileAndDirIterator w;
    w.HeadDir = dir.path();
    ASSERT_EQ(w.IterateFindingFiles(), 1);
    EXPECT_EQ(w.fGetOneFolderful(0)->fGetAFullname(0), dir.path() + QStringLiteral("/real.txt"));
    QByteArray bytes;
    // Opening a pipe for reading normally blocks until a writer appears, and there is none here,
    // so the reader has to refuse it without waiting.
    EXPECT_FALSE(
        lx::files::ReadFileBytes(dir.path() + QStringLiteral("/pipe.txt"), bytes, 100)); // no hang
}

} // namespace
