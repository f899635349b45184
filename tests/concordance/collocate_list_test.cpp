// The collocate list: the entry's saved bytes, older layouts, damaged lists, the part of the
// saved concordance, the cells, the sorts, the cloud and the lemma totals.

#include "concordance/collocate_list.h"
#include "concordance/concordance_holder.h"
#include "concordance/kwicker_buffer_processor.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/system/globals.h"
#include "runtime/streams.h"
#include "tests/support/file_bytes.h"
#include "tests/support/suite_home.h"

#include <QBuffer>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

// Tests a collocate list held by a concordance holder, checking its bytes, cells, sorts and lemma
// totals against values worked out by hand. Small builders put together little-endian numbers,
// texts and count arrays, so the expected or damaged input is made without the list's own writer.
// The fixture gives each test a fresh holder with horizons -2 to 2, hence five position columns,
// and its helpers save the list to memory and read it back into the same list. Tests of older
// layouts take a real saved head, change the version in it and append records built by hand.
QByteArray colInt32(std::int32_t v)
{
    QByteArray b(4, '\0');
    qToLittleEndian<std::int32_t>(v, b.data());
    return b;
}

QByteArray colFloat(float v)
{
    QByteArray b(4, '\0');
    qToLittleEndian<float>(v, b.data());
    return b;
}

// A text as the pointer-string writer puts it: its length, then UTF-16 or 8-bit units.
QByteArray colText(const QString &t, bool wide)
{
    // The length counts characters, not bytes: "dog" gives 3 and then six bytes when wide, three
    // when not. With wide off the high byte is dropped, so the result matches the saved text only
    // for characters up to U+00FF.
    QByteArray b = colInt32(std::int32_t(t.size()));
    for (QChar c : t) {
        b.append(char(c.unicode() & 0xFF));
        if (wide)
            b.append(char(c.unicode() >> 8));
    }
    return b;
}

// The number of counts comes first, then the counts themselves. An empty array is therefore four
// zero bytes, not nothing.
QByteArray colCounts(std::initializer_list<std::int32_t> v)
{
    QByteArray b = colInt32(std::int32_t(v.size()));
    for (std::int32_t x : v)
        b += colInt32(x);
    return b;
}

// Builds a record whose totals agree with its counts. The middle position is the hit: it goes into
// the total and the largest count but into neither side. For {1, 0, 3, 0, 2} that gives total 6,
// left 1, right 2 and largest 3; a single count {1} has total 1 and both sides 0.
TCollocateEntryRec32 colRec(const char *word, std::int32_t sw, std::vector<std::int32_t> counts)
{
    TCollocateEntryRec32 r;
    r.word = QString::fromUtf8(word);
    r.sw_index = sw;
    r.search_word = QStringLiteral("lord");
    for (size_t k = 0; k < counts.size(); ++k) {
        r.total += counts[k];
        if (k < counts.size() / 2)
            r.left_count += counts[k];
        else if (k > counts.size() / 2)
            r.right_count += counts[k];
        r.max_position_count = std::max(r.max_position_count, counts[k]);
    }
    r.text_count = 1;
    // The counts are moved only after the loop has read them; the parameter must not be used below
    // this line.
    r.position_counts = std::move(counts);
    return r;
}

class CollocateList : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetCurrentTool(0);
        // The library's settings are shared by the whole process, so they are kept here before a
        // holder exists and put back in TearDown.
        GetConcSaveRec(&m_library);
        h = std::make_unique<TConcordanceHolder>(nullptr, nullptr, nullptr, nullptr);
        h->fSettings.collocate_horizons[0] = -2;
        h->fSettings.collocate_horizons[1] = 2;
        h->Concordance()->SetTextFormat(lxformat::Unicode);
        // The span is worked out from the horizons, so this has to follow their setting. With the
        // hit at 50, the horizons -2 and 2 give the positions 48 to 52.
        list()->ComputeLeftAndRightSpan();
    }
    void TearDown() override
    {
        // The holder is destroyed first, so that writing back the library's settings is the last
        // thing done and the next test starts from what SetUp found.
        h.reset();
        SetConcSaveRec(m_library);
    }

    TCollocateList *list() const { return h->Collocates(); }
    void add(TCollocateEntryRec32 r)
    {
        // The entry is built with the list and holder it belongs to, and the list takes ownership
        // through the unique pointer.
        list()->Add(std::make_unique<TCollocateEntry>(list(), h.get(), std::move(r)));
    }

    // Saving also changes the list: a version number set lower beforehand is raised to the current
    // one. The check is an EXPECT because an ASSERT can't be used in a function that returns a
    // value.
    QByteArray savedList()
    {
        QBuffer buf;
        buf.open(QIODevice::WriteOnly);
        EXPECT_TRUE(list()->SaveToStream(buf));
        return buf.data();
    }

    // Reads into the fixture's own list, replacing its entries: a list of two saved and read back
    // holds two, not four. The result is false for damaged bytes.
    bool readList(const QByteArray &bytes)
    {
        // QBuffer needs an array it may modify, and the copy must outlive the buffer that points
        // to it.
        QByteArray copy = bytes;
        QBuffer buf(&copy);
        buf.open(QIODevice::ReadOnly);
        return list()->ReadFromStream(buf);
    }

    // The saved list's bytes before its entries, with the version set to v.
    QByteArray headWithVersion(int entries, int v)
    {
        list()->Clear();
        for (int i = 0; i < entries; ++i)
            add(colRec("x", 0, {1}));
        const QByteArray whole = savedList();
        QBuffer one;
        one.open(QIODevice::WriteOnly);
        EXPECT_TRUE(list()->At(0)->SaveToStream(one));
        // The head is what remains once the entries are cut off the end. All the entries are
        // alike, so one is measured, and each is followed in the list by two more bytes. At least
        // one entry is needed, since the measuring uses row 0.
        QByteArray head = whole.left(whole.size() - entries * (one.data().size() + 2));
        // The sort block (104 bytes), the Unicode flag and a reserved byte end the head.
        putVersion(head, v);
        // The list is emptied, so a test must save any entries it still needs before it asks for a
        // head. The returned bytes still announce the given number of entries, and the caller has
        // to append as many.
        list()->Clear();
        return head;
    }

    static void putVersion(QByteArray &head, int v)
    {
        // The position is counted from the end, because the sort block, flag and reserved byte
        // make up the last 106 bytes. The version is 12 bytes into that block: in a head of 200
        // bytes it would fill bytes 106 to 109.
        qToLittleEndian<std::int32_t>(v, head.data() + head.size() - 106 + 12);
    }

    // As a member it is constructed before SetUp makes the holder and destroyed after TearDown has
    // released it.
    lxtest::SuiteHome home;
    TConcSettingsRec32 m_library{};
    std::unique_ptr<TConcordanceHolder> h;
};

} // namespace

