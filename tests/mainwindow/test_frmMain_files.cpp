/*
 * Drives the main window's file commands over real files in a temporary folder: taking changes by
 * copying, copying, moving, deleting, and setting attributes and times. A fixture puts the files
 * under "src/" and loads them into the list; a test then triggers a menu or toolbar entry and
 * compares the folders, the rows' keys and the prompts with what it expects. Because a triggered
 * entry can block in a modal dialog, the ModalAnswer, ScriptedPrompt or timer that will answer has
 * to exist before the trigger. The application state, the prompt service and the loaded forms are
 * shared beyond a single object, so tests set them explicitly and release them again where they
 * took them over.
 */
#include <string_view>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "MainWindowFixture.h"
#include "app/language.h"
#include "app/language_keys.h"
#include "app/ui/control_values.h"
#include "controls/ui/UpwardScrollBar.h"
#include "engine/ui/frmSelAction.h"
#include "platform/ui/ControlRegistry.h"
#include "platform/ui/WidgetPrompt.h"
#include "support/ModalAnswer.h"
#include "support/ScriptedPrompt.h"
#include "tools/ui/frmCalendar.h"
#include "tools/ui/frmFileAttributes.h"
#include "tools/ui/frmOffset.h"

using namespace kalvo;
using namespace kalvo::test;

namespace {

// The window has to be a Form: the result of the cast is dereferenced without a check.
Form& formOf(QWidget* window)
{
    return *dynamic_cast<Form*>(window);
}

// The index picks one member of a group sharing a name, such as "chkDate" 2 for the second row of
// the attributes dialog; -1 is passed for a control that stands alone. The result is null if the
// control found is of another class, so the type asked for must match the real widget.
template<typename Control> Control* control(QWidget* window, const char* name, int index = -1)
{
    return qobject_cast<Control*>(formOf(window).controls().find(QString::fromLatin1(name), index));
}

// Works for push buttons, check boxes, radio buttons and tool buttons alike, as all are
// QAbstractButtons. On a check box it toggles, and on a disabled button click() does nothing, so a
// missing effect can mean the button was not yet enabled.
void press(QWidget* window, const char* button, int index = -1)
{
    control<QAbstractButton>(window, button, index)->click();
}

// A main window over real files whose changes are taken by the real rename run.
struct FilesFixture : MainWindowFixture {
    // Each file contains its own name as text, so a test can tell from the bytes whether
    // "src/b.txt" is still the original b.txt. The preview is refreshed once, after the last file
    // has been added.
    explicit FilesFixture(const QStringList& names)
    {
        mainWindowServices().renameFiles = {};
        for (const QString& name : names)
            window().addFileToList(files.createFile("src/" + name, name.toUtf8()));
        window().refreshPreview();
    }

    // Sorted by name and limited to files, so the result can be compared with a fixed list
    // whatever order the file system returns. A folder that does not exist gives an empty list.
    QStringList onDisk(const char* folder) const
    {
        return QDir(files.filePath(QString::fromLatin1(folder))).entryList(QDir::Files, QDir::Name);
    }

    // Cuts the temporary folder's path off the front of the keys, leaving for instance
    // "dst/x_a.txt", and keeps the order of the rows in the store.
    QStringList keys() const
    {
        QStringList list;
        for (int i = 0; i < window().store().rowCount(); ++i)
            list.append(window().store().row(i).key().mid(files.path().size()));
        return list;
    }

