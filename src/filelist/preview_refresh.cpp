#include "filelist/preview_refresh.h"

#include <QSet>

#include "filelist/FileListStore.h"

namespace kalvo {

namespace {

struct Marked final {
    int changed = 0;
    int folders = 0;
    bool levelPushed = false;
};

// Marks changed rows, writes positions, counts the folders (each distinct folder once,
// compared exactly) and pushes an undo level when one is due: when a changed row's new name
// moved on from its snapshot. Every row is read in one pass where it can be: the rows from
// the first such row on take their level in that pass, the rows before it in a second one.
Marked markRows(FileListStore& store, ListViewStyle view)
{
    Marked result;
    int position = 0;
    int firstDue = -1;
    QSet<QString> folders;
    const QString* previousFolder = nullptr;
    store.updateRows([&](FileRow& row) {
        row.setItemText(view == ListViewStyle::Icons ? row.newName() : QString());
        const bool change = row.hasChange();
        row.setMarked(change);
        if (change) {
            ++result.changed;
            if (firstDue < 0 && row.newName() != row.snapshot())
                firstDue = position;
        }
        if (firstDue >= 0)
            row.pushUndoLevel();
        row.setPosition(++position);
        const QString& folder = row.folder();
        // Neighbours usually share one folder text; that saves hashing it again.
        if (!previousFolder || previousFolder->constData() != folder.constData()
            || previousFolder->size() != folder.size())
            folders.insert(folder);
        previousFolder = &folder;
    });
    if (firstDue > 0) {
        store.updateRows(
            0, firstDue - 1, [](FileRow& row) { row.pushUndoLevel(); }, SubItem::Snapshot,
            SubItem::LastUndoLevel);
    }
    result.folders = static_cast<int>(folders.size());
    result.levelPushed = firstDue >= 0;
    return result;
}

} // namespace

PreviewRefreshResult refreshPreviewRows(FileListStore& store, ListViewStyle view)
{
    FileListStore::UpdateBatch batch(store);
    PreviewRefreshResult result;
    result.rowCount = store.rowCount();
    const Marked marked = markRows(store, view);
    result.lngChanged = marked.changed;
    result.lngDirCount = marked.folders;
    result.undoLevelPushed = marked.levelPushed;
    store.restoreSortOrder();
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
