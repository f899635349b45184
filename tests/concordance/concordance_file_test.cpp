// The saved concordance: the body's parts at their offsets, a whole holder read back, older
// layouts, and damaged files that must fail cleanly.

#include "concordance/concordance_holder.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/styles/styles.h"
#include "platform/system/globals.h"
#include "runtime/streams.h"
#include "tests/support/file_bytes.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/suite_home.h"

#include <QBuffer>
#include <QFile>

#include <cstring>
#include <gtest/gtest.h>

namespace {

// Writes one part through its own saving method into memory. The tests use the bytes as the
// expected content of a file and their number to find where the next part starts. A failed write
// is reported but does not stop the test, and whatever was written until then is returned.
template <typename F> QByteArray cncPart(F write)
{
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    EXPECT_TRUE(write(buf));
    return buf.data();
}

// Four bytes, lowest first, as the file stores them: 1033 is 0x0409 and becomes 09 04 00 00.
QByteArray cncInt32(std::int32_t v)
{
    QByteArray b(4, '\0');
    qToLittleEndian<std::int32_t>(v, b.data());
    return b;
}

// Overwrites four bytes in place, so the length and the offsets after them stay as they were.
// There is no bounds check: at + 4 must not pass the end. Calling data() on a shared array
// detaches it first, so damaging a copy leaves the good bytes unchanged.
void putCncInt32(QByteArray &b, qsizetype at, std::int32_t v)
{
    qToLittleEndian<std::int32_t>(v, b.data() + at);
}

// The text must have its hit as a word of three letters at index 4, as "cat" in "the cat sat",
// because midpoint and hit length are fixed below. The file number counts from 1, the search word
// number from 0.
TKwickerEntryRec cncLine(const char *text, int file, int sw, int byte)
{
    TKwickerEntryRec r;
    r.conc_line = QString::fromUtf8(text);
    r.base.filenum_1_based_original = file;
    r.base.sw_number = sw;
    r.base.byte_position = byte;
    r.base.word_num = byte / 5;
    r.base.midpoint = 4;
    r.base.hit_characters = 3;
    return r;
}

// Where the parts of a saved concordance begin: the header and the extra-stuff record (with
// an empty parent name) come first.
constexpr qsizetype kSettingsAt = 57 + 464 + 4;

// Reading a concordance puts the settings of the file into the library, which outlives a test.
// SetUp therefore keeps a copy of the library's record and TearDown writes it back, so that values
// such as 77 or 5 do not reach the next test. The static helper fills a holder, and the other two
// take it to a file and back.
class ConcordanceFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetCurrentTool(0);
        GetConcSaveRec(&m_library);
    }
    void TearDown() override
    {
        SetConcSaveRec(m_library);
        SetCurrentTool(0);
    }

    // Two texts, three lines, one tag, two search words and one text without lines.
    static void fill(TConcordanceHolder &h)
    {
        // The order of adding matters: the lines below name these texts by number, so file 1 is
        // a.txt and file 2 is b.txt. In the same way search word 0 is "cat" and 1 is "dog", as
        // they are added further down.
        TKwickerFilenamelist &files = *h.fTextFilesWithSearchWord();
        files.Add(std::make_unique<TKwickerFilenameEntry>(&files, 100, QStringLiteral("/t/a.txt"),
                                                          0.0, 22, 3, 0));
        files.Add(std::make_unique<TKwickerFilenameEntry>(&files, 200, QStringLiteral("/t/b.txt"),
                                                          0.0, 22, 3, 1));
        TConcordanceList &lines = *h.Concordance();
        lines.Add(
            std::make_unique<TConcordanceEntry>(&lines, &h, cncLine("the cat sat", 1, 0, 10)));
        lines.Add(
            std::make_unique<TConcordanceEntry>(&lines, &h, cncLine("one dog ran", 1, 1, 40)));
        lines.Add(std::make_unique<TConcordanceEntry>(&lines, &h, cncLine("big cat ate", 2, 0, 5)));
        TStoredTagRec tag = ZeroedStoredTagRec();
        tag.tag = QStringLiteral("<b>");
        tag.description = QStringLiteral("bold");
        tag.foreground_colour = 0x0000FF;
        tag.background_colour = 0x00FF00;
        h.fArrayOfSavedTags = {TVisibleTagRec{tag, true}};
        h.SearchWords().AddedSearchWords(QStringLiteral("cat"));
        h.SearchWords().AddedSearchWords(QStringLiteral("dog"));
        h.fSWsExtras.lcid = 1033;
        h.fSWsExtras.options = 5;
        // Index 23 is the last of the 24 bytes of search settings. A value there shows that the
        // array is saved and read to its end.
        h.fSWsExtras.search_settings[23] = 9;
        TUnusedFileRec unused;
        unused.filename = QStringLiteral("/t/c.txt");
        unused.old.wordcount = 12;
        h.fTextFilesWithoutSearchWord().Add(unused);
        // An easily recognised value: it is looked for at its offset in the saved record and again
        // in the holder and the library after reading.
        h.fSettings.entries_wanted_per_sw = 77;
        h.MainNotes().append(QStringLiteral("a note"));
        // The settings are changed in a local copy, so they have to be handed back with
        // SetTextSettings; without that call the tag brackets would not reach the holder.
        TTextsett_rec32 text = h.TextSettings();
        text.ignore_tags.opening[0] = u'<';
        text.ignore_tags.closing[0] = u'>';
        h.SetTextSettings(text);
    }

    // The path is returned even when saving fails, as the check does not stop the test. Saving
    // again under the default name goes to the same file, so a test that wants two files passes a
    // second name.
    QString saved(TConcordanceHolder &h, const char *name = "c.cnc")
    {
        const QString path = home.file(QString::fromUtf8(name));
        EXPECT_TRUE(h.SaveToFile(path, 0, 0, 96));
        return path;
    }

    // Reads the bytes as a file into h.
    bool readBack(TConcordanceHolder &h, const QByteArray &bytes)
    {
        // One file name serves every call, so the bytes of an earlier call are replaced. Callers
        // pass a new holder each time, which keeps the results of one reading out of the next.
        const QString path = home.file(QStringLiteral("in.cnc"));
        EXPECT_TRUE(lxtest::WriteFileBytes(path, bytes));
        return h.ReadWholeFromFile(path, 0).ok;
    }

    lxtest::SuiteHome home;
    lxtest::ScopedRecordingDialogs dialogs;
    TConcSettingsRec32 m_library{};
};

} // namespace

