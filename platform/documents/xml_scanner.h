#pragma once

// A fast pull scanner for the large XML parts of office files (a workbook's sheets and shared
// strings), several times quicker than QXmlStreamReader on them. It reads UTF-8 XML and checks
// that it is well formed as far as the structure goes: tags nest and match, attributes are
// quoted, nothing but white space stands outside the root element. It knows the predefined
// entities and character references only: a document type (and with it any entity definition)
// makes the part invalid, so no entity can expand. Elements nest at most kMaxXmlDepth deep.
// Names are compared by their local part ("x:c" is "c").

#include <QByteArrayView>
#include <QList>
#include <QString>

namespace lx::documents {

inline constexpr int kMaxXmlDepth = 512;

class XmlScanner
{
public:
    enum class Token { StartElement, EndElement, Text, End, Invalid };

    explicit XmlScanner(QByteArrayView xml) : m_xml(xml) {}

    // The next token. A self-closing element gives its start and then its end. After Invalid
    // (see problem()) or End, every call gives the same again.
    Token next();

    // The current element's local name (start or end).
    QByteArrayView name() const { return m_name; }
    // Open elements, the current start element counted and an ended one no longer.
    int depth() const { return int(m_open.size()); }
    // The raw value of an attribute of the current start element by its local name; a null
    // view when it has none. Values are not decoded (callers ask for plain ASCII ones).
    QByteArrayView attribute(QByteArrayView localName) const;
    // Appends the current text token, references decoded and line ends made "\n"; false (the
    // scanner then invalid) on an unknown reference.
    bool appendText(QString &out);
    // Appends the text of the current start element's content, child elements' text included,
    // and stands on its end. False when the part is invalid.
    bool appendElementText(QString &out);
    // Moves to the end of the current start element.
    bool skipElement();

    QString problem() const { return m_problem; }

private:
    Token fail(const char *why);
    Token startTag();
    Token endTag();

    QByteArrayView m_xml;
    qsizetype m_pos = 0;
    QList<QByteArrayView> m_open;
    QByteArrayView m_name;
    QByteArrayView m_attributes;
    QByteArrayView m_text;
    bool m_cdata = false;
    bool m_pendingEnd = false;
    bool m_rootSeen = false;
    Token m_final = Token::End;
    bool m_done = false;
    QString m_problem;
};

} // namespace lx::documents
