#pragma once

#include <ctime>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QByteArrayView>

#include "platform/rewrite/file_rewrite.h"

namespace kalvo::detail {

// What a rewrite in place writes into the file itself, so that a save cut off at any moment
// can be told and finished from the file's own bytes, wherever the file or a copy of it went:
//
//   [ header | old or new bytes ... | zeros | table | copy of trailer | staged new bytes | zeros | trailer ]
//   0        64               old/new size  stagingStart  copyStart                           trailerStart
//
// The table that says where each staged piece goes, and a copy of the trailer, which says what
// the rewrite is about to do and keeps the old and the new first bytes, are written first,
// right after the song, where a program that cuts the file's end (a copy that ran out of room,
// a tool that trims what follows the audio) reaches last; the copy ends the file until the
// trailer itself is written past all that the rewrite writes, where a reader finds it first.
// Then a header over the first bytes says that the file's end is the rewrite's and where the
// copy lies, so that a program that cuts or changes the end from then on leaves a file that is
// told apart, not taken for a song. The staged bytes come next, the bytes put first; then the
// header says that the file is part-written. The staged bytes lie past both the old and the new
// size, so copying them into place never overwrites one that is still to be copied, and a copy
// cut off is simply made again. The new first bytes go in last, and the file is cut to its new
// size.
//
// A save over a damaged file keeps no copy, so that it needs no more room than the bytes it
// moves: it writes its trailer first, and its table follows its staged bytes. It first copies,
// one after another, the pieces that the save it writes over had staged, where they lie, and
// the header counts each one done, since the staged copies then overwrite where those lay.
inline constexpr qint64 HeaderSize = 64;
inline constexpr qint64 TrailerSize = 512;
inline constexpr qint64 TableEntrySize = 24;
inline constexpr qsizetype IdSize = 16;
// The zeros a save that keeps a copy of its trailer leaves at the least between its staged bytes
// and the trailer, so that a program that cuts the file's end by up to this much more than the
// trailer leaves every staged byte, and the save can be finished as if the trailer were there.
inline constexpr qint64 CutSpare = 3584;
// A trailer's first bytes, its magic and its save's id, which are the same whatever it says.
inline constexpr qint64 TrailerLeadSize = 32;
// A save puts a few pieces together (a tag, the audio moved, a record); a table that claims
// more is none of ours, and a reader never reads more than this many entries of one.
inline constexpr qint64 MaxPieces = 64;
// How many of a song's last bytes a record keeps the checksum of: found where its save did not
// write it, a record proves by them where the song it describes ends, and only then may what
// lies past that end go.
inline constexpr qint64 EndProofSize = 64;

// Where the trailer goes after a table that ends at `tableEnd`: the next multiple of its size,
// so that it never crosses a page and one write puts it in whole, or not at all.
qint64 trailerStartAfter(qint64 tableEnd);

// The trailer's fields.
struct RewritePlan final {
    enum class Stage : quint8 {
        // The staged bytes may be incomplete and the old contents are whole: cut back to the
        // old size.
        Prepared = 1,
        // Every new byte is in place but maybe the first ones: put those, cut to the new size.
        Copied = 2,
    };
    QByteArray id;
    Stage stage = Stage::Prepared;
    qint64 oldSize = 0;
    qint64 newSize = 0;
    qint64 stagingStart = 0;
    qint64 tableStart = 0;
    qint64 pieceCount = 0;
    qint64 trailerStart = 0;
    timespec accessTime {};
    timespec modificationTime {};
    // The new contents' first min(HeaderSize, newSize) bytes, and the old contents'.
    QByteArray firstBytes;
    QByteArray oldFirstBytes;
    // The table's checksum, so that a table cut or changed is never followed.
    QByteArray tableSum;
    // Pieces copied within the file before the staged ones, one after another, listed in the
    // table after those: what a save over a damaged file finishes of the save it writes over.
    qint64 placedCount = 0;
    // The checksums of the old and the new contents' last min(EndProofSize, size) bytes; empty
    // in a record an earlier version wrote, which proves no place.
    QByteArray oldEndSum;
    QByteArray newEndSum;
    // Whether the rewrite saves over a damaged file all the same, with the user's yes.
    bool writesOver = false;
    // What a save over a damaged file could not set right, its own or one before it that no save
    // has told yet: whoever finishes the rewrite says so.
    WrittenOverLeft writtenOverLeft;
    // Whether the table lies at stagingStart, a copy of the trailer right after it, and the staged
    // bytes after the copy; else the staged bytes lie from stagingStart and the table after them.
    bool keepsCopy = false;

