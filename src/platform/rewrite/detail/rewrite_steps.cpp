#include "platform/rewrite/detail/rewrite_steps.h"

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <sys/resource.h>
#include <unistd.h>

#include "platform/file_system.h"
#include "platform/language_lookup.h"
#include "platform/rewrite/detail/rewrite_chain.h"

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

// Copies every staged piece into its place, but the first bytes, which the header covers. The
// staged bytes lie past the new size, where no copy writes, so this may be done again any
// number of times.
Result<void> copyStagedPieces(const FileChanges& file, const std::vector<RewritePiece>& pieces)
{
    for (const RewritePiece& piece : pieces) {
        const qint64 skip = std::clamp<qint64>(HeaderSize - piece.target, 0, piece.length);
        if (const auto copied = file.copy(piece.source + skip, piece.length - skip, piece.target + skip);
            !copied)
            return copied;
    }
    return {};
}

// Copies the pieces to be placed within the file into place one after another, `header` (at
// the file's start) counting each one done: a later one may lie where an earlier one's bytes
// lay, never where its own still lie, so that a piece cut off is simply copied again.
Result<void> placePieces(
    const FileChanges& file, HeaderFields header, const std::vector<RewritePiece>& placed)
{
    for (const RewritePiece& piece : placed) {
        if (const auto copied = file.copy(piece.source, piece.length, piece.target); !copied)
            return copied;
        ++header.placedDone;
        if (const auto counted = file.write(encodeHeader(header), 0); !counted)
            return counted;
    }
    return {};
}

// How a rewrite ends once every new byte is in place: cut to the new size, or, where its record
// carries what a save over a damaged file could not set right, left for the rewrite that follows
// to take away with its own end, so that the file tells it until a save has said it.
enum class Ending { Cut, LeaveTold };