// A version-23 entry: the three byte ranges of the record, the texts, the search word and
// both count arrays.
TEST_F(CollocateList, AnEntrySavesItsGoldenBytes)
{
    // The counts give total 12, largest 9, left 0 + 2 = 2 and right 1 + 0 = 1. The lemma fields
    // are filled by hand with unrelated numbers, which shows that saving writes them as they stand
    // and doesn't work them out again.
    TCollocateEntryRec32 r = colRec("dog", 1, {0, 2, 9, 1, 0});
    r.legacy_value = 0.5f;
    r.prefix = QStringLiteral("<p>");
    r.lemma_total = 7;
    r.lemma_max_position_count = 4;
    r.lemma_position_counts = {4, 3};
    r.is_lemmatised = true;
    r.measures[0] = 1.25f;
    r.measures[10] = -2.0f;
    add(r);
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    ASSERT_TRUE(list()->At(0)->SaveToStream(buf));

    // The first range is 28 bytes: the old single value, the largest position count, the total,
    // left, right, and then the text count and the search word's index, both 1 here.
    QByteArray expected = colFloat(0.5f) + colInt32(9) + colInt32(12) + colInt32(2) + colInt32(1) +
                          colInt32(1) + colInt32(1);
    // The second range is 20 bytes, with the lemma total first and the largest lemma count last.
    // The three fields between them were left at 0.
    expected += colInt32(7) + colInt32(0) + colInt32(0) + colInt32(0) + colInt32(4);
    // The third range is 200 bytes. The measures start at its byte 8 with four bytes each, so
    // measure 10 is at 8 + 40 = 48; everything not set here must be saved as zero.
    QByteArray tail(200, '\0');
    tail[0] = 1; // is_lemmatised
    qToLittleEndian<float>(1.25f, tail.data() + 8);
    qToLittleEndian<float>(-2.0f, tail.data() + 8 + 40);
    expected += tail;
    expected += colText(QStringLiteral("dog"), true) + colText(QStringLiteral("<p>"), true) +
                colText(QString(), true);
    // The explicit size 8 is needed because the literal contains zero bytes; without it the array
    // would end after the first letter.
    expected += colInt32(4) + QByteArray("l\0o\0r\0d\0", 8);
    expected += colCounts({0, 2, 9, 1, 0}) + colCounts({4, 3});
    EXPECT_EQ(buf.data().toHex(), expected.toHex());
}

