// Makes 1,000 key-words files of Zipf-like key words, zipped, with one plain word file per list
// for the reference; or builds the database from the zip and times each step.

#include "bench/bench_support.h"
#include "lexis/salienta_database.h"
#include "lexis/salienta_holder.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/system/globals.h"
#include "platform/zip/zip_archive.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <set>

namespace {

// main takes one of two separate runs from its options, and --make wins when both are given.
// makeLists saves each key-words holder to a loose file, copies the bytes into lists.zip and
// deletes the loose file. run puts its settings in place, lets ComputeSLDatabase read such a zip,
// then times three further steps on the database the same holder keeps. A failed step prints its
// reason through fail, whose 1 becomes the exit code.
int fail(const char *what)
{
    std::fprintf(stderr, "%s\n", what);
    return 1;
}

// The same arguments give the same lists, since each draw comes from the one seeded generator.
// perList different words must exist in the vocabulary, or the drawing loop would never end; main
// checks this before the call.
int makeLists(const QString &dir, int files, int perList, int vocabulary, std::uint64_t seed)
{
    QDir().mkpath(dir + QStringLiteral("/words"));
    lxbench::Rng rng(seed);
    // Zipf-like choice: word k with weight 1 / (k + 10).
    std::vector<double> cumulative(static_cast<std::size_t>(vocabulary));
    double sum = 0;
    // Each slot keeps the running total so far: 0.1 for word 0, 0.1909 for word 1, 0.2742 for word
    // 2. The step up to a word is its weight.
    for (int k = 0; k < vocabulary; ++k)
        cumulative[std::size_t(k)] = sum += 1.0 / (k + 10.0);
    lx::zip::ZipArchive zip;
    if (!zip.open(dir + QStringLiteral("/lists.zip"), lx::zip::ZipArchive::Mode::Create))
        return fail("cannot make the zip");
    for (int f = 0; f < files; ++f) {
        // The set drops repeated draws, so the loop counts different words, and it hands them back
        // in ascending number.
        std::set<int> chosen;
        while (int(chosen.size()) < perList) {
            // The first running total not below u gives the word: u = 0.15 passes 0.1 and stops at
            // 0.1909, so word 1 is taken. Low numbers own wider steps and so turn up in many
            // lists.
            const double u = rng.unit() * sum;
            chosen.insert(int(std::lower_bound(cumulative.begin(), cumulative.end(), u) -
                              cumulative.begin()));
        }
        // A new holder for each file keeps one list's entries out of the next.
        T_WholeSalientaHolder h;
        TOne_text_stats_rec text;
        text.file_name = QStringLiteral("/texts/text%1.txt").arg(f, 4, 10, QLatin1Char('0'));
        text.SetInt(lxstats::Tokens, 5000);
        h.SLs()->SLStats()->AddText(text);
        QByteArray plain;
        for (const int k : chosen) {
            TSalienta_entry_rec r{};
            // The 1 added keeps a frequency of 0 out of the list.
            r.freq = 1 + rng.below(40);
            r.keyness = 25.0f;
            const QString w = QStringLiteral("w%1").arg(k);
            h.SLs()->AddSalientaEntry(r, w);
            // The plain file gets the same word and frequency as the entry, so the reference works
            // on equal data.
            plain += w.toUtf8() + '\t' + QByteArray::number(r.freq) + '\n';
        }
        const QString name = QStringLiteral("list%1.sla").arg(f, 4, 10, QLatin1Char('0'));
        const QString path = dir + u'/' + name;
        if (!h.SaveToFile(path, 0, 0, 96))
            return fail("cannot save a key-words file");
        QFile sla(path);
        if (!sla.open(QIODevice::ReadOnly) || !zip.addBuffer(name, sla.readAll()))
            return fail("cannot zip a key-words file");
        // Closed before the removal, because some platforms refuse to delete an open file.
        sla.close();
        QFile::remove(path);
        QFile words(dir + QStringLiteral("/words/") +
                    QString(name).replace(QStringLiteral(".sla"), QStringLiteral(".txt")));
        if (!words.open(QIODevice::WriteOnly) || words.write(plain) != plain.size())
            return fail("cannot write a word file");
    }
    return zip.close() ? 0 : fail("cannot close the zip");
}

int run(const QString &zip, const QString &out)
{
    TSalienta_Database_settings s{};
    // The current settings are read first, so fields not set below keep their values.
    GetSalientaDatabaseSettings(&s);
    s.min_texts_key_key = 5;
    s.min_key_words_per_text = 1;
    s.associate_statistic = 4;
    s.max_associates = 100;
    s.min_shared_texts = 1;
    s.min_associate_strength = -1e9f;
    // Has to come before ComputeSLDatabase, so that the build runs under these values.
    SetSalientaDatabaseSettings(s);
    SetCarryoutProcedureTagBoolean(58, true);
    T_WholeSalientaHolder h;
    QElapsedTimer t;
    t.start();
    if (!h.ComputeSLDatabase({zip}))
        return fail("no database");
    const double build = double(t.nsecsElapsed()) / 1e9;
    // The list belongs to h, so db is good only while h lives.
    TSLDBList &db = *h.SLDB();
    t.restart();
    db.ComputeRelatedClusters();
    const double clusters = double(t.nsecsElapsed()) / 1e9;
    t.restart();
    const bool timeline = db.ComputedTimeLine();
    const double timelineTime = double(t.nsecsElapsed()) / 1e9;
    t.restart();
    const auto centrality = db.GenerateTextCentralityScores();
    const double centralityTime = double(t.nsecsElapsed()) / 1e9;
    // The associates are gathered after the last timing, so this walk is in none of the figures.
    std::int64_t pairs = 0;
    QByteArray text;
    for (int i = 0; i < db.Count(); ++i) {
        const TSLDBEntry *e = db.At(i);
        pairs += e->associates->Count();
        for (int k = 0; k < e->associates->Count(); ++k) {
            // An associate holds a position in BaseWords, not its text, so the word is looked up
            // there.
            const TSLDBAssociateEntry *a = e->associates->At(k);
            text += e->MainWordOnly().toUtf8() + '\t' +
                    db.BaseWords.At(a->data.parent_base_word_entry_number).toUtf8() + '\t' +
                    QByteArray::number(a->data.n_text_files) + '\t' +
                    QByteArray::number(double(a->data.association_strength), 'f', 2) + '\n';
        }
    }
    if (!out.isEmpty()) {
        QFile f(out);
        if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
            return fail("cannot write the associates");
    }
    std::printf("build %.3f s (%d texts, %d key-key words, %lld associates kept)\n", build,
                db.database_total_text_files, db.Count(), static_cast<long long>(pairs));
    std::printf("clusters %.3f s\ntimeline %.3f s (%s)\ncentrality %.3f s (%zu texts)\n", clusters,
                timelineTime, timeline ? "rows" : "none", centralityTime, centrality.size());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Lives until main returns, so the folder outlasts both kinds of run.
    QTemporaryDir home;
    if (!lxbench::UseHomeIn(home))
        return fail("cannot make a temporary folder");
    QCoreApplication app(argc, argv);
    SetCurrentTool(2);
    Global_run_without_error_messages = true;
    QString make, zip, out;
    int files = 1000;
    int perList = 66;
    int vocabulary = 20000;
    std::uint64_t seed = 20261218;
    const QStringList args = app.arguments();
    // Options are read as name and value pairs; a lone last argument is not looked at, so "--run"
    // without a file ends in "nothing to do".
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
        else if (args[i] == u"--per-list")
            perList = v.toInt();
        else if (args[i] == u"--vocabulary")
            vocabulary = v.toInt();
        else
            return fail("usage: keyword_database_bench --make DIR [--files N] [--per-list K] "
                        "[--vocabulary V] | --run ZIP [--out FILE]");
    }
    // A --files value that is not a number becomes 0 and is turned away here.
    if (!make.isEmpty() && files > 0 && vocabulary > perList)
        return makeLists(make, files, perList, vocabulary, seed);
    if (!zip.isEmpty())
        return run(zip, out);
    return fail("nothing to do");
}
