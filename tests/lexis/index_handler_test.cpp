// Making a word-list index through the word-list run, looking words and tokens up in it, and
// adding texts to it: checked against the word list of the same texts and a plain count.

#include "framework/chosenfilesbaseU_new.h"
#include "framework/tag_handling_general.h"
#include "lexis/index_handler.h"
#include "lexis/relationships_list.h"
#include "lexis/vocabler_holder.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/settings_library/settings_file.h"
#include "platform/system/globals.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/suite_home.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QRandomGenerator>
#include <QtEndian>

#include <gtest/gtest.h>
#include <limits>
#include <map>

namespace index_handler_test {

// The first three entries are the case forms of "lord", and generatedText counts them by their
// position, so a new word belongs behind them. "lord's" stands fourth and stays out of the count,
// as the index holds it as a word of its own.
const char *const kWords[] = {"lord", "Lord", "LORD", "lord's", "the",    "and", "of",
                              "unto", "said", "him",  "land",   "people", "7",   "Ab"};

// A text of n words drawn from kWords, with punctuation; lords counts the forms of "lord".
QString generatedText(quint32 seed, int n, int &lords)
{
    // The seed fixes the sequence, so a seed and a length give the same text at every run and a
    // failure can be repeated.
    QRandomGenerator r(seed);
    QString out;
    for (int i = 0; i < n; ++i) {
        const int w = int(r.bounded(int(std::size(kWords))));
        // The count is added to and not reset here: SetUp passes the same variable for three texts
        // and so gets their sum.
        lords += w < 3 ? 1 : 0;
        out += QString::fromLatin1(kWords[w]);
        // A full stop comes after about one word in six, which gives the sentence ends that the
        // token markers are checked for. The space is there in both cases, or two words would run
        // together.
        out += r.bounded(6) == 0 ? QStringLiteral(". ") : QStringLiteral(" ");
    }
    return out;
}

// A file that cannot be opened gives a null array. As == does not tell null from empty, a test
// that needs the file to exist has to ask isNull itself.
QByteArray fileBytes(const QString &name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Gives a test three text files, settings that are the same each time, and helpers that take a
// holder through its steps: newHolder, then StartAnIndexHandler if an index is wanted, then run.
// makeIndex and openIndex join these steps and return the holder, since the handler and lists that
// a test looks at are reached through it. The settings are set globally in SetUp, so they hold for
// word lists and indexes alike and the two can be compared.
class IndexRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A stop requested in an earlier test would otherwise still be in force; one test here
        // sets this state to 2 on purpose.
        global_panic_state = 0;
        GetVocablerSettings(&vocab);
        // The lowest limits, so that a word is not left out for being short, rare or found in one
        // text.
        vocab.min_word_length = 1;
        vocab.max_word_length = 50;
        vocab.min_freq = 1;
        vocab.min_texts = 1;
        // With case ignored the three forms of "lord" fall together, and the tests look words up
        // in capitals.
        vocab.case_sensitive = 0;
        SetUseUserFilter(0, false);
        SetTextSettings(settings);
        SetVocablerSettings(vocab);
        tags.LoadCurrentTextMarkers();
        // Text t has 2000 + 500 * t words from seed 11 + t: 2000, 2500 and 3000 words, 7500 in
        // all. They are written at one byte a character, unlike the UTF-16 text that one test
        // makes for itself.
        for (int t = 0; t < 3; ++t) {
            const QString name = home.file(QStringLiteral("t%1.txt").arg(t));
            QFile f(name);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(generatedText(quint32(11 + t), 2000 + 500 * t, lords).toLatin1());
            texts << name;
        }
    }

    // The holder is given the address of the fixture's tag handler, so it must not outlive the
    // fixture. It has no index handler yet.
    std::unique_ptr<T_WholeVocablerHolder> newHolder()
    {
        return std::make_unique<T_WholeVocablerHolder>(nullptr, nullptr, &tags, nullptr);
    }