TEST_F(CollocateList, ListsRoundTripAndSaveAtLeastVersion23)
{
    TCollocateEntryRec32 a = colRec("cat", 0, {1, 0, 3, 0, 2});
    a.measures = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    add(a);
    add(colRec("\u00e9t\u00e9", 1, {0, 0, 0, 0, 4}));
    // The low version is set on purpose: saving must write the current layout whatever version the
    // list had, or the measures and lemma data would be lost.
    list()->SetVersionNumber(12);
    const QByteArray bytes = savedList();
    EXPECT_EQ(list()->GetVersionNumber(), lxcolloc::Current);
    ASSERT_TRUE(readList(bytes));
    ASSERT_EQ(list()->Count(), 2);
    const TCollocateEntryRec32 back = list()->CollocateData(0);
    EXPECT_EQ(back.word, QStringLiteral("cat"));
    EXPECT_EQ(back.position_counts, (std::vector<std::int32_t>{1, 0, 3, 0, 2}));
    EXPECT_EQ(back.measures, a.measures);
    EXPECT_EQ(back.search_word, QStringLiteral("lord"));
    EXPECT_EQ(list()->CollocateData(1).word, QStringLiteral("\u00e9t\u00e9"));
    EXPECT_TRUE(list()->CollocateSettings.saved_relationships_computed);
    // The lowest and highest frequencies come from the totals of the two rows, 4 for the second
    // and 1 + 3 + 2 = 6 for the first.
    EXPECT_EQ(list()->lowest_freq, 4);
    EXPECT_EQ(list()->highest_freq, 6);
    EXPECT_TRUE(list()->GridHeadings().GetDatum(lxcolloc::FirstMeasure).visible);
}

// Versions 11 and 12: the head only; 11 takes the search word from the search items.
TEST_F(CollocateList, Versions11And12ReadWithoutLemmaData)
{
    h->SearchWords().AddedSearchWords(QStringLiteral("lord"));
    h->SearchWords().AddedSearchWords(QStringLiteral("king"));
    // These seven fields are the first range of the newer layout. The largest count 3, total 5,
    // left 2 and right 3 agree with the counts {2, 0, 0, 3, 0} appended below; the last two are
    // the text count 2 and the index 1.
    const QByteArray head28 = colFloat(0) + colInt32(3) + colInt32(5) + colInt32(2) + colInt32(3) +
                              colInt32(2) + colInt32(1);
    const QByteArray texts =
        colText(QStringLiteral("sir"), true) + colText(QString(), true) + colText(QString(), true);
    const QByteArray flags(2, '\0');
    for (int v : {11, 12}) {
        SCOPED_TRACE(v);
        QByteArray bytes = headWithVersion(1, v) + head28 + texts;
        // The record's own search word differs from both search items, so the result shows where
        // the word came from: "swx" from the record, or "king" from item 1.
        if (v == 12)
            bytes += colInt32(3) + QByteArray("s\0w\0x\0", 6);
        // Each entry in a list ends with two further bytes, which a single record saved on its own
        // doesn't have.
        bytes += colCounts({2, 0, 0, 3, 0}) + flags;
        ASSERT_TRUE(readList(bytes));
        ASSERT_EQ(list()->Count(), 1);
        const TCollocateEntryRec32 r = list()->CollocateData(0);
        EXPECT_EQ(r.word, QStringLiteral("sir"));
        EXPECT_EQ(r.total, 5);
        EXPECT_EQ(r.sw_index, 1);
        EXPECT_EQ(r.search_word, v == 11 ? QStringLiteral("king") : QStringLiteral("swx"));
        EXPECT_EQ(r.position_counts, (std::vector<std::int32_t>{2, 0, 0, 3, 0}));
        EXPECT_TRUE(r.lemma_position_counts.empty());
        EXPECT_FALSE(list()->CollocateSettings.saved_relationships_computed);
        EXPECT_FALSE(list()->GridHeadings().GetDatum(lxcolloc::FirstMeasure).visible);
    }
}

// The older record at its three levels, and a version-10 list whose one value goes into the
// measure that the settings name.
TEST_F(CollocateList, OldRecordsReadAtEachLevel)
{
    // The older record starts with only five fields, 20 bytes: value, largest count, total, left
    // and right. The search word's index follows the counts from level 1 on and the text count
    // from level 2 on.
    const QByteArray head20 =
        colFloat(4.5f) + colInt32(3) + colInt32(4) + colInt32(1) + colInt32(3);
    const QByteArray body = colText(QStringLiteral("ox"), false) + colCounts({1, 0, 0, 3});
    for (int level : {0, 1, 2}) {
        SCOPED_TRACE(level);
        QByteArray bytes = head20 + body;
        if (level > 0)
            bytes += colInt32(1);
        if (level > 1)
            bytes += colInt32(6);
        QBuffer buf(&bytes);
        buf.open(QIODevice::ReadOnly);
        TCollocateEntryRec32 r;
        // The record is dirtied first, to show that the reader replaces the word instead of adding
        // to it.
        r.word = QStringLiteral("stale");
        ASSERT_TRUE(ReadOldCollocateRecord(buf, false, level, r));
        // The reader must stop exactly at the end of the record. At a wrong level it would take
        // too few or too many bytes, and the next entry in a list would be read from the wrong
        // place.
        EXPECT_EQ(buf.pos(), bytes.size());
        EXPECT_EQ(r.legacy_value, 4.5f);
        EXPECT_EQ(r.total, 4);
        EXPECT_EQ(r.right_count, 3);
        EXPECT_EQ(r.word, QStringLiteral("ox"));
        EXPECT_EQ(r.position_counts, (std::vector<std::int32_t>{1, 0, 0, 3}));
        // The old layout holds no lemma counts, yet the array is given as many places as the
        // position counts, four here.
        EXPECT_EQ(r.lemma_position_counts.size(), 4u);
        EXPECT_EQ(r.sw_index, level > 0 ? 1 : 0);
        EXPECT_EQ(r.text_count, level > 1 ? 6 : 0);
    }

    // This settings byte picks the measure that receives an old record's single value. With 2 in
    // it, the 4.5 from the record's head must turn up in measures[2].
    reinterpret_cast<std::uint8_t *>(&h->fSettings)[1762] = 2;
    // A new holder reads records of level 3: the search word's index and the texts follow.
    QByteArray bytes = headWithVersion(1, 10);
    QByteArray record = head20 + colText(QStringLiteral("ox"), true) + colCounts({1, 0, 0, 3}) +
                        colInt32(0) + colInt32(2);
    // The flag is the last byte but one of the head, so it has to be set before the record is
    // appended and the end moves.
    bytes[bytes.size() - 2] = 1; // the list's texts are UTF-16
    bytes += record + QByteArray(2, '\0');
    ASSERT_TRUE(readList(bytes));
    ASSERT_EQ(list()->Count(), 1);
    const TCollocateEntryRec32 r = list()->CollocateData(0);
    EXPECT_EQ(r.word, QStringLiteral("ox"));
    EXPECT_EQ(r.text_count, 2);
    EXPECT_EQ(r.measures[2], 4.5f);
    EXPECT_TRUE(list()->CollocateSettings.saved_relations_computed_before21_04_16);
}

