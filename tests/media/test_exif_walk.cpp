/*
 * Checks how the EXIF walk behaves on TIFF structures laid out byte by byte, many of them
 * malformed: chains that loop, offsets and counts beyond the file, IFDs that overlap. The walk
 * takes IFD0, then the IFDs linked behind it, and only after them the Exif sub-IFD that normally
 * holds the date, so a chain that ends badly hides the date. load() writes the bytes to a new
 * file, resets the shared reader and compares its date with that of readExifDate(), so the tests
 * built on it check both readers.
 */
#include <QTest>

#include "media/TiffBuilder.h"
#include "media/clsMdlEXIF.h"
#include "media/detail/exif_walk.h"
#include "support/TestDir.h"

using namespace kalvo;
using kalvo::test::TiffBuilder;
using Entry = TiffBuilder::Entry;

namespace {

enum Type : quint16 {
    Byte = 1,
    Ascii = 2,
    Short = 3,
    Long = 4,
    Rational = 5,
    SShort = 8,
    SLong = 9,
    SRational = 10
};
constexpr quint16 ExifPointer = 34665;
constexpr quint16 DateTaken = 36867;
// The TIFF header starts 12 bytes into the files TiffBuilder makes.
constexpr quint32 TiffStart = 12;

QString text(const ExifValue& value)
{
    return exifValueText(value);
}

// IFD0 (make, Exif pointer) at 8, IFD1 (resolution) at 60, Exif sub-IFD (date) at 100.
TiffBuilder threeIfds(bool little, quint32 ifd0Next, quint32 ifd1Next)
{
    TiffBuilder t(little);
    // The three IFDs end at 38, 78 and 118, clear of each other and of the values at 140 and 150.
    // They hold 2, 1 and 1 entries, so a complete walk counts 4. Ab with its NUL has a count of 3
    // and lies inside the entry.
    t.putIfd(8, {{271, Ascii, 3, t.field("Ab")}, {ExifPointer, Long, 1, 100}}, ifd0Next);
    t.putIfd(60, {{282, Rational, 1, 140}}, ifd1Next);
    t.putIfd(100, {{DateTaken, Ascii, 20, 150}}, 0);
    t.putU32(140, 300), t.putU32(144, 1);
    t.putBytes(150, QByteArray("2005:01:01 12:00:00", 20));
    return t;
}

} // namespace

class TestExifWalk final : public QObject {
    Q_OBJECT

private:
    test::TestDir m_dir;
    int m_files = 0;

    // Loads the bytes into a fresh shared reader. The date reader, which walks only for the
    // date, must find the date the whole walk finds, however malformed the file.
    clsMdlEXIF& load(const QByteArray& bytes, bool expected = true)
    {
        const QString path = m_dir.createFile(QStringLiteral("f%1.jpg").arg(++m_files), bytes);
        releaseObjEXIF();
        // QCOMPARE returns without a value when it fails, which would not compile in a function
        // that returns a reference; the lambda gives it a void function to leave. The failure is
        // recorded, and load() still returns the reader.
        [&] {
            QCOMPARE(objEXIF().Load(path), expected);
            QCOMPARE(readExifDate(path), objEXIF().EXIF_Date());
        }();
        return objEXIF();
    }

private slots:
    void endsAChainThatLoopsBeforeTheExifSubIfd_data()
    {
        QTest::addColumn<quint32>("ifd0Next");
        QTest::addColumn<quint32>("ifd1Next");
        QTest::addColumn<int>("entries");
        QTest::addColumn<QString>("date");
        // The 4 entries are 2 of IFD0, 1 of IFD1 and 1 of the sub-IFD. The other rows end the
        // chain at a repeated or unreachable IFD, which stops the whole walk: what was read stays,
        // but the sub-IFD and its date are not reached.
        QTest::newRow("chain/ends normally") << 60u << 0u << 4 << "2005-01-01 12:00:00";
        QTest::newRow("chain/ifd1 back to ifd0") << 60u << 8u << 3 << "";
        QTest::newRow("chain/ifd1 to itself") << 60u << 60u << 3 << "";
        QTest::newRow("chain/ifd0 to itself") << 8u << 0u << 2 << "";
        QTest::newRow("chain/next beyond the file") << 60u << 0xFFFFFFF0u << 3 << "";
    }

