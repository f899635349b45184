// Making a concordance over chosen texts, and reading a line again from its source text.

#include "concordance/concordance_holder.h"
#include "framework/batch_procs.h"
#include "framework/chosenfilesbaseU_new.h"
#include "framework/tag_handling_general.h"
#include "model/file_buf_handler.h"
#include "platform/resources/resources.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/settings_library/settings_file.h"
#include "platform/system/globals.h"
#include "platform/text/codepages.h"
#include "platform/zip/zip_archive.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/suite_home.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace {

// Truncating lets a test empty a text that already exists. A failed ASSERT leaves just this
// function, so the calling test goes on after it.
void writeMadeText(const QString &name, const QByteArray &bytes)
{
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Sets up and carries out one run over texts written into the test's own folder. A test changes
// conc, settings, batchMode or jumping first, then calls run, and reads the outcome from holder.
class MakeConcordance : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // This state and the processing switch below are global, so they are set again before each
        // test instead of being carried over from the one before.
        global_panic_state = 0;
        // The record starts from the library's present settings, and the lines below replace the
        // fields these tests depend on. It reaches the library again when run stores it.
        GetConcSaveRec(&conc);
        conc.entries_wanted_per_sw = 1000000;
        conc.characters_to_save_on_disk = 80;
        conc.allowed_last_word_gap = -1;
        conc.exclusion_words_in_use = 0;
        conc.context_words_in_use = 0;
        // Leaves out the derived lists such as the plot, which keeps most runs short; a test that
        // needs them switches this off around its own call of run.
        SetFastMinimalProcessing(true);
    }

    QString text(const QString &name, const QByteArray &bytes)
    {
        const QString full = home.file(name);
        writeMadeText(full, bytes);
        return full;
    }

    // Runs over the texts in order; the holder keeps the result.
    bool run(const QStringList &texts, const QStringList &words,
             const std::function<void()> &afterChoosing = {})
    {
        // Stored at the start of every run, so a change to conc between two runs takes effect in
        // the second without a further call.
        SetConcSaveRec(conc);
        // Replaces the holder of an earlier run. A reference to the old holder's list is no longer
        // valid after this, so tests fetch the list again after each run.
        holder = std::make_unique<TConcordanceHolder>(nullptr, nullptr, &tags, nullptr);
        holder->SetTextSettings(settings);
        chosen = std::make_unique<TLXFileDetails>(false, lxtool::duomatch);
        for (const QString &t : texts)
            EXPECT_TRUE(chosen->ToolAddAFile(t));
        // Called when the texts are already chosen but not yet read. One test uses the gap to
        // empty a file, another to add a whole folder.
        if (afterChoosing)
            afterChoosing();
        TSearchWordItems sw(1033);
        for (const QString &w : words)
            sw.AddedSearchWords(w);
        // The context, exclusion and tag lists stay empty, so they put no condition on the hits.
        TContextWordItems cw(1033);
        TExclusionWordItems ew(1033);
        TTagContextWordItems tw(1033);
        std::int32_t converted = -1;
        return holder->MakeConcordance({}, {}, *chosen, sw, cw, ew, tw, 0, converted,
                                       lxlist::Concordance, batchMode, false, jumping);
    }

    lxtest::SuiteHome home;
    lxtest::ScopedRecordingDialogs dialogs;
    TConcSettingsRec32 conc{};
    TTextsett_rec32 settings = lxsettings::DefaultTextSettings();
    // The holder gets a pointer to this handler. Members are destroyed in reverse order, so with
    // tags declared before holder the handler outlives its user.
    TTextTagHandler tags{1033, 1252};
    std::unique_ptr<TConcordanceHolder> holder;
    std::unique_ptr<TLXFileDetails> chosen;
    TBatchMode batchMode = TBatchMode::bm_none;
    bool jumping = false; // the run jumps to a search word's place
};

} // namespace

