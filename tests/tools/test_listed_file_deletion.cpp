/*
 * Checks the deletion of files by way of the list's rows: which rows a scope picks, what the user
 * is asked, and which rows leave afterwards. deleteListedFiles() gets fake rows and a runner
 * function; Runner counts the calls and passes them on to the real file operation, so files in a
 * TestDir really go or reach the trash. Each outcome is then compared in the rows, on disk and in
 * the report. The trash is held by one TrashHome shared by all the tests.
 */
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QUrl>

#include "FakeFileListRows.h"
#include "support/ScriptedFileHandler.h"
#include "support/TestDir.h"
#include "support/TrashHome.h"
#include "tools/listed_file_deletion.h"

using namespace kalvo;
using namespace kalvo::test;

namespace {

// Where the desktop trash of the current user lies: "files" in it holds the contents and "info"
// the record of each item.
QString trashFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash");
}

// Reduces the rows' full paths to file names, in row order, since the folder of a TestDir is not
// known beforehand.
QStringList keys(const FakeFileListRows& rows)
{
    QStringList list;
    for (const auto& row : rows.rows)
        list.append(QFileInfo(row.key).fileName());
    return list;
}

// Runs the batch for real, except that the files named in `refused` fail the way a file
// the trash cannot take fails, and stay.
struct Runner {
    ScriptedFileHandler handler;
    QStringList refused;
    // Counts calls, not files: a whole scope has to go in one run.
    int runs = 0;

    FileOperationRunner function()
    {
        // The lambda holds a pointer to this Runner, which therefore has to outlive the function
        // and stay where it is.
        return [this](const FileOperationRequest& request) {
            ++runs;
            // Refused paths are taken out of a copy, so the loop can go on over the unchanged
            // request.
            FileOperationRequest rest = request;
            FileOperationReport report;
            for (const QString& path : request.sources) {
                if (refused.contains(QFileInfo(path).fileName())) {
                    rest.sources.removeOne(path);
                    report.items.push_back(ItemReport {path, {}, ItemOutcome::Failed,
                        Error {ErrorCode::PathAccess, path,
                            QStringLiteral("The item cannot be moved to the trash")}});
                }
            }
            FileOperationReport done = runFileOperation(rest, handler);
            // Refused items stand first in the report and those of the real run follow. Only the
            // real run can be aborted.
            report.items.insert(report.items.end(), done.items.begin(), done.items.end());
            report.aborted = done.aborted;
            return report;
        };
    }
};

} // namespace

class TestListedFileDeletion final : public QObject {
    Q_OBJECT

private slots:
    // Makes sure the trash is the test's own before anything is deleted. If this check fails, Qt
    // Test runs none of the test functions, so the user's trash is left alone.
    void initTestCase() { QVERIFY(m_trash.isOwn()); }

    void theScopeGoesInOneAskedBatchAndOnlyGoneRowsLeave_data()
    {
        // Scope 0 means all rows, 1 the selected and 2 the unselected ones. With a, c and e
        // selected, scope 2 asks for b and d and leaves the other three.
        QTest::addColumn<int>("scope");
        QTest::addColumn<DeleteMode>("mode");
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<QStringList>("asked");
        QTest::addColumn<QStringList>("left");
        const QStringList all {"a", "b", "c", "d", "e"};
        const QStringList selected {"a", "c", "e"};
        QTest::newRow("selected for good")
            << 1 << DeleteMode::ForGood << true << selected << QStringList {"b", "d"};
        QTest::newRow("selected to the trash")
            << 1 << DeleteMode::Trash << true << selected << QStringList {"b", "d"};
        QTest::newRow("unselected") << 2 << DeleteMode::ForGood << true << QStringList {"b", "d"} << selected;
        // The question is still asked, for all five files, but with No as the answer every row and
        // file has to stay.
        QTest::newRow("declined") << 0 << DeleteMode::ForGood << false << all << all;
    }

