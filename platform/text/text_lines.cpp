#include "platform/text/text_lines.h"

namespace lx::text {

std::vector<QStringView> LineViewsOf(QStringView text, bool *endsWithBreak)
{
    std::vector<QStringView> lines;
    const char16_t *s = text.utf16();
    const qsizetype n = text.size();
    qsizetype from = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s[i];
        if (c > u'\r' || (c != u'\r' && c != u'\n'))
            continue;
        lines.emplace_back(s + from, i - from);
        if (c == u'\r' && i + 1 < n && s[i + 1] == u'\n')
            ++i;
        from = i + 1;
    }
    if (endsWithBreak)
        *endsWithBreak = n > 0 && from == n;
    if (from < n)
        lines.emplace_back(s + from, n - from);
    return lines;
}

QStringList LinesOf(QStringView text)
{
    QStringList lines;
    for (const QStringView line : LineViewsOf(text))
        lines.append(line.toString());
    return lines;
}

} // namespace lx::text
