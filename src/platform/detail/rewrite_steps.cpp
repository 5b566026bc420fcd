#include "platform/detail/rewrite_steps.h"

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <sys/resource.h>
#include <unistd.h>

#include "platform/file_system.h"
#include "platform/language_lookup.h"

namespace kalvo::detail {

namespace {

constexpr qint64 CopyBlock = 1 << 20;

qint64 alignUp(qint64 value, qint64 alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}

Error damagedError(const QString& path)
{
    return Error {ErrorCode::Unfinishable, path,
        platformMessage(QStringLiteral("SaveCutOffDamaged"),
            QStringLiteral("A save of this file was cut off, and the file was cut or changed since, so "
                           "nothing can finish that save"))};
}

// A save that failed after the file lost old bytes: the file carries all it takes to finish.
Error leftPartWritten(const Error& error, const QString& path)
{
    return Error {error.code, path,
        platformMessage(QStringLiteral("SaveLeftPartWritten"),
            QStringLiteral("%1; the file was left part-written, and its next save finishes it"),
            {error.message})};
}

Result<void> putTimes(int fd, const RewritePlan& plan, const QString& path)
{
    const timespec times[2] = {plan.accessTime, plan.modificationTime};
    return ::futimens(fd, times) == 0 ? Result<void>() : errorFromErrno(errno, path);
}

Result<void> cutTo(int fd, qint64 size, const QString& path)
{
    return ::ftruncate(fd, size) == 0 ? Result<void>() : errorFromErrno(errno, path);
}

// Puts back the old first bytes, which takes the header away, and cuts the file back to its
// old size: nothing past the first bytes was written over yet.
Result<void> cutBack(int fd, const RewritePlan& plan, const QString& path)
{
    if (const auto first = writeAt(fd, plan.oldFirstBytes, 0, path); !first)
        return first;
    if (const auto cut = cutTo(fd, plan.oldSize, path); !cut)
        return cut;
    return putTimes(fd, plan, path);
}

// Copies without holding the bytes in memory; the kernel copies when it can.
Result<void> copyRange(int from, qint64 start, qint64 length, int to, qint64 target, const QString& path)
{
    loff_t in = start;
    loff_t out = target;
    while (length > 0) {
        const ssize_t n = ::copy_file_range(from, &in, to, &out, static_cast<size_t>(length), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP))
            break;
        if (n <= 0)
            return errorFromErrno(n < 0 ? errno : EIO, path);
        length -= n;
    }
    while (length > 0) {
        const auto block = readAt(from, in, std::min(length, CopyBlock), path);
        if (!block)
            return block.error();
        if (const auto written = writeAt(to, *block, out, path); !written)
            return written;
        in += block->size();
        out += block->size();
        length -= block->size();
    }
    return {};
}

// Copies every staged piece into its place, but the first bytes, which the header covers.
// The staged bytes lie past the new size, where no copy writes, so this may be done again
// any number of times.
Result<void> copyStagedPieces(int fd, const std::vector<RewritePiece>& pieces, const QString& path)
{
    for (const RewritePiece& piece : pieces) {
        const qint64 skip = std::clamp<qint64>(HeaderSize - piece.target, 0, piece.length);
        if (const auto copied
            = copyRange(fd, piece.source + skip, piece.length - skip, fd, piece.target + skip, path);
            !copied)
            return copied;
    }
    return {};
}

// The last steps: every new byte but the first is in place. The trailer says so, so that a
// file cut off after the first bytes went in is cut to its new size, not back to its old.
Result<void> endRewrite(int fd, RewritePlan plan, const QString& path)
{
    plan.stage = RewritePlan::Stage::Copied;
    if (const auto marked = writeAt(fd, encodeTrailer(plan), plan.trailerStart, path); !marked)
        return marked;
    if (const auto first = writeAt(fd, plan.firstBytes, 0, path); !first)
        return first;
    if (const auto cut = cutTo(fd, plan.newSize, path); !cut)
        return cut;
    return putTimes(fd, plan, path);
}

// The bytes of `piece` from `offset` on, `count` of them.
Result<QByteArray> bytesOf(
    int fd, const NewFileContents::Piece& piece, qint64 offset, qint64 count, const QString& path)
{
    if (piece.from < 0)
        return piece.bytes.mid(offset, count);
    return readAt(fd, piece.from + offset, count, path);
}

// The new contents' first bytes: the old ones where no piece puts any, zeros past the old end.
Result<QByteArray> firstBytesOf(int fd, const NewFileContents& contents, qint64 oldSize, const QString& path)
{
    const qint64 size = std::min(HeaderSize, contents.size());
    auto first = readAt(fd, 0, std::min(size, oldSize), path);
    if (!first)
        return first;
    QByteArray bytes = first->leftJustified(size, '\0');
    for (const NewFileContents::Piece& piece : contents.pieces()) {
        const qint64 count = std::min(piece.length, size - piece.target);
        if (count <= 0)
            continue;
        const auto put = bytesOf(fd, piece, 0, count, path);
        if (!put)
            return put;
        bytes.replace(piece.target, count, *put);
    }
    return bytes;
}

// Where each piece's bytes are staged, and the plan that says so.
// `staged` tells it for each piece in turn, `table` for the pieces that stage any bytes.
Result<RewritePlan> planOf(int fd, const struct stat& original, const NewFileContents& contents,
    std::vector<RewritePiece>& staged, QByteArray& table, const QString& path)
{
    RewritePlan plan;
    plan.id = newRewriteId();
    plan.oldSize = original.st_size;
    plan.newSize = contents.size();
    plan.stagingStart = alignUp(std::max({plan.oldSize, plan.newSize, HeaderSize}), 8);
    plan.accessTime = original.st_atim;
    plan.modificationTime = original.st_mtim;
    qint64 at = plan.stagingStart;
    for (const NewFileContents::Piece& piece : contents.pieces()) {
        // Bytes put past the new size would be cut off at the end; an empty piece stages
        // nothing, but keeps its place beside the others.
        const qint64 length = std::clamp<qint64>(plan.newSize - piece.target, 0, piece.length);
        staged.push_back({piece.target, at, length});
        at += length;
    }
    plan.tableStart = at;
    std::vector<RewritePiece> listed;
    std::copy_if(
        staged.begin(), staged.end(), std::back_inserter(listed), [](const auto& p) { return p.length > 0; });
    plan.pieceCount = qint64(listed.size());
    table = encodeTable(listed);
    plan.tableSum = tableSumOf(table);
    // A trailer never crosses a page: it is written with one call, which a kill lets happen
    // whole or not at all.
    plan.trailerStart = alignUp(plan.tableStart + table.size(), TrailerSize);
    const auto first = firstBytesOf(fd, contents, plan.oldSize, path);
    if (!first)
        return first.error();
    plan.firstBytes = *first;
    const auto oldFirst = readAt(fd, 0, std::min(HeaderSize, plan.oldSize), path);
    if (!oldFirst)
        return oldFirst.error();
    plan.oldFirstBytes = *oldFirst;
    return plan;
}

// The new bytes and the table, past both the old and the new size; the room the new
// contents take past the old end (and past the header) is filled first, so that a full disk
// stops the work before the pieces are copied into place rather than while they are.
Result<void> stagePieces(int fd, const RewritePlan& plan, const NewFileContents& contents,
    const std::vector<RewritePiece>& staged, const QByteArray& table, const QString& path)
{
    const qint64 grownFrom = std::max(plan.oldSize, HeaderSize);
    const qint64 growth = plan.newSize - grownFrom;
    for (qint64 done = 0; done < growth;) {
        const qint64 block = std::min(growth - done, CopyBlock);
        if (const auto zeros = writeAt(fd, QByteArray(block, '\0'), grownFrom + done, path); !zeros)
            return zeros;
        done += block;
    }
    for (std::size_t i = 0; i < staged.size(); ++i) {
        const NewFileContents::Piece& piece = contents.pieces()[i];
        const RewritePiece& stage = staged[i];
        if (piece.from < 0) {
            if (const auto put
                = writeAt(fd, QByteArrayView(piece.bytes).first(stage.length), stage.source, path);
                !put)
                return put;
            continue;
        }
        // The header lies over the old first bytes by now; the trailer keeps them.
        const qint64 kept = std::clamp<qint64>(plan.oldFirstBytes.size() - piece.from, 0, stage.length);
        if (const auto first = writeAt(fd,
                QByteArrayView(plan.oldFirstBytes)
                    .sliced(std::min<qint64>(piece.from, plan.oldFirstBytes.size()), kept),
                stage.source, path);
            !first)
            return first;
        if (const auto copied
            = copyRange(fd, piece.from + kept, stage.length - kept, fd, stage.source + kept, path);
            !copied)
            return copied;
    }
    return writeAt(fd, table, plan.tableStart, path);
}

// The kernel refuses every byte past the limit; refusing before the first write keeps the
// file whole.
bool beyondSizeLimit(qint64 size)
{
    rlimit limit {};
    return ::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
        && quint64(size) > limit.rlim_cur;
}

} // namespace

