#include "platform/detail/unnamed_file.h"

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
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    return ::linkat(AT_FDCWD, self.constData(), dirFd, name, AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}

} // namespace kalvo::detail
