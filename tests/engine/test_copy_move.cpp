/*
 * Runs runCopyMove against real files in a temporary directory and then compares the outcome, the
 * files on disk with their contents, and the rows of the list. listRows builds disk and list
 * together from short strings; tree and rows turn them back into strings, so a data row can spell
 * out a whole expected state. Runner supplies the hook through which the engine carries out its
 * file operations, and its scripted handler has to be given its answers before the call and holds
 * the questions asked after it. Each test builds its own directory, store and runner, so nothing
 * carries over between tests.
 */
#include <sys/stat.h>

#include <QDirIterator>
#include <QTemporaryDir>
#include <QTest>

#include "RenameFixture.h"
#include "engine/copy_move.h"
#include "engine/rename_run.h"
#include "filelist/FileListStore.h"
#include "support/ScriptedFileHandler.h"
#include "support/TableRow.h"
#include "support/TestDir.h"

using namespace kalvo;
using namespace kalvo::test;

namespace {

// Lists "folder/name" (content = the name) with an optional new name: "src/a.txt>b.txt";
// a leading "*" selects the row.
void listRows(const TestDir& dir, FileListStore& store, const QStringList& entries)
{
    // Each entry is a copy, because the star is cut from it before the path is read.
    for (QString entry : entries) {
        const bool selected = entry.startsWith(u'*');
        if (selected)
            entry.remove(0, 1);
        // Without a ">" this section is the whole entry, so "src/a.txt" and "src/a.txt>b.txt" both
        // give "src/a.txt".
        const QString relative = entry.section(u'>', 0, 0);
        const QString name = QFileInfo(relative).fileName();
        // A file that is already there keeps its content, so a test can prepare one before it
        // lists it.
        if (!QFileInfo::exists(dir.filePath(relative)))
            dir.createFile(relative, name.toUtf8());
        // The folder ends in a slash because the row's key is formed as folder plus name, with
        // nothing put between them.
        const QString folder = QFileInfo(dir.filePath(relative)).absolutePath() + u'/';
        FileRow row(folder + name, folder, name);
        // Everything after the first ">" is the new name, so "src/a.txt>../a.txt" asks for
        // "../a.txt". An entry without ">" gets its current name, which means no pending change.
        row.setNewName(entry.contains(u'>') ? entry.section(u'>', 1) : name);
        row.setSelected(selected);
        // One undo level per row lets the tests see whether a job ended the history: taking the
        // changes must leave 0, copying and moving must leave 1.
        row.setUndoLevel(1, QStringLiteral("earlier"));
        store.appendRow(std::move(row));
    }
}

// Every file under the folder as "relative/path=content", sorted.
QStringList tree(const TestDir& dir)
{
    QStringList files;
    // Hidden and system entries are included so that a leftover working file would show up as a
    // difference too.
    QDirIterator it(dir.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // isDir follows links, so a link to a folder is not opened as though it were a file.
        if (QFileInfo(path).isDir())
            continue;
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        // The expected strings begin with "dst/" or "src/", so this cut relies on dir.path()
        // ending in a slash.
        files.append(path.mid(dir.path().size()) + u'=' + QString::fromUtf8(file.readAll()));
    }
    // The iterator promises no order. The sort goes by character code, which puts "src/A.txt"
    // before "src/a.txt"; expected lists have to be written in that order.
    files.sort();
    return files;
}

// Each row as "relative key|new name".
QStringList rows(const TestDir& dir, const FileListStore& store)
{
    QStringList list;
    // Rows keep their list order and are not sorted, so a job that reordered the list would fail
    // the comparison.
    for (int i = 0; i < store.rowCount(); ++i) {
        const FileRow& row = store.row(i);
        QString shown = row.key().mid(dir.path().size()) + u'|' + row.newName();
        // A row's key must equal its folder plus its current name. If a job updates one without
        // the others, the extra text makes the comparison fail and says why.
        if (row.key() != row.folder() + row.currentName())
            shown += QStringLiteral("|key differs from folder and name");
        list.append(shown);
    }
    return list;
}

// Counts the file operations a job starts and lets them run for real, with the handler standing in
// for the user's answers.
struct Runner {
    ScriptedFileHandler handler;
    int runs = 0;
    // The hook keeps a pointer to this Runner, so the Runner must outlive the hooks and stay where
    // it is. The other hooks keep their defaults unless a test sets them.
    CopyMoveHooks hooks()
    {
        CopyMoveHooks h;
        h.runOperation = [this](const FileOperationRequest& request) {
            // Counted before the operation runs, so one that fails or is cancelled still shows up
            // as a run.
            ++runs;
            return runFileOperation(request, handler);
        };
        return h;
    }
};

// mkpath also succeeds on an existing folder, so tests that have already put a file into dst can
// use this as well. Scope and list updating are left at the request's defaults.
CopyMoveRequest takeChanges(const TestDir& dir, CopyNaming naming)
{
    QDir().mkpath(dir.filePath("dst"));
    return CopyMoveRequest {CopyMoveJob::TakeChangesByCopy, dir.filePath("dst"), naming};
}

// The naming is given because the fields are filled by position. For plain copies and moves the
// tests expect the current names on disk, even though RenameCopy is passed.
CopyMoveRequest copyOrMove(const QString& target, CopyMoveJob job, ApplyScope scope, bool updateList = true)
{
    return CopyMoveRequest {job, target, CopyNaming::RenameCopy, scope, updateList};
}

} // namespace

