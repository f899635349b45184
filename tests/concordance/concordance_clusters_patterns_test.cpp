// The clusters and patterns of a concordance: their rows' stream forms, older and damaged lists,
// the computations against plain references on generated lines, the linking of related
// clusters against the pairwise way, and both lists in a saved concordance.

#include "concordance/concordance_holder.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/system/globals.h"
#include "runtime/search/char_classes.h"
#include "runtime/streams.h"
#include "tests/support/file_bytes.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/suite_home.h"

#include <QBuffer>
#include <QRandomGenerator>

#include <gtest/gtest.h>
#include <map>
#include <vector>

namespace {

// A line of blank-separated words; "*" before a word marks the hit (else the first word) and
// "|n" after it gives the word barrier n. Each word gets its context position (the hit 50).
TKwickerEntryRec lineOf(const QString &notation)
{
    // Where one word lies in the built text. The start is an absolute offset here and is turned
    // into an offset from the hit only when the records are made below, because the hit may be
    // marked on a word that comes later in the notation.
    struct W
    {
        int start;
        int len;
        std::uint8_t barrier;
    };
    TKwickerEntryRec r;
    QString text;
    std::vector<W> words;
    int hit = 0;
    for (QString token : notation.split(u' ', Qt::SkipEmptyParts)) {
        if (token.startsWith(u'*')) {
            hit = int(words.size());
            token.remove(0, 1);
        }
        std::uint8_t barrier = 0;
        // The star is already gone, so a bar at index 0 would leave no word before it; such a
        // token is kept whole as a word. Otherwise the digits after the bar become the barrier and
        // the token is cut there: "L1|2" gives the word "L1" with barrier 2.
        if (const qsizetype bar = token.indexOf(u'|'); bar > 0) {
            barrier = std::uint8_t(token.mid(bar + 1).toInt());
            token.truncate(bar);
        }
        // The start is taken before the word is appended, so it is the length of the text so far.
        // For "a *cat" the text becomes "a cat ", with "a" at 0 and "cat" at 2.
        words.push_back({int(text.size()), int(token.size()), barrier});
        text += token + u' ';
    }
    r.conc_line = text;
    // The notation must hold at least one word, since the hit index is used without a check. With
    // no star the index stays 0 and the first word is the hit.
    r.base.midpoint = std::int16_t(words[size_t(hit)].start);
    r.base.hit_characters = words[size_t(hit)].len;
    std::vector<TSortInfoRec> left, right;
    for (int w = 0; w < int(words.size()); ++w) {
        // The hit lands on 50 and its neighbours count away from it. In "a *cat" the hit index is
        // 1, so "a" gets 50 + 0 - 1 = 49, which is index 4 of the eleven fixed positions, and its
        // start is stored as 0 - 2 = -2. Words below 0 or above 100 stay in the text but get no
        // record.
        const int span = 50 + w - hit;
        const TSortInfoRec rec{std::int16_t(words[size_t(w)].start - r.base.midpoint),
                               std::int16_t(words[size_t(w)].len), words[size_t(w)].barrier, 0};
        if (span >= 45 && span <= 55)
            r.base.fixed_sort_positions[span - 45] = rec;
        else if (span < 45 && span >= 0)
            left.insert(left.begin(), rec); // index 0 is position 44
        else if (span > 55 && span <= 100)
            right.push_back(rec); // index 0 is position 56
    }
    for (const TSortInfoRec &s : left)
        r.other_left_collocs.Add(s);
    for (const TSortInfoRec &s : right)
        r.other_right_collocs.Add(s);
    return r;
}

// Runs a save function against a memory buffer and returns what it wrote. A save that reports
// false fails the test but does not stop it, so the bytes returned may then be incomplete.
template <typename F> QByteArray bytesOf(F write)
{
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    EXPECT_TRUE(write(buf));
    return buf.data();
}

QByteArray le32(std::int32_t v)
{
    QByteArray b(4, '\0');
    qToLittleEndian<std::int32_t>(v, b.data());
    return b;
}

// An 8-bit text as WriteUnknownLengthPointer writes it.
QByteArray text8(const char *s)
{
    return le32(std::int32_t(qstrlen(s))) + QByteArray(s);
}

// Builds the 16-bit counterpart of text8: the prefix counts UTF-16 units, not bytes, and each unit
// follows with its low byte first. "ABC\t1" therefore gives the number 5 and then ten bytes.
QByteArray string16(const QString &s)
{
    QByteArray b = le32(std::int32_t(s.size()));
    for (QChar c : s)
        b += char(c.unicode() & 0xFF), b += char(c.unicode() >> 8);
    return b;
}

// The list is emptied before reading, so rows left by an earlier read or by the test's own set-up
// cannot be mistaken for rows that came from the bytes. The result is that of ReadFromStream,
// which the truncation test expects to be false.
template <typename L> bool readInto(L &list, const QByteArray &bytes)
{
    QBuffer buf;
    buf.setData(bytes);
    buf.open(QIODevice::ReadOnly);
    list.Clear();
    return list.ReadFromStream(buf);
}

// Supplies holders and lines on top of the settings library, which outlives a single test. SetUp
// keeps the stored settings and writes known values over the ones that decide what is counted, and
// TearDown puts the kept ones back, so a test may change the library freely through setLibrary.
class ClustersAndPatterns : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetCurrentTool(0);
        GetConcSaveRec(&m_library);
        TConcSettingsRec32 rec = m_library;
        rec.min_cluster_length = 2;
        rec.max_cluster_length = 4;
        // These values let everything be counted unless a test says otherwise. With stop level 0
        // any barrier other than 0 breaks a cluster, the length limit must be exceeded, so 0
        // admits words of one letter, and the frequency limit need only be reached, so 1 admits
        // words seen once.
        rec.collocates_stop_at = 0;
        rec.min_collocate_length = 0;
        rec.min_collocate_frequency = 1;
        SetConcSaveRec(rec);
        global_panic_state = 0;
    }
    void TearDown() override { SetConcSaveRec(m_library); }

    // A holder whose settings take the library's, with the window and lengths given.
    std::unique_ptr<TConcordanceHolder> holder(int left = 5, int right = 5, int shortest = 2,
                                               int longest = 4)
    {
        auto h = std::make_unique<TConcordanceHolder>(nullptr, nullptr, nullptr, nullptr);
        // The settings are copied at this moment, so a test that changes the library has to call
        // setLibrary before it asks for a holder. The window and lengths are then overwritten from
        // the arguments, whatever the library holds.
        GetConcSaveRec(&h->fSettings);
        h->fSettings.cluster_window_left = std::int16_t(left);
        h->fSettings.cluster_window_right = std::int16_t(right);
        h->fSettings.min_cluster_length = std::int16_t(shortest);
        h->fSettings.max_cluster_length = std::int16_t(longest);
        // Case is kept by default so that expected texts can be written as they stand in the
        // notation; tests of case folding turn this off on the holder they get.
        h->fSettings.case_sensitive = 1;
        return h;
    }
    // Appends one line to the holder's concordance. Lines keep the order of the calls, which lets
    // a test address the line it has just added by its own loop index.
    static void addLine(TConcordanceHolder &h, const QString &notation)
    {
        TConcordanceList &lines = *h.Concordance();
        lines.Add(std::make_unique<TConcordanceEntry>(&lines, &h, lineOf(notation)));
    }
    // Turns the cluster list into a map from text to frequency, so that comparisons do not depend
    // on the order of the rows. Two rows with the same text would fold into one entry holding the
    // later frequency; tests that care about order look at the list itself.
    static std::map<QString, std::int32_t> clustersOf(const TConcordanceHolder &h)
    {
        std::map<QString, std::int32_t> out;
        for (int i = 0; i < h.ClusterList()->Count(); ++i)
            out[h.ClusterList()->ClusterData(i).line] = h.ClusterList()->ClusterData(i).frequency;
        return out;
    }
    // Reads the whole record, lets the caller change what it needs and writes it back, so the
    // fields not touched keep the values from SetUp or from an earlier call. Changes add up within
    // a test, which is why the table-driven tests set their fields again for each row.
    static void setLibrary(const std::function<void(TConcSettingsRec32 &)> &change)
    {
        TConcSettingsRec32 rec{};
        GetConcSaveRec(&rec);
        change(rec);
        SetConcSaveRec(rec);
    }

    TConcSettingsRec32 m_library{};
    lxtest::SuiteHome home;
    lxtest::ScopedRecordingDialogs dialogs;
};

} // namespace

