// What a record of a cut-off save has to prove before a byte of the file goes or moves, in its
// place and moved; what saving over says where nothing tells all that the save left, until a
// save has said it; and the records that are on disks already, which a save still sets right.
#include <QCryptographicHash>

#include "part_written_files.h"

using namespace kalvo;
using namespace kalvo::test;

namespace {

// One frame of audio, as an encoder repeats it where the song is silent.
const QByteArray SilentFrame = QByteArray("\xff\xfb\x90\x64", 4) + QByteArray(413, '\x55');

// A song whose audio ends in `frames` silent frames, with no record after them: its last bytes
// are those of any other such song.
QByteArray silentSong(int seed, int frames)
{
    return tagOf(OldTagSize, 'o') + audioOf(seed) + SilentFrame.repeated(frames);
}

// A save that puts `tag` in place of the song's first `oldTag` bytes, the rest moved after it.
RewriteFunction retagging(qint64 oldTag, const QByteArray& tag)
{
    return [oldTag, tag](int, NewFileContents& contents) -> Result<void> {
        const qint64 rest = contents.oldSize() - oldTag;
        if (const auto put = contents.put(0, tag); !put)
            return put;
        contents.setSize(tag.size() + rest);
        return contents.copy(oldTag, rest, tag.size());
    };
}

// What `song` holds once `save` of it was killed before its `step`-th call.
QByteArray cutOffSaveOf(const QByteArray& song, const RewriteFunction& save, int step)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s"));
    if (!writeFile(path, song))
        return {};
    const ChildEnd end = runCut([&] { return rewriteUserFile(path, save); }, step);
    return end.killed ? readFile(path) : QByteArray();
}

// A trailer lifted from a cut-off save, put where it says its save wrote it in a file that holds
// `bytes`, filled up to there with `filler`.
QByteArray withTrailerInItsPlace(const QByteArray& bytes, const QByteArray& trailer, char filler)
{
    const auto plan = detail::decodeTrailer(trailer);
    return plan && plan->trailerStart >= bytes.size()
        ? bytes.leftJustified(plan->trailerStart, filler) + trailer
        : QByteArray();
}

QByteArray littleEndian64(qint64 n)
{
    QByteArray bytes;
    for (int i = 0; i < 8; ++i)
        bytes.append(char(quint64(n) >> (8 * i)));
    return bytes;
}

QByteArray sha256Start(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).left(8);
}

// A save of `old` cut off once it had written its trailer and its header, before it staged
// anything, as the first version of the records lays them out: the trailer's fields and the
// header's, each sealed with the start of their SHA-256, and neither keeping the checksum of
// the song's last bytes.
QByteArray earliestRecordOver(const QByteArray& old)
{
    const QByteArray id(16, '\x5a');
    const qint64 staging = (old.size() + 7) / 8 * 8;
    const qint64 trailerStart = detail::trailerStartAfter(staging);
    QByteArray trailer = QByteArray("\xff"
                                    "Kalvo save end\n")
        + id + littleEndian64(1);
    for (const qint64 n : {qint64(old.size()), qint64(old.size()), staging, staging, qint64(0), trailerStart})
        trailer += littleEndian64(n);
    trailer += QByteArray(32, '\0');
    for (int i = 0; i < 2; ++i)
        trailer += littleEndian64(64) + old.first(64);
    trailer += sha256Start({});
    trailer += sha256Start(trailer);
    QByteArray header = QByteArray("\xff"
                                   "Kalvo cut save\n")
        + id + littleEndian64(1) + littleEndian64(trailerStart + detail::TrailerSize);
    header = (header + sha256Start(header)).leftJustified(detail::HeaderSize, '\0');
    return (header + old.sliced(64)).leftJustified(trailerStart, '\0') + trailer.leftJustified(512, '\0');
}

