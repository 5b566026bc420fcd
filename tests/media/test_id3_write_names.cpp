// One song under several names, or under a new inode number: a save through any name of a
// song finishes what a killed writer left, and never writes a song while it is part-written; a journal finds
// its song again after a disk made up a new inode number for it. Entries that are no journals where a journal
// would lie are named.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <optional>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "media/clsMP3Infos.h"
#include "mp3_bytes.h"
#include "tag_writer_parent.h"

using namespace kalvo;
using namespace kalvo::test;

namespace {

// Gives each song of `from` a second name in `to`.
bool linkSongs(const QString& from, const QString& to)
{
    if (!QDir().mkpath(to))
        return false;
    for (int i = 0; i < SongCount; ++i) {
        if (::link(QFile::encodeName(from + songName(i)).constData(),
                QFile::encodeName(to + songName(i)).constData())
            != 0)
            return false;
    }
    return true;
}

// What a child said that saved the first song once with round `round`'s tags, its calls
// filtered as `step` says; nothing where the machine does not let it filter them.
std::optional<QByteArray> saveInChild(const QString& folder, const QString& step, int round)
{
    QProcess child;
    startChild(child, folder, step, {QString::number(round), songName(0)});
    if (!child.waitForFinished(30000) || child.exitCode() == NoObstacle)
        return std::nullopt;
    return child.readAllStandardOutput();
}

} // namespace

class TestID3WriteNames final : public QObject {
    Q_OBJECT

private slots:
    // A writer killed after its first write into the first song through the first folder:
    // a save through its name in the second folder, or of another song there, finishes the
    // song from the journal in the first before anything writes it again.
    void aSongPartWrittenThroughAnotherNameIsFinishedFirst_data()
    {
        QTest::addColumn<int>("saved");
        QTest::newRow("the song saved through its other name") << 0;
        QTest::newRow("the song's other name renamed, then saved") << -1;
    }
    void aSongPartWrittenThroughAnotherNameIsFinishedFirst()
    {
        QFETCH(int, saved);
        QTemporaryDir dir;
        const QString folder = dir.path() + u'/';
        const QString links = dir.path() + QStringLiteral("/links/");
        QVERIFY(createSongs(folder, SongCount, AudioSize));
        QVERIFY(linkSongs(folder, links));
        leaveFirstSongPartWritten(folder);
        // The journal's own folder may not know the song any more by the name it was saved as.
        QString other = links + songName(0);
        if (saved < 0) {
            QVERIFY(QFile::rename(folder + songName(0), folder + QStringLiteral("renamed.mp3")));
            other = links + QStringLiteral("renamed here.mp3");
            QVERIFY(QFile::rename(links + songName(0), other));
        }

        const auto result = writeRound(other, 2);
        QCOMPARE(hiddenEntries(folder), QStringList());
        if (saved < 0)
            QVERIFY(QFile::rename(folder + QStringLiteral("renamed.mp3"), folder + songName(0)));
        expectWholeSongs(folder);
        QCOMPARE(titleOfFirstSong(folder), roundTitle(result ? 2 : 1));
        QVERIFY(writeRound(other, 5));
        expectWholeSongs(folder);
    }

    // Where the file system keeps no marks, a song of two names is not saved at all: through
    // the other name it would look whole while it is part-written, and even a tag that fits
    // would overwrite what a killed writer's journal needs to finish it. The save is refused
    // with a word, the song left whole; a song of one name is saved.
    void withoutMarksASongOfTwoNamesKeepsItsAudioInPlace_data()
    {
        QTest::addColumn<bool>("linked");
        QTest::addColumn<int>("round");
        QTest::addColumn<bool>("saved");
        QTest::newRow("two names, a tag that needs more room") << true << 1 << false;
        QTest::newRow("two names, a tag that fits") << true << 2 << false;
        QTest::newRow("one name, a tag that needs more room") << false << 1 << true;
        QTest::newRow("one name, a tag that fits") << false << 2 << true;
    }
    void withoutMarksASongOfTwoNamesKeepsItsAudioInPlace()
    {
        QFETCH(bool, linked);
        QFETCH(int, round);
        QFETCH(bool, saved);
        QTemporaryDir dir;
        const QString folder = dir.path() + u'/';
        QVERIFY(createSongs(folder, SongCount, AudioSize));
        if (linked)
            QVERIFY(linkSongs(folder, dir.path() + QStringLiteral("/links/")));
        const QByteArray before = readFile(folder + songName(0));
        const auto said = saveInChild(folder, QStringLiteral("no-marks:round"), round);
        if (!said)
            QSKIP("this machine lets no process filter its own calls");
        QCOMPARE(said->startsWith("saved"), saved);
        if (!saved) {
            QVERIFY2(said->contains("more than one name"), said->constData());
            QCOMPARE(readFile(folder + songName(0)), before);
        }
        expectWholeSongs(folder);
        QCOMPARE(titleOfFirstSong(folder), saved ? roundTitle(round) : QStringLiteral("Old"));
    }

