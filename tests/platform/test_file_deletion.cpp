#include <sys/stat.h>

#include <QStandardPaths>
#include <QTest>

#include "platform/file_operations.h"
#include "support/ScriptedFileHandler.h"
#include "support/TestDir.h"

using namespace kalvo;

namespace {

FileOperationRequest deletion(QStringList paths, DeleteMode mode, DeleteConfirmation confirmation)
{
    FileOperationRequest r;
    r.kind = FileOperationKind::Delete;
    r.sources = std::move(paths);
    r.deleteMode = mode;
    r.confirmation = confirmation;
    return r;
}

QString trashFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash");
}

} // namespace

class TestFileDeletion final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The harness points the data folder into its own temporary folder.
        QVERIFY(!qEnvironmentVariable("XDG_DATA_HOME").isEmpty());
        QVERIFY(trashFolder().startsWith(qEnvironmentVariable("XDG_DATA_HOME")));
        QVERIFY(QDir(trashFolder()).removeRecursively());
    }

    void trashedItemsLandInTheTrashWithTheirInfo()
    {
        test::TestDir dir;
        const QString file = dir.createFile("photo.jpg", "jpeg");
        dir.createFile("album/inner.jpg", "inner");
        test::ScriptedFileHandler handler;
        const auto report = runFileOperation(
            deletion({file, dir.filePath("album")}, DeleteMode::Trash, DeleteConfirmation::None), handler);

        QCOMPARE(report.items.size(), std::size_t(2));
        QVERIFY(!report.anyFailed());
        QCOMPARE(report.items[0].target, trashFolder() + "/files/photo.jpg");
        QFile trashed(trashFolder() + "/files/photo.jpg");
        QVERIFY(trashed.open(QIODevice::ReadOnly));
        QCOMPARE(trashed.readAll(), QByteArray("jpeg"));
        QVERIFY(QFileInfo::exists(trashFolder() + "/files/album/inner.jpg"));
        QFile info(trashFolder() + "/info/photo.jpg.trashinfo");
        QVERIFY(info.open(QIODevice::ReadOnly));
        QVERIFY(info.readAll().contains("Path="));
        QVERIFY(dir.entries().isEmpty());
        QVERIFY(handler.deleteQuestions.isEmpty());
    }

    void aTrashRemovedBetweenTwoDeletionsIsMadeAgain()
    {
        test::TestDir dir;
        test::ScriptedFileHandler handler;
        const QString first = dir.createFile("first.txt", "1");
        QVERIFY(!runFileOperation(deletion({first}, DeleteMode::Trash, DeleteConfirmation::None), handler)
                     .anyFailed());
        QVERIFY(QDir(trashFolder()).removeRecursively());

        const QString second = dir.createFile("second.txt", "2");
        const auto report
            = runFileOperation(deletion({second}, DeleteMode::Trash, DeleteConfirmation::None), handler);
        QVERIFY(!report.anyFailed());
        QVERIFY(QFileInfo::exists(trashFolder() + "/files/second.txt"));
        QVERIFY(QFileInfo::exists(trashFolder() + "/info/second.txt.trashinfo"));
        QVERIFY(dir.entries().isEmpty());
    }

    void whatCannotBeTrashedIsReportedAndKept()
    {
        test::TestDir dir;
        const QString pipe = dir.filePath("pipe");
        QVERIFY(::mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0);
        test::ScriptedFileHandler handler;
        const auto report = runFileOperation(
            deletion({pipe, dir.filePath("missing")}, DeleteMode::Trash, DeleteConfirmation::None), handler);

        QCOMPARE(report.items.size(), std::size_t(2));
        QCOMPARE(report.items[0].outcome, ItemOutcome::Failed);
        QCOMPARE(report.items[1].outcome, ItemOutcome::Failed);
        QCOMPARE(report.items[1].error.code, ErrorCode::PathAccess);
        QVERIFY(QFileInfo::exists(pipe));
    }

    void deleteForGoodNeverFollowsALinkToAFolder()
    {
        test::TestDir dir;
        dir.createFile("keep/precious.txt", "precious");
        dir.createFile("tree/sub/a.txt", "a");
        QVERIFY(QFile::link(dir.filePath("keep"), dir.filePath("tree/sub/link")));
        QVERIFY(QFile::link(dir.filePath("keep"), dir.filePath("listed-link")));
        test::ScriptedFileHandler handler;
        const auto report = runFileOperation(deletion({dir.filePath("tree"), dir.filePath("listed-link")},
                                                 DeleteMode::ForGood, DeleteConfirmation::None),
            handler);

        QVERIFY(!report.anyFailed());
        QCOMPARE(report.items.size(), std::size_t(2));
        QCOMPARE(dir.entries(), QStringList {"keep"});
        QCOMPARE(dir.read("keep/precious.txt"), QByteArray("precious"));
    }

    void deleteForGoodRefusesSpecialFiles()
    {
        test::TestDir dir;
        const QString pipe = dir.filePath("pipe");
        QVERIFY(::mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0);
        test::ScriptedFileHandler handler;
        const auto report
            = runFileOperation(deletion({pipe}, DeleteMode::ForGood, DeleteConfirmation::None), handler);
        QCOMPARE(report.items[0].outcome, ItemOutcome::Failed);
        QVERIFY(QFileInfo::exists(pipe));
    }

    void confirmationIsAskedOnceAndNoCancelsEverything()
    {
        test::TestDir dir;
        const QStringList files {dir.createFile("a.txt"), dir.createFile("b.txt"), dir.createFile("c.doc")};
        test::ScriptedFileHandler handler;
        handler.deleteAnswer = false;
        auto report = runFileOperation(
            deletion({dir.filePath("*.txt"), files[2]}, DeleteMode::ForGood, DeleteConfirmation::Ask),
            handler);
        QVERIFY(report.aborted);
        QVERIFY(report.items.empty());
        QCOMPARE(handler.deleteQuestions, QList<QStringList> {files});
        QCOMPARE(dir.entries().size(), 3);

        handler.deleteAnswer = true;
        report = runFileOperation(
            deletion({dir.filePath("*.txt")}, DeleteMode::ForGood, DeleteConfirmation::Ask), handler);
        QVERIFY(!report.aborted);
        QCOMPARE(dir.entries(), QStringList {"c.doc"});
    }
};

QTEST_GUILESS_MAIN(TestFileDeletion)
#include "test_file_deletion.moc"
