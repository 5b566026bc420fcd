// The sorting of FileListStore: the list control's own sort, which compares the texts of
// one sub-item without regard to case in the order of the interface language, and leaves
// rows with equal texts in their order.
#include "filelist/FileListStore.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <numeric>

#include <QHash>

#include "core/text_helpers.h"
#include "filelist/detail/row_parts.h"
#include "filelist/detail/row_prefetch.h"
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

// Keys that lie elsewhere in memory are asked for ahead of the check that the list is in
// order already, the common case of a refresh.
template<typename Key> void prefetchKey(const Key&)
{ }

template<> void prefetchKey(const QByteArrayView& key)
{
    prefetch(key.data());
}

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
    bool inOrder = true;
    for (std::size_t i = 1; i < entries.size() && inOrder; ++i) {
        if (i + RowsAhead < entries.size())
            prefetchKey(entries[i + RowsAhead].key);
        inOrder = !less(entries[i], entries[i - 1]);
    }
    if (!inOrder)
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

// Sizes of a terabyte and more outgrow the twelve digits of the size tag; a key of 19 digits
// is wide enough for any size, so the text order stays the order of numbers.
constexpr qsizetype SizeKeyDigits = 19;

// The text a sort by the sub-item takes of the row. Numbers and times are written into the
// buffers and the row's own texts are only looked at, so that checking a row whose text did
// not change allocates nothing and touches no string's count.
struct SourceBuffers {
    QString text;
    char16_t stamp[StampTextSize];
    char16_t size[SizeKeyDigits];
};

// The row's own text a sort by the sub-item reads, if it is one.
const QString* ownSource(const FileRow& row, int subItem)
{
    switch (subItem) {
    case SubItem::ItemText:
        return &row.itemText();
    case SubItem::Folder:
        return &row.folder();
    case SubItem::CurrentName:
        return &row.currentName();
    case SubItem::NewName:
        return &row.newName();
    case SubItem::ExifDate:
        return &row.exifDate();
    default:
        return nullptr;
    }
}

struct SortSource {
    QStringView text;
    // The string the text is, where there is one to share.
    const QString* shared = nullptr;

    QString toString() const { return shared ? *shared : text.toString(); }
};

SortSource sortSource(const FileListStore& store, int index, int subItem, SourceBuffers& buffers)
{
    const FileRow& row = store.row(index);
    if (const QString* text = ownSource(row, subItem))
        return {*text, text};
    switch (subItem) {
    case SubItem::Created:
        return {writeLocalStamp(row.created(), buffers.stamp)};
    case SubItem::Modified:
        return {writeLocalStamp(row.modified(), buffers.stamp)};
    case SubItem::Size:
        if (std::int64_t rest = row.size(); rest >= 0) {
            for (qsizetype k = SizeKeyDigits - 1; k >= 0; --k, rest /= 10)
                buffers.size[k] = char16_t(u'0' + rest % 10);
            return {QStringView(buffers.size, SizeKeyDigits)};
        }
        buffers.text = QString::number(row.size()).rightJustified(SizeKeyDigits, u'0');
        return {buffers.text, &buffers.text};
    default:
        buffers.text = store.text(index, subItem);
        return {buffers.text, &buffers.text};
    }
}

bool sameText(QStringView a, const QString& b)
{
    return a.size() == b.size() && (a.data() == b.constData() || a == QStringView(b));
}

// The rows whose sort-key cells a pass wrote, reported once the pass ends.
struct ChangedRange final {
    int first = -1;
    int last = -1;

    void note(std::size_t row)
    {
        first = first < 0 ? static_cast<int>(row) : first;
        last = static_cast<int>(row);
    }
};