// Registers the enums with Qt's meta-type system, through which addColumn and QFETCH pass their
// values.
Q_DECLARE_METATYPE(CopyNaming)
Q_DECLARE_METATYPE(CopyMoveJob)

class TestCopyMove final : public QObject {
    Q_OBJECT

private slots:
    // A file's content is its first name, so "dst/A.txt=a.txt" shows that the copy called A.txt
    // was made from a.txt. A swapped pair of copies would be noticed even if both names were
    // right.
    void takingChangesByCopyNamesCopiesAndRowsByTheOption_data()
    {
        QTest::addColumn<CopyNaming>("naming");
        QTest::addColumn<QStringList>("disk");
        QTest::addColumn<QStringList>("listed");
        addRow("new names on the copies", CopyNaming::RenameCopy,
            QStringList {"dst/A.txt=a.txt", "dst/B.txt=b.txt", "src/a.txt=a.txt", "src/b.txt=b.txt"},
            QStringList {"dst/A.txt|A.txt", "dst/B.txt|B.txt"});
        // Here the copies keep the old names and the rows stay in src, on the renamed originals.
        addRow("originals renamed", CopyNaming::RenameOriginal,
            QStringList {"dst/a.txt=a.txt", "dst/b.txt=b.txt", "src/A.txt=a.txt", "src/B.txt=b.txt"},
            QStringList {"src/A.txt|A.txt", "src/B.txt|B.txt"});
        // Both sides carry the new names, and the rows go with the copies rather than with the
        // originals.
        addRow("both renamed", CopyNaming::RenameBoth,
            QStringList {"dst/A.txt=a.txt", "dst/B.txt=b.txt", "src/A.txt=a.txt", "src/B.txt=b.txt"},
            QStringList {"dst/A.txt|A.txt", "dst/B.txt|B.txt"});
    }

    void takingChangesByCopyNamesCopiesAndRowsByTheOption()
    {
        QFETCH(CopyNaming, naming);
        TestDir dir;
        QVERIFY(QDir().mkpath(dir.filePath("dst")));
        FileListStore store;
        listRows(dir, store, {"src/a.txt>A.txt", "src/b.txt>B.txt"});
        Runner runner;
        const CopyMoveOutcome outcome = runCopyMove(store, takeChanges(dir, naming), runner.hooks());

        QCOMPARE(outcome.status, CopyMoveStatus::Done);
        QFETCH(QStringList, disk);
        QCOMPARE(tree(dir), disk);
        QFETCH(QStringList, listed);
        QCOMPARE(rows(dir, store), listed);
        // listRows gave each row one undo level, so 0 shows that the history ended under each of
        // the three naming options, even where the row stayed in src.
        for (int i = 0; i < store.rowCount(); ++i)
            QCOMPARE(store.row(i).undoLevelCount(), 0);
    }

