/*
 * Drives the main window through its menu, toolbar and popup entries and checks what the dialogs
 * they open do to the list, the disk and the rename history. A test builds a fixture, hands a
 * script to a helper that waits for the modal dialog, and then triggers the entry. The trigger
 * returns once the dialog is closed, so the script runs inside that call and the checks on its
 * outcome follow it. New names stay pending in the list until a take of changes renames the files.
 * Application settings and the list of date formats are reached through free functions, so tests
 * set the values they rely on first.
 */
#include <string_view>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "MainWindowFixture.h"
#include "app/settings_catalogue.h"
#include "app/startup.h"
#include "app/ui/frmInfo.h"
#include "dialogs/ActionContext.h"
#include "dialogs/date_time_formats.h"
#include "dialogs/ui/frmPrefixSuffix.h"
#include "engine/rename_history.h"
#include "engine/ui/FrmHistory.h"
#include "engine/ui/frmNotRenamed.h"
#include "platform/ui/BusyScope.h"
#include "support/ModalAnswer.h"
#include "support/ProgramPrompt.h"
#include "support/ScriptedPrompt.h"
#include "support/StoppedLockHolder.h"

using namespace kalvo;
using namespace kalvo::test;

namespace {

// Sets a dialog's controls by object name and presses its buttons.
using DialogScript = std::function<void(Form& form)>;

// Casts sideways from the QWidget to Form, so the window passed in must belong to a class that
// derives from both.
Form& formOf(QWidget* window)
{
    return *dynamic_cast<Form*>(window);
}

// Gives null when the control found is not a Control, as qobject_cast does. The index picks one
// member of a group that shares a name, and callers leave it out for a control that stands alone.
template<typename Control> Control* control(QWidget* window, const QString& name, int index = -1)
{
    return qobject_cast<Control*>(formOf(window).controls().find(name, index));
}

// click() runs the connected slots before it returns, so whatever the button does has happened by
// the next line. Qt ignores the click when the button is disabled.
void press(QWidget* window, const char* button)
{
    control<QPushButton>(window, QString::fromLatin1(button))->click();
}

// The same press for scripts, which are handed the Form and not its window.
void press(Form& form, const char* button)
{
    form.controls().get<QPushButton>(QString::fromLatin1(button))->click();
}

// A main window over real files, given on the command line, whose take of changes runs the
// real rename run and writes the history.
struct RealFilesFixture : MainWindowFixture {
    // The order matters: the files must exist on disk before their paths are handed over as
    // arguments, and the rows must be there before the preview is computed.
    explicit RealFilesFixture(const QStringList& names)
    {
        // Emptied before the window is first used here, which leaves the take of changes to the
        // real rename run.
        mainWindowServices().renameFiles = {};
        QStringList paths;
        for (const QString& name : names)
            paths.append(files.createFile(name, name.toUtf8()));
        // The rows come in by the route of program arguments, not by direct calls on the list.
        processCommandArguments(commandArguments(paths), programStartupServices());
        window().refreshPreview();
        // The window's load reads the options; the history is kept from here on.
        appState().boolProtocolRen = true;
        // Tests press this button or trigger mnuTakeChanges1, and expect the same from both: the
        // files renamed in their own folder.
        setControlTag(toolButton("BtnBarMain", "TakeChanges"), QStringLiteral("TakeChanges1"));
    }

    // Sorted by name, so that tests can compare with a literal list whatever order the file system
    // gives. Folders are left out.
    QStringList filesOnDisk() const { return QDir(files.path()).entryList(QDir::Files, QDir::Name); }

