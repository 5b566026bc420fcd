// The sorting of FileListStore: the list control's own sort, which compares the texts of
// one sub-item without regard to case in the order of the interface language, and leaves
// rows with equal texts in their order.
#include "filelist/FileListStore.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <system_error>
#include <thread>

#include <QThread>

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

// Where a row stands in a sort by a column: its key, its folder's rank and its present place,
// side by side, so that a comparison reads no row. The present place settles the last tie,
// which keeps rows of equal keys and folders in their order as a stable sort would.
template<typename Key> struct SortEntry final {
    Key key;
    int folder;
    int index;
};

template<typename Key, typename CompareKeys>
std::vector<int> sortedOrder(
    std::vector<SortEntry<Key>>& entries, SortOrder direction, const CompareKeys& compareKeys)
{
    const bool ascending = direction == SortOrder::Ascending;
    const auto less = [&](const SortEntry<Key>& a, const SortEntry<Key>& b) {
        const SortEntry<Key>& first = ascending ? a : b;
        const SortEntry<Key>& second = ascending ? b : a;
        int order = compareKeys(first.key, second.key);
        if (order == 0)
            order = threeWay(first.folder, second.folder);
        return order != 0 ? order < 0 : a.index < b.index;
    };
    if (!std::is_sorted(entries.begin(), entries.end(), less))
        std::sort(entries.begin(), entries.end(), less);
    std::vector<int> order;
    order.reserve(entries.size());
    for (const auto& entry : entries)
        order.push_back(entry.index);
    return order;
}

// What the collator of the sort is made of, so that other threads can make equal ones.
struct CollatorOptions final {
    QLocale locale;
    Qt::CaseSensitivity caseSensitivity;
    bool numericMode;
    bool ignorePunctuation;

    explicit CollatorOptions(const QCollator& collator)
        : locale(collator.locale())
        , caseSensitivity(collator.caseSensitivity())
        , numericMode(collator.numericMode())
        , ignorePunctuation(collator.ignorePunctuation())
    { }

    QCollator make() const
    {
        QCollator collator(locale);
        collator.setCaseSensitivity(caseSensitivity);
        collator.setNumericMode(numericMode);
        collator.setIgnorePunctuation(ignorePunctuation);
        return collator;
    }
};

// Below this many rows for each thread, starting threads costs more than it saves.
constexpr std::size_t MinRowsPerThread = 4096;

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

// Times and sizes sort by their numbers: their sort texts have one width with the digits in
// the same places, so the collator orders them as their numbers and holds equal only equal
// ones. A negative size puts a '-' among the digits and sorts by collation keys.
FileListStore::KeyKind FileListStore::keyKindOf(int subItem) const
{
    if (subItem == SubItem::Created || subItem == SubItem::Modified)
        return KeyKind::Number;
    if (subItem != SubItem::Size)
        return KeyKind::Collation;
    const bool negative
        = std::any_of(m_rows.begin(), m_rows.end(), [](const auto& row) { return row->size() < 0; });
    return negative ? KeyKind::Collation : KeyKind::Number;
}

// Gives every row the natural key of the sub-item's text (the size as 19 digits) in its
// sort-key cell, and keeps its collation key where the sort needs one; only rows whose text
// changed since the last sort by that sub-item are worked on.
void FileListStore::updateSortKeys(int subItem, KeyKind kind)
{
    int firstChanged = -1;
    int lastChanged = -1;
    std::vector<FileRow*> unkeyed;
    SourceBuffers buffers;
    for (int i = 0; i < rowCount(); ++i) {
        FileRow& row = *m_rows[static_cast<std::size_t>(i)];
        FileRow::SortCache& cache = row.m_sortCache;
        const QStringView source = sortSource(*this, i, subItem, buffers);
        const bool keyed
            = kind == KeyKind::Number || (cache.generation == m_collationGeneration && cache.key);
        if (cache.subItem == subItem && keyed && sameText(source, cache.source))
            continue;
        cache.source = source.data() == buffers.text.constData() ? buffers.text : source.toString();
        cache.subItem = subItem;
        cache.key.reset();
        if (kind == KeyKind::Collation)
            unkeyed.push_back(&row);
        else
            row.setSortKeyText(subItem == SubItem::Size ? cache.source : getNaturalSortKey(cache.source));
        firstChanged = firstChanged < 0 ? i : firstChanged;
        lastChanged = i;
    }
    makeCollationKeys(unkeyed, subItem);
    if (firstChanged >= 0)
        noteCells(firstChanged, lastChanged, SubItem::SortKey, SubItem::SortKey);
}

