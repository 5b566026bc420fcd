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
    const QString& stamp();

    QFile m_file;
    QByteArray m_pending;
    std::time_t m_stampSecond = -1;
    QString m_stamp;
};

// The state shared by the passes of one run: the list, the hooks, the report being built,
// the history and the paths of the rename in progress.
class RenameContext final {
public:
    RenameContext(FileListStore& store, const RenameHooks& hooks);

    FileListStore& store() { return m_store; }
    RenameReport& report() { return m_report; }

    // Renames through the hook, remembering the paths for the failures that follow.
    Result<void> rename(const QString& from, const QString& to);
    // Lists a failure with the paths of the rename in progress (or the given ones).
    void fail(const Error& error);
    void fail(const Error& error, const QString& source, const QString& target);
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
    FileListStore& m_store;
    const RenameHooks& m_hooks;
    RenameFunction m_rename;
    RenameReport m_report;
    HistoryAppender m_history;
    QString m_lastSource;
    QString m_lastTarget;
};

// The two kinds of run.
void renameAllRows(RenameContext& context);
void renameOneRow(RenameContext& context, int row);

} // namespace kalvo::detail
