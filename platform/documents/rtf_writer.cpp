#include "platform/documents/rtf_writer.h"

#include "platform/system/safe_save.h"
#include "platform/text/rich_text.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

namespace lx::documents {

namespace {

// The RTF as it is made, handed to the sink whenever a piece of kPiece bytes is ready. The
// bytes are written straight into a buffer of fixed room, without a call per piece of text.
class RtfOut
{
public:
    explicit RtfOut(const std::function<bool(QByteArrayView)> &sink)
        : m_sink(sink), m_buf(std::make_unique<char[]>(kRoom))
    {
    }

    bool ok() const { return m_ok; }
    void put(QByteArrayView bytes)
    {
        const char *from = bytes.data();
        qsizetype left = bytes.size();
        while (left > 0) {
            const qsizetype n = std::min(left, kRoom - m_len);
            std::memcpy(m_buf.get() + m_len, from, std::size_t(n));
            m_len += n;
            from += n;
            left -= n;
            if (m_len >= kPiece)
                flush();
        }
    }
    void put(char c)
    {
        m_buf[m_len++] = c;
        if (m_len >= kPiece)
            flush();
    }
    bool flush()
    {
        if (m_ok && m_len > 0)
            m_ok = m_sink(QByteArrayView(m_buf.get(), m_len));
        m_len = 0;
        return m_ok;
    }

    void colour(const QColor &c)
    {
        put("\\red" + QByteArray::number(c.red()) + "\\green" + QByteArray::number(c.green()) +
            "\\blue" + QByteArray::number(c.blue()) + ';');
    }

    // Text in RTF: control characters escaped, line breaks as paragraphs, non-ASCII units as
    // \uN? with N the signed 16-bit unit (surrogate pairs as two escapes, as RTF readers
    // expect).
    void text(QStringView text)
    {
        for (qsizetype i = 0; i < text.size() && m_ok; ++i) {
            // Characters written as they are go out in one piece.
            qsizetype plain = i;
            while (plain < text.size() && isPlain(text[plain].unicode()))
                ++plain;
            while (i < plain) {
                const qsizetype n = std::min(plain - i, kRoom - m_len);
                char *out = m_buf.get() + m_len;
                for (qsizetype k = i; k < i + n; ++k)
                    *out++ = char(text[k].unicode());
                m_len += n;
                i += n;
                if (m_len >= kPiece)
                    flush();
            }
            if (i == text.size())
                break;
            const char16_t u = text[i].unicode();
            if (u == u'\r') {
                if (i + 1 < text.size() && text[i + 1] == u'\n')
                    ++i;
                put("\\par\n");
            } else if (u == u'\n') {
                put("\\par\n");
            } else if (u == u'\t') {
                put("\\tab ");
            } else if (u == u'\\' || u == u'{' || u == u'}') {
                put('\\');
                put(char(u));
            } else if (u < 0x20) {
                // Other control characters have no place in RTF text.
            } else if (u < 0x80) {
                put(char(u));
            } else {
                put("\\u");
                number(static_cast<std::int16_t>(u));
                put('?');
            }
        }
    }

    // "{\fsN\cfM " opening a run of size points in colour index colour.
    void runStart(int points, qsizetype colour)
    {
        put("{\\fs");
        number(points * 2);
        put("\\cf");
        number(colour);
        put(' ');
    }

    void number(qint64 n)
    {
        char digits[24];
        put(QByteArrayView(digits, std::to_chars(std::begin(digits), std::end(digits), n).ptr));
    }

private:
    // A character RTF text holds as it is.
    static bool isPlain(char16_t u)
    {
        return u >= 0x20 && u < 0x80 && u != u'\\' && u != u'{' && u != u'}';
    }

