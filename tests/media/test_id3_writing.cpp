// Writing tags: the audio data survive byte for byte, the file is replaced atomically or
// not at all, and an independent reader (mutagen) reads back what was written.
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStorageInfo>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "media/clsMP3Infos.h"
#include "media/detail/id3v2_reader.h"
#include "mp3_bytes.h"
#include "python_json.h"
#include "support/FileSizeLimit.h"
#include "support/FullDisk.h"

using namespace kalvo;
using namespace kalvo::test;

namespace {

// Audio that no tag layout could be mistaken for: a frame header, then varied bytes.
QByteArray music(qsizetype size)
{
    QByteArray a = audio(size);
    for (qsizetype i = 4; i < size; ++i)
        a[i] = char((i * 7919) >> 3);
    return a;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The audio data of a file: after its ID3v2 tag (and footer), before its ID3v1 record.
QByteArray audioOf(const QByteArray& file)
{
    qint64 start = 0;
    if (const auto header = detail::parseID3v2Header(file))
        start = header->totalLength();
    const qint64 end
        = file.size() - (file.size() >= 128 && file.sliced(file.size() - 128).startsWith("TAG") ? 128 : 0);
    return file.sliced(start, end - start);
}

QByteArray sha(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

QJsonObject mutagenRead(const QString& path)
{
    return test::pythonJson({QStringLiteral(KALVO_TEST_SOURCE "/mutagen_read.py"), path})
        .value_or(QJsonObject());
}

// Whether the python3 the tests run has mutagen to import.
bool mutagenAtHand()
{
    QProcess process;
    process.start(
        QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import mutagen")});
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
}

// The data of frames by their ids, in file order where several share one.
using FramesById = QMultiMap<QString, QByteArray>;

// The frames of the file's first tag, as Kalvo lists them.
FramesById framesOf(const QByteArray& file)
{
    FramesById byId;
    if (const auto header = detail::parseID3v2Header(file)) {
        for (const auto& frame : detail::listID3v2Frames(QByteArrayView(file).sliced(10), *header))
            byId.insert(frame.id, frame.data);
    }
    return byId;
}

QString firstText(const QJsonObject& read, const QString& key)
{
    return read.value("v2").toObject().value(key).toArray().first().toString();
}

// The folder holds exactly these names: no temporary file or ".old" copy was left.
void expectOnly(const TestDir& dir, const QStringList& names)
{
    QCOMPARE(dir.entries(), names);
}

} // namespace

class TestID3Writing final : public QObject {
    Q_OBJECT

private slots:
    void copiesTheAudioExactly_data()
    {
        QTest::addColumn<QByteArray>("file");
        const QByteArray a = music(20000);
        const QByteArray title = frameV23("TIT2", QByteArray("\0Old", 4));
        const QByteArray record = id3v1("Old", "Note", 17);
        QTest::newRow("no tag") << a;
        QTest::newRow("v1 only") << a + record;
        QTest::newRow("v2.3") << tag(3, title) + a;
        QTest::newRow("v2.3 with padding and v1") << tag(3, title + QByteArray(3000, '\0')) + a + record;
        QTest::newRow("v2.3 extended header")
            << tag(3, QByteArray("\0\0\0\x06\0\0\0\0\0\0", 10) + title, 0x40) + a;
        QTest::newRow("v2.4") << tag(4, frameV24("TIT2", QByteArray("\x03Old", 4))) + a;
        const QByteArray body = frameV24("TIT2", QByteArray("\x03Old", 4));
        QTest::newRow("v2.4 with footer")
            << tag(4, body, 0x10) + QByteArray("3DI\x04\0\x10", 6) + syncsafe(body.size()) + a;
        QTest::newRow("shorter than 8 KiB") << tag(3, title) + music(3000) + record;
        QTest::newRow("tag only") << tag(3, title);
    }
    void copiesTheAudioExactly()
    {
        QFETCH(QByteArray, file);
        TestDir dir;
        clsMP3Infos info;
        QVERIFY(readInto(info, dir, file));
        info.setID3_SongTitle(QStringLiteral("New title"));
        QVERIFY(info.updateFileInfos(true, true));
        const QByteArray written = dir.read("t.mp3");
        QCOMPARE(sha(audioOf(written)), sha(audioOf(file)));
        QVERIFY(written.startsWith("ID3\x03"));
        QVERIFY(written.sliced(written.size() - 128).startsWith("TAG"));

        clsMP3Infos again;
        QVERIFY(readInto(again, dir, written, "check.mp3"));
        QCOMPARE(again.ID3_SongTitle_v2(), QStringLiteral("New title"));
        QCOMPARE(again.ID3_SongTitle_v1(), QStringLiteral("New title"));
        expectOnly(dir, {"check.mp3", "t.mp3"});
    }

    void dropsATagThatIsNotWritten()
    {
        TestDir dir;
        const QByteArray a = music(9000);
        const QByteArray file = tag(3, frameV23("TIT2", QByteArray("\0Old", 4))) + a + id3v1("Old", "", 1);
        clsMP3Infos info;
        QVERIFY(readInto(info, dir, file));
        QVERIFY(info.updateFileInfos(false, false));
        QCOMPARE(dir.read("t.mp3"), a);
        QVERIFY(!info.boolID3v1());
    }

    void writesASecondTimeWithoutReadingAgain()
    {
        TestDir dir;
        const QByteArray a = music(12000);
        clsMP3Infos info;
        QVERIFY(readInto(info, dir, tag(3, frameV23("TIT2", QByteArray("\0Old", 4))) + a));
        // Removing the tag, then adding one: the audio must neither lose its first bytes nor
        // gain the first new tag.
        QVERIFY(info.updateFileInfos(false, false));
        QCOMPARE(dir.read("t.mp3"), a);
        info.setID3_SongTitle_v2(QStringLiteral("Second"));
        QVERIFY(info.updateFileInfos(false, true));
        QVERIFY(info.updateFileInfos(true, true));
        const QByteArray written = dir.read("t.mp3");
        QCOMPARE(audioOf(written), a);
        QCOMPARE(written.count("ID3\x03"), 1);
    }

    void padsTheTag_data()
    {
        QTest::addColumn<QByteArray>("oldTag");
        QTest::addColumn<int>("frameBytes");
        QTest::addColumn<int>("expectedSize");
        QTest::newRow("no old tag: 4096") << QByteArray() << 10 << 4096;
        QTest::newRow("old tag of 10000 keeps its size")
            << tag(3, frameV23("TIT2", QByteArray("\0x", 2)) + QByteArray(10000 - 12, '\0')) << 700 << 10000;
        QTest::newRow("frames larger than the old tag: no padding")
            << tag(3, frameV23("TIT2", QByteArray("\0x", 2)) + QByteArray(10000 - 12, '\0')) << 12000 << -1;
    }
    void padsTheTag()
    {
        QFETCH(QByteArray, oldTag);
        QFETCH(int, frameBytes);
        QFETCH(int, expectedSize);
        TestDir dir;
        clsMP3Infos info;
        QVERIFY(readInto(info, dir, oldTag + music(9000)));
        info.setID3_Lyricist(QString(frameBytes, u'x'));
        QVERIFY(info.updateFileInfos(false, true));
        const auto header = detail::parseID3v2Header(dir.read("t.mp3"));
        QVERIFY(header);
        if (expectedSize > 0)
            QCOMPARE(header->size, expectedSize);
        else
            QVERIFY(header->size > 12000 && header->size < 13000);
    }

    void refusesATagSizeBeyondTheFile()
    {
        TestDir dir;
        const QByteArray file = tag(3, frameV23("TIT2", QByteArray("\0Old", 4)), 0, 50000) + music(9000);
        clsMP3Infos info;
        QVERIFY(readInto(info, dir, file));
        info.setID3_SongTitle(QStringLiteral("x"));
        const auto result = info.updateFileInfos(true, true);
        QVERIFY(!result);
        QVERIFY(result.error().message.contains("claims"));
        QCOMPARE(dir.read("t.mp3"), file);
        expectOnly(dir, {"t.mp3"});
    }

    void leavesTheOriginalWhenWritingFails_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("disk full") << "disk full";
        QTest::newRow("file-size limit before the record, tag fits") << "limit before the record";
        QTest::newRow("changed while written") << "changed while written";
        QTest::newRow("changed since read") << "changed since read";
        QTest::newRow("retagged since read, its size and time kept") << "retagged, size and time kept";
    }
    void leavesTheOriginalWhenWritingFails()
    {
        QFETCH(QString, failure);
        TestDir dir;
        QByteArray file
            = tag(3, frameV23("TIT2", QByteArray("\0Old", 4))) + music(40000) + id3v1("Old", "", 1);
        clsMP3Infos info;
        QVERIFY(readInto(info, dir, file));
        const QString path = dir.filePath("t.mp3");
        info.setID3_SongTitle(QStringLiteral("New"));
        RewriteHooks hooks;
        std::optional<FileSizeLimit> limit;
        if (failure == u"disk full") {
            limit.emplace(20000);
            QVERIFY(limit->isActive());
        } else if (failure == u"limit before the record") {
            file = tag(3, frameV23("TIT2", QByteArray("\0Old", 4)) + QByteArray(3000, '\0')) + music(40000)
                + id3v1("Old", "", 1);
            QVERIFY(readInto(info, dir, file));
            info.setID3_SongTitle(QStringLiteral("New"));
            limit.emplace(file.size() - 64);
            QVERIFY(limit->isActive());
        } else if (failure == u"changed while written") {
            hooks.beforeWrite = [&] {
                file.append("more");
                dir.createFile("t.mp3", file);
            };
        } else if (failure == u"changed since read") {
            file[20] = 'X';
            dir.createFile("t.mp3", file);
        } else if (failure == u"retagged, size and time kept") {
            // Another tagger gave the file a larger tag over the start of its audio, and put
            // back the time it had; a read made while it wrote can see the same.
            const qint64 size = file.size();
            file = tag(3, frameV23("TIT2", QByteArray("\0Other", 6)) + QByteArray(1000, '\0'));
            file += music(size - file.size() - 128) + id3v1("Other", "", 1);
            struct stat before { };
            QCOMPARE(::stat(QFile::encodeName(path).constData(), &before), 0);
            dir.createFile("t.mp3", file);
            const timespec times[2] = {before.st_atim, before.st_mtim};
            QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
        }
        const auto result = info.updateFileInfos(true, true, hooks);
        limit.reset();
        QVERIFY(!result);
        QVERIFY(!result.error().message.isEmpty());
        QCOMPARE(sha(dir.read("t.mp3")), sha(file));
        expectOnly(dir, {"t.mp3"});
    }

    void keepsPermissionsAttributesAndTimes()
    {
        TestDir dir;
        clsMP3Infos info;
        QVERIFY(readInto(info, dir, music(9000)));
        const QByteArray path = QFile::encodeName(dir.filePath("t.mp3"));
        QCOMPARE(::chmod(path.constData(), 0640), 0);
        const bool hasAttributes = ::setxattr(path.constData(), "user.kalvo", "kept", 4, 0) == 0;
        const timespec times[2] = {{1000000000, 123456789}, {1200000000, 987654321}};
        QCOMPARE(::utimensat(AT_FDCWD, path.constData(), times, 0), 0);
        const bool mayChangeOwner = ::geteuid() == 0;
        if (mayChangeOwner)
            QCOMPARE(::chown(path.constData(), 1234, 2345), 0);
        struct stat before { };
        QCOMPARE(::stat(path.constData(), &before), 0);
        QVERIFY(info.getFileInfos());
        // Reading may stamp the access time; the write keeps the one the file has then.
        const timespec accessOnly[2] = {times[0], {0, UTIME_OMIT}};
        QCOMPARE(::utimensat(AT_FDCWD, path.constData(), accessOnly, 0), 0);
        QVERIFY(info.updateFileInfos(true, true));
        struct stat after { };
        QCOMPARE(::stat(path.constData(), &after), 0);
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_uid, before.st_uid);
        QCOMPARE(after.st_gid, before.st_gid);
        QCOMPARE(after.st_mode & 07777, 0640u);
        QCOMPARE(after.st_atim.tv_sec, times[0].tv_sec);
        QCOMPARE(after.st_atim.tv_nsec, times[0].tv_nsec);
        QCOMPARE(after.st_mtim.tv_sec, times[1].tv_sec);
        QCOMPARE(after.st_mtim.tv_nsec, times[1].tv_nsec);
        if (hasAttributes) {
            char value[8] = {};
            QCOMPARE(::getxattr(path.constData(), "user.kalvo", value, sizeof value), 4);
            QCOMPARE(QByteArray(value), QByteArray("kept"));
        }
    }

    void refusesAReadOnlyFile()
    {
        TestDir dir;
        const QByteArray file = tag(3, frameV23("TIT2", QByteArray("\0Old", 4))) + music(9000);
        clsMP3Infos info;
        QVERIFY(readInto(info, dir, file));
        const QString path = dir.filePath("t.mp3");
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0444), 0);
        info.setID3_SongTitle(QStringLiteral("New"));
        const auto result = info.updateFileInfos(true, true);
        QVERIFY(!result);
        QCOMPARE(result.error().message, QStringLiteral("The file is read-only"));
        QCOMPARE(readFile(path), file);
        QCOMPARE(QFileInfo(path).permissions() & ~(QFile::ReadUser | QFile::WriteUser),
            QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        expectOnly(dir, {"t.mp3"});
    }

