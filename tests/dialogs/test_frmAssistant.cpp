/*
 * Drives the assistant window through its three steps of opening files, choosing a renaming action
 * and taking or rejecting the changes, together with a real main window. Helpers find the loaded
 * assistant and its controls by name, and fixtures supply temporary files and answers to the modal
 * dialogs. An answer must be arranged before the click that opens its dialog, since that click
 * returns only after the dialog has closed. Other tests cover the stored position, the language
 * change, contrast in light and dark themes and closing on refresh.
 */
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/settings_catalogue.h"
#include "app/startup.h"
#include "app/ui/frmOptions.h"
#include "dialogs/ui/frmAssistant.h"
#include "mainwindow/MainWindowFixture.h"
#include "mainwindow/OpenDialogAnswer.h"
#include "support/ModalAnswer.h"
#include "support/ThemeContrast.h"
#include "support/WindowGrab.h"

using namespace kalvo;
using namespace kalvo::test;

namespace {

// Gives null when no assistant is loaded, which the tests use to see that it was closed. It is
// asked anew each time, because a form can be unloaded and loaded again within a test.
frmAssistant* assistant()
{
    return FormLoader::loaded<frmAssistant>();
}

template<typename Control> Control* part(const char* name)
{
    return assistant()->controls().get<Control>(QString::fromLatin1(name));
}

void clickLink(const char* name)
{
    QTest::mouseClick(part<QLabel>(name), Qt::LeftButton);
}

// The controls of each step that setStep shows; every other one of them is hidden.
const QStringList& stepControls()
{
    static const QStringList names {"cmbAction", "cmdBack", "cmdNext", "cmdOK", "imgTakeChanges",
        "imgRejectChanges", "lblOpenFiles", "lblRejectChanges", "lblRenamingAction", "lblTakeChanges"};
    return names;
}

// isVisible is also false while a parent is hidden, so this list is empty whenever the assistant
// itself is hidden.
QStringList shownControls()
{
    QStringList shown;
    for (const QString& name : stepControls()) {
        if (assistant()->controls().get<QWidget>(name)->isVisible())
            shown.append(name);
    }
    // Sorted so that the expected lists can be written alphabetically, whatever the order in
    // stepControls.
    shown.sort();
    return shown;
}

// Chooses the entry of the action list and presses OK; `script` answers the dialog it opens.
void runEntry(int entry, const char* dialogName, const std::function<void(QWidget*)>& script)
{
    part<QComboBox>("cmbAction")->setCurrentIndex(entry);
    // The answer has to be in place first: the click below does not return until the script has
    // closed the dialog.
    ModalAnswer answer(dialogName, script);
    part<QPushButton>("cmdOK")->click();
    // A failure here leaves only this helper; the calling test is marked as failed but runs on.
    QVERIFY2(answer.answered(), dialogName);
}

// A main window over real files whose take of changes runs the real rename run.
struct AssistantFixture : MainWindowFixture {
    explicit AssistantFixture(const QStringList& names = {"a.txt", "b.txt"})
        : names(names)
    {
        mainWindowServices().renameFiles = {};
        // Each file contains its own name.
        for (const QString& name : names)
            files.createFile(name, name.toUtf8());
        // openAll types bare file names, so the open dialog must start in the fixture's folder to
        // find them.
        static_cast<void>(Settings::setLastPath(files.path()));
    }

    void openAll()
    {
        window();
        // Builds the form a file dialog takes for several files, such as "a.txt" "b.txt" with the
        // quotes.
        const QString typed = u'"' + names.join(QStringLiteral("\" \"")) + u'"';
        whenOpenDialog([typed](QFileDialog& dialog) { typeAndOpen(dialog, typed); });
        clickLink("lblOpenFiles");
    }

    // The names really on disk, as opposed to newNames(), which gives the planned ones.
    QStringList filesOnDisk() const { return QDir(files.path()).entryList(QDir::Files, QDir::Name); }

    QStringList names;
};

// The contrast of each shown label of the assistant with the background behind it.
QHash<QString, double> labelContrasts()
{
    // Keyed by control name, so that the same label can be compared between two themes.
    QHash<QString, double> contrasts;
    for (const ControlEntry& entry : assistant()->controls().entries()) {
        auto* label = qobject_cast<QLabel*>(entry.object);
        // The step numbers sit on their markers, not on the background.
        if (!label || !label->isVisible() || label->text().isEmpty() || entry.name == u"lbl1")
            continue;
        // Controls that share a name are told apart by an index, as in "lblStep(1)"; a negative
        // index means the control has none.
        contrasts.insert(
            entry.index < 0 ? entry.name : QStringLiteral("%1(%2)").arg(entry.name).arg(entry.index),
            textContrast(assistant(), label));
    }
    return contrasts;
}

} // namespace