TEST_F(MakeConcordance, TextsWithAndWithoutLinesInEveryFormat)
{
    const QString a = text(QStringLiteral("a.txt"), QByteArray("the lord said. lord"));
    const QString b = text(QStringLiteral("b.txt"), QByteArray("nothing here"));
    QByteArray wide("\xFF\xFE", 2);
    for (const char16_t c : u"my Lord ji\u017e")
        if (c)
            wide.append(char(c & 0xFF)).append(char(c >> 8));
    const QString c = text(QStringLiteral("c.txt"), wide);
    const QString d = text(QStringLiteral("d.txt"), QByteArray("lord \xe9t\xe9"));
    // A text that may only be read has to be searched like the others.
    QFile::setPermissions(d, QFile::ReadOwner);
    ASSERT_TRUE(run({a, b, c, d}, {QStringLiteral("lord")}));
    const TConcordanceList &list = *holder->Concordance();
    ASSERT_EQ(list.Count(), 4);
    EXPECT_TRUE(list.IsUnicode());
    EXPECT_TRUE(list.Line(2)->data().conc_line.contains(QStringLiteral("ji\u017e")));
    // The position counts bytes of the file: 2 for the byte order mark and 2 for each of the three
    // characters of "my ", which makes 8.
    EXPECT_EQ(list.Line(2)->data().base.byte_position, 2 + 2 * 3);
    EXPECT_EQ(list.Line(3)->data().conc_line.trimmed(), QStringLiteral("lord \u00e9t\u00e9"));
    // The texts with lines keep their entries, numbered as the lines name them.
    const TKwickerFilenamelist &names = *holder->fTextFilesWithSearchWord();
    ASSERT_EQ(names.Count(), 3);
    // File numbers in the lines count from 1 and entries from 0, hence the subtraction. It must
    // lead to c even though b, chosen before it, has no entry in this list.
    EXPECT_EQ(names.FilenameAt(list.Line(2)->data().base.filenum_1_based_original - 1, true), c);
    EXPECT_EQ(names.Entry(0)->EntryRec().words_in_source_file, 4);
    // The notes keep the short name of a text without lines, while the unused list below keeps its
    // full path and its word count, 2 for "nothing here".
    EXPECT_EQ(holder->NotFoundFilesForNotesList, QStringList{QStringLiteral("b.txt")});
    const TUnusedFileList &unused = holder->fTextFilesWithoutSearchWord();
    ASSERT_EQ(unused.Count(), 1);
    EXPECT_EQ(unused.UnusedFileRecordAt(0).filename, b);
    EXPECT_EQ(unused.UnusedFileRecordAt(0).old.wordcount, 2);
    EXPECT_EQ(holder->SearchWords().GetSWR(0).hits, 4);
    EXPECT_TRUE(holder->SuggestedFilename.endsWith(QStringLiteral("_lord")))
        << holder->SuggestedFilename.toStdString();
    // The number in the notes covers all the chosen texts, so b counts too although it gave no
    // line.
    EXPECT_TRUE(holder->MainNotes().join(u'\n').contains(QStringLiteral("Based on 4 files")))
        << holder->MainNotes().join(u'\n').toStdString();
}

