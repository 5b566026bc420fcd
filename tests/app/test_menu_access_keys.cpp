#include <algorithm>
#include <map>
#include <vector>

#include <QAction>
#include <QFileInfo>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>

#include "app/AppState.h"
#include "app/language.h"
#include "platform/ini_file.h"
#include "platform/ui/Form.h"
#include "support/ProgramWindows.h"

using namespace kalvo;
using test::programWindows;
using test::WindowCase;

namespace {

// The entries of one menu that share an access key, one line per key. The key is the one
// Qt's menus match an Alt press against, so "&&" is a literal ampersand and case is ignored;
// hidden entries count, as a language file cannot know which entries the program hides.
QStringList accessKeyClashes(const QList<QAction*>& entries)
{
    std::map<int, QStringList> byKey;
    for (const QAction* entry : entries) {
        if (entry->isSeparator())
            continue;
        const QKeySequence key = QKeySequence::mnemonic(entry->text());
        if (!key.isEmpty())
            byKey[key[0].key()].append(u'"' + entry->text() + u'"');
    }
    QStringList clashes;
    for (const auto& [key, captions] : byKey) {
        if (captions.size() > 1)
            clashes.append(QStringLiteral("%1: %2").arg(QChar(key), captions.join(QStringLiteral(", "))));
    }
    return clashes;
}

// What names a menu in a report: its object name or that of the entry or button that opens
// it, and its title.
QString menuName(const QMenu* menu, const QAction* opener)
{
    QString name = menu->objectName();
    if (name.isEmpty())
        name = menu->menuAction()->objectName();
    if (name.isEmpty() && opener)
        name = opener->objectName().isEmpty() ? opener->property("key").toString() : opener->objectName();
    return QStringLiteral("%1 \"%2\"").arg(name, menu->title());
}

// Adds the menu and the submenus below it that are not listed yet, each with its name.
void collectMenus(QMenu* menu, const QAction* opener, std::vector<std::pair<QMenu*, QString>>& menus)
{
    if (!menu
        || std::any_of(menus.cbegin(), menus.cend(), [&](const auto& seen) { return seen.first == menu; }))
        return;
    menus.emplace_back(menu, menuName(menu, opener));
    for (const QAction* entry : menu->actions())
        collectMenus(entry->menu(), entry, menus);
}

// Every clash in the window's menu bar and in every menu the window owns or opens: the menu
// bar's menus and their submenus, popup menus and the menus of toolbar buttons.
QStringList windowClashes(const QWidget* window)
{
    QStringList found;
    const auto report = [&](const QString& menu, const QList<QAction*>& entries) {
        for (const QString& clash : accessKeyClashes(entries))
            found.append(QStringLiteral("%1 -> %2").arg(menu, clash));
    };
    std::vector<std::pair<QMenu*, QString>> menus;
    if (const auto* main = qobject_cast<const QMainWindow*>(window); main && main->menuWidget()) {
        report(QStringLiteral("menu bar"), main->menuWidget()->actions());
        for (const QAction* title : main->menuWidget()->actions())
            collectMenus(title->menu(), title, menus);
    }
    for (const QAction* action : window->findChildren<QAction*>())
        collectMenus(action->menu(), action, menus);
    for (QMenu* menu : window->findChildren<QMenu*>())
        collectMenus(menu, nullptr, menus);
    for (const auto& [menu, name] : menus)
        report(name, menu->actions());
    return found;
}

} // namespace

