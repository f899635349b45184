#include "platform/documents/rtf_reader.h"

#include "platform/documents/reader_support.h"
#include "platform/system/globals.h"
#include "platform/text/codepages.h"

#include <QColor>
#include <QFile>
#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

namespace lx::documents {

namespace {

// Where the text of a group goes. Deleted is text marked as a tracked deletion: like Skip it
// shows nothing, but formatting words are still read (one may end the deletion).
enum class Dest : std::uint8_t { Text, Skip, FontTable, ColourTable, FieldInstruction, Deleted };

// The formatting that decides a run's character format.
struct RunFormat
{
    int font = -1;
    int colour = 0;
    int halfPoints = 24;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    QString href;

    bool operator==(const RunFormat &) const = default;
};

struct GroupState
{
    RunFormat format;
    Dest dest = Dest::Text;
    int uc = 1;
};

// Numbers saturate here, far above any meaningful RTF value.
constexpr std::int64_t kNumberCap = 2'000'000'000;

// Destinations whose contents are never text, skipped although not marked with \*. Sorted,
// for a binary search: every control word is looked up.
bool IsSkippedDestination(std::string_view word)
{
    // clang-format off
    static constexpr std::string_view kSkipped[] = {
        "colorschememapping", "datastore", "falt", "filetbl", "fontemb", "fontfile", "footer",
        "footerf", "footerl", "footerr", "footnote", "generator", "header", "headerf", "headerl",
        "headerr", "info", "latentstyles", "listoverridetable", "listtable", "mmathPr",
        "nonshppict", "object", "panose", "pgdsctbl", "pict", "private", "revtbl", "rsidtbl",
        "shpinst", "shppict", "stylesheet", "template", "themedata", "xmlnstbl"};
    // clang-format on
    static_assert(std::is_sorted(std::begin(kSkipped), std::end(kSkipped)));
    return std::binary_search(std::begin(kSkipped), std::end(kSkipped), word);
}

// The code page of a font's character set; 0 keeps the document's code page.
int CodePageOfCharset(int charset)
{
    switch (charset) {
    case 128:
        return 932;
    case 129:
        return 949;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 163:
        return 1258;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    default:
        return 0;
    }
}

// The target of a HYPERLINK field instruction: its first argument that is not a switch; a
// "\l" switch makes it a place in the document ("#name"). Empty for other fields.
QString HyperlinkTarget(const QString &instruction)
{
    const QString text = instruction.trimmed();
    if (!text.startsWith(QLatin1String("HYPERLINK"), Qt::CaseInsensitive))
        return {};
    bool local = false;
    bool skipNext = false;
    qsizetype i = 9;
    while (i < text.size()) {
        if (text[i].isSpace()) {
            ++i;
            continue;
        }
        QString token;
        if (text[i] == QLatin1Char('"')) {
            const qsizetype end = text.indexOf(QLatin1Char('"'), i + 1);
            token = text.mid(i + 1, end < 0 ? -1 : end - i - 1);
            i = end < 0 ? text.size() : end + 1;
            if (skipNext) {
                skipNext = false;
                continue;
            }
            return local ? QLatin1Char('#') + token : token;
        }
        qsizetype end = i;
        while (end < text.size() && !text[end].isSpace())
            ++end;
        token = text.mid(i, end - i);
        i = end;
        if (token.startsWith(QLatin1Char('\\'))) {
            if (token == QLatin1String("\\l"))
                local = true;
            else if (token == QLatin1String("\\o") || token == QLatin1String("\\t") ||
                     token == QLatin1String("\\m"))
                skipNext = true;
            continue;
        }
        if (skipNext) {
            skipNext = false;
            continue;
        }
        return local ? QLatin1Char('#') + token : token;
    }
    return {};
}

class RtfReader
{
public:
    // Reads into the document; without one (nullptr), into plainText() as plain text.
    RtfReader(const QByteArray &rtf, QTextDocument *document)
        : m_data(rtf.constData()), m_size(rtf.size()), m_document(document)
    {
    }

    QString takePlainText() { return std::move(m_plain); }