// A rewrite that changes nothing but sets the file right, and says what that could not.
Result<void> saveTelling(
    const QString& path, UnfinishableFile unfinishable, WrittenOverLeft& told, const RewriteHooks& hooks = {})
{
    const RewriteFunction telling = [&told](int, NewFileContents& contents) {
        told |= contents.writtenOverLeft();
        return Result<void>();
    };
    return rewriteUserFile(path, telling, hooks, unfinishable);
}

bool operator==(const WrittenOverLeft& a, const WrittenOverLeft& b)
{
    return a.firstBytesLost == b.firstBytesLost && a.saveBytesKept == b.saveBytesKept;
}

} // namespace

class TestRecordTrust final : public QObject {
    Q_OBJECT

private slots:
    // A record that no save of the file could have left is none: inside the tags at its start,
    // appended after it, telling a song that began before the file's start or that ended inside
    // its tags; and so is a record lifted from another song's cut-off save, wherever it lies:
    // where its save wrote its trailer, or where the song's last bytes are those it recorded as a
    // song's that ends in silence or that is only the start of another's audio has them. The song
    // reads as it is, and neither a save nor a save over takes a byte of it.
    void aRecordNotTheSongsOwnIsNone_data()
    {
        QTest::addColumn<QByteArray>("file");
        const int header = FirstStepWithHeader;
        const QByteArray trailer = cutOffAt(Song::Tagged, header).right(detail::TrailerSize);
        QVERIFY(detail::decodeTrailer(trailer));

        // A short song whose tag holds a record in one of its frames: it lies within reach of a
        // save's look for one.
        QByteArray tagged = tagOf(2000, 'f') + audioOf(1) + recordOf("Mine");
        tagged.replace(700, trailer.size(), trailer);
        QTest::newRow("inside the tag at its start") << tagged;

        // Another song's record, lifted from its cut-off save and appended, before and after the
        // song's own record.
        QTest::newRow("another song's, appended") << songOf(Song::Tagged, 1) + trailer;
        // Appended to a song whose long tag at the start holds where the record says its song
        // began, it says that its song ends in the audio.
        QTest::newRow("another song's, appended to a song with a long tag")
            << tagOf(100000, 'c') + audioOf(4) + audioOf(5) + recordOf("Cover") + trailer;
        QTest::newRow("a shorter song's, appended")
            << songOf(Song::Tagged, 1) + audioOf(2) + audioOf(3) + recordOf("Long") + trailer;
        QByteArray inside = songOf(Song::Tagged, 1);
        inside.insert(inside.size() - 128, trailer);
        QTest::newRow("another song's, before its record") << inside;

        // Its fields hold, but it says the song began far before the file's start.
        detail::RewritePlan far = *detail::decodeTrailer(trailer);
        far.trailerStart = (qint64(1) << 60) - detail::TrailerSize;
        far.stagingStart = far.tableStart = far.trailerStart;
        far.keepsCopy = false;
        far.pieceCount = 0;
        far.tableSum = detail::tableSumOf({});
        QVERIFY(detail::decodeTrailer(detail::encodeTrailer(far)));
        QTest::newRow("beginning 2^60 bytes before the file")
            << songOf(Song::Tagged, 1) + detail::encodeTrailer(far);

        // A song without a tag has none that a tool could have shortened: its start lies at the
        // file's start or after.
        QTest::newRow("a tagless song's, moved before the file's start")
            << cutOffAt(Song::Tagless, 4).sliced(100);
        QTest::newRow("a tagless song's copy of its trailer alone, moved before the file's start")
            << cutOffAt(Song::Tagless, 2).sliced(100);

        // Moved by what was appended, it says that its song ends inside the tag at the file's
        // start, which claims the song's audio.
        QByteArray claimed = cutOffAt(Song::Tagged, stepsOfASave(Song::Tagged) - 1) + QByteArray(100, 's');
        claimed.replace(0, 10, tagOf(10, ' ', OldTagSize + AudioSize + 128 + 5000).first(10));
        QTest::newRow("its song ending inside the tag at the start") << claimed;

        // Lifted and put where its save wrote it, after a song longer than the one it was saving.
        const QByteArray longer = songOf(Song::Tagged, 1) + audioOf(2);
        QTest::newRow("in its own place, after audio and filler")
            << withTrailerInItsPlace(longer, trailer, 's');
        QTest::newRow("in its own place, after audio and zeros")
            << withTrailerInItsPlace(longer, trailer, '\0');

        // The other song ends in ten silent frames, this one in thirty: at the tenth, its last
        // bytes are those the record keeps the checksum of.
        const QByteArray silentTrailer
            = cutOffSaveOf(silentSong(5, 10), retagging(OldTagSize, tagOf(NewTagSize, 'n')), header)
                  .right(detail::TrailerSize);
        const QByteArray silent = withTrailerInItsPlace(silentSong(6, 30), silentTrailer, 's');
        QTest::newRow("where the song's silence repeats its end") << silent;
        QTest::newRow("where the song's silence repeats its end, a record after it")
            << silent + recordOf("Tool");

        // A song of 40 bytes, which are those this song's audio begins with, as an encoder writes
        // the first bytes of every song alike.
        const QByteArray shortTrailer
            = cutOffSaveOf(audioOf(6).first(40), retagging(0, tagOf(200, 'n')), header)
                  .right(detail::TrailerSize);
        const auto shortPlan = detail::decodeTrailer(shortTrailer);
        QVERIFY(shortPlan);
        const QByteArray song = tagOf(OldTagSize, 'o') + audioOf(6).first(900);
        QVERIFY(OldTagSize + shortPlan->trailerStart >= song.size());
        QTest::newRow("a song of 40 bytes, placed at the audio's start")
            << song.leftJustified(OldTagSize + shortPlan->trailerStart, 's') + shortTrailer;
    }
    void aRecordNotTheSongsOwnIsNone()
    {
        QFETCH(QByteArray, file);
        QVERIFY(!file.isEmpty());
        const Looked looked(file);
        QCOMPARE(looked.state(), State::Whole);
        QVERIFY(looked.shown() == file);
        QVERIFY(looked.save(UnfinishableFile::Refuse));
        QVERIFY(looked.bytes() == file);
        QVERIFY(looked.save(UnfinishableFile::WriteOver));
        QVERIFY(looked.bytes() == file);
    }

