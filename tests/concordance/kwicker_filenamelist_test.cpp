/*
 * Tests the list of texts behind a concordance and the jump-to list of file and position pairs.
 * Small helpers build entries and save them to memory buffers, so that the stored bytes can be
 * compared exactly, read back, or cut short. The other tests sort, edit and search the file list,
 * where a text can be found either by its present place or by its original number, and check which
 * texts still exist on disk. PlaceOf() links the two numberings through the public table
 * OriginalFilenumbers.
 */
#include "concordance/communicate_with_kwicker.h"
#include "concordance/kwicker_filenamelist.h"
#include "framework/chosenfilesbase_types.h"
#include "platform/system/native_names.h"
#include "platform/system/paths.h"

#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Returns the bytes of one entry alone, without anything the list itself writes around its
// entries.
QByteArray savedEntry(const TKwickerFilenameEntry &e)
{
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    EXPECT_TRUE(e.SaveToStream(buf));
    return buf.data();
}

// The size is made from the original number, 1000 + original, so a later check on size also shows
// which text it has.
void addText(TKwickerFilenamelist &list, const QString &name, std::int32_t words, double date,
             std::int32_t original)
{
    auto e = std::make_unique<TKwickerFilenameEntry>(&list, 1000 + original, name, date, 22, 3,
                                                     original);
    e->SetWordsInFile(words);
    list.Add(std::move(e));
}

// Goes through the native form of the name, so that a name that is not valid UTF-8 can be created
// too.
void touch(const QString &name)
{
    const int fd = ::open(lx::files::NativeFromName(name).constData(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
}

} // namespace

// An entry: status with padding, words, the name as a counted UTF-16 string, then 112 bytes.
TEST(ConcordanceFileEntryBytes, AnEntryIsPinned)
{
    TKwickerFilenamelist list(nullptr, 0);
    TKwickerFilenameEntry e(&list, 5000, QStringLiteral("/t/a.txt"), 2451545.0, 22, 3, 4);
    e.SetWordsInFile(800);
    e.SetHits(6);
    const QByteArray got = savedEntry(e);
    QByteArray want = QByteArray::fromHex("01000000"                 // found, 3 bytes of padding
                                          "20030000"                 // 800 words
                                          "08000000");               // 8 code units
    want += QByteArray::fromHex("2f0074002f0061002e00740078007400"); // "/t/a.txt"
    // Starts as zeros, so any byte not set below is expected to be zero in the saved entry as
    // well.
    QByteArray other(112, '\0');
    other[0] = 22; // version
    other[8] = 3;  // kind of file
    const double date = 2451545.0;
    std::memcpy(other.data() + 16, &date, 8);
    other[24] = 6;                            // hits
    // Low byte first: 0x1388 is 5000.
    other[32] = char(0x88), other[33] = 0x13; // 5000 bytes
    other[40] = 4;                            // original number
    want += other;
    EXPECT_EQ(got.toHex().toStdString(), want.toHex().toStdString());
}

TEST(ConcordanceFileListStream, RoundTripAndVersion10ShortNames)
{
    TKwickerFilenamelist list(nullptr, 0);
    addText(list, QStringLiteral("/nowhere/one.txt"), 10, 1.5, 0);
    addText(list, QStringLiteral("/nowhere/two.txt"), 20, 2.5, 1);
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    ASSERT_TRUE(list.SaveToStream(buf));
    EXPECT_GE(list.GetVersionNumber(), 22);
    TKwickerFilenamelist back(nullptr, 0);
    // Closing and opening again puts the position back to the start, and the data stays in the
    // buffer.
    buf.close();
    buf.open(QIODevice::ReadOnly);
    ASSERT_TRUE(back.ReadFromStream(buf));
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back.FilenameAt(1, false), QStringLiteral("/nowhere/two.txt"));
    EXPECT_EQ(back.FilenameRecordAt(1, false).other_data.TextualDateAndTime, 2.5);
    EXPECT_TRUE(back.OriginalFilenumbersKnown);
    // Read after a save: the texts were checked (none is there) and the choice was announced.
    EXPECT_EQ(back.GetAFileStatus(0, false), lxfilestatus::Missing);
    EXPECT_EQ(back.TextFilesStillInPlace(), tbTrue);

    // A version-10 entry: 8 bytes, then a short string and nothing more.
    TKwickerFilenamelist old(nullptr, 0);
    old.SetVersionNumber(10);
    // The literal is split because a hex escape takes in every hex digit after it: "\x05a" would
    // be the single byte 0x5a. The length 6 is the count byte and the five letters.
    QByteArray bytes = QByteArray::fromHex("0200000005000000") + QByteArray("\x05"
                                                                            "a.txt",
                                                                            6);
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    // The entry takes its format from the list that owns it, here the one set to version 10.
    TKwickerFilenameEntry e(&old, nullptr);
    ASSERT_TRUE(e.ReadFromStream(in));
    EXPECT_TRUE(in.atEnd());
    EXPECT_EQ(e.FullFilename(), QStringLiteral("a.txt"));
    EXPECT_EQ(e.EntryRec().words_in_source_file, 5);
    EXPECT_EQ(e.filestatus(), lxfilestatus::Missing);
    // Cut short anywhere, a current entry fails.
    const QByteArray whole =
        savedEntry(TKwickerFilenameEntry(&list, 1, QStringLiteral("/x"), 0, 22, 0, 0));
    // Tries every shorter length, from an empty stream to one byte missing, so that no field can
    // be cut without the read failing.
    for (qsizetype n = 0; n < whole.size(); ++n) {
        QByteArray cut = whole.left(n);
        QBuffer c(&cut);
        c.open(QIODevice::ReadOnly);
        TKwickerFilenameEntry r(&list, nullptr);
        EXPECT_FALSE(r.ReadFromStream(c)) << n;
    }
}

