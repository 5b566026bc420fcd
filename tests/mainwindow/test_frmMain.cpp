/*
 * Drives the main window through start-up, drops, menus, tool bars, sorting, closing and settings,
 * and compares rows, captions, prompts and stored values with what a user should get. Each test
 * builds a MainWindowFixture of its own, puts files and application state in place, and then asks
 * for the window. Asking loads the window if none is loaded, so whatever start-up reads has to be
 * set before the first call that needs it. Questions are answered by a ScriptedPrompt that exists
 * before the step that asks. Modal steps and long steps are played from callbacks registered
 * beforehand, since control returns to the test only after they end.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMap>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include "MainWindowFixture.h"
#include "app/settings_catalogue.h"
#include "app/settings_store.h"
#include "app/startup.h"
#include "app/ui/frmOptions.h"
#include "app/ui/frmStart.h"
#include "dialogs/ui/frmAssistant.h"
#include "engine/WindowDriver.h"
#include "engine/rename_run.h"
#include "filelist/FileListModel.h"
#include "mainwindow/ui/FileListView.h"
#include "platform/ui/BusyScope.h"
#include "support/ScriptedPrompt.h"

using namespace kalvo;
using namespace kalvo::test;

namespace {

// Looks the label up by object name each time, so the text belongs to the window loaded now, even
// after an earlier one was closed. The window must own a label named Status.
QString statusText()
{
    return MainWindowFixture::window().findChild<QLabel*>(QStringLiteral("Status"))->text();
}

// Plays a file drop on the list and returns when it has been handled. The list is fetched through
// the fixture, so a drop may also be the step that first loads the window.
void dropPaths(const QStringList& paths)
{
    // Both events hold just a pointer to this data. It can live on the stack because sendEvent
    // handles an event before it returns.
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls.append(QUrl::fromLocalFile(path));
    data.setUrls(urls);
    // A drop reaches the widget that accepted the drag's entry, as from a file manager.
    QWidget* viewport = MainWindowFixture::list()->viewport();
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &enter);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &drop);
}

} // namespace

// Qt Test runs each private slot as a test, apart from those ending in _data, which fill the table
// for the slot of the same name. Q_OBJECT in a source file is why the moc output is included at
// the end.
class TestFrmMain final : public QObject {
    Q_OBJECT

private slots:
    void opensEmptyWithOnlyTheCommandsThatNeedNoRows()
    {
        MainWindowFixture fixture;
        frmMain& window = fixture.window();
        QVERIFY(window.isVisible());
        QCOMPARE(window.windowTitle(), QStringLiteral("Kalvo 1.01"));
        QCOMPARE(statusText(), QStringLiteral("0 files in 0 folders, 0 of them with a new name"));
        for (const char* name : {"mnuUndo", "mnuRejectChanges", "mnuTakeChanges", "mnuEdit", "mnuDelList"})
            QVERIFY2(!fixture.item(name)->isEnabled(), name);
        QVERIFY(!fixture.toolButton("BtnBarMain", "DelList")->isEnabled());
        QVERIFY(!fixture.toolButton("btnBarLeft", "CancelAction")->isEnabled());
        QCOMPARE(
            window.controls().get<QLabel>(u"lblSelectedScript")->text(), QStringLiteral("No script chosen"));
        // Model columns count from zero, while the column passed to lstFilesDetails_ColumnClick
        // counts from one, so this column would be 4 there.
        QCOMPARE(window.model().headerData(3, Qt::Horizontal).toString(), QStringLiteral("New name"));
        QCOMPARE(window.controls().get<QComboBox>(u"lstApplyTo")->currentText(), QStringLiteral("All files"));
        // With no stored choice the assistant opens, and its menu item shows it.
        QVERIFY(
            fixture.item("mnuShowAssistant")->isEnabled() && fixture.item("mnuShowAssistant")->isChecked());
        QVERIFY(FormLoader::loaded<frmAssistant>() && FormLoader::loaded<frmAssistant>()->isVisible());
    }

    void commandLineFilesLoadTheWindowAndFillTheList()
    {
        MainWindowFixture fixture;
        const QString a = fixture.files.createFile("a.txt", "1");
        fixture.files.createFile("sub/b.txt", "22");
        fixture.files.createFile("sub/deeper/c.txt", "333");
        // Neither the fixture nor creating files loads the window, so the window found below was
        // brought up by the command line.
        QVERIFY(!FormLoader::loaded<frmMain>());
        // The folder is walked with its subfolders and the path that does not exist adds nothing:
        // a.txt, b.txt and c.txt make three rows, each from a different folder.
        processCommandArguments(
            commandArguments({a, fixture.files.filePath("sub"), "/nothing/here"}), programStartupServices());
        QVERIFY(FormLoader::loaded<frmMain>());
        frmMain& window = fixture.window();
        window.refreshPreview();
        QCOMPARE(window.store().rowCount(), 3);
        QCOMPARE(window.lngDirCount(), 3);
        QCOMPARE(statusText(), QStringLiteral("3 files in 3 folders, 0 of them with a new name"));
        QVERIFY(fixture.item("mnuDelList")->isEnabled());
        QVERIFY(!fixture.item("mnuUndo")->isEnabled());
    }

    void theSplashDoesNotHoldBackTheFilesOfTheCommandLine()
    {
        MainWindowFixture fixture;
        // The hook has to be in place before the arguments are processed, as that loads the
        // window. The lambda looks up the main window when called, because there is none yet at
        // this point.
        mainWindowServices().showSplashWindow = [] { showSplashWindow(FormLoader::loaded<frmMain>()); };
        const QString a = fixture.files.createFile("a.txt", "1");
        const QString b = fixture.files.createFile("b.txt", "2");
        processCommandArguments(commandArguments({a, b}), programStartupServices());
        // Both files are in while the splash still shows.
        QVERIFY(FormLoader::loaded<frmStart>() != nullptr);
        QCOMPARE(fixture.window().store().rowCount(), 2);
    }

    void droppedFilesAndFoldersAreAddedAndOtherDataIgnored()
    {
        MainWindowFixture fixture;
        const QString one = fixture.files.createFile("one.jpg");
        fixture.files.createFile("folder/two.jpg");
        fixture.files.createFile("folder/three.jpg");
        // The first file is given twice but gets one row. With the two files of the folder that
        // makes three rows from two folders.
        dropPaths({one, fixture.files.filePath("folder"), one});
        QCOMPARE(fixture.window().store().rowCount(), 3);
        QCOMPARE(statusText(), QStringLiteral("3 files in 2 folders, 0 of them with a new name"));

        // Text without URLs gives the list nothing to add, so the entry of the drag must already
        // be refused.
        QMimeData text;
        text.setText(QStringLiteral("just words"));
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(fixture.list()->viewport(), &enter);
        QVERIFY(!enter.isAccepted());
        // The drop is sent although the entry was refused, so the drop handler itself has to cope
        // with data that has no files.
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(fixture.list()->viewport(), &drop);
        QCOMPARE(fixture.window().store().rowCount(), 3);
    }

    // The file system lists a folder in an order of its own; the list takes its files in
    // name order.
    void foldersOfTheCommandLineAndOfADropComeInNameOrder()
    {
        MainWindowFixture fixture;
        // Upper and lower case and numbers of different length are mixed so that plain character
        // order would give another result: it puts IMG2 before b, and img10 before X9 would fall
        // apart as well.
        for (const char* name : {"img10.jpg", "IMG2.jpg", "b.jpg", "img1.jpg", "dropped/x10", "dropped/X9"})
            fixture.files.createFile(QStringLiteral("folder/") + name);
        const QString single = fixture.files.createFile("z.jpg");
        processCommandArguments(
            commandArguments({single, fixture.files.filePath("folder")}), programStartupServices());
        // Reads the rows in store order, which is the order under test, and fetches the window
        // anew on each call.
        const auto names = [] {
            QStringList shown;
            for (int i = 0; i < MainWindowFixture::window().store().rowCount(); ++i)
                shown.append(MainWindowFixture::window().store().row(i).currentName());
            return shown;
        };
        // The paths keep the order they were given in, so z.jpg stays first. Within a folder case
        // is ignored and digits compare as numbers, hence img1, IMG2, img10. The files of a
        // subfolder follow those of the folder above it.
        QCOMPARE(names(), (QStringList {"z.jpg", "b.jpg", "img1.jpg", "IMG2.jpg", "img10.jpg", "X9", "x10"}));
        // The two files of the subfolder are already listed, so the list is emptied to let the
        // drop alone decide the order.
        fixture.window().store().clear();
        dropPaths({fixture.files.filePath("folder/dropped")});
        QCOMPARE(names(), (QStringList {"X9", "x10"}));
    }

    void onlyCancelActionActsWhileFilesAreAdded()
    {
        MainWindowFixture fixture;
        // Adding yields to the event loop at the hundredth file. With 150 files that happens once,
        // in the middle of the folder, with 50 still to come.
        for (int i = 0; i < 150; ++i)
            fixture.files.createFile(QStringLiteral("big/f%1.txt").arg(i));
        const QString late = fixture.files.createFile("late.txt");
        frmMain& window = fixture.window();
        QAction* cancel = fixture.toolButton("btnBarLeft", "CancelAction");
        // The action has no area to click, so the button that shows it is needed for a real mouse
        // event.
        auto* cancelButton = qobject_cast<QToolButton*>(
            window.controls().get<QToolBar>(u"btnBarLeft")->widgetForAction(cancel));
        // Both flags start at the value that fails the checks below, so the test cannot pass if
        // the timer never fires during the adding.
        bool closedWhileBusy = true;
        bool sawBusy = false;
        // Runs inside the yield of the hundredth added file.
        QTimer::singleShot(0, [&] {
            sawBusy = isBusy() && cancel->isEnabled();
            closedWhileBusy = window.close();
            // Closing by code and by keyboard are both tried while busy. Neither may unload the
            // window, whereas the click on the cancel button has to get through.
            QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
            QTest::mouseClick(cancelButton, Qt::LeftButton);
        });
        dropPaths({fixture.files.filePath("big"), late});
        QVERIFY(sawBusy);
        QVERIFY(!closedWhileBusy);
        QVERIFY(FormLoader::loaded<frmMain>());
        // The dropped folder is walked whole; the request stops before the next path.
        QCOMPARE(window.store().rowCount(), 150);
        QVERIFY(!window.store().contains(late));
        QVERIFY(!cancel->isEnabled());
        QVERIFY(!isBusy());
        // The cancel request ends with the adding it stopped. A later drop works as usual and
        // brings 150 rows to 151.
        dropPaths({late});
        QCOMPARE(window.store().rowCount(), 151);
    }

    void undoStepsBackAndRejectThrowsEverythingAway()
    {
        MainWindowFixture fixture;
        fixture.files.createFile("a.txt");
        fixture.files.createFile("b.txt");
        dropPaths({fixture.files.filePath("a.txt"), fixture.files.filePath("b.txt")});
        frmMain& window = fixture.window();
        // Each applied action works on the new names left by the one before and is one step to
        // undo: a.txt becomes 1a.txt and then 21a.txt.
        fixture.applyAction([](const QString& name) { return u'1' + name; });
        fixture.applyAction([](const QString& name) { return u'2' + name; });
        QCOMPARE(window.lngChanged(), 2);
        QVERIFY(window.model().index(0, 1).data(FileListModel::MarkedRole).toBool());
        QVERIFY(fixture.item("mnuUndo")->isEnabled());
        QVERIFY(fixture.toolButton("BtnBarMain", "TakeChanges")->isEnabled());

        // The menu item and the tool button share one history, so using one after the other goes
        // back two steps, from 21a.txt to 1a.txt to a.txt.
        fixture.item("mnuUndo")->trigger();
        QCOMPARE(fixture.newNames(), (QStringList {"1a.txt", "1b.txt"}));
        fixture.toolButton("BtnBarMain", "Undo")->trigger();
        QCOMPARE(fixture.newNames(), (QStringList {"a.txt", "b.txt"}));
        QVERIFY(!fixture.item("mnuUndo")->isEnabled());
        QCOMPARE(window.lngChanged(), 0);

        fixture.applyAction([](const QString& name) { return name.toUpper(); });
        // Element 3 switches on the question asked before new names are rejected; element 1 does
        // the same for undo.
        appState().arrSecQuest[3] = true;
        // The answers are used in order. No leaves the capitals in place, and Yes at the second
        // try restores the names and empties the undo history.
        ScriptedPrompt prompt({PromptAnswer::No, PromptAnswer::Yes});
        fixture.item("mnuRejectChanges")->trigger();
        QCOMPARE(fixture.newNames(), (QStringList {"A.TXT", "B.TXT"}));
        fixture.item("mnuRejectChanges")->trigger();
        QCOMPARE(prompt.askedTexts().size(), 2);
        QCOMPARE(prompt.asked[0].defaultAnswer, PromptAnswer::No);
        QCOMPARE(fixture.newNames(), (QStringList {"a.txt", "b.txt"}));
        QVERIFY(!fixture.item("mnuUndo")->isEnabled());
        QVERIFY(!window.model().index(0, 1).data(FileListModel::MarkedRole).toBool());
    }

    void undoAsksFirstWhenThatQuestionIsOn()
    {
        MainWindowFixture fixture;
        dropPaths({fixture.files.createFile("x.txt")});
        fixture.applyAction([](const QString& name) { return u'_' + name; });
        appState().arrSecQuest[1] = true;
        ScriptedPrompt prompt({PromptAnswer::No});
        // The handler is called directly. After the answer No the step must still be there, so the
        // new name keeps its underscore.
        fixture.window().mnuUndo_Click();
        QCOMPARE(fixture.newNames(), QStringList {"_x.txt"});
        QCOMPARE(prompt.asked.at(0).text, QStringLiteral("Do you want to undo the last step?"));
    }

    void closingWithPendingNamesAsksAndCancelKeepsTheWindow_data()
    {
        // Each row gives the answer to the question, whether the window closes after it, and how
        // many rename runs that starts.
        QTest::addColumn<PromptAnswer>("answer");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<int>("renameRuns");
        QTest::newRow("cancel/stays open") << PromptAnswer::Cancel << false << 0;
        QTest::newRow("yes/renames all then closes") << PromptAnswer::Yes << true << 1;
        QTest::newRow("no/closes without renaming") << PromptAnswer::No << true << 0;
    }

    void closingWithPendingNamesAsksAndCancelKeepsTheWindow()
    {
        QFETCH(PromptAnswer, answer);
        QFETCH(bool, closed);
        QFETCH(int, renameRuns);
        MainWindowFixture fixture;
        dropPaths({fixture.files.createFile("x.txt")});
        fixture.applyAction([](const QString& name) { return u'_' + name; });
        // The take-changes mode is copying; closing renames in place all the same.
        setControlTag(fixture.toolButton("BtnBarMain", "TakeChanges"), QStringLiteral("TakeChanges2"));
        ScriptedPrompt prompt({answer});
        QCOMPARE(fixture.window().close(), closed);
        QCOMPARE(
            prompt.askedTexts(), QStringList {"Some files have new names. Do you want to rename them now?"});
        QCOMPARE(prompt.asked[0].buttons, PromptButtons::YesNoCancel);
        QCOMPARE(prompt.asked[0].defaultAnswer, PromptAnswer::Cancel);
        QCOMPARE(int(fixture.renameRuns.size()), renameRuns);
        // The first run is looked at only when one is expected, since front() on an empty
        // container is undefined.
        if (renameRuns > 0)
            QCOMPARE(fixture.renameRuns.front(), AllRows);
        // The form counts as unloaded as soon as close() has succeeded, with no pass through the
        // event loop in between.
        QCOMPARE(FormLoader::loaded<frmMain>() == nullptr, closed);
        // Settings are stored even when the close is cancelled.
        QCOMPARE(Settings::renameStyle(), 2);
    }

    void closingWithoutPendingNamesAsksNothing()
    {
        MainWindowFixture fixture;
        dropPaths({fixture.files.createFile("x.txt")});
        // No answers are scripted. The dropped file has no new name, so there is nothing to ask
        // about.
        ScriptedPrompt prompt;
        QVERIFY(fixture.window().close());
        QVERIFY(prompt.asked.empty());
    }

    void headerClicksCycleAscendingDescendingUnsorted()
    {
        MainWindowFixture fixture;
        for (const char* name : {"img10.png", "img9.png", "img2.png"})
            fixture.files.createFile(name);
        dropPaths({fixture.files.filePath("img10.png"), fixture.files.filePath("img9.png"),
            fixture.files.filePath("img2.png")});
        frmMain& window = fixture.window();
        auto names = [&] {
            QStringList list;
            for (int i = 0; i < window.store().rowCount(); ++i)
                list.append(window.store().row(i).currentName());
            return list;
        };
        const QStringList unsorted = names();
        // The first click on a column sorts upwards with digits compared as numbers. Character
        // order would put img10 before img2.
        window.lstFilesDetails_ColumnClick(3);
        QCOMPARE(names(), (QStringList {"img2.png", "img9.png", "img10.png"}));
        QVERIFY(fixture.item("mnuViewSortingSorted", 3)->isChecked());
        window.lstFilesDetails_ColumnClick(3);
        QCOMPARE(names(), (QStringList {"img10.png", "img9.png", "img2.png"}));
        window.lstFilesDetails_ColumnClick(3);
        QCOMPARE(names(), unsorted);
        // The files were dropped as 10, 9, 2, which is also their descending order, so the menu
        // item is what tells the third state from the second.
        QVERIFY(fixture.item("mnuViewSortingUnsorted")->isChecked());
    }

    void addedPicturesShowTheirExifDateAndSortByIt()
    {
        MainWindowFixture fixture;
        const QString exif = QStringLiteral(KALVO_FIXTURES "/exif/");
        QVERIFY(QFile::copy(exif + "camera-le.jpg", fixture.files.filePath("b.jpg")));
        QVERIFY(QFile::copy(exif + "plain.jpg", fixture.files.filePath("a.jpg")));
        // The same picture with its EXIF date is stored under a text name, so an empty date in
        // that row shows that the name decides whether a file is read.
        QVERIFY(QFile::copy(exif + "camera-le.jpg", fixture.files.filePath("c.txt")));
        dropPaths({fixture.files.filePath("b.jpg"), fixture.files.filePath("a.jpg"),
            fixture.files.filePath("c.txt")});
        frmMain& window = fixture.window();
        QCOMPARE(window.store().row(0).exifDate(), QStringLiteral("2005-01-01 12:00:00"));
        QCOMPARE(window.model().index(0, SubItem::ExifDate).data().toString(),
            QStringLiteral("2005-01-01 12:00:00"));
        // Only JPEG names are read on adding.
        QCOMPARE(window.store().row(2).exifDate(), QString());
        // The click counts columns from one, hence the + 1. Two clicks reach the descending order,
        // in which the one row with a date comes first.
        window.lstFilesDetails_ColumnClick(SubItem::ExifDate + 1);
        window.lstFilesDetails_ColumnClick(SubItem::ExifDate + 1);
        QCOMPARE(window.store().row(0).currentName(), QStringLiteral("b.jpg"));
    }

    void toolTipsTakenFromCaptionsShowNoAccessKeyMarker_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << QStringLiteral("English.lng");
        QTest::newRow("German") << QStringLiteral("Deutsch.lng");
    }

    void toolTipsTakenFromCaptionsShowNoAccessKeyMarker()
    {
        QFETCH(QString, language);
        MainWindowFixture fixture;
        // Set before the loop below loads the window, so that the window starts with the captions
        // of this language.
        appState().strLngFile = QStringLiteral(KALVO_RESOURCES "/") + language;
        int checked = 0;
        for (const QString& bar : {QStringLiteral("BtnBarMain"), QStringLiteral("btnBarLeft")}) {
            for (const QAction* action : fixture.window().controls().get<QToolBar>(bar)->actions()) {
                QVERIFY2(!action->toolTip().contains(u'&'), qPrintable(action->toolTip()));
                // Counts the tips that have text. Without the count, empty bars or empty tips
                // would pass the check for the marker.
                checked += action->toolTip().isEmpty() ? 0 : 1;
            }
        }
        QVERIFY(checked > 10);
    }

    void sizesAreWrittenAsTheInterfaceLanguageWritesNumbers_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("size");
        QTest::newRow("English") << QStringLiteral("English.lng") << QStringLiteral("49,280");
        QTest::newRow("German") << QStringLiteral("Deutsch.lng") << QStringLiteral("49.280");
    }

    void sizesAreWrittenAsTheInterfaceLanguageWritesNumbers()
    {
        QFETCH(QString, language);
        QFETCH(QString, size);
        MainWindowFixture fixture;
        appState().strLngFile = QStringLiteral(KALVO_RESOURCES "/") + language;
        // The file holds exactly 49280 bytes, a size large enough to need a thousands separator: a
        // comma in English and a point in German.
        dropPaths({fixture.files.createFile("big.bin", QByteArray(49280, 'x'))});
        QCOMPARE(fixture.window().model().index(0, SubItem::Size).data().toString(), size);
        // The default locale belongs to the whole process, so it is put back to keep the language
        // of this row out of later tests.
        QLocale::setDefault(QLocale::system());
    }

    void defaultColumnsShowWholeDatesAndGiveTheNamesRoom()
    {
        MainWindowFixture fixture;
        const QString date = fixture.files.createFile("a.txt", "1");
        dropPaths({date});
        QTableView* view = fixture.list();
        const QString shown = view->model()->index(0, SubItem::Modified).data().toString();
        // A whole date is 10 characters, a space and 8 for the time, as in 2005-01-01 12:00:00.
        QCOMPARE(shown.size(), 19);
        // The text file has no EXIF date, so the modified date, which has the same form, is the
        // measure for all three columns. The 8 pixels leave room around the text.
        for (const int subItem : {SubItem::Created, SubItem::Modified, SubItem::ExifDate})
            QVERIFY(view->columnWidth(subItem) > view->fontMetrics().horizontalAdvance(shown) + 8);
        QVERIFY(view->columnWidth(SubItem::NewName) >= view->columnWidth(SubItem::Folder));
        QVERIFY(view->columnWidth(SubItem::CurrentName) >= view->columnWidth(SubItem::Folder));
    }

    void iconViewLabelsRowsWithTheirNewNames()
    {
        MainWindowFixture fixture;
        dropPaths({fixture.files.createFile("x.txt")});
        fixture.applyAction([](const QString& name) { return u'_' + name; });
        frmMain& window = fixture.window();
        // The row's item text carries the new name only for the icon view. Going back to details
        // empties it again.
        fixture.item("mnuViewIcons")->trigger();
        QCOMPARE(window.store().row(0).itemText(), QStringLiteral("_x.txt"));
        QVERIFY(!fixture.item("mnuViewDetails")->isChecked());
        fixture.item("mnuViewDetails")->trigger();
        QCOMPARE(window.store().row(0).itemText(), QString());
    }

    void cannotBeMadeSmallerThanItsMinimumSize()
    {
        MainWindowFixture fixture;
        frmMain& window = fixture.window();
        window.resize(200, 150);
        // The smallest size is given in units of which 15 make a pixel. Integer division gives 733
        // by 513 pixels.
        QCOMPARE(window.width(), 11000 / 15);
        QCOMPARE(window.height(), 7700 / 15);
        // The main bar starts hidden, so the first trigger shows it and the second hides it again.
        fixture.item("mnuShowBtnBarMain")->trigger();
        QVERIFY(window.controls().get<QToolBar>(u"BtnBarMain")->isVisible());
        fixture.item("mnuShowBtnBarMain")->trigger();
        QVERIFY(!window.controls().get<QToolBar>(u"BtnBarMain")->isVisible());
    }

    void settingsWrittenAtClosingAreReadBackAtTheNextStart()
    {
        MainWindowFixture fixture;
        {
            frmMain& window = fixture.window();
            fixture.list()->setColumnWidth(1, 300);
            // Wider than a 16-bit number holds: stored at the widest width it can hold.
            fixture.list()->setColumnWidth(4, 40000 / 15);
            fixture.item("mnuViewIcons")->trigger();
            fixture.item("mnuGridLines")->trigger();
            fixture.item("mnuShowBtnBarScript")->trigger();
            fixture.item("mnuShowSplash")->trigger();
            setControlTag(fixture.toolButton("BtnBarMain", "OpenFile"), QStringLiteral("OpenFile2"));
            appState().boolCheckExistence = true;
            window.move(20, 30);
            window.resize(760, 560);
            QVERIFY(window.close());
            // The closed window is deleted through a deferred event. Handling that event here
            // makes sure the old window is gone before the next one is loaded.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        // Stored columns count from one and widths are in fifteenths of a pixel: view column 1 is
        // stored as column 2, with 300 * 15 = 4500.
        QCOMPARE(Settings::columnWidth(2), 4500);
        // 40000 / 15 is 2666 pixels, which is 39990 in stored units and so above 32767, the limit
        // it is cut to.
        QCOMPARE(Settings::columnWidth(5), 32767);
        QCOMPARE(Settings::windowState(), 0);
        QCOMPARE(Settings::windowLeft(), 20 * 15);
        QCOMPARE(Settings::windowTop(), 30 * 15);
        QCOMPARE(Settings::windowWidth(), 760 * 15);
        QCOMPARE(Settings::windowHeight(), 560 * 15);
        QCOMPARE(Settings::previewStyle(), Settings::ViewStyle::Icons);
        QCOMPARE(Settings::openDialogStyle(), 2);

        // Reset in memory, so that the true found after the second start can only come from the
        // settings file.
        appState().boolCheckExistence = false;
        frmMain& window = fixture.window();
        QCOMPARE(fixture.list()->columnWidth(1), 300);
        QVERIFY(fixture.item("mnuViewIcons")->isChecked());
        QCOMPARE(window.fileListView().viewStyle(), ListViewStyle::Icons);
        QVERIFY(fixture.item("mnuGridLines")->isChecked());
        QVERIFY(window.controls().get<QToolBar>(u"btnbarScript")->isVisible());
        QVERIFY(!window.controls().get<QToolBar>(u"BtnBarMain")->isVisible());
        QVERIFY(!fixture.item("mnuShowSplash")->isChecked());
        QVERIFY(appState().boolCheckExistence);
        QCOMPARE(controlTag(fixture.toolButton("BtnBarMain", "OpenFile")), QStringLiteral("OpenFile2"));
        QCOMPARE(window.pos(), QPoint(20, 30));
        QCOMPARE(window.size(), QSize(760, 560));
    }

    // The first start asks for the language through the options dialog before the main
    // window reads its options; what the user chose there is what the started window has.
    void theFirstStartQuestionsChoicesReachTheStartedWindow()
    {
        MainWindowFixture fixture;
        AppState& state = appState();
        // QFile::copy does not overwrite, so an existing settings file has to go first.
        QFile::remove(state.strSettingsFile);
        QVERIFY(QFile::copy(QStringLiteral(KALVO_RESOURCES "/settings.zqp"), state.strSettingsFile));
        // A colour of the user's that the question resets.
        QVERIFY(writeIniValue("Dialogs", "BackColor", "255", state.strSettingsFile).ok());
        // The file was replaced without the ini cache taking part, so cached values are dropped
        // before the start reads the settings.
        clearIniCache();
        state.strLngFile.clear();
        // Puts the language question into the start of the window. This has to happen before the
        // window is first asked for.
        mainWindowServices().initProgram = [] { programStartupServices().selectLanguageFile(); };
        QMap<QString, bool> chosen;
        bool powerShown = true;
        // The dialog opens inside the call to fixture.window() below, which does not return until
        // the dialog is closed. The callback plays the user and must be registered first.
        whenShown("frmOptions", [&](QWidget* window) {
            const ControlRegistry& controls = static_cast<frmOptions*>(window)->controls();
            auto* languages = controls.get<QComboBox>(u"cmbLngSel");
            languages->setCurrentIndex(languages->findText("English"));
            // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so
            // the signal is sent by hand.
            emit languages->activated(languages->currentIndex());
            for (const char* name : {"chkExperts", "chkCheckExistence", "chkShowHidden", "chkLoadEXIF"}) {
                auto* box = controls.get<QCheckBox>(QString::fromLatin1(name));
                // Each box is turned to the opposite of what it showed, so a start that fell back
                // to the earlier value would be noticed.
                box->setChecked(!box->isChecked());
                chosen[QString::fromLatin1(name)] = box->isChecked();
            }
            powerShown = controls.get<QRadioButton>(u"optPower")->isChecked();
            controls.get<QRadioButton>(u"optPower")->setChecked(true);
            // The reset comes after the boxes are set, and the checks below still expect the
            // chosen values. It puts back the colour, which had been 255, but leaves these four
            // options alone.
            controls.get<QPushButton>(u"cmdReset")->click();
            controls.get<QPushButton>(u"cmdOk")->click();
        });
        fixture.window();
        QCOMPARE(chosen.size(), 4);
        QVERIFY(!powerShown);
        QCOMPARE(state.boolExpertMode, chosen["chkExperts"]);
        QCOMPARE(state.boolCheckExistence, chosen["chkCheckExistence"]);
        QCOMPARE(state.boolShowHiddenFiles, chosen["chkShowHidden"]);
        QCOMPARE(state.boolLoadEXIFDates, chosen["chkLoadEXIF"]);
        // The colour is kept as a signed 32-bit number, so this constant is converted to the same
        // negative value before comparing.
        QCOMPARE(state.lngDlgBackColor, std::int32_t(0x8000000F));
        QCOMPARE(controlTag(fixture.toolButton("BtnBarMain", "OpenFile")), QStringLiteral("OpenFile2"));
        QCOMPARE(Settings::languageName(), QString("English"));
    }

    void aWindowPlacedOffTheScreenStartsAtTheCorner()
    {
        MainWindowFixture fixture;
        // Written before the window is loaded, since the position is read at start-up. One value
        // lies far to the left of the screen and the other far below it.
        for (const auto& [key, value] : {std::pair {"ws", "0"}, {"x", "-99999"}, {"y", "99999999"}})
            QVERIFY(writeIniValue("Main", key, value, appState().strSettingsFile).ok());
        QCOMPARE(fixture.window().pos(), QPoint(0, 0));
    }

    // Every key of a save fails alike on a settings file that refuses writes; the user hears
    // of it once for the save, and the save goes on to its end.
    void aSettingsFileThatRefusesWritesIsToldOncePerSave_data()
    {
        QTest::addColumn<bool>("throughOptions");
        QTest::newRow("close/the main window") << false;
        QTest::newRow("ok/the options dialog") << true;
    }

    void aSettingsFileThatRefusesWritesIsToldOncePerSave()
    {
        QFETCH(bool, throughOptions);
        MainWindowFixture fixture;
        // A folder in the place of the settings file makes each write fail, whatever rights the
        // user running the test has.
        QVERIFY(QDir().mkpath(appState().strSettingsFile));
        frmMain& window = fixture.window();
        ScriptedPrompt prompt;
        if (throughOptions) {
            // Set at the end of the callback, so the test fails if the dialog never opens.
            bool confirmed = false;
            whenShown("frmOptions", [&](QWidget* dialog) {
                const ControlRegistry& controls = static_cast<frmOptions*>(dialog)->controls();
                // With no language stored the dialog takes the first; the message is read in English.
                auto* languages = controls.get<QComboBox>(u"cmbLngSel");
                languages->setCurrentIndex(languages->findText("English"));
                emit languages->activated(languages->currentIndex());
                controls.get<QPushButton>(u"cmdOk")->click();
                confirmed = true;
            });
            window.mnuOptions_Click();
            QVERIFY(confirmed);
        } else {
            // A failed save must not keep the window open: closing succeeds and the form is
            // unloaded.
            QVERIFY(window.close());
            QVERIFY(FormLoader::loaded<frmMain>() == nullptr);
        }
        // Comparing the whole list also checks the number of messages, one for the save however
        // many keys failed.
        QCOMPARE(prompt.askedTexts(),
            QStringList {"The settings could not all be written to " + appState().strSettingsFile
                + " (Not a regular file). The next start of Kalvo may not have them."});
        QCOMPARE(prompt.asked[0].icon, PromptIcon::Warning);
    }

    void aHistoryFileThatCannotBeCreatedDoesNotStopTheStartUp()
    {
        MainWindowFixture fixture;
        // A folder with the name of the history file prevents that file from being created. It
        // must exist before the window starts.
        QDir().mkpath(fixture.data.filePath("renamed.zqp"));
        QVERIFY(fixture.window().isVisible());
        QVERIFY(!appState().boolAppInit);
    }
};

QTEST_MAIN(TestFrmMain)
#include "test_frmMain.moc"
