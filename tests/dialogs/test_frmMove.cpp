/*
 * Checks the dialog that moves a block of characters within file names. A block is chosen in the
 * sample box and shown as 1-based positions in txtFrom and txtTo, both ends included; HScroll1
 * then sets how far it moves, and the preview follows. VScroll1 picks the listed file that serves
 * as the sample. Files have to be listed, and any settings or script written, before the form is
 * loaded, because it takes its sample and restored values from them.
 */
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include "DialogFixture.h"
#include "app/settings_store.h"
#include "dialogs/ui/frmMove.h"

using namespace kalvo;

namespace {

using test::control;

QLineEdit* box(QWidget& dialog, const char* name)
{
    return control<QLineEdit>(dialog, name);
}

QScrollBar* bar(QWidget& dialog, const char* name)
{
    return control<QScrollBar>(dialog, name);
}

QPushButton* button(QWidget& dialog, const char* name)
{
    return control<QPushButton>(dialog, name);
}

// Selects characters in the sample as the mouse does: the block is taken when the button
// is released.
void selectInSample(QWidget& dialog, int start, int length)
{
    // Positions here count UTF-16 units from 0, while txtFrom and txtTo count characters from 1.
    QLineEdit* sample = box(dialog, "txtFileName");
    if (length > 0)
        sample->setSelection(start, length);
    else {
        sample->deselect();
        sample->setCursorPosition(start);
    }
    // A release without a press: a press would move the caret to the clicked point and drop the
    // selection just made.
    QTest::mouseRelease(sample, Qt::LeftButton, {}, QPoint(1, 1));
}

// The files are listed before the form is loaded, so that it opens with a sample.
frmMove& openMove(test::DialogEnvironment& environment, const QStringList& names)
{
    environment.listFiles(names);
    auto& dialog = FormLoader::load<frmMove>();
    dialog.show();
    return dialog;
}

} // namespace

class TestFrmMove final : public QObject {
    Q_OBJECT

private slots:
    void theOffsetMovesTheBlockWithinItsLimits_data()
    {
        QTest::addColumn<int>("offset");
        QTest::addColumn<QString>("preview");
        // The other row moves the same block by the same offset.
        QTest::addColumn<QString>("second");
        QTest::newRow("to the front") << -1 << "bcadef"
                                      << "higjkl";
        QTest::newRow("no move") << 0 << "abcdef"
                                 << "ghijkl";
        // Taking "bc" out of "abcdef" leaves "adef"; putting it back two places further on gives
        // "adebcf".
        QTest::newRow("by two") << 2 << "adebcf"
                                << "gjkhil";
        QTest::newRow("to the end") << 3 << "adefbc"
                                    << "gjklhi";
        // The scroll bar holds 9 at its maximum of 3, so the result equals the row above.
        QTest::newRow("past the end is held") << 9 << "adefbc"
                                              << "gjklhi";
    }

    void theOffsetMovesTheBlockWithinItsLimits()
    {
        QFETCH(int, offset);
        QFETCH(QString, preview);
        QFETCH(QString, second);
        test::DialogEnvironment environment;
        auto& dialog = openMove(environment, {"abcdef.txt", "ghijkl.txt"});
        // The sample is the name without its extension, so the block can never reach into ".txt".
        QCOMPARE(box(dialog, "txtFileName")->text(), QString("abcdef"));
        // Start 1 and length 2 cover "bc", shown as characters 2 to 3.
        selectInSample(dialog, 1, 2);
        QCOMPARE(box(dialog, "txtFrom")->text(), QString("2"));
        QCOMPARE(box(dialog, "txtTo")->text(), QString("3"));
        // One character stands before the block and three after it, which gives the limits -1 and
        // 3.
        QCOMPARE(bar(dialog, "HScroll1")->minimum(), -1);
        QCOMPARE(bar(dialog, "HScroll1")->maximum(), 3);
        bar(dialog, "HScroll1")->setValue(offset);
        QCOMPARE(box(dialog, "txtPreview")->text(), preview);
        button(dialog, "cmdApply")->click();
        QCOMPARE(environment.newNames(), (QStringList {preview + ".txt", second + ".txt"}));
    }

    void withoutASelectionTheBlockIsTheCharacterAtTheCaret_data()
    {
        QTest::addColumn<int>("caret");
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("lowest");
        QTest::addColumn<int>("highest");
        // Behind the last character the caret takes character 6, which can go five places to the
        // left and none to the right.
        QTest::newRow("after the last") << 6 << "6" << -5 << 0;
        // The caret in front of the name takes character 1, which can only go to the right.
        QTest::newRow("before the first") << 0 << "1" << 0 << 5;
    }

    void withoutASelectionTheBlockIsTheCharacterAtTheCaret()
    {
        QFETCH(int, caret);
        QFETCH(QString, from);
        QFETCH(int, lowest);
        QFETCH(int, highest);
        test::DialogEnvironment environment;
        auto& dialog = openMove(environment, {"abcdef"});
        selectInSample(dialog, caret, 0);
        QCOMPARE(box(dialog, "txtFrom")->text(), from);
        QCOMPARE(box(dialog, "txtTo")->text(), from);
        QCOMPARE(bar(dialog, "HScroll1")->minimum(), lowest);
        QCOMPARE(bar(dialog, "HScroll1")->maximum(), highest);
    }

