// The texts the tool windows write in a colour of their own, read in a light and a dark theme.
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTreeWidget>

#include "app/AppState.h"
#include "platform/ini_file.h"
#include "platform/ui/Form.h"
#include "support/TestDir.h"
#include "support/ThemeContrast.h"
#include "support/WindowGrab.h"
#include "tools/ui/frmCalendar.h"
#include "tools/ui/frmNewNamesFromFile.h"
#include "tools/ui/frmOffset.h"
#include "tools/ui/frmSynchronize.h"

using namespace kalvo;
using namespace kalvo::test;

namespace {

// What a coloured text is written on: the window's background, a fill of the control's own (a
// box's face, a head's grey) or the base of a list.
enum class Ground { Window, OwnFill, ListRow };

struct Place {
    const char* name;
    const char* window;
    const char* control;
    int index;
    Ground ground;
    // Whether the ink is picked again when the theme is switched while the window is open.
    bool renewedOnSwitch;
    // A list row's column.
    int column = -1;
    // The ink the window is designed with, where it has one: kept as it is where it reads,
    // else shaded in its hue.
    QColor designed = {};
};

const Place Places[] = {
    {"offset sign", "frmOffset", "cmbPlusMinus", -1, Ground::OwnFill, false},
    {"list column marker", "frmNewNamesFromFile", "lblF1", -1, Ground::Window, false},
    {"calendar weekday head", "frmCalendar", "lblWeekDayName", 1, Ground::OwnFill, false},
    // The first row's right side: a file the right folder lacks, in the red of a copy's target.
    {"synchronisation target", "frmSynchronize", "lstResult", -1, Ground::ListRow, true, 2,
        QColor(200, 0, 0)},
    // The first row's left side: the file to copy, in the green of a copy's source.
    {"synchronisation source", "frmSynchronize", "lstResult", -1, Ground::ListRow, true, 0,
        QColor(0, 200, 100)},
};

// The synchronisation's result page for two folders that differ by one file.
void compareTwoFolders(Form& form, const TestDir& folders)
{
    folders.createFile(QStringLiteral("left/only.txt"), "x");
    QVERIFY(QDir().mkpath(folders.filePath(QStringLiteral("right"))));
    form.controls().get<QLineEdit>(u"txtPath", 1)->setText(folders.filePath(QStringLiteral("left")));
    form.controls().get<QLineEdit>(u"txtPath", 2)->setText(folders.filePath(QStringLiteral("right")));
    form.controls().get<QPushButton>(u"cmdNext")->click();
}

Form& loadWindow(const QString& name, const TestDir& folders)
{
    if (name == u"frmOffset")
        return FormLoader::load<frmOffset>();
    if (name == u"frmCalendar")
        return FormLoader::load<frmCalendar>();
    if (name == u"frmSynchronize") {
        Form& form = FormLoader::load<frmSynchronize>();
        compareTwoFolders(form, folders);
        return form;
    }
    return FormLoader::load<frmNewNamesFromFile>();
}

// The ink of the first row's text in a column of a list.
QColor firstRowInk(QWidget* shown, int column)
{
    auto* list = qobject_cast<QTreeWidget*>(shown);
    const QRect cell = list->visualRect(list->model()->index(0, column));
    return inkOn(list->viewport()->grab(cell).toImage(), list->palette().color(QPalette::Base));
}

double measuredContrast(Form& form, QWidget* shown, const Place& place)
{
    switch (place.ground) {
    case Ground::OwnFill:
        return textOnFill(shown).contrast;
    case Ground::Window:
        return textContrast(form.formWindow(), shown);
    case Ground::ListRow:
        return contrast(firstRowInk(shown, place.column), shown->palette().color(QPalette::Base));
    }
    return 0;
}

// Degrees between two hues, either way round the circle.
int hueDistance(const QColor& one, const QColor& other)
{
    const int apart = std::abs(one.hslHue() - other.hslHue());
    return std::min(apart, 360 - apart);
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
        QTest::addColumn<QPalette>("opened");
        QTest::addColumn<QPalette>("theme");
        QTest::addColumn<int>("place");
        for (const auto& [name, theme] : {std::pair {"light", lightPalette()}, {"dark", darkPalette()}}) {
            for (int place = 0; place < int(std::size(Places)); ++place)
                QTest::addRow("%s/%s", name, Places[place].name) << theme << theme << place;
        }
        for (int place = 0; place < int(std::size(Places)); ++place) {
            if (Places[place].renewedOnSwitch)
                QTest::addRow("light to dark/%s", Places[place].name)
                    << lightPalette() << darkPalette() << place;
        }
    }

    void writesItsOwnColoursReadablyInEveryTheme()
    {
        QFETCH(QPalette, opened);
        QFETCH(QPalette, theme);
        QFETCH(int, place);
        const Place& shownPlace = Places[place];
        TestDir folders;
        QApplication::setPalette(opened);
        Form& form = loadWindow(QString::fromLatin1(shownPlace.window), folders);
        form.formWindow()->show();
        switchTheme(theme);
        ::test::grabWindow(
            form.formWindow(), qPrintable(QString::fromLatin1(QTest::currentDataTag()).replace(u'/', u'-')));
        auto* shown = qobject_cast<QWidget*>(
            form.controls().find(QString::fromLatin1(shownPlace.control), shownPlace.index));
        QVERIFY(shown);
        const double measured = measuredContrast(form, shown, shownPlace);
        QVERIFY2(measured >= 4.5, qPrintable(QString::number(measured)));
        if (!shownPlace.designed.isValid())
            return;
        const QColor ink = firstRowInk(shown, shownPlace.column);
        if (contrast(shownPlace.designed, shown->palette().color(QPalette::Base)) >= 4.5)
            QCOMPARE(ink, shownPlace.designed);
        QVERIFY2(hueDistance(ink, shownPlace.designed) <= 2, qPrintable(ink.name()));
    }
};

QTEST_MAIN(TestToolWindowInks)
#include "test_tool_window_inks.moc"
