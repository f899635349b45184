// Generated concordance lines sorted on three levels (the first word right of the hit by
// locale, ignoring case; the text's file name; the word number), timed against GNU sort of the
// same keys written as a tab-separated file; then the list's stream saved and read back, timed
// against cp of the same bytes. Each round runs both in turn; best and median are reported.
// Last, the sort of a quarter, a half and all of the lines shows how its time grows.
// With --file F.cnc the lines are those of a saved concordance instead of generated ones.
//   concordance_list_bench [--lines N] [--rounds R] [--seed S] [--file F.cnc]

#include "bench/bench_support.h"
#include "concordance/concordance_holder.h"
#include "concordance/concordance_list.h"
#include "concordance/kwicker_filenamelist.h"
#include "platform/system/globals.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

QString makeWord(lxbench::Rng &rng)
{
    static const char16_t letters[] = u"abcdefghijklmnopqrstuvwxyz\u00e9\u00e8\u00fc\u00f1";
    QString w;
    const int n = 2 + rng.below(8);
    for (int i = 0; i < n; ++i)
        w += QChar(letters[rng.below(30)]);
    if (rng.below(5) == 0)
        w[0] = w[0].toUpper();
    return w;
}

double runProcess(const QString &program, const QStringList &args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    p.setProcessEnvironment(env);
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    p.waitForFinished(-1);
    const double s = double(t.nsecsElapsed()) / 1e9;
    if (p.exitCode() != 0)
        std::fprintf(stderr, "%s failed\n", qPrintable(program));
    return s;
}

// The sort keys of a saved concordance's lines as the generated ones are written: the word
// right of the hit, the file's index and the word number, tab-separated, a line each.
QByteArray keysOf(const TConcordanceList &list)
{
    QByteArray keyText;
    for (int i = 0; i < list.Count(); ++i) {
        const TKwickerEntryRec &d = list.Line(i)->data();
        const auto &right = d.base.fixed_sort_positions[6];
        const QString word =
            right.coll_length > 0
                ? d.conc_line.mid(d.base.midpoint + right.start_position, right.coll_length)
                : QString();
        keyText += word.toUtf8() + '\t' + QByteArray::number(d.base.filenum_1_based_original - 1) +
                   '\t' + QByteArray::number(d.base.word_num) + '\n';
    }
    return keyText;
}

} // namespace

