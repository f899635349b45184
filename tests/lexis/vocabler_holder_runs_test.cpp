// The word-list holder's further runs: comparing two saved word lists, opening an index into
// the index word list, the moving window over an index, and the rank of every word.

#include "framework/chosenfilesbaseU_new.h"
#include "framework/tag_handling_general.h"
#include "lexis/index_handler.h"
#include "lexis/salienta_holder.h"
#include "lexis/vocabler_holder.h"
#include "model/model_hooks.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/settings_library/settings_file.h"
#include "platform/system/globals.h"
#include "platform/testing/test_peer.h"
#include "tests/lexis/one_text_word_list.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/suite_home.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cstring>
#include <gtest/gtest.h>
#include <stdexcept>

namespace vocabler_holder_runs_test {

// Runs the word-list holder end to end: saved word lists or a freshly made index go in from the
// test's home folder, and key words, ranks, notes and report files are checked as they come out.
// Most tests make a new holder for each case of a table, so nothing held in memory passes from one
// case to the next. What the cases do share is the process-wide globals, the stored settings and
// the files on disk. The settings need an open sharing, so SetUp opens it before it writes any and
// TearDown closes it last. IndexRuns builds on this fixture and adds text settings, lemma and stop
// lists, and an index.
class HolderRuns : public ::testing::Test
{
protected:
    // Puts back the globals that a test may have left changed, then opens the settings sharing
    // before the first settings call.
    void SetUp() override
    {
        current_tool_var = 0;
        global_panic_state = 0;
        Global_run_without_error_messages = false;
        SetupPivotlibSharing();
        // The whole record is read, one field is changed and the record is written back, so the
        // other key-word settings keep their values. With a largest p of 0.01, the comparisons
        // below have a known cut-off for what counts as a key word.
        TLX_salienta_settings_type32 s{};
        GetSalientaSettings(2, &s);
        lxsal::PutFloat(s, lxsalsett::MaxP, 0.01f);
        SetSalientaSettings(2, s);
    }
    // Closing here pairs with the opening in SetUp. Tests that close the sharing half-way open it
    // again at once, so that this call still has one to close.
    void TearDown() override
    {
        ClosePivotlibSharing();
        global_panic_state = 0;
    }

    // A saved word list of the words with their counts, from one text; its entries are UTF-16
    // when unicode is set, 8-bit otherwise.
    QString wordList(const QString &name, const QList<std::pair<QString, int>> &counts,
                     bool unicode = false)
    {
        const QString path = home.file(name + QStringLiteral(".lst"));
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and so
        // compiles only in a function returning void. After a failed save the path is still
        // returned and the test goes on.
        EXPECT_TRUE(lxtest::SaveOneTextWordList(path, name, counts, unicode));
        return path;
    }

    // Fifty equally common words, and alpha rarely.
    QList<std::pair<QString, int>> referenceCounts() const
    {
        QList<std::pair<QString, int>> ref;
        // The number is padded to two digits, giving r00 to r49, and the tests depend on that
        // spelling: a study list's "r01" or "r02" must meet the same word here. The fifty words
        // make 10,000 running words, and alpha brings the total to 10,005, so any one r-word has
        // about 2% of the list.
        for (int i = 0; i < 50; ++i)
            ref.append({QStringLiteral("r%1").arg(i, 2, 10, QLatin1Char('0')), 200});
        ref.append({QStringLiteral("alpha"), 5});
        return ref;
    }

