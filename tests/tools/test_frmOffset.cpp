// The offset picker's six fields, driven through their scroll bars as a user does.
#include <QLabel>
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
#include "tools/ui/frmOffset.h"

using namespace kalvo;
using namespace kalvo::test;

namespace {

// The fields, years to seconds, under the index of their scroll bar and line edit.
struct OffsetField {
    const char* name;
    // Highest number the field can hold. An offset made of these six numbers has to put each
    // slider at the top.
    int largest;
};

// The empty first entry makes the index equal to the field number, as the controls count from 1:
// OffsetFields[3] is days and goes with scrollOffset(3).
const OffsetField OffsetFields[] = {
    {},
    {"years", 20},
    {"months", 11},
    {"days", 30},
    {"hours", 23},
    {"minutes", 59},
    {"seconds", 59},
};

// The picker as the attributes tool opens it for its second time row.
frmOffset& openOffset(const QString& offset)
{
    // blnInit is raised only while the tag and the offset are filled in, and is down again before
    // the picker is shown. The tag comes back as the first argument of offsetChosen. The picker
    // belongs to FormLoader, so callers hold a mere reference, which ends with cleanup().
    auto& picker = FormLoader::load<frmOffset>();
    picker.blnInit = true;
    picker.setTag(QStringLiteral("2"));
    picker.showOffset(offset);
    picker.blnInit = false;
    picker.show();
    return picker;
}

QScrollBar* bar(frmOffset& picker, int field)
{
    return picker.controls().get<QScrollBar>(u"scrollOffset", field);
}

QString shown(frmOffset& picker, int field)
{
    return picker.controls().get<QLineEdit>(u"txtOffset", field)->text();
}

// Pads to the width the fields show: 5 becomes 05, while 23 stays 23.
QString twoDigits(int number)
{
    return QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0'));
}

} // namespace

class TestFrmOffset final : public QObject {
    Q_OBJECT

private slots:
    // Runs before each data row. The language file is set after the reset, so that the reset
    // cannot undo it.
    void init()
    {
        resetAppState();
        clearIniCache();
        appState().strLngFile = QStringLiteral(KALVO_RESOURCES "/English.lng");
    }

    // Unloads the picker after each data row, so that the next openOffset() starts with a new one
    // instead of the numbers and focus left behind.
    void cleanup() { FormLoader::unloadAll(); }

