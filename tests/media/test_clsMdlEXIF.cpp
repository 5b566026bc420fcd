/*
 * Checks the EXIF reader against JPEG fixtures, whose expected values sit in JSON files beside
 * them, and against broken or rearranged byte strings built here. Two ways of reading are
 * exercised: objEXIF(), a shared reader that loads one file and then answers properties and tags,
 * and readExifDate(), which gives just the date taken for a path. The shared reader keeps its file
 * between calls, so a test that moves on to another file releases it first. Functions ending in
 * _data supply the rows that QTest feeds to the function of the same name.
 */
#include <cmath>
#include <sys/stat.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include "media/TiffBuilder.h"
#include "media/clsMdlEXIF.h"
#include "support/TestDir.h"

using namespace kalvo;
using kalvo::test::TiffBuilder;

namespace {

enum Type : quint16 { Byte = 1, Ascii = 2, Short = 3, Long = 4, Rational = 5, SRational = 10 };

QString fixture(const QString& name)
{
    return QStringLiteral(KALVO_FIXTURES "/exif/") + name;
}

QJsonObject oracle(const QString& jpegName)
{
    QFile file(fixture(QString(jpegName).replace(QLatin1String(".jpg"), QLatin1String(".json"))));
    file.open(QIODevice::ReadOnly);
    return QJsonDocument::fromJson(file.readAll()).object();
}

// exiftool reports numbers as JSON numbers and texts as strings.
QString oracleText(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isDouble() ? QString::number(v.toInteger()) : v.toString();
}

// A rational text "a/b" of ours as a number, for comparing with exiftool's decimals.
double rationalValue(const ExifValue& value)
{
    const QStringList parts = exifValueText(value).split(u'/');
    // NaN for a text that is no pair: a comparison with NaN is false, so the tolerance check of
    // the caller fails instead of passing by chance.
    return parts.size() == 2 ? parts[0].toDouble() / parts[1].toDouble() : NAN;
}

// The resolution rule: the nearest whole number, a half to the even neighbour.
QString roundedHalfEven(double v)
{
    // nearbyint() follows the current rounding mode, by default to the even neighbour on a half:
    // 72.5 gives 72 and 73.5 gives 74. std::round() would give 73 for the first.
    return QString::number(static_cast<long long>(std::nearbyint(v)));
}

// Joins the text properties as name=value, so that two files can be compared in one step.
// Dereferencing the result relies on textProperty() knowing each name that textPropertyNames()
// lists.
QString allTexts(clsMdlEXIF& exif)
{
    QStringList texts;
    for (const QString& name : clsMdlEXIF::textPropertyNames())
        texts.append(name + u'=' + *exif.textProperty(name));
    return texts.join(u'|');
}

// A JPEG whose only entry is the make "Canon".
QByteArray jpegMadeByCanon()
{
    TiffBuilder tiff(true);
    // The IFD at 8 takes 2 bytes for the count, 12 for its entry and 4 for the next link, so it
    // ends at 26, where the text starts. The count of 6 includes the NUL.
    tiff.putIfd(8, {{271, Ascii, 6, 26}}, 0);
    tiff.putBytes(26, QByteArray("Canon", 6));
    return tiff.jpeg();
}

} // namespace

class TestClsMdlEXIF final : public QObject {
    Q_OBJECT

private:
    test::TestDir m_dir;

    QString write(const QString& name, const QByteArray& bytes) { return m_dir.createFile(name, bytes); }

private slots:
    // QTest runs this before each test function and each data row, so no row meets the file that
    // an earlier one loaded.
    void init() { releaseObjEXIF(); }

