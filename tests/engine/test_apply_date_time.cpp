/*
 * Tests applyDateTime, which puts a file time or an EXIF date into the new names of the rows in
 * scope. A test fills a temporary folder with files, lists them in a FileListStore, runs the
 * action and compares the rows' new names with the expected ones. Files have to be in place before
 * the action runs, because it reads their times from disk at that point. An EXIF date already held
 * in a row is used without a look at the picture.
 */
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include "app/AppState.h"
#include "engine/ApplyFixture.h"
#include "engine/apply_actions.h"
#include "support/TableRow.h"
#include "support/TestDir.h"

using namespace kalvo;
using kalvo::test::addRow;
using kalvo::test::fillRows;
using kalvo::test::newNames;
using kalvo::test::TestDir;

namespace {

// KALVO_FIXTURES must expand to a plain string literal, as it is joined with the text behind it at
// compile time.
const QString ExifFolder = QStringLiteral(KALVO_FIXTURES "/exif/");
// The two times differ in every field, so a mix-up of last write and last access shows whatever
// the format.
const QDateTime Written(QDate(2005, 3, 1), QTime(14, 5, 9));
const QDateTime Accessed(QDate(2006, 7, 8), QTime(9, 10, 11));

// Sets both times on a file that is open without being written, so that closing it keeps them.
void setTimes(const QString& path)
{
    // ReadWrite leaves the content alone, while WriteOnly by itself would empty the file. The file
    // closes when it goes out of scope, after both times are set.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(Written, QFileDevice::FileModificationTime));
    QVERIFY(file.setFileTime(Accessed, QFileDevice::FileAccessTime));
}

// The test folder with a text file "photo.jpg" of known times and two copies of pictures:
// "camera.jpg" with an EXIF date and "plain.jpg" without.
void fillFolder(const TestDir& dir)
{
    // The name promises a picture but the content is text, which the row "exif/not a picture"
    // relies on.
    setTimes(dir.createFile("photo.jpg", "not a picture"));
    QVERIFY(QFile::copy(ExifFolder + "camera-le.jpg", dir.filePath("camera.jpg")));
    QVERIFY(QFile::copy(ExifFolder + "plain.jpg", dir.filePath("plain.jpg")));
}

// Leaves the name part in place: the last two members are the replace flag and the replacement
// text, so the order of the values matters.
DateTimeInsert dateInsert(
    DateSource source, const QString& format, DatePosition position, const QString& separator = {})
{
    return DateTimeInsert {source, format, position, separator, false, QString()};
}

// Month names and AM/PM depend on the locale, so a fixed one keeps "March" and "PM" the same on
// any machine. Tests whose dates are digits only do without it.
ApplyEnvironment english()
{
    ApplyEnvironment environment;
    environment.locale = QLocale(QLocale::English, QLocale::UnitedStates);
    return environment;
}

} // namespace

