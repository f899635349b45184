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
//
// Each line gives our time, the peer's and the ratio.

#include "platform/files/file_and_dir_iterator.h"
#include "platform/files/file_chunker.h"
#include "platform/files/file_comparer.h"
#include "platform/runtime/matching_files.h"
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

#include <cstdio>
#include <functional>

namespace {

void say(const QString &line)
{
    std::printf("%s\n", line.toLocal8Bit().constData());
    std::fflush(stdout);
}

bool writeFile(const QString &name, const QByteArray &bytes)
{
    QFile f(name);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

double timeIt(const std::function<void()> &work)
{
    QElapsedTimer t;
    t.start();
    work();
    return double(t.nsecsElapsed()) / 1e6;
}

double timeShell(const QString &command)
{
    return timeIt([&] {
        QProcess p;
        p.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
        p.waitForFinished(-1);
    });
}

void row(const char *what, double ours, double peer, const char *peerName)
{
    say(QStringLiteral("%1: %2 ms; %3 %4 ms; ratio %5")
            .arg(QLatin1String(what))
            .arg(ours, 0, 'f', 0)
            .arg(QLatin1String(peerName))
            .arg(peer, 0, 'f', 0)
            .arg(peer > 0 ? ours / peer : 0.0, 0, 'f', 2));
}

int makeData(const QString &dir)
{
    QProcess p;
    p.start(QStringLiteral("bible"),
            {QStringLiteral("-l10000"), QStringLiteral("gen1:1-rev22:21")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        say(QStringLiteral("the bible program is missing (package bible-kjv)"));
        return 1;
    }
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
    other[other.size() / 2] = char(other[other.size() / 2] ^ 1);
    writeFile(dir + QStringLiteral("/other.txt"), other);
    // 10,000 files cut at line ends, as "split -n l/10000" cuts.
    const qsizetype piece = all.size() / 10000;
    qsizetype from = 0;
    for (int i = 0; i < 10000; ++i) {
        qsizetype to = i == 9999 ? all.size() : all.indexOf('\n', from + piece);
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

int run(const QString &dir)
{
    const QString corpus = dir + QStringLiteral("/kjv25.txt");
    const QString work = dir + QStringLiteral("/work");
    QDir(work).removeRecursively();
    for (const char *sub : {"chunks", "peer", "restored", "joined", "split", "rename"})
        QDir().mkpath(work + u'/' + QLatin1String(sub));

    TFileChunker chunker;
    chunker.ChunkSize = 10 * 1000 * 1000;
    const double chunk =
        timeIt([&] { chunker.MakeChunkFiles(corpus, work + QStringLiteral("/chunks")); });
    const double splitPeer =
        timeShell(QStringLiteral("cd %1/peer && split -b 10M %2 p").arg(work, corpus));
    row("chunk into 10 MB pieces", chunk, splitPeer, "split -b 10M");
    const double restore = timeIt([&] {
        (void)chunker.RestoreAllChunks(chunker.FirstChunk(), work + QStringLiteral("/restored"));
    });
    const double cat = timeShell(QStringLiteral("cat %1/peer/p* > %1/peer/all").arg(work));
    row("restore", restore, cat, "cat");

    dossierkit::TFileJoiner joiner(work + QStringLiteral("/joined"));
    joiner.joiner_settings.base_input_dir = dir + QStringLiteral("/files");
    joiner.joiner_settings.base_output_dir = work + QStringLiteral("/joined");
    joiner.joiner_settings.eot = QStringLiteral("<text #>");
    joiner.joiner_settings.max_size = std::int64_t(10000000) * 1000;
    TFileAndDirIterator walker;
    const double join = timeIt([&] { dossierkit::RunJoiner(walker, joiner, {}, {}); });
    const double catJoin =
        timeShell(QStringLiteral("cat %1/files/* > %2/peer/joined").arg(dir, work));
    row("join 10,000 files", join, catJoin, "cat");

    TFileComparer comparer;
    comparer.FileName1 = corpus;
    comparer.FileName2 = dir + QStringLiteral("/other.txt");
    const double compare = timeIt([&] { (void)comparer.Compare(); });
    const double cmp =
        timeShell(QStringLiteral("cmp %1 %2/other.txt > /dev/null").arg(corpus, dir));
    row("compare two files differing mid-way", compare, cmp, "cmp");

    dossierkit::TFileSplitter splitter;
    splitter.separator = dossierkit::TSplitSeparator::Prepare(QStringLiteral("END"));
    splitter.options.minLines = 5;
    splitter.sourceFolder = dir;
    splitter.destination = work + QStringLiteral("/split");
    dossierkit::TStringAndIntegerRec result;
    const double splitEnd =
        timeIt([&] { splitter.SplitOneFile(dir + QStringLiteral("/end.txt"), result); });
    const double csplit = timeShell(
        QStringLiteral("cd %1/peer && csplit -s -z %2/end.txt '/^END/+1' '{*}'").arg(work, dir));
    row("split at END lines", splitEnd, csplit, "csplit");

    QProcess::execute(
        QStringLiteral("/bin/sh"),
        {QStringLiteral("-c"), QStringLiteral("cp -r %1/files/. %2/rename/").arg(dir, work)});
    TFileAndDirIterator renameWalker;
    renameWalker.HeadDir = work + QStringLiteral("/rename");
    dossierkit::TRenameSettings settings;
    settings.headDir = renameWalker.HeadDir;
    settings.mask = QStringLiteral("SUN#####.txt");
    const double renameTime = timeIt([&] {
        renameWalker.IterateFindingFiles();
        dossierkit::RenameFilesFound(renameWalker, settings, 0, {});
    });
    row("rename 10,000 files by mask", renameTime, 500, "target");

    dossierkit::FileDatesRun dates;
    TFileAndDirIterator datesWalker;
    const double listDates =
        timeIt([&] { dates.ShowDatesAndTimes(datesWalker, dir + QStringLiteral("/files"), true); });
    const double findDates = timeShell(
        QStringLiteral("find %1/files -type f -printf '%TY %Tm %Td %TH\\n' > /dev/null").arg(dir));
    row("list dates of 10,000 files", listDates, findDates, "find -printf");

    const double count = timeIt([&] {
        lx::ListMatchingFiles(dir + QStringLiteral("/files"), QStringLiteral("*.*"), true);
    });
    const double findCount =
        timeShell(QStringLiteral("find %1/files -type f | wc -l > /dev/null").arg(dir));
    row("count 10,000 files", count, findCount, "find | wc -l");

    const QString xml = dir + QStringLiteral("/xml1");
    if (QFile::exists(xml + QStringLiteral("/kjv.xml"))) {
        dossierkit::LemmaListRun lemma;
        dossierkit::SplitLemmaContext(QStringLiteral("<w* </w>"), lemma.markup);
        dossierkit::SplitLemmaContext(QStringLiteral("hw=\"*\""), lemma.attribute);
        dossierkit::SplitLemmaContext(QStringLiteral("c5=\"*\""), lemma.extraAttribute, true);
        dossierkit::SplitLemmaContext(QStringLiteral(">*<"), lemma.word);
        TFileAndDirIterator lemmaWalker;
        const double lemmaTime = timeIt([&] {
            lemma.Run(lemmaWalker, xml, QStringLiteral("*.xml"));
            (void)lemma.lemma_pairs.ProcessAndSaveToFile(work + QStringLiteral("/lemmas.txt"));
        });
        const double grep = timeShell(
            QStringLiteral("grep -o 'hw=\"[^\"]*\"' %1/kjv.xml | sort | uniq -c > /dev/null")
                .arg(xml));
        row("lemma list from the XML", lemmaTime, grep, "grep | sort | uniq -c");
    }
    QDir(work).removeRecursively();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == u"data")
        return makeData(args[2]);
    if (args.size() == 3 && args[1] == u"run")
        return run(args[2]);
    say(QStringLiteral("usage: file_ops_bench data|run DIR"));
    return 2;
}