    void readsWhatExiftoolReports_data()
    {
        QTest::addColumn<QString>("name");
        for (const char* name : {"camera-be.jpg", "camera-le.jpg", "ifd0-only-le.jpg", "zero-date-be.jpg"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    void readsWhatExiftoolReports()
    {
        QFETCH(QString, name);
        const QJsonObject o = oracle(name);
        clsMdlEXIF& exif = objEXIF();
        QVERIFY(exif.Load(fixture(name)));
        // A text of up to three characters sits inside its entry, padded with NULs.
        const auto unpadded = [](QString s) {
            while (s.endsWith(QChar(0)))
                s.chop(1);
            return s;
        };
        QCOMPARE(unpadded(exif.EXIF_Make()), oracleText(o, "IFD0:Make"));
        QCOMPARE(exif.EXIF_Model(), oracleText(o, "IFD0:Model"));
        QCOMPARE(exif.EXIF_ImageDescription(), oracleText(o, "IFD0:ImageDescription"));
        QCOMPARE(exif.EXIF_ImageW(), oracleText(o, "ExifIFD:ExifImageWidth"));
        QCOMPARE(exif.EXIF_ImageH(), oracleText(o, "ExifIFD:ExifImageHeight"));
        QCOMPARE(exif.EXIF_ImageNumber(), oracleText(o, "ExifIFD:ImageNumber"));
        QCOMPARE(exif.EXIF_XResolution(), roundedHalfEven(o.value("IFD0:XResolution").toDouble()));
        QCOMPARE(exif.EXIF_YResolution(), roundedHalfEven(o.value("IFD0:YResolution").toDouble()));
        // Turns exiftool's 2005:01:01 12:00:00 into 2005-01-01 12:00:00: the colons at positions 4
        // and 7 become dashes, those in the time stay. A date of zeros counts as none, so the
        // property must be empty.
        QString date = oracleText(o, "ExifIFD:DateTimeOriginal");
        date = date.startsWith(QLatin1String("0000")) ? QString()
                                                      : date.replace(4, 1, u'-').replace(7, 1, u'-');
        QCOMPARE(exif.EXIF_Date(), date);
        // Tag(0) is no stored tag but the number of entries walked, so it must equal the sum of
        // exiftool's counts over the directories.
        int entries = 0;
        for (const QJsonValue& count : o.value("DirectoryEntries").toObject())
            entries += count.toInt();
        QCOMPARE(exif.Tag(0), ExifValue(std::int64_t(entries)));
    }

    void readsOtherTagsOfBothByteOrdersLikeExiftool_data()
    {
        QTest::addColumn<int>("tag");
        QTest::addColumn<QString>("key");
        QTest::newRow("orientation/short") << 274 << "IFD0:Orientation";
        QTest::newRow("iso/short") << 34855 << "ExifIFD:ISO";
        QTest::newRow("exposure time/rational") << 33434 << "ExifIFD:ExposureTime";
        QTest::newRow("f-number/rational") << 33437 << "ExifIFD:FNumber";
        QTest::newRow("focal length/rational") << 37386 << "ExifIFD:FocalLength";
        QTest::newRow("exposure bias/negative srational") << 37380 << "ExifIFD:ExposureCompensation";
        QTest::newRow("colour space/short") << 40961 << "ExifIFD:ColorSpace";
    }

    void readsOtherTagsOfBothByteOrdersLikeExiftool()
    {
        QFETCH(int, tag);
        QFETCH(QString, key);
        for (const char* name : {"camera-be.jpg", "camera-le.jpg"}) {
            // Each pass needs a fresh reader: a second Load() on the same one would read the first
            // file again, and camera-le.jpg would go untested.
            releaseObjEXIF();
            QVERIFY(objEXIF().Load(fixture(name)));
            const ExifValue value = objEXIF().Tag(tag);
            const double expected = oracle(name).value(key).toDouble();
            // Whole numbers have to match exactly. A rational is kept as a fraction while the
            // oracle holds a decimal, and a value such as 1/3 has no exact decimal, hence the
            // tolerance of 0.0001.
            if (std::holds_alternative<std::int64_t>(value))
                QCOMPARE(double(std::get<std::int64_t>(value)), expected);
            else
                QVERIFY2(std::abs(rationalValue(value) - expected) < 1e-4, qPrintable(exifValueText(value)));
        }
    }

    void givesTheSameTextsInBothByteOrders()
    {
        QVERIFY(objEXIF().Load(fixture("camera-be.jpg")));
        const QString big = allTexts(objEXIF());
        releaseObjEXIF();
        QVERIFY(objEXIF().Load(fixture("camera-le.jpg")));
        QCOMPARE(allTexts(objEXIF()), big);
        QCOMPARE(objEXIF().EXIF_Date(), QStringLiteral("2005-01-01 12:00:00"));
        QCOMPARE(objEXIF().Tag(36864), ExifValue(QStringLiteral("0232")));
        // IFD1 holds 300 dpi for the thumbnail; the first entry, IFD0's, wins.
        QCOMPARE(objEXIF().EXIF_XYResolution(), QStringLiteral("72 x 72"));
    }

    void keepsTheNulsOfAShortMakeInsideItsEntry()
    {
        QVERIFY(objEXIF().Load(fixture("ifd0-only-le.jpg")));
        QCOMPARE(objEXIF().EXIF_Make(), QString::fromLatin1("HP\0\0", 4));
        // No Exif sub-IFD: no size and no date.
        QCOMPARE(objEXIF().EXIF_ImageWH(), QStringLiteral(" x "));
        QCOMPARE(objEXIF().EXIF_Date(), QString());
    }

    void refusesFilesWithoutExifBlock_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("fixtureName");
        // The rows below damage copies of this layout: FF D8 at 0, FF E1 at 2, the segment length
        // at 4, Exif and two NULs at 6, the TIFF header at 12.
        const QByteArray exif = TiffBuilder(true).jpeg();
        QTest::newRow("fixture/no exif") << QByteArray() << "plain.jpg";
        QTest::newRow("fixture/xmp segment first") << QByteArray() << "xmp-first.jpg";
        QTest::newRow("empty file") << QByteArray() << QString();
        QTest::newRow("only FF") << QByteArray("\xFF", 1) << QString();
        QTest::newRow("FF D8 only") << QByteArray("\xFF\xD8", 2) << QString();
        QTest::newRow("no FF in byte 0") << QByteArray(exif).replace(0, 1, QByteArray(1, '\0')) << QString();
        QTest::newRow("no D8 in byte 1") << QByteArray(exif).replace(1, 1, QByteArray("\xD9")) << QString();
        QTest::newRow("no FF E1 anywhere")
            << QByteArray("\xFF\xD8\xFF\xDB\x00\x04\x01\x02\xFF\xD9", 10) << QString();
        // FF DA starts the image data, where the search has to end: the valid Exif segment behind
        // it must not be found.
        QTest::newRow("exif behind the start of the image data")
            << QByteArray("\xFF\xD8\xFF\xDA\x00\x02", 6) + exif.mid(2) << QString();
        // A segment length counts its own two bytes, so 1 is impossible and gives no place at
        // which the next segment could start.
        QTest::newRow("segment length below two")
            << QByteArray("\xFF\xD8\xFF\xFE\x00\x01", 6) + exif.mid(2) << QString();
        QTest::newRow("exif in other case") << QByteArray(exif).replace(6, 4, "EXIF") << QString();
        QTest::newRow("ends before the tiff header") << exif.left(10) << QString();
        // The TIFF header starts at 12, so 16 bytes keep its first four and lose the offset of
        // IFD0 behind them.
        QTest::newRow("ends inside the ifd0 offset") << exif.left(16) << QString();
        QTest::newRow("FF E1 at the last byte") << QByteArray("\xFF\xD8\x00\xFF\xE1", 5) << QString();
    }

    void refusesFilesWithoutExifBlock()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, fixtureName);
        const QString path = fixtureName.isEmpty() ? write("x.jpg", bytes) : fixture(fixtureName);
        clsMdlEXIF& exif = objEXIF();
        QVERIFY(!exif.Load(path));
        QCOMPARE(exif.Tag(0), ExifValue());
        QCOMPARE(readExifDate(path), QString());
        for (const QString& name : clsMdlEXIF::textPropertyNames()) {
            // The combined properties join their halves with " x " even when both are empty; the
            // others are empty texts.
            const QString expected
                = name.endsWith(QLatin1String("WH")) || name.endsWith(QLatin1String("XYResolution"))
                ? QStringLiteral(" x ")
                : QString();
            QCOMPARE(*exif.textProperty(name), expected);
        }
    }

