// Makes a concordance of WORD over the texts, folders (with their zips) and zip archives named,
// headless, and prints its time and peak memory; also the way to try a run without the program.
//
//   concordance_bench [--chars N] [--case] [--lines FILE] [--words FILE] [--save FILE.cnc]
//                     [--timeline UNIT] WORD PATH...
//
// Whole words, case-insensitive unless --case, N characters per line (default 80), fast
// minimal processing. With --lines, every line in the concordance's order, one a line,
// tab-separated: file name, byte position, running-word number, sentence number, the hit as
// found and the line's text (tabs and line breaks as spaces). The texts without lines and the
// file entries go to standard error. With --words, each line's words at the positions 45 to 55
// (bench/hit_words.h), the derived-list benches' input. With --save, the concordance is saved as
// FILE.cnc (its save time printed). With --timeline (years, months, weeks or days), the
// concordance's timeline is then computed with procedure switch 58 on and timed on its own; the
// texts' dates are their files' modification times. The settings live in a temporary folder of
// their own.

#include "bench/bench_support.h"
#include "bench/chosen_paths.h"
#include "bench/hit_words.h"
#include "concordance/concordance_holder.h"
#include "framework/chosenfilesbaseU_new.h"
#include "framework/tag_handling_general.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/system/globals.h"
#include "platform/zip/zip_archive.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>
#include <cstdlib>

