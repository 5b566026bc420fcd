#include "platform/file_rewrite.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include <QFile>

#include "platform/FileDescriptor.h"
#include "platform/detail/clean_folders.h"
#include "platform/detail/journal_claim.h"
#include "platform/detail/journal_targets.h"
#include "platform/detail/rewrite_journal.h"
#include "platform/detail/rewrite_mark.h"
#include "platform/detail/stale_rewrites.h"
#include "platform/detail/unnamed_file.h"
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
        && ::fstatat(folderFd, name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 && detail::isReadOnly(info))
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

// How a write through the journal ended for the journal: whether it has to stay because the
// file was left part-written, and whether it holds the file by its link.
struct JournalOutcome final {
    bool left = false;
    bool linked = false;
};

// A file carries its mark while it is part-written, or a writer that comes to it by another
// way (another name, a move) would take it for whole and write over what is left of it.
Error unmarkedError(detail::MarkSet mark, const QString& path)
{
    switch (mark) {
    case detail::MarkSet::NoRoom:
        return Error {ErrorCode::PathAccess, path,
            QStringLiteral(
                "The disk has no room left to mark the file while it is written, so it is not saved")};
    case detail::MarkSet::TooLong:
        return Error {ErrorCode::PathAccess, path,
            QStringLiteral(
                "The path of the file's folder is too long to mark the file while it is written, and the "
                "program's list of unfinished saves cannot be written, so it is not saved")};
    default:
        return Error {ErrorCode::PathAccess, path,
            QStringLiteral("The file system cannot mark the file while it is written, and the program's list "
                           "of unfinished saves cannot be written, so it is not saved")};
    }
}

// Gives the file open as `fileFd` the journal's link to it, beside the journal; false where
// the file system makes no such links (FAT, exFAT) or has no room for one.
Result<bool> holdByLink(const JournalPlace& place, const QByteArray& fileName, int fileFd,
    const struct stat& info, const QString& path)
{
    const QByteArray link = detail::songLinkNameOf(info.st_ino);
    int made = ::linkat(place.folderFd, fileName.constData(), place.folderFd, link.constData(), 0) == 0
        ? 0
        : errno;
    struct stat linked { };
    if (made == 0
        && (::fstatat(place.folderFd, link.constData(), &linked, AT_SYMLINK_NOFOLLOW) != 0
            || linked.st_ino != info.st_ino || linked.st_dev != info.st_dev)) {
        // Another file took the name meanwhile.
        ::unlinkat(place.folderFd, link.constData(), 0);
        return changedError(path);
    }
    // The name went meanwhile: through /proc the link is to the open file.
    if (made == ENOENT)
        made = detail::nameUnnamedFile(fileFd, place.folderFd, link.constData());
    switch (made) {
    case 0:
        return true;
    case EEXIST: {
        // A link a journal of this file left, whose journal the user removed; anything else
        // there is none of ours, and the file is written as where no links can be made.
        struct stat found { };
        return ::fstatat(place.folderFd, link.constData(), &found, AT_SYMLINK_NOFOLLOW) == 0
            && S_ISREG(found.st_mode) && found.st_ino == info.st_ino && found.st_dev == info.st_dev;
    }
    case EPERM:
    case EMLINK:
    case EOPNOTSUPP:
    case ENOSPC:
    case EDQUOT:
        return false;
    default:
        return errorFromErrno(made, path);
    }
}

