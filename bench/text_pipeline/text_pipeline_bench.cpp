// Times the buffer processor over a reproducible corpus, as a tool reads its texts: the
// holder's protocol (set-up, chunk by chunk loading, format, conversion to the working text,
// kinds and pre-processing), once with a tool step that does nothing and once with a scanner
// that counts words by ScanGapForward / ScanWordForward. Each run is a child process bound to
// one processor, so that its peak memory is its own.
//
//   text_pipeline_bench [--mb N] [--dir FOLDER] [--runs N]   the corpus (made when missing)
//                                                            and the table of figures
//   text_pipeline_bench --one FILE --zip N --scan 0|1        one run: prints its figures
//   text_pipeline_bench --one FILE --zip N --scan inflate    the member read alone, in chunks
//
// The corpus: words drawn with a fixed seed from /usr/share/dict/words (short words more
// often, about 5 bytes a token with its gap), in UTF-8, Windows-1252, UTF-16 LE and BE with a
// byte-order mark, and the UTF-8 text zipped.

#include "bench/bench_support.h"
#include "framework/chosenfilesbase_types.h"
#include "framework/tag_handling_general.h"
#include "model/conc_assembly.h"
#include "model/file_buf_handler.h"
#include "model/work_derived.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/settings_library/settings_file.h"
#include "platform/text/codepages.h"
#include "platform/zip/zip_archive.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>

#include <algorithm>
#include <cstdio>
#include <sched.h>

namespace {

int fail(const char *what)
{
    std::fprintf(stderr, "text_pipeline_bench: %s\n", what);
    return 1;
}

// A holder with the default text settings and nothing else.
class BenchHolder : public TLantrovexholder
{
public:
    BenchHolder() : TLantrovexholder({}, {}, lxsettings::DefaultTextSettings(), nullptr, nullptr) {}
};

// The tool step: nothing, or counting words the way the concordance scanner walks a chunk.
class CountingProcessor : public TBufferProcessor
{
public:
    using TBufferProcessor::TBufferProcessor;
    bool ProcessAChunkOfFile(std::int32_t, std::int32_t, std::int32_t) override
    {
        characters += ValidBufferCharacters;
        if (!scan)
            return true;
        TConcAssembly a;
        const std::uint16_t *kinds = fwchar_kinds;
        std::int32_t i = 0, done = 0, t = 0;
        for (;;) {
            a.ScanGapForward(kinds, &i, &done);
            if (done || i >= ValidBufferCharacters)
                break;
            TConcAssembly::ScanWordForward(kinds, &i, &t);
            ++words;
        }
        return true;
    }
    bool scan = false;
    qint64 words = 0;
    qint64 characters = 0;
};

using lxbench::peakKiB;

void bindToOneCore()
{
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    sched_setaffinity(0, sizeof one, &one);
}

// What inflating costs: the member read through the entry reader in chunks, nothing else.
int runInflate(const QString &name, int zip)
{
    bindToOneCore();
    const qsizetype cut = name.lastIndexOf(QStringLiteral(".zip/"), -1, Qt::CaseInsensitive);
    if (cut < 0)
        return fail("--scan inflate needs a zip member");
    QElapsedTimer timer;
    timer.start();
    lx::zip::ZipArchive archive;
    lx::zip::EntryReader member;
    if (!archive.open(name.left(cut + 4)) || !member.open(archive, zip - 1))
        return fail("cannot open the member");
    QByteArray chunk(TMyMemoryStream::kChunkBytes, Qt::Uninitialized);
    qint64 got = 0;
    while (!member.atEnd()) {
        got = member.read(chunk.data(), chunk.size());
        if (got < 0)
            return fail("the member is damaged");
    }
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    std::printf("1 %.6f %lld 0 0 %ld\n", seconds, static_cast<long long>(member.position()),
                peakKiB());
    return 0;
}

int runOne(const QString &name, int zip, bool scan)
{
    bindToOneCore();
    QTemporaryDir home;
    qputenv("LANTROVEX_HOME", home.path().toLocal8Bit());
    SetupPivotlibSharing();

    BenchHolder holder;
    TTextTagHandler tags(1033, 1252);
    TChosenFileDetailsFullRec details;
    details.folder = QFileInfo(name).absolutePath();
    details.base.name = QFileInfo(name).fileName();
    QElapsedTimer timer;
    timer.start();
    CountingProcessor p(&holder, true, false, false, 0, nullptr, name, zip, 0, QDateTime(), &tags,
                        nullptr, nullptr);
    p.scan = scan;
    const std::int32_t result = ProcessTextWithBufferProcessor(p, details, 1);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    std::printf("%d %.6f %lld %lld %lld %ld\n", result, seconds,
                static_cast<long long>(holder.filechanges.text_size),
                static_cast<long long>(p.words), static_cast<long long>(p.characters), peakKiB());
    ClosePivotlibSharing();
    return result == 1 ? 0 : 1;
}

// The UTF-8 corpus: dictionary words, shorter ones more often, gaps mostly blanks.
QByteArray makeCorpus(qint64 bytes)
{
    QFile dict(QStringLiteral("/usr/share/dict/words"));
    if (!dict.open(QIODevice::ReadOnly)) {
        dict.setFileName(QStringLiteral("/usr/share/dict/american-english"));
        if (!dict.open(QIODevice::ReadOnly))
            return {};
    }
    std::vector<QByteArray> byLength[8];
    for (const QByteArray &w : dict.readAll().split('\n')) {
        if (!w.isEmpty() && !w.contains('\'') && w.size() <= 7)
            byLength[w.size()].push_back(w);
    }
    // Word lengths 1 to 7 weighted as in running English text.
    static const int weights[8] = {0, 4, 17, 21, 16, 11, 9, 8};
    QRandomGenerator gen(20261217);
    QByteArray out;
    out.reserve(bytes + 16);
    int sinceLine = 0;
    while (out.size() < bytes) {
        int pick = int(gen.bounded(86)), len = 1;
        while (len < 7 && (pick -= weights[len]) >= 0)
            ++len;
        if (byLength[len].empty())
            continue;
        out += byLength[len][gen.bounded(quint32(byLength[len].size()))];
        const quint32 g = gen.bounded(100);
        if (++sinceLine > 12 && g < 10) {
            out += ".\n";
            sinceLine = 0;
        } else if (g < 16) {
            out += ", ";
        } else {
            out += ' ';
        }
    }
    return out;
}

bool writeFile(const QString &name, const QByteArray &bytes)
{
    QFile f(name);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QByteArray utf16(const QString &s, bool bigEndian)
{
    QByteArray b(bigEndian ? "\xFE\xFF" : "\xFF\xFE", 2);
    b.resize(2 + s.size() * 2);
    if (bigEndian)
        qToBigEndian<char16_t>(s.utf16(), s.size(), b.data() + 2);
    else
        qToLittleEndian<char16_t>(s.utf16(), s.size(), b.data() + 2);
    return b;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    qint64 mb = 100;
    int runs = 3;
    QString dir = QStringLiteral("/tmp/lx_text_pipeline");
    QString one;
    int zip = 0;
    bool scan = false;
    bool inflateOnly = false;
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == u"--mb")
            mb = args[i + 1].toLongLong();
        else if (args[i] == u"--dir")
            dir = args[i + 1];
        else if (args[i] == u"--runs")
            runs = args[i + 1].toInt();
        else if (args[i] == u"--one")
            one = args[i + 1];
        else if (args[i] == u"--zip")
            zip = args[i + 1].toInt();
        else if (args[i] == u"--scan") {
            scan = args[i + 1] == u"1";
            inflateOnly = args[i + 1] == u"inflate";
        } else
            return fail("usage: text_pipeline_bench [--mb N] [--dir FOLDER] [--runs N]");
    }
    if (!one.isEmpty())
        return inflateOnly ? runInflate(one, zip) : runOne(one, zip, scan);