    void endsAChainThatLoopsBeforeTheExifSubIfd()
    {
        QFETCH(quint32, ifd0Next);
        QFETCH(quint32, ifd1Next);
        QFETCH(int, entries);
        QFETCH(QString, date);
        for (const bool little : {true, false}) {
            clsMdlEXIF& exif = load(threeIfds(little, ifd0Next, ifd1Next).jpeg());
            QCOMPARE(exif.Tag(0), ExifValue(std::int64_t(entries)));
            QCOMPARE(exif.EXIF_Date(), date);
            QCOMPARE(exif.EXIF_Make(), QString::fromLatin1("Ab\0\0", 4));
            QCOMPARE(exif.EXIF_XResolution(), ifd0Next == 8 ? QString() : QStringLiteral("300"));
        }
    }

    void stopsAtOffsetsAndCountsOutsideTheFile_data()
    {
        QTest::addColumn<quint16>("type");
        QTest::addColumn<quint32>("count");
        QTest::addColumn<quint32>("offset");
        QTest::newRow("ascii/huge count and offset") << quint16(Ascii) << 0xFFFFFFFFu << 0xFFFFFFF0u;
        // The offset is 0xFFFFFFF4; adding the 12 bytes before the TIFF header gives 2^32, which
        // in 32 bits is 0, the first byte of the file. Only a wider sum shows that it lies past
        // the end.
        QTest::newRow("ascii/offset wraps to the file start")
            << quint16(Ascii) << 8u << quint32(0x100000000ull - TiffStart);
        QTest::newRow("rational/offset at the 32-bit end") << quint16(Rational) << 1u << 0xFFFFFFFCu;
        // 0x80000001 times 2 bytes is 0x100000002. Cut to 32 bits that is 2, a size that would fit
        // inside the entry. In the row below, 0x40000001 times 4 would wrap to 4 in the same way.
        QTest::newRow("short/count times size overflows") << quint16(Short) << 0x80000001u << 16u;
        QTest::newRow("long/count times size overflows") << quint16(Long) << 0x40000001u << 16u;
        QTest::newRow("byte/huge count") << quint16(Byte) << 0xFFFFFFFFu << 0u;
    }

    void stopsAtOffsetsAndCountsOutsideTheFile()
    {
        QFETCH(quint16, type);
        QFETCH(quint32, count);
        QFETCH(quint32, offset);
        TiffBuilder t(true);
        // The bad entry stands between two good ones, so the test shows that the first survives
        // and the third is not read. The count is 3 all the same, the number of entries the IFD
        // claims.
        t.putIfd(8,
            {{271, Ascii, 3, t.field("Ab")}, {270, type, count, offset}, {272, Ascii, 3, t.field("Cd")}}, 0);
        clsMdlEXIF& exif = load(t.jpeg());
        // The entry before is found; the slot behind the failed read stays empty.
        QCOMPARE(exif.Tag(0), ExifValue(std::int64_t(3)));
        QCOMPARE(exif.EXIF_Make(), QString::fromLatin1("Ab\0\0", 4));
        QCOMPARE(exif.EXIF_Model(), QString());
    }

