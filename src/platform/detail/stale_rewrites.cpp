#include "platform/detail/stale_rewrites.h"

#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QList>

#include "platform/FileDescriptor.h"
#include "platform/detail/rewrite_journal.h"
#include "platform/file_system.h"

namespace kalvo::detail {

namespace {

// The folders seen without stale journals, with their modification time then. Callers
// hold the rewrite lock. A journal another process creates in the same clock tick as a
// change of ours goes unseen until the folder changes again or the program starts anew.
QHash<FolderIdentity, timespec>& cleanFolders()
{
    static QHash<FolderIdentity, timespec> folders;
    return folders;
}

bool sameTime(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The writer's process id from a journal's name (".name.kalvo-PID-NUMBER"); 0 for
// any other name.
pid_t writerOf(const QByteArray& name)
{
    const qsizetype mark = name.lastIndexOf(".kalvo-");
    if (!name.startsWith('.') || mark < 1)
        return 0;
    const QList<QByteArray> parts = name.mid(mark + 7).split('-');
    bool pidOk = false;
    bool numberOk = false;
    const int pid = parts.size() == 2 ? parts[0].toInt(&pidOk) : 0;
    if (parts.size() == 2)
        parts[1].toUInt(&numberOk);
    return pidOk && numberOk && pid > 0 && !parts[0].startsWith('+') && !parts[1].startsWith('+') ? pid : 0;
}

bool runs(pid_t pid)
{
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

// Calls `visit` for the entries of the folder open as `folderFd` until it returns true.
template<typename Visit> void visitEntries(int folderFd, Visit visit)
{
    const int listFd = ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
    if (listFd < 0)
        return;
    DIR* folder = ::fdopendir(listFd);
    if (folder == nullptr) {
        ::close(listFd);
        return;
    }
    // The copy shares its position with `folderFd`, which may have been read before.
    ::rewinddir(folder);
    while (const dirent* entry = ::readdir(folder)) {
        if (visit(*entry))
            break;
    }
    ::closedir(folder);
}

QList<QByteArray> journalNames(int folderFd)
{
    QList<QByteArray> names;
    visitEntries(folderFd, [&](const dirent& entry) {
        const QByteArray name(entry.d_name);
        if (writerOf(name) != 0)
            names.append(name);
        return false;
    });
    return names;
}

// The file a journal was made for, while it holds what the journal's writer left: under
// its name, or under another one it was given since. A file that merely has its inode
// number (the number goes to the next new file once the old one is gone), the old file
// whole and anything else are not it; -1 then, or when the folder no longer holds it.
// CannotTell when a read failed: the journal may hold the only copy of the file's data.
constexpr int CannotTell = -2;
int openJournalTarget(int folderFd, int journalFd, const JournalRecord& record)
{
    auto openIfSame = [&](const char* name) {
        const int fd = ::openat(folderFd, name, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        struct stat info { };
        if (fd >= 0 && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)
            && quint64(info.st_dev) == record.device && quint64(info.st_ino) == record.inode)
            return fd;
        if (fd >= 0)
            ::close(fd);
        return -1;
    };
    int fd = openIfSame(record.name.constData());
    if (fd < 0) {
        visitEntries(folderFd, [&](const dirent& entry) {
            return quint64(entry.d_ino) == record.inode && (fd = openIfSame(entry.d_name)) >= 0;
        });
    }
    if (fd < 0)
        return -1;
    const std::optional<bool> held = heldPartWritten(journalFd, fd, record);
    if (!held || !*held) {
        ::close(fd);
        return held ? -1 : CannotTell;
    }
    return fd;
}

// Finishes or removes one journal whose writer is gone; false when it has to stay.
bool settleJournal(int folderFd, const QByteArray& name, ino_t fileInode, StaleCheck& check)
{
    const FileDescriptor journal(
        ::openat(folderFd, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info { };
    // Only this user's own journals: another's could name any file of ours.
    if (journal.get() < 0 || ::fstat(journal.get(), &info) != 0 || !S_ISREG(info.st_mode)
        || info.st_uid != ::geteuid())
        return true;
    const auto record = readJournal(journal.get());
    if (!record) {
        // Cut short before its trailer or its mark: the file was not touched yet. One of the
        // first layout proves nothing about the file it names.
        if (info.st_size == 0 || beginsAsJournal(journal.get()))
            ::unlinkat(folderFd, name.constData(), 0);
        return true;
    }
    const int target = openJournalTarget(folderFd, journal.get(), *record);
    if (target == CannotTell) {
        if (record->inode == quint64(fileInode))
            check.fileUnfinished = true;
        return false;
    }
    const FileDescriptor file(target);
    if (file.get() >= 0) {
        bool touched = false;
        const QString path = QFile::decodeName(record->name);
        if (!applyJournal(journal.get(), file.get(), *record, path, {}, touched)) {
            if (record->inode == quint64(fileInode))
                check.fileUnfinished = true;
            return false;
        }
    }
    ::unlinkat(folderFd, name.constData(), 0);
    return true;
}

} // namespace

StaleCheck finishStaleRewrites(int folderFd, ino_t fileInode)
{
    StaleCheck check;
    struct stat folder { };
    if (::fstat(folderFd, &folder) != 0)
        return check;
    const FolderIdentity identity {quint64(folder.st_dev), quint64(folder.st_ino)};
    const auto known = cleanFolders().constFind(identity);
    if (known != cleanFolders().cend() && sameTime(*known, folder.st_mtim))
        return check;
    for (const QByteArray& name : journalNames(folderFd)) {
        const pid_t writer = writerOf(name);
        if (writer != ::getpid() && runs(writer))
            check.folderClean = false;
        else if (!settleJournal(folderFd, name, fileInode, check))
            check.folderClean = false;
    }
    if (check.folderClean)
        rememberCleanFolder(folderFd);
    else
        forgetCleanFolder(folderFd);
    return check;
}

void rememberCleanFolder(int folderFd)
{
    struct stat folder { };
    if (::fstat(folderFd, &folder) == 0)
        cleanFolders().insert({quint64(folder.st_dev), quint64(folder.st_ino)}, folder.st_mtim);
}

void forgetCleanFolder(int folderFd)
{
    struct stat folder { };
    if (::fstat(folderFd, &folder) == 0)
        cleanFolders().remove({quint64(folder.st_dev), quint64(folder.st_ino)});
}

} // namespace kalvo::detail
