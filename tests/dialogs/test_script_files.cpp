/*
 * Checks the life of a recorded script: recording, naming, storing under a time stamp, listing,
 * reading and deleting. Each test builds a ScriptFolder, which resets the global app and script
 * state and points it at a temporary data folder. A ScriptedPrompt has to exist before
 * stopScriptRecording() runs, as it supplies the names and answers and records what was asked.
 * Storing moves the recording into the script folder, so the tests look at both places. Reading
 * keeps a file that can't be read apart from one that merely has no step count.
 */
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include "app/AppState.h"
#include "app/ScriptState.h"
#include "app/settings_store.h"
#include "dialogs/script_files.h"
#include "platform/ini_file.h"
#include "support/ScriptedPrompt.h"
#include "support/TestDir.h"

using namespace kalvo;
using namespace kalvo::test;

namespace {

// A data folder with the shipped English texts and a recording file in it.
struct ScriptFolder {
    // The resets come first because the paths set afterwards live in the very state they clear,
    // and the cache must not answer with ini values from an earlier test. The body can already use
    // data, since members are initialized before it runs.
    ScriptFolder()
    {
        resetAppState();
        resetScriptState();
        clearIniCache();
        appState().strDataPath = data.path();
        appState().strLngFile = QStringLiteral(KALVO_RESOURCES "/English.lng");
        scriptState().strScriptRecFile = data.filePath(QStringLiteral("script.tmp"));
    }

    // A recording of `steps` prefix steps, as the dialogs leave it.
    void record(int steps) const
    {
        // A failed QVERIFY returns from record() only. The calling test goes on and then fails at
        // its own checks.
        QVERIFY(startScriptRecording());
        for (int step = 1; step <= steps; ++step) {
            QVERIFY(writeIniValue(QString::number(step), "Type", "5", scriptState().strScriptRecFile));
            QVERIFY(writeIniValue(
                QString::number(step), "txtPr", QString::number(step), scriptState().strScriptRecFile));
            // The count is written after each step, so it matches the steps in the file at any
            // moment. With 0 steps the loop writes no count at all, which is the "nothing
            // recorded" case.
            QVERIFY(writeIniValue("Main", "Steps", steps, scriptState().strScriptRecFile));
        }
    }

    // Lists plain files only, sorted by name. A folder that doesn't exist gives an empty list, not
    // an error.
    QStringList stored() const { return QDir(scriptFolder()).entryList(QDir::Files, QDir::Name); }

    TestDir data;
};

// A script's step count as a comparison shows it: the number, "none", or why it was not read.
QString countRead(const QString& file)
{
    // There are two layers to open: the Result fails when the file can't be read, and the optional
    // inside is empty when the file holds no usable count. Hence the double dereference for the
    // number.
    const Result<std::optional<int>> steps = scriptStepCount(file);
    if (!steps)
        return "unreadable: " + steps.error().message;
    return steps->has_value() ? QString::number(**steps) : QStringLiteral("none");
}

} // namespace

class TestScriptFiles final : public QObject {
    Q_OBJECT

private slots:
    void listsOnlyScriptFilesWithTheirNameAndSaveTime()
    {
        ScriptFolder folder;
        // Nothing has been put into the script folder at this point, and that has to read as an
        // empty list.
        QVERIFY(savedScripts().isEmpty());
        folder.data.createFile("Script/20061231235959.zqs", "[Main]\r\nName=Holiday\r\nSteps=1\r\n");
        // The extension is matched by case, so .ZQS is passed over even on a valid stamp and name.
        folder.data.createFile("Script/20070101000000.ZQS", "[Main]\r\nName=Capitals\r\n");
        folder.data.createFile("Script/notes.txt", "[Main]\r\nName=Text\r\n");
        // A folder with a fitting name must not be taken for a script.
        QDir().mkpath(folder.data.filePath("Script/20080101000000.zqs"));
        const QList<SavedScript> scripts = savedScripts();
        QCOMPARE(scripts.size(), 1);
        QCOMPARE(scripts[0].fileName, QString("20061231235959.zqs"));
        // The date and time come from the 14 digits of the file name, 20061231235959, not from the
        // time the file was last changed.
        QCOMPARE(scripts[0].displayText, QString("Holiday [2006-12-31, 23:59:59]"));
    }

    void countsAndTypesThatAreNoNumberOrOutOfRangeCountAsMissing_data()
    {
        // Each value is written both as step count and as step type, and the two have different
        // ranges: counts from 0 to 32767, types from 1 to 10. So 11 is a valid count but reads as
        // type 0. A count of -1 in this table means missing.
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("steps");
        QTest::addColumn<int>("type");
        QTest::newRow("ordinary") << "3" << 3 << 3;
        QTest::newRow("lowest") << "1" << 1 << 1;
        QTest::newRow("highest type") << "10" << 10 << 10;
        QTest::newRow("zero") << "0" << 0 << 0;
        QTest::newRow("no action") << "11" << 11 << 0;
        QTest::newRow("highest count") << "32767" << 32767 << 0;
        QTest::newRow("beyond the count") << "32768" << -1 << 0;
        // Too large for an int: it has to be rejected, not cut down to whatever its lower bits
        // would give.
        QTest::newRow("beyond 32 bits") << "99999999999" << -1 << 0;
        QTest::newRow("negative") << "-2" << -1 << 0;
        QTest::newRow("text") << "three" << -1 << 0;
        // The whole value must be a number; the leading 3 alone doesn't count.
        QTest::newRow("number and text") << "3x" << -1 << 0;
        QTest::newRow("empty") << "" << -1 << 0;
    }

