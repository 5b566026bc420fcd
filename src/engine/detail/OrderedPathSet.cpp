/*
 * Names sit in a vector of slots and a hash gives each name's slot number, so a removal only marks
 * its slot dead and shifts no other.
 */
#include "engine/detail/OrderedPathSet.h"

namespace kalvo::detail {

void OrderedPathSet::add(const FolderName& path)
{
    // Adding a, b, a leaves slot 0 dead and a in slot 2.
    remove(path);
    m_slots.insert(path, m_order.size());
    m_order.push_back(path);
    m_live.push_back(true);
}

void OrderedPathSet::remove(const FolderName& path)
{
    const auto found = m_slots.constFind(path);
    if (found == m_slots.constEnd())
        return;
    m_live[*found] = false;
    m_order[*found].name.clear();
    m_slots.erase(found);
}

FolderName OrderedPathSet::takeLast()
{
    while (!m_live.back()) {
        m_live.pop_back();
        m_order.pop_back();
    }
    FolderName path = std::move(m_order.back());
    m_order.pop_back();
    m_live.pop_back();
    m_slots.remove(path);
    return path;
}

} // namespace kalvo::detail