    // The sample box selects UTF-16 units; the block and the offset count an emoji once.
    void anEmojiIsOneCharacterOfTheBlock()
    {
        test::DialogEnvironment environment;
        // The first name has four characters in five UTF-16 units, as the emoji takes two.
        auto& dialog = openMove(environment, {"a\U0001F600bc.txt", "wxyz.txt"});
        // Both units of the emoji are selected, yet From and To are both 2.
        selectInSample(dialog, 1, 2);
        QCOMPARE(box(dialog, "txtFrom")->text(), QString("2"));
        QCOMPARE(box(dialog, "txtTo")->text(), QString("2"));
        QCOMPARE(bar(dialog, "HScroll1")->minimum(), -1);
        // Two characters, b and c, follow the emoji; counting in units must not change this.
        QCOMPARE(bar(dialog, "HScroll1")->maximum(), 2);
        bar(dialog, "HScroll1")->setValue(2);
        QCOMPARE(box(dialog, "txtPreview")->text(), QString("abc\U0001F600"));
        // The preview marks the moved block, and must mark the whole emoji and not half of it.
        QCOMPARE(box(dialog, "txtPreview")->selectedText(), QString("\U0001F600"));
        // The caret right after the emoji takes the character after it.
        selectInSample(dialog, 3, 0);
        QCOMPARE(box(dialog, "txtFrom")->text(), QString("3"));
        QCOMPARE(box(dialog, "txtFileName")->selectedText(), QString("b"));
        // Moves character 3 to the front: b in the first name and y in "wxyz", which becomes
        // "ywxz".
        bar(dialog, "HScroll1")->setValue(-2);
        button(dialog, "cmdApply")->click();
        QCOMPARE(environment.newNames(), (QStringList {"ba\U0001F600c.txt", "ywxz.txt"}));
    }

    void anotherSampleKeepsTheBlockCutAtItsEndAndResetsTheOffset()
    {
        test::DialogEnvironment environment;
        auto& dialog = openMove(environment, {"abcdef.txt", "xyz.txt"});
        // Characters 2 to 5 of "abcdef" leave room for an offset of at most 1.
        selectInSample(dialog, 1, 4);
        bar(dialog, "HScroll1")->setValue(1);
        // VScroll1 counts the samples from 1, so 2 is "xyz". It has three characters, so the block
        // is cut from 2 to 5 down to 2 to 3.
        bar(dialog, "VScroll1")->setValue(2);
        QCOMPARE(box(dialog, "txtFileName")->text(), QString("xyz"));
        QCOMPARE(box(dialog, "txtFrom")->text(), QString("2"));
        QCOMPARE(box(dialog, "txtTo")->text(), QString("3"));
        QCOMPARE(box(dialog, "txtPos")->text(), QString("0"));
        // With the offset back at 0 the preview equals the sample.
        QCOMPARE(box(dialog, "txtPreview")->text(), QString("xyz"));
    }

    void withoutAdd2AllOnlyTheSampleRowChangesEvenOutsideTheScope()
    {
        test::DialogEnvironment environment;
        auto& dialog = openMove(environment, {"abc.txt", "def.txt", "ghi.txt"});
        // Set after the form is open; the sample row must change whatever the scope says.
        environment.context.scope = 1;
        bar(dialog, "VScroll1")->setValue(2);
        selectInSample(dialog, 0, 1);
        // Moves "d" two places to the right, so "def" becomes "efd" while its neighbours stay as
        // they are.
        bar(dialog, "HScroll1")->setValue(2);
        control<QCheckBox>(dialog, "chkAdd2All")->setChecked(false);
        button(dialog, "cmdOK")->click();
        QCOMPARE(environment.newNames(), (QStringList {"abc.txt", "efd.txt", "ghi.txt"}));
    }

    void aSampleWithoutNamePartOffersNothing_data()
    {
        QTest::addColumn<QStringList>("names");
        // For a name that begins with its only dot, everything counts as extension and no
        // characters are left to move.
        QTest::newRow("dot file") << QStringList {".htaccess"};
        QTest::newRow("empty list") << QStringList {};
    }

    void aSampleWithoutNamePartOffersNothing()
    {
        QFETCH(QStringList, names);
        test::DialogEnvironment environment;
        auto& dialog = openMove(environment, names);
        // Taking a block must do no harm when there is nothing to take it from.
        selectInSample(dialog, 0, 0);
        QVERIFY(box(dialog, "txtPreview")->text().isEmpty());
        QVERIFY(!button(dialog, "cmdOK")->isEnabled());
        QVERIFY(!button(dialog, "cmdApply")->isEnabled());
        QCOMPARE(environment.newNames(), names);
    }

