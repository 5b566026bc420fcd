/*
 * Drives the search for identical files and what can be done with the marked ones: take their rows
 * off the list, delete them or move them. Each test lists small files of known content, sets up
 * the answers to the coming windows and triggers the menu entry. The script for the result waits
 * for the search to end, then marks files in the tree, picks an action and clicks OK. Afterwards
 * the rows of the main window and the files on disk are checked separately, because some actions
 * touch just one of them. The trash folder belongs to the test object and serves all its tests.
 */
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QFrame>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

#include "app/startup.h"
#include "mainwindow/MainWindowFixture.h"
#include "support/ModalAnswer.h"
#include "support/ScriptedPrompt.h"
#include "support/TrashHome.h"
#include "support/WindowGrab.h"
#include "tools/ui/frmFindDuplications.h"

using namespace kalvo;
using namespace kalvo::test;

namespace {

// A main window listing files of the given names and contents.
struct DuplicatesFixture : MainWindowFixture {
    // Creates the files in the given order and lists them the way command arguments are taken in.
    // That order matters to the tests, as the result tree shows the files of a group in reverse.
    explicit DuplicatesFixture(const QList<QPair<QString, QByteArray>>& contents)
    {
        // Screenshots for a look at the window: KALVO_GRAB_DIR names their folder, and
        // KALVO_GRAB_LANGUAGE a language file of the program's resources.
        const QString language = qEnvironmentVariable("KALVO_GRAB_LANGUAGE");
        if (!language.isEmpty())
            appState().strLngFile = QStringLiteral(KALVO_RESOURCES "/") + language;
        QStringList paths;
        for (const auto& [name, bytes] : contents)
            paths.append(files.createFile(name, bytes));
        processCommandArguments(commandArguments(paths), programStartupServices());
        window().refreshPreview();
    }

    // Cuts the folder off each row key and sorts the rest, so the result can be set beside a plain
    // listing of file names whatever order the window uses.
    QStringList keys() const
    {
        QStringList list;
        for (int i = 0; i < window().store().rowCount(); ++i)
            list.append(window().store().row(i).key().mid(files.path().size()));
        list.sort();
        return list;
    }
};

template<typename Control> Control* control(QWidget* window, const char* name)
{
    return qobject_cast<Control*>(dynamic_cast<Form*>(window)->controls().find(QString::fromLatin1(name)));
}

// The top-level items are the groups and their children the files. Column 0 holds the group's
// caption or the file's path, and the check box as well.
QTreeWidget* resultTree(QWidget* window)
{
    return control<QTreeWidget>(window, "tvwIdentical");
}

// Answers the window once its search has ended and the groups show.
struct ResultAnswer : ModalAnswer {
    // The last argument is a condition the window has to meet before the script runs; without it
    // the script could find the tree still empty.
    explicit ResultAnswer(std::function<void(QWidget*)> script)
        : ModalAnswer("frmFindDuplications", std::move(script),
            [](QWidget* window) { return control<QFrame>(window, "fraMain")->isVisible(); })
    { }
};

// The three text files are all four bytes long, so size alone cannot keep c.txt out of the group
// of a.txt and b.txt; the contents must be compared. The group with the larger files comes first
// in the tree, so index 0 is the pair of photos and index 1 the pair of texts.
const QList<QPair<QString, QByteArray>> TwoGroups {{"a.txt", "same"}, {"b.txt", "same"}, {"c.txt", "ELSE"},
    {"d.jpg", "larger file"}, {"e.jpg", "larger file"}};

} // namespace