    // Runs the texts into the holder as list kind (an index when the holder has a handler).
    bool run(T_WholeVocablerHolder &holder, const QStringList &names, TLantrovexList kind)
    {
        TLXFileDetails chosen(false, 0);
        // gtest allows ASSERT_* in void functions alone, so the helpers that return a value use
        // EXPECT_* and go on after a failure.
        for (const QString &t : names)
            EXPECT_TRUE(chosen.ToolAddAFile(t));
        std::int32_t caller = -1;
        return holder.MakeVocabler(chosen, TBatchMode::bm_none, kind, caller);
    }

    // Makes (mode 0) or extends the index of the name from the texts.
    std::unique_ptr<T_WholeVocablerHolder> makeIndex(const QString &name, const QStringList &names,
                                                     bool *ok = nullptr)
    {
        auto holder = newHolder();
        // The handler has to be there before the run, as the run fills the index through it.
        holder->StartAnIndexHandler(name, 0);
        EXPECT_TRUE(holder->IndexHandler()->LoadedTheFiles())
            << holder->IndexHandler()->LastError().toStdString();
        const bool made = run(*holder, names, lxlist::IndexWordList);
        // A caller that passes ok judges the result itself; without it a failed run fails the
        // test.
        if (ok) {
            *ok = made;
        } else {
            EXPECT_TRUE(made);
        }
        return holder;
    }

    // Mode 2 reads an index that is already on disk, and no run follows. It expects the load to
    // succeed, so a test of a refused index has to start the handler itself.
    std::unique_ptr<T_WholeVocablerHolder> openIndex(const QString &name)
    {
        auto holder = newHolder();
        holder->StartAnIndexHandler(name, 2);
        EXPECT_TRUE(holder->IndexHandler()->LoadedTheFiles());
        return holder;
    }

    // Every word of the word list is a type of the index with its frequency and texts, and
    // its chain reaches exactly its tokens.
    void expectIndexEqualsList(const TIndexHandler &h, const TLXVocabler &list)
    {
        // An ASSERT that fails in here ends this helper and not the test that called it.
        std::int64_t sum = 0;
        // Equal counts, together with finding each listed word below, leave no room for a type
        // that the list lacks.
        ASSERT_EQ(h.NumberOfTypes(), list.Count());
        for (int i = 0; i < list.Count(); ++i) {
            const TVocablerEntry *e = list.At(i);
            const QString &word = e->data.word;
            // The word is looked up to its type number and the number back to the word, so both
            // directions must agree.
            const std::int32_t t = h.WordNumberFromWord(word);
            ASSERT_GE(t, 0) << word.toStdString();
            ASSERT_NE(h.WordFromWordType(t), nullptr);
            EXPECT_EQ(*h.WordFromWordType(t), word);
            const TIndexTypeRec *rec = h.PointerFromWordType(t);
            EXPECT_EQ(rec->freq, e->data.freq) << word.toStdString();
            EXPECT_EQ(rec->texts, e->data.n_texts) << word.toStdString();
            // The token numbers of one type, in rising order. A word of frequency 3 at tokens 4, 9
            // and 12 must give three places, with first_token 4 and last_token 12 in its record.
            const std::vector<std::int32_t> places = h.TokensOfType(t);
            EXPECT_EQ(std::int64_t(places.size()), e->data.freq);
            for (size_t k = 0; k < places.size(); ++k) {
                TIndexTokenRec tok;
                ASSERT_TRUE(h.IndexTokenRecFromN(places[k], tok));
                EXPECT_EQ(tok.Type(), t);
                if (k > 0) {
                    EXPECT_GT(places[k], places[k - 1]);
                }
            }
            EXPECT_EQ(places.front(), rec->first_token);
            EXPECT_EQ(places.back(), rec->last_token);
            sum += e->data.freq;
        }
        // The chains hold tokens of their own type, so they cannot overlap; if their lengths add
        // up to the total, no token is outside a chain.
        EXPECT_EQ(sum, h.TotalTokensInIndex());
        TIndexTokenRec none;
        // Token numbers run from 0 to the total less one, so the total itself and -1 are the
        // nearest numbers that must be refused.
        EXPECT_FALSE(h.IndexTokenRecFromN(h.TotalTokensInIndex(), none));
        EXPECT_FALSE(h.IndexTokenRecFromN(-1, none));
        // An unknown word gives -1, and a type number one past the last gives a null pointer.
        EXPECT_EQ(h.WordNumberFromWord(QStringLiteral("ZEBRA")), -1);
        EXPECT_EQ(h.WordFromWordType(h.NumberOfTypes()), nullptr);
    }

