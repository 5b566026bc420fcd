/*
 * Wraps POSIX and Qt file calls for checking, creating, reading, writing and renaming paths. The
 * path checks share one stat helper and answer yes or no, while most operations return a Result
 * whose Error carries the path and a readable reason. Failed system calls hand their errno value
 * to errorFromErrno, which picks a code for the program and a text for the user. The positioned
 * reads and writes work on a descriptor that the caller opened and still owns afterwards. Two
 * further functions convert names between UTF-16 and file system bytes, with a short way for plain
 * ASCII.
 */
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

#include "platform/FileDescriptor.h"
#include "platform/language_lookup.h"

namespace kalvo {

namespace {

// Follows links, since it uses stat and not lstat. After a failed call errno still holds the
// reason, which pathIsMissing reads; an empty path returns before any call and leaves errno as it
// was.
bool statPath(const QString& path, struct stat& info)
{
    if (path.isEmpty())
        return false;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0;
}

// The reasons users meet most read in their language; the rest are rare enough that the
// system's own words, marked as such, serve better than a loose translation.
QString errnoReason(int errnum)
{
    switch (errnum) {
    case EROFS:
        return platformMessage(QStringLiteral("ReasonReadOnlyDisk"), QStringLiteral("The disk is read-only"));
    case EACCES:
    case EPERM:
        return platformMessage(
            QStringLiteral("ReasonNoPermission"), QStringLiteral("Access is not permitted"));
    case ENOSPC:
        return platformMessage(QStringLiteral("ReasonDiskFull"), QStringLiteral("The disk is full"));
    case EDQUOT:
        return platformMessage(
            QStringLiteral("ReasonQuotaExceeded"), QStringLiteral("The disk quota is exceeded"));
    case ENOENT:
    case ENOTDIR:
        return platformMessage(
            QStringLiteral("ReasonNotFound"), QStringLiteral("The file or folder does not exist"));
    case EEXIST:
        return platformMessage(
            QStringLiteral("ReasonExists"), QStringLiteral("A file or folder of that name exists already"));
    case ENAMETOOLONG:
        return platformMessage(QStringLiteral("ReasonNameTooLong"), QStringLiteral("The name is too long"));
    case EBUSY:
        return platformMessage(QStringLiteral("ReasonBusy"), QStringLiteral("The file or device is in use"));
    case EIO:
        return platformMessage(
            QStringLiteral("ReasonInputOutput"), QStringLiteral("An input or output error occurred"));
    default:
        break;
    }
    return SystemTextPrefix.toString() + QString::fromLocal8Bit(std::strerror(errnum));
}

} // namespace

Error notRegularFileError(const QString& path)
{
    return Error {ErrorCode::PathAccess, path,
        platformMessage(QStringLiteral("NotARegularFile"), QStringLiteral("Not a regular file"))};
}

Error notRegularItemError(const QString& path)
{
    return Error {ErrorCode::PathAccess, path,
        platformMessage(
            QStringLiteral("ItemNotARegularFile"), QStringLiteral("The item is not a regular file"))};
}

// Code and reason are chosen by separate switches, so they need not cover the same values. ENOSPC,
// for example, has a translated reason but the code Other, while ENOTEMPTY has the code
// TargetExists but is told in the system's words.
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
    return Error {code, path, errnoReason(errnum)};
}

FolderIdentity folderIdentity(const QString& path)
{
    struct stat info { };
    if (!statPath(path, info) || !S_ISDIR(info.st_mode))
        return {};
    return {static_cast<quint64>(info.st_dev), static_cast<quint64>(info.st_ino)};
}

