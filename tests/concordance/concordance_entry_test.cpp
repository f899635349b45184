#include "concordance/concordance_entry.h"
#include "concordance/concordance_list.h"
#include "concordance/concordance_word_lists.h"
#include "concordance/kwicker_filenamelist.h"
#include "framework/my_tag_swap_lists.h"
#include "tests/support/recording_dialogs.h"

#include <QBuffer>
#include <QHash>

#include <cstring>
#include <gtest/gtest.h>
#include <limits>

namespace {

// Little-endian bytes built field by field, as a hand-made fixture.
struct Bytes
{
    QByteArray b;
    Bytes &i8(int v)
    {
        b.append(char(v));
        return *this;
    }
    Bytes &i16(int v)
    {
        for (int i = 0; i < 2; ++i)
            b.append(char((v >> (8 * i)) & 0xFF));
        return *this;
    }
    Bytes &i32(qint64 v)
    {
        for (int i = 0; i < 4; ++i)
            b.append(char((v >> (8 * i)) & 0xFF));
        return *this;
    }
    Bytes &zeros(int n)
    {
        b.append(QByteArray(n, '\0'));
        return *this;
    }
    Bytes &utf16(const QString &text)
    {
        i32(text.size());
        for (QChar c : text)
            i16(c.unicode());
        return *this;
    }
    Bytes &latin1(const QByteArray &text)
    {
        i32(text.size());
        b.append(text);
        return *this;
    }
    // Pads to an absolute length with zeros.
    Bytes &padTo(int n)
    {
        b.append(QByteArray(n - b.size(), '\0'));
        return *this;
    }
};

QByteArray saved(const TConcordanceEntry &e)
{
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    EXPECT_TRUE(e.SaveToStream(buf));
    return buf.data();
}

// A concordance list at a version, UTF-16 or 8-bit, with a file-name list of n texts.
struct ListFixture
{
    explicit ListFixture(int version = lxversion::ConcordanceList, bool unicode = true,
                         int texts = 2)
        : list(nullptr, 0), files(nullptr, 0)
    {
        list.SetUnicode(unicode);
        list.SetVersionNumber(version);
        list.fileNames = &files;
        for (int i = 0; i < texts; ++i)
            files.Add(std::make_unique<TKwickerFilenameEntry>(
                &files, 100, QStringLiteral("/texts/t%1.txt").arg(i), 0.0, 22, 3, i));
    }
    // Reads one line from bytes; the line is added to the list when read.
    bool read(const QByteArray &bytes, TConcordanceEntry **out = nullptr)
    {
        QBuffer buf;
        buf.setData(bytes);
        buf.open(QIODevice::ReadOnly);
        auto e = std::make_unique<TConcordanceEntry>(&list, nullptr);
        const bool ok = e->ReadFromStream(buf);
        TConcordanceEntry *raw = e.get();
        list.Add(std::move(e));
        if (out)
            *out = raw;
        return ok;
    }
    TConcordanceList list;
    TKwickerFilenamelist files;
};

TKwickerEntryRec sampleRecord()
{
    TKwickerEntryRec r;
    r.base.byte_position = 1234;
    r.base.hit_characters = 3;
    r.base.word_num = 17;
    r.base.filenum_1_based_original = 2;
    r.base.midpoint = 4;
    r.base.fixed_sort_positions[5] = {0, 3, 0, 0};
    r.base.pExtraBase = 0xDEADBEEF; // an address of another run must never reach the file
    r.base.percent_of_file = 12.5f;
    r.base.has_percent = 1;
    r.conc_line = QStringLiteral("the cat sat");
    r.tagfile_tag_context = QStringLiteral("<p>");
    return r;
}

} // namespace

