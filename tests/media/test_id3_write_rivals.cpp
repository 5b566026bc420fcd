// Two programs writing tags into one folder: this one, and a child process (this program in
// its child mode) that is killed or held at a step of its write. No save writes a song that
// another writer left part-written or is still writing, and what a killed writer left is
// finished, whichever process comes next and whenever it looked at the folder before.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>

#include "media/clsMP3Infos.h"
#include "mp3_bytes.h"
#include "tag_writer_parent.h"

using namespace kalvo;
using namespace kalvo::test;

class TestID3WriteRivals final : public QObject {
    Q_OBJECT

private slots:
    // This program looks through the folder, then, while it saves a song, another writer
    // starts on the first song and is killed after its first write. The next save here,
    // of another song or of the part-written one, finishes the killed writer's work first
    // (a save of a song read while it was part-written then finds it changed).
    void aJournalMadeDuringASaveHereIsNotMissed_data()
    {
        QTest::addColumn<int>("next");
        QTest::newRow("then another song is saved") << 2;
        QTest::newRow("then the part-written song is saved") << 0;
    }
    void aJournalMadeDuringASaveHereIsNotMissed()
    {
        QFETCH(int, next);
        QTemporaryDir dir;
        const QString folder = dir.path() + u'/';
        QVERIFY(createSongs(folder, SongCount, AudioSize));
        RewriteHooks hooks;
        hooks.beforeWrite = [&] { leaveFirstSongPartWritten(folder); };
        QVERIFY(writeRound(folder + songName(3), 2, hooks));
        QCOMPARE(journalEntries(folder).size(), 1);

        const auto saved = writeRound(folder + songName(next), 2);
        QVERIFY(saved || next == 0);
        expectWholeSongs(folder);
        QCOMPARE(titleOfFirstSong(folder), roundTitle(saved && next == 0 ? 2 : 1));
        QVERIFY(writeRound(folder + songName(0), 5));
        expectWholeSongs(folder);
    }

    // Another writer is still at the first song after its first write into it when this
    // program, which read the song as it then was, saves it, through the same name or
    // another. The save waits for that writer: killed meanwhile, its work is finished first
    // and the save finds the song changed since it was read; still writing when the wait
    // ends, the save fails and leaves the song to it.
    void aSaveWaitsForAnotherWriterOfTheSong_data()
    {
        QTest::addColumn<bool>("killedMeanwhile");
        QTest::addColumn<QString>("step");
        QTest::addColumn<bool>("throughLink");
        const QString hold = QStringLiteral("hold-after-first-write");
        QTest::newRow("killed while the save waits") << true << hold << false;
        QTest::newRow("still writing when the wait ends") << false << hold << false;
        // Its journal was locked under a name of its own before it took the journal's name.
        QTest::newRow("killed while the save waits, a writer without unnamed files")
            << true << QStringLiteral("no-proc:") + hold << false;
        // The song is saved here through a hard link in another folder, beside which the
        // writer's journal does not lie.
        QTest::newRow("killed while the save through another name waits") << true << hold << true;
        QTest::newRow("still writing when the save through another name gives up") << false << hold << true;
    }
    void aSaveWaitsForAnotherWriterOfTheSong()
    {
        QFETCH(bool, killedMeanwhile);
        QFETCH(QString, step);
        QFETCH(bool, throughLink);
        QTemporaryDir dir;
        const QString folder = dir.path() + u'/';
        const QString links = dir.path() + QStringLiteral("/links/");
        QVERIFY(createSongs(folder, SongCount, AudioSize));
        QVERIFY(QDir().mkpath(links));
        QCOMPARE(::link(QFile::encodeName(folder + songName(0)).constData(),
                     QFile::encodeName(links + songName(0)).constData()),
            0);
        QProcess writer;
        startChild(writer, folder, step);
        QByteArray output;
        while (!output.contains("held\n") && writer.waitForReadyRead(30000))
            output += writer.readAllStandardOutput();
        if (writer.state() == QProcess::NotRunning && writer.exitCode() == NoObstacle)
            QSKIP("this machine lets no process take /proc away from itself");
        QVERIFY(output.contains("held\n"));
        const QString song = (throughLink ? links : folder) + songName(0);
        const QByteArray held = readFile(song);

        clsMP3Infos info;
        info.setFilePath(song);
        QVERIFY(info.getFileInfos());
        info.setID3_SongTitle(QStringLiteral("Here"));
        std::thread killer;
        if (killedMeanwhile) {
            killer = std::thread([pid = writer.processId()] {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                ::kill(pid_t(pid), SIGKILL);
            });
        }
        const auto saved = info.updateFileInfos(true, true);
        if (killer.joinable())
            killer.join();
        QVERIFY(!saved);
        if (!killedMeanwhile) {
            QCOMPARE(saved.error().message, QStringLiteral("Another program is writing this file"));
            QCOMPARE(readFile(song), held);
            QCOMPARE(journalEntries(folder).size(), 1);
            writer.closeWriteChannel();
        }
        QVERIFY(writer.waitForFinished(30000));
        QCOMPARE(writer.exitStatus() == QProcess::CrashExit, killedMeanwhile);
        QCOMPARE(hiddenEntries(links), QStringList());
        expectWholeSongs(folder);
        QCOMPARE(titleOfFirstSong(folder), roundTitle(1));
        QVERIFY(writeRound(song, 5));
        expectWholeSongs(folder);
    }

