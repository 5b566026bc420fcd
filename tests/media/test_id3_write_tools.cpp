// Another tag tool tags a song whose save was killed before each of its steps in turn: id3v2,
// which puts an ID3v2 tag before the song and an ID3v1 record after it; mid3v2 and eyeD3,
// which put an ID3v2.4 tag before it; kid3-cli writing only an ID3v1 record, which it appends.
// Kalvo's next save never says that it saved over damaged audio: it saves a whole song, or
// refuses with the word that nothing can finish the cut-off save and leaves the song as the
// tool left it. Saved over all the same, the song keeps no header or trailer of the cut-off
// save, its audio lies right after its tags (the first bytes that the header lay over put
// back) with nothing that the cut-off save staged after it, and the saves after that do not
// ask again. A song whose end another program cut after the kill is saved over as the cut-off
// save's record, right after the song, tells.
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "media/clsMP3Infos.h"
#include "media/detail/id3v2_reader.h"
#include "platform/rewrite/detail/rewrite_record.h"
#include "python_json.h"
#include "tag_writer_parent.h"

using namespace kalvo;
using namespace kalvo::test;

namespace {

constexpr qsizetype SmallAudio = 20000;

struct Tool final {
    const char* name;
    const char* program;
    QStringList arguments;
};

const Tool Tools[] = {
    {"id3v2", "id3v2", {"-t", "Tooled"}},
    {"mid3v2", "mid3v2", {"-t", "Tooled"}},
    {"eyeD3", "eyeD3", {"--no-color", "-t", "Tooled"}},
    {"kid3-cli, ID3v1 only", "kid3-cli", {"-c", "tag 1", "-c", "set title Tooled", "-c", "save"}},
};

// The songs a save is killed in: one with tags at both ends, and one without tags, whose first
// audio bytes the cut-off save's header lies over.
enum class Song { Tagged, Bare };

bool makeSong(const QString& folder, Song song)
{
    return song == Song::Tagged ? createSongs(folder, 1, SmallAudio)
                                : writeFile(folder + songName(0), musicOf(0, SmallAudio));
}

const char* nameOf(Song song)
{
    return song == Song::Tagged ? "tagged" : "without tags";
}

// Makes the song in `folder` and kills a growing save of it before its step `step`.
void makeSongAndKillItsSave(const QString& folder, Song song, int step)
{
    QVERIFY(makeSong(folder, song));
    const ChildEnd end = forkChild(folder, QStringLiteral("kill-before-step"), {QString::number(step)});
    QVERIFY2(end.killed(), end.said.constData());
}

// The steps of a growing save of that song that nothing kills.
int uncutSteps(Song song)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    return makeSong(folder, song) ? int(stepsOfAnUncutSave(folder).size()) : 0;
}