// --- stream forms ---

TEST_F(ClustersAndPatterns, ClusterEntryGoldenBytes)
{
    auto h = holder();
    TConcordanceClusterList &list = *h->ClusterList();
    // The entry is given its list and holder but is not added to the list, because only the form
    // of a single row is checked. The initialiser runs in the order frequency, length in words,
    // text, related text, whereas the stream puts the text before the length.
    TConcordanceClusterEntry e(&list, h.get(),
                               {3, 2, QStringLiteral("AB"), QStringLiteral("ABC\t1")});
    const QByteArray expected = le32(3)                               // frequency
                                + text8("AB")                         // the text, 8-bit
                                + le32(2)                             // length in words
                                + string16(QStringLiteral("ABC\t1")); // related clusters
    EXPECT_EQ(bytesOf([&](QIODevice &s) { return e.SaveToStream(s); }), expected);

    h->Concordance()->SetUnicode(true);
    const QByteArray wide = bytesOf([&](QIODevice &s) { return e.SaveToStream(s); });
    // Skips the four bytes of the frequency and takes the next eight: the count 2 and two UTF-16
    // units. The explicit size 4 is needed because the literal holds zero bytes, at the first of
    // which a plain C string would end.
    EXPECT_EQ(wide.mid(4, 8), le32(2) + QByteArray("A\0B\0", 4)); // UTF-16 text
}

TEST_F(ClustersAndPatterns, PatternRowGoldenBytes)
{
    auto h = holder();
    TPatternsList &list = *h->PatternList();
    // The trailing sw_number belongs to the version 11 row; a version 10 row ends after the words,
    // as Version10ListsRead shows. The version is therefore set before the row is written.
    list.SetVersionNumber(11);
    TPatternEntryRec rec;
    rec.freqs[4] = 2;
    rec.ws[4] = QStringLiteral("A");
    rec.freqs[10] = 1;
    rec.ws[10] = QStringLiteral("THE");
    rec.sw_number = 7;
    TPatternEntry e(&list, h.get(), rec);
    QByteArray expected;
    for (int k = 0; k < 11; ++k)
        expected += le32(rec.freqs[size_t(k)]); // 44 bytes of frequencies
    // The words follow all the frequencies instead of being paired with them. An unused position
    // still takes its place as a bare length of 0, so position k can be found only by stepping
    // over the words before it.
    for (int k = 0; k < 11; ++k)                // the words, positions 45 to 55
        expected += k == 4 ? text8("A") : (k == 10 ? text8("THE") : le32(0));
    expected += le32(7); // sw_number
    const QByteArray got = bytesOf([&](QIODevice &s) { return e.SaveToStream(s); });
    EXPECT_EQ(got, expected);

    TPatternEntry back(&list, h.get());
    QBuffer buf;
    buf.setData(got);
    buf.open(QIODevice::ReadOnly);
    ASSERT_TRUE(back.ReadFromStream(buf));
    EXPECT_EQ(back.data.ws[10], QStringLiteral("THE"));
    EXPECT_EQ(back.data.sw_number, 7);
}

// Checks one cluster row as the grid, the numeric access and the word cloud see it. The related
// text is stored with a tab between a cluster and its frequency, and the grid turns "OF THE\t12"
// into "OF THE(12)"; the blank that stands before the second tab is kept, giving "THE SEA (3)".
TEST_F(ClustersAndPatterns, ClusterCells)
{
    auto h = holder();
    TConcordanceClusterList &list = *h->ClusterList();
    list.Add(std::make_unique<TConcordanceClusterEntry>(
        &list, h.get(),
        TClusterEntryRec{7, 3, QStringLiteral("OF THE SEA"),
                         QStringLiteral("OF THE\t12,THE SEA \t3")}));
    int row = 0;
    EXPECT_EQ(list.DrawgridDataRec(1, row, 0).text, QStringLiteral("OF THE SEA"));
    EXPECT_EQ(list.DrawgridDataRec(5, row, 0).text, QStringLiteral("OF THE(12),THE SEA (3)"));
    EXPECT_EQ(list.DrawgridDataRec(2, row, 0).value, 7.0);
    EXPECT_EQ(list.DrawgridDataRec(4, row, 0).value, 3.0);
    EXPECT_EQ(list.NumericalData(0, 0).value, 1.0f);
    // The cloud calls walk the list one row at a time. The first gives the only row, and the
    // second, past the end, answers with an empty word, which is how a caller can tell that the
    // rows are used up.
    TCloudDatum d;
    list.GetNextCloudDatum(d);
    EXPECT_EQ(d.word, QStringLiteral("OF THE SEA"));
    EXPECT_EQ(d.frequency, 7);
    list.GetNextCloudDatum(d);
    EXPECT_TRUE(d.word.isEmpty());
}

// Columns past the related clusters: a set column shows the set text, another text column a
// fixed text of its own, a numeric one the parsed value.
TEST_F(ClustersAndPatterns, ClusterFurtherColumns)
{
    auto h = holder();
    TConcordanceClusterList &list = *h->ClusterList();
    list.Add(std::make_unique<TConcordanceClusterEntry>(
        &list, h.get(), TClusterEntryRec{2, 2, QStringLiteral("OF THE"), QString()}));
    list.Get(0)->SetCategoryString(QStringLiteral("noun"));
    TGridHeaderList &headings = list.GridHeadings();
    // The column numbers used below depend on this count: with six base headings, 0 to 5, the two
    // added ones become columns 6 and 7. The assertion stops the test if the base set changes,
    // since the later checks would then look at other columns.
    ASSERT_EQ(headings.Count(), 6);
    headings.Add(GridHeading(QStringLiteral("mine"), 8)); // column 6: a set column
    headings.Add(GridHeading(QStringLiteral("note"), 0)); // column 7: a text column
    int row = 0;
    EXPECT_EQ(list.DrawgridDataRec(3, row, 0).text, QStringLiteral("noun"));
    EXPECT_EQ(list.DrawgridDataRec(6, row, 0).text, QStringLiteral("noun"));
    EXPECT_EQ(list.DrawgridDataRec(7, row, 0).text, QStringLiteral("bolol"));
    EXPECT_TRUE(list.DrawgridDataRec(2, row, 0).text.isEmpty());
}

