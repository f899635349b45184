// The key-words holder: its saved file with plots, links and clusters, damaged files, the
// database kind, zip members, settings refreshes, and the batch run over saved word lists.

#include "framework/batch_procs.h"
#include "lexis/salienta_holder.h"
#include "lexis/salienta_workbook.h"
#include "lexis/vocabler_holder.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/system/globals.h"
#include "platform/workbook/document_writers.h"
#include "platform/workbook/excel_calls.h"
#include "platform/zip/zip_archive.h"
#include "tests/support/file_bytes.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/suite_home.h"

#include <QBuffer>
#include <QDir>
#include <QFile>

#include <cstring>
#include <gtest/gtest.h>

namespace {

// BIC is set to half the keyness and the sign of the log ratio follows the negative flag, so one
// call gives a record whose fields agree with each other. For example, keyRecord(12, 1, 40.5f,
// false) gives a BIC of 20.25 and a log ratio of 2. Fields not named here stay zero through the
// value initialisation.
TSalienta_entry_rec keyRecord(std::int32_t freq, std::int32_t ref, float keyness, bool negative)
{
    TSalienta_entry_rec r{};
    r.freq = freq;
    r.ref_freq = ref;
    r.keyness = keyness;
    r.BIC = keyness / 2;
    r.log_ratio = negative ? -2.0f : 2.0f;
    r.negative = negative ? 1 : 0;
    r.n_texts = 1;
    return r;
}

// Succeeds when the file opens and the write accepts the whole array; if the open fails, the write
// is not tried. An empty array counts as success, since 0 bytes written equals its size, which the
// truncation test needs for its first cut. The file is closed when f goes out of scope, before a
// caller reads it.
bool writeFile(const QString &name, const QByteArray &bytes)
{
    QFile f(name);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Holds the process-wide state that the holder tests depend on. SetUp selects tool 2, the same
// number the tests pass to the settings calls and to ReadWholeFromFile, and TearDown puts the
// globals back so that a later test in the same process does not inherit them.
class SalientaHolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        current_tool_var = 2;
        Global_run_without_error_messages = false;
    }
    void TearDown() override
    {
        current_tool_var = 0;
        // A test may end with this set, and it is not cleared in SetUp, so the reset here is what
        // gives the next test a fresh start.
        global_panic_state = 0;
        Global_run_without_error_messages = false;
    }

    // Three key words of a study text in which they occur, with their plots and links.
    void fill(T_WholeSalientaHolder &h)
    {
        // Twelve rounds of five words make 60 running words, the figure stored below as the text's
        // tokens and as StudyTokens. Alpha and delta occur 12 times each, matching their records,
        // while omega does not occur at all, so plots are expected for two of the three key words.
        QByteArray words;
        for (int i = 0; i < 12; ++i)
            words += "alpha filler delta, beta gamma. ";
        const QString text = home.file(QStringLiteral("study.txt"));
        ASSERT_TRUE(writeFile(text, words));
        TSalientaList &SLs = *h.SLs();
        SLs.AddSalientaEntry(keyRecord(12, 1, 40.5f, false), QStringLiteral("alpha"));
        SLs.AddSalientaEntry(keyRecord(12, 3, 30.25f, false), QStringLiteral("delta"));
        SLs.AddSalientaEntry(keyRecord(0, 90, -20.0f, true), QStringLiteral("omega"));
        // The source name has to be in place before ComputePlots, because the plots are made from
        // the study text on disk and the holder is handed no text directly.
        SLs.SetSourceName(text);
        TOne_text_stats_rec rec;
        rec.file_name = text;
        rec.SetInt(lxstats::Tokens, 60);
        SLs.SLStats()->AddText(rec);
        lxsal::PutInt32(SLs.SLSettings, lxsalsett::StudyTokens, 60);
        // The plots come before the links, as in the other tests that make both. An ASSERT returns
        // from the function it stands in, so fill has to stay void, and a failure here ends fill
        // but not the test that called it.
        ASSERT_TRUE(h.ComputePlots());
        (void)h.ComputeAllLinks();
        h.MainNotes() << QStringLiteral("three key words");
    }

