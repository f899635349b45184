// Times the lemma, stop and match passes of a result list over a million entries: lemma
// joining (CheckLemmas, with its two sorts), stop-list removal (CheckStops) and the search for
// five typed-in words (ItemsWhichMatch). The data comes from a fixed seed: the dictionary's
// words in lower case, each with "s", "ed", "ing" and "er" forms, padded with generated words,
// random frequencies; a lemma list of 10,000 heads with 40,000 forms (one head in ten missing
// from the list); a stop list of 500 words and 20 patterns. The same data is written to a
// folder for the peers (run_bench.sh), and the counts are printed for comparison.
//
//   list_filters_bench --dict FILE --out DIR [--entries N] [--seed S]

#include "bench/bench_support.h"
#include "model/work_base.h"
#include "platform/system/globals.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>

namespace {

// Makes seeded word data, can write it out as text files, and times three passes over one list
// that is refilled before each. make returns the words, lemma pairs, stops and search words in a
// Data; main gives the lemmas and stops to the store, through the written files when there is an
// output folder and directly otherwise. The entry and list classes add just a word, a frequency
// and a refill to the base classes whose passes are measured. The timer is restarted after each
// refill, so the set-up stays out of the figures.
class Entry : public TLXBaseListObject
{
public:
    using TLXBaseListObject::TLXBaseListObject;
    QString word;
    std::int32_t freq = 0;
    QString MainWordOnly() const override { return word; }
    // The view points into word, so it holds only until word is changed or the entry is destroyed.
    QStringView MainWordAsPointer() const override { return word; }
    std::int32_t MainWordFrequency() const override { return freq; }
    // Both numbers are ignored: an entry has a single text, so whichever column is asked for gives
    // the word.
    QString GetAWordAsString(int, int) const override { return word; }
    void SetAWordAsString(int, int, const QString &text) override { word = text; }
};

class List : public TLXEldestSister
{
public:
    // The function passed here makes an Entry, so the base class can create entries of this type
    // without knowing it.
    List()
        : TLXEldestSister(
              nullptr,
              [](TLXBaseDataClass *l, TLXBaseHolder *h) { return std::make_unique<Entry>(l, h); },
              CurrentSignature(0), 5, 0)
    {
    }
    // Clears first, so what an earlier pass joined or removed does not carry over. The list takes
    // ownership of each new entry.
    void fill(const QList<std::pair<QString, std::int32_t>> &words)
    {
        Clear();
        for (const auto &[w, f] : words) {
            auto e = std::make_unique<Entry>(this, nullptr);
            e->word = w;
            e->freq = f;
            Add(std::move(e));
        }
    }
};

struct Data
{
    QList<std::pair<QString, std::int32_t>> words; // in a random order
    // One pair for each form, head first: "walk" gives {walk, walks}, {walk, walked}, {walk,
    // walking} and {walk, walker}.
    QList<T2_Strings> lemmas;
    QStringList stops;
    QStringList search; // five words
};

// The draws follow one fixed order, so a draw added or moved changes all the data after it, even
// for the same seed. When the dictionary cannot be opened there are no lemma pairs and the words
// are all generated; entries must then be at least 5, as the search words are the first five of
// the list.
Data make(const QString &dictFile, int entries, std::uint64_t seed)
{
    lxbench::Rng rng(seed);
    Data d;
    QStringList bases;
    QFile f(dictFile);
    if (f.open(QIODevice::ReadOnly)) {
        QSet<QString> seen;
        for (const QByteArray &line : f.readAll().split('\n')) {
            const QString w = QString::fromUtf8(line).trimmed().toLower();
            const bool ascii =
                std::all_of(w.cbegin(), w.cend(), [](QChar c) { return c.unicode() < 128; });
            // The test on seen comes after lower-casing, so "Polish" and "polish" count as one
            // word.
            if (w.isEmpty() || !ascii || w.contains(u'\'') || seen.contains(w))
                continue;
            seen.insert(w);
            bases.append(w);
        }
    }
    QSet<QString> all;
    QStringList order;
    // The set answers whether a word is known and the list keeps the order. Once entries words are
    // in, further calls do nothing, which cuts a long dictionary short and leaves the padding loop
    // with no work.
    auto add = [&](const QString &w) {
        if (!all.contains(w) && order.size() < entries) {
            all.insert(w);
            order.append(w);
        }
    };
    static const char *const kEndings[] = {"s", "ed", "ing", "er"};
    for (const QString &b : bases) {
        add(b);
        for (const char *e : kEndings)
            add(b + QLatin1String(e));
    }
    const QString letters = QStringLiteral("etaoinshrdlcumwfgypbvkjxqz");
    while (order.size() < entries) {
        QString w;
        // Lengths run from 3 to 11. A word already present does not lengthen the list, so the loop
        // goes on until exactly entries words are there.
        const int length = 3 + rng.below(9);
        for (int k = 0; k < length; ++k)
            w += letters[rng.below(int(letters.size()))];
        add(w);
    }
    // Heads: 10,000 different dictionary words, every tenth taken out of the list.
    QStringList heads = bases;
    // A shuffle from the end down; i + 1 lets an element stay where it is. The first 10,000 are
    // then a random choice without repeats.
    for (int i = int(heads.size()) - 1; i > 0; --i)
        heads.swapItemsAt(i, rng.below(i + 1));
    QSet<QString> missing;
    for (int h = 0; h < 10000 && h < heads.size(); ++h) {
        const QString &head = heads[h];
        // Heads 0, 10, 20 and so on are left out while their forms stay, so the lemma pass also
        // meets forms whose head is not in the list. With 10,000 heads that is 1,000 of them.
        if (h % 10 == 0)
            missing.insert(head);
        for (const char *e : kEndings)
            d.lemmas.append({head, head + QLatin1String(e)});
    }
    for (int i = int(order.size()) - 1; i > 0; --i)
        order.swapItemsAt(i, rng.below(i + 1));
    // The list can therefore be shorter than entries, by at most the number of missing heads.
    for (const QString &w : order) {
        if (!missing.contains(w))
            d.words.append({w, std::int32_t(rng.below(1000))});
    }
    // Drawn from order with repeats possible, and a missing head can be drawn too, so fewer than
    // 500 of these may be found in the list.
    for (int i = 0; i < 500; ++i)
        d.stops.append(order[rng.below(int(order.size()))]);
    for (const char *p :
         {"*ing", "un*",   "*ab*",  "*ness", "re*",  "*ly",   "pre*",  "*tion", "*ful", "dis*",
          "*qu*", "over*", "*ment", "mis*",  "*zz*", "*able", "anti*", "*ship", "*xy*", "non*"})
        d.stops.append(QString::fromLatin1(p));
    for (int i = 0; i < 5; ++i)
        d.search.append(bases.isEmpty() ? order[i] : bases[rng.below(int(bases.size()))]);
    return d;
}

bool writeLines(const QString &name, const QStringList &lines)
{
    QFile f(name);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QTextStream out(&f);
    for (const QString &l : lines)
        out << l << '\n';
    return out.status() == QTextStream::Ok;
}

// The time of one step: wall clock, and the processor time of this thread (which a loaded
// machine disturbs far less).
class StepTimer
{
public:
    void restart()
    {
        m_wall.start();
        m_cpu = cpuSeconds();
    }
    std::pair<double, double> take()
    {
        // Both clocks are read before the restart, so one take ends where the next begins.
        const std::pair<double, double> t{double(m_wall.nsecsElapsed()) / 1e9,
                                          cpuSeconds() - m_cpu};
        restart();
        return t;
    }

private:
    static double cpuSeconds()
    {
        timespec t{};
        // This clock counts the calling thread alone, so restart and take must run on the same
        // thread as the step.
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
    }
    QElapsedTimer m_wall;
    double m_cpu = 0;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QString dict = QStringLiteral("/usr/share/dict/words");
    QString out;
    int entries = 1000000;
    std::uint64_t seed = 34;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--dict"))
            dict = args[i + 1];
        else if (args[i] == QLatin1String("--out"))
            out = args[i + 1];
        else if (args[i] == QLatin1String("--entries"))
            entries = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--seed"))
            seed = args[i + 1].toULongLong();
    }
    const Data d = make(dict, entries, seed);
    if (!out.isEmpty()) {
        QStringList list;
        for (const auto &[w, f] : d.words)
            list.append(w + u'\t' + QString::number(f));
        // The map sorts its keys, so headOrder keeps the heads in the order they first appear.
        QMap<QString, QStringList> heads;
        QStringList headOrder;
        for (const T2_Strings &v : d.lemmas) {
            if (!heads.contains(v.first))
                headOrder.append(v.first);
            heads[v.first].append(v.second);
        }
        QStringList lemmaLines;
        // The four pairs of one head become a single line, such as "walk ->
        // walks,walked,walking,walker".
        for (const QString &h : headOrder)
            lemmaLines.append(h + QStringLiteral(" -> ") + heads[h].join(u','));
        QStringList words;
        for (const auto &[w, f] : d.words)
            words.append(w);
        // The folder must already exist, as nothing here creates it; the first file that fails
        // ends the chain.
        if (!writeLines(out + QStringLiteral("/list.tsv"), list) ||
            !writeLines(out + QStringLiteral("/words.txt"), words) ||
            !writeLines(out + QStringLiteral("/lemmas.txt"), lemmaLines) ||
            !writeLines(out + QStringLiteral("/stops.txt"), d.stops) ||
            !writeLines(out + QStringLiteral("/search.txt"), d.search)) {
            std::fprintf(stderr, "list_filters_bench: cannot write to %s\n", qPrintable(out));
            return 1;
        }
    }
    std::printf("entries %lld, lemma variants %lld, stop words %lld\n",
                static_cast<long long>(d.words.size()), static_cast<long long>(d.lemmas.size()),
                static_cast<long long>(d.stops.size()));

