/*
 * Drives the file list widget with real mouse, key and drop events and checks what it reports.
 * ListFixture stacks store, model and view, and records the view's signals with spies; the view
 * passes clicks, edits, drops and moved icons on as signals and leaves names and row order alone.
 * After rows, style or icon size change, a refresh has to follow, as it updates the rows and then
 * starts the thumbnails. Pictures load in the background, so tests wait with QTRY_VERIFY before
 * they look at pixels.
 */
#include <memory>

#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QUrl>

#include "filelist/FileIntake.h"
#include "filelist/FileListModel.h"
#include "filelist/FileListStore.h"
#include "filelist/preview_refresh.h"
#include "mainwindow/thumbnail_geometry.h"
#include "mainwindow/ui/FileListView.h"
#include "mainwindow/ui/IconListView.h"
#include "mainwindow/ui/ThumbnailLoader.h"
#include "support/TestDir.h"
#include "support/TestPicture.h"

using namespace kalvo;
using namespace kalvo::test;

namespace {

// The list alone over a small store, shown offscreen, with the signals it sends recorded.
struct ListFixture {
    // The members are built in the order they are declared: store, model, view, then the spies on
    // the view. Each needs the one before it, and they are destroyed in reverse, so that order has
    // to stay.
    ListFixture()
        : model(store)
        , view(model)
        , clicked(&view, &FileListView::rowClicked)
        , edited(&view, &FileListView::newNameEdited)
        , moved(&view, &FileListView::rowMoved)
        , iconsMoved(&view, &FileListView::iconsMoved)
        , columns(&view, &FileListView::columnClicked)
        , dropped(&view, &FileListView::filesDropped)
    {
        view.setIconSize(32);
        view.resize(800, 600);
        // The window's part: the row it shows is the one a second click edits.
        QObject::connect(&view, &FileListView::rowClicked, &view, &FileListView::setShownKey);
        // Clicks need laid-out cells, and editor() looks for a visible line edit, so the view has
        // to be on show.
        view.show();
    }

    // Adds the files and refreshes as the window does after adding.
    void add(const QStringList& paths)
    {
        FileIntake intake(store);
        for (const QString& path : paths)
            intake.addFileToList(path);
        refresh();
    }

    void refresh()
    {
        // The rows come first: the thumbnails are then loaded for the list as the refresh has
        // sorted it.
        refreshPreviewRows(store, view.viewStyle());
        view.loadThumbnails();
    }

    void show(ListViewStyle style)
    {
        // Set before the refresh, which reads the style back from the view to fill the rows.
        view.setViewStyle(style);
        refresh();
    }

    QTableView* details() const { return view.findChild<QTableView*>(QStringLiteral("lstFilesDetails")); }
    IconListView* icons() const { return view.findChild<IconListView*>(QStringLiteral("lstFilesIcons")); }
    QModelIndex index(int row, int column = 0) const { return model.index(row, column); }
    // The point is in viewport coordinates, so the events have to go to the viewport. Column 0 is
    // hidden in the plain details style and has no place to click; column 2 holds the file name.
    QPoint cellCentre(int row, int column = 2) const
    {
        return details()->visualRect(index(row, column)).center();
    }
    QString key(int row) const { return store.row(row).key(); }
    QImage picture(int row) const { return view.thumbnailFor(index(row)).toImage(); }
    bool loaded() const { return !view.thumbnails().isLoading(); }

    void clickIcon(int row) const
    {
        QTest::mouseClick(icons()->viewport(), Qt::LeftButton, {}, icons()->visualRect(index(row)).center());
    }

    // The open editor of an in-place edit; a closed one lingers until it is deleted.
    QLineEdit* editor() const
    {
        for (QLineEdit* line : icons()->findChildren<QLineEdit*>()) {
            if (line->isVisible())
                return line;
        }
        return nullptr;
    }

    TestDir files;
    FileListStore store;
    FileListModel model;
    FileListView view;
    QSignalSpy clicked;
    QSignalSpy edited;
    QSignalSpy moved;
    QSignalSpy iconsMoved;
    QSignalSpy columns;
    QSignalSpy dropped;
};

// Drops data on the viewport as a drag from outside would; true when the entry was accepted.
bool dropData(QWidget* viewport, QPoint at, const QMimeData& data)
{
    // Both events are sent by hand, and the drop follows even when the entry was refused. A real
    // drag would not deliver it then, so a caller can also check that such a drop reports nothing.
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &enter);
    QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &drop);
    return enter.isAccepted();
}

