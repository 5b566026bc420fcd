/*
 * Writes small picture files, turns them into square thumbnails and samples single pixels to see
 * where picture and background landed. The first tests call makeThumbnail directly. The last two
 * drive ThumbnailLoader, whose request returns before the files are read: they set up a spy, send
 * the request, wait for the finished signal and only then look at the pictures.
 */
#include <QImageWriter>
#include <QSignalSpy>
#include <QTest>

#include "mainwindow/ui/ThumbnailLoader.h"
#include "support/TestDir.h"
#include "support/TestPicture.h"

using namespace kalvo;
using namespace kalvo::test;

namespace {

const QColor Background(200, 200, 200);
const QColor Red(255, 0, 0);

bool near(QRgb pixel, const QColor& colour)
{
    // JPEG is lossy and shifts colours a little, so an exact comparison would fail. The two test
    // colours lie 200 apart in green, so no pixel can pass for both.
    return std::abs(qRed(pixel) - colour.red()) < 24 && std::abs(qGreen(pixel) - colour.green()) < 24
        && std::abs(qBlue(pixel) - colour.blue()) < 24;
}

} // namespace

class TestThumbnailLoader final : public QObject {
    Q_OBJECT

private slots:
    void aWidePictureIsCentredOnTheBackground()
    {
        TestDir dir;
        const auto square
            = makeThumbnail(writePicture(dir, "wide.jpg", QSize(400, 200), Red), 100, Background);
        QVERIFY(square);
        QCOMPARE(square->size(), QSize(100, 100));
        // 400 x 200 becomes 100 x 50 in rows 25 to 74: rows 10 and 90 are background, while row 50
        // is red almost to the edge.
        QVERIFY(near(square->pixel(50, 10), Background));
        QVERIFY(near(square->pixel(50, 50), Red));
        QVERIFY(near(square->pixel(2, 50), Red));
        QVERIFY(near(square->pixel(50, 90), Background));
    }

    void aPictureTurnedByItsOrientationIsShownUpright()
    {
        TestDir dir;
        QImage picture(80, 40, QImage::Format_RGB32);
        picture.fill(Red);
        const QString path = dir.filePath("turned.jpg");
        QImageWriter writer(path);
        if (!writer.supportsOption(QImageIOHandler::ImageTransformation))
            QSKIP("The JPEG writer of this Qt stores no orientation");
        // The file keeps its 80 x 40 pixels and only notes the turn. Upright it is 40 x 80, shown
        // as 50 x 100 from x = 25; left unturned, the pixel at (50, 5) would be background.
        writer.setTransformation(QImageIOHandler::TransformationRotate90);
        QVERIFY(writer.write(picture));
        const auto square = makeThumbnail(path, 100, Background);
        QVERIFY(square);
        // Stored wide, shown tall: the sides are background, the middle column red.
        QVERIFY(near(square->pixel(10, 50), Background));
        QVERIFY(near(square->pixel(50, 5), Red));
        QVERIFY(near(square->pixel(50, 95), Red));
    }

    void aPalettePictureShrunkKeepsItsColours_data()
    {
        QTest::addColumn<QImage::Format>("format");
        QTest::newRow("two colours") << QImage::Format_Mono;
        QTest::newRow("256 colours") << QImage::Format_Indexed8;
    }

    void aPalettePictureShrunkKeepsItsColours()
    {
        QFETCH(QImage::Format, format);
        TestDir dir;
        QImage picture(80, 60, format);
        picture.setColorTable({QColor(Qt::black).rgb(), Red.rgb()});
        // The 1 is an index into the colour table, here red, not a colour. Shrunk to 32 x 24 the
        // picture covers rows 4 to 27, which hold the three points sampled below.
        picture.fill(1);
        const QString path = dir.filePath("palette.png");
        QVERIFY(picture.save(path));
        const auto square = makeThumbnail(path, 32, Background);
        QVERIFY(square);
        for (const QPoint& inside : {QPoint(2, 8), QPoint(16, 16), QPoint(29, 22)})
            QVERIFY2(near(square->pixel(inside), Red), qPrintable(QColor(square->pixel(inside)).name()));
    }

