#include "engine/detail/RenameContext.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <QFile>

#include "app/AppState.h"
#include "core/text_helpers.h"
#include "engine/detail/history_settle.h"
#include "engine/new_name_check.h"
#include "engine/rename_history.h"
#include "filelist/FileListStore.h"
#include "platform/file_system.h"
#include "platform/language_lookup.h"

namespace kalvo::detail {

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

Error folderReplacedError(const QString& folder)
{
    return Error {ErrorCode::Other, folder,
        platformMessage(QStringLiteral("FolderReplaced"),
            QStringLiteral("The folder was replaced since the files were listed"))};
}

Result<void> RenameContext::rename(
    const QString& folder, const FolderIdentity& identity, const QString& oldName, const QString& newName)
{
    m_lastFolder = folder;
    m_lastOldName = oldName;
    m_lastNewName = newName;
    const int folderFd = folderDescriptor(folder);
    if (folderFd >= 0 && identity.isKnown() && m_openIdentity != identity)
        return folderReplacedError(folder);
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
    int row, const QString& folder, const QString& oldName, const QString& newName, KeepLineText keep)
{
    if (m_stopped)
        return m_historyError;
    if (m_undoing) {
        Result<HistorySpan> line
            = m_history.writeUndo(entryPartView(m_undoLines[static_cast<std::size_t>(row)]), newName);
        if (!line.ok()) {
            m_stopped = true;
            m_historyError = line.error();
            historyFailed(line.error());
        }
        return line;
    }
    if (!appState().boolProtocolRen)
        return HistorySpan();
    Result<HistorySpan> line = m_history.write(folder, oldName, newName, keep);
    if (!line.ok() && m_history.waitCancelled()) {
        m_stopped = true;
        m_historyError = line.error();
    }
    return line;
}

void RenameContext::lineNotWritten(const Error& error)
{
    fail(error);
    m_report.failures.last().reasonKey = QStringLiteral("MsgHistoryLineNotWritten");
}

void RenameContext::eraseHistory(const HistorySpan& line)
{
    m_history.erase(line);
}

bool RenameContext::canEraseHistory(const HistorySpan& line)
{
    return !line.isValid() || m_history.lock().ok();
}

void RenameContext::leftByStop(const QString& source, const QString& target)
{
    if (!waitCancelled())
        return;
    // A class of error that adds no system text: the message says it all.
    fail(Error {ErrorCode::PathAccess, source, QString()}, source, target);
    m_report.failures.last().reasonKey = QStringLiteral("MsgHistoryWaitCancelled");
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
    // Another Kalvo may write its lines while this one waits; an undo keeps the history.
    if (!m_undoing)
        m_history.unlock();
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
    // The lock is taken by the first line and kept until the run yields: a lock for every
    // line would cost the run several system calls per file.
    m_history.setLockHold(LockHold::UntilUnlocked);
    if (const Result<void> opened = m_history.open(historyFilePath()); !opened.ok()) {
        historyFailed(opened.error());
        // No file was being renamed: words of its own, not those of a failed rename.
        m_report.failures.last().reasonKey = QStringLiteral("MsgHistoryNotOpened");
    }
}

void RenameContext::recordUndo(std::vector<QString> entryLines)
{
    m_undoLines = std::move(entryLines);
    m_undoing = true;
    m_history.setLockHold(LockHold::UntilUnlocked);
}

} // namespace kalvo::detail
