// Making a concordance: every chosen text read once by a buffer scanner, the texts that gave no
// line noted, then the derived lists, the stop-list and duplicate checks and the run's notes.

#include "concordance/concordance_holder.h"
#include "concordance/kwicker_buffer_processor.h"
#include "framework/chosenfilesbaseU_new.h"
#include "framework/lantro_minimal_progress.h"
#include "platform/files/file_name_cleaning.h"
#include "platform/resources/resources.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/system/globals.h"
#include "platform/system/logging.h"
#include "platform/system/user_filter.h"
#include "runtime/run_notes.h"

#include <QFileInfo>
#include <QHash>
#include <QTimeZone>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace {

// The list types timed after a run: the concordance and its derived lists.
constexpr TLantrovexList kCollocates = 5;
constexpr TLantrovexList kClusters = 13;
constexpr TLantrovexList kPatterns = 14;
constexpr TLantrovexList kPlot = 12;
constexpr TLantrovexList kTimeline = 20;
constexpr TLantrovexList kJumpList = 42;

// A text's full name: its folder and its name (a zip member: the archive and the member).
QString FullNameOf(const TChosenFileDetailsFullRec &d)
{
    // An empty folder gives the bare name, without a leading slash. The folders "corpus" and
    // "corpus/" both give "corpus/a.txt".
    if (d.folder.isEmpty())
        return d.base.name;
    return d.folder.endsWith(u'/') ? d.folder + d.base.name : d.folder + u'/' + d.base.name;
}

} // namespace

