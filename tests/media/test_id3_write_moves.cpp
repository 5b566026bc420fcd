// A part-written song whose names go elsewhere: the user removes or moves them, copies the
// song with its attributes, or a disk gives it a new inode number while its journal is busy.
// The journal keeps the song in reach and finishes it; a moved or copied song is finished
// only where its bytes prove it the journal's; no save writes over a part-written song and
// says that it saved.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "media/clsMP3Infos.h"
#include "mp3_bytes.h"
#include "support/OtherFileSystem.h"
#include "tag_writer_parent.h"

using namespace kalvo;
using namespace kalvo::test;

namespace {

QString titleOf(const QString& path)
{
    clsMP3Infos info;
    info.setFilePath(path);
    return info.getFileInfos() ? info.ID3_SongTitle_v1() : QString();
}

// The first song of `folder` holds a whole round `round` of tags, its own audio and no mark.
void expectFinished(const QString& folder, int round = 1)
{
    const QString fault = songFault(folder, 0, AudioSize);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    QCOMPARE(titleOf(folder + songName(0)), roundTitle(round));
    QVERIFY(!carriesMark(folder + songName(0)));
}

// A save that finished what an interrupted save left of the song, and so saved nothing: what
// it read of the song is out of date.
void expectFinishedFirst(const Result<void>& saved)
{
    QVERIFY(!saved);
    QVERIFY2(
        saved.error().message.contains(QStringLiteral("finished first")), qPrintable(saved.error().message));
}

// What a child that saved the first song of `folder` once with round `round`'s tags said, on
// a file system that lacks what `obstacle` names.
QByteArray saveInChild(const QString& folder, const QString& obstacle, int round)
{
    QProcess child;
    startChild(child, folder, obstacle + QStringLiteral("round"), {QString::number(round), songName(0)});
    return child.waitForFinished(30000) ? child.readAllStandardOutput() : QByteArray();
}

} // namespace

