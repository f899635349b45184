/*
 * Exercises the set of chosen texts: its binary stream, adding files from disk, folders and zip
 * archives, duplicates, lists, format conversion and sorting. The tests mostly work on the
 * fixture's set, with real files written under its temporary home, and check what the set reports
 * against what is on disk. Stream tests save to a QBuffer and load a second set from it; the
 * damaged variants are made by patching good bytes at offsets worked out from the layout. Tests
 * that change folder modes or the default shuffle seed put them back before they end.
 */
#include "framework/chosenfilesbaseU_new.h"
#include "platform/files/file_and_dir_iterator.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/system/globals.h"
#include "platform/text/dates.h"
#include "platform/text/file_format.h"
#include "platform/zip/zip_archive.h"
#include "runtime/shuffled_numbers.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/suite_home.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Makes the folder first, since opening a file does not create it. A failed ASSERT here returns
// from this helper and not from the test that called it.
void writeFile(const QString &name, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(name).absolutePath());
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// A missing file and an empty one both give an empty array, so callers compare with contents that
// are not empty.
QByteArray readAll(const QString &name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The dates are fixed, so two records made with the same name and size are equal in them too. The
// duplicate tests build on that.
TChosenFile_BaseRec record(const char *name, std::int64_t size, std::int32_t folder = -1)
{
    TChosenFile_BaseRec r;
    r.name = QString::fromLatin1(name);
    r.size = size;
    r.folder = folder;
    r.last_write = 45000.5;
    r.text_date = 2460000.5;
    return r;
}

class ChosenTexts : public ::testing::Test
{
protected:
    QString file(const char *name) const { return home.file(QString::fromLatin1(name)); }

    // Declared before the set, so it is made first and destroyed last.
    lxtest::SuiteHome home;
    TLXFileDetails set{false, lxtool::dossierkit};
};

// The header, the totals and one record as their bytes: the folder index 0 is stored as -1,
// the record version is raised to 2, and bytes 60 to 63 are zero.
TEST_F(ChosenTexts, StreamBytesArePinned)
{
    // Five different bytes in the size show both the byte order and the 64-bit width: 05 04 03 02
    // 01 00 00 00.
    TChosenFile_BaseRec r = record("a.txt", 0x0102030405LL);
    r.zip_entry = 3;
    r.last_write = 1.5;
    r.words = 7;
    r.wanted = 1;
    r.format = 4;
    r.version = 1;
    r.text_date = 2.0;
    r.details_value = 9;
    ASSERT_TRUE(set.AddedAFile(r, QStringLiteral("/texts")));
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    ASSERT_TRUE(set.SaveToStream(b));
    const QByteArray bytes = b.data();
    const QByteArray mark("LANTROVEX_CHOSEN_TEXTS_(437278796)");
    QByteArray expected;
    expected += QByteArray::fromHex("4c58101a"); // signature of tool 16
    expected += QByteArray(4, '\0');             // pixels per inch
    expected += QByteArray::fromHex("01000000"); // version in the height field
    expected += QByteArray(4, '\0');             // width
    // The mark is stored as a length byte and a field of 40 padded with zeros. It has 34
    // characters, so 6 zeros follow, and the header comes to 16 + 1 + 40 = 57 bytes.
    expected += char(mark.size());
    expected += mark + QByteArray(40 - mark.size(), '\0');
    ASSERT_EQ(expected.size(), 57);
    // From here to the file count the statistics take 8 + 4 + 4 + 24 = 40 bytes, a figure the
    // damaged-stream test uses for its offsets.
    expected += QByteArray::fromHex("0504030201000000"); // total bytes
    expected += QByteArray(4, '\0');                     // zips added
    expected += QByteArray::fromHex("02000000");         // statistics version
    expected += QByteArray(24, '\0');
    expected += QByteArray::fromHex("01000000");         // one file
    // The record starts here and is 64 bytes long, up to and including the zero pointer bits.
    expected += QByteArray::fromHex("ffffffff");         // folder index 0 stored as -1
    expected += QByteArray::fromHex("03000000");         // zip entry
    expected += QByteArray::fromHex("000000000000f83f"); // last write 1.5
    expected += QByteArray::fromHex("0504030201000000"); // size
    expected += QByteArray::fromHex("07000000");         // words
    expected += QByteArray::fromHex("00000000");         // not scrambled, reserved
    expected += QByteArray::fromHex("01000400");         // wanted, reserved, format, reserved
    expected += QByteArray::fromHex("02000000");         // record version raised to 2
    expected += QByteArray::fromHex("0000000000000040"); // date of text 2.0
    expected += QByteArray::fromHex("09000000");         // value from file details
    expected += QByteArray(8, '\0');
    expected += QByteArray(4, '\0'); // no pointer bits
    // The stream goes on with the name, jumps, folders and notes, so just the pinned part is cut
    // out and compared.
    EXPECT_EQ(bytes.left(expected.size()).toHex().toStdString(), expected.toHex().toStdString());
}

TEST_F(ChosenTexts, StreamRoundTripKeepsFilesFoldersNotesAndJumps)
{
    ASSERT_TRUE(set.AddedAFile(record("one.txt", 10), QStringLiteral("/a")));
    ASSERT_TRUE(set.AddedAFile(record("two.txt", 20), QStringLiteral("/b/c")));
    // Shares its folder with the first file, so three files must leave two folders in the list.
    ASSERT_TRUE(set.AddedAFile(record("three.txt", 30), QStringLiteral("/a")));
    set.File(1).jumps = {5, 900};
    set.File(2).data.zip_entry = 2;
    set.Notes() << QStringLiteral("first note") << QStringLiteral("second");
    set.SetZipsAdded(1);
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    ASSERT_TRUE(set.SaveToStream(b));
    // Closing and opening again puts the buffer back at its start, now for reading.
    b.close();
    b.open(QIODevice::ReadOnly);
    // The reading set belongs to another tool than the one that saved, and the stream must be
    // accepted all the same.
    TLXFileDetails back(false, lxtool::duomatch);
    ASSERT_TRUE(back.ReadFromStream(b));
    ASSERT_EQ(back.FileCount(), 3);
    EXPECT_EQ(back.Folders(), (QStringList{QStringLiteral("/a"), QStringLiteral("/b/c")}));
    EXPECT_EQ(back.Notes(), set.Notes());
    EXPECT_EQ(back.TotalBytes(), 60);
    EXPECT_EQ(back.ZipsAdded(), 1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(back.FullFilename(i), set.FullFilename(i));
        EXPECT_EQ(back.File(i).jumps, set.File(i).jumps);
        EXPECT_EQ(ChosenRecordToBytes(back.File(i).data), ChosenRecordToBytes(set.File(i).data));
    }
    // Folder index 0 is written as -1, so this checks that reading turns it back.
    EXPECT_EQ(back.File(0).data.folder, 0);
    EXPECT_EQ(back.FileIndex(2, QStringLiteral("/a"), QStringLiteral("three.txt")), 2);
}

// Damaged and foreign streams give false and an empty set, without allocating what a lying
// count claims.
TEST_F(ChosenTexts, DamagedStreamsFailCleanly)
{
    ASSERT_TRUE(set.AddedAFile(record("one.txt", 10), QStringLiteral("/a")));
    set.File(0).jumps = {1, 2, 3};
    set.Notes() << QStringLiteral("n");
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    ASSERT_TRUE(set.SaveToStream(b));
    const QByteArray good = b.data();
    // The first record comes after the header, the statistics and the four bytes of the file
    // count, at 101.
    const int recordAt = 57 + 40 + 4;
    struct Row
    {
        const char *name;
        QByteArray bytes;
    };
    QByteArray foreign = good;
    // The third byte of the signature carries the tool number; dossierkit writes 16 there.
    foreign[2] = 7; // another tool's signature
    QByteArray hugeCount = good;
    // The largest int32, low byte first. The negative count below is -1 in the same place.
    hugeCount.replace(57 + 40, 4, QByteArray::fromHex("ffffff7f"));
    QByteArray negativeCount = good;
    negativeCount.replace(57 + 40, 4, QByteArray::fromHex("ffffffff"));
    QByteArray hugeJumps = good;
    // After the 64-byte record come a four-byte length and 7 characters of two bytes each, which
    // puts the jump count at 101 + 64 + 4 + 14 = 183.
    const int jumpsAt = recordAt + 64 + 4 + 2 * 7; // after the name "one.txt"
    hugeJumps.replace(jumpsAt, 4, QByteArray::fromHex("ffffff3f"));
    QByteArray hugeFolders = good;
    // Past the jump count and its three four-byte jumps stands the length of the folder text, at
    // 199. It is replaced by 0x3FFFFFFF, far more than the stream holds.
    hugeFolders.replace(jumpsAt + 4 + 12, 4, QByteArray::fromHex("ffffff3f"));
    // The cuts fall inside a field and not between two: 56 is one byte short of the header, 57 +
    // 42 is halfway through the file count, and jumpsAt + 6 ends within the first jump.
    const Row rows[] = {
        {"empty", QByteArray()},
        {"header_cut", good.left(56)},
        {"stats_cut", good.left(57 + 39)},
        {"count_cut", good.left(57 + 42)},
        {"record_cut", good.left(recordAt + 63)},
        {"name_cut", good.left(recordAt + 64 + 6)},
        {"jumps_cut", good.left(jumpsAt + 6)},
        {"folders_cut", good.left(jumpsAt + 4 + 12 + 3)},
        {"notes_cut", good.left(good.size() - 1)},
        {"foreign", foreign},
        {"huge_count", hugeCount},
        {"negative_count", negativeCount},
        {"huge_jump_count", hugeJumps},
        {"huge_folder_text", hugeFolders},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QBuffer in;
        in.setData(row.bytes);
        in.open(QIODevice::ReadOnly);
        TLXFileDetails back(false, lxtool::duomatch);
        // Filled beforehand, so that a failed read has to empty the set; one that merely left it
        // alone would not pass.
        ASSERT_TRUE(back.AddedAFile(record("old.txt", 1), QStringLiteral("/old")));
        EXPECT_FALSE(back.ReadFromStream(in));
        EXPECT_EQ(back.FileCount(), 0);
        EXPECT_EQ(back.FolderCount(), 0);
        EXPECT_TRUE(back.Notes().isEmpty());
    }
    QBuffer in;
    in.setData(good);
    in.open(QIODevice::ReadOnly);
    // The untouched bytes still load, which shows that the failures above come from the damage.
    // They load into a set that already has contents.
    EXPECT_TRUE(set.ReadFromStream(in));
}

TEST(ChosenTextsExtensions, RulesOfAddingAFile)
{
    struct Row
    {
        const char *name;
        bool restrict3;
        bool taken;
        bool scrambled;
    };
    // The restriction refuses .plain but takes a name without an extension. The encrypted ending
    // is matched in either case and sets scrambled, while .LXpreparsed is refused even without the
    // restriction.
    const Row rows[] = {
        {"a.html", true, true, false},        {"a.html.LXencrypted", true, true, true},
        {"a.LXENCRYPTED", false, true, true}, {"a.plain", true, false, false},
        {"a.plain", false, true, false},      {"a.LXpreparsed", false, false, false},
        {"a.txt", true, true, false},         {"noext", true, true, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.name) + (row.restrict3 ? " restricted" : ""));
        TSharedChosenFilesClass set(row.restrict3, lxtool::dossierkit);
        EXPECT_EQ(set.AddedAFile(record(row.name, 5), QStringLiteral("/f")), row.taken);
        // A refused file leaves the set empty, so there is no File(0) to look at.
        if (row.taken) {
            EXPECT_EQ(set.File(0).data.scrambled, row.scrambled);
        }
    }
}

