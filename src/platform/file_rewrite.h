#pragma once

#include <functional>

#include <QString>

#include "platform/Result.h"

namespace kalvo {

// Steps a test may hook into; a program leaves them empty.
struct RewriteHooks final {
    // Runs after the new contents are complete and flushed, just before they take the
    // file's place.
    std::function<void()> beforeSwap;
};

// Reads the file open as `sourceFd` and writes its new contents to `targetFd`.
using RewriteFunction = std::function<Result<void>(int sourceFd, int targetFd)>;

// Rewrites a user's file in place of the original. A link is followed, so the file it
// points to gets the new contents and the link stays a link. The new contents go to a
// uniquely named temporary file in the file's own folder, are flushed to the disk, get the
// original's permissions, owner and extended attributes (as far as the process may set
// them) and its access and modification times to the nanosecond, and take the file's name
// in one atomic step. The original is never only in the temporary file; after any failure
// (a write error, a full disk, a folder that cannot be written, or a file that changed
// while it was rewritten) it stays byte for byte as it was and no temporary file remains.
Result<void> rewriteUserFile(
    const QString& path, const RewriteFunction& write, const RewriteHooks& hooks = {});

// The identity and state of a file at one moment, to tell later whether it was changed.
struct FileSnapshot final {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = -1;
    qint64 modifiedSeconds = 0;
    long modifiedNanoseconds = 0;

    bool operator==(const FileSnapshot&) const = default;
};

// The snapshot of the regular file at `path` (after following links); a size of -1 when it
// cannot be read.
FileSnapshot takeFileSnapshot(const QString& path);
FileSnapshot takeFileSnapshot(int fd);

} // namespace kalvo
