/*
 * Checks the statistics list, which keeps one record for each text and an overall record beside
 * them: its cells, sorting, searching, merging, file names and dates, and its form on disk. Most
 * tests make records with textRec() and add them with AddText(). For the file tests,
 * fillThreeTexts() fills a list while goldenFile() builds the bytes expected for it by hand with
 * Bytes, so the writer and the reader are each held to a fixed layout and not just to one another.
 * The tests of damaged and older data start from such bytes and change them.
 */
#include "model/stats_unit.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/system/globals.h"
#include "platform/text/dates.h"
#include "runtime/lists/headingsu.h"
#include "runtime/streams.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Tokens and FileTokens are separate fields, and many tests give them different values so that
// reading the wrong one shows. The basis is fixed at 1000 for each record.
TOne_text_stats_rec textRec(const QString &name, std::int32_t tokens, std::int32_t types,
                            std::int32_t fileTokens, double date = 2451545.0)
{
    TOne_text_stats_rec r;
    r.file_name = name;
    r.SetInt(lxstats::Tokens, tokens);
    r.SetInt(lxstats::Types, types);
    r.SetInt(lxstats::FileTokens, fileTokens);
    r.SetInt(lxstats::Basis, 1000);
    r.SetDouble(lxstats::Date, date);
    return r;
}

// Builds bytes little-endian, field by field.
struct Bytes
{
    // Each function appends to this array and returns the object itself, so calls can be chained
    // in the order of the fields.
    QByteArray b;
    Bytes &i8(int v)
    {
        b.append(char(v & 0xFF));
        return *this;
    }
    Bytes &i16(int v) { return i8(v).i8(v >> 8); }
    // Takes 64 bits so that an unsigned 32-bit value, such as half of a double, fits without a
    // sign change. Only the low 32 bits are written, low byte first: 22 becomes 16 00 00 00 in
    // hex.
    Bytes &i32(std::int64_t v) { return i16(int(v & 0xFFFF)).i16(int((v >> 16) & 0xFFFF)); }
    // Copies the bit pattern of the double and writes its low half first, which gives eight bytes
    // in little-endian order.
    Bytes &f64(double d)
    {
        std::uint64_t bits;
        std::memcpy(&bits, &d, 8);
        return i32(std::int64_t(bits & 0xFFFFFFFFu)).i32(std::int64_t(bits >> 32));
    }
    Bytes &zeros(int n)
    {
        b.append(QByteArray(n, '\0'));
        return *this;
    }
    // A 32-bit count of UTF-16 units, then two bytes for each unit and no terminator: "/corp"
    // takes 4 + 10 = 14 bytes, an empty string 4.
    Bytes &str(const QString &s)
    {
        i32(s.size());
        for (QChar c : s)
            i16(c.unicode());
        return *this;
    }
    // Writes neither a length nor a terminator; a caller that needs a length has to write it
    // first.
    Bytes &ascii(const char *s)
    {
        b.append(s);
        return *this;
    }
};

} // namespace

TEST(StatsListColumns, WordLengthsMeanAndDeviation)
{
    TOne_text_stats_rec r;
    r.AddToLengthCount(3, 10);
    r.AddToLengthCount(5, 10);
    r.AddToLengthCount(0, 99); // length 0 is not used
    // The mean is (3 * 10 + 5 * 10) / 20 = 4. Each of the 20 words is 1 away from it, so the
    // squares add up to 20, and the deviation divides by 20 - 1 = 19.
    const auto [mean, sd] = WordLengthMeanAndSD(r);
    EXPECT_FLOAT_EQ(mean, 4.0f);
    EXPECT_NEAR(sd, std::sqrt(20.0 / 19.0), 1e-6);
    // A record without words must give zeros and not a division by zero.
    EXPECT_EQ(WordLengthMeanAndSD(TOne_text_stats_rec{}), std::make_pair(0.0f, 0.0f));
}

