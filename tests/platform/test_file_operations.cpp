/*
 * Runs copies and moves through runFileOperation in real temporary folders, then compares the
 * returned report with what is on disk. A case lays out its files in a TestDir, loads a
 * ScriptedFileHandler with the answers it may need, and passes it along with a request built by
 * the helper below. The handler must be loaded before the run, because it is consulted while the
 * run goes on; its recorded questions are checked afterwards. Failures are provoked with real
 * FIFOs, removed files, overlong names and a file size limit, so the cases need a POSIX system.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <QTest>

#include "platform/file_operations.h"
#include "platform/file_system.h"
#include "support/FileSizeLimit.h"
#include "support/ScriptedFileHandler.h"
#include "support/TableRow.h"
#include "support/TestDir.h"

using namespace kalvo;

namespace {

// Far enough in the past that a copy stamped with the current time cannot match it. It has no
// fraction of a second, so a file system that stores whole seconds gives it back unchanged, and
// UTC keeps the comparison free of the local time zone.
const QDateTime OldTime(QDate(2001, 2, 3), QTime(4, 5, 6), Qt::UTC);

// With the default IntoFolder the single target names a folder that receives the sources; with
// PerItem the target at index i belongs to the source at index i. Collisions are put to the
// handler unless a case passes another mode.
FileOperationRequest request(FileOperationKind kind, QStringList sources, QStringList targets,
    TargetMode mode = TargetMode::IntoFolder, CollisionMode collision = CollisionMode::Ask)
{
    FileOperationRequest r;
    r.kind = kind;
    r.sources = std::move(sources);
    r.targets = std::move(targets);
    r.targetMode = mode;
    r.collision = collision;
    return r;
}

// Keeps the order of the report's items, so one comparison checks the number of items, their order
// and their results. Items that an aborted run left out of the report make the list shorter.
QList<ItemOutcome> outcomes(const FileOperationReport& report)
{
    QList<ItemOutcome> list;
    for (const ItemReport& item : report.items)
        list.append(item.outcome);
    return list;
}

// Temporary copies that a run must never leave behind.
QStringList leftovers(const QString& folder)
{
    // QDir::Hidden is needed because the pattern begins with a dot, and entryList leaves such
    // names out by default. A missing folder also gives an empty list, so callers have to prove by
    // other checks that the folder is there.
    return QDir(folder).entryList({".kalvo-*"}, QDir::AllEntries | QDir::Hidden | QDir::System);
}

// Uses lstat, so a link is identified by its own inode and not by that of its target. Returns 0 on
// failure. Two numbers are comparable only within one file system.
ino_t inodeOf(const QString& path)
{
    // The struct keyword is required: the function stat hides the type of the same name.
    struct stat info { };
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

// A FIFO has a name like a file, but a plain blocking open for reading waits until a writer
// appears. Code that opened one as a source would hang here instead of failing.
bool makeFifo(const QString& path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

} // namespace

// Qt Test calls the private slots one by one, and a slot ending in _data supplies the rows for the
// slot without that ending. The slots build their own folder and handler, so no state passes
// between them and their order does not matter.
class TestFileOperations final : public QObject {
    Q_OBJECT

private slots:
    void copyKeepsContentsTimeAndPermissions()
    {
        test::TestDir dir;
        const QString source = dir.createFile("a.txt", "contents", OldTime);
        // This is mode 0640. A new file under the common umask 022 would get 0644, so a copy that
        // was not given the source's permissions would show up.
        QVERIFY(QFile::setPermissions(source, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        test::ScriptedFileHandler handler;
        // The folder "out" does not exist yet, so the run has to ask for it before it can copy.
        handler.folderAnswers = {CreateFolderAnswer::Create};
        const auto report
            = runFileOperation(request(FileOperationKind::Copy, {source}, {dir.filePath("out")}), handler);

        QCOMPARE(outcomes(report), QList {ItemOutcome::Done});
        QCOMPARE(report.items[0].target, dir.filePath("out/a.txt"));
        QCOMPARE(handler.folderQuestions, QStringList {dir.filePath("out")});
        QCOMPARE(dir.read("out/a.txt"), QByteArray("contents"));
        const QFileInfo copy(dir.filePath("out/a.txt"));
        QCOMPARE(copy.lastModified().toUTC(), OldTime);
        QCOMPARE(copy.permissions(), QFileInfo(source).permissions());
        // Equality alone would also hold if both files were readable by others, so this pins down
        // that the right is really missing.
        QCOMPARE(copy.permissions() & QFile::ReadOther, QFile::Permissions());
        QCOMPARE(dir.read("a.txt"), QByteArray("contents"));
        QVERIFY(leftovers(dir.filePath("out")).isEmpty());
        QVERIFY(!handler.unexpected);
    }

    // Answers are used up in the order of the collisions. An "All" answer also settles the later
    // ones, which is why the number of questions can be lower than the number of files.
    void existingTargetsAreReplacedOnlyByTheAnswer_data()
    {
        QTest::addColumn<QList<ReplaceAnswer>>("answers");
        QTest::addColumn<QByteArray>("result");
        QTest::addColumn<int>("questions");
        QTest::addColumn<bool>("aborted");
        using A = ReplaceAnswer;
        // Three sources "new1".."new3" over targets "old1".."old3"; the result lists the
        // first byte of each target afterwards.
        test::addRow(
            "replace/skip/replace", QList {A::Replace, A::Skip, A::Replace}, QByteArray("non"), 3, false);
        // The skip keeps "old1"; ReplaceAll then covers the second and third files without a third
        // question, giving "o", "n", "n".
        test::addRow("replace all", QList {A::Skip, A::ReplaceAll}, QByteArray("onn"), 2, false);
        test::addRow("skip all", QList {A::Replace, A::SkipAll}, QByteArray("noo"), 2, false);
        // Cancelling does not undo the finished first file, so its "n" stays. The second and third
        // targets keep their "o".
        test::addRow("cancel", QList {A::Replace, A::Cancel}, QByteArray("noo"), 2, true);
    }

    void existingTargetsAreReplacedOnlyByTheAnswer()
    {
        QFETCH(QList<ReplaceAnswer>, answers);
        QFETCH(QByteArray, result);
        QFETCH(int, questions);
        QFETCH(bool, aborted);
        test::TestDir dir;
        QStringList sources;
        for (const char* name : {"1", "2", "3"}) {
            // Source and target contents differ in their first byte, so one letter per file tells
            // which version survived.
            sources.append(dir.createFile(QStringLiteral("src/") + name, "new"));
            dir.createFile(QStringLiteral("dst/") + name, "old");
        }
        test::ScriptedFileHandler handler;
        handler.replaceAnswers.assign(answers.begin(), answers.end());
        const auto report
            = runFileOperation(request(FileOperationKind::Copy, sources, {dir.filePath("dst")}), handler);

        QByteArray firstBytes;
        for (const char* name : {"1", "2", "3"})
            firstBytes += dir.read(QStringLiteral("dst/") + name).left(1);
        QCOMPARE(firstBytes, result);
        QCOMPARE(handler.replaceQuestions.size(), questions);
        QCOMPARE(report.aborted, aborted);
        // A skipped item still counts as reported, but the item at which the user cancelled and
        // those after it do not: one item for the cancel row, three for the others.
        QCOMPARE(report.items.size(), std::size_t(aborted ? 1 : 3));
        QVERIFY(!report.anyFailed());
        QVERIFY(leftovers(dir.filePath("dst")).isEmpty());
    }

    // The number goes before the extension and counts up from 2. With "a.txt" and "a (2).txt"
    // taken, the copy has to become "a (3).txt", and neither existing file may change.
    void renameOnCollisionTakesTheNextFreeName()
    {
        test::TestDir dir;
        const QString source = dir.createFile("a.txt", "new");
        dir.createFile("dst/a.txt", "old");
        dir.createFile("dst/a (2).txt", "old 2");
        const QString hidden = dir.createFile(".profile", "dot");
        test::ScriptedFileHandler handler;
        auto report = runFileOperation(request(FileOperationKind::Copy, {source}, {dir.filePath("dst")},
                                           TargetMode::IntoFolder, CollisionMode::RenameNew),
            handler);
        QCOMPARE(outcomes(report), QList {ItemOutcome::Done});
        QCOMPARE(report.items[0].target, dir.filePath("dst/a (3).txt"));
        QCOMPARE(dir.read("dst/a (3).txt"), QByteArray("new"));
        QCOMPARE(dir.read("dst/a.txt"), QByteArray("old"));

        // A copy onto itself takes a free name beside the source; a leading dot is no extension.
        report = runFileOperation(request(FileOperationKind::Copy, {hidden, source}, {hidden, source},
                                      TargetMode::PerItem, CollisionMode::RenameNew),
            handler);
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(outcomes(report), (QList {ItemOutcome::Done, ItemOutcome::Done}));
        QCOMPARE(report.items[0].target, dir.filePath(".profile (2)"));
        QCOMPARE(report.items[1].target, dir.filePath("a (2).txt"));
        QCOMPARE(dir.read("a (2).txt"), QByteArray("new"));
        QVERIFY(handler.replaceQuestions.isEmpty());
    }

    // The target folder is the one that holds the source, so the resulting target path is the
    // source itself. Asking would be pointless, since replacing would mean overwriting the data
    // about to be read; the run has to report TargetExists on its own.
    void copyingAFileOntoItselfFailsWithoutAQuestion()
    {
        test::TestDir dir;
        const QString source = dir.createFile("a.txt", "data");
        test::ScriptedFileHandler handler;
        const auto report
            = runFileOperation(request(FileOperationKind::Copy, {source}, {dir.path()}), handler);
        QCOMPARE(outcomes(report), QList {ItemOutcome::Failed});
        QCOMPARE(report.items[0].error.code, ErrorCode::TargetExists);
        QCOMPARE(dir.read("a.txt"), QByteArray("data"));
        QVERIFY(handler.replaceQuestions.isEmpty());
    }

    void aMissingTargetFolderIsAskedForOnce_data()
    {
        QTest::addColumn<CreateFolderAnswer>("answer");
        QTest::addColumn<QList<ItemOutcome>>("expected");
        QTest::addColumn<bool>("created");
        test::addRow(
            "create", CreateFolderAnswer::Create, QList {ItemOutcome::Done, ItemOutcome::Done}, true);
        test::addRow(
            "skip", CreateFolderAnswer::Skip, QList {ItemOutcome::Skipped, ItemOutcome::Skipped}, false);
        // Cancel expects an empty list: the question comes before the first item is settled, so
        // neither source gets an entry.
        test::addRow("cancel", CreateFolderAnswer::Cancel, QList<ItemOutcome> {}, false);
    }

    void aMissingTargetFolderIsAskedForOnce()
    {
        QFETCH(CreateFolderAnswer, answer);
        QFETCH(QList<ItemOutcome>, expected);
        QFETCH(bool, created);
        test::TestDir dir;
        const QStringList sources {dir.createFile("a", "1"), dir.createFile("b", "2")};
        test::ScriptedFileHandler handler;
        handler.folderAnswers = {answer};
        // Two levels are missing, yet the single question has to name the full path, and Create
        // has to make both levels.
        const QString folder = dir.filePath("new/deeper");
        const auto report = runFileOperation(request(FileOperationKind::Copy, sources, {folder}), handler);

        QCOMPARE(outcomes(report), expected);
        QCOMPARE(handler.folderQuestions, QStringList {folder});
        // Checks the second source's copy, which shows that the one answer held for the items
        // after the first as well.
        QCOMPARE(QFileInfo::exists(folder + "/b"), created);
        QCOMPARE(report.aborted, answer == CreateFolderAnswer::Cancel);
        QVERIFY(!handler.unexpected);
    }

    // The folder "folder.txt" and the FIFO "pipe.txt" match the pattern by name but are not
    // regular files, while "three.doc" fails the pattern itself.
    void aPatternTakesRegularFilesOnly()
    {
        test::TestDir dir;
        dir.createFile("src/one.txt", "1");
        dir.createFile("src/two.txt", "2");
        dir.createFile("src/three.doc", "3");
        dir.createFile("src/folder.txt/inner.txt", "4");
        QVERIFY(makeFifo(dir.filePath("src/pipe.txt")));
        QVERIFY(createFolder(dir.filePath("dst")).ok());
        test::ScriptedFileHandler handler;
        const auto report = runFileOperation(
            request(FileOperationKind::Copy, {dir.filePath("src/*.txt")}, {dir.filePath("dst")}), handler);

        // The one pattern becomes one item per matching file. Matches of another kind yield no
        // item at all, not a failed or skipped one.
        QCOMPARE(outcomes(report), (QList {ItemOutcome::Done, ItemOutcome::Done}));
        // QDir::System is there so that a wrongly created FIFO would appear in the listing.
        QCOMPARE(QDir(dir.filePath("dst")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
            (QStringList {"one.txt", "two.txt"}));
    }

    void foldersAreCopiedWholeWithoutFollowingLinks()
    {
        test::TestDir dir;
        dir.createFile("tree/a.txt", "a", OldTime);
        dir.createFile("tree/sub/.hidden", "h");
        dir.createFile("outside/big.bin", "not to be copied");
        // The link leads out of the tree. Following it would bring "big.bin" into the copy.
        QVERIFY(QFile::link(dir.filePath("outside"), dir.filePath("tree/link")));
        QVERIFY(makeFifo(dir.filePath("tree/sub/pipe")));
        QVERIFY(createFolder(dir.filePath("dst")).ok());
        test::ScriptedFileHandler handler;
        const auto report = runFileOperation(
            request(FileOperationKind::Copy, {dir.filePath("tree")}, {dir.filePath("dst")}), handler);

        // The FIFO cannot be copied and is reported with its folder; the rest is there.
        QCOMPARE(outcomes(report), QList {ItemOutcome::Failed});
        // The tree is a single item, but its error names the entry inside it that caused the
        // failure.
        QCOMPARE(report.items[0].error.path, dir.filePath("tree/sub/pipe"));
        QCOMPARE(dir.read("dst/tree/a.txt"), QByteArray("a"));
        QCOMPARE(QFileInfo(dir.filePath("dst/tree/a.txt")).lastModified().toUTC(), OldTime);
        QCOMPARE(dir.read("dst/tree/sub/.hidden"), QByteArray("h"));
        QVERIFY(QFileInfo(dir.filePath("dst/tree/link")).isSymLink());
        QCOMPARE(QFileInfo(dir.filePath("dst/tree/link")).symLinkTarget(), dir.filePath("outside"));
        QVERIFY(!QFileInfo::exists(dir.filePath("dst/tree/sub/pipe")));
    }

    // The target would be "tree/tree", inside the folder being read. A copy that went ahead could
    // meet its own output and descend into it again and again, so the run must refuse before
    // creating anything.
    void aFolderIsNeverCopiedIntoItself()
    {
        test::TestDir dir;
        dir.createFile("tree/a.txt", "a");
        test::ScriptedFileHandler handler;
        const auto report = runFileOperation(
            request(FileOperationKind::Copy, {dir.filePath("tree")}, {dir.filePath("tree")}), handler);
        QCOMPARE(outcomes(report), QList {ItemOutcome::Failed});
        QVERIFY(!QFileInfo::exists(dir.filePath("tree/tree")));
    }

    // The trigger names the trouble that the test slot sets up. The first three rows concern a
    // path that cannot be used; the last fails while data is being written, hence the different
    // code.
    void aFailedCopyLeavesTheTargetIntact_data()
    {
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<ErrorCode>("code");
        test::addRow("fifo source", QStringLiteral("fifo"), ErrorCode::PathAccess);
        test::addRow("vanished source", QStringLiteral("vanished"), ErrorCode::PathAccess);
        test::addRow("name too long", QStringLiteral("long"), ErrorCode::PathAccess);
        test::addRow("disk full while replacing", QStringLiteral("full"), ErrorCode::Other);
    }

    void aFailedCopyLeavesTheTargetIntact()
    {
        QFETCH(QString, trigger);
        QFETCH(ErrorCode, code);
        test::TestDir dir;
        const QString source = dir.filePath("src/a.txt");
        QString target = dir.createFile("dst/a.txt", "old target");
        // For "vanished" neither the source nor its folder is made. The "long" and "full" rows get
        // a 256 KiB source, so what fails there is the target side.
        if (trigger == "fifo")
            QVERIFY(createFolder(dir.filePath("src")).ok() && makeFifo(source));
        else if (trigger != "vanished")
            dir.createFile("src/a.txt", QByteArray(256 * 1024, 'n'));
        if (trigger == "long")
            target = dir.filePath("dst/" + QString(300, u'x'));
        test::ScriptedFileHandler handler;
        // Agreeing to the replacement matters for the "full" row: the old file has to survive even
        // though the user allowed it to be overwritten.
        handler.replaceAnswers = {ReplaceAnswer::Replace};
        FileOperationReport report;
        {
            // The inner block confines the limit to the run itself. With 4096 bytes allowed, the
            // 262144 byte source breaks off part-way; the other rows run without a limit.
            test::FileSizeLimit limit(trigger == "full" ? 4096 : RLIM_INFINITY);
            report = runFileOperation(
                request(FileOperationKind::Copy, {source}, {target}, TargetMode::PerItem), handler);
        }
        QCOMPARE(outcomes(report), QList {ItemOutcome::Failed});
        QCOMPARE(report.items[0].error.code, code);
        QVERIFY(!report.items[0].error.message.isEmpty());
        QCOMPARE(dir.read("dst/a.txt"), QByteArray("old target"));
        // Hidden entries are listed too, so this also catches a temporary copy left beside the
        // target.
        QCOMPARE(QDir(dir.filePath("dst")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList {"a.txt"});
    }

    // Unlike the replacing case above, there is no earlier target here. After the failure the
    // folder must be completely empty, with neither a partial "a.txt" nor a hidden temporary file.
    void aCopyCutOffByAFullDiskLeavesNoFileBehind()
    {
        test::TestDir dir;
        const QString source = dir.createFile("src/a.txt", QByteArray(256 * 1024, 'n'));
        QVERIFY(createFolder(dir.filePath("dst")).ok());
        test::ScriptedFileHandler handler;
        FileOperationReport report;
        {
            test::FileSizeLimit limit(4096);
            report = runFileOperation(
                request(FileOperationKind::Copy, {source}, {dir.filePath("dst/a.txt")}, TargetMode::PerItem),
                handler);
        }
        QCOMPARE(outcomes(report), QList {ItemOutcome::Failed});
        QCOMPARE(report.items[0].error.code, ErrorCode::Other);
        QVERIFY(QDir(dir.filePath("dst")).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
        QCOMPARE(dir.read("src/a.txt").size(), 256 * 1024);
    }

    void moveWithinAFileSystemRenamesAndNeverReplaces()
    {
        test::TestDir dir;
        const QString a = dir.createFile("a.txt", "a");
        const QString b = dir.createFile("b.txt", "b");
        dir.createFile("dst/b.txt", "kept");
        // Taken before the move, while the source still exists. Finding the same inode under the
        // new name proves a rename, since a copy would be a new file with its own inode.
        const ino_t inode = inodeOf(a);
        test::ScriptedFileHandler handler;
        handler.replaceAnswers = {ReplaceAnswer::Skip};
        const auto report
            = runFileOperation(request(FileOperationKind::Move, {a, b}, {dir.filePath("dst")}), handler);

        QCOMPARE(outcomes(report), (QList {ItemOutcome::Done, ItemOutcome::Skipped}));
        QCOMPARE(inodeOf(dir.filePath("dst/a.txt")), inode);
        QVERIFY(!QFileInfo::exists(a));
        // A skipped move must leave its source where it was; removing it would lose the data, as
        // the target holds something else.
        QCOMPARE(dir.read("b.txt"), QByteArray("b"));
        QCOMPARE(dir.read("dst/b.txt"), QByteArray("kept"));
    }

    void aMoveMeddledWithHalfwayReportsEachItemAsItStands()
    {
        test::TestDir dir;
        QStringList sources;
        // Ten files leave untouched ones on both sides of the three that are changed, so the run
        // must also carry on after the trouble.
        for (int i = 0; i < 10; ++i)
            sources.append(dir.createFile(QStringLiteral("src/a%1.txt").arg(i), "a"));
        QVERIFY(createFolder(dir.filePath("dst")).ok());
        test::ScriptedFileHandler handler;
        handler.replaceAnswers = {ReplaceAnswer::Skip};
        // After three files: one source goes, one target appears, one source becomes a FIFO.
        handler.meddle = [&](int finished) {
            // Acts once, when a0 to a2 are finished. The entries changed are a5 to a7, which are
            // still ahead at that point, so anything the run learned about them beforehand is out
            // of date.
            if (finished != 3)
                return;
            QVERIFY(QFile::remove(sources[5]));
            dir.createFile("dst/a6.txt", "other");
            QVERIFY(QFile::remove(sources[7]) && makeFifo(sources[7]));
        };
        const auto report
            = runFileOperation(request(FileOperationKind::Move, sources, {dir.filePath("dst")}), handler);

        const auto done = ItemOutcome::Done;
        // By index: 5 fails because its source is gone, 6 is skipped by the scripted answer
        // because a target appeared, and 7 fails because it is now a FIFO. The other seven move
        // normally.
        QCOMPARE(outcomes(report),
            (QList {done, done, done, done, done, ItemOutcome::Failed, ItemOutcome::Skipped,
                ItemOutcome::Failed, done, done}));
        QCOMPARE(report.items[5].error.code, ErrorCode::PathAccess);
        QCOMPARE(handler.replaceQuestions, QStringList {dir.filePath("dst/a6.txt")});
        QCOMPARE(dir.read("dst/a6.txt"), QByteArray("other"));
        // QDir::System makes the FIFO visible. The skipped a6 and the refused a7 are all that may
        // remain.
        QCOMPARE(QDir(dir.filePath("src")).entryList(QDir::System | QDir::Files),
            (QStringList {"a6.txt", "a7.txt"}));
        // Seven moved files plus the foreign "a6.txt" make eight.
        QCOMPARE(QDir(dir.filePath("dst")).entryList(QDir::Files).size(), 8);
        QVERIFY(!handler.unexpected);
    }

    // The existing "dst/tree" rules out a plain rename of the folder, so its contents have to be
    // merged: "a.txt" is new there and "b.txt" collides. The source folder must be gone at the
    // end, and the whole merge counts as one item.
    void moveOfAFolderMergesIntoAnExistingOne()
    {
        test::TestDir dir;
        dir.createFile("tree/a.txt", "a");
        dir.createFile("tree/b.txt", "new b");
        dir.createFile("dst/tree/b.txt", "old b");
        test::ScriptedFileHandler handler;
        handler.replaceAnswers = {ReplaceAnswer::Replace};
        const auto report = runFileOperation(
            request(FileOperationKind::Move, {dir.filePath("tree")}, {dir.filePath("dst")}), handler);

        QCOMPARE(outcomes(report), QList {ItemOutcome::Done});
        QCOMPARE(dir.read("dst/tree/a.txt"), QByteArray("a"));
        QCOMPARE(dir.read("dst/tree/b.txt"), QByteArray("new b"));
        QVERIFY(!QFileInfo::exists(dir.filePath("tree")));
    }

    void moveAcrossFileSystemsCopiesAndThenRemovesTheSource()
    {
        // On Linux /dev/shm is normally a file system in memory, separate from the one with the
        // temporary folder. The QTemporaryDir removes its folder when it goes out of scope.
        QTemporaryDir other(QStringLiteral("/dev/shm/kalvo-test-XXXXXX"));
        test::TestDir dir;
        struct stat a {
        }, b {};
        // The checks run from left to right, so the device numbers are compared only after both
        // stat calls have filled them in. Equal numbers mean one file system, where the move would
        // be a rename and prove nothing.
        if (!other.isValid() || ::stat("/dev/shm", &a) != 0 || ::stat(QFile::encodeName(dir.path()), &b) != 0
            || a.st_dev == b.st_dev)
            QSKIP("No second file system to move to");
        const QString file = dir.createFile("tree/a.txt", "moved", OldTime);
        test::ScriptedFileHandler handler;
        const auto report = runFileOperation(
            request(FileOperationKind::Move, {dir.filePath("tree")}, {other.path()}), handler);

        QCOMPARE(outcomes(report), QList {ItemOutcome::Done});
        QFile moved(other.filePath("tree/a.txt"));
        QVERIFY(moved.open(QIODevice::ReadOnly));
        QCOMPARE(moved.readAll(), QByteArray("moved"));
        // A rename keeps the time by itself, but a copy gets a new one, so the old time has to be
        // carried over explicitly.
        QCOMPARE(QFileInfo(moved).lastModified().toUTC(), OldTime);
        QVERIFY(!QFileInfo::exists(dir.filePath("tree")));
    }

    void oneTargetPerSourceAndAMismatchFails()
    {
        test::TestDir dir;
        const QStringList sources {dir.createFile("a", "1"), dir.createFile("b", "2")};
        test::ScriptedFileHandler handler;
        // Needed for "x", the missing parent of the first target; the second target lies in a
        // folder that exists.
        handler.folderAnswers = {CreateFolderAnswer::Create};
        auto report
            = runFileOperation(request(FileOperationKind::Copy, sources,
                                   {dir.filePath("x/first"), dir.filePath("second")}, TargetMode::PerItem),
                handler);
        QCOMPARE(outcomes(report), (QList {ItemOutcome::Done, ItemOutcome::Done}));
        QCOMPARE(dir.read("x/first"), QByteArray("1"));
        QCOMPARE(dir.read("second"), QByteArray("2"));

        // Two sources but one target: the first pair is still copied, and the source without a
        // partner fails instead of the whole request being refused.
        report = runFileOperation(
            request(FileOperationKind::Copy, sources, {dir.filePath("third")}, TargetMode::PerItem), handler);
        QCOMPARE(outcomes(report), (QList {ItemOutcome::Done, ItemOutcome::Failed}));
    }

    void cancelStopsBetweenItems()
    {
        test::TestDir dir;
        QStringList sources;
        for (int i = 0; i < 5; ++i)
            sources.append(dir.createFile(QString::number(i), "x"));
        QVERIFY(createFolder(dir.filePath("dst")).ok());
        test::ScriptedFileHandler handler;
        handler.cancelAfter = 2;
        const auto report
            = runFileOperation(request(FileOperationKind::Copy, sources, {dir.filePath("dst")}), handler);
        QVERIFY(report.aborted);
        // The three items never started are absent from the report, not listed as skipped, and the
        // two finished copies stay.
        QCOMPARE(outcomes(report), (QList {ItemOutcome::Done, ItemOutcome::Done}));
        QCOMPARE(QDir(dir.filePath("dst")).entryList(QDir::Files), (QStringList {"0", "1"}));
    }
};

// The guiless main sets up a QCoreApplication, so no display is needed. The moc include after it
// is required because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestFileOperations)
#include "test_file_operations.moc"
