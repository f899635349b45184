// Times a word list through its main steps: a million generated words with frequencies are
// made into a word list, sorted by frequency and alphabetically, saved as a ".lst" file and
// read back, and the list read back is checked against the one saved.
//
//   wordlist_bench [--entries N] [--seed S] [--keep FILE]

#include "bench/bench_support.h"
#include "lexis/vocabler_holder.h"
#include "platform/system/globals.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>
#include <memory>
#include <random>

namespace {

int fail(const char *what)
{
    std::fprintf(stderr, "wordlist_bench: %s\n", what);
    return 1;
}

// This thread's processor time in seconds: unlike the wall clock, it leaves out the time the
// machine gave to other work.
double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double g_cpuMark = 0;

void report(const char *step, QElapsedTimer &timer)
{
    const double cpu = cpuSeconds();
    std::printf("%-22s %7.3f s wall %7.3f s cpu\n", step, double(timer.nsecsElapsed()) / 1e9,
                cpu - g_cpuMark);
    std::fflush(stdout);
    g_cpuMark = cpu;
    timer.restart();
}

// Words of 2 to 12 letters, mostly lower case, some capitalised and some with accented
// letters; frequencies falling off with the word's place as in running text.
QList<std::pair<QString, std::int32_t>> generate(int n, unsigned seed)
{
    std::mt19937 rng(seed);
    const QString letters = QStringLiteral("etaoinshrdlcumwfgypbvkjxqz\u00e9\u00e8\u00fc\u00e7");
    QList<std::pair<QString, std::int32_t>> out;
    out.reserve(n);
    for (int i = 0; i < n; ++i) {
        const int length = 2 + int(rng() % 11);
        QString word(length, Qt::Uninitialized);
        for (int k = 0; k < length; ++k) {
            // Common letters are drawn more often.
            const unsigned a = rng() % unsigned(letters.size());
            const unsigned b = rng() % unsigned(letters.size());
            word[k] = letters[std::min(a, b)];
        }
        if (rng() % 16 == 0)
            word[0] = word[0].toUpper();
        const std::int32_t freq = std::int32_t(1 + 5000000 / (i + 1) + rng() % 3);
        out.append({word, freq});
    }
    return out;
}

// The entries in order (word, affixes and counts) and the frequency order, as one digest.
QByteArray digest(const TLXVocabler &list)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (int i = 0; i < list.Count(); ++i) {
        const TVocabler_entry_rec &e = list.At(i)->data;
        const QString line = e.prefix + u'|' + e.word + u'|' + e.suffix + u'|' +
                             QString::number(e.freq) + u'|' + QString::number(e.n_texts) + u'\n';
        hash.addData(QByteArrayView(reinterpret_cast<const char *>(line.utf16()), line.size() * 2));
    }
    hash.addData(QByteArrayView(reinterpret_cast<const char *>(list.fFreqNums.data()),
                                qsizetype(list.fFreqNums.size() * 4)));
    return hash.result();
}

} // namespace

int main(int argc, char **argv)
{
    // The settings library and the suite's folders live in a folder of their own.
    QTemporaryDir home;
    if (!lxbench::UseHomeIn(home))
        return fail("cannot make a temporary folder");
    QCoreApplication app(argc, argv);

    int entries = 1000000;
    unsigned seed = 20240601;
    QString keep;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == u"--entries")
            entries = args[i + 1].toInt();
        else if (args[i] == u"--seed")
            seed = args[i + 1].toUInt();
        else if (args[i] == u"--keep")
            keep = args[i + 1];
        else
            return fail("usage: wordlist_bench [--entries N] [--seed S] [--keep FILE]");
    }
    SetCurrentTool(0);
    const QList<std::pair<QString, std::int32_t>> words = generate(entries, seed);
    const QString path = keep.isEmpty() ? home.filePath(QStringLiteral("bench.lst")) : keep;
    std::printf("entries %d\n", entries);

    QElapsedTimer timer;
    timer.start();
    g_cpuMark = cpuSeconds();
    auto holder = std::make_unique<T_WholeVocablerHolder>();
    TLXVocabler &list = *holder->MainListOfKind(lxlist::WordList);
    for (const auto &[word, freq] : words)
        list.AddEntry({1, freq, 0, word, {}, {}});
    report("build", timer);

    list.Set1Sort(0, lxvoccol::Frequency, false);
    list.SetSortAscending(0, false);
    list.DoASort(-1, 0, list.Count() - 1);
    report("sort by frequency", timer);

    list.SetSortAlphAscending();
    list.DoASort(-1, 0, list.Count() - 1);
    report("sort alphabetically", timer);

    if (!holder->SaveToFile(path, 0, 0, 0))
        return fail("the list was not saved");
    report("save .lst", timer);

    // Only the list read back stays in memory: the saved one is kept as a digest.
    const QByteArray saved = digest(list);
    holder.reset();
    timer.restart();
    g_cpuMark = cpuSeconds();
    T_WholeVocablerHolder back;
    if (!back.ReadWholeFromFile(path, 0).ok)
        return fail("the list was not read back");
    report("read .lst", timer);

    std::printf("file %.1f MB\n", double(QFileInfo(path).size()) / 1e6);
    const bool equal = digest(*back.MainListOfKind(lxlist::WordList)) == saved;
    std::printf("equal %s\n", equal ? "yes" : "NO");
    return equal ? 0 : 2;
}
