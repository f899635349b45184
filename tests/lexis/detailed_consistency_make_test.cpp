// Making a detailed consistency list from saved word lists and zips of them: the rows and the
// relations against a plain set-based reference, the Part's cases as a table, word lists left
// out (and named), the language switch, a stop, and an archive that changes under the run.

#include "lexis/detailed_consistency_make.h"
#include "lexis/vocabler_holder.h"
#include "model/stats_unit.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/system/globals.h"
#include "platform/zip/zip_archive.h"
#include "runtime/lists/lem_match_stop_rel_lists.h"
#include "runtime/shuffled_numbers.h"
#include "runtime/stats/maths_routines.h"
#include "tests/support/file_bytes.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/suite_home.h"

#include <QFile>
#include <QMap>
#include <QSet>

#include <cstring>
#include <gtest/gtest.h>
#include <numeric>
#include <random>
#include <zlib.h>

namespace {

// One word list to write: its words with their frequencies, its source texts and its locale.
struct ListSpec
{
    QList<std::pair<QString, std::int32_t>> words;
    QStringList texts;
    std::int32_t lcid = 1033;
};

void setLanguage(std::int32_t lcid, const char16_t *name, std::size_t bytes)
{
    TTextsett_rec32 text{};
    GetTextSettings(&text);
    text.lang.lcid = lcid;
    std::memset(text.lang.name, 0, sizeof text.lang.name);
    std::memcpy(text.lang.name, name, bytes);
    SetTextSettings(text);
}

// Saves a word list made of spec to path with the current tool's signature.
bool writeWordList(const QString &path, const ListSpec &spec)
{
    TTextsett_rec32 saved{};
    GetTextSettings(&saved);
    TTextsett_rec32 text = saved;
    text.lang.lcid = spec.lcid;
    SetTextSettings(text);
    T_WholeVocablerHolder h;
    SetTextSettings(saved);
    TLXVocabler &list = *h.MainListOfKind(lxlist::WordList);
    std::int32_t tokens = 0;
    for (const auto &[word, freq] : spec.words) {
        list.AddEntry({1, freq, 0, word, {}, {}});
        tokens += freq;
    }
    for (const QString &name : spec.texts) {
        TOne_text_stats_rec rec;
        rec.file_name = name;
        rec.SetInt(lxstats::Tokens, tokens);
        rec.SetInt(lxstats::Types, std::int32_t(spec.words.size()));
        h.StatsList()->AddText(rec);
    }
    h.StatsList()->ComputeTotalWordStats();
    h.StatsList()->Overall_stats.SetInt(lxstats::Types, std::int32_t(spec.words.size()));
    return h.SaveToFile(path, 0, 0, 0);
}

bool zipFiles(const QString &zipPath, const QList<std::pair<QString, QByteArray>> &members)
{
    QFile::remove(zipPath);
    lx::zip::ZipArchive archive;
    if (!archive.open(zipPath, lx::zip::ZipArchive::Mode::Create))
        return false;
    for (const auto &[name, bytes] : members)
        if (!archive.addBuffer(name, bytes))
            return false;
    return archive.close();
}

// A zip of stored (uncompressed) members written directly: many small members in little time.
// Members named in encrypted carry the encryption flag.
QByteArray storedZip(const QList<std::pair<QByteArray, QByteArray>> &members,
                     const QList<QByteArray> &encrypted = {})
{
    QByteArray out, central;
    const auto put16 = [](QByteArray &b, std::uint16_t v) {
        b.append(char(v & 0xFF)).append(char(v >> 8));
    };
    const auto put32 = [&](QByteArray &b, std::uint32_t v) {
        put16(b, std::uint16_t(v & 0xFFFF));
        put16(b, std::uint16_t(v >> 16));
    };
    for (const auto &[name, data] : members) {
        const auto crc = std::uint32_t(
            crc32(0, reinterpret_cast<const Bytef *>(data.constData()), uInt(data.size())));
        const auto offset = std::uint32_t(out.size());
        const std::uint16_t flags = encrypted.contains(name) ? 1 : 0;
        // Local header: signature, version 20, flags, stored, time, date, CRC, sizes, name.
        put32(out, 0x04034b50);
        put16(out, 20);
        put16(out, flags);
        put16(out, 0);
        put32(out, 0);
        put32(out, crc);
        put32(out, std::uint32_t(data.size()));
        put32(out, std::uint32_t(data.size()));
        put16(out, std::uint16_t(name.size()));
        put16(out, 0);
        out += name + data;
        // Central directory record of the same member.
        put32(central, 0x02014b50);
        put16(central, 20);
        put16(central, 20);
        put16(central, flags);
        put16(central, 0);
        put32(central, 0);
        put32(central, crc);
        put32(central, std::uint32_t(data.size()));
        put32(central, std::uint32_t(data.size()));
        put16(central, std::uint16_t(name.size()));
        put32(central, 0); // extra and comment lengths
        put32(central, 0); // disk, internal attributes
        put32(central, 0); // external attributes
        put32(central, offset);
        central += name;
    }
    const auto centralAt = std::uint32_t(out.size());
    out += central;
    put32(out, 0x06054b50);
    put32(out, 0);
    put16(out, std::uint16_t(members.size()));
    put16(out, std::uint16_t(members.size()));
    put32(out, std::uint32_t(central.size()));
    put32(out, centralAt);
    put16(out, 0);
    return out;
}

// The set-based reference: each word's frequencies across the lists (capitalised), and for
// each pair the shared words.
struct Reference
{
    QMap<QString, std::vector<std::int32_t>> rows;
    QList<std::int32_t> shared;
};

Reference referenceOf(const QList<ListSpec> &specs)
{
    Reference ref;
    const auto n = size_t(specs.size());
    QList<QSet<QString>> sets;
    for (size_t f = 0; f < n; ++f) {
        QSet<QString> set;
        for (const auto &[word, freq] : specs[qsizetype(f)].words) {
            const QString key = word.toUpper();
            auto &row = ref.rows[key];
            row.resize(n, 0);
            row[f] += freq;
            set.insert(key);
        }
        sets.append(set);
    }
    for (qsizetype i = 0; i < sets.size(); ++i)
        for (qsizetype j = i + 1; j < sets.size(); ++j)
            ref.shared.append(std::int32_t(QSet<QString>(sets[i]).intersect(sets[j]).size()));
    return ref;
}

class ConsistencyMakeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetCurrentTool(0);
        setLanguage(1033, u"English", 14);
        TShuffledNumbers::SetDefaultSeed(1);
        // Every word of every list is a row unless a test asks for minimums.
        setMinimums(1, 1);
    }

    static void setMinimums(std::int32_t wordLists, std::int32_t overall)
    {
        TDetConsistSettings settings{};
        GetDetailedConsistencySettings(&settings);
        settings.min_word_lists = wordLists;
        settings.min_overall_frequency = overall;
        SetDetailedConsistencySettings(settings);
    }
    void TearDown() override
    {
        global_panic_state = 0;
        Global_YieldProcessProc = nullptr;
        TShuffledNumbers::SetDefaultSeed(std::nullopt);
    }

    QString write(const QString &name, const ListSpec &spec)
    {
        const QString path = home.file(name);
        EXPECT_TRUE(writeWordList(path, spec));
        return path;
    }

    // Checks the holder's rows and relations against the reference of specs.
    // Rows are the words in at least minLists lists with a total of at least minTotal;
    // relations count every word.
    static void expectReference(const T_WholeVocablerHolder &h, const QList<ListSpec> &specs,
                                int minLists = 1, std::int64_t minTotal = 1)
    {
        Reference ref = referenceOf(specs);
        ref.rows.removeIf([&](const auto &row) {
            const auto &v = row.value();
            return std::count_if(v.begin(), v.end(), [](std::int32_t f) { return f > 0; }) <
                       minLists ||
                   std::accumulate(v.begin(), v.end(), std::int64_t(0)) < minTotal;
        });
        const TDetailedConsistencyList &list = *h.ConsistencyList();
        ASSERT_EQ(list.NFiles(), specs.size());
        ASSERT_EQ(list.Count(), ref.rows.size());
        for (int i = 0; i < list.Count(); ++i) {
            const TDetailedConsistency_rec_Jan2020 &d = list.At(i)->data;
            ASSERT_TRUE(ref.rows.contains(d.w)) << d.w.toStdString();
            EXPECT_EQ(d.freqs, ref.rows.value(d.w)) << d.w.toStdString();
        }
        const TDetailedConsistencyRelationsList &rel = *list.Relations();
        ASSERT_EQ(rel.Count(), ref.shared.size());
        int pair = 0;
        for (qsizetype a = 0; a < specs.size(); ++a) {
            for (qsizetype b = a + 1; b < specs.size(); ++b, ++pair) {
                const TInterFileRelation &r =
                    rel.At(int(SingleArrayPosForXYValue(a, b, specs.size())))->data;
                EXPECT_EQ(r.word_type_matches, ref.shared[pair]) << a << "," << b;
                EXPECT_EQ(r.file1_Total, specs[a].words.size());
                EXPECT_EQ(r.file2_total, specs[b].words.size());
                EXPECT_EQ(r.relation, Dice_Coefficient(ref.shared[pair], specs[a].words.size(),
                                                       specs[b].words.size()));
            }
        }
    }

    lxtest::SuiteHome home;
    lxtest::ScopedRecordingDialogs dialogs;
};

