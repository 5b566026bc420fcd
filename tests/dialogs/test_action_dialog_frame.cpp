/*
 * Drives the shared frame of the action dialogs through a small probe dialog, so that restoring,
 * keeping, recording, playing and the busy state are tested apart from a real rename action. A
 * test first builds a DialogEnvironment, which resets the program state, then sets options on that
 * state and loads the probe. The probe takes its traits from one static log and writes back into
 * it what it saw when Apply or OK ran. The tests then compare that log, the refresh count, the
 * controls and the INI files on disk.
 */
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include "DialogFixture.h"
#include "app/settings_store.h"
#include "controls/ui/NameTextBox.h"
#include "controls/ui/NumberBox.h"
#include "dialogs/ui/ActionDialog.h"
#include "support/ScriptedPrompt.h"

using namespace kalvo;

namespace {

// What the probe dialog saw of its Apply.
struct ProbeLog {
    ActionTraits traits;
    // Set by a test, not by the probe: the result readControls will report.
    bool readsPass = true;
    int reads = 0;
    int calls = 0;
    // This default and the two below are the opposite of what a busy apply shows, so an engine
    // call that never ran cannot pass for one.
    bool busyCursor = false;
    bool okEnabled = true;
    bool applyEnabled = true;
    // A copy, because OK unloads the dialog before the test can look at its text box.
    QString textAtCall;
};

ProbeLog& probeLog()
{
    // A function-local static outlives the dialogs, so the results can still be read after OK or
    // Cancel has unloaded the probe.
    static ProbeLog log;
    return log;
}

// An action dialog with a text box, a check box and a number box, whose traits each test
// chooses and whose engine call records the state around it.
class frmProbeAction final : public ActionDialog {
public:
    // The traits go to the base class before the probe has any member of its own, so they must be
    // in the log before the dialog is loaded.
    frmProbeAction()
        : ActionDialog(QStringLiteral("frmProbeAction"), probeLog().traits)
    {
        // The names given here are the keys under which the tests find the values in the settings
        // and script files.
        txtText = addControl(new NameTextBox(NameFilter::FileName, this), "txtText");
        chkCheck = addControl(new QCheckBox(QStringLiteral("Check"), this), "chkCheck");
        // The stored scroll position runs against the number shown: the values tested below fit
        // position = 201 - number, so 11 is stored as 190 and 5 as 196.
        number = new NumberBox(*this, QStringLiteral("txtPos"), QStringLiteral("vsPos"), CountRule, this);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(txtText);
        layout->addWidget(chkCheck);
        layout->addWidget(number);
        layout->addLayout(createStandardButtons());
        setWindowTitle(QStringLiteral("Probe"));
    }

    NameTextBox* txtText;
    QCheckBox* chkCheck;
    NumberBox* number;

protected:
    bool readControls() override
    {
        ++probeLog().reads;
        return probeLog().readsPass;
    }

    void callEngine(ActionContext& context) override
    {
        ProbeLog& log = probeLog();
        ++log.calls;
        // overrideCursor() gives null when no override is set, as the direct call expects, so the
        // pointer is tested before shape() is used.
        const QCursor* cursor = QApplication::overrideCursor();
        log.busyCursor = cursor && cursor->shape() == Qt::WaitCursor;
        log.okEnabled = cmdOK()->isEnabled();
        log.applyEnabled = cmdApply()->isEnabled();
        log.textAtCall = txtText->text();
        context.refreshPreview();
    }
};

// Number 7 is the Type that the scripts below carry and the recordings must show.
ActionTraits probeTraits(RestoreAt restoreAt = RestoreAt::Load, BusyApply busy = BusyApply::Yes)
{
    ActionTraits traits;
    traits.actionNumber = 7;
    traits.settingsSection = QStringLiteral("frmProbeAction");
    traits.restoreAt = restoreAt;
    traits.busyApply = busy;
    return traits;
}

frmProbeAction& openProbe(const ActionTraits& traits = probeTraits())
{
    // The order matters: wipe the old log, set the traits, then build the dialog that reads them.
    // Anything else a test wants in the log, such as readsPass, has to be set after this call.
    probeLog() = ProbeLog {};
    probeLog().traits = traits;
    return FormLoader::load<frmProbeAction>();
}

QString stored(const QString& section, const QString& key, const QString& file)
{
    // Dropping the cache makes the value come from the file as written. The tests take an empty
    // string as the sign that nothing was stored under the key.
    clearIniCache();
    return readIniString(section, key, file);
}

} // namespace