    // Declared first and so destroyed last, after the members that follow it.
    lxtest::SuiteHome home;
    lxtest::ScopedRecordingDialogs dialogs;
    TTextsett_rec32 settings = lxsettings::DefaultTextSettings();
    TVocabler_settings_rec vocab{};
    TTextTagHandler tags{1033, 1252};
    QStringList texts;
    // Sum over the three texts, counted while they are generated and so independent of the word
    // list and the index.
    int lords = 0;
};

} // namespace index_handler_test

using namespace index_handler_test;

TEST_F(IndexRun, TheIndexAnswersEveryLookUpAsTheWordListCounts)
{
    // The same texts go through the same run without an index handler. The holder must stay alive,
    // since words refers to a list inside it.
    auto list = newHolder();
    ASSERT_TRUE(run(*list, texts, lxlist::WordList));
    const TLXVocabler &words = *list->MainListOfKind(lxlist::WordList);

    const QString name = home.file(QStringLiteral("kjv.tokens"));
    auto made = makeIndex(name, texts);
    // Checked once as left in memory by the run and once as read from disk, which tells a fault in
    // making the index from one in saving or loading it.
    expectIndexEqualsList(*made->IndexHandler(), words);
    auto opened = openIndex(name);
    const TIndexHandler &h = *opened->IndexHandler();
    expectIndexEqualsList(h, words);
    EXPECT_EQ(h.NumberOfTexts(), 3);

    // "LORD" counts every case of the word and none of "LORD'S".
    const std::int32_t lord = h.WordNumberFromWord(QStringLiteral("LORD"));
    EXPECT_EQ(std::int64_t(h.TokensOfType(lord).size()), lords);
    EXPECT_GT(h.WordNumberFromWord(QStringLiteral("LORD'S")), -1);

    // Tokens carry their texts in order, each text's last token marked, and sentence ends.
    std::int32_t text = 1;
    int ends = 0;
    int sentences = 0;
    for (std::int32_t n = 0; n < h.TotalTokensInIndex(); ++n) {
        const TIndexTokenRec r = h.TokenAt(n);
        // Here text is the number of the text being passed through. It starts at 1 and rises after
        // a token marked TextEnd.
        EXPECT_GE(r.text, text);
        if (r.Marker() == lxindex::TextEnd) {
            ++ends;
            // Behind a text's last token comes either the end of the index or the first token of
            // the next text.
            EXPECT_TRUE(n + 1 == h.TotalTokensInIndex() || h.TokenAt(n + 1).text == r.text + 1);
            ++text;
        }
        // These two markers are tested as bits, while TextEnd above is compared as a whole value.
        // A token with both bits adds 2, which does no harm as the sum need only be above 0.
        sentences += (r.Marker() & lxindex::SentenceEnd) ? 1 : 0;
        sentences += (r.Marker() & lxindex::PunctuationEnd) ? 1 : 0;
    }
    EXPECT_EQ(ends, 3);
    EXPECT_GT(sentences, 0);
    // The third record is left as constructed and names no token of the index. It must come out as
    // "*", so three records give a string like "LORD AND *", with two spaces.
    std::array<TIndexTokenRec, 3> run3{h.TokenAt(0), h.TokenAt(1), TIndexTokenRec{}};
    bool ok = false;
    const QString joined = h.TypeRecArrayToString(run3.data(), 3, &ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(joined.endsWith(QStringLiteral(" *")));
    EXPECT_EQ(joined.count(u' '), 2);
}

TEST_F(IndexRun, AddingATextGivesTheIndexOfAllTextsAtOnce)
{
    const QString all = home.file(QStringLiteral("all.tokens"));
    // The returned holder is not kept, so it is destroyed at the end of the statement and the test
    // goes on with the files alone.
    makeIndex(all, texts);
    const QString added = home.file(QStringLiteral("added.tokens"));
    // The first two texts make the index here and the third is added below, in the order in which
    // the other index takes all three.
    makeIndex(added, texts.mid(0, 2));
    {
        // A valid index under mode 0 is extended, and its statistics kept.
        auto extended = makeIndex(added, texts.mid(2));
        EXPECT_EQ(extended->IndexHandler()->Mode(), 1);
        // Three although this run was given one text: the statistics of the two earlier texts were
        // read from the old index.
        EXPECT_EQ(extended->StatsList()->Count(), 3);
    }
    EXPECT_EQ(fileBytes(added), fileBytes(all));
    const QByteArray a = fileBytes(home.file(QStringLiteral("all.types")));
    const QByteArray b = fileBytes(home.file(QStringLiteral("added.types")));
    auto opened = openIndex(all);
    const TIndexHandler &h = *opened->IndexHandler();
    // The records end where the last word ends; the notes behind them differ.
    const TIndexTypeRec *last = h.PointerFromWordType(h.NumberOfTypes() - 1);
    // Finds where the last type record ends. A table of int32 offsets, one for each type, starts
    // at byte 61; its last entry tells where the last record begins, and 36, 4 and the size of the
    // word lead to its end. With 10 types the entry is at 61 + 4 * 9 = 97; if it holds 500 and the
    // word has 4 letters, the end is 544.
    const qsizetype end =
        qFromLittleEndian<std::int32_t>(a.constData() + 61 + 4 * (h.NumberOfTypes() - 1)) + 36 + 4 +
        last->word.size();
    EXPECT_EQ(a.left(end), b.left(end));
    // Opened again from disk, to show that the statistics and the note on the addition were saved
    // and not just held in memory.
    auto reopened = openIndex(added);
    EXPECT_EQ(reopened->StatsList()->Count(), 3);
    EXPECT_TRUE(
        reopened->IndexHandler()->TypesStrings().contains(QStringLiteral("Adding to the index")));
}

TEST_F(IndexRun, AFailedOrStoppedAdditionLeavesTheOldIndexAsItWas)
{
    const QString name = home.file(QStringLiteral("old.tokens"));
    makeIndex(name, texts.mid(0, 2));
    QMap<QString, QByteArray> before;
    for (const char *ext : {"tokens", "types", "stats", "markup"}) {
        const QString f = home.file(QStringLiteral("old.") + QLatin1String(ext));
        before[f] = fileBytes(f);
        // Without this check a file that was never made would be null before and after, and the
        // comparison would pass.
        ASSERT_FALSE(before[f].isNull()) << ext;
    }
    // Counts all plain files in the folder, so a temporary or half-written file left behind shows
    // up even if the four index files are intact.
    const auto files = [&] { return QDir(home.path()).entryList(QDir::Files).size(); };
    const qsizetype count = files();
    // Reads the disk anew at each call and compares it with the bytes kept in before.
    const auto unchanged = [&] {
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            EXPECT_EQ(fileBytes(it.key()), it.value()) << it.key().toStdString();
        EXPECT_EQ(files(), count);
    };
    {
        // A full disk while the files are written.
        auto holder = newHolder();
        holder->StartAnIndexHandler(name, 1);
        ASSERT_TRUE(holder->IndexHandler()->LoadedTheFiles());
        // The limit of 4096 bytes is far too small: the tokens file takes 16 bytes a token, and
        // the three texts have about 7500 words. The object ends with the block, before unchanged
        // reads the files.
        lxtest::FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.Set());
        EXPECT_FALSE(run(*holder, texts.mid(2), lxlist::IndexWordList));
        // The start of the message shows that the run got as far as saving and did not fail for
        // some earlier reason.
        EXPECT_TRUE(
            holder->IndexHandler()->LastError().startsWith(QStringLiteral("Failed to save")));
    }
    unchanged();
    {
        // A stop during the run.
        auto holder = newHolder();
        holder->StartAnIndexHandler(name, 1);
        ASSERT_TRUE(holder->IndexHandler()->LoadedTheFiles());
        const auto previous = Global_YieldProcessProc;
        // The run calls this hook as it works, and the hook asks for a stop. An EXPECT and not an
        // ASSERT follows, so the two lines that restore the hook and the state are reached even if
        // the check fails.
        Global_YieldProcessProc = [] { global_panic_state = 2; };
        EXPECT_FALSE(run(*holder, texts.mid(2), lxlist::IndexWordList));
        Global_YieldProcessProc = previous;
        global_panic_state = 0;
    }
    unchanged();
    // The old index can still be opened and has the statistics of its two texts.
    auto opened = openIndex(name);
    EXPECT_EQ(opened->StatsList()->Count(), 2);
}