TEST(ConcordanceFileList, AppFolderPlaceholderRoundTrips)
{
    qputenv("LANTROVEX_BIN_DIR", "/opt/lx/bin");
    const QString inApp = QStringLiteral("/opt/lx/bin/texts/a.txt");
    const QString saved = ConvertedAppFolderInFilename(inApp, true);
    EXPECT_NE(saved, inApp);
    // Moves the program's folder between saving and reading: the stored name must follow the new
    // folder, which a plain path could not do.
    qputenv("LANTROVEX_BIN_DIR", "/moved/bin");
    EXPECT_EQ(ConvertedAppFolderInFilename(saved, false), QStringLiteral("/moved/bin/texts/a.txt"));
    EXPECT_EQ(ConvertedAppFolderInFilename(QStringLiteral("/other/a.txt"), true),
              QStringLiteral("/other/a.txt"));
    // The environment belongs to the whole process, so the variable is removed before other tests
    // run.
    qunsetenv("LANTROVEX_BIN_DIR");
}

// After a sort by words, original numbers still find their texts.
TEST(ConcordanceFileList, OriginalNumbersSurviveASort)
{
    TKwickerFilenamelist list(nullptr, 0);
    addText(list, QStringLiteral("/c.txt"), 30, 0, 0);
    addText(list, QStringLiteral("/a.txt"), 10, 0, 1);
    addText(list, QStringLiteral("/b.txt"), 20, 0, 2);
    ASSERT_TRUE(list.Set1Sort(0, 2, false));
    // Sorting by words (10, 20, 30) puts /a.txt, /b.txt, /c.txt at places 0 to 2, while their
    // original numbers are 1, 2 and 0.
    list.DoASort(2, 0, list.Count() - 1);
    EXPECT_EQ(list.FilenameAt(0, false), QStringLiteral("/a.txt"));
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(list.FilenameAt(k, true),
                  (QStringList{QStringLiteral("/c.txt"), QStringLiteral("/a.txt"),
                               QStringLiteral("/b.txt")})[k]);
    // The argument is an original number: 0 is /c.txt with 30 words, though /a.txt with 10 now
    // stands at place 0.
    EXPECT_EQ(list.TimelineWordCount(0), 30);
    // The search ignores case. The flag chooses the answer's numbering: /b.txt is at place 1 but
    // has original number 2.
    EXPECT_EQ(list.IndexOfAFilename(QStringLiteral("/B.TXT"), false), 1);
    EXPECT_EQ(list.IndexOfAFilename(QStringLiteral("/B.TXT"), true), 2);
    EXPECT_EQ(list.IndexOfAFilename(QStringLiteral("/z.txt"), false), -1);
    EXPECT_EQ(list.FilenameAt(7, true), QString());
    // Original number 0 now stands at place 2, which is where the hits must turn up.
    list.SetHitsAt(0, true, 9);
    EXPECT_EQ(list.FilenameRecordAt(2, false).other_data.hits_this_file, 9);
    const TChosenFileDetailsFullRec chosen = list.Entry(0)->DataAsChosenFileRec();
    EXPECT_EQ(chosen.base.name, QStringLiteral("a.txt"));
    EXPECT_EQ(chosen.base.folder, -1);
    EXPECT_EQ(chosen.base.wanted, 1);
    EXPECT_EQ(chosen.base.size, 1001);
}