// Damaged lists fail without reading past their end or allocating without bound.
TEST_F(CollocateList, DamagedListsFailCleanly)
{
    add(colRec("cat", 0, {1, 0, 3, 0, 2}));
    const QByteArray good = savedList();
    ASSERT_TRUE(readList(good));
    // The offset of the position counts' length: after the head, the three ranges, the texts
    // and the search word.
    const qsizetype entryAt = headWithVersion(1, 23).size();
    // The three ranges take 28 + 20 + 200 = 248 bytes, "cat" takes 4 + 6, the empty prefix and
    // suffix 4 each, and "lord" 4 + 8. The length of the counts is thus 278 bytes into the entry.
    const qsizetype countsAt = entryAt + 248 + (4 + 6) + 4 + 4 + (4 + 8);
    // Makes sure the offset is right before anything is damaged. If the layout moved, the cases
    // below would spoil some other field and could fail to read for the wrong reason.
    ASSERT_EQ(lx::getInt32(good.constData(), int(countsAt)), 5);
    struct Case
    {
        const char *name;
        std::int32_t n;
    };
    // Each length fails in its own way: 0x7FFFFFF0 counts of four bytes no longer fit a 32-bit
    // size, while 100 is below the limit of the span but needs 400 bytes, far more than the list
    // still has.
    for (const Case &c : {Case{"negative", -1}, Case{"past the widest span", 103},
                          Case{"huge", 0x7FFFFFF0}, Case{"more than is left", 100}}) {
        SCOPED_TRACE(c.name);
        QByteArray bad = good;
        qToLittleEndian<std::int32_t>(c.n, bad.data() + countsAt);
        EXPECT_FALSE(readList(bad));
    }
    // The cuts fall within the first range, within the third range, halfway through the length of
    // the counts, after two of the five counts, and one byte before the end of the entry's own
    // data.
    for (qsizetype cut :
         {entryAt + 10, entryAt + 100, countsAt + 2, countsAt + 12, good.size() - 3}) {
        SCOPED_TRACE(cut);
        EXPECT_FALSE(readList(good.left(cut)));
    }
    // An old record whose count is negative or beyond the span.
    for (std::int32_t n : {-5, 200, 0x40000000}) {
        QByteArray old = QByteArray(20, '\0') + colText(QStringLiteral("a"), false) + colInt32(n);
        QBuffer buf(&old);
        buf.open(QIODevice::ReadOnly);
        TCollocateEntryRec32 r;
        EXPECT_FALSE(ReadOldCollocateRecord(buf, false, 2, r)) << n;
    }
}

