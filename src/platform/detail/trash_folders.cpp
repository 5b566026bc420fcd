/*
 * Finds or makes the trash a deleted entry goes to and keeps its "files" and "info" folders open
 * as descriptors. The home route and the volume route differ in how they reach the trash folder
 * and what they accept there, then share one last step that creates and opens the two subfolders.
 * The climb from a folder to the top of its file system yields the path that the volume route
 * takes. Name building stands apart: it touches no disk and only keeps each numbered candidate
 * within the length limit.
 */
#include "platform/detail/trash_folders.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QStandardPaths>

#include "platform/FileDescriptor.h"
#include "platform/detail/open_folder.h"
#include "platform/file_system.h"
#include "platform/language_lookup.h"

namespace kalvo::detail {

namespace {

// An extension longer than this is more likely a part of the name than a type.
constexpr qsizetype MaxKeptExtension = 16;

Error notOurTrash(const QString& path)
{
    return Error {ErrorCode::PathAccess, path,
        platformMessage(QStringLiteral("TrashNotTheUsers"),
            QStringLiteral("The trash folder is not a folder of this user"))};
}

// The user's trash `name` in the folder open as `parentFd`, made when missing; refused
// when it is a link, not a folder, or not the user's, as anyone may plant one there.
Result<TrashFolder> openUserTrash(
    int parentFd, const QByteArray& name, const QString& path, const QString& topDir)
{
    // EEXIST is accepted whatever has the name, a link or a plain file included, so the checks
    // below decide. They look at the opened descriptor, which stays on the same folder even if the
    // name is replaced meanwhile.
    if (::mkdirat(parentFd, name.constData(), 0700) != 0 && errno != EEXIST)
        return errorFromErrno(errno, path);
    const FileDescriptor trash(
        ::openat(parentFd, name.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info { };
    if (trash.get() < 0 || ::fstat(trash.get(), &info) != 0 || !S_ISDIR(info.st_mode)
        || info.st_uid != ::getuid())
        return notOurTrash(path);
    return TrashFolder::openIn(trash.get(), path, topDir);
}

} // namespace

TrashFolder::~TrashFolder()
{
    close();
}

TrashFolder::TrashFolder(TrashFolder&& other) noexcept
{
    *this = std::move(other);
}

TrashFolder& TrashFolder::operator=(TrashFolder&& other) noexcept
{
    if (this != &other) {
        // The descriptors held so far are closed first, or overwriting them would leak them. The
        // source is left with -1 in both, so its destructor closes nothing.
        close();
        m_path = std::move(other.m_path);
        m_topDir = std::move(other.m_topDir);
        m_filesFd = std::exchange(other.m_filesFd, -1);
        m_infoFd = std::exchange(other.m_infoFd, -1);
        m_device = other.m_device;
    }
    return *this;
}

void TrashFolder::close()
{
    for (int* fd : {&m_infoFd, &m_filesFd}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

bool TrashFolder::isRemoved() const
{
    // A removed folder can still be examined through an open descriptor, but its link count is
    // then 0. With nothing open, fstat fails on -1 and the answer is true as well.
    struct stat info { };
    return ::fstat(m_filesFd, &info) != 0 || info.st_nlink == 0 || ::fstat(m_infoFd, &info) != 0
        || info.st_nlink == 0;
}

// `trashFd` stays the caller's and may be closed afterwards, as both subfolders get descriptors of
// their own. On an early return the destructor of `trash` closes whichever one was opened.
Result<TrashFolder> TrashFolder::openIn(int trashFd, const QString& path, const QString& topDir)
{
    TrashFolder trash;
    trash.m_path = path;
    trash.m_topDir = topDir;
    for (const char* sub : {"files", "info"}) {
        if (::mkdirat(trashFd, sub, 0700) != 0 && errno != EEXIST)
            return errorFromErrno(errno, path + u'/' + QLatin1String(sub));
    }
    trash.m_filesFd = ::openat(trashFd, "files", O_PATH | O_DIRECTORY | O_CLOEXEC);
    trash.m_infoFd = ::openat(trashFd, "info", O_PATH | O_DIRECTORY | O_CLOEXEC);
    struct stat info { };
    if (!trash.isOpen() || ::fstat(trash.m_filesFd, &info) != 0)
        return errorFromErrno(errno, path);
    trash.m_device = info.st_dev;
    return trash;
}

Result<TrashFolder> openHomeTrash()
{
    const QString path
        = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash");
    const QByteArray bytes = QFile::encodeName(path);
    // Only the last folder is made: a missing data folder is an error. A link is followed here,
    // unlike in a volume's trash.
    if (::mkdir(bytes.constData(), 0700) != 0 && errno != EEXIST)
        return errorFromErrno(errno, path);
    const FileDescriptor trash(::open(bytes.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (trash.get() < 0)
        return errorFromErrno(errno, path);
    return TrashFolder::openIn(trash.get(), path, QString());
}

Result<TrashFolder> openVolumeTrash(const QString& topDir)
{
    const FileDescriptor top(::open(QFile::encodeName(topDir).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (top.get() < 0)
        return errorFromErrno(errno, topDir);
    // For "/" the base is empty, so that the paths built below begin with one slash and not two.
    const QString base = topDir == u"/" ? QString() : topDir;
    const QByteArray uid = QByteArray::number(::getuid());
    // The administrator's shared trash counts only as a real folder with the sticky bit, so
    // that no user can take another's folder in it.
    const FileDescriptor shared(::openat(top.get(), ".Trash", O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info { };
    if (shared.get() >= 0 && ::fstat(shared.get(), &info) == 0 && S_ISDIR(info.st_mode)
        && (info.st_mode & S_ISVTX) != 0) {
        // A failure in the shared trash is not reported: the user's own folder is tried next, and
        // its result is the one returned.
        auto trash = openUserTrash(
            shared.get(), uid, base + QStringLiteral("/.Trash/") + QString::fromLatin1(uid), topDir);
        if (trash)
            return trash;
    }
    const QByteArray own = ".Trash-" + uid;
    return openUserTrash(top.get(), own, base + u'/' + QString::fromLatin1(own), topDir);
}

QString topDirOf(const QString& folder, dev_t device)
{
    struct stat info { };
    if (::stat(QFile::encodeName(folder).constData(), &info) != 0 || info.st_dev != device)
        return QString();
    QString top = folder;
    // With a disk mounted at /mnt/disk, /mnt/disk/a/b climbs to /mnt/disk and stops there, since
    // /mnt lies on another device. A parent that cannot be examined ends the climb too.
    while (top != u"/") {
        const QString parent = folderOf(top).toString();
        if (::stat(QFile::encodeName(parent).constData(), &info) != 0 || info.st_dev != device)
            break;
        top = parent;
    }
    return top;
}

void trashName(QByteArrayView name, int number, QByteArray& out)
{
    // Shrinking keeps the buffer's memory: a batch names thousands of entries.
    out.resize(0);
    out.append(name);
    if (number > 1)
        out.append('.').append(QByteArray::number(number));
    if (out.size() <= MaxTrashNameBytes)
        return;
    const QByteArray counter = '~' + QByteArray::number(number);
    const qsizetype dot = name.lastIndexOf('.');
    // A dot in first place starts a hidden name, not an extension. Without a short extension the
    // whole name is the stem.
    const qsizetype stemEnd = dot > 0 && name.size() - dot <= MaxKeptExtension ? dot : name.size();
    const QByteArrayView extension = name.sliced(stemEnd);
    // With a limit of 245, a 250-byte name ending in ".flac" and number 1 gives min(245, 245 - 2 -
    // 5) = 238 bytes of stem, then "~1.flac". The cut falls inside the name, so reading name[cut]
    // below stays in range.
    qsizetype cut = std::min(stemEnd, MaxTrashNameBytes - counter.size() - extension.size());
    // A UTF-8 character is never cut in two: its continuation bytes are 10xxxxxx.
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
        --cut;
    out.resize(0);
    out.append(name.first(cut)).append(counter).append(extension);
}

} // namespace kalvo::detail