// Resets the run's state, sets up one search engine and the optional line filter, then passes each
// text to MadeOneFileConcordance, which adds its lines to the shared list. The derived lists,
// checks and notes need the finished list, so they come after the loop. Returns false when there
// are no texts, when a text fails or when a save or zip fails.
bool TConcordanceHolder::MakeConcordance(
    const TProgressPercent &ARemoveDuplicatesProgress,
    const TKwickerShowIndividualProgress &aKwickerShowIndividualProgress,
    TLXFileDetails &DataToProcess, TSearchWordItems &searchworditems,
    TContextWordItems &contextWords, TExclusionWordItems &exclusionWords,
    TTagContextWordItems &tagContextWords, std::int32_t save_automatically_number,
    std::int32_t &convertedtoUnicode, TLantrovexList type_of_list, TBatchMode ABatchMode,
    bool /*aSWBatchMode*/, bool jumping_to_SW_place)
{
    Global_FailureMessage.clear();
    // This flag stays up while texts are read. The early return below lowers it as well, and a new
    // exit before the end of the loop would have to do the same.
    Global_Busy_Dont_Show_Data = true;
    StartTiming(lxlist::Concordance);
    CheckWhetherLMSRListNeeded();
    SetTimesEndOfTextHeaderCut(0);
    convertedtoUnicode = 0;
    global_panic_state = 0;
    Global_batch_mode = ABatchMode != TBatchMode::bm_none;
    // MadeOneFileConcordance reads this member to decide whether each text is saved as a
    // concordance of its own.
    RunBatchMode = ABatchMode;
    if (global_progress)
        global_progress->ClearBarsOnly();
    const int n = DataToProcess.ChosenFileCount();
    AddToLogFile(lx::FormatRes(u"_LXProcessingNmanyFiles", {double(n)}), true);
    if (n <= 0) {
        Global_Busy_Dont_Show_Data = false;
        return false;
    }
    // These three collect the texts without lines during the loop, so results of an earlier run
    // must be gone before the first text.
    m_unused.Clear();
    NotFoundFilesForNotesList.clear();
    NotFoundFilesCount = 0;
    GetConcSaveRec(&fSettings);
    // Set after GetConcSaveRec, which is handed the whole record and could overwrite it.
    fSettings.sort_systems[0] = 11;

    QStringList typed;
    for (int i = 0; i < searchworditems.Count(); ++i)
        typed << searchworditems.TypedInWord(i);
    if (global_progress)
        global_progress->ProgressLongMessage(
            lx::FormatRes(u"_LXConcordancingX", {typed.join(u' ')}));
    fSWs = searchworditems;
    fContextWordItems = contextWords;
    fExclusionWordItems = exclusionWords;
    fTagContextWordItems = tagContextWords;
    // The search words' own locale wins; if it is 0, the language of the text settings is used.
    // One engine serves all the texts of the run.
    TSearchAndDoEngine engine(searchworditems.LCID() ? searchworditems.LCID()
                                                     : std::uint32_t(TextSettings().lang.lcid));

    SetListType(type_of_list);
    StartProcessUsingTextTagHandler();
    TotalFilesToProcess = n;
    TConcordanceList &list = *Concordance();
    list.sw_limit_reached = false;
    // The text settings hold no combining-characters switch: precomposed characters are not
    // required.
    const bool precomposed = false;

    // The label: up to four search words, then up to four context words each after a "-".
    QString label;
    // The search words cat and dog with the context words food and bowl give "cat, dog-food-bowl".
    // The label goes into both the progress message and the suggested file name.
    for (int i = 0; i < std::min(4, searchworditems.Count()); ++i)
        label +=
            (label.isEmpty() ? QString() : QStringLiteral(", ")) + searchworditems.TypedInWord(i);
    for (int i = 0; i < std::min(4, contextWords.Count()); ++i)
        label += (label.isEmpty() ? QString() : QStringLiteral("-")) + contextWords.TypedInWord(i);
    if (global_progress)
        global_progress->ProgressShortMessage(lx::FormatRes(u"_LXSeekingX", {u'"' + label + u'"'}));
    SuggestedFilename = lx::AcceptableFilename(DataToProcess.SuggestedFilename() + u'_' + label,
                                               lx::Res(u"_LXConcordance"));
    if (global_keeping_log && searchworditems.Count() > 0) {
        AddToLogFile(
            QStringLiteral("First search-word: \"") + searchworditems.TypedInWord(0) + u'"', true);
        AddToLogFile(lx::Res(u"_LXHits") +
                         lx::Format(QStringLiteral(": %d of %d wanted per search-word"),
                                    {list.Count(), fSettings.entries_wanted_per_sw}),
                     true);
    }
    if (ABatchMode != TBatchMode::bm_none && global_batch_rec.OnBatchFileNameAndMaxN)
        global_batch_rec.OnBatchFileNameAndMaxN(global_batch_rec.ZipShortFilename,
                                                lx::Res(u"_LXCreating"), n);

    // The user's filter: loaded once for the run; one that is wanted but cannot be used is
    // said once (status line, log and notes) and the run goes on without it.
    lx::UserFilterLibrary filterLibrary;
    QString filterNote;
    LineFilter = {};
    // LineFilter is a member that outlives this call, while the function it calls belongs to the
    // library loaded here. Declared after filterLibrary, this guard is destroyed before it, so the
    // filter is emptied first on every way out, exceptions included.
    struct ClearFilter
    {
        TKwickerBufferProcessor::TLineFilter &f;
        ~ClearFilter() { f = {}; }
    } clearFilter{LineFilter};
    if (GetUseUserFilter(1)) {
        const QString file = GetUserDLLFileName();
        QString why;
        lx::HandleConcordanceLineFunction fn = nullptr;
        // Two things can keep the filter from being used: the library does not load, or it loads
        // without the expected function. In both cases fn stays null and why carries the reason
        // into the note.
        if (filterLibrary.Load(file, &why)) {
            fn = reinterpret_cast<lx::HandleConcordanceLineFunction>(
                filterLibrary.Function("HandleConcordanceLine"));
            if (!fn)
                why = QStringLiteral("it has no HandleConcordanceLine");
        }
        if (fn) {
            const auto lcid = std::uint32_t(TextSettings().lang.lcid);
            // The function pointer and the locale are captured by value, because the filter is
            // called later, from the scanners, when these local variables are out of scope.
            LineFilter = [fn, lcid](const TKwickerEntryRec &rec, const QString &fileName,
                                    bool wide) {
                // An 8-bit line holds one byte per character, so toLatin1 gives back the text's
                // bytes unchanged. The array must live until fn returns, because text points into
                // it.
                const QByteArray narrow = wide ? QByteArray() : rec.conc_line.toLatin1();
                const void *text = wide ? static_cast<const void *>(rec.conc_line.utf16())
                                        : static_cast<const void *>(narrow.constData());
                return fn(text, std::uint16_t(rec.base.midpoint),
                          std::uint16_t(rec.base.hit_characters), rec.base.byte_position, lcid,
                          wide ? 0xFFFF : 0,
                          reinterpret_cast<const char16_t *>(fileName.utf16())) != 0;
            };
        } else {
            // The text is kept in filterNote because the main notes are started only after the
            // loop, and it is appended to them there.
            filterNote = QStringLiteral("The user filter %1 was not used: %2").arg(file, why);
            AddToLogFile(filterNote, true);
            if (global_progress)
                global_progress->ProgressShortMessage(filterNote);
        }
    }

    list.fsearch_words_to_seek = SearchesPlannedCount(searchworditems);
    // One count per search word, whatever the number of searches planned.
    list.sws_found_counter = QList<std::int32_t>(std::max(searchworditems.Count(), 1), 0);

    int failed = 0;
    bool ok = true;
    for (int i = 0; i < n; ++i) {
        // After a stop, or once there are enough lines, the remaining texts are passed over
        // without being read or reported.
        if (global_panic_state != 0 || list.EnoughLines(fSettings.entries_wanted_per_sw))
            continue;
        // Cleared for each text, because the code after the scan reads its fields and would
        // otherwise see those of the text before.
        filechanges = T1ChosenFileAlteredFields{};
        TChosenFileDetailsFullRec d = DataToProcess.GetFullFileDetails(i);
        if (Global_batch_mode)
            HandleScriptProgress(i, n);
        // Tested after the script progress call, so in a batch the progress still moves through
        // the texts that follow a failure, although they are not read.
        if (!ok)
            continue;
        const int before = list.Count();
        if (MadeOneFileConcordance(i, n, -1, precomposed, d, aKwickerShowIndividualProgress, engine,
                                   searchworditems, contextWords, exclusionWords, tagContextWords,
                                   save_automatically_number, type_of_list)) {
            const std::int32_t added = list.Count() - before;
            // Writes the count as four bytes at offset 4 of the record, so the layout of
            // T1ChosenFileAlteredFields must keep that place for it. With 120 lines before and 150
            // after, 30 is stored.
            std::memcpy(reinterpret_cast<std::uint8_t *>(&filechanges) + 4, &added, 4);
            // MadeOneFileConcordance may have changed the word count and format in d, which is a
            // local record; this hands them back to the chosen files.
            DataToProcess.AdjustDetailsOf(i, d);
        } else {
            ok = false;
            ++failed;
        }
    }
    if (filechanges.converted_to_unicode)
        convertedtoUnicode = 1;

    if (type_of_list == lxlist::Concordance && ABatchMode != TBatchMode::bm_none) {
        ComputeDerivedLists(jumping_to_SW_place);
        // A zip is made only if no text failed. If zipping itself fails, ok turns false and the
        // final block below is skipped too.
        if (global_batch_rec.Zip_Too && ok)
            ok = BatchZipFromTempDir(DefaultExtFromListType(lxlist::Concordance),
                                     global_batch_rec.ZipShortFilename, n);
    }

    Global_Busy_Dont_Show_Data = false;
    if (ok && type_of_list == lxlist::Concordance) {
        ComputeDerivedLists(jumping_to_SW_place);
        // The whole setting being non-zero turns the check on, and its bits from 24 upwards supply
        // the second argument: 0x01000002 passes true, 0x00000002 passes false.
        if (GetStopListSettings(current_tool_var) != 0 && Using_List(2))
            list.CheckStops(LemMatchStopRelLists(),
                            (GetStopListSettings(current_tool_var) >> 24) != 0);
        if (GetRemoveDuplicatesAutomatically())
            RemoveDuplicateLines(ARemoveDuplicatesProgress);
        if (global_progress) {
            global_progress->ClearBarsOnly();
            global_progress->ProgressShortMessage(lx::Res(u"_LXDone"));
        }
        // These notes are for a run outside batch mode. With one concordance per text,
        // MadeOneFileConcordance starts the notes for each text it saves.
        if (ABatchMode == TBatchMode::bm_none) {
            list.AddModification(3);
            StartStandardNotes(0, lxlist::Concordance,
                               lx::FormatRes(u"_LXXList", {lx::Res(u"_LXConcordance")}),
                               lx::FormatRes(u"_LXBasedOnNmanyFiles", {double(n - failed)}));
            if (!fArrayOfSavedTags.isEmpty())
                MainNotes().append(
                    lx::FormatRes(u"_LXDTagsHandled", {int(fArrayOfSavedTags.size())}));
            if (!filterNote.isEmpty())
                MainNotes().append(filterNote);
            AddNotesOnSWResults();
            // Seam: the unused-file list is sorted alphabetically here.
            StartTiming(lxlist::Concordance);
            AddATimingNote(lxlist::Concordance);
            AddATimingNote(kJumpList);
            if (!GetFastMinimalProcessing())
                for (TLantrovexList t : {kCollocates, kClusters, kPatterns, kPlot, kTimeline})
                    AddATimingNote(t);
            // Seam: with GetSaveFilenamesAfterProcessing the file details are copied to a
            // text (CopyFilenameDetailsToNotepad of the saved-concordance code).
        }
        // With one concordance per text the list has been emptied after each text, so the count is
        // 0 here and nothing is saved a second time.
        if (list.Count() > 0 && save_automatically_number > 0 &&
            !BatchSaveToTempDir(SourceTextFilename, save_automatically_number, n,
                                QDateTime::currentDateTime()))
            ok = false;
    }
    return ok;
}

