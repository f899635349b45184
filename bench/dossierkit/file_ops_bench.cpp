// Benchmarks of the workbench's file operations against their command-line peers.
//
//   file_ops_bench data DIR   makes DIR/kjv25.txt (the KJV 25 times, CR LF, about 107 MB) from
//                             the "bible" program (Debian package bible-kjv), DIR/files/ (the
//                             same text in 10,000 files, cut at line ends), DIR/end.txt (the
//                             text with an "END n" line after every 77 lines) and DIR/other.txt
//                             (kjv25.txt with one byte changed half-way)
//   file_ops_bench run DIR    times chunking, restoring, joining, comparing, splitting,
//                             renaming, dates, counting and (when DIR/xml1/kjv.xml exists,
//                             made by "dossierkit_bench data DIR") the lemma list, each beside
//                             its peer
//   file_ops_bench run DIR OPERATION…
//                             times only the operations named: chunk (with restore), join,
//                             compare, split, rename, dates, count, lemma
//
// Each operation and its peer run in turn, five rounds by default (LX_BENCH_ROUNDS sets it),
// each round from the same starting state. Each line gives the best and the median of our
// times, of the peer's, the ratio of the medians, and our user and system time in the median
// round.

#include "platform/files/file_and_dir_iterator.h"
#include "platform/files/file_chunker.h"
#include "platform/files/file_comparer.h"
#include "platform/files/matching_files.h"
#include "programs/dossierkit/file_dates_run.h"
#include "programs/dossierkit/file_joiner.h"
#include "programs/dossierkit/file_splitter.h"
#include "programs/dossierkit/lemma_list.h"
#include "programs/dossierkit/rename_move.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sys/resource.h>
#include <utility>
#include <vector>

