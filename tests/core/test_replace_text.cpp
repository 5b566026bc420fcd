/*
 * Checks text replacement with a 1-based start, a limit on the number of replacements and a switch
 * for ignoring case. A table fixes the edge cases, and a randomized test compares exact-case
 * results with a simple reference built here. The reference joins the untouched stretches and the
 * replacements one after another, so it shares no code with the function under test.
 */
#include <QRandomGenerator>
#include <QTest>

#include "core/replace_text.h"
#include "support/TableRow.h"

using namespace kalvo;

namespace {

// Replacing piece by piece, the plain way, to check the sized build against.
QString replacePieceByPiece(
    const QString& text, const QString& find, const QString& replacement, int start, int count)
{
    // The characters before the 1-based start are copied unsearched. The start must be at least 1,
    // because left() with a negative length returns the whole text.
    QString result = text.left(start - 1);
    qsizetype from = start - 1;
    for (int done = 0; done < count; ++done) {
        const qsizetype at = text.indexOf(find, from);
        // Fewer matches than asked for is no error; the rest is appended below.
        if (at < 0)
            break;
        result = result + text.mid(from, at - from) + replacement;
        // Searching goes on behind the match, so matches do not overlap and inserted text is not
        // searched again. An empty find would match here without moving on, so callers must not
        // pass one.
        from = at + find.size();
    }
    return result + text.mid(from);
}

QString randomText(QRandomGenerator& random, int maxLength)
{
    QString text;
    // bounded() excludes its argument, hence the +1: lengths run from 0 to maxLength. With just
    // the letters a to c, short find texts turn up often.
    const int length = random.bounded(maxLength + 1);
    for (int i = 0; i < length; ++i)
        text.append(QChar(u'a' + random.bounded(3)));
    return text;
}

} // namespace

class TestReplaceText final : public QObject {
    Q_OBJECT

private slots:
    void replacesFromStartAtMostCountTimes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("find");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("compare");
        QTest::addColumn<QString>("expected");
        // Has to be a large positive number: a negative count replaces nothing, and the row
        // "start/far behind text" uses the same value as a start past the end.
        const int all = ReplaceAll;

        // Start 3 skips "aX" and the search sees "bXcX". One replacement makes that "b-cX", and
        // the skipped head is put back in front.
        test::addRow("head kept/one replacement", "aXbXcX", "X", "-", 3, 1, 0, "aXb-cX");
        test::addRow("all/shorter", "a--b--c", "--", "+", 1, all, 0, "a+b+c");
        test::addRow("all/longer", "a-b-c", "-", "<=>", 1, all, 0, "a<=>b<=>c");
        test::addRow("all/same length", "a-b-c", "-", "+", 1, all, 0, "a+b+c");
        test::addRow("all/deleting", "a-b-c-", "-", "", 1, all, 0, "abc");
        test::addRow("whole text", "abc", "abc", "x", 1, all, 0, "x");
        test::addRow("no overlap/even", "aaaa", "aa", "b", 1, all, 0, "bb");
        test::addRow("no overlap/odd", "aaa", "aa", "b", 1, all, 0, "ba");
        test::addRow("replacement holds find", "aa", "a", "aa", 1, all, 0, "aaaa");
        test::addRow("count/two of three", "2005:01:01 12:00:00", ":", "-", 1, 2, 0, "2005-01-01 12:00:00");
        test::addRow("count/zero", "aXb", "X", "-", 1, 0, 0, "aXb");
        test::addRow("count/negative", "aXb", "X", "-", 1, -5, 0, "aXb");
        test::addRow("start/zero", "XaX", "X", "-", 0, all, 0, "-a-");
        test::addRow("start/negative", "XaX", "X", "-", -9, all, 0, "-a-");
        test::addRow("start/last character", "XaX", "X", "-", 3, all, 0, "Xa-");
        test::addRow("start/behind text", "XaX", "X", "-", 4, all, 0, "XaX");
        test::addRow("start/far behind text", "XaX", "X", "-", all, all, 0, "XaX");
        // From position 2 the search sees "bab", so the first "ab" is no longer whole and just the
        // second is replaced.
        test::addRow("start/inside a match", "abab", "ab", "-", 2, all, 0, "ab-");
        test::addRow("empty find", "abc", "", "-", 1, all, 0, "abc");
        test::addRow("empty text", "", "a", "-", 1, all, 0, "");
        test::addRow("absent find", "abc", "d", "-", 1, all, 0, "abc");
        test::addRow("exact/case differs", "aXbXcX", "x", "-", 1, all, 0, "aXbXcX");
        test::addRow("ignoring case/keeps other case", "AxBXcX", "x", "-", 1, all, 1, "A-B-c-");
        test::addRow("ignoring case/any nonzero", "aXb", "x", "-", 1, all, -3, "a-b");
        test::addRow("ignoring case/upper find", "Straße", "STRAßE", "x", 1, all, 1, "x");
        test::addRow("ignoring case/sharp s stays one character", "ßaßA", "a", "-", 1, all, 1, "ß-ß-");
        // The full lower case of "İ" is two UTF-16 units. Searching in text mapped that way would
        // shift the position of "x" and cut the original in the wrong place.
        test::addRow("ignoring case/dotted capital I keeps positions", "İİxİ", "X", "-", 1, all, 1, "İİ-İ");
        test::addRow("ignoring case/non-ASCII letters", "ÄäÖ", "ä", "e", 1, all, 1, "eeÖ");
        test::addRow(
            "ignoring case/outside the basic plane", "a\U00010400b", "\U00010428", "-", 1, all, 1, "a-b");
    }

    void replacesFromStartAtMostCountTimes()
    {
        QFETCH(QString, text);
        QFETCH(QString, find);
        QFETCH(QString, replacement);
        QFETCH(int, start);
        QFETCH(int, count);
        QFETCH(int, compare);
        QFETCH(QString, expected);
        QCOMPARE(replaceText(text, find, replacement, start, count, compare), expected);
    }

    void givesTheSameTextAsReplacingPieceByPiece()
    {
        // Long and short texts alternate, with replacements longer, shorter and as long as
        // the find text, so no state carried from one call can leak into the next.
        QRandomGenerator random(20090504);
        // The seed is fixed, so a failing round comes back on the next run.
        for (int round = 0; round < 3000; ++round) {
            const QString text = randomText(random, round % 2 == 0 ? 200 : 6);
            QString find = randomText(random, 3);
            // The reference cannot take an empty find; the table covers that case.
            if (find.isEmpty())
                find = QStringLiteral("a");
            const QString replacement = randomText(random, 5);
            // Ranges from the first character to one place behind the last, where nothing is left
            // to search.
            const int start = 1 + random.bounded(text.size() + 1);
            // About half the rounds replace all matches, the others at most 0 to 3.
            const int count = random.bounded(2) == 0 ? ReplaceAll : random.bounded(4);
            QCOMPARE(replaceText(text, find, replacement, start, count, 0),
                replacePieceByPiece(text, find, replacement, start, count));
        }
    }
};

QTEST_GUILESS_MAIN(TestReplaceText)
#include "test_replace_text.moc"
