/*
 * Checks the actions that write proposed names into the file list, which change the new name of a
 * row and leave its current name alone. A test fills a store, runs an action over a scope or a
 * single row and compares the new names; the table tests take their cases from the function of the
 * same name ending in _data. Where the effect on the window matters, a RecordingWindow supplies
 * the environment and counts refreshes, status texts and busy switches. The status texts need the
 * language file that init writes before each test.
 */
#include <QTest>

#include "app/AppState.h"
#include "core/text_helpers.h"
#include "engine/ApplyFixture.h"
#include "engine/apply_actions.h"
#include "support/TableRow.h"
#include "support/TestDir.h"

using namespace kalvo;
using kalvo::test::addRow;
using kalvo::test::fillRows;
using kalvo::test::newNames;
using kalvo::test::RecordingWindow;

namespace {

// The tests of the maximum path length count on its eight characters. The folder need not exist,
// since the tests that use it work on names alone.
const QString Folder = QStringLiteral("/Data/x/");

enum class Action { PrefixSuffix, NameStructure, MaxPathLength, Move, MoveOneRow, DateTime };

// Gives every action arguments that change names such as "name 7.txt", so a test can tell a run
// that reached its rows from one that did not.
void runAction(Action action, FileListStore& store, ApplyScope scope, const ApplyEnvironment& environment)
{
    switch (action) {
    case Action::PrefixSuffix:
        return applyPrefixSuffix(store, scope, "a_", "_b", environment);
    case Action::NameStructure:
        return applyNameStructure(store, scope, "<UC><NAME></UC><.EXT>", environment);
    case Action::MaxPathLength:
        // Room for two characters of the name before ".txt".
        applyMaxPathLength(store, scope, int(store.row(0).folder().size()) + 6, environment);
        // applyMaxPathLength returns the rows it left alone. They are dropped here, as a void
        // function cannot return them the way the other cases pass on their calls.
        return;
    case Action::Move:
        return applyMove(store, scope, 1, 2, 3, EveryRowInScope, environment);
    case Action::MoveOneRow:
        return applyMove(store, scope, 1, 2, 3, 1, environment);
    // The year is taken from the file's last write time, so this case needs files that exist on
    // disk.
    case Action::DateTime:
        return applyDateTime(store, scope,
            DateTimeInsert {DateSource::LastWrite, "yyyy", DatePosition::AfterName, "", false, ""},
            environment);
    }
}

} // namespace

// Test tables keep their values in QVariant, which needs the enum as a metatype for addColumn and
// QFETCH. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(Action)

// The name actions of the apply procedures, their scope and how they stack.
class TestApplyActions final : public QObject {
    Q_OBJECT

private slots:
    // The message is the template of the status text: %1 becomes the row counted from 1 and %2 the
    // number of rows, as in "Row 1 of 4".
    void init()
    {
        resetAppState();
        appState().strLngFile = m_dir.createFile("t.lng", "[Messages]\r\nMsgStat06=Row %1 of %2\r\n");
    }

