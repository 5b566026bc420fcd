/*
 * Checks a single list row: how its sub-items read and write as text, who owns the memory of its
 * strings, and how its undo levels move. Most tests build a row directly and compare its texts;
 * two go through the store, because the ownership of names and the copying of a row into a
 * snapshot and back show only there. In the undo tests the new name is set first and the level
 * pushed afterwards, and stepping back runs that sequence in reverse.
 */
#include <QLocale>
#include <QTest>

#include "filelist/FileListStore.h"
#include "filelist/FileRow.h"
#include "filelist/list_items.h"

using namespace kalvo;

namespace {

// No facts are passed, so size and times keep their defaults. "/a" gives the folder "/" and the
// name "a".
FileRow makeRow(const QString& key)
{
    const qsizetype slash = key.lastIndexOf(u'/');
    return FileRow(key, key.left(slash + 1), key.mid(slash + 1));
}

} // namespace

class TestFileRow final : public QObject {
    Q_OBJECT

private slots:
    void newRowReadsBackInTheListFormat()
    {
        FileFacts facts;
        // The digits are year, month, day, hour, minute and second in one number, so this reads
        // back as 2024-01-02 03:04:05. The modified time is left unset and shows as 1980-01-01
        // 00:00:00.
        facts.created = 20240102030405;
        facts.size = 1234567;
        const FileRow row("/m/a.jpg", "/m/", "a.jpg", facts);
        const QLocale english(QLocale::English, QLocale::UnitedStates);
        // The place in this list is the sub-item index, 0 to 20. The name appears at 2, 3 and 9,
        // since a new row starts without a change.
        const QStringList expected {"", "/m/", "a.jpg", "a.jpg", "2024-01-02 03:04:05", "1980-01-01 00:00:00",
            "", "1,234,567", "", "a.jpg", "", "", "", "", "", "", "", "", "", "", ""};
        for (int k = 0; k <= SubItem::Last; ++k)
            QCOMPARE(row.text(k, english), expected[k]);
        QCOMPARE(row.sizeTag(), QString("000001234567"));
        QCOMPARE(row.text(SubItem::Size, QLocale::c()), QString("1234567"));
    }

    void namesOutliveTheTextsTheyWereMadeOf()
    {
        FileListStore store;
        {
            QString key = QString("/n/") + "photo.jpg";
            // fromRawData borrows the characters without owning them. Offset 3 skips "/n/" and 9
            // is the length of "photo.jpg", so this name is the tail of its own key.
            QVERIFY(store.appendRow(FileRow(key, "/n/", QString::fromRawData(key.constData() + 3, 9))));
            // A borrowed name that is no tail of its key is copied, never kept borrowed.
            QString other = QString("/n/") + "other.jpg";
            QVERIFY(store.appendRow(FileRow("/n/x", "/n/", QString::fromRawData(other.constData() + 3, 9))));
            // fill writes in place when nothing else shares the buffer, so a name still borrowed
            // from it would now read as "#########". The end of the block then releases both
            // strings.
            other.fill(u'#');
            key.fill(u'#');
        }
        // Replaces the very key that the first name was cut from. The name must survive this and
        // stay "photo.jpg", as setKey changes the key alone.
        QVERIFY(store.setKey(0, "/n/renamed.jpg"));
        QString grown = store.row(0).currentName();
        // Appending to a copy must not write into the text the row still holds.
        grown.append(u'!');
        store.updateRow(0, [&](FileRow& row) { row.setNewName(row.newName() + "2"); });
        QCOMPARE(store.row(0).key(), QString("/n/renamed.jpg"));
        QCOMPARE(store.row(0).currentName(), QString("photo.jpg"));
        QCOMPARE(store.row(0).newName(), QString("photo.jpg2"));
        QCOMPARE(store.row(1).currentName(), QString("other.jpg"));
        QCOMPARE(grown, QString("photo.jpg!"));
    }