ListSpec spec(std::initializer_list<std::pair<const char *, std::int32_t>> words,
              QStringList texts = {})
{
    ListSpec s;
    for (const auto &[w, f] : words)
        s.words.append({QString::fromUtf8(w), f});
    s.texts = std::move(texts);
    return s;
}

} // namespace

TEST(ConsistencyName, ResultNameCarriesFolderCountAndEightDigits)
{
    const QDateTime when(QDate(2026, 3, 7), QTime(9, 5));
    const struct
    {
        const char *name;
        const char *given;
        int lists;
        const char *expected;
    } rows[] = {
        {"five_in_a_folder", "/corpus/lists/a.lst", 5,
         "/corpus/lists/Consistency_(5_files)_07030905"},
        {"zip_of_two", "/z/batch.zip", 2, "/z/Consistency_(2_files)_07030905"},
        {"no_folder", "a.lst", 12, "Consistency_(12_files)_07030905"},
    };
    for (const auto &row : rows)
        EXPECT_EQ(DetailedConsistencyResultName(QString::fromUtf8(row.given), row.lists, when),
                  QString::fromUtf8(row.expected))
            << row.name;
    EXPECT_TRUE(SamePrimaryLanguage(0x0409, 0x0809));
    EXPECT_FALSE(SamePrimaryLanguage(0x0409, 0x0407));
}

