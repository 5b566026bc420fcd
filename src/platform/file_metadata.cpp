/*
 * Reads and writes the times, permission bits and user extended attributes of regular files by
 * path, handing each failed system call back as an error for that path. No state is kept between
 * calls. Setting a time runs from a date through its conversion to whole seconds to a write that
 * is read back and undone if the file system stored something else. Reading the times builds on
 * the same stamps that this check uses.
 */
#include "platform/file_metadata.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <QFile>

#include "platform/file_system.h"
#include "platform/language_lookup.h"

namespace kalvo {

namespace {

// chmod, utimensat and the extended attribute calls would take a folder as well, so the functions
// that use them settle the kind of the entry here first.
Result<void> checkRegularFile(const QString& path)
{
    if (!fileExists(path))
        return notRegularFileError(path);
    return {};
}

// Linux sorts extended attributes into namespaces and `user.` is the one for ordinary programs.
// Callers pass the bare name: `tag` becomes `user.tag`.
QByteArray userAttributeName(const QByteArray& name)
{
    return QByteArrayLiteral("user.") + name;
}

Result<void> setStamp(const QString& path, FileStamp stamp, qint64 secs, long nanoseconds)
{
    // utimensat expects the access time in slot 0 and the modification time in slot 1; UTIME_OMIT
    // in the slot not chosen keeps that stamp as it is.
    struct timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_OMIT}};
    times[stamp == FileStamp::Access ? 0 : 1] = {static_cast<time_t>(secs), nanoseconds};
    if (::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) != 0)
        return errorFromErrno(errno, path);
    return {};
}

qint64 stampOf(const FileStamps& stamps, FileStamp stamp)
{
    return stamp == FileStamp::Access ? stamps.access : stamps.modification;
}

} // namespace

Result<FileStamps> readFileStamps(const QString& path)
{
    if (path.isEmpty())
        return notRegularFileError(path);
    struct statx info { };
    const QByteArray native = QFile::encodeName(path);
    if (::statx(AT_FDCWD, native.constData(), 0, FileStampsMask, &info) != 0)
        return errorFromErrno(errno, path);
    if (auto stamps = regularFileStamps(info))
        return *stamps;
    return notRegularFileError(path);
}

std::optional<FileStamps> regularFileStamps(const struct statx& info)
{
    // The kernel marks in stx_mask what it filled in; without the type bit the mode proves
    // nothing, so the answer counts as no regular file's.
    if (!(info.stx_mask & STATX_TYPE) || !S_ISREG(info.stx_mode))
        return std::nullopt;
    FileStamps stamps;
    stamps.access = info.stx_atime.tv_sec;
    stamps.modification = info.stx_mtime.tv_sec;
    stamps.accessExact = {static_cast<time_t>(info.stx_atime.tv_sec), long(info.stx_atime.tv_nsec)};
    stamps.modificationExact = {static_cast<time_t>(info.stx_mtime.tv_sec), long(info.stx_mtime.tv_nsec)};
    // Without this bit the birth field holds no real time and would pass for a date in 1970.
    if (info.stx_mask & STATX_BTIME)
        stamps.birth = info.stx_btime.tv_sec;
    stamps.size = static_cast<qint64>(info.stx_size);
    return stamps;
}

Result<void> writeFileStamp(const QString& path, FileStamp stamp, qint64 secs)
{
    if (auto regular = checkRegularFile(path); !regular)
        return regular;
    // Read before the write, since the exact old time is needed to undo it.
    const auto before = readFileStamps(path);
    if (!before)
        return before.error();
    if (auto written = setStamp(path, stamp, secs, 0); !written)
        return written;
    // A file system silently clamps a time it cannot hold (ext4 keeps nothing before
    // December 1901); such a write put a wrong time on the file, so the old one goes back.
    const auto after = readFileStamps(path);
    // Asked for -2208988800 (the start of 1900) and read back as -2147483648, the values differ
    // and the old time returns. A failed second read also counts as not stored.
    if (after && stampOf(*after, stamp) == secs)
        return {};
    const timespec& old = stamp == FileStamp::Access ? before->accessExact : before->modificationExact;
    // Whether or not the old time goes back, the caller learns the new one was not stored.
    (void)setStamp(path, stamp, old.tv_sec, old.tv_nsec);
    return Error {ErrorCode::Other, path,
        platformMessage(
            QStringLiteral("TimeNotStorable"), QStringLiteral("The file system cannot store this time"))};
}

