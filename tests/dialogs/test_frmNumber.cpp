/*
 * Checks the numbering dialog by typing into its boxes and reading the boxes and file names that
 * result. Three things are covered: how a number box filters keys, how the start value and its
 * mirror in another number system keep each other up to date, and how a position reaches the
 * applied name. Each test creates its environment before loading the dialog.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>

#include "DialogFixture.h"
#include "dialogs/ui/frmNumber.h"

using namespace kalvo;

namespace {

// Looks the control up in the form's own register. A missing name or a wrong type aborts the run,
// so the result is never null.
template<typename T> T* control(Form& form, const char* name)
{
    T* found = qobject_cast<T*>(form.controls().find(QString::fromLatin1(name)));
    if (!found)
        qFatal("no control %s", name);
    return found;
}

// A key typed into a box that has the focus, as the user types it.
void type(QLineEdit* box, const QString& keys)
{
    // The focus comes first, so that the box is entered, and later left, as it is when a user
    // works in it.
    box->setFocus();
    QTest::keyClicks(box, keys);
}

} // namespace

// The numbering dialog's number boxes, its mirrored start value and its positions.
class TestFrmNumber final : public QObject {
    Q_OBJECT

private slots:
    void aFreshDialogNumbersBeforeTheName()
    {
        test::DialogEnvironment environment;
        auto& dialog = FormLoader::load<frmNumber>();
        dialog.show();
        QCOMPARE(control<QLineEdit>(dialog, "txtInit")->text(), QString("1"));
        QCOMPARE(control<QLineEdit>(dialog, "txtInc")->text(), QString("1"));
        QVERIFY(control<QRadioButton>(dialog, "optPrefix")->isChecked());
        QVERIFY(!control<QLineEdit>(dialog, "txtInitFormat")->isVisible());
        // Box and bar agree from the start.
        QCOMPARE(control<QLineEdit>(dialog, "txtPos")->text(), QString("1"));
        // The bar runs against the box: the two add up to 200, so position 1 sits at 199.
        QCOMPARE(control<QScrollBar>(dialog, "VScroll1")->value(), 199);
        QVERIFY(!control<QLineEdit>(dialog, "txtPos")->isEnabled());
    }

    void theMinusKeyTogglesTheSign()
    {
        test::DialogEnvironment environment;
        auto& dialog = FormLoader::load<frmNumber>();
        dialog.show();
        auto* step = control<QLineEdit>(dialog, "txtInc");
        step->selectAll();
        QTest::keyClicks(step, "-5");
        QCOMPARE(step->text(), QString("-5"));
        // The minus takes the sign off "-5" wherever the caret is, the "x" is dropped and the 7 is
        // appended, which gives 57.
        QTest::keyClicks(step, "-x7");
        QCOMPARE(step->text(), QString("57"));
        step->setText("007");
        step->setCursorPosition(1);
        // Toggling the sign also rewrites the number, so the leading zeros go.
        QTest::keyClick(step, Qt::Key_Minus);
        QCOMPARE(step->text(), QString("-7"));
        // At most six typed characters.
        step->setText("12345");
        step->end(false);
        // Room for one more character: the 6 is taken, the 7 and 8 are not.
        QTest::keyClicks(step, "678");
        QCOMPARE(step->text(), QString("123456"));
    }

    void theStartValueIsMirroredInTheChosenSystem()
    {
        test::DialogEnvironment environment;
        auto& dialog = FormLoader::load<frmNumber>();
        dialog.show();
        // Focus events reach a box only in the active window, and the last step of this test
        // depends on one.
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        auto* start = control<QLineEdit>(dialog, "txtInit");
        auto* mirrored = control<QLineEdit>(dialog, "txtInitFormat");
        auto* systems = control<QComboBox>(dialog, "cmbNumberWith");
        start->setText("-5");
        systems->setCurrentIndex(1);
        // Switching the system drops the sign of the start value.
        QCOMPARE(start->text(), QString("5"));
        QVERIFY(mirrored->isVisible());
        mirrored->selectAll();
        // Hexadecimal takes neither the minus nor the "g" and shows capitals. FFFFFF is 16 to the
        // power of 6 less 1, which is 16777215.
        type(mirrored, "ffffff-g");
        QCOMPARE(start->text(), QString("16777215"));
        QCOMPARE(mirrored->text(), QString("FFFFFF"));

        systems->setCurrentIndex(2);
        // Letters count like spreadsheet columns, with A as 1 and no zero.
        QCOMPARE(mirrored->text(), QString("AJRNIM"));
        mirrored->clear();
        QCOMPARE(start->text(), QString());
        type(mirrored, "aa1");
        QCOMPARE(mirrored->text(), QString("AA"));
        // The digit is not taken, and AA is 1 * 26 + 1 = 27. Unlike in hexadecimal, a minus is
        // accepted here.
        QCOMPARE(start->text(), QString("27"));
        mirrored->end(false);
        QTest::keyClick(mirrored, Qt::Key_Minus);
        QCOMPARE(start->text(), QString("-27"));

        // Leaving the emptied mirrored box starts at 1 again.
        mirrored->clear();
        start->setFocus();
        QCOMPARE(start->text(), QString("1"));
        QCOMPARE(mirrored->text(), QString("A"));
    }

    void theInsertOptionTakesThePositionAndDropsTheReplacement()
    {
        test::DialogEnvironment environment;
        environment.listFiles({"abcdef.txt"});
        auto& dialog = FormLoader::load<frmNumber>();
        dialog.show();
        control<QCheckBox>(dialog, "chkReplace")->setChecked(true);
        control<QRadioButton>(dialog, "optInsertAt")->click();
        QVERIFY(!control<QCheckBox>(dialog, "chkReplace")->isChecked());
        QVERIFY(!control<QCheckBox>(dialog, "chkReplace")->isEnabled());
        // Bar value 198 means position 2. Counted from the right, that splits "abcdef" into "abcd"
        // and "ef".
        control<QScrollBar>(dialog, "VScroll1")->setValue(198);
        control<QComboBox>(dialog, "cmbAlign")->setCurrentIndex(1);
        control<QCheckBox>(dialog, "chkIntChr")->setChecked(true);
        control<QComboBox>(dialog, "cmbIChr")->setCurrentIndex(4);
        control<QAbstractButton>(dialog, "cmdApply")->click();
        QCOMPARE(environment.newNames(), QStringList {"abcd_1_ef.txt"});
        // A suffix applied leaves position 0 from the end in the position controls.
        control<QRadioButton>(dialog, "optSuffix")->click();
        control<QAbstractButton>(dialog, "cmdApply")->click();
        // The second apply works on the new name, not on the file name, so the numbers add up. At
        // the end only the leading separator is written.
        QCOMPARE(environment.newNames(), QStringList {"abcd_1_ef_1.txt"});
        QCOMPARE(control<QLineEdit>(dialog, "txtPos")->text(), QString("0"));
        QCOMPARE(control<QComboBox>(dialog, "cmbAlign")->currentIndex(), 1);
    }
};

QTEST_MAIN(TestFrmNumber)
#include "test_frmNumber.moc"
