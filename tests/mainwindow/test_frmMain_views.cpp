/*
 * These tests check the file list's views: thumbnails, dragging, icon order, editing a name in
 * place, the panel for the selected row, header sorting and column widths. Input goes in as mouse
 * and key events at the viewports or by way of menu items. Results are read from the row store,
 * the panel labels and the pictures the view shows. Thumbnails load in the background, so a check
 * either waits for the loading to end or, without waiting, proves that none was started. The
 * helpers all reach the one main window through the fixture.
 */
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QImageWriter>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QTest>

#include "MainWindowFixture.h"
#include "filelist/FileListModel.h"
#include "mainwindow/ui/FileListView.h"
#include "mainwindow/ui/IconListView.h"
#include "mainwindow/ui/ThumbnailLoader.h"
#include "support/ScriptedPrompt.h"
#include "support/TestPicture.h"

using namespace kalvo;
using namespace kalvo::test;

namespace {

void addFiles(const QStringList& paths)
{
    for (const QString& path : paths)
        MainWindowFixture::window().addFileToList(path);
    MainWindowFixture::window().refreshPreview();
}

// Column 0 holds the thumbnail and is hidden in the plain details view, which is why tests that
// need a place on the screen there ask for column 2.
QModelIndex rowIndex(int row, int column = 0)
{
    return MainWindowFixture::window().model().index(row, column);
}

// Drops a row taken up in the list at the point; the drop reaches the widget that accepted
// the drag's entry.
void dropRow(QWidget* viewport, QPoint at)
{
    QMimeData data;
    // The content does not say which row is meant. That comes from the mouse press before the
    // drop, so a drop without one has nothing to move.
    data.setData(QStringLiteral("application/x-kalvo-list-row"), QByteArray("row"));
    // The events are sent by hand, since QDrag::exec() would block until a real drag ends. They
    // keep a pointer to the data, which therefore has to outlive both of them.
    QDragEnterEvent enter(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &enter);
    QDropEvent drop(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &drop);
}

// A null image means that the view shows no thumbnail for the row, either because of the chosen
// view or because the file is no picture or not loaded yet.
QImage shownPicture(int row)
{
    return MainWindowFixture::window().fileListView().thumbnailFor(rowIndex(row)).toImage();
}

// Reads the current names in the order of the store, so moving a row shows here but a proposed new
// name does not.
QStringList names()
{
    QStringList list;
    for (int i = 0; i < MainWindowFixture::window().store().rowCount(); ++i)
        list.append(MainWindowFixture::window().store().row(i).currentName());
    return list;
}

// As the tests read them, index 1 is the folder, 2 the current name and 3 the new name of the
// selected row.
QString panelText(int index)
{
    return MainWindowFixture::window().controls().get<QLabel>(u"lbl2", index)->text();
}

IconListView* iconView()
{
    return MainWindowFixture::window().findChild<IconListView*>(QStringLiteral("lstFilesIcons"));
}

// A single click. On a row that is already selected it begins editing the name, so two calls in a
// row select and then edit.
void clickIcon(int row)
{
    QTest::mouseClick(
        iconView()->viewport(), Qt::LeftButton, {}, iconView()->visualRect(rowIndex(row)).center());
}

// Also true when no loading has ever begun, so it says something only after a step that should
// have started one.
bool loaded()
{
    return !MainWindowFixture::window().fileListView().thumbnails().isLoading();
}

// A one-colour PNG stored without compression, so that its byte size follows from its
// dimensions alone, with the given modification time.
QString writeStoredPicture(
    const TestDir& dir, const QString& name, QSize size, const QColor& colour, const QDateTime& modified)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(colour);
    const QString path = dir.filePath(name);
    {
        // The block ends the writer's life and so closes the file. If it were still open, a late
        // write could replace the modification time set below.
        QImageWriter writer(path, "png");
        // For PNG, Qt turns a higher quality into less compression, and 100 into none.
        writer.setQuality(100);
        if (!writer.write(picture))
            return {};
    }
    // Qt can set a file time only on an open file. ReadWrite keeps the content, which WriteOnly
    // would cut off. A failure here or above gives an empty path.
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite) || !file.setFileTime(modified, QFileDevice::FileModificationTime))
        return {};
    return path;
}

