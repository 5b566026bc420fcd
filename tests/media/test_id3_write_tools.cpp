// Another tag tool tags a song whose save was killed before each of its steps in turn: id3v2,
// which puts an ID3v2 tag before the song and an ID3v1 record after it; mid3v2 and eyeD3,
// which put an ID3v2.4 tag before it; kid3-cli writing only an ID3v1 record, which it appends.
// Kalvo's next save never says that it saved over damaged audio: it saves a whole song, or
// refuses with the word that nothing can finish the cut-off save and leaves the song as the
// tool left it. Saved over all the same, the song keeps no header or trailer of the cut-off
// save, its audio lies right after its tags (the first bytes that the header lay over put
// back), and the saves after that do not ask again.
#include <QCoreApplication>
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

// No header or trailer of a cut-off save is left anywhere in the song, and its audio lies whole
// right after its tags.
void expectNoRecordAndAudioInPlace(const QString& path)
{
    const QByteArray bytes = readFile(path);
    QCOMPARE(finishedStateOf(path), FinishedContents::State::Whole);
    QVERIFY(!bytes.contains("Kalvo cut save\n"));
    QVERIFY(!bytes.contains("Kalvo save end\n"));
    QVERIFY2(bytes.mid(afterLeadingTags(bytes), SmallAudio) == musicOf(0, SmallAudio),
        "the audio does not follow the tags");
}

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
                    QTest::addRow("%s/%s/step %d of %d", Tools[tool].name,
                        song == Song::Tagged ? "tagged" : "without tags", step, steps)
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
        QVERIFY(makeSong(folder, song));
        const ChildEnd end = forkChild(folder, QStringLiteral("kill-before-step"), {QString::number(step)});
        QVERIFY2(end.killed(), end.said.constData());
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
        QVERIFY(writeRound(path, 6, {}, UnfinishableFile::WriteOver));
        expectNoRecordAndAudioInPlace(path);
        QVERIFY(writeRound(path, 7));
        expectNoRecordAndAudioInPlace(path);
    }

    // Saving over such a song, killed or failing at any step of that save: the song is left
    // for the next save over it, which leaves it without the cut-off save's record and its
    // audio right after its tags. The record lies whole around id3v2's tags, the cut-off save
    // killed with its new bytes staged (step 8) or before it copied the audio into place (step 10),
    // so that saving over it finishes or cuts back that save first.
    void savingOverASongAnotherToolTaggedIsSetRightAfterAKillOrAFailureAtAnyStep_data()
    {
        QTest::addColumn<int>("killedAt");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<int>("step");
        QTest::addColumn<bool>("timesOnly");
        for (const int killedAt : {8, 10}) {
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
        // A failure of no more than the times ends with the song saved.
        QVERIFY2(fails ? toldSave(end.said).saved == timesOnly : end.killed(), end.said.constData());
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
