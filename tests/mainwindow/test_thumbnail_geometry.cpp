/*
 * Checks where pictures and icons are placed and what the thumbnail cache remembers, using plain
 * numbers: no picture is read or drawn. The placement, list and preview functions take sizes and
 * are compared with rectangles or points worked out by hand. The cache test carries its state from
 * step to step, so its lines depend on their order.
 */
#include <algorithm>

#include <QTest>

#include "filelist/list_items.h"
#include "mainwindow/preview_layout.h"
#include "mainwindow/thumbnail_cache.h"
#include "mainwindow/thumbnail_geometry.h"

using namespace kalvo;

// Qt Test runs the private slots as tests, but calls one ending in _data beforehand to build the
// rows for the slot it is named after. A column's name and type must match the QFETCH that reads
// it.
class TestThumbnailGeometry final : public QObject {
    Q_OBJECT

private slots:
    void picturesFillTheSquareInTheirLongerDirection_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("wide") << QSize(400, 200) << QRect(0, 25, 100, 50);
        QTest::newRow("tall") << QSize(200, 400) << QRect(25, 0, 50, 100);
        QTest::newRow("square") << QSize(300, 300) << QRect(0, 0, 100, 100);
        QTest::newRow("small is enlarged") << QSize(40, 20) << QRect(0, 25, 100, 50);
        // Scaled to a width of 100, the line would be a tenth of a pixel high. It is held at 1,
        // and (100 - 1) / 2 rounds down to a top of 49.
        QTest::newRow("thin line keeps a pixel") << QSize(1000, 1) << QRect(0, 49, 100, 1);
        QTest::newRow("no height") << QSize(10, 0) << QRect();
    }

    void picturesFillTheSquareInTheirLongerDirection()
    {
        QFETCH(QSize, picture);
        QFETCH(QRect, expected);
        QCOMPARE(thumbnailPlacement(picture, 100), expected);
    }

    void iconsAreLaidOutRowByRowOrColumnByColumn()
    {
        // Five cells of 200 fit a row of 1000 pixels: rows of 5, 5 and 2.
        const QList<QPoint> rows = arrangeListIcons(12, QSize(1050, 300), 2, 200);
        QCOMPARE(rows.size(), 12);
        QCOMPARE(rows[4], QPoint(800, 0));
        // Icon 5 opens the second row. Icon 11 is 2 x 5 + 1, second in the third row, at y = 400
        // although the view is only 300 high: rows run on below it.
        QCOMPARE(rows[5], QPoint(0, 200));
        QCOMPARE(rows[11], QPoint(200, 400));
        // Here columns are filled, with cells 100 wide and 150 high: 450 / 150 gives 3 per column,
        // so the fourth icon starts at x = 100, past the view's right edge.
        const QList<QPoint> columns = arrangeListIcons(5, QSize(100, 450), 1, 100, 150);
        QCOMPARE(columns, (QList<QPoint> {{0, 0}, {0, 150}, {0, 300}, {100, 0}, {100, 150}}));
        // Not even one cell fits: one icon per line instead of a loop without end.
        QCOMPARE(arrangeListIcons(3, QSize(10, 10), 2, 200), (QList<QPoint> {{0, 0}, {0, 200}, {0, 400}}));
        QVERIFY(arrangeListIcons(3, QSize(1000, 1000), 0, 200).isEmpty());
        QVERIFY(arrangeListIcons(0, QSize(1000, 1000), 2, 200).isEmpty());
    }

    void iconPositionsOrderTopToBottomThenLeftToRightAlsoWhenNegative()
    {
        // y decides first, x only between equal y, so (0, 5) follows (900, 0). Negative
        // coordinates must sort below zero; a key made of their raw unsigned bits would put them
        // last.
        const QList<QPoint> expected {{-300, -200}, {50, -200}, {-10, 0}, {0, 0}, {900, 0}, {0, 5}};
        QList<QPoint> shuffled {{900, 0}, {0, 5}, {-10, 0}, {50, -200}, {0, 0}, {-300, -200}};
        std::sort(shuffled.begin(), shuffled.end(),
            [](QPoint a, QPoint b) { return iconPositionKey(a) < iconPositionKey(b); });
        QCOMPARE(shuffled, expected);
    }

    void theCacheKnowsAFileByItsFactsAndRemembersFailures()
    {
        ThumbnailCache<QString> cache;
        QVERIFY(cache.setEdge(100));
        const ThumbnailFacts first {1000, 20240101120000};
        const ThumbnailFacts other {1001, 20240101120000};
        using State = ThumbnailCache<QString>::State;
        QCOMPARE(cache.state("/p/a.jpg", first), State::Missing);
        cache.store("/p/a.jpg", first, "picture of a");
        QCOMPARE(cache.state("/p/a.jpg", first), State::Loaded);
        QVERIFY(imageListKeyExists(cache, "/p/a.jpg", first));
        // Another file under the same path (a swap, a copy, an edit) is not the cached one.
        QCOMPARE(cache.state("/p/a.jpg", other), State::Missing);
        QVERIFY(!imageListKeyExists(cache, "/p/a.jpg", other));
        QVERIFY(!imageListKeyExists(cache, "/p/none.jpg", first));

        // A failure is stored as an entry of its own, tied to the file's facts like a picture, yet
        // it does not count as an existing key.
        cache.storeFailure("/p/b.txt", first);
        QCOMPARE(cache.state("/p/b.txt", first), State::Failed);
        QVERIFY(!imageListKeyExists(cache, "/p/b.txt", first));
        QCOMPARE(cache.state("/p/b.txt", other), State::Missing);

        // Setting the same edge again returns false and keeps both entries, the picture and the
        // failure. A new edge returns true and empties the cache.
        QVERIFY(!cache.setEdge(100));
        QCOMPARE(cache.count(), 2);
        QVERIFY(cache.setEdge(60));
        QCOMPARE(cache.count(), 0);
        QCOMPARE(cache.state("/p/a.jpg", first), State::Missing);
    }

    void thePreviewFitsScrollsOrCentresThePicture_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QString>("zoom");
        QTest::addColumn<QRect>("shown");
        QTest::addColumn<int>("maxH");
        QTest::addColumn<int>("maxV");
        // The area is 400 x 400 from y = 24 on; 0 for a maximum means no scroll bar.
        QTest::newRow("auto fits the width") << QSize(800, 600) << "auto" << QRect(0, 74, 400, 300) << 0 << 0;
        QTest::newRow("auto enlarges") << QSize(100, 50) << "auto" << QRect(0, 124, 400, 200) << 0 << 0;
        QTest::newRow("auto fits the height")
            << QSize(300, 600) << "auto" << QRect(100, 24, 200, 400) << 0 << 0;
        // 2 x 300 = 600 in an area of 400 leaves 200 to scroll each way. The test scrolls by 30
        // and 20, which puts the corner at 0 - 30 and 24 - 20 = 4.
        QTest::newRow("200% scrolls") << QSize(300, 300) << "200%" << QRect(-30, 4, 600, 600) << 200 << 200;
        QTest::newRow("75% centres") << QSize(400, 200) << "75%" << QRect(50, 149, 300, 150) << 0 << 0;
        // The height fits, so the vertical scroll of 20 is ignored and the top is 24 + (400 - 100)
        // / 2 = 174.
        QTest::newRow("wide scrolls one way")
            << QSize(1000, 100) << "100%" << QRect(-30, 174, 1000, 100) << 600 << 0;
    }

    void thePreviewFitsScrollsOrCentresThePicture()
    {
        QFETCH(QSize, picture);
        QFETCH(QString, zoom);
        QFETCH(QRect, shown);
        QFETCH(int, maxH);
        QFETCH(int, maxV);
        const auto layout = previewLayout(picture, QRect(0, 24, 400, 400), zoom, 30, 20);
        QVERIFY(layout);
        QCOMPARE(layout->picture, shown);
        QCOMPARE(layout->horizontalScroll, maxH > 0);
        QCOMPARE(layout->horizontalMaximum, maxH);
        QCOMPARE(layout->verticalScroll, maxV > 0);
        QCOMPARE(layout->verticalMaximum, maxV);
    }

    void thePreviewKeepsItsPictureWhenNothingCanBeLaidOut()
    {
        QVERIFY(!previewLayout(QSize(0, 0), QRect(0, 0, 400, 400), "auto", 0, 0));
        QVERIFY(!previewLayout(QSize(100, 100), QRect(0, 0, 0, 400), "auto", 0, 0));
        QVERIFY(!previewLayout(QSize(100, 100), QRect(0, 0, 400, 400), "big", 0, 0));
        // A scroll value beyond the new maximum is held at the maximum.
        const auto layout = previewLayout(QSize(500, 100), QRect(0, 0, 400, 400), "100%", 900, 0);
        QVERIFY(layout);
        // The maximum is 500 - 400 = 100, so the 900 asked for moves the picture left by 100 only.
        QCOMPARE(layout->picture.left(), -100);
        QCOMPARE(previewZoomItems().first(), QStringLiteral("auto"));
        QCOMPARE(previewZoomItems().size(), 11);
    }
};

QTEST_GUILESS_MAIN(TestThumbnailGeometry)
#include "test_thumbnail_geometry.moc"
