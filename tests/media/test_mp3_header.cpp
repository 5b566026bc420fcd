/*
 * Checks how clsMP3Infos finds and decodes the first MPEG frame header, and how an ID3v2 tag
 * before it or an ID3v1 record at the end affects the search. Each test puts a file together from
 * a few bytes, hands it to readInto() with a temporary folder, and then asks the getters for the
 * result. Many of the files hold near misses: invalid headers, cut-off ones, and parts lying
 * across a 4 KiB boundary. The last tests cover paths that cannot be read as files, and what a
 * change of path does to values already read.
 */
#include <QTest>

#include <sys/stat.h>

#include "media/clsMP3Infos.h"
#include "media/mp3_bytes.h"
#include "support/TestDir.h"

using namespace kalvo;
using namespace kalvo::test;

class TestMp3Header final : public QObject {
    Q_OBJECT

private slots:
    void decodesTheFirstFrameHeader_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<int>("fileSize");
        QTest::addColumn<int>("version");
        QTest::addColumn<int>("layer");
        QTest::addColumn<int>("bitrate");
        QTest::addColumn<int>("frequency");
        // The frame size is cut, not rounded: 144 × 128000 / 44100 is 417.96 and gives 417.
        QTest::addColumn<int>("frameSize");
        QTest::addColumn<int>("frames");
        QTest::addColumn<int>("seconds");
        // 4170000 bytes of 417-byte frames at 1152 samples and 44100 Hz: 261.2 seconds.
        QTest::newRow("mpeg1/layer3 128k joint")
            << QByteArray("\xFF\xFB\x90\x40", 4) << 4170000 << 3 << 1 << 128 << 44100 << 417 << 10000 << 261;
        // 0x92 has the padding bit set, yet the size stays 417 because the Layer III size leaves
        // the padding byte out. Ten frames last 0.26 seconds, which rounds to 0.
        QTest::newRow("mpeg1/layer3 padding keeps size")
            << QByteArray("\xFF\xFB\x92\x40", 4) << 4170 << 3 << 1 << 128 << 44100 << 417 << 10 << 0;
        // 144 × 160000 / 48000 is exactly 480, and 1000 frames of 1152 samples at 48000 Hz last 24
        // seconds.
        QTest::newRow("mpeg1/layer2 48k")
            << QByteArray("\xFF\xFD\x94\x00", 4) << 480000 << 3 << 2 << 160 << 48000 << 480 << 1000 << 24;
        // (12 × 384000 / 44100 + 1) × 4 = 421.96.
        QTest::newRow("mpeg1/layer1 padded")
            << QByteArray("\xFF\xFF\xC2\x00", 4) << 42100 << 3 << 3 << 384 << 44100 << 421 << 100 << 1;
        // The lower sample rates hold 576 samples in a Layer III frame, whatever the channels.
        QTest::newRow("mpeg2/layer3 joint")
            << QByteArray("\xFF\xF3\x80\x40", 4) << 208000 << 2 << 1 << 64 << 22050 << 208 << 1000 << 26;
        QTest::newRow("mpeg2/layer3 stereo")
            << QByteArray("\xFF\xF3\x80\x00", 4) << 208000 << 2 << 1 << 64 << 22050 << 208 << 1000 << 26;
        // 0xE3 begins with only three set bits, so the sync is 11 bits long and the version bits
        // after it are 0. A search for 12 set bits would miss these two rows.
        QTest::newRow("mpeg2.5/layer3 mono")
            << QByteArray("\xFF\xE3\x28\xC0", 4) << 144000 << 0 << 1 << 16 << 8000 << 144 << 1000 << 72;
        QTest::newRow("mpeg2.5/layer3 joint")
            << QByteArray("\xFF\xE3\x28\x40", 4) << 144000 << 0 << 1 << 16 << 8000 << 144 << 1000 << 72;
    }

    void decodesTheFirstFrameHeader()
    {
        QFETCH(QByteArray, header);
        QFETCH(int, fileSize);
        TestDir dir;
        // The zeros after the header hold no second sync, so the values can only come from the
        // four bytes put in front.
        QByteArray bytes(fileSize, '\0');
        bytes.replace(0, 4, header);
        clsMP3Infos info;
        QVERIFY(readInto(info, dir, bytes));
        QFETCH(int, version);
        QFETCH(int, layer);
        QFETCH(int, bitrate);
        QFETCH(int, frequency);
        QFETCH(int, frameSize);
        QFETCH(int, frames);
        QFETCH(int, seconds);
        QCOMPARE(int(info.Version()), version);
        QCOMPARE(int(info.Layer()), layer);
        QCOMPARE(info.Bitrate(), bitrate);
        QCOMPARE(info.Frequency(), frequency);
        QCOMPARE(info.FrameSize(), frameSize);
        QCOMPARE(info.Frames(), frames);
        QCOMPARE(info.Seconds(), seconds);
        // A length that rounds to 0 seconds is given as empty text, not as "0".
        QCOMPARE(info.MP3_Length(), seconds > 0 ? QString::number(seconds) : QString());
    }

    void readsEveryBitOfTheHeader()
    {
        TestDir dir;
        clsMP3Infos info;
        // Protection bit set, private bit, dual channel, mode extension 2, copyright, original, emphasis 1.
        QVERIFY(readInto(info, dir, QByteArray("\xFF\xFB\x91\xAD", 4) + QByteArray(2000, '\0')));
        // The lowest bit of 0xFB is the protection bit, and the getter returns it as it stands.
        QVERIFY(info.CRCProtected());
        QVERIFY(info.PrivateBit());
        QVERIFY(!info.Padding());
        QCOMPARE(int(info.ChannelMode()), 2);
        QCOMPARE(int(info.ChannelModeExtention()), 2);
        QVERIFY(info.Copyright());
        QVERIFY(info.Original());
        QCOMPARE(int(info.Emphasis()), 1);
        QCOMPARE(info.VersionText(), QStringLiteral("MPEG 1.0"));
        QCOMPARE(info.LayerText(), QStringLiteral("Layer III"));
        QCOMPARE(info.ChannelModeText(), QStringLiteral("Dual Channel (2 Mono channels)"));
        QCOMPARE(info.EmphasisText(), QStringLiteral("50/15 ms"));
        QCOMPARE(info.propertyText("bitrate"), QStringLiteral("128"));
        QCOMPARE(info.propertyText("Copyright"), QStringLiteral("True"));
    }

    void skipsFiveBytesAfterAnInvalidCandidate_data()
    {
        QTest::addColumn<QByteArray>("invalid");
        // The last byte starts a valid header that overlaps the invalid one.
        QTest::newRow("bitrate index 0") << QByteArray("\xFF\xFB\x00\xFF", 4);
        QTest::newRow("bitrate index 15") << QByteArray("\xFF\xFB\xF0\xFF", 4);
        // 0xF9 has layer bits 00, a reserved value.
        QTest::newRow("layer 0") << QByteArray("\xFF\xF9\x90\xFF", 4);
        // 0xEB has version bits 01, a reserved value.
        QTest::newRow("version 1") << QByteArray("\xFF\xEB\x90\xFF", 4);
        // 0x9C keeps the valid bit rate index 9, so only its sample rate bits, 11, make the header
        // invalid.
        QTest::newRow("sample rate 3") << QByteArray("\xFF\xFB\x9C\xFF", 4);
    }

    void skipsFiveBytesAfterAnInvalidCandidate()
    {
        QFETCH(QByteArray, invalid);
        TestDir dir;
        clsMP3Infos info;
        // The valid header at 3 lies within the five skipped bytes; the one at 10 is found.
        const QByteArray bytes
            = invalid + QByteArray("\xFB\x90\x40\0\0\0\xFF\xFB\x90\x40", 10) + QByteArray(3000, '\0');
        QVERIFY(readInto(info, dir, bytes));
        // The invalid candidate takes bytes 0 to 3, three header bytes and three zeros fill 4 to
        // 9, and the next 0xFF is at 10. An answer of 3 would mean the search had moved on by
        // fewer than five bytes.
        QCOMPARE(info.HeaderPosition(), 10);
        QCOMPARE(info.Bitrate(), 128);
    }

    void findsASyncShiftedByHalfAByte()
    {
        TestDir dir;
        clsMP3Infos info;
        // The run of set bits begins in the low half of byte 0, so the position expected is 0,
        // although the bit rate and frequency expected are those stated by FF FB 90 40 from byte 1
        // on.
        QVERIFY(readInto(info, dir, QByteArray("\x0F\xFF\xFB\x90\x40", 5) + QByteArray(3000, '\0')));
        QCOMPARE(info.HeaderPosition(), 0);
        QCOMPARE(info.Bitrate(), 128);
        QCOMPARE(info.Frequency(), 44100);
    }

    void countsTheHeaderPositionFromTheFileStartAfterATag()
    {
        TestDir dir;
        clsMP3Infos info;
        const QByteArray t = tag(3, frameV23("TIT2", QByteArray("\0Song", 5)) + QByteArray(20, '\0'));
        QVERIFY(readInto(info, dir, t + QByteArray(3, '\0') + audio(5000)));
        // The tag is 45 bytes: a 10-byte header, a 15-byte frame and 20 bytes of padding. With
        // three zeros after it, the header is at 48.
        QCOMPARE(info.HeaderPosition(), t.size() + 3);
        // The tag is left out of the size the frames are counted from.
        QCOMPARE(info.FileSize(), QString::number(5003));
    }

    void givesNoHeaderValuesWithoutAValidHeader_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("no sync") << QByteArray(9000, '\x11');
        // With every bit set, each candidate has bit rate index 15, which is invalid.
        QTest::newRow("only invalid candidates") << QByteArray("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF");
        QTest::newRow("sync at the last byte") << QByteArray(9000, '\0').append('\xFF');
        // The search has a limit: a header 8000 bytes on is found in another test here, while one
        // at 8191 is not.
        QTest::newRow("header beyond 8191 bytes") << QByteArray(8191, '\0') + audio();
        QTest::newRow("header cut by the end") << QByteArray("\0\0\xFF\xFB", 4);
        // The tag claims 100000 bytes, so the frames behind its header count as part of it and are
        // not searched.
        QTest::newRow("tag larger than the file") << tag(3, QByteArray(), 0, 100000) + audio();
        // Four bytes of 0x7F are the largest size a tag can state, 268435455, in a file of ten
        // bytes.
        QTest::newRow("only a tag header") << QByteArray("ID3\x03\0\0\x7F\x7F\x7F\x7F", 10);
    }

    void givesNoHeaderValuesWithoutAValidHeader()
    {
        QFETCH(QByteArray, bytes);
        TestDir dir;
        clsMP3Infos info;
        // Reading succeeds even for an empty file: success means that the file could be read, not
        // that a header was found.
        QVERIFY(readInto(info, dir, bytes));
        QCOMPARE(info.Bitrate(), 0);
        QCOMPARE(info.Frequency(), 0);
        QCOMPARE(info.FrameSize(), 0);
        QCOMPARE(info.MP3_Length(), QString());
        QCOMPARE(info.VersionText(), QString());
        // Position 0 is also what a header at the very start gives, so callers need the bit rate
        // to tell the two apart.
        QCOMPARE(info.HeaderPosition(), 0);
    }

    void readsAShortFileWithItsTagAndHeader()
    {
        TestDir dir;
        clsMP3Infos info;
        // Tag and audio come to 626 bytes, far less than the range searched for a header, so the
        // end of the file must not count as a failed read.
        const QByteArray t = tag(3, frameV23("TIT2", QByteArray("\0Short", 6)));
        QVERIFY(readInto(info, dir, t + audio(600)));
        QCOMPARE(info.ID3_SongTitle(), QStringLiteral("Short"));
        QCOMPARE(info.Bitrate(), 128);
    }

    // Tags, header and record at places before, across and after the first bytes read.
    void findsEveryPartWhereverItLies_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("headerPosition");
        QTest::addColumn<QString>("titleV2");
        QTest::addColumn<bool>("hasV1");
        const QByteArray title = frameV23("TIT2", QByteArray("\0Song", 5));
        const QByteArray bigTag = tag(3, title + QByteArray(40000, '\0'));
        // Flag 0x10 announces a footer, ten bytes that the stated size leaves out: 15 for the
        // frame and 20000 of padding give 20015. The audio therefore starts at 20035, and ignoring
        // the footer would start the search ten bytes early.
        const QByteArray footed
            = tag(4, frameV24("TIT2", QByteArray("\0Song", 5)) + QByteArray(20000, '\0'), 0x10)
            + QByteArray("3DI\x04\0\x10", 6) + syncsafe(20015);
        const QByteArray record = id3v1("V1", "c", 1);
        QTest::newRow("small tag, record in reach")
            << tag(3, title) + audio(3000) + record << int(tag(3, title).size()) << "Song" << true;
        QTest::newRow("40 KB tag") << bigTag + audio(3000) + record << int(bigTag.size()) << "Song" << true;
        QTest::newRow("40 KB tag, header 8000 bytes on")
            << bigTag + QByteArray(8000, '\0') + audio(3000) << int(bigTag.size()) + 8000 << "Song" << false;
        QTest::newRow("20 KB tag with a footer")
            << footed + audio(3000) + record << int(footed.size()) << "Song" << true;
        QTest::newRow("record 100 KB on") << audio(100000) + record << 0 << "" << true;
        // The record covers bytes 4000 to 4127, on both sides of 4096.
        QTest::newRow("record across 4 KiB") << audio(4000) + record << 0 << "" << true;
        // 25 is the 10-byte tag header plus the 15-byte title frame. The tag thus ends at 4094,
        // and the frame header has two bytes on each side of 4096.
        const QByteArray pageTag = tag(3, title + QByteArray(4094 - 25, '\0'));
        QTest::newRow("header across 4 KiB") << pageTag + audio(3000) << 4094 << "Song" << false;
        const QByteArray smallTag = tag(3, title + QByteArray(3000 - 25, '\0'));
        QTest::newRow("small tag, header past 4 KiB")
            << smallTag + QByteArray(1200, '\0') + audio(3000) << 4200 << "Song" << false;
        QTest::newRow("no tag, header past 4 KiB")
            << QByteArray(5000, '\0') + audio(3000) << 5000 << "" << false;
        // -1 stands for no header expected.
        QTest::newRow("only a record") << record << -1 << "" << true;
        // The first 100 bytes still begin like a record, but one needs 128 to count.
        QTest::newRow("shorter than a record") << record.first(100) << -1 << "" << false;
        QTest::newRow("only a tag header") << tag(3, QByteArray()) << -1 << "" << false;
    }

    void findsEveryPartWhereverItLies()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, headerPosition);
        QFETCH(bool, hasV1);
        TestDir dir;
        clsMP3Infos info;
        QVERIFY(readInto(info, dir, bytes));
        // A row without a header expects both the bit rate and the position to be 0, so -1 is
        // never compared itself.
        QCOMPARE(info.Bitrate(), headerPosition < 0 ? 0 : 128);
        QCOMPARE(info.HeaderPosition(), std::max(headerPosition, 0));
        // QTEST fetches the titleV2 column itself, which is why it has no QFETCH above.
        QTEST(info.ID3_SongTitle_v2(), "titleV2");
        QCOMPARE(info.boolID3v1(), hasV1);
        QCOMPARE(info.ID3_SongTitle_v1(), hasV1 ? QStringLiteral("V1") : QString());
    }

    void reportsOnlyMissingFilesAsUnread()
    {
        TestDir dir;
        clsMP3Infos info;
        info.setFilePath(dir.filePath("missing.mp3"));
        QVERIFY(!info.getFileInfos());
        // The folder exists and FileHead can open one, so the refusal has to come from
        // getFileInfos().
        info.setFilePath(dir.path());
        QVERIFY(!info.getFileInfos());
        // A FIFO is left unread: reading it would wait for a writer forever.
        const QString fifo = dir.filePath("pipe.mp3");
        // Creation is checked because a FIFO that was never made would be refused as a missing
        // file, and the test would pass without trying one.
        QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        info.setFilePath(fifo);
        QVERIFY(!info.getFileInfos());
    }

    void clearsHeaderValuesWhenThePathChanges()
    {
        TestDir dir;
        clsMP3Infos info;
        QVERIFY(readInto(info, dir, audio(3000)));
        QCOMPARE(info.Bitrate(), 128);
        // getFileInfos() is not called again: setting the path alone must drop the old values, or
        // they would seem to belong to the new file.
        info.setFilePath(dir.filePath("other.mp3"));
        QCOMPARE(info.Bitrate(), 0);
        QCOMPARE(info.FileSize(), QStringLiteral("0"));
        QCOMPARE(info.MP3_Length(), QString());
    }
};

QTEST_GUILESS_MAIN(TestMp3Header)
#include "test_mp3_header.moc"
