// The concordance holder's merges, file-list checks, file-information text, chosen texts,
// search-word copies and notes.

#include "concordance/concordance_holder.h"
#include "framework/chosenfilesbaseU_new.h"
#include "model/model_hooks.h"
#include "platform/resources/resources.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/system/globals.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/suite_home.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// Global settings, the current tool and the model hooks outlive a test, so the fixture saves the
// stored concordance record before the body runs and puts all three back afterwards. A test may
// therefore change any of them without tidying up itself.
class ConcordanceHolderOps : public ::testing::Test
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
        // A test may install a hook that captures its own locals by reference, as the file-details
        // test does with the edited name. Clearing the hooks here keeps later tests from calling
        // into variables that are gone.
        lx::modelHooks() = lx::ModelHooks{};
    }
    lxtest::SuiteHome home;
    lxtest::ScopedRecordingDialogs dialogs;
    TConcSettingsRec32 m_library{};
};

// The order of the calls sets the numbers that addLine uses: the first text added is file 1, the
// second file 2. Lines should therefore be added after their texts.
void addText(TConcordanceHolder &h, const QString &name, std::int32_t words = 0)
{
    TKwickerFilenamelist &files = *h.fTextFilesWithSearchWord();
    // Taken before the add, so n is the index of the new entry: 0 for the first text. It is used
    // again below to reach that entry and set its word count.
    const int n = files.Count();
    files.Add(std::make_unique<TKwickerFilenameEntry>(&files, 10, name, 0.0, 22, 3, n));
    files.Entry(n)->SetWordsInFile(words);
    files.EnsureOrderTableAllocated();
}

// A line of text file (1-based) and search word sw, at byte.
void addLine(TConcordanceHolder &h, int file, int sw, int byte)
{
    // The file number counts from 1 but the search-word number from 0, so (h, 1, 0, 5) is a hit of
    // the first word in the first text.
    TKwickerEntryRec r;
    r.conc_line = QStringLiteral("a line of text");
    r.base.filenum_1_based_original = file;
    r.base.sw_number = sw;
    r.base.byte_position = byte;
    // One value serves as byte position and word number, so a test needs a single number to tell
    // its lines apart.
    r.base.word_num = byte;
    TConcordanceList &lines = *h.Concordance();
    lines.Add(std::make_unique<TConcordanceEntry>(&lines, &h, r));
}

// Gives the name that a line resolves to, after turning its 1-based file number into a 0-based
// one. Tests compare names, not numbers, because merging and checking sort the file list while the
// lines must still lead to the same texts.
QString fileOfLine(TConcordanceHolder &h, int i)
{
    const int original = h.Concordance()->Line(i)->data().base.filenum_1_based_original - 1;
    return h.fTextFilesWithSearchWord()->FilenameAt(original, true);
}

// Skips the two bytes in front of the text, reads the rest as two-byte units and splits at CR LF:
// a file of 10 bytes gives (10 - 2) / 2 = 4 units. A file that can't be opened gives an empty
// list, which the caller's size check turns into a failure.
QStringList readUtf16Lines(const QString &name)
{
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = f.readAll();
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData() + 2),
                              (bytes.size() - 2) / 2)
        .split(QStringLiteral("\r\n"));
}

} // namespace

