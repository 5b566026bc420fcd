/*
 * Checks the shared dialog controls as a user works them: the name box that refuses characters,
 * the number box coupled to a scroll bar, and the option caption that holds edit boxes inside its
 * sentence. The tests send real key, mouse, focus and clipboard input where the way the text
 * arrives matters. Each test builds its own widgets; the one that restores a stored value also
 * resets the application state and the ini cache first.
 */
#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QDialog>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include "app/AppState.h"
#include "app/ui/control_values.h"
#include "controls/ui/NameTextBox.h"
#include "controls/ui/NumberBox.h"
#include "controls/ui/OptionCaption.h"
#include "platform/ini_file.h"
#include "platform/ui/Form.h"
#include "support/TestDir.h"

using namespace kalvo;

namespace {

// A form with one number box of the given rule, kept and restored like a dialog's.
class frmNumbers final : public QDialog, public Form {
public:
    // The Form base is complete before box is built, which matters because the number box receives
    // the form and the two control names in its constructor. "vsPos" is also the key under which
    // the restore test stores the bar's value.
    explicit frmNumbers(const NumberRule& rule)
        : Form(this, QStringLiteral("frmNumbers"))
        , box(new NumberBox(*this, QStringLiteral("txtPos"), QStringLiteral("vsPos"), rule, this))
    {
        (new QVBoxLayout(this))->addWidget(box);
    }

    NumberBox* box;
};

// The up arrow lowers the bar's value by one step. The number shown is a constant minus that
// value, so it grows.
void upArrow(QScrollBar* bar, int times)
{
    for (int i = 0; i < times; ++i)
        bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
}

void downArrow(QScrollBar* bar, int times)
{
    for (int i = 0; i < times; ++i)
        bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
}

} // namespace

class TestDialogControls final : public QObject {
    Q_OBJECT

private slots:
    void typedCharactersThatNoNameHoldsAreRefused_data()
    {
        QTest::addColumn<int>("filter");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        // A letter stands between the special characters, so the expected text shows which of them
        // were dropped and that typing went on after each.
        const QString all = QStringLiteral("a\\b/c:d?e*f<g>h|i\"j.k");
        QTest::newRow("file name") << int(NameFilter::FileName) << all << "abcdefghij.k";
        QTest::newRow("extension refuses the dot") << int(NameFilter::Extension) << all << "abcdefghijk";
        // Only the angle brackets are let through in addition, because placeholders are written
        // with them; the other characters are still refused.
        QTest::newRow("placeholders pass") << int(NameFilter::Placeholders) << all << "abcdef<g>hij.k";
        QTest::newRow("prefix/colon and quote") << int(NameFilter::FileName) << "20:04\"_"
                                                << "2004_";
    }

    void typedCharactersThatNoNameHoldsAreRefused()
    {
        QFETCH(int, filter);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        NameTextBox box(static_cast<NameFilter>(filter));
        // keyClicks sends one key event per character, which is the path the filter works on;
        // setText would go round it.
        QTest::keyClicks(&box, typed);
        QCOMPARE(box.text(), shown);
    }

    // A line edit normally replaces its selection with the typed character, so the key must be
    // dropped before that happens or the text would be lost.
    void aRefusedKeyLeavesTheSelectionAlone()
    {
        NameTextBox box(NameFilter::FileName);
        box.setText("keep");
        box.selectAll();
        QTest::keyClick(&box, ':');
        QCOMPARE(box.text(), QString("keep"));
        QCOMPARE(box.selectedText(), QString("keep"));
    }

    void pastedTextLosesTheRefusedCharacters()
    {
        NameTextBox box(NameFilter::Extension);
        box.setText("xy");
        box.setCursorPosition(1);
        QApplication::clipboard()->setText("a.b/c");
        box.paste();
        QCOMPARE(box.text(), QString("xabcy"));
        // The paste goes in after the x at position 1 and keeps three characters, so the cursor
        // ends at 1 + 3 = 4.
        QCOMPARE(box.cursorPosition(), 4);
    }

    // Only user input is filtered. A dialog can put in text that the same box would refuse from
    // the keyboard.
    void textSetByTheProgramIsNotFiltered()
    {
        NameTextBox box(NameFilter::Extension);
        box.setText(" ..<Name>:x ");
        QCOMPARE(box.text(), QString(" ..<Name>:x "));
    }

