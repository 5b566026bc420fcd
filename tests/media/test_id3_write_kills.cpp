// Saves killed with SIGKILL: a child process (this program in its child mode) saves tags and is
// killed before each of its steps in turn, or at random moments of a run of saves. Whatever
// the moment, the song is whole, or tells a reader that its save was cut off and shows what
// that save leaves, which its next save brings about first; every step of a save writes the
// song and nothing else.
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cerrno>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

#include "media/clsMP3Infos.h"
#include "media/detail/id3v2_reader.h"
#include "mp3_bytes.h"
#include "platform/rewrite/detail/rewrite_record.h"
#include "tag_writer_parent.h"

using namespace kalvo;
using namespace kalvo::test;

namespace {

constexpr int FileCount = 8;
constexpr qsizetype SmallAudio = 60000;

// A picture's worth of bytes that no tag writer would leave.
QByteArray photo(int number)
{
    QByteArray bytes(150000, '\0');
    QRandomGenerator random(number);
    for (char& byte : bytes)
        byte = char(random.bounded(256));
    return bytes.replace(0, 4, "\xFF\xD8\xFF\xE0");
}

// The kinds of save: a tag that needs more room than the old one (the audio moves back), one
// that fits the old one's room, and none at all (the audio moves to the front).
struct SaveKind final {
    const char* name;
    int round;
};

constexpr SaveKind SaveKinds[] = {{"grows", 1}, {"fits", 2}, {"goes", 3}};

// The steps of a save of that kind that nothing kills, a "w" for each that wrote the song.
QByteArray uncutSteps(int round)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    return createSongs(folder, 1, SmallAudio) ? stepsOfAnUncutSave(folder, round) : QByteArray();
}

// What a save killed or failed at a step left of the first song of `folder`, which held
// `before`: the song is whole, with its old bytes or whole new tags, or tells a reader that its
// save was cut off and shows what that save leaves. Its next save finishes that first, then
// saves its own tags, and the song ends whole with nothing beside it.
void expectFinishedByTheNextSave(
    const QString& folder, const QByteArray& before, FinishedContents::State state)
{
    const QString song = folder + songName(0);
    QVERIFY(state != FinishedContents::State::Damaged);
    if (state == FinishedContents::State::Whole)
        QVERIFY(readFile(song) == before || songFault(folder, 0, SmallAudio).isEmpty());
    const QString shown = songFault(folder, 0, SmallAudio, Seen::Finished);
    QVERIFY2(shown.isEmpty(), qPrintable(shown));
    QVERIFY(writeRound(song, 5));
    const QString fault = songFault(folder, 0, SmallAudio);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    QCOMPARE(titleOfFirstSong(folder), roundTitle(5));
    QCOMPARE(hiddenEntries(folder), QStringList());
}

// The first song of the folder with a growing save killed once it had staged everything, its
// end cut where `cutEnd` says so (the trailer and 100 bytes more, as a copy that ran out of room
// leaves it), and an ID3v1 record appended by each of two taggers; the song itself is put back.
QByteArray damagedByTwoTaggers(const QString& folder, bool cutEnd)
{
    const QString song = folder + songName(0);
    const QByteArray before = readFile(song);
    const int steps = int(stepsOfAnUncutSave(folder).size());
    if (!writeFile(song, before)
        || !forkChild(
            folder, QStringLiteral("kill-before-step"), {QString::number(stepBeforeTheCopies(steps))})
                .killed())
        return {};
    QByteArray damaged = readFile(song);
    if (cutEnd)
        damaged.chop(612);
    damaged += id3v1("One", "", 1) + id3v1("Two", "", 2);
    return writeFile(song, before) ? damaged : QByteArray();
}

// Whether the song ends in one ID3v1 record, with none right before it.
bool endsInOneRecord(const QByteArray& bytes)
{
    return bytes.size() >= 256 && bytes.right(128).startsWith("TAG") && !bytes.right(256).startsWith("TAG");
}

} // namespace

class TestID3WriteKills final : public QObject {
    Q_OBJECT

private slots:
    // Every step of a save of each kind writes the song itself, and nothing beside it; the last
    // puts back its times.
    void everyStepOfASaveWritesTheSongAlone()
    {
        for (const SaveKind& kind : SaveKinds) {
            const QByteArray steps = uncutSteps(kind.round);
            QVERIFY2(!steps.isEmpty(), kind.name);
            QCOMPARE(steps, QByteArray(steps.size() - 1, 'w') + 't');
        }
    }

