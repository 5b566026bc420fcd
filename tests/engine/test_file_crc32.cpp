/*
 * Checks crc32, the file checksum built on it and the carry-less multiply path against fixed
 * values and a slow bitwise reference. File tests write a generated pattern into a temporary
 * directory and hand the path to getFileCRC32. Its plain result is the checksum as a signed
 * number, while check mode answers -1 for a match and 0 for a mismatch. Helpers build the
 * four-byte trailer that check mode reads and write mode adds.
 */
#include <QRandomGenerator>
#include <QTest>

#include <sys/stat.h>

#include "engine/detail/crc32_clmul.h"
#include "engine/file_crc32.h"
#include "support/TableRow.h"
#include "support/TestDir.h"

using namespace kalvo;
using kalvo::test::addRow;
using kalvo::test::TestDir;

namespace {

// The period of 251 does not divide 4096, so the blocks of a file differ from each other: the
// second block of 4096 starts with byte 80, because 4096 = 16 * 251 + 80. A chunk that is read
// twice or skipped therefore changes the checksum.
QByteArray pattern(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char(i % 251);
    return bytes;
}

// The bit-by-bit definition, against which the fast paths are checked.
std::uint32_t referenceCrc(const QByteArray& bytes)
{
    // The register starts with all bits set and is inverted at the end, so no bytes at all give
    // ~0xFFFFFFFF = 0, the value expected for the empty file.
    std::uint32_t crc = 0xFFFFFFFF;
    for (const char b : bytes) {
        // Going through std::uint8_t keeps a byte above 127 from being sign-extended where char is
        // signed, which would flip the upper 24 bits of the register as well.
        crc ^= std::uint8_t(b);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320 : crc >> 1;
    }
    return ~crc;
}

// The lowest byte comes first, whatever the byte order of the machine: 0x12345678 becomes 78 56 34
// 12.
QByteArray littleEndian(std::uint32_t value)
{
    const char bytes[4] = {char(value), char(value >> 8), char(value >> 16), char(value >> 24)};
    return QByteArray(bytes, 4);
}

} // namespace

class TestFileCrc32 final : public QObject {
    Q_OBJECT

private slots:
    void tableEntriesFollowThePolynomial()
    {
        // Entry n is what eight shift steps make of the byte n, so 0 stays 0, and entries 1 and
        // 255 go wrong if the polynomial or the bit order does.
        const auto table = initCRC32Table(Crc32Polynomial);
        QCOMPARE(table[0], 0u);
        QCOMPARE(table[1], 0x77073096u);
        QCOMPARE(table[255], 0x2D02EF8Du);
    }

    void fileChecksumsMatchTheStandardValues_data()
    {
        // The sizes sit on and just past a multiple of 4096, where a reading loop can lose or
        // repeat the last piece.
        QTest::addColumn<int>("size");
        QTest::addColumn<std::uint32_t>("expected");
        addRow("empty", 0, 0u);
        addRow("one chunk", 4096, 0xd465f907u);
        addRow("one chunk and a byte", 4097, 0x27d94e23u);
        addRow("two chunks", 8192, 0xfe7c712fu);
    }
    void fileChecksumsMatchTheStandardValues()
    {
        QFETCH(int, size);
        QFETCH(std::uint32_t, expected);
        TestDir dir;
        const auto crc = getFileCRC32(dir.createFile("f.bin", pattern(size)));
        QVERIFY(crc.ok());
        // The result is signed, so it is turned back to unsigned before it is compared with the
        // hexadecimal constants.
        QCOMPARE(std::uint32_t(*crc), expected);
    }

    void everyLengthAndAlignmentGivesTheReferenceValue()
    {
        QByteArray bytes(3000, '\0');
        // The fixed seed gives the same bytes on each run, so a failure can be repeated.
        QRandomGenerator random(7);
        for (char& b : bytes)
            b = char(random.bounded(256));
        // 0xCBF43926 is the well-known check value of CRC-32 for these nine digits. It ties the
        // function to the standard and not just to the reference above.
        QCOMPARE(crc32(reinterpret_cast<const unsigned char*>("123456789"), 9), 0xCBF43926u);
        for (int offset = 0; offset < 16; ++offset) {
            // Lengths go up one by one to 200 and then by 97, to 297, 394 and so on. As 97 is 6 *
            // 16 + 1, the remainder modulo 16 still moves on by one with each long step.
            for (int length = 0; length + offset <= bytes.size(); length += (length < 200 ? 1 : 97)) {
                const QByteArray part = bytes.mid(offset, length);
                QCOMPARE(crc32(reinterpret_cast<const unsigned char*>(part.constData()), std::size_t(length)),
                    referenceCrc(part));
            }
        }
    }

