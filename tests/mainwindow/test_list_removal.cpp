/*
 * Checks the commands that take rows off the file list or apply their pending names, by their
 * effect on the list, the disk and the questions asked. A test describes rows as short strings,
 * from which listRows creates real files and fills a FileListStore; a ScriptedPrompt then supplies
 * the answers and records the questions. Since a file's content is its original name, a disk entry
 * such as "A=a" proves that a was renamed to A. The prompt has to exist before the command runs.
 */
#include <QTest>

#include "app/AppState.h"
#include "engine/RenameFixture.h"
#include "engine/rename_run.h"
#include "mainwindow/list_removal.h"
#include "support/ScriptedPrompt.h"
#include "support/TableRow.h"

using namespace kalvo;
using test::addRow;

namespace {

// Rows as in RenameFixture; a leading "*" marks a selected row. Each file's content is its
// name, so the disk shows what was renamed.
void listRows(const test::TestDir& dir, FileListStore& store, const QStringList& entries)
{
    QStringList plain;
    for (const QString& entry : entries) {
        // "*a>A" becomes "a>A" for the list, and the file created is the part before ">", here a.
        // An entry without ">" is its own file name.
        plain.push_back(entry.startsWith(u'*') ? entry.mid(1) : entry);
        test::createFiles(dir, {plain.back().section(u'>', 0, 0)});
    }
    test::listFiles(dir, store, plain);
    // Selection goes by index, so entry i must have landed in row i.
    for (int i = 0; i < entries.size(); ++i)
        store.setSelected(i, entries[i].startsWith(u'*'));
}

QStringList currentNames(const FileListStore& store)
{
    QStringList names;
    for (int i = 0; i < store.rowCount(); ++i)
        names.push_back(store.row(i).currentName());
    return names;
}

// The four rows cover both states of selection and of pending name, so each mode takes a different
// pair: Selected a and b, Unselected c and d, Changed a and c, Unchanged b and d.
const QStringList Mixed {"*a>A", "*b", "c>C", "d"};
const QStringList Untouched {"a=a", "b=b", "c=c", "d=d"};

} // namespace