class TestActionDialogFrame final : public QObject {
    Q_OBJECT

private slots:
    void applyKeepsTheValuesOnlyWhenTheOptionIsOnAndNoScriptPlays_data()
    {
        QTest::addColumn<bool>("saveSettings");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("kept");
        QTest::newRow("option on") << true << 0 << "abc";
        QTest::newRow("option off") << false << 0 << "";
        QTest::newRow("option on/script plays all") << true << 1 << "";
        QTest::newRow("option on/script shows steps") << true << 2 << "";
    }

    void applyKeepsTheValuesOnlyWhenTheOptionIsOnAndNoScriptPlays()
    {
        QFETCH(bool, saveSettings);
        QFETCH(int, mode);
        QFETCH(QString, kept);
        test::DialogEnvironment environment;
        appState().boolSaveSettings = saveSettings;
        frmProbeAction& probe = openProbe();
        // Set after loading, so the probe opens without a step to restore from and the mode
        // matters to Apply alone.
        scriptState().intScriptMode = mode;
        probe.txtText->setText("abc");
        probe.cmdApply()->click();
        // The action itself runs in all four rows; just the keeping of the values differs.
        QCOMPARE(probeLog().calls, 1);
        QCOMPARE(environment.context.refreshes, 1);
        QCOMPARE(stored("frmProbeAction", "txtText", appState().strSettingsFile), kept);
    }

    void valuesComeFromThePlayedStepOrTheSettings_data()
    {
        QTest::addColumn<bool>("saveSettings");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("restoreAt");
        QTest::addColumn<QString>("shown");
        // Both files hold a text for the probe, so the text shown tells which source was used.
        // ScriptOnly ignores the settings although the option is on, yet takes the step although
        // it is off.
        QTest::newRow("settings") << true << 0 << int(RestoreAt::Load) << "from settings";
        QTest::newRow("option off/design") << false << 0 << int(RestoreAt::Load) << "";
        QTest::newRow("script/step, not settings") << true << 2 << int(RestoreAt::Load) << "from step 2";
        QTest::newRow("script only/settings ignored") << true << 0 << int(RestoreAt::ScriptOnly) << "";
        QTest::newRow("script only/step") << false << 1 << int(RestoreAt::ScriptOnly) << "from step 2";
    }

    void valuesComeFromThePlayedStepOrTheSettings()
    {
        QFETCH(bool, saveSettings);
        QFETCH(int, mode);
        QFETCH(int, restoreAt);
        QFETCH(QString, shown);
        test::DialogEnvironment environment;
        appState().boolSaveSettings = saveSettings;
        // A blank inside a stored text is written as U+0090, here as its UTF-8 bytes C2 90, and
        // must come back as an ordinary blank.
        appState().strSettingsFile = environment.dir.createFile(
            "settings.zqp", "[frmProbeAction]\r\ntxtText=from\xc2\x90settings\r\n");
        // The final digit is written as \x32 because a plain 2 after \x90 would be read as part of
        // the hex escape. Step 1 holds a different text, so picking the wrong section would show.
        scriptState().strScriptFile = environment.writeScript(
            2, "[1]\r\nType=7\r\ntxtText=step1\r\n[2]\r\nType=7\r\ntxtText=from\xc2\x90step\xc2\x90\x32\r\n");
        scriptState().intScriptMode = mode;
        scriptState().intScriptStep = 2;
        frmProbeAction& probe = openProbe(probeTraits(static_cast<RestoreAt>(restoreAt)));
        QCOMPARE(probe.txtText->text(), shown);
    }

    void aDialogThatRestoresOnActivationDoesSoOnlyTheFirstTime()
    {
        test::DialogEnvironment environment;
        appState().boolSaveSettings = true;
        appState().strSettingsFile
            = environment.dir.createFile("settings.zqp", "[frmProbeAction]\r\ntxtText=kept\r\nvsPos=190\r\n");
        frmProbeAction& probe = openProbe(probeTraits(RestoreAt::FirstActivation));
        // Loading alone leaves the box empty with this trait; the values come in with the first
        // show().
        QCOMPARE(probe.txtText->text(), QString());
        probe.show();
        QCOMPARE(probe.txtText->text(), QString("kept"));
        // Position 190 is shown as 201 - 190 = 11.
        QCOMPARE(probe.number->textBox()->text(), QString("11"));
        // Back from a picker window: what the user changed stays.
        probe.txtText->setText("changed");
        probe.hide();
        probe.show();
        QCOMPARE(probe.txtText->text(), QString("changed"));
    }

