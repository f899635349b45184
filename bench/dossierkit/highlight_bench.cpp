// Benchmark of the highlighter's viewer on the King James Bible, offscreen.
//
//   highlight_bench data DIR   makes DIR/kjv.txt (the output of "bible -l10000
//                              gen1:1-rev22:21", Debian package bible-kjv) and DIR/words.txt (the
//                              100 words ranked 57th to 156th by frequency, case ignored)
//   highlight_bench run DIR    times loading DIR/kjv.txt into the viewer, highlighting the words
//                              with the list and the plot, how soon Stop ends a highlighting run
//                              and saving the result as RTF; then
//                              "grep --color=always -i -w -F -f words.txt kjv.txt" in C.UTF-8 and
//                              in C; prints the hits and the process's peak memory
//   highlight_bench search DIR the engine alone (every word over the text), for profiling
//   highlight_bench load DIR   loading DIR/kjv.txt into the viewer alone, with the peak memory,
//                              then how soon Stop ends a load
//
// Each command prints one "key value" a line.

#include "bench/bench_support.h"
#include "framework/tool_startup.h"
#include "framework/ui/tool_data_module.h"
#include "platform/dialogs/dialogs.h"
#include "platform/system/globals.h"
#include "programs/dossierkit/one_text_file_shower.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

class DefaultAnswers final : public lx::UserDialogs
{
public:
    int show(const lx::BoxRequest &request) override { return request.defaultResult; }
};

using lxbench::peakKiB;

void say(const char *key, double value)
{
    std::printf("%s %.3f\n", key, value);
    std::fflush(stdout);
}

int makeData(const QString &dir)
{
    QProcess p;
    p.start(QStringLiteral("bible"),
            {QStringLiteral("-l10000"), QStringLiteral("gen1:1-rev22:21")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        std::printf("cannot run \"bible\" (install the bible-kjv package)\n");
        return 1;
    }
    const QByteArray text = p.readAllStandardOutput();
    QHash<QString, int> counts;
    const QString t = QString::fromUtf8(text);
    qsizetype i = 0;
    while (i < t.size()) {
        while (i < t.size() && !t[i].isLetter())
            ++i;
        const qsizetype b = i;
        while (i < t.size() && t[i].isLetter())
            ++i;
        if (i > b)
            ++counts[t.mid(b, i - b).toLower()];
    }
    QList<QPair<int, QString>> ranked;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        ranked.append({-it.value(), it.key()});
    std::sort(ranked.begin(), ranked.end());
    QByteArray words;
    for (qsizetype k = 56; k < std::min<qsizetype>(156, ranked.size()); ++k)
        words += ranked[k].second.toUtf8() + '\n';
    QDir().mkpath(dir);
    QFile a(dir + QStringLiteral("/kjv.txt"));
    QFile b(dir + QStringLiteral("/words.txt"));
    if (!a.open(QIODevice::WriteOnly) || a.write(text) != text.size() ||
        !b.open(QIODevice::WriteOnly) || b.write(words) != words.size())
        return 1;
    std::printf("kjv.txt %lld bytes\n", static_cast<long long>(text.size()));
    return 0;
}

double grepSeconds(const QString &dir, const QString &locale)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), locale);
    p.setProcessEnvironment(env);
    // Not the null device: grep stops at the first match when it writes there.
    p.setStandardOutputFile(dir + QStringLiteral("/grep.out"));
    QElapsedTimer t;
    t.start();
    p.start(QStringLiteral("grep"),
            {QStringLiteral("--color=always"), QStringLiteral("-i"), QStringLiteral("-w"),
             QStringLiteral("-F"), QStringLiteral("-f"), dir + QStringLiteral("/words.txt"),
             dir + QStringLiteral("/kjv.txt")});
    if (!p.waitForFinished(120000))
        return -1;
    return t.nsecsElapsed() / 1e9;
}

int searchOnly(const QString &dir)
{
    dossierkit::TSourceTextRichEdit rich;
    TSearchWordItems words;
    if (!rich.LoadFromFile(dir + QStringLiteral("/kjv.txt")) ||
        !dossierkit::ReadSearchWordsFromFile(dir + QStringLiteral("/words.txt"), words))
        return 1;
    QElapsedTimer t;
    t.start();
    const auto hits = dossierkit::FindAllHits(rich.SourceText(), words);
    say("search_s", t.nsecsElapsed() / 1e9);
    std::printf("hits %lld\n", static_cast<long long>(hits.size()));
    return 0;
}

// The framework set up for the workbench, with every dialog answered by its default; as the
// workbench's main form does, yielding processes the events (a Stop click).
struct Framework
{
    Framework()
    {
        lx::InitialiseFrameworkUnits(lxtool::dossierkit);
        lx::SetUserDialogs(std::make_unique<DefaultAnswers>());
        Global_YieldProcessProc = [] { QCoreApplication::processEvents(); };
    }
};

