// The key-word database: building from key-word lists, its saved body, damaged bodies, merging,
// associates, related clusters, follow-up words, clumps, the timeline and centrality.

#include "lexis/salienta_database.h"
#include "lexis/salienta_db_timeline.h"
#include "platform/resources/resources.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/system/globals.h"
#include "platform/text/locale_collation.h"
#include "runtime/stats/maths_routines.h"
#include "runtime/streams.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/suite_home.h"

#include <QBuffer>
#include <QtEndian>

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <set>
#include <tuple>

namespace {

// One key word as a test writes it. The default for the last field lets a test give just a word
// and a frequency for a positive key word.
struct KeyWord
{
    QString word;
    std::int32_t freq;
    bool negative = false;
};

// A key-word list of one text with the given key words.
std::unique_ptr<TSalientaList> keyWordList(const QString &textName, const QList<KeyWord> &words)
{
    // The list is returned by unique_ptr, so the caller has to keep it alive while it is being
    // added to a database.
    auto list = std::make_unique<TSalientaList>(nullptr);
    TOne_text_stats_rec text;
    text.file_name = textName;
    // A round thousand running words makes shares easy to check: a frequency of 10 is 1 percent of
    // the text.
    text.SetInt(lxstats::Tokens, 1000);
    list->SLStats()->AddText(text);
    for (const KeyWord &k : words) {
        TSalienta_entry_rec r{};
        r.freq = k.freq;
        // The sign of the keyness and the negative flag are set together, so that a negative key
        // word is marked in both ways.
        r.keyness = k.negative ? -20.0f : 20.0f;
        r.negative = k.negative ? 1 : 0;
        list->AddSalientaEntry(r, k.word);
    }
    return list;
}

// Reads the settings, replaces five fields and writes the record back, so the other fields keep
// their values. The default strength limit of -1000 lets weak and negative associations through,
// and the default maximum of 100 is more than the small tests need. Settings have to be made
// before the build, since the associates are worked out under them.
void setDatabaseSettings(std::int32_t minTexts, std::int32_t minShared = 1,
                         std::uint8_t statistic = 4, std::int32_t maxAssociates = 100,
                         float minStrength = -1000.0f)
{
    TSalienta_Database_settings s{};
    GetSalientaDatabaseSettings(&s);
    s.min_texts_key_key = minTexts;
    s.min_shared_texts = minShared;
    s.associate_statistic = statistic;
    s.max_associates = maxAssociates;
    s.min_associate_strength = minStrength;
    SetSalientaDatabaseSettings(s);
}

// Builds a database from lists of words (each word with frequency 1 unless given).
void build(TSLDBList &db, const std::vector<QList<KeyWord>> &texts)
{
    // BeganTheDatabase has to come before the first list is added. A failed ASSERT here leaves
    // this helper only, and the calling test goes on.
    ASSERT_TRUE(db.BeganTheDatabase());
    int k = 0;
    for (const QList<KeyWord> &words : texts) {
        // Names count from 1, so the number in a name equals the text number as long as no earlier
        // list was refused.
        const QString name = QStringLiteral("/texts/t%1.sla").arg(++k);
        auto list = keyWordList(name, words);
        db.AddToDatabase(*list, name);
    }
    // The count passed is that of the texts taken, which can be lower than the number of lists
    // offered.
    db.FinishedTheDatabase(db.database_total_text_files);
}

QList<KeyWord> words(std::initializer_list<const char *> ws)
{
    QList<KeyWord> out;
    for (const char *w : ws)
        out.push_back({QString::fromUtf8(w), 1});
    return out;
}

QByteArray bodyOf(TSLDBList &db)
{
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    EXPECT_TRUE(db.SaveToStream(b));
    return b.data();
}

// The result of the read is returned unchecked, because some tests expect it to fail.
bool readBody(TSLDBList &db, const QByteArray &bytes)
{
    QBuffer b;
    b.setData(bytes);
    b.open(QIODevice::ReadOnly);
    return db.ReadFromStream(b);
}

// Turns a word into its row by way of its number in the word list. Rows and word numbers are
// separate numberings, so neither can be used in place of the other.
int rowOf(const TSLDBList &db, const QString &word)
{
    return db.RowOfWordNumber(db.BaseWords.IndexOf(word));
}

// Fixture for tests that work on the database list directly, without a holder. It sets no
// thresholds itself, so each test that builds a database makes its own settings first.
class SalientaDatabase : public ::testing::Test
{
protected:
    void TearDown() override { global_panic_state = 0; }
    lxtest::SuiteHome home;
    lxtest::ScopedRecordingDialogs dialogs;
};

TEST_F(SalientaDatabase, KeyKeyWordsEqualASetBasedReference)
{
    // The seed is fixed, and the draws are taken with the remainder operator and not with a
    // standard distribution, whose results differ between libraries. The same texts therefore
    // arise on every platform.
    std::mt19937 rng(7);
    const int nTexts = 40;
    std::vector<QList<KeyWord>> texts(nTexts);
    // word -> text -> frequency, over the positive key words only
    std::map<QString, std::map<int, std::int64_t>> reference;
    for (int t = 0; t < nTexts; ++t)
        for (int w = 0; w < 30; ++w) {
            if (rng() % 3 != 0)
                continue;
            const QString word = QStringLiteral("w%1").arg(w);
            const std::int32_t f = std::int32_t(rng() % 50 + 1);
            const bool negative = rng() % 5 == 0;
            texts[std::size_t(t)].push_back({word, f, negative});
            // Negative key words go into the lists but not into the reference, so a build that
            // counted them would differ from it.
            if (!negative)
                reference[word][t + 1] += f;
        }
    setDatabaseSettings(5);
    TSLDBList db(nullptr);
    build(db, texts);
    std::set<QString> expected;
    // The reference applies the same minimum of 5 texts by counting the map entries of each word.
    for (const auto &[w, byText] : reference)
        if (byText.size() >= 5)
            expected.insert(w);
    ASSERT_EQ(db.Count(), int(expected.size()));
    // The reference numbers texts by their position in the input. That agrees with the database
    // only if no list was refused, which this total confirms.
    EXPECT_EQ(db.database_total_text_files, nTexts);
    for (int i = 0; i < db.Count(); ++i) {
        const TSLDBEntry *e = db.At(i);
        // Rows are matched to the reference by word, so no row order is assumed.
        const QString w = e->MainWordOnly();
        ASSERT_TRUE(expected.count(w)) << w.toStdString();
        const auto &byText = reference[w];
        std::vector<std::int32_t> texts1, freqs;
        std::int64_t total = 0;
        // A std::map runs in ascending key order, so the text numbers come out sorted, as the
        // entry is expected to hold them.
        for (const auto &[t, f] : byText) {
            texts1.push_back(t);
            freqs.push_back(std::int32_t(f));
            total += f;
        }
        EXPECT_EQ(e->SLDB_file_numbers_1Based, texts1) << w.toStdString();
        EXPECT_EQ(e->SL_freqs_0Based, freqs);
        EXPECT_EQ(e->data.n_files, std::int32_t(texts1.size()));
        EXPECT_EQ(e->data.overall_tokenfreq, total);
    }
}

TEST_F(SalientaDatabase, MinimumTextsAndListsThatAddNothing)
{
    // "key" is key in three lists; the third list has only negative and joined-away words.
    const std::vector<QList<KeyWord>> texts = {words({"key", "a"}),
                                               words({"key"}),
                                               {{QStringLiteral("neg"), 4, true}},
                                               words({"key", "a"})};
    // The word "key" counts in three texts and "a" in two. A minimum of 3 therefore leaves one
    // row, 4 leaves none and 2 leaves both.
    for (const auto &[minTexts, rows] : std::vector<std::pair<int, int>>{{3, 1}, {4, 0}, {2, 2}}) {
        setDatabaseSettings(minTexts);
        TSLDBList db(nullptr);
        build(db, texts);
        EXPECT_EQ(db.Count(), rows) << minTexts;
        EXPECT_EQ(db.database_total_text_files, 3);
        ASSERT_EQ(db.fComputeSLDBFiles.Count(), 1);
        EXPECT_EQ(db.fComputeSLDBFiles.Strings(0), QStringLiteral("/texts/t3.sla"));
        // A list that adds nothing is recorded by name with -1, the same mark the holder tests
        // find for a file with too few key words.
        EXPECT_EQ(db.fComputeSLDBFiles.Integers(0).value(0), -1);
        if (minTexts == 3) {
            const TSLDBEntry *e = db.At(0);
            // A refused list uses up no number. The fourth list becomes text 3, so the entry holds
            // 1, 2, 3 and not 1, 2, 4.
            EXPECT_EQ(e->SLDB_file_numbers_1Based, (std::vector<std::int32_t>{1, 2, 3}));
            EXPECT_EQ(e->SL_freqs_0Based, (std::vector<std::int32_t>{1, 1, 1}));
        }
        EXPECT_EQ(db.StatsFileList()->Count(), 3);
    }
}

TEST_F(SalientaDatabase, ASecondBuildOnTheSameListMakesTheTreeAgain)
{
    setDatabaseSettings(2);
    TSLDBList db(nullptr);
    build(db, {words({"one", "two"}), words({"one"})});
    ASSERT_EQ(db.Count(), 1);
    // Finishing the database frees the tree that was used while adding, so a further build has to
    // make a new one.
    EXPECT_EQ(db.TreeList(), nullptr);
    // The entries, the words and the file names are three separate lists. All three are emptied,
    // or the second build would number its words and texts after those of the first.
    db.Clear();
    db.BaseWords.Clear();
    db.StatsFileList()->Clear();
    build(db, {words({"x", "y"}), words({"x", "y"}), words({"y"})});
    ASSERT_EQ(db.Count(), 2);
    // The word y is in all three new texts and x in two. A count above 3 would mean that texts of
    // the first build were still included.
    EXPECT_EQ(db.At(rowOf(db, QStringLiteral("y")))->data.n_files, 3);
    // CheckSeed on a freed tree makes it too.
    db.CheckSeed(true);
    ASSERT_NE(db.TreeList(), nullptr);
    EXPECT_TRUE(db.TreeList()->TreeInUnicode());
}

TEST_F(SalientaDatabase, TotalFrequencySumsIn64BitsAndSaturates)
{
    setDatabaseSettings(2);
    TSLDBList db(nullptr);
    // Twice this value is 4,000,000,000, which is above the 32-bit limit of 2,147,483,647. Adding
    // in 32 bits would wrap to -294,967,296, while the entry is expected to hold the limit.
    const std::int32_t big = 2000000000;
    build(db, {{{QStringLiteral("big"), big}}, {{QStringLiteral("big"), big}}});
    ASSERT_EQ(db.Count(), 1);
    EXPECT_EQ(db.At(0)->data.overall_tokenfreq, std::numeric_limits<std::int32_t>::max());
}

// A small database: three texts, words "a b", "a" and "b".
void smallDatabase(TSLDBList &db)
{
    setDatabaseSettings(2);
    // The word a is in all three texts, b in texts 1 and 3, and "a b" in texts 1 and 2, so all
    // three reach the minimum of 2. The cluster "a b" contains both single words, which gives them
    // a related cluster to save.
    build(db, {words({"a", "b", "a b"}), words({"a", "a b"}), words({"b", "a"})});
    db.ComputeRelatedClusters();
}

TEST_F(SalientaDatabase, SavedBodyRoundTripsAndKeepsItsBytes)
{
    TSLDBList db(nullptr);
    smallDatabase(db);
    ASSERT_EQ(db.Count(), 3);
    const QByteArray bytes = bodyOf(db);
    EXPECT_EQ(db.GetVersionNumber(), lxsldbversion::Current);

    TSLDBList back(nullptr);
    // The body is read into a fresh list, so what is compared below can only have come from the
    // bytes.
    ASSERT_TRUE(readBody(back, bytes));
    ASSERT_EQ(back.Count(), 3);
    EXPECT_EQ(back.database_total_text_files, 3);
    EXPECT_EQ(back.BaseWords.Words(), db.BaseWords.Words());
    EXPECT_TRUE(back.related_clusters_present);
    // Both lists are read at the same index, so the row order has to survive the round trip as
    // well as the contents.
    for (int i = 0; i < 3; ++i) {
        const TSLDBEntry *a = db.At(i);
        const TSLDBEntry *b = back.At(i);
        EXPECT_EQ(b->MainWordOnly(), a->MainWordOnly());
        EXPECT_EQ(b->SLDB_file_numbers_1Based, a->SLDB_file_numbers_1Based);
        EXPECT_EQ(b->SL_freqs_0Based, a->SL_freqs_0Based);
        EXPECT_EQ(b->related_clusters, a->related_clusters);
        ASSERT_EQ(b->associates->Count(), a->associates->Count());
        for (int k = 0; k < a->associates->Count(); ++k) {
            EXPECT_EQ(b->associates->At(k)->linked_file_numbers,
                      a->associates->At(k)->linked_file_numbers);
            // The strengths are compared exactly, since a float that is saved and read back should
            // not change at all.
            EXPECT_EQ(b->associates->At(k)->data.association_strength,
                      a->associates->At(k)->data.association_strength);
        }
    }
    EXPECT_EQ(back.StatsFileList()->Count(), 3);
    // Once read, the body saves the same bytes however often it goes round.
    const QByteArray again = bodyOf(back);
    TSLDBList third(nullptr);
    ASSERT_TRUE(readBody(third, again));
    // The comparison is between two saves that were each made after a read. The very first save is
    // not part of it.
    EXPECT_EQ(bodyOf(third), again);
}

// Where the entries of a saved body begin: one reserved byte, the 68-byte settings, 42 bytes of
// base data, the 104-byte sort block, two bytes.
constexpr int kDbVersionAt = 1 + 68 + 42 + 12;
// The sum is 217. The version number stands at 123, which is 12 bytes into the sort block. Tests
// that patch a body count from these two places, so a change in the size of any earlier block
// moves both.
constexpr int kDbEntriesAt = 1 + 68 + 42 + 104 + 2;

TEST_F(SalientaDatabase, EntryBytesArePinned)
{
    setDatabaseSettings(2);
    TSLDBList db(nullptr);
    build(db, {{{QStringLiteral("ab"), 3}}, {{QStringLiteral("ab"), 5}}});
    ASSERT_EQ(db.Count(), 1);
    const QByteArray bytes = bodyOf(db);
    // Word 0, two texts, total 8; texts 1 and 2; no related clusters; frequencies 3 and 5.
    const QByteArray entry = QByteArray::fromHex("00000000"
                                                 "02000000"
                                                 "08000000"
                                                 "01000000"
                                                 "02000000"
                                                 "00000000"
                                                 "03000000"
                                                 "05000000");
    // The entry is eight 32-bit little-endian numbers, 32 bytes in all. The word is at offset 0,
    // the number of texts at 4, the total at 8, the text numbers at 12 and 16, the cluster count
    // at 20 and the frequencies at 24 and 28. Comparing hex makes a failure readable.
    EXPECT_EQ(bytes.mid(kDbEntriesAt, entry.size()).toHex(), entry.toHex());
    // The word list closes the body: its locale, one word of two UTF-16 units.
    EXPECT_TRUE(bytes.endsWith(QByteArray::fromHex("01000000"
                                                   "02000000"
                                                   "61006200")))
        << bytes.right(16).toHex().toStdString();
}

TEST_F(SalientaDatabase, AVersion11BodyReadsWithoutFrequenciesOrTimeline)
{
    setDatabaseSettings(2);
    TSLDBList db(nullptr);
    build(db, {{{QStringLiteral("ab"), 3}}, {{QStringLiteral("ab"), 5}}});
    QByteArray bytes = bodyOf(db);
    // Version 11: take out the two frequencies and the timeline list's body.
    TSLDBList emptyTimeline(nullptr);
    QBuffer tb;
    tb.open(QIODevice::WriteOnly);
    // The bytes of an empty timeline are produced by saving one, so the test need not know their
    // layout or length.
    ASSERT_TRUE(emptyTimeline.TimelineList()->SaveToStream(tb));
    const QByteArray timeline = tb.data();
    // The search starts at the entries, so that equal bytes in the settings or the sort block
    // cannot be taken for the timeline.
    const int at = bytes.indexOf(timeline, kDbEntriesAt);
    ASSERT_GT(at, 0);
    // The timeline lies behind the entries and is removed first. Taking out the frequencies first
    // would move it by 8 bytes and make its offset wrong.
    bytes.remove(at, timeline.size());
    // Six 32-bit numbers, 24 bytes, stand before the frequencies in this entry, and the two
    // frequencies take 8 bytes.
    bytes.remove(kDbEntriesAt + 24, 8);
    qToLittleEndian<std::int32_t>(11, bytes.data() + kDbVersionAt);
    TSLDBList back(nullptr);
    ASSERT_TRUE(readBody(back, bytes));
    ASSERT_EQ(back.Count(), 1);
    // The frequencies are filled with one zero for each text, so the list stays parallel to the
    // text numbers.
    EXPECT_EQ(back.At(0)->SL_freqs_0Based, (std::vector<std::int32_t>{0, 0}));
    EXPECT_EQ(back.At(0)->SLDB_file_numbers_1Based, (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(back.TimelineList()->Count(), 0);
}

TEST_F(SalientaDatabase, DamagedBodiesAreRefused)
{
    TSLDBList db(nullptr);
    smallDatabase(db);
    const QByteArray bytes = bodyOf(db);
    // Cut anywhere: refused, and the list is left empty.
    for (int cut = 0; cut < bytes.size(); cut += std::max(1, cut < 400 ? 1 : 7)) {
        TSLDBList back(nullptr);
        // ASSERT stops at the first length that is wrongly accepted, where EXPECT could report
        // hundreds of them. The loop stops short of the full length, so the complete body is never
        // tried here.
        ASSERT_FALSE(readBody(back, bytes.left(cut))) << cut;
        EXPECT_EQ(back.Count(), 0);
    }
    // The first entry's fields, damaged.
    struct Case
    {
        const char *what;
        // Counted in bytes from the start of the first entry: 0 is the word number, 4 the number
        // of texts and 12 the first text number.
        int offset;
        std::int32_t value;
    };
    // The database has three texts and three words, so 4 is one past the last text and 3 one past
    // the last word number. A first text of 3 breaks the ascending order whichever entry comes
    // first, because the number after it is at most 3.
    const Case cases[] = {
        {"huge N", 4, 0x7fffff00}, {"negative N", 4, -1},
        {"text 0", 12, 0},         {"text past the texts", 12, 4},
        {"texts unsorted", 12, 3}, {"word past the word list", 0, 3},
        {"negative word", 0, -2},
    };
    for (const Case &c : cases) {
        // The copy shares its bytes with the original until data() is called for writing, which
        // detaches it. Each case therefore damages one field of an intact body.
        QByteArray bad = bytes;
        qToLittleEndian<std::int32_t>(c.value, bad.data() + kDbEntriesAt + c.offset);
        TSLDBList back(nullptr);
        EXPECT_FALSE(readBody(back, bad)) << c.what;
        EXPECT_EQ(back.Count(), 0) << c.what;
    }
}

TEST_F(SalientaDatabase, AssociatesEqualIntersectionsAndThePlainFormulas)
{
    std::mt19937 rng(11);
    std::vector<QList<KeyWord>> texts(30);
    for (auto &t : texts)
        for (int w = 0; w < 12; ++w)
            if (rng() % 2)
                t.push_back({QStringLiteral("k%1").arg(w), 1});
    // A word of two texts beside one of every text: lists of very different lengths.
    texts[2] += words({"rare"});
    // With the line before, "rare" is in texts 3 and 17 only, while "every" is in all 30. Their
    // intersection has two members from lists of 2 and 30.
    texts[16] += words({"rare"});
    for (auto &t : texts)
        t += words({"every"});
    // A new database is built for each statistic code, because the strengths are stored in the
    // associates during the build. With 14 words a word has at most 13 associates, far below the
    // maximum of 100, so none is trimmed away.
    for (int code = 0; code <= 11; ++code) {
        setDatabaseSettings(2, 1, std::uint8_t(code));
        TSLDBList db(nullptr);
        build(db, texts);
        const std::int64_t T = db.database_total_text_files;
        for (int i = 0; i < db.Count(); ++i) {
            const TSLDBEntry *a = db.At(i);
            std::set<std::int32_t> seen;
            for (int k = 0; k < a->associates->Count(); ++k) {
                const TSLDBAssociateEntry *as = a->associates->At(k);
                // An associate names its word by the number in the word list, which has to be
                // turned into a row before the entry can be fetched.
                const TSLDBEntry *b =
                    db.At(db.RowOfWordNumber(as->data.parent_base_word_entry_number));
                ASSERT_NE(b, nullptr);
                seen.insert(as->data.parent_base_word_entry_number);
                std::vector<std::int32_t> shared;
                // std::set_intersection needs both ranges in ascending order, which the text
                // numbers are.
                std::set_intersection(
                    a->SLDB_file_numbers_1Based.begin(), a->SLDB_file_numbers_1Based.end(),
                    b->SLDB_file_numbers_1Based.begin(), b->SLDB_file_numbers_1Based.end(),
                    std::back_inserter(shared));
                EXPECT_EQ(as->linked_file_numbers, shared);
                EXPECT_EQ(as->data.n_text_files, std::int32_t(shared.size()));
                const std::int64_t S = std::int64_t(shared.size());
                // A pair is scored once, with the alphabetically first word as A.
                const bool aFirst = Compare2Strings(a->MainWordOnly(), b->MainWordOnly()) < 0;
                // Some of the statistics give another value when A and B are swapped. Both entries
                // of a pair are therefore checked against one order, whichever of the two words is
                // being looked at.
                const std::int64_t A = aFirst ? a->data.n_files : b->data.n_files;
                const std::int64_t B = aFirst ? b->data.n_files : a->data.n_files;
                // Codes 0 and 3 are expected to give a strength of 0. Code 6 is checked against
                // its own log ratio function, and the rest against the general routine.
                double expected = 0;
                if (code == 6)
                    expected = LogRatioOfShared(A, B, S);
                else if (code != 0 && code != 3)
                    expected = RelationshipComputation(code, S, A, B, T, 0, 0);
                // The expected value is computed in double and the stored one is a float, so a few
                // units in the last place are allowed.
                EXPECT_FLOAT_EQ(as->data.association_strength, float(expected)) << code;
            }
            // Every word sharing a text is an associate.
            for (int j = 0; j < db.Count(); ++j) {
                if (j == i)
                    continue;
                const TSLDBEntry *b = db.At(j);
                std::vector<std::int32_t> shared;
                std::set_intersection(
                    a->SLDB_file_numbers_1Based.begin(), a->SLDB_file_numbers_1Based.end(),
                    b->SLDB_file_numbers_1Based.begin(), b->SLDB_file_numbers_1Based.end(),
                    std::back_inserter(shared));
                // Checked both ways: a word that shares a text must be in the list, and a word
                // that shares none must not.
                EXPECT_EQ(seen.count(b->data.base_word_entry_number) == 1, !shared.empty());
            }
        }
    }
}

TEST_F(SalientaDatabase, ThePartsAssociateCases)
{
    // (1, 4, 9) and (4, 9, 12) share 4 and 9; a word in text 5 and one in 1..5 share 1.
    std::vector<QList<KeyWord>> texts(12);
    // The numbers in these loops are text numbers from 1, so the vector index is one less.
    for (int t : {1, 4, 9})
        texts[std::size_t(t - 1)] += words({"p"});
    for (int t : {4, 9, 12})
        texts[std::size_t(t - 1)] += words({"q"});
    for (int t : {1, 2, 3, 4, 5})
        texts[std::size_t(t - 1)] += words({"all"});
    texts[4] += words({"five"});
    // Texts 6, 7, 8, 10 and 11 would otherwise have no key word. A list without key words is
    // refused and takes no number, so text 9 would then become text 6 and the expected numbers
    // would not hold.
    for (auto &t : texts)
        t += words({"filler"});
    // One text is enough for a word to enter, which "five" needs. An associate has to share three
    // texts before it counts.
    setDatabaseSettings(1, 3);
    TSLDBList db(nullptr);
    build(db, texts);
    // Looks through the associates of the first word for the second and gives null if it is
    // absent. The pointer belongs to db and is valid only while db keeps its entries.
    auto associate = [&](const char *w, const char *of) -> const TSLDBAssociateEntry * {
        const TSLDBEntry *e = db.At(rowOf(db, QString::fromUtf8(w)));
        for (int k = 0; k < e->associates->Count(); ++k)
            if (db.BaseWords.At(e->associates->At(k)->data.parent_base_word_entry_number) ==
                QString::fromUtf8(of))
                return e->associates->At(k);
        return nullptr;
    };
    // A pair is stored in the lists of both words, so each direction is looked up separately.
    for (const auto &[x, y] : {std::pair{"p", "q"}, std::pair{"q", "p"}}) {
        const TSLDBAssociateEntry *a = associate(x, y);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->linked_file_numbers, (std::vector<std::int32_t>{4, 9}));
    }
    for (const auto &[x, y] : {std::pair{"five", "all"}, std::pair{"all", "five"}}) {
        const TSLDBAssociateEntry *a = associate(x, y);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->linked_file_numbers, (std::vector<std::int32_t>{5}));
    }
    // Two shared texts do not count under a minimum of 3, but stay in the list.
    const TSLDBEntry *p = db.At(rowOf(db, QStringLiteral("p")));
    // The word p shares texts 4 and 9 with q, texts 1 and 4 with "all", and its three texts with
    // "filler". Only the last reaches the minimum of 3, though all three are in its list.
    const int filled = db.FillAListOfAssociatesOf_KSLDnumber(rowOf(db, QStringLiteral("p")));
    EXPECT_EQ(filled, 1); // only "filler", shared in 3 texts
    EXPECT_GT(p->associates->Count(), 1);
    // Rows run from 0 to Count() - 1, so this is the first row that does not exist, and the answer
    // is -1 and not a count of 0.
    EXPECT_EQ(db.FillAListOfAssociatesOf_KSLDnumber(db.Count()), -1);
}

TEST_F(SalientaDatabase, AtMostTheMaximumAssociatesAreKept)
{
    std::vector<QList<KeyWord>> texts(2);
    for (int w = 0; w < 26; ++w)
        for (auto &t : texts)
            t.push_back({QStringLiteral("w%1").arg(w, 2, 10, QLatin1Char('0')), 1});
    // All 26 words are in both texts, so each has 25 possible associates, and the maximum of 10
    // has to cut every list.
    setDatabaseSettings(2, 1, 4, 10);
    TSLDBList db(nullptr);
    build(db, texts);
    ASSERT_EQ(db.Count(), 26);
    for (int i = 0; i < db.Count(); ++i)
        EXPECT_EQ(db.At(i)->associates->Count(), 10);
}

TEST_F(SalientaDatabase, RelatedClustersMatchWholeWordsAgainstEveryLongerWord)
{
    setDatabaseSettings(1);
    TSLDBList db(nullptr);
    // The word "the" also occurs inside "theory", "in theory" and "bathe", where it is only part
    // of a longer word and must not match.
    build(db, {words({"the", "the cat", "theory", "in theory", "in the", "cat", "bathe"})});
    db.ComputeRelatedClusters();
    struct Case
    {
        const char *word;
        QStringList clusters;
    };
    const Case cases[] = {
        {"the", {QStringLiteral("in the"), QStringLiteral("the cat")}},
        {"cat", {QStringLiteral("the cat")}},
        {"theory", {QStringLiteral("in theory")}},
        {"in the", {}},
        {"bathe", {}},
    };
    for (const Case &c : cases) {
        QStringList got = db.At(rowOf(db, QString::fromUtf8(c.word)))->related_clusters;
        // The order of the clusters is not fixed by this test, so both sides are compared in
        // alphabetical order.
        got.sort();
        EXPECT_EQ(got, c.clusters) << c.word;
    }
    // The count adds up the links of all words: two for "the", one for "cat" and one for "theory".
    EXPECT_EQ(db.related_cluster_count, 4);
    EXPECT_TRUE(db.related_clusters_present);
}

TEST_F(SalientaDatabase, MergingMapsTheOthersTextsByFile)
{
    setDatabaseSettings(1);
    std::vector<QList<KeyWord>> seven(7, words({"shared"}));
    seven[0] += words({"mine"});
    TSLDBList db(nullptr);
    build(db, seven);
    std::vector<QList<KeyWord>> five(5, words({"shared"}));
    five[4] += words({"theirs"});
    TSLDBList other(nullptr);
    ASSERT_TRUE(other.BeganTheDatabase());
    // These texts are added by hand because build() would name them /texts/t1.sla to
    // /texts/t5.sla, names that db already holds. A merge by file name could then not tell them
    // apart.
    for (int k = 0; k < 5; ++k) {
        const QString name = QStringLiteral("/other/o%1.sla").arg(k + 1);
        auto list = keyWordList(name, five[std::size_t(k)]);
        other.AddToDatabase(*list, name);
    }
    other.FinishedTheDatabase(5);
    ASSERT_TRUE(db.MergeWith(other));
    // The merge empties the other list, so its entries must not be used after this.
    EXPECT_EQ(other.Count(), 0);
    EXPECT_EQ(db.database_total_text_files, 12);
    const TSLDBEntry *shared = db.At(rowOf(db, QStringLiteral("shared")));
    std::vector<std::int32_t> all(12);
    std::iota(all.begin(), all.end(), 1);
    // The seven texts of db keep their numbers and the other five follow as 8 to 12, so the joined
    // list is still ascending without gaps.
    EXPECT_EQ(shared->SLDB_file_numbers_1Based, all);
    EXPECT_EQ(shared->data.n_files, 12);
    EXPECT_EQ(shared->data.overall_tokenfreq, 12);
    const TSLDBEntry *theirs = db.At(rowOf(db, QStringLiteral("theirs")));
    ASSERT_NE(theirs, nullptr);
    // The word was in text 5 of the other database, and 7 + 5 gives 12.
    EXPECT_EQ(theirs->SLDB_file_numbers_1Based, (std::vector<std::int32_t>{12}));
    // Texts already in the file-name list (a holder merges those first) are not added again.
    TSLDBList again(nullptr, db.StatsFileList());
    EXPECT_EQ(db.StatsFileList()->Count(), 12);
}

TEST_F(SalientaDatabase, ClumpSharesGiveTheSentinelWithoutRunningWords)
{
    setDatabaseSettings(1);
    TSLDBList db(nullptr);
    build(db, {{{QStringLiteral("a"), 10}}, {{QStringLiteral("a"), 5}}});
    // The second text has no running words.
    TOne_text_stats_rec rec;
    // Row 1 is the second text, as rows count from 0. The record is filled as a local copy, so the
    // change to its token count reaches the list only when it is added again below.
    db.StatsFileList()->StatsEntryRecordWithPath(1, rec);
    rec.SetInt(lxstats::Tokens, 0);
    db.StatsFileList()->Clear();
    TOne_text_stats_rec first;
    first.file_name = QStringLiteral("/texts/t1.sla");
    first.SetInt(lxstats::Tokens, 1000);
    db.StatsFileList()->AddText(first);
    // The order of adding matters, because the position in this list is what links a text to its
    // number in the entries.
    db.StatsFileList()->AddText(rec);
    TWord_string_numsList clump;
    // The second number is the word's number in the word list.
    clump.Add({1000, db.BaseWords.IndexOf(QStringLiteral("a")), 0, 0, 0});
    const auto shares = db.ComputeFilenumbersOfAssocClump(clump);
    ASSERT_EQ(shares.size(), 2u);
    EXPECT_EQ(shares[0].count, 2);
    EXPECT_EQ(shares[0].freq, 10);
    // Ten occurrences in 1000 running words make 1 percent.
    EXPECT_DOUBLE_EQ(shares[0].percent, 1.0);
    EXPECT_EQ(shares[1].freq, 5);
    // A share of zero running words would mean dividing by zero, so the text gets the fixed
    // sentinel value and still keeps its frequency of 5.
    EXPECT_DOUBLE_EQ(shares[1].percent, double(lxsldb::NoValue));
}

TEST_F(SalientaDatabase, CentralityMeansAndTheTextsListed)
{
    setDatabaseSettings(1, 1);
    TSLDBList db(nullptr);
    // Text 1 holds words of totals 4, 10 and 19; text 2 one word of total 10 (not listed);
    // text 3 "lone" alone, key in one text only, which does not take part.
    build(db, {{{QStringLiteral("a"), 2}, {QStringLiteral("b"), 5}, {QStringLiteral("c"), 9}},
               {{QStringLiteral("a"), 2}, {QStringLiteral("b"), 5}, {QStringLiteral("c"), 10}},
               {{QStringLiteral("lone"), 50}}});
    // There is one record for each text, including a text without any value, so the index of a
    // record is the text number less one.
    const auto recs = db.GenerateTextCentralityScores();
    ASSERT_EQ(recs.size(), 3u);
    // Text 1 holds words with totals 2 + 2, 5 + 5 and 9 + 10. The mean of 4, 10 and 19 is 11. The
    // totals are those of the whole database and not the frequencies in this text.
    EXPECT_FLOAT_EQ(recs[0].mean, 11.0f);
    // The differences from the mean are -7, -1 and 8. Their squares sum to 114, which is divided
    // by the number of values less one, giving the root of 57, about 7.55.
    EXPECT_FLOAT_EQ(recs[0].std_dev, float(std::sqrt(((49.0 + 1.0 + 64.0) / 2.0))));
    EXPECT_EQ(recs[2].SLDB_importance.size(), 0u);
    const QStringList listed = db.TextCentralityScoresAsStringlist(recs);
    // Texts 1 and 2 hold the same three words and are both listed. Text 3 has no value and gets no
    // line.
    ASSERT_EQ(listed.size(), 2);
    EXPECT_TRUE(listed[0].startsWith(QStringLiteral("/texts/t1.sla\t11.00")));

    // One value: a deviation of 0.
    setDatabaseSettings(1, 0);
    TSLDBList one(nullptr);
    // The word z is key in one text, as "lone" was above. It takes part here because the minimum
    // of shared texts is now 0 and not 1.
    build(one, {{{QStringLiteral("z"), 12}}});
    const auto single = one.GenerateTextCentralityScores();
    ASSERT_EQ(single.size(), 1u);
    EXPECT_FLOAT_EQ(single[0].mean, 12.0f);
    // Dividing by the number of values less one would divide by zero here, so a single value has
    // to be handled apart.
    EXPECT_FLOAT_EQ(single[0].std_dev, 0.0f);
}

TEST_F(SalientaDatabase, NoTimelineWithTheSwitchOff)
{
    setDatabaseSettings(1);
    TSLDBList db(nullptr);
    // The database has a word in two texts, so the refusal below does not come from its being
    // empty.
    build(db, {words({"a"}), words({"a"})});
    SetCarryoutProcedureTagBoolean(58, false);
    EXPECT_FALSE(db.ComputedTimeLine());
    EXPECT_EQ(db.TimelineList()->Count(), 0);
}

} // namespace

