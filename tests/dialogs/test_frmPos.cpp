/*
 * Opens the position picker on sample file names, places a caret or a selection in the sample box
 * and checks the numbers that come back. A small calling dialog supplies the boxes; the picker
 * gets a tag that sets what is picked, and the targets to write to. Clicks are imitated by moving
 * the caret and then sending a mouse release, on which the picker reads it. OK writes into the
 * caller's boxes, Cancel leaves them alone. Carets count from 0 in UTF-16 units, while the picked
 * numbers count characters.
 */
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include "DialogFixture.h"
#include "controls/ui/NumberBox.h"
#include "dialogs/ui/frmPos.h"

using namespace kalvo;

namespace {

// The caller's side: the boxes a picked position goes back into.
class frmCaller final : public QDialog, public Form {
public:
    // The boxes are built with this dialog as form and parent, so the base classes must be
    // initialised first. As children of the dialog they are deleted with it and need no destructor
    // here.
    frmCaller()
        : Form(this, QStringLiteral("frmCaller"))
        , position(
              new NumberBox(*this, QStringLiteral("txtPos"), QStringLiteral("VScroll1"), PositionRule, this))
        , count(new NumberBox(
              *this, QStringLiteral("txtCount"), QStringLiteral("VScrollCount"), CountRule, this))
        , from(
              new NumberBox(*this, QStringLiteral("txtFrom"), QStringLiteral("VScrollFrom"), CountRule, this))
        , to(new NumberBox(*this, QStringLiteral("txtTo"), QStringLiteral("VScrollTo"), CountRule, this))
        , align(new QComboBox(this))
    {
        // Index 1 means counting from the right, the same index as in the picker's own list, so it
        // can be handed back unchanged.
        align->addItems({"left", "right"});
    }

    // Position and count boxes follow different rules. The position box takes 0 and stops at 200.
    NumberBox* position;
    NumberBox* count;
    NumberBox* from;
    NumberBox* to;
    QComboBox* align;
};

// The targets are, in order, the number box, the alignment, and the two ends of a range; those a
// tag does not use are null. Tag and targets are set before the picker is shown, so a preset range
// is already marked when it appears.
frmPos& openPicker(const QString& tag, const PositionTargets& targets)
{
    auto& picker = FormLoader::load<frmPos>();
    picker.setTag(tag);
    picker.setTargets(targets);
    picker.show();
    return picker;
}

QLineEdit* sample(frmPos& picker)
{
    return picker.controls().get<QLineEdit>(u"txtFileName");
}

// Puts the caret where a click would, and lets the picker read it as on a mouse release.
void caretAt(frmPos& picker, int position)
{
    // Moving the caret also clears any selection. The release event is what makes the picker take
    // over the new place, so the two calls belong together.
    sample(picker)->setCursorPosition(position);
    QTest::mouseRelease(sample(picker), Qt::LeftButton);
}

// Clicks through the form's register of controls. After OK or Cancel the picker is closed and the
// reference must not be used again.
void press(frmPos& picker, const char16_t* button)
{
    picker.controls().get<QPushButton>(button)->click();
}

} // namespace

// The position picker hands a caret or a selection back to the dialog that opened it.
class TestFrmPos final : public QObject {
    Q_OBJECT

private slots:
    void aPositionIsCountedFromEitherEnd()
    {
        test::DialogEnvironment environment;
        environment.listFiles({"xy.txt", "abcdef.txt"});
        // Row 1 is "abcdef.txt". The other row comes first in the list, so showing "abcdef" proves
        // that the current row was used.
        environment.context.current = 1;
        frmCaller caller;
        auto& picker = openPicker("FrmInsert.txtPos", {caller.position, caller.align, nullptr, nullptr});
        // The list's current row is the first sample.
        QCOMPARE(sample(picker)->text(), QString("abcdef"));
        caretAt(picker, 3);
        QCOMPARE(picker.position(), 3);
        caretAt(picker, 2);
        picker.controls().get<QComboBox>(u"cmbAlign")->setCurrentIndex(1);
        QTest::mouseRelease(sample(picker), Qt::LeftButton);
        // The caret stands after two of six characters, so counted from the right it is 6 - 2 = 4.
        QCOMPARE(picker.position(), 4);
        QCOMPARE(picker.controls().get<QLabel>(u"txtPos")->text(), QString("4"));
        // A shorter sample keeps the distance from the chosen end, reduced to its length.
        picker.controls().get<QScrollBar>(u"VScrollFile")->setValue(1);
        QCOMPARE(sample(picker)->text(), QString("xy"));
        // The distance 4 from the right does not fit into "xy", so it is cut to its length 2, and
        // OK hands over that reduced value.
        QCOMPARE(picker.position(), 2);
        press(picker, u"cmdOK");
        QCOMPARE(caller.position->number(), 2);
        QCOMPARE(caller.position->textBox()->text(), QString("2"));
        QCOMPARE(caller.align->currentIndex(), 1);
    }

