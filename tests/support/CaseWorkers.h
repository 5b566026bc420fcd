#pragma once

// The cases of a long data table run ahead of the rows that report them, in a few worker
// processes (the test program started again in its worker mode) that run one case after
// another: where each case starts several processes of its own, one case at a time would
// keep the test waiting for minutes on one processor of many.
#include <QByteArray>
#include <QCoreApplication>
#include <QHash>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace kalvo::test {

// What a case found: a reason it could not run, or its faults (none when it passed).
struct CaseOutcome final {
    QString skipped;
    QStringList faults;
};

// The worker's side: runs each case whose key comes in on the input, one a line, and writes
// "key, tab, reason skipped, tab, faults" for it, the texts percent-encoded, until the input
// ends.
inline int runCasesFromInput(const std::function<CaseOutcome(const QString&)>& run)
{
    char line[1024];
    while (std::fgets(line, sizeof line, stdin) != nullptr) {
        const QByteArray key = QByteArray(line).trimmed();
        const CaseOutcome outcome = run(QString::fromUtf8(QByteArray::fromPercentEncoding(key)));
        const QByteArray told = key + '\t' + outcome.skipped.toUtf8().toPercentEncoding() + '\t'
            + outcome.faults.join(u'\n').toUtf8().toPercentEncoding() + '\n';
        std::fwrite(told.constData(), 1, std::size_t(told.size()), stdout);
        std::fflush(stdout);
    }
    return 0;
}

// The parent's side: hands the cases out in the order of `keys`, a few ahead of the one a
// row asks for, each to the worker with the fewest cases in hand.
class CaseWorkers final {
public:
    CaseWorkers(const QStringList& keys, int workers, const QStringList& workerArguments)
        : m_keys(keys)
    {
        for (int i = 0; i < workers; ++i) {
            auto& worker = m_workers.emplace_back(std::make_unique<Worker>());
            worker->process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            worker->process.start(QCoreApplication::applicationFilePath(), workerArguments);
            if (!worker->process.waitForStarted())
                m_workers.pop_back();
        }
        for (qsizetype i = 0; i < m_keys.size(); ++i)
            m_indexes.insert(m_keys[i], i);
    }
    ~CaseWorkers()
    {
        for (auto& worker : m_workers) {
            worker->process.closeWriteChannel();
            worker->process.waitForFinished(60000);
        }
    }
    CaseWorkers(const CaseWorkers&) = delete;
    CaseWorkers& operator=(const CaseWorkers&) = delete;

    // What the case of `key` found; a fault of its own when no worker could tell.
    CaseOutcome outcomeOf(const QString& key)
    {
        const qsizetype index = m_indexes.value(key, -1);
        if (index < 0 || m_workers.empty())
            return {{}, {QStringLiteral("no worker ran the case")}};
        if (!m_handedOut.contains(key))
            m_next = index;
        handOutThrough(std::min(m_keys.size() - 1, index + qsizetype(m_workers.size()) * 2));
        Worker& worker = *m_handedOut.value(key);
        while (!m_told.contains(key)) {
            if (!worker.process.waitForReadyRead(60000))
                return {{}, {QStringLiteral("the worker that ran the case ended without a word")}};
            readOutcomes(worker);
        }
        return m_told.take(key);
    }

private:
    struct Worker final {
        QProcess process;
        QByteArray output;
        int inHand = 0;
    };

    void handOutThrough(qsizetype last)
    {
        for (; m_next <= last; ++m_next) {
            const QString& key = m_keys[m_next];
            if (m_handedOut.contains(key))
                continue;
            const auto fewest = std::min_element(m_workers.begin(), m_workers.end(),
                [](const auto& a, const auto& b) { return a->inHand < b->inHand; });
            Worker& worker = **fewest;
            worker.process.write(key.toUtf8().toPercentEncoding() + '\n');
            worker.process.waitForBytesWritten(10000);
            ++worker.inHand;
            m_handedOut.insert(key, &worker);
        }
    }

    void readOutcomes(Worker& worker)
    {
        worker.output += worker.process.readAllStandardOutput();
        for (qsizetype end = worker.output.indexOf('\n'); end >= 0; end = worker.output.indexOf('\n')) {
            const QList<QByteArray> fields = worker.output.left(end).split('\t');
            worker.output.remove(0, end + 1);
            if (fields.size() != 3)
                continue;
            const QString faults = QString::fromUtf8(QByteArray::fromPercentEncoding(fields[2]));
            m_told.insert(QString::fromUtf8(QByteArray::fromPercentEncoding(fields[0])),
                {QString::fromUtf8(QByteArray::fromPercentEncoding(fields[1])),
                    faults.isEmpty() ? QStringList() : faults.split(u'\n')});
            --worker.inHand;
        }
    }

    QStringList m_keys;
    QHash<QString, qsizetype> m_indexes;
    std::vector<std::unique_ptr<Worker>> m_workers;
    QHash<QString, Worker*> m_handedOut;
    QHash<QString, CaseOutcome> m_told;
    qsizetype m_next = 0;
};

} // namespace kalvo::test