    // Takes the bytes from the saved file itself, so comparisons cover what reached the disk. It
    // uses EXPECT because ASSERT cannot be used in a function that returns a value; after a failed
    // save the test goes on with whatever the file holds.
    QByteArray savedBytes(T_WholeSalientaHolder &h, const QString &name)
    {
        const QString path = home.file(name);
        EXPECT_TRUE(h.SaveToFile(path, 400, 600, 96));
        return lxtest::FileBytes(path);
    }

    lxtest::SuiteHome home;
    lxtest::ScopedRecordingDialogs dialogs;
};

TEST_F(SalientaHolder, SavedFileRoundTripsWithPlotsLinksAndClusters)
{
    T_WholeSalientaHolder h;
    fill(h);
    ASSERT_EQ(h.SLPlots()->Count(), 2);
    const QByteArray bytes = savedBytes(h, QStringLiteral("three.sla"));

    T_WholeSalientaHolder back;
    ASSERT_TRUE(back.ReadWholeFromFile(home.file(QStringLiteral("three.sla")), 2).ok);
    EXPECT_EQ(back.ListType(), lxlist::KeyWords);
    ASSERT_EQ(back.SLs()->Count(), 3);
    EXPECT_EQ(back.SLs()->WordsAsStringList(), h.SLs()->WordsAsStringList());
    EXPECT_EQ(back.SLPlots()->Count(), 2);
    EXPECT_EQ(back.SLLinks()->Count(), h.SLLinks()->Count());
    EXPECT_EQ(back.ClusterList()->Count(), h.ClusterList()->Count());
    EXPECT_EQ(back.SLPlots()->spare_words_in_the_file, h.SLPlots()->spare_words_in_the_file);
    EXPECT_TRUE(lxsal::GetFlag(back.SLs()->SLSettings, lxslplot::PlotsPresent));
    EXPECT_EQ(back.SLs()->SLStats()->Count(), 1);
    EXPECT_EQ(back.MainNotes(), h.MainNotes());
    // Once read, the file saves the same bytes however often it goes round.
    const QByteArray again = savedBytes(back, QStringLiteral("again.sla"));
    // The byte comparison is between the second and third saves, both made from holders that were
    // read from a file.
    T_WholeSalientaHolder third;
    ASSERT_TRUE(third.ReadWholeFromFile(home.file(QStringLiteral("again.sla")), 2).ok);
    EXPECT_EQ(savedBytes(third, QStringLiteral("third.sla")), again);
    // Against the first save, just the length is compared: a list that has been read is no longer
    // marked as sorted by word, so a flag byte may differ although the layout is the same.
    EXPECT_EQ(again.size(), bytes.size());

    // An empty holder writes the full layout and reads back empty, without the flags.
    T_WholeSalientaHolder empty;
    // The flag is set although the holder has no plots, so finding it off after the round trip
    // shows that it follows the lists' contents and not what the settings claimed.
    lxsal::PutFlag(empty.SLs()->SLSettings, lxslplot::PlotsPresent, true);
    (void)savedBytes(empty, QStringLiteral("empty.sla"));
    T_WholeSalientaHolder emptyBack;
    ASSERT_TRUE(emptyBack.ReadWholeFromFile(home.file(QStringLiteral("empty.sla")), 2).ok);
    EXPECT_EQ(emptyBack.SLs()->Count(), 0);
    EXPECT_FALSE(lxsal::GetFlag(emptyBack.SLs()->SLSettings, lxslplot::PlotsPresent));
    EXPECT_FALSE(lxsal::GetFlag(emptyBack.SLs()->SLSettings, lxslplot::LinksPresent));
}