bool runQuietly(const QString& program, const QStringList& arguments)
{
    QProcess tool;
    tool.setStandardOutputFile(QProcess::nullDevice());
    tool.setStandardErrorFile(QProcess::nullDevice());
    tool.start(program, arguments);
    return tool.waitForFinished(30000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

// Where the audio begins: after every ID3v2 tag at the start.
qint64 afterLeadingTags(const QByteArray& bytes)
{
    qint64 start = 0;
    while (const auto header = detail::parseID3v2Header(bytes.mid(start, 10)))
        start += header->totalLength();
    return start;
}

// No header or trailer of a cut-off save is left anywhere in the song `bytes` read from `path`,
// which reads whole, and its audio lies whole right after its tags, at `audio`.
void expectNoRecordAndAudioAfterTags(const QString& path, const QByteArray& bytes, qint64& audio)
{
    QCOMPARE(finishedStateOf(path), FinishedContents::State::Whole);
    QVERIFY(!bytes.contains("Kalvo cut save\n"));
    QVERIFY(!bytes.contains("Kalvo save end\n"));
    audio = afterLeadingTags(bytes);
    QVERIFY2(bytes.mid(audio, SmallAudio) == musicOf(0, SmallAudio), "the audio does not follow the tags");
}

// As that, with nothing but ID3v1 records after the audio: the song's own and the one a tool
// appended, not what the cut-off save staged nor the zeros it grew the song by.
void expectNoRecordAndAudioInPlace(const QString& path)
{
    const QByteArray bytes = readFile(path);
    qint64 audio = 0;
    expectNoRecordAndAudioAfterTags(path, bytes, audio);
    if (QTest::currentTestFailed())
        return;
    const QByteArray after = bytes.mid(audio + SmallAudio);
    QVERIFY2(after.size() <= 2 * 128 && after.size() % 128 == 0,
        qPrintable(QStringLiteral("%1 bytes follow the audio").arg(after.size())));
    for (qsizetype at = 0; at < after.size(); at += 128)
        QVERIFY2(after.sliced(at).startsWith("TAG"), "what follows the audio is no ID3v1 record");
}

// As that, the audio there once, and nothing after it but the song's own ID3v1 record, the
// `kept` bytes that another program appended, and an ID3v1 record that a save appended after
// them.
void expectTheAudioOnceAndWhatWasAppended(const QString& path, const QByteArray& kept)
{
    const QByteArray bytes = readFile(path);
    qint64 audio = 0;
    expectNoRecordAndAudioAfterTags(path, bytes, audio);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(bytes.indexOf(musicOf(0, SmallAudio).first(4096), audio + 1), -1);
    QVERIFY2(bytes.indexOf(kept, audio + SmallAudio) >= 0, "what another program appended is gone");
    QVERIFY2(bytes.size() <= audio + SmallAudio + 128 + kept.size() + 128,
        qPrintable(QStringLiteral("%1 bytes follow the audio").arg(bytes.size() - audio - SmallAudio)));
}

// Bytes appended to a song after a save of it was killed, by another program or by hand: tags
// larger than the last bytes a reader looks at, which only stepping over them by their sizes
// finds the save's trailer behind, and bytes that are no tag, behind which it is looked for.
QByteArray lyrics3v1()
{
    return "LYRICSBEGIN" + QByteArray(4000, 'l') + "LYRICSEND" + id3v1("Lyrics one", "", 1);
}

QByteArray lyrics3v2()
{
    const QByteArray block = "LYRICSBEGIN" + QByteArray("IND0000211") + "LYR70000" + QByteArray(70000, 'L');
    return block + QByteArray::number(block.size()).rightJustified(6, '0') + "LYRICS200";
}

QByteArray id3v24WithFooter()
{
    const QByteArray frames = frameV24("TIT2", '\3' + QByteArray(5000, 'A'));
    const QByteArray size = syncsafe(quint32(frames.size()));
    return QByteArray("ID3\4\0\x10", 6) + size + frames + QByteArray("3DI\4\0\x10", 6) + size;
}

QByteArray strayBytes()
{
    return "xyz";
}

// An APEv2 tag with a cover larger than what a save looks through behind unknown bytes, as
// mutagen appends it; empty where mutagen is not at hand.
QByteArray apeTagAppendedTo(const QString& path)
{
    const QByteArray before = readFile(path);
    const QString script = QStringLiteral(
        "import sys\n"
        "from mutagen.apev2 import APEv2, APEValue, BINARY\n"
        "tag = APEv2()\n"
        "tag['Title'] = 'Appended'\n"
        "tag['Cover Art (Front)'] = APEValue(b'cover.jpg\\0' + bytes(range(256)) * 400, BINARY)\n"
        "tag.save(sys.argv[1])\n");
    if (!runQuietly(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path}))
        return {};
    const QByteArray after = readFile(path);
    return after.startsWith(before) ? after.sliced(before.size()) : QByteArray();
}

struct Tail final {
    const char* name;
    QByteArray (*bytes)();
};

const Tail Tails[] = {
    {"a Lyrics3 v1 block and an ID3v1 record", lyrics3v1},
    {"a Lyrics3v2 block", lyrics3v2},
    {"an ID3v2.4 tag with its footer", id3v24WithFooter},
    {"three stray bytes", strayBytes},
    // Appended by mutagen.
    {"an APEv2 tag with a cover", nullptr},
};

// The moments a save is killed at before the bytes are appended, as the step it is killed
// before, from the number of steps of a save that nothing kills: only its trailer written;
// every new byte staged and the header saying so; the new first bytes put in over the header,
// the song not yet cut to its size.
struct Moment final {
    const char* name;
    int (*step)(qsizetype steps);
};

const Moment Moments[] = {
    {"only its trailer", [](qsizetype) { return 2; }},
    {"staged", stepBeforeTheCopies},
    {"its first bytes in", [](qsizetype steps) { return int(steps - 1); }},
};

// A tagged song whose growing save was killed before step `killedAt`, then tagged by id3v2:
// its bytes, made once for each step.
QByteArray taggedAfterAKill(int killedAt)
{
    static QHash<int, QByteArray> made;
    if (!made.contains(killedAt)) {
        QTemporaryDir dir;
        const QString folder = dir.path() + u'/';
        const QString program = QStandardPaths::findExecutable(QStringLiteral("id3v2"));
        if (program.isEmpty() || !makeSong(folder, Song::Tagged)
            || !forkChild(folder, QStringLiteral("kill-before-step"), {QString::number(killedAt)}).killed()
            || !runQuietly(program, Tools[0].arguments + QStringList {folder + songName(0)}))
            return {};
        made.insert(killedAt, readFile(folder + songName(0)));
    }
    return made.value(killedAt);
}

// Saved as the tag editor saves: read, the title typed, and where the plain save asks, saved
// over all the same with the user's yes. The read may not have found what the save finds.
Result<void> typeAndSave(const QString& path, const QString& title, bool& asked)
{
    clsMP3Infos info;
    info.setFilePath(path);
    if (!info.getFileInfos())
        return Error {ErrorCode::PathAccess, path, QStringLiteral("unreadable")};
    info.setID3_SongTitle(title);
    const auto plain = info.updateFileInfos(true, true);
    asked = !plain && plain.error().code == ErrorCode::Unfinishable;
    return asked ? info.updateFileInfos(true, true, {}, UnfinishableFile::WriteOver) : plain;
}

// A picture's bytes, none of which a tag writer would make up.
QByteArray cover()
{
    QByteArray bytes(20000, '\0');
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(1 + (i * 7919 + (i >> 7)) % 251);
    return bytes;
}

// A song whose tag holds a cover and a text of the user's beside its title: frames no field of
// the editor stands for, which every save keeps.
QByteArray songWithACover()
{
    const QByteArray frames = frameV23("TIT2", QByteArray("\0Old", 4))
        + frameV23("TXXX", QByteArray("\0Mood\0calm", 10))
        + frameV23("APIC", QByteArray("\0image/png\0\3\0", 13) + cover());
    return tag(3, frames + QByteArray(200, '\0')) + musicOf(0, SmallAudio) + id3v1("Old", "", 1);
}

// The first ID3v2 tag of the song as mutagen reads it, the only one most players read: its
// title, its text named Mood, and its picture's bytes, hex-coded.
QJsonObject mutagenRead(const QString& path)
{
    const QString script
        = QStringLiteral("import json, sys\n"
                         "from mutagen.id3 import ID3\n"
                         "tag = ID3(sys.argv[1])\n"
                         "print(json.dumps({'title': str(tag['TIT2']), 'mood': str(tag['TXXX:Mood']),\n"
                         "                  'cover': tag.getall('APIC')[0].data.hex()}))\n");
    return test::pythonJson({QStringLiteral("-c"), script, path}).value_or(QJsonObject());
}

// What mutagen_read.py reads of the song: the first ID3v2 tag's version and frames by their
// keys, and the ID3v1 record's fields.
QJsonObject mutagenReadsTheTags(const QString& path)
{
    return test::pythonJson({QStringLiteral(KALVO_TEST_SOURCE "/mutagen_read.py"), path})
        .value_or(QJsonObject());
}

// The song a save is killed in before its end is cut: tagged, with a cover and a text of the
// user's, or without any tag, whose audio the save moves to make room for its tag.
QByteArray songToCut(bool tagged)
{
    return tagged ? songWithACover() : musicOf(0, SmallAudio);
}

// Where the bytes that the cut-off save recorded in `bytes` staged end, as its trailer at the end
// tells; -1 where no trailer tells it. Past them lie only zeros and the trailer.
qint64 endOfStagedBytes(QByteArrayView bytes)
{
    const auto plan
        = detail::decodeTrailer(bytes.last(std::min<qsizetype>(bytes.size(), detail::TrailerSize)));
    if (!plan || plan->tableEnd() > bytes.size())
        return -1;
    const auto table = detail::decodeTable(bytes.sliced(plan->tableStart, plan->tableSize()), *plan);
    if (!table)
        return -1;
    qint64 end = plan->stagedFrom();
    for (const RewritePiece& piece : table->staged)
        end = std::max(end, piece.source + piece.length);
    return end;
}

// The data of the frames of id `id` in the first ID3v2 tag of `bytes`, as our reader lists them.
QList<QByteArray> framesOf(const QByteArray& bytes, const char* id)
{
    QList<QByteArray> found;
    const auto header = detail::parseID3v2Header(bytes);
    if (!header)
        return found;
    for (const detail::RawFrame& frame : detail::listID3v2Frames(bytes.sliced(10), *header)) {
        if (frame.id == QLatin1StringView(id))
            found.append(frame.data);
    }
    return found;
}

// The song holds one ID3v2 tag at its start, with the title "Typed" and, where it was `tagged`,
// its cover and its text of the user's byte for byte, as our reader and mutagen read it; its
// audio once, right after the tag; one ID3v1 record of that title at its end; and no byte of a
// save's header or trailer anywhere.
void expectTheTypedTagTheAudioOnceAndOneRecord(const QString& path, bool tagged)
{
    const QByteArray bytes = readFile(path);
    const auto header = detail::parseID3v2Header(bytes);
    QVERIFY(header);
    const qint64 audio = header->totalLength();
    QCOMPARE(afterLeadingTags(bytes), audio);
    QVERIFY2(bytes.mid(audio, SmallAudio) == musicOf(0, SmallAudio), "the audio does not follow the tag");
    QCOMPARE(bytes.count(musicOf(0, SmallAudio).first(4096)), 1);
    QCOMPARE(bytes.size(), audio + SmallAudio + 128);
    QVERIFY(bytes.last(128).startsWith("TAG"));
    QVERIFY(!bytes.contains("Kalvo cut save\n"));
    QVERIFY(!bytes.contains("Kalvo save end\n"));
    QCOMPARE(finishedStateOf(path), FinishedContents::State::Whole);

    clsMP3Infos read;
    read.setFilePath(path);
    QVERIFY(read.getFileInfos());
    QCOMPARE(read.ID3_SongTitle_v2(), QStringLiteral("Typed"));
    QCOMPARE(read.ID3_SongTitle_v1(), QStringLiteral("Typed"));
    const QByteArray picture = QByteArray("\0image/png\0\3\0", 13) + cover();
    QCOMPARE(framesOf(bytes, "APIC"), tagged ? QList<QByteArray> {picture} : QList<QByteArray> {});
    QCOMPARE(framesOf(bytes, "TXXX"),
        tagged ? QList<QByteArray> {QByteArray("\0Mood\0calm", 10)} : QList<QByteArray> {});

    const QJsonObject tags = mutagenReadsTheTags(path);
    QVERIFY2(!tags.isEmpty(), "mutagen (Debian package python3-mutagen) is needed");
    QCOMPARE(tags.value("version").toInt(), 3);
    const QJsonObject frames = tags.value("v2").toObject();
    QCOMPARE(frames.value("TIT2").toArray(), QJsonArray {"Typed"});
    const QJsonArray pictureRead = tagged ? QJsonArray {"image/png", int(cover().size())} : QJsonArray {};
    QCOMPARE(frames.value("APIC:").toArray(), pictureRead);
    QCOMPARE(tags.value("v1").toObject().value("title").toString(), QStringLiteral("Typed"));
    if (tagged)
        QVERIFY(QByteArray::fromHex(mutagenRead(path).value("cover").toString().toLatin1()) == cover());
}

} // namespace

