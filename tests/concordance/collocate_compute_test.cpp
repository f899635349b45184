// Counting the collocates of a concordance: on generated texts the collocate list agrees with a
// plain count of each hit's neighbouring words by position, read from the texts' words (case
// folding, "#" for numbers, sentence barriers, the minimums, search words merged and apart).

#include "concordance/collocate_list.h"
#include "concordance/concordance_holder.h"
#include "framework/chosenfilesbaseU_new.h"
#include "framework/tag_handling_general.h"
#include "model/model_hooks.h"
#include "model/stats_unit.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/settings_library/settings_file.h"
#include "platform/system/globals.h"
#include "tests/support/file_bytes.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/suite_home.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QRandomGenerator>
#include <QSet>

#include <gtest/gtest.h>
#include <numeric>

namespace {

// One generated word. The text files and the plain count are both made from the same tokens, so
// they cannot drift apart.
struct Token
{
    QString word;
    bool sentenceEnd = false; // a "." follows the word
};

// The tally of one row. counts runs from the furthest left position to the furthest right, with
// the hit between them; texts is a set, so several hits in one text count as one.
struct Counted
{
    std::vector<std::int32_t> counts;
    QSet<int> texts;
};

// One parameter set: options that change which words are counted and how rows are keyed, then the
// minimums that drop whole rows afterwards.
struct CountCase
{
    const char *name;
    bool caseSensitive;
    bool keepNumbers;
    std::uint8_t stopAt; // 0 none, 1 punctuation
    bool merged;
    std::uint16_t minFrequency;
    std::uint8_t minTexts;
    std::uint8_t minLength;
};

// Holds what one concordance needs. SetUp takes the current settings and overrides those the
// counts depend on; a test then adjusts conc and text, writes its files and calls make. The TEST_F
// tests share the fixture but have no parameter, so they must not call GetParam.
class CollocateCounts : public ::testing::TestWithParam<CountCase>
{
protected:
    void SetUp() override
    {
        global_panic_state = 0;
        GetConcSaveRec(&conc);
        // Far above the number of hits the generated texts can hold, so that no hit is cut from
        // the comparison.
        conc.entries_wanted_per_sw = 1000000;
        conc.characters_to_save_on_disk = 1000;
        conc.allowed_last_word_gap = -1;
        // Exclusion and context words are switched off because the plain count knows nothing of
        // them.
        conc.exclusion_words_in_use = 0;
        conc.context_words_in_use = 0;
        // Five left and four right: unequal, so that swapped sides would show. The plain count
        // repeats these numbers as left and right, and they must change together.
        conc.collocate_horizons[0] = 5;
        conc.collocate_horizons[1] = 4;
        // Suits the tests that call ComputeCollocates themselves; a test that expects make to
        // count the collocates switches it off first.
        SetFastMinimalProcessing(true);
    }

    // Texts of words drawn from a small vocabulary (capitals, numbers and the two search words
    // among them), a sentence ending after about one word in eight.
    QList<QList<Token>> generate(int texts, int words, quint32 seed)
    {
        // Each rule meets data here: the/The and king/King differ only in case, 1999 and x2 hold
        // digits, and lord and god are the search words.
        static const char *vocabulary[] = {"the", "The",  "of", "and",    "king", "King",
                                           "a",   "1999", "x2", "people", "lord", "god"};
        QRandomGenerator rng(seed);
        QList<QList<Token>> out;
        for (int t = 0; t < texts; ++t) {
            QList<Token> tokens;
            // The braces fix the order of the two draws, word first, so a seed gives the same
            // tokens on every run. The 12 is the size of vocabulary and must follow it.
            for (int i = 0; i < words; ++i)
                tokens.append(
                    {QString::fromLatin1(vocabulary[rng.bounded(12)]), rng.bounded(8) == 0});
            out.append(tokens);
        }
        return out;
    }

    // Writes the tokens as Latin-1, each followed by a blank, or by a full stop and a blank where
    // a sentence ends. The number t makes the file name, so the texts of one concordance need
    // different numbers. A failed write is reported, but the name is still returned.
    QString write(const QList<Token> &tokens, int t)
    {
        QByteArray bytes;
        for (const Token &k : tokens)
            bytes += k.word.toLatin1() + (k.sentenceEnd ? ". " : " ");
        const QString name = home.file(QStringLiteral("t%1.txt").arg(t));
        EXPECT_TRUE(lxtest::WriteFileBytes(name, bytes));
        return name;
    }