int main(int argc, char **argv)
{
    // The settings a saved concordance is read with live in a folder of their own.
    QTemporaryDir home;
    if (!lxbench::UseHomeIn(home))
        return 1;
    QCoreApplication app(argc, argv);
    int lines = 1000000;
    int rounds = 5;
    std::uint64_t seed = 42;
    QString given;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QStringLiteral("--lines"))
            lines = args[i + 1].toInt();
        else if (args[i] == QStringLiteral("--rounds"))
            rounds = args[i + 1].toInt();
        else if (args[i] == QStringLiteral("--seed"))
            seed = args[i + 1].toULongLong();
        else if (args[i] == QStringLiteral("--file"))
            given = args[i + 1];
    }
    QTemporaryDir dir;
    lxbench::Rng rng(seed);
    std::vector<QString> vocabulary(20000);
    for (QString &w : vocabulary)
        w = makeWord(rng);

    TKwickerFilenamelist generatedFiles(nullptr, 0);
    TConcordanceList generated(nullptr, 0);
    std::unique_ptr<TConcordanceHolder> holder;
    TKwickerFilenamelist *filesOf = &generatedFiles;
    TConcordanceList *listOf = &generated;
    if (!given.isEmpty()) {
        SetCurrentTool(1);
        holder = std::make_unique<TConcordanceHolder>(nullptr, nullptr, nullptr, nullptr);
        if (!holder->ReadWholeFromFile(given, 1).ok) {
            std::fprintf(stderr, "concordance_list_bench: cannot read %s\n", qPrintable(given));
            return 1;
        }
        filesOf = holder->fTextFilesWithSearchWord();
        listOf = holder->Concordance();
        lines = listOf->Count();
    }
    TKwickerFilenamelist &files = *filesOf;
    TConcordanceList &list = *listOf;
    const int texts = 200;
    if (!holder) {
        for (int f = 0; f < texts; ++f)
            files.Add(std::make_unique<TKwickerFilenameEntry>(
                &files, 1000, QStringLiteral("/texts/f%1.txt").arg(f, 5, 10, QChar(u'0')), 0.0, 22,
                3, f));
        list.SetUnicode(true);
        list.SetLCID(1033);
        list.fileNames = &files;
    }
    QFile keys(dir.filePath(QStringLiteral("keys.tsv")));
    if (!keys.open(QIODevice::WriteOnly))
        return 1;
    QByteArray keyText = holder ? keysOf(list) : QByteArray();
    for (int i = 0; !holder && i < lines; ++i) {
        TKwickerEntryRec r;
        QString text;
        QList<int> starts;
        QString right;
        for (int k = 0; k < 11; ++k) {
            const QString &w = vocabulary[size_t(rng.below(int(vocabulary.size())))];
            if (k)
                text += u' ';
            starts << int(text.size());
            text += w;
            if (k == 6)
                right = w;
        }
        r.conc_line = text;
        r.base.midpoint = std::int16_t(starts[5]);
        for (int k = 0; k < 11; ++k) {
            const int end = k < 10 ? starts[k + 1] - 1 : int(text.size());
            r.base.fixed_sort_positions[k] = {std::int16_t(starts[k] - starts[5]),
                                              std::int16_t(end - starts[k]), 0, 0};
        }
        r.base.filenum_1_based_original = 1 + rng.below(texts);
        r.base.word_num = rng.below(1000000);
        r.base.byte_position = std::int32_t(rng.next() & 0x7FFFFFFF);
        r.base.has_percent = 1;
        keyText += right.toUtf8() + '\t' + QByteArray::number(r.base.filenum_1_based_original - 1) +
                   '\t' + QByteArray::number(r.base.word_num) + '\n';
        list.Add(std::make_unique<TConcordanceEntry>(&list, nullptr, std::move(r)));
    }
    keys.write(keyText);
    keys.close();
    keyText.clear();
    std::printf("lines %d, rounds %d%s%s\n", lines, rounds, holder ? ", from " : "",
                qPrintable(QFileInfo(given).fileName()));

    std::vector<double> ours, gnu, save, read, copy;
    const QString streamFile = dir.filePath(QStringLiteral("list.bin"));
    for (int round = 0; round < rounds; ++round) {
        // A fresh random order: by the random byte positions (not timed).
        list.Set3ConcSorts(30, 0, 0, 0);
        list.DoASort(-1, 0, list.Count() - 1);
        list.Set3ConcSorts(6, 13, 18, 2);
        QElapsedTimer t;
        t.start();
        list.DoASort(-1, 0, list.Count() - 1);
        ours.push_back(double(t.nsecsElapsed()) / 1e9);
        gnu.push_back(
            runProcess(QStringLiteral("sort"),
                       {QStringLiteral("--parallel=1"), QStringLiteral("-s"), QStringLiteral("-f"),
                        QStringLiteral("-t"), QStringLiteral("\t"), QStringLiteral("-k1,1"),
                        QStringLiteral("-k2,2n"), QStringLiteral("-k3,3n"),
                        dir.filePath(QStringLiteral("keys.tsv")), QStringLiteral("-o"),
                        dir.filePath(QStringLiteral("sorted.tsv"))}));

        QFile out(streamFile);
        if (!out.open(QIODevice::WriteOnly))
            return 1;
        t.restart();
        const bool saved = list.SaveToStream(out);
        out.close();
        save.push_back(double(t.nsecsElapsed()) / 1e9);
        copy.push_back(runProcess(QStringLiteral("cp"),
                                  {streamFile, dir.filePath(QStringLiteral("copy.bin"))}));
        QFile in(streamFile);
        if (!saved || !in.open(QIODevice::ReadOnly))
            return 1;
        TConcordanceList back(nullptr, 0);
        back.fileNames = &files;
        t.restart();
        const bool ok = back.ReadFromStream(in);
        read.push_back(double(t.nsecsElapsed()) / 1e9);
        if (!ok || back.Count() != list.Count())
            return 1;
    }
    const auto line = [](const char *name, const std::vector<double> &v) {
        std::printf("%-10s best %.3f s  median %.3f s\n", name,
                    *std::min_element(v.begin(), v.end()), lxbench::median(v));
    };
    line("sort", ours);
    line("gnu sort", gnu);
    line("save", save);
    line("read", read);
    line("cp", copy);
    std::printf("sort / gnu sort (median) %.2f; save / cp %.2f; read / cp %.2f\n",
                lxbench::median(ours) / lxbench::median(gnu),
                lxbench::median(save) / lxbench::median(copy),
                lxbench::median(read) / lxbench::median(copy));

    // Growth: the sort of the first quarter and half of the lines against all of them; n log n
    // growth makes each doubling cost a little over twice as much.
    std::vector<double> growth;
    for (const int n : {lines / 4, lines / 2, lines}) {
        std::vector<double> times;
        for (int round = 0; round < rounds; ++round) {
            list.Set3ConcSorts(30, 0, 0, 0);
            list.DoASort(-1, 0, n - 1);
            list.Set3ConcSorts(6, 13, 18, 2);
            QElapsedTimer t;
            t.start();
            list.DoASort(-1, 0, n - 1);
            times.push_back(double(t.nsecsElapsed()) / 1e9);
        }
        growth.push_back(lxbench::median(times));
        std::printf("sort of %d lines: median %.3f s\n", n, growth.back());
    }
    const auto nlogn = [](double n) { return n * std::log2(n); };
    std::printf("growth (median) x%.2f for %d to %d lines, x%.2f for %d to %d (n log n: x%.2f, "
                "x%.2f)\n",
                growth[1] / growth[0], lines / 4, lines / 2, growth[2] / growth[1], lines / 2,
                lines, nlogn(lines / 2) / nlogn(lines / 4), nlogn(lines) / nlogn(lines / 2));
    std::printf("peak %ld KiB\n", lxbench::peakKiB());
    return 0;
}