TEST_F(ChosenTexts, ToolAddAFileKeepsOneEntryAndRefusesEmptyFiles)
{
    writeFile(file("t/a.txt"), "text");
    writeFile(file("t/empty.txt"), "");
    EXPECT_TRUE(set.ToolAddAFile(file("t/a.txt")));
    EXPECT_FALSE(set.ToolAddAFile(file("t/a.txt")));
    EXPECT_FALSE(set.ToolAddAFile(file("t/empty.txt")));
    EXPECT_FALSE(set.ToolAddAFile(file("t/missing.txt")));
    ASSERT_EQ(set.FileCount(), 1);
    EXPECT_EQ(set.FullFilename(0), QFileInfo(file("t/a.txt")).absoluteFilePath());
    // The size is the one on disk, 4 bytes for "text"; the word count stays at -1, as nothing has
    // counted the words yet.
    EXPECT_EQ(set.File(0).data.size, 4);
    EXPECT_EQ(set.File(0).data.words, -1);
}

// Repeats are found by their whole key wherever they stand: a copy with another file of the
// same size between them goes too, and the first is kept.
TEST_F(ChosenTexts, DuplicatesGoWhereverTheyStand)
{
    ASSERT_TRUE(set.AddedAFile(record("a.txt", 5), QStringLiteral("/f")));
    ASSERT_TRUE(set.AddedAFile(record("b.txt", 5), QStringLiteral("/f")));
    ASSERT_TRUE(set.AddedAFile(record("a.txt", 5), QStringLiteral("/f")));
    // Marks the first copy, so that the check below can tell which of the two was kept.
    set.File(0).jumps = {42};
    TChosenFile_BaseRec later = record("a.txt", 5);
    later.last_write += 1; // another version of the file: not a repeat
    ASSERT_TRUE(set.AddedAFile(later, QStringLiteral("/f")));
    set.CheckDuplicates();
    // Of four entries the second plain a.txt goes; b.txt and the copy with the later write time
    // remain, and the total falls from 20 to 15 bytes.
    ASSERT_EQ(set.FileCount(), 3);
    EXPECT_EQ(set.File(0).jumps, T1LongintList{42});
    EXPECT_EQ(set.TotalBytes(), 15);
    set.RemoveDuplicates(); // by size, folder and name
    // This key leaves out the write time, so the later a.txt now counts as a repeat too.
    EXPECT_EQ(set.FileCount(), 2);
}

