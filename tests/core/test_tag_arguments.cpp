/*
 * Checks the steps that turn the text of a rename tag into usable arguments: finding the tag,
 * splitting its arguments at commas, replacing find() calls by positions in a name, cutting out a
 * delimited part of a name and reading a number. Every step is called on its own with a table of
 * rows. Positions and piece numbers count from 1, and the numbers in find() follow the same
 * rounding and limit as the number parser.
 */
#include <QTest>

#include "core/tag_arguments.h"
#include "support/TableRow.h"

using namespace kalvo;
using kalvo::test::addRow;

class TestTagArguments final : public QObject {
    Q_OBJECT

private slots:
    void argumentsSplitAtTopLevelCommas_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        addRow("blanks/trimmed", QString("a, b ,c"), QStringList {"a", "b", "c"});
        // Commas split just outside parentheses and quotes, so nested calls stay whole for later
        // evaluation.
        addRow("parentheses/keep a comma", QString("(a,b),c"), QStringList {"(a,b)", "c"});
        addRow("empty/no arguments", QString(""), QStringList {});
        addRow("quotes/kept and protect", QString("\",\",2"), QStringList {"\",\"", "2"});
        // A comma at the end adds no empty argument, while one at the start does. Positions of
        // later arguments therefore hold even when the first is left out.
        addRow("comma/at the end", QString("3,"), QStringList {"3"});
        addRow("comma/at the start", QString(",3"), QStringList {"", "3"});
        // The stray ")" takes the nesting depth from 0 to -1. Both commas lie at -1 and do not
        // split; "(" then brings the depth back to 0, too late for either.
        addRow("stray/closing parenthesis", QString("a),b,(c"), QStringList {"a),b,(c"});
        // Parentheses inside quotes must not count towards the depth, or the "(" in the first call
        // would swallow the comma between the two.
        addRow("quoted/parentheses", QString("find(\"(\"),find(\")\")"),
            QStringList {"find(\"(\")", "find(\")\")"});
        addRow("blanks/only spaces trimmed", QString("\ta ,b"), QStringList {"\ta", "b"});
    }
    void argumentsSplitAtTopLevelCommas()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        // The result must not contain this entry, so the function has to clear the list it fills,
        // also when it finds no arguments.
        QStringList arguments {"stale"};
        splitArguments(text, arguments);
        QCOMPARE(arguments, expected);
    }

    void tagArgumentsEndAtTheFirstClosingPair_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("opening");
        QTest::addColumn<QStringList>("expected");
        // The opening is found without regard to case, and the arguments run from behind it to the
        // next ")>".
        addRow("count", QString("x<name_l(3)>y"), QString("<NAME_L("), QStringList {"3"});
        addRow("first occurrence", QString("<NAME_L(1)><NAME_L(2)>"), QString("<NAME_L("), QStringList {"1"});
        addRow("empty", QString("<NAME_L()>"), QString("<NAME_L("), QStringList {});
        // Here ")" and ">" are apart, so the tag has no end and yields no arguments. In the row
        // with "a>b" a lone ">" likewise does not end it.
        addRow("no closing pair", QString("<NAME_L(3) tail>"), QString("<NAME_L("), QStringList {});
        addRow("missing opening", QString("<NAME>"), QString("<NAME_L("), QStringList {});
        addRow("argument holds >", QString("<NAME_M(a>b,2)>"), QString("<NAME_M("), QStringList {"a>b", "2"});
        addRow(
            "name part", QString("<NAMEPART(\",\",2)>"), QString("<NAMEPART("), QStringList {"\",\"", "2"});
    }
    void tagArgumentsEndAtTheFirstClosingPair()
    {
        QFETCH(QString, text);
        QFETCH(QString, opening);
        QFETCH(QStringList, expected);
        QStringList arguments {"stale"};
        parseTagArguments(text, opening, arguments);
        QCOMPARE(arguments, expected);
    }

    void findCallsBecomePositions_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("expected");
        // In "ab-cd-ef.txt" the dashes stand at 3 and 6. The second argument picks the occurrence
        // and the third is added to the position, so find("-",2,-1) gives 6-1 = 5.
        addRow("first", QString("find(\"-\")"), QString("3"));
        addRow("second", QString("find(\"-\",2)"), QString("6"));
        addRow("offset", QString("find(\"-\",2,-1)"), QString("5"));
        addRow("unquoted", QString("find(-)"), QString("3"));
        addRow("absent", QString("find(\"q\")"), QString("0"));
        addRow("occurrence zero", QString("find(\"-\",0)"), QString("0"));
        // An occurrence that cannot be read counts as 1, whereas a readable 0 finds nothing.
        addRow("occurrence not a number", QString("find(\"-\",abc)"), QString("3"));
        addRow("empty search", QString("find(\"\")"), QString("<ERROR>"));
        addRow("upper case", QString("FIND(\"-\")"), QString("3"));
        // Calls are replaced inside the text, but the sum is not worked out: "6-3" stays as it is.
        addRow("two calls", QString("find(\"-\",2)-find(\"-\")"), QString("6-3"));
        addRow("nested", QString("find(find(\"-\"))"), QString("0"));
        // A call without its closing parenthesis runs to the end of the text.
        addRow("unclosed", QString("1+find(\"-\""), QString("1+3"));
        // The offset is rounded before it is added: 1.5 becomes 2, and 3+2 is 5. Rounding the sum
        // 4.5 to even would give 4.
        addRow("fraction offset", QString("find(\"-\",1,1.5)"), QString("5"));
        // There is no such occurrence, so the position is 0, yet the offset is still added. It is
        // held at 1000000000000000, which keeps the sum well within 64 bits.
        addRow("huge numbers", QString("find(\"-\",99999999999,99999999999999999999)"),
            QString("1000000000000000"));
    }
    void findCallsBecomePositions()
    {
        QFETCH(QString, argument);
        QFETCH(QString, expected);
        QCOMPARE(evalFindFunctions(argument, "ab-cd-ef.txt"), expected);
    }

    void namePartsAreCutAtTheDelimiter_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("delimiter");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("trim");
        QTest::addColumn<QString>("expected");
        addRow("pieces/first", QString("a-b-c"), QString("-"), 1, true, QString("a"));
        addRow("pieces/third", QString("a-b-c"), QString("-"), 3, true, QString("c"));
        addRow("pieces/beyond", QString("a-b-c"), QString("-"), 4, true, QString(""));
        addRow("pieces/below one", QString("a-b-c"), QString("-"), 0, true, QString(""));
        addRow("pieces/negative", QString("a-b-c"), QString("-"), -1, true, QString(""));
        // Without the delimiter in the text even piece 1 is empty, not the whole text. The search
        // is exact, so "x" in "aXb" ends the same way.
        addRow("absent delimiter", QString("abc"), QString("-"), 1, true, QString(""));
        addRow("trim/on", QString(" a - b "), QString("-"), 2, true, QString("b"));
        addRow("trim/off", QString(" a - b "), QString("-"), 2, false, QString(" b "));
        addRow("case matters", QString("aXb"), QString("x"), 1, true, QString(""));
        // An empty delimiter is the exception: piece 1 is then the whole text.
        addRow("empty delimiter", QString("a b"), QString(""), 1, false, QString("a b"));
        addRow("empty text", QString(""), QString(""), 1, false, QString(""));
    }
    void namePartsAreCutAtTheDelimiter()
    {
        QFETCH(QString, text);
        QFETCH(QString, delimiter);
        QFETCH(int, index);
        QFETCH(bool, trim);
        QFETCH(QString, expected);
        // The column holds an int, so the index is narrowed here; the rows stay between -1 and 4.
        QCOMPARE(getNamePart(text, delimiter, std::int16_t(index), trim), expected);
    }

    void numbersRoundHalvesToEven_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("expected");
        QTest::addColumn<bool>("valid");
        addRow("plain", QString("12"), qint64(12), true);
        // Blanks around the number are accepted, one between its digits is not.
        addRow("signed", QString(" -7 "), qint64(-7), true);
        addRow("plus", QString("+7"), qint64(7), true);
        // An exact half goes to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. Anything above
        // a half rounds up as usual: 2.51 gives 3.
        addRow("half down to even", QString("2.5"), qint64(2), true);
        addRow("half up to even", QString("3.5"), qint64(4), true);
        addRow("above half", QString("2.51"), qint64(3), true);
        addRow("negative half", QString("-2.5"), qint64(-2), true);
        addRow("fraction only", QString(".7"), qint64(1), true);
        addRow("held at the limit", QString("123456789012345678901234"), qint64(1000000000000000), true);
        addRow("letters", QString("x"), qint64(0), false);
        addRow("empty", QString(""), qint64(0), false);
        addRow("sign only", QString("-"), qint64(0), false);
        addRow("two dots", QString("1.2.3"), qint64(0), false);
        addRow("exponent", QString("1e3"), qint64(0), false);
        addRow("inner blank", QString("1 2"), qint64(0), false);
    }
    void numbersRoundHalvesToEven()
    {
        QFETCH(QString, text);
        QFETCH(qint64, expected);
        QFETCH(bool, valid);
        const auto number = parseArgumentNumber(text);
        QCOMPARE(number.has_value(), valid);
        // An invalid text gives an empty optional, which must not be dereferenced. The expected 0
        // in those rows is just a filler.
        if (valid)
            QCOMPARE(qint64(*number), expected);
    }
};

QTEST_GUILESS_MAIN(TestTagArguments)
#include "test_tag_arguments.moc"
