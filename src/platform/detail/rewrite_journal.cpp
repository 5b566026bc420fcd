#include "platform/detail/rewrite_journal.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_system.h"

namespace kalvo::detail {

namespace {

constexpr char HeaderText[] = "kalvo rewrite 1\n";
constexpr char EndText[] = "kalvo rewrite ok";
constexpr qint64 MarkSize = 16;
// The trailer's length and the end mark close the journal.
constexpr qint64 ClosingSize = 4 + MarkSize;
constexpr qint64 PieceSize = 3 * 8;
// The fixed fields before the pieces: identity, size, two times, two counts.
constexpr qint64 FixedSize = 8 * 7 + 4 + 4;

void appendNumber(QByteArray& bytes, quint64 value, int width = 8)
{
    for (int i = 0; i < width; ++i)
        bytes.append(char(value >> (8 * i)));
}

// Reads the trailer's fields in order; any read past its end marks the whole read failed.
class TrailerCursor final {
public:
    explicit TrailerCursor(QByteArrayView bytes)
        : m_bytes(bytes)
    { }
    quint64 next(int width = 8)
    {
        if (m_position + width > m_bytes.size()) {
            m_failed = true;
            return 0;
        }
        quint64 value = 0;
        for (int i = 0; i < width; ++i)
            value |= quint64(uchar(m_bytes[m_position + i])) << (8 * i);
        m_position += width;
        return value;
    }
    QByteArray take(qsizetype count)
    {
        if (count < 0 || m_position + count > m_bytes.size()) {
            m_failed = true;
            return {};
        }
        const QByteArray bytes = m_bytes.sliced(m_position, count).toByteArray();
        m_position += count;
        return bytes;
    }
    bool atEnd() const { return !m_failed && m_position == m_bytes.size(); }

private:
    QByteArrayView m_bytes;
    qsizetype m_position = 0;
    bool m_failed = false;
};

bool isPlainName(const QByteArray& name)
{
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/') && !name.contains('\0');
}

bool piecesFit(const JournalRecord& record, qint64 dataEnd)
{
    return std::all_of(record.pieces.begin(), record.pieces.end(), [&](const RewritePiece& piece) {
        return piece.length >= 0 && piece.source >= JournalHeaderSize && piece.target >= 0
            && piece.source <= dataEnd - piece.length && piece.target <= record.size - piece.length;
    });
}

std::optional<JournalRecord> parseTrailer(QByteArrayView trailer, qint64 dataEnd)
{
    TrailerCursor cursor(trailer);
    JournalRecord record;
    record.device = cursor.next();
    record.inode = cursor.next();
    record.size = qint64(cursor.next());
    record.accessTime = {time_t(cursor.next()), long(cursor.next())};
    record.modificationTime = {time_t(cursor.next()), long(cursor.next())};
    const quint64 count = cursor.next(4);
    const quint64 nameLength = cursor.next(4);
    if (count > quint64(trailer.size() / PieceSize))
        return std::nullopt;
    for (quint64 i = 0; i < count; ++i)
        record.pieces.push_back({qint64(cursor.next()), qint64(cursor.next()), qint64(cursor.next())});
    record.name = cursor.take(qsizetype(std::min<quint64>(nameLength, quint64(trailer.size()))));
    if (!cursor.atEnd() || record.size < 0 || !isPlainName(record.name) || !piecesFit(record, dataEnd))
        return std::nullopt;
    return record;
}

} // namespace

QByteArray journalHeader()
{
    return QByteArray(HeaderText, MarkSize);
}

QByteArray journalTrailer(const JournalRecord& record)
{
    QByteArray trailer;
    appendNumber(trailer, record.device);
    appendNumber(trailer, record.inode);
    appendNumber(trailer, quint64(record.size));
    appendNumber(trailer, quint64(record.accessTime.tv_sec));
    appendNumber(trailer, quint64(record.accessTime.tv_nsec));
    appendNumber(trailer, quint64(record.modificationTime.tv_sec));
    appendNumber(trailer, quint64(record.modificationTime.tv_nsec));
    appendNumber(trailer, record.pieces.size(), 4);
    appendNumber(trailer, quint64(record.name.size()), 4);
    for (const RewritePiece& piece : record.pieces) {
        appendNumber(trailer, quint64(piece.target));
        appendNumber(trailer, quint64(piece.source));
        appendNumber(trailer, quint64(piece.length));
    }
    trailer.append(record.name);
    appendNumber(trailer, quint64(trailer.size() + ClosingSize), 4);
    trailer.append(EndText, MarkSize);
    return trailer;
}

bool beginsAsJournal(int journalFd)
{
    char header[MarkSize];
    return ::pread(journalFd, header, MarkSize, 0) == MarkSize
        && std::memcmp(header, HeaderText, MarkSize) == 0;
}

std::optional<JournalRecord> readJournal(int journalFd)
{
    struct stat info { };
    if (::fstat(journalFd, &info) != 0 || info.st_size < JournalHeaderSize + FixedSize + ClosingSize
        || !beginsAsJournal(journalFd))
        return std::nullopt;
    const qint64 size = info.st_size;
    const auto closing = readAt(journalFd, size - ClosingSize, ClosingSize, {});
    if (!closing || std::memcmp(closing->constData() + 4, EndText, MarkSize) != 0)
        return std::nullopt;
    TrailerCursor lengthCursor(*closing);
    const auto trailerLength = qint64(lengthCursor.next(4));
    if (trailerLength < FixedSize + ClosingSize || trailerLength > size - JournalHeaderSize)
        return std::nullopt;
    const auto trailer = readAt(journalFd, size - trailerLength, trailerLength - ClosingSize, {});
    if (!trailer)
        return std::nullopt;
    return parseTrailer(*trailer, size - trailerLength);
}

Result<void> applyJournal(int journalFd, int fileFd, const JournalRecord& record, const QString& path,
    const std::function<void()>& afterFirstWrite, bool& touched)
{
    touched = false;
    struct stat info { };
    if (::fstat(fileFd, &info) != 0)
        return errorFromErrno(errno, path);
    const qint64 oldSize = info.st_size;
    const timespec times[2] = {record.accessTime, record.modificationTime};
    // The kernel refuses every byte past the limit; refusing before the first write keeps
    // the file whole.
    rlimit limit {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
        && quint64(record.size) > limit.rlim_cur)
        return errorFromErrno(EFBIG, path);

    for (const RewritePiece& piece : record.pieces) {
        const qint64 skip = std::clamp<qint64>(oldSize - piece.target, 0, piece.length);
        if (skip == piece.length)
            continue;
        const auto copied = copyRange(
            journalFd, piece.source + skip, piece.length - skip, fileFd, piece.target + skip, path);
        if (!copied) {
            touched = ::ftruncate(fileFd, oldSize) != 0;
            ::futimens(fileFd, times);
            return copied;
        }
    }
    // From the end backwards, so that a file-size limit met all the same stops at the
    // record at the end rather than after a new tag at the start.
    std::vector<RewritePiece> inPlace = record.pieces;
    std::sort(
        inPlace.begin(), inPlace.end(), [](const auto& a, const auto& b) { return a.target > b.target; });
    bool first = true;
    for (const RewritePiece& piece : inPlace) {
        const qint64 length = std::min(piece.length, oldSize - piece.target);
        if (length <= 0)
            continue;
        touched = true;
        if (const auto copied = copyRange(journalFd, piece.source, length, fileFd, piece.target, path);
            !copied)
            return copied;
        if (first && afterFirstWrite)
            afterFirstWrite();
        first = false;
    }
    if (record.size < oldSize) {
        touched = true;
        if (::ftruncate(fileFd, record.size) != 0)
            return errorFromErrno(errno, path);
    }
    if (::futimens(fileFd, times) != 0)
        return errorFromErrno(errno, path);
    return {};
}

Result<void> writeAt(int fd, QByteArrayView bytes, qint64 offset, const QString& path)
{
    while (!bytes.isEmpty()) {
        const ssize_t n = ::pwrite(fd, bytes.data(), static_cast<size_t>(bytes.size()), offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return errorFromErrno(n < 0 ? errno : ENOSPC, path);
        bytes = bytes.sliced(n);
        offset += n;
    }
    return {};
}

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
    constexpr qint64 Block = 1 << 20;
    while (length > 0) {
        const auto block = readAt(from, in, std::min(length, Block), path);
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

} // namespace kalvo::detail