// Each part at its offset: the settings record with its presence flags and layout level, the
// file list, notes, text settings, the tags behind their marker, the search words with what the
// concordance adds, the lines and the unused texts.
TEST_F(ConcordanceFile, PartsFollowEachOtherAsWritten)
{
    TConcordanceHolder h(nullptr, nullptr, nullptr, nullptr);
    fill(h);
    const QByteArray file = lxtest::FileBytes(saved(h));
    // The settings record takes 2580 bytes from offset 525. The test stops here if the file is
    // shorter, because the single bytes and integers below are read without a check of their own.
    ASSERT_GT(file.size(), kSettingsAt + 2580);
    EXPECT_EQ(lx::getInt32(file.constData(), 57 + 56), 3); // main_list_count: the lines

    const QByteArray settings = file.mid(kSettingsAt, 2580);
    // The byte goes through an unsigned type first, so that a value above 127 would not come out
    // negative where char is signed.
    const auto at = [&](int offset) { return int(std::uint8_t(settings[offset])); };
    for (int offset : {1723, 1724, 1725, 1726, 1729, 1779})
        EXPECT_EQ(at(offset), 0) << offset; // no derived list computed
    // This byte tells a reader that search words are stored. Read back, 3 appears as the collocate
    // record level, and a file with 0 here has no search word part.
    EXPECT_EQ(at(1763), 3);
    EXPECT_EQ(at(1783), 1);
    EXPECT_EQ(lx::getInt32(settings.constData(), 648), 77);

    // The settings bytes come from the file itself, so the final comparison proves nothing about
    // them; the checks above do that. What it proves is the order and the content of everything
    // after them.
    QByteArray expected = settings;
    expected +=
        cncPart([&](QIODevice &s) { return h.fTextFilesWithSearchWord()->SaveToStream(s); });
    expected += cncPart([&](QIODevice &s) { return h.MainNotes().SaveToStream(s); });
    expected += cncPart([&](QIODevice &s) { return h.SavedTextSettings(s); });
    const QByteArray tags = cncPart([&](QIODevice &s) { return h.SavedVisibleTags(s); });
    // The tag block: marker, count, layout version, then the 84-byte record.
    EXPECT_EQ(tags.left(12).toHex(), (cncInt32(0x7FFFFFFF) + cncInt32(1) + cncInt32(1)).toHex());
    EXPECT_EQ(lx::getInt32(tags.constData(), 12 + 4), 0x0000FF);
    EXPECT_EQ(tags.right(1), QByteArray(1, '\1')); // sem_colorir
    expected += tags;
    QByteArray words = cncPart([&](QIODevice &s) { return h.SearchWords().SaveToStream(s); });
    // The holder adds 29 bytes to the search words: the language number in four, the options in
    // one and the 24 search settings. The last literal is octal, so '\11' is the 9 that fill
    // stored at index 23.
    words += cncInt32(1033) + QByteArray(1, '\5') + QByteArray(23, '\0') + QByteArray(1, '\11');
    expected += words;
    expected += cncPart([&](QIODevice &s) { return h.Concordance()->SaveToStream(s); });
    // A negative mark and the version come before the record. The record has 56 bytes, 8 + 4 + 44,
    // with the word count at offset 8. The name follows in two bytes a character with a two-byte
    // zero at its end: 8 characters take 18 bytes.
    QByteArray unused =
        cncInt32(-1) + cncInt32(1) + QByteArray(8, '\0') + cncInt32(12) + QByteArray(44, '\0');
    for (QChar c : QStringLiteral("/t/c.txt"))
        unused += QByteArray(1, char(c.unicode())) + QByteArray(1, '\0');
    unused += QByteArray(2, '\0');
    expected += unused;
    // The comparison runs to the end of the file, so a single byte written after the unused texts
    // would fail it too. Hex text makes a difference readable in the test output.
    EXPECT_EQ(file.mid(kSettingsAt).toHex(), expected.toHex());
}

