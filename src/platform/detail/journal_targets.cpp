#include "platform/detail/journal_targets.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include <QFile>

#include "platform/FileDescriptor.h"
#include "platform/detail/journal_claim.h"
#include "platform/detail/rewrite_mark.h"

namespace kalvo::detail {

namespace {

bool isReadOnly(const struct stat& info)
{
    return (info.st_mode & 0222) == 0;
}

bool sameFile(const struct stat& first, const struct stat& second)
{
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

} // namespace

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

bool stillNamed(int folderFd, const QByteArray& name, int fd, struct stat& info)
{
    struct stat named { };
    errno = 0;
    return ::fstat(fd, &info) == 0 && info.st_nlink > 0
        && ::fstatat(folderFd, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0
        && named.st_dev == info.st_dev && named.st_ino == info.st_ino;
}

bool visitFolderEntries(int folderFd, const std::function<bool(const dirent&)>& visit)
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

JournalTargets::JournalTargets(int folderFd, int journalFd, const JournalRecord& record)
    : m_folderFd(folderFd)
    , m_journalFd(journalFd)
    , m_record(record)
{
    struct stat journal { };
    if (::fstat(journalFd, &journal) == 0)
        m_journalDevice = journal.st_dev;
    else
        m_cannotTell = true;
}

JournalTargets::~JournalTargets()
{
    for (const int fd : m_opened)
        ::close(fd);
}

bool JournalTargets::hasIdentity(int fd, const struct stat& info) const
{
    // The recorded device still tells a file mounted alone beside the journal.
    if (quint64(info.st_ino) != m_record.inode
        || (info.st_dev != m_journalDevice && quint64(info.st_dev) != m_record.device))
        return false;
    // The file system hands a freed inode number to the next new file.
    const timespec born = birthTimeOf(fd);
    return born.tv_sec == m_record.birthTime.tv_sec && born.tv_nsec == m_record.birthTime.tv_nsec;
}

bool JournalTargets::consider(
    int fd, int folderFd, const QByteArray& name, Proof proof, bool isLink, bool isHeld)
{
    m_opened.push_back(fd);
    struct stat info { };
    if (::fstat(fd, &info) != 0) {
        m_cannotTell = true;
        return false;
    }
    const Candidate candidate {fd, folderFd, name, proof, isLink, isHeld};
    if (proof == Proof::Identity) {
        if (!hasIdentity(fd, info))
            return false;
        m_candidates.push_back(candidate);
        m_linkFound = m_linkFound || isLink;
        return true;
    }
    // The file of the journal's identity is told by that; one file reached twice is looked
    // at once.
    if (hasIdentity(fd, info))
        return false;
    for (const Candidate& known : m_candidates) {
        struct stat knownInfo { };
        if (::fstat(known.fd, &knownInfo) == 0 && sameFile(knownInfo, info))
            return false;
    }
    const std::optional<bool> proven = heldPartWritten(m_journalFd, fd, m_record, Proof::Bytes);
    if (!proven)
        m_cannotTell = true;
    if (!proven || !*proven)
        return false;
    m_candidates.push_back(candidate);
    return true;
}

bool JournalTargets::considerName(const QByteArray& name, Proof proof, bool isLink)
{
    if (!isLink && (isJournalName(name) || isDraftName(name) || isSongLinkName(name)))
        return false;
    struct stat info { };
    const int fd = openRegular(m_folderFd, name.constData(), info);
    if (fd < 0) {
        m_cannotTell = m_cannotTell || (errno != 0 && errno != ENOENT && errno != ELOOP);
        return false;
    }
    return consider(fd, m_folderFd, name, proof, isLink);
}

void JournalTargets::scan()
{
    const bool listed = visitFolderEntries(m_folderFd, [&](const dirent& entry) {
        return quint64(entry.d_ino) == m_record.inode && entry.d_name != m_record.name
            && considerName(entry.d_name, Proof::Identity);
    });
    m_cannotTell = m_cannotTell || !listed;
}

const JournalTargets::Candidate* JournalTargets::identityCandidate() const
{
    const Candidate* link = nullptr;
    for (const Candidate& candidate : m_candidates) {
        if (candidate.proof != Proof::Identity)
            continue;
        if (!candidate.isLink)
            return &candidate;
        link = &candidate;
    }
    return link;
}

void JournalTargets::find(HeldTarget* held)
{
    m_held = held;
    if (m_cannotTell)
        return;
    auto considerHeld = [&](Proof proof) {
        const int fd = ::fcntl(held->fd, F_DUPFD_CLOEXEC, 0);
        if (fd < 0)
            m_cannotTell = true;
        else
            consider(fd, held->folderFd, held->name, proof, false, true);
    };
    if (held != nullptr)
        considerHeld(Proof::Identity);
    considerName(songLinkNameOf(m_record.inode), Proof::Identity, true);
    if (identityCandidate() == nullptr)
        considerName(m_record.name, Proof::Identity);
    if (identityCandidate() == nullptr)
        scan();
    if (const Candidate* song = identityCandidate()) {
        struct stat info { };
        bool whole = false;
        const std::optional<bool> partWritten = ::fstat(song->fd, &info) == 0
            ? heldPartWritten(m_journalFd, song->fd, m_record, Proof::Identity, &whole)
            : std::nullopt;
        m_cannotTell = m_cannotTell || !partWritten;
        // A writer killed once the file was whole, with its times put back, left nothing to do.
        const timespec& modified = m_record.modificationTime;
        m_partWritten = partWritten.value_or(false)
            && !(whole && info.st_mtim.tv_sec == modified.tv_sec && info.st_mtim.tv_nsec == modified.tv_nsec);
        m_userNames = info.st_nlink - (m_linkFound ? 1 : 0);
    }
    // Where a disk made up a new inode number for the file, the name it was written under
    // still leads to it; a file that took its name since is left alone unless its bytes
    // prove it the journal's.
    if (identityCandidate() == nullptr || m_userNames == 0)
        considerName(m_record.name, Proof::Bytes);
    if (held != nullptr && held->marked)
        considerHeld(Proof::Bytes);
}

bool JournalTargets::finishCandidate(const Candidate& candidate)
{
    struct stat found { };
    struct stat info { };
    // A read-only file is not written, also where the system would let us.
    if (::fstat(candidate.fd, &found) != 0 || isReadOnly(found))
        return false;
    const FileDescriptor file(::openat(
        candidate.folderFd, candidate.name.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0 || ::fstat(file.get(), &info) != 0 || !sameFile(info, found))
        return false;
    // Nor one that another process is rewriting.
    if (!holdsFileWriteLock(info.st_dev, info.st_ino)) {
        const FileLockTry locked = tryFileWriteLock(file.get());
        if (locked == FileLockTry::Busy || locked == FileLockTry::Failed)
            return false;
    }
    bool touched = false;
    if (!applyJournal(m_journalFd, file.get(), m_record, QFile::decodeName(candidate.name), {}, touched))
        return false;
    struct stat held { };
    if (m_held != nullptr && ::fstat(m_held->fd, &held) == 0 && sameFile(held, info))
        m_held->finished = true;
    return true;
}

bool JournalTargets::finish()
{
    if (m_cannotTell)
        return false;
    bool finished = true;
    // A file no user can reach any more needs no mending.
    const Candidate* song = identityCandidate();
    if (song != nullptr && m_partWritten && m_userNames > 0)
        finished = finishCandidate(*song);
    for (const Candidate& candidate : m_candidates) {
        if (candidate.proof != Proof::Bytes)
            continue;
        const bool done = finishCandidate(candidate);
        m_finishedByBytes = m_finishedByBytes || done;
        finished = finished && done;
    }
    return finished;
}

bool JournalTargets::done() const
{
    return !m_cannotTell
        && (identityCandidate() != nullptr || m_finishedByBytes
            || (m_record.begun == JournalRecord::Begun::Held && !m_linkFound));
}

bool JournalTargets::clearMarks(int journalFolderFd, const QByteArray& journalName)
{
    bool cleared = true;
    for (const Candidate& candidate : m_candidates)
        cleared = clearRewriteMark(candidate.fd, journalFolderFd, journalName, OrphanMarks::Clear) && cleared;
    return cleared;
}

void JournalTargets::dropLink()
{
    const QByteArray name = songLinkNameOf(m_record.inode);
    struct stat info { };
    const FileDescriptor link(openRegular(m_folderFd, name.constData(), info));
    // A file of another identity under that name is none of the journal's.
    if (link.get() >= 0 && hasIdentity(link.get(), info))
        ::unlinkat(m_folderFd, name.constData(), 0);
}

} // namespace kalvo::detail