TEST_F(SalientaHolder, EveryTruncationFailsCleanly)
{
    T_WholeSalientaHolder h;
    fill(h);
    const QByteArray whole = savedBytes(h, QStringLiteral("whole.sla"));
    // The step is chosen from the current length: 97 bytes until the last 2000 are reached, then
    // 3. With a file of 5000 bytes the cuts are 0, 97 and so on to 3007, then 3010 up to 4999. The
    // full length is never tried, as it would read correctly. The sizes are signed, so a file
    // under 2000 bytes simply gets steps of 3 throughout.
    const QString cut = home.file(QStringLiteral("cut.sla"));
    // Cuts all through the lists' part, and a sample of the settings part before it.
    for (qsizetype n = 0; n < whole.size(); n += (n < whole.size() - 2000 ? 97 : 3)) {
        ASSERT_TRUE(writeFile(cut, whole.left(n)));
        T_WholeSalientaHolder back;
        EXPECT_FALSE(back.ReadWholeFromFile(cut, 2).ok) << n;
        // A failed read must not leave a half-filled holder: entries taken in before the cut was
        // noticed have to be gone again, from the key words and the plots alike.
        EXPECT_EQ(back.SLs()->Count(), 0) << n;
        EXPECT_EQ(back.SLPlots()->Count(), 0) << n;
    }
}

TEST_F(SalientaHolder, DatabaseKindSavesItsOwnBodyAndIsNotZippedAsAList)
{
    T_WholeSalientaHolder h;
    fill(h);
    // The holder keeps its three key words and two plots; just its kind changes. The zero counts
    // after reading therefore show that the database body does not carry these lists.
    h.SetListType(lxlist::KeyWordDatabase);
    (void)savedBytes(h, QStringLiteral("base.sdb"));
    T_WholeSalientaHolder back;
    ASSERT_TRUE(back.ReadWholeFromFile(home.file(QStringLiteral("base.sdb")), 2).ok);
    EXPECT_EQ(back.ListType(), lxlist::KeyWordDatabase);
    EXPECT_EQ(back.SLs()->Count(), 0);
    EXPECT_EQ(back.SLPlots()->Count(), 0);

    // A database holder is not turned into an empty key-word list member.
    const QString zipName = home.file(QStringLiteral("lists.zip"));
    lx::zip::ZipArchive zip;
    ASSERT_TRUE(zip.open(zipName, lx::zip::ZipArchive::Mode::Create));
    // The refusal must leave both sides alone: the holder keeps its kind, and the archive gains no
    // member, which the entry count of 1 confirms further down.
    EXPECT_FALSE(h.AddToZipFile(zip, QStringLiteral("base.sla")));
    EXPECT_EQ(h.ListType(), lxlist::KeyWordDatabase);

    // A key-word list holder becomes a member with the archive attribute and a time stamp.
    h.SetListType(lxlist::KeyWords);
    // Zip time stamps in the DOS format have a resolution of two seconds, so a member written at
    // 10:00:05 may be stamped 10:00:04. Without the two seconds taken off, the comparison with the
    // entry time could fail on an odd second.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-2);
    ASSERT_TRUE(h.AddToZipFile(zip, QStringLiteral("three.sla")));
    ASSERT_TRUE(zip.close());
    // The archive is closed and opened again for reading, so the checks see the finished file and
    // not the state of the writer.
    ASSERT_TRUE(zip.open(zipName, lx::zip::ZipArchive::Mode::Read));
    ASSERT_EQ(zip.entryCount(), 1);
    EXPECT_EQ(zip.entryDosAttributes(0), 32u);
    EXPECT_GE(zip.entryTime(0), before);
    QByteArray member;
    ASSERT_TRUE(zip.extract(0, member));
    // The buffer refers to the member's bytes without owning them, so the array must outlive it.
    // StartReadFromStream is called first and ReadWholeFromStream then goes on with the same
    // buffer.
    QBuffer buffer(&member);
    buffer.open(QIODevice::ReadOnly);
    T_WholeSalientaHolder fromZip;
    ASSERT_TRUE(fromZip.StartReadFromStream(buffer));
    ASSERT_TRUE(fromZip.ReadWholeFromStream(buffer));
    EXPECT_EQ(fromZip.SLs()->Count(), 3);
}

