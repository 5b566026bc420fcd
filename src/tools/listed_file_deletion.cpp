#include "tools/listed_file_deletion.h"

#include <QFileInfo>

#include "tools/FileListRows.h"

namespace kalvo {

namespace {

// Whether anything stands at the path, a dangling link included.
bool entryExists(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

bool isRealFolder(const QString& path)
{
    const QFileInfo info(path);
    return info.isDir() && !info.isSymLink();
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
        if (isRealFolder(path))
            refused.push_back(ItemReport {path, {}, ItemOutcome::Failed,
                Error {ErrorCode::PathAccess, path,
                    QStringLiteral("The path is a folder now; it was not deleted")}});
        else if (entryExists(path))
            request.sources.append(path);
    }
    if (!request.sources.isEmpty())
        result.report = run(request);
    result.report.items.insert(result.report.items.end(), refused.begin(), refused.end());

    QStringList gone;
    for (const QString& path : paths) {
        if (!entryExists(path))
            gone.append(path);
    }
    if (!gone.isEmpty())
        rows.removeRows(gone);
    result.removedRows = int(gone.size());
    return result;
}

} // namespace kalvo