    void gettingTheFocusSelectsTheWholeText()
    {
        NameTextBox box(NameFilter::FileName);
        box.setText("2004_");
        box.setCursorPosition(2);
        // The event is sent straight to the box, so this test needs neither a shown nor an active
        // window.
        QFocusEvent focus(QEvent::FocusIn, Qt::TabFocusReason);
        QApplication::sendEvent(&box, &focus);
        QCOMPARE(box.selectedText(), QString("2004_"));
    }

    // A mouse press places the cursor after the focus has arrived and would clear a selection made
    // on focus-in, so the whole text must still be selected once the click is over.
    void aClickThatGivesTheFocusSelectsTheWholeText()
    {
        QWidget window;
        auto* other = new QLineEdit(&window);
        auto* box = new NameTextBox(NameFilter::FileName, &window);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(other);
        layout->addWidget(box);
        box->setText("suffix");
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // The other box takes the focus first, so that it is the click that brings it to the
        // tested one.
        other->setFocus();
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
        QTRY_COMPARE(box->selectedText(), QString("suffix"));
    }

    void numberBoxesFollowTheirRule_data()
    {
        QTest::addColumn<int>("rule");
        QTest::addColumn<QString>("startText");
        QTest::addColumn<int>("startNumber");
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("bottom");
        // Each row name is the formula from bar value to number. In the first, the box opens at
        // bar value 199 and shows 200 - 199 = 1.
        QTest::newRow("200 - value") << 0 << "1" << 1 << 200 << 0;
        QTest::newRow("201 - value") << 1 << "1" << 1 << 200 << 1;
        QTest::newRow("257 - value") << 2 << "256" << 256 << 256 << 20;
    }

    void numberBoxesFollowTheirRule()
    {
        QFETCH(int, rule);
        QFETCH(QString, startText);
        QFETCH(int, startNumber);
        QFETCH(int, top);
        QFETCH(int, bottom);
        // The order must match the numbers in the rule column of the table.
        const NumberRule rules[] = {PositionRule, CountRule, PathLengthRule};
        frmNumbers form(rules[rule]);
        NumberBox* box = form.box;
        QCOMPARE(box->textBox()->text(), startText);
        QCOMPARE(box->number(), startNumber);
        QVERIFY(box->textBox()->isReadOnly());

        // The up arrow makes the number larger and stops at the top.
        upArrow(box->scrollBar(), 300);
        // The widest range runs from 20 to 256, which is 236 steps, so 300 steps reach the end
        // under each rule and show that the bar stops there.
        QCOMPARE(box->number(), top);
        QCOMPARE(box->textBox()->text(), QString::number(top));
        downArrow(box->scrollBar(), 1);
        QCOMPARE(box->textBox()->text(), QString::number(top - 1));
        downArrow(box->scrollBar(), 300);
        QCOMPARE(box->number(), bottom);
        QCOMPARE(box->textBox()->text(), QString::number(bottom));
    }

    void aPickedNumberSetsTheBarWithinItsRange()
    {
        frmNumbers form(CountRule);
        form.box->setNumber(12);
        // The count rule is 201 - value, so 12 puts the bar at 201 - 12 = 189.
        QCOMPARE(form.box->scrollBar()->value(), 189);
        QCOMPARE(form.box->textBox()->text(), QString("12"));
        // A number outside the range is pulled to the nearest end: 500 becomes 200 and -3 becomes
        // 1.
        form.box->setNumber(500);
        QCOMPARE(form.box->number(), 200);
        form.box->setNumber(-3);
        QCOMPARE(form.box->number(), 1);
    }

