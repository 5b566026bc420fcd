#include <QTest>

#include "app/AppState.h"
#include "engine/RenameFixture.h"
#include "engine/rename_history.h"
#include "engine/rename_run.h"
#include "platform/file_system.h"
#include "support/TableRow.h"

using namespace kalvo;
using test::addRow;

namespace {

const QString Y = QStringLiteral("\u00FF");

// Every row names its file on disk: its key is its folder and current name, and the file is
// there unless it was missing before the run (`missing`, by the row's old name).
void verifyRowsMatchDisk(const FileListStore& store, const QStringList& missing = {})
{
    for (int i = 0; i < store.rowCount(); ++i) {
        const FileRow& row = store.row(i);
        QCOMPARE(row.key(), row.folder() + row.currentName());
        QVERIFY2(QFileInfo::exists(row.key()) || missing.contains(row.currentName()), qPrintable(row.key()));
    }
}

QStringList pendingNewNames(const FileListStore& store)
{
    QStringList names;
    for (int i = 0; i < store.rowCount(); ++i) {
        if (store.row(i).hasChange())
            names.push_back(store.row(i).newName());
    }
    return names;
}

} // namespace

class TestRenameRun final : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        resetAppState();
        appState().strDataPath = m_data.path();
        QFile::remove(m_data.filePath("renamed.zqp"));
    }

    void fullRunRenamesInAWorkableOrderAndNeverReplaces_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("disk");
        QTest::addColumn<QStringList>("failures");
        QTest::addColumn<QStringList>("pending");
        const QStringList none;
        addRow("simple/one file", QStringList {"a"}, QStringList {"a>b"}, QStringList {"b=a"}, none, none);
        addRow("chain/first in list moves onto second", QStringList {"a", "b"}, QStringList {"a>b", "b>c"},
            QStringList {"b=a", "c=b"}, none, none);
        addRow("chain/second in list moves first", QStringList {"a", "b"}, QStringList {"b>c", "a>b"},
            QStringList {"b=a", "c=b"}, none, none);
        addRow("swap/two files", QStringList {"a", "b"}, QStringList {"a>b", "b>a"},
            QStringList {"a=b", "b=a"}, none, none);
        addRow("rotation/three files", QStringList {"a", "b", "c"}, QStringList {"a>b", "b>c", "c>a"},
            QStringList {"a=c", "b=a", "c=b"}, none, none);
        addRow("blocked/target outside the list", QStringList {"a", "x"}, QStringList {"a>x"},
            QStringList {"a=a", "x=x"}, QStringList {"MsgText05"}, QStringList {"x"});
        addRow("blocked/chain onto a blocked row", QStringList {"a", "b", "x"}, QStringList {"a>b", "b>x"},
            QStringList {"a=a", "b=b", "x=x"}, QStringList {"MsgText05", "MsgText05"},
            QStringList {"b", "x"});
        addRow("blocked/target held by a listed file that stays", QStringList {"a", "b"},
            QStringList {"a>b", "b"}, QStringList {"a=a", "b=b"}, QStringList {"MsgText05"},
            QStringList {"b"});
        addRow("duplicate/two rows want one name", QStringList {"a", "b"}, QStringList {"a>c", "b>c"},
            QStringList {"b=b", "c=a"}, QStringList {"MsgText05"}, QStringList {"c"});
        addRow("case/only the case changes", QStringList {"a.txt"}, QStringList {"a.txt>A.txt"},
            QStringList {"A.txt=a.txt"}, none, none);
        addRow("case/the other case is another file", QStringList {"a.txt", "A.txt"},
            QStringList {"a.txt>A.txt"}, QStringList {"A.txt=A.txt", "a.txt=a.txt"},
            QStringList {"MsgText05"}, QStringList {"A.txt"});
        addRow("case/target free beside its other case", QStringList {"a", "B"}, QStringList {"a>b"},
            QStringList {"B=B", "b=a"}, none, none);
        addRow("blocked/subfolder holds the name", QStringList {"a", "sub/x"}, QStringList {"a>sub"},
            QStringList {"a=a", "sub/"}, QStringList {"MsgTargetIsFolder"}, QStringList {"sub"});
        addRow("missing/listed file is gone", QStringList {"b"}, QStringList {"a>c", "b>d"},
            QStringList {"d=b"}, QStringList {"MsgText11"}, QStringList {"c"});
        // The usual temporary name is taken: the swap takes another one.
        addRow("temporary/name already taken", QStringList {"a", "b", "b" + Y}, QStringList {"a>b", "b>a"},
            QStringList {"a=b", "b=a", "b" + Y + "=b" + Y}, none, none);
        addRow("chain/needs no temporary name", QStringList {"a", "b", "b" + Y}, QStringList {"a>b", "b>c"},
            QStringList {"b=a", "b" + Y + "=b" + Y, "c=b"}, none, none);
        // The swap's temporary name is the new name of a later row: it is free again by then.
        addRow("temporary/new name of a later row", QStringList {"a", "b", "c"},
            QStringList {"a>b", "b>a", "c>b" + Y}, QStringList {"a=b", "b=a", "b" + Y + "=c"}, none, none);
    }
    void fullRunRenamesInAWorkableOrderAndNeverReplaces()
    {
        QFETCH(QStringList, files);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, disk);
        QFETCH(QStringList, failures);
        QFETCH(QStringList, pending);
        test::TestDir dir;
        test::createFiles(dir, files);
        FileListStore store;
        test::listFiles(dir, store, rows);

        const RenameReport report = renameFiles(store, AllRows);

        disk.sort();
        QCOMPARE(test::diskState(dir), disk);
        QCOMPARE(test::failureKeys(report), failures);
        QCOMPARE(pendingNewNames(store), pending);
        QStringList missing;
        for (const QString& row : rows) {
            if (!files.contains(row.section(u'>', 0, 0)))
                missing.push_back(row.section(u'>', 0, 0));
        }
        verifyRowsMatchDisk(store, missing);
        QCOMPARE(report.renamedKeys.size(), rows.filter(QStringLiteral(">")).size() - pending.size());
    }

    void chainsRenameEachFileOnceAndCyclesTakeOneTemporaryName_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("renames");
        addRow("chain/in list order", QStringList {"a>b", "b>c", "c>d", "d>e"}, 4);
        addRow("chain/in reverse list order", QStringList {"d>e", "c>d", "b>c", "a>b"}, 4);
        addRow("chain/middle first", QStringList {"b>c", "a>b", "c>d"}, 3);
        addRow("cycle/swap", QStringList {"a>b", "b>a"}, 3);
        addRow("cycle/rotation of four", QStringList {"a>b", "b>c", "c>d", "d>a"}, 5);
        addRow("cycle/two rotations and a chain", QStringList {"a>b", "b>a", "c>d", "d>e", "e>c", "x>y"}, 8);
    }
    void chainsRenameEachFileOnceAndCyclesTakeOneTemporaryName()
    {
        QFETCH(QStringList, rows);
        QFETCH(int, renames);
        test::TestDir dir;
        QStringList files;
        QStringList expected;
        for (const QString& row : rows) {
            files.push_back(row.section(u'>', 0, 0));
            expected.push_back(row.section(u'>', 1) + u'=' + row.section(u'>', 0, 0));
        }
        test::createFiles(dir, files);
        FileListStore store;
        test::listFiles(dir, store, rows);
        test::FailingRename counting({});
        RenameHooks hooks;
        hooks.rename = counting.function();

        QVERIFY(!renameFiles(store, AllRows, hooks).hasFailures());

        QCOMPARE(counting.calls(), renames);
        expected.sort();
        QCOMPARE(test::diskState(dir), expected);
        verifyRowsMatchDisk(store);
    }

    void refusedNamesAreListedAndTheirFilesStay_data()
    {
        QTest::addColumn<QString>("newName");
        QTest::addColumn<QString>("key");
        addRow("refused/empty", QString(), QStringLiteral("MsgNameEmpty"));
        addRow("refused/dot", QStringLiteral("."), QStringLiteral("MsgNameDots"));
        addRow("refused/dot dot", QStringLiteral(".."), QStringLiteral("MsgNameDots"));
        addRow("refused/slash", QStringLiteral("AC/DC"), QStringLiteral("MsgNameSlash"));
        addRow("refused/nul", QStringLiteral("x") + QChar(u'\0') + QStringLiteral("y"),
            QStringLiteral("MsgNameSlash"));
        addRow("refused/too long", QString(256, u'n'), QStringLiteral("MsgNameTooLong"));
        addRow("refused/too long in bytes", QString(128, u'\u00E9'), QStringLiteral("MsgNameTooLong"));
        addRow("refused/lone high surrogate", QStringLiteral("x") + QChar(0xD83D),
            QStringLiteral("MsgNameNotText"));
        addRow("refused/lone low surrogate", QString(QChar(0xDE00)) + QStringLiteral("x"),
            QStringLiteral("MsgNameNotText"));
    }
    void refusedNamesAreListedAndTheirFilesStay()
    {
        QFETCH(QString, newName);
        QFETCH(QString, key);
        test::TestDir dir;
        test::createFiles(dir, {"a", "b"});
        FileListStore store;
        test::listFiles(dir, store, {"a", "b>c"});
        store.updateRow(0, [&](FileRow& row) { row.setNewName(newName); });

        for (const int row : {AllRows, 0}) {
            const RenameReport report = renameFiles(store, row);
            QCOMPARE(test::failureKeys(report), QStringList {key});
            QCOMPARE(report.failures.first().source, dir.path() + "a");
        }
        QCOMPARE(test::diskState(dir), (QStringList {"a=a", "c=b"}));
        QCOMPARE(store.row(0).newName(), newName);
        verifyRowsMatchDisk(store);
    }

    void aRenamedRowLosesItsUndoLevelsAndCountsInTheStatus()
    {
        test::TestDir dir;
        test::createFiles(dir, {"a", "b"});
        FileListStore store;
        test::listFiles(dir, store, {"a>b", "b>a"});
        store.updateRows([](FileRow& row) {
            row.setSnapshot("older");
            row.setUndoLevel(1, "oldest");
        });
        QList<int> counts;
        int yields = 0;
        RenameHooks hooks;
        hooks.showRenamedCount = [&](int count) { counts.push_back(count); };
        hooks.yieldToEvents = [&] { ++yields; };

        const RenameReport report = renameFiles(store, AllRows, hooks);

        QVERIFY(!report.hasFailures());
        QCOMPARE(counts, (QList<int> {1, 2}));
        // One folder, and once after the targets were claimed.
        QCOMPARE(yields, 2);
        QCOMPARE(report.renamedKeys, (QStringList {dir.path() + "a", dir.path() + "b"}));
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(store.row(i).snapshot(), store.row(i).newName());
            QCOMPARE(store.row(i).undoLevelCount(), 0);
        }
    }

    void historyRecordsCompletedRenamesWithTheirFinalNames()
    {
        appState().boolProtocolRen = true;
        test::TestDir dir;
        test::createFiles(dir, {"a", "b", "x"});
        FileListStore store;
        test::listFiles(dir, store, {"a>b", "b>a", "x>say \"hi\"\n|.txt"});

        QVERIFY(!renameFiles(store, AllRows).hasFailures());

        const QList<HistoryEntry> entries = loadHistoryData();
        QCOMPARE(entries.size(), 3);
        QStringList recorded;
        for (const HistoryEntry& entry : entries) {
            QVERIFY(entry.complete && entry.fileFound);
            QCOMPARE(entry.folder, dir.path());
            QCOMPARE(entry.stamp.size(), 14);
            recorded.push_back(entry.oldName + u'>' + entry.newName);
        }
        // The swap's first row finishes as soon as the other has made room, under its final
        // name, before the rows after the swap.
        QCOMPARE(recorded, (QStringList {"b>a", "a>b", "x>say \"hi\"\n|.txt"}));
        QVERIFY(fileExists(dir.filePath("say \"hi\"\n|.txt")));
    }

    void historyFileIsCreatedButNotWrittenWhenTheOptionIsOff()
    {
        test::TestDir dir;
        test::createFiles(dir, {"a"});
        FileListStore store;
        test::listFiles(dir, store, {"a>b"});
        QVERIFY(!renameFiles(store, AllRows).hasFailures());
        QFile history(m_data.filePath("renamed.zqp"));
        QVERIFY(history.exists());
        QCOMPARE(history.size(), 0);
    }

    void historyThatCannotBeOpenedIsListedAndRenamingGoesOn_data()
    {
        QTest::addColumn<bool>("keepsHistory");
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("disk");
        QTest::addColumn<QStringList>("failures");
        const QString open = QStringLiteral("MsgHistoryNotOpened");
        const QString line = QStringLiteral("MsgHistoryLineNotWritten");
        // The history that cannot be opened is told once, and with the option on each rename
        // whose line it cannot hold is told too.
        addRow(
            "history on/full run", true, AllRows, QStringList {"b=a", "d=c"}, QStringList {open, line, line});
        addRow("history on/one-row run", true, 0, QStringList {"b=a", "c=c"}, QStringList {open, line});
        addRow("history off/full run", false, AllRows, QStringList {"b=a", "d=c"}, QStringList {open});
    }
    void historyThatCannotBeOpenedIsListedAndRenamingGoesOn()
    {
        QFETCH(bool, keepsHistory);
        QFETCH(int, row);
        QFETCH(QStringList, disk);
        QFETCH(QStringList, failures);
        appState().boolProtocolRen = keepsHistory;
        appState().strDataPath = m_data.filePath("missing folder");
        test::TestDir dir;
        test::createFiles(dir, {"a", "c"});
        FileListStore store;
        test::listFiles(dir, store, {"a>b", "c>d"});
        const RenameReport report = renameFiles(store, row);
        QCOMPARE(test::failureKeys(report), failures);
        QCOMPARE(report.failures.first().source, QString());
        // Each line with the paths of its rename, which was done.
        const QStringList sources {"a", "c"};
        const QStringList targets {"b", "d"};
        for (qsizetype i = 1; i < report.failures.size(); ++i) {
            QCOMPARE(report.failures[i].source, dir.filePath(sources[i - 1]));
            QCOMPARE(report.failures[i].target, dir.filePath(targets[i - 1]));
        }
        QCOMPARE(test::diskState(dir), disk);
        for (int i = 0; i < store.rowCount(); ++i)
            QCOMPARE(store.row(i).key(), dir.path() + disk[i].section(u'=', 0, 0));
    }

    void historyLineIsNeverGluedToALineWithoutEnding()
    {
        appState().boolProtocolRen = true;
        QVERIFY(replaceFileContents(m_data.filePath("renamed.zqp"), "20200101000000\"/f/\"o\"n").ok());
        test::TestDir dir;
        test::createFiles(dir, {"a"});
        FileListStore store;
        test::listFiles(dir, store, {"a>b"});
        QVERIFY(!renameFiles(store, AllRows).hasFailures());
        const QList<HistoryEntry> entries = loadHistoryData();
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries[0].newName, QStringLiteral("n"));
        QCOMPARE(entries[1].newName, QStringLiteral("b"));
    }

    void oneRowRunRenamesDirectlyAndRewritesTheUndoCells()
    {
        appState().boolProtocolRen = true;
        test::TestDir dir;
        test::createFiles(dir, {"a", "b", "c"});
        FileListStore store;
        test::listFiles(dir, store, {"a>b", "b>a", "c>d"});
        store.updateRows([](FileRow& row) {
            row.setSnapshot("s");
            row.setUndoLevel(2, "l");
        });

        // Its target exists: no temporary name, the failure is listed, the cells stay.
        RenameReport report = renameFiles(store, 0);
        QCOMPARE(test::failureKeys(report), QStringList {"MsgText05"});
        QCOMPARE(report.failures.first().target, dir.path() + "b");
        QCOMPARE(store.row(0).snapshot(), QStringLiteral("s"));

        report = renameFiles(store, 2);
        QVERIFY(!report.hasFailures());
        QVERIFY(report.renamedKeys.isEmpty());
        QCOMPARE(store.row(2).key(), dir.path() + "d");
        QCOMPARE(store.row(2).snapshot(), QStringLiteral("d"));
        QCOMPARE(store.row(2).undoLevel(1), QString());
        QCOMPARE(store.row(2).undoLevel(2), QStringLiteral("d"));
        QCOMPARE(test::diskState(dir), (QStringList {"a=a", "b=b", "d=c"}));
        QCOMPARE(loadHistoryData().size(), 1);
    }

    void oneRowRunNeverTakesAPathAnotherRowHolds()
    {
        test::TestDir dir;
        test::createFiles(dir, {"a"});
        FileListStore store;
        // The listed "b" was deleted behind the program's back; its row still names it.
        test::listFiles(dir, store, {"a>b", "b>c"});
        const RenameReport report = renameFiles(store, 0);
        QCOMPARE(test::failureKeys(report), QStringList {"MsgText05"});
        QCOMPARE(test::diskState(dir), QStringList {"a=a"});
        QCOMPARE(store.row(0).key(), dir.path() + "a");
    }

    void renamedRowsCanBeRemovedFromTheList()
    {
        test::TestDir dir;
        test::createFiles(dir, {"a", "b", "x"});
        FileListStore store;
        test::listFiles(dir, store, {"a>b", "b>a", "x>a"});
        const RenameReport report = renameFiles(store, AllRows);
        QCOMPARE(test::failureKeys(report), QStringList {"MsgText05"});
        QCOMPARE(removeRenamedRows(store, report.renamedKeys), 2);
        QCOMPARE(store.rowCount(), 1);
        QCOMPARE(store.row(0).currentName(), QStringLiteral("x"));
    }

    void failureMessagesPutThePathsInOnePass()
    {
        const RenameFailure failure {ErrorCode::Other, "/f/100%2", "/f/b", "Input/output error"};
        QCOMPARE(failure.messageKey(), QStringLiteral("MsgText06"));
        QCOMPARE(notRenamedMessage(failure, [](const QString&) { return QStringLiteral("%1 to %2."); }),
            QStringLiteral("\"/f/100%2\" to \"/f/b\".   System text: Input/output error"));
        const RenameFailure exists {ErrorCode::TargetExists, "/a", "/b", "File exists"};
        QCOMPARE(notRenamedMessage(exists), QStringLiteral("MsgText05"));
    }

    // A reason in the system's own words carries "System text: " already, which the window's
    // separator says as well: the message says it once, as it always did.
    void aReasonInTheSystemsWordsReadsOnceAfterSystemText()
    {
        test::TestDir dir;
        test::createFiles(dir, {"a"});
        FileListStore store;
        test::listFiles(dir, store, {"a>b"});
        RenameHooks hooks;
        hooks.rename
            = [](const QString& from, const QString&) -> Result<void> { return errorFromErrno(EXDEV, from); };
        const RenameReport report = renameFiles(store, AllRows, hooks);
        QCOMPARE(report.failures.size(), 1);
        const QString paths = QStringLiteral("\"%1\" to \"%2\".").arg(dir.filePath("a"), dir.filePath("b"));
        const auto lookup = [](const QString&) { return QStringLiteral("%1 to %2."); };
        QCOMPARE(notRenamedMessage(report.failures[0], lookup),
            paths + QStringLiteral("   System text: Invalid cross-device link"));
        QCOMPARE(undoFailureMessage(report.failures[0], lookup),
            paths + QStringLiteral("\n\nSystem text: Invalid cross-device link"));
        QCOMPARE(test::diskState(dir), QStringList {"a=a"});
    }

private:
    test::TestDir m_data;
};

QTEST_GUILESS_MAIN(TestRenameRun)
#include "test_rename_run.moc"
