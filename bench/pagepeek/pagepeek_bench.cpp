// pagepeek's own routines on a 2 GiB fixed-seed file (French text runs with runs of zero bytes)
// and a 20 MB French text: opening and formatting one 4 KiB page, formatting every row of the
// text, the anomaly scan and a search across the big file. Each figure is printed beside the
// time of the system tool doing the same work (xxd, grep -c -F), and the peak memory last.
//
//   pagepeek_bench [--data DIR] [--repeat N]

#include "bench/bench_support.h"
#include "programs/pagepeek/dump_rows.h"
#include "programs/pagepeek/viewed_file.h"
#include "programs/pagepeek/viewer_search.h"
#include "runtime/search/search_syntax.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sys/resource.h>
#include <vector>

namespace {

constexpr qint64 kBigBytes = qint64(2) << 30;
constexpr qint64 kTextBytes = 20'000'000;
constexpr qint64 kPageOffset = 150'000'000;
constexpr int kPage = 4096;
constexpr int kColumns = 16;

using lxbench::Rng;

QList<QByteArray> frenchWords()
{
    QFile f(QStringLiteral("/usr/share/dict/french"));
    QList<QByteArray> words;
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray &w : f.readAll().split('\n'))
            if (!w.isEmpty())
                words.append(w);
    if (words.isEmpty())
        words = {"le", "chat", "\xC3\xA9t\xC3\xA9", "caf\xC3\xA9",
                 "na\xC3\xAF"
                 "f"};
    return words;
}

// French text: words drawn with a skew towards the first ones, sentences and line breaks.
QByteArray frenchText(Rng &rng, const QList<QByteArray> &words, qint64 size)
{
    QByteArray out;
    out.reserve(size + 64);
    while (out.size() < size) {
        const int r = rng.below(int(words.size()));
        out += words[rng.below(r + 1)];
        const int p = rng.below(100);
        out += p < 6 ? ". " : p < 10 ? ", " : p < 11 ? ".\n" : " ";
    }
    out.truncate(size);
    return out;
}

bool ensureData(const QString &dir, QString &big, QString &text)
{
    QDir().mkpath(dir);
    big = dir + QStringLiteral("/big.bin");
    text = dir + QStringLiteral("/fr20.txt");
    const QList<QByteArray> words = frenchWords();
    if (QFileInfo(text).size() != kTextBytes) {
        Rng rng(20);
        QFile f(text);
        if (!f.open(QIODevice::WriteOnly))
            return false;
        f.write(frenchText(rng, words, kTextBytes));
    }
    if (QFileInfo(big).size() != kBigBytes) {
        std::fprintf(stderr, "generating %s ...\n", qPrintable(big));
        Rng rng(2);
        QFile f(big);
        if (!f.open(QIODevice::WriteOnly))
            return false;
        // 4 MiB blocks: text runs, each followed by a run of 1 to 64 zero bytes.
        qint64 written = 0;
        const QByteArray pool = frenchText(rng, words, 8 << 20);
        while (written < kBigBytes) {
            QByteArray block;
            block.reserve(4 << 20);
            while (block.size() < (4 << 20)) {
                const int len = 200 + rng.below(4000);
                block += pool.mid(rng.below(int(pool.size()) - len), len);
                block += QByteArray(1 + rng.below(64), '\0');
            }
            block.truncate(std::min<qint64>(block.size(), kBigBytes - written));
            f.write(block);
            written += block.size();
        }
    }
    return true;
}

double seconds(const std::chrono::steady_clock::time_point &t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The best of n runs of a command (stdout to /dev/null), in seconds; -1 when it cannot run.
double timeCommand(const QString &program, const QStringList &args, int n)
{
    double best = -1;
    for (int i = 0; i < n; ++i) {
        QProcess p;
        p.setStandardOutputFile(QProcess::nullDevice());
        const auto t0 = std::chrono::steady_clock::now();
        p.start(program, args);
        if (!p.waitForFinished(600000))
            return -1;
        const double s = seconds(t0);
        best = best < 0 ? s : std::min(best, s);
    }
    return best;
}

// Opens the file and formats the 4 KiB page at offset as dump rows (what a window shows).
qint64 openAndFormatPage(const QString &name, qint64 offset)
{
    ViewedFile file;
    if (file.open(name) != ViewedFile::OpenResult::Opened)
        return -1;
    std::vector<std::uint8_t> bytes(kPage + 1);
    file.read(offset, bytes.data(), kPage + 1);
    const int count = int(std::min<qint64>(kPage, file.size() - offset));
    std::vector<char16_t> out(std::size_t(RowTextCapacity(kColumns)));
    qint64 chars = 0;
    for (int r = 0; r < count; r += kColumns)
        chars += FormatDumpRow(bytes.data() + r, std::min(kColumns, count - r), offset + r,
                               kColumns, TDelicacy::as_bytes, true, out.data());
    return chars;
}

} // namespace

