#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QCollator>
#include <QHash>
#include <QLocale>
#include <QString>

#include "core/HashSlots.h"
#include "core/text_helpers.h"
#include "filelist/FileRow.h"
#include "filelist/detail/plain_collation.h"

namespace kalvo {

class FileListObserver;

enum class SortOrder {
    Ascending = 0,
    Descending = 1,
};

// The rows of the main file list, the program's only store of per-file state, in the order
// every part of the program walks them. Rows are reached by 0-based index or by key (the
// absolute path, compared case-sensitively, unique). The store sorts itself: views show its
// order and keep none of their own. Every operation reports to the observer once.
class FileListStore final {
public:
    FileListStore();
    ~FileListStore();
    FileListStore(const FileListStore&) = delete;
    FileListStore& operator=(const FileListStore&) = delete;

    // One observer at a time (the list model); nullptr for none.
    void setObserver(FileListObserver* observer);
    FileListObserver* observer() const { return m_observer; }

    int rowCount() const { return static_cast<int>(m_rows.size()); }
    bool isEmpty() const { return m_rows.empty(); }
    const FileRow& row(int index) const { return *m_rows[static_cast<std::size_t>(index)]; }
    // The index of the row with this key, or -1.
    int indexOf(const QString& key) const;
    bool contains(const QString& key) const { return rowOfKey(key, keyHash(key)) != nullptr; }
    // The same for a key whose keyHash is known.
    bool contains(const QString& key, std::size_t hash) const { return rowOfKey(key, hash) != nullptr; }
    // The hash the list indexes a key by; the same on every thread.
    static std::size_t keyHash(const QString& key);
    // Starts fetching what a look-up of a key of this hash will read; a caller that adds many
    // rows calls it some keys ahead, so that the index of a large list is not waited on row
    // by row.
    void prefetchKey(std::size_t hash) const { m_byKey.prefetch(hash); }

    // Sub-item k of a row as the list shows it (0 = the item's own text); sizes take the
    // number locale's thousands separators.
    QString text(int index, int subItem) const;
    const QLocale& numberLocale() const { return m_numbers; }
    // The locale of the interface language: numbers are written in it, and texts sort in its
    // order (an umlaut with its base letter).
    void setNumberLocale(const QLocale& locale);

    // Makes room for this many rows in all, so that a large intake grows nothing row by row.
    void reserve(int rows);
    // Adds a row at the end; false (and nothing added) when its key is listed already.
    bool appendRow(FileRow row);
    // The same for a row whose key's keyHash the caller has made already (on another thread,
    // say, where its text was at hand).
    bool appendRow(FileRow row, std::size_t hash);
    // Adds a row so that it ends at `index` (0 to rowCount()); false when the key is listed
    // already or the index lies outside the list.
    bool insertRow(int index, FileRow row);

    // Gives a row a new key; false when another row holds that key.
    bool setKey(int index, const QString& key);
    // False when the sub-item refuses the text (see FileRow::setText).
    bool setText(int index, int subItem, const QString& text);
    void setSelected(int index, bool selected);
    // Changes one row, every row, or the rows first..last through `change`; reported as one
    // change of the sub-items firstSubItem..lastSubItem.
    void updateRow(int index, const std::function<void(FileRow&)>& change);
    void updateRows(const std::function<void(FileRow&)>& change, int firstSubItem = SubItem::ItemText,
        int lastSubItem = SubItem::Last);
    void updateRows(int first, int last, const std::function<void(FileRow&)>& change,
        int firstSubItem = SubItem::ItemText, int lastSubItem = SubItem::Last);

    // Changes the rows first..last as updateRows does, with a long list split into `parts`
    // (see partsFor) that run side by side, each on a thread of its own: `change(part, row)`
    // meets the rows of a part in order and must touch nothing but its row and what belongs
    // to its part. The same rows and parts are split the same way every time.
    void updateRowsInParts(int first, int last, std::size_t parts,
        const std::function<void(std::size_t part, FileRow&)>& change, int firstSubItem = SubItem::ItemText,
        int lastSubItem = SubItem::Last);

    void removeRow(int index);
    // Removes every row for which `doomed` is true in one pass; returns how many.
    int removeRowsIf(const std::function<bool(const FileRow&)>& doomed);
    void clear();

    // Moves the row at `from` so that it ends at index `to`.
    void moveRow(int from, int to);