    // Killed before each step, the song holds its old tags whole, or says that a save was cut
    // off and shows a reader the old tags or the new ones whole; the next save finishes that
    // first and then saves its own tags, and the song ends whole. Nothing is left beside it.
    void aSaveKilledAtAnyStepIsFinishedByTheNextSave_data()
    {
        QTest::addColumn<int>("round");
        QTest::addColumn<int>("step");
        QTest::addColumn<bool>("last");
        for (const SaveKind& kind : SaveKinds) {
            const QByteArray steps = uncutSteps(kind.round);
            QVERIFY2(!steps.isEmpty(), kind.name);
            for (int step = 1; step <= steps.size(); ++step)
                QTest::addRow("%s/step %d of %d", kind.name, step, int(steps.size()))
                    << kind.round << step << (step == steps.size());
        }
    }
    void aSaveKilledAtAnyStepIsFinishedByTheNextSave()
    {
        QFETCH(int, round);
        QFETCH(int, step);
        QFETCH(bool, last);
        QTemporaryDir dir;
        const QString folder = dir.path() + u'/';
        QVERIFY(createSongs(folder, 2, SmallAudio));
        const QString song = folder + songName(0);
        const QByteArray before = readFile(song);
        const QByteArray other = readFile(folder + songName(1));
        const QDateTime modified = QFileInfo(song).lastModified();
        const ChildEnd end = forkChild(
            folder, QStringLiteral("kill-before-step"), {QString::number(step), QString::number(round)});
        QVERIFY2(end.killed(), end.said.constData());

        const FinishedContents::State state = finishedStateOf(song);
        clsMP3Infos read;
        read.setFilePath(song);
        QVERIFY(read.getFileInfos());
        QCOMPARE(read.cutOffSave(), state);
        QVERIFY(read.ID3_SongTitle_v1() == u"Old" || read.ID3_SongTitle_v1() == roundTitle(round));

        expectFinishedByTheNextSave(folder, before, state);
        QCOMPARE(readFile(folder + songName(1)), other);
        // What finished the cut-off save put its times back, and the next save kept them; a
        // save killed just before its last step, which puts them back, leaves the song whole
        // with the time of its writing.
        if (!last)
            QCOMPARE(QFileInfo(song).lastModified(), modified);
    }

    // A song whose save was killed once it had staged everything, its end cut or not, and two
    // taggers each appended an ID3v1 record to: saving over it all the same is killed before each
    // of its steps. The next plain save finishes that save over where it can, or asks without
    // changing a byte, and the next save over leaves one record at the song's end: where the
    // song was whole but for what its save put past it, the song whole with its audio once.
    void aSaveOverKilledAtAnyStepIsFinishedOrLeftByAPlainSave_data()
    {
        QTest::addColumn<bool>("cutEnd");
        QTest::addColumn<int>("step");
        for (const bool cutEnd : {false, true}) {
            QTemporaryDir dir;
            const QString folder = dir.path() + u'/';
            QVERIFY(createSongs(folder, 1, SmallAudio));
            QVERIFY(writeFile(folder + songName(0), damagedByTwoTaggers(folder, cutEnd)));
            const int steps = int(stepsOfAnUncutSave(folder, 2, QStringLiteral("write-over:")).size());
            QVERIFY(steps > 10);
            for (int step = 1; step <= steps; ++step)
                QTest::addRow("%s/step %d of %d", cutEnd ? "end cut" : "whole", step, steps)
                    << cutEnd << step;
        }
    }
    void aSaveOverKilledAtAnyStepIsFinishedOrLeftByAPlainSave()
    {
        QFETCH(bool, cutEnd);
        QFETCH(int, step);
        QTemporaryDir dir;
        const QString folder = dir.path() + u'/';
        QVERIFY(createSongs(folder, 1, SmallAudio));
        const QString song = folder + songName(0);
        QVERIFY(writeFile(song, damagedByTwoTaggers(folder, cutEnd)));
        const ChildEnd end = forkChild(folder, QStringLiteral("write-over:kill-before-step"),
            {QString::number(step), QStringLiteral("2")});
        QVERIFY2(end.killed(), end.said.constData());
        const QByteArray left = readFile(song);
        const auto plain = writeRound(song, 7);
        QVERIFY2(plain || plain.error().code == ErrorCode::Unfinishable, qPrintable(plain.error().message));
        if (!plain)
            QVERIFY(readFile(song) == left);
        QVERIFY(writeRound(song, 8, {}, UnfinishableFile::WriteOver));
        QVERIFY(endsInOneRecord(readFile(song)));
        if (!cutEnd) {
            const QString fault = songFault(folder, 0, SmallAudio);
            QVERIFY2(fault.isEmpty(), qPrintable(fault));
        }
    }

