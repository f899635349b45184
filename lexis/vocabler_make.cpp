// Making a word list: every chosen text read once into one word tree, each text's statistics,
// then the tree turned into the main word list with the run's notes.

#include "framework/batch_procs.h"
#include "framework/chosenfilesbaseU_new.h"
#include "framework/lantro_minimal_progress.h"
#include "lexis/index_handler.h"
#include "lexis/vocabler_holder.h"
#include "lexis/vocabler_tree.h"
#include "platform/dialogs/dialogs.h"
#include "platform/resources/resources.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/system/globals.h"
#include "platform/system/logging.h"
#include "platform/windows_services/windows_services.h"
#include "runtime/run_notes.h"
#include "runtime/signatures.h"

#include <QFile>
#include <QFileInfo>
#include <QTimeZone>

#include <algorithm>
#include <cstring>
#include <limits>

// Reads the chosen texts one after another into one word tree and turns that tree into the main
// list, once at the end or, in a batch, after a text or a folder. MakeVocabler sets up the run and
// loops; MadeOneFileVocabler scans one text and adds its figures to the text's own record and to
// the tree's running total; FinishVocablerList closes the totals, fills and sorts the list and
// applies lemmas and stops. An index takes the same path, but its types are counted by the index
// handler. The folder flags set before each text decide when totals restart and lists are saved,
// and a non-zero global_panic_state skips the texts still to come.
extern HWND global_own_HWnd;

namespace {

constexpr std::uint32_t kTextDoneMessage = 0x400 + 614;
constexpr TLantrovexList kTimingKind = 42;

// Negative values become 0 and large ones stop at the 32-bit maximum: 3,000,000,000 gives
// 2,147,483,647 instead of wrapping to a negative count.
std::int32_t saturated32(std::int64_t v)
{
    return std::int32_t(std::clamp<std::int64_t>(v, 0, std::numeric_limits<std::int32_t>::max()));
}

// The units' and the ratio chunks' sums of squares become standard deviations.
void finaliseDeviations(TOne_text_stats_rec &rec)
{
    TStandardDeviationsBlock block{};
    // Each group has its count at the offset and its sum 8 further on. The deviation overwrites
    // that sum, so this belongs after the last addition to the record.
    const int offsets[5] = {lxstats::TextUnits, lxstats::TextUnits + 12, lxstats::TextUnits + 24,
                            lxstats::TextUnits + 36, lxstats::StandardisedCount};
    for (int k = 0; k < 5; ++k)
        block[size_t(k)] = {rec.Int(offsets[k]), rec.Single(offsets[k] + 8)};
    FinaliseStandardDeviations(block);
    for (int k = 0; k < 5; ++k)
        rec.SetSingle(offsets[k] + 8, block[size_t(k)].s);
}

// An empty folder gives the bare name, and a folder that already ends in a slash gets no second
// one: "a/b" and "a/b/" with "c.txt" both give "a/b/c.txt".
QString fullNameOf(const TChosenFileDetailsFullRec &d)
{
    if (d.folder.isEmpty())
        return d.base.name;
    return d.folder.endsWith(u'/') ? d.folder + d.base.name : d.folder + u'/' + d.base.name;
}

// The stored time is a day number with a fraction, in which 25569 is 1 January 1970. So 25570.5 is
// one and a half days later, 129,600,000 ms, or noon on 2 January 1970 UTC.
QDateTime fileDateOf(const TChosenFileDetailsFullRec &d)
{
    return QDateTime::fromMSecsSinceEpoch(qint64((d.base.last_write - 25569.0) * 86400000.0),
                                          QTimeZone::utc());
}

// The last folder name of a path, with ".zip".
QString zipNameOfFolder(const QString &folder)
{
    QString f = folder;
    // A path that ends in a slash has an empty file name, so the slashes go first: "/texts/news/"
    // gives "news.zip". The size test leaves a lone "/" as it is.
    while (f.size() > 1 && f.endsWith(u'/'))
        f.chop(1);
    return QFileInfo(f).fileName() + QStringLiteral(".zip");
}

// Resident memory in KiB, for the log.
long residentKiB()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    // The second field of statm is the resident size in pages, counted here as 4 KiB each: 2500
    // pages give 10000. An unreadable file gives 0.
    return parts.size() > 1 ? parts.at(1).toLong() * 4 : 0;
}

} // namespace

