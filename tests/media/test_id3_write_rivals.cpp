// Two programs writing tags into one folder: this one, and a child process (this program in
// its child mode) that is killed or held at a step of its write. No save writes a song that
// another writer left part-written or is still writing, and what a killed writer left is
// finished, whichever process comes next and whenever it looked at the folder before.
#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <chrono>
#include <csignal>
#include <sys/stat.h>
#include <thread>

#include "media/clsMP3Infos.h"
#include "mp3_bytes.h"
#include "tag_writer_child.h"

using namespace kalvo;
using namespace kalvo::test;

namespace {

constexpr int SongCount = 4;
constexpr qsizetype AudioSize = 100000;

} // namespace

class TestID3WriteRivals final : public QObject {
    Q_OBJECT

private:
    void startChild(
        QProcess& child, const QString& folder, const QString& step, const QStringList& extra = {})
    {
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
            QStringList {QString::fromLatin1(ChildMode), folder, step} + extra);
        QVERIFY(child.waitForStarted());
    }

    // Reads the child's output until it holds `text`.
    void waitForOutput(QProcess& child, QByteArray& output, const QByteArray& text)
    {
        while (!output.contains(text)) {
            QVERIFY2(child.waitForReadyRead(30000), text.constData());
            output += child.readAllStandardOutput();
        }
    }

    // A child that writes the first song and is killed right after its first write into it:
    // the song is part-written, and the child's journal lies beside it.
    void leaveFirstSongPartWritten(const QString& folder)
    {
        const QByteArray before = readFile(folder + songName(0));
        const qsizetype journals = hiddenEntries(folder).size();
        QProcess child;
        startChild(child, folder, QStringLiteral("after-first-write"));
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        QCOMPARE(hiddenEntries(folder).size(), journals + 1);
        QVERIFY(readFile(folder + songName(0)) != before);
    }

    // Every song holds its old tags or a whole round's, with its audio, and no journal is left.
    void expectWholeSongs(const QString& folder)
    {
        QCOMPARE(hiddenEntries(folder), QStringList());
        for (int i = 0; i < SongCount; ++i) {
            const QString fault = songFault(folder, i, AudioSize);
            QVERIFY2(fault.isEmpty(), qPrintable(fault));
        }
    }

    // The title of the first song's ID3v1 record.
    static QString titleOfFirstSong(const QString& folder)
    {
        clsMP3Infos info;
        info.setFilePath(folder + songName(0));
        return info.getFileInfos() ? info.ID3_SongTitle_v1() : QString();
    }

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
        QCOMPARE(hiddenEntries(folder).size(), 1);

        const auto saved = writeRound(folder + songName(next), 2);
        QVERIFY(saved || next == 0);
        expectWholeSongs(folder);
        QCOMPARE(titleOfFirstSong(folder), roundTitle(saved && next == 0 ? 2 : 1));
        QVERIFY(writeRound(folder + songName(0), 5));
        expectWholeSongs(folder);
    }

    // Another writer is still at the first song after its first write into it when this
    // program, which read the song as it then was, saves it. The save waits for that writer:
    // killed meanwhile, its work is finished first and the save finds the song changed since
    // it was read; still writing when the wait ends, the save fails and leaves the song to it.
    void aSaveWaitsForAnotherWriterOfTheSong_data()
    {
        QTest::addColumn<bool>("killedMeanwhile");
        QTest::addColumn<QString>("step");
        const QString hold = QStringLiteral("hold-after-first-write");
        QTest::newRow("killed while the save waits") << true << hold;
        QTest::newRow("still writing when the wait ends") << false << hold;
        // Its journal was locked under a name of its own before it took the journal's name.
        QTest::newRow("killed while the save waits, a writer without unnamed files")
            << true << QStringLiteral("no-proc:") + hold;
    }
    void aSaveWaitsForAnotherWriterOfTheSong()
    {
        QFETCH(bool, killedMeanwhile);
        QFETCH(QString, step);
        QTemporaryDir dir;
        const QString folder = dir.path() + u'/';
        QVERIFY(createSongs(folder, SongCount, AudioSize));
        QProcess writer;
        startChild(writer, folder, step);
        QByteArray output;
        while (!output.contains("held\n") && writer.waitForReadyRead(30000))
            output += writer.readAllStandardOutput();
        if (writer.state() == QProcess::NotRunning && writer.exitCode() == NoObstacle)
            QSKIP("this machine lets no process take /proc away from itself");
        QVERIFY(output.contains("held\n"));
        const QString song = folder + songName(0);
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
            QCOMPARE(hiddenEntries(folder).size(), 1);
            writer.closeWriteChannel();
        }
        QVERIFY(writer.waitForFinished(30000));
        QCOMPARE(writer.exitStatus() == QProcess::CrashExit, killedMeanwhile);
        expectWholeSongs(folder);
        QCOMPARE(titleOfFirstSong(folder), roundTitle(1));
        QVERIFY(writeRound(song, 5));
        expectWholeSongs(folder);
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
        const QString journal = folder + hiddenEntries(folder).constFirst();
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
    // left, in the middle of its own work. A save here then leaves every song whole.
    void everySongIsWholeAfterTwoWritersAreKilledAtRandomMoments()
    {
        QTemporaryDir dir;
        const QString folder = dir.path() + u'/';
        QVERIFY(createSongs(folder, SongCount, AudioSize));
        QVERIFY(writeFile(folder + QStringLiteral("other.mp3"), audio(2000)));
        QRandomGenerator random(20240612);
        // Two songs, so that the writers meet at every step.
        const QStringList songs {QStringLiteral("2")};
        QProcess writers[2];
        QByteArray outputs[2];
        auto start = [&](int i) {
            outputs[i].clear();
            startChild(writers[i], folder, QStringLiteral("rival"), songs);
            waitForOutput(writers[i], outputs[i], "writing\n");
        };
        int saves = 0;
        int journalsSeen = 0;
        auto kill = [&](int i) {
            writers[i].kill();
            QVERIFY(writers[i].waitForFinished(30000));
            saves += (outputs[i] + writers[i].readAllStandardOutput()).count('s');
            journalsSeen += hiddenEntries(folder).size();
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
        QVERIFY(writeRound(folder + QStringLiteral("other.mp3"), 1));
        expectWholeSongs(folder);
        // The kills met writes in progress.
        QVERIFY(journalsSeen > 0);
        qInfo("%d journals seen after 14 kills over %d saves", journalsSeen, saves);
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
            QCOMPARE(hiddenEntries(folder).size(), 1);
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
            const qint64 failFrom = QFileInfo(folder + hiddenEntries(folder).constFirst()).size() - 1024;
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
            for (int files = 0; files < 8 && hiddenEntries(folder).size() == 1; ++files) {
                QProcess child;
                startChild(child, folder, obstacle, {QString::number(files), songName(saved)});
                QVERIFY(child.waitForFinished(30000));
                QCOMPARE(child.exitCode(), 0);
                if (hiddenEntries(folder).size() == 1)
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
        QFile journal(folder + hiddenEntries(folder).constFirst());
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
