/*
 * Checks the small readers beneath the media classes: date text parsing, numbers in either byte
 * order, and reads by position through two file sources. ByteReader sits on a ByteSource, so the
 * same calls run over bytes in memory, PagedFile and FileHead, and the results are compared with
 * the array the file was made from. Slots ending in _data fill a table, and the slot of the same
 * name runs once for each row. The tests share no state: each builds its own sources and temporary
 * folder.
 */
#include <QTest>

#include "media/detail/ByteReader.h"
#include "media/detail/FileHead.h"
#include "media/detail/PagedFile.h"
#include "media/detail/date_text.h"
#include "support/TestDir.h"

using namespace kalvo;

class TestMediaDetail final : public QObject {
    Q_OBJECT

private slots:
    void recognisesDates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expected");
        // A default QDateTime is invalid, which marks the rows whose text must be refused.
        const QDateTime none;
        const QDateTime noon(QDate(2005, 1, 1), QTime(12, 0));
        QTest::newRow("iso/date and time") << "2005-01-01 12:00:00" << noon;
        QTest::newRow("iso/blanks around") << "  2005-01-01 12:00  " << noon;
        QTest::newRow("iso/T and slashes") << "2005/1/1T12:00:00" << noon;
        QTest::newRow("iso/date only") << "2005-01-01" << QDateTime(QDate(2005, 1, 1), QTime(0, 0));
        QTest::newRow("dotted/day first") << "1.1.2005 12:00:00" << noon;
        QTest::newRow("us/month first") << "01/01/2005 12:00" << noon;
        QTest::newRow("leap day") << "2004-02-29 00:00:00" << QDateTime(QDate(2004, 2, 29), QTime(0, 0));
        QTest::newRow("no/blanks and colons") << "    -  -     :  :  " << none;
        QTest::newRow("no/zeros") << "0000-00-00 00:00:00" << none;
        // The text has the shape of a date, so it is the value of the year, 99, that gets it
        // refused.
        QTest::newRow("no/year below 100") << "0099-01-01 12:00:00" << none;
        QTest::newRow("no/no such minute") << "2005-01-01 12:60:00" << none;
        QTest::newRow("no/no leap day") << "2005-02-29" << none;
        QTest::newRow("no/hour 24") << "2005-01-01 24:00:00" << none;
        QTest::newRow("no/mixed separators") << "2005-01/01" << none;
        // The explicit length of 11 keeps the NUL in the string. Without it the text would end
        // after ten characters and be a valid date.
        QTest::newRow("no/trailing nul") << QString::fromLatin1("2005-01-01\0", 11) << none;
        QTest::newRow("no/empty") << "" << none;
    }

    void recognisesDates()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        const auto date = parseDateText(text);
        // Checked before the value is used, and readsAsDate() must give the same verdict as
        // parseDateText().
        QCOMPARE(date.has_value(), expected.isValid());
        QCOMPARE(readsAsDate(text), expected.isValid());
        if (date)
            QCOMPARE(*date, expected);
    }

    void readsNumbersInBothOrdersAndFailsAtTheEnd()
    {
        const QByteArray bytes("\x12\x34\x56\x78\x9A", 5);
        MemorySource source(bytes);
        ByteReader reader(source, ByteOrder::BigEndian);
        QCOMPARE(reader.u16(0), std::optional<std::uint16_t>(0x1234));
        // Bytes 1 to 4 are the last four of five, so 1 is the highest offset at which a 32-bit
        // read succeeds.
        QCOMPARE(reader.u32(1), std::optional<std::uint32_t>(0x3456789A));
        reader.setByteOrder(ByteOrder::LittleEndian);
        QCOMPARE(reader.u32(0), std::optional<std::uint32_t>(0x78563412));
        QCOMPARE(reader.u32(2), std::nullopt);
        QCOMPARE(reader.u16(4), std::nullopt);
        QCOMPARE(reader.u8(UINT64_MAX), std::nullopt);
        // Adding the width to this position wraps around: UINT64_MAX - 1 + 4 gives 2, which would
        // look like an end inside the five bytes.
        QCOMPARE(reader.u32(UINT64_MAX - 1), std::nullopt);
        // A count that is too large is cut to what is left, here bytes 3 and 4, where the
        // fixed-width reads fail instead.
        QCOMPARE(reader.bytesUpTo(3, UINT64_MAX), QByteArray("\x78\x9A", 2));
        QCOMPARE(reader.bytesUpTo(5, 1), QByteArray());
    }

    void readsAFileByPositionAcrossPages()
    {
        // The 7 extra bytes make the size, 102407, no multiple of a power of two, so the file ends
        // inside a page.
        QByteArray bytes(100 * 1024 + 7, Qt::Uninitialized);
        for (qsizetype i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>((i * 7919) >> 3);
        test::TestDir dir;
        const QString path = dir.createFile("big.bin", bytes);
        PagedFile paged;
        FileHead head;
        QVERIFY(paged.open(path).ok());
        QVERIFY(head.open(path).ok());
        for (ByteSource* file : std::initializer_list<ByteSource*> {&paged, &head}) {
            // mid() cuts at the end of the array just as bytesUpTo() must: from position 102400
            // both give 7 bytes, not 9000.
            ByteReader reader(*file);
            // Jumps back and forth across more pages than the caches hold.
            for (const qsizetype pos : {0, 16383, 50000, 16380, 99000, 3, 102400, 60000, 16384 * 6 - 2})
                QCOMPARE(reader.bytesUpTo(pos, 9000), bytes.mid(pos, 9000));
            QCOMPARE(reader.bytesUpTo(bytes.size() - 2, 10), bytes.right(2));
            QCOMPARE(reader.u16(bytes.size() - 1), std::nullopt);
            QCOMPARE(file->size(), std::uint64_t(bytes.size()));
        }
        QVERIFY(!paged.open(dir.filePath("missing")).ok());
        QVERIFY(!FileHead().open(dir.filePath("missing")).ok());
    }

    // The head of a file learns its end from its reads: a short file, a read far past the
    // bytes read so far, and what is no file to read all give the same bytes as the file.
    void findsTheEndOfAFileFromItsReads_data()
    {
        QTest::addColumn<int>("fileSize");
        QTest::addColumn<qint64>("pos");
        QTest::addColumn<qint64>("count");
        QTest::newRow("short file/inside") << 100 << qint64(10) << qint64(20);
        QTest::newRow("short file/across the end") << 100 << qint64(90) << qint64(20);
        QTest::newRow("empty file") << 0 << qint64(0) << qint64(1);
        QTest::newRow("one page/just past the end") << 4096 << qint64(4095) << qint64(2);
        // The read starts 7000 bytes after the end, so nothing is available.
        QTest::newRow("gap/end before the page read") << 5000 << qint64(12000) << qint64(4);
        QTest::newRow("gap/end inside the page read") << 13000 << qint64(12000) << qint64(4);
        // The count, 4294967296, does not fit in 32 bits; 8992 bytes are expected.
        QTest::newRow("far/huge count") << 9000 << qint64(8) << (qint64(1) << 32);
        QTest::newRow("far/beyond the pages") << 300000 << qint64(200000) << qint64(100);
    }

    void findsTheEndOfAFileFromItsReads()
    {
        QFETCH(int, fileSize);
        QFETCH(qint64, pos);
        QFETCH(qint64, count);
        QByteArray bytes(fileSize, Qt::Uninitialized);
        // Adding i >> 8 makes each byte differ by one from the byte 256 places before it, so data
        // from a neighbouring block does not match.
        for (int i = 0; i < fileSize; ++i)
            bytes[i] = static_cast<char>(i * 31 + (i >> 8));
        test::TestDir dir;
        FileHead head;
        QVERIFY(head.open(dir.createFile("f.bin", bytes)).ok());
        ByteReader reader(head);
        const auto start = static_cast<std::uint64_t>(pos);
        // The expected count is what lies between the position and the end, never below 0: 100 -
        // 90 gives 10 of the 20 asked for, and 5000 - 12000 gives 0.
        QCOMPARE(reader.available(start, std::uint64_t(count)),
            std::uint64_t(qBound<qint64>(0, qMin<qint64>(count, fileSize - pos), count)));
        QCOMPARE(reader.bytesUpTo(start, std::uint64_t(count)), bytes.mid(pos, count));
        // UINT64_MAX - start is the largest count whose end, start + count, still fits in 64 bits.
        QCOMPARE(reader.available(start, UINT64_MAX - start), std::uint64_t(qMax<qint64>(0, fileSize - pos)));
        QCOMPARE(head.size(), std::uint64_t(fileSize));
    }

    void readsAFolderAsAnEmptyFile()
    {
        test::TestDir dir;
        FileHead head;
        // Opening alone does not tell a folder from a file; the folder only shows as having no
        // bytes.
        QVERIFY(head.open(dir.path()).ok());
        QCOMPARE(ByteReader(head).u8(0), std::nullopt);
        QCOMPARE(head.size(), std::uint64_t(0));
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc include below is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestMediaDetail)
#include "test_media_detail.moc"