    // storeExtent: the lines keep where their hit starts and ends.
    void make(const QStringList &texts, const QStringList &words, bool storeExtent = false)
    {
        // conc is handed over only here, so a test must make its changes to it before calling
        // make.
        SetConcSaveRec(conc);
        // A second call destroys the earlier holder, so references into it must not be kept across
        // calls.
        holder = std::make_unique<TConcordanceHolder>(nullptr, nullptr, &tags, nullptr);
        holder->SetTextSettings(text);
        chosen = std::make_unique<TLXFileDetails>(false, lxtool::duomatch);
        // ASSERT_ needs a void function and leaves only make; the calling test goes on to its own
        // checks.
        for (const QString &t : texts)
            ASSERT_TRUE(chosen->ToolAddAFile(t));
        TSearchWordItems sw(1033);
        for (const QString &w : words)
            sw.AddedSearchWords(w);
        // The extent flag sits in each search word's record, so the record is copied out, changed
        // and put back.
        for (int i = 0; i < sw.Count(); ++i) {
            TSearchWordRec rec = sw.GetSWR(i);
            rec.store_extent = storeExtent;
            sw.PutSWR(i, rec);
        }
        TContextWordItems cw(1033);
        TExclusionWordItems ew(1033);
        TTagContextWordItems tw(1033);
        std::int32_t converted = -1;
        ASSERT_TRUE(holder->MakeConcordance({}, {}, *chosen, sw, cw, ew, tw, 0, converted,
                                            lxlist::Concordance, TBatchMode::bm_none, false,
                                            false));
    }

    lxtest::SuiteHome home;
    lxtest::ScopedRecordingDialogs dialogs;
    TConcSettingsRec32 conc{};
    TTextsett_rec32 text = lxsettings::DefaultTextSettings();
    TTextTagHandler tags{1033, 1252};
    // Declared after tags, whose address it is given: members are destroyed in reverse order, so
    // the holder goes first.
    std::unique_ptr<TConcordanceHolder> holder;
    std::unique_ptr<TLXFileDetails> chosen;
};

} // namespace