    // The mark of a song of two names cannot be taken away once it is written: the save
    // keeps its journal, so that the mark never names a journal that is gone, and the next
    // save in the folder finishes the song again, takes the mark and the journal away.
    void aMarkThatCannotBeTakenAwayKeepsItsJournal()
    {
        QTemporaryDir dir;
        const QString folder = dir.path() + u'/';
        const QString links = dir.path() + QStringLiteral("/links/");
        QVERIFY(createSongs(folder, SongCount, AudioSize));
        QVERIFY(linkSongs(folder, links));
        const auto said = saveInChild(folder, QStringLiteral("marks-stay:round"), 1);
        if (!said)
            QSKIP("this machine lets no process filter its own calls");
        QCOMPARE(*said, QByteArray("saved\n"));
        QCOMPARE(journalEntries(folder).size(), 1);
        QCOMPARE(titleOfFirstSong(folder), roundTitle(1));

        QVERIFY(writeRound(links + songName(0), 2));
        QCOMPARE(hiddenEntries(folder), QStringList());
        expectWholeSongs(folder);
        QCOMPARE(titleOfFirstSong(folder), roundTitle(2));
        QCOMPARE(
            ::getxattr(QFile::encodeName(folder + songName(0)).constData(), MarkAttribute, nullptr, 0), -1);
    }

    // A mark the disk cannot take or give back is named for what happened: a spent quota, a
    // folder path too long for the mark (ext4 keeps a file's attributes in one block), or a
    // mark longer than any this program sets, which nothing here can follow. A song of two
    // names is then not saved, and stays as it was.
    void aMarkThatCannotBeSetOrReadIsNamed_data()
    {
        QTest::addColumn<QString>("trouble");
        QTest::addColumn<QString>("word");
        QTest::newRow("the disk quota spent") << "quota"
                                              << "The disk has no room left to mark the file";
        QTest::newRow("a folder path too long for the mark")
            << "long path"
            << "The path of the file's folder is too long to mark the file";
        QTest::newRow("a mark longer than any of ours") << "long mark"
                                                        << "The file carries a damaged mark";
    }
    void aMarkThatCannotBeSetOrReadIsNamed()
    {
        QFETCH(QString, trouble);
        QFETCH(QString, word);
        QTemporaryDir dir(trouble == u"long mark" ? QStringLiteral("/dev/shm/kalvo-test-XXXXXX") : QString());
        QVERIFY(dir.isValid());
        QString folder = dir.path() + u'/';
        // Folders of 250 characters down to a path just short of the longest the system takes.
        while (trouble == u"long path" && folder.size() < 3800)
            folder += QString(250, QChar(char16_t(u'a' + folder.size() % 26))) + u'/';
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(createSongs(folder, SongCount, AudioSize));
        const QString song = folder + songName(0);
        QCOMPARE(::link(QFile::encodeName(song).constData(),
                     QFile::encodeName(dir.path() + QStringLiteral("/other.mp3")).constData()),
            0);
        const QByteArray name = QFile::encodeName(song);
        if (trouble == u"long path") {
            const QByteArray probe = QByteArray(name.size() + 40, 'm');
            if (::setxattr(name.constData(), "user.kalvo.probe", probe.constData(), size_t(probe.size()), 0)
                == 0)
                QSKIP("the file system keeps a mark this long");
        } else if (trouble == u"long mark") {
            const QByteArray mark = QByteArray(5000, 'm');
            if (::setxattr(name.constData(), MarkAttribute, mark.constData(), size_t(mark.size()), 0) != 0)
                QSKIP("no file system at hand keeps a mark this long");
        }
        const QByteArray before = readFile(song);

        QString said;
        if (trouble == u"quota") {
            const auto child = saveInChild(folder, QStringLiteral("quota-marks:round"), 1);
            if (!child)
                QSKIP("this machine lets no process filter its own calls");
            said = QString::fromUtf8(*child);
        } else {
            const auto saved = writeRound(song, 1);
            QVERIFY(!saved);
            QCOMPARE(saved.error().code == ErrorCode::MarkedPartWritten, trouble == u"long mark");
            said = saved.error().message;
        }
        QVERIFY2(said.contains(word), qPrintable(said));
        QCOMPARE(readFile(song), before);
        QCOMPARE(hiddenEntries(folder), QStringList());
    }