// The last steps: every new byte but the first is in place. The trailer says so, so that a
// file cut off after the first bytes went in is cut to its new size, not back to its old.
Result<void> endRewrite(const FileChanges& file, RewritePlan plan, Ending ending = Ending::Cut)
{
    plan.stage = RewritePlan::Stage::Copied;
    if (const auto marked = file.write(encodeTrailer(plan), plan.trailerStart); !marked)
        return marked;
    if (const auto first = file.write(plan.firstBytes, 0); !first)
        return first;
    if (ending == Ending::LeaveTold && plan.writtenOverLeft.any())
        return {};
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

// The new contents' bytes from `from` on, `count` of them: the old ones where no piece puts
// any, zeros past the old end.
Result<QByteArray> newBytesAt(int fd, const NewFileContents& contents,
    const std::vector<RewritePiece>& placed, qint64 oldSize, qint64 from, qint64 count, const QString& path)
{
    // Bytes put over all of them, as a tag at the start or a record at the end are, spare a read.
    const auto overlapping = [from, count](const RewritePiece& piece) {
        return piece.target < from + count && from < piece.target + piece.length;
    };
    if (std::none_of(placed.begin(), placed.end(), overlapping)) {
        for (const NewFileContents::Piece& piece : contents.pieces()) {
            if (piece.from < 0 && piece.target <= from && piece.target + piece.length >= from + count)
                return piece.bytes.mid(from - piece.target, count);
        }
    }
    const auto old = readAt(fd, from, std::clamp<qint64>(oldSize - from, 0, count), path);
    if (!old)
        return old;
    QByteArray bytes = old->leftJustified(count, '\0');
    const auto overlay = [&](qint64 target, qint64 length, const auto& bytesFrom) -> Result<void> {
        const qint64 start = std::max(from, target);
        const qint64 end = std::min(from + count, target + length);
        if (start >= end)
            return {};
        const auto put = bytesFrom(start - target, end - start);
        if (!put)
            return put.error();
        bytes.replace(start - from, end - start, *put);
        return {};
    };
    for (const NewFileContents::Piece& piece : contents.pieces()) {
        if (const auto laid = overlay(piece.target, piece.length,
                [&](qint64 offset, qint64 n) { return bytesOf(fd, piece, offset, n, path); });
            !laid)
            return laid.error();
    }
    for (const RewritePiece& piece : placed) {
        if (const auto laid = overlay(piece.target, piece.length,
                [&](qint64 offset, qint64 n) { return readAt(fd, piece.source + offset, n, path); });
            !laid)
            return laid.error();
    }
    return bytes;
}

// Where each piece's bytes are staged, and the plan that says so, the pieces in `placed` to be
// copied within the file before them, and a copy of the trailer before them where `keepsCopy`
// says so. `staged` tells it for each piece in turn, `table` for the pieces that stage any bytes
// and those placed. The bytes put are staged before those copied: a tool that trims what
// follows the last of a song's audio leaves the bytes put, and the copied audio ends them.
Result<RewritePlan> planOf(int fd, const struct stat& original, const NewFileContents& contents,
    const std::vector<RewritePiece>& placed, bool keepsCopy, std::vector<RewritePiece>& staged,
    QByteArray& table, const QString& path)
{
    RewritePlan plan;
    plan.id = newRewriteId();
    plan.keepsCopy = keepsCopy;
    plan.oldSize = original.st_size;
    plan.newSize = contents.size();
    plan.stagingStart = alignUp(std::max({plan.oldSize, plan.newSize, HeaderSize}), 8);
    plan.accessTime = original.st_atim;
    plan.modificationTime = original.st_mtim;
    // Bytes put past the new size would be cut off at the end; an empty piece stages nothing,
    // but keeps its place beside the others.
    const auto lengthOf = [&plan](const NewFileContents::Piece& piece) {
        return std::clamp<qint64>(plan.newSize - piece.target, 0, piece.length);
    };
    const auto& pieces = contents.pieces();
    plan.pieceCount
        = std::count_if(pieces.begin(), pieces.end(), [&](const auto& p) { return lengthOf(p) > 0; });
    plan.placedCount = qint64(placed.size());
    // The table and the copy go in with one write, which a kill stops at the end of a page at
    // most: they lie within one page, so that they are in whole or not at all.
    constexpr qint64 Page = 4096;
    static_assert(MaxPieces * TableEntrySize + TrailerSize <= Page);
    const qint64 block = plan.tableSize() + TrailerSize;
    if (keepsCopy && plan.stagingStart / Page != (plan.stagingStart + block - 1) / Page)
        plan.stagingStart = alignUp(plan.stagingStart, Page);
    plan.tableStart = plan.stagingStart;
    qint64 at = plan.stagedFrom();
    staged.assign(pieces.size(), {});
    for (const bool put : {true, false}) {
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            if ((pieces[i].from < 0) != put)
                continue;
            staged[i] = {pieces[i].target, at, lengthOf(pieces[i])};
            at += staged[i].length;
        }
    }
    if (!keepsCopy)
        plan.tableStart = at;
    const PieceTable listed {piecesWithBytes(staged), placed};
    table = encodeTable(listed);
    plan.tableSum = tableSumOf(table);
    plan.trailerStart = trailerStartAfter(keepsCopy ? at + CutSpare : plan.tableEnd());
    const auto bytesAt = [&](qint64 from, qint64 count) {
        return newBytesAt(fd, contents, placed, plan.oldSize, from, count, path);
    };
    const qint64 newEnd = std::min(EndProofSize, plan.newSize);
    const qint64 oldEnd = std::min(EndProofSize, plan.oldSize);
    const auto first = bytesAt(0, std::min(HeaderSize, plan.newSize));
    const auto last = bytesAt(plan.newSize - newEnd, newEnd);
    const auto oldFirst = readAt(fd, 0, std::min(HeaderSize, plan.oldSize), path);
    const auto oldLast = readAt(fd, plan.oldSize - oldEnd, oldEnd, path);
    for (const auto* read : {&first, &last, &oldFirst, &oldLast}) {
        if (!*read)
            return read->error();
    }
    plan.firstBytes = *first;
    plan.newEndSum = endSumOf(*last);
    plan.oldFirstBytes = *oldFirst;
    plan.oldEndSum = endSumOf(*oldLast);
    return plan;
}