class TestFrmAssistant final : public QObject {
    Q_OBJECT

private slots:
    // Runs after every test, even a failed one, because the palette belongs to the whole
    // application and a dark one would carry over.
    void cleanup() { QApplication::setPalette(lightPalette()); }

    void leadsFromOpeningThroughAnActionToTakingTheChanges()
    {
        AssistantFixture fixture;
        fixture.window();
        QVERIFY(assistant() && assistant()->isVisible());
        QCOMPARE(assistant()->intCurrentStep, 1);
        QCOMPARE(shownControls(), (QStringList {"cmdNext", "lblOpenFiles"}));
        // The way on stays closed until files are open.
        QVERIFY(!part<QPushButton>("cmdNext")->isEnabled());

        fixture.openAll();
        QCOMPARE(fixture.window().store().rowCount(), 2);
        QVERIFY(assistant()->isVisible());
        // Opening files does not change the step; it enables the next button and gives it the
        // focus.
        QCOMPARE(assistant()->intCurrentStep, 1);
        QVERIFY(part<QPushButton>("cmdNext")->isEnabled());
        QCOMPARE(assistant()->focusWidget(), part<QPushButton>("cmdNext"));

        part<QPushButton>("cmdNext")->click();
        QCOMPARE(
            shownControls(), (QStringList {"cmbAction", "cmdBack", "cmdNext", "cmdOK", "lblRenamingAction"}));
        QVERIFY(!part<QPushButton>("cmdNext")->isEnabled());
        // Visibility has to be read inside the script, because the assistant is back again by the
        // time runEntry returns.
        bool hiddenMeanwhile = false;
        runEntry(5, "frmPrefixSuffix", [&](QWidget* dialog) {
            hiddenMeanwhile = !assistant()->isVisible();
            // Form is a separate base class beside the dialog, so a dynamic_cast is needed to
            // cross over from the QWidget.
            auto& form = *dynamic_cast<Form*>(dialog);
            form.controls().get<QLineEdit>(u"txtPr")->setText(QStringLiteral("x_"));
            form.controls().get<QPushButton>(u"cmdOK")->click();
        });
        QVERIFY(hiddenMeanwhile);
        // These are the names planned in the list; the disk is checked after the changes are
        // taken.
        QCOMPARE(fixture.newNames(), (QStringList {"x_a.txt", "x_b.txt"}));
        QVERIFY(assistant()->isVisible());
        QCOMPARE(assistant()->intCurrentStep, 2);
        QVERIFY(part<QPushButton>("cmdNext")->isEnabled());
        QCOMPARE(assistant()->focusWidget(), part<QPushButton>("cmdNext"));

        part<QPushButton>("cmdNext")->click();
        QCOMPARE(shownControls(),
            (QStringList {
                "cmdBack", "imgRejectChanges", "imgTakeChanges", "lblRejectChanges", "lblTakeChanges"}));
        QVERIFY(part<QLabel>("lblTakeChanges")->isEnabled());
        QVERIFY(!part<QLabel>("imgTakeChanges")->pixmap().isNull());
        clickLink("lblTakeChanges");
        QCOMPARE(fixture.filesOnDisk(), (QStringList {"x_a.txt", "x_b.txt"}));
        // After the take the assistant starts again at step 1 for the next files.
        QCOMPARE(assistant()->intCurrentStep, 1);
        QCOMPARE(shownControls(), (QStringList {"cmdNext", "lblOpenFiles"}));
    }

    // Each entry of the list opens its own dialog, in the order of the rename menu; the
    // assistant hides while the dialog runs.
    void eachEntryOpensItsRenamingDialog()
    {
        // Numbers in the names, which the renumbering dialog needs to open.
        AssistantFixture fixture({"a1.txt", "b2.txt"});
        fixture.openAll();
        part<QPushButton>("cmdNext")->click();
        // The position in this array is the entry number, 0 to 10, so a change in the order of the
        // list must be made here too.
        const char* dialogs[] = {"frmNumber", "frmRenumber", "frmDateTime", "frmFileExtension", "frmULCase",
            "frmPrefixSuffix", "frmReplace", "frmInsert", "frmMove", "frmTrim", "frmNameStructure"};
        for (int entry = 0; entry < int(std::size(dialogs)); ++entry) {
            bool hidden = false;
            runEntry(entry, dialogs[entry], [&](QWidget* dialog) {
                hidden = !assistant()->isVisible();
                // Rejecting each dialog must leave no change behind, which the count after the
                // loop confirms.
                qobject_cast<QDialog*>(dialog)->reject();
            });
            QVERIFY2(hidden, dialogs[entry]);
            QVERIFY(assistant()->isVisible());
        }
        QCOMPARE(fixture.window().lngChanged(), 0);
    }

