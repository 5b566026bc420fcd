// The calendar's time fields, driven through their scroll bars as a user does.
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "app/AppState.h"
#include "keyboard_focus.h"
#include "platform/ini_file.h"
#include "scroll_bar_gestures.h"
#include "support/WindowGrab.h"
#include "tools/ui/frmCalendar.h"

using namespace kalvo;
using namespace kalvo::test;

namespace {

// The time fields: their scroll bar, the line edit beside it, the part of a time they show and
// their largest number.
struct TimeField {
    // Only labels the data rows, as in "hour/largest at the top"; the lookups go by the two
    // control names below it.
    const char* name;
    const char* bar;
    const char* field;
    // A pointer to a QTime getter lets one table row pick its own part out of a time: for the hour
    // row (StartTime.*part)() gives 11.
    int (QTime::*part)() const;
    int largest;
};

// Tests carry an index into this table as their data column and look the entry up again in the
// test body.
const TimeField TimeFields[] = {
    {"hour", "scrollTimeHour", "txtTimeHour", &QTime::hour, 23},
    {"minute", "scrollTimeMinute", "txtTimeMinute", &QTime::minute, 59},
    {"second", "scrollTimeSecond", "txtTimeSecond", &QTime::second, 59},
};

// The three parts differ, so a bar wired to the wrong field would show, and each lies inside its
// range, so one step up or down reaches neither end.
const QTime StartTime(11, 30, 45);

// The calendar as the attributes tool opens it for its second time row.
frmCalendar& openCalendar(const QTime& time)
{
    // The date and tag are set before showStartValues reads the form's state, and blnInit is true
    // just while the start values go in. The tag comes back as the first argument of dateChosen.
    // FormLoader keeps the form, so the returned reference is good until cleanup unloads it.
    auto& calendar = FormLoader::load<frmCalendar>();
    calendar.dateCal = DateValue::fromDateTime(QDate(2004, 2, 10), time);
    calendar.setTag(QStringLiteral("2"));
    calendar.blnInit = true;
    calendar.showStartValues();
    calendar.blnInit = false;
    calendar.setCalendar();
    calendar.show();
    return calendar;
}

template<typename Control> Control* control(frmCalendar& calendar, const char* name)
{
    return calendar.controls().get<Control>(QString::fromLatin1(name));
}

QString twoDigits(int number)
{
    // Pads to a width of two in base ten: 5 becomes "05" and 23 stays "23", the way the line edits
    // write their numbers.
    return QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0'));
}

} // namespace

