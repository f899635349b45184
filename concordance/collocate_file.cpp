// The collocate list's part of a saved concordance: it follows the texts without lines when
// the concordance says its collocates were computed.

#include "concordance/collocate_list.h"
#include "concordance/concordance_holder.h"

#include <algorithm>
#include <new>

bool TConcordanceHolder::SaveCollocatePart(QIODevice &s)
{
    m_collocates->SetVersionNumber(
        std::max(m_collocates->GetVersionNumber(), lxcolloc::SavedAtLeast));
    if (!work_done.CollocatesComputed)
        return true;
    try {
        return m_collocates->SaveToStream(s);
    } catch (const std::bad_alloc &) {
        return false;
    }
}

bool TConcordanceHolder::ReadCollocatePart(QIODevice &s)
{
    if (!work_done.CollocatesComputed)
        return true;
    try {
        m_collocates->ComputeLeftAndRightSpan();
        return m_collocates->ReadFromStream(s);
    } catch (const std::bad_alloc &) {
        return false;
    }
}