// Writes the journal, then the file from it, which the journal holds by its link and which
// carries a mark naming the journal while it is part-written.
Result<void> writeThroughJournal(const JournalPlace& place, const QByteArray& name, int fileFd,
    const struct stat& original, const RewriteFunction& write, const RewriteHooks& hooks, const QString& path,
    bool finishedFirst, JournalOutcome& outcome)
{
    bool touched = false;
    std::optional<detail::MarkSet> marked;
    auto result = [&]() -> Result<void> {
        NewFileContents contents(fileFd, place.journalFd, original.st_size, path, finishedFirst);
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
        const auto linked = holdByLink(place, name, fileFd, now, path);
        if (!linked)
            return linked.error();
        outcome.linked = *linked;
        // Without the mark a journal left behind is removed, never finished: the file was
        // not touched.
        const auto begun = detail::markWritingBegun(place.journalFd,
            *linked ? detail::JournalRecord::Begun::Held : detail::JournalRecord::Begun::Unheld, path);
        if (!begun)
            return begun;
        const auto mark = detail::setRewriteMark(fileFd, {place.folder, place.name}, path);
        if (!mark)
            return mark.error();
        if (*mark != detail::MarkSet::OnFile && *mark != detail::MarkSet::Listed)
            return unmarkedError(*mark, path);
        marked = *mark;
        const auto applied
            = detail::applyJournal(place.journalFd, fileFd, record, path, hooks.afterFirstWrite, touched);
        // A journal left from here on, or a copy of it, has nothing more to finish: it goes
        // where it is found, and takes the mark from the file it finds.
        // Where that mark cannot be written, the journal is settled by what its file holds.
        if (applied)
            (void)detail::markWritingBegun(place.journalFd, detail::JournalRecord::Begun::Ended, path);
        return applied;
    }();
    const bool partWritten = !result && touched;
    // A mark left behind without its journal would keep the file from every later save.
    const bool unmarked = !marked || partWritten || detail::removeOwnMark(fileFd, *marked);
    // A file that lost old bytes is finished from the journal by the next rewrite here.
    outcome.left = partWritten || !unmarked;
    return result;
}

// Writes the claimed file through the claim's journal: through the descriptor the rewrite
// holds it by where that is open for writing, else opened again for writing. `held`
// describes the file as it was held, before a journal may have finished it.
Result<void> writeClaimedFile(const JournalPlace& place, const QByteArray& name, int heldFd,
    const struct stat& held, bool heldWritable, const RewriteFunction& write, const RewriteHooks& hooks,
    const QString& path, bool finishedFirst, JournalOutcome& outcome)
{
    const auto reopened = heldWritable ? Result<int>(-1) : openForWriting(place.folderFd, name, path);
    if (!reopened)
        return reopened.error();
    const FileDescriptor opened(*reopened);
    const int fileFd = heldWritable ? heldFd : opened.get();
    struct stat original = held;
    if ((!heldWritable || finishedFirst) && ::fstat(fileFd, &original) != 0)
        return errorFromErrno(errno, path);
    // Another file took the name since it was claimed.
    if (original.st_ino != held.st_ino || original.st_dev != held.st_dev)
        return changedError(path);
    if (!S_ISREG(original.st_mode))
        return Error {ErrorCode::PathAccess, path, QStringLiteral("Not a regular file")};
    if (detail::isReadOnly(original))
        return readOnlyError(path);
    return writeThroughJournal(place, name, fileFd, original, write, hooks, path, finishedFirst, outcome);
}

