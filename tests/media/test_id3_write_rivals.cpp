// Two programs writing tags into one folder: this one, and a child process (this program in
// its child mode) that is killed or held at a step of its write. No save writes a song that
// another writer is still writing, and what a killed writer left is finished by the song's
// next save, whichever process makes it.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <thread>

#include "media/clsMP3Infos.h"
#include "mp3_bytes.h"
#include "tag_writer_parent.h"

using namespace kalvo;
using namespace kalvo::test;

class TestID3WriteRivals final : public QObject {
    Q_OBJECT

private slots:
    // Another writer is still at the first song after its first write into it when this
    // program, which read the song as it then was, saves it, through the same name or
    // another. The save waits for that writer: killed meanwhile, what it left is finished
    // first, and the save goes on with what the user typed; still writing when the wait ends,
    // the save fails and leaves the song to it.
    void aSaveWaitsForAnotherWriterOfTheSong_data()
    {
        QTest::addColumn<bool>("killedMeanwhile");
        QTest::addColumn<bool>("throughLink");
        QTest::newRow("killed while the save waits") << true << false;
        QTest::newRow("still writing when the wait ends") << false << false;
        QTest::newRow("killed while the save through another name waits") << true << true;
        QTest::newRow("still writing when the save through another name gives up") << false << true;
    }
    void aSaveWaitsForAnotherWriterOfTheSong()
    {
        QFETCH(bool, killedMeanwhile);
        QFETCH(bool, throughLink);
        SongFolders folders;
        QVERIFY(folders.make());
        const QString& folder = folders.first;
        const QString& links = folders.away;
        QVERIFY(hardLink(folder + songName(0), links + songName(0)));
        QProcess writer;
        startChild(writer, folder, QStringLiteral("hold-after-first-write"));
        QByteArray output;
        waitForOutput(writer, output, "held\n");
        const QString song = (throughLink ? links : folder) + songName(0);
        const QByteArray held = readFile(song);

        clsMP3Infos info;
        info.setFilePath(song);
        QVERIFY(info.getFileInfos());
        info.setID3_SongTitle(roundTitle(7));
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
        QCOMPARE(bool(saved), killedMeanwhile);
        if (!killedMeanwhile) {
            QCOMPARE(saved.error().message, QStringLiteral("Another program is writing this file"));
            QCOMPARE(readFile(song), held);
            writer.closeWriteChannel();
        }
        QVERIFY(writer.waitForFinished(30000));
        QCOMPARE(writer.exitStatus() == QProcess::CrashExit, killedMeanwhile);
        QCOMPARE(hiddenEntries(links), QStringList());
        expectWholeSongs(folder);
        QCOMPARE(titleOfFirstSong(folder), roundTitle(killedMeanwhile ? 7 : 1));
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
    // another program's save from a killed one's, but fails with a word that says why, and
    // leaves the song and its folder as they were.
    void aLockTheFileSystemFailsFailsTheSave_data()
    {
        QTest::addColumn<QString>("obstacle");
        QTest::addColumn<QString>("word");
        QTest::newRow("the lock service gone")
            << "lock-fails:"
            << "The file could not be locked for writing (System text: No locks available)";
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

    // Two writers save the same few songs round after round; at random moments (chosen from a
    // fixed seed) one of them is killed and started anew, so that the other meets what it
    // left, in the middle of its own work. A save of every song here then leaves it whole. The
    // writers come through one folder, or each through its own folder of hard links to the
    // same songs.
    void everySongIsWholeAfterTwoWritersAreKilledAtRandomMoments_data()
    {
        QTest::addColumn<bool>("linked");
        QTest::newRow("one folder") << false;
        QTest::newRow("two folders of hard links") << true;
    }
    void everySongIsWholeAfterTwoWritersAreKilledAtRandomMoments()
    {
        QFETCH(bool, linked);
        QTemporaryDir dir;
        const QString folders[2] = {dir.path() + u'/', dir.path() + QStringLiteral("/links/")};
        // Songs long enough that a kill often meets a save in the middle of its copying.
        constexpr qsizetype LongAudio = 3000000;
        QVERIFY(createSongs(folders[0], SongCount, LongAudio));
        QVERIFY(QDir().mkpath(folders[1]));
        for (int i = 0; i < SongCount; ++i)
            QVERIFY(hardLink(folders[0] + songName(i), folders[1] + songName(i)));
        QRandomGenerator random(20240612);
        // Two songs, so that the writers meet at every step.
        const QStringList songs {QStringLiteral("2")};
        QProcess writers[2];
        QByteArray outputs[2];
        auto start = [&](int i) {
            outputs[i].clear();
            startChild(writers[i], folders[linked ? i : 0], QStringLiteral("rival"), songs);
            waitForOutput(writers[i], outputs[i], "writing\n");
        };
        int saves = 0;
        int cutOff = 0;
        auto kill = [&](int i) {
            writers[i].kill();
            QVERIFY(writers[i].waitForFinished(30000));
            saves += (outputs[i] + writers[i].readAllStandardOutput()).count('s');
            for (int song = 0; song < 2; ++song) {
                const FinishedContents::State state = finishedStateOf(folders[0] + songName(song));
                cutOff += FinishedContents::isCutOff(state) ? 1 : 0;
            }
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
        for (int i = 0; i < SongCount; ++i)
            QVERIFY(writeRound(folders[1] + songName(i), 50));
        for (const QString& folder : folders)
            QCOMPARE(hiddenEntries(folder), QStringList());
        for (int i = 0; i < SongCount; ++i) {
            const QString fault = songFault(folders[0], i, LongAudio);
            QVERIFY2(fault.isEmpty(), qPrintable(fault));
        }
        // The kills met saves in progress.
        QVERIFY(cutOff > 0);
        qInfo("%d songs left part-written by 14 kills over %d saves", cutOff, saves);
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
