// Makes a word list (the word-list tool, list kind 0) over the texts, folders (with their zips)
// and zip archives named, headless, and prints its time, its counts and peak memory; also the
// way to try a run without the program.
//
//   wordlist_make [--out FILE] [--batch 0|1|2|3 --root FOLDER] [--filter LIBRARY] [--plain]
//                 [--case] [--min N] [--max N] PATH...
//
// --out writes the finished list as UTF-8: a first line with the running words and the types,
// then one entry a line, tab-separated: word, frequency, texts, in the list's alphabetical
// order. A batch saves its lists into FOLDER (an existing folder) and zips them there. --plain
// counts words as plain letter-and-digit runs: no characters inside words,
// hyphens separate words, numbers are not kept as words. --case keeps the words' case. --filter
// loads the user filter library (an absolute path). The settings live in a temporary folder of
// their own.

#include "bench/bench_support.h"
#include "bench/chosen_paths.h"
#include "framework/batch_procs.h"
#include "framework/chosenfilesbaseU_new.h"
#include "framework/tag_handling_general.h"
#include "lexis/vocabler_holder.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/settings_library/settings_file.h"
#include "platform/system/globals.h"
#include "platform/zip/zip_archive.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: wordlist_make [--out FILE] [--batch 0|1|2|3 --root FOLDER] "
                         "[--filter LIBRARY] [--plain] [--case] [--min N] [--max N] PATH...\n");
    return 2;
}

bool writeList(const T_WholeVocablerHolder &holder, const QString &name)
{
    QFile out(name);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const TLXVocabler &list = *holder.MainListOfKind(lxlist::WordList);
    QByteArray text = QByteArray::number(static_cast<qlonglong>(holder.running_words)) + '\t' +
                      QByteArray::number(list.Count()) + '\n';
    for (int i = 0; i < list.Count(); ++i) {
        const TVocabler_entry_rec &e = list.At(i)->data;
        text += e.word.toUtf8() + '\t' + QByteArray::number(e.freq) + '\t' +
                QByteArray::number(e.n_texts) + '\n';
        if (text.size() > (1 << 20)) {
            if (out.write(text) != text.size())
                return false;
            text.clear();
        }
    }
    return out.write(text) == text.size() && out.flush();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    if (!lxbench::UseHomeIn(home))
        return 1;
    Global_run_without_error_messages = true;
    // Runs as the word-list tool (0).
    SetCurrentTool(0);

    QString outFile;
    QString filter;
    QString root;
    int batch = 0;
    bool plain = false;
    bool keepCase = false;
    int minLength = -1;
    int maxLength = -1;
    QStringList paths;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        const bool more = i + 1 < args.size();
        if (args[i] == u"--out" && more)
            outFile = args[++i];
        else if (args[i] == u"--batch" && more)
            batch = args[++i].toInt();
        else if (args[i] == u"--root" && more)
            root = args[++i];
        else if (args[i] == u"--filter" && more)
            filter = args[++i];
        else if (args[i] == u"--plain")
            plain = true;
        else if (args[i] == u"--case")
            keepCase = true;
        else if (args[i] == u"--min" && more)
            minLength = args[++i].toInt();
        else if (args[i] == u"--max" && more)
            maxLength = args[++i].toInt();
        else if (args[i].startsWith(u"--"))
            return usage();
        else
            paths << args[i];
    }
    if (paths.isEmpty() || batch < 0 || batch > 3 || (batch > 0 && !QFileInfo(root).isDir()))
        return usage();
    if (batch > 0) {
        global_batch_rec.BatchRootFolder = QFileInfo(root).absoluteFilePath();
        global_batch_rec.Zip_Too = true;
    }

    TTextsett_rec32 text = lxsettings::DefaultTextSettings();
    if (plain) {
        std::memset(text.lang.mid_word_chars, 0, sizeof text.lang.mid_word_chars);
        text.lang.hyphen_breaks = 1;
        text.numbers_included = 0;
    }
    SetTextSettings(text);
    TVocabler_settings_rec v{};
    GetVocablerSettings(&v);
    v.case_sensitive = keepCase ? 1 : 0;
    if (minLength >= 0)
        v.min_word_length = std::uint8_t(std::min(minLength, 255));
    if (maxLength >= 0)
        v.max_word_length = std::uint8_t(std::min(maxLength, 255));
    SetVocablerSettings(v);
    if (!filter.isEmpty()) {
        SetUseUserFilter(0, true);
        SetUserDLLFileName(filter);
    }

    TLXFileDetails chosen(false, 0);
    for (const QString &p : std::as_const(paths))
        if (lxbench::AddPath(chosen, p) == 0)
            std::fprintf(stderr, "wordlist_make: nothing to read in %s\n", qPrintable(p));

    TTextTagHandler tags(1033, 1252);
    tags.LoadCurrentTextMarkers();
    T_WholeVocablerHolder holder(nullptr, nullptr, &tags, nullptr);
    std::int32_t caller = 0;
    QElapsedTimer timer;
    timer.start();
    const bool ok = holder.MakeVocabler(chosen, TBatchMode(batch), lxlist::WordList, caller);
    const qint64 ms = timer.elapsed();
    const TLXVocabler &list = *holder.MainListOfKind(lxlist::WordList);
    std::printf("%s texts=%d running_words=%lld types=%d ms=%lld peak_kib=%ld\n",
                ok ? "ok" : "failed", chosen.ChosenFileCount(),
                static_cast<long long>(holder.running_words), list.Count(),
                static_cast<long long>(ms), lxbench::peakKiB());
    for (const QString &name : std::as_const(holder.dud_compute_files))
        std::fprintf(stderr, "unread\t%s\n", qPrintable(name));
    for (const QString &line : holder.MainNotes())
        if (line.contains(QLatin1String("not used")))
            std::fprintf(stderr, "%s\n", qPrintable(line));
    bool written = true;
    if (ok && !outFile.isEmpty()) {
        written = writeList(holder, outFile);
        if (!written)
            std::fprintf(stderr, "wordlist_make: cannot write %s\n", qPrintable(outFile));
    }
    home.remove();
    std::fflush(nullptr);
    // The entries are not freed one by one at the end: the process's memory goes back whole.
    std::_Exit(ok && written ? 0 : 1);
}
