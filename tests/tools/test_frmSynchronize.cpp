/*
 * Takes the folder synchronising window through its steps: choosing two folders, going through the
 * proposed copies, running them, and going back for a fresh comparison. SyncFixture lays out two
 * folders whose files differ in known ways, and ModalAnswer lambdas work the modal windows while
 * the triggered action is still running. The texts seen in the window are collected there and
 * compared after it has closed, together with the files on disk. A second test checks that the
 * choices are kept between two openings.
 */
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "app/settings_store.h"
#include "mainwindow/MainWindowFixture.h"
#include "support/ModalAnswer.h"
#include "support/ScriptedPrompt.h"
#include "support/WindowGrab.h"
#include "tools/file_stamps.h"
#include "tools/ui/frmSynchronize.h"

using namespace kalvo;
using namespace kalvo::test;

namespace {

// Base time of the files, in seconds. The expected rows show it as 14.11.2023 22:13:20, and T +
// 100 as 22:15:00.
constexpr qint64 T = 1700000000;

// A main window and two folders that differ in each direction, with one collision.
struct SyncFixture : MainWindowFixture {
    TestDir left;
    TestDir right;

    SyncFixture()
    {
        // Screenshots for a look at the window: KALVO_GRAB_DIR names their folder, and
        // KALVO_GRAB_LANGUAGE a language file of the program's resources.
        const QString language = qEnvironmentVariable("KALVO_GRAB_LANGUAGE");
        // With the variable unset, the fixture's own language stays, which the English texts
        // compared below rely on.
        if (!language.isEmpty())
            appState().strLngFile = QStringLiteral(KALVO_RESOURCES "/") + language;
        // Sub/new.txt is only on the left and back.txt only on the right. changed.txt is newer on
        // the left and kept.txt newer on the right. same.txt agrees in time and contents, so it
        // must not appear as a row.
        put(left, "Sub/new.txt", "new", T);
        put(left, "changed.txt", "newer", T + 100);
        put(right, "changed.txt", "older contents", T);
        put(left, "kept.txt", "left", T);
        put(right, "kept.txt", "right", T + 100);
        put(left, "same.txt", "same", T);
        put(right, "same.txt", "same", T);
        put(right, "back.txt", "back", T);
    }

    // Creates the file and then sets both of its stamps to the same second; the other order is not
    // possible, as writing would change the time again.
    static void put(const TestDir& dir, const char* name, const QByteArray& bytes, qint64 secs)
    {
        QVERIFY(setStamps(dir.createFile(QString::fromLatin1(name), bytes), secs, secs));
    }
};

template<typename Control> Control* control(QWidget* window, const char* name, int index = -1)
{
    return qobject_cast<Control*>(
        dynamic_cast<Form*>(window)->controls().find(QString::fromLatin1(name), index));
}

// Joins the three columns of each row, left file, direction and right file, so that a whole
// comparison can be checked as one list, order included.
QStringList rowTexts(QTreeWidget* list)
{
    QStringList rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = list->topLevelItem(i);
        rows.append(item->text(0) + u'|' + item->text(1) + u'|' + item->text(2));
    }
    return rows;
}

// Looks in both file columns, because a file that exists only on the right shows "<missing>" in
// the first. The prefix is enough, as the name is followed by time and size. Gives null when no
// row fits.
QTreeWidgetItem* rowOf(QTreeWidget* list, const QString& prefix)
{
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = list->topLevelItem(i);
        if (item->text(0).startsWith(prefix) || item->text(2).startsWith(prefix))
            return item;
    }
    return nullptr;
}

} // namespace