// The new bytes, and the table where it follows them, past both the old and the new size; the
// room the new contents take past the old end (and past the header) is filled first, so that a
// full disk stops the work before the pieces are copied into place rather than while they are.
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
    return plan.keepsCopy ? Result<void>() : file.write(table, plan.tableStart);
}

// The contents with zeros put where no piece puts any bytes past where the contents the save
// starts from end, but the file goes on: there lies the record of a save finished but for its
// cut, which the new contents do not take over.
Result<NewFileContents> withZerosPastContents(const NewFileContents& contents, qint64 fileSize)
{
    NewFileContents zeroed = contents;
    const qint64 end = std::min(contents.size(), fileSize);
    std::vector<std::pair<qint64, qint64>> covered;
    for (const NewFileContents::Piece& piece : contents.pieces())
        covered.emplace_back(piece.target, piece.target + piece.length);
    std::sort(covered.begin(), covered.end());
    qint64 at = contents.oldSize();
    for (const auto& [from, to] : covered) {
        if (from > at && at < end) {
            if (const auto put = zeroed.put(at, QByteArray(std::min(from, end) - at, '\0')); !put)
                return put.error();
        }
        at = std::max(at, to);
    }
    if (at < end) {
        if (const auto put = zeroed.put(at, QByteArray(end - at, '\0')); !put)
            return put.error();
    }
    return zeroed;
}

// Writes `contents` as rewriteInPlace does, the times it puts back at the end being `access`
// and `modification`; where it writes over a damaged file as `over` says, the pieces that lists
// are copied within the file before the staged ones, and no copy of the trailer is kept, so that
// it needs no more room than the bytes it moves.
Result<void> rewriteWith(const FileChanges& file, const struct stat& original,
    const NewFileContents& contents, const RewriteHooks& hooks, timespec access, timespec modification,
    const WriteOver* over = nullptr)
{
    const int fd = file.fd();
    const QString& path = file.path();
    const std::vector<RewritePiece> placing
        = over ? piecesWithBytes(over->pieces) : std::vector<RewritePiece>();
    std::vector<RewritePiece> staged;
    QByteArray table;
    const auto planned = planOf(fd, original, contents, placing, over == nullptr, staged, table, path);
    if (!planned)
        return planned.error();
    RewritePlan plan = *planned;
    plan.accessTime = access;
    plan.modificationTime = modification;
    plan.writesOver = over != nullptr;
    plan.writtenOverLeft = over ? over->left : contents.writtenOverLeft();
    if (beyondSizeLimit(plan.fileSize()))
        return overSizeLimitError(path);
    // A record that the next save could not read back would be none of ours to it: one that lists
    // more pieces than a record may, or the pieces to place that a crafted record it writes over
    // left, which may overlap.
    if (plan.pieceCount + plan.placedCount > MaxPieces)
        return Error {ErrorCode::PathAccess, path,
            platformMessage(QStringLiteral("SaveTooManyPieces"),
                QStringLiteral("The new contents have too many pieces"))};
    if (!placing.empty() && !decodeTable(table, plan))
        return Error {ErrorCode::PathAccess, path,
            platformMessage(QStringLiteral("SaveOverlap"), QStringLiteral("The new contents overlap"))};
    if (hooks.beforeWrite)
        hooks.beforeWrite();
    if (takeFileSnapshot(fd) != takeFileSnapshot(original))
        return Error {ErrorCode::PathAccess, path,
            platformMessage(QStringLiteral("SaveFileChanged"),
                QStringLiteral("The file was changed while it was saved"))};

    HeaderFields header {plan.id, HeaderFields::Stage::Prepared, plan.fileSize(), plan.oldSize,
        plan.oldEndSum.left(HeaderEndSumSize), 0, plan.keepsCopy ? plan.copyStart() : -1};
    // The table and the copy of the trailer go in first, right after the song, where they end the
    // file until the trailer is in, past all that the save writes; then the header, which leads
    // to both. A save that keeps no copy begins with its trailer.
    const QByteArray trailer = encodeTrailer(plan);
    auto prepared = plan.keepsCopy ? file.write(table + trailer, plan.tableStart)
                                   : file.write(trailer, plan.trailerStart);
    if (prepared && hooks.afterFirstWrite)
        hooks.afterFirstWrite();
    if (prepared && plan.keepsCopy)
        prepared = file.write(trailer, plan.trailerStart);
    if (prepared)
        prepared = file.write(encodeHeader(header), 0);
    if (prepared)
        prepared = stagePieces(file, plan, contents, staged, table);
    header.stage = HeaderFields::Stage::Staged;
    if (prepared)
        prepared = file.write(encodeHeader(header), 0);
    if (!prepared) {
        // Nothing of the old contents was written over yet but the first bytes.
        (void)cutBack(file, plan);
        return failedAfterWriting(fd, prepared.error(), Leftover::Kind::Prepared, path);
    }
    auto ended = placePieces(file, header, placing);
    if (ended)
        ended = copyStagedPieces(file, staged);
    if (ended)
        ended = endRewrite(file, plan, over ? Ending::LeaveTold : Ending::Cut);
    if (ended)
        return ended;
    // The last step puts back the times of a file that is whole by then.
    return failedAfterWriting(fd, ended.error(), Leftover::Kind::Unfinished, path);
}

} // namespace