class TestFrmFindDuplications final : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs no test function if this one fails. Deletions therefore happen only when the
    // trash is the test's own and not the user's.
    void initTestCase() { QVERIFY(m_trash.isOwn()); }

    // Ends with e.jpg, a.txt and b.txt marked, so c.txt and d.jpg remain as rows. All five files
    // must still be on disk, since removing a row deletes nothing.
    void marksGroupsAndRemovesTheMarkedRows()
    {
        DuplicatesFixture fixture(TwoGroups);
        QStringList groupTexts;
        QStringList firstGroup;
        ResultAnswer answer([&](QWidget* window) {
            ::test::grabWindow(window, "frmFindDuplications");
            QTreeWidget* tree = resultTree(window);
            for (int g = 0; g < tree->topLevelItemCount(); ++g)
                groupTexts.append(tree->topLevelItem(g)->text(0));
            QTreeWidgetItem* larger = tree->topLevelItem(0);
            for (int i = 0; i < larger->childCount(); ++i)
                firstGroup.append(QFileInfo(larger->child(i)->text(0)).fileName());
            // Ticking a group ticks its files, and unticking one file takes the tick off the group
            // but leaves the other file marked: e.jpg stays ticked while d.jpg is spared.
            larger->setCheckState(0, Qt::Checked);
            // A failing QCOMPARE in a script returns from the lambda alone. The test function goes
            // on after the trigger.
            QCOMPARE(larger->child(1)->checkState(0), Qt::Checked);
            larger->child(1)->setCheckState(0, Qt::Unchecked);
            QCOMPARE(larger->checkState(0), Qt::Unchecked);
            // The other direction: once both files are ticked one by one, the group shows a tick
            // of its own.
            tree->topLevelItem(1)->child(0)->setCheckState(0, Qt::Checked);
            tree->topLevelItem(1)->child(1)->setCheckState(0, Qt::Checked);
            QCOMPARE(tree->topLevelItem(1)->checkState(0), Qt::Checked);
            control<QRadioButton>(window, "optRemoveMarked")->setChecked(true);
            control<QPushButton>(window, "cmdOK")->click();
        });
        fixture.item("mnuFindDuplications")->trigger();
        QVERIFY(answer.answered());
        QCOMPARE(groupTexts, (QStringList {"Group 1: 2 identical files", "Group 2: 2 identical files"}));
        // The files were created as d.jpg, e.jpg and appear the other way round, so child 1 is the
        // one created first.
        QCOMPARE(firstGroup, (QStringList {"e.jpg", "d.jpg"}));
        QCOMPARE(fixture.keys(), (QStringList {"c.txt", "d.jpg"}));
        QCOMPARE(fixture.files.entries().size(), 5);
        QVERIFY(!FormLoader::loaded<frmFindDuplications>());
    }

    // With No as the scripted answer nothing may change, even though a whole group was marked:
    // five rows and five files before and after.
    void aRefusedDeletionKeepsFilesAndRows()
    {
        DuplicatesFixture fixture(TwoGroups);
        ScriptedPrompt prompt({PromptAnswer::No});
        ResultAnswer answer([&](QWidget* window) {
            resultTree(window)->topLevelItem(0)->setCheckState(0, Qt::Checked);
            control<QRadioButton>(window, "optDeleteMarked")->setChecked(true);
            control<QPushButton>(window, "cmdOK")->click();
        });
        fixture.item("mnuFindDuplications")->trigger();
        QVERIFY(answer.answered());
        QCOMPARE(prompt.asked.size(), std::size_t(1));
        QCOMPARE(fixture.keys().size(), 5);
        QCOMPARE(fixture.files.entries().size(), 5);
    }

    void deletedFilesGoToTheTrashAndLeaveTheList()
    {
        DuplicatesFixture fixture(TwoGroups);
        ScriptedPrompt prompt({PromptAnswer::Yes});
        ResultAnswer answer([&](QWidget* window) {
            // Child 1 of the second group is a.txt, as the files stand in reverse order of
            // creation.
            resultTree(window)->topLevelItem(1)->child(1)->setCheckState(0, Qt::Checked);
            control<QRadioButton>(window, "optDeleteMarked")->setChecked(true);
            control<QPushButton>(window, "cmdOK")->click();
        });
        fixture.item("mnuFindDuplications")->trigger();
        QVERIFY(answer.answered());
        QCOMPARE(fixture.keys(), (QStringList {"b.txt", "c.txt", "d.jpg", "e.jpg"}));
        // Row and file must both be gone, unlike with the removal of rows.
        QCOMPARE(fixture.files.entries(), (QStringList {"b.txt", "c.txt", "d.jpg", "e.jpg"}));
        // The freedesktop trash keeps deleted files under Trash/files in the data home. Finding
        // a.txt there shows that it was moved and not erased.
        QVERIFY(QFileInfo::exists(qEnvironmentVariable("XDG_DATA_HOME") + "/Trash/files/a.txt"));
    }

    // A file of the chosen folder bears the name of b.txt; the replace question is answered
    // with `answer` ("" where none may come).
    void movesTheMarkedFilesToTheChosenFolder_data()
    {
        QTest::addColumn<QStringList>("marked");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QStringList>("folder");
        QTest::addColumn<QByteArray>("bInFolder");
        // Skipping b.txt leaves it where it was, both as a row and as a file, while d.jpg still
        // moves. One skipped file does not stop the rest.
        QTest::newRow("two files, the existing one kept")
            << QStringList {"b.txt", "d.jpg"} << QString("cmdSkip")
            << QStringList {"a.txt", "b.txt", "c.txt", "e.jpg"} << QStringList {"b.txt", "d.jpg"}
            << QByteArray("old b");
        // After the replacement the folder's b.txt holds "same", the bytes of the moved file,
        // instead of "old b".
        QTest::newRow("two files, the existing one replaced")
            << QStringList {"b.txt", "d.jpg"} << QString("cmdReplace")
            << QStringList {"a.txt", "c.txt", "e.jpg"} << QStringList {"b.txt", "d.jpg"}
            << QByteArray("same");
        // No name clashes here, so the question must not appear and the folder's own b.txt keeps
        // its contents.
        QTest::newRow("one file") << QStringList {"d.jpg"} << QString()
                                  << QStringList {"a.txt", "b.txt", "c.txt", "e.jpg"}
                                  << QStringList {"b.txt", "d.jpg"} << QByteArray("old b");
    }

    // The expected keys serve twice, for the rows and for the source folder, because a moved file
    // has to leave both and a skipped one has to stay in both.
    void movesTheMarkedFilesToTheChosenFolder()
    {
        QFETCH(QStringList, marked);
        QFETCH(QString, answer);
        QFETCH(QStringList, keys);
        QFETCH(QStringList, folder);
        QFETCH(QByteArray, bInFolder);
        DuplicatesFixture fixture(TwoGroups);
        // The target lies in the data folder and not among the listed files, so moved files do not
        // count as entries of the source folder.
        fixture.data.createFile("target/b.txt", "old b");
        const QString target = fixture.data.filePath("target");
        ScriptedPrompt prompt;
        // Picks the folder through the index of the file system model, which spares the script
        // from opening the tree level by level.
        ModalAnswer browse("frmBrowseFolder", [&target](QWidget* dialog) {
            auto* tree = dialog->findChild<QTreeView*>("tvwFolders");
            tree->setCurrentIndex(qobject_cast<QFileSystemModel*>(tree->model())->index(target));
            dialog->findChild<QPushButton*>("cmdOK")->click();
        });
        bool asked = false;
        // Set up in each row, even where no question may come. An unexpected one is then cancelled
        // instead of blocking the test, and the check of `asked` reports it.
        ModalAnswer replace("frmReplaceQuestion", [&](QWidget* question) {
            asked = true;
            question->findChild<QPushButton*>(answer.isEmpty() ? QStringLiteral("cmdCancel") : answer)
                ->click();
        });
        ResultAnswer result([&](QWidget* window) {
            QTreeWidget* tree = resultTree(window);
            // Marks by file name, so these rows do not depend on the order of groups or files in
            // the tree.
            for (int g = 0; g < tree->topLevelItemCount(); ++g)
                for (int i = 0; i < tree->topLevelItem(g)->childCount(); ++i) {
                    QTreeWidgetItem* file = tree->topLevelItem(g)->child(i);
                    if (marked.contains(QFileInfo(file->text(0)).fileName()))
                        file->setCheckState(0, Qt::Checked);
                }
            control<QRadioButton>(window, "optMoveMarked")->setChecked(true);
            control<QPushButton>(window, "cmdOK")->click();
        });
        fixture.item("mnuFindDuplications")->trigger();
        QVERIFY(result.answered());
        QVERIFY(browse.answered());
        QCOMPARE(asked, !answer.isEmpty());
        QVERIFY(prompt.asked.empty());
        QCOMPARE(fixture.keys(), keys);
        QCOMPARE(fixture.files.entries(), keys);
        QCOMPARE(QDir(target).entryList(QDir::Files, QDir::Name), folder);
        QCOMPARE(fixture.data.read("target/b.txt"), bInFolder);
        // Each row marks d.jpg, and nothing of that name is in the target, so it must always
        // arrive whole.
        QCOMPARE(fixture.data.read("target/d.jpg"), QByteArray("larger file"));
        QVERIFY(!FormLoader::loaded<frmFindDuplications>());
    }

    void aStarInAMarkedNameTakesNoOtherFileAlong()
    {
        // Read as a pattern, x*.jpg would match all three names. xy.jpg has the same contents and
        // xz.jpg others of the same length; just the file literally called x*.jpg may go.
        DuplicatesFixture fixture({{"x*.jpg", "twin"}, {"xy.jpg", "twin"}, {"xz.jpg", "else"}});
        ScriptedPrompt prompt({PromptAnswer::Yes});
        ResultAnswer answer([&](QWidget* window) {
            QTreeWidgetItem* group = resultTree(window)->topLevelItem(0);
            // Makes sure the starred file is the one being marked; being created first, it stands
            // second in its group.
            QCOMPARE(QFileInfo(group->child(1)->text(0)).fileName(), QString("x*.jpg"));
            group->child(1)->setCheckState(0, Qt::Checked);
            control<QRadioButton>(window, "optDeleteMarked")->setChecked(true);
            control<QPushButton>(window, "cmdOK")->click();
        });
        fixture.item("mnuFindDuplications")->trigger();
        QVERIFY(answer.answered());
        QCOMPARE(prompt.asked.size(), std::size_t(1));
        QCOMPARE(fixture.files.entries(), (QStringList {"xy.jpg", "xz.jpg"}));
        QCOMPARE(fixture.keys(), (QStringList {"xy.jpg", "xz.jpg"}));
    }

    void closingWhileTheSearchRunsStopsItAndLeavesAllAsItWas()
    {
        QList<QPair<QString, QByteArray>> many;
        // The names run from f000.bin to f199.bin. All files have the same 65536 bytes, about 13
        // MB in total, so sizes rule none out and the contents have to be read, which gives the
        // close time to arrive during the search.
        for (int i = 0; i < 200; ++i)
            many.append({QStringLiteral("f%1.bin").arg(i, 3, 10, QChar(u'0')), QByteArray(64 * 1024, 'z')});
        DuplicatesFixture fixture(many);
        ScriptedPrompt prompt;
        // Answers only while the search holds the wait cursor, so the close comes in its midst.
        ModalAnswer close(
            "frmFindDuplications", [](QWidget* window) { QVERIFY(!window->close()); },
            [](QWidget*) { return QApplication::overrideCursor() != nullptr; });
        bool resultShown = false;
        // Not expected to run. If the result did show, this closes the window so that the test can
        // end and report it.
        ResultAnswer result([&resultShown](QWidget* window) {
            resultShown = true;
            control<QPushButton>(window, "cmdCancel")->click();
        });
        // The close itself is refused, as the script checks, but it must make the search stop and
        // the window go away by itself. No wait cursor may be left behind, and no row or file may
        // be missing.
        fixture.item("mnuFindDuplications")->trigger();
        QVERIFY(close.answered());
        QVERIFY(!resultShown);
        QVERIFY(prompt.asked.empty());
        QVERIFY(!FormLoader::loaded<frmFindDuplications>());
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        QCOMPARE(fixture.keys().size(), 200);
        QCOMPARE(fixture.files.entries().size(), 200);
    }

    void withoutDuplicatesInTheScopeItSaysSoAndCloses()
    {
        DuplicatesFixture fixture(TwoGroups);
        ScriptedPrompt prompt;
        // Only a.txt and c.txt are selected: b.txt, a's twin, is not compared.
        FileListStore& store = fixture.window().store();
        for (int i = 0; i < store.rowCount(); ++i) {
            const QString name = QFileInfo(store.row(i).key()).fileName();
            // Sets the selection for each row, also to false, so nothing selected earlier stays in
            // the scope. a.txt and c.txt have the same length but differ in content.
            store.setSelected(i, name == u"a.txt" || name == u"c.txt");
        }
        // Index 1 limits the action to the selected rows. With another scope the two groups would
        // be found and no message would come.
        fixture.window().controls().get<QComboBox>(QStringLiteral("lstApplyTo"))->setCurrentIndex(1);
        fixture.item("mnuFindDuplications")->trigger();
        // The message and the unloading may come after the trigger has returned, so both are
        // polled for and not checked once.
        QTRY_COMPARE(prompt.asked.size(), std::size_t(1));
        QCOMPARE(prompt.asked.front().title, QString("Search finished"));
        QTRY_VERIFY(!FormLoader::loaded<frmFindDuplications>());
        QCOMPARE(fixture.keys().size(), 5);
    }

private:
    // A member and not a local variable, so one trash folder lasts from before initTestCase until
    // after the last test.
    TrashHome m_trash;
};

QTEST_MAIN(TestFrmFindDuplications)
#include "test_frmFindDuplications.moc"
