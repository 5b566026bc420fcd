#include "platform/detail/file_transfer.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryFile>

#include "platform/FileDescriptor.h"
#include "platform/detail/unnamed_file.h"
#include "platform/file_system.h"
#include "platform/language_lookup.h"

namespace kalvo::detail {

namespace {

constexpr qsizetype CopyBufferSize = 1 << 20;
constexpr int MaxFreeNameNumber = 9999;

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

// Replaces an existing target by a finished copy or a moved file, in one atomic step.
// Only ever called after the user agreed to replace that target.
Result<void> renameReplacing(const QString& from, const QString& to)
{
    if (::renameat(AT_FDCWD, encoded(from).constData(), AT_FDCWD, encoded(to).constData()) != 0)
        return errorFromErrno(errno, to);
    return {};
}

Result<void> place(const QString& temporary, const QString& target, Placement placement)
{
    return placement == Placement::Replace ? renameReplacing(temporary, target)
                                           : renameNoReplace(temporary, target);
}

// Copies `expected` bytes, the size the source had when it was opened. A file that grew
// meanwhile is caught by the size check after the copy; one that shrank ends early.
Result<qint64> copyData(int in, int out, qint64 expected, const QString& source, const QString& target)
{
    // A small file needs no buffer of the full size; the one more byte reads past a
    // shrunken end in one call.
    QByteArray buffer(qBound<qint64>(1, expected + 1, CopyBufferSize), Qt::Uninitialized);
    qint64 total = 0;
    while (total < expected) {
        const ssize_t got = ::read(in, buffer.data(), size_t(buffer.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return errorFromErrno(errno, source);
        if (got == 0)
            break;
        if (auto written = writeAt(out, QByteArrayView(buffer.constData(), got), total, target); !written)
            return written.error();
        total += got;
    }
    return total;
}

// Makes sure the source, opened without following a link and without blocking, is a regular
// file before a byte is read.
Result<int> checkRegularSource(int fd, const QString& source, struct stat& info)
{
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return notRegularItemError(source);
    }
    return fd;
}

// Fills `out` from the source and gives it the source's permission bits and times; flushed
// to the disk when asked. Fails when the source changed size while it was copied.
Result<void> fillCopy(
    int in, const struct stat& info, int out, Flush flush, const QString& source, const QString& target)
{
    auto copied = copyData(in, out, qint64(info.st_size), source, target);
    if (!copied)
        return copied.error();
    struct stat after { };
    if (::fstat(in, &after) != 0 || *copied != after.st_size)
        return Error {ErrorCode::Other, source,
            platformMessage(QStringLiteral("ChangedWhileCopied"),
                QStringLiteral("The file changed while it was copied"))};
    const timespec times[2] = {info.st_atim, info.st_mtim};
    if (::fchmod(out, info.st_mode & 0777) != 0 || ::futimens(out, times) != 0
        || (flush == Flush::Yes && ::fsync(out) != 0))
        return errorFromErrno(errno, target);
    return {};
}

// The copy is made as an unnamed file in the target's folder and takes the target's name
// only when complete. A link never replaces a name, so no rename is needed after it, and a
// copy cut off by a crash leaves nothing behind. Nothing when the file system makes no
// unnamed files; the caller then copies through a named temporary file.
std::optional<Result<void>> copyToUnnamedFile(
    int in, const struct stat& info, const QString& target, Flush flush, const QString& source)
{
    const auto created = createUnnamedFile(AT_FDCWD, encoded(parentFolder(target)).constData(), target);
    if (!created)
        return std::nullopt;
    if (!*created)
        return Result<void>(created->error());
    FileDescriptor out(created->value());
    if (auto filled = fillCopy(in, info, out.get(), flush, source, target); !filled)
        return filled;
    if (const int error = nameUnnamedFile(out.get(), AT_FDCWD, encoded(target).constData()); error != 0)
        return Result<void>(errorFromErrno(error, target));
    return Result<void>();
}

Result<void> copyRegularFile(
    int sourceFd, const QString& source, const QString& target, Placement placement, Flush flush)
{
    struct stat info { };
    auto opened = checkRegularSource(sourceFd, source, info);
    if (!opened)
        return opened.error();
    FileDescriptor in(*opened);

    if (placement == Placement::NoReplace) {
        if (auto copied = copyToUnnamedFile(in.get(), info, target, flush, source))
            return *copied;
    }
    QTemporaryFile temporary(parentFolder(target) + QStringLiteral("/.kalvo-copy-XXXXXX"));
    if (!temporary.open())
        return Error {ErrorCode::PathAccess, target, temporary.errorString()};
    if (auto filled = fillCopy(in.get(), info, temporary.handle(), flush, source, target); !filled)
        return filled;
    if (auto placed = place(temporary.fileName(), target, placement); !placed)
        return placed;
    temporary.setAutoRemove(false);
    return {};
}

Result<QByteArray> readLinkText(const QString& path)
{
    QByteArray text(4096, Qt::Uninitialized);
    const ssize_t length = ::readlink(encoded(path).constData(), text.data(), size_t(text.size()));
    if (length < 0)
        return errorFromErrno(errno, path);
    text.truncate(length);
    return text;
}

Result<void> copyLink(const QString& source, const QString& target, Placement placement)
{
    auto text = readLinkText(source);
    if (!text)
        return text.error();
    const QString folder = parentFolder(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString temporary = folder + QStringLiteral("/.kalvo-link-")
            + QString::number(QRandomGenerator::global()->generate(), 36);
        if (::symlink(text->constData(), encoded(temporary).constData()) != 0) {
            if (errno == EEXIST)
                continue;
            return errorFromErrno(errno, target);
        }
        auto placed = place(temporary, target, placement);
        if (!placed)
            ::unlink(encoded(temporary).constData());
        return placed;
    }
    return Error {ErrorCode::Other, target,
        platformMessage(QStringLiteral("NoTemporaryName"), QStringLiteral("No temporary name is free"))};
}

} // namespace

EntryInfo inspectEntry(const QString& path)
{
    struct stat info { };
    if (path.isEmpty() || ::lstat(encoded(path).constData(), &info) != 0)
        return {};
    return entryInfoOf(info);
}

EntryInfo entryInfoOf(const struct stat& info)
{
    EntryType type = EntryType::Special;
    if (S_ISREG(info.st_mode))
        type = EntryType::File;
    else if (S_ISDIR(info.st_mode))
        type = EntryType::Folder;
    else if (S_ISLNK(info.st_mode))
        type = EntryType::Link;
    return EntryInfo {type, info.st_dev, info.st_ino, qint64(info.st_size)};
}

bool isSameEntry(const EntryInfo& a, const EntryInfo& b)
{
    return a.type != EntryType::Missing && a.device == b.device && a.inode == b.inode;
}

std::optional<dev_t> folderDevice(const QString& path)
{
    struct stat info { };
    if (::stat(encoded(parentFolder(path)).constData(), &info) != 0)
        return std::nullopt;
    return info.st_dev;
}

Result<void> copyEntryFile(const QString& source, const QString& target, Placement placement, Flush flush)
{
    // Opened without following a link: a link refuses, and is copied as a link.
    const int fd = ::open(encoded(source).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == ELOOP)
        return copyLink(source, target, placement);
    if (fd < 0)
        return errorFromErrno(errno, source);
    return copyRegularFile(fd, source, target, placement, flush);
}

Result<void> renameEntry(const QString& source, const QString& target, Placement placement)
{
    return place(source, target, placement);
}

Result<void> removeMovedSource(const QString& source, const QString& target)
{
    const EntryInfo from = inspectEntry(source);
    const EntryInfo to = inspectEntry(target);
    bool complete = from.type == to.type && from.size == to.size;
    if (complete && from.type == EntryType::Link) {
        auto a = readLinkText(source);
        auto b = readLinkText(target);
        complete = a && b && *a == *b;
    }
    if (!complete)
        return Error {ErrorCode::Other, target,
            platformMessage(QStringLiteral("CopyIncomplete"),
                QStringLiteral("The copy is not complete; the source was kept"))};
    if (::unlink(encoded(source).constData()) != 0)
        return errorFromErrno(errno, source);
    return {};
}

Result<void> makeFolder(const QString& path)
{
    if (::mkdir(encoded(path).constData(), 0777) != 0)
        return errorFromErrno(errno, path);
    return {};
}

void copyFolderAttributes(const QString& source, const QString& target)
{
    struct stat info { };
    if (::lstat(encoded(source).constData(), &info) != 0)
        return;
    const timespec times[2] = {info.st_atim, info.st_mtim};
    ::chmod(encoded(target).constData(), info.st_mode & 0777);
    ::utimensat(AT_FDCWD, encoded(target).constData(), times, AT_SYMLINK_NOFOLLOW);
}

void removeEmptyFolder(const QString& path)
{
    ::rmdir(encoded(path).constData());
}

Result<QString> freeName(const QString& target)
{
    const QString folder = parentFolder(target);
    const QString name = entryName(target);
    // A leading dot starts a hidden name, not an extension.
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    for (int number = 2; number <= MaxFreeNameNumber; ++number) {
        const QString candidate
            = folder + u'/' + stem + QStringLiteral(" (") + QString::number(number) + u')' + extension;
        if (inspectEntry(candidate).type == EntryType::Missing)
            return candidate;
    }
    return Error {ErrorCode::TargetExists, target,
        platformMessage(QStringLiteral("NoFreeName"), QStringLiteral("No free name is left"))};
}

QString parentFolder(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0)
        return QStringLiteral(".");
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

QString entryName(const QString& path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

} // namespace kalvo::detail
