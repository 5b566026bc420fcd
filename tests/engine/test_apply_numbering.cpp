/*
 * Tests how a run of numbers is made, placed in the names and shuffled. numberTexts turns start,
 * step, count, number system and width into an optional list of texts. applyNumbering deals such a
 * run to the rows in scope and puts each number at the requested position. It returns false for a
 * run that leaves the 32-bit range, with the names untouched and no preview refresh. The rows are
 * names only, with no files behind them.
 */
#include <algorithm>

#include <QTest>

#include "app/AppState.h"
#include "core/number_systems.h"
#include "engine/ApplyFixture.h"
#include "engine/apply_numbering.h"
#include "support/TableRow.h"

using namespace kalvo;
using kalvo::test::addRow;
using kalvo::test::fillRows;
using kalvo::test::newNames;
using kalvo::test::RecordingWindow;

namespace {

const QString Folder = QStringLiteral("/nowhere/");

// Start and step keep their defaults, which number the rows 1, 2, 3 and so on. The position counts
// characters from 0 at the chosen end.
NumberingRequest placed(int position, bool fromEnd, const QString& separator)
{
    NumberingRequest request;
    request.position = position;
    request.fromEnd = fromEnd;
    request.separator = separator;
    return request;
}

} // namespace

// Lets addColumn and QFETCH carry the type in a QVariant. The macro must stand at global scope,
// hence its place after the unnamed namespace.
Q_DECLARE_METATYPE(NumberingRequest)

