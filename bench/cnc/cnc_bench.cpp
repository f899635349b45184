// A concordance of generated lines (or a saved one given with --file) saved as a whole file and
// read back, each timed against cp of the same file, in turn, several rounds; then two
// concordances of half as many lines merged, timed against reading the merged file. Best and
// median are reported.

#include "bench/bench_support.h"
#include "concordance/concordance_holder.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/system/globals.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

int fail(const char *why)
{
    std::fprintf(stderr, "cnc_bench: %s\n", why);
    return 1;
}

double seconds(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e9;
}

// The time covers starting the process as well as the copying, since QProcess::execute returns
// only when cp has ended.
double runCp(const QString &from, const QString &to)
{
    QElapsedTimer t;
    t.start();
    const int code = QProcess::execute(QStringLiteral("cp"), {from, to});
    const double s = seconds(t);
    if (code != 0)
        std::fprintf(stderr, "cp failed\n");
    return s;
}

// Makes a word of 2 to 9 letters. The same word may come up more than once in a vocabulary.
QString makeWord(lxbench::Rng &rng)
{
    // 26 plain letters and 4 accented ones make the 30 that below(30) draws from; the closing zero
    // at index 30 is never reached. A change to the letters must change that number too.
    static const char16_t letters[] = u"abcdefghijklmnopqrstuvwxyz\u00e9\u00e8\u00fc\u00f1";
    QString w;
    const int n = 2 + rng.below(8);
    for (int i = 0; i < n; ++i)
        w += QChar(letters[rng.below(30)]);
    return w;
}

// A concordance of n lines over texts named from first on, two search words, one unused text.
void fill(TConcordanceHolder &h, int n, int texts, int first, lxbench::Rng &rng,
          const std::vector<QString> &vocabulary)
{
    TKwickerFilenamelist &files = *h.fTextFilesWithSearchWord();
    // Names are padded to six digits: first 1000 and f 5 give /texts/f001005.txt. Equal numbers
    // give equal names, which is how two concordances come to share texts.
    for (int f = 0; f < texts; ++f)
        files.Add(std::make_unique<TKwickerFilenameEntry>(
            &files, 1000, QStringLiteral("/texts/f%1.txt").arg(first + f, 6, 10, QChar(u'0')), 0.0,
            22, 3, f));
    files.EnsureOrderTableAllocated();
    h.SearchWords().AddedSearchWords(QStringLiteral("cat"));
    h.SearchWords().AddedSearchWords(QStringLiteral("dog"));
    TConcordanceList &list = *h.Concordance();
    list.SetUnicode(true);
    for (int i = 0; i < n; ++i) {
        TKwickerEntryRec r;
        QString text;
        // Where each of the eleven words begins in the line, noted before the word is appended.
        QList<int> starts;
        for (int k = 0; k < 11; ++k) {
            if (k)
                text += u' ';
            starts << int(text.size());
            text += vocabulary[size_t(rng.below(int(vocabulary.size())))];
        }
        r.conc_line = text;
        // The sixth word is the middle of eleven, with five words on either side. The longest line
        // has 11 * 9 + 10 = 109 characters, so the offsets fit 16 bits.
        r.base.midpoint = std::int16_t(starts[5]);
        for (int k = 0; k < 11; ++k) {
            // A word ends one before the next word's start, because of the blank between them: "ab
            // cde" has starts 0 and 3, so "ab" ends at 2 and its length is 2. The last word ends
            // with the line.
            const int end = k < 10 ? starts[k + 1] - 1 : int(text.size());
            // Positions are stored relative to the sixth word: those to its left are negative, its
            // own is 0. With starts[5] at 30, a word starting at 24 gets -6.
            r.base.fixed_sort_positions[k] = {std::int16_t(starts[k] - starts[5]),
                                              std::int16_t(end - starts[k]), 0, 0};
        }
        // below gives 0 to texts - 1, and the 1 added makes it a number from 1 to texts.
        r.base.filenum_1_based_original = 1 + rng.below(texts);
        r.base.sw_number = rng.below(2);
        r.base.word_num = rng.below(1000000);
        // The mask keeps the low 31 bits, so the value is never negative as a 32-bit integer.
        r.base.byte_position = std::int32_t(rng.next() & 0x7FFFFFFF);
        r.base.has_percent = 1;
        list.Add(std::make_unique<TConcordanceEntry>(&list, &h, std::move(r)));
    }
    TUnusedFileRec unused;
    unused.filename = QStringLiteral("/texts/unused.txt");
    h.fTextFilesWithoutSearchWord().Add(unused);
}

// v must hold at least one time, as the smallest element is dereferenced; main keeps rounds at 1
// or more for this.
void report(const char *name, const std::vector<double> &v)
{
    std::printf("%-10s best %.3f s  median %.3f s\n", name, *std::min_element(v.begin(), v.end()),
                lxbench::median(v));
}

} // namespace