class TestID3WriteTools final : public QObject {
    Q_OBJECT

private slots:
    void aSongTaggedByAnotherToolAfterAKilledSaveIsNeverSavedOverDamagedAudio_data()
    {
        QTest::addColumn<int>("tool");
        QTest::addColumn<Song>("song");
        QTest::addColumn<int>("step");
        for (const Song song : {Song::Tagged, Song::Bare}) {
            const int steps = uncutSteps(song);
            QVERIFY(steps > 4);
            for (int tool = 0; tool < int(std::size(Tools)); ++tool) {
                for (int step = 1; step <= steps; ++step)
                    QTest::addRow("%s/%s/step %d of %d", Tools[tool].name, nameOf(song), step, steps)
                        << tool << song << step;
            }
        }
    }
    void aSongTaggedByAnotherToolAfterAKilledSaveIsNeverSavedOverDamagedAudio()
    {
        QFETCH(int, tool);
        QFETCH(Song, song);
        QFETCH(int, step);
        const QString program = QStandardPaths::findExecutable(QString::fromLatin1(Tools[tool].program));
        if (program.isEmpty())
            QSKIP("the tool is not installed (./test.sh installs it)");
        QTemporaryDir dir;
        const QString folder = dir.path() + u'/';
        const QString path = folder + songName(0);
        makeSongAndKillItsSave(folder, song, step);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(runQuietly(program, Tools[tool].arguments + QStringList {path}));
        const QByteArray tagged = readFile(path);

        const auto saved = writeRound(path, 5);
        if (saved) {
            const QString fault = songFaultAt(path, 0, SmallAudio);
            QVERIFY2(fault.isEmpty(), qPrintable(fault));
            return;
        }
        QCOMPARE(saved.error().code, ErrorCode::Unfinishable);
        QCOMPARE(readFile(path), tagged);
        // Saved over all the same, the song keeps the times the tool left it with.
        const QDateTime tooled = QDateTime(QDate(2020, 2, 2), QTime(2, 2, 2), Qt::UTC);
        QFile file(path);
        QVERIFY(
            file.open(QIODevice::ReadWrite) && file.setFileTime(tooled, QFileDevice::FileModificationTime));
        file.close();
        QVERIFY(writeRound(path, 6, {}, UnfinishableFile::WriteOver));
        expectNoRecordAndAudioInPlace(path);
        QCOMPARE(QFileInfo(path).lastModified().toUTC(), tooled);
        QVERIFY(writeRound(path, 7));
        expectNoRecordAndAudioInPlace(path);
    }

