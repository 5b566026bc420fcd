/*
 * Tests folder synchronisation from comparison to copying. Two temporary trees are scanned into
 * collections, compareFileCollections sorts their differences into groups, each row gets an
 * action, and syncCopyRequest turns the choices into a request that runFileOperation carries out.
 * A scripted handler answers the questions in the order they come, so the tests depend on the row
 * order that the comparison yields. Afterwards the files on disk, the questions asked and often a
 * second comparison are checked.
 */
#include <QTest>

#include "platform/file_operations.h"
#include "support/FileSizeLimit.h"
#include "support/ScriptedFileHandler.h"
#include "support/TestDir.h"
#include "tools/file_stamps.h"
#include "tools/folder_sync.h"

using namespace kalvo;
using namespace kalvo::test;

namespace {

// Base time for the stamps; tests add seconds to it to make a file newer.
constexpr qint64 T = 1700000000;

const char* groupName(SyncGroup group)
{
    // Indexed by the enum's value, so the order must follow SyncGroup; a new group needs its name
    // at the same place.
    static const char* names[]
        = {"LeftOnly", "LeftNewer", "LeftBigger", "RightOnly", "RightNewer", "RightBigger"};
    return names[int(group)];
}

// Two folders that differ in every way the comparison tells apart.
struct TwoTrees {
    TestDir left;
    TestDir right;

    TwoTrees()
    {
        put(left, "only-left.txt", "L", T);
        put(left, "Sub/deep.txt", "deep", T);
        // The star is part of a real file name. a.txt and b.txt on the right show whether it was
        // ever treated as a wildcard.
        put(left, "a*b.txt", "star", T);
        put(right, "a.txt", "not to be touched", T);
        put(right, "b.txt", "not to be touched", T);
        // Newer but smaller: the time decides.
        put(left, "newer.txt", "abc", T + 100);
        put(right, "newer.txt", "0123456789", T);
        // Equal times, so the size decides: six bytes against three.
        put(left, "bigger.txt", "bigger", T);
        put(right, "bigger.txt", "big", T);
        put(left, "right-newer.txt", "old", T);
        put(right, "right-newer.txt", "new", T + 50);
        put(left, "right-bigger.txt", "ab", T);
        put(right, "right-bigger.txt", "abcd", T);
        // Alike whatever the contents, and whatever the parts of a second.
        put(left, "same.txt", "aaa", T);
        put(right, "same.txt", "bbb", T);
        put(left, "subsecond.txt", "s", T);
        put(right, "subsecond.txt", "s", T, 500000000);
        // The folder names differ only in case, so these are two unrelated files and each counts
        // as present on one side only.
        put(left, "Photos/a.jpg", "photo", T);
        put(right, "photos/a.jpg", "photo", T);
        put(right, "only-right.txt", "R", T);
    }

    static void put(const TestDir& dir, const char* name, const QByteArray& bytes, qint64 secs, long ns = 0)
    {
        const QString path = dir.createFile(QString::fromLatin1(name), bytes);
        // Access and modification get the same time. A failed QVERIFY leaves only this helper; the
        // calling test runs on.
        QVERIFY(setStamps(path, secs, secs, ns));
    }

    // Scans both trees anew on each call, so it can be used again after a copy to see what still
    // differs.
    FolderComparison compare() const
    {
        FileCollection leftFiles;
        FileCollection rightFiles;
        createFileCollection(leftFiles, left.path(), true, QStringLiteral("*.*"));
        createFileCollection(rightFiles, right.path(), true, QStringLiteral("*.*"));
        return compareFileCollections(leftFiles, rightFiles);
    }

    static QStringList rowsOf(const FolderComparison& comparison)
    {
        QStringList rows;
        for (const SyncRow& row : comparison.rows)
            rows.append(QString::fromLatin1(groupName(row.group)) + u' ' + row.key);
        return rows;
    }
};

// The proposed action of every row, but those named in `changed`.
std::vector<SyncChoice> choicesOf(
    const FolderComparison& comparison, const QHash<QString, SyncAction>& changed = {})
{
    std::vector<SyncChoice> choices;
    // Row order is kept, and with it the order of copying and of the questions asked. A key in the
    // map overrides the action; other rows get the one proposed for their group.
    for (const SyncRow& row : comparison.rows)
        choices.push_back({row.key, changed.value(row.key, proposedAction(row.group))});
    return choices;
}

} // namespace

