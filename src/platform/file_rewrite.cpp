#include "platform/file_rewrite.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

#include "platform/FileDescriptor.h"
#include "platform/detail/clean_folders.h"
#include "platform/detail/journal_claim.h"
#include "platform/detail/rewrite_journal.h"
#include "platform/detail/rewrite_mark.h"
#include "platform/detail/stale_rewrites.h"
#include "platform/file_system.h"

namespace kalvo {

namespace {

// Bytes put are gathered up to this many before they go to the journal.
constexpr qsizetype PendingLimit = 1 << 20;

FileSnapshot snapshotOf(const struct stat& info)
{
    return FileSnapshot {static_cast<quint64>(info.st_dev), static_cast<quint64>(info.st_ino),
        static_cast<qint64>(info.st_size), static_cast<qint64>(info.st_mtim.tv_sec), info.st_mtim.tv_nsec};
}

Error changedError(const QString& path)
{
    return Error {ErrorCode::PathAccess, path, QStringLiteral("The file was changed while it was rewritten")};
}

// The read-only attribute is the want of any write permission; the system lets root write
// such a file all the same, which the user did not ask for.
bool isReadOnly(const struct stat& info)
{
    return (info.st_mode & 0222) == 0;
}

Error readOnlyError(const QString& path)
{
    return Error {ErrorCode::PathAccess, path, QStringLiteral("The file is read-only")};
}

Result<int> openForWriting(int folderFd, const QByteArray& name, const QString& path)
{
    const int fd = ::openat(folderFd, name.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0)
        return fd;
    const int openError = errno;
    struct stat info { };
    if ((openError == EACCES || openError == EPERM || openError == EROFS)
        && ::fstatat(folderFd, name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 && isReadOnly(info))
        return readOnlyError(path);
    return errorFromErrno(openError, path);
}

// Where a rewrite keeps its journal: the folder (open, and by its path, which the file's
// mark names) and the journal's name in it.
struct JournalPlace final {
    int folderFd = -1;
    QByteArray folder;
    QByteArray name;
    int journalFd = -1;
};

Error severalNamesError(const QString& path)
{
    return Error {ErrorCode::PathAccess, path,
        QStringLiteral("The file has more than one name on a file system that cannot mark it while it is "
                       "written, so its data are not moved")};
}

// Writes the journal, then the file from it, which carries a mark naming the journal while
// it is part-written. `journalLeft` tells whether the journal had to stay because the file
// was left part-written.
Result<void> writeThroughJournal(const JournalPlace& place, const QByteArray& name, int fileFd,
    const struct stat& original, const RewriteFunction& write, const RewriteHooks& hooks, const QString& path,
    bool& journalLeft)
{
    bool touched = false;
    bool marked = false;
    auto result = [&]() -> Result<void> {
        NewFileContents contents(fileFd, place.journalFd, original.st_size, path);
        if (const auto written = write(fileFd, contents); !written)
            return written;
        if (const auto kept = contents.keepOldBytes(); !kept)
            return kept;
        const detail::JournalRecord record {static_cast<quint64>(original.st_dev),
            static_cast<quint64>(original.st_ino), detail::birthTimeOf(fileFd), name, original.st_size,
            contents.size(), original.st_atim, original.st_mtim, contents.pieces(), contents.oldBytes()};
        if (const auto closed = contents.close(detail::journalTrailer(record)); !closed)
            return closed;
        if (hooks.beforeWrite)
            hooks.beforeWrite();
        struct stat now { };
        if (::fstat(fileFd, &now) != 0 || snapshotOf(now) != snapshotOf(original))
            return changedError(path);
        // Without the mark a journal left behind is removed, never finished: the file was
        // not touched.
        if (const auto begun = detail::markWritingBegun(place.journalFd, path); !begun)
            return begun;
        const auto mark = detail::setRewriteMark(fileFd, {place.folder, place.name}, path);
        if (!mark)
            return mark.error();
        marked = *mark == detail::MarkSet::Set;
        // Unmarked, the file would look whole through its other names, and a writer there
        // could move data that this write had moved already.
        if (!marked && now.st_nlink > 1 && contents.movesBytes())
            return severalNamesError(path);
        return detail::applyJournal(place.journalFd, fileFd, record, path, hooks.afterFirstWrite, touched);
    }();
    const bool partWritten = !result && touched;
    // A mark left behind without its journal would keep the file from every later save.
    const bool unmarked = !marked || partWritten || detail::removeRewriteMark(fileFd);
    // A file that lost old bytes is finished from the journal by the next rewrite here.
    journalLeft = partWritten || !unmarked;
    return result;
}

// Opens the claimed file for writing and writes it through the claim's journal.
Result<void> writeClaimedFile(const JournalPlace& place, const QByteArray& name, quint64 inode,
    const RewriteFunction& write, const RewriteHooks& hooks, const QString& path, bool& journalLeft)
{
    const auto opened = openForWriting(place.folderFd, name, path);
    if (!opened)
        return opened.error();
    const FileDescriptor file(*opened);
    struct stat original { };
    if (::fstat(file.get(), &original) != 0)
        return errorFromErrno(errno, path);
    // Another file took the name since it was claimed.
    if (quint64(original.st_ino) != inode)
        return changedError(path);
    if (!S_ISREG(original.st_mode))
        return Error {ErrorCode::PathAccess, path, QStringLiteral("Not a regular file")};
    if (isReadOnly(original))
        return readOnlyError(path);
    return writeThroughJournal(place, name, file.get(), original, write, hooks, path, journalLeft);
}

std::mutex& rewriteMutex()
{
    static std::mutex mutex;
    return mutex;
}

} // namespace

Result<void> rewriteUserFile(const QString& path, const RewriteFunction& write, const RewriteHooks& hooks)
{
    // Rewrites of one process never overlap: they share the memory of clean folders, and a
    // claim never waits for one of its own process.
    const std::lock_guard lock(rewriteMutex());
    char resolved[PATH_MAX];
    if (::realpath(QFile::encodeName(path).constData(), resolved) == nullptr)
        return errorFromErrno(errno, path);
    const QByteArray target(resolved);
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = slash <= 0 ? QByteArray("/") : target.left(slash);
    const QByteArray name = target.mid(slash + 1);

    const FileDescriptor folderFd(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folderFd.get() < 0)
        return errorFromErrno(errno, path);
    struct stat original { };
    if (::fstatat(folderFd.get(), name.constData(), &original, AT_SYMLINK_NOFOLLOW) != 0)
        return errorFromErrno(errno, path);
    if (!S_ISREG(original.st_mode))
        return Error {ErrorCode::PathAccess, path, QStringLiteral("Not a regular file")};
    // The lock and the mark are the file's own, which every name of it shares.
    const FileDescriptor held(
        ::openat(folderFd.get(), name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat heldInfo { };
    if (held.get() < 0 || ::fstat(held.get(), &heldInfo) != 0)
        return errorFromErrno(errno, path);
    if (heldInfo.st_ino != original.st_ino || heldInfo.st_dev != original.st_dev)
        return changedError(path);
    const auto fileLock = detail::FileWriteLock::take(held.get(), path);
    if (!fileLock)
        return fileLock.error();
    if (detail::finishStaleRewrites(folderFd.get(), original.st_ino).fileUnfinished)
        return detail::unfinishedWriteError(path);
    if (const auto settled = detail::settleMarkedRewrite({folderFd.get(), name, held.get()}, path); !settled)
        return settled;

    auto claim = detail::claimJournal(folderFd.get(), original.st_ino, path, detail::RivalWait::Bounded);
    if (!claim)
        return claim.error();
    bool journalLeft = false;
    const JournalPlace place {folderFd.get(), folder, claim->name, claim->fd};
    const auto result = writeClaimedFile(place, name, original.st_ino, write, hooks, path, journalLeft);
    if (journalLeft) {
        detail::leaveClaim(claim.value());
        detail::forgetCleanFolder(folderFd.get());
    } else {
        detail::dropClaim(folderFd.get(), claim.value());
    }
    return result;
}

NewFileContents::NewFileContents(int fileFd, int journalFd, qint64 size, const QString& path)
    : m_fileFd(fileFd)
    , m_journalFd(journalFd)
    , m_oldSize(size)
    , m_size(size)
    , m_path(path)
    , m_pending(detail::journalHeader())
{ }

Result<void> NewFileContents::put(qint64 offset, QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return {};
    const auto source = gather(bytes);
    if (!source)
        return source.error();
    m_pieces.push_back({offset, *source, bytes.size()});
    return {};
}

Result<void> NewFileContents::copy(qint64 from, qint64 length, qint64 to)
{
    if (length <= 0)
        return {};
    const auto source = appendFileRange(from, length);
    if (!source)
        return source.error();
    m_pieces.push_back({to, *source, length});
    m_copies.push_back({from, *source, length});
    m_moves = m_moves || from != to;
    return {};
}

Result<void> NewFileContents::keepOldBytes()
{
    std::vector<RewritePiece> pieces = m_pieces;
    std::sort(pieces.begin(), pieces.end(), [](const auto& a, const auto& b) { return a.target < b.target; });
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        if (pieces[i].target < pieces[i - 1].target + pieces[i - 1].length)
            return Error {ErrorCode::PathAccess, m_path, QStringLiteral("The new contents overlap")};
    }
    for (const RewritePiece& piece : pieces) {
        const qint64 end = std::min(piece.target + piece.length, m_oldSize);
        for (qint64 at = piece.target; at < end;) {
            // A range copied into the journal holds its old bytes already; the rest (an old
            // tag, an old record) is kept now.
            qint64 uncovered = end;
            const CopiedRange* cover = nullptr;
            for (const CopiedRange& copy : m_copies) {
                if (copy.from <= at && at < copy.from + copy.length)
                    cover = &copy;
                else if (copy.from > at)
                    uncovered = std::min(uncovered, copy.from);
            }
            if (cover != nullptr) {
                const qint64 length = std::min(end, cover->from + cover->length) - at;
                m_oldBytes.push_back({at, cover->source + at - cover->from, length});
                at += length;
                continue;
            }
            const qint64 length = uncovered - at;
            const auto source = appendFileRange(at, length);
            if (!source)
                return source.error();
            m_oldBytes.push_back({at, *source, length});
            at += length;
        }
    }
    return {};
}

Result<qint64> NewFileContents::appendFileRange(qint64 from, qint64 length)
{
    // A small range joins the bytes gathered for the journal, which saves the tag writer a
    // kernel copy per range; a large one is copied by the kernel.
    if (length <= PendingLimit) {
        const auto bytes = readAt(m_fileFd, from, length, m_path);
        if (!bytes)
            return bytes.error();
        return gather(*bytes);
    }
    if (const auto flushed = flush(); !flushed)
        return flushed.error();
    const qint64 source = m_written;
    if (const auto copied = detail::copyRange(m_fileFd, from, length, m_journalFd, source, m_path); !copied)
        return copied.error();
    m_written += length;
    return source;
}

Result<qint64> NewFileContents::gather(QByteArrayView bytes)
{
    const qint64 source = m_written + m_pending.size();
    m_pending.append(bytes);
    if (m_pending.size() >= PendingLimit) {
        if (const auto flushed = flush(); !flushed)
            return flushed.error();
    }
    return source;
}

Result<void> NewFileContents::flush()
{
    if (const auto written = writeAt(m_journalFd, m_pending, m_written, m_path); !written)
        return written;
    m_written += m_pending.size();
    m_pending.clear();
    return {};
}

Result<void> NewFileContents::close(QByteArrayView trailer)
{
    m_pending.append(trailer);
    return flush();
}

FileSnapshot takeFileSnapshot(const QString& path)
{
    struct stat info { };
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return {};
    return snapshotOf(info);
}

FileSnapshot takeFileSnapshot(int fd)
{
    struct stat info { };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return {};
    return snapshotOf(info);
}

} // namespace kalvo