// A line break in a folder name would split the stream's folder text: such files are refused,
// with one message per folder.
TEST_F(ChosenTexts, FolderWithALineBreakIsRefused)
{
    lxtest::ScopedRecordingDialogs dialogs;
    const QString odd = file("two\nlines");
    writeFile(odd + QStringLiteral("/a.txt"), "a");
    writeFile(odd + QStringLiteral("/b.txt"), "b");
    writeFile(file("plain/c.txt"), "c");
    // The folder with the line break loses both of its texts, and plain/c.txt is the one that is
    // added.
    EXPECT_EQ(set.AddedFolderContents(home.path(), false, true), 1);
    // Two files are refused but they share a folder, so one box appears.
    EXPECT_EQ(dialogs->boxes.size(), 1);
    ASSERT_EQ(set.FileCount(), 1);
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    ASSERT_TRUE(set.SaveToStream(b));
    b.close();
    b.open(QIODevice::ReadOnly);
    TLXFileDetails back(false, lxtool::duomatch);
    ASSERT_TRUE(back.ReadFromStream(b));
    EXPECT_EQ(back.FullFilename(0), set.FullFilename(0));
}

TEST_F(ChosenTexts, FolderContentsWithZipMembers)
{
    writeFile(file("in/a.txt"), "plain ascii");
    // "hi" in UTF-16 with its byte order mark. The length is given because the text contains zero
    // bytes.
    writeFile(file("in/sub/b.txt"), QByteArray("\xFF\xFEh\0i\0", 6));
    {
        lx::zip::ZipArchive z;
        ASSERT_TRUE(z.open(file("in/pack.zip"), lx::zip::ZipArchive::Mode::Create));
        ASSERT_TRUE(z.addBuffer(QStringLiteral("d/m1.txt"), QByteArray("caf\xC3\xA9")));
        ASSERT_TRUE(z.addBuffer(QStringLiteral("m2.txt"), QByteArray("x")));
        ASSERT_TRUE(z.close());
    }
    int zipsRead = 0;
    set.fOnZipRead = [&] { ++zipsRead; };
    // Two plain files and two members; the archive itself is not counted as a text.
    EXPECT_EQ(set.AddedFolderContents(file("in"), true, true), 4);
    EXPECT_EQ(zipsRead, 1);
    EXPECT_EQ(set.ZipsAdded(), 1);
    QStringList names;
    // Cutting off the folder and its slash leaves relative names, in which a member stands below
    // its archive as if that were a folder. They are sorted because the order of the walk is not
    // pinned.
    for (int i = 0; i < set.FileCount(); ++i)
        names << set.FullFilename(i).mid(QFileInfo(file("in")).absoluteFilePath().size() + 1);
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("a.txt"), QStringLiteral("pack.zip/d/m1.txt"),
                                  QStringLiteral("pack.zip/m2.txt"), QStringLiteral("sub/b.txt")}));
    const int member = set.FileIndex(1, file("in/pack.zip/d"), QStringLiteral("m1.txt"));
    ASSERT_GE(member, 0);
    EXPECT_EQ(ZipArchiveNameOf(set.FullFilename(member)), file("in/pack.zip"));

    // The last two flags start at the opposite of what is expected, so the call has to write both
    // of them.
    bool mixed = true, utf8 = false, eightBit = true;
    set.CheckForUnicode(mixed, utf8, eightBit);
    EXPECT_TRUE(mixed);
    EXPECT_TRUE(utf8);
    EXPECT_FALSE(eightBit);
    EXPECT_EQ(set.File(member).data.format, lx::text::detected::Utf8);
    EXPECT_EQ(set.CheckFilesExist(), 4);
    // A missing file goes; progress is given against the files at the start when it changes,
    // then against the files left, for every file.
    int gone = 0;
    // The place of a.txt depends on the order of the walk, and the percentages expected below
    // depend on that place.
    while (gone < 4 && !set.FullFilename(gone).endsWith(QStringLiteral("in/a.txt")))
        ++gone;
    ASSERT_LT(gone, 4);
    QFile::remove(file("in/a.txt"));
    // One row for each place of the missing file, one pair for each file checked. With the first
    // file missing, it still counts as 1 of 4 and gives 25, 25; the rest are 2, 3 and 4 of the 4
    // at the start, and 1, 2 and 3 of the 3 left, giving 50, 33, then 75, 67, then 100, 100.
    const std::vector<int> expected[4] = {{25, 25, 50, 33, 75, 67, 100, 100},
                                          {25, 25, 50, 50, 75, 67, 100, 100},
                                          {25, 25, 50, 50, 75, 75, 100, 100},
                                          {25, 25, 50, 50, 75, 75, 100, 100}};
    std::vector<int> percents;
    set.fOnFilesPercent = [&](int p) { percents.push_back(p); };
    EXPECT_EQ(set.CheckFilesExist(), 3);
    EXPECT_EQ(percents, expected[gone]);
    // The set belongs to the fixture and outlives percents, which the callback holds by reference.
    set.fOnFilesPercent = nullptr;

    // Adding the same folder again drops the repeats.
    EXPECT_EQ(set.AddedFolderContents(file("in"), true, true), 0);
    // Still three: a.txt is gone from the disk and the others are already in the set.
    EXPECT_EQ(set.FileCount(), 3);
}

