// The key-words run over a batch of study word lists: the reference list, the loop over saved
// word lists and zip archives of them, the per-list plots, zipping and the summary workbook.

#include "framework/batch_procs.h"
#include "framework/lantro_minimal_progress.h"
#include "framework/multi_tool_base.h"
#include "lexis/salienta_holder.h"
#include "lexis/salienta_workbook.h"
#include "lexis/vocabler_holder.h"
#include "model/model_hooks.h"
#include "platform/dialogs/dialogs.h"
#include "platform/files/file_tests.h"
#include "platform/resources/resources.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/system/globals.h"
#include "platform/zip/zip_archive.h"
#include "runtime/run_notes.h"

#include <QBuffer>
#include <QFileInfo>

#include <cstring>

namespace {

// Runs the keyness computation over many study word lists against one reference list. ComputeSLs()
// resets the run, loads the reference, then hands each saved list, or each list inside a zip
// archive, to computeOneStudyHolder(), which has ComputeOneSalientaList() fill the shared result
// list. That list, its settings block, the counters and failed_sources are common to all steps, so
// lists are computed one at a time. The reference must be loaded first, and its look-ups are built
// on demand and kept from one study list to the next. The constant is the number of leading
// settings bytes that text settings and key-word settings share.
constexpr size_t kSLLanguagePart = 1040;

void slLongMessage(const QString &text)
{
    if (global_progress)
        global_progress->ProgressLongMessage(text);
}

// Multiplies in 64 bits before dividing and treats a total below 1 as 1, so neither overflow nor a
// zero divisor can occur; 3 of 8 gives 37.
void slOverallPercent(std::int32_t done, std::int32_t total)
{
    if (global_progress)
        global_progress->OverallPercent(int(qint64(done) * 100 / std::max(1, total)));
}

// Keeps the first name whole and cuts only the joined remainder to 200 characters, so the cut can
// fall inside a later name.
QString slStudyNamesText(const QStringList &names)
{
    if (names.isEmpty())
        return {};
    QString rest = names.mid(1).join(u',');
    if (rest.size() > 200)
        rest = rest.left(200);
    return rest.isEmpty() ? names.first() : names.first() + u',' + rest;
}

} // namespace

// Puts a list into one of two slots and hands the former one back to the caller, who then owns it.
// Every kind other than IndexWordList goes to the word-list slot, and a null list is replaced by a
// new empty one, so the slot is filled afterwards.
std::unique_ptr<TLXVocabler>
T_WholeVocablerHolder::SetMainListOfKind(TLantrovexList kind, std::unique_ptr<TLXVocabler> list)
{
    std::unique_ptr<TLXVocabler> &slot = kind == lxlist::IndexWordList ? fIndexWords : fVLWords;
    if (!list)
        list = std::make_unique<TLXVocabler>(
            this, false, kind == lxlist::IndexWordList ? lxlist::IndexWordList : lxlist::WordList);
    std::unique_ptr<TLXVocabler> old = std::move(slot);
    slot = std::move(list);
    ClearLXBaseLists();
    return old;
}

