// Renames that fail in the middle of a chain, a swap or a rotation, simulated on a real
// folder: no file is lost, every row names its file, and the history holds only renames
// that completed.
#include <algorithm>

#include <QTest>

#include "app/AppState.h"
#include "engine/RenameFixture.h"
#include "engine/rename_history.h"
#include "engine/rename_run.h"
#include "platform/file_system.h"
#include "support/FullDisk.h"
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

    void historyLineThatCannotBeWrittenIsListedAndRenamingGoesOn_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("linesThatFit");
        QTest::addColumn<QStringList>("history");
        QTest::addColumn<QStringList>("listed");
        const QString y = QStringLiteral("\u00FF");
        // Lines of a swap: a>b+y, b>a, a>b; of a rotation: a>b+y, c>a, b>c, a>b. The line of a
        // temporary name goes once its file has its final name. -1: a read-only history.
        const QStringList swap {"a>b", "b>a"};
        const QStringList rotation {"a>b", "b>c", "c>a"};
        addRow("full disk/no line fits", swap, 0, QStringList {},
            QStringList {"a>b" + y, "b>a", "b" + y + ">b"});
        addRow("full disk/temporary line fits", swap, 1, QStringList {}, QStringList {"b>a", "b" + y + ">b"});
        addRow(
            "full disk/final line does not fit", swap, 2, QStringList {"b>a"}, QStringList {"b" + y + ">b"});
        addRow("full disk/rotation's final line does not fit", rotation, 3, QStringList {"c>a", "b>c"},
            QStringList {"b" + y + ">b"});
        addRow("read-only history/rotation", rotation, -1, QStringList {},
            QStringList {"a>b" + y, "c>a", "b>c", "b" + y + ">b"});
    }
    void historyLineThatCannotBeWrittenIsListedAndRenamingGoesOn()
    {
        QFETCH(QStringList, rows);
        QFETCH(int, linesThatFit);
        QFETCH(QStringList, history);
        QFETCH(QStringList, listed);
        const QString y = QStringLiteral("\u00FF");
        test::TestDir dir;
        test::createFilesOfRows(dir, rows);
        QStringList lines {"a>b" + y};
        for (auto row = rows.crbegin(); row != rows.crend() - 1; ++row)
            lines.push_back(*row);
        qint64 room = 0;
        for (const QString& line : lines.mid(0, std::max(linesThatFit, 0)))
            room += historyLine("20240102030405", dir.path(), line.section(u'>', 0, 0), line.section(u'>', 1))
                        .toUtf8()
                        .size()
                + 2;
        // One page of a tmpfs, filled by the history's first line up to the room the run has.
        constexpr qint64 DiskSize = 4096;
        test::FullDisk disk(DiskSize);
        QVERIFY(disk.isActive());
        appState().strDataPath = disk.path();
        const QByteArray filler = historyLine("20200101000000", "/nowhere/", "x", "y").toUtf8();
        QVERIFY(replaceFileContents(
            historyFilePath(), filler + QByteArray(DiskSize - room - filler.size() - 2, 'y') + "\r\n")
                    .ok());
        if (linesThatFit < 0 && !disk.makeReadOnly())
            QSKIP("A read-only file system cannot be mounted here (mounting needs root)");
        FileListStore store;
        test::listFiles(dir, store, rows);

        const RenameReport report = renameFiles(store, AllRows);

        QStringList renamed;
        for (const QString& row : rows)
            renamed.push_back(row.section(u'>', 1) + u'=' + row.section(u'>', 0, 0));
        renamed.sort();
        QCOMPARE(test::diskState(dir), renamed);
        QCOMPARE(report.renamedKeys.size(), rows.size());
        // A read-only history is told of once, before its lines.
        QList<RenameFailure> failures = report.failures;
        if (linesThatFit < 0)
            QCOMPARE(failures.takeFirst().source, QString());
        QStringList shown;
        for (const RenameFailure& failure : failures) {
            QCOMPARE(failure.messageKey(), QStringLiteral("MsgHistoryLineNotWritten"));
            shown.push_back(
                failure.source.mid(dir.path().size()) + u'>' + failure.target.mid(dir.path().size()));
        }
        QCOMPARE(shown, listed);
        QStringList recorded;
        for (const HistoryEntry& entry : loadHistoryData().mid(1))
            recorded.push_back(entry.oldName + u'>' + entry.newName);
        QCOMPARE(recorded, history);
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
