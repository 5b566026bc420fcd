#include <QTest>

#include "media/detail/ByteReader.h"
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
        QTest::newRow("no/no leap day") << "2005-02-29" << none;
        QTest::newRow("no/hour 24") << "2005-01-01 24:00:00" << none;
        QTest::newRow("no/mixed separators") << "2005-01/01" << none;
        QTest::newRow("no/trailing nul") << QString::fromLatin1("2005-01-01\0", 11) << none;
        QTest::newRow("no/empty") << "" << none;
    }

    void recognisesDates()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        const auto date = parseDateText(text);
        QCOMPARE(date.has_value(), expected.isValid());
        if (date)
            QCOMPARE(*date, expected);
    }

    void readsNumbersInBothOrdersAndFailsAtTheEnd()
    {
        const QByteArray bytes("\x12\x34\x56\x78\x9A", 5);
        MemorySource source(bytes);
        ByteReader reader(source, ByteOrder::BigEndian);
        QCOMPARE(reader.u16(0), std::optional<std::uint16_t>(0x1234));
        QCOMPARE(reader.u32(1), std::optional<std::uint32_t>(0x3456789A));
        reader.setByteOrder(ByteOrder::LittleEndian);
        QCOMPARE(reader.u32(0), std::optional<std::uint32_t>(0x78563412));
        QCOMPARE(reader.u32(2), std::nullopt);
        QCOMPARE(reader.u16(4), std::nullopt);
        QCOMPARE(reader.u8(UINT64_MAX), std::nullopt);
        QCOMPARE(reader.u32(UINT64_MAX - 1), std::nullopt);
        QCOMPARE(reader.bytesUpTo(3, UINT64_MAX), QByteArray("\x78\x9A", 2));
        QCOMPARE(reader.bytesUpTo(5, 1), QByteArray());
    }

    void readsAFileByPositionAcrossPages()
    {
        QByteArray bytes(100 * 1024 + 7, Qt::Uninitialized);
        for (qsizetype i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>((i * 7919) >> 3);
        test::TestDir dir;
        PagedFile file;
        QVERIFY(file.open(dir.createFile("big.bin", bytes)).ok());
        QCOMPARE(file.size(), std::uint64_t(bytes.size()));
        ByteReader reader(file);
        // Jumps back and forth across more pages than the cache holds.
        for (const qsizetype pos : {0, 16383, 50000, 16380, 99000, 3, 102400, 60000, 16384 * 6 - 2}) {
            QCOMPARE(reader.bytesUpTo(pos, 9000), bytes.mid(pos, 9000));
        }
        QCOMPARE(reader.bytesUpTo(bytes.size() - 2, 10), bytes.right(2));
        QVERIFY(!file.open(dir.filePath("missing")).ok());
    }
};

QTEST_GUILESS_MAIN(TestMediaDetail)
#include "test_media_detail.moc"
