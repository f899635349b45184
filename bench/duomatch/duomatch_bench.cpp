// Times one minimal-pairs run as the main form makes it: a word list with frequencies is
// written as a tab-separated file, read, filed, compared by all four rules and saved.
//
//   duomatch_bench [--dict FILE] [--words N] [--seed S] [--out FILE]
//   duomatch_bench --make-input FILE [--dict FILE] [--words N] [--seed S]
//   duomatch_bench --input FILE [--out FILE]
//
// The words are the dictionary's words of 5 letters or more; with --words N a fixed-seed
// sample of N of them. Each word gets a frequency from 1 to 1000 from the same generator.
// --make-input only writes that list (UTF-8, "word<TAB>frequency" lines); --input runs on a
// list written before, so that a timing of the whole process holds the run alone.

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

// The dictionary's words of 5 letters or more with their frequencies as a tab-separated list;
// empty when the dictionary cannot be read.
QByteArray makeInput(const QString &dict, qsizetype wanted, unsigned seed)
{
    QFile in(dict);
    if (!in.open(QIODevice::ReadOnly))
        return {};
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
    return tsv;
}

bool writeFile(const QString &name, const QByteArray &bytes)
{
    QFile file(name);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QString dict = QStringLiteral("/usr/share/dict/american-english");
    qsizetype wanted = -1;
    unsigned seed = 20240601;
    QString outName, inputName, makeName;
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
        else if (args[i] == u"--input")
            inputName = args[i + 1];
        else if (args[i] == u"--make-input")
            makeName = args[i + 1];
        else
            return fail("usage: duomatch_bench [--dict FILE] [--words N] [--seed S] [--out FILE] "
                        "[--input FILE | --make-input FILE]");
    }

    QTemporaryDir dir;
    if (!makeName.isEmpty() || inputName.isEmpty()) {
        const QByteArray tsv = makeInput(dict, wanted, seed);
        if (tsv.isEmpty())
            return fail("cannot read the dictionary");
        if (makeName.isEmpty())
            inputName = dir.filePath(QStringLiteral("words.txt"));
        if (!writeFile(makeName.isEmpty() ? inputName : makeName, tsv))
            return fail("cannot write the input file");
        if (!makeName.isEmpty())
            return 0;
    }
    if (outName.isEmpty())
        outName = dir.filePath(QStringLiteral("pairs.txt"));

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