TEST_F(IndexRun, TheHolderSavesTheIndexAndItsRelationships)
{
    const QString name = home.file(QStringLiteral("h.tokens"));
    auto holder = makeIndex(name, texts.mid(0, 1));
    EXPECT_EQ(holder->EldestSister(), holder->MainListOfKind(lxlist::IndexWordList));
    // Kind 23 saves the index files under the name given.
    holder->MainNotes().append(QStringLiteral("a note"));
    // The name ends in ".lst", yet the index is found as "copy.tokens": the base of the name is
    // used with the index's own endings.
    ASSERT_TRUE(holder->SaveToFile(home.file(QStringLiteral("copy.lst")), 0, 0, 0));
    auto copy = openIndex(home.file(QStringLiteral("copy.tokens")));
    EXPECT_EQ(copy->IndexHandler()->TotalTokensInIndex(),
              holder->IndexHandler()->TotalTokensInIndex());
    EXPECT_TRUE(copy->IndexHandler()->TypesStrings().contains(QStringLiteral("a note")));

    // Kind 28 saves and reads the relationships list, and merges two.
    TRelationshipStatsRec rec;
    rec.word1 = QStringLiteral("LORD");
    rec.word2 = QStringLiteral("THE");
    rec.joint = 7;
    // The list type decides what SaveToFile writes, so it is changed before the second save.
    holder->SetListType(lxlist::Relationships);
    holder->IndexHandler()->RelationshipsList()->AddRelationship(rec);
    const QString rel = home.file(QStringLiteral("r.rel"));
    ASSERT_TRUE(holder->SaveToFile(rel, 0, 0, 0));
    const auto read = [&](T_WholeVocablerHolder &h) {
        return h.ReadWholeFromFile(rel, current_tool_var).ok;
    };
    // Built without an index handler. The relationships list belongs to the handler, so the read
    // must report failure.
    T_WholeVocablerHolder without;
    EXPECT_FALSE(read(without));
    auto with = openIndex(name);
    ASSERT_TRUE(read(*with));
    // A reference into the handler of with, so the count after the merge is read from the same
    // list.
    TRelationshipsList &list = *with->IndexHandler()->RelationshipsList();
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.MIData(0).word2, QStringLiteral("THE"));
    EXPECT_EQ(list.MIData(0).joint, 7);
    // Both lists hold the same pair, LORD and THE. The merge keeps both records and does not join
    // them, hence 2.
    ASSERT_TRUE(with->MergeWith(*holder, rel));
    EXPECT_EQ(list.Count(), 2);
    EXPECT_TRUE(with->ModifiedListKinds().test(lxlist::Relationships));
}