    // Undo and the way on to step 3 are offered only while the main window offers them.
    void undoAndTheTakeStepWaitForAChange()
    {
        AssistantFixture fixture;
        fixture.openAll();
        part<QPushButton>("cmdNext")->click();
        auto* cmbAction = part<QComboBox>("cmbAction");
        auto* cmdOK = part<QPushButton>("cmdOK");
        // The eleven dialog entries 0 to 10, then undo and the step to taking the changes.
        QCOMPARE(cmbAction->count(), 13);
        for (int entry : {frmAssistant::UndoEntry, frmAssistant::TakeStepEntry}) {
            cmbAction->setCurrentIndex(entry);
            QVERIFY2(!cmdOK->isEnabled(), qPrintable(cmbAction->currentText()));
        }
        // The last dialog entry can be run without any change in the list, unlike the two after
        // it.
        cmbAction->setCurrentIndex(10);
        QVERIFY(cmdOK->isEnabled());

        // Two actions are applied so that one undo still leaves a change: it takes back the "y"
        // and the "x_" names remain, which keeps the next step on offer.
        fixture.applyAction([](const QString& name) { return QStringLiteral("x_") + name; });
        fixture.applyAction([](const QString& name) { return QStringLiteral("y") + name; });
        cmbAction->setCurrentIndex(frmAssistant::UndoEntry);
        QVERIFY(cmdOK->isEnabled());
        cmdOK->click();
        QCOMPARE(fixture.newNames(), (QStringList {"x_a.txt", "x_b.txt"}));
        // Undo runs without leaving step 2, so another action can follow.
        QCOMPARE(assistant()->intCurrentStep, 2);

        cmbAction->setCurrentIndex(frmAssistant::TakeStepEntry);
        QVERIFY(cmdOK->isEnabled());
        cmdOK->click();
        QCOMPARE(assistant()->intCurrentStep, 3);
        // Rejecting drops the remaining change in the list, leaves the files alone and returns to
        // step 1.
        clickLink("lblRejectChanges");
        QCOMPARE(fixture.newNames(), (QStringList {"a.txt", "b.txt"}));
        QCOMPARE(fixture.filesOnDisk(), (QStringList {"a.txt", "b.txt"}));
        QCOMPARE(assistant()->intCurrentStep, 1);
    }

    void takingInTheCopyModeCopiesUnderTheNewNames()
    {
        AssistantFixture fixture;
        fixture.openAll();
        // The mode is kept in the tag of the toolbar button, so the assistant must follow what was
        // chosen in the main window.
        setControlTag(fixture.toolButton("BtnBarMain", "TakeChanges"), QStringLiteral("TakeChanges2"));
        fixture.applyAction([](const QString& name) { return QStringLiteral("x_") + name; });
        // Goes to the step directly, without the buttons in between.
        assistant()->setStep(3);
        // The target lies inside the fixture's folder, but filesOnDisk lists files only and does
        // not show it.
        const QString target = fixture.files.filePath("dst");
        QVERIFY(QDir().mkpath(target));
        ModalAnswer answer("frmSelAction", [&](QWidget* dialog) {
            auto& form = *dynamic_cast<Form*>(dialog);
            form.controls().get<QLineEdit>(u"txtTargetPath")->setText(target);
            form.controls().get<QPushButton>(u"cmdOK")->click();
        });
        // The picture works as a link just like the label beside it.
        QTest::mouseClick(part<QLabel>("imgTakeChanges"), Qt::LeftButton);
        QVERIFY(answer.answered());
        QCOMPARE(QDir(target).entryList(QDir::Files, QDir::Name), (QStringList {"x_a.txt", "x_b.txt"}));
        // The originals keep their names, since this mode copies and does not rename.
        QCOMPARE(fixture.filesOnDisk(), (QStringList {"a.txt", "b.txt"}));
        QCOMPARE(assistant()->intCurrentStep, 1);
    }

