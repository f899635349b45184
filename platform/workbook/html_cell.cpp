/*
 * Turns a small subset of HTML into text runs that each carry a colour and a bold flag.
 * HtmlCellRuns walks the string once, gathering plain text and decoded entities in a buffer; a tag
 * first flushes that buffer as a run in the current look, then may change the look through a stack
 * of font colours and a bold depth. Tags other than font, b and strong are dropped while the text
 * around them is kept. What cannot be read as a tag or an entity stays as text.
 */
#include "platform/workbook/html_cell.h"

#include "platform/styles/styles.h"

#include <QChar>

namespace lx::workbook {

namespace {

// The colour of a font tag's colour value; kNo when it names none.
constexpr std::int32_t kNo = 0x1FFFFFFF;

// Six hex digits, with or without "#", are read as RRGGBB and returned with red in the low byte:
// FF8000 becomes 0x0080FF. Other values, including six letters that are no hex number, go to the
// name lookup.
std::int32_t colourValue(QStringView value)
{
    value = value.trimmed();
    QStringView hex = value.startsWith(u'#') ? value.sliced(1) : value;
    if (hex.size() == 6) {
        bool ok = false;
        const uint rgb = hex.toUInt(&ok, 16);
        if (ok)
            return std::int32_t(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
    }
    bool known = false;
    const std::int32_t bgr = NameToWebColour(value.toString(), &known);
    return known ? bgr : kNo;
}

// The value of attribute name in a tag's inside (quoted with " or ', or bare).
QStringView attribute(QStringView inside, QStringView name)
{
    const qsizetype at = inside.indexOf(name, 0, Qt::CaseInsensitive);
    if (at < 0)
        return {};
    qsizetype i = at + name.size();
    while (i < inside.size() && inside[i].isSpace())
        ++i;
    if (i >= inside.size() || inside[i] != u'=')
        return {};
    ++i;
    while (i < inside.size() && inside[i].isSpace())
        ++i;
    if (i >= inside.size())
        return {};
    const QChar quote = inside[i];
    if (quote == u'"' || quote == u'\'') {
        const qsizetype end = inside.indexOf(quote, i + 1);
        return inside.sliced(i + 1, (end < 0 ? inside.size() : end) - i - 1);
    }
    qsizetype end = i;
    while (end < inside.size() && !inside[end].isSpace())
        ++end;
    return inside.sliced(i, end - i);
}

// Decodes the entity at text[i] ("&...;") into out; the units it took, 0 for none.
qsizetype entity(QStringView text, qsizetype i, QString &out)
{
    const qsizetype semi = text.indexOf(u';', i + 1);
    // Leaves at most nine units between "&" and ";", so a lone ampersand in prose is not paired
    // with a far semicolon.
    if (semi < 0 || semi - i > 10)
        return 0;
    const QStringView name = text.sliced(i + 1, semi - i - 1);
    char32_t code = 0;
    if (name.startsWith(u'#')) {
        bool ok = false;
        const bool hex = name.size() > 1 && (name[1] == u'x' || name[1] == u'X');
        code = hex ? name.sliced(2).toUInt(&ok, 16) : name.sliced(1).toUInt(&ok, 10);
        if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return 0;
    } else if (name == u"lt") {
        code = u'<';
    } else if (name == u"gt") {
        code = u'>';
    } else if (name == u"amp") {
        code = u'&';
    } else if (name == u"quot") {
        code = u'"';
    } else if (name == u"apos") {
        code = u'\'';
    } else if (name == u"nbsp") {
        code = 0xA0;
    } else {
        return 0;
    }
    const char32_t one[1] = {code};
    // A code above FFFF becomes two UTF-16 units. The return value counts source units instead:
    // "&#65;" adds "A" and returns 5.
    out += QString::fromUcs4(one, 1);
    return semi - i + 1;
}

struct Look
{
    std::int32_t colour = kNo;
    bool bold = false;
};

} // namespace

QList<HtmlRun> HtmlCellRuns(QStringView html)
{
    QList<HtmlRun> runs;
    QList<Look> fonts;
    int boldDepth = 0;
    QString text;
    const auto look = [&] {
        Look l;
        if (!fonts.isEmpty())
            l.colour = fonts.back().colour;
        l.bold = boldDepth > 0;
        return l;
    };
    const auto flush = [&] {
        if (text.isEmpty())
            return;
        const Look l = look();
        // Joins across tags that left the look unchanged, so an unknown tag in mid-text does not
        // split a run.
        if (!runs.isEmpty() && runs.back().colour == l.colour && runs.back().bold == l.bold)
            runs.back().text += text;
        else
            runs << HtmlRun{text, l.colour, l.bold};
        text.clear();
    };
    qsizetype i = 0;
    while (i < html.size()) {
        // Plain stretches go in whole.
        qsizetype plain = i;
        while (plain < html.size() && html[plain] != u'<' && html[plain] != u'&')
            ++plain;
        if (plain > i) {
            text += html.sliced(i, plain - i);
            i = plain;
            continue;
        }
        const QChar c = html[i];
        if (c == u'&') {
            const qsizetype took = entity(html, i, text);
            if (took > 0) {
                i += took;
                continue;
            }
            text += c;
            ++i;
            continue;
        }
        const qsizetype close = html.indexOf(u'>', i + 1);
        QStringView inside = close < 0 ? QStringView() : html.sliced(i + 1, close - i - 1);
        const bool ending = inside.startsWith(u'/');
        QStringView tagName = (ending ? inside.sliced(1) : inside).trimmed();
        qsizetype nameEnd = 0;
        while (nameEnd < tagName.size() && tagName[nameEnd].isLetter())
            ++nameEnd;
        const QStringView name = tagName.first(nameEnd);
        const bool isFont = name.compare(u"font", Qt::CaseInsensitive) == 0;
        const bool isBold = name.compare(u"b", Qt::CaseInsensitive) == 0 ||
                            name.compare(u"strong", Qt::CaseInsensitive) == 0;
        // Covers an unclosed bracket and one followed by no letter, as in "a <3 b>". Only the
        // bracket is consumed, so the rest is still scanned for entities and tags.
        if (close < 0 || name.isEmpty()) {
            // A "<" that opens no tag is text.
            text += c;
            ++i;
            continue;
        }
        // Text gathered so far belongs to the look before this tag, so it must go out before the
        // look changes.
        flush();
        if (isFont && !ending) {
            // Starts from the current look and is pushed even without a usable colour, so an inner
            // tag inherits the outer colour and its closing tag removes its own entry, not the
            // outer one.
            Look l = look();
            const std::int32_t colour = colourValue(attribute(tagName, u"color"));
            if (colour != kNo)
                l.colour = colour;
            fonts << l;
        } else if (isFont && !fonts.isEmpty()) {
            fonts.removeLast();
        } else if (isBold) {
            // A stray closing tag stops at 0; below that, the next opening tag would not turn bold
            // on.
            boldDepth = ending ? qMax(0, boldDepth - 1) : boldDepth + 1;
        }
        i = close + 1;
    }
    flush();
    return runs;
}

} // namespace lx::workbook