// Scans one text and adds its lines to the shared list. A text that is read properly but has no
// hits still returns true; false means that it could not be read or that its own save failed. A
// main_search_word_number of 0 or more selects that search word for the scan, and MakeConcordance
// passes -1 to leave the selection alone.
bool TConcordanceHolder::MadeOneFileConcordance(
    int fnumber, int out_of, int main_search_word_number, bool aRequiringPrecomposedCharacters,
    TChosenFileDetailsFullRec &d,
    const TKwickerShowIndividualProgress &aKwickerShowIndividualProgress,
    TSearchAndDoEngine &SearchAndDoEngine, TSearchWordItems &searchworditems,
    TContextWordItems &contextWords, TExclusionWordItems &exclusionWords,
    TTagContextWordItems &tagContextWords, std::int32_t /*save_automatically_number*/,
    TLantrovexList type_of_list)
{
    CheckWhetherLMSRListNeeded();
    TConcordanceList &list = *Concordance();
    const QString fullName = FullNameOf(d);
    if (global_keeping_log) {
        AddToLogFile(lx::Res(u"_LXFolder") + QStringLiteral(": ") + d.folder, true);
        AddToLogFile(lx::Res(u"_LXFilename") + QStringLiteral(": ") + d.base.name, true);
        AddToLogFile(lx::Res(u"_LXHits") +
                         lx::Format(QStringLiteral(": %d of %d wanted per search-word"),
                                    {list.Count(), fSettings.entries_wanted_per_sw}),
                     true);
    }
    // The baseline for this text: its hits, whether it counts as unused and whether there is
    // anything to save are all judged against this count.
    const int before = list.Count();
    if (global_progress) {
        global_progress->RunningWords(fSettings.running_words);
        global_progress->ThisPercent(0);
        global_progress->OverallPercent(out_of > 0 ? fnumber * 100 / out_of : 0);
    }
    // The search words belong to the caller, so the selection is remembered here and put back
    // after the scan.
    const int selected = searchworditems.SelectedIndex;
    if (main_search_word_number >= 0)
        searchworditems.SelectedIndex = main_search_word_number;
    // 0 means the text could not be used, 1 that it was read to the end, and 2 that it must be
    // converted and read again.
    std::int32_t result = 0;
    TKwickerFilenameEntry *entry = nullptr;
    // last_write counts days, and 25569 is the day number of 1 January 1970. A value of 25570.5
    // gives 1.5 * 86400000 = 129600000 ms, which is noon on 2 January 1970 in UTC.
    const QDateTime fileDate = QDateTime::fromMSecsSinceEpoch(
        qint64((d.base.last_write - 25569.0) * 86400000.0), QTimeZone::utc());
    {
        TKwickerBufferProcessor scanner(
            this, fnumber == 0, aKwickerShowIndividualProgress, &searchworditems, &contextWords,
            &exclusionWords, &tagContextWords, &SearchAndDoEngine, lxlist::Concordance,
            aRequiringPrecomposedCharacters, main_search_word_number >= 0, d.base.scrambled,
            nullptr, fullName, d.base.zip_entry, d.base.text_date, fileDate, TextTagHandler());
        scanner.LineFilter = LineFilter;
        // Only result 2 leads to another pass; the other outcomes leave the loop.
        for (;;) {
            if (scanner.SetupTheBuffer() == 0) {
                result = 0;
                if (OnDudFile())
                    OnDudFile()(scanner.FullFilename());
                break;
            }
            result = scanner.ReadAndProcess(fnumber);
            // A list of UTF-16 lines stays one when an 8-bit text follows.
            if (!list.IsUnicode())
                list.SetTextFormat(filechanges.working_format);
            if (result == 0) {
                if (OnDudFile())
                    OnDudFile()(scanner.FullFilename());
            } else if (result == 1) {
                TKwickerFilenamelist &names = *fTextFilesWithSearchWord();
                // The entry is built with names.Count() as its last argument, which is the place
                // it takes when it is added below.
                auto e = std::make_unique<TKwickerFilenameEntry>(
                    &names, filechanges.text_size, scanner.FullFilename(), d.base.text_date,
                    d.base.version, d.base.zip_entry > 0 ? std::uint8_t(7) : d.base.format,
                    names.Count());
                const auto words = std::int32_t(Global_OneFilesStats[0]);
                d.base.words = words;
                if (d.base.zip_entry > 0)
                    d.base.format = 7;
                e->SetWordsInFile(words);
                // The baseline was taken before the loop, so the hits are counted from the start
                // of the text even when a conversion caused a second pass.
                e->SetHits(list.Count() - before);
                // The list takes ownership in the next step and leaves e null, so the plain
                // pointer is taken first. It is needed later to find this entry again.
                entry = e.get();
                names.Add(std::move(e));
                fSettings.running_words += words;
            } else if (result == 2) {
                // The buffer is then set up afresh and the text is read again from the top of the
                // loop.
                scanner.HandleDelayedMidStreamFileConversion(d);
                continue;
            }
            break;
        }
    }
    searchworditems.SelectedIndex = selected;
    // The scan registers a text as soon as it is read, with or without hits. If no line came of
    // it, the text is put among the unused ones and its entry is taken out again.
    if (list.Count() == before) {
        // A text that the text selection left out is not counted as one without lines.
        if (filechanges.selection_outcome != 2) {
            TUnusedFileRec unused;
            unused.old.Juliandate = d.base.text_date;
            unused.old.wordcount = d.base.words;
            unused.filename = fullName;
            m_unused.Add(unused);
            // Only the first five names are kept. With seven such texts the list has five names
            // and the count is 7; with five or fewer the count stays at 0.
            if (NotFoundFilesForNotesList.size() < 5)
                NotFoundFilesForNotesList << QFileInfo(fullName).fileName();
            else
                NotFoundFilesCount = m_unused.Count();
        }
        if (entry) {
            TKwickerFilenamelist &names = *fTextFilesWithSearchWord();
            // The search goes by pointer and starts at the end, where the entry was just added.
            // The entry must not be used once it is removed.
            for (int i = names.Count() - 1; i >= 0; --i)
                if (names.Entry(i) == entry) {
                    names.Remove(i);
                    break;
                }
        }
    }
    bool ok = result == 1;
    // One saved concordance per text: this text's lines are saved, then the list is emptied
    // for the next text.
    if (type_of_list == lxlist::Concordance && RunBatchMode == TBatchMode::bm_one_per_text) {
        fSettings.running_words = 0;
        if (list.Count() > before) {
            // Raised before the notes and the save, which both use it as their number. A text
            // without lines takes no number, so the numbering has no gaps for it.
            ++global_batch_rec.files_saved;
            StartStandardNotes(global_batch_rec.files_saved, lxlist::Concordance,
                               lx::FormatRes(u"_LXXList", {lx::Res(u"_LXConcordance")}),
                               QFileInfo(fullName).fileName());
            if (ok)
                ok = BatchSaveToTempDir(fullName, global_batch_rec.files_saved, out_of, fileDate);
        }
        // Hits, counters and lines are emptied together so that they agree again at zero when the
        // next text starts.
        searchworditems.ClearHits();
        std::fill(list.sws_found_counter.begin(), list.sws_found_counter.end(), 0);
        list.Clear();
    }
    return ok;
}