namespace {

// Flushes after each line so that a result shows as soon as its operation ends, even when the
// output goes to a pipe or a file and stdio would otherwise hold it back.
void say(const QString &line)
{
    std::printf("%s\n", line.toLocal8Bit().constData());
    std::fflush(stdout);
}

// True only when the file opened and the write took the whole array. Truncate drops an earlier
// file's content, so a second "data" run leaves no old tail behind a shorter text. The QFile
// closes itself on return.
bool writeFile(const QString &name, const QByteArray &bytes)
{
    QFile f(name);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Wall time of one call in milliseconds, fractions kept: 1,500,000 ns gives 1.5.
double timeIt(const std::function<void()> &work)
{
    QElapsedTimer t;
    t.start();
    work();
    return double(t.nsecsElapsed()) / 1e6;
}

// The time includes starting the shell and whatever it launches, not just the peer's own work,
// which weighs most on very short commands. The -1 turns off the default 30-second limit of
// waitForFinished, so a slow peer is timed to its end.
double timeShell(const QString &command)
{
    return timeIt([&] {
        QProcess p;
        p.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
        p.waitForFinished(-1);
    });
}

// Unset gives 5. The result is at least 1, because atoi turns text that is no number into 0 and
// both 0 and negatives become 1. compared() and the rename loop rely on this: they take the front
// and the middle of their lists without checking for empty ones.
int rounds()
{
    const char *v = std::getenv("LX_BENCH_ROUNDS");
    const int n = v ? std::atoi(v) : 5;
    return n > 0 ? n : 1;
}

// The user and system time of this process so far, in milliseconds.
std::pair<double, double> cpuTimes()
{
    // RUSAGE_SELF leaves child processes out, so the shells started for the peers do not add to
    // our figures. Seconds and microseconds are joined into milliseconds: 2 s and 500,000 µs give
    // 2500.
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return {u.ru_utime.tv_sec * 1e3 + u.ru_utime.tv_usec / 1e3,
            u.ru_stime.tv_sec * 1e3 + u.ru_stime.tv_usec / 1e3};
}

// One round of our side, in milliseconds. The three values stay together so that sorting by wall
// time still leaves each round its own user and system time.
struct Round
{
    double wall = 0, user = 0, sys = 0;
};

// Runs ours and the peer's shell command in turn, each after its prepare (not timed), and
// prints best and median of both.
void compared(const char *what, const std::function<void()> &prepareOurs,
              const std::function<void()> &ours, const std::function<void()> &preparePeer,
              const QString &peerCommand, const char *peerName)
{
    std::vector<Round> mine;
    std::vector<double> peer;
    for (int r = 0; r < rounds(); ++r) {
        prepareOurs();
        Round one;
        // The totals run from the start of the process, so one round's share is the difference of
        // two readings. Both are taken after prepareOurs and before preparePeer, which keeps the
        // clearing of folders out of the figures.
        const auto [user0, sys0] = cpuTimes();
        one.wall = timeIt(ours);
        const auto [user1, sys1] = cpuTimes();
        one.user = user1 - user0;
        one.sys = sys1 - sys0;
        mine.push_back(one);
        preparePeer();
        peer.push_back(timeShell(peerCommand));
    }
    std::sort(mine.begin(), mine.end(),
              [](const Round &a, const Round &b) { return a.wall < b.wall; });
    std::sort(peer.begin(), peer.end());
    // After sorting, the middle index is the median for an odd count: 5 rounds give index 2, the
    // third fastest. An even count takes the slower of the two middle rounds, so 4 rounds also
    // give index 2.
    const Round &median = mine[mine.size() / 2];
    const double peerMedian = peer[peer.size() / 2];
    // Each arg() call fills the lowest-numbered marker still left, so the calls below must keep
    // the order %1 to %9. The peer's median is tested for zero before it divides.
    say(QStringLiteral("%1: %2 ms best, %3 median (user %4, system %5); %6 %7 best, %8 median; "
                       "ratio %9")
            .arg(QLatin1String(what))
            .arg(mine.front().wall, 0, 'f', 0)
            .arg(median.wall, 0, 'f', 0)
            .arg(median.user, 0, 'f', 0)
            .arg(median.sys, 0, 'f', 0)
            .arg(QLatin1String(peerName))
            .arg(peer.front(), 0, 'f', 0)
            .arg(peerMedian, 0, 'f', 0)
            .arg(peerMedian > 0 ? median.wall / peerMedian : 0.0, 0, 'f', 2));
}

int makeData(const QString &dir)
{
    QProcess p;
    p.start(QStringLiteral("bible"),
            {QStringLiteral("-l10000"), QStringLiteral("gen1:1-rev22:21")});
    // waitForFinished also returns false when the program could not be started, so a missing
    // program and one that runs past 60 seconds both end here, before any file is written.
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        say(QStringLiteral("the bible program is missing (package bible-kjv)"));
        return 1;
    }
    // Splitting drops the line feeds, and the loop below puts CR LF in their place. Empty entries
    // are skipped, among them the one that follows a final line feed.
    const QList<QByteArray> lines = p.readAllStandardOutput().split('\n');
    QByteArray one;
    for (const QByteArray &l : lines)
        if (!l.isEmpty())
            one += l + "\r\n";
    QByteArray all;
    for (int i = 0; i < 25; ++i)
        all += one;
    QDir().mkpath(dir + QStringLiteral("/files"));
    writeFile(dir + QStringLiteral("/kjv25.txt"), all);
    QByteArray other = all;
    // Flipping the lowest bit guarantees a different byte whatever was there, and the length stays
    // the same. A comparison therefore cannot settle the matter by size and has to read up to the
    // middle.
    other[other.size() / 2] = char(other[other.size() / 2] ^ 1);
    writeFile(dir + QStringLiteral("/other.txt"), other);
    // 10,000 files cut at line ends, as "split -n l/10000" cuts.
    const qsizetype piece = all.size() / 10000;
    qsizetype from = 0;
    for (int i = 0; i < 10000; ++i) {
        // Looks for the first line end at least one piece further on. With a piece of 10,700 bytes
        // and a line feed at 10,750, the first file gets bytes 0 to 10,750 and the next starts at
        // 10,751.
        qsizetype to = i == 9999 ? all.size() : all.indexOf('\n', from + piece);
        // Moves past the line feed so that it stays with its own line; min() holds the end at the
        // text's size for the last file. Pieces run longer than the even share, so the text can be
        // used up early: indexOf then gives -1 and the remaining files are written empty, which
        // keeps their number at 10,000.
        to = to < 0 ? all.size() : std::min(all.size(), to + 1);
        writeFile(dir + QStringLiteral("/files/x%1").arg(i, 5, 10, QLatin1Char('0')),
                  all.mid(from, to - from));
        from = to;
    }
    QByteArray end;
    int n = 0, texts = 0;
    for (qsizetype at = 0; at < all.size();) {
        const qsizetype nl = all.indexOf('\n', at);
        const qsizetype stop = nl < 0 ? all.size() : nl + 1;
        end += all.mid(at, stop - at);
        at = stop;
        if (++n % 77 == 0)
            end += "END " + QByteArray::number(++texts) + "\r\n";
    }
    writeFile(dir + QStringLiteral("/end.txt"), end);
    say(QStringLiteral("made %1 bytes, 10,000 files and %2 texts").arg(all.size()).arg(texts));
    return 0;
}

int run(const QString &dir, const QStringList &only)
{
    // With no operations named, everything runs. The names are matched exactly, and one that
    // matches nothing is passed over silently.
    const auto wanted = [&](const char *name) {
        return only.isEmpty() || only.contains(QLatin1String(name));
    };
    const QString corpus = dir + QStringLiteral("/kjv25.txt");
    const QString work = dir + QStringLiteral("/work");
    // Clears what an interrupted earlier run may have left. Everything the benchmarks write goes
    // below this folder, so the data files next to it stay unchanged from round to round.
    QDir(work).removeRecursively();
    for (const char *sub : {"chunks", "peer", "restored", "joined", "split", "rename"})
        QDir().mkpath(work + u'/' + QLatin1String(sub));

    // Removes the folder with its content and makes it anew, since the operations and shell
    // commands expect it to exist.
    const auto emptied = [](const QString &folder) {
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
    };
    if (wanted("chunk")) {
        TFileChunker chunker;
        chunker.ChunkSize = 10 * 1000 * 1000;
        compared(
            "chunk into 10 MB pieces", [&] { emptied(work + QStringLiteral("/chunks")); },
            [&] { chunker.MakeChunkFiles(corpus, work + QStringLiteral("/chunks")); },
            [&] { emptied(work + QStringLiteral("/peer")); },
            QStringLiteral("cd %1/peer && split -b 10M %2 p").arg(work, corpus), "split -b 10M");
        // Depends on the chunk benchmark just above: the same chunker supplies FirstChunk(), and
        // the last round's chunks are still on disk. The peer likewise reads the pieces its split
        // left in "peer", so its prepare step removes only the joined file. That file is named
        // "all" so that the pattern p* does not pick it up.
        compared(
            "restore", [&] { emptied(work + QStringLiteral("/restored")); },
            [&] {
                (void)chunker.RestoreAllChunks(chunker.FirstChunk(),
                                               work + QStringLiteral("/restored"));
            },
            [&] { QFile::remove(work + QStringLiteral("/peer/all")); },
            QStringLiteral("cat %1/peer/p* > %1/peer/all").arg(work), "cat");
    }

    if (wanted("join")) {
        compared(
            "join 10,000 files", [&] { emptied(work + QStringLiteral("/joined")); },
            [&] {
                dossierkit::TFileJoiner joiner(work + QStringLiteral("/joined"));
                joiner.joiner_settings.base_input_dir = dir + QStringLiteral("/files");
                joiner.joiner_settings.base_output_dir = work + QStringLiteral("/joined");
                joiner.joiner_settings.eot = QStringLiteral("<text #>");
                // The cast makes the multiplication 64-bit. The product, 10,000,000,000, does not
                // fit a 32-bit int, which ends at 2,147,483,647.
                joiner.joiner_settings.max_size = std::int64_t(10000000) * 1000;
                TFileAndDirIterator walker;
                dossierkit::RunJoiner(walker, joiner, {}, {});
            },
            [&] { QFile::remove(work + QStringLiteral("/peer/joined")); },
            QStringLiteral("cat %1/files/* > %2/peer/joined").arg(dir, work), "cat");
    }

    if (wanted("compare")) {
        compared(
            "compare two files differing mid-way", [] {},
            [&] {
                TFileComparer comparer;
                comparer.FileName1 = corpus;
                comparer.FileName2 = dir + QStringLiteral("/other.txt");
                (void)comparer.Compare();
            },
            [] {}, QStringLiteral("cmp %1 %2/other.txt > /dev/null").arg(corpus, dir), "cmp");
    }

    if (wanted("split")) {
        // Built once, outside the timing, and used for every round. The result is declared here
        // too, so that the number of pieces can be printed after the rounds.
        dossierkit::TFileSplitter splitter;
        splitter.separator = dossierkit::TSplitSeparator::Prepare(QStringLiteral("END"));
        splitter.options.minLines = 5;
        splitter.sourceFolder = dir;
        splitter.destination = work + QStringLiteral("/split");
        dossierkit::TStringAndIntegerRec result;
        compared(
            "split at END lines", [&] { emptied(work + QStringLiteral("/split")); },
            [&] {
                // The splitter outlives the round, so its list is emptied to keep earlier rounds'
                // entries from piling up.
                splitter.SplitResults.clear();
                splitter.SplitOneFile(dir + QStringLiteral("/end.txt"), result);
            },
            [&] { emptied(work + QStringLiteral("/peer")); },
            QStringLiteral("cd %1/peer && csplit -s -z %2/end.txt '/^END/+1' '{*}'").arg(work, dir),
            "csplit");
        say(QStringLiteral("  %1 pieces").arg(result.pieces));
    }

    if (wanted("rename")) {
        // There is no peer here, so the loop keeps its own times instead of going through
        // compared().
        std::vector<double> times;
        for (int r = 0; r < rounds(); ++r) {
            emptied(work + QStringLiteral("/rename"));
            // Renaming uses up its input, so each round gets a fresh copy of the files. The
            // copying is finished before the timer starts.
            QProcess::execute(QStringLiteral("/bin/sh"),
                              {QStringLiteral("-c"),
                               QStringLiteral("cp -r %1/files/. %2/rename/").arg(dir, work)});
            TFileAndDirIterator renameWalker;
            renameWalker.HeadDir = work + QStringLiteral("/rename");
            dossierkit::TRenameSettings settings;
            settings.headDir = renameWalker.HeadDir;
            settings.mask = QStringLiteral("SUN#####.txt");
            // Covers both finding the files and renaming them, as the second call works on what
            // the walker has found.
            times.push_back(timeIt([&] {
                renameWalker.IterateFindingFiles();
                dossierkit::RenameFilesFound(renameWalker, settings, 0, {});
            }));
        }
        std::sort(times.begin(), times.end());
        // The target is only printed beside the times; missing it does not change the exit code.
        say(QStringLiteral("rename 10,000 files by mask: %1 ms best, %2 median; target 500 ms")
                .arg(times.front(), 0, 'f', 0)
                .arg(times[times.size() / 2], 0, 'f', 0));
    }

    if (wanted("dates")) {
        // The %TY, %Tm and other find codes pass through arg() untouched, because it replaces only
        // a percent sign followed by a digit (or by L and a digit).
        compared(
            "list dates of 10,000 files", [] {},
            [&] {
                dossierkit::FileDatesRun dates;
                TFileAndDirIterator datesWalker;
                dates.ShowDatesAndTimes(datesWalker, dir + QStringLiteral("/files"), true);
            },
            [] {},
            QStringLiteral("find %1/files -type f -printf '%TY %Tm %Td %TH\\n' > /dev/null")
                .arg(dir),
            "find -printf");
    }

    if (wanted("count")) {
        compared(
            "count 10,000 files", [] {},
            [&] {
                lx::ListMatchingFiles(dir + QStringLiteral("/files"), QStringLiteral("*.*"), true);
            },
            [] {}, QStringLiteral("find %1/files -type f | wc -l > /dev/null").arg(dir),
            "find | wc -l");
    }

    const QString xml = dir + QStringLiteral("/xml1");
    // Without kjv.xml this step is left out with no message, even when "lemma" was named.
    if (wanted("lemma") && QFile::exists(xml + QStringLiteral("/kjv.xml"))) {
        dossierkit::LemmaListRun lemma;
        dossierkit::SplitLemmaContext(QStringLiteral("<w* </w>"), lemma.markup);
        dossierkit::SplitLemmaContext(QStringLiteral("hw=\"*\""), lemma.attribute);
        dossierkit::SplitLemmaContext(QStringLiteral("c5=\"*\""), lemma.extraAttribute, true);
        dossierkit::SplitLemmaContext(QStringLiteral(">*<"), lemma.word);
        compared(
            "lemma list from the XML", [] {},
            [&] {
                // Each round works on a copy of the prepared object, so the pairs gathered in one
                // round do not carry over into the next. Splitting the patterns is done once above
                // and not timed; saving the list is part of the time.
                dossierkit::LemmaListRun run = lemma;
                TFileAndDirIterator lemmaWalker;
                run.Run(lemmaWalker, xml, QStringLiteral("*.xml"));
                (void)run.lemma_pairs.ProcessAndSaveToFile(work + QStringLiteral("/lemmas.txt"));
            },
            [] {},
            QStringLiteral("grep -o 'hw=\"[^\"]*\"' %1/kjv.xml | sort | uniq -c > /dev/null")
                .arg(xml),
            "grep | sort | uniq -c");
    }
    QDir(work).removeRecursively();
    return 0;
}

} // namespace

// The exit code is 0 when done, 1 when the text could not be obtained and 2 for a wrong call.
// "data" takes exactly one folder. For "run", whatever follows the folder is the list of
// operations: "run DIR chunk join" passes chunk and join, while "run DIR" passes an empty list,
// which means all of them.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == u"data")
        return makeData(args[2]);
    if (args.size() >= 3 && args[1] == u"run")
        return run(args[2], args.mid(3));
    say(QStringLiteral("usage: file_ops_bench data DIR | run DIR [OPERATION…]"));
    return 2;
}