// Reads the process's thread count from the kernel's status text: the eight characters of
// "Threads:" are cut off and the rest is trimmed. Gives -1 if the file or the line is missing,
// which callers must rule out before comparing.
int runningThreads()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("Threads:"))
            return line.mid(8).trimmed().toInt();
    }
    return -1;
}

} // namespace

class TestFrmMainViews final : public QObject {
    Q_OBJECT

private slots:
    // Goes from plain details to thumbnails and back, then to a larger size, and tells by the
    // loading state which of these steps read the files.
    void theViewMenuShowsThumbnailsAtTheChosenSize()
    {
        MainWindowFixture fixture;
        addFiles({writePicture(fixture.files, "wide.png", QSize(400, 200), Qt::red),
            fixture.files.createFile("notes.txt", "words")});
        QVERIFY(shownPicture(0).isNull());
        QVERIFY(fixture.list()->isColumnHidden(0));
        fixture.item("mnuGridLines")->trigger();
        QVERIFY(fixture.list()->showGrid());

        fixture.item("mnuViewDetailsIcons")->trigger();
        QTRY_VERIFY(loaded());
        QCOMPARE(fixture.list()->columnWidth(0), 32);
        const QImage wide = shownPicture(0);
        // The picture is twice as wide as high but is shown on a square, so borders may surround
        // it. The middle pixel belongs to the picture in any case.
        QCOMPARE(wide.size(), QSize(32, 32));
        QCOMPARE(wide.pixelColor(16, 16), QColor(Qt::red));
        // Thumbnails hide the grid without changing the user's choice: the menu item stays
        // checked.
        QVERIFY(!fixture.list()->showGrid());
        QVERIFY(fixture.item("mnuGridLines")->isChecked());

        // Back and forth between the views reads no file again.
        fixture.item("mnuViewDetails")->trigger();
        QVERIFY(fixture.list()->isColumnHidden(0));
        QVERIFY(shownPicture(0).isNull());
        fixture.item("mnuViewDetailsIcons")->trigger();
        // Checked without waiting on purpose: a new read would still be under way at this point.
        QVERIFY(loaded());
        QCOMPARE(shownPicture(0), wide);

        // Another size reads every file again at that size; the checked size does nothing.
        fixture.item("mnuViewIconSize", 3)->trigger();
        // Here a read must have started, and it runs in the background, so it cannot be over yet.
        QVERIFY(!loaded());
        QTRY_VERIFY(loaded());
        QCOMPARE(shownPicture(0).size(), QSize(64, 64));
        QCOMPARE(fixture.list()->columnWidth(0), 64);
        fixture.item("mnuViewIconSize", 3)->trigger();
        QVERIFY(loaded());
        QVERIFY(fixture.item("mnuViewIconSize", 3)->isChecked());
    }

    void aSwapOfTwoPhotosShowsEachRowItsOwnPicture_data()
    {
        QTest::addColumn<QSize>("sizeOfB");
        QTest::newRow("different sizes") << QSize(60, 30);
        // The rows' facts alone cannot tell these two apart.
        QTest::newRow("equal size and time") << QSize(40, 40);
    }

