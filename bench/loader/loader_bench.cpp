// Times the source-text loader: a text of --text-mib MiB (default 1024) read chunk by chunk
// from the page cache, and a zip member of --zip-mb MB (default 100) read chunk by chunk, beside
// "unzip -p" on the same member (best of three runs each, taken in turn).
//
//   loader_bench [--text-mib N] [--zip-mb N]

#include "model/file_buf_handler.h"
#include "platform/zip/zip_archive.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

// Makes a seeded text and a zip member in a temporary folder and times TMyMemoryStream reading
// each from end to end. In each run AnalyseTextSize comes first, then chunks are loaded from
// offset 0, with Last_chunk_ended_at as the next start, until the complete size is reached. The
// bytes loaded must add up to the bytes written, or the run ends through fail.
int fail(const char *what)
{
    std::fprintf(stderr, "loader_bench: %s\n", what);
    return 1;
}

// Words of letters and spaces: text that compresses as a text does.
QByteArray textBytes(qint64 n, quint32 seed)
{
    QRandomGenerator gen(seed);
    // The bytes may start uninitialised because the loop writes each one.
    QByteArray b(n, Qt::Uninitialized);
    for (qint64 i = 0; i < n; ++i)
        b[i] = gen.bounded(6) == 0 ? ' ' : char('a' + gen.bounded(26));
    return b;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qint64 textMib = 1024, zipMb = 100;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == u"--text-mib")
            textMib = args[i + 1].toLongLong();
        else if (args[i] == u"--zip-mb")
            zipMb = args[i + 1].toLongLong();
        else
            return fail("usage: loader_bench [--text-mib N] [--zip-mb N]");
    }
    QTemporaryDir dir;
    if (!dir.isValid())
        return fail("no temporary folder");

    const QString textName = dir.filePath(QStringLiteral("big.txt"));
    {
        // The inner block closes the file, so its data is written out before the loader opens it.
        QFile f(textName);
        if (!f.open(QIODevice::WriteOnly))
            return fail("cannot write the text");
        // One block of 1,048,576 bytes is made once and written textMib times, which keeps the
        // set-up short.
        const QByteArray block = textBytes(qint64(1) << 20, 1);
        for (qint64 i = 0; i < textMib; ++i)
            f.write(block);
    }
    double best = 1e9;
    for (int run = 0; run < 3; ++run) {
        // Started before the loader is built, so opening and measuring count in the time.
        QElapsedTimer t;
        t.start();
        TMyMemoryStream loader(textName, true, 0, 10000, false);
        if (!loader.AnalyseTextSize(0))
            return fail("cannot measure the text");
        qint64 start = 0, total = 0;
        while (start < loader.fcomplete_file_size) {
            const TBytesLoadedRec got = loader.BytesLoadedFromAFile(false, 0, start);
            // A chunk without bytes would leave the loop with no progress, so it ends the run.
            if (got.loaded <= 0)
                return fail("a chunk failed");
            total += got.loaded;
            // The loader decides where a chunk ends, so the next start is taken from it; the sum
            // below shows up a gap or an overlap.
            start = loader.Last_chunk_ended_at;
        }
        if (total != textMib << 20)
            return fail("the chunks do not add up");
        best = std::min(best, t.nsecsElapsed() / 1e9);
    }
    // Bytes are counted in binary and the rate in decimal: 1024 MiB in 0.5 s is 1,073,741,824 /
    // 0.5 / 1e9 = 2.15 GB/s.
    std::printf("text %lld MiB chunk by chunk: %.3f s, %.2f GB/s\n", (long long)textMib, best,
                double(textMib << 20) / best / 1e9);
    QFile::remove(textName);

    const QString archive = dir.filePath(QStringLiteral("t.zip"));
    {
        lx::zip::ZipArchive z;
        // close is part of the test so that the archive is finished before it is read.
        if (!z.open(archive, lx::zip::ZipArchive::Mode::Create) ||
            !z.addBuffer(QStringLiteral("member.txt"), textBytes(zipMb * 1000000, 2)) || !z.close())
            return fail("cannot write the archive");
    }
    double ours = 1e9, unzip = 1e9;
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer t;
        t.start();
        // The member is addressed as if the archive were a folder.
        TMyMemoryStream loader(archive + QStringLiteral("/member.txt"), true, 0, 10000, true);
        if (!loader.AnalyseTextSize(1))
            return fail("cannot measure the member");
        qint64 start = 0, total = 0;
        while (start < loader.fcomplete_file_size) {
            const TBytesLoadedRec got = loader.BytesLoadedFromAFile(false, 1, start);
            if (got.loaded <= 0)
                return fail("the member did not load");
            total += got.loaded;
            start = loader.Last_chunk_ended_at;
        }
        if (total != zipMb * 1000000)
            return fail("the member's chunks do not add up");
        ours = std::min(ours, t.nsecsElapsed() / 1e9);
        // This time includes starting the unzip process; its output goes to /dev/null, so no disk
        // write is measured.
        t.restart();
        QProcess p;
        p.setStandardOutputFile(QStringLiteral("/dev/null"));
        p.start(QStringLiteral("unzip"),
                {QStringLiteral("-p"), archive, QStringLiteral("member.txt")});
        // Waits at most two minutes; a missing unzip program fails here as well.
        if (!p.waitForFinished(120000) || p.exitCode() != 0)
            return fail("unzip -p failed");
        unzip = std::min(unzip, t.nsecsElapsed() / 1e9);
    }
    // A ratio below 1 means the loader was faster: 0.3 s against 0.6 s gives 0.50.
    std::printf("zip member %lld MB: loader %.3f s, unzip -p %.3f s, ratio %.2f\n",
                (long long)zipMb, ours, unzip, ours / unzip);
    return 0;
}