// The numbering action: the numbers of a run, where they go and the shuffle.
class TestApplyNumbering final : public QObject {
    Q_OBJECT

private slots:
    void numbersAreWrittenAndPadded_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("system");
        QTest::addColumn<int>("width");
        QTest::addColumn<QStringList>("expected");
        // Width 0 takes the width from the last number: 10 has two digits, so 8 becomes 08.
        addRow("decimal/auto width from the last", 8, 1, 3, int(Decimal), 0, QStringList {"08", "09", "10"});
        // The last number, 1, is one digit wide, so nothing is padded.
        addRow("decimal/counting down keeps width 1", 3, -1, 3, int(Decimal), 0, QStringList {"3", "2", "1"});
        // Zeros go in front of the finished text, minus sign included: -3 at width 3 is 0-3.
        addRow("decimal/padding goes before the sign", -3, 1, 2, int(Decimal), 3, QStringList {"0-3", "0-2"});
        addRow("decimal/too narrow is not cut", 99, 1, 2, int(Decimal), 1, QStringList {"99", "100"});
        addRow("hexadecimal/padded with zeros", 9, 1, 2, int(Hexadecimal), 4, QStringList {"0009", "000A"});
        addRow("hexadecimal/negative as two's complement", -1, 1, 1, int(Hexadecimal), 0,
            QStringList {"FFFFFFFF"});
        // 25, 26 and 27 are Y, Z and AA. The last one is two wide, and letters are filled up with
        // blanks instead of zeros.
        addRow("letters/padded with blanks", 25, 1, 3, int(UpperLetters), 0, QStringList {" Y", " Z", "AA"});
        // The letters begin at 1, so 0 has none and is written as the digit.
        addRow("letters/zero is a digit", 0, 1, 2, int(LowerLetters), 0, QStringList {"0", "a"});
        // The last number is exactly the largest 32-bit value, which still counts as inside.
        addRow("decimal/the 32-bit ends", 2147483646, 1, 2, int(Decimal), 0,
            QStringList {"2147483646", "2147483647"});
    }
    void numbersAreWrittenAndPadded()
    {
        QFETCH(int, start);
        QFETCH(int, step);
        QFETCH(int, count);
        QFETCH(int, system);
        QFETCH(int, width);
        QFETCH(QStringList, expected);
        // The expected list is wrapped in an optional, so a refused run shows up as a failed
        // comparison.
        QCOMPARE(numberTexts(start, step, count, system, width), std::optional<QStringList>(expected));
    }

    void aRunLeavingThe32BitRangeIsRefusedWithoutChange_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("step");
        // With 2000 rows the last number is start + 1999 * step. This run passes the upper end at
        // its second number.
        addRow("above", 2147483647, 1);
        // The second number, -2147483648, still fits; the third does not.
        addRow("below", -2147483647, -1);
        // The last number would be 321272406 + 1999 * 999999 = 2320270407, above 2147483647. The
        // first 1827 numbers fit, so a check made row by row would have changed names before it
        // failed.
        addRow("large step", 321272406, 999999);
    }
    void aRunLeavingThe32BitRangeIsRefusedWithoutChange()
    {
        QFETCH(int, start);
        QFETCH(int, step);
        FileListStore store;
        QStringList names;
        for (int i = 0; i < 2000; ++i)
            names << QStringLiteral("f%1.txt").arg(i);
        fillRows(store, Folder, names);
        NumberingRequest request;
        request.start = start;
        request.step = step;
        RecordingWindow window;
        QVERIFY(!applyNumbering(store, ApplyScope::All, request, window.environment()));
        QCOMPARE(newNames(store), names);
        QCOMPARE(window.refreshes, 0);
    }

    void theNumberGoesWhereThePositionSays_data()
    {
        QTest::addColumn<NumberingRequest>("request");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        // At either end of the name only the side facing the name gets the separator.
        addRow("prefix", placed(0, false, " - "), QString("name.ext"), QString("1 - name.ext"));
        addRow("suffix", placed(0, true, "_"), QString("name.ext"), QString("name_1.ext"));
        // Inside the name the number gets a separator on both sides.
        addRow("inside from the start", placed(2, false, "_"), QString("abcdef"), QString("ab_1_cdef"));
        addRow("at the end from the start", placed(6, false, "_"), QString("abcdef"), QString("abcdef_1"));
        // A position past the end is held at the end; counted from the end, it is held at the
        // start.
        addRow("beyond the end", placed(9, false, "_"), QString("abc"), QString("abc_1"));
        addRow("inside from the end", placed(2, true, "_"), QString("abcdef"), QString("abcd_1_ef"));
        addRow("beyond the start from the end", placed(9, true, "_"), QString("abc"), QString("1_abc"));
        // A character outside the basic plane counts once.
        addRow("emoji/right after the pair", placed(1, false, "_"), QString("\U0001F600ab"),
            QString("\U0001F600_1_ab"));
        // Position 3 lies after a, the emoji and b, which is four UTF-16 units into the string.
        addRow("emoji/after the pair in the middle", placed(3, false, "_"), QString("a\U0001F600bc"),
            QString("a\U0001F600b_1_c"));
        addRow("emoji/right before the pair from the end", placed(1, true, "_"), QString("ab\U0001F600"),
            QString("ab_1_\U0001F600"));
        // All of .htaccess counts as the extension, so the name part is empty and no separator is
        // written.
        addRow("empty name part", placed(0, false, "_"), QString(".htaccess"), QString("1.htaccess"));
        // A marker written in the name itself becomes a separator too.
        addRow("name holding a marker", placed(0, false, "_"), QString("a<intchar>b"), QString("1_a_b"));
        NumberingRequest holiday = placed(0, true, " ");
        holiday.replaceName = true;
        holiday.replacementName = QStringLiteral("Holiday");
        addRow("replacement name", holiday, QString("IMG_1.jpg"), QString("Holiday 1.jpg"));
        // A name part replaced by nothing leaves nothing to separate, so the number stands alone
        // before the extension.
        NumberingRequest bare = placed(0, false, "_");
        bare.replaceName = true;
        addRow("empty replacement name", bare, QString("IMG_1.jpg"), QString("1.jpg"));
    }
    void theNumberGoesWhereThePositionSays()
    {
        QFETCH(NumberingRequest, request);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        FileListStore store;
        fillRows(store, Folder, {name});
        QVERIFY(applyNumbering(store, ApplyScope::All, request));
        QCOMPARE(store.row(0).newName(), expected);
    }

    void rowsInScopeTakeTheNumbersInListOrder()
    {
        FileListStore store;
        fillRows(store, Folder, {"a.txt", "b.txt", "c.txt", "d.txt"});
        store.setSelected(1, true);
        store.setSelected(3, true);
        NumberingRequest request = placed(0, false, "-");
        // Only rows in scope use up numbers: b.txt gets 10 and d.txt 15, where counting all rows
        // would give 15 and 25.
        request.start = 10;
        request.step = 5;
        QVERIFY(applyNumbering(store, ApplyScope::Selected, request));
        QCOMPARE(newNames(store), (QStringList {"a.txt", "10-b.txt", "c.txt", "15-d.txt"}));
        // No row selected: nothing changes, the preview is still refreshed.
        store.setSelected(1, false);
        // An empty scope is not a refused run, so the call returns true. The names of the first
        // run stay.
        store.setSelected(3, false);
        RecordingWindow window;
        QVERIFY(applyNumbering(store, ApplyScope::Selected, request, window.environment()));
        QCOMPARE(newNames(store), (QStringList {"a.txt", "10-b.txt", "c.txt", "15-d.txt"}));
        QCOMPARE(window.refreshes, 1);
    }

    void theShuffleDealsEveryNumberOnce()
    {
        // The width is taken from 50, so the texts run from 01 to 50 and sorting them as text
        // restores the order. Unpadded, 10 would sort before 2.
        const QStringList ordered = *numberTexts(1, 1, 50, Decimal, 0);
        // A shuffle may happen to leave the order as it was, so one changed order among the three
        // seeds is enough.
        bool moved = false;
        for (unsigned seed : {0u, 1u, 86399u}) {
            QStringList shuffled = ordered;
            shuffleNumbers(shuffled, seed);
            moved = moved || shuffled != ordered;
            std::sort(shuffled.begin(), shuffled.end());
            QCOMPARE(shuffled, ordered);
        }
        QVERIFY(moved);
        QStringList single {"1"};
        shuffleNumbers(single, 7);
        QCOMPARE(single, QStringList {"1"});

        FileListStore store;
        fillRows(store, Folder, {"a", "b", "c", "d", "e"});
        // Position 0 without a separator puts the number first, as in 3a. Five rows keep it to one
        // digit, so the first character is the whole number.
        NumberingRequest request = placed(0, false, "");
        request.shuffle = true;
        QVERIFY(applyNumbering(store, ApplyScope::All, request));
        QStringList numbers;
        for (const QString& name : newNames(store))
            numbers << name.left(1);
        // Which row gets which number is left open; sorting checks only that 1 to 5 each occur
        // once.
        std::sort(numbers.begin(), numbers.end());
        QCOMPARE(numbers, (QStringList {"1", "2", "3", "4", "5"}));
    }
};

QTEST_GUILESS_MAIN(TestApplyNumbering)
#include "test_apply_numbering.moc"
