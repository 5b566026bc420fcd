/*
 * Checks how formatDate turns a date and a pattern into text, from the built-in pattern lists down
 * to single codes, month names and dates given as numbers. Most checks use one fixed moment and an
 * explicit English locale, so the results don't depend on the machine. The built-in lists live in
 * the shared application state, which has to be reset and then filled before they are read.
 */
#include <QHash>
#include <QTest>

#include "app/AppState.h"
#include "app/startup.h"
#include "engine/date_format.h"
#include "support/TableRow.h"

using namespace kalvo;
using kalvo::test::addRow;

namespace {

// Day, month, hour and second all differ, so codes mixed up among them show. The single digits
// reveal missing padding, and 14 o'clock separates the 24-hour form from the 12-hour one.
const QDateTime Sample(QDate(2005, 3, 1), QTime(14, 5, 9));
const QLocale English(QLocale::English, QLocale::UnitedStates);

} // namespace

class TestDateFormat final : public QObject {
    Q_OBJECT

private slots:
    void everyBuiltInFormatWritesItsFields()
    {
        resetAppState();
        buildDateTimeFormats({});
        // Maps each built-in pattern to the text it must give for Sample. The hour is 14 by
        // itself, but 02 once the pattern holds an AM/PM marker.
        const QHash<QString, QString> expected {
            {"dd.mm.yyyy", "01.03.2005"},
            {"dd.mm.yy", "01.03.05"},
            {"dd. mmm yyyy", "01. Mar 2005"},
            {"dd. mmm yy", "01. Mar 05"},
            {"dd. mmmm yyyy", "01. March 2005"},
            {"dd. mmmm yy", "01. March 05"},
            {"dd-mm-yyyy", "01-03-2005"},
            {"dd-mm-yy", "01-03-05"},
            {"yyyymmdd", "20050301"},
            {"yymmdd", "050301"},
            {"yyyy-mm-dd", "2005-03-01"},
            {"yy-mm-dd", "05-03-01"},
            {"yyyy_mm_dd", "2005_03_01"},
            {"yy_mm_dd", "05_03_01"},
            {"hh-nn-ss", "14-05-09"},
            {"hh-nn", "14-05"},
            {"hh_nn_ss", "14_05_09"},
            {"hh_nn", "14_05"},
            {"hh-nn-ss AM/PM", "02-05-09 PM"},
            {"hh-nn AM/PM", "02-05 PM"},
            {"hh_nn_ss AM/PM", "02_05_09 PM"},
            {"hh_nn AM/PM", "02_05 PM"},
            {"dd.mm.yyyy hh-nn-ss", "01.03.2005 14-05-09"},
            {"dd.mm.yyyy hh-nn", "01.03.2005 14-05"},
            {"dd.mm.yy hh-nn-ss", "01.03.05 14-05-09"},
            {"dd.mm.yy hh-nn", "01.03.05 14-05"},
            {"dd-mm-yyyy hh-nn-ss", "01-03-2005 14-05-09"},
            {"dd-mm-yy hh-nn-ss", "01-03-05 14-05-09"},
            {"yyyymmdd hhnnss", "20050301 140509"},
            {"yyyymmddhhnnss", "20050301140509"},
            {"yymmdd hhnnss", "050301 140509"},
            {"yymmddhhnnss", "050301140509"},
            {"yyyy-mm-dd hh-nn-ss", "2005-03-01 14-05-09"},
            {"yyyy-mm-dd-hh-nn-ss", "2005-03-01-14-05-09"},
            {"yy-mm-dd hh-nn-ss", "05-03-01 14-05-09"},
            {"yy-mm-dd-hh-nn-ss", "05-03-01-14-05-09"},
            {"yyyy_mm_dd hh_nn_ss", "2005_03_01 14_05_09"},
            {"yyyy_mm_dd_hh_nn_ss", "2005_03_01_14_05_09"},
            {"yy_mm_dd hh_nn_ss", "05_03_01 14_05_09"},
            {"yy_mm_dd_hh_nn_ss", "05_03_01_14_05_09"},
        };
        int checked = 0;
        for (int list = 0; list < 4; ++list) {
            for (const QString& format : appState().arrDTFormats[list].items()) {
                // Checked first because value() returns an empty string for an unknown key, which
                // would hide that a format is missing from the table.
                QVERIFY2(expected.contains(format), qPrintable(format));
                QCOMPARE(formatDate(Sample, format, English), expected.value(format));
                // Codes are read without regard to case, so the upper-cased pattern must give the
                // same text.
                QCOMPARE(formatDate(Sample, format.toUpper(), English), expected.value(format));
                ++checked;
            }
        }
        // Catches the opposite gap: an expected format that none of the four lists contains makes
        // the count too small, as long as no format is listed twice.
        QCOMPARE(checked, expected.size());
    }

