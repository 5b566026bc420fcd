/*
 * Checks the window that follows a rename run with failures: what it lists, which rows it removes
 * and what it remembers. A test lists files in a store, runs renameFiles and passes the report to
 * showNotRenamed, which answers with the number of rows removed. As that call lasts as long as the
 * window is open, answerWindow must be set up before it. Contents on disk still carry the original
 * names, so an entry such as b=a shows which file was moved.
 */
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>

#include "RenameFixture.h"
#include "WindowDriver.h"
#include "app/AppState.h"
#include "app/settings_store.h"
#include "engine/rename_run.h"
#include "engine/ui/frmNotRenamed.h"
#include "filelist/FileListStore.h"
#include "platform/ini_file.h"
#include "support/FullDisk.h"
#include "support/TestDir.h"

using namespace kalvo;

namespace {

// A row's key is the full path of its file. It follows a successful rename, so a row for a renamed
// to b is found under the path of b.
QStringList listedKeys(const FileListStore& store)
{
    QStringList keys;
    for (int i = 0; i < store.rowCount(); ++i)
        keys.push_back(store.row(i).key());
    return keys;
}

// What the window showed before it was answered. The lists are appended to, so each window needs a
// fresh record.
struct ShownWindow {
    QStringList numbers;
    QStringList messages;
    QStringList renamed;
    bool removeChosen = false;
    QString label;
};

// Reads what the window shows, then chooses the option (when given) and presses the button.
void answerWindow(ShownWindow& seen, const char* option, const char* button)
{
    // Only sets up the answer; `seen` is filled later, when the window opens, so it must outlive
    // the showNotRenamed call that follows.
    test::whenShown("frmNotRenamed", [&seen, option, button](QWidget* window) {
        auto* failures = window->findChild<QTreeWidget*>("lstNotRenamed");
        for (int i = 0; i < failures->topLevelItemCount(); ++i) {
            seen.numbers.push_back(failures->topLevelItem(i)->text(0));
            seen.messages.push_back(failures->topLevelItem(i)->text(1));
        }
        auto* renamed = window->findChild<QListWidget*>("lstRenamed");
        for (int i = 0; i < renamed->count(); ++i)
            seen.renamed.push_back(renamed->item(i)->text());
        // Read before the click below, so it tells which option the window had chosen by itself.
        seen.removeChosen = window->findChild<QRadioButton*>("optRemoveRenamed")->isChecked();
        seen.label = window->findChild<QLabel*>("lblSelAction")->text();
        if (option)
            window->findChild<QRadioButton*>(option)->click();
        // The click comes last because it closes the window, and the widgets may be gone after it.
        QTest::mouseClick(window->findChild<QPushButton*>(button), Qt::LeftButton);
    });
}

// Renames a to b and c to d in `dir`, then reads the not-renamed window and presses OK; the
// window's result.
int renameTwoFilesAndShowTheWindow(const test::TestDir& dir, ShownWindow& seen)
{
    test::createFiles(dir, {"a", "c"});
    FileListStore store;
    test::listFiles(dir, store, {"a>b", "c>d"});
    const RenameReport report = renameFiles(store, AllRows);
    // No option is given, so OK acts on the preset choice. Both callers make the history
    // unwritable, so the report has failures to show although the two renames succeed.
    answerWindow(seen, nullptr, "cmdOK");
    return showNotRenamed(store, report, nullptr);
}

} // namespace

