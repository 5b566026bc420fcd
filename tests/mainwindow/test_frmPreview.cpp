/*
 * Drives the image preview through the main window and checks which picture it shows, where the
 * picture sits and what outlasts closing. A test lists real picture files, selects a row and
 * triggers the mnuImgPreview item; small helpers then reach the preview's controls by name and
 * measure the picture against its frame. Those helpers need the form to be loaded, so they belong
 * between opening and closing. Scrolling is checked through widget geometry, where it appears as
 * negative coordinates.
 */
#include <QComboBox>
#include <QScrollBar>
#include <QTest>

#include "MainWindowFixture.h"
#include "app/settings_catalogue.h"
#include "filelist/FileListModel.h"
#include "mainwindow/ui/FileListView.h"
#include "mainwindow/ui/ThumbnailLoader.h"
#include "mainwindow/ui/frmPreview.h"
#include "support/TestPicture.h"

using namespace kalvo;
using namespace kalvo::test;

namespace {

// Looks the form up afresh on each call, so it stays right after the preview was closed and opened
// again. The loaded form is dereferenced unchecked: the preview must be open.
template<typename W> W* control(const char* name)
{
    return FormLoader::loaded<frmPreview>()->controls().get<W>(QString::fromLatin1(name));
}

void chooseZoom(const QString& text)
{
    auto* zoom = control<QComboBox>("cmbZoom");
    zoom->setCurrentIndex(zoom->findText(text));
    // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user, so
    // the signal is sent by hand.
    emit zoom->activated(zoom->currentIndex());
}

// Saves a picture of the window when KALVO_GRAB_DIR names a folder, for a look by eye.
void grab(QWidget* window, const QString& name)
{
    const QString folder = qEnvironmentVariable("KALVO_GRAB_DIR");
    if (!folder.isEmpty())
        window->grab().save(folder + QStringLiteral("/views-%1.png").arg(name));
}

QRect shown()
{
    // Geometry is relative to the parent widget, so a picture scrolled 50 to the right has its
    // left edge at -50.
    return control<QWidget>("imgPreview")->geometry();
}

QSize area()
{
    return control<QWidget>("framePreview")->size();
}

} // namespace

class TestFrmPreview final : public QObject {
    Q_OBJECT

private slots:
    void theWindowFollowsTheSelectedRow()
    {
        MainWindowFixture fixture;
        frmMain& window = fixture.window();
        window.addFileToList(writePicture(fixture.files, "big.png", QSize(800, 600), Qt::red));
        window.addFileToList(writePicture(fixture.files, "small.png", QSize(100, 50), Qt::blue));
        window.addFileToList(fixture.files.createFile("notes.txt", "words"));
        window.refreshPreview();
        fixture.list()->selectRow(0);
        // Selecting a row does not load the preview; the menu item does.
        QVERIFY(!FormLoader::loaded<frmPreview>());
        fixture.item("mnuImgPreview")->trigger();
        frmPreview* preview = FormLoader::loaded<frmPreview>();
        QVERIFY(preview && preview->isVisible());
        QVERIFY(fixture.toolButton("BtnBarMain", "ImgPreview")->isChecked());
        QCOMPARE(preview->windowTitle(), QStringLiteral("Kalvo Image preview"));
        QCOMPARE(preview->picture().size(), QSize(800, 600));
        fixture.list()->selectRow(1);
        QCOMPARE(preview->picture().pixelColor(0, 0), QColor(Qt::blue));
        // "auto" fits the whole picture into the area, enlarging a small one.
        const QSize fitted = QSize(100, 50).scaled(area(), Qt::KeepAspectRatio);
        // One pixel of difference is allowed for rounding when the 2:1 picture is scaled to the
        // area.
        QVERIFY(qAbs(shown().width() - fitted.width()) <= 1 && qAbs(shown().height() - fitted.height()) <= 1);
        // A file that is no picture leaves the last one.
        fixture.list()->selectRow(2);
        QCOMPARE(preview->picture().size(), QSize(100, 50));

        // The toolbar button closes it again.
        fixture.toolButton("BtnBarMain", "ImgPreview")->trigger();
        // Closing also takes the form out of the loader, so a null result here means closed, not
        // merely hidden.
        QVERIFY(!FormLoader::loaded<frmPreview>());
        QVERIFY(!fixture.item("mnuImgPreview")->isChecked());
    }

