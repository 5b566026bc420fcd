/*
 * Drives the renumber dialog through its controls and checks the names it writes back. Typically a
 * test lists names in a DialogEnvironment, loads the form, reads or changes its boxes and lists,
 * clicks OK and compares newNames(), which follows the rows of the file list and not the number
 * order. The files are listed before the form is loaded, because its lists and its proposed start
 * and step come from them. Later tests cover the number box, the scope of rows, and recording and
 * playing a script step.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "DialogFixture.h"
#include "app/settings_store.h"
#include "controls/ui/SignedNumberBox.h"
#include "dialogs/ui/frmRenumber.h"
#include "support/ScriptedPrompt.h"

using namespace kalvo;

namespace {

using test::control;

QPushButton* button(QWidget& dialog, const char* name)
{
    return control<QPushButton>(dialog, name);
}

// Texts from top to bottom, so a comparison checks the order as well as the content. The lists
// show names without their extension: "img001.jpg" is found as "img001".
QStringList entries(QWidget& dialog, const char* list)
{
    QStringList texts;
    const auto* widget = control<QListWidget>(dialog, list);
    for (int i = 0; i < widget->count(); ++i)
        texts << widget->item(i)->text();
    return texts;
}

// The loader holds the form, the test only gets a reference. An OK that goes through unloads the
// form, so whatever a test wants from the dialog must be read before that click; after a refused
// OK the reference can still be used.
frmRenumber& openRenumber(test::DialogEnvironment& environment, const QStringList& names)
{
    environment.listFiles(names);
    auto& dialog = FormLoader::load<frmRenumber>();
    dialog.show();
    return dialog;
}

// The cache is cleared first, so that the value compared is the one written to the file and not
// one kept in memory.
QString stored(const QString& section, const QString& key, const QString& file)
{
    clearIniCache();
    return readIniString(section, key, file);
}

} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data fills the rows for the
// slot of the same name, and QFETCH there must use the column names and types given here.
class TestFrmRenumber final : public QObject {
    Q_OBJECT

private slots:
    void numbersAtTheEndOpenInTheirOrderWithTheirDefaults()
    {
        test::DialogEnvironment environment;
        auto& dialog = openRenumber(environment, {"img010.jpg", "notes.txt", "img001.jpg", "img002.jpg"});
        QCOMPARE(control<QComboBox>(dialog, "erkNum")->currentText(), QString("at the end of the names"));
        QCOMPARE(entries(dialog, "lstFilesSorted"), (QStringList {"img001", "img002", "img010"}));
        QCOMPARE(entries(dialog, "lstFilesUnsorted"), QStringList {"notes"});
        QCOMPARE(control<QLineEdit>(dialog, "txtInit")->text(), QString("1"));
        // The proposed step is the gap between the two highest numbers, 10 - 2 = 8; the start is
        // the lowest number, 1.
        QCOMPARE(control<QLineEdit>(dialog, "txtInc")->text(), QString("8"));
        QCOMPARE(control<QComboBox>(dialog, "cmbAnzahl")->currentIndex(), 0);
        QVERIFY(control<QRadioButton>(dialog, "optSuffix")->isChecked());
        QVERIFY(control<QCheckBox>(dialog, "chkReplace")->isChecked());
        QCOMPARE(control<QLineEdit>(dialog, "txtRepName")->text(), QString("img"));
        button(dialog, "cmdOK")->click();
        // The numbers go up along the sorted list: 1, 1 + 8 = 9 and 1 + 2 * 8 = 17. img010 stands
        // last there, so it gets 17 although it is the first row. All are padded to the two digits
        // of 17, and the unassigned notes.txt keeps its name.
        QCOMPARE(environment.newNames(), (QStringList {"img17.jpg", "notes.txt", "img01.jpg", "img09.jpg"}));
        QCOMPARE(environment.context.refreshes, 1);
        QVERIFY(!FormLoader::loaded<frmRenumber>());
    }

    void tooFewNumbersSayItAndLeaveTheListAsItIs()
    {
        test::DialogEnvironment environment;
        // The prompt must exist before showActionDialog, since the message comes up during that
        // call.
        test::ScriptedPrompt prompt;
        // Only one of the five names holds a number.
        environment.listFiles({"a1.txt", "b.txt", "c.txt", "d.txt", "e.txt"});
        showActionDialog<frmRenumber>();
        QCOMPARE(prompt.requests().size(), std::size_t(1));
        QVERIFY(prompt.requests().front().text.startsWith("Too few"));
        QVERIFY(!FormLoader::loaded<frmRenumber>());
        QCOMPARE(environment.newNames(), (QStringList {"a1.txt", "b.txt", "c.txt", "d.txt", "e.txt"}));
        QCOMPARE(environment.context.refreshes, 0);
    }

    void filesMoveBetweenTheListsAndWithinTheOrder()
    {
        test::DialogEnvironment environment;
        auto& dialog = openRenumber(environment, {"a1.txt", "a2.txt", "a3.txt", "x.txt"});
        auto* ordered = control<QListWidget>(dialog, "lstFilesSorted");
        QCOMPARE(ordered->currentRow(), 0);
        // Row 0 has nothing above it, so only Down can be used.
        QVERIFY(!button(dialog, "cmdUp")->isEnabled());
        QVERIFY(button(dialog, "cmdDown")->isEnabled());
        button(dialog, "cmdDown")->click();
        QCOMPARE(entries(dialog, "lstFilesSorted"), (QStringList {"a2", "a1", "a3"}));
        QCOMPARE(ordered->currentRow(), 1);
        // Takes out a1, the current row, and appends it to the unassigned files, where it becomes
        // the current row.
        button(dialog, "cmdR2L")->click();
        QCOMPARE(entries(dialog, "lstFilesUnsorted"), (QStringList {"x", "a1"}));
        QCOMPARE(control<QListWidget>(dialog, "lstFilesUnsorted")->currentRow(), 1);
        // The unassigned selection goes before the ordered one.
        control<QListWidget>(dialog, "lstFilesUnsorted")->setCurrentRow(0);
        // Only a2 and a3 are left in the order, so row 1 is a3, and x goes in before it.
        ordered->setCurrentRow(1);
        button(dialog, "cmdL2R")->click();
        QCOMPARE(entries(dialog, "lstFilesSorted"), (QStringList {"a2", "x", "a3"}));
        QCOMPARE(ordered->currentRow(), 1);
        control<QLineEdit>(dialog, "txtInit")->setText("5");
        button(dialog, "cmdOK")->click();
        // Start 5 and step 3 - 2 = 1 give a2, x and a3 the numbers 5, 6 and 7. x.txt had no number
        // and also takes over the "a" of the others. a1.txt was taken out of the order, so it
        // loses its number and gets no new one.
        QCOMPARE(environment.newNames(), (QStringList {"a.txt", "a5.txt", "a7.txt", "a6.txt"}));
    }

    void everyFileTakenOutRenumbersNothing()
    {
        test::DialogEnvironment environment;
        auto& dialog = openRenumber(environment, {"a1.txt", "b2.txt"});
        button(dialog, "cmdR2L")->click();
        // No row is selected between the clicks: the form itself must move the selection on to the
        // file that is left.
        button(dialog, "cmdR2L")->click();
        QVERIFY(!button(dialog, "cmdR2L")->isEnabled());
        QVERIFY(button(dialog, "cmdL2R")->isEnabled());
        button(dialog, "cmdOK")->click();
        QCOMPARE(environment.newNames(), (QStringList {"a.txt", "b.txt"}));
    }

    void stampsOfFourteenDigitsOpenAndRenumber()
    {
        test::DialogEnvironment environment;
        auto& dialog = openRenumber(environment, {"IMG_20240101000000.JPG", "IMG_20231231235959.JPG"});
        QCOMPARE(control<QLineEdit>(dialog, "txtInit")->text(), QString("20231231235959"));
        // 20240101000000 - 20231231235959 = 8869764041, which is the plain difference of the
        // digits as numbers, not a span of time. It does not fit into 32 bits.
        QCOMPARE(control<QLineEdit>(dialog, "txtInc")->text(), QString("8869764041"));
        control<QLineEdit>(dialog, "txtInit")->setText("1");
        control<QLineEdit>(dialog, "txtInc")->setText("1");
        // Index 3 asks for three digits, so 1 and 2 come out as 001 and 002. The first row holds
        // the later stamp and gets 002.
        control<QComboBox>(dialog, "cmbAnzahl")->setCurrentIndex(3);
        button(dialog, "cmdOK")->click();
        QCOMPARE(environment.newNames(), (QStringList {"IMG_002.JPG", "IMG_001.JPG"}));
    }

    void numbersBeyond64BitsKeepOneNumberEach()
    {
        test::DialogEnvironment environment;
        auto& dialog = openRenumber(environment, {"a99999999999999999999.txt", "a99999999999999999990.txt"});
        // Both numbers are above the largest unsigned 64-bit value, about 1.8e19, so they come out
        // right only if no step of the way squeezes them into a 64-bit integer.
        QCOMPARE(control<QLineEdit>(dialog, "txtInit")->text(), QString("99999999999999999990"));
        QCOMPARE(control<QLineEdit>(dialog, "txtInc")->text(), QString("9"));
        control<QLineEdit>(dialog, "txtInc")->setText("1");
        button(dialog, "cmdOK")->click();
        QCOMPARE(
            environment.newNames(), (QStringList {"a99999999999999999991.txt", "a99999999999999999990.txt"}));
    }

    void equalHighestNumbersProposeAStepOfOne()
    {
        test::DialogEnvironment environment;
        auto& dialog = openRenumber(environment, {"x5.txt", "y5.txt", "x3.txt"});
        // The two highest numbers are both 5. Their gap of 0 would give the files one and the same
        // number, so 1 is proposed instead.
        QCOMPARE(control<QLineEdit>(dialog, "txtInc")->text(), QString("1"));
        button(dialog, "cmdOK")->click();
        // x3 comes first with 3; the two files with 5 keep their row order, so x5 gets 4 and y5
        // gets 5.
        QCOMPARE(environment.newNames(), (QStringList {"x4.txt", "y5.txt", "x3.txt"}));
    }

    void aStepOfZeroIsRefusedForTwoOrMoreFiles()
    {
        test::DialogEnvironment environment;
        test::ScriptedPrompt prompt;
        auto& dialog = openRenumber(environment, {"a1.txt", "a2.txt"});
        // Written with two zeros to show that the value counts and not the exact text "0".
        control<QLineEdit>(dialog, "txtInc")->setText("00");
        button(dialog, "cmdOK")->click();
        QCOMPARE(prompt.requests().size(), std::size_t(1));
        QVERIFY(prompt.requests().front().text.contains("step of 0"));
        QVERIFY(FormLoader::loaded<frmRenumber>());
        QCOMPARE(environment.newNames(), (QStringList {"a1.txt", "a2.txt"}));
        // The refused OK left the form open with nothing renamed, so the step can be corrected and
        // OK clicked again: 1, then 1 + 2 = 3.
        control<QLineEdit>(dialog, "txtInc")->setText("2");
        button(dialog, "cmdOK")->click();
        QCOMPARE(environment.newNames(), (QStringList {"a1.txt", "a3.txt"}));
    }

    void anEmptyOrMinusBoxCountsAsOne()
    {
        test::DialogEnvironment environment;
        auto& dialog = openRenumber(environment, {"p7", "p9", "p8"});
        control<QLineEdit>(dialog, "txtInit")->setText("");
        control<QLineEdit>(dialog, "txtInc")->setText("-");
        button(dialog, "cmdOK")->click();
        // Start and step both count as 1, so the order 7, 8, 9 becomes 1, 2, 3. p9 is the second
        // row and gets 3.
        QCOMPARE(environment.newNames(), (QStringList {"p1", "p3", "p2"}));
    }

    void theStartBoxTurnsItsSignWithMinus_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("selectAll");
        QTest::addColumn<QString>("expected");
        // With everything selected the minus replaces the text like a typed character; without a
        // selection it turns the sign of the whole number. "1-2" is no number, so the key changes
        // nothing there.
        QTest::newRow("all selected") << "12" << true << "-";
        QTest::newRow("turns negative") << "12" << false << "-12";
        QTest::newRow("turns back") << "-12" << false << "12";
        QTest::newRow("no number stays") << "1-2" << false << "1-2";
    }

    void theStartBoxTurnsItsSignWithMinus()
    {
        QFETCH(QString, text);
        QFETCH(bool, selectAll);
        QFETCH(QString, expected);
        test::DialogEnvironment environment;
        auto& dialog = openRenumber(environment, {"a1", "a2"});
        auto* start = control<QLineEdit>(dialog, "txtInit");
        start->setText(text);
        if (selectAll)
            start->selectAll();
        else
            start->deselect();
        QTest::keyClick(start, Qt::Key_Minus);
        QCOMPARE(start->text(), expected);
        // The x is dropped and the 9 lands at the end, so "-12" becomes "-129". This also shows
        // that the cursor stays behind the text after the sign has turned.
        QTest::keyClicks(start, "x9");
        QCOMPARE(start->text(), expected + "9");
    }

    void leavingTheBoxTidiesItsText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << ""
                               << "1";
        QTest::newRow("inner minus signs") << "1-2-"
                                           << "12";
        QTest::newRow("leading minus kept") << "-3"
                                            << "-3";
    }

    void leavingTheBoxTidiesItsText()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        // Calls the tidying function directly, so no form or focus change is needed.
        QCOMPARE(detail::SignedNumberBox::tidied(text), expected);
    }

    void onlyTheRowsOfTheScopeChange()
    {
        test::DialogEnvironment environment;
        environment.listFiles({"s5", "s6", "s7", "s8"});
        // Selection and scope are set before the form is loaded, so it sees only s6 and s8.
        environment.context.store.setSelected(1, true);
        environment.context.store.setSelected(3, true);
        environment.context.scope = 1;
        auto& dialog = FormLoader::load<frmRenumber>();
        dialog.show();
        control<QLineEdit>(dialog, "txtInit")->setText("1");
        button(dialog, "cmdOK")->click();
        // The step is 8 - 6 = 2, giving s6 the 1 and s8 the 3. Over all four rows the gap would be
        // 8 - 7 = 1.
        QCOMPARE(environment.newNames(), (QStringList {"s5", "s1", "s7", "s3"}));
    }

    void okRecordsAStepWithTheChosenKind()
    {
        test::DialogEnvironment environment;
        // Recording is switched on before OK, the click that writes the step.
        scriptState().intScriptRecording = 1;
        auto& dialog = openRenumber(environment, {"9", "10", "11"});
        control<QComboBox>(dialog, "erkNum")->setCurrentIndex(1);
        control<QLineEdit>(dialog, "txtInit")->setText("5");
        button(dialog, "cmdOK")->click();
        const QString file = scriptState().strScriptRecFile;
        // The step is section "1" of the recording file. A choice is stored as its list index, a
        // set option as -1.
        QCOMPARE(stored("1", "Type", file), QString("2"));
        QCOMPARE(stored("1", "erkNum", file), QString("1"));
        QCOMPARE(stored("1", "txtInit", file), QString("5"));
        QCOMPARE(stored("1", "optSuffix", file), QString("-1"));
        QCOMPARE(stored("1", "vorListe", file), QString("-1"));
    }

    void aPlayedStepKeepsItsValuesOverTheKindsDefaults_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("mode 1 presses OK") << 1;
        QTest::newRow("mode 2 waits for OK") << 2;
    }

    void aPlayedStepKeepsItsValuesOverTheKindsDefaults()
    {
        QFETCH(int, mode);
        test::DialogEnvironment environment;
        environment.listFiles({"11", "9", "10"});
        // Start 5 and step 2 differ from what the names would propose, 9 and 11 - 10 = 1, so a
        // default that overwrote the script would show.
        scriptState().strScriptFile = environment.writeScript(1,
            "[1]\r\nType=2\r\ncmbAnzahl=2\r\nchkReplace=0\r\noptPrefix=-1\r\ntxtInit=5\r\ntxtInc=2\r\n"
            "lstFilesSorted=0\r\nlstFilesUnsorted=-1\r\nerkNum=1\r\nanListe=-1\r\nvorListe=-1\r\n");
        scriptState().intScriptMode = mode;
        scriptState().intScriptStep = 1;
        // In mode 1 the form presses OK by itself, so the call is enough. In mode 2 it stays open
        // with the script's values until the test clicks.
        if (mode == 1) {
            showActionDialog<frmRenumber>();
        } else {
            auto& dialog = FormLoader::load<frmRenumber>();
            dialog.show();
            QVERIFY(dialog.windowTitle().startsWith("Script running: "));
            QCOMPARE(control<QComboBox>(dialog, "erkNum")->currentIndex(), 1);
            QCOMPARE(control<QLineEdit>(dialog, "txtInit")->text(), QString("5"));
            button(dialog, "cmdOK")->click();
        }
        // The order 9, 10, 11 gets 05, 07, 09, in two digits as cmbAnzahl=2 asks. The first row is
        // 11 and so gets 09.
        QCOMPARE(environment.newNames(), (QStringList {"09", "05", "07"}));
        QVERIFY(!FormLoader::loaded<frmRenumber>());
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the moc output has to be included below
// it, or its meta-object code would be missing at link time.
QTEST_MAIN(TestFrmRenumber)
#include "test_frmRenumber.moc"
