#include "runtime/search/search_engine.h"

#include <QStringList>

QString PlainSearchWord(const QString &typed)
{
    using namespace lxsearch;
    // The wildcards become their codes, literals ({CHR(n)}) stay protected; then the codes go
    // and the literals return to their characters.
    QString work = DoMainParse_Translates(Parse_Retain(Parse_RetainOne(typed)), true);
    work.removeIf([](QChar c) {
        const char16_t u = c.unicode();
        return u == kWildcardCode || u == kAnyCharCode || u == kNumberCode || u == kSpanCode;
    });
    return Parse_RestoreOne(Parse_Restore(work)).trimmed();
}

QStringList TBaseSearchItems::ComputePlainSearchWords() const
{
    QStringList plain;
    plain.reserve(Count());
    for (const Item &item : m_items)
        plain.append(PlainSearchWord(item.rec.first));
    return plain;
}