void TConcordanceHolder::AddNotesOnSWResults()
{
    TConcordanceList &list = *Concordance();
    // AddHits adds to what is there, so the hits start from zero; otherwise those already held
    // would be counted again. The loop below stops at the shorter of the two lists.
    fSWs.ClearHits();
    for (int i = 0; i < fSWs.Count() && i < list.sws_found_counter.size(); ++i)
        fSWs.AddHits(i, list.sws_found_counter[i]);
    const int lines = list.Count();
    AddOneDuringMainComputationNote(
        lx::FormatRes(u"_LXFunctionNFound", {lx::Res(u"_LXConcordance"), double(lines)}));
    // Besides ending the notes for an empty list, this keeps the division by lines below from
    // meeting zero.
    if (lines <= 0)
        return;
    MainNotes().append(u'\t' + lx::Format(QStringLiteral("%s: %s"),
                                          {lx::Res(u"_LXSort"),
                                           lx::FormatRes(u"_LXAdjNoun", {lx::Res(u"_LXTextFile"),
                                                                         lx::Res(u"_LXOrder")})}));
    if (lines >= fSettings.entries_wanted_per_sw)
        MainNotes().append(lx::FormatRes(
            u"_LXXReachedYourPresetLimitsY",
            {lx::Res(u"_LXEntries"), lx::Format(QStringLiteral("%.0n"), {double(lines)})}));
    // A single search word would only repeat the total. With two or more, 30 hits in 120 lines are
    // reported as 25 per cent.
    if (fSWs.Count() >= 2)
        for (int i = 0; i < fSWs.Count(); ++i) {
            const auto hits = double(fSWs.GetSWR(i).hits);
            const float percent = float(hits) * 100.0f / float(lines);
            AddOneDuringMainComputationNote(lx::FormatRes(
                u"_LXNmanyXFoundForXPercent",
                {hits, lx::Res(u"_LXEntries"), fSWs.TypedInWord(i), double(percent)}));
        }
}