TEST(StatsListColumns, CellsOverallRowAndEmptyTokens)
{
    TLXStatsList list(nullptr);
    list.AddText(textRec(QStringLiteral("/c/a.txt"), 0, 0, 5));
    // One row: no overall row; grid row 0 is the text.
    EXPECT_EQ(list.OverallCount(8), 0);
    // With no tokens there is no type/token ratio, so the cell is marked as not applicable instead
    // of being divided by zero.
    EXPECT_EQ(list.NumericalData(7, 0).value, lxcell::NotApplicable);
    EXPECT_EQ(list.NumericalData(3, 0).value, 5.0f);
    list.AddText(textRec(QStringLiteral("/c/b.txt"), 200, 50, 7));
    list.Overall_stats.SetInt(lxstats::FileTokens, 12);
    // From two texts on, the overall record takes grid row 0 and each text moves down by one, so
    // entry i is shown in row i + 1.
    EXPECT_EQ(list.OverallCount(8), 1);
    EXPECT_EQ(list.NumericalData(3, 0).value, 12.0f); // the overall row
    EXPECT_EQ(list.NumericalData(3, 2).value, 7.0f);
    SetDisplayWordsPerMillion(false);
    // Row 2 is b.txt: 50 types in 200 tokens make 25 percent.
    const TNumberDisplayAndSinglesRec ratio = list.NumericalData(7, 2);
    EXPECT_FLOAT_EQ(ratio.value, 25.0f);
    EXPECT_EQ(ratio.display_kind, lxcell::Percent);
    EXPECT_EQ(list.NumericalData(1, 1).value, lxcell::NotApplicable);
    EXPECT_EQ(list.NumericalData(78, 1).value, lxcell::NotApplicable);
    int row = 0;
    EXPECT_EQ(list.DrawgridDataRec(1, row, 8).text, list.Overall_stats.file_name);
    row = 2;
    // The cell shows the name without its folder, while searching works on the full name.
    EXPECT_EQ(list.DrawgridDataRec(1, row, 8).text, QStringLiteral("b.txt"));
    EXPECT_EQ(list.DrawgridDataRec(0, row, 8).text, QStringLiteral("2"));
    EXPECT_TRUE(list.IsEmptyDataColumn(27));
    EXPECT_FALSE(list.IsEmptyDataColumn(3));
}

// The timeline reads entry i's tokens beside entry i's date, overall row or not.
TEST(StatsListColumns, TimelineWordCountReadsTheEntry)
{
    TLXStatsList list(nullptr);
    list.AddText(textRec(QStringLiteral("/c/a.txt"), 1, 1, 11, 2451000.5));
    list.AddText(textRec(QStringLiteral("/c/b.txt"), 1, 1, 22, 2452000.5));
    list.Overall_stats.SetInt(lxstats::FileTokens, 33);
    for (const TGrid_alternatives alt : {TGrid_alternatives(8), TGrid_alternatives(9)}) {
        list.SetGridAlternative(alt);
        EXPECT_EQ(list.TimelineWordCount(0), 11);
        EXPECT_EQ(list.TimelineWordCount(1), 22);
        // An index past the last entry gives 0.
        EXPECT_EQ(list.TimelineWordCount(2), 0);
        EXPECT_EQ(list.TextualDateAndTime(1), 2452000.5);
    }
    list.SetGridAlternative(8);
    // Here the index is a grid row, so 0 is the overall record and 1 the first text. Used for the
    // timeline, this would put each count beside the date of the text after it.
    EXPECT_EQ(list.TokensOfText(0), 33); // the grid row keeps its meaning
    EXPECT_EQ(list.TokensOfText(1), 11);
    EXPECT_EQ(list.TokensOfText(-1), 0);
}

