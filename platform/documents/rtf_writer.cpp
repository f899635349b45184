#include "platform/documents/rtf_writer.h"

#include <algorithm>
#include <cstdint>

namespace lx::documents {

namespace {

void appendColour(QByteArray &out, const QColor &c)
{
    out += "\\red" + QByteArray::number(c.red()) + "\\green" + QByteArray::number(c.green()) +
           "\\blue" + QByteArray::number(c.blue()) + ';';
}

// Text in RTF: control characters escaped, line breaks as paragraphs, non-ASCII units as
// \uN? with N the signed 16-bit unit (surrogate pairs as two escapes, as RTF readers expect).
void appendText(QByteArray &out, QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (u == u'\r') {
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            out += "\\par\n";
        } else if (u == u'\n') {
            out += "\\par\n";
        } else if (u == u'\t') {
            out += "\\tab ";
        } else if (u == u'\\' || u == u'{' || u == u'}') {
            out += '\\';
            out += char(u);
        } else if (u < 0x20) {
            // Other control characters have no place in RTF text.
        } else if (u < 0x80) {
            out += char(u);
        } else {
            out += "\\u" + QByteArray::number(static_cast<std::int16_t>(u)) + '?';
        }
    }
}

} // namespace

QByteArray TextWithBoldRunsToRtf(QStringView text, const QList<RtfBoldRun> &runs,
                                 const RtfLook &look, const QStringList &headLines)
{
    QByteArray out;
    out.reserve(text.size() + text.size() / 4 + 512);
    out += "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl{\\f0\\fnil ";
    QByteArray font;
    appendText(font, look.fontName);
    out += font + ";}}\n{\\colortbl ;";
    appendColour(out, look.text);
    appendColour(out, look.highlight);
    out += "}\n\\pard\\plain\\f0\\fs" + QByteArray::number(std::max(1, look.fontSizePt) * 2) +
           "\\cf1\n";
    for (const QString &line : headLines) {
        appendText(out, line);
        out += "\\par\n";
    }
    qsizetype pos = 0;
    qsizetype i = 0;
    while (i < runs.size()) {
        // Overlapping runs make one bold run.
        qsizetype start = std::max(runs[i].start, pos);
        qsizetype end = runs[i].start + runs[i].length;
        for (++i; i < runs.size() && runs[i].start <= end; ++i)
            end = std::max(end, runs[i].start + runs[i].length);
        start = std::clamp<qsizetype>(start, 0, text.size());
        end = std::clamp<qsizetype>(end, start, text.size());
        if (end <= start)
            continue;
        appendText(out, text.mid(pos, start - pos));
        out += "{\\b\\cf2 ";
        appendText(out, text.mid(start, end - start));
        out += '}';
        pos = end;
    }
    appendText(out, text.mid(pos));
    // The last paragraph ends with the document, so that no empty one is read back after it.
    out += "\n}\n";
    return out;
}

} // namespace lx::documents