    // Swaps the names of a red and a blue picture on disk. A thumbnail kept under the old path
    // would then show the wrong colour.
    void aSwapOfTwoPhotosShowsEachRowItsOwnPicture()
    {
        QFETCH(QSize, sizeOfB);
        MainWindowFixture fixture;
        mainWindowServices().renameFiles = {};
        const QDateTime modified(QDate(2021, 5, 6), QTime(7, 8, 9));
        const QString a = writeStoredPicture(fixture.files, "a.png", QSize(40, 40), Qt::red, modified);
        const QString b = writeStoredPicture(fixture.files, "b.png", sizeOfB, Qt::blue, modified);
        // Confirms the premise of the two rows: 40 by 40 equals 40 by 40 in bytes, while 60 by 30
        // has 1800 pixels instead of 1600 and makes a larger file.
        QCOMPARE(QFileInfo(a).size() == QFileInfo(b).size(), sizeOfB == QSize(40, 40));
        addFiles({a, b});
        fixture.item("mnuViewDetailsIcons")->trigger();
        QTRY_VERIFY(loaded());
        QCOMPARE(shownPicture(0).pixelColor(16, 16), QColor(Qt::red));
        QCOMPARE(shownPicture(1).pixelColor(16, 16), QColor(Qt::blue));

        // Each new name is still taken by the other file, so the rename has to pass through the
        // conflict rather than go file by file.
        fixture.applyAction([](const QString& name) { return name == u"a.png" ? "b.png" : "a.png"; });
        setControlTag(fixture.toolButton("BtnBarMain", "TakeChanges"), QStringLiteral("TakeChanges1"));
        ScriptedPrompt prompt({PromptAnswer::Yes});
        fixture.toolButton("BtnBarMain", "TakeChanges")->trigger();
        // Proves that the swap took place on disk before the thumbnails are judged by it.
        QCOMPARE(QImage(a).pixelColor(0, 0), QColor(Qt::blue));
        QTRY_VERIFY(loaded());
        for (int row = 0; row < 2; ++row) {
            // The expected colour is read from the file the row now points to, so the check holds
            // in whatever order the rows stand.
            const QColor onDisk = QImage(fixture.window().store().row(row).key()).pixelColor(0, 0);
            QCOMPARE(shownPicture(row).pixelColor(16, 16), onDisk);
        }
    }

    void aDraggedRowLandsAtTheDropTargetAndTheOrderStays()
    {
        MainWindowFixture fixture;
        for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt"})
            fixture.files.createFile(name);
        addFiles({fixture.files.filePath("a.txt"), fixture.files.filePath("b.txt"),
            fixture.files.filePath("c.txt"), fixture.files.filePath("d.txt")});
        frmMain& window = fixture.window();
        // The first click sorts by the column upwards, the second turns the order round, which
        // gives a start that differs from the order of adding.
        window.lstFilesDetails_ColumnClick(3);
        window.lstFilesDetails_ColumnClick(3);
        QCOMPARE(names(), (QStringList {"d.txt", "c.txt", "b.txt", "a.txt"}));
        QWidget* viewport = fixture.list()->viewport();
        // The press takes up the row, the drop event moves it and the release ends the gesture.
        // The order matters, because the drop finds its row through the press.
        auto drag = [&](int from, QPoint to) {
            QTest::mousePress(
                viewport, Qt::LeftButton, {}, fixture.list()->visualRect(rowIndex(from, 2)).center());
            dropRow(viewport, to);
            QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
        };
        // Moving down lands behind the target, moving up in front of it.
        drag(0, fixture.list()->visualRect(rowIndex(2, 2)).center());
        // Row 0, d.txt, was dropped on b.txt in row 2 and now stands behind it.
        QCOMPARE(names(), (QStringList {"c.txt", "b.txt", "d.txt", "a.txt"}));
        // A move by hand ends the sorting, or the next refresh would put the row back.
        QVERIFY(fixture.item("mnuViewSortingUnsorted")->isChecked());
        // Row 3, a.txt, goes up to b.txt in row 1 and takes the place in front of it.
        drag(3, fixture.list()->visualRect(rowIndex(1, 2)).center());
        QCOMPARE(names(), (QStringList {"c.txt", "a.txt", "b.txt", "d.txt"}));
        // Below the last row: to the end.
        drag(0, QPoint(10, viewport->height() - 2));
        QCOMPARE(names(), (QStringList {"a.txt", "b.txt", "d.txt", "c.txt"}));
        window.refreshPreview();
        QCOMPARE(names(), (QStringList {"a.txt", "b.txt", "d.txt", "c.txt"}));
        // A drop without a row taken up moves nothing.
        dropRow(viewport, QPoint(10, 5));
        QCOMPARE(names(), (QStringList {"a.txt", "b.txt", "d.txt", "c.txt"}));
    }

