#include "filelist/preview_refresh.h"

#include <algorithm>
#include <vector>

#include <QSet>

#include "core/text_helpers.h"
#include "filelist/FileListStore.h"
#include "filelist/detail/row_parts.h"

namespace kalvo {

namespace {

struct Marked final {
    int changed = 0;
    int folders = 0;
    bool levelPushed = false;
};

// What one part of the rows found.
struct PartMarks final {
    int firstRow = -1;
    int changed = 0;
    // The first row of the part from which on the rows took their undo level, or -1.
    int firstDue = -1;
    // The folders of the part, once for each run of rows that share one folder text.
    std::vector<const QString*> folders;
};

// Marks changed rows, writes positions, counts the folders (each distinct folder once,
// compared exactly) and pushes an undo level when one is due: when a changed row's new name
// moved on from its snapshot. Every row is read in one pass where it can be: within each part
// of the list, the rows from the first such row on take their level in that pass, the rows
// before it in a second one.
Marked markRows(FileListStore& store, ListViewStyle view)
{
    const std::size_t partCount = partsFor(static_cast<std::size_t>(store.rowCount()));
    std::vector<PartMarks> parts(partCount);
    store.updateRowsInParts(0, store.rowCount() - 1, partCount, [&](std::size_t part, FileRow& row) {
        PartMarks& marks = parts[part];
        if (marks.firstRow < 0)
            marks.firstRow = row.index();
        if (view == ListViewStyle::Icons)
            row.setItemText(row.newName());
        else if (!row.itemText().isNull())
            row.setItemText(QString());
        const bool change = row.hasChange();
        row.setMarked(change);
        if (change) {
            ++marks.changed;
            if (marks.firstDue < 0 && !sameText(row.newName(), row.snapshot()))
                marks.firstDue = row.index();
        }
        if (marks.firstDue >= 0)
            row.pushUndoLevel();
        row.setPosition(row.index() + 1);
        const QString& folder = row.folder();
        // Neighbours usually share one folder text; that saves hashing it again.
        if (marks.folders.empty() || marks.folders.back()->constData() != folder.constData()
            || marks.folders.back()->size() != folder.size())
            marks.folders.push_back(&folder);
    });
    Marked result;
    QSet<QString> folders;
    for (const PartMarks& marks : parts) {
        result.changed += marks.changed;
        result.levelPushed = result.levelPushed || marks.firstDue >= 0;
        for (const QString* folder : marks.folders)
            folders.insert(*folder);
    }
    result.folders = static_cast<int>(folders.size());
    const auto pushedInPass = [&](std::size_t part, const FileRow& row) {
        return parts[part].firstDue >= 0 && row.index() >= parts[part].firstDue;
    };
    const bool rowsBehind = std::any_of(
        parts.begin(), parts.end(), [](const PartMarks& marks) { return marks.firstDue != marks.firstRow; });
    if (result.levelPushed && rowsBehind) {
        store.updateRowsInParts(
            0, store.rowCount() - 1, partCount,
            [&](std::size_t part, FileRow& row) {
                if (!pushedInPass(part, row))
                    row.pushUndoLevel();
            },
            SubItem::Snapshot, SubItem::LastUndoLevel);
    }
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
