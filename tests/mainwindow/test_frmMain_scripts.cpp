/*
 * These tests drive the script feature of the main window from recording to playback, through the
 * same menus, dialogs, toolbar and command line a user has. A test first puts its script files in
 * place, then opens the window over two files, and prepares the answers to dialogs and questions
 * before it triggers the command that raises them. Playback has two entrances: the window's own
 * commands, and runScript(), which takes the file and mode from the shared scriptState(). Results
 * are read from the proposed new names, the questions asked and the state left behind, while the
 * files themselves are never renamed here.
 */
#include <unistd.h>

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>

#include "MainWindowFixture.h"
#include "app/settings_store.h"
#include "app/startup.h"
#include "dialogs/script_files.h"
#include "dialogs/ui/frmScript.h"
#include "dialogs/ui/script_player.h"
#include "support/ModalAnswer.h"
#include "support/ScriptedPrompt.h"

using namespace kalvo;
using namespace kalvo::test;

namespace {

// The window must be a Form, since the cast result is used unchecked, and callers also use the
// returned pointer without a test, so the name, index and control type have to match the dialog.
// The index picks one member of a control group, as in opt1 with 3; the default of -1 stands for a
// control without an index.
template<typename Control> Control* control(QWidget* window, const char* name, int index = -1)
{
    return qobject_cast<Control*>(
        dynamic_cast<Form*>(window)->controls().find(QString::fromLatin1(name), index));
}

// For a look at the windows: KALVO_GRAB_DIR names a folder for their pictures.
void grab(QWidget* window, const char* name)
{
    // With the variable unset or empty no picture is taken, so ordinary runs write nothing. The
    // folder must exist already, because saving a pixmap does not create it.
    const QString folder = qEnvironmentVariable("KALVO_GRAB_DIR");
    if (!folder.isEmpty())
        window->grab().save(folder + QStringLiteral("/scripts-%1.png").arg(QString::fromLatin1(name)));
}

// Runs the button's handlers before it returns, so the dialog may already be closed afterwards. Qt
// ignores click() on a disabled button, so a press that should have an effect needs the button
// enabled first.
void press(QWidget* window, const char* button)
{
    control<QPushButton>(window, button)->click();
}

// A step of each kind the tests play, in the form the dialogs record it.
const char* const PrefixStep = "Type=5\r\ntxtPr=new\xc2\x90\r\n";
// The number in parentheses is the index of the option button and -1 marks it as chosen. Played
// after the prefix step it makes "NEW A1.txt" of "new a1.txt"; the extension stays as it is.
const char* const UpperNameStep = "Type=4\r\nopt1(3)=-1\r\nopt2(1)=-1\r\n";
// Takes the digits out of the names: a1.txt becomes a.txt and b22.txt becomes b.txt.
const char* const DigitsRemovedStep = "Type=6\r\noptFollowingChr(3)=-1\r\ncmbRemove=1\r\noptRemove=-1\r\n";
// An empty search text, which the replace dialog refuses.
const char* const RefusedStep = "Type=6\r\nopttxt2Repl=-1\r\noptReplace=-1\r\ntxtRepBy=x\r\n";

// Builds the text of a script file from its name and step bodies. The count in Main is taken from
// the list, so it always agrees with the sections that follow, which are numbered from 1: two
// steps give Steps=2 and the sections [1] and [2].
QByteArray scriptText(const QString& name, const QList<const char*>& steps)
{
    QByteArray text
        = "[Main]\r\nName=" + name.toUtf8() + "\r\nSteps=" + QByteArray::number(steps.size()) + "\r\n";
    for (qsizetype i = 0; i < steps.size(); ++i)
        text += "[" + QByteArray::number(i + 1) + "]\r\n" + steps[i];
    return text;
}

// A main window over two files given on the command line, with the script toolbar shown.
struct ScriptFixture : MainWindowFixture {
    ScriptFixture() { }

    // Sends the files through the same argument handling as a program start. A script named in the
    // extra arguments has already been played when this returns, so its effect can be read at
    // once. Tests that need a stored script in the toolbar menu save it before this call.
    void open(const QStringList& extraArguments = {})
    {
        QStringList arguments {files.createFile("a1.txt"), files.createFile("b22.txt")};
        arguments += extraArguments;
        processCommandArguments(commandArguments(arguments), programStartupServices());
        window().refreshPreview();
    }