    // The list control's sort state: the sub-item it sorts by (0 to 20) and the direction.
    int sortKey() const { return m_sortKey; }
    void setSortKey(int subItem) { m_sortKey = qBound(0, subItem, int(SubItem::Last)); }
    SortOrder sortOrder() const { return m_sortOrder; }
    void setSortOrder(SortOrder order) { m_sortOrder = order; }
    // Sorts once by the sort key in the sort order, comparing texts without regard to case in
    // the order of the number locale's language; rows with equal texts keep their order. The
    // position column sorts by its number.
    void sortRows();
    // Sorts by a list column: 2 to 8 through the sort-key cell (natural keys of the texts,
    // the size tag for column 8), 21 by position. Other columns change nothing and give
    // false. Afterwards the sort key names the column (column - 1).
    bool sortList(int column);
    // Puts names in the order a sort by the name column gives them: by their natural keys,
    // without regard to case, in the list's collation; names it holds equal by their code
    // points, so that the order never depends on the order they came in.
    void sortNames(QStringList& names);
    // The list's plain collation, to sort plain names as sortNames does on another thread
    // (PlainCollation::sortNames); nothing where the collation has no plain form.
    std::optional<PlainCollation> plainNameCollation();
    // The order a preview refresh restores, in one sort: by the sort key's column (as
    // sortList), rows of equal keys by folder, rows equal in both in their present order.
    // Unsorted (the position key) the order stays; a key of no column sorts by folder.
    void restoreSortOrder();

    // The counts of the last preview refresh.
    int lngChanged() const { return m_lngChanged; }
    int lngDirCount() const { return m_lngDirCount; }
    int lngUndoLevels() const { return m_lngUndoLevels; }
    void setRefreshCounts(int changed, int dirCount, int undoLevels);
    // The added-files counter of the status bar: files added since the last refresh.
    int addedFilesCounter() const { return m_addedFiles; }
    int countAddedFile() { return ++m_addedFiles; }
    void resetAddedFilesCounter() { m_addedFiles = 0; }

    // Within a batch, appends, reorders and cell changes are gathered and reported once
    // when the outermost batch ends (or at flush()).
    class UpdateBatch final {
    public:
        explicit UpdateBatch(FileListStore& store);
        ~UpdateBatch();
        UpdateBatch(const UpdateBatch&) = delete;
        UpdateBatch& operator=(const UpdateBatch&) = delete;

    private:
        FileListStore& m_store;
    };
    // Reports what a running batch has gathered so far, so that a view can show progress.
    void flush();

private:
    // The row indexed under `key` (of hash `hash`), or nullptr.
    FileRow* rowOfKey(const QString& key, std::size_t hash) const;
    void indexRow(FileRow* row);
    void unindexRow(FileRow* row);

    void renumber(int first, int last);
    void applyOrder(const std::vector<int>& order);
    // A row's folder text as a pass over the rows met it: the string and where its text lies.
    struct FolderText final {
        const QString* text = nullptr;
        const QChar* data = nullptr;
        qsizetype size = 0;
    };
    bool updateNumberKeys(int subItem, std::vector<std::int64_t>& keys, std::vector<FolderText>& folders);
    bool updateTextKeys(
        int subItem, std::vector<QByteArrayView>& plainKeys, std::vector<FolderText>& folders);
    void makeCollationKeys(const std::vector<FileRow*>& rows, int subItem, const PlainCollation* plain);
    void makeSortKey(FileRow& row, int subItem, const PlainCollation* plain, const QCollator& collator) const;
    const PlainCollation* plainCollation();
    void sortByColumn(int subItem, bool byFolder);
    std::vector<int> folderRanks() const;
    std::vector<int> folderRanks(const std::vector<FolderText>& folders) const;
    void openReorder();
    void closeReorder();
    void flushAppends();
    void flushCells();
    void noteCells(int firstRow, int lastRow, int firstColumn, int lastColumn);
    void finishOperation();
    void removeRange(int first, int last);

    std::vector<std::unique_ptr<FileRow>> m_rows;
    // The rows by key; each row keeps its key's hash, so that a rename run, which changes
    // thousands of keys, hashes only the new ones.
    HashSlots<FileRow*, nullptr> m_byKey;
    QLocale m_numbers;
    QCollator m_collator;
    // Raised when the collator changes, so that every row's kept sort key is made anew.
    int m_collationGeneration = 0;
    // The order the collator's sort keys compare natural keys in, which marks their long
    // numbers.
    KeyOrder m_keyOrder = KeyOrder::Collation;
    // The collator's plain collation, found once for each generation when first wanted.
    std::optional<PlainCollation> m_plainCollation;
    int m_plainGeneration = -1;
    // Whether the last sort by a text found every text plain.
    bool m_lastSortPlain = true;
    FileListObserver* m_observer = nullptr;

    int m_sortKey = 0;
    SortOrder m_sortOrder = SortOrder::Ascending;
    int m_lngChanged = 0;
    int m_lngDirCount = 0;
    int m_lngUndoLevels = 0;
    int m_addedFiles = 0;

    // Notification state: rows the observer knows, an open reorder, gathered cell changes.
    int m_batchDepth = 0;
    int m_shownRows = 0;
    bool m_reorderOpen = false;
    int m_dirtyFirstRow = -1;
    int m_dirtyLastRow = -1;
    int m_dirtyFirstColumn = 0;
    int m_dirtyLastColumn = 0;
};

} // namespace kalvo
