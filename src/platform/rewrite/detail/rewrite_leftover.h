#pragma once

#include <vector>

#include <QByteArray>
#include <QString>

#include "platform/Result.h"
#include "platform/rewrite/detail/byte_source.h"
#include "platform/rewrite/detail/rewrite_record.h"
#include "platform/rewrite/file_rewrite.h"

namespace kalvo::detail {

// What writing over a damaged file as it is leaves: the file with the pieces that the record
// had staged, and not yet copied, copied into place one after another where they lie (a record
// that lies whole around another program's tags), the header's place holding the first bytes
// that the trailer keeps, else zeros, and the bytes from dropFrom to dropTo gone, those after
// them moved down. All of it is a rewrite of its own, with its own header and trailer, so that
// one cut off at any step is finished, or put back to the damaged file byte for byte, by the
// next save before anything is decided again from the damaged record, which stays whole until
// then.
struct WriteOver final {
    std::vector<RewritePiece> pieces;
    // -1 where no header lies in the file.
    qint64 headerAt = -1;
    QByteArray inHeaderPlace;
    // Where the copy of the trailer and the table lie among bytes that stay, zeros in their place:
    // no record of a save is left behind the song.
    qint64 wipedFrom = 0;
    qint64 wipedTo = 0;
    // The trailer, and where the record proves where its song ends, what the save put past the
    // song: the zeros it grew the file by, its staged bytes and their table.
    qint64 dropFrom = 0;
    qint64 dropTo = 0;
    // What it cannot set right, which a save over the file all the same says.
    WrittenOverLeft left;

    // The file's size once it is written over.
    qint64 sizeAfter(qint64 size) const { return size - (dropTo - dropFrom); }
    // The bytes put in the file as it is.
    std::vector<BytesPut> puts() const;
};

// What a cut-off rewrite left in a file, told by its first and last bytes.
struct Leftover final {
    enum class Kind {
        None,
        // A trailer that is still Prepared, with no header or a Prepared one: the old
        // contents are whole, but for the first bytes where the header lies over them, which
        // the trailer keeps; what lies past the old size goes. A save that had not put its
        // header in yet leaves the first bytes that its trailer keeps, even where those begin
        // with another save's header: the save it wrote over.
        Prepared,
        // A trailer without a header that says Copied: the new contents are whole, and what
        // lies past them goes.
        Copied,
        // A Staged header and its trailer: the pieces still to be placed and the staged ones
        // are copied into place, then as Copied.
        Unfinished,
        // A header or a trailer of ours in a file that was cut or changed since, or moved by
        // another program to where tag tools put their tags: nothing can finish it, but
        // writing over it as it is (writeOver). A record counts only where a save of this file
        // could have left it (never inside the tags at the song's start, nor where what it says
        // of the song does not fit the file), where the song's last bytes are those it recorded,
        // and where all it takes away is its own save's: what lies between a header of its own
        // and its trailer or the trailer's copy, else every byte of it accounted for.
        Damaged,
    };
    Kind kind = Kind::None;
    RewritePlan plan;
    // Unfinished: the pieces to copy within the file first, in order, and the staged ones, and
    // the header, which counts the placed ones done.
    std::vector<RewritePiece> placed;
    std::vector<RewritePiece> pieces;
    HeaderFields header;
    // Prepared: whether the save's own header lies over the old first bytes, which go back.
    // Without it the first bytes are the file's own, or another program's since.
    bool headerOverFirst = false;
    WriteOver writeOver;
    // The file's first and last bytes as they were read to tell it: up to the head size asked
    // for, and up to TailSize bytes where the file holds more than a header and a trailer.
    QByteArray head;
    QByteArray tail;
};

// The last bytes read to tell a file: the trailer with the tags that tools append after it.
inline constexpr qint64 TailSize = 1024;

// How far a trailer is looked for behind bytes appended after it that are no tag a tool puts
// there, where no header leads to it: a reader, which reads every song of a folder, looks among
// the last TailSize bytes of the file that it reads anyway; a save looks behind up to
// SaveSearchSize such bytes.
enum class TrailerSearch { Read, Save };
inline constexpr qint64 SaveSearchSize = 64 * 1024;
// How far the copy of a trailer that lies alone is looked for behind the zeros a save had not
// yet staged over, where another program cut the file's end and the trailer with it.
inline constexpr qint64 ZerosSearchSize = 64 * 1024 * 1024;

// What `file` holds of a cut-off rewrite, the newest record first: the one whose trailer lies
// last of those a header leads to (by the trailer, or where the file's end was cut, by its
// copy) or a search finds, as every save writes its trailer past all that the file held. An
// error where a read fails, which tells nothing. `headSize` (at least HeaderSize) is how much of the file's
// start to read and hand back, for a reader that wants those bytes next.
Result<Leftover> readLeftover(
    const ByteSource& file, const QString& path, TrailerSearch search, qint64 headSize = HeaderSize);

} // namespace kalvo::detail