// Counts the same texts twice, through the holder and by a direct walk over the tokens, then
// compares the rows by word and search-word index. The minimums are applied by hand to the plain
// count only, as the holder's list must already respect them.
TEST_P(CollocateCounts, AgreeWithAPlainCountByPosition)
{
    const CountCase &c = GetParam();
    conc.case_sensitive = c.caseSensitive ? 1 : 0;
    conc.collocates_stop_at = c.stopAt;
    // When set, both search words share their rows, which the plain count mirrors by using -2 in
    // place of the search word's index.
    conc.reserved1770[0] = c.merged ? 1 : 0;
    conc.min_collocate_frequency = c.minFrequency;
    conc.min_collocate_texts = c.minTexts;
    conc.min_collocate_length = c.minLength;
    text.numbers_included = c.keepNumbers ? 1 : 0;
    SetTextSettings(text);

    const QList<QList<Token>> texts = generate(3, 400, 77);
    QStringList names;
    for (int t = 0; t < texts.size(); ++t)
        names << write(texts[t], t);
    const QStringList searchWords{QStringLiteral("lord"), QStringLiteral("god")};
    make(names, searchWords);
    // Keeps the comparison from passing on next to nothing. Two of the 12 vocabulary words are
    // search words, so 1200 words give about 200 hits, well above 50.
    ASSERT_GT(holder->Concordance()->Count(), 50);
    ASSERT_TRUE(holder->ComputeCollocates());

    // The plain count: for every hit, the words from five left to four right, the hit itself
    // included, up to a full stop when collocates stop at punctuation.
    const int left = 5;
    const int right = 4;
    QMap<std::pair<QString, int>, Counted> want;
    for (int t = 0; t < texts.size(); ++t) {
        const QList<Token> &tokens = texts[t];
        // The lines' file numbers count from 1 in the order of the texts.
        const int fileNumber = t + 1;
        for (int i = 0; i < tokens.size(); ++i) {
            // An exact comparison is enough for both case settings, since the vocabulary holds no
            // capitalised form of lord or god.
            const int sw = int(searchWords.indexOf(tokens[i].word));
            if (sw < 0)
                continue;
            const auto add = [&](int j, int offset) {
                QString w = tokens[j].word;
                if (!c.caseSensitive)
                    w = w.toUpper();
                // One digit is enough: x2 and 1999 both become "#" and fall into the same row.
                if (!c.keepNumbers &&
                    std::any_of(w.cbegin(), w.cend(), [](QChar ch) { return ch.isDigit(); }))
                    w = QStringLiteral("#");
                Counted &k = want[{w, c.merged ? -2 : sw}];
                // A new tally is empty and gets its ten positions here; later calls leave the size
                // alone. Offset -5 lands on index 0, the hit on 5 and +4 on 9.
                k.counts.resize(std::size_t(left + right + 1));
                ++k.counts[std::size_t(offset + left)];
                k.texts.insert(fileNumber);
            };
            // The hit counts in its own row at offset 0. Other search words within reach are
            // counted like any word.
            add(i, 0);
            for (int o = 1; o <= right && i + o < tokens.size(); ++o) {
                // To the right, the barrier is the stop after the previous word: in "lord. the"
                // the stop on lord ends the walk before the is added.
                if (c.stopAt != 0 && tokens[i + o - 1].sentenceEnd)
                    break;
                add(i + o, o);
            }
            for (int o = 1; o <= left && i - o >= 0; ++o) {
                // To the left, the stop on the candidate itself is the barrier, as it stands
                // between that word and the hit: in "king. a lord" a is counted and king is not.
                if (c.stopAt != 0 && tokens[i - o].sentenceEnd)
                    break;
                add(i - o, -o);
            }
        }
    }
    // Minimums apply to finished rows, so this waits until all texts are counted. erase gives the
    // next iterator; only the other branch steps on.
    for (auto it = want.begin(); it != want.end();) {
        const std::int64_t total = std::accumulate(it->counts.begin(), it->counts.end(), 0);
        // In the minimums case "#" and OF go whatever their counts, being shorter than three
        // characters.
        if (total < c.minFrequency || it->texts.size() < c.minTexts ||
            it.key().first.size() < c.minLength)
            it = want.erase(it);
        else
            ++it;
    }

    const TCollocateList &list = *holder->Collocates();
    QMap<std::pair<QString, int>, Counted> got;
    for (int r = 0; r < list.Count(); ++r) {
        const TCollocateEntryRec32 &d = list.At(r)->data;
        // The map would quietly merge two rows with the same key, so a repeat is caught before the
        // insertion.
        ASSERT_FALSE(got.contains({d.word, d.sw_index})) << d.word.toStdString();
        EXPECT_GT(d.total, 0) << d.word.toStdString(); // no seed becomes a row
        Counted &k = got[{d.word, d.sw_index}];
        k.counts = d.position_counts;
        // A row tells only how many texts it has, so as many distinct made-up numbers (-1, -2 and
        // so on) fill the set; only its size is compared below.
        for (int i = 0; i < d.text_count; ++i)
            k.texts.insert(-1 - i);
        EXPECT_EQ(d.total, std::accumulate(d.position_counts.begin(), d.position_counts.end(), 0));
        // The first five positions are the left side; the hit at index 5 is not part of it.
        EXPECT_EQ(d.left_count,
                  std::accumulate(d.position_counts.begin(), d.position_counts.begin() + left, 0));
    }
    // QMap keeps its keys sorted, so equal sets of rows give equal lists. Stopping here on a
    // difference also means that got[...] below finds each key and adds none.
    ASSERT_EQ(got.keys(), want.keys());
    for (auto it = want.cbegin(); it != want.cend(); ++it) {
        SCOPED_TRACE(it.key().first.toStdString() + " " + std::to_string(it.key().second));
        EXPECT_EQ(got[it.key()].counts, it->counts);
        EXPECT_EQ(got[it.key()].texts.size(), it->texts.size());
    }
}

// The name field becomes part of the test name, so it must be unique and hold only letters, digits
// or underscores. noMinimums matters for the check on d.total: with a minimum frequency of 0, a
// row without occurrences would not be filtered out.
INSTANTIATE_TEST_SUITE_P(
    Cases, CollocateCounts,
    ::testing::Values(CountCase{"folded", false, false, 0, false, 1, 1, 1},
                      CountCase{"caseKept", true, false, 0, false, 1, 1, 1},
                      CountCase{"numbersKept", false, true, 0, false, 1, 1, 1},
                      CountCase{"punctuation", false, false, 1, false, 1, 1, 1},
                      CountCase{"merged", false, false, 1, true, 1, 1, 1},
                      CountCase{"minimums", false, false, 0, false, 20, 3, 3},
                      CountCase{"noMinimums", false, false, 0, true, 0, 0, 0}),
    [](const ::testing::TestParamInfo<CountCase> &param) { return std::string(param.param.name); });