// A saved line: the 224-byte record (500 at 0, 2 at 30, zeros at 120), the 240-byte extra
// block, the two texts, the context words' count, the tags (-1, the extra record at version
// 2, one tag) and the two collocate counts.
TEST(ConcordanceLineBytes, AVersion25LineWithOneTagIsPinned)
{
    ListFixture f;
    TKwickerEntryRec r = sampleRecord();
    TTagPositionRec tag{};
    tag.used_length = 3;
    tag.tag_position = 0;
    tag.tag_colours[0] = 0x0000FF;
    tag.tagnumber_1Based = 1;
    r.tag_positions_in_line.Add(tag);
    TConcordanceEntry e(&f.list, nullptr, r);

    Bytes want;
    want.i32(500)
        .i32(1234)
        .i32(3)
        .i32(17)
        .i32(2)
        .i32(0)
        .i32(0)                                       // sentinel .. mean word rank
        .i8(0)                                        // 28 old percentage
        .i8(1)                                        // 29 has_percent
        .i8(2)                                        // 30 statistics present
        .i8(0)                                        // 31 tag context sort pos
        .i16(4);                                      // 32 midpoint
    want.padTo(34 + 5 * 6).i16(0).i16(3).i8(0).i8(0); // the hit's sort record
    want.padTo(120).i32(0);                           // 120 no address
    const float pct = 12.5f;
    char pctBytes[4];
    std::memcpy(pctBytes, &pct, 4);
    want.b.append(pctBytes, 4); // 124 percent_of_file
    want.padTo(224);
    want.zeros(240)                           // the extra block
        .utf16(QStringLiteral("the cat sat")) // the line
        .utf16(QStringLiteral("<p>"))         // the tag context
        .i32(0)                               // no other context words
        .i32(-1)                              // one tag, with the extra record
        .i32(2)
        .i32(0)
        .zeros(56) // version 2, centre 0, the rest zero
        .i16(3)
        .i16(0)
        .i32(0xFF)
        .i32(0)
        .i16(1)
        .i16(0) // the tag
        .i32(0)
        .i32(0); // no further left and right collocates
    EXPECT_EQ(saved(e).toHex().toStdString(), want.b.toHex().toStdString());
}

TEST(ConcordanceLineBytes, ALineWithoutTagsWritesCountZeroAndNoTagRecord)
{
    ListFixture f;
    TConcordanceEntry e(&f.list, nullptr, sampleRecord());
    const QByteArray bytes = saved(e);
    const qsizetype texts = 224 + 240 + 4 + 22 + 4 + 6;
    ASSERT_EQ(bytes.size(), texts + 4 * 4);
    EXPECT_EQ(bytes.mid(texts), QByteArray(16, '\0'));
}

TEST(ConcordanceLineBytes, ALineWithoutItsExtraBlockFailsToSave)
{
    ListFixture f;
    TConcordanceEntry e(&f.list, nullptr, sampleRecord());
    e.DropExtraBlock();
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    EXPECT_FALSE(e.SaveToStream(buf));
}

// Saved and read back, 8-bit and UTF-16, with every list filled.
TEST(ConcordanceLineStream, RoundTripKeepsEveryPart)
{
    for (const bool unicode : {true, false}) {
        SCOPED_TRACE(unicode);
        ListFixture f(lxversion::ConcordanceList, unicode);
        TKwickerEntryRec r = sampleRecord();
        r.conc_line = unicode ? QStringLiteral("caf\u00e9 \u0416") : QStringLiteral("caf\u00e9 x");
        r.other_context_words.Add({2, 3, 1, 0});
        r.other_left_collocs.Add({-9, 2, 0, 0});
        r.other_right_collocs.Add({8, 2, 0, 0});
        r.other_right_collocs.Add({11, 4, 3, 1});
        TTagPositionRec tag{};
        tag.used_length = 2;
        tag.tagnumber_1Based = 3;
        r.tag_positions_in_line.Add(tag);
        TConcordanceEntry e(&f.list, nullptr, r);
        TConcordanceEntry *back = nullptr;
        ASSERT_TRUE(f.read(saved(e), &back));
        const TKwickerEntryRec &d = back->data();
        EXPECT_EQ(d.conc_line, r.conc_line);
        EXPECT_EQ(d.tagfile_tag_context, r.tagfile_tag_context);
        EXPECT_EQ(d.base.byte_position, 1234);
        EXPECT_EQ(d.base.sentinel, 500);
        EXPECT_EQ(d.base.pExtraBase, 0u);
        EXPECT_EQ(d.other_context_words.Count(), 1);
        EXPECT_EQ(d.other_right_collocs.SortInfoRecordAt(1).coll_length, 4);
        EXPECT_EQ(d.tag_positions_in_line.TagNumberAt(0), 3);
        EXPECT_EQ(d.tag_positions_in_line.extrainfo.version, 2);
        EXPECT_TRUE(f.list.fHasTagFileData);
        EXPECT_FALSE(f.list.Dud_CNC_Filenames_found);
        EXPECT_EQ(saved(*back), saved(e));
    }
}

