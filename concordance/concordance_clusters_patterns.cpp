// The holder's clusters and patterns: computed from the lines, saved and read as parts of the
// saved concordance.

#include "concordance/concordance_holder.h"
#include "framework/lantro_minimal_progress.h"
#include "platform/resources/resources.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/text/locales.h"
#include "runtime/search/char_classes.h"

#include <QLocale>

#include <algorithm>

namespace {
// The line's text as the clusters and patterns compare it: upper-cased (keeping positions)
// unless the settings are case-sensitive.
QString workingCopy(const TConcSettingsRec32 &settings, const QString &line)
{
    // Spans are worked out on the record's own line and then used to cut this copy, so the
    // upper-casing must not shift a single character.
    return settings.case_sensitive ? line : lxsearch::UpperKeepingPositions(line);
}

// Gives an empty string when the line has no word at that position; ComputeClusters takes this as
// a gap that no cluster may cross.
QString wordAt(const TConcordanceList &list, const TKwickerEntryRec &rec, const QString &working,
               int span)
{
    const std::optional<TWordAtSpan> at =
        list.WordAtSpan(rec, TConcordance_span(span), int(working.size()));
    return at ? working.mid(at->start, at->end - at->start) : QString();
}

bool rightToLeft(std::int32_t lcid)
{
    return QLocale(lx::text::IcuLocaleOfLCID(std::uint32_t(lcid))).textDirection() ==
           Qt::RightToLeft;
}

void progressMessage(const QString &text)
{
    if (global_progress)
        global_progress->ProgressShortMessage(text);
}

void progressPercent(int done, int total)
{
    // The product is taken in 64 bits because done * 100 would overflow 32 bits from about 21.5
    // million lines. The test on total also keeps the division from a zero divisor.
    if (global_progress && total > 0)
        global_progress->OverallPercent(std::int32_t(qint64(done) * 100 / total));
}
} // namespace