TEST_F(ChosenTexts, SameFormatsLeaveTheFlagsClear)
{
    writeFile(file("s/a.txt"), "one");
    writeFile(file("s/b.txt"), "two");
    set.AddedFolderContents(file("s"), false, false);
    // All flags start true, so a call that wrote nothing would be noticed.
    bool mixed = true, utf8 = true, eightBit = true;
    set.CheckForUnicode(mixed, utf8, eightBit);
    EXPECT_FALSE(mixed || utf8 || eightBit);
}

// An entry named to climb out of the folder is unpacked inside GetTempZipFolder(), and an
// existing file there is never written over.
TEST_F(ChosenTexts, ZipMemberUnpacksInsideItsFolderOnly)
{
    const QString archive = file("evil/e.zip");
    QDir().mkpath(file("evil"));
    {
        lx::zip::ZipArchive z;
        ASSERT_TRUE(z.open(archive, lx::zip::ZipArchive::Mode::Create));
        ASSERT_TRUE(z.addBuffer(QStringLiteral("zz/zz/zz/x.txt"), QByteArray("member")));
        ASSERT_TRUE(z.close());
    }
    // The stored name becomes one that climbs out (same length, in both headers).
    QByteArray bytes = readAll(archive);
    // Both names have 14 characters, so the lengths and offsets stored in the archive stay right.
    // The replacement changes each occurrence, and the checksum covers the contents, not the name.
    bytes.replace(QByteArray("zz/zz/zz/x.txt"), QByteArray("../../../x.txt"));
    writeFile(archive, bytes);
    ASSERT_TRUE(set.AddedAFile(
        [] {
            TChosenFile_BaseRec r = record("x.txt", 6);
            r.zip_entry = 1;
            return r;
        }(),
        archive));
    QString unpacked;
    ASSERT_TRUE(set.TempFilewithZipOpened(0, unpacked));
    // Canonical paths resolve links and "..", so the comparison is about where the file really
    // lies. The added slash keeps a sibling folder whose name merely begins the same from
    // matching.
    const QString folder = QFileInfo(GetTempZipFolder()).canonicalFilePath();
    EXPECT_TRUE(QFileInfo(unpacked).canonicalFilePath().startsWith(folder + u'/'));
    EXPECT_EQ(readAll(unpacked), QByteArray("member"));
    EXPECT_FALSE(QFile::exists(file("x.txt")));
    EXPECT_FALSE(QFile::exists(
        QFileInfo(GetTempZipFolder() + QStringLiteral("/../x.txt")).absoluteFilePath()));
    // Unpacking the same member again must pick a new name and leave the first file as it was.
    QString second;
    ASSERT_TRUE(set.TempFilewithZipOpened(0, second));
    EXPECT_NE(second, unpacked);
    EXPECT_EQ(readAll(unpacked), QByteArray("member"));
}