    void recordingAppendsOneStepWithTheWholeStateAtEveryPress()
    {
        test::DialogEnvironment environment;
        scriptState().intScriptRecording = 1;
        frmProbeAction& probe = openProbe();
        probe.txtText->setText("a b");
        probe.cmdApply()->click();
        probe.chkCheck->setChecked(true);
        probe.cmdApply()->click();
        probe.number->setNumber(5);
        // OK records a step just as Apply does, which makes three. It also closes the probe, so
        // from here on the test reads the file and the log instead of the dialog.
        probe.cmdOK()->click();
        const QString file = scriptState().strScriptRecFile;
        QCOMPARE(stored("Main", "Steps", file), QString("3"));
        QCOMPARE(stored("1", "Type", file), QString("7"));
        QCOMPARE(stored("3", "Type", file), QString("7"));
        QCOMPARE(stored("1", "txtText", file), QString::fromUtf16(u"a\u0090b"));
        QCOMPARE(stored("1", "chkCheck", file), QString("0"));
        QCOMPARE(stored("2", "chkCheck", file), QString("1"));
        // The untouched number box stands at position 200, which is number 1; setNumber(5) moves
        // it to 201 - 5 = 196 for step 3.
        QCOMPARE(stored("2", "vsPos", file), QString("200"));
        QCOMPARE(stored("3", "vsPos", file), QString("196"));
        // The buttons are not part of a recorded step.
        QCOMPARE(stored("3", "cmdOK", file), QString());
        QCOMPARE(probeLog().calls, 3);
    }

    void aPlayingScriptPrefixesTheCaptionOnceAndPutsTheFocusOnOK()
    {
        test::DialogEnvironment environment;
        scriptState().strScriptFile = environment.writeScript(1, "[1]\r\nType=7\r\n");
        scriptState().intScriptMode = 2;
        scriptState().intScriptStep = 1;
        frmProbeAction& probe = openProbe();
        probe.show();
        QCOMPARE(probe.windowTitle(), QString("Script running: Probe"));
        QCOMPARE(probe.focusWidget(), probe.cmdOK());
        probe.hide();
        probe.show();
        QCOMPARE(probe.windowTitle(), QString("Script running: Probe"));
        // Lets queued events run, so that an OK pressed by the frame itself would have reached the
        // engine by now. In mode 2 the dialog waits for the user.
        QTest::qWait(0);
        QCOMPARE(probeLog().calls, 0);
    }

    void playModeOnePressesOKByItself()
    {
        test::DialogEnvironment environment;
        scriptState().strScriptFile = environment.writeScript(1, "[1]\r\nType=7\r\ntxtText=played\r\n");
        scriptState().intScriptMode = 1;
        scriptState().intScriptStep = 1;
        // Prepared by hand instead of with openProbe, because showActionDialog does the loading
        // itself.
        probeLog() = ProbeLog {};
        probeLog().traits = probeTraits();
        showActionDialog<frmProbeAction>();
        QCOMPARE(probeLog().calls, 1);
        QCOMPARE(probeLog().textAtCall, QString("played"));
        QVERIFY(!FormLoader::loaded<frmProbeAction>());
    }

    void theEngineRunsUnderTheHourglassWithApplyAndOKDisabled_data()
    {
        QTest::addColumn<int>("busy");
        QTest::newRow("busy apply") << int(BusyApply::Yes);
        QTest::newRow("direct call") << int(BusyApply::No);
    }

    void theEngineRunsUnderTheHourglassWithApplyAndOKDisabled()
    {
        QFETCH(int, busy);
        test::DialogEnvironment environment;
        const bool busyApply = busy == int(BusyApply::Yes);
        frmProbeAction& probe = openProbe(probeTraits(RestoreAt::Load, static_cast<BusyApply>(busy)));
        probe.cmdApply()->click();
        QCOMPARE(probeLog().calls, 1);
        // With BusyApply::Yes the engine sees the wait cursor and two disabled buttons; with No
        // all three values flip.
        QCOMPARE(probeLog().busyCursor, busyApply);
        QCOMPARE(probeLog().okEnabled, !busyApply);
        QCOMPARE(probeLog().applyEnabled, !busyApply);
        // A leftover override cursor would stay on for the whole application, so the state after
        // the call is checked in both rows.
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(probe.cmdOK()->isEnabled());
        QVERIFY(probe.cmdApply()->isEnabled());
    }