int main(int argc, char **argv)
{
    QString dir = QDir::tempPath() + QStringLiteral("/pagepeek-bench");
    int repeat = 5;
    for (int i = 1; i + 1 < argc; i += 2) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QLatin1String("--data"))
            dir = QString::fromLocal8Bit(argv[i + 1]);
        else if (arg == QLatin1String("--repeat"))
            repeat = std::max(1, std::atoi(argv[i + 1]));
    }
    QString big, text;
    if (!ensureData(dir, big, text)) {
        std::fprintf(stderr, "cannot write the data in %s\n", qPrintable(dir));
        return 1;
    }
    std::printf("data: %s (%lld bytes), %s (%lld bytes)\n", qPrintable(big), kBigBytes,
                qPrintable(text), kTextBytes);

    // 1. One page at 150 MB and the last page, each with a fresh open.
    for (const qint64 offset : {kPageOffset, kBigBytes - kPage}) {
        double best = 1e9;
        for (int i = 0; i < repeat * 20; ++i) {
            const auto t0 = std::chrono::steady_clock::now();
            if (openAndFormatPage(big, offset) <= 0)
                return 1;
            best = std::min(best, seconds(t0));
        }
        const double xxd = timeCommand(QStringLiteral("xxd"),
                                       {QStringLiteral("-s"), QString::number(offset),
                                        QStringLiteral("-l"), QString::number(kPage), big},
                                       repeat * 4);
        std::printf("open + format 4 KiB page at %lld: %.3f ms (xxd -s -l: %.3f ms)\n", offset,
                    best * 1e3, xxd * 1e3);
    }

    // 2. Every row of the 20 MB text, read in 1 MiB pieces as the viewer reads.
    {
        ViewedFile file;
        if (file.open(text) != ViewedFile::OpenResult::Opened)
            return 1;
        constexpr qint64 kPiece = 1 << 20;
        std::vector<std::uint8_t> piece(std::size_t(kPiece + 1));
        std::vector<char16_t> out(std::size_t(RowTextCapacity(kColumns)));
        double best = 1e9;
        qint64 chars = 0;
        for (int i = 0; i < repeat; ++i) {
            chars = 0;
            const auto t0 = std::chrono::steady_clock::now();
            for (qint64 at = 0; at < file.size(); at += kPiece) {
                const qint64 n = file.readDirect(at, piece.data(), kPiece);
                for (qint64 r = 0; r < n; r += kColumns)
                    chars += FormatDumpRow(piece.data() + r, int(std::min<qint64>(kColumns, n - r)),
                                           at + r, kColumns, TDelicacy::as_bytes, true, out.data());
            }
            best = std::min(best, seconds(t0));
        }
        const double xxd = timeCommand(QStringLiteral("xxd"), {text}, 2);
        std::printf(
            "row formatter over 20 MB: %.0f MB/s, %lld characters (xxd full dump: %.0f MB/s)\n",
            kTextBytes / best / 1e6, chars, kTextBytes / xxd / 1e6);
    }

    // 3. Scan and search across 2 GiB (warm page cache after the first pass).
    {
        ViewedFile file;
        if (file.open(big) != ViewedFile::OpenResult::Opened)
            return 1;
        AnomalyScan scan;
        double bestScan = 1e9;
        for (int i = 0; i < std::max(2, repeat / 2); ++i) {
            const auto t0 = std::chrono::steady_clock::now();
            scan = ScanUnitsForAnomalies(file, file.size(), TDelicacy::as_bytes, 1252);
            bestScan = std::min(bestScan, seconds(t0));
        }
        const QString absent = QStringLiteral("zzqxjv absent");
        double bestSearch = 1e9;
        std::int64_t found = 0;
        for (int i = 0; i < std::max(2, repeat / 2); ++i) {
            const auto t0 = std::chrono::steady_clock::now();
            found = FindEitherPattern(file, 0, file.size(), SearchBytesOf(absent),
                                      InterspersedWithBlanks(absent));
            bestSearch = std::min(bestSearch, seconds(t0));
        }
        const double grep = timeCommand(
            QStringLiteral("grep"),
            {QStringLiteral("-c"), QStringLiteral("-F"), QStringLiteral("-a"), absent, big}, 2);
        std::printf("anomaly scan over 2 GiB: %.2f GB/s (%lld anomalies, holes %s)\n",
                    kBigBytes / bestScan / 1e9, static_cast<long long>(scan.anomalies),
                    scan.has_zeroes ? "yes" : "no");
        std::printf("search over 2 GiB: %.2f GB/s (found at %lld; grep -c -F: %.2f GB/s)\n",
                    kBigBytes / bestSearch / 1e9, static_cast<long long>(found),
                    kBigBytes / grep / 1e9);
    }

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak memory: %.1f MiB\n", usage.ru_maxrss / 1024.0);
    return 0;
}
