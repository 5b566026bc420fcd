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
    // Unfinished, or Damaged as below: where each staged piece lies and where it goes.
    std::vector<RewritePiece> pieces;
    // Prepared: whether the save's own header lies over the old first bytes, which go back.
    // Without it the first bytes are the file's own, or another program's since.
    bool headerOverFirst = false;
    // Damaged: what writing over the file as it is does. The HeaderSize bytes at headerAt
    // (-1 for none) take inHeaderPlace: the first bytes the trailer keeps, else zeros. The
    // pieces, where a moved record still tells them, are copied into place. The bytes from
    // dropFrom to dropTo go, those after them moving down: the trailer, and what the save put
    // past the song where the record tells that.
    qint64 headerAt = -1;
    QByteArray inHeaderPlace;
    qint64 dropFrom = 0;
    qint64 dropTo = 0;
    // The file's first and last bytes as they were read to tell it: up to the head size asked
    // for, and up to TailSize bytes where the file holds more than a header and a trailer.
    QByteArray head;
    QByteArray tail;

    // The size of a damaged file once it is written over as it is.
    qint64 sizeWrittenOver(qint64 size) const { return size - (dropTo - dropFrom); }
};

// The last bytes read to tell a file: the trailer with an ID3v1 record and its extended block
// after it, which tag tools append.
inline constexpr qint64 TailSize = 1024;

// What the file open as `fd`, of `size` bytes, holds of a cut-off rewrite; an error where a
// read fails, which tells nothing. `headSize` (at least HeaderSize) is how much of the file's
// start to read and hand back, for a reader that wants those bytes next.
Result<Leftover> readLeftover(int fd, qint64 size, const QString& path, qint64 headSize = HeaderSize);

} // namespace kalvo::detail
