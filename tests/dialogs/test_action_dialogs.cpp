/*
 * Runs the extension, case and prefix/suffix dialogs against a real file list and checks the new
 * names they produce. Controls are found by object name and clicked or filled as a user would do
 * it, then Apply or OK carries the values into the list. A DialogEnvironment comes first in each
 * test because it resets the program state; options, script mode and files are set on it before a
 * dialog loads. Later tests follow the same values into the settings file, into a recording and
 * back out of a played script.
 */
#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include "DialogFixture.h"
#include "app/settings_store.h"
#include "dialogs/ui/frmFileExtension.h"
#include "dialogs/ui/frmPrefixSuffix.h"
#include "dialogs/ui/frmULCase.h"

using namespace kalvo;

namespace {

using test::control;

// The common base class lets one helper reach push buttons, check boxes and option buttons alike.
QAbstractButton* button(QWidget& dialog, const char* name)
{
    return control<QAbstractButton>(dialog, name);
}

QString stored(const QString& section, const QString& key, const QString& file)
{
    // Without this a value cached earlier could hide what the dialog has just written to disk.
    clearIniCache();
    return readIniString(section, key, file);
}

} // namespace

class TestActionDialogs final : public QObject {
    Q_OBJECT

private slots:
    void extensionDialogGivesTheChosenExtension_data()
    {
        QTest::addColumn<bool>("remove");
        QTest::addColumn<bool>("keepOld");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("boxAfter");
        // The dots and blanks around the text are dropped on Apply, and the cleaned text is put
        // back in the box, so " ..htm " ends as "htm" there.
        QTest::newRow("new/dots and blanks dropped")
            << false << false << " ..htm " << QStringList {"a.txt", "b"} << QStringList {"a.htm", "b.htm"}
            << "htm";
        // The old extension stays in front of the new one. README has none, so nothing stands
        // between the two dots of "README..htm".
        QTest::newRow("new/keep old, none there") << false << true << "htm" << QStringList {"a.txt", "README"}
                                                  << QStringList {"a.txt.htm", "README..htm"} << "htm";
        QTest::newRow("new/empty removes")
            << false << false << "" << QStringList {"a.txt"} << QStringList {"a"} << "";
        // Removing ignores both the typed text and the keep-old box, takes off .gz alone and
        // leaves the box as it was.
        QTest::newRow("remove/last extension only") << true << true << "htm" << QStringList {"archive.tar.gz"}
                                                    << QStringList {"archive.tar"} << "htm";
    }

    void extensionDialogGivesTheChosenExtension()
    {
        QFETCH(bool, remove);
        QFETCH(bool, keepOld);
        QFETCH(QString, text);
        QFETCH(QStringList, names);
        QFETCH(QStringList, expected);
        QFETCH(QString, boxAfter);
        test::DialogEnvironment environment;
        environment.listFiles(names);
        auto& dialog = FormLoader::load<frmFileExtension>();
        control<QLineEdit>(dialog, "txtFE")->setText(text);
        control<QCheckBox>(dialog, "chkAddOldFE")->setChecked(keepOld);
        // The index in the name is the choice: optFE(1) sets a new extension, optFE(2) removes it.
        button(dialog, remove ? "optFE(2)" : "optFE(1)")->click();
        button(dialog, "cmdApply")->click();
        QCOMPARE(environment.newNames(), expected);
        QCOMPARE(control<QLineEdit>(dialog, "txtFE")->text(), boxAfter);
        // One press refreshes the preview once, however many rows were changed.
        QCOMPARE(environment.context.refreshes, 1);
    }

    void removingTheExtensionDisablesItsBoxes()
    {
        test::DialogEnvironment environment;
        auto& dialog = FormLoader::load<frmFileExtension>();
        auto* text = control<QLineEdit>(dialog, "txtFE");
        auto* keep = control<QCheckBox>(dialog, "chkAddOldFE");
        QVERIFY(text->isEnabled() && keep->isEnabled());
        button(dialog, "optFE(2)")->click();
        QVERIFY(!text->isEnabled() && !keep->isEnabled());
        button(dialog, "optFE(1)")->click();
        QVERIFY(text->isEnabled() && keep->isEnabled());
    }