    // Each field starts at its own index, so that a gesture that moves the wrong way shows.
    void gesturesMoveTheFieldTheWayTheyPoint_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<Gesture>("gesture");
        // Pairs each of the six fields with each gesture, giving rows named after both, such as
        // "years/" followed by the gesture.
        for (int f = 1; f <= 6; ++f) {
            for (Gesture gesture : Gestures)
                QTest::addRow("%s/%s", OffsetFields[f].name, gestureName(gesture)) << f << gesture;
        }
    }

    void gesturesMoveTheFieldTheWayTheyPoint()
    {
        QFETCH(int, field);
        QFETCH(Gesture, gesture);
        frmOffset& picker = openOffset(QStringLiteral("-01:02:03:04:05:06"));
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        QCOMPARE(shown(picker, field), twoDigits(field));

        perform(bar(picker, field), gesture);
        // numberSteps() carries a sign: for days, which start at 3, one step up gives 04 and one
        // step down gives 02.
        QCOMPARE(shown(picker, field), twoDigits(field + numberSteps(gesture)));
        // The sign takes position 0 and each field three places with its colon, so field 1 starts
        // at 1 and field 3 at 3 * 3 - 2 = 7. This checks the offset handed out as well as the text
        // on show.
        QCOMPARE(picker.offsetText().mid(3 * field - 2, 2), twoDigits(field + numberSteps(gesture)));
    }

    void upwardGesturesLeaveZeroAndTheLowerArrowStopsThere_data()
    {
        QTest::addColumn<Gesture>("gesture");
        for (Gesture gesture : {Gesture::UpperArrow, Gesture::WheelUp, Gesture::UpKey})
            QTest::newRow(gestureName(gesture)) << gesture;
    }

    void upwardGesturesLeaveZeroAndTheLowerArrowStopsThere()
    {
        QFETCH(Gesture, gesture);
        frmOffset& picker = openOffset(QStringLiteral("+00:00:00:00:00:00"));
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        // Days go up from their lowest number, while hours, not yet touched, are asked to go below
        // theirs and have to stay at 00.
        perform(bar(picker, 3), gesture);
        QCOMPARE(shown(picker, 3), twoDigits(numberSteps(gesture)));
        perform(bar(picker, 4), Gesture::LowerArrow);
        QCOMPARE(shown(picker, 4), QStringLiteral("00"));
    }

    void theArrowsChooseTheOffsetHandedBack()
    {
        frmOffset& picker = openOffset(QStringLiteral("-01:02:03:04:05:06"));
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        QSignalSpy chosen(&picker, &frmOffset::offsetChosen);
        // Years go from 1 to 2 and seconds from 6 to 5; the four fields between and the minus sign
        // have to come back unchanged.
        perform(bar(picker, 1), Gesture::UpperArrow);
        perform(bar(picker, 6), Gesture::LowerArrow);
        ::test::grabWindow(&picker, "offset-02-02-03-04-05-05");
        picker.controls().get<QPushButton>(u"cmdOK")->click();

        QCOMPARE(chosen.count(), 1);
        // The 2 is the tag set in openOffset(), by which the receiver can tell which time row the
        // offset is for.
        QCOMPARE(chosen[0][0].toInt(), 2);
        QCOMPARE(chosen[0][1].toString(), QStringLiteral("-02:02:03:04:05:05"));
    }

    // The fields take no keys; the bar beside each steps it.
    void tabGoesFromBarToBarAndNeverToAField_data()
    {
        QTest::addColumn<bool>("forward");
        QTest::newRow("Tab") << true;
        QTest::newRow("Shift+Tab") << false;
    }

    void tabGoesFromBarToBarAndNeverToAField()
    {
        QFETCH(bool, forward);
        frmOffset& picker = openOffset(QStringLiteral("+00:00:00:00:00:00"));
        // Waits for an active window, not just an exposed one, because keyboard focus goes only to
        // the active window.
        QVERIFY(QTest::qWaitForWindowActive(&picker));
        // The whole round of stops in forward order. No txtOffset is in it, so a field that took
        // the focus would break the comparison.
        const QStringList cycle = {"scrollOffset(1)", "scrollOffset(2)", "scrollOffset(3)", "scrollOffset(4)",
            "scrollOffset(5)", "scrollOffset(6)", "cmdOK", "cmdCancel", "cmbPlusMinus"};
        QVERIFY(tabTo(cycle.first()));
        QCOMPARE(tabStops(int(cycle.size()), forward), roundFromFirst(cycle, forward));
    }

    void aBarShowsThatItHasTheFocus_data()
    {
        QTest::addColumn<int>("field");
        for (int f = 1; f <= 6; ++f)
            QTest::newRow(OffsetFields[f].name) << f;
    }

    void aBarShowsThatItHasTheFocus()
    {
        QFETCH(int, field);
        frmOffset& picker = openOffset(QStringLiteral("+00:00:00:00:00:00"));
        QVERIFY(QTest::qWaitForWindowActive(&picker));
        QScrollBar* focused = bar(picker, field);
        // Taken before the bar is given the focus, as the picture the other two are compared with.
        const QImage away = look(focused);
        QVERIFY(tabTo(focused->objectName()));
        ::test::grabWindow(&picker, "offset-bar-focused");
        const QImage withFocus = look(focused);
        // Moves the focus on, so that the bar must look as it did at first. Passing through must
        // not change its number either, hence the last check.
        pressTab();

        QVERIFY2(withFocus != away, "the focused bar looks as it does without the focus");
        QCOMPARE(look(focused), away);
        QCOMPARE(shown(picker, field), QStringLiteral("00"));
    }

    void theSliderStandsAtTheTopForTheLargestNumber_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<bool>("largest");
        for (int f = 1; f <= 6; ++f) {
            QTest::addRow("%s/largest at the top", OffsetFields[f].name) << f << true;
            QTest::addRow("%s/zero at the bottom", OffsetFields[f].name) << f << false;
        }
    }

    void theSliderStandsAtTheTopForTheLargestNumber()
    {
        QFETCH(int, field);
        QFETCH(bool, largest);
        // The numbers are those of OffsetFields in order, so that one offset serves all six
        // fields.
        frmOffset& picker = openOffset(
            largest ? QStringLiteral("+20:11:30:23:59:59") : QStringLiteral("+00:00:00:00:00:00"));
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        ::test::grabWindow(&picker, largest ? "offset-largest" : "offset-zero");
        QCOMPARE(shown(picker, field), twoDigits(largest ? OffsetFields[field].largest : 0));
        QScrollBar* stretched = bar(picker, field);
        stretch(stretched);
        ::test::grabWindow(&picker, largest ? "offset-largest-stretched" : "offset-zero-stretched");
        // A vertical QScrollBar has its minimum at the top by default; here the largest number
        // belongs there, so that moving up means more.
        QCOMPARE(sliderPlace(stretched), largest ? SliderPlace::Top : SliderPlace::Bottom);
    }
};

QTEST_MAIN(TestFrmOffset)
#include "test_frmOffset.moc"
