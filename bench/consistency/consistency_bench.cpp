// Makes a detailed consistency list from a zip of saved word lists, as the word-list tool
// (tool 0) does, and times it.
//
//   consistency_bench --make DIR [--files N] [--entries E] [--vocabulary V] [--seed S]
//       writes N word lists (".lst", E entries in all, drawn Zipf-like from V words) zipped as
//       DIR/lists.zip, and the same lists as count files DIR/counts/lNNNN.txt (one
//       "word<TAB>frequency" a line, UTF-8) for the reference.
//   consistency_bench --run ZIP [--out FILE]
//       makes the consistency list, prints its time and peak memory, and writes to FILE the
//       rows ("R<TAB>word<TAB>f0 f1 ...", words in code-unit order) and the relations
//       ("P<TAB>i<TAB>j<TAB>shared<TAB>dice").

#include "bench/bench_support.h"
#include "lexis/vocabler_holder.h"
#include "platform/system/globals.h"
#include "platform/zip/zip_archive.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

int fail(const char *what)
{
    std::fprintf(stderr, "consistency_bench: %s\n", what);
    return 1;
}

// Word number r as letters (bijective base 26), so that every word differs once capitalised.
QString wordOf(int r)
{
    QString w;
    for (int v = r + 1; v > 0; v = (v - 1) / 26)
        w.prepend(QChar(u'a' + (v - 1) % 26));
    return w;
}

int makeLists(const QString &dir, int files, qint64 entries, int vocabulary, std::uint64_t seed)
{
    lxbench::Rng rng(seed);
    // Zipf (s = 1) over the vocabulary: cumulative weights for drawing word numbers.
    std::vector<double> cumulative(static_cast<size_t>(vocabulary));
    double sum = 0;
    for (int r = 0; r < vocabulary; ++r)
        cumulative[size_t(r)] = (sum += 1.0 / (r + 1));
    const auto draw = [&] {
        const double u = rng.unit() * sum;
        return int(std::lower_bound(cumulative.begin(), cumulative.end(), u) - cumulative.begin());
    };
    if (!QDir().mkpath(dir + QStringLiteral("/counts")))
        return fail("cannot make the folder");
    lx::zip::ZipArchive archive;
    const QString zipName = dir + QStringLiteral("/lists.zip");
    QFile::remove(zipName);
    if (!archive.open(zipName, lx::zip::ZipArchive::Mode::Create))
        return fail("cannot make the zip");
    QTemporaryDir tmp;
    qint64 made = 0;
    std::vector<int> freq(static_cast<size_t>(vocabulary));
    for (int f = 0; f < files; ++f) {
        // Sizes vary around the mean, as texts of different lengths give.
        const qint64 target =
            std::clamp<qint64>(qint64((entries / files) * (0.5 + rng.unit())), 1, vocabulary);
        std::fill(freq.begin(), freq.end(), 0);
        qint64 distinct = 0;
        while (distinct < target) {
            const int w = draw();
            if (freq[size_t(w)]++ == 0)
                ++distinct;
        }
        T_WholeVocablerHolder h;
        TLXVocabler &list = *h.MainListOfKind(lxlist::WordList);
        QByteArray counts;
        std::int32_t tokens = 0;
        for (int w = 0; w < vocabulary; ++w) {
            if (freq[size_t(w)] == 0)
                continue;
            list.AddEntry({1, freq[size_t(w)], 0, wordOf(w), {}, {}});
            counts += wordOf(w).toUtf8() + '\t' + QByteArray::number(freq[size_t(w)]) + '\n';
            tokens += freq[size_t(w)];
        }
        made += list.Count();
        // Saved as the tool saves a list: sorted, with its frequency order.
        list.DoASort(-1, 0, list.Count() - 1);
        TOne_text_stats_rec text;
        text.file_name = QStringLiteral("/corpus/text%1.txt").arg(f, 4, 10, QLatin1Char('0'));
        text.SetInt(lxstats::Tokens, tokens);
        text.SetInt(lxstats::Types, list.Count());
        h.StatsList()->AddText(text);
        h.StatsList()->ComputeTotalWordStats();
        const QString name = QStringLiteral("l%1").arg(f, 4, 10, QLatin1Char('0'));
        const QString lst = tmp.filePath(name + QStringLiteral(".lst"));
        if (!h.SaveToFile(lst, 0, 0, 0) || !archive.addFile(name + QStringLiteral(".lst"), lst))
            return fail("cannot save a word list");
        QFile c(dir + QStringLiteral("/counts/") + name + QStringLiteral(".txt"));
        if (!c.open(QIODevice::WriteOnly) || c.write(counts) != counts.size())
            return fail("cannot write a count file");
    }
    if (!archive.close())
        return fail("cannot write the zip");
    std::printf("files %d entries %lld vocabulary %d\n", files, made, vocabulary);
    return 0;
}