// The place of each original number, checked against a plain search of the order table while
// the list is sorted, grown, shrunk and its table written directly.
TEST(ConcordanceFileList, PlaceOfAgreesWithALinearSearch)
{
    // The rule PlaceOf() must follow: an index outside the table is returned as it is, and one
    // inside it gives the first place holding that number, or -1 if none does.
    const auto linearPlace = [](const TKwickerFilenamelist &list, int index) {
        if (index < 0 || index >= list.OriginalFilenumbers.size())
            return index;
        return int(list.OriginalFilenumbers.indexOf(index));
    };
    const auto expectAgreement = [&](const TKwickerFilenamelist &list, const char *stage) {
        SCOPED_TRACE(stage);
        int differing = 0;
        // Runs a little past both ends to cover the indexes outside the table. Differences are
        // counted, so a wrong table gives one failure and not thousands.
        for (int i = -2; i < list.Count() + 3; ++i) {
            differing += list.PlaceOf(i, true) != linearPlace(list, i);
            differing += list.PlaceOf(i, false) != i;
        }
        EXPECT_EQ(differing, 0);
    };

    constexpr int kTexts = 3000;
    TKwickerFilenamelist list(nullptr, 0);
    // The remainder scatters the word counts over 0 to 1012, so the sort truly moves the texts,
    // and 3000 texts are bound to share some counts.
    for (int k = 0; k < kTexts; ++k)
        addText(list, QStringLiteral("/t%1.txt").arg(k), (k * 7919) % 1013, 0, k);
    expectAgreement(list, "no order table");
    ASSERT_TRUE(list.Set1Sort(0, 2, false));
    list.DoASort(2, 0, list.Count() - 1);
    expectAgreement(list, "sorted by words");
    EXPECT_EQ(list.FilenameAt(1234, true), QStringLiteral("/t1234.txt"));

    for (int k = kTexts; k < kTexts + 50; ++k)
        addText(list, QStringLiteral("/t%1.txt").arg(k), 5, 0, k);
    expectAgreement(list, "texts added after the sort");
    // Each removal shifts the later texts down, so the index refers to the list as already
    // shortened.
    for (int k = 0; k < 40; ++k)
        list.Remove(k * 17);
    expectAgreement(list, "texts removed");
    list.DoASort(2, 0, list.Count() - 1);
    expectAgreement(list, "sorted again");

    // Written in place, then replaced by a table with repeats and numbers out of range.
    std::swap(list.OriginalFilenumbers[3], list.OriginalFilenumbers[500]);
    expectAgreement(list, "two places swapped");
    // Here 4 is found at its first place 0, 0 at 4 and 2 at 5, while 1, 3 and 5 give -1 and
    // numbers from 6 up return themselves. PlaceOf() must notice that the table was changed
    // directly, with no method of the list called.
    list.OriginalFilenumbers = {4, 4, -1, 9000, 0, 2};
    expectAgreement(list, "a replaced table");
    list.OriginalFilenumbers.append(1);
    expectAgreement(list, "an appended number");
    list.OriginalFilenumbers.clear();
    expectAgreement(list, "an emptied table");
}