    void keepsWhatWasReadFromAFileCutOffInsideAnIfd()
    {
        TiffBuilder t(false, 20);
        t.putBytes(8, QByteArray("Model12\0", 8));
        t.putIfd(20, {{271, Ascii, 3, t.field("Ab")}, {272, Ascii, 8, 8}, {270, Ascii, 50, 0}}, 0);
        // Keeps the 12 bytes before the TIFF header, the 20 before the IFD, its 2 count bytes, two
        // entries of 12 and 5 bytes of the third. The model's text at 8 lies before the IFD and so
        // survives the cut.
        const QByteArray cut = t.jpeg().left(TiffStart + 20 + 2 + 24 + 5);
        clsMdlEXIF& exif = load(cut);
        QCOMPARE(exif.Tag(0), ExifValue(std::int64_t(3)));
        QCOMPARE(exif.EXIF_Model(), QStringLiteral("Model12"));
        QCOMPARE(exif.EXIF_ImageDescription(), QString());

        // A text whose area runs past the end keeps the characters gathered.
        TiffBuilder partial(true);
        partial.putIfd(8, {{270, Ascii, 1000, 26}}, 0);
        partial.putBytes(26, "Harbour");
        QCOMPARE(load(QByteArray("\xFF\xD8\xFF\xE1\x00\x00"
                                 "Exif\0\0",
                          12)
                     + partial.tiff())
                     .EXIF_ImageDescription(),
            QStringLiteral("Harbour"));
    }

    void decodesEachTypeInBothByteOrders_data()
    {
        QTest::addColumn<bool>("little");
        QTest::addColumn<quint16>("type");
        QTest::addColumn<quint32>("count");
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<QByteArray>("area");
        QTest::addColumn<QString>("expected");
        const QByteArray none;
        // One byte inside its entry is read as the whole four-byte field and written as eight hex
        // digits, so the same 07 00 00 00 gives 00000007 in little-endian order and 07000000 in
        // big-endian.
        QTest::newRow("byte/one inline, little")
            << true << quint16(Byte) << 1u << QByteArray("\x07", 1) << none << "00000007";
        QTest::newRow("byte/one inline, big")
            << false << quint16(Byte) << 1u << QByteArray("\x07", 1) << none << "07000000";
        // Bytes at an offset are written in decimal without a separator: 1, 2, 10, 255 and 0 run
        // together as 12102550.
        QTest::newRow("byte/five at offset")
            << true << quint16(Byte) << 5u << none << QByteArray("\x01\x02\x0A\xFF\x00", 5)
            << "1210255"
               "0";
        QTest::newRow("ascii/inline keeps padding")
            << false << quint16(Ascii) << 2u << QByteArray("A") << none << QString::fromLatin1("A\0\0\0", 4);
        QTest::newRow("ascii/windows-1252") << true << quint16(Ascii) << 6u << none
                                            << QByteArray("Caf\xE9\x80\0", 6) << QString::fromUtf8("Café€");
        QTest::newRow("short/one, big")
            << false << quint16(Short) << 1u << QByteArray("\x02\x80\0\0", 4) << none << "640";
        QTest::newRow("short/two inline")
            << true << quint16(Short) << 2u << QByteArray("\x08\0\x10\0", 4) << none << "8 16";
        QTest::newRow("short/three at offset")
            << false << quint16(Short) << 3u << none << QByteArray("\0\x08\0\x08\0\x09", 6) << "8 8 9";
        QTest::newRow("sshort/negative")
            << true << quint16(SShort) << 1u << QByteArray("\xFE\xFF", 2) << none << "-2";
        QTest::newRow("long/one") << true << quint16(Long) << 1u << QByteArray("\xFF\xFF\xFF\xFF", 4) << none
                                  << "4294967295";
        QTest::newRow("slong/negative")
            << false << quint16(SLong) << 1u << QByteArray("\xFF\xFF\xFF\xFB", 4) << none << "-5";
        // The bytes hold 28/10 and 1/2. Only the first pair is taken, and it is not reduced to
        // 14/5.
        QTest::newRow("rational/only the first pair")
            << false << quint16(Rational) << 2u << none
            << QByteArray("\0\0\0\x1C\0\0\0\x0A\0\0\0\x01\0\0\0\x02", 16) << "28/10";
        QTest::newRow("srational/negative bias") << true << quint16(SRational) << 1u << none
                                                 << QByteArray("\xFE\xFF\xFF\xFF\x03\0\0\0", 8) << "-2/3";
        QTest::newRow("unknown type/empty")
            << true << quint16(13) << 1u << QByteArray("\x01", 1) << none << "";
    }