    // Icons can be placed freely. The rows then follow the icons' positions, and a refresh lines
    // the icons up in the new order.
    void movedIconsTakeTheirRowsAlongAndTheOrderSurvivesARefresh()
    {
        MainWindowFixture fixture;
        for (const char* name : {"a.txt", "b.txt", "c.txt"})
            fixture.files.createFile(name);
        addFiles({fixture.files.filePath("a.txt"), fixture.files.filePath("b.txt"),
            fixture.files.filePath("c.txt")});
        fixture.item("mnuViewIcons")->trigger();
        IconListView* icons = iconView();
        // Icons stand 132 pixels apart, so the second begins at 132 and the third at 264.
        QCOMPARE(icons->itemRect(rowIndex(1)).topLeft(), QPoint(132, 0));
        // The first icon goes far down to the right and the third to the left of the second, so
        // the positions now read c, b, a.
        icons->placeItem(rowIndex(0), QPoint(400, 300));
        icons->placeItem(rowIndex(2), QPoint(10, 0));
        // The click lands on free ground, away from all three icons. The rows take their new order
        // some time after it, hence the wait.
        QTest::mouseClick(icons->viewport(), Qt::LeftButton, {}, QPoint(300, 250));
        QTRY_COMPARE(names(), (QStringList {"c.txt", "b.txt", "a.txt"}));
        fixture.window().refreshPreview();
        QCOMPARE(names(), (QStringList {"c.txt", "b.txt", "a.txt"}));
        // a.txt, placed at 400, 300 before, is now row 2 and stands at that row's regular place, 2
        // times 132.
        QCOMPARE(icons->itemRect(rowIndex(2)).topLeft(), QPoint(264, 0));
    }

    void aNewNameIsEditedInPlaceInTheIconView()
    {
        MainWindowFixture fixture;
        addFiles({fixture.files.createFile("x.txt"), fixture.files.createFile("y.txt")});
        frmMain& window = fixture.window();
        fixture.item("mnuViewIcons")->trigger();
        // A closed editor lingers until it is deleted; the open one is the one shown.
        auto editor = []() -> QLineEdit* {
            // Gives null when no editor is visible, which the test also uses to see that an edit
            // is over.
            for (QLineEdit* line : iconView()->findChildren<QLineEdit*>()) {
                if (line->isVisible())
                    return line;
            }
            return nullptr;
        };
        clickIcon(0);
        // The first click only selects the row; it takes another one on the selected row to edit.
        QVERIFY(!window.fileListView().isEditingName());
        clickIcon(0);
        QVERIFY(window.fileListView().isEditingName());
        QVERIFY(editor());
        QCOMPARE(editor()->text(), QStringLiteral("x.txt"));
        // The colon and the question mark are refused in file names and dropped, so "a:b?.txt"
        // arrives as "ab.txt".
        editor()->setText(QStringLiteral("a:b?.txt"));
        QTest::keyClick(editor(), Qt::Key_Return);
        QTRY_VERIFY(!window.fileListView().isEditingName());
        QCOMPARE(window.store().row(0).newName(), QStringLiteral("ab.txt"));
        QCOMPARE(window.store().row(1).newName(), QStringLiteral("y.txt"));
        QCOMPARE(panelText(3), QStringLiteral("ab.txt"));

        // Cancelled: the name stays and the next edit can start.
        clickIcon(0);
        // One click was enough this time, because the row had stayed selected after the edit
        // before.
        QVERIFY(window.fileListView().isEditingName());
        QTest::keyClick(editor(), Qt::Key_Escape);
        QTRY_VERIFY(!window.fileListView().isEditingName());
        QVERIFY(!editor());
        // Emptied, or left with refused characters only: the name it had stays.
        for (const QString& text : {QStringLiteral("??"), QString()}) {
            clickIcon(0);
            clickIcon(0);
            QVERIFY(window.fileListView().isEditingName());
            editor()->setText(text);
            QTest::keyClick(editor(), Qt::Key_Return);
            QTRY_VERIFY(!window.fileListView().isEditingName());
            QCOMPARE(window.store().row(0).newName(), QStringLiteral("ab.txt"));
            // The text shown in the list is kept beside the new name, so both are checked: the
            // emptied text must not stay visible.
            QCOMPARE(window.store().row(0).itemText(), QStringLiteral("ab.txt"));
        }
    }