    // A song whose save was killed at one moment or another, with tags or bytes appended that
    // hide the save's trailer from a look at the song's last bytes. Its reader and its next
    // save tell that another program changed it; saved over all the same, it holds its audio
    // once, with what was appended and nothing the cut-off save staged.
    void aTrailerIsFoundBehindWhateverWasAppendedAfterIt_data()
    {
        QTest::addColumn<Song>("song");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("tail");
        for (const Song song : {Song::Tagged, Song::Bare}) {
            const int steps = uncutSteps(song);
            QVERIFY(steps > 7);
            for (const Moment& moment : Moments) {
                for (int tail = 0; tail < int(std::size(Tails)); ++tail)
                    QTest::addRow("%s/%s/%s", nameOf(song), moment.name, Tails[tail].name)
                        << song << moment.step(steps) << tail;
            }
        }
    }
    void aTrailerIsFoundBehindWhateverWasAppendedAfterIt()
    {
        QFETCH(Song, song);
        QFETCH(int, step);
        QFETCH(int, tail);
        QTemporaryDir dir;
        const QString folder = dir.path() + u'/';
        const QString path = folder + songName(0);
        makeSongAndKillItsSave(folder, song, step);
        if (QTest::currentTestFailed())
            return;
        QByteArray appended;
        if (Tails[tail].bytes) {
            appended = Tails[tail].bytes();
            QVERIFY(writeFile(path, readFile(path) + appended));
        } else {
            appended = apeTagAppendedTo(path);
            if (appended.isEmpty())
                QSKIP("mutagen is not installed (./test.sh installs python3-mutagen)");
        }
        const QByteArray changed = readFile(path);
        QCOMPARE(finishedStateOf(path), FinishedContents::State::Damaged);

        const auto saved = writeRound(path, 5);
        QVERIFY(!saved);
        QCOMPARE(saved.error().code, ErrorCode::Unfinishable);
        QCOMPARE(readFile(path), changed);
        QVERIFY(writeRound(path, 6, {}, UnfinishableFile::WriteOver));
        const bool endsWithRecord
            = appended.size() >= 128 && appended.sliced(appended.size() - 128).startsWith("TAG");
        const QByteArray kept = endsWithRecord ? appended.chopped(128) : appended;
        expectTheAudioOnceAndWhatWasAppended(path, kept);
        QVERIFY(writeRound(path, 7));
        expectTheAudioOnceAndWhatWasAppended(path, kept);
    }