    lxtest::SuiteHome home;
    lxtest::ScopedRecordingDialogs dialogs;
};

// ---------------------------------------------------------------------------------------------
// Comparing two word lists.

// A UTF-16 pair of lists keeps its non-ASCII key words in memory and through the saved word
// list, where the key-word list follows the statistics; a failed comparison changes nothing;
// either way the user's fast-minimal-processing value is what a fresh read of the settings
// gives afterwards.
TEST_F(HolderRuns, ComparisonKeepsWideWordsAndTheUsersSetting)
{
    // The omega word has 2 of 10,007 running words here and 300 of 520 in the study list, so it
    // must come out as key. The word with the accented e is missing from this list and has 120 of
    // the 520.
    QList<std::pair<QString, int>> ref = referenceCounts();
    ref.append({QStringLiteral("\u03C9mega"), 2});
    const QString reference = wordList(QStringLiteral("reference"), ref, true);
    const QString study = wordList(QStringLiteral("study"),
                                   {{QStringLiteral("\u03C9mega"), 300},
                                    {QStringLiteral("caf\u00E9"), 120},
                                    {QStringLiteral("r01"), 100}},
                                   true);
    const QString missing = home.file(QStringLiteral("missing.lst"));
    struct Case
    {
        bool userFast;
        bool referenceThere;
    };
    // Both values of the user's setting are run with a reference list that exists and with one
    // that does not, so that a setting forced to either fixed value would fail in some case.
    for (const Case c :
         {Case{false, true}, Case{true, true}, Case{false, false}, Case{true, false}}) {
        SCOPED_TRACE(testing::Message() << c.userFast << " " << c.referenceThere);
        // Set before the holder exists, so the comparison starts from the user's own value and has
        // to leave that value behind it.
        SetFastMinimalProcessing(c.userFast);
        T_WholeVocablerHolder h;
        // An entry, a note and a heading are planted first. After a failed comparison they show
        // that nothing was touched; after a good one, that the earlier note and the word list's
        // own heading are still there.
        h.KeyWordList()->AddSalientaEntry(TSalienta_entry_rec{}, QStringLiteral("before"));
        h.MainNotes() << QStringLiteral("a note");
        h.MainListOfKind(lxlist::WordList)->GridHeadings().At(1)->text = QStringLiteral("mine");
        TSalientaRunOutcome outcome;
        const bool ok =
            h.ComparedVocablers(study, c.referenceThere ? reference : missing, 0, outcome);
        EXPECT_EQ(ok, c.referenceThere);
        EXPECT_EQ(outcome.ok, ok);
        // Closing and opening the sharing makes the next read a fresh one, so a right value that
        // was only left over in memory would not pass.
        ClosePivotlibSharing();
        SetupPivotlibSharing();
        EXPECT_EQ(GetFastMinimalProcessing(), c.userFast);
        // Another program of the suite reads the user's value too.
        QProcess peer;
        // The peer is a separate process, so it can see only what was really shared or stored. It
        // prints 1 or 0, and trimming takes off the line end before the comparison.
        peer.start(lxtest::TestPeerProgram(), {QStringLiteral("--fast-minimal")});
        ASSERT_TRUE(peer.waitForFinished(60000));
        EXPECT_EQ(peer.readAllStandardOutput().trimmed(), c.userFast ? "1" : "0");
        EXPECT_EQ(h.MainListOfKind(lxlist::WordList)->GridHeadings().GetDatum(1).text,
                  QStringLiteral("mine"));
        if (!c.referenceThere) {
            EXPECT_EQ(h.KeyWordList()->WordsAsStringList(), QStringList{QStringLiteral("before")});
            EXPECT_EQ(h.MainNotes(), QStringList{QStringLiteral("a note")});
            // The remaining checks are about a finished comparison, so the cases with a missing
            // reference stop here.
            continue;
        }
        const QStringList words = h.KeyWordList()->WordsAsStringList();
        EXPECT_TRUE(words.contains(QStringLiteral("\u03C9mega"))) << words.join(u' ').toStdString();
        EXPECT_TRUE(words.contains(QStringLiteral("caf\u00E9"))) << words.join(u' ').toStdString();
        // The planted note stays first and the comparison adds exactly one of its own, which is
        // why the last note is the one looked into.
        ASSERT_EQ(h.MainNotes().size(), 2);
        EXPECT_TRUE(h.MainNotes().last().contains(QStringLiteral("Dice coefficient")));
        EXPECT_TRUE(h.MainNotes().last().contains(u'\t'));

        const QString saved = home.file(QStringLiteral("compared.lst"));
        ASSERT_TRUE(h.SaveToFile(saved, 0, 0, 0));
        // A second, new holder reads the file, so the words compared can have come only from what
        // was saved.
        T_WholeVocablerHolder back;
        ASSERT_TRUE(back.ReadWholeFromFile(saved, 0).ok);
        EXPECT_EQ(back.KeyWordList()->WordsAsStringList(), words);
        EXPECT_EQ(back.StatsList()->Count(), h.StatsList()->Count());
    }
}

// A list compared with itself names the same file in both frequency columns and finds no key
// words; 8-bit lists keep their key words and name each file in its column.
TEST_F(HolderRuns, FrequencyColumnsNameTheFilesCompared)
{
    // This one file is the reference in both cases and also the study list in the first, where no
    // word differs in its share and so none is key.
    const QString same = wordList(QStringLiteral("same"), referenceCounts());
    // The study list has 480 running words. The word beta is missing from the reference, and r02
    // has 400 of 480 against 200 of 10,005, or 83% against 2%, so both must be key.
    const QString study = wordList(QStringLiteral("study"),
                                   {{QStringLiteral("beta"), 80}, {QStringLiteral("r02"), 400}});
    struct Case
    {
        QString study;
        QString studyColumn;
        QStringList keyWords;
    };
    for (const Case &c : {Case{same, QStringLiteral("Freq. in same"), {}},
                          Case{study,
                               QStringLiteral("Freq. in study"),
                               {QStringLiteral("beta"), QStringLiteral("r02")}}}) {
        T_WholeVocablerHolder h;
        TSalientaRunOutcome outcome;
        ASSERT_TRUE(h.ComparedVocablers(c.study, same, 1, outcome));
        TGridHeaderList &headings = h.KeyWordList()->GridHeadings();
        EXPECT_EQ(headings.GetDatum(lxslcol::Freq).text, c.studyColumn);
        EXPECT_EQ(headings.GetDatum(lxslcol::RefFreq).text, QStringLiteral("Freq. in same"));
        // Sorted before the comparison, so the test does not depend on the order in which the key
        // words are listed.
        QStringList words = h.KeyWordList()->WordsAsStringList();
        words.sort();
        EXPECT_EQ(words, c.keyWords);
    }
}

// Study or reference lists that are missing, damaged, not word lists or empty give a clean
// answer: a failure leaves the key-word list as it was, and an empty study list has no key
// words.
TEST_F(HolderRuns, BadListsGiveACleanAnswer)
{
    const QString good = wordList(QStringLiteral("good"), referenceCounts());
    const QString empty = wordList(QStringLiteral("empty"), {});
    const QString damaged = home.file(QStringLiteral("damaged.lst"));
    ASSERT_TRUE(QFile::copy(good, damaged));
    // Half of a good file keeps a right beginning, so the reader gets some way in before the data
    // runs out. The foreign file below is wrong from its first byte.
    ASSERT_TRUE(QFile::resize(damaged, QFileInfo(good).size() / 2));
    const QString foreign = home.file(QStringLiteral("foreign.lst"));
    {
        QFile f(foreign);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(200, 'x'));
    }
    const QString missing = home.file(QStringLiteral("missing.lst"));
    // The cases below fail on purpose, so error messages are turned off for the loop and on again
    // after it. SetUp also resets the flag, in case a fatal assertion leaves the test early.
    Global_run_without_error_messages = true;
    struct Case
    {
        QString study;
        QString reference;
        bool ok;
    };
    // The three kinds of bad file are tried as the study list and two of them as the reference as
    // well. The empty list differs from these: it is a well-formed list with no words, so the
    // comparison succeeds.
    for (const Case &c :
         {Case{missing, good, false}, Case{damaged, good, false}, Case{foreign, good, false},
          Case{good, damaged, false}, Case{good, foreign, false}, Case{empty, good, true}}) {
        SCOPED_TRACE((c.study + QLatin1Char(' ') + c.reference).toStdString());
        T_WholeVocablerHolder h;
        h.KeyWordList()->AddSalientaEntry(TSalienta_entry_rec{}, QStringLiteral("before"));
        TSalientaRunOutcome outcome;
        EXPECT_EQ(h.ComparedVocablers(c.study, c.reference, 1, outcome), c.ok);
        // The planted entry tells the two outcomes apart. A failure keeps "before", while a
        // success with no key words replaces it with an empty list.
        EXPECT_EQ(h.KeyWordList()->WordsAsStringList(),
                  c.ok ? QStringList() : QStringList{QStringLiteral("before")});
        EXPECT_FALSE(GetFastMinimalProcessing());
    }
    Global_run_without_error_messages = false;
}

