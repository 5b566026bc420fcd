#include "engine/detail/RenameContext.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <QDateTime>
#include <QFile>

#include "app/AppState.h"
#include "engine/new_name_check.h"
#include "engine/rename_history.h"
#include "filelist/FileListStore.h"
#include "platform/file_system.h"

namespace kalvo::detail {

namespace {

// Whether two texts are equal; the rows of one folder share one folder text, so the
// comparison mostly ends at the pointers.
bool sameText(const QString& a, const QString& b)
{
    return a.size() == b.size() && (a.constData() == b.constData() || a == b);
}

} // namespace

HistoryAppender::~HistoryAppender()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

Result<void> HistoryAppender::open(const QString& path)
{
    if (path.isEmpty())
        return Error {ErrorCode::PathAccess, path, QStringLiteral("No data folder")};
    m_path = path;
    // Not blocking: opening a FIFO would wait for a reader.
    m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    if (m_fd < 0)
        return errorFromErrno(errno, path);
    struct stat info { };
    if (::fstat(m_fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(m_fd);
        m_fd = -1;
        return Error {ErrorCode::Other, path, QStringLiteral("The history is not a regular file")};
    }
    m_end = info.st_size;
    // A history whose last line lost its line ending (an editor) would glue the first new
    // line to it.
    char last = '\n';
    if (m_end > 0 && ::pread(m_fd, &last, 1, m_end - 1) != 1)
        last = '\n';
    m_needsLineEnd = last != '\n';
    return {};
}

namespace {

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

char* copyBytes(char* out, const QByteArray& bytes)
{
    std::memcpy(out, bytes.constData(), static_cast<std::size_t>(bytes.size()));
    return out + bytes.size();
}

} // namespace

void HistoryAppender::appendLine(const QString& folder, const QString& oldName, const QString& newName)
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

Result<HistorySpan> HistoryAppender::write(
    const QString& folder, const QString& oldName, const QString& newName)
{
    if (m_fd < 0)
        return Error {ErrorCode::PathAccess, m_path, QStringLiteral("The history file is not open")};
    m_line.resize(0);
    if (m_needsLineEnd)
        m_line = "\r\n";
    const qsizetype lineStart = m_line.size();
    appendLine(folder, oldName, newName);
    qint64 written = 0;
    int error = 0;
    while (written < m_line.size()) {
        const ssize_t count
            = ::pwrite(m_fd, m_line.constData() + written, m_line.size() - written, m_end + written);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            error = count < 0 ? errno : ENOSPC;
            break;
        }
        written += count;
    }
    if (error != 0) {
        // Whatever part of the line reached the file is cut off again.
        static_cast<void>(::ftruncate(m_fd, m_end));
        return errorFromErrno(error, m_path);
    }
    const HistorySpan line {m_end + lineStart, m_line.size() - lineStart};
    m_end += written;
    m_needsLineEnd = false;
    return line;
}

void HistoryAppender::erase(const HistorySpan& line)
{
    if (m_fd < 0 || !line.isValid())
        return;
    if (line.start + line.size == m_end) {
        if (::ftruncate(m_fd, line.start) == 0)
            m_end = line.start;
        return;
    }
    // Empty lines, which readers skip; the next rewrite of the history drops them.
    const QByteArray ends(line.size, '\n');
    static_cast<void>(::pwrite(m_fd, ends.constData(), ends.size(), line.start));
}

const QByteArray& HistoryAppender::stamp()
{
    // One stamp a second is enough: a run renames thousands of files in one.
    const std::time_t now = std::time(nullptr);
    if (now != m_stampSecond) {
        m_stampSecond = now;
        m_stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1();
    }
    return m_stamp;
}

RenameContext::RenameContext(FileListStore& store, const RenameHooks& hooks)
    : m_store(store)
    , m_hooks(hooks)
{ }

RenameContext::~RenameContext()
{
    if (m_folderFd >= 0)
        ::close(m_folderFd);
}

int RenameContext::folderDescriptor(const QString& folder)
{
    if (m_folderFd >= 0 && sameText(folder, m_openFolder))
        return m_folderFd;
    if (m_folderFd >= 0)
        ::close(m_folderFd);
    m_openFolder = folder;
    m_folderFd = ::open(QFile::encodeName(folder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    m_openIdentity = folderIdentityOf(m_folderFd);
    return m_folderFd;
}

Result<void> RenameContext::rename(
    const QString& folder, const FolderIdentity& identity, const QString& oldName, const QString& newName)
{
    m_lastFolder = folder;
    m_lastOldName = oldName;
    m_lastNewName = newName;
    const int folderFd = folderDescriptor(folder);
    if (folderFd >= 0 && identity.isKnown() && m_openIdentity != identity)
        return Error {
            ErrorCode::Other, folder, QStringLiteral("The folder was replaced since the files were listed")};
    if (m_hooks.rename)
        return m_hooks.rename(folder + oldName, folder + newName);
    // A folder that cannot be opened: the rename by path tells why.
    if (folderFd < 0)
        return renameNoReplace(folder + oldName, folder + newName);
    const int error = renameNoReplaceAt(
        folderFd, encodeFileName(oldName, m_oldBytes), encodeFileName(newName, m_newBytes));
    if (error == 0)
        return {};
    return errorFromErrno(error, folder + (error == EEXIST ? newName : oldName));
}

void RenameContext::fail(const Error& error)
{
    fail(error, m_lastFolder + m_lastOldName, m_lastFolder + m_lastNewName);
}

void RenameContext::fail(const Error& error, const QString& source, const QString& target)
{
    // Full paths: the folder part stays empty.
    m_lastFolder.clear();
    m_lastOldName = source;
    m_lastNewName = target;
    RenameFailure failure {error.code, source, target, error.message};
    // A folder in the way is no file of that name, though the system says "exists" alike.
    if (error.code == ErrorCode::TargetExists && folderExists(target))
        failure.reasonKey = QStringLiteral("MsgTargetIsFolder");
    m_report.failures.push_back(std::move(failure));
}

void RenameContext::refuse(const QString& folder, const QString& newName, const QString& source)
{
    fail(checkNewName(folder, newName).error(), source, folder + newName);
    m_report.failures.last().reasonKey = newNameRefusalKey(folder, newName);
}

Result<HistorySpan> RenameContext::writeHistory(
    const QString& folder, const QString& oldName, const QString& newName)
{
    if (m_stopped)
        return m_historyError;
    if (!m_keepsHistory || !appState().boolProtocolRen)
        return HistorySpan();
    Result<HistorySpan> line = m_history.write(folder, oldName, newName);
    if (!line.ok()) {
        m_stopped = true;
        m_historyError = line.error();
        historyFailed(line.error());
    }
    return line;
}

void RenameContext::eraseHistory(const HistorySpan& line)
{
    m_history.erase(line);
}

void RenameContext::historyFailed(const Error& error)
{
    // Said once: the open and the first line that cannot be written are one fault.
    if (m_historyFailed)
        return;
    m_historyFailed = true;
    fail(error, QString(), error.path);
}

void RenameContext::yieldToEvents()
{
    m_store.flush();
    if (m_hooks.yieldToEvents)
        m_hooks.yieldToEvents();
}

void RenameContext::showRenamedCount(int count)
{
    if (m_hooks.showRenamedCount)
        m_hooks.showRenamedCount(count);
}

bool RenameContext::heldByOtherRow(const QString& path, int self) const
{
    const int holder = m_store.indexOf(path);
    return holder >= 0 && holder != self;
}

void RenameContext::openHistory()
{
    if (const Result<void> opened = m_history.open(historyFilePath()); !opened.ok())
        historyFailed(opened.error());
}

} // namespace kalvo::detail