class TestFolderSync final : public QObject {
    Q_OBJECT

private slots:
    void sortsEveryDifferenceIntoItsGroup()
    {
        TwoTrees trees;
        const FolderComparison comparison = trees.compare();
        // Groups come in enum order. Within a group the rows run opposite to the scan: a*b.txt is
        // scanned first and Sub/deep.txt last, so Sub/deep.txt leads.
        QCOMPARE(TwoTrees::rowsOf(comparison),
            (QStringList {"LeftOnly Sub/deep.txt", "LeftOnly Photos/a.jpg", "LeftOnly only-left.txt",
                "LeftOnly a*b.txt", "LeftNewer newer.txt", "LeftBigger bigger.txt", "RightOnly photos/a.jpg",
                "RightOnly only-right.txt", "RightOnly b.txt", "RightOnly a.txt",
                "RightNewer right-newer.txt", "RightBigger right-bigger.txt"}));
        // same.txt and subsecond.txt: equal size and equal whole second are enough, the contents
        // are not read.
        QCOMPARE(comparison.identical, 2);
        const SyncRow& newer = comparison.rows[4];
        QCOMPARE(newer.left->size, 3);
        QCOMPARE(newer.right->modified, T);
        // A row for a file on one side has no value for the other, so test it before use.
        QVERIFY(!comparison.rows[0].right);
        QCOMPARE(proposedAction(SyncGroup::LeftBigger), SyncAction::CopyLeftToRight);
        QCOMPARE(proposedAction(SyncGroup::RightOnly), SyncAction::CopyRightToLeft);
    }

    void countsDownTheEntriesStillToSort()
    {
        TwoTrees trees;
        FileCollection left;
        FileCollection right;
        createFileCollection(left, trees.left.path(), false, QStringLiteral("*.*"));
        createFileCollection(right, trees.right.path(), false, QStringLiteral("*.*"));
        std::vector<qsizetype> told;
        compareFileCollections(left, right, [&told](qsizetype toSort) { told.push_back(toSort); });
        // Eight files on the left, six of them paired, nine on the right.
        QCOMPARE(left.count(), 8);
        QCOMPARE(right.count(), 9);
        // One call for each of the 8 left files, then one for each of the 3 right files without a
        // partner. A pair settles two entries at once: 2 + 6 * 2 + 3 makes the 17 entries.
        QCOMPARE(told.size(), std::size_t(8 + 3));
        QCOMPARE(told.front(), 9 + 7);
        QCOMPARE(told.back(), 0);
        // Read backwards the numbers must be ascending, so the count never goes up.
        QVERIFY(std::is_sorted(told.rbegin(), told.rend()));
    }

    void copiesBothWaysToTheSameRelativePathsAndAsksBeforeReplacing()
    {
        TwoTrees trees;
        const FolderComparison before = trees.compare();
        // A right-only row copied to the right has no source: that copy fails alone.
        const FileOperationRequest request = syncCopyRequest(trees.left.path(), trees.right.path(),
            choicesOf(
                before, {{"only-right.txt", SyncAction::CopyLeftToRight}, {"b.txt", SyncAction::None}}));
        ScriptedFileHandler handler;
        // Answers are used up in row order: newer.txt and right-newer.txt are replaced, bigger.txt
        // and right-bigger.txt are skipped.
        handler.replaceAnswers
            = {ReplaceAnswer::Replace, ReplaceAnswer::Skip, ReplaceAnswer::Replace, ReplaceAnswer::Skip};
        handler.folderAnswers
            = {CreateFolderAnswer::Create, CreateFolderAnswer::Create, CreateFolderAnswer::Create};
        const FileOperationReport report = runFileOperation(request, handler);

        QVERIFY(!handler.unexpected);
        QCOMPARE(handler.replaceQuestions,
            (QStringList {trees.right.filePath("newer.txt"), trees.right.filePath("bigger.txt"),
                trees.left.filePath("right-newer.txt"), trees.left.filePath("right-bigger.txt")}));
        // Photos is asked for on the right although photos exists there, because the case differs.
        QCOMPARE(handler.folderQuestions,
            (QStringList {
                trees.right.filePath("Sub"), trees.right.filePath("Photos"), trees.left.filePath("photos")}));
        const ItemReport* failure = report.firstFailure();
        // Stops the test here if nothing failed, before the pointer is used.
        QVERIFY(failure);
        QCOMPARE(failure->source, trees.left.filePath("only-right.txt"));
        QCOMPARE(trees.right.read("Sub/deep.txt"), QByteArray("deep"));
        QCOMPARE(trees.right.read("a*b.txt"), QByteArray("star"));
        QCOMPARE(trees.right.read("a.txt"), QByteArray("not to be touched"));
        // Replaced by the newer file even though it is the smaller one.
        QCOMPARE(trees.right.read("newer.txt"), QByteArray("abc"));
        // Skipped, so the old contents remain.
        QCOMPARE(trees.right.read("bigger.txt"), QByteArray("big"));
        QCOMPARE(trees.left.read("right-newer.txt"), QByteArray("new"));
        QCOMPARE(trees.left.read("right-bigger.txt"), QByteArray("ab"));
        QCOMPARE(trees.left.read("photos/a.jpg"), QByteArray("photo"));
        QVERIFY(!QFileInfo::exists(trees.left.filePath("b.txt")));

        // The copies keep their sources' times, so they are alike now.
        QCOMPARE(TwoTrees::rowsOf(trees.compare()),
            (QStringList {"LeftBigger bigger.txt", "RightOnly only-right.txt", "RightOnly b.txt",
                "RightBigger right-bigger.txt"}));
    }

