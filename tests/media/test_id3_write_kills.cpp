// Writing tags while the writer is killed: a child process (this program in its child
// mode) writes tags into a folder of files and is killed with SIGKILL. After the next write
// in that folder every file holds either its old tags or the new ones of one round, with
// its audio data intact, no other file changed, and no journal is left. What a killed writer
// left is finished only into the file it was made for, while that file holds what it left.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>
#include <QThread>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>

#include "media/clsMP3Infos.h"
#include "media/detail/id3v2_reader.h"
#include "mp3_bytes.h"
#include "tag_writer_child.h"

using namespace kalvo;
using namespace kalvo::test;

namespace {

constexpr int FileCount = 8;

// A picture's worth of bytes that no tag writer would leave.
QByteArray photo(int number)
{
    QByteArray bytes(150000, '\0');
    QRandomGenerator random(number);
    for (char& byte : bytes)
        byte = char(random.bounded(256));
    return bytes.replace(0, 4, "\xFF\xD8\xFF\xE0");
}

// Every file of the folder with its bytes.
QMap<QString, QByteArray> folderContents(const QString& folder)
{
    QMap<QString, QByteArray> contents;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        contents.insert(name, readFile(folder + name));
    return contents;
}

bool keepsBirthTimes(const QString& path)
{
    struct statx info { };
    return ::statx(AT_FDCWD, QFile::encodeName(path).constData(), 0, STATX_BTIME, &info) == 0
        && (info.stx_mask & STATX_BTIME) != 0;
}

} // namespace

class TestID3WriteKills final : public QObject {
    Q_OBJECT

private:
    void createFiles(const QString& folder, qsizetype audioSize, int padding = 200)
    {
        QVERIFY(createSongs(folder, FileCount, audioSize, padding));
    }

    // Each file holds its old tags or those of one whole round, and its own audio data.
    void expectWholeFiles(const QString& folder, qsizetype audioSize)
    {
        for (int i = 0; i < FileCount; ++i) {
            const QString fault = songFault(folder, i, audioSize);
            QVERIFY2(fault.isEmpty(), qPrintable(fault));
        }
    }

    // A write of another file in the folder, which finishes or removes what a killed
    // writer left.
    void writeAnotherFile(const QString& folder)
    {
        QFile file(folder + QStringLiteral("other.mp3"));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(audio(2000));
        file.close();
        QVERIFY(writeRound(file.fileName(), 1));
    }

    void runChild(QProcess& child, const QString& folder, const QString& step)
    {
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(ChildMode), folder, step});
        QVERIFY(child.waitForStarted());
        QVERIFY(child.waitForReadyRead(30000));
    }

