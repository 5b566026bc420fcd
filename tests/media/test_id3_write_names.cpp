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

    // Where the file system keeps no marks, the user's list of unfinished saves keeps a song's
    // mark: a writer killed through one of its two names leaves it for a save through the
    // other, which finishes it first and then saves, whether the tag grows or fits. A song of
    // one name is saved at once.
    void withoutMarksASongOfTwoNamesIsFinishedThroughTheOther_data()
    {
        QTest::addColumn<bool>("linked");
        QTest::addColumn<int>("round");
        QTest::newRow("two names, a tag that needs more room") << true << 1;
        QTest::newRow("two names, a tag that fits") << true << 2;
        QTest::newRow("one name, a tag that needs more room") << false << 1;
        QTest::newRow("one name, a tag that fits") << false << 2;
    }
    void withoutMarksASongOfTwoNamesIsFinishedThroughTheOther()
    {
        QFETCH(bool, linked);
        QFETCH(int, round);
        QTemporaryDir dir;
        const QString folder = dir.path() + u'/';
        const QString links = dir.path() + QStringLiteral("/links/");
        QVERIFY(createSongs(folder, SongCount, AudioSize));
        if (linked) {
            QVERIFY(linkSongs(folder, links));
            bool inPlace = true;
            leaveFirstSongPartWritten(folder, QStringLiteral("no-marks:"), &inPlace);
            if (!inPlace)
                QSKIP("this machine lets no process filter its own calls");
            const auto said = saveInChild(links, QStringLiteral("no-marks:round"), round);
            QVERIFY(said);
            QVERIFY2(said->startsWith("failed: ") && said->contains("finished first"), said->constData());
            QCOMPARE(hiddenEntries(folder), QStringList());
            expectWholeSongs(folder);
            QCOMPARE(titleOfFirstSong(folder), roundTitle(1));
        }
        const auto said = saveInChild(linked ? links : folder, QStringLiteral("no-marks:round"), round);
        if (!said)
            QSKIP("this machine lets no process filter its own calls");
        QCOMPARE(*said, QByteArray("saved\n"));
        expectWholeSongs(folder);
        QCOMPARE(titleOfFirstSong(folder), roundTitle(round));
        QCOMPARE(listedMarks(), QStringList());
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

    // A mark the disk cannot take is kept in the user's list of unfinished saves, and the
    // song of two names is saved; where the list cannot be written either, the save is refused
    // before anything is written, with a word for what happened: a spent quota, or a folder
    // path too long for the mark (ext4 keeps a file's attributes in one block). A mark longer
    // than any this program sets names nothing to follow, and is named.
    void aMarkThatCannotBeSetOrReadIsNamed_data()
    {
        QTest::addColumn<QString>("trouble");
        QTest::addColumn<bool>("listed");
        QTest::addColumn<QString>("word");
        QTest::newRow("the disk quota spent, the list at hand") << "quota" << true << "";
        QTest::newRow("the disk quota spent, no list")
            << "quota" << false << "The disk has no room left to mark the file";
        QTest::newRow("a folder path too long for the mark, the list at hand") << "long path" << true << "";
        QTest::newRow("a folder path too long for the mark, no list")
            << "long path" << false << "The path of the file's folder is too long to mark the file";
        QTest::newRow("a mark longer than any of ours")
            << "long mark" << true << "The file carries a damaged mark";
    }
    void aMarkThatCannotBeSetOrReadIsNamed()
    {
        QFETCH(QString, trouble);
        QFETCH(bool, listed);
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
        // A file where the list's folder would be keeps the list from being written.
        const ListBlocked blocked(!listed);

        QString said;
        if (trouble == u"quota") {
            const auto child = saveInChild(folder, QStringLiteral("quota-marks:round"), 1);
            if (!child)
                QSKIP("this machine lets no process filter its own calls");
            said = QString::fromUtf8(*child);
        } else {
            const auto saved = writeRound(song, 1);
            QCOMPARE(bool(saved), word.isEmpty());
            if (!saved) {
                QCOMPARE(saved.error().code == ErrorCode::MarkedPartWritten, trouble == u"long mark");
                said = saved.error().message;
            } else {
                said = QStringLiteral("saved");
            }
        }
        QCOMPARE(hiddenEntries(folder), QStringList());
        if (word.isEmpty()) {
            QVERIFY2(said.startsWith(u"saved"), qPrintable(said));
            expectWholeSongs(folder);
            QCOMPARE(titleOfFirstSong(folder), roundTitle(1));
            QCOMPARE(listedMarks(), QStringList());
            return;
        }
        QVERIFY2(said.contains(word), qPrintable(said));
        QCOMPARE(readFile(song), before);
    }

    // A disk that makes up inode numbers (FAT, exFAT) gives a part-written song a new one when
    // it is mounted again. The journal finds it all the same by what its name holds, and
    // finishes it; a song of other bytes at that name is left alone, and saved.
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
        if (change == u"replaced") {
            // The journal's own song lost its last name: its link goes, and the journal waits
            // for a file its bytes prove its own, stopping no save of another.
            QCOMPARE(hiddenEntries(folder), journalEntries(folder));
            QCOMPARE(journalEntries(folder).size(), 1);
            QCOMPARE(readFile(song), other);
            QVERIFY(writeRound(song, 3));
            QCOMPARE(journalEntries(folder).size(), 1);
            return;
        }
        QCOMPARE(hiddenEntries(folder), QStringList());
        expectWholeSongs(folder);
        QCOMPARE(titleOfFirstSong(folder), roundTitle(1));
    }

    // A link left without its journal, as a copied folder kept it after the version before
    // settled the copied journal, or as a save killed at its last step leaves it: the next
    // save in the folder takes it away where it is one more name of a song, or the last name of
    // the song whose inode it is named after, but never another file, nor another user's. The
    // song is saved.
    void aLinkLeftWithoutItsJournalIsRemoved_data()
    {
        QTest::addColumn<QString>("left");
        QTest::addColumn<bool>("removed");
        QTest::newRow("one more name of a song") << "name" << true;
        QTest::newRow("the last name of the song it is named after") << "last" << true;
        QTest::newRow("another file of the user's") << "file" << false;
        QTest::newRow("another user's file") << "foreign" << false;
    }
    void aLinkLeftWithoutItsJournalIsRemoved()
    {
        QFETCH(QString, left);
        QFETCH(bool, removed);
        QTemporaryDir dir;
        const QString folder = dir.path() + u'/';
        QVERIFY(createSongs(folder, SongCount, AudioSize));
        const QString song = folder + songName(0);
        const QString link = folder + QStringLiteral(".kalvo-song-%1").arg(inodeOf(song));
        if (left == u"name" || left == u"last") {
            QCOMPARE(::link(QFile::encodeName(song).constData(), QFile::encodeName(link).constData()), 0);
            // The user removed the song, and wrote its name anew.
            if (left == u"last")
                QVERIFY(QFile::remove(song) && writeFile(song, readFile(link)));
        } else {
            QVERIFY(writeFile(link, readFile(song)));
            if (left == u"foreign" && ::chown(QFile::encodeName(link).constData(), 65534, 65534) != 0)
                QSKIP("only an administrator can give a file to another user");
        }

        QVERIFY(writeRound(folder + songName(2), 2));
        QCOMPARE(QFileInfo::exists(link), !removed);
        QVERIFY(writeRound(song, 3));
        if (!removed)
            QVERIFY(QFile::remove(link));
        expectWholeSongs(folder);
        QCOMPARE(titleOfFirstSong(folder), roundTitle(3));
    }

    // Something that is no journal of this user's stands where a save keeps its journal or
    // its link. At the journal's name of the song it stops the save of that song at once,
    // with a word that names it, never the word that another program writes the song; the
    // entry and the song stay as they are, and once the entry is gone the song is saved.
    // Another user's entry at the journal's name of an inode not in the folder (planted in a
    // shared folder), and anything at the link's name, stop no save, and are left as they are.
    void anEntryAtTheJournalsNameIsNamed_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<bool>("ofTheSong");
        QTest::addColumn<bool>("stops");
        const QString journal = QStringLiteral(".kalvo-rewrite-");
        const QString link = QStringLiteral(".kalvo-song-");
        QTest::newRow("a dangling link") << "link" << journal << true << true;
        QTest::newRow("a folder") << "folder" << journal << true << true;
        QTest::newRow("a file of other contents") << "file" << journal << true << true;
        QTest::newRow("another user's file") << "foreign" << journal << true << true;
        QTest::newRow("another user's file named after no song here")
            << "foreign" << journal << false << false;
        QTest::newRow("a file of the user's at the link's name") << "file" << link << true << false;
        QTest::newRow("a link at the link's name") << "link" << link << true << false;
    }
    void anEntryAtTheJournalsNameIsNamed()
    {
        QFETCH(QString, entry);
        QFETCH(QString, prefix);
        QFETCH(bool, ofTheSong);
        QFETCH(bool, stops);
        QTemporaryDir dir;
        const QString folder = dir.path() + u'/';
        QVERIFY(createSongs(folder, SongCount, AudioSize));
        // A shared folder, where anybody may put files and only their owner remove them.
        QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 01777), 0);
        const QString song = folder + songName(0);
        const QString journal
            = folder + prefix + (ofTheSong ? QString::number(inodeOf(song)) : QStringLiteral("999999999"));
        if (entry == u"link") {
            QVERIFY(QFile::link(folder + QStringLiteral("nowhere"), journal));
        } else if (entry == u"folder") {
            QVERIFY(QDir().mkdir(journal));
        } else {
            QVERIFY(writeFile(journal, "a note of the user's"));
            if (entry == u"foreign"
                && (::chmod(QFile::encodeName(journal).constData(), 0600) != 0
                    || ::chown(QFile::encodeName(journal).constData(), 65534, 65534) != 0))
                QSKIP("only an administrator can give a file to another user");
        }
        const QByteArray before = readFile(song);
        const QFileInfo planted(journal);

        const auto saved = writeRound(song, 2);
        QCOMPARE(bool(saved), !stops);
        if (stops) {
            QVERIFY2(saved.error().message.contains(journal), qPrintable(saved.error().message));
            QCOMPARE(readFile(song), before);
        }
        QVERIFY(planted.isSymLink() || QFileInfo::exists(journal));
        QCOMPARE(QFileInfo(journal).lastModified(), planted.lastModified());
        QVERIFY(writeRound(folder + songName(2), 2));
        // Nothing else is left: the entry is all (a link or a folder is no file to list).
        QCOMPARE(hiddenEntries(folder).size(), entry == u"file" || entry == u"foreign" ? 1 : 0);

        QVERIFY(entry == u"folder" ? QDir(journal).removeRecursively() : QFile::remove(journal));
        QVERIFY(writeRound(song, 3));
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
