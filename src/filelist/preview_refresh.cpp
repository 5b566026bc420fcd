#include "filelist/preview_refresh.h"

#include <QSet>

#include "filelist/FileListStore.h"

namespace kalvo {

namespace {

// Marks changed rows, writes positions and tells whether an undo level is due.
bool markRows(FileListStore& store, ListViewStyle view, int& changed)
{
    bool levelDue = false;
    int position = 0;
    store.updateRows([&](FileRow& row) {
        row.setItemText(view == ListViewStyle::Icons ? row.newName() : QString());
        const bool change = row.hasChange();
        row.setMarked(change);
        if (change) {
            ++changed;
            levelDue = levelDue || row.newName() != row.snapshot();
        }
        row.setPosition(++position);
    });
    return levelDue;
}

int countFolders(const FileListStore& store)
{
    QSet<QString> folders;
    const QString* previous = nullptr;
    for (int i = 0; i < store.rowCount(); ++i) {
        const QString& folder = store.row(i).folder();
        // Neighbours usually share one folder text; that saves hashing it again.
        if (previous && previous->constData() == folder.constData() && previous->size() == folder.size())
            continue;
        folders.insert(folder);
        previous = &folder;
    }
    return static_cast<int>(folders.size());
}

// Sorts by folder once (the order that stays when no sort column is chosen), then sorts by
// the user's column again, or by the positions just written for the unsorted order.
void restoreOrder(FileListStore& store)
{
    const int remembered = store.sortKey();
    store.setSortKey(SubItem::Folder);
    store.sortRows();
    store.setSortKey(remembered);
    store.sortList(remembered + 1);
}

} // namespace

PreviewRefreshResult refreshPreviewRows(FileListStore& store, ListViewStyle view)
{
    FileListStore::UpdateBatch batch(store);
    PreviewRefreshResult result;
    result.rowCount = store.rowCount();
    if (markRows(store, view, result.lngChanged)) {
        store.updateRows(
            [](FileRow& row) { row.pushUndoLevel(); }, SubItem::Snapshot, SubItem::LastUndoLevel);
        result.undoLevelPushed = true;
    }
    result.lngDirCount = countFolders(store);
    restoreOrder(store);
    if (!store.isEmpty())
        result.lngUndoLevels = store.row(0).undoLevelCount();
    store.setRefreshCounts(result.lngChanged, result.lngDirCount, result.lngUndoLevels);
    store.resetAddedFilesCounter();
    return result;
}

void undoNewNames(FileListStore& store)
{
    store.updateRows([](FileRow& row) { row.stepBack(); }, SubItem::NewName, SubItem::LastUndoLevel);
}

void rejectNewNames(FileListStore& store)
{
    store.updateRows([](FileRow& row) { row.reject(); }, SubItem::NewName, SubItem::LastUndoLevel);
}

} // namespace kalvo