    void theExtensionBoxRefusesTypedDotsAndTakesEightCharacters()
    {
        test::DialogEnvironment environment;
        auto& dialog = FormLoader::load<frmFileExtension>();
        auto* text = control<QLineEdit>(dialog, "txtFE");
        // Sent as key strokes because the typing filter is what is tested; text put in with
        // setText can still hold dots, as the recording test shows. The dots and the colon are
        // refused and do not count, so "targz" leaves room for "012" up to the limit of eight.
        QTest::keyClicks(text, ".tar.gz:0123456789");
        QCOMPARE(text->text(), QString("targz012"));
    }

    void caseDialogChangesTheChosenPart_data()
    {
        QTest::addColumn<int>("option");
        QTest::addColumn<int>("target");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        // The first number picks the change: 1 first letter, 2 each word, 3 upper, 4 lower, 5
        // swap. The second picks the part: 1 name, 2 extension, 3 both.
        QTest::newRow("upper/extension only") << 3 << 2 << "photo.jpg"
                                              << "photo.JPG";
        QTest::newRow("lower/both") << 4 << 3 << "IMG_0001.JPG"
                                    << "img_0001.jpg";
        // The first-letter change also lowers the rest, so "my PHOTO" becomes "My photo", while
        // .JPG lies outside the chosen part and stays.
        QTest::newRow("first letter/name") << 1 << 1 << "my PHOTO.JPG"
                                           << "My photo.JPG";
        QTest::newRow("words/name") << 2 << 1 << "my holiday photo.jpg"
                                    << "My Holiday Photo.jpg";
        QTest::newRow("swap/both") << 5 << 3 << "Ab.Cd"
                                   << "aB.cD";
    }

    void caseDialogChangesTheChosenPart()
    {
        QFETCH(int, option);
        QFETCH(int, target);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        test::DialogEnvironment environment;
        environment.listFiles({name});
        auto& dialog = FormLoader::load<frmULCase>();
        // Builds the control's name from the row, for example "opt1(3)". The temporary string
        // lives until the end of the statement, long enough for the lookup.
        button(dialog, qPrintable(QStringLiteral("opt1(%1)").arg(option)))->click();
        button(dialog, qPrintable(QStringLiteral("opt2(%1)").arg(target)))->click();
        button(dialog, "cmdOK")->click();
        QCOMPARE(environment.newNames(), QStringList {expected});
        // OK has closed the dialog, so the loader is asked and the old reference is left alone.
        QVERIFY(!FormLoader::loaded<frmULCase>());
    }

    void prefixSuffixDialogWorksOnTheApplyScope()
    {
        test::DialogEnvironment environment;
        environment.listFiles({"a.txt", "b.txt", "c"});
        environment.context.store.setSelected(1, true);
        // With scope 2 the action works on the rows that are not selected: row 1 is selected, so
        // b.txt keeps its name while a.txt and c change.
        environment.context.scope = 2;
        auto& dialog = FormLoader::load<frmPrefixSuffix>();
        // The colon and the quote are refused while typing, which leaves "2004_".
        QTest::keyClicks(control<QLineEdit>(dialog, "txtPr"), "20:04\"_");
        // The leading blank belongs to the suffix and is kept. The suffix goes in front of the
        // extension, or at the end of a name without one, such as c.
        control<QLineEdit>(dialog, "txtSu")->setText(" x");
        button(dialog, "cmdApply")->click();
        QCOMPARE(environment.newNames(), (QStringList {"2004_a x.txt", "b.txt", "2004_c x"}));
        // Every press is one more action on the new names.
        button(dialog, "cmdOK")->click();
        QCOMPARE(environment.newNames(), (QStringList {"2004_2004_a x x.txt", "b.txt", "2004_2004_c x x"}));
        QCOMPARE(environment.context.refreshes, 2);
    }

    void prefixSuffixLabelsFollowTheCaption_data()
    {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("suffix");
        // With a slash in the caption, the labels are its words on either side without the & mark,
        // and "insert" is left out. Without a slash the labels keep their own texts, access keys
        // included.
        QTest::newRow("caption of the form") << "&Prefix/Suffix insert"
                                             << "Prefix:"
                                             << "Suffix:";
        QTest::newRow("caption without slash") << "Add text"
                                               << "&Prefix:"
                                               << "&Suffix:";
    }

