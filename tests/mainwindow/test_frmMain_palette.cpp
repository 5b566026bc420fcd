/*
 * Checks that text and toolbar pictures stay readable in the light and the dark theme by measuring
 * the pixels that are really drawn. The application palette is set before the window is built, or
 * changed while it exists, then an inkOf() overload reduces a picture or a table cell to one
 * colour, and contrast() rates it against the background. That palette is shared by the whole
 * process, so cleanup() puts the light one back after each test.
 */
#include <QApplication>
#include <QTest>

#include "MainWindowFixture.h"
#include "filelist/FileListModel.h"
#include "support/ThemeContrast.h"
#include "support/WindowGrab.h"

using namespace kalvo;
using namespace kalvo::test;

namespace {

// The ink of a drawn picture: the mean of its opaque pixels.
QColor inkOf(const QIcon& icon)
{
    // The unpremultiplied format keeps colour apart from alpha, so the channels can be averaged
    // directly.
    const QImage image = icon.pixmap(32).toImage().convertToFormat(QImage::Format_ARGB32);
    double red = 0, green = 0, blue = 0;
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Soft edge pixels are skipped, as their partial cover would blur the mean.
            if (pixel.alpha() < 250)
                continue;
            red += pixel.redF();
            green += pixel.greenF();
            blue += pixel.blueF();
            ++count;
        }
    }
    // A picture without opaque pixels gives an invalid colour instead of a division by zero;
    // callers can test for it with isValid().
    return count == 0 ? QColor() : QColor::fromRgbF(red / count, green / count, blue / count);
}

// The pixel of the cell that stands out most from the list's background: the text's ink.
QColor inkOf(QTableView* list, const QModelIndex& cell)
{
    const QImage image = list->viewport()->grab(list->visualRect(cell)).toImage();
    const QColor base = list->palette().color(QPalette::Base);
    // Starts from the background, so an empty cell returns the background itself and fails the
    // contrast check.
    QColor ink = base;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (contrast(image.pixelColor(x, y), base) > contrast(ink, base))
                ink = image.pixelColor(x, y);
        }
    }
    return ink;
}

} // namespace

class TestFrmMainPalette final : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this after each test function and each data row, also when a check failed.
    void cleanup() { QApplication::setPalette(lightPalette()); }

    void theFolderColumnKeepsItsContrast_data()
    {
        QTest::addColumn<QPalette>("palette");
        QTest::newRow("light theme") << lightPalette();
        QTest::newRow("dark theme") << darkPalette();
    }

    void theFolderColumnKeepsItsContrast()
    {
        QFETCH(QPalette, palette);
        QApplication::setPalette(palette);
        MainWindowFixture fixture;
        frmMain& window = fixture.window();
        window.addFileToList(fixture.files.createFile("plain.txt"));
        window.addFileToList(fixture.files.createFile("changed.txt"));
        // Gives one of the two rows a new name, so that a changed and a plain row are measured
        // side by side.
        window.store().updateRows([](FileRow& row) {
            if (row.currentName() == u"changed.txt")
                row.setNewName(QStringLiteral("renamed.txt"));
        });
        window.refreshPreview();
        window.show();
        // The cells are grabbed from the screen widget, so the window has to be exposed first.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        ::test::grabWindow(&window, QTest::currentDataTag());

        const QColor base = fixture.list()->palette().color(QPalette::Base);
        for (int row = 0; row < 2; ++row) {
            // Read from the row itself, so the check does not depend on the order of the rows. For
            // red, the saturation limit is needed next to the hue: Qt reports hue -1 for greys,
            // which would otherwise count as below 20, and red lies on both sides of the 0/360
            // seam.
            const bool changed = window.store().row(row).currentName() == u"changed.txt";
            const QColor ink = inkOf(fixture.list(), window.model().index(row, 1));
            QVERIFY2(contrast(ink, base) >= 4.5,
                qPrintable(
                    QStringLiteral("%1 on %2: %3").arg(ink.name(), base.name()).arg(contrast(ink, base))));
            // A changed row still shows in red, a plain one in the theme's text colour.
            QCOMPARE(ink.hsvSaturation() > 100 && (ink.hsvHue() < 20 || ink.hsvHue() > 340), changed);
        }
    }

    void theDrawnToolbarPicturesKeepTheirContrast_data()
    {
        QTest::addColumn<QPalette>("palette");
        QTest::addColumn<QString>("key");
        // Six pictures in two themes give twelve rows, each named after its theme and key.
        for (const char* key : {"Rename01", "Rename02", "Rename03", "Rename04", "DelList", "TakeChanges"}) {
            QTest::addRow("light theme, %s", key) << lightPalette() << QString::fromLatin1(key);
            QTest::addRow("dark theme, %s", key) << darkPalette() << QString::fromLatin1(key);
        }
    }

    void theDrawnToolbarPicturesKeepTheirContrast()
    {
        QFETCH(QPalette, palette);
        QFETCH(QString, key);
        QApplication::setPalette(palette);
        MainWindowFixture fixture;
        QAction* button = fixture.toolButton("BtnBarMain", key);
        QVERIFY(button);
        const QColor ink = inkOf(button->icon());
        // Stops here if nothing opaque was drawn, before an invalid colour is rated.
        QVERIFY(ink.isValid());
        // The ink is held against both background colours, so it has to suit the window as well as
        // the button.
        for (auto role : {QPalette::Window, QPalette::Button}) {
            const QColor background = palette.color(role);
            QVERIFY2(contrast(ink, background) >= 4.5,
                qPrintable(QStringLiteral("%1 on %2: %3")
                               .arg(ink.name(), background.name())
                               .arg(contrast(ink, background))));
        }
    }

    void theToolbarPicturesFollowAThemeChange()
    {
        QApplication::setPalette(lightPalette());
        MainWindowFixture fixture;
        // A copy of the icon, kept across the theme change to be drawn again at the end.
        const QIcon picture = fixture.toolButton("BtnBarMain", "Rename01")->icon();
        const QColor lightInk = inkOf(picture);
        QApplication::setPalette(darkPalette());
        const QColor darkInk = inkOf(fixture.toolButton("BtnBarMain", "Rename01")->icon());
        QVERIFY(contrast(darkInk, darkPalette().color(QPalette::Button)) >= 4.5);
        // Rules out one middle tone that would pass the contrast check without following the
        // theme.
        QVERIFY(lightInk != darkInk);
        // The picture is drawn when shown, so one taken before the change follows it too.
        QCOMPARE(inkOf(picture), darkInk);
    }
};

QTEST_MAIN(TestFrmMainPalette)
#include "test_frmMain_palette.moc"