TEST_F(SalientaHolder, SettingsRefreshTakesOnlyItsFields)
{
    // The holder must be made before the library settings change, so that it starts with the
    // earlier values and a refresh has something to bring in.
    T_WholeSalientaHolder h;
    h.SLs()->SetSourceName(QStringLiteral("/texts/study.txt"));
    TLX_salienta_settings_type32 lib{};
    GetSalientaSettings(2, &lib);
    lxsal::PutFloat(lib, lxsalsett::MaxP, 0.01f);
    lxsal::PutInt32(lib, 1080, 9);
    lxsal::PutText(lib, lxsalsett::SourceName, lxsal::NameChars, QStringLiteral("other"));
    SetSalientaSettings(2, lib);
    // Tag 5 must leave the settings alone and tag 233 must refresh them. The order matters,
    // because both passes use the same holder: after 233 the new values would already be there,
    // and the check for 5 would fail. The source name is the list's own and must survive both,
    // although the library now holds another.
    for (const int tag : {5, 233}) {
        h.UpdateSettingsFromTextbuf(tag, nullptr, lxlist::KeyWords);
        const bool refreshed = tag == 233;
        EXPECT_EQ(lxsal::GetFloat(h.SLs()->SLSettings, lxsalsett::MaxP) == 0.01f, refreshed);
        EXPECT_EQ(h.fmax_link_span == 9, refreshed);
        EXPECT_EQ(h.SLs()->SourceName(), QStringLiteral("/texts/study.txt"));
    }
}

TEST_F(SalientaHolder, HandsItsListsOver)
{
    T_WholeSalientaHolder h;
    h.SLs()->AddSalientaEntry(keyRecord(5, 1, 20, false), QStringLiteral("w"));
    // Ownership passes to the caller and the holder is left with a null list, so SLs() must not be
    // dereferenced until SetSLsToThis has given it one again. EldestSister then has to point at
    // the returned list.
    std::unique_ptr<TSalientaList> taken = h.SetSLsToNil();
    EXPECT_EQ(h.SLs(), nullptr);
    ASSERT_EQ(taken->Count(), 1);
    h.SetSLsToThis(std::move(taken));
    EXPECT_EQ(h.SLs()->Count(), 1);
    EXPECT_EQ(h.EldestSister(), h.SLs());

    current_tool_var = 0;
    T_WholeVocablerHolder words;
    words.MainListOfKind(0)->AddEntry({1, 3, 0, QStringLiteral("a"), {}, {}});
    // Unlike the key-words holder, this one does not stay without a list: given null it hands over
    // the old list and puts an empty one in its place, so MainListOfKind can still be used at
    // once.
    std::unique_ptr<TLXVocabler> old = words.SetMainListOfKind(0, nullptr);
    ASSERT_EQ(old->Count(), 1);
    EXPECT_EQ(words.MainListOfKind(0)->Count(), 0);
    // The call returns the list it replaces, so old now owns the empty one and the holder has its
    // entry back.
    old = words.SetMainListOfKind(0, std::move(old));
    EXPECT_EQ(words.MainListOfKind(0)->Count(), 1);
}

// ---------------------------------------------------------------------------------------------
// The batch run.

