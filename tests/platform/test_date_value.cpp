/*
 * Checks that a count of days held in a double converts to and from dates, times, texts and
 * seconds since 1970, and that counts out of range are refused. A function ending in _data fills a
 * table, and Qt Test runs the function of the same name once per row, where QFETCH picks the
 * columns by name and type. The daylight saving rows hold for one time zone, so their test sets it
 * before converting.
 */
#include <cmath>
#include <limits>

#include <QTest>

#include "platform/DateValue.h"
#include "support/ScopedTimeZone.h"

using namespace kalvo;

class TestDateValue final : public QObject {
    Q_OBJECT

private slots:
    void convertsBetweenDaysAndCalendar_data()
    {
        QTest::addColumn<double>("days");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("text");
        QTest::newRow("epoch/midnight") << 0.0 << QDate(1899, 12, 30) << QTime(0, 0) << "1899-12-30 00:00:00";
        QTest::newRow("unread file time")
            << 29221.0 << QDate(1980, 1, 1) << QTime(0, 0) << "1980-01-01 00:00:00";
        QTest::newRow("leap day/noon")
            << 38046.5 << QDate(2004, 2, 29) << QTime(12, 0) << "2004-02-29 12:00:00";
        // The whole part, -1, picks the day before the epoch, and the size of the fraction, 0.25,
        // counts forward from its midnight to 06:00. Rounding down to -2 and adding 0.75 would
        // give 18:00 on the 28th instead.
        QTest::newRow("before epoch/time runs forward")
            << -1.25 << QDate(1899, 12, 29) << QTime(6, 0) << "1899-12-29 06:00:00";
        QTest::newRow("first valid day")
            << -657434.0 << QDate(100, 1, 1) << QTime(0, 0) << "0100-01-01 00:00:00";
        QTest::newRow("last valid second") << 2958465.0 + 86399.0 / 86400 << QDate(9999, 12, 31)
                                           << QTime(23, 59, 59) << "9999-12-31 23:59:59";
    }
    void convertsBetweenDaysAndCalendar()
    {
        QFETCH(double, days);
        QFETCH(QDate, date);
        QFETCH(QTime, time);
        QFETCH(QString, text);
        const DateValue value(days);
        QVERIFY(value.isValid());
        QCOMPARE(value.date(), date);
        QCOMPARE(value.time(), time);
        QCOMPARE(value.toText(), text);
        // QCOMPARE compares doubles with a relative tolerance of about 1e-12. At 2958465 days that
        // is roughly a quarter of a second, still fine enough to tell neighbouring seconds apart.
        QCOMPARE(DateValue::fromDateTime(date, time).days(), days);
        // The result is dereferenced unchecked, so a row added to this table needs a text that
        // fromText accepts.
        QCOMPARE(DateValue::fromText(text)->days(), days);
    }

    void keepsWholeSecondsOnly()
    {
        // Milliseconds of a QTime are cut off, not rounded: 9.999 seconds stay 9.
        const DateValue fromMoment = DateValue::fromDateTime(QDate(2020, 5, 6), QTime(7, 8, 9, 999));
        QCOMPARE(fromMoment.time(), QTime(7, 8, 9));
        // A fraction a hair short of midnight is the next day, not 23:59:60.
        const DateValue nearlyMidnight(38046.0 + 86399.9 / 86400);
        // Day 38046 is 2004-02-29. Its 86399.9 seconds round to 86400, a whole day, so the carry
        // has to reach the date as well.
        QCOMPARE(nearlyMidnight.date(), QDate(2004, 3, 1));
        QCOMPARE(nearlyMidnight.time(), QTime(0, 0));
    }