// The run computes all five derived lists; a saved concordance carries each list whose presence
// flag is set, and reads back whole when some flags are off; the notes count each list's rows.
TEST_F(MakeConcordance, TheDerivedListsAreComputedSavedAndReadByTheirFlags)
{
    // Six hits here and two in the second text, with "the" before most of them, give the clusters,
    // patterns and collocates something to repeat.
    const QString a = text(QStringLiteral("a.txt"),
                           QByteArray("the lord said to the lord. the lord is here and the lord "
                                      "spoke; a lord, the lord."));
    const QString b = text(QStringLiteral("b.txt"), QByteArray("and the lord said so. the lord"));
    // Keeps the present timeline settings, so that the yearly ones with no minimum of periods
    // apply to this run alone.
    TTimelineSettings timeline{};
    GetTimeLineSettings(&timeline);
    TTimelineSettings years = timeline;
    years.period_unit = tlYears;
    years.min_periods = 0;
    SetTimeLineSettings(years);
    SetCarryoutProcedureTagBoolean(58, true);
    // A collocate met once is enough, which keeps such a small text from ending with an empty
    // list.
    conc.min_collocate_frequency = 1;
    SetFastMinimalProcessing(false);
    // The result is kept and checked after the global switches are set back. An ASSERT placed here
    // would leave the test at once on failure, and the tests after it would run with the changed
    // settings.
    const bool made = run({a, b}, {QStringLiteral("lord")});
    SetFastMinimalProcessing(true);
    SetCarryoutProcedureTagBoolean(58, false);
    SetTimeLineSettings(timeline);
    ASSERT_TRUE(made);
    TConcordanceHolder &h = *holder;
    ASSERT_TRUE(h.CollocatesComputed() && h.ClustersComputed() && h.PatternsComputed() &&
                h.PlotComputed() && h.TimeLineComputed());
    // The order matters further down: index 1 is the clusters and index 3 the plot, the two lists
    // that the second save leaves out.
    const auto counts = [](const TConcordanceHolder &x) {
        return std::vector<int>{x.Collocates()->Count(), x.ClusterList()->Count(),
                                x.PatternList()->Count(), x.ConcPlotList()->Count(),
                                x.TimeLineList()->Count()};
    };
    const std::vector<int> made_counts = counts(h);
    for (int n : made_counts)
        EXPECT_GT(n, 0);
    const QString notes = h.MainNotes().join(u'\n');
    EXPECT_TRUE(notes.contains(lx::FormatRes(
        u"_LXFunctionNFound", {lx::Res(u"_LXClusters"), double(h.ClusterList()->Count())})))
        << notes.toStdString();

    const QString path = home.file(QStringLiteral("all.cnc"));
    ASSERT_TRUE(h.SaveToFile(path, 0, 0, 96));
    // A fresh holder shows that the lists come from the file and not from what the first holder
    // still has in memory.
    TConcordanceHolder all(nullptr, nullptr, &tags, nullptr);
    ASSERT_TRUE(all.ReadWholeFromFile(path, 0).ok);
    EXPECT_EQ(counts(all), made_counts);
    EXPECT_EQ(all.ClusterList()->ClusterData(0).line, h.ClusterList()->ClusterData(0).line);

    // Without the clusters and the plot: those parts are left out, the others still read.
    h.fSettings.clusters_computed = 0;
    h.fSettings.plot_computed = 0;
    // The flags were changed directly in the settings record, so the holder is brought into line
    // with them before it saves.
    h.WorkDoneFromSettings();
    const QString some = home.file(QStringLiteral("some.cnc"));
    ASSERT_TRUE(h.SaveToFile(some, 0, 0, 96));
    EXPECT_LT(QFileInfo(some).size(), QFileInfo(path).size());
    TConcordanceHolder part(nullptr, nullptr, &tags, nullptr);
    ASSERT_TRUE(part.ReadWholeFromFile(some, 0).ok);
    EXPECT_FALSE(part.ClustersComputed());
    EXPECT_FALSE(part.PlotComputed());
    // The places of clusters and plot must be 0 and the other three unchanged, which shows that
    // the reader skips an absent part without losing its place in the file.
    EXPECT_EQ(counts(part),
              (std::vector<int>{made_counts[0], 0, made_counts[2], 0, made_counts[4]}));
}

// Unless minimal processing is asked for or the run jumps to a search word's place, the run also
// computes the dispersion plot.
TEST_F(MakeConcordance, TheRunComputesThePlot)
{
    const QString a = text(QStringLiteral("a.txt"), QByteArray("the lord said. lord"));
    SetFastMinimalProcessing(false);
    // The switch is turned back on before the result is checked, so a failed run cannot leave full
    // processing on for later tests.
    const bool made = run({a}, {QStringLiteral("lord")});
    SetFastMinimalProcessing(true);
    ASSERT_TRUE(made);
    EXPECT_TRUE(holder->PlotComputed());
    ASSERT_EQ(holder->ConcPlotList()->Count(), 1);
    // One text and one search word give a single row: 2 hits among the 4 words of "the lord said.
    // lord", in plot file number 1.
    const TVersion21PlotEntryRec &row = holder->ConcPlotList()->Entry(0)->data;
    EXPECT_EQ(row.fixed.hits, 2);
    EXPECT_EQ(row.fixed.words_in_file, 4);
    EXPECT_EQ(row.fixed.plot_file_number, 1);

    // A run that jumps to a search word's place computes no plot.
    jumping = true;
    SetFastMinimalProcessing(false);
    const bool jumped = run({a}, {QStringLiteral("lord")});
    SetFastMinimalProcessing(true);
    ASSERT_TRUE(jumped);
    EXPECT_EQ(holder->Concordance()->Count(), 2);
    EXPECT_FALSE(holder->PlotComputed());
    EXPECT_EQ(holder->ConcPlotList()->Count(), 0);
}

