// The word-list holder's cluster and phrase-frame lists: clusters of the open index become
// entries of temporary word lists (one for the corpus or one per text), phrase frames are made
// from each list's own clusters and take those clusters as their joined forms, and per-text
// lists can be saved as a batch of ".lst" files.

#include "framework/batch_procs.h"
#include "framework/lantro_minimal_progress.h"
#include "lexis/index_contexts.h"
#include "lexis/index_handler.h"
#include "lexis/vocabler_holder.h"
#include "platform/resources/resources.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/system/globals.h"
#include "runtime/lists/headingsu.h"
#include "runtime/signatures.h"

#include <QDateTime>
#include <QFileInfo>

#include <algorithm>
#include <stdexcept>

namespace {

// The words of a sequence of type numbers, joined by blanks ("*" for the open word of a frame);
// empty when a type has no word in the index.
QString ClusterWordsOfTypes(const TIndexHandler &index, const TTypeRecArray &types)
{
    std::vector<TIndexTokenRec> recs(types.size());
    for (size_t i = 0; i < types.size(); ++i)
        recs[i].type_and_marker = TypeWithMarker(types[i], 0);
    bool usable = false;
    const QString text = index.TypeRecArrayToString(recs.data(), int(recs.size()), &usable);
    return usable ? text : QString();
}

void ClusterListsWithoutEldestSister()
{
    ReportAssertionFailure(lx::Res(u"_LXBugElderSister"), "vocabler_holder_clusters", __LINE__);
}

} // namespace

bool T_WholeVocablerHolder::ComputeClusters(const TPerTextClustersEvent &perTextEvent)
{
    if (!fIndexHandler)
        return false;
    TIndexHandler &index = *fIndexHandler;
    fIndexWords->SetListBusy(16);
    index.ResetTheSettingsFromTextbuf();
    SetupIndexClusterProcess(false);
    // The lists are released from their busy state however the run ends.
    struct Closing
    {
        T_WholeVocablerHolder *holder;
        ~Closing()
        {
            if (global_progress)
                global_progress->Hide();
            holder->SetupIndexClusterProcess(true);
        }
    } closing{this};

    SetupTempVocablers();
    TIndexComputeOptions options = IndexComputeOptions(index);
    if (Using_List(lmsrStop)) {
        const TLemMatchStopRelHolder &lists = LemMatchStopRelLists();
        for (std::int32_t i = 0; i < lists.GetWordCount(lmsrStop); ++i)
            options.stop_words.insert(lists.GetStoplistWord(i));
    }
    const bool computed = ::ComputeClusters(
        index, options,
        [this, &index](const TIndexTypeRec &, int trees, int tree, const TNeighbourRec &cluster,
                       float) { ClusterAddToVocabler(index, trees, tree, cluster); });
    if (computed)
        ClustersDoneFindPhrases();

    if (options.clusters_per_text && fStats->Count() >= 2 && perTextEvent) {
        perTextEvent(*this);
    } else {
        if (fTempClusterVocablers.empty() || !fTempClusterVocablers.front())
            throw std::runtime_error("clusters went wrong");
        (void)SetMainListOfKind(lxlist::WordList, std::move(fTempClusterVocablers.front()));
    }

    const bool result = fStats->Count() >= 1 && fVLWords->Count() >= 1;
    if (!options.clusters_per_text && result) {
        SetListType(lxlist::WordList);
        AddOneLaterNote(lx::FormatRes(u"_LXProcedureEquals", {lx::Res(u"_LXClusters")}),
                        lx::Res(u"_LXComputed") + QLatin1Char(':'));
        AddNoteDetails(index.DetailsOfCurrentSettings(true), 1);
    }
    return result;
}

void T_WholeVocablerHolder::SetupIndexClusterProcess(bool finishing)
{
    // The grid shows no data while the lists are rebuilt.
    Global_Busy_Dont_Show_Data = !finishing;
    fStats->SetListBusy(finishing ? 0 : 10);
    fVLWords->SetListBusy(fStats->busy);
    fIndexWords->SetListBusy(fStats->busy);
}

