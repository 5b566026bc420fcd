/*
 * Drives the ways of opening files in the main window (the standard dialog, the FrmOpen dialog, a
 * list file, a command-line argument) and compares the rows that end up in its store with the
 * files created on disk. A test builds a MainWindowFixture, prepares files and settings, and arms
 * a handler for the dialog before it triggers the action, because the dialog runs inside that call
 * and the results are read right after it. Settings and appState() are shared with the program, so
 * they carry input as well as part of the outcome.
 */
#include <optional>
#include <unistd.h>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include "MainWindowFixture.h"
#include "OpenDialogAnswer.h"
#include "app/language.h"
#include "app/settings_catalogue.h"
#include "app/startup.h"
#include "controls/ui/clsMdlCommonDialog.h"
#include "engine/WindowDriver.h"
#include "mainwindow/ui/FrmOpen.h"
#include "mainwindow/ui/main_window_services.h"
#include "platform/ui/BusyScope.h"
#include "support/ScriptedPrompt.h"

using namespace kalvo;
using test::MainWindowFixture;
using test::typeAndOpen;
using test::whenOpenDialog;

namespace {

// Collects the key of each row, which the tests compare as a full path, and sorts the result so
// that a comparison does not depend on the order in which the rows were added.
QStringList rowNames()
{
    QStringList names;
    FileListStore& store = MainWindowFixture::window().store();
    for (int i = 0; i < store.rowCount(); ++i)
        names.append(store.row(i).key());
    names.sort();
    return names;
}

// Builds the expected side for rowNames(): the root goes in front of each name with no separator
// added, so it must already end in a slash ("/tmp/t/" and "a.txt" give "/tmp/t/a.txt"). The list
// is taken by value, so the caller's copy stays as it was.
QStringList under(const QString& root, QStringList names)
{
    for (QString& name : names)
        name.prepend(root);
    names.sort();
    return names;
}

QCheckBox* mainCheck(const QString& name)
{
    return MainWindowFixture::window().controls().get<QCheckBox>(name);
}

// Acts as the user nobody while it lives, where the test runs as root, whom no file mode keeps
// out; as any other user the modes hold as they are.
class ActingAsNobody final {
public:
    ActingAsNobody()
    {
        // The group changes first, while the process still acts as root; as nobody it would no
        // longer have the right to change it. For any other user, or when the group cannot be set,
        // nothing is switched.
        if (::geteuid() != 0 || ::setegid(NobodyId) != 0)
            return;
        // If the user cannot be switched, the group goes back to root's, so the object holds
        // either both ids or neither.
        m_switched = ::seteuid(NobodyId) == 0;
        if (!m_switched)
            static_cast<void>(::setegid(0));
    }
    ~ActingAsNobody()
    {
        // The way back runs in the opposite order: seteuid(0) works because only the effective id
        // was changed, and setegid(0) needs root's rights again.
        if (m_switched)
            static_cast<void>(::seteuid(0) == 0 && ::setegid(0) == 0);
    }
    // A copy would give root back at its own end while the first object still counts on acting as
    // nobody.
    ActingAsNobody(const ActingAsNobody&) = delete;
    ActingAsNobody& operator=(const ActingAsNobody&) = delete;

private:
    // The user and group nobody.
    static constexpr uid_t NobodyId = 65534;
    // Stays false unless both ids were switched, which tells the destructor whether there is
    // anything to undo.
    bool m_switched = false;
};

} // namespace

// Qt Test runs the private slots as tests; a slot whose name ends in _data fills the table for the
// slot of the same name, which then runs once per row and reads its columns with QFETCH.
class TestFrmMainOpen final : public QObject {
    Q_OBJECT

private slots:
    void opensTheChosenFilesAndRemembersTheFolder()
    {
        MainWindowFixture fixture;
        for (const char* name : {"a.txt", "b.txt", "c.txt"})
            fixture.files.createFile(name);
        (void)Settings::setLastPath(fixture.files.path());
        MainWindowFixture::window();
        QVERIFY(MainWindowFixture::item("mnuOpenFile")->isEnabled());
        // Two quoted names in the name box stand for a choice of two files. b.txt is left out, so
        // a run that added the whole folder would fail the comparison below.
        whenOpenDialog([](QFileDialog& dialog) { typeAndOpen(dialog, "\"a.txt\" \"c.txt\""); });
        MainWindowFixture::item("mnuOpenFile")->trigger();
        QCOMPARE(rowNames(), under(fixture.files.path(), {"a.txt", "c.txt"}));
        QCOMPARE(Settings::lastPath(), fixture.files.path());
        // An accepted dialog records the filter it was opened with; the cancelled one in the next
        // test leaves -1 here.
        QCOMPARE(Settings::lastFilter(), 1);
    }

