#include "platform/detail/rewrite_journal.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QList>

#include "platform/file_system.h"

namespace kalvo::detail {

namespace {

constexpr char SongLinkPrefix[] = ".kalvo-song-";
// A version that does not know the link's mark takes a journal of this layout for no journal
// of its own, and leaves it, rather than for one whose file was never touched.
constexpr char HeaderText[] = "kalvo rewrite 3\n";
// The second layout has the same fields; its journals never hold their file by a link.
constexpr char SecondHeaderText[] = "kalvo rewrite 2\n";
// The first layout kept no mark and no old bytes: nothing it names can be proven.
constexpr char FormerHeaderText[] = "kalvo rewrite 1\n";
constexpr char BegunText[] = "file write begun";
constexpr char BegunHeldText[] = "begun, song held";
// Set once every byte is in the file: the journal's work is over, whatever became of it.
constexpr char EndedText[] = "write ended, ok.";
constexpr char EndText[] = "kalvo rewrite ok";
constexpr qint64 MarkSize = 16;
// The trailer's length and the end mark close the journal.
constexpr qint64 ClosingSize = 4 + MarkSize;
constexpr qint64 PieceSize = 3 * 8;
// The fixed fields before the pieces: identity with birth time, two sizes, two times, three
// counts.
constexpr qint64 FixedSize = 8 * 10 + 3 * 4;
// Compared ranges are read in blocks of this many bytes.
constexpr qint64 CompareBlock = 1 << 20;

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

bool rangesFit(const std::vector<RewritePiece>& ranges, qint64 dataEnd, qint64 fileSize)
{
    return std::all_of(ranges.begin(), ranges.end(), [&](const RewritePiece& range) {
        return range.length >= 0 && range.source >= JournalDataStart && range.target >= 0
            && range.source <= dataEnd - range.length && range.target <= fileSize - range.length;
    });
}

std::optional<JournalRecord> parseTrailer(QByteArrayView trailer, qint64 dataEnd)
{
    TrailerCursor cursor(trailer);
    JournalRecord record;
    record.device = cursor.next();
    record.inode = cursor.next();
    record.birthTime = {time_t(cursor.next()), long(cursor.next())};
    record.oldSize = qint64(cursor.next());
    record.size = qint64(cursor.next());
    record.accessTime = {time_t(cursor.next()), long(cursor.next())};
    record.modificationTime = {time_t(cursor.next()), long(cursor.next())};
    const quint64 count = cursor.next(4);
    const quint64 oldCount = cursor.next(4);
    const quint64 nameLength = cursor.next(4);
    if (count + oldCount > quint64(trailer.size() / PieceSize))
        return std::nullopt;
    auto readRanges = [&cursor](std::vector<RewritePiece>& ranges, quint64 n) {
        for (quint64 i = 0; i < n; ++i)
            ranges.push_back({qint64(cursor.next()), qint64(cursor.next()), qint64(cursor.next())});
    };
    readRanges(record.pieces, count);
    readRanges(record.oldBytes, oldCount);
    record.name = cursor.take(qsizetype(std::min<quint64>(nameLength, quint64(trailer.size()))));
    if (!cursor.atEnd() || record.size < 0 || record.oldSize < 0 || !isPlainName(record.name)
        || !rangesFit(record.pieces, dataEnd, record.size)
        || !rangesFit(record.oldBytes, dataEnd, record.oldSize))
        return std::nullopt;
    return record;
}

// One write into the file: `length` new bytes from `source` in the journal for `target`,
// over old bytes the journal keeps at `oldSource`, or past the old end (-1).
struct FileWrite final {
    qint64 target = 0;
    qint64 source = 0;
    qint64 length = 0;
    qint64 oldSource = -1;
};

// The writes of a journal in the order they are made: first the bytes past the old end,
// ascending, so that a full disk or a file-size limit stops the work before any old byte
// is overwritten; then the ranges of old bytes from the end backwards, each ascending, so
// that a file-size limit met all the same stops at the record at the end rather than after
// a new tag at the start. A check of what a killed writer left follows the same order.
// Nothing when pieces overlap or the old bytes of a range they overwrite are not kept.
std::optional<std::vector<FileWrite>> writeOrder(const JournalRecord& record)
{
    std::vector<RewritePiece> pieces = record.pieces;
    std::sort(pieces.begin(), pieces.end(), [](const auto& a, const auto& b) { return a.target < b.target; });
    std::vector<RewritePiece> old = record.oldBytes;
    std::sort(old.begin(), old.end(), [](const auto& a, const auto& b) { return a.target < b.target; });
    std::vector<FileWrite> writes;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const RewritePiece& piece = pieces[i];
        if (i > 0 && piece.target < pieces[i - 1].target + pieces[i - 1].length)
            return std::nullopt;
        const qint64 start = std::max(piece.target, record.oldSize);
        if (start < piece.target + piece.length)
            writes.push_back(
                {start, piece.source + start - piece.target, piece.target + piece.length - start});
    }
    for (auto piece = pieces.rbegin(); piece != pieces.rend(); ++piece) {
        const qint64 end = std::min(piece->target + piece->length, record.oldSize);
        for (qint64 at = piece->target; at < end;) {
            auto kept = std::upper_bound(old.begin(), old.end(), at,
                [](qint64 offset, const auto& range) { return offset < range.target; });
            if (kept == old.begin() || (--kept)->target + kept->length <= at)
                return std::nullopt;
            const qint64 length = std::min(end, kept->target + kept->length) - at;
            writes.push_back(
                {at, piece->source + at - piece->target, length, kept->source + at - kept->target});
            at += length;
        }
    }
    return writes;
}

// Follows the overwritten ranges in the order they are written: the file must hold new
// bytes up to some point and old ones from there on.
class WrittenPrefix final {
public:
    void add(QByteArrayView file, QByteArrayView fresh, QByteArrayView old)
    {
        qsizetype start = 0;
        if (m_allNew) {
            start = std::mismatch(file.begin(), file.end(), fresh.begin()).first - file.begin();
            m_allNew = start == file.size();
        }
        m_fits = m_fits && file.sliced(start) == old.sliced(start);
        m_allOld = m_allOld && file == old;
    }
    bool fits() const { return m_fits; }
    bool allNew() const { return m_allNew; }
    bool allOld() const { return m_allOld; }

private:
    bool m_fits = true;
    bool m_allNew = true;
    bool m_allOld = true;
};

// Compares `length` bytes of the file at `offset` with the journal's at `source` (and with
// its old bytes at `oldSource` for an overwritten range); nothing when a read fails.
std::optional<bool> compareRange(
    int journalFd, int fileFd, const FileWrite& write, qint64 length, WrittenPrefix& prefix)
{
    for (qint64 done = 0; done < length;) {
        const qint64 block = std::min(length - done, CompareBlock);
        const auto file = readAt(fileFd, write.target + done, block, {});
        const auto fresh = readAt(journalFd, write.source + done, block, {});
        if (!file || !fresh)
            return std::nullopt;
        if (write.oldSource < 0) {
            if (*file != *fresh)
                return false;
        } else {
            const auto old = readAt(journalFd, write.oldSource + done, block, {});
            if (!old)
                return std::nullopt;
            prefix.add(*file, *fresh, *old);
            // The rest cannot mend a file that left the pattern.
            if (!prefix.fits())
                return true;
        }
        done += block;
    }
    return true;
}

bool isNumber(QByteArrayView digits)
{
    return !digits.isEmpty() && digits.size() <= 20
        && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

QByteArray journalNameOf(quint64 inode, int generation)
{
    const QByteArray name = JournalPrefix + QByteArray::number(inode);
    return generation == 0 ? name : name + '-' + QByteArray::number(generation);
}

quint64 inodeOfJournalName(const QByteArray& name)
{
    if (!name.startsWith(JournalPrefix))
        return 0;
    const QByteArrayView rest = QByteArrayView(name).sliced(sizeof JournalPrefix - 1);
    const qsizetype dash = rest.indexOf('-');
    const QByteArrayView digits = dash < 0 ? rest : rest.first(dash);
    const QByteArrayView generation = dash < 0 ? QByteArrayView() : rest.sliced(dash + 1);
    if (!isNumber(digits) || (dash >= 0 && (!isNumber(generation) || generation.size() > 3)))
        return 0;
    bool ok = false;
    const quint64 inode = digits.toULongLong(&ok);
    // One name for each inode and generation: none with leading zeros.
    return ok && journalNameOf(inode, dash < 0 ? 0 : generation.toInt()) == name ? inode : 0;
}

QByteArray songLinkNameOf(quint64 inode)
{
    return SongLinkPrefix + QByteArray::number(inode);
}

bool isSongLinkName(const QByteArray& name)
{
    return name.startsWith(SongLinkPrefix);
}

quint64 inodeOfSongLinkName(const QByteArray& name)
{
    const QByteArrayView digits
        = QByteArrayView(name).sliced(qMin(name.size(), qsizetype(sizeof SongLinkPrefix - 1)));
    return isSongLinkName(name) && isNumber(digits) && songLinkNameOf(digits.toULongLong()) == name
        ? digits.toULongLong()
        : 0;
}

bool isDraftName(const QByteArray& name)
{
    return name.startsWith(DraftPrefix) && name.size() > qsizetype(sizeof DraftPrefix - 1);
}

bool isJournalName(const QByteArray& name)
{
    if (inodeOfJournalName(name) != 0)
        return true;
    const qsizetype mark = name.lastIndexOf(".kalvo-");
    if (!name.startsWith('.') || mark < 1)
        return false;
    const QList<QByteArray> parts = name.mid(mark + 7).split('-');
    if (parts.size() != 2 || parts[0].startsWith('+') || parts[1].startsWith('+'))
        return false;
    bool pidOk = false;
    bool numberOk = false;
    const int pid = parts[0].toInt(&pidOk);
    parts[1].toUInt(&numberOk);
    return pidOk && numberOk && pid > 0;
}

QByteArray journalHeader()
{
    return QByteArray(HeaderText, MarkSize) + QByteArray(MarkSize, '\0');
}

QByteArray journalTrailer(const JournalRecord& record)
{
    QByteArray trailer;
    for (const quint64 value : {record.device, record.inode, quint64(record.birthTime.tv_sec),
             quint64(record.birthTime.tv_nsec), quint64(record.oldSize), quint64(record.size),
             quint64(record.accessTime.tv_sec), quint64(record.accessTime.tv_nsec),
             quint64(record.modificationTime.tv_sec), quint64(record.modificationTime.tv_nsec)})
        appendNumber(trailer, value);
    appendNumber(trailer, record.pieces.size(), 4);
    appendNumber(trailer, record.oldBytes.size(), 4);
    appendNumber(trailer, quint64(record.name.size()), 4);
    for (const auto* ranges : {&record.pieces, &record.oldBytes}) {
        for (const RewritePiece& range : *ranges) {
            appendNumber(trailer, quint64(range.target));
            appendNumber(trailer, quint64(range.source));
            appendNumber(trailer, quint64(range.length));
        }
    }
    trailer.append(record.name);
    appendNumber(trailer, quint64(trailer.size() + ClosingSize), 4);
    trailer.append(EndText, MarkSize);
    return trailer;
}

Result<void> markWritingBegun(int journalFd, JournalRecord::Begun begun, const QString& path)
{
    const char* text = begun == JournalRecord::Begun::Held ? BegunHeldText
        : begun == JournalRecord::Begun::Ended             ? EndedText
                                                           : BegunText;
    // One write this small lands whole or not at all when the process is killed.
    return writeAt(journalFd, QByteArrayView(text, MarkSize), MarkSize, path);
}

bool beginsAsJournal(int journalFd)
{
    char header[MarkSize];
    return ::pread(journalFd, header, MarkSize, 0) == MarkSize
        && (std::memcmp(header, HeaderText, MarkSize) == 0
            || std::memcmp(header, SecondHeaderText, MarkSize) == 0
            || std::memcmp(header, FormerHeaderText, MarkSize) == 0);
}

namespace {

// What the header and the mark's slot tell of a journal of a layout that proves its file;
// nothing for another.
std::optional<JournalRecord::Begun> begunState(const char* head)
{
    const bool second = std::memcmp(head, SecondHeaderText, MarkSize) == 0;
    if (!second && std::memcmp(head, HeaderText, MarkSize) != 0)
        return std::nullopt;
    const char* mark = head + MarkSize;
    if (std::memcmp(mark, BegunText, MarkSize) == 0)
        return JournalRecord::Begun::Unheld;
    if (!second && std::memcmp(mark, BegunHeldText, MarkSize) == 0)
        return JournalRecord::Begun::Held;
    if (!second && std::memcmp(mark, EndedText, MarkSize) == 0)
        return JournalRecord::Begun::Ended;
    return JournalRecord::Begun::No;
}

} // namespace

Result<std::optional<JournalRecord>> readJournal(int journalFd)
{
    struct stat info { };
    if (::fstat(journalFd, &info) != 0)
        return errorFromErrno(errno, {});
    if (info.st_size < JournalDataStart + FixedSize + ClosingSize)
        return std::optional<JournalRecord>();
    const auto head = readAt(journalFd, 0, JournalDataStart, {});
    if (!head)
        return head.error();
    const std::optional<JournalRecord::Begun> begun = begunState(head->constData());
    if (!begun)
        return std::optional<JournalRecord>();
    const qint64 size = info.st_size;
    const auto closing = readAt(journalFd, size - ClosingSize, ClosingSize, {});
    if (!closing)
        return closing.error();
    if (std::memcmp(closing->constData() + 4, EndText, MarkSize) != 0)
        return std::optional<JournalRecord>();
    TrailerCursor lengthCursor(*closing);
    const auto trailerLength = qint64(lengthCursor.next(4));
    if (trailerLength < FixedSize + ClosingSize || trailerLength > size - JournalDataStart)
        return std::optional<JournalRecord>();
    const auto trailer = readAt(journalFd, size - trailerLength, trailerLength - ClosingSize, {});
    if (!trailer)
        return trailer.error();
    auto record = parseTrailer(*trailer, size - trailerLength);
    if (record)
        record->begun = *begun;
    return record;
}

timespec birthTimeOf(int fd)
{
    struct statx info { };
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_BTIME, &info) != 0 || (info.stx_mask & STATX_BTIME) == 0)
        return {};
    return {time_t(info.stx_btime.tv_sec), long(info.stx_btime.tv_nsec)};
}

