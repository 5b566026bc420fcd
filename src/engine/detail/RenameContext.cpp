#include "engine/detail/RenameContext.h"

#include <QDateTime>

#include "app/AppState.h"
#include "engine/rename_history.h"
#include "mainwindow/FileListStore.h"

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
    m_pending += historyLine(stamp(), folder, oldName, newName).toUtf8();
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
    m_pending.clear();
    if (written)
        return {};
    const Error error {ErrorCode::Other, m_file.fileName(), m_file.errorString()};
    m_file.resize(end);
    m_file.seek(end);
    return error;
}

const QString& HistoryAppender::stamp()
{
    // One stamp a second is enough: a run renames thousands of files in one.
    const std::time_t now = std::time(nullptr);
    if (now != m_stampSecond) {
        m_stampSecond = now;
        m_stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
    }
    return m_stamp;
}

RenameContext::RenameContext(FileListStore& store, const RenameHooks& hooks)
    : m_store(store)
    , m_hooks(hooks)
    , m_rename(hooks.rename ? hooks.rename : defaultRenameFunction())
{ }

Result<void> RenameContext::rename(const QString& from, const QString& to)
{
    m_lastSource = from;
    m_lastTarget = to;
    return m_rename(from, to);
}

void RenameContext::fail(const Error& error)
{
    fail(error, m_lastSource, m_lastTarget);
}

void RenameContext::fail(const Error& error, const QString& source, const QString& target)
{
    m_lastSource = source;
    m_lastTarget = target;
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
