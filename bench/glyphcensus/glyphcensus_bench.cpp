// glyphcensus's counting core on fr100: 105 MB of generated French (UTF-8), its UTF-16 LE
// copy and its 10 MB prefix. Measures the Characters mode and char 3-grams on one core, reports
// MB/s and peak memory, writes the counts and runs the Python oracle on them.
//
//   glyphcensus_bench [--data DIR] [--repeat N] [--block BYTES] [--no-oracle]
//   glyphcensus_bench --job chars|grams FILE
//
// --job runs one job once on FILE and prints what it counted, in the words of the C peers
// beside this file, and the time from its start (run_bench.sh times both as whole processes
// and compares their lines).

#include "bench/bench_support.h"
#include "programs/glyphcensus/char_census.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QTextStream>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr qint64 kFr100Bytes = 105'000'000;
constexpr qint64 kPrefixBytes = 10'000'000;

using lxbench::Rng;

// fr100: words of the French word list drawn with Zipf frequencies (in a shuffled order) into
// sentences with commas, end marks, numbers, «guillemets» and paragraph breaks.
QByteArray generateFrench(const QString &wordList)
{
    QFile f(wordList);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    std::vector<QString> words;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (!line.isEmpty())
            words.push_back(QString::fromUtf8(line));
    Rng rng(20240917);
    for (std::size_t i = words.size(); i > 1; --i)
        std::swap(words[i - 1], words[std::size_t(rng.below(int(i)))]);
    std::vector<double> cumulative(words.size());
    double total = 0;
    for (std::size_t r = 0; r < words.size(); ++r)
        cumulative[r] = total += 1.0 / double(r + 1);
    auto draw = [&] {
        const double u = rng.unit() * total;
        return std::size_t(std::upper_bound(cumulative.begin(), cumulative.end(), u) -
                           cumulative.begin());
    };
    const QString nbsp(QChar(0x00A0));
    QByteArray out;
    out.reserve(kFr100Bytes + 4096);
    QString sentence;
    while (out.size() < kFr100Bytes) {
        sentence.clear();
        const int n = 4 + rng.below(21);
        bool quoting = false;
        for (int w = 0; w < n; ++w) {
            if (w > 0)
                sentence += u' ';
            if (!quoting && w + 2 < n && rng.unit() < 0.03) {
                sentence += QChar(0x00AB) + nbsp;
                quoting = true;
            }
            QString word = rng.unit() < 0.01 ? QString::number(rng.below(3000))
                                             : words[std::min(draw(), words.size() - 1)];
            if (w == 0)
                word[0] = word[0].toUpper();
            sentence += word;
            if (quoting && (w + 1 == n || rng.unit() < 0.25)) {
                sentence += nbsp + QChar(0x00BB);
                quoting = false;
            }
            if (w + 1 < n && rng.unit() < 0.08)
                sentence += u',';
        }
        const double end = rng.unit();
        sentence += end < 0.80   ? QStringLiteral(".")
                    : end < 0.88 ? QStringLiteral(" ?")
                    : end < 0.95 ? QStringLiteral(" !")
                                 : QString(QChar(0x2026));
        sentence += rng.unit() < 0.1 ? u'\n' : u' ';
        out += sentence.toUtf8();
    }
    return out;
}

