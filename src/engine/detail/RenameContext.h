#pragma once

#include <ctime>

#include <QString>

#include "engine/rename_run.h"
#include "platform/file_system.h"

namespace kalvo {
class FileListStore;
}

namespace kalvo::detail {

// Where a line of the history stands in the file.
struct HistorySpan final {
    qint64 start = -1;
    qint64 size = 0;

    bool isValid() const { return start >= 0; }
};

// Appends the lines of one run to the history file, each with a write of its own before its
// rename is done: a run that is killed leaves no renamed file the history does not know. A
// line that cannot be written completely is cut off again, so the file only ever holds
// complete lines. Only a regular file is appended to: a FIFO or a device would block the
// run or never end.
class HistoryAppender final {
public:
    HistoryAppender() = default;
    ~HistoryAppender();
    HistoryAppender(const HistoryAppender&) = delete;
    HistoryAppender& operator=(const HistoryAppender&) = delete;

    Result<void> open(const QString& path);
    Result<HistorySpan> write(const QString& folder, const QString& oldName, const QString& newName);
    // Takes back a line whose rename did not happen, or one that no longer names a file (a
    // temporary name given up): cut off when it is the last line, else overwritten with line
    // ends, which readers skip as empty lines.
    void erase(const HistorySpan& line);
    bool isOpen() const { return m_fd >= 0; }

private:
    void appendLine(const QString& folder, const QString& oldName, const QString& newName);
    const QByteArray& stamp();

    int m_fd = -1;
    QString m_path;
    // The end of the last complete line written.
    qint64 m_end = 0;
    // The last line of the file lost its line ending (an editor): the first new line would be
    // glued to it.
    bool m_needsLineEnd = false;
    // The line being written; emptied, not freed, for the next one.
    QByteArray m_line;
    std::time_t m_stampSecond = -1;
    QByteArray m_stamp;
    // The folder of the last line and its encoded field: runs go folder by folder.
    QString m_folder;
    QByteArray m_folderField;
};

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
    // Writes the history line of a rename about to be done, when the option is on (else gives
    // no line). A rename is done only after its line is written: when the line cannot be
    // written, the user is told once and the run stops renaming (stopped()).
    Result<HistorySpan> writeHistory(const QString& folder, const QString& oldName, const QString& newName);
    // Takes back the line of a rename that did not happen, or of a temporary name that no
    // longer holds the file.
    void eraseHistory(const HistorySpan& line);
    // True once a history line could not be written: no further file takes a new name.
    bool stopped() const { return m_stopped; }
    // Lets the window system run.
    void yieldToEvents();
    void showRenamedCount(int count);
    // Whether another row than `self` holds `path` as its key.
    bool heldByOtherRow(const QString& path, int self) const;

    void openHistory();
    // An undo through the history writes no history lines of its own.
    void keepNoHistory() { m_keepsHistory = false; }

private:
    int folderDescriptor(const QString& folder);
    void historyFailed(const Error& error);

    FileListStore& m_store;
    const RenameHooks& m_hooks;
    RenameReport m_report;
    HistoryAppender m_history;
    // The rename in progress, kept in parts: its paths are only needed when something fails.
    QString m_lastFolder;
    QString m_lastOldName;
    QString m_lastNewName;
    bool m_keepsHistory = true;
    bool m_historyFailed = false;
    bool m_stopped = false;
    // Why the history cannot be written, for every rename refused after the first.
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