    void aPickedPositionZeroAndOneBeyondTheBoxReachTheCaller()
    {
        test::DialogEnvironment environment;
        // Longer than the position box allows, so that the limit of the box can be told from that
        // of the picker.
        environment.listFiles({QString(250, 'n') + ".txt"});
        frmCaller caller;
        auto& picker = openPicker("frmNumber.txtPos", {caller.position, caller.align, nullptr, nullptr});
        caretAt(picker, 0);
        press(picker, u"cmdOK");
        QCOMPARE(caller.position->textBox()->text(), QString("0"));
        // Delivers the pending deletion of the closed picker, so the next call starts with a fresh
        // one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        auto& again = openPicker("frmNumber.txtPos", {caller.position, caller.align, nullptr, nullptr});
        caretAt(again, 250);
        QCOMPARE(again.position(), 250);
        press(again, u"cmdOK");
        // The picker itself reports 250; the caller's box cuts it to its own upper limit.
        QCOMPARE(caller.position->number(), 200);
    }

    void aCountAtTheChosenEndWritesNothing_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<int>("caret");
        QTest::addColumn<int>("expected");
        // An expected 7 is the value already in the box. It stays when the caret would give a
        // count of 0: at the start for the first characters, at the end for the last ones.
        QTest::newRow("first/at the start") << "GetFirst" << 0 << 7;
        QTest::newRow("first/after four") << "GetFirst" << 4 << 4;
        // Four of six characters lie before the caret, so 6 - 4 = 2 are left behind it.
        QTest::newRow("last/before two") << "GetLast" << 4 << 2;
        QTest::newRow("last/at the end") << "GetLast" << 6 << 7;
    }
    void aCountAtTheChosenEndWritesNothing()
    {
        QFETCH(QString, tag);
        QFETCH(int, caret);
        QFETCH(int, expected);
        test::DialogEnvironment environment;
        environment.listFiles({"abcdef.txt"});
        frmCaller caller;
        // A value that no caret in the six-character sample could produce, so an untouched box is
        // recognised.
        caller.count->setNumber(7);
        auto& picker = openPicker(tag, {caller.count, nullptr, nullptr, nullptr});
        caretAt(picker, caret);
        press(picker, u"cmdOK");
        QCOMPARE(caller.count->number(), expected);
    }

    void aRangeIsPickedBySelection()
    {
        test::DialogEnvironment environment;
        environment.listFiles({"abcdefgh.txt"});
        frmCaller caller;
        caller.from->setNumber(3);
        caller.to->setNumber(5);
        auto& picker = openPicker("GetFromTo", {nullptr, nullptr, caller.from, caller.to});
        // Ranges count from 1 and include both ends: 3 to 5 in "abcdefgh" is "cde".
        QCOMPARE(sample(picker)->selectedText(), QString("cde"));
        // A click at the very end takes the last character.
        caretAt(picker, 8);
        // Behind the last character there is nothing to mark, so the block is moved back onto
        // character 8.
        QCOMPARE(picker.first(), 8);
        QCOMPARE(picker.last(), 8);
        // The arrows move a one-character block and stop at the start.
        caretAt(picker, 0);
        // The block is on the first character already and stays there; the two steps to the right
        // then reach character 3.
        QTest::keyClick(sample(picker), Qt::Key_Left);
        QCOMPARE(picker.first(), 1);
        QTest::keyClick(sample(picker), Qt::Key_Right);
        QTest::keyClick(sample(picker), Qt::Key_Right);
        QCOMPARE(picker.first(), 3);
        QCOMPARE(sample(picker)->selectedText(), QString("c"));
        // Start 1 and length 4 mark "bcde", which are characters 2 to 5.
        sample(picker)->setSelection(1, 4);
        QTest::mouseRelease(sample(picker), Qt::LeftButton);
        press(picker, u"cmdOK");
        QCOMPARE(caller.from->number(), 2);
        QCOMPARE(caller.to->number(), 5);
    }

    // The sample box counts UTF-16 units; the picked numbers count an emoji once.
    void aCaretBesideAnEmojiCountsItOnce_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("caretUnit");
        QTest::addColumn<int>("expected");
        // The emoji takes two UTF-16 units, so the caret at unit 2 stands behind one character.
        QTest::newRow("insert/right after it")
            << "FrmInsert.txtPos" << QString("\U0001F600abc.txt") << 2 << 1;
        // One unit for "a", two for the emoji and one for "b" make four units but three
        // characters.
        QTest::newRow("numbering/after it in the middle")
            << "frmNumber.txtPos" << QString("a\U0001F600bc.txt") << 4 << 3;
        QTest::newRow("first/after it at the end") << "GetFirst" << QString("ab\U0001F600") << 4 << 3;
        // Counted from the end: only the emoji lies behind the caret, so the count is 1 and not 2.
        QTest::newRow("last/right before it") << "GetLast" << QString("ab\U0001F600.txt") << 2 << 1;
    }
    void aCaretBesideAnEmojiCountsItOnce()
    {
        QFETCH(QString, tag);
        QFETCH(QString, name);
        QFETCH(int, caretUnit);
        QFETCH(int, expected);
        test::DialogEnvironment environment;
        environment.listFiles({name});
        frmCaller caller;
        // Tags ending in "txtPos" ask for a position, the others here for a count, and each goes
        // to the box with the matching rule.
        NumberBox* box = tag.endsWith("txtPos") ? caller.position : caller.count;
        auto& picker = openPicker(tag, {box, caller.align, nullptr, nullptr});
        caretAt(picker, caretUnit);
        QCOMPARE(picker.controls().get<QLabel>(u"txtPos")->text(), QString::number(expected));
        press(picker, u"cmdOK");
        QCOMPARE(box->number(), expected);
    }

    void aRangeTakesAnEmojiWhole()
    {
        test::DialogEnvironment environment;
        environment.listFiles({"a\U0001F600bc.txt"});
        frmCaller caller;
        caller.from->setNumber(2);
        caller.to->setNumber(2);
        auto& picker = openPicker("GetFromTo", {nullptr, nullptr, caller.from, caller.to});
        // The emoji is the second character, so the range 2 to 2 must mark both of its units.
        QCOMPARE(sample(picker)->selectedText(), QString("\U0001F600"));
        // The arrows step over the pair as over any other character.
        QTest::keyClick(sample(picker), Qt::Key_Right);
        QCOMPARE(sample(picker)->selectedText(), QString("b"));
        // "b" is the third character although it starts at unit 3, counted from 0, behind the two
        // units of the emoji.
        QCOMPARE(picker.first(), 3);
        QTest::keyClick(sample(picker), Qt::Key_Left);
        QCOMPARE(sample(picker)->selectedText(), QString("\U0001F600"));
        // The emoji and the character after it.
        sample(picker)->setSelection(1, 3);
        QTest::mouseRelease(sample(picker), Qt::LeftButton);
        press(picker, u"cmdOK");
        QCOMPARE(caller.from->number(), 2);
        QCOMPARE(caller.to->number(), 3);
    }

    void cancelAndAnEmptyNameWriteNothing()
    {
        test::DialogEnvironment environment;
        // The name starts with its only dot, so everything counts as extension and the sample is
        // empty. With nothing to pick, OK stays disabled.
        environment.listFiles({".htaccess"});
        frmCaller caller;
        caller.from->setNumber(2);
        auto& picker = openPicker("GetFromTo", {nullptr, nullptr, caller.from, caller.to});
        QVERIFY(!picker.controls().get<QPushButton>(u"cmdOK")->isEnabled());
        press(picker, u"cmdCancel");
        // Still the value set before opening, so neither showing the picker nor cancelling it
        // wrote anything.
        QCOMPARE(caller.from->number(), 2);
        QVERIFY(!FormLoader::loaded<frmPos>());
    }
};

// Supplies main() with an application object and runs the slots above, once per data row where a
// slot has a data function.
QTEST_MAIN(TestFrmPos)
#include "test_frmPos.moc"