// The test stands outside the unnamed namespace but can still use its fixture, since those names
// are visible to the end of the same source file.
TEST_F(SalientaDatabase, TheThreeListKindsHaveTheirStandardHeadings)
{
    TSLDBList db(nullptr);
    struct Case
    {
        TLantrovexList kind;
        const TGridHeaderList &onList;
        int columns;
        int textColumn; // a column holding words, not numbers
    };
    // Each kind is given with the list that shows it, its number of columns and one column that
    // holds words.
    const Case cases[] = {
        {lxlist::KeyWordDatabase, db.GridHeadings(), 8, 6},
        {lxsldb::AssociatesKind, db.ShowingAssociatesList()->GridHeadings(), 6, 1},
        {lxsldb::ClumpsKind, db.ClumpsList()->GridHeadings(), 5, 1},
    };
    for (const Case &c : cases) {
        const TGridHeaderList base = CopyOfBaseHeadings(c.kind);
        // The standard number for the kind and the headings the list was created with are checked
        // separately, so that the two cannot drift apart.
        EXPECT_EQ(OfficialStandardNOfHeaders(c.kind), c.columns) << int(c.kind);
        EXPECT_EQ(c.onList.Count(), c.columns) << int(c.kind);
        EXPECT_EQ(base.GetDatum(1).text, lx::Res(u"_LXWord")) << int(c.kind);
        // Heading columns count from 1. A kind code of 0 marks a column of words and 1 a column of
        // numbers.
        EXPECT_EQ(base.GetDatum(c.textColumn).kind_code, 0) << int(c.kind);
        EXPECT_EQ(base.GetDatum(2).kind_code, 1) << int(c.kind);
    }
}