void T_WholeVocablerHolder::FinishVocablerList(TVocablerTree &tree, TLantrovexList kind)
{
    // From state 3 up the list is left unfilled. States 1 and 2 stop further texts but still get a
    // finished list of what was read.
    if (global_panic_state >= 3)
        return;
    // In a batch this runs once per list, when the run as a whole may be far from done, so only a
    // single run shows 100 here.
    if (global_progress && global_batch_rec.mode == TBatchMode::bm_none)
        global_progress->OverallPercent(100);
    TLXStatsList &stats = *fStats;
    // The deviations are finished in the tree's totals before these are copied, so the statistics
    // list receives finished figures.
    finaliseDeviations(tree.overall_stats);
    stats.Overall_stats = tree.overall_stats;
    stats.ComputeTotalWordStats();
    // The types of an index are held by its handler, so there is no tree to turn into a list and
    // only the count is set.
    if (kind == lxlist::IndexWordList) {
        stats.SetOverallEntries(fIndexHandler ? fIndexHandler->NumberOfTypes() : 0);
        return;
    }
    TLXVocabler &list = *MainListOfKind(kind);
    StartTiming(lxlist::WordList);
    tree.filter_merged = 0;
    tree.Traverse();
    // Counted after the traversal has filled the list but before lemmas and stops are applied, so
    // what those two steps do to the list does not show in this total.
    const std::int32_t entries = list.Count();
    stats.SetOverallEntries(entries);
    merged_entry_count = entries;
    types = entries;
    list.SetSortSettingsToDefault(false);
    list.SortWithProgress();
    // The last argument is false, so joined forms stay under their heads with their own counts
    // instead of being folded into them.
    if (IsLMSRListNeeded(0))
        list.CheckLemmas(LemMatchStopRelLists(),
                         std::uint8_t(GetLemmaListSettings(current_tool_var) & 0xFF), false, false);
    if (IsLMSRListNeeded(2)) {
        list.CheckStops(LemMatchStopRelLists(),
                        (GetStopListSettings(current_tool_var) & 0xFF) != 0);
        stats.SetStopListInfo(list.stop_listed_types, list.stop_listed_tokens,
                              list.stop_listed_by_length);
    }
}