class TestMenuAccessKeys final : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        resetAppState();
        clearIniCache();
    }

    void cleanup() { FormLoader::unloadAll(); }

    void findsEntriesThatShareAnAccessKey_data()
    {
        QTest::addColumn<QStringList>("captions");
        QTest::addColumn<QStringList>("clashes");
        QTest::newRow("distinct keys") << QStringList {"&Open", "O&ptions", "E&xit"} << QStringList {};
        QTest::newRow("case ignored") << QStringList {"&Open", "Close &others", "&Save"}
                                      << QStringList {R"(O: "&Open", "Close &others")"};
        QTest::newRow("umlaut case ignored")
            << QStringList {"&Über Kalvo", "Änderungen &übernehmen"}
            << QStringList {
                   QStringLiteral("\u00dc: \"&\u00dcber Kalvo\", \"\u00c4nderungen &\u00fcbernehmen\"")};
        QTest::newRow("double ampersand is no key") << QStringList {"&&Copy", "Save && &close", "&Cut",
            "Find && replace"} << QStringList {R"(C: "Save && &close", "&Cut")"};
        QTest::newRow("entries without a key") << QStringList {"Open", "Open", "&Grid lines", "Picture &size",
            "&Grid"} << QStringList {R"(G: "&Grid lines", "&Grid")"};
        QTest::newRow("two keys clash")
            << QStringList {"&Symbole", "Bild&größe", "&Spalten", "&Gitterlinien"}
            << QStringList {QStringLiteral("G: \"Bild&gr\u00f6\u00dfe\", \"&Gitterlinien\""),
                   R"(S: "&Symbole", "&Spalten")"};
    }

    void findsEntriesThatShareAnAccessKey()
    {
        QFETCH(QStringList, captions);
        QFETCH(QStringList, clashes);
        QMenu menu;
        for (const QString& caption : captions)
            menu.addAction(caption);
        QCOMPARE(accessKeyClashes(menu.actions()), clashes);
    }

    // Submenus, hidden entries and menus outside the menu bar take part; separators, even
    // titled ones, do not.
    void findsClashesInEveryMenuOfAWindow()
    {
        QMainWindow window;
        QMenu* file = window.menuBar()->addMenu("&File");
        file->setObjectName("mnuFile");
        window.menuBar()->addMenu("&Format");
        file->addAction("&Open");
        file->addSection("&Older files");
        file->addSeparator();
        QMenu* recent = file->addMenu("&Recent");
        recent->menuAction()->setObjectName("mnuRecent");
        recent->addAction("&One");
        recent->addAction("&one again")->setVisible(false);
        file->addAction("&Rename");
        auto* popup = new QMenu(&window);
        popup->setObjectName("mnuPopup");
        popup->addAction("&Copy");
        popup->addAction("&Cut");
        QAction* button = window.addToolBar("bar")->addAction("Open");
        button->setProperty("key", "OpenFile");
        button->setMenu(new QMenu(&window));
        button->menu()->addAction("&Standard dialog");
        button->menu()->addAction("&Simple dialog");
        QCOMPARE(windowClashes(&window),
            (QStringList {R"(menu bar -> F: "&File", "&Format")",
                R"(mnuFile "&File" -> R: "&Recent", "&Rename")",
                R"(mnuRecent "&Recent" -> O: "&One", "&one again")", R"(mnuPopup "" -> C: "&Copy", "&Cut")",
                R"(OpenFile "Open" -> S: "&Standard dialog", "&Simple dialog")"}));
    }

    void noTwoEntriesOfAMenuShareAnAccessKey_data() { test::addRowsForEveryWindowInEveryLanguage(); }

    void noTwoEntriesOfAMenuShareAnAccessKey()
    {
        QFETCH(QString, file);
        QFETCH(int, window);
        appState().strLngFile = file;
        const WindowCase& subject = programWindows()[std::size_t(window)];
        const QWidget* form = subject.load().formWindow();
        const QStringList clashes = windowClashes(form);
        QVERIFY2(clashes.isEmpty(),
            qPrintable(
                QStringLiteral("%1, %2:\n%3")
                    .arg(QFileInfo(file).fileName(), QLatin1String(subject.name), clashes.join(u'\n'))));
    }
};

QTEST_MAIN(TestMenuAccessKeys)
#include "test_menu_access_keys.moc"