TEST_F(SalientaDatabase, TheWordsColumnJoinsClustersOrCountingAssociatesByAMiddleDot)
{
    const QChar dot(0x00B7);
    // Twelve words key in the same two texts: each has eleven counting associates.
    std::vector<QList<KeyWord>> texts(2);
    for (int w = 0; w < 12; ++w)
        for (auto &t : texts)
            t.push_back({QStringLiteral("W%1").arg(w, 2, 10, QLatin1Char('0')), 1});
    setDatabaseSettings(2);
    TSLDBList db(nullptr);
    build(db, texts);
    int row = rowOf(db, QStringLiteral("W00"));
    const QStringList shown = db.DrawgridDataRec(6, row, db.GridAlternative()).text.split(dot);
    // Eleven associates count, but the cell stops after nine words.
    EXPECT_EQ(shown.size(), 9);
    // The cell shows its words in lower case and leaves out the row's own word, while the word
    // column keeps the original capitals.
    for (const QString &w : shown)
        EXPECT_TRUE(w.startsWith(u'w') && w != QStringLiteral("w00")) << w.toStdString();
    EXPECT_EQ(db.DrawgridDataRec(1, row, db.GridAlternative()).text, QStringLiteral("W00"));
    const TGrid_data_rec percent = db.DrawgridDataRec(3, row, db.GridAlternative());
    EXPECT_TRUE(percent.text.isEmpty());
    // The word is key in 2 of 2 texts. The cell carries the percentage as a number and leaves its
    // text empty.
    EXPECT_DOUBLE_EQ(percent.value, 100.0);

    // Related clusters take the column's place; associates that do not count are left out.
    setDatabaseSettings(1, 2);
    TSLDBList clusters(nullptr);
    // "Cat" and "dog" share both texts. The two longer clusters are in the first text only, so
    // under a minimum of 2 they count as nobody's associates.
    build(clusters, {words({"Cat", "The Cat", "A Cat Sat", "dog"}), words({"Cat", "dog"})});
    clusters.ComputeRelatedClusters();
    struct Case
    {
        const char *word;
        QString text;
    };
    // "Cat" has two related clusters, which are shown in place of its associate "dog". "dog" has
    // no clusters, so its one counting associate is shown. "The Cat" has neither, and its cell is
    // empty.
    const Case cases[] = {
        {"Cat", QStringLiteral("the cat") + dot + QStringLiteral("a cat sat")},
        {"dog", QStringLiteral("cat")}, // shares one text with the clusters: not counted
        {"The Cat", QString()},
    };
    for (const Case &c : cases) {
        row = rowOf(clusters, QString::fromUtf8(c.word));
        // Splitting an empty text would otherwise give a list with one empty string, which would
        // not equal an empty list.
        QStringList got = clusters.DrawgridDataRec(6, row, clusters.GridAlternative())
                              .text.split(dot, Qt::SkipEmptyParts);
        QStringList want = c.text.split(dot, Qt::SkipEmptyParts);
        got.sort();
        want.sort();
        EXPECT_EQ(got, want) << c.word;
    }
}

