#include "platform/detail/journal_claim.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include <QFile>

#include "platform/FileDescriptor.h"
#include "platform/detail/clean_folders.h"
#include "platform/detail/journal_targets.h"
#include "platform/detail/rewrite_journal.h"
#include "platform/detail/stale_rewrites.h"
#include "platform/file_system.h"

namespace kalvo::detail {

namespace {

constexpr auto RivalPatience = std::chrono::seconds(2);
constexpr auto RivalPoll = std::chrono::milliseconds(10);

// The file whose rewrite lock this process holds; rewrites of one process never overlap.
struct HeldFile final {
    dev_t device = 0;
    ino_t inode = 0;
    bool held = false;
};

HeldFile& heldFile()
{
    static HeldFile file;
    return file;
}

} // namespace

FileWriteLock::~FileWriteLock()
{
    if (m_fd < 0)
        return;
    heldFile() = {};
    // The lock ends with the descriptor's last close, which its holder makes right after.
}

FileWriteLock::FileWriteLock(FileWriteLock&& other) noexcept
    : m_fd(other.m_fd)
{
    other.m_fd = -1;
}

RivalWaiting::RivalWaiting()
    : m_giveUp(std::chrono::steady_clock::now() + RivalPatience)
{ }

RivalWaiting RivalWaiting::none()
{
    RivalWaiting waiting;
    waiting.m_giveUp = std::chrono::steady_clock::time_point::min();
    return waiting;
}

bool RivalWaiting::isOver() const
{
    return std::chrono::steady_clock::now() > m_giveUp;
}

bool RivalWaiting::pause() const
{
    if (isOver())
        return false;
    std::this_thread::sleep_for(RivalPoll);
    return true;
}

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

Result<FileWriteLock> FileWriteLock::take(
    int fd, const struct stat& info, const QString& path, const RivalWaiting& waiting)
{
    for (FileLockTry tried = tryFileWriteLock(fd); tried != FileLockTry::Taken;
         tried = tryFileWriteLock(fd)) {
        // Without locks nobody can tell a journal that another program is writing from one
        // that a killed save left, and finishing the one would spoil the other's work.
        if (tried == FileLockTry::Unsupported)
            return Error {ErrorCode::PathAccess, path,
                QStringLiteral(
                    "The disk keeps no file locks, which a save needs to tell another program's save of "
                    "this file from an interrupted one, so the file is not saved")};
        if (tried == FileLockTry::Failed) {
            const Error error = errorFromErrno(errno, path);
            return Error {ErrorCode::PathAccess, path,
                QStringLiteral("The file could not be locked for writing (%1)").arg(error.message)};
        }
        if (!waiting.pause())
            return rivalError(path);
    }
    heldFile() = {info.st_dev, info.st_ino, true};
    FileWriteLock lock;
    lock.m_fd = fd;
    return lock;
}

bool holdsFileWriteLock(dev_t device, ino_t inode)
{
    const HeldFile& file = heldFile();
    return file.held && file.device == device && file.inode == inode;
}

Error rivalError(const QString& path)
{
    return Error {ErrorCode::PathAccess, path, QStringLiteral("Another program is writing this file")};
}

QString entryPathOf(int folderFd, const QByteArray& name)
{
    // The entry by its whole path, where the system still tells the folder's.
    QByteArray entry = name;
    char folder[PATH_MAX];
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(folderFd);
    const ssize_t length = ::readlink(self.constData(), folder, sizeof folder);
    if (length > 0 && length < ssize_t(sizeof folder) && folder[0] == '/')
        entry = (length == 1 ? QByteArray("/") : QByteArray(folder, length) + '/') + name;
    return QFile::decodeName(entry);
}

Error strayEntryError(int folderFd, const QByteArray& name, const QString& path)
{
    return Error {ErrorCode::PathAccess, path,
        QStringLiteral("\u201c%1\u201d stands where this file's save keeps its journal, and is not one of "
                       "this program's that it could use")
            .arg(entryPathOf(folderFd, name))};
}

Result<std::optional<Claim>> tryClaimJournal(int folderFd, const QByteArray& name, const QString& path)
{
    for (int remade = 0;;) {
        const int fd
            = ::openat(folderFd, name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0)
            return errno == EEXIST ? Result<std::optional<Claim>>(std::nullopt) : errorFromErrno(errno, path);
        // Its making must not make the folder look written by another process.
        noteOwnJournal(folderFd, name);
        // A look removes a journal it took, never renames it: one that still has a name
        // has this one.
        struct stat info { };
        errno = 0;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &info) == 0 && info.st_nlink > 0)
            return std::optional<Claim>(Claim {fd, name});
        const int error = errno;
        // A look for the journals of killed writers took it, empty and not yet locked, for
        // one of them, and removes it: it is made again.
        const bool taken = error == EWOULDBLOCK || error == 0;
        // One the file system would not lock is still this rewrite's own, empty.
        if (!taken && stillNamed(folderFd, name, fd, info))
            ::unlinkat(folderFd, name.constData(), 0);
        ::close(fd);
        if (!taken || ++remade == 10)
            return errorFromErrno(taken ? EAGAIN : error, path);
    }
}

Result<Claim> claimJournal(
    int folderFd, quint64 inode, const QString& path, const RivalWaiting& waiting, HeldTarget* held)
{
    // Past this many journals that wait under a file's names, something else is wrong.
    constexpr int MaxGenerations = 100;
    for (int generation = 0; generation < MaxGenerations;) {
        const QByteArray name = journalNameOf(inode, generation);
        const auto claim = tryClaimJournal(folderFd, name, path);
        if (!claim)
            return claim.error();
        if (*claim)
            return **claim;
        if (waiting.isOver())
            return rivalError(path);
        const auto cleared = clearJournalName(folderFd, name, waiting, path, held, JournalRole::OwnName);
        if (!cleared)
            return cleared.error();
        // A journal that waits for a file that had the inode number before keeps the name.
        if (*cleared == Settlement::Waiting)
            ++generation;
    }
    return unfinishedWriteError(path);
}

Error unfinishedWriteError(const QString& path)
{
    return Error {ErrorCode::PathAccess, path,
        QStringLiteral("An interrupted write of this file could not be finished")};
}

void dropClaim(int folderFd, Claim& claim)
{
    ::unlinkat(folderFd, claim.name.constData(), 0);
    leaveClaim(claim);
}

void leaveClaim(Claim& claim)
{
    ::close(claim.fd);
    claim.fd = -1;
}

} // namespace kalvo::detail
