// Makes a concordance of WORD over the texts named (headless, case-insensitive, whole words, 80
// characters a line, no derived list computed during the run), then times each derived list
// on it, one step after the other, and prints one line per step: "name ms=N" plus what the step
// adds. With --words FILE, each line's words at positions 45 to 55 go to FILE for the peers;
// with --patterns FILE, the pattern rows go to FILE (to compare the list between builds).
//
//   derived_bench [--words FILE] [--patterns FILE] [--pairwise] WORD PATH...
//
// Steps: make (MakeConcordance), clusters (2 to 4 words, window 5 and 5), clusters_wide (2 to 5
// words, window 8 and 8, for the samples), link5000 and link50000 (linking related clusters
// among the 5,000 and the 50,000 most frequent of them, the two in turn, many times; link_ms
// is the least processor time of a linking; with --pairwise also the pairwise way over the
// 5,000), patterns. A further derived list is one more entry of the steps table.

#include "bench/bench_support.h"
#include "bench/hit_words.h"
#include "concordance/concordance_holder.h"
#include "framework/chosenfilesbaseU_new.h"
#include "framework/tag_handling_general.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/system/globals.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <vector>

namespace {

int usage()
{
    std::fprintf(
        stderr,
        "usage: derived_bench [--words FILE] [--patterns FILE] [--pairwise] WORD PATH...\n");
    return 2;
}

// One timed step: its name and what it does; it gives the extra text of its line.
struct Step
{
    const char *name;
    std::function<QString()> run;
};

// The first n clusters of the list (the most frequent), without their links: what a cluster
// list of n entries links.
std::vector<TClusterEntryRec> firstClusters(const TConcordanceClusterList &list, int n)
{
    std::vector<TClusterEntryRec> out;
    for (int i = 0; i < list.Count() && int(out.size()) < n; ++i) {
        TClusterEntryRec c = list.ClusterData(i);
        c.related_line.clear();
        out.push_back(std::move(c));
    }
    return out;
}

// This thread's processor time in ms: other work on a loaded machine does not lengthen it.
double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// One linking of a copy of the clusters (the pairwise way when asked): its processor time in
// ms; links gets the number of related entries made.
double linkOnce(const std::vector<TClusterEntryRec> &clusters, bool pairwise, qint64 &links)
{
    std::vector<TClusterEntryRec> copy = clusters;
    std::vector<TClusterEntryRec *> p;
    p.reserve(copy.size());
    for (TClusterEntryRec &c : copy)
        p.push_back(&c);
    const double start = cpuMs();
    if (pairwise)
        LinkRelatedClustersPairwise(p);
    else
        LinkRelatedClusters(p);
    const double ms = cpuMs() - start;
    links = 0;
    for (const TClusterEntryRec &c : copy)
        links += c.related_line.isEmpty() ? 0 : 1 + c.related_line.count(u',');
    return ms;
}

// What the linkings of one sample gave: its related entries, the least processor time of a
// linking and how many linkings there were.
struct Linking
{
    qint64 links = 0;
    double bestMs = -1;
    int rounds = 0;

