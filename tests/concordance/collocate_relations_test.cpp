// The association of collocates with their search word against a reference word list: the
// eleven measures agree with a plain reference of the formulas on generated rows, rows without
// a joint frequency and search words missing from the list are handled, and the details file.

#include "concordance/collocate_list.h"
#include "concordance/collocate_relations.h"
#include "concordance/concordance_holder.h"
#include "platform/dialogs/dialogs.h"
#include "platform/text/utf16_text.h"
#include "runtime/search/search_engine.h"
#include "runtime/stats/maths_routines.h"
#include "tests/support/file_bytes.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/suite_home.h"

#include <QHash>
#include <QRandomGenerator>

#include <cmath>
#include <gtest/gtest.h>

namespace {

using Real = long double;

// A reference word list of words and frequencies (the frequency with joined forms one more).
class MapWordList final : public TConcordanceWordLists
{
public:
    QList<std::pair<QString, std::int64_t>> words;
    std::int64_t running = 0;

    bool LoadSavedWordList(const QString &) override { return true; }
    int MainListCount() const override { return int(words.size()); }
    int FindWord(const QString &word) const override
    {
        for (int i = 0; i < words.size(); ++i)
            if (words[i].first.compare(word, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
    double CorrectedFrequency(int index) const override
    {
        return double(words[index].second + joinedExtra);
    }
    int Rank(int index) const override { return index; }
    QString EntryWord(int index) const override { return words[index].first; }
    int EntryTexts(int) const override { return 1; }
    std::int64_t EntryFrequency(int index) const override { return words[index].second; }
    std::int64_t RunningWords() const override { return running; }
    std::int64_t RecountRunningWords() override { return running; }

    std::int64_t joinedExtra = 0;
};

// The measure k as the statistics module's header defines it, in long double; NAN where the
// definition gives no value.
Real referenceMeasure(int k, Real f, Real f1, Real f2, Real n, Real span)
{
    if (f < 0 || f1 <= 0 || f2 <= 0 || n <= 0 || f1 > n || f2 > n)
        return NAN;
    const Real r1 = f1 * span;
    const Real e11 = r1 * f2 / n;
    const auto g2 = [&]() -> Real {
        const Real r2 = n - r1, c2 = n - f2;
        const Real o[4] = {f, r1 - f, f2 - f, n - r1 - f2 + f};
        const Real e[4] = {e11, r1 * c2 / n, r2 * f2 / n, r2 * c2 / n};
        Real sum = 0;
        for (int i = 0; i < 4; ++i) {
            if (o[i] < 0)
                return NAN;
            if (o[i] > 0)
                sum += o[i] * std::log(o[i] / e[i]);
        }
        return 2 * sum;
    };
    switch (k) {
    case 0:
        return 2 * f / (f1 + f2);
    case 1:
        return f > 0 ? std::log2(f / e11) : NAN;
    case 2:
        return f > 0 ? std::log2(f * f * f / e11) : NAN;
    case 3:
        return (f - e11) / std::sqrt(e11);
    case 4:
        return g2();
    case 5:
        return f > 0 ? (f - e11) / std::sqrt(f) : NAN;
    case 6: {
        const Real o21 = f2 - f;
        if (n - r1 <= 0 || o21 < 0)
            return NAN;
        return std::log2(((f > 0 ? f : 0.5L) / r1) / ((o21 > 0 ? o21 : 0.5L) / (n - r1)));
    }
    case 7:
        return f / f1;
    case 8:
        return f / f2;
    case 9:
        return f1 < n ? f / f1 - (f2 - f) / (n - f1) : NAN;
    case 10:
        return f2 < n ? f / f2 - (f1 - f) / (n - f2) : NAN;
    }
    return NAN;
}

// A stored measure (float) agrees with the reference: both not applicable, or the reference
// to 1e-9 relative before the record's rounding to float.
::testing::AssertionResult StoredAgrees(float got, Real want)
{
    if (std::isnan(double(want)))
        return got == float(NoStatisticValue)
                   ? ::testing::AssertionSuccess()
                   : ::testing::AssertionFailure() << "got " << got << ", want no value";
    const float rounded = float(double(want));
    const double tolerance = std::fabs(double(rounded)) * 1.2e-7 + 1e-12;
    if (std::isfinite(got) && std::fabs(double(got) - double(rounded)) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << got << ", want " << double(want);
}

class CollocateRelations : public ::testing::Test
{
protected:
    CollocateRelations() : sws(1033) {}

    TCollocateList &list() { return *holder.Collocates(); }

    // A row of the collocate list: word, search word, total, counts by position.
    void addRow(const QString &word, const QString &searchWord, std::int32_t total,
                std::int32_t sw = 0)
    {
        TCollocateEntryRec32 d;
        d.word = word;
        d.search_word = searchWord;
        d.total = total;
        d.sw_index = sw;
        d.position_counts = {total};
        list().Add(std::make_unique<TCollocateEntry>(&list(), &holder, d));
    }

    void relate(QString &fileName, const TMultiWordFreq &multi = {})
    {
        RelateCollocatesToReferenceList(ref, list(), results, fileName, multi, false, 0,
                                        lxcolloc::Total, horizons, sws);
    }

    lxtest::SuiteHome home;
    lxtest::ScopedRecordingDialogs dialogs;
    TConcordanceHolder holder{nullptr, nullptr, nullptr, nullptr};
    MapWordList ref;
    TSearchWordItems sws;
    TCollocHorizons horizons{4, 3};
    TCollocateRelationResults results;
};

} // namespace

// On generated reference lists and rows the measures agree with the plain reference fed the f,
// f1, f2 and N found by simple loops; rows without a joint frequency get -999998 in all eleven.
TEST_F(CollocateRelations, MeasuresAgreeWithThePlainReference)
{
    QRandomGenerator rng(4242);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        list().Clear();
        ref.words.clear();
        const int types = 5 + int(rng.bounded(40));
        for (int i = 0; i < types; ++i)
            ref.words.append({QStringLiteral("w%1").arg(i), 1 + rng.bounded(5000)});
        std::int64_t sum = 0;
        for (const auto &w : ref.words)
            sum += w.second;
        // N usually the sum, sometimes smaller than a frequency (undefined measures).
        ref.running = round % 5 == 4 ? ref.words[0].second : sum + rng.bounded(100000);
        horizons = {int(rng.bounded(6)), int(rng.bounded(6))};
        const QString node = ref.words[int(rng.bounded(types))].first;
        sws.Clear();
        sws.AddedSearchWords(node);
        for (int r = 0; r < 30; ++r) {
            const QString word = ref.words[int(rng.bounded(types))].first;
            // Some rows above the collocate's reference frequency, some at 0.
            addRow(word, node, r % 7 == 0 ? 0 : std::int32_t(rng.bounded(3000)));
        }
        QString noFile;
        relate(noFile);
        EXPECT_EQ(results.code, 0);
        EXPECT_TRUE(results.computed);
        const auto freqOf = [&](const QString &w) {
            for (const auto &e : ref.words)
                if (e.first == w)
                    return e.second;
            return std::int64_t(0);
        };
        for (int r = 0; r < list().Count(); ++r) {
            const TCollocateEntryRec32 &d = list().At(r)->data;
            for (int k = 0; k < RelationshipStatsCount; ++k) {
                if (d.total <= 0) {
                    EXPECT_EQ(d.measures[std::size_t(k)], -999998.0f);
                    continue;
                }
                EXPECT_TRUE(StoredAgrees(
                    d.measures[std::size_t(k)],
                    referenceMeasure(k, d.total, freqOf(node), freqOf(d.word), ref.running,
                                     std::max(1, horizons.left + horizons.right))))
                    << "row " << r << " measure " << k;
            }
        }
    }
}

// A search word missing from the reference list: alone it ends the rows with code 4700 (rows
// measured before keep their values); beside another search word only its own rows are
// skipped. A search word of two words takes its frequency from the multi-word function, and
// the frequencies with joined forms are used when asked.
TEST_F(CollocateRelations, MissingSearchWordsAndMultiWordFrequencies)
{
    ref.words = {
        {QStringLiteral("lord"), 50}, {QStringLiteral("the"), 400}, {QStringLiteral("god"), 30}};
    ref.running = 10000;
    sws.AddedSearchWords(QStringLiteral("lord"));
    addRow(QStringLiteral("the"), QStringLiteral("lord"), 10);
    addRow(QStringLiteral("the"), QStringLiteral("king"), 4);
    addRow(QStringLiteral("god"), QStringLiteral("lord"), 3);
    QString noFile;
    relate(noFile);
    EXPECT_EQ(results.code, kSearchWordNotInReferenceList);
    EXPECT_TRUE(results.computed);
    EXPECT_NE(list().At(0)->data.measures[0], 0.0f);
    EXPECT_EQ(list().At(1)->data.measures[0], 0.0f);
    EXPECT_EQ(list().At(2)->data.measures[0], 0.0f); // the rows ended at the missing word

    sws.AddedSearchWords(QStringLiteral("king"));
    relate(noFile);
    EXPECT_EQ(results.code, 0);
    EXPECT_EQ(list().At(1)->data.measures[0], 0.0f);
    EXPECT_FLOAT_EQ(list().At(2)->data.measures[rs_Dice], float(2.0 * 3 / (50 + 30)));

    // "old man" is not in the list: the multi-word function gives its frequency.
    list().Clear();
    sws.Clear();
    sws.AddedSearchWords(QStringLiteral("old man"));
    addRow(QStringLiteral("god"), QStringLiteral("old man"), 6);
    relate(noFile, [](const QString &w) { return w == u"old man" ? 10 : 0; });
    EXPECT_EQ(results.code, 0);
    EXPECT_FLOAT_EQ(list().At(0)->data.measures[rs_CondProbA], 0.6f);
    relate(noFile, [](const QString &) { return 0; });
    EXPECT_EQ(results.code, kSearchWordNotInReferenceList);

    // With joined forms the frequencies are the corrected ones.
    ref.joinedExtra = 10;
    sws.Clear();
    sws.AddedSearchWords(QStringLiteral("lord"));
    list().Clear();
    addRow(QStringLiteral("god"), QStringLiteral("lord"), 6);
    RelateCollocatesToReferenceList(ref, list(), results, noFile, {}, true, 0, lxcolloc::Total,
                                    horizons, sws);
    EXPECT_FLOAT_EQ(list().At(0)->data.measures[rs_CondProbA], 0.1f);
    EXPECT_FLOAT_EQ(list().At(0)->data.measures[rs_CondProbB], 0.15f);
}

// The details file: title, horizons, an empty line, headings and one line per measured row,
// UTF-16 with a byte-order mark, named after the given name with ".details.txt"; a refused
// overwrite leaves the file as it was; a name without a folder writes nothing.
TEST_F(CollocateRelations, DetailsFileLinesNameAndOverwrite)
{
    ref.words = {{QStringLiteral("lord"), 50}, {QStringLiteral("the"), 400}};
    ref.running = 10000;
    sws.AddedSearchWords(QStringLiteral("lord"));
    addRow(QStringLiteral("the"), QStringLiteral("lord"), 10);
    addRow(QStringLiteral("absent"), QStringLiteral("lord"), 2); // not in the list: no line
    addRow(QStringLiteral("the"), QStringLiteral("lord"), 0);    // no joint frequency: no line
    QString name = home.file(QStringLiteral("results.cnc"));
    relate(name);
    EXPECT_EQ(name, home.file(QStringLiteral("results.details.txt")));
    const QByteArray bytes = lxtest::FileBytes(name);
    ASSERT_TRUE(bytes.startsWith("\xFF\xFE"));
    const QStringList lines =
        QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData() + 2),
                           (bytes.size() - 2) / 2)
            .split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 6); // five lines, each ended by CR LF
    EXPECT_EQ(lines.mid(0, 4), CollocateDetailsHeadLines(horizons));
    EXPECT_TRUE(lines[1].contains(QStringLiteral("4")) && lines[1].contains(QStringLiteral("3")));
    EXPECT_EQ(lines[3].split(u'\t').size(), 4 + RelationshipStatsCount);
    const QStringList row = lines[4].split(u'\t');
    ASSERT_EQ(row.size(), 5 + RelationshipStatsCount);
    EXPECT_EQ(row.mid(0, 5),
              (QStringList{QStringLiteral("the & lord:"), QStringLiteral("10"),
                           QStringLiteral("50"), QStringLiteral("400"), QStringLiteral("10000")}));
    for (int k = 0; k < RelationshipStatsCount; ++k)
        EXPECT_EQ(row[5 + k],
                  QString::number(RelationshipComputation(k, 10, 50, 400, 10000, 4, 3), 'f', 4));
    EXPECT_TRUE(lines[5].isEmpty());

