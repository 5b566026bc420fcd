/*
 * Drives the main window's action for taking new names from a list file, and checks what ends up
 * in the rows' new names, in the settings file and in the message boxes. A test first puts the
 * list file and the stored choices in place, then registers a ModalAnswer, and only then triggers
 * the action: the action opens a modal window, and the answer's lambda is what works it. Values
 * needed later are copied out of the window inside the lambda and compared once trigger() has
 * returned.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/language.h"
#include "app/settings_store.h"
#include "app/startup.h"
#include "mainwindow/MainWindowFixture.h"
#include "support/ModalAnswer.h"
#include "support/ScriptedPrompt.h"
#include "tools/ui/frmNewNamesFromFile.h"

using namespace kalvo;
using namespace kalvo::test;

namespace {

// Looks a control up in the form's own collection, by name and, for a numbered control such as
// cmbNewFNopt(2), by its number; -1 stands for a control without one. The result is null when the
// control is of another type. The window must be a Form, as the cast's result is used at once.
template<typename Control> Control* control(QWidget* window, const QString& name, int index = -1)
{
    return qobject_cast<Control*>(dynamic_cast<Form*>(window)->controls().find(name, index));
}

// A main window with a.mp3, b.mp3 and c.jpg as its rows. The lists are created later, through
// data, and so are not among the paths loaded here.
struct ListFixture : MainWindowFixture {
    ListFixture()
    {
        QStringList paths;
        for (const char* name : {"a.mp3", "b.mp3", "c.jpg"})
            paths.append(files.createFile(QString::fromLatin1(name), name));
        // The files are handed over as command arguments, as at a start of the program. The
        // preview is refreshed after that, since it is worked out from the loaded rows.
        processCommandArguments(commandArguments(paths), programStartupServices());
        window().refreshPreview();
    }

    // Writes to the section the window reads when it opens, so it has to be called before the
    // action is triggered. A numbered control is stored with its number in the key, as in
    // cmbNewFNopt(1).
    void storeSetting(const char* key, const QString& value)
    {
        QVERIFY(bool(writeIniValue(QStringLiteral("frmNewNamesFromFile"), QString::fromLatin1(key), value,
            appState().strSettingsFile)));
    }

    // Gives a null string for a file that is no row, which tells it apart from a row left
    // unchanged: that one has its own name as its new name.
    QString newNameOf(const QString& name) const
    {
        const int index = window().store().indexOf(files.filePath(name));
        return index < 0 ? QString() : window().store().row(index).newName();
    }
};

} // namespace

class TestFrmNewNamesFromFile final : public QObject {
    Q_OBJECT

private slots:
    void takesNewNamesFromTheListItWasClosedWith()
    {
        ListFixture fixture;
        const QString list
            = fixture.data.createFile("names.csv", "Old;New;Nr\r\nA.MP3;Intro;01\r\nnobody;x;02\r\n");
        fixture.storeSetting("txtFile", list);
        // The stored numbers count the list's columns from 0: files are matched on Old (0), <F1>
        // is filled from New (1) and <F2> from Nr (2).
        fixture.storeSetting("cmbOldFN", "0");
        fixture.storeSetting("cmbNewFN", "1");
        fixture.storeSetting("cmbNewFNopt(1)", "2");
        // Each U+0090 in the stored structure comes out as a space, so <F2>, dash and <F1> give
        // "01 - Intro".
        fixture.storeSetting("txtStructure", QStringLiteral("<F2>\u0090-\u0090<F1>"));
        ScriptedPrompt prompt;
        bool okEnabled = false;
        QString separator;
        ModalAnswer answer("frmNewNamesFromFile", [&](QWidget* window) {
            // Read before the lambda changes anything: the stored file and columns alone have to
            // be enough to enable OK.
            okEnabled = control<QPushButton>(window, "cmdOK")->isEnabled();
            separator = control<QComboBox>(window, "cmbSeparator")->currentText();
            control<QCheckBox>(window, "chkKeepFileExtension")->setChecked(true);
            control<QPushButton>(window, "cmdOK")->click();
        });
        fixture.item("mnuNewNamesFromFile")->trigger();
        QVERIFY(answer.answered());
        QVERIFY(okEnabled);
        QCOMPARE(separator, QString(";"));
        QCOMPARE(fixture.newNameOf("a.mp3"), QString("01 - Intro.mp3"));
        QCOMPARE(fixture.newNameOf("b.mp3"), QString("b.mp3"));
        // The line that matched no file is told.
        QCOMPARE(prompt.asked.size(), std::size_t(1));
        QVERIFY(prompt.asked.front().text.contains("Lines that matched no file: 3"));
        QCOMPARE(readIniLong("frmNewNamesFromFile", "chkKeepFileExtension", appState().strSettingsFile), 1);
    }

    // The number stored is the list's column, one less than the entry's position in the box,
    // because the box begins with an empty entry: Extra is entry 4 and is kept as 3, and the empty
    // entry is kept as -1.
    void anOptionalColumnIsUnusedUntilOneIsChosen_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("stored");
        QTest::newRow("nothing chosen") << QString() << QString("Intro-") << -1;
        QTest::newRow("the first column") << QString("Old") << QString("Intro-A.MP3") << 0;
        QTest::newRow("a later column") << QString("Extra") << QString("Intro-X") << 3;
    }

    void anOptionalColumnIsUnusedUntilOneIsChosen()
    {
        QFETCH(QString, column);
        QFETCH(QString, expected);
        QFETCH(int, stored);
        ListFixture fixture;
        const QString list = fixture.data.createFile("names.csv", "Old;New;Nr;Extra\r\nA.MP3;Intro;01;X\r\n");
        fixture.storeSetting("txtFile", list);
        fixture.storeSetting("cmbOldFN", "0");
        fixture.storeSetting("cmbNewFN", "1");
        ScriptedPrompt prompt;
        QStringList items;
        // A text the box would not show, so that the empty text expected below cannot come from a
        // lambda that did not run.
        QString shown = "not read";
        ModalAnswer answer("frmNewNamesFromFile", [&](QWidget* window) {
            // The optional box with number 2 feeds <F3>, as the one with number 1 feeds <F2>; <F1>
            // belongs to cmbNewFN.
            auto* third = control<QComboBox>(window, "cmbNewFNopt", 2);
            shown = third->currentText();
            for (int i = 0; i < third->count(); ++i)
                items.append(third->itemText(i));
            if (!column.isEmpty())
                third->setCurrentIndex(third->findText(column));
            control<QLineEdit>(window, "txtStructure")->setText("<F1>-<F3>");
            control<QPushButton>(window, "cmdOK")->click();
        });
        fixture.item("mnuNewNamesFromFile")->trigger();
        QVERIFY(answer.answered());
        QCOMPARE(items, (QStringList {"", "Old", "New", "Nr", "Extra"}));
        QCOMPARE(shown, QString());
        // An unused <F3> adds nothing, so the name stops after the dash. The extension is not kept
        // here; the one in Intro-A.MP3 is part of the text in column Old.
        QCOMPARE(fixture.newNameOf("a.mp3"), expected);
        QVERIFY(prompt.asked.empty());
        // The choice is kept by its column, as it comes back at the next opening.
        QCOMPARE(readIniLong("frmNewNamesFromFile", "cmbNewFNopt(2)", appState().strSettingsFile), stored);
    }

    void theListIsChosenThroughTheProgramsOpenDialog()
    {
        ListFixture fixture;
        const QString list = fixture.data.createFile("chosen.txt", "Old,New\r\nb.mp3,Second\r\n");
        QString separator;
        QString shownFile;
        // Registered before the window opens: cmdSelFile shows the file dialog from within the
        // other lambda, and its click() returns only after this answer has closed the dialog.
        ModalAnswer open("dlgOpen", [&](QWidget* dialog) {
            auto* files = qobject_cast<QFileDialog*>(dialog);
            files->selectFile(list);
            // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so
            // the file dialog's own version still runs.
            static_cast<QDialog*>(files)->accept();
        });
        ModalAnswer answer("frmNewNamesFromFile", [&](QWidget* window) {
            control<QPushButton>(window, "cmdSelFile")->click();
            shownFile = control<QLineEdit>(window, "txtFile")->text();
            separator = control<QComboBox>(window, "cmbSeparator")->currentText();
            // A key press changes the box as a user does and also emits activated();
            // setCurrentIndex() would emit only the change of index. It leaves the box on New, the
            // column that holds Second.
            QTest::keyClick(control<QComboBox>(window, "cmbNewFN"), Qt::Key_Down);
            control<QPushButton>(window, "cmdOK")->click();
            // Closes the window should OK have stayed disabled.
            control<QPushButton>(window, "cmdCancel")->click();
        });
        fixture.item("mnuNewNamesFromFile")->trigger();
        QVERIFY(open.answered());
        QCOMPARE(shownFile, list);
        // The other lists use semicolons, so the comma shows that the separator follows the chosen
        // file.
        QCOMPARE(separator, QString(","));
        QCOMPARE(fixture.newNameOf("b.mp3"), QString("Second"));
    }

    void aStoredListThatIsGoneIsForgottenAndOkStaysDisabled()
    {
        ListFixture fixture;
        fixture.storeSetting("txtFile", fixture.data.filePath("gone.csv"));
        // Both variables start with something other than the expected value, so the checks hold
        // only if the lambda has read the window.
        bool okEnabled = true;
        QString file = "not read";
        ModalAnswer answer("frmNewNamesFromFile", [&](QWidget* window) {
            okEnabled = control<QPushButton>(window, "cmdOK")->isEnabled();
            file = control<QLineEdit>(window, "txtFile")->text();
            control<QPushButton>(window, "cmdCancel")->click();
        });
        fixture.item("mnuNewNamesFromFile")->trigger();
        QVERIFY(answer.answered());
        QVERIFY(!okEnabled);
        QCOMPARE(file, QString());
        QCOMPARE(fixture.newNameOf("a.mp3"), QString("a.mp3"));
    }

    // The list went away after the window was opened: with German chosen, the box tells why in
    // German, the reason closed by a full stop like the box's other sentences.
    void aListGoneBeforeOkIsToldInTheChosenLanguage()
    {
        ListFixture fixture;
        activateLanguageFile(QStringLiteral(KALVO_RESOURCES "/Deutsch.lng"));
        const QString list = fixture.data.createFile("names.csv", "Old;New\r\nA.MP3;Intro\r\n");
        fixture.storeSetting("txtFile", list);
        fixture.storeSetting("cmbOldFN", "0");
        fixture.storeSetting("cmbNewFN", "1");
        ScriptedPrompt prompt;
        ModalAnswer answer("frmNewNamesFromFile", [&](QWidget* window) {
            // The list still existed when the window opened, so the stored choices were taken over
            // and OK can be clicked. Only the reading that follows the click meets the missing
            // file.
            QFile::remove(list);
            control<QPushButton>(window, "cmdOK")->click();
        });
        fixture.item("mnuNewNamesFromFile")->trigger();
        QVERIFY(answer.answered());
        // The sentence is written out instead of being looked up, which checks the translated
        // wording, the reason and the full stop together. Comparing the whole list also rules out
        // a second box.
        QCOMPARE(prompt.askedTexts(),
            QStringList {
                QStringLiteral("Die Listendatei %1 kann nicht gelesen werden: Die Datei gibt es nicht.")
                    .arg(list)});
        QCOMPARE(fixture.newNameOf("a.mp3"), QString("a.mp3"));
    }

    void aFileThatIsNoListIsRefusedWhenChosen_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("a line longer than any name")
            << "Old;New\r\nb.mp3;" + QByteArray(100 * 1024, 'x') + "\r\n";
        // The length is given because a plain C string would end at the NUL, after 17 bytes; 22
        // bytes reach past it to the end of "cond".
        QTest::newRow("binary data") << QByteArray("Old;New\r\nb.mp3;Se\0cond\r\n", 22);
    }
    void aFileThatIsNoListIsRefusedWhenChosen()
    {
        QFETCH(QByteArray, bytes);
        ListFixture fixture;
        const QString list = fixture.data.createFile("names.csv", bytes);
        ScriptedPrompt prompt;
        ModalAnswer open("dlgOpen", [&](QWidget* dialog) {
            auto* files = qobject_cast<QFileDialog*>(dialog);
            files->selectFile(list);
            static_cast<QDialog*>(files)->accept();
        });
        bool okEnabled = true;
        QString file = "not read";
        ModalAnswer answer("frmNewNamesFromFile", [&](QWidget* window) {
            control<QPushButton>(window, "cmdSelFile")->click();
            okEnabled = control<QPushButton>(window, "cmdOK")->isEnabled();
            file = control<QLineEdit>(window, "txtFile")->text();
            control<QPushButton>(window, "cmdCancel")->click();
        });
        fixture.item("mnuNewNamesFromFile")->trigger();
        QVERIFY(open.answered());
        QCOMPARE(prompt.askedTexts(),
            QStringList {getLngText(QStringLiteral("Messages"), QStringLiteral("msgNameListNotText"), list)});
        // A refused file leaves the window as if none had been chosen: no path and no way to press
        // OK.
        QVERIFY(!okEnabled);
        QCOMPARE(file, QString());
        QCOMPARE(fixture.newNameOf("b.mp3"), QString("b.mp3"));
    }
};

// The test class is declared in this source file, so its moc output has to be included below it;
// without that the code behind Q_OBJECT would be undefined.
QTEST_MAIN(TestFrmNewNamesFromFile)
#include "test_frmNewNamesFromFile.moc"