// A concordance made with the derived lists computes its collocates; without lines nothing
// changes.
TEST_F(CollocateCounts, MakingAConcordanceCountsItsCollocates)
{
    // Reverses the choice made in SetUp, so that make alone has to leave the collocates computed.
    SetFastMinimalProcessing(false);
    SetTextSettings(text);
    // In both texts the stands two words before lord, so its row must have total 2, two texts and
    // both counts in one position.
    const QString a =
        write({{QStringLiteral("the")}, {QStringLiteral("x")}, {QStringLiteral("lord")}}, 0);
    const QString b =
        write({{QStringLiteral("the")}, {QStringLiteral("y")}, {QStringLiteral("lord")}}, 1);
    make({a, b}, {QStringLiteral("lord")});
    EXPECT_TRUE(holder->CollocatesComputed());
    const TCollocateList &list = *holder->Collocates();
    int the = -1;
    for (int r = 0; r < list.Count(); ++r)
        if (list.At(r)->data.word == u"THE")
            the = r;
    ASSERT_GE(the, 0);
    const TCollocateEntryRec32 &d = list.At(the)->data;
    EXPECT_EQ(d.total, 2);
    EXPECT_EQ(d.text_count, 2);
    EXPECT_EQ(d.position_counts[std::size_t(5 - 2)], 2); // two left of the hit

    const int rows = list.Count();
    // list refers to the holder's own collocate list, so a recount that emptied it or added rows
    // would show against the number taken before.
    holder->Concordance()->Clear();
    EXPECT_FALSE(holder->ComputeCollocates());
    EXPECT_EQ(list.Count(), rows);
}

// A search word typed with wildcards names its rows by each hit's own text where the lines
// keep their hit's extent, else by its plain form; never by the wildcards.
TEST_F(CollocateCounts, WildcardSearchWordsNameRowsByTheHitsText)
{
    const QString a = write({{QStringLiteral("the")},
                             {QStringLiteral("lords")},
                             {QStringLiteral("came")},
                             {QStringLiteral("home")}},
                            0);
    for (const bool extent : {true, false}) {
        // The concordance is made with the plain word, which gives exactly one hit. The wildcard
        // form replaces it only afterwards, so the naming of rows is tested apart from wildcard
        // searching.
        make({a}, {QStringLiteral("lords")}, extent);
        ASSERT_EQ(holder->Concordance()->Count(), 1);
        holder->SearchWords().Clear();
        ASSERT_TRUE(holder->SearchWords().AddedSearchWords(QStringLiteral("lord*")));
        ASSERT_TRUE(holder->ComputeCollocates());
        const TCollocateList &list = *holder->Collocates();
        // Without a row the loop below would check nothing and pass.
        ASSERT_GT(list.Count(), 0);
        for (int r = 0; r < list.Count(); ++r)
            EXPECT_EQ(list.At(r)->data.search_word.toUpper(),
                      extent ? QStringLiteral("LORDS") : QStringLiteral("LORD"))
                << list.At(r)->data.word.toStdString();
    }
}