// A run that throws is answered false, and the user's setting is still given back.
TEST_F(HolderRuns, ARunThatThrowsStillGivesTheSettingBack)
{
    const QString reference = wordList(QStringLiteral("reference"), referenceCounts());
    const QString study = wordList(QStringLiteral("study"), {{QStringLiteral("beta"), 80}});
    SetFastMinimalProcessing(false);
    lx::ModelHooks &hooks = lx::modelHooks();
    // The hooks are shared by the whole process, so the former one is kept to be put back after
    // the run.
    const auto formerShortMessage = hooks.shortMessage;
    int thrown = 0;
    // The hook is called from inside the comparison, so its exception starts in the middle of the
    // run, after the setting may have been changed. The counter shows that the hook was reached;
    // without it the test could pass on a run that failed for another reason.
    hooks.shortMessage = [&](const QString &) {
        ++thrown;
        throw std::runtime_error("stopped from outside");
    };
    T_WholeVocablerHolder h;
    h.KeyWordList()->AddSalientaEntry(TSalienta_entry_rec{}, QStringLiteral("before"));
    TSalientaRunOutcome outcome;
    const bool ok = h.ComparedVocablers(study, reference, 1, outcome);
    // Put back before the first check, because the replacement refers to the local counter and
    // must not be called once this test has ended.
    hooks.shortMessage = formerShortMessage;
    EXPECT_GT(thrown, 0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(h.KeyWordList()->WordsAsStringList(), QStringList{QStringLiteral("before")});
    ClosePivotlibSharing();
    SetupPivotlibSharing();
    EXPECT_FALSE(GetFastMinimalProcessing());
}

// ---------------------------------------------------------------------------------------------
// Opening an index, and the moving window over it.

class IndexRuns : public HolderRuns
{
protected:
    // The base fixture goes first, since the settings written here need the sharing it opens. The
    // text settings are stored before the tag handler loads its markers, so that it loads them
    // from the defaults and not from what an earlier test left.
    void SetUp() override
    {
        HolderRuns::SetUp();
        TVocabler_settings_rec vocab{};
        GetVocablerSettings(&vocab);
        // The limits are as wide as the small index needs: a shortest length of 1 admits "go", and
        // minimum counts of 1 drop no word for being rare or in one text only. With case not
        // distinguished, the words are expected back in capitals.
        vocab.min_word_length = 1;
        vocab.max_word_length = 50;
        vocab.min_freq = 1;
        vocab.min_texts = 1;
        vocab.case_sensitive = 0;
        SetVocablerSettings(vocab);
        SetUseUserFilter(0, false);
        SetTextSettings(lxsettings::DefaultTextSettings());
        tags.LoadCurrentTextMarkers();
        for (int kind : {int(lmsrLemma), int(lmsrStop)})
            useList(kind, false);
    }
    // The lists are switched off while the sharing is still open, and only then does the base
    // fixture close it.
    void TearDown() override
    {
        for (int kind : {int(lmsrLemma), int(lmsrStop)})
            useList(kind, false);
        HolderRuns::TearDown();
    }

    // Points the settings at a list file and marks it in use or not. The kind is part of the file
    // name, so the lemma and stop lists do not overwrite each other. Switched off, it writes no
    // file and ignores the lines. A fatal assertion in here ends only this method, not the test
    // that called it.
    void useList(int kind, bool on, const QByteArray &lines = {})
    {
        const QString name = home.file(QStringLiteral("list%1.txt").arg(kind));
        if (on) {
            QFile f(name);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(lines);
        }
        SetLemmaMatchStopRelFilename(0, kind, name);
        TLMSRLoadedRec rec{};
        rec.in_use = on ? 1 : 0;
        SetLemmaMatchStopRelLoaded(0, kind, rec);
    }

    // The holder is given the address of the fixture's own tag handler, so it must not outlive the
    // fixture. The tests keep their holders in local variables.
    std::unique_ptr<T_WholeVocablerHolder> newHolder()
    {
        return std::make_unique<T_WholeVocablerHolder>(nullptr, nullptr, &tags, nullptr);
    }

    // An index of one text of ten words: word k of the pool occurs 3 + 2k times, "went" last
    // and most often.
    QString makeIndex()
    {
        QString text;
        // The counts run 3, 5, 7 and so on up to 21, which makes 120 running words with no two
        // words equally frequent, so the order by frequency has no ties. Every fourth repeat of a
        // word ends a sentence; "cat", with only three, ends none and runs on into "dog".
        for (int k = 0; k < pool.size(); ++k)
            for (int n = 0; n < 3 + 2 * k; ++n)
                text += pool[k] + (n % 4 == 3 ? QStringLiteral(". ") : QStringLiteral(" "));
        const QString textName = home.file(QStringLiteral("text.txt"));
        QFile f(textName);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toLatin1());
        // Closed before the index is made, so that the text is no longer waiting in a buffer when
        // it is read.
        f.close();
        const QString name = home.file(QStringLiteral("small.tokens"));
        auto maker = newHolder();
        maker->StartAnIndexHandler(name, 0);
        EXPECT_TRUE(maker->IndexHandler()->LoadedTheFiles());
        TLXFileDetails chosen(false, 0);
        EXPECT_TRUE(chosen.ToolAddAFile(textName));
        std::int32_t caller = -1;
        EXPECT_TRUE(
            maker->MakeVocabler(chosen, TBatchMode::bm_none, lxlist::IndexWordList, caller));
        return name;
    }

    const QStringList pool{QStringLiteral("cat"),  QStringLiteral("dog"), QStringLiteral("the"),
                           QStringLiteral("red"),  QStringLiteral("sun"), QStringLiteral("moon"),
                           QStringLiteral("home"), QStringLiteral("go"),  QStringLiteral("goes"),
                           QStringLiteral("went")};
    TTextTagHandler tags{1033, 1252};
};