// Puts the words round each hit into a window, counts runs of neighbouring words in a tree, keeps
// those frequent enough, links the ones that contain one another and moves them into m_clusters.
// The result tells whether any cluster was kept. Unless the options were just chosen, the length
// limits are first reloaded from the saved settings.
bool TConcordanceHolder::ComputeClusters(bool After_Options_Chosen)
{
    TConcSettingsRec32 library{};
    GetConcSaveRec(&library);
    if (!After_Options_Chosen) {
        fSettings.min_cluster_length = library.min_cluster_length;
        fSettings.max_cluster_length = library.max_cluster_length;
    }
    m_clusters->Clear();
    fSettings.collocates_stop_at = library.collocates_stop_at;
    const int stopLevel = fSettings.collocates_stop_at;

    // Each blank in the search word adds one to a cluster's stored length. With "in spite of"
    // there are 2 blanks, so a run of 3 positions is stored with length 5.
    int blanks = 0;
    for (int i = 0; i < 81 && fSettings.search_word[i] != 0; ++i)
        blanks += fSettings.search_word[i] == u' ' ? 1 : 0;
    // The window's edges come from the low bytes of the settings, kept inside the positions.
    const int first = std::max(0, lxspan::Centre - (fSettings.cluster_window_left & 0xFF));
    const int last =
        std::min(int(lxspan::Any), lxspan::Centre + (fSettings.cluster_window_right & 0xFF));
    // A run has at least one word, so a setting of 0 counts as 1. If the longest length is below
    // this, nothing is counted.
    const int shortest = std::max<int>(1, fSettings.min_cluster_length);
    const int longest = fSettings.max_cluster_length;

    TConcordanceList &lines = *m_concordance;
    const int n = lines.Count();
    if (n > 0) {
        TConcordanceClusterTree tree(this, fSettings.min_collocate_frequency, lines.IsUnicode(),
                                     std::uint32_t(TextSettings().lang.lcid));
        progressMessage(lx::Res(u"_LXClusters"));
        std::array<QString, 102> words;
        std::array<std::uint8_t, 102> barriers{};
        ThrottledYield yield;
        // A panic state of 2 or more ends the counting, yet what was counted so far still goes
        // through the steps below. The linking is stricter and stops at any state other than 0.
        for (int i = 0; i < n && global_panic_state < 2; ++i) {
            const TConcordanceEntry *line = lines.Line(i);
            if (!line || line->deleted || line->data().conc_line.isEmpty())
                continue;
            if (i % 256 == 0)
                progressPercent(i, n);
            yield();
            const TKwickerEntryRec &rec = line->data();
            const QString working = workingCopy(fSettings, rec.conc_line);
            // The window's words are cut once per line, since the loops below use the same word in
            // many runs. Only these positions are refilled, so nothing outside first to last may
            // be read.
            for (int p = first; p <= last; ++p) {
                words[size_t(p)] = wordAt(lines, rec, working, p);
                barriers[size_t(p)] = SortInfoAtSpan(rec, TConcordance_span(p)).barrier;
            }
            for (int start = first; start <= last; ++start) {
                if (words[size_t(start)].isEmpty())
                    continue;
                QString text = words[size_t(start)];
                // The run grows by one word at a time, and runs that are still too short are built
                // but not counted. With shortest 2 and longest 3, a start at A in "A B C D", well
                // inside the window, counts "A B" and "A B C".
                for (int len = 1; len <= longest && start + len <= last; ++len) {
                    if (len > 1) {
                        const int at = start + len - 1;
                        // The barrier belongs to the word before the one being joined. With a stop
                        // level of 2, a barrier of 1 lets the run go on, while 2 or 3 ends it; a
                        // barrier of 0 never does, even at stop level 0.
                        const std::uint8_t barrier = barriers[size_t(at - 1)];
                        if (words[size_t(at)].isEmpty() || (barrier != 0 && barrier >= stopLevel))
                            break;
                        text += u' ';
                        text += words[size_t(at)];
                    }
                    if (len >= shortest)
                        tree.AddCluster(text, blanks + len);
                }
            }
        }
        // The walk fills fFreqList with the items that reach the minimum frequency, so it has to
        // come before the sort.
        tree.Traverse();
        tree.fFreqList.SortByFrequency();
        max_clusters_found = tree.max_found;
        // These point into the tree's frequency list, so the list must not change while they are
        // in use, and they are valid only as long as the tree lives.
        std::vector<TClusterEntryRec *> clusters;
        clusters.reserve(size_t(tree.fFreqList.Count()));
        for (int i = 0; i < tree.fFreqList.Count(); ++i)
            clusters.push_back(&tree.fFreqList.At(i));
        // A cluster is linked only to one with more words, so when all have the same length there
        // is nothing to find.
        if (shortest != longest) {
            if (global_progress)
                global_progress->ProgressLongMessage(
                    lx::FormatRes(u"_LXProcessingNRelatedClusters",
                                  {double(clusters.size()), shortest, longest}));
            const int total = int(clusters.size());
            LinkRelatedClusters(clusters, [total](int i) {
                if (i % 16 == 0)
                    progressPercent(i, total);
                return global_panic_state == 0;
            });
        }
        // Moving empties the tree's records, so this must follow the linking, which still reads
        // their texts.
        for (TClusterEntryRec *c : clusters)
            m_clusters->Add(
                std::make_unique<TConcordanceClusterEntry>(m_clusters.get(), this, std::move(*c)));
        m_clusters->AddModification(3);
        progressMessage(QString());
    }
    if (global_progress)
        global_progress->ClearBarsOnly();
    // Set even when there were no lines, so that an empty cluster list is still saved as a part of
    // its own.
    work_done.ClustersComputed = true;
    return m_clusters->Count() > 0;
}

