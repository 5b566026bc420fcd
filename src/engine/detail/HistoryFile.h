#pragma once

#include <ctime>

#include <QByteArray>
#include <QString>

#include "platform/Result.h"

namespace kalvo::detail {

// Where a line of the history stands in the file.
struct HistorySpan final {
    qint64 start = -1;
    qint64 size = 0;
    // Which file the line went to: another process's rewrite replaces the file, and the line
    // then stands elsewhere in the new one.
    quint64 generation = 0;
    // The line's bytes, kept where the line may have to be found again after such a rewrite.
    QByteArray text;

    bool isValid() const { return start >= 0; }
};

// Whether a written line keeps its bytes in its span.
enum class KeepLineText : bool { No, Yes };
// Whether the lock stays held after a write or an erase, until unlock().
enum class LockHold : bool { PerLine, UntilUnlocked };

// The locked handle of the history file: it reads the file, appends lines, erases them and
// replaces the file. The run appends each line with a write of its own before its rename is
// done: a run that is killed leaves no renamed file the history does not know. A line that cannot
// be written completely is cut off again, so the file only ever holds complete lines. Only a
// regular file is appended to: a FIFO or a device would block the run or never end.
//
// Any number of Kalvos share one history: every write, erase and rewrite holds an exclusive
// lock (flock) on the file, lines go where the file ends at that moment, and a line is cut off
// only while it is still the last. A rewrite replaces the file, so the lock is always taken
// on the file the path names now. A Kalvo that holds the lock may be stopped or hang (on a
// network folder, say): a lock that cannot be had at once is waited for through the prompt
// service's wait, which says so and lets the user cancel.
// The failure of a history at `path` that is not a regular file.
Error historyNotAFileError(const QString& path);

class HistoryFile final {
public:
    HistoryFile() = default;
    ~HistoryFile();
    HistoryFile(const HistoryFile&) = delete;
    HistoryFile& operator=(const HistoryFile&) = delete;

    Result<void> open(const QString& path);
    bool isOpen() const { return m_fd >= 0; }
    const QString& path() const { return m_path; }

    void setLockHold(LockHold hold) { m_hold = hold; }
    // Takes the lock, waiting for another Kalvo that holds it for as long as the user lets it.
    // Once a wait was cancelled the handle takes the lock no more: whoever cancelled wants
    // nothing more written.
    Result<void> lock();
    void unlock();
    bool waitCancelled() const { return m_waitCancelled; }

    Result<HistorySpan> write(const QString& folder, const QString& oldName, const QString& newName,
        KeepLineText keep = KeepLineText::No);
    // The line of an undo about to be done: the undone entry's line (its four fields as the
    // file holds them), the word "undo" and the name its file is about to take.
    Result<HistorySpan> writeUndo(QStringView entryLine, const QString& target);
    // Takes back a line whose rename did not happen, or one that no longer names a file (a
    // temporary name given up): cut off when it is the last line, else overwritten with line
    // ends, which readers skip as empty lines. Callers hold the lock from before the rename
    // that makes the erase due, so that it never stays for want of the lock.
    void erase(const HistorySpan& line);

    // The whole file; the lock must be held.
    Result<QByteArray> readAll();
    // Replaces the file by `contents` through a new file, written to the disk and then renamed
    // over it; the lock must be held, and goes over to the new file before any other process
    // can open it. A history that is a link keeps being one. On failure the file stays as it
    // was. The new files that rewrites killed part-way left beside the file go first.
    Result<void> replace(const QByteArray& contents);

private:
    Result<void> openFile();
    Result<void> takeLock();
    // The file the path names, through any links.
    Result<QByteArray> resolvedPath() const;
    Result<HistorySpan> writeLine(qsizetype lineStart, KeepLineText keep);
    void eraseAt(qint64 start, qint64 size);
    void appendLine(const QString& folder, const QString& oldName, const QString& newName);
    void startLine();
    void releaseAfterLine(bool tookLock);
    const QByteArray& stamp();

    int m_fd = -1;
    QString m_path;
    bool m_locked = false;
    bool m_waitCancelled = false;
    LockHold m_hold = LockHold::PerLine;
    // Counts the files opened: a span of another generation stands in a file since replaced.
    quint64 m_generation = 0;
    // The end of the file, known while the lock is held.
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

} // namespace kalvo::detail