// The index word list holds every type with its frequency, sorted alphabetically; the stop list
// leaves its words out and the lemma list joins its forms under their head.
TEST_F(IndexRuns, OpeningAnIndexFillsTheIndexWordList)
{
    const QString name = makeIndex();
    struct Case
    {
        bool lists;
        QStringList words;
    };
    const QStringList all{QStringLiteral("CAT"),  QStringLiteral("DOG"),  QStringLiteral("GO"),
                          QStringLiteral("GOES"), QStringLiteral("HOME"), QStringLiteral("MOON"),
                          QStringLiteral("RED"),  QStringLiteral("SUN"),  QStringLiteral("THE"),
                          QStringLiteral("WENT")};
    // Seven of the ten words remain: the stop list takes out THE, and GOES and WENT go under GO.
    const QStringList trimmed{QStringLiteral("CAT"),  QStringLiteral("DOG"),  QStringLiteral("GO"),
                              QStringLiteral("HOME"), QStringLiteral("MOON"), QStringLiteral("RED"),
                              QStringLiteral("SUN")};
    for (const Case &c : {Case{false, all}, Case{true, trimmed}}) {
        SCOPED_TRACE(c.lists);
        // The lists are set before the holder opens the index, because they are applied while its
        // words are loaded. In the first case both calls only switch the lists off.
        useList(lmsrLemma, c.lists, "go -> goes,went\n");
        useList(lmsrStop, c.lists, "the\n");
        auto h = newHolder();
        // Only the low byte of the answer is compared, here and in the tests below: 1 for an index
        // that was opened, 0 for one that was not.
        ASSERT_EQ(h->OpenAnIndexAndLoadWords(name) & 0xFF, 1);
        EXPECT_EQ(h->ListType(), lxlist::IndexWordList);
        EXPECT_EQ(h->OpenedFilename, name);
        ASSERT_TRUE(h->HasIndexHandler());
        EXPECT_EQ(h->MainNotes(), h->IndexHandler()->TypesStrings());
        EXPECT_EQ(h->StatsList()->Count(), 1);
        const TLXVocabler &list = *h->MainListOfKind(lxlist::IndexWordList);
        QStringList words;
        for (int i = 0; i < list.Count(); ++i)
            words << list.At(i)->data.word;
        EXPECT_EQ(words, c.words);
        // The same limits hold in both cases. The 21 is WENT's own count, even when WENT is joined
        // under GO; GO's joined total of 57 does not become the largest frequency.
        EXPECT_EQ(list.smallest_freq, 3);
        EXPECT_EQ(list.largest_freq, 21);
        const int go = int(words.indexOf(QStringLiteral("GO")));
        // A word not found gives -1, which must not be used as a place in the list below.
        ASSERT_GE(go, 0);
        EXPECT_EQ(list.CorrectFreq(go, false), 17);
        // GO has 17 of its own. With the lists in use, GOES adds 19 and WENT 21, which makes 57;
        // without them nothing is joined and both calls give 17.
        EXPECT_EQ(list.CorrectFreq(go, true), c.lists ? 17 + 19 + 21 : 17);
        EXPECT_EQ(list.GetHasJoined(go), c.lists);
        EXPECT_EQ(list.At(go)->data.n_texts, 1);
        // Filling the list from the index does not count as a change by the user, even when words
        // were joined or left out.
        EXPECT_EQ(list.Modifications(), 0);
    }
}