    // The window's method takes no argument, so the flag has to be set before the call. This way
    // in skips the warning that opening the Experts menu would raise.
    void setExpertMode(bool on)
    {
        appState().boolExpertMode = on;
        window().setExpertMode();
    }
};

// The controls whose text does not fit into the room the window gives them.
QStringList cutTexts(QWidget* window)
{
    // Entries are object names, with a note added for a control that lacks its text, so that a
    // failing test can name the culprits. Children hidden within the window are skipped, since
    // they take no room on screen.
    QStringList cut;
    for (QWidget* child : window->findChildren<QWidget*>()) {
        if (!child->isVisibleTo(window))
            continue;
        const auto* button = qobject_cast<QAbstractButton*>(child);
        const auto* label = qobject_cast<QLabel*>(child);
        // The attribute options are captioned by their column heads alone.
        const bool captioned = qobject_cast<QPushButton*>(child) || qobject_cast<QCheckBox*>(child);
        // A missing text is looked for first, because an empty control would pass the width check
        // below. A button may show an icon instead, and the "lblCal(" cells may be blank because a
        // month does not fill the whole grid.
        if ((captioned && button->text().isEmpty() && button->icon().isNull())
            || (label && label->text().isEmpty() && label->objectName().startsWith(u"lbl")
                && !label->objectName().startsWith(u"lblCal(")))
            cut.append(child->objectName() + QStringLiteral(" has no text"));
        else if ((button || label) && child->width() < child->minimumSizeHint().width())
            cut.append(child->objectName());
    }
    return cut;
}

// Writes a picture only if KALVO_GRAB_DIR is set, for example "frmOffset-Deutsch.png" in that
// folder. The result of saving is ignored, so a folder that cannot be written to does not fail the
// test.
void grab(QWidget* window, const QString& name)
{
    const QString folder = qEnvironmentVariable("KALVO_GRAB_DIR");
    if (!folder.isEmpty())
        window->grab().save(folder + u'/' + name + QStringLiteral(".png"));
}

// A new QFileInfo is made for the call, so the time comes from the disk and not from a value
// cached before the change.
QDateTime modified(const QString& path)
{
    return QFileInfo(path).lastModified();
}

// The tag tells frmSelAction which job it is opened for, so it is set between loading and showing.
// Forms that have a single job are opened without one.
template<typename F> QWidget* showLoaded(const char* tag = nullptr)
{
    auto& form = FormLoader::load<F>();
    if (tag)
        form.setTag(QString::fromLatin1(tag));
    form.show();
    return &form;
}

QDateTime accessed(const QString& path)
{
    return QFileInfo(path).fileTime(QFileDevice::FileAccessTime);
}

// Opens Special > Experts as a user does: the menu's mnemonic, up to its last entry, right.
void openExpertsByKeyboard(QWidget& window)
{
    QTest::keyClick(&window, Qt::Key_C, Qt::AltModifier);
    // On failure this returns from the helper alone and the calling test runs on, which is why the
    // caller checks the outcome itself.
    QTRY_VERIFY(QApplication::activePopupWidget());
    // In a menu with no current entry, Up goes to the last one.
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Up);
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Right);
}

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in "_data" supplies the rows for the
// test of the same name. Fixtures are built inside the tests, so no files are carried over from
// one to the next.
class TestFrmMainFiles final : public QObject {
    Q_OBJECT

private slots:
    void theNewWindowsShowEveryTextUncut_data()
    {
        // The value is the base name of a language file, so the German row leads to "Deutsch.lng".
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << QStringLiteral("English");
        QTest::newRow("German") << QStringLiteral("Deutsch");
    }

    void theNewWindowsShowEveryTextUncut()
    {
        QFETCH(QString, language);
        FilesFixture fixture({"a.txt"});
        appState().strLngFile = QStringLiteral(KALVO_RESOURCES "/") + language + QStringLiteral(".lng");
        // The windows are held as functions so that one is created only when its turn comes. That
        // matters for frmSelAction, which is opened three times under different tags and has to be
        // unloaded in between.
        const std::vector<std::pair<QString, std::function<QWidget*()>>> windows {
            {"frmSelAction", [] { return showLoaded<frmSelAction>("frmSelAction"); }},
            {"frmCopyFiles", [] { return showLoaded<frmSelAction>("frmCopyFiles"); }},
            {"frmMoveFiles", [] { return showLoaded<frmSelAction>("frmMoveFiles"); }},
            {"frmFileAttributes", [] { return showLoaded<frmFileAttributes>(); }},
            {"frmCalendar",
                [] {
                    QWidget* calendar = showLoaded<frmCalendar>();
                    // Loading again gives the form that is already on screen. Its date is set and
                    // spread over the fields and day cells, so that the check sees a filled
                    // calendar.
                    auto& form = FormLoader::load<frmCalendar>();
                    form.dateCal = DateValue::fromDateTime(QDate(2004, 2, 10), QTime(9, 15, 30));
                    form.showStartValues();
                    form.setCalendar();
                    return calendar;
                }},
            {"frmOffset", [] { return showLoaded<frmOffset>(); }},
        };
        for (const auto& [name, open] : windows) {
            QWidget* window = open();
            // Sizes are only meaningful once the window is on screen and its layout has run.
            QVERIFY(QTest::qWaitForWindowExposed(window));
            const QStringList cut = cutTexts(window);
            QVERIFY2(cut.isEmpty(), qPrintable(name + QStringLiteral(": ") + cut.join(QStringLiteral(", "))));
            // The calendar alone may go without a title.
            QVERIFY2(!window->windowTitle().isEmpty() || name == u"frmCalendar", qPrintable(name));
            grab(window, name + u'-' + language);
            formOf(window).unload();
        }
    }