    // Saves a picture of the window for a look by eye, for example wiring-after-prefix.png.
    // Without the environment variable it does nothing, and a picture that can't be saved fails no
    // test. The folder must already exist, as saving does not create it.
    void grab(const char* name)
    {
        const QString folder = qEnvironmentVariable("KALVO_GRAB_DIR");
        if (!folder.isEmpty())
            window().grab().save(folder + QStringLiteral("/wiring-%1.png").arg(QString::fromLatin1(name)));
    }
};

// Opens the dialog through `trigger` and runs `script` on it once it is modal on screen.
bool runDialog(const char* dialogName, const std::function<void()>& trigger, const DialogScript& script)
{
    // Must be in place before the trigger, which does not return until the modal dialog has
    // closed. The script therefore runs in the middle of the trigger call.
    ModalAnswer answer(dialogName, [&](QWidget* dialog) {
        // The script usually closes the dialog, which may delete it as well. The guarded pointer
        // then turns null, where a plain one would dangle in the check below.
        const QPointer<QWidget> shown(dialog);
        // A QVERIFY or QCOMPARE that fails inside a script returns from that lambda alone. The
        // calling test goes on after the trigger.
        script(formOf(dialog));
        // A failed check leaves the script early; the dialog must not stay open.
        if (shown && shown->isVisible())
            shown->close();
    });
    trigger();
    return answer.answered();
}

// Adds the name of the entry (a menu or toolbar action, by its name or its button key) when it
// is disabled, and does the same for the entries of its own menu; separators and the room of
// embedded controls have no name and count as nothing.
void collectDisabled(QAction* entry, QStringList& disabled)
{
    if (entry->isSeparator())
        return;
    // Toolbar buttons carry a key and are listed by it. An entry without one that opens a menu
    // goes by the name of that menu, and a plain entry by its own object name.
    QString name = entry->property("key").toString();
    if (name.isEmpty())
        name = entry->menu() ? entry->menu()->objectName() : entry->objectName();
    if (!name.isEmpty() && !entry->isEnabled())
        disabled.append(name);
    // Goes down even when the entry itself is disabled, so a disabled menu is listed together with
    // its disabled items.
    if (entry->menu()) {
        for (QAction* item : entry->menu()->actions())
            collectDisabled(item, disabled);
    }
}

// Presses the format button of a date dialog and runs `script` on the picker it opens;
// false when no picker opened.
bool pickFormat(Form& dialog, const DialogScript& script)
{
    // Runs while the script of the date dialog is still on the stack, so two modal dialogs are
    // open, one above the other. The inner script ends first, and the outer one continues with the
    // picker closed.
    ModalAnswer answer("frmDateTimeFormat", [&](QWidget* picker) {
        script(formOf(picker));
        // A failed check leaves the script early; the picker must not stay open.
        if (picker->isVisible())
            picker->close();
    });
    // Blocks until the picker is closed, so callers can read the date dialog's fields as soon as
    // this function returns.
    press(dialog, "cmdSelFormat");
    return answer.answered();
}

// Shows the format list of that type in the picker, as a click on the type list does.
void chooseFormatType(Form& picker, int type)
{
    auto* types = picker.controls().get<QComboBox>(u"cmbType");
    types->setCurrentIndex(type);
    // Qt sends activated when the user makes a choice, not when code sets the index. Without this
    // line a handler connected to that signal would not run.
    emit types->activated(type);
}

// Opens the insert dialog from the Rename menu with its date option chosen and runs
// `script` on it; false when the dialog did not open.
bool runInsertOnDate(RealFilesFixture& fixture, const DialogScript& script)
{
    return runDialog(
        "frmInsert", [&] { fixture.item("mnuRename07")->trigger(); },
        [&](Form& insert) {
            // click() and not setChecked(), so that the clicked signal goes out as it does for a
            // user. The format controls that the scripts use belong to this option.
            insert.controls().get<QRadioButton>(u"opt2", 5)->click();
            script(insert);
        });
}

} // namespace

// Lets a script travel as a column of test data through addColumn and QFETCH. The macro has to
// stand outside the namespace and ahead of the first use of the type.
Q_DECLARE_METATYPE(DialogScript)

class TestFrmMainWindows final : public QObject {
    Q_OBJECT

private slots:
    void theWindowIsTheDialogsContextWhileItIsLoaded()
    {
        MainWindowFixture fixture;
        frmMain& window = fixture.window();
        // The cast gives both sides of the comparison the same type, which QCOMPARE needs.
        QCOMPARE(actionContext(), static_cast<ActionContext*>(&window));
        QVERIFY(window.close());
        // Closing the window must clear the context, or a dialog could reach a window that is
        // gone.
        QCOMPARE(actionContext(), nullptr);
    }

