// Times the collocates of a concordance and the general word tree under them.
//
//   collocates_bench tree [KEYS]
//       a million distinct keys (or KEYS) added ascending and descending, each added and
//       walked within a second of processor time; exit 1 when not.
//   collocates_bench count FILE.cnc WORDS
//       reads the saved concordance, writes each line's words at the positions 45 to 55 to
//       WORDS (the peer's input) and times ComputeCollocates: "count ms=... rows=...
//       positions=...".
//   collocates_bench relate FILE.cnc REF.lst ROWS DETAILS
//       counts the collocates, then times RelateCollocatesToReferenceList against the saved
//       word list REF.lst with its details file DETAILS.cnc (written as DETAILS.details.txt);
//       ROWS gets "f f1 f2 N" of every row measured, the peer's input.
//   collocates_bench makeref TEXT REF.lst
//       the word counts of TEXT (runs of letters and digits, upper case) saved as a word list.
//   collocates_bench gentext LINES TEXT
//       a text in which the word "node" occurs LINES times among Zipf-distributed words.

#include "bench/bench_support.h"
#include "bench/collocates/tree_check.h"
#include "bench/hit_words.h"
#include "concordance/collocate_list.h"
#include "concordance/collocate_relations.h"
#include "concordance/concordance_holder.h"
#include "lexis/concordance_word_lists_impl.h"
#include "lexis/vocabler_holder.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/system/globals.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QTextStream>

#include <cmath>
#include <cstdio>
#include <memory>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: collocates_bench tree [KEYS] | count FILE.cnc WORDS | relate "
                         "FILE.cnc REF.lst ROWS DETAILS | makeref TEXT REF.lst | gentext LINES "
                         "TEXT\n");
    return 2;
}

int fail(const char *what, const QString &name = {})
{
    std::fprintf(stderr, "collocates_bench: %s %s\n", what, qPrintable(name));
    return 1;
}

std::unique_ptr<TConcordanceHolder> readConcordance(const QString &name)
{
    SetCurrentTool(1);
    auto holder = std::make_unique<TConcordanceHolder>(nullptr, nullptr, nullptr, nullptr);
    if (!holder->ReadWholeFromFile(name, 1).ok)
        return nullptr;
    // Counting as the concordance was made: horizons 5 and 5, no stops, no minimums but 1.
    holder->fSettings.collocate_horizons[0] = holder->fSettings.collocate_horizons[1] = 5;
    holder->fSettings.collocates_stop_at = 0;
    TConcSettingsRec32 conc = holder->fSettings;
    SetConcSaveRec(conc);
    return holder;
}

std::int64_t positionsCounted(const TCollocateList &list)
{
    std::int64_t n = 0;
    for (int r = 0; r < list.Count(); ++r)
        n += list.At(r)->data.total;
    return n;
}

int count(const QString &cnc, const QString &words)
{
    auto holder = readConcordance(cnc);
    if (!holder)
        return fail("cannot read", cnc);
    if (!lxbench::WriteHitWordsFile(*holder->Concordance(), words))
        return fail("cannot write", words);
    QElapsedTimer timer;
    timer.start();
    holder->ComputeCollocates();
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    std::printf("count ms=%.1f rows=%d positions=%lld lines=%d\n", ms,
                holder->Collocates()->Count(),
                static_cast<long long>(positionsCounted(*holder->Collocates())),
                holder->Concordance()->Count());
    std::fflush(stdout);
    std::_Exit(0);
}

int relate(const QString &cnc, const QString &ref, const QString &rowsFile, const QString &details)
{
    auto holder = readConcordance(cnc);
    if (!holder)
        return fail("cannot read", cnc);
    holder->ComputeCollocates();
    TVocablerWordLists words(nullptr);
    if (!words.LoadSavedWordList(ref))
        return fail("cannot read", ref);
    TCollocateList &list = *holder->Collocates();
    const TCollocHorizons horizons = HorizonsOf(holder->fSettings.collocate_horizons);
    QString name = details;
    // Each run writes the details file afresh (an existing one would wait for a question).
    QFile::remove(DetailsFilenameOf(details));
    TCollocateRelationResults results;
    QElapsedTimer timer;
    timer.start();
    RelateCollocatesToReferenceList(words, list, results, name, {}, false, 0, lxcolloc::Total,
                                    horizons, holder->SearchWords());
    const double ms = double(timer.nsecsElapsed()) / 1e6;

    // The peer's rows: the same f, f1, f2 and N, read back from the details file's lines.
    QFile in(name);
    QFile out(rowsFile);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fail("cannot write", rowsFile);
    QTextStream s(&out);
    const QByteArray bytes = in.readAll();
    const QStringList lines =
        QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData() + 2),
                           (bytes.size() - 2) / 2)
            .split(QStringLiteral("\r\n"));
    int measured = 0;
    for (qsizetype i = 4; i < lines.size(); ++i) {
        const QStringList cells = lines[i].split(u'\t');
        if (cells.size() < 5)
            continue;
        s << cells[1] << u' ' << cells[2] << u' ' << cells[3] << u' ' << cells[4] << u'\n';
        ++measured;
    }
    s.flush();
    std::printf("relate ms=%.1f rows=%d measured=%d code=%d span=%d\n", ms, list.Count(), measured,
                results.code, horizons.left + horizons.right);
    std::fflush(stdout);
    std::_Exit(results.computed ? 0 : 1);
}