class TestFrmSynchronize final : public QObject {
    Q_OBJECT

private slots:
    void synchronisesTwoFoldersStepByStep()
    {
        SyncFixture fixture;
        // One Yes is scripted, and the count at the end of the test checks that exactly one
        // question was asked.
        ScriptedPrompt prompt({PromptAnswer::Yes});
        QStringList firstRows;
        QStringList secondRows;
        QString finished;
        bool skipIsDefault = false;
        // Comes up when changed.txt is about to replace the older file on the right. Skip has to
        // be the default button, so that pressing Enter overwrites nothing; the test then chooses
        // Replace on purpose.
        ModalAnswer replace("frmReplaceQuestion", [&skipIsDefault](QWidget* question) {
            skipIsDefault = question->findChild<QPushButton*>("cmdSkip")->isDefault();
            question->findChild<QPushButton*>("cmdReplace")->click();
        });
        ModalAnswer wizard("frmSynchronize", [&](QWidget* window) {
            auto* next = control<QPushButton>(window, "cmdNext");
            QVERIFY(!next->isEnabled());
            control<QLineEdit>(window, "txtPath", 1)->setText(fixture.left.path());
            // A path that does not exist must keep Next disabled, even though both fields now hold
            // text.
            control<QLineEdit>(window, "txtPath", 2)->setText(fixture.right.filePath("missing"));
            QVERIFY(!next->isEnabled());
            control<QLineEdit>(window, "txtPath", 2)->setText(fixture.right.path());
            QVERIFY(next->isEnabled());
            // Sub/new.txt lies one folder down, so the first expected row depends on this box.
            control<QCheckBox>(window, "chkIncludeSubFolders")->setChecked(true);
            ::test::grabWindow(window, "frmSynchronize-step1");
            next->click();

            auto* list = control<QTreeWidget>(window, "lstResult");
            QVERIFY(control<QGroupBox>(window, "fraResults")->isVisible());
            QVERIFY(control<QPushButton>(window, "cmdBack")->isEnabled());
            firstRows = rowTexts(list);
            QCOMPARE(list->headerItem()->text(0), fixture.left.path());
            QTreeWidgetItem* kept = rowOf(list, "kept.txt");
            // The left kept.txt is the older one and would be overwritten, so it is red; the right
            // one is the source of the copy.
            QCOMPARE(kept->foreground(0).color(), QColor(200, 0, 0));
            // The source's green is shaded darker on a light list, in its own hue.
            QCOMPARE(kept->foreground(2).color().hslHue(), QColor(0, 200, 100).hslHue());
            // The action works on the selected rows, so the selection has to come first. It takes
            // kept.txt out of the run, which leaves changed.txt as the only file to be replaced.
            kept->setSelected(true);
            control<QAction>(window, "mnuNoAction")->trigger();
            ::test::grabWindow(window, "frmSynchronize-step2");
            next->click();
            // The label can be read at once, since the copying is finished by the time click()
            // returns.
            finished = control<QLabel>(window, "lblPleaseWait")->text();
            QVERIFY(!next->isEnabled());

            control<QPushButton>(window, "cmdBack")->click();
            QVERIFY(control<QGroupBox>(window, "fraFolderSelect")->isVisible());
            QVERIFY(next->isEnabled());
            // Compares the folders again without choosing them anew, and fills the same list
            // widget as before.
            next->click();
            secondRows = rowTexts(list);
            control<QPushButton>(window, "cmdCancel")->click();
        });
        QVERIFY(fixture.item("mnuSyncFolders")->isEnabled());
        fixture.item("mnuSyncFolders")->trigger();

        QVERIFY(wizard.answered());
        QVERIFY(replace.answered());
        QVERIFY(skipIsDefault);
        QCOMPARE(firstRows,
            (QStringList {"Sub/new.txt (14.11.2023 22:13:20,  3 Bytes)|Copy --->|<missing>",
                "changed.txt (newer:  14.11.2023 22:15:00,  5 Bytes)|Copy --->|changed.txt (older:  "
                "14.11.2023 "
                "22:13:20,  14 Bytes)",
                "<missing>|Copy <---|back.txt (14.11.2023 22:13:20,  4 Bytes)",
                "kept.txt (older:  14.11.2023 22:13:20,  4 Bytes)|Copy <---|kept.txt (newer:  14.11.2023 "
                "22:15:00,  5 Bytes)"}));
        QCOMPARE(finished, QStringLiteral("The synchronisation is finished."));
        // A fresh comparison: the row left without action is proposed again.
        QCOMPARE(secondRows, QStringList {firstRows.last()});
        // Copies went both ways: two files to the right and one to the left. The left kept.txt
        // still has its old contents, because its row was set to no action.
        QCOMPARE(fixture.right.read("Sub/new.txt"), QByteArray("new"));
        QCOMPARE(fixture.right.read("changed.txt"), QByteArray("newer"));
        QCOMPARE(fixture.left.read("back.txt"), QByteArray("back"));
        QCOMPARE(fixture.left.read("kept.txt"), QByteArray("left"));
        QCOMPARE(prompt.asked.size(), std::size_t(1));
    }

    void keepsTheFoldersForTheNextOpeningEvenWhenCancelled()
    {
        SyncFixture fixture;
        ModalAnswer first("frmSynchronize", [&](QWidget* window) {
            control<QLineEdit>(window, "txtPath", 1)->setText(fixture.left.path());
            control<QLineEdit>(window, "txtPath", 2)->setText(fixture.right.path());
            control<QCheckBox>(window, "chkIncludeSubFolders")->setChecked(true);
            control<QPushButton>(window, "cmdCancel")->click();
        });
        fixture.item("mnuSyncFolders")->trigger();
        QVERIFY(first.answered());
        // Read from the settings file while the window is closed, so this shows that Cancel stores
        // the paths too.
        QCOMPARE(
            readIniString("frmSynchronize", "txtPath(2)", appState().strSettingsFile), fixture.right.path());

        bool restored = false;
        ModalAnswer second("frmSynchronize", [&](QWidget* window) {
            // Next has to be enabled without any input: the restored paths are checked on opening
            // just as typed ones are.
            restored = control<QLineEdit>(window, "txtPath", 1)->text() == fixture.left.path()
                && control<QCheckBox>(window, "chkIncludeSubFolders")->isChecked()
                && control<QPushButton>(window, "cmdNext")->isEnabled();
            // Leaves by closing the window, where the first opening was left by Cancel.
            window->close();
        });
        fixture.item("mnuSyncFolders")->trigger();
        QVERIFY(second.answered());
        QVERIFY(restored);
    }
};

QTEST_MAIN(TestFrmSynchronize)
#include "test_frmSynchronize.moc"