    void decodesEachTypeInBothByteOrders()
    {
        QFETCH(bool, little);
        QFETCH(quint16, type);
        QFETCH(quint32, count);
        QFETCH(QByteArray, field);
        QFETCH(QByteArray, area);
        QFETCH(QString, expected);
        TiffBuilder t(little);
        // An area goes to 32, behind the IFD, which ends at 26. Without one, the value field
        // inside the entry is filled in afterwards: it starts at 18, behind the 2 count bytes and
        // the 8 bytes of tag, type and count.
        t.putIfd(8, {{700, type, count, area.isEmpty() ? 0u : 32u}}, 0);
        if (!field.isEmpty())
            t.putBytes(18, field.leftJustified(4, '\0'));
        t.putBytes(32, area);
        QCOMPARE(text(load(t.jpeg()).Tag(700)), expected);
    }

    void followsOnlyANumericExifPointer_data()
    {
        QTest::addColumn<quint16>("type");
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<int>("entries");
        QTest::addColumn<bool>("makeFound");
        // 0x64 is 100, where the sub-IFD lies, so its one entry joins the two of IFD0.
        QTest::newRow("long/followed") << quint16(Long) << QByteArray("\0\0\0\x64", 4) << 3 << true;
        QTest::newRow("unknown type/no sub-ifd") << quint16(11) << QByteArray("\0\0\0\x64", 4) << 2 << true;
        QTest::newRow("ascii/not a number ends the walk") << quint16(Ascii) << QByteArray("ab") << 2 << false;
        // This byte reads as AB000000, which is no decimal number, so the walk ends as it does for
        // a text.
        QTest::newRow("byte/hex letters are no number")
            << quint16(Byte) << QByteArray("\xAB", 1) << 2 << false;
    }

    void followsOnlyANumericExifPointer()
    {
        QFETCH(quint16, type);
        QFETCH(QByteArray, field);
        QFETCH(int, entries);
        QFETCH(bool, makeFound);
        TiffBuilder t(false);
        // The pointer comes before the make, so whether the make is found tells whether the walk
        // went on past the pointer.
        t.putIfd(8, {{ExifPointer, type, 1, 0}, {271, Ascii, 3, t.field("Ab")}}, 0);
        t.putBytes(18, field.leftJustified(4, '\0'));
        t.putIfd(100, {{40962, Short, 1, t.shortField(640)}}, 0);
        clsMdlEXIF& exif = load(t.jpeg());
        QCOMPARE(exif.Tag(0), ExifValue(std::int64_t(entries)));
        QCOMPARE(exif.EXIF_ImageW(), entries == 3 ? QStringLiteral("640") : QString());
        QCOMPARE(!exif.EXIF_Make().isEmpty(), makeFound);
    }

    void roundsResolutionsHalfToEven_data()
    {
        QTest::addColumn<quint16>("type");
        QTest::addColumn<quint32>("numerator");
        QTest::addColumn<quint32>("denominator");
        QTest::addColumn<QString>("expected");
        QTest::newRow("whole") << quint16(Rational) << 72u << 1u << "72";
        // 145/2 is 72.5 and goes down to 72, while 147/2 in the next row is 73.5 and goes up to
        // 74.
        QTest::newRow("half down to even") << quint16(Rational) << 145u << 2u << "72";
        QTest::newRow("half up to even") << quint16(Rational) << 147u << 2u << "74";
        QTest::newRow("nearest") << quint16(Rational) << 2u << 3u << "1";
        QTest::newRow("negative half to even") << quint16(SRational) << quint32(-7) << 2u << "-4";
        // A quotient that has no place in a signed 32-bit number keeps its text: a division by
        // zero here, 4294967295 in the row below. 2147483647 just fits.
        QTest::newRow("denominator zero stays") << quint16(Rational) << 300u << 0u << "300/0";
        QTest::newRow("beyond 32-bit signed stays")
            << quint16(Rational) << 4294967295u << 1u << "4294967295/1";
        QTest::newRow("largest signed") << quint16(Rational) << 2147483647u << 1u << "2147483647";
    }

