#pragma once

#include <vector>

#include <QHash>
#include <QString>

namespace kalvo::detail {

// Paths in the order they were added, each at most once, compared exactly. Adding a path
// that is present moves it to the end. Membership, removal and taking the last path are
// lookups, never searches, so the rename run's analysis stays linear in the list's size.
class OrderedPathSet final {
public:
    bool contains(const QString& path) const { return m_slots.contains(path); }
    bool isEmpty() const { return m_slots.isEmpty(); }
    void add(const QString& path);
    void remove(const QString& path);
    // Removes and returns the path added last; the set must not be empty.
    QString takeLast();
    // The paths in order.
    std::vector<QString> paths() const;

private:
    // Removed paths leave an empty slot; takeLast skips them.
    std::vector<QString> m_order;
    std::vector<bool> m_live;
    QHash<QString, std::size_t> m_slots;
};

} // namespace kalvo::detail