    static constexpr qsizetype kPiece = 64 * 1024;
    // A piece is handed on once it reaches kPiece bytes, so a single character always fits.
    static constexpr qsizetype kRoom = kPiece + 256;
    const std::function<bool(QByteArrayView)> &m_sink;
    std::unique_ptr<char[]> m_buf;
    qsizetype m_len = 0;
    bool m_ok = true;
};

} // namespace

bool WriteTextWithBoldRunsAsRtf(QStringView text, qsizetype runCount,
                                const std::function<RtfBoldRun(qsizetype)> &runAt,
                                const RtfLook &look, const QStringList &headLines,
                                const std::function<bool(QByteArrayView)> &sink)
{
    RtfOut out(sink);
    out.put("{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl{\\f0\\fnil ");
    out.text(look.fontName);
    out.put(";}}\n{\\colortbl ;");
    out.colour(look.text);
    out.colour(look.highlight);
    out.put("}\n\\pard\\plain\\f0\\fs" + QByteArray::number(std::max(1, look.fontSizePt) * 2) +
            "\\cf1\n");
    for (const QString &line : headLines) {
        out.text(line);
        out.put("\\par\n");
    }
    // A run boundary between a CR and its LF moves after the LF, so that the pair is written as
    // one paragraph break rather than one on each side of the boundary.
    const auto afterCrLf = [text](qsizetype at) {
        if (at > 0 && at < text.size() && text[at - 1] == u'\r' && text[at] == u'\n')
            return at + 1;
        return at;
    };
    qsizetype pos = 0;
    qsizetype i = 0;
    while (i < runCount && out.ok()) {
        // Overlapping runs make one bold run.
        const RtfBoldRun first = runAt(i);
        qsizetype start = std::max(first.start, pos);
        qsizetype end = first.start + first.length;
        for (++i; i < runCount; ++i) {
            const RtfBoldRun r = runAt(i);
            if (r.start > end)
                break;
            end = std::max(end, r.start + r.length);
        }
        start = afterCrLf(std::clamp<qsizetype>(start, 0, text.size()));
        end = afterCrLf(std::clamp<qsizetype>(end, start, text.size()));
        if (end <= start)
            continue;
        out.text(text.mid(pos, start - pos));
        out.put("{\\b\\cf2 ");
        out.text(text.mid(start, end - start));
        out.put('}');
        pos = end;
    }
    out.text(text.mid(pos));
    // The last paragraph ends with the document, so that no empty one is read back after it.
    out.put("\n}\n");
    return out.flush();
}

QByteArray TextWithBoldRunsToRtf(QStringView text, const QList<RtfBoldRun> &runs,
                                 const RtfLook &look, const QStringList &headLines)
{
    QByteArray rtf;
    rtf.reserve(text.size() + text.size() / 4 + 512);
    WriteTextWithBoldRunsAsRtf(
        text, runs.size(), [&runs](qsizetype i) { return runs[i]; }, look, headLines,
        [&rtf](QByteArrayView piece) {
            rtf += piece;
            return true;
        });
    return rtf;
}

bool WriteRichTextAsRtf(const lx::RichText &text, const RtfLook &look,
                        const std::function<bool(QByteArrayView)> &sink)
{
    if (text.isPlainText()) {
        QString plain = text.text();
        plain.replace(u'\n', QStringLiteral("\r\n"));
        return sink(plain.toUtf8());
    }
    RtfOut out(sink);
    out.put("{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl{\\f0\\fnil ");
    out.text(look.fontName);
    out.put(";}}\n{\\colortbl ;");
    // Colour n of the table is the n-th distinct colour of the runs, in order of first use.
    std::vector<std::int32_t> colours;
    std::int32_t lastColour = -1;
    qsizetype lastIndex = 0;
    const auto colourIndex = [&](std::int32_t c) {
        if ((c & 0xFFFFFF) != lastColour) {
            lastColour = c & 0xFFFFFF;
            lastIndex = std::find(colours.begin(), colours.end(), lastColour) - colours.begin() + 1;
        }
        return lastIndex;
    };
    for (qsizetype i = 0; i < text.runCount(); ++i) {
        const std::int32_t c = text.runAt(i).colour & 0xFFFFFF;
        if (std::find(colours.begin(), colours.end(), c) == colours.end()) {
            colours.push_back(c);
            out.colour(QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
        }
    }
    out.put("}\n\\pard\\plain\\f0\n");
    for (qsizetype i = 0; i < text.runCount() && out.ok(); ++i) {
        const lx::RichText::RunView r = text.runAt(i);
        out.runStart(std::max(1, r.size), qsizetype(colourIndex(r.colour)));
        out.text(r.text);
        out.put('}');
    }
    out.put("\n}\n");
    return out.flush();
}

QByteArray RichTextToRtf(const lx::RichText &text, const RtfLook &look)
{
    QByteArray rtf;
    WriteRichTextAsRtf(text, look, [&rtf](QByteArrayView piece) {
        rtf += piece;
        return true;
    });
    return rtf;
}

bool SaveRichTextFile(const lx::RichText &text, const QString &fileName, QString *error)
{
    return lx::SaveFileAtomically(
        fileName,
        [&text](const lx::ChunkSink &sink) { return WriteRichTextAsRtf(text, RtfLook{}, sink); },
        error);
}

} // namespace lx::documents