// The holder lists its lists in their order, each with the headings of its own kind.
TEST_F(ClustersAndPatterns, HolderListsAndHeadings)
{
    auto h = holder();
    std::vector<int> kinds;
    for (int i = 0; i < h->LXBaseLists().Count(); ++i)
        kinds.push_back(h->LXBaseLists().Items(i)->ListType());
    EXPECT_EQ(kinds,
              (std::vector<int>{lxlist::Concordance, 5, 12, lxlist::Patterns, lxlist::Clusters, 20,
                                h->fTextFilesWithSearchWord()->ListType()}));

    struct Case
    {
        TLantrovexList kind;
        std::vector<std::uint8_t> headingKinds;
    };
    // The place in each row is the column number. For clusters, column 3 has kind 8, the same kind
    // as the set column added in ClusterFurtherColumns; for patterns, column 0 is followed by
    // eleven text columns, one for each position from L5 to R5.
    const Case cases[] = {{lxlist::Clusters, {1, 0, 1, 8, 1, 0}},
                          {lxlist::Patterns, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}};
    for (const Case &c : cases) {
        const TGridHeaderList base = CopyOfBaseHeadings(c.kind);
        std::vector<std::uint8_t> got;
        for (int i = 0; i < base.Count(); ++i)
            got.push_back(base.GetDatum(i).kind_code);
        EXPECT_EQ(got, c.headingKinds) << int(c.kind);
        const TGridHeaderList &own = c.kind == lxlist::Clusters ? h->ClusterList()->GridHeadings()
                                                                : h->PatternList()->GridHeadings();
        // Compares only the number of headings the holder's own list was given with the base set
        // of its kind. The texts and kinds are checked on the base copy.
        EXPECT_EQ(own.Count(), base.Count()) << int(c.kind);
    }
    EXPECT_EQ(CopyOfBaseHeadings(lxlist::Patterns).GetDatum(1).text, QStringLiteral("L5"));
    EXPECT_EQ(CopyOfBaseHeadings(lxlist::Patterns).GetDatum(11).text, QStringLiteral("R5"));
}

// Clusters are found by their whole text and by a part of it; an 8-bit cluster text becomes the
// code page's characters.
TEST_F(ClustersAndPatterns, ClusterSearchAndConversion)
{
    auto h = holder();
    TConcordanceClusterList &list = *h->ClusterList();
    for (const char *text : {"OF THE SEA", "THE SEA", "IN THE"})
        list.Add(std::make_unique<TConcordanceClusterEntry>(
            &list, h.get(), TClusterEntryRec{1, 2, QString::fromLatin1(text), QString()}));
    EXPECT_EQ(list.Find_WordStr(QStringLiteral("THE SEA"), false), 1);
    EXPECT_EQ(list.Find_WordStr(QStringLiteral("the sea"), true), 1);
    // The whole text must match. "THE" occurs in all three clusters but is none of them by itself,
    // so the result is negative.
    EXPECT_LT(list.Find_WordStr(QStringLiteral("THE"), false), 0);
    struct Case
    {
        const char *pattern;
        bool start, end;
        int index, found;
    };
    // The search looks at the row it is given and does not run on to later ones. "THE" at the
    // start is not found from row 0, "OF THE SEA", although row 1, "THE SEA", would match; it is
    // found when row 1 itself is asked for.
    const Case cases[] = {{"THE", false, false, 0, 0},
                          {"THE", true, false, 0, -1},
                          {"THE", true, false, 1, 1},
                          {"THE", false, true, 2, 2},
                          {"SEA", false, true, 2, -1}};
    // Any negative result is raised to -1 before the comparison, so the table fixes only that
    // nothing was found and not which negative number says so.
    for (const Case &c : cases)
        EXPECT_EQ(std::max(-1, list.Find_PosWordStr(QString::fromLatin1(c.pattern), false, c.start,
                                                    c.end, false, c.index)),
                  c.found)
            << c.pattern << c.index;

    // The text holds one character for each byte, as an 8-bit text does before conversion. In code
    // page 1251 the bytes C0 and E1 are U+0410 and U+0431, while the blank and "B" have the same
    // codes as in ASCII and stay as they are.
    TConcordanceClusterEntry e(&list, h.get(),
                               {1, 2, QString::fromLatin1("\xC0\xE1 B"), QString()});
    e.ConvertEntryToUnicode(1251);
    EXPECT_EQ(e.data.line, QStringLiteral("\u0410\u0431 B"));
}

// A list of version 10 (made from a saved one: its version set to 10 and its rows in the older
// form) reads back; clusters get no length or related text, pattern rows sw_number 0.
TEST_F(ClustersAndPatterns, Version10ListsRead)
{
    auto h = holder();
    TConcordanceClusterList &clusters = *h->ClusterList();
    clusters.Add(std::make_unique<TConcordanceClusterEntry>(
        &clusters, h.get(), TClusterEntryRec{5, 2, QStringLiteral("OF THE"), {}}));
    clusters.Add(std::make_unique<TConcordanceClusterEntry>(
        &clusters, h.get(), TClusterEntryRec{2, 3, QStringLiteral(" OF THE MAN "), {}}));
    QByteArray v11 = bytesOf([&](QIODevice &s) { return clusters.SaveToStream(s); });
    // The exact bytes of both rows in the current form: frequency, text, length in words, an empty
    // related text written as the count 0, and two zero bytes. The test needs them in full,
    // because their size tells where the rows begin.
    const QByteArray rows11 = le32(5) + text8("OF THE") + le32(2) + le32(0) + QByteArray(2, '\0') +
                              le32(2) + text8(" OF THE MAN ") + le32(3) + le32(0) +
                              QByteArray(2, '\0');
    // Everything before these bytes is kept as the older list's header, so the test stops here if
    // the rows do not have the expected form; a cut at the wrong place would spoil the header.
    ASSERT_TRUE(v11.endsWith(rows11));
    QByteArray v10 = v11.left(v11.size() - rows11.size());
    // With the rows removed, the bytes end with a block of 104 bytes and two more. The version
    // number is a 32-bit value 12 bytes into that block, hence the count back from the end. It
    // must be changed along with the rows, since the reader chooses the row form by it.
    qToLittleEndian<std::int32_t>(10, v10.data() + v10.size() - 2 - 104 + 12);
    v10 += le32(5) + text8("OF THE") + QByteArray(2, '\0') + le32(2) + text8(" OF THE MAN ") +
           QByteArray(2, '\0');
    ASSERT_TRUE(readInto(clusters, v10));
    ASSERT_EQ(clusters.Count(), 2);
    EXPECT_EQ(clusters.GetVersionNumber(), 10);
    EXPECT_EQ(clusters.ClusterData(1).line, QStringLiteral(" OF THE MAN "));
    EXPECT_EQ(clusters.ClusterData(1).cluster_length, 0);
    // The older rows carry no length, so it reads back as 0 and is worked out from the text on
    // request. "OF THE" gives 2, and " OF THE MAN " gives 3 in spite of its four blanks.
    clusters.SetClusterLengths();
    EXPECT_EQ(clusters.ClusterData(0).cluster_length, 2);
    EXPECT_EQ(clusters.ClusterData(1).cluster_length, 3); // blanks at the ends do not count
    EXPECT_EQ(clusters.lowest_freq, 2);
    EXPECT_EQ(clusters.highest_freq, 5);

    TPatternsList &patterns = *h->PatternList();
    TPatternEntryRec rec;
    rec.freqs[5] = 4;
    rec.ws[5] = QStringLiteral("CAT");
    rec.sw_number = 9;
    patterns.Add(std::make_unique<TPatternEntry>(&patterns, h.get(), rec));
    QByteArray p11 = bytesOf([&](QIODevice &s) { return patterns.SaveToStream(s); });
    // For this row the sum is 44 + 40 + 7 + 4 = 95 bytes. An empty word costs the four bytes of
    // its length and "CAT" costs four plus three. The next assertion checks that the list really
    // ends with such a row and the two bytes after it.
    const qsizetype row11 = 44 + 10 * 4 + 7 + 4; // frequencies, ten empty words, "CAT", sw_number
    ASSERT_EQ(p11.right(row11 + 2).right(6), le32(9) + QByteArray(2, '\0'));
    QByteArray p10 = p11.left(p11.size() - row11 - 2);
    qToLittleEndian<std::int32_t>(10, p10.data() + p10.size() - 2 - 104 + 12);
    // The older row is the current one without its last four bytes, the sw_number, so 91 of the 95
    // are copied. The header kept in p10 has the same size as the one in p11, which makes its
    // length the offset of the row.
    p10 += p11.mid(p10.size(), row11 - 4) + QByteArray(2, '\0');
    ASSERT_TRUE(readInto(patterns, p10));
    ASSERT_EQ(patterns.Count(), 1);
    EXPECT_EQ(patterns.PatternData(0).ws[5], QStringLiteral("CAT"));
    EXPECT_EQ(patterns.PatternData(0).sw_number, 0);
}