    void readsDateTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("full") << "2005-03-04 12:34:56"
                              << "2005-03-04 12:34:56";
        QTest::newRow("short fields") << " 2005-3-4 1:2:3 "
                                      << "2005-03-04 01:02:03";
        QTest::newRow("no seconds") << "2005-03-04 12:34"
                                    << "2005-03-04 12:34:00";
        QTest::newRow("date only") << "2005-03-04"
                                   << "2005-03-04 00:00:00";
        QTest::newRow("bad/no such day") << "2005-02-29 00:00:00"
                                         << "";
        QTest::newRow("bad/hour 24") << "2005-03-04 24:00:00"
                                     << "";
        QTest::newRow("bad/exif colons") << "2005:03:04 12:00:00"
                                         << "";
        QTest::newRow("bad/year before 100") << "0099-12-31 00:00:00"
                                             << "";
        QTest::newRow("bad/empty") << ""
                                   << "";
        QTest::newRow("bad/words") << "yesterday"
                                   << "";
    }
    void readsDateTexts()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const auto value = DateValue::fromText(text);
        // A refused text has no value and is compared as a null QString, so one comparison serves
        // accepted and refused rows.
        QCOMPARE(value ? value->toText() : QString(), expected);
    }

    void refusesValuesNoFileTimeCanHold_data()
    {
        QTest::addColumn<double>("days");
        // NaN compares false with any bound, so a check for "too small or too large" alone would
        // let it through.
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity();
        // One day past 9999-12-31; the next row is one day before 0100-01-01, so both limits are
        // tested at their edge.
        QTest::newRow("year 10000") << 2958466.0;
        QTest::newRow("year 99") << -657435.0;
        // Converting a double this large to an integer is undefined in C++, so the range has to be
        // judged on the double.
        QTest::newRow("huge") << 1e300;
    }
    void refusesValuesNoFileTimeCanHold()
    {
        QFETCH(double, days);
        const DateValue value(days);
        QVERIFY(!value.isValid());
        QVERIFY(!value.toDateTime().isValid());
        QVERIFY(!value.toSecsSinceEpoch());
    }

    void convertsWithTheDaylightSavingRuleOfEachDate_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QTime>("time");
        QTest::addColumn<qint64>("utcSecs");
        QTest::addColumn<QString>("readBack");
        // 2021-01-15 11:00 UTC and 2021-07-15 10:00 UTC.
        QTest::newRow("winter/one hour")
            << QDate(2021, 1, 15) << QTime(12, 0) << qint64(1610708400) << "2021-01-15 12:00:00";
        QTest::newRow("summer/two hours")
            << QDate(2021, 7, 15) << QTime(12, 0) << qint64(1626343200) << "2021-07-15 12:00:00";
        // 02:30 does not exist on 2021-03-28; it counts as 03:30 summer time (01:30 UTC).
        QTest::newRow("gap/moves forward")
            << QDate(2021, 3, 28) << QTime(2, 30) << qint64(1616895000) << "2021-03-28 03:30:00";
        // The clocks jump at 01:00 UTC, second 1616893200; this is the second before it, still at
        // winter time.
        QTest::newRow("before the gap")
            << QDate(2021, 3, 28) << QTime(1, 59, 59) << qint64(1616893199) << "2021-03-28 01:59:59";
    }
    void convertsWithTheDaylightSavingRuleOfEachDate()
    {
        QFETCH(QDate, date);
        QFETCH(QTime, time);
        QFETCH(qint64, utcSecs);
        QFETCH(QString, readBack);
        // The expected seconds hold for Berlin, so the zone object comes before the first
        // conversion and, being a named local, lives to the end of the function.
        test::ScopedTimeZone berlin("Europe/Berlin");
        const DateValue value = DateValue::fromDateTime(date, time);
        // No row expects -1, so a missing result fails the comparison.
        QCOMPARE(value.toSecsSinceEpoch().value_or(-1), utcSecs);
        QCOMPARE(DateValue::fromSecsSinceEpoch(utcSecs).toText(), readBack);
        QCOMPARE(DateValue::fromDateTime(value.toDateTime()).toText(), readBack);
    }
};

QTEST_GUILESS_MAIN(TestDateValue)
#include "test_date_value.moc"