// An index that is missing, damaged or not an index leaves the holder as it was.
TEST_F(IndexRuns, AnIndexThatDoesNotLoadChangesNothing)
{
    const QString good = makeIndex();
    const QString base = home.file(QStringLiteral("small"));
    const QString damaged = home.file(QStringLiteral("damaged.tokens"));
    // An index is more than one file. Here the tokens file is copied whole and only its types file
    // is cut to 70 bytes, so the failure has to be noticed in the second file.
    ASSERT_TRUE(QFile::copy(good, damaged));
    ASSERT_TRUE(
        QFile::copy(base + QStringLiteral(".types"), home.file(QStringLiteral("damaged.types"))));
    ASSERT_TRUE(QFile::resize(home.file(QStringLiteral("damaged.types")), 70));
    const QString wordListFile = wordList(QStringLiteral("words"), referenceCounts());
    const QString foreign = home.file(QStringLiteral("foreign.tokens"));
    // A valid word list stands under both index names, so the files exist and have sensible
    // contents, only of the wrong kind.
    ASSERT_TRUE(QFile::copy(wordListFile, foreign));
    ASSERT_TRUE(QFile::copy(wordListFile, home.file(QStringLiteral("foreign.types"))));
    const QString missing = home.file(QStringLiteral("missing.tokens"));

    for (const QString &name : {missing, damaged, foreign}) {
        SCOPED_TRACE(name.toStdString());
        auto h = newHolder();
        // The holder is first filled with a word list, because leaving an empty holder unchanged
        // would show nothing.
        ASSERT_TRUE(h->ReadWholeFromFile(wordListFile, 0).ok);
        const TTextsett_rec32 textSettings = h->TextSettings();
        const QStringList notes = h->MainNotes();
        const int entries = h->MainListOfKind(lxlist::WordList)->Count();
        const int statsRows = h->StatsList()->Count();
        EXPECT_EQ(h->OpenAnIndexAndLoadWords(name) & 0xFF, 0);
        EXPECT_EQ(h->ListType(), lxlist::WordList);
        // The handler that failed to load is not kept, so later calls cannot mistake it for an
        // open index.
        EXPECT_FALSE(h->HasIndexHandler());
        EXPECT_EQ(h->MainNotes(), notes);
        EXPECT_EQ(h->MainListOfKind(lxlist::WordList)->Count(), entries);
        EXPECT_EQ(h->StatsList()->Count(), statsRows);
        EXPECT_EQ(h->MainListOfKind(lxlist::IndexWordList)->Count(), 0);
        EXPECT_EQ(std::memcmp(&h->TextSettings(), &textSettings, sizeof textSettings), 0);
    }
}