    // The menu item opens and closes it, its place and whether it was open are kept, and a
    // place far off the screen is not used.
    void keepsItsPlaceAndWhetherItWasOpen()
    {
        MainWindowFixture fixture;
        // Must be stored before the window is built, which is when the assistant opens and reads
        // its place.
        static_cast<void>(Settings::setAssistantPosition(999999, 300));
        fixture.window();
        // The far-off position is replaced as a whole: the stored 300 for the top is not used
        // either.
        QCOMPARE(assistant()->pos(), QPoint(0, 20));
        assistant()->move(45, 60);
        QAction* item = fixture.item("mnuShowAssistant");
        // The assistant is already open, so the first trigger closes it and the second one opens
        // it again.
        item->trigger();
        QVERIFY(!assistant());
        QVERIFY(!item->isChecked());
        // Positions are stored at 15 units to the pixel: 45 * 15 = 675 and 60 * 15 = 900.
        QCOMPARE(Settings::assistantLeft(), 675);
        QCOMPARE(Settings::assistantTop(), 900);

        item->trigger();
        QVERIFY(assistant() && assistant()->isVisible());
        QCOMPARE(assistant()->pos(), QPoint(45, 60));
        // Closed by its own close button, it unchecks the menu item too.
        QVERIFY(assistant()->close());
        QVERIFY(!item->isChecked());
        QVERIFY(fixture.window().close());
        QVERIFY(!Settings::showAssistant());
        // Drops the loaded forms, so that the next window() builds them from the stored settings
        // as a new start would.
        FormLoader::unloadAll();

        fixture.window();
        QVERIFY(!assistant());
        QVERIFY(!fixture.item("mnuShowAssistant")->isChecked());
    }

    // A language chosen in the options reaches the open assistant too.
    void speaksTheLanguageChosenWhileItIsOpen()
    {
        MainWindowFixture fixture;
        fixture.window();
        QCOMPARE(assistant()->controls().get<QLabel>(u"lblStep", 1)->text(), QStringLiteral("Open files"));
        assistant()->move(30, 40);
        // The new file must be named before the hook runs, because the hook translates from it.
        appState().strLngFile = QStringLiteral(KALVO_RESOURCES "/Deutsch.lng");
        optionsHooks().translateMainWindow();
        QVERIFY(assistant() && assistant()->isVisible());
        QCOMPARE(
            assistant()->controls().get<QLabel>(u"lblStep", 1)->text(), QStringLiteral("Dateien öffnen"));
        // The language change must not move the assistant back to a stored or default place.
        QCOMPARE(assistant()->pos(), QPoint(30, 40));
        QVERIFY(fixture.item("mnuShowAssistant")->isChecked());
    }

    void keepsItsTextReadableInADarkTheme_data()
    {
        QTest::addColumn<int>("step");
        QTest::newRow("step 1") << 1;
        QTest::newRow("step 2") << 2;
        QTest::newRow("step 3") << 3;
    }

    // The background stays the light gradient in every theme: the texts drawn on it, the
    // step titles and the page's labels, read as well in a dark theme as in the light one.
    void keepsItsTextReadableInADarkTheme()
    {
        QFETCH(int, step);
        QHash<QString, double> inLight;
        // Light comes first because its values are the measure for the dark pass.
        for (const bool dark : {false, true}) {
            QApplication::setPalette(dark ? darkPalette() : lightPalette());
            // Built anew in each pass, so that the windows are created under the palette just set.
            AssistantFixture fixture;
            fixture.openAll();
            // Steps 2 and 3 offer their way on only while there is a change.
            fixture.applyAction([](const QString& name) { return QStringLiteral("x_") + name; });
            assistant()->setStep(step);
            // The bold title of the step takes its room.
            QCoreApplication::sendPostedEvents();
            ::test::grabWindow(assistant(),
                qPrintable(QStringLiteral("assistant-%1-step%2").arg(dark ? "dark" : "light").arg(step)));
            const QHash<QString, double> contrasts = labelContrasts();
            // Step 3 shows two link labels where the other steps show one text, hence one more.
            // The fixed count also keeps the loop below from passing on an empty result.
            QCOMPARE(contrasts.size(), step == 3 ? 5 : 4);
            for (auto shown = contrasts.cbegin(); shown != contrasts.cend(); ++shown) {
                const QString report = QStringLiteral("%1 in the %2 theme: %3")
                                           .arg(shown.key(), dark ? "dark" : "light")
                                           .arg(shown.value());
                // The step titles keep their own fixed colours; every other text is the
                // window's plain text.
                if (!shown.key().startsWith(u"lblStep"))
                    QVERIFY2(shown.value() >= 4.5, qPrintable(report));
                // Each label may lose at most 0.1 against the light theme: a ratio of 6.0 there
                // allows 5.9 here.
                if (dark)
                    QVERIFY2(shown.value() >= inLight.value(shown.key()) - 0.1, qPrintable(report));
                else
                    inLight.insert(shown.key(), shown.value());
            }
        }
    }

    void aRefreshClosesAnAssistantTheMenuDidNotOpen()
    {
        MainWindowFixture fixture;
        // The setting says closed while the form is loaded directly below, past the menu item; the
        // refresh has to bring the two together by closing the form.
        static_cast<void>(Settings::setShowAssistant(false));
        fixture.window();
        FormLoader::load<frmAssistant>();
        fixture.window().refreshPreview();
        QVERIFY(!assistant());
    }
};

QTEST_MAIN(TestFrmAssistant)
#include "test_frmAssistant.moc"
