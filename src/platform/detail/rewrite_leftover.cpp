#include "platform/detail/rewrite_leftover.h"

#include <algorithm>
#include <optional>

#include "platform/detail/end_tags.h"
#include "platform/file_system.h"

namespace kalvo::detail {

namespace {

// Where a header of ours lies: at the start, or where a tag tool that put its tags before the
// file moved it, right after them; -1 where neither place holds one. A song's first bytes
// never begin as a header unless a save put one there, whether the rest still holds or not.
// Right after the tags lies the song's audio, which may hold anything: only a header whose
// checksum holds counts there, as a tag tool moves a header whole.
qint64 headerPlace(const FileEnds& file, QByteArray& first)
{
    if (beginsAsHeader(first))
        return 0;
    const qint64 after = endOfLeadingTags(file);
    if (after == 0 || after > file.size() - HeaderSize)
        return -1;
    const QByteArrayView moved = file.at(after, HeaderSize);
    if (!decodeHeader(moved))
        return -1;
    first = moved.toByteArray();
    return after;
}

// Where a trailer whose checksum holds lies: at the end, or where a tag tool that appended its
// tags moved it, right before them. A song's last bytes may hold anything, so only a
// checksum tells a trailer.
qint64 trailerPlace(const FileEnds& file, QByteArrayView tail, std::optional<RewritePlan>& plan)
{
    if (tail.size() < TrailerSize)
        return -1;
    plan = decodeTrailer(tail.last(TrailerSize));
    if (plan)
        return file.size() - TrailerSize;
    const qint64 end = startOfTrailingTags(file);
    if (end == file.size() || end < HeaderSize + TrailerSize)
        return -1;
    plan = decodeTrailer(file.at(end - TrailerSize, TrailerSize));
    return plan ? end - TrailerSize : -1;
}

// What writing over a damaged file as it is takes away, where nothing more is told of it: the
// header, whose place gets the first bytes its trailer keeps (the old ones while the trailer
// says Prepared, else the new ones) where the two belong together, else zeros; and the
// trailer.
void markRecord(Leftover& leftover, qint64 headerAt, const std::optional<HeaderFields>& header,
    const std::optional<RewritePlan>& plan, qint64 trailerAt)
{
    if (plan) {
        leftover.dropFrom = trailerAt;
        leftover.dropTo = trailerAt + TrailerSize;
    }
    if (headerAt < 0 || (plan && headerAt < leftover.dropTo && leftover.dropFrom < headerAt + HeaderSize))
        return;
    leftover.headerAt = headerAt;
    if (plan && (!header || header->id == plan->id))
        leftover.inHeaderPlace
            = plan->stage == RewritePlan::Stage::Prepared ? plan->oldFirstBytes : plan->firstBytes;
    leftover.inHeaderPlace = leftover.inHeaderPlace.leftJustified(HeaderSize, '\0');
}

// The kind of a leftover whose header (if any) lies at `base` and whose trailer lies where the
// plan put it from there, the sizes they recorded matching.
Result<Leftover::Kind> kindAt(int fd, qint64 base, const std::optional<HeaderFields>& header,
    const RewritePlan& plan, Leftover& leftover, const QString& path)
{
    const bool prepared = plan.stage == RewritePlan::Stage::Prepared;
    if (!header)
        return prepared ? Leftover::Kind::Prepared : Leftover::Kind::Copied;
    if (header->id != plan.id || header->fileSize != plan.fileSize())
        return Leftover::Kind::Damaged;
    if (header->stage == HeaderFields::Stage::Prepared) {
        leftover.headerOverFirst = true;
        // The trailer says Copied only once every byte was staged and copied.
        return prepared ? Leftover::Kind::Prepared : Leftover::Kind::Damaged;
    }
    const auto table = readAt(fd, base + plan.tableStart, plan.pieceCount * TableEntrySize, path);
    if (!table)
        return table.error();
    auto pieces = decodeTable(*table, plan);
    if (!pieces)
        return Leftover::Kind::Damaged;
    leftover.pieces = std::move(*pieces);
    return Leftover::Kind::Unfinished;
}

// A record whole but for where it lies, the file's start and end moved by a tag tool, tells
// all that finishing it in place would: writing over the file then finishes or cuts back the
// cut-off save around the tool's tags, and drops what that save put past the song.
Result<void> markMovedRecord(int fd, qint64 headerAt, const std::optional<HeaderFields>& header,
    qint64 trailerAt, Leftover& leftover, const QString& path)
{
    const RewritePlan& plan = leftover.plan;
    if (!header || headerAt < 0 || trailerAt - headerAt != plan.trailerStart)
        return {};
    Leftover found;
    const auto kind = kindAt(fd, headerAt, header, plan, found, path);
    if (!kind)
        return kind.error();
    if (*kind != Leftover::Kind::Prepared && *kind != Leftover::Kind::Unfinished)
        return {};
    const bool prepared = *kind == Leftover::Kind::Prepared;
    leftover.inHeaderPlace = prepared ? plan.oldFirstBytes : plan.firstBytes;
    leftover.dropFrom = headerAt + (prepared ? plan.oldSize : plan.newSize);
    leftover.pieces = std::move(found.pieces);
    for (RewritePiece& piece : leftover.pieces) {
        piece.target += headerAt;
        piece.source += headerAt;
    }
    return {};
}

} // namespace

Result<Leftover> readLeftover(int fd, qint64 size, const QString& path, qint64 headSize)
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
    QByteArray first = leftover.head.first(HeaderSize);
    const qint64 headerAt = headerPlace(file, first);
    std::optional<RewritePlan> plan;
    const qint64 trailerAt = trailerPlace(file, leftover.tail, plan);
    if (headerAt < 0 && !plan)
        return leftover;
    const auto header = headerAt < 0 ? std::nullopt : decodeHeader(first);
    leftover.kind = Leftover::Kind::Damaged;
    markRecord(leftover, headerAt, header, plan, trailerAt);
    if (!plan)
        return leftover;
    leftover.plan = *plan;
    // A record that another program moved stays damaged: the song was changed since.
    if (headerAt > 0 || trailerAt != size - TrailerSize) {
        if (const auto moved = markMovedRecord(fd, headerAt, header, trailerAt, leftover, path); !moved)
            return moved.error();
        return leftover;
    }
    // So does one whose file was cut or changed.
    if (plan->fileSize() != size || (headerAt == 0 && !header))
        return leftover;
    const auto kind = kindAt(fd, 0, header, *plan, leftover, path);
    if (!kind)
        return kind.error();
    leftover.kind = *kind;
    return leftover;
}

} // namespace kalvo::detail