    RtfReadResult read()
    {
        if (m_document) {
            m_document->clear();
            m_document->setUndoRedoEnabled(false);
            m_cursor = QTextCursor(m_document);
        } else {
            m_plain.reserve(m_size / 2);
        }
        RtfReadResult result;
        qsizetype start = 0;
        if (m_size >= 3 && static_cast<unsigned char>(m_data[0]) == 0xEF &&
            static_cast<unsigned char>(m_data[1]) == 0xBB &&
            static_cast<unsigned char>(m_data[2]) == 0xBF)
            start = 3;
        while (start < m_size && isSpace(m_data[start]))
            ++start;
        if (m_size - start < 5 || std::string_view(m_data + start, 5) != "{\\rtf") {
            result.problem = QStringLiteral("not rich text");
            return result;
        }
        m_pos = start;
        // One edit block for the whole read: inside it the document neither lays out the
        // changed block nor places the cursor after each insertion (which made a paragraph's
        // runs quadratic); a layout, where there is one, is updated once at its end.
        if (m_document)
            m_cursor.beginEditBlock();
        parse(&result);
        flushBytes();
        flushRun();
        if (m_document)
            m_cursor.endEditBlock();
        return result;
    }

private:
    static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
    static bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }
    static int hexValue(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    void parse(RtfReadResult *result)
    {
        ThrottledYield yield;
        qsizetype nextCheck = 0;
        while (m_pos < m_size) {
            // Plain-text reading serves long runs: it yields and heeds a stop as it goes.
            if (!m_document && m_pos >= nextCheck) {
                nextCheck = m_pos + 65536;
                yield();
                if (global_panic_state != 0) {
                    fail(result, QStringLiteral("stopped"), m_pos);
                    return;
                }
            }
            const char c = m_data[m_pos];
            if (c == '{') {
                ++m_pos;
                m_skipChars = 0;
                if (static_cast<int>(m_stack.size()) >= kMaxRtfNesting) {
                    fail(result, QStringLiteral("groups nested deeper than %1").arg(kMaxRtfNesting),
                         m_pos - 1);
                    return;
                }
                flushBytes();
                m_stack.push_back(m_state);
            } else if (c == '}') {
                ++m_pos;
                m_skipChars = 0;
                flushBytes();
                if (m_stack.empty())
                    break;
                if (m_state.dest == Dest::FontTable && m_fontInTable >= 0)
                    endFontName();
                m_state = m_stack.back();
                m_stack.pop_back();
                m_formatDirty = true;
                if (m_stack.empty()) {
                    result->ok = true;
                    return;
                }
            } else if (c == '\\') {
                ++m_pos;
                controlSequence();
            } else if (c == '\r' || c == '\n') {
                ++m_pos;
            } else {
                ++m_pos;
                if (m_skipChars > 0) {
                    --m_skipChars;
                    continue;
                }
                if (static_cast<unsigned char>(c) >= 0x80) {
                    m_bytes.append(c);
                } else {
                    flushBytes();
                    emitChar(QLatin1Char(c));
                }
            }
        }
        fail(result, QStringLiteral("the file ends inside a group"), m_pos);
    }

    void fail(RtfReadResult *result, const QString &problem, qsizetype at)
    {
        result->ok = false;
        result->problem = problem;
        result->stoppedAt = at;
    }

    // After a backslash: a control word with its parameter, or a control symbol.
    void controlSequence()
    {
        if (m_pos >= m_size)
            return;
        const char c = m_data[m_pos];
        if (!isLetter(c)) {
            ++m_pos;
            controlSymbol(c);
            return;
        }
        const qsizetype wordStart = m_pos;
        while (m_pos < m_size && isLetter(m_data[m_pos]))
            ++m_pos;
        const std::string_view word(m_data + wordStart,
                                    static_cast<std::size_t>(m_pos - wordStart));
        bool hasParam = false;
        bool negative = false;
        std::int64_t param = 0;
        if (m_pos < m_size && m_data[m_pos] == '-' && m_pos + 1 < m_size &&
            isDigit(m_data[m_pos + 1])) {
            negative = true;
            ++m_pos;
        }
        while (m_pos < m_size && isDigit(m_data[m_pos])) {
            hasParam = true;
            param = std::min<std::int64_t>(param * 10 + (m_data[m_pos] - '0'), kNumberCap);
            ++m_pos;
        }
        if (negative)
            param = -param;
        if (m_pos < m_size && m_data[m_pos] == ' ')
            ++m_pos;
        if (word == "bin") {
            // Binary data: exactly param bytes, never past the end.
            flushBytes();
            const std::int64_t skip = std::max<std::int64_t>(0, param);
            m_pos += static_cast<qsizetype>(std::min<std::int64_t>(skip, m_size - m_pos));
            return;
        }
        if (m_skipChars > 0) {
            --m_skipChars;
            return;
        }
        controlWord(word, hasParam, static_cast<int>(param));
    }

    void controlSymbol(char c)
    {
        if (c == '\'') {
            if (m_pos + 1 < m_size) {
                const int hi = hexValue(m_data[m_pos]);
                const int lo = hexValue(m_data[m_pos + 1]);
                m_pos += 2;
                if (m_skipChars > 0) {
                    --m_skipChars;
                    return;
                }
                if (hi >= 0 && lo >= 0)
                    m_bytes.append(static_cast<char>(hi * 16 + lo));
            } else {
                m_pos = m_size;
            }
            return;
        }
        if (m_skipChars > 0) {
            --m_skipChars;
            return;
        }
        flushBytes();
        switch (c) {
        case '\\':
        case '{':
        case '}':
            emitChar(QLatin1Char(c));
            break;
        case '~':
            emitChar(QChar(0x00A0));
            break;
        case '_':
            // A non-breaking hyphen: U+2011 in the rich text; "-" in plain text, as the other
            // word-processor readers give it.
            emitChar(m_document ? QChar(0x2011) : QChar(u'-'));
            break;
        case '*':
            m_ignorable = true;
            break;
        case '\r':
        case '\n':
            paragraph();
            break;
        default:
            break; // "\-" optional hyphen, "\:" and "\|": nothing to show
        }
    }

    void controlWord(std::string_view w, bool hasParam, int param)
    {
        flushBytes();
        const bool ignorable = m_ignorable;
        m_ignorable = false;
        if (m_state.dest == Dest::Skip)
            return;
        if (w == "fldinst") {
            // The code of a field nested in another's code, or of a deleted field, is no text
            // and no part of the outer instruction.
            if (m_state.dest == Dest::FieldInstruction || m_state.dest == Dest::Deleted) {
                m_state.dest = Dest::Skip;
                return;
            }
            m_state.dest = Dest::FieldInstruction;
            m_fieldInstruction.clear();
            return;
        }
        if (w == "fldrslt") {
            // The result of a field nested in another's code belongs to that code (only the
            // outermost result is text); a deleted field's result is deleted too.
            if (m_state.dest == Dest::FieldInstruction || m_state.dest == Dest::Deleted)
                return;
            m_state.dest = Dest::Text;
            m_state.format.href = HyperlinkTarget(m_fieldInstruction);
            m_formatDirty = true;
            return;
        }
        if (w == "fonttbl") {
            m_state.dest = Dest::FontTable;
            return;
        }
        if (w == "colortbl") {
            m_state.dest = Dest::ColourTable;
            m_red = m_green = m_blue = -1;
            return;
        }
        if (ignorable || IsSkippedDestination(w)) {
            m_state.dest = Dest::Skip;
            return;
        }
        if (m_state.dest == Dest::FontTable) {
            if (w == "f") {
                if (m_fontInTable >= 0)
                    endFontName();
                m_fontInTable = param;
                m_fontName.clear();
            } else if (w == "fcharset" && m_fontInTable >= 0) {
                m_fontCharsets.insert(m_fontInTable, param);
            }
            return;
        }
        if (m_state.dest == Dest::ColourTable) {
            const int v = std::clamp(param, 0, 255);
            if (w == "red")
                m_red = v;
            else if (w == "green")
                m_green = v;
            else if (w == "blue")
                m_blue = v;
            return;
        }
        const bool on = !hasParam || param != 0;
        RunFormat &f = m_state.format;
        if (w == "par" || w == "sect" || w == "page") {
            paragraph();
        } else if (w == "row" || w == "nestrow") {
            // In plain text a row is one line, its cells joined by tabs.
            if (!m_document && m_state.dest == Dest::Text && m_plain.endsWith(QLatin1Char('\t')))
                m_plain.chop(1);
            paragraph();
        } else if (w == "line") {
            if (m_document)
                emitChar(QChar(QChar::LineSeparator));
            else
                paragraph();
        } else if (w == "tab" || w == "cell" || w == "nestcell") {
            emitChar(QLatin1Char('\t'));
        } else if (w == "u") {
            int v = param;
            if (v < 0)
                v += 65536;
            if (v >= 0 && v <= 0xFFFF)
                emitChar(QChar(static_cast<char16_t>(v)));
            m_skipChars = m_state.uc;
        } else if (w == "uc") {
            m_state.uc = std::clamp(param, 0, 255);
        } else if (w == "b") {
            f.bold = on;
            m_formatDirty = true;
        } else if (w == "i") {
            f.italic = on;
            m_formatDirty = true;
        } else if (w == "ul" || w == "uld" || w == "uldb" || w == "ulw" || w == "uldash" ||
                   w == "ulwave" || w == "ulth") {
            f.underline = on;
            m_formatDirty = true;
        } else if (w == "ulnone") {
            f.underline = false;
            m_formatDirty = true;
        } else if (w == "f") {
            f.font = param;
            m_formatDirty = true;
        } else if (w == "fs") {
            f.halfPoints = std::clamp(hasParam ? param : 24, 2, 3000);
            m_formatDirty = true;
        } else if (w == "cf") {
            f.colour = std::max(0, param);
            m_formatDirty = true;
        } else if (w == "deleted") {
            // Tracked deletions are left out; "\deleted0" or "\plain" end one.
            if (on && m_state.dest == Dest::Text)
                m_state.dest = Dest::Deleted;
            else if (!on && m_state.dest == Dest::Deleted)
                m_state.dest = Dest::Text;
        } else if (w == "plain") {
            f = RunFormat{m_defaultFont, 0, 24, false, false, false, f.href};
            m_formatDirty = true;
            if (m_state.dest == Dest::Deleted)
                m_state.dest = Dest::Text;
        } else if (w == "deff") {
            m_defaultFont = param;
        } else if (w == "ansicpg") {
            if (lx::text::IsKnownCodePage(param))
                m_codePage = param;
        } else if (w == "pc") {
            m_codePage = 437;
        } else if (w == "pca") {
            m_codePage = 850;
        } else if (w == "emdash") {
            emitChar(QChar(0x2014));
        } else if (w == "endash") {
            emitChar(QChar(0x2013));
        } else if (w == "bullet") {
            emitChar(QChar(0x2022));
        } else if (w == "lquote") {
            emitChar(QChar(0x2018));
        } else if (w == "rquote") {
            emitChar(QChar(0x2019));
        } else if (w == "ldblquote") {
            emitChar(QChar(0x201C));
        } else if (w == "rdblquote") {
            emitChar(QChar(0x201D));
        } else if (w == "enspace") {
            emitChar(QChar(0x2002));
        } else if (w == "emspace") {
            emitChar(QChar(0x2003));
        }
    }

    // \'hh bytes gathered so far, decoded in the code page of the current font or document.
    void flushBytes()
    {
        if (m_bytes.isEmpty())
            return;
        int codePage = m_codePage;
        if (m_state.dest == Dest::Text) {
            const int fromFont = CodePageOfCharset(m_fontCharsets.value(m_state.format.font, 0));
            if (fromFont)
                codePage = fromFont;
        }
        const QString text = lx::text::DecodeCodePage(m_bytes, codePage);
        m_bytes.clear();
        for (const QChar ch : text)
            emitChar(ch);
    }

    void emitChar(QChar ch)
    {
        switch (m_state.dest) {
        case Dest::Text:
            if (!m_document) {
                m_plain.append(ch);
                break;
            }
            if (m_formatDirty) {
                m_formatDirty = false;
                if (!(m_state.format == m_runFormat)) {
                    flushRun();
                    m_runFormat = m_state.format;
                }
            }
            m_run.append(ch);
            break;
        case Dest::FontTable:
            if (ch == QLatin1Char(';'))
                endFontName();
            else if (m_fontInTable >= 0)
                m_fontName.append(ch);
            break;
        case Dest::ColourTable:
            if (ch == QLatin1Char(';')) {
                m_colours.append(
                    m_red < 0 && m_green < 0 && m_blue < 0
                        ? QColor()
                        : QColor(std::max(0, m_red), std::max(0, m_green), std::max(0, m_blue)));
                m_red = m_green = m_blue = -1;
            }
            break;
        case Dest::FieldInstruction:
            if (m_fieldInstruction.size() < 4096)
                m_fieldInstruction.append(ch);
            break;
        case Dest::Skip:
        case Dest::Deleted:
            break;
        }
    }

    void endFontName()
    {
        if (m_fontInTable >= 0)
            m_fonts.insert(m_fontInTable, m_fontName.trimmed());
        m_fontInTable = -1;
        m_fontName.clear();
    }

    void paragraph()
    {
        if (m_state.dest != Dest::Text)
            return;
        if (!m_document) {
            m_plain.append(QLatin1String("\r\n"));
            return;
        }
        flushRun();
        m_cursor.insertBlock();
    }

    void flushRun()
    {
        if (m_run.isEmpty() || !m_document)
            return;
        QTextCharFormat format;
        const RunFormat &f = m_runFormat;
        const QString family = m_fonts.value(f.font >= 0 ? f.font : m_defaultFont);
        if (!family.isEmpty())
            format.setFontFamilies({family});
        format.setFontPointSize(f.halfPoints / 2.0);
        if (f.bold)
            format.setFontWeight(QFont::Bold);
        if (f.italic)
            format.setFontItalic(true);
        if (f.underline)
            format.setFontUnderline(true);
        if (f.colour > 0 && f.colour < m_colours.size() && m_colours[f.colour].isValid())
            format.setForeground(m_colours[f.colour]);
        if (!f.href.isEmpty()) {
            format.setAnchor(true);
            format.setAnchorHref(f.href);
            format.setFontUnderline(true);
            if (!format.hasProperty(QTextFormat::ForegroundBrush))
                format.setForeground(QColor(0, 0, 238));
        }
        m_cursor.insertText(m_run, format);
        m_run.clear();
    }

    const char *m_data;
    qsizetype m_size;
    qsizetype m_pos = 0;
    QTextDocument *m_document;
    QTextCursor m_cursor;
    QString m_plain;

    std::vector<GroupState> m_stack;
    GroupState m_state;
    bool m_ignorable = false;
    int m_skipChars = 0;
    int m_codePage = 1252;
    int m_defaultFont = -1;

    QByteArray m_bytes;
    QString m_run;
    RunFormat m_runFormat;
    bool m_formatDirty = true;

    QHash<int, QString> m_fonts;
    QHash<int, int> m_fontCharsets;
    int m_fontInTable = -1;
    QString m_fontName;
    QList<QColor> m_colours;
    int m_red = -1;
    int m_green = -1;
    int m_blue = -1;
    QString m_fieldInstruction;
};

} // namespace

RtfReadResult ReadRtfIntoDocument(const QByteArray &rtf, QTextDocument *document)
{
    return RtfReader(rtf, document).read();
}

RtfReadResult LoadRtfFile(const QString &fileName, QTextDocument *document)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        document->clear();
        return {false, QStringLiteral("cannot read ") + fileName, 0};
    }
    return ReadRtfIntoDocument(file.readAll(), document);
}