// The Part's cases, each a set of word lists and what the list then shows.
TEST_F(ConsistencyMakeTest, ThreeListsGiveThreeRelationsAsTheReferenceDoes)
{
    const QList<ListSpec> specs = {
        spec({{"cat", 2}, {"dog", 1}}, {QStringLiteral("/t/1.txt")}),
        spec({{"dog", 5}, {"eel", 1}, {"fox", 2}}, {QStringLiteral("/t/2.txt")}),
        spec({{"cat", 1}, {"dog", 5}, {"fox", 9}}, {QStringLiteral("/t/3.txt")}),
    };
    QStringList names;
    for (int i = 0; i < specs.size(); ++i)
        names.append(write(QStringLiteral("l%1.lst").arg(i + 1), specs[i]));
    T_WholeVocablerHolder h;
    ASSERT_TRUE(h.MakeDetailedConsistencyList(names));
    expectReference(h, specs);
    EXPECT_EQ(h.ListType(), lxlist::DetailedConsistency);
    const TDetailedConsistencyRelationsList &rel = *h.ConsistencyList()->Relations();
    EXPECT_EQ(rel.Name(rel.At(0)->data.file1_name), QStringLiteral("l1.lst"));
    EXPECT_EQ(rel.Name(rel.At(2)->data.file2_name), QStringLiteral("l3.lst"));
    // Grid headings name the word lists without extension, from column 6.
    EXPECT_EQ(h.ConsistencyList()->GridHeadings().GetDatum(lxconsist::FirstFileColumn + 2).text,
              QStringLiteral("l3"));
    EXPECT_TRUE(h.ConsistencyList()->StoredListInfo().Has(lxstored::TextsChecked));
    EXPECT_EQ(h.merged_entry_count, 8);
    EXPECT_TRUE(h.SuggestedFilename.contains(QStringLiteral("Consistency_(3_files)_")));
    // FOX: 2 of 8 running words in list 2 (25 %) against 9 of 15 in list 3 (60 %).
    const int fox = h.ConsistencyList()->Find_Word(QStringLiteral("FOX"), false);
    ASSERT_GE(fox, 0);
    EXPECT_EQ(h.ConsistencyList()->At(fox)->data.most_frequent_column, 2);

    // The result saves as a kind-4 file and reads back.
    const QString saved = home.file(QStringLiteral("result.lst"));
    ASSERT_TRUE(h.SaveToFile(saved, 0, 0, 0));
    T_WholeVocablerHolder back;
    ASSERT_TRUE(back.ReadWholeFromFile(saved, 0).ok);
    expectReference(back, specs);

    // The settings' minimums leave out rows, never shared types.
    setMinimums(2, 7);
    T_WholeVocablerHolder fewer;
    ASSERT_TRUE(fewer.MakeDetailedConsistencyList(names));
    expectReference(fewer, specs, 2, 7);
}

