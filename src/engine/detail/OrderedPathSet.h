#pragma once

#include <utility>
#include <vector>

#include <QHash>
#include <QString>

namespace kalvo::detail {

// A name in one of the rename run's folders, the folder given by its number in the run.
// Folders are told apart by what they are, so two spellings of one folder give one number.
// The name's hash is made once, when the key is made: the run looks every name up several
// times, and a table that moves its entries on removal asks for their hashes again.
struct FolderName final {
    FolderName() = default;
    FolderName(int folder, QString name)
        : folder(folder)
        , name(std::move(name))
        , hash(qHashMulti(QHashSeed::globalSeed(), folder, this->name))
    { }

    int folder = 0;
    QString name;
    size_t hash = 0;

    friend bool operator==(const FolderName& a, const FolderName& b)
    {
        return a.hash == b.hash && a.folder == b.folder && a.name == b.name;
    }
};

inline size_t qHash(const FolderName& key, size_t seed = 0)
{
    return key.hash ^ seed;
}

// Names in the order they were added, each at most once, compared exactly. Adding a name
// that is present moves it to the end. Membership, removal and taking the last name are
// lookups, never searches, so the rename run's analysis stays linear in the list's size.
class OrderedPathSet final {
public:
    bool contains(const FolderName& path) const { return m_slots.contains(path); }
    bool isEmpty() const { return m_slots.isEmpty(); }
    void add(const FolderName& path);
    void remove(const FolderName& path);
    // Removes and returns the name added last; the set must not be empty.
    FolderName takeLast();

private:
    // Removed names leave an empty slot; takeLast skips them.
    std::vector<FolderName> m_order;
    std::vector<bool> m_live;
    QHash<FolderName, std::size_t> m_slots;
};

} // namespace kalvo::detail
