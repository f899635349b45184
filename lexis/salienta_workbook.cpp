#include "lexis/salienta_workbook.h"

#include "lexis/salienta_holder.h"
#include "platform/text/locale_collation.h"

bool TSLExcelTree::Less::operator()(const QString &a, const QString &b) const
{
    return Compare2Strings(a, b) < 0;
}

void TSLExcelTree::Add(const QString &word, std::int32_t freq, std::int32_t listNumber)
{
    Item &item = m_items[word];
    item.total += freq;
    if (item.last_list < listNumber) {
        ++item.lists;
        item.last_list = listNumber;
    }
}

QList<TSLExcelTree::Row> TSLExcelTree::InOrder() const
{
    QList<Row> out;
    for (const auto &[word, item] : m_items)
        if (item.total > 0)
            out.append({word, item.total, item.lists});
    return out;
}

bool SalientaWorkbookOpen(const T_WholeSalientaHolder &)
{
    return false;
}

void ExportSalientaListToWorkbook(T_WholeSalientaHolder &run, TSalientaList &SLs,
                                  TSLExcelTree &tree)
{
    ++run.counters.workbook_lists;
    for (int i = 0; i < SLs.Count(); ++i) {
        const TSalientaEntry *e = SLs.At(i);
        if (e && !e->word.isEmpty() && e->data.freq > 0)
            tree.Add(e->word, e->data.freq, run.counters.workbook_lists);
    }
}

void WriteBatchSummaryWorkbook(T_WholeSalientaHolder &, const TSLExcelTree &) {}