FileSnapshot snapshotOf(const struct stat& info)
{
    return FileSnapshot {static_cast<quint64>(info.st_dev), static_cast<quint64>(info.st_ino),
        static_cast<qint64>(info.st_size), static_cast<qint64>(info.st_mtim.tv_sec), info.st_mtim.tv_nsec};
}

Result<Leftover> readLeftover(int fd, qint64 size, const QString& path, qint64 headSize)
{
    Leftover leftover;
    if (size < HeaderSize)
        return leftover;
    auto head = readAt(fd, 0, std::min(size, std::max(headSize, HeaderSize)), path);
    if (!head)
        return head.error();
    leftover.head = std::move(*head);
    const QByteArrayView first = QByteArrayView(leftover.head).first(HeaderSize);
    const auto header = decodeHeader(first);
    const bool smallFile = size < HeaderSize + TrailerSize;
    if (!smallFile) {
        auto tail = readAt(fd, size - TrailerSize, TrailerSize, path);
        if (!tail)
            return tail.error();
        leftover.tail = std::move(*tail);
    }
    const auto plan = smallFile ? std::nullopt : decodeTrailer(leftover.tail);
    // A song's first bytes that begin as a header are one of ours, whole or changed since; its
    // last bytes count only as a trailer whose checksum holds, since a song's audio may hold
    // anything there.
    const bool ours = plan || beginsAsHeader(first);
    if (!ours)
        return leftover;
    leftover.kind = Leftover::Kind::Damaged;
    if (!plan || plan->fileSize() != size || (beginsAsHeader(first) && !header))
        return leftover;
    leftover.plan = *plan;
    const bool prepared = plan->stage == RewritePlan::Stage::Prepared;
    if (!header) {
        leftover.kind = prepared ? Leftover::Kind::Prepared : Leftover::Kind::Copied;
        return leftover;
    }
    if (header->id != plan->id || header->fileSize != size)
        return leftover;
    if (header->stage == HeaderFields::Stage::Prepared) {
        // The trailer says Copied only once every byte was staged and copied.
        if (prepared)
            leftover.kind = Leftover::Kind::Prepared;
        return leftover;
    }
    const auto table = readAt(fd, plan->tableStart, plan->pieceCount * TableEntrySize, path);
    if (!table)
        return table.error();
    const auto pieces = decodeTable(*table, *plan);
    if (!pieces)
        return leftover;
    leftover.pieces = *pieces;
    leftover.kind = Leftover::Kind::Unfinished;
    return leftover;
}

