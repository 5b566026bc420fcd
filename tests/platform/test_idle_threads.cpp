/*
 * Checks that IdleThreadWork calls its function once for each index, whether help() makes all the
 * calls or shares them with other threads.
 */
#include <atomic>
#include <vector>

#include <QTest>

#include "platform/idle_threads.h"

using namespace kalvo;

class TestIdleThreads final : public QObject {
    Q_OBJECT

private slots:
    void helpMakesTheCallsNoThreadHasBegun()
    {
        std::vector<int> calls(100);
        IdleThreadWork work(100, 0, 1, [&calls](qsizetype i) { ++calls[std::size_t(i)]; });
        work.help();
        QCOMPARE(calls, std::vector<int>(100, 1));
        work.finish();
        // Nothing is left after finish(), so helping again must leave the counts at 1.
        work.help();
        QCOMPARE(calls, std::vector<int>(100, 1));
    }

    void makesEveryCallOnceWhoeverHelps()
    {
        constexpr qsizetype Count = 2000;
        // Atomic, since calls may come from several threads.
        std::vector<std::atomic<int>> calls(Count);
        IdleThreadWork work(Count, 4, 1, [&calls](qsizetype i) { ++calls[std::size_t(i)]; });
        work.help();
        work.finish();
        for (qsizetype i = 0; i < Count; ++i)
            QCOMPARE(calls[std::size_t(i)].load(), 1);
    }
};

QTEST_GUILESS_MAIN(TestIdleThreads)
#include "test_idle_threads.moc"
