// The records that a rewrite killed in a child process leaves in a file, and what a reader and
// the next rewrite make of them once another program changed the file, as a tag tool, a hand
// or a fault might change it.
#include "part_written_files.h"

using namespace kalvo;
using namespace kalvo::test;

class TestPartWrittenRecords final : public QObject {
    Q_OBJECT

    // A row for each step of saving over `damaged` where nothing cuts it off, killed there, and
    // failing there alone.
    static void addSavesOver(const char* name, const QByteArray& damaged)
    {
        const Looked uncut(damaged);
        const ChildEnd end = runCut([&] { return uncut.save(UnfinishableFile::WriteOver); }, 0);
        QVERIFY(end.saved && end.calls > 5);
        for (int step = 1; step <= end.calls; ++step) {
            QTest::addRow("%s/killed at step %d of %d", name, step, end.calls)
                << damaged << step << Cut::Kill;
            QTest::addRow("%s/failing at step %d of %d", name, step, end.calls)
                << damaged << step << Cut::FailOnce;
            QTest::addRow("%s/failing from step %d of %d on", name, step, end.calls)
                << damaged << step << Cut::FailFromThenOn;
        }
    }

private slots:
    // A header leads to its trailer wherever that lies: behind more bytes than a look reaches,
    // or behind a tag whose size points elsewhere. The reader shows the song as the cut-off save
    // leaves it, the plain save asks, and the save over it leaves that with what was appended.
    void aHeaderLeadsToItsTrailerHoweverMuchFollows_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<bool>("holdsNew");
        QTest::addColumn<QByteArray>("title");
        QTest::addColumn<QByteArray>("prepended");
        QTest::addColumn<QByteArray>("appended");
        const int steps = stepsOfASave(Song::Tagged);
        QVERIFY(steps > 10);
        const qsizetype cutSize = cutOffAt(Song::Tagged, 4).size();
        const qsizetype lyingInto[][2] = {
            // Where its size points: into the trailer, the audio, the tag at the start; or 0.
            {1, 300},
            {1, cutSize - 2000},
            {1, cutSize - 100},
            {0, 0},
        };
        for (const Moment& moment : Moments) {
            if (moment.step(steps) < FirstStepWithHeader)
                continue;
            QTest::addRow("%s/a bare end of lyrics after the title LYRICSBEGIN", moment.name)
                << moment.step(steps) << moment.holdsNew << QByteArray("LYRICSBEGIN") << QByteArray()
                << QByteArray("LYRICSEND");
            // Once the new first bytes are in, no header is left to lead to the trailer.
            if (moment.step(steps) == steps - 1)
                continue;
            QTest::addRow("%s/100,000 stray bytes", moment.name)
                << moment.step(steps) << moment.holdsNew << QByteArray("New") << QByteArray()
                << QByteArray(100000, 's');
            // A tool that finds no tag at the start puts one there, and the header moves behind it.
            QTest::addRow("%s/a tool's tag before it and 100,000 stray bytes after", moment.name)
                << moment.step(steps) << moment.holdsNew << QByteArray("New") << tagOf(200, 't')
                << QByteArray(100000, 's');
            for (const auto& [lies, into] : lyingInto) {
                const QByteArray ape = apeTag(70000);
                const QByteArray lying = apeTag(70000, lies ? into + ape.size() : 0);
                QTest::addRow("%s/an APEv2 tag whose size lies, %lld", moment.name, qlonglong(into))
                    << moment.step(steps) << moment.holdsNew << QByteArray("New") << QByteArray() << lying;
            }
        }
    }
    void aHeaderLeadsToItsTrailerHoweverMuchFollows()
    {
        QFETCH(int, step);
        QFETCH(bool, holdsNew);
        QFETCH(QByteArray, title);
        QFETCH(QByteArray, prepended);
        QFETCH(QByteArray, appended);
        const Looked looked(prepended + cutOffAt(Song::Tagged, step, title) + appended);
        const QByteArray expected
            = prepended + (holdsNew ? savedSong(0, title) : songOf(Song::Tagged)) + appended;
        QCOMPARE(looked.state(), State::Damaged);
        QVERIFY(looked.shown() == expected);
        const auto refused = looked.save(UnfinishableFile::Refuse);
        QVERIFY(!refused && refused.error().code == ErrorCode::Unfinishable);
        QVERIFY(looked.save(UnfinishableFile::WriteOver));
        QVERIFY(looked.bytes() == expected);
    }

    // A trailer whose header went, as the save's new first bytes took its place, is found behind
    // tags that tools append, stepped over by their sizes where those hold, and behind up to 64
    // KiB of other bytes by a save: a reader that does not find it shows the file as it is, and
    // the save asks all the same.
    void aTrailerAloneIsFoundBehindWhatWasAppended_data()
    {
        QTest::addColumn<QByteArray>("appended");
        QTest::addColumn<bool>("readerFinds");
        QTest::addColumn<bool>("saveFinds");
        const QByteArray magic = QByteArray("\xff", 1) + "Kalvo save end\n";
        QTest::newRow("512 stray bytes") << QByteArray(512, 's') << true << true;
        QTest::newRow("513 stray bytes") << QByteArray(513, 's') << false << true;
        QTest::newRow("64 KiB of stray bytes") << QByteArray(65536, 's') << false << true;
        QTest::newRow("64 KiB and one stray bytes") << QByteArray(65537, 's') << false << false;
        QTest::newRow("a record's beginning among the stray bytes")
            << QByteArray(300, 's') + magic + QByteArray(600, 's') << false << true;
        QTest::newRow("a Lyrics3 v1 block as long as it may be") << lyrics3v1(5100) << true << true;
        QTest::newRow("a Lyrics3 v1 block one longer") << lyrics3v1(5101) << false << true;
        QTest::newRow("an ID3v2.4 footer whose tag does not begin where it says")
            << QByteArray(200, 's') + QByteArray("3DI\x04\0\x10", 6) + syncsafe(600) << true << true;
        QTest::newRow("an APEv2 tag whose size points into the trailer")
            << apeTag(100, apeTag(100).size() + 300) << true << true;
        QTest::newRow("stray bytes, then an APEv2 tag")
            << QByteArray(3, 's') + apeTag(30000) << false << true;
        // A tag that does not hold is not stepped over: the trailer lies behind more than the
        // save looks through.
        QTest::newRow("an APEv2 footer over an item longer than its tag")
            << apeFooterOverAnItemTooLong(70000) << false << false;
    }
    void aTrailerAloneIsFoundBehindWhatWasAppended()
    {
        QFETCH(QByteArray, appended);
        QFETCH(bool, readerFinds);
        QFETCH(bool, saveFinds);
        const QByteArray file = cutOffAt(Song::Tagged, stepsOfASave(Song::Tagged) - 1) + appended;
        const Looked looked(file);
        QCOMPARE(looked.state(), readerFinds ? State::Damaged : State::Whole);
        const auto plain = looked.save(UnfinishableFile::Refuse);
        QCOMPARE(!plain && plain.error().code == ErrorCode::Unfinishable, saveFinds);
        QVERIFY(looked.save(UnfinishableFile::WriteOver));
        QVERIFY(looked.bytes() == (saveFinds ? savedSong() + appended : file));
    }

    // Saving over a damaged song, killed at any of its steps, or failing at one or from one on,
    // leaves it for the next save over it, which ends as one that nothing cut off; the words of a
    // failure say what it left and what the next save does. What another program appended is larger than all
    // that the cut-off save put past the song but its trailer, so that moving it down reaches over the
    // trailer.
    void savingOverCutOffAtAnyStepIsSetRightByTheNext_data()
    {
        QTest::addColumn<QByteArray>("damaged");
        QTest::addColumn<int>("step");
        QTest::addColumn<Cut>("cut");
        const int steps = stepsOfASave(Song::Tagged);
        QVERIFY(steps > 10);
        for (const Moment& moment : Moments)
            addSavesOver(moment.name, cutOffAt(Song::Tagged, moment.step(steps)) + apeTag(100000));
        // Its tag copied, its audio not, and the end cut through the staged audio: the save over
        // copies the rest of the audio from the old song first, then what was staged.
        const QByteArray copying = cutOffAt(Song::Tagged, steps - 5);
        const qsizetype old = songOf(Song::Tagged).size();
        addSavesOver("the end cut through what was staged", copying.first(old + (copying.size() - old) / 2));
        // The save over it grows the file, so that the tag the song begins with lies within it.
        addSavesOver(
            "a tag claiming more than its song", cutOffAt(Song::TagClaimingMore, 2) + apeTag(100000));
    }
    void savingOverCutOffAtAnyStepIsSetRightByTheNext()
    {
        QFETCH(QByteArray, damaged);
        QFETCH(int, step);
        QFETCH(Cut, cut);
        const Looked uncut(damaged);
        QVERIFY(uncut.save(UnfinishableFile::WriteOver));
        const Looked looked(damaged);
        const ChildEnd end = runCut([&] { return looked.save(UnfinishableFile::WriteOver); }, step, cut);
        if (cut == Cut::Kill) {
            QVERIFY(end.killed);
        } else if (!end.saved) {
            const State state = looked.state();
            QCOMPARE(end.message.contains(QStringLiteral("the file was left part-written")),
                state != State::Whole);
            QCOMPARE(end.message.contains(QStringLiteral("asks again whether to save it all the same")),
                state == State::Damaged);
        }
        // A reader is shown what the save over leaves once set right; a plain save finishes it
        // where the user's yes is sure to be carried out, and else asks without changing a byte.
        const QByteArray left = looked.bytes();
        QVERIFY(looked.shown() == uncut.bytes());
        const State state = looked.state();
        const auto plain = looked.save(UnfinishableFile::Refuse);
        QCOMPARE(!plain, state == State::Damaged);
        QVERIFY(looked.bytes() == (plain ? uncut.bytes() : left));
        QVERIFY(looked.save(UnfinishableFile::WriteOver));
        QVERIFY(looked.bytes() == uncut.bytes());
        QVERIFY(!looked.bytes().contains("Kalvo save end\n"));
    }

    // A save over a damaged song, cut off at any step and then changed by another program, leaves
    // a record newer than the one it was saving over: the next save over settles it first,
    // wherever the other program's bytes put it, and leaves nothing of either behind the song.
    void theNewestRecordIsSettledFirst_data()
    {
        QTest::addColumn<QByteArray>("damaged");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("change");
        const int steps = stepsOfASave(Song::Tagged);
        QVERIFY(steps > 10);
        for (const Moment& moment : Moments) {
            // A tool put its tag before the song, which begins with no tag while a header lies there.
            const QByteArray damaged = tagOf(200, 't') + cutOffAt(Song::Tagged, moment.step(steps));
            const int overSteps = stepsOfASaveOver(damaged);
            QVERIFY(overSteps > 5);
            for (int step = 1; step <= overSteps; ++step) {
                QTest::addRow("%s/killed at step %d of %d/100 stray bytes", moment.name, step, overSteps)
                    << damaged << step << 0;
                QTest::addRow("%s/killed at step %d of %d/a tool's tag", moment.name, step, overSteps)
                    << damaged << step << 1;
            }
        }
    }
    void theNewestRecordIsSettledFirst()
    {
        QFETCH(QByteArray, damaged);
        QFETCH(int, step);
        QFETCH(int, change);
        // What another program does: appends stray bytes, or puts a longer tag in place of the one
        // the file begins with, and before it where it begins with none.
        const auto changed = [change](const QByteArray& bytes, bool tagged) {
            if (change == 0)
                return bytes + QByteArray(100, 'x');
            const QByteArray tag = tagOf(700, 'u');
            return tagged ? tag + bytes.sliced(200) : tag + bytes;
        };
        const QByteArray uncut = savedOver(damaged);
        const QByteArray killed = savedOverKilledAt(damaged, step);
        QVERIFY(!uncut.isEmpty() && !killed.isEmpty());
        const bool tagged = killed.startsWith("ID3");
        const Looked looked(changed(killed, tagged));
        QVERIFY(looked.save(UnfinishableFile::WriteOver));
        const QByteArray after = looked.bytes();
        // A tool that finds no tag at the start, but a header, puts its own before the song.
        QVERIFY(after == (tagged || change == 0 ? changed(uncut, tagged) : tagOf(700, 'u') + uncut));
        QVERIFY(!after.contains("Kalvo save end\n") && !after.contains("Kalvo cut save\n"));
    }

    // However many saves over a song were cut off, each followed by another program's bytes, a
    // plain save asks without changing a byte, a reader is shown the song as a save over leaves
    // it, and that save settles every record, the newest first.
    void everyRecordIsSettledHoweverMany_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("expected");
        // A reader looks for a trailer no further back than the last kilobyte: every record lies
        // within it.
        QByteArray appended(10, '0');
        QByteArray file = cutOffAt(Song::Tagged, 3) + appended;
        for (int i = 1; i <= 7; ++i) {
            // Killed with its trailer alone written, or its header too.
            file = savedOverKilledAt(file, 2 + i % 2);
            QVERIFY(!file.isEmpty());
            const QByteArray more(10 + i, char('0' + i));
            file += more;
            appended += more;
        }
        const QByteArray expected = songOf(Song::Tagged) + appended;
        QTest::newRow("saves over, each cut off and appended to") << file << expected;
        // Records that each lie where a save wrote it, over the file with the one before: none
        // is a save's over a damaged file, so nothing can set them right, but cutting them back
        // one after another down to the damaged file.
        QByteArray stacked = cutOffAt(Song::Tagged, 3) + appended;
        for (int i = 0; i < 5; ++i) {
            detail::RewritePlan plan;
            plan.id = detail::newRewriteId();
            plan.oldSize = plan.newSize = plan.stagingStart = plan.tableStart = stacked.size();
            plan.trailerStart = detail::trailerStartAfter(plan.tableStart);
            plan.firstBytes = plan.oldFirstBytes = stacked.first(detail::HeaderSize);
            plan.tableSum = detail::tableSumOf({});
            plan.oldEndSum = plan.newEndSum = detail::endSumOf(stacked.right(detail::EndProofSize));
            stacked = stacked.leftJustified(plan.trailerStart, '\0') + detail::encodeTrailer(plan);
        }
        QTest::newRow("records stacked where each save wrote it") << stacked << expected;
    }
    void everyRecordIsSettledHoweverMany()
    {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, expected);
        const Looked looked(file);
        QCOMPARE(looked.state(), State::Damaged);
        QVERIFY(looked.shown() == expected);
        QVERIFY(looked.plainSaveAsks());
        QVERIFY(looked.save(UnfinishableFile::WriteOver));
        QVERIFY(looked.bytes() == expected);
    }

    // A save killed once it had written its trailer, and the file's end cut since, as a copy that
    // ran out of room or a tool that trims what follows the audio cuts it. Where the cut spared the
    // copy of the trailer and what the save staged after it, the header leads to the copy, or,
    // where the save had written none, the copy lies behind the zeros it had not staged over; and
    // saving over finishes or undoes the cut-off save as if the trailer were there: the song is
    // whole, its first bytes back, its audio once. Where the cut reached into the staged bytes of
    // a save that had staged everything, the bytes tell how far it had copied them: where no
    // copy had begun, it is undone; where a piece copied after the one cut short lies in place,
    // or the piece cut short had not begun and the rest of it lies in the old song still, it is
    // finished; else they stay, the header's place gets the first bytes that fit what follows
    // it, and the save over says so. A save that had not staged everything is undone all the
    // same. Bytes another program appended after the cut stay, and so do the zeros of the save
    // before them, which nothing tells from that program's: the save over says so.
    void aCutEndIsSetRightByTheCopyOfTheTrailer_data()
    {
        QTest::addColumn<Song>("song");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("cut");
        QTest::addColumn<int>("steps");
        const char* cuts[]
            = {"the trailer", "100 bytes of the trailer", "the trailer and the zeros before it",
                "half of what the save put past the song", "the trailer, and bytes appended since,"};
        for (const Song song : {Song::Tagged, Song::Tagless}) {
            const int steps = stepsOfASave(song);
            QVERIFY(steps > 10);
            // The trailer is written with the second call; the header lies over the first bytes
            // until they go in, three calls before the end.
            for (int step = 3; step <= steps - 2; ++step) {
                // Only a header leads to a copy that bytes appended since put out of a reader's reach.
                for (int cut = 0; cut < (step >= FirstStepWithHeader ? 5 : 4); ++cut)
                    QTest::addRow("%s/killed at step %d/%s cut", song == Song::Tagged ? "tagged" : "tagless",
                        step, cuts[cut])
                        << song << step << cut << steps;
            }
        }
    }
    void aCutEndIsSetRightByTheCopyOfTheTrailer()
    {
        QFETCH(Song, song);
        QFETCH(int, step);
        QFETCH(int, cut);
        QFETCH(int, steps);
        const QByteArray old = songOf(song);
        const QByteArray killed = cutOffAt(song, step);
        const auto header = detail::decodeHeader(QByteArrayView(killed).first(detail::HeaderSize));
        QCOMPARE(bool(header), step >= FirstStepWithHeader);
        qsizetype kept = killed.size() - (cut == 1 ? 100 : detail::TrailerSize);
        while (cut == 2 && killed[kept - 1] == '\0')
            --kept;
        if (cut == 3)
            kept = old.size() + (killed.size() - old.size()) / 2;
        const QByteArray appended(cut == 4 ? 100 : 0, 'z');
        const Looked looked(killed.first(kept) + appended);
        QCOMPARE(looked.state(), State::Damaged);
        QVERIFY(looked.plainSaveAsks());
        WrittenOverLeft left;
        QVERIFY(looked.saveOver(left));
        const QByteArray after = looked.bytes();
        const bool staged = header && header->stage == detail::HeaderFields::Stage::Staged;
        // Copies go in order, the tag, the audio, the record: the record's staged copy, which the
        // cut spared, lying where it went proves that the audio was whole in place before it.
        const bool tagCopied = step >= steps - 5;
        const bool audioCopied = step >= steps - 4;
        const bool recordCopied = step >= steps - 3;
        // Where the tag was copied and the audio not, the rest of the audio that the cut took of
        // its staged copy lies in the old song still.
        if (staged && cut == 3 && (recordCopied || !audioCopied)) {
            QVERIFY(!left.any());
            QVERIFY(after == (tagCopied ? savedSong() : old));
            return;
        }
        QCOMPARE(left.saveBytesKept, (staged && cut == 3) || cut == 4);
        if (cut == 4) {
            const QByteArray song = staged ? savedSong() : old;
            QVERIFY(!left.firstBytesLost);
            QVERIFY(after.startsWith(song) && after.endsWith(appended));
            const QByteArray zeros = after.sliced(song.size(), after.size() - song.size() - appended.size());
            QVERIFY(!zeros.isEmpty() && zeros.count('\0') == zeros.size());
            return;
        }
        if (!(staged && cut == 3)) {
            QVERIFY(!left.firstBytesLost);
            QVERIFY(after == (staged ? savedSong() : old));
            return;
        }
        // The staged bytes stay, but for the copy of the trailer and the table, which no save
        // leaves behind a song. The header's place gets the first bytes that fit what follows:
        // the new ones once the tag lies where it went. Once the audio was copied over the old
        // song's end, and the record not, neither the old end nor the new one proves where the
        // song ends: the copy gets zeros, and nothing else changes.
        QVERIFY(!left.firstBytesLost);
        QByteArray expected = killed.first(kept);
        expected.replace(0, detail::HeaderSize, (tagCopied ? savedSong() : old).first(detail::HeaderSize));
        if (audioCopied) {
            expected.replace(header->copyAt, detail::TrailerSize, QByteArray(detail::TrailerSize, '\0'));
        } else {
            const auto copy = detail::decodeTrailer(killed.sliced(header->copyAt, detail::TrailerSize));
            QVERIFY(copy);
            const qsizetype wiped = std::min<qsizetype>(copy->stagedFrom(), kept) - copy->tableStart;
            expected.replace(copy->tableStart, wiped, QByteArray(wiped, '\0'));
        }
        QVERIFY(after == expected);
    }

    // A header that is its trailer's but for where it lies, or for the size it records, is not
    // taken for the record's own: nothing is copied into a file its record does not place. Where
    // the header says that its save had staged everything, and so may have been copying it, the
    // staged bytes stay, and the save over says so; else the audio is left once.
    void aHeaderTheTrailerDoesNotPlaceIsNotItsOwn_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("staged");
        const int steps = stepsOfASave(Song::Tagged);
        const QByteArray staged = cutOffAt(Song::Tagged, steps - 6);
        // 100 bytes of the audio cut out, before the staged bytes: the trailer moves back by as
        // much, the header stays at the start.
        QByteArray shortened = staged;
        shortened.remove(OldTagSize + 1000, 100);
        QTest::newRow("cut in the middle") << shortened << true;
        for (const Moment& moment : {Moments[2], Moments[3]}) {
            const QByteArray killed = cutOffAt(Song::Tagged, moment.step(steps));
            const auto header = detail::decodeHeader(QByteArrayView(killed).first(detail::HeaderSize));
            QVERIFY(header);
            for (const qint64 by : {detail::TrailerSize, -detail::TrailerSize, header->fileSize}) {
                // Sealed again, as a hand or a tool that knew the checksum might.
                detail::HeaderFields resized = *header;
                resized.fileSize += by;
                QTest::addRow("%s/recording %lld bytes more", moment.name, qlonglong(by))
                    << detail::encodeHeader(resized) + killed.sliced(detail::HeaderSize) << moment.holdsNew;
            }
        }
    }
    void aHeaderTheTrailerDoesNotPlaceIsNotItsOwn()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, staged);
        const Looked looked(file);
        QCOMPARE(looked.state(), State::Damaged);
        WrittenOverLeft left;
        QVERIFY(looked.saveOver(left));
        const QByteArray after = looked.bytes();
        // The old audio stays where it lay: no staged byte was copied over it.
        const qsizetype from = detail::HeaderSize;
        QVERIFY(after.sliced(from, OldTagSize + 1000 - from) == file.sliced(from, OldTagSize + 1000 - from));
        QVERIFY(!after.contains("Kalvo save end\n") && !after.contains("Kalvo cut save\n"));
        QVERIFY(!left.firstBytesLost);
        QCOMPARE(left.saveBytesKept, staged);
        if (!staged)
            QVERIFY(after == songOf(Song::Tagged));
    }

    // A file as setting a record right leaves it reads each place from the piece that puts it, a
    // crafted table's pieces of no bytes beside it changing nothing.
    void aPieceOfNoBytesHidesNoneBesideIt()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("bytes"));
        QVERIFY(writeFile(path, "0123456789abcdefghij"));
        const FileDescriptor file(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
        const detail::FileSource below(file.get(), 20, path);
        const detail::MappedSource mapped(
            below, 12, {{0, 10, 4}, {0, 15, 0}, {8, 16, 4}, {8, 0, 0}}, {{4, "XY"}, {7, ""}});
        const auto read = mapped.readAt(0, 12);
        QVERIFY(read);
        QCOMPARE(*read, QByteArray("abcdXY67ghij"));
    }

    // A save of a file shorter than its header, cut off once its header says everything is
    // staged and then appended to: the header lies past the song's end, so only the trailer
    // goes, the new bytes put in its place, and the staged ones kept.
    void aHeaderPastTheSongsEndIsPutRightAndOnlyTheTrailerGoes()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("short"));
        QVERIFY(writeFile(path, "0123456789"));
        const RewriteFunction longer = [](int, NewFileContents& contents) {
            contents.setSize(20);
            return contents.put(0, "abcdefghijklmnopqrst");
        };
        const ChildEnd uncut = runCut([&] { return rewriteUserFile(path, longer); }, 0);
        QVERIFY(uncut.saved);
        QVERIFY(writeFile(path, "0123456789"));
        // Killed before the trailer says Copied: everything staged, the header saying so.
        QVERIFY(runCut([&] { return rewriteUserFile(path, longer); }, uncut.calls - 3).killed);
        const Looked looked(readFile(path) + "X");
        QCOMPARE(looked.state(), State::Damaged);
        QVERIFY(looked.save(UnfinishableFile::WriteOver));
        const QByteArray after = looked.bytes();
        QVERIFY(after.startsWith("abcdefghijklmnopqrst" + QByteArray(44, '\0')));
        QVERIFY(after.endsWith("X"));
        QVERIFY(!after.contains("Kalvo save end\n") && !after.contains("Kalvo cut save\n"));
    }
};

QTEST_GUILESS_MAIN(TestPartWrittenRecords)
#include "test_part_written_records.moc"
