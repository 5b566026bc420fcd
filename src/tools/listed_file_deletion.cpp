#include "tools/listed_file_deletion.h"

#include <sys/stat.h>

#include <QFile>
#include <QSet>

#include "platform/language_lookup.h"
#include "tools/FileListRows.h"

namespace kalvo {

namespace {

enum class Standing { Nothing, Folder, Other };

// What stands at the path, a link seen as itself: a dangling link is something, and a link
// to a folder is not a folder. One look per listed file.
Standing standingAt(const QString& path)
{
    struct stat info { };
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return Standing::Nothing;
    return S_ISDIR(info.st_mode) ? Standing::Folder : Standing::Other;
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
        const Standing standing = standingAt(path);
        if (standing == Standing::Folder)
            refused.push_back(ItemReport {path, {}, ItemOutcome::Failed,
                Error {ErrorCode::PathAccess, path,
                    platformMessage(QStringLiteral("PathIsFolderNow"),
                        QStringLiteral("The path is a folder now; it was not deleted"))}});
        else if (standing == Standing::Other)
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
        if (done.contains(path) || standingAt(path) == Standing::Nothing)
            gone.append(path);
    }
    if (!gone.isEmpty())
        rows.removeRows(gone);
    result.removedRows = int(gone.size());
    return result;
}

} // namespace kalvo
