/*
 * Checks how a holder, the container for several word lists with their notes and settings, is
 * saved and read back. The fixture fills a TestHolder, saves it and compares either a second
 * holder read from the file or the raw bytes at fixed offsets. A file is a 57-byte header, a
 * 464-byte record and a parent name, followed by the body with notes, settings and lists. Reading
 * goes in the same order, and versions stored on the way decide the layout of later parts. The
 * remaining tests damage, shorten or age these bytes and expect a refusal or the older layout.
 */
#include "model/model_hooks.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/system/globals.h"
#include "tests/model/test_lists.h"
#include "tests/support/file_bytes.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/suite_home.h"

#include <QBuffer>
#include <QDir>
#include <QFile>

#include <cstring>
#include <gtest/gtest.h>

using lxtest::TestHolder;

namespace {

// Reads up to the first zero unit, so the name field must hold a terminator.
QString fontOf(const TTextsett_rec32 &rec)
{
    return QString::fromUtf16(rec.lang.font.name);
}

// The record starts zeroed, and that supplies the terminators: neither copy below brings one. The
// font name must therefore be shorter than its field. "English" is 7 units, hence 14 bytes.
TTextsett_rec32 settingsWith(std::int32_t lcid, const QString &font)
{
    TTextsett_rec32 rec{};
    rec.lang.lcid = lcid;
    std::memcpy(rec.lang.font.name, font.utf16(), size_t(font.size()) * 2);
    std::memcpy(rec.lang.name, u"English", 14);
    rec.max_texts = 500;
    return rec;
}

class HolderFile : public ::testing::Test
{
protected:
    // The current tool and the current text settings are global and affect both saving and
    // reading, so each test starts from tool 0 and locale 1033 with a known font.
    void SetUp() override
    {
        SetCurrentTool(0);
        SetTextSettings(settingsWith(1033, QStringLiteral("Current Font")));
    }
    // Puts the global state back so that a test which changed the tool or caused a panic state
    // does not affect the next one.
    void TearDown() override
    {
        SetCurrentTool(0);
        global_panic_state = 0;
    }

    // A holder with two lists, notes, settings, colours and key-words settings.
    static void fill(TestHolder &h)
    {
        h.main.SetTextFormat(lxformat::Unicode);
        h.main.AddWord(QStringLiteral("the"), 120);
        h.main.AddWord(QStringLiteral("be"), 40);
        h.main.AddWord(QStringLiteral("is"), 12);
        h.main.AddWord(QStringLiteral("\u00e9t\u00e9"), 3);
        // Joins row 2 ("is") to row 1 ("be"). After Pack the main list shows three rows out of the
        // four words added, which is why 3 is the expected count further on.
        ASSERT_TRUE(h.main.Join(1, 2, uNotUndoable));
        h.main.Pack();
        h.main.Get(0)->SetCategoryString(QStringLiteral("article"));
        h.further.AddWord(QStringLiteral("of the"), 9);
        h.MainNotes() << QStringLiteral("first note") << QStringLiteral("\tsecond note");
        h.vestigial_spare.fill(0x5A);
        // 0 is a special case on purpose: it is saved as -1 and comes back as 1.
        lx::putInt32(h.keyWordSettings.bytes, lxsalsett::MaxWanted, 0);
        h.keyWordSettings.bytes[100] = 42;
        h.SetRelativeEntropyBasis(77);
        h.SaveAParentFilenameInExtraStuff(QStringLiteral("corpus/index base"));
    }