    // Each row describes a job that must be turned down as a whole, with the message key and the
    // names it reports. A clash of new names reports the bare name; a clash with a source or a
    // listed file reports the target's path.
    void aRefusedJobTouchesNoFile_data()
    {
        QTest::addColumn<CopyMoveJob>("job");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("names");
        const auto take = CopyMoveJob::TakeChangesByCopy;
        const auto copy = CopyMoveJob::CopyFiles;
        // Both rows would become dst/x.txt. The name is reported once, although two rows ask for
        // it.
        addRow("same new name from two folders", take, QStringList {"one/a.txt>x.txt", "two/b.txt>x.txt"},
            QString("dst"), QString("MsgText26"), QStringList {"x.txt"});
        // The copy of a.txt would land on src/b.txt, which is still the source of the second row,
        // and the other way round. The targets are reported in row order, hence b.txt before
        // a.txt.
        addRow("a swap copied into its own folder", take, QStringList {"src/a.txt>b.txt", "src/b.txt>a.txt"},
            QString("src"), QString("MsgCopyOntoSource"), QStringList {"src/b.txt", "src/a.txt"});
        addRow("a copy onto itself", copy, QStringList {"*src/a.txt"}, QString("src"),
            QString("MsgCopyOntoSource"), QStringList {"src/a.txt"});
        // As text, link/a.txt and src/a.txt differ, so comparing paths would miss that they are
        // one file and the copy would overwrite its own source. The report keeps the path as it
        // was asked for.
        addRow("a copy onto itself through a linked folder", copy, QStringList {"*src/a.txt"},
            QString("link"), QString("MsgCopyOntoSource"), QStringList {"link/a.txt"});
        // The row for dst/a.txt is not selected, yet it counts: after the copy two rows would
        // stand for the same file.
        addRow("a target that another row lists", copy, QStringList {"dst/a.txt", "*src/a.txt"},
            QString("dst"), QString("MsgCopyOntoListed"), QStringList {"dst/a.txt"});
        // The same two files in the opposite order give another message: here the selected row
        // comes first, and the clash is reported as two rows with one name.
        addRow("a row of the scope before another of that name", copy,
            QStringList {"*src/a.txt", "dst/a.txt"}, QString("dst"), QString("MsgText26"),
            QStringList {"a.txt"});
        // A new name must stay a name. Joined to dst, "../a.txt" would lead out of the target
        // folder.
        addRow("a new name with a slash", take, QStringList {"src/a.txt>../a.txt"}, QString("dst"),
            QString("MsgCopyBadName"), QStringList {"../a.txt"});
        addRow("a new name of two dots", take, QStringList {"src/a.txt>.."}, QString("dst"),
            QString("MsgCopyBadName"), QStringList {".."});
    }

    void aRefusedJobTouchesNoFile()
    {
        QFETCH(CopyMoveJob, job);
        QFETCH(QString, target);
        QFETCH(QStringList, names);
        TestDir dir;
        QVERIFY(QDir().mkpath(dir.filePath("dst")));
        FileListStore store;
        QFETCH(QStringList, entries);
        listRows(dir, store, entries);
        // Made after listRows, when src exists in the cases that list files there. Where they lie
        // in one and two the link leads nowhere, which a symbolic link permits, and it looks the
        // same before and after.
        QVERIFY(QFile::link(dir.filePath("src"), dir.filePath("link")));
        const QStringList before = tree(dir);
        const QStringList listedBefore = rows(dir, store);
        Runner runner;
        CopyMoveRequest request = copyOrMove(dir.filePath(target), job, ApplyScope::Selected);
        // The entries for taking changes carry no star, so that job runs over all rows; with the
        // selected scope it would have nothing to refuse.
        request.scope = job == CopyMoveJob::TakeChangesByCopy ? ApplyScope::All : ApplyScope::Selected;
        const CopyMoveOutcome outcome = runCopyMove(store, request, runner.hooks());

        QCOMPARE(outcome.status, CopyMoveStatus::Refused);
        QFETCH(QString, key);
        // QCOMPARE leaves the function on failure, so the refusal is read only once the status has
        // been seen to be Refused.
        QCOMPARE(outcome.refusal->messageKey, key);
        QStringList refused = outcome.refusal->names;
        // Reported paths are absolute and the temporary directory differs on each run, so its part
        // is removed. Bare names such as "x.txt" pass through unchanged.
        for (QString& name : refused)
            name.remove(dir.path());
        QCOMPARE(refused, names);
        // Zero runs is stricter than an unchanged disk: the refusal has to come before the first
        // file operation starts.
        QCOMPARE(runner.runs, 0);
        QCOMPARE(tree(dir), before);
        QCOMPARE(rows(dir, store), listedBefore);
    }

