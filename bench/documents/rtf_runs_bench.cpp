// Times rich-text reading of one paragraph of many formatting runs ("\b a\b0 b" repeated) into a
// QTextDocument, bare and with its layout made (as in a window), against the plain-text reading
// of the same bytes; then the marking of mail addresses in one paragraph that holds thousands.
// Both should grow linearly: the rows for twice the size should take about twice the time.
//
//   rtf_runs_bench [REPEATS [SIZE...]]
//
// Each row gives the best and the median of REPEATS runs (default 5). SIZEs choose the rows:
// runs10000, runs20000, mailtos8000, mailtos16000 (default all). The data is made in memory.
// Run it from a Release build, pinned to one core (taskset -c N).

#include "platform/documents/rtf_reader.h"

#include <QAbstractTextDocumentLayout>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QStringList>
#include <QTextDocument>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

struct Times
{
    double best = 0;
    double median = 0;
};

// Runs step repeats times (prepare, untimed, before each) and gives the best and median, in s.
Times Measure(int repeats, const std::function<void()> &prepare, const std::function<void()> &step)
{
    std::vector<double> seconds;
    for (int i = 0; i < repeats; ++i) {
        prepare();
        QElapsedTimer t;
        t.start();
        step();
        seconds.push_back(static_cast<double>(t.nsecsElapsed()) / 1e9);
    }
    std::sort(seconds.begin(), seconds.end());
    return {seconds.front(), seconds[seconds.size() / 2]};
}

void Row(const char *name, int count, const Times &t)
{
    std::printf("%-34s %7d %10.3f %10.3f\n", name, count, t.best, t.median);
    std::fflush(stdout);
}

QByteArray BoldRuns(int count)
{
    QByteArray rtf = "{\\rtf1\\ansi ";
    for (int i = 0; i < count; ++i)
        rtf += "\\b a\\b0 b";
    rtf += "\\par}";
    return rtf;
}

QByteArray MailAddresses(int count)
{
    QByteArray rtf = "{\\rtf1\\ansi Write to";
    for (int i = 0; i < count; ++i)
        rtf += " user" + QByteArray::number(i) + "@example.org,";
    rtf += " or call.\\par}";
    return rtf;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const int repeats = args.isEmpty() ? 5 : std::max(1, args.takeFirst().toInt());
    const auto chosen = [&args](const char *group, int count) {
        return args.isEmpty() || args.contains(QLatin1String(group) + QString::number(count));
    };
    std::printf("%-34s %7s %10s %10s\n", "row", "count", "best (s)", "median (s)");
    for (const int runs : {10000, 20000}) {
        if (!chosen("runs", runs))
            continue;
        const QByteArray rtf = BoldRuns(runs);
        Row("runs: plain text", runs,
            Measure(
                repeats, [] {},
                [&] {
                    QString text;
                    QString error;
                    if (!lx::documents::RtfText(rtf, text, error))
                        std::printf("  failed: %s\n", qPrintable(error));
                }));
        for (const bool withLayout : {false, true}) {
            std::unique_ptr<QTextDocument> doc;
            Row(withLayout ? "runs: document with layout" : "runs: bare document", runs,
                Measure(
                    repeats,
                    [&] {
                        doc = std::make_unique<QTextDocument>();
                        if (withLayout)
                            doc->documentLayout();
                    },
                    [&] { lx::documents::ReadRtfIntoDocument(rtf, doc.get()); }));
        }
    }
    for (const int addresses : {8000, 16000}) {
        if (!chosen("mailtos", addresses))
            continue;
        const QByteArray rtf = MailAddresses(addresses);
        for (const bool withLayout : {false, true}) {
            std::unique_ptr<QTextDocument> doc;
            int marked = 0;
            Row(withLayout ? "mailtos: document with layout" : "mailtos: bare document", addresses,
                Measure(
                    repeats,
                    [&] {
                        doc = std::make_unique<QTextDocument>();
                        if (withLayout)
                            doc->documentLayout();
                        lx::documents::ReadRtfIntoDocument(rtf, doc.get());
                    },
                    [&] { marked = lx::documents::FindAndSelectMailtos(doc.get()); }));
            if (marked != addresses)
                std::printf("  marked %d of %d\n", marked, addresses);
        }
    }
    return 0;
}