// A line is put together on the stack up to 4 KiB and on the heap beyond: lines on either side
// of that size, with and without tags, in both widths, save all their bytes and read back.
TEST(ConcordanceLineStream, LinesAroundTheStackBlockSaveWhole)
{
    for (const bool unicode : {true, false})
        for (const int chars : {0, 1790, 1801, 1802, 3620, 3700, 5000})
            for (const int tagCount : {0, 1}) {
                ListFixture f(lxversion::ConcordanceList, unicode);
                TKwickerEntryRec r = sampleRecord();
                r.conc_line = QString(chars, QChar(u'\u00e9'));
                r.other_right_collocs.Add({8, 2, 0, 0});
                for (int t = 0; t < tagCount; ++t)
                    r.tag_positions_in_line.Add(TTagPositionRec{});
                TConcordanceEntry e(&f.list, nullptr, r);
                const QByteArray bytes = saved(e);
                const qsizetype textBytes = unicode ? 2 : 1;
                EXPECT_EQ(bytes.size(), 224 + 240 + 4 + chars * textBytes + 4 + 3 * textBytes + 4 +
                                            4 + tagCount * (64 + 16) + 4 + 4 + 6)
                    << unicode << " " << chars;
                TConcordanceEntry *back = nullptr;
                ASSERT_TRUE(f.read(bytes, &back)) << unicode << " " << chars;
                EXPECT_EQ(back->data().conc_line, r.conc_line);
                EXPECT_EQ(saved(*back), bytes);
            }
}

namespace {

// A line of an older list version by hand: record, optional extra block, two 8-bit texts,
// counts.
QByteArray oldLine(int version, std::int32_t filenum, int percentByte, const QByteArray &text,
                   std::int32_t tagCount = 0, const QByteArray &tags = {})
{
    Bytes b;
    b.i32(500)
        .i32(77)
        .i32(3)
        .i32(5)
        .i32(filenum)
        .i32(0)
        .i32(0)
        .i8(percentByte)
        .i8(1)
        .i8(2)
        .i8(0)
        .i16(1);
    b.padTo(116).i32(99);         // conc_line_chars as saved
    b.padTo(124).i32(0x42040000); // percent_of_file 33.0
    b.padTo(224);
    if (version >= 25)
        b.i8(7).zeros(239);
    b.latin1(text).latin1("").i32(0).i32(tagCount);
    b.b.append(tags);
    b.i32(0).i32(0);
    return b.b;
}

} // namespace

struct VersionCase
{
    const char *name;
    int version;
    int lineChars;     // what conc_line_chars reads as
    int extraSentinel; // the extra block's first byte
};

class ConcordanceLineVersions : public ::testing::TestWithParam<VersionCase>
{
};

TEST_P(ConcordanceLineVersions, ReadAsTheirVersionSays)
{
    const VersionCase &c = GetParam();
    ListFixture f(c.version, false);
    TConcordanceEntry *e = nullptr;
    const bool ok = f.read(oldLine(c.version, 1, 42, "a cat"), &e);
    ASSERT_TRUE(ok);
    if (c.version < 24) {
        // No old-record mark: the record's 224 bytes are consumed and it stays zero.
        EXPECT_EQ(e->data().base.byte_position, 0);
        EXPECT_TRUE(f.list.Dud_CNC_Filenames_found);
    } else {
        EXPECT_EQ(e->data().base.byte_position, 77);
        EXPECT_FALSE(f.list.Dud_CNC_Filenames_found);
    }
    EXPECT_EQ(e->data().base.percent_of_file, c.version < 24 ? 0.0f : 33.0f);
    EXPECT_EQ(e->data().base.conc_line_chars, c.lineChars);
    EXPECT_EQ(e->data().conc_line, QStringLiteral("a cat"));
    ASSERT_TRUE(e->HasExtraBlock());
    EXPECT_EQ(e->ExtraBlock()->sentinel, c.extraSentinel);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, ConcordanceLineVersions,
    ::testing::Values(VersionCase{"v25", 25, 99, 7}, VersionCase{"v24", 24, 99, 0},
                      VersionCase{"v22", 22, 0, 0}, VersionCase{"v21", 21, 5, 0}),
    [](const ::testing::TestParamInfo<VersionCase> &i) { return std::string(i.param.name); });