// The payload is the same for any row: the list has to know the dragged row from the mouse press.
// The caller owns the object.
QMimeData* rowData()
{
    auto* data = new QMimeData;
    data->setData(QStringLiteral("application/x-kalvo-list-row"), QByteArray("row"));
    return data;
}

} // namespace

class TestFileListView final : public QObject {
    Q_OBJECT

private slots:
    void aClickedRowIsReportedAndItsSelectionKeptInTheStore()
    {
        ListFixture list;
        list.add({list.files.createFile("a.txt"), list.files.createFile("b.txt")});
        QTest::mouseClick(list.details()->viewport(), Qt::LeftButton, {}, list.cellCentre(1));
        QVERIFY(!list.clicked.isEmpty());
        // Reads the last report, as one click may send more than one.
        QCOMPARE(list.clicked.last().at(0).toString(), list.key(1));
        QCOMPARE(list.view.currentKey(), list.key(1));
        QVERIFY(list.store.row(1).isSelected());
        QVERIFY(!list.store.row(0).isSelected());
        // A key released in the list shows the selected row again; no selection, no key.
        list.clicked.clear();
        // Shift alone changes no selection, so this report can only come from the key itself.
        QTest::keyClick(list.details(), Qt::Key_Shift);
        QCOMPARE(list.clicked.size(), 1);
        QCOMPARE(list.clicked.last().at(0).toString(), list.key(1));
        list.details()->clearSelection();
        QCOMPARE(list.clicked.last().at(0).toString(), QString());
        QVERIFY(!list.store.row(1).isSelected());
    }

    void aClickedHeaderReportsItsColumn()
    {
        ListFixture list;
        list.add({list.files.createFile("a.txt")});
        QHeaderView* header = list.details()->horizontalHeader();
        // Section 0 is hidden in this style, so the clicks go to the next two. The signal counts
        // columns from one: section 1 reports 2, section 2 reports 3.
        for (int section : {1, 2}) {
            const QPoint at(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                header->height() / 2);
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
            QCOMPARE(list.columns.last().at(0).toInt(), section + 1);
        }
        QCOMPARE(list.columns.size(), 2);
    }

