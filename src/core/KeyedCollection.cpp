/*
 * Keeps two structures in step: an ordered map from sequence number to entry, and a hash from
 * folded key to that number. Lookups fold the key and go through the hash to the entry, while
 * listings walk the map alone. Every change must touch both.
 */
#include "core/KeyedCollection.h"

#include "core/case_mapping.h"

namespace kalvo {

QString KeyedCollection::fold(const QString& key)
{
    return toLowerSimple(key);
}

bool KeyedCollection::contains(const QString& key) const
{
    return m_index.contains(fold(key));
}

QString KeyedCollection::value(const QString& key) const
{
    const auto found = m_index.constFind(fold(key));
    return found == m_index.constEnd() ? QString() : m_entries.at(*found).item;
}

void KeyedCollection::set(const QString& key, const QString& item)
{
    // Without this, a repeated key would leave its old entry in the map with no index pointing to
    // it.
    remove(key);
    m_entries.emplace(m_next, Entry {key, item});
    m_index.insert(fold(key), m_next);
    ++m_next;
}

bool KeyedCollection::remove(const QString& key)
{
    const auto found = m_index.find(fold(key));
    if (found == m_index.end())
        return false;
    // The entry goes first, since its number is read through the index iterator.
    m_entries.erase(*found);
    m_index.erase(found);
    return true;
}

void KeyedCollection::clear()
{
    m_entries.clear();
    m_index.clear();
}

QStringList KeyedCollection::keys() const
{
    QStringList result;
    result.reserve(count());
    for (const auto& [sequence, entry] : m_entries)
        result.append(entry.key);
    return result;
}

QStringList KeyedCollection::items() const
{
    QStringList result;
    result.reserve(count());
    for (const auto& [sequence, entry] : m_entries)
        result.append(entry.item);
    return result;
}

} // namespace kalvo
