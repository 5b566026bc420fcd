/*
 * Checks wildcard matching of names at the places where UTF-16 units and characters differ: "?",
 * "*", lists, ranges, negated lists and case. One table of rows feeds two entry points, the single
 * pattern and the semicolon-separated pattern list, which have to agree.
 */
#include <QTest>

#include "core/like_pattern.h"
#include "support/TableRow.h"

using namespace kalvo;

class TestLikePattern final : public QObject {
    Q_OBJECT

private slots:
    // A character outside the Basic Multilingual Plane is two UTF-16 units; every wildcard
    // takes it as the one character it is.
    void takesASurrogatePairAsOneCharacter_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("matches");

        test::addRow("question/one pair", "file😀.txt", "file?.txt", true);
        // A matcher that counted UTF-16 units would accept this, since the emoji fills two of
        // them.
        test::addRow("question/not two", "file😀.txt", "file??.txt", false);
        test::addRow("question/pair and letter", "😀a", "??", true);
        test::addRow("list/holds the pair", "😀", "[😀]", true);
        test::addRow("list/another pair", "😁", "[😀]", false);
        test::addRow("list/pair among letters", "x😀.txt", "x[ab😀].txt", true);
        test::addRow("list/range of pairs", "😁", "[😀-😂]", true);
        // The range runs from U+1F600 to U+1F602 and this character is U+1F603, so whole code
        // points have to be compared, not halves.
        test::addRow("list/outside the range", "😃", "[😀-😂]", false);
        test::addRow("negated/takes a pair", "x😀", "x[!a]", true);
        test::addRow("negated/excludes the pair", "x😀", "x[!😀]", false);
        // If "*" could stop inside the pair, the low half left over would satisfy [!😀] and the
        // name would wrongly match.
        test::addRow("star/no half a pair left over", "😀", "*[!😀]", false);
        test::addRow("star/then a pair", "ab😀c", "*😀?", true);
        test::addRow("case/letters of another plane", "\U00010400.TXT", "\U00010428.txt", true);
        test::addRow("case/in a list", "\U00010400", "[\U00010428]", true);
    }

    void takesASurrogatePairAsOneCharacter()
    {
        QFETCH(QString, name);
        QFETCH(QString, pattern);
        QFETCH(bool, matches);
        QCOMPARE(matchesLikePattern(name, pattern), matches);
        // No name here ends in ".none", so the result rests on the second pattern of the list.
        QCOMPARE(matchesPatternList(name, QStringLiteral("*.none;") + pattern), matches);
    }
};

QTEST_GUILESS_MAIN(TestLikePattern)
#include "test_like_pattern.moc"