    // X.txt and x.txt are two files on a file system that respects case, so the check for equal
    // names must not fold case. The test needs such a file system for its temporary directory.
    void namesThatDifferOnlyInCasePass()
    {
        TestDir dir;
        FileListStore store;
        listRows(dir, store, {"src/a.txt>X.txt", "src/b.txt>x.txt"});
        Runner runner;
        const auto outcome = runCopyMove(store, takeChanges(dir, CopyNaming::RenameCopy), runner.hooks());
        QCOMPARE(outcome.status, CopyMoveStatus::Done);
        QCOMPARE(rows(dir, store), (QStringList {"dst/X.txt|X.txt", "dst/x.txt|x.txt"}));
    }

    // In all three cases dst/A.txt already exists with the content "old". With Skip the first row
    // stays on src/a.txt and keeps its pending name while the second moves on; with Cancel at this
    // first question nothing is copied and both rows stay.
    void aCollisionIsAnsweredAndOnlyRealCopiesMoveTheRows_data()
    {
        QTest::addColumn<ReplaceAnswer>("answer");
        QTest::addColumn<CopyMoveStatus>("status");
        QTest::addColumn<QStringList>("disk");
        QTest::addColumn<QStringList>("listed");
        const QStringList untouched {"src/a.txt|A.txt", "src/b.txt|B.txt"};
        addRow("replace", ReplaceAnswer::Replace, CopyMoveStatus::Done,
            QStringList {"dst/A.txt=a.txt", "dst/B.txt=b.txt"},
            QStringList {"dst/A.txt|A.txt", "dst/B.txt|B.txt"});
        addRow("skip", ReplaceAnswer::Skip, CopyMoveStatus::Done,
            QStringList {"dst/A.txt=old", "dst/B.txt=b.txt"},
            QStringList {"src/a.txt|A.txt", "dst/B.txt|B.txt"});
        addRow("cancel", ReplaceAnswer::Cancel, CopyMoveStatus::Aborted, QStringList {"dst/A.txt=old"},
            untouched);
    }

    void aCollisionIsAnsweredAndOnlyRealCopiesMoveTheRows()
    {
        QFETCH(ReplaceAnswer, answer);
        TestDir dir;
        dir.createFile("dst/A.txt", "old");
        FileListStore store;
        listRows(dir, store, {"src/a.txt>A.txt", "src/b.txt>B.txt"});
        Runner runner;
        runner.handler.replaceAnswers = {answer};
        const auto outcome = runCopyMove(store, takeChanges(dir, CopyNaming::RenameCopy), runner.hooks());

        QFETCH(CopyMoveStatus, status);
        QCOMPARE(outcome.status, status);
        // The handler is asked exactly once, because B.txt has no counterpart in dst.
        QCOMPARE(runner.handler.replaceQuestions, QStringList {dir.filePath("dst/A.txt")});
        QStringList copies = tree(dir).filter(QStringLiteral("dst/"));
        QFETCH(QStringList, disk);
        QCOMPARE(copies, disk);
        QFETCH(QStringList, listed);
        QCOMPARE(rows(dir, store), listed);
    }

