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

// A save that failed after it wrote into the file, which its next save sets right: the word
// says what that save does first. `kind` is what the file holds of it, as far as it tells.
Error leftError(const Error& error, Leftover::Kind kind, const QString& path)
{
    if (kind == Leftover::Kind::Damaged)
        return Error {error.code, path,
            platformMessage(QStringLiteral("SaveLeftDamaged"),
                QStringLiteral("%1; the file was left part-written, and its next save asks again whether "
                               "to save it all the same"),
                {error.message})};
    if (kind == Leftover::Kind::Prepared)
        return Error {error.code, path,
            platformMessage(QStringLiteral("SaveLeftBegun"),
                QStringLiteral(
                    "%1; the file was left part-written, and its next save first puts it back as it "
                    "was"),
                {error.message})};
    return Error {error.code, path,
        platformMessage(QStringLiteral("SaveLeftPartWritten"),
            QStringLiteral("%1; the file was left part-written, and its next save finishes it"),
            {error.message})};
}

// The times go back last, over contents that are whole by then: where the system does not let
// them be set (a file of another owner, whose times a user who may write it can set only to
// the present moment), the file keeps the time of its writing, as after any other program's
// save, and the save counts as done.
void putTimes(int fd, const timespec (&times)[2])
{
    (void)::futimens(fd, times);
}

void putTimes(int fd, const RewritePlan& plan)
{
    const timespec times[2] = {plan.accessTime, plan.modificationTime};
    putTimes(fd, times);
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
    putTimes(fd, plan);
    return {};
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

// Copies every staged piece into its place, but the first bytes, which the header at
// `headerAt` covers. The staged bytes lie past the new size, where no copy writes, so this
// may be done again any number of times.
Result<void> copyStagedPieces(
    int fd, const std::vector<RewritePiece>& pieces, qint64 headerAt, const QString& path)
{
    for (const RewritePiece& piece : pieces) {
        const qint64 skip = std::clamp<qint64>(headerAt + HeaderSize - piece.target, 0, piece.length);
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
    putTimes(fd, plan);
    return {};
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
Result<QByteArray> newFirstBytes(int fd, const NewFileContents& contents, qint64 oldSize, const QString& path)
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
    plan.trailerStart = trailerStartAfter(plan.tableStart + table.size());
    const auto first = newFirstBytes(fd, contents, plan.oldSize, path);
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

// Moves the `length` bytes at `from` down to `to`, block by block from the first: a block
// never lands on one still to be moved.
Result<void> moveDown(int fd, qint64 from, qint64 length, qint64 to, const QString& path)
{
    for (qint64 done = 0; done < length;) {
        const auto block = readAt(fd, from + done, std::min(length - done, CopyBlock), path);
        if (!block)
            return block.error();
        if (const auto written = writeAt(fd, *block, to + done, path); !written)
            return written;
        done += block->size();
    }
    return {};
}

} // namespace

Error failedAfterWriting(int fd, const Error& error, Leftover::Kind reached, const QString& path)
{
    const auto left = readLeftover(fd, takeFileSnapshot(fd).size, path, TrailerSearch::Save);
    if (left && left->kind == Leftover::Kind::None)
        return error;
    return leftError(error, left ? left->kind : reached, path);
}

Error unfinishableError(const QString& path)
{
    return Error {ErrorCode::Unfinishable, path,
        platformMessage(QStringLiteral("SaveCutOffDamaged"),
            QStringLiteral("A save of this file was cut off, and the file was cut or changed since, so "
                           "nothing can finish that save"))};
}

Error overSizeLimitError(const QString& path)
{
    return Error {ErrorCode::PathAccess, path,
        platformMessage(QStringLiteral("SaveOverSizeLimit"),
            QStringLiteral("The save would write past the file-size limit that Kalvo runs under"))};
}

// The kernel refuses every byte past the limit, and stops the process at the first; refusing
// before the first write keeps the file whole.
bool beyondSizeLimit(qint64 size)
{
    rlimit limit {};
    return ::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
        && quint64(size) > limit.rlim_cur;
}

Result<void> settleLeftover(int fd, const Leftover& leftover, const QString& path)
{
    switch (leftover.kind) {
    case Leftover::Kind::None:
        return {};
    case Leftover::Kind::Damaged:
        return unfinishableError(path);
    case Leftover::Kind::Prepared:
        // The old first bytes go back only over the save's own header: without it, the first
        // bytes are the file's, or those another program wrote since.
        if (leftover.headerOverFirst)
            return cutBack(fd, leftover.plan, path);
        if (const auto cut = cutTo(fd, leftover.plan.oldSize, path); !cut)
            return cut;
        putTimes(fd, leftover.plan);
        return {};
    case Leftover::Kind::Copied:
        if (const auto cut = cutTo(fd, leftover.plan.newSize, path); !cut)
            return cut;
        putTimes(fd, leftover.plan);
        return {};
    case Leftover::Kind::Unfinished:
        if (const auto copied = copyStagedPieces(fd, leftover.pieces, 0, path); !copied)
            return copied;
        return endRewrite(fd, leftover.plan, path);
    }
    return {};
}

Result<void> writeOver(int fd, const WriteOver& over, const struct stat& info, const QString& path)
{
    // The staged pieces go in before the trailer says Copied, and the first bytes before the
    // trailer that keeps them goes.
    if (const auto copied = copyStagedPieces(fd, over.pieces, over.headerAt, path); !copied)
        return copied;
    if (over.trailerAt >= 0) {
        if (const auto marked = writeAt(fd, over.copiedTrailer, over.trailerAt, path); !marked)
            return marked;
    }
    if (over.headerAt >= 0) {
        if (const auto put = writeAt(fd, over.inHeaderPlace, over.headerAt, path); !put)
            return put;
    }
    if (over.dropTo > over.dropFrom) {
        // What follows the trailer lands before it where it fits there, so that the trailer
        // still tells a write-over cut off before the file is cut what to drop.
        const qint64 after = info.st_size - over.dropTo;
        if (const auto moved = moveDown(fd, over.dropTo, after, over.dropFrom, path); !moved)
            return moved;
        if (const auto cut = cutTo(fd, over.sizeAfter(info.st_size), path); !cut)
            return cut;
    }
    const timespec times[2] = {info.st_atim, info.st_mtim};
    putTimes(fd, times);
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
        return overSizeLimitError(path);
    if (hooks.beforeWrite)
        hooks.beforeWrite();
    if (takeFileSnapshot(fd) != takeFileSnapshot(original))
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
        return failedAfterWriting(fd, prepared.error(), Leftover::Kind::Prepared, path);
    }
    auto ended = copyStagedPieces(fd, staged, 0, path);
    if (ended)
        ended = endRewrite(fd, plan, path);
    if (ended)
        return ended;
    // The last step puts back the times of a file that is whole by then.
    return failedAfterWriting(fd, ended.error(), Leftover::Kind::Unfinished, path);
}

} // namespace kalvo::detail