    // Asked again: no keeps the file, yes replaces it.
    ASSERT_TRUE(lxtest::WriteFileBytes(name, "kept"));
    dialogs->answers = {lx::mrNo};
    QString again = home.file(QStringLiteral("results"));
    relate(again);
    EXPECT_EQ(again, name);
    EXPECT_EQ(lxtest::FileBytes(name), QByteArray("kept"));
    dialogs->answers = {lx::mrYes};
    again = home.file(QStringLiteral("results"));
    relate(again);
    EXPECT_EQ(lxtest::FileBytes(name), bytes);

    // A name without a folder writes nothing and keeps the name.
    QString bare = QStringLiteral("bare.cnc");
    relate(bare);
    EXPECT_EQ(bare, QStringLiteral("bare.cnc"));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("bare.details.txt")));
}

// The word batch's file names stay inside the save folder, are never empty names, and a
// second word giving the same name gets a numbered one.
TEST(CollocateBatchFilenames, StayInsideTheFolderAndNeverRepeat)
{
    lxtest::SuiteHome home;
    const QString folder = home.file(QStringLiteral("batch"));
    QSet<QString> used;
    const QString a = CollocateBatchFilename(folder, QStringLiteral("../x"), used);
    const QString b = CollocateBatchFilename(folder, QStringLiteral("a/b"), used);
    const QString c = CollocateBatchFilename(folder, QStringLiteral("ab"), used);
    const QString d = CollocateBatchFilename(folder, QStringLiteral(".."), used);
    const QString e = CollocateBatchFilename(folder, QStringLiteral("ab"), used);
    for (const QString &p : {a, b, c, d, e}) {
        SCOPED_TRACE(p.toStdString());
        EXPECT_EQ(QFileInfo(p).absolutePath(), QFileInfo(folder).absoluteFilePath());
        EXPECT_TRUE(p.endsWith(QStringLiteral(".txt")));
        EXPECT_FALSE(QFileInfo(p).fileName().startsWith(u'.'));
    }
    EXPECT_EQ(QSet<QString>({a, b, c, d, e}).size(), 5);
    EXPECT_EQ(QFileInfo(b).fileName(), QStringLiteral("ab.txt"));
    EXPECT_EQ(QFileInfo(c).fileName(), QStringLiteral("ab_2.txt"));
    EXPECT_EQ(QFileInfo(e).fileName(), QStringLiteral("ab_3.txt"));
}

