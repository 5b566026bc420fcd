/*
 * Expands name structures whose values come from the row's file: its times, checksum, short name,
 * EXIF block or message fields. Each test puts a row into a FileListStore, calls
 * expandNameStructure for it and compares the text. Files are either made in a temporary
 * directory, where times and contents can be set, or taken from the fixture folders. Beyond the
 * values, the tests hold that expansion neither creates nor changes files, and that an EXIF date
 * once read is kept in the row and used from there.
 */
#include <QTest>

#include <ctime>

#include "engine/ExpanderFixture.h"
#include "engine/exif_date.h"
#include "engine/name_structure_expander.h"
#include "filelist/FileListStore.h"
#include "support/TableRow.h"
#include "support/TestDir.h"

using namespace kalvo;
using kalvo::test::addRow;
using kalvo::test::TestDir;

namespace {

const QString ExifFolder = QStringLiteral(KALVO_FIXTURES "/exif/");
const QString VmgFolder = QStringLiteral(KALVO_FIXTURES "/vmg/");
const QLocale English(QLocale::English, QLocale::UnitedStates);
const QDateTime Written(QDate(2005, 3, 1), QTime(14, 5, 9), Qt::UTC);

// Sets both times on a file that is open without being written, so that closing it keeps them.
void setWrittenTimes(const QString& path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(Written, QFileDevice::FileModificationTime));
    QVERIFY(file.setFileTime(Written, QFileDevice::FileAccessTime));
}

} // namespace