FolderIdentity folderIdentityOf(int folderFd)
{
    struct stat info { };
    // Checks the descriptor itself, so a folder renamed since it was opened still gives the same
    // identity.
    if (folderFd < 0 || ::fstat(folderFd, &info) != 0 || !S_ISDIR(info.st_mode))
        return {};
    return {static_cast<quint64>(info.st_dev), static_cast<quint64>(info.st_ino)};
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

bool pathIsMissing(const QString& path)
{
    struct stat info { };
    // The order matters: statPath must run first to set errno, and the empty path must be tested
    // before errno, which then holds a value from some earlier call. EACCES gives false, because
    // something may exist there.
    return !statPath(path, info) && (path.isEmpty() || errno == ENOENT || errno == ENOTDIR);
}

Result<void> createFolder(const QString& path)
{
    if (folderExists(path))
        return {};
    // The folder is looked up again after mkpath, so success means that a folder really stands at
    // the path.
    if (path.isEmpty() || !QDir().mkpath(path) || !folderExists(path))
        return Error {ErrorCode::PathAccess, path,
            platformMessage(
                QStringLiteral("FolderNotCreated"), QStringLiteral("The folder cannot be created"))};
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
        // Discards the temporary file, so the target keeps its old contents.
        file.cancelWriting();
        return Error {ErrorCode::Other, path,
            platformMessage(QStringLiteral("FileNotWrittenWhole"),
                QStringLiteral("The file was not completely written"))};
    }
    if (!file.commit())
        return Error {ErrorCode::PathAccess, path, file.errorString()};
    return {};
}

Result<void> replaceFileContents(const QString& path, const QByteArray& contents)
{
    // A short write or the -1 of a failed one differs from the size, so either makes replaceFile
    // cancel.
    return replaceFile(
        path, [&contents](QIODevice& device) { return device.write(contents) == contents.size(); });
}