TEST_F(MakeConcordance, EnoughLinesSkipTheRestAndTextsWithoutLinesAreCounted)
{
    // Two search words, ten lines each wanted: once 20 lines exist the other texts are skipped.
    conc.entries_wanted_per_sw = 10;
    // Twelve rounds give 24 hits in a text. The two words take turns, so the first 20 hits are ten
    // of each and the limit is reached inside the first text.
    QByteArray many;
    for (int i = 0; i < 12; ++i)
        many += "lord x god ";
    const QString first = text(QStringLiteral("first.txt"), many);
    const QString second = text(QStringLiteral("second.txt"), many);
    ASSERT_TRUE(run({first, second}, {QStringLiteral("lord"), QStringLiteral("god")}));
    EXPECT_EQ(holder->Concordance()->Count(), 20);
    // The second text has the same hits, so an entry for it here would mean that it had been
    // searched after all.
    EXPECT_EQ(holder->fTextFilesWithSearchWord()->Count(), 1);

    // Seven texts without lines: five names for the notes, seven counted.
    conc.entries_wanted_per_sw = 100;
    // The names for the notes stop at five, but the count and the list of unused texts must go on
    // to seven.
    QStringList texts;
    for (int i = 0; i < 7; ++i)
        texts << text(QStringLiteral("none%1.txt").arg(i), QByteArray("x y z"));
    ASSERT_TRUE(run(texts, {QStringLiteral("lord")}));
    EXPECT_EQ(holder->NotFoundFilesForNotesList.size(), 5);
    EXPECT_EQ(holder->NotFoundFilesCount, 7);
    EXPECT_EQ(holder->fTextFilesWithoutSearchWord().Count(), 7);
    EXPECT_EQ(holder->fTextFilesWithSearchWord()->Count(), 0);
}

TEST_F(MakeConcordance, AnEmptyTextEndsTheRunAndKeepsTheLinesBeforeIt)
{
    const QString a = text(QStringLiteral("a.txt"), QByteArray("lord"));
    // The text has content when it is chosen and is emptied by the callback, so the run itself is
    // what meets the empty file.
    const QString empty = text(QStringLiteral("empty.txt"), QByteArray("emptied"));
    const QString c = text(QStringLiteral("c.txt"), QByteArray("lord lord"));
    // Emptied after it was chosen (the chosen texts take no empty file).
    EXPECT_FALSE(
        run({a, empty, c}, {QStringLiteral("lord")}, [&] { writeMadeText(empty, QByteArray()); }));
    // The one line comes from a; the two hits in c would make it three if the run went on past the
    // empty text.
    EXPECT_EQ(holder->Concordance()->Count(), 1);
    EXPECT_TRUE(holder->dud_compute_files.contains(empty));
}

TEST_F(MakeConcordance, DuplicateLinesGoWhenAsked)
{
    // The first two texts differ in name but give the same line, so removing duplicates takes the
    // count from 3 to 2.
    const QString a = text(QStringLiteral("a.txt"), QByteArray("one lord two"));
    const QString b = text(QStringLiteral("b.txt"), QByteArray("one lord two"));
    const QString c = text(QStringLiteral("c.txt"), QByteArray("three lord four"));
    ASSERT_TRUE(run({a, b, c}, {QStringLiteral("lord")}));
    EXPECT_EQ(holder->Concordance()->Count(), 3);
    SetRemoveDuplicatesAutomatically(true);
    ASSERT_TRUE(run({a, b, c}, {QStringLiteral("lord")}));
    SetRemoveDuplicatesAutomatically(false);
    EXPECT_EQ(holder->Concordance()->Count(), 2);
}

