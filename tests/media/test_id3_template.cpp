// Template values of the tag editor and the name-part values of its picker.
#include <QTest>

#include "core/name_part_value.h"
#include "media/id3_template.h"

using namespace kalvo;

namespace {

// Data-driven Qt tests check how resolveTextTemplate turns a typed value and a field's original
// text into the text to write and the value to store, and how name-part values are built, read
// back and previewed. Each _data slot fills a table, and Qt Test runs the slot of the same name
// once per row, where QFETCH picks the columns by name. The rows share only constants, so their
// order does not matter.
const TemplateMarkers Markers {QStringLiteral("<Keep>"), QStringLiteral("<Delete>")};

// An expander stand-in that shows what it was given.
QString expanded(const QString& structure)
{
    // The brackets make a call visible in the result: "[Live]" went through the expander, a bare
    // "Hello" did not.
    return QStringLiteral("[%1]").arg(structure);
}

} // namespace

class TestID3Template final : public QObject {
    Q_OBJECT

private slots:
    void resolvesATextField_data()
    {
        // Column types must match the QFETCH types below; the plain literals in the rows are
        // converted to QString.
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("original");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stored");
        QTest::newRow("keep") << "<Keep>"
                              << "Hello"
                              << "Hello"
                              << "<Keep>";
        QTest::newRow("delete") << "<Delete>"
                                << "Hello"
                                << ""
                                << "<Delete>";
        QTest::newRow("literal") << "Live"
                                 << "Hello"
                                 << "[Live]"
                                 << "Live";
        // The original goes in before the expander runs, which therefore gets "<UC>Hello</UC>";
        // the stored value keeps the spelling as typed.
        QTest::newRow("original in any case") << "<UC><oRiGiNaL></UC>"
                                              << "Hello"
                                              << "[<UC>Hello</UC>]"
                                              << "<UC><oRiGiNaL></UC>";
        // Inside a longer value the keep marker stands for the original text, and the stored value
        // has it rewritten as "<Original>".
        QTest::newRow("keep inside a longer value") << "<Keep> (live)"
                                                    << "Hello"
                                                    << "[Hello (live)]"
                                                    << "<Original> (live)";
        // Unlike "<Original>", the keep marker is matched by exact case.
        QTest::newRow("keep in other case is literal") << "<keep>"
                                                       << "Hello"
                                                       << "[<keep>]"
                                                       << "<keep>";
        QTest::newRow("empty stays empty") << ""
                                           << "Hello"
                                           << ""
                                           << "";
        // The value is empty only once the original is put in, and the result is still "" and not
        // "[]".
        QTest::newRow("empty original stays empty") << "<Original>"
                                                    << ""
                                                    << ""
                                                    << "<Original>";
    }
    void resolvesATextField()
    {
        QFETCH(QString, value);
        QFETCH(QString, original);
        QFETCH(QString, text);
        QFETCH(QString, stored);
        const ResolvedField resolved = resolveTextTemplate(value, original, Markers, expanded);
        QCOMPARE(resolved.text, text);
        QCOMPARE(resolved.storedValue, stored);
    }

    void buildsAndReadsNamePartValues_data()
    {
        QTest::addColumn<QString>("separator");
        QTest::addColumn<int>("part");
        QTest::addColumn<bool>("blanks");
        QTest::newRow("dash") << "-" << 2 << true;
        QTest::newRow("several characters") << " - " << 9 << false;
        // The separator is also the character between the arguments, so reading up to the first
        // comma would cut it short.
        QTest::newRow("comma inside the quotes") << "," << 1 << true;
    }
    void buildsAndReadsNamePartValues()
    {
        QFETCH(QString, separator);
        QFETCH(int, part);
        QFETCH(bool, blanks);
        const QString value = namePartValue(separator, part, blanks);
        // Only the start of the text is pinned; how the part and the blanks flag are written is
        // checked by reading them back.
        QVERIFY(value.startsWith("<NamePart(\"" + separator + "\","));
        const NamePartPreset preset = parseNamePartValue(value);
        QCOMPARE(preset.separator, separator);
        QCOMPARE(preset.part, part);
        QCOMPARE(preset.removeBlanks, blanks);
    }

    void presetsNothingFromOtherValues_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("hasSeparator");
        QTest::newRow("keep value") << "<Keep>" << false;
        QTest::newRow("placeholder") << "<NAME>" << false;
        // A part number out of range presets neither part nor blanks, yet the separator before it
        // is still read.
        QTest::newRow("part 0") << "<NamePart(\"-\",0,2)>" << true;
        QTest::newRow("part 12") << "<NamePart(\"-\",12,7)>" << true;
        QTest::newRow("no number") << "<NamePart(\"-\",x)>" << true;
    }
    void presetsNothingFromOtherValues()
    {
        QFETCH(QString, text);
        QFETCH(bool, hasSeparator);
        const NamePartPreset preset = parseNamePartValue(text);
        QCOMPARE(preset.separator.has_value(), hasSeparator);
        QVERIFY(!preset.part);
        QVERIFY(!preset.removeBlanks);
    }

    void previewsThePartOfAFileName_data()
    {
        QTest::addColumn<QString>("separator");
        QTest::addColumn<int>("part");
        QTest::addColumn<bool>("blanks");
        QTest::addColumn<QString>("preview");
        // "Artist - Title.mp3" splits at "-" into "Artist " and " Title": parts count from 1 and
        // the extension is left out.
        QTest::newRow("part 2 trimmed") << "-" << 2 << true << "Title";
        QTest::newRow("part 2 untrimmed") << "-" << 2 << false << " Title";
        // Without the separator in the name even part 1 is empty, not the whole name.
        QTest::newRow("separator absent") << "_" << 1 << true << "";
        QTest::newRow("part missing") << "-" << 3 << true << "";
        QTest::newRow("empty separator") << "" << 1 << true << "";
    }
    void previewsThePartOfAFileName()
    {
        QFETCH(QString, separator);
        QFETCH(int, part);
        QFETCH(bool, blanks);
        QFETCH(QString, preview);
        QCOMPARE(namePartPreview(QStringLiteral("Artist - Title.mp3"), separator, part, blanks), preview);
    }
};

// This main creates a QCoreApplication, so no display is needed. The moc output is included after
// it because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestID3Template)
#include "test_id3_template.moc"