TEST_F(ConcordanceFile, AWholeHolderComesBackAndItsSettingsBecomeTheLibrarys)
{
    TConcordanceHolder h(nullptr, nullptr, nullptr, nullptr);
    fill(h);
    const QString path = saved(h);
    TConcSettingsRec32 other{};
    GetConcSaveRec(&other);
    // The library gets a value that differs from the one in the file. Otherwise the 77 found after
    // reading could have been there already and would not show that reading replaced it.
    other.entries_wanted_per_sw = 5;
    SetConcSaveRec(other);

    TConcordanceHolder back(nullptr, nullptr, nullptr, nullptr);
    const T2_BooleanRec r = back.ReadWholeFromFile(path, 0);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(back.fSettings.entries_wanted_per_sw, 77);
    TConcSettingsRec32 library{};
    GetConcSaveRec(&library);
    EXPECT_EQ(library.entries_wanted_per_sw, 77);
    // Compared byte for byte, so the whole record has to be taken over and not just the one field
    // checked above.
    EXPECT_EQ(std::memcmp(&library, &back.fSettings, sizeof library), 0);

    ASSERT_EQ(back.Concordance()->Count(), 3);
    EXPECT_EQ(back.Concordance()->Line(2)->data().conc_line, QStringLiteral("big cat ate"));
    ASSERT_EQ(back.fTextFilesWithSearchWord()->Count(), 2);
    EXPECT_EQ(back.fTextFilesWithSearchWord()->FilenameAt(1, false), QStringLiteral("/t/b.txt"));
    ASSERT_EQ(back.fArrayOfSavedTags.size(), 1);
    EXPECT_EQ(back.fArrayOfSavedTags[0].stored.description, QStringLiteral("bold"));
    EXPECT_TRUE(back.fArrayOfSavedTags[0].sem_colorir);
    EXPECT_TRUE(back.DataHasColourTags);
    ASSERT_EQ(back.SearchWords().Count(), 2);
    EXPECT_EQ(back.SearchWords().TypedInWord(1), QStringLiteral("dog"));
    EXPECT_EQ(back.SearchWords().LCID(), 1033u);
    EXPECT_EQ(back.fSWsExtras.options, 5);
    EXPECT_EQ(back.fSWsExtras.search_settings[23], 9);
    ASSERT_EQ(back.fTextFilesWithoutSearchWord().Count(), 1);
    EXPECT_EQ(back.fTextFilesWithoutSearchWord().Items(0)->data.filename,
              QStringLiteral("/t/c.txt"));
    EXPECT_TRUE(back.MainNotes().contains(QStringLiteral("a note")));
    // The current layout says that lines carry the tag flag. The test of older layouts expects the
    // opposite from a file without stored search words.
    EXPECT_TRUE(back.ReadContext().LinesCarryTagFlag);
    EXPECT_EQ(back.ReadContext().CollocateRecordLevel, 3);
    EXPECT_FALSE(back.PlotComputed());
    EXPECT_FALSE(back.ClustersComputed());
    // Both sides are worked out at run time: the first from the list that was saved, the one below
    // by asking the file list again whether its texts are in place. Neither check depends on what
    // the machine has on disk.
    EXPECT_EQ(back.texts_in_unicode, h.Concordance()->IsUnicode() ? 1 : 0);
    EXPECT_EQ(back.AtLeastOneTextFileInPlace,
              back.fTextFilesWithSearchWord()->TextFilesStillInPlace());
}

