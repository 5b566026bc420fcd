#pragma once

#include <chrono>
#include <optional>
#include <sys/stat.h>
#include <sys/types.h>

#include <QByteArray>
#include <QString>

#include "platform/Result.h"

namespace kalvo::detail {

// The journal a rewrite of one file writes, open as `fd`, whose lock (flock) it holds from
// the moment after it made the journal until after the journal has no name: a journal is
// seen without the lock of a writer that runs only empty, in that moment, and a look that
// takes it for a killed writer's and removes it makes its writer make it again. Its name
// (that of the file's inode) claims the file, so that no two writers ever write one file at
// once.
struct Claim final {
    int fd = -1;
    QByteArray name;
};

class RivalWaiting;
struct HeldTarget;

// How a try for the rewrite lock of a file ended.
enum class FileLockTry {
    Taken,
    // Another writer holds it.
    Busy,
    // The file system keeps no such locks.
    Unsupported,
    // The file system failed the lock (errno tells why): a network file system whose lock
    // service is gone, or a descriptor it will not lock, which is no file system without
    // locks.
    Failed,
};
// Tries the rewrite lock of the file open as `fd` once, without waiting. A network file
// system carries it out as a lock for writing, which only a descriptor open for writing
// takes.
FileLockTry tryFileWriteLock(int fd);

// The lock (flock) a rewrite holds on the file itself for the whole of its work. Every name
// of the file leads to the one lock, so that no two writers ever write one file at once,
// whichever folders they reach it through; a journal's name claims the file in one folder
// only. Where the file system keeps no such locks the rewrite is refused.
class FileWriteLock final {
public:
    FileWriteLock() = default;
    ~FileWriteLock();
    FileWriteLock(FileWriteLock&& other) noexcept;
    FileWriteLock& operator=(FileWriteLock&&) = delete;
    FileWriteLock(const FileWriteLock&) = delete;
    FileWriteLock& operator=(const FileWriteLock&) = delete;

    // Takes the lock of the file open as `fd` (which stays open while the lock is held),
    // waiting for another writer until the wait is over.
    // `info` describes the file.
    static Result<FileWriteLock> take(
        int fd, const struct stat& info, const QString& path, const RivalWaiting& waiting);

private:
    int m_fd = -1;
};

// Whether this process holds the rewrite lock of the file of that identity: a lock of the
// same process taken through another descriptor would wait for itself.
bool holdsFileWriteLock(dev_t device, ino_t inode);

// Claims a file in the folder open as `folderFd` by its journal's name `name` where nothing
// has that name yet; nothing where something has.
Result<std::optional<Claim>> tryClaimJournal(int folderFd, const QByteArray& name, const QString& path);

// Claims the file of inode `inode` in the folder open as `folderFd`. A journal found for it
// whose writer is gone is settled first; one whose writer runs is waited for until the wait
// is over, after which the claim fails. It fails too while a journal for the file cannot be
// settled.
// `held` is the file the claim is for, where a rewrite holds it (null for none).
Result<Claim> claimJournal(
    int folderFd, quint64 inode, const QString& path, const RivalWaiting& waiting, HeldTarget* held);

// The failure of a rewrite whose file has a journal that cannot be settled now.
Error unfinishedWriteError(const QString& path);
// The failure of a rewrite that another writer's work keeps from its file.
Error rivalError(const QString& path);
// The failure of a rewrite whose journal's name is taken by an entry that is no journal of
// this user's (a link, a folder, a file of another user or of other contents).
Error strayEntryError(int folderFd, const QByteArray& name, const QString& path);
// The entry `name` of the folder open as `folderFd` by its whole path, for a word to the user.
QString entryPathOf(int folderFd, const QByteArray& name);

// The moment that a rewrite waiting for another writer of its file gives up: a tag write
// takes a few milliseconds, one that moves the audio of a long file some seconds. One
// rewrite has one such moment for all its waits, however many writers it meets.
class RivalWaiting final {
public:
    RivalWaiting();
    // A wait that is over from the start: whatever another writer holds is not waited for.
    static RivalWaiting none();
    bool isOver() const;
    // Lets a poll's length of time pass; false, at once, once the wait is over.
    bool pause() const;

private:
    std::chrono::steady_clock::time_point m_giveUp;
};

// Removes the claim's journal, still locked, then ends the lock.
void dropClaim(int folderFd, Claim& claim);
// Ends the lock and leaves the journal to the next writer of its file.
void leaveClaim(Claim& claim);

} // namespace kalvo::detail