// Pattern rows are ranks (row r holds the r-th commonest word of each position): a list saved
// before the sort block carried its saved-by-this-format flag keeps its row order on reading,
// where other lists are sorted alphabetically.
TEST_F(ClustersAndPatterns, OlderPatternListKeepsItsRowOrder)
{
    auto h = holder();
    TPatternsList &patterns = *h->PatternList();
    const QStringList centre{QStringLiteral("ZEBRA"), QStringLiteral("MOUSE"),
                             QStringLiteral("ANT")};
    // The two columns run in opposite alphabetical order: position 0 reads ZEBRA, MOUSE, ANT and
    // position 5 reads ANT, MOUSE, ZEBRA. An alphabetical sort on position 0 would turn the rows
    // round, so the order checked after reading shows whether one took place.
    for (int r = 0; r < centre.size(); ++r) {
        TPatternEntryRec rec;
        rec.freqs[0] = 3 - r;
        rec.ws[0] = centre[r];
        rec.freqs[5] = 3 - r;
        rec.ws[5] = centre[centre.size() - 1 - r];
        patterns.Add(std::make_unique<TPatternEntry>(&patterns, h.get(), rec));
    }
    QByteArray bytes = bytesOf([&](QIODevice &s) { return patterns.SaveToStream(s); });
    // A list with no rows writes only what comes before the rows, so its size gives the offset of
    // the 104-byte block without any need to know how long the rows of the other list are.
    const QByteArray empty = bytesOf([&](QIODevice &s) {
        TPatternsList none(h.get(), nullptr);
        return none.SaveToStream(s);
    });
    const qsizetype block = empty.size() - 2 - 104;
    // Confirms that the byte about to be cleared is the flag and that the current format sets it.
    // Without this check a shifted layout would let the test change some other byte and prove
    // nothing.
    ASSERT_EQ(bytes.at(block + 17), 1);
    bytes[block + 17] = 0; // as saved by an older format

    ASSERT_TRUE(readInto(patterns, bytes));
    ASSERT_EQ(patterns.Count(), 3);
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(patterns.PatternData(r).ws[0], centre[r]) << r;
        EXPECT_EQ(patterns.PatternData(r).freqs[5], 3 - r) << r;
    }

    // A cluster list saved that way is still sorted by its text.
    TConcordanceClusterList &clusters = *h->ClusterList();
    for (const QString &t : centre)
        clusters.Add(std::make_unique<TConcordanceClusterEntry>(&clusters, h.get(),
                                                                TClusterEntryRec{1, 1, t, {}}));
    QByteArray c = bytesOf([&](QIODevice &s) { return clusters.SaveToStream(s); });
    // The offset found with the empty pattern list is used again here, which rests on both kinds
    // of list having the same layout and length up to this byte.
    c[block + 17] = 0;
    ASSERT_TRUE(readInto(clusters, c));
    ASSERT_EQ(clusters.Count(), 3);
    EXPECT_EQ(clusters.ClusterData(0).line, QStringLiteral("ANT"));
    // The list-base flag the pattern list sets is what keeps the order, whatever the rows.
    EXPECT_TRUE(patterns.rows_are_ranks);
    EXPECT_FALSE(clusters.rows_are_ranks);
    // The same bytes are read a second time with only this flag changed. The order now stays
    // ZEBRA, MOUSE, ANT where the read before gave ANT first, so the difference can come from
    // nothing but the flag. Clearing the list in readInto does not reset it.
    clusters.rows_are_ranks = true;
    ASSERT_TRUE(readInto(clusters, c));
    EXPECT_EQ(clusters.ClusterData(0).line, QStringLiteral("ZEBRA"));
    EXPECT_EQ(clusters.ClusterData(2).line, QStringLiteral("ANT"));
}

// Saves each related text in its older spelling and checks what reading makes of it. A number in
// brackets at the end becomes a tab and the number, with the blank before the bracket kept; a text
// that is tabbed already, has no number there or is empty comes back unchanged.
TEST_F(ClustersAndPatterns, OlderRelatedTextGetsItsTab)
{
    struct Row
    {
        const char *saved;
        const char *read;
    } const rows[] = {
        {"OF THE MAN (3)", "OF THE MAN \t3"},
        {"THE MAN\t3", "THE MAN\t3"},   // already tabbed: left alone
        {"THE MAN (x)", "THE MAN (x)"}, // no number in the brackets
        {"", ""},
    };
    auto h = holder();
    TConcordanceClusterList &list = *h->ClusterList();
    for (const Row &row : rows) {
        list.Clear();
        list.Add(std::make_unique<TConcordanceClusterEntry>(
            &list, h.get(),
            TClusterEntryRec{1, 3, QStringLiteral("A B C"), QString::fromUtf8(row.saved)}));
        const QByteArray bytes = bytesOf([&](QIODevice &s) { return list.SaveToStream(s); });
        ASSERT_TRUE(readInto(list, bytes)) << row.saved;
        EXPECT_EQ(list.ClusterData(0).related_line, QString::fromUtf8(row.read)) << row.saved;
    }
}

// Every cut inside either list makes its reading fail.
TEST_F(ClustersAndPatterns, TruncatedListsFail)
{
    auto h = holder();
    h->Concordance()->SetUnicode(true);
    TConcordanceClusterList &clusters = *h->ClusterList();
    clusters.Add(std::make_unique<TConcordanceClusterEntry>(
        &clusters, h.get(),
        TClusterEntryRec{5, 2, QStringLiteral("OF THE"), QStringLiteral("X\t1")}));
    TPatternsList &patterns = *h->PatternList();
    TPatternEntryRec rec;
    rec.freqs[0] = 1;
    rec.ws[0] = QStringLiteral("A");
    patterns.Add(std::make_unique<TPatternEntry>(&patterns, h.get(), rec));
    const QByteArray c = bytesOf([&](QIODevice &s) { return clusters.SaveToStream(s); });
    const QByteArray p = bytesOf([&](QIODevice &s) { return patterns.SaveToStream(s); });
    // The complete bytes have to read first; otherwise the failures below could have causes other
    // than the cut. Both byte arrays were taken before any reading, so emptying and refilling the
    // lists in the loops does not affect them.
    ASSERT_TRUE(readInto(clusters, c));
    ASSERT_TRUE(readInto(patterns, p));
    for (qsizetype n = 0; n < c.size(); ++n)
        EXPECT_FALSE(readInto(clusters, c.left(n))) << "clusters cut at " << n;
    for (qsizetype n = 0; n < p.size(); ++n)
        EXPECT_FALSE(readInto(patterns, p.left(n))) << "patterns cut at " << n;
}

// --- computing clusters ---