    // A save cut off once its header was written, its trailer and the copy of it gone with the
    // file's end: the header's place gets zeros, as nothing keeps the first bytes it lay over.
    // Where the save had staged nothing and the song's last bytes prove where it ended, what lies
    // from there up to the tags other programs appended, no further than the save wrote, goes;
    // else it stays. Saving over says just what it could not set right.
    void aHeaderAloneLeavesWhatItCannotTellAndSaysSo_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<bool>("kept");
        const QByteArray zeros(detail::HeaderSize, '\0');
        const QByteArray old = songOf(Song::Tagged);
        const auto throughTheCopy = [](QByteArray killed) {
            const auto header = detail::decodeHeader(QByteArrayView(killed).first(detail::HeaderSize));
            return header ? killed.first(header->copyAt + 100) : QByteArray();
        };
        const QByteArray prepared = cutOffAt(Song::Tagged, FirstStepWithHeader);
        QTest::newRow("nothing staged") << throughTheCopy(prepared) << zeros + old.sliced(64) << false;
        QTest::newRow("nothing staged, a tool's record after it")
            << throughTheCopy(prepared) + recordOf("Tool")
            << zeros + old.sliced(64).chopped(128) + recordOf("Tool") << false;
        QByteArray lengthened = prepared;
        lengthened.insert(OldTagSize + 1000, QByteArray(100, 'l'));
        lengthened = throughTheCopy(lengthened);
        QTest::newRow("nothing staged, the audio lengthened since")
            << lengthened << zeros + lengthened.sliced(64) << true;
        const QByteArray tiny = audioOf(3).first(160);
        const QByteArray tinyCut
            = throughTheCopy(cutOffSaveOf(tiny, retagging(0, tagOf(30, 'n')), FirstStepWithHeader));
        QTest::newRow("nothing staged, a song of 160 bytes") << tinyCut << zeros + tiny.sliced(64) << false;