// Lines past the first chunk, read again with 2,000 more characters, are what a whole reading
// with that width gives; a text gone since is marked and its line kept.
TEST_F(MakeConcordance, ReReadLinesMatchAWiderReading)
{
    // The fixed seed makes the same text on each run of the test, so a failure can be repeated.
    QRandomGenerator gen(5);
    QString t;
    while (t.size() < 2300000) {
        t += gen.bounded(20) == 0 ? QStringLiteral("lord") : QString(1 + gen.bounded(7), u'\u00e9');
        t += gen.bounded(9) == 0 ? QStringLiteral(".\n") : QStringLiteral(" ");
    }
    struct Form
    {
        const char *name;
        QByteArray bytes;
    };
    const QByteArray latin = lx::text::EncodeCodePage(t, 1252);
    // The first two are converted to UTF-16 in memory, the next two read as 8-bit working
    // text, the last is UTF-16 itself.
    QByteArray utf16("\xFF\xFE", 2);
    for (const QChar c : t)
        utf16.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    for (const Form &f :
         {Form{"latin.txt", latin}, Form{"utf8.txt", t.toUtf8()}, Form{"latin_8bit.txt", latin},
          Form{"utf8_8bit.txt", t.toUtf8()}, Form{"utf16.txt", utf16}}) {
        SCOPED_TRACE(f.name);
        // The ending of the name decides whether conversion to Unicode is on, which lets the same
        // bytes be tested both ways.
        const bool eightBit = QByteArray(f.name).endsWith("_8bit.txt");
        settings.unicode_conversion = eightBit ? 0 : 1;
        const QString name = text(QString::fromLatin1(f.name), f.bytes);
        // The first run makes the lines at full width, 80 characters and 2,000 more, as the
        // pattern for the lines read again below.
        conc.characters_to_save_on_disk = 2080;
        ASSERT_TRUE(run({name}, {QStringLiteral("lord")}));
        // Keyed by byte position because a hit has the same place in the file in both runs,
        // whatever the width of its line.
        QHash<std::int32_t, std::pair<QString, int>> wide;
        for (int i = 0; i < holder->Concordance()->Count(); ++i) {
            const TKwickerEntryRec &d = holder->Concordance()->Line(i)->data();
            wide.insert(d.base.byte_position, {d.conc_line, d.base.midpoint});
        }
        conc.characters_to_save_on_disk = 80;
        ASSERT_TRUE(run({name}, {QStringLiteral("lord")}));
        TConcordanceList &list = *holder->Concordance();
        int checked = 0;
        // Goes backwards from the last line, since the later lines are the ones past the first
        // chunk. Steps of 97 spread up to 20 samples over the text; lines passed over do not
        // count.
        for (int i = list.Count() - 1; i >= 0 && checked < 20; i -= 97) {
            // A copy and not a reference, because reading the line again changes the record in the
            // list.
            const TKwickerEntryRec before = list.Line(i)->data();
            // A position that the wide run lacks gives an empty text, which the size test below
            // turns away. A whole line has 2080 characters with its hit at 1040, so one cut short
            // on the left, with its midpoint at 900 for example, is passed over.
            const auto w = wide.value(before.base.byte_position);
            // Only lines that the wide reading did not cut at a chunk's end compare.
            if (before.base.byte_position < TMyMemoryStream::kChunkBytes + 4000 ||
                w.first.size() != 2080 || w.second != 1040)
                continue;
            const TKwickerEntryRec again = list.KwickerData(i, true);
            EXPECT_EQ(again.base.conc_line_chars, 2080);
            EXPECT_EQ(again.conc_line, w.first) << i;
            EXPECT_EQ(again.base.midpoint, w.second) << i;
            // The wider text has to be stored in the list as well, not just handed back.
            EXPECT_EQ(list.Line(i)->data().conc_line, w.first);
            // The flag belongs to the first two forms alone: the 8-bit ones were not converted,
            // and the last was UTF-16 from the start.
            EXPECT_EQ(again.base.converted_to_Unicode,
                      eightBit || QByteArray(f.name) == "utf16.txt" ? 0 : 1);
            ++checked;
        }
        // Without this the test would pass even if the conditions above had turned every line
        // away.
        EXPECT_GE(checked, 5);
        ASSERT_TRUE(QFile::remove(name));
        // Taken before the second reading, which now finds no file. The stored text must stay the
        // same while the file's entry is marked as missing.
        const QString kept = list.Line(0)->data().conc_line;
        list.KwickerData(0, true);
        EXPECT_EQ(list.Line(0)->data().conc_line, kept);
        EXPECT_EQ(holder->fTextFilesWithSearchWord()->GetAFileStatus(0, true),
                  lxfilestatus::Missing);
    }
}

