#include "platform/detail/journal_targets.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include <QFile>

#include "platform/FileDescriptor.h"
#include "platform/detail/journal_claim.h"
#include "platform/detail/rewrite_mark.h"

namespace kalvo::detail {

namespace {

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

namespace {

// One file a journal may have been made for, open for reading.
struct FoundFile final {
    int fd = -1;
    int folderFd = -1;
    QByteArray name;
    struct stat info { };
};

bool isOwnName(const QByteArray& name)
{
    return isJournalName(name) || isDraftName(name) || isSongLinkName(name);
}

// The work of settleJournalFiles.
class JournalFiles final {
public:
    JournalFiles(int folderFd, int journalFd, const QByteArray& journalName, const JournalRecord& record,
        HeldTarget* held)
        : m_folderFd(folderFd)
        , m_journalFd(journalFd)
        , m_journalName(journalName)
        , m_record(record)
        , m_held(held)
    {
        struct stat journal { };
        m_cannotTell = ::fstat(journalFd, &journal) != 0;
        m_journalDevice = journal.st_dev;
    }
    ~JournalFiles()
    {
        for (const int fd : m_opened) {
            if (fd >= 0)
                ::close(fd);
        }
    }
    JournalFiles(const JournalFiles&) = delete;
    JournalFiles& operator=(const JournalFiles&) = delete;

    // Tells first, then writes: nothing is written while one of the files cannot be told.
    Settlement settle()
    {
        if (m_record.begun != JournalRecord::Begun::No) {
            findOwnFile();
            proveOwnFile();
            for (const FoundFile* file : {&m_heldFile, &m_namedFile})
                proveByBytes(*file);
            if (m_found)
                proveFolderCopies();
            if (m_cannotTell || !carryOut())
                return Settlement::Kept;
        }
        // A journal waits for a file that may carry its mark elsewhere only while its name holds
        // nothing whole of its write: a file there of every new byte, or of the old ones, shows
        // where the write ended or that it never began there.
        const bool over = m_record.begun == JournalRecord::Begun::No || m_namedWhole;
        return m_found || over ? Settlement::Settled : Settlement::Waiting;
    }

private:
    // A file proven the journal's, and whether it is to be finished.
    struct Task final {
        FoundFile file;
        bool write = false;
    };

    bool open(FoundFile& file, int folderFd, const QByteArray& name)
    {
        file.fd = openRegular(folderFd, name.constData(), file.info);
        if (file.fd < 0) {
            m_cannotTell = m_cannotTell || (errno != 0 && errno != ENOENT && errno != ELOOP);
            return false;
        }
        m_opened.push_back(file.fd);
        file.folderFd = folderFd;
        file.name = name;
        return true;
    }

    bool isOwn(const FoundFile& file) const
    {
        return file.fd >= 0 && isRecordedFile(file.fd, file.info, m_journalDevice, m_record);
    }

    // Whether the file was proven the journal's already, reached another way.
    bool isKnown(const FoundFile& file) const
    {
        for (const Task& task : m_tasks) {
            if (sameFile(task.file.info, file.info))
                return true;
        }
        return false;
    }

