#include "platform/detail/stale_rewrites.h"

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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

// Settles a complete journal.
Settlement settleRecord(
    int folderFd, int journalFd, const QByteArray& name, const JournalRecord& record, HeldTarget* held)
{
    const quint64 named = inodeOfJournalName(name);
    // A journal named for one file that records another was never written by a rewrite.
    if (named != 0 && named != record.inode) {
        ::unlinkat(folderFd, name.constData(), 0);
        return Settlement::Settled;
    }
    // The lock of a journal named for its file claims that file; one named after its
    // writer's process does not, so the file is claimed first, where nothing else claims it.
    std::optional<Claim> claim;
    if (named == 0) {
        const auto claimed
            = tryClaimJournal(folderFd, journalNameOf(record.inode), QFile::decodeName(record.name));
        if (!claimed || !*claimed)
            return Settlement::Kept;
        claim = **claimed;
    }
    const Settlement settlement = settleJournalFiles(folderFd, journalFd, name, record, held);
    if (settlement == Settlement::Settled) {
        forgetListedJournal(folderFd, name);
        ::unlinkat(folderFd, name.constData(), 0);
    }
    // A journal that waits has no more need of its link than one that went: the song it
    // holds has no other name.
    if (settlement == Settlement::Settled || settlement == Settlement::Waiting)
        dropSongLink(folderFd, songLinkNameOf(record.inode), journalFd, &record);
    if (claim)
        dropClaim(folderFd, *claim);
    return settlement;
}

// Removes a draft that a writer of the version before, killed before it named the journal,
// left: empty, its lock free, and this user's. False while a writer holds it.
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
    listed = visitFolderEntries(folderFd, [&](const dirent& entry) {
        const QByteArray name(entry.d_name);
        if (isJournalName(name) || isDraftName(name) || isSongLinkName(name))
            names.append(name);
        return false;
    });
    return names;
}

// Whether any entry of the folder has the inode.
bool folderHasInode(int folderFd, quint64 inode)
{
    bool found = false;
    visitFolderEntries(folderFd, [&](const dirent& entry) {
        found = quint64(entry.d_ino) == inode;
        return found;
    });
    return found;
}