    void prefixSuffixLabelsFollowTheCaption()
    {
        QFETCH(QString, menu);
        QFETCH(QString, prefix);
        QFETCH(QString, suffix);
        test::DialogEnvironment environment;
        test::TestMainTexts texts;
        // The key is in lower case because TestMainTexts lowers the asked name before looking it
        // up.
        texts.captions.insert("mnurename05", menu);
        setMainWindowTexts(&texts);
        auto& dialog = FormLoader::load<frmPrefixSuffix>();
        // The title is the caption without its & mark, followed by the apply scope in parentheses.
        QCOMPARE(dialog.windowTitle(), QString(menu).remove(u'&') + " (all files)");
        QCOMPARE(control<QLabel>(dialog, "lblPrefix")->text(), prefix);
        QCOMPARE(control<QLabel>(dialog, "lblSuffix")->text(), suffix);
    }

    void aReopenedDialogShowsTheKeptValuesOnlyWhileTheOptionIsOn_data()
    {
        QTest::addColumn<bool>("saveSettings");
        QTest::newRow("option on") << true;
        QTest::newRow("option off") << false;
    }

    void aReopenedDialogShowsTheKeptValuesOnlyWhileTheOptionIsOn()
    {
        QFETCH(bool, saveSettings);
        test::DialogEnvironment environment;
        environment.listFiles({"a.txt"});
        appState().boolSaveSettings = saveSettings;
        {
            auto& extension = FormLoader::load<frmFileExtension>();
            control<QLineEdit>(extension, "txtFE")->setText(" htm");
            // Clicked before Remove is chosen: Remove disables this box, and click() does nothing
            // on a disabled button.
            button(extension, "chkAddOldFE")->click();
            button(extension, "optFE(2)")->click();
            button(extension, "cmdOK")->click();
            auto& caseDialog = FormLoader::load<frmULCase>();
            button(caseDialog, "opt1(3)")->click();
            button(caseDialog, "opt2(2)")->click();
            button(caseDialog, "cmdOK")->click();
            auto& prefix = FormLoader::load<frmPrefixSuffix>();
            control<QLineEdit>(prefix, "txtPr")->setText(" p ");
            button(prefix, "cmdOK")->click();
        }
        // Carries out deletions that are still posted, so the closed dialogs are gone before new
        // ones are loaded and the values below cannot come from old controls.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        auto& extension = FormLoader::load<frmFileExtension>();
        QCOMPARE(button(extension, "optFE(2)")->isChecked(), saveSettings);
        QCOMPARE(button(extension, "chkAddOldFE")->isChecked(), saveSettings);
        // The leading blank survives, so the settings hold the text as it was entered.
        QCOMPARE(control<QLineEdit>(extension, "txtFE")->text(), saveSettings ? " htm" : "");
        // The restored choice disables the boxes as the user's click would.
        QCOMPARE(control<QLineEdit>(extension, "txtFE")->isEnabled(), !saveSettings);
        auto& caseDialog = FormLoader::load<frmULCase>();
        QCOMPARE(button(caseDialog, "opt1(3)")->isChecked(), saveSettings);
        // Option 1 is the choice the dialog opens with when nothing is restored.
        QCOMPARE(button(caseDialog, "opt1(1)")->isChecked(), !saveSettings);
        QCOMPARE(button(caseDialog, "opt2(2)")->isChecked(), saveSettings);
        auto& prefix = FormLoader::load<frmPrefixSuffix>();
        QCOMPARE(control<QLineEdit>(prefix, "txtPr")->text(), saveSettings ? " p " : "");
    }

    void aStoredValueOutOfRangeLeavesItsControlAsItOpened()
    {
        test::DialogEnvironment environment;
        appState().boolSaveSettings = true;
        // -1 marks a chosen option. opt1(9) names no option of the dialog, so option 1 stays
        // chosen, while the valid opt2(3) next to it is still restored. A 7 does not tick the
        // check box.
        appState().strSettingsFile = environment.dir.createFile("settings.zqp",
            "[frmULCase]\r\nopt1(9)=-1\r\nopt2(3)=-1\r\n[FrmFE]\r\nchkAddOldFE=7\r\ntxtFE=\r\n");
        auto& caseDialog = FormLoader::load<frmULCase>();
        QVERIFY(button(caseDialog, "opt1(1)")->isChecked());
        QVERIFY(button(caseDialog, "opt2(3)")->isChecked());
        auto& extension = FormLoader::load<frmFileExtension>();
        QVERIFY(!button(extension, "chkAddOldFE")->isChecked());
    }