    void findsExifBehindOtherSegments_data()
    {
        QTest::addColumn<QByteArray>("before");
        // Length 4 covers FF E1 as the comment's data. A search for these two bytes that did not
        // skip whole segments would take them for the Exif segment.
        QTest::newRow("comment holding FF E1") << QByteArray("\xFF\xFE\x00\x04\xFF\xE1", 6);
        QTest::newRow("jfif segment") << QByteArray("\xFF\xE0\x00\x07JFIF\0", 9);
        // FF D0 stands alone without a length, the two FF after it are fill, and FF FE with length
        // 2 is an empty comment.
        QTest::newRow("fill bytes and a restart marker") << QByteArray("\xFF\xD0\xFF\xFF\xFF\xFE\x00\x02", 8);
    }

    void findsExifBehindOtherSegments()
    {
        QFETCH(QByteArray, before);
        const QByteArray exif = jpegMadeByCanon();
        QVERIFY(objEXIF().Load(write("x.jpg", exif.left(2) + before + exif.mid(2))));
        QCOMPARE(objEXIF().EXIF_Make(), QStringLiteral("Canon"));
    }

    void readsAFileWithoutExifOnlyOnce()
    {
        const QString path = write("x.jpg", QByteArray("\xFF\xD8\xFF\xD9", 4));
        objEXIF().setPicFile(path);
        QCOMPARE(objEXIF().EXIF_Date(), QString());
        // Had the properties read the file again, they would now find this block.
        write("x.jpg", jpegMadeByCanon());
        QCOMPARE(objEXIF().EXIF_Make(), QString());
        QCOMPARE(readExifDate(fixture("camera-le.jpg")), QStringLiteral("2005-01-01 12:00:00"));
        QCOMPARE(readExifDate(fixture("plain.jpg")), QString());
    }

