/*
 * Checks how numbers in file names are found, compared, turned into default settings and written
 * back as new names. Names become records through splitNumbers; orderByNumber sorts their
 * positions, and renumberedNames builds the new names from an ordered list, an unassigned list and
 * the settings. Several tests run this path through renumbered(), with settings made by hand or by
 * settingsFor(). The last test runs it on a FileListStore, where a record's mainRow leads its new
 * name back to the row. Numbers may have more digits than 64 bits can hold, so many cases lie
 * beyond that limit.
 */
#include <QTest>

#include "dialogs/renumbering.h"
#include "engine/ApplyFixture.h"
#include "support/TableRow.h"

using namespace kalvo;
using kalvo::test::addRow;

// Lets NumberSide values be stored in the test data columns and read back with QFETCH. The macro
// specializes a Qt template, so it has to stand outside any namespace and spell the type out in
// full.
Q_DECLARE_METATYPE(kalvo::NumberSide)

namespace {

const QString Folder = QStringLiteral("/Data/x/");

std::vector<RenumberRecord> recordsOf(const QStringList& names)
{
    // The row number given to each record is the count of records before it, so mainRow equals the
    // index in the vector: the third name gets 2. Positions from orderByNumber can therefore index
    // the vector directly.
    std::vector<RenumberRecord> records;
    for (const QString& name : names)
        records.push_back(splitNumbers(int(records.size()), name));
    return records;
}

// The new names when every file with a number on the side is numbered in the order of its
// old number and the others stay unassigned, as the dialog fills its lists.
QStringList renumbered(const QStringList& names, NumberSide side, const RenumberSettings& settings)
{
    const std::vector<RenumberRecord> records = recordsOf(names);
    std::vector<int> ordered;
    std::vector<int> unassigned;
    // orderByNumber also returns the records without a number on the side, so they have to be
    // sorted out here; left in the ordered list, they would receive a number.
    for (int position : orderByNumber(records, side))
        (records[std::size_t(position)].number(side).isEmpty() ? unassigned : ordered).push_back(position);
    QStringList result;
    for (const QString& name : renumberedNames(records, ordered, unassigned, settings))
        result << name;
    return result;
}

// Turns the defaults found for the records into settings. The digits argument counts only when the
// defaults don't ask for an automatic width; with useDefaults off, start, step and replacement
// keep the values of a fresh RenumberSettings.
RenumberSettings settingsFor(
    const std::vector<RenumberRecord>& records, NumberSide side, int digits = 1, bool useDefaults = true)
{
    const RenumberDefaults defaults = renumberDefaults(records, side);
    RenumberSettings settings;
    settings.position = side;
    // A width of 0 stands for automatic digits, so a default such as the one for img001 overrides
    // the caller's width.
    settings.digits = defaults.autoDigits ? 0 : digits;
    if (useDefaults) {
        // Defaults hold start and step as text, and numberBoxValue reads them just as it reads
        // typed text, so long digit strings pass through without a 64-bit integer in between.
        settings.start = numberBoxValue(defaults.start);
        settings.step = numberBoxValue(defaults.step);
        settings.replace = defaults.replace;
        settings.replacement = defaults.replacement;
    }
    return settings;
}

} // namespace

