#include "platform/detail/rewrite_leftover.h"

#include <algorithm>
#include <optional>

#include "platform/detail/end_tags.h"
#include "platform/file_system.h"

namespace kalvo::detail {

namespace {

// Where a cut-off save's header and trailer lie in a file, as far as they were found.
struct FoundRecord final {
    // -1 where none lies at the start, or right after the ID3v2 tags there.
    qint64 headerAt = -1;
    // Nothing where the bytes at headerAt only begin as a header.
    std::optional<HeaderFields> header;
    // -1 where no whole trailer was found.
    qint64 trailerAt = -1;
    std::optional<RewritePlan> plan;

    // Where the file that the save wrote begins now, as the trailer tells it from where it lies:
    // a tool that puts a longer or a shorter tag before the song moves all that follows alike,
    // and one that appends its tags moves nothing before them. It lies before the file's start
    // where a tool shortened the tags there.
    qint64 base() const { return trailerAt - plan->trailerStart; }
    // Whether the header is the trailer's own and lies where that save put it.
    bool headerBelongs() const
    {
        return plan && header && headerAt == base() && header->id == plan->id
            && header->fileSize == plan->fileSize();
    }
};

// A header lies at the start, or where a tag tool that put its tags before the file moved it,
// right after them. A song's first bytes never begin as a header unless a save put one there,
// whether the rest still holds or not; right after the tags lies the song's audio, which may
// hold anything, so only a header whose checksum holds counts there, as a tool moves one whole.
// A reader looks there only where it found a trailer: the place lies past the first bytes it
// reads of a song whose tags hold a picture, and a save looks anyway.
void findHeader(const FileEnds& file, QByteArrayView first, TrailerSearch search, FoundRecord& found)
{
    if (beginsAsHeader(first)) {
        found.headerAt = 0;
        found.header = decodeHeader(first);
        return;
    }
    if (search == TrailerSearch::Read && !found.plan)
        return;
    const qint64 after = endOfLeadingTags(file);
    if (after == 0 || after > file.size() - HeaderSize)
        return;
    found.header = decodeHeader(file.at(after, HeaderSize));
    if (found.header)
        found.headerAt = after;
}

// A trailer lies last; where tag tools that append their tags moved it, right before them; or
// behind bytes appended that are no such tag, where a place that begins as one is looked for as
// far back as `search` says, the last first. A song's last bytes may hold anything, so only a
// trailer whose checksum holds counts. A trailer ends in zeros, which no tag a tool appends
// ends with: one that lies last is where the tags begin too.
void findTrailer(const FileEnds& file, TrailerSearch search, FoundRecord& found)
{
    const qint64 end = startOfTrailingTags(file);
    const qint64 bound = search == TrailerSearch::Read ? file.size() - TailSize : end - SaveSearchSize;
    const qint64 from = std::max(HeaderSize, std::min(end - TrailerSize, bound));
    if (end - from < TrailerSize)
        return;
    const QByteArrayView bytes = file.at(from, end - from);
    for (qsizetype at = lastTrailerBeginning(bytes, bytes.size() - TrailerSize); at >= 0;
         at = lastTrailerBeginning(bytes, at - 1)) {
        found.plan = decodeTrailer(bytes.sliced(at, TrailerSize));
        if (found.plan) {
            found.trailerAt = from + at;
            return;
        }
    }
}

// What finishing a record does whose header, where it has one, is its trailer's own: its kind,
// Damaged where the two disagree or the table does not hold, and what it needs.
struct Finishing final {
    Leftover::Kind kind = Leftover::Kind::Damaged;
    std::vector<RewritePiece> pieces;
    bool headerOverFirst = false;
};

Result<Finishing> finishingOf(int fd, const FoundRecord& found, const QString& path)
{
    const RewritePlan& plan = *found.plan;
    const bool prepared = plan.stage == RewritePlan::Stage::Prepared;
    if (found.headerAt < 0)
        return Finishing {prepared ? Leftover::Kind::Prepared : Leftover::Kind::Copied, {}, false};
    if (found.header->stage == HeaderFields::Stage::Prepared) {
        // The trailer says Copied only once every byte was staged and copied.
        return prepared ? Finishing {Leftover::Kind::Prepared, {}, true} : Finishing {};
    }
    const qint64 base = found.base();
    const auto table = readAt(fd, base + plan.tableStart, plan.pieceCount * TableEntrySize, path);
    if (!table)
        return table.error();
    auto pieces = decodeTable(*table, plan);
    if (!pieces)
        return Finishing {};
    for (RewritePiece& piece : *pieces) {
        piece.target += base;
        piece.source += base;
    }
    return Finishing {Leftover::Kind::Unfinished, std::move(*pieces), false};
}

bool overlaps(qint64 at, qint64 size, qint64 from, qint64 to)
{
    return at < to && from < at + size;
}

// What writing over a damaged file as it is does: one decision, taken from the header and the
// trailer as found, and from `finishing` where the header is the trailer's own.
//
// A whole trailer tells where the song it was saving ends, measured from itself: the new
// contents' size past its base where it says Copied (or will, once the staged pieces of a
// record whole around another program's tags are in place), else the old contents'. All that
// lies from there to the trailer's end is the save's: the zeros it grew the file by, its staged
// copies and their table, written past the song's end. Those go with the trailer, unless they
// may be the only copy of what the save was copying into place: a header of that save says
// that it was, and nothing tells where they go.
WriteOver writingOver(
    const FileEnds& file, const FoundRecord& found, const std::optional<Finishing>& finishing)
{
    WriteOver over;
    if (!found.plan) {
        // The first bytes that the header lies over went with the trailer.
        over.headerAt = found.headerAt;
        over.inHeaderPlace = QByteArray(HeaderSize, '\0');
        return over;
    }
    const RewritePlan& plan = *found.plan;
    const bool whole = finishing && finishing->kind != Leftover::Kind::Damaged;
    const bool ownHeader = found.header && found.header->id == plan.id;
    bool holdsNew = plan.stage == RewritePlan::Stage::Copied;
    if (whole && finishing->kind == Leftover::Kind::Unfinished) {
        over.pieces = finishing->pieces;
        RewritePlan copied = plan;
        copied.stage = RewritePlan::Stage::Copied;
        over.trailerAt = found.trailerAt;
        over.copiedTrailer = encodeTrailer(copied);
        holdsNew = true;
    }
    over.dropFrom = found.trailerAt;
    over.dropTo = found.trailerAt + TrailerSize;
    const qint64 songEnd = found.base() + (holdsNew ? plan.newSize : plan.oldSize);
    const bool stagedUnplaced = !holdsNew && ownHeader && found.header->stage == HeaderFields::Stage::Staged;
    const bool headerClear
        = found.headerAt < 0 || found.headerAt + HeaderSize <= songEnd || found.headerAt >= over.dropTo;
    if (!stagedUnplaced && headerClear && songEnd >= endOfLeadingTags(file) && songEnd <= found.trailerAt)
        over.dropFrom = songEnd;
    if (found.headerAt >= 0 && !overlaps(found.headerAt, HeaderSize, over.dropFrom, over.dropTo)) {
        over.headerAt = found.headerAt;
        // Another save's header tells that the file was changed past telling: none of this
        // one's first bytes belong there.
        if (whole || !found.header || ownHeader)
            over.inHeaderPlace = holdsNew ? plan.firstBytes : plan.oldFirstBytes;
        over.inHeaderPlace = over.inHeaderPlace.leftJustified(HeaderSize, '\0');
    }
    return over;
}

} // namespace

Result<Leftover> readLeftover(int fd, qint64 size, const QString& path, TrailerSearch search, qint64 headSize)
{
    Leftover leftover;
    if (size < HeaderSize)
        return leftover;
    auto head = readAt(fd, 0, std::min(size, std::max(headSize, HeaderSize)), path);
    if (!head)
        return head.error();
    leftover.head = std::move(*head);
    if (size >= HeaderSize + TrailerSize) {
        const qint64 tailSize = std::min(size, TailSize);
        auto tail = readAt(fd, size - tailSize, tailSize, path);
        if (!tail)
            return tail.error();
        leftover.tail = std::move(*tail);
    }
    const FileEnds file(fd, size, leftover.head, leftover.tail);
    FoundRecord found;
    findTrailer(file, search, found);
    findHeader(file, QByteArrayView(leftover.head).first(HeaderSize), search, found);
    if (found.headerAt < 0 && !found.plan)
        return leftover;
    if (found.plan)
        leftover.plan = *found.plan;
    std::optional<Finishing> finishing;
    if (found.plan && (found.headerAt < 0 || found.headerBelongs())) {
        auto finished = finishingOf(fd, found, path);
        if (!finished)
            return finished.error();
        finishing = std::move(*finished);
        // A record that lies where its save wrote it is finished in place. One that another
        // program moved, or whose file was cut or changed, is damaged: the song was changed
        // since.
        if (found.trailerAt == size - TrailerSize && found.base() == 0
            && finishing->kind != Leftover::Kind::Damaged) {
            leftover.kind = finishing->kind;
            leftover.pieces = std::move(finishing->pieces);
            leftover.headerOverFirst = finishing->headerOverFirst;
            return leftover;
        }
    }
    leftover.kind = Leftover::Kind::Damaged;
    leftover.writeOver = writingOver(file, found, finishing);
    return leftover;
}

} // namespace kalvo::detail
