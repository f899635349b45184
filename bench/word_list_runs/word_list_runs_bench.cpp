// Runs of the word-list tool (tool 0) on a word list, headless, each timed in the process:
//
//   word_list_runs_bench compounds WORDS OUT [--min-part N]
//       WORDS (one word a line) as one word list, each of frequency 1; its compound words
//       written to OUT (UTF-16 text).
//   word_list_runs_bench joins CLUSTERS [--shorter-as-head]
//       CLUSTERS ("cluster<TAB>frequency" a line, in list order) as one word list; the clusters
//       that contain one another joined, the longer as head unless asked otherwise.
//   word_list_runs_bench compare STUDY REFERENCE
//       The key words of the saved word list STUDY (".lst") against the saved word list
//       REFERENCE, second pass on, maximum p 1e-6, minimum frequency 3, 500 wanted.
//
// Each prints one line: "ok" or "failed", its counts and ms= (the timed call only). The
// settings live in a temporary folder of their own.

#include "bench/bench_support.h"
#include "lexis/salienta_holder.h"
#include "lexis/salienta_list.h"
#include "lexis/vocabler_holder.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/system/globals.h"
#include "platform/text/text_lines.h"
#include "platform/text/text_loader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: word_list_runs_bench compounds WORDS OUT [--min-part N]\n"
                         "       word_list_runs_bench joins CLUSTERS [--shorter-as-head]\n"
                         "       word_list_runs_bench compare STUDY REFERENCE\n");
    return 2;
}

// The file's lines, decoded as the suite decodes any text; false when it cannot be read.
bool readLines(const QString &name, QString &text, std::vector<QStringView> &lines)
{
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    text = lx::text::DecodeWholeText(f.readAll(), GetSystemAnsiCodePage());
    lines = lx::text::LineViewsOf(text);
    return true;
}

int compounds(TLXVocabler &list, const QString &words, const QString &out, int minPart)
{
    QString text;
    std::vector<QStringView> lines;
    if (!readLines(words, text, lines))
        return usage();
    for (const QStringView w : lines) {
        if (!w.isEmpty())
            list.AddEntry(TVocabler_entry_rec{1, 1, 0, w.toString(), {}, {}});
    }
    QElapsedTimer timer;
    timer.start();
    const bool ok = list.ExportedCompounds(out, {}, minPart, 1, {});
    const qint64 us = timer.nsecsElapsed() / 1000;
    std::printf("%s words=%d min_part=%d ms=%.3f\n", ok ? "ok" : "failed", list.Count(), minPart,
                double(us) / 1000);
    return ok ? 0 : 1;
}

int joins(TLXVocabler &list, const QString &clusters, bool longerAsHead)
{
    QString text;
    std::vector<QStringView> lines;
    if (!readLines(clusters, text, lines))
        return usage();
    for (const QStringView line : lines) {
        const qsizetype tab = line.indexOf(u'\t');
        if (tab > 0)
            list.AddEntry(TVocabler_entry_rec{
                1, line.mid(tab + 1).toInt(), 0, line.left(tab).toString(), {}, {}});
    }
    QElapsedTimer timer;
    timer.start();
    list.JoinClusters(longerAsHead);
    const qint64 us = timer.nsecsElapsed() / 1000;
    int heads = 0;
    int joined = 0;
    for (int i = 0; i < list.Count(); ++i) {
        if (!list.Get(i))
            ++joined;
        else if (list.GetHasJoined(i))
            ++heads;
    }
    std::printf("ok clusters=%d heads=%d joined=%d ms=%.3f\n", list.Count(), heads, joined,
                double(us) / 1000);
    return 0;
}

int compare(T_WholeVocablerHolder &holder, const QString &study, const QString &reference)
{
    TLX_salienta_settings_type32 s{};
    GetSalientaSettings(current_tool_var, &s);
    lxsal::PutFloat(s, lxsalsett::MaxP, 1e-6F);
    lxsal::PutInt16(s, lxsalsett::MinFreq, 3);
    lxsal::PutInt32(s, lxsalsett::MaxWanted, 500);
    SetSalientaSettings(current_tool_var, s);
    TSalientaRunOutcome outcome;
    QElapsedTimer timer;
    timer.start();
    const bool ok = holder.ComparedVocablers(QFileInfo(study).absoluteFilePath(),
                                             QFileInfo(reference).absoluteFilePath(), 1, outcome);
    const qint64 us = timer.nsecsElapsed() / 1000;
    const TSalientaList *keys = holder.KeyWordList();
    std::printf("%s key_words=%d ms=%.3f\n", ok ? "ok" : "failed", keys ? keys->Count() : 0,
                double(us) / 1000);
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    if (!lxbench::UseHomeIn(home))
        return 1;
    Global_run_without_error_messages = true;
    SetCurrentTool(0);

    const QStringList args = app.arguments();
    if (args.size() < 3)
        return usage();
    const QString &what = args[1];
    int rc = 2;
    {
        T_WholeVocablerHolder holder;
        TLXVocabler &list = *holder.MainListOfKind(lxlist::WordList);
        if (what == u"compounds" && args.size() >= 4) {
            int minPart = 3;
            if (args.size() == 6 && args[4] == u"--min-part")
                minPart = args[5].toInt();
            else if (args.size() != 4)
                return usage();
            rc = compounds(list, args[2], args[3], minPart);
        } else if (what == u"joins" && args.size() <= 4) {
            if (args.size() == 4 && args[3] != u"--shorter-as-head")
                return usage();
            rc = joins(list, args[2], args.size() == 3);
        } else if (what == u"compare" && args.size() == 4) {
            rc = compare(holder, args[2], args[3]);
        } else {
            return usage();
        }
    }
    if (!Global_FailureMessage.isEmpty())
        std::fprintf(stderr, "%s\n", qPrintable(Global_FailureMessage));
    home.remove();
    std::fflush(nullptr);
    std::_Exit(rc);
}