    // Saving over such a song, killed or failing at any step of that save: the song is left
    // for the next save over it, which leaves it without the cut-off save's record and its
    // audio right after its tags, with nothing the cut-off save staged. The record lies whole
    // around id3v2's tags, the cut-off save killed with its new bytes staged (step 8) or before
    // it copied the audio into place (step 10), so that saving over it finishes or cuts back
    // that save first; or only its trailer tells it, the save killed after its first step or
    // once its new first bytes were in (step 14). A failure says what it left, and a failure
    // of no more than the times ends with the song saved.
    void savingOverASongAnotherToolTaggedIsSetRightAfterAKillOrAFailureAtAnyStep_data()
    {
        QTest::addColumn<int>("killedAt");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<int>("step");
        QTest::addColumn<bool>("timesOnly");
        for (const int killedAt : {2, 8, 10, 14}) {
            QTemporaryDir dir;
            const QString folder = dir.path() + u'/';
            const QByteArray song = taggedAfterAKill(killedAt);
            if (song.isEmpty())
                QSKIP("id3v2 is not installed (./test.sh installs it)");
            QVERIFY(writeFile(folder + songName(0), song));
            QCOMPARE(finishedStateOf(folder + songName(0)), FinishedContents::State::Damaged);
            const QByteArray steps = stepsOfAnUncutSave(folder, 4, QStringLiteral("write-over:"));
            QVERIFY(steps.size() > 15);
            for (const char* failure : {"kill-before-step", "fail-at-step"}) {
                for (int step = 1; step <= steps.size(); ++step)
                    QTest::addRow("killed at step %d/%s %d of %d", killedAt, failure, step, int(steps.size()))
                        << killedAt << QString::fromLatin1(failure) << step << (steps[step - 1] == 't');
            }
        }
    }
    void savingOverASongAnotherToolTaggedIsSetRightAfterAKillOrAFailureAtAnyStep()
    {
        QFETCH(int, killedAt);
        QFETCH(QString, failure);
        QFETCH(int, step);
        QFETCH(bool, timesOnly);
        QTemporaryDir dir;
        const QString folder = dir.path() + u'/';
        const QString path = folder + songName(0);
        QVERIFY(writeFile(path, taggedAfterAKill(killedAt)));
        const bool fails = failure == u"fail-at-step";
        QStringList extra {QString::number(step), QStringLiteral("4")};
        if (fails)
            extra.append(QString::number(EIO));
        const ChildEnd end = forkChild(folder, QStringLiteral("write-over:") + failure, extra);
        const ToldSave told = toldSave(end.said);
        if (!fails) {
            QVERIFY2(end.killed(), end.said.constData());
        } else if (timesOnly) {
            QVERIFY2(told.saved, qPrintable(told.message));
            expectNoRecordAndAudioInPlace(path);
        } else {
            QVERIFY2(!told.saved, end.said.constData());
            const FinishedContents::State state = finishedStateOf(path);
            QCOMPARE(told.message.contains(QStringLiteral("the file was left part-written")),
                state != FinishedContents::State::Whole);
            QCOMPARE(told.message.contains(QStringLiteral("asks again whether to save it all the same")),
                state == FinishedContents::State::Damaged);
        }
        QVERIFY(writeRound(path, 7, {}, UnfinishableFile::WriteOver));
        expectNoRecordAndAudioInPlace(path);
    }