TEST_F(ChosenTexts, SavingReportsFailureAndKeepsTheOldFile)
{
    ASSERT_TRUE(set.AddedAFile(record("a.txt", 1), QStringLiteral("/f")));
    EXPECT_FALSE(set.SaveAllChosenToFile(file("no/such/folder/x.chosen_texts")));
    EXPECT_FALSE(set.WriteAllChosenToFileAsPlainText(file("no/such/folder/x.txt")));
    writeFile(file("ro/old.chosen_texts"), "old contents");
    writeFile(file("ro/old.txt"), "old list");
    // With no write permission on the folder, no new file can be made in it, though the old files
    // could still be opened for writing. A save that overwrote them in place would therefore
    // succeed and lose the old contents.
    ASSERT_EQ(::chmod(QFile::encodeName(file("ro")).constData(), 0500), 0);
    // Root is not held back by the mode bits, so the refusal cannot be expected when the tests run
    // as root.
    if (::geteuid() != 0) {
        EXPECT_FALSE(set.SaveAllChosenToFile(file("ro/old.chosen_texts")));
        EXPECT_FALSE(set.WriteAllChosenToFileAsPlainText(file("ro/old.txt")));
    }
    EXPECT_EQ(readAll(file("ro/old.chosen_texts")), QByteArray("old contents"));
    EXPECT_EQ(readAll(file("ro/old.txt")), QByteArray("old list"));
    ::chmod(QFile::encodeName(file("ro")).constData(), 0700);
}