namespace {

QByteArray record104(std::int32_t hitChars, std::int32_t filenum, int percent, int midpoint)
{
    Bytes b;
    b.i32(hitChars).i32(10).i32(3).i32(0).i32(filenum).i32(1).i8(percent).i8(1).i8(0).i8(0).i16(
        midpoint);
    b.padTo(36).i16(-4).i16(3).i8(0).i8(0); // fifth word left
    b.padTo(104);
    return b.b;
}

} // namespace

// Records of the old 104-byte layout: the user is told once, asked once whether the first text
// is Unicode (the answer sets the list's width), and every line reads.
TEST(ConcordanceLineVersions, OldRecordsAskOnceAndReadEveryLine)
{
    lxtest::ScopedRecordingDialogs dialogs;
    dialogs->answers = {0, lx::mrYes, 0};
    ListFixture f(20, false, 1);
    QByteArray stream;
    for (int i = 0; i < 2; ++i) {
        Bytes line;
        line.b = record104(5, 1, 40 + i, 6);
        line.zeros(0);
        // Texts in the width the answer gives (UTF-16), the old 60-byte block, then counts.
        line.utf16(QStringLiteral("an old line")).utf16(QString()).zeros(60).i32(0).i32(0).i32(0);
        stream += line.b;
    }
    QBuffer buf;
    buf.setData(stream);
    buf.open(QIODevice::ReadOnly);
    for (int i = 0; i < 2; ++i) {
        auto e = std::make_unique<TConcordanceEntry>(&f.list, nullptr);
        ASSERT_TRUE(e->ReadFromStream(buf)) << i;
        EXPECT_EQ(e->data().base.hit_characters, 5);
        EXPECT_EQ(e->data().base.percent_of_file, float(40 + i));
        EXPECT_EQ(e->data().base.midpoint, 6);
        EXPECT_EQ(e->data().base.fixed_sort_positions[0].start_position, -4);
        EXPECT_EQ(e->data().conc_line, QStringLiteral("an old line"));
        f.list.Add(std::move(e));
    }
    EXPECT_TRUE(buf.atEnd());
    EXPECT_TRUE(f.list.fLX4data);
    EXPECT_TRUE(f.list.IsUnicode());
    ASSERT_EQ(dialogs->boxes.size(), 3);
    EXPECT_EQ(dialogs->boxes[0].icon, lx::BoxIcon::Information);
    EXPECT_EQ(dialogs->boxes[1].icon, lx::BoxIcon::Question);
    EXPECT_TRUE(dialogs->boxes[1].text.contains(QStringLiteral("t0.txt")));
    EXPECT_TRUE(dialogs->boxes[2].text.contains(QStringLiteral("Unicode")));
}

// A damaged line fails cleanly wherever it is cut, and counts beyond the stream are refused
// before anything is allocated.
TEST(ConcordanceLineBadInput, EveryTruncationFails)
{
    ListFixture f;
    TKwickerEntryRec r = sampleRecord();
    r.other_context_words.Add({1, 1, 0, 0});
    r.other_right_collocs.Add({5, 2, 0, 0});
    TTagPositionRec tag{};
    tag.tagnumber_1Based = 1;
    r.tag_positions_in_line.Add(tag);
    const QByteArray whole = saved(TConcordanceEntry(&f.list, nullptr, r));
    for (qsizetype n = 0; n < whole.size(); ++n)
        EXPECT_FALSE(f.read(whole.left(n))) << n;
    EXPECT_TRUE(f.read(whole));
}

struct BadCountCase
{
    const char *name;
    std::int32_t contextWords;
    std::int32_t tags;
    std::int32_t left;
};

class ConcordanceLineBadCounts : public ::testing::TestWithParam<BadCountCase>
{
};

TEST_P(ConcordanceLineBadCounts, AreRefused)
{
    const BadCountCase &c = GetParam();
    ListFixture f;
    Bytes b;
    b.i32(500).padTo(224).zeros(240).utf16(QStringLiteral("ab")).utf16(QString());
    b.i32(c.contextWords).i32(c.tags).i32(c.left).i32(0).zeros(64);
    EXPECT_FALSE(f.read(b.b));
}

INSTANTIATE_TEST_SUITE_P(
    Counts, ConcordanceLineBadCounts,
    ::testing::Values(BadCountCase{"context_words_beyond_stream", 1000000, 0, 0},
                      BadCountCase{"tag_count_int32_minimum", 0,
                                   std::numeric_limits<std::int32_t>::min(), 0},
                      BadCountCase{"negative_tag_count_beyond_stream", 0, -5000000, 0},
                      BadCountCase{"tag_count_beyond_stream", 0, 2000000000, 0},
                      BadCountCase{"left_collocates_beyond_stream", 0, 0, 2000000000}),
    [](const ::testing::TestParamInfo<BadCountCase> &i) { return std::string(i.param.name); });

