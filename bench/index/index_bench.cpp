// Makes, extends and queries a word-list index (the word-list tool, list kind 23) headless, and
// prints times, counts, the files' sizes and peak memory; also the way to try an index without
// the program.
//
//   index_bench make INDEX PATH...    a new index of the texts (the four files are replaced)
//   index_bench add INDEX PATH...     adds the texts to the index
//   index_bench query INDEX WORD...   opens the index and lists every place of each word
//   index_bench clusters INDEX        the 2- to 5-word clusters of every word
//   index_bench relationships INDEX   every pair within 5 words each side, with 11 measures
//   index_bench window INDEX SIZE RUNS  the moving window
//
// INDEX is the index's file name (its extension becomes ".tokens", ".types", ".stats" and
// ".markup"). Words are looked up as the index holds them (upper case). query prints, per word,
// its places and the microseconds taken to list them (text number and position of each) with
// the index loaded; --list also prints the places, one "text<TAB>position" a line. The settings
// live in a temporary folder of their own.

#include "bench/bench_support.h"
#include "bench/chosen_paths.h"
#include "framework/batch_procs.h"
#include "framework/chosenfilesbaseU_new.h"
#include "framework/tag_handling_general.h"
#include "lexis/index_contexts.h"
#include "lexis/index_handler.h"
#include "lexis/vocabler_holder.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/settings_library/settings_file.h"
#include "platform/system/globals.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

int usage()
{
    std::fprintf(stderr,
                 "usage: index_bench make|add INDEX PATH... | query [--list] INDEX WORD... | "
                 "clusters|relationships INDEX | window INDEX SIZE RUNS\n");
    return 2;
}

qint64 filesBytes(const TIndexHandler &h)
{
    qint64 n = 0;
    for (const QString &f :
         {h.TokensFileName(), h.TypesFileName(), h.StatsFileName(), h.MarkupFileName()})
        n += QFileInfo(f).size();
    return n;
}

int makeOrAdd(bool make, const QString &name, const QStringList &paths)
{
    TLXFileDetails chosen(false, 0);
    for (const QString &p : paths)
        if (lxbench::AddPath(chosen, p) == 0)
            std::fprintf(stderr, "index_bench: nothing to read in %s\n", qPrintable(p));
    TTextTagHandler tags(1033, 1252);
    tags.LoadCurrentTextMarkers();
    T_WholeVocablerHolder holder(nullptr, nullptr, &tags, nullptr);
    QElapsedTimer timer;
    timer.start();
    holder.StartAnIndexHandler(name, make ? 0 : 1);
    TIndexHandler &h = *holder.IndexHandler();
    if (make)
        for (const QString &f :
             {h.TokensFileName(), h.TypesFileName(), h.StatsFileName(), h.MarkupFileName()})
            QFile::remove(f);
    std::int32_t caller = 0;
    const bool ok = h.LoadedTheFiles() &&
                    holder.MakeVocabler(chosen, TBatchMode::bm_none, lxlist::IndexWordList, caller);
    const qint64 ms = timer.elapsed();
    std::printf("%s texts=%d tokens=%d types=%d bytes=%lld ms=%lld peak_kib=%ld\n",
                ok ? "ok" : "failed", h.NumberOfTexts(), h.TotalTokensInIndex(), h.NumberOfTypes(),
                static_cast<long long>(filesBytes(h)), static_cast<long long>(ms),
                lxbench::peakKiB());
    if (!ok && !h.LastError().isEmpty())
        std::fprintf(stderr, "index_bench: %s\n", qPrintable(h.LastError()));
    return ok ? 0 : 1;
}

int query(const QString &name, const QStringList &words, bool list)
{
    T_WholeVocablerHolder holder;
    QElapsedTimer timer;
    timer.start();
    holder.StartAnIndexHandler(name, 2);
    TIndexHandler &h = *holder.IndexHandler();
    if (!h.LoadedTheFiles()) {
        std::fprintf(stderr, "index_bench: %s\n", qPrintable(h.LastError()));
        return 1;
    }
    std::printf("loaded tokens=%d types=%d ms=%lld\n", h.TotalTokensInIndex(), h.NumberOfTypes(),
                static_cast<long long>(timer.elapsed()));
    for (const QString &w : words) {
        std::vector<std::pair<std::int32_t, std::int32_t>> places;
        timer.restart();
        const std::int32_t type = h.WordNumberFromWord(w);
        h.ForEachTokenOf(type, [&](std::int32_t, const TIndexTokenRec &r) {
            places.emplace_back(r.text, r.position);
            return true;
        });
        const qint64 us = timer.nsecsElapsed() / 1000;
        std::printf("%s places=%zu us=%lld\n", qPrintable(w), places.size(),
                    static_cast<long long>(us));
        if (list)
            for (const auto &[text, pos] : places)
                std::printf("%d\t%d\n", text, pos);
    }
    return 0;
}