class SalientaBatch : public SalientaHolder
{
protected:
    // A saved word list of the words with their counts, from one text.
    QString wordList(const QString &name, const QList<std::pair<QString, int>> &counts,
                     const QString &textName = {})
    {
        // Word lists are made and saved under tool 0, and tool 2 is restored before returning,
        // because the callers go straight on to a key-words run.
        current_tool_var = 0;
        T_WholeVocablerHolder h;
        std::int32_t sum = 0;
        for (const auto &[w, n] : counts) {
            h.MainListOfKind(0)->AddEntry({1, n, 0, w, {}, {}});
            sum += n;
        }
        // The text name recorded inside the list is separate from the name of the .lst file. That
        // lets the workbook test save one.lst and two.lst whose texts are called notes.lst and
        // Notes.lst.
        TOne_text_stats_rec rec;
        rec.file_name = QStringLiteral("/corpus/") +
                        (textName.isEmpty() ? name + QStringLiteral(".txt") : textName);
        // The tokens are the sum of the counts, so the proportions a run compares are consistent:
        // 300 + 100 = 400 for study a, and 50 * 200 + 5 = 10005 for the reference. The totals are
        // computed after the text is added, so that they include it.
        rec.SetInt(lxstats::Tokens, sum);
        h.StatsList()->AddText(rec);
        h.StatsList()->ComputeTotalWordStats();
        const QString path = home.file(name + QStringLiteral(".lst"));
        EXPECT_TRUE(h.SaveToFile(path, 0, 0, 0));
        current_tool_var = 2;
        return path;
    }

    void SetUp() override
    {
        // This override replaces the base SetUp, so it must call it for the tool number and
        // globals. The p limit is stored in the library before a test makes its holder.
        SalientaHolder::SetUp();
        TLX_salienta_settings_type32 s{};
        GetSalientaSettings(2, &s);
        lxsal::PutFloat(s, lxsalsett::MaxP, 0.01f);
        SetSalientaSettings(2, s);
        QList<std::pair<QString, int>> ref;
        for (int i = 0; i < 50; ++i)
            ref.append({QStringLiteral("r%1").arg(i, 2, 10, QLatin1Char('0')), 200});
        ref.append({QStringLiteral("alpha"), 5});
        reference = wordList(QStringLiteral("reference"), ref);
        // Both words of this list stand out against the reference: alpha is 300 of 400 words
        // against 5 of 10005, and r01 is 100 of 400 against 200 of 10005. In list b, beta is
        // missing from the reference altogether.
        studyA = wordList(QStringLiteral("a"),
                          {{QStringLiteral("alpha"), 300}, {QStringLiteral("r01"), 100}});
        studyB = wordList(QStringLiteral("b"),
                          {{QStringLiteral("beta"), 80}, {QStringLiteral("r02"), 400}});
    }

    QString reference, studyA, studyB;
};

TEST_F(SalientaBatch, EachStudyListGetsItsKeyWordsAndFailuresAreNamed)
{
    // A zip of word lists with an empty member, a member shorter than a header and a member
    // that is no word list, then a missing file.
    const QString zipName = home.file(QStringLiteral("studies.zip"));
    {
        lx::zip::ZipArchive zip;
        ASSERT_TRUE(zip.open(zipName, lx::zip::ZipArchive::Mode::Create));
        ASSERT_TRUE(zip.addBuffer(QStringLiteral("empty.lst"), QByteArray()));
        ASSERT_TRUE(zip.addBuffer(QStringLiteral("a.lst"), lxtest::FileBytes(studyA)));
        ASSERT_TRUE(zip.addBuffer(QStringLiteral("notes.txt"), QByteArray(80, 'x')));
        ASSERT_TRUE(zip.addBuffer(QStringLiteral("b.lst"), lxtest::FileBytes(studyB)));
        ASSERT_TRUE(zip.close());
    }
    const QString missing = home.file(QStringLiteral("missing.lst"));
    T_WholeSalientaHolder h;
    TSalientaRunOutcome outcome;
    h.ComputeSLs({studyA, zipName, missing}, reference, {}, 0, 1, 1, 0, outcome);
    EXPECT_TRUE(outcome.ok);
    // The missing file is the last source, yet the last list still counts as good: a file that is
    // not there is named among the failures but does not undo the result of the list before it.
    EXPECT_TRUE(outcome.last_list_ok);
    EXPECT_FALSE(outcome.zip_failed);
    // The three are study a from its own file and the members a.lst and b.lst. The empty member is
    // neither counted nor named as a failure, while notes.txt is named by the archive's path, a
    // slash and the member name.
    EXPECT_EQ(h.counters.lists_read, 3);
    EXPECT_EQ(h.counters.lists_produced, 3);
    // The last list computed is b's: beta only in the study list, r02 more frequent there.
    QStringList words = h.SLs()->WordsAsStringList();
    EXPECT_TRUE(words.contains(QStringLiteral("beta")));
    EXPECT_FALSE(words.contains(QStringLiteral("alpha")));
    EXPECT_EQ(h.failed_sources, (QStringList{zipName + QStringLiteral("/notes.txt"), missing}));
    EXPECT_TRUE(h.MainNotes().join(u'\n').contains(missing));
    EXPECT_EQ(h.SLs()->ReferenceName(), reference);

    // A first study name that does not exist: nothing is computed.
    T_WholeSalientaHolder none;
    // The same missing file that was merely noted at the end of the first run stops this one when
    // it comes first. The outcome is reused and still holds the first run's success, so the run
    // has to overwrite it.
    none.ComputeSLs({missing, studyA}, reference, {}, 0, 1, 1, 0, outcome);
    EXPECT_FALSE(outcome.ok);
    EXPECT_TRUE(outcome.files_missing);
}

