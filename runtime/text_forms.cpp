/*
 * Small text helpers without shared state. The number reader goes left to right through an
 * introducer, an optional hexadecimal mark, the digits and optional closers, and accepts the text
 * only if nothing is left over.
 */
#include "runtime/text_forms.h"

bool IsHashOrBrace(QChar c)
{
    return c == u'#' || c == u'{';
}

std::int64_t MyFormatValidNumberStr(QStringView text)
{
    if (text.isEmpty() || !IsHashOrBrace(text[0]))
        return -1;
    const bool brace = text[0] == u'{';
    qsizetype i = 1;
    int base = 10;
    if (i < text.size() && (text[i] == u'x' || text[i] == u'X' || text[i] == u'$')) {
        base = 16;
        ++i;
    }
    std::int64_t value = 0;
    const qsizetype firstDigit = i;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        int d = -1;
        if (c >= u'0' && c <= u'9')
            d = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            d = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            d = c - u'A' + 10;
        if (d < 0)
            break;
        value = value * base + d;
        if (value > 0x7FFFFFFF)
            return -1;
    }
    // Without this check "#" or "#x" alone would pass as the value 0.
    if (i == firstDigit)
        return -1;
    if (brace && i < text.size() && text[i] == u'}')
        ++i;
    if (i < text.size() && text[i] == u';')
        ++i;
    // "{233};" leaves i at 6, its size, and gives 233; "#233 " stops at the blank and gives -1.
    return i == text.size() ? value : -1;
}

QString Angle_Bracketed(const QString &text)
{
    return text.isEmpty() ? text : u'<' + text + u'>';
}

QStringList StringArrayFromString(const QString &text, QChar separator)
{
    return text.split(separator, Qt::SkipEmptyParts);
}
