#include "platform/detail/stale_rewrites.h"

#include <algorithm>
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
#include "platform/detail/rewrite_mark.h"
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
// writer left: under its name, under another one it was given since, or as a file the
// rewrite under way holds through a name in another folder.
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
    int folderFd = -1;
    QByteArray name;
};

// Opens a file for reading without following a link or waiting for a device; -1 when it is
// no regular file or cannot be opened (errno tells which: 0 for not a regular file).
int openRegular(int folderFd, const char* name, struct stat& info)
{
    const int fd = ::openat(folderFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    const bool read = ::fstat(fd, &info) == 0;
    if (read && S_ISREG(info.st_mode))
        return fd;
    const int error = read ? 0 : errno;
    ::close(fd);
    errno = error;
    return -1;
}

// Whether the file open as `fd`, whose lock was just taken, still has the name: whoever held
// the lock may have removed it meanwhile, and another file may have taken the name since.
// `info` then describes the file.
bool stillNamed(int folderFd, const QByteArray& name, int fd, struct stat& info)
{
    struct stat named { };
    return ::fstat(fd, &info) == 0 && info.st_nlink > 0
        && ::fstatat(folderFd, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0
        && named.st_dev == info.st_dev && named.st_ino == info.st_ino;
}

// Looks for the file of a journal among the files that may be it, by their identity first,
// and keeps every file it opened that may carry the journal's mark.
class TargetSearch final {
public:
    TargetSearch(int folderFd, int journalFd, const JournalRecord& record)
        : m_folderFd(folderFd)
        , m_journalFd(journalFd)
        , m_record(record)
    {
        struct stat journal { };
        m_readable = ::fstat(journalFd, &journal) == 0;
        m_journalDevice = journal.st_dev;
    }
    ~TargetSearch()
    {
        for (const int fd : m_opened)
            ::close(fd);
    }
    TargetSearch(const TargetSearch&) = delete;
    TargetSearch& operator=(const TargetSearch&) = delete;

    JournalTarget run(const HeldTarget* held)
    {
        if (!m_readable)
            return {JournalTarget::State::CannotTell, -1, -1, {}};
        const int heldFd = held == nullptr ? -1 : ::fcntl(held->fd, F_DUPFD_CLOEXEC, 0);
        if (heldFd >= 0 && consider(heldFd, held->folderFd, held->name, Proof::Identity))
            return m_target;
        if (considerName(m_record.name, Proof::Identity))
            return m_target;
        if (!scan())
            m_cannotTell = true;
        // Where the file system made up a new inode number for the file, the name it was
        // written under still leads to it.
        if (m_found || considerName(m_record.name, Proof::Bytes))
            return m_target;
        return {m_cannotTell ? JournalTarget::State::CannotTell : JournalTarget::State::Missing, -1, -1, {}};
    }

    // The files that may carry the journal's mark, and those of them that are its file by
    // their identity or their bytes.
    const std::vector<int>& opened() const { return m_opened; }
    bool isProven(int fd) const { return std::find(m_proven.begin(), m_proven.end(), fd) != m_proven.end(); }

private:
    bool hasIdentity(const struct stat& info) const
    {
        return quint64(info.st_ino) == m_record.inode
            && (info.st_dev == m_journalDevice || quint64(info.st_dev) == m_record.device);
    }

    // Whether the file open as `fd` (kept from now on) is the journal's by the proof asked
    // for: its identity, or its bytes where it has another.
    bool consider(int fd, int folderFd, const QByteArray& name, Proof proof)
    {
        m_opened.push_back(fd);
        struct stat info { };
        if (::fstat(fd, &info) != 0) {
            m_cannotTell = true;
            return false;
        }
        if (hasIdentity(info) != (proof == Proof::Identity))
            return false;
        m_proven.push_back(fd);
        const std::optional<bool> held = heldPartWritten(m_journalFd, fd, m_record, proof);
        if (!held)
            m_cannotTell = true;
        if (proof == Proof::Bytes && !(held && *held))
            m_proven.pop_back();
        if (!held || !*held)
            return false;
        m_target = {JournalTarget::State::Found, fd, folderFd, name};
        m_found = true;
        return true;
    }

    bool considerName(const QByteArray& name, Proof proof)
    {
        if (isJournalName(name) || isDraftName(name))
            return false;
        struct stat info { };
        const int fd = openRegular(m_folderFd, name.constData(), info);
        if (fd < 0) {
            m_cannotTell = m_cannotTell || (errno != 0 && errno != ENOENT && errno != ELOOP);
            return false;
        }
        return consider(fd, m_folderFd, name, proof);
    }

    // Looks through the folder for the journal's file under another name; false when the
    // folder could not be read to its end.
    bool scan()
    {
        return visitEntries(m_folderFd, [&](const dirent& entry) {
            return quint64(entry.d_ino) == m_record.inode && entry.d_name != m_record.name
                && considerName(entry.d_name, Proof::Identity);
        });
    }

    int m_folderFd;
    int m_journalFd;
    const JournalRecord& m_record;
    bool m_readable = false;
    dev_t m_journalDevice = 0;
    bool m_cannotTell = false;
    bool m_found = false;
    JournalTarget m_target;
    std::vector<int> m_opened;
    std::vector<int> m_proven;
};

// Writes the rest of the journal into its file, found open for reading; false when the file
// cannot be written now. A read-only file is not written, also where the system would let
// us, nor one whose rewrite lock another process holds.
bool finishTarget(int journalFd, const JournalRecord& record, const JournalTarget& target)
{
    struct stat found { };
    struct stat info { };
    if (::fstat(target.fd, &found) != 0 || isReadOnly(found))
        return false;
    const FileDescriptor file(
        ::openat(target.folderFd, target.name.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0 || ::fstat(file.get(), &info) != 0 || info.st_dev != found.st_dev
        || info.st_ino != found.st_ino)
        return false;
    if (!holdsFileWriteLock(info.st_dev, info.st_ino) && ::flock(file.get(), LOCK_EX | LOCK_NB) != 0)
        return false;
    bool touched = false;
    return bool(applyJournal(journalFd, file.get(), record, QFile::decodeName(target.name), {}, touched));
}

// Settles a complete journal whose file's writing began.
Settlement settleRecord(
    int folderFd, int journalFd, const QByteArray& name, const JournalRecord& record, const HeldTarget* held)
{
    const quint64 named = inodeOfJournalName(name);
    // A journal named for one file that records another was never written by a rewrite.
    if (named != 0 && named != record.inode) {
        ::unlinkat(folderFd, name.constData(), 0);
        return Settlement::Settled;
    }
    // The lock of a journal named for its file claims that file; one named after its
    // writer's process does not, so the file is claimed before it is written.
    std::optional<Claim> claim;
    if (named == 0) {
        auto claimed = claimJournal(folderFd, record.inode, QFile::decodeName(record.name), RivalWait::None);
        if (!claimed)
            return Settlement::Kept;
        claim = *claimed;
    }
    TargetSearch search(folderFd, journalFd, record);
    const JournalTarget target = search.run(held);
    bool settled = target.state == JournalTarget::State::Missing
        || (target.state == JournalTarget::State::Found && finishTarget(journalFd, record, target));
    // A mark that outlived its journal would keep its file from every save; the journal that
    // settles a file decides for it also where its mark names a journal that is gone.
    for (const int fd : search.opened()) {
        settled = settled
            && clearRewriteMark(
                fd, folderFd, name, search.isProven(fd) ? OrphanMarks::Clear : OrphanMarks::Keep);
    }
    if (settled)
        ::unlinkat(folderFd, name.constData(), 0);
    if (claim)
        dropClaim(folderFd, *claim);
    return settled ? Settlement::Settled : Settlement::Kept;
}

// Removes a draft a writer killed before it named the journal left: empty, its lock free,
// and this user's. False while a writer holds it.
bool removeAbandonedDraft(int folderFd, const QByteArray& name)
{
    struct stat info { };
    const FileDescriptor fd(openRegular(folderFd, name.constData(), info));
    if (fd.get() < 0 || info.st_uid != ::geteuid() || info.st_size != 0)
        return true;
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
        return false;
    if (stillNamed(folderFd, name, fd.get(), info) && info.st_size == 0)
        ::unlinkat(folderFd, name.constData(), 0);
    return true;
}

QList<QByteArray> journalNames(int folderFd, bool& listed)
{
    QList<QByteArray> names;
    listed = visitEntries(folderFd, [&](const dirent& entry) {
        const QByteArray name(entry.d_name);
        if (isJournalName(name) || isDraftName(name))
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
    if (fd < 0) {
        const int error = errno;
        struct stat info { };
        if (error == ENOENT)
            return {State::Gone};
        if (error == ELOOP || error == EISDIR || error == ENXIO)
            return {State::Stray};
        // Another user's file: it could name any file of ours.
        if ((error == EACCES || error == EPERM)
            && ::fstatat(folderFd, name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0
            && info.st_uid != ::geteuid())
            return {State::Stray};
        return {State::Untouchable};
    }
    const State state = [&] {
        struct stat info { };
        if (::fstat(fd, &info) != 0)
            return State::Untouchable;
        if (!S_ISREG(info.st_mode))
            return State::Stray;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
            return errno == EWOULDBLOCK ? State::Held : State::Untouchable;
        if (!stillNamed(folderFd, name, fd, info))
            return State::Gone;
        return info.st_uid == ::geteuid() ? State::Taken : State::Stray;
    }();
    if (state == State::Taken)
        return {state, fd};
    ::close(fd);
    return {state};
}

Settlement settleJournal(
    int folderFd, int journalFd, const QByteArray& name, quint64& inode, const HeldTarget* held)
{
    struct stat info { };
    if (::fstat(journalFd, &info) != 0)
        return Settlement::Kept;
    const auto record = readJournal(journalFd);
    if (!record)
        return Settlement::Kept;
    if (!*record) {
        // Cut short before its trailer or its mark: the file was not touched yet. One of the
        // first layout proves nothing about the file it names.
        if (info.st_size != 0 && !beginsAsJournal(journalFd))
            return Settlement::NotAJournal;
        ::unlinkat(folderFd, name.constData(), 0);
        return Settlement::Settled;
    }
    inode = (*record)->inode;
    return settleRecord(folderFd, journalFd, name, **record, held);
}

Result<void> clearJournalName(int folderFd, const QByteArray& name, const RivalWaiting& waiting,
    const QString& path, const HeldTarget* held)
{
    for (;;) {
        const LockedJournal found = lockJournal(folderFd, name);
        const FileDescriptor locked(found.fd);
        quint64 inode = 0;
        switch (found.state) {
        case LockedJournal::State::Gone:
            return {};
        case LockedJournal::State::Held:
            if (!waiting.pause())
                return rivalError(path);
            break;
        case LockedJournal::State::Stray:
            return strayEntryError(folderFd, name, path);
        case LockedJournal::State::Untouchable:
            return unfinishedWriteError(path);
        case LockedJournal::State::Taken:
            switch (settleJournal(folderFd, locked.get(), name, inode, held)) {
            case Settlement::Settled:
                return {};
            case Settlement::Kept:
                return unfinishedWriteError(path);
            case Settlement::NotAJournal:
                return strayEntryError(folderFd, name, path);
            }
            break;
        }
    }
}

Result<void> settleMarkedRewrite(const HeldTarget& held, const QString& path)
{
    const auto mark = readRewriteMark(held.fd, path);
    if (!mark)
        return mark.error();
    if (!*mark)
        return {};
    const MarkedJournal& journal = **mark;
    const Error orphaned {ErrorCode::PathAccess, path,
        QStringLiteral(
            "An interrupted save left this file part-written, and its journal \u201c%1\u201d is gone")
            .arg(QFile::decodeName(journal.path()))};
    if (!isJournalName(journal.name))
        return orphaned;
    const FileDescriptor folder(::open(journal.folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0)
        return errno == ENOENT || errno == ENOTDIR ? orphaned : unfinishedWriteError(path);
    if (const auto cleared = clearJournalName(folder.get(), journal.name, RivalWaiting(), path, &held);
        !cleared)
        return cleared;
    // A settled journal takes its mark with it; one still there names a journal that is gone.
    const auto left = readRewriteMark(held.fd, path);
    if (!left)
        return left.error();
    return *left ? Result<void>(orphaned) : Result<void>();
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
        if (isDraftName(name)) {
            clean = removeAbandonedDraft(folderFd, name) && clean;
            continue;
        }
        const LockedJournal journal = lockJournal(folderFd, name);
        const FileDescriptor held(journal.fd);
        if (journal.state == LockedJournal::State::Gone)
            continue;
        quint64 inode = 0;
        if (journal.state != LockedJournal::State::Taken
            || settleJournal(folderFd, held.get(), name, inode) != Settlement::Settled) {
            clean = false;
            check.fileUnfinished = check.fileUnfinished || (inode != 0 && inode == quint64(fileInode));
        }
    }
    if (clean && watched)
        rememberCleanFolder(folderFd);
    return check;
}

} // namespace kalvo::detail
