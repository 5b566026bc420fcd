/*
 * Checks how a refresh turns pending new names into a preview: folder counts, change marks,
 * positions, sorting and undo levels. The tests fill a store from path keys, change names through
 * the store, call refreshPreviewRows and then read both its result and the rows. Renames, undos
 * and rejects are followed by a refresh before the change count, the marks or the undo offer are
 * read. The last test puts a FileListModel over the store and counts the signals that reach a
 * view.
 */
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include "filelist/FileListModel.h"
#include "filelist/FileListStore.h"
#include "filelist/list_items.h"
#include "filelist/preview_refresh.h"

using namespace kalvo;

namespace {

// Splits the key after its last slash, so "/d/a" gives the folder "/d/" and the name "a". The row
// starts with as many undo levels as the store already uses, which keeps late rows at the same
// depth as the others. A QVERIFY that fails in here leaves only this helper; the calling test runs
// on.
void addRow(FileListStore& store, const QString& key)
{
    const qsizetype slash = key.lastIndexOf(u'/');
    FileRow row(key, key.left(slash + 1), key.mid(slash + 1));
    row.startUndoHistory(store.lngUndoLevels());
    QVERIFY(store.appendRow(std::move(row)));
}

// A renaming action: every new name gets the suffix, then the preview is refreshed.
PreviewRefreshResult act(FileListStore& store, const QString& suffix)
{
    // Builds on the new name, not the current one, so actions pile up: "a" becomes "a1", then
    // "a12", while the current name stays "a".
    store.updateRows([&](FileRow& row) { row.setNewName(row.newName() + suffix); });
    return refreshPreviewRows(store, ListViewStyle::Details);
}

QStringList newNames(const FileListStore& store)
{
    QStringList names;
    for (int i = 0; i < store.rowCount(); ++i)
        names.push_back(store.row(i).newName());
    return names;
}

QStringList currentNames(const FileListStore& store)
{
    QStringList names;
    for (int i = 0; i < store.rowCount(); ++i)
        names.push_back(store.row(i).currentName());
    return names;
}

} // namespace

class TestPreviewRefresh final : public QObject {
    Q_OBJECT

private slots:
    void emptyListCountsNothingAndEnablesNothing()
    {
        FileListStore store;
        const PreviewRefreshResult result = refreshPreviewRows(store, ListViewStyle::Details);
        QCOMPARE(result.rowCount, 0);
        QCOMPARE(result.lngDirCount, 0);
        QVERIFY(!result.hasRows() && !result.canTakeChanges() && !result.canUndo());
    }

    void foldersAreCountedExactlyOnceEach_data()
    {
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<int>("folders");
        QTest::newRow("folders/a a b") << QStringList {"/a/1", "/a/2", "/b/3"} << 2;
        // Folders are told apart by case, so "/a/" and "/A/" count as two.
        QTest::newRow("case/a and A") << QStringList {"/a/1", "/A/2"} << 2;
        // Counting the changes between neighbouring rows, in the order added, would give three
        // here, as "/A/" stands between the two "/a/" rows.
        QTest::newRow("case/not adjacent after sorting") << QStringList {"/a/1", "/A/2", "/a/3"} << 2;
        // The folders are "/", "/a/" and "/a/b/": a subfolder counts on its own, and "/1" and "/4"
        // share the root.
        QTest::newRow("nested/root and below") << QStringList {"/1", "/a/2", "/a/b/3", "/4"} << 3;
    }
    void foldersAreCountedExactlyOnceEach()
    {
        QFETCH(QStringList, keys);
        QFETCH(int, folders);
        FileListStore store;
        for (const QString& key : keys)
            addRow(store, key);
        QCOMPARE(refreshPreviewRows(store, ListViewStyle::Details).lngDirCount, folders);
        QCOMPARE(store.lngDirCount(), folders);
    }

    void refreshMarksRowsWritesPositionsAndResetsTheCounter()
    {
        FileListStore store;
        for (const char* key : {"/d/a", "/d/b", "/d/c"})
            addRow(store, key);
        store.countAddedFile();
        store.setText(1, SubItem::NewName, "B");
        const PreviewRefreshResult result = refreshPreviewRows(store, ListViewStyle::Details);
        QCOMPARE(result.lngChanged, 1);
        QVERIFY(result.canTakeChanges());
        QVERIFY(store.row(1).isMarked());
        QVERIFY(!store.row(0).isMarked());
        // Positions start at one and read as twelve digits, so row index 2 gives "000000000003"
        // and comparing them as text agrees with comparing them as numbers.
        QCOMPARE(store.text(2, SubItem::Position), QString("000000000003"));
        QCOMPARE(store.addedFilesCounter(), 0);
        // The item text depends on the style passed to the refresh: empty for Details, the new
        // name for Icons.
        QCOMPARE(store.text(1, SubItem::ItemText), QString());
        refreshPreviewRows(store, ListViewStyle::Icons);
        QCOMPARE(store.text(1, SubItem::ItemText), QString("B"));
    }

