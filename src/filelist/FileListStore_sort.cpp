// The sorting of FileListStore: the list control's own sort, which compares the texts of
// one sub-item without regard to case in the order of the interface language, and leaves
// rows with equal texts in their order.
#include "filelist/FileListStore.h"

#include <algorithm>
#include <cstdint>
#include <numeric>

#include "app/text_helpers.h"
#include "filelist/detail/stamp_text.h"

namespace kalvo {

namespace {

// The collation key of the text without regard to case. The text is folded first: in the
// C locale the collator compares code points, case and all.
QCollatorSortKey caseFreeKey(const QCollator& collator, const QString& text)
{
    return collator.sortKey(text.toCaseFolded());
}

// Collation keys of one sub-item's texts; rows of one folder share their text, so its key
// is made once.
std::vector<QCollatorSortKey> collationKeys(
    const FileListStore& store, const QCollator& collator, int subItem)
{
    std::vector<QCollatorSortKey> keys;
    keys.reserve(static_cast<std::size_t>(store.rowCount()));
    QString lastSource;
    for (int i = 0; i < store.rowCount(); ++i) {
        const QString source = store.text(i, subItem);
        const bool same
            = i > 0 && source.constData() == lastSource.constData() && source.size() == lastSource.size();
        keys.push_back(same ? keys.back() : caseFreeKey(collator, source));
        lastSource = source;
    }
    return keys;
}

int threeWay(std::int64_t a, std::int64_t b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

// Sorts the row numbers by a three-way comparison, keeping rows that compare equal in their
// order. A list in order already (a refresh after a change of nothing) is only checked.
template<typename Compare> void sortBy(std::vector<int>& order, SortOrder direction, const Compare& compare)
{
    const auto sortIn = [&order](const auto& less) {
        if (!std::is_sorted(order.begin(), order.end(), less))
            std::stable_sort(order.begin(), order.end(), less);
    };
    if (direction == SortOrder::Ascending)
        sortIn([&](int a, int b) { return compare(a, b) < 0; });
    else
        sortIn([&](int a, int b) { return compare(b, a) < 0; });
}

// Sizes of a terabyte and more outgrow the twelve digits of the size tag; a key of 19 digits
// is wide enough for any size, so the text order stays the order of numbers.
constexpr qsizetype SizeKeyDigits = 19;

// The text a sort by the sub-item takes of the row. Numbers and times are written into the
// buffers, texts shared, so that checking a row whose text did not change allocates nothing.
struct SourceBuffers {
    QString text;
    char16_t stamp[StampTextSize];
    char16_t size[SizeKeyDigits];
};

QStringView sortSource(const FileListStore& store, int index, int subItem, SourceBuffers& buffers)
{
    const FileRow& row = store.row(index);
    switch (subItem) {
    case SubItem::Created:
        return writeLocalStamp(row.created(), buffers.stamp);
    case SubItem::Modified:
        return writeLocalStamp(row.modified(), buffers.stamp);
    case SubItem::Size:
        if (std::int64_t rest = row.size(); rest >= 0) {
            for (qsizetype k = SizeKeyDigits - 1; k >= 0; --k, rest /= 10)
                buffers.size[k] = char16_t(u'0' + rest % 10);
            return QStringView(buffers.size, SizeKeyDigits);
        }
        buffers.text = QString::number(row.size()).rightJustified(SizeKeyDigits, u'0');
        return buffers.text;
    default:
        buffers.text = store.text(index, subItem);
        return buffers.text;
    }
}

bool sameText(QStringView a, const QString& b)
{
    return a.size() == b.size() && (a.data() == b.constData() || a == QStringView(b));
}

} // namespace

void FileListStore::sortRows()
{
    std::vector<int> order(m_rows.size());
    std::iota(order.begin(), order.end(), 0);
    const auto rowAt = [this](int i) -> const FileRow& { return *m_rows[static_cast<std::size_t>(i)]; };
    if (m_sortKey == SubItem::Position) {
        // Twelve-digit positions compare as their numbers; an unwritten position ("") first.
        sortBy(order, m_sortOrder,
            [&](int a, int b) { return threeWay(rowAt(a).position(), rowAt(b).position()); });
    } else {
        const std::vector<QCollatorSortKey> keys = collationKeys(*this, m_collator, m_sortKey);
        sortBy(order, m_sortOrder, [&](int a, int b) {
            return keys[static_cast<std::size_t>(a)].compare(keys[static_cast<std::size_t>(b)]);
        });
    }
    applyOrder(order);
    finishOperation();
}

// Gives every row the natural key of the sub-item's text (the size as 19 digits) in its
// sort-key cell, and keeps its collation key; only rows whose text changed since the last
// sort by that sub-item are worked on.
void FileListStore::updateSortKeys(int subItem)
{
    int firstChanged = -1;
    int lastChanged = -1;
    SourceBuffers buffers;
    for (int i = 0; i < rowCount(); ++i) {
        FileRow& row = *m_rows[static_cast<std::size_t>(i)];
        FileRow::SortCache& cache = row.m_sortCache;
        const QStringView source = sortSource(*this, i, subItem, buffers);
        if (cache.subItem == subItem && cache.generation == m_collationGeneration && cache.key
            && sameText(source, cache.source))
            continue;
        cache.source = source.data() == buffers.text.constData() ? buffers.text : source.toString();
        row.setSortKeyText(subItem == SubItem::Size ? cache.source : getNaturalSortKey(cache.source));
        cache.key = caseFreeKey(m_collator, row.sortKeyText());
        cache.subItem = subItem;
        cache.generation = m_collationGeneration;
        firstChanged = firstChanged < 0 ? i : firstChanged;
        lastChanged = i;
    }
    if (firstChanged >= 0)
        noteCells(firstChanged, lastChanged, SubItem::SortKey, SubItem::SortKey);
}

bool FileListStore::sortList(int column)
{
    if (column >= 2 && column <= 8) {
        updateSortKeys(column - 1);
        std::vector<int> order(m_rows.size());
        std::iota(order.begin(), order.end(), 0);
        sortBy(order, m_sortOrder, [this](int a, int b) { return keptKey(a).compare(keptKey(b)); });
        applyOrder(order);
        finishOperation();
    } else if (column == SubItem::Position + 1) {
        m_sortKey = SubItem::Position;
        sortRows();
    } else {
        return false;
    }
    m_sortKey = column - 1;
    return true;
}

const QCollatorSortKey& FileListStore::keptKey(int index) const
{
    return *m_rows[static_cast<std::size_t>(index)]->m_sortCache.key;
}

// Each row's folder as its place among the distinct folders in the collator's order.
std::vector<int> FileListStore::folderRanks() const
{
    QHash<QString, int> numbers;
    std::vector<int> ranks;
    ranks.reserve(m_rows.size());
    const QString* previous = nullptr;
    for (const auto& row : m_rows) {
        const QString& folder = row->folder();
        // Neighbours usually share one folder text; that saves hashing it again.
        if (!previous || previous->constData() != folder.constData() || previous->size() != folder.size())
            numbers.insert(folder, 0);
        previous = &folder;
    }
    std::vector<std::pair<QCollatorSortKey, QString>> distinct;
    distinct.reserve(static_cast<std::size_t>(numbers.size()));
    for (auto it = numbers.cbegin(); it != numbers.cend(); ++it)
        distinct.emplace_back(caseFreeKey(m_collator, it.key()), it.key());
    std::sort(distinct.begin(), distinct.end(), [](const auto& a, const auto& b) {
        const int order = a.first.compare(b.first);
        return order != 0 ? order < 0 : a.second < b.second;
    });
    // Folders the collator holds equal share a rank, as equal texts would.
    int rank = 0;
    for (std::size_t k = 0; k < distinct.size(); ++k) {
        if (k > 0 && distinct[k - 1].first.compare(distinct[k].first) != 0)
            ++rank;
        numbers[distinct[k].second] = rank;
    }
    previous = nullptr;
    for (const auto& row : m_rows) {
        const QString& folder = row->folder();
        if (!previous || previous->constData() != folder.constData() || previous->size() != folder.size())
            ranks.push_back(numbers.value(folder));
        else
            ranks.push_back(ranks.back());
        previous = &folder;
    }
    return ranks;
}

void FileListStore::restoreSortOrder()
{
    // Unsorted, the positions were just written in the present order, which they keep.
    if (m_sortKey == SubItem::Position) {
        sortRows();
        return;
    }
    const std::vector<int> folders = folderRanks();
    const auto folderOf = [&](int i) { return folders[static_cast<std::size_t>(i)]; };
    std::vector<int> order(m_rows.size());
    std::iota(order.begin(), order.end(), 0);
    const int column = m_sortKey + 1;
    if (column >= 2 && column <= 8) {
        updateSortKeys(m_sortKey);
        sortBy(order, m_sortOrder, [&](int a, int b) {
            const int byKey = keptKey(a).compare(keptKey(b));
            return byKey != 0 ? byKey : threeWay(folderOf(a), folderOf(b));
        });
    } else {
        sortBy(order, m_sortOrder, [&](int a, int b) { return threeWay(folderOf(a), folderOf(b)); });
    }
    applyOrder(order);
    finishOperation();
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