// The date action: file times and EXIF dates before or after the name part.
class TestApplyDateTime final : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test function and each data row, so that state changed by one does not
    // reach the next.
    void init() { resetAppState(); }

    // Source and position are plain numbers here, so that a value outside the enum such as 7 can
    // be passed. Sources 1, 2 and 3 are last write, last access and EXIF date; positions 1 and 2
    // are before and after the name.
    void datesGoBeforeOrAfterTheName_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("source");
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<bool>("replaceName");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<QString>("expected");
        // In the action's formats mm is the month and nn the minutes: "yyyymmdd hhnnss" turns
        // 2006-07-08 09:10:11 into "20060708 091011".
        const QString day = "yyyy-mm-dd";
        addRow("last write/after, no separator", QString("photo.jpg"), 1, day, 2, QString(), false, QString(),
            QString("photo2005-03-01.jpg"));
        addRow("last write/before with separator", QString("photo.jpg"), 1, day, 1, QString(" - "), false,
            QString(), QString("2005-03-01 - photo.jpg"));
        addRow("last access/after", QString("photo.jpg"), 2, QString("yyyymmdd hhnnss"), 2, QString("_"),
            false, QString(), QString("photo_20060708 091011.jpg"));
        // The emptied name part still gets its separator: nothing, then "_", then the date.
        addRow("replace/by nothing", QString("photo.jpg"), 1, day, 2, QString("_"), true, QString(),
            QString("_2005-03-01.jpg"));
        addRow("replace/by a name, before", QString("photo.jpg"), 1, QString("dd mmmm yyyy"), 1, QString(" "),
            true, QString("Holiday"), QString("01 March 2005 Holiday.jpg"));
        addRow("replace/text without the box", QString("photo.jpg"), 1, day, 2, QString("_"), false,
            QString("Holiday"), QString("photo_2005-03-01.jpg"));
        addRow("exif/after", QString("camera.jpg"), 3, QString("yyyymmdd hhnnss"), 2, QString("_"), false,
            QString(), QString("camera_20050101 120000.jpg"));
        addRow("exif/before, replaced", QString("camera.jpg"), 3, QString("hh-nn AM/PM"), 1, QString(" "),
            true, QString("shot"), QString("12-00 PM shot.jpg"));
        // Without a date the name stays whole, with no separator added. The same holds for the two
        // rows that follow.
        addRow("exif/picture without EXIF", QString("plain.jpg"), 3, day, 2, QString("_"), false, QString(),
            QString("plain.jpg"));
        addRow("exif/not a picture", QString("photo.jpg"), 3, day, 2, QString("_"), false, QString(),
            QString("photo.jpg"));
        addRow("unknown source", QString("photo.jpg"), 7, day, 2, QString("_"), false, QString(),
            QString("photo.jpg"));
    }
    void datesGoBeforeOrAfterTheName()
    {
        QFETCH(QString, file);
        QFETCH(int, source);
        QFETCH(QString, format);
        QFETCH(int, position);
        QFETCH(QString, separator);
        QFETCH(bool, replaceName);
        QFETCH(QString, replacement);
        QFETCH(QString, expected);
        TestDir dir;
        fillFolder(dir);
        FileListStore store;
        fillRows(store, dir.path(), {file});
        const DateTimeInsert insert {static_cast<DateSource>(source), format,
            static_cast<DatePosition>(position), separator, replaceName, replacement};
        applyDateTime(store, ApplyScope::All, insert, english());
        QCOMPARE(store.row(0).newName(), expected);
        // The action changes only the new names in the list; the files on disk keep theirs.
        QCOMPARE(dir.entries(), QStringList({"camera.jpg", "photo.jpg", "plain.jpg"}));
    }

    void creationTimeIsTheBirthTimeOrTheUnreadTime()
    {
        TestDir dir;
        const QString path = dir.createFile("new.txt", "x");
        // Some file systems record no birth time, and birthTime() is then invalid. The test has to
        // pass on both kinds.
        const QDateTime birth = QFileInfo(path).birthTime();
        FileListStore store;
        fillRows(store, dir.path(), {"new.txt"});
        applyDateTime(store, ApplyScope::All,
            dateInsert(DateSource::Creation, "yyyy-mm-dd", DatePosition::BeforeName, "_"));
        // QDateTime wants MM for the month, where the action's own format takes mm. 1980-01-01 is
        // what the action writes when there is no birth time.
        const QString date = birth.isValid() ? birth.toString("yyyy-MM-dd") : QString("1980-01-01");
        QCOMPARE(store.row(0).newName(), date + "_new.txt");
    }

    void exifDatesAreReadOnceAndKeptInTheRow()
    {
        TestDir dir;
        fillFolder(dir);
        FileListStore store;
        // gone.jpg is never created, so its year 2001 can come only from the text set in the row
        // below, which is accepted with blanks around it.
        fillRows(store, dir.path(), {"camera.jpg", "gone.jpg"});
        store.setText(1, SubItem::ExifDate, " 2001-02-03 04:05:06 ");
        applyDateTime(
            store, ApplyScope::All, dateInsert(DateSource::ExifDate, "yyyy", DatePosition::AfterName, "_"));
        QCOMPARE(newNames(store), QStringList({"camera_2005.jpg", "gone_2001.jpg"}));
        // The date read from the picture is stored in the row in full, although the format asked
        // for the year only.
        QCOMPARE(store.row(0).exifDate(), QString("2005-01-01 12:00:00"));

        // A picture found without a date is not read again for the same row.
        fillRows(store, dir.path(), {"plain.jpg"});
        applyDateTime(
            store, ApplyScope::All, dateInsert(DateSource::ExifDate, "yyyy", DatePosition::AfterName, "_"));
        // QFile::copy does not overwrite, so the old file has to go first. The new plain.jpg does
        // hold a date: a second read would give plain_2005.jpg.
        QVERIFY(QFile::remove(dir.filePath("plain.jpg")));
        QVERIFY(QFile::copy(ExifFolder + "camera-le.jpg", dir.filePath("plain.jpg")));
        applyDateTime(
            store, ApplyScope::All, dateInsert(DateSource::ExifDate, "yyyy", DatePosition::AfterName, "_"));
        QCOMPARE(store.row(0).newName(), QString("plain.jpg"));
    }

    void rowsWhoseTimesCannotBeReadKeepTheirNames()
    {
        TestDir dir;
        fillFolder(dir);
        FileListStore store;
        fillRows(store, dir.path(), {"photo.jpg", "gone.txt", "plain.jpg"});
        // Removed after its row was made, while gone.txt never existed. Both rows keep their names
        // without a stray separator.
        QVERIFY(QFile::remove(dir.filePath("plain.jpg")));
        applyDateTime(
            store, ApplyScope::All, dateInsert(DateSource::LastWrite, "yyyy", DatePosition::AfterName, "_"));
        QCOMPARE(newNames(store), QStringList({"photo_2005.jpg", "gone.txt", "plain.jpg"}));
    }

    void onlyRowsInTheScopeGetADate()
    {
        TestDir dir;
        fillFolder(dir);
        FileListStore store;
        fillRows(store, dir.path(), {"photo.jpg", "camera.jpg"});
        // Selecting camera.jpg takes it out of the Unselected scope. The date stands directly
        // before "photo" because dateInsert's default separator is empty.
        store.setSelected(1, true);
        applyDateTime(store, ApplyScope::Unselected,
            dateInsert(DateSource::LastWrite, "yyyy", DatePosition::BeforeName));
        QCOMPARE(newNames(store), QStringList({"2005photo.jpg", "camera.jpg"}));
        QCOMPARE(store.row(1).exifDate(), QString());
    }
};

// Runs on QCoreApplication, so no display is needed. The moc file is included because the Q_OBJECT
// class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestApplyDateTime)
#include "test_apply_date_time.moc"