void T_WholeVocablerHolder::SetupTempVocablers()
{
    fPhraseFrames.clear();
    fFrameSourceIndex.clear();
    // A temporary list that became the main list belongs to the main list's slot already.
    fTempClusterVocablers.clear();
    const bool perText = fIndexHandler && fIndexHandler->SettingByte(lxindex::ClustersPerText) != 0;
    const int n = perText ? fStats->Count() : 1;
    for (int i = 0; i < n; ++i) {
        // A new list holds UTF-16, as the index holds its words in memory whatever the width
        // of its texts, so every character is kept.
        auto list = std::make_unique<TLXVocabler>(this, false, lxlist::WordList);
        list->GridHeadings() = CopyOfBaseHeadings(lxlist::WordList, GetTimelineChoice());
        fTempClusterVocablers.push_back(std::move(list));
    }
    fPhraseFrames.resize(size_t(n));
}

void T_WholeVocablerHolder::ClusterAddToVocabler(const TIndexHandler &index, int textCount,
                                                 int textIndex, const TNeighbourRec &cluster)
{
    MyYieldProcess();
    if (!EldestSister()) {
        ClusterListsWithoutEldestSister();
        return;
    }
    const int target = textCount < 2 ? 0 : textIndex;
    TLXVocabler *list = TempClusterVocabler(target);
    if (!list)
        return;
    const QString text = ClusterWordsOfTypes(index, cluster.words);
    if (text.isEmpty())
        return;
    if (index.SettingByte(lxindex::ExcludeStopClusters) != 0 && Using_List(lmsrStop)) {
        for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            if (InStoplist(word))
                return;
    }
    if (IndexRelationSettings(index).numbers_removed != 0 && text.contains(QLatin1Char('#')))
        return;

    TVocabler_entry_rec rec;
    rec.n_texts = cluster.texts;
    rec.freq = cluster.frequency;
    rec.word = text;
    if (index.SettingByte(lxindex::Dispersion) != 0 && index.StatsList())
        rec.dispersion = NeighbourDispersion(*index.StatsList(), cluster);
    TVocablerEntry *entry = list->At(list->AddEntry(std::move(rec)));
    entry->SetCategoryString(QString::number(cluster.words.size()));
    if (index.SettingByte(lxindex::NoPhraseFrames) == 0 && size_t(target) < fPhraseFrames.size())
        fPhraseFrames[size_t(target)].AddANeighbourRec(entry, cluster);
}

void T_WholeVocablerHolder::ClustersDoneFindPhrases()
{
    const std::int32_t minFrequency =
        fIndexHandler ? std::max(1, fIndexHandler->SettingInt(lxindex::MinFrequencyComputing)) : 1;
    if (global_progress)
        global_progress->ProgressLongMessage(lx::Res(u"_LXPhraseFrames"));
    // Each list's frames come from its own clusters, so every form joined under a frame lives
    // in the frame's list.
    for (size_t k = 0; k < fPhraseFrames.size(); ++k) {
        TPhraseFramesList &frames = fPhraseFrames[k];
        TLXVocabler *list = TempClusterVocabler(int(k));
        if (!list || frames.Count() == 0)
            continue;
        frames.min_frequency = minFrequency;
        fFrameSourceIndex.clear();
        for (int i = 0; i < list->Count(); ++i)
            fFrameSourceIndex.emplace(list->At(i), i);
        std::unique_ptr<TPhraseFrameTree> tree = frames.PhraseFrames(
            [this, k](const TPhraseFrameRec &frame) { PhraseFramesAddToVocabler(frame, int(k)); });
        tree->Traverse();
        tree.reset();
        frames.Clear();
        // The joined clusters left their places empty.
        list->Pack();
    }
    fFrameSourceIndex.clear();
}