    void codesAndLiteralsAreReadAsDocumented_data()
    {
        QTest::addColumn<QDateTime>("when");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("expected");
        // The marker takes its case from the pattern: "am/pm" gives "pm" and "AM/PM" gives "PM".
        addRow("marker/lower case", Sample, QString("hh.nn am/pm"), QString("02.05 pm"));
        addRow("marker/upper-cased pattern", Sample, QString("HH.NN AM/PM"), QString("02.05 PM"));
        // On the 12-hour clock the hour 0 is written as 12, and noon stays 12 but counts as PM.
        addRow("marker/midnight", QDateTime(QDate(2005, 3, 1), QTime(0, 30)), QString("hh-nn AM/PM"),
            QString("12-30 AM"));
        addRow(
            "marker/noon", QDateTime(QDate(2005, 3, 1), QTime(12, 0)), QString("hh AM/PM"), QString("12 PM"));
        addRow("literal/undefined letters", Sample, QString("day d m y h n s"), QString("day d m y h n s"));
        // Codes are taken from the left, two letters at a time: "ddd" is dd, giving 01, and a
        // left-over d that stays as it is. "yyy" gives 05 and y in the same way.
        addRow("literal/three of a code", Sample, QString("ddd yyy"), QString("01d 05y"));
        addRow("literal/not a code", Sample, QString("Tag: dd\\mm \"x\""), QString("Tag: 01\\03 \"x\""));
        // Weeks start on Sunday and the first one may be short. 1 January 2005 is a Saturday and
        // makes up week 1 alone, the next day opens week 2, and 31 December falls in week 53.
        addRow("week/1 January", QDateTime(QDate(2005, 1, 1), QTime()), QString("ww"), QString("1"));
        addRow("week/first Sunday", QDateTime(QDate(2005, 1, 2), QTime()), QString("ww"), QString("2"));
        addRow("week/31 December", QDateTime(QDate(2005, 12, 31), QTime()), QString("WW"), QString("53"));
        // Codes compare as the runtime's comparison without regard to case: the long s folds to s.
        addRow("fold/long s in a code", Sample, QString("s\u017F"), QString("09"));
        // The long s is accepted as the second letter of a code but does not begin one, so here
        // both characters stay.
        addRow("fold/long s first stays", Sample, QString("\u017Fs"), QString("\u017Fs"));
        addRow("year/small", QDateTime(QDate(105, 7, 4), QTime()), QString("yyyy yy"), QString("0105 05"));
    }
    void codesAndLiteralsAreReadAsDocumented()
    {
        QFETCH(QDateTime, when);
        QFETCH(QString, pattern);
        QFETCH(QString, expected);
        QCOMPARE(formatDate(when, pattern, English), expected);
    }

    void monthNamesComeFromTheLocale()
    {
        const QLocale german(QLocale::German, QLocale::Germany);
        QCOMPARE(formatDate(Sample, "dd. mmmm yyyy", german), QString("01. März 2005"));
        QCOMPARE(formatDate(QDateTime(QDate(2005, 12, 24), QTime()), "MMMM", german), QString("Dezember"));
        // Without a locale argument the system's month names are used, so the expected name is
        // asked from the system as well.
        QCOMPARE(formatDate(Sample, "mmmm"), QLocale::system().monthName(3));
    }

    // A DateValue counts days from 30 December 1899, with the time as a fraction: 38412.5 is noon
    // on 1 March 2005. Zero is a valid date and is written out, while a number beyond any calendar
    // day and an invalid QDateTime both give an empty string.
    void dateValuesWriteTheZeroDateAndRefuseNoDay()
    {
        QCOMPARE(formatDate(DateValue(0), "yyyy-mm-dd hh:nn:ss", English), QString("1899-12-30 00:00:00"));
        QCOMPARE(formatDate(DateValue(38412.5), "dd.mm.yyyy hh-nn", English), QString("01.03.2005 12-00"));
        QCOMPARE(formatDate(DateValue(1e12), "yyyy", English), QString());
        QCOMPARE(formatDate(QDateTime(), "yyyy", English), QString());
    }
};

QTEST_GUILESS_MAIN(TestDateFormat)
#include "test_date_format.moc"
