/*
 * Tests case conversion by a two-character code and the tags that apply it to part of a text.
 * convertCase converts a whole string, findCaseTag locates a start tag together with its end tag,
 * and applyCaseTags replaces such pairs by their converted content, including pairs that only form
 * once another has been removed. Tags without a partner stay in the text.
 */
#include <QTest>

#include "engine/case_tags.h"
#include "support/TableRow.h"

using namespace kalvo;
using kalvo::test::addRow;

class TestCaseTags final : public QObject {
    Q_OBJECT

private slots:
    void conversionsFollowTheirCode_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // Full upper-casing would write ß as SS; here a letter without a capital of one character
        // stays as it is.
        addRow("UC/sharp s stays one character", QString("UC"), QString("straße"), QString("STRAßE"));
        addRow("LC", QString("LC"), QString("ÄBC Déf"), QString("äbc déf"));
        addRow("1C/first only", QString("1C"), QString("hELLO wORLD"), QString("Hello world"));
        addRow("1C/after a dot", QString("1C"), QString(".jpg"), QString(".Jpg"));
        addRow("1C/lone dot", QString("1C"), QString("."), QString("."));
        // An apostrophe continues a word, while a hyphen or a digit lets the next letter start
        // one, hence 3Rd.
        addRow("WC/words", QString("WC"), QString("o'neil mc-donald 3rd"), QString("O'neil Mc-Donald 3Rd"));
        addRow("WC/accents continue", QString("WC"), QString("éCOLE ÜBER_über"), QString("École Über_Über"));
        // The signs × and ÷ sit among the accented letters in Latin-1 but are not letters, so a
        // word ends at them.
        addRow("WC/times sign starts a word", QString("WC"), QString("a×b÷c"), QString("A×B÷C"));
        // Both β after α and x after š become capitals: such letters do not continue a word.
        addRow("WC/letters outside the code page", QString("WC"), QString("αβ šx"), QString("ΑΒ ŠX"));
        addRow("SC", QString("SC"), QString("Hello ß"), QString("hELLO ß"));
        addRow("UC/surrogate pair", QString("UC"), QString::fromUtf8("\xF0\x90\x90\xA8x"),
            QString::fromUtf8("\xF0\x90\x90\x80X"));
        // Half a pair has no case and passes through; the letter behind it is still converted.
        addRow("UC/lone surrogate stays", QString("UC"), QString(QChar(0xD800)) + "a",
            QString(QChar(0xD800)) + "A");
        // The Kelvin sign has no upper-case form of its own; its lower-case form has one.
        addRow("1C/Kelvin sign after a dot", QString("1C"), QString(".") + QChar(0x212A), QString(".K"));
        addRow("WC/Kelvin sign first", QString("WC"), QString(QChar(0x212A)) + "B c", QString("Kb C"));
    }
    void conversionsFollowTheirCode()
    {
        QFETCH(QString, code);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(convertCase(text, code), expected);
    }

    void tagPairsAreReplacedByTheirConvertedContent_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        addRow("single pair", QString("a<UC>bc</UC>d"), QString("aBCd"));
        addRow("tags without regard to case", QString("<uc>ab</Uc>"), QString("AB"));
        addRow("no end tag", QString("<UC>abc"), QString("<UC>abc"));
        addRow("two pairs", QString("<UC>a</UC>b<UC>c</UC>"), QString("AbC"));
        addRow("nested same code", QString("<LC>A<LC>B</LC>C</LC>"), QString("abc"));
        // The UC pair is resolved first and LC then lowers its result. The other way round would
        // give Ab.
        addRow("order of codes", QString("<LC><UC>a</UC>B</LC>"), QString("ab"));
        addRow("first case", QString("<1C>hELLO</1C>"), QString("Hello"));
        addRow("swap", QString("<SC>Hello</SC>"), QString("hELLO"));
        addRow("end before start", QString("</UC>a<UC>b"), QString("</UC>a<UC>b"));
        // The stray end tag in front does not hide the pair behind it.
        addRow("end before a pair", QString("</UC>a<UC>b</UC>"), QString("</UC>aB"));
        addRow("lone end tag", QString("a</WC>"), QString("a</WC>"));
        addRow("long s upper-cases to a tag", QString("<\u017FC>Ab</sc>"), QString("aB"));
        // The inner pair holds "UC>x", which becomes "UC>X". The bracket left in front makes that
        // a new start tag around "Xy", so the changed text has to be searched again.
        addRow("removed pair joins a tag", QString("<<UC>UC>x</UC>y</UC>"), QString("XY"));
    }
    void tagPairsAreReplacedByTheirConvertedContent()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(applyCaseTags(text), expected);
    }

    void findCaseTagGivesTheSpanAndTheContent()
    {
        const auto match = findCaseTag("x<wc>ab cd</WC>y", u"WC");
        QVERIFY(match);
        QCOMPARE(match->start, 1);
        // The end is one past the end tag: the start tag takes 1 to 4, the content 5 to 9 and the
        // end tag 10 to 14. The content comes back unconverted.
        QCOMPARE(match->end, 15);
        QCOMPARE(match->content, QString("ab cd"));
        QVERIFY(!findCaseTag("x<wc>ab", u"WC"));
    }
};

QTEST_GUILESS_MAIN(TestCaseTags)
#include "test_case_tags.moc"
