/*
 * Checks how a file's creation, last access and last write times are read, set and shifted, using
 * real files in a temporary folder. A typical test stamps a new file with known times, calls the
 * function under test, then reads the stamps back through the test helpers, independently of the
 * code being tested. Settings go in as a triple ordered creation, last access, last write, where
 * an empty setting leaves its time alone. Fake list rows supply exif dates and receive the
 * refreshed texts. Date arithmetic is tested without files, and the last test switches the time
 * zone to pin the daylight saving rules.
 */
#include <sys/stat.h>

#include <QDir>
#include <QTest>

#include "FakeFileListRows.h"
#include "file_stamps.h"
#include "support/ScopedTimeZone.h"
#include "support/TestDir.h"
#include "tools/file_times.h"

using namespace kalvo;
using test::secsOf;

namespace {
// The two stamps differ in every field, so mixing up last write and last access cannot pass by
// chance.
const char* const Modified = "2010-05-06 07:08:09";
const char* const Accessed = "2011-01-02 03:04:05";
// An offset reads sign, years, months, days, hours, minutes, seconds. This one moves nothing, so a
// test that uses it sees the bare source time.
const QString Neutral = QStringLiteral("+00:00:00:00:00:00");
const QString OneHour = QStringLiteral("+00:00:00:01:00:00");

DateValue date(const char* text)
{
    // The result is dereferenced unchecked, so pass only text that parses as a date.
    return *DateValue::fromText(QString::fromLatin1(text));
}
} // namespace

// Qt Test runs each private slot as a test, and repeats it for each row set up by the slot of the
// same name ending in _data. No state is shared: a test that needs files makes its own TestDir.
class TestFileTimes final : public QObject {
    Q_OBJECT

private slots:
    void readsTheTimesOfAFileToWholeSeconds()
    {
        test::TestDir dir;
        const QString path = dir.createFile("a.txt", "x");
        // The extra 0.7 second must be cut off, not rounded: the last write has to read 07:08:09,
        // not 07:08:10.
        QVERIFY(test::setStamps(path, secsOf(Accessed), secsOf(Modified), 700000000));
        const auto times = getFileTimes(path);
        QVERIFY(times.ok());
        QCOMPARE(times->lastWrite.toText(), QString::fromLatin1(Modified));
        QCOMPARE(times->lastAccess.toText(), QString::fromLatin1(Accessed));
        if (times->hasCreation)
            QVERIFY(qAbs(times->creation.toSecsSinceEpoch().value_or(0) - QDateTime::currentSecsSinceEpoch())
                < 600);
        else
            QCOMPARE(times->creation, UnreadFileTime);
    }

    void refusesWhatIsNoRegularFile_data()
    {
        // These names must match what the test body creates: folder and pipe exist there,
        // missing.txt does not.
        QTest::addColumn<QString>("name");
        QTest::newRow("folder") << "folder";
        QTest::newRow("fifo") << "pipe";
        QTest::newRow("missing") << "missing.txt";
        QTest::newRow("empty path") << "";
    }
    void refusesWhatIsNoRegularFile()
    {
        QFETCH(QString, name);
        test::TestDir dir;
        QVERIFY(QDir().mkpath(dir.filePath("folder")));
        // Opening a pipe with no other end normally blocks, so code that opened the path before
        // checking its kind could hang on this row.
        QVERIFY(::mkfifo(QFile::encodeName(dir.filePath("pipe")).constData(), 0600) == 0);
        // An empty name must stay an empty path; joined to the test folder it would no longer test
        // that case.
        const QString path = name.isEmpty() ? QString() : dir.filePath(name);
        const qint64 before = test::modificationStamp(path);

        QVERIFY(!getFileTimes(path).ok());
        QVERIFY(!setSingleFileTime(path, FileTime::LastWrite, date(Modified)).ok());
        // This function returns a list of errors instead of a single result, so a refusal shows as
        // a list that is not empty.
        const QList<Error> problems = setFileTimes(0, path, {{}, {}, {date(Modified), {}}});
        QVERIFY(!problems.isEmpty());
        // Folder and pipe have stamps that could be changed, so this proves that the refusal left
        // them alone.
        QCOMPARE(test::modificationStamp(path), before);
    }