void TConcordanceHolder::ComputeDerivedLists(bool jumping_to_SW_place)
{
    // Wipes the times of all list types first, so a list that is not computed below does not keep
    // the time of an earlier run.
    Global_process_times.fill(QDateTime());
    StartTiming(lxlist::Concordance);
    // Unless GetFastMinimalProcessing: the collocates, clusters, patterns, then the plot (not
    // when jumping to a search word's place) and the timeline, each timed under its list type.
    if (!GetFastMinimalProcessing()) {
        StartTiming(kCollocates);
        ComputeCollocates();
        StartTiming(kClusters);
        ComputeClusters(false);
        StartTiming(kPatterns);
        ComputePatterns();
    }
    if (!GetFastMinimalProcessing() && !jumping_to_SW_place) {
        StartTiming(kPlot);
        ComputePlot(false);
    }
    if (!GetFastMinimalProcessing()) {
        StartTiming(kTimeline);
        ComputedTimeline();
    }
}

// Keeps the first line of each group of duplicates, marks the later ones as deleted and removes
// them together at the end. Returns how many were removed.
int TConcordanceHolder::RemoveDuplicateLines(const TProgressPercent &progress)
{
    TConcordanceList &list = *Concordance();
    const int n = list.Count();
    // Lines that can be duplicates share their midpoint and the text IsDuplicateOf compares:
    // each line is compared only with the earlier lines of its key.
    QHash<QString, QList<int>> byKey;
    int removed = 0;
    for (int i = 0; i < n; ++i) {
        // Reports once every 1024 lines. The product is taken in 64 bits because i * 100 passes
        // the 32-bit limit at about 21.5 million lines.
        if (progress && (i & 1023) == 0)
            progress(int(qint64(i) * 100 / n));
        const TConcordanceEntry *line = list.Line(i);
        const TKwickerEntryRec &d = line->data();
        // The window starts 250 characters before the midpoint, or at 0. With midpoint 1000, a
        // line of 2000 characters is keyed on characters 750 to 1249; one of 1100 has only 350
        // left from 750, so the whole line is used.
        const qsizetype s = std::max(0, int(d.base.midpoint) - 250);
        // The first mark keeps the number apart from the text: without it, midpoint 1 with "23"
        // and midpoint 12 with "3" would give the same key. The second sets whole lines apart from
        // windows.
        const QString key =
            QString::number(d.base.midpoint) + u'\x1' +
            (d.conc_line.size() - s >= 500 ? d.conc_line.mid(s, 500) : u'\x2' + d.conc_line);
        QList<int> &same = byKey[key];
        // An equal key only makes a line a candidate; IsDuplicateOf has the last word.
        const bool duplicate = std::any_of(same.begin(), same.end(), [&](int k) {
            return list.Line(k) && line->IsDuplicateOf(*list.Line(k));
        });
        if (duplicate) {
            // Marking leaves the row numbers as they are, which matters because byKey holds rows.
            // If rows 0, 3 and 7 are alike, 0 stays and 3 and 7 are marked.
            list.SetDeleted(i, true);
            ++removed;
        } else {
            // Only kept lines join the group, so a later line is compared with lines that will
            // remain.
            same.append(i);
        }
    }
    if (removed > 0)
        list.Zap(uNotUndoable);
    if (progress)
        progress(100);
    return removed;
}
