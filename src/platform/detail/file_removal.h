#pragma once

#include <QString>

#include "platform/Result.h"
#include "platform/detail/file_transfer.h"

namespace kalvo::detail {

// Moves an entry to the freedesktop trash and returns its place there. The user's trash
// folders are created first when missing, and success is checked on the disk: an entry
// that cannot be trashed fails and stays where it is, it is never deleted instead. `entry`
// is what the caller found at `path` just before.
Result<QString> moveEntryToTrash(const QString& path, const EntryInfo& entry);

// Deletes for good: a regular file, a link (the link itself, never what it points to), or
// a folder with everything in it, walked without following links.
Result<void> deleteEntryForGood(const QString& path);

} // namespace kalvo::detail