TEST_F(ChosenTexts, ExchangeFileAndPlainListsRoundTrip)
{
    writeFile(file("t/a.txt"), "aa");
    writeFile(file("t/b.txt"), "bbb");
    ASSERT_TRUE(set.ToolAddAFile(file("t/a.txt")));
    ASSERT_TRUE(set.ToolAddAFile(file("t/b.txt")));
    set.Notes() << QStringLiteral("note");
    ASSERT_TRUE(set.SavedToTempFile());
    EXPECT_TRUE(set.TempFilename().endsWith(QStringLiteral(".chosen_texts")));
    TLXFileDetails back(false, lxtool::dossierkit);
    // The second set is told no file name: it has to find the exchange file by itself, as another
    // tool would.
    ASSERT_TRUE(back.LoadedChosenFromTempFile());
    ASSERT_EQ(back.FileCount(), 2);
    EXPECT_EQ(back.FullFilename(1), set.FullFilename(1));
    EXPECT_EQ(back.Notes(), set.Notes());

    ASSERT_TRUE(set.WriteAllChosenToFileAsPlainText(file("list.TXT")));
    // The plain list is written as UTF-16 with its byte order mark, low byte first.
    EXPECT_TRUE(readAll(file("list.TXT")).startsWith("\xFF\xFE"));
    TLXFileDetails fromList(false, lxtool::dossierkit);
    // The ending decides how the file is read, and capitals must do as well as small letters.
    EXPECT_EQ(fromList.ReadChosenFromFile(file("list.TXT")), tvl_txt);
    ASSERT_EQ(fromList.FileCount(), 2);
    EXPECT_EQ(fromList.FullFilename(0), set.FullFilename(0));
    EXPECT_EQ(fromList.Notes().size(), 1);
}

TEST_F(ChosenTexts, PlainListTakesADateFieldAndNotesAFailure)
{
    writeFile(file("t/a.txt"), "aa");
    // A line holds the full path, a tab and a date. 25 cannot be a month, so the day must be read
    // first; the line ends in CR LF, and the blank line after it must not count as a file.
    writeFile(file("list.txt"), (QFileInfo(file("t/a.txt")).absoluteFilePath() +
                                 QStringLiteral("\t25/12/1998\r\n\r\n"))
                                    .toUtf8());
    EXPECT_EQ(set.ReadChosenFromPlainTextFile(file("list.txt")), tvl_txt);
    ASSERT_EQ(set.FileCount(), 1);
    EXPECT_EQ(set.ChosenFileDateTime(0),
              lx::DateTimeToJulianAddingConst(QDateTime(QDate(1998, 12, 25), QTime(0, 0))));

    // The list itself can be read, but it names no existing file: that is a failure too, and it
    // leaves a note.
    writeFile(file("none.txt"), "/no/such/file.txt\n");
    TLXFileDetails other(false, lxtool::dossierkit);
    EXPECT_EQ(other.ReadChosenFromFile(file("none.txt")), tvl_failed);
    EXPECT_EQ(other.Notes().size(), 1);
    EXPECT_EQ(other.ReadChosenFromFile(file("missing.chosen_texts")), tvl_failed);
}