    // A save killed at any of its steps that leave a record, growing the tag or fitting the
    // room of one an earlier save grew, then more bytes appended than a reader looks through for
    // the trailer, or a tag after stray bytes that reaches past them: only a save finds the
    // trailer where no header leads to it. The reader shows the tags of the song as it is or as
    // the cut-off save leaves it; the plain save asks, and the yes saves what was typed, the
    // audio once and what was appended kept.
    void aYesSavesWhatWasTypedWhereOnlyTheSaveFindsTheTrailer_data()
    {
        QTest::addColumn<int>("round");
        QTest::addColumn<int>("step");
        QTest::addColumn<QByteArray>("appended");
        for (const int round : {1, 2}) {
            QTemporaryDir dir;
            const QString folder = dir.path() + u'/';
            QVERIFY(makeSong(folder, Song::Tagged) && (round == 1 || writeRound(folder + songName(0), 1)));
            const int steps = int(stepsOfAnUncutSave(folder, round).size());
            QVERIFY(steps > 7);
            // Killed before the times are put back, the save has ended.
            for (int step = 2; step < steps; ++step)
                QTest::addRow("round %d/step %d of %d/1,000 stray bytes", round, step, steps)
                    << round << step << QByteArray(1000, 's');
        }
        const int steps = uncutSteps(Song::Tagged);
        for (const Moment& moment : Moments) {
            QTest::addRow("%s/64 KiB of stray bytes", moment.name)
                << 1 << moment.step(steps) << QByteArray(65536, 's');
            QTest::addRow("%s/stray bytes and an ID3v2.4 tag with its footer", moment.name)
                << 1 << moment.step(steps) << strayBytes() + id3v24WithFooter();
            QTest::addRow("%s/stray bytes and a Lyrics3 v1 block", moment.name)
                << 1 << moment.step(steps) << strayBytes() + lyrics3v1();
        }
    }
    void aYesSavesWhatWasTypedWhereOnlyTheSaveFindsTheTrailer()
    {
        QFETCH(int, round);
        QFETCH(int, step);
        QFETCH(QByteArray, appended);
        QTemporaryDir dir;
        const QString folder = dir.path() + u'/';
        const QString path = folder + songName(0);
        QVERIFY(makeSong(folder, Song::Tagged) && (round == 1 || writeRound(path, 1)));
        const ChildEnd killed = forkChild(
            folder, QStringLiteral("kill-before-step"), {QString::number(step), QString::number(round)});
        QVERIFY2(killed.killed(), killed.said.constData());
        QVERIFY(writeFile(path, readFile(path) + appended));
        clsMP3Infos shown;
        shown.setFilePath(path);
        QVERIFY(shown.getFileInfos());
        const QString title = shown.ID3_SongTitle_v2();
        QVERIFY2(title == u"Old" || title == roundTitle(1) || title == roundTitle(2), qPrintable(title));

        bool asked = false;
        const auto typed = typeAndSave(path, QStringLiteral("Typed"), asked);
        QVERIFY(asked);
        QVERIFY2(typed, qPrintable(typed ? QString() : typed.error().message));
        clsMP3Infos saved;
        saved.setFilePath(path);
        QVERIFY(saved.getFileInfos());
        QCOMPARE(saved.ID3_SongTitle_v2(), QStringLiteral("Typed"));
        QCOMPARE(saved.ID3_SongTitle_v1(), QStringLiteral("Typed"));
        const bool endsWithRecord
            = appended.size() >= 128 && appended.sliced(appended.size() - 128).startsWith("TAG");
        expectTheAudioOnceAndWhatWasAppended(path, endsWithRecord ? appended.chopped(128) : appended);
        QVERIFY(writeRound(path, 7));
    }

