// Another Kalvo holds the history's lock and is stopped: the run, the undo and the clearing
// wait for it only with a word and a way out. A cancelled run renames no file without its
// line, so that an undo still brings every file back; a wait the holder ends lets the run go on.
#include <optional>

#include <QTest>

#include "app/AppState.h"
#include "engine/HistoryFixture.h"
#include "engine/RenameFixture.h"
#include "engine/rename_history.h"
#include "engine/rename_run.h"
#include "platform/ini_file.h"
#include "support/ScriptedPrompt.h"
#include "support/StoppedLockHolder.h"
#include "support/TableRow.h"

using namespace kalvo;
using test::addRow;

namespace {

const QString WaitText = QStringLiteral("Waiting for another Kalvo that is writing the rename history...");

// When the other Kalvo takes the lock: before the run, or while the run yields after its
// first renames (so that the next line, the first after the yield, finds the lock taken).
enum class HeldFrom { Start, FirstYieldAfterARename };

// One rotation of all: each file takes the next one's name, the last the first's.
QStringList rotationRows(int count)
{
    QStringList rows;
    for (int i = 0; i < count; ++i)
        rows.push_back(test::numberedName(i) + u'>' + test::numberedName((i + 1) % count));
    return rows;
}

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// Every file that no longer bears its own name (its content), as "old>new".
QStringList movedFiles(const test::TestDir& dir)
{
    QStringList moved;
    for (const QString& file : test::diskState(dir)) {
        const QString name = file.section(u'=', 0, 0);
        const QString content = file.section(u'=', 1);
        if (name != content)
            moved.push_back(content + u'>' + name);
    }
    return sorted(moved);
}

QStringList ownNames(const QStringList& rows)
{
    QStringList files;
    for (const QString& row : rows)
        files.push_back(row.section(u'>', 0, 0) + u'=' + row.section(u'>', 0, 0));
    return sorted(files);
}

QStringList newNames(const QStringList& rows)
{
    QStringList files;
    for (const QString& row : rows)
        files.push_back(row.section(u'>', 1) + u'=' + row.section(u'>', 0, 0));
    return sorted(files);
}

// A run of `rows` (all, or the one row) while a stopped Kalvo holds the lock from `from` on.
struct HeldRun final {
    std::optional<test::StoppedLockHolder> holder;
    RenameReport report;

    HeldRun(const test::TestDir& dir, const QStringList& rows, int row, HeldFrom from,
        test::ScriptedPrompt& prompt)
    {
        test::createFilesOfRows(dir, rows);
        FileListStore store;
        test::listFiles(dir, store, rows);
        if (from == HeldFrom::Start)
            holder.emplace(historyFilePath());
        int renamed = 0;
        RenameHooks hooks;
        hooks.showRenamedCount = [&](int count) { renamed = count; };
        hooks.yieldToEvents = [&] {
            if (!holder && renamed > 0)
                holder.emplace(historyFilePath());
        };
        if (prompt.laterWaits == test::WaitScript::UntilDone)
            prompt.whenWaiting = [this] { holder->letGo(); };
        report = renameFiles(store, row, hooks);
    }
};

void addHeldRunRows()
{
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("row");
    QTest::addColumn<HeldFrom>("from");
    // Whether a cancel leaves a file on a temporary name.
    QTest::addColumn<bool>("temporary");
    addRow("first line/every row", test::prefixRows(5), AllRows, HeldFrom::Start, false);
    addRow("first line/one row", QStringList {"a>b"}, 0, HeldFrom::Start, false);
    addRow("first line after a yield/prefix", test::prefixRows(250), AllRows,
        HeldFrom::FirstYieldAfterARename, false);
    addRow("first line after a yield/inside a cycle", rotationRows(300), AllRows,
        HeldFrom::FirstYieldAfterARename, true);
}

} // namespace

