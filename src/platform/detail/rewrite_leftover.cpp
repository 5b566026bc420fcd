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
qint64 headerPlace(const FileEnds& file, QByteArray& first)
{
    if (beginsAsHeader(first))
        return 0;
    const qint64 after = endOfLeadingTags(file);
    if (after == 0 || after > file.size() - HeaderSize)
        return -1;
    QByteArray moved = file.at(after, HeaderSize);
    if (!beginsAsHeader(moved))
        return -1;
    first = std::move(moved);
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

// What writing over a damaged file as it is takes away: the header, whose place gets the first
// bytes its trailer keeps (the old ones while the trailer says Prepared, else the new ones)
// where the two belong together, else zeros; and the trailer.
void markRecord(Leftover& leftover, qint64 headerAt, const std::optional<HeaderFields>& header,
    const std::optional<RewritePlan>& plan, qint64 trailerAt)
{
    leftover.trailerAt = plan ? trailerAt : -1;
    if (headerAt < 0 || (leftover.trailerAt >= 0 && headerAt + HeaderSize > leftover.trailerAt))
        return;
    leftover.headerAt = headerAt;
    if (plan && (!header || header->id == plan->id))
        leftover.inHeaderPlace
            = plan->stage == RewritePlan::Stage::Prepared ? plan->oldFirstBytes : plan->firstBytes;
    leftover.inHeaderPlace = leftover.inHeaderPlace.leftJustified(HeaderSize, '\0');
}

// The kind of a leftover whose header (if any) begins the file and whose trailer ends it, the
// sizes they recorded matching the file's.
Result<Leftover::Kind> kindInPlace(int fd, const std::optional<HeaderFields>& header, const RewritePlan& plan,
    qint64 size, Leftover& leftover, const QString& path)
{
    const bool prepared = plan.stage == RewritePlan::Stage::Prepared;
    if (!header)
        return prepared ? Leftover::Kind::Prepared : Leftover::Kind::Copied;
    if (header->id != plan.id || header->fileSize != size)
        return Leftover::Kind::Damaged;
    if (header->stage == HeaderFields::Stage::Prepared) {
        leftover.headerOverFirst = true;
        // The trailer says Copied only once every byte was staged and copied.
        return prepared ? Leftover::Kind::Prepared : Leftover::Kind::Damaged;
    }
    const auto table = readAt(fd, plan.tableStart, plan.pieceCount * TableEntrySize, path);
    if (!table)
        return table.error();
    auto pieces = decodeTable(*table, plan);
    if (!pieces)
        return Leftover::Kind::Damaged;
    leftover.pieces = std::move(*pieces);
    return Leftover::Kind::Unfinished;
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
    if (plan)
        leftover.plan = *plan;
    markRecord(leftover, headerAt, header, plan, trailerAt);
    // A record that another program moved, or whose file it cut or changed, stays damaged.
    if (!plan || headerAt > 0 || trailerAt != size - TrailerSize || plan->fileSize() != size
        || (headerAt == 0 && !header))
        return leftover;
    const auto kind = kindInPlace(fd, header, *plan, size, leftover, path);
    if (!kind)
        return kind.error();
    leftover.kind = *kind;
    return leftover;
}

} // namespace kalvo::detail