    // The edit is ended by a click on the other row. The new name must go to the row it was typed
    // for, not to the one selected by then.
    void anEditEndedByChoosingAnotherRowGoesToTheEditedRow()
    {
        MainWindowFixture fixture;
        addFiles({fixture.files.createFile("x.txt"), fixture.files.createFile("y.txt")});
        frmMain& window = fixture.window();
        fixture.item("mnuViewIcons")->trigger();
        clickIcon(0);
        clickIcon(0);
        QVERIFY(window.fileListView().isEditingName());
        auto* editor = iconView()->findChild<QLineEdit*>();
        QVERIFY(editor);
        editor->setText(QStringLiteral("edited.txt"));
        // Choosing the other row ends the edit; that row is the selected one when it lands.
        clickIcon(1);
        QTRY_VERIFY(!window.fileListView().isEditingName());
        QCOMPARE(window.store().row(0).newName(), QStringLiteral("edited.txt"));
        QCOMPARE(window.store().row(1).newName(), QStringLiteral("y.txt"));
        QCOMPARE(window.store().row(1).itemText(), QStringLiteral("y.txt"));
        // The panel follows the selection to y.txt and must not pick up the name that was just
        // stored for row 0.
        QCOMPARE(panelText(2), QStringLiteral("y.txt"));
        QCOMPARE(panelText(3), QStringLiteral("y.txt"));
    }

    void thePanelKeepsShowingTheSelectedRow()
    {
        MainWindowFixture fixture;
        addFiles({fixture.files.createFile("b.txt"), fixture.files.createFile("a.txt")});
        frmMain& window = fixture.window();
        QWidget* viewport = fixture.list()->viewport();
        const QPoint onB = fixture.list()->visualRect(rowIndex(0, 2)).center();
        QTest::mouseClick(viewport, Qt::LeftButton, {}, onB);
        QCOMPARE(panelText(2), QStringLiteral("b.txt"));
        // A second click, a key and a refresh leave it showing.
        QTest::mouseClick(viewport, Qt::LeftButton, {}, onB);
        QCOMPARE(panelText(2), QStringLiteral("b.txt"));
        // Shift alone moves no selection, so it shows that a mere key press does not empty the
        // panel.
        QTest::keyClick(fixture.list(), Qt::Key_Shift);
        QCOMPARE(panelText(2), QStringLiteral("b.txt"));
        fixture.applyAction([](const QString& name) { return u'_' + name; });
        QCOMPARE(panelText(3), QStringLiteral("_b.txt"));
        QVERIFY(fixture.toolButton("btnBarLeft", "DelList")->isEnabled());
        // Sorting moves the row to another index; the panel goes with the row.
        window.lstFilesDetails_ColumnClick(3);
        // a.txt sorts before b.txt, so the selected row went from index 0 to 1. A panel tied to
        // the index would now show the wrong file.
        QCOMPARE(window.store().row(1).currentName(), QStringLiteral("b.txt"));
        window.refreshPreview();
        QCOMPARE(panelText(2), QStringLiteral("b.txt"));
        // With no row selected the panel is empty and there is nothing for the delete button to
        // act on.
        fixture.list()->clearSelection();
        QCOMPARE(panelText(1), QString());
        QCOMPARE(panelText(3), QString());
        QVERIFY(!fixture.toolButton("btnBarLeft", "DelList")->isEnabled());
    }