TEST_F(MakeConcordance, TheUserFilterDropsLinesAndAnUnsafeOneIsRefused)
{
    // The 120 blanks are wider than an 80-character line, so neither line shows the other's "keep"
    // or "drop" and the filter can tell them apart.
    const QString a =
        text(QStringLiteral("a.txt"),
             QByteArray("keep lord here") + QByteArray(120, ' ') + QByteArray("drop lord there"));
    // The test library, copied into a folder only the user may write.
    const QString folder = home.file(QStringLiteral("filter"));
    // The library is copied because its permissions are changed below, and the built one must keep
    // its own.
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QString lib = folder + QStringLiteral("/libline_filter.so");
    ASSERT_TRUE(QFile::copy(QStringLiteral(LX_TEST_LINE_FILTER), lib));
    // The owner may write, while group and others may read and execute. The refused cases either
    // add one more write permission to this set or keep it and change the path.
    const auto safe = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                      QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    ASSERT_TRUE(QFile::setPermissions(lib, safe));
    SetUseUserFilter(1, true);
    SetUserDLLFileName(lib);
    ASSERT_TRUE(run({a}, {QStringLiteral("lord")}));
    // One of the two hits remains, and the check for "keep" below shows that it is the right one.
    ASSERT_EQ(holder->Concordance()->Count(), 1);
    EXPECT_TRUE(holder->Concordance()->Line(0)->data().conc_line.contains(QStringLiteral("keep")));
    EXPECT_FALSE(holder->MainNotes().join(u'\n').contains(QStringLiteral("not used")));
    // A filter that drops every line leaves an empty concordance, without a message.
    const QString all = text(QStringLiteral("all.txt"), QByteArray("drop lord. drop lord"));
    ASSERT_TRUE(run({all}, {QStringLiteral("lord")}));
    EXPECT_EQ(holder->Concordance()->Count(), 0);
    EXPECT_TRUE(dialogs->boxes.isEmpty());

    // One way to have the filter refused: the path and permissions to set, and a piece of the
    // reason that the notes must give.
    struct Refusal
    {
        const char *name;
        QString file;
        QFileDevice::Permissions permissions;
        const char *reason;
    };
    const Refusal refusals[] = {
        {"world-writable", lib, safe | QFile::WriteOther, "others could have changed the file"},
        {"group-writable", lib, safe | QFile::WriteGroup, "others could have changed the file"},
        {"relative", QStringLiteral("filter/libline_filter.so"), safe, "not absolute"},
        {"missing", folder + QStringLiteral("/none.so"), safe, "does not exist"},
    };
    for (const Refusal &r : refusals) {
        SCOPED_TRACE(r.name);
        // Permissions are set anew for each case. The relative and the missing path get the
        // accepted set back, so the path is the sole cause of their refusal.
        ASSERT_TRUE(QFile::setPermissions(lib, r.permissions));
        SetUserDLLFileName(r.file);
        ASSERT_TRUE(run({a}, {QStringLiteral("lord")}));
        // The run goes on without the filter and says so once.
        EXPECT_EQ(holder->Concordance()->Count(), 2);
        const QString notes = holder->MainNotes().join(u'\n');
        EXPECT_EQ(notes.count(QStringLiteral("was not used")), 1) << notes.toStdString();
        EXPECT_TRUE(notes.contains(QLatin1String(r.reason))) << notes.toStdString();
    }
    // The filter setting is global and is switched off so that later runs do not pass through the
    // library.
    SetUseUserFilter(1, false);
}

// An 8-bit text after a UTF-16 one, read as 8-bit: its lines join the list in UTF-16, their
// byte positions doubled as for converted lines, and they read again the same.
TEST_F(MakeConcordance, EightBitLinesInAUnicodeListAreDecodedAndReadAgain)
{
    // With conversion off the second text is read as 8-bit, although the UTF-16 text before it has
    // already made the list Unicode.
    settings.unicode_conversion = 0;
    QByteArray wide("\xFF\xFE", 2);
    for (const char16_t c : u"my lord")
        if (c)
            wide.append(char(c & 0xFF)).append(char(c >> 8));
    const QString first = text(QStringLiteral("wide.txt"), wide);
    const QString second = text(QStringLiteral("narrow.txt"), QByteArray("\x80 lord \xe9"));
    ASSERT_TRUE(run({first, second}, {QStringLiteral("lord")}));
    TConcordanceList &list = *holder->Concordance();
    ASSERT_EQ(list.Count(), 2);
    EXPECT_TRUE(list.IsUnicode());
    const TKwickerEntryRec d = list.Line(1)->data();
    EXPECT_EQ(d.conc_line.trimmed(), QStringLiteral("\u20ac lord \u00e9"));
    EXPECT_EQ(d.base.converted_to_Unicode, 1);
    // "lord" starts at byte 2 of the file, after the sign and a blank, and the doubled position is
    // 4. Reading the line again has to halve it to find the same place.
    EXPECT_EQ(d.base.byte_position, 2 * 2);
    const TKwickerEntryRec again = list.KwickerData(1, true);
    EXPECT_EQ(again.conc_line.trimmed(), QStringLiteral("\u20ac lord \u00e9"));
    EXPECT_EQ(again.base.midpoint, d.base.midpoint);
}