// The window, the lengths and the barriers decide which word runs become clusters.
TEST_F(ClustersAndPatterns, ClusterWindowsAndBarriers)
{
    // One case: the window and the permitted lengths for the holder, the stop level for the
    // library, a line in the notation of lineOf, and the full set of clusters expected from it.
    struct Row
    {
        const char *name;
        int left, right, shortest, longest, stopLevel;
        const char *line;
        std::map<QString, std::int32_t> clusters;
    };
    // Each expected cluster occurs once in its single line, so the texts alone are enough and the
    // frequency 1 is filled in.
    const auto m = [](std::initializer_list<const char *> texts) {
        std::map<QString, std::int32_t> out;
        for (const char *t : texts)
            out[QString::fromUtf8(t)] = 1;
        return out;
    };
    const Row rows[] = {
        // Only two-word clusters starting at 48, 49 and 50: none reaches 52.
        {"window_2_2", 2, 2, 2, 2, 0, "L3 L2 L1 *H R1 R2 R3", m({"L2 L1", "L1 H", "H R1"})},
        // A barrier on the first word of three breaks it; on the last word it does not.
        {"barrier_first", 1, 3, 3, 3, 2, "L1|2 *H R1 R2", m({"H R1 R2"})},
        {"barrier_last", 1, 3, 3, 3, 2, "L1 *H R1|2 R2", m({"L1 H R1"})},
        // A barrier below the stop level does not break; with stop level 0 any barrier does.
        {"barrier_below_level", 1, 3, 3, 3, 3, "L1|2 *H R1 R2", m({"L1 H R1", "H R1 R2"})},
        {"stop_level_0", 1, 3, 3, 3, 0, "L1|1 *H R1 R2", m({"H R1 R2"})},
        // Clusters longer than the window give nothing.
        {"longer_than_window", 1, 1, 3, 3, 0, "L1 *H R1", m({})},
        // Runs end where the line's words end.
        {"short_line", 5, 5, 2, 4, 0, "*H R1", m({"H R1"})},
        {"one_word", 5, 5, 2, 4, 0, "*H", m({})},
    };
    for (const Row &row : rows) {
        // The stop level goes into the library before the holder copies its settings. It is set
        // for each row, because the value from the row before is still there.
        setLibrary(
            [&](TConcSettingsRec32 &r) { r.collocates_stop_at = std::uint8_t(row.stopLevel); });
        auto h = holder(row.left, row.right, row.shortest, row.longest);
        addLine(*h, QString::fromUtf8(row.line));
        h->ComputeClusters(true);
        EXPECT_EQ(clustersOf(*h), row.clusters) << row.name;
        EXPECT_TRUE(h->ClustersComputed()) << row.name;
    }
}

// With no lines both computations return false, but they leave different marks: clusters count as
// computed and patterns do not. Code that asks ClustersComputed therefore cannot conclude that
// there are any clusters.
TEST_F(ClustersAndPatterns, NoLinesStillSetsClustersComputed)
{
    auto h = holder();
    EXPECT_FALSE(h->ComputeClusters(true));
    EXPECT_TRUE(h->ClustersComputed());
    EXPECT_FALSE(h->ComputePatterns());
    EXPECT_FALSE(h->PatternsComputed());
}

// The window's edges take the low bytes of the settings and stay inside the 102 positions.
TEST_F(ClustersAndPatterns, WideWindowIsClamped)
{
    QString line;
    for (int p = 0; p <= 100; ++p)
        line += (p == 50 ? QStringLiteral("*W") : QStringLiteral("W")) + QString::number(p) + u' ';
    // 0x01C8 is 456 and its low byte is 200; 0x00FF stays 255. Both reach far beyond the context,
    // so the result must equal that of a window of 50 and 51, which starts at 50 - 50 = 0 and ends
    // before 50 + 51 = 101, taking in all the words W0 to W100.
    auto wide = holder(0x01C8, 0x00FF, 2, 2); // 200 and 255 after the low byte
    addLine(*wide, line);
    ASSERT_TRUE(wide->ComputeClusters(true));
    auto whole = holder(50, 51, 2, 2);
    addLine(*whole, line);
    whole->ComputeClusters(true);
    EXPECT_EQ(clustersOf(*wide), clustersOf(*whole));
    EXPECT_EQ(wide->ClusterList()->Count(), 100); // W0 W1 to W99 W100
}

// A minimum frequency of 0 lets no seed of the word trees into the lists.
TEST_F(ClustersAndPatterns, MinimumFrequencyZeroKeepsSeedsOut)
{
    setLibrary([](TConcSettingsRec32 &r) { r.min_collocate_frequency = 0; });
    auto h = holder();
    h->fSettings.min_collocate_frequency = 0;
    addLine(*h, QStringLiteral("A *B C"));
    h->ComputeClusters(true);
    EXPECT_EQ(clustersOf(*h), (std::map<QString, std::int32_t>{{QStringLiteral("A B"), 1},
                                                               {QStringLiteral("A B C"), 1},
                                                               {QStringLiteral("B C"), 1}}));
    // A, B and C stand at three different positions with one word each, so a single row holds them
    // all. A seed let in at any position would add a row or take a place in this one.
    h->ComputePatterns();
    ASSERT_EQ(h->PatternList()->Count(), 1);
    EXPECT_EQ(h->PatternList()->PatternData(0).ws[4], QStringLiteral("A"));
}

namespace {
// Generated lines of a small vocabulary, with barriers, case and deleted lines mixed in.
QStringList generatedLines(quint32 seed, int n)
{
    // A fixed seed gives the same lines on each run, so a failure can be repeated. Adding,
    // removing or reordering a draw changes all the text after it.
    QRandomGenerator rng(seed);
    static const char *vocab[] = {"the", "of", "a", "man", "The", "sea", "x", "OF"};
    QStringList out;
    for (int i = 0; i < n; ++i) {
        const int left = int(rng.bounded(8)), right = int(rng.bounded(8));
        QString line;
        for (int w = 0; w <= left + right; ++w) {
            line += w == left ? QStringLiteral("*") : QString();
            line += QString::fromUtf8(vocab[rng.bounded(8)]);
            // About one word in six gets a bar, with a value from 0 to 3. The value 0 is written
            // too and has to behave like no barrier at all.
            if (rng.bounded(6) == 0)
                line += u'|' + QString::number(rng.bounded(4));
            line += u' ';
        }
        out << line;
    }
    return out;
}
} // namespace

// Against a plain count of word tuples over the same lines.
TEST_F(ClustersAndPatterns, ClustersAgreeWithPlainCount)
{
    for (quint32 seed : {1u, 2u, 3u}) {
        // The seeds 1, 2 and 3 give the stop levels 1, 2 and 0, so the run covers the level at
        // which any barrier breaks a cluster as well as two where the value matters.
        const int stopLevel = int(seed % 3);
        setLibrary([&](TConcSettingsRec32 &r) { r.collocates_stop_at = std::uint8_t(stopLevel); });
        auto h = holder(4, 3, 1, 3);
        h->fSettings.case_sensitive = 0;
        const QStringList lines = generatedLines(seed, 200);
        std::map<std::vector<QString>, int> expected;
        for (int i = 0; i < lines.size(); ++i) {
            addLine(*h, lines[i]);
            if (i % 7 == 3) {
                h->Concordance()->SetDeleted(i, true);
                continue;
            }
            // Words by position, with their barriers.
            std::map<int, std::pair<QString, int>> at;
            const QStringList tokens = lines[i].split(u' ', Qt::SkipEmptyParts);
            int hit = 0;
            for (int w = 0; w < tokens.size(); ++w)
                if (tokens[w].startsWith(u'*'))
                    hit = w;
            for (int w = 0; w < tokens.size(); ++w) {
                QString t = tokens[w];
                t.remove(u'*');
                const int bar = t.contains(u'|') ? t.section(u'|', 1).toInt() : 0;
                // The holder ignores case in this test, so the words are counted in upper case:
                // "the", "The" and "THE" are one word, and "of" and "OF" are another.
                at[50 + w - hit] = {t.section(u'|', 0, 0).toUpper(), bar};
            }
            // A window of 4 and 3 covers the positions 46 to 52, with 53 as its open end. A run of
            // three may start at 50, since 50 + 3 = 53, but not at 51; a start at 53 leaves no
            // room even for a single word.
            for (int start = 46; start <= 53; ++start)
                for (int len = 1; len <= 3 && start + len <= 53; ++len) {
                    std::vector<QString> tuple;
                    bool ok = true;
                    for (int p = start; p < start + len && ok; ++p) {
                        ok = at.count(p) != 0;
                        // Only a word with another one after it inside the run can break the run,
                        // so the barrier of the last word is passed over. A value of 0 is no
                        // barrier, and others count from the stop level up: at level 2 a barrier
                        // of 1 does not break and a barrier of 2 does.
                        if (ok && p < start + len - 1 && at[p].second != 0 &&
                            at[p].second >= stopLevel)
                            ok = false;
                        if (ok)
                            tuple.push_back(at[p].first);
                    }
                    if (ok)
                        ++expected[tuple];
                }
        }
        h->ComputeClusters(true);
        std::map<QString, std::int32_t> want;
        for (const auto &[tuple, f] : expected) {
            QStringList words(tuple.begin(), tuple.end());
            want[words.join(u' ')] = f;
        }
        EXPECT_EQ(clustersOf(*h), want) << "seed " << seed;
        const TConcordanceClusterList &list = *h->ClusterList();
        // The map comparison above cannot see the order of the rows, so it is checked here:
        // frequencies may stay equal or fall from row to row.
        for (int i = 1; i < list.Count(); ++i)
            EXPECT_GE(list.ClusterData(i - 1).frequency, list.ClusterData(i).frequency);
        for (int i = 0; i < list.Count(); ++i)
            EXPECT_EQ(list.ClusterData(i).cluster_length, 1 + list.ClusterData(i).line.count(u' '));
    }
}

