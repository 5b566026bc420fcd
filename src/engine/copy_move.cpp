/*
 * Copies or moves the listed files into a target folder and then brings the list in line with the
 * result. runCopyMove first has planCopyMove work out the rows, source paths and target paths as
 * three parallel lists, and a refusal in that plan ends the run before any file is touched.
 * Otherwise the lists go to the runOperation hook as one operation, and its report, looked up by
 * source path, decides which rows are pointed at their new files. Taking changes by copy also runs
 * the rename step, whereas plain copies and moves only have their rows follow the files.
 */
#include "engine/copy_move.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include "app/folder_path.h"
#include "engine/new_name_check.h"
#include "engine/rename_run.h"
#include "filelist/FileListStore.h"

namespace kalvo {

namespace {

// True when the copy itself gets the new name. With RenameOriginal the copy keeps the current
// name, and the new name goes to the original in the later rename run.
bool namesOnCopy(const CopyMoveRequest& request)
{
    return request.job == CopyMoveJob::TakeChangesByCopy && request.naming != CopyNaming::RenameOriginal;
}

// The name a row's file takes in the target folder.
const QString& targetName(const FileRow& row, const CopyMoveRequest& request)
{
    return namesOnCopy(request) ? row.newName() : row.currentName();
}

// Taking changes by copy ignores the scope: every row takes part.
bool takesPart(const FileListStore& store, const CopyMoveRequest& request, int index)
{
    return request.job == CopyMoveJob::TakeChangesByCopy || rowTakesPart(store, request.scope, index);
}

// Paths with every link in their folder resolved, so that a folder reached through a link
// is recognised; a folder that does not exist stays as it is. Each folder is resolved once.
class ResolvedPaths final {
public:
    QString of(const QString& path)
    {
        // Only the folder is resolved and the file name is put back as given, so a file that is
        // itself a link keeps its own path.
        const QFileInfo info(path);
        auto known = m_folders.constFind(info.path());
        if (known == m_folders.constEnd()) {
            // canonicalFilePath gives an empty string for a folder that does not exist, hence the
            // fallback to the cleaned path.
            const QString real = QFileInfo(info.path()).canonicalFilePath();
            known = m_folders.insert(
                info.path(), addBackslash(real.isEmpty() ? QDir::cleanPath(info.path()) : real));
        }
        return *known + info.fileName();
    }

private:
    QHash<QString, QString> m_folders;
};

std::optional<CopyMoveRefusal> findDuplicate(const FileListStore& store, const CopyMoveRequest& request)
{
    // The first row that takes part whose name a later row repeats, as a pairwise walk
    // would find it; a later row counts whether it takes part or not, except when every
    // row takes part anyway.
    QHash<QString, int> lastIndexOf;
    // A later insert overwrites an earlier one, leaving the last index of each name. For the names
    // a, b, a the entry for "a" is 2, so row 0 is refused (2 > 0), while row 2 alone would not be
    // (2 > 2 fails).
    for (int i = 0; i < store.rowCount(); ++i)
        lastIndexOf.insert(targetName(store.row(i), request), i);
    for (int i = 0; i < store.rowCount(); ++i) {
        const QString& name = targetName(store.row(i), request);
        if (takesPart(store, request, i) && lastIndexOf.value(name) > i)
            return CopyMoveRefusal {QStringLiteral("MsgText26"), {name}};
    }
    return std::nullopt;
}

// Refuses targets that would land on a file being copied or moved, or on another file in the list.
// Sources are kept both as written and resolved, and each target is tried both ways, so two routes
// to one folder still match.
std::optional<CopyMoveRefusal> findTargetClash(const FileListStore& store, const CopyMovePlan& plan)
{
    ResolvedPaths resolved;
    QSet<QString> sources;
    for (const QString& source : plan.sources) {
        sources.insert(source);
        sources.insert(resolved.of(source));
    }
    QStringList ontoSource;
    QStringList ontoListed;
    for (const QString& target : plan.targets) {
        const QString real = resolved.of(target);
        if (sources.contains(target) || sources.contains(real))
            ontoSource.append(target);
        else if (store.contains(target) || store.contains(real))
            ontoListed.append(target);
    }
    // All clashing targets are gathered first so that the refusal can name them together; a clash
    // with a source is reported ahead of one with a listed file.
    if (!ontoSource.isEmpty())
        return CopyMoveRefusal {QStringLiteral("MsgCopyOntoSource"), ontoSource};
    if (!ontoListed.isEmpty())
        return CopyMoveRefusal {QStringLiteral("MsgCopyOntoListed"), ontoListed};
    return std::nullopt;
}

// The report of each source, by its path.
QHash<QString, const ItemReport*> itemsBySource(const FileOperationReport& report)
{
    QHash<QString, const ItemReport*> items;
    for (const ItemReport& item : report.items)
        items.insert(item.source, &item);
    return items;
}

// Gives nothing for a source that is missing from the report or did not end as Done. The pointers
// lead into the report's own items, so the report must stay unchanged while the map is in use.
const ItemReport* doneItem(const QHash<QString, const ItemReport*>& items, const QString& source)
{
    const ItemReport* item = items.value(QDir::cleanPath(source));
    return item && item->outcome == ItemOutcome::Done ? item : nullptr;
}

// Points the row to the file at `target`; false (and the row unchanged) when another row
// holds that path already.
bool pointRowTo(FileListStore& store, int index, const QString& target)
{
    const QFileInfo info(target);
    // The key goes first because it is the step that can fail; folder and name are written only
    // once the path is accepted.
    if (!store.setKey(index, target))
        return false;
    store.updateRow(index, [&](FileRow& row) {
        row.setFolder(addBackslash(info.path()));
        row.setCurrentName(info.fileName());
    });
    return true;
}

void takeChangesByCopy(FileListStore& store, const CopyMoveRequest& request, const CopyMovePlan& plan,
    const CopyMoveHooks& hooks, CopyMoveOutcome& outcome)
{
    // Rows are told apart by identity: the rename run changes keys, and its window may take
    // renamed rows out of the list.
    QHash<const FileRow*, QString> copies;
    const auto items = itemsBySource(outcome.report);
    for (std::size_t i = 0; i < plan.rows.size(); ++i) {
        if (const ItemReport* item = doneItem(items, plan.sources[qsizetype(i)]))
            copies.insert(&store.row(plan.rows[i]), item->target);
    }
    // With RenameCopy the new name is already on the copy and the originals stay as they are, so
    // no rename run is needed.
    if (request.naming != CopyNaming::RenameCopy) {
        if (hooks.renameFiles)
            hooks.renameFiles();
        else
            renameFiles(store, AllRows);
    }
    FileListStore::UpdateBatch batch(store);
    for (int index = 0; index < store.rowCount(); ++index) {
        const auto copy = copies.constFind(&store.row(index));
        // pointRowTo changes the row, so it stands last and runs only for a row that has a
        // finished copy and is not to stay with its original.
        if (request.naming != CopyNaming::RenameOriginal && copy != copies.constEnd()
            && pointRowTo(store, index, *copy)) {
            // The row now stands for the copy, which already bears its new name, so no change is
            // left pending.
            store.updateRow(index, [](FileRow& row) { row.setNewName(row.currentName()); });
            ++outcome.repointedRows;
        }
        // Undo levels are emptied for every row still in the list, copied or not.
        store.updateRow(index, [](FileRow& row) {
            for (int level = 1; level <= MaxUndoLevels; ++level)
                row.setUndoLevel(level, QString());
        });
    }
}

void followCopiedOrMovedFiles(
    FileListStore& store, const CopyMoveRequest& request, const CopyMovePlan& plan, CopyMoveOutcome& outcome)
{
    // Without updateList, a plain copy leaves the rows on the originals.
    if (request.job == CopyMoveJob::CopyFiles && !request.updateList)
        return;
    const auto items = itemsBySource(outcome.report);
    QList<std::pair<const FileRow*, QString>> moves;
    for (std::size_t i = 0; i < plan.rows.size(); ++i) {
        if (const ItemReport* item = doneItem(items, plan.sources[qsizetype(i)]))
            moves.append({&store.row(plan.rows[i]), item->target});
    }
    FileListStore::UpdateBatch batch(store);
    // The row's index is asked for at the moment of writing, not taken from the plan. New names
    // and undo levels are not reset here, unlike after taking changes by copy.
    for (const auto& [row, target] : moves) {
        if (pointRowTo(store, row->index(), target))
            ++outcome.repointedRows;
    }
}

} // namespace

std::optional<CopyMoveJob> copyMoveJob(const QString& tag)
{
    if (tag == u"frmSelAction")
        return CopyMoveJob::TakeChangesByCopy;
    if (tag == u"frmCopyFiles")
        return CopyMoveJob::CopyFiles;
    if (tag == u"frmMoveFiles")
        return CopyMoveJob::MoveFiles;
    return std::nullopt;
}

// Reads the store but changes neither it nor the files. Refusals are tried in order: bad names,
// duplicate names, then target clashes, and the first kind found is the one reported.
CopyMovePlan planCopyMove(const FileListStore& store, const CopyMoveRequest& request)
{
    CopyMovePlan plan;
    const QString folder = addBackslash(request.targetFolder);
    QStringList badNames;
    for (int i = 0; i < store.rowCount(); ++i) {
        if (!takesPart(store, request, i))
            continue;
        const FileRow& row = store.row(i);
        const QString& name = targetName(row, request);
        if (!checkNewName(request.targetFolder, name))
            badNames.append(name);
        plan.rows.push_back(i);
        plan.sources.append(addBackslash(row.folder()) + row.currentName());
        plan.targets.append(folder + name);
    }
    if (!badNames.isEmpty())
        plan.refusal = CopyMoveRefusal {QStringLiteral("MsgCopyBadName"), badNames};
    else if (auto duplicate = findDuplicate(store, request))
        plan.refusal = duplicate;
    else
        plan.refusal = findTargetClash(store, plan);
    return plan;
}

CopyMoveOutcome runCopyMove(FileListStore& store, const CopyMoveRequest& request, const CopyMoveHooks& hooks)
{
    CopyMoveOutcome outcome;
    const CopyMovePlan plan = planCopyMove(store, request);
    if (plan.refusal) {
        outcome.status = CopyMoveStatus::Refused;
        outcome.refusal = plan.refusal;
        return outcome;
    }
    FileOperationRequest operation;
    operation.kind
        = request.job == CopyMoveJob::MoveFiles ? FileOperationKind::Move : FileOperationKind::Copy;
    operation.sources = plan.sources;
    operation.targets = plan.targets;
    operation.targetMode = TargetMode::PerItem;
    operation.collision = CollisionMode::Ask;
    operation.sourceNames = SourceNames::Literal;
    // With no row taking part the hook is not called and the report stays empty. Otherwise the
    // hook is called without a test, so the caller has to supply it.
    if (!plan.sources.isEmpty())
        outcome.report = hooks.runOperation(operation);

    if (request.job == CopyMoveJob::TakeChangesByCopy) {
        // Stopping here keeps the rename run from starting after an aborted copy; the rows stay as
        // they were. For plain copies and moves an abort does not end the run, so rows whose files
        // were finished still follow them.
        if (outcome.report.aborted) {
            outcome.status = CopyMoveStatus::Aborted;
            return outcome;
        }
        takeChangesByCopy(store, request, plan, hooks, outcome);
    } else {
        followCopiedOrMovedFiles(store, request, plan, outcome);
    }
    return outcome;
}

} // namespace kalvo