// The list's most frequent words, as many as the settings ask and the list has, go to the
// index; only a moving window of more than one run writes its report and plot data.
TEST_F(IndexRuns, MovingWindowChoosesTheTopWordsAndSavesOnlySeveralRuns)
{
    const QString name = makeIndex();
    TMovingWindowSettings settings{};
    GetMovingWindowSettings(&settings);
    // More words are asked for than the index has: 50 against 10. The choice must therefore stop
    // at the end of the list.
    settings.word_count = 50;
    SetMovingWindowSettings(settings);

    TMovingWindowFileNames names{QStringLiteral("old"), QStringLiteral("old")};
    // A holder with no index opened does no run, but it still clears the old names, so a caller
    // cannot take them for new files.
    auto none = newHolder();
    none->MakeAndSaveMovingWindow(10, 2, names);
    EXPECT_TRUE(names.report.isEmpty() && names.plot_data.isEmpty());

    struct Case
    {
        std::int32_t windowSize;
        std::int32_t runs;
        bool saved;
    };
    const QString report = home.file(QStringLiteral("small_moving_window.txt"));
    const QString plotData = home.file(QStringLiteral("small_moving_window.plotdata"));
    // A report needs a window size above 0 and at least two runs. The last case has a window of
    // 500 over a text of only 120 words and is still saved.
    for (const Case c : {Case{10, 1, false}, Case{10, 0, false}, Case{0, 2, false},
                         Case{10, 2, true}, Case{500, 3, true}}) {
        SCOPED_TRACE(testing::Message() << c.windowSize << " " << c.runs);
        // The cases use the same file names, so files left by an earlier run would hide whether
        // this one wrote any.
        QFile::remove(report);
        QFile::remove(plotData);
        auto h = newHolder();
        ASSERT_EQ(h->OpenAnIndexAndLoadWords(name) & 0xFF, 1);
        names = {QStringLiteral("old"), QStringLiteral("old")};
        h->MakeAndSaveMovingWindow(c.windowSize, c.runs, names);
        const QStringList &chosen = h->IndexHandler()->chosen_words;
        // The words are chosen in the cases that save nothing too. They go from the most frequent,
        // WENT with 21, down to CAT with 3.
        ASSERT_EQ(chosen.size(), 10);
        EXPECT_EQ(chosen.first(), QStringLiteral("WENT"));
        EXPECT_EQ(chosen.last(), QStringLiteral("CAT"));
        EXPECT_EQ(names.report, c.saved ? report : QString());
        EXPECT_EQ(names.plot_data, c.saved ? plotData : QString());
        EXPECT_EQ(QFileInfo::exists(report), c.saved);
        EXPECT_EQ(QFileInfo::exists(plotData), c.saved);
    }
}