    lxtest::SuiteHome home;
    lxtest::ScopedRecordingDialogs dialogs;
};

TEST_F(HolderFile, RoundTripOfAHolderWithListsNotesAndSettings)
{
    TestHolder h(settingsWith(1033, QStringLiteral("Saved Font")));
    fill(h);
    const QString path = home.file(QStringLiteral("result.lst"));
    ASSERT_TRUE(h.SaveToFile(path, 600, 800, 96));
    EXPECT_EQ(h.main.Modifications(), 0);

    std::int32_t known = -1;
    // The callback receives the entry count during the read; -1 shows that it was never called.
    TestHolder back({}, [&](std::int32_t n) { known = n; });
    // The second argument is the tool whose files are accepted, here 0 as set in SetUp.
    const T2_BooleanRec r = back.ReadWholeFromFile(path, 0);
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(r.all_fields);
    EXPECT_EQ(known, 3);
    EXPECT_EQ(back.OpenedFilename, path);
    EXPECT_EQ(back.ListType(), lxlist::WordList);
    EXPECT_EQ(back.LantrovexHolderVersionNumber(), 19);
    EXPECT_EQ(back.LantrovexHolderMainListCount(), 3);
    EXPECT_EQ(back.RelativeEntropyBasis(), 77);
    EXPECT_EQ(back.ExtraStuffParentFilename(), QStringLiteral("corpus/index base"));
    EXPECT_EQ(back.CheckHeight(), 600);
    EXPECT_EQ(back.CheckWidth(), 800);
    // The resolution comes back with its sign turned: 96 was saved.
    EXPECT_EQ(back.CheckDPI(), -96);
    EXPECT_EQ(back.MainNotes(), h.MainNotes());
    EXPECT_EQ(back.main.Words(), h.main.Words());
    EXPECT_EQ(back.main.At(1)->freq, 40);
    ASSERT_EQ(back.main.GetJoinListAndDetails(1).size(), 1u);
    EXPECT_EQ(back.main.GetJoinListAndDetails(1)[0]->MainWordOnly(), QStringLiteral("is"));
    EXPECT_EQ(back.main.Get(0)->GetCategory(), QStringLiteral("article"));
    EXPECT_EQ(back.main.StringKind(), 4);
    EXPECT_EQ(back.further.Words(), QStringList{QStringLiteral("of the")});
    EXPECT_EQ(back.vestigial_spare, h.vestigial_spare);
    EXPECT_EQ(back.keyWordSettings.bytes[100], 42);
    EXPECT_EQ(lx::getInt32(back.keyWordSettings.bytes, lxsalsett::MaxWanted), 1); // 0 saved as -1
    EXPECT_EQ(lx::getInt32(back.keyWordSettings.bytes, lxsalsett::SettingsVersion), 7);
    // Same locale as the current settings: the current font replaces the saved one.
    EXPECT_EQ(fontOf(back.TextSettings()), QStringLiteral("Current Font"));
    EXPECT_EQ(back.TextSettings().lang.saved, 1);
    EXPECT_EQ(back.TextSettings().max_texts, 500);
    // Filling the lists from a file must not leave them marked as changed.
    for (int i = 0; i < back.LXBaseLists().Count(); ++i)
        EXPECT_EQ(back.LXBaseLists().Items(i)->Modifications(), 0);
}

TEST_F(HolderFile, SavedFileLayout)
{
    TestHolder h;
    fill(h);
    const QString path = home.file(QStringLiteral("layout.lst"));
    ASSERT_TRUE(h.SaveToFile(path, 0, 0, 0));
    const QByteArray b = lxtest::FileBytes(path);
    ASSERT_GT(b.size(), 600);
    EXPECT_EQ(lx::getInt32(b.constData(), 0), CurrentSignature(0));
    EXPECT_EQ(b[16], char(list_signature32(lxlist::WordList).size()));
    EXPECT_EQ(b.mid(17, 19), list_signature32(lxlist::WordList));
    // Byte 56 is the last of the header. The value 9 announces that the extra record follows at
    // 57.
    EXPECT_EQ(b[56], 9);
    EXPECT_EQ(lx::getInt32(b.constData(), 57), 19);  // holder version
    EXPECT_EQ(lx::getInt32(b.constData(), 113), 3);  // main_list_count
    EXPECT_EQ(lx::getInt32(b.constData(), 117), 77); // Saved_RelativeEntropyBasis
    // The record fills 57 to 520, as 57 + 464 = 521. The name is stored as a 4-byte count of units
    // and then 2 bytes for each unit.
    EXPECT_EQ(lx::getInt32(b.constData(), 521), 17); // parent name: 17 UTF-16 units
    EXPECT_EQ(b.mid(525, 4), QByteArray("c\0o\0", 4));
    ASSERT_EQ(h.blocks.value(1).first, QStringLiteral("notes"));
    // 521 + 4 + 34 = 559: the notes begin straight after the 17 units of the name.
    EXPECT_EQ(h.blocks.value(1).second, 521 + 4 + 34);
}

TEST(HolderRecords, ExtraStuffGoldenBytes)
{
    TLantrovexHolderExtraStuff r{};
    r.LantrovexHolderVersion = 19;
    r.spare_Bools[51] = 1;
    r.main_list_count = 0x01020304;
    r.Saved_RelativeEntropyBasis = -2;
    r.spare_integers[23] = 5;
    r.spare_singles[0] = 1.5f;
    r.spare_doubles[24] = -2.0;
    const auto b = ExtraStuffToBytes(r);
    // Offsets are given as positions in the file, so the 57 header bytes are taken off to index
    // the record.
    auto at = [&](int fileOffset) { return b[size_t(fileOffset - 57)]; };
    EXPECT_EQ(at(57), 19);
    EXPECT_EQ(at(61 + 51), 1);
    // Numbers are stored low byte first: 0x01020304 has 04 at 113 and 01 at 116, and -2 is FE FF
    // FF FF from 117 to 120.
    EXPECT_EQ(at(113), 0x04);
    EXPECT_EQ(at(116), 0x01);
    EXPECT_EQ(at(117), 0xFE);
    EXPECT_EQ(at(120), 0xFF);
    EXPECT_EQ(at(121 + 23 * 4), 5);
    // 1.5f is 0x3FC00000; -2.0 is 0xC000000000000000.
    EXPECT_EQ(at(217 + 2), 0xC0);
    EXPECT_EQ(at(217 + 3), 0x3F);
    EXPECT_EQ(at(321 + 24 * 8 + 7), 0xC0);
    const TLantrovexHolderExtraStuff back = ExtraStuffFromBytes(b.data());
    EXPECT_EQ(std::memcmp(&back, &r, sizeof r), 0);
}

TEST_F(HolderFile, NameWithoutExtensionGetsTheListKindsExtension)
{
    TestHolder h;
    ASSERT_TRUE(h.SaveToFile(home.file(QStringLiteral("plain")), 0, 0, 0));
    EXPECT_TRUE(QFile::exists(home.file(QStringLiteral("plain.lst"))));
    EXPECT_FALSE(QFile::exists(home.file(QStringLiteral("plain"))));
    // A name that already has an extension keeps it, even one that is not usual for the list kind.
    ASSERT_TRUE(h.SaveToFile(home.file(QStringLiteral("other.txt")), 0, 0, 0));
    EXPECT_TRUE(QFile::exists(home.file(QStringLiteral("other.txt"))));
}

TEST_F(HolderFile, FailedSaveLeavesTheEarlierFileAsItWas)
{
    TestHolder h;
    fill(h);
    const QString path = home.file(QStringLiteral("keep.lst"));
    ASSERT_TRUE(h.SaveToFile(path, 1, 2, 3));
    const QByteArray before = lxtest::FileBytes(path);
    // The list now differs from the saved file, so a save that wrote anything over it would show
    // in the byte comparison.
    h.main.AddWord(QStringLiteral("new"), 1);
    // Each name makes the save fail after a different block, from the first record to the
    // key-words settings.
    for (const char *step : {"extra", "notes", "main", "keywords"}) {
        h.failAfter = QString::fromLatin1(step);
        EXPECT_FALSE(h.SaveToFile(path, 9, 9, 9)) << step;
        EXPECT_EQ(lxtest::FileBytes(path), before) << step;
    }
    // Only the earlier file is left, so a failed save leaves no visible partial file beside it.
    EXPECT_EQ(QDir(home.path()).entryList(QDir::Files), QStringList{QStringLiteral("keep.lst")});
    EXPECT_FALSE(h.SaveToFile(home.file(QStringLiteral("no/such/folder/x.lst")), 0, 0, 0));
}

TEST_F(HolderFile, OtherToolsFilesAreRefusedUnlessThatToolIsAsked)
{
    // The signature written into a file depends on the current tool, so this file belongs to tool
    // 1 even after the switch back to 0.
    SetCurrentTool(1);
    TestHolder h;
    fill(h);
    const QString path = home.file(QStringLiteral("kwicker.lst"));
    ASSERT_TRUE(h.SaveToFile(path, 0, 0, 0));
    SetCurrentTool(0);
    TestHolder back;
    EXPECT_FALSE(back.ReadWholeFromFile(path, 0).ok);
    EXPECT_TRUE(back.OpenedFilename.isEmpty());
    TestHolder again;
    EXPECT_TRUE(again.ReadWholeFromFile(path, 1).ok);
    EXPECT_FALSE(again.ReadWholeFromFile(home.file(QStringLiteral("missing.lst")), 1).ok);
    // This holder had opened a file successfully before; the failed read clears the name instead
    // of keeping the old one.
    EXPECT_TRUE(again.OpenedFilename.isEmpty());
}

// Where each block of a saved test holder began.
// The entry count of the extra-stuff record reaches the caller before the lists are read, to
// size its grid: a count that the rest of the file cannot hold is not handed on, and the read
// still stands or falls by the lists themselves.
TEST_F(HolderFile, EntryCountIsHandedOnOnlyWhenTheFileCanHoldIt)
{
    TestHolder h;
    fill(h);
    const QString path = home.file(QStringLiteral("count.lst"));
    ASSERT_TRUE(h.SaveToFile(path, 0, 0, 0));
    const QByteArray saved = lxtest::FileBytes(path);
    // Bytes left after the record and the parent name. The check allows an entry as little as one
    // byte, so a count equal to rest still passes and rest + 1 does not.
    const std::int32_t rest = std::int32_t(saved.size() - h.blocks.value(1).second);
    ASSERT_EQ(h.blocks.value(1).first, QStringLiteral("notes")); // the body after the record
    const struct
    {
        std::int32_t count;
        bool handedOn;
    } rows[] = {{3, true},           {rest, true}, {rest + 1, false},
                {0x7FFFFFFF, false}, {0, false},   {-1, false}};
    for (const auto &row : rows) {
        QByteArray bytes = saved;
        lx::putInt32(bytes.data(), 113, row.count);
        ASSERT_TRUE(lxtest::WriteFileBytes(path, bytes));
        std::int32_t known = -1;
        TestHolder back({}, [&](std::int32_t n) { known = n; });
        // The read succeeds even with a false count, because the lists carry their own counts in
        // the body.
        EXPECT_TRUE(back.ReadWholeFromFile(path, 0).ok) << row.count;
        EXPECT_EQ(known, row.handedOn ? row.count : -1) << row.count;
    }
}

struct Blocks
{
    QHash<QString, qint64> at;
    // A block name that was not recorded gives -1.
    int operator[](const char *name) const { return int(at.value(QString::fromLatin1(name), -1)); }
};

// One way to spoil a sound file. The function gets the block positions because the blocks after
// the parent name have no fixed offset.
struct FileDamage
{
    const char *name;
    std::function<void(QByteArray &, const Blocks &)> damage;
};

class DamagedResultFile : public HolderFile, public ::testing::WithParamInterface<FileDamage>
{
};

TEST_P(DamagedResultFile, ReadFailsCleanly)
{
    TestHolder h;
    fill(h);
    const QString path = home.file(QStringLiteral("damaged.lst"));
    ASSERT_TRUE(h.SaveToFile(path, 0, 0, 0));
    Blocks blocks;
    for (const auto &[name, at] : h.blocks)
        blocks.at.insert(name, at);
    // Damage is applied to a file that was saved correctly, so the one change made is the only
    // reason for the read to fail.
    QByteArray bytes = lxtest::FileBytes(path);
    GetParam().damage(bytes, blocks);
    ASSERT_TRUE(lxtest::WriteFileBytes(path, bytes));

    TestHolder back;
    const T2_BooleanRec r = back.ReadWholeFromFile(path, 0);
    EXPECT_FALSE(r.ok);
    // The name is set only by a successful read, so callers can tell from it that nothing was
    // loaded.
    EXPECT_TRUE(back.OpenedFilename.isEmpty());
}

// The cuts fall inside or just before a block, for example 56 bytes, one short of the header, or 3
// bytes before the notes, which is still within the parent name. The huge and negative counts must
// be refused by comparing them with what the file can hold, not by trying to read that much.
const FileDamage kFileDamage[] = {
    {"empty", [](QByteArray &b, const auto &) { b.clear(); }},
    {"short_header", [](QByteArray &b, const auto &) { b.truncate(56); }},
    {"cut_in_extra_stuff", [](QByteArray &b, const auto &k) { b.truncate(k["extra"] + 100); }},
    {"cut_in_parent_name", [](QByteArray &b, const auto &k) { b.truncate(k["notes"] - 3); }},
    {"cut_in_notes", [](QByteArray &b, const auto &k) { b.truncate(k["notes"] + 6); }},
    {"cut_in_text_settings", [](QByteArray &b, const auto &k) { b.truncate(k["text"] + 3000); }},
    {"cut_in_main_list", [](QByteArray &b, const auto &k) { b.truncate(k["main"] + 150); }},
    {"cut_before_further_list", [](QByteArray &b, const auto &k) { b.truncate(k["further"]); }},
    {"cut_in_colours", [](QByteArray &b, const auto &k) { b.truncate(k["colours"] + 191); }},
    {"cut_in_keyword_settings", [](QByteArray &b, const auto &k) { b.truncate(k["end"] - 1); }},
    {"wrong_marker", [](QByteArray &b, const auto &) { b[56] = 0; }},
    {"wrong_tool_signature",
     [](QByteArray &b, const auto &) { lx::putInt32(b.data(), 0, CurrentSignature(2)); }},
    {"foreign_file",
     [](QByteArray &b, const auto &) { b = QByteArray("%PDF-1.4\n") + QByteArray(600, 'x'); }},
    {"unknown_list_type_without_marker",
     [](QByteArray &b, const auto &) {
         // Both bytes have to change: with the marker in place a list kind without a known
         // signature is still accepted, as the test of old records shows.
         b[17] = 'Q';
         b[56] = 0;
     }},
    {"huge_parent_name",
     [](QByteArray &b, const auto &) { lx::putInt32(b.data(), 521, 0x7FFFFFFF); }},
    {"negative_parent_name", [](QByteArray &b, const auto &) { lx::putInt32(b.data(), 521, -1); }},
    {"huge_note_count",
     [](QByteArray &b, const auto &k) { lx::putInt32(b.data(), k["notes"], 0x7FFFFFF0); }},
    {"huge_note_length",
     [](QByteArray &b, const auto &k) { lx::putInt32(b.data(), k["notes"] + 4, 0x3FFFFFFF); }},
    {"huge_entry_count",
     [](QByteArray &b, const auto &k) { lx::putInt32(b.data(), k["main"] + 10, 0x7FFFFFFF); }},
    {"broken_list_mark", [](QByteArray &b, const auto &k) { b[k["main"]] = 0; }},
};

// Test names may hold only letters, digits and underscores and must differ from each other, so the
// row names follow that rule.
INSTANTIATE_TEST_SUITE_P(HolderFile, DamagedResultFile, ::testing::ValuesIn(kFileDamage),
                         [](const auto &p) { return std::string(p.param.name); });

TEST_F(HolderFile, EveryTruncationOfTheBodyFails)
{
    TestHolder h;
    fill(h);
    QBuffer out;
    out.open(QIODevice::ReadWrite);
    ASSERT_TRUE(h.StartSaveToFile(out, QString(), 0, 0, 0));
    ASSERT_TRUE(h.SaveToStream(out));
    const QByteArray bytes = out.data();
    // Goes byte by byte through the first 700, which cover the header, the record, the parent name
    // and the start of what follows, then in steps of 7 to keep the number of reads down.
    for (int n = 0; n < bytes.size(); n += (n < 700 ? 1 : 7)) {
        QByteArray cut = bytes.left(n);
        QBuffer in(&cut);
        in.open(QIODevice::ReadOnly);
        TestHolder back;
        // StartReadFromStream has to come first; if it refuses the header, && skips the body. A
        // cut may be noticed by either of the two.
        EXPECT_FALSE(back.StartReadFromStream(in) && back.ReadWholeFromStream(in))
            << "cut at " << n;
    }
    // The counterpart to the loop: the same bytes uncut must be accepted, or the failures above
    // would prove nothing.
    QByteArray whole = bytes;
    QBuffer in(&whole);
    in.open(QIODevice::ReadOnly);
    TestHolder back;
    EXPECT_TRUE(back.StartReadFromStream(in) && back.ReadWholeFromStream(in));
}

// A header of kind kind with the marker, then the extra-stuff bytes given.
QByteArray headerAndExtra(TLantrovexList kind, std::uint8_t marker, const QByteArray &extra)
{
    TCheckSignature h{};
    h.signature = CurrentSignature(0);
    SetListSignature(h, kind);
    SetContainerMarker(h, marker);
    const auto head = CheckSignatureToBytes(h);
    return QByteArray(reinterpret_cast<const char *>(head.data()), 57) + extra;
}

// The rest of the record is zero. Only the version decides what the reader expects after these 464
// bytes.
QByteArray extraWithVersion(std::int32_t version)
{
    TLantrovexHolderExtraStuff r{};
    r.LantrovexHolderVersion = version;
    r.main_list_count = 4;
    const auto b = ExtraStuffToBytes(r);
    return QByteArray(reinterpret_cast<const char *>(b.data()), 464);
}

// The bytes are taken by value because QBuffer works on an array that must outlive it. The end
// position is reported after a failed read as well.
bool readBase(TLantrovexholder &h, QByteArray bytes, qint64 *endPos = nullptr)
{
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    const bool ok = h.StartReadFromStream(in) && h.ReadWholeFromStream(in);
    if (endPos)
        *endPos = in.pos();
    return ok;
}

TEST_F(HolderFile, OldRecordsAndMarkersAreReadByTheirVersion)
{
    TTextsett_rec32 settings{};
    {
        // No marker: no extra-stuff record, the version stays 0 in a new holder.
        TLantrovexholder h({}, {}, settings, nullptr, nullptr);
        qint64 end = 0;
        EXPECT_TRUE(readBase(h, headerAndExtra(lxlist::WordList, 0, QByteArray(30, 'x')), &end));
        // Reading stops right after the header, so the 30 filler bytes stay untouched.
        EXPECT_EQ(end, 57);
        EXPECT_EQ(h.LantrovexHolderVersionNumber(), 0);
    }
    {
        // Version 17: 20 bytes follow in place of the parent name.
        TLantrovexholder h({}, {}, settings, nullptr, nullptr);
        qint64 end = 0;
        EXPECT_TRUE(readBase(
            h, headerAndExtra(lxlist::WordList, 9, extraWithVersion(17) + QByteArray(25, 'x')),
            &end));
        // 25 bytes were supplied and 20 consumed, so the end is at 541 with 5 left over. The 19
        // bytes given to the next holder are one too few and the read fails.
        EXPECT_EQ(end, 57 + 464 + 20);
        EXPECT_EQ(h.LantrovexHolderVersionNumber(), 17);
        EXPECT_EQ(h.LantrovexHolderMainListCount(), 4);
        TLantrovexholder shortOne({}, {}, settings, nullptr, nullptr);
        EXPECT_FALSE(
            readBase(shortOne, headerAndExtra(lxlist::WordList, 9,
                                              extraWithVersion(17) + QByteArray(19, 'x'))));
    }
    {
        // Version 18: a parent name follows.
        TLantrovexholder h({}, {}, settings, nullptr, nullptr);
        QBuffer name;
        name.open(QIODevice::WriteOnly);
        ASSERT_TRUE(WriteAString(name, QStringLiteral("base")));
        qint64 end = 0;
        EXPECT_TRUE(readBase(
            h, headerAndExtra(lxlist::WordList, 9, extraWithVersion(18) + name.data()), &end));
        // The name takes 12 bytes: a count of 4 and then 4 units of 2 bytes each.
        EXPECT_EQ(end, 57 + 464 + 12);
        EXPECT_EQ(h.ExtraStuffParentFilename(), QStringLiteral("base"));
    }
    {
        // List kind 25 (no signature text) only with the marker and a whole record.
        TLantrovexholder h({}, {}, settings, nullptr, nullptr);
        // The four zero bytes are the count of an empty parent name, so the two calls differ in
        // the marker alone.
        EXPECT_FALSE(readBase(
            h, headerAndExtra(lxlist::NoList, 0, extraWithVersion(19) + QByteArray(4, '\0'))));
        EXPECT_TRUE(readBase(
            h, headerAndExtra(lxlist::NoList, 9, extraWithVersion(19) + QByteArray(4, '\0'))));
        EXPECT_EQ(h.ListType(), lxlist::NoList);
    }
}

TEST_F(HolderFile, TextSettingsOfAnotherLocaleKeepTheirFont)
{
    // 1049 differs from the current 1033, so the saved font must survive, unlike in the round trip
    // where both locales are equal.
    TestHolder h(settingsWith(1049, QStringLiteral("Saved Font")));
    QBuffer buf;
    buf.open(QIODevice::ReadWrite);
    ASSERT_TRUE(h.SavedTextSettings(buf));
    EXPECT_EQ(buf.size(), 3028);
    EXPECT_EQ(h.TextSettings().lang.saved, 1);
    // A record whose limit is 0 is held as no limit.
    TTextsett_rec32 unlimited = h.TextSettings();
    unlimited.max_texts = 0;
    // Appended behind the first record, so the buffer holds two records that are read one after
    // the other from position 0.
    buf.write(reinterpret_cast<const char *>(&unlimited), sizeof unlimited);
    buf.seek(0);
    TestHolder back;
    ASSERT_TRUE(back.ReadTextSettings(buf));
    EXPECT_EQ(fontOf(back.TextSettings()), QStringLiteral("Saved Font"));
    EXPECT_EQ(back.TextSettings().max_texts, 500);
    ASSERT_TRUE(back.ReadTextSettings(buf));
    // The record held 0; the holder turns it into the largest 32-bit value, so code comparing a
    // number of texts with the limit needs no special case.
    EXPECT_EQ(back.TextSettings().max_texts, 2147483647);
    EXPECT_FALSE(back.ReadTextSettings(buf)); // nothing left
}

struct KeyWordsRow
{
    const char *name;
    std::int32_t holderVersion;
    QByteArray stream;
    qint64 consumed; // -1: the read fails
    std::int32_t maxWanted;
};

// Builds a zeroed record of the given size. A negative markerAt writes no marker, and the limit is
// written only if the record is long enough for it. The 3000 bytes added at the end mean that the
// read position afterwards shows how much the layout took, not where the data ran out.
QByteArray keyWordsStream(int size, int markerAt, std::int32_t marker, std::int32_t maxWanted)
{
    QByteArray b(size, '\0');
    if (markerAt >= 0)
        lx::putInt32(b.data(), markerAt, marker);
    if (lxsalsett::MaxWanted + 4 <= size)
        lx::putInt32(b.data(), lxsalsett::MaxWanted, maxWanted);
    return b + QByteArray(3000, '\0');
}

// A version-4 marker below 0 and the old version-5 marker 3.
QByteArray oldV5Stream()
{
    QByteArray b = keyWordsStream(2256, 640, -1, -40);
    lx::putInt32(b.data(), lxsalsett::V5OldMarker, 3);
    return b;
}

class KeyWordsSettingsByVersion : public HolderFile,
                                  public ::testing::WithParamInterface<KeyWordsRow>
{
};

TEST_P(KeyWordsSettingsByVersion, ReadsTheLayoutOfTheHoldersVersion)
{
    const KeyWordsRow &row = GetParam();
    TestHolder h;
    // The version is set by hand because the settings are read here on their own, without the
    // record that normally supplies it.
    h.SetLantrovexHolderVersionNumber(row.holderVersion);
    QByteArray bytes = row.stream;
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    TLX_salienta_settings_type32 sett{};
    const bool ok = h.SLSettingsRead(in, sett);
    EXPECT_EQ(ok, row.consumed >= 0);
    if (ok) {
        EXPECT_EQ(in.pos(), row.consumed);
        // A negative limit in the stream comes back positive: -30 is read as 30.
        EXPECT_EQ(lx::getInt32(sett.bytes, lxsalsett::MaxWanted), row.maxWanted);
    }
}

// At version 4 the number at 640 decides: 0 means the 1212-byte record. With -1 there, the old
// version-5 marker 3 selects 2256 bytes, and without that marker it is 2664. From version 5 on,
// 2664 is read with no marker set. The short rows have no bytes added behind them, so 1000 and
// 2663 bytes run out before the record is complete.
const KeyWordsRow kKeyWords[] = {
    {"v4_record", 4, keyWordsStream(1212, 640, 0, -30), 1212, 30},
    {"old_v5_record", 4, oldV5Stream(), 2256, 40},
    {"current_record_at_v4", 4, keyWordsStream(2664, 640, -1, -50), 2664, 50},
    {"v5_record", 5, keyWordsStream(2664, -1, 0, -60), 2664, 60},
    {"current", 19, keyWordsStream(2664, -1, 0, -70), 2664, 70},
    {"v4_short", 4, QByteArray(1000, '\0'), -1, 0},
    {"current_short", 19, QByteArray(2663, '\0'), -1, 0},
};

INSTANTIATE_TEST_SUITE_P(HolderFile, KeyWordsSettingsByVersion, ::testing::ValuesIn(kKeyWords),
                         [](const auto &p) { return std::string(p.param.name); });

} // namespace