// Writes the rows' sort-key cells of their kept texts and makes their collation keys. After
// an action every row may need one, so many rows are shared among threads, each with a
// collator of its own: a collator is never used by two threads at once.
void FileListStore::makeCollationKeys(const std::vector<FileRow*>& rows, int subItem)
{
    const int generation = m_collationGeneration;
    const auto work = [&rows, subItem, generation](
                          const QCollator& collator, std::size_t from, std::size_t to) {
        for (std::size_t k = from; k < to; ++k) {
            FileRow& row = *rows[k];
            FileRow::SortCache& cache = row.m_sortCache;
            row.setSortKeyText(subItem == SubItem::Size ? cache.source : getNaturalSortKey(cache.source));
            cache.key = caseFreeKey(collator, row.sortKeyText());
            cache.generation = generation;
        }
    };
    const std::size_t threads = std::clamp<std::size_t>(rows.size() / MinRowsPerThread, 1,
        static_cast<std::size_t>(std::max(1, QThread::idealThreadCount())));
    const auto bound = [&](std::size_t part) { return rows.size() * part / threads; };
    const CollatorOptions options(m_collator);
    std::vector<std::thread> helpers;
    std::size_t started = 1;
    for (; started < threads; ++started) {
        try {
            helpers.emplace_back([&, part = started] { work(options.make(), bound(part), bound(part + 1)); });
        } catch (const std::system_error&) {
            break;
        }
    }
    // Parts no thread could be started for are made here.
    work(m_collator, 0, bound(1));
    work(m_collator, bound(started), rows.size());
    for (std::thread& helper : helpers)
        helper.join();
}

void FileListStore::sortByColumn(int subItem, bool byFolder)
{
    const KeyKind kind = keyKindOf(subItem);
    updateSortKeys(subItem, kind);
    const std::vector<int> folders = byFolder ? folderRanks() : std::vector<int>(m_rows.size(), 0);
    std::vector<int> order;
    if (kind == KeyKind::Number) {
        std::vector<SortEntry<std::int64_t>> entries;
        entries.reserve(m_rows.size());
        for (std::size_t i = 0; i < m_rows.size(); ++i) {
            const FileRow& row = *m_rows[i];
            const std::int64_t key = subItem == SubItem::Size
                ? row.size()
                : shownStamp(subItem == SubItem::Created ? row.created() : row.modified());
            entries.push_back({key, folders[i], static_cast<int>(i)});
        }
        order = sortedOrder(entries, m_sortOrder, threeWay);
    } else {
        std::vector<SortEntry<const QCollatorSortKey*>> entries;
        entries.reserve(m_rows.size());
        for (std::size_t i = 0; i < m_rows.size(); ++i)
            entries.push_back({&*m_rows[i]->m_sortCache.key, folders[i], static_cast<int>(i)});
        order = sortedOrder(entries, m_sortOrder,
            [](const QCollatorSortKey* a, const QCollatorSortKey* b) { return a->compare(*b); });
    }
    applyOrder(order);
    finishOperation();
}

bool FileListStore::sortList(int column)
{
    if (column >= 2 && column <= 8) {
        sortByColumn(column - 1, false);
    } else if (column == SubItem::Position + 1) {
        m_sortKey = SubItem::Position;
        sortRows();
    } else {
        return false;
    }
    m_sortKey = column - 1;
    return true;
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
    const int column = m_sortKey + 1;
    if (column >= 2 && column <= 8) {
        sortByColumn(m_sortKey, true);
        return;
    }
    const std::vector<int> folders = folderRanks();
    const auto folderOf = [&](int i) { return folders[static_cast<std::size_t>(i)]; };
    std::vector<int> order(m_rows.size());
    std::iota(order.begin(), order.end(), 0);
    sortBy(order, m_sortOrder, [&](int a, int b) { return threeWay(folderOf(a), folderOf(b)); });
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
