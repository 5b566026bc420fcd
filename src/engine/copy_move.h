#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QString>
#include <QStringList>

#include "engine/apply_scope.h"
#include "engine/rename_report.h"
#include "platform/file_operations.h"

namespace kalvo {

class FileListStore;

// The three jobs of the copy dialog, named by its Tag.
enum class CopyMoveJob {
    // "frmSelAction": every row is copied, the pending new names are taken on the way.
    TakeChangesByCopy,
    // "frmCopyFiles" and "frmMoveFiles": the rows of the apply scope, under their current names.
    CopyFiles,
    MoveFiles,
};
std::optional<CopyMoveJob> copyMoveJob(const QString& tag);

// How taking the changes by copying names the copies and the listed files.
enum class CopyNaming {
    // The copy keeps the current name; the listed file is renamed in place (optRenOriginal).
    RenameOriginal,
    // The copy takes the new name; the listed file stays as it is (optRenCopy).
    RenameCopy,
    // The copy takes the new name and the listed file is renamed in place too (optRenBoth).
    RenameBoth,
};

struct CopyMoveRequest final {
    CopyMoveJob job = CopyMoveJob::TakeChangesByCopy;
    QString targetFolder;
    CopyNaming naming = CopyNaming::RenameCopy;
    // The rows of the copy and move jobs; taking changes takes every row.
    ApplyScope scope = ApplyScope::All;
    // Copy job only: rows follow their copies. Moved rows always follow their files.
    bool updateList = true;
};

// Why a job was refused before any file was touched: the key of the message in section
// "Messages" and the names it is about.
struct CopyMoveRefusal final {
    QString messageKey;
    QStringList names;
};

// The batch a job would hand to the file operation: the 0-based rows in list order, and a
// source and a target path for each.
struct CopyMovePlan final {
    std::vector<int> rows;
    QStringList sources;
    QStringList targets;
    std::optional<CopyMoveRefusal> refusal;
};

// Builds the batch and checks it. It is refused ("MsgText26") when two rows would give the
// same name in the target folder (a binary comparison: for the copy and move jobs a row of
// the scope against every later row, in the scope or not); ("MsgCopyBadName") when a new
// name cannot be a file name; ("MsgCopyOntoSource") when a target is one of the job's
// sources, also through a linked folder, which covers a copy onto itself and a swap of
// names copied into the source folder; ("MsgCopyOntoListed") when a target is the file of
// another listed row.
CopyMovePlan planCopyMove(const FileListStore& store, const CopyMoveRequest& request);

struct CopyMoveHooks final {
    // Carries out the batch; required.
    FileOperationRunner runOperation;
    // The rename run over every row with a change, as the window carries it out; empty
    // means the rename run alone.
    std::function<RenameReport()> renameFiles;
};

enum class CopyMoveStatus { Refused, Aborted, Done };

struct CopyMoveOutcome final {
    CopyMoveStatus status = CopyMoveStatus::Done;
    std::optional<CopyMoveRefusal> refusal;
    // What happened to each file, for the report of the failures.
    FileOperationReport report;
    // Rows now pointing to the file their own copy or move produced.
    int repointedRows = 0;
};

// Runs a job. Taking changes: when the user cancels the copy nothing is renamed and no row
// changes (status Aborted, "MsgText27"); otherwise the listed files are renamed in place
// when the naming asks for it, then each row whose copy was made under the new name points
// to it, and every row's undo levels are emptied. Copy and move: the rows whose file was
// copied (with the list to be updated) or moved point to the target folder. A row whose
// file was skipped or failed stays on its own file with its pending new name.
CopyMoveOutcome runCopyMove(FileListStore& store, const CopyMoveRequest& request, const CopyMoveHooks& hooks);

} // namespace kalvo