TEST_F(SalientaDatabase, AKeptMaximumGivesTheFirstOfTheWholeSortedList)
{
    // Small random text sets, so that many associates tie on shared texts.
    std::mt19937 rng(11);
    std::vector<QList<KeyWord>> texts(9);
    for (int w = 0; w < 40; ++w)
        for (auto &t : texts)
            if (rng() % 3 == 0)
                t.push_back({QStringLiteral("w%1").arg(w, 2, 10, QLatin1Char('0')), 1});
    // Two words with one associate each.
    texts.push_back(words({"solo1", "solo2"}));
    using Row = std::vector<std::tuple<std::int32_t, std::int32_t, float>>;
    // Builds the whole database anew under the given maximum and returns the associates of each
    // word in their stored order. The texts and the order of adding are the same each time, so the
    // word numbers can be compared between builds.
    auto lists = [&](std::int32_t maxKept) {
        setDatabaseSettings(1, 1, 4, maxKept);
        TSLDBList db(nullptr);
        build(db, texts);
        std::map<QString, Row> out;
        for (int i = 0; i < db.Count(); ++i) {
            Row r;
            const TSLDBAssociateList &a = *db.At(i)->associates;
            for (int k = 0; k < a.Count(); ++k)
                r.emplace_back(a.At(k)->data.parent_base_word_entry_number,
                               a.At(k)->data.n_text_files, a.At(k)->data.association_strength);
            out[db.At(i)->MainWordOnly()] = r;
        }
        return out;
    };
    // The maximum is far above the 41 other words there can be, so these lists are complete and
    // serve as the reference.
    const std::map<QString, Row> whole = lists(100000);
    for (const std::int32_t maxKept : {0, 1, 3, 12}) {
        const std::map<QString, Row> kept = lists(maxKept);
        ASSERT_EQ(kept.size(), whole.size());
        for (const auto &[word, all] : whole) {
            // A single associate is never trimmed.
            const std::size_t n =
                all.size() > 1 ? std::min(all.size(), std::size_t(maxKept)) : all.size();
            // The shorter list must equal the beginning of the full one, order included. With a
            // maximum of 3, a word with 20 associates keeps the first three. "solo1" keeps its
            // only associate even with a maximum of 0.
            EXPECT_EQ(kept.at(word), Row(all.begin(), all.begin() + std::ptrdiff_t(n)))
                << word.toStdString() << " max " << maxKept;
        }
    }
}

