#pragma once

#include <ctime>

#include <QFile>
#include <QString>

#include "engine/rename_run.h"

namespace kalvo {
class FileListStore;
}

namespace kalvo::detail {

// Appends the lines of one run to the history file. Lines are gathered and written in
// blocks; a block that cannot be written completely is cut off again, so the file never
// ends in half a line.
class HistoryAppender final {
public:
    Result<void> open(const QString& path);
    void append(const QString& folder, const QString& oldName, const QString& newName);
    Result<void> flush();
    bool isOpen() const { return m_file.isOpen(); }

private:
    const QByteArray& stamp();

    QFile m_file;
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
    // the failures that follow. Without a hook the rename goes relative to the folder, kept
    // open while the rows of one folder follow each other.
    Result<void> rename(const QString& folder, const QString& oldName, const QString& newName);
    // Lists a failure with the paths of the rename in progress (or the given ones).
    void fail(const Error& error);
    void fail(const Error& error, const QString& source, const QString& target);
    // Lists the refusal of a new name that checkNewName does not take, with its own words.
    void refuse(const QString& folder, const QString& newName, const QString& source);
    // Appends a history line when the option is on; a line that cannot be written is listed.
    void recordHistory(const QString& folder, const QString& oldName, const QString& newName);
    // Writes what is gathered and lets the window system run.
    void yieldToEvents();
    void showRenamedCount(int count);
    // Whether another row than `self` holds `path` as its key.
    bool heldByOtherRow(const QString& path, int self) const;

    void openHistory();
    void closeHistory();

private:
    int folderDescriptor(const QString& folder);

    FileListStore& m_store;
    const RenameHooks& m_hooks;
    RenameReport m_report;
    HistoryAppender m_history;
    // The rename in progress, kept in parts: its paths are only needed when something fails.
    QString m_lastFolder;
    QString m_lastOldName;
    QString m_lastNewName;
    // The folder open for renames, or -1.
    QString m_openFolder;
    int m_folderFd = -1;
    // The encoded names of the rename in progress, reused from rename to rename.
    QByteArray m_oldBytes;
    QByteArray m_newBytes;
};

// The two kinds of run.
void renameAllRows(RenameContext& context);
void renameOneRow(RenameContext& context, int row);

} // namespace kalvo::detail
