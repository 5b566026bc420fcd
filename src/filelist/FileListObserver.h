#pragma once

namespace kalvo {

// What a view of the file list is told about its changes. Insertions, removals, moves,
// resets and reorders come in pairs around the change; cells are reported afterwards. The
// store reports each operation once: never one call per row.
class FileListObserver {
public:
    virtual ~FileListObserver() = default;

    // Rows first..last (0-based) are about to appear; on insertEnded they are there.
    // Rows appended during an update batch are reported together after they were added, so
    // an observer counts rows from these calls, not from the store.
    virtual void insertBegins(int first, int last) = 0;
    virtual void insertEnded() = 0;
    virtual void removeBegins(int first, int last) = 0;
    virtual void removeEnded() = 0;
    // The row at `from` moves so that it ends at index `to`.
    virtual void moveBegins(int from, int to) = 0;
    virtual void moveEnded() = 0;
    virtual void resetBegins() = 0;
    virtual void resetEnded() = 0;
    // The rows keep their identity (FileRow objects) while their order changes.
    virtual void reorderBegins() = 0;
    virtual void reorderEnded() = 0;
    virtual void cellsChanged(int firstRow, int lastRow, int firstColumn, int lastColumn) = 0;
};

} // namespace kalvo