    // The file keeps its inode, so a second name of it shows the new tag too, whether the
    // new tag fits the old one's space, needs more, or is dropped; mutagen reads the result.
    void writesInPlaceForEveryName_data()
    {
        QTest::addColumn<QByteArray>("oldBody");
        QTest::addColumn<bool>("writeV2");
        QTest::addColumn<bool>("audioStays");
        const QByteArray title = frameV23("TIT2", QByteArray("\0Old", 4));
        QTest::newRow("tag fits the old one's space") << title + QByteArray(3000, '\0') << true << true;
        QTest::newRow("tag grows past the old one's space") << title << true << false;
        QTest::newRow("tag dropped") << title + QByteArray(3000, '\0') << false << false;
    }
    void writesInPlaceForEveryName()
    {
        QFETCH(QByteArray, oldBody);
        QFETCH(bool, writeV2);
        QFETCH(bool, audioStays);
        TestDir dir;
        const QByteArray sound
            = audioOf(readFile(QStringLiteral(KALVO_FIXTURES "/mp3/cbr128_joint_v23.mp3")));
        const QByteArray file = tag(3, oldBody) + sound + id3v1("Old", "", 1);
        clsMP3Infos info;
        QVERIFY(readInto(info, dir, file, "song.mp3"));
        const QString other = dir.filePath("other name.mp3");
        QVERIFY(::link(QFile::encodeName(dir.filePath("song.mp3")).constData(),
                    QFile::encodeName(other).constData())
            == 0);
        const QJsonObject before = mutagenRead(other);
        QVERIFY2(before.contains("length"), "mutagen (Debian package python3-mutagen) is needed");
        struct stat old { };
        QCOMPARE(::stat(QFile::encodeName(other).constData(), &old), 0);

        const QString comment = writeV2 && !audioStays ? QString(6000, u'c') : QStringLiteral("Notiz ✓");
        info.setID3_SongTitle(QStringLiteral("Neuer Titel"));
        info.setID3_Comment(comment);
        QVERIFY(info.updateFileInfos(true, writeV2));

        struct stat now { };
        QCOMPARE(::stat(QFile::encodeName(other).constData(), &now), 0);
        QCOMPARE(now.st_ino, old.st_ino);
        QCOMPARE(now.st_nlink, nlink_t(2));
        const QByteArray written = readFile(other);
        QCOMPARE(sha(audioOf(written)), sha(sound));
        QCOMPARE(written.indexOf(sound) == qsizetype(10 + oldBody.size()), audioStays);
        const QJsonObject after = mutagenRead(other);
        QCOMPARE(after.value("length").toDouble(), before.value("length").toDouble());
        QCOMPARE(after.value("v1").toObject().value("title").toString(), QStringLiteral("Neuer Titel"));
        // Without an ID3v2 tag, mutagen reads the ID3v1 record as a tag of version 1.
        QCOMPARE(after.value("version").toInt(), writeV2 ? 3 : 1);
        QCOMPARE(firstText(after, "TIT2"), QStringLiteral("Neuer Titel"));
        if (writeV2)
            QCOMPARE(firstText(after, "COMM::eng"), comment);
        expectOnly(dir, {"other name.mp3", "song.mp3"});
    }