// Hand-made older files: no stored search words (byte 1763 = 0), a tag block that starts with
// its count, a list version without the unused-file part, and lines of the old layout.
TEST_F(ConcordanceFile, OlderLayoutsReadAsTheyWereWritten)
{
    TConcordanceHolder h(nullptr, nullptr, nullptr, nullptr);
    fill(h);
    const QByteArray file = lxtest::FileBytes(saved(h));
    const qsizetype filesAt = kSettingsAt + 2580;
    // The offsets are sums of part sizes: file list, notes and the 3028 bytes of text settings lie
    // before the tags. If a part is added or moved in the saved layout, these sums must follow, or
    // the cuts below fall in the middle of a part.
    const qsizetype tagsAt =
        filesAt + cncPart([&](QIODevice &s) {
                      return h.fTextFilesWithSearchWord()->SaveToStream(s);
                  }).size() +
        cncPart([&](QIODevice &s) { return h.MainNotes().SaveToStream(s); }).size() + 3028;
    const QByteArray tags = cncPart([&](QIODevice &s) { return h.SavedVisibleTags(s); });
    const qsizetype wordsAt = tagsAt + tags.size();
    const qsizetype linesAt =
        wordsAt + cncPart([&](QIODevice &s) { return h.SearchWords().SaveToStream(s); }).size() +
        4 + 1 + 24;

    {
        SCOPED_TRACE("no search words");
        // The search words and their 29 added bytes are cut out. The presence byte has to go to 0
        // with them, or the reader would take the first bytes of the lines for search words.
        QByteArray old = file.left(wordsAt) + file.mid(linesAt);
        old[kSettingsAt + 1763] = 0;
        const char16_t typed[] = u"<b>cat</b>";
        // Without stored words the search word is taken from the text at the start of the settings
        // record. The size includes the closing zero, so ten characters take 22 bytes and nothing
        // left from the old text can follow the word.
        std::memcpy(old.data() + kSettingsAt, typed, sizeof typed);
        TConcordanceHolder back(nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(readBack(back, old));
        ASSERT_EQ(back.SearchWords().Count(), 1);
        EXPECT_EQ(back.SearchWords().TypedInWord(0), QStringLiteral("<b>cat</b>"));
        EXPECT_FALSE(back.ReadContext().LinesCarryTagFlag);
        // The word is typed between <b> and </b>, so its entry in the list of paired tags is true.
        EXPECT_EQ(back.ReadContext().SearchWordHasPairedTags, QList<bool>{true});
        EXPECT_EQ(back.ReadContext().CollocateRecordLevel, 0);
        EXPECT_EQ(back.Concordance()->Count(), 3);
    }
    {
        SCOPED_TRACE("tag block with its count first");
        // The first integer is the count 2, not the marker 0x7FFFFFFF, and that is how the two
        // layouts are told apart. Each record then has 12 bytes with the colours at 4 and 8, two
        // strings and a closing byte.
        QByteArray block = cncInt32(2);
        for (const char16_t *t : {u"<i>", u""}) {
            QByteArray head(12, '\0');
            qToLittleEndian<std::int32_t>(7, head.data() + 4);
            qToLittleEndian<std::int32_t>(7, head.data() + 8); // equal colours
            block += head + cncPart([&](QIODevice &s) {
                         return WriteAString(s, QString::fromUtf16(t)) &&
                                WriteAString(s, QStringLiteral("d"));
                     });
            block += QByteArray(1, '\0');
        }
        const QByteArray old = file.left(tagsAt) + block + file.mid(wordsAt);
        TConcordanceHolder back(nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(readBack(back, old));
        ASSERT_EQ(back.fArrayOfSavedTags.size(), 1); // the tag without text is dropped
        const TStoredTagRec &t = back.fArrayOfSavedTags[0].stored;
        EXPECT_EQ(t.tag, QStringLiteral("<i>"));
        // Both stored colours were 7. A tag would not stand out in equal colours, and the
        // foreground read back is the style's text colour for tags instead.
        EXPECT_EQ(t.foreground_colour, ColourAsBGR(GetABaseTMSTextColour_TAGS(Global_TMSStyle)));
        EXPECT_EQ(back.fTagFileTagsVersion, 0);
        // The lines come after the tag block and the search words, so three of them show that the
        // reader left the block at its exact end, including the record it dropped.
        EXPECT_EQ(back.Concordance()->Count(), 3);
    }
}

// The unused texts of the oldest layout: a positive count, records without names.
TEST_F(ConcordanceFile, UnusedTextsOfTheOldestLayout)
{
    TConcordanceHolder h(nullptr, nullptr, nullptr, nullptr);
    fill(h);
    QByteArray file = lxtest::FileBytes(saved(h));
    // The unused part ends the file: mark, version, 56 bytes and "/t/c.txt" with its end.
    file.chop(4 + 4 + 56 + 18);
    QByteArray record(56, '\0');
    qToLittleEndian<std::int32_t>(9, record.data() + 8);
    // A count of 1 and the bare 56 bytes: neither a version nor a name follows, so the version
    // reads as 0 and the file name is empty. The word count is at offset 8, as in the newer
    // record.
    file += cncInt32(1) + record;
    TConcordanceHolder back(nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(readBack(back, file));
    ASSERT_EQ(back.fTextFilesWithoutSearchWord().Count(), 1);
    EXPECT_EQ(back.fTextFilesWithoutSearchWord().Items(0)->data.old.wordcount, 9);
    EXPECT_TRUE(back.fTextFilesWithoutSearchWord().Items(0)->data.filename.isEmpty());
    EXPECT_EQ(back.fTextFilesWithoutSearchWord().fversion_num, 0);
}

// A concordance list below version 15 has no unused-file part after it; lines of the old
// layout drop every derived list and end the reading.
TEST_F(ConcordanceFile, ListVersionAndOldLinesDecideWhatFollows)
{
    // A holder without lines, so that the list's version is not followed by line data here. The
    // one unused text is added so that its absence after reading means something.
    TConcordanceHolder empty(nullptr, nullptr, nullptr, nullptr);
    TUnusedFileRec unused;
    unused.filename = QStringLiteral("/t/c.txt");
    empty.fTextFilesWithoutSearchWord().Add(unused);
    QByteArray file = lxtest::FileBytes(saved(empty));
    // Find the list's version: the one int32 that changes with it.
    empty.Concordance()->SetVersionNumber(lxversion::ConcordanceList + 1);
    const QByteArray later = lxtest::FileBytes(saved(empty, "later.cnc"));
    ASSERT_EQ(later.size(), file.size());
    qsizetype versionAt = -1;
    for (qsizetype i = 0; i < file.size() && versionAt < 0; ++i)
        if (file[i] != later[i])
            versionAt = i;
    // A difference inside the header or the settings would be something other than the list's
    // version, and the patch below would spoil the wrong field. The initial -1, for no difference,
    // fails here as well.
    ASSERT_GT(versionAt, kSettingsAt + 2580);
    // 14 is the highest version without an unused part. The bytes of that part are still in the
    // file, but the reader must leave them alone and still succeed.
    putCncInt32(file, versionAt, 14);
    TConcordanceHolder back(nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(readBack(back, file));
    EXPECT_EQ(back.Concordance()->GetVersionNumber(), 14);
    EXPECT_EQ(back.fTextFilesWithoutSearchWord().Count(), 0);

    // Old-layout lines: a presence flag set in the file is cleared and the read succeeds
    // without reading on.
    TConcordanceHolder h(nullptr, nullptr, nullptr, nullptr);
    fill(h);
    QByteArray withLines = lxtest::FileBytes(saved(h));
    withLines[kSettingsAt + 1724] = 1; // ClustersComputed, with no cluster part
    // The first line is written on its own and its bytes are searched for in the file, which gives
    // its offset without adding up the parts before it.
    const QByteArray line =
        cncPart([&](QIODevice &s) { return h.Concordance()->Line(0)->SaveToStream(s); });
    const qsizetype lineAt = withLines.indexOf(line);
    ASSERT_GT(lineAt, 0);
    // The first integer of a line tells its layout, and 1 stands for the old one. It is enough to
    // change the first line: the reader then ends after the lines, clears the cluster flag and
    // reports success, where a flag without its part otherwise makes a reading fail.
    putCncInt32(withLines, lineAt, 1);
    TConcordanceHolder old(nullptr, nullptr, nullptr, nullptr);
    EXPECT_TRUE(readBack(old, withLines));
    EXPECT_TRUE(old.fLX4data);
    EXPECT_FALSE(old.ClustersComputed());
    EXPECT_FALSE(old.HasAllDataFields);
}

// A row names a kind of damage and holds the function that does it. The function works on a copy
// of the good file and gets two offsets, the end of the settings and the end of the file, to find
// its place from.
struct DamagedCnc
{
    const char *name;
    std::function<void(QByteArray &, qsizetype settingsEnd, qsizetype end)> damage;
};

TEST_F(ConcordanceFile, DamagedFilesFailCleanly)
{
    TConcordanceHolder h(nullptr, nullptr, nullptr, nullptr);
    fill(h);
    const QByteArray good = lxtest::FileBytes(saved(h));
    const qsizetype settingsEnd = kSettingsAt + 2580;
    // Truncations inside every part: just after its start, in its middle and just before its
    // end.
    std::vector<qsizetype> ends = {57, kSettingsAt, settingsEnd};
    const auto next = [&](qsizetype size) { ends.push_back(ends.back() + size); };
    next(cncPart([&](QIODevice &s) {
             return h.fTextFilesWithSearchWord()->SaveToStream(s);
         }).size());
    next(cncPart([&](QIODevice &s) { return h.MainNotes().SaveToStream(s); }).size());
    next(3028);
    next(cncPart([&](QIODevice &s) { return h.SavedVisibleTags(s); }).size());
    next(cncPart([&](QIODevice &s) { return h.SearchWords().SaveToStream(s); }).size() + 29);
    next(cncPart([&](QIODevice &s) { return h.Concordance()->SaveToStream(s); }).size());
    next(4 + 4 + 56 + 18);
    // The sizes must add up to the whole file. This guards the loop below: a part that is missing
    // or measured wrongly would shift the cuts, and some part would go untested.
    ASSERT_EQ(ends.back(), good.size());
    for (size_t part = 0; part < ends.size(); ++part) {
        const qsizetype start = part == 0 ? 0 : ends[part - 1];
        // For the header, which runs from 0 to 57, the cuts are at 1, 28 and 56. A cut never falls
        // exactly on the end of its part, so the reader always meets a part that has begun but is
        // not complete.
        for (qsizetype cut : {start + 1, (start + ends[part]) / 2, ends[part] - 1}) {
            SCOPED_TRACE(testing::Message() << "part " << part << " cut at " << cut);
            TConcordanceHolder back(nullptr, nullptr, nullptr, nullptr);
            EXPECT_FALSE(readBack(back, good.left(cut)));
        }
    }

    // The three integers that open the tag block serve as a search pattern. The count is the
    // second, four bytes after the place found.
    const QByteArray tagsMarker = cncInt32(0x7FFFFFFF) + cncInt32(1) + cncInt32(1);
    const DamagedCnc rows[] = {
        {"foreign", [](QByteArray &b, qsizetype, qsizetype) { b = QByteArray(4000, '\x5A'); }},
        {"older_holder_version",
         [](QByteArray &b, qsizetype, qsizetype) { putCncInt32(b, 57, 18); }},
        {"presence_flag_without_part",
         [](QByteArray &b, qsizetype, qsizetype) { b[kSettingsAt + 1726] = 1; }},
        {"timeline_flag_without_part",
         [](QByteArray &b, qsizetype, qsizetype) { b[kSettingsAt + 1779] = 1; }},
        {"tag_count_beyond_bytes",
         [&](QByteArray &b, qsizetype, qsizetype) {
             // The count claims over two thousand million records while the file holds one of 84
             // bytes. The reader has to notice this from the bytes that are left.
             putCncInt32(b, b.indexOf(tagsMarker) + 4, 0x7FFFFFF0);
         }},
        {"negative_tag_count", [&](QByteArray &b, qsizetype,
                                   qsizetype) { putCncInt32(b, b.indexOf(tagsMarker) + 4, -3); }},
        {"unused_count_beyond_bytes",
         [](QByteArray &b, qsizetype, qsizetype end) {
             // The unused part: mark, version, 56 bytes and the name of 8 characters.
             putCncInt32(b, end - (8 + 56 + 18), std::int32_t(0x80000000u));
         }},
    };
    for (const DamagedCnc &row : rows) {
        SCOPED_TRACE(row.name);
        // Every row starts from the good bytes again, so damage from one row does not add to that
        // of the next.
        QByteArray bad = good;
        row.damage(bad, settingsEnd, good.size());
        TConcordanceHolder back(nullptr, nullptr, nullptr, nullptr);
        EXPECT_FALSE(readBack(back, bad));
        // A failed reading may leave behind what it had read so far. The good file has one unused
        // text and one tag, so more than one of either would mean that a false count had been
        // believed.
        EXPECT_LE(back.fTextFilesWithoutSearchWord().Count(), 1);
        EXPECT_LE(back.fArrayOfSavedTags.size(), 1);
    }

    // A file of another list kind: nothing of the body is read.
    TConcordanceHolder other(nullptr, nullptr, nullptr, nullptr);
    // The content is the usual one and just the list type differs, so the refusal can only come
    // from the type. Saving does not object to it; the three lines are in the file, yet none may
    // arrive in the holder.
    fill(other);
    other.SetListType(lxlist::WordList);
    const QString path = home.file(QStringLiteral("kind.cnc"));
    ASSERT_TRUE(other.SaveToFile(path, 0, 0, 96));
    TConcordanceHolder back(nullptr, nullptr, nullptr, nullptr);
    EXPECT_FALSE(back.ReadWholeFromFile(path, 0).ok);
    EXPECT_EQ(back.Concordance()->Count(), 0);
}