    void aRestoredOffsetIsHeldWithinTheSamplesLimits()
    {
        test::DialogEnvironment environment;
        appState().boolSaveSettings = true;
        // The block 2 to 3 in a name of six characters allows -1 to 3, so the stored -7 is raised
        // to -1.
        environment.dir.createFile(
            "settings.zqp", "[frmMove]\r\ntxtFrom=2\r\ntxtTo=3\r\ntxtPos=-7\r\nVScroll1=1\r\n");
        auto& dialog = openMove(environment, {"abcdef"});
        QCOMPARE(box(dialog, "txtPos")->text(), QString("-1"));
        QCOMPARE(box(dialog, "txtPreview")->text(), QString("bcadef"));
        button(dialog, "cmdOK")->click();
        QCOMPARE(environment.newNames(), QStringList {"bcadef"});
    }

    void aReopenedDialogShowsTheValuesItWasClosedWith()
    {
        test::DialogEnvironment environment;
        appState().boolSaveSettings = true;
        {
            auto& dialog = openMove(environment, {"abcdef", "uvwxyz"});
            bar(dialog, "VScroll1")->setValue(2);
            // Takes characters 3 to 4, "wx", which the offset of -2 brings to the front: "wxuvyz".
            selectInSample(dialog, 2, 2);
            bar(dialog, "HScroll1")->setValue(-2);
            // Without the tick only the sample, row 2, is changed.
            control<QCheckBox>(dialog, "chkAdd2All")->setChecked(false);
            button(dialog, "cmdOK")->click();
        }
        // Lets the closed form be deleted now, so that the next load builds a new one from the
        // stored values.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(environment.newNames(), (QStringList {"abcdef", "wxuvyz"}));
        clearIniCache();
        // No value is stored for the scroll bar; the offset is kept through txtPos.
        QVERIFY(readIniString("frmMove", "HScroll1", appState().strSettingsFile).isEmpty());

        // Loaded directly and not through openMove(), which would list the files a second time.
        auto& dialog = FormLoader::load<frmMove>();
        dialog.show();
        QCOMPARE(bar(dialog, "VScroll1")->value(), 2);
        QCOMPARE(box(dialog, "txtFrom")->text(), QString("3"));
        QCOMPARE(box(dialog, "txtTo")->text(), QString("4"));
        QCOMPARE(box(dialog, "txtPos")->text(), QString("-2"));
        QCOMPARE(bar(dialog, "HScroll1")->value(), 0);
        QVERIFY(!control<QCheckBox>(dialog, "chkAdd2All")->isChecked());
        // The sample now reads "wxuvyz", so the restored block 3 to 4 is "uv", and moving it by -2
        // gives "uvwxyz" again. The preview follows txtPos although the bar stands at 0.
        QCOMPARE(box(dialog, "txtPreview")->text(), QString("uvwxyz"));
    }

    void aRecordedStepReplaysInBothPlayModes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("mode 1 presses OK") << 1;
        QTest::newRow("mode 2 waits for OK") << 2;
    }

    void aRecordedStepReplaysInBothPlayModes()
    {
        QFETCH(int, mode);
        test::DialogEnvironment environment;
        environment.listFiles({"abcdef.txt", "123456"});
        // Characters 1 to 2 move two places to the right: "abcdef" gives "cdabef" and "123456"
        // gives "341256".
        scriptState().strScriptFile = environment.writeScript(
            1, "[1]\r\nType=8\r\ntxtFrom=1\r\ntxtTo=2\r\ntxtPos=2\r\nchkAdd2All=1\r\nVScroll1=1\r\n");
        scriptState().intScriptMode = mode;
        scriptState().intScriptStep = 1;
        // Mode 1 presses OK within the call; mode 2 fills in the form and waits for the click.
        if (mode == 1) {
            showActionDialog<frmMove>();
        } else {
            auto& dialog = FormLoader::load<frmMove>();
            dialog.show();
            QVERIFY(dialog.windowTitle().startsWith("Script running: "));
            QCOMPARE(box(dialog, "txtPreview")->text(), QString("cdabef"));
            button(dialog, "cmdOK")->click();
        }
        QCOMPARE(environment.newNames(), (QStringList {"cdabef.txt", "341256"}));
        // The form has to be unloaded in both modes once the step is done.
        QVERIFY(!FormLoader::loaded<frmMove>());
    }

    // The name offers no block, so OK is disabled. Played in mode 1, the step must still end by
    // unloading the form, with the name unchanged.
    void aPlayedStepWithoutABlockIsSkipped()
    {
        test::DialogEnvironment environment;
        environment.listFiles({".htaccess"});
        scriptState().strScriptFile
            = environment.writeScript(1, "[1]\r\nType=8\r\ntxtFrom=1\r\ntxtTo=2\r\ntxtPos=2\r\n");
        scriptState().intScriptMode = 1;
        scriptState().intScriptStep = 1;
        showActionDialog<frmMove>();
        QVERIFY(!FormLoader::loaded<frmMove>());
        QCOMPARE(environment.newNames(), QStringList {".htaccess"});
    }
};

QTEST_MAIN(TestFrmMove)
#include "test_frmMove.moc"
