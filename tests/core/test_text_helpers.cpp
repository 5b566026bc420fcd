/*
 * Checks the small text functions: case mapping, searching, counting characters, stripping and
 * cleaning, time stamps and natural sort keys. Most tests are a table of rows and a slot that
 * compares one result. The exceptions tie several functions together: the character tests hold
 * four views of the same text against each other, and the last test sorts names by their keys
 * under several locales as well as by plain UTF-16 comparison.
 */
#include <algorithm>

#include <QCollator>
#include <QTest>

#include "core/case_mapping.h"
#include "core/text_helpers.h"
#include "support/TableRow.h"

using namespace kalvo;

class TestTextHelpers final : public QObject {
    Q_OBJECT

private slots:
    void mapsCaseCharacterByCharacter_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("upper");
        QTest::addColumn<QString>("lower");

        test::addRow("ascii", "aBc1-", "ABC1-", "abc1-");
        // One character maps to one character, so the text keeps its length and positions stay
        // valid. "ß" would need two letters in upper case and therefore stays, as do "İ" in lower
        // case and the ligature in upper case.
        test::addRow("sharp s stays one character", "straße", "STRAßE", "straße");
        test::addRow("dotted capital I stays", "İi", "İI", "İi");
        // Both small sigmas share one capital. Lower case turns "Σ" into "σ" wherever it stands
        // and leaves a final "ς" alone.
        test::addRow("final sigma", "Σσς", "ΣΣΣ", "σσς");
        // The titlecase form is neither upper nor lower case, so both directions have to change
        // it.
        test::addRow("titlecase digraph", "ǅ", "Ǆ", "ǆ");
        test::addRow("ligature stays one character", "ﬁ", "ﬁ", "ﬁ");
        test::addRow("outside the basic plane", "\U00010428\U00010400", "\U00010400\U00010400",
            "\U00010428\U00010428");
        // The lone high half is kept as it is, and must not draw the following "a" into a pair and
        // leave it unmapped.
        test::addRow("unpaired surrogate", QString(QChar(0xD801)) + QChar(u'a'),
            QString(QChar(0xD801)) + QChar(u'A'), QString(QChar(0xD801)) + QChar(u'a'));
        test::addRow("empty", "", "", "");
    }

    void mapsCaseCharacterByCharacter()
    {
        QFETCH(QString, text);
        QFETCH(QString, upper);
        QFETCH(QString, lower);
        QCOMPARE(toUpperSimple(text), upper);
        QCOMPARE(toLowerSimple(text), lower);
    }

    void findsTheNthOccurrence_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("find");
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("expected");

        // Results are 1-based: "bc" stands at 2 and 5 in "abcabc". Zero means not found, and also
        // answers an n below 1 or an empty find.
        test::addRow("second", "abcabc", "bc", 2, 5);
        test::addRow("first", "abcabc", "bc", 1, 2);
        test::addRow("too few", "abcabc", "bc", 3, 0);
        test::addRow("n zero", "abcabc", "bc", 0, 0);
        test::addRow("n negative", "abcabc", "bc", -1, 0);
        // The search resumes one place behind the start of the last match, not behind its end, so
        // "aa" is found in "aaa" at 1 and again at 2.
        test::addRow("overlapping", "aaa", "aa", 2, 2);
        test::addRow("case differs", "ABC", "b", 1, 0);
        test::addRow("empty find", "abc", "", 1, 0);
        test::addRow("empty text", "", "a", 1, 0);
    }

    void findsTheNthOccurrence()
    {
        QFETCH(QString, text);
        QFETCH(QString, find);
        QFETCH(int, n);
        QFETCH(int, expected);
        QCOMPARE(instrNth(text, find, n), expected);
    }

    void countsAPairAsOneCharacter_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        // Where the first 0, 1, 2, ... characters end, one count beyond the last.
        QTest::addColumn<QList<qsizetype>>("unitsOfCounts");
        // How many characters begin before each unit index, the text's size included.
        QTest::addColumn<QList<qsizetype>>("charactersOfUnits");

        using List = QList<qsizetype>;
        test::addRow("plain", QString("abc"), 3, List {0, 1, 2, 3, 3}, List {0, 1, 2, 3});
        // The emoji fills units 0 and 1, so the characters end at 2, 3 and 4; asking for a fourth
        // still gives 4. Unit 1 lies inside the pair, and the emoji has already begun before it,
        // hence the second 1 in the last list.
        test::addRow(
            "emoji at the start", QString("\U0001F600ab"), 3, List {0, 2, 3, 4, 4}, List {0, 1, 1, 2, 3});
        test::addRow(
            "emoji at the end", QString("ab\U0001F600"), 3, List {0, 1, 2, 4, 4}, List {0, 1, 2, 3, 3});
        test::addRow("two pairs in a row", QString("\U0001F600\U00010400"), 2, List {0, 2, 4, 4},
            List {0, 1, 1, 2, 2});
        // A half without its partner counts as a character of its own, so broken text is still
        // walked to its end.
        test::addRow("unpaired halves", QString(QChar(0xD83D)) + u'a' + QChar(0xDE00), 3,
            List {0, 1, 2, 3, 3}, List {0, 1, 2, 3});
        test::addRow("halves the wrong way round", QString(QChar(0xDE00)) + QChar(0xD83D), 2,
            List {0, 1, 2, 2}, List {0, 1, 2});
        test::addRow("empty", QString(), 0, List {0, 0}, List {0});
    }

    void countsAPairAsOneCharacter()
    {
        QFETCH(QString, text);
        QFETCH(int, count);
        QFETCH(QList<qsizetype>, unitsOfCounts);
        QFETCH(QList<qsizetype>, charactersOfUnits);
        QCOMPARE(characterCount(text), count);
        // A negative count is treated like zero.
        QCOMPARE(unitsBefore(text, -1), 0);
        for (qsizetype k = 0; k < unitsOfCounts.size(); ++k)
            QCOMPARE(unitsBefore(text, k), unitsOfCounts[k]);
        for (qsizetype u = 0; u < charactersOfUnits.size(); ++u)
            QCOMPARE(charactersBefore(text, u), charactersOfUnits[u]);
        // The pieces are views into text, so text must stay alive and unchanged while they are in
        // use.
        const QList<QStringView> characters = charactersOf(text);
        QCOMPARE(characters.size(), count);
        QString joined;
        for (qsizetype k = 0; k < characters.size(); ++k) {
            // The length joined so far is the unit index where the next character begins, which
            // holds as long as the pieces come in order and without gaps. The comparison after the
            // loop confirms that nothing was lost or doubled.
            QCOMPARE(characterSizeAt(text, joined.size()), characters[k].size());
            joined += characters[k];
        }
        QCOMPARE(joined, text);
    }

    void stripsOneQuoteAtEachEnd_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");

        test::addRow("both", "\"a b\"", "a b");
        test::addRow("leading", "\"a", "a");
        test::addRow("trailing", "a\"", "a");
        // The single quote is both first and last character and may be taken off just once. Three
        // quotes lose one at each end and keep the middle one.
        test::addRow("lone quote", "\"", "");
        test::addRow("two quotes", "\"\"", "");
        test::addRow("three quotes", "\"\"\"", "\"");
        test::addRow("inner quote", "a\"b", "a\"b");
    }

    void stripsOneQuoteAtEachEnd()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(stripQuotes(text), expected);
    }

    void removesExactlyTheNineInvalidCharacters()
    {
        QCOMPARE(removeInvalidChars(QStringLiteral("a\\b/c:d?e*f<g>h|i\"j")), QStringLiteral("abcdefghij"));
        // Blanks, a tab, dots and non-ASCII letters all have to stay, so this is no general
        // clean-up for file names.
        const QString allowed = QStringLiteral("x.y-z_ '%&()[]{}!#$+,;=@~`^ äß\t");
        QCOMPARE(removeInvalidChars(allowed), allowed);
    }

    void laysOutTimeStamps_data()
    {
        QTest::addColumn<QString>("stamp");
        QTest::addColumn<QString>("expected");

        // The digits are cut into pieces of 4, 2, 2, 2, 2 and 2; whatever follows the fourteenth
        // is ignored.
        test::addRow("full", "20090504123456", "2009-05-04, 12:34:56");
        test::addRow("longer", "20090504123456789", "2009-05-04, 12:34:56");
        test::addRow("year only", "2009", "2009--, ::");
        // The ninth digit becomes an hour of one digit. Missing pieces are empty and the
        // separators stay, so short stamps give odd-looking text instead of an error.
        test::addRow("cut in a piece", "200905041", "2009-05-04, 1::");
        test::addRow("empty", "", "--, ::");
    }

    void laysOutTimeStamps()
    {
        QFETCH(QString, stamp);
        QFETCH(QString, expected);
        QCOMPARE(formatTimeStamp(stamp), expected);
    }

    void cleansBlanksThenNuls_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        const QChar nul(u'\0');

        test::addRow("blanks and trailing nuls", u" ab"_qs + nul + nul, "ab");
        // Fixes the order of the steps. When blanks are trimmed the NUL is still last and shields
        // the blank before it; the NUL goes afterwards. The other order would give "ab".
        test::addRow("blank before nul remains", u"ab "_qs + nul, "ab ");
        // NULs are removed from the middle as well, not just from the ends.
        test::addRow("nul inside", u" a"_qs + nul + u"b "_qs, "ab");
        test::addRow("leading nul shields blank", nul + u" a"_qs, " a");
        test::addRow("tab is no blank", "\tab\t", "\tab\t");
        test::addRow("only blanks", " ", "");
    }

    void cleansBlanksThenNuls()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(cleanString(text), expected);
    }

    void buildsNaturalSortKeys_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");

        // A run of digits is padded with zeros to fifteen places, so comparing character by
        // character gives the order of the values: 2 comes before 10.
        test::addRow("inner run", "a2b", "a000000000000002b");
        test::addRow("name with extension", "file10.txt", "file000000000000010.txt");
        test::addRow("leading zeros", "007", "000000000000007");
        test::addRow("only zeros", "a00.b0", "a000000000000000.b000000000000000");
        test::addRow("two runs", "1-22", "000000000000001-000000000000022");
        test::addRow("fifteen digits", "x123456789012345", "x123456789012345");
        // Leading zeros are dropped before the length is judged. This run has 19 digits but the
        // value 1, so it takes the short form.
        test::addRow("long run of small value", "0000000000000000001", "000000000000001");
        // Sixteen digits no longer fit the padding. The key becomes fifteen nines, U+FFFF, the
        // digit count in ten places (0000000016) and then the digits. It thus sorts behind the
        // short numbers, and long numbers sort by length first and by digits after that.
        test::addRow(
            "sixteen digits", "1234567890123456", u"999999999999999\uFFFF00000000161234567890123456"_qs);
        test::addRow("long and short runs", "x01234567890123456y7",
            u"x999999999999999\uFFFF00000000161234567890123456y000000000000007"_qs);
        // Just the ASCII digits form numbers; this Arabic-Indic three passes through unchanged.
        test::addRow("other scripts' digits stay", "٣", "٣");
        test::addRow("no digits", "abc", "abc");
        test::addRow("empty", "", "");
    }

    void buildsNaturalSortKeys()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(getNaturalSortKey(text), expected);
    }

    // Keys compare by a collator's sort keys, which order code points in the C locale and put
    // punctuation before the digits elsewhere, or as QString compares UTF-16 units. Each way a
    // number sorts by its value, a longer one after every shorter one, and numbers before
    // letters.
    void sortKeysPutNumbersInNaturalOrder_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<bool>("byCollator");
        test::addRow("UTF-16 units", QLocale::c(), false);
        test::addRow("C", QLocale::c(), true);
        test::addRow("English", QLocale(QLocale::English, QLocale::UnitedStates), true);
        test::addRow("German", QLocale(QLocale::German, QLocale::Germany), true);
        test::addRow("Swedish", QLocale(QLocale::Swedish, QLocale::Sweden), true);
        test::addRow("Japanese", QLocale(QLocale::Japanese, QLocale::Japan), true);
    }

    void sortKeysPutNumbersInNaturalOrder()
    {
        QFETCH(QLocale, locale);
        QFETCH(bool, byCollator);
        QCollator collator(locale);
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        // The key form has to suit the comparison that will read it, so it is taken from the
        // collator. Plain comparison has no collator and uses the Collation form.
        const KeyOrder order = byCollator ? keyOrderOf(collator) : KeyOrder::Collation;
        const auto compare = [&](const QString& left, const QString& right) {
            // Folding both keys puts "B" behind "ab". By bare code point the capital would come
            // before all the small letters.
            const QString a = getNaturalSortKey(left, order).toCaseFolded();
            const QString b = getNaturalSortKey(right, order).toCaseFolded();
            return byCollator ? collator.sortKey(a).compare(collator.sortKey(b))
                              : QString::compare(a, b, Qt::CaseInsensitive);
        };
        // Forty digits are far beyond 64 bits, so these names sort properly just when the digits
        // are handled as text.
        const QString forty = QStringLiteral("1234567890").repeated(4);
        // Zeros in front do not count: a0000000000000000000003 stands between a2 and a10, and
        // a0001000000000000001 has sixteen digits that matter.
        const QStringList expected {"a", "a.txt", "a2", "a0000000000000000000003", "a10", "a999999999999999",
            "a999999999999999.txt", "a1000000000000000", "a0001000000000000001", "a999999999999999999",
            "a9223372036854775807", "a9999999999999999999", "a10000000000000000000", "a" + forty,
            "a" + forty + "1", "ab", "B"};
        QStringList names = expected;
        // Starts from the reverse order. A stable sort leaves equal elements as they were, so two
        // names that compared equal would stay reversed and fail the test.
        std::reverse(names.begin(), names.end());
        std::stable_sort(names.begin(), names.end(),
            [&](const QString& left, const QString& right) { return compare(left, right) < 0; });
        QCOMPARE(names, expected);
        // Whatever follows the largest short number, the smallest long one comes after it.
        for (const QString& next :
            {u"z"_qs, u"~"_qs, u"ÿ"_qs, u"中"_qs, u"😀"_qs, u"\uFFFD"_qs, u"\U000F0000"_qs}) {
            // Both names begin with the same fifteen nines in their keys, so the order hangs on
            // what follows them: the added character here, the marker of a long number there. The
            // marker has to sort behind all of these.
            const QString shorter = u"a999999999999999"_qs + next;
            QVERIFY2(compare(shorter, u"a1000000000000000"_qs) < 0, qPrintable(shorter));
            // The added character must still place the name behind the bare number, which is a
            // prefix of it.
            QVERIFY2(compare(shorter, u"a999999999999999"_qs) > 0, qPrintable(shorter));
        }
    }
};

QTEST_GUILESS_MAIN(TestTextHelpers)
#include "test_text_helpers.moc"