// Opens the file to rewrite for the lock and the mark, which every name of it shares: for
// writing where it can be written, since a network file system locks only such a descriptor;
// for reading where it cannot, so that what its journals left is still settled and told.
Result<std::pair<int, bool>> openHeld(int folderFd, const QByteArray& name, const QString& path)
{
    const int writable = ::openat(folderFd, name.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (writable >= 0)
        return std::pair {writable, true};
    if (errno != EACCES && errno != EPERM && errno != EROFS && errno != ETXTBSY)
        return errorFromErrno(errno, path);
    const int readable = ::openat(folderFd, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (readable < 0)
        return errorFromErrno(errno, path);
    return std::pair {readable, false};
}

// Resolves every link and every "." and ".." of the path.
bool resolvePath(QByteArray& path)
{
    char resolved[PATH_MAX];
    if (::realpath(path.constData(), resolved) == nullptr)
        return false;
    path = resolved;
    return true;
}

std::mutex& rewriteMutex()
{
    static std::mutex mutex;
    return mutex;
}

} // namespace

Result<void> rewriteUserFile(
    const QString& path, const RewriteFunction& write, const RewriteHooks& hooks, UnfinishedMark unfinished)
{
    // Rewrites of one process never overlap: they share the memory of clean folders, and a
    // claim never waits for one of its own process.
    const std::lock_guard lock(rewriteMutex());
    // A link is followed to the file it names, whose folder keeps the journal; a plain
    // absolute path is taken as it stands, which spares a look at every folder on the way.
    QByteArray target = QFile::encodeName(path);
    bool resolved = !target.startsWith('/');
    if (resolved && !resolvePath(target))
        return errorFromErrno(errno, path);
    std::optional<FileDescriptor> folderFd;
    QByteArray folder;
    QByteArray name;
    struct stat original { };
    for (;;) {
        const qsizetype slash = target.lastIndexOf('/');
        folder = slash <= 0 ? QByteArray("/") : target.left(slash);
        name = target.mid(slash + 1);
        folderFd.emplace(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (folderFd->get() < 0)
            return errorFromErrno(errno, path);
        if (::fstatat(folderFd->get(), name.constData(), &original, AT_SYMLINK_NOFOLLOW) != 0)
            return errorFromErrno(errno, path);
        if (resolved || !S_ISLNK(original.st_mode))
            break;
        resolved = true;
        if (!resolvePath(target))
            return errorFromErrno(errno, path);
    }
    if (!S_ISREG(original.st_mode))
        return Error {ErrorCode::PathAccess, path, QStringLiteral("Not a regular file")};
    const auto opened = openHeld(folderFd->get(), name, path);
    if (!opened)
        return opened.error();
    const FileDescriptor held(opened->first);
    struct stat heldInfo { };
    if (::fstat(held.get(), &heldInfo) != 0)
        return errorFromErrno(errno, path);
    if (heldInfo.st_ino != original.st_ino || heldInfo.st_dev != original.st_dev)
        return changedError(path);
    // One moment to give up at, however many other writers the rewrite meets.
    const detail::RivalWaiting waiting;
    const auto fileLock = detail::FileWriteLock::take(held.get(), heldInfo, path, waiting);
    if (!fileLock)
        return fileLock.error();
    detail::HeldTarget heldTarget {folderFd->get(), name, held.get()};
    if (const auto recovered = detail::recoverBeforeRewrite(heldTarget, heldInfo, path, waiting, unfinished);
        !recovered)
        return recovered;

    auto claim = detail::claimJournal(folderFd->get(), original.st_ino, path, waiting, &heldTarget);
    if (!claim)
        return claim.error();
    JournalOutcome outcome;
    const JournalPlace place {folderFd->get(), folder, claim->name, claim->fd};
    const auto result = writeClaimedFile(
        place, name, held.get(), heldInfo, opened->second, write, hooks, path, heldTarget.finished, outcome);
    if (outcome.left) {
        detail::leaveClaim(claim.value());
        detail::forgetCleanFolder(folderFd->get());
    } else {
        // The journal goes before the link: a journal left without its link could not tell a
        // whole song from one the user moved away, while a link left without its journal is
        // one more name of the song, which the next look through the folder takes away.
        detail::dropClaim(folderFd->get(), claim.value());
        if (outcome.linked)
            ::unlinkat(folderFd->get(), detail::songLinkNameOf(original.st_ino).constData(), 0);
    }
    return result;
}

NewFileContents::NewFileContents(
    int fileFd, int journalFd, qint64 size, const QString& path, bool finishedFirst)
    : m_fileFd(fileFd)
    , m_journalFd(journalFd)
    , m_oldSize(size)
    , m_size(size)
    , m_path(path)
    , m_pending(detail::journalHeader())
    , m_finishedFirst(finishedFirst)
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