private slots:
    // A writer killed once its journal was complete, before it touched the first file or
    // after it overwrote the first old bytes, with a new tag that needs more room than the
    // old one's or fits in it; meanwhile the user may rename that file, put it back from a
    // backup or have another program rewrite it in place (all under the same inode). The
    // next write in the folder finishes only a part-written file that still holds what the
    // killed writer left, under whatever name; any other file stays as it is.
    void aKilledWriteIsFinishedOnlyIntoTheFileItLeft_data()
    {
        QTest::addColumn<int>("room");
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QString>("outcome");
        auto row
            = [](const char* name, int room, const char* step, const char* meanwhile, const char* outcome) {
                  QTest::newRow(name) << room << QString::fromLatin1(step) << QString::fromLatin1(meanwhile)
                                      << QString::fromLatin1(outcome);
              };
        row("grows/killed before the file is written", 200, "before-write", "nothing", "old");
        row("grows/killed after its first bytes", 200, "after-first-write", "nothing", "new");
        row("grows/part-written, then renamed", 200, "after-first-write", "renamed", "new");
        row("grows/part-written, then put back from a backup", 200, "after-first-write", "put back", "old");
        row("grows/part-written, then rewritten by another program", 200, "after-first-write", "rewritten",
            "other");
        row("fits/killed after its first bytes", 8000, "after-first-write", "nothing", "new");
        row("fits/part-written, then put back from a backup", 8000, "after-first-write", "put back", "old");
        row("fits/part-written, then rewritten by another program", 8000, "after-first-write", "rewritten",
            "other");
    }
    void aKilledWriteIsFinishedOnlyIntoTheFileItLeft()
    {
        QFETCH(int, room);
        QFETCH(QString, step);
        QFETCH(QString, meanwhile);
        QFETCH(QString, outcome);
        QTemporaryDir dir;
        const QString folder = dir.path() + u'/';
        constexpr qsizetype AudioSize = 100000;
        createFiles(folder, AudioSize, room);
        const QString first = folder + songName(0);
        const QDateTime modified = QFileInfo(first).lastModified();
        const QMap<QString, QByteArray> before = folderContents(folder);
        QProcess child;
        runChild(child, folder, step);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        QCOMPARE(journalEntries(folder).size(), 1);
        QCOMPARE(readFile(first) != before[songName(0)], step == u"after-first-write");

        QString now = first;
        const ino_t inode = inodeOf(first);
        // Another program's bytes, as many as the killed writer left, so that only what
        // they are tells them apart.
        const QByteArray other = photo(1).leftJustified(readFile(first).size(), 'p', true);
        if (meanwhile == u"renamed") {
            now = folder + QStringLiteral("renamed.mp3");
            QVERIFY(QFile::rename(first, now));
        } else if (meanwhile == u"put back") {
            QVERIFY(writeFile(first, before[songName(0)]));
        } else if (meanwhile == u"rewritten") {
            QVERIFY(writeFile(first, other));
        }
        QCOMPARE(inodeOf(now), inode);
        writeAnotherFile(folder);
        QCOMPARE(hiddenEntries(folder), QStringList());

        if (outcome == u"new") {
            clsMP3Infos info;
            info.setFilePath(now);
            QVERIFY(info.getFileInfos());
            QCOMPARE(info.ID3_SongTitle_v2(), roundTitle(1));
            QCOMPARE(info.ID3_SongTitle_v1(), roundTitle(1));
            const QByteArray bytes = readFile(now);
            const qint64 start = detail::parseID3v2Header(bytes)->totalLength();
            QCOMPARE(bytes.size(), start + AudioSize + 128);
            QVERIFY(bytes.sliced(start, AudioSize) == musicOf(0, AudioSize));
            QCOMPARE(QFileInfo(now).lastModified(), modified);
        } else {
            QVERIFY(readFile(now) == (outcome == u"old" ? before[songName(0)] : other));
        }
        for (int i = 1; i < FileCount; ++i)
            QVERIFY2(readFile(folder + songName(i)) == before[songName(i)], qPrintable(songName(i)));
    }

    // The user deletes a part-written song and copies files into the folder. Its journal holds
    // the song by a link of its own, so no new file gets its inode, and the next save takes
    // the link away, so that the song's room comes back. On a disk that makes no links, ext4
    // gives a new file the freed inode at once; whatever took it is left alone (a photo, or
    // even a copy of the part-written song, which only its birth time tells apart). Either way
    // the journal stays, since the song may live on where it cannot see.
    void aFileThatTookTheInodeOfADeletedOneIsLeftAlone_data()
    {
        QTest::addColumn<bool>("copyOfTheSong");
        QTest::addColumn<QString>("obstacle");
        QTest::newRow("photos, the journal holding its song") << false << "";
        QTest::newRow("photos, on a disk without links") << false << "no-links:";
        QTest::newRow("copies of the part-written song, on a disk without links") << true << "no-links:";
    }
    void aFileThatTookTheInodeOfADeletedOneIsLeftAlone()
    {
        QFETCH(bool, copyOfTheSong);
        QFETCH(QString, obstacle);
        QTemporaryDir dir;
        const QString folder = dir.path() + u'/';
        createFiles(folder, 100000);
        const QString first = folder + songName(0);
        if (copyOfTheSong && !keepsBirthTimes(first))
            QSKIP("the file system keeps no birth times");
        QProcess child;
        runChild(child, folder, obstacle + QStringLiteral("after-first-write"));
        if (QTest::currentTestFailed())
            return;
        QVERIFY(child.waitForFinished(30000));
        if (child.exitStatus() == QProcess::NormalExit && child.exitCode() == NoObstacle)
            QSKIP("this machine lets no process filter its own calls");
        QCOMPARE(journalEntries(folder).size(), 1);
        const QByteArray partWritten = readFile(first);
        const ino_t inode = inodeOf(first);
        QVERIFY(QFile::remove(first));

        QMap<QString, QByteArray> added;
        bool taken = false;
        for (int i = 0; i < 50 && !taken; ++i) {
            const QString path = folder + QStringLiteral("photo%1.jpg").arg(i);
            const QByteArray bytes = copyOfTheSong ? partWritten : photo(i);
            QVERIFY(writeFile(path, bytes));
            added.insert(path, bytes);
            taken = inodeOf(path) == inode;
        }
        QVERIFY(!taken || !obstacle.isEmpty());
        if (!taken && !obstacle.isEmpty())
            QSKIP("no new file got the freed inode in 50 tries");
        writeAnotherFile(folder);
        QCOMPARE(hiddenEntries(folder), journalEntries(folder));
        QCOMPARE(journalEntries(folder).size(), 1);
        for (auto file = added.cbegin(); file != added.cend(); ++file)
            QVERIFY2(readFile(file.key()) == file.value(), qPrintable(file.key()));
    }

    // Kills at random moments of a writer in full flow, the moments chosen from a fixed seed,
    // over a few hundred saves whose tags grow, fit or go; a photo and a text lie beside.
    void everyFileIsWholeAfterKillsAtRandomMoments()
    {
        QTemporaryDir dir;
        const QString folder = dir.path() + u'/';
        constexpr qsizetype AudioSize = 400000;
        createFiles(folder, AudioSize);
        const QByteArray picture = photo(7);
        const QByteArray notes = QByteArray("not music\n").repeated(50);
        QVERIFY(writeFile(folder + QStringLiteral("photo.jpg"), picture));
        QVERIFY(writeFile(folder + QStringLiteral("notes.txt"), notes));
        QRandomGenerator random(20240611);
        int journalsLeft = 0;
        int saves = 0;
        for (int kill = 0; kill < 30; ++kill) {
            QProcess child;
            runChild(child, folder, QStringLiteral("loop"));
            if (QTest::currentTestFailed())
                return;
            QThread::usleep(random.bounded(120000));
            child.kill();
            QVERIFY(child.waitForFinished(30000));
            const QByteArray output = child.readAllStandardOutput();
            saves += output.mid(output.indexOf('\n') + 1).count('s');
            journalsLeft += journalEntries(folder).size();
            writeAnotherFile(folder);
            QCOMPARE(hiddenEntries(folder), QStringList());
            expectWholeFiles(folder, AudioSize);
            QVERIFY(readFile(folder + QStringLiteral("photo.jpg")) == picture);
            QCOMPARE(readFile(folder + QStringLiteral("notes.txt")), notes);
        }
        // The kills did meet writes in progress.
        QVERIFY(journalsLeft > 0);
        qInfo("%d journals left by 30 kills over %d saves", journalsLeft, saves);
    }
};

int main(int argc, char** argv)
{
    if (const auto child = runAsTagWriterChild(argc, argv))
        return *child;
    QCoreApplication app(argc, argv);
    TestID3WriteKills test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_id3_write_kills.moc"
