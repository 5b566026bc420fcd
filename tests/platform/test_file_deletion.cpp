/*
 * Runs deletions on real files and compares the report with what is then on disk. A scripted
 * handler plays the user: it answers the confirmation, cancels after a number of items, or changes
 * files while a batch is running. In the trash, "files" holds the deleted entries and "info" one
 * .trashinfo file for each, and the two must match. The tests share one trash that is not emptied
 * between them, so those that compare its whole listing remove it first.
 */
#include <sys/stat.h>

#include <QDir>

#include <QStandardPaths>
#include <QTest>

#include "platform/file_operations.h"
#include "support/ScriptedFileHandler.h"
#include "support/TestDir.h"
#include "support/TrashHome.h"

using namespace kalvo;

namespace {

// Fields not set here keep the defaults of FileOperationRequest. The list is taken by value so
// that it can be moved into the request.
FileOperationRequest deletion(QStringList paths, DeleteMode mode, DeleteConfirmation confirmation)
{
    FileOperationRequest r;
    r.kind = FileOperationKind::Delete;
    r.sources = std::move(paths);
    r.deleteMode = mode;
    r.confirmation = confirmation;
    return r;
}

// Asks Qt anew on each call. On Linux the answer follows XDG_DATA_HOME, so it depends on the
// environment at that moment.
QString trashFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash");
}

