#pragma once

#include <vector>

#include <QByteArray>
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
        // contents are whole, but for the first bytes where the header lies over them, which
        // the trailer keeps; what lies past the old size goes.
        Prepared,
        // A trailer without a header that says Copied: the new contents are whole, and what
        // lies past them goes.
        Copied,
        // A Staged header and its trailer: the staged bytes are copied into place, then as
        // Copied.
        Unfinished,
        // A header or a trailer of ours in a file that was cut or changed since, or moved by
        // another program to where tag tools put their tags: nothing can tell what it held.
        Damaged,
    };
    Kind kind = Kind::None;
    RewritePlan plan;
    std::vector<RewritePiece> pieces;
    // Prepared: whether the save's own header lies over the old first bytes, which go back.
    // Without it the first bytes are the file's own, or another program's since.
    bool headerOverFirst = false;
    // Damaged: where the header lies, and the HeaderSize bytes that take its place when the
    // file is written over as it is: the first bytes its trailer keeps, else zeros; and where
    // the trailer lies, which then goes. -1 where there is none.
    qint64 headerAt = -1;
    QByteArray inHeaderPlace;
    qint64 trailerAt = -1;
    // The file's first and last bytes as they were read to tell it: up to the head size asked
    // for, and up to TailSize bytes where the file holds more than a header and a trailer.
    QByteArray head;
    QByteArray tail;

    // The file's size once the header and the trailer of a damaged one are taken away.
    qint64 sizeWithoutRecord(qint64 size) const { return trailerAt < 0 ? size : size - TrailerSize; }
};

// The last bytes read to tell a file: the trailer with an ID3v1 record and its extended block
// after it, which tag tools append.
inline constexpr qint64 TailSize = 1024;

// What the file open as `fd`, of `size` bytes, holds of a cut-off rewrite; an error where a
// read fails, which tells nothing. `headSize` (at least HeaderSize) is how much of the file's
// start to read and hand back, for a reader that wants those bytes next.
Result<Leftover> readLeftover(int fd, qint64 size, const QString& path, qint64 headSize = HeaderSize);

} // namespace kalvo::detail