    void whatIsNoReadablePictureGivesNone_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("text file") << QByteArray("just some words\n");
        // The length is passed because the bytes contain a zero, at which a plain string would
        // end.
        QTest::newRow("broken jpeg") << QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00garbage", 18);
        QTest::newRow("empty file") << QByteArray();
    }

    void whatIsNoReadablePictureGivesNone()
    {
        QFETCH(QByteArray, bytes);
        TestDir dir;
        QVERIFY(!makeThumbnail(dir.createFile("file.jpg", bytes), 100, Background));
        QVERIFY(!makeThumbnail(dir.filePath("missing.jpg"), 100, Background));
    }

    void theLoaderReadsEachFileOnceAndShowsNoPicForTheRest()
    {
        TestDir dir;
        ThumbnailLoader loader;
        loader.setEdge(64, Background, Qt::black);
        const QString a = writePicture(dir, "a.png", QSize(30, 60), Red);
        const QString text = dir.createFile("notes.txt", "words");
        const ThumbnailFacts facts {10, 20200101000000};
        QSignalSpy finished(&loader, &ThumbnailLoader::finished);
        loader.request({{a, facts}, {text, facts}});
        QVERIFY(loader.isLoading());
        QVERIFY(finished.wait(10000));
        QVERIFY(!loader.isLoading());
        const QImage shown = loader.picture(a, facts).toImage();
        QCOMPARE(shown.size(), QSize(64, 64));
        QVERIFY(near(shown.pixel(32, 32), Red));
        QVERIFY(near(shown.pixel(3, 32), Background));
        const QImage noPic = loader.picture(text, facts).toImage();
        // A pixmap may keep its pixels in another format than the image it came from, so both
        // sides are brought to one format before they are compared.
        QCOMPARE(noPic, makeNoPicture(64, Background, Qt::black).convertToFormat(noPic.format()));

        // Known files, the failed one too, are not read again.
        loader.request({{a, facts}, {text, facts}});
        QVERIFY(!loader.isLoading());
        // Two signals are expected without running the event loop after the request, so that a
        // caller waiting for finished is not left hanging when there was nothing to read.
        QCOMPARE(finished.size(), 2);
        // A changed file is; while it loads it shows nothing.
        const ThumbnailFacts changed {11, 20200101000000};
        // The file on disk is untouched; only the facts passed in differ, 11 instead of 10, and
        // that alone makes the loader read it again.
        loader.request({{a, changed}});
        QVERIFY(loader.isLoading());
        QVERIFY(loader.picture(a, changed).isNull());
        QVERIFY(finished.wait(10000));
        QVERIFY(!loader.picture(a, changed).isNull());

        loader.setEdge(32, Background, Qt::black);
        QCOMPARE(loader.cache().count(), 0);
        QVERIFY(loader.picture(a, changed).isNull());
    }

    void aSizeChangeWhileLoadingDropsTheOldPictures()
    {
        TestDir dir;
        ThumbnailLoader loader;
        loader.setEdge(64, Background, Qt::black);
        QList<ThumbnailLoader::Request> files;
        for (int i = 0; i < 20; ++i)
            files.append({writePicture(dir, QStringLiteral("p%1.png").arg(i), QSize(50, 50), Red), {i, 0}});
        QSignalSpy finished(&loader, &ThumbnailLoader::finished);
        loader.request(files);
        // No events are handled between these calls, so the edge changes while the first request
        // for 20 files is still open. Only the two files asked for afterwards may end up in the
        // cache.
        loader.setEdge(32, Background, Qt::black);
        loader.request(files.mid(0, 2));
        QVERIFY(finished.wait(10000));
        // Gives late results of the dropped request time to arrive; if they were accepted, the
        // count would exceed 2.
        QTest::qWait(50);
        QCOMPARE(loader.cache().count(), 2);
        QCOMPARE(loader.picture(files[0].key, files[0].facts).size(), QSize(32, 32));
    }
};

QTEST_MAIN(TestThumbnailLoader)
#include "test_thumbnail_loader.moc"