class TestID3WriteMoves final : public QObject {
    Q_OBJECT

private slots:
    // A writer killed after its first write through the first folder; then the user removes
    // the song's name there or moves the song to another folder. The next save of another
    // song in the first folder finishes the song through the journal's own link, under
    // whatever name it lives on, and takes the journal and the link away only then. Where
    // the disk keeps no marks, the user's list of unfinished saves keeps the song's: a save of
    // the moved song finishes it first.
    void aPartWrittenSongIsFinishedWhereverItsNamesWent_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("obstacle");
        QTest::newRow("its name removed, a hard link elsewhere left") << "unlink"
                                                                      << "";
        QTest::newRow("moved to another folder") << "move"
                                                 << "";
        QTest::newRow("moved to another folder, on a disk without marks") << "move"
                                                                          << "no-marks:";
    }
    void aPartWrittenSongIsFinishedWhereverItsNamesWent()
    {
        QFETCH(QString, change);
        QFETCH(QString, obstacle);
        SongFolders folders;
        QVERIFY(folders.make());
        const QString& first = folders.first;
        const QString& away = folders.away;
        if (change == u"unlink")
            QCOMPARE(::link(QFile::encodeName(first + songName(0)).constData(),
                         QFile::encodeName(away + songName(0)).constData()),
                0);
        bool inPlace = true;
        leaveFirstSongPartWritten(first, obstacle, &inPlace);
        if (!inPlace)
            QSKIP("this machine lets no process filter its own calls");
        if (change == u"unlink")
            QVERIFY(QFile::remove(first + songName(0)));
        else
            QVERIFY(QFile::rename(first + songName(0), away + songName(0)));
        const QByteArray partWritten = readFile(away + songName(0));

        if (!obstacle.isEmpty()) {
            // The mark lies in the user's list: the moved song is finished before it is saved.
            const QByteArray said = saveInChild(away, obstacle, 2);
            QVERIFY2(said.startsWith("failed: ") && said.contains("finished first"), said.constData());
            QVERIFY(readFile(away + songName(0)) != partWritten);
            QCOMPARE(hiddenEntries(first), QStringList());
        }
        QVERIFY(writeRound(first + songName(2), 2));
        QCOMPARE(hiddenEntries(first), QStringList());
        expectFinished(away);
        QVERIFY(writeRound(away + songName(0), 5));
        expectFinished(away, 5);
    }

    // A writer killed after its first write; then the song is moved with `mv` (within the
    // disk, or to another one, where it carries its mark along under a new identity) or
    // copied with `cp -a`, mark and all. A save of the song where it went follows the mark:
    // the journal proves the song its own, by its identity or its bytes, and finishes it (and
    // the original of a copy) before anything is written; the save then asks for the song to
    // be read again. No copy and no moved song is saved over its part-written bytes.
    void aMovedOrCopiedPartWrittenSongIsFinishedWhenSaved_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<bool>("otherDisk");
        QTest::newRow("moved within the disk") << "mv" << false;
        QTest::newRow("moved to another disk") << "mv" << true;
        QTest::newRow("copied with its attributes") << "cp" << false;
    }
    void aMovedOrCopiedPartWrittenSongIsFinishedWhenSaved()
    {
        QFETCH(QString, tool);
        QFETCH(bool, otherDisk);
        SongFolders folders;
        OtherFileSystem disk(folders.dir.path());
        if (otherDisk && !disk.isValid())
            QSKIP("no other file system is at hand");
        if (otherDisk)
            folders.away = disk.folder() + u'/';
        QVERIFY(folders.make());
        const QString& first = folders.first;
        const QString& away = folders.away;
        leaveFirstSongPartWritten(first);
        const QStringList options = tool == u"cp" ? QStringList {QStringLiteral("-a")} : QStringList {};
        QVERIFY(runTool(tool, options + QStringList {first + songName(0), away}));
        QVERIFY(carriesMark(away + songName(0)));

        expectFinishedFirst(writeRound(away + songName(0), 2));
        expectFinished(away);
        if (tool == u"cp")
            expectFinished(first);
        QCOMPARE(hiddenEntries(first), QStringList());
        QVERIFY(writeRound(away + songName(0), 5));
        expectFinished(away, 5);
    }

    // A copy of a part-written song, mark and all, is saved only after its original was
    // finished and the journal went: nothing can prove it whole, so the save is refused with
    // a word that says so and the copy is left as it is, until the user says to save over it.
    void aCopySavedAfterItsJournalWentIsRefusedUntilTheUserSaysSo()
    {
        SongFolders folders;
        QVERIFY(folders.make());
        const QString& first = folders.first;
        const QString& away = folders.away;
        leaveFirstSongPartWritten(first);
        QVERIFY(runTool(QStringLiteral("cp"), {QStringLiteral("-a"), first + songName(0), away}));
        QVERIFY(writeRound(first + songName(2), 2));
        expectFinished(first);
        const QByteArray copy = readFile(away + songName(0));

        const auto refused = writeRound(away + songName(0), 3);
        QVERIFY(!refused);
        QCOMPARE(refused.error().code, ErrorCode::MarkedPartWritten);
        QVERIFY2(refused.error().message.contains(QStringLiteral("its journal is not at")),
            qPrintable(refused.error().message));
        QVERIFY(readFile(away + songName(0)) == copy);
        QVERIFY(carriesMark(away + songName(0)));

        QVERIFY(writeRound(away + songName(0), 3, {}, UnfinishedMark::Remove));
        QVERIFY(!carriesMark(away + songName(0)));
        QCOMPARE(titleOf(away + songName(0)), roundTitle(3));
        QCOMPARE(hiddenEntries(away), QStringList());
    }

    // On a disk that makes no hard links (FAT, exFAT) the journal cannot hold its song: once
    // the song moved out of its reach, a save in its folder keeps the journal, which holds
    // the only copy of the overwritten bytes, until a save of the song finishes it.
    void aJournalThatCannotHoldItsSongStaysUntilTheSongIsSaved()
    {
        SongFolders folders;
        QVERIFY(folders.make());
        const QString& first = folders.first;
        const QString& away = folders.away;
        bool inPlace = true;
        leaveFirstSongPartWritten(first, QStringLiteral("no-links:"), &inPlace);
        if (!inPlace)
            QSKIP("this machine lets no process filter its own calls");
        QCOMPARE(hiddenEntries(first), journalEntries(first));
        QVERIFY(QFile::rename(first + songName(0), away + songName(0)));
        const QByteArray partWritten = readFile(away + songName(0));

        QVERIFY(writeRound(first + songName(2), 2));
        QCOMPARE(journalEntries(first).size(), 1);
        QVERIFY(readFile(away + songName(0)) == partWritten);

        expectFinishedFirst(writeRound(away + songName(0), 2));
        QCOMPARE(hiddenEntries(first), QStringList());
        expectFinished(away);
    }

    // A writer killed after its first write, then the disk gives the song a new inode number
    // (FAT and exFAT when they are mounted again; here a copy moved over its name). While its
    // journal is busy (another program holds it), a save of the song fails with a word and
    // leaves the song as it is; once the journal can be settled, the next save in the folder
    // finishes the song.
    void aRenumberedSongIsNotWrittenWhileItsJournalIsBusy()
    {
        SongFolders folders;
        QVERIFY(folders.make());
        const QString& folder = folders.first;
        leaveFirstSongPartWritten(folder);
        const QString song = folder + songName(0);
        const QString journal = folder + journalEntries(folder).constFirst();
        QVERIFY(renumber(song));
        const QByteArray partWritten = readFile(song);
        // A lock taken through a descriptor of its own holds against the save's as another
        // process's would.
        const int holder = ::open(QFile::encodeName(journal).constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(holder >= 0);
        QCOMPARE(::flock(holder, LOCK_EX), 0);

        const auto saved = writeRound(song, 2);
        QVERIFY(!saved);
        QCOMPARE(saved.error().message, QStringLiteral("Another program is writing this file"));
        QVERIFY(readFile(song) == partWritten);
        QVERIFY(writeRound(folder + songName(2), 2));
        QCOMPARE(journalEntries(folder).size(), 1);

        ::close(holder);
        QVERIFY(writeRound(folder + songName(2), 3));
        QCOMPARE(hiddenEntries(folder), QStringList());
        expectFinished(folder);
    }

    // A writer killed after its first write; then the song leaves the reach of its journal:
    // moved to another disk, copied there and removed, or moved there after the user removed
    // the journal's link by hand. A save of another song in the journal's folder takes the
    // link away and keeps the journal, which alone can finish the song, and which stops no
    // save of a file its bytes do not prove its own (a fresh song at the old name). The song's
    // mark leads a save of it back to the journal, which finishes it first and goes.
    void aJournalWaitsForASongThatLeftItsReach_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("moved to another disk") << "move";
        QTest::newRow("copied to another disk, the original removed") << "copy";
        QTest::newRow("its link removed by hand, then moved to another disk") << "unlink";
    }
    void aJournalWaitsForASongThatLeftItsReach()
    {
        QFETCH(QString, change);
        SongFolders folders;
        OtherFileSystem disk(folders.dir.path());
        if (!disk.isValid())
            QSKIP("no other file system is at hand");
        folders.away = disk.folder() + u'/';
        QVERIFY(folders.make());
        const QString& first = folders.first;
        const QString& away = folders.away;
        leaveFirstSongPartWritten(first);
        const QString song = first + songName(0);
        if (change == u"unlink") {
            const QStringList links = hiddenEntries(first).filter(QStringLiteral(".kalvo-song-"));
            QCOMPARE(links.size(), 1);
            QVERIFY(QFile::remove(first + links.constFirst()));
        }
        if (change == u"copy") {
            QVERIFY(runTool(QStringLiteral("cp"), {QStringLiteral("-a"), song, away}));
            QVERIFY(QFile::remove(song));
        } else {
            QVERIFY(runTool(QStringLiteral("mv"), {song, away}));
        }

        QVERIFY(writeRound(first + songName(2), 2));
        QCOMPARE(hiddenEntries(first), journalEntries(first));
        QCOMPARE(journalEntries(first).size(), 1);
        QVERIFY(writeFile(song, readFile(first + songName(1))));
        QVERIFY(writeRound(song, 3));
        QCOMPARE(titleOf(song), roundTitle(3));

        expectFinishedFirst(writeRound(away + songName(0), 4));
        expectFinished(away);
        QCOMPARE(hiddenEntries(first), QStringList());
        QVERIFY(writeRound(away + songName(0), 5));
        expectFinished(away, 5);
    }

    // A writer killed after its first write into a song whose mark the disk cannot keep (a
    // spent quota, no extended attributes, neither links nor attributes as on exFAT): the
    // user's list of unfinished saves keeps it. The user moves the song to another folder
    // or disk and saves it there, on the same kind of disk: the save finishes it first, the
    // list and the journal's folder are left empty, and the next save saves.
    void aSongWhoseMarkTheDiskCannotKeepIsFinishedWhereverItGoes_data()
    {
        QTest::addColumn<QString>("obstacle");
        QTest::addColumn<bool>("otherDisk");
        QTest::newRow("a spent quota, moved to another folder") << "quota-marks:" << false;
        QTest::newRow("a spent quota, moved to another disk") << "quota-marks:" << true;
        QTest::newRow("no marks, moved to another disk") << "no-marks:" << true;
        QTest::newRow("neither links nor marks, moved to another folder") << "no-links:no-marks:" << false;
    }
    void aSongWhoseMarkTheDiskCannotKeepIsFinishedWhereverItGoes()
    {
        QFETCH(QString, obstacle);
        QFETCH(bool, otherDisk);
        SongFolders folders;
        OtherFileSystem disk(folders.dir.path());
        if (otherDisk && !disk.isValid())
            QSKIP("no other file system is at hand");
        if (otherDisk)
            folders.away = disk.folder() + u'/';
        QVERIFY(folders.make());
        const QString& first = folders.first;
        const QString& away = folders.away;
        bool inPlace = true;
        leaveFirstSongPartWritten(first, obstacle, &inPlace);
        if (!inPlace)
            QSKIP("this machine lets no process filter its own calls");
        QVERIFY(!carriesMark(first + songName(0)));
        QCOMPARE(listedMarks().size(), 1);
        QVERIFY(runTool(QStringLiteral("mv"), {first + songName(0), away}));

        const QByteArray said = saveInChild(away, obstacle, 2);
        QVERIFY2(said.startsWith("failed: ") && said.contains("finished first"), said.constData());
        expectFinished(away);
        QCOMPARE(listedMarks(), QStringList());
        QCOMPARE(hiddenEntries(first), QStringList());
        QCOMPARE(saveInChild(away, obstacle, 5), QByteArray("saved\n"));
        expectFinished(away, 5);
    }

    // A writer killed after its first write in album/; the user moves the song out and renames
    // the folder. The save of the song says where the journal is not, and that a save in the
    // renamed folder may finish it, which it does; the song is then saved.
    void aSongWhoseJournalsFolderWasRenamedIsToldWhereToLook()
    {
        QTemporaryDir dir;
        const QString album = dir.path() + QStringLiteral("/album/");
        const QString renamed = dir.path() + QStringLiteral("/album2/");
        const QString away = dir.path() + QStringLiteral("/away/");
        QVERIFY(QDir().mkpath(album) && QDir().mkpath(away));
        QVERIFY(createSongs(album, SongCount, AudioSize));
        leaveFirstSongPartWritten(album);
        QVERIFY(QFile::rename(album + songName(0), away + songName(0)));
        QVERIFY(QDir().rename(album, renamed));
        const QByteArray partWritten = readFile(away + songName(0));

        const auto refused = writeRound(away + songName(0), 2);
        QVERIFY(!refused);
        QCOMPARE(refused.error().code, ErrorCode::MarkedPartWritten);
        const QString word = refused.error().message;
        QVERIFY2(word.contains(u"is not at") && word.contains(album) && word.contains(u"renamed or moved")
                && !word.contains(u"gone"),
            qPrintable(word));
        QVERIFY(readFile(away + songName(0)) == partWritten);

        QVERIFY(writeRound(renamed + songName(2), 2));
        QCOMPARE(hiddenEntries(renamed), QStringList());
        expectFinished(away);
        QVERIFY(writeRound(away + songName(0), 5));
        expectFinished(away, 5);
    }

    // A folder with a part-written song is copied with its attributes and links, moved to
    // another disk, or restored from a copy. A save of the copied song is finished by the
    // copied journal first; the copy then carries no mark, nothing hidden is left beside it,
    // and the next save saves it. The original, where it is left, is finished by a save in
    // its own folder.
    void aCopiedFolderIsFinishedByItsOwnJournal_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("copied with cp -a") << "cp";
        QTest::newRow("copied to another disk with rsync -aHX") << "rsync";
        QTest::newRow("moved to another disk") << "mv";
        QTest::newRow("restored from a copy") << "restore";
    }
    void aCopiedFolderIsFinishedByItsOwnJournal()
    {
        QFETCH(QString, way);
        QTemporaryDir dir;
        OtherFileSystem disk(dir.path());
        const bool otherDisk = way == u"rsync" || way == u"mv";
        if (otherDisk && !disk.isValid())
            QSKIP("no other file system is at hand");
        const QString album = dir.path() + QStringLiteral("/album");
        QVERIFY(QDir().mkpath(album));
        QVERIFY(createSongs(album + u'/', SongCount, AudioSize));
        leaveFirstSongPartWritten(album + u'/');
        const QString aside = dir.path() + QStringLiteral("/aside");
        QString copy = (otherDisk ? disk.folder() : dir.path()) + QStringLiteral("/copy");
        if (way == u"cp") {
            QVERIFY(runTool(QStringLiteral("cp"), {QStringLiteral("-a"), album, copy}));
        } else if (way == u"rsync") {
            QVERIFY(runTool(QStringLiteral("rsync"), {QStringLiteral("-aHX"), album + u'/', copy + u'/'}));
        } else if (way == u"mv") {
            QVERIFY(runTool(QStringLiteral("mv"), {album, copy}));
        } else {
            QVERIFY(runTool(QStringLiteral("cp"), {QStringLiteral("-a"), album, aside}));
            QVERIFY(QDir(album).removeRecursively());
            QVERIFY(runTool(QStringLiteral("cp"), {QStringLiteral("-a"), aside, album}));
            copy = album;
        }
        copy += u'/';
        QVERIFY(carriesMark(copy + songName(0)));

        expectFinishedFirst(writeRound(copy + songName(0), 2));
        expectFinished(copy);
        QCOMPARE(hiddenEntries(copy), QStringList());
        QVERIFY(writeRound(copy + songName(0), 5));
        expectFinished(copy, 5);
        if (QDir(album).exists() && copy != album + u'/') {
            QVERIFY(writeRound(album + u'/' + songName(2), 2));
            QCOMPARE(hiddenEntries(album), QStringList());
            expectFinished(album + u'/');
        }
    }

    // A writer killed after its first write; the user copies the song with its attributes
    // into the same folder. A save of another song there finishes the song and then the copy,
    // which carries the journal's mark, before the journal goes.
    void aCopyInTheSameFolderIsFinishedBeforeTheJournalGoes()
    {
        SongFolders folders;
        QVERIFY(folders.make());
        const QString& first = folders.first;
        leaveFirstSongPartWritten(first);
        const QString copy = first + QStringLiteral("copy.mp3");
        QVERIFY(runTool(QStringLiteral("cp"), {QStringLiteral("-a"), first + songName(0), copy}));
        QVERIFY(carriesMark(copy));

        QVERIFY(writeRound(first + songName(2), 2));
        QCOMPARE(hiddenEntries(first), QStringList());
        expectFinished(first);
        QVERIFY(readFile(copy) == readFile(first + songName(0)));
        QVERIFY(!carriesMark(copy));
    }

    // A writer in full flow is killed at random moments (chosen from a fixed seed); each time
    // the user then moves every song to another folder and saves a file in the first one. The
    // journal of the killed write finishes its song where it went, so that every song is
    // whole there and nothing is left in the first folder.
    void everyMovedSongIsWholeAfterKillsAtRandomMoments()
    {
        // Songs long enough that a kill often meets one part-written.
        constexpr qsizetype LongAudio = 1500000;
        SongFolders folders;
        QVERIFY(folders.make(LongAudio));
        const QString& first = folders.first;
        const QString& away = folders.away;
        QVERIFY(writeFile(first + QStringLiteral("other.mp3"), audio(2000)));
        QRandomGenerator random(20261216);
        int journalsLeft = 0;
        for (int kill = 0; kill < 40 && !QTest::currentTestFailed(); ++kill) {
            QProcess writer;
            QByteArray output;
            startChild(writer, first, QStringLiteral("loop"), {QString::number(SongCount)});
            waitForOutput(writer, output, "writing\n");
            QThread::usleep(random.bounded(150000));
            writer.kill();
            QVERIFY(writer.waitForFinished(30000));
            journalsLeft += journalEntries(first).size();
            for (int i = 0; i < SongCount; ++i)
                QVERIFY(QFile::rename(first + songName(i), away + songName(i)));

            QVERIFY(writeRound(first + QStringLiteral("other.mp3"), kill));
            QCOMPARE(hiddenEntries(first), QStringList());
            QCOMPARE(hiddenEntries(away), QStringList());
            for (int i = 0; i < SongCount; ++i) {
                const QString fault = songFault(away, i, LongAudio);
                QVERIFY2(fault.isEmpty(), qPrintable(fault));
            }
            for (int i = 0; i < SongCount; ++i)
                QVERIFY(QFile::rename(away + songName(i), first + songName(i)));
        }
        // The kills met writes in progress.
        QVERIFY(journalsLeft > 0);
        qInfo("%d journals left by 40 kills", journalsLeft);
    }
};

int main(int argc, char** argv)
{
    if (const auto child = runAsTagWriterChild(argc, argv))
        return *child;
    QCoreApplication app(argc, argv);
    TestID3WriteMoves test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_id3_write_moves.moc"
