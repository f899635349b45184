// pdf_xls_xlsx_bench DIR [RUNS]: times the PDF and workbook readers on DIR/kjv.pdf,
// DIR/kjv_rows.xlsx and DIR/kjv_rows.xls (made by make_data.sh) against pdftotext, xlsx2csv and
// xls2csv on the same files, best of RUNS (3), and checks that the words agree in order.

#include "platform/documents/pdf_text.h"
#include "platform/documents/workbook_text.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

void say(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// The best wall-clock time of runs calls, in seconds.
double best(int runs, const std::function<void()> &work)
{
    double fastest = 1e9;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        fastest = std::min(fastest, double(t.nsecsElapsed()) / 1e9);
    }
    return fastest;
}

// A peer's output, or a null string when it is not installed or fails.
QString runPeer(const QString &program, const QStringList &arguments)
{
    if (QStandardPaths::findExecutable(program).isEmpty())
        return {};
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(600000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Words for comparing outputs: wrapper lines, quotes and separators left out, so that only
// the text's own words count.
QStringList words(QString text)
{
    static const QRegularExpression wrapper(QStringLiteral("</?(DOCUMENT|page)[^>]*>"));
    static const QRegularExpression separators(QStringLiteral("[\\s,\"]+"));
    text.remove(wrapper);
    return text.split(separators, Qt::SkipEmptyParts);
}

// The first place two word lists part, for the report.
QString agreement(const QStringList &ours, const QStringList &theirs)
{
    const qsizetype n = std::min(ours.size(), theirs.size());
    for (qsizetype i = 0; i < n; ++i)
        if (ours[i] != theirs[i])
            return QStringLiteral("words differ at %1: \"%2\" / \"%3\"")
                .arg(i)
                .arg(ours[i], theirs[i]);
    if (ours.size() != theirs.size())
        return QStringLiteral("word counts differ: %1 / %2").arg(ours.size()).arg(theirs.size());
    return QStringLiteral("same %1 words").arg(ours.size());
}

void compare(const QString &what, int runs, const std::function<QString()> &ours,
             const QString &peer, const QStringList &arguments)
{
    QString text;
    const double ourTime = best(runs, [&] { text = ours(); });
    QString theirs;
    const double peerTime = best(runs, [&] { theirs = runPeer(peer, arguments); });
    if (theirs.isNull()) {
        say(QStringLiteral("%1: ours %2 s; %3 not available")
                .arg(what)
                .arg(ourTime, 0, 'f', 3)
                .arg(peer));
        return;
    }
    say(QStringLiteral("%1: ours %2 s, %3 %4 s, ratio %5x; %6")
            .arg(what)
            .arg(ourTime, 0, 'f', 3)
            .arg(peer)
            .arg(peerTime, 0, 'f', 3)
            .arg(peerTime / ourTime, 0, 'f', 2)
            .arg(agreement(words(text), words(theirs))));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        say(QStringLiteral("usage: pdf_xls_xlsx_bench DIR [RUNS]"));
        return 2;
    }
    const QString dir = args[1];
    const int runs = args.size() > 2 ? std::max(1, args[2].toInt()) : 3;
    const QString pdf = dir + QStringLiteral("/kjv.pdf");
    const QString xlsx = dir + QStringLiteral("/kjv_rows.xlsx");
    const QString xls = dir + QStringLiteral("/kjv_rows.xls");
    for (const QString &f : {pdf, xlsx, xls}) {
        if (!QFileInfo::exists(f)) {
            say(QStringLiteral("missing %1: run bench/documents/make_data.sh %2").arg(f, dir));
            return 2;
        }
    }
    const auto read = [](bool (*reader)(const QString &, QString &, QString &),
                         const QString &file) {
        QString text;
        QString error;
        if (!reader(file, text, error))
            say(QStringLiteral("%1 failed: %2").arg(file, error));
        return text;
    };
    compare(QStringLiteral("PDF"), runs, [&] { return read(lx::documents::PdfText, pdf); },
            QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    compare(QStringLiteral(".xlsx"), runs, [&] { return read(lx::documents::WorkbookText, xlsx); },
            QStringLiteral("xlsx2csv"), {QStringLiteral("-d"), QStringLiteral("tab"), xlsx});
    compare(QStringLiteral(".xls"), runs, [&] { return read(lx::documents::WorkbookText, xls); },
            QStringLiteral("xls2csv"), {QStringLiteral("-d"), QStringLiteral("utf-8"), xls});
    return 0;
}