    void theScopeGoesInOneAskedBatchAndOnlyGoneRowsLeave()
    {
        QFETCH(DeleteMode, mode);
        QFETCH(QStringList, left);
        TestDir dir;
        FakeFileListRows rows;
        QFETCH(int, scope);
        QFETCH(bool, confirmed);
        QFETCH(QStringList, asked);
        rows.scope = scope;
        for (const QString& name : QStringList {"a", "b", "c", "d", "e"})
            rows.addRow(dir.createFile(name, name.toUtf8()), name == u"a" || name == u"c" || name == u"e");
        Runner runner;
        runner.handler.deleteAnswer = confirmed;
        const ListedDeletion deletion = deleteListedFiles(rows, mode, runner.function());

        QCOMPARE(runner.runs, 1);
        QCOMPARE(runner.handler.deleteQuestions.size(), 1);
        QStringList question;
        for (const QString& path : runner.handler.deleteQuestions[0])
            question.append(QFileInfo(path).fileName());
        QCOMPARE(question, asked);
        QCOMPARE(keys(rows), left);
        QCOMPARE(dir.entries(), left);
        // Counts rows that left: for the selected scope 5 - 2 = 3, and after a declined question 5
        // - 5 = 0.
        QCOMPARE(deletion.removedRows, 5 - int(left.size()));
        if (mode == DeleteMode::Trash) {
            // The item keeps the plain name "a", because only one data row uses the trash and
            // nothing called "a" was there before.
            QFile info(trashFolder() + QStringLiteral("/info/a.trashinfo"));
            QVERIFY(info.open(QIODevice::ReadOnly));
            const QByteArray text = info.readAll();
            // The slash is exempt from the encoding, so the separators in the recorded path stay
            // readable.
            QVERIFY(text.startsWith(
                "[Trash Info]\nPath=" + QUrl::toPercentEncoding(dir.filePath("a"), "/") + '\n'));
            QVERIFY(QRegularExpression("\nDeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n$")
                        .match(QString::fromUtf8(text))
                        .hasMatch());
            // The file held its own name as contents, hence one byte.
            QCOMPARE(QFile(trashFolder() + QStringLiteral("/files/a")).size(), 1);
        }
    }

    void whatCannotGoIsReportedAndKeepsItsRow()
    {
        TestDir dir;
        FakeFileListRows rows;
        rows.addRow(dir.createFile("kept.txt", "k"));
        rows.addRow(dir.createFile("gone.txt", "g"));
        // A listed name that has become a folder is never deleted with its contents.
        const QString folder = dir.createFile("album/song.mp3", "s");
        rows.addRow(dir.filePath("album"));
        // A row whose file went before the deletion leaves as well.
        rows.addRow(dir.filePath("vanished.txt"));
        Runner runner;
        // Makes kept.txt fail inside the runner, so it never reaches the real operation.
        runner.refused = {"kept.txt"};
        const ListedDeletion deletion = deleteListedFiles(rows, DeleteMode::Trash, runner.function());

        QCOMPARE(keys(rows), (QStringList {"kept.txt", "album"}));
        QCOMPARE(dir.read("kept.txt"), QByteArray("k"));
        QVERIFY(QFileInfo::exists(folder));
        QStringList failed;
        for (const ItemReport& item : deletion.report.items) {
            if (item.outcome == ItemOutcome::Failed)
                failed.append(QFileInfo(item.source).fileName());
        }
        QCOMPARE(failed, (QStringList {"kept.txt", "album"}));
        // Of four rows only gone.txt is left to ask about: kept.txt was refused, album is a folder
        // and vanished.txt no longer exists. value(0) gives an empty list if nothing was asked,
        // where an index would run out of range.
        QCOMPARE(runner.handler.deleteQuestions.value(0).size(), 1);
    }

    void aLinkGoesItselfNeverWhatItPointsTo()
    {
        TestDir dir;
        const QString target = dir.createFile("real/data.txt", "d");
        QVERIFY(QFile::link(dir.filePath("real"), dir.filePath("link")));
        FakeFileListRows rows;
        rows.addRow(dir.filePath("link"));
        Runner runner;
        deleteListedFiles(rows, DeleteMode::ForGood, runner.function());
        QVERIFY(rows.rows.isEmpty());
        // Asks about the link itself, as exists() would follow it and answer for the folder it
        // points to.
        QVERIFY(!QFileInfo(dir.filePath("link")).isSymLink());
        QCOMPARE(dir.read("real/data.txt"), QByteArray("d"));
        QVERIFY(QFileInfo::exists(target));
    }

    void anEmptyScopeDoesNothing()
    {
        TestDir dir;
        FakeFileListRows rows;
        // Only selected rows are in scope, and the one row is added unselected. The runner must
        // not even be called, so no question can come up for an empty batch.
        rows.scope = 1;
        rows.addRow(dir.createFile("a", "a"));
        Runner runner;
        const ListedDeletion deletion = deleteListedFiles(rows, DeleteMode::ForGood, runner.function());
        QCOMPARE(runner.runs, 0);
        QCOMPARE(deletion.removedRows, 0);
        QCOMPARE(rows.rows.size(), 1);
    }

private:
    // Lives as long as the test object, so it is in place before initTestCase() and until after
    // the last test.
    TrashHome m_trash;
};

// No widgets are used, so a QCoreApplication is enough and the test needs no display.
QTEST_GUILESS_MAIN(TestListedFileDeletion)
#include "test_listed_file_deletion.moc"