// Merging 3 lines into 5: the kept lines keep their merge numbers, the added ones take their
// places in the other concordance, their own files and search words in this concordance's
// numbering, and the counts of the settings add up. A place the merge leaves out (an empty one)
// does not shift the numbers of the lines after it.
TEST_F(ConcordanceHolderOps, MergeRenumbersTheAddedLinesByTheirMergeNumbers)
{
    for (const bool withHole : {false, true}) {
        SCOPED_TRACE(withHole);
        TConcordanceHolder mine(nullptr, nullptr, nullptr, nullptr);
        addText(mine, QStringLiteral("/t/a.txt"));
        addText(mine, QStringLiteral("/t/b.txt"));
        mine.SearchWords().AddedSearchWords(QStringLiteral("cat"));
        mine.SearchWords().AddedSearchWords(QStringLiteral("dog"));
        // The lines alternate between a.txt with cat and b.txt with dog: files 1 2 1 2 1, words 0
        // 1 0 1 0, bytes 0 to 40 in tens.
        for (int i = 0; i < 5; ++i)
            addLine(mine, 1 + i % 2, i % 2, 10 * i);
        mine.fSettings.running_words = 1000;
        mine.fSettings.merge_count = 1;

        TConcordanceHolder theirs(nullptr, nullptr, nullptr, nullptr);
        addText(theirs, QStringLiteral("/t/c.txt"));
        // Differs from the other holder's /t/b.txt in case only, so the merge must match names
        // without regard to case. Otherwise the merged list would hold four texts and not three.
        addText(theirs, QStringLiteral("/T/B.txt"));
        // fish has number 0 here, which is cat in the receiving holder. A line merged with its
        // number unchanged would silently turn into a hit for cat.
        theirs.SearchWords().AddedSearchWords(QStringLiteral("fish"));
        theirs.SearchWords().AddedSearchWords(QStringLiteral("dog"));
        addLine(theirs, 1, 0, 1); // c.txt, fish
        if (withHole) {
            addLine(theirs, 1, 0, 2);
            // Empties the place of the line just added, so the real lines sit at places 0, 2 and
            // 3.
            theirs.Concordance()->Put(1, nullptr);
        }
        addLine(theirs, 2, 1, 3); // b.txt, dog
        addLine(theirs, 1, 1, 4); // c.txt, dog
        theirs.fSettings.running_words = 500;
        theirs.fSettings.merge_count = 2;

        ASSERT_TRUE(mine.MergeWith(theirs, QStringLiteral("theirs.cnc")));
        // 5 own lines + 3 added = 8 in both runs, as the empty place is not carried over.
        ASSERT_EQ(mine.Concordance()->Count(), 8);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(mine.Concordance()->Line(i)->data().base.merge_num, 0);
        // The merge number is the line's place in the other concordance plus one: places 0, 2, 3
        // give 1, 3, 4 with the hole, and places 0, 1, 2 give 1, 2, 3 without it.
        const std::vector<int> merged =
            withHole ? std::vector<int>{1, 3, 4} : std::vector<int>{1, 2, 3};
        const QStringList files = {QStringLiteral("/t/c.txt"), QStringLiteral("/t/b.txt"),
                                   QStringLiteral("/t/c.txt")};
        const QStringList words = {QStringLiteral("fish"), QStringLiteral("dog"),
                                   QStringLiteral("dog")};
        for (int k = 0; k < 3; ++k) {
            const TKwickerEntryRecBase &b = mine.Concordance()->Line(5 + k)->data().base;
            EXPECT_EQ(b.merge_num, merged[size_t(k)]);
            EXPECT_EQ(fileOfLine(mine, 5 + k).toLower(), files[k]);
            // The range is asserted first because the number is then used as an index into the
            // search words.
            ASSERT_GE(b.sw_number, 0);
            ASSERT_LT(b.sw_number, mine.SearchWords().Count());
            EXPECT_EQ(mine.SearchWords().TypedInWord(b.sw_number), words[k]);
        }
        // cat, dog and fish: dog occurs in both holders and is kept once.
        EXPECT_EQ(mine.SearchWords().Count(), 3);
        EXPECT_EQ(mine.fTextFilesWithSearchWord()->Count(), 3); // b.txt once
        EXPECT_EQ(mine.fSettings.n_lines, 8);
        // The merge counts add up like the running words: 1 + 2 = 3, and 1000 + 500 = 1500.
        EXPECT_EQ(mine.fSettings.merge_count, 3);
        EXPECT_EQ(mine.fSettings.running_words, 1500);
        EXPECT_TRUE(
            mine.MainNotes().join(QLatin1Char('\n')).contains(QStringLiteral("theirs.cnc")));

        // A second merge, after the first sorted the file list by name: every line keeps its
        // text.
        TConcordanceHolder third(nullptr, nullptr, nullptr, nullptr);
        // One new text with a word already known, so this merge must add a file without disturbing
        // the file numbers of the eight lines present.
        addText(third, QStringLiteral("/t/d.txt"));
        third.SearchWords().AddedSearchWords(QStringLiteral("cat"));
        addLine(third, 1, 0, 7);
        ASSERT_TRUE(mine.MergeWith(third, QStringLiteral("third.cnc")));
        QStringList all;
        for (int i = 0; i < mine.Concordance()->Count(); ++i)
            all.append(QFileInfo(fileOfLine(mine, i)).fileName().toLower());
        // Nine lines in the order they came in: five own, three from the first merge, one from the
        // second. Sorting the files must not reorder the lines.
        EXPECT_EQ(all.join(QLatin1Char(' ')),
                  QStringLiteral("a.txt b.txt a.txt b.txt a.txt c.txt b.txt c.txt d.txt"));
        // Each listed text has at least one line, so the merges have no reason to put one among
        // the unused texts.
        EXPECT_EQ(mine.fTextFilesWithoutSearchWord().Count(), 0);
    }
}