    // The file of the journal's identity: held, behind its link, under its name, or under
    // another name in its folder; `m_userNames` tells how many names of the user's it has.
    void findOwnFile()
    {
        if (m_held != nullptr) {
            m_heldFile.fd = ::fcntl(m_held->fd, F_DUPFD_CLOEXEC, 0);
            m_opened.push_back(m_heldFile.fd);
            m_heldFile.folderFd = m_held->folderFd;
            m_heldFile.name = m_held->name;
            m_cannotTell = m_cannotTell || m_heldFile.fd < 0 || ::fstat(m_heldFile.fd, &m_heldFile.info) != 0;
            if (isOwn(m_heldFile))
                std::swap(m_ownFile, m_heldFile);
        }
        const bool linked = open(m_linkFile, m_folderFd, songLinkNameOf(m_record.inode)) && isOwn(m_linkFile);
        if (m_ownFile.fd < 0 && open(m_ownFile, m_folderFd, m_record.name) && !isOwn(m_ownFile))
            std::swap(m_ownFile, m_namedFile);
        if (m_ownFile.fd < 0) {
            m_cannotTell = m_cannotTell || !visitFolderEntries(m_folderFd, [&](const dirent& entry) {
                return quint64(entry.d_ino) == m_record.inode && !isOwnName(entry.d_name)
                    && open(m_ownFile, m_folderFd, entry.d_name) && isOwn(m_ownFile);
            });
            if (!isOwn(m_ownFile))
                m_ownFile = {};
        }
        if (m_ownFile.fd < 0 && linked)
            m_ownFile = m_linkFile;
        if (m_ownFile.fd >= 0)
            m_userNames = m_ownFile.info.st_nlink - (linked ? 1 : 0);
        // Where a disk made up a new inode number for the file, the name it was written under
        // still leads to it; a file that took its name since is left alone unless its bytes
        // prove it the journal's.
        if (m_namedFile.fd < 0 && m_userNames == 0)
            open(m_namedFile, m_folderFd, m_record.name);
    }

    // A file no user can reach any more needs no mending: its link goes with the journal.
    void proveOwnFile()
    {
        if (m_cannotTell || m_ownFile.fd < 0 || m_userNames == 0)
            return;
        const std::optional<WriteState> state = writeStateOf(m_journalFd, m_ownFile.fd, m_record);
        if (!state) {
            m_cannotTell = true;
            return;
        }
        // A writer killed once the file was whole, with its times put back, left nothing to do.
        const timespec& modified = m_record.modificationTime;
        const struct stat& info = m_ownFile.info;
        const bool timesBack
            = info.st_mtim.tv_sec == modified.tv_sec && info.st_mtim.tv_nsec == modified.tv_nsec;
        m_tasks.push_back(
            {m_ownFile, *state == WriteState::Part || (*state == WriteState::New && !timesBack)});
        m_found = true;
    }

    // A file of another identity is the journal's where its bytes prove it part-written by
    // it. One whose bytes are those of the write whole, new or old, may be any file of those
    // bytes: it is the journal's file whole only where something else ties it to the write,
    // its mark of this journal, the journal's link to it (a copied folder keeps the two
    // together), or, for the file the rewrite holds, any mark of ours.
    void proveByBytes(const FoundFile& file)
    {
        if (m_cannotTell || file.fd < 0 || isOwn(file) || isKnown(file))
            return;
        const std::optional<WriteState> state = writeStateOf(m_journalFd, file.fd, m_record);
        const auto mark = readRewriteMark(file.fd, {});
        if (!state || (!mark && mark.error().code != ErrorCode::MarkedPartWritten)) {
            m_cannotTell = true;
            return;
        }
        m_namedWhole = m_namedWhole
            || (&file == &m_namedFile && (*state == WriteState::New || *state == WriteState::Old));
        const bool marked = mark && *mark;
        const bool ended = m_record.begun == JournalRecord::Begun::Ended;
        const bool tied = (marked && markNames(**mark, m_folderFd, m_journalName))
            || (m_linkFile.fd >= 0 && sameFile(m_linkFile.info, file.info))
            || (marked && m_heldFile.fd >= 0 && sameFile(m_heldFile.info, file.info))
            || (marked && ended && *state == WriteState::New);
        if (*state == WriteState::Part
            || ((*state == WriteState::New || *state == WriteState::Old) && tied)) {
            m_tasks.push_back({file, *state == WriteState::Part});
            m_found = true;
        }
    }