// --- related clusters ---

namespace {
// Clusters of 1 to 4 words drawn from vocab, each text once.
std::vector<TClusterEntryRec> generatedClusters(quint32 seed, int n,
                                                const std::vector<const char *> &vocab = {
                                                    "A", "AB", "B", "BA", "C", "1", ",", "AB,1"})
{
    QRandomGenerator rng(seed);
    std::map<QString, int> seen;
    std::vector<TClusterEntryRec> out;
    // Draws until n different texts exist, so the vocabulary must be able to form that many or the
    // loop would not end. Eight words in runs of one to four give 8 + 64 + 512 + 4096 = 4680
    // sequences, well above the 400 asked for.
    while (int(out.size()) < n) {
        const int words = 1 + int(rng.bounded(4));
        QStringList w;
        for (int i = 0; i < words; ++i)
            w << QString::fromUtf8(vocab[rng.bounded(quint32(vocab.size()))]);
        const QString text = w.join(u' ');
        // The count is raised after it is tested: the first time a text is drawn gives 0 and it is
        // kept, and each repeat is dropped. Linking is thus tested on texts that are unique.
        if (seen[text]++)
            continue;
        out.push_back({std::int32_t(1 + rng.bounded(50)), words, text, {}});
    }
    return out;
}

// The pointers lead into the vector's own storage, so the vector must not grow or be destroyed
// while they are in use. The link functions write related_line through them, and the tests read
// the results from the vector.
std::vector<TClusterEntryRec *> pointers(std::vector<TClusterEntryRec> &v)
{
    std::vector<TClusterEntryRec *> p;
    for (TClusterEntryRec &c : v)
        p.push_back(&c);
    return p;
}
} // namespace

TEST_F(ClustersAndPatterns, LinkingAgreesWithPairwise)
{
    // The second vocabulary adds empty words (texts with blanks at an end or two together),
    // words that end or begin others, and a blank inside a word's place.
    const std::vector<const char *> words = {"A", "AB", "BAB", "B", "", "BA", "ABA", "A B", "1"};
    for (quint32 seed : {7u, 8u, 9u, 10u, 11u}) {
        // Seeds 7 to 9 use the ordinary vocabulary, which has words holding a comma, the character
        // that also separates the related entries. Seeds 10 and 11 use the one with empty words
        // and blanks.
        std::vector<TClusterEntryRec> fast =
            seed < 10 ? generatedClusters(seed, 400) : generatedClusters(seed, 400, words);
        std::vector<TClusterEntryRec> slow = fast;
        auto pf = pointers(fast);
        auto ps = pointers(slow);
        LinkRelatedClusters(pf);
        LinkRelatedClustersPairwise(ps);
        int linked = 0;
        for (size_t i = 0; i < fast.size(); ++i) {
            EXPECT_EQ(fast[i].related_line, slow[i].related_line) << fast[i].line.toStdString();
            linked += fast[i].related_line.isEmpty() ? 0 : 1;
        }
        // Two functions that linked nothing would agree as well, so more than 100 of the 400
        // clusters must have received a related text.
        EXPECT_GT(linked, 100);
        // Linking again finds every entry already present.
        LinkRelatedClusters(pf);
        LinkRelatedClustersPairwise(ps);
        for (size_t i = 0; i < fast.size(); ++i)
            EXPECT_EQ(fast[i].related_line, slow[i].related_line) << fast[i].line.toStdString();
    }
}

TEST_F(ClustersAndPatterns, LinkingCases)
{
    // Each entry is a text, a tab and its frequency, joined by commas in the order of the input. A
    // candidate is left out only if its text is already inside the list built so far, not the
    // other way round: for "THE", "OF THE" is listed first and "OF THE SEA" still follows, while
    // "THE SEA" is then skipped.
    std::vector<TClusterEntryRec> c = {
        {4, 2, QStringLiteral("OF THE"), {}},     {3, 3, QStringLiteral("OF THE SEA"), {}},
        {2, 3, QStringLiteral("OF THE MAN"), {}}, {2, 2, QStringLiteral("THE SEA"), {}},
        {5, 1, QStringLiteral("THE"), {}},
    };
    auto p = pointers(c);
    LinkRelatedClusters(p);
    // "THE" is already inside a listed text wherever it would come after one.
    EXPECT_EQ(c[0].related_line, QStringLiteral("OF THE SEA\t3,OF THE MAN\t2"));
    EXPECT_EQ(c[1].related_line, QStringLiteral("OF THE\t4,THE SEA\t2"));
    EXPECT_EQ(c[2].related_line, QStringLiteral("OF THE\t4"));
    EXPECT_EQ(c[3].related_line, QStringLiteral("OF THE SEA\t3"));
    // "THE SEA" is inside "OF THE SEA", listed before it.
    EXPECT_EQ(c[4].related_line, QStringLiteral("OF THE\t4,OF THE SEA\t3,OF THE MAN\t2"));
}

// --- patterns ---

TEST_F(ClustersAndPatterns, PatternsOfThreeLines)
{
    auto h = holder();
    addLine(*h, QStringLiteral("a *cat"));
    addLine(*h, QStringLiteral("a *dog"));
    addLine(*h, QStringLiteral("the *cat"));
    ASSERT_TRUE(h->ComputePatterns());
    const TPatternsList &list = *h->PatternList();
    // The number of rows is the largest number of different words at any position. Position 49 has
    // "a" and "the", and position 50 has "cat" and "dog". A row joins words of equal rank and not
    // words of one line: row 1 holds "the" and "dog", which no line has together.
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.PatternData(0).ws[4], QStringLiteral("a"));
    EXPECT_EQ(list.PatternData(0).freqs[4], 2);
    EXPECT_EQ(list.PatternData(1).ws[4], QStringLiteral("the"));
    EXPECT_EQ(list.PatternData(1).freqs[4], 1);
    EXPECT_EQ(list.PatternData(0).ws[5], QStringLiteral("cat"));
    EXPECT_TRUE(list.PatternData(1).ws[3].isEmpty());
    EXPECT_EQ(list.Row(0)->GetAWordAsString(0, 5), QStringLiteral("cat")); // column 6
    EXPECT_TRUE(h->PatternsComputed());
}

