#include "programs/recaster/converter_parts.h"

namespace recaster {

QString LineEndOf(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n')
            return QStringLiteral("\n");
        if (text[i] == u'\r')
            return i + 1 < text.size() && text[i + 1] == u'\n' ? QStringLiteral("\r\n")
                                                               : QStringLiteral("\r");
    }
    return QStringLiteral("\r\n");
}

bool HasLoneLineEnds(QStringView text)
{
    const qsizetype len = text.size();
    for (qsizetype i = 0; i < len; ++i) {
        const QChar c = text[i];
        if (c == u'\r') {
            if (i + 1 >= len || text[i + 1] != u'\n')
                return true;
            ++i;
        } else if (c == u'\n') {
            return true;
        }
    }
    return false;
}

void LineEndsToCRLF(QString &text)
{
    const qsizetype len = text.size();
    qsizetype lone = 0;
    for (qsizetype i = 0; i < len; ++i) {
        const QChar c = text.at(i);
        if (c == u'\r' && i + 1 < len && text.at(i + 1) == u'\n')
            ++i;
        else if (c == u'\r' || c == u'\n')
            ++lone;
    }
    if (lone == 0)
        return;
    QString out;
    out.reserve(len + lone);
    for (qsizetype i = 0; i < len; ++i) {
        const QChar c = text.at(i);
        if (c == u'\r' || c == u'\n') {
            out += QStringLiteral("\r\n");
            if (c == u'\r' && i + 1 < len && text.at(i + 1) == u'\n')
                ++i;
        } else {
            out += c;
        }
    }
    text = std::move(out);
}

void CRLFToLineEnd(QString &text, QStringView lineEnd)
{
    if (lineEnd.size() != 1 || !text.contains(u"\r\n"))
        return;
    // The text only shrinks: it is written over itself.
    const QChar end = lineEnd.front();
    QChar *d = text.data();
    const qsizetype len = text.size();
    qsizetype w = 0;
    for (qsizetype r = 0; r < len; ++r) {
        if (d[r] == u'\r' && r + 1 < len && d[r + 1] == u'\n') {
            d[w++] = end;
            ++r;
        } else {
            d[w++] = d[r];
        }
    }
    text.truncate(w);
}

} // namespace recaster
