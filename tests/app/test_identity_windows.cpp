/*
 * Checks the splash and about windows against a fixed application state. init resets that state,
 * names English.lng as the language file and sets version 4.05 before a form loads; cleanup
 * unloads the forms again. The tests reach controls by name through the form's control collection,
 * and they see a window close by FormLoader::loaded turning null.
 */
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/AppState.h"
#include "app/ui/frmInfo.h"
#include "app/ui/frmStart.h"
#include "platform/units.h"

using namespace kalvo;

class TestIdentityWindows final : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        resetAppState();
        appState().strLngFile = QStringLiteral(KALVO_RESOURCES "/English.lng");
        appState().strVersion = QStringLiteral("4.05");
    }
    void cleanup() { FormLoader::unloadAll(); }

    void splashShowsIdentityAndClosesItselfAfterFiveSeconds()
    {
        auto& splash = FormLoader::load<frmStart>();
        QCOMPARE(splash.controls().get<QLabel>(u"lblProductName")->text(), QStringLiteral("Kalvo"));
        QCOMPARE(splash.controls().get<QLabel>(u"lblVers")->text(), QStringLiteral("Version 4.05"));
        QVERIFY(!splash.controls().get<QLabel>(u"lblExpress")->text().isEmpty());
        QVERIFY(!splash.controls().get<QPushButton>(u"cmdOK")->isHidden());
        // The timer already runs after the load alone, before show. The pointer is tested first
        // because the next lines use it.
        auto* timer = splash.findChild<QTimer*>("Zeit1");
        QVERIFY(timer && timer->isActive());
        QCOMPARE(timer->interval(), 5000);

        splash.show();
        // The tick itself, brought forward: it closes the window.
        timer->start(10);
        // Polls in the event loop, without which the timer could not fire.
        QTRY_VERIFY(FormLoader::loaded<frmStart>() == nullptr);
    }

    void splashShowsWithoutHoldingBackItsCallerAndClosesWithOk()
    {
        showSplashWindow(nullptr);
        auto* splash = FormLoader::loaded<frmStart>();
        QVERIFY(splash && splash->isVisible());
        QTest::mouseClick(splash->controls().get<QPushButton>(u"cmdOK"), Qt::LeftButton);
        QTRY_VERIFY(FormLoader::loaded<frmStart>() == nullptr);
    }

    void aboutKeepsTheVersionAndBuildBesideTheName()
    {
        auto& about = FormLoader::load<frmInfo>();
        about.show();
        // Positions are compared only once the window is on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        auto* name = about.controls().get<QLabel>(u"lblProductName");
        auto* version = about.controls().get<QLabel>(u"lblVers");
        auto* build = about.controls().get<QLabel>(u"lblBuild");
        QCOMPARE(version->text(), QStringLiteral("Version 4.05"));
        // The build number is padded with zeros to four digits: 7 gives "(Build 0007)".
        QCOMPARE(build->text(), QStringLiteral("(Build %1)").arg(KALVO_VERSION_BUILD, 4, 10, QChar('0')));
        // Each label starts 200 twips, converted to pixels, after the right edge of its neighbour.
        QCOMPARE(version->x(), name->x() + name->width() + twipsToPixels(200));
        QCOMPARE(build->x(), version->x() + version->width() + twipsToPixels(200));
        // The borrowed text comes from the splash window's section.
        QCOMPARE(about.controls().get<QLabel>(u"lblExpress")->text(),
            FormLoader::load<frmStart>().controls().get<QLabel>(u"lblExpress")->text());
    }
};

QTEST_MAIN(TestIdentityWindows)
#include "test_identity_windows.moc"