    void writesOneTimeAndLeavesTheOther_data()
    {
        // FileTime goes through the table as an int and is cast back in the test.
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("access");
        QTest::addColumn<QString>("modification");
        // One column holds the newly written date and the other the stamp the file started with,
        // so a call that also disturbed the second time would fail.
        QTest::newRow("last write") << int(FileTime::LastWrite) << Accessed << "2020-02-29 23:59:58";
        QTest::newRow("last access") << int(FileTime::LastAccess) << "2020-02-29 23:59:58" << Modified;
    }
    void writesOneTimeAndLeavesTheOther()
    {
        QFETCH(int, which);
        QFETCH(QString, access);
        QFETCH(QString, modification);
        test::TestDir dir;
        const QString path = dir.createFile("a.txt", "x");
        QVERIFY(test::setStamps(path, secsOf(Accessed), secsOf(Modified)));
        QVERIFY(setSingleFileTime(path, FileTime(which), date("2020-02-29 23:59:58")).ok());
        QCOMPARE(test::stampText(test::accessStamp(path)), access);
        QCOMPARE(test::stampText(test::modificationStamp(path)), modification);
    }

    void reportsThatTheCreationTimeCannotBeSet()
    {
        test::TestDir dir;
        const QString path = dir.createFile("a.txt", "x");
        QVERIFY(test::setStamps(path, secsOf(Accessed), secsOf(Modified)));
        // Setting the creation time must be refused with a message that names it, because the user
        // has to learn which of the three times was not written.
        const auto single = setSingleFileTime(path, FileTime::Creation, date("2001-01-01 00:00:00"));
        QVERIFY(!single.ok());
        QVERIFY(single.error().message.contains(QLatin1String("creation time")));

        // The other times of the same call are still written.
        const QList<Error> problems = setFileTimes(0, path,
            {{date("2001-01-01 00:00:00"), {}}, {date("2002-02-02 00:00:00"), {}},
                {date("2003-03-03 00:00:00"), {}}});
        // Three times were asked for and one is refused, so exactly one error comes back, carrying
        // the path. The two checks below show that the refusal does not stop the rest.
        QCOMPARE(problems.size(), 1);
        QCOMPARE(problems.first().path, path);
        QCOMPARE(test::stampText(test::accessStamp(path)), QString("2002-02-02 00:00:00"));
        QCOMPARE(test::stampText(test::modificationStamp(path)), QString("2003-03-03 00:00:00"));
    }

