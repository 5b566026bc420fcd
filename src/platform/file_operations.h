#pragma once

#include <functional>
#include <vector>

#include <QString>
#include <QStringList>

#include "platform/Result.h"

namespace kalvo {

enum class FileOperationKind { Copy, Move, Delete };

// How the targets of a copy or move pair with the sources.
enum class TargetMode {
    // One target path for each source, in the same order.
    PerItem,
    // The first target is a folder that receives every source under its own name.
    IntoFolder,
};

// What happens when a target exists already.
enum class CollisionMode {
    // The handler is asked; nothing is ever replaced without its answer.
    Ask,
    // The item takes the next free name "name (2).ext", "name (3).ext" and so on.
    RenameNew,
};

// Whether a "*" in a source name is a pattern or a character of the name, which Linux
// allows; lists of the user's own files take every name as it stands.
enum class SourceNames { Patterns, Literal };

enum class DeleteMode { Trash, ForGood };
enum class DeleteConfirmation { None, Ask };

// One batch of work. A source whose name holds "*" is a pattern that matches the regular
// files of its folder (never folders); its matches go into the target as into a folder.
struct FileOperationRequest final {
    FileOperationKind kind = FileOperationKind::Copy;
    QStringList sources;
    QStringList targets;
    TargetMode targetMode = TargetMode::IntoFolder;
    CollisionMode collision = CollisionMode::Ask;
    DeleteMode deleteMode = DeleteMode::Trash;
    DeleteConfirmation confirmation = DeleteConfirmation::None;
    SourceNames sourceNames = SourceNames::Patterns;
};

enum class ItemOutcome { Done, Skipped, Failed };

// What happened to one source. `target` is where it went (after a rename on collision, the
// free name that was taken); for a trashed file, its place in the trash.
struct ItemReport final {
    QString source;
    QString target;
    ItemOutcome outcome = ItemOutcome::Done;
    Error error;
};

struct FileOperationReport final {
    std::vector<ItemReport> items;
    // True when the user cancelled: the items not reported were not touched.
    bool aborted = false;

    bool anyFailed() const;
    // The first failure, or nullptr.
    const ItemReport* firstFailure() const;
};

enum class ReplaceAnswer { Replace, Skip, ReplaceAll, SkipAll, Cancel };
enum class CreateFolderAnswer { Create, Skip, Cancel };

// The questions and reports of a running operation; the windows answer them with dialogs,
// tests with a script.
class FileOperationHandler {
public:
    virtual ~FileOperationHandler() = default;
    // The target exists; asked once per file unless an answer "for all" was given.
    virtual ReplaceAnswer askReplace(const QString& source, const QString& target) = 0;
    // The folder that should receive items does not exist; asked once per folder.
    virtual CreateFolderAnswer askCreateFolder(const QString& folder) = 0;
    // Asked once before a delete that wants confirmation; false cancels it.
    virtual bool confirmDelete(const QStringList& paths, DeleteMode mode) = 0;
    // Before each item: how many of `total` are finished, and the one that starts.
    virtual void progress(int finished, int total, const QString& current) { }
    // Polled between items; true stops the batch there.
    virtual bool cancelRequested() { return false; }
};

// Carries out the batch, item by item, and reports what happened to each source. Copies
// keep modification time and permission bits; a copy is written under a temporary name
// beside its target and takes the target's name only when it is complete, so a failed
// copy never leaves a half file and never damages an existing target. Nothing opens a
// FIFO, device or socket, and no walk follows a link to a folder.
FileOperationReport runFileOperation(const FileOperationRequest& request, FileOperationHandler& handler);

// How a command has its batch carried out: the windows run it under their progress window,
// tests with a scripted handler.
using FileOperationRunner = std::function<FileOperationReport(const FileOperationRequest&)>;

} // namespace kalvo
