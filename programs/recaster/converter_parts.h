#pragma once

// Small routines the converter's steps share: the extensions of output names, the log, and the
// line ends of a text.

#include "platform/system/globals.h"
#include "platform/system/logging.h"

#include <QString>
#include <QStringView>

#include <utility>

namespace recaster {

// The extension of a file name in lower case with its dot; "" when the name has none (a name
// whose only dot is its first character has none).
QString lowerExtension(const QString &fileName);

// The name with its extension (as lowerExtension finds it) replaced by ext, or ext appended
// when it has none; the folder part is kept.
QString withExtension(const QString &fileName, const QString &ext);

// Adds a line to the log when it is kept.
inline void logLine(const QString &line)
{
    if (global_keeping_log)
        AddToLogFile(line);
}

// The line end of a text: its first one (CR LF, LF or CR); CR LF when it has none.
QString LineEndOf(QStringView text);

// Whether the text holds a line feed without a CR before it or a CR without a line feed after
// it.
bool HasLoneLineEnds(QStringView text);

// Every lone LF and lone CR of the text becomes CR LF.
void LineEndsToCRLF(QString &text);

// Every CR LF of the text becomes lineEnd (LF or CR).
void CRLFToLineEnd(QString &text, QStringView lineEnd);

// Runs step (a callable taking QString &) on text with each of its line ends as CR LF, the
// form in which the whole-text routines split and join lines; the result then has the text's
// own line end (its first one) throughout, so LF, CR LF and CR texts are treated alike. A text
// with CR LF line ends only goes to step as it is. A text whose styles are mixed comes back in
// the style of its first line end.
template <class Step> void WithCRLFLineEnds(QString &text, Step &&step)
{
    if (!HasLoneLineEnds(text)) {
        std::forward<Step>(step)(text);
        return;
    }
    const QString own = LineEndOf(text);
    LineEndsToCRLF(text);
    std::forward<Step>(step)(text);
    if (own != u"\r\n")
        CRLFToLineEnd(text, own);
}

} // namespace recaster