// The viewer created and shown (offscreen) in that framework.
struct ShownViewer
{
    ShownViewer()
    {
        viewer.create();
        viewer.show();
        QCoreApplication::processEvents();
    }
    Framework framework;
    TDataModuleLantrovex dataModule;
    dossierkit::TFormOneTextFileShower viewer;
};

// Clicks Stop `ms` into `work`, which returns false when stopped: the milliseconds from the
// click until `work` returned, or -1 when it ran to its end.
double msFromStopToEnd(dossierkit::TFormOneTextFileShower &viewer, int ms,
                       const std::function<bool()> &work)
{
    QElapsedTimer since;
    bool clicked = false;
    QTimer::singleShot(ms, &viewer, [&] {
        since.start();
        clicked = true;
        viewer.PanelClick(8);
    });
    const bool whole = work();
    return clicked && !whole ? since.nsecsElapsed() / 1e6 : -1;
}

int loadOnly(const QString &dir)
{
    ShownViewer shown;
    dossierkit::TFormOneTextFileShower &viewer = shown.viewer;
    const QString text = dir + QStringLiteral("/kjv.txt");
    const long before = peakKiB();
    QElapsedTimer t;
    t.start();
    if (!viewer.OpenAndShowAText(text, QString(), QString(), nullptr))
        return 1;
    QCoreApplication::processEvents();
    say("load_s", t.nsecsElapsed() / 1e9);
    std::printf("peak_before_load_kib %ld\npeak_after_load_kib %ld\ntext_kib %lld\n", before,
                peakKiB(), static_cast<long long>(QFile(text).size() / 1024));
    // Stop clicked some way into a second load: how long until the load ends.
    for (const int ms : {50, 300, 1500}) {
        const double answered = msFromStopToEnd(viewer, ms, [&] {
            return viewer.OpenAndShowAText(text, QString(), QString(), nullptr);
        });
        if (answered >= 0)
            std::printf("stop_after_%d_ms_answered_ms %.3f\n", ms, answered);
        else
            std::printf("stop_after_%d_ms_answered_ms none (the load ended first)\n", ms);
        QCoreApplication::processEvents();
    }
    viewer.close();
    return 0;
}

int run(const QString &dir)
{
    ShownViewer shown;
    dossierkit::TFormOneTextFileShower &viewer = shown.viewer;
    viewer.confirm_RTF_save = false;
    const QString text = dir + QStringLiteral("/kjv.txt");
    TSearchWordItems words;
    if (!dossierkit::ReadSearchWordsFromFile(dir + QStringLiteral("/words.txt"), words))
        return 1;
    const long before = peakKiB();
    QElapsedTimer t;
    t.start();
    if (!viewer.OpenAndShowAText(text, QString(), QString(), nullptr))
        return 1;
    QCoreApplication::processEvents();
    say("load_s", t.nsecsElapsed() / 1e9);
    std::printf("peak_after_load_kib %ld\n", peakKiB());
    viewer.SetWords(words);
    t.restart();
    viewer.HighlightAnySLS();
    QCoreApplication::processEvents();
    say("highlight_list_plot_s", t.nsecsElapsed() / 1e9);
    std::printf("peak_after_highlight_kib %ld\n", peakKiB());
    std::printf("hits %lld\n", static_cast<long long>(viewer.ui.SourceTextRich->Hits().size()));
    const QString rtf = dir + QStringLiteral("/kjv.rtf");
    QFile::remove(rtf);
    t.restart();
    if (!viewer.AutoSaveAsRTF(rtf))
        return 1;
    say("save_rtf_s", t.nsecsElapsed() / 1e9);
    std::printf("peak_kib %ld\npeak_before_load_kib %ld\ntext_kib %lld\n", peakKiB(), before,
                static_cast<long long>(QFile(text).size() / 1024));
    // Stop clicked 50 ms into a highlighting run: how long until the run ends.
    const double answered = msFromStopToEnd(viewer, 50, [&] {
        return viewer.ui.SourceTextRich->HighlightAll([](int) { return true; });
    });
    if (answered >= 0)
        say("stop_answered_ms", answered);
    else
        std::printf("stop_answered_ms none (the run ended first)\n");
    say("grep_c_utf8_s", grepSeconds(dir, QStringLiteral("C.UTF-8")));
    say("grep_c_s", grepSeconds(dir, QStringLiteral("C")));
    viewer.close();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == u"data")
        return makeData(args[2]);
    if (args.size() == 3 && args[1] == u"run")
        return run(args[2]);
    if (args.size() == 3 && args[1] == u"load")
        return loadOnly(args[2]);
    if (args.size() == 3 && args[1] == u"search")
        return searchOnly(args[2]);
    std::printf("usage: highlight_bench data|run|load|search DIR\n");
    return 2;
}