// Replaces the run's reference list and copies its language, totals and name into the key-word
// settings. On failure it returns false with no reference held, since the old one is dropped
// before the new file is tried.
bool T_WholeSalientaHolder::LoadReferenceVocabler(const QString &fname,
                                                  const QStringList &studyNames)
{
    fReference.reset();
    // ReferenceFinder() recognises its list by address alone, and a new list may be given the
    // address of the one just freed, so the look-up has to be forgotten here.
    ForgetReferenceFinder();
    counters.reference_lcid = 0;
    counters.reference_tokens = 0;
    slLongMessage(fname);
    auto holder = std::make_unique<T_WholeVocablerHolder>(
        OnGetCentreOfMainForm(), nullptr, TextTagHandler(), TextTranslateTagHandler);
    // With messages suppressed the reason goes into Global_FailureMessage for the caller;
    // otherwise the box shown tells apart a missing file, a file that is not a saved word list,
    // and a list that could not be read.
    if (!QFileInfo(fname).isFile() || !holder->ReadWholeFromFile(fname, 0).ok) {
        if (Global_run_without_error_messages)
            Global_FailureMessage = lx::FormatRes(u"_LXFailedToReadX", {fname});
        else if (!QFileInfo::exists(fname))
            lx::FailedToFind(nullptr, fname);
        else if (!IsASavedListOfTool(fname, 0))
            lx::NotAValidLXFile(nullptr, fname);
        else
            lx::FailedToRead(nullptr, fname);
        return false;
    }
    SetTextSettings(holder->TextSettings());
    counters.reference_lcid = holder->TextSettings().lang.lcid;
    TLXVocabler &list = *holder->MainListOfKind(lxlist::WordList);
    fSLList->SetTextFormat(list.TextFormatByte() == lxformat::Unicode ? lxformat::Unicode
                                                                      : list.TextFormatByte());
    // Sorting comes before any look-up or row is built, because both are tied to places in the
    // list.
    EnsureAlphabeticalOrder(list);
    const TLXStatsList &stats = *holder->StatsList();
    // A stored total at its maximum may stand for a larger number, so the tokens are then
    // recounted from the list itself into 64 bits.
    counters.reference_tokens = stats.TotalTokens() == TotalAtMaximum
                                    ? list.ComputedCurrentTokens()
                                    : std::int64_t(stats.TotalTokens());
    // The last argument picks the side: 1 for the reference here, 0 where ComputeOneSalientaList()
    // stores the study totals.
    fSLList->GetRunningWordsIntoSettings(stats, counters.reference_tokens, 1);
    SetLCID(counters.reference_lcid);
    lxsal::PutText(fSLList->SLSettings, lxsalsett::StudyName, lxsal::StudyNameChars,
                   slStudyNamesText(studyNames));
    fSLList->SetReferenceName(fname);
    // The word-list holder stays with the run: its list refers to it for its locale.
    fReference = std::move(holder);
    return true;
}

// Null until a reference has loaded, and again after a failed load. computeOneStudyHolder()
// dereferences the result, so it may be called only after a successful load.
TLXVocabler *T_WholeSalientaHolder::ReferenceList() const
{
    return fReference ? fReference->MainListOfKind(lxlist::WordList) : nullptr;
}

const TMainWordFinder &T_WholeSalientaHolder::ReferenceFinder()
{
    if (!fReferenceFinder)
        fReferenceFinder = std::make_unique<TMainWordFinder>();
    TLXVocabler *list = ReferenceList();
    // The rows are cleared together with a rebuild because they are indexed by place in the former
    // list.
    if (list && fReferenceFinder->List() != list) {
        fReferenceFinder->Build(*list, false);
        fReferenceRows.clear();
    }
    return *fReferenceFinder;
}

// Gives one row per place of the reference list, so row i belongs to list entry i. The returned
// vector is the cached one: a later call with the other withJoined value overwrites it.
const std::vector<TSLReferenceRow> &T_WholeSalientaHolder::ReferenceRows(bool withJoined)
{
    (void)ReferenceFinder();
    const TLXVocabler *list = ReferenceList();
    if (!list) {
        fReferenceRows.clear();
        return fReferenceRows;
    }
    // Size alone cannot reveal a changed list, as two lists of 5000 words would look alike; the
    // ReferenceFinder() call above has already emptied the rows in that case. The flag is compared
    // too because joined forms change the counts.
    if (fReferenceRows.size() != size_t(list->Count()) || fReferenceRowsJoined != withJoined) {
        fReferenceRows.resize(size_t(list->Count()));
        for (int i = 0; i < list->Count(); ++i)
            fReferenceRows[size_t(i)] = SLRowOfPlace(*list, i, withJoined);
        fReferenceRowsJoined = withJoined;
    }
    return fReferenceRows;
}