class TestFrmCalendar final : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before each data row, not just once per test function, so no row sees the
    // settings or the language of the one before.
    void init()
    {
        resetAppState();
        clearIniCache();
        appState().strLngFile = QStringLiteral(KALVO_RESOURCES "/English.lng");
    }

    // Runs after a failed row too. A QVERIFY that returns early therefore leaves no open calendar
    // for the next row.
    void cleanup() { FormLoader::unloadAll(); }

    // Crosses each time field with each gesture, so a failure names both in its row label.
    void gesturesMoveTheTimeTheWayTheyPoint_data()
    {
        QTest::addColumn<int>("timeField");
        QTest::addColumn<Gesture>("gesture");
        for (int f = 0; f < int(std::size(TimeFields)); ++f) {
            for (Gesture gesture : Gestures)
                QTest::addRow("%s/%s", TimeFields[f].name, gestureName(gesture)) << f << gesture;
        }
    }

    // numberSteps is signed and counts in the number shown, not in the bar's value: one click on
    // the upper arrow turns hour 11 into 12.
    void gesturesMoveTheTimeTheWayTheyPoint()
    {
        QFETCH(int, timeField);
        QFETCH(Gesture, gesture);
        const TimeField& shown = TimeFields[timeField];
        frmCalendar& calendar = openCalendar(StartTime);
        QVERIFY(QTest::qWaitForWindowExposed(&calendar));
        auto* field = control<QLineEdit>(calendar, shown.field);
        const int start = (StartTime.*shown.part)();
        // Checked before the gesture, so that a wrong start value is not mistaken for a wrong
        // step.
        QCOMPARE(field->text(), twoDigits(start));

        perform(control<QScrollBar>(calendar, shown.bar), gesture);
        QCOMPARE(field->text(), twoDigits(start + numberSteps(gesture)));
    }

    // Follows the time from the bars to the signal: 11:30:45 with two steps up in the hour and one
    // down in the minute gives 13:29:45, the seconds being left alone.
    void theArrowsChooseTheTimeHandedBack()
    {
        frmCalendar& calendar = openCalendar(StartTime);
        QVERIFY(QTest::qWaitForWindowExposed(&calendar));
        // The spy has to exist before the OK button is clicked, as it records just the signals
        // sent after its creation.
        QSignalSpy chosen(&calendar, &frmCalendar::dateChosen);
        perform(control<QScrollBar>(calendar, "scrollTimeHour"), Gesture::UpperArrow);
        perform(control<QScrollBar>(calendar, "scrollTimeHour"), Gesture::UpperArrow);
        perform(control<QScrollBar>(calendar, "scrollTimeMinute"), Gesture::LowerArrow);
        ::test::grabWindow(&calendar, "calendar-13-29-45");
        control<QPushButton>(calendar, "cmdCalOK")->click();

        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen[0][0].toInt(), 2);
        const auto date = chosen[0][1].value<DateValue>();
        QCOMPARE(date.date(), QDate(2004, 2, 10));
        QCOMPARE(date.time(), QTime(13, 29, 45));
    }

    // The time fields take no keys; the bar beside each steps it.
    void tabGoesFromBarToBarAndNeverToAField_data()
    {
        QTest::addColumn<bool>("forward");
        QTest::newRow("Tab") << true;
        QTest::newRow("Shift+Tab") << false;
    }

    void tabGoesFromBarToBarAndNeverToAField()
    {
        QFETCH(bool, forward);
        frmCalendar& calendar = openCalendar(StartTime);
        // Keyboard focus needs an active window; being exposed is not enough here.
        QVERIFY(QTest::qWaitForWindowActive(&calendar));
        const QStringList cycle = {"scrollTimeHour", "scrollTimeMinute", "scrollTimeSecond", "cmdCalOK",
            "cmdCalCancel", "cmdPreviousMonth", "cmbMonth", "cmbYear", "cmdNextMonth"};
        // Starts the round at a known stop. As many stops as the cycle has names are then
        // collected, so a line edit taking the focus would push a name out of place.
        QVERIFY(tabTo(cycle.first()));
        QCOMPARE(tabStops(int(cycle.size()), forward), roundFromFirst(cycle, forward));
    }

    void aBarShowsThatItHasTheFocus_data()
    {
        QTest::addColumn<int>("timeField");
        for (int f = 0; f < int(std::size(TimeFields)); ++f)
            QTest::newRow(TimeFields[f].name) << f;
    }

    void aBarShowsThatItHasTheFocus()
    {
        QFETCH(int, timeField);
        const TimeField& shown = TimeFields[timeField];
        frmCalendar& calendar = openCalendar(StartTime);
        QVERIFY(QTest::qWaitForWindowActive(&calendar));
        auto* focused = control<QScrollBar>(calendar, shown.bar);
        // Three pictures are compared: before the focus arrives, while the bar has it, and after
        // one more Tab. The first is right only if the bar does not have the focus when the
        // calendar opens.
        const QImage away = look(focused);
        QVERIFY(tabTo(QString::fromLatin1(shown.bar)));
        ::test::grabWindow(&calendar, "calendar-bar-focused");
        const QImage withFocus = look(focused);
        pressTab();

        QVERIFY2(withFocus != away, "the focused bar looks as it does without the focus");
        QCOMPARE(look(focused), away);
        // Passing the focus through the bar must leave its number as it was.
        QCOMPARE(control<QLineEdit>(calendar, shown.field)->text(), twoDigits((StartTime.*shown.part)()));
    }

    void theSliderStandsAtTheTopForTheLargestNumber_data()
    {
        QTest::addColumn<int>("timeField");
        QTest::addColumn<bool>("largest");
        for (int f = 0; f < int(std::size(TimeFields)); ++f) {
            QTest::addRow("%s/largest at the top", TimeFields[f].name) << f << true;
            QTest::addRow("%s/zero at the bottom", TimeFields[f].name) << f << false;
        }
    }

    void theSliderStandsAtTheTopForTheLargestNumber()
    {
        QFETCH(int, timeField);
        QFETCH(bool, largest);
        const TimeField& shown = TimeFields[timeField];
        // One time serves all three fields, since each part of 23:59:59 is the largest of its kind
        // and each part of 0:00:00 is zero.
        frmCalendar& calendar = openCalendar(largest ? QTime(23, 59, 59) : QTime(0, 0, 0));
        QVERIFY(QTest::qWaitForWindowExposed(&calendar));
        ::test::grabWindow(&calendar, largest ? "calendar-23-59-59" : "calendar-00-00-00");
        auto* bar = control<QScrollBar>(calendar, shown.bar);
        QCOMPARE(control<QLineEdit>(calendar, shown.field)->text(), twoDigits(largest ? shown.largest : 0));
        stretch(bar);
        ::test::grabWindow(
            &calendar, largest ? "calendar-23-59-59-stretched" : "calendar-00-00-00-stretched");
        // A vertical QScrollBar normally has its minimum at the top; here the largest number
        // belongs there, so that up means more.
        QCOMPARE(sliderPlace(bar), largest ? SliderPlace::Top : SliderPlace::Bottom);
    }
};

// The class with Q_OBJECT stands in a source file, so the moc output has to be included after it.
QTEST_MAIN(TestFrmCalendar)
#include "test_frmCalendar.moc"
