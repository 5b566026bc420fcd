/*
 * Checks waitForFileReady, which waits until a file exists, keeps its size and can be renamed to a
 * probe name and back. The tests steer it through its options: the yield callback counts the
 * checks or plays the program still writing the file, and a replaced rename function plays a file
 * in use. Afterwards diskState shows names with contents, so a file left under its probe name
 * would be noticed.
 */
#include <QTest>

#include "engine/RenameFixture.h"
#include "engine/file_readiness.h"

using namespace kalvo;
using namespace std::chrono_literals;

namespace {

// The short timeout bounds the tests that end by giving up, and the 1 ms interval leaves room for
// many checks within it. Without an argument the callback is an empty std::function.
ReadinessOptions quickOptions(std::function<void()> yield = {})
{
    ReadinessOptions options;
    options.timeout = 300ms;
    options.interval = 1ms;
    options.yieldToEvents = std::move(yield);
    return options;
}

} // namespace

class TestFileReadiness final : public QObject {
    Q_OBJECT

private slots:
    void fileNobodyUsesIsReadyAndKeepsItsName()
    {
        test::TestDir dir;
        test::createFiles(dir, {"song.mp3"});
        int checks = 0;
        QVERIFY(waitForFileReady(dir.filePath("song.mp3"), quickOptions([&] { ++checks; })).ok());
        // One existence test, two size reads, one probe.
        QCOMPARE(checks, 4);
        QCOMPARE(test::diskState(dir), QStringList {"song.mp3=song.mp3"});
    }

    void waitsForAFileThatAppearsAndSettles()
    {
        test::TestDir dir;
        const QString path = dir.filePath("late.mp3");
        int checks = 0;
        // The writer runs inside the wait, through the yield callback, so file changes fall on
        // exact checks and the test needs no second thread. Checks 3 to 6 append one byte each,
        // which gives the four x expected below.
        const auto writer = [&] {
            ++checks;
            // Created at the third check, then growing for three more.
            if (checks >= 3 && checks <= 6) {
                QFile file(path);
                QVERIFY(file.open(QIODevice::Append));
                file.write("x");
            }
        };
        QVERIFY(waitForFileReady(path, quickOptions(writer)).ok());
        // The last byte arrives at check 6, so the wait must go on past it to see the size stand
        // still and then probe.
        QVERIFY(checks >= 8);
        QCOMPARE(test::diskState(dir), QStringList {"late.mp3=xxxx"});
    }

    void givesUpOnAFileThatNeverComes()
    {
        test::TestDir dir;
        const Result<void> result = waitForFileReady(dir.filePath("never.mp3"), quickOptions());
        QVERIFY(!result.ok());
        QCOMPARE(result.error().path, dir.filePath("never.mp3"));
    }

    void givesUpOnAFileThatCannotBeRenamed()
    {
        test::TestDir dir;
        test::createFiles(dir, {"held.mp3"});
        ReadinessOptions options = quickOptions();
        // Each probe fails as if another program held the file, so the wait runs out its 300 ms
        // and the file still has its own name.
        options.rename = [](const QString& from, const QString&) -> Result<void> {
            return Error {ErrorCode::PathAccess, from, QStringLiteral("Busy")};
        };
        QVERIFY(!waitForFileReady(dir.filePath("held.mp3"), options).ok());
        QCOMPARE(test::diskState(dir), QStringList {"held.mp3=held.mp3"});
    }

    void probeNameTakenFailsAtOnceAndTouchesNothing()
    {
        test::TestDir dir;
        test::createFiles(dir, {"a.mp3", "a.mp3.tmp"});
        ReadinessOptions options = quickOptions();
        // A wait that kept retrying on a taken probe name would hold this test for ten seconds
        // instead of ending early.
        options.timeout = 10s;
        const Result<void> result = waitForFileReady(dir.filePath("a.mp3"), options);
        QVERIFY(!result.ok());
        QCOMPARE(result.error().code, ErrorCode::TargetExists);
        QCOMPARE(test::diskState(dir), (QStringList {"a.mp3.tmp=a.mp3.tmp", "a.mp3=a.mp3"}));
    }

    void renameBackIsRetriedUntilItWorks()
    {
        test::TestDir dir;
        test::createFiles(dir, {"a.mp3"});
        // Call 1 moves the file to the probe name, calls 2 and 3 fail on the way back and call 4
        // succeeds. Giving up after a failed way back would leave the user's file under the probe
        // name.
        test::FailingRename failing({2, 3});
        ReadinessOptions options = quickOptions();
        options.rename = failing.function();
        QVERIFY(waitForFileReady(dir.filePath("a.mp3"), options).ok());
        QCOMPARE(failing.calls(), 4);
        QCOMPARE(test::diskState(dir), QStringList {"a.mp3=a.mp3"});
    }
};

// No window is opened here, so the application object without a GUI is enough.
QTEST_GUILESS_MAIN(TestFileReadiness)
#include "test_file_readiness.moc"
