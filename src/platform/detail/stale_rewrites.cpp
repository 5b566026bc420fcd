#include "platform/detail/stale_rewrites.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QList>

#include "platform/FileDescriptor.h"
#include "platform/detail/clean_folders.h"
#include "platform/detail/journal_claim.h"
#include "platform/detail/rewrite_journal.h"
#include "platform/file_system.h"

namespace kalvo::detail {

namespace {

bool isReadOnly(const struct stat& info)
{
    return (info.st_mode & 0222) == 0;
}

// Calls `visit` for the entries of the folder open as `folderFd` until it returns true;
// false when the folder could not be read to its end.
template<typename Visit> bool visitEntries(int folderFd, Visit visit)
{
    const int listFd = ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
    if (listFd < 0)
        return false;
    DIR* folder = ::fdopendir(listFd);
    if (folder == nullptr) {
        ::close(listFd);
        return false;
    }
    // The copy shares its position with `folderFd`, which may have been read before.
    ::rewinddir(folder);
    bool complete = true;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(folder);
        if (entry == nullptr) {
            complete = errno == 0;
            break;
        }
        if (visit(*entry))
            break;
    }
    ::closedir(folder);
    return complete;
}

// The file a journal was made for, open for reading, while it holds what the journal's
// writer left: under its name, or under another one it was given since.
struct JournalTarget final {
    enum class State {
        Found,
        // A file that merely has its inode number (the number goes to the next new file once
        // the old one is gone), the old file whole, anything else, or no file at all.
        Missing,
        // A read failed: the journal may hold the only copy of the file's data.
        CannotTell,
    };
    State state = State::Missing;
    int fd = -1;
    QByteArray name;
};

constexpr int NotIt = -1;
constexpr int CannotOpen = -2;

// Opens `name` for reading when it is a regular file of the record's inode on the journal's
// device (or the recorded one).
int openIfSame(int folderFd, const char* name, const JournalRecord& record, dev_t journalDevice)
{
    auto same = [&](const struct stat& info) {
        return S_ISREG(info.st_mode) && quint64(info.st_ino) == record.inode
            && (info.st_dev == journalDevice || quint64(info.st_dev) == record.device);
    };
    struct stat info { };
    if (::fstatat(folderFd, name, &info, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? NotIt : CannotOpen;
    if (!same(info))
        return NotIt;
    const int fd = ::openat(folderFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? NotIt : CannotOpen;
    if (::fstat(fd, &info) != 0 || !same(info)) {
        ::close(fd);
        return CannotOpen;
    }
    return fd;
}

JournalTarget findJournalTarget(int folderFd, int journalFd, const JournalRecord& record)
{
    struct stat journal { };
    if (::fstat(journalFd, &journal) != 0)
        return {JournalTarget::State::CannotTell, -1, {}};
    QByteArray name = record.name;
    int fd = openIfSame(folderFd, name.constData(), record, journal.st_dev);
    if (fd == NotIt) {
        const bool listed = visitEntries(folderFd, [&](const dirent& entry) {
            if (quint64(entry.d_ino) != record.inode)
                return false;
            name = entry.d_name;
            fd = openIfSame(folderFd, entry.d_name, record, journal.st_dev);
            return fd != NotIt;
        });
        if (!listed && fd == NotIt)
            fd = CannotOpen;
    }
    if (fd == NotIt || fd == CannotOpen)
        return {fd == NotIt ? JournalTarget::State::Missing : JournalTarget::State::CannotTell, -1, {}};
    const std::optional<bool> held = heldPartWritten(journalFd, fd, record);
    if (!held || !*held) {
        ::close(fd);
        return {held ? JournalTarget::State::Missing : JournalTarget::State::CannotTell, -1, {}};
    }
    return {JournalTarget::State::Found, fd, name};
}

// Writes the rest of the journal into its file, found open for reading; false when the file
// cannot be written now. A read-only file is not written, also where the system would let us.
bool finishTarget(int folderFd, int journalFd, const JournalRecord& record, const JournalTarget& target)
{
    struct stat found { };
    struct stat info { };
    if (::fstat(target.fd, &found) != 0 || isReadOnly(found))
        return false;
    const FileDescriptor file(
        ::openat(folderFd, target.name.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0 || ::fstat(file.get(), &info) != 0 || info.st_dev != found.st_dev
        || info.st_ino != found.st_ino)
        return false;
    bool touched = false;
    return bool(applyJournal(journalFd, file.get(), record, QFile::decodeName(record.name), {}, touched));
}

// Settles a complete journal whose file's writing began.
bool settleRecord(int folderFd, int journalFd, const QByteArray& name, const JournalRecord& record)
{
    const quint64 named = inodeOfJournalName(name);
    // A journal named for one file that records another was never written by a rewrite.
    if (named != 0 && named != record.inode) {
        ::unlinkat(folderFd, name.constData(), 0);
        return true;
    }
    // The lock of a journal named for its file claims that file; one named after its
    // writer's process does not, so the file is claimed before it is written.
    std::optional<Claim> claim;
    if (named == 0) {
        auto claimed = claimJournal(folderFd, record.inode, QFile::decodeName(record.name), RivalWait::None);
        if (!claimed)
            return false;
        claim = *claimed;
    }
    const JournalTarget target = findJournalTarget(folderFd, journalFd, record);
    const FileDescriptor file(target.fd);
    bool settled = target.state == JournalTarget::State::Missing
        || (target.state == JournalTarget::State::Found && finishTarget(folderFd, journalFd, record, target));
    if (settled)
        ::unlinkat(folderFd, name.constData(), 0);
    if (claim)
        dropClaim(folderFd, *claim);
    return settled;
}

QList<QByteArray> journalNames(int folderFd, bool& listed)
{
    QList<QByteArray> names;
    listed = visitEntries(folderFd, [&](const dirent& entry) {
        const QByteArray name(entry.d_name);
        if (isJournalName(name))
            names.append(name);
        return false;
    });
    return names;
}

} // namespace

LockedJournal lockJournal(int folderFd, const QByteArray& name)
{
    using State = LockedJournal::State;
    const int fd = ::openat(folderFd, name.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {errno == ENOENT || errno == ELOOP || errno == EISDIR ? State::Gone : State::Untouchable};
    const State state = [&] {
        struct stat info { };
        if (::fstat(fd, &info) != 0)
            return State::Untouchable;
        if (!S_ISREG(info.st_mode))
            return State::Gone;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
            return errno == EWOULDBLOCK ? State::Held : State::Untouchable;
        // Whoever held the lock may have removed the journal meanwhile, and another may
        // have taken its name since.
        struct stat named { };
        if (::fstat(fd, &info) != 0 || info.st_nlink == 0
            || ::fstatat(folderFd, name.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0
            || named.st_dev != info.st_dev || named.st_ino != info.st_ino)
            return State::Gone;
        return info.st_uid == ::geteuid() ? State::Taken : State::Untouchable;
    }();
    if (state == State::Taken)
        return {state, fd};
    ::close(fd);
    return {state};
}

bool settleJournal(int folderFd, int journalFd, const QByteArray& name, quint64& inode)
{
    struct stat info { };
    if (::fstat(journalFd, &info) != 0)
        return false;
    const auto record = readJournal(journalFd);
    if (!record)
        return false;
    if (!*record) {
        // Cut short before its trailer or its mark: the file was not touched yet. One of the
        // first layout proves nothing about the file it names.
        if (info.st_size != 0 && !beginsAsJournal(journalFd))
            return false;
        ::unlinkat(folderFd, name.constData(), 0);
        return true;
    }
    inode = (*record)->inode;
    return settleRecord(folderFd, journalFd, name, **record);
}

StaleCheck finishStaleRewrites(int folderFd, ino_t fileInode)
{
    StaleCheck check;
    if (isCleanFolder(folderFd))
        return check;
    // Watched before the look, so that a journal made after it is told of.
    const bool watched = watchFolder(folderFd);
    bool clean = false;
    const QList<QByteArray> names = journalNames(folderFd, clean);
    for (const QByteArray& name : names) {
        const LockedJournal journal = lockJournal(folderFd, name);
        const FileDescriptor held(journal.fd);
        if (journal.state == LockedJournal::State::Gone)
            continue;
        quint64 inode = 0;
        if (journal.state != LockedJournal::State::Taken
            || !settleJournal(folderFd, held.get(), name, inode)) {
            clean = false;
            check.fileUnfinished = check.fileUnfinished || (inode != 0 && inode == quint64(fileInode));
        }
    }
    if (clean && watched)
        rememberCleanFolder(folderFd);
    return check;
}

} // namespace kalvo::detail