// The script limits of a word, bounds included; a stopped run passes no word.
TEST(CollocateScript, WordsWithinTheLimitsPass)
{
    TCollocateScriptSettings s{};
    s.min_word_length = 2;
    s.max_word_length = 4;
    s.min_word_frequency = 10;
    s.max_word_frequency = 20;
    s.min_texts = 1;
    s.max_texts = 3;
    EXPECT_TRUE(PassesScriptRequirements(QStringLiteral("ab"), 10, 1, s));
    EXPECT_TRUE(PassesScriptRequirements(QStringLiteral("abcd"), 20, 3, s));
    EXPECT_FALSE(PassesScriptRequirements(QStringLiteral("a"), 15, 2, s));
    EXPECT_FALSE(PassesScriptRequirements(QStringLiteral("abcde"), 15, 2, s));
    EXPECT_FALSE(PassesScriptRequirements(QStringLiteral("abc"), 9, 2, s));
    EXPECT_FALSE(PassesScriptRequirements(QStringLiteral("abc"), 21, 2, s));
    EXPECT_FALSE(PassesScriptRequirements(QStringLiteral("abc"), 15, 4, s));
    global_panic_state = 1;
    EXPECT_FALSE(PassesScriptRequirements(QStringLiteral("abc"), 15, 2, s));
    global_panic_state = 0;
}