namespace {

// The size of the file once every byte past its old end was written.
qint64 grownSizeOf(const JournalRecord& record, const std::vector<FileWrite>& writes)
{
    qint64 grownSize = record.oldSize;
    for (const FileWrite& write : writes) {
        if (write.oldSource < 0)
            grownSize = std::max(grownSize, write.target + write.length);
    }
    return grownSize;
}

} // namespace

bool isRecordedFile(int fd, const struct stat& info, dev_t journalDevice, const JournalRecord& record)
{
    if (quint64(info.st_ino) != record.inode
        || (info.st_dev != journalDevice && quint64(info.st_dev) != record.device))
        return false;
    // The file system hands a freed inode number to the next new file.
    const timespec born = birthTimeOf(fd);
    return born.tv_sec == record.birthTime.tv_sec && born.tv_nsec == record.birthTime.tv_nsec;
}

std::optional<WriteState> writeStateOf(int journalFd, int fileFd, const JournalRecord& record)
{
    struct stat info { };
    if (::fstat(fileFd, &info) != 0)
        return std::nullopt;
    const auto writes = writeOrder(record);
    if (!S_ISREG(info.st_mode) || !writes)
        return WriteState::Other;
    // The size tells how far the work got: it grows from the old size while the bytes past
    // the old end are written, and takes the new size once every range was overwritten.
    const qint64 grownSize = grownSizeOf(record, *writes);
    const qint64 size = info.st_size;
    const bool resized = size == record.size && size != grownSize;
    if (!resized && (size < record.oldSize || size > grownSize))
        return WriteState::Other;
    WrittenPrefix prefix;
    for (const FileWrite& write : *writes) {
        const qint64 length
            = write.oldSource < 0 ? std::clamp<qint64>(size - write.target, 0, write.length) : write.length;
        const std::optional<bool> same = compareRange(journalFd, fileFd, write, length, prefix);
        if (!same)
            return std::nullopt;
        if (!*same || !prefix.fits())
            return WriteState::Other;
    }
    if (size == record.size && prefix.allNew())
        return WriteState::New;
    if (prefix.allOld() && size == record.oldSize)
        return WriteState::Old;
    // No range is overwritten before every byte past the old end is written, and the file
    // takes its new size last.
    if (resized || (size < grownSize && !prefix.allOld()))
        return WriteState::Other;
    return WriteState::Part;
}

