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
#include <QRandomGenerator>

#include "platform/FileDescriptor.h"
#include "platform/detail/clean_folders.h"
#include "platform/detail/rewrite_journal.h"
#include "platform/detail/stale_rewrites.h"
#include "platform/detail/unnamed_file.h"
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

// A new journal, locked before anyone can see it: unnamed where the file system makes
// unnamed files, else under a private name that no look takes for a journal's.
struct Draft final {
    int fd = -1;
    QByteArray privateName;
};

void dropDraft(int folderFd, const Draft& draft)
{
    if (!draft.privateName.isEmpty())
        ::unlinkat(folderFd, draft.privateName.constData(), 0);
    ::close(draft.fd);
}

Result<Draft> makeDraft(int folderFd, const QString& path)
{
    if (const auto unnamed = createUnnamedFile(folderFd, ".", path)) {
        if (!*unnamed)
            return unnamed->error();
        const Draft draft {unnamed->value(), {}};
        if (::flock(draft.fd, LOCK_EX | LOCK_NB) == 0)
            return draft;
        const int error = errno;
        dropDraft(folderFd, draft);
        return errorFromErrno(error, path);
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name
            = DraftPrefix + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        // Its name must not make the folder look written by another process.
        noteOwnJournal(folderFd, name);
        const int fd = ::openat(folderFd, name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return errorFromErrno(errno, path);
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return Draft {fd, name};
        const int error = errno;
        ::close(fd);
        // A look for the drafts of killed writers took it in the moment before its lock, and
        // removes it.
        if (error == EWOULDBLOCK)
            continue;
        ::unlinkat(folderFd, name.constData(), 0);
        return errorFromErrno(error, path);
    }
    return errorFromErrno(EEXIST, path);
}

// Gives the draft the journal's name, which it never takes from another: 0 or the errno
// value, EEXIST while another journal has it.
int nameDraft(int folderFd, const Draft& draft, const QByteArray& name)
{
    if (draft.privateName.isEmpty())
        return nameUnnamedFile(draft.fd, folderFd, name.constData());
    return renameNoReplaceAt(folderFd, draft.privateName.constData(), name.constData());
}

} // namespace

FileWriteLock::~FileWriteLock()
{
    if (m_fd < 0)
        return;
    heldFile() = {};
    ::flock(m_fd, LOCK_UN);
}

FileWriteLock::FileWriteLock(FileWriteLock&& other) noexcept
    : m_fd(other.m_fd)
{
    other.m_fd = -1;
}

RivalWaiting::RivalWaiting()
    : m_giveUp(std::chrono::steady_clock::now() + RivalPatience)
{ }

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

Result<FileWriteLock> FileWriteLock::take(int fd, const QString& path)
{
    struct stat info { };
    if (::fstat(fd, &info) != 0)
        return errorFromErrno(errno, path);
    const RivalWaiting waiting;
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        // A file system without these locks: the journal's claim is all there is.
        if (errno != EWOULDBLOCK)
            return FileWriteLock();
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

Error strayEntryError(int folderFd, const QByteArray& name, const QString& path)
{
    // The entry by its whole path, where the system still tells the folder's.
    QByteArray entry = name;
    char folder[PATH_MAX];
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(folderFd);
    const ssize_t length = ::readlink(self.constData(), folder, sizeof folder);
    if (length > 0 && length < ssize_t(sizeof folder) && folder[0] == '/')
        entry = (length == 1 ? QByteArray("/") : QByteArray(folder, length) + '/') + name;
    return Error {ErrorCode::PathAccess, path,
        QStringLiteral("\u201c%1\u201d stands where this file's save keeps its journal, and is not one of "
                       "this program's that it could use")
            .arg(QFile::decodeName(entry))};
}

Result<Claim> claimJournal(int folderFd, quint64 inode, const QString& path, RivalWait wait)
{
    const QByteArray name = journalNameOf(inode);
    auto draft = makeDraft(folderFd, path);
    if (!draft)
        return draft.error();
    const RivalWaiting waiting;
    auto fail = [&](const Error& error) {
        dropDraft(folderFd, *draft);
        return error;
    };
    for (int remade = 0;;) {
        const int named = nameDraft(folderFd, *draft, name);
        if (named == 0) {
            noteOwnJournal(folderFd, name);
            return Claim {draft->fd, name};
        }
        // Another process took a draft for a killed writer's in the moment before its lock.
        if (named == ENOENT && !draft->privateName.isEmpty() && ++remade < 10) {
            ::close(draft->fd);
            draft = makeDraft(folderFd, path);
            if (!draft)
                return draft.error();
            continue;
        }
        if (named != EEXIST)
            return fail(errorFromErrno(named, path));
        if (wait == RivalWait::None || waiting.isOver())
            return fail(rivalError(path));
        if (const auto cleared = clearJournalName(folderFd, name, waiting, path); !cleared)
            return fail(cleared.error());
    }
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