// Structures that read the row's file: times, contents, short name, EXIF and message data.
class TestExpanderFileData final : public QObject {
    Q_OBJECT

private slots:
    void fileValuesComeFromTheRowsFile_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QString>("structure");
        QTest::addColumn<QString>("expected");
        addRow("date/modified", QByteArray("x"), QString("<DT(M,yyyy-mm-dd)>"), QString("2005-03-01"));
        // The pattern is upper-cased before it is formatted, so the marker comes out as PM,
        // although formatDate by itself would keep the lower case.
        addRow(
            "date/marker upper-cased", QByteArray("x"), QString("<DT(M,hh.nn am/pm)>"), QString("02.05 PM"));
        // Quotes around the arguments are dropped, and a comma inside them belongs to the pattern
        // instead of starting another argument.
        addRow("date/quoted and lower case", QByteArray("x"), QString("<dt(\"m\",\"yyyy, mmmm\")>"),
            QString("2005, March"));
        addRow("date/two placeholders", QByteArray("x"), QString("<DT(M,yyyy)>-<DT(A,yyyy)>"),
            QString("2005-2005"));
        // Both forms show the same 32 bits. 0xCBF43926 is 3421780262, which is above the signed
        // range, so the decimal form is 3421780262 - 4294967296 = -873187034.
        addRow("crc/both forms", QByteArray("123456789"), QString("<CRC32>|<crc32_d>"),
            QString("CBF43926|-873187034"));
        // The checksum of no bytes is 0, and it is written as a single digit without padding to
        // eight.
        addRow("crc/empty file", QByteArray(), QString("<CRC32>|<CRC32_D>"), QString("0|0"));
        addRow("crc/no leading zeros", QByteArray("a"), QString("<CRC32>"), QString("E8B7BE43"));
        // The short name drops the space, takes the first six letters in upper case and adds ~1.
        // The _N form is the part before the dot, and the _E form keeps the dot.
        addRow("short name/all three", QByteArray("x"), QString("<DOSNAME>|<DOSNAME_N>|<dosname_e>"),
            QString("QUARTE~1.TXT|QUARTE~1|.TXT"));
    }
    void fileValuesComeFromTheRowsFile()
    {
        QFETCH(QByteArray, contents);
        QFETCH(QString, structure);
        QFETCH(QString, expected);
        TestDir dir;
        setWrittenTimes(dir.createFile("Quarterly report.txt", contents));
        FileListStore store;
        test::setSingleRow(store, dir.path(), "Quarterly report.txt", "Quarterly report.txt");
        QCOMPARE(expandNameStructure(store, 0, structure, English), expected);
    }

    // Dates are written in local time, so the zone must be looked up for each expansion and not
    // remembered from the first one.
    void aChangedTimeZoneIsSeenByTheNextRow()
    {
        TestDir dir;
        setWrittenTimes(dir.createFile("a.txt", "x"));
        FileListStore store;
        test::setSingleRow(store, dir.path(), "a.txt", "a.txt");
        const QByteArray zone = qgetenv("TZ");
        qputenv("TZ", "UTC0");
        ::tzset();
        const QString inUtc = expandNameStructure(store, 0, "<DT(M,hh-nn)>", English);
        // In TZ strings the sign is reversed: JST-9 lies nine hours ahead of UTC, which turns
        // 14:05 into 23:05. The tzset call makes the C library take over the changed variable.
        qputenv("TZ", "JST-9");
        ::tzset();
        const QString inTokyo = expandNameStructure(store, 0, "<DT(M,hh-nn)>", English);
        // Done before the comparisons, because a failing QCOMPARE returns at once and the tests
        // after it would run in the Tokyo zone.
        qputenv("TZ", zone);
        ::tzset();
        QCOMPARE(inUtc, QString("14-05"));
        QCOMPARE(inTokyo, QString("23-05"));
    }

    // For a missing file, checksums and short names give "<ERROR>", while a date gives the zero
    // date of 1899. The directory must still be empty afterwards, since opening a file for writing
    // would create it.
    void missingFilesGiveMarkersAndAreNotCreated()
    {
        TestDir dir;
        FileListStore store;
        test::setSingleRow(store, dir.path(), "gone.txt", "gone.txt");
        QCOMPARE(expandNameStructure(store, 0, "<CRC32>|<CRC32_D>|<DOSNAME>|<DOSNAME_N>|<DOSNAME_E>"),
            QString("<ERROR>|<ERROR>|<ERROR>|<ERROR>|<ERROR>"));
        QCOMPARE(
            expandNameStructure(store, 0, "<DT(C,yyyy-mm-dd hh-nn)>", English), QString("1899-12-30 00-00"));
        QCOMPARE(dir.entries(), QStringList());
    }

    // The text is ignored here; what counts is that the directory, the bytes and the modification
    // time are the same after placeholders of each kind have tried to read the file.
    void expandingChangesNoFile()
    {
        TestDir dir;
        const QString path = dir.createFile("song.jpg", "not really a picture");
        setWrittenTimes(path);
        FileListStore store;
        test::setSingleRow(store, dir.path(), "song.jpg", "song.jpg");
        (void)expandNameStructure(store, 0,
            "<CRC32><CRC32_D><DOSNAME><DT(M,yyyy)><DT(E,yyyy)><EXIF_Make><SMS_Date><ID3_Artist><MP3_Length>");
        QCOMPARE(dir.entries(), QStringList {"song.jpg"});
        QCOMPARE(dir.read("song.jpg"), QByteArray("not really a picture"));
        QCOMPARE(QFileInfo(path).lastModified(), Written);
    }

    void exifPlaceholdersReadJpegImages_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("newName");
        QTest::addColumn<QString>("structure");
        QTest::addColumn<QString>("expected");
        addRow("size", QString("camera-le.jpg"), QString("camera-le.jpg"), QString("<EXIF_ImageWH>"),
            QString("640 x 480"));
        addRow("resolution", QString("camera-le.jpg"), QString("camera-le.jpg"),
            QString("<exif_xyresolution>"), QString("72 x 72"));
        addRow("camera", QString("camera-be.jpg"), QString("camera-be.jpg"),
            QString("<EXIF_Make>|<EXIF_Model>"), QString("Canon|PowerShot A70"));
        addRow("number and description", QString("camera-le.jpg"), QString("camera-le.jpeg"),
            QString("<EXIF_ImageNumber> <EXIF_ImageDescription>"), QString("1234 Harbour at dusk"));
        // The extension is compared without regard to case, so .JPG counts as a JPEG name just
        // like .jpg and .jpeg.
        addRow("date", QString("camera-le.jpg"), QString("camera-le.JPG"),
            QString("<DT(E,yyyy-mm-dd hh-nn-ss)>"), QString("2005-01-01 12-00-00"));
        // The file on disk is a JPEG with EXIF data, but the row's new name ends in .png, and that
        // alone makes the placeholders empty.
        addRow("judged by the new name", QString("camera-le.jpg"), QString("camera-le.png"),
            QString("[<EXIF_Make>][<DT(E,yyyy)>]"), QString("[][]"));
        // The " x " belongs to the placeholder's own text and stays when width and height are
        // empty; a missing date leaves nothing at all.
        addRow("no EXIF block", QString("plain.jpg"), QString("plain.jpg"),
            QString("[<EXIF_ImageWH>][<DT(E,yyyy)>]"), QString("[ x ][]"));
    }
    void exifPlaceholdersReadJpegImages()
    {
        QFETCH(QString, file);
        QFETCH(QString, newName);
        QFETCH(QString, structure);
        QFETCH(QString, expected);
        FileListStore store;
        test::setSingleRow(store, ExifFolder, file, newName);
        QCOMPARE(expandNameStructure(store, 0, structure, English), expected);
    }

    void exifDatesAreCachedInTheRow()
    {
        FileListStore store;
        test::setSingleRow(store, ExifFolder, "camera-le.jpg", "camera-le.jpg");
        // This first expansion reads the image and stores the date in the row, which the next line
        // checks.
        QCOMPARE(expandNameStructure(store, 0, "<DT(E,yyyy)>"), QString("2005"));
        QCOMPARE(store.row(0).exifDate(), QString("2005-01-01 12:00:00"));

        // The cache is used as it stands, and a cell that is no date gives nothing.
        store.setText(0, SubItem::ExifDate, " 2001-02-03 04:05:06 ");
        // The image says 2005, so 2001 can only come from the cell. The spaces around the stored
        // text are trimmed.
        QCOMPARE(expandNameStructure(store, 0, "<DT(E,yyyy)>"), QString("2001"));
        QCOMPARE(getExifDate(store, 0), QString("2001-02-03 04:05:06"));
        store.setText(0, SubItem::ExifDate, "garbage");
        QCOMPARE(expandNameStructure(store, 0, "[<DT(E,yyyy)>]"), QString("[]"));

        // getExifDate itself does not look at the new name: with anything.txt the date is still
        // read and cached, unlike for the EXIF placeholders.
        test::setSingleRow(store, ExifFolder, "camera-be.jpg", "anything.txt");
        QCOMPARE(getExifDate(store, 0), QString("2005-01-01 12:00:00"));
        QCOMPARE(store.row(0).exifDate(), QString("2005-01-01 12:00:00"));
        test::setSingleRow(store, ExifFolder, "plain.jpg", "plain.jpg");
        // An image without EXIF data gives an empty date, and the cell stays empty as well.
        QCOMPARE(getExifDate(store, 0), QString());
        QCOMPARE(store.row(0).exifDate(), QString());
    }

    // The camera image comes first on purpose: data held over from it would show up as "Canon" in
    // the second row, whose image has none.
    void noRowSeesAnotherRowsExifData()
    {
        FileListStore store;
        (void)store.appendRow(FileRow(ExifFolder + "camera-le.jpg", ExifFolder, "camera-le.jpg"));
        (void)store.appendRow(FileRow(ExifFolder + "plain.jpg", ExifFolder, "plain.jpg"));
        QCOMPARE(expandNameStructure(store, 0, "<EXIF_Make>"), QString("Canon"));
        QCOMPARE(expandNameStructure(store, 1, "[<EXIF_Make>]"), QString("[]"));
    }

    // Values are passed on as the message holds them, including the semicolon in "Bob;Jones". The
    // date is written with hyphens in its time, because a colon is not allowed in file names
    // everywhere.
    void messagePlaceholdersReadMessageFiles()
    {
        FileListStore store;
        test::setSingleRow(store, VmgFolder, "message-lf.vmg", "message-lf.vmg");
        QCOMPARE(
            expandNameStructure(store, 0,
                "<SMS_SenderName>|<SMS_SenderNumber>|<sms_receivername>|<SMS_ReceiverNumber>|<SMS_Date>"),
            QString("Alice Smith|+49301234567|Bob;Jones|0170 9876543|2005-05-23, 12-59-32"));
    }
};

QTEST_GUILESS_MAIN(TestExpanderFileData)
#include "test_expander_file_data.moc"