// Conversion to UTF-16 goes through an atomic save that keeps the mode and converts a linked
// text at its target; a text whose bytes would not come back, or a member of an archive, stays
// as it is and keeps its format.
TEST_F(ChosenTexts, ConversionToUtf16IsSafe)
{
    writeFile(file("c/good.txt"), "caf\xC3\xA9");
    // C3 opens a two-byte sequence, and "(" cannot continue it, so this is not valid UTF-8.
    writeFile(file("c/bad.txt"), "caf\xC3(");
    ASSERT_EQ(::chmod(QFile::encodeName(file("c/good.txt")).constData(), 0640), 0);
    ASSERT_TRUE(QFile::link(file("c/good.txt"), file("link.txt")));
    ASSERT_TRUE(set.ToolAddAFile(file("link.txt")));
    ASSERT_TRUE(set.ToolAddAFile(file("c/bad.txt")));
    TChosenFile_BaseRec member = record("m.txt", 3);
    // The archive named below does not exist; a member is to be passed over with its format
    // unchanged.
    member.zip_entry = 1;
    member.format = 3;
    ASSERT_TRUE(set.AddedAFile(member, file("c/none.zip")));
    // The format is set by hand, so bad.txt claims to be UTF-8 and reaches the conversion, where
    // its bytes have to stop it.
    set.SetFileFormat(0, 3);
    set.SetFileFormat(1, 3);
    EXPECT_EQ(set.ConvertUTF8sToUnicode(1252), 1);
    EXPECT_EQ(set.FileFormat(0), lxformat::Unicode);
    EXPECT_EQ(set.FileFormat(1), 3);
    EXPECT_EQ(set.FileFormat(2), 3);
    EXPECT_TRUE(QFileInfo(file("link.txt")).isSymLink());
    // Two bytes of mark and four characters of two bytes make 10. The literal is split because "c"
    // is a hex digit and would otherwise be taken into the escape before it.
    EXPECT_EQ(readAll(file("c/good.txt")), QByteArray("\xFF\xFE"
                                                      "c\0a\0f\0\xE9\0",
                                                      10));
    // The word struct is needed because a function has the same name; the empty braces set the
    // fields to zero.
    struct stat st
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(file("c/good.txt")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(readAll(file("c/bad.txt")), QByteArray("caf\xC3("));
}

TEST_F(ChosenTexts, SortsOnTwoLevelsAndShufflesWhenRandom)
{
    const std::pair<const char *, int> files[] = {{"b.txt", 2}, {"A.txt", 2}, {"c.txt", 1}};
    for (const auto &[name, size] : files)
        ASSERT_TRUE(set.AddedAFile(record(name, size), QStringLiteral("/f")));
    // Size comes first, which puts c.txt ahead; the other two tie at 2 and the name decides. They
    // were added as b, A, so the second level has to act.
    set.SetMainSort(chosen_tamanho);
    set.SetSort2(chosen_nome_arquivo);
    set.DoASort();
    QStringList order;
    for (int i = 0; i < set.FileCount(); ++i)
        order << set.File(i).data.name;
    EXPECT_EQ(order, (QStringList{QStringLiteral("c.txt"), QStringLiteral("A.txt"),
                                  QStringLiteral("b.txt")}));
    // Sizes 3 to 39 follow the sorted 1, 2, 2, so the 40 files stand in ascending order before the
    // shuffle, and any disorder afterwards is its work.
    for (int i = 3; i < 40; ++i)
        ASSERT_TRUE(set.AddedAFile(record("x.txt", i), QStringLiteral("/g")));
    // A fixed seed gives the same shuffle at each run. It is a setting of the class and not of
    // this set, so it is cleared again after the sort.
    TShuffledNumbers::SetDefaultSeed(7);
    set.SetMainSort(chosen_randomico);
    set.DoASort();
    TShuffledNumbers::SetDefaultSeed(std::nullopt);
    std::vector<std::int64_t> sizes;
    for (int i = 0; i < set.FileCount(); ++i)
        sizes.push_back(set.File(i).data.size);
    EXPECT_FALSE(std::is_sorted(sizes.begin(), sizes.end()));
    EXPECT_EQ(set.FileCount(), 40);
}

TEST(ChosenTextsJumps, FirstAndPoppedPositions)
{
    T1LongintList jumps{0, 500, 7};
    EXPECT_EQ(FirstJumpPosition(nullptr), 0);
    // A first jump of 0 is reported as 1, which leaves 0 to mean that there is no jump.
    EXPECT_EQ(FirstJumpPosition(&jumps), 1);
    // Popping drops the first entry and answers with the one that follows: 0 goes and 500 is
    // returned, then 500 goes and 7 is returned. Once the list runs out the answer is 0, however
    // often it is asked.
    EXPECT_EQ(PopFirstJumpPosition(&jumps), 500);
    EXPECT_EQ(PopFirstJumpPosition(&jumps), 7);
    EXPECT_EQ(PopFirstJumpPosition(&jumps), 0);
    EXPECT_EQ(PopFirstJumpPosition(&jumps), 0);
}

TEST_F(ChosenTexts, DetailsSuggestionsAndTexts)
{
    int errors = 0;
    TLXFileDetails s(false, lxtool::dossierkit, [&] { ++errors; });
    ASSERT_TRUE(s.AddedAFile(record("only.txt", 5), QStringLiteral("/corpus/news")));
    // A single text lends its own name without the extension; with two, the last parts of their
    // folders are joined, and the slash at the end of the second does not matter.
    EXPECT_EQ(s.SuggestedFilename(), QStringLiteral("only"));
    ASSERT_TRUE(s.AddedAFile(record("two.txt", 5), QStringLiteral("/corpus/fiction/")));
    EXPECT_EQ(s.SuggestedFilename(), QStringLiteral("texts_news_fiction"));
    EXPECT_EQ(s.GetFullFileDetails(1).folder, QStringLiteral("/corpus/fiction"));
    // There is no file 5: a blank record comes back and the error callback runs once.
    EXPECT_EQ(s.GetFullFileDetails(5).base.size, 0);
    EXPECT_EQ(errors, 1);
    // The total of 10 bytes is cut in three with each end rounded up: 3.33 gives 4, 6.67 gives 7,
    // and the last is the total.
    EXPECT_EQ(s.ComputedByteDivisions(3), (std::vector<std::int64_t>{4, 7, 10}));
    EXPECT_EQ(TLXFileDetails::WordsAsString(0), QStringLiteral("??"));
    EXPECT_EQ(TLXFileDetails::SizeAsString(1234567), QStringLiteral("1,234,567"));
    EXPECT_EQ(TLXFileDetails::WantedAsString(1), QStringLiteral("OK"));
    TChosenFileDetailsFullRec d;
    d.base.zip_entry = 1;
    d.base.words = 99;
    s.AdjustDetailsOf(0, d);
    // With a zip entry set in the details, the file is expected under its old folder with Temp
    // added.
    EXPECT_EQ(s.FolderName(s.File(0).data.folder), QStringLiteral("/corpus/news/Temp"));
    EXPECT_EQ(s.File(0).data.words, 99);
}

} // namespace

