#include "engine/detail/OrderedPathSet.h"

namespace kalvo::detail {

void OrderedPathSet::add(const QString& path)
{
    remove(path);
    m_slots.insert(path, m_order.size());
    m_order.push_back(path);
    m_live.push_back(true);
}

void OrderedPathSet::remove(const QString& path)
{
    const auto found = m_slots.constFind(path);
    if (found == m_slots.constEnd())
        return;
    m_live[*found] = false;
    m_order[*found].clear();
    m_slots.erase(found);
}

QString OrderedPathSet::takeLast()
{
    while (!m_live.back()) {
        m_live.pop_back();
        m_order.pop_back();
    }
    QString path = std::move(m_order.back());
    m_order.pop_back();
    m_live.pop_back();
    m_slots.remove(path);
    return path;
}

std::vector<QString> OrderedPathSet::paths() const
{
    std::vector<QString> result;
    result.reserve(static_cast<std::size_t>(m_slots.size()));
    for (std::size_t i = 0; i < m_order.size(); ++i) {
        if (m_live[i])
            result.push_back(m_order[i]);
    }
    return result;
}

} // namespace kalvo::detail
