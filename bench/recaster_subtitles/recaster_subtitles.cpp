// Times recaster's subtitle step on a subtitle file of many cues and its translation (made
// here, the translation lacking every tenth cue), then the lining-up of the translation, and
// checks that every missing start time was inserted.
//
//   recaster_subtitles [CUES] [RUNS]      (30000 cues, 5 runs by default)
//
// Cues are 2.3 s apart; at most 150,000 are made, so that every timing stays below 100 hours
// (two digits).

#include "platform/system/globals.h"
#include "programs/recaster/file_conversion.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Formats milliseconds as a subtitle time, zero-padded: 3723004 gives 01:02:03,004. Hours are not
// wrapped, while minutes and seconds are taken modulo 60.
QString timing(qint64 ms)
{
    return QStringLiteral("%1:%2:%3,%4")
        .arg(ms / 3600000, 2, 10, QChar(u'0'))
        .arg(ms / 60000 % 60, 2, 10, QChar(u'0'))
        .arg(ms / 1000 % 60, 2, 10, QChar(u'0'))
        .arg(ms % 1000, 3, 10, QChar(u'0'));
}

// A subtitle file of the given cues; with `translation`, every tenth cue is left out.
QByteArray subtitles(int cues, bool translation)
{
    QString text;
    int number = 0;
    for (int i = 0; i < cues; ++i) {
        // Drops the cues with index 7, 17, 27 and so on. The printed number advances only for cues
        // that are kept, but the start time comes from the index, so the two files still agree on
        // times: index 8 is number 9 in the master and 8 in the translation, and starts at
        // 00:00:18,400 in both.
        if (translation && i % 10 == 7)
            continue;
        // The added 0, 250, 500 or 750 ms makes the gaps uneven while starts keep rising. Index 3
        // runs from 7650 to 9450 ms, past the start of index 4 at 9200.
        const qint64 start = qint64(i) * 2300 + (i % 4) * 250;
        text += QString::number(++number) + QStringLiteral("\r\n") + timing(start) +
                QStringLiteral(" --> ") + timing(start + 1800) + QStringLiteral("\r\n");
        text += translation ? QStringLiteral("Ligne de dialogue %1, assez longue.\r\n").arg(i)
                            : QStringLiteral("Line of dialogue %1, long enough.\r\n").arg(i);
        if (i % 3 == 0)
            text += QStringLiteral("A second line.\r\n");
        text += QStringLiteral("\r\n");
    }
    return text.toUtf8();
}

// True only when the file opened and took every byte; the file is closed on return, before the
// converter reads it.
bool write(const QString &name, const QByteArray &bytes)
{
    QFile f(name);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The lower limit of 10 guarantees at least one missing cue, index 7. Text that is not a
    // number reads as 0 and so becomes 10 cues, or 1 run below.
    const int cues = argc > 1 ? std::clamp(std::atoi(argv[1]), 10, 150000) : 30000;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    // Holds both folders and deletes them with their contents when main returns.
    QTemporaryDir dir;
    if (!dir.isValid())
        return 2;
    const QString source = dir.filePath(QStringLiteral("source"));
    const QString target = dir.filePath(QStringLiteral("target"));
    QDir().mkpath(source);
    QDir().mkpath(target);
    const QString master = source + QStringLiteral("/film.en.srt");
    const QString translation = source + QStringLiteral("/film.fr.srt");
    if (!write(master, subtitles(cues, false)) || !write(translation, subtitles(cues, true)))
        return 2;

    std::vector<double> transcripts;
    std::vector<double> liningUp;
    int inserted = 0;
    for (int run = 0; run < runs; ++run) {
        // A new converter for each run, so no state held in the object carries over between
        // timings. Both files must go through this same object before ProcessSRTMasterfiles is
        // called on it.
        TTextConverter conv(0x0409);
        conv.conversion_actions = {TC_SRT_Transcripts};
        conv.SRT_SpeechLanguage = QStringLiteral("en");
        QElapsedTimer clock;
        clock.start();
        for (const QString &name : {master, translation}) {
            conv.resultsfilenames.clear();
            if (conv.ConvertedAFile(name, source, target, 1000, 0x0409, true, true) !=
                tcr_looksOK) {
                std::fprintf(stderr, "recaster_subtitles: %s was not converted\n",
                             qPrintable(name));
                return 1;
            }
        }
        transcripts.push_back(double(clock.nsecsElapsed()) / 1e6);
        clock.restart();
        conv.ProcessSRTMasterfiles();
        liningUp.push_back(double(clock.nsecsElapsed()) / 1e6);
        // Read after both times are stored, so that checking the result adds nothing to them.
        QFile lined(target + QStringLiteral("/film.fr_srt"));
        if (!lined.open(QIODevice::ReadOnly))
            return 1;
        // Overwritten on each run, so the final check concerns the last run's file.
        inserted = int(lined.readAll().count("<***><start="));
    }
    std::sort(transcripts.begin(), transcripts.end());
    std::sort(liningUp.begin(), liningUp.end());
    // With an even number of runs this is the upper of the two middle values: 4 runs take the
    // third smallest. The printed total adds the two medians and is not itself a median of totals.
    const double t = transcripts[transcripts.size() / 2];
    const double l = liningUp[liningUp.size() / 2];
    // Counts the indexes below cues that end in 7, matching the test in subtitles: 17 cues give 1,
    // 18 give 2 and 30000 give 3000.
    const int missing = (cues + 2) / 10;
    std::printf("%d cues: transcripts %.1f ms, lining-up %.1f ms, total %.1f ms (median of %d); "
                "%d of %d missing start times inserted\n",
                cues, t, l, t + l, runs, inserted, missing);
    return inserted == missing ? 0 : 1;
}