    // A failure between two successes shows whether results are matched to rows by file. If the
    // job merely counted two successes and moved the first two rows, b's row would point to a copy
    // that does not exist.
    void aFailedCopyInTheMiddleKeepsItsRowOnItsOwnFile()
    {
        TestDir dir;
        FileListStore store;
        listRows(dir, store, {"src/a.txt>A.txt", "src/b.txt>B.txt", "src/c.txt>C.txt"});
        // The middle file goes away before its turn, as a failing disk would lose it.
        QVERIFY(QFile::remove(dir.filePath("src/b.txt")));
        Runner runner;
        const auto outcome = runCopyMove(store, takeChanges(dir, CopyNaming::RenameCopy), runner.hooks());

        // One failed file does not change the status: the job still ends as Done, and the failure
        // has to be looked up in the report.
        QCOMPARE(outcome.status, CopyMoveStatus::Done);
        QCOMPARE(outcome.repointedRows, 2);
        QVERIFY(outcome.report.anyFailed());
        QCOMPARE(outcome.report.firstFailure()->source, dir.filePath("src/b.txt"));
        QCOMPARE(rows(dir, store), (QStringList {"dst/A.txt|A.txt", "src/b.txt|B.txt", "dst/C.txt|C.txt"}));
    }

    // The copies are made first under the old names, then the originals are renamed. A rename that
    // fails must leave its row on src/b.txt with B.txt still pending, so that it can be tried
    // again.
    void renamingTheOriginalsKeepsThePendingNameOfAFailedRename()
    {
        TestDir dir;
        FileListStore store;
        listRows(dir, store, {"src/a.txt>A.txt", "src/b.txt>B.txt", "src/c.txt>C.txt"});
        Runner runner;
        CopyMoveHooks hooks = runner.hooks();
        FailingRename failing({2});
        // The hook holds references to failing and store, so both must live until runCopyMove has
        // returned.
        hooks.renameFiles = [&] {
            RenameHooks renameHooks;
            renameHooks.rename = failing.function();
            return renameFiles(store, AllRows, renameHooks);
        };
        const auto outcome = runCopyMove(store, takeChanges(dir, CopyNaming::RenameOriginal), hooks);

        QCOMPARE(outcome.status, CopyMoveStatus::Done);
        // All three copies are complete, as the failing rename concerns an original and not its
        // copy.
        QCOMPARE(tree(dir).filter(QStringLiteral("dst/")),
            (QStringList {"dst/a.txt=a.txt", "dst/b.txt=b.txt", "dst/c.txt=c.txt"}));
        QCOMPARE(rows(dir, store), (QStringList {"src/A.txt|A.txt", "src/b.txt|B.txt", "src/C.txt|C.txt"}));
    }

    // All rows share the pending name n, which would clash if these jobs used it. That they run
    // and produce dst/a.txt and dst/c.txt shows that the current names count, and the "|n"
    // afterwards shows that the pending ones survive.
    void copyAndMoveTakeTheScopeUnderTheCurrentNames_data()
    {
        QTest::addColumn<CopyMoveJob>("job");
        QTest::addColumn<bool>("updateList");
        QTest::addColumn<QStringList>("disk");
        QTest::addColumn<QStringList>("listed");
        addRow("move the selected rows", CopyMoveJob::MoveFiles, true,
            QStringList {"dst/a.txt=a.txt", "dst/c.txt=c.txt", "src/b.txt=b.txt"},
            QStringList {"dst/a.txt|n", "src/b.txt|n", "dst/c.txt|n"});
        // After a move the old path no longer exists, so the rows have to follow even when
        // updateList is false; for a copy the same flag leaves them on the originals.
        addRow("move whatever the update box says", CopyMoveJob::MoveFiles, false,
            QStringList {"dst/a.txt=a.txt", "dst/c.txt=c.txt", "src/b.txt=b.txt"},
            QStringList {"dst/a.txt|n", "src/b.txt|n", "dst/c.txt|n"});
        addRow("copy and follow", CopyMoveJob::CopyFiles, true,
            QStringList {"dst/a.txt=a.txt", "dst/c.txt=c.txt", "src/a.txt=a.txt", "src/b.txt=b.txt",
                "src/c.txt=c.txt"},
            QStringList {"dst/a.txt|n", "src/b.txt|n", "dst/c.txt|n"});
        addRow("copy and keep the list", CopyMoveJob::CopyFiles, false,
            QStringList {"dst/a.txt=a.txt", "dst/c.txt=c.txt", "src/a.txt=a.txt", "src/b.txt=b.txt",
                "src/c.txt=c.txt"},
            QStringList {"src/a.txt|n", "src/b.txt|n", "src/c.txt|n"});
    }

