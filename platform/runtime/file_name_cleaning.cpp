#include "platform/runtime/file_name_cleaning.h"

#include <QStringList>

namespace lx {

QString CleanedForFileName(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'/' || u == u'\\' || u < 0x20 || (u >= 0x7F && u <= 0x9F))
            continue;
        out += c;
    }
    qsizetype from = 0;
    while (from < out.size() && (out[from] == u'.' || out[from].isSpace()))
        ++from;
    return out.mid(from).trimmed();
}

QString WithoutDots(const QString &name)
{
    QString out = name;
    return out.remove(u'.');
}

QString SafeRelativeFolder(const QString &typed)
{
    QStringList kept;
    for (const QString &part : typed.split(u'/', Qt::SkipEmptyParts))
        if (part != u"." && part != u"..")
            kept.append(part);
    return kept.join(u'/');
}

} // namespace lx