    qint64 fileSize() const { return trailerStart + TrailerSize; }
    qint64 tableSize() const { return (pieceCount + placedCount) * TableEntrySize; }
    qint64 tableEnd() const { return tableStart + tableSize(); }
    // Where the copy of the trailer lies, where the save keeps one.
    qint64 copyStart() const { return tableEnd(); }
    // Where the staged bytes may lie.
    qint64 stagedFrom() const { return keepsCopy ? copyStart() + TrailerSize : stagingStart; }
    qint64 stagedTo() const { return keepsCopy ? trailerStart : tableStart; }
};

// The header's fields: which rewrite, how far it got, and the file's size while it lasts. Its
// stage is told apart from the trailer's: the trailer says whether every new byte is in place,
// the header whether every new byte is staged; the two move on at different steps.
struct HeaderFields final {
    enum class Stage : quint8 {
        // The old contents are whole but for the first bytes, which the trailer keeps: put
        // them back and cut back to the old size.
        Prepared = 1,
        // Every new byte is staged: copy them into place.
        Staged = 2,
    };
    QByteArray id;
    Stage stage = Stage::Prepared;
    qint64 fileSize = 0;
    // The old contents' size, and the start of the checksum of their last bytes, so that the
    // header leads to what its save put past the song even where the trailer and its copy went;
    // -1 and empty in a header an earlier version wrote.
    qint64 oldSize = -1;
    QByteArray endSum {};
    // Staged: how many of the pieces the trailer lists as placed are in place, one after
    // another; the sources of the later ones are whole until all of them are.
    qint64 placedDone = 0;
    // Where the copy of the trailer lies, from the header's place; -1 where the save keeps none.
    qint64 copyAt = -1;
};

QByteArray encodeTrailer(const RewritePlan& plan);
// Nothing unless the bytes are a trailer whose checksum and fields hold together.
std::optional<RewritePlan> decodeTrailer(QByteArrayView bytes);
QByteArray encodeHeader(const HeaderFields& header);
std::optional<HeaderFields> decodeHeader(QByteArrayView bytes);
// Whether the bytes begin as a header does, whether the rest holds or not: a song's first
// bytes never do unless a save put a header there.
bool beginsAsHeader(QByteArrayView bytes);
// The first TrailerLeadSize bytes of the trailers of the save `id`.
QByteArray trailerLead(QByteArrayView id);
// Where the last place in `bytes` that begins as a trailer does lies, at or before `from`; -1
// where none does.
qsizetype lastTrailerBeginning(QByteArrayView bytes, qsizetype from);

// The checksum of a song's last bytes as a trailer keeps it, of eight bytes; a header keeps its
// first HeaderEndSumSize bytes.
QByteArray endSumOf(QByteArrayView lastBytes);
inline constexpr qsizetype HeaderEndSumSize = 4;

// The pieces a table lists: those whose bytes are staged, then those copied within the file
// before them, in the order they are copied.
struct PieceTable final {
    std::vector<RewritePiece> staged;
    std::vector<RewritePiece> placed;
};

// The pieces that put any bytes, in their order: a piece of none is never listed.
std::vector<RewritePiece> piecesWithBytes(const std::vector<RewritePiece>& pieces);

QByteArray encodeTable(const PieceTable& pieces);
// The table's checksum as the trailer keeps it.
QByteArray tableSumOf(QByteArrayView table);
// Nothing unless the table matches the plan's checksum and every piece lies where the plan
// allows: a staged one's bytes within the staging area, a placed one's within the old
// contents, and its place within the new size.
std::optional<PieceTable> decodeTable(QByteArrayView table, const RewritePlan& plan);

// A fresh random id for one rewrite.
QByteArray newRewriteId();

} // namespace kalvo::detail
