#include "platform/rewrite/detail/rewrite_lock.h"

#include <cerrno>
#include <chrono>
#include <sys/file.h>
#include <thread>

#include "platform/file_system.h"
#include "platform/language_lookup.h"

namespace kalvo::detail {

namespace {

constexpr auto RivalPatience = std::chrono::seconds(2);
constexpr auto RivalPoll = std::chrono::milliseconds(10);

// How a try for the lock ended.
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

FileLockTry tryFileWriteLock(int fd)
{
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return FileLockTry::Taken;
        switch (errno) {
        case EINTR:
            continue;
        case EWOULDBLOCK:
            return FileLockTry::Busy;
        case EOPNOTSUPP:
        case ENOSYS:
            return FileLockTry::Unsupported;
        default:
            return FileLockTry::Failed;
        }
    }
}

} // namespace

Result<void> takeFileWriteLock(int fd, const QString& path)
{
    const auto giveUp = std::chrono::steady_clock::now() + RivalPatience;
    for (FileLockTry tried = tryFileWriteLock(fd); tried != FileLockTry::Taken;
         tried = tryFileWriteLock(fd)) {
        // Without locks nobody can tell a file that another program is saving from one that
        // a killed save left, and finishing the one would spoil the other's work.
        if (tried == FileLockTry::Unsupported)
            return Error {ErrorCode::PathAccess, path,
                platformMessage(QStringLiteral("SaveNoLocks"),
                    QStringLiteral(
                        "The disk keeps no file locks, which a save needs to tell another program's "
                        "save of this file from an interrupted one, so the file is not saved"))};
        if (tried == FileLockTry::Failed) {
            const Error error = errorFromErrno(errno, path);
            return Error {ErrorCode::PathAccess, path,
                platformMessage(QStringLiteral("SaveLockFailed"),
                    QStringLiteral("The file could not be locked for writing (%1)"), {error.message})};
        }
        if (std::chrono::steady_clock::now() > giveUp)
            return Error {ErrorCode::PathAccess, path,
                platformMessage(
                    QStringLiteral("SaveRival"), QStringLiteral("Another program is writing this file"))};
        std::this_thread::sleep_for(RivalPoll);
    }
    return {};
}

} // namespace kalvo::detail