Result<void> applyJournal(int journalFd, int fileFd, const JournalRecord& record, const QString& path,
    const std::function<void()>& afterFirstWrite, bool& touched)
{
    touched = false;
    const auto writes = writeOrder(record);
    if (!writes)
        return Error {ErrorCode::PathAccess, path, QStringLiteral("The journal of the write is not whole")};
    struct stat info { };
    if (::fstat(fileFd, &info) != 0)
        return errorFromErrno(errno, path);
    const qint64 startSize = info.st_size;
    const timespec times[2] = {record.accessTime, record.modificationTime};
    // The kernel refuses every byte past the limit; refusing before the first write keeps
    // the file whole.
    rlimit limit {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
        && quint64(record.size) > limit.rlim_cur)
        return errorFromErrno(EFBIG, path);

    // Bytes past the end that an interrupted run wrote already are not written again, and
    // a failure here cuts the file back to what it was.
    qint64 grownSize = startSize;
    for (const FileWrite& write : *writes) {
        const qint64 skip = std::clamp<qint64>(startSize - write.target, 0, write.length);
        if (write.oldSource >= 0 || skip == write.length)
            continue;
        grownSize = std::max(grownSize, write.target + write.length);
        const auto copied = copyRange(
            journalFd, write.source + skip, write.length - skip, fileFd, write.target + skip, path);
        if (!copied) {
            touched = ::ftruncate(fileFd, startSize) != 0;
            ::futimens(fileFd, times);
            return copied;
        }
    }
    bool first = true;
    for (const FileWrite& write : *writes) {
        if (write.oldSource < 0)
            continue;
        touched = true;
        if (const auto copied = copyRange(journalFd, write.source, write.length, fileFd, write.target, path);
            !copied)
            return copied;
        if (first && afterFirstWrite)
            afterFirstWrite();
        first = false;
    }
    if (grownSize != record.size) {
        touched = true;
        if (::ftruncate(fileFd, record.size) != 0)
            return errorFromErrno(errno, path);
    }
    if (::futimens(fileFd, times) != 0)
        return errorFromErrno(errno, path);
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
