/*
 * Checks how clsMP3Infos reads and combines the ID3v1 record at the end of an MP3 file and the
 * ID3v2 tag at its start. Data rows build raw tag bytes with helpers such as id3v1(), frameV23()
 * and tag(); readInto() puts them into a file in a fresh TestDir and loads it, and the test then
 * compares the accessors with the expected texts. Accessors ending in _v1 or _v2 look at one
 * version, while those without a suffix prefer ID3v2 and fall back on ID3v1. Further tests cover
 * setters, genre names, damaged tags and a forged rewrite record.
 */
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include "app/AppState.h"
#include "media/clsMP3Infos.h"
#include "media/mp3_bytes.h"
#include "platform/rewrite/detail/rewrite_record.h"
#include "support/TestDir.h"

using namespace kalvo;
using namespace kalvo::test;

// QTest runs the private slots as tests, and a slot ending in _data supplies the rows for the slot
// of the same name without that ending. The two names must stay in step, as must the column names
// and the QFETCH or QTEST names, because they are matched as text at run time.
class TestId3Reading final : public QObject {
    Q_OBJECT

private slots:
    void readsTheId3v1Record_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("comment");
        QTest::addColumn<QString>("track");
        QTest::addColumn<QString>("genre");
        const QByteArray comment28("Comment with 28 characters!!");
        // The comment field has 30 bytes. Here it is 28 bytes of padded text, a NUL and the byte
        // 7, and that NUL before a nonzero last byte is what makes the last byte a track number.
        QTest::newRow("v1.1 with track")
            << id3v1("Title", QByteArray("Note").leftJustified(28, '\0') + '\0' + '\x07', 17) << "Title"
            << "Note"
            << "7"
            << "17";
        // The last two bytes are the characters 9 and 0, so there is no NUL before the last one
        // and the whole field is comment. Genre 255 is still given as a number.
        QTest::newRow("v1.0 thirty characters") << id3v1("T", "123456789012345678901234567890", 255) << "T"
                                                << "123456789012345678901234567890"
                                                << ""
                                                << "255";
        // A NUL in the last place means no track, so the track is empty and not "0". Genre 0 is a
        // real value and does read as "0".
        QTest::newRow("both last bytes NUL") << id3v1("T", "Note", 0) << "T"
                                             << "Note"
                                             << ""
                                             << "0";
        // The marker of an ID3v1 record is matched without regard to case, unlike the "ID3" of an
        // ID3v2 tag in stopsCleanlyAtDamage.
        QTest::newRow("lower-case marker") << id3v1("Lower", "", 1, "tag") << "Lower"
                                           << ""
                                           << ""
                                           << "1";
        // Blanks go from both ends: two in front and the padding up to 30 bytes behind.
        QTest::newRow("blank padding trimmed")
            << id3v1(QByteArray("  Padded").leftJustified(30, ' '), "x", 2) << "Padded"
            << "x"
            << ""
            << "2";
        // The byte 0x80 tells the code pages apart: it is the euro sign in Windows-1252 but a
        // control character in ISO-8859-1.
        QTest::newRow("windows-1252 bytes")
            << id3v1("Caf\xE9 \x80", "", 3) << QString::fromUtf8("Café €") << ""
            << ""
            << "3";
    }

    void readsTheId3v1Record()
    {
        QFETCH(QByteArray, record);
        TestDir dir;
        clsMP3Infos info;
        // The record must be the last thing in the file, since an ID3v1 record is looked for at
        // the end.
        QVERIFY(readInto(info, dir, audio(2000) + record));
        QVERIFY(info.boolID3v1());
        QVERIFY(!info.boolID3v2());
        QTEST(info.ID3_SongTitle_v1(), "title");
        QTEST(info.ID3_Comment_v1(), "comment");
        QTEST(info.ID3_Track_v1(), "track");
        QTEST(info.ID3_Genre_v1(), "genre");
        // With no ID3v2 tag in the file, the accessors without a suffix have to give the ID3v1
        // values.
        QTEST(info.ID3_SongTitle(), "title");
        // The artist and the year are not in the rows; id3v1() puts the same ones into each record
        // it builds.
        QCOMPARE(info.ID3_Artist(), QStringLiteral("Artist1"));
        QCOMPARE(info.ID3_Year(), QStringLiteral("1999"));
        QTEST(info.ID3_Track(), "track");
    }

    void givesNothingWithoutTags()
    {
        TestDir dir;
        clsMP3Infos info;
        // The last byte of the file is not taken as a genre.
        QVERIFY(readInto(info, dir, audio(3000) + QByteArray(128, '\x11')));
        QVERIFY(!info.boolID3v1());
        // The filler byte 0x11 is 17, so a genre taken from the end of the file would show here as
        // "17".
        QCOMPARE(info.ID3_Genre(), QString());
        QCOMPARE(info.ID3_Genre_v1(), QString());
        QCOMPARE(info.ID3_Artist(), QString());
        QCOMPARE(info.ID3_Track(), QString());
        // An ID3v1 record made later starts empty, not from the file's last bytes.
        info.setID3_SongTitle_v1("New");
        // The title is set while the record is still switched off. Switching it on must then give
        // blank fields and genre 255, which stands for no genre.
        info.setBoolID3v1(true);
        QCOMPARE(info.ID3_Artist_v1(), QString());
        QCOMPARE(info.ID3_Genre_v1(), QStringLiteral("255"));
    }

    // The record starts with a comment of 30 characters and no track. An accepted track needs the
    // last two bytes for its NUL and its number, which cuts the comment to 28 characters; a
    // refused one must leave all 30.
    void setsTheId3v1TrackOnlyForNumbersUpTo255_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("track");
        QTest::addColumn<QString>("comment");
        QTest::newRow("7") << "7"
                           << "7"
                           << "1234567890123456789012345678";
        // A half goes to the even neighbour, so 6.5 gives 6 where rounding halves up would give 7.
        QTest::newRow("rounded 6.5 to even") << "6.5"
                                             << "6"
                                             << "1234567890123456789012345678";
        // 300 does not fit into one byte. It must be refused, not wrapped to 44, and the comment
        // stays whole.
        QTest::newRow("300") << "300"
                             << ""
                             << "123456789012345678901234567890";
        QTest::newRow("-1") << "-1"
                            << ""
                            << "123456789012345678901234567890";
        QTest::newRow("abc") << "abc"
                             << ""
                             << "123456789012345678901234567890";
    }

    void setsTheId3v1TrackOnlyForNumbersUpTo255()
    {
        QFETCH(QString, value);
        TestDir dir;
        clsMP3Infos info;
        QVERIFY(readInto(info, dir, audio() + id3v1("T", "123456789012345678901234567890", 1)));
        // The track and the comment share one field, so both are checked after the call.
        info.setID3_Track_v1(value);
        QTEST(info.ID3_Track_v1(), "track");
        QTEST(info.ID3_Comment_v1(), "comment");
    }

    void refusesGenresThatAreNoByte()
    {
        TestDir dir;
        clsMP3Infos info;
        QVERIFY(readInto(info, dir, audio() + id3v1("T", "", 1)));
        // None of these is a number from 0 to 255. Each call must report failure and leave the
        // genre 1 from the file in place.
        for (const char* bad : {"abc", "256", "-1", ""})
            QVERIFY(!info.setID3_Genre_v1(QString::fromLatin1(bad)).ok());
        QCOMPARE(info.ID3_Genre_v1(), QStringLiteral("1"));
        QVERIFY(info.setID3_Genre_v1(" 17 ").ok());
        QCOMPARE(info.ID3_Genre_v1(), QStringLiteral("17"));
        // The setter without a suffix writes both versions. ID3v1 refuses a name, even one
        // genreNumberOf() knows as 17, so the call reports failure although the ID3v2 side has
        // taken the text.
        QVERIFY(!info.setID3_Genre("Rock").ok());
        // The ID3v2 values are hidden while the tag is switched off, so it has to be on before the
        // genre can be read back.
        info.setBoolID3v2(true);
        QCOMPARE(info.ID3_Genre_v2(), QStringLiteral("Rock"));
        QCOMPARE(info.ID3_Genre_v1(), QStringLiteral("17"));
    }

    void genreTextsNameTheirGenre_data()
    {
        QTest::addColumn<QString>("text");
        // -1 for a text that names no genre of the table.
        QTest::addColumn<int>("number");
        QTest::newRow("number") << "17" << 17;
        QTest::newRow("name") << "Pop" << 13;
        QTest::newRow("name in another case") << "hIP-hOP" << 7;
        QTest::newRow("blanks around") << " Rock " << 17;
        // The length 8 is given because the text holds a NUL, which separates the values of a
        // frame; without it the text would end after "Jazz". Only the first value counts, so the
        // result is 8 and not the 13 of "Pop".
        QTest::newRow("first of several values") << QString::fromUtf8("Jazz\0Pop", 8) << 8;
        QTest::newRow("a number first") << QString::fromUtf8("17\0Pop", 6) << 17;
        QTest::newRow("the last name") << "Unknown" << 148;
        QTest::newRow("no genre of the table") << "Foo Bar" << -1;
        QTest::newRow("remix reference") << "RX" << -1;
        // An empty first value is not skipped in favour of the next one, so "Pop" is not found
        // here.
        QTest::newRow("empty first value") << QString::fromUtf8("\0Pop", 4) << -1;
    }
    void genreTextsNameTheirGenre()
    {
        QFETCH(QString, text);
        QFETCH(int, number);
        // genreNumberOf() returns an optional, and value_or turns an empty one into the -1 of the
        // rows.
        QCOMPARE(clsMP3Infos::genreNumberOf(text).value_or(-1), number);
    }

    void decodesFrameTexts_data()
    {
        QTest::addColumn<QByteArray>("frames");
        QTest::addColumn<ID3Element>("element");
        QTest::addColumn<QString>("text");
        // Frame contents hold NUL bytes, so the length is passed by hand and must match the
        // literal. "\0eng\0Live" is 1 encoding byte, 3 of language, 1 NUL that ends the empty
        // description and 4 of text, which makes 9.
        auto raw = [](const char* bytes, int n) { return QByteArray(bytes, n); };
        QTest::newRow("comment, empty description")
            << frameV23("COMM", raw("\0eng\0Live", 9)) << ID3Element::Comment << "Live";
        QTest::newRow("comment, one-letter description")
            << frameV23("COMM", raw("\0engD\0Live", 10)) << ID3Element::Comment << "Live";
        QTest::newRow("comment, long description")
            << frameV23("COMM", raw("\0engDesc\0Live", 13)) << ID3Element::Comment << "Live";
        // In UTF-16 the description ends with two NUL bytes and the text after it has a byte order
        // mark of its own. Both marks must be taken off, or one would end up in the text.
        QTest::newRow("comment, utf-16")
            << frameV23("COMM", raw("\1eng\xFF\xFE\0\0\xFF\xFEL\0i\0", 14)) << ID3Element::Comment << "Li";
        // With no NUL to end a description, everything after the language is taken as the text.
        QTest::newRow("comment, no description end")
            << frameV23("COMM", raw("\0engLive", 8)) << ID3Element::Comment << "Live";
        // The literal is split because "\xFEA" would be read as one longer hexadecimal escape.
        QTest::newRow("utf-16 little-endian") << frameV23("TIT2",
            raw("\1\xFF\xFE"
                "A\0b\0",
                7)) << ID3Element::SongTitle << "Ab";
        // The mark FE FF puts the high byte first, so 65 E5 is U+65E5. The two NUL bytes at the
        // end are dropped.
        QTest::newRow("utf-16 big-endian bom") << frameV23("TIT2", raw("\1\xFE\xFF\x65\xE5\x67\x2C\0\0", 9))
                                               << ID3Element::SongTitle << QString::fromUtf8("日本");
        QTest::newRow("utf-16be without bom")
            << frameV23("TIT2", raw("\2\0A\0\xE9", 5)) << ID3Element::SongTitle << QString::fromUtf8("Aé");
        QTest::newRow("utf-8") << frameV23("TIT2", QByteArray("\3") + QString::fromUtf8("Ærø ✓").toUtf8())
                               << ID3Element::SongTitle << QString::fromUtf8("Ærø ✓");
        QTest::newRow("latin-1") << frameV23("TALB", raw("\0Caf\xE9", 5)) << ID3Element::Album
                                 << QString::fromUtf8("Café");
        QTest::newRow("three letters ending in NUL")
            << frameV23("TPE1", raw("\0abc\0", 5)) << ID3Element::Artist << "abc";
        // The NUL goes but the blank in front of it stays, and so does the leading blank. In the
        // next row the blanks are the last bytes themselves and are removed.
        QTest::newRow("trailing blank and NUL")
            << frameV23("TPE1", raw("\0 abc \0", 7)) << ID3Element::Artist << " abc ";
        QTest::newRow("trailing blank") << frameV23("TPE1", raw("\0abc  ", 6)) << ID3Element::Artist << "abc";
        // URL frames other than WXXX have no encoding byte, so the text starts at the first byte.
        // A NUL in front, as in the next row, is dropped.
        QTest::newRow("url without encoding byte")
            << frameV23("WOAR", "http://a.example/") << ID3Element::URLArtist << "http://a.example/";
        QTest::newRow("url with leading NUL")
            << frameV23("WOAF", raw("\0http://b", 9)) << ID3Element::URLAudio << "http://b";
        QTest::newRow("user url with description")
            << frameV23("WXXX", raw("\0home\0http://c", 14)) << ID3Element::URL << "http://c";
        // There is no NUL after the encoding byte to end a description, so the rest is the address
        // and not a description without one.
        QTest::newRow("user url as this program writes it")
            << frameV23("WXXX", raw("\0http://c", 9)) << ID3Element::URL << "http://c";
        // When a frame is repeated, the first one with text wins. The row after this shows that an
        // empty one does not count as the first.
        QTest::newRow("first of two titles")
            << frameV23("TIT2", raw("\0One", 4)) + frameV23("TIT2", raw("\0Two", 4)) << ID3Element::SongTitle
            << "One";
        QTest::newRow("empty comment lets a later one in")
            << frameV23("COMM", raw("\0eng\0", 5)) + frameV23("COMM", raw("\0eng\0Second", 11))
            << ID3Element::Comment << "Second";
        // 7 is no known encoding, so the byte is kept as part of the text instead of being cut
        // off.
        QTest::newRow("unknown encoding byte")
            << frameV23("TIT2", raw("\x07Odd", 4)) << ID3Element::SongTitle << "\x07Odd";
        // The third argument holds the two flag bytes of the frame. 0x80 in the second marks
        // compressed content, which is passed over, while the frame after it must still be found.
        QTest::newRow("compressed frame skipped")
            << frameV23("TIT2", raw("\0Zip", 4), raw("\0\x80", 2)) << ID3Element::SongTitle << "";
        // The flag 0x20 puts one group byte, here 5, before the content. It must be skipped so
        // that the 0 behind it is taken as the encoding.
        QTest::newRow("grouped frame")
            << frameV23("TIT2", raw("\x05\0Grp", 5), raw("\0\x20", 2)) << ID3Element::SongTitle << "Grp";
    }

    void decodesFrameTexts()
    {
        QFETCH(QByteArray, frames);
        QFETCH(ID3Element, element);
        TestDir dir;
        clsMP3Infos info;
        // A track frame follows the frames of the row, so a wrong step over any of them loses the
        // track. Its literal is split because "\05" would be a single octal escape.
        QVERIFY(readInto(info, dir,
            tag(3,
                frames
                    + frameV23("TRCK",
                        QByteArray("\0"
                                   "5",
                            2)))
                + audio()));
        QVERIFY(info.boolID3v2());
        QTEST(info.ID3_Elements(element), "text");
        // The frame after the ones under test is read as well.
        QCOMPARE(info.ID3_Track(), QStringLiteral("5"));
    }

    // ID3v2.2 sections 3.2 and 4.2: frames of three-letter ids and three-byte sizes, read under
    // their ID3v2.3 ids. The frame after the one under test is read too, so a size taken wrongly
    // shows there; an album of 300 bytes needs more than the last byte of its size.
    void readsTheTextFramesOfAnId3v22Tag_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<ID3Element>("element");
        QTest::addColumn<QString>("text");
        // A frame's text in ISO-8859-1, after its encoding byte 0.
        auto latin1 = [](const char* id, const char* text) { return frameV22(id, '\0' + QByteArray(text)); };
        QTest::newRow("TT2 title") << latin1("TT2", "Title") << ID3Element::SongTitle << "Title";
        QTest::newRow("TP1 artist") << latin1("TP1", "Band") << ID3Element::Artist << "Band";
        QTest::newRow("TAL album") << latin1("TAL", "Album") << ID3Element::Album << "Album";
        // With its encoding byte the content has 301 bytes, stored as 0, 1, 45 because 256 + 45 is
        // 301. The last byte alone would give a frame of 45.
        QTest::newRow("TAL album of 300 bytes")
            << frameV22("TAL", '\0' + QByteArray(300, 'a')) << ID3Element::Album << QString(300, u'a');
        QTest::newRow("TAL album in UTF-16")
            << frameV22("TAL", bytesOf("\1\xFF\xFE") + bytesOf("A\0l\0b\0")) << ID3Element::Album << "Alb";
        QTest::newRow("TYE year") << latin1("TYE", "1987") << ID3Element::Year << "1987";
        QTest::newRow("TRK track") << latin1("TRK", "7/12") << ID3Element::Track << "7/12";
        // ID3_Elements() gives the text as stored. Taking the number out of the parentheses is
        // left to the genre accessors.
        QTest::newRow("TCO genre") << latin1("TCO", "(17)Rock") << ID3Element::Genre << "(17)Rock";
        QTest::newRow("COM comment") << frameV22("COM", bytesOf("\0eng\0Note")) << ID3Element::Comment
                                     << "Note";
    }
    void readsTheTextFramesOfAnId3v22Tag()
    {
        QFETCH(QByteArray, frame);
        QFETCH(ID3Element, element);
        TestDir dir;
        clsMP3Infos info;
        QVERIFY(readInto(info, dir, tag(2, frame + frameV22("TEN", bytesOf("\0Encoder"))) + audio()));
        QVERIFY(info.boolID3v2());
        QTEST(info.ID3_Elements(element), "text");
        QCOMPARE(info.ID3_Elements(ID3Element::EncodedBy), QStringLiteral("Encoder"));
    }

    // The album of an ID3v2.2 tag is the song's album, before the ID3v1 record's.
    void readsTheAlbumOfAnId3v22TagAsTheAlbum()
    {
        TestDir dir;
        clsMP3Infos info;
        QVERIFY(readInto(info, dir,
            tag(2, frameV22("TT2", bytesOf("\0Title")) + frameV22("TAL", bytesOf("\0Album"))) + audio()
                + id3v1("Title", "", 1)));
        QCOMPARE(info.ID3_Album_v2(), QStringLiteral("Album"));
        // Not the ID3v1 record's "Album1", which a blank ID3v2 album would let through.
        QCOMPARE(info.ID3_Album(), QStringLiteral("Album"));
    }

    void takesTheGenreNumberFromTheGenreFrame_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("genre");
        // A closed pair of parentheses at the start yields what is inside it, number or not, and
        // the name behind it is dropped. Without the closing one the text is left as it is.
        QTest::newRow("(17)Rock") << QByteArray("\0(17)Rock", 9) << "17";
        QTest::newRow("(17)") << QByteArray("\0(17)", 5) << "17";
        QTest::newRow("Rock") << QByteArray("\0Rock", 5) << "Rock";
        QTest::newRow("(RX)") << QByteArray("\0(RX)", 5) << "RX";
        QTest::newRow("unclosed") << QByteArray("\0(17", 4) << "(17";
    }

    void takesTheGenreNumberFromTheGenreFrame()
    {
        QFETCH(QByteArray, content);
        TestDir dir;
        clsMP3Infos info;
        QVERIFY(readInto(info, dir, tag(3, frameV23("TCON", content)) + audio()));
        QTEST(info.ID3_Genre_v2(), "genre");
        QTEST(info.ID3_Genre(), "genre");
        // The element table keeps the raw text; mid(1) takes off the encoding byte.
        QCOMPARE(info.ID3_Elements(ID3Element::Genre), QString::fromLatin1(content.mid(1)));
        // The next file's tag has no genre frame: the previous genre is gone.
        QVERIFY(readInto(info, dir, tag(3, frameV23("TIT2", QByteArray("\0X", 2))) + audio(), "other.mp3"));
        QCOMPARE(info.ID3_Genre_v2(), QString());
    }

    void readsId3v24Tags()
    {
        TestDir dir;
        clsMP3Infos info;
        // A frame of 200 bytes: its syncsafe size read as a plain number would be 328.
        const QByteArray longTitle = QByteArray("\3") + QByteArray(199, 'x');
        // Each frame tests another ID3v2.4 rule: a syncsafe size, a full date, two values parted
        // by a NUL, a data length before the content and unsynchronisation of a single frame. The
        // date literal is split because "\32" would be one octal escape.
        const QByteArray body = frameV24("TIT2", longTitle)
            + frameV24("TDRC",
                QByteArray("\3"
                           "2019-05-04",
                    11))
            + frameV24("TPE1",
                QByteArray("\3"
                           "A\0B",
                    4))
            + frameV24("TALB", QByteArray("\0\0\0\x05\0Len", 9), QByteArray("\0\x01", 2))
            + frameV24("TCOM", QByteArray("\0\xFF\0\xFE", 4), QByteArray("\0\x02", 2));
        QVERIFY(readInto(info, dir, tag(4, body) + audio()));
        QCOMPARE(info.ID3_SongTitle_v2(), QString(199, u'x'));
        // Only the year is taken from the date 2019-05-04.
        QCOMPARE(info.ID3_Year_v2(), QStringLiteral("2019"));
        // Both values are kept, with the NUL between them.
        QCOMPARE(info.ID3_Artist_v2(), QStringLiteral("A").append(QChar(0)).append(u'B'));
        // The flag 0x01 puts a length of four bytes before the content, which must be skipped. The
        // 9 bytes include the NUL that closes the literal, so 5 bytes follow the length, as it
        // says.
        QCOMPARE(info.ID3_Album_v2(), QStringLiteral("Len"));
        // The flag 0x02 marks this frame alone as unsynchronised, so FF 00 FE turns back into FF
        // FE.
        QCOMPARE(info.ID3_Composer(), QString::fromLatin1("\xFF\xFE"));
    }

    void readsAnUnsynchronisedId3v23Tag()
    {
        TestDir dir;
        clsMP3Infos info;
        // ID3v2.3 section 5: a 0x00 is put after each 0xFF that a sync could start with.
        QByteArray body = frameV23("TIT2",
                              QByteArray("\1\xFF\xFE"
                                         "A\0",
                                  5))
            + frameV23("TPE1", QByteArray("\0Z", 2));
        // The bytes are put in after the frame headers are built, so the title's size still says 5
        // while 6 bytes are stored. The artist frame is found only if the whole tag is restored
        // before its frames are walked.
        body.replace(QByteArray("\xFF\xFE"), QByteArray("\xFF\0\xFE", 3));
        QVERIFY(readInto(info, dir, tag(3, body, 0x80) + audio()));
        QCOMPARE(info.ID3_SongTitle_v2(), QStringLiteral("A"));
        QCOMPARE(info.ID3_Artist_v2(), QStringLiteral("Z"));
    }

    void stopsCleanlyAtDamage_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("tagFound");
        const QByteArray title = frameV23("TIT2", QByteArray("\0Kept", 5));
        QByteArray huge = frameV23("TPE1", "x");
        // The size of an ID3v2.3 frame is in bytes 4 to 7 of its header. As a signed 32-bit number
        // this one would be -1.
        huge.replace(4, 4, QByteArray("\xFF\xFF\xFF\xFF", 4));
        QByteArray past = frameV23("TPE1", "xyz");
        // Byte 7 is the lowest of the size, so the frame claims 100 bytes and has 3.
        past[7] = 100;
        // Frames before the damage must be kept, so the title in front of the broken frame is
        // still read.
        QTest::newRow("frame size 0xFFFFFFFF") << tag(3, title + huge) + audio() << "Kept" << true;
        QTest::newRow("frame past the tag") << tag(3, title + past) + audio() << "Kept" << true;
        // The fourth argument is the size that the tag header claims, far more than the file
        // holds.
        QTest::newRow("tag size past the file") << tag(3, title + past, 0, 5000000) << "Kept" << true;
        // A frame header has 10 bytes, and only 6 of them are there.
        QTest::newRow("cut inside a frame header")
            << tag(3, title + QByteArray("TPE1\0\0", 6)) << "Kept" << true;
        // left(0) is empty, so the tag starts with the 10 bytes of a footer. The title behind it
        // must not be read.
        QTest::newRow("footer id ends the frames")
            << tag(3, title.left(0) + QByteArray("3DI") + QByteArray(7, '\0') + title) << "" << true;
        QTest::newRow("padding ends the frames") << tag(3, QByteArray(10, '\0') + title) << "" << true;
        QTest::newRow("version 2 frames under their version 3 ids")
            << tag(2, QByteArray("TT2\0\0\x05\0Abcd", 12)) << "Abcd" << true;
        QTest::newRow("version 2 frame past the tag")
            << tag(2, QByteArray("TT2\0\0\x05\0Abcd", 12) + QByteArray("TP1\0\0\x09\0Ab", 8)) << "Abcd"
            << true;
        // The flag 0x40 means compression in version 2 but an extended header in version 3, as in
        // the rows below. The tag counts as found, yet none of its frames is read.
        QTest::newRow("version 2 tag compressed, which no reader can undo")
            << tag(2, QByteArray("TT2\0\0\x05\0Abcd", 12), 0x40) << "" << true;
        QTest::newRow("lower-case id3 is no tag") << QByteArray("id3") + tag(3, title).mid(3) << "" << false;
        // The size 6 does not count its own four bytes, so the first frame starts after 10.
        QTest::newRow("extended header skipped")
            << tag(3, QByteArray("\0\0\0\x06\0\0\0\0\0\0", 10) + title, 0x40) << "Kept" << true;
        // The extended header claims 0x7FFF bytes, more than the tag has. No frame can be located
        // then, but the tag is still reported.
        QTest::newRow("extended header too long")
            << tag(3, QByteArray("\0\0\x7F\xFF", 4) + title, 0x40) << "" << true;
        // 40000 is more than a signed 16-bit number holds, so the title is reached only if the
        // size is taken in full.
        QTest::newRow("a frame over 32 KB")
            << tag(3, frameV23("APIC", QByteArray(40000, '\x01')) + title) << "Kept" << true;
    }

    void stopsCleanlyAtDamage()
    {
        QFETCH(QByteArray, bytes);
        TestDir dir;
        clsMP3Infos info;
        QVERIFY(readInto(info, dir, bytes));
        QTEST(info.ID3_SongTitle_v2(), "title");
        // An empty title alone would not tell a tag without usable frames from a file without a
        // tag.
        QTEST(info.boolID3v2(), "tagFound");
    }

    void combinesTheTwoVersions()
    {
        TestDir dir;
        clsMP3Infos info;
        // The artist frame holds nothing but its encoding byte, so it is present and blank. The
        // artist must then come from the ID3v1 record, as do the comment and the genre, which have
        // no frame.
        const QByteArray body
            = frameV23("TIT2", QByteArray("\0V2 title", 9)) + frameV23("TPE1", QByteArray("\0", 1));
        QVERIFY(readInto(info, dir, tag(3, body) + audio() + id3v1("V1 title", "V1 note", 9)));
        QCOMPARE(info.ID3_SongTitle(), QStringLiteral("V2 title"));
        QCOMPARE(info.ID3_Artist(), QStringLiteral("Artist1"));
        QCOMPARE(info.ID3_Comment(), QStringLiteral("V1 note"));
        QCOMPARE(info.ID3_Genre(), QStringLiteral("9"));
        info.setID3_Album("Both");
        QCOMPARE(info.ID3_Album_v1(), QStringLiteral("Both"));
        QCOMPARE(info.ID3_Album_v2(), QStringLiteral("Both"));
        // The ID3v1 year has four characters and is cut to "2024", while ID3v2 keeps all five.
        info.setID3_Year("20245");
        QCOMPARE(info.ID3_Year_v1(), QStringLiteral("2024"));
        QCOMPARE(info.ID3_Year_v2(), QStringLiteral("20245"));
        // Values set through the element table read back without a tag in the file.
        info.setBoolID3v2(false);
        // Switching the tag off hides its values from the _v2 accessors but does not delete them,
        // as the element table shows.
        QCOMPARE(info.ID3_Album_v2(), QString());
        QCOMPARE(info.ID3_Elements(ID3Element::Album), QStringLiteral("Both"));
        QCOMPARE(info.ID3_Elements(ID3Element(23)), QString());
        // A negative number must give an empty text and never be used as an index.
        QCOMPARE(info.ID3_Elements(ID3Element(-1)), QString());
    }

    // A crafted file, sparse, whose header and trailer hold their checksums, and whose
    // trailer claims a table that fills the file: its tags are read as those of any file, and
    // a save refuses it without writing.
    void readsACraftedRecordThatClaimsAHugeTableLikeAnyFile_data()
    {
        QTest::addColumn<qint64>("size");
        // The cast comes before the shift because 64 << 30 does not fit into a 32-bit int.
        QTest::newRow("64 GiB") << (qint64(64) << 30);
        QTest::newRow("1 TiB") << (qint64(1) << 40);
    }
    void readsACraftedRecordThatClaimsAHugeTableLikeAnyFile()
    {
        QFETCH(qint64, size);
        TestDir dir;
        const QString path = dir.createFile("crafted.mp3", audio(4096));
        QFile file(path);
        // Only the first 4096 bytes are written. On a file system with sparse files the rest takes
        // no space; elsewhere resize() may fail, and the test is skipped.
        if (!file.open(QIODevice::ReadWrite) || !file.resize(size))
            QSKIP("this disk keeps no sparse file of that size");
        using namespace detail;
        RewritePlan plan;
        plan.id = newRewriteId();
        plan.oldSize = 4096;
        plan.newSize = 4096;
        plan.stagingStart = 4096;
        plan.tableStart = 4096;
        plan.trailerStart = size - TrailerSize;
        // The count is worked out from the space between the table and the trailer, so the record
        // agrees with itself. A reader that reserved memory for that many entries before checking
        // them would ask for gigabytes.
        plan.pieceCount = (plan.trailerStart - plan.tableStart) / TableEntrySize;
        plan.firstBytes = audio(4096).first(HeaderSize);
        plan.oldFirstBytes = plan.firstBytes;
        QVERIFY(file.seek(plan.trailerStart) && file.write(encodeTrailer(plan)) == TrailerSize);
        // The header carries the same id as the trailer and the real file size, so the two belong
        // together.
        QVERIFY(file.seek(0)
            && file.write(encodeHeader({plan.id, HeaderFields::Stage::Staged, size})) == HeaderSize);
        // The file is closed first so that buffered bytes are on disk before clsMP3Infos opens it.
        file.close();

        clsMP3Infos info;
        info.setFilePath(path);
        QVERIFY(info.getFileInfos());
        // The record is recognised and judged damaged, but that does not keep getFileInfos() from
        // succeeding.
        QCOMPARE(info.cutOffSave(), FinishedContents::State::Damaged);
        const auto saved = info.updateFileInfos(true, true);
        QVERIFY(!saved);
        QCOMPARE(saved.error().code, ErrorCode::Unfinishable);
        // The plan gives 4096 as both the old and the new size, so a save that cut the file to
        // either would show in its length.
        QCOMPARE(QFileInfo(path).size(), size);
    }

    // genreName() looks into the table in appState() at each call, so a replaced table takes
    // effect at once. Valid numbers run from 0 to 148 in the standard table, and others give an
    // empty text.
    void namesGenresFromTheProgramTable()
    {
        resetAppState();
        QCOMPARE(clsMP3Infos::genreName(17), QStringLiteral("Rock"));
        QCOMPARE(clsMP3Infos::genreName(148), QStringLiteral("Unknown"));
        QCOMPARE(clsMP3Infos::genreName(149), QString());
        QCOMPARE(clsMP3Infos::genreName(-1), QString());
        appState().arrGenres = QStringList {"Zero", "One"};
        QCOMPARE(clsMP3Infos::genreName(1), QStringLiteral("One"));
        // The table is shared by the whole program, so it is put back for whatever runs next.
        resetAppState();
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestId3Reading)
#include "test_id3_reading.moc"