class TestFrmNotRenamed final : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        resetAppState();
        clearIniCache();
        appState().strLngFile = QStringLiteral(KALVO_RESOURCES "/English.lng");
        // The history and the settings go to a directory of the test's own, which keeps the tests
        // off the user's data.
        appState().strDataPath = m_data.path();
        appState().strSettingsFile = m_data.filePath("settings.zqp");
        // OK saves the chosen option in this file. Without the removal, a choice made in one test
        // would be preset in the next.
        QFile::remove(appState().strSettingsFile);
    }
    void cleanup() { FormLoader::unloadAll(); }

    void listsTheFailureAndRemovesTheRenamedRowsWhenAsked()
    {
        test::TestDir dir;
        test::createFiles(dir, {"a", "c", "x"});
        FileListStore store;
        // c wants the name of x, a file that stays: blocked, while a is renamed.
        test::listFiles(dir, store, {"a>b", "c>x"});
        const RenameReport report = renameFiles(store, AllRows);
        QCOMPARE(report.failures.size(), 1);

        ShownWindow seen;
        answerWindow(seen, "optRemoveRenamed", "cmdOK");
        // One row is removed, the one that was renamed to b. The failed row c stays with its new
        // name x, so it can be corrected and tried again.
        QCOMPARE(showNotRenamed(store, report, nullptr), 1);

        QCOMPARE(seen.numbers, QStringList {"1"});
        QCOMPARE(seen.messages,
            QStringList {
                QStringLiteral("The file \"%1\" could not be renamed to \"%2\" because a file of that "
                               "name already exists.")
                    .arg(dir.filePath("c"), dir.filePath("x"))});
        QCOMPARE(seen.renamed, QStringList {dir.filePath("b")});
        // With no saved choice the window does not offer removal as its preset; the test had to
        // choose it.
        QVERIFY(!seen.removeChosen);
        QCOMPARE(seen.label, QStringLiteral("Select an action:"));
        QCOMPARE(listedKeys(store), QStringList {dir.filePath("c")});
        QCOMPARE(store.row(0).newName(), QStringLiteral("x"));
        QCOMPARE(test::diskState(dir), (QStringList {"b=a", "c=c", "x=x"}));
        QCOMPARE(FormLoader::loaded<frmNotRenamed>(), nullptr);
    }

    void listsTheHistoryLinesThatCouldNotBeWrittenBesideTheRenamedFiles()
    {
        // The history is placed on a read-only disk of its own, while the renamed files lie in an
        // ordinary directory. So the renames work and only their recording fails.
        test::FullDisk disk(64 * 1024);
        if (!disk.makeReadOnly())
            QSKIP("A read-only file system cannot be mounted here (mounting needs root)");
        appState().strDataPath = disk.path();
        // Turns on the history; without it there would be nothing to record and no failure to
        // list.
        appState().boolProtocolRen = true;
        test::TestDir dir;
        ShownWindow seen;
        QCOMPARE(renameTwoFilesAndShowTheWindow(dir, seen), 0);

        QCOMPARE(seen.numbers, (QStringList {"1", "2", "3"}));
        const QString notRecorded = QStringLiteral(
            "The file \"%1\" was renamed to \"%2\", but the history could not record it, so this "
            "rename cannot be undone from the history.");
        // Only the lines from the second on are compared: one for each rename, in row order and
        // with both full paths.
        QCOMPARE(seen.messages.mid(1),
            (QStringList {notRecorded.arg(dir.filePath("a"), dir.filePath("b")),
                notRecorded.arg(dir.filePath("c"), dir.filePath("d"))}));
        // Both files count as renamed, although each also has a line among the failures.
        QCOMPARE(seen.renamed, (QStringList {dir.filePath("b"), dir.filePath("d")}));
        QCOMPARE(test::diskState(dir), (QStringList {"b=a", "d=c"}));
    }

    // The history is a folder here: nothing could record the renames, and the first line says
    // so in words of its own rather than as a file renamed onto the history.
    void historyThatCannotBeOpenedIsSaidInALineOfItsOwn_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("notOpened");
        // The %1 is filled in by the test, because the path of the history is known only at run
        // time.
        QTest::newRow("English") << QStringLiteral("English")
                                 << QStringLiteral(
                                        "The history \"%1\" could not be opened, so the renames of "
                                        "this run cannot be undone from it.");
        QTest::newRow("German") << QStringLiteral("Deutsch")
                                << QStringLiteral(
                                       "Der Verlauf \"%1\" konnte nicht geöffnet werden; die "
                                       "Umbenennungen dieses Laufs lassen sich daher nicht über den "
                                       "Verlauf rückgängig machen.");
    }
    void historyThatCannotBeOpenedIsSaidInALineOfItsOwn()
    {
        QFETCH(QString, language);
        QFETCH(QString, notOpened);
        // Replaces the English file chosen in init before any window is loaded, so the messages
        // come in the language of this row.
        appState().strLngFile = QStringLiteral(KALVO_RESOURCES "/") + language + QStringLiteral(".lng");
        appState().boolProtocolRen = true;
        // A plain file left under this name by another test would make mkdir fail. With a folder
        // in its place the history cannot be opened for writing.
        QFile::remove(m_data.filePath("renamed.zqp"));
        QVERIFY(QDir().mkdir(m_data.filePath("renamed.zqp")));
        test::TestDir dir;
        ShownWindow seen;
        QCOMPARE(renameTwoFilesAndShowTheWindow(dir, seen), 0);
        // The directory is shared with the tests that follow, so the folder must go. As rmdir
        // removes only empty folders, this also shows that nothing was put inside.
        QVERIFY(QDir().rmdir(m_data.filePath("renamed.zqp")));

        // Said once, then each rename the history could not record.
        QCOMPARE(seen.numbers, (QStringList {"1", "2", "3"}));
        QCOMPARE(seen.messages.first(), notOpened.arg(m_data.filePath("renamed.zqp")));
        // Only the paths are looked for, as they are the same in both languages.
        QVERIFY(seen.messages[1].contains(dir.filePath("a")) && seen.messages[2].contains(dir.filePath("c")));
        QCOMPARE(seen.renamed, (QStringList {dir.filePath("b"), dir.filePath("d")}));
        QCOMPARE(test::diskState(dir), (QStringList {"b=a", "d=c"}));
    }

    void okKeepsTheChoiceForTheNextRunAndCancelKeepsEverything()
    {
        test::TestDir dir;
        test::createFiles(dir, {"a", "c", "e", "x"});
        FileListStore store;
        test::listFiles(dir, store, {"a>b", "c>x"});
        RenameReport report = renameFiles(store, AllRows);

        ShownWindow first;
        answerWindow(first, "optRemoveRenamed", "cmdOK");
        QCOMPARE(showNotRenamed(store, report, nullptr), 1);
        // A chosen option is stored under its own name as -1, and the option that was not chosen
        // gets no entry.
        QCOMPARE(readIniString("frmNotRenamed", "optRemoveRenamed", appState().strSettingsFile),
            QStringLiteral("-1"));
        QCOMPARE(readIniString("frmNotRenamed", "optNoAction", appState().strSettingsFile), QString());

        // The store still holds the failed row c, so the second run tries c again and fails again,
        // which brings the window up. Only e is renamed, and the report names just this run's file
        // f.
        test::listFiles(dir, store, {"e>f"});
        report = renameFiles(store, AllRows);
        QCOMPARE(report.renamedKeys, QStringList {dir.filePath("f")});
        ShownWindow second;
        // With no option clicked, the record shows the choice saved by the first window. Cancel
        // then removes nothing although removal is preset, so both c and f stay listed.
        answerWindow(second, nullptr, "cmdCancel");
        QCOMPARE(showNotRenamed(store, report, nullptr), 0);
        QVERIFY(second.removeChosen);
        QCOMPARE(listedKeys(store), (QStringList {dir.filePath("c"), dir.filePath("f")}));

        // Esc is Cancel too.
        test::whenShown("frmNotRenamed", [](QWidget* window) { QTest::keyClick(window, Qt::Key_Escape); });
        QCOMPARE(showNotRenamed(store, report, nullptr), 0);
        QCOMPARE(store.rowCount(), 2);
    }

    void opensWideEnoughToReadAMessageWithoutScrollingSideways()
    {
        test::TestDir dir;
        // The long name appears in the message as part of a full path, and the taken name x makes
        // the rename fail, so there is a message to show.
        const QString longName = QString(60, u'n');
        test::createFiles(dir, {longName, "x"});
        FileListStore store;
        test::listFiles(dir, store, {longName + ">x"});
        const RenameReport report = renameFiles(store, AllRows);
        int width = 0;
        int screenWidth = 0;
        // Starts as true, so the test fails if the window never opens and the handler never runs.
        bool scrollsSideways = true;
        test::whenShown("frmNotRenamed", [&](QWidget* window) {
            auto* failures = window->findChild<QTreeWidget*>("lstNotRenamed");
            width = window->width();
            screenWidth = window->screen()->availableGeometry().width();
            // Two signs of sideways scrolling are tested: a scroll bar with room to move, and
            // columns that together are wider than the visible area.
            scrollsSideways = failures->horizontalScrollBar()->maximum() > 0
                || failures->columnWidth(0) + failures->columnWidth(1) > failures->viewport()->width();
            QTest::keyClick(window, Qt::Key_Escape);
        });
        showNotRenamed(store, report, nullptr);
        QVERIFY(!scrollsSideways);
        // The message is longer than the screen is wide: the window takes what the screen gives.
        QCOMPARE(width, screenWidth * 9 / 10);
    }

    void aRunWithoutFailuresShowsNothing()
    {
        test::TestDir dir;
        test::createFiles(dir, {"a"});
        FileListStore store;
        test::listFiles(dir, store, {"a>b"});
        const RenameReport report = renameFiles(store, AllRows);
        QVERIFY(!report.hasFailures());
        // A window would block here: no driver answers it.
        QCOMPARE(showNotRenamed(store, report, nullptr), 0);
        QCOMPARE(FormLoader::loaded<frmNotRenamed>(), nullptr);
        // The row stays in the list under its new path, since without a window nobody asked for
        // its removal.
        QCOMPARE(listedKeys(store), QStringList {dir.filePath("b")});
    }

    void aOneRowRunOffersNoRowToRemove()
    {
        test::TestDir dir;
        test::createFiles(dir, {"a", "b"});
        FileListStore store;
        test::listFiles(dir, store, {"a>b"});
        // The 0 is a row index, so the run covers this one row instead of AllRows. The rename is
        // blocked because b exists.
        const RenameReport report = renameFiles(store, 0);
        ShownWindow seen;
        answerWindow(seen, "optRemoveRenamed", "cmdOK");
        // Removal was chosen and OK pressed, yet the answer is 0: no file was renamed, so there is
        // no row to remove and the failed one stays.
        QCOMPARE(showNotRenamed(store, report, nullptr), 0);
        QCOMPARE(seen.messages.size(), 1);
        QVERIFY(seen.renamed.isEmpty());
        QCOMPARE(store.rowCount(), 1);
    }

private:
    // Lives as long as the test object, so all tests share this directory; a test that leaves
    // something in it has to clear it away.
    test::TestDir m_data;
};

QTEST_MAIN(TestFrmNotRenamed)
#include "test_frmNotRenamed.moc"