TEST(ConcordanceFileList, SearchAndReplaceTouchesOnePart)
{
    TKwickerFilenamelist list(nullptr, 0);
    addText(list, QStringLiteral("/data/old/old.txt"), 0, 0, 0);
    // The flag chooses the part to change: true the folder, false the file name. "OLD" matches
    // "old" whatever the case, and the file name old.txt is left for the second call.
    EXPECT_EQ(list.DoAFilenameSearchAndReplace(QStringLiteral("OLD"), QStringLiteral("new"), true),
              1);
    EXPECT_EQ(list.FilenameAt(0, false), QStringLiteral("/data/new/old.txt"));
    EXPECT_EQ(list.DoAFilenameSearchAndReplace(QStringLiteral("old"), QStringLiteral("x"), false),
              1);
    EXPECT_EQ(list.FilenameAt(0, false), QStringLiteral("/data/new/x.txt"));
    // An empty search text changes nothing and counts no names.
    EXPECT_EQ(list.DoAFilenameSearchAndReplace(QString(), QStringLiteral("x"), false), 0);
    EXPECT_EQ(list.FilenameAt(0, false), QStringLiteral("/data/new/x.txt"));
}

// Texts found, a missing folder checked once for all its texts, and a name that is not UTF-8.
TEST(ConcordanceFileList, FilesStillExisting)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    // The byte 0xe9 followed by a full stop is not valid UTF-8, so the name has to survive the way
    // to QString and back for the file to be found.
    const QString odd = root + u'/' + lx::files::NameFromNative("caf\xe9.txt");
    touch(odd);
    touch(root + QStringLiteral("/here.txt"));
    TKwickerFilenamelist list(nullptr, 0);
    addText(list, odd, 0, 0, 0);
    addText(list, root + QStringLiteral("/here.txt"), 0, 0, 1);
    addText(list, root + QStringLiteral("/gone.txt"), 0, 0, 2);
    addText(list, root + QStringLiteral("/nofolder/a.txt"), 0, 0, 3);
    addText(list, root + QStringLiteral("/nofolder/b.txt"), 0, 0, 4);
    EXPECT_EQ(list.FilesStillExisting(), 2);
    // 1 means found and 2 missing; the last two texts are missing because their folder is.
    const TLXFilestatus want[] = {1, 1, 2, 2, 2};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(list.GetAFileStatus(i, false), want[i]) << i;
    EXPECT_EQ(list.TextFilesStillInPlace(), tbFalse);
}

// The jump-to list: pairs sorted by unsigned position, the count first.
TEST(JumpToList, PairsAreWrittenByPositionAndReadBack)
{
    TKwickerJumpToList list;
    list.Add({2, 500});
    list.Add({1, 100});
    list.Add({2, 300});
    // Read as a signed number this position would be negative and come first, so it shows that the
    // sort is unsigned.
    list.Add({3, 0x80000000u}); // above the int32 range: last
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    ASSERT_TRUE(list.SaveToStream(buf));
    EXPECT_EQ(buf.data().toHex().toStdString(), "04000000"
                                                "0100000064000000"
                                                "020000002c010000"
                                                "02000000f4010000"
                                                "0300000000000080");
    // File 2 has two pairs but is listed once.
    EXPECT_EQ(list.Filenumbers(), (T1LongintList{1, 2, 3}));

    TKwickerJumpToList empty;
    QBuffer e;
    e.open(QIODevice::WriteOnly);
    ASSERT_TRUE(empty.SaveToStream(e));
    EXPECT_EQ(e.data(), QByteArray(4, '\0'));

    // A stream ending inside the third pair gives the two pairs before it and false.
    QByteArray cut = buf.data().left(4 + 8 * 2 + 5);
    QBuffer in(&cut);
    in.open(QIODevice::ReadOnly);
    TKwickerJumpToList back;
    EXPECT_FALSE(back.ReadFromStream(in));
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back.At(1).byte_position, 300u);
}