TEST_F(SalientaDatabase, FollowUpWordsAndTheirClumpReport)
{
    // "a" is key in texts 1..4; under conditional probability of the first word each pair with
    // "a" scores the shared texts / 4: b 0.75, c 0.5, d and e 0.25; b with c scores 2 / 3.
    std::vector<QList<KeyWord>> texts = {words({"a", "b", "c", "d"}), words({"a", "b", "c"}),
                                         words({"a", "b"}), words({"a", "e"})};
    // The shared helper is called first, then the record is read back for the two fields the
    // helper does not set.
    auto settings = [](float minStrength, std::int32_t overlap, std::int32_t maxFollowUps) {
        setDatabaseSettings(1, 1, rs_CondProbA, 100, minStrength);
        TSalienta_Database_settings s{};
        GetSalientaDatabaseSettings(&s);
        s.min_overlap_percent = overlap;
        s.max_follow_ups = maxFollowUps;
        SetSalientaDatabaseSettings(s);
    };
    settings(0.4f, 0, 100);
    TSLDBList db(nullptr);
    build(db, texts);
    const QString a = QStringLiteral("a");
    // At a limit of 0.4, b with 0.75 and c with 0.5 count, while d and e with 0.25 do not.
    ASSERT_EQ(db.FillAListOfAssociatesOf_KSLDnumber(rowOf(db, a)), 2); // b and c
    // Changes the settings without building again, so the stored strengths stay as they are and
    // only the choice of follow-up words differs. Each result is also checked field by field
    // against the database.
    auto followUps = [&](float minStrength, std::int32_t overlap, std::int32_t maxFollowUps) {
        settings(minStrength, overlap, maxFollowUps);
        TWord_string_numsList result;
        // An entry left from earlier use must not survive the call. If it did, it would appear in
        // the returned list.
        result.Add({1, 2, 3, 4, 5}); // replaced
        db.GenerateAssocFollowupWords(result, a);
        std::vector<std::pair<QString, std::int32_t>> out;
        for (int i = 0; i < result.Count(); ++i) {
            const TWord_string_nums r = result.Nums(i);
            const QString w = db.BaseWords.At(r.word_number);
            EXPECT_EQ(r.row, rowOf(db, w));
            EXPECT_EQ(r.n_texts, db.At(r.row)->data.n_files);
            EXPECT_EQ(r.total_freq, db.At(r.row)->data.overall_tokenfreq);
            out.emplace_back(w, r.strength1000);
        }
        return out;
    };
    using Got = std::vector<std::pair<QString, std::int32_t>>;
    // The first set holds b; c, shown at 0.5 (at least half of 0.6), follows b at b's 2 / 3
    // unless too few of b's associates are in the first set.
    const Got both = {{QStringLiteral("b"), 750}, {QStringLiteral("c"), 667}};
    // The limit of 0.6 leaves b alone in the first set. The word c comes in through b, since they
    // share texts 1 and 2 and b is key in three, and 2 / 3 is stored in thousandths as 667.
    EXPECT_EQ(followUps(0.6f, 0, 100), both);
    EXPECT_EQ(followUps(0.6f, 50, 100), Got({{QStringLiteral("b"), 750}}));
    // A maximum of 1 is already filled by b, so c is not reached.
    EXPECT_EQ(followUps(0.6f, 0, 1), Got({{QStringLiteral("b"), 750}}));
    // Both in the first set, each at its strength with "a".
    EXPECT_EQ(followUps(0.4f, 0, 100),
              Got({{QStringLiteral("b"), 750}, {QStringLiteral("c"), 500}}));

    settings(0.6f, 0, 100);
    TWord_string_numsList clump;
    db.GenerateAssocFollowupWords(clump, a);
    clump.Add({1000, db.BaseWords.Count(), 0, 0, 0}); // no such word: no lines
    EXPECT_EQ(clump.CopiedToStringlist(a, nullptr, &db.BaseWords), 0);
    QStringList lines{QStringLiteral("kept")};
    // Without a word list nothing can be named. The call returns 0 and leaves the lines alone, as
    // the total of 7 further down shows.
    EXPECT_EQ(clump.CopiedToStringlist(a, &lines, nullptr), 0);
    // Two heading lines and two lines for each of b and c make 6. They are appended after the line
    // already there, and the unknown word adds none.
    EXPECT_EQ(clump.CopiedToStringlist(a, &lines, &db.BaseWords), 6);
    ASSERT_EQ(lines.size(), 7);
    EXPECT_EQ(lines[0], QStringLiteral("kept"));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("\t//\t")));
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral("\t//\t")));
    EXPECT_EQ(lines[3], QStringLiteral("b="));
    // The fields are the row, the number of texts, the total frequency and the strength with two
    // decimals, so 750 thousandths are written as 0.75 and 667 as 0.67.
    EXPECT_EQ(lines[4],
              QStringLiteral("%1\t3\t3\t0.75\t\t//\t").arg(rowOf(db, QStringLiteral("b"))));
    EXPECT_EQ(lines[5], QStringLiteral("c="));
    EXPECT_EQ(lines[6],
              QStringLiteral("%1\t2\t2\t0.67\t\t//\t").arg(rowOf(db, QStringLiteral("c"))));
}