    void shiftsDatesByOffsets_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("offset");
        QTest::addColumn<QString>("expected");
        // Months are added first and surplus days run on: 31 January plus a month is 31 February,
        // three days past the 28th, so 3 March. In 2004 February has 29 days, which gives 2 March.
        QTest::newRow("month end/31 January plus a month") << "2005-01-31 12:00:00"
                                                           << "+00:01:00:00:00:00"
                                                           << "2005-03-03 12:00:00";
        QTest::newRow("month end/in a leap year") << "2004-01-31 12:00:00"
                                                  << "+00:01:00:00:00:00"
                                                  << "2004-03-02 12:00:00";
        // 29 February 2005 does not exist and runs on to 1 March; four years on, 2008 has the day
        // again. Subtracting a year follows the same rule and also ends on 1 March.
        QTest::newRow("leap day/plus a year") << "2004-02-29 08:00:00"
                                              << "+01:00:00:00:00:00"
                                              << "2005-03-01 08:00:00";
        QTest::newRow("leap day/plus four years") << "2004-02-29 08:00:00"
                                                  << "+04:00:00:00:00:00"
                                                  << "2008-02-29 08:00:00";
        QTest::newRow("leap day/minus a year") << "2004-02-29 08:00:00"
                                               << "-01:00:00:00:00:00"
                                               << "2003-03-01 08:00:00";
        // One day back from 1 March 2004 is 29 February 01:30, and two more hours back cross
        // midnight to the 28th, 23:30.
        QTest::newRow("minus a day and two hours over midnight") << "2004-03-01 01:30:00"
                                                                 << "-00:00:01:02:00:00"
                                                                 << "2004-02-28 23:30:00";
        QTest::newRow("months/into the next year") << "2005-11-15 00:00:00"
                                                   << "+00:03:00:00:00:00"
                                                   << "2006-02-15 00:00:00";
        // Month 2 minus 3 is -1, which counts back past December (0) to November of the year
        // before.
        QTest::newRow("months/into the year before") << "2005-02-15 00:00:00"
                                                     << "-00:03:00:00:00:00"
                                                     << "2004-11-15 00:00:00";
        QTest::newRow("days/before the first of the month") << "2005-03-01 00:00:00"
                                                            << "-00:00:01:00:00:00"
                                                            << "2005-02-28 00:00:00";
        QTest::newRow("time/carries into a new year") << "2005-12-31 23:00:00"
                                                      << "+00:00:00:02:00:00"
                                                      << "2006-01-01 01:00:00";
        QTest::newRow("time/minutes and seconds") << "2005-06-01 10:00:00"
                                                  << "+00:00:00:00:59:59"
                                                  << "2005-06-01 10:59:59";
        // Each field has its own value, so two swapped fields would show: month 1 + 2 = 3, day 1 +
        // 3 = 4, and the time becomes 04:05:06.
        QTest::newRow("all fields") << "2000-01-01 00:00:00"
                                    << "+01:02:03:04:05:06"
                                    << "2001-03-04 04:05:06";
        QTest::newRow("neutral") << "2005-06-01 10:00:00"
                                 << "+00:00:00:00:00:00"
                                 << "2005-06-01 10:00:00";
        // Only a plus sign adds. The leading blank here takes the day off, just as a minus would.
        QTest::newRow("sign/anything else subtracts") << "2005-06-01 10:00:00"
                                                      << " 00:00:01:00:00:00"
                                                      << "2005-05-31 10:00:00";
        // The unreadable year and day fields count as 0 while the month field still works, so June
        // becomes July. An empty offset likewise changes nothing and is no error.
        QTest::newRow("malformed/fields without digits are 0") << "2005-06-01 10:00:00"
                                                               << "+xx:01:yy:00:00:00"
                                                               << "2005-07-01 10:00:00";
        QTest::newRow("malformed/empty") << "2005-06-01 10:00:00"
                                         << ""
                                         << "2005-06-01 10:00:00";
        // Twelve hours more would be the first moment of the year 10000. Outside the years 100 to
        // 9999 there is no result, written here as an empty expected text.
        QTest::newRow("range/past the year 9999") << "9999-12-31 12:00:00"
                                                  << "+00:00:00:12:00:00"
                                                  << "";
        QTest::newRow("range/before the year 100") << "0100-06-01 00:00:00"
                                                   << "-01:00:00:00:00:00"
                                                   << "";
    }
    void shiftsDatesByOffsets()
    {
        QFETCH(QString, start);
        QFETCH(QString, offset);
        QFETCH(QString, expected);
        const auto shifted = addDateOffset(*DateValue::fromText(start), offset);
        // A missing result is turned into an empty string, so the range rows can be compared like
        // the others.
        QCOMPARE(shifted ? shifted->toText() : QString(), expected);
    }

    void setsATimeFromEachChoice_data()
    {
        // A choice is a number: small whole codes name a source, other values are a fixed date
        // counted in days. That is why the last row can pass days() in the same column.
        QTest::addColumn<double>("choice");
        QTest::addColumn<QString>("exifDate");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("problems");
        QTest::newRow("0/leave") << 0.0 << "" << Modified << 0;
        QTest::newRow("2/last write with offset") << 2.0 << ""
                                                  << "2010-05-06 08:08:09" << 0;
        QTest::newRow("3/last access with offset") << 3.0 << ""
                                                   << "2011-01-02 04:04:05" << 0;
        // The source here is the exif date, not the file: 06:07:08 plus the hour gives 07:07:08.
        QTest::newRow("4/exif date with offset") << 4.0 << "2003-04-05 06:07:08"
                                                 << "2003-04-05 07:07:08" << 0;
        // Having no exif date is not an error, but an exif text that cannot be read is reported
        // once. Either way the file keeps its time.
        QTest::newRow("4/no exif date leaves it") << 4.0 << "" << Modified << 0;
        QTest::newRow("4/unreadable exif date leaves it") << 4.0 << "soon" << Modified << 1;
        QTest::newRow("fixed date ignores the offset") << date("1999-12-31 23:59:59").days() << ""
                                                       << "1999-12-31 23:59:59" << 0;
    }
    void setsATimeFromEachChoice()
    {
        QFETCH(double, choice);
        QFETCH(QString, exifDate);
        QFETCH(QString, expected);
        QFETCH(int, problems);
        test::TestDir dir;
        const QString path = dir.createFile("a.jpg", "x");
        QVERIFY(test::setStamps(path, secsOf(Accessed), secsOf(Modified)));
        test::FakeFileListRows rows;
        const int row = rows.addRow(path, false, exifDate);

        // All rows pass the one hour offset; the rows for a fixed date and for "leave" show that
        // it has no effect there.
        const auto found = setFileTimes(row, path, {{}, {}, {DateValue(choice), OneHour}}, &rows);
        QCOMPARE(found.size(), problems);
        QCOMPARE(test::stampText(test::modificationStamp(path)), expected);
        QCOMPARE(test::stampText(test::accessStamp(path)), QString::fromLatin1(Accessed));
        // The list row must show the file's time after the call, even where nothing was written.
        QCOMPARE(rows.row(row).modified, expected);
        // The exif date is fetched once for the choice that needs it and not at all for others.
        QCOMPARE(rows.row(row).exifFetches, choice == 4.0 ? 1 : 0);
    }

    void neverReportsATimeTheFileSystemCannotHoldAsWritten()
    {
        test::TestDir dir;
        const QString path = dir.createFile("a.txt", "x");
        QVERIFY(test::setStamps(path, secsOf(Accessed), secsOf(Modified)));
        // 2.5 lies between the codes 2 and 3, so it is the fixed date 1900-01-01 12:00, which
        // some file systems hold and others (ext4) silently clamp.
        const QList<Error> problems = setFileTimes(0, path, {{}, {}, {DateValue(2.5), OneHour}});
        const QString written = test::stampText(test::modificationStamp(path));
        // Two outcomes are accepted: the exact date with no error, or an error with the old time
        // on the file. A clamped date fails in both branches.
        if (problems.isEmpty())
            QCOMPARE(written, QString("1900-01-01 12:00:00"));
        else
            QCOMPARE(written, QString::fromLatin1(Modified));
        QCOMPARE(test::stampText(test::accessStamp(path)), QString::fromLatin1(Accessed));
    }

    void takesTheCreationTimeOnlyWhereItIsRecorded()
    {
        test::TestDir dir;
        const QString path = dir.createFile("a.txt", "x");
        QVERIFY(test::setStamps(path, secsOf(Accessed), secsOf(Modified)));
        // The creation time is read before the call, so the expected value does not depend on what
        // the call does to the file.
        const auto before = getFileTimes(path);
        QVERIFY(before.ok());
        const QList<Error> problems = setFileTimes(0, path, {{}, {}, {TimeChoice::FromCreation, Neutral}});
        if (before->hasCreation) {
            QVERIFY(problems.isEmpty());
            QCOMPARE(test::stampText(test::modificationStamp(path)), before->creation.toText());
        } else {
            // Writing the stand-in date would put a false time on the file.
            QCOMPARE(problems.size(), 1);
            QCOMPARE(test::stampText(test::modificationStamp(path)), QString::fromLatin1(Modified));
        }
    }

    void swapsTimesBecauseAllSourcesAreReadFirst()
    {
        test::TestDir dir;
        const QString path = dir.createFile("a.txt", "x");
        QVERIFY(test::setStamps(path, secsOf(Accessed), secsOf(Modified)));
        test::FakeFileListRows rows;
        rows.addRow(path);
        // Each time takes the other as its source. If the second source were read after the first
        // write, it would return the value just written, and both stamps would end up the same.
        const auto problems = setFileTimes(0, path,
            {{}, {TimeChoice::FromLastWrite, Neutral}, {TimeChoice::FromLastAccess, Neutral}}, &rows);
        QVERIFY(problems.isEmpty());
        QCOMPARE(test::stampText(test::modificationStamp(path)), QString::fromLatin1(Accessed));
        QCOMPARE(test::stampText(test::accessStamp(path)), QString::fromLatin1(Modified));
        // Row 0 stands for no list row: the list keeps its texts.
        QCOMPARE(rows.row(1).modified, QString::fromLatin1(UnreadFileTimeText));
    }

    void writesLocalTimesWithEachDatesDaylightSavingRule_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("offset");
        QTest::addColumn<QString>("local");
        QTest::addColumn<qint64>("utcSecs");
        // Berlin is one hour ahead of UTC in winter and two in summer, so noon is 11:00 UTC in
        // January and 10:00 UTC in July. The rule must come from the date being written, not from
        // today.
        QTest::newRow("winter/fixed") << "2021-01-15 12:00:00"
                                      << ""
                                      << "2021-01-15 12:00:00" << qint64(1610708400);
        QTest::newRow("summer/fixed") << "2021-07-15 12:00:00"
                                      << ""
                                      << "2021-07-15 12:00:00" << qint64(1626343200);
        // A day added over the change to summer time keeps the clock reading: 23 real hours.
        QTest::newRow("offset/one day over the spring change") << "2021-03-27 12:00:00"
                                                               << "+00:00:01:00:00:00"
                                                               << "2021-03-28 12:00:00" << qint64(1616925600);
        // The source date is in winter and the result in summer. Noon must stay noon, so the
        // result is 10:00 UTC and not 11:00.
        QTest::newRow("offset/one month from winter into summer")
            << "2021-03-15 12:00:00"
            << "+00:01:00:00:00:00"
            << "2021-04-15 12:00:00" << qint64(1618480800);
        // 02:30 does not exist on this day, as clocks jump from 02:00 to 03:00. The result is
        // 03:30 summer time, 01:30 UTC, one real hour after the start.
        QTest::newRow("offset/into the spring gap") << "2021-03-28 01:30:00"
                                                    << "+00:00:00:01:00:00"
                                                    << "2021-03-28 03:30:00" << qint64(1616895000);
    }
    void writesLocalTimesWithEachDatesDaylightSavingRule()
    {
        QFETCH(QString, start);
        QFETCH(QString, offset);
        QFETCH(QString, local);
        QFETCH(qint64, utcSecs);
        // The zone must be set before any date is converted, as both the writing and the reading
        // below depend on it.
        test::ScopedTimeZone berlin("Europe/Berlin");
        test::TestDir dir;
        const QString path = dir.createFile("a.txt", "x");
        const DateValue startDate = *DateValue::fromText(start);
        // The start date is stored as the last access time first, because rows with an offset read
        // it back from the file as their source. Rows without one set it directly as a fixed date.
        QVERIFY(setSingleFileTime(path, FileTime::LastAccess, startDate).ok());
        const TimeSetting lastWrite = offset.isEmpty() ? TimeSetting {startDate, {}}
                                                       : TimeSetting {TimeChoice::FromLastAccess, offset};
        QVERIFY(setFileTimes(0, path, {{}, {}, lastWrite}).isEmpty());
        // The raw seconds are checked as well as the local text: the same wrong rule used for
        // writing and reading would cancel out in the text alone.
        QCOMPARE(test::modificationStamp(path), utcSecs);
        QCOMPARE(getFileTimes(path)->lastWrite.toText(), local);
    }
};

// Q_OBJECT in a .cpp file needs the generated .moc included after the class; without it the
// program does not link.
QTEST_GUILESS_MAIN(TestFileTimes)
#include "test_file_times.moc"
