// Zips a large batch of results (words of the system's word list, fixed seed, in numbered
// subfolders of 512) with the holder's batch zipping and with zip -q -r -j over the same
// folders, interleaved; prints best and median of each, the archives' sizes, the peak memory
// of each and the open-file limit. Then saves results into the batch folders and with the
// holder's own save, interleaved.
//   batch_zip_bench [--files N] [--size BYTES] [--runs R] [--saves N]

#include "bench/bench_support.h"
#include "framework/batch_procs.h"
#include "model/work_derived.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/system/globals.h"
#include "platform/system/native_names.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

struct Times
{
    std::vector<double> ms;
    void add(double v) { ms.push_back(v); }
    double best() const { return *std::min_element(ms.begin(), ms.end()); }
    double median() const { return lxbench::median(ms); }
};

// A result holder whose body is its notes, as a saved result's notes are.
class NotesHolder : public TLantrovexholder
{
public:
    NotesHolder() : TLantrovexholder({}, {}, TTextsett_rec32{}, nullptr, nullptr)
    {
        SetListType(lxlist::Concordance);
    }
    bool SaveToStream(QIODevice &s) override
    {
        return TLantrovexholder::SaveToStream(s) && MainNotes().SaveToStream(s);
    }
};

QStringList dictionaryWords()
{
    QFile f(QStringLiteral("/usr/share/dict/american-english"));
    QStringList words;
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray &line : f.readAll().split('\n'))
            if (!line.isEmpty())
                words << QString::fromUtf8(line);
    return words;
}

// size bytes of words separated by blanks.
QByteArray wordsText(lxbench::Rng &rng, const QList<QByteArray> &words, int size)
{
    QByteArray out;
    out.reserve(size + 64);
    while (out.size() < size)
        out += words[rng.below(int(words.size()))] + ' ';
    out.truncate(size);
    return out;
}