// Returns false when there is no text, when the kind is neither a word list nor an index whose
// handler is ready, when a batch save or zip fails, or when an index run was stopped or could not
// be completed. A word list that is stopped early, or a text that cannot be read, does not by
// itself make the result false.
bool T_WholeVocablerHolder::MakeVocabler(TLXFileDetails &chosen, TBatchMode mode,
                                         TLantrovexList kind, std::int32_t &callerValue)
{
    callerValue = 0;
    Global_FailureMessage.clear();
    current_file_name.clear();
    fFilterNote.clear();
    CheckWhetherLMSRListNeeded();
    Global_process_times.fill(QDateTime());
    StartTiming(lxlist::WordList);
    bytes_read = 0;
    GetVocablerSettings(&vocabler_settings);
    const std::vector<std::int64_t> divisions =
        chosen.ComputedByteDivisions(GetVocablerDispersionDivisions());
    global_batch_rec.mode = mode;
    if (global_progress)
        global_progress->ClearBarsOnly();
    dud_compute_files.clear();
    // Stays on until the whole block below is over, so a return added in between would have to
    // clear it as well.
    Global_Busy_Dont_Show_Data = true;
    std::int64_t runWords = 0;
    QStringList batchNames;
    // Cleared here, since a stop left over from an earlier run would skip every text of this one.
    global_panic_state = 0;
    SetTimesEndOfTextHeaderCut(0);

    const int n = chosen.ChosenFileCount();
    bool result =
        n > 0 && (kind == lxlist::WordList || (kind == lxlist::IndexWordList && fIndexHandler &&
                                               fIndexHandler->ReadyToStartComputing()));
    if (result) {
        SetListType(kind);
        if (global_progress)
            global_progress->ProgressShortMessage(ListTypeAsString(kind));
        StartProcessUsingTextTagHandler();
        // The basis has to be in the record before the tree is built, as the tree is handed that
        // record.
        fStats->Overall_stats.SetInt(lxstats::Basis, vocabler_settings.sttr_basis);
        TVocablerTree tree(this, MainListOfKind(kind), fStats->Overall_stats, divisions);
        tree.running_words = 0;
        if (kind == lxlist::IndexWordList) {
            tree.index_handler = fIndexHandler.get();
            // Texts added to an index continue its statistics.
            tree.overall_stats = fStats->Overall_stats;
            tree.overall_stats.SetInt(lxstats::Basis, vocabler_settings.sttr_basis);
        }
        TotalFilesToProcess = n;
        CheckAllFnamesForZippedEntries(chosen);
        const TTextsett_rec32 &ts = TextSettings();
        std::uint8_t combiningByte = 0;
        std::memcpy(&combiningByte, reinterpret_cast<const std::uint8_t *>(&ts) + 1042, 1);
        // Either source is enough: a non-zero byte in the text settings turns this on even for a
        // language that would not need it.
        const bool combining =
            LanguageHasCombiningCharacters(std::uint32_t(ts.lang.lcid)) || combiningByte != 0;
        // A word list reads the batch modes so: 1 one list per text, all zipped at the end;
        // 2 one list per text, zipped folder by folder; 3 one list per folder, each zipped.
        const bool batch = mode != TBatchMode::bm_none && kind == lxlist::WordList;
        if (mode != TBatchMode::bm_none) {
            global_batch_rec.ZipShortFilename = zipNameOfFolder(global_batch_rec.BatchRootFolder);
            if (global_batch_rec.OnBatchFileNameAndMaxN)
                global_batch_rec.OnBatchFileNameAndMaxN(global_batch_rec.ZipShortFilename,
                                                        lx::Res(u"_LXCreating"), n);
        }
        // Lists that could not be saved; a folder's lists are zipped whatever another folder's
        // saves did.
        QStringList failedSaves;
        // Counts the lists saved since the current folder began; a folder with none saved is not
        // zipped.
        int savedInFolder = 0;
        QString previousFolder;
        for (int i = 0; i < n; ++i) {
            // The remaining texts are skipped one by one rather than by leaving the function, so
            // the finishing steps after the loop still run on what was read.
            if (global_panic_state != 0)
                continue;
            filechanges = T1ChosenFileAlteredFields{};
            if (Global_batch_mode)
                HandleScriptProgress(i, n);
            if (global_progress) {
                global_progress->ThisPercent(0);
                global_progress->OverallPercent(i * 100 / std::max(1, n));
            }
            // Logged after every 64 texts, first at i = 63 and then at 127.
            if (i % 64 == 63 && global_keeping_log)
                AddToLogFile(QStringLiteral("Memory in use: %1 KiB").arg(residentKiB()), true);
            TChosenFileDetailsFullRec d = chosen.GetFullFileDetails(i);
            if (i == 0)
                SuggestedFilename = chosen.SuggestedFilename();
            first_of_folder = i == 0 || d.folder != previousFolder;
            // Folders are recognised by comparing neighbours, so the texts of one folder must
            // stand together: in the order A, A, B, A the last text opens a new folder. The test
            // for the last text comes first and keeps the look-ahead from going past the end.
            last_of_folder = i == n - 1 || chosen.GetFullFileDetails(i + 1).folder != d.folder;
            previousFolder = d.folder;
            if (first_of_folder)
                savedInFolder = 0;
            // The scan may change d, for instance its word count, and the changes go back to the
            // chosen files only when the text was read.
            if (MadeOneFileVocabler(i, n, runWords, d, kind, tree, batchNames, combining,
                                    divisions))
                chosen.AdjustDetailsOf(i, d);
            // For texts in folders A, A, B, the first two modes finish three lists and the third
            // finishes two. Whether the text was read plays no part, so a folder whose last text
            // failed still gets its list.
            const bool finishHere =
                batch && (mode == TBatchMode::bm_one_per_text ||
                          mode == TBatchMode::bm_one_per_folder || last_of_folder);
            if (!finishHere) {
                runWords = tree.running_words;
                continue;
            }
            FinishVocablerList(tree, kind);
            // Copied to the holder before the tree's own count is set to zero for the next list.
            running_words = tree.running_words;
            runWords += tree.running_words;
            tree.ClearAndSeed();
            tree.running_words = 0;
            StartStandardNotes(i + 1, kind, lx::FormatRes(u"_LXXList", {lx::Res(u"_LXWord")}),
                               lx::FormatRes(u"_LXBasedOnNmanyFiles", {double(n)}));
            // For a list per folder, d is the folder's last text at this point, so the list's name
            // is made from that one.
            const QString saveName = mode == TBatchMode::bm_one_per_zip_archive
                                         ? lx::FormatRes(u"_LXTheseFiles", {d.base.name})
                                         : fullNameOf(d);
            // A failed save does not end the batch: the result turns false, the name is kept for
            // the notes, and the next text follows.
            if (BatchSaveToTempDir(saveName, i + 1, n, fileDateOf(d))) {
                ++savedInFolder;
            } else {
                result = false;
                failedSaves.append(saveName);
            }
            // The zip call stands last in the condition, so it runs only when the others hold. If
            // two of three lists in a folder were saved, those two are still zipped.
            if (global_batch_rec.Zip_Too && last_of_folder &&
                mode >= TBatchMode::bm_one_per_folder && savedInFolder > 0 &&
                !BatchZipFromTempDir(DefaultExtFromListType(kind),
                                     global_batch_rec.ZipShortFilename, int(batchNames.size())))
                result = false;
            // Comes after saving and zipping, because it empties what they write. It also runs
            // after the last list, so a batch ends with an empty main list.
            MainListOfKind(kind)->Clear();
            fStats->Clear();
            fStats->Overall_stats = TOne_text_stats_rec{};
            MainListOfKind(kind)->SetModifications(8);
        }
        // With one list per text a single zip closes the run, whatever folders the texts came
        // from. An index is not treated as a batch in any mode, so it is finished in the other
        // branch.
        if (batch && mode == TBatchMode::bm_one_per_text) {
            if (global_batch_rec.Zip_Too &&
                !BatchZipFromTempDir(DefaultExtFromListType(kind),
                                     global_batch_rec.ZipShortFilename, n))
                result = false;
        } else if (!batch) {
            FinishVocablerList(tree, kind);
            running_words = tree.running_words;
        }
        if (batch)
            running_words = runWords;
        // Added after the loop, when no later list will start its notes again. Only a batch can
        // have names here.
        for (const QString &name : std::as_const(failedSaves))
            MainNotes().append(lx::FormatRes(u"_LXFailedToSaveX", {name}));
        MainListOfKind(kind)->StoredListInfo().Set(lxstored::TagsMet, tree.tags_met);
        // An index is saved only when every text went in: a stop or a full index leaves the
        // files as they were.
        if (kind == lxlist::IndexWordList)
            result = result && global_panic_state == 0 &&
                     fIndexHandler->ProcessAfterWordHandling(lx::FormatRes(
                         u"_LXBasedOnNmanyFiles", {double(n - dud_compute_files.size())}));
        if (!tree.filter_note.isEmpty())
            fFilterNote = tree.filter_note;
    }
    Global_Busy_Dont_Show_Data = false;

    TLXVocabler &list = *MainListOfKind(kind);
    if (global_keeping_log) {
        const int shown = std::min(50, list.Count());
        AddToLogFile(lx::FormatRes(u"_LXFirstNWords", {shown}), true);
        QString line;
        for (int j = 0; j < shown; ++j) {
            line +=
                lx::FormatRes(u"_LXWordNIs", {j + 1, list.At(j)->data.word}) + QStringLiteral("; ");
            // Ten words go to a log line, and the last line takes the rest: 23 words give lines of
            // 10, 10 and 3. An empty list writes none.
            if ((j + 1) % 10 == 0 || j == shown - 1) {
                AddToLogFile(line, true);
                line.clear();
            }
        }
    }
    if (result) {
        if (global_progress)
            global_progress->ProgressShortMessage(lx::Res(u"_LXDone"));
        // A batch started notes for each list inside the loop. The count leaves out texts that
        // could not be read: 10 chosen with 2 unreadable gives 8.
        if (mode == TBatchMode::bm_none)
            StartStandardNotes(
                0, kind, ListTypeAsString(kind),
                lx::FormatRes(u"_LXBasedOnNmanyFiles", {double(n - dud_compute_files.size())}));
        if (!fFilterNote.isEmpty())
            MainNotes().append(fFilterNote);
        AddATimingNote(kind);
        AddATimingNote(kTimingKind);
    } else {
        // current_file_name is emptied at the start and set as each text is opened, so the message
        // names the last text reached.
        lx::ErrorMessage(nullptr, lx::FormatRes(u"_LXProblemMakingX",
                                                {ListTypeAsString(kind), current_file_name}));
    }
    return result;
}