// The collocate list follows the lines of a saved concordance when the collocates were computed.
TEST_F(CollocateList, TheSavedConcordanceCarriesTheCollocates)
{
    add(colRec("cat", 0, {1, 0, 3, 0, 2}));
    add(colRec("dog", 0, {0, 1, 0, 0, 0}));
    // The collocates are saved only when they count as computed, so the setting is made and taken
    // over by the holder before the file is written.
    h->fSettings.collocates_computed = 1;
    h->WorkDoneFromSettings();
    const QString path = home.file(QStringLiteral("c.cnc"));
    ASSERT_TRUE(h->SaveToFile(path, 0, 0, 96));
    EXPECT_GE(list()->GetVersionNumber(), lxcolloc::SavedAtLeast);

    TConcordanceHolder back(nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(back.ReadWholeFromFile(path, 0).ok);
    EXPECT_TRUE(back.CollocatesComputed());
    ASSERT_EQ(back.Collocates()->Count(), 2);
    EXPECT_EQ(back.Collocates()->CollocateData(1).word, QStringLiteral("dog"));
    // The test sets no horizons on the second holder, so 48 and 52 can come only from the saved
    // file: 50 - 2 and 50 + 2.
    EXPECT_EQ(back.Collocates()->CollocateSettings.setting_of_spans.left, 48);
    EXPECT_EQ(back.Collocates()->CollocateSettings.setting_of_spans.right, 52);
}

// Cells: a position of count 0 shows -999998, a column left of the positions -999999, the
// measures as they are, a column past the positions the parsed value; ColToSpan maps the
// position columns to sort positions.
TEST_F(CollocateList, CellsAndSpans)
{
    TCollocateEntryRec32 r = colRec("cat", 0, {1, 0, 3, 0, 2});
    r.measures[4] = 7.5f;
    add(r);
    list()->show_counts = true;
    const int first = list()->FirstPositionColumn();
    ASSERT_EQ(first, lxcolloc::FirstPosition);
    EXPECT_EQ(list()->NumericalData(lxcolloc::N, 0).value, 1.0f);
    EXPECT_EQ(list()->NumericalData(lxcolloc::FirstMeasure + 4, 0).value, 7.5f);
    EXPECT_EQ(list()->NumericalData(first, 0).value, 1.0f);
    EXPECT_EQ(list()->NumericalData(first + 1, 0).value, lxcolloc::NoJointFrequency);
    EXPECT_EQ(list()->NumericalData(first + 2, 0).value, 3.0f);
    // The cell just read holds 3, the row's largest position count, so the list reports it as the
    // most frequent one.
    EXPECT_TRUE(list()->CollocateSettings.current_most_frequent);
    EXPECT_EQ(list()->NumericalData(lxcolloc::TotalLeft, 0).value, 1.0f);
    EXPECT_EQ(list()->NumericalData(lxcolloc::TotalRight, 0).value, 2.0f);
    list()->show_counts = false;
    // With counts off, a position is shown as a percentage of the row's total: 3 of 6 is 50.
    EXPECT_FLOAT_EQ(list()->NumericalData(first + 2, 0).value, 50.0f);

    EXPECT_EQ(list()->ColToSpan(first, 0, true), 48);
    EXPECT_EQ(list()->ColToSpan(first + 4, 0, true), 52);
    // The answer 102 stands for no position. It is given for a column past the fifth position, for
    // the last argument false, for a column that isn't a position, and for a row that doesn't
    // exist.
    EXPECT_EQ(list()->ColToSpan(first + 5, 0, true), 102);
    EXPECT_EQ(list()->ColToSpan(first + 1, 0, false), 102);
    EXPECT_EQ(list()->ColToSpan(lxcolloc::Total, 0, true), 102);
    EXPECT_EQ(list()->ColToSpan(first, 7, true), 102);
}

// The scanner's exclusion horizons follow the context horizons only while exclusion words are in
// use; otherwise they stay at the hit.
TEST_F(CollocateList, ExclusionHorizonsFollowTheContextHorizons)
{
    h->fSettings.context_horizons[0] = -3;
    h->fSettings.context_horizons[1] = 4;
    for (const bool inUse : {true, false}) {
        h->fSettings.exclusion_words_in_use = inUse;
        // The run state outlives the call, and SetUp has already had the span computed once.
        // Starting from 1 and 99, which are never right answers, shows that both values are
        // written in both passes, including the return to 50.
        KwickerRunState().exclusionLeft = 1;
        KwickerRunState().exclusionRight = 99;
        ASSERT_TRUE(list()->ComputeLeftAndRightSpan());
        EXPECT_EQ(KwickerRunState().exclusionLeft, inUse ? 47 : 50);
        EXPECT_EQ(KwickerRunState().exclusionRight, inUse ? 54 : 50);
    }
}

// The search-word cell: empty for the hit itself, every search word for merged ones.
TEST_F(CollocateList, SearchWordCells)
{
    h->SearchWords().AddedSearchWords(QStringLiteral("Lord"));
    h->SearchWords().AddedSearchWords(QStringLiteral("King"));
    TCollocateEntryRec32 r = colRec("a", 0, {1});
    r.search_word = QStringLiteral("Lord");
    add(r);
    add(colRec("b", lxcolloc::HitItself, {1}));
    add(colRec("c", lxcolloc::MergedSearchWords, {1}));
    // The cells show the search words in lower case although they were added as "Lord" and "King";
    // merged ones are joined by a slash within brackets.
    const QStringList expected{QStringLiteral("lord"), QString(), QStringLiteral("(lord/king)")};
    for (int row = 0; row < 3; ++row) {
        // The row is passed as a copy, so the loop and the index into the expected texts don't
        // depend on what the call does with its argument.
        int r2 = row;
        EXPECT_EQ(list()->DrawgridDataRec(lxcolloc::With, r2, 0).text, expected[row]) << row;
    }
    int r0 = 0;
    EXPECT_EQ(list()->DrawgridDataRec(lxcolloc::Word, r0, 0).text, QStringLiteral("a"));
}

// The reversed word sort and the word search see the word alone, never its prefix or suffix.
TEST_F(CollocateList, ReversedSortAndWordSearchUseTheWordAlone)
{
    const char *words[] = {"bat", "tab", "ab", "cab"};
    for (const char *w : words) {
        TCollocateEntryRec32 r = colRec(w, 0, {1});
        r.prefix = QStringLiteral("z");
        r.suffix = QStringLiteral("a");
        add(r);
    }
    list()->word_sort_choice = 1;
    list()->Set1Sort(0, lxcolloc::Word, false);
    list()->DoASort(-1, 0, list()->Count() - 1);
    QStringList sorted;
    for (int i = 0; i < list()->Count(); ++i)
        sorted << list()->CollocateData(i).word;
    // Read backwards the words are "ba", "bac", "bat" and "tab", which gives this order. If prefix
    // and suffix counted, the keys would be "abaz", "abacz", "abatz" and "atabz", and "ab" would
    // fall behind "tab".
    EXPECT_EQ(sorted, (QStringList{QStringLiteral("ab"), QStringLiteral("cab"),
                                   QStringLiteral("tab"), QStringLiteral("bat")}));
    const int cab = int(sorted.indexOf(QStringLiteral("cab")));
    EXPECT_EQ(list()->Find_PosWordStr(QStringLiteral("CAB"), true, true, true, false, cab), cab);
    // The search begins with the given row and may return it: "ab" is also row 0, but the start
    // row already contains it within "cab".
    EXPECT_EQ(list()->Find_PosWordStr(QStringLiteral("ab"), false, false, true, false, cab), cab);
    // These two texts would match only if the prefix "z" or the suffix "a" were joined to the
    // word, so neither may be found.
    EXPECT_EQ(list()->Find_PosWordStr(QStringLiteral("zcab"), false, false, false, false, cab), -1);
    EXPECT_EQ(list()->Find_PosWordStr(QStringLiteral("caba"), false, false, false, false, cab), -1);
}

TEST_F(CollocateList, SortsByTotalsPositionsMeasuresAndWords)
{
    // The rows are added out of alphabetical order, with totals 6, 3 and 13 and first positions 0,
    // 2 and 1. Each sort below therefore has one possible result, and none has equal keys.
    add(colRec("b", 0, {0, 0, 5, 0, 1}));
    add(colRec("a", 0, {2, 0, 1, 0, 0}));
    add(colRec("c", 0, {1, 0, 9, 3, 0}));
    const auto words = [&] {
        QString w;
        for (int i = 0; i < list()->Count(); ++i)
            w += list()->CollocateData(i).word;
        return w;
    };
    list()->Set1Sort(0, lxcolloc::Total, false);
    list()->DoASort(-1, 0, list()->Count() - 1);
    EXPECT_EQ(words(), QStringLiteral("abc"));
    list()->Set1Sort(0, list()->FirstPositionColumn(), false);
    list()->DoASort(-1, 0, list()->Count() - 1);
    EXPECT_EQ(words(), QStringLiteral("bca"));
    EXPECT_EQ(list()->CollocateSettings.Current_CollocFreqnum, 0);
    list()->SetSortAlphAscending();
    list()->DoASort(-1, 0, list()->Count() - 1);
    EXPECT_EQ(words(), QStringLiteral("abc"));

    // A measure column before the measures exist: told, and the rows keep their order.
    int told = 0;
    list()->OnAssociationNotComputed = [&] { ++told; };
    list()->Set1Sort(0, lxcolloc::FirstMeasure + 1, false);
    EXPECT_EQ(told, 1);
    list()->DoASort(-1, 0, list()->Count() - 1);
    EXPECT_EQ(words(), QStringLiteral("abc"));
    // The flag is set by hand in place of a real computation. The column must then be chosen
    // again, because the first choice was refused.
    list()->CollocateSettings.saved_relationships_computed = true;
    for (int i = 0; i < list()->Count(); ++i)
        list()->At(i)->data.measures[1] = float(3 - i);
    list()->Set1Sort(0, lxcolloc::FirstMeasure + 1, false);
    EXPECT_EQ(list()->SortSystem(0), lxcolloc::FirstMeasure + 1);
    list()->DoASort(-1, 0, list()->Count() - 1);
    EXPECT_EQ(words(), QStringLiteral("cba"));
    EXPECT_EQ(told, 1);
}

// The cloud gives each row once, weighted by its column, then an all-zero datum.
TEST_F(CollocateList, CloudWalkGivesEachRowOnce)
{
    add(colRec("cat", 0, {1, 0, 3, 0, 2}));
    add(colRec("dog", 0, {0, 1, 0, 0, 0}));
    EXPECT_FALSE(list()->CloudDataNeedsSorting());
    // The same datum is used for each call, so the last one shows that the old word, frequency and
    // rank are cleared at the end of the rows.
    TCloudDatum d;
    list()->GetNextCloudDatum(d);
    EXPECT_EQ(d.word, QStringLiteral("cat"));
    // The weight is the row's total, 1 + 3 + 2 = 6, and the rank simply follows the order of the
    // walk.
    EXPECT_EQ(d.frequency, 6);
    EXPECT_EQ(d.rank, 1);
    list()->GetNextCloudDatum(d);
    EXPECT_EQ(d.word, QStringLiteral("dog"));
    EXPECT_EQ(d.rank, 2);
    list()->GetNextCloudDatum(d);
    EXPECT_TRUE(d.word.isEmpty());
    EXPECT_EQ(d.frequency, 0);
    EXPECT_EQ(d.rank, 0);

    // A measure column isn't in the order of the rows, so the list asks for the cloud's data to be
    // sorted first.
    list()->cloud_column = lxcolloc::FirstMeasure;
    EXPECT_TRUE(list()->CloudDataNeedsSorting());
}

// Joined forms add their totals and counts to their head; texts take the largest.
TEST_F(CollocateList, LemmaTotalsOfJoinedForms)
{
    TCollocateEntryRec32 head = colRec("go", 0, {1, 0, 3, 0, 0});
    head.text_count = 2;
    add(head);
    TCollocateEntryRec32 form = colRec("went", 0, {0, 0, 1, 4, 0});
    form.text_count = 5;
    add(form);
    add(colRec("cat", 0, {1, 0, 0, 0, 0}));
    // Joining makes row 1 a form of row 0. Pack then removes it from the rows, so "cat" moves up
    // to row 1, and only after that are the lemma totals worked out.
    ASSERT_TRUE(list()->Join(0, 1, uNotUndoable));
    list()->Pack();
    list()->DoPostJoinOrUnjoiningOperation();
    EXPECT_TRUE(list()->lemmas_joined);
    const TCollocateEntryRec32 g = list()->CollocateData(0);
    // The head has 4 and its form 5, together 9. Left is 1 + 0 and right 0 + 4, but the texts are
    // the larger of 2 and 5, since both forms can occur in the same text and adding would count it
    // twice.
    EXPECT_EQ(g.lemma_total, 9);
    EXPECT_EQ(g.lemma_left, 1);
    EXPECT_EQ(g.lemma_right, 4);
    EXPECT_EQ(g.lemma_texts, 5);
    // The counts are added position by position, {1, 0, 3, 0, 0} and {0, 0, 1, 4, 0}, and the
    // largest is taken from the sums: 4, not the form's own maximum added to the head's.
    EXPECT_EQ(g.lemma_position_counts, (std::vector<std::int32_t>{1, 0, 4, 4, 0}));
    EXPECT_EQ(g.lemma_max_position_count, 4);
    EXPECT_EQ(list()->LemmaFrequencies(lxcolloc::Total, 0), 9.0f);
    EXPECT_EQ(list()->CollocateData(1).lemma_total, 0);
    EXPECT_EQ(list()->LemmaListFromThisList(), QStringList{QStringLiteral("go -> went")});

    // The head's number cells carry the lemma mark with the lemma's totals; a row without
    // forms shows its own counts unmarked.
    list()->show_counts = true;
    // The lambda takes column and row by value, which gives the call variables of its own to work
    // on.
    const auto cell = [&](int column, int row) { return list()->DrawgridDataRec(column, row, 0); };
    EXPECT_TRUE(cell(lxcolloc::Total, 0).lemma_mark);
    EXPECT_EQ(cell(lxcolloc::Total, 0).value, 9.0);
    EXPECT_EQ(cell(list()->FirstPositionColumn() + 2, 0).value, 4.0);
    EXPECT_FALSE(cell(list()->FirstPositionColumn(), 1).lemma_mark);
    EXPECT_EQ(cell(list()->FirstPositionColumn(), 1).value, 1.0);
    EXPECT_FALSE(cell(lxcolloc::Word, 0).lemma_mark);
}

// A collocate found as a form of the lemma list marks its word cell.
TEST_F(CollocateList, LemmatisedCollocatesMarkTheirWordCell)
{
    TCollocateEntryRec32 form = colRec("go", 0, {1});
    form.is_lemmatised = true;
    add(form);
    add(colRec("cat", 0, {1}));
    for (const int row : {0, 1}) {
        int r = row;
        // This mark comes from the record's flag alone, with no joined forms. It is on the word
        // cell, whereas the mark for joined forms is on the number cells.
        EXPECT_EQ(list()->DrawgridDataRec(lxcolloc::Word, r, 0).lemma_mark, row == 0);
    }
}

// The lemma check runs at the tool's own stage only; then heads carry their forms' totals and
// the holder's lemmas-joined byte is set.
TEST_F(CollocateList, LemmaCheckAtTheToolsStage)
{
    // The lemma settings belong to the tool and not to the holder, so they are kept here and put
    // back at the end of the test.
    const std::uint32_t before = GetLemmaListSettings(current_tool_var);
    SetLemmaListSettings(current_tool_var, 0x0002);
    add(colRec("went", 0, {0, 0, 1, 4, 0}));
    add(colRec("go", 0, {1, 0, 3, 0, 0}));
    add(colRec("gone", 0, {0, 2, 0, 0, 0}));
    TLemMatchStopRelHolder store;
    // The head comes first in each pair and the form second. The head "go" is the middle row here,
    // so forms are found both before and after it.
    store.SetLemmaVariants({{QStringLiteral("go"), QStringLiteral("went")},
                            {QStringLiteral("go"), QStringLiteral("gone")}});
    // With these settings a call for stage 1 must leave the list alone, so the three rows stay and
    // nothing is marked as joined.
    list()->CheckLemmas(store, 1, false, false);
    EXPECT_EQ(list()->Count(), 3);
    EXPECT_FALSE(list()->lemmas_joined);
    list()->CheckLemmas(store, 2, false, false);
    list()->Pack();
    ASSERT_EQ(list()->Count(), 1);
    EXPECT_TRUE(list()->lemmas_joined);
    // The forms' totals are added to the head's: went 5, go 4 and gone 2 make 11.
    EXPECT_EQ(list()->CollocateData(0).lemma_total, 11);
    EXPECT_EQ(reinterpret_cast<const std::uint8_t *>(&h->fSettings)[1777], 1);
    SetLemmaListSettings(current_tool_var, before);
}

// A saved concordance whose collocate list is of version 10: its records are read at the
// level that the file's settings byte 1763 gives.
TEST_F(CollocateList, OldListsInASavedConcordanceReadAtTheFilesRecordLevel)
{
    h->SearchWords().AddedSearchWords(QStringLiteral("lord"));
    h->SearchWords().AddedSearchWords(QStringLiteral("king"));
    add(colRec("x", 0, {1}));
    h->fSettings.collocates_computed = 1;
    h->WorkDoneFromSettings();
    const QString path = home.file(QStringLiteral("old.cnc"));
    ASSERT_TRUE(h->SaveToFile(path, 0, 0, 96));
    const QByteArray list23 = savedList();
    const QByteArray file = lxtest::FileBytes(path);
    // The list must be the very end of the file, because below it is cut off by its length and
    // another put in its place.
    ASSERT_TRUE(file.endsWith(list23));
    // The settings start at byte 525 of the file, so their byte 1763, which gives the record
    // level, is byte 2288 of the file.
    constexpr qsizetype kSettingsAt = 57 + 464 + 4;

    const QByteArray head20 = colFloat(0) + colInt32(3) + colInt32(4) + colInt32(1) + colInt32(3);
    for (int level : {1, 2}) {
        SCOPED_TRACE(level);
        // This empties the first holder's list on each pass. That does no harm, because the file
        // and the saved list were both taken as bytes before the loop.
        QByteArray list10 = headWithVersion(1, 10) + head20 + colText(QStringLiteral("ox"), true) +
                            colCounts({1, 0, 0, 3, 0}) + colInt32(1);
        if (level > 1)
            list10 += colInt32(4);
        list10 += QByteArray(2, '\0');
        QByteArray bytes = file.left(file.size() - list23.size()) + list10;
        // The level must match the record built above. At level 1 the record has no text count, so
        // a reader expecting one would take the entry's closing bytes for it.
        bytes[kSettingsAt + 1763] = char(level);
        const QString in = home.file(QStringLiteral("in.cnc"));
        ASSERT_TRUE(lxtest::WriteFileBytes(in, bytes));
        TConcordanceHolder back(nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(back.ReadWholeFromFile(in, 0).ok);
        EXPECT_EQ(back.ReadContext().CollocateRecordLevel, level);
        ASSERT_EQ(back.Collocates()->Count(), 1);
        const TCollocateEntryRec32 r = back.Collocates()->CollocateData(0);
        EXPECT_EQ(r.word, QStringLiteral("ox"));
        EXPECT_EQ(r.sw_index, 1);
        // An old record holds only the index, so the word is looked up among the search words
        // saved in the same file, where 1 is "king".
        EXPECT_EQ(r.search_word, QStringLiteral("king"));
        EXPECT_EQ(r.text_count, level > 1 ? 4 : 0);
    }
}

// A list of 8-bit texts writes its words as Latin-1 bytes: characters above U+00FF come back
// as "?".
TEST_F(CollocateList, AnEightBitListKeepsLatin1Texts)
{
    // The format must be set before saving, since it decides whether the list writes one or two
    // bytes for each character.
    h->Concordance()->SetTextFormat(1);
    TCollocateEntryRec32 r = colRec("\u00e9t\u00e9", 0, {1, 0, 3, 0, 2});
    // U+0101 doesn't fit in one byte. It must become a question mark and not its low byte 0x01,
    // which would read back as a control character.
    r.suffix = QStringLiteral("\u0101");
    add(r);
    const QByteArray bytes = savedList();
    EXPECT_TRUE(bytes.contains(colText(QStringLiteral("\u00e9t\u00e9"), false)));
    ASSERT_TRUE(readList(bytes));
    EXPECT_EQ(list()->StringKind(), 0);
    EXPECT_EQ(list()->CollocateData(0).word, QStringLiteral("\u00e9t\u00e9"));
    EXPECT_EQ(list()->CollocateData(0).suffix, QStringLiteral("?"));
}