    void aFailedCheckStopsBeforeTheEngineButAfterKeepingTheValues()
    {
        test::DialogEnvironment environment;
        appState().boolSaveSettings = true;
        frmProbeAction& probe = openProbe();
        probeLog().readsPass = false;
        probe.txtText->setText("kept");
        probe.cmdApply()->click();
        QCOMPARE(probeLog().reads, 1);
        QCOMPARE(probeLog().calls, 0);
        QCOMPARE(environment.context.refreshes, 0);
        // The values are kept before readControls is asked, so input that fails the check is still
        // in the settings file.
        QCOMPARE(stored("frmProbeAction", "txtText", appState().strSettingsFile), QString("kept"));
        QVERIFY(!QApplication::overrideCursor());
    }

    void escapeAndF1OpenTheHelpAndEnterPressesOK()
    {
        test::DialogEnvironment environment;
        test::OpenedUrls opened;
        frmProbeAction& probe = openProbe();
        probe.show();
        QVERIFY(QTest::qWaitForWindowExposed(&probe));
        QTest::keyClick(probe.txtText, Qt::Key_Escape);
        QTest::keyClick(probe.txtText, Qt::Key_F1);
        // Escape asks for help here and does not cancel, so two addresses are expected and the
        // dialog stays open. The fragment carries the form's name.
        QCOMPARE(opened.urls.size(), 2);
        QCOMPARE(opened.urls[0].fileName(), QString("Kalvo_en.html"));
        QCOMPARE(opened.urls[0].fragment(), QString("frmProbeAction"));
        QVERIFY(probe.isVisible());
        QCOMPARE(probeLog().calls, 0);

        QTest::keyClick(probe.txtText, Qt::Key_Return);
        QCOMPARE(probeLog().calls, 1);
        QVERIFY(!FormLoader::loaded<frmProbeAction>());
    }

    void cancelClosesWithoutApplyingOrKeeping()
    {
        test::DialogEnvironment environment;
        appState().boolSaveSettings = true;
        scriptState().intScriptRecording = 1;
        frmProbeAction& probe = openProbe();
        probe.txtText->setText("dropped");
        probe.cmdCancel()->click();
        QCOMPARE(probeLog().calls, 0);
        QVERIFY(!FormLoader::loaded<frmProbeAction>());
        // The path lies in a fresh temporary folder, so a missing file shows that nothing was
        // written although keeping and recording were both on.
        QVERIFY(!QFileInfo::exists(appState().strSettingsFile));
        QVERIFY(!QFileInfo::exists(scriptState().strScriptRecFile));
    }

    void withoutAMainWindowApplyKeepsTheValuesAndChangesNothing()
    {
        test::DialogEnvironment environment;
        // Must follow the environment, whose constructor has just set a context.
        setActionContext(nullptr);
        appState().boolSaveSettings = true;
        frmProbeAction& probe = openProbe();
        probe.txtText->setText("kept");
        probe.cmdApply()->click();
        QCOMPARE(probeLog().calls, 0);
        QCOMPARE(stored("frmProbeAction", "txtText", appState().strSettingsFile), QString("kept"));
    }

    void valuesThatCannotBeKeptAreToldAndTheActionStillRuns()
    {
        test::DialogEnvironment environment;
        test::ScriptedPrompt prompt;
        appState().boolSaveSettings = true;
        // The folders in this path do not exist, so the file cannot be created and keeping the
        // values fails.
        appState().strSettingsFile = environment.dir.filePath("missing/folder/settings.zqp");
        frmProbeAction& probe = openProbe();
        probe.txtText->setText("lost");
        probe.cmdApply()->click();
        QCOMPARE(prompt.asked.size(), std::size_t(1));
        QVERIFY(prompt.asked[0].text.contains("could not be written"));
        QCOMPARE(probeLog().calls, 1);
    }
};

// The test class is declared in this source file, so its moc output has to be included here as
// well.
QTEST_MAIN(TestActionDialogFrame)
#include "test_action_dialog_frame.moc"
