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

// The file a rewrite changes, and every call that changes it: each asks the hooks first, so
// that a test can stop the rewrite at any of them as a kill would.
class FileChanges final {
public:
    FileChanges(int fd, const QString& path, const RewriteHooks& hooks)
        : m_fd(fd)
        , m_path(path)
        , m_hooks(hooks)
    { }

    int fd() const { return m_fd; }
    const QString& path() const { return m_path; }

    Result<void> write(QByteArrayView bytes, qint64 at) const
    {
        if (!allowed())
            return stopped();
        return writeAt(m_fd, bytes, at, m_path);
    }

    Result<void> cut(qint64 size) const
    {
        if (!allowed())
            return stopped();
        return ::ftruncate(m_fd, size) == 0 ? Result<void>() : errorFromErrno(errno, m_path);
    }

    // Copies within the file without holding the bytes in memory; the kernel copies when it
    // can.
    Result<void> copy(qint64 start, qint64 length, qint64 target) const
    {
        loff_t in = start;
        loff_t out = target;
        while (length > 0) {
            if (!allowed())
                return stopped();
            const ssize_t n = ::copy_file_range(m_fd, &in, m_fd, &out, static_cast<size_t>(length), 0);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP))
                break;
            if (n <= 0)
                return errorFromErrno(n < 0 ? errno : EIO, m_path);
            length -= n;
        }
        while (length > 0) {
            const auto block = readAt(m_fd, in, std::min(length, CopyBlock), m_path);
            if (!block)
                return block.error();
            if (const auto written = write(*block, out); !written)
                return written;
            in += block->size();
            out += block->size();
            length -= block->size();
        }
        return {};
    }

    // The times go back last, over contents that are whole by then: where the system does not
    // let them be set (a file of another owner, whose times a user who may write it can set
    // only to the present moment), the file keeps the time of its writing, as after any other
    // program's save, and the save counts as done.
    void putTimes(timespec access, timespec modification) const
    {
        const timespec times[2] = {access, modification};
        if (allowed())
            (void)::futimens(m_fd, times);
    }

    void putTimes(const RewritePlan& plan) const { putTimes(plan.accessTime, plan.modificationTime); }

private:
    bool allowed() const { return !m_hooks.beforeChange || m_hooks.beforeChange(); }
    Error stopped() const { return errorFromErrno(EIO, m_path); }

    int m_fd;
    const QString& m_path;
    const RewriteHooks& m_hooks;
};

// Puts back the old first bytes, which takes the header away, and cuts the file back to its
// old size: nothing past the first bytes was written over yet.
Result<void> cutBack(const FileChanges& file, const RewritePlan& plan)
{
    if (const auto first = file.write(plan.oldFirstBytes, 0); !first)
        return first;
    if (const auto cut = file.cut(plan.oldSize); !cut)
        return cut;
    file.putTimes(plan);
    return {};
}

// Copies every staged piece into its place, but the first bytes, which the header at
// `headerAt` covers. The staged bytes lie past the new size, where no copy writes, so this
// may be done again any number of times.
Result<void> copyStagedPieces(
    const FileChanges& file, const std::vector<RewritePiece>& pieces, qint64 headerAt)
{
    for (const RewritePiece& piece : pieces) {
        const qint64 skip = std::clamp<qint64>(headerAt + HeaderSize - piece.target, 0, piece.length);
        if (const auto copied = file.copy(piece.source + skip, piece.length - skip, piece.target + skip);
            !copied)
            return copied;
    }
    return {};
}