    // Before the journal goes, the other files of the user's in its folder that may be copies
    // of its file, by their size: a copy made with its attributes carries the journal's mark,
    // one made without them is the journal's only where its bytes prove it part-written.
    void proveFolderCopies()
    {
        qint64 largest = std::max(m_record.oldSize, m_record.size);
        for (const RewritePiece& piece : m_record.pieces)
            largest = std::max(largest, piece.target + piece.length);
        const qint64 smallest = std::min(m_record.oldSize, m_record.size);
        std::vector<QByteArray> names;
        m_cannotTell = m_cannotTell || !visitFolderEntries(m_folderFd, [&](const dirent& entry) {
            struct stat info { };
            if ((entry.d_type == DT_REG || entry.d_type == DT_UNKNOWN) && !isOwnName(entry.d_name)
                && ::fstatat(m_folderFd, entry.d_name, &info, AT_SYMLINK_NOFOLLOW) == 0
                && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() && info.st_size >= smallest
                && info.st_size <= largest)
                names.emplace_back(entry.d_name);
            return false;
        });
        for (const QByteArray& name : names) {
            FoundFile file;
            if (!m_cannotTell && open(file, m_folderFd, name))
                proveByBytes(file);
        }
    }

    // Finishes the files proven part-written, and takes the mark off every file proven.
    bool carryOut()
    {
        for (const Task& task : m_tasks) {
            if ((task.write && !finish(task.file)) || !removeRewriteMark(task.file.fd))
                return false;
        }
        return true;
    }

    bool finish(const FoundFile& file)
    {
        struct stat info { };
        // A read-only file is not written, also where the system would let us.
        if (isReadOnly(file.info))
            return false;
        const FileDescriptor opened(
            ::openat(file.folderFd, file.name.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (opened.get() < 0 || ::fstat(opened.get(), &info) != 0 || !sameFile(info, file.info))
            return false;
        // Nor one that another process is rewriting.
        if (!holdsFileWriteLock(info.st_dev, info.st_ino)) {
            const FileLockTry locked = tryFileWriteLock(opened.get());
            if (locked == FileLockTry::Busy || locked == FileLockTry::Failed)
                return false;
        }
        bool touched = false;
        if (!applyJournal(m_journalFd, opened.get(), m_record, QFile::decodeName(file.name), {}, touched))
            return false;
        struct stat held { };
        if (m_held != nullptr && ::fstat(m_held->fd, &held) == 0 && sameFile(held, info))
            m_held->finished = true;
        return true;
    }

    int m_folderFd;
    int m_journalFd;
    const QByteArray& m_journalName;
    const JournalRecord& m_record;
    HeldTarget* m_held;
    dev_t m_journalDevice = 0;
    bool m_cannotTell = false;
    bool m_found = false;
    // The file at the journal's name holds every new byte, or every old one.
    bool m_namedWhole = false;
    FoundFile m_ownFile;
    FoundFile m_heldFile;
    FoundFile m_namedFile;
    // What the journal's link name holds, its own file or a copy's.
    FoundFile m_linkFile;
    nlink_t m_userNames = 0;
    std::vector<Task> m_tasks;
    std::vector<int> m_opened;
};

} // namespace

Settlement settleJournalFiles(
    int folderFd, int journalFd, const QByteArray& journalName, const JournalRecord& record, HeldTarget* held)
{
    return JournalFiles(folderFd, journalFd, journalName, record, held).settle();
}

void dropSongLink(int folderFd, const QByteArray& name, int journalFd, const JournalRecord* record)
{
    struct stat journal { };
    const dev_t journalDevice = journalFd >= 0 && ::fstat(journalFd, &journal) == 0 ? journal.st_dev : 0;
    struct stat info { };
    const FileDescriptor link(openRegular(folderFd, name.constData(), info));
    if (link.get() < 0)
        return;
    // A link made by a save is named after its song's inode; one copied with its folder is one
    // more name of the copy.
    const bool held = record != nullptr && isRecordedFile(link.get(), info, journalDevice, *record);
    if (held
        || (info.st_uid == ::geteuid()
            && (info.st_nlink > 1 || quint64(info.st_ino) == inodeOfSongLinkName(name))))
        ::unlinkat(folderFd, name.constData(), 0);
}

} // namespace kalvo::detail