    void readsTheDatesOfManyFilesInTheirOrder()
    {
        const QStringList samples {"camera-le.jpg", "plain.jpg", "missing.jpg", "camera-be.jpg"};
        QStringList paths;
        // The four samples repeat, so a date is due at each index whose remainder by 4 is 0 or 3.
        // The undated and missing files between them must keep their places as empty texts rather
        // than shift later dates forward.
        for (int i = 0; i < 200; ++i)
            paths.append(fixture(samples[i % samples.size()]));
        const std::vector<QString> dates = readExifDates(paths);
        QCOMPARE(dates.size(), std::size_t(paths.size()));
        for (qsizetype i = 0; i < paths.size(); ++i)
            QCOMPARE(dates[std::size_t(i)],
                i % 4 == 0 || i % 4 == 3 ? QStringLiteral("2005-01-01 12:00:00") : QString());
        QVERIFY(readExifDates({}).empty());
    }

    // A folder's batch read hands the reader the first bytes it read; the date must be
    // the one read from the file alone, whether the walk stays inside those bytes or not.
    void readsTheSameDateFromAHeadReadAhead_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QStringList fixtures {"camera-le.jpg", "camera-be.jpg", "ifd0-only-le.jpg", "plain.jpg",
            "xmp-first.jpg", "zero-date-be.jpg"};
        for (const QString& name : fixtures) {
            QFile file(fixture(name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            QTest::addRow("%s/whole", qPrintable(name)) << bytes;
            for (const qsizetype cut : {0, 2, 30, 381, 400, 1000})
                QTest::addRow("%s/cut at %lld", qPrintable(name), qlonglong(cut)) << bytes.left(cut);
            // The Exif segment behind a comment of 5,000 bytes lies past any head.
            const QByteArray comment = QByteArray("\xFF\xFE\x13\x8A", 4) + QByteArray(5000, 'c');
            QTest::addRow("%s/behind a long comment", qPrintable(name))
                << bytes.left(2) + comment + bytes.mid(2);
        }
        QByteArray wildOffsets = jpegMadeByCanon();
        // Exif and two NULs take 6 bytes, the byte order and magic number 4, so the offset of IFD0
        // lies 10 behind the E. The little-endian bytes make it 0x7FFFFFFF.
        wildOffsets.replace(wildOffsets.indexOf("Exif") + 10, 4, QByteArray("\xFF\xFF\xFF\x7F", 4));
        QTest::newRow("IFD0 far past the end") << wildOffsets;
    }

    void readsTheSameDateFromAHeadReadAhead()
    {
        QFETCH(QByteArray, bytes);
        const QString path = write("x.jpg", bytes);
        const QString expected = readExifDate(path);
        // The full size goes with each head, so the reader can tell a head that ends early from
        // one that holds the whole file.
        for (const qsizetype headBytes : {0, 12, 500, 4096, 100000}) {
            const QByteArray head = bytes.left(headBytes);
            QCOMPARE(readExifDate(path, head, std::uint64_t(bytes.size())), expected);
        }
    }

    // A head that holds the whole file, as its size was read with it, is the file: what lies
    // in the file past that size (a date written since) is not read. An empty photo of a
    // walk is dated from its empty head alone.
    void aHeadHoldingTheWholeFileIsAllThatIsRead()
    {
        QFile dated(fixture("camera-le.jpg"));
        QVERIFY(dated.open(QIODevice::ReadOnly));
        const QString path = write("grown.jpg", dated.readAll());
        // Shows that the file does hold a date, so the empty results below come from the size
        // passed in and not from the file.
        QVERIFY(!readExifDate(path).isEmpty());
        QCOMPARE(readExifDate(path, QByteArrayView(), 0), QString());
        const QByteArray start = QByteArray("\xFF\xD8", 2);
        QCOMPARE(readExifDate(path, start, std::uint64_t(start.size())), QString());
    }

    void neitherReadsNorCreatesAMissingFile()
    {
        const QString path = m_dir.filePath("missing.jpg");
        QVERIFY(!objEXIF().Load(path));
        QCOMPARE(objEXIF().EXIF_Make(), QString());
        QCOMPARE(readExifDate(path), QString());
        QVERIFY(!QFile::exists(path));
        releaseObjEXIF();
        QVERIFY(!objEXIF().Load(QString()));
    }

    void refusesAFifoWithoutBlocking()
    {
        const QString path = m_dir.filePath("pipe.jpg");
        // With no writer on the pipe, a plain open for reading would wait for one and hang the
        // test.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        QVERIFY(!objEXIF().Load(path));
        QCOMPARE(readExifDate(path), QString());
    }
};

QTEST_GUILESS_MAIN(TestClsMdlEXIF)
#include "test_clsMdlEXIF.moc"