    // Writes into the folder that scriptFolder() names, which is where the toolbar menu, the
    // script dialog and a bare file name on the command line find it. Returns the full path.
    QString saveScript(const QString& fileName, const QByteArray& text) const
    {
        return data.createFile(QStringLiteral("Script/") + fileName, text);
    }

    // Hands each name back unchanged. Without this step between recording and replay, the names
    // left by the recording could pass for the result of the replay.
    static void resetNames()
    {
        applyAction([](const QString& name) { return name; });
    }

    // Gives null when the menu has no entry at that index, so callers check the result before they
    // trigger it.
    static QAction* scriptEntry(int index)
    {
        return toolButton("btnbarScript", "RunSelectedScript")->menu()->actions().value(index);
    }

    static QString scriptPanel() { return window().findChild<QLabel*>(QStringLiteral("Script"))->text(); }
};

// Sets a dialog's controls as a user would before pressing OK.
using DialogSetup = std::function<void(QWidget*)>;

} // namespace

// Lets a DialogSetup travel through a QTest data column and QFETCH. The macro specialises a Qt
// template and therefore has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(DialogSetup)

class TestFrmMainScripts final : public QObject {
    Q_OBJECT

private slots:
    // Follows one script through its whole life: two actions are recorded by way of their dialogs,
    // the stored file is inspected, and the new toolbar entry has to bring back exactly the names
    // the recording gave.
    void recordsThroughTheDialogsAndReplaysFromTheToolbarMenu()
    {
        ScriptFixture fixture;
        fixture.open();
        QAction* start = fixture.item("mnuStartRecordScript");
        QVERIFY(start->isEnabled());
        QVERIFY(!fixture.item("mnuStopRecordScript")->isEnabled());
        start->trigger();
        QVERIFY(!start->isEnabled());
        QVERIFY(!fixture.toolButton("btnbarScript", "StartRecordScript")->isEnabled());
        QVERIFY(fixture.toolButton("btnbarScript", "StopRecordScript")->isEnabled());

        // The answer has to be in place before the menu item is triggered, because the dialog is
        // modal and trigger() comes back only after it has closed.
        ModalAnswer prefix("frmPrefixSuffix", [](QWidget* dialog) {
            control<QLineEdit>(dialog, "txtPr")->setText("new ");
            press(dialog, "cmdOK");
        });
        fixture.item("mnuRename05")->trigger();
        ModalAnswer upper("frmULCase", [](QWidget* dialog) {
            control<QRadioButton>(dialog, "opt1", 3)->click();
            control<QRadioButton>(dialog, "opt2", 1)->click();
            press(dialog, "cmdOK");
        });
        fixture.item("mnuRename04")->trigger();
        const QStringList recorded = fixture.newNames();
        // The second action works on the outcome of the first: a1.txt became "new a1.txt" and then
        // "NEW A1.txt".
        QCOMPARE(recorded, QStringList({"NEW A1.txt", "NEW B22.txt"}));

        ScriptedPrompt prompt;
        // Stopping asks for the script's name at once, so the reply is queued beforehand.
        prompt.enter(QStringLiteral("Holiday trip"));
        fixture.toolButton("btnbarScript", "StopRecordScript")->trigger();
        QVERIFY(start->isEnabled());
        QVERIFY(!fixture.item("mnuStopRecordScript")->isEnabled());
        const QStringList stored = QDir(scriptFolder()).entryList(QDir::Files);
        // QCOMPARE leaves the test when it fails, which is what makes the access to the first
        // element below valid.
        QCOMPARE(stored.size(), 1);
        const QString file = scriptFolder() + stored[0];
        const Result<std::optional<int>> steps = scriptStepCount(file);
        // Two layers are checked in turn: the Result says whether the file could be read, the
        // optional inside it whether the file states a step count.
        QVERIFY(steps);
        QCOMPARE(*steps, std::optional<int>(2));
        // Steps count from 1, and the stored type matches the number of the menu item: mnuRename05
        // gave 5 and mnuRename04 gave 4.
        QCOMPARE(scriptStepType(file, 1), 5);
        QCOMPARE(scriptStepType(file, 2), 4);
        // Blanks are kept as the character of code 144.
        QVERIFY(fixture.data.read("Script/" + stored[0]).contains("txtPr=new\xc2\x90"));
        // The chosen button is stored with -1. Button 1 of the same group was not chosen and has
        // no value, so reading it gives an empty string.
        QCOMPARE(readIniString("2", "opt1(3)", file), QString("-1"));
        QCOMPARE(readIniString("2", "opt1(1)", file), QString());

        // The entry is there without reopening the window, so storing a recording also fills the
        // toolbar menu again.
        QAction* entry = fixture.scriptEntry(0);
        QVERIFY(entry);
        QVERIFY(entry->text().startsWith("Holiday trip ["));
        QVERIFY(fixture.toolButton("btnbarScript", "RunSelectedScript")->isEnabled());
        fixture.resetNames();
        entry->trigger();
        QCOMPARE(fixture.newNames(), recorded);
        QCOMPARE(fixture.window().findChild<QLabel*>("lblSelectedScript")->text(), entry->text());
        fixture.item("mnuShowBtnBarScript")->trigger();
        grab(&fixture.window(), "main-window");
        // A finished play has to leave the shared state at rest, with mode 0 and no file;
        // otherwise later use of the dialogs would still count as part of a script.
        QCOMPARE(scriptState().intScriptMode, 0);
        QVERIFY(scriptState().strScriptFile.isEmpty());
    }