    // A song whose save was killed, then tagged by id3v2, then saved over all the same and that
    // killed at any step, then tagged by id3v2 again or appended to. Its reader shows a title; a
    // plain save finishes the save over, or asks without changing a byte; and the user's yes
    // saves what was typed, the audio once, and nothing of either cut-off save left.
    void aYesCutOffAndChangedSinceIsSettledNewestFirst_data()
    {
        QTest::addColumn<int>("killedAt");
        QTest::addColumn<int>("yesStep");
        QTest::addColumn<bool>("retagged");
        const int steps = uncutSteps(Song::Tagged);
        QVERIFY(steps > 10);
        for (const int killedAt : {10, stepBeforeTheCopies(steps)}) {
            QTemporaryDir dir;
            const QString folder = dir.path() + u'/';
            const QByteArray tagged = taggedAfterAKill(killedAt);
            const int yesSteps = tagged.isEmpty() || !writeFile(folder + songName(0), tagged)
                ? 1
                : int(stepsOfAnUncutSave(folder, 2, QStringLiteral("write-over:")).size());
            QVERIFY(yesSteps > 0);
            for (int step = 1; step <= yesSteps; ++step) {
                for (const bool retagged : {true, false})
                    QTest::addRow("killed at %d/yes killed at %d of %d/%s", killedAt, step, yesSteps,
                        retagged ? "id3v2 again" : "100 stray bytes")
                        << killedAt << step << retagged;
            }
        }
    }
    void aYesCutOffAndChangedSinceIsSettledNewestFirst()
    {
        QFETCH(int, killedAt);
        QFETCH(int, yesStep);
        QFETCH(bool, retagged);
        const QString program = QStandardPaths::findExecutable(QStringLiteral("id3v2"));
        if (program.isEmpty())
            QSKIP("id3v2 is not installed (./test.sh installs it)");
        QTemporaryDir dir;
        const QString folder = dir.path() + u'/';
        const QString path = folder + songName(0);
        QVERIFY(writeFile(path, taggedAfterAKill(killedAt)));
        const ChildEnd yes = forkChild(folder, QStringLiteral("write-over:kill-before-step"),
            {QString::number(yesStep), QStringLiteral("2")});
        QVERIFY2(yes.killed() || toldSave(yes.said).saved, yes.said.constData());
        const QByteArray stray(100, 's');
        if (retagged)
            QVERIFY(runQuietly(program, Tools[0].arguments + QStringList {path}));
        else
            QVERIFY(writeFile(path, readFile(path) + stray));

        clsMP3Infos shown;
        shown.setFilePath(path);
        QVERIFY(shown.getFileInfos());
        const QString title = shown.ID3_SongTitle_v2();
        QVERIFY2(title == u"Old" || title == u"Tooled" || title == roundTitle(1) || title == roundTitle(2),
            qPrintable(title));
        const QByteArray before = readFile(path);
        const auto plain = writeRound(path, 7);
        if (!plain) {
            QCOMPARE(plain.error().code, ErrorCode::Unfinishable);
            QVERIFY2(readFile(path) == before, "a save that asked changed the song");
        }
        bool asked = false;
        const auto typed = typeAndSave(path, QStringLiteral("Typed"), asked);
        QVERIFY2(typed, qPrintable(typed ? QString() : typed.error().message));
        clsMP3Infos saved;
        saved.setFilePath(path);
        QVERIFY(saved.getFileInfos());
        QCOMPARE(saved.ID3_SongTitle_v2(), QStringLiteral("Typed"));
        expectTheAudioOnceAndWhatWasAppended(path, retagged ? QByteArray() : stray);
    }

    // A song whose tag holds a cover, its save killed with the header over its first bytes and
    // then tagged by a tool: id3v2 puts a tag of its own before the song, which it finds none
    // at, and an ID3v1 record after the save's; kid3-cli only the record. Saved over all the
    // same, the song holds one ID3v2 tag in front, with what was typed and every frame the
    // earlier tags held (the cover byte for byte, read back by mutagen), and one ID3v1 record.
    void aYesLeavesOneTagInFrontAndOneRecordAtTheEnd_data()
    {
        QTest::addColumn<int>("tool");
        QTest::addColumn<int>("step");
        QTemporaryDir dir;
        const QString folder = dir.path() + u'/';
        QVERIFY(writeFile(folder + songName(0), songWithACover()));
        const int steps = int(stepsOfAnUncutSave(folder).size());
        QVERIFY(steps > 7);
        for (const int tool : {0, 3}) {
            for (const Moment& moment : Moments)
                QTest::addRow("%s/%s", Tools[tool].name, moment.name) << tool << moment.step(steps);
        }
    }
    void aYesLeavesOneTagInFrontAndOneRecordAtTheEnd()
    {
        QFETCH(int, tool);
        QFETCH(int, step);
        const QString program = QStandardPaths::findExecutable(QString::fromLatin1(Tools[tool].program));
        if (program.isEmpty())
            QSKIP("the tool is not installed (./test.sh installs it)");
        QTemporaryDir dir;
        const QString folder = dir.path() + u'/';
        const QString path = folder + songName(0);
        QVERIFY(writeFile(path, songWithACover()));
        QVERIFY2(forkChild(folder, QStringLiteral("kill-before-step"), {QString::number(step)}).killed(),
            "not killed");
        QVERIFY(runQuietly(program, Tools[tool].arguments + QStringList {path}));

        bool asked = false;
        const auto saved = typeAndSave(path, QStringLiteral("Typed"), asked);
        QVERIFY2(saved, qPrintable(saved ? QString() : saved.error().message));
        const QByteArray bytes = readFile(path);
        const auto first = detail::parseID3v2Header(bytes);
        QVERIFY(first);
        QCOMPARE(afterLeadingTags(bytes), first->totalLength());
        QCOMPARE(bytes.count(cover()), 1);
        QCOMPARE(bytes.first(first->totalLength()).count("TIT2"), 1);
        QVERIFY(bytes.indexOf(cover()) < first->totalLength());
        QVERIFY2(bytes.sliced(first->totalLength(), SmallAudio) == musicOf(0, SmallAudio), "the audio moved");
        QCOMPARE(bytes.size(), first->totalLength() + SmallAudio + 128);
        const QJsonObject read = mutagenRead(path);
        QVERIFY2(!read.isEmpty(), "mutagen (Debian package python3-mutagen) is needed");
        QCOMPARE(read.value("title").toString(), QStringLiteral("Typed"));
        QCOMPARE(read.value("mood").toString(), QStringLiteral("calm"));
        QVERIFY(QByteArray::fromHex(read.value("cover").toString().toLatin1()) == cover());
        QVERIFY(bytes.last(128).startsWith("TAG"));
        QCOMPARE(QByteArrayView(bytes).last(128).sliced(3, 5), QByteArrayView("Typed"));
    }