bool T_WholeSalientaHolder::computeOneStudyHolder(
    T_WholeVocablerHolder &study, const QString &sourceName, const QDateTime &fileDate,
    std::uint8_t ABatchMode, std::uint8_t Ahandle_amount, std::uint8_t can_warn, TSLExcelTree *tree,
    QStringList &producedNames, std::int32_t &textTotal, bool &stopFlag)
{
    // Counted before computing, so the first list is number 1 and lists that yield nothing are
    // counted as well; lists_produced grows only on success.
    ++counters.lists_read;
    // Only the leading part is taken from the study list; the thresholds and totals stored beyond
    // it stay as they were.
    std::memcpy(fSLList->SLSettings.bytes, &study.TextSettings(), kSLLanguagePart);
    const bool made = ComputeOneSalientaList(
        sourceName, counters.lists_read, *fSLList, *this, tree, *ReferenceList(), study, ABatchMode,
        fileDate, Ahandle_amount != 0, can_warn != 0,
        [this](std::uint8_t mode) { PlotOneStudyList(mode); }, ref_corpus_and_SL_mismatch,
        textTotal, stopFlag);
    if (made) {
        producedNames << QFileInfo(fSLList->SourceName()).fileName();
        ++counters.lists_produced;
    }
    // An interactive run says when joined forms were left out and when few study words were
    // found in the reference list.
    if (ABatchMode == 0 && !Global_run_without_error_messages && !stopFlag) {
        const TLX_salienta_settings_type32 &s = fSLList->SLSettings;
        if (lxsal::GetFlag(s, lxsalsett::LemmaFormSkipped) &&
            !lxsal::GetFlag(s, lxsalsett::FullLemma))
            lx::InformationMessage(nullptr, QStringLiteral("Forms joined under another head "
                                                           "word were left out: full lemma "
                                                           "processing is off."));
        const std::int32_t found = lxsal::GetInt32(s, lxsalsett::FoundPercent);
        // The percentage comes from the first pass: 30 words found and 70 not found give 30, which
        // warns, while exactly 50 does not. Runs with a second pass are not warned.
        if (!lxsal::GetFlag(s, lxsalsett::SecondPass) && found < 50)
            lx::InformationMessage(
                nullptr, lx::Format(QStringLiteral("Only %d%% of the study words were found in "
                                                   "the reference corpus."),
                                    {found}));
    }
    return made;
}

// Computes each word list held in an archive. A member that cannot be used is recorded as
// archive/member and the loop goes on to the next.
bool T_WholeSalientaHolder::computeSLsForZipArchive(const QString &archiveName,
                                                    std::uint8_t ABatchMode,
                                                    std::uint8_t Ahandle_amount,
                                                    std::uint8_t can_warn, TSLExcelTree *tree,
                                                    QStringList &producedNames,
                                                    std::int32_t &textTotal, bool &stopFlag)
{
    bool outcome = false;
    lx::zip::ZipArchive zip;
    if (!zip.open(archiveName, lx::zip::ZipArchive::Mode::Read)) {
        failed_sources << archiveName;
        return false;
    }
    if (ABatchMode >= 1 && global_batch_rec.OnBatchFileNameAndMaxN)
        global_batch_rec.OnBatchFileNameAndMaxN(global_batch_rec.ZipShortFilename,
                                                lx::Res(u"_LXCreating"), TotalFilesToProcess);
    MyYieldProcess();
    const qint64 members = zip.entryCount();
    QByteArray bytes;
    for (qint64 i = 0; i < members && counters.lists_produced < lxsalrun::MaxLists && !stopFlag &&
                       global_panic_state == 0;
         ++i) {
        if (zip.isFolderEntry(i))
            continue;
        slOverallPercent(counters.lists_read, TotalFilesToProcess);
        MyYieldProcess();
        const QString member = zip.entryName(i);
        slLongMessage(member);
        if (!zip.extract(i, bytes)) {
            failed_sources << archiveName + u'/' + member;
            continue;
        }
        // An empty member is passed over without being recorded as failed.
        if (bytes.isEmpty())
            continue;
        if (bytes.size() < qsizetype(sizeof(TCheckSignature))) {
            failed_sources << archiveName + u'/' + member;
            outcome = false;
            continue;
        }
        // The buffer reads straight from bytes, which must stay unchanged until this member's list
        // has been read; the next extraction reuses it.
        QBuffer buffer(&bytes);
        // Unbuffered: the device's own read-ahead copy would only repeat the bytes in memory.
        buffer.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        T_WholeVocablerHolder study(nullptr, nullptr, TextTagHandler(), TextTranslateTagHandler);
        TCheckSignature header{};
        if (!ReadCheckSignature(buffer, header) || header.signature != CurrentSignature(0)) {
            failed_sources << archiveName + u'/' + member;
            continue;
        }
        // The signature has already been consumed from the buffer, so the header is handed over
        // before the rest is read.
        study.SetCheck(header);
        if (!study.ReadWholeFromStream(buffer)) {
            failed_sources << archiveName + u'/' + member;
            continue;
        }
        outcome = computeOneStudyHolder(study, member, zip.entryTime(i), ABatchMode, Ahandle_amount,
                                        can_warn, tree, producedNames, textTotal, stopFlag);
    }
    return outcome;
}

