#include "engine/detail/HistoryFile.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <QDateTime>
#include <QFile>

#include "app/language.h"
#include "app/product.h"
#include "core/text_helpers.h"
#include "engine/rename_history.h"
#include "platform/Prompt.h"
#include "platform/file_system.h"
#include "platform/language_lookup.h"
#include "platform/replacement_files.h"

namespace kalvo::detail {

namespace {

// A file replaced while we waited for its lock is opened again; a path that keeps changing
// under us gives up after this many tries.
constexpr int LockAttempts = 100;

// Only the holder of the lock reads or replaces the whole history.
Error notLocked(const QString& path)
{
    return Error {ErrorCode::Other, path,
        platformMessage(QStringLiteral("HistoryNotLocked"), QStringLiteral("The history is not locked"))};
}

// Copies a name that is ASCII and holds no character the history escapes, as its field;
// false (with `out` left where it was) for any other name. Where the processor allows,
// eight characters are looked at and copied at a time: the run writes a line for every file.
bool copyPlainField(char*& out, QStringView text)
{
    const char16_t* in = text.utf16();
    const qsizetype size = text.size();
    char* next = out;
    qsizetype i = 0;
    bool plain = true;
#if defined(__SSE2__)
    __m128i high = _mm_setzero_si128();
    __m128i special = _mm_setzero_si128();
    for (; i + 8 <= size; i += 8, next += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        high = _mm_or_si128(high, units);
        special = _mm_or_si128(special,
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(units, _mm_set1_epi16('"')),
                             _mm_cmpeq_epi16(units, _mm_set1_epi16('|'))),
                _mm_or_si128(_mm_cmpeq_epi16(units, _mm_set1_epi16('\r')),
                    _mm_cmpeq_epi16(units, _mm_set1_epi16('\n')))));
        // Saturation spoils only characters past ASCII, which make the name fail anyway.
        _mm_storel_epi64(reinterpret_cast<__m128i*>(next), _mm_packus_epi16(units, units));
    }
    const __m128i highBits = _mm_and_si128(high, _mm_set1_epi16(static_cast<short>(0xFF80)));
    plain = _mm_movemask_epi8(_mm_cmpeq_epi16(highBits, _mm_setzero_si128())) == 0xFFFF
        && _mm_movemask_epi8(special) == 0;
#endif
    char16_t highUnits = 0;
    for (; i < size; ++i) {
        const char16_t unit = in[i];
        highUnits |= unit;
        plain = plain && unit != u'"' && unit != u'|' && unit != u'\r' && unit != u'\n';
        *next++ = static_cast<char>(unit);
    }
    if (!plain || highUnits >= 0x80)
        return false;
    out = next;
    return true;
}

// Takes the exclusive lock of `fd` if it is free: 0, or the error (EWOULDBLOCK while another
// process holds it).
int tryLock(int fd)
{
    int locked = ::flock(fd, LOCK_EX | LOCK_NB);
    while (locked != 0 && errno == EINTR)
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    return locked == 0 ? 0 : errno;
}

char* copyBytes(char* out, const QByteArray& bytes)
{
    std::memcpy(out, bytes.constData(), static_cast<std::size_t>(bytes.size()));
    return out + bytes.size();
}

} // namespace

Error historyNotAFileError(const QString& path)
{
    return Error {ErrorCode::Other, path,
        platformMessage(
            QStringLiteral("HistoryNotAFile"), QStringLiteral("The history is not a regular file"))};
}

HistoryFile::~HistoryFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

Result<void> HistoryFile::open(const QString& path)
{
    if (path.isEmpty())
        return Error {ErrorCode::PathAccess, path,
            platformMessage(QStringLiteral("NoDataFolder"), QStringLiteral("No data folder"))};
    m_path = path;
    return openFile();
}