// Entries without lines join the unused texts once, however often the lists are checked; the
// others get their lines as hits.
TEST_F(ConcordanceHolderOps, CheckingTheFileListsAddsEachUnusedTextOnce)
{
    TConcordanceHolder h(nullptr, nullptr, nullptr, nullptr);
    // Added out of name order so that the sorting shows: b.txt is file 1, a.txt is file 2 and has
    // no line, c.txt is file 3.
    addText(h, QStringLiteral("/t/b.txt"));
    addText(h, QStringLiteral("/t/a.txt"));
    addText(h, QStringLiteral("/t/c.txt"));
    addLine(h, 1, 0, 1);
    addLine(h, 1, 0, 2);
    addLine(h, 3, 0, 3);
    for (int run = 0; run < 3; ++run)
        h.CheckBothTextFileListsUptoDate();
    ASSERT_EQ(h.fTextFilesWithoutSearchWord().Count(), 1);
    EXPECT_EQ(h.fTextFilesWithoutSearchWord().Items(0)->data.filename, QStringLiteral("/t/a.txt"));
    TKwickerFilenamelist &files = *h.fTextFilesWithSearchWord();
    ASSERT_EQ(files.Count(), 3); // the entry without lines keeps its place in the list
    QStringList hits;
    for (int i = 0; i < files.Count(); ++i)
        hits.append(files.Entry(i)->FullFilename() + QLatin1Char('=') +
                    QString::number(files.Entry(i)->EntryRec().other_data.hits_this_file));
    // The list now runs by name. The hits are counted afresh in each run: b.txt stays at its 2
    // lines after three runs and does not grow to 6.
    EXPECT_EQ(hits.join(QLatin1Char(' ')), QStringLiteral("/t/a.txt=0 /t/b.txt=2 /t/c.txt=1"));
    // This line was added for file 1, and a.txt now stands first in the list, so the link between
    // line and text has to survive the sort.
    EXPECT_EQ(fileOfLine(h, 0), QStringLiteral("/t/b.txt"));
    EXPECT_EQ(fileOfLine(h, 2), QStringLiteral("/t/c.txt"));
}