int makeref(const QString &textFile, const QString &ref)
{
    QFile in(textFile);
    if (!in.open(QIODevice::ReadOnly))
        return fail("cannot read", textFile);
    const QString text = QString::fromUtf8(in.readAll()).toUpper();
    QHash<QString, std::int32_t> counts;
    std::int64_t tokens = 0;
    qsizetype start = -1;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool wordChar = i < text.size() && text[i].isLetterOrNumber();
        if (wordChar && start < 0)
            start = i;
        if (!wordChar && start >= 0) {
            ++counts[text.mid(start, i - start)];
            ++tokens;
            start = -1;
        }
    }
    SetCurrentTool(0);
    T_WholeVocablerHolder h;
    TLXVocabler &list = *h.MainListOfKind(lxlist::WordList);
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        list.AddEntry({1, it.value(), 0, it.key(), {}, {}});
    TOne_text_stats_rec stats;
    stats.file_name = textFile;
    stats.SetInt(lxstats::Tokens, std::int32_t(std::min<std::int64_t>(tokens, INT32_MAX)));
    h.StatsList()->AddText(stats);
    h.StatsList()->ComputeTotalWordStats();
    h.StatsList()->Overall_stats.SetInt(lxstats::FileTokens,
                                        std::int32_t(std::min<std::int64_t>(tokens, INT32_MAX)));
    if (!h.SaveToFile(ref, 0, 0, 96))
        return fail("cannot save", ref);
    std::printf("makeref types=%lld tokens=%lld\n", static_cast<long long>(counts.size()),
                static_cast<long long>(tokens));
    return 0;
}

int gentext(int lines, const QString &textFile)
{
    QFile out(textFile);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fail("cannot write", textFile);
    lxbench::Rng rng(20261218);
    const int types = 20000;
    std::vector<QByteArray> vocabulary;
    for (int i = 0; i < types; ++i) {
        QByteArray w;
        const int length = 2 + rng.below(8);
        for (int k = 0; k < length; ++k)
            w += char('a' + rng.below(26));
        vocabulary.push_back(w);
    }
    // Zipf: word rank r with weight 1 / (r + 1), drawn through the cumulative weights.
    std::vector<double> cumulative(types);
    double sum = 0;
    for (int i = 0; i < types; ++i)
        cumulative[std::size_t(i)] = sum += 1.0 / (i + 1);
    QByteArray text;
    int nodes = 0;
    while (nodes < lines) {
        if (rng.below(6) == 0) {
            text += "node ";
            ++nodes;
        } else {
            const double x = rng.unit() * sum;
            const auto at = std::lower_bound(cumulative.begin(), cumulative.end(), x);
            text += vocabulary[std::size_t(at - cumulative.begin())] + ' ';
        }
        if (rng.below(12) == 0)
            text += "\n";
        if (text.size() > (1 << 20)) {
            out.write(text);
            text.clear();
        }
    }
    out.write(text);
    return out.error() == QFileDevice::NoError ? 0 : fail("cannot write", textFile);
}

} // namespace

int main(int argc, char **argv)
{
    // The settings library and the suite's folders live in a folder of their own.
    QTemporaryDir home;
    if (!lxbench::UseHomeIn(home))
        return 1;
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2)
        return usage();
    const QString mode = args[1];
    if (mode == u"tree")
        return lxbench::TreeRegressionCheck(args.size() > 2 ? args[2].toInt() : 1000000) ? 0 : 1;
    if (mode == u"count" && args.size() == 4)
        return count(args[2], args[3]);
    if (mode == u"relate" && args.size() == 6)
        return relate(args[2], args[3], args[4], args[5]);
    if (mode == u"makeref" && args.size() == 4)
        return makeref(args[2], args[3]);
    if (mode == u"gentext" && args.size() == 4)
        return gentext(args[2].toInt(), args[3]);
    return usage();
}