TEST(StatsListColumns, SortsByColumnsAndFindsByFullName)
{
    TLXStatsList list(nullptr);
    list.AddText(textRec(QStringLiteral("/c/B.txt"), 100, 10, 3)); // 10 tokens per type
    list.AddText(textRec(QStringLiteral("/c/a.txt"), 100, 50, 1)); // 2
    list.AddText(textRec(QStringLiteral("/d/c.txt"), 100, 25, 2)); // 4
    auto names = [&] { return list.AllFilenamesASList().join(u','); };
    ASSERT_TRUE(list.Set1Sort(0, 7, false));
    // Column 7 rises by tokens per type, 2, 4, 10, although the cell shows the ratio the other way
    // round, as 50, 25 and 10 percent.
    list.DoASort(7, 0, list.Count() - 1);
    EXPECT_EQ(names(), QStringLiteral("/c/a.txt,/d/c.txt,/c/B.txt"));
    ASSERT_TRUE(list.Set1Sort(0, 3, false));
    list.DoASort(3, 0, list.Count() - 1);
    EXPECT_EQ(names(), QStringLiteral("/c/a.txt,/d/c.txt,/c/B.txt"));
    ASSERT_TRUE(list.Set1Sort(0, 1, false));
    // Names are compared without regard to case: "a" comes before "B", which plain character codes
    // would reverse.
    list.DoASort(1, 0, list.Count() - 1);
    EXPECT_EQ(names(), QStringLiteral("/c/a.txt,/c/B.txt,/d/c.txt"));
    // Finding goes by the order left by the last sort, so the indexes here follow from the sort by
    // name. The second argument makes the search ignore case.
    EXPECT_EQ(list.Find_Word(QStringLiteral("/d/c.txt"), false), 2);
    EXPECT_EQ(list.Find_Word(QStringLiteral("/C/b.TXT"), true), 1);
    EXPECT_EQ(list.Find_Word(QStringLiteral("/C/b.TXT"), false), -1);
    // Entry 2 is found when the last argument is 2 and missed when it is 1: that argument limits
    // how far the search goes and is itself included.
    EXPECT_EQ(list.Find_PosWord(QStringLiteral("/d/"), false, true, false, false, 2), 2);
    EXPECT_EQ(list.Find_PosWord(QStringLiteral("/d/"), false, true, false, false, 1), -1);
    // Indexes outside the list must be ignored, so all three entries stay.
    list.Remove(7);
    list.Remove(-1);
    EXPECT_EQ(list.Count(), 3);
}

TEST(StatsListColumns, StopListInfoAndCentrality)
{
    TLXStatsList list(nullptr);
    list.Overall_stats.SetInt(lxstats::Types, 10);
    list.Overall_stats.SetInt(lxstats::Tokens, 100);
    list.Overall_stats.AddToLengthCount(3, 5);
    // The index is the word length, so the 51 places cover lengths 0 to 50.
    std::array<std::int32_t, 51> counts{};
    counts[3] = 2;
    counts[4] = 7; // more than there are: stops at 0
    // Takes the stopped words out of the overall figures: 10 - 4 = 6 types, 100 - 30 = 70 tokens,
    // and 5 - 2 = 3 words of length 3. The amounts taken out are kept in fields of their own.
    list.SetStopListInfo(4, 30, counts);
    EXPECT_EQ(list.Overall_stats.Int(lxstats::Types), 6);
    EXPECT_EQ(list.Overall_stats.Int(lxstats::Tokens), 70);
    EXPECT_EQ(list.Overall_stats.LengthCount(3), 3);
    EXPECT_EQ(list.Overall_stats.LengthCount(4), 0);
    EXPECT_EQ(list.Overall_stats.Int(lxstats::StopTokens), 30);
    EXPECT_EQ(list.Overall_stats.Int(lxstats::StopTypes), 4);

    list.AddText(textRec(QStringLiteral("a.txt"), 1, 1, 1));
    list.SetCentralityScores(0, 1.5f, 0.25f);
    // There is no entry 5: setting its scores does nothing, and reading them gives zeros.
    list.SetCentralityScores(5, 9, 9);
    EXPECT_EQ(list.GetCentralityScores(0), std::make_pair(1.5f, 0.25f));
    EXPECT_EQ(list.GetCentralityScores(5), std::make_pair(0.0f, 0.0f));
    list.ClearCentralityScores();
    EXPECT_EQ(list.GetCentralityScores(0), std::make_pair(0.0f, 0.0f));
    list.ConvertToFilenamesList();
    EXPECT_EQ(list.ListType(), lxlist::FileNames);
    EXPECT_EQ(list.GridAlternative(), 9);
}