TEST_F(IndexRun, AFullIndexRefusesTheNextTokenWithAMessage)
{
    auto holder = newHolder();
    holder->StartAnIndexHandler(home.file(QStringLiteral("full.tokens")), 0);
    TIndexHandler &h = *holder->IndexHandler();
    ASSERT_TRUE(h.LoadedTheFiles());
    // Sets the total to the highest int32, 2147483647, so the limit is reached without handling
    // that many words.
    h.SetTotalTokensInIndex(std::numeric_limits<std::int32_t>::max());
    std::int32_t newTypes = 0;
    // A refused word must leave newTypes as it was, since no type was made for it.
    EXPECT_FALSE(h.HandleAWord(newTypes, QStringLiteral("ONE"), 0, 1, 0, 1));
    EXPECT_EQ(newTypes, 0);
    EXPECT_FALSE(h.LastError().isEmpty());
    // Nor does the run go on, or save, once the index is full.
    EXPECT_FALSE(run(*holder, texts.mid(0, 1), lxlist::IndexWordList));
    EXPECT_FALSE(QFile::exists(h.TypesFileName()));
}

TEST_F(IndexRun, AUtf16TextGivesAUtf16Index)
{
    // Five Cyrillic capitals. The text below has the word in small letters and with a capital
    // first, and the look-up in capitals must find both, so its frequency is 2.
    const QString word = QString::fromUtf16(u"\u0416\u0418\u0417\u041d\u042c");
    const QString name = home.file(QStringLiteral("wide.txt"));
    {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        const QString text =
            QString::fromUtf16(
                u"\u0436\u0438\u0437\u043d\u044c and \u0416\u0438\u0437\u043d\u044c. ") +
            QStringLiteral("lord");
        // The byte-order mark FF FE, then the low byte of each character before the high one:
        // U+0436 is written as 36 04.
        QByteArray bytes("\xFF\xFE", 2);
        for (const QChar c : text)
            bytes.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
        f.write(bytes);
    }
    const QString index = home.file(QStringLiteral("wide.tokens"));
    makeIndex(index, {name});
    auto opened = openIndex(index);
    const TIndexHandler &h = *opened->IndexHandler();
    // Asked of the index read back from disk, so the wide form must have been recorded in its
    // files.
    EXPECT_TRUE(h.IndexHandlerUnicode());
    const std::int32_t t = h.WordNumberFromWord(word);
    ASSERT_GE(t, 0);
    EXPECT_EQ(h.PointerFromWordType(t)->freq, 2);
    // The Cyrillic word twice, "and", and "lord".
    EXPECT_EQ(h.TotalTokensInIndex(), 4);
}