    // The extension starts at the last dot and includes it. ".profile" therefore has an empty name
    // part and the prefix lands before the dot, while "draft." has the bare dot as its extension
    // and the suffix goes in front of it.
    void prefixAndSuffixFrameTheNamePart_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("expected");
        addRow("photo", QString("photo.jpg"), QString("a_"), QString("_b"), QString("a_photo_b.jpg"));
        addRow("no dot", QString("README"), QString("a_"), QString("_b"), QString("a_README_b"));
        addRow("last dot", QString("archive.tar.gz"), QString(), QString("_b"), QString("archive.tar_b.gz"));
        addRow("dot file", QString(".profile"), QString("a_"), QString(), QString("a_.profile"));
        addRow("ends in dot", QString("draft."), QString(), QString("_2"), QString("draft_2."));
    }
    void prefixAndSuffixFrameTheNamePart()
    {
        QFETCH(QString, name);
        QFETCH(QString, prefix);
        QFETCH(QString, suffix);
        QFETCH(QString, expected);
        FileListStore store;
        fillRows(store, Folder, {name});
        applyPrefixSuffix(store, ApplyScope::All, prefix, suffix);
        QCOMPARE(store.row(0).newName(), expected);
    }

    // Positions count from 1, and the target counts in what is left once the block is taken out:
    // "abcdef" with 1, 2, 3 leaves "cdef", and "ab" goes before its third character, giving
    // "cdabef". Last and target may lie past the end; the extension never takes part.
    void moveTakesTheBlockBeforeTheTarget_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<int>("target");
        QTest::addColumn<QString>("expected");
        addRow("front block", QString("abcdef.txt"), 1, 2, 3, QString("cdabef.txt"));
        addRow("back to front", QString("abcdef"), 4, 6, 1, QString("defabc"));
        addRow("target past the end", QString("abcdef.txt"), 1, 2, 99, QString("cdefab.txt"));
        addRow("last past the end", QString("abcdef"), 5, 40, 1, QString("efabcd"));
        addRow("first past the end", QString("ab.txt"), 5, 6, 1, QString("ab.txt"));
        addRow("extension untouched", QString("a.b.c"), 1, 3, 2, QString("a.b.c"));
        // A character outside the basic plane counts once and moves whole.
        addRow("emoji/the pair is the block", QString("a\U0001F600bc.txt"), 2, 2, 4,
            QString("abc\U0001F600.txt"));
        // Counted in UTF-16 units, positions 2 and 3 would be the second half of the emoji and the
        // a, and the move would tear the pair apart.
        addRow("emoji/block right after the pair", QString("\U0001F600ab"), 2, 3, 1, QString("ab\U0001F600"));
        addRow(
            "emoji/target right after the pair", QString("a\U0001F600b"), 1, 1, 2, QString("\U0001F600ab"));
        // A block that ends before it starts, or starts at 0, leaves the name as it is.
        addRow("no block", QString("abcdef"), 4, 2, 1, QString("abcdef"));
        addRow("no first", QString("abcdef"), 0, 2, 1, QString("abcdef"));
    }
    void moveTakesTheBlockBeforeTheTarget()
    {
        QFETCH(QString, name);
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(int, target);
        QFETCH(QString, expected);
        FileListStore store;
        fillRows(store, Folder, {name});
        applyMove(store, ApplyScope::All, first, last, target);
        QCOMPARE(store.row(0).newName(), expected);
    }

    // The name part gets what the folder and the extension leave of the maximum: 40 - 8 - 4 = 28
    // characters in the worked case. If less than one character is left, the name is not touched.
    void maxPathLengthShortensTheNamePart_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("maxLength");
        QTest::addColumn<QString>("expected");
        const QString alphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
        addRow("worked case", Folder, alphabet + ".txt", 40, alphabet.left(28) + ".txt");
        addRow("exactly the maximum", Folder, alphabet.left(28) + ".txt", 40, alphabet.left(28) + ".txt");
        // The folder and the extension already take 8 + 18 = 26 of the 20 characters allowed.
        addRow("extension alone too long, left alone", Folder, QString("abc.verylongextension"), 20,
            QString("abc.verylongextension"));
        // One character of folder decides: 252 + 4 fills the 256 and leaves none for the name
        // part, while the folder of 251 below leaves one, giving "I.jpg".
        const QString long252 = "/" + QString("f").repeated(250) + "/";
        addRow("no room for the name part, left alone", long252, QString("IMG_1.jpg"), 256,
            QString("IMG_1.jpg"));
        const QString long251 = "/" + QString("f").repeated(249) + "/";
        addRow("room for one character", long251, QString("IMG_1.jpg"), 256, QString("I.jpg"));
        addRow("no extension", Folder, alphabet, 20, alphabet.left(12));
        const QString deep = "/" + QString("f").repeated(200) + "/";
        const QString twice = alphabet.repeated(2);
        // 256 - 202 - 5 leaves 49 characters, fewer than the 72 of the doubled alphabet, so the
        // name is really cut.
        addRow("deep folder", deep, twice + ".jpeg", 256, twice.left(256 - 202 - 5) + ".jpeg");
        // A character outside the basic plane counts once, in the name and in the folder.
        addRow("an emoji is one character", Folder, QString::fromUtf8("ab\U0001F600cd.txt"), 8 + 3 + 4,
            QString::fromUtf8("ab\U0001F600.txt"));
        // The folder counts as three characters, which leaves two for the name part; counted in
        // UTF-16 units it would be four and leave only one.
        addRow("an emoji in the folder is one character", QString::fromUtf8("/\U0001F600/"),
            QString("abcdef.txt"), 3 + 2 + 4, QString("ab.txt"));
    }
    void maxPathLengthShortensTheNamePart()
    {
        QFETCH(QString, folder);
        QFETCH(QString, name);
        QFETCH(int, maxLength);
        QFETCH(QString, expected);
        FileListStore store;
        fillRows(store, folder, {name});
        const std::vector<int> leftAlone = applyMaxPathLength(store, ApplyScope::All, maxLength);
        QCOMPARE(store.row(0).newName(), expected);
        // A row is either cut to fit or left as it was and named to the caller.
        const bool fits = characterCount(folder) + characterCount(expected) <= maxLength;
        // The store has one row, so the list returned is either empty or holds just index 0.
        QCOMPARE(leftAlone, fits ? std::vector<int> {} : std::vector<int> {0});
        QVERIFY(fits || expected == name);
    }

    // The structure replaces the extension as well: the row's own one appears only where <EXT>
    // puts it, without its dot, and is not added at the end.
    void nameStructureWritesTheWholeName()
    {
        FileListStore store;
        fillRows(store, Folder, {"photo.jpg", "notes.txt"});
        applyNameStructure(store, ApplyScope::All, "<NAME>-<EXT>.bak");
        QCOMPARE(newNames(store), QStringList({"photo-jpg.bak", "notes-txt.bak"}));
    }

    // The scope is passed as a number so that values outside the enum, 3 and -1, can be tried too;
    // they match no row. Character i of the selection string is 1 if row i is selected.
    void eachScopeChangesItsRows_data()
    {
        QTest::addColumn<int>("scope");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QStringList>("expected");
        addRow("all/mixed selection", 0, QString("0110"), QStringList({"a_p", "a_q", "a_r", "a_s"}));
        addRow("selected/two", 1, QString("0110"), QStringList({"p", "a_q", "a_r", "s"}));
        addRow("selected/none", 1, QString("0000"), QStringList({"p", "q", "r", "s"}));
        addRow("unselected/two", 2, QString("0110"), QStringList({"a_p", "q", "r", "a_s"}));
        addRow("unselected/all selected", 2, QString("1111"), QStringList({"p", "q", "r", "s"}));
        addRow("unknown index", 3, QString("0110"), QStringList({"p", "q", "r", "s"}));
        addRow("no index", -1, QString("0110"), QStringList({"p", "q", "r", "s"}));
    }
    void eachScopeChangesItsRows()
    {
        QFETCH(int, scope);
        QFETCH(QString, selected);
        QFETCH(QStringList, expected);
        FileListStore store;
        fillRows(store, Folder, {"p", "q", "r", "s"});
        for (int i = 0; i < store.rowCount(); ++i)
            store.setSelected(i, selected.at(i) == u'1');
        RecordingWindow window;
        applyPrefixSuffix(store, static_cast<ApplyScope>(scope), "a_", "", window.environment());
        QCOMPARE(newNames(store), expected);
        QCOMPARE(window.refreshes, 1);
        // The status counts through every row, including those the scope passes over, while the
        // window is refreshed once and is busy from start to end.
        QCOMPARE(window.statusTexts, QStringList({"Row 1 of 4", "Row 2 of 4", "Row 3 of 4", "Row 4 of 4"}));
        QCOMPARE(window.busy, QList<bool>({true, false}));
    }

    void actionsStackOnTheNewName()
    {
        FileListStore store;
        fillRows(store, Folder, {"photo.jpg"});
        // The new name now differs from the current one, so the results show which of the two an
        // action builds on.
        store.setText(0, SubItem::NewName, "holiday.jpg");
        applyPrefixSuffix(store, ApplyScope::All, "a_", "");
        applyPrefixSuffix(store, ApplyScope::All, "a_", "");
        QCOMPARE(store.row(0).newName(), QString("a_a_holiday.jpg"));
        // The name part is "a_a_holiday"; its first four characters move to the end, but stay
        // before ".jpg".
        applyMove(store, ApplyScope::All, 1, 4, 99);
        QCOMPARE(store.row(0).newName(), QString("holidaya_a_.jpg"));
        QCOMPARE(store.row(0).currentName(), QString("photo.jpg"));
        // Placeholders an earlier action left in the name are resolved by an empty structure.
        applyPrefixSuffix(store, ApplyScope::All, "<UC>", "</UC>");
        QCOMPARE(store.row(0).newName(), QString("<UC>holidaya_a_</UC>.jpg"));
        applyNameStructure(store, ApplyScope::All, "");
        QCOMPARE(store.row(0).newName(), QString("HOLIDAYA_A_.jpg"));
    }

    // Row 1 is selected and thus outside the scope, yet it alone is changed. The index counts from
    // 0, the status text from 1.
    void moveWithARowIndexIgnoresTheScope()
    {
        FileListStore store;
        fillRows(store, Folder, {"abc", "abd", "abe"});
        store.setSelected(1, true);
        RecordingWindow window;
        applyMove(store, ApplyScope::Unselected, 1, 1, 2, 1, window.environment());
        QCOMPARE(newNames(store), QStringList({"abc", "bad", "abe"}));
        QCOMPARE(window.statusTexts, QStringList {"Row 2 of 3"});
        QCOMPARE(window.refreshes, 1);
    }

    void moveWithARowOutsideTheListChangesNothing()
    {
        FileListStore store;
        fillRows(store, Folder, {"abc", "abd"});
        RecordingWindow window;
        // 2 is one past the last index, and -2 must not pass for EveryRowInScope. Each call still
        // refreshes the window once, hence two refreshes.
        for (int row : {2, -2})
            applyMove(store, ApplyScope::All, 1, 1, 2, row, window.environment());
        QCOMPARE(newNames(store), QStringList({"abc", "abd"}));
        QCOMPARE(window.statusTexts, QStringList());
        QCOMPARE(window.refreshes, 2);
    }

    // A list of one row gets no exception: the row is changed only if it is selected.
    void moveOverTheScopeTestsTheOnlyRowToo_data()
    {
        QTest::addColumn<bool>("selected");
        QTest::addColumn<QString>("expected");
        addRow("only row outside the scope", false, QString("abc"));
        addRow("only row in the scope", true, QString("bac"));
    }
    void moveOverTheScopeTestsTheOnlyRowToo()
    {
        QFETCH(bool, selected);
        QFETCH(QString, expected);
        FileListStore store;
        fillRows(store, Folder, {"abc"});
        store.setSelected(0, selected);
        applyMove(store, ApplyScope::Selected, 1, 1, 2);
        QCOMPARE(store.row(0).newName(), expected);
    }

    // Scope 0 takes all rows. Scope 1 takes the selected ones, and as the test selects none, those
    // cases run without changing a row.
    void everyActionRefreshesOnceAndNotifiesOnce_data()
    {
        QTest::addColumn<Action>("action");
        QTest::addColumn<int>("scope");
        addRow("prefix and suffix/all", Action::PrefixSuffix, 0);
        addRow("name structure/all", Action::NameStructure, 0);
        addRow("max path length/all", Action::MaxPathLength, 0);
        addRow("move/all", Action::Move, 0);
        addRow("move/one row", Action::MoveOneRow, 0);
        addRow("date and time/all", Action::DateTime, 0);
        addRow("prefix and suffix/no row", Action::PrefixSuffix, 1);
        addRow("date and time/no row", Action::DateTime, 1);
    }
    void everyActionRefreshesOnceAndNotifiesOnce()
    {
        QFETCH(Action, action);
        QFETCH(int, scope);
        FileListStore store;
        QStringList names;
        // The files are really created because the date action reads their write time; the row
        // names are cut from the paths that createFile returns.
        for (int i = 0; i < 50; ++i)
            names << m_dir.createFile(QString("name %1.txt").arg(i), "x").section(u'/', -1);
        fillRows(store, m_dir.path(), names);
        test::CountingObserver observer;
        store.setObserver(&observer);
        RecordingWindow window;
        runAction(action, store, static_cast<ApplyScope>(scope), window.environment());
        QCOMPARE(window.refreshes, 1);
        // Up to 50 changed rows reach the observer as a single report, and a run that changes
        // nothing reports nothing. The refresh of the window happens in both cases.
        QCOMPARE(observer.cellReports, scope == 0 ? 1 : 0);
        QCOMPARE(observer.structural, 0);
        QCOMPARE(newNames(store) != names, scope == 0);
        // The observer is declared after the store and is destroyed before it, so it is detached
        // first.
        store.setObserver(nullptr);
    }

    // No environment is passed, so the count of changed rows, the mark and the snapshot checked
    // below must come from a refresh that the store does itself.
    void withoutARefreshHookTheStoreRefreshes()
    {
        FileListStore store;
        fillRows(store, Folder, {"b.txt", "a.txt", "c.txt"});
        store.setSelected(0, true);
        applyPrefixSuffix(store, ApplyScope::Selected, "x", "");
        QCOMPARE(store.lngChanged(), 1);
        QVERIFY(store.row(0).isMarked());
        QCOMPARE(store.row(0).position(), 1);
        QCOMPARE(store.row(0).snapshot(), QString("xb.txt"));
    }

private:
    // Holds the language file of init and the files of the test that needs real ones.
    test::TestDir m_dir;
};

// Runs with a QCoreApplication only, so the actions tested here have to work without any widgets.
QTEST_GUILESS_MAIN(TestApplyActions)
#include "test_apply_actions.moc"