TEST(ConcordanceLineBadInput, AFileNumberOutsideTheListMarksTheList)
{
    for (const std::int32_t filenum : {0, 3, -7}) {
        ListFixture f(25, true, 2);
        TKwickerEntryRec r = sampleRecord();
        r.base.filenum_1_based_original = filenum;
        ASSERT_TRUE(f.read(saved(TConcordanceEntry(&f.list, nullptr, r))));
        EXPECT_TRUE(f.list.Dud_CNC_Filenames_found) << filenum;
    }
}

// A tag list read without its extra record marks a tag at the search word's centre, and the
// tag sort numbers come from the tags that end where each sort word starts.
TEST(ConcordanceLineTags, APositiveCountReadsTagsAndWorksOutTheSortNumbers)
{
    ListFixture f;
    TKwickerEntryRec r = sampleRecord();
    r.base.midpoint = 6;
    r.base.fixed_sort_positions[5] = {0, 3, 0, 0};
    r.base.fixed_sort_positions[6] = {4, 2, 0, 0};
    QByteArray bytes = saved(TConcordanceEntry(&f.list, nullptr, r));
    // The "0 tags" count becomes three tags without the extra record: (used length, position)
    // (3, 3) ends at 6, (2, 8) ends at 10, (1, 6) stands at the centre.
    const qsizetype tagsAt = bytes.size() - 12;
    Bytes tags;
    tags.i32(3).i16(3).i16(3).zeros(12).i16(2).i16(8).zeros(12).i16(1).i16(6).zeros(12);
    bytes = bytes.left(tagsAt) + tags.b + bytes.mid(tagsAt + 4);
    TConcordanceEntry *e = nullptr;
    ASSERT_TRUE(f.read(bytes, &e));
    const TTagPositionsList &t = e->data().tag_positions_in_line;
    EXPECT_EQ(t.Count(), 3);
    EXPECT_EQ(t.extrainfo.centre_sw_position, 6);
    EXPECT_EQ(t.extrainfo.search_word_started_with_Tag, 1);
    // Positions without a word start at the midpoint (6), like the hit: the first tag; the
    // first right word at 10: the second; the search then goes on from there.
    const std::int16_t want[11] = {1, 1, 1, 1, 1, 1, 2, 0, 0, 0, 0};
    for (int k = 0; k < 11; ++k)
        EXPECT_EQ(t.extrainfo.tag_sort_numbers_1Based[k], want[k]) << k;
    EXPECT_EQ(t.TagPositionRecordAt(5).tagnumber_1Based, -1);
    EXPECT_EQ(t.TagNumberAt(9), 0);
    EXPECT_TRUE(f.list.fHasTagFileData);
}

TEST(ConcordanceLineTags, ChangeColoursAndHide)
{
    TTagPositionsList t;
    TTagPositionRec a{};
    a.tagnumber_1Based = 2;
    a.used_length = 4;
    TTagPositionRec b{};
    b.tagnumber_1Based = 5; // beyond the stored tags: unchanged
    b.tag_colours[0] = 9;
    t.Add(a);
    t.Add(b);
    QList<TStoredTagRec> stored(2);
    stored[1].foreground_colour = 0x123456;
    stored[1].background_colour = 0x654321;
    t.ChangeColoursTo(stored);
    EXPECT_EQ(t.TagPositionRecordAt(0).tag_colours[0], 0x123456);
    EXPECT_EQ(t.TagPositionRecordAt(0).tag_colours[1], 0x654321);
    EXPECT_EQ(t.TagPositionRecordAt(1).tag_colours[0], 9);
    t.SetToZeroLength(0);
    t.SetToZeroLength(7);
    EXPECT_EQ(t.TagPositionRecordAt(0).used_length, 0);
}