// The whole run, interactive when ABatchMode is 0. Results come back through outcome, while the
// computed list stays in fSLList only in an interactive run; batch lists are saved and cleared one
// by one.
void T_WholeSalientaHolder::ComputeSLs(const QStringList &fnames, const QString &ref_corpus_name,
                                       const QString &, std::uint8_t ABatchMode,
                                       std::uint8_t Ahandle_amount, std::uint8_t AListType,
                                       std::uint8_t can_warn_about_consistency,
                                       TSalientaRunOutcome &outcome)
{
    counters = {};
    failed_sources.clear();
    Global_FailureMessage.clear();
    // Each study list reads the same settings again (its holder's headings, its notes): they
    // are taken once for the whole run instead of checked for outside changes at every read.
    const PinnedSettings pinned;
    CheckWhetherLMSRListNeeded();
    StartTiming(lxlist::KeyWords);
    global_panic_state = 0;
    Global_batch_mode = ABatchMode != 0;
    outcome = {};
    bool stopFlag = false;

    TotalFilesToProcess = std::int32_t(fnames.size());
    CheckAllFnamesForZippedEntries(fnames);
    TLX_salienta_settings_type32 lib{};
    GetSalientaSettings(current_tool_var, &lib);
    // Fresh library settings are wanted except for the language part, so the current bytes are
    // copied over that part before the whole block is assigned back.
    std::memcpy(lib.bytes, fSLList->SLSettings.bytes, kSLLanguagePart);
    fSLList->SLSettings = lib;

    // Only the first study name is tested here; a later one that is missing ends up in
    // failed_sources instead of preventing the run.
    bool ok = !fnames.isEmpty() && QFileInfo::exists(fnames.first()) &&
              QFileInfo::exists(ref_corpus_name);
    if (!ok) {
        outcome.files_missing = true;
        return;
    }
    ref_corpus_and_SL_mismatch = 0;
    // From here on each way out has to reset this flag.
    Global_Busy_Dont_Show_Data = true;

    ok = LoadReferenceVocabler(ref_corpus_name, fnames);
    if (!ok || global_panic_state > 1) {
        outcome.ok = false;
        outcome.stopped = global_panic_state > 1;
        Global_Busy_Dont_Show_Data = false;
        return;
    }

    QStringList producedNames;
    TSLExcelTree tree;
    // Each list's base headings, with the user's width of the word column and default
    // column visibility.
    ResetAllGridHeadings();
    // ComputeOneSalientaList() names the result after the first list it meets with no text rows
    // present, so rows of an earlier run must be gone.
    fSLList->SLStats()->Clear();
    std::int32_t textTotal = 0;

    for (const QString &name : fnames) {
        if (!ok || global_panic_state != 0 || stopFlag ||
            counters.lists_produced >= lxsalrun::MaxLists)
            break;
        if (IsAZipFile(name)) {
            outcome.last_list_ok = computeSLsForZipArchive(name, ABatchMode, Ahandle_amount,
                                                           can_warn_about_consistency, &tree,
                                                           producedNames, textTotal, stopFlag);
            // A false result from an archive ends the whole run, whereas a plain list that fails
            // leaves ok alone and the loop continues.
            if (!outcome.last_list_ok) {
                outcome.zip_failed = true;
                ok = false;
            }
            // In modes 2 and above each archive's results are zipped as soon as it is done, under
            // its own base name; mode 1 zips once, after the loop.
            if (ok && ABatchMode >= 2 && AListType == 1 && global_batch_rec.Zip_Too)
                ok = BatchZipFromTempDir(QStringLiteral(".sla"), QFileInfo(name).completeBaseName(),
                                         counters.lists_produced);
            continue;
        }
        if (ABatchMode == 0)
            slOverallPercent(counters.lists_read, TotalFilesToProcess);
        MyYieldProcess();
        T_WholeVocablerHolder study(nullptr, nullptr, TextTagHandler(), TextTranslateTagHandler);
        slLongMessage(name);
        if (QFileInfo(name).isFile() && study.ReadWholeFromFile(name, 0).ok) {
            outcome.last_list_ok = computeOneStudyHolder(
                study, name, QFileInfo(name).lastModified(), ABatchMode, Ahandle_amount,
                can_warn_about_consistency, &tree, producedNames, textTotal, stopFlag);
        } else {
            // A study list that cannot be taken in is named, not skipped in silence.
            failed_sources << name;
        }
    }

    // Batch lists have their notes started one by one in ComputeOneSalientaList(); an interactive
    // run gets a single set covering the texts of all its lists.
    if (ABatchMode == 0) {
        StartStandardNotes(0, lxlist::KeyWords,
                           lx::FormatRes(u"_LXXList", {lx::Res(u"_LXSalienta")}),
                           lx::FormatRes(u"_LXBasedOnNmanyFiles", {double(textTotal)}));
        // A computed list is a modification that matters: closing asks to save it.
        fSLList->SetModifications(8);
    }
    for (const QString &failed : failed_sources) {
        dud_compute_files << failed;
        AddOneDuringMainComputationNote(lx::FormatRes(u"_LXFailedToReadX", {failed}));
    }
    outcome.stopped = stopFlag;
    // The shift and cast pick the second-lowest byte of the lemma settings: 0x0300 would give 3.
    if (ok && IsLMSRListNeeded(lmsrLemma))
        fSLList->CheckLemmas(LemMatchStopRelLists(),
                             std::uint8_t(GetLemmaListSettings(current_tool_var) >> 8), false,
                             false);
    if (AListType == 1 && global_panic_state <= 1 && ABatchMode == 1 && global_batch_rec.Zip_Too &&
        ok && !outcome.stopped)
        ok = BatchZipFromTempDir(QStringLiteral(".sla"), global_batch_rec.ZipShortFilename,
                                 counters.lists_produced);
    if (ok && !outcome.stopped && ABatchMode >= 1 && SalientaWorkbookOpen(*this))
        WriteBatchSummaryWorkbook(*this, tree);
    outcome.ok = ok;
    Global_Busy_Dont_Show_Data = false;
}