    void roundsResolutionsHalfToEven()
    {
        QFETCH(quint16, type);
        QFETCH(quint32, numerator);
        QFETCH(quint32, denominator);
        QFETCH(QString, expected);
        TiffBuilder t(true);
        // The second resolution is a text, which passes unrounded and with its padding, so the
        // combined property ends in two NULs: " x 96" is 5 characters, 7 with them.
        t.putIfd(8, {{282, type, 1, 40}, {283, Ascii, 3, t.field("96")}}, 0);
        t.putU32(40, numerator), t.putU32(44, denominator);
        clsMdlEXIF& exif = load(t.jpeg());
        QCOMPARE(exif.EXIF_XResolution(), expected);
        QCOMPARE(exif.EXIF_XYResolution(), expected + QString::fromLatin1(" x 96\0\0", 7));
    }

    void acceptsOnlyRealDatesTaken_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("expected");
        QTest::newRow("camera form") << QByteArray("2005:01:01 12:00:00") << "2005-01-01 12:00:00";
        QTest::newRow("blanks and colons") << QByteArray("    :  :     :  :  ") << "";
        QTest::newRow("zeros") << QByteArray("0000:00:00 00:00:00") << "";
        QTest::newRow("no such day") << QByteArray("2005:02:30 12:00:00") << "";
        QTest::newRow("no such hour") << QByteArray("2005:01:01 24:00:00") << "";
        QTest::newRow("not a date") << QByteArray("yesterday at noon") << "";
    }

    void acceptsOnlyRealDatesTaken()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QString, expected);
        for (const bool little : {true, false}) {
            TiffBuilder t(little);
            // Each part starts behind the one before: the IFD at 8 ends at 26, the one at 26 ends
            // at 44, and the text begins at 50. Its count includes the NUL.
            t.putIfd(8, {{ExifPointer, Long, 1, 26}}, 0);
            t.putIfd(26, {{DateTaken, Ascii, quint32(stored.size() + 1), 50}}, 0);
            t.putBytes(50, stored + '\0');
            QCOMPARE(load(t.jpeg()).EXIF_Date(), expected);
        }
    }

    void boundsTheWalkOfOverlappingIfds()
    {
        // IFD k at 8 + 4k claims 65,535 entries of 0xFF bytes and links to IFD k + 1, so
        // a file of 0.8 MB would chain thousands of IFDs of 65,535 entries each.
        constexpr int Ifds = 4000;
        constexpr quint32 Span = 2 + 12 * 65535;
        TiffBuilder t(true);
        t.putBytes(8, QByteArray(Span + 4 * Ifds + 4, '\xFF'));
        // The links lie 4 bytes apart, as the IFDs do, so none overwrites another, and they lie
        // behind the places where the IFDs start.
        for (quint32 k = 0; k < Ifds; ++k)
            t.putU32(8 + 4 * k + Span, 8 + 4 * (k + 1));
        const auto count = std::get<std::int64_t>(load(t.jpeg()).Tag(0));
        QCOMPARE(count, std::int64_t(2 * 65535));
        QVERIFY(count <= std::int64_t(MaxExifEntries));

        // A chain of empty IFDs adds no entries but still ends after a bounded number.
        TiffBuilder empty(false);
        empty.putIfd(8, {{ExifPointer, Long, 1, 30}}, 60);
        empty.putIfd(30, {{40962, Short, 1, empty.shortField(640)}}, 0);
        // An empty IFD is 6 bytes, a count of 0 and a link. The chain is twice as long as
        // MaxExifIfds, so it is cut off before its end and the sub-IFD is not reached: only the
        // pointer of IFD0 is counted.
        for (quint32 k = 0; k < 2 * MaxExifIfds; ++k)
            empty.putIfd(60 + 6 * k, {}, k + 1 < 2 * MaxExifIfds ? 60 + 6 * (k + 1) : 0);
        QCOMPARE(load(empty.jpeg()).Tag(0), ExifValue(std::int64_t(1)));
    }

    void boundsTheBytesReadForValues()
    {
        // Every entry names the same half-megabyte text; reading them all would take
        // 0.5 GB of memory.
        constexpr quint32 TextBytes = 500001;
        TiffBuilder t(true);
        QList<Entry> entries;
        for (quint16 k = 0; k < 1000; ++k)
            entries.append({quint16(1000 + k), Ascii, TextBytes, 0});
        t.putIfd(8, entries, 0);
        // Makes the TIFF data longer than the text, so that the budget and not the end of the file
        // limits what is read.
        t.putBytes(TextBytes + 10, "x");
        clsMdlEXIF& exif = load(t.jpeg());
        QCOMPARE(exif.Tag(0), ExifValue(std::int64_t(1000)));
        // A count includes the final NUL, so 500,001 gives 500,000 characters. Two entries get
        // their full text, the third gets what is left of MaxExifValueBytes, and the fourth gets
        // nothing.
        QCOMPARE(text(exif.Tag(1000)).size(), TextBytes - 1);
        QCOMPARE(text(exif.Tag(1001)).size(), TextBytes - 1);
        QCOMPARE(text(exif.Tag(1002)).size(), qsizetype(MaxExifValueBytes - 2 * (TextBytes - 1)));
        QCOMPARE(exif.Tag(1003), ExifValue());
    }

    // Where reading only the date could part from the whole walk: the value budget spent by
    // the entries before it, values far into the file, the first of two dates, an entry
    // that ends the walk before the date is reached.
    void readsTheDateAloneAsTheWholeWalkFindsIt_data()
    {
        QTest::addColumn<quint32>("textBefore");
        QTest::addColumn<quint32>("dateAt");
        QTest::addColumn<quint16>("ifd1DateType");
        // A text of this count uses MaxExifValueBytes - 38 and leaves 38: 19 for the make in IFD1
        // and 19 for the date. With a count one higher the date gets 18 characters, which do not
        // make a valid date.
        QTest::addColumn<QString>("expected");
        // The text's count holds its NUL; the make of IFD1, walked before the date, takes 19.
        const quint32 budgetLeftFor19 = MaxExifValueBytes - 2 * 19 + 1;
        QTest::newRow("plain") << 0u << 200u << quint16(0) << "2005-01-01 12:00:00";
        QTest::newRow("budget/just enough left")
            << budgetLeftFor19 << 200u << quint16(0) << "2005-01-01 12:00:00";
        QTest::newRow("budget/one byte short") << budgetLeftFor19 + 1 << 200u << quint16(0) << "";
        QTest::newRow("far/date beyond the first pages")
            << 0u << 150000u << quint16(0) << "2005-01-01 12:00:00";
        QTest::newRow("far/past the end of the file") << 0u << 0xFFFFFF00u << quint16(0) << "";
        // IFD1 is walked before the sub-IFD and the first entry of a tag wins, so its date hides
        // the one of 2005. In the next row IFD1's entry has a numeric type; it gives no date, yet
        // the valid one is not used in its place.
        QTest::newRow("first date/in ifd1") << 0u << 200u << quint16(Ascii) << "2001-02-03 04:05:06";
        QTest::newRow("first date/a number") << 0u << 200u << quint16(Long) << "";
    }

    void readsTheDateAloneAsTheWholeWalkFindsIt()
    {
        QFETCH(quint32, textBefore);
        QFETCH(quint32, dateAt);
        QFETCH(quint16, ifd1DateType);
        QFETCH(QString, expected);
        for (const bool little : {true, false}) {
            TiffBuilder t(little);
            // IFD0: a long text (value at 1000), the Exif pointer, the link to IFD1, which
            // holds a second date or a make.
            t.putIfd(8, {{270, Ascii, textBefore, 1000}, {ExifPointer, Long, 1, 60}}, 100);
            t.putIfd(60, {{DateTaken, Ascii, 20, dateAt}}, 0);
            const quint16 ifd1Tag = ifd1DateType ? DateTaken : 271;
            t.putIfd(100, {{ifd1Tag, ifd1DateType ? ifd1DateType : quint16(Ascii), 20, 160}}, 0);
            t.putBytes(160, QByteArray("2001:02:03 04:05:06", 20));
            // An offset near 2^32 is meant to lie outside the file; writing there would make the
            // file 4 GB long.
            if (dateAt < 0xFFFF0000u)
                t.putBytes(dateAt, QByteArray("2005:01:01 12:00:00", 20));
            if (textBefore > 0)
                t.putBytes(1000 + textBefore, "x");
            QCOMPARE(load(t.jpeg()).EXIF_Date(), expected);
        }
    }

    void readsTheFirstFileAgainOnASecondLoad()
    {
        const QString first = m_dir.createFile("first.jpg", threeIfds(true, 60, 0).jpeg());
        TiffBuilder other(true);
        other.putIfd(8, {{271, Ascii, 3, other.field("Zz")}}, 0);
        const QString second = m_dir.createFile("second.jpg", other.jpeg());
        releaseObjEXIF();
        QVERIFY(objEXIF().Load(first));
        QVERIFY(objEXIF().Load(second));
        // The second Load() walks the first file again and adds its 4 entries to the 4 already
        // counted. The make is still Ab, so nothing of the other file was taken.
        QCOMPARE(objEXIF().Tag(0), ExifValue(std::int64_t(8)));
        QCOMPARE(objEXIF().EXIF_Make(), QString::fromLatin1("Ab\0\0", 4));
        // A released reader starts afresh.
        releaseObjEXIF();
        QVERIFY(objEXIF().Load(second));
        QCOMPARE(objEXIF().Tag(0), ExifValue(std::int64_t(1)));
    }

    void readsLazilyTheFileSetAsPicFile()
    {
        const QString withExif = m_dir.createFile("lazy.jpg", threeIfds(false, 60, 0).jpeg());
        const QString without = m_dir.createFile("none.jpg", QByteArray("\xFF\xD8\xFF\xD9", 4));
        releaseObjEXIF();
        QCOMPARE(objEXIF().Tag(271), ExifValue());
        objEXIF().setPicFile(withExif);
        QCOMPARE(objEXIF().EXIF_Date(), QStringLiteral("2005-01-01 12:00:00"));
        releaseObjEXIF();
        QVERIFY(!objEXIF().Load(without));
        // After a failed load, a file set by setPicFile() is read in place of the refused one.
        objEXIF().setPicFile(withExif);
        QCOMPARE(objEXIF().Tag(0), ExifValue(std::int64_t(4)));
        QCOMPARE(objEXIF().MakerNoteTag(271), ExifValue());
    }

    void findsTextPropertiesByName()
    {
        load(threeIfds(true, 60, 0).jpeg());
        // Names match whatever their case.
        QCOMPARE(objEXIF().textProperty(u"exif_date"), std::optional<QString>("2005-01-01 12:00:00"));
        QCOMPARE(objEXIF().textProperty(u"EXIF_XYResolution"), std::optional<QString>("300 x "));
        QCOMPARE(objEXIF().textProperty(u"Tag"), std::nullopt);
        QCOMPARE(objEXIF().textProperty(u"EXIF_Flash"), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestExifWalk)
#include "test_exif_walk.moc"