namespace {

// The word batch's word list: words with frequencies and texts; the reference list of the
// measures too.
class BatchWords final : public TConcordanceWordLists
{
public:
    // The position in this list is the index that FindWord gives and the other methods take, and
    // also the rank. Indexes are not checked, so they must lie within the list.
    QList<std::pair<QString, std::int64_t>> words;
    // Reports success without loading, so the words set by the test stay in place.
    bool LoadSavedWordList(const QString &) override { return true; }
    int MainListCount() const override { return int(words.size()); }
    // Searches from the front without regard to case and gives the first match, or -1 when there
    // is none.
    int FindWord(const QString &word) const override
    {
        for (int i = 0; i < words.size(); ++i)
            if (words[i].first.compare(word, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
    double CorrectedFrequency(int index) const override { return double(words[index].second); }
    int Rank(int index) const override { return index; }
    QString EntryWord(int index) const override { return words[index].first; }
    int EntryTexts(int) const override { return 2; }
    std::int64_t EntryFrequency(int index) const override { return words[index].second; }
    // A fixed total, not the sum of the frequencies in words, which is only nine in the test
    // below.
    std::int64_t RunningWords() const override { return 1000; }
    std::int64_t RecountRunningWords() override { return 1000; }
};

} // namespace

// The word batch writes one UTF-16 file per word that has collocates, each inside the save
// folder, whatever the word ("../x", "a/b", "ab"); words outside the script limits are skipped.
TEST_F(CollocateCounts, WordBatchWritesOnlyInsideItsFolder)
{
    SetFastMinimalProcessing(false);
    SetTextSettings(text);
    SetConcSaveRec(conc);
    // lord, the and said stand twice and the other words once, which the frequencies in the word
    // list below repeat.
    const QString a = write({{QStringLiteral("the")},
                             {QStringLiteral("lord")},
                             {QStringLiteral("said")},
                             {QStringLiteral("../x")},
                             {QStringLiteral("a/b")},
                             {QStringLiteral("ab")},
                             {QStringLiteral("said")},
                             {QStringLiteral("the")},
                             {QStringLiteral("lord")}},
                            0);
    // The batch reads the texts of a statistics list.
    TLXStatsList texts(nullptr);
    TOne_text_stats_rec rec;
    rec.file_name = a;
    rec.SetInt(lxstats::Size, std::int32_t(QFileInfo(a).size()));
    texts.AddText(rec);
    BatchWords words;
    // absent has frequency 0 and is not in the text, so with a minimum of 1 it must give no file.
    words.words = {{QStringLiteral("lord"), 2},  {QStringLiteral("the"), 2},
                   {QStringLiteral("said"), 2},  {QStringLiteral("../x"), 1},
                   {QStringLiteral("a/b"), 1},   {QStringLiteral("ab"), 1},
                   {QStringLiteral("absent"), 0}};
    TCollocateScriptSettings script{};
    // The current settings are read first, so that only the minimum frequency differs from them.
    GetCollocateScriptSettings(&script);
    script.min_word_frequency = 1; // "absent" is skipped
    SetCollocateScriptSettings(script);

    // Two levels below the home, so that "../x" taken as a path would leave batch but still land
    // where the checks below look.
    const QString folder = home.file(QStringLiteral("out/batch"));
    TConcordanceHolder h(nullptr, nullptr, &tags, nullptr);
    h.SetTextSettings(text);
    // A statistics list without texts gives no file; the tag handler is refreshed each run.
    int refreshed = 0;
    lx::modelHooks().refreshTagHandlerFromSettings = [&](TTextTagHandler *t,
                                                         TTagsToTranslateList *) {
        EXPECT_EQ(t, &tags);
        ++refreshed;
    };
    TLXStatsList none(nullptr);
    EXPECT_EQ(h.ComputeAndSaveCollocatesForWholeVocabler(folder, words, none), 0);
    const int saved = h.ComputeAndSaveCollocatesForWholeVocabler(folder, words, texts);
    // The hook holds a reference to the local refreshed, so it is emptied before that variable
    // goes out of scope.
    lx::modelHooks().refreshTagHandlerFromSettings = {};
    // One refresh for each of the two calls: the run without texts refreshes the handler too.
    EXPECT_EQ(refreshed, 2);
    const QStringList files = QDir(folder).entryList(QDir::Files);
    // Two words written under the same name would leave fewer files than the number answered.
    EXPECT_EQ(saved, files.size());
    EXPECT_GE(saved, 3); // lord, the, said at least
    EXPECT_TRUE(files.contains(QStringLiteral("lord.txt")));
    EXPECT_FALSE(files.contains(QStringLiteral("absent.txt")));
    for (const QString &f : files) {
        EXPECT_TRUE(f.endsWith(QStringLiteral(".txt"))) << f.toStdString();
        const QByteArray bytes = lxtest::FileBytes(QDir(folder).filePath(f));
        // FF FE is the byte order mark of little-endian UTF-16.
        EXPECT_TRUE(bytes.startsWith("\xFF\xFE")) << f.toStdString();
    }
    // Folders are listed as well as files, so a stray folder beside batch would also fail.
    EXPECT_EQ(
        QDir(home.file(QStringLiteral("out"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
        QStringList{QStringLiteral("batch")});
    EXPECT_FALSE(QFileInfo::exists(home.file(QStringLiteral("out/x.txt"))));
    EXPECT_FALSE(QFileInfo::exists(home.file(QStringLiteral("x.txt"))));

    // The lord's file: its title, its heading row and a row per collocate but the word itself.
    const QByteArray lord = lxtest::FileBytes(QDir(folder).filePath(QStringLiteral("lord.txt")));
    // Skips the two bytes of the mark and halves the rest to get the number of UTF-16 units. The
    // cast reads them in the machine's own byte order, so this needs a little-endian one. Dropping
    // empty parts removes the piece after a final line break.
    const QStringList lines =
        QString::fromUtf16(reinterpret_cast<const char16_t *>(lord.constData() + 2),
                           (lord.size() - 2) / 2)
            .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // Title, heading and at least one collocate, so the loop over the rows from index 2 has
    // something to check.
    ASSERT_GE(lines.size(), 3);
    EXPECT_TRUE(lines[0].contains(QStringLiteral("lord")));
    // The tab closes the first column, so only a row for LORD itself matches, not one for a longer
    // word with the same beginning.
    for (const QString &row : lines.mid(2))
        EXPECT_FALSE(row.startsWith(QStringLiteral("LORD\t"))) << row.toStdString();
}
