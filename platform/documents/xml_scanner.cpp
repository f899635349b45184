/*
 * Cuts a view of XML bytes into start, end and text tokens without copying them: names, attributes
 * and text are views into the caller's bytes, which must outlive the scanner. next() looks at the
 * byte after each '<' and hands tags to startTag() and endTag(), which keep the stack of open
 * names that checks nesting and gives depth(). attribute() and appendText() read what the latest
 * tag or text token left behind, so they are called before the caller moves on. Errors go through
 * fail(), which ends the scan for good.
 */
#include "platform/documents/xml_scanner.h"

#include <cstring>

namespace lx::documents {

namespace {

// The C library's isspace would also take vertical tab and form feed, which are not white space in
// XML.
bool isXmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Neither '<' nor a quote ends a name here, so callers that must stop at those test for them as
// well.
bool endsXmlName(char c)
{
    return isXmlSpace(c) || c == '/' || c == '>' || c == '=';
}

// The first position from p on that is no white space.
qsizetype skipXmlSpace(const char *data, qsizetype size, qsizetype p)
{
    while (p < size && isXmlSpace(data[p]))
        ++p;
    // This equals size when only white space is left, so callers check the bound before they read
    // data[p].
    return p;
}

// The end of the tag name that starts at p; localStart is set to the start of its local part
// (past its last ':').
qsizetype tagNameEnd(const char *data, qsizetype size, qsizetype p, qsizetype &localStart)
{
    localStart = p;
    // For "x:row" at p = 10 localStart moves to 12; without a colon it stays at 10.
    for (; p < size && !endsXmlName(data[p]) && data[p] != '<'; ++p)
        if (data[p] == ':')
            localStart = p + 1;
    return p;
}

QByteArrayView localXmlName(QByteArrayView name)
{
    const qsizetype colon = name.lastIndexOf(':');
    return colon < 0 ? name : name.sliced(colon + 1);
}

// Appends a Unicode code point; false for one XML does not allow.
bool appendXmlCodePoint(QString &out, char32_t c)
{
    // Surrogate halves are no characters of their own, so a reference such as "&#xD800;" is
    // refused.
    if (c == 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return false;
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
        return false;
    // QString holds UTF-16, so a code point past U+FFFF becomes a pair: 0x1F600 is stored as
    // 0xD83D 0xDE00.
    if (c >= 0x10000) {
        out.append(QChar(QChar::highSurrogate(c)));
        out.append(QChar(QChar::lowSurrogate(c)));
    } else {
        out.append(QChar(char16_t(c)));
    }
    return true;
}

} // namespace

// Makes Invalid the final token, so next() repeats it from then on. A failing tag is reported at
// its '<', because startTag() and endTag() move m_pos only on success.
XmlScanner::Token XmlScanner::fail(const char *why)
{
    m_problem = QStringLiteral("invalid XML at byte %1: %2").arg(m_pos).arg(QLatin1String(why));
    m_done = true;
    m_final = Token::Invalid;
    return Token::Invalid;
}

XmlScanner::Token XmlScanner::next()
{
    if (m_done)
        return m_final;
    // "<a/>" gives two tokens. startTag() left its name on the stack so that depth() counted it at
    // the start; it is taken off here before the end is reported, just as endTag() does.
    if (m_pendingEnd) {
        m_pendingEnd = false;
        m_name = localXmlName(m_open.takeLast());
        return Token::EndElement;
    }
    for (;;) {
        // Running out of input is a proper end only after a root element has opened and closed, so
        // empty input is invalid too.
        if (m_pos >= m_xml.size()) {
            if (!m_open.isEmpty() || !m_rootSeen)
                return fail("the part ends before its elements do");
            m_done = true;
            m_final = Token::End;
            return Token::End;
        }
        const char *data = m_xml.data();
        if (data[m_pos] != '<') {
            // The run up to the next '<' becomes one token. If no '<' follows, it takes the rest
            // of the input, and the next call reports the elements still open.
            const void *lt = std::memchr(data + m_pos, '<', size_t(m_xml.size() - m_pos));
            const qsizetype end =
                lt ? qsizetype(static_cast<const char *>(lt) - data) : m_xml.size();
            m_text = m_xml.sliced(m_pos, end - m_pos);
            m_pos = end;
            if (m_open.isEmpty()) {
                for (const char c : m_text)
                    if (!isXmlSpace(c))
                        return fail("text outside the root element");
                continue;
            }
            m_cdata = false;
            return Token::Text;
        }
        // When '<' is the last byte, the '\0' sends it to startTag(), which finds no name and
        // fails.
        const char second = m_pos + 1 < m_xml.size() ? data[m_pos + 1] : '\0';
        if (second != '?' && second != '!')
            return second == '/' ? endTag() : startTag();
        const QByteArrayView rest = m_xml.sliced(m_pos);
        if (second == '?') {
            const qsizetype end = m_xml.indexOf("?>", m_pos + 2);
            if (end < 0)
                return fail("unclosed processing instruction");
            // Instructions and comments give no token and the loop goes on. Text on both sides of
            // one arrives as two Text tokens, which a caller wanting the whole must join.
            m_pos = end + 2;
        } else if (rest.startsWith("<!--")) {
            const qsizetype end = m_xml.indexOf("-->", m_pos + 4);
            if (end < 0)
                return fail("unclosed comment");
            m_pos = end + 3;
        } else if (rest.startsWith("<![CDATA[")) {
            const qsizetype end = m_xml.indexOf("]]>", m_pos + 9);
            if (end < 0 || m_open.isEmpty())
                return fail("misplaced character data");
            // The 9 is the length of "<![CDATA[": for "<![CDATA[a<b]]>" at position 0, end is 12
            // and the text is the 3 bytes from 9.
            m_text = m_xml.sliced(m_pos + 9, end - m_pos - 9);
            m_pos = end + 3;
            m_cdata = true;
            return Token::Text;
        } else {
            return fail("document types are not read");
        }
    }
}

// Checks the whole tag, attributes included, before it changes any state, so attribute() can later
// scan the same bytes without reporting errors.
XmlScanner::Token XmlScanner::startTag()
{
    const char *data = m_xml.data();
    const qsizetype size = m_xml.size();
    const qsizetype nameStart = m_pos + 1;
    qsizetype localStart = 0;
    qsizetype p = tagNameEnd(data, size, nameStart, localStart);
    if (p == nameStart || p >= size)
        return fail("bad start tag");
    const QByteArrayView name = m_xml.sliced(nameStart, p - nameStart);
    const qsizetype nameEnd = p;
    const qsizetype attributesStart = p;
    bool selfClosing = false;
    for (;;) {
        p = skipXmlSpace(data, size, p);
        if (p >= size)
            return fail("unclosed start tag");
        if (data[p] == '>')
            break;
        if (data[p] == '/') {
            if (p + 1 >= size || data[p + 1] != '>')
                return fail("bad start tag");
            selfClosing = true;
            ++p;
            break;
        }
        // Refuses a="1"b="2", and also a tag name cut off by '<' or '=', where p has not moved
        // from attributesStart.
        if (p == attributesStart || !isXmlSpace(data[p - 1]))
            return fail("attributes must be separated by white space");
        const qsizetype attributeName = p;
        while (p < size && !endsXmlName(data[p]) && data[p] != '<' && data[p] != '"' &&
               data[p] != '\'')
            ++p;
        if (p == attributeName)
            return fail("bad attribute");
        p = skipXmlSpace(data, size, p);
        if (p >= size || data[p] != '=')
            return fail("attribute without a value");
        ++p;
        p = skipXmlSpace(data, size, p);
        if (p >= size || (data[p] != '"' && data[p] != '\''))
            return fail("attribute value without quotes");
        // Only the kind of quote that opened the value closes it, so the other kind and '>' may
        // stand inside.
        const void *close = std::memchr(data + p + 1, data[p], size_t(size - p - 1));
        if (!close)
            return fail("unclosed attribute value");
        const qsizetype closeAt = qsizetype(static_cast<const char *>(close) - data);
        if (std::memchr(data + p + 1, '<', size_t(closeAt - p - 1)))
            return fail("'<' in an attribute value");
        p = closeAt + 1;
    }
    // After "<a/>" the stack is empty again, so only m_rootSeen tells that a following "<b>" is a
    // second root.
    if (m_open.isEmpty() && m_rootSeen)
        return fail("a second root element");
    if (m_open.size() >= kMaxXmlDepth)
        return fail("elements nest too deep");
    m_rootSeen = true;
    m_attributes = m_xml.sliced(attributesStart, p - attributesStart);
    // The stack keeps the name with its prefix because the end tag must repeat it exactly; m_name
    // gets the local part only.
    m_open.append(name);
    m_name = m_xml.sliced(localStart, nameEnd - localStart);
    m_pendingEnd = selfClosing;
    m_pos = p + 1;
    return Token::StartElement;
}

XmlScanner::Token XmlScanner::endTag()
{
    const char *data = m_xml.data();
    const qsizetype size = m_xml.size();
    const qsizetype nameStart = m_pos + 2;
    qsizetype localStart = 0;
    qsizetype p = tagNameEnd(data, size, nameStart, localStart);
    const QByteArrayView name = m_xml.sliced(nameStart, p - nameStart);
    const QByteArrayView local = m_xml.sliced(localStart, p - localStart);
    // White space may follow the name, as in "</c >", but not come before it.
    p = skipXmlSpace(data, size, p);
    if (p >= size || data[p] != '>')
        return fail("bad end tag");
    if (m_open.isEmpty() || m_open.last() != name)
        return fail("end tag does not match its start");
    m_open.removeLast();
    m_name = local;
    m_pos = p + 1;
    return Token::EndElement;
}

// Scans from the first attribute on each call, and the first with a matching local name wins. An
// empty value gives an empty view that is not null, unlike a missing attribute.
QByteArrayView XmlScanner::attribute(QByteArrayView localName) const
{
    // The attributes were checked when the tag was read: name = quoted value, separated by
    // white space.
    const char *data = m_attributes.data();
    const qsizetype size = m_attributes.size();
    qsizetype p = 0;
    while (p < size) {
        p = skipXmlSpace(data, size, p);
        const qsizetype nameStart = p;
        while (p < size && !endsXmlName(data[p]))
            ++p;
        // The slice of a self-closing tag still ends in '/', which gives an empty name and stops
        // the loop here.
        if (p >= size || p == nameStart)
            break;
        const QByteArrayView name(data + nameStart, p - nameStart);
        while (p < size && data[p] != '"' && data[p] != '\'')
            ++p;
        if (p >= size)
            break;
        const char quote = data[p];
        const qsizetype valueStart = p + 1;
        const void *close = std::memchr(data + valueStart, quote, size_t(size - valueStart));
        if (!close)
            break;
        const qsizetype valueEnd = qsizetype(static_cast<const char *>(close) - data);
        if (localXmlName(name) == localName)
            return QByteArrayView(data + valueStart, valueEnd - valueStart);
        p = valueEnd + 1;
    }
    return {};
}

bool XmlScanner::appendText(QString &out)
{
    const QByteArrayView text = m_text;
    // '&' is an ordinary character in CDATA, so such text is taken as it stands, like text with
    // nothing to decode.
    if (m_cdata || (!text.contains('&') && !text.contains('\r'))) {
        out.append(QString::fromUtf8(text));
        return true;
    }
    qsizetype from = 0;
    // Appends the plain run that starts at from. Runs are cut only at '\r' or '&', which never
    // occur inside a multi-byte UTF-8 sequence, so no character is split.
    const auto flush = [&](qsizetype to) {
        if (to > from)
            out.append(QString::fromUtf8(text.sliced(from, to - from)));
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            flush(i);
            out.append(u'\n');
            // "\r\n" gives one "\n", and so does a lone "\r".
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            from = i + 1;
        } else if (c == '&') {
            flush(i);
            const qsizetype semicolon = text.indexOf(';', i);
            if (semicolon < 0 || semicolon - i > 12) {
                // fail() stops the scanner as well, while out keeps what was appended before the
                // bad reference.
                fail("bad reference");
                return false;
            }
            const QByteArrayView ref = text.sliced(i + 1, semicolon - i - 1);
            if (ref == "lt")
                out.append(u'<');
            else if (ref == "gt")
                out.append(u'>');
            else if (ref == "amp")
                out.append(u'&');
            else if (ref == "quot")
                out.append(u'"');
            else if (ref == "apos")
                out.append(u'\'');
            else if (ref.startsWith('#')) {
                bool ok = false;
                // "&#x41;" and "&#65;" both give 'A'; the hexadecimal mark must be a small x. A
                // number that is missing or too large leaves ok false.
                const bool hex = ref.size() > 1 && (ref[1] == 'x');
                const uint code = hex ? ref.sliced(2).toByteArray().toUInt(&ok, 16)
                                      : ref.sliced(1).toByteArray().toUInt(&ok, 10);
                if (!ok || !appendXmlCodePoint(out, char32_t(code))) {
                    fail("bad character reference");
                    return false;
                }
            } else {
                fail("unknown entity");
                return false;
            }
            i = semicolon;
            from = i + 1;
        }
    }
    flush(text.size());
    return true;
}

bool XmlScanner::appendElementText(QString &out)
{
    // depth() counts the current element, so outer is its parent's depth. For an element at depth
    // 3, a child's end leaves 3 and only its own end gives 2.
    const int outer = depth() - 1;
    for (;;) {
        const Token t = next();
        if (t == Token::Invalid || t == Token::End)
            return false;
        if (t == Token::EndElement && depth() == outer)
            return true;
        if (t == Token::Text && !appendText(out))
            return false;
    }
}

// Tags inside are still checked, but text is not decoded, so an unknown entity in skipped content
// goes unnoticed.
bool XmlScanner::skipElement()
{
    const int outer = depth() - 1;
    for (;;) {
        const Token t = next();
        if (t == Token::Invalid || t == Token::End)
            return false;
        if (t == Token::EndElement && depth() == outer)
            return true;
    }
}

} // namespace lx::documents
