// Another tag tool tags a song whose save was killed before each of its steps in turn: id3v2,
// which puts an ID3v2 tag before the song and an ID3v1 record after it; mid3v2 and eyeD3,
// which put an ID3v2.4 tag before it; kid3-cli writing only an ID3v1 record, which it appends.
// Kalvo's next save never says that it saved over damaged audio: it saves a whole song, or
// refuses with the word that nothing can finish the cut-off save and leaves the song as the
// tool left it. Saved over all the same, the song keeps no header or trailer of the cut-off
// save, its audio lies right after its tags (the first bytes that the header lay over put
// back) with nothing that the cut-off save staged after it, and the saves after that do not
// ask again.
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "media/clsMP3Infos.h"
#include "media/detail/id3v2_reader.h"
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