    void levelsArePushedOnlyWhenAChangedRowMovedOn()
    {
        FileListStore store;
        addRow(store, "/d/a");
        addRow(store, "/d/b");
        store.setText(0, SubItem::NewName, "A");
        PreviewRefreshResult result = refreshPreviewRows(store, ListViewStyle::Details);
        QVERIFY(result.undoLevelPushed);
        QCOMPARE(result.lngUndoLevels, 1);
        QCOMPARE(store.text(0, SubItem::FirstUndoLevel), QString("a"));
        // The unchanged row gets a level too, holding its own name. With equal depth in both rows,
        // one undo takes the whole list back by one action.
        QCOMPARE(store.text(1, SubItem::FirstUndoLevel), QString("b"));

        // The row still counts as changed, but its new name "A" equals the snapshot of the last
        // refresh, so no level is due.
        result = refreshPreviewRows(store, ListViewStyle::Details);
        QVERIFY(!result.undoLevelPushed);
        // Back to the current name everywhere: no changed row differs from its snapshot.
        store.setText(0, SubItem::NewName, "a");
        // "a" does differ from the snapshot "A", yet a row counts as changed only while its new
        // name differs from its current one. The level pushed first stays.
        result = refreshPreviewRows(store, ListViewStyle::Details);
        QVERIFY(!result.undoLevelPushed);
        QCOMPARE(result.lngChanged, 0);
        QCOMPARE(result.lngUndoLevels, 1);
    }

    // A long list is worked on in parts side by side; it counts, marks and pushes as a whole.
    void aLongListIsRefreshedAsOneWhole_data()
    {
        QTest::addColumn<int>("changedRow");
        // No row index equals -1, so the comparisons below then expect no mark and no level
        // anywhere.
        QTest::newRow("no row changed") << -1;
        QTest::newRow("first row changed") << 0;
        QTest::newRow("a row in the middle changed") << 12345;
        QTest::newRow("last row changed") << 19999;
    }
    void aLongListIsRefreshedAsOneWhole()
    {
        QFETCH(int, changedRow);
        FileListStore store;
        // Sorting by position keeps the rows as added. The checks below need that, since they take
        // row i to be the i-th row added.
        store.setSortKey(SubItem::Position);
        // Folders of 1,000 rows, and one folder again at the end, far from its first rows.
        for (int i = 0; i < 20000; ++i)
            addRow(store, QString("/f%1/%2").arg(i < 19500 ? i / 1000 : 0).arg(i));
        if (changedRow >= 0)
            store.setText(changedRow, SubItem::NewName, "x");
        const PreviewRefreshResult result = refreshPreviewRows(store, ListViewStyle::Details);
        // Rows 0 to 19499 fill "/f0/" to "/f19/" (19499 / 1000 = 19) and the last 500 return to
        // "/f0/". Adding up separate counts for parts of the list would count "/f0/" twice.
        QCOMPARE(result.lngDirCount, 20);
        QCOMPARE(result.lngChanged, changedRow >= 0 ? 1 : 0);
        QCOMPARE(result.undoLevelPushed, changedRow >= 0);
        for (int i = 0; i < store.rowCount(); ++i) {
            const FileRow& row = store.row(i);
            QCOMPARE(row.isMarked(), i == changedRow);
            QCOMPARE(row.position(), i + 1);
            QCOMPARE(row.undoLevelCount(), changedRow >= 0 ? 1 : 0);
            // Holds whether or not a level was pushed, so the next refresh compares with the names
            // of this one.
            QCOMPARE(row.snapshot(), row.newName());
        }
    }

    void undoReturnsTwoActionsAndOffersNoThird()
    {
        FileListStore store;
        addRow(store, "/d/a");
        // Leaves "a1" with the level "a"; the second action leaves "a12" with the levels "a1" and
        // "a".
        act(store, "1");
        QCOMPARE(act(store, "2").lngUndoLevels, 2);
        // A row added now gets the depth in use.
        addRow(store, "/d/late");
        QCOMPARE(store.row(1).undoLevelCount(), 2);
        // The late row's levels hold its own name, so it stays "late" while the first row steps
        // back.
        undoNewNames(store);
        QCOMPARE(newNames(store), QStringList({"a1", "late"}));
        undoNewNames(store);
        const PreviewRefreshResult result = refreshPreviewRows(store, ListViewStyle::Details);
        QCOMPARE(newNames(store), currentNames(store));
        QVERIFY(!result.undoLevelPushed);
        QVERIFY(!result.canUndo());
    }

