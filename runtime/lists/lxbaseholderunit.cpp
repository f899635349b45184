/*
 * Answers a holder's questions about its word lists from the tool's settings and its own store.
 */
#include "runtime/lists/lxbaseholderunit.h"

bool TLXBaseHolder::Using_List(int option) const
{
    return LemmaMatchStopRelInUse(current_tool_var, option) && m_lists.GetWordCount(option) > 0;
}

bool TLXBaseHolder::InStoplist(const QString &str) const
{
    return m_lists.StoplistPosition(str) >= 0;
}
