#include "tools/listed_file_deletion.h"

#include <QFileInfo>
#include <QSet>

#include "tools/FileListRows.h"

namespace kalvo {

namespace {

// Whether anything stands at the path, a dangling link included.
bool entryExists(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

} // namespace

ListedDeletion deleteListedFiles(FileListRows& rows, DeleteMode mode, const FileOperationRunner& run)
{
    ListedDeletion result;
    QStringList paths;
    for (int row = 1; row <= rows.rowCount(); ++row) {
        if (isRowInApplyScope(rows, row))
            paths.append(rows.rowKey(row));
    }
    if (paths.isEmpty())
        return result;

    FileOperationRequest request;
    request.kind = FileOperationKind::Delete;
    request.deleteMode = mode;
    request.confirmation = DeleteConfirmation::Ask;
    request.sourceNames = SourceNames::Literal;
    std::vector<ItemReport> refused;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (info.isDir() && !info.isSymLink())
            refused.push_back(ItemReport {path, {}, ItemOutcome::Failed,
                Error {ErrorCode::PathAccess, path,
                    QStringLiteral("The path is a folder now; it was not deleted")}});
        else if (info.exists() || info.isSymLink())
            request.sources.append(path);
    }
    if (!request.sources.isEmpty())
        result.report = run(request);
    result.report.items.insert(result.report.items.end(), refused.begin(), refused.end());

    // A file reported done is gone; every other one is looked for on the disk.
    QSet<QString> done;
    for (const ItemReport& item : result.report.items) {
        if (item.outcome == ItemOutcome::Done)
            done.insert(item.source);
    }
    QStringList gone;
    for (const QString& path : paths) {
        if (done.contains(path) || !entryExists(path))
            gone.append(path);
    }
    if (!gone.isEmpty())
        rows.removeRows(gone);
    result.removedRows = int(gone.size());
    return result;
}

} // namespace kalvo