    void elevenActionsKeepTenLevels()
    {
        FileListStore store;
        addRow(store, "/d/a");
        // The suffixes run 1 to 9, then 0 and 1. The eleventh action needs an eleventh level, and
        // the oldest one, "a", drops out.
        for (int action = 1; action <= 11; ++action)
            act(store, QString::number(action % 10));
        QCOMPARE(store.lngUndoLevels(), 10);
        for (int step = 0; step < 10; ++step) {
            undoNewNames(store);
            // This refresh must push no level, although the name still differs from the current
            // "a"; otherwise ten undos would not end at "a1".
            refreshPreviewRows(store, ListViewStyle::Details);
        }
        // Ten steps back reach the first action's name, not the name before it.
        QCOMPARE(newNames(store), QStringList({"a1"}));
        // The offer to undo follows the levels left, not the pending change: "a1" still differs
        // from "a".
        QVERIFY(!refreshPreviewRows(store, ListViewStyle::Details).canUndo());
    }

    void undoGivesARowWithoutLevelsItsCurrentName()
    {
        FileListStore store;
        addRow(store, "/d/a");
        addRow(store, "/d/b");
        act(store, "x");
        // Only the second row was renamed: its levels are gone, the first row keeps one.
        store.updateRow(1, [](FileRow& row) {
            // Set before the reject, so that the current and the new name are both "bx" when the
            // levels go.
            row.setCurrentName(row.newName());
            row.reject();
        });
        // The depth reported is that of the deepest row: the first has one level, the second none.
        QCOMPARE(refreshPreviewRows(store, ListViewStyle::Details).lngUndoLevels, 1);
        undoNewNames(store);
        QCOMPARE(newNames(store), QStringList({"a", "bx"}));
        QCOMPARE(refreshPreviewRows(store, ListViewStyle::Details).lngChanged, 0);
    }

    void rejectThrowsAwayEveryPendingName()
    {
        FileListStore store;
        addRow(store, "/d/a");
        addRow(store, "/d/b");
        act(store, "1");
        act(store, "2");
        rejectNewNames(store);
        const PreviewRefreshResult result = refreshPreviewRows(store, ListViewStyle::Details);
        QCOMPARE(newNames(store), currentNames(store));
        QCOMPARE(result.lngChanged, 0);
        QVERIFY(!result.canUndo());
        QVERIFY(!store.row(0).isMarked());
    }

    void refreshKeepsTheChosenOrder()
    {
        FileListStore store;
        for (const char* key : {"/b/x3", "/a/x2", "/b/x10"})
            addRow(store, key);
        // Unsorted: the order of the last refresh survives, whatever the folders.
        store.setSortKey(SubItem::Position);
        refreshPreviewRows(store, ListViewStyle::Details);
        // Places count from one: "x3" goes from the first place to the third, and the other two
        // move up.
        moveListItem(store, 1, 3);
        refreshPreviewRows(store, ListViewStyle::Details);
        QCOMPARE(currentNames(store), QStringList({"x2", "x10", "x3"}));
        // Sorted by new name: the sort follows the names the action produced.
        store.setSortKey(SubItem::NewName);
        store.setText(0, SubItem::NewName, "x99");
        refreshPreviewRows(store, ListViewStyle::Details);
        // Digits compare as numbers, so "x3" comes before "x10"; plain text order would put "x10"
        // first.
        QCOMPARE(newNames(store), QStringList({"x3", "x10", "x99"}));
        // No sort column chosen: the rows stay in folder order.
        store.setSortKey(0);
        refreshPreviewRows(store, ListViewStyle::Details);
        QCOMPARE(currentNames(store), QStringList({"x2", "x3", "x10"}));
    }

    void refreshIsReportedAsOneOperation()
    {
        FileListStore store;
        FileListModel model(store);
        // Checks the model's signals and indexes as the store changes and turns a broken model
        // rule into a test failure.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        for (const char* key : {"/b/1", "/a/2", "/c/3"})
            addRow(store, key);
        // Sorted by folder, so that the refresh moves rows.
        store.setSortKey(SubItem::Folder);
        // The spies start after the rows were added and the sort key set, so only the action and
        // its refresh are counted.
        QSignalSpy layout(&model, &QAbstractItemModel::layoutChanged);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        act(store, "x");
        QCOMPARE(layout.size(), 1);
        QCOMPARE(changed.size(), 2); // the action itself, then the refresh
        QCOMPARE(model.index(0, SubItem::NewName).data().toString(), QString("2x"));
        QCOMPARE(model.index(0, SubItem::NewName).data(FileListModel::MarkedRole).toBool(), true);
    }
};

QTEST_GUILESS_MAIN(TestPreviewRefresh)
#include "test_preview_refresh.moc"