// Finding a collator's plain collation tries thousands of texts against it; every list with
// the same collation takes what the first one found, so a list made for one folder's names
// pays nothing for it.
std::optional<PlainCollation> sharedPlainCollation(const QCollator& collator)
{
    static std::mutex guard;
    static QHash<QString, std::optional<PlainCollation>> found;
    // The C locale's BCP 47 name is "en", which orders otherwise.
    const QString key = collator.locale().name() + u'|' + collator.locale().bcp47Name() + u'|'
        + QString::number(int(collator.caseSensitivity())) + QString::number(int(collator.numericMode()))
        + QString::number(int(collator.ignorePunctuation()));
    const std::lock_guard lock(guard);
    auto known = found.constFind(key);
    if (known == found.cend())
        known = found.insert(key, PlainCollation::of(collator));
    return *known;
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
// the same places, so the collator would order them as their numbers and hold equal only
// equal ones. Gives every row the natural key of its text (the size as 19 digits) in its
// sort-key cell where its number changed since the last sort by the sub-item, and each row's
// number in `keys`. False, with nothing in `keys`, when a size is negative: its '-' stands
// among the digits, so such a list sorts by the collator.
bool FileListStore::updateNumberKeys(
    int subItem, std::vector<std::int64_t>& keys, std::vector<FolderText>& folders)
{
    using SortCache = FileRow::SortCache;
    ChangedRange changed;
    SourceBuffers buffers;
    const std::size_t count = m_rows.size();
    keys.resize(count);
    folders.resize(count);
    bool negative = false;
    for (std::size_t i = 0; i < count && !negative; ++i) {
        if (i + RowsAhead < count)
            prefetch(&m_rows[i + RowsAhead]->m_sortCache);
        FileRow& row = *m_rows[i];
        SortCache& cache = row.m_sortCache;
        folders[i] = {&row.m_folder, row.m_folder.constData(), row.m_folder.size()};
        const std::int64_t number = subItem == SubItem::Size
            ? row.size()
            : (subItem == SubItem::Created ? row.created() : row.modified());
        negative = subItem == SubItem::Size && number < 0;
        keys[i] = subItem == SubItem::Size ? number : shownStamp(number);
        if (cache.subItem == subItem && cache.generation == SortCache::Numbered && cache.number == number)
            continue;
        const QString source = sortSource(*this, static_cast<int>(i), subItem, buffers).toString();
        row.m_sortKey = subItem == SubItem::Size ? source : getNaturalSortKey(source, m_keyOrder);
        cache.subItem = static_cast<std::int8_t>(subItem);
        cache.generation = SortCache::Numbered;
        cache.number = number;
        cache.key.reset();
        cache.plainKey.clear();
        changed.note(i);
    }
    if (changed.first >= 0)
        noteCells(changed.first, changed.last, SubItem::SortKey, SubItem::SortKey);
    if (negative)
        keys.clear();
    return !negative;
}

// Gives every row the natural key of the sub-item's text in its sort-key cell, and keeps its
// key; only rows whose text changed since the last sort by that sub-item are worked on. A
// text is ordered by plain keys when every row's text is printable ASCII and the collator has
// a plain collation, else by the collator's keys; true for plain keys.
bool FileListStore::updateTextKeys(
    int subItem, std::vector<QByteArrayView>& plainKeys, std::vector<FolderText>& folders)
{
    using SortCache = FileRow::SortCache;
    const PlainCollation* plain = plainCollation();
    // Plain keys are made at once, in the pass, while the last sort found every text plain;
    // should a text that is not turn up, they are made again below.
    const PlainCollation* plainAtOnce = m_lastSortPlain ? plain : nullptr;
    // What a part of the rows found.
    struct Scan final {
        ChangedRange changed;
        bool allPlain = true;
        std::size_t heldPlain = 0;
        std::size_t heldCollation = 0;
        std::vector<FileRow*> unkeyed;
        std::vector<std::size_t> unkeyedAt;
    };
    const auto scan = [&](Scan& found, std::size_t from, std::size_t to) {
        SourceBuffers buffers;
        for (std::size_t i = from; i < to; ++i) {
            if (i + RowsAhead < to) {
                const FileRow& ahead = *m_rows[i + RowsAhead];
                prefetch(&ahead.m_sortCache);
                prefetch(ownSource(ahead, subItem));
            }
            if (i + RowsAhead / 2 < to) {
                const FileRow& ahead = *m_rows[i + RowsAhead / 2];
                if (const QString* text = ownSource(ahead, subItem))
                    prefetch(text->constData());
                prefetch(ahead.m_sortCache.source.constData());
            }
            FileRow& row = *m_rows[i];
            SortCache& cache = row.m_sortCache;
            folders[i] = {&row.m_folder, row.m_folder.constData(), row.m_folder.size()};
            const SortSource source = sortSource(*this, static_cast<int>(i), subItem, buffers);
            if (cache.subItem != subItem || cache.generation == SortCache::Numbered
                || !sameText(source.text, cache.source)) {
                cache.source = source.toString();
                cache.subItem = static_cast<std::int8_t>(subItem);
                cache.plainSource = PlainCollation::isPlain(cache.source);
                cache.generation = -1;
            }
            found.allPlain = found.allPlain && cache.plainSource;
            if (cache.generation == m_collationGeneration) {
                ++(cache.plainKeyed ? found.heldPlain : found.heldCollation);
                plainKeys[i] = cache.plainKey;
                continue;
            }
            found.changed.note(i);
            if (plainAtOnce && cache.plainSource) {
                makeSortKey(row, subItem, plainAtOnce, m_collator);
                plainKeys[i] = cache.plainKey;
                ++found.heldPlain;
            } else {
                found.unkeyed.push_back(&row);
                found.unkeyedAt.push_back(i);
            }
        }
    };
    // Each row's plain key as the scan meets it, so that the sort reads no row for it.
    plainKeys.assign(m_rows.size(), QByteArrayView());
    folders.resize(m_rows.size());
    std::vector<Scan> parts(partsFor(m_rows.size(), MinRowsPerThread));
    runInParts(m_rows.size(), parts.size(),
        [&](std::size_t part, std::size_t from, std::size_t to) { scan(parts[part], from, to); });
    ChangedRange changed;
    bool allPlain = plain != nullptr;
    std::size_t heldPlain = 0;
    std::size_t heldCollation = 0;
    std::vector<FileRow*> unkeyed;
    std::vector<std::size_t> unkeyedAt;
    for (Scan& part : parts) {
        if (part.changed.first >= 0) {
            changed.note(static_cast<std::size_t>(part.changed.first));
            changed.note(static_cast<std::size_t>(part.changed.last));
        }
        allPlain = allPlain && part.allPlain;
        heldPlain += part.heldPlain;
        heldCollation += part.heldCollation;
        unkeyed.insert(unkeyed.end(), part.unkeyed.begin(), part.unkeyed.end());
        unkeyedAt.insert(unkeyedAt.end(), part.unkeyedAt.begin(), part.unkeyedAt.end());
    }
    // A row that only the collator can place came or went: every kept key of the other kind
    // is made anew, since the two kinds do not compare with each other.
    if ((allPlain && heldCollation > 0) || (!allPlain && heldPlain > 0)) {
        for (int i = 0; i < rowCount(); ++i) {
            FileRow& row = *m_rows[static_cast<std::size_t>(i)];
            SortCache& cache = row.m_sortCache;
            if (cache.generation == m_collationGeneration && cache.plainKeyed != allPlain) {
                unkeyed.push_back(&row);
                unkeyedAt.push_back(static_cast<std::size_t>(i));
                changed.note(static_cast<std::size_t>(i));
            }
        }
    }
    makeCollationKeys(unkeyed, subItem, allPlain ? plain : nullptr);
    if (allPlain) {
        for (std::size_t k = 0; k < unkeyed.size(); ++k)
            plainKeys[unkeyedAt[k]] = unkeyed[k]->m_sortCache.plainKey;
    }
    if (changed.first >= 0)
        noteCells(changed.first, changed.last, SubItem::SortKey, SubItem::SortKey);
    m_lastSortPlain = allPlain;
    return allPlain;
}

// Writes the row's sort-key cell of its kept text and makes its key, plain where a plain
// collation is given, else the collator's.
void FileListStore::makeSortKey(
    FileRow& row, int subItem, const PlainCollation* plain, const QCollator& collator) const
{
    FileRow::SortCache& cache = row.m_sortCache;
    if (subItem == SubItem::Size)
        row.m_sortKey = cache.source;
    else
        writeNaturalSortKey(cache.source, row.m_sortKey, m_keyOrder);
    if (plain) {
        plain->makeKey(row.m_sortKey, cache.plainKey);
        cache.key.reset();
    } else {
        cache.key = std::make_unique<QCollatorSortKey>(caseFreeKey(collator, row.m_sortKey));
        cache.plainKey.clear();
    }
    cache.plainKeyed = plain != nullptr;
    cache.generation = m_collationGeneration;
}

const PlainCollation* FileListStore::plainCollation()
{
    if (m_plainGeneration != m_collationGeneration) {
        m_plainCollation = sharedPlainCollation(m_collator);
        m_plainGeneration = m_collationGeneration;
    }
    return m_plainCollation ? &*m_plainCollation : nullptr;
}

// Writes the rows' sort-key cells of their kept texts and makes their keys. After an action
// every row may need one, so many rows are shared among threads, each with a collator of its
// own: a collator is never used by two threads at once.
void FileListStore::makeCollationKeys(
    const std::vector<FileRow*>& rows, int subItem, const PlainCollation* plain)
{
    const auto work
        = [this, &rows, subItem, plain](const QCollator& collator, std::size_t from, std::size_t to) {
              for (std::size_t k = from; k < to; ++k)
                  makeSortKey(*rows[k], subItem, plain, collator);
          };
    // Only the collator's keys are costly to make on one thread.
    const std::size_t parts = partsFor(rows.size(), plain ? 8 * MinRowsPerThread : MinRowsPerThread);
    const CollatorOptions options(m_collator);
    runInParts(rows.size(), parts, [&](std::size_t part, std::size_t from, std::size_t to) {
        // Plain keys need no collator; the list's own is only passed along. A collator is
        // never used by two threads at once, so the first part alone, on this thread, uses it.
        if (plain || part == 0)
            work(m_collator, from, to);
        else
            work(options.make(), from, to);
    });
}

void FileListStore::sortByColumn(int subItem, bool byFolder)
{
    const bool byNumber
        = subItem == SubItem::Created || subItem == SubItem::Modified || subItem == SubItem::Size;
    std::vector<std::int64_t> numbers;
    std::vector<FolderText> folderTexts;
    const bool numbered = byNumber && updateNumberKeys(subItem, numbers, folderTexts);
    std::vector<QByteArrayView> plainKeys;
    const bool plain = !numbered && updateTextKeys(subItem, plainKeys, folderTexts);
    const std::vector<int> folders = byFolder ? folderRanks(folderTexts) : std::vector<int>(m_rows.size(), 0);
    std::vector<int> order;
    if (numbered) {
        std::vector<SortEntry<std::int64_t>> entries;
        entries.reserve(m_rows.size());
        for (std::size_t i = 0; i < m_rows.size(); ++i)
            entries.push_back({numbers[i], folders[i], static_cast<int>(i)});
        order = sortedOrder(entries, m_sortOrder, threeWay);
    } else if (plain) {
        std::vector<SortEntry<QByteArrayView>> entries;
        entries.reserve(m_rows.size());
        for (std::size_t i = 0; i < m_rows.size(); ++i)
            entries.push_back({plainKeys[i], folders[i], static_cast<int>(i)});
        order = sortedOrder(entries, m_sortOrder, PlainCollation::compare);
    } else {
        std::vector<SortEntry<const QCollatorSortKey*>> entries;
        entries.reserve(m_rows.size());
        for (std::size_t i = 0; i < m_rows.size(); ++i)
            entries.push_back({m_rows[i]->m_sortCache.key.get(), folders[i], static_cast<int>(i)});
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

std::vector<int> FileListStore::folderRanks() const
{
    std::vector<FolderText> folders;
    folders.reserve(m_rows.size());
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        if (i + RowsAhead < m_rows.size())
            prefetch(&m_rows[i + RowsAhead]->m_folder);
        const QString& folder = m_rows[i]->m_folder;
        folders.push_back({&folder, folder.constData(), folder.size()});
    }
    return folderRanks(folders);
}

// Each row's folder as its place among the distinct folders in the collator's order. The
// folders are numbered as they are met first, from what the pass over the rows saw of them.
std::vector<int> FileListStore::folderRanks(const std::vector<FolderText>& texts) const
{
    QHash<QString, int> numbers;
    std::vector<QString> folders;
    std::vector<int> ranks;
    ranks.reserve(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // Neighbours usually share one folder text; that saves hashing it again.
        if (i > 0 && texts[i].data == texts[i - 1].data && texts[i].size == texts[i - 1].size) {
            ranks.push_back(ranks.back());
            continue;
        }
        const QString& folder = *texts[i].text;
        const auto known = numbers.constFind(folder);
        if (known == numbers.cend()) {
            numbers.insert(folder, static_cast<int>(folders.size()));
            ranks.push_back(static_cast<int>(folders.size()));
            folders.push_back(folder);
        } else {
            ranks.push_back(*known);
        }
    }
    std::vector<std::pair<QCollatorSortKey, int>> distinct;
    distinct.reserve(folders.size());
    for (std::size_t k = 0; k < folders.size(); ++k)
        distinct.emplace_back(caseFreeKey(m_collator, folders[k]), static_cast<int>(k));
    std::sort(distinct.begin(), distinct.end(), [&folders](const auto& a, const auto& b) {
        const int order = a.first.compare(b.first);
        return order != 0
            ? order < 0
            : folders[static_cast<std::size_t>(a.second)] < folders[static_cast<std::size_t>(b.second)];
    });
    // Folders the collator holds equal share a rank, as equal texts would.
    std::vector<int> rankOf(folders.size());
    int rank = 0;
    for (std::size_t k = 0; k < distinct.size(); ++k) {
        if (k > 0 && distinct[k - 1].first.compare(distinct[k].first) != 0)
            ++rank;
        rankOf[static_cast<std::size_t>(distinct[k].second)] = rank;
    }
    for (int& each : ranks)
        each = rankOf[static_cast<std::size_t>(each)];
    return ranks;
}

void FileListStore::sortNames(QStringList& names)
{
    if (names.size() < 2)
        return;
    const PlainCollation* plain = plainCollation();
    if (plain && plain->sortNames(names))
        return;
    std::vector<int> order(static_cast<std::size_t>(names.size()));
    std::iota(order.begin(), order.end(), 0);
    QString natural;
    std::vector<QCollatorSortKey> keys;
    keys.reserve(order.size());
    for (const QString& name : std::as_const(names)) {
        writeNaturalSortKey(name, natural, m_keyOrder);
        keys.push_back(caseFreeKey(m_collator, natural));
    }
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        const int byKey = keys[static_cast<std::size_t>(a)].compare(keys[static_cast<std::size_t>(b)]);
        return byKey != 0 ? byKey < 0 : names.at(a) < names.at(b);
    });
    QStringList sorted;
    sorted.reserve(names.size());
    for (const int from : order)
        sorted.append(std::move(names[from]));
    names = std::move(sorted);
}

std::optional<PlainCollation> FileListStore::plainNameCollation()
{
    const PlainCollation* plain = plainCollation();
    return plain ? std::optional<PlainCollation>(*plain) : std::nullopt;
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