    TLemMatchStopRelHolder store;
    // With an output folder the store reads the very files the peers get; without one it takes the
    // same data from memory.
    if (!out.isEmpty()) {
        if (!store.StartUpAndLoadList(out + QStringLiteral("/lemmas.txt"), lmsrLemma) ||
            !store.StartUpAndLoadList(out + QStringLiteral("/stops.txt"), lmsrStop))
            return 1;
    } else {
        store.SetLemmaVariants(d.lemmas);
        store.SetWords(lmsrStop, d.stops);
    }
    List list;
    StepTimer t;

    list.fill(d.words);
    t.restart();
    list.CheckLemmas(store, 3, false, false);
    const auto [lemmaTime, lemmaCpu] = t.take();
    // Every joined entry, also those joined under an entry that was joined in turn.
    std::function<int(const TLXBaseListObject &)> joinsUnder = [&](const TLXBaseListObject &e) {
        // Counts a form and then whatever hangs under it: an entry with forms A and B, where A
        // holds C, gives 3.
        int n = 0;
        for (const auto &form : e.Joins())
            n += 1 + joinsUnder(*form);
        return n;
    };
    int joined = 0;
    for (int i = 0; i < list.Count(); ++i)
        joined += joinsUnder(*list.Get(i));
    std::printf("CheckLemmas      %7.3f s  cpu %7.3f s  forms found %d, joined %d, new heads %d\n",
                lemmaTime, lemmaCpu, list.lemma_forms_found, joined, list.TempLemmaAddList.Count());