// Sizes that outgrow the 32-bit field stop at its maximum rather than wrap.
TEST(StatsListColumns, MergedSizeSaturates)
{
    TLXStatsList a(nullptr);
    TLXStatsList b(nullptr);
    // Size is kept as an unsigned number in a signed field, hence the casts. The sum is
    // 0x110000000, which would wrap to 0x10000000. FileTokens is signed, so its limit is
    // 2147483647, and 2147483000 + 1000 passes it.
    a.Overall_stats.SetInt(lxstats::Size, std::int32_t(0xF0000000u));
    b.Overall_stats.SetInt(lxstats::Size, std::int32_t(0x20000000u));
    a.Overall_stats.SetInt(lxstats::FileTokens, 2147483000);
    b.Overall_stats.SetInt(lxstats::FileTokens, 1000);
    ASSERT_TRUE(a.MergeWith(b, 0, 1000, 1000));
    EXPECT_EQ(std::uint32_t(a.Overall_stats.Int(lxstats::Size)), 0xFFFFFFFFu);
    EXPECT_EQ(a.Overall_stats.Int(lxstats::FileTokens), 2147483647);
}

// "ß" upper-cases to "SS" by locale; the replace must keep positions.
TEST(StatsListFiles, FilenameSearchAndReplaceKeepsPositions)
{
    TLXStatsList list(nullptr);
    list.AddText(textRec(QStringLiteral("/st/straße_x.txt"), 1, 1, 1));
    list.AddText(textRec(QStringLiteral("/st/Other.txt"), 1, 1, 1));
    // In the stored name "e_x" starts at index 9. In an upper-cased copy with "SS" it would start
    // at 10, and a replacement made there would keep the "e" and remove the dot.
    EXPECT_EQ(list.DoAFilenameSearchAndReplace(QStringLiteral("E_X"), QStringLiteral("-y"), false),
              1);
    EXPECT_EQ(list.StatsRowFullFilename(0), QStringLiteral("/st/straß-y.txt"));
    // Empty search text must match nothing; it occurs at each position of a name.
    EXPECT_EQ(list.DoAFilenameSearchAndReplace(QString(), QStringLiteral("z"), false), 0);
    EXPECT_EQ(list.DoAFilenameSearchAndReplace(QStringLiteral("/ST"), QStringLiteral("/new"), true),
              1);
    EXPECT_EQ(list.StatsRowFullFilename(1), QStringLiteral("/new/Other.txt"));
}

// A missing file in an existing folder must not hide the folder's later files.
TEST(StatsListFiles, FilesStillExistingListsOnlyMissingFolders)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString d = dir.path();
    for (const char *n : {"b.txt", "c.txt"}) {
        QFile f(d + u'/' + QLatin1String(n));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // The order matters: a missing file comes before two that exist in the same folder, and the
    // missing folder stands between those two. Skipping the folder after its first missing file
    // would lose both b.txt and c.txt.
    TLXStatsList list(nullptr);
    list.AddText(textRec(d + QStringLiteral("/a.txt"), 1, 1, 1)); // missing
    list.AddText(textRec(d + QStringLiteral("/b.txt"), 1, 1, 1));
    list.AddText(textRec(QStringLiteral("/no/such/folder/x.txt"), 1, 1, 1));
    list.AddText(textRec(QStringLiteral("/no/such/folder/y.txt"), 1, 1, 1));
    list.AddText(textRec(d + QStringLiteral("/c.txt"), 1, 1, 1));
    EXPECT_EQ(list.FilesStillExisting(), 2);
    TOne_text_stats_rec rec;
    ASSERT_TRUE(list.StatsEntryRecordWithPath(4, rec));
    // The check also leaves its result in the record of the text, here 1 for c.txt and 0 for
    // a.txt.
    EXPECT_EQ(rec.bytes[lxstats::Found], 1);
    ASSERT_TRUE(list.StatsEntryRecordWithPath(0, rec));
    EXPECT_EQ(rec.bytes[lxstats::Found], 0);
}

TEST(StatsListFiles, DatesFromAFileList)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TLXStatsList list(nullptr);
    list.AddText(textRec(QStringLiteral("/t/a.txt"), 1, 1, 1, 1.0));
    list.AddText(textRec(QStringLiteral("/t/b.txt"), 1, 1, 1, 1.0));
    const QString listName = dir.path() + QStringLiteral("/dates.txt");
    QFile f(listName);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Only the first line can be used. The second has no tab, the third names a text that is not
    // in the list, and the date of the fourth cannot be read, so a.txt keeps its date of 1.0.
    f.write("/t/b.txt\t2001-02-03\nno tab here\n/t/zz.txt\t1999\n/t/a.txt\tnot a date\n");
    f.close();
    // Cleared so that the Edited flag checked below can only come from the dating.
    list.ClearModifications();
    list.DateAllFromFileList(listName);
    QDateTime when;
    ASSERT_TRUE(lx::UserStrDateAndTimeParsed(u"2001-02-03", when));
    EXPECT_EQ(list.StatsEntryJulianDate(1), lx::DateTimeToJulianAddingConst(when));
    EXPECT_EQ(list.StatsEntryJulianDate(0), 1.0);
    EXPECT_TRUE(list.Modifications() & lxmod::bit(lxmod::Edited));
    list.ClearModifications();
    list.DateAllFromFileList(dir.path() + QStringLiteral("/missing.txt"));
    EXPECT_EQ(list.Modifications(), 0);
}

