/*
 * Shares a counted loop between the calling thread and pool helpers. All of them draw the next
 * index from one atomic counter, so no index is handed out twice, and finish() waits on a
 * semaphore that each helper releases once.
 */
#include "platform/idle_threads.h"

#include <algorithm>

#include <QThreadPool>

namespace kalvo {

IdleThreadWork::IdleThreadWork(
    qsizetype count, qsizetype maxHelpers, qsizetype itemsPerHelper, std::function<void(qsizetype)> work)
    : m_work(std::move(work))
    , m_count(count)
{
    // With 100 items, 30 per helper and a maximum of 8, this asks for min(8, 3) = 3.
    const qsizetype wanted = std::min(maxHelpers, count / std::max<qsizetype>(itemsPerHelper, 1));
    QThreadPool& pool = *QThreadPool::globalInstance();
    while (m_helpers < wanted && pool.tryStart([this] {
        doRemaining();
        m_finished.release();
    }))
        ++m_helpers;
}

IdleThreadWork::~IdleThreadWork()
{
    finish();
}

void IdleThreadWork::finish()
{
    if (m_done)
        return;
    doRemaining();
    m_finished.acquire(m_helpers);
    m_done = true;
}

void IdleThreadWork::help()
{
    if (!m_done)
        doRemaining();
}

void IdleThreadWork::doRemaining()
{
    for (qsizetype i = m_next++; i < m_count; i = m_next++)
        m_work(i);
}

void forEachOnIdleThreads(qsizetype count, qsizetype maxHelpers, qsizetype itemsPerHelper,
    const std::function<void(qsizetype)>& work)
{
    IdleThreadWork(count, maxHelpers, itemsPerHelper, work).finish();
}

} // namespace kalvo