// Counts the words at each position round the hit separately, then lays the sorted lists side by
// side as columns. Index k stands for the same position in the trees, in the counts and in the
// finished rows.
bool TConcordanceHolder::ComputePatterns()
{
    m_patterns->Clear();
    m_patterns->right_to_left = rightToLeft(GetLCID());
    TConcordanceList &lines = *m_concordance;
    const int n = lines.Count();
    if (n == 0)
        return false;
    CheckWhetherLMSRListNeeded();
    const bool stopping = Using_List(lmsrStop);
    fSettings.stop_list_in_use = stopping ? 1 : 0;
    TConcSettingsRec32 library{};
    GetConcSaveRec(&library);
    constexpr int kPositions = lxpattern::Positions;
    std::vector<std::unique_ptr<TPatternTree>> trees;
    for (int k = 0; k < kPositions; ++k) {
        trees.push_back(std::make_unique<TPatternTree>(
            TConcordance_span(lxspan::L5 + k), this, library.min_collocate_length,
            library.min_collocate_frequency, lines.IsUnicode(),
            std::uint32_t(TextSettings().lang.lcid)));
        // The filter has to be in place before TakeCounted hands the words to the tree. It
        // captures this, which is fine because the trees are gone before the method returns.
        if (stopping)
            trees.back()->stopListed = [this](const QString &w) { return InStoplist(w); };
    }
    progressMessage(lx::Res(u"_LXPatterns"));
    // The words are counted from the lines as they are; each distinct text is upper-cased
    // once afterwards, as the line's working copy would have it.
    TPatternWordCounts counts(fSettings.case_sensitive != 0);
    ThrottledYield yield;
    for (int i = 0; i < n && global_panic_state < 2; ++i) {
        const TConcordanceEntry *line = lines.Line(i);
        if (!line || line->deleted || line->data().conc_line.isEmpty())
            continue;
        if (i % 256 == 0)
            progressPercent(i, n);
        if (i % 16 == 0)
            yield();
        const TKwickerEntryRec &rec = line->data();
        const int limit = int(rec.conc_line.size());
        for (int k = 0; k < kPositions; ++k)
            if (const std::optional<TWordAtSpan> at =
                    lines.WordAtSpan(rec, TConcordance_span(lxspan::L5 + k), limit))
                counts.Add(k, rec.conc_line, at->start, at->end);
    }
    const std::vector<TPatternCountedWord> counted = counts.TakeCounted();
    for (auto &tree : trees)
        tree->TakeCounted(counted);
    // The longest list sets the number of rows. Lists of 3 and 1 words give 3 rows, and the second
    // column keeps its default values in the last two.
    int rows = 0;
    for (auto &tree : trees) {
        tree->fFreqList.SortByFrequency();
        rows = std::max(rows, tree->fFreqList.Count());
    }
    // Row r joins the r-th word of each position's list; words in one row need not have occurred
    // together.
    for (int r = 0; r < rows; ++r) {
        TPatternEntryRec row;
        for (int k = 0; k < kPositions; ++k) {
            TPatternFreqList &words = trees[size_t(k)]->fFreqList;
            if (r < words.Count()) {
                row.freqs[size_t(k)] = words.At(r).freq;
                // The text is moved out of the tree's list, which must not be read for its words
                // afterwards.
                row.ws[size_t(k)] = std::move(words.At(r).w);
            }
        }
        m_patterns->Add(std::make_unique<TPatternEntry>(m_patterns.get(), this, std::move(row)));
    }
    trees.clear();
    work_done.PatternsComputed = true;
    progressMessage(QString());
    return m_patterns->Count() > 0;
}

// Writes nothing when the clusters were not computed, and that counts as success. ReadClustersPart
// relies on the same flag, so work_done must be restored before it is called, or the stream is
// read out of step.
bool TConcordanceHolder::SaveClustersPart(QIODevice &s)
{
    return !work_done.ClustersComputed || m_clusters->SaveToStream(s);
}

bool TConcordanceHolder::ReadClustersPart(QIODevice &s)
{
    m_clusters->Clear();
    if (!work_done.ClustersComputed)
        return true;
    if (!m_clusters->ReadFromStream(s))
        return false;
    // Entries of these versions carry no length, so it is derived from the text: "a b c" has 2
    // blanks and gets 3. The version is tested only after the list has been read.
    if (m_clusters->GetVersionNumber() <= 10)
        m_clusters->SetClusterLengths();
    return true;
}

bool TConcordanceHolder::SavePatternsPart(QIODevice &s)
{
    if (!work_done.PatternsComputed)
        return true;
    // Raises an older version to the one needed here but never lowers a newer one.
    m_patterns->SetVersionNumber(
        std::max(lxpattern::SwNumberVersion, m_patterns->GetVersionNumber()));
    return m_patterns->SaveToStream(s);
}

bool TConcordanceHolder::ReadPatternsPart(QIODevice &s)
{
    m_patterns->Clear();
    if (!work_done.PatternsComputed)
        return true;
    // The direction is worked out again from the concordance's language, as in ComputePatterns.
    m_patterns->right_to_left = rightToLeft(GetLCID());
    return m_patterns->ReadFromStream(s);
}