Error failedAfterWriting(int fd, const Error& error, Leftover::Kind reached, const QString& path)
{
    const FileSource file(fd, takeFileSnapshot(fd).size, path);
    const auto left = readLeftover(file, path, TrailerSearch::Save);
    if (left && left->kind == Leftover::Kind::None)
        return error;
    // What the next save does is what it meets among all the records: a save over a damaged
    // file cut back leaves the damaged file, which the next save asks about again.
    Leftover::Kind kind = left ? left->kind : reached;
    if (left && kind != Leftover::Kind::Damaged) {
        const auto chain = RecordChain::read(file, *left, path, TrailerSearch::Save);
        if (chain && chain->damaged())
            kind = Leftover::Kind::Damaged;
    }
    return leftError(error, kind, path);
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
        if (const auto placed = placePieces(file, leftover.header, leftover.placed); !placed)
            return placed;
        if (const auto copied = copyStagedPieces(file, leftover.pieces); !copied)
            return copied;
        return endRewrite(file, leftover.plan, Ending::LeaveTold);
    }
    return {};
}

Result<void> writeOver(
    int fd, const WriteOver& over, const struct stat& info, const QString& path, const RewriteHooks& hooks)
{
    // What another program appended moves down over what the cut-off save put past the song, its
    // record among it, once the pieces that save had staged are in place where they lie: as a
    // rewrite of its own, so that the record lies whole until that rewrite is sure to be
    // finished, and one put back leaves the damaged file as it was.
    NewFileContents contents(info.st_size, path);
    for (const BytesPut& put : over.puts()) {
        if (const auto putIn = contents.put(put.at, put.bytes); !putIn)
            return putIn;
    }
    if (over.dropTo > over.dropFrom) {
        if (const auto moved = contents.copy(over.dropTo, info.st_size - over.dropTo, over.dropFrom); !moved)
            return moved;
        contents.setSize(over.sizeAfter(info.st_size));
    }
    return rewriteWith(FileChanges(fd, path, hooks), info, contents, {}, info.st_atim, info.st_mtim, &over);
}

namespace {

// What one round of settling found: a round that finds the same as the one before it changed
// nothing, and would go on doing so.
struct RoundFound final {
    qint64 fileSize = 0;
    Leftover::Kind kind = Leftover::Kind::None;
    QByteArray id;
    qint64 headerAt = 0;
    qint64 dropFrom = 0;
    qint64 dropTo = 0;

