// Saves and reads a statistics file of generated texts (fixed seed), each several times, and
// copies the same file with cp in the same run; prints best and median of each, the file's
// size and the peak memory.
//   stats_file_bench [--texts N] [--runs R]

#include "bench/bench_support.h"
#include "model/stats_unit.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Times
{
    std::vector<double> ms;
    void add(double v) { ms.push_back(v); }
    double best() const { return *std::min_element(ms.begin(), ms.end()); }
    double median() const
    {
        std::vector<double> s = ms;
        std::sort(s.begin(), s.end());
        return s[s.size() / 2];
    }
};

void fill(TLXStatsList &list, int texts)
{
    lxbench::Rng rng(20261217);
    for (int i = 0; i < texts; ++i) {
        TOne_text_stats_rec r;
        r.file_name = QStringLiteral("/corpus/part%1/text_%2.txt").arg(i % 200).arg(i);
        const std::int32_t tokens = 100 + rng.below(100000);
        r.SetInt(lxstats::Tokens, tokens);
        r.SetInt(lxstats::FileTokens, tokens);
        r.SetInt(lxstats::Types, 1 + rng.below(tokens));
        r.SetInt(lxstats::Size, tokens * 6);
        r.SetInt(lxstats::Basis, 1000);
        r.SetDouble(lxstats::Date, 2440000.5 + rng.below(20000));
        for (int l = 1; l <= 20; ++l)
            r.AddToLengthCount(l, rng.below(1000));
        list.AddText(r);
    }
    list.ComputeTotalWordStats();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int texts = 100000;
    int runs = 5;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--texts"))
            texts = std::max(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--runs"))
            runs = std::max(1, args[i + 1].toInt());
    }
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const QString name = dir.filePath(QStringLiteral("stats.lxs"));
    const QString copy = dir.filePath(QStringLiteral("copy.lxs"));

    TLXStatsList list(nullptr);
    fill(list, texts);
    Times save, read, cp;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer t;
        t.start();
        if (!list.SaveToFile(name))
            return 2;
        save.add(double(t.nsecsElapsed()) / 1e6);

        QFile::remove(copy);
        t.restart();
        if (QProcess::execute(QStringLiteral("cp"), {name, copy}) != 0)
            return 3;
        cp.add(double(t.nsecsElapsed()) / 1e6);

        TLXStatsList back(nullptr);
        t.restart();
        if (!back.ReadFromFile(name) || back.Count() != texts)
            return 4;
        read.add(double(t.nsecsElapsed()) / 1e6);
    }
    std::printf("texts %d, file %lld bytes, runs %d\n", texts,
                static_cast<long long>(QFileInfo(name).size()), runs);
    std::printf("save  best %8.1f ms  median %8.1f ms\n", save.best(), save.median());
    std::printf("read  best %8.1f ms  median %8.1f ms\n", read.best(), read.median());
    std::printf("cp    best %8.1f ms  median %8.1f ms\n", cp.best(), cp.median());
    std::printf("save / cp %.2f, read / cp %.2f (best)\n", save.best() / cp.best(),
                read.best() / cp.best());
    std::printf("peak memory %ld KiB\n", lxbench::peakKiB());
    return 0;
}