    // Each row names a dialog, the menu item that opens it and a setting to make before OK. The
    // setting must change at least one name, because the test refuses a recording without effect.
    void everyActionDialogRecordsAndReplaysInBothModes_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("menu");
        QTest::addColumn<DialogSetup>("setup");
        QTest::newRow("numbering") << "frmNumber"
                                   << "mnuRename01" << DialogSetup([](QWidget* d) {
                                          control<QLineEdit>(d, "txtInit")->setText("7");
                                      });
        QTest::newRow("renumbering") << "frmRenumber"
                                     << "mnuRename02" << DialogSetup([](QWidget* d) {
                                            control<QComboBox>(d, "cmbAnzahl")->setCurrentIndex(3);
                                        });
        QTest::newRow("extension") << "frmFileExtension"
                                   << "mnuRename03" << DialogSetup([](QWidget* d) {
                                          control<QLineEdit>(d, "txtFE")->setText("md");
                                      });
        QTest::newRow("case") << "frmULCase"
                              << "mnuRename04" << DialogSetup([](QWidget* d) {
                                     control<QRadioButton>(d, "opt1", 3)->click();
                                 });
        QTest::newRow("prefix and suffix")
            << "frmPrefixSuffix"
            << "mnuRename05"
            << DialogSetup([](QWidget* d) { control<QLineEdit>(d, "txtSu")->setText(" end"); });
        QTest::newRow("replace") << "frmReplace"
                                 << "mnuRename06" << DialogSetup([](QWidget* d) {
                                        // Of the two listed files only b22.txt contains a 2, which
                                        // is enough to make the names differ.
                                        control<QLineEdit>(d, "txtToRep")->setText("2");
                                        control<QLineEdit>(d, "txtRepBy")->setText("two");
                                    });
        QTest::newRow("insert") << "frmInsert"
                                << "mnuRename07" << DialogSetup([](QWidget* d) {
                                       control<QLineEdit>(d, "txtIns")->setText("in ");
                                   });
        QTest::newRow("move") << "frmMove"
                              << "mnuRename08" << DialogSetup([](QWidget* d) {
                                     // Marks the first character and sends the mouse release
                                     // alone. A full click would begin with a press, which places
                                     // the cursor and drops the selection before the dialog could
                                     // use it.
                                     auto* sample = control<QLineEdit>(d, "txtFileName");
                                     sample->setSelection(0, 1);
                                     QTest::mouseRelease(sample, Qt::LeftButton, {}, QPoint(1, 1));
                                     control<QScrollBar>(d, "HScroll1")->setValue(1);
                                 });
        // Nothing needs setting here, since the dialog's initial choices already change the names.
        QTest::newRow("date and time") << "frmDateTime"
                                       << "mnuRename09" << DialogSetup([](QWidget*) {});
        QTest::newRow("shorten") << "frmTrim"
                                 << "mnuRename10" << DialogSetup([](QWidget* d) {
                                        control<QRadioButton>(d, "opt1", 1)->click();
                                    });
    }

    // Records one action, then plays the stored script twice, first straight through and then step
    // by step, and expects the recorded names both times.
    void everyActionDialogRecordsAndReplaysInBothModes()
    {
        QFETCH(QString, dialog);
        QFETCH(QString, menu);
        QFETCH(DialogSetup, setup);
        ScriptFixture fixture;
        const QDateTime time(QDate(2026, 12, 14), QTime(10, 20, 30));
        fixture.files.createFile("x7 long name.txt", "x", time);
        fixture.open();
        const QStringList original = fixture.newNames();
        fixture.item("mnuStartRecordScript")->trigger();
        ModalAnswer recording(qPrintable(dialog), [&](QWidget* window) {
            setup(window);
            press(window, "cmdOK");
        });
        fixture.item(menu)->trigger();
        QVERIFY(recording.answered());
        const QStringList recorded = fixture.newNames();
        // If the recording changed nothing, both comparisons below would hold even for a replay
        // that did nothing.
        QVERIFY2(recorded != original, qPrintable(recorded.join(", ")));
        ScriptedPrompt prompt;
        // The dialog's name serves as the script's name, too.
        prompt.enter(dialog);
        fixture.item("mnuStopRecordScript")->trigger();
        const QList<SavedScript> scripts = savedScripts();
        QCOMPARE(scripts.size(), 1);
        const QString file = scriptFolder() + scripts[0].fileName;

        fixture.resetNames();
        fixture.window().playScriptFile(file, ScriptPlay::Attended);
        QCOMPARE(fixture.newNames(), recorded);

        fixture.resetNames();
        // This answer presses OK and sets nothing, so the names can only come from the values the
        // script put into the dialog.
        ModalAnswer confirmed(qPrintable(dialog), [](QWidget* window) { press(window, "cmdOK"); });
        // runScript() takes no arguments: file and mode must be in the shared state before the
        // call. Mode 2 is the play that shows each dialog and waits for the user.
        scriptState().strScriptFile = file;
        scriptState().intScriptMode = 2;
        QCOMPARE(runScript().opened, 1);
        QVERIFY(confirmed.answered());
        QCOMPARE(fixture.newNames(), recorded);
        // Neither play asked anything. The script name entered at the stop does not appear in this
        // list.
        QVERIFY(prompt.asked.empty());
    }

    // Puts the case step before the prefix step and cancels it, so the result shows both that the
    // cancelled step had no effect and that the play went on.
    void stepByStepShowsEachDialogAndCancelSkipsOnlyThatStep()
    {
        ScriptFixture fixture;
        fixture.saveScript("20261214200000.zqs", scriptText("Two steps", {UpperNameStep, PrefixStep}));
        fixture.open();
        ModalAnswer chooser("frmScript", [](QWidget* window) {
            // Nothing is selected when the dialog opens, so it cannot start yet. A failing check
            // in here leaves the lambda alone, not the test function, though the test still counts
            // as failed.
            QVERIFY(!control<QPushButton>(window, "cmdStart")->isEnabled());
            control<QListWidget>(window, "lstScript")->setCurrentRow(0);
            control<QRadioButton>(window, "optRunSingleSteps")->click();
            grab(window, "frmScript");
            press(window, "cmdStart");
        });
        QString caption;
        // Both step dialogs appear within the single trigger below, one after the other, so both
        // answers are set up in advance.
        ModalAnswer upper("frmULCase", [&](QWidget* dialog) {
            caption = dialog->windowTitle();
            // The step's stored choice must already be visible in the dialog before the user
            // decides.
            QVERIFY(control<QRadioButton>(dialog, "opt1", 3)->isChecked());
            press(dialog, "cmdCancel");
        });
        ModalAnswer prefix("frmPrefixSuffix", [](QWidget* dialog) {
            QCOMPARE(control<QLineEdit>(dialog, "txtPr")->text(), QString("new "));
            press(dialog, "cmdOK");
        });
        fixture.item("mnuStartRunScript")->trigger();
        QVERIFY(chooser.answered() && upper.answered() && prefix.answered());
        QVERIFY(caption.startsWith("Script running: "));
        // The prefix was applied and the letters stayed small, so the cancelled step left no
        // trace.
        QCOMPARE(fixture.newNames(), QStringList({"new a1.txt", "new b22.txt"}));
        QCOMPARE(scriptState().intScriptMode, 0);
    }

    // The Return key in the script list must not start a script that nobody has picked, but it
    // must start one after a click on its row.
    void returnPlaysNothingUntilTheUserChoosesAScript()
    {
        ScriptFixture fixture;
        fixture.saveScript("20261214200000.zqs", scriptText("Prefix", {PrefixStep}));
        fixture.open();
        // The keyboard part needs real focus, which a window gets only when it is shown and
        // active.
        fixture.window().show();
        // Each flag starts with the opposite of the value expected later, so a chooser that never
        // ran cannot pass.
        bool startAtOpening = true;
        bool openAfterReturn = false;
        bool startAfterClick = false;
        ModalAnswer chooser("frmScript", [&](QWidget* window) {
            // The key is sent only after the window is active and the list has the focus, as it
            // would be for a user.
            QVERIFY(QTest::qWaitForWindowActive(window));
            auto* list = control<QListWidget>(window, "lstScript");
            QTRY_VERIFY(list->hasFocus());
            startAtOpening = control<QPushButton>(window, "cmdStart")->isEnabled();
            QTest::keyClick(list, Qt::Key_Return);
            // The form is looked up first because a closed dialog may already be deleted. The
            // short circuit then keeps isVisible() from being called on a dead pointer.
            openAfterReturn = FormLoader::loaded<frmScript>() && window->isVisible();
            // Without a window there is nothing left to click. The check after the trigger reports
            // this case.
            if (!openAfterReturn)
                return;
            // An item view receives mouse events through its viewport, and visualItemRect() is
            // given in the viewport's coordinates.
            QTest::mouseClick(
                list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
            startAfterClick = control<QPushButton>(window, "cmdStart")->isEnabled();
            QTest::keyClick(list, Qt::Key_Return);
        });
        fixture.item("mnuStartRunScript")->trigger();
        QVERIFY(chooser.answered());
        QVERIFY(!startAtOpening);
        QVERIFY(openAfterReturn);
        QVERIFY(startAfterClick);
        QCOMPARE(fixture.newNames(), QStringList({"new a1.txt", "new b22.txt"}));
    }

    // Deletes one of two scripts in the dialog, after refusing once, and then uses the toolbar
    // entry that still points to the deleted file.
    void deletingAScriptRemovesItsFileAndEntryButNotItsToolbarEntry()
    {
        ScriptFixture fixture;
        const QString file = fixture.saveScript("20261214200000.zqs", scriptText("Gone", {PrefixStep}));
        fixture.saveScript("20261214200001.zqs", scriptText("Stays", {PrefixStep}));
        fixture.open();
        // The answers are used in order: the first press of the button meets No, the second Yes.
        ScriptedPrompt prompt({PromptAnswer::No, PromptAnswer::Yes});
        int left = -1;
        bool startEnabled = true;
        ModalAnswer chooser("frmScript", [&](QWidget* window) {
            auto* list = control<QListWidget>(window, "lstScript");
            // The time in the brackets comes from the file name: 20261214200000 is shown as
            // 2026-12-14, 20:00:00.
            QCOMPARE(list->item(0)->text(), QString("Gone [2026-12-14, 20:00:00]"));
            list->setCurrentRow(0);
            control<QRadioButton>(window, "optDelete")->click();
            press(window, "cmdStart");
            // After No both entries must still be there, and the row is still chosen, so the
            // button can be pressed again.
            QCOMPARE(list->count(), 2);
            press(window, "cmdStart");
            left = list->count();
            // The script that is left does not count as chosen, so a further press cannot delete
            // it by accident.
            startEnabled = control<QPushButton>(window, "cmdStart")->isEnabled();
            // Deleting leaves the dialog open, so it has to be closed for the trigger to return.
            press(window, "cmdCancel");
        });
        fixture.item("mnuStartRunScript")->trigger();
        QCOMPARE(left, 1);
        QVERIFY(!startEnabled);
        QVERIFY(!QFileInfo::exists(file));
        // value(1) yields an empty text if there was no second question. The comparison then fails
        // and leaves the test before the next line reads asked[1].
        QCOMPARE(prompt.askedTexts().value(1),
            QString("Do you really want to delete the script Gone [2026-12-14, 20:00:00]?"));
        // With No as the default, an absent-minded Return deletes nothing.
        QCOMPARE(prompt.asked[1].defaultAnswer, PromptAnswer::No);
        QCOMPARE(fixture.newNames(), QStringList({"a1.txt", "b22.txt"}));

        // The toolbar keeps the deleted script's entry until it is filled again.
        QAction* gone = nullptr;
        // The entry is searched by its text, so the test does not depend on the order of the menu.
        // It stays null if none matches.
        for (QAction* entry : fixture.toolButton("btnbarScript", "RunSelectedScript")->menu()->actions())
            gone = entry->text().startsWith("Gone") ? entry : gone;
        QVERIFY(gone);
        gone->trigger();
        QCOMPARE(
            fixture.window().findChild<QLabel*>("lblSelectedScript")->text(), QString("No script chosen"));
        QCOMPARE(fixture.newNames(), QStringList({"a1.txt", "b22.txt"}));
    }

    void playsFromTheCommandLineByPathAndByName_data()
    {
        QTest::addColumn<bool>("byName");
        QTest::newRow("by path") << false;
        QTest::newRow("by name") << true;
    }

    // By path, the script lies outside the script folder; by name, the argument holds the bare
    // file name and the program has to look in the script folder.
    void playsFromTheCommandLineByPathAndByName()
    {
        QFETCH(bool, byName);
        ScriptFixture fixture;
        const QByteArray text = scriptText("Digits", {DigitsRemovedStep, PrefixStep});
        const QString script = byName ? fixture.saveScript("20261214200000.zqs", text)
                                      : fixture.files.createFile("elsewhere/my script.zqs", text);
        ScriptedPrompt prompt;
        // The quotes keep the path in one piece, because "my script.zqs" contains a blank.
        fixture.open({"/RUNSCRIPT=\"" + (byName ? QFileInfo(script).fileName() : script) + '"'});
        // The steps build on each other: b22.txt loses its digits and becomes b.txt, then gets the
        // prefix and becomes "new b.txt".
        QCOMPARE(fixture.newNames(), QStringList({"new a.txt", "new b.txt"}));
        QVERIFY(prompt.asked.empty());
        QCOMPARE(scriptState().intScriptMode, 0);
    }

    // Two steps that cannot apply surround nothing useful, and the third can: it must still run,
    // and the others must leave notes instead of questions.
    void unattendedPlaySkipsWhatCannotApplyWithANoteAndAsksNothing()
    {
        ScriptFixture fixture;
        // The first step is refused by its dialog for want of a search text, the second has a type
        // that belongs to no action, and the third adds the prefix.
        QByteArray text = scriptText("Mixed", {RefusedStep, "Type=11\r\n", PrefixStep});
        const QString script = fixture.files.createFile("mixed.zqs", text);
        ScriptedPrompt prompt;
        fixture.open({"/runscript=" + script});
        QVERIFY2(prompt.asked.empty(), qPrintable(prompt.askedTexts().join('\n')));
        QCOMPARE(fixture.newNames(), QStringList({"new a1.txt", "new b22.txt"}));
        // The panel ends up with the note on step 2, the later of the two.
        QVERIFY(fixture.scriptPanel().startsWith("Step 2 of the script"));

        // The second play calls runScript() directly to get at the notes themselves. Being
        // unattended is a flag of its own here, set beside the mode.
        scriptState().strScriptFile = script;
        scriptState().intScriptMode = 1;
        scriptState().unattended = true;
        const ScriptRun run = runScript();
        QCOMPARE(run.notes.size(), 2);
        QCOMPARE(run.notes[0],
            QString("Step 1 of the script %1 was skipped: Please enter the text to replace.").arg(script));
        QVERIFY(run.notes[1].endsWith("the step names no renaming action."));
        // Steps 1 and 3 opened their dialogs, the refused one included. Step 2 has no dialog to
        // open.
        QCOMPARE(run.opened, 2);
    }

    // With a user present a refused step is not skipped: the dialog stays open with a message
    // until its values are accepted, and then the play goes on.
    void stepByStepHoldsARefusedStepWithAMessageUntilTheUserCorrectsIt()
    {
        ScriptFixture fixture;
        const QString script
            = fixture.files.createFile("refused.zqs", scriptText("Refused", {RefusedStep, PrefixStep}));
        fixture.open();
        ScriptedPrompt prompt;
        bool keptOpen = false;
        QStringList namesWhenRefused;
        ModalAnswer replace("frmReplace", [&](QWidget* dialog) {
            // The first OK meets the empty search text and must change nothing. What happens is
            // noted in variables and compared after the play.
            press(dialog, "cmdOK");
            keptOpen = dialog->isVisible();
            namesWhenRefused = fixture.newNames();
            // The step already brought the replacement x, so a1.txt becomes ax.txt, while b22.txt
            // has no 1 and stays as it is.
            control<QLineEdit>(dialog, "txtToRep")->setText("1");
            press(dialog, "cmdOK");
        });
        ModalAnswer prefix("frmPrefixSuffix", [](QWidget* dialog) { press(dialog, "cmdOK"); });
        scriptState().strScriptFile = script;
        scriptState().intScriptMode = 2;
        const ScriptRun run = runScript();
        QVERIFY(replace.answered() && prefix.answered());
        QVERIFY(keptOpen);
        QCOMPARE(namesWhenRefused, QStringList({"a1.txt", "b22.txt"}));
        QCOMPARE(prompt.askedTexts(), QStringList({"Please enter the text to replace."}));
        QCOMPARE(fixture.newNames(), QStringList({"new ax.txt", "new b22.txt"}));
        // A corrected refusal does not count as a stop, and the dialog counts once although OK was
        // pressed twice.
        QVERIFY(!run.stopped);
        QCOMPARE(run.opened, 2);
    }

    // No files are opened here. Unattended play notes the empty list and asks nothing, while the
    // two plays with a user stop at step 1 with a single message.
    void anEmptyListSkipsEveryStepUnattendedAndStopsTheAttendedPlay()
    {
        ScriptFixture fixture;
        const QString script
            = fixture.files.createFile("empty.zqs", scriptText("Empty", {PrefixStep, PrefixStep}));
        ScriptedPrompt prompt;
        processCommandArguments(commandArguments({"/runscript=" + script}), programStartupServices());
        QVERIFY(prompt.asked.empty());
        QVERIFY(fixture.scriptPanel().contains("the file list is empty"));

        fixture.window().playScriptFile(script, ScriptPlay::Attended);
        QCOMPARE(prompt.askedTexts(),
            QStringList({"The script stopped at step 1: the file list is empty, so no action can apply."}));

        // Step by step, the play stops at the first step in the same way.
        prompt.asked.clear();
        scriptState().strScriptFile = script;
        scriptState().intScriptMode = 2;
        const ScriptRun run = runScript();
        QVERIFY(run.stopped);
        // The list is checked before the first dialog opens.
        QCOMPARE(run.opened, 0);
        QCOMPARE(prompt.askedTexts(),
            QStringList({"The script stopped at step 1: the file list is empty, so no action can apply."}));
    }

    // The kind selects how the script is spoilt, and %1 in the message is filled with the script's
    // full path by the test.
    void aScriptThatCannotBePlayedIsRefusedWithWhy_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("damaged") << "damaged"
                                 << "The script %1 is damaged: it does not say how many steps it holds. "
                                    "Nothing was played.";
        QTest::newRow("no read permission")
            << "locked"
            << "The script %1 cannot be read (Access is not permitted). Nothing was played.";
        // Reading /proc/self/mem at address 0 fails with EIO, also for root.
        QTest::newRow("read error")
            << "read error"
            << "The script %1 cannot be read (An input or output error occurred). Nothing was played.";
    }

    // Such a script still gets its toolbar entry. Choosing it must give one message with the
    // reason and leave the names alone.
    void aScriptThatCannotBePlayedIsRefusedWithWhy()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        ScriptFixture fixture;
        const QString name = QStringLiteral("20261214200000.zqs");
        if (kind == "damaged") {
            // The length is given because the content starts with a zero byte, at which a plain C
            // string would end. It counts ten bytes and the literal's closing zero.
            fixture.saveScript(name, QByteArray("\x00\x01garbage\xff", 11));
        } else if (kind == "locked") {
            // Permissions do not hold root back, so under root this row could not fail in the
            // expected way.
            if (::geteuid() == 0)
                QSKIP("root reads files without read permission");
            // The empty set takes every permission away, after the content has been written.
            QFile::setPermissions(fixture.saveScript(name, scriptText("Locked", {PrefixStep})), {});
        } else {
            // A link does not create its folder, unlike the other two branches, where the file
            // helper has done so.
            QDir().mkpath(scriptFolder());
            QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), scriptFolder() + name));
        }
        fixture.open();
        ScriptedPrompt prompt;
        QAction* entry = fixture.scriptEntry(0);
        QVERIFY(entry);
        entry->trigger();
        QCOMPARE(prompt.askedTexts(), QStringList({message.arg(scriptFolder() + name)}));
        QCOMPARE(fixture.newNames(), QStringList({"a1.txt", "b22.txt"}));
    }

    void aScriptRecordedInEnglishReplaysTheSameChoicesInGerman()
    {
        ScriptFixture fixture;
        fixture.open();
        fixture.item("mnuStartRecordScript")->trigger();
        ModalAnswer replace("frmReplace", [](QWidget* dialog) {
            // These are the choices that DigitsRemovedStep holds as text, made by hand in the
            // dialog.
            control<QRadioButton>(dialog, "optFollowingChr", 3)->click();
            control<QComboBox>(dialog, "cmbRemove")->setCurrentIndex(1);
            control<QRadioButton>(dialog, "optRemove")->click();
            press(dialog, "cmdOK");
        });
        fixture.item("mnuRename06")->trigger();
        QCOMPARE(fixture.newNames(), QStringList({"a.txt", "b.txt"}));
        ScriptedPrompt prompt;
        prompt.enter(QStringLiteral("Ziffern"));
        fixture.item("mnuStopRecordScript")->trigger();
        fixture.resetNames();

        // In German the classes sort in another order; the step still removes the digits.
        appState().strLngFile = QStringLiteral(KALVO_RESOURCES "/Deutsch.lng");
        fixture.scriptEntry(0)->trigger();
        QCOMPARE(fixture.newNames(), QStringList({"a.txt", "b.txt"}));
    }

    void closingWhileRecordingStoresTheScriptOnYes()
    {
        ScriptFixture fixture;
        fixture.open();
        fixture.item("mnuStartRecordScript")->trigger();
        ModalAnswer prefix("frmPrefixSuffix", [](QWidget* dialog) {
            control<QLineEdit>(dialog, "txtPr")->setText("x");
            press(dialog, "cmdOK");
        });
        fixture.item("mnuRename05")->trigger();
        // Stop and save: Yes; the name; then the pending names are left: No.
        ScriptedPrompt prompt({PromptAnswer::Yes, PromptAnswer::No});
        prompt.enter(QStringLiteral("At closing"));
        // close() gives true only if the window accepted it, so all questions on the way were
        // answered in a manner that allows closing.
        QVERIFY(fixture.window().close());
        QCOMPARE(prompt.askedTexts().value(0),
            QString("A script is being recorded. Do you want to stop the recording and save it?"));
        const QList<SavedScript> scripts = savedScripts();
        QCOMPARE(scripts.size(), 1);
        QVERIFY(scripts[0].displayText.startsWith("At closing ["));
        // No to the pending names means that no rename was started, although the script was
        // stored.
        QVERIFY(fixture.renameRuns.empty());
    }
};

// Supplies main(). The moc include after it is needed because the Q_OBJECT class is declared in
// this source file and not in a header.
QTEST_MAIN(TestFrmMainScripts)
#include "test_frmMain_scripts.moc"