    // Killed before each step, the song is then changed at its end by another tagger, which
    // writes its ID3v1 record over the last 128 bytes where they hold one and appends it
    // where they do not, or cut by a copy that stopped short. The next save either refuses
    // with a word that the cut-off save cannot be finished, or saves a whole song; it never
    // keeps what the cut-off save staged inside the song. Two moments are left out: right
    // after the first write (the trailer is there, the header not yet) and right after the
    // new first bytes went in (the header gone, the trailer not yet cut off), where only the
    // file's end tells that it is part-written.
    void aSaveKilledAtAnyStepAndChangedAtTheEndIsNeverSavedWithWhatItStaged_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("change");
        const QByteArray steps = uncutSteps(1);
        QVERIFY(steps.size() > 4);
        for (int step = 1; step <= steps.size(); ++step) {
            if (step == 2 || step == steps.size() - 1)
                continue;
            for (const char* change : {"tagged", "cut"})
                QTest::addRow("step %d of %d/%s", step, int(steps.size()), change)
                    << step << QString::fromLatin1(change);
        }
    }
    void aSaveKilledAtAnyStepAndChangedAtTheEndIsNeverSavedWithWhatItStaged()
    {
        QFETCH(int, step);
        QFETCH(QString, change);
        QTemporaryDir dir;
        const QString folder = dir.path() + u'/';
        QVERIFY(createSongs(folder, 1, SmallAudio));
        const QString song = folder + songName(0);
        const ChildEnd end = forkChild(folder, QStringLiteral("kill-before-step"), {QString::number(step)});
        QVERIFY2(end.killed(), end.said.constData());
        const FinishedContents::State state = finishedStateOf(song);
        // A whole song cut short is the cutter's doing; nothing of a save is in it to keep.
        if (state == FinishedContents::State::Whole && change == u"cut") {
            const QString fault = songFault(folder, 0, SmallAudio);
            QVERIFY2(fault.isEmpty(), qPrintable(fault));
            return;
        }
        QByteArray bytes = readFile(song);
        if (change == u"cut") {
            bytes.chop(1);
        } else {
            const QByteArray record = id3v1("Other tagger", "", 12);
            if (bytes.sliced(bytes.size() - 128).startsWith("TAG"))
                bytes.chop(128);
            bytes.append(record);
        }
        QVERIFY(writeFile(song, bytes));
        const auto saved = writeRound(song, 5);
        if (!saved) {
            QCOMPARE(saved.error().code, ErrorCode::Unfinishable);
            QCOMPARE(readFile(song), bytes);
            return;
        }
        const QString fault = songFault(folder, 0, SmallAudio);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    // A save whose disk fails one of its steps, each in turn, or every step from one on (a full
    // or a failing disk, which fails the put-back of the old first bytes too): until the song
    // is written over, the save fails and leaves it byte for byte as it was; from then on it
    // fails with a word that the song was left part-written and what its next save does first,
    // and a reader is shown what the save leaves. Either way the next save ends with the song
    // whole. A failure of the last step alone, which puts back the times of a song saved whole
    // by then, leaves the song with the time of its writing, and the save says it saved.
    void aSaveThatFailsAtAnyStepLeavesTheSongForItsNextSave_data()
    {
        QTest::addColumn<int>("round");
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<int>("error");
        QTest::addColumn<bool>("timesOnly");
        for (const SaveKind& kind : SaveKinds) {
            const QByteArray steps = uncutSteps(kind.round);
            QVERIFY2(!steps.isEmpty(), kind.name);
            for (int step = 1; step <= steps.size(); ++step)
                QTest::addRow("%s/step %d of %d", kind.name, step, int(steps.size()))
                    << kind.round << step << QStringLiteral("fail-at-step") << EIO
                    << (steps[step - 1] == 't');
        }
        const QByteArray steps = uncutSteps(1);
        for (const auto& [name, error] : {std::pair {"full", ENOSPC}, std::pair {"failing", EIO}}) {
            for (int step = 1; step <= steps.size(); ++step)
                QTest::addRow("grows/disk %s from step %d of %d", name, step, int(steps.size()))
                    << 1 << step << QStringLiteral("fail-from-step") << error << (steps[step - 1] == 't');
        }
    }
    void aSaveThatFailsAtAnyStepLeavesTheSongForItsNextSave()
    {
        QFETCH(int, round);
        QFETCH(int, step);
        QFETCH(QString, failure);
        QFETCH(int, error);
        QFETCH(bool, timesOnly);
        QTemporaryDir dir;
        const QString folder = dir.path() + u'/';
        QVERIFY(createSongs(folder, 1, SmallAudio));
        const QString song = folder + songName(0);
        const QByteArray before = readFile(song);
        const ChildEnd end = forkChild(
            folder, failure, {QString::number(step), QString::number(round), QString::number(error)});
        const ToldSave told = toldSave(end.said);
        if (timesOnly) {
            QVERIFY2(told.saved, qPrintable(told.message));
            QCOMPARE(finishedStateOf(song), FinishedContents::State::Whole);
            QCOMPARE(titleOfFirstSong(folder), roundTitle(round));
            const QString fault = songFault(folder, 0, SmallAudio);
            QVERIFY2(fault.isEmpty(), qPrintable(fault));
            return;
        }
        QVERIFY2(!told.saved, end.said.constData());
        QVERIFY(!told.message.isEmpty());
        const FinishedContents::State state = finishedStateOf(song);
        QCOMPARE(told.message.contains(QStringLiteral("the file was left part-written")),
            FinishedContents::isCutOff(state));
        QCOMPARE(told.message.contains(QStringLiteral("next save finishes it")),
            state == FinishedContents::State::CutOff);
        QCOMPARE(told.message.contains(QStringLiteral("next save first puts it back as it was")),
            state == FinishedContents::State::CutOffEarly);
        expectFinishedByTheNextSave(folder, before, state);
    }

    // A rewrite that puts bytes and sets no size, of a song a cut-off save left part-written:
    // the rewrite finishes that save first, and the song keeps the size it finished with.
    void aRewriteThatSetsNoSizeKeepsTheSizeTheCutOffSaveFinishedWith()
    {
        QTemporaryDir dir;
        const QString folder = dir.path() + u'/';
        QVERIFY(createSongs(folder, 1, SmallAudio));
        leaveFirstSongPartWritten(folder);
        const QString song = folder + songName(0);
        const QByteArray finished = finishedBytesOf(song);
        QVERIFY(finished.size() < readFile(song).size());
        QVERIFY(rewriteUserFile(song, [](int, NewFileContents& contents) { return contents.put(0, "I"); }));
        QCOMPARE(readFile(song), QByteArray(finished).replace(0, 1, "I"));
    }

    // A save killed right after its first write, its trailer: another program then writes a
    // tag that fits its room over the song's first bytes, in place. The song reads with that
    // program's tag, and the next save keeps it: the old first bytes, which the trailer keeps,
    // go back only over the save's own header.
    void anotherProgramsTagWrittenInPlaceAfterAKilledSaveIsKept()
    {
        QTemporaryDir dir;
        const QString folder = dir.path() + u'/';
        QVERIFY(createSongs(folder, 1, SmallAudio));
        const QString song = folder + songName(0);
        const ChildEnd end = forkChild(folder, QStringLiteral("kill-before-step"), {QStringLiteral("2")});
        QVERIFY2(end.killed(), end.said.constData());
        const QByteArray other = tag(3, frameV23("TIT2", QByteArray("\0Other", 6)) + QByteArray(198, '\0'));
        QCOMPARE(other.size(), readFile(song).indexOf(musicOf(0, SmallAudio)));
        QFile file(song);
        QVERIFY(file.open(QIODevice::ReadWrite) && file.write(other) == other.size());
        file.close();

        // A copy, rewritten with nothing new in its first bytes, ends byte for byte as a reader
        // is shown it: with the other program's tag.
        const QString copy = folder + QStringLiteral("copy.mp3");
        QVERIFY(QFile::copy(song, copy));
        const QByteArray shown = finishedBytesOf(copy);
        QVERIFY(shown.startsWith(other));
        QVERIFY(rewriteUserFile(copy, [&shown](int, NewFileContents& contents) {
            return contents.put(shown.size() - 1, shown.right(1));
        }));
        QCOMPARE(readFile(copy), shown);

        clsMP3Infos read;
        read.setFilePath(song);
        QVERIFY(read.getFileInfos());
        QCOMPARE(read.cutOffSave(), FinishedContents::State::CutOffEarly);
        QCOMPARE(read.ID3_SongTitle_v2(), QStringLiteral("Other"));
        read.setID3_Comment(QStringLiteral("typed"));
        QVERIFY(read.updateFileInfos(true, true));
        clsMP3Infos saved;
        saved.setFilePath(song);
        QVERIFY(saved.getFileInfos());
        QCOMPARE(saved.ID3_SongTitle_v2(), QStringLiteral("Other"));
        QCOMPARE(saved.ID3_Comment_v2(), QStringLiteral("typed"));
        const QByteArray bytes = readFile(song);
        QCOMPARE(bytes.size(), detail::parseID3v2Header(bytes)->totalLength() + SmallAudio + 128);
        QVERIFY(bytes.contains(musicOf(0, SmallAudio)));
    }

    // A save killed with every new byte staged, the header saying so, before it copied any into
    // place; its table of where they go since changed. Nothing tells where the staged bytes go,
    // and the save may have been copying them into place: saved over all the same, the song
    // keeps them after its end, and no record.
    void stagedBytesThatNothingCanPlaceAreKeptWhenTheSongIsSavedOver()
    {
        QTemporaryDir dir;
        const QString folder = dir.path() + u'/';
        QVERIFY(createSongs(folder, 1, SmallAudio));
        const QString song = folder + songName(0);
        const QByteArray steps = uncutSteps(1);
        leaveFirstSongCutOffAt(folder, stepBeforeTheCopies(steps.size()), FinishedContents::State::CutOff);
        QByteArray bytes = readFile(song);
        const auto plan = detail::decodeTrailer(QByteArrayView(bytes).last(detail::TrailerSize));
        QVERIFY(plan && plan->pieceCount > 0);
        const auto table = detail::decodeTable(bytes.sliced(plan->tableStart, plan->tableSize()), *plan);
        QVERIFY(table);
        qsizetype stagedSize = 0;
        for (const RewritePiece& piece : table->staged)
            stagedSize += piece.length;
        const QByteArray staged = bytes.sliced(plan->stagedFrom(), stagedSize);
        bytes[plan->tableStart] = char(bytes[plan->tableStart] ^ 1);
        QVERIFY(writeFile(song, bytes));
        QCOMPARE(finishedStateOf(song), FinishedContents::State::Damaged);

        const auto refused = writeRound(song, 5);
        QVERIFY(!refused && refused.error().code == ErrorCode::Unfinishable);
        QVERIFY(writeRound(song, 6, {}, UnfinishableFile::WriteOver));
        const QByteArray saved = readFile(song);
        QCOMPARE(finishedStateOf(song), FinishedContents::State::Whole);
        QVERIFY(!saved.contains("Kalvo cut save\n") && !saved.contains("Kalvo save end\n"));
        QVERIFY(saved.indexOf(staged) > saved.indexOf(musicOf(0, SmallAudio)));
    }

    // A song larger than the file-size limit the program runs under, which the system enforces
    // by stopping the process at the first byte written past it: a save that would write
    // there, to finish a cut-off save or to stage its own bytes, says so and changes nothing.
    // Without the limit, the next save saves.
    void aSaveThatWouldWritePastTheFileSizeLimitSaysSo_data()
    {
        QTest::addColumn<bool>("partWritten");
        QTest::newRow("a whole song") << false;
        QTest::newRow("a part-written song") << true;
    }
    void aSaveThatWouldWritePastTheFileSizeLimitSaysSo()
    {
        QFETCH(bool, partWritten);
        QTemporaryDir dir;
        const QString folder = dir.path() + u'/';
        QVERIFY(createSongs(folder, 1, AudioSize));
        if (partWritten)
            leaveFirstSongPartWritten(folder);
        const QString song = folder + songName(0);
        const QByteArray before = readFile(song);
        QVERIFY(before.size() > qsizetype(SizeLimit));
        const ChildEnd end
            = forkChild(folder, QStringLiteral("size-limit:round"), {QStringLiteral("5"), songName(0)});
        if (WIFEXITED(end.status) && WEXITSTATUS(end.status) == NoObstacle)
            QSKIP("the file-size limit cannot be set here");
        QVERIFY2(WIFEXITED(end.status) && WEXITSTATUS(end.status) == 0, end.said.constData());
        const ToldSave told = toldSave(end.said);
        QVERIFY(!told.saved);
        QVERIFY2(told.message.contains(QStringLiteral("file-size limit")), qPrintable(told.message));
        QCOMPARE(readFile(song), before);
        QVERIFY(writeRound(song, 6));
        const QString fault = songFault(folder, 0, AudioSize);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    // A user who may write a song but does not own it, whom the system lets set the song's
    // times only to the present moment: the save saves the tags, the song keeping the time of
    // its writing as after any other program's save, and one that first finishes a cut-off
    // save saves what the user typed too.
    void aSongOfAnotherOwnerIsSaved_data()
    {
        QTest::addColumn<bool>("partWritten");
        QTest::newRow("a whole song") << false;
        QTest::newRow("a part-written song") << true;
    }
    void aSongOfAnotherOwnerIsSaved()
    {
        QFETCH(bool, partWritten);
        if (::geteuid() != 0)
            QSKIP("only root can give a song to another owner here");
        QTemporaryDir dir;
        const QString folder = dir.path() + u'/';
        QVERIFY(QFile::setPermissions(dir.path(),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
        QVERIFY(createSongs(folder, 1, SmallAudio));
        if (partWritten)
            leaveFirstSongPartWritten(folder);
        const QString song = folder + songName(0);
        QVERIFY(QFile::setPermissions(
            song, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther));
        const ChildEnd end
            = forkChild(folder, QStringLiteral("as-nobody:round"), {QStringLiteral("5"), songName(0)});
        if (WIFEXITED(end.status) && WEXITSTATUS(end.status) == NoObstacle)
            QSKIP("the user nobody cannot be taken on here");
        const ToldSave told = toldSave(end.said);
        QVERIFY2(told.saved, qPrintable(told.message));
        QCOMPARE(titleOfFirstSong(folder), roundTitle(5));
        const QString fault = songFault(folder, 0, SmallAudio);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        QCOMPARE(finishedStateOf(song), FinishedContents::State::Whole);
    }

    // Kills at random moments of a writer in full flow, the moments chosen from a fixed seed,
    // over a few hundred saves whose tags grow, fit or go; a photo and a text lie beside. After
    // each kill every song is saved once more, and is whole.
    void everyFileIsWholeAfterKillsAtRandomMoments()
    {
        QTemporaryDir dir;
        const QString folder = dir.path() + u'/';
        constexpr qsizetype AudioSize = 400000;
        QVERIFY(createSongs(folder, FileCount, AudioSize));
        const QByteArray picture = photo(7);
        const QByteArray notes = QByteArray("not music\n").repeated(50);
        QVERIFY(writeFile(folder + QStringLiteral("photo.jpg"), picture));
        QVERIFY(writeFile(folder + QStringLiteral("notes.txt"), notes));
        QRandomGenerator random(20240611);
        int cutOff = 0;
        int saves = 0;
        // Most runs meet saves in progress a few times in thirty kills; a loaded machine can
        // leave the writer so little time that none does, and the kills go on until one has.
        constexpr int FewestKills = 30;
        constexpr int MostKills = 120;
        int kill = 0;
        for (; kill < FewestKills || (cutOff == 0 && kill < MostKills); ++kill) {
            QByteArray output;
            killAtRandomMoment(folder, QStringLiteral("loop"), {}, random, 120000, output);
            if (QTest::currentTestFailed())
                return;
            saves += output.mid(output.indexOf('\n') + 1).count('s');
            for (int i = 0; i < FileCount; ++i) {
                const FinishedContents::State state = finishedStateOf(folder + songName(i));
                QVERIFY(state != FinishedContents::State::Damaged);
                cutOff += FinishedContents::isCutOff(state) ? 1 : 0;
                const QString shown = songFault(folder, i, AudioSize, Seen::Finished);
                QVERIFY2(shown.isEmpty(), qPrintable(shown));
                QVERIFY(writeRound(folder + songName(i), 100 + kill));
            }
            QCOMPARE(hiddenEntries(folder), QStringList());
            for (int i = 0; i < FileCount; ++i) {
                const QString fault = songFault(folder, i, AudioSize);
                QVERIFY2(fault.isEmpty(), qPrintable(fault));
            }
            QVERIFY(readFile(folder + QStringLiteral("photo.jpg")) == picture);
            QCOMPARE(readFile(folder + QStringLiteral("notes.txt")), notes);
        }
        // The kills did meet saves in progress.
        QVERIFY(cutOff > 0);
        qInfo("%d songs left part-written by %d kills over %d saves", cutOff, kill, saves);
    }

    // Kills at random moments of a writer that saves over damaged songs all the same, one after
    // another, each song damaged again before its save: a save killed once it had staged every
    // new byte, and a tool's ID3v1 record appended after it, so that saving over copies its staged
    // pieces into place and moves the record down. After each kill a plain save of each song finishes
    // what it holds or asks without changing a byte, and the next save over leaves it whole.
    void everySongSavedOverIsWholeAfterKillsAtRandomMoments()
    {
        QTemporaryDir dir;
        const QString folder = dir.path() + u'/';
        constexpr qsizetype AudioSize = 100000;
        QVERIFY(createSongs(folder, FileCount, AudioSize) && QDir(folder).mkdir(QStringLiteral("damaged")));
        const int steps = int(stepsOfAnUncutSave(folder).size());
        QVERIFY(steps > 6);
        for (int i = 0; i < FileCount; ++i) {
            QTemporaryDir one;
            const QString alone = one.path() + u'/';
            QVERIFY(writeFile(alone + songName(0), readFile(folder + songName(i))));
            QVERIFY(forkChild(
                alone, QStringLiteral("kill-before-step"), {QString::number(stepBeforeTheCopies(steps))})
                        .killed());
            const QByteArray damaged = readFile(alone + songName(0)) + id3v1("Tool", "", 1);
            QVERIFY(writeFile(folder + QStringLiteral("damaged/") + songName(i), damaged));
        }
        QRandomGenerator random(20261217);
        int cutOff = 0;
        constexpr int FewestKills = 30;
        constexpr int MostKills = 90;
        int kill = 0;
        for (; kill < FewestKills || (cutOff == 0 && kill < MostKills); ++kill) {
            QByteArray output;
            killAtRandomMoment(
                folder, QStringLiteral("loop-over"), {QString::number(FileCount)}, random, 60000, output);
            if (QTest::currentTestFailed())
                return;
            for (int i = 0; i < FileCount; ++i) {
                const QString song = folder + songName(i);
                const QByteArray left = readFile(song);
                const QByteArray damaged = readFile(folder + QStringLiteral("damaged/") + songName(i));
                cutOff += left != damaged && left.contains("Kalvo save end\n") ? 1 : 0;
                const auto plain = writeRound(song, 1000 + kill);
                if (!plain) {
                    QCOMPARE(plain.error().code, ErrorCode::Unfinishable);
                    QVERIFY2(readFile(song) == left, "a save that asked changed the song");
                }
                const auto over = writeRound(song, 2000 + kill, {}, UnfinishableFile::WriteOver);
                QVERIFY2(over, qPrintable(over ? QString() : over.error().message));
                const QString fault = songFault(folder, i, AudioSize);
                QVERIFY2(fault.isEmpty(), qPrintable(fault));
                QVERIFY(!readFile(song).contains("Kalvo save end\n"));
            }
        }
        // The kills did meet saves over in progress.
        QVERIFY(cutOff > 0);
        qInfo("%d songs left part-written by %d kills", cutOff, kill);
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