    void thePanelShowsTheSelectedRowUnderItsNameAfterTakingChanges()
    {
        MainWindowFixture fixture;
        mainWindowServices().renameFiles = {};
        addFiles({fixture.files.createFile("b.txt"), fixture.files.createFile("a.txt")});
        QTest::mouseClick(fixture.list()->viewport(), Qt::LeftButton, {},
            fixture.list()->visualRect(rowIndex(0, 2)).center());
        QCOMPARE(panelText(2), QStringLiteral("b.txt"));
        // Both files get new names, so a panel that looked for its row under the old name would
        // find nothing.
        fixture.applyAction([](const QString& name) { return name == u"b.txt" ? "z.txt" : "_a.txt"; });
        setControlTag(fixture.toolButton("BtnBarMain", "TakeChanges"), QStringLiteral("TakeChanges1"));
        ScriptedPrompt prompt({PromptAnswer::Yes});
        fixture.toolButton("BtnBarMain", "TakeChanges")->trigger();
        QVERIFY(QFile::exists(fixture.files.filePath("z.txt")));
        QVERIFY(QFile::exists(fixture.files.filePath("_a.txt")));
        QCOMPARE(panelText(1), fixture.files.path());
        QCOMPARE(panelText(2), QStringLiteral("z.txt"));
        QCOMPARE(panelText(3), QStringLiteral("z.txt"));
        QVERIFY(fixture.toolButton("btnBarLeft", "DelList")->isEnabled());
    }

    // The loader reads on threads of its own. Closing in the middle must delete it with the window
    // and let those threads end.
    void closingTheWindowWhileThumbnailsLoadEndsTheirReads()
    {
        MainWindowFixture fixture;
        QStringList paths;
        // So many pictures are needed for the loading to be still under way when the window
        // closes.
        for (int i = 0; i < 150; ++i)
            paths.append(
                writePicture(fixture.files, QStringLiteral("p%1.png").arg(i), QSize(500, 400), Qt::green));
        addFiles(paths);
        // Counted before the icon view starts the loading, as the level to return to. The check
        // after it rules out the -1 of a failed read, which no later count could match.
        const int threadsBefore = runningThreads();
        QVERIFY(threadsBefore > 0);
        // Both pointers turn null when their object is deleted, so they can be asked after the
        // close without touching freed memory.
        QPointer<frmMain> window = &fixture.window();
        QPointer<ThumbnailLoader> loader = &window->fileListView().thumbnails();
        fixture.item("mnuViewIcons")->trigger();
        QVERIFY(!loaded());
        window->close();
        // The deletion may come some time after close(), so it is awaited. The loader must be gone
        // by the same moment.
        QTRY_VERIFY(window.isNull());
        QVERIFY(loader.isNull());
        QTRY_VERIFY(runningThreads() <= threadsBefore);
    }

    void aClickedHeaderSortsTheListByItsColumn()
    {
        MainWindowFixture fixture;
        addFiles({fixture.files.createFile("img10.png"), fixture.files.createFile("img9.png")});
        QHeaderView* header = fixture.list()->horizontalHeader();
        const int name = SubItem::CurrentName;
        // The middle of the column's header, in the coordinates of the header's viewport, well
        // away from the edges, where a press would resize the column.
        const QPoint onName(header->sectionViewportPosition(name) + header->sectionSize(name) / 2, 5);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, onName);
        // Numbers in names are compared by value, so 9 comes before 10. A plain comparison of
        // characters would put img10.png first.
        QCOMPARE(names(), (QStringList {"img9.png", "img10.png"}));
        QVERIFY(fixture.item("mnuViewSortingSorted", 3)->isChecked());
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, onName);
        QCOMPARE(names(), (QStringList {"img10.png", "img9.png"}));
        QVERIFY(fixture.item("mnuViewSortingSorted", 4)->isChecked());
    }

    void aShownColumnGetsTheFixedWidthOfItsKind()
    {
        MainWindowFixture fixture;
        fixture.window();
        // A width that differs from the fixed one, so a column that merely got its old width back
        // would be noticed.
        fixture.list()->setColumnWidth(4, 333);
        for (int entry : {4, 7}) {
            fixture.item("mnuViewPre", entry)->trigger();
            QVERIFY(fixture.list()->isColumnHidden(entry));
            fixture.item("mnuViewPre", entry)->trigger();
            QVERIFY(!fixture.list()->isColumnHidden(entry));
            // Whole-number division: column 7 gets 1400 / 15 = 93 pixels and column 4 gets 1800 /
            // 15 = 120.
            QCOMPARE(fixture.list()->columnWidth(entry), entry == 7 ? 1400 / 15 : 1800 / 15);
        }
    }
};

QTEST_MAIN(TestFrmMainViews)
#include "test_frmMain_views.moc"