    QDir().mkpath(dir);
    const QString base = dir + QStringLiteral("/corpus_%1mb").arg(mb);
    struct Form
    {
        const char *name;
        QString file;
        int zip;
    };
    const Form forms[] = {
        {"UTF-8", base + QStringLiteral("_utf8.txt"), 0},
        {"Windows-1252", base + QStringLiteral("_cp1252.txt"), 0},
        {"UTF-16 LE", base + QStringLiteral("_utf16le.txt"), 0},
        {"UTF-16 BE", base + QStringLiteral("_utf16be.txt"), 0},
        {"zipped UTF-8", base + QStringLiteral(".zip/corpus.txt"), 1},
    };
    if (!QFileInfo::exists(forms[0].file)) {
        std::fprintf(stderr, "making the corpus in %s\n", qPrintable(dir));
        const QByteArray utf8 = makeCorpus(mb * 1000 * 1000);
        if (utf8.isEmpty())
            return fail("no word list in /usr/share/dict");
        const QString text = QString::fromUtf8(utf8);
        lx::zip::ZipArchive z;
        if (!writeFile(forms[1].file, lx::text::EncodeCodePage(text, 1252)) ||
            !writeFile(forms[2].file, utf16(text, false)) ||
            !writeFile(forms[3].file, utf16(text, true)) ||
            !z.open(base + QStringLiteral(".zip"), lx::zip::ZipArchive::Mode::Create) ||
            !z.addBuffer(QStringLiteral("corpus.txt"), utf8) || !z.close() ||
            !writeFile(forms[0].file, utf8))
            return fail("cannot write the corpus");
    }

    std::printf("%-14s %-8s %10s %10s %12s %12s %10s\n", "text", "step", "MB", "seconds", "MB/s",
                "Mtokens/s", "peak MiB");
    for (const Form &f : forms) {
        for (const int step : {0, 1, 2}) {
            if (step == 2 && f.zip == 0)
                continue;
            const bool withScan = step == 1;
            double best = 1e30;
            QList<QByteArray> fields;
            for (int r = 0; r < runs; ++r) {
                QProcess child;
                child.start(QCoreApplication::applicationFilePath(),
                            {QStringLiteral("--one"), f.file, QStringLiteral("--zip"),
                             QString::number(f.zip), QStringLiteral("--scan"),
                             step == 2 ? QStringLiteral("inflate") : QString::number(step)});
                if (!child.waitForFinished(-1) || child.exitCode() != 0)
                    return fail("a run failed");
                const QList<QByteArray> got = child.readAllStandardOutput().trimmed().split(' ');
                if (got.size() < 6)
                    return fail("a run gave no figures");
                if (got[1].toDouble() < best) {
                    best = got[1].toDouble();
                    fields = got;
                }
            }
            const double megabytes = fields[2].toDouble() / 1e6;
            static const char *const steps[] = {"prepare", "scan", "inflate"};
            std::printf("%-14s %-8s %10.1f %10.3f %12.0f %12.1f %10.1f\n", f.name, steps[step],
                        megabytes, best, megabytes / best,
                        withScan ? fields[3].toDouble() / best / 1e6 : 0.0,
                        fields[5].toDouble() / 1024.0);
            std::fflush(stdout);
        }
    }
    return 0;
}