    void aRestoredBarValueShowsItsNumber_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("in range") << "190" << 190 << "10";
        // A stored value outside the range is ignored, not pulled to the end as setNumber does;
        // pulling 500 to 200 would show "0".
        QTest::newRow("out of range stays as opened") << "500" << 199 << "1";
        QTest::newRow("no number stays as opened") << "ten" << 199 << "1";
    }

    void aRestoredBarValueShowsItsNumber()
    {
        QFETCH(QString, stored);
        QFETCH(int, value);
        QFETCH(QString, shown);
        test::TestDir dir;
        resetAppState();
        clearIniCache();
        // The section is the form's name and the key is the bar's. Only the bar's value is stored,
        // so the text box has to follow from it.
        appState().strSettingsFile
            = dir.createFile("settings.zqp", "[frmNumbers]\r\nvsPos=" + stored.toUtf8() + "\r\n");
        frmNumbers form(PositionRule);
        loadControlValues(form, "frmNumbers", ValuesPlace::Settings);
        QCOMPARE(form.box->scrollBar()->value(), value);
        QCOMPARE(form.box->textBox()->text(), shown);
    }

    void boxesStandInsideTheOptionCaption_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("head");
        // What follows the option button in the row: object names for the boxes, texts for the
        // labels.
        QTest::addColumn<QStringList>("order");
        QTest::newRow("two in order")
            << "Insert at position %1 counted from the %2 of the name"
            << "Insert at position" << QStringList {"first", "counted from the", "second", "of the name"};
        // The boxes follow their markers, not the order in which they were passed, and an empty
        // label closes the row.
        QTest::newRow("two swapped") << "From the %2 at %1"
                                     << "From the" << QStringList {"second", "at", "first", ""};
        // A box whose marker is missing is placed at the end, so it stays reachable even when a
        // caption leaves it out.
        QTest::newRow("second missing") << "At %1 characters"
                                        << "At" << QStringList {"first", "characters", "second", ""};
        QTest::newRow("none") << "Plain caption"
                              << "Plain caption" << QStringList {"first", "", "second", ""};
    }

    void boxesStandInsideTheOptionCaption()
    {
        QFETCH(QString, caption);
        QFETCH(QString, head);
        QFETCH(QStringList, order);
        QWidget window;
        auto* option = new QRadioButton(caption);
        auto* first = new QLineEdit;
        first->setObjectName("first");
        auto* second = new QLineEdit;
        second->setObjectName("second");
        auto* row = new OptionCaption(option, {first, second}, &window);
        QCOMPARE(option->text(), head);
        QCOMPARE(row->captionTemplate(), caption);
        QStringList shown;
        // Item 0 is the option button, whose text was compared above. Layout items without a
        // widget are passed over.
        for (int i = 1; i < row->layout()->count(); ++i) {
            QWidget* widget = row->layout()->itemAt(i)->widget();
            if (auto* label = qobject_cast<QLabel*>(widget))
                shown.append(label->text());
            else if (widget)
                shown.append(widget->objectName());
        }
        QCOMPARE(shown, order);

        // Placing again without a new caption keeps the sentence.
        row->placeBoxes();
        // The option now holds only the head, without markers. Taking that as a fresh caption
        // would lose the rest of the sentence, so the full template must be kept apart.
        QCOMPARE(option->text(), head);
        QCOMPARE(row->captionTemplate(), caption);
    }

    void aNewCaptionIsPlacedAnewAndItsTextChoosesTheOption()
    {
        QWidget window;
        auto* option = new QRadioButton("At %1 characters");
        auto* other = new QRadioButton("Other", &window);
        other->setChecked(true);
        auto* box = new QLineEdit;
        auto* row = new OptionCaption(option, {box}, &window);
        // Radio buttons exclude each other by themselves only under the same parent. The option
        // sits inside the row and the other in the window, so they need a group.
        QButtonGroup group;
        group.addButton(option);
        group.addButton(other);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(other);
        layout->addWidget(row);
        // A changed text on the option counts as a new caption, as when the language changes, and
        // the next placing splits it again.
        option->setText("Bei %1 Zeichen");
        row->placeBoxes();
        QCOMPARE(option->text(), QString("Bei"));
        auto* tail = qobject_cast<QLabel*>(row->layout()->itemAt(2)->widget());
        QVERIFY(tail);
        QCOMPARE(tail->text(), QString("Zeichen"));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The tail is a separate label and not part of the radio button, so a click on it has to
        // be passed on to the option.
        QTest::mouseClick(tail, Qt::LeftButton);
        QVERIFY(option->isChecked());
        QVERIFY(!other->isChecked());
    }
};

QTEST_MAIN(TestDialogControls)
#include "test_dialog_controls.moc"