bool T_WholeVocablerHolder::MadeOneFileVocabler(int i, int n, std::int64_t /*runWords*/,
                                                TChosenFileDetailsFullRec &d, TLantrovexList kind,
                                                TVocablerTree &tree, QStringList &batchNames,
                                                bool combining,
                                                const std::vector<std::int64_t> & /*divisions*/)
{
    // Opening the text's statistics.
    tree.one_text_stats = TOne_text_stats_rec{};
    const TBatchMode mode = global_batch_rec.mode;
    // Decides whether this text begins new totals: each text does with one list per text or per
    // file of a folder, but only a folder's first text does when the folder shares one list.
    // Otherwise, and for an index, the totals run on.
    if (kind == lxlist::WordList &&
        (mode == TBatchMode::bm_one_per_text || mode == TBatchMode::bm_one_per_folder ||
         (mode == TBatchMode::bm_one_per_zip_archive && first_of_folder))) {
        if (mode >= TBatchMode::bm_one_per_folder && first_of_folder) {
            // The other batch modes clear the folders for each text just before its record is
            // added, so only the shared list needs it done here.
            if (mode == TBatchMode::bm_one_per_zip_archive)
                fStats->ClearFolders();
            batchNames.clear();
            global_batch_rec.ZipShortFilename = zipNameOfFolder(d.folder);
        }
        tree.overall_stats = TOne_text_stats_rec{};
        tree.overall_stats.SetInt(lxstats::Basis, vocabler_settings.sttr_basis);
        tree.running_words = 0;
        running_words = 0;
        types = 0;
        merged_entry_count = 0;
    }
    if (mode >= TBatchMode::bm_one_per_folder)
        batchNames.append(d.base.name);
    tree.StartText(i + 1);
    if (kind == lxlist::IndexWordList && fIndexHandler)
        fIndexHandler->SetRunningWordsAtFileStart(saturated32(tree.running_words));
    std::array<std::int32_t, 5> startCounts{};
    // The closing step sets the total to this start plus the text's own tokens, whatever the field
    // holds after the scan: 1000 before and 250 in the text give 1250.
    startCounts[0] = tree.overall_stats.Int(lxstats::Tokens);
    for (int u = 1; u <= 4; ++u)
        startCounts[size_t(u)] = tree.overall_stats.Int(lxstats::TextUnits + 12 * (u - 1));

    const QString fullName = fullNameOf(d);
    current_file_name = d.base.name;
    std::int32_t result = 0;
    {
        TVocablerBufferProcessor scanner(this, fullName, d, kind, combining, i == 0, &tree,
                                         TextTagHandler(), std::int64_t(bytes_read));
        // Goes round again only on result 2, when the file is converted and its buffer set up
        // afresh. A buffer that cannot be set up, or result 0, reports the file and ends the loop.
        for (;;) {
            if (scanner.SetupTheBuffer() == 0) {
                result = 0;
                ReportDudComputeFile(scanner.FullFilename());
                break;
            }
            result = scanner.ReadAndProcess(i);
            if (result == 0) {
                ReportDudComputeFile(scanner.FullFilename());
            } else if (result == 2) {
                scanner.HandleDelayedMidStreamFileConversion(d);
                continue;
            }
            break;
        }
        // An index keeps the section starts of its texts.
        if (result == 1 && kind == lxlist::IndexWordList && fIndexHandler &&
            scanner.BufferDetailsRec.SectionStarts)
            (void)fIndexHandler->UpdatedMarkupSections(*scanner.BufferDetailsRec.SectionStarts);
    }
    // A text that was not read gets no row in the statistics, and its tokens and size are not
    // added to the totals.
    if (result != 1)
        return false;
    if (kind == lxlist::IndexWordList && fIndexHandler)
        (void)fIndexHandler->MakeLastEntryEOT();
    if (d.base.zip_entry > 0)
        std::memset(reinterpret_cast<std::uint8_t *>(&filechanges) + 32, 7, 1);

    // Closing the text's statistics.
    TOne_text_stats_rec &one = tree.one_text_stats;
    TOne_text_stats_rec &all = tree.overall_stats;
    one.SetInt(lxstats::FolderIndex, 0);
    const qint64 size = filechanges.text_size;
    // The field is signed but carries an unsigned size: 3,000,000,000 is stored as -1,294,967,296
    // and has to be read back as unsigned. Sizes above the unsigned maximum stop there, while
    // bytes_read takes the full size.
    one.SetInt(lxstats::Size, std::int32_t(std::uint32_t(std::min<qint64>(size, UINT32_MAX))));
    bytes_read += std::uint64_t(std::max<qint64>(size, 0));
    const std::int32_t tokens = saturated32(tree.counters.tokens);
    one.SetInt(lxstats::Tokens, tokens);
    one.SetInt(lxstats::FileTokens, tokens);
    all.SetInt(lxstats::Tokens, saturated32(std::int64_t(startCounts[0]) + tokens));
    all.SetInt(lxstats::FileTokens, all.Int(lxstats::Tokens));
    for (int len = 0; len <= 50; ++len)
        all.AddToLengthCount(len, one.LengthCount(len));
    MyYieldProcess();
    one.SetInt(lxstats::Types, tree.counters.types_in_text);
    // The tree's seed entries are not words and are taken off. The total is not the sum of the
    // texts' types, since a word met in two texts has one place in the tree.
    all.SetInt(lxstats::Types, saturated32(tree.Count() - TBase_Tree::SeedCount));
    // For an index the handler's figures replace those just taken from the tree.
    if (kind == lxlist::IndexWordList && fIndexHandler)
        all.SetInt(lxstats::Types, fIndexHandler->NumberOfTypes()),
            one.SetInt(lxstats::Types, fIndexHandler->FirstOccurrences());
    one.SetInt(lxstats::Basis, vocabler_settings.sttr_basis);
    all.SetInt(lxstats::Basis, vocabler_settings.sttr_basis);
    // The unterminated last sentence, paragraph and section count as units; a heading does not.
    for (int u = 1; u <= 4; ++u) {
        // unit_end holds the token count at which the last unit closed: with 120 tokens and the
        // last sentence closed at 112, the remaining 8 count as one more sentence. Zero left over
        // adds nothing.
        const std::int64_t open =
            std::max<std::int64_t>(0, tree.counters.tokens - tree.counters.unit_end[size_t(u - 1)]);
        if (u != 3 && open > 0) {
            const int at = lxstats::TextUnits + 12 * (u - 1);
            AddToRunningTriple(one, at, double(open));
            AddToRunningTriple(all, at, double(open));
        }
    }
    // Follows the open units, which must be in the sums. Only the text's own record is finished;
    // the total goes on collecting sums until FinishVocablerList.
    finaliseDeviations(one);
    one.SetInt(lxstats::Offset72, saturated32(tree.counters.numbers));
    all.SetInt(lxstats::Offset72,
               saturated32(std::int64_t(all.Int(lxstats::Offset72)) + tree.counters.numbers));
    // Reaches the chosen files through the caller, which stores d when this method returns true.
    d.base.words = tokens;
    one.SetDouble(lxstats::Date, d.base.text_date);
    // The total carries the date of the text read last.
    all.SetDouble(lxstats::Date, d.base.text_date);
    one.file_name = d.folder.isEmpty() ? d.base.name : fullNameOf(d);
    if (mode == TBatchMode::bm_one_per_text || mode == TBatchMode::bm_one_per_folder)
        fStats->ClearFolders();
    fStats->AddText(one);
    // Copied after each text, so the statistics list keeps up with the run; its deviation fields
    // still hold running sums at this point.
    fStats->Overall_stats = all;
    if (global_progress)
        global_progress->RunningWords(saturated32(tree.running_words));
    MyYieldProcess();
    // Posted rather than sent, so the run does not wait for the window to handle it. It carries
    // the text's position and the number of different words in the tree so far.
    lx::PostMessageW(
        global_own_HWnd, kTextDoneMessage, std::uint32_t(i),
        std::uint32_t(std::max<std::int64_t>(0, tree.Count() - TBase_Tree::SeedCount)));
    (void)n;
    return true;
}