// A folder as a new user picks it: a zip, a UTF-16 text, a text without hits and a read-only
// text. The lines, the texts without lines and the file entries come out, and the saved file
// reads back into a fresh holder with the same lines, entries and unused texts.
TEST_F(MakeConcordance, AFolderWithAZipIsMadeSavedAndReadBack)
{
    const QString folder = home.file(QStringLiteral("trial"));
    ASSERT_TRUE(QDir().mkpath(folder));
    {
        // The block ends the archive's life before the folder is searched, so the zip is complete
        // on disk by then.
        lx::zip::ZipArchive zip;
        ASSERT_TRUE(
            zip.open(folder + QStringLiteral("/psalms.zip"), lx::zip::ZipArchive::Mode::Create));
        ASSERT_TRUE(zip.addBuffer(QStringLiteral("psalm.txt"),
                                  QByteArray("the lord is my shepherd. i shall not want")));
        ASSERT_TRUE(zip.close());
    }
    QByteArray wide("\xFF\xFE", 2);
    for (const char16_t c : u"O Lord my God, \u017eivot")
        if (c)
            wide.append(char(c & 0xFF)).append(char(c >> 8));
    writeMadeText(folder + QStringLiteral("/wide.txt"), wide);
    writeMadeText(folder + QStringLiteral("/none.txt"), QByteArray("nothing to see here"));
    const QString readOnly = folder + QStringLiteral("/ro.txt");
    writeMadeText(readOnly, QByteArray("lords and the lord of lords"));
    QFile::setPermissions(readOnly, QFile::ReadOwner);

    // No texts are named; the callback adds the folder instead. Four are expected: the psalm
    // inside the zip, the UTF-16 text, the one without hits and the read-only one.
    ASSERT_TRUE(run({}, {QStringLiteral("lord")},
                    [&] { EXPECT_EQ(chosen->AddedFolderContents(folder, true, true), 4); }));
    const TConcordanceList &list = *holder->Concordance();
    const TKwickerFilenamelist &names = *holder->fTextFilesWithSearchWord();
    // One line for each of three texts. The read-only text adds one and not three, because "lords"
    // is not a hit for "lord".
    ASSERT_EQ(list.Count(), 3);
    EXPECT_TRUE(list.IsUnicode());
    // Sorted before comparing, so the test does not depend on the order in which the folder's
    // files were found.
    QStringList made;
    for (int i = 0; i < list.Count(); ++i) {
        const TKwickerEntryRec &d = list.Line(i)->data();
        // Cuts the hit out of the line by its midpoint and length, which checks both at once. It
        // is lowered because the UTF-16 text has "Lord".
        EXPECT_EQ(d.conc_line.mid(d.base.midpoint, d.base.hit_characters).toLower(),
                  QStringLiteral("lord"));
        // Each text is one paragraph, ended by the text's end.
        EXPECT_GT(d.base.extras.values[12], 0) << i;
        made << QFileInfo(names.FilenameAt(d.base.filenum_1_based_original - 1, true)).fileName() +
                    u' ' + d.conc_line.trimmed();
    }
    made.sort();
    EXPECT_EQ(made,
              (QStringList{QStringLiteral("psalm.txt the lord is my shepherd. i shall not want"),
                           QStringLiteral("ro.txt lords and the lord of lords"),
                           QStringLiteral("wide.txt O Lord my God, \u017eivot")}));
    ASSERT_EQ(names.Count(), 3);
    const TUnusedFileList &unused = holder->fTextFilesWithoutSearchWord();
    ASSERT_EQ(unused.Count(), 1);
    EXPECT_EQ(unused.UnusedFileRecordAt(0).filename, folder + QStringLiteral("/none.txt"));
    EXPECT_EQ(unused.UnusedFileRecordAt(0).old.wordcount, 4);

    const QString saved = home.file(QStringLiteral("trial.cnc"));
    ASSERT_TRUE(holder->SaveToFile(saved, 0, 0, 96));
    TConcordanceHolder back(nullptr, nullptr, nullptr, nullptr);
    // Everything compared from here on comes from the file, as this holder has made no run and has
    // no tag handler.
    ASSERT_TRUE(back.ReadWholeFromFile(saved, 0).ok);
    const TConcordanceList &again = *back.Concordance();
    ASSERT_EQ(again.Count(), list.Count());
    EXPECT_EQ(again.IsUnicode(), list.IsUnicode());
    // The fields that tie a line to its source are compared one by one; a shift in the stored
    // record would show here even if the text came back right.
    for (int i = 0; i < list.Count(); ++i) {
        const TKwickerEntryRec &a = list.Line(i)->data();
        const TKwickerEntryRec &b = again.Line(i)->data();
        EXPECT_EQ(b.conc_line, a.conc_line) << i;
        EXPECT_EQ(b.base.byte_position, a.base.byte_position) << i;
        EXPECT_EQ(b.base.word_num, a.base.word_num) << i;
        EXPECT_EQ(b.base.midpoint, a.base.midpoint) << i;
        EXPECT_EQ(b.base.hit_characters, a.base.hit_characters) << i;
        EXPECT_EQ(b.base.filenum_1_based_original, a.base.filenum_1_based_original) << i;
    }
    const TKwickerFilenamelist &namesBack = *back.fTextFilesWithSearchWord();
    ASSERT_EQ(namesBack.Count(), names.Count());
    for (int i = 0; i < names.Count(); ++i) {
        EXPECT_EQ(namesBack.Entry(i)->FullFilename(), names.Entry(i)->FullFilename()) << i;
        EXPECT_EQ(namesBack.Entry(i)->EntryRec().words_in_source_file,
                  names.Entry(i)->EntryRec().words_in_source_file)
            << i;
    }
    ASSERT_EQ(back.fTextFilesWithoutSearchWord().Count(), 1);
    EXPECT_EQ(back.fTextFilesWithoutSearchWord().UnusedFileRecordAt(0).filename,
              unused.UnusedFileRecordAt(0).filename);
}

