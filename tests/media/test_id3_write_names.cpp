// A part-written song under another name, and copies of it made by tools that keep nothing
// but its bytes: whatever name or copy is saved next finishes the cut-off save from the
// song's own bytes. A copy cut or changed since is refused with a word, until the user says
// to save it all the same.
#include <QCoreApplication>
#include <QFileInfo>
#include <QTest>

#include <optional>

#include "media/clsMP3Infos.h"
#include "mp3_bytes.h"
#include "support/OtherFileSystem.h"
#include "tag_writer_parent.h"

using namespace kalvo;
using namespace kalvo::test;

class TestID3WriteNames final : public QObject {
    Q_OBJECT

private slots:
    // A save killed through the song's name in the first folder is finished by a save through
    // its hard link in the second, under that name or after both names changed.
    void aSongPartWrittenThroughOneNameIsFinishedThroughAnother_data()
    {
        QTest::addColumn<bool>("renamed");
        QTest::newRow("the song saved through its other name") << false;
        QTest::newRow("both names changed, then saved") << true;
    }
    void aSongPartWrittenThroughOneNameIsFinishedThroughAnother()
    {
        QFETCH(bool, renamed);
        SongFolders folders;
        QVERIFY(folders.make());
        const QString& folder = folders.first;
        const QString& links = folders.away;
        QString other = links + songName(0);
        QVERIFY(hardLink(folder + songName(0), other));
        leaveFirstSongPartWritten(folder);
        if (renamed) {
            QVERIFY(QFile::rename(folder + songName(0), folder + QStringLiteral("renamed.mp3")));
            other = links + QStringLiteral("renamed here.mp3");
            QVERIFY(QFile::rename(links + songName(0), other));
        }
        QVERIFY(writeRound(other, 2));
        if (renamed)
            QVERIFY(QFile::rename(folder + QStringLiteral("renamed.mp3"), folder + songName(0)));
        expectWholeSongs(folder);
        QCOMPARE(titleOfFirstSong(folder), roundTitle(2));
        QCOMPARE(hiddenEntries(links), QStringList());
    }

    // The user copies the part-written song with a tool that keeps no attributes (or only
    // its bytes), beside it, into another folder or onto another file system, and removes
    // the original or keeps it. Each copy's save finishes it and saves; so does the
    // original's, and neither changes the other.
    void aCopyOfAPartWrittenSongIsFinishedWhereverItGoes_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QString>("place");
        QTest::addColumn<bool>("originalKept");
        for (const char* tool : {"cp", "cat", "rsync"}) {
            for (const char* place : {"beside", "folder", "other disk"}) {
                QTest::addRow("%s/%s/original removed", tool, place) << tool << place << false;
                QTest::addRow("%s/%s/original kept", tool, place) << tool << place << true;
            }
        }
    }
    void aCopyOfAPartWrittenSongIsFinishedWhereverItGoes()
    {
        QFETCH(QString, tool);
        QFETCH(QString, place);
        QFETCH(bool, originalKept);
        SongFolders folders;
        QVERIFY(folders.make());
        std::optional<OtherFileSystem> disk;
        if (place == u"other disk" && !disk.emplace(folders.dir.path()).isValid())
            QSKIP("no other file system is at hand");
        leaveFirstSongPartWritten(folders.first);
        const QString song = folders.first + songName(0);
        const QString copy = place == u"beside" ? folders.first + QStringLiteral("copy.mp3")
            : place == u"folder"                ? folders.away + songName(0)
                                                : disk->folder() + u'/' + songName(0);
        if (tool == u"cat")
            QVERIFY(writeFile(copy, readFile(song)));
        else
            QVERIFY(runTool(tool, {song, copy}));
        QCOMPARE(readFile(copy), readFile(song));
        if (!originalKept)
            QVERIFY(QFile::remove(song));

        QVERIFY(writeRound(copy, 2));
        const QString copyFault = songFaultAt(copy, 0, AudioSize);
        QVERIFY2(copyFault.isEmpty(), qPrintable(copyFault));
        if (originalKept) {
            QVERIFY(writeRound(song, 3));
            const QString originalFault = songFaultAt(song, 0, AudioSize);
            QVERIFY2(originalFault.isEmpty(), qPrintable(originalFault));
            QCOMPARE(titleOfFirstSong(folders.first), roundTitle(3));
        }
        clsMP3Infos saved;
        saved.setFilePath(copy);
        QVERIFY(saved.getFileInfos());
        QCOMPARE(saved.ID3_SongTitle_v2(), roundTitle(2));
        QCOMPARE(hiddenEntries(folders.first), QStringList());
        QCOMPARE(hiddenEntries(QFileInfo(copy).path()), QStringList());
    }

    // A copy of the part-written song cut short, one whose end was cut off, one with bytes
    // appended and one whose first bytes another program changed: the reader says the save
    // was cut off and nothing can finish it, the save is refused with a word that says so and
    // leaves the file as it is, until the user says to save it all the same.
    void aPartWrittenSongCutOrChangedIsRefusedUntilTheUserSaysSo_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("cut short") << "cut short";
        QTest::newRow("its last bytes cut off") << "end cut";
        QTest::newRow("bytes appended") << "appended";
        QTest::newRow("its first bytes changed") << "first changed";
        QTest::newRow("its last bytes changed") << "last changed";
    }
    void aPartWrittenSongCutOrChangedIsRefusedUntilTheUserSaysSo()
    {
        QFETCH(QString, change);
        SongFolders folders;
        QVERIFY(folders.make());
        leaveFirstSongPartWritten(folders.first);
        const QString song = folders.first + songName(0);
        QByteArray bytes = readFile(song);
        if (change == u"cut short")
            bytes.truncate(bytes.size() / 2);
        else if (change == u"end cut")
            bytes.chop(100);
        else if (change == u"appended")
            bytes.append("more bytes");
        else if (change == u"first changed")
            bytes[20] = char(bytes[20] ^ 1);
        else
            bytes[bytes.size() - 200] = char(bytes[bytes.size() - 200] ^ 1);
        QVERIFY(writeFile(song, bytes));

        clsMP3Infos info;
        info.setFilePath(song);
        QVERIFY(info.getFileInfos());
        QCOMPARE(info.cutOffSave(), FinishedContents::State::Damaged);
        info.setID3_SongTitle(QStringLiteral("Anyway"));
        const auto refused = info.updateFileInfos(true, true);
        QVERIFY(!refused);
        QCOMPARE(refused.error().code, ErrorCode::Unfinishable);
        QVERIFY2(
            refused.error().message.contains(QStringLiteral("cut off")), qPrintable(refused.error().message));
        QCOMPARE(readFile(song), bytes);

        QVERIFY(info.updateFileInfos(true, true, {}, UnfinishableFile::WriteOver));
        QCOMPARE(titleOfFirstSong(folders.first), QStringLiteral("Anyway"));
        QCOMPARE(hiddenEntries(folders.first), QStringList());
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
