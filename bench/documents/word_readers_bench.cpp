// Times the .doc, .docx and .rtf readers against their peers (antiword, docx2txt,
// pandoc -f rtf) on the same files, checks that the words come out in the same order, and
// prints the times and ratios.
//
//   word_readers_bench [DATA-DIR]
//
// DATA-DIR (default /tmp/lx_word_bench) holds kjv.doc, kjv.docx and kjv.rtf, made by
// make_word_data.sh beside this file. Run it from a Release build.

#include "platform/documents/doc_text.h"
#include "platform/documents/docx_text.h"
#include "platform/documents/rtf_reader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

using Reader = std::function<bool(const QString &, QString &, QString &)>;

struct Row
{
    const char *name;
    const char *file;
    Reader reader;
    QString peer;
    QStringList peerArgs;
    double target; // the peer's time over ours must be at least this
};

QStringList Words(const QString &text)
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    return text.split(space, Qt::SkipEmptyParts);
}

// The best of a few runs, in seconds.
double TimeOurs(const Reader &read, const QString &file, QString &text, bool &ok)
{
    double best = 1e9;
    for (int i = 0; i < 5; ++i) {
        QString error;
        QElapsedTimer t;
        t.start();
        ok = read(file, text, error);
        best = std::min(best, t.nsecsElapsed() / 1e9);
        if (!ok) {
            std::fprintf(stderr, "  failed: %s\n", qPrintable(error));
            break;
        }
    }
    return best;
}

double TimePeer(const QString &program, const QStringList &args, QString &text, int runs)
{
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        QProcess p;
        QElapsedTimer t;
        t.start();
        p.start(program, args);
        if (!p.waitForFinished(600000) || p.exitCode() != 0) {
            std::fprintf(stderr, "  %s did not run\n", qPrintable(program));
            return -1;
        }
        best = std::min(best, t.nsecsElapsed() / 1e9);
        text = QString::fromUtf8(p.readAllStandardOutput());
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString dir =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/lx_word_bench");
    const Row rows[] = {
        {".doc",
         "kjv.doc",
         lx::documents::DocFileText,
         QStringLiteral("antiword"),
         {QStringLiteral("-w"), QStringLiteral("0")},
         1.0},
        {".docx", "kjv.docx", lx::documents::DOCXFileText, QStringLiteral("docx2txt"), {}, 2.0},
        {".rtf",
         "kjv.rtf",
         lx::documents::RtfFileText,
         QStringLiteral("pandoc"),
         {QStringLiteral("-f"), QStringLiteral("rtf"), QStringLiteral("-t"),
          QStringLiteral("plain"), QStringLiteral("--wrap=none")},
         20.0},
    };
    int failures = 0;
    std::printf("%-6s %10s %10s %8s %8s  words\n", "reader", "ours (s)", "peer (s)", "ratio",
                "target");
    for (const Row &r : rows) {
        const QString file = dir + QLatin1Char('/') + QLatin1String(r.file);
        QString ours;
        bool ok = false;
        const double oursTime = TimeOurs(r.reader, file, ours, ok);
        QStringList args = r.peerArgs;
        args.append(file);
        if (r.peer == QLatin1String("docx2txt"))
            args.append(QStringLiteral("-"));
        QString theirs;
        const double peerTime = TimePeer(r.peer, args, theirs, r.target > 10 ? 1 : 3);
        const QStringList a = Words(ours);
        const QStringList b = Words(theirs);
        const bool same = ok && a == b;
        const double ratio = peerTime / oursTime;
        const bool met = ok && peerTime > 0 && ratio >= r.target;
        std::printf("%-6s %10.3f %10.3f %7.1fx %7.1fx  %s (%lld / %lld)%s\n", r.name, oursTime,
                    peerTime, ratio, r.target, same ? "same" : "DIFFER",
                    static_cast<long long>(a.size()), static_cast<long long>(b.size()),
                    met ? "" : "  TARGET MISSED");
        if (!same) {
            qsizetype i = 0;
            while (i < a.size() && i < b.size() && a[i] == b[i])
                ++i;
            std::printf("       first difference at word %lld: ours \"%s\", peer \"%s\"\n",
                        static_cast<long long>(i), qPrintable(a.value(i)), qPrintable(b.value(i)));
        }
        failures += met && same ? 0 : 1;
    }
    return failures == 0 ? 0 : 1;
}
