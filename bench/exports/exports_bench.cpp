// Times one whole-list export of a generated word list through the holder: as a workbook, a
// tab-delimited text, XML or rich text. The list has ROWS entries in the columns rank, word,
// frequency, %, texts and %, the words and numbers of peer_xlsx.c; every hundredth word ends in
// "+", which its cell shows in a second colour. "data" writes the same rows as UTF-8
// tab-separated lines for the mawk peers instead.
//
//   exports_bench xlsx|txt|xml|rtf|data OUT [ROWS]

#include "bench/bench_support.h"
#include "lexis/vocabler_holder.h"
#include "platform/documents/document_writers_install.h"
#include "platform/system/globals.h"
#include "platform/text/rich_text.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

QString wordOf(long rank)
{
    QString w(1, u'w');
    do {
        w += QChar(u'a' + int(rank % 26));
        rank /= 26;
    } while (rank > 0);
    return w;
}

bool writeData(const QString &name, long rows)
{
    QFile f(name);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const double total = double(rows) * double(rows + 1) / 2;
    QByteArray chunk;
    for (long r = 1; r <= rows; ++r) {
        const long freq = rows + 1 - r;
        const long texts = r % 50 + 1;
        chunk += QByteArray::number(qlonglong(r)) + '\t' + wordOf(r).toUtf8() +
                 (r % 100 == 0 ? "+" : "") + '\t' + QByteArray::number(qlonglong(freq)) + '\t' +
                 QByteArray::number(freq * 100.0 / total, 'f', 2) + '\t' +
                 QByteArray::number(qlonglong(texts)) + '\t' +
                 QByteArray::number(texts * 2.0, 'f', 2) + '\n';
        if (chunk.size() > (1 << 20)) {
            if (f.write(chunk) != chunk.size())
                return false;
            chunk.clear();
        }
    }
    return f.write(chunk) == chunk.size();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: %s xlsx|txt|xml|rtf|data OUT [ROWS]\n", argv[0]);
        return 2;
    }
    QCoreApplication app(argc, argv);
    const QByteArray kind = argv[1];
    const QString out = QString::fromLocal8Bit(argv[2]);
    const long rows = argc == 4 ? std::atol(argv[3]) : 1000000L;
    if (rows < 1 || rows > 1048570L) {
        std::fprintf(stderr, "ROWS must be between 1 and 1048570\n");
        return 2;
    }
    if (kind == "data")
        return writeData(out, rows) ? 0 : 1;

    QTemporaryDir home;
    if (!lxbench::UseHomeIn(home))
        return 1;
    SetCurrentTool(0);
    lx::documents::InstallDocumentWriters();

    T_WholeVocablerHolder holder;
    TOne_text_stats_rec text;
    text.file_name = QStringLiteral("/bench/a.txt");
    text.SetInt(
        lxstats::Tokens,
        std::int32_t(rows * (rows + 1) / 2 > 2000000000 ? 2000000000 : rows * (rows + 1) / 2));
    holder.StatsList()->AddText(text);
    holder.StatsList()->ComputeTotalWordStats();
    TLXVocabler &list = *holder.MainListOfKind(lxlist::WordList);
    for (long r = 1; r <= rows; ++r)
        list.AddEntry({std::int32_t(r % 50 + 1),
                       std::int32_t(rows + 1 - r),
                       0,
                       wordOf(r),
                       {},
                       r % 100 == 0 ? QStringLiteral("+") : QString()});
    holder.export_settings.export_all_columns = false;
    holder.export_settings.columns_to_export = {0, 1, 2, 3, 4, 5};
    const long builtKiB = lxbench::peakKiB();

    // Processor time beside the wall time: on a loaded machine it moves less.
    const auto cpuSeconds = [] {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
    };
    const double cpuStart = cpuSeconds();
    QElapsedTimer timer;
    timer.start();
    bool ok = false;
    if (kind == "xlsx") {
        ok = holder.SaveListAsExcel(&list, out) && holder.DoCloseAnExcelfile(out);
    } else if (kind == "txt") {
        ok = holder.SaveListAsTXT(&list, out);
    } else if (kind == "xml") {
        ok = holder.SaveListAsXML(&list, out);
    } else if (kind == "rtf") {
        lx::RichText rtf;
        ok = holder.SaveListAsRTF(&list, out, rtf);
    } else {
        std::fprintf(stderr, "unknown kind %s\n", argv[1]);
        return 2;
    }
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    const double cpu = cpuSeconds() - cpuStart;
    std::printf(
        "%s rows %ld: %.3f s, peak %ld MiB (%ld MiB with the list built), processor %.3f s\n",
        argv[1], rows, seconds, lxbench::peakKiB() / 1024, builtKiB / 1024, cpu);
    return ok ? 0 : 1;
}
