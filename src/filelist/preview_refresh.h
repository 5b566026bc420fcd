#pragma once

namespace kalvo {

class FileListStore;

// The views of the main list; only the icon view labels rows with their new names.
enum class ListViewStyle {
    Details,
    DetailsIcons,
    Icons,
};

// What a preview refresh found, and so what the window enables.
struct PreviewRefreshResult final {
    int rowCount = 0;
    int lngChanged = 0;
    int lngDirCount = 0;
    int lngUndoLevels = 0;
    bool undoLevelPushed = false;

    bool hasRows() const { return rowCount > 0; }
    // Take and reject changes.
    bool canTakeChanges() const { return lngChanged > 0; }
    bool canUndo() const { return rowCount > 0 && lngUndoLevels > 0; }
};

// The list's part of refreshPreview: marks the changed rows, pushes an undo level when a
// changed row's new name moved on from its snapshot, writes the positions, sorts by folder
// and then restores the user's sort, and counts rows, changes, folders (each distinct folder
// once, compared exactly) and the first row's undo levels. The counts are kept in the store
// and the added-files counter goes back to 0. Reported to the view as one operation.
PreviewRefreshResult refreshPreviewRows(FileListStore& store, ListViewStyle view);

// Undo: every row's new name and snapshot step back one level. A row without a level gets
// its current name back. The caller refreshes the preview afterwards.
void undoNewNames(FileListStore& store);
// Reject: every row's new name and snapshot become its current name; all levels go.
void rejectNewNames(FileListStore& store);

} // namespace kalvo
