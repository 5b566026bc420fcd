#pragma once

#include <vector>

#include <QString>

#include "engine/detail/HistoryFile.h"
#include "engine/rename_run.h"
#include "platform/file_system.h"

namespace kalvo {
class FileListStore;
}

namespace kalvo::detail {

// The failure of a rename in `folder` that is no longer the folder the files were listed in.
Error folderReplacedError(const QString& folder);

// The state shared by the passes of one run: the list, the hooks, the report being built,
// the history and the paths of the rename in progress.
class RenameContext final {
public:
    RenameContext(FileListStore& store, const RenameHooks& hooks);
    ~RenameContext();
    RenameContext(const RenameContext&) = delete;
    RenameContext& operator=(const RenameContext&) = delete;

    FileListStore& store() { return m_store; }
    RenameReport& report() { return m_report; }

    // Renames a file of `folder` (ending in "/") through the hook, remembering the paths for
    // the failures that follow. The folder is opened once while the rows of one folder follow
    // each other; when it is no longer the folder of `identity` (where that is known), it was
    // replaced since the files were listed and nothing is renamed. Without a hook the rename
    // goes relative to the open folder.
    Result<void> rename(const QString& folder, const FolderIdentity& identity, const QString& oldName,
        const QString& newName);
    // Lists a failure with the paths of the rename in progress (or the given ones).
    void fail(const Error& error);
    void fail(const Error& error, const QString& source, const QString& target);
    // Lists the refusal of a new name that checkNewName does not take, with its own words.
    void refuse(const QString& folder, const QString& newName, const QString& source);
    // Writes the history line of the rename of `row` about to be done, when the option is on
    // (else gives no line). When the line cannot be written the rename goes on all the same,
    // and lineNotWritten lists it once the file has its new name; an undo, though, renames
    // nothing without its line, and neither does a run whose user cancelled the wait for
    // another Kalvo's lock (stopped()).
    Result<HistorySpan> writeHistory(int row, const QString& folder, const QString& oldName,
        const QString& newName, KeepLineText keep = KeepLineText::No);
    // Lists the line of the rename just done that could not be written.
    void lineNotWritten(const Error& error);
    // Takes back the line of a rename that did not happen, or of a temporary name that no
    // longer holds the file.
    void eraseHistory(const HistorySpan& line);
    // Whether `line` could be taken back now: it is no line, or the history's lock is held
    // (taken now where need be). Asked before a rename whose line must then go.
    bool canEraseHistory(const HistorySpan& line);
    // True once an undo's line could not be written, or the user cancelled the wait for
    // another Kalvo's lock: no further file takes a new name.
    bool stopped() const { return m_stopped; }
    bool waitCancelled() const { return m_history.waitCancelled(); }
    // Lists a file that keeps its name because the run stopped: after a cancelled wait, with
    // words of its own; an undo whose lines cannot be written has said so once.
    void leftByStop(const QString& source, const QString& target);
    // Lets the window system run.
    void yieldToEvents();
    void showRenamedCount(int count);
    // Whether another row than `self` holds `path` as its key.
    bool heldByOtherRow(const QString& path, int self) const;

    // Opens the history file for the run's lines (created when missing, whether the option
    // is on or not); a history that cannot be opened is listed.
    void openHistory();
    // Makes this run an undo through the history: row i undoes the entry whose line is
    // entryLines[i], and before each rename a line says so, whatever the option. The history's
    // lock is held from now until the run ends, so that no other Kalvo settles the history
    // while its lines are being written.
    void recordUndo(std::vector<QString> entryLines);
    HistoryFile& history() { return m_history; }

private:
    int folderDescriptor(const QString& folder);
    void historyFailed(const Error& error);

    FileListStore& m_store;
    const RenameHooks& m_hooks;
    RenameReport m_report;
    HistoryFile m_history;
    // The rename in progress, kept in parts: its paths are only needed when something fails.
    QString m_lastFolder;
    QString m_lastOldName;
    QString m_lastNewName;
    // The undone entries' lines by row, in an undo; empty in a rename run.
    std::vector<QString> m_undoLines;
    bool m_undoing = false;
    bool m_historyFailed = false;
    bool m_stopped = false;
    // Why the history cannot be written, for every undo refused after the first.
    Error m_historyError;
    // The folder open for renames, or -1, and what it is.
    QString m_openFolder;
    int m_folderFd = -1;
    FolderIdentity m_openIdentity;
    // The encoded names of the rename in progress, reused from rename to rename.
    QByteArray m_oldBytes;
    QByteArray m_newBytes;
};

// The two kinds of run.
void renameAllRows(RenameContext& context);
void renameOneRow(RenameContext& context, int row);

} // namespace kalvo::detail