namespace {

// Three texts, two in one folder and one without; fixed dates; marker and unknown bytes set.
void fillThreeTexts(TLXStatsList &list)
{
    TOne_text_stats_rec a = textRec(QStringLiteral("/corp/one.txt"), 10, 4, 11, 2451545.0);
    a.bytes[340] = 0xAB; // not interpreted: kept as it stands
    // The expected record in goldenFile() has no 7 in it: this value is not carried into the file.
    a.SetInt(lxstats::Marker, 7);
    list.AddText(a);
    list.AddText(textRec(QStringLiteral("/corp/two.txt"), 20, 5, 21, 2451546.5));
    list.AddText(textRec(QStringLiteral("three.txt"), 30, 6, 31, 2451547.25));
    list.Overall_stats.SetInt(lxstats::Tokens, 60);
    list.Overall_stats.SetInt(lxstats::Basis, 1000);
}

// Builds one stored record of 360 bytes. Tokens are at 0, file tokens at 60, types at 76, the
// basis at 80, the date at 88, the folder index at 324, the uninterpreted byte at 340 and the
// sentinel at 344. The subtractions in the code fill the gap from the end of one field to the next
// offset.
QByteArray recordBytes(std::int32_t tokens, std::int32_t types, std::int32_t fileTokens,
                       double date, int folder, int byte340 = 0)
{
    Bytes r;
    r.i32(tokens).zeros(56).i32(fileTokens).zeros(12).i32(types).i32(1000).zeros(4).f64(date);
    r.zeros(324 - 96).i32(folder).zeros(340 - 328).i8(byte340).zeros(3);
    r.i32(lxstats::SentinelConst).zeros(12);
    return r.b;
}

QByteArray goldenFile(std::int32_t tool)
{
    Bytes g;
    // The 57-byte header: tool signature, pixels, height, width, list-type text.
    const QByteArray sig = list_signature32(lxlist::TextStatistics);
    g.i32(tool).i32(0).i32(0).i32(0).i8(int(sig.size()));
    g.b.append(sig);
    // Four numbers, the length byte and 40 bytes of text make 16 + 1 + 40 = 57. The signature must
    // not be longer than 40 bytes, or everything after it would shift.
    g.zeros(40 - int(sig.size()));
    // The base data: mark, list kind, grid alternative, string kind, spare, locale.
    g.i16(0x424C).i8(19).i8(8).i8(4).i8(0).i32(0);
    // Stored-list information: entries, flags, entries not saved, spare.
    g.i32(3).i32(0).i32(0).zeros(20);
    // The sort block: the three levels on column 1 ascending, version 22, saved by this
    // format, sorted by word, the rest zero.
    g.i16(1)
        .i8(1)
        .i8(0)
        .i16(1)
        .i8(1)
        .i8(0)
        .i16(1)
        .i8(1)
        .i8(0)
        .i32(22)
        .i8(0)
        .i8(1)
        .i8(1)
        .i8(0)
        .i32(0)
        .zeros(24 + 3 + 3 + 50);
    // Unicode flag, reserved byte.
    g.i8(1).i8(0);
    // Each entry: record, name, no private object, no joins.
    g.b.append(recordBytes(10, 4, 11, 2451545.0, 0, 0xAB));
    // Both flags are 0, so neither a category nor a joined count follows, and the next record
    // starts at once.
    g.str(QStringLiteral("one.txt")).i8(0).i8(0);
    g.b.append(recordBytes(20, 5, 21, 2451546.5, 0));
    g.str(QStringLiteral("two.txt")).i8(0).i8(0);
    // Folder 1 is the empty one, since three.txt has no folder. The index points into the folder
    // list, which is written only after all the records.
    g.b.append(recordBytes(30, 6, 31, 2451547.25, 1));
    g.str(QStringLiteral("three.txt")).i8(0).i8(0);
    // The overall record, the folders and the caption.
    g.b.append(recordBytes(60, 0, 0, 0.0, 0));
    g.i32(2).str(QStringLiteral("/corp")).str(QString());
    // fillThreeTexts() leaves the overall name alone, so the caption is the one a new list starts
    // with.
    g.str(TLXStatsList(nullptr).Overall_stats.file_name);
    return g.b;
}

} // namespace