    void zoomAndScrollBarsPlaceThePicture()
    {
        MainWindowFixture fixture;
        frmMain& window = fixture.window();
        window.addFileToList(writePicture(fixture.files, "square.png", QSize(300, 300), Qt::green));
        window.refreshPreview();
        fixture.list()->selectRow(0);
        fixture.item("mnuImgPreview")->trigger();
        frmPreview* preview = FormLoader::loaded<frmPreview>();
        preview->resize(400, 400);
        chooseZoom(QStringLiteral("200%"));
        auto* scrollH = control<QScrollBar>("scrollH");
        auto* scrollV = control<QScrollBar>("scrollV");
        // At 200% the 300 pixel square becomes 600 wide and high, more than a 400 pixel window can
        // hold, so both bars are in use. Their maximum is the part that does not fit.
        QVERIFY(scrollH->isEnabled() && scrollV->isEnabled());
        QCOMPARE(scrollH->maximum(), 600 - area().width());
        QCOMPARE(scrollV->maximum(), 600 - area().height());
        scrollH->setValue(50);
        scrollV->setValue(70);
        QCOMPARE(shown(), QRect(-50, -70, 600, 600));
        chooseZoom(QStringLiteral("50%"));
        // At 50% the square is 150 pixels and fits: the bars are disabled, the scroll values 50
        // and 70 no longer count, and the picture is centred. In an area 380 wide its left edge
        // would be at 115.
        QVERIFY(!scrollH->isEnabled() && !scrollV->isEnabled());
        QCOMPARE(shown().size(), QSize(150, 150));
        QCOMPARE(shown().left(), (area().width() - 150) / 2);
        // It does not shrink below its minimum.
        preview->resize(50, 50);
        QCOMPARE(preview->size(), QSize(200, 200));
    }

    void theViewsAndThePreviewSpeakTheChosenLanguage_data()
    {
        // The language is the stem of the .lng file and also the prefix of the grabbed pictures'
        // names.
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("caption");
        QTest::newRow("English") << "English"
                                 << "Kalvo Image preview";
        QTest::newRow("Deutsch") << "Deutsch"
                                 << "Kalvo Bildvorschau";
    }

    void theViewsAndThePreviewSpeakTheChosenLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, caption);
        MainWindowFixture fixture;
        appState().strLngFile = QStringLiteral(KALVO_RESOURCES "/%1.lng").arg(language);
        frmMain& window = fixture.window();
        window.resize(900, 620);
        const QList<QColor> colours {Qt::red, Qt::darkGreen, Qt::blue, Qt::darkYellow, Qt::cyan, Qt::magenta};
        // Even indexes give landscape pictures and odd ones portrait, so row 0, IMG_1.jpg, is the
        // 640 x 480 one expected in the preview below.
        for (int i = 0; i < colours.size(); ++i)
            window.addFileToList(writePicture(fixture.files, QStringLiteral("IMG_%1.jpg").arg(i + 1),
                i % 2 ? QSize(300, 400) : QSize(640, 480), colours[i]));
        window.addFileToList(fixture.files.createFile("notes.txt", "words"));
        window.refreshPreview();
        fixture.item("mnuViewIconSize", 3)->trigger();
        fixture.list()->selectRow(0);
        for (const char* view : {"mnuViewDetails", "mnuViewDetailsIcons", "mnuViewIcons"}) {
            fixture.item(view)->trigger();
            // Thumbnails arrive while the event loop runs; QTRY_VERIFY keeps it running until
            // loading ends, so the grab shows the finished view.
            QTRY_VERIFY(!window.fileListView().thumbnails().isLoading());
            QVERIFY(fixture.item(view)->isChecked());
            grab(&window, language + u'-' + QString::fromLatin1(view));
        }
        fixture.item("mnuImgPreview")->trigger();
        frmPreview* preview = FormLoader::loaded<frmPreview>();
        QCOMPARE(preview->windowTitle(), caption);
        QCOMPARE(preview->picture().size(), QSize(640, 480));
        grab(preview, language + QStringLiteral("-frmPreview"));
    }

    void closingStoresPlaceZoomAndScrollForTheNextOpening()
    {
        MainWindowFixture fixture;
        frmMain& window = fixture.window();
        window.addFileToList(writePicture(fixture.files, "wide.png", QSize(900, 300), Qt::green));
        window.refreshPreview();
        fixture.list()->selectRow(0);
        fixture.item("mnuImgPreview")->trigger();
        frmPreview* preview = FormLoader::loaded<frmPreview>();
        preview->resize(330, 300);
        chooseZoom(QStringLiteral("100%"));
        // The picture is 900 wide at 100% in a window of 330, so 120 lies within the bar's range
        // and is not clamped.
        control<QScrollBar>("scrollH")->setValue(120);
        QVERIFY(preview->close());
        QVERIFY(!fixture.item("mnuImgPreview")->isChecked());
        QVERIFY(!fixture.toolButton("BtnBarMain", "ImgPreview")->isChecked());
        const Settings::ImagePreviewPlacement stored = Settings::imagePreviewPlacement();
        // The stored width is 15 times the pixel width, here 4950, and must be divided again on
        // opening to give 330.
        QCOMPARE(stored.w, 330 * 15);
        QCOMPARE(stored.zoom, 7);
        QCOMPARE(stored.scrollH, 120);
        // Carries out deletions put off with deleteLater, as no event loop runs between the two
        // openings. The old preview pointer must not be used after this; it is fetched again
        // below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        fixture.item("mnuImgPreview")->trigger();
        preview = FormLoader::loaded<frmPreview>();
        QCOMPARE(preview->size(), QSize(330, 300));
        QCOMPARE(control<QComboBox>("cmbZoom")->currentText(), QStringLiteral("100%"));
        QCOMPARE(control<QScrollBar>("scrollH")->value(), 120);
        QCOMPARE(shown().left(), -120);
    }
};

QTEST_MAIN(TestFrmPreview)
#include "test_frmPreview.moc"