    // A disk that makes up inode numbers (FAT, exFAT) gives a part-written song a new one when
    // it is mounted again. The journal finds it all the same by what its name holds, and
    // finishes it; a song of other bytes at that name is left alone.
    void aPartWrittenSongWithANewInodeNumberIsFinished_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("a new number") << "renumbered";
        QTest::newRow("another song's bytes at its name") << "replaced";
    }
    void aPartWrittenSongWithANewInodeNumberIsFinished()
    {
        QFETCH(QString, change);
        QTemporaryDir dir;
        const QString folder = dir.path() + u'/';
        QVERIFY(createSongs(folder, SongCount, AudioSize));
        leaveFirstSongPartWritten(folder);
        const QString song = folder + songName(0);
        const QByteArray other = readFile(folder + songName(1));
        if (change == u"replaced") {
            QFile::remove(song);
            QVERIFY(writeFile(song, other));
        } else {
            QVERIFY(renumber(song));
        }

        QVERIFY(writeRound(folder + songName(2), 2));
        QCOMPARE(hiddenEntries(folder), QStringList());
        if (change == u"replaced") {
            QCOMPARE(readFile(song), other);
            return;
        }
        expectWholeSongs(folder);
        QCOMPARE(titleOfFirstSong(folder), roundTitle(1));
    }

    // Something that is no journal of this user's stands at the name of the first song's
    // journal, or a file of the user's at the name of the journal's link to its song: the
    // save of that song fails at once with a word that names it, never the word that another
    // program writes the song, and the entry and the song stay as they are; once it is gone,
    // the song is saved.
    void anEntryAtTheJournalsNameIsNamed_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("prefix");
        const QString journal = QStringLiteral(".kalvo-rewrite-");
        QTest::newRow("a dangling link") << "link" << journal;
        QTest::newRow("a folder") << "folder" << journal;
        QTest::newRow("a file of other contents") << "file" << journal;
        QTest::newRow("another user's file") << "foreign" << journal;
        QTest::newRow("a file of the user's at the link's name") << "file" << QStringLiteral(".kalvo-song-");
    }
    void anEntryAtTheJournalsNameIsNamed()
    {
        QFETCH(QString, entry);
        QFETCH(QString, prefix);
        QTemporaryDir dir;
        const QString folder = dir.path() + u'/';
        QVERIFY(createSongs(folder, SongCount, AudioSize));
        const QString song = folder + songName(0);
        const QString journal = folder + prefix + QString::number(inodeOf(song));
        if (entry == u"link") {
            QVERIFY(QFile::link(folder + QStringLiteral("nowhere"), journal));
        } else if (entry == u"folder") {
            QVERIFY(QDir().mkdir(journal));
        } else {
            QVERIFY(writeFile(journal, "a note of the user's"));
            if (entry == u"foreign" && ::chown(QFile::encodeName(journal).constData(), 65534, 65534) != 0)
                QSKIP("only an administrator can give a file to another user");
        }
        const QByteArray before = readFile(song);

        const auto saved = writeRound(song, 2);
        QVERIFY(!saved);
        QVERIFY2(saved.error().message.contains(journal), qPrintable(saved.error().message));
        QCOMPARE(readFile(song), before);
        QVERIFY(QFileInfo(journal).isSymLink() || QFileInfo::exists(journal));
        QVERIFY(writeRound(folder + songName(2), 2));

        QVERIFY(entry == u"folder" ? QDir(journal).removeRecursively() : QFile::remove(journal));
        QVERIFY(writeRound(song, 2));
        expectWholeSongs(folder);
    }
};

int main(int argc, char** argv)
{
    if (const auto child = runAsTagWriterChild(argc, argv))
        return *child;
    QCoreApplication app(argc, argv);
    TestID3WriteNames test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_id3_write_names.moc"