    // A writer stops after its first write into the first song. It holds the song's lock
    // through a descriptor open for writing: a network file system carries the lock out as
    // one for writing, which it grants to no other descriptor, so that a lock taken through
    // one open for reading would leave two writers on two machines unaware of each other.
    void theSongIsLockedThroughADescriptorOpenForWriting()
    {
        SongFolders folders;
        QVERIFY(folders.make());
        const QString& folder = folders.first;
        QProcess writer;
        startChild(writer, folder, QStringLiteral("hold-after-first-write"));
        QByteArray output;
        waitForOutput(writer, output, "held\n");
        const QString song = QFileInfo(folder + songName(0)).canonicalFilePath();
        const QString proc = QStringLiteral("/proc/%1/").arg(writer.processId());
        QStringList lockedModes;
        for (const QString& fd : QDir(proc + QStringLiteral("fd")).entryList(QDir::Files | QDir::System)) {
            if (QFile::symLinkTarget(proc + QStringLiteral("fd/") + fd) != song)
                continue;
            QFile info(proc + QStringLiteral("fdinfo/") + fd);
            QVERIFY(info.open(QIODevice::ReadOnly));
            const QByteArray text = info.readAll();
            const qsizetype flags = text.indexOf("flags:");
            const QByteArray octal = text.mid(flags + 6, text.indexOf('\n', flags) - flags - 6).trimmed();
            if (text.contains("\nlock:") && flags >= 0)
                lockedModes.append(QString::number(octal.toInt(nullptr, 8) & O_ACCMODE));
        }
        writer.closeWriteChannel();
        QVERIFY(writer.waitForFinished(30000));
        QCOMPARE(lockedModes, QStringList {QString::number(O_RDWR)});
        expectWholeSongs(folder);
    }

    // A network share whose lock service is gone fails the song's lock, and a file system
    // without locks keeps none: the save does not go on unlocked, where it could not tell
    // another program's journal from a killed one's, but fails with a word that says why,
    // and leaves the song and its folder as they were.
    void aLockTheFileSystemFailsFailsTheSave_data()
    {
        QTest::addColumn<QString>("obstacle");
        QTest::addColumn<QString>("word");
        QTest::newRow("the lock service gone")
            << "lock-fails:"
            << "The file could not be locked for writing (No locks available)";
        QTest::newRow("no locks at all") << "no-locks:"
                                         << "The disk keeps no file locks, which a save needs";
    }
    void aLockTheFileSystemFailsFailsTheSave()
    {
        QFETCH(QString, obstacle);
        QFETCH(QString, word);
        SongFolders folders;
        QVERIFY(folders.make());
        const QString& folder = folders.first;
        const QByteArray before = readFile(folder + songName(0));
        QProcess child;
        startChild(child, folder, obstacle + QStringLiteral("round"), {QStringLiteral("1"), songName(0)});
        QVERIFY(child.waitForFinished(30000));
        if (child.exitCode() == NoObstacle)
            QSKIP("this machine lets no process filter its own calls");
        const QByteArray said = child.readAllStandardOutput();
        QVERIFY2(said.startsWith("failed: " + word.toUtf8()), said.constData());
        QCOMPARE(readFile(folder + songName(0)), before);
        QCOMPARE(hiddenEntries(folder), QStringList());
    }