// The last steps: every new byte but the first is in place. The trailer says so, so that a
// file cut off after the first bytes went in is cut to its new size, not back to its old.
Result<void> endRewrite(const FileChanges& file, RewritePlan plan)
{
    plan.stage = RewritePlan::Stage::Copied;
    if (const auto marked = file.write(encodeTrailer(plan), plan.trailerStart); !marked)
        return marked;
    if (const auto first = file.write(plan.firstBytes, 0); !first)
        return first;
    if (const auto cut = file.cut(plan.newSize); !cut)
        return cut;
    file.putTimes(plan);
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
Result<void> stagePieces(const FileChanges& file, const RewritePlan& plan, const NewFileContents& contents,
    const std::vector<RewritePiece>& staged, const QByteArray& table)
{
    const qint64 grownFrom = std::max(plan.oldSize, HeaderSize);
    const qint64 growth = plan.newSize - grownFrom;
    for (qint64 done = 0; done < growth;) {
        const qint64 block = std::min(growth - done, CopyBlock);
        if (const auto zeros = file.write(QByteArray(block, '\0'), grownFrom + done); !zeros)
            return zeros;
        done += block;
    }
    for (std::size_t i = 0; i < staged.size(); ++i) {
        const NewFileContents::Piece& piece = contents.pieces()[i];
        const RewritePiece& stage = staged[i];
        if (piece.from < 0) {
            if (const auto put = file.write(QByteArrayView(piece.bytes).first(stage.length), stage.source);
                !put)
                return put;
            continue;
        }
        // The header lies over the old first bytes by now; the trailer keeps them.
        const qint64 kept = std::clamp<qint64>(plan.oldFirstBytes.size() - piece.from, 0, stage.length);
        if (const auto first
            = file.write(QByteArrayView(plan.oldFirstBytes)
                             .sliced(std::min<qint64>(piece.from, plan.oldFirstBytes.size()), kept),
                stage.source);
            !first)
            return first;
        if (const auto copied = file.copy(piece.from + kept, stage.length - kept, stage.source + kept);
            !copied)
            return copied;
    }
    return file.write(table, plan.tableStart);
}

// Writes `contents` as rewriteInPlace does, the times it puts back at the end being `access`
// and `modification`.
Result<void> rewriteWith(const FileChanges& file, const struct stat& original,
    const NewFileContents& contents, const RewriteHooks& hooks, timespec access, timespec modification)
{
    const int fd = file.fd();
    const QString& path = file.path();
    std::vector<RewritePiece> staged;
    QByteArray table;
    const auto planned = planOf(fd, original, contents, staged, table, path);
    if (!planned)
        return planned.error();
    RewritePlan plan = *planned;
    plan.accessTime = access;
    plan.modificationTime = modification;
    if (beyondSizeLimit(plan.fileSize()))
        return overSizeLimitError(path);
    if (hooks.beforeWrite)
        hooks.beforeWrite();
    if (takeFileSnapshot(fd) != takeFileSnapshot(original))
        return Error {ErrorCode::PathAccess, path,
            platformMessage(QStringLiteral("SaveFileChanged"),
                QStringLiteral("The file was changed while it was saved"))};

    auto prepared = file.write(encodeTrailer(plan), plan.trailerStart);
    if (prepared && hooks.afterFirstWrite)
        hooks.afterFirstWrite();
    if (prepared)
        prepared = file.write(encodeHeader({plan.id, HeaderFields::Stage::Prepared, plan.fileSize()}), 0);
    if (prepared)
        prepared = stagePieces(file, plan, contents, staged, table);
    if (prepared)
        prepared = file.write(encodeHeader({plan.id, HeaderFields::Stage::Staged, plan.fileSize()}), 0);
    if (!prepared) {
        // Nothing of the old contents was written over yet but the first bytes.
        (void)cutBack(file, plan);
        return failedAfterWriting(fd, prepared.error(), Leftover::Kind::Prepared, path);
    }
    auto ended = copyStagedPieces(file, staged, 0);
    if (ended)
        ended = endRewrite(file, plan);
    if (ended)
        return ended;
    // The last step puts back the times of a file that is whole by then.
    return failedAfterWriting(fd, ended.error(), Leftover::Kind::Unfinished, path);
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

Result<void> settleLeftover(int fd, const Leftover& leftover, const QString& path, const RewriteHooks& hooks)
{
    const FileChanges file(fd, path, hooks);
    switch (leftover.kind) {
    case Leftover::Kind::None:
        return {};
    case Leftover::Kind::Damaged:
        return unfinishableError(path);
    case Leftover::Kind::Prepared:
        // The old first bytes go back only over the save's own header: without it, the first
        // bytes are the file's, or those another program wrote since.
        if (leftover.headerOverFirst)
            return cutBack(file, leftover.plan);
        if (const auto cut = file.cut(leftover.plan.oldSize); !cut)
            return cut;
        file.putTimes(leftover.plan);
        return {};
    case Leftover::Kind::Copied:
        if (const auto cut = file.cut(leftover.plan.newSize); !cut)
            return cut;
        file.putTimes(leftover.plan);
        return {};
    case Leftover::Kind::Unfinished:
        if (const auto copied = copyStagedPieces(file, leftover.pieces, 0); !copied)
            return copied;
        return endRewrite(file, leftover.plan);
    }
    return {};
}

Result<void> writeOver(
    int fd, const WriteOver& over, const struct stat& info, const QString& path, const RewriteHooks& hooks)
{
    // The staged pieces of a record whole around another program's tags go into place first,
    // where they lie: the record is decided alike before and after, and the copies are made
    // again where this is cut off.
    const FileChanges file(fd, path, hooks);
    if (const auto copied = copyStagedPieces(file, over.pieces, over.headerAt); !copied)
        return failedAfterWriting(fd, copied.error(), Leftover::Kind::Damaged, path);
    // The rest moves what another program appended down over what the cut-off save put past
    // the song, its record among it: as a rewrite of its own, so that the record lies whole
    // until that rewrite is sure to be finished.
    NewFileContents contents(info.st_size, path);
    if (over.headerAt >= 0) {
        if (const auto put = contents.put(over.headerAt, over.inHeaderPlace); !put)
            return put;
    }
    if (over.dropTo > over.dropFrom) {
        if (const auto moved = contents.copy(over.dropTo, info.st_size - over.dropTo, over.dropFrom); !moved)
            return moved;
        contents.setSize(over.sizeAfter(info.st_size));
    }
    struct stat now { };
    if (::fstat(fd, &now) != 0)
        return errorFromErrno(errno, path);
    return rewriteWith(file, now, contents, {}, info.st_atim, info.st_mtim);
}

Result<SettledFile> settleFile(
    int fd, struct stat& info, UnfinishableFile unfinishable, const QString& path, const RewriteHooks& hooks)
{
    // Setting right the latest save may leave what an earlier one left: a write-over cut back
    // leaves the damaged file it was writing over.
    constexpr int MostRounds = 4;
    SettledFile settled;
    for (int round = 0; round < MostRounds; ++round) {
        const auto leftover = readLeftover(fd, info.st_size, path, TrailerSearch::Save);
        if (!leftover)
            return leftover.error();
        if (leftover->kind == Leftover::Kind::None)
            return settled;
        const bool damaged = leftover->kind == Leftover::Kind::Damaged;
        if (damaged && unfinishable == UnfinishableFile::Refuse)
            return unfinishableError(path);
        // Every write that settling makes lies within the file as it is, but for a write-over's
        // own, which looks for itself; past the limit, the system would stop the process at the
        // first of them.
        if (beyondSizeLimit(info.st_size))
            return overSizeLimitError(path);
        if (!settled.before)
            settled.before = takeFileSnapshot(info);
        if (damaged) {
            if (const auto over = writeOver(fd, leftover->writeOver, info, path, hooks); !over)
                return over.error();
            settled.wroteOver = true;
        } else if (const auto finished = settleLeftover(fd, *leftover, path, hooks); !finished) {
            return failedAfterWriting(fd, finished.error(), leftover->kind, path);
        }
        if (::fstat(fd, &info) != 0)
            return errorFromErrno(errno, path);
    }
    return unfinishableError(path);
}

Result<void> rewriteInPlace(int fd, const struct stat& original, const NewFileContents& contents,
    const RewriteHooks& hooks, const QString& path)
{
    return rewriteWith(
        FileChanges(fd, path, hooks), original, contents, hooks, original.st_atim, original.st_mtim);
}

} // namespace kalvo::detail
