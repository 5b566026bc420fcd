#include "engine/detail/RenameContext.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <QDateTime>

#include "app/AppState.h"
#include "engine/rename_history.h"
#include "filelist/FileListStore.h"
#include "platform/file_system.h"

namespace kalvo::detail {

namespace {

// Lines are written in blocks of about this many bytes; between blocks they wait in memory.
constexpr qsizetype HistoryBlockBytes = 64 * 1024;

} // namespace

Result<void> HistoryAppender::open(const QString& path)
{
    if (path.isEmpty())
        return Error {ErrorCode::PathAccess, path, QStringLiteral("No data folder")};
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::ReadWrite))
        return Error {ErrorCode::PathAccess, path, m_file.errorString()};
    // A history whose last line lost its line ending (an editor, a full disk) would glue the
    // first new line to it.
    const qint64 size = m_file.size();
    char last = '\n';
    if (size > 0 && (!m_file.seek(size - 1) || m_file.read(&last, 1) != 1))
        last = '\n';
    if (last != '\n')
        m_pending = "\r\n";
    m_file.seek(size);
    return {};
}

void HistoryAppender::append(const QString& folder, const QString& oldName, const QString& newName)
{
    if (folder != m_folder || m_folderField.isEmpty()) {
        m_folder = folder;
        m_folderField.clear();
        appendHistoryField(m_folderField, folder);
    }
    m_pending += stamp();
    m_pending += '"';
    m_pending += m_folderField;
    m_pending += '"';
    appendHistoryField(m_pending, oldName);
    m_pending += '"';
    appendHistoryField(m_pending, newName);
    m_pending += "\r\n";
    if (m_pending.size() >= HistoryBlockBytes)
        static_cast<void>(flush());
}

Result<void> HistoryAppender::flush()
{
    if (m_pending.isEmpty() || !m_file.isOpen())
        return {};
    const qint64 end = m_file.pos();
    const bool written = m_file.write(m_pending) == m_pending.size() && m_file.flush();
    // Emptied, not freed: the next block fills the same memory.
    m_pending.resize(0);
    if (written)
        return {};
    const Error error {ErrorCode::Other, m_file.fileName(), m_file.errorString()};
    m_file.resize(end);
    m_file.seek(end);
    return error;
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
    if (m_folderFd >= 0 && folder == m_openFolder)
        return m_folderFd;
    if (m_folderFd >= 0)
        ::close(m_folderFd);
    m_openFolder = folder;
    m_folderFd = ::open(QFile::encodeName(folder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    return m_folderFd;
}

Result<void> RenameContext::rename(const QString& folder, const QString& oldName, const QString& newName)
{
    m_lastFolder = folder;
    m_lastOldName = oldName;
    m_lastNewName = newName;
    if (m_hooks.rename)
        return m_hooks.rename(folder + oldName, folder + newName);
    const int folderFd = folderDescriptor(folder);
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
    m_report.failures.push_back({error.code, source, target, error.message});
}

void RenameContext::recordHistory(const QString& folder, const QString& oldName, const QString& newName)
{
    if (!appState().boolProtocolRen)
        return;
    if (!m_history.isOpen()) {
        fail(
            Error {ErrorCode::PathAccess, historyFilePath(), QStringLiteral("The history file is not open")});
        return;
    }
    m_history.append(folder, oldName, newName);
}

void RenameContext::yieldToEvents()
{
    if (const Result<void> written = m_history.flush(); !written.ok())
        fail(written.error());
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
        fail(opened.error(), QString(), QString());
}

void RenameContext::closeHistory()
{
    if (const Result<void> written = m_history.flush(); !written.ok())
        fail(written.error());
}

} // namespace kalvo::detail