    // Another program holds the song's lock for most of the moment a save waits for other
    // writers, and a killed writer's journal of the song stays busy beyond it. The save waits
    // once for all of them: it gives up when that moment is over, not after a moment more
    // for the journal, and leaves the song to the journal.
    void aSaveWaitsOnceForAllTheWritersItMeets()
    {
        SongFolders folders;
        QVERIFY(folders.make());
        const QString& folder = folders.first;
        leaveFirstSongPartWritten(folder);
        const QString song = folder + songName(0);
        const QByteArray partWritten = readFile(song);
        // Locks taken through descriptors of their own hold against the save's as another
        // process's would.
        const int journal
            = ::open(QFile::encodeName(folder + journalEntries(folder).constFirst()).constData(),
                O_RDONLY | O_CLOEXEC);
        const int songLock = ::open(QFile::encodeName(song).constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(journal >= 0 && songLock >= 0);
        QCOMPARE(::flock(journal, LOCK_EX), 0);
        QCOMPARE(::flock(songLock, LOCK_EX), 0);
        std::thread holder([songLock] {
            std::this_thread::sleep_for(std::chrono::milliseconds(1800));
            ::close(songLock);
        });

        QElapsedTimer waited;
        waited.start();
        const auto saved = writeRound(song, 2);
        const qint64 milliseconds = waited.elapsed();
        holder.join();
        ::close(journal);
        QVERIFY(!saved);
        QCOMPARE(saved.error().message, QStringLiteral("Another program is writing this file"));
        // One wait is two seconds; one for the lock and one more for the journal would be 3.8.
        QVERIFY2(milliseconds < 3200, qPrintable(QString::number(milliseconds)));
        QVERIFY(readFile(song) == partWritten);
        QVERIFY(writeRound(folder + songName(2), 2));
        expectWholeSongs(folder);
        QCOMPARE(titleOfFirstSong(folder), roundTitle(1));
    }

    // A journal named after its writer's process, as earlier versions named it, whose writer
    // is gone while an unrelated process has its number (after a restart, or reused): the
    // next save of that song finishes it, and the unrelated process ending changes nothing.
    void aJournalNamedAfterAReusedProcessIdIsFinished()
    {
        QTemporaryDir dir;
        const QString folder = dir.path() + u'/';
        QVERIFY(createSongs(folder, SongCount, AudioSize));
        leaveFirstSongPartWritten(folder);
        QProcess unrelated;
        unrelated.start(QStringLiteral("sleep"), {QStringLiteral("30")});
        QVERIFY(unrelated.waitForStarted());
        const QString journal = folder + journalEntries(folder).constFirst();
        QVERIFY(QFile::rename(
            journal, folder + QStringLiteral(".%1.kalvo-%2-7").arg(songName(0)).arg(unrelated.processId())));

        const auto saved = writeRound(folder + songName(0), 2);
        QCOMPARE(hiddenEntries(folder), QStringList());
        unrelated.kill();
        QVERIFY(unrelated.waitForFinished(30000));
        QVERIFY(writeRound(folder + songName(2), 2));
        expectWholeSongs(folder);
        QCOMPARE(titleOfFirstSong(folder), roundTitle(saved ? 2 : 1));
    }

    // Two writers save the same few songs round after round; at random moments (chosen from a
    // fixed seed) one of them is killed and started anew, so that the other meets what it
    // left, in the middle of its own work. A save here then leaves every song whole. The
    // writers come through one folder, or each through its own folder of hard links to the
    // same songs; writers on a file system without unnamed files make their journals under
    // a name of their own first, which a kill may leave.
    void everySongIsWholeAfterTwoWritersAreKilledAtRandomMoments_data()
    {
        QTest::addColumn<bool>("linked");
        QTest::addColumn<QString>("step");
        QTest::newRow("one folder") << false << QStringLiteral("rival");
        QTest::newRow("one folder, writers without unnamed files")
            << false << QStringLiteral("no-proc:rival");
        QTest::newRow("two folders of hard links") << true << QStringLiteral("rival");
    }
    void everySongIsWholeAfterTwoWritersAreKilledAtRandomMoments()
    {
        QFETCH(bool, linked);
        QFETCH(QString, step);
        QTemporaryDir dir;
        const QString folders[2] = {dir.path() + u'/', dir.path() + QStringLiteral("/links/")};
        QVERIFY(createSongs(folders[0], SongCount, AudioSize));
        QVERIFY(QDir().mkpath(folders[1]));
        for (const QString& folder : folders)
            QVERIFY(writeFile(folder + QStringLiteral("other.mp3"), audio(2000)));
        for (int i = 0; i < SongCount; ++i)
            QCOMPARE(::link(QFile::encodeName(folders[0] + songName(i)).constData(),
                         QFile::encodeName(folders[1] + songName(i)).constData()),
                0);
        QRandomGenerator random(20240612);
        // Two songs, so that the writers meet at every step.
        const QStringList songs {QStringLiteral("2")};
        QProcess writers[2];
        QByteArray outputs[2];
        auto start = [&](int i) {
            outputs[i].clear();
            startChild(writers[i], folders[linked ? i : 0], step, songs);
            waitForOutput(writers[i], outputs[i], "writing\n");
        };
        int saves = 0;
        int journalsSeen = 0;
        auto kill = [&](int i) {
            writers[i].kill();
            QVERIFY(writers[i].waitForFinished(30000));
            if (writers[i].exitCode() == NoObstacle && writers[i].exitStatus() == QProcess::NormalExit)
                QSKIP("this machine lets no process take /proc away from itself");
            saves += (outputs[i] + writers[i].readAllStandardOutput()).count('s');
            journalsSeen += journalEntries(folders[0]).size() + journalEntries(folders[1]).size();
        };
        start(0);
        start(1);
        for (int round = 0; round < 12 && !QTest::currentTestFailed(); ++round) {
            QThread::usleep(random.bounded(250000));
            const int victim = int(random.bounded(2));
            kill(victim);
            start(victim);
        }
        kill(0);
        kill(1);
        for (const QString& folder : folders)
            QVERIFY(writeRound(folder + QStringLiteral("other.mp3"), 1));
        QCOMPARE(hiddenEntries(folders[1]), QStringList());
        expectWholeSongs(folders[0]);
        // The kills met writes in progress.
        QVERIFY(journalsSeen > 0);
        qInfo("%d journals seen after 14 kills over %d saves", journalsSeen, saves);
    }

    // This program saved the first song and keeps running; another writer saves it too and is
    // killed after its first write. Its journal has the name this program's last one had, and
    // the kernel tells of the two alike: the next save here, of another song, still finishes
    // the first one.
    void aRivalsJournalOfTheNameOfOurLastOneIsFinished()
    {
        QTemporaryDir dir;
        const QString folder = dir.path() + u'/';
        QVERIFY(createSongs(folder, SongCount, AudioSize));
        for (int round = 2; round < 5; ++round) {
            QVERIFY(writeRound(folder + songName(0), 3 * round));
            leaveFirstSongPartWritten(folder);
            QVERIFY(writeRound(folder + songName(2), round));
            expectWholeSongs(folder);
            QCOMPARE(titleOfFirstSong(folder), roundTitle(1));
        }
    }

    // A writer killed after it made its journal's draft and before it named it leaves the
    // draft: the next save in the folder removes it, but not a draft that a writer still
    // holds, nor a file of that name with contents, which no writer of ours leaves.
    void draftsThatKilledWritersLeftAreRemoved()
    {
        QTemporaryDir dir;
        const QString folder = dir.path() + u'/';
        QVERIFY(createSongs(folder, SongCount, AudioSize));
        const QString left = QStringLiteral(".kalvo-draft-left");
        const QString held = QStringLiteral(".kalvo-draft-held");
        const QString data = QStringLiteral(".kalvo-draft-data");
        QVERIFY(writeFile(folder + left, {}) && writeFile(folder + held, {})
            && writeFile(folder + data, "bytes"));
        // A lock taken through a descriptor of its own holds against the save's as another
        // process's would.
        const int holder = ::open(QFile::encodeName(folder + held).constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(holder >= 0);
        QCOMPARE(::flock(holder, LOCK_EX), 0);

        QVERIFY(writeRound(folder + songName(1), 2));
        QCOMPARE(hiddenEntries(folder), (QStringList {data, held}));
        ::close(holder);
        QVERIFY(writeRound(folder + songName(2), 2));
        QCOMPARE(hiddenEntries(folder), QStringList {data});
    }

    // A writer killed after its first write, then something keeps its song from being
    // finished: the song was made read-only, a read of the journal fails, or no more files
    // can be opened. Saves meanwhile, of another song or of that one, leave the journal and
    // the song as they are; once the song can be written, the next save finishes it.
    void aJournalStaysUntilItsSongCanBeFinished_data()
    {
        QTest::addColumn<QString>("obstacle");
        QTest::addColumn<int>("saved");
        QTest::newRow("read-only song/another song saved") << "read-only" << 2;
        QTest::newRow("read-only song/the song saved") << "read-only" << 0;
        QTest::newRow("journal unreadable/another song saved") << "fail-reads" << 2;
        QTest::newRow("journal unreadable/the song saved") << "fail-reads" << 0;
        QTest::newRow("no more open files/another song saved") << "open-files" << 2;
    }
    void aJournalStaysUntilItsSongCanBeFinished()
    {
        QFETCH(QString, obstacle);
        QFETCH(int, saved);
        QTemporaryDir dir;
        const QString folder = dir.path() + u'/';
        QVERIFY(createSongs(folder, SongCount, AudioSize));
        leaveFirstSongPartWritten(folder);
        const QString song = folder + songName(0);
        const QByteArray partWritten = readFile(song);
        auto expectUnchanged = [&] {
            QCOMPARE(journalEntries(folder).size(), 1);
            QVERIFY(readFile(song) == partWritten);
        };
        if (obstacle == u"read-only") {
            QCOMPARE(::chmod(QFile::encodeName(song).constData(), 0444), 0);
            const auto result = writeRound(folder + songName(saved), 2);
            QCOMPARE(bool(result), saved != 0);
            if (!result)
                QCOMPARE(result.error().message,
                    QStringLiteral("An interrupted write of this file could not be finished"));
            expectUnchanged();
            QCOMPARE(::chmod(QFile::encodeName(song).constData(), 0644), 0);
        } else if (obstacle == u"fail-reads") {
            // Reads of the songs go through; those of the journal's end fail.
            const qint64 failFrom = QFileInfo(folder + journalEntries(folder).constFirst()).size() - 1024;
            QVERIFY(failFrom > QFileInfo(folder + songName(2)).size());
            QProcess child;
            startChild(child, folder, obstacle, {QString::number(failFrom), songName(saved)});
            QVERIFY(child.waitForFinished(30000));
            if (child.exitCode() == NoObstacle)
                QSKIP("this machine lets no process filter its own reads");
            QCOMPARE(child.exitCode(), 0);
            QCOMPARE(child.readAllStandardOutput(), QByteArray(saved == 0 ? "failed\n" : "saved\n"));
            expectUnchanged();
        } else {
            // However few files the save may open, the journal stays until the song is done.
            for (int files = 0; files < 8 && journalEntries(folder).size() == 1; ++files) {
                QProcess child;
                startChild(child, folder, obstacle, {QString::number(files), songName(saved)});
                QVERIFY(child.waitForFinished(30000));
                QCOMPARE(child.exitCode(), 0);
                if (journalEntries(folder).size() == 1)
                    expectUnchanged();
            }
        }
        QVERIFY(writeRound(folder + songName(3), 3));
        expectWholeSongs(folder);
        QVERIFY(titleOfFirstSong(folder) != QStringLiteral("Old"));
    }

    // A removable disk mounted again gets another device number than the one the journal
    // recorded; the journal lies beside its song all the same, and finishes it.
    void aJournalOfADiskMountedAgainFinishesItsSong()
    {
        QTemporaryDir dir;
        const QString folder = dir.path() + u'/';
        QVERIFY(createSongs(folder, SongCount, AudioSize));
        leaveFirstSongPartWritten(folder);
        QFile journal(folder + journalEntries(folder).constFirst());
        QVERIFY(journal.open(QIODevice::ReadWrite));
        // The trailer ends with its length and a mark, and begins with the device number.
        QVERIFY(journal.seek(journal.size() - 20));
        const QByteArray closing = journal.read(4);
        const qint64 length = qint64(uchar(closing[0])) | qint64(uchar(closing[1])) << 8
            | qint64(uchar(closing[2])) << 16 | qint64(uchar(closing[3])) << 24;
        QVERIFY(journal.seek(journal.size() - length));
        QCOMPARE(journal.write(QByteArray(8, '\x7e')), 8);
        journal.close();

        QVERIFY(writeRound(folder + songName(2), 2));
        expectWholeSongs(folder);
        QCOMPARE(titleOfFirstSong(folder), roundTitle(1));
    }
};

int main(int argc, char** argv)
{
    if (const auto child = runAsTagWriterChild(argc, argv))
        return *child;
    QCoreApplication app(argc, argv);
    TestID3WriteRivals test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_id3_write_rivals.moc"
