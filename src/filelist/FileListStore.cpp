#include "filelist/FileListStore.h"

#include <algorithm>

#include "filelist/FileListObserver.h"
#include "filelist/detail/row_parts.h"
#include "filelist/detail/row_prefetch.h"

namespace kalvo {

FileListStore::FileListStore()
    : m_numbers(QLocale::system())
    , m_collator(m_numbers)
{
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
    m_keyOrder = keyOrderOf(m_collator);
}

FileListStore::~FileListStore() = default;

void FileListStore::setObserver(FileListObserver* observer)
{
    flush();
    m_observer = observer;
    m_shownRows = rowCount();
}

int FileListStore::indexOf(const QString& key) const
{
    const FileRow* row = rowOfKey(key, keyHash(key));
    return row ? row->m_index : -1;
}

std::size_t FileListStore::keyHash(const QString& key)
{
    return qHash(key, QHashSeed::globalSeed());
}

FileRow* FileListStore::rowOfKey(const QString& key, std::size_t hash) const
{
    return m_byKey.find(hash, [&key](const FileRow* row) { return row->m_key == key; });
}

void FileListStore::indexRow(FileRow* row)
{
    bool added = false;
    m_byKey.findOrAdd(
        row->m_keyHash, [row](const FileRow* other) { return other == row; }, row, added);
}

void FileListStore::unindexRow(FileRow* row)
{
    m_byKey.remove(row->m_keyHash, [row](const FileRow* other) { return other == row; });
}

QString FileListStore::text(int index, int subItem) const
{
    return row(index).text(subItem, m_numbers);
}

void FileListStore::setNumberLocale(const QLocale& locale)
{
    m_numbers = locale;
    if (m_collator.locale() != locale) {
        m_collator.setLocale(locale);
        m_keyOrder = keyOrderOf(m_collator);
        ++m_collationGeneration;
    }
    noteCells(0, rowCount() - 1, SubItem::Size, SubItem::Size);
    finishOperation();
}

void FileListStore::reserve(int rows)
{
    const auto wanted = static_cast<std::size_t>(std::max(rows, 0));
    if (wanted <= m_rows.capacity())
        return;
    // A walk through many small folders asks once per folder: growing by at least half keeps
    // that from copying the whole list each time. The index doubles on its own, so it takes
    // only what is asked: half again on top of its doubling would leave most of its slots
    // of a million rows empty.
    m_rows.reserve(std::max(wanted, m_rows.capacity() + m_rows.capacity() / 2));
    m_byKey.reserve(wanted);
}

bool FileListStore::appendRow(FileRow row)
{
    const std::size_t hash = keyHash(row.m_key);
    return appendRow(std::move(row), hash);
}

bool FileListStore::appendRow(FileRow row, std::size_t hash)
{
    Q_ASSERT(hash == keyHash(row.m_key));
    row.m_keyHash = hash;
    // Rows of one folder arrive together; they share one folder text.
    if (!m_rows.empty()) {
        const QString& last = m_rows.back()->m_folder;
        if (last.constData() != row.m_folder.constData() && last == row.m_folder)
            row.m_folder = last;
    }
    auto owned = std::make_unique<FileRow>(std::move(row));
    // One probe of the index both refuses a listed key and takes the new one: in a list of a
    // million rows each probe waits on memory.
    bool added = false;
    FileRow* const candidate = owned.get();
    m_byKey.findOrAdd(
        candidate->m_keyHash, [candidate](const FileRow* other) { return other->m_key == candidate->m_key; },
        candidate, added);
    if (!added)
        return false;
    closeReorder();
    owned->m_index = rowCount();
    m_rows.push_back(std::move(owned));
    finishOperation();
    return true;
}

bool FileListStore::insertRow(int index, FileRow row)
{
    row.m_keyHash = keyHash(row.m_key);
    if (index < 0 || index > rowCount() || rowOfKey(row.m_key, row.m_keyHash))
        return false;
    if (index == rowCount())
        return appendRow(std::move(row));
    flush();
    if (m_observer)
        m_observer->insertBegins(index, index);
    auto owned = std::make_unique<FileRow>(std::move(row));
    indexRow(owned.get());
    m_rows.insert(m_rows.begin() + index, std::move(owned));
    renumber(index, rowCount() - 1);
    m_shownRows = rowCount();
    if (m_observer)
        m_observer->insertEnded();
    return true;
}

bool FileListStore::setKey(int index, const QString& key)
{
    FileRow& target = *m_rows[static_cast<std::size_t>(index)];
    if (target.m_key == key)
        return true;
    // A rename run changes thousands of keys: only the new one is hashed, and the old entry
    // is found by the row's kept hash and the row itself, comparing no text.
    const std::size_t hash = keyHash(key);
    if (rowOfKey(key, hash))
        return false;
    unindexRow(&target);
    target.m_key = key;
    target.m_keyHash = hash;
    indexRow(&target);
    return true;
}

bool FileListStore::setText(int index, int subItem, const QString& text)
{
    if (!m_rows[static_cast<std::size_t>(index)]->setText(subItem, text))
        return false;
    noteCells(index, index, subItem, subItem);
    finishOperation();
    return true;
}

void FileListStore::setSelected(int index, bool selected)
{
    // The view's selection is mirrored here for the apply scope; it is no cell to report.
    m_rows[static_cast<std::size_t>(index)]->setSelected(selected);
}

void FileListStore::updateRow(int index, const std::function<void(FileRow&)>& change)
{
    change(*m_rows[static_cast<std::size_t>(index)]);
    noteCells(index, index, SubItem::ItemText, SubItem::Last);
    finishOperation();
}

void FileListStore::updateRows(const std::function<void(FileRow&)>& change, int firstSubItem, int lastSubItem)
{
    updateRows(0, rowCount() - 1, change, firstSubItem, lastSubItem);
}

void FileListStore::updateRows(
    int first, int last, const std::function<void(FileRow&)>& change, int firstSubItem, int lastSubItem)
{
    first = std::max(first, 0);
    last = std::min(last, rowCount() - 1);
    for (int i = first; i <= last; ++i) {
        if (i + int(RowsAhead) <= last)
            prefetchWhole(*m_rows[static_cast<std::size_t>(i) + RowsAhead]);
        change(*m_rows[static_cast<std::size_t>(i)]);
    }
    noteCells(first, last, firstSubItem, lastSubItem);
    finishOperation();
}

void FileListStore::updateRowsInParts(int first, int last, std::size_t parts,
    const std::function<void(std::size_t, FileRow&)>& change, int firstSubItem, int lastSubItem)
{
    first = std::max(first, 0);
    last = std::min(last, rowCount() - 1);
    const auto count = static_cast<std::size_t>(std::max(last - first + 1, 0));
    runInParts(
        count, std::max<std::size_t>(parts, 1), [&](std::size_t part, std::size_t from, std::size_t to) {
            const auto rowAt
                = [&](std::size_t i) -> FileRow& { return *m_rows[static_cast<std::size_t>(first) + i]; };
            for (std::size_t i = from; i < to; ++i) {
                if (i + RowsAhead < to)
                    prefetchWhole(rowAt(i + RowsAhead));
                change(part, rowAt(i));
            }
        });
    noteCells(first, last, firstSubItem, lastSubItem);
    finishOperation();
}

void FileListStore::removeRow(int index)
{
    if (index < 0 || index >= rowCount())
        return;
    flush();
    removeRange(index, index);
}

int FileListStore::removeRowsIf(const std::function<bool(const FileRow&)>& doomed)
{
    flush();
    std::vector<char> marks(m_rows.size(), 0);
    int count = 0;
    int first = -1;
    int last = -1;
    for (int i = 0; i < rowCount(); ++i) {
        if (!doomed(row(i)))
            continue;
        marks[static_cast<std::size_t>(i)] = 1;
        first = first < 0 ? i : first;
        last = i;
        ++count;
    }
    if (count == 0)
        return 0;
    if (last - first + 1 != count) {
        // Scattered rows move behind the others first, so that the view hears of one
        // reorder and one removal instead of one removal per row.
        std::vector<int> order;
        order.reserve(m_rows.size());
        for (int pass = 0; pass < 2; ++pass) {
            for (int i = 0; i < rowCount(); ++i) {
                if (marks[static_cast<std::size_t>(i)] == pass)
                    order.push_back(i);
            }
        }
        applyOrder(order);
        closeReorder();
        first = rowCount() - count;
        last = rowCount() - 1;
    }
    removeRange(first, last);
    return count;
}

void FileListStore::removeRange(int first, int last)
{
    if (m_observer)
        m_observer->removeBegins(first, last);
    for (int i = first; i <= last; ++i)
        unindexRow(m_rows[static_cast<std::size_t>(i)].get());
    m_rows.erase(m_rows.begin() + first, m_rows.begin() + last + 1);
    renumber(first, rowCount() - 1);
    m_shownRows = rowCount();
    if (m_observer)
        m_observer->removeEnded();
}

void FileListStore::clear()
{
    flush();
    if (m_observer)
        m_observer->resetBegins();
    m_rows.clear();
    m_byKey.clear();
    m_shownRows = 0;
    if (m_observer)
        m_observer->resetEnded();
}

void FileListStore::moveRow(int from, int to)
{
    if (from < 0 || from >= rowCount() || to < 0 || to >= rowCount() || from == to)
        return;
    flush();
    if (m_observer)
        m_observer->moveBegins(from, to);
    const auto begin = m_rows.begin();
    if (from < to)
        std::rotate(begin + from, begin + from + 1, begin + to + 1);
    else
        std::rotate(begin + to, begin + from, begin + from + 1);
    renumber(qMin(from, to), qMax(from, to));
    if (m_observer)
        m_observer->moveEnded();
}

void FileListStore::setRefreshCounts(int changed, int dirCount, int undoLevels)
{
    m_lngChanged = changed;
    m_lngDirCount = dirCount;
    m_lngUndoLevels = undoLevels;
}

void FileListStore::renumber(int first, int last)
{
    for (int i = first; i <= last; ++i)
        m_rows[static_cast<std::size_t>(i)]->m_index = i;
}

// Notification bookkeeping. Outside a batch each operation reports at its end; inside one,
// appends, reorders and cell changes wait for the end of the batch.

FileListStore::UpdateBatch::UpdateBatch(FileListStore& store)
    : m_store(store)
{
    ++m_store.m_batchDepth;
}

FileListStore::UpdateBatch::~UpdateBatch()
{
    if (--m_store.m_batchDepth == 0)
        m_store.flush();
}

void FileListStore::flush()
{
    closeReorder();
    flushAppends();
    flushCells();
}

void FileListStore::finishOperation()
{
    if (m_batchDepth == 0)
        flush();
}

void FileListStore::flushAppends()
{
    if (m_shownRows >= rowCount())
        return;
    const int first = m_shownRows;
    if (m_observer)
        m_observer->insertBegins(first, rowCount() - 1);
    m_shownRows = rowCount();
    if (m_observer)
        m_observer->insertEnded();
}

void FileListStore::openReorder()
{
    if (m_reorderOpen) {
        // Cells gathered during this reorder were counted in an order that changes now.
        if (m_dirtyFirstRow >= 0)
            noteCells(0, rowCount() - 1, m_dirtyFirstColumn, m_dirtyLastColumn);
        return;
    }
    flushCells();
    flushAppends();
    m_reorderOpen = true;
    if (m_observer)
        m_observer->reorderBegins();
}

void FileListStore::closeReorder()
{
    if (!m_reorderOpen)
        return;
    m_reorderOpen = false;
    if (m_observer)
        m_observer->reorderEnded();
}

void FileListStore::noteCells(int firstRow, int lastRow, int firstColumn, int lastColumn)
{
    if (lastRow < firstRow)
        return;
    if (m_dirtyFirstRow < 0) {
        m_dirtyFirstRow = firstRow;
        m_dirtyLastRow = lastRow;
        m_dirtyFirstColumn = firstColumn;
        m_dirtyLastColumn = lastColumn;
        return;
    }
    m_dirtyFirstRow = qMin(m_dirtyFirstRow, firstRow);
    m_dirtyLastRow = qMax(m_dirtyLastRow, lastRow);
    m_dirtyFirstColumn = qMin(m_dirtyFirstColumn, firstColumn);
    m_dirtyLastColumn = qMax(m_dirtyLastColumn, lastColumn);
}

void FileListStore::flushCells()
{
    if (m_dirtyFirstRow < 0)
        return;
    // Rows the observer has not been told of yet are reported whole when they appear.
    const int last = qMin(m_dirtyLastRow, m_shownRows - 1);
    if (m_observer && m_dirtyFirstRow <= last)
        m_observer->cellsChanged(m_dirtyFirstRow, last, m_dirtyFirstColumn, m_dirtyLastColumn);
    m_dirtyFirstRow = -1;
    m_dirtyLastRow = -1;
}

} // namespace kalvo