// Hidden and System make the listing include dot files, FIFOs and broken links, so an unexpected
// leftover of such a kind shows up. The result is sorted by name, and a folder that does not exist
// gives an empty list.
QStringList trashEntries(const char* sub)
{
    return QDir(trashFolder() + QStringLiteral("/") + QString::fromLatin1(sub))
        .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// The names of the trash's information files that belong to `names` in "files".
QStringList infoNames(const QStringList& names)
{
    QStringList infos;
    for (const QString& name : names)
        infos.append(name + QStringLiteral(".trashinfo"));
    // The suffix can change the order, so sorting has to come after it is added: "x" sorts before
    // "x.2", but "x.2.trashinfo" sorts before "x.trashinfo".
    infos.sort();
    return infos;
}

// Returns the original path recorded for a trash entry, with percent escapes decoded. It stays in
// bytes, to be compared with QFile::encodeName(). A file that cannot be opened gives an empty
// array, which matches no real path.
QByteArray infoPath(const QString& trashName)
{
    QFile info(trashFolder() + QStringLiteral("/info/") + trashName + QStringLiteral(".trashinfo"));
    if (!info.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = info.readAll();
    // The newline ties the key to the start of a line, and 6 is the length of "\nPath=", so start
    // is the first byte of the value.
    const qsizetype start = text.indexOf("\nPath=") + 6;
    return QByteArray::fromPercentEncoding(text.mid(start, text.indexOf('\n', start) - start));
}

// Enough files for a batch large enough to have its information files written ahead.
QStringList createBatch(const test::TestDir& dir, int count)
{
    QStringList files;
    // Padding to three digits, as in f007.txt, makes name order equal creation order for up to
    // 1000 files; tests below rely on this when they compare lists without sorting.
    for (int i = 0; i < count; ++i)
        files.append(dir.createFile(QStringLiteral("batch/f%1.txt").arg(i, 3, 10, QChar(u'0')), "x"));
    return files;
}

} // namespace

class TestFileDeletion final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // This check must stay ahead of the removal: a failed QVERIFY leaves the function, so the
        // trash folder is not touched, and Qt Test then skips the test functions.
        QVERIFY(m_trash.isOwn());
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

        // The folder counts as one item, whatever it contains, so two paths give two reports.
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
        // Anything remembered about the trash from the first run is now out of date; the second
        // run has to create both of its subfolders again.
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

        // The failure of the first item does not end the run: the second is still tried and gets a
        // report of its own.
        QCOMPARE(report.items.size(), std::size_t(2));
        QCOMPARE(report.items[0].outcome, ItemOutcome::Failed);
        QCOMPARE(report.items[1].outcome, ItemOutcome::Failed);
        QCOMPARE(report.items[1].error.code, ErrorCode::PathAccess);
        QVERIFY(QFileInfo::exists(pipe));
    }

    void aLargeBatchNamesItsEntriesAsOneByOneAndKeepsWhatChangedMeanwhile()
    {
        QVERIFY(QDir(trashFolder()).removeRecursively());
        test::TestDir dir;
        // Entries already in the trash, and names of the batch that collide with them and
        // with each other: the first "dup.txt" and "x" go on to ".2", and "x.2" so to ".2.2".
        test::TestDir earlier;
        // These two files are trashed first, so that their names are taken when the large batch
        // arrives.
        QStringList batch {earlier.createFile("dup.txt"), earlier.createFile("x")};
        test::ScriptedFileHandler handler;
        QVERIFY(!runFileOperation(deletion(batch, DeleteMode::Trash, DeleteConfirmation::None), handler)
                     .anyFailed());
        // Indexes 0 to 79 are f000.txt to f079.txt, and the four colliding files follow as 80 to
        // 83. The checks below use these positions.
        batch = createBatch(dir, 80);
        batch << dir.createFile("one/dup.txt", "1") << dir.createFile("two/dup.txt", "2")
              << dir.createFile("one/x", "x") << dir.createFile("one/x.2", "x.2");
        // Halfway, one file goes and another becomes a FIFO, after their information may
        // have been written ahead.
        handler.meddle = [&](int finished) {
            // Acts once, when 20 items are finished, so entries 50 and 60 are still to come. A
            // QVERIFY that fails in here leaves just the lambda, though the test is still marked
            // as failed.
            if (finished != 20)
                return;
            QVERIFY(QFile::remove(batch[50]));
            // The name has to be free first, since mkfifo fails on an existing path.
            QVERIFY(QFile::remove(batch[60]));
            QVERIFY(::mkfifo(QFile::encodeName(batch[60]).constData(), 0600) == 0);
        };
        const auto report
            = runFileOperation(deletion(batch, DeleteMode::Trash, DeleteConfirmation::None), handler);

        QCOMPARE(report.items.size(), std::size_t(batch.size()));
        // Starts with the two entries trashed earlier, because the listings below cover the whole
        // trash.
        QStringList trashed {"dup.txt", "x"};
        for (std::size_t i = 0; i < report.items.size(); ++i) {
            const bool meddled = i == 50 || i == 60;
            // Failed items keep their place in the report, so index i means the same file in the
            // report and in the batch.
            QCOMPARE(report.items[i].outcome, meddled ? ItemOutcome::Failed : ItemOutcome::Done);
            if (meddled)
                continue;
            const QString name = QFileInfo(report.items[i].target).fileName();
            // The information must name the file's original path even where the entry was renamed,
            // which shows that it was paired with the right entry.
            QCOMPARE(infoPath(name), QFile::encodeName(batch[qsizetype(i)]));
            trashed.append(name);
        }
        // Read before sorting, while the last four are still in batch order. The second "dup.txt"
        // finds ".2" taken and counts on to ".3". The file named "x.2" meets the name just given
        // to "x", and the number is added to its own full name.
        QCOMPARE(trashed.mid(trashed.size() - 4), (QStringList {"dup.txt.2", "dup.txt.3", "x.2", "x.2.2"}));
        trashed.sort();
        QCOMPARE(trashEntries("files"), trashed);
        // Also shows that no information is left behind for the two entries that failed.
        QCOMPARE(trashEntries("info"), infoNames(trashed));
        // System is needed for the FIFO to be listed: f050.txt is gone, and f060.txt stays where
        // it was.
        QCOMPARE(QDir(dir.filePath("batch")).entryList(QDir::System | QDir::Files), QStringList {"f060.txt"});
    }

    void aTrashRemovedAmidABatchIsMadeAgainForTheRest_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("small batch, one by one") << 10;
        // The information of later entries may be written ahead in the trash that goes.
        QTest::newRow("large batch, information written ahead") << 80;
    }

    void aTrashRemovedAmidABatchIsMadeAgainForTheRest()
    {
        QFETCH(int, count);
        QVERIFY(QDir(trashFolder()).removeRecursively());
        test::TestDir dir;
        const QStringList batch = createBatch(dir, count);
        // Gives 2 for the batch of 10 and 20 for the batch of 80, so most of the batch follows the
        // removal.
        const int removedAt = count / 4;
        test::ScriptedFileHandler handler;
        handler.meddle = [&](int finished) {
            if (finished == removedAt)
                QVERIFY(QDir(trashFolder()).removeRecursively());
        };
        const auto report
            = runFileOperation(deletion(batch, DeleteMode::Trash, DeleteConfirmation::None), handler);

        QCOMPARE(report.items.size(), std::size_t(count));
        const ItemReport* failure = report.firstFailure();
        // The condition keeps the null pointer from being read when nothing failed; otherwise the
        // message names the file and the reason.
        QVERIFY2(!failure,
            failure ? qPrintable(failure->source + QStringLiteral(": ") + failure->error.message) : "");
        QStringList trashed;
        // Items before removedAt went away with the old trash, so just the later ones can be
        // found: 8 of 10, or 60 of 80.
        for (std::size_t i = std::size_t(removedAt); i < report.items.size(); ++i) {
            const QString name = QFileInfo(report.items[i].target).fileName();
            QCOMPARE(infoPath(name), QFile::encodeName(batch[qsizetype(i)]));
            trashed.append(name);
        }
        // No sorting is needed: the names are padded, and none collides in a trash that began
        // empty.
        QCOMPARE(trashEntries("files"), trashed);
        QCOMPARE(trashEntries("info"), infoNames(trashed));
        QCOMPARE(QDir(dir.filePath("batch")).entryList(QDir::Files), QStringList());
    }

    void aCancelledLargeBatchLeavesNoInformationWithoutItsEntry()
    {
        QVERIFY(QDir(trashFolder()).removeRecursively());
        test::TestDir dir;
        const QStringList batch = createBatch(dir, 150);
        test::ScriptedFileHandler handler;
        handler.cancelAfter = 30;
        const auto report
            = runFileOperation(deletion(batch, DeleteMode::Trash, DeleteConfirmation::None), handler);

        QVERIFY(report.aborted);
        // Items not reached before the cancel are left out of the report instead of being listed
        // as failed.
        QCOMPARE(report.items.size(), std::size_t(30));
        QStringList trashed;
        for (const ItemReport& item : report.items)
            trashed.append(QFileInfo(item.target).fileName());
        trashed.sort();
        QCOMPARE(trashEntries("files"), trashed);
        // Information written ahead for entries beyond the thirtieth has to be gone again, or this
        // list would be longer than the one above.
        QCOMPARE(trashEntries("info"), infoNames(trashed));
        QCOMPARE(QDir(dir.filePath("batch")).entryList(QDir::Files).size(), 120);
    }

    void deleteForGoodNeverFollowsALinkToAFolder()
    {
        test::TestDir dir;
        dir.createFile("keep/precious.txt", "precious");
        dir.createFile("tree/sub/a.txt", "a");
        // The two links cover both ways to meet one: inside a tree being deleted, and named
        // directly in the request. Both lead to "keep", which is not in the request.
        QVERIFY(QFile::link(dir.filePath("keep"), dir.filePath("tree/sub/link")));
        QVERIFY(QFile::link(dir.filePath("keep"), dir.filePath("listed-link")));
        test::ScriptedFileHandler handler;
        const auto report = runFileOperation(deletion({dir.filePath("tree"), dir.filePath("listed-link")},
                                                 DeleteMode::ForGood, DeleteConfirmation::None),
            handler);

        QVERIFY(!report.anyFailed());
        QCOMPARE(report.items.size(), std::size_t(2));
        // The links themselves are gone. Had either been followed, the file checked next would
        // have been lost.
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
        // Deleting for good refuses a FIFO just as the trash does, and leaves it in place.
        QCOMPARE(report.items[0].outcome, ItemOutcome::Failed);
        QVERIFY(QFileInfo::exists(pipe));
    }

    void confirmationIsAskedOnceAndNoCancelsEverything()
    {
        test::TestDir dir;
        const QStringList files {dir.createFile("a.txt"), dir.createFile("b.txt"), dir.createFile("c.doc")};
        test::ScriptedFileHandler handler;
        handler.deleteAnswer = false;
        // The pattern stands for a.txt and b.txt, and c.doc is named directly.
        auto report = runFileOperation(
            deletion({dir.filePath("*.txt"), files[2]}, DeleteMode::ForGood, DeleteConfirmation::Ask),
            handler);
        QVERIFY(report.aborted);
        QVERIFY(report.items.empty());
        // One question holding all three files: the pattern was expanded before asking, and its
        // matches were put together with the path named directly.
        QCOMPARE(handler.deleteQuestions, QList<QStringList> {files});
        QCOMPARE(dir.entries().size(), 3);

        // The same handler is used again, now with consent; c.doc is outside the pattern and has
        // to survive.
        handler.deleteAnswer = true;
        report = runFileOperation(
            deletion({dir.filePath("*.txt")}, DeleteMode::ForGood, DeleteConfirmation::Ask), handler);
        QVERIFY(!report.aborted);
        QCOMPARE(dir.entries(), QStringList {"c.doc"});
    }

private:
    // A member is constructed with the test object, before initTestCase() runs, and lasts until
    // the final test is done.
    test::TrashHome m_trash;
};

QTEST_GUILESS_MAIN(TestFileDeletion)
#include "test_file_deletion.moc"
