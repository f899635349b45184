// The translation-memory step of the converter: one text per language of a TMX file.

#include "framework/html_utils.h"
#include "platform/system/globals.h"
#include "platform/text/utf16_text.h"
#include "programs/recaster/converter_parts.h"
#include "programs/recaster/file_conversion.h"
#include "runtime/text/text_conversions.h"

#include <QFileInfo>
#include <QHash>

namespace {

using recaster::logLine;

// A language code from the file as part of a file name: letters, digits, "-" and "_" stay,
// every other character becomes "_", so that no code leads out of the output's folder.
QString codeForFileName(QStringView code)
{
    QString out(code.size(), u'_');
    for (qsizetype i = 0; i < code.size(); ++i) {
        const char16_t c = code[i].unicode();
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
            c == u'-' || c == u'_')
            out[i] = QChar(c);
    }
    return out;
}

} // namespace

// The file is scanned as text, not parsed as XML: each "<tuv xml:lang="code">" up to its
// "</tuv>" gives one line per "<seg>" ... "</seg>" to that language's list. Codes that differ
// only in the characters made "_" share one list, as they share one output name.
TTextConversionResult TTextConverter::ConvertTMXFile(const QString &fullname,
                                                     bool ConvertToOtherDir)
{
    static const QString kTuv = QStringLiteral("<tuv xml:lang=\"");
    static const QString kCodeEnd = QStringLiteral("\">");
    static const QString kTuvEnd = QStringLiteral("</tuv>");
    static const QString kSeg = QStringLiteral("<seg>");
    static const QString kSegEnd = QStringLiteral("</seg>");
    const QString &text = plain.Text();
    QStringList codes;
    QList<QStringList> lists;
    QHash<QString, qsizetype> listOfCode;
    ThrottledYield yield;
    qsizetype tuvEnd = -2; // the next "</tuv>" found, -1 when there is none
    for (qsizetype pos = 0;;) {
        yield();
        const qsizetype at = text.indexOf(kTuv, pos);
        if (at < 0)
            break;
        const qsizetype codeStart = at + kTuv.size();
        const qsizetype codeEnd = text.indexOf(kCodeEnd, codeStart);
        if (codeEnd < 0)
            break;
        pos = codeEnd + kCodeEnd.size();
        if (codeEnd == codeStart)
            continue; // a unit variant without a language is skipped
        const QString code = codeForFileName(QStringView(text).mid(codeStart, codeEnd - codeStart));
        auto found = listOfCode.constFind(code);
        if (found == listOfCode.cend()) {
            found = listOfCode.insert(code, lists.size());
            codes.append(code);
            lists.append(QStringList());
        }
        // A "</tuv>" once missing is missing for every later unit: not searched for again.
        if (tuvEnd != -1 && tuvEnd < pos)
            tuvEnd = text.indexOf(kTuvEnd, pos);
        if (tuvEnd < 0)
            continue;
        const qsizetype end = tuvEnd;
        // Segments are looked for inside the unit only.
        const QStringView unit = QStringView(text).left(end);
        QStringList &list = lists[*found];
        for (qsizetype s = unit.indexOf(kSeg, pos); s >= 0; s = unit.indexOf(kSeg, s)) {
            const qsizetype contentStart = s + kSeg.size();
            const qsizetype close = unit.indexOf(kSegEnd, contentStart);
            if (close < 0)
                break;
            list.append(unit.sliced(contentStart, close - contentStart).toString());
            s = close + kSegEnd.size();
        }
        pos = end + kTuvEnd.size();
    }
    if (codes.isEmpty()) {
        logLine(QStringLiteral("FAILED %1: no translation units").arg(fullname));
        return tcr_failed;
    }

    QString base = fullname;
    if (ConvertToOtherDir) {
        const QString folder = outputFolderOf(fullname);
        if (folder.isEmpty())
            return tcr_failed;
        base = folder + QFileInfo(fullname).fileName();
    }
    bool allWritten = true;
    for (qsizetype i = 0; i < codes.size(); ++i) {
        yield();
        QStringList lines;
        if (!lists.at(i).isEmpty()) {
            const QString joined = lists.at(i).join(QStringLiteral("\r\n"));
            lines = HTMLEntitiesDecoded(WithoutMarkup(joined, u'<', u'>', 200))
                        .split(QStringLiteral("\r\n"));
        }
        const QString name = recaster::withExtension(base, QStringLiteral(".") + codes.at(i) +
                                                               QStringLiteral(".txt"));
        if (!writesInside(name)) {
            logLine(QStringLiteral("FAILED %1: a link that leads outside the folder, not followed")
                        .arg(name));
            allWritten = false;
            continue;
        }
        if (!lx::SaveLinesAsUtf16(name, lines)) {
            logLine(QStringLiteral("FAILED %1: cannot be written").arg(name));
            allWritten = false;
            continue;
        }
        resultsfilenames.append(name);
        ++alterations_made;
    }
    return allWritten ? tcr_looksOK : tcr_failed;
}