    // Calls showOpenDialog directly, with the same filter number that the accepted dialog above
    // leaves in the settings, so the -1 at the end shows that a cancelled dialog stored nothing.
    void changesNothingWhenTheDialogIsCancelled()
    {
        MainWindowFixture fixture;
        fixture.files.createFile("a.txt");
        (void)Settings::setLastPath(fixture.files.path());
        MainWindowFixture::window();
        whenOpenDialog([](QFileDialog& dialog) { dialog.reject(); });
        MainWindowFixture::window().showOpenDialog(1);
        QCOMPARE(MainWindowFixture::window().store().rowCount(), 0);
        QCOMPARE(Settings::lastFilter(), -1);
    }

    // With "all files" the marker stands in the name box; names without a dot count, hidden
    // files only when shown, sub-folders only with the second option.
    void opensAllFilesOfAFolder_data()
    {
        QTest::addColumn<bool>("subFolders");
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<QStringList>("expected");
        // The order of the expected names does not matter, as under() sorts them again.
        // "sub/b.txt" is missing from the first two rows because the sub-folder option is off
        // there.
        QTest::newRow("folder") << false << false << QStringList {"Makefile", "a.txt"};
        QTest::newRow("folder/hidden shown") << false << true << QStringList {".dot", "Makefile", "a.txt"};
        QTest::newRow("with sub-folders") << true << false << QStringList {"Makefile", "a.txt", "sub/b.txt"};
    }
    void opensAllFilesOfAFolder()
    {
        MainWindowFixture fixture;
        QFETCH(bool, subFolders);
        QFETCH(bool, hidden);
        QFETCH(QStringList, expected);
        for (const char* name : {"a.txt", "Makefile", ".dot", "sub/b.txt"})
            fixture.files.createFile(name);
        (void)Settings::setLastPath(fixture.files.path());
        MainWindowFixture::window();
        // Set before the dialog opens, since the choice between showing and skipping ".dot" is
        // made from this shared state and not from a control of the test.
        appState().boolShowHiddenFiles = hidden;
        mainCheck("chkAll")->setChecked(true);
        // The sub-folder box can be used only while "all files" is checked, so chkAll has to be
        // set first.
        QVERIFY(mainCheck("chkSub")->isEnabled());
        mainCheck("chkSub")->setChecked(subFolders);
        // Filled by the handler through a reference. That is sound because showOpenDialog returns
        // after the handler has run, while this variable still exists.
        QString shownText;
        whenOpenDialog([&](QFileDialog& dialog) {
            shownText = dialog.findChild<QLineEdit*>("fileNameEdit")->text();
            // QFileDialog declares accept() protected while QDialog has it public, hence the cast.
            // The call is virtual, so the file dialog's own accept() still runs.
            static_cast<QDialog&>(dialog).accept();
        });
        MainWindowFixture::window().showOpenDialog(1);
        // The marker is the text of the chosen language and not a fixed string, so it is looked up
        // under the same key as the program's.
        QCOMPARE(shownText, getLngText("FrmOpen", "AllFiles"));
        QCOMPARE(rowNames(), under(fixture.files.path(), expected));
        QCOMPARE(Settings::lastPath(), fixture.files.path());
    }