TEST_F(ConsistencyMakeTest, ZipOfTwoListsCountsTwoUnderTheirShortNames)
{
    const QList<ListSpec> specs = {spec({{"a", 1}, {"b", 2}}), spec({{"b", 3}, {"c", 4}})};
    const QString one = write(QStringLiteral("one.lst"), specs[0]);
    const QString two = write(QStringLiteral("two.lst"), specs[1]);
    const QString zip = home.file(QStringLiteral("lists.zip"));
    {
        QFile f(zip);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(storedZip({{"sub/one.lst", lxtest::FileBytes(one)},
                           {"two.lst", lxtest::FileBytes(two)},
                           {"empty.lst", QByteArray()},
                           {"locked.lst", lxtest::FileBytes(two)},
                           {"short.lst", lxtest::FileBytes(two).left(30)}},
                          {"locked.lst"}));
    }
    T_WholeVocablerHolder h;
    ASSERT_TRUE(h.MakeDetailedConsistencyList({zip}));
    expectReference(h, specs);
    const TDetailedConsistencyRelationsList &rel = *h.ConsistencyList()->Relations();
    EXPECT_EQ(rel.Name(rel.At(0)->data.file1_name), QStringLiteral("one.lst"));
    EXPECT_EQ(rel.Name(rel.At(0)->data.file2_name), QStringLiteral("two.lst"));
    // The empty, encrypted and short members count in the archive's number and are named as
    // not read.
    EXPECT_TRUE(h.SuggestedFilename.contains(QStringLiteral("_(5_files)_")))
        << h.SuggestedFilename.toStdString();
    EXPECT_EQ(h.dud_compute_files,
              (QStringList{zip + QStringLiteral("/empty.lst"), zip + QStringLiteral("/locked.lst"),
                           zip + QStringLiteral("/short.lst")}));
}

// The same text in two word lists: the number of word lists a word occurs in is shown as
// unknown.
TEST_F(ConsistencyMakeTest, OneTextInTwoListsMakesTheWordListsColumnUnknown)
{
    const struct
    {
        const char *name;
        const char *secondText;
        bool known;
    } rows[] = {{"distinct_texts", "/t/b.txt", true}, {"shared_text", "/t/a.txt", false}};
    for (const auto &row : rows) {
        const QString a =
            write(QStringLiteral("a.lst"), spec({{"x", 1}}, {QStringLiteral("/t/a.txt")}));
        const QString b =
            write(QStringLiteral("b.lst"), spec({{"x", 2}}, {QString::fromUtf8(row.secondText)}));
        T_WholeVocablerHolder h;
        ASSERT_TRUE(h.MakeDetailedConsistencyList({a, b})) << row.name;
        const float shown = h.ConsistencyList()->NumericalData(lxconsist::WordLists, 0).value;
        EXPECT_EQ(shown, row.known ? 2.0f : lxcell::NotApplicable) << row.name;
    }
}

