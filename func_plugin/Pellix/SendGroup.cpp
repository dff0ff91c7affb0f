/*
 * Keeps send groups in the order they were added; First gives the earliest one, or null when there
 * is none.
 */
#include "SendGroup.h"

void SendGroupList::Add(std::unique_ptr<SendGroup> group)
{
    m_groups.push_back(std::move(group));
}

void SendGroupList::Clear()
{
    m_groups.clear();
}

SendGroup* SendGroupList::First() const
{
    return m_groups.empty() ? nullptr : m_groups.front().get();
}