Result<unsigned> readFilePermissions(const QString& path)
{
    struct stat info { };
    // For an empty path stat is not called and errno would be left from something else, so ENOENT
    // is given instead.
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0)
        return errorFromErrno(path.isEmpty() ? ENOENT : errno, path);
    if (!S_ISREG(info.st_mode))
        return notRegularFileError(path);
    // The mask cuts off the file type: a mode of 0100644 gives 0644.
    return unsigned(info.st_mode & 07777);
}

Result<void> writeFilePermissions(const QString& path, unsigned permissions)
{
    if (auto regular = checkRegularFile(path); !regular)
        return regular;
    if (::chmod(QFile::encodeName(path).constData(), permissions & 07777) != 0)
        return errorFromErrno(errno, path);
    return {};
}

Result<std::optional<QByteArray>> readUserAttribute(const QString& path, const QByteArray& name)
{
    if (auto regular = checkRegularFile(path); !regular)
        return regular.error();
    const QByteArray native = QFile::encodeName(path);
    const QByteArray key = userAttributeName(name);
    // The size can change between the two calls; a few tries settle it.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const ssize_t size = ::getxattr(native.constData(), key.constData(), nullptr, 0);
        if (size < 0) {
            // A missing attribute is a success without a value, distinct from an attribute that
            // exists with no bytes.
            if (errno == ENODATA)
                return std::optional<QByteArray>();
            return errorFromErrno(errno, path);
        }
        QByteArray value(size, '\0');
        const ssize_t read = ::getxattr(native.constData(), key.constData(), value.data(), value.size());
        if (read >= 0) {
            // The attribute may have shrunk since its size was asked: with 12 bytes reserved and 8
            // read, 8 remain.
            value.truncate(read);
            return std::optional<QByteArray>(value);
        }
        // ERANGE means the value outgrew the buffer, so the next round asks for the size again.
        if (errno != ERANGE)
            return errorFromErrno(errno, path);
    }
    return errorFromErrno(ERANGE, path);
}

Result<void> writeUserAttribute(const QString& path, const QByteArray& name, const QByteArray& value)
{
    if (auto regular = checkRegularFile(path); !regular)
        return regular;
    const QByteArray key = userAttributeName(name);
    // Flags of 0 create the attribute or replace its value, whichever applies.
    if (::setxattr(QFile::encodeName(path).constData(), key.constData(), value.constData(), value.size(), 0)
        != 0)
        return errorFromErrno(errno, path);
    return {};
}

Result<void> removeUserAttribute(const QString& path, const QByteArray& name)
{
    if (auto regular = checkRegularFile(path); !regular)
        return regular;
    const QByteArray key = userAttributeName(name);
    // An attribute that is already absent counts as removed, so a repeated call succeeds.
    if (::removexattr(QFile::encodeName(path).constData(), key.constData()) != 0 && errno != ENODATA)
        return errorFromErrno(errno, path);
    return {};
}

Result<FileTimes> getFileTimes(const QString& path)
{
    const auto stamps = readFileStamps(path);
    if (!stamps)
        return stamps.error();
    FileTimes times;
    // Without a birth time `creation` keeps its UnreadFileTime default and `hasCreation` stays
    // false.
    if (stamps->birth) {
        times.creation = DateValue::fromSecsSinceEpoch(*stamps->birth);
        times.hasCreation = true;
    }
    times.lastAccess = DateValue::fromSecsSinceEpoch(stamps->access);
    times.lastWrite = DateValue::fromSecsSinceEpoch(stamps->modification);
    return times;
}

Result<void> setSingleFileTime(const QString& path, FileTime which, DateValue date)
{
    if (which == FileTime::Creation)
        return Error {ErrorCode::Other, path,
            platformMessage(QStringLiteral("CreationTimeFixed"),
                QStringLiteral("The creation time of a file cannot be changed on Linux"))};
    // The conversion comes before any access to the file, so a date out of range leaves it
    // untouched.
    const auto secs = date.toSecsSinceEpoch();
    if (!secs)
        return Error {ErrorCode::Other, path,
            platformMessage(QStringLiteral("DateOutsideFileTimes"),
                QStringLiteral("The date lies outside the years a file time can hold"))};
    return writeFileStamp(
        path, which == FileTime::LastWrite ? FileStamp::Modification : FileStamp::Access, *secs);
}

} // namespace kalvo