    void sizesKeepTheirTwelveDigitTag_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("tag");
        QTest::newRow("empty/zero") << qint64(0) << "0"
                                    << "000000000000";
        QTest::newRow("small/999") << qint64(999) << "999"
                                   << "000000000999";
        QTest::newRow("grouped/1000") << qint64(1000) << "1,000"
                                      << "000000001000";
        // Twelve digits are a minimum width: a longer number is kept whole, not cut.
        QTest::newRow("large/past twelve digits") << qint64(1234567890123) << "1,234,567,890,123"
                                                  << "1234567890123";
    }
    void sizesKeepTheirTwelveDigitTag()
    {
        QFETCH(qint64, size);
        FileRow row = makeRow("/a");
        row.setSize(size);
        QFETCH(QString, english);
        QFETCH(QString, tag);
        QCOMPARE(row.text(SubItem::Size, QLocale(QLocale::English)), english);
        QCOMPARE(row.sizeTag(), tag);
    }

    void writtenSubItemsReadBackOrAreRefused_data()
    {
        QTest::addColumn<int>("subItem");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("time/valid") << 4 << "2023-12-31 23:59:58" << true;
        QTest::newRow("time/default") << 5 << "1980-01-01 00:00:00" << true;
        // The shape is right but February has no 30th, so the date itself must be checked as well.
        QTest::newRow("time/no date") << 4 << "2023-02-30 10:00:00" << false;
        QTest::newRow("time/other shape") << 5 << "31.12.2023 23:59" << false;
        QTest::newRow("size/text refused") << 7 << "12" << false;
        QTest::newRow("sort key/any text") << 8 << "abc000000000000001" << true;
        QTest::newRow("position/twelve digits") << 20 << "000000000042" << true;
        // An empty position is accepted, while text that is no number is refused.
        QTest::newRow("position/empty") << 20 << "" << true;
        QTest::newRow("position/not a number") << 20 << "x" << false;
        QTest::newRow("level/ten") << 19 << "old.txt" << true;
        // One past the last sub-item; reading it must work too, since the test compares the text
        // before and after.
        QTest::newRow("outside/21") << 21 << "x" << false;
    }
    void writtenSubItemsReadBackOrAreRefused()
    {
        QFETCH(int, subItem);
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        FileRow row = makeRow("/a");
        // Kept to show that a refused write leaves the old text in place.
        const QString before = row.text(subItem, QLocale::c());
        QCOMPARE(row.setText(subItem, text), accepted);
        QCOMPARE(row.text(subItem, QLocale::c()), accepted ? text : before);
    }

    void undoLevelsPushAndStepBackThroughTenLevels()
    {
        FileRow row = makeRow("/f/a");
        // Eleven pushes are one more than the row keeps. After the last one the new name is n11
        // and levels 1 to 10 hold n10 down to n1.
        for (int action = 1; action <= 11; ++action) {
            row.setNewName(QString("n%1").arg(action));
            row.pushUndoLevel();
        }
        QCOMPARE(row.undoLevelCount(), MaxUndoLevels);
        QCOMPARE(row.undoLevel(1), QString("n10"));
        // The state before the first action fell off the end.
        QCOMPARE(row.undoLevel(10), QString("n1"));
        // The first step back goes from n11 to n10 and the tenth ends at n1, with no level left.
        for (int step = 10; step >= 1; --step) {
            row.stepBack();
            QCOMPARE(row.newName(), QString("n%1").arg(step));
            QCOMPARE(row.snapshot(), row.newName());
        }
        QCOMPARE(row.undoLevelCount(), 0);
    }

    void stepBackWithoutALevelGivesTheCurrentNameBack()
    {
        FileRow row = makeRow("/f/a.txt");
        row.setNewName("b.txt");
        // The snapshot equals the new name, so the a.txt expected below can come only from the
        // current name.
        row.setSnapshot("b.txt");
        row.stepBack();
        QCOMPARE(row.newName(), QString("a.txt"));
        QCOMPARE(row.snapshot(), QString("a.txt"));
        QVERIFY(!row.hasChange());
    }

    void rejectAndStartOfHistory()
    {
        FileRow row = makeRow("/f/a");
        // Fills the first three levels with the current name; the fourth stays empty.
        row.startUndoHistory(3);
        QCOMPARE(row.undoLevelCount(), 3);
        QCOMPARE(row.text(SubItem::FirstUndoLevel + 2, QLocale::c()), QString("a"));
        QCOMPARE(row.text(SubItem::FirstUndoLevel + 3, QLocale::c()), QString());
        // A change of case alone counts as a change.
        row.setNewName("A");
        QVERIFY(row.hasChange());
        row.reject();
        QCOMPARE(row.newName(), QString("a"));
        QCOMPARE(row.snapshot(), QString("a"));
        QCOMPARE(row.undoLevelCount(), 0);
    }

    void snapshotsRecreateARowWithEverySubItem()
    {
        FileListStore store;
        FileFacts facts;
        facts.size = 4096;
        facts.modified = 20200304050607;
        FileRow row("/p/x.jpg", "/p/", "x.jpg", facts);
        row.startUndoHistory(2);
        row.setNewName("y.jpg");
        row.setExifDate("2005-03-01 14:05:09");
        row.setMarked(true);
        row.setSelected(true);
        QVERIFY(store.appendRow(std::move(row)));
        // Item positions count from 1 here, while the store's rows count from 0, so this copies
        // row 0.
        const ListItemData data = copyListItem(store, 1);
        QCOMPARE(data.Key, QString("/p/x.jpg"));
        QCOMPARE(data.Index, 1);
        // Sub-item 0 is held in Text, so SubItems starts with sub-item 1 and sub-item k is found
        // at k - 1.
        QCOMPARE(data.SubItems.size(), 20);
        QCOMPARE(data.SubItems[SubItem::Size - 1].Tag.toString(), QString("000000004096"));
        QCOMPARE(data.ForeColor, ChangedRowColor);

        // The row has to go first: its key must be free before the snapshot can be inserted. The
        // last check shows the refusal while the key is taken.
        store.removeRow(0);
        QVERIFY(insertListItem(store, data, 1).ok());
        for (int k = 0; k <= SubItem::Last; ++k)
            QCOMPARE(store.text(0, k), k == 0 ? data.Text : data.SubItems[k - 1].Text);
        QVERIFY(store.row(0).isMarked());
        QVERIFY(store.row(0).isSelected());
        QVERIFY(!insertListItem(store, data, 1).ok());
    }
};

// The moc output included below defines the meta-object of the class above, through which Qt Test
// finds the private slots to run.
QTEST_GUILESS_MAIN(TestFileRow)
#include "test_file_row.moc"