    void carrylessFoldingAgreesWithTheTables()
    {
        if (!detail::hasCarrylessMultiply())
            QSKIP("The processor has no carry-less multiply");
        const QByteArray bytes = pattern(4096);
        const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
        // The folding is called here with at least 64 bytes and whole blocks of 16. It takes and
        // returns the raw register, so the test supplies the starting value and does the final
        // inversion itself.
        for (std::size_t length = 64; length <= 4096; length += 16)
            QCOMPARE(
                ~detail::crc32Clmul(0xFFFFFFFF, data, length), referenceCrc(bytes.first(qsizetype(length))));
    }

    void topBitGivesANegativeNumber()
    {
        TestDir dir;
        const auto crc = getFileCRC32(dir.createFile("f.bin", pattern(8192)));
        QVERIFY(crc.ok());
        // 0xfe7c712f has its top bit set and reads as -25398993 when signed, so a negative result
        // is a valid checksum and no sign of failure.
        QCOMPARE(*crc, std::int32_t(0xfe7c712fu));
        QVERIFY(*crc < 0);
    }

    void checkModeComparesTheLastFourBytes()
    {
        TestDir dir;
        const QByteArray body = pattern(5000);
        const QString good = dir.createFile("good.bin", body + littleEndian(referenceCrc(body)));
        // Flipping one bit of the stored checksum is enough to turn the answer from -1 to 0.
        const QString bad = dir.createFile("bad.bin", body + littleEndian(referenceCrc(body) ^ 1));
        const QString tiny = dir.createFile("tiny.bin", "abc");
        QCOMPARE(*getFileCRC32(good, CrcCheck::On), -1);
        QCOMPARE(*getFileCRC32(bad, CrcCheck::On), 0);
        // A file shorter than the four checksum bytes counts as a mismatch, not as an error, and
        // keeps its content.
        QCOMPARE(*getFileCRC32(tiny, CrcCheck::On), 0);
        QCOMPARE(dir.read("tiny.bin"), QByteArray("abc"));
    }

    void writeModeAppendsTheChecksumThatCheckModeAccepts()
    {
        TestDir dir;
        const QByteArray body = pattern(4097);
        const QString path = dir.createFile("w.bin", body);
        // The returned checksum covers the 4097 bytes that were there before the write; the four
        // new bytes are not part of it.
        QCOMPARE(std::uint32_t(*getFileCRC32(path, CrcCheck::Off, CrcWrite::On)), referenceCrc(body));
        QCOMPARE(dir.read("w.bin"), body + littleEndian(referenceCrc(body)));
        QCOMPARE(*getFileCRC32(path, CrcCheck::On), -1);

        // Check and write together put the right checksum over the stored one.
        const QString stale = dir.createFile("s.bin", body + QByteArray("\0\0\0\0", 4));
        // The answer is about the trailer found on opening, so it is 0 although the right checksum
        // is written in the same call. The check that follows sees the new trailer.
        QCOMPARE(*getFileCRC32(stale, CrcCheck::On, CrcWrite::On), 0);
        QCOMPARE(*getFileCRC32(stale, CrcCheck::On), -1);
    }

    void missingOrSpecialFilesFailWithoutCreatingAnything()
    {
        TestDir dir;
        QVERIFY(!getFileCRC32(dir.filePath("missing.bin")).ok());
        QVERIFY(!getFileCRC32(dir.filePath("missing.bin"), CrcCheck::On, CrcWrite::On).ok());
        QVERIFY(!getFileCRC32(dir.path()).ok());
        // Opening a pipe for reading normally blocks until a writer comes, and none does here, so
        // the function has to turn the pipe down instead of waiting on it.
        QVERIFY(::mkfifo(QFile::encodeName(dir.filePath("fifo")).constData(), 0600) == 0);
        QVERIFY(!getFileCRC32(dir.filePath("fifo")).ok());
        QVERIFY(!QFileInfo::exists(dir.filePath("missing.bin")));
    }
};

QTEST_GUILESS_MAIN(TestFileCrc32)
#include "test_file_crc32.moc"