    // A song whose growing save was killed before any of its steps from the one that writes its
    // header over the first bytes to the one that puts the new first bytes in, then cut at its
    // end by another program: by 100 bytes, through the trailer, or by 600, the trailer gone, and
    // with it, in the song without tags, whose save leaves few zeros before its trailer, the last
    // staged bytes. The plain save asks without changing a byte. Where the cut took nothing but
    // the trailer and zeros, the copy of the trailer right after the song tells the Yes what the
    // trailer would: it finishes or puts back the cut-off save and saves what was typed, the song
    // keeping its whole tag and its audio once, and nothing is left to say.
    void aYesOverASongWhoseEndWasCutKeepsItsWholeTagAndItsAudioOnce_data()
    {
        QTest::addColumn<bool>("tagged");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("cut");
        for (const bool tagged : {true, false}) {
            QTemporaryDir dir;
            const QString folder = dir.path() + u'/';
            QVERIFY(writeFile(folder + songName(0), songToCut(tagged)));
            const int steps = int(stepsOfAnUncutSave(folder).size());
            QVERIFY(steps > 7);
            for (int step = 3; step <= steps - 2; ++step) {
                // 8 KiB reach past the zeros before the trailer into what was staged.
                for (const int cut : {100, 600, 8192})
                    QTest::addRow(
                        "%s/killed at step %d/%d bytes cut", tagged ? "tagged" : "tagless", step, cut)
                        << tagged << step << cut;
            }
        }
    }
    void aYesOverASongWhoseEndWasCutKeepsItsWholeTagAndItsAudioOnce()
    {
        QFETCH(bool, tagged);
        QFETCH(int, step);
        QFETCH(int, cut);
        QTemporaryDir dir;
        const QString folder = dir.path() + u'/';
        const QString path = folder + songName(0);
        QVERIFY(writeFile(path, songToCut(tagged)));
        const ChildEnd killed
            = forkChild(folder, QStringLiteral("kill-before-step"), {QString::number(step)});
        QVERIFY2(killed.killed(), killed.said.constData());
        const QByteArray whole = readFile(path);
        const qint64 staged = endOfStagedBytes(whole);
        QVERIFY(staged > 0);
        const auto header = detail::decodeHeader(QByteArrayView(whole).first(detail::HeaderSize));
        const bool allStaged = header && header->stage == detail::HeaderFields::Stage::Staged;
        QVERIFY(QFile::resize(path, whole.size() - cut));
        const QByteArray cutShort = readFile(path);

        clsMP3Infos info;
        info.setFilePath(path);
        QVERIFY(info.getFileInfos());
        info.setID3_SongTitle(QStringLiteral("Typed"));
        const auto plain = info.updateFileInfos(true, true);
        QVERIFY(!plain);
        QCOMPARE(plain.error().code, ErrorCode::Unfinishable);
        QVERIFY2(readFile(path) == cutShort, "the save that asked changed the song");
        const auto yes = info.updateFileInfos(true, true, {}, UnfinishableFile::WriteOver);
        QVERIFY2(yes, qPrintable(yes ? QString() : yes.error().message));
        // A cut that reaches into the staged bytes takes more than the trailer: a save cut off once
        // it had staged everything can then be neither finished nor put back for sure, and the Yes
        // keeps what it cannot tell apart, which it says. Where only the trailer and the zeros
        // before it went, nothing is left to say.
        const WrittenOverLeft& left = info.writtenOverLeft();
        if (left.any()) {
            QVERIFY2(allStaged && cutShort.size() < staged,
                "a Yes left something to say where it could finish or put back the cut-off save");
            return;
        }
        expectTheTypedTagTheAudioOnceAndOneRecord(path, tagged);
    }
};

int main(int argc, char** argv)
{
    if (const auto child = runAsTagWriterChild(argc, argv))
        return *child;
    QCoreApplication app(argc, argv);
    TestID3WriteTools test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_id3_write_tools.moc"