// Resets the process's peak memory (VmHWM), so that a later peak is that of what follows.
void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// The VmHWM of a running process in KiB; 0 when it cannot be read.
long peakKiBOf(pid_t pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

// Runs a program and waits; its peak memory in KiB, sampled every 5 ms while it runs (its
// rusage would count the memory of this process, which it shared until its exec), goes to
// *peakKiB. False unless it exited 0.
bool runPeer(const QStringList &args, long *peakKiB)
{
    std::vector<QByteArray> bytes;
    for (const QString &a : args)
        bytes.push_back(lx::files::NativeFromName(a));
    std::vector<char *> argv;
    for (QByteArray &b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    *peakKiB = 0;
    int code = 0;
    for (;;) {
        const pid_t done = waitpid(pid, &code, WNOHANG);
        if (done == pid)
            break;
        if (done < 0)
            return false;
        *peakKiB = std::max(*peakKiB, peakKiBOf(pid));
        usleep(5000);
    }
    return WIFEXITED(code) && WEXITSTATUS(code) == 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int files = 20480;
    int size = 4096;
    int runs = 5;
    int saves = 20480;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--files"))
            files = std::max(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--size"))
            size = std::max(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--runs"))
            runs = std::max(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--saves"))
            saves = std::max(1, args[i + 1].toInt());
    }
    const QString zipTool = QStandardPaths::findExecutable(QStringLiteral("zip"));
    if (zipTool.isEmpty()) {
        std::printf("batch_zip: zip is not installed (package zip); nothing measured\n");
        return 0;
    }
    QTemporaryDir home;
    if (!lxbench::UseHomeIn(home))
        return 1;
    Global_run_without_error_messages = true;
    Global_batch_mode = true;

    QList<QByteArray> words;
    for (const QString &w : dictionaryWords())
        words << w.toUtf8();
    if (words.isEmpty()) {
        std::printf("batch_zip: /usr/share/dict/american-english is missing (package "
                    "wamerican)\n");
        return 0;
    }

    // The results, as a large batch leaves them.
    const QString root = home.filePath(QStringLiteral("batch"));
    QDir().mkpath(root);
    global_batch_rec = TBatchProceduresRec{};
    global_batch_rec.BatchRootFolder = root;
    global_batch_rec.mode = TBatchMode::bm_one_per_text;
    lxbench::Rng rng(20261218);
    const int sections = (files + kBatchFilesPerFolder - 1) / kBatchFilesPerFolder;
    for (int s = 0; s < sections; ++s)
        QDir().mkpath(BatchSubfolderOf(s));
    for (int n = 0; n < files; ++n) {
        const QString name =
            BatchSubfolderOf(n / kBatchFilesPerFolder) + QStringLiteral("/result_%1.cnc").arg(n);
        QFile f(name);
        if (!f.open(QIODevice::WriteOnly) || f.write(wordsText(rng, words, size)) != size)
            return 1;
        global_batch_rec.BatchTempFileNames << name;
    }
    global_batch_rec.UseExtraFolders = true;
    global_batch_rec.ExtraFoldersUsed = sections;
    global_batch_rec.Delete_Results_After_Zipping = false;
    const TBatchProceduresRec prepared = global_batch_rec;

    NotesHolder holder;
    const QString ours = root + QStringLiteral("/bench.zip");
    const QString peer = home.filePath(QStringLiteral("peer.zip"));
    QStringList peerArgs{zipTool, QStringLiteral("-q"), QStringLiteral("-r"), QStringLiteral("-j"),
                         peer};
    for (int s = 0; s < sections; ++s)
        peerArgs << BatchSubfolderOf(s);
    Times zipTimes, peerTimes;
    long ourPeak = 0;
    long peerPeak = 0;
    for (int run = 0; run < runs; ++run) {
        QFile::remove(ours);
        QFile::remove(peer);
        global_batch_rec = prepared;
        resetPeak();
        QElapsedTimer t;
        t.start();
        if (!holder.BatchZipFromTempDir(QStringLiteral(".cnc"), QStringLiteral("bench"), files)) {
            std::printf("batch_zip: the holder's zipping failed\n");
            return 1;
        }
        zipTimes.add(double(t.nsecsElapsed()) / 1e6);
        ourPeak = std::max(ourPeak, lxbench::peakKiB());

        long childPeak = 0;
        t.restart();
        if (!runPeer(peerArgs, &childPeak)) {
            std::printf("batch_zip: zip failed\n");
            return 1;
        }
        peerTimes.add(double(t.nsecsElapsed()) / 1e6);
        peerPeak = std::max(peerPeak, childPeak);
    }
    struct rlimit nofile
    {
    };
    getrlimit(RLIMIT_NOFILE, &nofile);
    std::printf("batch_zip: %d results of %d bytes in %d subfolders, %d runs, open-file limit "
                "%ld\n",
                files, size, sections, runs, long(nofile.rlim_cur));
    std::printf("  BatchZipFromTempDir: best %.0f ms, median %.0f ms, %lld bytes, peak %ld KiB "
                "(process)\n",
                zipTimes.best(), zipTimes.median(), QFileInfo(ours).size(), ourPeak);
    std::printf(
        "  zip -q -r -j:        best %.0f ms, median %.0f ms, %lld bytes, peak %ld KiB (sampled)\n",
        peerTimes.best(), peerTimes.median(), QFileInfo(peer).size(), peerPeak);
    std::printf("  ratio (best): %.2f\n", zipTimes.best() / peerTimes.best());

    // Saving: into the batch folders against the holder's own save, same results.
    for (int i = 0; i < 60; ++i)
        holder.MainNotes() << QString::fromUtf8(wordsText(rng, words, 64));
    Times batchSave, ownSave;
    for (int run = 0; run < runs; ++run) {
        const QString batchRoot = home.filePath(QStringLiteral("save_batch_%1").arg(run));
        const QString ownRoot = home.filePath(QStringLiteral("save_own_%1").arg(run));
        QDir().mkpath(batchRoot);
        QDir().mkpath(ownRoot);
        global_batch_rec = TBatchProceduresRec{};
        global_batch_rec.BatchRootFolder = batchRoot;
        global_batch_rec.mode = TBatchMode::bm_one_per_text;
        const QDateTime now = QDateTime::currentDateTime();
        auto batchRun = [&] {
            QElapsedTimer t;
            t.start();
            for (int n = 0; n < saves; ++n)
                if (!holder.BatchSaveToTempDir(QStringLiteral("/texts/text_%1.txt").arg(n), n,
                                               saves, now))
                    return false;
            batchSave.add(double(t.nsecsElapsed()) / 1e6);
            return true;
        };
        // The own save into the same layout of folders, made beforehand.
        auto ownRun = [&] {
            for (int s = 0; s * kBatchFilesPerFolder < saves; ++s)
                QDir().mkpath(ownRoot + QStringLiteral("/%1").arg(s));
            QElapsedTimer t;
            t.start();
            for (int n = 0; n < saves; ++n)
                if (!holder.SaveToFile(
                        ownRoot +
                            QStringLiteral("/%1/text_%2.cnc").arg(n / kBatchFilesPerFolder).arg(n),
                        0, 0, 0))
                    return false;
            ownSave.add(double(t.nsecsElapsed()) / 1e6);
            return true;
        };
        // Each goes first in every other run.
        const bool done = run % 2 == 0 ? batchRun() && ownRun() : ownRun() && batchRun();
        if (!done)
            return 1;
        QDir(batchRoot).removeRecursively();
        QDir(ownRoot).removeRecursively();
    }
    std::printf("  BatchSaveToTempDir x %d: best %.0f ms, median %.0f ms\n", saves,
                batchSave.best(), batchSave.median());
    std::printf("  SaveToFile x %d:         best %.0f ms, median %.0f ms\n", saves, ownSave.best(),
                ownSave.median());
    std::printf("  ratio (best): %.2f\n", batchSave.best() / ownSave.best());
    return 0;
}