    void aDraggedRowIsReportedWithItsDropTarget_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("onto");
        QTest::addColumn<int>("target");
        QTest::newRow("down") << 0 << 2 << 2;
        QTest::newRow("up") << 3 << 1 << 1;
        // A drop on the row's own place is still reported; whether it means anything is left to
        // the receiver.
        QTest::newRow("onto itself") << 1 << 1 << 1;
        // Below the last row: the last row is the target.
        QTest::newRow("below the rows") << 0 << -1 << 3;
    }

    void aDraggedRowIsReportedWithItsDropTarget()
    {
        QFETCH(int, from);
        QFETCH(int, onto);
        QFETCH(int, target);
        ListFixture list;
        list.add({list.files.createFile("a.txt"), list.files.createFile("b.txt"),
            list.files.createFile("c.txt"), list.files.createFile("d.txt")});
        QWidget* viewport = list.details()->viewport();
        // Four rows do not fill the viewport, so a point two pixels above its lower edge lies
        // below the last row.
        const QPoint to = onto >= 0 ? list.cellCentre(onto) : QPoint(10, viewport->height() - 2);
        // The press is what takes the row up. No mouse move follows, so no real drag starts with
        // an event loop of its own.
        QTest::mousePress(viewport, Qt::LeftButton, {}, list.cellCentre(from));
        const std::unique_ptr<QMimeData> data(rowData());
        QVERIFY(dropData(viewport, to, *data));
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
        QCOMPARE(list.moved.size(), 1);
        QCOMPARE(list.moved.first().at(0).toInt(), from);
        QCOMPARE(list.moved.first().at(1).toInt(), target);
        // The list itself moves nothing: that is the window's to do.
        QCOMPARE(list.store.row(0).currentName(), QStringLiteral("a.txt"));
        // Another drop without a row taken up reports nothing.
        dropData(viewport, list.cellCentre(0), *data);
        QCOMPARE(list.moved.size(), 1);
    }

    void droppedFilesAreReportedAndOtherDataRefused()
    {
        ListFixture list;
        const QString one = list.files.createFile("one.jpg");
        const QString folder = list.files.filePath("folder");
        list.files.createFile("folder/two.jpg");
        for (ListViewStyle style : {ListViewStyle::Details, ListViewStyle::Icons}) {
            list.show(style);
            QWidget* viewport
                = style == ListViewStyle::Icons ? list.icons()->viewport() : list.details()->viewport();
            QMimeData files;
            files.setUrls({QUrl::fromLocalFile(one), QUrl(QStringLiteral("https://example.org/x.jpg")),
                QUrl::fromLocalFile(folder)});
            list.dropped.clear();
            QVERIFY(dropData(viewport, QPoint(5, 5), files));
            QCOMPARE(list.dropped.size(), 1);
            // The web address is left out, the order stays, and the folder comes as itself, not as
            // the files in it. The extra parentheses keep the comma in the list from splitting the
            // macro's arguments.
            QCOMPARE(list.dropped.first().at(0).toStringList(), (QStringList {one, folder}));

            QMimeData text;
            text.setText(QStringLiteral("just words"));
            QVERIFY(!dropData(viewport, QPoint(5, 5), text));
            QMimeData remote;
            remote.setUrls({QUrl(QStringLiteral("https://example.org/x.jpg"))});
            // Only the missing report is checked here, not whether the entry was accepted: the
            // count stays at the one from the mixed drop.
            dropData(viewport, QPoint(5, 5), remote);
            QCOMPARE(list.dropped.size(), 1);
        }
        // The files were dropped in both styles and still none was added; the view only passes
        // paths on.
        QVERIFY(list.store.isEmpty());
    }

    void aSecondClickOnTheShownIconEditsItsNewNameInPlace()
    {
        ListFixture list;
        list.add({list.files.createFile("x.txt"), list.files.createFile("y.txt")});
        list.show(ListViewStyle::Icons);
        // The first click reports the row and the fixture's connection makes it the shown one;
        // only then does a click count as the second.
        list.clickIcon(0);
        QVERIFY(!list.view.isEditingName());
        list.clickIcon(0);
        QVERIFY(list.view.isEditingName());
        QCOMPARE(list.editor()->text(), QStringLiteral("x.txt"));
        list.editor()->setText(QStringLiteral("a:b?.txt"));
        QTest::keyClick(list.editor(), Qt::Key_Return);
        // The editor closes through the event loop, not within the key press, hence the wait.
        QTRY_VERIFY(!list.view.isEditingName());
        // The text goes as typed to the window, which makes the new name of it.
        QCOMPARE(list.edited.size(), 1);
        QCOMPARE(list.edited.first().at(0).toString(), list.key(0));
        QCOMPARE(list.edited.first().at(1).toString(), QStringLiteral("a:b?.txt"));
        QCOMPARE(list.store.row(0).newName(), QStringLiteral("x.txt"));

        // Cancelled: nothing is reported, and it takes a click to show the row again.
        list.clickIcon(0);
        list.clickIcon(0);
        QVERIFY(list.view.isEditingName());
        QTest::keyClick(list.editor(), Qt::Key_Escape);
        QTRY_VERIFY(!list.view.isEditingName());
        QVERIFY(!list.editor());
        QCOMPARE(list.edited.size(), 1);
        list.clickIcon(0);
        QVERIFY(!list.view.isEditingName());
        list.clickIcon(0);
        QVERIFY(list.view.isEditingName());
    }

    void aSecondClickInTheDetailsTableEditsNothing()
    {
        ListFixture list;
        list.add({list.files.createFile("x.txt")});
        for (int click = 0; click < 3; ++click)
            QTest::mouseClick(list.details()->viewport(), Qt::LeftButton, {}, list.cellCentre(0));
        // The row is the shown one, as the last check proves, so it is the details style that
        // keeps a further click from editing.
        QVERIFY(!list.view.isEditingName());
        QVERIFY(!list.details()->findChild<QLineEdit*>());
        QCOMPARE(list.view.shownKey(), list.key(0));
    }

    void anEditEndedByChoosingAnotherIconReportsTheEditedRow()
    {
        ListFixture list;
        list.add({list.files.createFile("x.txt"), list.files.createFile("y.txt")});
        list.show(ListViewStyle::Icons);
        list.clickIcon(0);
        list.clickIcon(0);
        QVERIFY(list.view.isEditingName());
        list.editor()->setText(QStringLiteral("edited.txt"));
        // The click ends the edit and also makes the second row current. The report must still
        // carry the key of the row the edit began on, or the text would go to the wrong file.
        list.clickIcon(1);
        QTRY_VERIFY(!list.view.isEditingName());
        QCOMPARE(list.edited.size(), 1);
        QCOMPARE(list.edited.first().at(0).toString(), list.key(0));
        QCOMPARE(list.edited.first().at(1).toString(), QStringLiteral("edited.txt"));
        QCOMPARE(list.clicked.last().at(0).toString(), list.key(1));
    }

    void movedIconsReportTheirPlacesOnScreen()
    {
        ListFixture list;
        list.add(
            {list.files.createFile("a.txt"), list.files.createFile("b.txt"), list.files.createFile("c.txt")});
        list.show(ListViewStyle::Icons);
        IconListView* icons = list.icons();
        const QPoint gridPlace = icons->itemRect(list.index(2)).topLeft();
        // Icons stand 132 pixels apart at this size, so the third one starts at 2 * 132 = 264.
        QCOMPARE(gridPlace, QPoint(264, 0));
        icons->placeItem(list.index(0), QPoint(400, 300));
        icons->placeItem(list.index(2), QPoint(10, 0));
        // A click on an empty spot supplies the mouse release after which the places are reported.
        QTest::mouseClick(icons->viewport(), Qt::LeftButton, {}, QPoint(300, 250));
        // The report comes after the release has been handled, so it has to be waited for.
        QTRY_COMPARE(list.iconsMoved.size(), 1);
        // The places come in row order, not in the order seen on screen: first the icon moved to
        // (400, 300), then the untouched one at (132, 0), then the one moved to (10, 0).
        QCOMPARE(list.iconsMoved.first().at(0).toStringList(),
            (QStringList {iconPositionKey({400, 300}), iconPositionKey({132, 0}), iconPositionKey({10, 0})}));
        // The rows keep their order until the window sorts them; the next layout puts the
        // icons back on the grid.
        QCOMPARE(list.store.row(0).currentName(), QStringLiteral("a.txt"));
        list.refresh();
        QCOMPARE(icons->itemRect(list.index(2)).topLeft(), gridPlace);
        // Releases in the details table report nothing.
        list.show(ListViewStyle::Details);
        QTest::mouseClick(list.details()->viewport(), Qt::LeftButton, {}, list.cellCentre(0));
        // Lets pending events run, so that a late report would be counted.
        QTest::qWait(0);
        QCOMPARE(list.iconsMoved.size(), 1);
    }

    void aRightClickOverARowShowsItBeforeThePopup()
    {
        ListFixture list;
        QMenu popup;
        popup.addAction(QStringLiteral("entry"));
        list.view.setPopupMenu(&popup);
        list.add({list.files.createFile("a.txt")});
        QWidget* viewport = list.details()->viewport();
        const QPoint below(5, viewport->height() - 3);
        QContextMenuEvent empty(QContextMenuEvent::Mouse, below, viewport->mapToGlobal(below));
        QCoreApplication::sendEvent(viewport, &empty);
        QVERIFY(!popup.isVisible());
        // Below the rows there is neither a menu nor a report.
        QVERIFY(list.clicked.isEmpty());
        list.details()->selectRow(0);
        // Selecting the row sent a report of its own. Clearing it leaves only what the right click
        // sends.
        list.clicked.clear();
        QContextMenuEvent onRow(
            QContextMenuEvent::Mouse, list.cellCentre(0), viewport->mapToGlobal(list.cellCentre(0)));
        QCoreApplication::sendEvent(viewport, &onRow);
        QCOMPARE(list.clicked.size(), 1);
        QCOMPARE(list.clicked.first().at(0).toString(), list.key(0));
        // Reached only because the menu opens without a loop of its own; one that waited for a
        // choice would hold up sendEvent.
        QVERIFY(popup.isVisible());
        popup.close();
    }

    void thumbnailStylesShowPicturesOrNoPicAndKeepThemAcrossStyles()
    {
        ListFixture list;
        list.add({writePicture(list.files, "wide.png", QSize(400, 200), Qt::red),
            list.files.createFile("notes.txt", "words"),
            list.files.createFile("broken.jpg", QByteArray("\xFF\xD8\xFF\xE0garbage", 11))});
        // The plain details style shows no thumbnails, so the result is null and not the "NoPic"
        // image.
        QVERIFY(list.view.thumbnailFor(list.index(0)).isNull());
        QVERIFY(list.details()->isColumnHidden(0));
        list.view.setGridLines(true);
        QVERIFY(list.details()->showGrid());

        list.show(ListViewStyle::DetailsIcons);
        QTRY_VERIFY(list.loaded());
        QCOMPARE(list.details()->columnWidth(0), 32);
        QCOMPARE(list.details()->verticalHeader()->defaultSectionSize(), 32);
        const QImage wide = list.picture(0);
        QCOMPARE(wide.size(), QSize(32, 32));
        QCOMPARE(wide.pixelColor(16, 16), QColor(Qt::red));
        QCOMPARE(wide.pixelColor(16, 2), list.view.palette().color(QPalette::Button));
        // The text file and the broken picture both show "NoPic", its diagonals crossing.
        QCOMPARE(list.picture(1), list.picture(2));
        QCOMPARE(list.picture(1).pixelColor(16, 16), list.view.palette().color(QPalette::WindowText));
        // The grid lines switched on above apply to the plain details style only.
        QVERIFY(!list.details()->showGrid());

        // Back and forth between the styles reads no file again.
        list.show(ListViewStyle::Details);
        QVERIFY(list.details()->isColumnHidden(0));
        QVERIFY(list.view.thumbnailFor(list.index(0)).isNull());
        list.show(ListViewStyle::Icons);
        // Checked without waiting: had the change of style started a load, this would fail at
        // once.
        QVERIFY(list.loaded());
        QCOMPARE(list.picture(0), wide);

        // Another size reads every file again at that size.
        list.view.setIconSize(64);
        list.refresh();
        // The load cannot finish before the event loop runs, so this shows that a new one has
        // begun.
        QVERIFY(!list.loaded());
        QTRY_VERIFY(list.loaded());
        QCOMPARE(list.picture(0).size(), QSize(64, 64));
        QCOMPARE(list.icons()->iconSize(), QSize(64, 64));
        // No size: no thumbnails in any style.
        list.view.setIconSize(0);
        list.show(ListViewStyle::DetailsIcons);
        QVERIFY(list.details()->isColumnHidden(0));
        QVERIFY(list.view.thumbnailFor(list.index(0)).isNull());
    }

    void refreshesAndRemovalsWhileLoadingLeaveTheRightPictures()
    {
        ListFixture list;
        QStringList paths;
        for (int i = 0; i < 40; ++i)
            paths.append(writePicture(list.files, QStringLiteral("p%1.png").arg(i, 2, 10, QChar(u'0')),
                QSize(300 + i, 200), i % 2 ? Qt::blue : Qt::green));
        list.add(paths);
        list.show(ListViewStyle::Icons);
        QVERIFY(!list.loaded());
        list.refresh();
        // Takes out p03, p13, p23 and p33 while pictures are still loading, so later rows move up
        // by one to four places. A finished picture has to find its file by more than the row
        // number it had at the start.
        list.store.removeRowsIf([](const FileRow& row) { return row.currentName().endsWith(u"3.png"); });
        list.refresh();
        list.show(ListViewStyle::DetailsIcons);
        QTRY_VERIFY(list.loaded());
        QCOMPARE(list.store.rowCount(), 36);
        for (int row = 0; row < list.store.rowCount(); ++row) {
            // The expected colour comes from the name, not the row: "p04.png" gives 4, which is
            // even and so green, though it now stands in row 3.
            const bool odd = list.store.row(row).currentName().mid(1, 2).toInt() % 2;
            QCOMPARE(list.picture(row).pixelColor(16, 16), QColor(odd ? Qt::blue : Qt::green));
        }
    }

    void eachIconShowsItsWholePictureWithTheNameBelow_data()
    {
        QTest::addColumn<int>("edge");
        for (int edge : {32, 48, 64, 96, 128})
            QTest::addRow("%d pixels", edge) << edge;
    }

    // Each item's cell holds its thumbnail, the photo or NoPic, from top to bottom, and the
    // file name below it, at every picture size.
    void eachIconShowsItsWholePictureWithTheNameBelow()
    {
        QFETCH(int, edge);
        ListFixture list;
        list.view.resize(1000, 800);
        list.add({writePicture(list.files, "photo.png", QSize(300, 300), Qt::red),
            list.files.createFile("notes.txt", "words")});
        // Laid out at the smallest size first, the items must grow with the size chosen.
        list.show(ListViewStyle::Icons);
        QTRY_VERIFY(list.loaded());
        IconListView* icons = list.icons();
        QVERIFY(icons->visualRect(list.index(0)).isValid());
        list.view.setIconSize(edge);
        list.refresh();
        QTRY_VERIFY(list.loaded());
        // A selected icon is drawn tinted, and its pixels would no longer equal the plain fill
        // colours.
        icons->selectionModel()->clearSelection();
        const QImage shot = icons->viewport()->grab().toImage();
        // In row order: the photo is plain red, and the "NoPic" image of the text file has the
        // button colour behind its strokes.
        const QColor fills[] = {QColor(Qt::red), list.view.palette().color(QPalette::Button)};
        const QStringList shownNames {"photo.png", "notes.txt"};
        for (int row = 0; row < 2; ++row) {
            QCOMPARE(list.index(row).data().toString(), shownNames[row]);
            const QRect cell = icons->visualRect(list.index(row));
            QVERIFY(cell.height() >= edge + icons->fontMetrics().height());
            // Down the middle of the cell: the picture's colour over its whole height, then
            // the dark strokes of the name's letters.
            int pictureBottom = -1;
            int pictureRows = 0;
            for (int y = cell.top(); y <= cell.bottom(); ++y) {
                if (shot.pixelColor(cell.center().x(), y) == fills[row]) {
                    ++pictureRows;
                    pictureBottom = y;
                }
            }
            // Three quarters are enough, 24 of 32 lines or 96 of 128, because the strokes of
            // "NoPic" cross the middle column and hide some of the fill. The count is printed on
            // failure.
            QVERIFY2(pictureRows >= edge * 3 / 4, qPrintable(QString::number(pictureRows)));
            bool letters = false;
            // Starts below the last line in the fill colour and searches the full width of the
            // cell, since the letters need not touch its middle. One dark pixel ends both loops.
            for (int y = pictureBottom + 1; y <= cell.bottom() && !letters; ++y) {
                for (int x = cell.left(); x <= cell.right() && !letters; ++x)
                    letters = shot.pixelColor(x, y).lightness() < 100;
            }
            QVERIFY(letters);
        }
    }

    void thePointerShowsTheTextOfTheCellUnderIt()
    {
        ListFixture list;
        list.add({list.files.createFile("some rather long name.txt")});
        QWidget* viewport = list.details()->viewport();
        // Column 2 shows the name and column 1 the folder. The last move, below the rows, must
        // clear the text, or the tip of the cell left before would stay.
        QTest::mouseMove(viewport, list.cellCentre(0, 2));
        QCOMPARE(viewport->toolTip(), QStringLiteral("some rather long name.txt"));
        QTest::mouseMove(viewport, list.cellCentre(0, 1));
        QCOMPARE(viewport->toolTip(), list.files.path());
        QTest::mouseMove(viewport, QPoint(5, viewport->height() - 3));
        QCOMPARE(viewport->toolTip(), QString());
    }
};

// Widgets need a full QApplication, which this macro creates.
QTEST_MAIN(TestFileListView)
#include "test_file_list_view.moc"