int main(int argc, char **argv)
{
    // The settings library and the suite's folders live in a folder of their own.
    QTemporaryDir home;
    // Comes before the application object and the holders, so that the home is already set when
    // they are made. As home is declared first, its folder is also removed last.
    if (!lxbench::UseHomeIn(home))
        return fail("cannot make a temporary folder");
    QCoreApplication app(argc, argv);
    Global_batch_mode = true;
    SetCurrentTool(1);

    int lines = 1000000;
    int rounds = 5;
    std::uint64_t seed = 42;
    QString given;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == u"--lines")
            lines = args[i + 1].toInt();
        else if (args[i] == u"--rounds")
            rounds = std::max(1, args[i + 1].toInt());
        else if (args[i] == u"--seed")
            seed = args[i + 1].toULongLong();
        else if (args[i] == u"--file")
            given = args[i + 1];
    }
    QTemporaryDir dir;
    lxbench::Rng rng(seed);
    std::vector<QString> vocabulary(20000);
    // The vocabulary and all later lines draw from the one generator in a fixed order, so the same
    // seed and options give the same data. An added draw would change everything after it.
    for (QString &w : vocabulary)
        w = makeWord(rng);

    TConcordanceHolder source(nullptr, nullptr, nullptr, nullptr);
    if (!given.isEmpty()) {
        if (!source.ReadWholeFromFile(given, 1).ok)
            return fail("cannot read the concordance given");
    } else {
        fill(source, lines, 200, 0, rng, vocabulary);
    }
    std::printf("lines %d, rounds %d%s%s\n", source.Concordance()->Count(), rounds,
                given.isEmpty() ? "" : ", from ", qPrintable(QFileInfo(given).fileName()));

    std::vector<double> save, saveOver, read, copy;
    const QString file = dir.filePath(QStringLiteral("c.cnc"));
    for (int round = 0; round < rounds; ++round) {
        // A new file, as cp makes one; then the same file saved over the earlier one, which
        // the safe save flushes to the disk before the new file takes its place.
        QFile::remove(file);
        QElapsedTimer t;
        t.start();
        if (!source.SaveToFile(file, 0, 0, 96))
            return fail("save failed");
        save.push_back(seconds(t));
        t.restart();
        if (!source.SaveToFile(file, 0, 0, 96))
            return fail("save over the earlier file failed");
        saveOver.push_back(seconds(t));
        // cp runs in the same round as the saves and the read, so a slow spell of the machine
        // tends to fall on all of them alike.
        copy.push_back(runCp(file, dir.filePath(QStringLiteral("copy.cnc"))));
        // A new holder each round, so that no lines from an earlier read are counted. It is made
        // before the timer restarts and stays out of the time.
        TConcordanceHolder back(nullptr, nullptr, nullptr, nullptr);
        t.restart();
        const bool ok = back.ReadWholeFromFile(file, 1).ok;
        // The time is taken before the counts are compared, which keeps the check out of it.
        read.push_back(seconds(t));
        if (!ok || back.Concordance()->Count() != source.Concordance()->Count())
            return fail("read failed");
    }
    std::printf("file %.1f MB\n", double(QFileInfo(file).size()) / 1e6);
    report("save", save);
    report("save over", saveOver);
    report("read", read);
    report("cp", copy);
    // A ratio above 1 means slower than cp: a median save of 0.6 s against a copy of 0.2 s prints
    // 3.00.
    std::printf("save / cp %.2f; read / cp %.2f (medians)\n",
                lxbench::median(save) / lxbench::median(copy),
                lxbench::median(read) / lxbench::median(copy));

    // Two concordances of half as many lines over overlapping texts, merged; then the merged
    // file read.
    if (given.isEmpty()) {
        std::vector<double> merge, mergedRead;
        // An odd number of lines loses one here: 7 gives 3 in each half and 6 merged, so the check
        // below compares with 2 * half and not with lines.
        const int half = lines / 2;
        const QString merged = dir.filePath(QStringLiteral("merged.cnc"));
        for (int round = 0; round < rounds; ++round) {
            {
                // The inner block ends the life of both holders before the merged file is read, so
                // the read does not run with their lines still in memory.
                TConcordanceHolder mine(nullptr, nullptr, nullptr, nullptr);
                TConcordanceHolder theirs(nullptr, nullptr, nullptr, nullptr);
                fill(mine, half, 2000, 0, rng, vocabulary);
                // These texts are numbered 1000 to 2999 and the first concordance's 0 to 1999, so
                // the merge meets 1000 shared names and 1000 new ones.
                fill(theirs, half, 2000, 1000, rng, vocabulary);
                QElapsedTimer t;
                t.start();
                // Only the merge is timed; filling the two holders comes before the timer and the
                // save after it.
                if (!mine.MergeWith(theirs, QStringLiteral("theirs.cnc")))
                    return fail("merge failed");
                merge.push_back(seconds(t));
                QFile::remove(merged);
                if (!mine.SaveToFile(merged, 0, 0, 96))
                    return fail("save of the merged concordance failed");
            }
            TConcordanceHolder back(nullptr, nullptr, nullptr, nullptr);
            QElapsedTimer t;
            t.start();
            const bool ok = back.ReadWholeFromFile(merged, 1).ok;
            mergedRead.push_back(seconds(t));
            // Every line of both halves has to survive the merge, the save and the read; a line
            // dropped or doubled ends the run as a failure.
            if (!ok || back.Concordance()->Count() != 2 * half)
                return fail("read of the merged concordance failed");
        }
        report("merge", merge);
        report("read merged", mergedRead);
        std::printf("merge / read merged %.2f (medians)\n",
                    lxbench::median(merge) / lxbench::median(mergedRead));
    }
    // The peak is that of the whole run, generated data and merges included, not of a single step.
    // The cp processes are not part of it.
    std::printf("peak memory %ld KiB\n", lxbench::peakKiB());
    return 0;
}