TEST_F(SalientaBatch, ArchiveOutcomeFollowsItsLastMemberRead)
{
    struct Case
    {
        const char *name;
        QList<QByteArray> members;
        bool lastOk;
        bool zipFailed;
    };
    const QByteArray a = lxtest::FileBytes(studyA);
    const QByteArray junk = QByteArray(100, 'j');
    // A member of 100 junk bytes leaves the result of the list before it standing, so the archive
    // counts as good wherever its readable list is. A last member of just 20 bytes does change the
    // result: the last list is not ok and the archive is marked as failed, although its first
    // member was read.
    const Case cases[] = {
        {"last readable", {junk, junk, a}, true, false},
        {"first readable", {a, junk, junk}, true, false},
        {"short last", {a, QByteArray(20, 's')}, false, true},
    };
    for (const Case &c : cases) {
        const QString zipName = home.file(QStringLiteral("%1.zip").arg(QLatin1String(c.name)));
        lx::zip::ZipArchive zip;
        ASSERT_TRUE(zip.open(zipName, lx::zip::ZipArchive::Mode::Create));
        // The members all get .lst names, so what tells a word list from junk here is the content
        // and not the extension.
        for (int i = 0; i < c.members.size(); ++i)
            ASSERT_TRUE(zip.addBuffer(QStringLiteral("m%1.lst").arg(i), c.members[i]));
        ASSERT_TRUE(zip.close());
        T_WholeSalientaHolder h;
        TSalientaRunOutcome outcome;
        h.ComputeSLs({zipName}, reference, {}, 0, 1, 1, 0, outcome);
        EXPECT_EQ(outcome.last_list_ok, c.lastOk) << c.name;
        EXPECT_EQ(outcome.zip_failed, c.zipFailed) << c.name;
    }
}