    void aRecordingOfTwoStepsHoldsTheirKeys()
    {
        test::DialogEnvironment environment;
        environment.listFiles({"a.txt"});
        scriptState().intScriptRecording = 1;
        auto& extension = FormLoader::load<frmFileExtension>();
        // The two actions build on each other: a.txt becomes a.htm, and upper case for both parts
        // makes it A.HTM.
        control<QLineEdit>(extension, "txtFE")->setText(".htm");
        button(extension, "cmdOK")->click();
        auto& caseDialog = FormLoader::load<frmULCase>();
        button(caseDialog, "opt1(3)")->click();
        button(caseDialog, "opt2(3)")->click();
        button(caseDialog, "cmdOK")->click();
        QCOMPARE(environment.newNames(), QStringList {"A.HTM"});

        const QString file = scriptState().strScriptRecFile;
        QCOMPARE(stored("Main", "Steps", file), QString("2"));
        QCOMPARE(stored("1", "Type", file), QString("3"));
        QCOMPARE(stored("1", "optFE(1)", file), QString("-1"));
        // An option that was not chosen has no key at all, whereas an unticked check box is
        // written as 0.
        QCOMPARE(stored("1", "optFE(2)", file), QString());
        // The step holds the text as typed; playing it cleans it again.
        QCOMPARE(stored("1", "txtFE", file), QString(".htm"));
        QCOMPARE(stored("1", "chkAddOldFE", file), QString("0"));
        QCOMPARE(stored("2", "Type", file), QString("4"));
        QCOMPARE(stored("2", "opt1(3)", file), QString("-1"));
        QCOMPARE(stored("2", "opt2(3)", file), QString("-1"));
        QCOMPARE(stored("2", "opt1(1)", file), QString());
        QCOMPARE(stored("2", "opt2(1)", file), QString());
    }

    void aStepPlayedInModeOnePressesOKByItself()
    {
        test::DialogEnvironment environment;
        environment.listFiles({"a.txt", "b.doc"});
        // Step 1 belongs to another action and must be passed over, since the step is set to 2.
        // The C2 90 at the end is the stored form of a blank, which separates "played" from the
        // old name.
        scriptState().strScriptFile = environment.writeScript(
            2, "[1]\r\nType=3\r\ntxtFE=x\r\n[2]\r\nType=5\r\ntxtPr=played\xc2\x90\r\n");
        scriptState().intScriptMode = 1;
        scriptState().intScriptStep = 2;
        // Returns after the played OK has closed the dialog, so the names can be compared at once.
        showActionDialog<frmPrefixSuffix>();
        QCOMPARE(environment.newNames(), (QStringList {"played a.txt", "played b.doc"}));
        QVERIFY(!FormLoader::loaded<frmPrefixSuffix>());
    }

    void aStepShownInModeTwoWaitsForOK()
    {
        test::DialogEnvironment environment;
        environment.listFiles({"a.txt"});
        // Keeping is switched on so that the last check means something: the missing settings file
        // is then due to the playing script and not to the option.
        appState().boolSaveSettings = true;
        scriptState().strScriptFile = environment.writeScript(1, "[1]\r\nType=3\r\noptFE(2)=-1\r\n");
        scriptState().intScriptMode = 2;
        scriptState().intScriptStep = 1;
        auto& dialog = FormLoader::load<frmFileExtension>();
        dialog.show();
        QVERIFY(dialog.windowTitle().startsWith("Script running: "));
        // The step chose Remove, which has to disable the box just as a click would.
        QVERIFY(!control<QLineEdit>(dialog, "txtFE")->isEnabled());
        // Gives a queued press of OK the chance to run; the unchanged name afterwards shows that
        // mode 2 sends none.
        QTest::qWait(0);
        QCOMPARE(environment.newNames(), QStringList {"a.txt"});
        button(dialog, "cmdOK")->click();
        QCOMPARE(environment.newNames(), QStringList {"a"});
        // A playing script leaves the kept settings alone.
        QVERIFY(!QFileInfo::exists(appState().strSettingsFile));
    }
};

// The class with its slots is declared in this source file, so its moc output is included below.
QTEST_MAIN(TestActionDialogs)
#include "test_action_dialogs.moc"
