#pragma once

#include <sys/stat.h>

#include <ctime>
#include <optional>

#include <QByteArray>
#include <QString>

#include "platform/DateValue.h"
#include "platform/Result.h"

namespace kalvo {

// The time stamps of a file as seconds since 1970-01-01 00:00 UTC, sub-seconds dropped.
struct FileStamps final {
    qint64 access = 0;
    qint64 modification = 0;
    // Only where the file system records the birth of a file.
    std::optional<qint64> birth;
    // The size in bytes, read with the stamps.
    qint64 size = 0;
    // The same two stamps with their nanoseconds, to put them back exactly.
    timespec accessExact {};
    timespec modificationExact {};
};

enum class FileStamp { Access, Modification };

// Reads the stamps of a regular file (after following a link); anything else fails, and
// nothing is opened, so a FIFO or a device cannot block the caller.
Result<FileStamps> readFileStamps(const QString& path);
// What readFileStamps asks a statx for, and what it makes of the answer: nullopt when the
// answer is no regular file's. For readers that ask the kernel in other ways.
constexpr unsigned FileStampsMask = STATX_TYPE | STATX_ATIME | STATX_MTIME | STATX_BTIME | STATX_SIZE;
std::optional<FileStamps> regularFileStamps(const struct statx& info);
// Sets one stamp of a regular file to whole seconds, leaving the other stamps alone. A time
// the file system cannot hold fails, and the stamp keeps its old value.
Result<void> writeFileStamp(const QString& path, FileStamp stamp, qint64 secs);

// The permission bits (the lower twelve bits of the mode) of a regular file.
Result<unsigned> readFilePermissions(const QString& path);
Result<void> writeFilePermissions(const QString& path, unsigned permissions);

// A user extended attribute of a file: its bytes, or nothing when the file does not carry
// it. A file system without user extended attributes fails with the system's reason.
Result<std::optional<QByteArray>> readUserAttribute(const QString& path, const QByteArray& name);
Result<void> writeUserAttribute(const QString& path, const QByteArray& name, const QByteArray& value);
Result<void> removeUserAttribute(const QString& path, const QByteArray& name);

// One of the three times of a file.
enum class FileTime { Creation = 1, LastWrite = 2, LastAccess = 3 };

// The three times of a file as local date values.
struct FileTimes final {
    // The birth time; UnreadFileTime where the file system records none.
    DateValue creation = UnreadFileTime;
    DateValue lastAccess;
    DateValue lastWrite;
    bool hasCreation = false;
};

// Reads the three times of a regular file (a folder or a special file fails).
Result<FileTimes> getFileTimes(const QString& path);

// Writes one time of a regular file from a local date. Linux cannot set the birth time of a
// file, so FileTime::Creation always fails with a message the caller can show.
Result<void> setSingleFileTime(const QString& path, FileTime which, DateValue date);

} // namespace kalvo