// A batch with a workbook: the three summary sheets, a sheet per list with a name the format
// accepts (too long, with forbidden characters, or twice the same), and the words column.
TEST_F(SalientaBatch, WorkbookHasTheSummaryAndASheetPerList)
{
    const QString longName =
        QStringLiteral("a very long text name [draft] with more than thirty-one characters.txt");
    // The texts of the first two lists differ only in case. Excel treats such sheet names as the
    // same, so the second list needs a changed name.
    const QString one = wordList(QStringLiteral("one"), {{QStringLiteral("beta"), 80}},
                                 QStringLiteral("notes.lst"));
    const QString two = wordList(QStringLiteral("two"), {{QStringLiteral("beta"), 40}},
                                 QStringLiteral("Notes.lst"));
    const QString three =
        wordList(QStringLiteral("three"), {{QStringLiteral("gamma"), 60}}, longName);
    const QString batchFolder = home.file(QStringLiteral("batch"));
    ASSERT_TRUE(QDir().mkpath(batchFolder));
    global_batch_rec = {};
    global_batch_rec.BatchRootFolder = batchFolder;

    QStringList sheets;
    QList<lx::workbook::CellValue> cells;
    // The writer is replaced by one that notes the sheet names and five cells, so no workbook file
    // has to be read back. It holds references to local variables and is installed globally, so it
    // must be removed before the test ends; that is done ahead of the first ASSERT after the run,
    // which could leave the function early.
    lx::InstalledDocumentWriters().writeWorkbook = [&](const lx::workbook::Workbook &wb,
                                                       const QString &, QString *) {
        sheets = wb.sheetNames();
        cells = {wb.cellAt(1, 3, 2), wb.cellAt(1, 3, 3), wb.cellAt(1, 3, 4), wb.cellAt(3, 2, 2),
                 wb.cellAt(3, 3, 2)};
        return true;
    };
    T_WholeSalientaHolder h;
    h.ResultsToExcelFilename = home.file(QStringLiteral("run.xlsx"));
    h.DoStartAnExcelFile(1, nullptr);
    TSalientaRunOutcome outcome;
    // The fourth argument is 1 in the two tests that set a batch folder and 0 in the others.
    h.ComputeSLs({one, two, three}, reference, {}, 1, 1, 1, 0, outcome);
    lx::InstalledDocumentWriters().writeWorkbook = nullptr;
    global_batch_rec = {};
    EXPECT_TRUE(outcome.ok);
    EXPECT_EQ(h.counters.lists_produced, 3);
    // The run closes the workbook it was given, so the test does not call CloseAnExcelFile itself.
    EXPECT_FALSE(ExcelFileAssigned());
    ASSERT_EQ(sheets.size(), 6);
    EXPECT_EQ(sheets.mid(0, 3),
              (QStringList{QStringLiteral("Frequency"), QStringLiteral("Alphabetical"),
                           QStringLiteral("Details")}));
    EXPECT_EQ(sheets[3], QStringLiteral("NOTES.LST"));
    EXPECT_NE(sheets[4].toUpper(), sheets[3].toUpper());
    EXPECT_LE(sheets[5].size(), 31);
    EXPECT_FALSE(sheets[5].contains(u'['));
    // Sheet 1: the most frequent word over the lists, its total and its number of lists.
    ASSERT_EQ(cells.size(), 5);
    // Beta comes first because it is counted over two lists, 80 + 40 = 120, against 60 for gamma
    // in one.
    EXPECT_EQ(cells[0].text, QStringLiteral("beta"));
    EXPECT_EQ(cells[1].number, 120);
    EXPECT_EQ(cells[2].number, 2);
    // Sheet 3: list 1's name and first word.
    EXPECT_EQ(cells[3].text, QStringLiteral("NOTES.LST"));
    EXPECT_EQ(cells[4].text, QStringLiteral("beta"));
}

// Past the format's last column, a list gets neither its column nor its sheet, with a note.
TEST_F(SalientaBatch, WorkbookStopsAtItsLastColumn)
{
    T_WholeSalientaHolder h;
    h.SLs()->AddSalientaEntry(keyRecord(5, 1, 20, false), QStringLiteral("w"));
    h.DoStartAnExcelFile(1, nullptr);
    TSLExcelTree tree;
    // List n takes column n + 1, as the first list's cells in column 2 of the third sheet show.
    // With 16383 lists already there, column 16384, the last one a sheet has, is taken, so the
    // next list has no room.
    h.counters.workbook_lists = 16383;
    ExportSalientaListToWorkbook(h, *h.SLs(), tree);
    // The three sheets are the summary ones made when the workbook was started. The list's word
    // still enters the tree, so the summary counts it even without a column or sheet of its own.
    EXPECT_EQ(ExcelSheetCount(), 3);
    EXPECT_EQ(tree.Count(), 1);
    EXPECT_TRUE(h.MainNotes().join(u'\n').contains(QStringLiteral("16383")));
    CloseAnExcelFile();
}

