#pragma once

#include <chrono>

#include <QString>

#include "platform/Result.h"

namespace kalvo::detail {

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

// The moment that a rewrite waiting for another writer of its file gives up: a tag write
// takes a few milliseconds, one that moves the audio of a long file some seconds.
class RivalWaiting final {
public:
    RivalWaiting();
    bool isOver() const;
    // Lets a poll's length of time pass; false, at once, once the wait is over.
    bool pause() const;

private:
    std::chrono::steady_clock::time_point m_giveUp;
};

// Takes the lock (flock) a rewrite holds on the file open as `fd` for the whole of its work,
// waiting for another writer until the wait is over. Every name of the file leads to the one
// lock, so that no two writers ever write one file at once, and a part-written file whose
// lock is free is one whose writer is gone. It ends with the descriptor's last close. Where
// the file system keeps no such locks the rewrite is refused.
Result<void> takeFileWriteLock(int fd, const QString& path, const RivalWaiting& waiting);

// The failure of a rewrite that another writer's work keeps from its file.
Error rivalError(const QString& path);

} // namespace kalvo::detail