// Shows how the two limits treat their own value. At length 3 the word "THE" drops out and "WORD"
// stays, so a word must be longer than the limit; at frequency 2 "THE", seen twice, stays, so that
// limit need only be reached.
TEST_F(ClustersAndPatterns, PatternLimits)
{
    struct Row
    {
        const char *name;
        int minLength, minFrequency;
        std::vector<std::pair<QString, int>> left1; // position 49, in order
    } const rows[] = {
        {"length_3", 3, 1, {{QStringLiteral("WORD"), 1}}},
        {"frequency_2", 0, 2, {{QStringLiteral("THE"), 2}}},
        {"all", 0, 1, {{QStringLiteral("THE"), 2}, {QStringLiteral("WORD"), 1}}},
    };
    for (const Row &row : rows) {
        setLibrary([&](TConcSettingsRec32 &r) {
            r.min_collocate_length = std::uint8_t(row.minLength);
            r.min_collocate_frequency = std::uint16_t(row.minFrequency);
        });
        auto h = holder();
        addLine(*h, QStringLiteral("THE *X"));
        addLine(*h, QStringLiteral("THE *X"));
        addLine(*h, QStringLiteral("WORD *Y"));
        h->ComputePatterns();
        std::vector<std::pair<QString, int>> got;
        // Empty cells are skipped because another position may have more words than this one, and
        // the rows run on to the longest column.
        for (int r = 0; r < h->PatternList()->Count(); ++r)
            if (!h->PatternList()->PatternData(r).ws[4].isEmpty())
                got.emplace_back(h->PatternList()->PatternData(r).ws[4],
                                 h->PatternList()->PatternData(r).freqs[4]);
        EXPECT_EQ(got, row.left1) << row.name;
    }
}

// Against a plain count of the words at each position.
TEST_F(ClustersAndPatterns, PatternsAgreeWithPlainCount)
{
    auto h = holder();
    const QStringList lines = generatedLines(11, 300);
    std::array<std::map<QString, int>, 11> counts;
    for (const QString &line : lines) {
        addLine(*h, line);
        const QStringList tokens = line.split(u' ', Qt::SkipEmptyParts);
        int hit = 0;
        for (int w = 0; w < tokens.size(); ++w)
            if (tokens[w].startsWith(u'*'))
                hit = w;
        for (int w = 0; w < tokens.size(); ++w) {
            const int k = 5 + w - hit;
            // The barrier and the star belong to the notation and not to the word, so both are
            // stripped before counting. Barriers have no effect on patterns, and case is kept
            // here, so "the" and "The" are counted apart.
            if (k >= 0 && k <= 10)
                ++counts[size_t(k)][tokens[w].section(u'|', 0, 0).remove(u'*')];
        }
    }
    h->ComputePatterns();
    const TPatternsList &list = *h->PatternList();
    for (int k = 0; k < 11; ++k) {
        std::vector<std::pair<int, QString>> want;
        // The negative frequency lets one ascending sort give both orders at once: -30 comes
        // before -12, so the commoner word is first, and words of equal frequency fall back to the
        // order of their texts. The computed rows are negated in the same way below.
        for (const auto &[w, f] : counts[size_t(k)])
            want.emplace_back(-f, w); // by frequency, then by text as the tree walks them
        std::sort(want.begin(), want.end());
        std::vector<std::pair<int, QString>> got;
        for (int r = 0; r < list.Count(); ++r)
            if (!list.PatternData(r).ws[size_t(k)].isEmpty())
                got.emplace_back(-list.PatternData(r).freqs[size_t(k)],
                                 list.PatternData(r).ws[size_t(k)]);
        EXPECT_EQ(got, want) << "position " << 45 + k;
    }
}

// Against eleven word trees fed one word at a time from each line's upper-cased copy, as
// the counting once did: case folding, words that begin inside a surrogate pair (the line
// upper-cases the pair as one character), limits of length and frequency.
TEST_F(ClustersAndPatterns, PatternsAgreeWithWordTrees)
{
    struct Row
    {
        const char *name;
        bool caseSensitive;
        int minLength, minFrequency;
    } const rows[] = {
        {"folded", false, 0, 1},
        {"sensitive", true, 0, 1},
        {"folded_limits", false, 1, 3},
    };
    // U+10428 upper-cases to U+10400: the same high surrogate, another low one.
    const QString deseret = QString::fromUcs4(U"\U00010428");
    const QStringList vocab = {QStringLiteral("the"), QStringLiteral("The"),
                               QStringLiteral("THE"), QStringLiteral("of"),
                               QStringLiteral("x"),   QStringLiteral("\u00e9t\u00e9"),
                               deseret + u'b',        u'b' + deseret + u'c'};
    for (const Row &row : rows) {
        setLibrary([&](TConcSettingsRec32 &r) {
            r.min_collocate_length = std::uint8_t(row.minLength);
            r.min_collocate_frequency = std::uint16_t(row.minFrequency);
        });
        auto h = holder();
        h->fSettings.case_sensitive = row.caseSensitive ? 1 : 0;
        // The generator starts afresh for each case, so all three work on the same lines and
        // differ only in their case setting and limits.
        QRandomGenerator rng(42);
        for (int i = 0; i < 300; ++i) {
            QStringList words;
            const int hit = int(rng.bounded(6));
            for (int w = 0; w < 12; ++w)
                words << (w == hit ? QStringLiteral("*") : QString()) +
                             vocab[rng.bounded(vocab.size())];
            TKwickerEntryRec rec = lineOf(words.join(u' '));
            // Now and then a word that begins with the pair starts at its low surrogate.
            for (TSortInfoRec &at : rec.base.fixed_sort_positions) {
                const int start = rec.base.midpoint + at.start_position;
                // In this vocabulary only the pair followed by "b" begins with a high surrogate.
                // Its three units become two, a lone low surrogate and "b": the start moves on by
                // one and the length drops by one, so the end stays where it was. The random draw
                // is made only for such words.
                if (at.coll_length > 2 && rec.conc_line[start].isHighSurrogate() &&
                    rng.bounded(2) == 0) {
                    ++at.start_position;
                    --at.coll_length;
                }
            }
            TConcordanceList &lines = *h->Concordance();
            lines.Add(std::make_unique<TConcordanceEntry>(&lines, h.get(), rec));
        }
        std::vector<std::unique_ptr<TPatternTree>> trees;
        for (int k = 0; k < 11; ++k)
            trees.push_back(std::make_unique<TPatternTree>(
                TConcordance_span(45 + k), h.get(), row.minLength, row.minFrequency, true, 1033));
        const TConcordanceList &lines = *h->Concordance();
        for (int i = 0; i < lines.Count(); ++i) {
            const TKwickerEntryRec &rec = lines.Line(i)->data();
            // The positions were taken from the original line but are used to cut this copy, so
            // folding must not move any character. The whole line has to be folded before cutting:
            // the low surrogate DC28 becomes DC00 only while its high surrogate stands beside it,
            // and a word that begins with the low one could not be folded by itself.
            const QString working =
                row.caseSensitive ? rec.conc_line : lxsearch::UpperKeepingPositions(rec.conc_line);
            for (int k = 0; k < 11; ++k)
                if (const auto at =
                        lines.WordAtSpan(rec, TConcordance_span(45 + k), int(working.size())))
                    trees[size_t(k)]->AddWord(
                        QStringView(working).mid(at->start, at->end - at->start));
        }
        ASSERT_TRUE(h->ComputePatterns()) << row.name;
        const TPatternsList &list = *h->PatternList();
        int rowsWanted = 0;
        for (int k = 0; k < 11; ++k) {
            TPatternTree &tree = *trees[size_t(k)];
            // Traverse comes first because it fills fFreqList from the tree, and the sort then
            // ranks what is there. After that, row r of the list corresponds to entry r of the
            // computed column.
            tree.Traverse();
            tree.fFreqList.SortByFrequency();
            rowsWanted = std::max(rowsWanted, tree.fFreqList.Count());
            for (int r = 0; r < list.Count(); ++r) {
                const TPatternEntryRec got = list.PatternData(r);
                // A column with fewer words than the list has rows must be padded with empty text
                // and frequency 0, so the rows past the tree's own count are checked as well.
                const bool has = r < tree.fFreqList.Count();
                EXPECT_EQ(got.ws[size_t(k)], has ? tree.fFreqList.At(r).w : QString())
                    << row.name << " position " << 45 + k << " row " << r;
                EXPECT_EQ(got.freqs[size_t(k)], has ? tree.fFreqList.At(r).freq : 0)
                    << row.name << " position " << 45 + k << " row " << r;
            }
        }
        // The loops above run over the rows that were computed, so rows lacking at the end would
        // go unnoticed there; the longest tree gives the number there should be.
        EXPECT_EQ(list.Count(), rowsWanted) << row.name;
        // Makes sure that the rare case really turned up in the results: at least one word has to
        // begin with a low surrogate, or the agreement above would say nothing about it.
        if (!row.caseSensitive) {
            bool lowSurrogateFirst = false;
            for (int r = 0; r < list.Count(); ++r)
                for (const QString &w : list.PatternData(r).ws)
                    lowSurrogateFirst |= !w.isEmpty() && w[0].isLowSurrogate();
            EXPECT_TRUE(lowSurrogateFirst) << row.name;
        }
    }
}