Result<void> HistoryFile::openFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_locked = false;
    // Not blocking: opening a FIFO would wait for a reader.
    m_fd = ::open(QFile::encodeName(m_path).constData(), O_RDWR | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    if (m_fd < 0)
        return errorFromErrno(errno, m_path);
    struct stat info { };
    if (::fstat(m_fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(m_fd);
        m_fd = -1;
        return historyNotAFileError(m_path);
    }
    ++m_generation;
    return {};
}

Result<void> HistoryFile::lock()
{
    if (m_locked)
        return {};
    if (m_fd < 0)
        return Error {ErrorCode::PathAccess, m_path,
            platformMessage(
                QStringLiteral("HistoryNotOpen"), QStringLiteral("The history file is not open"))};
    const QByteArray path = QFile::encodeName(m_path);
    for (int attempt = 0; attempt < LockAttempts; ++attempt) {
        if (const Result<void> taken = takeLock(); !taken.ok())
            return taken;
        struct stat open { };
        struct stat named { };
        if (::fstat(m_fd, &open) == 0 && ::stat(path.constData(), &named) == 0 && open.st_dev == named.st_dev
            && open.st_ino == named.st_ino) {
            m_locked = true;
            m_end = open.st_size;
            // A history whose last line lost its line ending (an editor) would glue the next
            // line to it.
            char last = '\n';
            if (m_end > 0 && ::pread(m_fd, &last, 1, m_end - 1) != 1)
                last = '\n';
            m_needsLineEnd = last != '\n';
            return {};
        }
        // Another process replaced the file while we waited: its lock was on the old one.
        if (const Result<void> opened = openFile(); !opened.ok())
            return opened;
    }
    return Error {ErrorCode::Other, m_path,
        platformMessage(QStringLiteral("HistoryKeepsBeingReplaced"),
            QStringLiteral("The history file keeps being replaced"))};
}

// The lock at once when it is free; else the user is told that this Kalvo waits for another
// one and may cancel, while the lock is tried again and again.
Result<void> HistoryFile::takeLock()
{
    // Made only when it is told: a run may take the lock once for every file it renames.
    const auto cancelled = [this] {
        return Error {ErrorCode::PathAccess, m_path,
            platformMessage(QStringLiteral("HistoryWaitCancelled"),
                QStringLiteral("The wait for another Kalvo writing the history was cancelled"))};
    };
    if (m_waitCancelled)
        return cancelled();
    int error = tryLock(m_fd);
    if (error == EWOULDBLOCK) {
        prompts().wait(getLngText(QStringLiteral("Messages"), QStringLiteral("MsgHistoryWait")),
            ProductName.toString(), [&] {
                error = tryLock(m_fd);
                return error != EWOULDBLOCK;
            });
    }
    // What the poll found counts, whatever ended the wait.
    if (error == EWOULDBLOCK) {
        m_waitCancelled = true;
        return cancelled();
    }
    return error == 0 ? Result<void>() : errorFromErrno(error, m_path);
}

void HistoryFile::unlock()
{
    if (!m_locked)
        return;
    ::flock(m_fd, LOCK_UN);
    m_locked = false;
}

void HistoryFile::releaseAfterLine(bool tookLock)
{
    if (tookLock && m_hold == LockHold::PerLine)
        unlock();
}

void HistoryFile::appendLine(const QString& folder, const QString& oldName, const QString& newName)
{
    if (!sameText(folder, m_folder) || m_folderField.isEmpty()) {
        m_folder = folder;
        m_folderField.clear();
        appendHistoryField(m_folderField, folder);
    }
    const QByteArray& lineStamp = stamp();
    // Most lines are plain ASCII: written in place into room made once for the whole line.
    const qsizetype start = m_line.size();
    m_line.resize(start + lineStamp.size() + m_folderField.size() + oldName.size() + newName.size() + 5);
    char* out = copyBytes(m_line.data() + start, lineStamp);
    *out++ = '"';
    out = copyBytes(out, m_folderField);
    *out++ = '"';
    const char* fields = out;
    if (copyPlainField(out, oldName)) {
        *out++ = '"';
        if (copyPlainField(out, newName)) {
            *out++ = '\r';
            *out++ = '\n';
        } else {
            out = nullptr;
        }
    } else {
        out = nullptr;
    }
    if (out) {
        m_line.resize(out - m_line.constData());
    } else {
        m_line.resize(fields - m_line.constData());
        appendHistoryField(m_line, oldName);
        m_line += '"';
        appendHistoryField(m_line, newName);
        m_line += "\r\n";
    }
}

void HistoryFile::startLine()
{
    m_line.resize(0);
    if (m_needsLineEnd)
        m_line += "\r\n";
}

Result<HistorySpan> HistoryFile::write(
    const QString& folder, const QString& oldName, const QString& newName, KeepLineText keep)
{
    const bool tookLock = !m_locked;
    if (const Result<void> locked = lock(); !locked.ok())
        return locked.error();
    startLine();
    const qsizetype lineStart = m_line.size();
    appendLine(folder, oldName, newName);
    Result<HistorySpan> line = writeLine(lineStart, keep);
    releaseAfterLine(tookLock);
    return line;
}

Result<HistorySpan> HistoryFile::writeUndo(QStringView entryLine, const QString& target)
{
    const bool tookLock = !m_locked;
    if (const Result<void> locked = lock(); !locked.ok())
        return locked.error();
    startLine();
    const qsizetype lineStart = m_line.size();
    m_line += entryLine.toUtf8();
    m_line += "\"undo\"";
    appendHistoryField(m_line, target);
    m_line += "\r\n";
    Result<HistorySpan> line = writeLine(lineStart, KeepLineText::No);
    releaseAfterLine(tookLock);
    return line;
}

// Writes m_line where the file ends; the lock is held.
Result<HistorySpan> HistoryFile::writeLine(qsizetype lineStart, KeepLineText keep)
{
    if (const Result<void> written = writeAt(m_fd, m_line, m_end, m_path); !written.ok()) {
        // Whatever part of the line reached the file is cut off again: the lock is held, so
        // nothing else was written behind it.
        static_cast<void>(::ftruncate(m_fd, m_end));
        return written.error();
    }
    HistorySpan line {m_end + lineStart, m_line.size() - lineStart, m_generation, {}};
    if (keep == KeepLineText::Yes)
        line.text = m_line.mid(lineStart);
    m_end += m_line.size();
    m_needsLineEnd = false;
    return line;
}

void HistoryFile::erase(const HistorySpan& line)
{
    if (m_fd < 0 || !line.isValid())
        return;
    const bool tookLock = !m_locked;
    if (!lock().ok())
        return;
    if (line.generation == m_generation) {
        eraseAt(line.start, line.size);
    } else if (!line.text.isEmpty()) {
        // The file was rewritten since: the line stands where the rewrite put it, if it kept it.
        const Result<QByteArray> bytes = readAll();
        qsizetype found = bytes.ok() ? bytes.value().lastIndexOf(line.text) : -1;
        while (found > 0 && bytes.value()[found - 1] != '\n')
            found = bytes.value().lastIndexOf(line.text, found - 1);
        if (found >= 0)
            eraseAt(found, line.size);
    }
    releaseAfterLine(tookLock);
}

void HistoryFile::eraseAt(qint64 start, qint64 size)
{
    if (start + size == m_end) {
        if (::ftruncate(m_fd, start) == 0)
            m_end = start;
        return;
    }
    // Empty lines, which readers skip; the next rewrite of the history drops them.
    const QByteArray ends(size, '\n');
    static_cast<void>(writeAt(m_fd, ends, start, m_path));
}

Result<QByteArray> HistoryFile::readAll()
{
    if (!m_locked)
        return notLocked(m_path);
    return m_end == 0 ? QByteArray() : readAt(m_fd, 0, m_end, m_path);
}

Result<void> HistoryFile::replace(const QByteArray& contents)
{
    if (!m_locked)
        return notLocked(m_path);
    // A history that is a link stays one: the new file takes the place of the file it names.
    const Result<QByteArray> target = resolvedPath();
    if (!target.ok())
        return target.error();
    // Only the holder of the lock replaces the history, so a new file beside it now is one that
    // a rewrite killed part-way left: a whole copy of the history that nobody else removes.
    removeLeftoverReplacements(target.value());
    const Result<ReplacementFile> created = createReplacementFile(target.value(), m_path);
    if (!created.ok())
        return created.error();
    const int fd = created.value().fd;
    const QByteArray& name = created.value().path;
    struct stat info { };
    if (::fstat(m_fd, &info) == 0)
        static_cast<void>(::fchmod(fd, info.st_mode & 07777));
    Result<void> done = writeAt(fd, contents, 0, m_path);
    // On the disk before it takes the history's name: a file system that does not flush on a
    // rename would otherwise leave an empty history after a power cut.
    if (done.ok() && ::fdatasync(fd) != 0)
        done = errorFromErrno(errno, m_path);
    // Locked before it takes the history's name, so that no other process writes to it
    // before this one lets go. Nobody else knows the new file yet: the lock is free.
    if (done.ok() && ::flock(fd, LOCK_EX | LOCK_NB) != 0)
        done = errorFromErrno(errno, m_path);
    if (done.ok() && ::rename(name.constData(), target.value().constData()) != 0)
        done = errorFromErrno(errno, m_path);
    if (!done.ok()) {
        ::unlink(name.constData());
        ::close(fd);
        return done;
    }
    ::close(m_fd);
    m_fd = fd;
    ++m_generation;
    m_end = contents.size();
    m_needsLineEnd = !contents.isEmpty() && !contents.endsWith('\n');
    return {};
}

Result<QByteArray> HistoryFile::resolvedPath() const
{
    char* resolved = ::realpath(QFile::encodeName(m_path).constData(), nullptr);
    if (!resolved)
        return errorFromErrno(errno, m_path);
    QByteArray path(resolved);
    ::free(resolved);
    return path;
}

const QByteArray& HistoryFile::stamp()
{
    // One stamp a second is enough: a run renames thousands of files in one.
    const std::time_t now = std::time(nullptr);
    if (now != m_stampSecond) {
        m_stampSecond = now;
        m_stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1();
    }
    return m_stamp;
}

} // namespace kalvo::detail
