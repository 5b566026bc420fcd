/*
 * Checks the conversion between 32-bit numbers and their text in four systems: 0 is decimal, 1
 * hexadecimal, 2 capital letters and 3 small letters. Tables fix the results in each direction,
 * and a last test sends numbers through both. Reading returns decimal text rather than a number,
 * so it can exceed 32 bits and can report failure as an empty text or a lone minus.
 */
#include <limits>

#include <QTest>

#include "core/number_systems.h"
#include "support/TableRow.h"

using namespace kalvo;

class TestNumberSystems final : public QObject {
    Q_OBJECT

private slots:
    void writesNumbersInEverySystem_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<int>("system");
        QTest::addColumn<QString>("expected");
        const int min = std::numeric_limits<std::int32_t>::min();
        const int max = std::numeric_limits<std::int32_t>::max();

        test::addRow("zero/decimal", 0, 0, "0");
        test::addRow("zero/letters", 0, 2, "0");
        // Zero gives "0" whatever the system, even an unknown one; other numbers give an empty
        // text there.
        test::addRow("zero/unknown system", 0, 7, "0");
        test::addRow("decimal/negative", -42, 0, "-42");
        test::addRow("decimal/smallest", min, 0, "-2147483648");
        test::addRow("hex/255", 255, 1, "FF");
        // Negative numbers appear as their 32-bit two's complement pattern, without a minus sign.
        test::addRow("hex/minus one", -1, 1, "FFFFFFFF");
        test::addRow("hex/smallest", min, 1, "80000000");
        test::addRow("hex/largest", max, 1, "7FFFFFFF");
        test::addRow("letters/1", 1, 2, "A");
        test::addRow("letters/26", 26, 2, "Z");
        // The letters have no digit for zero: A is 1 and Z is 26. So 27 is 1*26+1, "AA"; 702 is
        // 26*26+26, "ZZ"; and 703 needs a third letter.
        test::addRow("letters/27", 27, 2, "AA");
        test::addRow("letters/52", 52, 2, "AZ");
        test::addRow("letters/53", 53, 2, "BA");
        test::addRow("letters/702", 702, 2, "ZZ");
        test::addRow("letters/703", 703, 2, "AAA");
        test::addRow("letters/largest", max, 2, "FXSHRXW");
        // The magnitude 2147483648 does not fit a signed 32-bit integer, so negating the number in
        // that type would overflow. Its text ends one letter after that of the largest number.
        test::addRow("letters/smallest", min, 2, "-FXSHRXX");
        test::addRow("lower letters/-28", -28, 3, "-ab");
        test::addRow("lower letters/smallest", min, 3, "-fxshrxx");
        test::addRow("unknown system/4", 5, 4, "");
        test::addRow("unknown system/negative", 5, -1, "");
    }

    void writesNumbersInEverySystem()
    {
        QFETCH(int, number);
        QFETCH(int, system);
        QFETCH(QString, expected);
        QCOMPARE(numberToText(number, system), expected);
    }

    void readsTextsInEverySystem_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("system");
        QTest::addColumn<QString>("expected");

        test::addRow("empty", "", 0, "");
        test::addRow("minus alone", "-", 2, "");
        test::addRow("decimal/kept as written", "007", 0, "007");
        test::addRow("decimal/one point", "1.5", 0, "1.5");
        test::addRow("decimal/negative", "-12", 0, "-12");
        // Decimal text is checked and passed through as written, which is why leading zeros and
        // values of this size survive.
        test::addRow("decimal/beyond 32 bits", "99999999999", 0, "99999999999");
        test::addRow("decimal/letter", "12a", 0, "");
        // The minus is set aside before the rest is read and put back afterwards, so a failure
        // behind it leaves "-" and not an empty text. The other systems do the same.
        test::addRow("decimal/negative with letter", "-12a", 0, "-");
        test::addRow("decimal/two points", "1.2.3", 0, "");
        test::addRow("decimal/point alone", ".", 0, "");
        test::addRow("decimal/blank", " 1", 0, "");
        test::addRow("decimal/second sign", "+5", 0, "");
        test::addRow("hex/upper", "FF", 1, "255");
        test::addRow("hex/lower", "ff", 1, "255");
        // Eight hex digits are read as a signed 32-bit pattern, so FFFFFFFF is -1. From nine
        // digits on the value is taken as 64-bit, and 100000000 becomes 4294967296.
        test::addRow("hex/minus one", "FFFFFFFF", 1, "-1");
        test::addRow("hex/negative text", "-FF", 1, "-255");
        test::addRow("hex/smallest 32-bit", "80000000", 1, "-2147483648");
        test::addRow("hex/nine digits", "100000000", 1, "4294967296");
        test::addRow("hex/largest 64-bit", "7FFFFFFFFFFFFFFF", 1, "9223372036854775807");
        test::addRow("hex/beyond 64-bit", "8000000000000000", 1, "");
        test::addRow("hex/seventeen digits", "10000000000000000", 1, "");
        test::addRow("hex/not a digit", "FG", 1, "");
        test::addRow("letters/AA", "AA", 2, "27");
        test::addRow("letters/aa", "aa", 2, "27");
        test::addRow("letters/-B in lower system", "-B", 3, "-2");
        test::addRow("letters/beyond 32 bits", "FXSHRXX", 2, "2147483648");
        test::addRow("letters/largest 64-bit", "CRPXNLSKVLJFHG", 2, "9223372036854775807");
        test::addRow("letters/beyond 64-bit", "CRPXNLSKVLJFHH", 2, "");
        test::addRow("letters/beyond 64-bit negative", "-ZZZZZZZZZZZZZZZZZZZZ", 3, "-");
        // Characters are not checked to be letters. With A as 1, a value is the character code
        // less 64, so "1" (code 49) counts as -15 and the result is 1*26-15 = 11.
        test::addRow("letters/untested character", "A1", 2, "11");
        test::addRow("unknown system", "12", 4, "");
        test::addRow("unknown system/negative", "-12", 4, "-");
    }

    void readsTextsInEverySystem()
    {
        QFETCH(QString, text);
        QFETCH(int, system);
        QFETCH(QString, expected);
        QCOMPARE(textToNumber(text, system), expected);
    }

    void readsBackEveryNumberItWrites()
    {
        // Holds both ends of the 32-bit range and values next to a change in letter count, such as
        // 26 and 27. Zero is absent: the letter systems write it as "0", which is no letter.
        const std::int32_t numbers[] {1, -1, 26, 27, -702, 703, 123456789, -987654321,
            std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::min()};
        for (int system = 0; system <= 3; ++system) {
            for (const std::int32_t number : numbers) {
                const QString text = numberToText(number, system);
                QCOMPARE(textToNumber(text, system), QString::number(number));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestNumberSystems)
#include "test_number_systems.moc"
