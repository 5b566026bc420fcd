#pragma once

#include <sys/stat.h>
#include <vector>

#include <QString>

#include "platform/Result.h"
#include "platform/detail/rewrite_record.h"
#include "platform/file_rewrite.h"

namespace kalvo::detail {

// What a cut-off rewrite left in a file, told by its first and last bytes.
struct Leftover final {
    enum class Kind {
        None,
        // A trailer that is still Prepared, with no header or a Prepared one: the old
        // contents are whole but for the first bytes the trailer keeps, and what lies past
        // them goes.
        Prepared,
        // A trailer without a header that says Copied: the new contents are whole, and what
        // lies past them goes.
        Copied,
        // A Staged header and its trailer: the staged bytes are copied into place, then as
        // Copied.
        Unfinished,
        // A header or a trailer of ours whose file was cut or changed since: nothing can
        // tell what it held.
        Damaged,
    };
    Kind kind = Kind::None;
    RewritePlan plan;
    std::vector<RewritePiece> pieces;
    // The file's first and last bytes as they were read to tell it: up to the head size asked
    // for, and the trailer's size where the file holds more than a header and a trailer.
    QByteArray head;
    QByteArray tail;
};

// What the file open as `fd`, of `size` bytes, holds of a cut-off rewrite; an error where a
// read fails, which tells nothing. `headSize` (at least HeaderSize) is how much of the file's
// start to read and hand back, for a reader that wants those bytes next.
Result<Leftover> readLeftover(int fd, qint64 size, const QString& path, qint64 headSize = HeaderSize);

// Finishes what a leftover of any kind but None and Damaged says is left, or cuts it back, and
// puts back the file's times as they were before that rewrite.
Result<void> settleLeftover(int fd, const Leftover& leftover, const QString& path);

// Writes `contents` into the file open as `fd`, which `original` describes, by way of a plan
// in the file's own bytes. A failure before the header is written cuts the file back, whole as
// it was; one after it leaves the file for its next rewrite to finish.
Result<void> rewriteInPlace(int fd, const struct stat& original, const NewFileContents& contents,
    const RewriteHooks& hooks, const QString& path);

// The identity and state that `info` tells of a file.
FileSnapshot snapshotOf(const struct stat& info);

} // namespace kalvo::detail
