#include "platform/detail/clean_folders.h"

#include <cerrno>
#include <climits>
#include <linux/magic.h>
#include <sys/inotify.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <QHash>

#include "platform/detail/rewrite_journal.h"
#include "platform/file_system.h"

namespace kalvo::detail {

namespace {

// A watch costs the user's shared allowance of them; past this many folders the oldest
// memories go with the rest.
constexpr qsizetype MaxWatchedFolders = 256;
constexpr uint32_t WatchedEvents = IN_CREATE | IN_MOVED_TO | IN_ONLYDIR;

// File systems only this machine writes, so that inotify sees every journal made in them.
bool isLocalFileSystem(int folderFd)
{
    // Not in the kernel's list of magic numbers.
    constexpr decltype(statfs::f_type) ZfsMagic = 0x2fc12fc1;
    constexpr decltype(statfs::f_type) NtfsMagic = 0x5346544e;
    struct statfs info { };
    if (::fstatfs(folderFd, &info) != 0)
        return false;
    switch (info.f_type) {
    case EXT4_SUPER_MAGIC:
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case F2FS_SUPER_MAGIC:
    case MSDOS_SUPER_MAGIC:
    case EXFAT_SUPER_MAGIC:
    case NtfsMagic:
    case ZfsMagic:
    case REISERFS_SUPER_MAGIC:
        return true;
    default:
        return false;
    }
}

class CleanFolders final {
public:
    bool isClean(const FolderIdentity& folder)
    {
        takeEvents();
        const auto known = m_folders.constFind(folder);
        return known != m_folders.cend() && known->clean;
    }

    bool watch(int folderFd, const FolderIdentity& folder)
    {
        if (!isLocalFileSystem(folderFd))
            return false;
        if (m_inotify >= 0 && m_folders.size() >= MaxWatchedFolders)
            reset();
        if (m_inotify < 0)
            m_inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        // The watch follows the folder open, not a path that may lead elsewhere by now.
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(folderFd);
        const int watch
            = m_inotify < 0 ? -1 : ::inotify_add_watch(m_inotify, self.constData(), WatchedEvents);
        if (watch < 0)
            return false;
        Folder& known = m_folders[folder];
        if (known.watch != watch)
            known = Folder {watch, false};
        m_byWatch.insert(watch, folder);
        return true;
    }

    void setClean(const FolderIdentity& folder, bool clean)
    {
        const auto known = m_folders.find(folder);
        if (known != m_folders.end())
            known->clean = clean;
    }

    void expect(const FolderIdentity& folder, const QByteArray& name)
    {
        const auto known = m_folders.constFind(folder);
        if (known != m_folders.cend())
            ++m_ownNames[known->watch][name];
    }

    // Takes in the events queued so far. The kernel merges an event into the last one queued
    // when the two are alike: another writer's journal of the same name, made once ours is
    // gone, would pass for ours if ours were still waiting to be read.
    void takeEvents()
    {
        alignas(inotify_event) char buffer[16384];
        while (m_inotify >= 0) {
            const ssize_t length = ::read(m_inotify, buffer, sizeof buffer);
            if (length < 0 && errno == EINTR)
                continue;
            if (length < 0 && errno == EAGAIN)
                return;
            // What the kernel could not tell is taken as a journal in every folder.
            if (length <= 0) {
                reset();
                return;
            }
            for (ssize_t at = 0; at < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                takeEvent(*event);
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
            // A read hands over every event that fits: with room left for the largest, none
            // was waiting, which spares a save the read that would say so.
            if (m_inotify >= 0 && sizeof buffer - size_t(length) >= sizeof(inotify_event) + NAME_MAX + 1)
                return;
        }
    }

private:
    struct Folder final {
        int watch = -1;
        bool clean = false;
    };

    void reset()
    {
        ::close(m_inotify);
        m_inotify = -1;
        m_folders.clear();
        m_byWatch.clear();
        m_ownNames.clear();
    }

    void takeEvent(const inotify_event& event)
    {
        if (event.mask & IN_Q_OVERFLOW) {
            for (Folder& folder : m_folders)
                folder.clean = false;
            m_ownNames.clear();
            return;
        }
        const auto folder = m_byWatch.constFind(event.wd);
        if (folder == m_byWatch.cend())
            return;
        if (event.mask & IN_IGNORED) {
            m_folders.remove(*folder);
            m_ownNames.remove(event.wd);
            m_byWatch.erase(folder);
            return;
        }
        const QByteArray name(event.name);
        if (event.len == 0 || (!isJournalName(name) && !isDraftName(name)))
            return;
        auto& own = m_ownNames[event.wd];
        const auto expected = own.find(name);
        if (expected == own.end()) {
            setClean(*folder, false);
            return;
        }
        if (--*expected == 0)
            own.erase(expected);
    }

    int m_inotify = -1;
    QHash<FolderIdentity, Folder> m_folders;
    QHash<int, FolderIdentity> m_byWatch;
    // Names of journals this process made in a watched folder whose events are still to come.
    QHash<int, QHash<QByteArray, int>> m_ownNames;
};

CleanFolders& cleanFolders()
{
    static CleanFolders folders;
    return folders;
}

} // namespace

bool isCleanFolder(int folderFd)
{
    return cleanFolders().isClean(folderIdentityOf(folderFd));
}

bool watchFolder(int folderFd)
{
    const FolderIdentity folder = folderIdentityOf(folderFd);
    return folder.isKnown() && cleanFolders().watch(folderFd, folder);
}

void rememberCleanFolder(int folderFd)
{
    cleanFolders().setClean(folderIdentityOf(folderFd), true);
}

void forgetCleanFolder(int folderFd)
{
    cleanFolders().setClean(folderIdentityOf(folderFd), false);
}

void noteOwnJournal(int folderFd, const QByteArray& name)
{
    cleanFolders().expect(folderIdentityOf(folderFd), name);
    cleanFolders().takeEvents();
}

} // namespace kalvo::detail