TEST(StatsListFile, GoldenBytesAndRoundTrip)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString name = dir.path() + QStringLiteral("/stats.lxs");
    TLXStatsList list(nullptr);
    fillThreeTexts(list);
    ASSERT_TRUE(list.SaveToFile(name));
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray got = f.readAll();
    const QByteArray want = goldenFile(CurrentSignature(current_tool_var));
    // Comparing the sizes first keeps the loop inside both arrays. The loop then stops at the
    // first difference and names its offset.
    ASSERT_EQ(got.size(), want.size());
    for (qsizetype i = 0; i < got.size(); ++i)
        ASSERT_EQ(std::uint8_t(got[i]), std::uint8_t(want[i])) << "offset " << i;

    TLXStatsList back(nullptr);
    ASSERT_TRUE(back.ReadFromFile(name));
    ASSERT_EQ(back.Count(), 3);
    EXPECT_EQ(back.AllFilenamesASList(), list.AllFilenamesASList());
    EXPECT_EQ(back.folderlist, QStringList({QStringLiteral("/corp"), QString()}));
    TOne_text_stats_rec rec;
    ASSERT_TRUE(back.StatsEntryRecordWithPath(0, rec));
    EXPECT_EQ(rec.bytes[340], 0xAB);
    EXPECT_EQ(back.StatsEntryJulianDate(2), 2451547.25);
    EXPECT_EQ(back.Overall_stats.Int(lxstats::Tokens), 60);
}

// Saving writes a new file and renames it over the old one: the old file is never truncated in
// place (a second link to it keeps the old bytes), and a failed save leaves it.
TEST(StatsListFile, SaveReplacesTheOldFileWhole)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString name = dir.path() + QStringLiteral("/stats.lxs");
    const QString link = dir.path() + QStringLiteral("/link.lxs");
    auto contents = [](const QString &n) {
        QFile f(n);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    TLXStatsList list(nullptr);
    fillThreeTexts(list);
    ASSERT_TRUE(list.SaveToFile(name));
    const QByteArray before = contents(name);
    // A hard link shares the file itself, not its name. Writing in place would change what the
    // link shows, while a rename leaves the link on the old file.
    ASSERT_EQ(::link(QFile::encodeName(name).constData(), QFile::encodeName(link).constData()), 0);
    list.AddText(textRec(QStringLiteral("/corp/four.txt"), 1, 1, 1));
    ASSERT_TRUE(list.SaveToFile(name));
    EXPECT_EQ(contents(link), before);
    EXPECT_NE(contents(name), before);
    // Neither path can be written: the first lies in a folder that does not exist, the second is
    // itself a folder.
    EXPECT_FALSE(list.SaveToFile(dir.path() + QStringLiteral("/none/stats.lxs")));
    EXPECT_FALSE(list.SaveToFile(dir.path()));
}

