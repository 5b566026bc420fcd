// The working text's searches and replacements must find exactly what replaceText and the
// case-mapped text find, though they build no case form of the text.
#include <QTest>

#include "core/case_mapping.h"
#include "core/replace_text.h"
#include "engine/detail/WorkingText.h"
#include "support/TableRow.h"

using namespace kalvo;
using kalvo::detail::WorkingText;
using kalvo::test::addRow;

namespace {

// A code point above 0xFFFF becomes two UTF-16 units here, so the text after it starts two
// positions later than `before` ends.
QString withSurrogatePair(const char* before, char32_t point, const char* after)
{
    return QString(before) + QString::fromUcs4(&point, 1) + QString(after);
}

} // namespace

class TestWorkingText final : public QObject {
    Q_OBJECT

private slots:
    void searchesAgreeWithTheCaseMappedText_data()
    {
        // Needles are in lower case because the expected value looks for the needle unchanged in
        // the lower-cased text, where a capital would not match.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("needle");
        addRow("ascii/every spelling", QString("a<NAME>b<name>c<NaMe>"), QString("<name>"));
        addRow("ascii/none", QString("<NAM<NAMEx"), QString("<name>"));
        addRow("ascii/at the very end", QString("x<ext>"), QString("<ext>"));
        addRow("ascii/cut short at the end", QString("x<ex"), QString("<ext>"));
        // The first "<" starts no match but the second does: the search gives 1, from position 2
        // it gives -1, and the replacement leaves "<[v]>".
        addRow("ascii/opening inside", QString("<<name>>"), QString("<name>"));
        addRow("ascii/no opening in the needle", QString("a.b.c"), QString(".b"));
        // Long s upper-cases to S but lower-cases to itself; dotted capital I lower-cases to i
        // but upper-cases to itself; the Kelvin sign lower-cases to k.
        addRow("mapping/long s", QString("<\u017Fms_date>"), QString("<sms_date>"));
        addRow("mapping/dotted capital I", QString("<EX\u0130F_make>"), QString("<exif_make>"));
        addRow("mapping/Kelvin sign", QString("a<\u212A>"), QString("<k>"));
        addRow("surrogates/pair around", withSurrogatePair("<name>", U'\U00010428', "<NAME>"),
            QString("<name>"));
        // A high surrogate without its partner counts as one unit, so the name is found at 1.
        addRow("surrogates/lone high", QString(QChar(0xD800)) + "<name>", QString("<name>"));
    }
    void searchesAgreeWithTheCaseMappedText()
    {
        QFETCH(QString, text);
        QFETCH(QString, needle);
        const QString upperNeedle = toUpperSimple(needle);
        const QString value = QStringLiteral("[v]");

        WorkingText working(text);
        QCOMPARE(working.indexOfUpper(upperNeedle), toUpperSimple(text).indexOf(upperNeedle));
        // Starting at 2 must skip a match at 1: in the first row the next one is at 8.
        QCOMPARE(working.indexOfUpper(upperNeedle, 2), toUpperSimple(text).indexOf(upperNeedle, 2));
        QCOMPARE(working.containsNoCase(needle), toLowerSimple(text).contains(needle));
        QCOMPARE(working.containsExact(needle), text.contains(needle));

        // Replacing changes the working text in place, so the searches come before it and the
        // exact replacement starts from a fresh copy. The last argument of replaceText is 1 for
        // the caseless form and 0 for the exact one.
        working.replaceNoCase(needle, value);
        QCOMPARE(working.text(), replaceText(text, needle, value, 1, ReplaceAll, 1));
        WorkingText exact(text);
        exact.replaceExact(needle, value);
        QCOMPARE(exact.text(), replaceText(text, needle, value, 1, ReplaceAll, 0));
    }
};

QTEST_GUILESS_MAIN(TestWorkingText)
#include "test_working_text.moc"
