/*
 * Starts a rename run and carries a single row's rename back into the list. Both kinds of run
 * share one RenameContext, which takes the store and hooks and gathers the report. The history is
 * opened before either begins.
 */
#include "engine/rename_run.h"

#include <QSet>

#include "app/folder_path.h"
#include "engine/detail/RenameContext.h"
#include "engine/new_name_check.h"
#include "filelist/FileListStore.h"
#include "platform/file_system.h"

namespace kalvo {

namespace detail {

void renameOneRow(RenameContext& context, int index)
{
    FileListStore& store = context.store();
    if (index < 0 || index >= store.rowCount())
        return;
    const FileRow& row = store.row(index);
    if (row.hasChange()) {
        const QString folder = row.folder();
        const QString oldName = row.currentName();
        const QString newName = row.newName();
        const QString source = addBackslash(folder) + oldName;
        const QString target = addBackslash(folder) + newName;
        Result<void> renamed;
        if (!checkNewName(addBackslash(folder), newName).ok()) {
            context.refuse(addBackslash(folder), newName, source);
            return;
        }
        if (context.heldByOtherRow(target, index)) {
            // A clash within the list is reported as a taken name, with neither history nor disk
            // touched.
            renamed = errorFromErrno(EEXIST, target);
        } else {
            const Result<HistorySpan> line = context.writeHistory(index, folder, oldName, newName);
            if (!line.ok() && context.stopped()) {
                context.leftByStop(source, target);
                return;
            }
            renamed = context.rename(addBackslash(folder), row.folderIdentity(), oldName, newName);
            // The line went in first, so a failed rename takes it back. A rename done without its
            // line still counts, and only the line is reported.
            if (!renamed.ok() && line.ok())
                context.eraseHistory(line.value());
            else if (renamed.ok() && !line.ok())
                context.lineNotWritten(line.error());
        }
        if (!renamed.ok()) {
            context.fail(renamed.error(), source, target);
        } else {
            // Skipped after a failure, so the row goes on naming the file where it is.
            store.setKey(index, target);
            store.updateRow(index, [&](FileRow& changed) { changed.setCurrentName(newName); });
        }
    }
    // A row without a change gets here too.
    if (context.report().hasFailures())
        return;
    store.updateRow(index, [](FileRow& changed) {
        const QString name = changed.newName();
        if (!changed.snapshot().isEmpty())
            changed.setSnapshot(name);
        // Levels count from 1. With new name "c", levels "a", "b" and empty become "c", "c" and
        // empty.
        for (int level = 1; level <= MaxUndoLevels; ++level) {
            if (!changed.undoLevel(level).isEmpty())
                changed.setUndoLevel(level, name);
        }
    });
}

} // namespace detail

RenameReport renameFiles(FileListStore& store, int row, const RenameHooks& hooks)
{
    // Declared before the context, so it outlives it and spans every row change of the run.
    FileListStore::UpdateBatch batch(store);
    detail::RenameContext context(store, hooks);
    context.openHistory();
    if (row == AllRows)
        detail::renameAllRows(context);
    else
        detail::renameOneRow(context, row);
    // The context ends here, so its lists are moved out, not copied.
    return std::move(context.report());
}

int removeRenamedRows(FileListStore& store, const QStringList& renamedKeys)
{
    // Repeated keys collapse in the set; the result counts rows removed, not keys given.
    const QSet<QString> keys(renamedKeys.begin(), renamedKeys.end());
    return store.removeRowsIf([&keys](const FileRow& row) { return keys.contains(row.key()); });
}

} // namespace kalvo
