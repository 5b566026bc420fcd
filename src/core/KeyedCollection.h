#pragma once

#include <cstdint>
#include <map>

#include <QHash>
#include <QString>
#include <QStringList>

namespace kalvo {

// Text items in insertion order, each under a unique key. Keys compare without regard to
// case by the simple case mapping, so "Abc" and "aBC" are one key; the key keeps the
// spelling it was added with.
class KeyedCollection final {
public:
    qsizetype count() const { return qsizetype(m_entries.size()); }
    bool isEmpty() const { return m_entries.empty(); }
    bool contains(const QString& key) const;
    // The key's item; "" when the key is missing.
    QString value(const QString& key) const;
    // Adds the item at the end; an existing entry under the key is removed first.
    void set(const QString& key, const QString& item);
    bool remove(const QString& key);
    void clear();

    // Keys and items in order.
    QStringList keys() const;
    QStringList items() const;

private:
    struct Entry {
        QString key;
        QString item;
    };

    static QString fold(const QString& key);

    // Entries by a sequence number that only grows, so the map keeps insertion order and
    // moving an entry to the end is a removal and an insertion.
    std::map<std::uint64_t, Entry> m_entries;
    QHash<QString, std::uint64_t> m_index;
    std::uint64_t m_next = 0;
};

} // namespace kalvo