    QString line(size_t clusters) const
    {
        return QStringLiteral("clusters=%1 links=%2 link_ms=%3 rounds=%4")
            .arg(clusters)
            .arg(links)
            .arg(bestMs, 0, 'f', 3)
            .arg(rounds);
    }
};

// Links the samples in turn, three times each in a row, round after round: at least 5 rounds,
// and on until they took 2 s of processor time together (at most 200 rounds). In turn, a
// change of load on the machine falls on every sample alike; three in a row, a sample's later
// linkings find its data in the caches, as a linking repeated on its own would; and the least
// time of many is steady even when other work on the core evicts that data now and then.
std::vector<Linking> linkedInTurn(const std::vector<std::vector<TClusterEntryRec>> &samples)
{
    std::vector<Linking> out(samples.size());
    double spent = 0;
    for (int round = 0; round < 200 && (round < 5 || spent < 2000); ++round) {
        for (size_t k = 0; k < samples.size(); ++k) {
            Linking &l = out[k];
            for (int again = 0; again < 3; ++again) {
                const double ms = linkOnce(samples[k], false, l.links);
                spent += ms;
                l.bestMs = l.bestMs < 0 ? ms : std::min(l.bestMs, ms);
                ++l.rounds;
            }
        }
    }
    return out;
}

// Each pattern row as one line: word TAB frequency for positions 45 to 55, tab-separated.
bool writePatternRows(const TPatternsList &list, const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    for (int r = 0; r < list.Count(); ++r) {
        const TPatternEntryRec row = list.PatternData(r);
        QStringList cells;
        for (int k = 0; k < lxpattern::Positions; ++k)
            cells << row.ws[size_t(k)] << QString::number(row.freqs[size_t(k)]);
        f.write((cells.join(u'\t') + u'\n').toUtf8());
    }
    return f.error() == QFileDevice::NoError;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    if (!lxbench::UseHomeIn(home))
        return 1;
    Global_run_without_error_messages = true;
    SetCurrentTool(1);

    QString wordsFile;
    QString patternsFile;
    bool pairwise = false;
    QStringList rest;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == u"--words" && i + 1 < args.size())
            wordsFile = args[++i];
        else if (args[i] == u"--patterns" && i + 1 < args.size())
            patternsFile = args[++i];
        else if (args[i] == u"--pairwise")
            pairwise = true;
        else
            rest << args[i];
    }
    if (rest.size() < 2)
        return usage();

    TConcSettingsRec32 conc{};
    GetConcSaveRec(&conc);
    conc.entries_wanted_per_sw = INT32_MAX;
    conc.characters_to_save_on_disk = 80;
    conc.allowed_last_word_gap = -1;
    conc.exclusion_words_in_use = 0;
    conc.context_words_in_use = 0;
    conc.cluster_window_left = conc.cluster_window_right = 5;
    conc.min_cluster_length = 2;
    conc.max_cluster_length = 4;
    conc.min_collocate_frequency = 1;
    SetConcSaveRec(conc);
    // The run itself computes no derived list: each is timed below on its own.
    SetFastMinimalProcessing(true);

    TLXFileDetails chosen(false, lxtool::duomatch);
    for (qsizetype i = 1; i < rest.size(); ++i)
        if (!chosen.ToolAddAFile(QFileInfo(rest[i]).absoluteFilePath()))
            std::fprintf(stderr, "derived_bench: cannot read %s\n", qPrintable(rest[i]));

    TTextTagHandler tags(1033, 1252);
    TConcordanceHolder holder(nullptr, nullptr, &tags, nullptr);
    TSearchWordItems sw(1033);
    sw.AddedSearchWords(rest[0]);
    TContextWordItems cw(1033);
    TExclusionWordItems ew(1033);
    TTagContextWordItems tw(1033);
    std::int32_t converted = 0;
    bool ok = true;

    // The linking samples: the 5,000 and the 50,000 most frequent clusters, linked in turn.
    std::vector<std::vector<TClusterEntryRec>> samples;
    std::vector<Linking> linkings;
    const std::vector<Step> steps = {
        {"make",
         [&] {
             ok = holder.MakeConcordance({}, {}, chosen, sw, cw, ew, tw, 0, converted,
                                         lxlist::Concordance, TBatchMode::bm_none, false, false);
             return QStringLiteral("lines=%1").arg(holder.Concordance()->Count());
         }},
        {"clusters",
         [&] {
             holder.fSettings.min_cluster_length = 2;
             holder.fSettings.max_cluster_length = 4;
             holder.ComputeClusters(true);
             return QStringLiteral("clusters=%1").arg(holder.ClusterList()->Count());
         }},
        // More clusters for the linking samples: 2 to 5 words, window 8 and 8.
        {"clusters_wide",
         [&] {
             holder.fSettings.cluster_window_left = holder.fSettings.cluster_window_right = 8;
             holder.fSettings.max_cluster_length = 5;
             holder.ComputeClusters(true);
             return QStringLiteral("clusters=%1").arg(holder.ClusterList()->Count());
         }},
        {"link5000",
         [&] {
             samples = {firstClusters(*holder.ClusterList(), 5000),
                        firstClusters(*holder.ClusterList(), 50000)};
             linkings = linkedInTurn(samples);
             return linkings[0].line(samples[0].size());
         }},
        {"link50000", [&] { return linkings[1].line(samples[1].size()); }},
        {"pairwise5000",
         [&] {
             if (!pairwise)
                 return QStringLiteral("skipped");
             Linking l;
             l.bestMs = linkOnce(samples[0], true, l.links);
             l.rounds = 1;
             return l.line(samples[0].size());
         }},
        {"patterns",
         [&] {
             holder.ComputePatterns();
             return QStringLiteral("rows=%1").arg(holder.PatternList()->Count());
         }},
        {"plot",
         [&] {
             QString error;
             const bool made = holder.ComputePlot(false, &error);
             return QStringLiteral("rows=%1 made=%2%3")
                 .arg(holder.ConcPlotList()->Count())
                 .arg(made ? 1 : 0)
                 .arg(error.isEmpty() ? QString() : QStringLiteral(" error=") + error);
         }},
    };
    for (const Step &step : steps) {
        QElapsedTimer t;
        t.start();
        const QString extra = step.run();
        std::printf("%s ms=%lld %s\n", step.name, static_cast<long long>(t.elapsed()),
                    qPrintable(extra));
        std::fflush(stdout);
    }
    if (!wordsFile.isEmpty() && !lxbench::WriteHitWordsFile(*holder.Concordance(), wordsFile)) {
        std::fprintf(stderr, "derived_bench: cannot write %s\n", qPrintable(wordsFile));
        ok = false;
    }
    if (!patternsFile.isEmpty() && !writePatternRows(*holder.PatternList(), patternsFile)) {
        std::fprintf(stderr, "derived_bench: cannot write %s\n", qPrintable(patternsFile));
        ok = false;
    }
    std::printf("peak_kib=%ld\n", lxbench::peakKiB());
    home.remove();
    std::fflush(nullptr);
    std::_Exit(ok ? 0 : 1);
}