TEST_F(MakeConcordance, ABatchOfThreeTextsSavesTheTwoWithLinesAndZipsThem)
{
    const QString a = text(QStringLiteral("a.txt"), QByteArray("the lord said. lord"));
    const QString b = text(QStringLiteral("b.txt"), QByteArray("nothing here"));
    const QString c = text(QStringLiteral("c.txt"), QByteArray("my lord"));
    const QString root = home.file(QStringLiteral("batch"));
    ASSERT_TRUE(QDir().mkpath(root));
    // Starts from a default record, so no batch setting left by other code takes part.
    global_batch_rec = TBatchProceduresRec{};
    // The destructor clears the global record however the test ends, also when an ASSERT leaves it
    // early. The callbacks stored in the record hold references to the local events, so they must
    // not be used after the test.
    struct ResetBatch
    {
        ~ResetBatch() { global_batch_rec = TBatchProceduresRec{}; }
    } reset;
    QStringList events;
    global_batch_rec.mode = TBatchMode::bm_one_per_text;
    global_batch_rec.BatchRootFolder = root;
    global_batch_rec.Zip_Too = true;
    global_batch_rec.ZipShortFilename = QStringLiteral("lord.zip");
    global_batch_rec.OnBatchFileNameAndMaxN = [&](const QString &name, const QString &what,
                                                  std::int32_t n) {
        events << QStringLiteral("%1 %2 %3").arg(name, what).arg(n);
    };
    global_batch_rec.OnProgressing = [&](std::int32_t n) {
        events << QStringLiteral("saved %1").arg(n);
    };
    batchMode = TBatchMode::bm_one_per_text;
    ASSERT_TRUE(run({a, b, c}, {QStringLiteral("lord")}));
    // The first and last events carry the number of texts, 3, but there are two saves, since b
    // gives no lines and so no file.
    EXPECT_EQ(events,
              (QStringList{QStringLiteral("lord.zip Creating 3"), QStringLiteral("saved 1"),
                           QStringLiteral("saved 2"), QStringLiteral("lord.zip Zipping 3")}));
    // The results have gone into files, so the holder ends with an empty list and the batch folder
    // has the zip but no loose .cnc files.
    EXPECT_EQ(holder->Concordance()->Count(), 0);
    EXPECT_EQ(QDir(root).entryList(QDir::Files), QStringList{QStringLiteral("lord.zip")});

    lx::zip::ZipArchive zip;
    ASSERT_TRUE(zip.open(root + QStringLiteral("/lord.zip")));
    ASSERT_EQ(zip.entryCount(), 2);
    // The saved names follow the texts, and the numbers are their hits: two in a, one in c.
    const QList<std::pair<QString, int>> expected = {{QStringLiteral("a.cnc"), 2},
                                                     {QStringLiteral("c.cnc"), 1}};
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(zip.entryName(i), expected[i].first);
        QByteArray bytes;
        ASSERT_TRUE(zip.extract(i, bytes));
        const QString out = home.file(QStringLiteral("back_") + expected[i].first);
        writeMadeText(out, bytes);
        // Each extracted file is read by its own holder, so lines from the first cannot be counted
        // with the second.
        TConcordanceHolder back(nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(back.ReadWholeFromFile(out, 0).ok);
        EXPECT_EQ(back.Concordance()->Count(), expected[i].second) << i;
        // The number in the notes follows the saved results and not the chosen texts: c was chosen
        // third but carries "# 2".
        EXPECT_TRUE(back.MainNotes().contains(QStringLiteral("# %1").arg(i + 1)))
            << back.MainNotes().join(u'\n').toStdString();
    }
}