// Times one computation on the loaded index (the loading not included) and prints its counts.
int compute(const QString &what, const QString &name, const QStringList &rest)
{
    T_WholeVocablerHolder holder;
    holder.StartAnIndexHandler(name, 2);
    TIndexHandler &h = *holder.IndexHandler();
    if (!h.LoadedTheFiles()) {
        std::fprintf(stderr, "index_bench: %s\n", qPrintable(h.LastError()));
        return 1;
    }
    QElapsedTimer timer;
    timer.start();
    const std::clock_t cpu0 = std::clock();
    if (what == u"clusters") {
        TIndexComputeOptions o;
        o.cluster_min = 2;
        o.cluster_max = 5;
        long long clusters = 0;
        long long occurrences = 0;
        // A digest of every cluster in the order given, to compare runs of different builds.
        std::uint64_t digest = 0xCBF29CE484222325ull;
        const auto mix = [&digest](std::int64_t v) {
            digest = (digest ^ std::uint64_t(v)) * 0x100000001B3ull;
        };
        if (!ComputeClusters(
                h, o, [&](const TIndexTypeRec &node, int, int tree, const TNeighbourRec &c, float) {
                    ++clusters;
                    occurrences += c.frequency;
                    mix(node.type_number);
                    mix(tree);
                    mix(c.frequency);
                    mix(c.texts);
                    for (const std::int32_t w : c.words)
                        mix(w);
                }))
            return 1;
        std::printf("clusters=%lld occurrences=%lld digest=%016llx ms=%lld\n", clusters,
                    occurrences, static_cast<unsigned long long>(digest),
                    static_cast<long long>(timer.elapsed()));
    } else if (what == u"relationships") {
        TRelation_settings32 s{};
        s.left_and_right = 1;
        s.span = 5;
        s.min_joint = 1;
        s.one_measure_suffices = 1;
        for (float &m : s.min_strength)
            m = -1e30f;
        TRelationshipsList list(&holder, h.IndexWords(), 0, s, name);
        if (!ComputeMIAssociation(h, s, TIndexComputeOptions{}, list))
            return 1;
        std::printf("pairs=%d ms=%lld\n", list.Count(), static_cast<long long>(timer.elapsed()));
    } else if (what == u"window" && rest.size() == 2) {
        QString message;
        auto mw = ComputeMovingWindow(h, rest[0].toInt(), rest[1].toInt(), {}, &message);
        if (!mw) {
            std::fprintf(stderr, "index_bench: %s\n", qPrintable(message));
            return 1;
        }
        const long long ms = timer.elapsed();
        const long long cpuMs = (std::clock() - cpu0) * 1000LL / CLOCKS_PER_SEC;
        // A digest of every window's words, shared words and overlap, to compare builds.
        std::uint64_t digest = 0xCBF29CE484222325ull;
        const auto mix = [&digest](std::uint64_t v) { digest = (digest ^ v) * 0x100000001B3ull; };
        size_t windows = 0;
        for (const auto &run : mw->PlotData().windows) {
            windows += run.size();
            for (const TMovingWindowRec &w : run) {
                mix(std::uint64_t(w.start_token) << 32 | std::uint32_t(w.end_token));
                for (const TCardinalAndFreq &word : w.words.Items())
                    mix(std::uint64_t(word.cardinal) << 32 | std::uint32_t(word.freq));
                for (const std::uint32_t type : w.overlap_words)
                    mix(type);
            }
        }
        for (const auto &run : mw->PlotData().overlaps)
            for (const float v : run)
                mix(std::bit_cast<std::uint32_t>(v));
        std::printf("windows=%zu digest=%016llx ms=%lld cpu_ms=%lld\n", windows,
                    static_cast<unsigned long long>(digest), ms, cpuMs);
    } else {
        return usage();
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    if (!lxbench::UseHomeIn(home))
        return 1;
    Global_run_without_error_messages = true;
    // Runs as the word-list tool (0).
    SetCurrentTool(0);
    SetTextSettings(lxsettings::DefaultTextSettings());

    QStringList args = app.arguments().mid(1);
    if (args.size() < 2)
        return usage();
    const QString command = args.takeFirst();
    int rc = 2;
    if (command == u"make" || command == u"add") {
        if (args.size() < 2)
            return usage();
        const QString name = args.takeFirst();
        rc = makeOrAdd(command == u"make", name, args);
    } else if (command == u"query") {
        const bool list = args.first() == u"--list";
        if (list)
            args.removeFirst();
        if (args.size() < 2)
            return usage();
        const QString name = args.takeFirst();
        rc = query(name, args, list);
    } else if (command == u"clusters" || command == u"relationships" || command == u"window") {
        const QString name = args.takeFirst();
        rc = compute(command, name, args);
    } else {
        return usage();
    }
    home.remove();
    std::fflush(nullptr);
    std::_Exit(rc);
}