    // Opens the menu three times. The commands are disabled before the first opening, which is
    // answered No, and before the second, answered Yes; before the third they are enabled, and
    // that opening must not ask again.
    void theExpertCommandsWaitForTheWarningsYes()
    {
        FilesFixture fixture({"a.txt"});
        QMenu* experts = fixture.window().controls().get<QMenu>(u"mnuExperts");
        const QStringList commands {"mnuFileAttributes", "mnuDeleteFiles1", "mnuDeleteFiles2"};
        ScriptedPrompt prompt({PromptAnswer::No, PromptAnswer::Yes});
        for (int opening = 0; opening < 3; ++opening) {
            for (const QString& name : commands)
                QCOMPARE(fixture.item(name)->isEnabled(), opening == 2);
            // Emitting the signal stands for opening the menu without putting a popup on screen.
            // The events are processed afterwards so that work queued by the opening is done
            // before the next round looks at the commands.
            emit experts->aboutToShow();
            QCoreApplication::processEvents();
        }
        // No, then Yes; once the mode is on nothing is asked.
        QCOMPARE(prompt.requests().size(), std::size_t(2));
        QVERIFY(prompt.requests()[0].text.contains(
            getLngText(QStringLiteral("Messages"), QStringLiteral("MsgText34"))));
        // No is the default, so a hasty Return does not switch the mode on.
        QCOMPARE(prompt.requests()[0].defaultAnswer, PromptAnswer::No);
        QVERIFY(appState().boolExpertMode);
    }

    void theExpertQuestionOfTheKeyboardsMenuLeavesTheProgramRunning_data()
    {
        // The second column is the expert mode expected afterwards; only a click on Yes turns it
        // on.
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("expert");
        QTest::newRow("escape answers no") << "Escape" << false;
        QTest::newRow("return takes the default no") << "Return" << false;
        QTest::newRow("a click on no") << "No" << false;
        QTest::newRow("a click on yes") << "Yes" << true;
    }