    RoundFound(const struct stat& info, const Leftover& leftover)
        : fileSize(info.st_size)
        , kind(leftover.kind)
        , id(leftover.plan.id)
        , headerAt(leftover.writeOver.headerAt)
        , dropFrom(leftover.writeOver.dropFrom)
        , dropTo(leftover.writeOver.dropTo)
    { }
    bool operator==(const RoundFound&) const = default;
};

// A save that the user did not say yes to changes nothing where it would meet a record that
// nothing can finish: it looks through every record the file holds before a byte changes.
Result<bool> meetsDamage(int fd, const struct stat& info, const Leftover& newest, const QString& path)
{
    const FileSource file(fd, info.st_size, path);
    const auto chain = RecordChain::read(file, newest, path, TrailerSearch::Save);
    if (!chain)
        return chain.error();
    return chain->damaged();
}

} // namespace

Result<SettledFile> settleFile(
    int fd, struct stat& info, UnfinishableFile unfinishable, const QString& path, const RewriteHooks& hooks)
{
    // Setting right the newest record may leave an older one: a save over a damaged file that
    // was cut off leaves the damaged file it was writing over, or one it set right but for the
    // records older than the one it wrote over. Every round takes a record out of the file, so
    // that settling goes on until none is left.
    SettledFile settled;
    std::optional<RoundFound> lastRound;
    for (;;) {
        const auto leftover = readLeftover(FileSource(fd, info.st_size, path), path, TrailerSearch::Save);
        if (!leftover)
            return leftover.error();
        if (leftover->kind == Leftover::Kind::None)
            return settled;
        const bool damaged = leftover->kind == Leftover::Kind::Damaged;
        if (unfinishable == UnfinishableFile::Refuse) {
            const auto meets
                = settled.before ? Result<bool>(damaged) : meetsDamage(fd, info, *leftover, path);
            if (!meets)
                return meets.error();
            if (*meets)
                return unfinishableError(path);
        }
        const RoundFound found(info, *leftover);
        if (lastRound == found)
            return failedAfterWriting(fd,
                Error {ErrorCode::PathAccess, path,
                    platformMessage(QStringLiteral("SaveSettleStuck"),
                        QStringLiteral("Setting right what a cut-off save left changed nothing"))},
                leftover->kind, path);
        lastRound = found;
        // Every write that settling makes lies within the file as it is, but for a write-over's
        // own, which looks for itself; past the limit, the system would stop the process at the
        // first of them.
        if (beyondSizeLimit(info.st_size))
            return overSizeLimitError(path);
        if (!settled.before)
            settled.before = takeFileSnapshot(info);
        const RewritePlan& plan = leftover->plan;
        const bool finishes = !damaged && leftover->kind != Leftover::Kind::Prepared;
        if (finishes) {
            // A save over a damaged file that is finished is one, whoever finishes it, and what it
            // could not set right is this save's to say.
            settled.wroteOver = settled.wroteOver || plan.writesOver;
            settled.left |= plan.writtenOverLeft;
        }
        if (leftover->kind == Leftover::Kind::Copied && plan.writtenOverLeft.any()) {
            const auto below = readLeftover(FileSource(fd, plan.newSize, path), path, TrailerSearch::Save);
            if (!below)
                return below.error();
            if (below->kind == Leftover::Kind::None) {
                settled.pending = plan;
                return settled;
            }
        }
        if (damaged) {
            if (const auto over = writeOver(fd, leftover->writeOver, info, path, hooks); !over)
                return over.error();
            settled.wroteOver = true;
            settled.left |= leftover->writeOver.left;
        } else if (const auto settledRecord = settleLeftover(fd, *leftover, path, hooks); !settledRecord) {
            return failedAfterWriting(fd, settledRecord.error(), leftover->kind, path);
        }
        if (::fstat(fd, &info) != 0)
            return errorFromErrno(errno, path);
    }
}

Result<void> rewriteInPlace(int fd, const struct stat& original, const NewFileContents& contents,
    const RewriteHooks& hooks, const QString& path, timespec access, timespec modification)
{
    if (contents.oldSize() < original.st_size) {
        const auto zeroed = withZerosPastContents(contents, original.st_size);
        if (!zeroed)
            return zeroed.error();
        return rewriteWith(FileChanges(fd, path, hooks), original, *zeroed, hooks, access, modification);
    }
    return rewriteWith(FileChanges(fd, path, hooks), original, contents, hooks, access, modification);
}

} // namespace kalvo::detail