bool RtfText(const QByteArray &rtf, QString &text, QString &error)
{
    RtfReader reader(rtf, nullptr);
    const RtfReadResult result = reader.read();
    text = reader.takePlainText();
    error.clear();
    if (!result.ok)
        error = result.stoppedAt > 0
                    ? QStringLiteral("%1 (at byte %2)").arg(result.problem).arg(result.stoppedAt)
                    : result.problem;
    else if (text.startsWith(QLatin1String("{\\rtf")))
        error = QStringLiteral("the text read is rich text still");
    if (error.isEmpty())
        return true;
    text.clear();
    return false;
}

bool RtfFileText(const QString &fileName, QString &text, QString &error)
{
    QByteArray bytes;
    if (!ReadDocumentBytes(fileName, bytes, error)) {
        text.clear();
        return false;
    }
    return RtfText(bytes, text, error);
}

int FindAndSelectMailtos(QTextDocument *document)
{
    static const QRegularExpression address(
        QStringLiteral("[A-Za-z0-9._%+-]+@[A-Za-z0-9-]+(?:\\.[A-Za-z0-9-]+)+"));
    int marked = 0;
    // One cursor in one edit block: inside it the document neither lays out the paragraph nor
    // places the cursor after each change, which made a paragraph's addresses quadratic.
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const QString text = block.text();
        if (!text.contains(QLatin1Char('@')))
            continue;
        auto it = address.globalMatch(text);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            const int from = block.position() + static_cast<int>(m.capturedStart());
            const int to = from + static_cast<int>(m.capturedLength());
            cursor.setPosition(from + 1);
            if (cursor.charFormat().isAnchor())
                continue;
            cursor.setPosition(from);
            cursor.setPosition(to, QTextCursor::KeepAnchor);
            QTextCharFormat link;
            link.setAnchor(true);
            link.setAnchorHref(m.captured());
            link.setFontUnderline(true);
            link.setForeground(QColor(0, 0, 238));
            cursor.mergeCharFormat(link);
            ++marked;
        }
    }
    cursor.endEditBlock();
    return marked;
}

} // namespace lx::documents
