#include "platform/text/rich_text.h"

namespace lx {

void RichText::clear()
{
    m_runs.clear();
}

void RichText::insert(const QString &text)
{
    if (text.isEmpty())
        return;
    QString normal = text;
    normal.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normal.replace(u'\r', u'\n');
    if (!m_runs.isEmpty() && m_runs.back().size == m_size && m_runs.back().colour == m_colour)
        m_runs.back().text += normal;
    else
        m_runs << Run{normal, m_size, m_colour};
}

qsizetype RichText::lineCount() const
{
    qsizetype breaks = 0;
    qsizetype units = 0;
    bool endsInBreak = false;
    for (const Run &r : m_runs) {
        breaks += r.text.count(u'\n');
        units += r.text.size();
        endsInBreak = r.text.endsWith(u'\n');
    }
    if (units == 0)
        return 0;
    return endsInBreak ? breaks : breaks + 1;
}

QString RichText::text() const
{
    QString all;
    for (const Run &r : m_runs)
        all += r.text;
    return all;
}

} // namespace lx
