// A batch key-words run (the key-words tool, tool 2) of saved word lists (".lst") and zip
// archives of them against a saved reference word list, headless, timed; also the way to try
// a batch as a new user would.
//
//   keywords --ref LIST [--root FOLDER] [--out FOLDER] [--workbook FILE] [--one-pass]
//            [--maxp P] [--min N] [--wanted N] [--plots] PATH...
//
// The run is batch mode 1: one ".sla" per study list saved into FOLDER (an existing folder,
// a temporary one when not given) and zipped there. --out writes, after the timed run, each
// study list's key words read back from that zip as UTF-8 text (FOLDER/<list>.txt), one a line,
// tab-separated: word, frequency, reference frequency, keyness, p value, log ratio. --workbook
// writes the run's workbook. Plots are off unless --plots. The settings live in a temporary
// folder of their own.

#include "bench/bench_support.h"
#include "framework/batch_procs.h"
#include "lexis/salienta_holder.h"
#include "platform/documents/document_writers_install.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/system/globals.h"
#include "platform/zip/zip_archive.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: keywords --ref LIST [--root FOLDER] [--out FOLDER] "
                         "[--workbook FILE] [--one-pass] [--maxp P] [--min N] [--wanted N] "
                         "[--plots] PATH...\n");
    return 2;
}

// Each ".sla" member of the batch zips in root, read back and written as text into out.
int writeKeyWords(const QString &root, const QString &out)
{
    int lists = 0;
    const QStringList zips = QDir(root).entryList({QStringLiteral("*.zip")}, QDir::Files);
    for (const QString &z : zips) {
        lx::zip::ZipArchive zip;
        if (!zip.open(QDir(root).filePath(z), lx::zip::ZipArchive::Mode::Read))
            continue;
        QByteArray bytes;
        for (qint64 i = 0; i < zip.entryCount(); ++i) {
            if (!zip.extract(i, bytes))
                continue;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::ReadOnly);
            T_WholeSalientaHolder h;
            if (!h.StartReadFromStream(buffer) || !h.ReadWholeFromStream(buffer)) {
                std::fprintf(stderr, "keywords: cannot read %s\n", qPrintable(zip.entryName(i)));
                continue;
            }
            const TSalientaList &SLs = *h.SLs();
            QByteArray text;
            for (int r = 0; r < SLs.Count(); ++r) {
                const TSalientaEntry &e = *SLs.At(r);
                text += (e.prefix + e.word + e.suffix).toUtf8() + '\t' +
                        QByteArray::number(e.data.freq) + '\t' +
                        QByteArray::number(e.data.ref_freq) + '\t' +
                        QByteArray::number(double(e.data.keyness), 'g', 7) + '\t' +
                        QByteArray::number(PValueOfKeyness(e.data.keyness), 'g', 7) + '\t' +
                        QByteArray::number(double(e.data.log_ratio), 'g', 7) + '\n';
            }
            QFile f(QDir(out).filePath(QFileInfo(zip.entryName(i)).completeBaseName() +
                                       QStringLiteral(".txt")));
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text) != text.size())
                return -1;
            ++lists;
        }
    }
    return lists;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    QTemporaryDir tempRoot;
    if (!home.isValid() || !tempRoot.isValid())
        return 1;
    qputenv("LANTROVEX_HOME", QFile::encodeName(home.path()));
    Global_run_without_error_messages = true;
    SetCurrentTool(2);
    lx::documents::InstallDocumentWriters();

    QString ref, root, out, workbook;
    bool secondPass = true;
    bool plots = false;
    double maxP = 1e-6;
    int minFreq = 3;
    int wanted = 500;
    QStringList paths;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        const bool more = i + 1 < args.size();
        if (args[i] == u"--ref" && more)
            ref = args[++i];
        else if (args[i] == u"--root" && more)
            root = args[++i];
        else if (args[i] == u"--out" && more)
            out = args[++i];
        else if (args[i] == u"--workbook" && more)
            workbook = args[++i];
        else if (args[i] == u"--one-pass")
            secondPass = false;
        else if (args[i] == u"--plots")
            plots = true;
        else if (args[i] == u"--maxp" && more)
            maxP = args[++i].toDouble();
        else if (args[i] == u"--min" && more)
            minFreq = args[++i].toInt();
        else if (args[i] == u"--wanted" && more)
            wanted = args[++i].toInt();
        else if (args[i].startsWith(u"--"))
            return usage();
        else
            paths << QFileInfo(args[i]).absoluteFilePath();
    }
    if (root.isEmpty())
        root = tempRoot.path();
    if (paths.isEmpty() || ref.isEmpty() || !QFileInfo(root).isDir() ||
        (!out.isEmpty() && !QDir().mkpath(out)))
        return usage();

    TLX_salienta_settings_type32 s{};
    GetSalientaSettings(2, &s);
    lxsal::PutFloat(s, lxsalsett::MaxP, float(maxP));
    lxsal::PutInt16(s, lxsalsett::MinFreq, std::int16_t(minFreq));
    lxsal::PutInt32(s, lxsalsett::MaxWanted, wanted);
    SetSalientaSettings(2, s);
    SetFastMinimalProcessing(!plots);
    global_batch_rec.BatchRootFolder = QFileInfo(root).absoluteFilePath();
    global_batch_rec.Zip_Too = true;
    global_batch_rec.ZipShortFilename = QStringLiteral("key_words");

    T_WholeSalientaHolder holder;
    QElapsedTimer timer;
    timer.start();
    if (!workbook.isEmpty()) {
        holder.ResultsToExcelFilename = QFileInfo(workbook).absoluteFilePath();
        holder.DoStartAnExcelFile(1, nullptr);
    }
    TSalientaRunOutcome outcome;
    holder.ComputeSLs(paths, QFileInfo(ref).absoluteFilePath(), {}, 1, secondPass ? 1 : 0, 1, 0,
                      outcome);
    const qint64 ms = timer.elapsed();
    std::printf("%s lists_read=%d lists=%d words_considered=%lld ms=%lld peak_kib=%ld\n",
                outcome.ok ? "ok" : "failed", holder.counters.lists_read,
                holder.counters.lists_produced,
                static_cast<long long>(holder.counters.words_considered),
                static_cast<long long>(ms), lxbench::peakKiB());
    for (const QString &name : std::as_const(holder.failed_sources))
        std::fprintf(stderr, "unread\t%s\n", qPrintable(name));
    if (!Global_FailureMessage.isEmpty())
        std::fprintf(stderr, "%s\n", qPrintable(Global_FailureMessage));
    int written = 0;
    if (outcome.ok && !out.isEmpty()) {
        written = writeKeyWords(root, out);
        std::printf("written=%d\n", written);
    }
    home.remove();
    std::fflush(nullptr);
    std::_Exit(outcome.ok && written >= 0 ? 0 : 1);
}