// ---------------------------------------------------------------------------------------------
// Ranks.

// Ranks follow the frequency order whatever the list's sort: after a descending frequency
// sort the most frequent word has rank 0, and so it keeps after an alphabetical sort.
TEST_F(HolderRuns, RanksFollowTheFrequencyOrder)
{
    T_WholeVocablerHolder h;
    TLXVocabler &list = *h.MainListOfKind(lxlist::WordList);
    list.SetLCID(1033);
    const QList<std::pair<QString, int>> words{{QStringLiteral("a"), 5},
                                               {QStringLiteral("b"), 9},
                                               {QStringLiteral("c"), 1},
                                               {QStringLiteral("d"), 7}};
    for (const auto &[w, n] : words)
        list.AddEntry({1, n, 0, w, {}, {}});
    // Ranks are stored by place in the list, not with the entries, so the place of the word has to
    // be found first. With the entries standing as a, b, c, d the ranks read 2, 0, 3, 1. A word
    // not found gives -1, which equals no expected rank.
    const auto rankOf = [&](const QString &w) {
        for (int i = 0; i < list.Count(); ++i)
            if (list.At(i)->data.word == w)
                return list.fRankOrders[size_t(i)];
        return -1;
    };
    for (const bool byFrequency : {true, false}) {
        SCOPED_TRACE(byFrequency);
        // The sort of the pass before is cleared first, so that only the one key set below decides
        // the order.
        list.SetSortSettingsToDefault(true);
        ASSERT_TRUE(list.Set1Sort(0, byFrequency ? lxvoccol::Frequency : lxvoccol::Word, false));
        // Frequency is sorted downwards and the word upwards, so the first entry is b with 9 in
        // one pass and a in the other.
        list.SetSortAscending(0, !byFrequency);
        list.SortWithProgress();
        EXPECT_EQ(list.At(0)->data.word, byFrequency ? QStringLiteral("b") : QStringLiteral("a"));
        ASSERT_TRUE(h.ComputedRankOrdersOfWords());
        ASSERT_EQ(list.fRankOrders.size(), size_t(4));
        EXPECT_EQ(rankOf(QStringLiteral("b")), 0);
        EXPECT_EQ(rankOf(QStringLiteral("d")), 1);
        EXPECT_EQ(rankOf(QStringLiteral("a")), 2);
        EXPECT_EQ(rankOf(QStringLiteral("c")), 3);
    }
    // With no entries, ranks and detailed consistency relations count as computed with nothing to
    // do, while dispersion answers false. A caller cannot read the three answers in the same way.
    T_WholeVocablerHolder empty;
    EXPECT_TRUE(empty.ComputedRankOrdersOfWords());
    EXPECT_TRUE(empty.MainListOfKind(lxlist::WordList)->fRankOrders.empty());
    EXPECT_FALSE(empty.ComputedDispersion());
    EXPECT_TRUE(empty.ComputedDetConsistRelations());
}

} // namespace vocabler_holder_runs_test