TEST_F(ConcordanceHolderOps, NotesNameTheUnusedTextsOnlyWhenThereAreSome)
{
    TConcordanceHolder h(nullptr, nullptr, nullptr, nullptr);
    SetFastMinimalProcessing(false);
    h.fSettings.collocates_stop_at = 2;
    h.AddTextSettingsNotes();
    const QString without = h.MainNotes().join(QLatin1Char('\n'));
    EXPECT_FALSE(without.contains(lx::Res(u"_LXTextFiles")));
    EXPECT_FALSE(without.contains(lx::Res(u"_LXSaveTextFileDataCanList")));
    // Shows that the settings notes were written at all, so the two absences above are not just
    // the result of empty notes.
    EXPECT_TRUE(without.contains(lx::Res(u"_LXCollocateHorizons")));
    // Where collocates stop is named, not numbered.
    EXPECT_TRUE(without.contains(QStringLiteral("\t\t") +
                                 lx::FormatRes(u"_LXStopAt", {lx::Res(u"_LXSentences")}) + u'\n'))
        << without.toStdString();

    TUnusedFileRec unused;
    unused.filename = QStringLiteral("/t/z.txt");
    h.fTextFilesWithoutSearchWord().Add(unused);
    // The expected note shows the bare name, as given here, and not the path held by the unused
    // entry.
    h.NotFoundFilesForNotesList = {QStringLiteral("z.txt")};
    // Drops the notes of the first call, so the search below can only find lines from the second.
    h.MainNotes().clear();
    h.AddTextSettingsNotes();
    const QStringList notes = h.MainNotes();
    // indexOf compares whole entries, so tab, heading and count must all match. The two entries
    // after it are then checked by position, which is why a result of -1 must stop the test first.
    const qsizetype head = notes.indexOf(
        QLatin1Char('\t') + lx::Res(u"_LXTextFiles") + QStringLiteral(": ") +
        lx::FormatRes(u"_LXTotalXEquals",
                      {lx::FormatRes(u"_LXXNotFound", {lx::Res(u"_LXSearchWord")}), 1.0}));
    ASSERT_GE(head, 0);
    EXPECT_EQ(notes[head + 1],
              QStringLiteral("\t\t") + lx::FormatRes(u"_LXNotFoundIn", {QStringLiteral("z.txt")}));
    EXPECT_EQ(notes[head + 2], QStringLiteral("\t\t") + lx::Res(u"_LXSaveTextFileDataCanList"));
}

// The file-information text lists the texts with their hits and the unused ones; as a menu
// choice the lines first take their file names from a good concordance of the same hits.
TEST_F(ConcordanceHolderOps, FileDetailsTextAfterRepairingNamesFromAGoodConcordance)
{
    SetCurrentTool(1);
    // The reference concordance, with hits at bytes 10, 20 and 30. It is saved to disk because the
    // repair is given a file name, not a holder.
    TConcordanceHolder good(nullptr, nullptr, nullptr, nullptr);
    addText(good, QStringLiteral("/t/a.txt"), 50);
    addText(good, QStringLiteral("/t/b.txt"), 60);
    good.SearchWords().AddedSearchWords(QStringLiteral("cat"));
    addLine(good, 1, 0, 10);
    addLine(good, 2, 0, 20);
    addLine(good, 2, 0, 30);
    const QString goodName = home.file(QStringLiteral("good.cnc"));
    ASSERT_TRUE(good.SaveToFile(goodName, 0, 0, 96));

    TConcordanceHolder h(nullptr, nullptr, nullptr, nullptr);
    // The line at byte 10 carries this name, while its counterpart in the good concordance is in
    // /t/a.txt, so the repair must swap the one for the other.
    addText(h, QStringLiteral("/lost/lost_filename.txt"));
    addText(h, QStringLiteral("/t/b.txt"));
    h.SearchWords().AddedSearchWords(QStringLiteral("cat"));
    addLine(h, 1, 0, 10);
    addLine(h, 2, 0, 20);
    addLine(h, 2, 0, 99); // no counterpart: left as it is
    TUnusedFileRec unused;
    unused.filename = QStringLiteral("/t/u.txt");
    unused.old.wordcount = 7;
    h.fTextFilesWithoutSearchWord().Add(unused);
    h.OpenedFilename = home.file(QStringLiteral("h.cnc"));
    QString edited;
    // Records the name under which the text is handed over for editing, so the test can read that
    // file back. An empty name afterwards means that no text was offered.
    lx::modelHooks().tryToEdit = [&](const QString &name, const QString &) { edited = name; };

    h.CopyFilenameDetailsToNotepad(goodName, true);
    ASSERT_FALSE(edited.isEmpty());
    TKwickerFilenamelist &files = *h.fTextFilesWithSearchWord();
    // -1 means not found: the lost name was replaced and not kept beside the right one.
    EXPECT_EQ(files.IndexOfAFilename(QStringLiteral("/lost/lost_filename.txt"), false), -1);
    const QStringList lines = readUtf16Lines(edited);
    ASSERT_GE(lines.size(), 6);
    EXPECT_EQ(lines[0], lx::FormatRes(u"_LXConcordancingX", {QStringLiteral("\"cat\"")}));
    EXPECT_EQ(lines[1], lx::FormatRes(u"_LXNTextsContainX", {2.0, QStringLiteral("\"cat\"")}));
    // The entry was added here with 0 words, so the 50 comes from the good concordance together
    // with the name. A single hit has a wording of its own.
    EXPECT_EQ(lines[2], QStringLiteral("(1) /t/a.txt\t") + lx::FormatRes(u"_LXNmanyWords", {50.0}) +
                            QLatin1Char('\t') + lx::Res(u"_LX1hit"));
    // This text already had its right name, and its count stays at 0 although the good concordance
    // has 60. Its two hits include the line at byte 99 that found no counterpart.
    EXPECT_EQ(lines[3], QStringLiteral("(2) /t/b.txt\t") + lx::FormatRes(u"_LXNmanyWords", {0.0}) +
                            QLatin1Char('\t') + lx::FormatRes(u"_LXNHits", {2.0}));
    EXPECT_EQ(lines[4], lx::FormatRes(u"_LXNTextsDoNotContainX", {1.0, QStringLiteral("\"cat\"")}));
    EXPECT_EQ(lines[5], QStringLiteral("(1) /t/u.txt\t") + lx::FormatRes(u"_LXNmanyWords", {7.0}));
    EXPECT_TRUE(h.MainNotes().last().contains(edited));
}