    void windowCommandsAreEnabledByTheRows()
    {
        MainWindowFixture fixture;
        fixture.window();
        // With an empty list the history and the about window can be opened, while the renaming
        // commands have nothing to work on and wait for a row.
        QVERIFY(fixture.item("mnuHistory")->isEnabled());
        QVERIFY(fixture.item("mnuInfo")->isEnabled());
        QVERIFY(!fixture.item("mnuRename")->isEnabled());
        QVERIFY(!fixture.toolButton("BtnBarMain", "Rename05")->isEnabled());

        // One row is enough to enable the commands below. The preview is refreshed before their
        // state is read.
        fixture.window().addFileToList(fixture.files.createFile("a.txt"));
        fixture.window().refreshPreview();
        // QVERIFY2 puts the name into the failure message, so a failing loop tells which entry was
        // disabled.
        for (const char* name : {"mnuRename", "mnuRename01", "mnuRename02", "mnuRename03", "mnuRename04",
                 "mnuRename05", "mnuRename06", "mnuRename07", "mnuRename08", "mnuRename09", "mnuRename10",
                 "mnuRenameStructure", "mnuEditMan", "mnuNewNamesFromFile", "mnuStartRecordScript",
                 "mnuStartRunScript"})
            QVERIFY2(fixture.item(name)->isEnabled(), name);
        for (const char* key : {"Rename01", "Rename02", "Rename03", "Rename04", "Rename05", "Rename06",
                 "Rename07", "Rename08", "Rename09", "Rename10", "Rename99"})
            QVERIFY2(fixture.toolButton("BtnBarMain", key)->isEnabled(), key);
        QVERIFY(!fixture.item("mnuStopRecordScript")->isEnabled());
        // The function keys do not follow the numbers of the entries: 07 has F8, 05 has F6 and 09
        // has F3. Renumbering entries or keys to match would break these checks.
        QCOMPARE(fixture.item("mnuRename07")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F8));
        QCOMPARE(fixture.item("mnuRename05")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F6));
        QCOMPARE(fixture.item("mnuRename02")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F2));
        QCOMPARE(fixture.item("mnuRename09")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F3));
        QCOMPARE(fixture.item("mnuRename08")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F9));
        QCOMPARE(fixture.item("mnuRenameStructure")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
    }

    void withRowsEveryCommandIsEnabledButTheFewThatWaitForSomethingElse()
    {
        MainWindowFixture fixture;
        // A saved script fills the script button's list; expert mode opens the expert menu.
        fixture.data.createFile(
            "Script/20261214200000.zqs", "[Main]\r\nName=Prefix\r\nSteps=1\r\n[1]\r\nType=5\r\ntxtPr=x\r\n");
        QStringList paths;
        // Files of different kinds, so that commands which depend on the kind of file have a row
        // to work on. The song is the row selected further down.
        for (const char* name : {"a.txt", "song.mp3", "photo.jpg", "b.doc"})
            paths.append(fixture.files.createFile(QString::fromLatin1(name), QByteArray(200, 'x')));
        processCommandArguments(commandArguments(paths), programStartupServices());
        // The flag has to be set first, because setExpertMode() takes no argument and is called to
        // bring the window in line with it.
        appState().boolExpertMode = true;
        fixture.window().setExpertMode();
        // A pending change, which gives Undo a level too.
        fixture.applyAction([](const QString& name) { return QStringLiteral("x_") + name; });
        // The song is searched for by the end of its key, so the test does not depend on the order
        // of the rows.
        int mp3 = -1;
        for (int i = 0; i < fixture.window().store().rowCount(); ++i) {
            if (fixture.window().store().row(i).key().endsWith(u"song.mp3"))
                mp3 = i;
        }
        // Selecting a row in code is not a click, so the click handler is called by hand to let
        // the commands follow the selection.
        fixture.list()->selectRow(mp3);
        fixture.window().lstFilesDetails_Click();

        // Gathers names from the menu bar, the popup menu and three toolbars into one list. A
        // command with an entry in two places shows up twice under different names, as the one
        // that stops a recording does.
        QStringList disabled;
        for (QAction* entry : fixture.window().menuBar()->actions())
            collectDisabled(entry, disabled);
        for (QAction* entry : fixture.window().controls().get<QMenu>(u"mnuPopup1")->actions())
            collectDisabled(entry, disabled);
        for (const char* name : {"BtnBarMain", "btnbarScript", "btnBarLeft"}) {
            auto* bar = fixture.window().controls().get<QToolBar>(QString::fromLatin1(name));
            for (QAction* button : bar->actions())
                collectDisabled(button, disabled);
        }
        // Both lists are sorted, so the order in which menus and toolbars are walked plays no
        // part.
        disabled.sort();
        QStringList rightlyDisabled {
            // The left bar's cancel stops the adding of files, and none are being added.
            "CancelAction",
            // The folder and name columns always show: the panel under the list is made of them.
            "mnuViewPre(1)", "mnuViewPre(2)", "mnuViewPre(3)",
            // Hidden, with no command of its own; Qt disables a hidden action.
            "mnuRunSelectedScript",
            // Nothing is being recorded, so there is nothing to stop.
            "mnuStopRecordScript", "StopRecordScript"};
        rightlyDisabled.sort();
        // Comparing in both directions catches a command that is wrongly disabled and one that is
        // wrongly enabled. Joined into one text, a failure shows the whole lists, where comparing
        // the lists themselves would report the first difference.
        QCOMPARE(disabled.join(u' '), rightlyDisabled.join(u' '));
    }

    void eachRenamingDialogChangesTheListFromMenuAndToolbar_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<DialogScript>("script");
        QTest::addColumn<QStringList>("expected");
        // The option is chosen along with the text, and a.txt then becomes a.htm.
        const DialogScript extension = [](Form& form) {
            form.controls().get<QRadioButton>(u"optFE", 1)->setChecked(true);
            form.controls().get<QLineEdit>(u"txtFE")->setText(QStringLiteral("htm"));
        };
        // The two groups are set separately. The result is A.txt, with the name in capitals and
        // the extension as it was.
        const DialogScript upper = [](Form& form) {
            form.controls().get<QRadioButton>(u"opt1", 3)->setChecked(true);
            form.controls().get<QRadioButton>(u"opt2", 1)->setChecked(true);
        };
        const DialogScript prefix
            = [](Form& form) { form.controls().get<QLineEdit>(u"txtPr")->setText(QStringLiteral("x_")); };
        QTest::newRow("extension/menu") << "mnuRename03"
                                        << "frmFileExtension" << extension << QStringList {"a.htm", "b.htm"};
        QTest::newRow("extension/toolbar")
            << "Rename03"
            << "frmFileExtension" << extension << QStringList {"a.htm", "b.htm"};
        QTest::newRow("case/menu") << "mnuRename04"
                                   << "frmULCase" << upper << QStringList {"A.txt", "B.txt"};
        QTest::newRow("case/toolbar") << "Rename04"
                                      << "frmULCase" << upper << QStringList {"A.txt", "B.txt"};
        QTest::newRow("prefix/menu") << "mnuRename05"
                                     << "frmPrefixSuffix" << prefix << QStringList {"x_a.txt", "x_b.txt"};
        QTest::newRow("prefix/toolbar") << "Rename05"
                                        << "frmPrefixSuffix" << prefix << QStringList {"x_a.txt", "x_b.txt"};
        // Leaves the dialog as it opens, so the rows that use it test its defaults: numbering puts
        // 1 and 2 in front, and shortening turns a.txt into A.TXT.
        const DialogScript untouched = [](Form&) {};
        // The single character of either name is replaced, so both rows come to z.txt. Equal
        // pending names are accepted here because this test never takes the changes.
        const DialogScript replace = [](Form& form) {
            form.controls().get<QRadioButton>(u"optChr2Repl")->click();
            form.controls().get<QLineEdit>(u"txtRepBy")->setText(QStringLiteral("z"));
        };
        const DialogScript insert
            = [](Form& form) { form.controls().get<QLineEdit>(u"txtIns")->setText(QStringLiteral("x")); };
        for (const char* place : {"menu", "toolbar"}) {
            // The string_view makes this a comparison of the text. Comparing the two char pointers
            // would compare addresses.
            const bool menu = place == std::string_view("menu");
            QTest::addRow("numbering/%s", place) << (menu ? "mnuRename01" : "Rename01") << "frmNumber"
                                                 << untouched << QStringList {"1a.txt", "2b.txt"};
            QTest::addRow("replace/%s", place) << (menu ? "mnuRename06" : "Rename06") << "frmReplace"
                                               << replace << QStringList {"z.txt", "z.txt"};
            QTest::addRow("insert/%s", place) << (menu ? "mnuRename07" : "Rename07") << "frmInsert" << insert
                                              << QStringList {"ax.txt", "bx.txt"};
            QTest::addRow("shorten/%s", place) << (menu ? "mnuRename10" : "Rename10") << "frmTrim"
                                               << untouched << QStringList {"A.TXT", "B.TXT"};
        }
    }

    void eachRenamingDialogChangesTheListFromMenuAndToolbar()
    {
        QFETCH(QString, command);
        QFETCH(QString, dialog);
        QFETCH(DialogScript, script);
        QFETCH(QStringList, expected);
        RealFilesFixture fixture({"a.txt", "b.txt"});
        // The menu rows hold names that begin with mnu, and the others are keys of buttons on the
        // main toolbar. A new row must keep to this.
        QAction* trigger
            = command.startsWith(u"mnu") ? fixture.item(command) : fixture.toolButton("BtnBarMain", command);
        const bool modal = runDialog(
            qPrintable(dialog), [&] { trigger->trigger(); },
            [&](Form& form) {
                script(form);
                form.controls().get<QPushButton>(u"cmdOK")->click();
            });
        // Checked out here and not in the script, since a failed check there would not end the
        // test.
        QVERIFY(modal);
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        QCOMPARE(fixture.newNames(), expected);
        // Both rows must count as changed. A dialog that changed one name would leave this at 1.
        QCOMPARE(fixture.window().lngChanged(), 2);
        QVERIFY(fixture.item("mnuUndo")->isEnabled());
        // Nothing on disk changes before the changes are taken.
        QCOMPARE(fixture.filesOnDisk(), (QStringList {"a.txt", "b.txt"}));
    }

    void theRenumberingMoveAndDateDialogsChangeTheListFromMenuAndToolbar_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<DialogScript>("script");
        QTest::addColumn<QStringList>("expected");
        // Numbers are given out in the order of the rows and do not build on the old ones: from 5
        // in steps of 1, p1 becomes p5 and p3 becomes p6, not p7.
        const DialogScript renumber = [](Form& form) {
            form.controls().get<QLineEdit>(u"txtInit")->setText(QStringLiteral("5"));
            form.controls().get<QLineEdit>(u"txtInc")->setText(QStringLiteral("1"));
        };
        // One step of the scroll bar carries the first character one place to the right, so p1.txt
        // becomes 1p.txt.
        const DialogScript move
            = [](Form& form) { form.controls().get<QScrollBar>(u"HScroll1")->setValue(1); };
        // "q" is no date code, so the date reads the same on every day.
        const DialogScript date = [](Form& form) {
            // The text lands at the end of the name and before the extension, which turns p1.txt
            // into p1q.txt.
            form.controls().get<QComboBox>(u"cmbSource")->setCurrentIndex(1);
            form.controls().get<QLineEdit>(u"txtFormat")->setText(QStringLiteral("q"));
        };
        for (const char* via : {"menu", "toolbar"}) {
            const bool menu = via == std::string_view("menu");
            QTest::addRow("renumbering/%s", via) << (menu ? "mnuRename02" : "Rename02") << "frmRenumber"
                                                 << renumber << QStringList {"p5.txt", "p6.txt"};
            QTest::addRow("move/%s", via) << (menu ? "mnuRename08" : "Rename08") << "frmMove" << move
                                          << QStringList {"1p.txt", "3p.txt"};
            QTest::addRow("date/%s", via) << (menu ? "mnuRename09" : "Rename09") << "frmDateTime" << date
                                          << QStringList {"p1q.txt", "p3q.txt"};
        }
    }

    void theRenumberingMoveAndDateDialogsChangeTheListFromMenuAndToolbar()
    {
        QFETCH(QString, command);
        QFETCH(QString, dialog);
        QFETCH(DialogScript, script);
        QFETCH(QStringList, expected);
        // Names with a digit in them, so that renumbering has a number to replace and the move has
        // a second character to pass.
        RealFilesFixture fixture({"p1.txt", "p3.txt"});
        QAction* trigger
            = command.startsWith(u"mnu") ? fixture.item(command) : fixture.toolButton("BtnBarMain", command);
        QVERIFY(runDialog(
            qPrintable(dialog), [&] { trigger->trigger(); },
            [&](Form& form) {
                script(form);
                form.controls().get<QPushButton>(u"cmdOK")->click();
            }));
        QCOMPARE(fixture.newNames(), expected);
        QCOMPARE(fixture.window().lngChanged(), 2);
        QCOMPARE(fixture.filesOnDisk(), (QStringList {"p1.txt", "p3.txt"}));
    }

    void theInsertDialogsFormatButtonSetsTheFormatAndCancelLeavesIt()
    {
        RealFilesFixture fixture({"a.txt"});
        // Starts without formats added by a user, so the rows picked below do not depend on what
        // another test or the settings left behind.
        buildDateTimeFormats({});
        QVERIFY(runInsertOnDate(fixture, [](Form& insert) {
            auto* format = insert.controls().get<QLineEdit>(u"txtFormat");
            QVERIFY(pickFormat(insert, [](Form& picker) {
                chooseFormatType(picker, 1);
                picker.controls().get<QListWidget>(u"lstFormat")->setCurrentRow(2);
                press(picker, "cmdOK");
            }));
            // Rows count from 0, so row 2 is the third format of type 1.
            QCOMPARE(format->text(), QString("hh_nn_ss"));
            QCOMPARE(insert.controls().get<QComboBox>(u"cmbType")->currentIndex(), 1);
            // The preview shows a time, which differs from run to run, so its length is checked:
            // two digits, a separator, two digits, a separator and two digits make 8.
            QCOMPARE(insert.controls().get<QLineEdit>(u"txtFormatPreview")->text().size(), 8);

            // The picker opens on the chosen format; Cancel leaves the dialog as it was.
            int openedOn = -1;
            QVERIFY(pickFormat(insert, [&](Form& picker) {
                auto* list = picker.controls().get<QListWidget>(u"lstFormat");
                openedOn = list->currentRow();
                // Moves the selection away from row 2, so that Cancel has a change to discard.
                list->setCurrentRow(0);
                press(picker, "cmdCancel");
            }));
            QCOMPARE(openedOn, 2);
            QCOMPARE(format->text(), QString("hh_nn_ss"));
            QCOMPARE(insert.controls().get<QComboBox>(u"cmbType")->currentIndex(), 1);
            // The insert dialog is cancelled too, so the format chosen in it must not touch the
            // list of names.
            press(insert, "cmdCancel");
        }));
        QCOMPARE(fixture.newNames(), QStringList {"a.txt"});
    }

    void aFormatAddedFromTheInsertDialogIsKeptWhenTheDialogIsCancelled()
    {
        RealFilesFixture fixture({"a.txt"});
        buildDateTimeFormats({});
        QVERIFY(runInsertOnDate(fixture, [](Form& insert) {
            QVERIFY(pickFormat(insert, [](Form& picker) {
                chooseFormatType(picker, UserFormatType);
                press(picker, "cmdFormatAdd");
                picker.controls().get<QLineEdit>(u"txtFormat")->setText(QStringLiteral("-"));
                // Confirms the new format itself. The Cancel that follows closes the picker
                // without choosing it, which is why the field below stays empty while the format
                // is kept.
                press(picker, "cmdFormatOK");
                press(picker, "cmdCancel");
            }));
            QVERIFY(insert.controls().get<QLineEdit>(u"txtFormat")->text().isEmpty());
            press(insert, "cmdCancel");
        }));

        // Read back as the next start would: the list comes from the settings file.
        buildDateTimeFormats(Settings::dateTimeFormats());
        QStringList listed;
        QVERIFY(runInsertOnDate(fixture, [&](Form& insert) {
            insert.controls().get<QRadioButton>(u"opt1", 5)->click();
            QVERIFY(pickFormat(insert, [&](Form& picker) {
                chooseFormatType(picker, UserFormatType);
                auto* list = picker.controls().get<QListWidget>(u"lstFormat");
                for (int i = 0; i < list->count(); ++i)
                    listed.append(list->item(i)->text());
                // The last row is the added format. With a single entry, that is row 0.
                list->setCurrentRow(list->count() - 1);
                press(picker, "cmdOK");
            }));
            QCOMPARE(insert.controls().get<QLineEdit>(u"txtFormat")->text(), QString("-"));
            press(insert, "cmdOK");
        }));
        // Collected in the inner script and compared here. The full list is compared, so a format
        // stored twice would fail as well.
        QCOMPARE(listed, QStringList {"-"});
        // "-" holds no date code, so the inserted date reads the same on every day.
        QCOMPARE(fixture.newNames(), QStringList {"a-.txt"});
    }

    void aPrefixTakenInPlaceRenamesTheFilesAndWritesTheHistory()
    {
        RealFilesFixture fixture({"a.txt", "b.txt"});
        fixture.item("mnuShowBtnBarMain")->trigger();
        // A fixed size gives the two pictures below the same dimensions.
        fixture.window().resize(1000, 500);
        QVERIFY(runDialog(
            "frmPrefixSuffix", [&] { fixture.item("mnuRename05")->trigger(); },
            [](Form& form) {
                form.controls().get<QLineEdit>(u"txtPr")->setText(QStringLiteral("x_"));
                form.controls().get<QPushButton>(u"cmdOK")->click();
            }));
        fixture.grab("after-prefix");
        fixture.toolButton("BtnBarMain", "TakeChanges")->trigger();
        fixture.grab("after-take-changes");
        QCOMPARE(fixture.filesOnDisk(), (QStringList {"x_a.txt", "x_b.txt"}));
        // After the take the new names are the files' real names, so no change is pending although
        // the list still shows x_a.txt and x_b.txt.
        QCOMPARE(fixture.window().lngChanged(), 0);
        QCOMPARE(fixture.newNames(), (QStringList {"x_a.txt", "x_b.txt"}));
        QVERIFY(!FormLoader::loaded<frmNotRenamed>());
        // One entry is expected for each renamed file, in the order of the rows.
        const QList<HistoryEntry> history = loadHistoryData();
        QCOMPARE(history.size(), 2);
        QCOMPARE(history[0].newName, QStringLiteral("x_a.txt"));
    }

    // Another Kalvo holds the history and is stopped: the take of changes says that it waits,
    // the box takes its Cancel while the main window is busy, nothing is renamed, and the
    // not-renamed window lists each file with the reason.
    void aTakeOfChangesWaitsForAnotherKalvoUntilCancelledAndListsTheFilesLeft()
    {
        RealFilesFixture fixture({"a.txt", "b.txt"});
        fixture.applyAction([](const QString& name) { return QStringLiteral("x_") + name; });
        StoppedLockHolder holder(historyFilePath());
        // Without the lock held there would be no wait to cancel, and the take would simply rename
        // the files.
        QVERIFY(holder.holds());
        ProgramPrompt prompt;
        // Both answers are set up before the single trigger below, because the wait box and then
        // the not-renamed window open during that one call.
        ModalAnswer wait("WaitBox", [](QWidget* box) {
            // Sends mouse events to the button where click() would call it directly. That way the
            // test also covers that input reaches the box while the main window is busy.
            QTest::mouseClick(box->findChild<QPushButton*>("cmdCancel"), Qt::LeftButton);
        });
        QStringList listed;
        ModalAnswer notRenamed("frmNotRenamed", [&](QWidget* window) {
            auto* failures = window->findChild<QTreeWidget*>("lstNotRenamed");
            // Column 1 holds the full sentence with both paths and the reason.
            for (int i = 0; i < failures->topLevelItemCount(); ++i)
                listed.append(failures->topLevelItem(i)->text(1));
            press(window, "cmdCancel");
        });

        fixture.toolButton("BtnBarMain", "TakeChanges")->trigger();

        QVERIFY(!holder.timedOut());
        QVERIFY(wait.answered() && notRenamed.answered());
        QCOMPARE(fixture.filesOnDisk(), (QStringList {"a.txt", "b.txt"}));
        // The pending names survive the cancelled take, so the user can try again without redoing
        // the change.
        QCOMPARE(fixture.newNames(), (QStringList {"x_a.txt", "x_b.txt"}));
        QVERIFY(loadHistoryData().isEmpty());
        // arg() with two values fills both places in one pass, so a percent sign in the first path
        // can't be taken for a placeholder.
        const QString text = QStringLiteral("The file \"%1\" was not renamed to \"%2\": the wait for another "
                                            "Kalvo that was writing the rename history was cancelled.");
        QCOMPARE(listed,
            (QStringList {text.arg(fixture.files.filePath("a.txt"), fixture.files.filePath("x_a.txt")),
                text.arg(fixture.files.filePath("b.txt"), fixture.files.filePath("x_b.txt"))}));
    }

    void aStructureFromTheEditorAppliesAndUndoStepsBack()
    {
        RealFilesFixture fixture({"a.txt", "b.txt"});
        // Has to be written before the dialog opens and lists it. The structure puts the name in
        // capitals and leaves the extension alone, so a.txt becomes A.txt.
        fixture.data.createFile("structures.zqp", "Name;Structure;\r\nShout;<UC><NAME></UC><.EXT>;\r\n");
        QVERIFY(runDialog(
            "frmNameStructure", [&] { fixture.toolButton("BtnBarMain", "Rename99")->trigger(); },
            [](Form& form) {
                auto* list = form.controls().get<QTreeWidget>(u"lstStructures");
                list->setCurrentItem(list->topLevelItem(0));
                form.controls().get<QPushButton>(u"cmdOK")->click();
            }));
        QCOMPARE(fixture.newNames(), (QStringList {"A.txt", "B.txt"}));
        // The dialog's change is one undo level for both rows, so a single step restores the two
        // names and leaves nothing more to undo.
        fixture.item("mnuUndo")->trigger();
        QCOMPARE(fixture.newNames(), (QStringList {"a.txt", "b.txt"}));
        QVERIFY(!fixture.item("mnuUndo")->isEnabled());
    }

    void aTargetHeldByAnUnlistedFileShowsTheNotRenamedWindow()
    {
        RealFilesFixture fixture({"a.txt", "b.txt"});
        // Created after the fixture has filled its list, so the file is on disk but has no row.
        fixture.files.createFile("x_a.txt", "someone else's");
        fixture.applyAction([](const QString& name) { return QStringLiteral("x_") + name; });
        // Starts at -1, so a window that did not open can't be confused with one that opened
        // empty.
        int listed = -1;
        ModalAnswer answer("frmNotRenamed", [&](QWidget* window) {
            listed = control<QTreeWidget>(window, QStringLiteral("lstNotRenamed"))->topLevelItemCount();
            press(window, "cmdOK");
        });
        fixture.item("mnuTakeChanges1")->trigger();
        // The failure of a.txt does not stop the run: b.txt is still renamed to x_b.txt.
        QCOMPARE(listed, 1);
        QCOMPARE(fixture.filesOnDisk(), (QStringList {"a.txt", "x_a.txt", "x_b.txt"}));
        // The contents prove that the file in the way was not overwritten, which its name alone
        // would not show.
        QCOMPARE(fixture.files.read("x_a.txt"), QByteArray("someone else's"));
        // The row that failed keeps its pending name; the renamed one has none left.
        QCOMPARE(fixture.window().lngChanged(), 1);
    }

    void aCloseOrCommandDuringTheRunsYieldIsRefused()
    {
        RealFilesFixture fixture({"a.txt", "b.txt"});
        fixture.applyAction([](const QString& name) { return QStringLiteral("x_") + name; });
        frmMain& window = fixture.window();
        // Both flags start at the value that fails the test, so a timer that did not fire during
        // the take is noticed.
        bool sawBusy = false;
        bool closed = true;
        // A timer of zero fires when events are next processed. That happens inside the take
        // below, when the run yields, and sawBusy confirms that the commands came at that moment.
        QTimer::singleShot(0, [&] {
            sawBusy = isBusy();
            closed = window.close();
            QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
            fixture.item("mnuDelList1")->trigger();
            fixture.toolButton("BtnBarMain", "RejectChanges")->trigger();
            fixture.item("mnuRename05")->trigger();
        });
        fixture.toolButton("BtnBarMain", "TakeChanges")->trigger();
        QVERIFY(sawBusy);
        QVERIFY(!closed);
        QVERIFY(FormLoader::loaded<frmMain>());
        QVERIFY(!FormLoader::loaded<frmPrefixSuffix>());
        // Two rows show that the delete command was refused, and the new names on disk show that
        // the reject was refused too.
        QCOMPARE(window.store().rowCount(), 2);
        QCOMPARE(fixture.filesOnDisk(), (QStringList {"x_a.txt", "x_b.txt"}));
        // The busy state must end with the run, or the window would go on refusing commands.
        QVERIFY(!isBusy());
    }

    void theHistoryWindowUndoesARename()
    {
        RealFilesFixture fixture({"a.txt"});
        fixture.applyAction([](const QString& name) { return QStringLiteral("x_") + name; });
        fixture.item("mnuTakeChanges1")->trigger();
        QCOMPARE(fixture.filesOnDisk(), QStringList {"x_a.txt"});
        // Holds one answer for the question that the undo asks. The count below checks that it is
        // asked exactly once.
        ScriptedPrompt prompt({PromptAnswer::Yes});
        int entries = -1;
        QVERIFY(runDialog(
            "FrmHistory", [&] { fixture.item("mnuHistory")->trigger(); },
            [&](Form& form) {
                auto* list = form.controls().get<QTreeWidget>(u"lstFiles");
                // Read before the undo, so it counts the entry written by the take.
                entries = list->topLevelItemCount();
                list->selectAll();
                form.controls().get<QPushButton>(u"cmdUndoRenaming")->click();
                // The window stays open after the undo, and the trigger would not return without
                // this.
                form.controls().get<QPushButton>(u"cmdClose")->click();
            }));
        QCOMPARE(entries, 1);
        QCOMPARE(prompt.asked.size(), std::size_t(1));
        QCOMPARE(fixture.filesOnDisk(), QStringList {"a.txt"});
        QVERIFY(!FormLoader::loaded<FrmHistory>());
    }

    void theAboutWindowOpensAndCloses()
    {
        MainWindowFixture fixture;
        QString version;
        QVERIFY(runDialog(
            "frmInfo", [&] { fixture.item("mnuInfo")->trigger(); },
            [&](Form& form) {
                version = form.controls().get<QLabel>(u"lblVers")->text();
                // Closes the window as the Escape key does. The cast requires the form's window to
                // be a QDialog.
                static_cast<QDialog*>(form.formWindow())->reject();
            }));
        // Has to be changed together with the version shown in the window.
        QVERIFY(version.contains(QStringLiteral("1.01")));
        QVERIFY(!FormLoader::loaded<frmInfo>());
        QVERIFY(fixture.window().isVisible());
    }

    void theManualEditChangesTheClickedRowFromEveryPlace_data()
    {
        QTest::addColumn<QString>("place");
        QTest::newRow("menu") << "mnuEditMan";
        QTest::newRow("popup") << "btnBarLeftEditMan";
        QTest::newRow("left toolbar") << "EditMan";
    }

    void theManualEditChangesTheClickedRowFromEveryPlace()
    {
        QFETCH(QString, place);
        RealFilesFixture fixture({"a.txt", "b.txt"});
        // The second row is chosen, so an edit that went to the first row by default would be
        // caught.
        fixture.list()->selectRow(1);
        fixture.window().lstFilesDetails_Click();
        // The comparison is case-sensitive and looks at the start, so just the plain key EditMan
        // goes to the left toolbar. btnBarLeftEditMan merely ends in it and is looked up as a menu
        // entry.
        QAction* trigger
            = place.startsWith(u"EditMan") ? fixture.toolButton("btnBarLeft", place) : fixture.item(place);
        QVERIFY(trigger->isEnabled());
        QVERIFY(runDialog(
            "frmEditMan", [&] { trigger->trigger(); },
            [](Form& form) {
                form.controls().get<QLineEdit>(u"txtFileName")->setText(QStringLiteral("by hand.txt"));
                form.controls().get<QPushButton>(u"cmdOK")->click();
            }));
        QCOMPARE(fixture.newNames(), (QStringList {"a.txt", "by hand.txt"}));
        QCOMPARE(fixture.window().lngChanged(), 1);
    }
};

// Creates the application object and runs the private slots, with a _data slot supplying the rows
// of the test it is named after. The moc file has to be included here because the Q_OBJECT class
// is defined in a source file.
QTEST_MAIN(TestFrmMainWindows)
#include "test_frmMain_windows.moc"