// Two entries of one list that meet once capitalised add up, whatever the shuffle.
TEST_F(ConsistencyMakeTest, EntriesThatMeetOnceCapitalisedAddUp)
{
    const QString a = write(QStringLiteral("a.lst"), spec({{"Paris", 3}, {"paris", 4}, {"x", 1}}));
    const QString b = write(QStringLiteral("b.lst"), spec({{"PARIS", 1}}));
    for (const std::uint64_t seed : {1u, 2u, 3u, 17u, 99u}) {
        TShuffledNumbers::SetDefaultSeed(seed);
        T_WholeVocablerHolder h;
        ASSERT_TRUE(h.MakeDetailedConsistencyList({a, b}));
        const int i = h.ConsistencyList()->Find_Word(QStringLiteral("PARIS"), false);
        ASSERT_GE(i, 0);
        EXPECT_EQ(h.ConsistencyList()->At(i)->data.freqs, (std::vector<std::int32_t>{7, 1}))
            << "seed " << seed;
    }
}

// Word lists that cannot be taken in are named among the failed files and in the notes.
TEST_F(ConsistencyMakeTest, ListsLeftOutAreNamed)
{
    const QString good = write(QStringLiteral("good.lst"), spec({{"a", 1}}));
    const QString good2 = write(QStringLiteral("good2.lst"), spec({{"a", 2}}));
    const QString missing = home.file(QStringLiteral("missing.lst"));
    const QString shortFile = home.file(QStringLiteral("short.lst"));
    ASSERT_TRUE(QFile(good).copy(shortFile));
    QFile::resize(shortFile, 40);
    const QString damaged = home.file(QStringLiteral("damaged.lst"));
    QByteArray bytes = lxtest::FileBytes(good);
    ASSERT_TRUE(QFile(good).copy(damaged));
    QFile::resize(damaged, bytes.size() - 5);
    const QString otherTool = home.file(QStringLiteral("other.lst"));
    bytes[0] = char(bytes[0] ^ 0x55);
    {
        QFile f(otherTool);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    T_WholeVocablerHolder h;
    ASSERT_TRUE(
        h.MakeDetailedConsistencyList({good, missing, shortFile, damaged, otherTool, good2}));
    EXPECT_EQ(h.ConsistencyList()->NFiles(), 2);
    EXPECT_EQ(h.dud_compute_files, (QStringList{missing, shortFile, damaged, otherTool}));
    const QString notes = h.MainNotes().join(u'\n');
    for (const QString &name : std::as_const(h.dud_compute_files))
        EXPECT_TRUE(notes.contains(name)) << name.toStdString();

    // Nothing readable: a clean false and an empty list.
    T_WholeVocablerHolder none;
    EXPECT_FALSE(none.MakeDetailedConsistencyList({missing, shortFile}));
    EXPECT_EQ(none.ConsistencyList()->Count(), 0);
    EXPECT_EQ(none.ConsistencyList()->Relations()->Count(), 0);
}

// One word list alone gives its rows and no relation.
TEST_F(ConsistencyMakeTest, OneListAloneHasNoRelations)
{
    const QString a = write(QStringLiteral("a.lst"), spec({{"a", 1}, {"b", 4}}));
    T_WholeVocablerHolder h;
    ASSERT_TRUE(h.MakeDetailedConsistencyList({a}));
    EXPECT_EQ(h.ConsistencyList()->Count(), 2);
    EXPECT_EQ(h.ConsistencyList()->Relations()->Count(), 0);
}

// The first word list in another favourite language switches the holder to it; a later word
// list of another language is left out.
TEST_F(ConsistencyMakeTest, ListInAnotherFavouriteLanguageSwitchesTheLanguage)
{
    TTextsett_rec32 text{};
    GetTextSettings(&text);
    Tfixed_lang_details32 german = text.lang;
    german.lcid = 0x0407;
    std::memset(german.name, 0, sizeof german.name);
    std::memcpy(german.name, u"German", 12);
    ASSERT_TRUE(AddAFavouriteLanguage(german));

    ListSpec de = spec({{"stra\u00dfe", 2}});
    de.lcid = 0x0407;
    ListSpec fr = spec({{"rue", 1}});
    fr.lcid = 0x040C;
    const QString first = write(QStringLiteral("de.lst"), de);
    const QString second = write(QStringLiteral("en.lst"), spec({{"street", 1}}));
    const QString third = write(QStringLiteral("fr.lst"), fr);
    T_WholeVocablerHolder h;
    ASSERT_TRUE(h.MakeDetailedConsistencyList({first, second, third}));
    EXPECT_EQ(h.TextSettings().lang.lcid, 0x0407);
    EXPECT_EQ(h.ConsistencyList()->NFiles(), 1);
    EXPECT_EQ(h.dud_compute_files, (QStringList{second, third}));

    // A first word list in a language that is no favourite is left out.
    T_WholeVocablerHolder english;
    EXPECT_FALSE(english.MakeDetailedConsistencyList({third}));
    EXPECT_EQ(english.TextSettings().lang.lcid, 1033);
    EXPECT_EQ(english.dud_compute_files, QStringList{third});
}

// The lemma and stop lists in use for the tool apply to the finished, sorted list: forms join
// their heads, stop-listed words leave it, and the statistics lose what the stop list took.
TEST_F(ConsistencyMakeTest, LemmaAndStopListsApplyAfterTheSort)
{
    const auto listFile = [&](int kind, const char *name, const QByteArray &bytes) {
        const QString path = home.file(QString::fromUtf8(name));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        SetLemmaMatchStopRelFilename(current_tool_var, kind, path);
        TLMSRLoadedRec rec{};
        rec.in_use = 1;
        SetLemmaMatchStopRelLoaded(current_tool_var, kind, rec);
    };
    listFile(lmsrLemma, "lemmas.txt", "CAT -> CATS\n");
    listFile(lmsrStop, "stops.txt", "THE\n");
    const QString a =
        write(QStringLiteral("a.lst"), spec({{"the", 5}, {"cats", 1}, {"cat", 2}, {"dog", 1}}));
    const QString b = write(QStringLiteral("b.lst"), spec({{"cats", 3}, {"the", 4}, {"eel", 1}}));
    T_WholeVocablerHolder h;
    ASSERT_TRUE(h.MakeDetailedConsistencyList({a, b}));
    const TDetailedConsistencyList &list = *h.ConsistencyList();
    QStringList words;
    for (int i = 0; i < list.Count(); ++i)
        words.append(list.At(i)->data.w);
    EXPECT_EQ(words,
              (QStringList{QStringLiteral("CAT"), QStringLiteral("DOG"), QStringLiteral("EEL")}));
    EXPECT_EQ(list.At(0)->JoinCount(), 1);
    EXPECT_EQ(list.NumericalData(lxconsist::Lemmas, 0).value, 1.0f);
    EXPECT_EQ(list.stop_listed_types, 1);
    EXPECT_EQ(list.stop_listed_tokens, 9);
    EXPECT_EQ(h.StatsList()->Overall_stats.Int(lxstats::StopTypes), 1);
    EXPECT_EQ(h.StatsList()->Overall_stats.Int(lxstats::StopTokens), 9);
    for (const int kind : {lmsrLemma, lmsrStop})
        SetLemmaMatchStopRelLoaded(current_tool_var, kind, TLMSRLoadedRec{});
}

// A stop after the first word list leaves the others out.
TEST_F(ConsistencyMakeTest, StopLeavesTheRemainingListsOut)
{
    const QString a = write(QStringLiteral("a.lst"), spec({{"a", 1}}));
    const QString b = write(QStringLiteral("b.lst"), spec({{"b", 1}}));
    const QString c = write(QStringLiteral("c.lst"), spec({{"c", 1}}));
    int lists = 0;
    // The run yields once per word list it takes in, after its checks.
    Global_YieldProcessProc = [&] {
        if (++lists == 1)
            global_panic_state = 2;
    };
    T_WholeVocablerHolder h;
    (void)h.MakeDetailedConsistencyList({a, b, c});
    EXPECT_LE(h.ConsistencyList()->NFiles(), 1);
    EXPECT_TRUE(h.dud_compute_files.isEmpty());
}

// More word lists than the relations may hold are refused before any is read, with a message.
TEST_F(ConsistencyMakeTest, TooManyListsAreRefusedWithAMessage)
{
    QList<std::pair<QByteArray, QByteArray>> members;
    for (int i = 0; i < 6000; ++i)
        members.append({"m" + QByteArray::number(i) + ".lst", QByteArray("x")});
    const QString zip = home.file(QStringLiteral("many.zip"));
    {
        QFile f(zip);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(storedZip(members));
    }
    T_WholeVocablerHolder h;
    EXPECT_FALSE(h.MakeDetailedConsistencyList({zip}));
    ASSERT_EQ(dialogs->boxes.size(), 1);
    EXPECT_TRUE(dialogs->boxes[0].text.contains(QStringLiteral("6,000")) ||
                dialogs->boxes[0].text.contains(QStringLiteral("6000")))
        << dialogs->boxes[0].text.toStdString();
    EXPECT_EQ(h.ConsistencyList()->Count(), 0);
    EXPECT_TRUE(h.dud_compute_files.isEmpty());
}

// An archive that grows between the counting pass and the reading pass: every word list read
// gets its column.
TEST_F(ConsistencyMakeTest, ArchiveChangedAfterCountingIsSizedByWhatIsRead)
{
    const QList<ListSpec> specs = {spec({{"a", 1}, {"b", 1}}), spec({{"b", 2}}),
                                   spec({{"a", 3}, {"c", 1}})};
    QList<std::pair<QString, QByteArray>> all;
    for (int i = 0; i < specs.size(); ++i)
        all.append({QStringLiteral("m%1.lst").arg(i),
                    lxtest::FileBytes(write(QStringLiteral("m%1.lst").arg(i), specs[i]))});
    const QString zip = home.file(QStringLiteral("changing.zip"));
    ASSERT_TRUE(zipFiles(zip, {all[0]}));
    bool grown = false;
    // The counting pass yields after opening the archive; the archive then grows.
    Global_YieldProcessProc = [&] {
        if (!grown) {
            grown = true;
            ASSERT_TRUE(zipFiles(zip, all));
        }
    };
    T_WholeVocablerHolder h;
    ASSERT_TRUE(h.MakeDetailedConsistencyList({zip}));
    ASSERT_TRUE(grown);
    expectReference(h, specs);
}

// Generated word lists of Zipf-like shape agree with the set-based reference.
TEST_F(ConsistencyMakeTest, GeneratedListsAgreeWithTheReference)
{
    std::mt19937 rng(5);
    QList<ListSpec> specs;
    QStringList names;
    for (int f = 0; f < 12; ++f) {
        ListSpec s;
        QSet<int> used;
        const int size = 5 + int(rng() % 40);
        for (int k = 0; k < size; ++k) {
            // Low word numbers are far more likely, as in text.
            const int w = int(std::pow(double(rng() % 10000) / 10000.0, 3) * 200);
            if (used.contains(w))
                continue;
            used.insert(w);
            s.words.append({QStringLiteral("w%1").arg(w), std::int32_t(1 + rng() % 50)});
        }
        specs.append(s);
        names.append(write(QStringLiteral("g%1.lst").arg(f, 2, 10, QLatin1Char('0')), s));
    }
    T_WholeVocablerHolder h;
    ASSERT_TRUE(h.MakeDetailedConsistencyList(names));
    expectReference(h, specs);
}
