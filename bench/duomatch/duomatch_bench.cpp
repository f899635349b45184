// Times one minimal-pairs run as the main form makes it: a word list with frequencies is
// written as a tab-separated file, read, filed, compared by all four rules and saved.
//
//   duomatch_bench [--dict FILE] [--words N] [--seed S] [--out FILE]
//
// The words are the dictionary's words of 5 letters or more; with --words N a fixed-seed
// sample of N of them. Each word gets a frequency from 1 to 1000 from the same generator.

#include "programs/duomatch/minimal_pairs_run.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <random>

namespace {

int fail(const char *what)
{
    std::fprintf(stderr, "duomatch_bench: %s\n", what);
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QString dict = QStringLiteral("/usr/share/dict/american-english");
    qsizetype wanted = -1;
    unsigned seed = 20240601;
    QString outName;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == u"--dict")
            dict = args[i + 1];
        else if (args[i] == u"--words")
            wanted = args[i + 1].toLongLong();
        else if (args[i] == u"--seed")
            seed = args[i + 1].toUInt();
        else if (args[i] == u"--out")
            outName = args[i + 1];
        else
            return fail("usage: duomatch_bench [--dict FILE] [--words N] [--seed S] [--out FILE]");
    }

    QFile in(dict);
    if (!in.open(QIODevice::ReadOnly))
        return fail("cannot read the dictionary");
    QStringList words;
    for (const QString &line : duomatch::TMinimalPairsRun::SplitLines(
             duomatch::TMinimalPairsRun::DecodeInput(in.readAll(), 1252)))
        if (line.size() >= 5 && line.size() <= duomatch::max_word_length)
            words.append(line);
    std::mt19937 rng(seed);
    if (wanted >= 0 && wanted < words.size()) {
        std::shuffle(words.begin(), words.end(), rng);
        words.resize(wanted);
    }
    std::uniform_int_distribution<int> freq(1, 1000);
    QByteArray tsv;
    for (const QString &w : words)
        tsv += w.toUtf8() + '\t' + QByteArray::number(freq(rng)) + '\n';

    QTemporaryDir dir;
    const QString inputName = dir.filePath(QStringLiteral("words.txt"));
    if (outName.isEmpty())
        outName = dir.filePath(QStringLiteral("pairs.txt"));
    QFile input(inputName);
    if (!input.open(QIODevice::WriteOnly) || input.write(tsv) != tsv.size())
        return fail("cannot write the input file");
    input.close();

    duomatch::MinimalPairsSettings settings;
    settings.input_name = inputName;
    settings.output_name = outName;
    settings.anagrams = true;
    settings.min_freq = 1;
    settings.max_freq = 1000000;

    duomatch::TMinimalPairsRun run;
    run.first_row = 1;
    run.word_column = 1;
    QElapsedTimer clock;
    qint64 readMs = 0, findMs = 0;
    run.hooks.reset_progress = [&](bool busy) {
        if (busy)
            readMs = clock.elapsed();
        else
            findMs = clock.elapsed() - readMs;
    };
    clock.start();
    const auto outcome = run.Compute(settings);
    const qint64 totalMs = clock.elapsed();
    if (outcome != duomatch::TMinimalPairsRun::Outcome::Saved)
        return fail("the run did not save its results");
    std::printf("words %d  lines %d  output %lld bytes\n", run.words_handled, run.lines_saved,
                static_cast<long long>(QFileInfo(outName).size()));
    std::printf("read+sort %.3f s  find+save %.3f s  total %.3f s\n", readMs / 1000.0,
                findMs / 1000.0, totalMs / 1000.0);
    return 0;
}