    // The dialog judges its name box again when the folder's listing arrives, and the
    // marker names no file: its Open button must still take it, before and after checking.
    void theOpenButtonTakesTheAllFilesMarker_data()
    {
        QTest::addColumn<bool>("checkedBeforeOpening");
        QTest::newRow("checked before") << true;
        QTest::newRow("checked in the dialog") << false;
    }
    void theOpenButtonTakesTheAllFilesMarker()
    {
        QFETCH(bool, checkedBeforeOpening);
        MainWindowFixture fixture;
        for (const char* name : {"a.txt", "b.txt"})
            fixture.files.createFile(name);
        (void)Settings::setLastPath(fixture.files.path());
        MainWindowFixture::window();
        mainCheck("chkAll")->setChecked(checkedBeforeOpening);
        bool enabled = false;
        whenOpenDialog([&](QFileDialog& dialog) {
            // The second row checks the box while the dialog is already open, so the marker has to
            // reach a name box that is on screen.
            if (!checkedBeforeOpening)
                mainCheck("chkAll")->setChecked(true);
            // The wait ends with the first directoryLoaded signal or after two seconds. Its result
            // is not used: a listing that came in before the spy was set up sends no further
            // signal, and the button can be judged all the same.
            QSignalSpy listed(dialog.findChild<QFileSystemModel*>(), &QFileSystemModel::directoryLoaded);
            listed.wait(2000);
            QPushButton* open = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open);
            enabled = open->isEnabled();
            // A disabled button would swallow the click and leave the dialog open, so the dialog
            // is rejected instead and the failure shows at QVERIFY(enabled) after it has closed.
            if (enabled)
                open->click();
            else
                dialog.reject();
        });
        MainWindowFixture::item("mnuOpenFile")->trigger();
        QVERIFY(enabled);
        QCOMPARE(rowNames(), under(fixture.files.path(), {"a.txt", "b.txt"}));
    }

    // Follows the name box through one opening: the marker is there first, a chosen file replaces
    // it, and checking "all files" again brings it back. The dialog is rejected at the end, as
    // only the controls matter here.
    void choosingAFileSwitchesAllFilesOffAndCheckingPutsTheMarkerBack()
    {
        MainWindowFixture fixture;
        fixture.files.createFile("a.txt");
        (void)Settings::setLastPath(fixture.files.path());
        MainWindowFixture::window();
        mainCheck("chkAll")->setChecked(true);
        QString afterChoice;
        QString afterCheck;
        // Starts as true so that the check after the dialog fails if the handler never ran.
        bool subEnabled = true;
        whenOpenDialog([&](QFileDialog& dialog) {
            // Sends the signal of a choice by hand instead of clicking in the file view; this is
            // what must uncheck "all files" and disable the sub-folder box.
            emit commonDialog().FileChanged(fixture.files.filePath("a.txt"));
            // The name is put in after the signal. Were "all files" still on, the marker could
            // take its place, which the next read would show.
            dialog.findChild<QLineEdit*>("fileNameEdit")->setText("a.txt");
            afterChoice = dialog.findChild<QLineEdit*>("fileNameEdit")->text();
            subEnabled = mainCheck("chkSub")->isEnabled();
            mainCheck("chkAll")->setChecked(true);
            afterCheck = dialog.findChild<QLineEdit*>("fileNameEdit")->text();
            dialog.reject();
        });
        MainWindowFixture::window().showOpenDialog(1);
        QCOMPARE(afterChoice, QString("a.txt"));
        QVERIFY(!subEnabled);
        QCOMPARE(afterCheck, getLngText("FrmOpen", "AllFiles"));
    }

    // The list has Windows line ends, a line starting with "#" and names without a folder. Two
    // rows must come out: the header line is no entry, the names are resolved against the list's
    // own folder, and the list itself is not added.
    void opensTheEntriesOfAListFile()
    {
        MainWindowFixture fixture;
        fixture.files.createFile("one.mp3");
        fixture.files.createFile("two.mp3");
        fixture.files.createFile("list.m3u", "#EXTM3U\r\none.mp3\r\ntwo.mp3\r\n");
        (void)Settings::setLastPath(fixture.files.path());
        MainWindowFixture::window();
        whenOpenDialog([](QFileDialog& dialog) { typeAndOpen(dialog, "list.m3u"); });
        MainWindowFixture::item("mnuOpenFromList")->trigger();
        QCOMPARE(rowNames(), under(fixture.files.path(), {"one.mp3", "two.mp3"}));
    }

    void aListFileOfTheCommandLineThatCannotBeReadIsTold_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reasonKey");
        // An empty reason key stands for silence: the test then expects no message at all.
        QTest::newRow("missing") << QStringLiteral("missing") << QString();
        QTest::newRow("a folder") << QStringLiteral("folder") << QStringLiteral("NotARegularFile");
        // Here the kind is itself the path. On Linux this file can be opened, but reading from its
        // start fails with an input/output error, which reaches the branch where the failure comes
        // after a successful open.
        QTest::newRow("fails as it is read")
            << QStringLiteral("/proc/self/mem") << QStringLiteral("ReasonInputOutput");
        QTest::newRow("no permission") << QStringLiteral("mode 000") << QStringLiteral("ReasonNoPermission");
    }

    // A list file that is there but cannot be read is told once, in the chosen language, with
    // the system's reason, and opens nothing; one that is not there opens nothing without a word.
    void aListFileOfTheCommandLineThatCannotBeReadIsTold()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reasonKey);
        MainWindowFixture fixture;
        appState().strLngFile = QStringLiteral(KALVO_RESOURCES "/Deutsch.lng");
        // Every entry names a file that a readable list would add.
        const QByteArray entries = fixture.files.createFile("a.txt").toUtf8() + "\n";
        // Open to all, so that only the list's own mode keeps nobody out.
        QVERIFY(QFile::setPermissions(fixture.files.path(),
            QFile::permissions(fixture.files.path()) | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
                | QFile::ExeOther));
        // Holds for the /proc row alone; the branches below replace it with a path in the
        // fixture's folder.
        QString list = kind;
        if (kind == u"missing") {
            list = fixture.files.filePath("gone.txt");
        } else if (kind == u"folder") {
            list = fixture.files.filePath("folder");
            // Creating a file inside brings the folder into being, and gives the program something
            // it could wrongly add.
            fixture.files.createFile("folder/b.txt");
        } else if (kind == u"mode 000") {
            list = fixture.files.createFile("list.txt", entries);
            // An empty set of permissions is mode 000, which shuts out the owner as well, unless
            // that is root.
            QVERIFY(QFile::setPermissions(list, {}));
        }
        // The window and the prompt are made before the switch of user, so that just the handling
        // of the command line runs with nobody's rights.
        frmMain& window = fixture.window();
        test::ScriptedPrompt prompt;
        {
            // An optional lets one row switch the user and the others not, with the same lifetime:
            // at the closing brace root is back, before the checks and the fixture's clean-up.
            std::optional<ActingAsNobody> nobody;
            if (kind == u"mode 000")
                nobody.emplace();
            processCommandArguments(
                commandArguments({QStringLiteral("/openfromfile=") + list}), programStartupServices());
        }
        QCOMPARE(window.store().rowCount(), 0);
        if (reasonKey.isEmpty()) {
            QVERIFY(prompt.asked.empty());
            return;
        }
        const QString reason = getLngText("FileMessages", reasonKey);
        // Makes sure the language file has a text for the reason; with an empty one the comparison
        // below could agree on a message that gives no reason.
        QVERIFY(!reason.isEmpty());
        QCOMPARE(prompt.asked.size(), std::size_t(1));
        QCOMPARE(prompt.asked.front().text, getLngText("Messages", "MsgListUnreadable", list, reason));
    }

    void cancellingTheWalkKeepsTheRowsAndTheLastFolder()
    {
        MainWindowFixture fixture;
        // Forty folders with ten files each. The number lands after the extension, so i = 41 gives
        // "d1/f.txt41" and no two names are equal.
        for (int i = 0; i < 400; ++i)
            fixture.files.createFile(QString("d%1/f.txt").arg(i % 40) + QString::number(i));
        (void)Settings::setLastPath(QStringLiteral("/nowhere/"));
        MainWindowFixture::window();
        mainCheck("chkAll")->setChecked(true);
        mainCheck("chkSub")->setChecked(true);
        whenOpenDialog([&](QFileDialog& dialog) {
            dialog.setDirectory(fixture.files.path());
            // The click is queued before accept(), because the walk starts once the dialog is
            // accepted and this handler gets no later turn. It fires when events are next
            // processed.
            QTimer::singleShot(
                0, [] { MainWindowFixture::toolButton("btnBarLeft", "CancelAction")->trigger(); });
            static_cast<QDialog&>(dialog).accept();
        });
        QTest::qWait(50);
        MainWindowFixture::window().showOpenDialog(1);
        const int rows = MainWindowFixture::window().store().rowCount();
        // Both bounds matter: no rows would mean that the walked part was thrown away, 400 that
        // the cancel came to nothing.
        QVERIFY2(rows > 0 && rows < 400, qPrintable(QString::number(rows)));
        // A cancelled walk must not record its folder, so the value stored at the start is still
        // there although the dialog stood elsewhere.
        QCOMPARE(Settings::lastPath(), QString("/nowhere/"));
        // The request ended with its run: the next opening walks the whole tree.
        whenOpenDialog([&](QFileDialog& dialog) {
            dialog.setDirectory(fixture.files.path());
            static_cast<QDialog&>(dialog).accept();
        });
        QTest::qWait(50);
        MainWindowFixture::window().showOpenDialog(1);
        // Exactly 400 also shows that files already listed by the cancelled run are not counted
        // twice.
        QCOMPARE(MainWindowFixture::window().store().rowCount(), 400);
    }

    void powerDialogOpensAChosenFolderWithItsTree()
    {
        MainWindowFixture fixture;
        for (const char* name : {"top.txt", "pics/a.jpg", "pics/deep/b.jpg", "pics/c.txt"})
            fixture.files.createFile(name);
        (void)Settings::setPowerFilters({{false, "*.*"}, {true, "*.jpg"}});
        (void)Settings::setLastPath(fixture.files.path());
        MainWindowFixture::window();
        // With this tag on the toolbar button the menu entry opens FrmOpen in place of the
        // standard dialog, so the handler waits for that form.
        MainWindowFixture::toolButton("btnBarMain", "OpenFile")->setProperty("tag", "OpenFile2");
        test::whenShown("FrmOpen", [&](QWidget* window) {
            auto& dialog = *static_cast<FrmOpen*>(window);
            QCOMPARE(dialog.currentPath(), fixture.files.path());
            auto* list = dialog.controls().get<QListWidget>(u"lstFiles");
            // The mask lets no file of the top folder through; the folder is listed.
            QCOMPARE(list->count(), 1);
            list->item(0)->setSelected(true);
            dialog.controls().get<QPushButton>(u"cmdOpen")->click();
        });
        MainWindowFixture::item("mnuOpenFile")->trigger();
        // The chosen folder brings its deeper levels without the sub-folder option being set, and
        // the mask still applies inside it: pics/c.txt is left out.
        QCOMPARE(rowNames(), under(fixture.files.path(), {"pics/a.jpg", "pics/deep/b.jpg"}));
        QCOMPARE(Settings::powerFilters(), (QList<Settings::PowerFilter> {{false, "*.*"}, {true, "*.jpg"}}));
    }

    void powerDialogTakesAllFilesOfTheFolderAndKeepsTheMasks()
    {
        MainWindowFixture fixture;
        for (const char* name : {"a.txt", "b.gif", "sub/c.txt"})
            fixture.files.createFile(name);
        (void)Settings::setLastPath(fixture.files.path());
        MainWindowFixture::window();
        test::ScriptedPrompt prompt;
        // The two texts are handed out in this order, one for each trigger of the Add action
        // below.
        prompt.enter(QStringLiteral("*.all"));
        // Quotes, "|" and ":" are dropped from a mask as it is entered, so this text arrives in
        // the list as "*.txt".
        prompt.enter(QStringLiteral("\"*.t|x:t\""));
        // The form is loaded without being run as a dialog, so the test can work its controls step
        // by step and pass choice() to the window itself.
        auto& dialog = FormLoader::load<FrmOpen>();
        auto* masks = dialog.controls().get<QListWidget>(u"lstFilters");
        QCOMPARE(masks->count(), 0);
        QAction* add = dialog.controls().get<QToolBar>(u"BtnBarFilter")->actions().at(0);
        add->trigger();
        add->trigger();
        QCOMPARE(masks->count(), 2);
        QCOMPARE(masks->item(1)->text(), QString("*.txt"));
        // The second mask unchecks the first; Edit and Delete of the first do nothing.
        QCOMPARE(masks->item(0)->checkState(), Qt::Unchecked);
        masks->setCurrentRow(0);
        QVERIFY(!dialog.controls().get<QToolBar>(u"BtnBarFilter")->actions().at(2)->isEnabled());
        auto* all = dialog.controls().get<QCheckBox>(u"chkAllFiles");
        // Nothing in the test has checked this box yet; it is on from the start and can be
        // changed.
        QVERIFY(all->isChecked() && all->isEnabled());
        dialog.controls().get<QCheckBox>(u"chkSubFolders")->setChecked(true);
        dialog.controls().get<QPushButton>(u"cmdOpen")->click();
        MainWindowFixture::window().openPowerChoice(dialog.choice());
        // Just "*.txt" is checked at this point, so b.gif stays out while sub/c.txt comes in
        // through the sub-folder option.
        QCOMPARE(rowNames(), under(fixture.files.path(), {"a.txt", "sub/c.txt"}));
        QCOMPARE(
            Settings::powerFilters(), (QList<Settings::PowerFilter> {{false, "*.all"}, {true, "*.txt"}}));
        // The options taken in this dialog are carried over to the boxes of the main window.
        QVERIFY(mainCheck("chkAll")->isChecked() && mainCheck("chkSub")->isChecked());
    }

    // A mask takes an emoji, two UTF-16 units, as the one character it is: "?" lets it
    // through and "[!a]" too, in the list shown and in the files opened.
    void powerDialogsMasksTakeAnEmojiAsOneCharacter()
    {
        MainWindowFixture fixture;
        for (const char* name : {"file1.txt", "file😀.txt", "file😀😀.txt", "file12.txt", "x😀.txt", "xa.txt"})
            fixture.files.createFile(QString::fromUtf8(name));
        (void)Settings::setPowerFilters({{false, "*.*"}, {true, "file?.txt"}, {true, "x[!a].txt"}});
        (void)Settings::setLastPath(fixture.files.path());
        MainWindowFixture::window();
        auto& dialog = FormLoader::load<FrmOpen>();
        auto* list = dialog.controls().get<QListWidget>(u"lstFiles");
        QStringList shown;
        for (int i = 0; i < list->count(); ++i)
            shown.push_back(list->item(i)->text());
        shown.sort();
        // "file?.txt" takes file1 and the single emoji but not "file12" or two emojis, which are
        // two characters each; "x[!a].txt" takes the emoji and refuses "xa".
        const QStringList matching {"file1.txt", "file😀.txt", "x😀.txt"};
        QCOMPARE(shown, matching);
        QVERIFY(dialog.controls().get<QCheckBox>(u"chkAllFiles")->isChecked());
        dialog.controls().get<QPushButton>(u"cmdOpen")->click();
        MainWindowFixture::window().openPowerChoice(dialog.choice());
        QCOMPARE(rowNames(), under(fixture.files.path(), matching));
    }

    // The walk runs after the dialog has closed, busy, with "CancelAction" live: stopped
    // between folders it keeps the rows walked so far, as the standard dialog's walk does,
    // and leaves the program and the dialog ready for the next opening.
    void cancellingThePowerDialogsWalkKeepsTheWalkedRowsAndTheDialogUsable()
    {
        MainWindowFixture fixture;
        // Many folders and few pictures: the walk passes a hundred folders before it has
        // added a hundred files.
        QStringList pictures;
        for (int i = 0; i < 300; ++i) {
            // Padding to three digits (7 gives "d007/") makes the order by name the same as the
            // order by number, on which the comparison with the first pictures relies. Every tenth
            // folder has a picture, 30 in all.
            const QString folder = QString("d%1/").arg(i, 3, 10, QChar('0'));
            fixture.files.createFile(folder + "x.txt");
            if (i % 10 == 0)
                pictures.append(fixture.files.createFile(folder + "p.jpg"));
        }
        (void)Settings::setPowerFilters({{false, "*.*"}, {true, "*.jpg"}});
        (void)Settings::setLastPath(fixture.files.path());
        MainWindowFixture::window();
        MainWindowFixture::toolButton("btnBarMain", "OpenFile")->setProperty("tag", "OpenFile2");
        test::whenShown("FrmOpen", [](QWidget* window) {
            auto& dialog = *static_cast<FrmOpen*>(window);
            dialog.controls().get<QCheckBox>(u"chkAllFiles")->setChecked(true);
            dialog.controls().get<QCheckBox>(u"chkSubFolders")->setChecked(true);
            // Queued before the click on Open, so that it is already waiting when the walk first
            // lets events through.
            QTimer::singleShot(
                0, [] { MainWindowFixture::toolButton("btnBarLeft", "CancelAction")->trigger(); });
            dialog.controls().get<QPushButton>(u"cmdOpen")->click();
        });
        MainWindowFixture::item("mnuOpenFile")->trigger();
        const QStringList walked = rowNames();
        QVERIFY2(walked.size() < pictures.size(), qPrintable(QString::number(walked.size())));
        // The rows must be the first pictures in folder order without a gap. An empty list passes
        // too, as the cancel may come before the first picture.
        QCOMPARE(walked, pictures.mid(0, walked.size()));
        QVERIFY(!isBusy());
        QVERIFY(!MainWindowFixture::toolButton("btnBarLeft", "CancelAction")->isEnabled());

        test::whenShown("FrmOpen", [](QWidget* window) {
            auto& dialog = *static_cast<FrmOpen*>(window);
            auto* list = dialog.controls().get<QListWidget>(u"lstFiles");
            // d290 holds the last of the 30 pictures. Fewer than 30 were walked, in order, so this
            // one cannot be in the list yet and must add exactly one row.
            list->findItems("d290", Qt::MatchExactly).value(0)->setSelected(true);
            dialog.controls().get<QPushButton>(u"cmdOpen")->click();
        });
        MainWindowFixture::item("mnuOpenFile")->trigger();
        // The rows of the cancelled run stay, and the new path sorts behind them, so it can simply
        // be appended to a copy.
        QCOMPARE(rowNames(), (QStringList(walked) << fixture.files.path() + "d290/p.jpg"));
    }

    // A chosen drive brings its tree on its own device only; a chosen folder its whole tree.
    void aChosenDriveIsWalkedOnItsVolumeOnly()
    {
        MainWindowFixture fixture;
        fixture.files.createFile("pics/a.jpg");
        MainWindowFixture::window();
        auto& dialog = FormLoader::load<FrmOpen>();
        auto* list = dialog.controls().get<QListWidget>(u"lstFiles");
        auto* open = dialog.controls().get<QPushButton>(u"cmdOpen");
        // An empty path stands for the level above the folders, where the drives are listed and
        // "/" comes first.
        dialog.setPath(QString());
        QCOMPARE(list->item(0)->text(), QString("/"));
        list->item(0)->setSelected(true);
        open->click();
        QCOMPARE(dialog.choice().trees.size(), 1);
        QCOMPARE(dialog.choice().trees[0].folder, QString("/"));
        QVERIFY(dialog.choice().trees[0].includeFirstFolder && dialog.choice().trees[0].stayOnVolume);

        dialog.setPath(fixture.files.path());
        list->findItems("pics", Qt::MatchExactly).value(0)->setSelected(true);
        open->click();
        // Still one tree: the second choice replaces the first instead of being added to it.
        QCOMPARE(dialog.choice().trees.size(), 1);
        QCOMPARE(dialog.choice().trees[0].folder, fixture.files.path() + "pics/");
        QVERIFY(dialog.choice().trees[0].includeFirstFolder && !dialog.choice().trees[0].stayOnVolume);
    }

    void editAndDeleteWithoutAChosenMaskDoNothing_data()
    {
        QTest::addColumn<int>("current");
        // Row -1 means that no mask is current. Row 0 is the fixed "*.*" entry, which can be
        // neither edited nor deleted.
        QTest::newRow("no mask chosen") << -1;
        QTest::newRow("the first mask") << 0;
    }
    void editAndDeleteWithoutAChosenMaskDoNothing()
    {
        QFETCH(int, current);
        MainWindowFixture fixture;
        const QList<Settings::PowerFilter> stored {{false, "*.*"}, {true, "*.jpg"}, {true, "*.png"}};
        (void)Settings::setPowerFilters(stored);
        MainWindowFixture::window();
        // A Yes and a text are ready, so an edit or deletion that went ahead would go through and
        // show up in the masks and in the prompt's records.
        test::ScriptedPrompt prompt({PromptAnswer::Yes});
        prompt.enter(QStringLiteral("*.gif"));
        auto& dialog = FormLoader::load<FrmOpen>();
        auto* masks = dialog.controls().get<QListWidget>(u"lstFilters");
        masks->setCurrentRow(current);
        for (QAction* button : dialog.controls().get<QToolBar>(u"BtnBarFilter")->actions()) {
            // Add needs no chosen mask and stays usable, so it is left out.
            if (button->property("key").toString() == u"Add")
                continue;
            QVERIFY(!button->isEnabled());
            // Even a click that reached the button would leave the masks alone.
            button->setEnabled(true);
            // A disabled QAction ignores trigger(), so without the forced enabling the handler's
            // own check would not be reached.
            button->trigger();
        }
        QVERIFY(prompt.asked.empty() && prompt.inputs.empty());
        QCOMPARE(masks->count(), stored.size());
        for (int i = 0; i < masks->count(); ++i) {
            QCOMPARE(masks->item(i)->text(), stored[i].mask);
            QCOMPARE(masks->item(i)->checkState() == Qt::Checked, stored[i].checked);
        }
        QCOMPARE(Settings::powerFilters(), stored);
    }
};

QTEST_MAIN(TestFrmMainOpen)
#include "test_frmMain_open.moc"
