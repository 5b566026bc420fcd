/*
 * Checks the list store and the Qt model that reports its changes to views. The tests build rows
 * from path-like keys, change the store directly, and read the outcome back from the store, the
 * model or counted notifications. Where a model takes part it is built on the store before the
 * rows go in, usually with Qt's model tester watching it, so a wrong notification fails the test
 * that caused it. Signal spies are made after the set-up, because they count from their
 * construction on. The sort tests run in pairs of data and test functions, which Qt Test joins by
 * the _data suffix.
 */
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include "core/text_helpers.h"
#include "filelist/FileListModel.h"
#include "filelist/FileListStore.h"
#include "filelist/list_items.h"

using namespace kalvo;

namespace {

// The slash stays with the folder: "/d/a.txt" gives "/d/" and "a.txt". Without a slash lastIndexOf
// returns -1, so the folder becomes empty and the name is the whole key.
FileRow makeRow(const QString& key, qint64 size = 0)
{
    const qsizetype slash = key.lastIndexOf(u'/');
    FileFacts facts;
    facts.size = size;
    return FileRow(key, key.left(slash + 1), key.mid(slash + 1), facts);
}

// The names must differ, since the store refuses a key it already holds. A failing QVERIFY returns
// from this helper only; the calling test is marked as failed but runs on.
void fill(FileListStore& store, const QStringList& names)
{
    for (const QString& name : names)
        QVERIFY(store.appendRow(makeRow("/d/" + name)));
}

// Comparing this list with an expected one checks the order and the number of rows in one step.
QStringList names(const FileListStore& store)
{
    QStringList result;
    for (int i = 0; i < store.rowCount(); ++i)
        result.push_back(store.row(i).currentName());
    return result;
}

// Counts the model's notifications of each kind.
struct ModelSignals final {
    // The spies connect here and see nothing that happened earlier, so tests create this object
    // after filling the store. The model must outlive the signals a test wants counted.
    explicit ModelSignals(FileListModel& model)
        : inserted(&model, &QAbstractItemModel::rowsInserted)
        , removed(&model, &QAbstractItemModel::rowsRemoved)
        , moved(&model, &QAbstractItemModel::rowsMoved)
        , layout(&model, &QAbstractItemModel::layoutChanged)
        , reset(&model, &QAbstractItemModel::modelReset)
        , changed(&model, &QAbstractItemModel::dataChanged)
    { }
    // Comparing the total with the count of one kind shows whether notifications of another kind
    // came along.
    int total() const
    {
        return int(
            inserted.size() + removed.size() + moved.size() + layout.size() + reset.size() + changed.size());
    }
    QSignalSpy inserted;
    QSignalSpy removed;
    QSignalSpy moved;
    QSignalSpy layout;
    QSignalSpy reset;
    QSignalSpy changed;
};

} // namespace

class TestFileListStore final : public QObject {
    Q_OBJECT

private slots:
    void keysAreUniqueAndCompareCaseSensitively()
    {
        FileListStore store;
        QVERIFY(store.appendRow(makeRow("/d/a.txt")));
        // The refused duplicate must leave no row behind; the count of 2 below covers this row and
        // the one that differs only in case.
        QVERIFY(!store.appendRow(makeRow("/d/a.txt")));
        QVERIFY(store.appendRow(makeRow("/d/A.txt")));
        QCOMPARE(store.rowCount(), 2);
        QCOMPARE(store.indexOf("/d/A.txt"), 1);
        QCOMPARE(store.indexOf("/d/missing"), -1);

        // Row 0 holds this key, so the change is refused and row 1 keeps "/d/A.txt". The accepted
        // change after it must move the lookup entry as well: the new key is found, and the old
        // one is free to be appended again.
        QVERIFY(!store.setKey(1, "/d/a.txt"));
        QVERIFY(store.setKey(1, "/e/A.txt"));
        QCOMPARE(store.indexOf("/e/A.txt"), 1);
        QVERIFY(!store.contains("/d/A.txt"));
        QVERIFY(store.appendRow(makeRow("/d/A.txt")));
    }

    void rowsOfOneFolderShareTheFolderText()
    {
        FileListStore store;
        fill(store, {"a", "b"});
        // Comparing the data pointers asks for one shared buffer, not merely for equal text.
        // makeRow cuts a new folder string for each row, so the sharing has to come from the
        // store.
        QCOMPARE(store.row(0).folder().constData(), store.row(1).folder().constData());
    }

