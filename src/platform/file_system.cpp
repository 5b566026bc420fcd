#include "platform/file_system.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace kalvo {

namespace {

bool statPath(const QString& path, struct stat& info)
{
    if (path.isEmpty())
        return false;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0;
}

} // namespace

Error errorFromErrno(int errnum, const QString& path)
{
    ErrorCode code = ErrorCode::Other;
    switch (errnum) {
    case EEXIST:
    case ENOTEMPTY:
        code = ErrorCode::TargetExists;
        break;
    case ENOENT:
    case ENOTDIR:
    case EACCES:
    case EPERM:
    case EROFS:
    case ENAMETOOLONG:
    case EISDIR:
    case EBUSY:
    case ETXTBSY:
        code = ErrorCode::PathAccess;
        break;
    default:
        break;
    }
    return Error {code, path, QString::fromLocal8Bit(std::strerror(errnum))};
}

bool fileExists(const QString& path)
{
    struct stat info { };
    return statPath(path, info) && S_ISREG(info.st_mode);
}

bool folderExists(const QString& path)
{
    struct stat info { };
    return statPath(path, info) && S_ISDIR(info.st_mode);
}

Result<void> createFolder(const QString& path)
{
    if (folderExists(path))
        return {};
    if (path.isEmpty() || !QDir().mkpath(path) || !folderExists(path))
        return Error {ErrorCode::PathAccess, path, QStringLiteral("The folder cannot be created")};
    return {};
}

Result<void> replaceFile(const QString& path, const std::function<bool(QIODevice&)>& write)
{
    // QSaveFile writes to a unique temporary file beside the target and renames it over
    // the target only on commit(); our own files may be replaced, a user's never are.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Error {ErrorCode::PathAccess, path, file.errorString()};
    // commit() does not report data that a buffered write could not flush (a full disk,
    // a size limit): it would rename a truncated file over the original. Flushing first
    // turns that into a failure while the original is still there.
    if (!write(file) || !file.flush()) {
        file.cancelWriting();
        return Error {ErrorCode::Other, path, QStringLiteral("The file was not completely written")};
    }
    if (!file.commit())
        return Error {ErrorCode::PathAccess, path, file.errorString()};
    return {};
}

Result<void> replaceFileContents(const QString& path, const QByteArray& contents)
{
    return replaceFile(
        path, [&contents](QIODevice& device) { return device.write(contents) == contents.size(); });
}

Result<void> renameNoReplace(const QString& from, const QString& to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return {};
    const int renameError = errno;
    if (renameError != EINVAL && renameError != ENOSYS && renameError != EOPNOTSUPP)
        return errorFromErrno(renameError, renameError == EEXIST ? to : from);

    // The file system refuses the flag: a hard link cannot replace an existing name either.
    if (::link(source.constData(), target.constData()) != 0) {
        const int linkError = errno;
        return errorFromErrno(linkError, linkError == EEXIST ? to : from);
    }
    if (::unlink(source.constData()) != 0) {
        const int unlinkError = errno;
        ::unlink(target.constData());
        return errorFromErrno(unlinkError, from);
    }
    return {};
}

} // namespace kalvo
