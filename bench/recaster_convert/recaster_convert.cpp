// Converts one file with recaster's converter, as a settings file describes, and reports the
// outcome, the time and the peak memory on standard error.
//
//   recaster_convert SETTINGS
//
// The settings file has one "key = value" a line:
//   source = file to convert            target = folder for the result (other folder)
//   actions = TC_into_Unicode, ...      (names of the conversion actions)
//   rules = conversion file             (for TC_multiple_changes)
//   code_page = 1251                    (for TC_from_Codepage)
//   system_code_page = 1252             tag_span = 1000
//   in_place = false                    (true: overwrite the source)

#include "platform/system/globals.h"
#include "programs/recaster/file_conversion.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <cstdio>
#include <sys/resource.h>

namespace {
// Each name must stand at the position of its enumerator's value, because main casts the index of
// the matching name straight to TFileConvertType. A name out of place would select another action
// without any error, so the table has to follow the enum whenever that changes.
const char *const kActionNames[kFileConvertTypeCount] = {
    "TC_from_Unix",          "TC_from_Codepage",           "TC_one_change",
    "TC_multiple_changes",   "TC_Replace_chars",           "TC_Replace_words",
    "TC_into_Unicode",       "TC_from_Word_Excel_PDF_RTF", "TC_TMX_Files",
    "TC_from_HTML_entities", "TC_from_columned_text",      "TC_extracting",
    "TC_lemmatising",        "TC_clearing_Markup",         "TC_adding_TXT",
    "TC_XML_simplify",       "TC_swapping_tag_and_word",   "TC_angle_bracket_words",
    "TC_COCOA_To_Tag_Word",  "TC_curlies_and_dashes",      "TC_COCOA_To_Word_Tag",
    "TC_RemovingLineBreaks", "TC_InsertingParaNumbers",    "TC_encrypting",
    "TC_SRT_Transcripts",    "TC_MWU_Underscoring",        "TC_Force_Capitals",
    "TC_Force_LowerCase",    "TC_Force_Titlecase",         "TC_MWU_search",
    "TC_Cut_Header",
};

// Returns 2 so that main can end with it: usage, settings and rules problems give exit status 2,
// whereas a conversion that ran with another outcome than tcr_looksOK gives 1.
int fail(const QString &text)
{
    std::fprintf(stderr, "recaster_convert: %s\n", qPrintable(text));
    return 2;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return fail(QStringLiteral("usage: recaster_convert SETTINGS"));
    QFile settingsFile(QString::fromLocal8Bit(argv[1]));
    if (!settingsFile.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read ") + settingsFile.fileName());
    QHash<QString, QString> s;
    for (const QByteArray &raw : settingsFile.readAll().split('\n')) {
        // Trimming also removes the carriage return left by a file with Windows line ends.
        const QString line = QString::fromUtf8(raw).trimmed();
        // Only the first equals sign divides the line, so "source = a=b.txt" gives the key
        // "source" and the value "a=b.txt". Blank lines, lines starting with # and lines without
        // an equals sign are passed over silently.
        const qsizetype eq = line.indexOf(u'=');
        if (line.isEmpty() || line.startsWith(u'#') || eq < 0)
            continue;
        // A key given twice keeps its last value, since insert replaces the earlier one.
        s.insert(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }

    TTextConverter conv(0x0409);
    for (const QString &name : s.value(QStringLiteral("actions")).split(u',', Qt::SkipEmptyParts)) {
        // The match is exact and case-sensitive once blanks are trimmed; an unknown name ends the
        // program before anything is converted. Empty items, as after a trailing comma, are
        // skipped.
        int found = -1;
        for (int i = 0; i < kFileConvertTypeCount; ++i)
            if (name.trimmed() == QLatin1String(kActionNames[i]))
                found = i;
        if (found < 0)
            return fail(QStringLiteral("unknown action ") + name);
        conv.conversion_actions.insert(static_cast<TFileConvertType>(found));
    }
    // The defaults here stand in for a missing key only. A value that is present but not a number
    // becomes 0 through toInt.
    conv.SystemCodePage =
        s.value(QStringLiteral("system_code_page"), QStringLiteral("1252")).toInt();
    conv.SetWinCodepageConvert(s.value(QStringLiteral("code_page"), QStringLiteral("0")).toInt());
    const int tagSpan = s.value(QStringLiteral("tag_span"), QStringLiteral("1000")).toInt();
    // Only the exact lower-case word "true" counts; "True", "yes" or a missing key all leave the
    // source to be converted into the target folder.
    const bool inPlace = s.value(QStringLiteral("in_place")) == u"true";
    const QString source = s.value(QStringLiteral("source"));
    const QString target = s.value(QStringLiteral("target"));

    QElapsedTimer timer;
    timer.start();
    // The rules have to be loaded and then prepared before the conversion call. The timer is
    // already running, so the reported time includes this work.
    if (conv.conversion_actions.contains(TC_multiple_changes)) {
        if (!conv.TranslationFileProcessed(s.value(QStringLiteral("rules")), TC_multiple_changes))
            return fail(QStringLiteral("cannot read the rules"));
        if (!conv.PreparedForConversion())
            return fail(QStringLiteral("no rules"));
    }
    // The source's own folder is passed as the base folder, and the last argument is the reverse
    // of in_place.
    const TTextConversionResult r = conv.ConvertedAFile(source, QFileInfo(source).absolutePath(),
                                                        target, tagSpan, 0x0409, true, !inPlace);
    const qint64 ms = timer.elapsed();
    struct rusage usage
    {
    };
    getrusage(RUSAGE_SELF, &usage);
    const double mb = QFileInfo(source).size() / 1e6;
    // Speed is megabytes times 1000 over milliseconds: 25 MB in 500 ms prints 50 MB/s. A run under
    // one millisecond prints 0 instead of dividing by zero. On Linux ru_maxrss is in kilobytes,
    // hence the division by 1024.
    std::fprintf(stderr,
                 "outcome %d, %d alterations, %.1f MB in %lld ms (%.0f MB/s), peak %ld MB\n",
                 static_cast<int>(r), conv.alterations_made, mb, static_cast<long long>(ms),
                 ms > 0 ? mb * 1000.0 / ms : 0.0, usage.ru_maxrss / 1024);
    return r == tcr_looksOK ? 0 : 1;
}