class TestHistoryWait final : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        test::startWithHistoryIn(m_data.path());
        clearIniCache();
        appState().strLngFile = QStringLiteral(KALVO_RESOURCES "/English.lng");
    }

    void aCancelledWaitRenamesNothingMoreAndLeavesNoFileWithoutItsLine_data() { addHeldRunRows(); }
    void aCancelledWaitRenamesNothingMoreAndLeavesNoFileWithoutItsLine()
    {
        QFETCH(QStringList, rows);
        QFETCH(int, row);
        QFETCH(HeldFrom, from);
        QFETCH(bool, temporary);
        test::TestDir dir;
        test::ScriptedPrompt prompt;
        HeldRun run(dir, rows, row, from, prompt);

        QVERIFY(run.holder && run.holder->holds() && !run.holder->timedOut());
        QCOMPARE(prompt.waits.size(), std::size_t(1));
        QCOMPARE(prompt.waits[0], std::make_pair(WaitText, QStringLiteral("Kalvo")));
        if (from == HeldFrom::Start)
            QVERIFY(movedFiles(dir).isEmpty());
        else
            QVERIFY(!movedFiles(dir).isEmpty() && run.report.renamedKeys.size() < rows.size());
        QCOMPARE(sorted(test::historyRows()), movedFiles(dir));
        QCOMPARE(movedFiles(dir).join(u' ').contains(u'\u00FF'), temporary);
        const int left = int(rows.size() - run.report.renamedKeys.size());
        QCOMPARE(test::failureKeys(run.report), QStringList(left, QStringLiteral("MsgHistoryWaitCancelled")));

        run.holder->letGo();
        QVERIFY(test::undoAll().failures.isEmpty());
        QCOMPARE(test::diskState(dir), ownNames(rows));
    }

    // A swap whose second rename fails: the first file must leave its temporary name again,
    // and its line with it. The run yields just before, and another Kalvo takes the lock: the
    // lock is waited for before the file moves back, so that a cancel leaves the file where its
    // line says, never the line of a name no file bears.
    void aTemporaryNameGivenUpGoesOnlyWithItsLine_data()
    {
        QTest::addColumn<bool>("cancels");
        addRow("cancelled: the file keeps the temporary name and its line", true);
        addRow("waited for: the file and its line go back", false);
    }
    void aTemporaryNameGivenUpGoesOnlyWithItsLine()
    {
        QFETCH(bool, cancels);
        // 49 rows of two steps each: the swap's failed rename is the hundredth step, after
        // which the run yields.
        const QStringList rows = test::prefixRows(49) << "a>b"
                                                      << "b>a";
        test::TestDir dir;
        test::createFilesOfRows(dir, rows);
        FileListStore store;
        test::listFiles(dir, store, rows);
        test::FailingRename failing({51});
        std::optional<test::StoppedLockHolder> holder;
        RenameHooks hooks;
        hooks.rename = failing.function();
        hooks.yieldToEvents = [&] {
            if (!holder && failing.calls() >= 51)
                holder.emplace(historyFilePath());
        };
        test::ScriptedPrompt prompt;
        if (!cancels) {
            prompt.laterWaits = test::WaitScript::UntilDone;
            prompt.whenWaiting = [&] { holder->letGo(); };
        }

        const RenameReport report = renameFiles(store, AllRows, hooks);

        QVERIFY(holder && !holder->timedOut());
        QCOMPARE(prompt.waits.size(), std::size_t(1));
        QCOMPARE(test::failureKeys(report), (QStringList {"MsgText11", "MsgText05"}));
        const QString temporary = QStringLiteral("b\u00FF=a");
        QCOMPARE(test::diskState(dir).contains(temporary), cancels);
        QCOMPARE(sorted(test::historyRows()), movedFiles(dir));
        holder->letGo();
        QVERIFY(test::undoAll().failures.isEmpty());
        QCOMPARE(test::diskState(dir), ownNames(rows));
    }

    void aWaitTheHolderEndsLetsTheRunGoOn_data() { addHeldRunRows(); }
    void aWaitTheHolderEndsLetsTheRunGoOn()
    {
        QFETCH(QStringList, rows);
        QFETCH(int, row);
        QFETCH(HeldFrom, from);
        test::TestDir dir;
        test::ScriptedPrompt prompt;
        prompt.laterWaits = test::WaitScript::UntilDone;
        HeldRun run(dir, rows, row, from, prompt);

        QVERIFY(run.holder && !run.holder->timedOut());
        QCOMPARE(prompt.waits.size(), std::size_t(1));
        QVERIFY(!run.report.hasFailures());
        QCOMPARE(test::diskState(dir), newNames(rows));
        QCOMPARE(sorted(test::historyRows()), sorted(rows));
    }

    void anUndoOrAClearingCancelledInTheWaitChangesNothing_data()
    {
        QTest::addColumn<bool>("clears");
        addRow("undo", false);
        addRow("clearing", true);
    }
    void anUndoOrAClearingCancelledInTheWaitChangesNothing()
    {
        QFETCH(bool, clears);
        test::TestDir dir;
        test::createFiles(dir, {"b", "d"});
        QVERIFY(replaceFileContents(historyFilePath(),
            (historyLine("20240101000000", dir.path(), "a", "b") + "\r\n"
                + historyLine("20240101000001", dir.path(), "c", "d") + "\r\n")
                .toUtf8())
                    .ok());
        const QByteArray before = test::historyBytes();
        QList<HistoryEntry> entries = loadHistoryData();
        for (HistoryEntry& entry : entries)
            entry.selected = true;
        test::StoppedLockHolder holder(historyFilePath());
        QVERIFY(holder.holds());
        test::ScriptedPrompt prompt({PromptAnswer::Yes});

        const HistoryReport report = clears ? clearHistory(entries) : undoSelectedRenamings(entries);

        QVERIFY(!holder.timedOut());
        QCOMPARE(prompt.waits.size(), std::size_t(1));
        QCOMPARE(prompt.waits[0].first, WaitText);
        QVERIFY(!report.confirmed);
        QVERIFY(report.failures.isEmpty());
        QCOMPARE(entries.size(), 2);
        QCOMPARE(test::historyBytes(), before);
        QCOMPARE(test::diskState(dir), (QStringList {"b=b", "d=d"}));
    }

private:
    test::TestDir m_data;
};

QTEST_GUILESS_MAIN(TestHistoryWait)
#include "test_history_wait.moc"