// Whether the journal `name` in the folder, which cannot be settled now, may be one of the
// file a rewrite holds there: it is named after the file's inode, or records the file's name
// or identity. One that cannot be read may be any file's whose inode number a disk changed,
// unless the file it is named after is still there.
bool mayConcern(int folderFd, const QByteArray& name, const HeldTarget& held, const struct stat& file)
{
    const quint64 namedInode = inodeOfJournalName(name);
    if (namedInode == quint64(file.st_ino))
        return true;
    struct stat info { };
    // Nothing of another user's is read: it could name any file of ours.
    if (::fstatat(folderFd, name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 && info.st_uid != ::geteuid())
        return false;
    const FileDescriptor journal(openRegular(folderFd, name.constData(), info));
    const int openError = errno;
    // A link, a folder or a device is no journal; a journal removed meanwhile is settled.
    if (journal.get() < 0 && (openError == 0 || openError == ENOENT || openError == ELOOP))
        return false;
    const auto record = journal.get() < 0
        ? Result<std::optional<JournalRecord>>(errorFromErrno(openError, {}))
        : readJournal(journal.get());
    if (!record)
        return namedInode == 0 || !folderHasInode(folderFd, namedInode);
    // One still being written, or cut short, belongs to a write that has not touched a file
    // yet, which is the file of its name.
    if (!*record || (*record)->begun == JournalRecord::Begun::No)
        return false;
    const timespec born = birthTimeOf(held.fd);
    return (*record)->name == held.name
        || ((*record)->inode == quint64(file.st_ino) && (*record)->birthTime.tv_sec == born.tv_sec
            && (*record)->birthTime.tv_nsec == born.tv_nsec);
}

// Removes the link `name` where no journal of its name lies beside it: under the claim of
// that name, so that no writer makes the journal meanwhile.
void dropLeftLink(int folderFd, const QByteArray& name)
{
    const quint64 inode = inodeOfSongLinkName(name);
    if (inode == 0)
        return;
    const auto claim = tryClaimJournal(folderFd, journalNameOf(inode), {});
    if (!claim || !*claim)
        return;
    Claim held = **claim;
    dropSongLink(folderFd, name, -1, nullptr);
    dropClaim(folderFd, held);
}

// Settles the journals in the held file's folder whose writers are gone, and removes the
// drafts of journals that killed writers left; lists those that may be the file's and could
// not be settled.
QList<QByteArray> lookThroughFolder(HeldTarget& held, const struct stat& file)
{
    QList<QByteArray> unsettled;
    const int folderFd = held.folderFd;
    if (isCleanFolder(folderFd))
        return unsettled;
    // Watched before the look, so that a journal made after it is told of.
    const bool watched = watchFolder(folderFd);
    bool clean = false;
    const QList<QByteArray> names = journalNames(folderFd, clean);
    for (const QByteArray& name : names) {
        if (isDraftName(name)) {
            clean = removeAbandonedDraft(folderFd, name) && clean;
            continue;
        }
        if (isSongLinkName(name))
            continue;
        const LockedJournal journal = lockJournal(folderFd, name);
        const FileDescriptor locked(journal.fd);
        const Settlement settlement = journal.state == LockedJournal::State::Taken
            ? settleJournal(folderFd, locked.get(), name, &held)
            : Settlement::Kept;
        if (journal.state == LockedJournal::State::Gone || settlement == Settlement::Settled)
            continue;
        clean = false;
        // One that waits for its song stops nothing; an entry of another user's, or none of
        // ours, stops only the file whose journal's name it has.
        if (settlement == Settlement::Waiting)
            continue;
        if (journal.state == LockedJournal::State::Stray ? inodeOfJournalName(name) == quint64(file.st_ino)
                                                         : mayConcern(folderFd, name, held, file))
            unsettled.append(name);
    }
    // A link outlives its journal only in a copy of the folder.
    for (const QByteArray& name : names) {
        if (isSongLinkName(name))
            dropLeftLink(folderFd, name);
    }
    if (clean && watched)
        rememberCleanFolder(folderFd);
    return unsettled;
}

Error foundJournalError(int folderFd, const QByteArray& name, const QString& path)
{
    return Error {ErrorCode::PathAccess, path,
        QStringLiteral(
            "An interrupted save in this folder left \u201c%1\u201d, which may be this file's journal "
            "and which this program cannot finish")
            .arg(entryPathOf(folderFd, name))};
}

// Tries the journals of the user's list of unfinished saves on a file that carries no mark:
// a song moved to another disk, whose mark stayed in the list under its old identity, is
// proven by its bytes. A journal another program holds now is not waited for.
void settleListedJournals(HeldTarget& held)
{
    for (const MarkedJournal& journal : listedJournals()) {
        const FileDescriptor folder(::open(journal.folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (folder.get() < 0)
            continue;
        const LockedJournal found = lockJournal(folder.get(), journal.name);
        const FileDescriptor locked(found.fd);
        if (found.state == LockedJournal::State::Taken)
            settleJournal(folder.get(), locked.get(), journal.name, &held);
    }
}

// Finishes the held file when its mark says another rewrite left it part-written, from the
// journal the mark names, wherever it lies; fails while the file stays marked.
Result<void> settleMarkedRewrite(HeldTarget& held, const QString& path, const RivalWaiting& waiting)
{
    const auto mark = readRewriteMark(held.fd, path);
    if (!mark)
        return mark.error();
    if (!*mark) {
        settleListedJournals(held);
        return {};
    }
    const MarkedJournal& journal = **mark;
    const QString journalPath = QFile::decodeName(journal.path());
    // The journal may have gone, or its folder may have been renamed or moved with it.
    const Error notThere {ErrorCode::MarkedPartWritten, path,
        QStringLiteral(
            "An interrupted save left this file part-written, and its journal is not at \u201c%1\u201d, "
            "where the file's mark says it is. If that folder was renamed or moved, a save of a file "
            "in it may finish this file first")
            .arg(journalPath)};
    if (!isJournalName(journal.name))
        return notThere;
    const FileDescriptor folder(::open(journal.folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0)
        return errno == ENOENT || errno == ENOTDIR ? notThere : unfinishedWriteError(path);
    const auto cleared
        = clearJournalName(folder.get(), journal.name, waiting, path, &held, JournalRole::Marked);
    if (!cleared)
        return cleared.error();
    // A settled journal takes its mark with it from every file it proved its own.
    const auto left = readRewriteMark(held.fd, path);
    if (!left)
        return left.error();
    if (!*left)
        return {};
    struct stat info { };
    if (::fstatat(folder.get(), journal.name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return notThere;
    return Error {ErrorCode::MarkedPartWritten, path,
        QStringLiteral(
            "An interrupted save left this file part-written, and its journal \u201c%1\u201d does not "
            "fit it: the file was copied or changed after that save")
            .arg(journalPath)};
}

} // namespace

LockedJournal lockJournal(int folderFd, const QByteArray& name)
{
    using State = LockedJournal::State;
    struct stat entry { };
    if (::fstatat(folderFd, name.constData(), &entry, AT_SYMLINK_NOFOLLOW) != 0)
        return {errno == ENOENT ? State::Gone : State::Untouchable};
    // Another user's file could name any file of ours: it is neither opened nor locked.
    if (!S_ISREG(entry.st_mode) || entry.st_uid != ::geteuid())
        return {State::Stray};
    const int fd = ::openat(folderFd, name.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return {State::Gone};
        return {errno == ELOOP || errno == EISDIR || errno == ENXIO ? State::Stray : State::Untouchable};
    }
    const State state = [&] {
        struct stat info { };
        if (::fstat(fd, &info) != 0)
            return State::Untouchable;
        if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid())
            return State::Stray;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
            return errno == EWOULDBLOCK ? State::Held : State::Untouchable;
        return stillNamed(folderFd, name, fd, info) ? State::Taken : State::Gone;
    }();
    if (state == State::Taken)
        return {state, fd};
    ::close(fd);
    return {state};
}

Settlement settleJournal(int folderFd, int journalFd, const QByteArray& name, HeldTarget* held)
{
    struct stat info { };
    if (::fstat(journalFd, &info) != 0)
        return Settlement::Kept;
    const auto record = readJournal(journalFd);
    if (!record)
        return Settlement::Kept;
    if (!*record) {
        // Cut short before its trailer: the file was not touched yet. One of the first layout
        // proves nothing about the file it names.
        if (info.st_size != 0 && !beginsAsJournal(journalFd))
            return Settlement::NotAJournal;
        ::unlinkat(folderFd, name.constData(), 0);
        return Settlement::Settled;
    }
    return settleRecord(folderFd, journalFd, name, **record, held);
}

Result<Settlement> clearJournalName(int folderFd, const QByteArray& name, const RivalWaiting& waiting,
    const QString& path, HeldTarget* held, JournalRole role)
{
    for (;;) {
        const LockedJournal found = lockJournal(folderFd, name);
        const FileDescriptor locked(found.fd);
        switch (found.state) {
        case LockedJournal::State::Gone:
            return Settlement::Settled;
        case LockedJournal::State::Held:
            if (!waiting.pause())
                return rivalError(path);
            break;
        case LockedJournal::State::Stray:
            return role == JournalRole::Found ? foundJournalError(folderFd, name, path)
                                              : strayEntryError(folderFd, name, path);
        case LockedJournal::State::Untouchable:
            return role == JournalRole::Found ? foundJournalError(folderFd, name, path)
                                              : unfinishedWriteError(path);
        case LockedJournal::State::Taken:
            switch (const Settlement settlement = settleJournal(folderFd, locked.get(), name, held)) {
            case Settlement::Settled:
            case Settlement::Waiting:
                return settlement;
            case Settlement::Kept:
                return unfinishedWriteError(path);
            case Settlement::NotAJournal:
                return strayEntryError(folderFd, name, path);
            }
            break;
        }
    }
}

Result<void> recoverBeforeRewrite(HeldTarget& held, const struct stat& file, const QString& path,
    const RivalWaiting& waiting, UnfinishedMark unfinished)
{
    for (const QByteArray& name : lookThroughFolder(held, file)) {
        const JournalRole role
            = inodeOfJournalName(name) == quint64(file.st_ino) ? JournalRole::OwnName : JournalRole::Found;
        if (const auto cleared = clearJournalName(held.folderFd, name, waiting, path, &held, role); !cleared)
            return cleared.error();
    }
    const auto settled = settleMarkedRewrite(held, path, waiting);
    if (settled || settled.error().code != ErrorCode::MarkedPartWritten
        || unfinished == UnfinishedMark::Refuse)
        return settled;
    // The user chose to save over what the mark warned of.
    if (!removeRewriteMark(held.fd))
        return errorFromErrno(errno, path);
    return {};
}

} // namespace kalvo::detail
