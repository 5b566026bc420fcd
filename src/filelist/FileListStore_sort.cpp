// The sorting of FileListStore: the list control's own sort, which compares the texts of
// one sub-item without regard to case and leaves rows with equal texts in their order.
#include "filelist/FileListStore.h"

#include <algorithm>
#include <numeric>

#include "app/text_helpers.h"

namespace kalvo {

namespace {

// Case-folded texts compared code unit by code unit give the comparison without regard to
// case; rows of one folder share their text, so it is folded once.
std::vector<QString> foldedTexts(const FileListStore& store, int subItem)
{
    std::vector<QString> keys;
    keys.reserve(static_cast<std::size_t>(store.rowCount()));
    QString lastSource;
    QString lastFolded;
    for (int i = 0; i < store.rowCount(); ++i) {
        const QString source = store.text(i, subItem);
        const bool same
            = i > 0 && source.constData() == lastSource.constData() && source.size() == lastSource.size();
        if (!same) {
            lastFolded = source.toCaseFolded();
            lastSource = source;
        }
        keys.push_back(lastFolded);
    }
    return keys;
}

template<typename Key>
void sortIndexes(std::vector<int>& order, const std::vector<Key>& keys, SortOrder direction)
{
    const auto at = [&](int i) -> const Key& { return keys[static_cast<std::size_t>(i)]; };
    if (direction == SortOrder::Ascending)
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return at(a) < at(b); });
    else
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return at(b) < at(a); });
}

} // namespace

void FileListStore::sortRows()
{
    std::vector<int> order(m_rows.size());
    std::iota(order.begin(), order.end(), 0);
    if (m_sortKey == SubItem::Position) {
        // Twelve-digit positions compare as their numbers; an unwritten position ("") first.
        std::vector<int> positions;
        positions.reserve(m_rows.size());
        for (const auto& row : m_rows)
            positions.push_back(row->position());
        sortIndexes(order, positions, m_sortOrder);
    } else {
        sortIndexes(order, foldedTexts(*this, m_sortKey), m_sortOrder);
    }
    applyOrder(order);
    finishOperation();
}

bool FileListStore::sortList(int column)
{
    if (column >= 2 && column <= 8) {
        const int source = column - 1;
        for (int i = 0; i < rowCount(); ++i) {
            FileRow& row = *m_rows[static_cast<std::size_t>(i)];
            row.setSortKeyText(source == SubItem::Size ? row.sizeTag() : getNaturalSortKey(text(i, source)));
        }
        noteCells(0, rowCount() - 1, SubItem::SortKey, SubItem::SortKey);
        m_sortKey = SubItem::SortKey;
    } else if (column == SubItem::Position + 1) {
        m_sortKey = SubItem::Position;
    } else {
        return false;
    }
    sortRows();
    m_sortKey = column - 1;
    return true;
}

void FileListStore::applyOrder(const std::vector<int>& order)
{
    bool unchanged = true;
    for (std::size_t i = 0; i < order.size() && unchanged; ++i)
        unchanged = order[i] == static_cast<int>(i);
    if (unchanged)
        return;
    openReorder();
    std::vector<std::unique_ptr<FileRow>> sorted;
    sorted.reserve(m_rows.size());
    for (const int from : order)
        sorted.push_back(std::move(m_rows[static_cast<std::size_t>(from)]));
    m_rows = std::move(sorted);
    renumber(0, rowCount() - 1);
}

} // namespace kalvo