    void removalTakesScatteredRowsInOnePass()
    {
        FileListStore store;
        FileListModel model(store);
        // The tester checks the model's answers around its signals and turns a violation into a
        // test failure. It has to exist before the rows are added to see those insertions too.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        fill(store, {"a", "b", "c", "d", "e"});
        ModelSignals spy(model);
        // This matches a, b and d, that is rows 0, 1 and 3, so the removed rows do not form one
        // block.
        const int removed = store.removeRowsIf(
            [](const FileRow& row) { return row.currentName() != "c" && row.currentName() != "e"; });
        QCOMPARE(removed, 3);
        QCOMPARE(names(store), QStringList({"c", "e"}));
        // Row e was at 4 and is now at 1, so the key lookup must have been renumbered along with
        // the rows.
        QCOMPARE(store.indexOf("/d/e"), 1);
        QVERIFY(!store.contains("/d/a"));
        // One removal signal is expected although c lay between the removed rows.
        QCOMPARE(spy.removed.size(), 1);
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.index(1, SubItem::CurrentName).data().toString(), QString("e"));

        QCOMPARE(store.removeRowsIf([](const FileRow&) { return false; }), 0);
        store.removeRow(0);
        QCOMPARE(names(store), QStringList({"e"}));
        store.clear();
        QCOMPARE(model.rowCount(), 0);
    }

    void movesLandInFrontOfOrBehindTheTarget_data()
    {
        QTest::addColumn<int>("item");
        QTest::addColumn<int>("target");
        QTest::addColumn<QStringList>("order");
        // Item and target count from 1: item 1 is A and target 3 is C. A row moved down lands
        // behind its target, and one moved up lands in front of it, so D onto B gives A, D, B, C.
        QTest::newRow("down/A onto C") << 1 << 3 << QStringList {"B", "C", "A", "D"};
        QTest::newRow("up/D onto B") << 4 << 2 << QStringList {"A", "D", "B", "C"};
        QTest::newRow("same/B onto B") << 2 << 2 << QStringList {"A", "B", "C", "D"};
        QTest::newRow("down/A onto last") << 1 << 4 << QStringList {"B", "C", "D", "A"};
    }
    void movesLandInFrontOfOrBehindTheTarget()
    {
        FileListStore store;
        FileListModel model(store);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        fill(store, {"A", "B", "C", "D"});
        // Only A is selected, so the state can be told apart from that of the other rows after the
        // move.
        store.setSelected(0, true);
        // A persistent index is updated by the model when rows move; a plain index would keep
        // pointing at row 0, whichever row is there.
        QPersistentModelIndex first = model.index(0, 0);
        QFETCH(int, item);
        QFETCH(int, target);
        QFETCH(QStringList, order);
        moveListItem(store, item, target);
        QCOMPARE(names(store), order);
        // The key lookup must agree with the new positions, also for the rows that were only
        // shifted by the move.
        for (int i = 0; i < store.rowCount(); ++i)
            QCOMPARE(store.indexOf(store.row(i).key()), i);
        // The moved row keeps its state, and views keep following it.
        QCOMPARE(model.data(first, FileListModel::KeyRole).toString(), QString("/d/A"));
        QVERIFY(store.row(first.row()).isSelected());
    }

    void sortsByColumnsWithoutRegardToCase_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("order");
        QTest::addColumn<QStringList>("expected");
        // Columns count from 1, so column 3 is sub-item 2, the current name. Runs of digits
        // compare as numbers: 9 comes before 10, and 10 before 100.
        QTest::newRow("name/natural") << 3 << 0 << QStringList {"img9", "IMG10", "img10b", "Img100"};
        QTest::newRow("name/descending") << 3 << 1 << QStringList {"Img100", "img10b", "IMG10", "img9"};
        // The sizes are 999, 1000, 1001 and 5000. Compared as plain text, 999 would come last
        // instead of first.
        QTest::newRow("size/by number") << 8 << 0 << QStringList {"IMG10", "img9", "Img100", "img10b"};
        QTest::newRow("position/unsorted") << 21 << 0 << QStringList {"img10b", "IMG10", "img9", "Img100"};
    }
    void sortsByColumnsWithoutRegardToCase()
    {
        FileListStore store;
        FileListModel model(store);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        store.appendRow(makeRow("/d/img9", 1000));
        store.appendRow(makeRow("/d/Img100", 1001));
        store.appendRow(makeRow("/d/IMG10", 999));
        store.appendRow(makeRow("/d/img10b", 5000));
        // The positions belong to the rows in the order they were appended: img9 gets 3, Img100
        // gets 4, IMG10 gets 2 and img10b gets 1.
        const QStringList positions {"000000000003", "000000000004", "000000000002", "000000000001"};
        for (int i = 0; i < 4; ++i)
            QVERIFY(store.setText(i, SubItem::Position, positions[i]));
        // Taken before the sort, so it must still lead to img9 wherever that row ends up.
        QPersistentModelIndex tracked = model.index(0, SubItem::CurrentName);

        ModelSignals spy(model);
        QFETCH(int, column);
        QFETCH(int, order);
        QFETCH(QStringList, expected);
        store.setSortOrder(SortOrder(order));
        QVERIFY(store.sortList(column));
        QCOMPARE(names(store), expected);
        // The store keeps the sub-item index, which is one less than the column passed to
        // sortList.
        QCOMPARE(store.sortKey(), column - 1);
        QCOMPARE(tracked.data().toString(), QString("img9"));
        QCOMPARE(spy.layout.size(), 1);
        // Besides the one layout change, at most one further notification may reach the views.
        QVERIFY(spy.total() <= 2);
    }

    void sortingKeepsEqualTextsInTheirOrder()
    {
        // "/x/" and "/X/" are equal when case is ignored, so the three rows tie and must stay as
        // appended. Descending order must not turn ties round either: reversing the finished list
        // would give c, a, b.
        FileListStore store;
        store.appendRow(FileRow("/x/b", "/x/", "b"));
        store.appendRow(FileRow("/X/a", "/X/", "a"));
        store.appendRow(FileRow("/x/c", "/x/", "c"));
        store.setSortKey(SubItem::Folder);
        store.sortRows();
        QCOMPARE(names(store), QStringList({"b", "a", "c"}));
        store.setSortOrder(SortOrder::Descending);
        store.sortRows();
        QCOMPARE(names(store), QStringList({"b", "a", "c"}));
    }

    void namesSortWithTheirBaseLettersInTheListsLanguage_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany);
        QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates);
    }

    void namesSortWithTheirBaseLettersInTheListsLanguage()
    {
        QFETCH(QLocale, locale);
        FileListStore store;
        store.setNumberLocale(locale);
        fill(store, {"Zebra", "Übung", "img10", "apfel2", "Ubahn", "img9", "Äpfel", "éclair", "Ende"});
        QVERIFY(store.sortList(3));
        // Accents count less than the base letters: Äpfel sorts as "apfel" and so precedes the
        // longer apfel2, and Übung comes after Ubahn because b follows a in third place. Both
        // locales must give this order.
        const QStringList ascending {
            "Äpfel", "apfel2", "éclair", "Ende", "img9", "img10", "Ubahn", "Übung", "Zebra"};
        QCOMPARE(names(store), ascending);
        // A refresh with nothing renamed keeps the order; a renamed row moves to its place.
        store.restoreSortOrder();
        QCOMPARE(names(store), ascending);
        store.setSortKey(SubItem::NewName);
        // Row 0 is Äpfel at this point. Only its new name changes, which is why the sort key was
        // switched to NewName first; "zz" belongs behind Zebra, in the last row.
        store.updateRow(0, [](FileRow& row) { row.setNewName(QStringLiteral("zz")); });
        store.restoreSortOrder();
        QCOMPARE(store.row(store.rowCount() - 1).newName(), QStringLiteral("zz"));
    }

    // The sort keeps each row's key until its text changes: a refresh must see a changed
    // time or new name, even one of the same length, and move only that row.
    void aRefreshMovesARowWhoseSortedTextChanged_data()
    {
        QTest::addColumn<int>("subItem");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("changed");
        const QStringList times {"2001-01-01 10:00:00", "2001-01-01 11:00:00", "2001-01-01 12:00:00"};
        // The changed time has the same length as the old one, so a check of the length alone
        // would miss it. At 13:00 it passes the latest of the other two, 12:00, and x must go
        // last.
        QTest::newRow("modified") << int(SubItem::Modified) << times << "2001-01-01 13:00:00";
        QTest::newRow("created") << int(SubItem::Created) << times << "2001-01-01 12:00:01";
        QTest::newRow("new name") << int(SubItem::NewName) << QStringList {"a1", "a2", "a3"} << "a4";
    }

    void aRefreshMovesARowWhoseSortedTextChanged()
    {
        QFETCH(int, subItem);
        QFETCH(QStringList, texts);
        QFETCH(QString, changed);
        FileListStore store;
        fill(store, {"x", "y", "z"});
        for (int i = 0; i < 3; ++i)
            QVERIFY(store.setText(i, subItem, texts[i]));
        // sortList takes a column counted from 1, hence the added one.
        QVERIFY(store.sortList(subItem + 1));
        QCOMPARE(names(store), QStringList({"x", "y", "z"}));
        QVERIFY(store.setText(0, subItem, changed));
        store.restoreSortOrder();
        QCOMPARE(names(store), QStringList({"y", "z", "x"}));
        // The row now at index 2 must carry the key of its new text, not the one kept from the
        // first sort.
        QCOMPARE(store.text(2, SubItem::SortKey), getNaturalSortKey(changed));
        store.restoreSortOrder();
        QCOMPARE(names(store), QStringList({"y", "z", "x"}));
    }

    void aRefreshSortsEqualKeysByFolderAndKeepsTheirOrderElse()
    {
        FileListStore store;
        // Three names tie when case is ignored: x, x and X. The folder then decides, and "/a/x"
        // and "/a/X", which tie there too, stay in the order they were appended.
        for (const char* key : {"/b/x", "/a/x", "/B/y", "/a/X"})
            store.appendRow(makeRow(QString::fromLatin1(key)));
        store.setSortKey(SubItem::CurrentName);
        store.restoreSortOrder();
        QStringList keys;
        for (int i = 0; i < store.rowCount(); ++i)
            keys.push_back(store.row(i).key());
        QCOMPARE(keys, (QStringList {"/a/x", "/a/X", "/b/x", "/B/y"}));
        store.setSortOrder(SortOrder::Descending);
        store.restoreSortOrder();
        keys.clear();
        for (int i = 0; i < store.rowCount(); ++i)
            keys.push_back(store.row(i).key());
        // Descending turns both the names and the folders round, but the full tie between "/a/x"
        // and "/a/X" keeps its order.
        QCOMPARE(keys, (QStringList {"/B/y", "/b/x", "/a/x", "/a/X"}));
    }

    void columnsWithoutAKeyAreNotSorted()
    {
        FileListStore store;
        fill(store, {"b", "a"});
        // Set beforehand so that a refused column can be seen to leave the sort key alone.
        store.setSortKey(SubItem::Position);
        // These columns stand for sub-items -1, 0, 8, 19 and 21; the first and the last lie
        // outside the valid range 0 to 20.
        for (const int column : {0, 1, 9, 20, 22}) {
            QVERIFY(!store.sortList(column));
            QCOMPARE(names(store), QStringList({"b", "a"}));
            QCOMPARE(store.sortKey(), int(SubItem::Position));
        }
    }

    void batchesReportOnceForManyChanges()
    {
        FileListStore store;
        FileListModel model(store);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        ModelSignals spy(model);
        {
            // The batch ends with the inner block. Until its destructor runs, the store already
            // holds the new rows while the model still reports none, as the check inside the block
            // shows.
            FileListStore::UpdateBatch batch(store);
            for (int i = 0; i < 250; ++i) {
                QVERIFY(store.appendRow(makeRow(QString("/d/f%1").arg(i))));
                QVERIFY(store.setText(i, SubItem::NewName, "x"));
            }
            QCOMPARE(model.rowCount(), 0);
            store.setSortKey(SubItem::CurrentName);
            store.sortRows();
        }
        QCOMPARE(model.rowCount(), 250);
        QCOMPARE(spy.inserted.size(), 1);
        // The 250 insertions, 250 text changes and the sort add up to one insertion signal and one
        // other notification.
        QCOMPARE(spy.total(), 2);
        QCOMPARE(model.index(249, SubItem::NewName).data().toString(), QString("x"));

        // A fresh set of spies starts at zero, so the batch above does not count here.
        ModelSignals later(model);
        store.updateRows([](FileRow& row) { row.setNewName("y"); });
        QCOMPARE(later.changed.size(), 1);
        QCOMPARE(later.total(), 1);
    }

    void modelShowsSubItemsAndHeadersSetFromOutside()
    {
        FileListStore store;
        store.setNumberLocale(QLocale(QLocale::English));
        FileListModel model(store);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        store.appendRow(makeRow("/d/a.txt", 1234567));
        // One column for each of the sub-items 0 to 20.
        QCOMPARE(model.columnCount(), 21);
        QCOMPARE(model.index(0, SubItem::Size).data().toString(), QString("1,234,567"));
        // The tag is padded with zeros to twelve digits, so comparing tags as text orders them by
        // number; the shown text with its commas would not.
        QCOMPARE(model.index(0, SubItem::Size).data(FileListModel::SortTagRole).toString(),
            QString("000001234567"));
        QCOMPARE(model.index(0, SubItem::Folder).data().toString(), QString("/d/"));
        QSignalSpy headers(&model, &QAbstractItemModel::headerDataChanged);
        QVERIFY(model.setHeaderData(3, Qt::Horizontal, "New name"));
        // Section 21 is the first one past the end. The single header signal counted below shows
        // that the refused call announces nothing.
        QVERIFY(!model.setHeaderData(21, Qt::Horizontal, "x"));
        QCOMPARE(model.headerData(3, Qt::Horizontal).toString(), QString("New name"));
        QCOMPARE(headers.size(), 1);
    }
};

// Runs on a core application without a GUI, so no display is needed. The class has Q_OBJECT inside
// a .cpp file, so its moc output must be included after it.
QTEST_GUILESS_MAIN(TestFileListStore)
#include "test_file_list_store.moc"