bool writeFile(const QString &name, const QByteArray &bytes)
{
    QFile f(name);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The peak resident memory (VmHWM) in MB; resetPeak starts a new measurement.
double peakMB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

void settle(CharCensus &c, TMyAnalysis mode)
{
    // French: apostrophes and hyphens inside words.
    c.li.lcid = 0x040C;
    c.li.middle_chars = QStringLiteral("'");
    c.li.hyphen_breaks = false;
    c.analysis = mode;
    c.chargram_length = 3;
    c.PrepareRun();
}

double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The best wall-clock and processor times of repeat runs. The processor time leaves out the
// time other programs on a shared machine take from this one.
struct Times
{
    double wall = 1e30;
    double cpu = 1e30;
};

template <typename Run> Times bestSeconds(int repeat, Run run)
{
    Times best;
    for (int i = 0; i < repeat; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        const double c0 = threadSeconds();
        run();
        best.cpu = std::min(best.cpu, threadSeconds() - c0);
        best.wall =
            std::min(best.wall,
                     std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
}

void report(const char *what, qint64 bytes, Times t, double peak)
{
    const double mb = double(bytes) / 1e6;
    std::printf("%-36s %6.1f MB  %7.1f MB/s (%6.3f s)  %7.1f MB/s processor time  peak %6.1f MB\n",
                what, mb, mb / t.wall, t.wall, mb / t.cpu, peak);
}

// One job as a whole process: the characters of FILE (every code unit) or its char 3-grams.
int runJob(const std::string &job, const QString &file)
{
    if (job != "chars" && job != "grams") {
        std::fprintf(stderr, "unknown job %s\n", job.c_str());
        return 2;
    }
    const auto t0 = std::chrono::steady_clock::now();
    CharCensus census;
    if (job == "chars") {
        settle(census, TMyAnalysis::characters);
        if (census.AnalyseFile(file) != CharCensus::FileOutcome::Analysed)
            return 1;
        std::int64_t total = 0;
        long distinct = 0;
        for (unsigned c = 0; c < 65536; ++c)
            if (const auto n = census.CharacterCount(char16_t(c))) {
                total += n;
                ++distinct;
            }
        std::printf("%lld characters, %ld distinct\n", static_cast<long long>(total), distinct);
    } else {
        settle(census, TMyAnalysis::chargrams);
        if (census.AnalyseFile(file) != CharCensus::FileOutcome::Analysed)
            return 1;
        const qsizetype rows = census.FillChargramRows();
        std::printf("%lld 3-grams, %lld distinct\n",
                    static_cast<long long>(census.CharGramList.total_chargrams),
                    static_cast<long long>(rows));
    }
    std::printf("work %.6f s\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 4 && std::string(argv[1]) == "--job")
        return runJob(argv[2], QString::fromLocal8Bit(argv[3]));

    QString dataDir = QDir::currentPath() + QStringLiteral("/bench-data/glyphcensus");
    int repeat = 3;
    bool oracle = true;
    qint64 blockBytes = 0; // 0: the core's default
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--data" && i + 1 < argc)
            dataDir = QString::fromLocal8Bit(argv[++i]);
        else if (a == "--repeat" && i + 1 < argc)
            repeat = std::max(1, std::atoi(argv[++i]));
        else if (a == "--no-oracle")
            oracle = false;
        else if (a == "--block" && i + 1 < argc)
            blockBytes = std::atoll(argv[++i]);
    }
    QDir().mkpath(dataDir);
    const QString fr100 = dataDir + QStringLiteral("/fr100.txt");
    const QString fr100u16 = dataDir + QStringLiteral("/fr100.utf16le.txt");
    const QString fr10 = dataDir + QStringLiteral("/fr10.txt");
    if (!QFileInfo::exists(fr100) || !QFileInfo::exists(fr100u16) || !QFileInfo::exists(fr10)) {
        std::printf("generating fr100 in %s\n", qPrintable(dataDir));
        const QByteArray text = generateFrench(QStringLiteral("/usr/share/dict/french"));
        if (text.isEmpty()) {
            std::fprintf(stderr, "cannot read /usr/share/dict/french (Debian package wfrench)\n");
            return 1;
        }
        QByteArray utf16("\xFF\xFE");
        const QString decoded = QString::fromUtf8(text);
        utf16.append(reinterpret_cast<const char *>(decoded.constData()), decoded.size() * 2);
        qint64 cut = kPrefixBytes;
        while (cut > 0 && (std::uint8_t(text[cut]) & 0xC0) == 0x80)
            --cut; // not inside a character
        if (!writeFile(fr100, text) || !writeFile(fr100u16, utf16) ||
            !writeFile(fr10, text.left(cut))) {
            std::fprintf(stderr, "cannot write the data\n");
            return 1;
        }
    }
    const qint64 size100 = QFileInfo(fr100).size();
    const qint64 size16 = QFileInfo(fr100u16).size();
    const qint64 size10 = QFileInfo(fr10).size();

    CharCensus census;
    if (blockBytes > 0)
        census.setBlockBytes(blockBytes);
    std::printf("glyphcensus core, one core, best of %d\n", repeat);

    // Characters mode on the UTF-8 file (read, check, decode, classify, count).
    resetPeak();
    Times s = bestSeconds(repeat, [&] {
        settle(census, TMyAnalysis::characters);
        if (census.AnalyseFile(fr100) != CharCensus::FileOutcome::Analysed)
            std::fprintf(stderr, "fr100 not analysed\n");
    });
    report("Characters, fr100 UTF-8 file", size100, s, peakMB());
    census.FillCharacterRows();
    {
        std::ofstream dump((dataDir + QStringLiteral("/fr100.chars.tsv")).toStdString());
        for (unsigned c = 0; c < 65536; ++c) {
            if (const auto n = census.CharacterCount(char16_t(c))) {
                dump << "U\t" << c << '\t' << n << '\n';
                for (int p = 1; p <= 10; ++p)
                    if (const auto m = census.PositionCount(p, char16_t(c)))
                        dump << "P\t" << c << '\t' << p << '\t' << m << '\n';
            }
        }
    }

    // The same text already in memory (a zip member's case).
    {
        const QByteArray bytes = readFile(fr100);
        resetPeak();
        s = bestSeconds(repeat, [&] {
            settle(census, TMyAnalysis::characters);
            census.AnalyseBuffer(bytes);
        });
        report("Characters, fr100 UTF-8 in memory", size100, s, peakMB());
    }

    resetPeak();
    s = bestSeconds(repeat, [&] {
        settle(census, TMyAnalysis::characters);
        census.AnalyseFile(fr100u16);
    });
    report("Characters, fr100 UTF-16 LE file", size16, s, peakMB());

    // Char 3-grams on the 10 MB prefix.
    resetPeak();
    s = bestSeconds(repeat, [&] {
        settle(census, TMyAnalysis::chargrams);
        census.AnalyseFile(fr10);
        census.FillChargramRows();
    });
    report("Char 3-grams, fr10 UTF-8 file", size10, s, peakMB());
    {
        std::ofstream dump((dataDir + QStringLiteral("/fr10.grams.tsv")).toStdString());
        for (int i = 0; i < census.CharGramList.Count(); ++i) {
            const TCharGramRec &r = census.CharGramList.Row(i);
            dump << "G\t" << r.chargram.toStdString() << '\t' << "IMF"[r.word_position] << '\t'
                 << r.freq << '\n';
        }
        std::printf("%lld distinct chargrams\n",
                    static_cast<long long>(census.CharGramList.Count()));
    }

    if (!oracle)
        return 0;
    std::printf("oracle: ");
    std::fflush(stdout);
    QProcess py;
    py.setProcessChannelMode(QProcess::ForwardedChannels);
    py.start(QStringLiteral("python3"),
             {QStringLiteral(LX_BENCH_ORACLE), fr100, dataDir + QStringLiteral("/fr100.chars.tsv"),
              fr10, dataDir + QStringLiteral("/fr10.grams.tsv")});
    if (!py.waitForFinished(-1) || py.exitCode() != 0) {
        std::printf("the counts do not agree\n");
        return 1;
    }
    return 0;
}