TEST_F(IndexRun, SettingsLinesAndWordChoiceCaptions)
{
    auto holder = newHolder();
    holder->StartAnIndexHandler(home.file(QStringLiteral("s.tokens")), 0);
    TIndexHandler &h = *holder->IndexHandler();
    // No run is needed: the settings lines are made from the handler's present values, so the 3
    // set here must show in the first line.
    h.SetSettingInt(lxindex::MinFrequencyLoading, 3);
    const QStringList full = h.DetailsOfCurrentSettings(true);
    ASSERT_EQ(full.size(), 12);
    EXPECT_EQ(full.first(), QStringLiteral("Minimum Index frequency: 3"));
    EXPECT_TRUE(full.last().startsWith(QStringLiteral("Stop at: ")));
    const QStringList brief = h.DetailsOfCurrentSettings(false);
    EXPECT_EQ(brief.first(), full.first());
    h.chosen_words = {QStringLiteral("LORD")};
    // With one word chosen, kind 1 shows the word itself; after a second is added below, it shows
    // "Selected".
    const std::pair<int, const char *> captions[] = {
        {0, "All"}, {1, "LORD"}, {2, "Text file"}, {7, "Other"}};
    for (const auto &[kind, text] : captions)
        EXPECT_EQ(h.WordChoiceCaption(kind), QString::fromLatin1(text)) << kind;
    h.chosen_words.append(QStringLiteral("GOD"));
    EXPECT_EQ(h.WordChoiceCaption(1), QStringLiteral("Selected"));
}

TEST_F(IndexRun, AnOpenedIndexSavesItsNotesAndStatisticsOnly)
{
    const QString name = home.file(QStringLiteral("n.tokens"));
    makeIndex(name, texts.mid(0, 2));
    const QByteArray tokensBefore = fileBytes(home.file(QStringLiteral("n.tokens")));
    {
        auto opened = openIndex(name);
        // A copy of the handler's notes. The added line reaches the file because the copy is
        // passed to Save.
        TMyStreamableStringlist notes = opened->IndexHandler()->TypesStrings();
        notes.append(QStringLiteral("checked"));
        ASSERT_TRUE(opened->IndexHandler()->Save(&notes));
    }
    // Saving an opened index must leave its tokens as they were, byte for byte.
    EXPECT_EQ(fileBytes(home.file(QStringLiteral("n.tokens"))), tokensBefore);
    auto again = openIndex(name);
    EXPECT_TRUE(again->IndexHandler()->TypesStrings().contains(QStringLiteral("checked")));
    EXPECT_EQ(again->StatsList()->Count(), 2);
}

