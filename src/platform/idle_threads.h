#pragma once

#include <atomic>
#include <functional>

#include <QSemaphore>
#include <QtGlobal>

namespace kalvo {

// Calls work(i) once for every i below count on up to maxHelpers threads of the global pool
// that are idle when it starts (one for each itemsPerHelper items) and on the thread that
// finishes it, which takes what the helpers have not begun and waits for the rest. A busy
// pool never holds that thread up: it then does the work alone. work must be safe to call
// from several threads at once, and what it touches must live until finish() returns (the
// destructor finishes too).
class IdleThreadWork final {
public:
    IdleThreadWork(
        qsizetype count, qsizetype maxHelpers, qsizetype itemsPerHelper, std::function<void(qsizetype)> work);
    ~IdleThreadWork();
    IdleThreadWork(const IdleThreadWork&) = delete;
    IdleThreadWork& operator=(const IdleThreadWork&) = delete;

    // Returns once every call has returned; later calls return at once.
    void finish();
    // Makes the calls no thread has begun yet, without waiting for those that others make,
    // so that the caller can do other work before it finishes.
    void help();

private:
    void doRemaining();

    std::function<void(qsizetype)> m_work;
    qsizetype m_count = 0;
    std::atomic<qsizetype> m_next {0};
    QSemaphore m_finished;
    int m_helpers = 0;
    bool m_done = false;
};

// The same, finished at once by the calling thread.
void forEachOnIdleThreads(qsizetype count, qsizetype maxHelpers, qsizetype itemsPerHelper,
    const std::function<void(qsizetype)>& work);

} // namespace kalvo
