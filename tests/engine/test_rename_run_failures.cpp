// Renames that fail in the middle of a chain, a swap or a rotation, simulated on a real
// folder: no file is lost, every row names its file, and the history holds only renames
// that completed.
#include <QTest>

#include "app/AppState.h"
#include "engine/RenameFixture.h"
#include "engine/rename_history.h"
#include "engine/rename_run.h"
#include "support/FileSizeLimit.h"
#include "support/ScriptedPrompt.h"
#include "support/TableRow.h"

using namespace kalvo;
using test::addRow;

namespace {

// A swap of a and b whose last step fails: a's file stays on its temporary name.
void swapWhoseFinalStepFails(const test::TestDir& dir, FileListStore& store)
{
    test::createFiles(dir, {"a", "b"});
    test::listFiles(dir, store, {"a>b", "b>a"});
    test::FailingRename failing({3});
    RenameHooks hooks;
    hooks.rename = failing.function();
    QVERIFY(renameFiles(store, AllRows, hooks).hasFailures());
}

} // namespace

class TestRenameRunFailures final : public QObject {
    Q_OBJECT

private slots:
    void init() { test::startWithHistoryIn(m_data.path()); }

    void failureMidwayLeavesEveryFileAndRowInPlace_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QList<int>>("failingCalls");
        QTest::addColumn<QStringList>("disk");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QStringList>("pending");
        QTest::addColumn<QStringList>("history");
        const QString y = QStringLiteral("\u00FF");
        // Calls of a swap a<->b: a->b+y (b is listed), b->a, b+y->b, then putting back. The
        // file left on its temporary name is in the history from before it took that name,
        // so an undo can bring it back.
        addRow("swap/final step fails, own name taken", QStringList {"a>b", "b>a"}, QList<int> {3},
            QStringList {"a=b", "b" + y + "=a"}, QStringList {"b" + y, "a"}, QStringList {"b"},
            QStringList {"a>b" + y, "b>a"});
        addRow("swap/second file fails, first goes back", QStringList {"a>b", "b>a"}, QList<int> {2},
            QStringList {"a=a", "b=b"}, QStringList {"a", "b"}, QStringList {"b", "a"}, QStringList {});
        addRow("swap/first step fails", QStringList {"a>b", "b>a"}, QList<int> {1},
            QStringList {"a=a", "b=b"}, QStringList {"a", "b"}, QStringList {"b", "a"}, QStringList {});
        // Calls: a->b+y, c->a, b->c, b+y->b; putting back finds a taken.
        addRow("rotation/last final step fails", QStringList {"a>b", "b>c", "c>a"}, QList<int> {4},
            QStringList {"a=c", "b" + y + "=a", "c=b"}, QStringList {"b" + y, "c", "a"}, QStringList {"b"},
            QStringList {"a>b" + y, "c>a", "b>c"});
        // Calls: a->b+y fails; b and c still find their names taken and are not renamed.
        addRow("rotation/temporary step fails", QStringList {"a>b", "b>c", "c>a"}, QList<int> {1},
            QStringList {"a=a", "b=b", "c=c"}, QStringList {"a", "b", "c"}, QStringList {"b", "c", "a"},
            QStringList {});
        // Calls: b->c fails; a still finds b taken and is not renamed.
        addRow("chain/link at the free end fails", QStringList {"a>b", "b>c"}, QList<int> {1},
            QStringList {"a=a", "b=b"}, QStringList {"a", "b"}, QStringList {"b", "c"}, QStringList {});
        // Calls: c->d, b->c fails; a still finds b taken.
        addRow("chain/middle link fails", QStringList {"a>b", "b>c", "c>d"}, QList<int> {2},
            QStringList {"a=a", "b=b", "d=c"}, QStringList {"a", "b", "d"}, QStringList {"b", "c"},
            QStringList {"c>d"});
    }
    void failureMidwayLeavesEveryFileAndRowInPlace()
    {
        QFETCH(QStringList, rows);
        QFETCH(QList<int>, failingCalls);
        QFETCH(QStringList, disk);
        QFETCH(QStringList, keys);
        QFETCH(QStringList, pending);
        QFETCH(QStringList, history);
        const QString y = QStringLiteral("\u00FF");
        test::TestDir dir;
        test::createFilesOfRows(dir, rows);
        FileListStore store;
        test::listFiles(dir, store, rows);
        test::FailingRename failing(failingCalls);
        RenameHooks hooks;
        hooks.rename = failing.function();

        const RenameReport report = renameFiles(store, AllRows, hooks);

        QVERIFY(report.hasFailures());
        disk.sort();
        QCOMPARE(test::diskState(dir), disk);
        QStringList rowKeys;
        QStringList rowPending;
        for (int i = 0; i < store.rowCount(); ++i) {
            const FileRow& row = store.row(i);
            rowKeys.push_back(row.key().mid(dir.path().size()));
            QCOMPARE(row.key(), row.folder() + row.currentName());
            if (row.hasChange())
                rowPending.push_back(row.newName());
        }
        QCOMPARE(rowKeys, keys);
        QCOMPARE(rowPending, pending);
        QStringList recorded;
        for (const HistoryEntry& entry : loadHistoryData())
            recorded.push_back(entry.oldName + u'>' + entry.newName);
        QCOMPARE(recorded, history);
        // Every line but that of a file left on its temporary name is a completed rename.
        QCOMPARE(report.renamedKeys.size(), history.size() - history.filter(y).size());
    }

    void historyThatFillsPartWayStopsTheRunAndTheUndoBringsEveryFileBack_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("linesThatFit");
        QTest::addColumn<QStringList>("disk");
        const QString y = QStringLiteral("\u00FF");
        // Lines of a swap: a>b+y, b>a, a>b; of a rotation: a>b+y, c>a, b>c, a>b. A file whose
        // final line does not fit goes back to its own name where that is free, else stays
        // on its temporary name, whose line is in the history.
        addRow("swap/no line fits", QStringList {"a>b", "b>a"}, 0, QStringList {"a=a", "b=b"});
        addRow("swap/temporary line fits", QStringList {"a>b", "b>a"}, 1, QStringList {"a=a", "b=b"});
        addRow("swap/final line does not fit", QStringList {"a>b", "b>a"}, 2,
            QStringList {"a=b", "b" + y + "=a"});
        addRow("rotation/final line does not fit", QStringList {"a>b", "b>c", "c>a"}, 3,
            QStringList {"a=c", "b" + y + "=a", "c=b"});
    }
    void historyThatFillsPartWayStopsTheRunAndTheUndoBringsEveryFileBack()
    {
        QFETCH(QStringList, rows);
        QFETCH(int, linesThatFit);
        QFETCH(QStringList, disk);
        const QString y = QStringLiteral("\u00FF");
        test::TestDir dir;
        test::createFilesOfRows(dir, rows);
        const QStringList before = test::diskState(dir);
        QStringList lines {"a>b" + y};
        for (auto row = rows.crbegin(); row != rows.crend() - 1; ++row)
            lines.push_back(*row);
        qint64 bytes = 0;
        for (const QString& line : lines.mid(0, linesThatFit))
            bytes
                += historyLine("20240102030405", dir.path(), line.section(u'>', 0, 0), line.section(u'>', 1))
                       .toUtf8()
                       .size()
                + 2;
        FileListStore store;
        test::listFiles(dir, store, rows);
        {
            test::FileSizeLimit limit(rlim_t(bytes + 1));
            QVERIFY(limit.isActive());
            QVERIFY(renameFiles(store, AllRows).hasFailures());
        }

        QCOMPARE(test::diskState(dir), disk);
        for (int i = 0; i < store.rowCount(); ++i)
            QVERIFY(QFileInfo::exists(store.row(i).key()));
        QList<HistoryEntry> entries = loadHistoryData();
        QCOMPARE(entries.size(), disk == before ? 0 : linesThatFit);
        for (HistoryEntry& entry : entries)
            entry.selected = true;
        test::ScriptedPrompt prompt({PromptAnswer::Yes});
        QVERIFY(undoSelectedRenamings(entries).failures.isEmpty());
        QCOMPARE(test::diskState(dir), before);
    }

    void fileLeftUnderItsTemporaryNameIsUndoneThroughTheHistory()
    {
        test::TestDir dir;
        FileListStore store;
        swapWhoseFinalStepFails(dir, store);

        QList<HistoryEntry> entries = loadHistoryData();
        for (HistoryEntry& entry : entries)
            entry.selected = true;
        test::ScriptedPrompt prompt({PromptAnswer::Yes});
        const HistoryReport report = undoSelectedRenamings(entries);
        QVERIFY(report.failures.isEmpty());
        QCOMPARE(report.undone, 2);
        QCOMPARE(test::diskState(dir), (QStringList {"a=a", "b=b"}));
    }

    void rowLeftUnderItsTemporaryNameIsFinishedByTheNextRun()
    {
        test::TestDir dir;
        FileListStore store;
        swapWhoseFinalStepFails(dir, store);

        QVERIFY(!renameFiles(store, AllRows).hasFailures());
        QCOMPARE(test::diskState(dir), (QStringList {"a=b", "b=a"}));
    }

private:
    test::TestDir m_data;
};

QTEST_GUILESS_MAIN(TestRenameRunFailures)
#include "test_rename_run_failures.moc"
