#pragma once

#include <ctime>

#include <QString>

#include "engine/rename_run.h"
#include "platform/file_system.h"

namespace kalvo {
class FileListStore;
}

namespace kalvo::detail {

// Appends the lines of one run to the history file. Lines are gathered and written in
// blocks with plain writes; a block that cannot be written completely is cut off again, so
// the file only ever holds complete lines. Only a regular file is appended to: a FIFO or a
// device would block the run or never end.
class HistoryAppender final {
public:
    HistoryAppender() = default;
    ~HistoryAppender();
    HistoryAppender(const HistoryAppender&) = delete;
    HistoryAppender& operator=(const HistoryAppender&) = delete;

    Result<void> open(const QString& path);
    void append(const QString& folder, const QString& oldName, const QString& newName);
    Result<void> flush();
    bool isOpen() const { return m_fd >= 0; }

private:
    const QByteArray& stamp();

    int m_fd = -1;
    QString m_path;
    // The end of the last complete line written.
    qint64 m_end = 0;
    QByteArray m_pending;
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
    // Appends a history line when the option is on; when the history cannot be written the
    // user is told once.
    void recordHistory(const QString& folder, const QString& oldName, const QString& newName);
    // Writes what is gathered and lets the window system run.
    void yieldToEvents();
    void showRenamedCount(int count);
    // Whether another row than `self` holds `path` as its key.
    bool heldByOtherRow(const QString& path, int self) const;

    void openHistory();
    void closeHistory();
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
