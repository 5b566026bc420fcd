#include "platform/detail/unnamed_file.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include <QByteArray>

#include "platform/file_system.h"

namespace kalvo::detail {

namespace {

// Whether an unnamed file can be given a name through /proc: without /proc it cannot.
bool canLinkUnnamedFiles()
{
    static const bool procMounted = ::access("/proc/self/fd", X_OK) == 0;
    return procMounted;
}

} // namespace

std::optional<Result<int>> createUnnamedFile(int dirFd, const char* folder, const QString& path)
{
    if (!canLinkUnnamedFiles())
        return std::nullopt;
    const int fd = ::openat(dirFd, folder, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL))
        return std::nullopt;
    if (fd < 0)
        return Result<int>(errorFromErrno(errno, path));
    return Result<int>(fd);
}

int nameUnnamedFile(int fd, int dirFd, const char* name)
{
    // Linking the descriptor itself needs a privilege that the file's name under /proc does
    // not; once that failed, the name under /proc is taken at once.
    static std::atomic<bool> byDescriptor {true};
    if (byDescriptor.load(std::memory_order_relaxed)) {
        if (::linkat(fd, "", dirFd, name, AT_EMPTY_PATH) == 0)
            return 0;
        if (errno != ENOENT && errno != EPERM)
            return errno;
    }
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    if (::linkat(AT_FDCWD, self.constData(), dirFd, name, AT_SYMLINK_FOLLOW) != 0)
        return errno;
    byDescriptor.store(false, std::memory_order_relaxed);
    return 0;
}

} // namespace kalvo::detail