        // What is left of the copy of the trailer goes, zeros in its place.
        const QByteArray staged = cutOffAt(Song::Tagged, stepsOfASave(Song::Tagged) - 6);
        QByteArray throughStaged = throughTheCopy(staged);
        const auto stagedHeader = detail::decodeHeader(QByteArrayView(staged).first(detail::HeaderSize));
        QVERIFY(stagedHeader);
        QByteArray stagedKept = zeros + throughStaged.sliced(64);
        stagedKept.replace(stagedHeader->copyAt, 100, QByteArray(100, '\0'));
        QTest::newRow("everything staged") << throughStaged << stagedKept << true;
        QTest::newRow("everything staged, cut where the song ended")
            << staged.first(old.size()) << zeros + old.sliced(64) << false;
    }
    void aHeaderAloneLeavesWhatItCannotTellAndSaysSo()
    {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, expected);
        QFETCH(bool, kept);
        QVERIFY(!file.isEmpty());
        const Looked looked(file);
        QCOMPARE(looked.state(), State::Damaged);
        QVERIFY(looked.shown() == expected);
        QVERIFY(looked.plainSaveAsks());
        WrittenOverLeft left;
        QVERIFY(looked.saveOver(left));
        QVERIFY(looked.bytes() == expected);
        QVERIFY(left.firstBytesLost);
        QCOMPARE(left.saveBytesKept, kept);
    }

    // Saving over a song whose cut-off save nothing can set right in full, cut off itself at any
    // step, killed or failing: what it could not set right is said once it is done, by the save
    // over itself where it fails after setting the file right, or by the next saves, plain or
    // over, where it was cut off before it could say it.
    void whatASaveOverLeftIsToldUntilASaveHasSaidIt_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<Cut>("cut");
        const QByteArray damaged = damagedThroughTheCopy();
        const Looked uncut(damaged);
        const ChildEnd end = runCut([&] { return uncut.save(UnfinishableFile::WriteOver); }, 0);
        QVERIFY(end.saved && end.calls > 5);
        // The last step puts the times back on a song saved whole: killed there, the save over has
        // written all it writes, and says it as it ends.
        for (int step = 1; step < end.calls; ++step) {
            QTest::addRow("killed at step %d of %d", step, end.calls) << step << Cut::Kill;
            QTest::addRow("failing at step %d of %d", step, end.calls) << step << Cut::FailOnce;
        }
    }
    void whatASaveOverLeftIsToldUntilASaveHasSaidIt()
    {
        QFETCH(int, step);
        QFETCH(Cut, cut);
        const QByteArray damaged = damagedThroughTheCopy();
        WrittenOverLeft expected;
        {
            const Looked uncut(damaged);
            QVERIFY(uncut.saveOver(expected));
            QVERIFY(expected.firstBytesLost && expected.saveBytesKept);
        }
        const Looked looked(damaged);
        WrittenOverLeft toldNow;
        if (cut == Cut::Kill) {
            QVERIFY(runCut([&] { return looked.save(UnfinishableFile::WriteOver); }, step).killed);
        } else {
            int calls = 0;
            RewriteHooks hooks;
            hooks.beforeChange = [&calls, step] { return ++calls != step; };
            (void)saveTelling(looked.path(), UnfinishableFile::WriteOver, toldNow, hooks);
        }
        WrittenOverLeft toldLater;
        bool saved = false;
        for (int round = 0; round < 3 && !saved; ++round) {
            saved = bool(saveTelling(looked.path(), UnfinishableFile::Refuse, toldLater));
            if (!saved)
                saved = bool(saveTelling(looked.path(), UnfinishableFile::WriteOver, toldLater));
        }
        QVERIFY(saved);
        QVERIFY(!looked.bytes().contains("Kalvo save end\n"));
        WrittenOverLeft told = toldNow;
        told |= toldLater;
        QVERIFY(told == expected);
        // Where the save over that was cut off said nothing, a later save says all of it.
        if (!toldNow.any())
            QVERIFY(toldLater == expected);
    }

    // A save cut off at any moment, the file left as it was: its record lies where its save
    // wrote it, and the next save finishes it or puts the song back without asking.
    void aSaveCutOffWhereItLiesIsSetRightWithoutAsking_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<bool>("holdsNew");
        const int steps = stepsOfASave(Song::Tagged);
        QVERIFY(steps > 10);
        for (const Moment& moment : Moments)
            QTest::newRow(moment.name) << moment.step(steps) << moment.holdsNew;
    }
    void aSaveCutOffWhereItLiesIsSetRightWithoutAsking()
    {
        QFETCH(int, step);
        QFETCH(bool, holdsNew);
        const Looked looked(cutOffAt(Song::Tagged, step));
        QCOMPARE(looked.state(), holdsNew ? State::CutOff : State::CutOffEarly);
        const QByteArray expected = holdsNew ? savedSong() : songOf(Song::Tagged);
        QVERIFY(looked.shown() == expected);
        QVERIFY(looked.save(UnfinishableFile::Refuse));
        QVERIFY(looked.bytes() == expected);
    }

    // Saving over a save killed once everything was staged, behind a tag another tool appended:
    // it places the staged pieces where they lie, one after another, then moves the tag down over
    // where they lay. Killed at any step, the next save ends as the uncut one, and places no
    // piece again from where the tag now lies.
    void piecesPlacedOneAfterAnotherAreNeverPlacedAgain()
    {
        const QByteArray damaged = cutOffAt(Song::Tagged, stepsOfASave(Song::Tagged) - 6) + apeTag(30000);
        const QByteArray uncut = savedOver(damaged);
        const int steps = stepsOfASaveOver(damaged);
        QVERIFY(!uncut.isEmpty() && steps > 5);
        for (int step = 1; step <= steps; ++step) {
            const QByteArray killed = savedOverKilledAt(damaged, step);
            QVERIFY(!killed.isEmpty());
            QVERIFY2(savedOver(killed) == uncut, qPrintable(QStringLiteral("killed at step %1").arg(step)));
        }
    }

    // A record of the first version, which keeps no checksum of the song's last bytes: where it
    // lies where its save wrote it, the next save puts the song back; moved, it proves nothing,
    // and only its header counts, whose place saving over gives back the first bytes that the
    // trailer the header leads to keeps, and nothing else.
    void aRecordOfTheFirstVersionIsSetRightWhereItLies()
    {
        const QByteArray old = songOf(Song::Tagged);
        const QByteArray record = earliestRecordOver(old);
        const Looked inPlace(record);
        QCOMPARE(inPlace.state(), State::CutOffEarly);
        QVERIFY(inPlace.save(UnfinishableFile::Refuse));
        QVERIFY(inPlace.bytes() == old);
        const QByteArray moved = record + QByteArray(100, 's');
        const Looked elsewhere(moved);
        QCOMPARE(elsewhere.state(), State::Damaged);
        WrittenOverLeft left;
        QVERIFY(elsewhere.saveOver(left));
        QVERIFY(elsewhere.bytes() == old.first(detail::HeaderSize) + moved.sliced(detail::HeaderSize));
        QVERIFY(!left.firstBytesLost && left.saveBytesKept);
    }

    // The checksum of a song's last bytes and the layout of a record are what records on disk
    // hold: a record written before is found and finished as it was.
    void recordsOnDiskStayReadable()
    {
        QCOMPARE(detail::endSumOf("Kalvo").toHex(), QByteArray("84ccf2bbdf081fa3"));
        QFile fixture(QStringLiteral(KALVO_FIXTURES "/records/staged-growing-save.bin"));
        QVERIFY(fixture.open(QIODevice::ReadOnly));
        const QByteArray bytes = fixture.readAll();
        // And a save writes its record as it wrote it then, byte for byte.
        const QByteArray headerBytes = bytes.first(detail::HeaderSize);
        const auto header = detail::decodeHeader(headerBytes);
        QVERIFY(header && header->fileSize == bytes.size());
        QCOMPARE(detail::encodeHeader(*header), headerBytes);
        const QByteArray trailerBytes = bytes.last(detail::TrailerSize);
        const auto trailer = detail::decodeTrailer(trailerBytes);
        QVERIFY(trailer);
        QCOMPARE(detail::encodeTrailer(*trailer), trailerBytes);
        const Looked looked(bytes);
        QCOMPARE(looked.state(), State::CutOff);
        QVERIFY(looked.save(UnfinishableFile::Refuse));
        // The song the record was written over, whose audio repeats every 720 bytes.
        QByteArray audio(AudioSize, '\0');
        for (qsizetype i = 0; i < audio.size(); ++i)
            audio[i] = char(0x20 + ((i * 7919) >> 3) % 90);
        QVERIFY(looked.bytes() == savedSong().replace(NewTagSize, AudioSize, audio));
    }

    // A header leads only to a trailer and a copy with its own id: another save's, of the same
    // size, behind more than a save looks through, is not its record. The header alone is
    // saved over, and what lies past where its save wrote stays.
    void aHeaderLeadsToNoRecordButItsOwn()
    {
        const QByteArray mine = cutOffAt(Song::Tagged, FirstStepWithHeader, "Mine");
        const QByteArray other = cutOffAt(Song::Tagged, FirstStepWithHeader, "Other");
        QCOMPARE(mine.size(), other.size());
        const QByteArray stray(70000, 's');
        const QByteArray file = mine.first(detail::HeaderSize) + other.sliced(detail::HeaderSize) + stray;
        const Looked looked(file);
        QCOMPARE(looked.state(), State::Damaged);
        WrittenOverLeft left;
        QVERIFY(looked.saveOver(left));
        const QByteArray old = songOf(Song::Tagged);
        QVERIFY(
            looked.bytes() == QByteArray(detail::HeaderSize, '\0') + old.sliced(detail::HeaderSize) + stray);
        QVERIFY(left.firstBytesLost && !left.saveBytesKept);
    }

    // The save after a save over that could not set everything right starts from the song that
    // saving over left, whose record still follows it until this save ends: bytes it leaves
    // unwritten past the song's end are zeros, as past the end of any song, not that record's.
    void bytesLeftUnwrittenPastTheSongAreZerosAfterASaveOver()
    {
        const Looked looked(damagedThroughTheCopy());
        WrittenOverLeft left;
        const RewriteFunction longer = [&left](int, NewFileContents& contents) {
            left = contents.writtenOverLeft();
            contents.setSize(contents.oldSize() + 1000);
            return Result<void>();
        };
        const Looked uncut(damagedThroughTheCopy());
        QVERIFY(uncut.save(UnfinishableFile::WriteOver));
        QVERIFY(rewriteUserFile(looked.path(), longer, {}, UnfinishableFile::WriteOver));
        QVERIFY(left.any());
        QVERIFY(looked.bytes() == uncut.bytes() + QByteArray(1000, '\0'));
    }

private:
    // A save killed once everything was staged, its end cut through the copy of its trailer:
    // saving over it can neither put its first bytes back nor tell its staged bytes from the
    // song's.
    static QByteArray damagedThroughTheCopy()
    {
        const QByteArray staged = cutOffAt(Song::Tagged, stepsOfASave(Song::Tagged) - 6);
        const auto header = detail::decodeHeader(QByteArrayView(staged).first(detail::HeaderSize));
        return header ? staged.first(header->copyAt + 100) : QByteArray();
    }
};

QTEST_GUILESS_MAIN(TestRecordTrust)
#include "test_record_trust.moc"