// Columns 1 to 11 give the frequencies, the added columns start at 12, and a right-to-left
// list mirrors words, values and the cloud alike; a cloud column outside 1 to 11 gives nothing.
TEST_F(ClustersAndPatterns, PatternColumnsAndCloud)
{
    auto h = holder();
    TPatternsList &list = *h->PatternList();
    TPatternEntryRec rec;
    for (int k = 0; k < 11; ++k) {
        // The values show their own position: index k holds the frequency 10 + k and the word 45 +
        // k, so column 1 should give 10 and "45", and column 11 should give 20 and "55".
        rec.freqs[size_t(k)] = 10 + k;
        rec.ws[size_t(k)] = QString::number(45 + k);
    }
    list.Add(std::make_unique<TPatternEntry>(&list, h.get(), rec));
    EXPECT_EQ(list.NumericalData(0, 0).value, 1.0f);
    EXPECT_EQ(list.NumericalData(1, 0).value, 10.0f);
    EXPECT_EQ(list.NumericalData(11, 0).value, 20.0f);
    EXPECT_NE(list.NumericalData(12, 0).value, 20.0f);
    EXPECT_EQ(list.NumericalData(12, 0).value, lxcell::NotApplicable);

    for (int column : {0, 12, -3, 200}) {
        list.cloud_column = column;
        const TCloudDatum d = list.GetOneCloudDatum(0);
        EXPECT_TRUE(d.word.isEmpty()) << column;
        EXPECT_EQ(d.frequency, 0) << column;
    }
    list.cloud_column = 11;
    EXPECT_EQ(list.GetOneCloudDatum(0).word, QStringLiteral("55"));

    // Mirroring swaps index k with 10 - k. The first word becomes "55" with the value 20, and
    // cloud column 11, which gave "55" before, now gives "45".
    list.right_to_left = true;
    EXPECT_EQ(list.Row(0)->GetAWordAsString(0, 0), QStringLiteral("55"));
    EXPECT_EQ(list.NumericalData(1, 0).value, 20.0f);
    EXPECT_EQ(list.GetOneCloudDatum(0).word, QStringLiteral("45"));
    int row = 0;
    EXPECT_EQ(list.DrawgridDataRec(1, row, 0).text, QStringLiteral("55"));
    EXPECT_EQ(list.DrawgridDataRec(1, row, 0).value, 20.0);

    // Column 6 is the hit's own position, the middle one, so mirroring leaves it in place and the
    // word is "50" either way.
    list.cloud_column = 6;
    TCloudDatum d;
    list.GetNextCloudDatum(d);
    EXPECT_EQ(d.word, QStringLiteral("50"));
    EXPECT_EQ(d.rank, 1);
    // Past the last row the cloud goes on answering with an empty word and rank 0; it does not
    // start again from the first row.
    for (int i = 0; i < 3; ++i) {
        list.GetNextCloudDatum(d);
        EXPECT_TRUE(d.word.isEmpty());
        EXPECT_EQ(d.rank, 0);
    }
}

// --- the saved concordance ---

TEST_F(ClustersAndPatterns, SavedConcordanceKeepsTheLists)
{
    auto h = holder();
    h->Concordance()->SetUnicode(true);
    for (const QString &line : generatedLines(5, 40))
        addLine(*h, line);
    ASSERT_TRUE(h->ComputeClusters(true));
    ASSERT_TRUE(h->ComputePatterns());
    const QString path = home.file(QStringLiteral("c.cnc"));
    ASSERT_TRUE(h->SaveToFile(path, 0, 0, 96));

    TConcordanceHolder back(nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(back.ReadWholeFromFile(path, 0).ok);
    EXPECT_TRUE(back.ClustersComputed());
    EXPECT_TRUE(back.PatternsComputed());
    // The counts are asserted before the loop because the rows of both lists are read by the same
    // index.
    ASSERT_EQ(back.ClusterList()->Count(), h->ClusterList()->Count());
    for (int i = 0; i < back.ClusterList()->Count(); ++i) {
        const TClusterEntryRec a = h->ClusterList()->ClusterData(i);
        const TClusterEntryRec b = back.ClusterList()->ClusterData(i);
        // std::tie binds references to named objects, which is why the two records are first held
        // in locals. The related text is compared too, so what the linking produced must survive
        // the file unchanged.
        EXPECT_EQ(std::tie(a.frequency, a.cluster_length, a.line, a.related_line),
                  std::tie(b.frequency, b.cluster_length, b.line, b.related_line));
    }
    ASSERT_EQ(back.PatternList()->Count(), h->PatternList()->Count());
    EXPECT_GE(back.PatternList()->GetVersionNumber(), 11);
    for (int i = 0; i < back.PatternList()->Count(); ++i) {
        EXPECT_EQ(back.PatternList()->PatternData(i).freqs, h->PatternList()->PatternData(i).freqs);
        EXPECT_EQ(back.PatternList()->PatternData(i).ws, h->PatternList()->PatternData(i).ws);
    }

    // Only the clusters: the patterns' part is absent and nothing of it is read.
    auto only = holder();
    addLine(*only, QStringLiteral("A *B C"));
    // Only the clusters are computed for this holder, which leaves the patterns' part out of the
    // file. With lengths of 2 to 4 the line gives "A B", "A B C" and "B C", the three rows
    // expected after reading.
    only->ComputeClusters(true);
    const QString path2 = home.file(QStringLiteral("d.cnc"));
    ASSERT_TRUE(only->SaveToFile(path2, 0, 0, 96));
    // Read into the holder that held both lists: the patterns of before do not stay.
    TConcordanceHolder &back2 = back;
    ASSERT_TRUE(back2.ReadWholeFromFile(path2, 0).ok);
    EXPECT_TRUE(back2.ClustersComputed());
    EXPECT_FALSE(back2.PatternsComputed());
    EXPECT_EQ(back2.ClusterList()->Count(), 3);
    EXPECT_EQ(back2.PatternList()->Count(), 0);
}
