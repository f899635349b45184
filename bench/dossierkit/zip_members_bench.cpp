// Benchmarks of reading zip members through the workbench's text reader.
//
//   zip_members_bench many DIR N   makes DIR/plainN (N one-byte files) and DIR/zipN/members.zip
//                                  (N one-byte members), then times the walker's counting pass
//                                  and the reading of every text, plain files against members
//   zip_members_bench large DIR MB makes DIR/large.zip with one member of MB megabytes of text
//                                  lines, then reads it in a fresh process and reports that
//                                  process's peak memory against the member's size
//   zip_members_bench read ZIP     (used by "large") reads the members of ZIP and prints the
//                                  peak memory before and after

#include "bench/bench_support.h"
#include "platform/files/file_and_dir_iterator.h"
#include "platform/zip/zip_archive.h"
#include "programs/dossierkit/text_reading.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cstdio>
#include <cstdlib>

namespace {
using lxbench::peakKiB;

void say(const QString &line)
{
    std::printf("%s\n", line.toLocal8Bit().constData());
    std::fflush(stdout);
}

bool writeFile(const QString &name, const QByteArray &bytes)
{
    QFile f(name);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Walks folder (zip members on) and reads every text found; returns the texts read.
int readAll(const QString &folder, double *countSeconds, double *readSeconds, qint64 *units)
{
    TFileAndDirIterator walker;
    walker.HeadDir = folder;
    walker.ReadZips = true;
    QElapsedTimer t;
    t.start();
    walker.IterateFindingFiles();
    *countSeconds = double(t.nsecsElapsed()) / 1e9;
    int read = 0;
    *units = 0;
    walker.OnProcessingAFile = [&](const TFileAndDirSearchRec &file) {
        QString text;
        if (dossierkit::ReadTextWithCRLF(file, text)) {
            ++read;
            *units += text.size();
        }
    };
    t.restart();
    walker.ProcessAllFilesFound();
    *readSeconds = double(t.nsecsElapsed()) / 1e9;
    return read;
}

int many(const QString &dir, int n)
{
    const QString plain = dir + QStringLiteral("/plain%1").arg(n);
    const QString zipped = dir + QStringLiteral("/zip%1").arg(n);
    const QString archive = zipped + QStringLiteral("/members.zip");
    if (!QFileInfo::exists(archive)) {
        QDir().mkpath(plain);
        QDir().mkpath(zipped);
        lx::zip::ZipArchive zip;
        if (!zip.open(archive, lx::zip::ZipArchive::Mode::Create))
            return 1;
        for (int i = 0; i < n; ++i) {
            const QString name = QStringLiteral("t%1.txt").arg(i, 6, 10, QLatin1Char('0'));
            if (!writeFile(plain + u'/' + name, "x") || !zip.addBuffer(name, "x"))
                return 1;
        }
        if (!zip.close())
            return 1;
    }
    for (const QString &folder : {plain, zipped}) {
        double counting = 0, reading = 0;
        qint64 units = 0;
        const int read = readAll(folder, &counting, &reading, &units);
        say(QStringLiteral("%1: %2 texts read, counting %3 s, reading %4 s (%5 ms per 1,000)")
                .arg(folder == plain ? QStringLiteral("plain files") : QStringLiteral("members"))
                .arg(read)
                .arg(counting, 0, 'f', 3)
                .arg(reading, 0, 'f', 3)
                .arg(reading * 1e6 / std::max(1, read), 0, 'f', 1));
    }
    return 0;
}

int readZip(const QString &archive)
{
    const long before = peakKiB();
    double counting = 0, reading = 0;
    qint64 units = 0;
    QFileInfo info(archive);
    TFileAndDirIterator walker;
    walker.HeadDir = info.absolutePath();
    walker.FileMask = QStringLiteral("*.txt");
    walker.ReadZips = true;
    walker.IterateFindingFiles();
    qint64 memberBytes = 0;
    if (const TFolderful *f = walker.fGetOneFolderful(0))
        for (int i = 0; i < f->fGetTotalFiles(); ++i)
            memberBytes += f->SearchRec(i).Size;
    const int read = readAll(info.absolutePath(), &counting, &reading, &units);
    const long after = peakKiB();
    say(QStringLiteral("member %1 MB read (%2 texts, %3 M units) in %4 s; peak %5 MB before, "
                       "%6 MB after: %7 MB for the reading, %8 times the member")
            .arg(double(memberBytes) / 1e6, 0, 'f', 1)
            .arg(read)
            .arg(double(units) / 1e6, 0, 'f', 1)
            .arg(reading, 0, 'f', 2)
            .arg(double(before) / 1024, 0, 'f', 1)
            .arg(double(after) / 1024, 0, 'f', 1)
            .arg(double(after - before) / 1024, 0, 'f', 1)
            .arg(double(after - before) * 1024 / double(std::max<qint64>(1, memberBytes)), 0, 'f',
                 2));
    return read == 1 ? 0 : 1;
}

int large(const QString &dir, int megabytes)
{
    const QString folder = dir + QStringLiteral("/large%1").arg(megabytes);
    const QString archive = folder + QStringLiteral("/large.zip");
    if (!QFileInfo::exists(archive)) {
        QDir().mkpath(folder);
        // Lines of 60 to 90 characters ending in LF, so that every line end gains a CR.
        QByteArray text;
        const qsizetype size = qsizetype(megabytes) * 1000 * 1000;
        text.reserve(size + 100);
        quint32 seed = 12345;
        while (text.size() < size) {
            seed = seed * 1103515245u + 12345u;
            const int words = 10 + int((seed >> 16) % 6);
            for (int w = 0; w < words; ++w) {
                seed = seed * 1103515245u + 12345u;
                const int len = 3 + int((seed >> 16) % 6);
                for (int c = 0; c < len; ++c)
                    text.append(char('a' + (seed >> (c + 3)) % 26));
                text.append(w + 1 < words ? ' ' : '\n');
            }
        }
        text.truncate(size);
        lx::zip::ZipArchive zip;
        if (!zip.open(archive, lx::zip::ZipArchive::Mode::Create) ||
            !zip.addBuffer(QStringLiteral("large.txt"), text) || !zip.close())
            return 1;
    }
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("read"), archive});
    if (!p.waitForFinished(-1))
        return 1;
    return p.exitCode();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 4 && args[1] == u"many")
        return many(args[2], args[3].toInt());
    if (args.size() >= 4 && args[1] == u"large")
        return large(args[2], args[3].toInt());
    if (args.size() >= 3 && args[1] == u"read")
        return readZip(args[2]);
    std::fprintf(stderr, "usage: zip_members_bench many DIR N | large DIR MB | read ZIP\n");
    return 2;
}