    // A disk that is full when the save begins to write, or that has room for the new bytes
    // the save stages past the song's end but not also for the room the song grows by: the save
    // takes that room before it stages anything and writes over any old byte, so it fails on
    // the full disk and leaves the file as it was, whether the tag needs more room or fits the
    // old one's.
    void leavesTheFileAsItWasOnAFullDisk_data()
    {
        QTest::addColumn<int>("padding");
        QTest::addColumn<bool>("roomForTheStagedBytes");
        QTest::newRow("tag fits the old one's space") << 3000 << false;
        QTest::newRow("tag grows past the old one's space") << 0 << false;
        QTest::newRow("room for the staged bytes, not for the growth") << 0 << true;
    }
    void leavesTheFileAsItWasOnAFullDisk()
    {
        QFETCH(int, padding);
        QFETCH(bool, roomForTheStagedBytes);
        FullDisk disk(4 << 20);
        if (QStorageInfo(disk.path()).fileSystemType() != "tmpfs")
            QSKIP("a small file system can only be mounted as root");
        const QByteArray file = tag(3, frameV23("TIT2", QByteArray("\0Old", 4)) + QByteArray(padding, '\0'))
            + music(200000) + id3v1("Old", "", 1);
        // A long comment makes the song grow by half its size.
        const QString comment = roomForTheStagedBytes ? QString(100000, u'c') : QString();
        qint64 room = 0;
        if (roomForTheStagedBytes) {
            // The new size, from the same save on a disk with room.
            TestDir roomy;
            clsMP3Infos trial;
            QVERIFY(readInto(trial, roomy, file));
            trial.setID3_Comment(comment);
            QVERIFY(trial.updateFileInfos(true, true));
            const qint64 grown = QFileInfo(roomy.filePath("t.mp3")).size();
            QVERIFY(grown > file.size() + 50000);
            // The staged bytes take the new size, the trailer and the table a page each; half
            // the growth is left beside them.
            room = grown + 2 * 4096 + (grown - file.size()) / 2;
        }
        const QString path = disk.path() + QStringLiteral("t.mp3");
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(file) == file.size());
        out.close();
        clsMP3Infos info;
        info.setFilePath(path);
        QVERIFY(info.getFileInfos());
        info.setID3_SongTitle(QStringLiteral("New"));
        if (roomForTheStagedBytes)
            info.setID3_Comment(comment);
        RewriteHooks hooks;
        hooks.beforeWrite = [&] {
            const QByteArray filler = QFile::encodeName(disk.path() + QStringLiteral("filler"));
            const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            const QByteArray page(4096, 'f');
            qint64 filled = 0;
            for (ssize_t n = 0; (n = ::write(fd, page.constData(), page.size())) > 0;)
                filled += n;
            QCOMPARE(::ftruncate(fd, std::max<qint64>(0, filled - room)), 0);
            ::close(fd);
        };
        QVERIFY(!info.updateFileInfos(true, true, hooks));
        QFile::remove(disk.path() + QStringLiteral("filler"));
        QCOMPARE(sha(readFile(path)), sha(file));
        QCOMPARE(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden), QStringList {"t.mp3"});
    }

    // Audio that begins with the bytes a cut-off save's header begins with, its checksum not
    // holding, after a tag: every save takes it for audio.
    void savesAgainAudioThatBeginsAsACutOffSavesHeader()
    {
        TestDir dir;
        const QByteArray sound = QByteArray("\xff"
                                            "Kalvo cut save\n",
                                     16)
            + music(3000).sliced(16);
        clsMP3Infos info;
        QVERIFY(readInto(
            info, dir, tag(3, frameV23("TIT2", QByteArray("\0Old", 4))) + sound + id3v1("Old", "", 1)));
        for (const QString& title : {QStringLiteral("First"), QStringLiteral("Second")}) {
            info.setFilePath(dir.filePath("t.mp3"));
            QVERIFY(info.getFileInfos());
            QCOMPARE(info.cutOffSave(), FinishedContents::State::Whole);
            info.setID3_SongTitle(title);
            QVERIFY(info.updateFileInfos(true, true));
            QCOMPARE(audioOf(dir.read("t.mp3")), sound);
        }
    }

    void writesThroughALink()
    {
        TestDir dir;
        const QString target = dir.createFile("music/song.mp3", music(9000));
        const QString link = dir.filePath("link.mp3");
        QVERIFY(QFile::link(target, link));
        clsMP3Infos info;
        info.setFilePath(link);
        QVERIFY(info.getFileInfos());
        info.setID3_Artist(QStringLiteral("Through"));
        QVERIFY(info.updateFileInfos(true, true));
        QVERIFY(QFileInfo(link).isSymLink());
        clsMP3Infos check;
        check.setFilePath(target);
        QVERIFY(check.getFileInfos());
        QCOMPARE(check.ID3_Artist_v2(), QStringLiteral("Through"));
        QCOMPARE(QDir(dir.filePath("music")).entryList(QDir::Files | QDir::Hidden), QStringList {"song.mp3"});
    }

    void keepsWhatItDoesNotEdit()
    {
        TestDir dir;
        const QByteArray picture = QByteArray("\0image/png\0\x03\0", 13) + QByteArray(40000, '\x89');
        const QByteArray body = frameV23("TIT2", QByteArray("\0Old", 4)) + frameV23("APIC", picture)
            + frameV23("TXXX", QByteArray("\0MOOD\0calm", 10))
            + frameV23("TXXX", QByteArray("\0TEMPO\0slow", 11))
            + frameV23("USLT", QByteArray("\0eng\0la la", 10)) + frameV23("TPE2", QByteArray("\0Band", 5))
            + frameV23("COMM", QByteArray("\0eng\0Note", 9)) + frameV23("PRIV", QByteArray("me\0secret", 9));
        clsMP3Infos info;
        QVERIFY(readInto(info, dir, tag(3, body) + music(9000)));
        info.setID3_SongTitle_v2(QStringLiteral("New"));
        QVERIFY(info.updateFileInfos(false, true));

        QByteArray written = dir.read("t.mp3");
        const auto header = detail::parseID3v2Header(written);
        QVERIFY(header);
        const auto frames = detail::listID3v2Frames(QByteArrayView(written).sliced(10), *header);
        QMultiMap<QString, QByteArray> byId;
        for (const auto& frame : frames)
            byId.insert(frame.id, frame.data);
        QCOMPARE(byId.value("APIC"), picture);
        QCOMPARE(byId.values("TXXX").size(), 2);
        QCOMPARE(byId.value("USLT"), QByteArray("\0eng\0la la", 10));
        QCOMPARE(byId.value("TPE2"), QByteArray("\0Band", 5));
        QCOMPARE(byId.value("COMM"), QByteArray("\0eng\0Note", 9));
        QCOMPARE(byId.value("PRIV"), QByteArray("me\0secret", 9));
        QCOMPARE(byId.value("TIT2"), QByteArray("\0New", 4));
        // Frames the source-less write list names are not written blank.
        QVERIFY(!byId.contains("TKEY"));
    }

    // A song that begins with two tags, as one that a tool tagged before the tag it did not see
    // does: it reads as one tag, the first's frames winning, and saves as one, which holds every
    // frame of both, each of an id or description once, and the audio follows it.
    void aSongThatBeginsWithTwoTagsReadsAndSavesAsOne()
    {
        TestDir dir;
        const QByteArray picture = QByteArray("\0image/png\0\x03\0", 13) + QByteArray(20000, '\x89');
        const QByteArray first = tag(3,
            frameV23("TIT2", QByteArray("\0First", 6)) + frameV23("TPE1", QByteArray("\0Band", 5))
                + frameV23("TXXX", QByteArray("\0MOOD\0calm", 10)));
        const QByteArray second = tag(4,
            frameV24("TIT2", QByteArray("\3Second", 7)) + frameV24("TALB", QByteArray("\3Album", 6))
                + frameV24("TXXX", QByteArray("\3MOOD\0wild", 10))
                + frameV24("TXXX", QByteArray("\3TEMPO\0slow", 11)) + frameV24("APIC", picture));
        clsMP3Infos info;
        QVERIFY(readInto(info, dir, first + second + music(9000) + id3v1("One", "", 1)));
        QCOMPARE(info.ID3_SongTitle_v2(), QStringLiteral("First"));
        QCOMPARE(info.ID3_Artist_v2(), QStringLiteral("Band"));
        QCOMPARE(info.ID3_Album_v2(), QStringLiteral("Album"));
        info.setID3_SongTitle_v2(QStringLiteral("New"));
        QVERIFY(info.updateFileInfos(true, true));

        const QByteArray written = dir.read("t.mp3");
        const auto header = detail::parseID3v2Header(written);
        QVERIFY(header);
        QVERIFY(!detail::parseID3v2Header(written.mid(header->totalLength(), 10)));
        QVERIFY(written.sliced(header->totalLength()) == music(9000) + written.right(128));
        const auto frames = detail::listID3v2Frames(QByteArrayView(written).sliced(10), *header);
        QMultiMap<QString, QByteArray> byId;
        for (const auto& frame : frames)
            byId.insert(frame.id, frame.data);
        QCOMPARE(byId.values("TIT2"), QList<QByteArray> {QByteArray("\0New", 4)});
        QCOMPARE(byId.values("TPE1"), QList<QByteArray> {QByteArray("\0Band", 5)});
        QCOMPARE(byId.values("TALB"), QList<QByteArray> {QByteArray("\0Album", 6)});
        QCOMPARE(byId.values("TXXX").size(), 2);
        QVERIFY(byId.values("TXXX").contains(QByteArray("\0MOOD\0calm", 10)));
        QVERIFY(byId.values("TXXX").contains(QByteArray("\0TEMPO\0slow", 11)));
        QCOMPARE(byId.values("APIC"), QList<QByteArray> {picture});
    }

    // A song that begins with three tags, ID3v2.3, ID3v2.4 and ID3v2.2, as tools that did not
    // see each other's tags leave one, saved with one ID3v2.3 tag: it holds what such a tag can
    // of them, the first tag's frame where two hold the same. The ID3v2.2 frames come under
    // their ID3v2.3 ids, the picture's image format as a MIME type; ID3v2.4's recording and
    // original release times come as the year, date, time and original year, its people lists as
    // one; its sort order, which ID3v2.3 has no frame for, goes. Kalvo and mutagen read them
    // back, and mutagen makes the same times of them as of the ID3v2.4 frames.
    void aSongThatBeginsWithThreeTagsKeepsWhatAnID3v23TagCanHold()
    {
        if (!mutagenAtHand())
            QSKIP("mutagen is not installed (./test.sh installs python3-mutagen)");
        const QByteArray png = bytesOf("\x89PNG") + QByteArray(3000, '\x42');
        const QByteArray first
            = tag(3, frameV23("TIT2", bytesOf("\0First")) + frameV23("TXXX", bytesOf("\0MOOD\0calm")));
        const QByteArray second = tag(4,
            frameV24("TIT2", bytesOf("\3Second")) + frameV24("TSOP", bytesOf("\3Band, The"))
                + frameV24("TDRC",
                    bytesOf("\3"
                            "2004-05-06T07:08"))
                + frameV24("TDOR",
                    bytesOf("\3"
                            "1999"))
                + frameV24("TIPL", bytesOf("\3producer\0Bob")) + frameV24("TMCL", bytesOf("\3guitar\0Al"))
                + frameV24("TALB", "\3" + QStringLiteral("Album ✓").toUtf8()));
        const QByteArray third = tag(2,
            frameV22("TT2", bytesOf("\0Third")) + frameV22("TP1", bytesOf("\0Player"))
                + frameV22("COM", bytesOf("\0eng\0Note"))
                + frameV22("PIC",
                    bytesOf("\0PNG\3"
                            "Cover\0")
                        + png));
        // Audio that mutagen finds frames in, as it must to read the file, without its record.
        const QByteArray sound
            = readFile(QStringLiteral(KALVO_FIXTURES "/mp3/cbr64_mono_v1.mp3")).chopped(128);
        TestDir dir;
        clsMP3Infos info;
        QVERIFY(readInto(info, dir, first + second + third + sound));
        QVERIFY(info.updateFileInfos(false, true));

        const QByteArray written = dir.read("t.mp3");
        QVERIFY(written.startsWith("ID3\x03"));
        QVERIFY(written.sliced(detail::parseID3v2Header(written)->totalLength()) == sound);
        const auto frames = framesOf(written);
        const std::pair<const char*, QByteArray> kept[] = {{"APIC",
                                                               bytesOf("\0image/png\0\3"
                                                                       "Cover\0")
                                                                   + png},
            {"TDAT",
                bytesOf("\0"
                        "0605")},
            {"TIME",
                bytesOf("\0"
                        "0708")},
            {"TORY",
                bytesOf("\0"
                        "1999")},
            {"IPLS", bytesOf("\0producer\0Bob\0guitar\0Al")}};
        for (const auto& [id, data] : kept)
            QCOMPARE(frames.values(id), QList<QByteArray> {data});
        for (const char* gone : {"TSOP", "TDRC", "TDOR", "TIPL", "TMCL"})
            QVERIFY2(!frames.contains(gone), gone);
        clsMP3Infos saved;
        saved.setFilePath(info.FilePath());
        QVERIFY(saved.getFileInfos());
        QCOMPARE(saved.ID3_SongTitle_v2(), QStringLiteral("First"));
        QCOMPARE(saved.ID3_Artist_v2(), QStringLiteral("Player"));
        QCOMPARE(saved.ID3_Comment_v2(), QStringLiteral("Note"));
        QCOMPARE(saved.ID3_Album_v2(), QStringLiteral("Album ✓"));
        QCOMPARE(saved.ID3_Year_v2(), QStringLiteral("2004"));

        const QJsonObject read = mutagenRead(info.FilePath());
        QCOMPARE(read.value("version").toInt(), 3);
        const QJsonObject v2 = read.value("v2").toObject();
        const std::pair<const char*, QJsonArray> values[] = {{"TIT2", {"First"}}, {"TPE1", {"Player"}},
            {"COMM::eng", {"Note"}}, {"TALB", {"Album ✓"}}, {"TXXX:MOOD", {"calm"}}, {"TYER", {"2004"}},
            {"TDAT", {"0605"}}, {"TIME", {"0708"}}, {"TORY", {"1999"}},
            {"IPLS", {"producer", "Bob", "guitar", "Al"}}, {"APIC:Cover", {"image/png", png.size()}}};
        for (const auto& [key, value] : values)
            QCOMPARE(v2.value(key).toArray(), value);
        QVERIFY(!v2.contains("TSOP"));
        const QJsonObject asVersion4 = read.value("v24").toObject();
        QCOMPARE(asVersion4.value("TDRC").toArray(), QJsonArray {"2004-05-06 07:08:00"});
        QCOMPARE(asVersion4.value("TDOR").toArray(), QJsonArray {"1999"});
        QCOMPARE(asVersion4.value("TIPL").toArray(), (QJsonArray {"producer", "Bob", "guitar", "Al"}));
    }

    // A song with one tag of ID3v2.2 or ID3v2.4 is saved with what an ID3v2.3 tag can hold of
    // it, as when it is one of several: the ID3v2.2 frames under their ID3v2.3 ids, the parts of
    // a timestamp that it holds whole, a tag's own date frame instead of one made of its
    // timestamp, the people lists as one in pairs, and no sort order or mood.
    void aLoneTagIsSavedWithWhatAnID3v23TagCanHoldOfIt_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<FramesById>("kept");
        QTest::addColumn<QStringList>("gone");
        const QByteArray jpeg = bytesOf("\xFF\xD8\xFF") + QByteArray(500, '\x11');
        QTest::newRow("ID3v2.2") << tag(2,
                                        frameV22("TT2", bytesOf("\0Title"))
                                            + frameV22("TYE",
                                                bytesOf("\0"
                                                        "1999"))
                                            + frameV22("CRM", bytesOf("owner\0x\0secret"))
                                            + frameV22("PIC", bytesOf("\0JPG\0Front\0") + jpeg)
                                            + frameV22("PIC", bytesOf("\0-->\4\0http://cover.example")))
                + music(9000)
                                 << FramesById {{"TIT2", bytesOf("\0Title")},
                                        {"TYER",
                                            bytesOf("\0"
                                                    "1999")},
                                        {"APIC", bytesOf("\0image/jpeg\0\0Front\0") + jpeg},
                                        {"APIC", bytesOf("\0-->\0\4\0http://cover.example")}}
                                 << QStringList {"TT2", "CRM"};
        const auto timestamp = [](const char* text, const QByteArray& more = {}) {
            return tag(4, frameV24("TDRC", "\3" + QByteArray(text)) + more) + music(9000);
        };
        QTest::newRow("ID3v2.4/timestamp to the second") << timestamp("2004-05-06T07:08:09")
                                                         << FramesById {{"TYER",
                                                                            bytesOf("\0"
                                                                                    "2004")},
                                                                {"TDAT",
                                                                    bytesOf("\0"
                                                                            "0605")},
                                                                {"TIME",
                                                                    bytesOf("\0"
                                                                            "0708")}}
                                                         << QStringList {"TDRC"};
        QTest::newRow("ID3v2.4/timestamp to the hour") << timestamp("2004-05-06T07")
                                                       << FramesById {{"TYER",
                                                                          bytesOf("\0"
                                                                                  "2004")},
                                                              {"TDAT",
                                                                  bytesOf("\0"
                                                                          "0605")}}
                                                       << QStringList {"TIME"};
        QTest::newRow("ID3v2.4/timestamp to the month") << timestamp("2004-05")
                                                        << FramesById {{"TYER",
                                                               bytesOf("\0"
                                                                       "2004")}}
                                                        << QStringList {"TDAT", "TIME"};
        QTest::newRow("ID3v2.4/timestamp and a date frame of the tag's own")
            << timestamp("2004-05-06",
                   frameV24("TDAT",
                       bytesOf("\0"
                               "0101")))
            << FramesById {{"TYER",
                               bytesOf("\0"
                                       "2004")},
                   {"TDAT",
                       bytesOf("\0"
                               "0101")}}
            << QStringList {"TDRC"};
        QTest::newRow("ID3v2.4/people lists, one short of a name")
            << tag(4,
                   frameV24("TIPL", bytesOf("\0producer")) + frameV24("TMOO", bytesOf("\0calm"))
                       + frameV24("TMCL", bytesOf("\3piano\0") + QStringLiteral("Ärvo ✓").toUtf8() + '\0')
                       + frameV24("TSOA", bytesOf("\0Album, The")))
                + music(9000)
            << FramesById {{"IPLS",
                   bytesOf("\1\xFF\xFEp\0r\0o\0d\0u\0c\0e\0r\0\0\0\xFF\xFE\0\0\xFF\xFEp\0i\0a\0n\0o\0\0\0"
                           "\xFF\xFE\xC4\0r\0v\0o\0 \0\x13\x27")}}
            << QStringList {"TIPL", "TMCL", "TMOO", "TSOA"};
    }
    void aLoneTagIsSavedWithWhatAnID3v23TagCanHoldOfIt()
    {
        QFETCH(QByteArray, file);
        QFETCH(FramesById, kept);
        QFETCH(QStringList, gone);
        TestDir dir;
        clsMP3Infos info;
        QVERIFY(readInto(info, dir, file));
        QVERIFY(info.updateFileInfos(false, true));
        const auto frames = framesOf(dir.read("t.mp3"));
        for (const QString& id : kept.uniqueKeys())
            QCOMPARE(frames.values(id), kept.values(id));
        for (const QString& id : gone)
            QVERIFY2(!frames.contains(id), qPrintable(id));
    }

    // Audio bytes after the tag that begin as a tag's header, whose size would reach into the
    // ID3v1 record once there is one, are audio: two saves in a row keep them, and the second
    // does not take the first's record for a change of another program's. The song is read
    // afresh before each save, so that the reader, not only the state a save leaves, has to
    // tell them from a tag.
    void audioThatBeginsAsATagReachingIntoTheRecordIsKeptSaveAfterSave()
    {
        TestDir dir;
        // A header whose last size byte the record's "T" would be.
        const QByteArray audio("ID3\x03\x00\x00\x00\x00\x00", 9);
        const QString path
            = dir.createFile("t.mp3", tag(3, frameV23("TIT2", QByteArray("\0Old", 4))) + audio);
        for (const QString& title : {QStringLiteral("One"), QStringLiteral("Two")}) {
            clsMP3Infos info;
            info.setFilePath(path);
            QVERIFY(info.getFileInfos());
            info.setID3_SongTitle(title);
            const auto saved = info.updateFileInfos(true, true);
            QVERIFY2(saved, qPrintable(saved ? QString() : saved.error().message));
            const QByteArray written = dir.read("t.mp3");
            const auto header = detail::parseID3v2Header(written);
            QVERIFY(header);
            QCOMPARE(written.sliced(header->totalLength()), audio + written.right(128));
            clsMP3Infos again;
            again.setFilePath(dir.filePath("t.mp3"));
            QVERIFY(again.getFileInfos());
            QCOMPARE(again.ID3_SongTitle_v2(), title);
        }
    }

    // Each element keeps its number and the frame it stands for, when read and when written.
    void everyElementReadsAndWritesItsOwnFrame()
    {
        using enum ID3Element;
        const std::pair<ID3Element, QByteArray> elements[] = {{Album, "TALB"}, {Artist, "TPE1"},
            {BPM, "TBPM"}, {Comment, "COMM"}, {Composer, "TCOM"}, {Copyright, "TCOP"}, {EncodedBy, "TENC"},
            {Genre, "TCON"}, {Length, "TLEN"}, {Lyricist, "TEXT"}, {MediaType, "TMED"},
            {OriginalAlbum, "TOAL"}, {OriginalArtist, "TOPE"}, {SongTitle, "TIT2"}, {Track, "TRCK"},
            {URL, "WXXX"}, {URLAudio, "WOAF"}, {URLArtist, "WOAR"}, {URLAudioSource, "WOAS"},
            {URLInternetRadio, "WORS"}, {URLPayment, "WPAY"}, {URLPublisher, "WPUB"}, {Year, "TYER"}};
        QByteArray body;
        for (const auto& [element, id] : elements)
            body += frameV23(
                id.constData(), (id == "COMM" ? QByteArray("\0eng\0", 5) : QByteArray(1, '\0')) + id);
        TestDir dir;
        clsMP3Infos info;
        QVERIFY(readInto(info, dir, tag(3, body) + music(9000)));
        for (int number = 0; const auto& [element, id] : elements) {
            QCOMPARE(int(element), number++);
            QCOMPARE(info.ID3_Elements(element), QString::fromLatin1(id));
            info.setID3_Elements(element, QString::fromLatin1(id + "!"));
        }
        QVERIFY(info.updateFileInfos(false, true));

        clsMP3Infos saved;
        saved.setFilePath(info.FilePath());
        QVERIFY(saved.getFileInfos());
        // The genre frame is built from the genre members, and the length and media type are
        // not on the write list: their frames are carried over as they were.
        for (const auto& [element, id] : elements) {
            if (element != Genre)
                QCOMPARE(saved.ID3_Elements(element),
                    QString::fromLatin1(element == Length || element == MediaType ? id : id + "!"));
        }
    }

    void writesLinksInTheStandardLayout()
    {
        TestDir dir;
        clsMP3Infos info;
        QVERIFY(readInto(info, dir, music(9000)));
        info.setID3_URLArtist(QStringLiteral("http://artist.example"));
        info.setID3_URL(QStringLiteral("http://home.example"));
        QVERIFY(info.updateFileInfos(false, true));
        const QByteArray written = dir.read("t.mp3");
        const auto frames
            = detail::listID3v2Frames(QByteArrayView(written).sliced(10), *detail::parseID3v2Header(written));
        QMap<QString, QByteArray> byId;
        for (const auto& frame : frames)
            byId.insert(frame.id, frame.data);
        QCOMPARE(byId.value("WOAR"), QByteArray("http://artist.example"));
        QCOMPARE(byId.value("WXXX"), QByteArray("\0\0http://home.example", 21));
        QVERIFY(!byId.contains("WOAF"));
        QCOMPARE(byId.value("COMM"), QByteArray("\0eng\0", 5));
        QCOMPARE(byId.value("TALB"), QByteArray(1, '\0'));
    }

    // mutagen reads every written value back, non-Latin texts among them, and finds the
    // same audio length as in the original.
    void anIndependentReaderReadsTheTags_data()
    {
        QTest::addColumn<QString>("fixture");
        for (const QString& name : QDir(QStringLiteral(KALVO_FIXTURES "/mp3")).entryList({"*.mp3"}))
            QTest::newRow(qPrintable(name)) << name;
    }
    void anIndependentReaderReadsTheTags()
    {
        QFETCH(QString, fixture);
        TestDir dir;
        const QString path = dir.filePath(fixture);
        QVERIFY(QFile::copy(QStringLiteral(KALVO_FIXTURES "/mp3/") + fixture, path));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        const QJsonObject before = mutagenRead(path);
        QVERIFY2(before.contains("length"), "mutagen (Debian package python3-mutagen) is needed");

        clsMP3Infos info;
        info.setFilePath(path);
        QVERIFY(info.getFileInfos());
        info.setID3_SongTitle(QStringLiteral("Título Привет 東京"));
        info.setID3_Artist(QStringLiteral("Björk"));
        info.setID3_Comment_v2(QStringLiteral("Ünïcode ✓"));
        info.setID3_Year(QStringLiteral("2024"));
        info.setID3_Genre_v2(QStringLiteral("17"));
        info.setID3_GenreID_v2(17);
        info.setID3_URLAudio(QStringLiteral("http://audio.example/a"));
        // mutagen counts an ID3v1 record as audio, so the record is written only where the
        // file had one and the lengths compare.
        const bool hadRecord = info.boolID3v1();
        QVERIFY(info.updateFileInfos(hadRecord, true));

        const QJsonObject after = mutagenRead(path);
        QCOMPARE(after.value("version").toInt(), 3);
        QCOMPARE(after.value("length").toDouble(), before.value("length").toDouble());
        QCOMPARE(firstText(after, "TIT2"), QStringLiteral("Título Привет 東京"));
        QCOMPARE(firstText(after, "TPE1"), QStringLiteral("Björk"));
        QCOMPARE(firstText(after, "COMM::eng"), QStringLiteral("Ünïcode ✓"));
        QCOMPARE(firstText(after, "TYER"), QStringLiteral("2024"));
        QCOMPARE(firstText(after, "TCON"), QStringLiteral("(17)17"));
        QCOMPARE(firstText(after, "WOAF"), QStringLiteral("http://audio.example/a"));
        if (hadRecord) {
            QCOMPARE(after.value("v1").toObject().value("artist").toString(), QStringLiteral("Björk"));
            QCOMPARE(after.value("v1").toObject().value("year").toString(), QStringLiteral("2024"));
        }
    }

    // A frame of several values (ID3v2.4 frames section 4.2: NUL-separated) that the caller
    // did not set is written with its values NUL-separated, which mutagen reads from an
    // ID3v2.3 tag as the same values ("/" it would take for part of one value), also by a
    // second write from the state the first one left. A genre of one value or a genre number
    // stays as read; a genre that was set is built from the genre members.
    void keepsTheValuesOfFramesItDidNotSet_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("genreSet");
        QTest::addColumn<QStringList>("genres");
        QTest::addColumn<QStringList>("artists");
        auto utf16 = [](const QStringList& values) {
            QByteArray bytes(1, '\1');
            for (const QString& value : values) {
                bytes += QByteArray("\xFF\xFE", 2);
                for (QChar c : value)
                    bytes.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
                bytes += QByteArray(2, '\0');
            }
            return bytes;
        };
        // Audio that mutagen finds frames in, as it must to read the file.
        const QByteArray sound = readFile(QStringLiteral(KALVO_FIXTURES "/mp3/cbr64_mono_v1.mp3"));
        const QStringList genres {"Vaporwave", "Chillwave"};
        const QStringList artists {"Alpha", "Beta"};
        const QByteArray v24Latin1 = frameV24("TIT2", QByteArray("\0Old", 4))
            + frameV24("TCON", QByteArray("\0Vaporwave\0Chillwave", 20))
            + frameV24("TPE1", QByteArray("\0Alpha\0Beta", 12));
        QTest::newRow("ID3v2.4, Latin-1") << tag(4, v24Latin1) + sound << QString() << genres << artists;
        const QStringList tokyo {QStringLiteral("東京"), QStringLiteral("Beta")};
        QTest::newRow("ID3v2.4, UTF-8")
            << tag(4,
                   frameV24("TIT2", QByteArray("\3Old", 4))
                       + frameV24("TCON", QByteArray("\3Vaporwave\0Chillwave", 20))
                       + frameV24("TPE1", QByteArray("\3") + QStringLiteral("東京").toUtf8() + '\0' + "Beta"))
                + sound
            << QString() << genres << tokyo;
        QTest::newRow("ID3v2.3, UTF-16")
            << tag(3,
                   frameV23("TIT2", QByteArray("\0Old", 4)) + frameV23("TCON", utf16(genres))
                       + frameV23("TPE1", utf16(tokyo)))
                + sound
            << QString() << genres << tokyo;
        const QByteArray v23
            = frameV23("TIT2", QByteArray("\0Old", 4)) + frameV23("TPE1", QByteArray("\0Alpha\0Beta", 12));
        QTest::newRow("ID3v2.3, one genre")
            << tag(3, v23 + frameV23("TCON", QByteArray("\0(17)Rock", 9))) + sound << QString()
            << QStringList {"(17)Rock"} << artists;
        QTest::newRow("ID3v2.3, a genre number")
            << tag(3, v23 + frameV23("TCON", QByteArray("\0(17)", 5))) + sound << QString()
            << QStringList {"(17)"} << artists;
        QTest::newRow("ID3v2.4, genre set")
            << tag(4, v24Latin1) + sound << "Jazz" << QStringList {"(8)Jazz"} << artists;
    }
    void keepsTheValuesOfFramesItDidNotSet()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, genreSet);
        QFETCH(QStringList, genres);
        QFETCH(QStringList, artists);
        TestDir dir;
        clsMP3Infos info;
        QVERIFY(readInto(info, dir, file));
        if (!genreSet.isEmpty()) {
            info.setID3_Genre_v2(genreSet);
            info.setID3_GenreID_v2(8);
        }
        for (const QString title : {"New", "Newer"}) {
            info.setID3_SongTitle_v2(title);
            QVERIFY(info.updateFileInfos(false, true));
            const QJsonObject read = mutagenRead(info.FilePath());
            QVERIFY2(read.contains("length"), "mutagen (Debian package python3-mutagen) is needed");
            QCOMPARE(read.value("version").toInt(), 3);
            const QJsonObject v2 = read.value("v2").toObject();
            QCOMPARE(v2.value("TIT2").toArray().first().toString(), title);
            auto texts = [&v2](const char* key) {
                QStringList list;
                for (const QJsonValue& value : v2.value(key).toArray())
                    list.append(value.toString());
                return list;
            };
            QCOMPARE(texts("TCON"), genres);
            QCOMPARE(texts("TPE1"), artists);
        }
    }

    // Pictures, user texts, lyrics and other frames another program wrote survive a save
    // with the same values, from an ID3v2.3 tag and from an ID3v2.4 tag in UTF-8.
    void keepsFramesAnotherProgramWrote_data()
    {
        QTest::addColumn<int>("version");
        QTest::newRow("ID3v2.3") << 3;
        QTest::newRow("ID3v2.4") << 4;
    }
    void keepsFramesAnotherProgramWrote()
    {
        QFETCH(int, version);
        TestDir dir;
        const QString path = dir.filePath("song.mp3");
        QVERIFY(QFile::copy(QStringLiteral(KALVO_FIXTURES "/mp3/cbr128_joint_v23.mp3"), path));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        QCOMPARE(
            QProcess::execute(QStringLiteral("/usr/bin/python3"),
                {QStringLiteral(KALVO_TEST_SOURCE "/mutagen_add_frames.py"), path, QString::number(version)}),
            0);
        const QJsonObject before = mutagenRead(path).value("v2").toObject();
        QVERIFY(before.contains("APIC:Cover ✓"));

        clsMP3Infos info;
        info.setFilePath(path);
        QVERIFY(info.getFileInfos());
        info.setID3_SongTitle_v2(QStringLiteral("Changed"));
        QVERIFY(info.updateFileInfos(false, true));

        const QJsonObject after = mutagenRead(path).value("v2").toObject();
        QCOMPARE(after.value("TIT2").toArray().first().toString(), QStringLiteral("Changed"));
        for (const char* key :
            {"APIC:Cover ✓", "TXXX:MOOD", "TXXX:TEMPO", "USLT::eng", "TPE2", "TPE1", "TALB", "TRCK", "TCON"})
            QCOMPARE(after.value(QString::fromUtf8(key)), before.value(QString::fromUtf8(key)));
    }
};

QTEST_GUILESS_MAIN(TestID3Writing)
#include "test_id3_writing.moc"