namespace {

int usage()
{
    std::fprintf(stderr,
                 "usage: concordance_bench [--chars N] [--case] [--lines FILE] [--words FILE] "
                 "[--save FILE.cnc] [--timeline UNIT] WORD PATH...\n");
    return 2;
}

QString spaced(QString s)
{
    for (QChar &c : s)
        if (c == u'\t' || c == u'\n' || c == u'\r')
            c = u' ';
    return s;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    if (!lxbench::UseHomeIn(home))
        return 1;
    Global_run_without_error_messages = true;
    // Runs as the concordance tool (1), so that a saved concordance is one the tool reads.
    SetCurrentTool(1);

    int chars = 80;
    bool caseSensitive = false;
    QString linesFile;
    QString wordsFile;
    QString saveFile;
    QString timelineUnit;
    QStringList rest;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == u"--chars" && i + 1 < args.size())
            chars = args[++i].toInt();
        else if (args[i] == u"--case")
            caseSensitive = true;
        else if (args[i] == u"--lines" && i + 1 < args.size())
            linesFile = args[++i];
        else if (args[i] == u"--words" && i + 1 < args.size())
            wordsFile = args[++i];
        else if (args[i] == u"--save" && i + 1 < args.size())
            saveFile = args[++i];
        else if (args[i] == u"--timeline" && i + 1 < args.size())
            timelineUnit = args[++i];
        else
            rest << args[i];
    }
    if (rest.size() < 2)
        return usage();
    const QStringList units{QStringLiteral("years"), QStringLiteral("months"),
                            QStringLiteral("weeks"), QStringLiteral("days")};
    if (!timelineUnit.isEmpty() && !units.contains(timelineUnit))
        return usage();

    TConcSettingsRec32 conc{};
    GetConcSaveRec(&conc);
    conc.entries_wanted_per_sw = INT32_MAX;
    conc.characters_to_save_on_disk = std::uint16_t(std::clamp(chars, 0, 65535));
    conc.allowed_last_word_gap = -1;
    conc.exclusion_words_in_use = 0;
    conc.context_words_in_use = 0;
    SetConcSaveRec(conc);
    SetFastMinimalProcessing(true);

    TLXFileDetails chosen(false, lxtool::duomatch);
    for (qsizetype i = 1; i < rest.size(); ++i)
        if (lxbench::AddPath(chosen, rest[i]) == 0)
            std::fprintf(stderr, "concordance_bench: nothing to read in %s\n", qPrintable(rest[i]));

    TTextTagHandler tags(1033, 1252);
    TConcordanceHolder holder(nullptr, nullptr, &tags, nullptr);
    TSearchWordItems sw(1033);
    sw.AddedSearchWords(rest[0]);
    if (caseSensitive)
        sw.SetAFlag(0, lxsearch::sfCaseSensitive);
    TContextWordItems cw(1033);
    TExclusionWordItems ew(1033);
    TTagContextWordItems tw(1033);
    std::int32_t converted = 0;
    QElapsedTimer timer;
    timer.start();
    const bool ok = holder.MakeConcordance({}, {}, chosen, sw, cw, ew, tw, 0, converted,
                                           lxlist::Concordance, TBatchMode::bm_none, false, false);
    const qint64 ms = timer.elapsed();
    const TConcordanceList &list = *holder.Concordance();
    std::printf("%s lines=%d ms=%lld peak_kib=%ld\n", ok ? "ok" : "failed", list.Count(),
                static_cast<long long>(ms), lxbench::peakKiB());

    const TKwickerFilenamelist &names = *holder.fTextFilesWithSearchWord();
    for (int i = 0; i < names.Count(); ++i)
        std::fprintf(stderr, "file\t%s\twords=%d\thits=%d\n",
                     qPrintable(names.Entry(i)->FullFilename()),
                     names.Entry(i)->EntryRec().words_in_source_file,
                     names.Entry(i)->EntryRec().other_data.hits_this_file);
    const TUnusedFileList &unused = holder.fTextFilesWithoutSearchWord();
    for (int i = 0; i < unused.Count(); ++i)
        std::fprintf(stderr, "unused\t%s\n", qPrintable(unused.UnusedFileRecordAt(i).filename));

    if (!linesFile.isEmpty()) {
        QFile out(linesFile);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            std::fprintf(stderr, "concordance_bench: cannot write %s\n", qPrintable(linesFile));
            home.remove();
            std::_Exit(1);
        }
        QTextStream s(&out);
        for (int i = 0; i < list.Count(); ++i) {
            const TKwickerEntryRec &d = list.Line(i)->data();
            s << names.FilenameAt(d.base.filenum_1_based_original - 1, true) << u'\t'
              << d.base.byte_position << u'\t' << d.base.word_num << u'\t'
              << d.base.extras.values[1] << u'\t'
              << spaced(d.conc_line.mid(d.base.midpoint, d.base.hit_characters)) << u'\t'
              << spaced(d.conc_line) << u'\n';
        }
    }
    if (!wordsFile.isEmpty() && !lxbench::WriteHitWordsFile(list, wordsFile)) {
        std::fprintf(stderr, "concordance_bench: cannot write %s\n", qPrintable(wordsFile));
        home.remove();
        std::_Exit(1);
    }
    if (ok && !timelineUnit.isEmpty()) {
        TTimelineSettings t{};
        GetTimeLineSettings(&t);
        t.period_unit = std::uint8_t(units.indexOf(timelineUnit));
        t.compute = 1;
        SetTimeLineSettings(t);
        SetCarryoutProcedureTagBoolean(58, true);
        timer.restart();
        const bool computed = holder.ComputedTimeline();
        const qint64 timelineMs = timer.elapsed();
        const TLXTimelineList &timeline = *holder.TimeLineList();
        std::printf("timeline %s entries=%d periods=%d ms=%lld\n",
                    computed ? "computed" : "not computed", timeline.Count(),
                    timeline.Overall_TimeLineEntry
                        ? int(timeline.Overall_TimeLineEntry->data.periods.size())
                        : 0,
                    static_cast<long long>(timelineMs));
    }
    bool saved = true;
    if (ok && !saveFile.isEmpty()) {
        timer.restart();
        saved = holder.SaveToFile(saveFile, 0, 0, 96);
        std::printf("%s %s ms=%lld\n", saved ? "saved" : "not saved", qPrintable(saveFile),
                    static_cast<long long>(timer.elapsed()));
    }
    // The lines are not freed one by one at the end: the process's memory goes back whole.
    home.remove();
    std::fflush(nullptr);
    std::_Exit(ok && saved ? 0 : 1);
}