class TestRenumbering final : public QObject {
    Q_OBJECT

private slots:
    void namesSplitIntoTheirNumbersAndTheRest_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("leading");
        QTest::addColumn<QString>("trailing");
        QTest::addColumn<QString>("rest");
        QTest::addColumn<QString>("extension");
        addRow("end", QString("img001.jpg"), QString(), QString("001"), QString("img"), QString(".jpg"));
        addRow("both", QString("12abc34"), QString("12"), QString("34"), QString("abc"), QString());
        // A name of digits alone has the same number on both sides and an empty rest, so it can be
        // ordered by either side.
        addRow(
            "digits only", QString("0090.txt"), QString("0090"), QString("0090"), QString(), QString(".txt"));
        addRow("stamp", QString("IMG_20231231235959.JPG"), QString(), QString("20231231235959"),
            QString("IMG_"), QString(".JPG"));
        // The name begins with its only dot, so all of it counts as extension and nothing is left
        // to search for numbers.
        addRow("no name part", QString(".htaccess"), QString(), QString(), QString(), QString(".htaccess"));
        // U+0663 is a digit in Unicode, and QChar::isDigit would accept it. It has to stay in the
        // rest, since only 0 to 9 make up a number.
        addRow("other digits", QString("a\u0663b"), QString(), QString(), QString("a\u0663b"), QString());
    }

    void namesSplitIntoTheirNumbersAndTheRest()
    {
        QFETCH(QString, name);
        QFETCH(QString, leading);
        QFETCH(QString, trailing);
        QFETCH(QString, rest);
        QFETCH(QString, extension);
        const RenumberRecord record = splitNumbers(3, name);
        QCOMPARE(record.leading, leading);
        QCOMPARE(record.trailing, trailing);
        QCOMPARE(record.rest, rest);
        QCOMPARE(record.extension, extension);
        // The row passed in must come back unchanged, as later steps find the file by it.
        QCOMPARE(record.mainRow, 3);
    }

    void digitStringsCompareByValueAtAnyLength_data()
    {
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("right");
        QTest::addColumn<int>("sign");
        // Plain text order would put "9" after "10"; the count of digits has to decide before the
        // digits themselves do.
        addRow("shorter is smaller", QString("9"), QString("10"), -1);
        addRow("zeros do not count", QString("007"), QString("7"), 0);
        addRow("same length by text", QString("0123"), QString("0122"), 1);
        // 14 digits against 11: the longer number is greater although its first digit, 2, is below
        // 9.
        addRow("14 digits", QString("20231231235959"), QString("99999999999"), 1);
        // Both have 24 digits and differ in the last one, 4 against 5. A conversion to a 64-bit
        // integer would overflow, and one to double would lose that difference.
        addRow(
            "beyond 64 bits", QString("123456789012345678901234"), QString("123456789012345678901235"), -1);
        addRow("zero", QString("000"), QString("0"), 0);
    }

    void digitStringsCompareByValueAtAnyLength()
    {
        QFETCH(QString, left);
        QFETCH(QString, right);
        QFETCH(int, sign);
        const int result = compareDigitStrings(left, right);
        // Reduces the result to -1, 0 or 1, so the comparison may return a difference of any size
        // as long as its sign is right.
        QCOMPARE((result > 0) - (result < 0), sign);
    }

    // The count must reach half the files, with a half rounded to the even neighbour: 5 files give
    // 2.5, so 2 are enough, while 7 files give 3.5, so 4 are needed. A single number doesn't
    // qualify, even where it is half of 2 files or the whole of 1.
    void numbersQualifyOnHalfTheFilesRoundedToEven_data()
    {
        QTest::addColumn<int>("withNumber");
        QTest::addColumn<int>("files");
        QTest::addColumn<bool>("qualify");
        addRow("2 of 5", 2, 5, true);
        addRow("3 of 7", 3, 7, false);
        addRow("4 of 7", 4, 7, true);
        addRow("2 of 3", 2, 3, true);
        addRow("1 of 2", 1, 2, false);
        addRow("2 of 2", 2, 2, true);
        addRow("1 of 1", 1, 1, false);
        addRow("5 of 11", 5, 11, false);
        // 4.5 rounds down to 4, whereas the 5.5 of the row before rounds up to 6 and leaves 5
        // short.
        addRow("4 of 9", 4, 9, true);
    }

    void numbersQualifyOnHalfTheFilesRoundedToEven()
    {
        QFETCH(int, withNumber);
        QFETCH(int, files);
        QFETCH(bool, qualify);
        QCOMPARE(numbersQualify(withNumber, files), qualify);
    }

    void defaultsComeFromTheNumbersFound_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<NumberSide>("side");
        QTest::addColumn<QString>("start");
        QTest::addColumn<bool>("autoDigits");
        QTest::addColumn<QString>("step");
        QTest::addColumn<bool>("replace");
        QTest::addColumn<QString>("replacement");
        // The zeros in front turn automatic digits on. The step is the distance between the two
        // highest numbers, 10 - 2 = 8, not between the lowest two, and "img" becomes the
        // replacement because all the names share it.
        addRow("zeros give auto", QStringList {"img001", "img002", "img010"}, NumberSide::End, QString("1"),
            true, QString("8"), true, QString("img"));
        // The start is the first number in text order, where "10" comes before "11" and "9",
        // although 9 is the lowest value. The step still goes by value: 11 - 10 = 1. The rests a
        // and b differ, so nothing is replaced.
        addRow("text order start", QStringList {"a9", "a10", "b11"}, NumberSide::End, QString("10"), false,
            QString("1"), false, QString());
        // The rest is empty in all three names, which counts as a shared rest: replace is on with
        // an empty replacement.
        addRow("digits only", QStringList {"9", "10", "11"}, NumberSide::Front, QString("10"), false,
            QString("1"), true, QString());
        // The two highest numbers are both 5. Their distance of 0 would give every file the same
        // number, so the step falls back to 1.
        addRow("equal highest numbers step 1", QStringList {"x5", "y5", "x3"}, NumberSide::End, QString("3"),
            false, QString("1"), false, QString());
        // 20240101000000 - 20231231235960 = 8869764040. The stamps are subtracted as plain
        // numbers, not as points in time, and the result no longer fits into 32 bits.
        addRow("14-digit stamps",
            QStringList {"IMG_20231231235959", "IMG_20240101000000", "IMG_20231231235960"}, NumberSide::End,
            QString("20231231235959"), false, QString("8869764040"), true, QString("IMG_"));
        addRow("all zeros", QStringList {"000a", "0b"}, NumberSide::Front, QString("0"), true, QString("1"),
            false, QString());
        addRow("beyond 64 bits", QStringList {"a99999999999999999999", "a99999999999999999998"},
            NumberSide::End, QString("99999999999999999998"), false, QString("1"), true, QString("a"));
        // The distance, 100000000000000000000 - 1, is itself too large for 64 bits, so the
        // subtraction has to work on digit strings too.
        addRow("difference beyond 64 bits", QStringList {"a1", "a100000000000000000000"}, NumberSide::End,
            QString("1"), false, QString("99999999999999999999"), true, QString("a"));
    }

    void defaultsComeFromTheNumbersFound()
    {
        QFETCH(QStringList, names);
        QFETCH(NumberSide, side);
        QFETCH(QString, start);
        QFETCH(bool, autoDigits);
        QFETCH(QString, step);
        QFETCH(bool, replace);
        QFETCH(QString, replacement);
        const RenumberDefaults defaults = renumberDefaults(recordsOf(names), side);
        QCOMPARE(defaults.start, start);
        QCOMPARE(defaults.autoDigits, autoDigits);
        QCOMPARE(defaults.step, step);
        QCOMPARE(defaults.replace, replace);
        QCOMPARE(defaults.replacement, replacement);
    }

    void theDefaultsRenumberInTheOrderOfTheOldNumbers_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<NumberSide>("side");
        QTest::addColumn<QStringList>("expected");
        // Start 1 and step 8 give 1, 9 and 17 in the order of the old numbers, written with two
        // digits. The result keeps the order of the input, so img010, the highest, stands first
        // with 17.
        addRow("auto digits", QStringList {"img010.jpg", "img001.jpg", "img002.jpg"}, NumberSide::End,
            QStringList {"img17.jpg", "img01.jpg", "img09.jpg"});
        // The start of 10 comes from text order while the files are sorted by value, so a9 is
        // first and moves up to 10.
        addRow("one digit", QStringList {"a9", "a10", "a11"}, NumberSide::End,
            QStringList {"a10", "a11", "a12"});
        // The leading numbers 12 and 13 give start 12 and step 1. The trailing 34 goes as well,
        // while x has no number and passes through unassigned.
        addRow("front drops both numbers", QStringList {"12abc34", "13abc", "x"}, NumberSide::Front,
            QStringList {"12abc", "13abc", "x"});
        // The step is 5 - 1 = 4, giving 1, 5 and 9. b1 and c1 share the number 1, so the sort has
        // to be stable: b1 gets 1, c1 gets 5, and a5 follows with 9.
        addRow("gaps and duplicates keep list order", QStringList {"b1", "a5", "c1"}, NumberSide::End,
            QStringList {"b1", "a9", "c5"});
        // With two files, start plus step is exactly the higher number, so both names come out as
        // they were.
        addRow("14-digit stamps", QStringList {"IMG_20240101000000", "IMG_20231231235959"}, NumberSide::End,
            QStringList {"IMG_20240101000000", "IMG_20231231235959"});
        addRow("beyond 64 bits", QStringList {"a99999999999999999999.txt", "a99999999999999999998.txt"},
            NumberSide::End, QStringList {"a99999999999999999999.txt", "a99999999999999999998.txt"});
    }

    void theDefaultsRenumberInTheOrderOfTheOldNumbers()
    {
        QFETCH(QStringList, names);
        QFETCH(NumberSide, side);
        QFETCH(QStringList, expected);
        QCOMPARE(renumbered(names, side, settingsFor(recordsOf(names), side)), expected);
    }

    void stampsRenumberFromAChosenStart()
    {
        const QStringList names {
            "IMG_20240101000000.JPG", "IMG_20231231235959.JPG", "IMG_20231231235960.JPG"};
        // Position and replace keep their initial values. The expected names show the number after
        // the rest and the rest itself, IMG_, retained.
        RenumberSettings settings;
        settings.start = 1;
        settings.step = 1;
        settings.digits = 3;
        QCOMPARE(renumbered(names, NumberSide::End, settings),
            (QStringList {"IMG_003.JPG", "IMG_001.JPG", "IMG_002.JPG"}));
    }

    void negativeNumbersKeepTheirSignBeforeTheZeros()
    {
        RenumberSettings settings;
        settings.start = 3;
        settings.step = -1;
        // Automatic width comes out as two digits for the values 3 to -1. The minus sign is added
        // to that width, not counted in it, as f-01 shows.
        settings.digits = 0;
        QCOMPARE(renumbered({"f1", "f2", "f3", "f4", "f5"}, NumberSide::End, settings),
            (QStringList {"f03", "f02", "f01", "f00", "f-01"}));
        QCOMPARE(paddedNumber(-3, 2), QString("-03"));
        QCOMPARE(paddedNumber(123, 2), QString("123"));
        // The lowest qint64 has no positive counterpart in that type, so negating it to get at its
        // digits would overflow. It must still print in full.
        QCOMPARE(paddedNumber(std::numeric_limits<qint64>::min(), 2), QString("-9223372036854775808"));
    }

    void newNumbersKeepEveryDigitAtAnyLength_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("step");
        QTest::addColumn<int>("digits");
        QTest::addColumn<QStringList>("expected");
        // The second number is the highest a qint64 can hold, and the third is one beyond it.
        addRow("carry past 64 bits", QString("9223372036854775806"), QString("1"), 0,
            QStringList {"9223372036854775806", "9223372036854775807", "9223372036854775808"});
        // The width is that of the longest number, here 21 digits, so the start with its 20 digits
        // receives a zero in front.
        addRow("carry into a new digit", QString("99999999999999999999"), QString("1"), 0,
            QStringList {"099999999999999999999", "100000000000000000000", "100000000000000000001"});
        // 1 - 99999999999999999999 = -99999999999999999998: the sign changes in the first step,
        // and the second step adds the amounts below zero.
        addRow("down across zero", QString("1"), QString("-99999999999999999999"), 1,
            QStringList {"1", "-99999999999999999998", "-199999999999999999997"});
        // The amount is 2^64 + 1, which would wrap round to 1 in 64 bits. The middle value has to
        // be a plain 0 without a minus sign.
        addRow("up across zero", QString("-18446744073709551617"), QString("18446744073709551617"), 1,
            QStringList {"-18446744073709551617", "0", "18446744073709551617"});
        // The borrow runs through 20 zeros and the number becomes a digit shorter. With a width of
        // 1 that lost digit isn't filled up by a zero.
        addRow("borrow over zeros", QString("100000000000000000000"), QString("-1"), 1,
            QStringList {"100000000000000000000", "99999999999999999999", "99999999999999999998"});
    }

    void newNumbersKeepEveryDigitAtAnyLength()
    {
        QFETCH(QString, start);
        QFETCH(QString, step);
        QFETCH(int, digits);
        QFETCH(QStringList, expected);
        RenumberSettings settings;
        settings.start = numberBoxValue(start);
        settings.step = numberBoxValue(step);
        settings.digits = digits;
        // Replacing the rest with the replacement's initial empty text leaves the number alone as
        // the new name.
        settings.replace = true;
        QCOMPARE(renumbered({"a1", "a2", "a3"}, NumberSide::End, settings), expected);
    }

    void unassignedFilesLoseTheirNumberOnTheChosenSide_data()
    {
        QTest::addColumn<NumberSide>("position");
        QTest::addColumn<QStringList>("expected");
        // Only abc9 is ordered and becomes abc1. 1abc7 loses the 7 at the end but keeps the 1 in
        // front; 77 stays, because without its number nothing would be left of the name.
        addRow("end", NumberSide::End, QStringList {"1abc", "x", "abc1", "77"});
        addRow("front", NumberSide::Front, QStringList {"abc7", "x", "1abc", "77"});
    }

    void unassignedFilesLoseTheirNumberOnTheChosenSide()
    {
        QFETCH(NumberSide, position);
        QFETCH(QStringList, expected);
        const std::vector<RenumberRecord> records = recordsOf({"1abc7", "x", "abc9", "77"});
        RenumberSettings settings;
        settings.position = position;
        // The lists hold positions in the records, and the names come back in record order,
        // whichever list a position is in.
        const std::vector<QString> names = renumberedNames(records, {2}, {0, 1, 3}, settings);
        QCOMPARE(QStringList(names.begin(), names.end()), expected);
    }

    void theReplacementStandsForTheRestOfOrderedFilesOnly()
    {
        const std::vector<RenumberRecord> records = recordsOf({"a1.txt", "b2.txt", "c3.txt"});
        RenumberSettings settings;
        settings.replace = true;
        settings.replacement = QStringLiteral("new ");
        // The order of the list decides, not the old numbers: b2 at position 1 comes first and
        // gets 1, a1 gets 2. c3 is unassigned, so it loses its number but keeps its own rest.
        const std::vector<QString> names = renumberedNames(records, {1, 0}, {2}, settings);
        QCOMPARE(QStringList(names.begin(), names.end()), (QStringList {"new 2.txt", "new 1.txt", "c.txt"}));
    }

    void startAndStepBoxesReadAsNumbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("value");
        // A box without any digit reads as 1, so a half-typed minus sign doesn't count as zero or
        // as an error.
        addRow("empty", QString(), QString("1"));
        addRow("minus only", QString("-"), QString("1"));
        addRow("negative", QString("-12"), QString("-12"));
        addRow("zeros", QString("007"), QString("7"));
        // Zero has no sign, whatever was typed, so the text form must not be "-0".
        addRow("negative zero", QString("-00"), QString("0"));
        addRow("stamp", QString("20231231235959"), QString("20231231235959"));
        addRow("beyond 64 bits", QString("99999999999999999999"), QString("99999999999999999999"));
        addRow("no number", QString("1-2"), QString("1"));
    }

    void startAndStepBoxesReadAsNumbers()
    {
        QFETCH(QString, text);
        QFETCH(QString, value);
        // Compared as text, since some of the values don't fit into a built-in integer.
        QCOMPARE(numberBoxValue(text).toString(), value);
    }

    void writesTheRowsOfTheScopeBeyond32767Rows()
    {
        FileListStore store;
        QStringList names;
        // 33000 rows go past 32767, the highest signed 16-bit number. Row i is named p(i+1).jpg,
        // so the last row, 32999, holds p33000.jpg.
        for (int i = 0; i < 33000; ++i)
            names << QStringLiteral("p%1.jpg").arg(i + 1);
        test::fillRows(store, Folder, names);
        store.setSelected(32999, true);
        store.setSelected(0, true);
        store.setSelected(40, true);
        test::RecordingWindow window;
        // Row 32999 was selected first, yet it is the last record: the records follow the rows,
        // not the order of selection.
        const std::vector<RenumberRecord> records = renumberRecords(store, ApplyScope::Selected);
        QCOMPARE(records.size(), std::size_t(3));
        QCOMPARE(records.back().mainRow, 32999);
        // The selected files hold 1, 41 and 33000, so the initial start and step of 1 give them
        // p1, p2 and p3.
        const std::vector<QString> newNames
            = renumberedNames(records, orderByNumber(records, NumberSide::End), {}, RenumberSettings {});
        writeRenumberedNames(store, ApplyScope::Selected, records, newNames, window.environment());
        QCOMPARE(store.row(0).newName(), QString("p1.jpg"));
        QCOMPARE(store.row(40).newName(), QString("p2.jpg"));
        QCOMPARE(store.row(32999).newName(), QString("p3.jpg"));
        // Row 1 isn't selected and keeps its name, even though row 40 now has the same one.
        QCOMPARE(store.row(1).newName(), QString("p2.jpg"));
        // The window is refreshed once for the whole batch rather than once for each row.
        QCOMPARE(window.refreshes, 1);
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The .moc include belongs to it:
// the Q_OBJECT class is defined in a .cpp file, and its generated code has to be compiled along
// with it.
QTEST_GUILESS_MAIN(TestRenumbering)
#include "test_renumbering.moc"
