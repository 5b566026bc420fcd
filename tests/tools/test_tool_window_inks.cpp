// The texts the tool windows write in a colour of their own, read in a light and a dark theme.
#include <QApplication>
#include <QComboBox>
#include <QScopeGuard>
#include <QTest>

#include "app/AppState.h"
#include "platform/ini_file.h"
#include "platform/ui/Form.h"
#include "support/ThemeContrast.h"
#include "tools/ui/frmNewNamesFromFile.h"
#include "tools/ui/frmOffset.h"

using namespace kalvo;
using namespace kalvo::test;

namespace {

Form& loadWindow(const QString& name)
{
    if (name == u"frmOffset")
        return FormLoader::load<frmOffset>();
    return FormLoader::load<frmNewNamesFromFile>();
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
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("control");
        for (const auto& [name, theme] : {std::pair {"light", lightPalette()}, {"dark", darkPalette()}}) {
            QTest::addRow("%s/offset sign", name) << theme << "frmOffset"
                                                  << "cmbPlusMinus";
            QTest::addRow("%s/list column marker", name) << theme << "frmNewNamesFromFile"
                                                         << "lblF1";
        }
    }

    void writesItsOwnColoursReadablyInEveryTheme()
    {
        QFETCH(QPalette, theme);
        QFETCH(QString, window);
        QFETCH(QString, control);
        QApplication::setPalette(theme);
        Form& form = loadWindow(window);
        form.formWindow()->show();
        QWidget* shown = qobject_cast<QWidget*>(form.controls().find(control));
        QVERIFY(shown);
        // A box fills its own background; a label stands on the window's.
        const double measured = qobject_cast<QComboBox*>(shown) ? textOnFill(shown).contrast
                                                                : textContrast(form.formWindow(), shown);
        QVERIFY2(measured >= 4.5, qPrintable(QString::number(measured)));
    }
};

QTEST_MAIN(TestToolWindowInks)
#include "test_tool_window_inks.moc"
