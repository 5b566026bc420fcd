#pragma once

#include <optional>
#include <sys/stat.h>
#include <sys/types.h>

#include <QString>

#include "platform/Result.h"

// The single-entry steps that the file-operation engine puts together.
namespace kalvo::detail {

enum class EntryType { Missing, File, Folder, Link, Special };

// What an entry is, seen without following a link (lstat).
struct EntryInfo final {
    EntryType type = EntryType::Missing;
    dev_t device = 0;
    ino_t inode = 0;
    qint64 size = 0;
};

EntryInfo inspectEntry(const QString& path);
// The same for what lstat gave.
EntryInfo entryInfoOf(const struct stat& info);
bool isSameEntry(const EntryInfo& a, const EntryInfo& b);
// The device of the folder that holds `path`, or nothing when it cannot be read.
std::optional<dev_t> folderDevice(const QString& path);

// Whether placing a finished copy may replace an existing target: only after the user's
// answer.
enum class Placement { NoReplace, Replace };

// Whether a finished copy is forced onto the disk before it takes its name: needed where
// something is given up for it (a replaced target, the source of a move), not where the
// source stays.
enum class Flush { No, Yes };

// Copies a regular file or a symbolic link (as a link) to `target` through a temporary
// name in the target's folder. Keeps the modification and access times and the
// permission bits of a file.
Result<void> copyEntryFile(const QString& source, const QString& target, Placement placement, Flush flush);
// Renames within one file system.
Result<void> renameEntry(const QString& source, const QString& target, Placement placement);
// Removes the source of a move across file systems once the copy at `target` has the
// source's size (or link text).
Result<void> removeMovedSource(const QString& source, const QString& target);

// Creates one folder whose parent exists.
Result<void> makeFolder(const QString& path);
// Gives a copied folder the times and permission bits of its source, after its contents.
void copyFolderAttributes(const QString& source, const QString& target);
// Removes an empty folder left by a move; a folder that still holds skipped items stays.
void removeEmptyFolder(const QString& path);

// The first free name "name (2).ext", "name (3).ext" ... beside `target`.
Result<QString> freeName(const QString& target);

// The folder and the name of a path without a trailing "/".
QString parentFolder(const QString& path);
QString entryName(const QString& path);

} // namespace kalvo::detail
