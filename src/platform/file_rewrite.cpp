#include "platform/file_rewrite.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <QFile>
#include <QRandomGenerator>

#include "platform/FileDescriptor.h"
#include "platform/file_system.h"

namespace kalvo {

namespace {

FileSnapshot snapshotOf(const struct stat& info)
{
    return FileSnapshot {static_cast<quint64>(info.st_dev), static_cast<quint64>(info.st_ino),
        static_cast<qint64>(info.st_size), static_cast<qint64>(info.st_mtim.tv_sec), info.st_mtim.tv_nsec};
}

Error changedError(const QString& path)
{
    return Error {ErrorCode::PathAccess, path, QStringLiteral("The file was changed while it was rewritten")};
}

// Extended attributes, as far as the file system and the process's rights allow: a copy
// that fails for one attribute goes on with the next.
void copyExtendedAttributes(int from, int to)
{
    const ssize_t listSize = ::flistxattr(from, nullptr, 0);
    if (listSize <= 0)
        return;
    QByteArray names(listSize, '\0');
    const ssize_t got = ::flistxattr(from, names.data(), names.size());
    if (got <= 0)
        return;
    for (const QByteArray& name : names.first(got).split('\0')) {
        if (name.isEmpty())
            continue;
        const ssize_t valueSize = ::fgetxattr(from, name.constData(), nullptr, 0);
        if (valueSize < 0)
            continue;
        QByteArray value(valueSize, '\0');
        const ssize_t read = ::fgetxattr(from, name.constData(), value.data(), value.size());
        if (read >= 0)
            ::fsetxattr(to, name.constData(), value.constData(), static_cast<size_t>(read), 0);
    }
}

// Gives the new file what the old one had beyond its bytes. The owner comes first, since
// changing it clears the set-user-id bits that the mode then sets again.
Result<void> carryOverAttributes(int sourceFd, int targetFd, const struct stat& original, const QString& path)
{
    if (::fchown(targetFd, original.st_uid, original.st_gid) != 0 && errno != EPERM)
        return errorFromErrno(errno, path);
    if (::fchmod(targetFd, original.st_mode & 07777) != 0)
        return errorFromErrno(errno, path);
    copyExtendedAttributes(sourceFd, targetFd);
    const timespec times[2] = {original.st_atim, original.st_mtim};
    if (::futimens(targetFd, times) != 0)
        return errorFromErrno(errno, path);
    return {};
}

// The temporary file beside the original, created so that no other file is ever reused.
struct TemporaryFile final {
    int folderFd = -1;
    QByteArray name;
    int fd = -1;
};

Result<TemporaryFile> createTemporaryBeside(int folderFd, const QByteArray& fileName, const QString& path)
{
    // mkostemp needs a full path; the folder's descriptor keeps later steps on this folder.
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray name = "." + fileName.left(100) + ".kalvo-" + QByteArray::number(::getpid()) + "-"
            + QByteArray::number(QRandomGenerator::global()->bounded(1000000000));
        const int fd = ::openat(folderFd, name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0)
            return TemporaryFile {folderFd, name, fd};
        if (errno != EEXIST)
            return errorFromErrno(errno, path);
    }
    return errorFromErrno(EEXIST, path);
}

// Puts the new file in the old one's place. Exchanging the two names lets us look at what
// was replaced: when it is not the file that was read, another program wrote to it
// meanwhile, and the exchange is undone.
Result<void> swapIn(int folderFd, const QByteArray& temporary, const QByteArray& name,
    const FileSnapshot& expected, const QString& path)
{
    if (::renameat2(folderFd, temporary.constData(), folderFd, name.constData(), RENAME_EXCHANGE) == 0) {
        struct stat replaced { };
        if (::fstatat(folderFd, temporary.constData(), &replaced, AT_SYMLINK_NOFOLLOW) != 0
            || snapshotOf(replaced) != expected) {
            ::renameat2(folderFd, temporary.constData(), folderFd, name.constData(), RENAME_EXCHANGE);
            return changedError(path);
        }
        ::unlinkat(folderFd, temporary.constData(), 0);
        return {};
    }
    const int exchangeError = errno;
    if (exchangeError != EINVAL && exchangeError != ENOSYS && exchangeError != EOPNOTSUPP)
        return errorFromErrno(exchangeError, path);
    // The file system cannot exchange: the check just before the rename is the last word.
    struct stat current { };
    if (::fstatat(folderFd, name.constData(), &current, AT_SYMLINK_NOFOLLOW) != 0
        || snapshotOf(current) != expected)
        return changedError(path);
    if (::renameat(folderFd, temporary.constData(), folderFd, name.constData()) != 0)
        return errorFromErrno(errno, path);
    return {};
}

Result<void> writeAndSwap(int folderFd, const QByteArray& name, int sourceFd, const struct stat& original,
    TemporaryFile& temporary, const RewriteFunction& write, const RewriteHooks& hooks, const QString& path)
{
    if (const auto written = write(sourceFd, temporary.fd); !written)
        return written;
    if (const auto carried = carryOverAttributes(sourceFd, temporary.fd, original, path); !carried)
        return carried;
    if (::fsync(temporary.fd) != 0)
        return errorFromErrno(errno, path);
    if (hooks.beforeSwap)
        hooks.beforeSwap();
    if (const auto swapped = swapIn(folderFd, temporary.name, name, snapshotOf(original), path); !swapped)
        return swapped;
    temporary.name.clear();
    ::fsync(folderFd);
    return {};
}

} // namespace

FileSnapshot takeFileSnapshot(const QString& path)
{
    struct stat info { };
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return {};
    return snapshotOf(info);
}

FileSnapshot takeFileSnapshot(int fd)
{
    struct stat info { };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return {};
    return snapshotOf(info);
}

Result<void> rewriteUserFile(const QString& path, const RewriteFunction& write, const RewriteHooks& hooks)
{
    char resolved[PATH_MAX];
    if (::realpath(QFile::encodeName(path).constData(), resolved) == nullptr)
        return errorFromErrno(errno, path);
    const QByteArray target(resolved);
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = slash <= 0 ? QByteArray("/") : target.left(slash);
    const QByteArray name = target.mid(slash + 1);

    const FileDescriptor folderFd(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folderFd.get() < 0)
        return errorFromErrno(errno, path);
    const FileDescriptor source(
        ::openat(folderFd.get(), name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (source.get() < 0)
        return errorFromErrno(errno, path);
    struct stat original { };
    if (::fstat(source.get(), &original) != 0)
        return errorFromErrno(errno, path);
    if (!S_ISREG(original.st_mode))
        return Error {ErrorCode::PathAccess, path, QStringLiteral("Not a regular file")};

    auto temporary = createTemporaryBeside(folderFd.get(), name, path);
    if (!temporary)
        return temporary.error();
    const FileDescriptor temporaryFd(temporary.value().fd);
    const auto result
        = writeAndSwap(folderFd.get(), name, source.get(), original, temporary.value(), write, hooks, path);
    if (!temporary.value().name.isEmpty())
        ::unlinkat(folderFd.get(), temporary.value().name.constData(), 0);
    return result;
}

} // namespace kalvo