    void copyAndMoveTakeTheScopeUnderTheCurrentNames()
    {
        QFETCH(CopyMoveJob, job);
        TestDir dir;
        QVERIFY(QDir().mkpath(dir.filePath("dst")));
        FileListStore store;
        listRows(dir, store, {"*src/a.txt>n", "src/b.txt>n", "*src/c.txt>n"});
        Runner runner;
        QFETCH(bool, updateList);
        const auto outcome = runCopyMove(
            store, copyOrMove(dir.filePath("dst"), job, ApplyScope::Selected, updateList), runner.hooks());
        QCOMPARE(outcome.status, CopyMoveStatus::Done);
        QFETCH(QStringList, disk);
        QCOMPARE(tree(dir), disk);
        QFETCH(QStringList, listed);
        QCOMPARE(rows(dir, store), listed);
        // Copying and moving keep the undo history; only taking the changes ends it.
        QCOMPARE(store.row(1).undoLevelCount(), 1);
    }

    // The skipped file stays in src, so its row must stay there too. Had it followed, it would now
    // stand for the unrelated dst/a.txt.
    void aSkippedMoveKeepsItsRowAtTheSource()
    {
        TestDir dir;
        dir.createFile("dst/a.txt", "unrelated");
        FileListStore store;
        listRows(dir, store, {"src/a.txt", "src/b.txt"});
        Runner runner;
        runner.handler.replaceAnswers = {ReplaceAnswer::Skip};
        runCopyMove(
            store, copyOrMove(dir.filePath("dst"), CopyMoveJob::MoveFiles, ApplyScope::All), runner.hooks());
        QCOMPARE(tree(dir), (QStringList {"dst/a.txt=unrelated", "dst/b.txt=b.txt", "src/a.txt=a.txt"}));
        QCOMPARE(rows(dir, store), (QStringList {"src/a.txt|a.txt", "dst/b.txt|b.txt"}));
    }

    // A rename cannot cross file systems, so such a move has to copy and then delete. Cancelling
    // between files must leave each of them whole in one place, with its row pointing there.
    void aMoveAcrossFileSystemsLeavesEveryFileWholeWhenCancelled()
    {
        QTemporaryDir other(QStringLiteral("/dev/shm/kalvo-test-XXXXXX"));
        TestDir dir;
        struct stat a {
        }, b {};
        // st_dev names the file system a path lies on. Equal values would let a plain rename do
        // the work and the test would prove nothing, so it is skipped.
        if (!other.isValid() || ::stat(QFile::encodeName(other.path()), &a) != 0
            || ::stat(QFile::encodeName(dir.path()), &b) != 0 || a.st_dev == b.st_dev)
            QSKIP("No second file system to move to");
        FileListStore store;
        listRows(dir, store, {"a.txt", "b.txt", "c.txt"});
        // 3 << 20 is 3,145,728 bytes, enough for a copy that was cut short to stand out when the
        // contents are compared.
        const QByteArray big(3 << 20, 'x');
        dir.createFile("b.txt", big);
        Runner runner;
        runner.handler.cancelAfter = 2;
        const auto outcome = runCopyMove(
            store, copyOrMove(other.path(), CopyMoveJob::MoveFiles, ApplyScope::All), runner.hooks());

        QVERIFY(outcome.report.aborted);
        // Hidden files are listed too, so a partial copy left under a dotted name would be found.
        QCOMPARE(QDir(other.path()).entryList(QDir::Files | QDir::Hidden), (QStringList {"a.txt", "b.txt"}));
        QFile moved(other.filePath("b.txt"));
        QVERIFY(moved.open(QIODevice::ReadOnly));
        QCOMPARE(moved.readAll(), big);
        // a.txt and b.txt are gone from the source and c.txt has not been touched, so no file
        // exists twice or is lost.
        QCOMPARE(dir.entries(), QStringList {"c.txt"});
        QCOMPARE(store.row(0).key(), other.filePath("a.txt"));
        QCOMPARE(store.row(1).key(), other.filePath("b.txt"));
        QCOMPARE(store.row(2).key(), dir.filePath("c.txt"));
    }
};

// The main function creates a QCoreApplication, so the tests need no display. The moc file is
// included below because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestCopyMove)
#include "test_copy_move.moc"