TEST(IndexTextSettings, EachLayoutTakesItsRecordOrTheCurrentOne)
{
    struct LayoutCase
    {
        std::int32_t first, headerField;
        int layout;
    };
    // The pairs (0, -1) and (12, 3) both give layout 0, whatever the second value; the two with a
    // negative first value give 7 and 5.
    for (const LayoutCase c :
         {LayoutCase{-1, -1, 7}, LayoutCase{-5, 0, 5}, LayoutCase{0, -1, 0}, LayoutCase{12, 3, 0}})
        EXPECT_EQ(IndexTextSettingsLayout(c.first, c.headerField), c.layout)
            << c.first << " " << c.headerField;

    TTextsett_rec32 current = lxsettings::DefaultTextSettings();
    // Zero here shows that the current settings are not passed on as they stand: max_texts has to
    // come out as the highest int32.
    current.max_texts = 0;
    std::vector<std::uint8_t> block(lxindex::SettingsBytes, 0);
    TTextsett_rec32 stored = lxsettings::DefaultTextSettings();
    stored.max_texts = 7;
    stored.lang.lcid = 1031;
    // A layout, whether the stored record keeps its language name, and whether that record is
    // expected to be used. Layout 3 is turned down although the name is there; layouts 7 and 0 are
    // turned down when it is blank.
    struct Case
    {
        int layout;
        bool named;
        bool own;
    };
    for (const Case c : {Case{7, true, true}, Case{5, true, true}, Case{0, true, true},
                         Case{7, false, false}, Case{0, false, false}, Case{3, true, false}}) {
        // Copied in again for each case, since the case before may have blanked the language name.
        std::memcpy(block.data() + lxindex::TextSettings, &stored, sizeof stored);
        if (!c.named)
            std::memset(block.data() + lxindex::TextSettings + lxindex::LanguageName, 0, 102);
        TTextsett_rec32 out{};
        EXPECT_EQ(IndexTextSettings(block.data(), c.layout, current, out), c.own) << c.layout;
        // The current settings come with no limit of texts in place of 0.
        EXPECT_EQ(out.max_texts, c.own ? 7 : std::numeric_limits<std::int32_t>::max());
        EXPECT_EQ(out.lang.lcid, c.own ? 1031 : current.lang.lcid);
    }
}

TEST_F(IndexRun, AnOlderIndexReadsItsStatisticsAndTextSettingsFromItsTokens)
{
    const QString name = home.file(QStringLiteral("old.tokens"));
    makeIndex(name, texts.mid(0, 2));
    const QString statsName = home.file(QStringLiteral("old.stats"));
    const QByteArray stats = fileBytes(statsName);
    ASSERT_GT(stats.size(), 57);
    QByteArray tokens = fileBytes(name);
    // The token count is the int32 at byte 57 and the 16-byte records begin at 61, so the settings
    // block begins at 61 + 16 * count: for 4500 tokens, at byte 72061.
    const qint64 count = qFromLittleEndian<std::int32_t>(tokens.constData() + 57);
    const qint64 block = 61 + 16 * count;
    // Confirms that the file ends with the settings block before bytes are changed at computed
    // places.
    ASSERT_EQ(tokens.size(), block + lxindex::SettingsBytes);
    // An older block: its first int32 not negative (layout 0), a language of its own.
    qToLittleEndian<std::int32_t>(0, tokens.data() + block);
    TTextsett_rec32 own = lxsettings::DefaultTextSettings();
    own.lang.lcid = 1031;
    std::memcpy(tokens.data() + block + lxindex::TextSettings, &own, sizeof own);
    // The statistics behind the block, as the ".stats" file holds them after its header.
    const QByteArray withStats = tokens + stats.mid(57);
    const auto write = [&](const QByteArray &bytes) {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    };
    // With the ".stats" file gone, the statistics can come from the tokens file alone.
    ASSERT_TRUE(QFile::remove(statsName));
    write(withStats);
    {
        auto opened = openIndex(name);
        EXPECT_EQ(opened->StatsList()->Count(), 2);
        EXPECT_EQ(opened->IndexHandler()->NumberOfTexts(), 2);
        EXPECT_EQ(opened->TextSettings().lang.lcid, 1031);
    }
    // Statistics cut short or not statistics at all: the index is refused.
    for (const QByteArray &bad : {withStats.left(withStats.size() - 3), tokens + "garbage!"}) {
        write(bad);
        auto holder = newHolder();
        holder->StartAnIndexHandler(name, 2);
        EXPECT_FALSE(holder->IndexHandler()->LoadedTheFiles()) << bad.size();
    }
}