    // The lemma pass has moved entries under their heads, so the stop pass needs the full list
    // again.
    list.fill(d.words);
    t.restart();
    list.CheckStops(store, false);
    const auto [stopTime, stopCpu] = t.take();
    // Weights each length by its count, so 3 removed words of length 4 and 2 of length 7 give 12 +
    // 14 = 26, one number to compare with the peers.
    long long lengths = 0;
    for (int n = 0; n <= 50; ++n)
        lengths += static_cast<long long>(n) * list.stop_listed_by_length[size_t(n)];
    std::printf(
        "CheckStops       %7.3f s  cpu %7.3f s  types %d, tokens %d, length sum %lld, left %d\n",
        stopTime, stopCpu, list.stop_listed_types, list.stop_listed_tokens, lengths, list.Count());

    // The stop pass took entries out, so the search starts from a refilled list too.
    list.fill(d.words);
    TSearchWordItems items(0, false);
    for (const QString &w : d.search)
        items.AddedSearchWords(w);
    t.restart();
    const T1LongintList found = list.ItemsWhichMatch(items, 0, list.DataMainColumn(), true);
    const auto [searchTime, searchCpu] = t.take();
    std::printf("ItemsWhichMatch  %7.3f s  cpu %7.3f s  found %lld\n", searchTime, searchCpu,
                static_cast<long long>(found.size()));
    // The peak of the whole process, with the making of the data and the three fills included.
    std::printf("peak memory      %ld KiB\n", lxbench::peakKiB());
    return 0;
}
