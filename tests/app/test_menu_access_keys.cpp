#include <algorithm>
#include <iterator>
#include <map>
#include <vector>

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedLayout>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QVBoxLayout>

#include "app/AppState.h"
#include "app/language.h"
#include "platform/ini_file.h"
#include "platform/ui/Form.h"
#include "platform/ui/ReplaceQuestion.h"
#include "support/ProgramWindows.h"

using namespace kalvo;
using test::programWindows;
using test::WindowCase;

namespace {

// The captions of a menu's entries; separators, even titled ones, take no key.
QStringList entryCaptions(const QList<QAction*>& entries)
{
    QStringList captions;
    for (const QAction* entry : entries) {
        if (!entry->isSeparator())
            captions.append(entry->text());
    }
    return captions;
}

// The captions that share an access key, one line per key. The key is the one Qt matches an
// Alt press against, so "&&" is a literal ampersand and case is ignored.
QStringList accessKeyClashes(const QStringList& captions)
{
    std::map<int, QStringList> byKey;
    for (const QString& caption : captions) {
        const QKeySequence key = QKeySequence::mnemonic(caption);
        if (!key.isEmpty())
            byKey[key[0].key()].append(u'"' + caption + u'"');
    }
    QStringList clashes;
    for (const auto& [key, clashing] : byKey) {
        if (clashing.size() > 1)
            clashes.append(QStringLiteral("%1: %2").arg(QChar(key), clashing.join(QStringLiteral(", "))));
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
// bar's menus and their submenus, popup menus and the menus of toolbar buttons. Hidden
// entries count, as a language file cannot know which entries the program hides.
QStringList windowClashes(const QWidget* window)
{
    QStringList found;
    const auto report = [&](const QString& menu, const QList<QAction*>& entries) {
        for (const QString& clash : accessKeyClashes(entryCaptions(entries)))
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

// The captions a widget itself answers an Alt press with: a button's, a group box's title, a
// label's that has a buddy, and every title of a tab bar or a menu bar.
QStringList ownCaptions(const QWidget* widget)
{
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        return {button->text()};
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        return label->buddy() ? QStringList {label->text()} : QStringList {};
    if (const auto* group = qobject_cast<const QGroupBox*>(widget))
        return {group->title()};
    if (const auto* bar = qobject_cast<const QMenuBar*>(widget))
        return entryCaptions(bar->actions());
    QStringList captions;
    if (const auto* tabs = qobject_cast<const QTabBar*>(widget)) {
        for (int tab = 0; tab < tabs->count(); ++tab)
            captions.append(tabs->tabText(tab));
    }
    return captions;
}

// A part of a window whose captions show together, with the stacks inside it: the pages of a
// stacked layout (a tab widget's, a stacked widget's or one the window swaps itself) show one
// at a time.
struct ShownPart {
    QStringList captions;
    std::vector<std::vector<ShownPart>> stacks;
};

// The widget and the widgets inside it, up to other windows. Hidden controls count, as a
// language file cannot know which controls the program hides.
ShownPart shownPart(const QWidget* widget)
{
    ShownPart part {ownCaptions(widget), {}};
    // Each stack's pages by their place in it: raising a page reorders the widget's children.
    std::vector<std::pair<const QStackedLayout*, std::map<int, ShownPart>>> stacks;
    for (const QStackedLayout* stack : widget->findChildren<QStackedLayout*>()) {
        if (stack->parentWidget() == widget)
            stacks.emplace_back(stack, std::map<int, ShownPart> {});
    }
    for (const QWidget* child : widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isWindow())
            continue;
        ShownPart inner = shownPart(child);
        const auto stack = std::find_if(stacks.begin(), stacks.end(),
            [&](const auto& pages) { return pages.first->indexOf(child) >= 0; });
        if (stack != stacks.end()) {
            stack->second.emplace(stack->first->indexOf(child), std::move(inner));
            continue;
        }
        part.captions += inner.captions;
        std::move(inner.stacks.begin(), inner.stacks.end(), std::back_inserter(part.stacks));
    }
    for (auto& [stack, pages] : stacks) {
        if (pages.empty())
            continue;
        part.stacks.emplace_back();
        for (auto& [index, page] : pages)
            part.stacks.back().push_back(std::move(page));
    }
    return part;
}

// Every set of captions that can show at once: the part's own with one page of each stack.
std::vector<QStringList> shownTogether(const ShownPart& part)
{
    std::vector<QStringList> sets {part.captions};
    for (const std::vector<ShownPart>& stack : part.stacks) {
        std::vector<QStringList> larger;
        for (const QStringList& set : sets) {
            for (const ShownPart& page : stack) {
                for (const QStringList& onPage : shownTogether(page))
                    larger.push_back(set + onPage);
            }
        }
        sets = std::move(larger);
    }
    return sets;
}

// Every clash between controls of the window that can show at once, each reported once.
QStringList controlClashes(const QWidget* window)
{
    QStringList found;
    for (const QStringList& set : shownTogether(shownPart(window))) {
        for (const QString& clash : accessKeyClashes(set)) {
            if (!found.contains(clash))
                found.append(clash);
        }
    }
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
        QCOMPARE(accessKeyClashes(entryCaptions(menu.actions())), clashes);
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

    // A page's controls meet those outside the pages and those of each page of a stack nested
    // in it, never those of another page. Hidden controls and the menu bar's titles take part,
    // a label only with a buddy, another window's controls not at all.
    void findsClashesBetweenControlsShownAtOnce()
    {
        QMainWindow window;
        window.menuBar()->addMenu("&File");
        auto* central = new QWidget(&window);
        window.setCentralWidget(central);
        auto* layout = new QVBoxLayout(central);
        layout->addWidget(new QPushButton("&Apply"));
        layout->addWidget(new QPushButton("&OK"));
        layout->addWidget(new QLabel("&Options"));
        auto* find = new QPushButton("&Find");
        layout->addWidget(find);
        find->hide();
        auto* tabs = new QTabWidget;
        layout->addWidget(tabs);

        auto* general = new QWidget;
        auto* generalRows = new QVBoxLayout(general);
        generalRows->addWidget(new QCheckBox("&After the name"));
        auto* startAt = new QLabel("&Start at:");
        generalRows->addWidget(startAt);
        startAt->setBuddy(new QSpinBox(general));
        tabs->addTab(general, "&General");

        auto* numbers = new QGroupBox("&Number system");
        auto* numberRows = new QVBoxLayout(numbers);
        numberRows->addWidget(new QCheckBox("&Separator"));
        auto* kinds = new QStackedLayout;
        numberRows->addLayout(kinds);
        kinds->addWidget(new QRadioButton("&Start"));
        kinds->addWidget(new QRadioButton("&Step"));
        tabs->addTab(numbers, "&Numbers");

        auto* other = new QDialog(&window);
        new QPushButton("&Apply", other);

        QCOMPARE(controlClashes(&window),
            (QStringList {R"(A: "&Apply", "&After the name")", R"(F: "&File", "&Find")",
                R"(N: "&Numbers", "&Number system")", R"(S: "&Separator", "&Start")",
                R"(S: "&Separator", "&Step")"}));
    }

    void noTwoControlsShownAtOnceShareAnAccessKey_data() { test::addRowsForEveryWindowInEveryLanguage(); }

    void noTwoControlsShownAtOnceShareAnAccessKey()
    {
        QFETCH(QString, file);
        QFETCH(int, window);
        appState().strLngFile = file;
        const WindowCase& subject = programWindows()[std::size_t(window)];
        const QStringList clashes = controlClashes(subject.load().formWindow());
        QVERIFY2(clashes.isEmpty(),
            qPrintable(
                QStringLiteral("%1, %2:\n%3")
                    .arg(QFileInfo(file).fileName(), QLatin1String(subject.name), clashes.join(u'\n'))));
    }

    void noTwoAnswersOfTheReplaceQuestionShareAnAccessKey_data()
    {
        QTest::addColumn<QString>("file");
        for (const QString& file : test::shippedLanguages())
            QTest::newRow(qPrintable(QFileInfo(file).baseName())) << file;
    }

    // The question before a file is replaced is no form, so the walk over the windows misses it.
    void noTwoAnswersOfTheReplaceQuestionShareAnAccessKey()
    {
        QFETCH(QString, file);
        appState().strLngFile = file;
        const ReplaceQuestion question(file, file, nullptr);
        const QStringList clashes = controlClashes(&question);
        QVERIFY2(clashes.isEmpty(),
            qPrintable(QStringLiteral("%1, %2:\n%3")
                           .arg(QFileInfo(file).fileName(), question.objectName(), clashes.join(u'\n'))));
    }
};

QTEST_MAIN(TestMenuAccessKeys)
#include "test_menu_access_keys.moc"