class TestListRemoval final : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and each data row, so no setting carries over
    // from one to the next. The data path is set after the reset and points into a temporary
    // folder.
    void init()
    {
        resetAppState();
        appState().strDataPath = m_data.path();
    }

    void tagsNameTheirModes()
    {
        // DelList tags are matched without regard to case and an empty tag means All, while
        // TakeChanges tags must match exactly: the lower-case one is Unknown.
        QCOMPARE(delListMode(QString()), DelListMode::All);
        QCOMPARE(delListMode("dellist1"), DelListMode::All);
        QCOMPARE(delListMode("DelList2"), DelListMode::Selected);
        QCOMPARE(delListMode("DELLIST3"), DelListMode::Unselected);
        QCOMPARE(delListMode("DelList4"), DelListMode::Changed);
        QCOMPARE(delListMode("DelList5"), DelListMode::Unchanged);
        QCOMPARE(delListMode("DelList6"), DelListMode::Unknown);
        QCOMPARE(takeChangesMode("TakeChanges1"), TakeChangesMode::InPlace);
        QCOMPARE(takeChangesMode("TakeChanges2"), TakeChangesMode::Copy);
        QCOMPARE(takeChangesMode("takechanges1"), TakeChangesMode::Unknown);
    }

    void delListRemovesItsRowsAndRenamesOnlyOnYes_data()
    {
        // Here answers feeds the prompt, asked tells whether a question is expected, and disk
        // lists "name=content" entries.
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<DelListMode>("mode");
        QTest::addColumn<QList<PromptAnswer>>("answers");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QStringList>("remaining");
        QTest::addColumn<QStringList>("disk");
        QTest::addColumn<bool>("refresh");
        using A = PromptAnswer;
        const QList<A> none;
        addRow("all/nothing pending asks nothing", QStringList {"a", "b"}, DelListMode::All, none, false,
            QStringList {}, QStringList {"a=a", "b=b"}, true);
        addRow("all/yes renames first", Mixed, DelListMode::All, QList<A> {A::Yes}, true, QStringList {},
            QStringList {"A=a", "b=b", "C=c", "d=d"}, true);
        addRow("all/no only removes", Mixed, DelListMode::All, QList<A> {A::No}, true, QStringList {},
            Untouched, true);
        // Cancel stops the whole command: no rename, no removal and no refresh. No still removes
        // the rows, leaving the files under their old names.
        addRow("all/cancel keeps every row", Mixed, DelListMode::All, QList<A> {A::Cancel}, true,
            QStringList {"a", "b", "c", "d"}, Untouched, false);
        // The pending name of c does not matter here, as c is not selected: its file stays c and
        // its row stays listed.
        addRow("selected/yes renames each first", Mixed, DelListMode::Selected, QList<A> {A::Yes}, true,
            QStringList {"c", "d"}, QStringList {"A=a", "b=b", "c=c", "d=d"}, true);
        addRow("selected/pending only elsewhere asks nothing", QStringList {"*a", "*b", "c>C", "d"},
            DelListMode::Selected, none, false, QStringList {"c", "d"}, Untouched, true);
        // The rename of a to x fails because x exists, yet the row goes, and both files keep their
        // content.
        addRow("selected/failed rename still removed", QStringList {"*a>x", "*b", "c", "x"},
            DelListMode::Selected, QList<A> {A::Yes}, true, QStringList {"c", "x"},
            QStringList {"a=a", "b=b", "c=c", "x=x"}, true);
        addRow("unselected/no removes unrenamed", Mixed, DelListMode::Unselected, QList<A> {A::No}, true,
            QStringList {"a", "b"}, Untouched, true);
        addRow("unselected/cancel keeps every row", Mixed, DelListMode::Unselected, QList<A> {A::Cancel},
            true, QStringList {"a", "b", "c", "d"}, Untouched, false);
        addRow("changed/yes renames and removes them", Mixed, DelListMode::Changed, QList<A> {A::Yes}, true,
            QStringList {"b", "d"}, QStringList {"A=a", "b=b", "C=c", "d=d"}, true);
        // With no changed row there is nothing to do and no refresh is due, unlike All, which
        // empties the list even without pending names.
        addRow("changed/none pending does nothing", QStringList {"a", "b"}, DelListMode::Changed, none, false,
            QStringList {"a", "b"}, QStringList {"a=a", "b=b"}, false);
        // Unchanged rows have no pending name by definition, so this mode has nothing to ask
        // about.
        addRow("unchanged/asks nothing", Mixed, DelListMode::Unchanged, none, false, QStringList {"a", "c"},
            Untouched, true);
        addRow("unknown/removes nothing", Mixed, DelListMode::Unknown, none, false,
            QStringList {"a", "b", "c", "d"}, Untouched, true);
    }
    void delListRemovesItsRowsAndRenamesOnlyOnYes()
    {
        QFETCH(QStringList, rows);
        QFETCH(DelListMode, mode);
        QFETCH(QList<PromptAnswer>, answers);
        QFETCH(bool, asked);
        QFETCH(QStringList, remaining);
        QFETCH(QStringList, disk);
        QFETCH(bool, refresh);
        test::TestDir dir;
        FileListStore store;
        listRows(dir, store, rows);
        test::ScriptedPrompt prompt(answers);

        const ListCommandResult result = delList(store, mode);

        // There is one question for the whole command, however many rows have a pending name.
        QCOMPARE(prompt.askedTexts(), asked ? QStringList {"MsgText21"} : QStringList {});
        if (asked)
            QCOMPARE(prompt.requests().front().defaultAnswer, PromptAnswer::Cancel);
        QCOMPARE(currentNames(store), remaining);
        // Sorting puts capitals first, so "A=a", "b=b", "C=c", "d=d" turns into A, C, b, d, the
        // order in which the disk state is compared.
        disk.sort();
        QCOMPARE(test::diskState(dir), disk);
        QCOMPARE(result.refreshDue, refresh);
        QCOMPARE(result.removedRows, rows.size() - remaining.size());
    }

    void oneByOneModesRenameEveryAffectedRowOnItsOwn()
    {
        test::TestDir dir;
        FileListStore store;
        listRows(dir, store, {"a>b", "*b>a", "*c", "d"});
        test::ScriptedPrompt prompt({PromptAnswer::Yes});
        QList<int> runs;
        ListCommandHooks hooks;
        // The hook takes the place of the rename step: it notes the row it was given, then runs
        // the real rename for that row.
        hooks.renameFiles = [&](int row) {
            runs.push_back(row);
            return renameFiles(store, row);
        };
        delList(store, DelListMode::Selected, hooks);
        // Each selected row runs alone, also the unchanged one; with no analysis between
        // them, the swap's half fails and is listed rather than resolved.
        QCOMPARE(runs, (QList<int> {1, 1}));
        QCOMPARE(currentNames(store), (QStringList {"a", "d"}));
        QCOMPARE(test::diskState(dir), (QStringList {"a=a", "b=b", "c=c", "d=d"}));
    }

    void removingOneRowAsksOnlyWhenItHasAPendingName()
    {
        test::TestDir dir;
        FileListStore store;
        listRows(dir, store, {"a>A", "b", "c>C"});
        test::ScriptedPrompt prompt({PromptAnswer::Cancel, PromptAnswer::Yes});

        // Cancel keeps row 0. Then b, without a pending name, goes unasked, c moves up to row 1,
        // and Yes renames it to C before removing it.
        QVERIFY(!removeOneRow(store, 0).refreshDue);
        QVERIFY(removeOneRow(store, 1).refreshDue);
        QVERIFY(removeOneRow(store, 1).refreshDue);
        // A row number past the end changes nothing and asks nothing.
        QVERIFY(!removeOneRow(store, 5).refreshDue);

        QCOMPARE(prompt.askedTexts(), (QStringList {"MsgText15", "MsgText15"}));
        QCOMPARE(currentNames(store), QStringList {"a"});
        QCOMPARE(test::diskState(dir), (QStringList {"C=c", "a=a", "b=b"}));
    }

    void takingChangesAsksWhenTheQuestionIsOnAndTakesEveryChangedRow()
    {
        test::TestDir dir;
        FileListStore store;
        listRows(dir, store, {"*a>A", "b>B"});
        appState().arrSecQuest[2] = true;
        test::ScriptedPrompt prompt({PromptAnswer::No});
        QVERIFY(!takeChanges(store).refreshDue);
        // The default here is Yes, whereas removing rows defaults to Cancel.
        QCOMPARE(prompt.requests().front().defaultAnswer, PromptAnswer::Yes);
        QCOMPARE(test::diskState(dir), (QStringList {"a=a", "b=b"}));

        // With the question switched off the changes are applied at once, for the unselected b as
        // well; the one recorded MsgText03 comes from the first call.
        appState().arrSecQuest[2] = false;
        QVERIFY(takeChanges(store).refreshDue);
        QCOMPARE(prompt.askedTexts(), QStringList {"MsgText03"});
        QCOMPARE(test::diskState(dir), (QStringList {"A=a", "B=b"}));
        QCOMPARE(currentNames(store), (QStringList {"A", "B"}));
    }

private:
    // Belongs to the test object, so the folder outlives the single tests whose data path points
    // to it.
    test::TestDir m_data;
};

// Runs with a QCoreApplication and no GUI, so the code tested here must get by without widgets.
QTEST_GUILESS_MAIN(TestListRemoval)
#include "test_list_removal.moc"
