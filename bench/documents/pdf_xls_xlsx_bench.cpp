// pdf_xls_xlsx_bench DIR [RUNS]: times the PDF and workbook readers on DIR/kjv.pdf,
// DIR/kjv_rows.xlsx and DIR/kjv_rows.xls (made by make_data.sh) against pdftotext, xlsx2csv and
// xls2csv on the same files, best and median of RUNS (5), and checks that the words agree in
// order. DIR/dates.xls, a sheet of 40,000 rows of three dates, is written by the bench itself
// when it is missing; it times the .xls reader's cell records against xls2csv. A file that is
// missing is reported and passed over.

#include "platform/documents/pdf_text.h"
#include "platform/documents/workbook_text.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtEndian>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <vector>

namespace {

void say(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// Wall-clock times of a number of calls, in seconds.
struct Times
{
    double best = 0;
    double median = 0;
};

Times timed(int runs, const std::function<void()> &work)
{
    std::vector<double> seconds;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        seconds.push_back(double(t.nsecsElapsed()) / 1e9);
    }
    std::sort(seconds.begin(), seconds.end());
    return {seconds.front(), seconds[seconds.size() / 2]};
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
    const Times ourTime = timed(runs, [&] { text = ours(); });
    QString theirs;
    const Times peerTime = timed(runs, [&] { theirs = runPeer(peer, arguments); });
    if (theirs.isNull()) {
        say(QStringLiteral("%1: ours %2 s (median %3 s); %4 not available")
                .arg(what)
                .arg(ourTime.best, 0, 'f', 3)
                .arg(ourTime.median, 0, 'f', 3)
                .arg(peer));
        return;
    }
    say(QStringLiteral("%1: ours %2 s (median %3 s), %4 %5 s (median %6 s), ratio %7x "
                       "(medians %8x); %9")
            .arg(what)
            .arg(ourTime.best, 0, 'f', 3)
            .arg(ourTime.median, 0, 'f', 3)
            .arg(peer)
            .arg(peerTime.best, 0, 'f', 3)
            .arg(peerTime.median, 0, 'f', 3)
            .arg(peerTime.best / ourTime.best, 0, 'f', 2)
            .arg(peerTime.median / ourTime.median, 0, 'f', 2)
            .arg(agreement(words(text), words(theirs))));
}

QByteArray record(quint16 type, const QByteArray &body)
{
    QByteArray r(4, '\0');
    qToLittleEndian<quint16>(type, r.data());
    qToLittleEndian<quint16>(quint16(body.size()), r.data() + 2);
    return r + body;
}

QByteArray u16(quint16 v)
{
    QByteArray b(2, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

QByteArray u32(quint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

// Writes a workbook of one sheet: 40,000 rows of three date cells (built-in format 14), as
// number records, in the compound file libgsf writes. False when it cannot be written.
bool writeDatesWorkbook(const QString &file)
{
    const QByteArray bof = u16(0x0600) + u16(0x0005) + QByteArray(12, '\0');
    QByteArray globals = record(0x0809, bof);
    for (int i = 0; i < 16; ++i) // the style formats, then one cell format showing dates
        globals += record(0x00E0, u16(0) + u16(0) + QByteArray(16, '\0'));
    globals += record(0x00E0, u16(0) + u16(14) + QByteArray(16, '\0'));
    const QByteArray name = QByteArray("\x05\x00", 2) + "Dates";
    const qsizetype sheetStart = globals.size() + 4 + 6 + name.size() + 4;
    globals += record(0x0085, u32(quint32(sheetStart)) + u16(0) + name);
    globals += record(0x000A, {});
    QByteArray sheet = record(0x0809, u16(0x0600) + u16(0x0010) + QByteArray(12, '\0'));
    sheet += record(0x0200, u32(0) + u32(40000) + u16(0) + u16(3) + u16(0));
    for (quint32 row = 0; row < 40000; ++row) {
        for (quint16 column = 0; column < 3; ++column) {
            const double serial = 30000 + (row * 3 + column) % 20000;
            quint64 bits = 0;
            std::memcpy(&bits, &serial, sizeof bits);
            QByteArray value(8, '\0');
            qToLittleEndian(bits, value.data());
            sheet += record(0x0203, u16(quint16(row)) + u16(column) + u16(16) + value);
        }
    }
    sheet += record(0x000A, {});
    const QByteArray stream = globals + sheet;
    GError *error = nullptr;
    GsfOutput *out = gsf_output_stdio_new(QFile::encodeName(file).constData(), &error);
    if (!out) {
        if (error)
            g_error_free(error);
        return false;
    }
    GsfOutfile *ole = gsf_outfile_msole_new(out);
    GsfOutput *child = gsf_outfile_new_child(ole, "Workbook", FALSE);
    const bool written = gsf_output_write(child, size_t(stream.size()),
                                          reinterpret_cast<const guint8 *>(stream.constData()));
    gsf_output_close(child);
    g_object_unref(child);
    // Closing the compound file closes its output too.
    gsf_output_close(GSF_OUTPUT(ole));
    g_object_unref(ole);
    g_object_unref(out);
    return written;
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
    const int runs = args.size() > 2 ? std::max(1, args[2].toInt()) : 5;
    const QString pdf = dir + QStringLiteral("/kjv.pdf");
    const QString xlsx = dir + QStringLiteral("/kjv_rows.xlsx");
    const QString xls = dir + QStringLiteral("/kjv_rows.xls");
    const QString dates = dir + QStringLiteral("/dates.xls");
    if (!QFileInfo::exists(dates) && !writeDatesWorkbook(dates))
        say(QStringLiteral("cannot write %1").arg(dates));
    const auto read = [](bool (*reader)(const QString &, QString &, QString &),
                         const QString &file) {
        QString text;
        QString error;
        if (!reader(file, text, error))
            say(QStringLiteral("%1 failed: %2").arg(file, error));
        return text;
    };
    const auto present = [&](const QString &file) {
        if (QFileInfo::exists(file))
            return true;
        say(QStringLiteral("missing %1: run bench/documents/make_data.sh %2").arg(file, dir));
        return false;
    };
    if (present(pdf))
        compare(QStringLiteral("PDF"), runs, [&] { return read(lx::documents::PdfText, pdf); },
                QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    if (present(xlsx))
        compare(QStringLiteral(".xlsx"), runs,
                [&] { return read(lx::documents::WorkbookText, xlsx); }, QStringLiteral("xlsx2csv"),
                {QStringLiteral("-d"), QStringLiteral("tab"), xlsx});
    if (present(xls))
        compare(QStringLiteral(".xls"), runs,
                [&] { return read(lx::documents::WorkbookText, xls); }, QStringLiteral("xls2csv"),
                {QStringLiteral("-d"), QStringLiteral("utf-8"), xls});
    if (QFileInfo::exists(dates))
        compare(QStringLiteral(".xls dates 40,000 x 3"), runs,
                [&] { return read(lx::documents::WorkbookText, dates); }, QStringLiteral("xls2csv"),
                {QStringLiteral("-d"), QStringLiteral("utf-8"), QStringLiteral("-f"),
                 QStringLiteral("%Y-%m-%d"), dates});
    return 0;
}