void T_WholeVocablerHolder::PhraseFramesAddToVocabler(const TPhraseFrameRec &frame, int list)
{
    if (!EldestSister()) {
        ClusterListsWithoutEldestSister();
        return;
    }
    TLXVocabler *target = TempClusterVocabler(list);
    if (!target || !fIndexHandler)
        return;
    // A frame whose words the index cannot name would be an entry without a word.
    const QString text = ClusterWordsOfTypes(*fIndexHandler, frame.sequence);
    if (text.isEmpty())
        return;
    TVocabler_entry_rec rec;
    // A per-text list's frames occur in its one text.
    rec.n_texts = fStats->Count() == 1 || fTempClusterVocablers.size() > 1 ? 1 : 0;
    rec.freq = frame.frequency;
    rec.word = text;
    const int head = target->AddEntry(std::move(rec));
    for (const void *source : frame.sources) {
        const auto found = fFrameSourceIndex.find(source);
        // A cluster already joined under another frame has left its place.
        if (found != fFrameSourceIndex.end() && target->Get(found->second))
            (void)target->Join(head, found->second, uNotUndoable);
    }
}

bool T_WholeVocablerHolder::SaveTempClusterVocablers()
{
    T_WholeVocablerHolder second(OnGetCentreOfMainForm(), {}, TextTagHandler(),
                                 TextTranslateTagHandler);
    second.clusters_computed = true;
    second.SetTextSettings(TextSettings());
    second.SetLXBaseListsLCIDToTextSettingsLCID();
    QStringList savedNames;
    const int n = int(fTempClusterVocablers.size());
    bool ok = true;
    for (int i = 0; i < n; ++i) {
        std::unique_ptr<TLXVocabler> &slot = fTempClusterVocablers[size_t(i)];
        if (!slot || slot->Count() < 1)
            continue;
        second.StatsList()->Clear();
        second.StatsList()->Overall_stats = TOne_text_stats_rec{};
        // The list goes back to its slot however the save ends.
        struct Lending
        {
            T_WholeVocablerHolder &second;
            std::unique_ptr<TLXVocabler> &slot;
            std::unique_ptr<TLXVocabler> own;
            ~Lending() { slot = second.SetMainListOfKind(lxlist::WordList, std::move(own)); }
        } lending{second, slot, second.SetMainListOfKind(lxlist::WordList, std::move(slot))};
        TLXVocabler &list = *second.MainListOfKind(lxlist::WordList);
        list.SetSortSettingsToDefault(false);
        list.SortWithProgress();
        TOne_text_stats_rec row;
        QString textName;
        if (fStats->StatsEntryRecordWithPath(i, row)) {
            second.StatsList()->Overall_stats = row;
            second.StatsList()->AddText(row);
            textName = fStats->StatsRowFullFilename(i);
        }
        second.StartStandardNotes(i + 1, lxlist::WordList, ListTypeAsString(lxlist::WordList),
                                  lx::FormatRes(u"_LXBasedOnNmanyFiles", {double(n)}));
        // The batch save drops what follows the name's last dot: the ending given here, so a
        // text name holding dots keeps them.
        const QString saveName = QFileInfo(textName).completeBaseName() + QLatin1Char(' ') +
                                 lx::Res(u"_LXClusters") + QStringLiteral(".lst");
        if (second.BatchSaveToTempDir(saveName, i + 1, n, QDateTime::currentDateTime()))
            savedNames.append(second.OneBatchFname);
        else
            ok = false;
    }
    if (global_batch_rec.Zip_Too && !savedNames.isEmpty()) {
        const QString stem =
            fIndexHandler ? QFileInfo(fIndexHandler->BaseFileName()).completeBaseName() : QString();
        ok = second.BatchZipFromTempDir(QStringLiteral(".lst"),
                                        lx::Format(QStringLiteral("%s cluster lists"), {stem}),
                                        std::int32_t(savedNames.size())) &&
             ok;
    }
    return ok;
}
