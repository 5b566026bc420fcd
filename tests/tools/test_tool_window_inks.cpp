// The texts the tool windows write in a colour of their own, read in a light and a dark theme.
#include <QApplication>
#include <QScopeGuard>
#include <QTest>

#include "app/AppState.h"
#include "platform/ini_file.h"
#include "platform/ui/Form.h"
#include "support/ThemeContrast.h"
#include "support/WindowGrab.h"
#include "tools/ui/frmCalendar.h"
#include "tools/ui/frmNewNamesFromFile.h"
#include "tools/ui/frmOffset.h"

using namespace kalvo;
using namespace kalvo::test;

namespace {

// What a coloured text is written on: the window's background or a fill of the control's own (a
// box's face, a head's grey).
enum class Ground { Window, OwnFill };

struct Place {
    const char* name;
    const char* window;
    const char* control;
    int index;
    Ground ground;
};

const Place Places[] = {
    {"offset sign", "frmOffset", "cmbPlusMinus", -1, Ground::OwnFill},
    {"list column marker", "frmNewNamesFromFile", "lblF1", -1, Ground::Window},
    {"calendar weekday head", "frmCalendar", "lblWeekDayName", 1, Ground::OwnFill},
};

Form& loadWindow(const QString& name)
{
    if (name == u"frmOffset")
        return FormLoader::load<frmOffset>();
    if (name == u"frmCalendar")
        return FormLoader::load<frmCalendar>();
    return FormLoader::load<frmNewNamesFromFile>();
}

double measuredContrast(Form& form, QWidget* shown, Ground ground)
{
    switch (ground) {
    case Ground::OwnFill:
        return textOnFill(shown).contrast;
    case Ground::Window:
        return textContrast(form.formWindow(), shown);
    }
    return 0;
}

} // namespace

class TestToolWindowInks final : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        resetAppState();
        clearIniCache();
        appState().strLngFile = QStringLiteral(KALVO_RESOURCES "/English.lng");
    }
    void cleanup()
    {
        FormLoader::unloadAll();
        QApplication::setPalette(lightPalette());
    }

    void writesItsOwnColoursReadablyInEveryTheme_data()
    {
        QTest::addColumn<QPalette>("theme");
        QTest::addColumn<int>("place");
        for (const auto& [name, theme] : {std::pair {"light", lightPalette()}, {"dark", darkPalette()}}) {
            for (int place = 0; place < int(std::size(Places)); ++place)
                QTest::addRow("%s/%s", name, Places[place].name) << theme << place;
        }
    }

    void writesItsOwnColoursReadablyInEveryTheme()
    {
        QFETCH(QPalette, theme);
        QFETCH(int, place);
        const Place& shownPlace = Places[place];
        QApplication::setPalette(theme);
        Form& form = loadWindow(QString::fromLatin1(shownPlace.window));
        form.formWindow()->show();
        ::test::grabWindow(
            form.formWindow(), qPrintable(QString::fromLatin1(QTest::currentDataTag()).replace(u'/', u'-')));
        auto* shown = qobject_cast<QWidget*>(
            form.controls().find(QString::fromLatin1(shownPlace.control), shownPlace.index));
        QVERIFY(shown);
        const double measured = measuredContrast(form, shown, shownPlace.ground);
        QVERIFY2(measured >= 4.5, qPrintable(QString::number(measured)));
    }
};

QTEST_MAIN(TestToolWindowInks)
#include "test_tool_window_inks.moc"
