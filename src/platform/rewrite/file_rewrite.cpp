#include "platform/rewrite/file_rewrite.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

#include "platform/FileDescriptor.h"
#include "platform/file_system.h"
#include "platform/language_lookup.h"
#include "platform/rewrite/detail/rewrite_chain.h"
#include "platform/rewrite/detail/rewrite_lock.h"
#include "platform/rewrite/detail/rewrite_steps.h"

namespace kalvo {

namespace {

// The read-only attribute is the want of any write permission; the system lets root write
// such a file all the same, which the user did not ask for.
bool isReadOnly(const struct stat& info)
{
    return (info.st_mode & 0222) == 0;
}

Error readOnlyError(const QString& path)
{
    return Error {ErrorCode::PathAccess, path,
        platformMessage(QStringLiteral("SaveReadOnly"), QStringLiteral("The file is read-only"))};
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

// Opens the file the path names for writing, following links but opening no FIFO or device.
Result<int> openTarget(const QString& path)
{
    QByteArray target = QFile::encodeName(path);
    if (!target.startsWith('/') && !resolvePath(target))
        return errorFromErrno(errno, path);
    int fd = ::open(target.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    // A link is followed to the file it names; a plain absolute path is taken as it stands,
    // which spares a look at every folder on the way.
    if (fd < 0 && errno == ELOOP && resolvePath(target))
        fd = ::open(target.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0)
        return fd;
    const int openError = errno;
    struct stat info { };
    if (::stat(target.constData(), &info) == 0) {
        if (!S_ISREG(info.st_mode))
            return notRegularFileError(path);
        if ((openError == EACCES || openError == EPERM || openError == EROFS) && isReadOnly(info))
            return readOnlyError(path);
    }
    return errorFromErrno(openError, path);
}

std::mutex& rewriteMutex()
{
    static std::mutex mutex;
    return mutex;
}

} // namespace

Result<void> rewriteUserFile(const QString& path, const RewriteFunction& write, const RewriteHooks& hooks,
    UnfinishableFile unfinishable)
{
    // Two rewrites of one process through two descriptors would wait for each other's lock.
    const std::lock_guard lock(rewriteMutex());
    const auto opened = openTarget(path);
    if (!opened)
        return opened.error();
    const FileDescriptor file(*opened);
    struct stat info { };
    if (::fstat(file.get(), &info) != 0)
        return errorFromErrno(errno, path);
    if (!S_ISREG(info.st_mode))
        return notRegularFileError(path);
    if (isReadOnly(info))
        return readOnlyError(path);
    if (const auto locked = detail::takeFileWriteLock(file.get(), path); !locked)
        return locked;
    // The file as the lock found it: another writer may have changed it meanwhile.
    if (::fstat(file.get(), &info) != 0)
        return errorFromErrno(errno, path);
    const auto settled = detail::settleFile(file.get(), info, unfinishable, path, hooks);
    if (!settled)
        return settled.error();
    // A save finished but for its cut, which tells what a save over could not set right, goes
    // only with the end of this one.
    const auto& pending = settled->pending;
    NewFileContents contents(pending ? pending->newSize : qint64(info.st_size), path);
    if (settled->before)
        contents.setFinishedFirst(*settled->before, settled->wroteOver, settled->left);
    if (const auto written = write(file.get(), contents); !written)
        return written;
    return detail::rewriteInPlace(file.get(), info, contents, hooks, path,
        pending ? pending->accessTime : info.st_atim, pending ? pending->modificationTime : info.st_mtim);
}

NewFileContents::NewFileContents(qint64 size, const QString& path)
    : m_oldSize(size)
    , m_size(size)
    , m_path(path)
{ }

void NewFileContents::setFinishedFirst(
    const FileSnapshot& before, bool wroteOver, const WrittenOverLeft& left)
{
    m_finishedFirst = true;
    m_wroteOver = wroteOver;
    m_writtenOverLeft = left;
    m_beforeFinishing = before;
}

Result<void> NewFileContents::put(qint64 offset, QByteArrayView bytes)
{
    return add({offset, -1, bytes.size(), bytes.toByteArray()});
}

Result<void> NewFileContents::copy(qint64 from, qint64 length, qint64 to)
{
    if (from < 0 || length < 0 || from > m_oldSize - length)
        return Error {ErrorCode::PathAccess, m_path,
            platformMessage(
                QStringLiteral("SaveOutsideFile"), QStringLiteral("The new contents lie outside the file"))};
    return add({to, from, length, {}});
}

Result<void> NewFileContents::add(Piece piece)
{
    if (piece.length == 0)
        return {};
    if (qint64(m_pieces.size()) >= detail::MaxPieces)
        return Error {ErrorCode::PathAccess, m_path,
            platformMessage(QStringLiteral("SaveTooManyPieces"),
                QStringLiteral("The new contents have too many pieces"))};
    const auto overlaps = [&piece](const Piece& other) {
        return piece.target < other.target + other.length && other.target < piece.target + piece.length;
    };
    if (piece.target < 0 || std::any_of(m_pieces.begin(), m_pieces.end(), overlaps))
        return Error {ErrorCode::PathAccess, m_path,
            platformMessage(QStringLiteral("SaveOverlap"), QStringLiteral("The new contents overlap"))};
    m_pieces.push_back(std::move(piece));
    return {};
}

FileSnapshot takeFileSnapshot(const QString& path)
{
    struct stat info { };
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return {};
    return takeFileSnapshot(info);
}

FileSnapshot takeFileSnapshot(int fd)
{
    struct stat info { };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return {};
    return takeFileSnapshot(info);
}

FileSnapshot takeFileSnapshot(const struct stat& info)
{
    return FileSnapshot {static_cast<quint64>(info.st_dev), static_cast<quint64>(info.st_ino),
        static_cast<qint64>(info.st_size), static_cast<qint64>(info.st_mtim.tv_sec), info.st_mtim.tv_nsec};
}

FinishedContents::FinishedContents(int fd, qint64 size)
    : m_fd(fd)
    , m_size(size)
{
    // A reader starts with the tags at both ends: a page of the start and the last bytes hold
    // them in most files, and are read once.
    constexpr qint64 KeptStart = 4096;
    const detail::FileSource file(fd, size, {});
    const auto leftover = detail::readLeftover(file, {}, detail::TrailerSearch::Read, KeptStart);
    if (!leftover)
        return;
    if (leftover->kind == detail::Leftover::Kind::None) {
        m_head = leftover->head;
        m_tail = leftover->tail;
        return;
    }
    // The records' views read the file through a source that lasts as long as they do.
    m_file = std::make_unique<detail::FileSource>(fd, size, QString());
    auto records = detail::RecordChain::read(*m_file, *leftover, {}, detail::TrailerSearch::Read);
    if (!records)
        return;
    m_records = std::make_unique<detail::RecordChain>(std::move(records.value()));
    m_size = m_records->settled().size();
    if (m_records->damaged())
        m_state = State::Damaged;
    else
        m_state = leftover->kind == detail::Leftover::Kind::Prepared ? State::CutOffEarly : State::CutOff;
}

FinishedContents::~FinishedContents() = default;

bool FinishedContents::isCutOff(State state)
{
    return state == State::CutOff || state == State::CutOffEarly;
}

bool FinishedContents::readKept(qint64 position, qint64 end, QByteArray& bytes) const
{
    if (position < 0 || end < position)
        return false;
    if (end <= m_head.size()) {
        bytes.append(QByteArrayView(m_head).sliced(position, end - position));
        return true;
    }
    const qint64 tailStart = m_size - m_tail.size();
    if (!m_tail.isEmpty() && position >= tailStart) {
        bytes.append(QByteArrayView(m_tail).sliced(position - tailStart, end - position));
        return true;
    }
    return false;
}

void FinishedContents::read(qint64 position, qint64 count, QByteArray& bytes) const
{
    const qint64 end = std::min(m_size, position + std::max<qint64>(count, 0));
    if (!m_records && readKept(position, end, bytes))
        return;
    const auto read = m_records ? m_records->settled().readAt(position, end - position)
                                : detail::FileSource(m_fd, m_size, {}).readAt(position, end - position);
    if (read)
        bytes.append(*read);
}

} // namespace kalvo