// An interactive run warns when under half of the study words were found in the reference
// list and the second pass is off.
TEST_F(SalientaBatch, FewMatchesWarnOnlyWithoutTheSecondPass)
{
    struct Case
    {
        int found;
        bool secondPass;
        bool warned;
    };
    for (const Case c : {Case{49, false, true}, Case{50, false, false}, Case{49, true, false}}) {
        QList<std::pair<QString, int>> study, ref;
        for (int i = 0; i < 100; ++i) {
            const QString w = QStringLiteral("s%1").arg(i, 2, 10, QLatin1Char('0'));
            study.append({w, 10});
            if (i < c.found)
                ref.append({w, 10});
        }
        // This word is not in the study list, so it adds nothing to the matches, but it makes the
        // reference much larger: 49 * 10 + 5000 = 5490 words against 1000 in the study list.
        ref.append({QStringLiteral("zzz"), 5000});
        const QString studyList = wordList(QStringLiteral("few"), study);
        const QString refList = wordList(QStringLiteral("few_ref"), ref);
        // The recorder lives as long as the test, so boxes from the case before must be dropped or
        // its warning would be counted again.
        dialogs->boxes.clear();
        T_WholeSalientaHolder h;
        TSalientaRunOutcome outcome;
        h.ComputeSLs({studyList}, refList, {}, 0, c.secondPass ? 1 : 0, 1, 0, outcome);
        const bool warned =
            std::any_of(dialogs->boxes.begin(), dialogs->boxes.end(), [](const lx::BoxRequest &b) {
                return b.text.contains(QStringLiteral("49%"));
            });
        EXPECT_EQ(warned, c.warned) << c.found << " " << c.secondPass;
    }
}

// In a batch, a list that gives no key words leaves no text behind for the next list's file.
TEST_F(SalientaBatch, ListWithoutKeyWordsLeavesNoTextsToTheNext)
{
    // Each of the fifty words makes up 4 of 200, or 2 percent, and in the reference 200 of 10005,
    // almost the same. No word stands out, so this list gives no key words and just the second
    // list is produced.
    QList<std::pair<QString, int>> same;
    for (int i = 0; i < 50; ++i)
        same.append({QStringLiteral("r%1").arg(i, 2, 10, QLatin1Char('0')), 4});
    const QString plain = wordList(QStringLiteral("plain"), same);
    const QString batchFolder = home.file(QStringLiteral("batch2"));
    ASSERT_TRUE(QDir().mkpath(batchFolder));
    global_batch_rec = {};
    global_batch_rec.BatchRootFolder = batchFolder;
    T_WholeSalientaHolder h;
    TSalientaRunOutcome outcome;
    h.ComputeSLs({plain, studyA}, reference, {}, 1, 1, 1, 0, outcome);
    global_batch_rec = {};
    EXPECT_EQ(h.counters.lists_produced, 1);
    const QStringList saved = QDir(batchFolder).entryList({QStringLiteral("*.sla")});
    ASSERT_EQ(saved.size(), 1);
    T_WholeSalientaHolder back;
    ASSERT_TRUE(back.ReadWholeFromFile(QDir(batchFolder).filePath(saved[0]), 2).ok);
    // One row, that of a.txt, is expected. If the text of the first list had been kept when it
    // gave no key words, the saved file would name two.
    ASSERT_EQ(back.SLs()->SLStats()->Count(), 1);
    EXPECT_TRUE(back.SLs()->SLStats()->StatsRowFullFilename(0).endsWith(QStringLiteral("a.txt")));
}

} // namespace
