/*
 * Drives the window for editing one row's new name and checks what reaches the list. Each test
 * lists real files in a store, and editRow opens the window, records its state, enters a text and
 * presses a button. The tests then compare that record, the store, the number of refreshes and the
 * disk. Forms and application state are shared by the whole program, so they are reset around each
 * test.
 */
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "RenameFixture.h"
#include "WindowDriver.h"
#include "app/AppState.h"
#include "engine/ui/frmEditMan.h"
#include "filelist/FileListStore.h"
#include "platform/ini_file.h"
#include "support/TableRow.h"
#include "support/TestDir.h"

using namespace kalvo;
using test::addRow;

namespace {

// What editRow saw in the window. A caret of -1 means that the window was never read, as a real
// caret position is 0 or more.
struct Edit {
    QString shown;
    int caret = -1;
    QString selected;
    QString typed;
    QString title;
};

// Opens the edit on the row, replaces the text with `text` (typed key by key when `typed`,
// else set as a paste would) and presses the button.
Edit editRow(
    FileListStore& store, int row, const QString& text, bool typed, const char* buttonName, int& refreshes)
{
    Edit seen;
    // The handler must be registered before the window opens, since it is the handler that presses
    // the button. It fills `seen` by reference, so the record has to live until showEditMan has
    // returned.
    test::whenShown("frmEditMan", [&](QWidget* window) {
        auto* box = window->findChild<QLineEdit*>("txtFileName");
        seen.shown = box->text();
        seen.caret = box->cursorPosition();
        seen.selected = box->selectedText();
        seen.title = window->windowTitle();
        box->clear();
        // Key clicks go through the key handling of the box, which drops refused characters, while
        // insert passes it by. That is why \"a:b\" ends as \"ab\" when typed and stays \"a:b\"
        // when pasted.
        if (typed)
            QTest::keyClicks(box, text);
        else
            box->insert(text);
        // Read before the click, while the box is still there; this is the text after any
        // filtering.
        seen.typed = box->text();
        QTest::mouseClick(window->findChild<QPushButton*>(buttonName), Qt::LeftButton);
    });
    showEditMan(
        store, row, [&refreshes] { ++refreshes; }, nullptr);
    return seen;
}

} // namespace

class TestFrmEditMan final : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // The state is reset before the language file is set, or the reset could undo the choice.
        // The title compared below is the one of the English file.
        resetAppState();
        clearIniCache();
        appState().strLngFile = QStringLiteral(KALVO_RESOURCES "/English.lng");
    }
    // Unloads a form that a failed test left behind, so that it cannot show up in the next test.
    void cleanup() { FormLoader::unloadAll(); }

    void showsTheNewNameWithTheCaretAtTheEnd()
    {
        test::TestDir dir;
        test::createFiles(dir, {"a.txt", "b.txt"});
        FileListStore store;
        // The part after > is the row's new name. The edit starts from that, photo.jpg, and not
        // from the name on disk.
        test::listFiles(dir, store, {"a.txt", "b.txt>photo.jpg"});
        int refreshes = 0;
        const Edit seen = editRow(store, 1, QString(), false, "cmdCancel", refreshes);
        QCOMPARE(seen.shown, QStringLiteral("photo.jpg"));
        // The caret stands behind the nine characters of photo.jpg with nothing selected, so
        // typing adds to the name instead of replacing it.
        QCOMPARE(seen.caret, 9);
        QCOMPARE(seen.selected, QString());
        QCOMPARE(seen.title, QStringLiteral("Edit name by hand"));
        // editRow had emptied the box before it pressed Cancel, so the name kept here shows that
        // the box content was thrown away.
        QCOMPARE(store.row(1).newName(), QStringLiteral("photo.jpg"));
        QCOMPARE(refreshes, 0);
        QCOMPARE(FormLoader::loaded<frmEditMan>(), nullptr);
    }

    void okWritesTheTextAsTheNewName_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("typed");
        QTest::addColumn<QString>("boxText");
        QTest::addColumn<QString>("newName");
        QTest::addColumn<int>("refreshes");
        addRow("typed/refused characters dropped", QStringLiteral("a:b"), true, QStringLiteral("ab"),
            QStringLiteral("ab"), 1);
        addRow("typed/every refused character", QStringLiteral("x\\/:?*<>|\"y"), true, QStringLiteral("xy"),
            QStringLiteral("xy"), 1);
        addRow("blanks/kept at both ends", QStringLiteral(" c.txt "), true, QStringLiteral(" c.txt "),
            QStringLiteral(" c.txt "), 1);
        // Blanks around a name are kept, but a text of nothing else is handled like an empty one:
        // the old name stays and no refresh is asked for.
        addRow("blanks/only blanks change nothing", QStringLiteral("   "), true, QStringLiteral("   "),
            QStringLiteral("b.txt"), 0);
        addRow("blanks/empty changes nothing", QString(), true, QString(), QStringLiteral("b.txt"), 0);
        addRow("pasted/not filtered", QStringLiteral("a:b"), false, QStringLiteral("a:b"),
            QStringLiteral("a:b"), 1);
        // OK refreshes even when the text equals the old name; only an empty or blank text
        // suppresses it.
        addRow("unchanged/still refreshes", QStringLiteral("b.txt"), true, QStringLiteral("b.txt"),
            QStringLiteral("b.txt"), 1);
    }
    void okWritesTheTextAsTheNewName()
    {
        QFETCH(QString, text);
        QFETCH(bool, typed);
        QFETCH(QString, boxText);
        QFETCH(QString, newName);
        QFETCH(int, refreshes);
        test::TestDir dir;
        test::createFiles(dir, {"a.txt", "b.txt"});
        FileListStore store;
        test::listFiles(dir, store, {"a.txt", "b.txt"});
        int refreshed = 0;
        const Edit seen = editRow(store, 1, text, typed, "cmdOK", refreshed);
        QCOMPARE(seen.typed, boxText);
        QCOMPARE(store.row(1).newName(), newName);
        QCOMPARE(store.row(0).newName(), QStringLiteral("a.txt"));
        QCOMPARE(refreshed, refreshes);
        // Only the preview changes: the files wait for the changes to be taken.
        QCOMPARE(test::diskState(dir), (QStringList {"a.txt=a.txt", "b.txt=b.txt"}));
    }

    void aRowThatDoesNotExistOpensNothing()
    {
        FileListStore store;
        int refreshes = 0;
        // The store is empty, so even row 0 is out of range. No handler is registered, so a window
        // opened here would find nobody to close it.
        showEditMan(
            store, 0, [&refreshes] { ++refreshes; }, nullptr);
        QCOMPARE(FormLoader::loaded<frmEditMan>(), nullptr);
        QCOMPARE(refreshes, 0);
    }
};

// The window needs widgets, so this test runs with a full application object.
QTEST_MAIN(TestFrmEditMan)
#include "test_frmEditMan.moc"
