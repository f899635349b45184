/*
 * Keeps one string and a list of run starts, with a new entry only where the look changes.
 * Insertions append to the string, then normalise just the added part; readers derive a run's end
 * from the next start.
 */
#include "platform/text/rich_text.h"

namespace lx {

void RichText::clear()
{
    m_text.clear();
    m_runs.clear();
}

void RichText::reserve(qsizetype units, qsizetype runs)
{
    m_text.reserve(units);
    m_runs.reserve(runs);
}

void RichText::insert(QStringView text)
{
    insertBy([text](QString &all) { all += text; });
}

void RichText::inserted(qsizetype from)
{
    const qsizetype to = m_text.size();
    if (to == from)
        return;
    // Inserts are mostly a cell's few characters: they are looked through here, without a
    // search call each.
    const QChar *units = m_text.constData();
    qsizetype cr = from;
    while (cr < to && units[cr] != u'\r')
        ++cr;
    if (cr < to) {
        // CR LF has to go first: with lone CRs replaced first, "a\r\nb" would get two line ends.
        QString tail = m_text.sliced(cr);
        tail.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        tail.replace(u'\r', u'\n');
        m_text.truncate(cr);
        m_text += tail;
    }
    // Nothing empty gets here, so run starts strictly increase and no run is empty.
    if (m_runs.isEmpty() || m_runs.back().size != m_size || m_runs.back().colour != m_colour)
        m_runs.append(RunStart{from, m_size, m_colour});
}

RichText::RunView RichText::runAt(qsizetype i) const
{
    const RunStart &r = m_runs.at(i);
    // With starts 0 and 3 in 8 units, run 0 ends at 3 and run 1 at 8.
    const qsizetype end = i + 1 < m_runs.size() ? m_runs.at(i + 1).start : m_text.size();
    return {QStringView(m_text).sliced(r.start, end - r.start), r.size, r.colour};
}

QList<RichText::Run> RichText::runs() const
{
    QList<Run> out;
    out.reserve(m_runs.size());
    for (qsizetype i = 0; i < m_runs.size(); ++i) {
        const RunView r = runAt(i);
        out.append(Run{r.text.toString(), r.size, r.colour});
    }
    return out;
}

qsizetype RichText::lineCount() const
{
    if (m_text.isEmpty())
        return 0;
    const qsizetype breaks = m_text.count(u'\n');
    return m_text.endsWith(u'\n') ? breaks : breaks + 1;
}

} // namespace lx