TEST(ConcordanceLineSpans, PositionsMapToTheirRecords)
{
    TKwickerEntryRec r;
    for (int i = 0; i < 11; ++i)
        r.base.fixed_sort_positions[i] = {std::int16_t(i * 10 - 50), 2, std::uint8_t(i), 0};
    r.base.fixed_sort_positions[3].coll_length = 0; // no second word left
    r.other_left_collocs.Add({-70, 3, 0, 0});
    r.other_right_collocs.Add({70, 3, 0, 0});
    r.other_right_collocs.Add({80, 3, 0, 0});
    EXPECT_EQ(SortInfoAtSpan(r, 50).start_position, 0);
    EXPECT_EQ(SortInfoAtSpan(r, 45).start_position, -50);
    EXPECT_EQ(SortInfoAtSpan(r, 44).start_position, -70);
    EXPECT_EQ(SortInfoAtSpan(r, 43).coll_length, 0);
    EXPECT_EQ(SortInfoAtSpan(r, 57).start_position, 80);
    EXPECT_EQ(SortInfoAtSpan(r, 101).coll_length, 0);
    EXPECT_EQ(OuterSpan(r, true), 44);
    EXPECT_EQ(OuterSpan(r, false), 57);
    // Leftwards the missing word at 48 stops the limit at 49.
    EXPECT_EQ(CollocateSpanLimit(false, 40, 0, r), 49);
    EXPECT_EQ(CollocateSpanLimit(true, 60, 0, r), 58);
    // A stop level of 8: the word at 53 (barrier 8) stops it.
    EXPECT_EQ(CollocateSpanLimit(true, 60, 8, r), 53);
    EXPECT_EQ(CollocateSpanLimit(true, 52, 0, r), 52);
    EXPECT_EQ(SpanOfColumn(3), 48);
    EXPECT_EQ(SpanOfColumnRightToLeft(3), 52);
}

TEST(ConcordanceLineDuplicates, EqualMidpointsAndTextsAroundThem)
{
    ListFixture f;
    const auto line = [&](int midpoint, const QString &text) {
        TKwickerEntryRec r;
        r.base.midpoint = std::int16_t(midpoint);
        r.conc_line = text;
        return std::make_unique<TConcordanceEntry>(&f.list, nullptr, std::move(r));
    };
    const QString long600 = QString(600, u'a');
    const QString long600b = QString(600, u'a') + QStringLiteral("zzz");
    EXPECT_TRUE(line(300, long600)->IsDuplicateOf(*line(300, long600b)));
    EXPECT_FALSE(line(300, long600)->IsDuplicateOf(*line(301, long600)));
    EXPECT_TRUE(line(5, QStringLiteral("short"))->IsDuplicateOf(*line(5, QStringLiteral("short"))));
    EXPECT_FALSE(
        line(5, QStringLiteral("short"))->IsDuplicateOf(*line(5, QStringLiteral("Short"))));
    EXPECT_EQ(line(5, QStringLiteral("0123456789"))->ConcordanceCharactersAroundMidpoint(4),
              QStringLiteral("2345"));
}

namespace {

// A reference word list in memory.
class FakeWordLists final : public TConcordanceWordLists
{
public:
    QHash<QString, int> ranks;
    bool LoadSavedWordList(const QString &) override { return true; }
    int MainListCount() const override { return int(ranks.size()); }
    int FindWord(const QString &word) const override
    {
        return ranks.contains(word) ? ranks.value(word) : -1;
    }
    double CorrectedFrequency(int) const override { return 0; }
    int Rank(int index) const override { return index; }
    QString EntryWord(int) const override { return {}; }
    int EntryTexts(int) const override { return 0; }
    std::int64_t EntryFrequency(int) const override { return 0; }
    std::int64_t RunningWords() const override { return 0; }
    std::int64_t RecountRunningWords() override { return 0; }
};

} // namespace

TEST(ConcordanceLineRank, MeanRankOfTheLowerCaseWords)
{
    ListFixture f;
    FakeWordLists words;
    words.ranks = {{QStringLiteral("the"), 1}, {QStringLiteral("cat"), 4}};
    const auto rank = [&](const QString &text) {
        TKwickerEntryRec r;
        r.conc_line = text;
        return LineMeanWordRank(TConcordanceEntry(&f.list, nullptr, r));
    };
    EXPECT_EQ(rank(QStringLiteral("the cat")), 1); // without a word list
    f.list.referenceWordLists = &words;
    // "the" and "cat" count (1 + 4) / 2 = 2.5, a half rounded to the even 2; capitals are skipped.
    EXPECT_EQ(rank(QStringLiteral("the \"cat\", The Cat")), 2);
    EXPECT_EQ(rank(QStringLiteral("Only Capitals Here")), 0);
    // An unknown word ranks at the list's size + 1000.
    EXPECT_EQ(rank(QStringLiteral("dog")), 1002);
}