    void theExpertQuestionOfTheKeyboardsMenuLeavesTheProgramRunning()
    {
        QFETCH(QString, answer);
        QFETCH(bool, expert);
        FilesFixture fixture({"a.txt", "b.txt"});
        // The desktop's own question box, whose modal loop is what the menu has to survive.
        WidgetPrompt widgetPrompt({});
        setPromptService(&widgetPrompt);
        // Declared after the prompt object, so it runs before that object is destroyed and the
        // service never points to a dead prompt.
        const auto restore = qScopeGuard([] { setPromptService(nullptr); });
        frmMain& window = fixture.window();
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));

        QStringList asked;
        QTimer answering;
        // Nobody can answer from the test's own flow while the box runs its modal loop, so a timer
        // firing inside that loop looks for the box and answers it.
        connect(&answering, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            // Stopped before answering, because closing the box can process further events and a
            // second tick would answer twice.
            answering.stop();
            asked.append(box->text());
            if (answer == u"Escape" || answer == u"Return")
                QTest::keyClick(box, answer == u"Escape" ? Qt::Key_Escape : Qt::Key_Return);
            else
                box->button(answer == u"Yes" ? QMessageBox::Yes : QMessageBox::No)->click();
        });
        answering.start(1);
        openExpertsByKeyboard(window);
        // Waits instead of comparing at once, since the question may appear only after the key
        // press has returned.
        QTRY_COMPARE(asked.size(), 1);
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QCOMPARE(appState().boolExpertMode, expert);
        QVERIFY(window.isVisible());
        QCOMPARE(window.store().rowCount(), 2);
        QCOMPARE(fixture.item("mnuFileAttributes")->isEnabled(), expert);
        if (!expert) {
            QTRY_VERIFY(!QApplication::activePopupWidget());
            return;
        }
        // After Yes the submenu is open again and its entries work.
        QTRY_COMPARE(
            QApplication::activePopupWidget(), fixture.window().controls().get<QMenu>(u"mnuExperts"));
        // Has to be in place before Return is pressed, as that key opens the attributes dialog
        // from the submenu's current entry.
        ModalAnswer attributes("frmFileAttributes", [](QWidget* dialog) { press(dialog, "cmdCancel"); });
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Return);
        QTRY_VERIFY(attributes.answered());
        QCOMPARE(asked.size(), 1);
    }

    // With the prefix "x_", a.txt has to arrive as dst/x_a.txt while src/a.txt stays. The rows
    // then point to the copies, which already bear the new names, so no change is pending, and
    // there is nothing to undo.
    void takingChangesByCopyingCopiesUnderTheNewNamesAndFollowsTheCopies()
    {
        FilesFixture fixture({"a.txt", "b.txt"});
        const QString target = fixture.files.filePath("dst");
        QVERIFY(QDir().mkpath(target));
        fixture.applyAction([](const QString& name) { return QStringLiteral("x_") + name; });
        // Starts as true so that the later check fails if the handler never ran. OK has to be
        // disabled until a target path is entered.
        bool okBeforeTarget = true;
        ModalAnswer answer("frmSelAction", [&](QWidget* dialog) {
            QVERIFY(control<QGroupBox>(dialog, "frameCopy")->isVisible());
            QVERIFY(!control<QCheckBox>(dialog, "chkUpdateList")->isVisible());
            okBeforeTarget = control<QPushButton>(dialog, "cmdOK")->isEnabled();
            control<QLineEdit>(dialog, "txtTargetPath")->setText(target);
            press(dialog, "cmdOK");
        });
        fixture.item("mnuTakeChanges2")->trigger();

        QVERIFY(answer.answered());
        QVERIFY(!okBeforeTarget);
        QCOMPARE(fixture.onDisk("dst"), (QStringList {"x_a.txt", "x_b.txt"}));
        QCOMPARE(fixture.onDisk("src"), (QStringList {"a.txt", "b.txt"}));
        QCOMPARE(fixture.keys(), (QStringList {"dst/x_a.txt", "dst/x_b.txt"}));
        QCOMPARE(fixture.window().lngChanged(), 0);
        QVERIFY(!fixture.item("mnuUndo")->isEnabled());
    }

    // The toolbar's drop-down takes by copying too; the button then keeps that mode.
    void theTakeButtonsCopyItemCopiesAndBecomesTheButtonsMode()
    {
        FilesFixture fixture({"a.txt"});
        const QString target = fixture.files.filePath("dst");
        QVERIFY(QDir().mkpath(target));
        QAction* take = fixture.toolButton("BtnBarMain", "TakeChanges");
        QAction* copyItem = take->menu()->actions().value(1);
        QCOMPARE(copyItem->property("key").toString(), QStringLiteral("TakeChanges2"));
        // The second round starts from the copy the list now follows: a.txt became x_a.txt in the
        // first, so "y_" gives y_x_a.txt beside it. The prefix is compared through string_view
        // further down because comparing two char pointers would compare addresses.
        for (const char* prefix : {"x_", "y_"}) {
            fixture.applyAction([prefix](const QString& name) { return QString::fromLatin1(prefix) + name; });
            QVERIFY(copyItem->isEnabled());
            ModalAnswer answer("frmSelAction", [&](QWidget* dialog) {
                control<QLineEdit>(dialog, "txtTargetPath")->setText(target);
                press(dialog, "cmdOK");
            });
            // First through the drop-down item, then by a plain click on the button.
            (prefix == std::string_view("x_") ? copyItem : take)->trigger();
            QVERIFY(answer.answered());
        }
        QCOMPARE(fixture.onDisk("dst"), (QStringList {"x_a.txt", "y_x_a.txt"}));
        QCOMPARE(fixture.onDisk("src"), QStringList {"a.txt"});
        QCOMPARE(controlTag(take), QStringLiteral("TakeChanges2"));
        // The tooltip names the mode in brackets, using the item's caption without its access key
        // marks.
        QVERIFY(take->toolTip().endsWith(QStringLiteral(" [%1]").arg(withoutAccessKeys(copyItem->text()))));
    }

    // The take and copy jobs share one dialog class but not their choices. A target and "both" are
    // stored by taking, the copy job must not show that target, and taking again must bring both
    // back.
    void eachJobReopensWithItsOwnStoredChoices()
    {
        FilesFixture fixture({"a.txt"});
        const QString target = fixture.files.filePath("dst");
        QVERIFY(QDir().mkpath(target));
        fixture.applyAction([](const QString& name) { return QStringLiteral("x_") + name; });
        {
            // The ModalAnswer objects sit in blocks of their own, so that one is gone before the
            // next starts waiting for the same dialog name.
            ModalAnswer answer("frmSelAction", [&](QWidget* dialog) {
                control<QRadioButton>(dialog, "optRenBoth")->setChecked(true);
                control<QLineEdit>(dialog, "txtTargetPath")->setText(target);
                press(dialog, "cmdOK");
            });
            fixture.item("mnuTakeChanges2")->trigger();
        }
        // With optRenBoth the original is renamed along with the copy, so src holds x_a.txt as
        // well.
        QCOMPARE(fixture.onDisk("src"), QStringList {"x_a.txt"});
        // A filler that differs from the expected empty text, so that a handler that never ran
        // cannot pass for an empty field.
        QString copyTarget = QStringLiteral("unread");
        bool copyShowsUpdateBox = false;
        {
            ModalAnswer answer("frmSelAction", [&](QWidget* dialog) {
                copyTarget = control<QLineEdit>(dialog, "txtTargetPath")->text();
                copyShowsUpdateBox = control<QCheckBox>(dialog, "chkUpdateList")->isVisible();
                press(dialog, "cmdCancel");
            });
            fixture.item("mnuCopyFiles")->trigger();
        }
        QCOMPARE(copyTarget, QString());
        QVERIFY(copyShowsUpdateBox);
        // Gives the rows a new pending change, so that the take command has something to work on
        // again.
        fixture.applyAction([](const QString& name) { return QStringLiteral("y_") + name; });
        bool bothChosen = false;
        QString takeTarget;
        {
            ModalAnswer answer("frmSelAction", [&](QWidget* dialog) {
                takeTarget = control<QLineEdit>(dialog, "txtTargetPath")->text();
                bothChosen = control<QRadioButton>(dialog, "optRenBoth")->isChecked();
                press(dialog, "cmdCancel");
            });
            fixture.item("mnuTakeChanges2")->trigger();
        }
        QCOMPARE(takeTarget, target);
        QVERIFY(bothChosen);
    }

    void aRefusedCopyKeepsTheDialogOpenAndNamesTheFiles()
    {
        FilesFixture fixture({"a.txt", "b.txt"});
        // Swaps the two names. Copying into "src" itself would therefore write a.txt over b.txt
        // and b.txt over a.txt, which has to be refused.
        fixture.applyAction(
            [](const QString& name) { return name == u"a.txt" ? QString("b.txt") : QString("a.txt"); });
        ScriptedPrompt prompt;
        bool stillOpen = false;
        ModalAnswer answer("frmSelAction", [&](QWidget* dialog) {
            control<QLineEdit>(dialog, "txtTargetPath")->setText(fixture.files.filePath("src"));
            press(dialog, "cmdOK");
            // Read right after OK and before Cancel, because the refusal must leave the dialog up.
            // Cancel is then needed to let the trigger below return.
            stillOpen = dialog->isVisible();
            press(dialog, "cmdCancel");
        });
        fixture.item("mnuTakeChanges2")->trigger();
        QVERIFY(stillOpen);
        QCOMPARE(prompt.requests().size(), std::size_t(1));
        QVERIFY(prompt.requests()[0].text.contains(fixture.files.filePath("src/b.txt")));
        // The contents show that neither file was overwritten, and the two pending changes remain
        // for another try.
        QCOMPARE(fixture.files.read("src/a.txt"), QByteArray("a.txt"));
        QCOMPARE(fixture.files.read("src/b.txt"), QByteArray("b.txt"));
        QCOMPARE(fixture.window().lngChanged(), 2);
    }

    void movingTheSelectedFilesMovesTheirRows()
    {
        FilesFixture fixture({"a.txt", "b.txt", "c.txt"});
        const QString target = fixture.files.filePath("dst");
        QVERIFY(QDir().mkpath(target));
        fixture.window().store().setSelected(0, true);
        fixture.window().store().setSelected(2, true);
        // Narrows the command to the selected rows, here a.txt and c.txt, so b.txt has to stay in
        // src.
        fixture.window().controls().get<QComboBox>(u"lstApplyTo")->setCurrentIndex(1);
        bool updateLocked = false;
        ModalAnswer answer("frmSelAction", [&](QWidget* dialog) {
            auto* update = control<QCheckBox>(dialog, "chkUpdateList");
            // Moved files no longer exist under their old paths, so updating the list is ticked
            // and cannot be switched off.
            updateLocked = update->isChecked() && !update->isEnabled();
            control<QLineEdit>(dialog, "txtTargetPath")->setText(target);
            press(dialog, "cmdOK");
        });
        fixture.item("mnuMoveFiles")->trigger();
        QVERIFY(updateLocked);
        QCOMPARE(fixture.onDisk("dst"), (QStringList {"a.txt", "c.txt"}));
        QCOMPARE(fixture.onDisk("src"), QStringList {"b.txt"});
        // Sorted because the test is about which keys there are, not about the order of the rows
        // after the move.
        QStringList keys = fixture.keys();
        keys.sort();
        QCOMPARE(keys, (QStringList {"dst/a.txt", "dst/c.txt", "src/b.txt"}));
    }

    void deletionForGoodAsksFirst_data()
    {
        // The second column lists the files left in src. Its length is also the expected number of
        // rows, 0 after Yes and 2 after No.
        QTest::addColumn<PromptAnswer>("answer");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("yes") << PromptAnswer::Yes << QStringList {};
        QTest::newRow("no") << PromptAnswer::No << QStringList {"a.txt", "b.txt"};
    }

    void deletionForGoodAsksFirst()
    {
        QFETCH(QStringList, left);
        FilesFixture fixture({"a.txt", "b.txt"});
        fixture.setExpertMode(true);
        QFETCH(PromptAnswer, answer);
        ScriptedPrompt prompt({answer});
        fixture.item("mnuDeleteFiles2")->trigger();
        QCOMPARE(prompt.requests().size(), std::size_t(1));
        QCOMPARE(fixture.onDisk("src"), left);
        QCOMPARE(fixture.window().store().rowCount(), int(left.size()));
    }

    void aQuestionEndedWithoutAnAnswerChangesNoFile_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("deleting for good") << "mnuDeleteFiles2";
        QTest::newRow("deleting to the trash") << "mnuDeleteFiles1";
        QTest::newRow("taking the changes") << "mnuTakeChanges1";
    }

    // Rejecting the box closes it without a button being chosen, and that has to count as a
    // refusal: files stay where they are and both "x_" changes stay pending.
    void aQuestionEndedWithoutAnAnswerChangesNoFile()
    {
        QFETCH(QString, command);
        FilesFixture fixture({"a.txt", "b.txt"});
        fixture.setExpertMode(true);
        appState().arrSecQuest[2] = true;
        fixture.applyAction([](const QString& name) { return QStringLiteral("x_") + name; });
        WidgetPrompt widgetPrompt({});
        setPromptService(&widgetPrompt);
        const auto restore = qScopeGuard([] { setPromptService(nullptr); });
        QStringList asked;
        QTimer ending;
        connect(&ending, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                asked.append(box->text());
                box->reject();
            }
        });
        // This timer keeps running after the first box, so a second question would be ended and
        // recorded too, and the count of 1 would fail.
        ending.start(1);
        fixture.item(command)->trigger();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(fixture.onDisk("src"), (QStringList {"a.txt", "b.txt"}));
        QCOMPARE(fixture.window().lngChanged(), 2);
    }

    void attributesAndTimesFromAFixedDateAndFromTheFilesOwnTimeWithAnOffset()
    {
        FilesFixture fixture({"a.txt", "b.txt"});
        const QDateTime old(QDate(2010, 6, 15), QTime(10, 0, 0));
        // Writes the files again with a known modification time, as the expected results are
        // calculated from it.
        for (const char* name : {"src/a.txt", "src/b.txt"})
            fixture.files.createFile(QString::fromLatin1(name), "x", old);
        fixture.setExpertMode(true);
        ScriptedPrompt prompt;
        QString shownOffset;
        ModalAnswer answer("frmFileAttributes", [&](QWidget* dialog) {
            press(dialog, "optReadOnly", 2);
            // Last write: its own time one day and two hours later.
            press(dialog, "chkDate", 2);
            control<QComboBox>(dialog, "cmbDate", 2)->setCurrentIndex(2);
            press(dialog, "chkOffset", 2);
            {
                // Scroll bar 3 holds the days and 4 the hours, so 1 and 2 give
                // "+00:00:01:02:00:00", read as years, months, days, hours, minutes and seconds.
                // The picker opens on top of the attributes dialog, so its answer is nested inside
                // the outer one.
                ModalAnswer picker("frmOffset", [](QWidget* offset) {
                    control<UpwardScrollBar>(offset, "scrollOffset", 3)->setNumber(1);
                    control<UpwardScrollBar>(offset, "scrollOffset", 4)->setNumber(2);
                    press(offset, "cmdOK");
                });
                press(dialog, "cmdOffsetSel", 2);
            }
            shownOffset = control<QLabel>(dialog, "lblOffset", 2)->text();
            // Last access: a fixed date from the calendar; creation: asked for, said impossible.
            press(dialog, "chkDate", 3);
            {
                ModalAnswer calendar("frmCalendar", [](QWidget* window) {
                    // The year list starts at 1900, so 2004 is entry 104, and month entry 1 is
                    // February. Both are set before the click because they decide which day a cell
                    // holds: 1 February 2004 was a Sunday and lies in cell 7.
                    control<QComboBox>(window, "cmbYear")->setCurrentIndex(2004 - 1900);
                    control<QComboBox>(window, "cmbMonth")->setCurrentIndex(1);
                    QTest::mouseClick(control<QLabel>(window, "lblCal", 7), Qt::LeftButton);
                    control<UpwardScrollBar>(window, "scrollTimeHour")->setNumber(8);
                    control<UpwardScrollBar>(window, "scrollTimeMinute")->setNumber(30);
                    control<UpwardScrollBar>(window, "scrollTimeSecond")->setNumber(0);
                    press(window, "cmdCalOK");
                });
                press(dialog, "cmdDateSel", 3);
            }
            press(dialog, "chkDate", 1);
            press(dialog, "cmdOK");
        });
        fixture.item("mnuFileAttributes")->trigger();

        QVERIFY(answer.answered());
        QCOMPARE(shownOffset, QStringLiteral("+00:00:01:02:00:00"));
        for (const char* name : {"src/a.txt", "src/b.txt"}) {
            const QString path = fixture.files.filePath(QString::fromLatin1(name));
            // 15 June 2010, 10:00, becomes 16 June 2010, 12:00.
            QCOMPARE(modified(path), old.addDays(1).addSecs(2 * 3600));
            QCOMPARE(accessed(path), QDateTime(QDate(2004, 2, 1), QTime(8, 30, 0)));
            QCOMPARE(QFileInfo(path).permissions() & QFile::WriteOwner, QFile::Permissions());
        }
        // The creation time is reported once for the whole run, not once for each of the two
        // files.
        QCOMPARE(prompt.askedTexts(),
            QStringList {getLngText(QStringLiteral("Messages"), QStringLiteral("MsgNoCreationTime"))});
        // The row has to show the new time as well, without the list being loaded again.
        QCOMPARE(fixture.window().store().row(0).text(SubItem::Modified, QLocale::c()),
            old.addDays(1).addSecs(2 * 3600).toString("yyyy-MM-dd hh:mm:ss"));
    }

    void theExifDateSetsTheModificationTime()
    {
        MainWindowFixture fixture;
        // Works on a copy, so the stored picture keeps its own time.
        QFile::copy(
            QStringLiteral(KALVO_FIXTURES "/exif/camera-le.jpg"), fixture.files.filePath("photo.jpg"));
        fixture.window().addFileToList(fixture.files.filePath("photo.jpg"));
        fixture.window().refreshPreview();
        appState().boolExpertMode = true;
        fixture.window().setExpertMode();
        ModalAnswer answer("frmFileAttributes", [](QWidget* dialog) {
            press(dialog, "chkDate", 2);
            // Entry 4 takes the date from the picture's EXIF data, here 1 January 2005, 12:00.
            control<QComboBox>(dialog, "cmbDate", 2)->setCurrentIndex(4);
            press(dialog, "cmdOK");
        });
        fixture.item("mnuFileAttributes")->trigger();
        QCOMPARE(
            modified(fixture.files.filePath("photo.jpg")), QDateTime(QDate(2005, 1, 1), QTime(12, 0, 0)));
    }

    void theCalendarPlacesTheDaysOfTheMonth_data()
    {
        // Cells count from 1 in rows of seven that begin on Monday. February 2004 starts in cell 7
        // and its 29 days end in 7 + 28 = 35. March starts on a Monday but in cell 8, leaving the
        // first row blank, and ends in 8 + 30 = 38.
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("firstCell");
        QTest::addColumn<int>("lastCell");
        QTest::newRow("February 2004 begins on a Sunday") << 2 << 7 << 35;
        QTest::newRow("March 2004 begins on a Monday") << 3 << 8 << 38;
    }

    void theCalendarPlacesTheDaysOfTheMonth()
    {
        QFETCH(int, firstCell);
        QFETCH(int, lastCell);
        MainWindowFixture fixture;
        auto& calendar = FormLoader::load<frmCalendar>();
        QFETCH(int, month);
        calendar.dateCal = DateValue::fromDateTime(QDate(2004, month, 10), QTime(9, 15, 30));
        calendar.showStartValues();
        calendar.setCalendar();
        QStringList cells;
        for (int cell = 1; cell <= 42; ++cell)
            cells.append(calendar.controls().get<QLabel>(u"lblCal", cell)->text());
        // List positions start at 0 and cells at 1, hence the added 1; a day that is not found
        // gives 0 and fails the comparison.
        QCOMPARE(cells.indexOf("1") + 1, firstCell);
        QCOMPARE(cells.lastIndexOf(QRegularExpression("\\d+")) + 1, lastCell);
        QVERIFY(cells.mid(0, firstCell - 1).join(QString()).isEmpty());

        // Another month shown changes nothing; a click takes the day with the fields' time.
        const QDate chosen = calendar.dateCal.date();
        calendar.controls().get<QToolButton>(u"cmdNextMonth")->click();
        // The month index counts from 0, so the following month's index equals the chosen month's
        // number: from February, 2, the view moves to March, index 2.
        QCOMPARE(calendar.monthIndex(), chosen.month());
        QCOMPARE(calendar.dateCal.date(), chosen);
        int second = 0;
        // Finds the cell showing day 2 in the new month; the loop ends at the first match, as cell
        // numbers are never 0.
        for (int cell = 1; cell <= 42 && second == 0; ++cell)
            second = calendar.controls().get<QLabel>(u"lblCal", cell)->text() == u"2" ? cell : 0;
        QTest::mouseClick(calendar.controls().get<QLabel>(u"lblCal", second), Qt::LeftButton);
        // For 10 February this is 10 March plus 2 - 10 days, which is 2 March.
        QCOMPARE(calendar.dateCal.date(), chosen.addMonths(1).addDays(2 - chosen.day()));
        QCOMPARE(calendar.dateCal.time(), QTime(9, 15, 30));
        FormLoader::unload<frmCalendar>();
    }

    void theOffsetPickerReopensOnTheRowsOffset()
    {
        MainWindowFixture fixture;
        auto& dialog = FormLoader::load<frmFileAttributes>();
        // Gives the six parts different values, so that a mixed-up order would show in the picker.
        dialog.setOffsetText(2, QStringLiteral("-01:02:03:04:05:06"));
        QString sign;
        QList<int> values;
        ModalAnswer picker("frmOffset", [&](QWidget* offset) {
            sign = control<QComboBox>(offset, "cmbPlusMinus")->currentText();
            for (int i = 1; i <= 6; ++i)
                values.append(control<UpwardScrollBar>(offset, "scrollOffset", i)->number());
            press(offset, "cmdOK");
        });
        // The boxes are ticked before the picker's button is clicked, because click() has no
        // effect on a disabled button.
        dialog.controls().get<QCheckBox>(u"chkDate", 2)->click();
        dialog.controls().get<QComboBox>(u"cmbDate", 2)->setCurrentIndex(2);
        dialog.controls().get<QCheckBox>(u"chkOffset", 2)->click();
        dialog.controls().get<QToolButton>(u"cmdOffsetSel", 2)->click();
        QCOMPARE(sign, QStringLiteral("-"));
        QCOMPARE(values, (QList<int> {1, 2, 3, 4, 5, 6}));
        // Confirming without a change has to write back the same text, leading zeros and sign
        // included.
        QCOMPARE(
            dialog.controls().get<QLabel>(u"lblOffset", 2)->text(), QStringLiteral("-01:02:03:04:05:06"));
        FormLoader::unload<frmFileAttributes>();
    }
};

// Supplies main() with a QApplication. The moc file is included below it because the Q_OBJECT
// class is defined in a source file and not in a header.
QTEST_MAIN(TestFrmMainFiles)
#include "test_frmMain_files.moc"
