#pragma once

// Writing a text with bold coloured stretches as RTF: a font table, a colour table, the text
// with every stretch in bold and the highlight colour, non-ASCII as \uN? escapes. What it writes
// reads back through the RTF reader to the same text and bold runs.

#include <QByteArray>
#include <QByteArrayView>
#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>

namespace lx {
class RichText;
}

namespace lx::documents {

struct RtfLook
{
    QString fontName = QStringLiteral("Arial");
    int fontSizePt = 10;
    QColor text{Qt::black};
    QColor highlight{Qt::red};
};

// A stretch of the text written bold in the highlight colour (UTF-16 units).
struct RtfBoldRun
{
    qsizetype start = 0;
    qsizetype length = 0;
};

// The RTF document: headLines (each a paragraph, plain) before text; runs (ordered by start,
// overlaps allowed, parts outside the text ignored) are written bold in the highlight colour.
// LF, CR and CR LF end paragraphs; other control characters but the tab are left out.
QByteArray TextWithBoldRunsToRtf(QStringView text, const QList<RtfBoldRun> &runs,
                                 const RtfLook &look, const QStringList &headLines = {});

// The same RTF handed to sink piece by piece (a few tens of kilobytes each), with the runs
// given by index (0 to runCount - 1), so that no copy of a large text is held. False when the
// sink answered false, which ends the writing.
bool WriteTextWithBoldRunsAsRtf(QStringView text, qsizetype runCount,
                                const std::function<RtfBoldRun(qsizetype)> &runAt,
                                const RtfLook &look, const QStringList &headLines,
                                const std::function<bool(QByteArrayView)> &sink);

// A rich text (platform/text/rich_text.h) as RTF: the font table of look's font, a colour table
// of the colours its runs use, and each run in its size (\fsN, half points) and colour (\cfN);
// line ends are paragraphs. In plain-text mode the text is written alone, as UTF-8 with CR LF.
bool WriteRichTextAsRtf(const lx::RichText &text, const RtfLook &look,
                        const std::function<bool(QByteArrayView)> &sink);
QByteArray RichTextToRtf(const lx::RichText &text, const RtfLook &look = {});
// Saves it as fileName (a temporary file renamed on success); false with a reason in *error,
// the old file kept.
[[nodiscard]] bool SaveRichTextFile(const lx::RichText &text, const QString &fileName,
                                    QString *error = nullptr);

} // namespace lx::documents