    void aCopyThatFailsOrIsCancelledHalfwayLeavesNoHalfFile_data()
    {
        QTest::addColumn<bool>("fullDisk");
        QTest::addColumn<QStringList>("copied");
        // A failed file does not stop the run, so last.txt still arrives; cancelling does stop it,
        // so only first.txt is there.
        QTest::newRow("disk full at the big file") << true << QStringList {"first.txt", "last.txt"};
        QTest::newRow("cancelled after the first file") << false << QStringList {"first.txt"};
    }

    void aCopyThatFailsOrIsCancelledHalfwayLeavesNoHalfFile()
    {
        QFETCH(bool, fullDisk);
        QFETCH(QStringList, copied);
        TestDir left;
        TestDir right;
        TwoTrees::put(left, "first.txt", "1", T);
        // Four times the size limit set below, so the copy breaks off partway. The later time
        // makes the row propose left to right.
        TwoTrees::put(left, "big.bin", QByteArray(256 * 1024, 'n'), T + 10);
        TwoTrees::put(right, "big.bin", "old contents", T);
        TwoTrees::put(left, "last.txt", "3", T);
        FileCollection leftFiles;
        FileCollection rightFiles;
        createFileCollection(leftFiles, left.path(), false, QStringLiteral("*.*"));
        createFileCollection(rightFiles, right.path(), false, QStringLiteral("*.*"));
        // The rows are last.txt, first.txt (left only) and big.bin (newer); the big file goes second.
        const FolderComparison comparison = compareFileCollections(leftFiles, rightFiles);
        std::vector<SyncChoice> choices = choicesOf(comparison);
        // Moves last.txt to the end, giving first.txt, big.bin, last.txt. The big file then has
        // one copy before it and one after it, which lets the test tell a failure from a cancel.
        std::rotate(choices.begin(), choices.begin() + 1, choices.end());
        QCOMPARE(choices[1].key, QStringLiteral("big.bin"));

        ScriptedFileHandler handler;
        handler.replaceAnswers = {ReplaceAnswer::Replace};
        // One file is let through before the cancel; -1 means no cancel.
        handler.cancelAfter = fullDisk ? -1 : 1;
        FileOperationReport report;
        {
            // The limit covers only this block, so the checks afterwards run without it. The other
            // row uses the same path with no limit in force.
            FileSizeLimit limit(fullDisk ? 64 * 1024 : RLIM_INFINITY);
            QVERIFY(limit.isActive());
            report = runFileOperation(syncCopyRequest(left.path(), right.path(), choices), handler);
        }
        QCOMPARE(report.anyFailed(), fullDisk);
        // A failed file and a cancelled run are reported apart: each row sets exactly one of the
        // two flags.
        QCOMPARE(report.aborted, !fullDisk);
        // The old file must survive whole in both cases, so the new bytes may not be written
        // straight over it.
        QCOMPARE(right.read("big.bin"), QByteArray("old contents"));
        // The full listing also shows that no temporary file was left behind.
        QCOMPARE(right.entries(), QStringList {"big.bin"} + copied);
    }

    void describesEachSideOfARow_data()
    {
        QTest::addColumn<bool>("present");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("text");
        // The state word goes before the date, followed by a colon; with an empty word both
        // disappear. The date is day first and the size is not grouped.
        QTest::newRow("with state") << true << "newer"
                                    << "Docs/a.txt (newer:  05.03.2004 14:07:09,  12345 Bytes)";
        QTest::newRow("one side only") << true << ""
                                       << "Docs/a.txt (05.03.2004 14:07:09,  12345 Bytes)";
        // With no file the path is dropped too, and only the given word appears in angle brackets.
        QTest::newRow("missing") << false << ""
                                 << "<missing>";
    }

    void describesEachSideOfARow()
    {
        QFETCH(bool, present);
        QFETCH(QString, word);
        QFETCH(QString, text);
        // The tests run in UTC.
        const qint64 written = QDateTime(QDate(2004, 3, 5), QTime(14, 7, 9), Qt::UTC).toSecsSinceEpoch();
        // An empty optional is how a row says that its file is missing on this side.
        const std::optional<ScannedFile> file
            = present ? std::optional(ScannedFile {12345, written}) : std::nullopt;
        QCOMPARE(describeSyncFile(QStringLiteral("Docs/a.txt"), file, word, QStringLiteral("missing")), text);
    }
};

QTEST_GUILESS_MAIN(TestFolderSync)
#include "test_folder_sync.moc"