namespace {

// A corrupt archive, an unreadable sub-folder and a link loop cost only what they hold: the
// walk goes on and takes the other texts.
TEST_F(ChosenTexts, WalkGoesOnPastBadInput)
{
    writeFile(file("w/a.txt"), "a");
    // Begins with the signature of a zip archive but has nothing usable after it.
    writeFile(file("w/bad.zip"), "PK\x03\x04 not really an archive");
    writeFile(file("w/locked/b.txt"), "b");
    writeFile(file("w/z/c.txt"), "c");
    // The link leads back to the folder being walked; following it would take the same texts again
    // and again.
    ASSERT_TRUE(QFile::link(file("w"), file("w/z/loop")));
    ASSERT_EQ(::chmod(QFile::encodeName(file("w/locked")).constData(), 0), 0);
    // The count is kept and checked later, so that the locked folder gets its mode back before any
    // check can end the test.
    const int added = set.AddedFolderContents(file("w"), true, true);
    ::chmod(QFile::encodeName(file("w/locked")).constData(), 0700);
    QStringList names;
    for (int i = 0; i < set.FileCount(); ++i)
        names << set.File(i).data.name;
    names.sort();
    // Root can read the locked folder and finds b.txt there; taking it out makes the list the same
    // for both kinds of user.
    if (::geteuid() == 0)
        names.removeAll(QStringLiteral("b.txt"));
    EXPECT_EQ(names, (QStringList{QStringLiteral("a.txt"), QStringLiteral("c.txt")}));
    // Two for an ordinary user, three for root.
    EXPECT_GE(added, 2);

    TLXFileDetails copy(false, lxtool::duomatch);
    set.File(0).jumps = {9};
    copy.CopyFrom(set);
    ASSERT_EQ(copy.FileCount(), set.FileCount());
    EXPECT_EQ(copy.FullFilename(0), set.FullFilename(0));
    // The copy takes over the files and their folders but not the jumps.
    EXPECT_TRUE(copy.File(0).jumps.isEmpty());
    std::vector<int> percents;
    copy.fOnFilesPercent = [&](int p) { percents.push_back(p); };
    EXPECT_EQ(copy.CheckFilesExist(), copy.FileCount());
    // back() on an empty vector is undefined, so the test has to stop here if no progress was
    // given.
    ASSERT_FALSE(percents.empty());
    EXPECT_EQ(percents.back(), 100);
}

} // namespace