    void countsAndTypesThatAreNoNumberOrOutOfRangeCountAsMissing()
    {
        QFETCH(QString, value);
        QFETCH(int, steps);
        QFETCH(int, type);
        ScriptFolder folder;
        const QString file = folder.data.createFile(
            "script.zqs", QStringLiteral("[Main]\r\nSteps=%1\r\n[1]\r\nType=%1\r\n").arg(value).toUtf8());
        QCOMPARE(countRead(file), steps < 0 ? QStringLiteral("none") : QString::number(steps));
        QCOMPARE(scriptStepType(file, 1), type);
        // The file has no section for step 2, which gives type 0 just like a type out of range.
        QCOMPARE(scriptStepType(file, 2), 0);
    }

    void aScriptThatCannotBeReadIsToldApartFromOneWithoutACount_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("read");
        QTest::newRow("missing") << "missing"
                                 << "unreadable: The file or folder does not exist";
        QTest::newRow("a folder") << "folder"
                                  << "unreadable: Not a regular file";
        QTest::newRow("no read permission") << "locked"
                                            << "unreadable: Access is not permitted";
        // Reading /proc/self/mem at address 0 fails with EIO, also for root.
        QTest::newRow("read error") << "read error"
                                    << "unreadable: An input or output error occurred";
        QTest::newRow("no step count") << "no count"
                                       << "none";
    }

    void aScriptThatCannotBeReadIsToldApartFromOneWithoutACount()
    {
        QFETCH(QString, kind);
        QFETCH(QString, read);
        ScriptFolder folder;
        // Each kind starts from a readable script with a count of 1, so a result of "1" would mean
        // that the change made below had no effect.
        QString file = folder.data.createFile("script.zqs", "[Main]\r\nName=Counted\r\nSteps=1\r\n");
        if (kind == "missing") {
            QFile::remove(file);
        } else if (kind == "folder") {
            QFile::remove(file);
            QDir().mkpath(file);
        } else if (kind == "locked") {
            // Root may read the file whatever its permissions say, so the expected error can't
            // arise there.
            if (::geteuid() == 0)
                QSKIP("root reads files without read permission");
            QFile::setPermissions(file, {});
        } else if (kind == "read error") {
            file = QStringLiteral("/proc/self/mem");
        } else {
            file = folder.data.createFile("script.zqs", "[Main]\r\nName=Uncounted\r\n[1]\r\nType=5\r\n");
        }
        QCOMPARE(countRead(file), read);
        // Only a failed Result has an error to ask for, so the case that reads well is left out.
        // The error has to name the file that was requested.
        if (kind != "no count")
            QCOMPARE(scriptStepCount(file).error().path, file);
    }

    void stoppingAsksForTheNameUntilOneIsGivenAndStoresTheRecording()
    {
        ScriptFolder folder;
        folder.record(2);
        // The two No answers go to the question whether to give the script up. No name and a name
        // of blanks both lead there, and each No brings the name input back, so three inputs and
        // two questions are expected.
        ScriptedPrompt prompt({PromptAnswer::No, PromptAnswer::No});
        prompt.enter(std::nullopt);
        prompt.enter(QStringLiteral("   "));
        prompt.enter(QStringLiteral("My script "));
        QCOMPARE(stopScriptRecording(), RecordingStop::Stored);
        QCOMPARE(scriptState().intScriptRecording, 0);
        QCOMPARE(prompt.inputs.size(), std::size_t(3));
        QCOMPARE(prompt.inputs[0].text, QString("Under which name do you want to save the script?"));
        QVERIFY(!prompt.inputs[0].proposal.isEmpty());
        // Both questions must read the same. value(0) gives an empty string on an empty list, so
        // the comparison fails without an access out of range.
        QCOMPARE(prompt.askedTexts(), QStringList(2, prompt.askedTexts().value(0)));
        QVERIFY(prompt.askedTexts()[0].contains("give the recorded script up"));

        // The recording is moved, not copied, so nothing is left at the old place.
        QVERIFY(!QFileInfo::exists(scriptState().strScriptRecFile));
        const QStringList stored = folder.stored();
        QCOMPARE(stored.size(), 1);
        QVERIFY(QRegularExpression("^\\d{14}\\.zqs$").match(stored[0]).hasMatch());
        const QString file = scriptFolder() + stored[0];
        // The raw bytes show that the blank at the end of the name was stored as entered; only a
        // name made up of blanks is refused.
        QVERIFY(folder.data.read("Script/" + stored[0]).contains("Name=My script \r\n"));
        QCOMPARE(countRead(file), QString("2"));
        QCOMPARE(readIniString("2", "txtPr", file), QString("2"));
    }

    void givingTheNameUpOrRecordingNothingStoresNothing_data()
    {
        QTest::addColumn<int>("steps");
        QTest::addColumn<int>("questions");
        // The outcome travels as an int, so the enum needs no metatype declaration for the data
        // table.
        QTest::addColumn<int>("outcome");
        QTest::newRow("given up") << 1 << 1 << int(RecordingStop::GivenUp);
        QTest::newRow("nothing recorded") << 0 << 0 << int(RecordingStop::NothingRecorded);
    }

    void givingTheNameUpOrRecordingNothingStoresNothing()
    {
        QFETCH(int, steps);
        QFETCH(int, questions);
        QFETCH(int, outcome);
        ScriptFolder folder;
        folder.record(steps);
        // No name is queued, so the input ends without one, and the single Yes confirms giving the
        // script up. When nothing was recorded, neither the input nor the question appears.
        ScriptedPrompt prompt({PromptAnswer::Yes});
        QCOMPARE(int(stopScriptRecording()), outcome);
        QCOMPARE(int(prompt.asked.size()), questions);
        QCOMPARE(int(prompt.inputs.size()), questions);
        QVERIFY(QFileInfo(scriptFolder()).isDir());
        QVERIFY(folder.stored().isEmpty());
        // The recording file stays in both cases; giving the name up doesn't delete it.
        QVERIFY(QFileInfo::exists(scriptState().strScriptRecFile));
    }

    void aSaveInTheSameSecondKeepsTheEarlierScript()
    {
        ScriptFolder folder;
        // A fixed time makes the three saves collide for certain, whatever the clock says. Its
        // parts are padded to two digits: 21:05:09 becomes 210509.
        const QDateTime when(QDate(2026, 12, 14), QTime(21, 5, 9));
        folder.record(1);
        QCOMPARE(storeRecording("first", when).value(), scriptFolder() + "20261214210509.zqs");
        folder.record(2);
        // The stamp is taken, so the name gets -2, and the next one -3. The first file has no
        // suffix.
        QCOMPARE(storeRecording("second", when).value(), scriptFolder() + "20261214210509-2.zqs");
        folder.record(3);
        QCOMPARE(storeRecording("third", when).value(), scriptFolder() + "20261214210509-3.zqs");
        // The suffix must not disturb the reading of the stamp: all three show the same time. They
        // are sorted here, so the check doesn't depend on the order of savedScripts().
        QStringList shown;
        for (const SavedScript& script : savedScripts())
            shown.append(script.displayText);
        shown.sort();
        QCOMPARE(shown,
            QStringList({"first [2026-12-14, 21:05:09]", "second [2026-12-14, 21:05:09]",
                "third [2026-12-14, 21:05:09]"}));
        // Still 1 step, not the 2 or 3 of the later recordings: the first file wasn't overwritten.
        QCOMPARE(countRead(scriptFolder() + "20261214210509.zqs"), QString("1"));
    }

    void aRecordingThatCannotBeMovedStaysAndTheUserIsTold()
    {
        ScriptFolder folder;
        // A file where the folder of scripts belongs: the name is written, the move fails.
        folder.data.createFile("Script", "in the way");
        folder.record(2);
        // The prompt has no answers queued. The one entry expected in asked is the failure message
        // itself, which must name the file where the recording can still be found.
        ScriptedPrompt prompt;
        prompt.enter(QStringLiteral("Kept"));
        QCOMPARE(stopScriptRecording(), RecordingStop::Failed);
        QCOMPARE(prompt.asked.size(), std::size_t(1));
        QVERIFY(prompt.asked[0].text.startsWith("The recorded script could not be saved"));
        QVERIFY(prompt.asked[0].text.contains(scriptState().strScriptRecFile));
        // After the failed move the recording is whole and still has both steps, and the file in
        // the way is untouched.
        QCOMPARE(countRead(scriptState().strScriptRecFile), QString("2"));
        QCOMPARE(folder.data.read("Script"), QByteArray("in the way"));
    }

    void deletesAReadOnlyScript()
    {
        ScriptFolder folder;
        const QString file = folder.data.createFile("Script/20061231235959.zqs", "[Main]\r\nSteps=1\r\n");
        // Takes away all rights but reading for the owner, so the file carries no write permission
        // when it is deleted.
        QFile(file).setPermissions(QFileDevice::ReadOwner);
        QVERIFY(deleteScript(file));
        QVERIFY(!QFileInfo::exists(file));
        // A second deletion finds no file and has to report failure, not success.
        QVERIFY(!deleteScript(file));
    }
};

QTEST_GUILESS_MAIN(TestScriptFiles)
#include "test_script_files.moc"