int run(const QString &zip, const QString &out)
{
    QElapsedTimer timer;
    timer.start();
    T_WholeVocablerHolder h;
    if (!h.MakeDetailedConsistencyList({zip}))
        return fail("the consistency list was not made");
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    const TDetailedConsistencyList &list = *h.ConsistencyList();
    std::printf("lists %d words %d relations %d\n", list.NFiles(), list.Count(),
                list.Relations()->Count());
    std::printf("make %.3f s peak %ld MiB\n", seconds, lxbench::peakKiB() / 1024);
    if (out.isEmpty())
        return 0;
    QFile f(out);
    if (!f.open(QIODevice::WriteOnly))
        return fail("cannot write the output");
    std::vector<const TDetailedConsistencyEntry *> rows;
    for (int i = 0; i < list.Count(); ++i)
        rows.push_back(list.At(i));
    std::sort(rows.begin(), rows.end(),
              [](auto *a, auto *b) { return QStringView(a->data.w) < QStringView(b->data.w); });
    QByteArray text;
    for (const TDetailedConsistencyEntry *e : rows) {
        text += "R\t" + e->data.w.toUtf8() + '\t';
        for (size_t k = 0; k < e->data.freqs.size(); ++k)
            text += (k ? " " : "") + QByteArray::number(e->data.freqs[k]);
        text += '\n';
    }
    const std::int32_t n = list.NFiles();
    const TDetailedConsistencyRelationsList &rel = *list.Relations();
    for (std::int32_t i = 0; i < n; ++i) {
        for (std::int32_t j = i + 1; j < n; ++j) {
            const TInterFileRelation &r = rel.At(int(SingleArrayPosForXYValue(i, j, n)))->data;
            text += "P\t" + QByteArray::number(i) + '\t' + QByteArray::number(j) + '\t' +
                    QByteArray::number(r.word_type_matches) + '\t' +
                    QByteArray::number(double(r.relation), 'g', 9) + '\n';
        }
        if (text.size() > (1 << 24)) {
            f.write(text);
            text.clear();
        }
    }
    f.write(text);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    if (!lxbench::UseHomeIn(home))
        return fail("cannot make a temporary folder");
    QCoreApplication app(argc, argv);
    SetCurrentTool(0);
    Global_run_without_error_messages = true;

    QString make, zip, out;
    int files = 1000;
    qint64 entries = 1880000;
    int vocabulary = 12550;
    std::uint64_t seed = 20261217;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        const QString &v = args[i + 1];
        if (args[i] == u"--make")
            make = v;
        else if (args[i] == u"--run")
            zip = v;
        else if (args[i] == u"--out")
            out = v;
        else if (args[i] == u"--files")
            files = v.toInt();
        else if (args[i] == u"--entries")
            entries = v.toLongLong();
        else if (args[i] == u"--vocabulary")
            vocabulary = v.toInt();
        else if (args[i] == u"--seed")
            seed = v.toULongLong();
        else
            return fail("usage: consistency_bench --make DIR [--files N] [--entries E] "
                        "[--vocabulary V] [--seed S] | --run ZIP [--out FILE]");
    }
    if (!make.isEmpty() && files > 0 && vocabulary > 0)
        return makeLists(make, files, entries, vocabulary, seed);
    if (!zip.isEmpty())
        return run(zip, out);
    return fail("give --make DIR or --run ZIP");
}