TEST_F(ConcordanceHolderOps, CopiesExistingTextsToTheChosenTexts)
{
    TConcordanceHolder h(nullptr, nullptr, nullptr, nullptr);
    // The copy depends on whether the texts exist, so real files are written. Each QFile closes at
    // the end of its pass, so the words are on disk before the copy runs.
    for (const char *name : {"one.txt", "two.txt"}) {
        QFile f(home.file(QString::fromUtf8(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("some words\n");
        addText(h, f.fileName());
    }
    TLXFileDetails chosen(false, 1);
    EXPECT_TRUE(h.CopyFilenamesToChosenTexts(chosen));
    EXPECT_EQ(chosen.FileCount(), 2);
    addText(h, home.file(QStringLiteral("missing.txt")));
    // One missing text is enough for false. The count stays at 2: the missing text is not added,
    // and the two found before are not counted twice.
    EXPECT_FALSE(h.CopyFilenamesToChosenTexts(chosen));
    EXPECT_EQ(chosen.FileCount(), 2);
}

TEST_F(ConcordanceHolderOps, SearchWordCopyTakesLocaleOptionsAndNewWords)
{
    TConcordanceHolder h(nullptr, nullptr, nullptr, nullptr);
    h.SearchWords().AddedSearchWords(QStringLiteral("old"));
    TSearchWordItems items(1031);
    items.AddedSearchWords(QStringLiteral("Haus"));
    // Entered twice on purpose: two words must result, with Hund as number 1.
    items.AddedSearchWords(QStringLiteral("Haus"));
    items.AddedSearchWords(QStringLiteral("Hund"));
    TConcSearchWordExtras extras;
    extras.lcid = 1031;
    extras.options = 3;
    h.CopySearchWordItemsToFSWSEtc(items, extras);
    ASSERT_EQ(h.SearchWords().Count(), 2);
    EXPECT_EQ(h.SearchWords().TypedInWord(1), QStringLiteral("Hund"));
    EXPECT_EQ(h.SearchWords().LCID(), 1031u);
    EXPECT_EQ(h.fSWsExtras.options, 3);
    EXPECT_EQ(h.Concordance()->fsearch_words_to_seek, 3);
    EXPECT_GE(h.Concordance()->sws_found_counter.size(), 3);
    // The copy replaces the holder's earlier words and does not add to them, so the old word is no
    // longer found.
    EXPECT_EQ(TypeInIndexOf(h.SearchWords(), QStringLiteral("old")), -1);
}