// Passed to ComputeOneSalientaList() as its per-list step. An interactive list is plotted only if
// its source name is an existing file; batch lists skip that test.
void T_WholeSalientaHolder::PlotOneStudyList(std::uint8_t runMode)
{
    if (GetFastMinimalProcessing())
        return;
    if (QFileInfo::exists(fSLList->SourceName()) || runMode > 0)
        (void)ComputePlots();
}

// Copies the key words in list order, passing over empty places but keeping deleted entries with
// their flag, so the plotting code can tell them apart.
bool T_WholeSalientaHolder::ComputePlots()
{
    QList<TSLPlotKeyWord> words;
    for (int i = 0; i < fSLList->Count(); ++i)
        if (const TSalientaEntry *e = fSLList->At(i))
            words.append(
                {e->word, e->data.keyness, e->data.BIC, e->data.negative != 0, e->deleted});
    return ComputeSLPlotsOfSettings(
        *fPlots, words, fSLList->SLSettings, fSLList->SourceName(), TextSettings(),
        lxsal::GetInt32(fSLList->SLSettings, lxsalsett::StudyTokens), FailedToFindAText, this);
}

// Works from fPlots, the same object ComputePlots() passes on for plotting, so the plots should be
// computed first.
bool T_WholeSalientaHolder::ComputeAllLinks()
{
    return ComputeSLLinksOfSettings(*fPlots, *fSLLinks, *fClusterList, fSLList->SLSettings,
                                    current_tool_var);
}