Result<void> settleLeftover(int fd, const Leftover& leftover, const QString& path)
{
    switch (leftover.kind) {
    case Leftover::Kind::None:
        return {};
    case Leftover::Kind::Damaged:
        return damagedError(path);
    case Leftover::Kind::Prepared:
        return cutBack(fd, leftover.plan, path);
    case Leftover::Kind::Copied:
        if (const auto cut = cutTo(fd, leftover.plan.newSize, path); !cut)
            return cut;
        return putTimes(fd, leftover.plan, path);
    case Leftover::Kind::Unfinished:
        if (const auto copied = copyStagedPieces(fd, leftover.pieces, path); !copied)
            return copied;
        return endRewrite(fd, leftover.plan, path);
    }
    return {};
}

Result<void> rewriteInPlace(int fd, const struct stat& original, const NewFileContents& contents,
    const RewriteHooks& hooks, const QString& path)
{
    std::vector<RewritePiece> staged;
    QByteArray table;
    const auto planned = planOf(fd, original, contents, staged, table, path);
    if (!planned)
        return planned.error();
    const RewritePlan& plan = *planned;
    if (beyondSizeLimit(plan.fileSize()))
        return errorFromErrno(EFBIG, path);
    if (hooks.beforeWrite)
        hooks.beforeWrite();
    if (takeFileSnapshot(fd) != snapshotOf(original))
        return Error {ErrorCode::PathAccess, path,
            platformMessage(QStringLiteral("SaveFileChanged"),
                QStringLiteral("The file was changed while it was saved"))};

    auto prepared = writeAt(fd, encodeTrailer(plan), plan.trailerStart, path);
    if (prepared && hooks.afterFirstWrite)
        hooks.afterFirstWrite();
    if (prepared)
        prepared
            = writeAt(fd, encodeHeader({plan.id, HeaderFields::Stage::Prepared, plan.fileSize()}), 0, path);
    if (prepared)
        prepared = stagePieces(fd, plan, contents, staged, table, path);
    if (prepared)
        prepared
            = writeAt(fd, encodeHeader({plan.id, HeaderFields::Stage::Staged, plan.fileSize()}), 0, path);
    if (!prepared) {
        // Nothing of the old contents was written over yet but the first bytes.
        (void)cutBack(fd, plan, path);
        return prepared;
    }
    auto ended = copyStagedPieces(fd, staged, path);
    if (ended)
        ended = endRewrite(fd, plan, path);
    if (ended)
        return ended;
    // The last step puts back the times of a file that is whole by then.
    const auto left = readLeftover(fd, takeFileSnapshot(fd).size, path);
    return left && left->kind == Leftover::Kind::None ? ended : leftPartWritten(ended.error(), path);
}

} // namespace kalvo::detail