TEST(StatsListFile, DamagedFilesFailCleanly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray good = goldenFile(CurrentSignature(current_tool_var));
    const QString name = dir.path() + QStringLiteral("/bad.lxs");
    // Truncating matters because the same file is used again for shorter data, and old bytes left
    // at its end could complete a cut one. Each read gets a new list.
    auto readsBack = [&](const QByteArray &bytes) {
        QFile f(name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        TLXStatsList list(nullptr);
        return list.ReadFromFile(name);
    };
    // The unchanged bytes must load first; otherwise the failures expected below could have some
    // other cause.
    ASSERT_TRUE(readsBack(good));
    // Truncated at every part.
    for (qsizetype n = 0; n < good.size(); n += (n < 200 ? 1 : 37))
        EXPECT_FALSE(readsBack(good.left(n))) << "cut at " << n;
    // Another tool's header.
    QByteArray other = good;
    other[0] = char(other[0] ^ 0x55);
    EXPECT_FALSE(readsBack(other));
    // A huge entry count, a huge folder count, a huge string length.
    QByteArray entries = good;
    const int entriesAt = 57 + 10;
    // The count is stored low byte first, so the byte at + 3 is the highest: 3 becomes 0x7F000003.
    entries[entriesAt + 3] = char(0x7F);
    EXPECT_FALSE(readsBack(entries));
    QByteArray folders = good;
    const QByteArray folderField = Bytes().i32(2).str(QStringLiteral("/corp")).b;
    // Found by its contents, the count 2 followed by "/corp", as its offset depends on the lengths
    // of the names before it.
    const qsizetype foldersAt = good.lastIndexOf(folderField);
    ASSERT_GT(foldersAt, 0);
    folders[foldersAt + 3] = char(0x7F);
    EXPECT_FALSE(readsBack(folders));
    QByteArray name0 = good;
    // Skips the 4 bytes of the folder count and changes the top byte of the first name's length,
    // so 5 becomes 0x7F000005.
    name0[foldersAt + 4 + 3] = char(0x7F);
    EXPECT_FALSE(readsBack(name0));
    TLXStatsList list(nullptr);
    EXPECT_FALSE(list.ReadFromFile(dir.path() + QStringLiteral("/missing.lxs")));
}

// Lists stored before version 11 keep names as 8-bit short strings.
TEST(StatsListFile, Version10ReadsShortStringNames)
{
    TLXStatsList list(nullptr);
    fillThreeTexts(list);
    QBuffer buf;
    buf.open(QIODevice::ReadWrite);
    ASSERT_TRUE(list.SaveToStream(buf));
    // Rebuild the stream as version 10: the old 328-byte records, short-string names.
    QByteArray bytes = buf.data();
    // A stream has no 57-byte header, so the sort block comes straight after the 42 bytes of base
    // data.
    const qsizetype blockAt = 2 + 4 + 4 + 32;
    const QByteArray v22 = Bytes().i32(22).b;
    // Makes sure the version stands where it is about to be replaced; a wrong offset would damage
    // another field instead.
    ASSERT_EQ(bytes.mid(blockAt + 12, 4), v22);
    Bytes v10;
    // Keeps the base data, the block and the two flag bytes, and drops the rest. The Unicode flag
    // is still 1, so it is the version that makes the reader take 8-bit names.
    v10.b = bytes.left(blockAt + 104 + 2);
    v10.b.replace(blockAt + 12, 4, Bytes().i32(10).b);
    // One length byte and then the characters, which limits a name to 255 bytes.
    auto shortStr = [&](const char *s) { v10.i8(int(std::strlen(s))).ascii(s); };
    const char *names[] = {"one.txt", "two.txt", "three.txt"};
    for (int i = 0; i < 3; ++i) {
        // The old record is the first 328 bytes of the new one. The cut falls just after the
        // folder index at 324 to 327, so the folder is still known.
        v10.b.append(recordBytes(10 * (i + 1), 4 + i, 11 + 10 * i, 2451545.0, i == 2 ? 1 : 0)
                         .left(lxstats::OldRecordSize));
        shortStr(names[i]);
        v10.i8(0).i8(0);
    }
    v10.b.append(recordBytes(60, 0, 0, 0, 0).left(lxstats::OldRecordSize));
    v10.i32(2);
    shortStr("/corp");
    shortStr("");
    shortStr("All");
    // The buffer points at v10.b, which must therefore stay alive and unchanged until the list has
    // been read.
    QBuffer in(&v10.b);
    in.open(QIODevice::ReadOnly);
    TLXStatsList back(nullptr);
    ASSERT_TRUE(back.ReadFromStream(in));
    // The full names are put together again from folder and name; with an empty folder no slash is
    // added.
    EXPECT_EQ(back.AllFilenamesASList(),
              QStringList({QStringLiteral("/corp/one.txt"), QStringLiteral("/corp/two.txt"),
                           QStringLiteral("three.txt")}));
    EXPECT_EQ(back.Overall_stats.file_name, QStringLiteral("All"));
}