Result<QByteArray> readUpTo(int fd, qint64 offset, qint64 count, const QString& path)
{
    QByteArray bytes(count, Qt::Uninitialized);
    qint64 done = 0;
    while (done < count) {
        // pread takes an explicit offset and leaves the descriptor's own position alone. With
        // count 10 and 7 bytes left in the file, the first call gives 7, the next asks for 3 at
        // offset + 7 and gets 0, and the result is cut to 7 bytes.
        const ssize_t n = ::pread(fd, bytes.data() + done, static_cast<size_t>(count - done), offset + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errorFromErrno(errno, path);
        if (n == 0)
            break;
        done += n;
    }
    bytes.truncate(done);
    return bytes;
}

Result<QByteArray> readAt(int fd, qint64 offset, qint64 count, const QString& path)
{
    auto bytes = readUpTo(fd, offset, count, path);
    // The end of the file sets no errno, so EIO stands in for it.
    if (bytes && bytes->size() != count)
        return errorFromErrno(EIO, path);
    return bytes;
}

Result<QByteArray> readWholeFile(const QString& path)
{
    // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer, and O_NOCTTY keeps a
    // terminal from becoming the controlling one. The type is checked only afterwards, on the open
    // descriptor, so the file checked is the file read.
    const FileDescriptor file(
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.get() < 0)
        return errorFromErrno(errno, path);
    struct stat info { };
    if (::fstat(file.get(), &info) != 0)
        return errorFromErrno(errno, path);
    if (!S_ISREG(info.st_mode))
        return notRegularFileError(path);
    // The spare byte lets the end be seen without growing: a file of 100 bytes gets a buffer of
    // 101, the first read fills 100 and the second asks for 1 and gets 0. It also keeps the buffer
    // from being empty when the stated size is 0, since doubling 0 would never make room.
    QByteArray bytes(qsizetype(info.st_size) + 1, Qt::Uninitialized);
    qsizetype done = 0;
    for (;;) {
        if (done == bytes.size())
            bytes.resize(bytes.size() * 2);
        const ssize_t n = ::read(file.get(), bytes.data() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errorFromErrno(errno, path);
        if (n == 0)
            break;
        done += n;
    }
    bytes.truncate(done);
    return bytes;
}

Result<void> writeAt(int fd, QByteArrayView bytes, qint64 offset, const QString& path)
{
    while (!bytes.isEmpty()) {
        const ssize_t n = ::pwrite(fd, bytes.data(), static_cast<size_t>(bytes.size()), offset);
        if (n < 0 && errno == EINTR)
            continue;
        // A write of 0 bytes sets no errno, so ENOSPC is given in its place; going on instead
        // could loop forever.
        if (n <= 0)
            return errorFromErrno(n < 0 ? errno : ENOSPC, path);
        bytes = bytes.sliced(n);
        offset += n;
    }
    return {};
}

Result<void> renameNoReplace(const QString& from, const QString& to)
{
    const int error
        = renameNoReplaceAt(AT_FDCWD, QFile::encodeName(from).constData(), QFile::encodeName(to).constData());
    if (error == 0)
        return {};
    // Names the path the reason is about: an existing target concerns `to`, anything else is
    // reported for `from`.
    return errorFromErrno(error, error == EEXIST ? to : from);
}

int renameNoReplaceAt(int folderFd, const char* from, const char* to)
{
    return renameNoReplaceAt(folderFd, from, folderFd, to);
}

int renameNoReplaceAt(int fromFolderFd, const char* from, int toFolderFd, const char* to)
{
    if (::renameat2(fromFolderFd, from, toFolderFd, to, RENAME_NOREPLACE) == 0)
        return 0;
    // Only these three values lead to the hard link below. Any other, EEXIST among them, is a real
    // answer and goes back to the caller.
    const int renameError = errno;
    if (renameError != EINVAL && renameError != ENOSYS && renameError != EOPNOTSUPP)
        return renameError;

    // The file system refuses the flag: a hard link cannot replace an existing name either.
    if (::linkat(fromFolderFd, from, toFolderFd, to, 0) != 0)
        return errno;
    // Until this succeeds both names lead to the same file. If the old name cannot be removed, the
    // new one is taken away again, which leaves the folder as it was before the call.
    if (::unlinkat(fromFolderFd, from, 0) != 0) {
        // Saved first, because the clean-up call may overwrite errno.
        const int unlinkError = errno;
        ::unlinkat(toFolderFd, to, 0);
        return unlinkError;
    }
    return 0;
}

const char* encodeFileName(QStringView name, QByteArray& buffer)
{
    const qsizetype size = name.size();
    const char16_t* in = name.utf16();
    // Shrinking keeps the buffer's memory, so a reused buffer is allocated once. The name is
    // copied as ASCII and encoded again only when it was not.
    buffer.resize(size);
    char* out = buffer.data();
    char16_t high = 0;
    for (qsizetype i = 0; i < size; ++i) {
        // Gathers the bits of every unit, so one test after the loop tells whether any was 0x80 or
        // above, with no branch per character.
        high |= in[i];
        out[i] = static_cast<char>(in[i]);
    }
    if (high < 0x80)
        return buffer.constData();
    // Below U+0800 (Latin, Greek, Cyrillic, and the rename run's temporary mark) a character
    // takes two bytes of UTF-8, the codec of file names; anything else goes through the codec.
    qsizetype wide = 0;
    for (qsizetype i = 0; i < size; ++i) {
        // Surrogates lie above this limit as well, so characters outside the basic plane also take
        // the codec.
        if (in[i] >= 0x800) {
            buffer = QFile::encodeName(name.toString());
            return buffer.constData();
        }
        wide += in[i] >= 0x80 ? 1 : 0;
    }
    // One extra byte for each wide character. Growing may move the memory, so `out` is fetched
    // again; the ASCII attempt is simply overwritten, as the loop reads from the name and not from
    // the buffer.
    buffer.resize(size + wide);
    out = buffer.data();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = in[i];
        // For U+00E9, the shift by 6 gives 3 and so the byte 0xC3, and the low six bits give 0x29
        // and so 0xA9.
        if (unit < 0x80) {
            *out++ = static_cast<char>(unit);
        } else {
            *out++ = static_cast<char>(0xC0 | (unit >> 6));
            *out++ = static_cast<char>(0x80 | (unit & 0x3F));
        }
    }
    return buffer.constData();
}

// `name` needs no terminating NUL, as only `length` bytes are read. fromRawData wraps them without
// a copy, which is enough because they are decoded before the call returns.
void appendFileName(QString& text, const char* name, std::size_t length)
{
    unsigned char high = 0;
    for (std::size_t i = 0; i < length; ++i)
        high |= static_cast<unsigned char>(name[i]);
    const auto size = static_cast<qsizetype>(length);
    if (high < 0x80)
        text.append(QLatin1StringView(name, size));
    else
        text.append(QFile::decodeName(QByteArray::fromRawData(name, size)));
}

} // namespace kalvo
